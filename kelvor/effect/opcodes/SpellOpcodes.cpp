// Opcodes 144 to 148, 171 and 172: casts the source creature is told to make,
// spells and innate abilities taught or taken away, and the locks on spell
// kinds and action buttons. The casts go through the message queue, so the
// caster appends them to its own action queue when the message runs. Game
// tick only.
#include "effect/EffectOpcodes.h"

#include "ai/ObjCreatureAI.h"
#include "app/CKelvorDravek.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "game/CSpell.h"
#include "message/CMessage.h"
#include "script/CScriptAction.h"
#include "util/ByteOrder.h"

#include <algorithm>

namespace spellopcodes {

// The spell kinds a lock names by param2, with the name prefix of each.
constexpr uint32_t kSpellKinds = 3;
const char* const kSpellPrefixes[kSpellKinds] = {"SPWI", "SPPR", "SPIN"};
constexpr uint32_t kButtonKinds = 6;

// The caster level a cast is made at: never below the minimum level of the
// spell's first ability. A name that opens no spell, or a spell without
// abilities, leaves the given level.
int32_t CastingLevel(const CResourceName& name, int32_t nLevel)
{
    CSpell spell;
    spell.SetResRef(name, TRUE);
    if (!spell.Demand())
        return nLevel;
    if (const BYTE* pAbility = spell.GetAbility(0))
        nLevel = std::max<int32_t>(nLevel, platform::ReadLE16(pAbility + CSpell::AbilityMinLevelOffset));
    spell.Release();
    return nLevel;
}

// The caster receives the action as from the target, and queues it.
void SendToCaster(const CScriptAction& action, int32_t callerId, int32_t casterId)
{
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageAddAction(action, callerId, casterId), FALSE);
}

// The spell level a name carries in its third character from the end
// ("SPWI304" is of level 3); 0 when that character is missing or no digit.
int32_t LevelInName(const CResourceName& name)
{
    const CString sName = name.GetString();
    const int nLength = sName.GetLength();
    if (nLength < 3)
        return 0;
    const char c = sName[nLength - 3];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

} // namespace spellopcodes

// ---- Opcode 144 ----

CGameEffect* CGameEffectDisableButton::Copy()
{
    return CopyAs<CGameEffectDisableButton>();
}

int32_t CGameEffectDisableButton::ApplyEffect(CGameSprite* target)
{
    const uint32_t nKind = static_cast<uint32_t>(param2);
    if (nKind < spellopcodes::kButtonKinds)
        target->GetDerivedStats().m_disabledButtons[nKind] = 1;
    return 1;
}

// ---- Opcode 145 ----

CGameEffect* CGameEffectDisableSpellType::Copy()
{
    return CopyAs<CGameEffectDisableSpellType>();
}

int32_t CGameEffectDisableSpellType::ApplyEffect(CGameSprite* target)
{
    const uint32_t nKind = static_cast<uint32_t>(param2);
    if (nKind < spellopcodes::kSpellKinds) {
        target->GetDerivedStats().m_disabledSpellTypes[nKind] = 1;
        target->RemoveQuickSpell(CString(spellopcodes::kSpellPrefixes[nKind]), TRUE);
    }
    return 1;
}

// ---- Opcode 146 ----

CGameEffect* CGameEffectCastSpell::Copy()
{
    return CopyAs<CGameEffectCastSpell>();
}

int32_t CGameEffectCastSpell::ApplyEffect(CGameSprite* target)
{
    CScriptAction cast(creatureai::kActionForceCastSpell, target->GetAIType(), 0, 0, 0);
    cast.m_string1 = resource.GetString();
    param1 = spellopcodes::CastingLevel(resource, param1);
    cast.m_int1 = param1;
    spellopcodes::SendToCaster(cast, target->GetId(), sourceId);
    done = 1;
    return 1;
}

// ---- Opcode 147 ----

CGameEffect* CGameEffectLearnSpell::Copy()
{
    return CopyAs<CGameEffectLearnSpell>();
}

int32_t CGameEffectLearnSpell::ApplyEffect(CGameSprite* target)
{
    const int32_t nLevel = spellopcodes::LevelInName(resource);
    if (nLevel > 0) {
        switch (param2) {
        case 0: target->AddKnownMageSpell(resource, nLevel - 1); break;
        case 1: target->AddKnownPriestSpell(resource, nLevel - 1); break;
        case 2: target->AddKnownInnateAbility(resource, nLevel - 1); break;
        default: break;
        }
    }
    done = 1;
    return 1;
}

// ---- Opcode 148 ----

CGameEffect* CGameEffectCastSpellPoint::Copy()
{
    return CopyAs<CGameEffectCastSpellPoint>();
}

int32_t CGameEffectCastSpellPoint::ApplyEffect(CGameSprite* target)
{
    CScriptAction cast(creatureai::kActionForceCastSpellAtPoint, POINT{-1, -1}, 0, -1);
    cast.m_string1 = resource.GetString();
    param1 = spellopcodes::CastingLevel(resource, param1);
    cast.m_int1 = param1;
    cast.m_point = targetPoint;
    spellopcodes::SendToCaster(cast, target->GetId(), sourceId);
    done = 1;
    return 1;
}

// ---- Opcode 171 ----

CGameEffect* CGameEffectAddInnateAbility::Copy()
{
    return CopyAs<CGameEffectAddInnateAbility>();
}

int32_t CGameEffectAddInnateAbility::ApplyEffect(CGameSprite* target)
{
    if (g_pKelvorDravek != nullptr &&
        g_pKelvorDravek->m_dimm.m_keyTable.FindEntry(resource, CSpell::ResourceType) != nullptr)
        target->AddInnateAbility(resource, FALSE);
    done = 1;
    return 1;
}

// ---- Opcode 172 ----

CGameEffect* CGameEffectRemoveInnateAbility::Copy()
{
    return CopyAs<CGameEffectRemoveInnateAbility>();
}

int32_t CGameEffectRemoveInnateAbility::ApplyEffect(CGameSprite* target)
{
    target->RemoveInnateAbility(resource);
    done = 1;
    return 1;
}
