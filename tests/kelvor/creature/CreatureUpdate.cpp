// The creature's per-tick update: the toss, the hit pulse colour and the
// portrait flash, the turning step, leaving on expiry or on request, what a
// paused game still updates, and the area's count of creatures seeing in
// the dark.
#include "creature/ObjCreature.h"

#include "kelvor/area/AreaGameTest.h"
#include "kelvor/creature/TestAnimationType.h"
#include "crt/Crt.h"
#include "fixtures/BitmapWriter.h"
#include "fixtures/CreatureWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using creaturetest::TestAnimationType;

constexpr uint32_t kNight = 100000;
constexpr uint32_t kDay = 50000;

class CreatureUpdateTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        m_id = MakeCreature();
        m_creature = Creature(m_id);
        ASSERT_NE(m_creature, nullptr);
        delete m_creature->m_animation.m_animationType;
        m_anim = new TestAnimationType;
        m_creature->m_animation.m_animationType = m_anim;
        m_creature->m_pArea = m_area;
        m_creature->m_pos = {320, 240};
        m_creature->m_scheduleActive = TRUE;
        m_creature->m_animationRunning = TRUE;
        m_creature->m_sequence = 7;
        Game().m_clock.m_running = 1;
        // A time at which the sight check is not the creature's turn.
        SetTime(kDay);
    }

    // Sets the game time, keeping the sight check off the creature's turn.
    void SetTime(uint32_t time)
    {
        if ((time & 7) == (static_cast<uint32_t>(m_id) & 7))
            ++time;
        Game().m_clock.m_gameTime = time;
    }
    // One update, as the area gives a creature whose turn has come.
    void Tick()
    {
        m_creature->m_reducedPhase = 0;
        m_creature->Update();
    }
    // Whether the creature has left its area: a creature outside the party
    // is deleted when it leaves.
    bool Left(int32_t id) { return !Registered(id) || Creature(id)->m_pArea == nullptr; }
    bool Registered(int32_t id)
    {
        CGameObject* pObject = nullptr;
        if (Game().m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            return false;
        Game().m_objectRegistry.ReleaseShareFast(id);
        return true;
    }
    void SetTickCounter(uint32_t n) { m_app->m_tickCount.store(n); }

    int32_t m_id = -1;
    CGameSprite* m_creature = nullptr;
    TestAnimationType* m_anim = nullptr;
};

// Tossed from height -1 at speed 2 with one bounce: the height climbs,
// turns and falls a pixel a tick slower each tick, bounces once with speed
// 1..3, and comes to rest on the next landing.
TEST_F(CreatureUpdateTest, ATossRisesFallsBouncesAndComesToRest)
{
    m_creature->m_height = -1;
    m_creature->m_tossSpeed = 2;
    m_creature->m_tossBounces = 1;
    std::vector<int32_t> heights;
    for (int i = 0; i < 6; ++i) {
        Tick();
        heights.push_back(m_creature->m_height);
    }
    EXPECT_EQ(heights, (std::vector<int32_t>{-3, -4, -4, -3, -1, -1}));
    EXPECT_GE(m_creature->m_tossSpeed, 1);
    EXPECT_LE(m_creature->m_tossSpeed, 3);
    EXPECT_EQ(m_creature->m_tossBounces, 0);
    for (int i = 0; i < 20 && m_creature->m_height < 0; ++i)
        Tick();
    EXPECT_EQ(m_creature->m_height, 0);
    EXPECT_FALSE(m_creature->m_animationRunning);
}

// The pulse colour follows the application's tick counter over 20 ticks;
// the portrait flash falls by 5 a tick.
TEST_F(CreatureUpdateTest, HitPulseColourAndPortraitFlash)
{
    struct Case {
        uint32_t tick;
        uint32_t colour;   // red in the low byte, green equal to blue
    };
    const Case cases[] = {
        {0, 0x000000}, {4, 0x1818CC}, {7, 0x7878FF}, {12, 0xA5A5FF}, {17, 0x121299}, {39, 0x060633},
    };
    m_creature->m_hitPulseTicks = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        SetTickCounter(c.tick);
        Tick();
        EXPECT_EQ(m_creature->m_hitPulseColor, c.colour);
    }
    EXPECT_EQ(m_creature->m_hitPulseTicks, 100 - 6);

    // 128 = 25 x 5 + 3: 26 updates to reach 0.
    m_creature->m_portraitFlash = 128;
    for (int i = 0; i < 25; ++i)
        Tick();
    EXPECT_EQ(m_creature->m_portraitFlash, 3);
    Tick();
    EXPECT_EQ(m_creature->m_portraitFlash, 0);
}

// Two directions a tick the short way round; a half turn pauses first and
// then catches up.
TEST_F(CreatureUpdateTest, TurningStepsTwoDirectionsATick)
{
    struct Case {
        int16_t from;
        int16_t to;
        std::vector<int16_t> facings;
    };
    const std::vector<Case> cases = {
        {0, 5, {2, 4, 5, 5}},
        {0, 8, {2, 6, 8, 8}},
        {2, 14, {0, 14, 14}},
        {15, 1, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        m_creature->SetDirection(c.from);
        m_creature->TurnTo(c.to);
        std::vector<int16_t> facings;
        for (size_t i = 0; i < c.facings.size(); ++i) {
            m_creature->UpdateTurn();
            facings.push_back(m_creature->m_direction);
        }
        EXPECT_EQ(facings, c.facings);
        EXPECT_EQ(m_anim->direction, c.to);
    }
}

// The talk and hide-retry countdowns go down by one each update and stop at
// zero.
TEST_F(CreatureUpdateTest, TalkAndHideRetryCountdownsRunOut)
{
    m_creature->m_talkTicks = 2;
    m_creature->m_hideRetryTicks = 2;
    for (int expected : {1, 0, 0}) {
        Tick();
        EXPECT_EQ(m_creature->m_talkTicks, expected);
        EXPECT_EQ(m_creature->m_hideRetryTicks, expected);
    }
}

// Past its expiry a present creature stays while the party still counts as
// seeing it; without its schedule, or on request, it leaves at once.
TEST_F(CreatureUpdateTest, ExpiredCreaturesLeaveWhenNoLongerSeen)
{
    m_creature->m_expiryTime = kDay - 10;
    m_creature->m_visibleCountdown = 2;
    Tick();
    Tick();
    EXPECT_FALSE(Left(m_id));
    EXPECT_EQ(m_creature->m_visibleCountdown, 0);
    Tick();
    EXPECT_TRUE(Left(m_id));

    struct Case {
        BOOL scheduleActive;
        uint32_t expiry;
        BOOL removePending;
    };
    for (const Case& c : {Case{FALSE, kDay - 10, FALSE}, Case{TRUE, 0xFFFFFFFF, TRUE}}) {
        const int32_t id = MakeCreature();
        CGameSprite* pCreature = Creature(id);
        pCreature->m_pArea = m_area;
        pCreature->m_pos = {100, 100};
        pCreature->m_scheduleActive = c.scheduleActive;
        pCreature->m_expiryTime = c.expiry;
        pCreature->m_visibleCountdown = 20;
        pCreature->m_removePending = c.removePending;
        if (c.removePending)
            pCreature->Select();
        pCreature->m_reducedPhase = 0;
        pCreature->Update();
        EXPECT_TRUE(Left(id));
        EXPECT_EQ(Game().GetSelectionGroup()->GetCount(), 0);
    }
}

// While the game is paused a creature in the visible area takes only the
// paused step; one in another loaded area still flashes and falls, but
// neither turns.
TEST_F(CreatureUpdateTest, APausedGameUpdatesOnlyCreaturesOffTheVisibleArea)
{
    CGameArea* pOther = AddArea(1, "AR0200");
    pOther->loaded = 1;
    struct Case {
        BOOL running;
        bool visible;
        int16_t flash;
        int32_t height;
        int16_t facing;
    };
    const Case cases[] = {
        {FALSE, true, 128, -1, 0},
        {FALSE, false, 123, -3, 0},
        {TRUE, true, 123, -3, 2},
        {TRUE, false, 123, -3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.running << c.visible);
        Game().m_clock.m_running = static_cast<uint8_t>(c.running);
        m_creature->m_pArea = c.visible ? m_area : pOther;
        m_creature->m_portraitFlash = 128;
        m_creature->m_height = -1;
        m_creature->m_tossSpeed = 2;
        m_creature->SetDirection(0);
        m_creature->TurnTo(4);
        Tick();
        EXPECT_EQ(m_creature->m_portraitFlash, c.flash);
        EXPECT_EQ(m_creature->m_height, c.height);
        EXPECT_EQ(m_creature->m_direction, c.facing);
    }
    m_creature->m_pArea = m_area;
}

// A selected party member of a race that sees in the dark, on an unlit spot
// at night in an area with day and night, counts once in the area; it stops
// counting when the selection, the hour or the light changes.
TEST_F(CreatureUpdateTest, InfravisionCountFollowsSelectionHourAndLight)
{
    auto lightMap = [](uint32_t colour) {
        fixtures::BitmapWriter bmp(40, 40, 8);
        bmp.SetPalette({colour});
        return bmp.Bytes();
    };
    InstallFiles("bmp", {{"DARKLM", lightMap(0x000000)}, {"LITELM", lightMap(0xFFFFFF)}});
    m_area->lightMap.SetResRef(CResourceName("DARKLM"));
    m_area->viewport.areaTypeFlags |= 0x400;
    Game().m_partyIds[0] = m_id;
    Game().m_partyCount = 1;
    m_creature->m_typeAI.m_race = 2;
    // The race and state set here stand: no re-evaluation of the effects
    // rebuilds them from the record.
    m_creature->m_effectsDirty = FALSE;
    m_creature->Select();
    // The exact time: the sight check's turn does not matter here.
    auto At = [&](uint32_t time) { Game().m_clock.m_gameTime = time; };
    At(kNight);

    struct Step {
        const char* change;
        std::function<void()> apply;
        uint8_t count;
    };
    const std::vector<Step> steps = {
        {"first update", [] {}, 1},
        {"second update", [] {}, 1},
        {"unselected", [&] { m_creature->Unselect(); }, 0},
        {"selected", [&] { m_creature->Select(); }, 1},
        {"day", [&] { At(kDay); }, 0},
        {"night", [&] { At(kNight); }, 1},
        {"early morning", [&] { At(26990); }, 1},
        {"morning", [&] { At(27000); }, 0},
        {"dusk", [&] { At(98990); }, 0},
        {"nightfall", [&] { At(99000); }, 1},
        {"lit", [&] { m_area->lightMap.SetResRef(CResourceName("LITELM")); }, 0},
        {"dark", [&] { m_area->lightMap.SetResRef(CResourceName("DARKLM")); }, 1},
        {"another race", [&] { m_creature->m_typeAI.m_race = 1; }, 0},
        {"seeing in the dark", [&] { m_creature->GetDerivedStats().m_stateFlags |= 0x20000; }, 1},
        {"asleep", [&] { m_creature->GetDerivedStats().m_stateFlags |= 0x1; }, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.change);
        s.apply();
        Tick();
        EXPECT_EQ(m_area->darkCreatureCount, s.count);
        EXPECT_EQ(m_creature->m_infravisionCounted, s.count);
    }
}

// A straight slide covers the radius along the facing in radius / speed
// steps (vertical ones 3/4 as long); an orbit keeps its distance from the
// centre beside the creature; both stand the creature ready near the end.
TEST_F(CreatureUpdateTest, OrbitAndStraightMoves)
{
    m_anim->m_currentMoveScale = 4.0;
    struct Case {
        int16_t facing;
        POINT end;
    };
    const Case cases[] = {{12, {360, 240}}, {4, {280, 240}}, {0, {320, 270}}, {8, {320, 210}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facing);
        m_creature->m_pos = {320, 240};
        m_creature->SetDirection(c.facing);
        m_creature->StartOrbitMove(0, 1, 40);
        EXPECT_EQ(m_creature->m_sequence, 11);
        EXPECT_EQ(m_creature->m_orbitStepCount, 10.0);
        for (int i = 0; i < 8; ++i)
            m_creature->StepOrbitMove();
        EXPECT_EQ(m_creature->m_sequence, 11);
        m_creature->StepOrbitMove();
        EXPECT_EQ(m_creature->m_sequence, 8);
        m_creature->StepOrbitMove();
        m_creature->StepOrbitMove();
        EXPECT_EQ(m_creature->m_pos.x, c.end.x);
        EXPECT_EQ(m_creature->m_pos.y, c.end.y);
    }

    // A quarter circle from facing south, sense +1: the centre lies 40 to
    // the east; the creature ends 40 east and 30 south of where it began.
    m_creature->m_pos = {320, 240};
    m_creature->SetDirection(0);
    m_creature->StartOrbitMove(1, 1, 40);
    EXPECT_EQ(m_creature->m_motionAnchor.x, 360);
    EXPECT_EQ(m_creature->m_motionAnchor.y, 240);
    for (int i = 0; i < 40 && m_creature->m_orbitStepsDone < m_creature->m_orbitStepCount; ++i) {
        m_creature->StepOrbitMove();
        const double dx = m_creature->m_pos.x - 360;
        const double dy = (m_creature->m_pos.y - 240) * 4.0 / 3.0;
        EXPECT_NEAR(dx * dx + dy * dy, 1600.0, 200.0);
    }
    EXPECT_NEAR(m_creature->m_pos.x, 360, 1);
    EXPECT_NEAR(m_creature->m_pos.y, 270, 1);
    EXPECT_EQ(m_creature->m_sequence, 8);
}

} // namespace
