// The blade storm: a full-screen sequence of a picture and eight blades
// spinning outward from the point while the creatures around it are struck
// one by one as the ring reaches them. Game tick only (registry thread 0);
// Render runs inside the area's draw.
#include "visual/SpellVisualSequences.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/EffectOpcodes.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSupport.h"

namespace bladestorm {

// Drives a full-screen storm as a chain of phases, stepped by Update. Fire lists the creatures in
// range, ordered outward from the point; Update then darkens the view, puts up the picture and
// hidden blades while it is dark, brings the light back and runs the storm. During the storm
// StrikeNext works through the list while StepRing widens the ring, and the two meet in ringRadius
// and nextTarget. When the ring is past its limit and the list is used up, the view darkens again,
// the picture goes, and the object deletes itself. Abort cuts this short from whichever phase is
// current.
constexpr int16_t kSearchRadius = 400;
constexpr int32_t kRingStep = 40;
// Past this radius the ring stops growing and the strikes no longer wait
// for it.
constexpr int32_t kRingLimit = 320;
constexpr int32_t kBladeCount = 8;
constexpr int32_t kBladeAngleStep = 45;
// The fading phases stop waiting for their tint once phaseTicks is above this: at 75 they still
// wait, at 76 they go on. A fade that never reaches its end therefore can't hold the sequence up.
constexpr uint16_t kPhaseTimeOut = 75;
constexpr int32_t kSoundChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr int8_t kAttackValue = 11;
constexpr uint32_t kStateDead = 0x800;
constexpr int32_t kDamageKind = CGameEffectDamage::KIND_MAGIC_COLD;
constexpr uint16_t kDamageTiming = 0x101;
constexpr int32_t kDamageSides = 8;
constexpr int32_t kCriticalDice = 2;
constexpr int32_t kCriticalSides = 10;
constexpr int32_t kShakeMagnitude = 10;
constexpr int32_t kFadeOutStep = -8;
constexpr int32_t kCloseStep = -16;
constexpr uint8_t kTintExemptAll = 4;
constexpr uint32_t kCellLuminance = 0x40;
constexpr uint32_t kBackgroundFlags = 0x20000;
// The camera's corner lies this far up and left of the point.
constexpr int32_t kCameraOffsetX = 640;
constexpr int32_t kCameraOffsetY = 460;
constexpr int32_t kScrollSpeed = 1024;
// The whole screen while the picture shows, the game's playing view after.
constexpr RECT kFullScreen = {0, 0, 1280, 800};
// Both endings, the normal one and Abort, set this fixed rectangle; the view's earlier one is not
// saved.
constexpr RECT kStandardView = {0, 0, 1280, 727};

// The search result holds ids stored in pointer-sized entries. They are numbers to cast back, not
// addresses to follow.
int32_t Id(void* entry)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(entry));
}

using sequencesupport::Held;

using sequencesupport::ActiveTint;
using sequencesupport::Luminance;

// Called with 1 at both endings to undo the call with 0 made when the storm starts. Without a
// world screen it does nothing.
void SuspendViewFollow(int32_t nResume)
{
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->SuspendViewFollow(nResume);
}

bool InCutScene()
{
    return screensequence::CutSceneFlag() == 1;
}

// The sequence turns the viewport's polygon drawing (selection circles and
// the like) off behind its picture and back on.
void SetPolygonDrawing(CVantorix* viewport, int32_t on)
{
    if (viewport != nullptr)
        viewport->polygonDrawing = on;
}

// A fade of the whole view to black from the light it finds, every creature
// of the area's main list left unlit.
void FadeToBlack(CGameArea* area, CVantorix* viewport, int32_t step)
{
    if (area == nullptr || viewport == nullptr)
        return;
    // The light is read at the moment of the call and handed to the tint as its starting point,
    // which the reversed fade later has to climb back to.
    const COLORREF light = viewport->GetGlobalLighting();
    CGameScreenTint::Create(area, 0, 1, light, 0, light, step, step, step, CResourceName(), 0, 100, 0, 0, 0,
                            kTintExemptAll, 1);
}

// The flash of light the storm opens and closes with.
void PlaceTeleportFlash(CGameArea* area, const POINT& at)
{
    auto* pFlash = new CSpellVisualCell(CResourceName("EF01TPRT"), 0, kCellLuminance, 0, 0, 1);
    // The visual deletes itself when it cannot be placed.
    pFlash->PlaceInArea(area, at, 0, CGameObject::LIST_FRONT, CResourceName("BLADE02"), kSoundChannel, 0, 1);
}

// Returns a newly allocated effect that the caller has to hand on. The dice are set before the
// boost from the source spell is applied.
CGameEffect* MakeDamage(int32_t sourceId, int32_t targetId, int32_t diceCount, int32_t diceSides)
{
    auto* pDamage = new CGameEffectDamage(0, kDamageKind, kDamageTiming, 0, POINT{-1, -1}, sourceId, 2, 100, 0,
                                          CResourceName(), diceCount, diceSides, 1, 0, 0);
    pDamage->targetId = targetId;
    pDamage->BoostFromSourceSpell();
    return pDamage;
}

} // namespace bladestorm

CSpellVisualBlade::CSpellVisualBlade(int16_t nLevel, CGameObject* caster, const CResourceName& /*unused*/)
    : level(nLevel), cutSceneAtStart(screensequence::CutSceneFlag())
{
    // Only a creature has its enemy selector taken over; with another kind of caster, or none, the
    // default selector stays in force for the search.
    if (caster != nullptr && caster->GetObjectType() == CGameObject::TYPE_CREATURE)
        SetIncludeSelector(caster->GetAIType().GetEnemySelector());
}

// The blades are only dropped from the list, not deleted: they are objects of the area and go
// through RemoveAndDelete. The picture and the target entries belong to this object alone.
CSpellVisualBlade::~CSpellVisualBlade()
{
    delete background;
    FreeTargets();
    blades.RemoveAll();
}

// Registers and places the object itself, then builds the target list once; creatures that come
// into range later are not added. On false the object has been deleted.
bool CSpellVisualBlade::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace bladestorm;
    if (area == nullptr || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    const POINT point = {x, y};
    AddToArea(area, point, 0, LIST_BACK);
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_area = area;
    // A strike at (2000, 1500) puts the camera's corner at (1360, 1040).
    m_destination = {x - kCameraOffsetX, y - kCameraOffsetY};
    viewport = &area->viewport;

    CPtrList found(10);
    area->GetAllInRange(point, m_includeSelector, kSearchRadius, m_terrainTable, found, TRUE, FALSE);
    for (POSITION pos = found.GetHeadPosition(); pos != nullptr;) {
        const int32_t nId = Id(found.GetNext(pos));
        const Held object(nId);
        if (object.Get() == nullptr)
            continue;
        // Worked out in 64 bits so that the squares below don't overflow.
        const int64_t dx = int64_t{object.Get()->m_pos.x} - x;
        const int64_t dy = int64_t{object.Get()->m_pos.y} - y;
        // Two measures are used: this sum decides the place in the list, while the straight-line
        // distance, cut to a whole number, is what the ring must reach. An offset of (30, 40)
        // sorts as 70 and is struck at radius 50.
        const int64_t nManhattan = std::llabs(dx) + std::llabs(dy);
        auto* pEntry = new Target;
        pEntry->id = nId;
        pEntry->distance = static_cast<int32_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        POSITION before = nullptr;
        for (POSITION at = targets.GetHeadPosition(); at != nullptr;) {
            const POSITION here = at;
            const Target* pOther = targets.GetNext(at);
            const Held other(pOther->id);
            // An entry whose object has gone can't be compared, so the search for a place passes
            // over it; the entry itself stays in the list.
            if (other.Get() == nullptr)
                continue;
            const int64_t nOther =
                std::llabs(int64_t{other.Get()->m_pos.x} - x) + std::llabs(int64_t{other.Get()->m_pos.y} - y);
            // With equal sums the newcomer goes in front of the entry already there.
            if (nOther >= nManhattan) {
                before = here;
                break;
            }
        }
        if (before != nullptr)
            targets.InsertBefore(before, pEntry);
        else
            targets.AddTail(pEntry);
    }
    // Null when nothing was found; the storm then still plays and closes once the ring is past its
    // limit.
    nextTarget = targets.GetHeadPosition();
    return true;
}

void CSpellVisualBlade::Update()
{
    using namespace bladestorm;
    ++phaseTicks;
    if (screensequence::MustAbort(cutSceneAtStart)) {
        Abort();
        return;
    }
    // Looked up on each pass, not kept, because the tint may end by itself. In the fading phases a
    // missing tint counts as a finished fade.
    CGameScreenTint* pTint = ActiveTint();
    switch (phase) {
    case STARTING: {
        // Nothing of the view is changed until the mode is obtained.
        if (!screensequence::MayRun(*this))
            return;
        phase = FADING_OUT;
        phaseTicks = 0;
        {
            const Held source(m_sourceId);
            // The camera moves only for a creature as source and outside a cut scene; the fade and
            // the flash below happen regardless.
            if (source.Get() != nullptr && !InCutScene() &&
                source.Get()->GetObjectType() == CGameObject::TYPE_CREATURE) {
                if (CZvVtxScreenWorld* pWorld = WorldScreen()) {
                    pWorld->SuspendViewFollow(0);
                    pWorld->ScrollViewTo(m_destination.x, m_destination.y, kScrollSpeed);
                }
            }
        }
        FadeToBlack(m_area, viewport, kFadeOutStep);
        if (viewport != nullptr)
            viewport->SetViewRect(kFullScreen);
        PlaceTeleportFlash(m_area, m_pos);
        return;
    }
    case FADING_OUT:
        // Waits until the light is fully black, that is 0, so that the picture and blades are set
        // up unseen.
        if (pTint != nullptr && (viewport == nullptr || viewport->lightingOverride != 0) &&
            phaseTicks <= kPhaseTimeOut)
            return;
        background = new CBitmapImage(CResourceName("S057BACK"));
        phase = FADING_IN;
        showBackground = 1;
        phaseTicks = 0;
        for (int32_t i = 0; i < kBladeCount; ++i) {
            auto* pBlade = new CSpellVisualCell(CResourceName("S057BLAD"), 0, 1, 0, 0, 0);
            pBlade->SetDirectionCount(8);
            pBlade->SetMirrorFarDirections(1);
            // The blades stay still and hidden until StepRing first gives them a place on the
            // ring.
            pBlade->animating = 0;
            pBlade->SetVisible(0);
            pBlade->m_updateMask = 0;
            // A blade that cannot be placed has deleted itself.
            if (!pBlade->PlaceInArea(m_area, m_pos, m_height, LIST_FRONT, CResourceName(), kSoundChannel, 0, 1))
                continue;
            pBlade->fadeStep = 8;
            blades.AddTail(pBlade);
        }
        SetPolygonDrawing(viewport, 0);
        // The same tint is run backwards, so the next phase can compare the light with that tint's
        // own initialLight.
        if (pTint != nullptr)
            pTint->Reverse();
        return;
    case FADING_IN:
    case REOPENING:
        // Both brightening phases share this wait, which ends when the view is at least as bright
        // as when the tint began. What follows depends on the phase: the storm starts, or the
        // sequence ends.
        if (pTint != nullptr && (viewport == nullptr || Luminance(viewport->lightingOverride) <
                                                            Luminance(pTint->initialLight)) &&
            phaseTicks <= kPhaseTimeOut)
            return;
        if (phase == FADING_IN) {
            phase = STORM;
            phaseTicks = 0;
            const Held source(m_sourceId);
            if (source.Get() != nullptr) {
                auto* pFlash = new CSpellVisualCell(CResourceName("S057FLSH"), 0, kCellLuminance, 0, 0, 1);
                pFlash->PlaceInArea(m_area, source.Get()->m_pos, source.Get()->m_height, LIST_FRONT,
                                    CResourceName(), kSoundChannel, 0, 1);
            }
            return;
        }
        // The blades went at the end of the storm and polygon drawing came back after the closing
        // fade, so only the view, the mode and the object itself are left to give back.
        SuspendViewFollow(1);
        if (viewport != nullptr)
            viewport->SetViewRect(kStandardView);
        screensequence::LeaveModeIfHeld(*this);
        RemoveAndDelete();
        return;
    case STORM:
        // Strikes before the ring moves, so an entry is measured against the radius set on an
        // earlier pass.
        StrikeNext();
        // StepRing refills the countdown and the line below takes one off at once, so an interval
        // of 4 gives a step on each fourth update. The interval must be above zero.
        if (stepCountdown == 0)
            StepRing();
        --stepCountdown;
        return;
    case CLOSING:
        if (pTint != nullptr && (viewport == nullptr || viewport->lightingOverride != 0) &&
            phaseTicks <= kPhaseTimeOut)
            return;
        // The picture is switched off at the dark end of the fade, before the tint is reversed and
        // the area shows again.
        phase = REOPENING;
        showBackground = 0;
        phaseTicks = 0;
        if (pTint != nullptr)
            pTint->Reverse();
        SetPolygonDrawing(viewport, 1);
        return;
    default:
        return;
    }
}

// At most one entry a pass. While the ring is inside the limit the strikes
// wait for it to reach the next entry's distance.
void CSpellVisualBlade::StrikeNext()
{
    using namespace bladestorm;
    if (nextTarget == nullptr)
        return;
    // A shortcut for an entry already found to be too far out: it waits without going back to the
    // list.
    if (holdDistance > ringRadius && ringRadius <= kRingLimit)
        return;
    const POSITION here = nextTarget;
    // GetNext moves the cursor on, so an entry that still has to wait is put back below. With the
    // ring at 80, an entry at 100 is held; at 120 it is struck.
    const Target* pEntry = targets.GetNext(nextTarget);
    if (pEntry->distance > ringRadius && ringRadius < kRingLimit) {
        nextTarget = here;
        holdDistance = pEntry->distance;
        return;
    }
    // The cursor has already moved on, so each entry gets one turn: a miss, or a creature dead or
    // gone by now, is not tried again.
    StrikeEntry(*pEntry);
}

// Checks the entry afresh, since its creature may have died or left after Fire listed it. The
// source's triggers go out before the roll, so a miss sends them too.
void CSpellVisualBlade::StrikeEntry(const Target& entry)
{
    using namespace bladestorm;
    const Held object(entry.id);
    const Held source(m_sourceId);
    if (object.Get() == nullptr || source.Get() == nullptr)
        return;
    if (object.Get()->GetObjectType() != CGameObject::TYPE_CREATURE)
        return;
    auto* pCreature = static_cast<CGameSprite*>(object.Get());
    // Reads the flags from the raw stored stats, where they are little-endian bytes; the offset is
    // taken relative to the start of that block.
    const uint32_t nStoredFlags = platform::ReadLE32(
        pCreature->m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET));
    if ((nStoredFlags & kStateDead) != 0)
        return;
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->SendSourceTriggers(m_sourceId, entry.id, 0);
    int32_t nCritical = 0;
    if (RollToHit(source.Get(), pCreature, &nCritical, 0, kAttackValue) == 0)
        return;
    pCreature->AddEffect(MakeDamage(m_sourceId, entry.id, level, kDamageSides), 1, 1);
    if (nCritical == 0)
        return;
    // A critical hit adds a second, separate effect of two 10-sided dice to the level's 8-sided
    // ones; it does not change the first.
    pCreature->AddEffect(MakeDamage(m_sourceId, entry.id, kCriticalDice, kCriticalSides), 1, 1);
    CGameScreenFlash::Create(255, 255, 255, LIST_FRONT, CResourceName(), 0, 100);
    CGameScreenShake::Create(m_area, 0, kShakeMagnitude, m_pos.x, m_pos.y, m_height, CResourceName(), 0, 100, 0);
}

// The blades take their places on the ring, facing outward, and start their
// animation again; the ring grows until it is past the limit, where the
// storm ends once every entry has had its turn.
void CSpellVisualBlade::StepRing()
{
    using namespace bladestorm;
    static const char* const kSounds[3] = {"BLADE5a", "BLADE5b", "BLADE5c"};
    const int32_t r = crt::rand() % 3;
    const int32_t nWidth = viewport != nullptr ? viewport->worldWidth : 0;
    const int32_t nHeight = viewport != nullptr ? viewport->worldHeight : 0;
    int32_t nAngle = 0;
    // The angle grows by 45 with each blade in the list, from 0 to 315 for a full set. If some
    // could not be placed, the gap is left at the end of the circle.
    for (POSITION pos = blades.GetHeadPosition(); pos != nullptr; nAngle += kBladeAngleStep) {
        CSpellVisualCell* pBlade = blades.GetNext(pos);
        // The sine table is already scaled by 3/4, so the ring is a flattened one. At radius 200
        // the blade at 45 degrees stands 141 across and 106 down from the centre.
        POINT point = {m_pos.x + static_cast<LONG>(ringRadius * g_pSpellVisualMode->m_cosineTable[nAngle % 360]),
                       m_pos.y + static_cast<LONG>(ringRadius * g_pSpellVisualMode->m_scaledSineTable[nAngle % 360])};
        // Keeps the point within 0 to width - 1. With a width of 0 the inner limit is -1 and the
        // outer one brings it back to 0.
        point.x = std::max<LONG>(0, std::min<LONG>(point.x, nWidth - 1));
        point.y = std::max<LONG>(0, std::min<LONG>(point.y, nHeight - 1));
        pBlade->m_pos = point;
        // Written together with m_pos so that the two forms of the position agree.
        pBlade->m_fixedPosition = ToFixedPoint(point);
        // GetDirection is called on the storm at the centre, not on the blade, which is why the
        // blades face outward.
        pBlade->SetFacing(GetDirection(point.x, point.y));
        if (pBlade->m_pMainCell != nullptr)
            pBlade->m_pMainCell->SetFrame(0);
        pBlade->animating = 1;
        pBlade->SetVisible(1);
    }
    g_pSpellVisualMode->PlaySoundAt(CResourceName(kSounds[r]), m_area, 0, 0, 0, 0, kSoundChannel, kSoundRange);
    // A radius of exactly 320 still grows once more, to 360. From then on the blades repeat their
    // turn at that radius until the list is used up.
    if (ringRadius > kRingLimit) {
        if (nextTarget == nullptr) {
            phase = CLOSING;
            PlaceTeleportFlash(m_area, m_pos);
            FadeToBlack(m_area, viewport, kCloseStep);
            RemoveBlades();
        }
    } else {
        ringRadius += kRingStep;
    }
    stepCountdown = stepInterval;
}

void CSpellVisualBlade::Render(CGameArea* /*area*/, CDisplayMode* /*mode*/, int32_t surface)
{
    using namespace bladestorm;
    if (showBackground == 0 || background == nullptr || viewport == nullptr)
        return;
    // The picture takes on the view's current light, so it darkens and brightens with the fades.
    if (viewport->lightingOverride != CVantorix::NoLight)
        background->m_imageState.SetTintColor(viewport->lightingOverride);
    const RECT clip = viewport->viewRect;
    background->RenderToSurface(surface, 0, 0, clip, kBackgroundFlags, FALSE);
}

// Each blade leaves the list before it is deleted, so the list never holds a dead pointer. Calling
// this on an empty list does nothing, as when Abort comes after the storm.
void CSpellVisualBlade::RemoveBlades()
{
    while (!blades.IsEmpty())
        blades.RemoveHead()->RemoveAndDelete();
}

void CSpellVisualBlade::FreeTargets()
{
    while (!targets.IsEmpty())
        delete targets.RemoveHead();
    // The cursor pointed into the emptied list and must not outlive it.
    nextTarget = nullptr;
}

// The protagonist's death or a change of cut scene: everything taken is
// given back on this update, whatever the fade.
void CSpellVisualBlade::Abort()
{
    using namespace bladestorm;
    if (viewport != nullptr)
        viewport->SetViewRect(kStandardView);
    RemoveBlades();
    FreeTargets();
    // Set whether or not it had been turned off, so Abort needs no check of how far the sequence
    // got.
    SetPolygonDrawing(viewport, 1);
    SuspendViewFollow(1);
    screensequence::LeaveModeIfHeld(*this);
    // Has to be last. The picture is freed by the destructor, so it needs no step here.
    RemoveAndDelete();
}
