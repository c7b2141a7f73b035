// Script variables of the scriptable objects: turning a scope and a name
// into a variable record, the actions that write one variable (set, add,
// set to a future time, bit shifts) and the arithmetic between variables
// that the dispatch runs itself. None of them creates a variable: a missing
// one leaves everything as it was.
#include "object/CGameAIBase.h"

#include <cstring>

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/actions/ActionFamilies.h"

namespace {

// Scopes and area names are six characters long; a scoped name holds the
// scope in its first six.
constexpr int kScopeLength = 6;

// Action ids of the shifts.
constexpr int16_t kActionShiftRight = 229;
constexpr int16_t kActionShiftLeft = 230;

// Kill counts may sit in either of the two game tables: a name with one of
// these words falls back to the other table.
BOOL IsKillCountName(const CString& name)
{
    return name.Find("DEAD") >= 0 || name.Find("KILL") >= 0;
}

CGameVariable* FindWithKillCountFallback(CVariableHash* first, CVariableHash* second, const CString& name)
{
    CGameVariable* pVariable = first->FindVariable(name);
    if (pVariable == nullptr && IsKillCountName(name))
        pVariable = second->FindVariable(name);
    return pVariable;
}

// Upper-cased scope (the first six characters) and name (the rest).
void SplitScopedName(const CString& scopedName, CString& scope, CString& name)
{
    CString upper = scopedName;
    upper.MakeUpper();
    scope = upper.Left(kScopeLength);
    name = upper.Mid(kScopeLength);
}

// Bits shifted towards the low end (sign kept, fill into the top bit) or
// towards the high end (fill into bit 0), count times.
int32_t ShiftRight(int32_t value, int32_t count, BOOL fill)
{
    const uint32_t nFill = fill ? 0x80000000u : 0u;
    for (int32_t i = 0; i < count; ++i)
        value = static_cast<int32_t>(static_cast<uint32_t>(value >> 1) | nFill);
    return value;
}

int32_t ShiftLeft(int32_t value, int32_t count, BOOL fill)
{
    uint32_t nValue = static_cast<uint32_t>(value);
    const uint32_t nFill = fill ? 1u : 0u;
    for (int32_t i = 0; i < count; ++i)
        nValue = (nValue << 1) | nFill;
    return static_cast<int32_t>(nValue);
}

// The value of V1 after an operation with the constant I1.
int32_t WithConstant(int16_t id, int32_t value, int32_t constant)
{
    const uint32_t a = static_cast<uint32_t>(value);
    const uint32_t b = static_cast<uint32_t>(constant);
    switch (id) {
    case 227: return static_cast<int32_t>(a & b);
    case 228:
    case 244: return static_cast<int32_t>(a | b);
    case 245: return static_cast<int32_t>(a & ~b);
    case 260: return static_cast<int32_t>(a ^ b);
    case 231: return static_cast<int32_t>(a > b ? a : b);   // compared unsigned
    case 232: return static_cast<int32_t>(a < b ? a : b);
    default: return value;
    }
}

// The value of V1 after an operation with V2; sums wrap at 32 bits.
int32_t WithVariable(int16_t id, int32_t value, int32_t other)
{
    const uint32_t a = static_cast<uint32_t>(value);
    const uint32_t b = static_cast<uint32_t>(other);
    switch (id) {
    case 233: return other;
    case 234: return static_cast<int32_t>(a + b);
    case 235: return static_cast<int32_t>(a - b);
    case 236: return value != 0 && other != 0 ? 1 : 0;
    case 237: return value != 0 || other != 0 ? 1 : 0;
    case 238: return static_cast<int32_t>(a & b);
    case 239: return static_cast<int32_t>(a | b);
    case 261: return static_cast<int32_t>(a ^ b);
    case 242: return value > other ? value : other;        // compared signed
    case 243: return value < other ? value : other;
    default: return value;
    }
}

BOOL IsConstantOperation(int16_t id)
{
    return id == 227 || id == 228 || id == 244 || id == 245 || id == 260 || id == 231 || id == 232;
}

// Ids 240 and 241: the count comes from V2 and the fill flag from I1; the
// action becomes a plain shift with that count from now on.
int16_t ShiftByVariable(CGameAIBase& self)
{
    CScriptAction& action = self.m_curAction;
    CGameVariable* pCount = self.GetScopedVariable(action.m_string2);
    if (pCount == nullptr)
        return CGameAIBase::ACTION_DONE;
    action.m_int2 = action.m_int1;
    action.m_int1 = pCount->m_intValue;
    action.m_id = action.m_id == 240 ? kActionShiftRight : kActionShiftLeft;
    self.ShiftVariableBits();
    return CGameAIBase::ACTION_DONE;
}

// Id 202: V1 at 0 turns 1 and adds I1 to V2 once.
int16_t AddOnce(CGameAIBase& self)
{
    CScriptAction& action = self.m_curAction;
    CGameVariable* pFlag = self.GetScopedVariable(action.m_string1);
    CGameVariable* pTotal = self.GetScopedVariable(action.m_string2);
    if (pFlag != nullptr && pFlag->m_intValue == 0 && pTotal != nullptr) {
        pFlag->m_intValue = 1;
        pTotal->m_intValue =
            static_cast<int32_t>(static_cast<uint32_t>(pTotal->m_intValue) + static_cast<uint32_t>(action.m_int1));
    }
    return CGameAIBase::ACTION_DONE;
}

} // namespace

// ---- Lookups ----------------------------------------------------------------

CGameVariable* CGameAIBase::GetScriptVariable(const CString& scope, const CString& name)
{
    const CString sScriptName(m_scriptName, static_cast<int>(strnlen(m_scriptName, sizeof m_scriptName)));
    return FindScriptVariable(scope, name, sScriptName);
}

// "GLOBAL" and "KAPUTZ" fall back on each other for kill counts; "LOCALS"
// lives in the global table under the script name; any other scope is the
// table of the loaded area of that name.
CGameVariable* CGameAIBase::FindScriptVariable(const CString& scope, const CString& name, const char* scriptName)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return nullptr;
    CString sScope = scope;
    CString sName = name;
    sScope.MakeUpper();
    sName.MakeUpper();
    if (sScope == "GLOBAL")
        return FindWithKillCountFallback(pGame->GetVariables(), pGame->GetKaputzVariables(), sName);
    if (sScope == "KAPUTZ")
        return FindWithKillCountFallback(pGame->GetKaputzVariables(), pGame->GetVariables(), sName);
    if (sScope == "LOCALS") {
        if (scriptName == nullptr)
            return nullptr;
        CString sKey = CString(scriptName) + sName;
        sKey.MakeUpper();
        return pGame->GetVariables()->FindVariable(sKey);
    }
    CGameArea* pArea = pGame->GetLoadedArea(sScope);
    return pArea != nullptr ? pArea->variables.FindVariable(sName) : nullptr;
}

CGameVariable* CGameAIBase::GetScopedVariable(const CString& scopedName)
{
    CString sScope;
    CString sName;
    SplitScopedName(scopedName, sScope, sName);
    return GetScriptVariable(sScope, sName);
}

// ---- Actions on one variable ----------------------------------------------------

int16_t CGameAIBase::SetVariableValue()
{
    if (CGameVariable* pVariable = GetScopedVariable(m_curAction.m_string1))
        pVariable->m_intValue = m_curAction.m_int1;
    return ACTION_DONE;
}

int16_t CGameAIBase::AddToVariable()
{
    if (CGameVariable* pVariable = GetScopedVariable(m_curAction.m_string1))
        pVariable->m_intValue = static_cast<int32_t>(static_cast<uint32_t>(pVariable->m_intValue) +
                                                     static_cast<uint32_t>(m_curAction.m_int1));
    return ACTION_DONE;
}

// I1 seconds of 15 ticks from now. The message sets the same value again
// when it runs and carries it to the other machines of a session.
int16_t CGameAIBase::SetVariableToTime()
{
    CGameVariable* pVariable = GetScopedVariable(m_curAction.m_string1);
    CVtxGame* pGame = Game();
    if (pVariable == nullptr || pGame == nullptr)
        return ACTION_DONE;
    const uint32_t nValue = pGame->m_clock.m_gameTime + static_cast<uint32_t>(m_curAction.m_int1) * 15u;
    pVariable->m_intValue = static_cast<int32_t>(nValue);
    CString sScope;
    CString sName;
    SplitScopedName(m_curAction.m_string1, sScope, sName);
    PostGameMessage(new CMessageSetVariable(sScope, sName, pVariable->m_intValue, 0, m_id, m_id));
    return ACTION_DONE;
}

// A negative count turns the shift round for good (the action's id is
// rewritten); a count of the most negative value, which has no positive
// counterpart, counts as 32 like every count above 32.
int16_t CGameAIBase::ShiftVariableBits()
{
    int64_t nCount = m_curAction.m_int1;
    if (nCount < 0) {
        m_curAction.m_id = m_curAction.m_id == kActionShiftRight ? kActionShiftLeft : kActionShiftRight;
        nCount = -nCount;
    }
    if (nCount > 32)
        nCount = 32;
    CGameVariable* pVariable = GetScopedVariable(m_curAction.m_string1);
    if (pVariable == nullptr)
        return ACTION_DONE;
    const BOOL bFill = m_curAction.m_int2 != 0;
    const int32_t nShift = static_cast<int32_t>(nCount);
    if (m_curAction.m_id == kActionShiftRight)
        pVariable->m_intValue = ShiftRight(pVariable->m_intValue, nShift, bFill);
    else
        pVariable->m_intValue = ShiftLeft(pVariable->m_intValue, nShift, bFill);
    return ACTION_DONE;
}

// ---- Arithmetic the dispatch runs itself ---------------------------------------

// Every id answers -1, whether or not its variables exist. With two
// variables, V2 is looked up only when V1 exists.
int16_t RunVariableArithmetic(CGameAIBase& self, CGameObject* /*target*/)
{
    CScriptAction& action = self.m_curAction;
    const int16_t nId = action.m_id;
    if (nId == 202)
        return AddOnce(self);
    if (nId == 240 || nId == 241)
        return ShiftByVariable(self);
    CGameVariable* pFirst = self.GetScopedVariable(action.m_string1);
    if (pFirst == nullptr)
        return CGameAIBase::ACTION_DONE;
    if (IsConstantOperation(nId)) {
        pFirst->m_intValue = WithConstant(nId, pFirst->m_intValue, action.m_int1);
        return CGameAIBase::ACTION_DONE;
    }
    CGameVariable* pSecond = self.GetScopedVariable(action.m_string2);
    if (pSecond != nullptr)
        pFirst->m_intValue = WithVariable(nId, pFirst->m_intValue, pSecond->m_intValue);
    return CGameAIBase::ACTION_DONE;
}
