// The meteor and its rocks: what is built with the meteor (its rocks, its
// selector, the display corrections to give back), how it is launched, and
// its run: the beam and the darkening, the movie, the rain of rocks round
// the impact point, the strike and the flash that brings the light back.
// Game tick only (registry thread 0).
#include "visual/SpellVisualSequences.h"

#include <algorithm>
#include <cmath>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "crt/Crt.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "screen/CGameScreen.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVideo.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSkeleton.h"
#include "visual/SequenceSupport.h"

namespace meteorocks {

constexpr int16_t kMinSpeed = 30;
constexpr int32_t kSpeedSpread = 61;         // 30..90 pixels an update
constexpr uint8_t kListSorted = 0;
constexpr uint8_t kAnythingEa = 128;
constexpr uint8_t kAnythingClass = 255;

constexpr uint8_t kListFront = 2;
constexpr uint8_t kRockLists = 3;            // a rock falls in a list drawn at random
constexpr int32_t kSoundChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr uint32_t kBeamLoops = 10;
constexpr uint8_t kBeamStride = 1;
constexpr uint32_t kBeamDelay = 45;
constexpr int32_t kDarkStep = -1;
// States 2 and 7 wait for something to change on the screen, and this cap and kMostFinale end the
// wait if it does not: at 225 updates the meteor still waits, at 226 it goes on regardless.
constexpr uint16_t kMostDarkening = 225;
constexpr int32_t kMovieLift = 36;           // the impact point comes to the middle of the screen
constexpr int32_t kScrollSpeed = 1024;
constexpr uint16_t kLightReturn = 45;
constexpr int32_t kRainWidth = 480;          // the ring radii share it out among the rocks
constexpr int32_t kLeastSpacing = 8;
constexpr uint16_t kRainUpdates = 32;
constexpr int16_t kStrikeRange = 400;
constexpr int32_t kLandingShake = 5;
constexpr int32_t kImpactShake = 100;
constexpr int8_t kFlashStep = 8;
constexpr uint8_t kBrightest = 255;
constexpr uint16_t kMostFinale = 225;
constexpr RECT kWholeScreen = {0, 0, 1280, 800};
constexpr RECT kStandardView = {0, 0, 1280, 727};


using sequencesupport::StillThere;

// The sum comes in as 64 bits so that it is clamped before it is narrowed. A width of 100 gives
// 0..99; a size of 0, as when there is no viewport, gives 0.
int32_t ClampInto(int64_t value, int32_t size)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::max(size - 1, 0)));
}

} // namespace meteorocks

// Both fields must match for the all-zero selector to be chosen; a caster that matches only one
// still gets its own enemy selector.
CAIObjectType sequencetargets::FromCaster(const CAIObjectType& caster)
{
    using namespace meteorocks;
    if (caster.m_allegiance == kAnythingEa && caster.m_class == kAnythingClass)
        return CProjectile::allZeroSelector;
    return caster.GetEnemySelector();
}

// The rock starts unregistered and in no area. It keeps a plain pointer to its meteor, through
// which its landing is counted.
CSpellVisualMeteoRock::CSpellVisualMeteoRock(CSpellVisualMeteo* owner, const CResourceName& cell)
    : CSpellVisualLargeCellGroup(cell, CSpellVisualLargeCell::DRAW_LUMINANCE, 0), meteo(owner)
{
    using namespace meteorocks;
    displayMode = CurrentDisplayMode();
    m_fireSound = CResourceName();
    m_arrivalSound = CResourceName();
    m_speed = static_cast<int16_t>(kMinSpeed + crt::rand() % kSpeedSpread);
    // A cell that cannot be had has no sequence to choose from: the draw
    // is still made, and the rock shows sequence 0.
    const int nSequences = m_pMainCell->GetSequenceCount();
    const int nDraw = crt::rand();
    m_pMainCell->SetSequence(static_cast<uint16_t>(nSequences > 0 ? nDraw % nSequences : 0));
}

// The rocks are built here but not fired, so until Rain the meteor alone owns them. The rock count
// is also the number of landings that state 6 waits for.
CSpellVisualMeteo::CSpellVisualMeteo(const CAIObjectType& caster)
{
    using namespace meteorocks;
    rockCount = static_cast<uint8_t>(crt::rand() % ROCK_SPREAD + MIN_ROCKS);
    // Abort hands these two values back and can run before Rain has saved the corrections, so they
    // are read already here.
    if (const CDisplayMode* pMode = CurrentDisplayMode()) {
        savedGamma = pMode->m_gammaCorrection;
        savedBrightness = pMode->m_brightnessCorrection;
    }
    cutSceneAtStart = screensequence::CutSceneFlag();
    for (uint8_t i = 0; i < rockCount; ++i)
        rocks.AddTail(new CSpellVisualMeteoRock(this, CResourceName("S061ROCK")));
    // The selector is settled from the caster as it is now, and Strike uses it much later without
    // looking at the caster again.
    m_includeSelector = sequencetargets::FromCaster(caster);
}

// This loop matters when the meteor goes before its rain, for instance when Fire is refused. After
// RemoveRocks the list is empty and nothing is left to do.
CSpellVisualMeteo::~CSpellVisualMeteo()
{
    // A rock that was never fired is still unregistered and in no area: it
    // is the meteor's alone. Fired rocks are their area's.
    for (POSITION pos = rocks.GetHeadPosition(); pos != nullptr;) {
        auto* pRock = static_cast<CSpellVisualMeteoRock*>(rocks.GetNext(pos));
        if (pRock != nullptr && pRock->GetId() == -1 && pRock->GetArea() == nullptr)
            delete pRock;
    }
    rocks.RemoveAll();
}

// On false the meteor has already deleted itself, and its unfired rocks with it, so the caller
// must not touch the pointer again.
bool CSpellVisualMeteo::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace meteorocks;
    if (g_pObjectRegistry == nullptr || area == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    viewport = &area->viewport;
    AddToArea(area, POINT{x, y}, 0, kListSorted);
    m_targetId = targetId;
    m_sourceId = sourceId;
    // The object itself lies on the impact point, while m_destination is where the view has to
    // scroll. Rain adds the same two offsets to get the impact point back.
    m_destination = {x - VIEW_CENTRE_X, y - VIEW_CENTRE_Y};
    m_area = area;
    return true;
}

// False means the rock has deleted itself. True means it is in the area, perhaps landed already;
// in that case OnArrival has counted it and the caller must not count it again.
bool CSpellVisualMeteoRock::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                 int32_t /*height*/, int16_t /*extra*/)
{
    using namespace meteorocks;
    m_sourceId = sourceId;
    m_targetId = targetId;
    m_area = area;
    viewport = area != nullptr ? &area->viewport : nullptr;
    if (g_pObjectRegistry == nullptr || area == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    m_destination = {x, y};
    const RECT& view = viewport->viewRect;
    // The rock starts two view widths to the right of its landing point and two view heights above
    // it. With a view of 1280 by 800 that is 2560 right and 1600 up.
    const POINT start = {x + 2 * (view.right - view.left), y - 2 * (view.bottom - view.top)};
    AddToArea(area, start, 0, static_cast<uint8_t>(crt::rand() % kRockLists));
    m_fixedPosition = ToFixedPoint(start);

    const int64_t dx = int64_t{x} - start.x;
    // Both y values are stretched by 4/3 to the ground plane that the fixed position uses, so the
    // speed holds along that plane. For y = 600 and a start at -1000, dy is 800 + 1333 = 2133;
    // with dx = -2560 the distance is 3332.
    const int64_t dy = int64_t{y} * 4 / 3 - int64_t{start.y} * 4 / 3;
    const auto dist = static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(dx * dx + dy * dy)) + 0.5));
    // Only an empty view rectangle puts the start on the landing point. The rock then lands at
    // once, and the divisions below never see a zero.
    if (dist == 0) {
        OnArrival();
        return true;
    }
    // Shifting and multiplying before the division keeps the fraction, and 64 bits hold the
    // product. At speed 60 the example above moves about 46 pixels left and 38 ground units down
    // an update, and lands after some 56 updates.
    m_step.x = static_cast<int32_t>((dx << FIXED_SHIFT) * m_speed / dist);
    m_step.y = static_cast<int32_t>((dy << FIXED_SHIFT) * m_speed / dist);
    m_facing = GetDirection(x, y);
    return true;
}

// A landed rock is hidden but stays in the area until RemoveRocks. Speed 0 can serve as the mark
// of a landing because the constructor draws at least 30, and it keeps a rock from being counted
// twice.
void CSpellVisualMeteoRock::OnArrival()
{
    using namespace meteorocks;
    // A landed rock stands still with speed 0; the group's update may pass
    // over its destination again before the meteor removes it.
    if (m_speed == 0)
        return;
    CGameScreenShake::Create(m_pArea, 0, kLandingShake, m_pos.x, m_pos.y, m_height, CResourceName(), 0, 100, 0);
    sequenceskeleton::PlaceChild(CResourceName("S061SMLB"), 1, m_pArea, m_pos);
    // About every second landing raises the gamma by one, up to 255, so the picture brightens as
    // the rocks come down. Finale leads it back.
    if ((crt::rand() & 1) != 0 && displayMode != nullptr) {
        if (displayMode->m_gammaCorrection < kBrightest)
            ++displayMode->m_gammaCorrection;
        if (viewport != nullptr && viewport->vramPool != nullptr)
            viewport->vramPool->ClearTileMarks();
    }
    if (meteo != nullptr)
        ++meteo->rocksLanded;
    SetVisible(0);
    m_updateMask = 255;
    m_speed = 0;
    m_step = {0, 0};
}

// Runs the states 0 to 7 in order, one step at most per update. The abort test comes first in
// every state, and the return after it is needed because Abort ends with RemoveAndDelete.
void CSpellVisualMeteo::Update()
{
    using namespace meteorocks;
    if (screensequence::MustAbort(cutSceneAtStart)) {
        Abort();
        return;
    }
    switch (state) {
    case 0:
        Start();
        break;
    case 1:
        // The beam that is gone has no intro left to wait for.
        if (StillThere(beamId, beam) && beam->m_pMainCell != nullptr && beam->m_pMainCell->GetSequence() == 0)
            break;
        if (StillThere(beamId, beam))
            beam->useGlobalTint = 1;
        state = 2;
        phaseTicks = 0;
        break;
    case 2: {
        ++phaseTicks;
        const bool black = viewport != nullptr && viewport->lightingOverride == 0;
        // The wait ends when no tint is active, when the light is black, or when the cap is
        // passed.
        if (sequencesupport::ActiveTint() != nullptr && !black && phaseTicks <= kMostDarkening)
            break;
        state = 3;
        phaseTicks = 0;
        CZvVtxScreenWorld* pWorld = WorldScreen();
        if (pWorld != nullptr)
            pWorld->ScrollViewTo(m_destination.x, m_destination.y - kMovieLift, kScrollSpeed);
        if (StillThere(beamId, beam))
            beam->RemoveAndDelete();
        beam = nullptr;
        beamId = -1;
        if (pWorld != nullptr)
            pWorld->PlayMovie(CResourceName("METEOR"), 0, 1, 0);
        break;
    }
    case 3:
        // The pointer being shown is taken as the sign that the movie is over.
        if (!sequenceskeleton::PointerShown())
            break;
        state = 4;
        phaseTicks = 0;
        // The rocks take their starting distance from the view rectangle, so the larger view has
        // to be set before Rain fires them.
        if (viewport != nullptr)
            viewport->SetViewRect(kWholeScreen);
        sequencesupport::ReverseActiveTint();
        break;
    case 4:
        if (++phaseTicks > kLightReturn)
            Rain();
        break;
    case 5:
        // The strike comes on the 33rd update of the rain whether or not the rocks are down; a
        // rock that needs 56 updates is still falling then. Only state 6 waits for the landings.
        if (++phaseTicks > kRainUpdates)
            Strike();
        break;
    case 6:
        if (rocksLanded >= rockCount)
            Finale();
        break;
    case 7: {
        ++phaseTicks;
        if (!sequenceskeleton::CorrectionsRestored(savedGamma, savedBrightness) && phaseTicks <= kMostFinale)
            break;
        sequenceskeleton::ShowInterface(m_pArea);
        if (viewport != nullptr)
            viewport->SetViewRect(kStandardView);
        screensequence::LeaveModeIfHeld(*this);
        RemoveAndDelete();
        break;
    }
    default:
        break;
    }
}

// While MayRun refuses, the state stays 0 and the next update tries again.
void CSpellVisualMeteo::Start()
{
    using namespace meteorocks;
    if (!screensequence::MayRun(*this))
        return;
    POINT from = m_pos;
    int32_t height = m_height;
    bool fromCaster = false;
    {
        // The caster is held only while its position is copied. If it is gone, the beam starts
        // from the meteor's own position and the sound is left out.
        sequencesupport::Held caster(m_sourceId);
        if (CGameObject* pCaster = caster.Get()) {
            from = pCaster->m_pos;
            height = pCaster->m_height;
            fromCaster = true;
        }
    }
    if (fromCaster && g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->PlaySoundAt(CResourceName("METEO02"), m_pArea, from.x, from.y, height, 0, kSoundChannel,
                                        kSoundRange);
    state = 1;
    sequenceskeleton::HideInterface(m_pArea);

    const COLORREF light = viewport != nullptr ? viewport->GetGlobalLighting() : CVantorix::NoLight;
    CGameScreenTint::Create(m_pArea, 0, 1, light, 0, light, kDarkStep, kDarkStep, kDarkStep, CResourceName(), 0, 100,
                            0, 0, 0, 0, 1);

    auto* pBeam = new CSpellVisualCell(CResourceName("S061BEAM"), 0, CSpellVisualCell::DRAW_LUMINANCE, 0, 0, 3);
    pBeam->repeatCount = kBeamLoops;
    pBeam->phaseLength = kBeamStride;
    pBeam->startDelay = kBeamDelay;
    pBeam->SetVisible(0);
    if (pBeam->PlaceInArea(m_pArea, from, height, kListFront, CResourceName(), kSoundChannel, 0, 1)) {
        beam = pBeam;
        beamId = pBeam->GetId();
    }
}

// Fires the rocks at random angles on a radius that grows from rock to rock, beginning with 0, so
// the first one falls on the impact point itself.
void CSpellVisualMeteo::Rain()
{
    using namespace meteorocks;
    const int32_t nRocks = std::max<int32_t>(static_cast<int32_t>(rocks.GetCount()), 1);
    // More rocks than the width shares out at the least spacing would leave
    // no spread to draw from: one value, the least.
    const int32_t step = std::max(kRainWidth / nRocks, kLeastSpacing);
    int64_t radius = 0;
    state = 5;
    phaseTicks = 0;
    const POINT centre = {m_destination.x + VIEW_CENTRE_X, m_destination.y + VIEW_CENTRE_Y};
    // This must come before the first rock is fired, since a landing, even one inside Fire, may
    // already raise the gamma.
    sequenceskeleton::SaveCorrections(savedGamma, savedBrightness);
    const int32_t width = viewport != nullptr ? viewport->worldWidth : 0;
    const int32_t height = viewport != nullptr ? viewport->worldHeight : 0;
    for (POSITION pos = rocks.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on, so the rock's own place is kept here for RemoveAt.
        const POSITION at = pos;
        auto* pRock = static_cast<CSpellVisualMeteoRock*>(rocks.GetNext(pos));
        const int32_t angle = crt::rand() % 360;
        int64_t x = centre.x;
        int64_t y = centre.y;
        if (g_pSpellVisualMode != nullptr) {
            // Doubling x and using the sine table scaled by 3/4 flattens the ring: a radius of 100
            // reaches 200 pixels to each side but only 75 up and down.
            x += 2 * static_cast<int64_t>(static_cast<double>(radius) * g_pSpellVisualMode->m_cosineTable[angle]);
            y += static_cast<int64_t>(static_cast<double>(radius) * g_pSpellVisualMode->m_scaledSineTable[angle]);
        }
        // A rock the registry refuses has deleted itself: it counts as
        // landed, or the meteor would wait for it for ever.
        if (!pRock->Fire(m_pArea, m_sourceId, -1, ClampInto(x, width), ClampInto(y, height), 0, 0)) {
            // The pointer is dead by now and must leave the list before RemoveRocks walks it.
            rocks.RemoveAt(at);
            ++rocksLanded;
        }
        radius += kLeastSpacing + crt::rand() % (step - kLeastSpacing + 1);
    }
    CGameScreen::PlaySound("METEO05", kSoundChannel, m_pArea);
}

void CSpellVisualMeteo::Strike()
{
    using namespace meteorocks;
    // The state is set before the area is checked, so the run goes on to its finale even when
    // there is nothing to strike.
    state = 6;
    phaseTicks = 0;
    m_updateMask = 0;
    PlaySound(CResourceName("CELH406"), 0, 1);
    if (m_pArea == nullptr)
        return;
    CPtrList ids;
    m_pArea->GetAllInRangeFromNode(GetListPosition(), m_pos, m_includeSelector, kStrikeRange, m_terrainTable, ids,
                                   TRUE, FALSE);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        // The list carries object ids stored as pointers, not objects. Each is looked up afresh,
        // so a creature that is gone or dead by its turn is passed over.
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        POINT at{};
        {
            sequencesupport::Held creature(nId);
            if (!sequencesupport::IsLivingCreature(creature.Get()))
                continue;
            // The position is copied out so that the hold on the creature ends before the damage
            // is delivered.
            at = creature.Get()->m_pos;
        }
        sequenceskeleton::DeliverDamage(*this, m_pArea, nId, at.x, at.y);
    }
}

void CSpellVisualMeteo::Finale()
{
    using namespace meteorocks;
    RemoveRocks();
    CGameScreenShake::Create(m_pArea, 0, kImpactShake, m_pos.x, m_pos.y, m_height, CResourceName("METEO06"), 0, 100,
                             0);
    CGameScreenBrightnessPulse::Create(m_pArea, 2, 2, savedBrightness, savedBrightness, kBrightest, kFlashStep,
                                       CResourceName(), 0, 100, 0, 0);
    // The gamma pulse runs downward, from the level the landings have reached to the saved one,
    // hence the negative step. State 7 then waits for both corrections to be back.
    if (const CDisplayMode* pMode = CurrentDisplayMode()) {
        const uint8_t gamma = pMode->m_gammaCorrection;
        CGameScreenPulse::Create(m_pArea, 0, 1, gamma, savedGamma, gamma, static_cast<int8_t>(-kFlashStep),
                                 CResourceName(), 0, 100, 0, 0);
    }
    state = 7;
    phaseTicks = 0;
}

// Finale and Abort both come here, so the list may hold unfired rocks, which are deleted directly,
// and fired ones, which must be taken out of their area. Emptying it keeps the destructor from
// meeting them again.
void CSpellVisualMeteo::RemoveRocks()
{
    using namespace meteorocks;
    for (POSITION pos = rocks.GetHeadPosition(); pos != nullptr;) {
        auto* pRock = static_cast<CSpellVisualMeteoRock*>(rocks.GetNext(pos));
        if (pRock->GetId() == -1 && pRock->GetArea() == nullptr) {
            // Never fired: still the meteor's own.
            delete pRock;
            continue;
        }
        if (StillThere(pRock->GetId(), pRock))
            pRock->RemoveAndDelete();
    }
    rocks.RemoveAll();
}

// Can be reached from any state, so it does not ask how far the run had come. The rocks go before
// the corrections are restored, because a later landing could raise the gamma again;
// RemoveAndDelete is last, as the lines before it still use members.
void CSpellVisualMeteo::Abort()
{
    using namespace meteorocks;
    sequenceskeleton::ShowInterface(m_pArea);
    if (viewport != nullptr)
        viewport->SetViewRect(kStandardView);
    RemoveRocks();
    sequenceskeleton::RestoreCorrections(savedGamma, savedBrightness);
    screensequence::LeaveModeIfHeld(*this);
    RemoveAndDelete();
}
