// Small questions and duties of the creature that many parts of the game
// ask for: whether the player may command it, whether it lives, its ten
// script counters, the script variables its death counts once, and a sound
// played where it stands.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "game/CVariableHash.h"
#include "script/CCompiledScript.h"
#include "sound/SoundObject.h"
#include "util/ByteOrder.h"

#include <cstring>

namespace {

// State bits of the derived statistics that take a creature out of the
// player's hands: lying down; attacking whatever it sees (only while an
// enemy is in sight); held in one of five ways; the no-dialogue state (not
// for the two allegiances below); and two more.
constexpr uint32_t kStateLyingDown = 0x1;
constexpr uint32_t kStateAttacksOnSight = 0x2;
constexpr uint32_t kStatesHeld = 0x80 | 0x40 | 0x20 | 0x8 | 0x4;
constexpr uint32_t kStateNoDialogue = 0x2000;
constexpr uint32_t kStateOutOfHand = 0x100000;
constexpr uint32_t kStateOutOfHandToo = 0x80000000;

// Allegiances: above this the creature is not on the party's side; these
// two keep the player's hand on a creature in the no-dialogue state.
constexpr uint8_t kPartySideLimit = 30;
constexpr uint8_t kAllegianceFamiliar = 5;
constexpr uint8_t kAllegianceControlled = 7;

// Creature flag bits of the death counting.
constexpr uint32_t kCountDeathByName = 0x10;
constexpr uint32_t kCountDeathVariable = 0x20;
constexpr uint32_t kDeathVariableIsKill = 0x40;
constexpr uint32_t kCountFactionKill = 0x80;
constexpr uint32_t kCountTeamKill = 0x100;
constexpr uint32_t kFirstAlignmentFlag = 0x400;   // then 0x800, 0x1000, 0x2000
constexpr uint32_t kDeathGlobalsDone = 0x40000000;

const char* const kAlignmentVariables[4] = {"GOOD", "LAW", "LADY", "MURDER"};

constexpr int kPlaySoundChannel = 15;

// A NUL-padded text field of at most n characters.
CString PaddedName(const char* field, size_t n)
{
    return CString(field, static_cast<int>(strnlen(field, n)));
}

// Adds to the variable's value in place; a variable that does not exist is
// not created.
void IncreaseScriptVariable(CGameSprite& creature, const char* scope, const CString& name, int32_t amount)
{
    if (CGameVariable* pVariable = creature.GetScriptVariable(scope, name))
        pVariable->m_intValue += amount;
}

// "KILL_" and the symbol of the id in the named symbol list, counted once;
// nothing when the id has no symbol.
void CountKillOfSymbol(CGameSprite& creature, const char* listName, uint8_t id)
{
    const CIdsSymbolList list{CResourceName(listName)};
    if (const CIdsSymbol* pSymbol = list.FindById(id))
        IncreaseScriptVariable(creature, "KAPUTZ", "KILL_" + pSymbol->m_name, 1);
}

} // namespace

// The tests run in this order; the first that holds answers false.
BOOL CGameSprite::IsControllable(int32_t /*unused*/)
{
    const uint32_t nState = m_derivedStats.m_stateFlags;
    const uint8_t nAllegiance = m_typeAI.m_allegiance;
    if ((nState & CComputedStats::STATE_DEAD) != 0)
        return FALSE;
    if (m_controlLockCount > 0)
        return FALSE;
    if (nAllegiance > kPartySideLimit)
        return FALSE;
    if (m_outOfControl)
        return FALSE;
    if ((nState & kStatesHeld) != 0)
        return FALSE;
    if ((nState & kStateAttacksOnSight) != 0 && m_enemyInSight)
        return FALSE;
    if ((nState & kStateLyingDown) != 0)
        return FALSE;
    if ((nState & kStateNoDialogue) != 0 && nAllegiance != kAllegianceControlled && nAllegiance != kAllegianceFamiliar)
        return FALSE;
    if ((nState & kStateOutOfHand) != 0)
        return FALSE;
    if ((nState & kStateOutOfHandToo) != 0)
        return FALSE;
    return TRUE;
}

BOOL CGameSprite::IsAlive()
{
    return (GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) == 0;
}

// The counters live in the base record, so that they are saved with the
// creature.
int16_t CGameSprite::GetCounter(int32_t index)
{
    if (index < 0 || index >= NUM_COUNTERS)
        return 0;
    return platform::ReadLE16s(m_baseStats + (OFS_COUNTERS - BASE_STATS_OFFSET) + 2 * index);
}

void CGameSprite::SetCounter(int32_t index, int32_t value)
{
    if (index < 0 || index >= NUM_COUNTERS)
        return;
    platform::WriteLE16(m_baseStats + (OFS_COUNTERS - BASE_STATS_OFFSET) + 2 * index, static_cast<uint16_t>(value));
}

// Runs once per creature: the done bit is set before anything is counted, so
// a second death effect counts nothing.
void CGameSprite::SetDeathGlobals()
{
    BYTE* pFlags = m_baseStats + (OFS_FLAGS - BASE_STATS_OFFSET);
    const uint32_t nFlags = platform::ReadLE32(pFlags);
    if ((nFlags & kDeathGlobalsDone) != 0)
        return;
    platform::WriteLE32(pFlags, nFlags | kDeathGlobalsDone);

    if ((nFlags & kCountDeathByName) != 0)
        IncreaseScriptVariable(*this, "KAPUTZ", PaddedName(m_scriptName, sizeof m_scriptName) + "_DEAD", 1);
    if ((nFlags & kCountDeathVariable) != 0) {
        const char* pName = reinterpret_cast<const char*>(m_baseStats + (OFS_DEATH_VARIABLE - BASE_STATS_OFFSET));
        CString sName = PaddedName(pName, 32);
        if ((nFlags & kDeathVariableIsKill) != 0)
            sName = "KILL_" + sName;
        IncreaseScriptVariable(*this, "KAPUTZ", sName, 1);
    }
    if ((nFlags & kCountFactionKill) != 0)
        CountKillOfSymbol(*this, "Faction", m_typeAI.m_faction);
    if ((nFlags & kCountTeamKill) != 0)
        CountKillOfSymbol(*this, "Team", m_typeAI.m_team);
    const BYTE* pIncrements = m_baseStats + (OFS_ALIGNMENT_MODIFIERS - BASE_STATS_OFFSET);
    for (int i = 0; i < 4; ++i) {
        if ((nFlags & (kFirstAlignmentFlag << i)) != 0)
            IncreaseScriptVariable(*this, "GLOBAL", kAlignmentVariables[i], static_cast<int8_t>(pIncrements[i]));
    }
}

// The sound object is gone when this returns; made fire-and-forget, the
// sound plays on to its end by itself.
void CGameSprite::PlaySoundResource(const CResourceName& sound)
{
    CSoundObject player;
    player.SetResRef(sound);
    player.SetFireAndForget(TRUE);
    player.SetChannel(kPlaySoundChannel, m_pArea);
    player.PlayAt(m_pos.x, m_pos.y, 0, FALSE);
}
