// The creature's small actions: opening a store for a creature (150), one
// more on a kill counter (203), the hit overlay on a creature (266), the
// floating texts (210 to 213) and the add-once to a script variable; and the
// creature's answer to the game's save check. Runs on the game tick.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "game/CWeightedStringList.h"
#include "resource/DkTlkTbl.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CScriptAction.h"

namespace smallactions {

constexpr int16_t kDone = CGameAIBase::ACTION_DONE;
constexpr int16_t kFailed = CGameAIBase::ACTION_ERROR;

constexpr uint8_t kHostileFrom = 200;
// These two go back through strRef as the reason for a refused save; kMaySave, all bits set, goes
// with a permitted one.
constexpr DWORD kHostileInSight = 34598;
constexpr DWORD kCannotSave = 34597;
constexpr DWORD kMaySave = 0xFFFFFFFF;
constexpr int16_t kActionForceDialog = creatureai::kActionForceDialog;

constexpr uint8_t kOverlayMode = 4;
constexpr uint8_t kOverlayExtraTicks = 45;

constexpr int16_t kTextOverObject = 210;
constexpr int16_t kTextUnused = 211;
constexpr int16_t kTextFromListOverObject = 212;
constexpr int16_t kTextFromListAtPoint = 213;
constexpr int32_t kObjectTextKind = 5;
constexpr int32_t kPointTextKind = 1;

// The scope has a fixed width, so no separator stands between it and the name.
constexpr int32_t kScopeLength = 6;

bool InDialogue(int16_t nId)
{
    return nId == creatureai::kActionInitiateDialog || nId == kActionForceDialog;
}

// A script variable named by an action string: the scope in its first six
// characters, the name after them.
CGameVariable* VariableOf(CGameSprite& self, const CString& sText)
{
    // Works on a copy, so the action's own string keeps its case. "GLOBALDoor" becomes
    // "GLOBALDOOR", which splits into scope "GLOBAL" and name "DOOR"; a text of six characters or
    // fewer gives an empty name.
    CString sUpper = sText;
    sUpper.MakeUpper();
    return self.GetScriptVariable(sUpper.Left(kScopeLength), sUpper.Mid(kScopeLength));
}

} // namespace smallactions

int16_t CGameSprite::StartStoreAction(CGameSprite* target)
{
    using namespace smallactions;
    // Nobody to sell to: nothing opens and the action fails.
    if (target == nullptr)
        return kFailed;
    CString sStore = m_curAction.m_string1;
    sStore.MakeUpper();
    // Without a world screen no store opens, yet the action still ends as done.
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->StartStore(m_typeAI, target->m_typeAI, CResourceName(sStore), 1);
    return kDone;
}

// A counter outside the table is none of the game's: nothing is counted.
int16_t CGameSprite::CountKillStatAction()
{
    using namespace smallactions;
    CVtxGame* pGame = Game();
    const int32_t nIndex = m_curAction.m_int1;
    if (pGame == nullptr || nIndex < 0 || nIndex >= CKillStats::CounterCount)
        return kDone;
    // A counter whose low 16 bits are all ones reads as -1 and is left alone, so a 16-bit count
    // stops at 65535 instead of wrapping to 0.
    if (static_cast<int16_t>(pGame->m_killStats.Get(nIndex)) != -1)
        pGame->m_killStats.Increment(nIndex);
    return kDone;
}

int16_t CGameSprite::ShowHitOverlayAction(CGameSprite* target)
{
    using namespace smallactions;
    if (target == nullptr)
        return kFailed;
    target->SetHitOverlay(kOverlayMode, 0, kOverlayExtraTicks);
    return kDone;
}

// Every path sets strRef. The hostile test comes first, so a living hostile creature in view gives
// its own reason even while it is also in a dialogue.
BOOL CGameSprite::CanSaveGame(DWORD& strRef)
{
    using namespace smallactions;
    if (m_typeAI.m_allegiance >= kHostileFrom && m_visibleCountdown > 0 && IsAlive()) {
        strRef = kHostileInSight;
        return FALSE;
    }
    // Both the current action and m_secondActionId are tested, since a dialogue action in either
    // one blocks the save.
    if (IsInterruptible() && !InDialogue(m_curAction.m_id) && !InDialogue(m_secondActionId)) {
        strRef = kMaySave;
        return TRUE;
    }
    strRef = kCannotSave;
    return FALSE;
}

// Actions 210 and 211 take the text reference from int1, 212 and 213 from a weighted list. A
// creature outside the visible area shows nothing but still ends as done, so its script is not
// held up.
int16_t CGameSprite::ShowFloatingText()
{
    using namespace smallactions;
    const int16_t nId = m_curAction.m_id;
    int32_t nRef = m_curAction.m_int1;
    if (nId == kTextFromListOverObject || nId == kTextFromListAtPoint) {
        // The pick comes before the area test, so the list is loaded and drawn from even when no
        // text will show.
        CWeightedStringList list;
        list.Load(CResourceName(m_curAction.m_string1));
        nRef = list.PickRandom();
        list.Clear();
    }
    CVtxGame* pGame = Game();
    if (m_pArea == nullptr || pGame == nullptr || pGame->GetVisibleArea() != m_pArea)
        return kDone;
    // Reached only in the visible area; elsewhere action 211 has already ended as done.
    if (nId == kTextUnused)
        return kFailed;

    const DWORD nColour = GetTextColor(nullptr);
    CTalkEntry entry;
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.Fetch(static_cast<DWORD>(nRef), entry);

    CFloatMessage* pText = nullptr;
    if (nId == kTextOverObject || nId == kTextFromListOverObject) {
        // The text hangs over the creature itself unless the action finds a target.
        int32_t nOwner = m_id;
        if (CGameObject* pTarget = FindActionTarget()) {
            // The id is copied before the share is released, so pTarget is not touched afterwards.
            nOwner = pTarget->GetId();
            if (g_pObjectRegistry != nullptr)
                g_pObjectRegistry->ReleaseShare(nOwner, CGameObjectRegistry::kGameThread, INFINITE);
        }
        pText = new CFloatMessage(entry.m_text, 0, 0, nOwner, nColour, 0, kObjectTextKind);
    } else if (nId == kTextFromListAtPoint) {
        // A text at a point has no owner, hence -1, and takes its place from the action; a text
        // over an object passes 0, 0 and the owner's id.
        pText = new CFloatMessage(entry.m_text, m_curAction.m_point.x, m_curAction.m_point.y, -1, nColour, 0,
                                  kPointTextKind);
    } else {
        return kFailed;
    }
    m_pArea->AddFloatingText(pText, TRUE);
    return kDone;
}

// The first string names the guard variable, the second the total. With int1 at 5, a guard of 0
// and a total of 10, the first call leaves 1 and 15, and later calls change nothing while the
// guard is not 0.
int16_t CGameSprite::AddToVariableOnce()
{
    using namespace smallactions;
    CGameVariable* pOnce = VariableOf(*this, m_curAction.m_string1);
    CGameVariable* pTotal = VariableOf(*this, m_curAction.m_string2);
    // Both variables must exist before either changes, so a missing total does not use up the
    // guard.
    if (pOnce != nullptr && pOnce->m_intValue == 0 && pTotal != nullptr) {
        pOnce->m_intValue = 1;
        pTotal->m_intValue += m_curAction.m_int1;
    }
    return kDone;
}
