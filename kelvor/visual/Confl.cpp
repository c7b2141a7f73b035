// The conflagration: the view spirals in round the caster while a whirl
// plays about it, darkness and a movie, then its own fire on the target, the
// translucency and the caster's effects. Game tick only (registry thread 0).
#include "visual/SpellVisualSequences.h"

#include <algorithm>

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CVisibility.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVidImage.h"
#include "projectile/CellPlayback.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSkeleton.h"
#include "visual/SequenceSupport.h"

namespace conflagration {

constexpr int32_t kDrawFlags = 1;
constexpr int32_t kPlayOnceThenEnd = 1;
constexpr int32_t kIntroLoopOutro = 3;
constexpr int32_t kDegrees = 360;
constexpr int32_t kAngleStep = 15;
constexpr uint8_t kListBack = 1;
constexpr uint8_t kListFront = 2;
constexpr int32_t kChannel = 3;
constexpr int32_t kSoundRange = 4096;
// The spiral's centre: the view's corner this far up and left of the caster.
constexpr POINT kSpiralOffset = {640, 409};
// The whirl's three phases together last this many updates.
constexpr int32_t kWhirlUpdates = 57;
constexpr int16_t kCasterTurn = 45;
constexpr int32_t kDarkStep = -4;
constexpr int32_t kFallSpeed = 8;
constexpr uint16_t kMostLightWait = 225;
constexpr int32_t kFireLift = 40;
constexpr POINT kFireView = {640, 510};
constexpr int32_t kShake = 10;
constexpr int16_t kTranslucentFrame = 6;
constexpr int16_t kDeliveryFrame = 50;
constexpr int32_t kHalfTranslucent = 128;
constexpr int32_t kFramesPerSecond = 15;
constexpr int32_t kDeliveryHeight = 45;
constexpr int16_t kCastSequenceOdd = 3;
constexpr int16_t kCastSequenceEven = 2;
constexpr RECT kWholeScreen = {0, 0, 1280, 800};
constexpr RECT kStandardView = {0, 0, 1280, 727};

// Abort relies on the numeric order: state >= DARKNESS is taken to mean that the darkness has been
// laid, so a new state has to be numbered with that comparison in mind.
enum : uint8_t { START = 0, WHIRL = 1, SPIRAL = 2, DARKNESS = 3, MOVIE = 4, FIRE = 6, ENDING = 7 };

using sequencesupport::Held;

// The spiral turns the other way for these caster alignments.
bool TurnsBack(uint8_t alignment)
{
    return alignment == 0x13 || alignment == 0x23 || alignment == 0x33;
}

int32_t Degrees(int32_t angle)
{
    // In C++ a remainder keeps the sign of its left operand, so one modulo is not enough for a
    // spiral that turns backwards: -15 % 360 is -15, adding 360 gives 345, and the last modulo
    // brings sums of 360 or more back into 0..359. Spiral uses the result as a table index.
    return ((angle % kDegrees) + kDegrees) % kDegrees;
}

int32_t Frames(CCellImage* pCell, uint16_t sequence)
{
    return pCell != nullptr ? pCell->GetSequenceLength(sequence) : 0;
}

// Whether the cell shows the last frame of its sequence or has been stepped
// past it; a cell without frames is past its end.
using cellplayback::AtLastFrame;

// The child while its id still names it; forgotten (null) once it has gone.
CSpellVisualCell* Live(CSpellVisualCell*& child, int32_t id)
{
    // An id of -1 marks a child not yet placed: the answer is null but the pointer is kept,
    // because the sequence still owns that child. Otherwise the pointer must equal what the id
    // finds now, so an id that names another object does not pass for the child.
    if (child == nullptr || id == -1)
        return nullptr;
    Held held(id);
    if (held.Get() != child)
        child = nullptr;
    return child;
}

} // namespace conflagration

CSpellVisualConfl::CSpellVisualConfl(const CResourceName& cell)
    : CSpellVisualCell(cell, 0, conflagration::kDrawFlags, 0, 0, conflagration::kPlayOnceThenEnd)
{
    spiralAngle = crt::rand() % conflagration::kDegrees;
    cutSceneAtStart = screensequence::CutSceneFlag();
    m_visible = 0;
    m_sparkleColour = 0;
}

CSpellVisualConfl::~CSpellVisualConfl()
{
    // Never placed, the whirl is still the sequence's alone.
    if (whirl != nullptr && whirlId == -1)
        delete whirl;
}

bool CSpellVisualConfl::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace conflagration;
    Held source(sourceId);
    CGameObject* pSource = source.Get();
    // Without a caster the spiral has no centre. The object deletes itself, so the caller must not
    // use its pointer after this false result.
    if (pSource == nullptr) {
        delete this;
        return false;
    }
    if (!PlaceInArea(area, POINT{x, y}, 0, kListBack, CResourceName(), kChannel, 0, 1))
        return false;
    // Read after placement, because m_area is used here without a check, and before Spiral starts
    // lowering the range, because RestoreSight writes this value back.
    savedSightRange = m_area->visibility.sightRange;
    m_targetId = targetId;
    m_sourceId = sourceId;
    // The centre is a view corner, not the caster's own point: for a caster at (1000, 900) it is
    // (360, 491), which shows the caster at (640, 409) in the view.
    m_destination = {pSource->m_pos.x - kSpiralOffset.x, pSource->m_pos.y - kSpiralOffset.y};
    angleStep = TurnsBack(pSource->GetAIType().m_alignment) ? -kAngleStep : kAngleStep;
    return true;
}

void CSpellVisualConfl::Update()
{
    using namespace conflagration;
    if (screensequence::MustAbort(cutSceneAtStart)) {
        Abort();
        return;
    }
    if (state == START) {
        Start();
        return;
    }
    // The update that finds the wait over also returns, so PlaceWhirl first runs on the update
    // after it.
    if (tintWaitDone == 0) {
        if (!sequenceskeleton::TintWait())
            tintWaitDone = 1;
        return;
    }
    switch (state) {
    case WHIRL: PlaceWhirl(); break;
    case SPIRAL: Spiral(); break;
    case DARKNESS: Darken(); break;
    case MOVIE: Ignite(); break;
    case FIRE: Burn(); break;
    case ENDING: Finish(); break;
    default: break;
    }
}

void CSpellVisualConfl::Start()
{
    using namespace conflagration;
    if (!screensequence::MayRun(*this)) {
        m_updateMask = WAIT_MASK;
        return;
    }
    state = WHIRL;
    if (CZvVtxScreenWorld* pWorld = WorldScreen()) {
        pWorld->SuspendViewFollow(0);
        viewTaken = 1;
    }
    // Built here because its frame counts give the radius below; PlaceWhirl puts it in the area
    // later. Until then whirlId stays -1 and this object has to delete it.
    whirl = new CSpellVisualCell(CResourceName("A010SPIN"), 0, DRAW_LUMINANCE, 0, 0, kIntroLoopOutro);
    whirlId = -1;
    // Spiral takes one off the radius per update. Sequences of 10, 20 and 12 frames start it at
    // 42, and the 43rd update of the spiral uses 0.
    spiralRadius = Frames(whirl->m_pMainCell, 0) + Frames(whirl->m_pMainCell, 1) + Frames(whirl->m_pMainCell, 2);
    m_updateMask = screensequence::RUN_MASK;
}

void CSpellVisualConfl::PlaceWhirl()
{
    using namespace conflagration;
    Held source(m_sourceId);
    CGameObject* pSource = source.Get();
    if (pSource == nullptr)
        return;
    if (whirl != nullptr && whirlId == -1) {
        CSpellVisualCell* pWhirl = whirl;
        // Cleared before PlaceInArea, so a failed placement leaves neither pointer nor id. Live
        // then gives null and Spiral goes on to Darken without waiting for a whirl.
        whirl = nullptr;
        // The loop runs for what the intro and the outro leave of the whirl's
        // time; a whirl longer than that has no loop (never a wrapped count).
        const int32_t loop = kWhirlUpdates - Frames(pWhirl->m_pMainCell, 0) - Frames(pWhirl->m_pMainCell, 2);
        // An intro of 12 frames and an outro of 15 leave 57 - 12 - 15 = 30 for the loop. With 40
        // and 30 the difference is -13, which the unsigned cast would turn into more than four
        // billion without the clamp.
        pWhirl->loopTicks = static_cast<uint32_t>(std::max(loop, 0));
        pWhirl->fadeStep = 1;
        if (pWhirl->PlaceInArea(m_area, pSource->m_pos, pSource->m_height, kListFront, CResourceName("AURA_11A"),
                                kChannel, 0, 1)) {
            whirl = pWhirl;
            whirlId = pWhirl->GetId();
            pWhirl->SetSparkleColour(0x7FFF);
        }
    }
    state = SPIRAL;
}

void CSpellVisualConfl::Spiral()
{
    using namespace conflagration;
    const int32_t a = Degrees(spiralAngle);
    int32_t viewX = m_destination.x;
    int32_t viewY = m_destination.y;
    if (g_pSpellVisualMode != nullptr) {
        viewX += static_cast<int32_t>(spiralRadius * g_pSpellVisualMode->m_cosineTable[a]);
        viewY += static_cast<int32_t>(spiralRadius * g_pSpellVisualMode->m_scaledSineTable[a]);
    }
    if (viewport != nullptr)
        viewport->SetViewPosition(viewX, viewY, TRUE);
    --spiralRadius;
    spiralAngle = Degrees(spiralAngle + angleStep);
    // The sight closes in by one per update down to LEAST_SIGHT_RANGE. This changes the area's own
    // value, so Ignite and Abort both have to restore it.
    if (m_area != nullptr && m_area->visibility.sightRange > LEAST_SIGHT_RANGE)
        sequenceskeleton::SetSightRange(m_area->visibility, static_cast<int16_t>(m_area->visibility.sightRange - 1));
    // Equality makes this happen once, when the count reaches 45; a random bit picks the caster's
    // sequence. The return skips the whirl test, so a whirl that ends on this very update is
    // noticed one update later.
    if (++phaseTicks == kCasterTurn) {
        Held source(m_sourceId);
        if (source.Get() != nullptr) {
            const int16_t sequence = (crt::rand() & 1) != 0 ? kCastSequenceOdd : kCastSequenceEven;
            if (CGameSprite* pCaster = source.Creature())
                pCaster->SetSequence(sequence);
        }
        return;
    }
    // The spiral has no length of its own: it goes on while the whirl is alive and its fading is
    // 0. A whirl that has gone early ends it just as a fading one does.
    if (CSpellVisualCell* pWhirl = Live(whirl, whirlId)) {
        if (pWhirl->fading == 0)
            return;
        pWhirl->fadeStep = 0;
        pWhirl->RemoveAndDelete();
    }
    whirl = nullptr;
    whirlId = -1;
    Darken();
}

// The whirl has ended: the screen goes dark and the view falls away.
void CSpellVisualConfl::Darken()
{
    using namespace conflagration;
    // A state of SPIRAL marks the first call, made by Spiral itself, which lays the tint and
    // starts the fall. Later calls come from Update in DARKNESS and do the waiting.
    if (state == SPIRAL) {
        state = DARKNESS;
        phaseTicks = 0;
        sequenceskeleton::HideInterface(m_area);
        interfaceHidden = 1;
        const COLORREF light = viewport != nullptr ? viewport->GetGlobalLighting() : CVantorix::NoLight;
        CGameScreenTint::Create(m_area, 0, 1, light, 0, light, kDarkStep, kDarkStep, kDarkStep, CResourceName(), 0,
                                100, 0, m_targetId, m_targetId, 1, 1);
        if (viewport != nullptr)
            if (CZvVtxScreenWorld* pWorld = WorldScreen()) {
                // Aims two view heights below the present corner: a view 727 high at y 1000
                // scrolls towards 1000 + 1454 = 2454.
                const int32_t viewHeight = viewport->viewRect.bottom - viewport->viewRect.top;
                pWorld->ScrollViewTo(viewport->viewX, viewport->viewY + 2 * viewHeight, kFallSpeed);
            }
        return;
    }
    ++phaseTicks;
    const bool black = viewport != nullptr && viewport->lightingOverride == 0;
    // The wait ends when no tint is left, when the override is black, or at the 226th count.
    // Without a viewport black stays false, which leaves the other two.
    if (sequencesupport::ActiveTint() != nullptr && !black && phaseTicks <= kMostLightWait)
        return;
    HideOnlookersAndPlayMovie();
}

void CSpellVisualConfl::HideOnlookersAndPlayMovie()
{
    using namespace conflagration;
    state = MOVIE;
    // Has to come before m_pos moves to the target below, because the search is made around the
    // point where Fire placed the sequence.
    if (m_area != nullptr)
        sequenceskeleton::HideCreaturesAround(*m_area, m_pos, HIDE_RANGE, m_terrainTable, m_targetId, hiddenCreatures);

    CZvVtxScreenWorld* pWorld = WorldScreen();
    bool targetFound = false;
    POINT target = {0, 0};
    {
        Held held(m_targetId);
        if (CGameObject* pTarget = held.Get()) {
            targetFound = true;
            target = pTarget->m_pos;
            // Both stay zero for a target that is not a creature, which puts the fire 40 below the
            // target's point. For a creature at y 900 with a frame height of 60 and a centre of
            // 50, y becomes 900 - 60 - 50 + 40 = 830.
            SIZE size = {0, 0};
            POINT centre = {0, 0};
            if (CGameSprite* pCreature = held.Creature())
                pCreature->m_animation.GetFrameSizeAndCentre(size, centre);
            m_pos = {target.x, target.y - size.cy - centre.y + kFireLift};
            m_fixedPosition = ToFixedPoint(m_pos);
        }
    }
    if (targetFound) {
        if (pWorld != nullptr)
            pWorld->ScrollViewTo(-1, -1, 0);
        if (viewport != nullptr)
            viewport->SetViewPosition(target.x - kFireView.x, target.y - kFireView.y, TRUE);
    }
    if (pWorld != nullptr)
        pWorld->PlayMovie(CResourceName("CONFLAG"), 0, 1, 0);
}

// After the movie: the fire shows, the ground shakes and the sight comes
// back.
void CSpellVisualConfl::Ignite()
{
    using namespace conflagration;
    // MOVIE keeps no count of its own; it lasts until PointerShown is true.
    if (!sequenceskeleton::PointerShown())
        return;
    state = FIRE;
    SetVisible(1);
    PlaySound(CResourceName("CONFL05"), 0, 0, kChannel, 1, kSoundRange);
    if (viewport != nullptr) {
        viewport->SetViewRect(kWholeScreen);
        viewRectChanged = 1;
    }
    const auto frames = static_cast<uint32_t>(Frames(m_pMainCell, m_pMainCell->GetSequence()));
    CGameScreenShake::Create(m_area, 0, kShake, m_pos.x, m_pos.y, m_height, CResourceName(), 0, 100,
                             GameTime() + frames);
    RestoreSight();
}

void CSpellVisualConfl::Burn()
{
    using namespace conflagration;
    CCellImage& cell = *m_pMainCell;
    // Steps the fire by hand, and the frame number drives the events below. The sequence has to
    // reach frame 50, or it ends without delivering the damage. The branches exclude each other,
    // so an update that handles frame 6 or 50 does not test for the end as well.
    cell.NextFrame();
    const int16_t frame = cell.GetFrame();
    if (frame == kTranslucentFrame) {
        CGameEffectRecord record;
        InitEffectRecord(record, CGameEffect::OPCODE_TRANSLUCENT);
        record.target = 2;
        record.param1 = kHalfTranslucent;
        record.timing = 0;
        // Integer division gives whole seconds: 70 frames make 4, and fewer than 15 frames make 0.
        record.duration = static_cast<uint32_t>(Frames(m_pMainCell, cell.GetSequence()) / kFramesPerSecond);
        CGameEffect* pEffect = CGameEffect::CreateEffect(record, m_pos, m_sourceId, m_pos);
        // The effect is handed to the message if there is a queue to take it; otherwise it is
        // still owned here and deleted, which does nothing for a null pointer.
        if (pEffect != nullptr && g_pKelvorDravek != nullptr)
            g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageAddEffect(pEffect, m_sourceId, m_targetId),
                                                        FALSE);
        else
            delete pEffect;
        sequencesupport::ReverseActiveTint();
    } else if (frame == kDeliveryFrame) {
        PlaySound(m_arrivalSound, m_arrivalSoundLooping, 0, kChannel, 1, kSoundRange);
        sequenceskeleton::DeliverDamage(*this, m_area, m_targetId, m_destination.x, m_destination.y);
    } else if (AtLastFrame(cell)) {
        state = ENDING;
        SetVisible(0);
        phaseTicks = 0;
        RestoreHidden();
    }
}

void CSpellVisualConfl::Finish()
{
    using namespace conflagration;
    ++phaseTicks;
    CGameScreenTint* pTint = sequencesupport::ActiveTint();
    // Burn began to lift the darkness at frame 6; this waits until the view is as light as the
    // tint found it, for at most 225 counts. With no tint or no viewport the cleanup runs at once.
    if (pTint != nullptr && viewport != nullptr &&
        sequencesupport::Luminance(viewport->lightingOverride) < sequencesupport::Luminance(pTint->initialLight) &&
        phaseTicks <= kMostLightWait)
        return;
    if (viewTaken != 0)
        sequenceskeleton::ReturnView();
    viewTaken = 0;
    sequenceskeleton::ShowInterface(m_area);
    interfaceHidden = 0;
    if (viewport != nullptr)
        viewport->SetViewRect(kStandardView);
    viewRectChanged = 0;
    screensequence::LeaveModeIfHeld(*this);
    RemoveAndDelete();
}

// Can be called in any state. The flags viewTaken, interfaceHidden and viewRectChanged tell what
// has been taken so far, so a new step that takes something needs its undo here as well as in
// Finish.
void CSpellVisualConfl::Abort()
{
    using namespace conflagration;
    // The darkness the sequence laid would otherwise hold until some other
    // sequence lifts it.
    if (state >= DARKNESS)
        sequencesupport::ReverseActiveTint();
    RestoreHidden();
    sequenceskeleton::GiveBackViewAndInterface(m_area, viewTaken, interfaceHidden);
    if (viewRectChanged != 0 && viewport != nullptr)
        viewport->SetViewRect(kStandardView);
    viewRectChanged = 0;
    RestoreSight();
    RemoveWhirl();
    screensequence::LeaveModeIfHeld(*this);
    RemoveAndDelete();
}

void CSpellVisualConfl::RestoreSight()
{
    if (m_area == nullptr)
        return;
    sequenceskeleton::SetSightRange(m_area->visibility, savedSightRange);
}

void CSpellVisualConfl::RestoreHidden()
{
    sequenceskeleton::ShowHidden(hiddenCreatures);
}

void CSpellVisualConfl::RemoveWhirl()
{
    using namespace conflagration;
    // A whirl not yet placed is deleted directly, a placed one is removed through the area, and
    // one that has gone is merely forgotten. Clearing both fields afterwards keeps the destructor
    // from deleting it a second time.
    if (whirl != nullptr && whirlId == -1) {
        delete whirl;
    } else if (CSpellVisualCell* pWhirl = Live(whirl, whirlId)) {
        pWhirl->fadeStep = 0;
        pWhirl->RemoveAndDelete();
    }
    whirl = nullptr;
    whirlId = -1;
}
