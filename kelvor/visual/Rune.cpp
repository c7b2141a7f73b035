// The rune: a green darkness and a movie, the rune drawing itself, four
// globes lit one by one, the central globe's burst with its flash and shake,
// and the strike. Game tick only (registry thread 0).
#include "visual/SpellVisualSequences.h"

#include <cstdio>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVidImage.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSkeleton.h"
#include "visual/SequenceSupport.h"

namespace runesequence {

constexpr int32_t kDrawFlags = 1;
constexpr int32_t kPlayOnceAndHold = 0;
constexpr int32_t kPlayOnceAndRemove = 1;
constexpr int32_t kStartLoopEnd = 3;
constexpr uint32_t kGlobeLoops = 1000;
constexpr uint8_t kGlobeSequencesPerPhase = 1;
constexpr uint8_t kListBack = 1;
constexpr uint8_t kListFront = 2;
constexpr int32_t kChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr int32_t kBelowPoint = 22;

constexpr int32_t kViewOffsetX = 640;
constexpr int32_t kViewOffsetY = 409;
constexpr RECT kStandardView = {0, 0, 1280, 727};

// The dark green the light turns to, and its luminance.
constexpr COLORREF kDarkGreen = 0x008020;
constexpr int32_t kDarkGreenLuminance = 22176;
constexpr int32_t kStepRed = -4;
constexpr int32_t kStepGreen = -2;
constexpr int32_t kStepBlue = -6;
// Upper bound on the wait for darkness, so a tint that doesn't get dark enough can't hold up the
// rune.
constexpr int16_t kMostDarkeningUpdates = 75;

constexpr int16_t kSecondSoundFrame = 38;
constexpr int16_t kGlobeInterval = 14;        // a globe lights when the phase passes it
constexpr int16_t kBurstPhase = 15;
constexpr int16_t kShakePhase = 20;
constexpr int16_t kClearPhase = 40;
constexpr int16_t kStrikePhase = 95;
constexpr int16_t kLastPhase = 130;

constexpr uint8_t kPulseMode = 2;
constexpr int32_t kPulseCycles = 2;
constexpr uint8_t kPulseLimit = 64;
constexpr int8_t kPulseStep = 2;
constexpr int32_t kShakeMagnitude = 200;

// The globes' offsets from the rune, taken in turn from a drawn start.
constexpr int32_t kGlobeX[CSpellVisualRune::GLOBE_COUNT] = {-196, -16, 24, 201};
// Read together with the x offsets by the same index: entry 1 is 16 left of and 102 above the
// rune.
constexpr int32_t kGlobeY[CSpellVisualRune::GLOBE_COUNT] = {28, -102, 62, -68};

// The stem of the rune's four sounds, followed by "03" to "06". Kept here
// until the table of data names has it.
constexpr const char* kSoundStem = "RUNE1";

using sequencesupport::Held;

CResourceName Sound(int n)
{
    // Room for eight characters and the terminator. Number 3 becomes "03", giving "RUNE103".
    char name[9] = {};
    std::snprintf(name, sizeof(name), "%s%02d", kSoundStem, n);
    return CResourceName(name);
}

// An unpositioned sound through the spell-visual mode.
void PlayUnpositioned(CGameArea* area, int n)
{
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->PlaySoundAt(Sound(n), area, 0, 0, 0, 0, kChannel, kSoundRange);
}

using sequencesupport::Live;

} // namespace runesequence

// The cell is chosen when the sequence runs; it starts on the placeholder.
CSpellVisualRune::CSpellVisualRune(const CAIObjectType& caster, const CResourceName& /*unused*/)
    : CSpellVisualCell(CResourceName("TRAVEL"), 0, runesequence::kDrawFlags, 0, 0, runesequence::kPlayOnceAndHold)
{
    m_visible = 0;
    m_includeSelector = sequencetargets::FromCaster(caster);
    // Saved at construction so that an abort at any later point has values to restore. They are
    // saved again at the burst.
    sequenceskeleton::SaveCorrections(savedGamma, savedBrightness);
    cutSceneAtStart = screensequence::CutSceneFlag();
}

// The rune lies in the back list, 22 below the point it was aimed at. The globes go to the front
// list, and their offsets start from this lowered position.
bool CSpellVisualRune::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                            int32_t /*height*/, int16_t /*extra*/)
{
    using namespace runesequence;
    if (!PlaceInArea(area, POINT{x, y + kBelowPoint}, 0, kListBack, CResourceName(), kChannel, 0, 1))
        return false;
    m_sourceId = sourceId;
    m_targetId = targetId;
    return true;
}

void CSpellVisualRune::Update()
{
    using namespace runesequence;
    // The abort has to undo whatever the sequence has changed so far, so the steps below depend on
    // how far it got. It is tested first, which lets it cut in during any phase.
    if (screensequence::MustAbort(cutSceneAtStart)) {
        sequenceskeleton::RestoreCorrections(savedGamma, savedBrightness);
        if (viewport != nullptr)
            viewport->SetViewRect(kStandardView);
        // Before the set-up the view still follows its creature: nothing to
        // give back.
        if (setUpDone != 0)
            sequenceskeleton::ReturnView();
        // The green darkness would otherwise hold for good: it lifts at the
        // shake only.
        if (setUpDone != 0 && phase < kShakePhase)
            sequencesupport::ReverseActiveTint();
        screensequence::LeaveModeIfHeld(*this);
        // Unlit globes never end by themselves.
        RemoveGlobes(true);
        // Must come last, as the clean-up above works through this object's members.
        RemoveAndDelete();
        return;
    }
    if (started == 0) {
        if (screensequence::MayRun(*this))
            started = 1;
        return;
    }
    // SetUp is tried again on each update until it gets past its wait and sets the flag itself.
    if (setUpDone == 0) {
        SetUp();
        return;
    }

    // Waits for the light to darken. The wait ends when no tint is active, when there is no
    // viewport, when the luminance has fallen to 22176 or less, or on the 75th update.
    if (phase == FIRST_PHASE) {
        ++waitTicks;
        if (sequencesupport::ActiveTint() != nullptr && viewport != nullptr &&
            sequencesupport::Luminance(viewport->lightingOverride) > kDarkGreenLuminance &&
            waitTicks < kMostDarkeningUpdates)
            return;
        waitTicks = 0;
        phase = MOVIE_PHASE;
        if (CZvVtxScreenWorld* pWorld = WorldScreen())
            pWorld->PlayMovie(CResourceName("RUNE"), FALSE, 1, 0);
        SetCell(CResourceName("S914RUNE"), kDrawFlags);
        // The globes are made once, hidden and still, as this phase is left for good here. The
        // lighting steps further down only have to switch them on.
        PlaceGlobes();
    } else if (phase == MOVIE_PHASE) {
        // The movie phase lasts until the pointer is shown again; until then nothing below runs.
        if (!sequenceskeleton::PointerShown())
            return;
        if (g_pSpellVisualMode != nullptr)
            g_pSpellVisualMode->ClearViewport(viewport);
        // From here phase serves as a counter of updates instead of a stage marker.
        phase = 0;
        SetVisible(1);
        PlayUnpositioned(m_area, 3);
    }

    // While the rune draws itself the counter stands still, and the update that reaches the last
    // frame also returns. The globes' timing therefore starts after the drawing, however many
    // frames it has.
    if (animating != 0) {
        m_pMainCell->NextFrame();
        if (m_pMainCell->GetFrame() == kSecondSoundFrame)
            PlayUnpositioned(m_area, 4);
        else if (m_pMainCell->IsLastFrame(FALSE))
            animating = 0;
        return;
    }
    // The stages before the counter starts must not be counted up.
    if (phase < 0)
        return;

    ++phase;
    // Each globe takes 15 updates: the counter has to pass 14 and is then set back to 0. The four
    // light at 15, 30, 45 and 60 updates after the drawing ends.
    if (globesLit < GLOBE_COUNT) {
        if (phase > kGlobeInterval) {
            PlaySound(Sound(5), 0, 0, kChannel, 1, kSoundRange);
            // The stored pointer is checked against its id before use. A globe that is missing
            // stays dark but is still counted below, so the sequence can't get stuck on it.
            if (CSpellVisualCell* pGlobe = Live(globes[globesLit], globeIds[globesLit])) {
                pGlobe->animating = 1;
                pGlobe->SetVisible(1);
            }
            ++globesLit;
            phase = 0;
        }
        return;
    }
    // The counter was reset when the fourth globe lit, so these phases count from that moment:
    // burst at 15, shake at 20, clearing at 40, strike at 95 and the end at 131.
    if (phase == kBurstPhase) {
        PlayUnpositioned(m_area, 6);
        if (CSpellVisualCell* pCentral = Live(centralGlobe, centralGlobeId)) {
            pCentral->animating = 1;
            pCentral->SetVisible(1);
        }
        // Taken afresh so that the pulses, and an abort after this point, work from the
        // corrections in force at the burst and not from those at construction.
        sequenceskeleton::SaveCorrections(savedGamma, savedBrightness);
        CGameScreenBrightnessPulse::Create(m_area, kPulseMode, kPulseCycles, savedBrightness, savedBrightness,
                                           kPulseLimit, kPulseStep, CResourceName(), 0, 100, 0, 0);
        CGameScreenPulse::Create(m_area, kPulseMode, kPulseCycles, savedGamma, savedGamma, kPulseLimit, kPulseStep,
                                 CResourceName(), 0, 100, 0, 0);
    } else if (phase == kShakePhase) {
        // Lifts the green darkness. The abort branch relies on this happening exactly at
        // kShakePhase, so moving it means changing that test too.
        sequencesupport::ReverseActiveTint();
        CGameScreenShake::Create(m_area, 0, kShakeMagnitude, m_pos.x, m_pos.y, m_height, CResourceName("CELH406"), 0,
                                 100, 0);
    } else if (phase == kClearPhase) {
        // The rune and its four globes go now, but the object stays, hidden, to deliver the strike
        // and end the sequence. The central globe is left to finish, since it plays once and
        // removes itself.
        SetVisible(0);
        RemoveGlobes(false);
    } else if (phase == kStrikePhase) {
        Strike();
    } else if (phase > kLastPhase) {
        // Gives back the view rectangle, the borrowed view and the mode, in the same order as the
        // abort branch, before the object is removed.
        if (viewport != nullptr)
            viewport->SetViewRect(kStandardView);
        sequenceskeleton::ReturnView();
        screensequence::LeaveModeIfHeld(*this);
        RemoveAndDelete();
    }
}

void CSpellVisualRune::SetUp()
{
    using namespace runesequence;
    // Returns without setting setUpDone, so Update calls again on the next tick.
    if (sequenceskeleton::TintWait())
        return;
    // Set just before the view is borrowed and the tint created, because the abort branch takes it
    // as the sign that both have to be undone.
    setUpDone = 1;
    sequenceskeleton::BorrowView(m_pos, POINT{kViewOffsetX, kViewOffsetY});
    // The current light is given to the tint on both sides of the dark green. Without a viewport,
    // NoLight stands in for it.
    const COLORREF light = viewport != nullptr ? viewport->GetGlobalLighting() : CVantorix::NoLight;
    CGameScreenTint::Create(m_area, 0, 1, light, kDarkGreen, light, kStepRed, kStepGreen, kStepBlue, CResourceName(),
                            0, 100, 0, -1, -1, 0, 1);
}

void CSpellVisualRune::PlaceGlobes()
{
    using namespace runesequence;
    // Picks one of the four positions to start from, and the globes take the rest in turn. A start
    // of 2 gives positions 2, 3, 0, 1, so the lighting order varies while all four places are
    // filled. The mask of 3 here and below depends on there being four offsets.
    int k = crt::rand() & 3;
    for (int i = 0; i < GLOBE_COUNT; ++i) {
        auto* pGlobe = new CSpellVisualCell(CResourceName("S914BGBL"), 0, kDrawFlags, 0, 0, kStartLoopEnd);
        pGlobe->m_updateMask = 0;
        pGlobe->repeatCount = kGlobeLoops;
        pGlobe->phaseLength = kGlobeSequencesPerPhase;
        // A globe stays still and hidden until Update lights it.
        pGlobe->animating = 0;
        pGlobe->SetVisible(0);
        const POINT at = {m_pos.x + kGlobeX[k], m_pos.y + kGlobeY[k]};
        // The pointer and id are recorded together, and only for a globe that was placed, because
        // Live needs both.
        if (pGlobe->PlaceInArea(m_area, at, m_height, kListFront, CResourceName(), kChannel, 0, 1)) {
            globes[i] = pGlobe;
            globeIds[i] = pGlobe->GetId();
        }
        k = (k + 1) & 3;
    }
    // Unlike the four globes it plays once and goes by itself, and it stands exactly on the rune.
    auto* pCentral = new CSpellVisualCell(CResourceName("S914HGBL"), 0, kDrawFlags, 0, 0, kPlayOnceAndRemove);
    pCentral->animating = 0;
    pCentral->SetVisible(0);
    if (pCentral->PlaceInArea(m_area, m_pos, m_height, kListFront, CResourceName(), kChannel, 0, 1)) {
        centralGlobe = pCentral;
        centralGlobeId = pCentral->GetId();
    }
}

// Takes away the four globes and, if asked, the central one. The normal course passes false to let
// the central burst play out; an abort passes true.
void CSpellVisualRune::RemoveGlobes(bool central)
{
    using namespace runesequence;
    for (int i = 0; i < GLOBE_COUNT; ++i) {
        if (CSpellVisualCell* pGlobe = Live(globes[i], globeIds[i]))
            pGlobe->RemoveAndDelete();
        // Pointer and id are cleared together, so a later call, such as an abort after the
        // clearing phase, doesn't go after the same globe again.
        globes[i] = nullptr;
        globeIds[i] = -1;
    }
    if (central) {
        if (CSpellVisualCell* pCentral = Live(centralGlobe, centralGlobeId))
            pCentral->RemoveAndDelete();
        centralGlobe = nullptr;
        centralGlobeId = -1;
    }
}

// Everything found is struck, the dead too.
void CSpellVisualRune::Strike()
{
    using namespace runesequence;
    if (m_area == nullptr)
        return;
    CPtrList ids;
    // The search uses the selector built from the caster at construction, centred on the rune's
    // lowered position.
    m_area->GetAllInRange(m_pos, m_includeSelector, STRIKE_RADIUS, m_terrainTable, ids, TRUE, FALSE);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        POINT at = {0, 0};
        {
            // The hold is confined to this inner block so that it ends before the damage is
            // delivered. The position is copied out for use after it.
            Held held(nId);
            // An id whose object has gone since the search is passed over.
            if (held.Get() == nullptr)
                continue;
            at = held.Get()->m_pos;
        }
        sequenceskeleton::DeliverDamage(*this, m_area, nId, at.x, at.y);
    }
}
