// The skull swarm: an unseen leader standing at its caster, and the skulls
// it launches from a corner of the view at the target. Game tick only
// (registry thread 0); the leader draws nothing, the skulls draw as cell
// projectiles.
#include "visual/SpellVisualSequences.h"

#include <algorithm>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/EffectOpcodes.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVidImage.h"

namespace skullswarm {

constexpr int16_t kSkullTypeIndex = 216;   // the skulls are projectile type 217
constexpr int16_t kMissileColourOption = 1;
constexpr int16_t kDirectionCount = 8;
// Speed() adds a draw of 0 to 10 to this, so a skull or its leader moves at 10 to 20.
constexpr int32_t kBaseSpeed = 10;
constexpr int32_t kSpeedRange = 11;
// The draw modulo 32 plus one gives 1 to 32 bite updates, never 0, which the countdown in BITING
// depends on.
constexpr int32_t kBiteRange = 32;
constexpr int32_t kUpdateMaskRange = 3;

// The caster's call.
constexpr int32_t kScrollOffsetX = 640;
constexpr int32_t kScrollOffsetY = 409;
constexpr int32_t kScrollSpeed = 8;
constexpr int32_t kMaxTalkTicks = 300;
constexpr int16_t kFirstTalkSequence = 20;
constexpr int32_t kTalkSequences = 3;

// The gathering and the dive.
constexpr uint16_t kStateRuns = 15;
constexpr int32_t kLeastShake = 10;
constexpr uint8_t kShakeVolume = 100;
// The spread grows with the swarm until the cap: 5 skulls give 80 pixels, 12 give 192, and 13
// would give 208 but get 200.
constexpr int32_t kSpreadPerSkull = 16;
constexpr int32_t kMaxSpread = 200;
constexpr int32_t kDriftPerSkull = 16;
constexpr int32_t kOwnEffectsMask = 4;     // effects whose target byte is 2

// The bite.
constexpr int32_t kMaxStep = 6;
// Thirteen values less kMaxStep give an even spread of -6 to 6; change this together with
// kMaxStep, or the jitter is no longer centred on the target.
constexpr int32_t kJitterRange = 13;
constexpr int16_t kFlinchKind = 6;
constexpr int16_t kFlinchSequence = 4;
constexpr uint8_t kFlashLevel = 128;
constexpr int16_t kTwistBase = 12;
// Added to kTwistBase this gives 12 to 20, which modulo 16 directions is a turn of -4 to +4.
constexpr int32_t kTwistRange = 9;

// The rattle.
constexpr int32_t kRattleBase = 500;
constexpr int32_t kRattleRange = 1501;
constexpr int32_t kRattleChannel = 3;
constexpr int32_t kRattleHearing = 4096;

// The fizzle of a caster that cannot call out.
constexpr int32_t kFizzleDrawFlags = 0x40;
constexpr int32_t kFizzlePlayOnce = 1;
constexpr int32_t kFizzleChannel = 3;

// The swarm's damage: piercing, subtracted.
constexpr int32_t kDamagePiercing = CGameEffectDamage::KIND_PIERCING;

// The result lies between level and four times level: level 5 adds 0 to 15 and gives 5 to 20.
// Level 0 takes the draw modulo 1 and gives 0.
int16_t SkullCount(int16_t level)
{
    return static_cast<int16_t>(level + crt::rand() % (3 * level + 1));
}

int16_t Speed()
{
    return static_cast<int16_t>(kBaseSpeed + crt::rand() % kSpeedRange);
}

// A living creature held shared for the caller, who gives it back; null
// (and nothing held) otherwise.
CGameSprite* HoldLivingCreature(int32_t id)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr || g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
        return nullptr;
    // The type is tested first because the cast to a creature is valid for that type only. A
    // rejected object is released here, so a caller must give back the share only when it got a
    // pointer.
    if (pObject->GetObjectType() != CGameObject::TYPE_CREATURE ||
        (static_cast<CGameSprite*>(pObject)->GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) != 0) {
        g_pObjectRegistry->ReleaseShareFast(id);
        return nullptr;
    }
    return static_cast<CGameSprite*>(pObject);
}

// The world rectangle the area's view shows now.
RECT ViewOf(CGameArea* area)
{
    // With this empty rectangle any position lies on or past an edge, so a leaving skull without
    // an area counts as departed at its next update.
    if (area == nullptr)
        return RECT{0, 0, 0, 0};
    return area->viewport.GetWorldViewRect();
}

LONG Clamped(LONG value)
{
    return std::clamp<LONG>(value, -kMaxStep, kMaxStep);
}

} // namespace skullswarm

// ---- Skull

CSpellVisualSkmb::CSpellVisualSkmb() : CProjectileCell(CResourceName("K001SKMB"))
{
    using namespace skullswarm;
    // The states run one way, CLOSING_IN to BITING to LEAVING, and Update makes both changes.
    skullState = CLOSING_IN;
    biteCount = static_cast<int8_t>(1 + crt::rand() % kBiteRange);
    m_updateMask = static_cast<uint8_t>(crt::rand() % kUpdateMaskRange);
    m_speed = Speed();
    SetDirectionCount(kDirectionCount);
    SetMirrorFarDirections(1);
    SetLaunchFromHeight(0);
    SetFireSound(CResourceName());
    SetArrivalSound(CResourceName());
}

// Launches one skull for the leader. On failure the skull deletes itself before false is returned,
// so the caller must not touch the pointer again; on success it is registered, placed at the given
// point and aimed at where the target stands now.
bool CSpellVisualSkmb::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                            int32_t /*height*/, int16_t /*extra*/)
{
    using namespace skullswarm;
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_area = area;
    // A skull that never flies would leave its leader counting for ever.
    auto giveUp = [this] {
        // Both counters go up because the leader waits for them in two separate states, each time
        // against its full count. The leader must therefore be set before Fire is called.
        if (leader != nullptr) {
            ++leader->arrivedCount;
            ++leader->departedCount;
        }
        // No member may be read after this, which is why the callers return the result straight
        // away.
        delete this;
        return false;
    };
    CGameSprite* pTarget = HoldLivingCreature(targetId);
    if (pTarget == nullptr || area == nullptr) {
        // The target may be held even though the area is missing, and that share has to be
        // returned before giving up.
        if (pTarget != nullptr)
            g_pObjectRegistry->ReleaseShareFast(targetId);
        return giveUp();
    }
    // Every creature has an animation object; the box it would give is not
    // needed here, the skull flies at the ground.
    DK_ASSERT(pTarget->GetAnimation().GetAnimationType() != nullptr);
    // The position is copied while the share is held; after the release the pointer may not be
    // used.
    const POINT targetPoint = pTarget->m_pos;
    g_pObjectRegistry->ReleaseShareFast(targetId);

    if (g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone)
        return giveUp();
    const POINT start = {x, y};
    // The list is drawn from 0 to 2, so the skulls of one swarm are spread over three lists.
    AddToArea(area, start, 0, static_cast<uint8_t>(crt::rand() % 3));
    m_fixedPosition = ToFixedPoint(start);
    // The aim is fixed here and not refreshed while closing in, so a target that walks away is
    // followed only once the skull has started biting.
    aimPoint = targetPoint;
    m_facing = GetDirection(aimPoint.x, aimPoint.y);
    return true;
}

// Advances the cell by a frame, runs one step of the flight and then the swarm's shared rattle.
// The branches that return early, arriving and being removed, skip the rattle for that update.
void CSpellVisualSkmb::Update()
{
    using namespace skullswarm;
    if (m_pMainCell != nullptr)
        m_pMainCell->NextFrame();
    // One flight step toward the aim point; the step kept is the direction
    // to it in pixels, so that a skull leaves the way it came in.
    auto stepTowardsAim = [this] {
        // The move comes first, so the step is measured from the new position. With (40, -3) still
        // to go the step kept is (6, -3).
        MoveTowards(aimPoint.x, aimPoint.y);
        m_step = POINT{Clamped(aimPoint.x - m_pos.x), Clamped(aimPoint.y - m_pos.y)};
    };

    switch (skullState) {
    case CLOSING_IN: {
        // Squared distances are compared in 64 bits, which avoids a square root and cannot
        // overflow on large coordinates. At speed 10 the reach is 11: an offset of (6, 9) gives 36
        // + 81 = 117 against 121, so the skull has arrived.
        const int64_t dx = int64_t{aimPoint.x} - m_pos.x;
        const int64_t dy = int64_t{aimPoint.y} - m_pos.y;
        const int64_t reach = int64_t{m_speed} + 1;
        if (reach * reach >= dx * dx + dy * dy) {
            skullState = BITING;
            biteTicks = static_cast<uint8_t>(biteCount);
            // This must be saved on arrival, since the position is overwritten with jitter during
            // the bite and the way in could no longer be worked out.
            exitVelocity = m_step;
            if (leader != nullptr)
                ++leader->arrivedCount;
            // About half the skulls make the target flinch. The target is looked up again because
            // it may have died or gone since the launch; the arrival is counted either way.
            if (crt::rand() % 2 == 0) {
                if (CGameSprite* pTarget = HoldLivingCreature(m_targetId)) {
                    pTarget->m_sequenceRestart = 1;
                    pTarget->m_sequenceCounters[0] = kFlashLevel;
                    pTarget->m_sequenceCounters[1] = kFlashLevel;
                    pTarget->ShowDamageEffect(0, static_cast<uint16_t>(m_facing), kFlinchKind);
                    pTarget->SetSequence(kFlinchSequence);
                    // The mask keeps the direction in 0 to 15. From direction 3 the sum runs from
                    // 15 to 23, which gives 15, 0, 1 and so on up to 7: four steps to either side.
                    pTarget->TurnTo(static_cast<int16_t>(
                        (pTarget->m_direction + kTwistBase + crt::rand() % kTwistRange) & 15));
                    g_pObjectRegistry->ReleaseShareFast(m_targetId);
                }
            }
            return;
        }
        stepTowardsAim();
        break;
    }
    case LEAVING: {
        // The view is read afresh at each update, so scrolling can bring the edge to the skull. A
        // position exactly on an edge already counts as outside.
        const RECT view = ViewOf(m_pArea);
        if (m_pos.x <= view.left || m_pos.x >= view.right || m_pos.y <= view.top || m_pos.y >= view.bottom) {
            // The departure is counted before the removal, because the leader pointer is a member
            // of this skull. It must happen once per skull, or the leader would go while others
            // still point to it.
            if (leader != nullptr)
                ++leader->departedCount;
            RemoveAndDelete();
            return;
        }
        // The count starts from the 0 the bite ended on, so the skull keeps spinning for biteCount
        // - 1 updates as it flies off.
        ++biteTicks;
        if (biteTicks < static_cast<uint8_t>(biteCount))
            m_facing = static_cast<int16_t>(biteTicks & 15);
        stepTowardsAim();
        break;
    }
    case BITING: {
        // biteTicks starts at 1 or more, so the decrement cannot pass below 0. A biteCount of 1
        // leaves on the first update after arrival; a biteCount of 5 hovers for four updates and
        // leaves on the fifth.
        --biteTicks;
        if (biteTicks == 0) {
            skullState = LEAVING;
            // A skull that landed exactly on its aim has a zero step. Without a replacement the
            // new aim would be its own position and it would never reach an edge.
            if (exitVelocity.x == 0 && exitVelocity.y == 0)
                exitVelocity = POINT{1, 1};
            m_step = exitVelocity;
            const RECT view = ViewOf(m_pArea);
            // The aim lies at least one full view away along an axis that moves. In a view of 800
            // by 600 an exit of (6, -3) puts it 4800 to the right and 1800 up.
            aimPoint = POINT{m_pos.x + (view.right - view.left) * exitVelocity.x,
                             m_pos.y + (view.bottom - view.top) * exitVelocity.y};
        } else if (CGameSprite* pTarget = HoldLivingCreature(m_targetId)) {
            // The aim follows the living target during the bite. If the target is gone the skull
            // stays where it is, and the countdown still runs out.
            aimPoint = pTarget->m_pos;
            g_pObjectRegistry->ReleaseShareFast(m_targetId);
            const int32_t jitterX = crt::rand() % kJitterRange - kMaxStep;
            const int32_t jitterY = crt::rand() % kJitterRange - kMaxStep;
            m_pos = POINT{aimPoint.x + jitterX, aimPoint.y + jitterY};
            // The fixed-point position has to be set along with m_pos, as in Fire, or the two
            // would disagree when the flight resumes.
            m_fixedPosition = ToFixedPoint(m_pos);
        }
        // The countdown doubles as the facing, so the skull spins through the 16 directions, one
        // per update.
        m_facing = static_cast<int16_t>(biteTicks & 15);
        break;
    }
    default:
        return;
    }

    // The rattle: one countdown for the whole swarm, kept by the leader.
    if (leader == nullptr)
        return;
    // The leader's m_sparkleColour serves as the countdown. It starts at 0, so the first skull to
    // get here rattles at once. Each skull's update takes one off: with 10 skulls flying, a draw
    // of 1000 lasts about 100 updates.
    if (leader->m_sparkleColour == 0) {
        leader->m_sparkleColour = static_cast<int16_t>(kRattleBase + crt::rand() % kRattleRange);
        if (g_pSpellVisualMode != nullptr)
            g_pSpellVisualMode->PlaySoundAt(CResourceName("SKULL04"), m_pArea, m_pos.x, m_pos.y, m_height, 0,
                                            kRattleChannel, kRattleHearing);
    } else {
        --leader->m_sparkleColour;
    }
}

// ---- Leader

CSpellVisualSkull::CSpellVisualSkull(int16_t level)
    : CProjectileFan(skullswarm::kSkullTypeIndex, CResourceName(), skullswarm::SkullCount(level),
                     skullswarm::kMissileColourOption)
{
    SetVisible(0);
    SetFireSound(CResourceName());
    SetArrivalSound(CResourceName());
    m_speed = skullswarm::Speed();
    m_sparkleColour = 0;
}

// Checks the caster, places the unseen leader at the caster's position and fixes the gathering
// corner; the skulls themselves are launched later from Update. Every failing path deletes the
// leader, so the pointer is dead when false is returned.
bool CSpellVisualSkull::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace skullswarm;
    const int32_t corner = crt::rand() & 3;
    CGameObject* pCaster = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(sourceId, &pCaster) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    // A caster that is no creature leaves this null; it skips the speech test, the taunt and the
    // talk sequence but still launches the swarm.
    CGameSprite* pCreature =
        pCaster->GetObjectType() == CGameObject::TYPE_CREATURE ? static_cast<CGameSprite*>(pCaster) : nullptr;
    if (pCreature != nullptr && !pCreature->CanSpeak(FALSE)) {
        auto* pFizzle = new CSpellVisualCell(CResourceName("SE10FIZZ"), 0, kFizzleDrawFlags, 0, 0, kFizzlePlayOnce);
        // The visual deletes itself when it cannot be placed.
        pFizzle->PlaceInArea(area, pCaster->m_pos, pCaster->GetPosZ(), LIST_FRONT, CResourceName("MAGIC01"),
                             kFizzleChannel, 0, 1);
        // The share is held until the fizzle is placed, because the fizzle reads the caster's
        // position and height.
        g_pObjectRegistry->ReleaseShareFast(sourceId);
        delete this;
        return false;
    }
    CGameArea* pArea = pCaster->GetArea();
    // The area is tested first, so nothing is added to the registry when there is no area to stand
    // in.
    if (pArea == nullptr || g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        g_pObjectRegistry->ReleaseShareFast(sourceId);
        delete this;
        return false;
    }
    AddToArea(pArea, pCaster->m_pos, 0, LIST_BACK);
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_area = pArea;
    m_destination = POINT{x, y};

    // The taunt is a sound resource named after the creature that calls.
    if (pCreature != nullptr)
        PlaySound(pCreature->m_resRef, 0, 0);
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->ScrollViewTo(x - kScrollOffsetX, y - kScrollOffsetY, kScrollSpeed);

    // The corner is taken from the view as it is at this moment and kept as a world point, so
    // later scrolling does not move the gathering place.
    const RECT view = ViewOf(pArea);
    const LONG width = view.right - view.left;
    const LONG height = view.bottom - view.top;
    switch (corner) {
    case 0: gatherPoint = POINT{view.left, view.top}; break;
    case 1: gatherPoint = POINT{view.left + width, view.top}; break;
    case 2: gatherPoint = POINT{view.left + width, view.top + height}; break;
    default: gatherPoint = POINT{view.left, view.top + height}; break;
    }

    const auto talkSequence = static_cast<int16_t>(kFirstTalkSequence + crt::rand() % kTalkSequences);
    if (pCreature != nullptr) {
        // The play time is divided by 33 and halved in whole numbers: 3300 gives 50, and from
        // 19800 on the cap of 300 holds.
        pCreature->m_talkTicks =
            std::min<int32_t>(kMaxTalkTicks, static_cast<int32_t>(m_sound.GetPlayTime() / 33 / 2));
        pCreature->SetSequence(talkSequence);
    }
    g_pObjectRegistry->ReleaseShareFast(sourceId);
    return true;
}

// Drives the swarm through five states, each setting the next and clearing stateTicks. The skulls
// report back through arrivedCount and departedCount, which the last two states wait on.
void CSpellVisualSkull::Update()
{
    using namespace skullswarm;
    // Counting before the switch means a new state sees 1 on its first update, so a test for more
    // than kStateRuns passes on the sixteenth.
    ++stateTicks;
    switch (sequenceState) {
    case TURNING: {
        CGameObject* pCaster = nullptr;
        if (g_pObjectRegistry->GetShareFast(m_sourceId, &pCaster) != CGameObjectRegistry::kDone)
            return;
        bool bFacing = true;
        if (pCaster->GetObjectType() == CGameObject::TYPE_CREATURE) {
            auto* pCreature = static_cast<CGameSprite*>(pCaster);
            // The turn is asked for again at each update until the direction matches; the change
            // to GATHERING waits for that. A caster that is no creature passes at once.
            if (pCreature->m_direction != GetDirection(gatherPoint.x, gatherPoint.y)) {
                pCreature->TurnTowards(gatherPoint);
                bFacing = false;
            }
        }
        if (bFacing) {
            sequenceState = GATHERING;
            stateTicks = 0;
        }
        g_pObjectRegistry->ReleaseShareFast(m_sourceId);
        return;
    }
    case GATHERING:
        if (stateTicks > kStateRuns) {
            // The shake belongs to its area from here on; one that could not
            // start is simply not seen.
            CGameScreenShake::Create(m_area, 0, std::max<int32_t>(m_count, kLeastShake), gatherPoint.x,
                                     gatherPoint.y, 0, CResourceName("SKULL02"), 0, kShakeVolume, 0);
            sequenceState = LAUNCHING;
            stateTicks = 0;
        }
        return;
    case LAUNCHING: {
        if (stateTicks <= kStateRuns)
            return;
        const int32_t spread = std::min<int32_t>(int32_t{m_count} * kSpreadPerSkull, kMaxSpread);
        CGameSprite* pTarget = HoldLivingCreature(m_targetId);
        if (pTarget == nullptr) {
            // The skulls never flew: they go with the leader.
            RemoveAndDelete();
            return;
        }
        // The hold only proved that the target lives. It is returned before the launches, as each
        // skull takes its own share in Fire.
        g_pObjectRegistry->ReleaseShareFast(m_targetId);
        int32_t k = 1;
        while (!m_children.IsEmpty()) {
            // The skull leaves the child list before Fire, which may delete it; a failed one left
            // in the list would be a dangling entry. Effects, flag and leader are set before Fire
            // for the same reason.
            auto* pChild = static_cast<CProjectile*>(m_children.RemoveHead());
            pChild->AddEffectsByTargetMask(m_effectList, kOwnEffectsMask);
            pChild->m_sendHitTriggersFlag = m_sendHitTriggersFlag;
            if (auto* pSkull = dynamic_cast<CSpellVisualSkmb*>(pChild))
                pSkull->leader = this;
            const int32_t ox = crt::rand() % (2 * spread + 1) - spread;
            const int32_t oy = crt::rand() % (2 * spread + 1) - spread;
            const bool bFlies = pChild->Fire(m_area, m_sourceId, m_targetId, gatherPoint.x + ox, gatherPoint.y + oy,
                                             0, m_listType);
            // The drift range widens along the swarm: the first skull gets -1 to 1, the second -17
            // to 17, the third -33 to 33. SetDrift is called only on a skull that flies, as a
            // failed one no longer exists.
            const int32_t w = 1 + kDriftPerSkull * (k - 1);
            const int32_t a = crt::rand() % (2 * w + 1) - w;
            const int32_t b = crt::rand() % (2 * w + 1) - w;
            if (bFlies)
                pChild->SetDrift(POINT{b, a}, 1);
            ++k;
        }
        sequenceState = WAITING_FOR_ARRIVALS;
        stateTicks = 0;
        return;
    }
    case WAITING_FOR_ARRIVALS: {
        // Skulls that failed to launch have counted themselves too, so the full count can be
        // reached without them.
        if (arrivedCount < static_cast<uint16_t>(m_count))
            return;
        // The state moves on before the target is looked up, so the damage is dealt at most once,
        // and a target that died meanwhile does not hold the leader here.
        sequenceState = WAITING_FOR_DEPARTURES;
        stateTicks = 0;
        CGameSprite* pTarget = HoldLivingCreature(m_targetId);
        if (pTarget == nullptr)
            return;
        if (g_pSpellVisualMode != nullptr)
            g_pSpellVisualMode->SendSourceTriggers(m_sourceId, m_targetId, 0);
        // One effect carries the whole swarm's damage and its amount is m_count: 12 skulls give
        // 12, whether or not each of them managed to launch.
        auto* pDamage = new CGameEffectDamage(m_count, kDamagePiercing, CGameEffect::TIMING_PERMANENT, 0,
                                              POINT{-1, -1}, -1, 0, 100, 0, CResourceName(), 0, 0, 0, 0, 0);
        pDamage->sourceId = m_sourceId;
        pDamage->targetId = m_targetId;
        pTarget->AddEffect(pDamage, 1, 1);
        g_pObjectRegistry->ReleaseShareFast(m_targetId);
        return;
    }
    case WAITING_FOR_DEPARTURES:
        // The skulls hold plain pointers to the leader, so it may go only after the last of them
        // has counted its departure.
        if (departedCount >= static_cast<uint16_t>(m_count))
            RemoveAndDelete();
        return;
    default:
        return;
    }
}
