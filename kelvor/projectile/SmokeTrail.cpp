// Fire missiles that leave smoke puffs behind them, and the trap that throws
// fragments when somebody comes near. Game tick only (registry thread 0);
// Render runs inside the area's draw.
#include "projectile/CProjectile.h"

#include <algorithm>
#include <cstdint>

#include "area/CGameArea.h"
#include "creature/CGameChunk.h"
#include "creature/CGameExplosionRing.h"
#include "creature/CGameMovingAnimation.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/CParticle.h"
#include "sound/SoundObject.h"
#include "video/DkVidImage.h"

namespace smoketrail {

constexpr int32_t kFixedShift = CProjectile::FIXED_SHIFT;
constexpr uint16_t kBurstPuffAnimation = 0x300;
constexpr uint16_t kArrowPuffAnimation = 0x301;
constexpr int32_t kPuffSpread = 5;            // a puff lands 0..4 pixels off, less 2
constexpr uint8_t kPuffWallRule = 1;
constexpr int16_t kFireColour = 67;
constexpr uint8_t kCloudColour = 67;
constexpr uint8_t kCloudKind = 0;
constexpr uint8_t kCloudWallRule = 1;
constexpr int32_t kBurstSoundChannel = 15;
constexpr int32_t kFewestFragments = 10;
constexpr int32_t kFragmentCountRange = 16;   // 10..25 fragments
constexpr int32_t kFragmentSpread = 11;       // -5..5 pixels a tick
constexpr int32_t kFragmentSpeedRange = 3;
constexpr uint8_t kFragmentRestTicks = 128;
constexpr uint8_t kFragmentFadeThreshold = 32;
// The fragments' colour ranges: the maker names none, so every range keeps
// row 0.
constexpr uint8_t kFragmentColours[visualobject::kColorCount] = {0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kGlowHalfWidth = 15;
constexpr int32_t kGlowHalfHeight = 11;
constexpr uint8_t kGlowLevel = 128;

// The look every smoke missile shares: the first sequence, no area light,
// no height-map offset and no second cell, 16 directions, no fire sound.
void SetUpLook(CProjectileCell& missile, int16_t speedTimes)
{
    if (missile.m_pMainCell != nullptr)
        missile.m_pMainCell->SetSequence(0);
    missile.SetLitByArea(0);
    missile.m_heightMapOffset = 0;
    missile.m_secondCellFlag = 0;
    missile.SetDirectionCount(16);
    missile.m_fireSound = CResourceName();
    missile.m_speed = static_cast<int16_t>(missile.m_speed * speedTimes);
}

// Three puffs a tick, trailing behind the position by a third, a quarter
// and a half step more. Each puff draws its two offsets, x first.
void LeavePuffs(CProjectile& missile, uint16_t animationId, const uint8_t* colours, uint8_t& counter)
{
    // The counter would space the puffs out; being reset at 1 it lets them
    // come every tick.
    ++counter;
    if (counter < 1)
        return;
    counter = 0;
    const int64_t vx = missile.m_step.x;
    const int64_t vy = missile.m_step.y;
    const int64_t behindX[3] = {vx * 4 / 3, vx, vx * 2 / 3};
    const int64_t behindY[3] = {vy * 4 / 3, vy, vy * 2 / 3};
    for (int i = 0; i < 3; ++i) {
        const int32_t rx = GetRandomInRange(kPuffSpread, 0);
        const int32_t ry = GetRandomInRange(kPuffSpread, 0);
        const auto x = static_cast<int32_t>((int64_t{missile.m_pos.x + rx - 2} << kFixedShift) - behindX[i]);
        const auto y = static_cast<int32_t>((int64_t{missile.m_pos.y + ry - 2} << kFixedShift) - behindY[i]);
        // A puff that cannot be made leaves nothing behind.
        CGameMovingAnimation::Create(animationId, colours, CResourceName(), missile.m_pArea, x, y, -missile.m_height,
                                     0, 0, 0, 0, kPuffWallRule);
    }
}

void LeaveSparkle(CProjectile& missile)
{
    if (missile.m_sparkleTrailFlag == 0)
        return;
    auto* pSparkle = new CGameSparkle(static_cast<uint16_t>(missile.m_sparkleColour), 1, 25, 15, 1000, 10, 10);
    // The sparkle deletes itself when the registry refuses it.
    pSparkle->AddToArea(missile.m_pArea, missile.m_pos, missile.m_height, CGameObject::LIST_SORTED);
}

// Leaves the area, unregisters and, when the registry lets it go, deletes
// the object.
void End(CGameObject* object)
{
    object->RemoveFromArea();
    CGameObject* pSelf = nullptr;
    if (g_pObjectRegistry->Delete(object->GetId(), CGameObjectRegistry::kGameThread, &pSelf, INFINITE) ==
        CGameObjectRegistry::kDone)
        delete object;
}

bool WithinReach(const CProjectile& missile)
{
    const int64_t dx = int64_t{missile.m_destination.x} - missile.m_pos.x;
    const int64_t dy = int64_t{missile.m_destination.y} - missile.m_pos.y;
    const int64_t reach = int64_t{missile.m_speed} + 1;
    return dx * dx + dy * dy <= reach * reach;
}

// Homing: the flight follows the target; false (the missile removed) when
// the target is gone or has left the area.
bool FollowTarget(CProjectileCellGroup& missile, POINT& to)
{
    if (missile.m_targetId == -1)
        return true;
    CGameObject* pTarget = nullptr;
    if (g_pObjectRegistry->GetShareFast(missile.m_targetId, &pTarget) != CGameObjectRegistry::kDone) {
        missile.RemoveAndDelete();
        return false;
    }
    if (pTarget->GetArea() != missile.m_area) {
        g_pObjectRegistry->ReleaseShareFast(missile.m_targetId);
        missile.RemoveAndDelete();
        return false;
    }
    to = pTarget->m_pos;
    g_pObjectRegistry->ReleaseShareFast(missile.m_targetId);
    return true;
}

// The burst's flight and bursts, with or without homing. Its scheduled
// bursts come every burst delay ticks, and none come between them.
void FireballUpdate(CProjectileCellGroup& missile, bool homing, const uint8_t* puffColours, uint8_t& puffCounter)
{
    if (missile.m_exploded == 0) {
        if (missile.m_pMainCell != nullptr)
            missile.m_pMainCell->NextFrame();
        if (WithinReach(missile)) {
            missile.OnArrival();
            return;
        }
        POINT to = missile.m_destination;
        if (homing && !FollowTarget(missile, to))
            return;
        missile.MoveTowards(to.x, to.y);
        LeavePuffs(missile, kBurstPuffAnimation, puffColours, puffCounter);
        LeaveSparkle(missile);
        missile.m_sound.SetPosition(missile.m_pos.x, missile.m_pos.y, missile.m_height);
        return;
    }
    if (missile.m_countdown != 0) {
        --missile.m_countdown;
        return;
    }
    missile.m_countdown = missile.m_burstDelay;
    if (missile.Burst(false))
        --missile.m_burstsLeft;
    if (missile.m_burstsLeft <= 0) {
        End(&missile);
        return;
    }
    --missile.m_countdown;
}

// The cloud spreads at half the missile's speed (its low byte), but never
// slower than a pixel a tick: a ring must move to end. A burst without a
// radius makes no cloud.
void FireCloud(CProjectileCellGroup& missile)
{
    if (missile.m_burstRadius < 1)
        return;
    uint8_t colours[CGameExplosionRing::COLOR_COUNT];
    for (uint8_t& colour : colours)
        colour = kCloudColour;
    const auto speed = static_cast<uint8_t>(std::max((missile.m_speed & 0xFF) / 2, 1));
    // The ring lives on by itself; one that cannot be made is left out.
    CGameExplosionRing::Create(kCloudKind, colours, missile.m_pArea, missile.m_pos, missile.m_burstRadius, speed,
                               kCloudWallRule, 0);
}

} // namespace smoketrail

CProjectileFireball::CProjectileFireball() : CProjectileCellGroup(CResourceName("SPFIREBL"))
{
    if (m_pMainCell != nullptr)
        m_pMainCell->SetSequence(0);
    SetCellColour(0, smoketrail::kFireColour);
    smoketrail::SetUpLook(*this, 2);
    SetGroundGlow(1);
    m_glowHalfWidth = smoketrail::kGlowHalfWidth;
    m_glowHalfHeight = smoketrail::kGlowHalfHeight;
    m_glowLevel = smoketrail::kGlowLevel;
    m_childType = 78;
}

void CProjectileFireball::Update()
{
    smoketrail::FireballUpdate(*this, false, m_puffColours, m_puffCounter);
}

void CProjectileFireball::OnBurst()
{
    smoketrail::FireCloud(*this);
}

CProjectileFlameArrowBurst::CProjectileFlameArrowBurst() : CProjectileCellGroup(CResourceName("SPFLMARR"))
{
    if (m_pMainCell != nullptr)
        m_pMainCell->SetSequence(0);
    SetCellColour(0, smoketrail::kFireColour);
    SetCellColour(2, 57);
    smoketrail::SetUpLook(*this, 3);
    m_childType = 78;
}

void CProjectileFlameArrowBurst::Update()
{
    smoketrail::FireballUpdate(*this, true, m_puffColours, m_puffCounter);
}

void CProjectileFlameArrowBurst::OnBurst()
{
    smoketrail::FireCloud(*this);
}

CProjectileFlameArrow::CProjectileFlameArrow() : CProjectileCell(CResourceName("SPFLMARR"))
{
    if (m_pMainCell != nullptr)
        m_pMainCell->SetSequence(0);
    SetCellColour(0, smoketrail::kFireColour);
    SetCellColour(1, 46);
    smoketrail::SetUpLook(*this, 3);
    m_parentId = -1;
}

// The puffs trail the step of the last tick, made before this tick's flight.
void CProjectileFlameArrow::Update()
{
    smoketrail::LeavePuffs(*this, smoketrail::kArrowPuffAnimation, m_puffColours, m_puffCounter);
    CProjectileCell::Update();
}

CProjectileCellGroupDebris::CProjectileCellGroupDebris(const CResourceName& flightCell,
                                                       const CResourceName& explosionCell, int16_t fragmentAnimation)
    : CProjectileCellGroup(flightCell)
{
    if (m_pMainCell != nullptr)
        m_pMainCell->SetSequence(0);
    smoketrail::SetUpLook(*this, 2);
    SetDirectionCount(1);
    m_secondCellFlag = 1;
    delete m_pSecondCell;
    m_pSecondCell = new CCellImage(explosionCell);
    m_pSecondCell->SetSequence(0);
    m_childType = 78;
    m_burstsLeft = 1;
    m_burstDelay = 51;
    m_triggerOnly = 1;
    SetExplosionCell(flightCell);
    SetSecondExplosionCell(explosionCell);
    m_fragmentAnimation = static_cast<uint16_t>(fragmentAnimation);
}

// Lies where it landed, checking every tick for somebody in its trigger
// radius; the one burst that finds somebody ends it.
void CProjectileCellGroupDebris::Update()
{
    if (m_exploded == 0) {
        if (m_pMainCell != nullptr)
            m_pMainCell->NextFrame();
        if (smoketrail::WithinReach(*this)) {
            OnArrival();
            return;
        }
        MoveTowards(m_destination.x, m_destination.y);
        smoketrail::LeaveSparkle(*this);
        m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
        return;
    }
    if (m_explosionCellFlag != 0)
        m_pExplosionCell->NextFrame();
    if (m_secondExplosionCellFlag != 0)
        m_pSecondExplosionCell->NextFrame();
    if (m_countdown != 0) {
        --m_countdown;
        return;
    }
    if (Burst(false)) {
        --m_burstsLeft;
        m_countdown = m_burstDelay;
    }
    if (m_burstsLeft <= 0)
        smoketrail::End(this);
}

void CProjectileCellGroupDebris::OnBurst()
{
    using namespace smoketrail;
    {
        // Fire-and-forget: the sound plays on after its object is gone.
        CSoundObject sound;
        sound.SetResRef(m_burstSound);
        sound.SetFireAndForget(TRUE);
        sound.SetChannel(kBurstSoundChannel, m_pArea);
        sound.PlayAt(m_pos.x, m_pos.y, 0, FALSE);
    }
    const int32_t count = kFewestFragments + GetRandomInRange(kFragmentCountRange, 0);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t dx = GetRandomInRange(kFragmentSpread, 0) - 5;
        const int32_t dy = GetRandomInRange(kFragmentSpread, 0) - 5;
        const int32_t verticalSpeed = 3 * GetRandomInRange(kFragmentSpeedRange, 0) + 3;
        // A fragment that cannot be made is left out.
        CGameChunk::Create(m_fragmentAnimation, kFragmentColours, CResourceName(), m_pArea, m_pos, dx, dy, -m_height,
                           verticalSpeed, kFragmentRestTicks, kFragmentFadeThreshold);
    }
}
