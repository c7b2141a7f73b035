// The conflagration: the whole run (the spiral that narrows round the caster
// and cuts the sight, the darkness that hides the onlookers but never the
// target, the movie, the fire with its translucency and delivery, the end),
// the spiral's turn by the caster's alignment, fire cells too short for the
// translucency or the delivery, the wait for the mode, and the abort at
// every stage.
#include "kelvor/visual/VisualHarness.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CVtxGame.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/VtxCursor.h"
#include "video/DkVidImage.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace confltest {

constexpr uint16_t kType = 270;
const POINT kCaster = {1000, 520};
const POINT kTarget = {1300, 700};
const POINT kOnlooker = {1200, 650};
const POINT kPartyOnlooker = {1250, 760};
const POINT kFar = {40, 40};
const POINT kViewOrigin = {700, 300};
// The view's corner circles this point: the caster less (640, 409).
const POINT kSpiralCentre = {360, 111};
constexpr int32_t kFollowed = 77;
constexpr int32_t kOtherOwner = 55;
constexpr int16_t kSight = 12;
// The whirl: intro, loop and outro of 4, 2 and 3 frames.
constexpr int kWhirlFrames[] = {4, 2, 3};
constexpr int kFireFrames = 60;

enum : uint8_t { START = 0, WHIRL = 1, SPIRAL = 2, DARKNESS = 3, MOVIE = 4, FIRE = 6, ENDING = 7 };

using visualtest::InList;

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The fire cells of other lengths, by name.
std::string ShortCell(int frames)
{
    return "S092F" + std::to_string(frames);
}

} // namespace confltest

using namespace confltest;

class ConflTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S092CONF.BAM", projectiletest::CellFile(1, kFireFrames)},
                {ShortCell(5) + ".BAM", projectiletest::CellFile(1, 5)},
                {ShortCell(50) + ".BAM", projectiletest::CellFile(1, 50)},
                {"A010SPIN.BAM", projectiletest::CellFile(std::vector<int>(std::begin(kWhirlFrames),
                                                                           std::end(kWhirlFrames)))}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        UseImageMode(32, kViewOrigin);
        World().m_followId = kFollowed;
        SetSight(kSight);
        ShowPointer();
        m_caster = &NewCreature(kCaster, 2);
        m_target = &NewCreature(kTarget, 200);
        m_onlooker = &NewCreature(kOnlooker, 200);
        m_partyOnlooker = &NewCreature(kPartyOnlooker, 2);
        visualtest::JoinParty(*m_game, *m_partyOnlooker);
        m_far = &NewCreature(kFar, 200);
    }
    void TearDown() override
    {
        DropOwnPointer();
        visualtest::VisualTest::TearDown();
    }

    // A conflagration of the fire cell, carrying a glow, fired by the caster
    // at the target.
    CSpellVisualConfl* Fire(const char* cell = nullptr)
    {
        CSpellVisualConfl* pConfl = cell == nullptr
                                        ? visualtest::MadeAs<CSpellVisualConfl>(kType, m_caster, 1)
                                        : new CSpellVisualConfl(CResourceName(cell));
        if (pConfl == nullptr)
            return nullptr;
        pConfl->AddEffect(projectiletest::Glow());
        EXPECT_TRUE(pConfl->Fire(m_pArea, m_caster->GetId(), m_target->GetId(), kTarget.x, kTarget.y, 0, 0));
        m_id = pConfl->GetId();
        return pConfl;
    }
    // One due update of the sequence, then one of its whirl while it stands
    // (the area would update both).
    void Step(CSpellVisualConfl& confl)
    {
        confl.Update();
        if (Registered(m_id) && confl.whirl != nullptr && confl.whirlId != -1 && Registered(confl.whirlId))
            confl.whirl->Update();
        // The area applies the list moves of the tick.
        m_pArea->RefreshObjectLists();
    }
    // The light comes back and the tint goes, as the area's ticks bring it.
    void LiftDarkness()
    {
        m_pArea->viewport.lightingOverride = CVantorix::NoLight;
        if (g_pSpellVisualMode->activeTint != nullptr)
            g_pSpellVisualMode->activeTint->Reverse();
        for (int i = 0; i < 400 && g_pSpellVisualMode->activeTint != nullptr; ++i)
            Tick();
        EXPECT_EQ(g_pSpellVisualMode->activeTint, nullptr);
    }
    // Steps until the state is reached; false when the sequence has gone.
    bool RunUntil(CSpellVisualConfl& confl, uint8_t state, int most = 400)
    {
        for (int i = 0; i < most && Registered(m_id) && confl.state != state; ++i)
            Step(confl);
        return Registered(m_id) && confl.state == state;
    }
    // Through the darkness (the screen is black) and the movie (the pointer
    // shows again) to the fire.
    bool RunToFire(CSpellVisualConfl& confl)
    {
        if (!RunUntil(confl, DARKNESS))
            return false;
        m_pArea->viewport.lightingOverride = 0;
        if (!RunUntil(confl, MOVIE))
            return false;
        Step(confl);
        m_app->m_pVtxCursor->m_bLoaded = TRUE;
        return RunUntil(confl, FIRE);
    }
    // The queued messages are dropped (deleted).
    void ClearQueue()
    {
        CPtrList& list = m_app->m_cMessageQueue.m_list;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            delete static_cast<CMessage*>(list.GetNext(pos));
        list.RemoveAll();
    }
    bool HoldsMode() { return g_pSpellVisualMode->m_modeValue != 0 && g_pSpellVisualMode->m_ownerId == m_id; }
    int Translucencies()
    {
        visualtest::Messages queued = visualtest::QueuedMessages(m_app->m_cMessageQueue);
        int count = 0;
        for (CGameEffect* pEffect : queued.effects[m_target->GetId()])
            count += pEffect->opcode == CGameEffect::OPCODE_TRANSLUCENT ? 1 : 0;
        return count;
    }
    void ExpectOnlookersBack()
    {
        m_pArea->RefreshObjectLists();
        for (CGameSprite* pCreature : {m_caster, m_onlooker, m_partyOnlooker, m_far})
            EXPECT_TRUE(pCreature->m_renderActive);
        EXPECT_TRUE(InList(m_pArea->objectsSorted, m_partyOnlooker->GetId()));
        EXPECT_FALSE(InList(m_pArea->objectsBack, m_partyOnlooker->GetId()));
    }
    // Everything the sequence takes is as it was before it was cast.
    void ExpectAllGivenBack(int16_t sight = kSight)
    {
        ExpectOnlookersBack();
        EXPECT_EQ(m_pArea->visibility.sightRange, sight);
        EXPECT_EQ(m_pArea->visibility.sightRangeVertical, sight * 3 / 4);
        EXPECT_EQ(m_pArea->sequenceFlag, 0);
        EXPECT_TRUE(PointerShown());
        EXPECT_TRUE(visualtest::CellsNamed(Registry(), "A010SPIN").empty());
        EXPECT_EQ(SharesHeld(), 0);
    }

    CGameSprite* m_caster = nullptr;
    CGameSprite* m_target = nullptr;
    CGameSprite* m_onlooker = nullptr;
    CGameSprite* m_partyOnlooker = nullptr;
    CGameSprite* m_far = nullptr;
    int32_t m_id = -1;
};

// From the mode to the end: the whirl at the caster, the view circling the
// caster on a shrinking radius (+15 degrees an update) while the sight range
// falls to 4 and no lower, the darkness and the movie with every creature
// near the target but the target hidden, the sight range back exactly with
// the fire, the translucency at frame 6, the delivery at frame 50, and at the
// end all given back with only the target struck.
TEST_F(ConflTest, TheRunSpiralsHidesTheOnlookersAndDelivers)
{
    CSpellVisualConfl* pConfl = Fire();
    ASSERT_NE(pConfl, nullptr);
    EXPECT_EQ(pConfl->m_listType, CGameObject::LIST_BACK);
    EXPECT_EQ(pConfl->m_visible, 0);
    EXPECT_EQ(pConfl->m_destination.x, kSpiralCentre.x);
    EXPECT_EQ(pConfl->m_destination.y, kSpiralCentre.y);
    EXPECT_EQ(pConfl->angleStep, 15);
    EXPECT_EQ(pConfl->savedSightRange, kSight);

    ASSERT_TRUE(RunUntil(*pConfl, WHIRL));   // asks for the mode, then starts
    EXPECT_TRUE(HoldsMode());
    EXPECT_EQ(pConfl->m_updateMask, 2);
    EXPECT_EQ(World().m_followId, -1);
    EXPECT_EQ(pConfl->spiralRadius, 4 + 2 + 3);
    Step(*pConfl);   // the tint wait: no tint shows
    EXPECT_EQ(pConfl->tintWaitDone, 1);
    EXPECT_EQ(pConfl->state, WHIRL);
    Step(*pConfl);   // the whirl
    ASSERT_EQ(pConfl->state, SPIRAL);
    ASSERT_NE(pConfl->whirl, nullptr);
    EXPECT_EQ(pConfl->whirl->m_pos.x, kCaster.x);
    EXPECT_EQ(pConfl->whirl->m_pos.y, kCaster.y);
    EXPECT_EQ(pConfl->whirl->playMode, 3);
    EXPECT_EQ(pConfl->whirl->loopTicks, 57u - 4 - 3);
    EXPECT_EQ(pConfl->whirl->fadeStep, 1);
    EXPECT_EQ(pConfl->whirl->m_sparkleColour, 0x7FFF);

    int updates = 0;
    int16_t leastSight = kSight;
    while (Registered(m_id) && pConfl->state == SPIRAL && updates < 200) {
        const int32_t angle = pConfl->spiralAngle;
        const int32_t radius = pConfl->spiralRadius;
        Step(*pConfl);
        ++updates;
        leastSight = std::min(leastSight, m_pArea->visibility.sightRange);
        if (updates <= 3) {
            EXPECT_EQ(m_pArea->viewport.viewX,
                      kSpiralCentre.x + static_cast<int32_t>(radius * Mode().m_cosineTable[angle]));
            EXPECT_EQ(m_pArea->viewport.viewY,
                      kSpiralCentre.y + static_cast<int32_t>(radius * Mode().m_scaledSineTable[angle]));
            EXPECT_EQ(pConfl->spiralAngle, (angle + 15) % 360);
            EXPECT_EQ(pConfl->spiralRadius, radius - 1);
        }
    }
    ASSERT_EQ(pConfl->state, DARKNESS);
    // The whirl lasts its 57 updates or so; the step of 45 came first.
    EXPECT_GT(updates, 45);
    EXPECT_EQ(leastSight, 4);
    EXPECT_EQ(m_pArea->visibility.sightRangeVertical, 3);
    EXPECT_TRUE(visualtest::CellsNamed(Registry(), "A010SPIN").empty());
    EXPECT_EQ(m_pArea->sequenceFlag, 1);
    EXPECT_FALSE(PointerShown());
    EXPECT_NE(Mode().activeTint, nullptr);

    // Darkness: it waits for the black.
    Step(*pConfl);
    EXPECT_EQ(pConfl->state, DARKNESS);
    m_pArea->viewport.lightingOverride = 0;
    Step(*pConfl);
    ASSERT_EQ(pConfl->state, MOVIE);
    m_pArea->RefreshObjectLists();
    EXPECT_TRUE(m_target->m_renderActive);
    EXPECT_FALSE(m_onlooker->m_renderActive);
    EXPECT_FALSE(m_caster->m_renderActive);
    EXPECT_FALSE(m_partyOnlooker->m_renderActive);
    EXPECT_TRUE(InList(m_pArea->objectsBack, m_partyOnlooker->GetId()));
    EXPECT_TRUE(m_far->m_renderActive);
    SIZE size = {0, 0};
    POINT centre = {0, 0};
    m_target->m_animation.GetFrameSizeAndCentre(size, centre);
    EXPECT_EQ(pConfl->m_pos.x, kTarget.x);
    EXPECT_EQ(pConfl->m_pos.y, kTarget.y - size.cy - centre.y + 40);
    EXPECT_EQ(m_pArea->viewport.viewX, kTarget.x - 640);
    EXPECT_EQ(m_pArea->viewport.viewY, kTarget.y - 510);
    EXPECT_EQ(World().m_movieName, CResourceName("CONFLAG"));

    // The movie plays while the pointer is hidden.
    Step(*pConfl);
    Step(*pConfl);
    EXPECT_EQ(pConfl->state, MOVIE);
    EXPECT_EQ(m_pArea->visibility.sightRange, 4);
    m_app->m_pVtxCursor->m_bLoaded = TRUE;
    Step(*pConfl);
    ASSERT_EQ(pConfl->state, FIRE);
    EXPECT_EQ(pConfl->m_visible, 1);
    EXPECT_EQ(m_pArea->visibility.sightRange, kSight);
    EXPECT_EQ(m_pArea->visibility.sightRangeVertical, kSight * 3 / 4);
    EXPECT_TRUE(SameRect(m_pArea->viewport.viewRect, RECT{0, 0, 1280, 800}));
    EXPECT_EQ(All<CGameScreenShake>().size(), 1u);

    // The fire.
    std::vector<int16_t> frames;
    while (Registered(m_id) && pConfl->state == FIRE && frames.size() < 100) {
        Step(*pConfl);
        frames.push_back(pConfl->m_pMainCell->GetFrame());
        if (frames.back() == 6) {
            visualtest::Messages queued = visualtest::QueuedMessages(m_app->m_cMessageQueue);
            ASSERT_EQ(Translucencies(), 1);
            for (CGameEffect* pEffect : queued.effects[m_target->GetId()])
                if (pEffect->opcode == CGameEffect::OPCODE_TRANSLUCENT) {
                    EXPECT_EQ(pEffect->param1, 128);
                    EXPECT_EQ(pEffect->target, 2);
                    EXPECT_EQ(pEffect->duration, static_cast<uint32_t>(kFireFrames / 15));
                }
        }
        if (frames.back() == 49)
            EXPECT_EQ(m_target->m_effects.GetCount(), 0);
        if (frames.back() == 50)
            EXPECT_EQ(m_target->m_effects.GetCount(), 1);
    }
    ASSERT_EQ(pConfl->state, ENDING);
    EXPECT_EQ(frames.back(), kFireFrames - 1);
    EXPECT_EQ(pConfl->m_visible, 0);
    ExpectOnlookersBack();

    // The end waits for the light.
    Step(*pConfl);
    EXPECT_TRUE(Registered(m_id));
    m_pArea->viewport.lightingOverride = CVantorix::NoLight;
    Step(*pConfl);
    EXPECT_FALSE(Registered(m_id));
    EXPECT_EQ(Translucencies(), 1);
    EXPECT_EQ(m_target->m_effects.GetCount(), 1);
    EXPECT_EQ(m_onlooker->m_effects.GetCount(), 0);
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(World().m_followId, kFollowed);
    EXPECT_TRUE(SameRect(m_pArea->viewport.viewRect, RECT{0, 0, 1280, 727}));
    ExpectAllGivenBack();
}

// A sight range already at 4 or below is never lowered, and comes back as it
// was.
TEST_F(ConflTest, ALowSightRangeIsNeverLowered)
{
    for (int16_t sight : {4, 3}) {
        SCOPED_TRACE(sight);
        SetSight(sight);
        CSpellVisualConfl* pConfl = Fire();
        ASSERT_NE(pConfl, nullptr);
        ASSERT_TRUE(RunUntil(*pConfl, SPIRAL));
        while (Registered(m_id) && pConfl->state == SPIRAL) {
            Step(*pConfl);
            ASSERT_EQ(m_pArea->visibility.sightRange, sight);
        }
        ASSERT_TRUE(RunToFire(*pConfl));
        EXPECT_EQ(m_pArea->visibility.sightRange, sight);
        EXPECT_EQ(m_pArea->visibility.sightRangeVertical, sight * 3 / 4);
        m_pArea->viewport.lightingOverride = CVantorix::NoLight;
        RunOut(*pConfl);
        EXPECT_FALSE(Registered(m_id));
        ExpectAllGivenBack(sight);
        LiftDarkness();
    }
}

// The spiral turns back (-15 degrees an update) for a caster of alignment
// 0x13, 0x23 or 0x33, forward for any other.
TEST_F(ConflTest, TheSpiralTurnsByTheCastersAlignment)
{
    struct Case {
        uint8_t alignment;
        int32_t step;
    };
    const Case cases[] = {{0x13, -15}, {0x23, -15}, {0x33, -15}, {0x00, 15},
                          {0x11, 15},  {0x12, 15},  {0x31, 15},  {0x03, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alignment));
        CAIObjectType selector = m_caster->GetAIType();
        selector.m_alignment = c.alignment;
        m_caster->SetSelectors(selector, TRUE, TRUE);
        CSpellVisualConfl* pConfl = Fire();
        ASSERT_NE(pConfl, nullptr);
        EXPECT_EQ(pConfl->angleStep, c.step);
        ASSERT_TRUE(RunUntil(*pConfl, SPIRAL));
        const int32_t angle = pConfl->spiralAngle;
        Step(*pConfl);
        EXPECT_EQ(pConfl->spiralAngle, (angle + c.step + 360) % 360);
        m_game->m_countdownWords[0] = 1;
        Step(*pConfl);
        m_game->m_countdownWords[0] = 0;
        EXPECT_FALSE(Registered(m_id));
        World().m_followId = kFollowed;
    }
    ExpectAllGivenBack();
}

// A fire cell without a frame 50 burns out and ends without delivering;
// without a frame 6 there is no translucency either.
TEST_F(ConflTest, AShortFireEndsAtItsEndWithoutDelivering)
{
    struct Case {
        int frames;
        int translucencies;
    };
    const Case cases[] = {{5, 0}, {50, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        ClearQueue();
        const std::string cell = ShortCell(c.frames);
        CSpellVisualConfl* pConfl = Fire(cell.c_str());
        ASSERT_NE(pConfl, nullptr);
        ASSERT_TRUE(RunToFire(*pConfl));
        int updates = 0;
        while (Registered(m_id) && pConfl->state == FIRE && updates < 100) {
            Step(*pConfl);
            ++updates;
        }
        ASSERT_EQ(pConfl->state, ENDING);
        EXPECT_EQ(updates, c.frames - 1);
        ExpectOnlookersBack();
        m_pArea->viewport.lightingOverride = CVantorix::NoLight;
        RunOut(*pConfl);
        EXPECT_FALSE(Registered(m_id));
        EXPECT_EQ(Translucencies(), c.translucencies);
        EXPECT_EQ(m_target->m_effects.GetCount(), 0);
        ExpectAllGivenBack();
        ClearQueue();
        LiftDarkness();
    }
}

// Cast while another sequence holds the mode, it asks for it and waits with
// update mask 180, then starts when the mode is free.
TEST_F(ConflTest, ItWaitsForTheModeUnderMask180)
{
    g_pSpellVisualMode->SetMode(m_pArea, 1, 0, kOtherOwner);
    CSpellVisualConfl* pConfl = Fire();
    ASSERT_NE(pConfl, nullptr);
    Step(*pConfl);
    Step(*pConfl);
    EXPECT_EQ(pConfl->state, START);
    EXPECT_EQ(pConfl->m_updateMask, 180);
    EXPECT_EQ(World().m_followId, kFollowed);
    g_pSpellVisualMode->SetMode(m_pArea, 0, 0, kOtherOwner);
    Step(*pConfl);   // asks again and is granted the mode
    Step(*pConfl);
    EXPECT_EQ(pConfl->state, WHIRL);
    EXPECT_TRUE(HoldsMode());
    EXPECT_EQ(pConfl->m_updateMask, 2);
    m_game->m_countdownWords[0] = 1;
    Step(*pConfl);
    m_game->m_countdownWords[0] = 0;
    EXPECT_FALSE(Registered(m_id));
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(World().m_followId, kFollowed);
}

// The death countdown or a change of the cut-scene flag, at any stage: the
// sequence goes at once and gives back what it took: the onlookers, the
// view's follow, the interface, the view rectangle, the sight range (cut or
// not yet given back), the mode; its whirl goes, placed or not. Aborted
// while another holds the mode, it leaves that mode and the follow alone.
TEST_F(ConflTest, AnAbortGivesEverythingBack)
{
    struct Case {
        const char* name;
        uint8_t state;
        int extraUpdates;
        bool cutScene;
        bool otherOwner;
    };
    const Case cases[] = {
        {"waiting for the mode", START, 0, false, true},
        {"whirl built, not placed", WHIRL, 0, true, false},
        {"spiralling", SPIRAL, 10, false, false},
        {"darkness", DARKNESS, 0, true, false},
        {"movie", MOVIE, 0, false, false},
        {"fire", FIRE, 20, true, false},
        {"ending", ENDING, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World().m_followId = kFollowed;
        m_pArea->viewport.SetViewRect(RECT{0, 0, 320, 240});
        m_pArea->viewport.lightingOverride = CVantorix::NoLight;
        if (c.otherOwner)
            g_pSpellVisualMode->SetMode(m_pArea, 1, 0, kOtherOwner);
        CSpellVisualConfl* pConfl = Fire();
        ASSERT_NE(pConfl, nullptr);
        if (c.state == START) {
            Step(*pConfl);
        } else if (c.state == WHIRL) {
            ASSERT_TRUE(RunUntil(*pConfl, WHIRL));
            ASSERT_EQ(pConfl->state, WHIRL);
            ASSERT_NE(pConfl->whirl, nullptr);
            ASSERT_EQ(pConfl->whirlId, -1);
        } else if (c.state <= DARKNESS) {
            ASSERT_TRUE(RunUntil(*pConfl, c.state));
        } else if (c.state == MOVIE) {
            ASSERT_TRUE(RunUntil(*pConfl, DARKNESS));
            m_pArea->viewport.lightingOverride = 0;
            ASSERT_TRUE(RunUntil(*pConfl, MOVIE));
        } else {
            ASSERT_TRUE(RunToFire(*pConfl));
            if (c.state == ENDING)
                ASSERT_TRUE(RunUntil(*pConfl, ENDING));
        }
        for (int i = 0; i < c.extraUpdates; ++i)
            Step(*pConfl);
        ASSERT_EQ(pConfl->state, c.state);
        if (c.state == DARKNESS || c.state == SPIRAL)
            EXPECT_LT(m_pArea->visibility.sightRange, kSight);
        const bool rectChanged = c.state >= FIRE;
        m_pArea->RefreshObjectLists();

        if (c.cutScene)
            m_game->cutSceneMode = 1;
        else
            m_game->m_countdownWords[0] = 10;
        Step(*pConfl);
        m_game->m_countdownWords[0] = 0;
        m_game->cutSceneMode = 0;
        EXPECT_FALSE(Registered(m_id));
        if (c.otherOwner) {
            EXPECT_EQ(g_pSpellVisualMode->m_ownerId, kOtherOwner);
            g_pSpellVisualMode->SetMode(m_pArea, 0, 0, kOtherOwner);
        }
        EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
        EXPECT_EQ(World().m_followId, kFollowed);
        EXPECT_TRUE(SameRect(m_pArea->viewport.viewRect,
                             rectChanged ? RECT{0, 0, 1280, 727} : RECT{0, 0, 320, 240}));
        ExpectAllGivenBack();
        // The darkness lifts by itself.
        m_pArea->viewport.lightingOverride = CVantorix::NoLight;
        for (int i = 0; i < 400 && g_pSpellVisualMode->activeTint != nullptr; ++i)
            Tick();
        EXPECT_EQ(g_pSpellVisualMode->activeTint, nullptr);
    }
}
