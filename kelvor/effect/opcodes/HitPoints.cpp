// Opcodes 17, 18 and 25: healing, the maximum hit points and poison. They
// work on the hit points of the base record (current i16, permanent maximum
// u16); healing measures against the maximum of the saved statistics.
#include "effect/EffectOpcodes.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "util/ByteOrder.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <algorithm>

namespace hitpointopcodes {

constexpr uint16_t kOpcodeResurrect = CGameEffect::OPCODE_RESURRECT;
// The states in which the maximum hit points are left alone: dead, dead
// for good, stone and frozen.
constexpr uint32_t kStatesBeyondChange = 0x800 | 0x200 | 0x80 | 0x40;
constexpr uint32_t kStatePoisoned = 0x4000;
constexpr COLORREF kGainColour = 0xFA00;
constexpr int32_t kGainFlags = 7;
constexpr int32_t kGainTicks = 52;
constexpr uint8_t kAllegiancePlayer = 2;

bool WorldScreenIsCurrent()
{
    return WorldScreen() != nullptr && g_pKelvorDravek->GetCurrentScreen() == WorldScreen();
}

uint8_t* BaseField(CGameSprite* target, uint32_t fileOffset)
{
    return target->m_baseStats + (fileOffset - CGameSprite::BASE_STATS_OFFSET);
}

int32_t HitPoints(CGameSprite* target)
{
    return platform::ReadLE16s(BaseField(target, CGameSprite::OFS_HIT_POINTS));
}

// The field is 16 bits: the value is stored as it wraps there.
void StoreHitPoints(CGameSprite* target, int32_t hitPoints)
{
    platform::WriteLE16(BaseField(target, CGameSprite::OFS_HIT_POINTS), static_cast<uint16_t>(hitPoints));
}

int32_t PermanentMaximum(CGameSprite* target)
{
    return platform::ReadLE16(BaseField(target, CGameSprite::OFS_MAX_HIT_POINTS));
}

void StorePermanentMaximum(CGameSprite* target, int32_t maximum)
{
    platform::WriteLE16(BaseField(target, CGameSprite::OFS_MAX_HIT_POINTS), static_cast<uint16_t>(maximum));
}

uint32_t PermanentState(CGameSprite* target)
{
    return platform::ReadLE32(BaseField(target, CGameSprite::OFS_STATE_FLAGS));
}

// Adds diceCount dice of diceSides faces, shifted by the luck of the saved
// statistics, to param1 whatever it holds. The roll counts its dice in
// eight bits.
void AddDice(CGameEffect& effect, CGameSprite* target)
{
    const int32_t nLuck = target->m_previousStats.m_luck;
    const uint8_t nDice = static_cast<uint8_t>(effect.diceCount);
    for (uint8_t i = 0; i < nDice; ++i)
        effect.param1 += GetRandomInRange(effect.diceSides, nLuck) + 1;
}

// A percentage of the permanent maximum, never below 1.
int32_t PercentOfMaximum(int32_t maximum, int32_t percent)
{
    return std::max<int32_t>(1, maximum * percent / 100);
}

bool IsPermanent(const CGameEffect& effect)
{
    return (effect.timing & 0xFF) == CGameEffect::TIMING_PERMANENT;
}

} // namespace hitpointopcodes

// ---- Opcode 17: healing --------------------------------------------------------

CGameEffect* CGameEffectHeal::Copy()
{
    return CopyAs<CGameEffectHeal>();
}

int32_t CGameEffectHeal::ApplyEffect(CGameSprite* target)
{
    const uint16_t nMode = static_cast<uint16_t>(param2 & 0xFFFF);
    const uint16_t nFlags = static_cast<uint16_t>(static_cast<uint32_t>(param2) >> 16);
    const int32_t nOld = hitpointopcodes::HitPoints(target);
    const int32_t nMaximum = target->m_previousStats.m_maxHitPoints;

    // Nothing to heal: no dice are rolled either.
    if (nOld >= nMaximum) {
        done = 1;
        return 1;
    }
    if (firstApply != 0) {
        firstApply = 0;
        hitpointopcodes::AddDice(*this, target);
    }
    if (nOld <= 0) {
        if (nFlags != FLAG_RAISE_DEAD) {
            done = 1;
            return 1;
        }
        RaiseFirst(target);
    }

    // 64-bit sums: a "heal fully" of 0x7FFFFFFF must not wrap.
    const int64_t nCurrent = hitpointopcodes::HitPoints(target);
    int64_t nNew = nCurrent;
    switch (nMode) {
    case MODE_ADD: nNew = std::min<int64_t>(nCurrent + param1, nMaximum); break;
    case MODE_SET: nNew = std::min<int64_t>(param1, nMaximum); break;
    case MODE_PERCENT: nNew = std::min<int64_t>(nCurrent + int64_t{nMaximum} * param1 / 100, nMaximum); break;
    case MODE_FULL: nNew = nMaximum; break;
    default: break;
    }
    if (nNew != nCurrent)
        hitpointopcodes::StoreHitPoints(target, static_cast<int32_t>(std::clamp<int64_t>(nNew, -32768, 32767)));

    CVtxGame* pGame = Game();
    if (pGame != nullptr) {
        const int16_t nPartyIndex = pGame->GetCharacterIndex(target->GetId());
        if (nPartyIndex != -1)
            pGame->InvalidatePortrait(nPartyIndex, 1);
    }
    PostGameMessage(new CMessageUpdateCreature(target, target->GetId(), target->GetId()));

    const int32_t nNow = hitpointopcodes::HitPoints(target);
    if (nNow > nOld && hitpointopcodes::WorldScreenIsCurrent())
        ShowGain(target, nNow - nOld);
    done = 1;
    return 1;
}

// The resurrection is the factory's opcode-32 class, so that healing raises
// the dead exactly as the resurrection effect does.
void CGameEffectHeal::RaiseFirst(CGameSprite* target)
{
    CGameEffectRecord record;
    InitEffectRecord(record, hitpointopcodes::kOpcodeResurrect);
    CGameEffect* pRaise = CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1});
    if (pRaise == nullptr)
        return;
    pRaise->ApplyEffect(target);
    delete pRaise;
}

void CGameEffectHeal::ShowGain(CGameSprite* target, int32_t gained)
{
    CString sText;
    sText.Format("%s %d", static_cast<LPCSTR>(WorldScreen()->m_hitPointGainText.m_text), gained);
    if (target->GetAIType().m_allegiance != hitpointopcodes::kAllegiancePlayer)
        return;
    CGameArea* pArea = VisibleArea();
    if (pArea == nullptr)
        return;
    auto* pText = new CFloatMessage(sText, -1, -1, target->GetId(), hitpointopcodes::kGainColour, 0, 0);
    pText->SetFontName(CFloatMessage::DEFAULT_FONT);
    pText->SetFlags(hitpointopcodes::kGainFlags);
    pText->SetDuration(hitpointopcodes::kGainTicks);
    pArea->AddFloatingText(pText, FALSE);
}

// ---- Opcode 18: maximum hit points ----------------------------------------------

CGameEffect* CGameEffectHitPoints::Copy()
{
    return CopyAs<CGameEffectHitPoints>();
}

int32_t CGameEffectHitPoints::ApplyEffect(CGameSprite* target)
{
    const bool bBeyondChange = (hitpointopcodes::PermanentState(target) & hitpointopcodes::kStatesBeyondChange) != 0;
    if (hitpointopcodes::HitPoints(target) < -9 || bBeyondChange) {
        done = 1;
        return 1;
    }
    if (firstApply != 0)
        hitpointopcodes::AddDice(*this, target);

    const int32_t nChange = static_cast<int16_t>(param1 & 0xFFFF);
    const int32_t nSetTo = param1 & 0xFF;
    const bool bPermanent = hitpointopcodes::IsPermanent(*this);
    const int32_t nSavedMaximum = target->m_previousStats.m_maxHitPoints;
    uint16_t& nActive = target->m_derivedStats.m_maxHitPoints;
    const int32_t nPermanent = hitpointopcodes::PermanentMaximum(target);

    switch (param2) {
    case MODE_ADD:
        if (bPermanent) {
            hitpointopcodes::StorePermanentMaximum(target, nPermanent + nChange);
            nActive = static_cast<uint16_t>(nActive + nChange);
            hitpointopcodes::StoreHitPoints(target, hitpointopcodes::HitPoints(target) + nChange);
        } else {
            nActive = static_cast<uint16_t>(nActive + nChange);
            if (firstApply != 0)
                hitpointopcodes::StoreHitPoints(target, hitpointopcodes::HitPoints(target) + nChange);
        }
        break;
    case MODE_SET:
    case MODE_SET_TOO:
        if (bPermanent)
            hitpointopcodes::StorePermanentMaximum(target, nSetTo);
        else
            nActive = static_cast<uint16_t>(nSetTo);
        break;
    case MODE_PERCENT_HEALING:
    case MODE_PERCENT: {
        const int32_t nNew = hitpointopcodes::PercentOfMaximum(nPermanent, nChange);
        if (bPermanent)
            hitpointopcodes::StorePermanentMaximum(target, nNew);
        else
            nActive = static_cast<uint16_t>(nNew);
        // The rise above the saved maximum is healed.
        if (param2 == MODE_PERCENT_HEALING && nNew > nSavedMaximum)
            hitpointopcodes::StoreHitPoints(target, hitpointopcodes::HitPoints(target) + nNew - nSavedMaximum);
        break;
    }
    case MODE_ADD_MAXIMUM:
        if (bPermanent)
            hitpointopcodes::StorePermanentMaximum(target, nPermanent + nChange);
        nActive = static_cast<uint16_t>(nActive + nChange);
        break;
    default:
        // An unknown mode is a data error: nothing changes.
        firstApply = 0;
        return 1;
    }
    // A permanent change is made once and asks for a new evaluation; a
    // temporary one stays in its list and is applied at every evaluation.
    done = bPermanent ? 1 : 0;
    if (bPermanent)
        permanentApplied = 1;
    firstApply = 0;
    return 1;
}

// ---- Opcode 25: poison ------------------------------------------------------------

CGameEffect* CGameEffectPoison::Copy()
{
    return CopyAs<CGameEffectPoison>();
}

int32_t CGameEffectPoison::ApplyEffect(CGameSprite* target)
{
    const int16_t nParam = static_cast<int16_t>(param1 & 0xFFFF);
    auto* pStep = new CEffectStepPoison;
    switch (param2 & 0xFFFF) {
    case 0:
        pStep->mode = 0;
        pStep->amount = nParam;
        break;
    case 1:
        pStep->mode = 0;
        pStep->amount = static_cast<int16_t>(hitpointopcodes::HitPoints(target) * param1 / 100);
        break;
    case 2:
        pStep->mode = 2;
        pStep->amount = 1;
        pStep->damage = nParam;
        break;
    case 3:
        pStep->mode = 3;
        pStep->amount = 1;
        pStep->interval = nParam;
        break;
    default:
        // An unknown mode is a data error: the creature is left as it is and
        // the effect has nothing more to do.
        delete pStep;
        done = 1;
        return 1;
    }
    pStep->sourceId = sourceId;
    // The ticks until the effect's end tick, in 32 bits: a poison of more
    // than 32767 ticks keeps its whole time.
    pStep->remaining = CEffectStepCounter::TicksUntil(duration);
    target->m_derivedStats.m_stateFlags |= hitpointopcodes::kStatePoisoned;
    target->m_effectTimers.AddTail(pStep);
    done = 1;
    return 1;
}
