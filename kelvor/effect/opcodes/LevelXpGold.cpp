// The opcodes of the class level, experience and gold: the statistic rule's
// three modes, each with a twist of its own.
#include "effect/EffectOpcodes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "app/CKelvorDravek.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"

namespace levelxpgold {

constexpr int32_t kLevelHigh = 100;
// The death a level drained below 0 brings.
constexpr int32_t kDeathByLevelDrain = 4;

// Experience and gold are counted in 32 bits but never below 0 as signed
// numbers; results are worked out wide and brought into this range.
constexpr int64_t kAmountHigh = std::numeric_limits<int32_t>::max();

const CStatChangeField kLevel = {CGameSprite::OFS_LEVEL1, 1, false, 0, kLevelHigh,
                                 nullptr, &CComputedStats::m_level1, nullptr};

void MarkPermanent(CGameEffect& effect)
{
    effect.done = 1;
    effect.permanentApplied = 1;
}

uint32_t ClampAmount(int64_t nValue)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(nValue, 0, kAmountHigh));
}

// A u32 kept as signed: a value past the signed range counts as below 0.
int64_t AsSigned(uint32_t nValue)
{
    return static_cast<int32_t>(nValue);
}

// The protagonist's share of its wisdom in experience: the "XPBONUS" cell of
// its wisdom's row in "wisxpbon"; -1 for anybody else or without a game.
int32_t WisdomBonusPercent(CGameSprite& creature)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return -1;
    const char* pName = creature.GetScriptName();
    const char* pProtagonist = COMPANION_SCRIPT_NAMES[0];
    if (std::strncmp(pName, pProtagonist, sizeof creature.m_scriptName) != 0)
        return -1;
    char row[16];
    std::snprintf(row, sizeof row, "%d", static_cast<int>(creature.m_derivedStats.m_wisdom));
    const CString sCell = pGame->m_ruleTables.wisxpbon.GetAtByName(CString("XPBONUS"), CString(row));
    return std::atoi(static_cast<LPCSTR>(sCell));
}

uint32_t ReadBase32(const CGameSprite& creature, uint32_t nFileOffset)
{
    return platform::ReadLE32(creature.m_baseStats + (nFileOffset - CGameSprite::BASE_STATS_OFFSET));
}

void WriteBase32(CGameSprite& creature, uint32_t nFileOffset, uint32_t nValue)
{
    platform::WriteLE32(creature.m_baseStats + (nFileOffset - CGameSprite::BASE_STATS_OFFSET), nValue);
}

} // namespace levelxpgold

// ---- Opcode 96: level ----------------------------------------------------------

CGameEffect* CGameEffectLevel::Copy()
{
    return CopyAs<CGameEffectLevel>();
}

int32_t CGameEffectLevel::ApplyEffect(CGameSprite* target)
{
    using namespace levelxpgold;
    const int64_t nBase = GetBaseStat(*target, kLevel);
    const bool bPermanent = IsPermanentStatChange(*this) != 0;
    int64_t nValue = 0;
    switch (param2) {
    case STAT_CHANGE_ADD:
        // Drained below level 0 the creature dies, however long the effect
        // was meant to last.
        if (nBase + param1 < 0) {
            SetBaseStat(*target, kLevel, 0);
            CGameEffectRecord record;
            InitEffectRecord(record, CGameEffect::OPCODE_DEATH);
            record.timing = CGameEffect::TIMING_PERMANENT;
            record.param2 = kDeathByLevelDrain;
            if (CGameEffect* pDeath = CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1}))
                target->AddEffect(pDeath, 1, 1);
            MarkPermanent(*this);
            return 1;
        }
        if (!bPermanent) {
            PutComputedStat(target->m_bonusStats, kLevel,
                            GetComputedStat(target->m_bonusStats, kLevel) + static_cast<int8_t>(param1));
            done = 0;
            return 1;
        }
        nValue = nBase + static_cast<int8_t>(param1);
        break;
    case STAT_CHANGE_SET:
        nValue = static_cast<uint8_t>(param1);
        break;
    case STAT_CHANGE_PERCENT:
        // Limited as a whole number: a shrinking percentage never wraps
        // round to a high level.
        nValue = nBase * static_cast<int16_t>(param1) / 100;
        break;
    default:
        return 1;   // bad data: nothing changes
    }
    if (bPermanent) {
        SetBaseStat(*target, kLevel, nValue);
        MarkPermanent(*this);
    } else {
        PutComputedStat(target->m_derivedStats, kLevel, LimitStatValue(kLevel, nValue));
        done = 0;
    }
    return 1;
}

// ---- Opcode 104: experience ------------------------------------------------------

CGameEffect* CGameEffectXP::Copy()
{
    return CopyAs<CGameEffectXP>();
}

int32_t CGameEffectXP::ApplyEffect(CGameSprite* target)
{
    using namespace levelxpgold;
    const int32_t nBonus = WisdomBonusPercent(*target);
    const bool bPermanent = IsPermanentStatChange(*this) != 0;
    uint32_t* pBaseField = target->GetExperiencePtr();
    const uint8_t nClass = target->GetAIType().GetClass();
    uint8_t* pBase = reinterpret_cast<uint8_t*>(pBaseField);
    const int64_t nBase = pBase != nullptr ? AsSigned(platform::ReadLE32(pBase)) : 0;

    int64_t nValue = 0;
    switch (param2) {
    case STAT_CHANGE_ADD: {
        const int64_t nExtra = nBonus > 0 ? static_cast<int64_t>(param1) * nBonus / 100 : 0;
        const int64_t nAmount = static_cast<int64_t>(param1) + nExtra;
        if (!bPermanent) {
            uint32_t* pPool = target->m_bonusStats.GetExperiencePtr(nClass);
            *pPool = ClampAmount(AsSigned(*pPool) + nAmount);
            done = 0;
            return 1;
        }
        nValue = nBase + nAmount;
        break;
    }
    case STAT_CHANGE_SET:
        nValue = param1;
        break;
    case STAT_CHANGE_PERCENT:
        // Worked out wide: a negative percentage takes experience away
        // instead of wrapping round to a great deal of it.
        nValue = nBase * param1 / 100;
        break;
    default:
        return 1;   // bad data: nothing changes
    }
    if (bPermanent) {
        if (pBase != nullptr)
            platform::WriteLE32(pBase, ClampAmount(nValue));
        MarkPermanent(*this);
    } else {
        *target->m_derivedStats.GetExperiencePtr(nClass) = ClampAmount(nValue);
        done = 0;
    }
    return 1;
}

// ---- Opcode 105: gold ------------------------------------------------------------

CGameEffect* CGameEffectGold::Copy()
{
    return CopyAs<CGameEffectGold>();
}

int32_t CGameEffectGold::ApplyEffect(CGameSprite* target)
{
    using namespace levelxpgold;
    const int32_t nAmount = static_cast<int16_t>(param1);
    CVtxGame* pGame = Game();
    // The party shares one purse: a member's gold effect fills or empties
    // it, whatever its timing, and ends.
    if (pGame != nullptr && pGame->GetCharacterIndex(target->GetId()) != -1) {
        const int64_t nPurse = pGame->GetPartyGold();
        int64_t nNew = 0;
        switch (param2) {
        case STAT_CHANGE_ADD: nNew = nPurse + nAmount; break;
        case STAT_CHANGE_SET: nNew = static_cast<uint8_t>(param1); break;
        case STAT_CHANGE_PERCENT: nNew = nPurse * nAmount / 100; break;
        default: return 1;   // bad data: nothing changes
        }
        pGame->SetPartyGold(static_cast<int32_t>(ClampAmount(nNew)));
        MarkPermanent(*this);
        return 1;
    }

    const bool bPermanent = IsPermanentStatChange(*this) != 0;
    const int64_t nBase = AsSigned(ReadBase32(*target, CGameSprite::OFS_GOLD));
    int64_t nValue = 0;
    switch (param2) {
    case STAT_CHANGE_ADD:
        if (!bPermanent) {
            target->m_bonusStats.m_gold += static_cast<uint32_t>(nAmount);
            done = 0;
            return 1;
        }
        nValue = nBase + nAmount;
        break;
    case STAT_CHANGE_SET:
        nValue = static_cast<uint8_t>(param1);
        break;
    case STAT_CHANGE_PERCENT:
        nValue = nBase * nAmount / 100;
        break;
    default:
        return 1;   // bad data: nothing changes
    }
    if (bPermanent) {
        WriteBase32(*target, CGameSprite::OFS_GOLD, ClampAmount(nValue));
        MarkPermanent(*this);
    } else {
        target->m_derivedStats.m_gold = ClampAmount(nValue);
        done = 0;
    }
    return 1;
}
