// The full-screen picture sequence: it takes the screen through the
// spell-visual mode, shows its picture between two fades to black, swings
// the display's gamma and strikes the creatures near its point that fire
// can harm. Game tick only (registry thread 0); Render runs on the main
// thread inside the area's draw and only draws the picture.
#include "visual/SpellVisualSequences.h"

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVideo.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSupport.h"

namespace picturesequence {

enum : uint8_t {
    WAITING = 0,
    FADING_OUT = 1,
    PICTURE_FADING_IN = 2,
    PULSING = 3,
    PAUSING = 4,
    FADING_OUT_AGAIN = 5,
    FADING_IN = 6,
};

constexpr uint16_t kFadeTimeout = 75;        // a fade ends after this many updates whatever the tint does
// The holds are tested as ++holdTicks <= limit, so the next step comes one update past the limit:
// on the 16th, the 39th and the 151st.
constexpr uint16_t kPictureHold = 15;
constexpr uint16_t kStrikeHold = 38;
constexpr uint16_t kPauseHold = 150;

constexpr RECT kWholeScreen = {0, 0, 1280, 800};
// The playing view the world screen shows under its panels.
constexpr RECT kStandardView = {0, 0, 1280, 727};
constexpr int32_t kCentreX = 640;
constexpr int32_t kCentreY = 409;
constexpr int32_t kScrollSpeed = 1024;

// Also the answer for a null viewport. As the brightest colour it makes LighteningDone true at
// once, while DarkeningDone then has to wait until the tint goes or the time runs out.
constexpr COLORREF kNoOverride = 0xFFFFFF;
constexpr uint8_t kExemptEveryCreature = 4;
constexpr int32_t kFadeInStep = -8;
constexpr int32_t kFadeOutStep = -16;
constexpr uint8_t kVolume = 100;

constexpr uint8_t kPulseMode = 2;
constexpr int32_t kPulseHalfCycles = 4;
constexpr uint8_t kPulseTop = 240;
constexpr int8_t kPulseStep = 10;

constexpr int16_t kStrikeRange = 400;
constexpr int8_t kImmune = 100;
constexpr uint16_t kInstantType = 1;
constexpr int32_t kStrikeHeight = 45;

constexpr int32_t kSoundChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr uint32_t kPictureDrawFlags = 0x20000;

using sequencesupport::ActiveTint;
using sequencesupport::ReverseActiveTint;
using sequencesupport::Luminance;

// The light that the running tint found and walks back to; without a tint
// the light the view has now.
COLORREF SavedLighting(CVantorix* viewport)
{
    // While a tint runs, the view's present light may be partly darkened, so the starting light
    // has to come from the tint itself. PAUSING passes it to the second fade, which could
    // otherwise take a dimmed light as the one to return to.
    if (CGameScreenTint* pTint = ActiveTint())
        return pTint->initialLight;
    return viewport != nullptr ? viewport->GetGlobalLighting() : 0;
}

COLORREF OverrideColour(CVantorix* viewport)
{
    return viewport != nullptr ? viewport->lightingOverride : kNoOverride;
}

// A fade to black is over once no tint runs, the view is black or the fade
// has run out of time.
bool DarkeningDone(CVantorix* viewport, uint16_t ticks)
{
    // The timeout takes hold at a count of 76, and the count is the caller's, so phaseTicks has to
    // be 0 when a fade begins.
    return ActiveTint() == nullptr || OverrideColour(viewport) == 0 || ticks > kFadeTimeout;
}

// A fade back in is over once no tint runs, the view is as light as the
// light the tint found, or the fade has run out of time.
bool LighteningDone(CVantorix* viewport, uint16_t ticks)
{
    return ActiveTint() == nullptr || Luminance(OverrideColour(viewport)) >= Luminance(SavedLighting(viewport)) ||
           ticks > kFadeTimeout;
}

void TintToBlack(CGameArea* area, COLORREF light, int32_t step)
{
    CGameScreenTint::Create(area, 0, 1, light, 0, light, step, step, step, CResourceName(), 0, kVolume, 0, 0, 0,
                            kExemptEveryCreature, 1);
}

void Flash(CGameArea* area, const POINT& at, const CResourceName& sound)
{
    // No pointer to the cell is kept once it is placed, so the sequence neither waits for it nor
    // removes it.
    auto* pFlash = new CSpellVisualCell(CResourceName("EF01TPRT"), 0, CSpellVisualCell::DRAW_LUMINANCE, 0, 0, 1);
    pFlash->PlaceInArea(area, at, 0, CGameObject::LIST_FRONT, sound, kSoundChannel, 0, 1);
}

} // namespace picturesequence

CSpellVisualDeser::CSpellVisualDeser(const CAIObjectType& selector, const CResourceName& /*unused*/)
{
    using namespace picturesequence;
    m_includeSelector = selector;
    if (CDisplayMode* pMode = CurrentDisplayMode()) {
        // Saved this early because an abort can come in any state and writes both values back.
        // PULSING reads them afresh just before the pulse starts.
        savedGamma = pMode->m_gammaCorrection;
        savedBrightness = pMode->m_brightnessCorrection;
    }
    cutSceneAtStart = screensequence::CutSceneFlag();
}

CSpellVisualDeser::~CSpellVisualDeser()
{
    delete background;
}

bool CSpellVisualDeser::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    // The null tests have to stand before Add, which is called through the registry pointer. On
    // failure the object deletes itself, so the caller must drop its pointer when this returns
    // false.
    if (area == nullptr || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    viewport = &area->viewport;
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_destination = {x, y};
    m_area = area;
    AddToArea(area, POINT{x, y}, 0, CGameObject::LIST_BACK);
    return true;
}

void CSpellVisualDeser::Render(CGameArea* /*area*/, CDisplayMode* /*mode*/, int32_t surface)
{
    using namespace picturesequence;
    if (showBackground == 0 || background == nullptr || viewport == nullptr)
        return;
    // Passes the view's present darkness on to the picture, which is how the picture fades along
    // with the tint.
    if (viewport->lightingOverride != kNoOverride)
        background->m_imageState.SetTintColor(viewport->lightingOverride);
    const RECT clip = viewport->viewRect;
    background->RenderToSurface(surface, 0, 0, clip, kPictureDrawFlags, FALSE);
}

void CSpellVisualDeser::Update()
{
    using namespace picturesequence;
    CZvVtxScreenWorld* pWorld = WorldScreen();

    // Tested ahead of the states, so it has to undo whatever any of them took: gamma, world
    // drawing, view rectangle, area flag, view following and mode. Something newly taken by a
    // state needs its undo here too.
    if (screensequence::MustAbort(cutSceneAtStart)) {
        if (CDisplayMode* pMode = CurrentDisplayMode()) {
            pMode->m_gammaCorrection = savedGamma;
            pMode->m_brightnessCorrection = savedBrightness;
        }
        if (viewport != nullptr) {
            viewport->polygonDrawing = 1;
            viewport->SetViewRect(kStandardView);
        }
        if (m_pArea != nullptr)
            m_pArea->sequenceFlag = 0;
        // Still waiting, it has not stopped the view following: giving it
        // back would hand the view a creature saved by someone else.
        if (pWorld != nullptr && state != WAITING)
            pWorld->SuspendViewFollow(1);
        screensequence::LeaveModeIfHeld(*this);
        RemoveAndDelete();
        return;
    }

    switch (state) {
    case WAITING:
        if (!screensequence::MayRun(*this))
            return;
        state = FADING_OUT;
        if (pWorld != nullptr)
            pWorld->SuspendViewFollow(0);
        if (viewport != nullptr)
            viewport->SetViewRect(kWholeScreen);
        // Brings the destination to (640, 409) in the view: for (2000, 1500) the corner goes to
        // (1360, 1091).
        if (pWorld != nullptr)
            pWorld->ScrollViewTo(m_destination.x - kCentreX, m_destination.y - kCentreY, kScrollSpeed);
        if (m_pArea != nullptr)
            m_pArea->sequenceFlag = 1;
        if (viewport != nullptr) {
            // Read before the tint exists, as this is the light to which the fade later returns.
            const COLORREF light = viewport->GetGlobalLighting();
            TintToBlack(m_pArea, light, kFadeInStep);
        }
        Flash(m_pArea, m_pos, CResourceName("MAGIC02"));
        return;

    case FADING_OUT:
        ++phaseTicks;
        if (!DarkeningDone(viewport, phaseTicks))
            return;
        // The swap is made in the dark: the picture goes on and the world's polygons off before
        // the tint is reversed, so the returning light falls on the picture. phaseTicks starts
        // again for the next fade's timeout.
        state = PICTURE_FADING_IN;
        showBackground = 1;
        phaseTicks = 0;
        delete background;
        background = new CBitmapImage(CResourceName("S055DSRT"));
        if (viewport != nullptr)
            viewport->polygonDrawing = 0;
        ReverseActiveTint();
        return;

    case PICTURE_FADING_IN:
        ++phaseTicks;
        if (!LighteningDone(viewport, phaseTicks))
            return;
        // holdTicks does not count until the light is back. The picture then stands for 15 updates
        // and the 16th starts the pulse.
        if (++holdTicks <= kPictureHold)
            return;
        state = PULSING;
        holdTicks = 0;
        phaseTicks = 0;
        if (CDisplayMode* pMode = CurrentDisplayMode()) {
            savedGamma = pMode->m_gammaCorrection;
            savedBrightness = pMode->m_brightnessCorrection;
            CGameScreenPulse::Create(m_pArea, kPulseMode, kPulseHalfCycles, pMode->m_gammaCorrection,
                                     pMode->m_gammaCorrection, kPulseTop, kPulseStep, CResourceName("DESER03"), 0,
                                     kVolume, 0, 0);
        }
        return;

    case PULSING:
        if (++holdTicks <= kStrikeHold)
            return;
        if (m_pArea != nullptr) {
            CPtrList ids;
            m_pArea->GetAllInRange(m_pos, m_includeSelector, kStrikeRange, m_terrainTable, ids, TRUE, FALSE);
            for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
                // The list carries object ids packed into pointers, not addresses. The step
                // through intptr_t is needed where a pointer is wider than int32_t.
                const auto nObjectId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
                CGameObject* pObject = nullptr;
                // A successful GetShareFast must be matched by the ReleaseShareFast at the foot of
                // the loop. A failed one has nothing to release and may skip it, but a continue
                // added further down would leave the object held.
                if (g_pObjectRegistry->GetShareFast(nObjectId, &pObject) != CGameObjectRegistry::kDone)
                    continue;
                if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
                    const CComputedStats& stats = static_cast<CGameSprite*>(pObject)->GetDerivedStats();
                    // Either resistance at exactly 100 spares the creature: 100 and 0 is spared,
                    // 99 and 99 is struck.
                    if (stats.m_resistFire != kImmune && stats.m_resistMagicFire != kImmune) {
                        // A separate projectile carries the effects to each creature, fired at the
                        // creature's own position. If none can be created, that creature is passed
                        // over and the loop goes on.
                        if (CProjectile* pStrike = CProjectile::CreateProjectile(kInstantType, this, 1, nullptr)) {
                            pStrike->AddEffects(m_effectList);
                            pStrike->m_sendHitTriggersFlag = m_sendHitTriggersFlag;
                            pStrike->Fire(m_pArea, m_sourceId, nObjectId, pObject->m_pos.x, pObject->m_pos.y,
                                          kStrikeHeight, 0);
                        }
                    }
                }
                g_pObjectRegistry->ReleaseShareFast(nObjectId);
            }
        }
        state = PAUSING;
        holdTicks = 0;
        return;

    case PAUSING:
        if (++holdTicks <= kPauseHold)
            return;
        state = FADING_OUT_AGAIN;
        Flash(m_pArea, m_pos, CResourceName());
        if (g_pSpellVisualMode != nullptr)
            g_pSpellVisualMode->PlaySoundAt(CResourceName("MAGIC02"), m_pArea, 0, 0, 0, 0, kSoundChannel,
                                            kSoundRange);
        // phaseTicks is still 0 from the start of PULSING, because the two holding states count in
        // holdTicks, so this fade gets its full timeout.
        TintToBlack(m_pArea, SavedLighting(viewport), kFadeOutStep);
        return;

    case FADING_OUT_AGAIN:
        ++phaseTicks;
        if (!DarkeningDone(viewport, phaseTicks))
            return;
        state = FADING_IN;
        // The swap back is made in the dark as well: the picture goes off and the world's polygons
        // come on in the same update that reverses the tint.
        showBackground = 0;
        phaseTicks = 0;
        ReverseActiveTint();
        if (viewport != nullptr)
            viewport->polygonDrawing = 1;
        return;

    case FADING_IN:
        ++phaseTicks;
        if (!LighteningDone(viewport, phaseTicks))
            return;
        // Gives back what WAITING took: view rectangle, area flag, view following and mode. The
        // removal comes after all of them, because the object must not be used once it has asked
        // for it.
        if (viewport != nullptr)
            viewport->SetViewRect(kStandardView);
        if (m_pArea != nullptr)
            m_pArea->sequenceFlag = 0;
        if (pWorld != nullptr)
            pWorld->SuspendViewFollow(1);
        screensequence::LeaveModeIfHeld(*this);
        RemoveAndDelete();
        return;

    default:
        return;
    }
}
