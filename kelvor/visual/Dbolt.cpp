// The sky bolt: a storm gathers above the view, the bolt strikes and rages
// at the bottom of it, and the view comes back down before the spell's
// effects reach the target. Game tick only (registry thread 0); Render runs
// inside the area's draw.
#include "visual/SpellVisualSequences.h"

#include <algorithm>

#include "area/CGameArea.h"
#include "area/CVisibility.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/CParticle.h"
#include "projectile/ZvGlobals.h"
#include "video/DkVidImage.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSkeleton.h"
#include "visual/SequenceSupport.h"

namespace skybolt {

constexpr int32_t kStartLoopEnd = 3;
constexpr int32_t kLoopTimes = 2;
constexpr uint8_t kSequencesPerPhase = 1;
constexpr uint8_t kListSorted = 0;
constexpr uint8_t kListBack = 1;
constexpr uint8_t kListFront = 2;
constexpr int32_t kChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr int32_t kPlainDraw = 1;

// The view's corner lies this far up and left of the target point.
constexpr int32_t kViewOffsetX = 640;
constexpr int32_t kViewOffsetY = 204;
constexpr COLORREF kBlack = 0;
constexpr int32_t kDarkenStep = -4;

constexpr int32_t kPanUpStep = 16;
constexpr int16_t kPanUpUpdates = 64;
constexpr int16_t kGatherUpdates = 96;
constexpr int16_t kCloudsStayInView = 40;
constexpr int16_t kGreatCloudArrives = 65;
constexpr int16_t kStrikeGathers = 60;
constexpr int16_t kJitterStart = 64;
constexpr int16_t kRageUpdates = 96;
constexpr int16_t kGreatCloudGone = 30;
constexpr int16_t kPartUpdates = 64;
constexpr int32_t kPanDownStep = 64;
constexpr int16_t kPanDownUpdates = 16;
constexpr int32_t kBoltRise = 12;
constexpr int32_t kBoltWander = 16;

constexpr int32_t kCloudSpreadY = 407;
constexpr uint8_t kCloudImages = 3;
constexpr uint16_t kDropColours = 2;
constexpr uint16_t kDropMode = 1;
constexpr uint16_t kDropBurst = 25;

// Update compares these by order: an abort is accepted while state < END, and state < PAN_DOWN
// means that the darkness has not been lifted yet. A new state has to fit both tests.
enum : uint8_t { START, PAN_UP, GATHER, FLICKER, INTRO, RAGE, PART, PAN_DOWN, END };

using sequencesupport::Held;
using sequencesupport::IsPartyMember;

// x % n for a drawn number; an empty range gives 0 (the number is still
// drawn).
int32_t Within(int32_t drawn, int32_t n)
{
    // Without a viewport the view rectangle is empty and n is 0, so the test also prevents a
    // division by zero.
    return n > 0 ? drawn % n : 0;
}

using sequencesupport::Live;

} // namespace skybolt

// Shared by all bolts and not reset when one begins, so a bolt enters RAGE in whichever phase the
// previous one left.
uint8_t CSpellVisualDbolt::jitterPhase = 0;

CSpellVisualDbolt::CSpellVisualDbolt(const CResourceName& cell)
    : CSpellVisualCell(cell, 0, DRAW_LUMINANCE, 0, 0, skybolt::kStartLoopEnd)
{
    m_visible = 0;
    repeatCount = LOOP_COUNT;
    phaseLength = skybolt::kSequencesPerPhase;
    m_updateMask = 0;
    std::fill(std::begin(dropIds), std::end(dropIds), -1);
    cutSceneAtStart = screensequence::CutSceneFlag();
}

CSpellVisualDbolt::~CSpellVisualDbolt()
{
    // Never placed, the great cloud is still the bolt's alone.
    if (greatCloud != nullptr && greatCloudId == -1)
        delete greatCloud;
}

bool CSpellVisualDbolt::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace skybolt;
    if (!PlaceInArea(area, POINT{x, y}, 0, kListSorted, CResourceName(), kChannel, 0, 1))
        return false;
    m_sourceId = sourceId;
    m_targetId = targetId;
    m_destination = {x, y};
    savedSightRange = m_area->visibility.sightRange;
    return true;
}

void CSpellVisualDbolt::Render(CGameArea* area, CDisplayMode* mode, int32_t surface)
{
    if (m_visible != 0)
        CSpellVisualCell::Render(area, mode, surface);
    // The flash shows on the one draw after an update that lit it.
    if (flash != nullptr)
        flash->SetVisible(0);
}

void CSpellVisualDbolt::Update()
{
    using namespace skybolt;
    if (state < END && screensequence::MustAbort(cutSceneAtStart)) {
        // The end still runs, on the next update: the target gets the
        // effects and everything taken is given back.
        // The darkness of the set-up would otherwise hold for good: it
        // lifts before the parting of the clouds only.
        if (setUpDone != 0 && state < PAN_DOWN)
            sequencesupport::ReverseActiveTint();
        state = END;
        // Needed even when nothing was set up: Update tests setUpDone before END, so with 0 here
        // the next update would go into SetUp and darken the screen instead of reaching Finish.
        setUpDone = 1;
        SetVisible(0);
        RestoreSight();
        return;
    }
    if (state == START) {
        if (screensequence::MayRun(*this)) {
            state = PAN_UP;
            m_updateMask = 0;
        }
        return;
    }
    if (setUpDone == 0) {
        SetUp();
        return;
    }
    if (state == END) {
        Finish();
        return;
    }

    // The bolt's animation stands still while it is hidden. INTRO depends on this call, because it
    // waits for the cell to pass on to sequence 1.
    if (m_visible != 0)
        CSpellVisualCell::Update();
    const RECT view = viewport != nullptr ? viewport->GetWorldViewRect() : RECT{0, 0, 0, 0};
    RunState(view);
    // Counted after the state has run, so a state that sets phaseTicks to 0 on leaving hands its
    // successor a first value of 1.
    ++phaseTicks;
}

void CSpellVisualDbolt::SetUp()
{
    using namespace skybolt;
    if (sequenceskeleton::TintWait())
        return;
    setUpDone = 1;
    PlaySound(CResourceName("DBOLT03"), 0, 0, kChannel, 0, kSoundRange);
    const COLORREF light = viewport != nullptr ? viewport->GetGlobalLighting() : CVantorix::NoLight;
    CGameScreenTint::Create(m_area, 0, 1, light, kBlack, light, kDarkenStep, kDarkenStep, kDarkenStep,
                            CResourceName(), 0, 100, 0, -1, -1, 0, 1);
    sequenceskeleton::BorrowView(m_destination, POINT{kViewOffsetX, kViewOffsetY});
    viewTaken = 1;
    // The row to which PAN_DOWN returns: for a target at y 1500 it is 1296.
    homeViewY = m_destination.y - kViewOffsetY;
}

void CSpellVisualDbolt::RunState(const RECT& view)
{
    using namespace skybolt;
    const int32_t nWidth = view.right - view.left;
    const int32_t nHeight = view.bottom - view.top;
    switch (state) {
    case PAN_UP: {
        if (viewport != nullptr)
            viewport->SetViewPosition(view.left, std::max<int32_t>(view.top - kPanUpStep, 0), TRUE);
        const RECT moved = viewport != nullptr ? viewport->GetWorldViewRect() : view;
        // Tests the view as it stands after the move, since the clamp to 0 can stop it at the top
        // of the area well before the count runs out. Without a viewport the rectangle is all
        // zeros and the pan ends at once.
        if (phaseTicks >= kPanUpUpdates || moved.top <= 0)
            LeavePanUp(moved);
        break;
    }
    case GATHER: {
        // The speed falls from 95 at tick 1 to 0 at tick 96, so clouds and drops come to rest just
        // as FLICKER begins.
        const int32_t v = kGatherUpdates - phaseTicks;
        for (int i = 0; i < CLOUD_COUNT; ++i)
            if (CSpellVisualDrift* pCloud = Live(clouds[i], cloudIds[i])) {
                pCloud->velX = 0;
                pCloud->velY = v;
            }
        for (int i = 0; i < DROP_COUNT; ++i)
            if (CGameSparkleDrift* pDrop = Live(drops[i], dropIds[i])) {
                pDrop->m_velX = 0;
                pDrop->m_velY = v;
            }
        if (phaseTicks >= kGatherUpdates) {
            state = FLICKER;
            phaseTicks = 0;
            if (g_pSpellVisualMode != nullptr)
                g_pSpellVisualMode->PlaySoundAt(CResourceName("CHAIN03"), m_area, 0, 0, 0, 0, kChannel, kSoundRange);
        } else if (phaseTicks == kCloudsStayInView) {
            for (int i = 0; i < CLOUD_COUNT; ++i)
                if (CSpellVisualDrift* pCloud = Live(clouds[i], cloudIds[i]))
                    pCloud->reenter = 0;
        } else if (phaseTicks == kGreatCloudArrives) {
            if (greatCloud != nullptr && greatCloudId == -1) {
                CSpellVisualCell* pCloud = greatCloud;
                // Cleared before placement: if that fails, the sequence goes on without the great
                // cloud, as the later Live calls then give null.
                greatCloud = nullptr;
                if (pCloud->PlaceInArea(m_area, POINT{view.left + nWidth / 2, view.top}, 0, kListFront,
                                        CResourceName(), kChannel, 0, 1)) {
                    greatCloud = pCloud;
                    greatCloudId = pCloud->GetId();
                }
            }
        } else if (phaseTicks > kGreatCloudArrives) {
            if (CSpellVisualCell* pCloud = Live(greatCloud, greatCloudId)) {
                // Sinks by half the remaining speed, 15 pixels at tick 66 and 0 at tick 95, which
                // makes 225 in all. RAGE later lifts it by 210.
                pCloud->m_pos.y += v / 2;
                pCloud->m_fixedPosition = ToFixedPoint(pCloud->m_pos);
            }
        }
        break;
    }
    case FLICKER:
        // Lit on about one update in three. Render hides it again after a draw, so no branch is
        // needed here to put it out.
        if (crt::rand() % 3 == 0)
            if (CSpellVisualCell* pFlash = Live(flash, flashId))
                pFlash->SetVisible(1);
        if (phaseTicks > kStrikeGathers) {
            PlaySound(CResourceName("DBOLT05"), 0, 0, kChannel, 0, kSoundRange);
            // The bottom middle of the view: 1280 by 727 at (100, 0) gives (740, 727). homeX keeps
            // this x as the column to which the jitter returns.
            m_pos = {view.left + nWidth / 2, view.top + nHeight};
            m_fixedPosition = ToFixedPoint(m_pos);
            state = INTRO;
            SetVisible(1);
            homeX = m_pos.x;
            phaseTicks = 0;
            jitter = kJitterStart;
            if (CSpellVisualCell* pFlash = Live(flash, flashId))
                pFlash->SetVisible(1);
            m_updateMask = screensequence::RUN_MASK;
        }
        break;
    case INTRO:
        if (m_pMainCell != nullptr && m_pMainCell->GetSequence() == 1) {
            state = RAGE;
            phaseTicks = 0;
            m_updateMask = 0;
            for (int i = 0; i < CLOUD_COUNT; ++i)
                if (CSpellVisualDrift* pCloud = Live(clouds[i], cloudIds[i])) {
                    pCloud->reenter = 1;
                    pCloud->animating = 1;
                    pCloud->SetVisible(1);
                }
        }
        break;
    case RAGE: {
        if (jitter >= 0) {
            // Updates alternate between the home column and a random offset from it, and the reach
            // shrinks by one on each return, from 64 to 16 over the 96 updates. At 64 the draw is
            // rand % 129 - 64, which gives -64..64. The test for jitter >= 0 keeps the divisor
            // above zero.
            if (jitterPhase == 0) {
                m_pos.x = homeX;
                --jitter;
            } else {
                m_pos.x += crt::rand() % (2 * jitter + 1) - jitter;
            }
            jitterPhase ^= 1;
        }
        const int32_t y = m_pos.y - kBoltWander + crt::rand() % (2 * kBoltWander + 1);
        // The steps of up to 16 either way add up from update to update, so the clamp is what
        // holds the bolt in the lower half of the view: y 363 to 727 for a view 727 high with its
        // top at 0.
        m_pos.y = std::clamp<int32_t>(y, view.top + nHeight / 2, view.top + nHeight);
        m_fixedPosition = ToFixedPoint(m_pos);
        for (int i = 0; i < CLOUD_COUNT; ++i)
            if (CSpellVisualDrift* pCloud = Live(clouds[i], cloudIds[i])) {
                pCloud->velX = 0;
                // The reverse of GATHER: the speed grows from -1 to -96 and carries clouds and
                // drops upwards. PART leaves the last value in place until it hides them.
                pCloud->velY = -phaseTicks;
            }
        for (int i = 0; i < DROP_COUNT; ++i)
            if (CGameSparkleDrift* pDrop = Live(drops[i], dropIds[i])) {
                pDrop->m_velX = 0;
                pDrop->m_velY = -phaseTicks;
            }
        if (phaseTicks >= kRageUpdates) {
            state = PART;
            phaseTicks = 0;
        } else if (CSpellVisualCell* pCloud = Live(greatCloud, greatCloudId)) {
            if (phaseTicks < kGreatCloudGone) {
                pCloud->m_pos.y -= phaseTicks / 2;
                pCloud->m_fixedPosition = ToFixedPoint(pCloud->m_pos);
            } else if (phaseTicks == kGreatCloudGone) {
                // Hidden and stopped but still in the area; Finish removes it through its id.
                pCloud->SetVisible(0);
                pCloud->animating = 0;
            }
        }
        break;
    }
    case PART:
        if (phaseTicks >= kPartUpdates) {
            state = PAN_DOWN;
            phaseTicks = 0;
            for (int i = 0; i < CLOUD_COUNT; ++i)
                if (CSpellVisualDrift* pCloud = Live(clouds[i], cloudIds[i])) {
                    pCloud->SetVisible(0);
                    pCloud->animating = 0;
                }
            for (int i = 0; i < DROP_COUNT; ++i)
                if (CGameSparkleDrift* pDrop = Live(drops[i], dropIds[i])) {
                    pDrop->m_velX = 0;
                    pDrop->m_velY = 0;
                    pDrop->m_active = 0;
                    pDrop->m_visible = 0;
                }
            // Sight and light are given back before the view descends. The abort branch in Update
            // counts on this order and does not reverse the tint again from PAN_DOWN on.
            RestoreSight();
            sequencesupport::ReverseActiveTint();
        }
        break;
    case PAN_DOWN: {
        // The clamp stops the descent at the home row. This state sees ticks 1 to 16, so it covers
        // at most 16 * 64 = 1024 pixels.
        if (viewport != nullptr)
            viewport->SetViewPosition(view.left, std::min<int32_t>(view.top + kPanDownStep, homeViewY), TRUE);
        const RECT moved = viewport != nullptr ? viewport->GetWorldViewRect() : view;
        // Taken from the bottom edge of the moved view and not from the old y, so the bolt climbs
        // the screen by 12 pixels per tick whatever the pan does: 60 above the edge at tick 5.
        m_pos.y = moved.top + nHeight - kBoltRise * phaseTicks;
        m_fixedPosition = ToFixedPoint(m_pos);
        if (phaseTicks >= kPanDownUpdates || moved.top >= homeViewY)
            state = END;
        break;
    }
    default:
        break;
    }
}

void CSpellVisualDbolt::LeavePanUp(const RECT& view)
{
    using namespace skybolt;
    const int32_t nWidth = view.right - view.left;
    const int32_t nHeight = view.bottom - view.top;
    state = GATHER;
    phaseTicks = 0;

    // Built now but placed only at tick 65 of GATHER. Until then the id of -1 marks it as owned
    // here, and Finish or the destructor deletes it if the sequence ends first.
    greatCloud = new CSpellVisualCell(CResourceName("S083BGCL"), 0, kPlainDraw, 0, 0, kLoopTimes);
    greatCloudId = -1;

    auto* pFlash = new CSpellVisualCell(CResourceName("S083FLSH"), 0, kPlainDraw, 0, 0, kLoopTimes);
    // Hidden and stopped before it enters the area, so that it does not show until FLICKER lights
    // it.
    pFlash->SetVisible(0);
    pFlash->animating = 0;
    if (pFlash->PlaceInArea(m_area, POINT{view.left, view.top}, 0, kListBack, CResourceName(), kChannel, 0, 1)) {
        flash = pFlash;
        flashId = pFlash->GetId();
    }

    for (int i = 0; i < CLOUD_COUNT; ++i) {
        auto* pCloud = new CSpellVisualDrift(CResourceName("S083CLDS"), 0, kCloudSpreadY, kCloudImages);
        const int32_t x = view.left + Within(crt::rand(), nWidth);
        // Spreads the start over one view height upwards from the top edge, from where GATHER lets
        // the clouds sink into view. For a top of 500 and a height of 727, y lies between -226 and
        // 500.
        const int32_t y = view.top - Within(crt::rand(), nHeight);
        if (pCloud->Place(m_area, x, y, 0, i == 0 ? kListSorted : kListFront)) {
            clouds[i] = pCloud;
            cloudIds[i] = pCloud->GetId();
        }
    }
    for (int i = 0; i < DROP_COUNT; ++i) {
        auto* pDrop = new CGameSparkleDrift(0, kCloudSpreadY, kDropColours, kDropMode, kDropBurst);
        const int32_t x = view.left + Within(crt::rand(), nWidth);
        const int32_t y = view.top - Within(crt::rand(), nHeight);
        if (pDrop->Place(m_area, x, y, 0, kListBack)) {
            drops[i] = pDrop;
            dropIds[i] = pDrop->GetId();
        }
    }

    if (m_area != nullptr) {
        sequenceskeleton::SetSightRange(m_area->visibility, CUT_SIGHT_RANGE);
        sightCut = 1;
    }
    sequenceskeleton::HideInterface(m_area);
    interfaceHidden = 1;

    if (m_area == nullptr)
        return;
    // Uses m_pos while it is still the point given to Fire; FLICKER moves it to the foot of the
    // view later.
    sequenceskeleton::HideCreaturesAround(*m_area, m_pos, HIDE_RANGE, m_terrainTable, m_targetId, hiddenCreatures);
}

void CSpellVisualDbolt::RestoreSight()
{
    // PART, the abort branch and Finish can all ask for this. sightCut makes sure that the saved
    // range is written once for a cut, and not at all if the sequence ended before one.
    if (sightCut == 0 || m_area == nullptr)
        return;
    sequenceskeleton::SetSightRange(m_area->visibility, savedSightRange);
    sightCut = 0;
}

void CSpellVisualDbolt::Finish()
{
    using namespace skybolt;
    for (int i = 0; i < CLOUD_COUNT; ++i)
        if (CSpellVisualDrift* pCloud = Live(clouds[i], cloudIds[i]))
            pCloud->RemoveAndDelete();
    // An abort before tick 65 finds the great cloud built but not placed, and it is deleted
    // directly; a placed one has to leave through the area.
    if (greatCloud != nullptr && greatCloudId == -1) {
        delete greatCloud;
        greatCloud = nullptr;
    } else if (CSpellVisualCell* pCloud = Live(greatCloud, greatCloudId)) {
        pCloud->RemoveAndDelete();
    }
    if (CSpellVisualCell* pFlash = Live(flash, flashId))
        pFlash->RemoveAndDelete();
    for (int i = 0; i < DROP_COUNT; ++i)
        if (CGameSparkleDrift* pDrop = Live(drops[i], dropIds[i]))
            pDrop->RemoveAndDelete();
    greatCloud = nullptr;
    flash = nullptr;
    std::fill(std::begin(clouds), std::end(clouds), nullptr);
    std::fill(std::begin(drops), std::end(drops), nullptr);
    RestoreSight();

    sequenceskeleton::GiveBackViewAndInterface(m_area, viewTaken, interfaceHidden);
    sequenceskeleton::ShowHidden(hiddenCreatures);
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->PlaySoundAt(CResourceName("DBOLT06"), m_area, 0, 0, 0, 0, kChannel, kSoundRange);
    screensequence::LeaveModeIfHeld(*this);
    // Comes last, after the view, interface, creatures and mode have been given back; no member is
    // touched after it.
    OnArrival();
}
