// The darkening and confusion sequence. Game tick only (registry thread 0).
#include "visual/SpellVisualSequences.h"

#include <cstdint>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVidImage.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSupport.h"

namespace darkening {

constexpr uint32_t kDrawTranslucent = 2;
constexpr uint32_t kDrawOpaque = 1;
constexpr int32_t kStartBlend = 255;
constexpr int32_t kBlendStep = 4;
constexpr int32_t kPlayOnceThenHide = 4;
constexpr uint8_t kListFront = 2;
constexpr int32_t kChannel = 3;
constexpr int32_t kSoundRange = 4096;
// The view origin that centres the point.
constexpr int32_t kCentreX = 640;
constexpr int32_t kCentreY = 340;
constexpr int32_t kScrollSpeed = 1024;
// The tint's dark end, and the luminance at which the darkening is deep
// enough (that of 0xC04040).
constexpr COLORREF kDarkBlue = 0xC04040;
constexpr int32_t kDarkEnough = 19584;
constexpr int32_t kTintStep = -2;
// Upper limit of the darkening phase. The test is phaseTicks > 225, so the fade-in starts on pass
// 226 at the latest, even if the tint has not become dark enough by then.
constexpr uint16_t kMostDarkeningPasses = 225;
constexpr uint16_t kEndAfterPasses = 75;
constexpr int16_t kReach = 400;
constexpr uint8_t kTargetCreature = 2;
constexpr uint8_t kPower = 7;
constexpr uint16_t kTimingDelayedDispellable = 0x103;
constexpr int32_t kSavesAvoid = 1;
constexpr int32_t kDelayTicks = 45;
constexpr int32_t kShortestConfusion = 10;
constexpr int32_t kConfusionSpread = 26;     // 10..35
constexpr int32_t kLaunchHeight = 45;

using sequencesupport::ActiveTint;
using sequencesupport::CutSceneRuns;
using sequencesupport::Luminance;

void PlayUnpositioned(CGameArea* area, const char* sound)
{
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->PlaySoundAt(CResourceName(sound), area, 0, 0, 0, 0, kChannel, kSoundRange);
}

} // namespace darkening

// The cell starts hidden, and Update shows it once the darkening is deep enough. The cut-scene
// flag is taken here because MustAbort later needs the value from the time of creation.
CSpellVisualStygi::CSpellVisualStygi(const CAIObjectType& selector, const CResourceName& cell)
    : CSpellVisualCell(cell, 0, darkening::kDrawTranslucent, 0, darkening::kStartBlend,
                       darkening::kPlayOnceThenHide),
      cutSceneAtStart(screensequence::CutSceneFlag())
{
    SetVisible(0);
    m_updateMask = 0;
    m_includeSelector = selector;
}

bool CSpellVisualStygi::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace darkening;
    if (!PlaceInArea(area, POINT{x, y}, 0, kListFront, CResourceName(), kChannel, 0, 1))
        return false;
    m_targetId = targetId;
    m_sourceId = sourceId;
    // This is the origin the view scrolls to, not the point itself. For a point at (1000, 600) it
    // is (360, 260), which puts the point at (640, 340) within the view.
    m_destination = POINT{x - kCentreX, y - kCentreY};
    // The mode is taken only while its value is 0, so a mode already running is left alone. Finish
    // gives it back through LeaveModeIfHeld.
    if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->m_modeValue == 0)
        g_pSpellVisualMode->SetMode(area, 1, 0, GetId());
    return true;
}

void CSpellVisualStygi::Update()
{
    using namespace darkening;
    // Tested before the state, so an abort works in each phase. Finish ends in RemoveAndDelete, so
    // Update has to return at once and must not touch a member after it.
    if (screensequence::MustAbort(cutSceneAtStart)) {
        Finish();
        return;
    }

    if (state == WAITING) {
        if (screensequence::MayRun(*this)) {
            state = DARKENING;
            m_updateMask = 0;
            PlayUnpositioned(m_area, "STYGI02");
        }
        return;
    }

    // The start may take several passes. While another tint is active and no cut scene runs, that
    // tint is reversed and started stays 0, so the next pass tries again. Once the way is free,
    // the view scroll and the new tint begin together.
    if (started == 0) {
        if (ActiveTint() == nullptr || CutSceneRuns()) {
            started = 1;
            if (CZvVtxScreenWorld* pWorld = WorldScreen()) {
                // Suspending the follow is paired with the call in Finish, which tests started to
                // know whether this line was reached.
                pWorld->SuspendViewFollow(0);
                pWorld->ScrollViewTo(m_destination.x, m_destination.y, kScrollSpeed);
            }
            // The area's own light is both the first and the last colour of the tint, with the
            // dark blue between them. Without a viewport NoLight takes its place.
            const COLORREF light = viewport != nullptr ? viewport->GetGlobalLighting() : CVantorix::NoLight;
            CGameScreenTint::Create(m_area, 0, 1, light, kDarkBlue, light, kTintStep, kTintStep, kTintStep,
                                    CResourceName(), 0, 100, 0, 0, 0, 0, 1);
        } else {
            ActiveTint()->Reverse();
        }
        return;
    }

    switch (state) {
    case DARKENING:
        ++phaseTicks;
        if (ActiveTint() == nullptr ||
            (viewport != nullptr && Luminance(viewport->lightingOverride) <= kDarkEnough) ||
            phaseTicks > kMostDarkeningPasses) {
            state = FADING_IN;
            SetVisible(1);
            if (viewport != nullptr)
                viewport->polygonDrawing = 0;
            PlaySound(CResourceName("STYGI03"), 0, 0, kChannel, 0, kSoundRange);
        }
        break;
    case FADING_IN:
        // From 255 in steps of 4 the fade takes 64 passes: 3 is left after 63 of them, and the
        // next gives -1, which is set to 0 below.
        m_blendValue -= kBlendStep;
        if (m_blendValue > 0)
            break;
        m_blendValue = 0;
        m_drawFlags = kDrawOpaque;
        state = PLAYING;
        // The cell now draws opaque and runs under the full mask. Strike is called on this one
        // transition, so the creatures are hit once for each sequence.
        m_updateMask = screensequence::RUN_MASK;
        PlayUnpositioned(m_area, "STYGI04");
        Strike();
        break;
    case PLAYING:
        m_pMainCell->NextFrame();
        if (m_pMainCell->IsLastFrame(FALSE)) {
            state = ENDING;
            SetVisible(0);
        }
        break;
    case ENDING:
        if (++phaseTicks > kEndAfterPasses)
            Finish();
        break;
    default:
        break;
    }
}

// Undoes what the phases reached so far have changed, so it can be called from any of them. The
// polygon test relies on the order of the state values: from FADING_IN on, drawing has been
// switched off and must come back.
void CSpellVisualStygi::Finish()
{
    if (started != 0)
        if (CZvVtxScreenWorld* pWorld = WorldScreen())
            pWorld->SuspendViewFollow(1);
    sequencesupport::ReverseActiveTint();
    // The polygons went off as the cell became visible.
    if (state >= FADING_IN && viewport != nullptr)
        viewport->polygonDrawing = 1;
    screensequence::LeaveModeIfHeld(*this);
    RemoveAndDelete();
}

void CSpellVisualStygi::Strike()
{
    using namespace darkening;
    // One record serves all targets. The fields set here stay the same, and the loop changes the
    // duration alone before each effect is created from it.
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_CONFUSION);
    record.target = kTargetCreature;
    record.power = kPower;
    record.timing = kTimingDelayedDispellable;
    record.saveType = kSavesAvoid;
    record.special = kDelayTicks;

    CPtrList ids;
    if (m_area != nullptr)
        m_area->GetAllInRange(m_pos, m_includeSelector, kReach, m_terrainTable, ids, TRUE, FALSE);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry == nullptr || g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        CProjectile* pChild = CProjectile::CreateProjectile(1, this, 1, nullptr);
        if (pChild != nullptr) {
            pChild->AddEffects(m_effectList);
            pChild->m_sendHitTriggersFlag = m_sendHitTriggersFlag;
        }
        // Drawn anew for each target.
        record.duration = crt::rand() % kConfusionSpread + kShortestConfusion;
        // The duration has been drawn even if no projectile could be created, so the random
        // sequence advances once for each creature reached.
        if (pChild != nullptr) {
            if (CGameEffect* pEffect = CGameEffect::CreateEffect(record, m_pos, m_sourceId, m_pos))
                pChild->AddEffect(pEffect);
            pChild->Fire(m_area, m_sourceId, nId, pObject->m_pos.x, pObject->m_pos.y, kLaunchHeight, 0);
        }
        // Balances the GetShareFast above. The continue taken when that call fails skips this line
        // because no share was obtained.
        g_pObjectRegistry->ReleaseShareFast(nId);
    }
}
