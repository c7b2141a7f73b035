// The strength visuals: instant projectiles that build a strength change and
// a glow for their target and hand them over at once. They never enter an
// area. Game tick only (registry thread 0).
#include "visual/SpellVisualSequences.h"

#include <algorithm>
#include <cstdint>

#include "app/CKelvorDravek.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"

namespace strengthvisuals {

constexpr uint32_t kStateDead = 0x800;
constexpr uint8_t kTargetCreature = 2;
constexpr uint16_t kTimingDispellable = 0x100;
constexpr int32_t kTopStrength = 18;
constexpr int32_t kTopExtra = 100;
constexpr uint8_t kClassMage = 1;
constexpr uint8_t kClassFighter = 2;
constexpr uint8_t kClassCleric = 3;
constexpr uint8_t kClassThief = 4;
constexpr int32_t kIstmDelays[] = {0, 5, 10};
constexpr uint8_t kListFront = 2;

// The exceptional-strength bands: band b holds kBandStarts[b] up to
// kBandStarts[b + 1] - 1.
constexpr int32_t kBandStarts[] = {0, 1, 51, 76, 91, 100, 101};
// The index of the band that holds 100 alone. The table has one more entry, 101, so that this
// band's width can be taken like the others'.
constexpr int32_t kLastBand = 5;

// What distinguishes one strength visual from another.
struct CKind {
    int32_t ticksPerLevel;
    int32_t glowFirst;
    int32_t glowSecond;
    bool istm;
};
// Fire knows this kind by its address, not by its values, so it has to be passed by reference; a
// copy would be treated as a stepping kind.
constexpr CKind kStrength = {300, 0x1000B200, 0x300018, false};
constexpr CKind kScaled = {150, static_cast<int32_t>(0xBCA47E00u), 0x600018, false};
constexpr CKind kIstm = {5, 0x1000B200, 0x180018, true};

// A roll from low to high inclusive.
int32_t Roll(int32_t low, int32_t high)
{
    // The divisor counts both ends: Roll(1, 4) adds 0 to 3 to 1. high must not be below low, since
    // at low - 1 the divisor would be zero.
    return low + crt::rand() % (high - low + 1);
}

// The record the change and the glow are built from, with the point and
// source every effect of one Fire shares.
class CChange {
public:
    CChange(CProjectile& carrier, const POINT& at, int32_t sourceId, int32_t duration, int32_t strength)
        : m_carrier(carrier), m_at(at), m_sourceId(sourceId)
    {
        InitEffectRecord(m_record, CGameEffect::OPCODE_STR);
        m_record.target = kTargetCreature;
        m_record.timing = kTimingDispellable;
        m_record.duration = duration;
        m_record.probability = 100;
        // Strength and extra changes go out with this param2. Glow overwrites it and does not put
        // it back, so Glow has to be the last call on a CChange.
        m_record.param2 = 1;
        m_record.saveType = 0;
        m_record.param1 = strength;
    }
    void Strength(int32_t value) { Carry(CGameEffect::OPCODE_STR, value); }
    void Extra(int32_t value) { Carry(CGameEffect::OPCODE_STREXTRA, value); }
    void Glow(int32_t first, int32_t second)
    {
        m_record.param2 = second;
        Carry(CGameEffect::OPCODE_COLORGLOW_PULSE, first);
    }

private:
    void Carry(uint16_t opcode, int32_t param1)
    {
        // One record serves all the effects: opcode and param1 are rewritten for each, the rest is
        // kept. When CreateEffect returns null, that change alone is dropped.
        m_record.opcode = opcode;
        m_record.param1 = param1;
        if (CGameEffect* pEffect = CGameEffect::CreateEffect(m_record, m_at, m_sourceId, m_at))
            m_carrier.AddEffect(pEffect);
    }

    CProjectile& m_carrier;
    POINT m_at;
    int32_t m_sourceId;
    CGameEffectRecord m_record;
};

// The plain change: strength moves by the roll, mages, clerics and thieves
// no further than 18; the others cross 18 into exceptional strength in
// tens, which at 18 with exceptional strength moves first.
void ChangeInTens(CChange& change, uint8_t cls, int32_t strength, int32_t extra, int32_t sign)
{
    int32_t nRoll = 0;
    if (cls == kClassMage)
        nRoll = Roll(1, 4);
    else if (cls == kClassCleric || cls == kClassThief)
        nRoll = Roll(1, 6);
    else
        nRoll = Roll(1, 8);
    const int32_t nMoved = strength + nRoll * sign;
    if (cls == kClassMage || cls == kClassCleric || cls == kClassThief) {
        // Both ends hold: a mage at 17 who gains 4 gets 18, not 21, and one at 2 who loses 4 gets
        // 1, not -2.
        change.Strength(std::clamp(nMoved, 1, kTopStrength));
        return;
    }
    if (strength == kTopStrength && extra > 0) {
        // Each rolled point is worth ten of extra, and what passes either end turns back into
        // points of strength. Extra 50 gaining 8 makes 130, so strength 21 and extra 100; extra 20
        // losing 5 makes -30, so strength 15 and extra 0. Between the ends strength is left alone.
        int32_t nExtra = extra + 10 * nRoll * sign;
        if (nExtra > kTopExtra) {
            change.Strength(strength + (nExtra - kTopExtra) / 10);
            nExtra = kTopExtra;
        } else if (nExtra < 0) {
            change.Strength(strength + nExtra / 10);
            nExtra = 0;
        }
        change.Extra(nExtra);
        return;
    }
    // Strength 16 with a roll of 8 makes 24, carried as 18 with extra 60. From 18 with no extra
    // the same roll gives 80, so extra stays below 100 here.
    if (nMoved > kTopStrength) {
        change.Strength(kTopStrength);
        change.Extra((nMoved - kTopStrength) * 10);
        return;
    }
    change.Strength(std::max(nMoved, 1));
}

int32_t BandOf(int32_t extra)
{
    int32_t nBand = 0;
    // Extra 60 passes the starts 1 and 51 and stops before 76, which makes band 2. The test on
    // kLastBand keeps the look-up inside the table.
    while (nBand < kLastBand && extra >= kBandStarts[nBand + 1])
        ++nBand;
    return nBand;
}

// The stepping change: the points carry strength up to 18, through the
// exceptional-strength bands at 18, and beyond; a loss steps back down the
// same way. cap limits strength above 18 (0 for none).
void ChangeByBands(CChange& change, int32_t points, int32_t strength, int32_t extra, int32_t sign, int32_t cap)
{
    // Each turn handles one region (below 18, at 18, above it), pays for the points it used and
    // leaves the rest to the next. One call can therefore carry several strength changes in order.
    while (points > 0) {
        if (strength < kTopStrength) {
            const int32_t nMoved = strength + points * sign;
            if (nMoved > kTopStrength) {
                strength = kTopStrength;
                change.Strength(strength);
                // Strength 16 with 5 points reaches 18 with 3 left, which the next turn spends on
                // bands: from extra 0 that is band 3, extra 76.
                points = nMoved - kTopStrength;
                continue;
            }
            strength = std::max(nMoved, 1);
            change.Strength(strength);
            return;
        }
        if (strength == kTopStrength) {
            const int32_t nBand = BandOf(std::clamp(extra, 0, kTopExtra));
            const int32_t nNewBand = nBand + points * sign;
            if (nNewBand < 0) {
                strength = kTopStrength - 1;
                change.Strength(strength);
                // Going below 18 costs one point for each band above 0 and one more for the step
                // to 17. In band 1 with 3 points lost, 2 are paid here and the last makes 16.
                points -= nBand + 1;
                continue;
            }
            if (nNewBand > kLastBand) {
                strength = kTopStrength + 1;
                change.Strength(strength);
                // From band 4, the steps to band 5 and to 19 cost 2 points; a third point makes 20
                // on the next turn.
                points -= kLastBand + 1 - nBand;
                continue;
            }
            change.Strength(strength);
            const int32_t nOldWidth = kBandStarts[nBand + 1] - kBandStarts[nBand];
            const int32_t nNewWidth = kBandStarts[nNewBand + 1] - kBandStarts[nNewBand];
            // The place inside the old band is scaled to the width of the new one. Extra 63 lies
            // 12 into band 2, which is 25 wide; one band up, 15 wide, that gives 76 + 12 * 15 / 25
            // = 83.
            change.Extra(kBandStarts[nNewBand] +
                         (std::clamp(extra, 0, kTopExtra) - kBandStarts[nBand]) * nNewWidth / nOldWidth);
            return;
        }
        int32_t nMoved = strength + points * sign;
        // From 18 with extra 30, a gain of 8 spends 5 points to reach 19; the other 3 would make
        // 22, which a cap of 21 holds at 21.
        if (cap != 0)
            nMoved = std::min(nMoved, cap);
        if (nMoved <= kTopStrength) {
            points -= strength - kTopStrength;
            strength = kTopStrength;
            extra = kTopExtra;
            change.Strength(strength);
            continue;
        }
        change.Strength(nMoved);
        return;
    }
}

// The roll and the cap of the short, strong visual by class.
void IstmRoll(uint8_t cls, int32_t& roll, int32_t& cap)
{
    if (cls == kClassMage) {
        roll = Roll(5, 8);
        cap = 21;
    } else if (cls == kClassCleric || cls == kClassThief) {
        roll = Roll(5, 10);
        cap = 23;
    } else {
        // Classes 0 and 2 and every other class.
        roll = Roll(5, 12);
        cap = 25;
    }
}

int32_t ScaledRoll(uint8_t cls)
{
    // Each range is the one ChangeInTens rolls for the same class, moved up by one.
    if (cls == kClassMage)
        return Roll(2, 5);
    if (cls == kClassCleric || cls == kClassThief)
        return Roll(2, 7);
    return Roll(2, 9);
}

// The three sparkle cells of the short, strong visual, one after another.
void PlaceIstmSparkles(CGameArea* area, int32_t x, int32_t y)
{
    for (int32_t nDelay : kIstmDelays) {
        auto* pSparkle = new CSpellVisualCell(CResourceName("S046ISTM"), 1, 0x40, 0, 0, 1);
        pSparkle->startDelay = static_cast<uint32_t>(nDelay);
        if (nDelay != 0)
            pSparkle->SetVisible(0);
        // Deleted by itself when it cannot be placed.
        pSparkle->PlaceInArea(area, POINT{x, y}, 0, kListFront, CResourceName(), 0, 0, 1);
    }
}

// The Fire of every strength visual; the object is gone afterwards.
void Fire(CProjectile& self, const CKind& kind, int32_t castLevel, CGameArea* area, int32_t sourceId,
          int32_t targetId, int32_t x, int32_t y)
{
    CGameObject* pTarget = nullptr;
    const bool bTaken = g_pObjectRegistry != nullptr &&
                        g_pObjectRegistry->GetShareFast(targetId, &pTarget) == CGameObjectRegistry::kDone;
    if (bTaken) {
        // The type is tested first because the cast to CGameSprite holds only for a creature. This
        // way out delivers nothing, yet still has to release the share taken above.
        if (pTarget->GetObjectType() != CGameObject::TYPE_CREATURE ||
            (static_cast<CGameSprite*>(pTarget)->GetDerivedStats().m_stateFlags & kStateDead) != 0) {
            g_pObjectRegistry->ReleaseShareFast(targetId);
            delete &self;
            return;
        }
        auto* pCreature = static_cast<CGameSprite*>(pTarget);
        int32_t nSign = 1;
        CGameObject* pSource = nullptr;
        if (g_pObjectRegistry->GetShareFast(sourceId, &pSource) == CGameObjectRegistry::kDone) {
            if (IsAreaGroupAr0900(pSource)) {
                if (g_pKelvorDravek != nullptr)
                    g_pKelvorDravek->m_cMessageQueue.AddMessage(
                        new CMessagePlaySound(CResourceName("MAGIC02"), sourceId, targetId), 1);
                // The same roll is then taken off the target instead of added.
                nSign = -1;
            }
            g_pObjectRegistry->ReleaseShareFast(sourceId);
        }
        if (kind.istm)
            PlaceIstmSparkles(area, x, y);

        const CComputedStats& stats = pCreature->GetDerivedStats();
        const int32_t nStrength = stats.m_strength;
        const int32_t nExtra = static_cast<uint8_t>(stats.m_strengthExtra);
        CChange change(self, POINT{x, y}, sourceId, castLevel * kind.ticksPerLevel, nStrength);
        // A target already above 18 gets neither a change nor the glow, though the sparkles have
        // been placed by now.
        if (nStrength <= kTopStrength) {
            const uint8_t nClass = pCreature->GetAIType().GetClass();
            if (&kind == &kStrength) {
                ChangeInTens(change, nClass, nStrength, nExtra, nSign);
            } else if (kind.istm) {
                int32_t nRoll = 0;
                int32_t nCap = 0;
                IstmRoll(nClass, nRoll, nCap);
                ChangeByBands(change, nRoll, nStrength, nExtra, nSign, nCap);
            } else {
                ChangeByBands(change, ScaledRoll(nClass), nStrength, nExtra, nSign, 0);
            }
            change.Glow(kind.glowFirst, kind.glowSecond);
        }
        // The stats and the class are read through the target, so the share is held until the last
        // use of them.
        g_pObjectRegistry->ReleaseShareFast(targetId);
    }
    self.m_sourceId = sourceId;
    self.m_targetId = targetId;
    self.m_area = area;
    self.DeliverEffects();
    delete &self;
}

} // namespace strengthvisuals

bool CSpellVisualStrength::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                int32_t /*height*/, int16_t /*extra*/)
{
    // castLevel is read before the call, which deletes this object; nothing of it may be touched
    // afterwards.
    strengthvisuals::Fire(*this, strengthvisuals::kStrength, castLevel, area, sourceId, targetId, x, y);
    return false;
}

bool CSpellVisualStrengthScaled::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                      int32_t /*height*/, int16_t /*extra*/)
{
    strengthvisuals::Fire(*this, strengthvisuals::kScaled, castLevel, area, sourceId, targetId, x, y);
    return false;
}

bool CSpellVisualIstm::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                            int32_t /*height*/, int16_t /*extra*/)
{
    strengthvisuals::Fire(*this, strengthvisuals::kIstm, castLevel, area, sourceId, targetId, x, y);
    return false;
}
