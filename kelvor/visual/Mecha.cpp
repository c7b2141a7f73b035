// The cannon: a darkness round the target while the view drifts right and
// up, the movie, a pause in a mid grey light, then the blast on the target
// with a tremor and the delivery as the blast ends. Game tick only (registry
// thread 0).
#include "visual/SpellVisualSequences.h"

#include <algorithm>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVidImage.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSkeleton.h"
#include "visual/SequenceSupport.h"

namespace cannon {

constexpr int32_t kPlayOnceThenEnd = 1;
constexpr uint8_t kListFront = 2;
constexpr int32_t kChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr int32_t kDarkenStep = -4;
constexpr COLORREF kBlack = 0;
constexpr COLORREF kMidGrey = 0x808080;
constexpr uint8_t kExemptOwner = 1;
constexpr int16_t kDeadHitPoints = -10;
constexpr int32_t kShakeMagnitude = 1;
constexpr RECT kStandardView = {0, 0, 1280, 727};

using sequencesupport::Held;

// Whether the target is a creature that is dead now; a target that cannot be
// found, or is no creature, is not.
bool TargetDead(int32_t targetId)
{
    Held held(targetId);
    CGameSprite* pCreature = held.Creature();
    return pCreature != nullptr && ((pCreature->GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) != 0 ||
                                    pCreature->GetBaseHitPoints() <= kDeadHitPoints);
}

// The viewport's own light, as it would be with no override, read as the
// area's fade reads it.
COLORREF NormalLight(CVantorix& viewport)
{
    const COLORREF saved = viewport.lightingOverride;
    viewport.lightingOverride = CVantorix::NoLight;
    const COLORREF light = viewport.GetGlobalLighting();
    viewport.lightingOverride = saved;
    return light;
}

} // namespace cannon

// The cell is chosen when the sequence runs; it starts on the placeholder.
CSpellVisualMecha::CSpellVisualMecha(const CResourceName& /*unused*/)
    : CSpellVisualCell(CResourceName("TRAVEL"), 0, DRAW_LUMINANCE, 0, 0, cannon::kPlayOnceThenEnd)
{
    m_visible = 0;
    cutSceneAtStart = screensequence::CutSceneFlag();
}

bool CSpellVisualMecha::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace cannon;
    if (!PlaceInArea(area, POINT{x - 1, y + 1}, 0, kListFront, CResourceName(), kChannel, 0, 1))
        return false;
    m_sourceId = sourceId;
    m_targetId = targetId;
    m_destination = {x - VIEW_OFFSET_X, y - VIEW_OFFSET_Y};
    return true;
}

void CSpellVisualMecha::Update()
{
    using namespace cannon;
    const bool bTargetDead = TargetDead(m_targetId);
    ++phaseTicks;
    if (screensequence::MustAbort(cutSceneAtStart) || bTargetDead) {
        Abort();
        return;
    }
    switch (state) {
    case START:
        if (screensequence::MayRun(*this))
            state = DRIFT;
        break;
    case DRIFT:
        if (setUpDone == 0)
            SetUp();
        else
            Drift();
        break;
    case MOVIE:
        if (sequenceskeleton::PointerShown())
            EndMovie();
        break;
    case PAUSE:
        if (phaseTicks > PAUSE_UPDATES) {
            state = BLAST;
            SetVisible(1);
            if (g_pSpellVisualMode != nullptr)
                g_pSpellVisualMode->PlaySoundAt(CResourceName("MECHA04"), m_area, 0, 0, 0, 0, kChannel, kSoundRange);
        }
        break;
    case BLAST:
        if (m_pMainCell == nullptr)
            break;
        m_pMainCell->NextFrame();
        if (m_pMainCell->GetFrame() == SOUND_FRAME) {
            PlaySound(CResourceName("MECHA05"), 0, 0, kChannel, 1, kSoundRange);
        } else if (m_pMainCell->IsLastFrame(FALSE)) {
            if (viewport != nullptr)
                viewport->SetViewRect(kStandardView);
            GiveLightBack();
            sequenceskeleton::ReturnView();
            screensequence::LeaveModeIfHeld(*this);
            OnArrival();
        }
        break;
    default:
        break;
    }
}

void CSpellVisualMecha::SetUp()
{
    using namespace cannon;
    if (sequenceskeleton::TintWait())
        return;
    setUpDone = 1;
    phaseTicks = 0;
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->SuspendViewFollow(0);
    const COLORREF light = viewport != nullptr ? viewport->GetGlobalLighting() : CVantorix::NoLight;
    CGameScreenTint::Create(m_area, 0, 1, light, kBlack, light, kDarkenStep, kDarkenStep, kDarkenStep,
                            CResourceName(), 0, 100, 0, m_targetId, -1, kExemptOwner, 1);
}

void CSpellVisualMecha::Drift()
{
    if (viewport != nullptr) {
        // The area's width stops the drift right; the top of the area stops
        // it up, and the viewport keeps the whole view inside the area.
        const int32_t x = std::min(viewport->viewX + DRIFT_RIGHT, viewport->worldWidth);
        const int32_t y = std::max(viewport->viewY - DRIFT_UP, 0);
        viewport->SetViewPosition(x, y, TRUE);
    }
    const bool bBlack = viewport != nullptr && viewport->lightingOverride == cannon::kBlack;
    if (phaseTicks < MOST_DRIFT_UPDATES && !bBlack)
        return;
    state = MOVIE;
    phaseTicks = 0;
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->PlayMovie(CResourceName("CANNON"), FALSE, 1, 0);
    SetCell(CResourceName("S087BLST"), DRAW_LUMINANCE);
}

void CSpellVisualMecha::EndMovie()
{
    using namespace cannon;
    state = PAUSE;
    phaseTicks = 0;
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->ClearViewport(viewport);
    if (viewport != nullptr)
        viewport->SetViewPosition(m_destination.x, m_destination.y, TRUE);
    const int32_t frames =
        m_pMainCell != nullptr ? m_pMainCell->GetSequenceLength(static_cast<uint16_t>(m_pMainCell->GetSequence())) : 0;
    CGameScreenShake::Create(m_area, 0, kShakeMagnitude, m_pos.x, m_pos.y, m_height, CResourceName(), 0, 100,
                             GameTime() + static_cast<uint32_t>(std::max(frames, 0)));
    if (CGameScreenTint* pTint = sequencesupport::ActiveTint()) {
        pTint->initialLight = kMidGrey;
        pTint->Reverse();
    }
}

void CSpellVisualMecha::GiveLightBack()
{
    using namespace cannon;
    if (viewport == nullptr)
        return;
    const COLORREF normal = NormalLight(*viewport);
    if (CGameScreenTint* pTint = sequencesupport::ActiveTint()) {
        pTint->initialLight = normal;
        pTint->Reverse();
        return;
    }
    // The grey of the pause outlives its tint, which ends there; a new one
    // brings the light the rest of the way.
    const COLORREF now = viewport->lightingOverride;
    if (now == normal || now == CVantorix::NoLight)
        return;
    if (CGameScreenTint* pTint = CGameScreenTint::Create(m_area, 0, 1, now, kBlack, now, 0, 0, 0, CResourceName(),
                                                         0, 100, 0, -1, -1, 0, 1)) {
        pTint->currentColour = now;
        pTint->initialLight = normal;
        pTint->stepR = pTint->stepG = pTint->stepB = kDarkenStep;
        pTint->Reverse();
    }
}

// Nothing is delivered. What the set-up took (the view, the light) is given
// back only when it was taken, the mode only when it is held.
void CSpellVisualMecha::Abort()
{
    using namespace cannon;
    if (setUpDone != 0) {
        if (viewport != nullptr)
            viewport->SetViewRect(kStandardView);
        GiveLightBack();
        sequenceskeleton::ReturnView();
    }
    screensequence::LeaveModeIfHeld(*this);
    RemoveAndDelete();
}
