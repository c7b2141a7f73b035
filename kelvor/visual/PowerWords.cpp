// The blinding burst and the single-target strike: two cells that play once
// under the spell-visual mode. Game tick only (registry thread 0).
#include "visual/SpellVisualSequences.h"

#include <cstdint>

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVidImage.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSupport.h"

namespace powerwords {

constexpr uint32_t kDrawLuminance = 0x40;
constexpr int32_t kPlayOnceThenHide = 4;
constexpr uint8_t kListFront = 2;
constexpr int32_t kChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr uint8_t kTargetCreature = 2;
constexpr uint32_t kStateDead = 0x800;

// The blinding burst.
constexpr uint32_t kBurstDelay = 15;
// Frame of the animation at which Update calls Strike.
constexpr int16_t kBurstFrame = 15;
constexpr int16_t kBurstReach = 180;
constexpr int16_t kWeakestCounted = -9;
constexpr int16_t kStrongestCounted = 99;
// Serves both as the cap on the summed hit points and, through that cap, as the budget that the
// targets use up.
constexpr int32_t kPoolLimit = 100;
constexpr uint8_t kBlindPower = 8;
constexpr uint16_t kTimingDispellable = 0x100;
constexpr int32_t kBlindTint = 0x40404000;
// Allegiances up to and including 30 count as the good side, and anything above as the evil side.
constexpr uint8_t kGoodSideLast = 30;
constexpr uint8_t kGoodSide = 30;
constexpr uint8_t kEvilSide = 31;

// The single-target strike.
constexpr uint32_t kStrikeDelay = 45;
constexpr int16_t kStrikeFrame = 20;
constexpr int32_t kScrollBackX = 640;
constexpr int32_t kScrollBackY = 550;
constexpr int32_t kScrollSpeed = 10;
constexpr uint16_t kTimingInstantLimited = 4;
constexpr int32_t kViewReturnDuration = 45;
constexpr int32_t kViewReturnSpeed = 8;
constexpr int32_t kFollowAgain = 1;


// The current hit points of a creature; anything else has none.
int16_t HitPoints(CGameObject& object)
{
    // A non-creature yields 0, so a strike aimed at one gets sparkle colour 0 as long as
    // MAX_HIT_POINTS is not negative.
    return object.GetObjectType() == CGameObject::TYPE_CREATURE ? static_cast<CGameSprite&>(object).GetBaseHitPoints()
                                                                : int16_t{0};
}

// Blindness grows as the pool shrinks; drawn once for all targets.
int32_t BlindnessDuration(int32_t pool)
{
    // The bands give 160 to 400 up to a pool of 25, 80 to 200 up to 50, and 16 to 40 above that. A
    // pool pulled below zero by creatures with negative hit points falls into the first band.
    if (pool <= 25)
        return crt::rand() % 241 + 160;
    if (pool <= 50)
        return crt::rand() % 121 + 80;
    return crt::rand() % 25 + 16;
}

// The creature counts toward the pool: alive, and between -9 and 99 hit
// points.
bool Counts(CGameObject& object, int16_t& hitPoints)
{
    // The out parameter stays untouched on this path, so the caller sets it to zero beforehand.
    if (object.GetObjectType() != CGameObject::TYPE_CREATURE)
        return false;
    auto& creature = static_cast<CGameSprite&>(object);
    hitPoints = creature.GetBaseHitPoints();
    return hitPoints >= kWeakestCounted && hitPoints <= kStrongestCounted &&
           (creature.GetDerivedStats().m_stateFlags & kStateDead) == 0;
}

// Holds an id and a copied number instead of a pointer, because the object's share is released
// between sorting the targets and affecting them.
struct Candidate {
    int32_t id;
    int16_t hitPoints;
};

} // namespace powerwords

// ---- Blinding burst ----------------------------------------------------------------------

CSpellVisualPwbli::CSpellVisualPwbli(uint8_t sourceAllegiance, const CResourceName& cell)
    : CSpellVisualCell(cell, 0, powerwords::kDrawLuminance, 0, 0, powerwords::kPlayOnceThenHide),
      cutSceneAtStart(screensequence::CutSceneFlag())
{
    using namespace powerwords;
    startDelay = kBurstDelay;
    SetVisible(0);
    m_fireSound = CResourceName("PWBLI03");
    m_arrivalSound = CResourceName("PWBLI05");
    // The burst looks for the side opposite its caster: a source allegiance of 30 or less searches
    // for 31, a higher one for 30.
    m_includeSelector.m_allegiance = sourceAllegiance <= kGoodSideLast ? kEvilSide : kGoodSide;
}

// Places the cell at the given ground point with height 0, ignoring the height passed in. The
// caster and target ids are stored once placement has succeeded.
bool CSpellVisualPwbli::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace powerwords;
    // The fire sound waits for the start delay.
    if (!PlaceInArea(area, POINT{x, y}, 0, kListFront, m_fireSound, kChannel, 0, 1))
        return false;
    m_targetId = targetId;
    m_sourceId = sourceId;
    return true;
}

void CSpellVisualPwbli::Update()
{
    // Checked before anything else on each update, so a burst still waiting for its turn can be
    // cancelled too. The flag saved at construction is what the check is given.
    if (screensequence::MustAbort(cutSceneAtStart)) {
        screensequence::LeaveModeIfHeld(*this);
        RemoveAndDelete();
        return;
    }
    // The cell waits here until the spell-visual mode lets it run. The update that sets started
    // does no more than that, and the animation begins on the next one.
    if (started == 0) {
        if (screensequence::MayRun(*this))
            started = 1;
        return;
    }

    CSpellVisualCell::Update();
    // The strike falls in the middle of the animation. Returning here skips the last-frame test
    // for this update, so the cell stays to play out its remaining frames.
    if (m_pMainCell->GetFrame() == powerwords::kBurstFrame) {
        Strike();
        return;
    }
    // The mode is given up before the object goes, since leaving it needs the object.
    if (m_pMainCell->IsLastFrame(FALSE)) {
        screensequence::LeaveModeIfHeld(*this);
        RemoveAndDelete();
    }
}

// Gathers the enemies in reach, sorts them by hit points, draws one duration from their capped
// total and then spends that total on them from the weakest upward. Shares are taken for one
// object at a time in both passes.
void CSpellVisualPwbli::Strike()
{
    using namespace powerwords;
    PlaySound(m_arrivalSound, m_arrivalSoundLooping, 0, kChannel, 1, kSoundRange);
    CGameScreenFlash::Create(255, 255, 255, kListFront, CResourceName(), 0, 100);

    // The burst stands in the front list, so a walk outward from its own
    // node would never meet a creature of the sorted list: the sorted list
    // is searched around its position instead, once it has its place.
    CPtrList ids;
    if (m_area != nullptr && GetListPosition() != nullptr)
        m_area->GetAllInRange(m_pos, m_includeSelector, kBurstReach, m_terrainTable, ids, TRUE, FALSE);

    // Weakest first; among equal hit points the one found later goes first.
    CList<Candidate, const Candidate&> targets;
    int32_t nPool = 0;
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry == nullptr || g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        int16_t nHitPoints = 0;
        if (Counts(*pObject, nHitPoints)) {
            // Walks past each strictly weaker candidate. With 12 and 30 in the list, a new 20
            // stops at 30 and goes before it; a new 40, or a first entry in an empty list, runs
            // off the end and is added at the tail.
            POSITION at = targets.GetHeadPosition();
            while (at != nullptr && targets.GetAt(at).hitPoints < nHitPoints)
                targets.GetNext(at);
            if (at != nullptr)
                targets.InsertBefore(at, Candidate{nId, nHitPoints});
            else
                targets.AddTail(Candidate{nId, nHitPoints});
            // Negative hit points lower the sum. It is kept in 32 bits, wider than the 16-bit
            // values added to it.
            nPool += nHitPoints;
        }
        g_pObjectRegistry->ReleaseShareFast(nId);
    }
    // With 10, 40 and 60 hit points the sum of 110 is cut to 100. The loop below then leaves 90,
    // 50 and -10, so the first two are blinded and the third is not. A total of 100 or less covers
    // everyone as long as hit points don't change in between.
    if (nPool >= kPoolLimit)
        nPool = kPoolLimit;

    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_BLINDNESS);
    record.target = kTargetCreature;
    record.power = kBlindPower;
    record.timing = kTimingDispellable;
    // The duration must be drawn before the loop below starts to spend the pool, because it
    // depends on the full capped total. All targets share the one value.
    record.duration = BlindnessDuration(nPool);

    for (POSITION pos = targets.GetHeadPosition(); pos != nullptr;) {
        const int32_t nId = targets.GetNext(pos).id;
        CGameObject* pObject = nullptr;
        // A target that has gone since the first pass is skipped and costs the pool nothing.
        if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        // The hit points are read afresh here rather than taken from the candidate. The first
        // target that the pool can't pay for ends the loop, and those after it are no weaker by
        // the sorted order.
        nPool -= HitPoints(*pObject);
        if (nPool < 0) {
            // Leaving by break skips the release at the end of the loop, so the share is given
            // back here.
            g_pObjectRegistry->ReleaseShareFast(nId);
            break;
        }
        // The cast relies on Counts, which let nothing but creatures into the list.
        auto& creature = static_cast<CGameSprite&>(*pObject);
        if (g_pSpellVisualMode != nullptr)
            g_pSpellVisualMode->SendSourceTriggers(m_sourceId, nId, 0);
        // One record serves both effects and all targets. The tint below overwrites the opcode and
        // parameters, so they are set again for each target, while target, power, timing and
        // duration carry over.
        record.opcode = CGameEffect::OPCODE_BLINDNESS;
        record.param1 = 0;
        record.param2 = 0;
        if (CGameEffect* pBlind = CGameEffect::CreateEffect(record, m_pos, m_sourceId, m_pos))
            creature.AddEffect(pBlind, 1, 1);
        record.opcode = CGameEffect::OPCODE_COLORTINT_SOLID;
        record.param1 = kBlindTint;
        record.param2 = 0;
        if (CGameEffect* pTint = CGameEffect::CreateEffect(record, m_pos, m_sourceId, m_pos))
            creature.AddEffect(pTint, 1, 1);
        g_pObjectRegistry->ReleaseShareFast(nId);
    }
}

// ---- Single-target strike ----------------------------------------------------------------

CSpellVisualPwkil::CSpellVisualPwkil(const CResourceName& cell)
    : CSpellVisualCell(cell, 0, powerwords::kDrawLuminance, 0, 0, powerwords::kPlayOnceThenHide),
      cutSceneAtStart(screensequence::CutSceneFlag())
{
    // This cell counts its delay down in its own Update instead of leaving it to the base class.
    startDelay = powerwords::kStrikeDelay;
    SetVisible(0);
    m_fireSound = CResourceName("PWKIL04");
    m_arrivalSound = CResourceName("PWKIL05");
}

// Aims at the target's own position and ignores the coordinates given. If the target can't be
// found the object deletes itself, so a caller must not use it after that false result.
bool CSpellVisualPwkil::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t /*x*/, int32_t /*y*/,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace powerwords;
    CGameObject* pTarget = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(targetId, &pTarget) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    const POINT point = pTarget->m_pos;
    // Decided now: hit points lost later do not matter.
    m_sparkleColour = HitPoints(*pTarget) > MAX_HIT_POINTS ? 1 : 0;
    // The position and the hit point test are done by now, so the share is not needed during
    // placement.
    g_pObjectRegistry->ReleaseShareFast(targetId);
    if (!PlaceInArea(area, point, 0, kListFront, CResourceName(), kChannel, 0, 1))
        return false;
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_destination = point;
    return true;
}

void CSpellVisualPwkil::Update()
{
    using namespace powerwords;
    if (screensequence::MustAbort(cutSceneAtStart)) {
        // The world screen was touched only when the strike started, so an abort before that
        // leaves the view alone.
        if (started != 0)
            if (CZvVtxScreenWorld* pWorld = WorldScreen())
                pWorld->SuspendViewFollow(1);
        screensequence::LeaveModeIfHeld(*this);
        RemoveAndDelete();
        return;
    }
    // The view is moved on the starting update, and the delay begins to count on the next one.
    // This gives the scroll time to reach the target before the strike shows.
    if (started == 0) {
        if (screensequence::MayRun(*this)) {
            started = 1;
            if (CZvVtxScreenWorld* pWorld = WorldScreen()) {
                pWorld->SuspendViewFollow(0);
                // The scroll goes to a point 640 left of and 550 above the target. A target at
                // 2000, 1500 scrolls the view to 1360, 950.
                pWorld->ScrollViewTo(m_destination.x - kScrollBackX, m_destination.y - kScrollBackY, kScrollSpeed);
            }
        }
        return;
    }

    // Counts 45 updates. The last of them shows the cell and plays the fire sound without
    // advancing the animation, which moves on from the following update.
    if (startDelay > 0) {
        if (--startDelay == 0) {
            SetVisible(1);
            PlaySound(m_fireSound, 0, 0, kChannel, 1, kSoundRange);
        }
        return;
    }

    m_pMainCell->NextFrame();
    // Strength is judged at this frame, not when the spell was fired, so it can differ from what
    // the sparkle colour suggests.
    if (m_pMainCell->GetFrame() == kStrikeFrame) {
        if (TargetTooStrong()) {
            auto* pFizzle = new CSpellVisualCell(CResourceName("SE10FIZZ"), 0, kDrawLuminance, 0, 0, 1);
            pFizzle->PlaceInArea(m_area, m_pos, m_height, kListFront, CResourceName("MAGIC01"), kChannel, 0, 1);
        } else {
            PlaySound(m_arrivalSound, 0, 0, kChannel, 1, kSoundRange);
            // The caster's triggers are sent before the effects are delivered.
            if (g_pSpellVisualMode != nullptr)
                g_pSpellVisualMode->SendSourceTriggers(m_sourceId, m_targetId, 0);
            DeliverEffects();
        }
        return;
    }
    if (!m_pMainCell->IsLastFrame(FALSE))
        return;

    // The view comes back to the caster.
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_CENTER_VIEW);
    record.target = kTargetCreature;
    record.timing = kTimingInstantLimited;
    record.duration = kViewReturnDuration;
    record.param1 = kViewReturnSpeed;
    record.param2 = kFollowAgain;
    CGameEffect* pViewReturn = CGameEffect::CreateEffect(record, m_pos, m_sourceId, m_pos);
    // Once queued, the effect travels with the message. With no game object to queue it on, nobody
    // else holds it, so it is deleted here.
    if (pViewReturn != nullptr) {
        if (g_pKelvorDravek != nullptr)
            // The message stamps the caster as the effect's source and target.
            g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageAddEffect(pViewReturn, m_sourceId, m_sourceId), 0);
        else
            delete pViewReturn;
    }
    // Reached on the last frame whether the target was struck or the spell fizzled.
    screensequence::LeaveModeIfHeld(*this);
    RemoveAndDelete();
}
