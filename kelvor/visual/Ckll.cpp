// The cloud sweep and its clouds. Game tick only (registry thread 0): the
// sweep draws nothing, the clouds draw as spell visual cells inside the
// area's draw.
#include "visual/SpellVisualSequences.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/CellPlayback.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"
#include "video/DkVidImage.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSupport.h"

namespace cloudsweep {

constexpr int16_t kSweepSpeed = 8;
constexpr int16_t kCloudSpeed = 4;
constexpr int32_t kLuminanceDraw = 0x40;
constexpr int32_t kPlayOnce = 1;

// The view is moved so that the point sits at this offset from its corner.
constexpr int32_t kViewOffsetX = 640;
constexpr int32_t kViewOffsetY = 409;
constexpr int32_t kViewScrollSpeed = 8;

constexpr uint8_t kTintMode = 2;
constexpr int32_t kTintCount = 9999;
constexpr COLORREF kTintLow = 0x328C6E;
// COLORREF keeps red in the low byte, so the low colour is red 110, green 140, blue 50 and this
// one red 146, green 152, blue 85: brighter in each channel.
constexpr COLORREF kTintHigh = 0x559892;
constexpr int32_t kTintFreeStep = -1;
constexpr uint8_t kTintVolume = 100;
constexpr uint8_t kTintExemptOwner = 1;
constexpr int32_t kTintKeep = 1;
constexpr int32_t kTintReturnStep = 8;

constexpr int32_t kSoundChannel = 3;
constexpr int32_t kSoundRange = 4096;

// The clouds fall about the sweep over a view-sized field.
constexpr int32_t kCloudFieldX = 320;
constexpr int32_t kCloudFieldY = 204;
// The steps are not divisors of the wraps, so the clouds scatter instead of lining up. The offsets
// run (0,0), (180,130), (360,260), (540,390), then wrap to (80,112), and a pair comes back only
// after 1632 clouds.
constexpr int32_t kCloudStepX = 180;
constexpr int32_t kCloudStepY = 130;
constexpr int32_t kCloudWrapX = 640;
constexpr int32_t kCloudWrapY = 408;

constexpr uint16_t kHitType = 1;
constexpr int32_t kOwnEffectsMask = 4;     // effects whose target byte is 2
constexpr int32_t kHitHeight = 45;

using sequencesupport::CutSceneRuns;

// Drops the fraction, so (10,10) gives 14. Target distances and the sweep's own travel both go
// through here, which keeps them comparable in Hit.
int32_t TruncatedDistance(int64_t dx, int64_t dy)
{
    return static_cast<int32_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

// A point kept inside the area's map (a map without size keeps it as it is).
POINT InsideArea(CGameArea* area, int64_t x, int64_t y)
{
    // The last valid coordinate is size - 1: on a map 1000 wide, x 1200 becomes 999. The size test
    // also keeps std::clamp from getting an upper bound of -1 below its lower bound of 0, which is
    // undefined.
    const int32_t nWidth = area->viewport.worldWidth;
    const int32_t nHeight = area->viewport.worldHeight;
    return POINT{static_cast<LONG>(nWidth > 0 ? std::clamp<int64_t>(x, 0, nWidth - 1) : x),
                 static_cast<LONG>(nHeight > 0 ? std::clamp<int64_t>(y, 0, nHeight - 1) : y)};
}

} // namespace cloudsweep

// ---- Cloud

CSpellVisualCkll::CSpellVisualCkll()
    : CSpellVisualCell(CResourceName("S056CKLL"), 0, cloudsweep::kLuminanceDraw, 0, 0, cloudsweep::kPlayOnce)
{
    m_heightMapOffset = 1;
    m_speed = cloudsweep::kCloudSpeed;
    if (m_pMainCell != nullptr) {
        const int nCount = m_pMainCell->GetSequenceCount();
        // Drawn before the count is looked at, so a cell without sequences still uses up one
        // random number; the test on the next line prevents a modulo by zero.
        const int nDrawn = crt::rand();
        m_pMainCell->SetSequence(static_cast<uint16_t>(nCount > 0 ? nDrawn % nCount : 0));
    }
}

// The cloud drifts until it has played its sequence, or until it arrives,
// where the base update deletes it.
void CSpellVisualCkll::Update()
{
    // The base update may delete this cloud, so the id is copied first and no member is read until
    // StillThere has confirmed the object.
    const int32_t nId = m_id;
    CProjectileCell::Update();
    if (!sequencesupport::StillThere(nId, this))
        return;
    if (m_pMainCell != nullptr && cellplayback::AtLastFrame(*m_pMainCell))
        RemoveAndDelete();
}

// ---- Sweep

POINT CSpellVisualCkllSweep::cloudOffset = {0, 0};

CSpellVisualCkllSweep::CSpellVisualCkllSweep(CGameObject* caster) : CProjectileCell(CResourceName("TRAVEL"))
{
    m_speed = cloudsweep::kSweepSpeed;
    SetVisible(0);
    // Update hands this to MustAbort, so it has to hold the cut scene state from before the sweep
    // began.
    cutSceneAtStart = screensequence::CutSceneFlag();
    if (caster != nullptr && caster->GetObjectType() == CGameObject::TYPE_CREATURE)
        m_includeSelector = caster->GetAIType().GetEnemySelector();
    else
        m_includeSelector = allZeroSelector;
}

CSpellVisualCkllSweep::~CSpellVisualCkllSweep()
{
    FreeTargets();
}

// Also fit for an empty list, as End and the destructor can both call it on the same sweep. The
// position is cleared because it would otherwise point into a freed list.
void CSpellVisualCkllSweep::FreeTargets()
{
    while (!targets.IsEmpty())
        delete targets.RemoveHead();
    nextTarget = nullptr;
}

bool CSpellVisualCkllSweep::Fire(CGameArea* area, int32_t sourceId, int32_t /*targetId*/, int32_t x, int32_t y,
                                 int32_t /*height*/, int16_t /*extra*/)
{
    using namespace cloudsweep;
    m_sourceId = sourceId;
    m_targetId = -1;
    m_area = area;
    targetPoint = POINT{x, y};
    if (area == nullptr || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        // Nothing has been placed in the area at this point, so a plain delete is enough. The
        // caller must not touch the sweep after this false return.
        delete this;
        return false;
    }
    const RECT& screen = area->viewport.viewRect;
    const int64_t nWidth = int64_t{screen.right} - screen.left;
    const int64_t nHeight = int64_t{screen.bottom} - screen.top;
    // The course crosses the point diagonally, two views wide and one high. With a 1280 x 818 view
    // and the point (2000,1500) it runs from (3280,1091) to (720,1909); near a map edge the ends
    // are clamped and the course gets shorter.
    const POINT start = InsideArea(area, x + nWidth, y - (nHeight >> 1));
    const POINT destination = InsideArea(area, x - nWidth, y + (nHeight >> 1));
    AddToArea(area, start, 0, LIST_FRONT);
    m_fixedPosition = ToFixedPoint(start);
    startPoint = start;
    m_destination = destination;

    const int64_t dx = int64_t{destination.x} - start.x;
    // Vertical distance counts 4/3 as much as horizontal. In the example above dx is -2560, dy is
    // 2545 - 1454 = 1091 and d rounds to 2783, which at speed 8 gives a step of (-7535, 3211) in
    // 1/1024 units.
    const int64_t dy = int64_t{destination.y} * 4 / 3 - int64_t{start.y} * 4 / 3;
    const auto d = static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(dx * dx + dy * dy)) + 0.5));
    // Both ends can fall on one point, for instance when clamping pushes them together; this must
    // come before the divisions by d.
    if (d == 0) {
        OnArrival();
        return false;
    }
    m_step = POINT{static_cast<LONG>(dx * (int64_t{1} << FIXED_SHIFT) * m_speed / d),
                   static_cast<LONG>(dy * (int64_t{1} << FIXED_SHIFT) * m_speed / d)};
    m_facing = GetDirection(destination.x, destination.y);
    // The mode is taken only while its value is 0. Otherwise the sweep leaves it alone, and Update
    // holds back Start until MayRun agrees.
    if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->m_modeValue == 0)
        g_pSpellVisualMode->SetMode(area, 1, 0, m_id);
    return true;
}

// Insertion sort of the living creatures, nearest first by |dx| + |dy|, while the stored distance
// is the straight line. The two can disagree: (100,0) sorts before (60,60), as 100 is less than
// 120, yet their stored distances are 100 and 84.
void CSpellVisualCkllSweep::OrderTargets(const CPtrList& ids)
{
    FreeTargets();
    // The sweep stands at its start while it picks.
    const POINT from = m_pos;
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        if (!sequencesupport::IsStoredLivingCreature(*pObject)) {
            // Each successful GetShareFast needs its release, on the paths that skip the object
            // too.
            g_pObjectRegistry->ReleaseShareFast(nId);
            continue;
        }
        const int64_t dx = int64_t{pObject->m_pos.x} - from.x;
        const int64_t dy = int64_t{pObject->m_pos.y} - from.y;
        g_pObjectRegistry->ReleaseShareFast(nId);
        const int64_t nManhattan = std::llabs(dx) + std::llabs(dy);

        POSITION before = nullptr;
        for (POSITION scan = targets.GetHeadPosition(); scan != nullptr;) {
            const POSITION here = scan;
            const Target* pListed = targets.GetNext(scan);
            CGameObject* pOther = nullptr;
            if (g_pObjectRegistry->GetShareFast(pListed->objectId, &pOther) != CGameObjectRegistry::kDone)
                continue;
            const int64_t nOther =
                std::llabs(int64_t{pOther->m_pos.x} - from.x) + std::llabs(int64_t{pOther->m_pos.y} - from.y);
            g_pObjectRegistry->ReleaseShareFast(pListed->objectId);
            // With >= a newcomer goes in front of an entry equally far away, so ties end up in
            // reverse order of the id list.
            if (nOther >= nManhattan) {
                before = here;
                break;
            }
        }
        auto* pEntry = new Target{cloudsweep::TruncatedDistance(dx, dy), nId};
        if (before != nullptr)
            targets.InsertBefore(before, pEntry);
        else
            targets.AddTail(pEntry);
    }
    // Null when nobody was found; Hit then returns at once and the sweep just flies its course.
    nextTarget = targets.GetHeadPosition();
}

void CSpellVisualCkllSweep::Start()
{
    using namespace cloudsweep;
    // Set before anything can return early, so that the sound and the target search happen once
    // even if the source is gone.
    started = 1;
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->PlaySoundAt(CResourceName("CLOUD03"), m_area, 0, 0, 0, 0, kSoundChannel, kSoundRange);
    CPtrList ids;
    if (m_area != nullptr)
        m_area->GetAllInRange(targetPoint, m_includeSelector, TARGET_RADIUS, m_terrainTable, ids, TRUE, FALSE);
    OrderTargets(ids);

    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry->GetShareFast(m_sourceId, &pSource) != CGameObjectRegistry::kDone)
        return;
    const bool bCreature = pSource->GetObjectType() == CGameObject::TYPE_CREATURE;
    g_pObjectRegistry->ReleaseShareFast(m_sourceId);
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (bCreature && screensequence::CutSceneFlag() != 1 && pWorld != nullptr) {
        pWorld->SuspendViewFollow(0);
        // Remembers that this sweep suspended the follow, so End gives back only what was taken
        // here.
        viewFollowSuspended = 1;
        pWorld->ScrollViewTo(targetPoint.x - kViewOffsetX, targetPoint.y - kViewOffsetY, kViewScrollSpeed);
    }
}

void CSpellVisualCkllSweep::End()
{
    using namespace cloudsweep;
    PlaySound(m_arrivalSound, m_arrivalSoundLooping, 1);
    if (viewFollowSuspended != 0) {
        viewFollowSuspended = 0;
        if (CZvVtxScreenWorld* pWorld = WorldScreen())
            pWorld->SuspendViewFollow(1);
    }
    // The tint returns to the light it found when it began (its own
    // record of the viewport's light), in steps of 8.
    if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->activeTint != nullptr) {
        CGameScreenTint* pTint = g_pSpellVisualMode->activeTint;
        pTint->stepR = pTint->stepG = pTint->stepB = kTintReturnStep;
        pTint->Reverse();
    }
    FreeTargets();
    screensequence::LeaveModeIfHeld(*this);
    // Has to stay last, since the sweep may no longer exist afterwards; Update returns straight
    // after End for the same reason.
    RemoveAndDelete();
}

void CSpellVisualCkllSweep::DropCloud()
{
    using namespace cloudsweep;
    // The offset is static, so successive sweeps carry on the same pattern. Taking off half the
    // field centres it: x lies from -320 to 319 and y from -204 to 203 around the sweep.
    const POINT at = {m_pos.x + cloudOffset.x - kCloudFieldX, m_pos.y + cloudOffset.y - kCloudFieldY};
    auto* pCloud = new CSpellVisualCkll;
    // The end point lies far off along the sweep's course: the step is in
    // the flight's 1/1024 units. A cloud that cannot be placed is gone.
    pCloud->FireBetween(m_area, -1, at.x, at.y, -1, at.x + m_step.x, at.y + m_step.y, 0, LIST_FRONT);
    cloudOffset.x = (cloudOffset.x + kCloudStepX) % kCloudWrapX;
    cloudOffset.y = (cloudOffset.y + kCloudStepY) % kCloudWrapY;
}

// Handles at most one target per update, releasing the hit once the sweep has travelled as far
// from its start as the target stood when listed.
void CSpellVisualCkllSweep::Hit()
{
    using namespace cloudsweep;
    if (nextTarget == nullptr)
        return;
    const int32_t nTravelled =
        TruncatedDistance(int64_t{startPoint.x} - m_pos.x, int64_t{startPoint.y} - m_pos.y);
    if (holdDistance > nTravelled && travelDone == 0)
        return;
    // GetNext moves nextTarget on, so the old position is kept to put back if the entry is not
    // due. With an entry at 300 and 290 travelled, it is restored and holdDistance becomes 300,
    // which turns later calls away early until 300 is reached.
    const POSITION at = nextTarget;
    const Target* pEntry = targets.GetNext(nextTarget);
    // A sweep that no longer moves never reaches a farther entry: it hits
    // what is left instead of waiting for ever with the mode held.
    if (pEntry->distance > nTravelled && nTravelled < HOLD_LIMIT && travelDone == 0) {
        nextTarget = at;
        holdDistance = pEntry->distance;
        return;
    }
    CGameObject* pCreature = nullptr;
    // The list has already moved on, so a vanished target is passed over and costs one update.
    if (g_pObjectRegistry->GetShareFast(pEntry->objectId, &pCreature) != CGameObjectRegistry::kDone)
        return;
    if (CProjectile* pHit = CreateProjectile(kHitType, nullptr, 1, nullptr)) {
        pHit->SetFireSound(CResourceName());
        pHit->AddEffectsByTargetMask(m_effectList, kOwnEffectsMask);
        pHit->m_sendHitTriggersFlag = m_sendHitTriggersFlag;
        pHit->Fire(m_area, m_sourceId, pCreature->GetId(), pCreature->m_pos.x, pCreature->m_pos.y, kHitHeight, 0);
    }
    // Released only after Fire, because the creature's id and position are read for that call.
    g_pObjectRegistry->ReleaseShareFast(pEntry->objectId);
}

// Runs in stages: wait for permission, start once, wait for an earlier tint to fade, then on each
// update move, drop clouds and hit. After arrival it keeps running until the target list is used
// up, then ends.
void CSpellVisualCkllSweep::Update()
{
    using namespace cloudsweep;
    if (started == 0) {
        if (!screensequence::MayRun(*this))
            return;
        Start();
    }
    if (tintStarted == 0) {
        if (sequencesupport::FadeShownTint())
            return;
        tintStarted = 1;
        const COLORREF light = m_area != nullptr ? m_area->viewport.GetGlobalLighting() : CVantorix::NoLight;
        // A tint that cannot start is simply not seen.
        CGameScreenTint::Create(m_area, kTintMode, kTintCount, light, kTintLow, kTintHigh, kTintFreeStep,
                                kTintFreeStep, kTintFreeStep, CResourceName(), 0, kTintVolume, 0, m_sourceId,
                                m_targetId, kTintExemptOwner, kTintKeep);
    }
    if (screensequence::MustAbort(cutSceneAtStart)) {
        // Setting both values makes the test just below call End in this same update, leaving the
        // remaining targets unhit.
        travelDone = 1;
        nextTarget = nullptr;
    }
    if (travelDone != 0) {
        if (nextTarget == nullptr) {
            End();
            return;
        }
    } else {
        const int64_t dx = int64_t{m_destination.x} - m_pos.x;
        const int64_t dy = int64_t{m_destination.y} - m_pos.y;
        // Arrival is judged one unit beyond a single step, in squares to avoid a root. At speed 8
        // the reach is 9: (7,5) gives 74 against 81 and arrives, (8,5) gives 89 and flies on.
        const int64_t reach = int64_t{m_speed} + 1;
        if (dx * dx + dy * dy <= reach * reach)
            travelDone = 1;
        MoveTowards(m_destination.x, m_destination.y);
        m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
    }
    // The old value is tested before the decrement, so after a reset the next cloud comes
    // CLOUD_INTERVAL + 1 updates later. Clouds also keep falling after arrival while targets
    // remain.
    if (cloudCountdown-- == 0) {
        cloudCountdown = CLOUD_INTERVAL;
        DropCloud();
    }
    Hit();
}
