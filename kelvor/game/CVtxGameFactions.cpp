// Faction membership: the protagonist's five joining variables, the faction
// word cached from them while the inventory screen is open, and the faction
// bits of an item's usability mask.
#include "game/CVtxGame.h"

#include "creature/ObjCreature.h"
#include "projectile/ZvGlobals.h"

namespace {

// One faction the protagonist can join: its joining variable and the values
// that mean membership, its bit in the faction word, the usability-mask bit
// that asks for it, and the faction byte a companion needs for that bit.
struct Faction {
    const char* variable;
    int32_t member;
    int32_t otherMember;   // a second value that also means membership, else member
    int32_t wordBit;
    DWORD maskBit;
    uint8_t companionFaction;
};

// In the order the protagonist's requirements are tested.
constexpr Faction kFactions[] = {
    {"Join_Quillens", 1, 1, 0x1, 0x40, 4},
    {"Join_Morvals", 1, 1, 0x2, 0x4000, 2},
    {"Join_Brennics", 1, 1, 0x4, 0x200, 5},
    {"Join_Velkirs", 1, 3, 0x8, 0x400, 8},
    {"Join_Orthans", 6, 6, 0x10, 0x100, 3},
};

// Every faction bit of a usability mask; a cleared bit is a requirement.
constexpr DWORD kFactionMask = 0x1D740;
// Asks for membership of no faction.
constexpr DWORD kNoFactionBit = 0x1000;

// A companion's requirements, in the order they are tested, with the faction
// byte each asks for.
constexpr struct {
    DWORD maskBit;
    uint8_t faction;
} kCompanionRequirements[] = {{0x40, 4},   {0x4000, 2}, {0x200, 5},  {0x400, 8},
                              {0x10000, 9}, {0x100, 3},  {0x8000, 12}, {0x1000, 0}};

// Whether the variable exists and holds a membership value; a missing
// variable counts as no membership here.
bool IsMember(CVariableHash& cVariables, const Faction& faction)
{
    const CGameVariable* pVariable = cVariables.FindVariable(faction.variable);
    return pVariable != nullptr &&
           (pVariable->m_intValue == faction.member || pVariable->m_intValue == faction.otherMember);
}

} // namespace

void CVtxGame::CacheFactionMemberships()
{
    m_factionWord = 0;
    for (const Faction& faction : kFactions)
        if (IsMember(m_globalVariables, faction))
            m_factionWord |= faction.wordBit;
}

void CVtxGame::SetUseCachedFactions(BOOL bFlag)
{
    m_factionBits = (m_factionBits & ~1) | (bFlag & 1);
}

BOOL CVtxGame::CheckItemFactionUsable(CGameSprite* pCreature, DWORD dwUsability)
{
    if ((dwUsability & kFactionMask) == 0)
        return TRUE;
    if (GetCompanionIndex(pCreature->GetScriptName()) != 0) {
        const uint8_t nFaction = pCreature->GetAIType().m_faction;
        for (const auto& requirement : kCompanionRequirements)
            if ((dwUsability & requirement.maskBit) == 0 && requirement.faction != nFaction)
                return FALSE;
        return TRUE;
    }
    // The protagonist: bits 0x8000 and 0x10000 ask nothing of it.
    const bool bCached = (m_factionBits & 1) != 0;
    for (const Faction& faction : kFactions) {
        if ((dwUsability & faction.maskBit) != 0)
            continue;
        const bool bMember = bCached ? (m_factionWord & faction.wordBit) != 0 : IsMember(m_globalVariables, faction);
        if (!bMember)
            return FALSE;
    }
    if ((dwUsability & kNoFactionBit) == 0) {
        if (bCached)
            return m_factionWord == 0;
        // Read directly, a missing variable counts against the protagonist.
        for (const Faction& faction : kFactions)
            if (m_globalVariables.FindVariable(faction.variable) == nullptr || IsMember(m_globalVariables, faction))
                return FALSE;
    }
    return TRUE;
}
