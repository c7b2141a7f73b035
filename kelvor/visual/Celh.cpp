// The gate procession: the caster fades out, a gate opens in the dark and a
// winged figure rises, returns and strikes; a rider hatches; a sun climbs
// through falling light and a glory shines; arrows fall; a movie and a
// looping blast with the display pulsing; then the enemies receive the
// spell's effects and the caster fades back in. Game tick only (registry
// thread 0).
#include "visual/SpellVisualSequences.h"

#include <algorithm>

#include "area/CGameArea.h"
#include "area/CVisibility.h"
#include "area/Vantorix.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/CParticle.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVidImage.h"
#include "video/DkVideo.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSkeleton.h"
#include "visual/SequenceSupport.h"

namespace gateprocession {

constexpr uint8_t kListSorted = 0;
constexpr uint8_t kListBack = 1;
constexpr uint8_t kListFront = 2;
constexpr int32_t kChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr uint32_t kLuminanceDraw = CSpellVisualCell::DRAW_LUMINANCE;
constexpr uint32_t kPlainDraw = 1;
constexpr int32_t kPlayOnce = 0;
constexpr int32_t kPlayOnceAndRemove = 1;
constexpr int32_t kPlayRepeated = 2;
constexpr int32_t kStartLoopEnd = 3;
constexpr int32_t kPlayOnceAndHide = 4;

// Translucency runs from 0 up to this value, the largest that fits the byte it is stored in.
constexpr int32_t kInvisible = 255;
// From 0 the caster is gone after 85 updates (85 x 3 = 255). Coming back at 2 an update takes 128.
constexpr int32_t kFadeOutStep = 3;
constexpr int32_t kFadeInStep = 2;
// The longest WaitDark or WaitLight holds the procession, in updates. On the 226th it goes on even
// if the light has not got there.
constexpr uint16_t kMostWait = 225;
constexpr int32_t kDarkenStep = -3;
constexpr int16_t kDimSight = 4;
constexpr RECT kWholeScreen = {0, 0, 1280, 800};
constexpr RECT kStandardView = {0, 0, 1280, 727};
// Half of the standard 1280 by 727 view, so a corner taken this far up and left of the caster puts
// the caster in the middle.
constexpr POINT kCasterCornerOffset = {640, 364};
constexpr POINT kTargetCornerOffset = {640, 340};

constexpr int16_t kStrikeSequence = 4;
constexpr int32_t kDeliveryHeight = 45;
constexpr int16_t kDeliveryWait = 32;
constexpr uint16_t kReturnWait = 75;
constexpr int32_t kReturnScrollSpeed = 32;

// The order counts: Abort compares with FADE_OUT to tell what has been changed so far, so a new
// state belongs at its place in time. CASTER_RETURNS has no case of its own and is run by the
// default branch of RunState.
enum : uint8_t {
    START, FADE_OUT, DARK_GATE, FIGURE_RISES, FIGURE_GROWS, FIGURE_TREMBLES, FIGURE_LEAVES, DARK_RETURN,
    LIGHT_RETURN, FIGURE_STRIKES, AFTER_STRIKE, DARK_RIDER, SHELL_HATCHES, RIDER_RISES, AFTER_RIDER, DARK_SUN,
    SUN_CLIMBS, APPROACH, GLORY, LIGHT_ARROWS, ARROWS_FALL, AFTER_ARROWS, DARK_MOVIE, MOVIE, BLAST, DELIVERY,
    CASTER_RETURNS
};

using sequencesupport::Held;
using sequencesupport::IsPartyMember;

using sequencesupport::IdOf;

// The child while its id still names it; forgotten (null) once it has gone.
template <class T>
T* Live(T*& child, int32_t& id)
{
    if (child == nullptr)
        return nullptr;
    // The pointer is only compared here, not followed, so it may already dangle. Comparing it with
    // what the registry finds also catches an id that has passed to another object.
    Held held(id);
    if (id == -1 || held.Get() != child) {
        child = nullptr;
        id = -1;
    }
    return child;
}

// Removes the child when it is still there; a child built but never placed
// is deleted. Either way it is forgotten.
template <class T>
void Drop(T*& child, int32_t& id)
{
    // A child with id -1 was built but never placed. This has to be tested before Live, which
    // would merely forget such a child and leak it.
    if (child != nullptr && id == -1)
        delete child;
    else if (T* pChild = Live(child, id))
        pChild->RemoveAndDelete();
    child = nullptr;
    id = -1;
}

// A cell built with the draw flags and end mode, placed at the point, height
// 0, in the list, without a sound. Null when it could not be placed (it has
// deleted itself then).
CSpellVisualCell* PlaceCell(const char* name, uint32_t drawFlags, int32_t endMode, CGameArea* area,
                            const POINT& point, uint8_t listType, bool shown = true, int32_t* id = nullptr)
{
    auto* pCell = new CSpellVisualCell(CResourceName(name), 0, static_cast<int32_t>(drawFlags), 0, 0, endMode);
    // Done before placement so that a cell meant to wait is not seen or advanced early. The state
    // that needs it later sets animating and makes it visible.
    if (!shown) {
        pCell->animating = 0;
        pCell->SetVisible(0);
    }
    if (!pCell->PlaceInArea(area, point, 0, listType, CResourceName(), kChannel, 0, 1))
        return nullptr;
    // Written only after a successful placement. On failure the caller's id keeps its -1, which
    // matches the null pointer returned.
    if (id != nullptr)
        *id = pCell->GetId();
    return pCell;
}

// A cell's end mode 0 and 4 stop it animating at the end of its sequence.
bool Ended(CSpellVisualCell* cell)
{
    // A missing child counts as ended, so a cell that could not be placed or has gone does not
    // hold up the procession.
    return cell == nullptr || cell->animating == 0;
}

int16_t FrameOf(CSpellVisualCell* cell)
{
    // A missing cell gives frame 0, which would never pass a threshold. States that wait for a
    // frame therefore test for null as well.
    return cell != nullptr && cell->m_pMainCell != nullptr ? cell->m_pMainCell->GetFrame() : 0;
}

void MoveTo(CProjectile& object, const POINT& at)
{
    // The whole and the fixed-point position are set together so that they cannot disagree.
    object.m_pos = at;
    object.m_fixedPosition = CProjectile::ToFixedPoint(at);
}

// On the sequence's own sound object: not looping, unpositioned.
void Sound(CProjectile& sequence, const char* name)
{
    CSoundObject& sound = sequence.m_sound;
    const CResourceName resource(name);
    // There is one sound object for the sequence, so a new sound cuts off the one before it. The
    // resource is replaced only when it differs.
    sound.Stop();
    if (sound.GetResRef() != resource)
        sound.SetResRef(resource);
    sound.SetRange(kSoundRange);
    sound.SetChannel(kChannel, sequence.m_area);
    sound.SetFireAndForget(TRUE);
    sound.SetLooping(FALSE);
    sound.Play(FALSE);
}

// Plays through the mode and leaves the sequence's own sound object alone, so it does not cut off
// what Sound started.
void ModeSound(CGameArea* area, const char* name)
{
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->PlaySoundAt(CResourceName(name), area, 0, 0, 0, 0, kChannel, kSoundRange);
}

void ScrollView(int32_t x, int32_t y, int32_t speed)
{
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->ScrollViewTo(x, y, speed);
}

// The view stays where the scroll has brought it. (Asking the world screen
// to scroll to (-1, -1) at once would pin the view to the area's corner.)
void EndScroll(CVantorix* viewport)
{
    if (viewport != nullptr)
        viewport->autoScrollTarget = {-1, -1};
}

// A party member leaves its walk and the front list first.
void Hide(int32_t id)
{
    Held held(id);
    CGameSprite* pCreature = held.Creature();
    if (pCreature != nullptr)
        sequenceskeleton::HideCreature(*pCreature, id);
}

void Restore(int32_t id)
{
    Held held(id);
    CGameSprite* pCreature = held.Creature();
    if (pCreature != nullptr)
        sequenceskeleton::ShowCreature(*pCreature, id);
}

// The centre of the cell's current frame and its size.
void FrameOfCell(CProjectileCell& cell, POINT& centre, SIZE& size)
{
    // Without a main cell both centre and size stay zero, so callers can still compute with them.
    RECT frame = {0, 0, 0, 0};
    centre = {0, 0};
    if (cell.m_pMainCell != nullptr)
        cell.GetCellFrameRect(&frame, &centre, cell.m_pMainCell);
    size = {frame.right - frame.left, frame.bottom - frame.top};
}

} // namespace gateprocession

// Shared by all processions and carried over from one to the next. It flips on each update of the
// figure's strike, so a trail cell is left on every other one.
uint8_t CSpellVisualCelh::railToggle = 1;

// Grows the trail of images while the figure moves and shrinks it to one while it rests, advances
// the frames up to the last, and flies to the destination. Nothing happens while it is hidden.
void CSpellVisualCelhPulse::Update()
{
    if (m_visible == 0)
        return;
    // Compares with the position at the previous update, before this update's move, so moves made
    // from outside by MoveTo count too. With maxImages 3 a count of 1 reaches 3 after two moving
    // updates and stays there.
    if (m_pos.x == lastX && m_pos.y == lastY) {
        if (imageCount > 1)
            --imageCount;
    } else if (imageCount < maxImages) {
        ++imageCount;
    }
    lastX = m_pos.x;
    lastY = m_pos.y;
    if (animating != 0 && m_pMainCell != nullptr) {
        m_pMainCell->NextFrame();
        if (m_pMainCell->IsLastFrame(FALSE))
            animating = 0;
    }
    // A speed of zero keeps it in place and leaves arrival unchecked.
    if (m_speed > 0) {
        const int64_t dx = int64_t{m_destination.x} - m_pos.x;
        const int64_t dy = int64_t{m_destination.y} - m_pos.y;
        // Arrival is judged by squared distance in 64 bits, which spares the root and cannot
        // overflow for distant points. At speed 30 the figure has arrived within 31 units (961
        // squared).
        const int64_t reach = int64_t{m_speed} + 1;
        if (dx * dx + dy * dy <= reach * reach) {
            // Arriving hides the figure instead of removing it. FIGURE_LEAVES and FIGURE_STRIKES
            // watch m_visible to learn that the flight is over.
            SetVisible(0);
        } else {
            MoveTowards(m_destination.x, m_destination.y);
            m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
        }
    }
}

CSpellVisualCelh::CSpellVisualCelh(CGameObject* caster)
{
    m_updateMask = screensequence::RUN_MASK;
    if (caster != nullptr) {
        m_area = caster->GetArea();
        if (caster->GetObjectType() == CGameObject::TYPE_CREATURE) {
            // The enemies are those of the caster, taken now. A caster that is no creature, or
            // none at all, gives the selector that Start also uses to gather the onlookers.
            m_includeSelector = caster->GetAIType().GetEnemySelector();
            savedTranslucency = static_cast<CGameSprite*>(caster)->GetDerivedStats().m_translucency;
        } else {
            m_includeSelector = allZeroSelector;
        }
    } else {
        m_includeSelector = allZeroSelector;
    }
    casterTranslucency = savedTranslucency;
    if (m_area != nullptr) {
        sight = &m_area->visibility;
        // Kept from before any dimming. DimSight may run several times, and RestoreSight still
        // returns to this value.
        savedSightRange = sight->sightRange;
    }
    // An id of -1 means that no placed child belongs to the slot; Live and Drop rely on it.
    std::fill(std::begin(dropIds), std::end(dropIds), -1);
    sequenceskeleton::SaveCorrections(savedGamma, savedBrightness);
    // MustAbort is given this on every update. FadeOut overwrites it with -1 to bring the abort
    // about by itself.
    cutSceneAtStart = screensequence::CutSceneFlag();
}

// Only these two children are built ahead of their placement, in RaiseSun. The others are placed
// as soon as they are built and are removed through Drop or by themselves.
CSpellVisualCelh::~CSpellVisualCelh()
{
    // Never placed, these are still the sequence's alone.
    if (approach != nullptr && approachId == -1)
        delete approach;
    if (glory != nullptr && gloryId == -1)
        delete glory;
}

bool CSpellVisualCelh::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                            int32_t /*height*/, int16_t /*extra*/)
{
    using namespace gateprocession;
    // The order matters: the object enters the registry only once the area is known to be the
    // caster's own, so on any failure here it is unregistered and can simply be deleted. Success
    // fills in m_id.
    if (m_area == nullptr || area != m_area || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    viewport = &area->viewport;
    const POINT point = {x, y};
    AddToArea(area, point, 0, kListSorted);
    m_fixedPosition = ToFixedPoint(point);
    m_targetId = targetId;
    m_sourceId = sourceId;
    // Not a point to fly to but the top left corner of the view that shows the target. A target at
    // (1000, 900) gives (360, 560), and later states add (640, 340) to get the target back.
    m_destination = {x - kTargetCornerOffset.x, y - kTargetCornerOffset.y};
    return true;
}

void CSpellVisualCelh::Update()
{
    using namespace gateprocession;
    // Checked before anything else, so a procession still waiting for its turn can be aborted too.
    if (screensequence::MustAbort(cutSceneAtStart)) {
        Abort();
        return;
    }
    // While the mode is not free this is tried again on each update. Start may remove the object,
    // so nothing follows it.
    if (state == START) {
        if (screensequence::MayRun(*this))
            Start();
        return;
    }
    RunState();
}

// Notes the enemies and the onlookers once, as ids, for the whole procession. Creatures may vanish
// in the meantime, so later steps look each id up again through Held.
void CSpellVisualCelh::Start()
{
    using namespace gateprocession;
    if (m_area != nullptr)
        m_area->GetAllInRange(m_pos, m_includeSelector, ENEMY_RANGE, m_terrainTable, enemies, TRUE, FALSE);
    // Nothing has been changed yet, so giving up needs no restoring beyond leaving the mode.
    if (enemies.IsEmpty()) {
        if (sequenceskeleton::Fizzle(m_area, m_sourceId) != nullptr)
            CGameScreenFlash::Create(0, 0, 0, kListFront, CResourceName(), 0, 100);
        screensequence::LeaveModeIfHeld(*this);
        RemoveAndDelete();
        return;
    }
    state = FADE_OUT;
    m_updateMask = 0;
    sequenceskeleton::HideInterface(m_area);
    interfaceHidden = 1;
    CPtrList around;
    if (m_area != nullptr)
        m_area->GetAllInRange(m_pos, allZeroSelector, ONLOOKER_RANGE, m_terrainTable, around, FALSE, FALSE);
    for (POSITION pos = around.GetHeadPosition(); pos != nullptr;) {
        void* entry = around.GetNext(pos);
        // Enemies are hidden and shown on their own schedule by HideEnemies and RestoreEnemies, so
        // they must not be in both lists.
        if (enemies.Find(entry) != nullptr)
            continue;
        const int32_t nId = IdOf(entry);
        Held held(nId);
        CGameSprite* pCreature = held.Creature();
        if (pCreature == nullptr)
            continue;
        // Read again because the caster's translucency may have changed since construction while
        // the sequence waited. The corner is where ReturnCaster scrolls: a caster at (1000, 900)
        // gives (360, 536).
        if (nId == m_sourceId) {
            savedTranslucency = pCreature->GetDerivedStats().m_translucency;
            casterTranslucency = savedTranslucency;
            casterCorner = {pCreature->m_pos.x - kCasterCornerOffset.x, pCreature->m_pos.y - kCasterCornerOffset.y};
        }
        // Creatures already out of the picture are left out, so that restoring the onlookers does
        // not bring them into view.
        if (pCreature->m_renderActive && pCreature->m_scheduleActive)
            onlookers.AddTail(entry);
    }
}

void CSpellVisualCelh::RunState()
{
    using namespace gateprocession;
    // Read afresh on each update, since the view scrolls between states, whereas corner stays
    // fixed on the target.
    const int32_t viewX = viewport != nullptr ? viewport->viewX : 0;
    const int32_t viewY = viewport != nullptr ? viewport->viewY : 0;
    const POINT corner = m_destination;
    switch (state) {
    case FADE_OUT:
        FadeOut();
        break;
    case DARK_GATE:
        if (WaitDark())
            return;
        OpenGate();
        break;
    case FIGURE_RISES:
        if (WaitLight())
            return;
        state = FIGURE_GROWS;
        phaseTicks = 0;
        Sound(*this, "CELH103");
        if (CSpellVisualCelhPulse* pFigure = Live(figure, figureId)) {
            POINT centre;
            SIZE size;
            FrameOfCell(*pFigure, centre, size);
            // The middle of the view shifted by the frame's centre. With the view at (1000, 500)
            // and a centre of (60, 80) this is (1700, 988).
            pFigure->m_destination = {viewX + 640 + centre.x, viewY + 408 + centre.y};
            pFigure->animating = 1;
            pFigure->SetVisible(1);
        }
        break;
    case FIGURE_GROWS: {
        CSpellVisualCelhPulse* pFigure = Live(figure, figureId);
        // Compared with "greater than" and not equality, because the figure advances its frames in
        // its own Update and one could be passed unseen.
        if (pFigure == nullptr || FrameOf(pFigure) > 27) {
            state = FIGURE_TREMBLES;
            phaseTicks = 0;
        }
        break;
    }
    case FIGURE_TREMBLES: {
        ++phaseTicks;
        // The shaking grows by one unit every four updates. At tick 3 the reach is 0 and the
        // modulus 1, so nothing moves; at tick 20 the offsets run from -5 to 5.
        const int32_t j = phaseTicks / 4;
        const int32_t dy = crt::rand() % (2 * j + 1) - j;
        const int32_t dx = crt::rand() % (2 * j + 1) - j;
        CSpellVisualCelhPulse* pFigure = Live(figure, figureId);
        // The offset is taken from the fixed home and not from the current position, so the figure
        // does not wander off.
        if (pFigure != nullptr)
            MoveTo(*pFigure, POINT{figureHome.x + dx, figureHome.y + dy});
        if (pFigure == nullptr || FrameOf(pFigure) > 57) {
            state = FIGURE_LEAVES;
            phaseTicks = 0;
            m_updateMask = screensequence::RUN_MASK;
            Sound(*this, "CELH204");
            if (pFigure != nullptr) {
                MoveTo(*pFigure, figureHome);
                pFigure->m_updateMask = 0;
                pFigure->SetSpeed(30);
                pFigure->SetDrift(POINT{4096, 3184}, 100);
            }
        }
        break;
    }
    case FIGURE_LEAVES: {
        CSpellVisualCelhPulse* pFigure = Live(figure, figureId);
        // The figure hides itself on arrival, which is the signal that its flight is over.
        if (pFigure == nullptr || pFigure->m_visible == 0) {
            state = DARK_RETURN;
            phaseTicks = 0;
            m_updateMask = 0;
            if (pFigure != nullptr)
                pFigure->SetSpeed(0);
            DarkenView();
        }
        break;
    }
    case DARK_RETURN:
        if (WaitDark())
            return;
        ReturnFigure();
        break;
    case LIGHT_RETURN:
        if (WaitLight())
            return;
        state = FIGURE_STRIKES;
        phaseTicks = 0;
        Sound(*this, "CELH104");
        if (CSpellVisualCelhPulse* pFigure = Live(figure, figureId)) {
            pFigure->animating = 1;
            pFigure->SetVisible(1);
            pFigure->SetSpeed(40);
            pFigure->SetDrift(POINT{0, 0}, 0);
        }
        break;
    case FIGURE_STRIKES: {
        CSpellVisualCelhPulse* pFigure = Live(figure, figureId);
        // Within a state phaseTicks often serves as a mark that a step is done. Here it makes the
        // blow fall once, when the figure, coming from the upper left, has passed the stop point
        // in both directions.
        if (phaseTicks == 0 &&
            (pFigure == nullptr || (pFigure->m_pos.x >= figureStop.x && pFigure->m_pos.y >= figureStop.y))) {
            phaseTicks = 1;
            StrikeFromAbove();
        }
        // The figure flies on past the stop point until it arrives and hides. Until then it leaves
        // its trail.
        if (pFigure == nullptr || pFigure->m_visible == 0) {
            state = AFTER_STRIKE;
            phaseTicks = 0;
            Drop(figure, figureId);
        } else {
            if (railToggle != 0)
                PlaceCell("S091RAIL", kLuminanceDraw, kPlayOnceAndRemove, m_area, pFigure->m_pos, kListFront);
            railToggle ^= 1;
        }
        break;
    }
    case AFTER_STRIKE:
        state = DARK_RIDER;
        DarkenView();
        break;
    case DARK_RIDER:
        if (WaitDark())
            return;
        HatchRider();
        break;
    case SHELL_HATCHES: {
        CSpellVisualCell* pShell = Live(shell, shellId);
        // The shell is followed until it is open far enough, then the waiting rider is shown and
        // set going while the shell plays on.
        if (pShell == nullptr || FrameOf(pShell) > 19) {
            state = RIDER_RISES;
            phaseTicks = 0;
            if (CSpellVisualCell* pRider = Live(rider, riderId)) {
                pRider->animating = 1;
                pRider->SetVisible(1);
            }
        }
        break;
    }
    case RIDER_RISES: {
        CSpellVisualCell* pRider = Live(rider, riderId);
        if (!Ended(pRider)) {
            // The rider is drawn on its own clock: a frame may pass between
            // two updates here, so each moment is taken once it is reached.
            const int16_t frame = FrameOf(pRider);
            if (frame >= 20 && phaseTicks == 0) {
                Sound(*this, "CELH204");
                phaseTicks = 1;
            }
            // The shell doubles as the mark for this step: once it is dropped, the enemies, the
            // light and the sight are not restored a second time.
            if (frame >= 40 && Live(shell, shellId) != nullptr) {
                Drop(shell, shellId);
                RestoreEnemies();
                sequencesupport::ReverseActiveTint();
                RestoreSight();
            }
            if (frame >= 50 && phaseTicks < 2) {
                Sound(*this, "CELH205");
                phaseTicks = 2;
            }
            break;
        }
        state = AFTER_RIDER;
        phaseTicks = 0;
        Drop(rider, riderId);
        for (POSITION pos = enemies.GetHeadPosition(); pos != nullptr;) {
            const int32_t nId = IdOf(enemies.GetNext(pos));
            Held held(nId);
            if (CGameSprite* pCreature = held.Creature()) {
                pCreature->SetSequence(kStrikeSequence);
                // Each enemy is turned to one of 16 random directions, 0 to 15.
                pCreature->SetDirection(static_cast<int16_t>(crt::rand() % 16));
            }
        }
        break;
    }
    case AFTER_RIDER:
        state = DARK_SUN;
        m_updateMask = 0;
        // The view travels while it darkens, and RaiseSun stops the scroll wherever it has got to
        // once the dark is reached.
        ScrollView(viewX - 1280, viewY + 1224, 12);
        DarkenView();
        break;
    case DARK_SUN:
        if (WaitDark())
            return;
        RaiseSun();
        break;
    case SUN_CLIMBS: {
        CSpellVisualCell* pSun = Live(sun, sunId);
        if (pSun != nullptr)
            MoveTo(*pSun, POINT{pSun->m_pos.x + 4, pSun->m_pos.y - 3});
        // Both directions must be reached. RaiseSun starts the sun 320 left of and 204 below this
        // point, so at 4 across and 3 up it needs 80 and 68 updates; it stops after 80, 36 above
        // the point.
        if (pSun == nullptr || (pSun->m_pos.x >= m_pos.x && pSun->m_pos.y <= m_pos.y)) {
            state = APPROACH;
            phaseTicks = 0;
            MoveTo(*this, POINT{viewX + 400, viewY + 500});
            // The member is cleared before the placement because a cell that cannot be placed
            // deletes itself. A pointer left here would be deleted again by the destructor.
            if (approach != nullptr && approachId == -1) {
                CSpellVisualCell* pApproach = approach;
                approach = nullptr;
                if (pApproach->PlaceInArea(m_area, m_pos, 0, kListFront, CResourceName(), kChannel, 0, 1)) {
                    approach = pApproach;
                    approachId = pApproach->GetId();
                }
            }
            Sound(*this, "CELH302");
            // The first two drops, which have random speeds, stay active until EndGlory drops them
            // all.
            for (int i = 2; i < DROP_COUNT; ++i)
                if (CGameSparkleDrift* pDrop = Live(drops[i], dropIds[i]))
                    pDrop->m_active = 0;
        }
        break;
    }
    case APPROACH: {
        CSpellVisualCell* pApproach = Live(approach, approachId);
        // The glory starts while the approach is still playing, so the two overlap. It is handed
        // over in the same way as the approach.
        if (phaseTicks == 0 && (pApproach == nullptr || FrameOf(pApproach) > 39)) {
            if (glory != nullptr && gloryId == -1) {
                CSpellVisualCell* pGlory = glory;
                glory = nullptr;
                if (pGlory->PlaceInArea(m_area, POINT{m_pos.x + 70, m_pos.y - 30}, 0, kListSorted, CResourceName(),
                                        kChannel, 0, 1)) {
                    glory = pGlory;
                    gloryId = pGlory->GetId();
                }
            }
            Sound(*this, "CELH303");
            phaseTicks = 1;
        }
        if (Ended(pApproach)) {
            state = GLORY;
            phaseTicks = 0;
            Drop(approach, approachId);
        }
        break;
    }
    case GLORY: {
        CSpellVisualCell* pGlory = Live(glory, gloryId);
        const int16_t frame = FrameOf(pGlory);
        // Needs a mark of its own, because phaseTicks already stands for the jolt at frame 120.
        if (pGlory != nullptr && frame >= 60 && glorySoundPlayed == 0) {
            glorySoundPlayed = 1;
            Sound(*this, "CELH304");
        }
        if (pGlory != nullptr && frame >= 120 && phaseTicks == 0) {
            phaseTicks = 1;
            MoveTo(*this, POINT{viewX, viewY});
            // A jolt: the view jumps 40 right and 30 up, then scrolls back to where it was. viewX
            // and viewY were read before the jump, so they still name the old place.
            if (viewport != nullptr)
                viewport->SetViewPosition(viewX + 40, viewY - 30, TRUE);
            ScrollView(viewX, viewY, 8);
            Sound(*this, "MOP504");
            CGameScreenFlash::Create(128, 128, 255, kListFront, CResourceName(), 0, 100);
        }
        if (Ended(pGlory))
            EndGlory();
        break;
    }
    case LIGHT_ARROWS:
        if (WaitLight())
            return;
        state = ARROWS_FALL;
        phaseTicks = 0;
        // RaiseSun placed the arrows over the target while the view was elsewhere, so the view has
        // to be there before they are shown.
        if (viewport != nullptr)
            viewport->SetViewPosition(corner.x, corner.y, TRUE);
        if (CSpellVisualCell* pArrows = Live(arrows, arrowsId)) {
            pArrows->animating = 1;
            pArrows->SetVisible(1);
        }
        Sound(*this, "CELH306");
        break;
    case ARROWS_FALL: {
        CSpellVisualCell* pArrows = Live(arrows, arrowsId);
        if (phaseTicks == 0 && (pArrows == nullptr || FrameOf(pArrows) > 15)) {
            phaseTicks = 1;
            for (POSITION pos = enemies.GetHeadPosition(); pos != nullptr;) {
                Held held(IdOf(enemies.GetNext(pos)));
                if (CGameSprite* pCreature = held.Creature())
                    pCreature->SetSequence(kStrikeSequence);
            }
        }
        if (Ended(pArrows)) {
            state = AFTER_ARROWS;
            phaseTicks = 0;
            Drop(arrows, arrowsId);
        }
        break;
    }
    case AFTER_ARROWS:
        state = DARK_MOVIE;
        m_updateMask = screensequence::RUN_MASK;
        ScrollView(viewX, viewY - 816, 10);
        DarkenView();
        DimSight();
        break;
    case DARK_MOVIE:
        if (WaitDark())
            return;
        PlaceBlast();
        break;
    case MOVIE:
        // The pointer being shown again is taken as the end of the movie. This wait has no limit
        // of its own, unlike the waits for light and dark.
        if (!sequenceskeleton::PointerShown())
            break;
        state = BLAST;
        phaseTicks = 0;
        if (g_pSpellVisualMode != nullptr)
            g_pSpellVisualMode->ClearViewport(viewport);
        if (viewport != nullptr)
            viewport->SetViewPosition(corner.x, corner.y, TRUE);
        MoveTo(*this, POINT{corner.x + 320, corner.y + 204});
        sequencesupport::ReverseActiveTint();
        if (CSpellVisualCell* pBlast = Live(blast, blastId)) {
            pBlast->animating = 1;
            pBlast->SetVisible(1);
        }
        CGameScreenShake::Create(m_area, 0, 20, m_pos.x, m_pos.y, 0, CResourceName(), 0, 100,
                                 GameTime() + 150);
        ModeSound(m_area, "CELH405");
        break;
    case BLAST: {
        CSpellVisualCell* pBlast = Live(blast, blastId);
        // PlaceBlast sets the count to 1000. The pulses start once it has fallen to 998, and the
        // blast is dropped at 997.
        if (phaseTicks == 0 && (pBlast == nullptr || pBlast->repeatCount < 999)) {
            phaseTicks = 1;
            // Taken again just before the pulses, so that they start from the display's present
            // values and an abort during them returns to those.
            sequenceskeleton::SaveCorrections(savedGamma, savedBrightness);
            CGameScreenBrightnessPulse::Create(m_area, 2, 2, savedBrightness, savedBrightness, 32, 1, CResourceName(),
                                               0, 100, 0, 0);
            CGameScreenPulse::Create(m_area, 2, 2, savedGamma, savedGamma, 32, 1, CResourceName(), 0, 100, 0, 0);
        }
        if (pBlast == nullptr || pBlast->repeatCount < 998) {
            Drop(blast, blastId);
            state = DELIVERY;
            phaseTicks = 0;
            for (POSITION pos = onlookers.GetHeadPosition(); pos != nullptr;) {
                const int32_t nId = IdOf(onlookers.GetNext(pos));
                // The caster is among the onlookers but stays hidden here, because ReturnCaster
                // fades it in.
                if (nId != m_sourceId)
                    Restore(nId);
            }
            RestoreSight();
            ModeSound(m_area, "CELH406");
        }
        break;
    }
    case DELIVERY:
        // The count is raised before the test, so 32 updates pass and the effects go out on the
        // 33rd.
        if (++phaseTicks <= kDeliveryWait)
            break;
        // The state is changed before the loop, so the delivery is made once.
        state = CASTER_RETURNS;
        phaseTicks = 0;
        for (POSITION pos = enemies.GetHeadPosition(); pos != nullptr;)
            sequenceskeleton::DeliverDamage(*this, m_area, IdOf(enemies.GetNext(pos)), m_pos.x, m_pos.y);
        break;
    default:
        ReturnCaster();
        break;
    }
}

void CSpellVisualCelh::FadeOut()
{
    using namespace gateprocession;
    {
        // The inner block lets go of the caster before the onlookers, the caster among them, are
        // hidden one by one below.
        Held held(m_sourceId);
        CGameSprite* pCaster = held.Creature();
        if (pCaster != nullptr && !sequencesupport::IsLivingCreature(pCaster)) {
            // The abort ends it on the next update.
            cutSceneAtStart = -1;
            return;
        }
        // Clamped so that the value still fits the byte: 254 + 3 becomes 255, not 1.
        casterTranslucency = std::min(casterTranslucency + kFadeOutStep, kInvisible);
        if (pCaster != nullptr)
            pCaster->GetDerivedStats().m_translucency = static_cast<uint8_t>(casterTranslucency);
        if (casterTranslucency < kInvisible)
            return;
        state = DARK_GATE;
        m_updateMask = screensequence::RUN_MASK;
        if (pCaster != nullptr) {
            pCaster->m_renderActive = FALSE;
            pCaster->ClearPath();
            pCaster->CancelPathSearch();
            pCaster->MoveToBackList();
        }
    }
    DarkenView();
    const int32_t viewX = viewport != nullptr ? viewport->viewX : 0;
    const int32_t viewY = viewport != nullptr ? viewport->viewY : 0;
    if (CZvVtxScreenWorld* pWorld = WorldScreen()) {
        pWorld->SuspendViewFollow(0);
        // Abort gives the view back only when this is set.
        viewTaken = 1;
    }
    ScrollView(viewX - 1280, viewY - 816, 18);
    // With the interface hidden the picture takes the full height of 800 instead of 727. Finish
    // and Abort set the standard view again.
    if (viewport != nullptr)
        viewport->SetViewRect(kWholeScreen);
    for (POSITION pos = onlookers.GetHeadPosition(); pos != nullptr;)
        Hide(IdOf(onlookers.GetNext(pos)));
    DimSight();
    ModeSound(m_area, "CELH102");
}

// Runs in full darkness: stops the scroll, sets up the gate and the still hidden figure around the
// middle of the view, and then reverses the tint so that the light returns. FIGURE_RISES waits for
// that light before showing the figure.
void CSpellVisualCelh::OpenGate()
{
    using namespace gateprocession;
    state = FIGURE_RISES;
    phaseTicks = 0;
    m_updateMask = 0;
    EndScroll(viewport);
    const int32_t viewX = viewport != nullptr ? viewport->viewX : 0;
    const int32_t viewY = viewport != nullptr ? viewport->viewY : 0;
    MoveTo(*this, POINT{viewX + 640, viewY + 400});

    auto* pGate = new CSpellVisualCell(CResourceName("S091GATE"), 0, kPlainDraw, 0, 0, kPlayRepeated);
    pGate->animating = 0;
    pGate->m_updateMask = 255;
    pGate->useGlobalTint = 1;
    if (pGate->PlaceInArea(m_area, POINT{viewX + 320, viewY + 410}, 134, kListSorted, CResourceName(), kChannel, 0,
                           1)) {
        gate = pGate;
        gateId = pGate->GetId();
    }

    // The point around which the figure trembles and to which it is returned before it flies off.
    figureHome = {m_pos.x, m_pos.y + 100};
    auto* pFigure = new CSpellVisualCelhPulse(CResourceName("S091DEVA"), 0, kLuminanceDraw, 0, 0, kPlayOnce, 3, 0,
                                              50, 10);
    pFigure->animating = 0;
    pFigure->SetVisible(0);
    // If it cannot be placed it has deleted itself. The member stays null and the figure's states
    // pass straight through.
    if (pFigure->PlaceInArea(m_area, figureHome, 0, kListFront, CResourceName(), kChannel, 0, 1)) {
        figure = pFigure;
        figureId = pFigure->GetId();
    }

    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->ClearViewport(viewport);
    sequencesupport::ReverseActiveTint();
}

// Brings the view back to the target and reuses the same figure object with another cell for the
// strike. It stays hidden until LIGHT_RETURN sees the light come back.
void CSpellVisualCelh::ReturnFigure()
{
    using namespace gateprocession;
    state = LIGHT_RETURN;
    phaseTicks = 0;
    m_updateMask = screensequence::RUN_MASK;
    Drop(gate, gateId);
    EndScroll(viewport);
    const POINT corner = m_destination;
    if (viewport != nullptr)
        viewport->SetViewPosition(corner.x, corner.y, TRUE);
    if (CSpellVisualCelhPulse* pFigure = Live(figure, figureId)) {
        pFigure->SetCellResource(CResourceName("S091DVAT"));
        // Held at zero near the area's edge: a corner at (20, 500) puts the figure at (0, 470),
        // not at x = -20.
        MoveTo(*pFigure, POINT{std::max<int32_t>(0, corner.x - 40), std::max<int32_t>(0, corner.y - 30)});
        // With a limit of zero the count of images no longer grows while the figure moves.
        pFigure->maxImages = 0;
        POINT centre;
        SIZE size;
        FrameOfCell(*pFigure, centre, size);
        pFigure->m_destination = {corner.x + 640 + centre.x, corner.y + 408 + centre.y};
        // The position at which StrikeFromAbove is called, shifted by half the frame. With the
        // corner at (1000, 800) and a frame of 200 by 100 it is (1220, 954).
        figureStop = {corner.x + 320 - size.cx / 2, corner.y + 204 - size.cy / 2};
    }
    sequencesupport::ReverseActiveTint();
    RestoreSight();
}

void CSpellVisualCelh::StrikeFromAbove()
{
    using namespace gateprocession;
    for (POSITION pos = enemies.GetHeadPosition(); pos != nullptr;) {
        const int32_t nId = IdOf(enemies.GetNext(pos));
        POINT at = {0, 0};
        int32_t height = 0;
        {
            Held held(nId);
            CGameSprite* pCreature = held.Creature();
            // An enemy that has gone is skipped. An object that is no creature still gets the hit
            // cell, but no change of sequence.
            if (held.Get() == nullptr)
                continue;
            at = held.Get()->m_pos;
            height = held.Get()->m_height;
            if (pCreature != nullptr)
                pCreature->SetSequence(kStrikeSequence);
        }
        auto* pHit = new CSpellVisualCell(CResourceName("S091SMHT"), 0, kLuminanceDraw, 0, 0, kPlayOnceAndRemove);
        // Placed after the enemy has been let go and not kept as a child, since its end mode
        // removes it.
        pHit->PlaceInArea(m_area, at, height, kListFront, CResourceName(), kChannel, 0, 1);
    }
    CGameScreenFlash::Create(255, 255, 255, kListFront, CResourceName(), 0, 100);
    CGameScreenShake::Create(m_area, 0, 20, m_pos.x, m_pos.y, 0, CResourceName(), 0, 100, 0);
}

void CSpellVisualCelh::HatchRider()
{
    using namespace gateprocession;
    state = SHELL_HATCHES;
    phaseTicks = 0;
    // The enemies stay hidden until the shell is dropped in RIDER_RISES.
    HideEnemies();
    DimSight();
    MoveTo(*this, POINT{m_destination.x + 640, m_destination.y + 340});
    // The rider waits, hidden, in the front list while the shell plays behind it at the same
    // point. SHELL_HATCHES shows the rider.
    rider = PlaceCell("S091PHNX", kPlainDraw, kPlayOnceAndHide, m_area, m_pos, kListFront, false, &riderId);
    shell = PlaceCell("S091HTCH", kLuminanceDraw, kPlayOnceAndHide, m_area, m_pos, kListBack, true, &shellId);
    ModeSound(m_area, "CELH203");
}

// Runs in darkness and prepares what the next states use: the arrows hidden at the target, the sun
// in view, and the approach and the glory built but not yet placed. No tint is reversed here, so
// the sun climbs over the darkened area.
void CSpellVisualCelh::RaiseSun()
{
    using namespace gateprocession;
    state = SUN_CLIMBS;
    phaseTicks = 0;
    EndScroll(viewport);
    HideEnemies();
    DimSight();
    const POINT corner = m_destination;
    const int32_t viewX = viewport != nullptr ? viewport->viewX : 0;
    const int32_t viewY = viewport != nullptr ? viewport->viewY : 0;
    arrows = PlaceCell("S091ARRS", kLuminanceDraw, kPlayOnceAndHide, m_area, POINT{corner.x + 640, corner.y + 400},
                       kListFront, false, &arrowsId);
    // This is the point the sun has to reach. It starts 320 to the left and 204 below.
    MoveTo(*this, POINT{viewX + 320, viewY + 592});
    sun = PlaceCell("S091ASUN", kPlainDraw, kPlayRepeated, m_area, POINT{m_pos.x - 320, m_pos.y + 204}, kListFront,
                    true, &sunId);
    Sound(*this, "DBOLT03");
    approach = new CSpellVisualCell(CResourceName("S091APPR"), 0, kLuminanceDraw, 0, 0, kPlayOnceAndHide);
    // An id of -1 beside a set pointer marks a cell that is still the sequence's own. Live would
    // forget it, so the states that place it test the pointer directly.
    approachId = -1;
    glory = new CSpellVisualCell(CResourceName("S091GRLY"), 0, kPlainDraw, 0, 0, kPlayOnce);
    gloryId = -1;
    for (int i = 0; i < DROP_COUNT; ++i) {
        auto* pDrop = new CGameSparkleDrift(640, 408, 2, 1, 25);
        // The first two get random speeds, 100 to 200 to the right and 75 to 150 upward. The rest
        // share one speed of 20 and -15, the same slope as the sun's 4 and -3.
        if (i < 2) {
            pDrop->m_velX = 100 + crt::rand() % 101;
            pDrop->m_velY = -(75 + crt::rand() % 76);
        } else {
            pDrop->m_velX = 20;
            pDrop->m_velY = -15;
        }
        const int32_t y = viewY + crt::rand() % 408;
        const int32_t x = viewX + crt::rand() % 640;
        if (pDrop->Place(m_area, x, y, 0, kListBack)) {
            drops[i] = pDrop;
            dropIds[i] = pDrop->GetId();
        }
    }
}

// Clears away the sun's scene and returns the view, light, enemies and sight to the target area,
// ready for the arrows. LIGHT_ARROWS then waits for the light.
void CSpellVisualCelh::EndGlory()
{
    using namespace gateprocession;
    state = LIGHT_ARROWS;
    phaseTicks = 0;
    Drop(sun, sunId);
    Drop(glory, gloryId);
    for (int i = 0; i < DROP_COUNT; ++i)
        Drop(drops[i], dropIds[i]);
    EndScroll(viewport);
    const POINT corner = m_destination;
    if (viewport != nullptr)
        viewport->SetViewPosition(corner.x, corner.y, TRUE);
    MoveTo(*this, POINT{corner.x + 320, corner.y + 204});
    sequencesupport::ReverseActiveTint();
    RestoreEnemies();
    RestoreSight();
    CGameScreenShake::Create(m_area, 0, 10, m_pos.x, m_pos.y, 0, CResourceName(), 0, 100,
                             GameTime() + 45);
}

void CSpellVisualCelh::PlaceBlast()
{
    using namespace gateprocession;
    state = MOVIE;
    auto* pBlast = new CSpellVisualCell(CResourceName("S091BLST"), 0, kLuminanceDraw, 0, 0, kStartLoopEnd);
    // Set so high that the loop outlasts its use. The BLAST state times itself by how far the
    // count has fallen and drops the cell long before zero.
    pBlast->repeatCount = 1000;
    pBlast->phaseLength = 1;
    pBlast->animating = 0;
    pBlast->SetVisible(0);
    if (pBlast->PlaceInArea(m_area, POINT{m_destination.x + 640, m_destination.y + 340}, 0, kListFront,
                            CResourceName(), kChannel, 0, 1)) {
        blast = pBlast;
        blastId = pBlast->GetId();
    }
    // The blast is placed, hidden and still, before the movie starts, so that the MOVIE state only
    // has to set it going afterwards.
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->PlayMovie(CResourceName("DRAGON"), FALSE, 1, 0);
}

void CSpellVisualCelh::ReturnCaster()
{
    using namespace gateprocession;
    // 75 updates pass in waiting, the 76th starts the scroll to the caster, and the fade begins on
    // the 77th.
    if (phaseTicks < kReturnWait) {
        ++phaseTicks;
        return;
    }
    if (phaseTicks == kReturnWait) {
        phaseTicks = kReturnWait + 1;
        m_updateMask = 0;
        ScrollView(casterCorner.x, casterCorner.y, kReturnScrollSpeed);
        return;
    }
    {
        Held held(m_sourceId);
        if (CGameSprite* pCaster = held.Creature()) {
            // A caster that has died meanwhile is not put back in the front list, though its
            // translucency is still restored.
            if (sequencesupport::IsLivingCreature(pCaster) && !pCaster->m_renderActive) {
                pCaster->MoveToFrontList();
                pCaster->m_renderActive = TRUE;
            }
            // Stops exactly at the saved value, which the test below relies on. From 255 back to
            // 100 takes 78 updates, the last step being cut from 2 to 1.
            casterTranslucency = std::max(casterTranslucency - kFadeInStep, savedTranslucency);
            pCaster->GetDerivedStats().m_translucency = static_cast<uint8_t>(casterTranslucency);
        } else {
            // Without a caster there is nothing to fade, so the procession finishes on this
            // update.
            casterTranslucency = savedTranslucency;
        }
    }
    if (casterTranslucency == savedTranslucency)
        Finish();
}

// The ordinary end. Onlookers, sight and light were restored on the way, so only the view, the
// interface and the mode are left to give back.
void CSpellVisualCelh::Finish()
{
    using namespace gateprocession;
    if (viewport != nullptr)
        viewport->SetViewRect(kStandardView);
    enemies.RemoveAll();
    onlookers.RemoveAll();
    sequenceskeleton::ReturnView();
    viewTaken = 0;
    sequenceskeleton::ShowInterface(m_area);
    interfaceHidden = 0;
    screensequence::LeaveModeIfHeld(*this);
    RemoveAndDelete();
}

// Can come in any state, so it undoes only what has been done by then, judged by the state and the
// flags. Removing the object has to come last.
void CSpellVisualCelh::Abort()
{
    using namespace gateprocession;
    for (POSITION pos = onlookers.GetHeadPosition(); pos != nullptr;)
        Restore(IdOf(onlookers.GetNext(pos)));
    // Hidden by the rider's or the sun's darkness, the enemies would
    // otherwise stay out of the picture for good.
    RestoreEnemies();
    // Still waiting for the mode it has changed nothing: the sight range and
    // the corrections may be another sequence's now.
    if (state != START) {
        RestoreSight();
        sequenceskeleton::RestoreCorrections(savedGamma, savedBrightness);
        Held held(m_sourceId);
        if (CGameSprite* pCaster = held.Creature()) {
            if (!pCaster->m_renderActive) {
                pCaster->MoveToFrontList();
                pCaster->m_renderActive = TRUE;
            }
            pCaster->GetDerivedStats().m_translucency = static_cast<uint8_t>(savedTranslucency);
        }
    }
    // FadeOut widens the view and starts the first darkness just as it leaves FADE_OUT, so up to
    // that state there is neither to undo.
    if (state > FADE_OUT && viewport != nullptr)
        viewport->SetViewRect(kStandardView);
    // A darkness of the procession's own would otherwise hold for good.
    if (state > FADE_OUT)
        sequencesupport::ReverseActiveTint();
    sequenceskeleton::GiveBackViewAndInterface(m_area, viewTaken, interfaceHidden);
    enemies.RemoveAll();
    onlookers.RemoveAll();
    screensequence::LeaveModeIfHeld(*this);
    // Most children never end by themselves.
    RemoveChildren();
    RemoveAndDelete();
}

// Drop copes with children that are missing, gone, or built but not placed. It also clears the
// approach and the glory, so the destructor does not delete them again.
void CSpellVisualCelh::RemoveChildren()
{
    using namespace gateprocession;
    Drop(gate, gateId);
    Drop(figure, figureId);
    Drop(shell, shellId);
    Drop(rider, riderId);
    Drop(sun, sunId);
    Drop(approach, approachId);
    Drop(glory, gloryId);
    Drop(arrows, arrowsId);
    for (int i = 0; i < DROP_COUNT; ++i)
        Drop(drops[i], dropIds[i]);
    Drop(blast, blastId);
}

// True while the procession must go on waiting. It ends when the light has fallen to zero or the
// limit is passed, and at once when there is no tint or viewport to watch.
bool CSpellVisualCelh::WaitDark()
{
    ++phaseTicks;
    return sequencesupport::ActiveTint() != nullptr && viewport != nullptr && viewport->lightingOverride != 0 &&
           phaseTicks <= gateprocession::kMostWait;
}

// The opposite wait: true as long as the view is still darker than the light the tint began with.
// A tint that has gone also ends it.
bool CSpellVisualCelh::WaitLight()
{
    ++phaseTicks;
    CGameScreenTint* pTint = sequencesupport::ActiveTint();
    return pTint != nullptr && viewport != nullptr &&
           sequencesupport::Luminance(pTint->initialLight) > sequencesupport::Luminance(viewport->lightingOverride) &&
           phaseTicks <= gateprocession::kMostWait;
}

// Starts a tint from the present light that lowers each channel by 3 a step, so a full 255 is dark
// after 85 steps, within what WaitDark allows.
void CSpellVisualCelh::DarkenView()
{
    using namespace gateprocession;
    const COLORREF light = viewport != nullptr ? viewport->GetGlobalLighting() : CVantorix::NoLight;
    CGameScreenTint::Create(m_area, 0, 1, light, 0, light, kDarkenStep, kDarkenStep, kDarkenStep, CResourceName(), 0,
                            100, 0, -1, -1, 0, 1);
}

void CSpellVisualCelh::DimSight()
{
    using namespace gateprocession;
    if (sight == nullptr)
        return;
    sequenceskeleton::SetSightRange(*sight, kDimSight);
}

void CSpellVisualCelh::RestoreSight()
{
    if (sight == nullptr)
        return;
    sequenceskeleton::SetSightRange(*sight, savedSightRange);
}

void CSpellVisualCelh::HideEnemies()
{
    for (POSITION pos = enemies.GetHeadPosition(); pos != nullptr;)
        gateprocession::Hide(gateprocession::IdOf(enemies.GetNext(pos)));
    // Tells RestoreEnemies that there is something to undo.
    enemiesHidden = 1;
}

void CSpellVisualCelh::RestoreEnemies()
{
    // Called from the rider's scene, from EndGlory and from Abort. Without this test enemies that
    // the procession had not hidden would be shown as well.
    if (enemiesHidden == 0)
        return;
    for (POSITION pos = enemies.GetHeadPosition(); pos != nullptr;)
        gateprocession::Restore(gateprocession::IdOf(enemies.GetNext(pos)));
    enemiesHidden = 0;
}
