// The hit point and armour bonus: a non-cumulative strengthening whose
// amount is fixed on the first pass. Two spells look at where their source
// stands: in some areas the target gets a save against the whole effect, or
// the amount is halved or cut to 1, each marked by a warning sound.
#include "effect/EffectOpcodes.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSpell.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"

namespace hitpointbonus {

constexpr const char* kWatchedSpells[] = {"SPWI103", "SPWI205"};
constexpr const char* kLevelSpell = "SPWI205";
constexpr const char* kWarningSound = "MAGIC02";

constexpr int32_t kSaveVsSpell = 1;
constexpr int32_t kRollSides = 20;
constexpr int32_t kDieSides = 4;
constexpr int32_t kDice = 2;
constexpr int32_t kAmountPerLevel = 2;
constexpr int16_t kArmorStepRolled = 1;
constexpr int16_t kArmorStepByLevel = 2;

bool IsWatchedSpell(const CResourceName& name)
{
    for (const char* szSpell : kWatchedSpells)
        if (name == szSpell)
            return true;
    return false;
}

uint8_t* HitPointsField(CGameSprite* target)
{
    return target->m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET);
}

// Holds the effect's source for the length of a scope; empty when the
// registry cannot give it.
class HeldSource {
public:
    explicit HeldSource(int32_t id) : m_id(id)
    {
        if (g_pObjectRegistry != nullptr &&
            g_pObjectRegistry->GetShareFast(id, &m_object) != CGameObjectRegistry::kDone)
            m_object = nullptr;
    }
    ~HeldSource()
    {
        if (m_object != nullptr)
            g_pObjectRegistry->ReleaseShareFast(m_id);
    }
    HeldSource(const HeldSource&) = delete;
    HeldSource& operator=(const HeldSource&) = delete;

    CGameObject* Get() const { return m_object; }

private:
    int32_t m_id;
    CGameObject* m_object = nullptr;
};

} // namespace hitpointbonus

CGameEffect* CGameEffectHitPointArmorBonus::Copy()
{
    auto* pCopy = CopyAs<CGameEffectHitPointArmorBonus>();
    pCopy->flags = flags;
    return pCopy;
}

// Runs on every statistics pass while the effect lasts; the maximum and the
// armour class are given again each pass, the heal only on the first.
int32_t CGameEffectHitPointArmorBonus::ApplyEffect(CGameSprite* target)
{
    CComputedStats& stats = target->GetDerivedStats();
    if ((stats.m_stateFlags & STATE_ACTED) != 0)
        return 1;
    if ((flags & FLAG_AREA_CHECK_DONE) == 0 && !CheckSourceArea(target))
        return 1;
    if ((flags & FLAG_RESISTED) != 0) {
        done = 1;
        return 1;
    }
    stats.m_stateFlags |= STATE_ACTED;
    if (firstApply != 0) {
        firstApply = 0;
        FixAmount(target);
    }
    stats.m_maxHitPoints = static_cast<uint16_t>(stats.m_maxHitPoints + special);
    stats.m_armorClass = static_cast<int16_t>(
        stats.m_armorClass - (param2 == 0 ? hitpointbonus::kArmorStepRolled : hitpointbonus::kArmorStepByLevel));
    return 1;
}

// The one-time look at the source's area: a source in the AR1000 group gives
// the target a saving throw against spells (all six rolls 1..20).
bool CGameEffectHitPointArmorBonus::CheckSourceArea(CGameSprite* target)
{
    using namespace hitpointbonus;
    flags |= FLAG_AREA_CHECK_DONE;
    if (!IsWatchedSpell(sourceResource))
        return true;
    HeldSource held(sourceId);
    if (held.Get() == nullptr || !IsAreaGroupAr1000(held.Get()))
        return true;
    saveType |= kSaveVsSpell;
    uint8_t rolls[6];
    for (uint8_t& roll : rolls)
        roll = static_cast<uint8_t>(GetRandomInRange(kRollSides, 0) + 1);
    const int32_t nGoesOn = CheckSave(target, &rolls[0], &rolls[1], &rolls[2], &rolls[3], &rolls[4], &rolls[5]);
    saveType &= ~kSaveVsSpell;
    if (nGoesOn != 0)
        return true;
    flags |= FLAG_RESISTED;
    PlayWarning();
    done = 1;
    return false;
}

void CGameEffectHitPointArmorBonus::FixAmount(CGameSprite* target)
{
    using namespace hitpointbonus;
    if (param2 == 0) {
        special = 0;
        for (int32_t i = 0; i < kDice; ++i)
            special += GetRandomInRange(kDieSides, target->m_previousStats.m_luck) + 1;
    } else {
        CSpell spell{CResourceName(kLevelSpell)};
        special = kAmountPerLevel * target->GetCasterLevel(&spell);
    }

    if (IsWatchedSpell(sourceResource)) {
        HeldSource held(sourceId);
        if (held.Get() != nullptr) {
            if (IsAreaGroupAr0900(held.Get())) {
                special >>= 1;
                PlayWarning();
            } else if (IsAreaGroupAr1200(held.Get())) {
                special = 1;
                PlayWarning();
            }
        }
    }

    // The heal is not held to the maximum: the raised maximum of this pass
    // covers it.
    const int16_t nCurrent = platform::ReadLE16s(HitPointsField(target));
    if (nCurrent < static_cast<int32_t>(target->GetDerivedStats().m_maxHitPoints))
        platform::WriteLE16(HitPointsField(target), static_cast<uint16_t>(nCurrent + special));
}

void CGameEffectHitPointArmorBonus::PlayWarning()
{
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cMessageQueue.AddMessage(
            new CMessagePlaySound(CResourceName(hitpointbonus::kWarningSound), targetId, sourceId), 1);
}
