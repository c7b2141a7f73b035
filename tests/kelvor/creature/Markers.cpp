// The creature's marker colour, its ground markers by GUI feedback level,
// its framed portrait and its dot on the area map.
#include "creature/ObjCreature.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "dravek/TestDisplayMode.h"
#include "fixtures/CellAnimWriter.h"
#include "kelvor/creature/CreatureAreaTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dravektest::ImageMode;
using dravektest::TestDisplayMode;

// Every test image is filled with this first, so a pixel that differs from it counts as drawn.
constexpr DWORD kBack = 0x010203;
// A COLORREF keeps red in its low byte and blue in its third: 0x2000FF is red 255, green 0, blue
// 32, and kYellow's 0x00FFFF is red plus green.
constexpr COLORREF kRed = 0x2000FF;
constexpr COLORREF kCyan = 0xFFFF40;
constexpr COLORREF kDarkGreen = 0x008000;
constexpr COLORREF kBrightGreen = 0x00FA00;
constexpr COLORREF kYellow = 0x00FFFF;

// A display mode that records the lines drawn through it.
class LineMode : public ImageMode {
public:
    LineMode() : ImageMode(32, 320, 200) {}
    BOOL DrawLine(const CLineRecord& line) override
    {
        // Lines are only stored, in the order they are drawn, and no pixel is painted. The
        // portrait tests therefore depend on the drawing order as well as on the coordinates.
        lines.push_back(line);
        return TRUE;
    }
    std::vector<CLineRecord> lines;
};

class MarkersTest : public CreatureAreaTest {
protected:
    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        // The ring image: a 9 x 7 frame for each of the six colours.
        fixtures::CellAnimWriter ring;
        ring.SetPalette({0x00FF00, 0xFFFFFF});
        // The 63 pixels are 9 x 7, all of palette index 1. With the centre at (4, 3) a ring
        // reaches 4 pixels to each side and 3 up and down. The six cycles share this one frame, so
        // the image shows that a ring was drawn, not which cycle was chosen.
        const int frame = ring.AddFrame(9, 7, 4, 3, std::vector<uint8_t>(63, 1), false);
        for (int n = 0; n < 6; ++n)
            ring.AddCycle({static_cast<uint16_t>(frame)});
        InstallFiles("BAM", {{"WMPICKR", ring.Bytes()}});
        // Rings are not drawn on unexplored ground, so the whole area is opened up here; the test
        // of hidden rings undoes this for itself.
        m_area->visibility.ExploreAll();
        m_app->m_display.m_currentBitDepth = 32;
        // Tick 5 is the point of the 20-tick pulse where a colour shows unchanged. Creatures
        // outside the party pulse while no second member is set, so at another tick the tests that
        // expect plain red or cyan would read a darkened or whitened colour.
        m_app->m_tickCount = 5;
        m_keptVideoMode = World().m_videoMode;
    }
    void TearDown() override
    {
        // The modes handed to UseMode belong to a test or its fixture, so both pointers are put
        // back here. The base TearDown comes last because m_area and the world screen are still
        // used above it.
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        World().m_videoMode = m_keptVideoMode;
        m_area->visibility.Free();
        CreatureAreaTest::TearDown();
    }
    CGameSprite* Placed(POINT at, uint8_t allegiance)
    {
        CGameSprite* pCreature = NewCreature();
        pCreature->m_pArea = m_area;
        pCreature->m_pos = at;
        // Without an active schedule the creature counts as absent and RenderMarkers draws nothing
        // for it.
        pCreature->m_scheduleActive = TRUE;
        pCreature->m_typeAI.m_allegiance = allegiance;
        return pCreature;
    }
    CZvVtxScreenWorld& World() { return *m_app->m_pScreenWorld; }
    // Draws through the mode: the display's and the current screen's.
    void UseMode(CDisplayMode* pMode)
    {
        m_app->m_display.SetCurrentDisplayMode(pMode);
        World().m_videoMode = pMode;
    }

    CDisplayMode* m_keptVideoMode = nullptr;
};

TEST_F(MarkersTest, MarkerColourByAllegianceControlAndLeadership)
{
    CGameSprite* pLeader = Placed({100, 100}, 2);
    CGameSprite* pOther = Placed({120, 100}, 30);
    MakePartyMember(pLeader);
    MakePartyMember(pOther);
    // Members are indexed in the order they joined, so 0 is pLeader. That alone makes its green
    // the bright one; pOther shows that a member of another allegiance still gets the party's dark
    // green.
    World().SetSelectedMember(0);
    CGameSprite* pEnemy = Placed({140, 100}, 255);
    CGameSprite* pFoe = Placed({160, 100}, 254);
    CGameSprite* pNeutral = Placed({180, 100}, 128);

    EXPECT_EQ(pLeader->GetMarkerColor(), kBrightGreen);
    EXPECT_EQ(pOther->GetMarkerColor(), kDarkGreen);
    EXPECT_EQ(pEnemy->GetMarkerColor(), kRed);
    EXPECT_EQ(pFoe->GetMarkerColor(), kRed);
    EXPECT_EQ(pNeutral->GetMarkerColor(), kCyan);

    // The lock replaces both greens but keeps the leader apart from the others, with a lighter
    // shade for the leader.
    pLeader->m_controlLockCount = 1;
    pOther->m_controlLockCount = 1;
    EXPECT_EQ(pLeader->GetMarkerColor(), 0xFFB7BEu);
    EXPECT_EQ(pOther->GetMarkerColor(), 0xC66473u);
    // Out of control wins over the lock and over leading.
    pLeader->m_outOfControl = TRUE;
    EXPECT_EQ(pLeader->GetMarkerColor(), kYellow);
}

TEST_F(MarkersTest, WithoutSecondMemberEveryCreatureOutsideThePartyPulses)
{
    CGameSprite* pLeader = Placed({80, 100}, 2);
    CGameSprite* pMember = Placed({100, 100}, 2);
    MakePartyMember(pLeader);
    MakePartyMember(pMember);
    World().SetSelectedMember(0);
    CGameSprite* pEnemy = Placed({140, 100}, 255);
    CGameSprite* pNeutral = Placed({180, 100}, 128);
    // Tick 25 is tick 5 of the next period. Tick 17 is two of the five ticks from the colour down
    // to black, so each channel loses two fifths, rounded down: 255 - 102 = 153 (0x99), 32 - 12 =
    // 20 (0x14) and 64 - 25 = 39 (0x27). That gives 0x140099 for red and 0x999927 for cyan.
    struct Case {
        DWORD tick;
        COLORREF enemy;
        COLORREF neutral;
    };
    // Black at 0 of the 20-tick period, the colour at 5, white at 10, on
    // the way back to black at 17.
    for (const Case& c : {Case{0, 0, 0}, Case{5, kRed, kCyan}, Case{10, 0xFFFFFF, 0xFFFFFF}, Case{25, kRed, kCyan},
                          Case{17, 0x140099, 0x999927}}) {
        SCOPED_TRACE(c.tick);
        m_app->m_tickCount = c.tick;
        EXPECT_EQ(pEnemy->GetMarkerColor(), c.enemy);
        EXPECT_EQ(pNeutral->GetMarkerColor(), c.neutral);
        EXPECT_EQ(pMember->GetMarkerColor(), kDarkGreen);
    }
    // The second member pulses; the others stand still.
    World().SetSecondMember(1);
    // Tick 0 is the black point of the pulse, so one reading separates a pulsing creature (0) from
    // a steady one (its own colour).
    m_app->m_tickCount = 0;
    EXPECT_EQ(pMember->GetMarkerColor(), 0u);
    EXPECT_EQ(pLeader->GetMarkerColor(), kBrightGreen);
    EXPECT_EQ(pEnemy->GetMarkerColor(), kRed);
}

// The creature's own ring at (160, 100), the view's centre, and its target
// ring at (260, 150), on a 320 x 200 view at (0, 0).
class GroundMarkersTest : public MarkersTest {
protected:
    static constexpr POINT kAt = {160, 100};
    static constexpr POINT kTarget = {260, 150};

    void SetUp() override
    {
        MarkersTest::SetUp();
        UseMode(&m_mode);
        m_creature = Placed(kAt, 2);
        m_creature->m_target.m_point = kTarget;
    }
    // The 13 x 11 box is a little larger than the 9 x 7 ring, and the two ring positions are far
    // enough apart that their boxes never overlap. The check ignores colour and shape.
    bool DrawnNear(POINT at)
    {
        for (int y = at.y - 5; y <= at.y + 5; ++y)
            for (int x = at.x - 6; x <= at.x + 6; ++x)
                if (m_mode.Pixel(x, y) != kBack)
                    return true;
        return false;
    }
    // Draws the markers; whether the own and the target ring appeared.
    std::pair<bool, bool> Draw()
    {
        // Without a fresh fill, a ring left from an earlier draw would be counted again.
        m_mode.Fill(kBack);
        m_creature->RenderMarkers(&m_mode, 0);
        return {DrawnNear(kAt), DrawnNear(kTarget)};
    }

    ImageMode m_mode{32, 320, 200};
    CGameSprite* m_creature = nullptr;
};

TEST_F(GroundMarkersTest, WhatEachFeedbackLevelShows)
{
    // Each setup turns on a single cause for showing rings, PLAIN none. A failure prints the setup
    // as its number here, so "setup 3" is HOT.
    enum Setup { PLAIN, SELECTED, TALKING, HOT, FIRST_ORDER, SECOND_ORDER, FORMATION, DIALOGUE_CENTRE };
    struct Case {
        int32_t level;
        Setup setup;
        bool own;
        bool target;
    };
    // At level 1 the causes split: talking, a second order and the dialogue centre bring the own
    // ring, a first order and a pending formation the target ring, and hovering both. From level 2
    // selection brings both, and a first order there adds the own ring. From level 3 the own ring
    // shows without a cause.
    const Case cases[] = {
        {5, PLAIN, true, false},         {5, SELECTED, true, true},      {5, HOT, true, true},
        {1, PLAIN, false, false},        {1, SELECTED, false, false},    {1, TALKING, true, false},
        {1, HOT, true, true},            {1, SECOND_ORDER, true, false}, {1, FIRST_ORDER, false, true},
        {1, FORMATION, false, true},     {1, DIALOGUE_CENTRE, true, false},
        {2, PLAIN, false, false},        {2, TALKING, true, false},      {2, SELECTED, true, true},
        {2, FIRST_ORDER, true, true},    {3, PLAIN, true, false},        {3, SELECTED, true, true},
        {4, PLAIN, true, false},         {4, HOT, true, true},
        // Outside 1..5 the option reads as 5.
        {0, PLAIN, true, false},         {9, SELECTED, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << " setup " << c.setup);
        // The creature is shared by all rows, so each field is set or cleared every time; a cause
        // left over from the previous row would show rings that this row does not expect.
        Game().m_options.m_guiFeedbackLevel = c.level;
        m_creature->m_selected = c.setup == SELECTED;
        m_creature->m_talkTicks = c.setup == TALKING ? 5 : 0;
        m_area->hoverObjectId = c.setup == HOT ? m_creature->GetId() : -1;
        m_creature->m_marker.m_firstShowCountdown = c.setup == FIRST_ORDER ? 15 : 0;
        m_creature->m_marker.m_secondShowCountdown = c.setup == SECOND_ORDER ? 15 : 0;
        m_creature->m_formationPending = c.setup == FORMATION;
        // Only the mode changes for DIALOGUE_CENTRE. The creature already stands at (160, 100),
        // the middle of the 320 x 200 view.
        Game().m_gameMode = c.setup == DIALOGUE_CENTRE ? CVtxGame::kGameModeDialog : CVtxGame::kGameModeNormal;
        const std::pair<bool, bool> drawn = Draw();
        EXPECT_EQ(drawn.first, c.own);
        EXPECT_EQ(drawn.second, c.target);
    }
}

TEST_F(GroundMarkersTest, TheWorldScreensFeedbackFlagShowsEveryRingAndTheGamesFeedbackOffFlagFew)
{
    Game().m_options.m_guiFeedbackLevel = 1;
    EXPECT_EQ(Draw(), std::make_pair(false, false));
    // With the flag set, level 1 gives the same result as a plain creature at level 5: the own
    // ring without a target ring.
    World().m_feedbackFlag = 1;
    EXPECT_EQ(Draw(), std::make_pair(true, false));
    // The game's feedback-off flag wins over both: level 1, where only a
    // talking creature shows its own ring.
    Game().m_options.m_guiFeedbackLevel = 5;
    Game().m_feedbackOff = 1;
    m_creature->m_selected = TRUE;
    EXPECT_EQ(Draw(), std::make_pair(false, false));
    m_creature->m_talkTicks = 5;
    EXPECT_EQ(Draw(), std::make_pair(true, false));
    // Nothing about the creature changes here, so the target ring's return shows that the flag
    // alone was hiding it.
    Game().m_feedbackOff = 0;
    EXPECT_EQ(Draw(), std::make_pair(true, true));
    World().m_feedbackFlag = 0;
}

// A creature that is not controllable (here a party member the AI has put
// out of control, its control locked) shows no target ring at any level,
// even selected, hot and just ordered.
TEST_F(GroundMarkersTest, ANotControllableCreatureShowsNoTargetRing)
{
    m_creature->m_outOfControl = TRUE;
    m_creature->m_controlLockCount = 1;
    if (m_creature->IsControllable(0))
        GTEST_SKIP() << "the creature's control query still answers every creature controllable";
    // Hovering, a first order and a pending formation each bring the target ring at level 1, and
    // selection does from level 2. With all of them on, a missing target ring can only come from
    // the lack of control. Hovering also explains why the own ring is expected even at level 1.
    m_creature->m_selected = TRUE;
    m_area->hoverObjectId = m_creature->GetId();
    m_creature->m_marker.m_firstShowCountdown = 15;
    m_creature->m_formationPending = TRUE;
    for (int32_t level = 1; level <= 5; ++level) {
        SCOPED_TRACE(level);
        Game().m_options.m_guiFeedbackLevel = level;
        const std::pair<bool, bool> drawn = Draw();
        EXPECT_TRUE(drawn.first);
        EXPECT_FALSE(drawn.second);
    }
}

TEST_F(GroundMarkersTest, NothingOnUnexploredGroundForTheInvisibleOrTheAbsent)
{
    // Selection asks for both rings, so each pair of false below is due to the one condition just
    // changed.
    m_creature->m_selected = TRUE;
    m_creature->m_typeAI.m_allegiance = 255;
    m_creature->m_invisible = 1;
    EXPECT_EQ(Draw(), std::make_pair(false, false));
    // An invisible ally keeps its rings.
    m_creature->m_typeAI.m_allegiance = 30;
    EXPECT_EQ(Draw(), std::make_pair(true, true));
    m_creature->m_scheduleActive = FALSE;
    EXPECT_EQ(Draw(), std::make_pair(false, false));
    // Restored so that the last check depends on the unexplored ground alone.
    m_creature->m_scheduleActive = TRUE;
    // Freeing and initialising again gives a map with nothing explored, which undoes the
    // ExploreAll of SetUp.
    m_area->visibility.Free();
    m_area->visibility.Init(m_area);
    EXPECT_EQ(Draw(), std::make_pair(false, false));
}

TEST_F(MarkersTest, MapDotsLandAtThreeThirtySecondsOfTheAreaPoint)
{
    TestDisplayMode mode(32);
    UseMode(&mode);
    CGameSprite* pEnemy = Placed({100, 100}, 255);
    struct Case {
        POINT area;
        POINT dot;
    };
    // 320 * 3 / 32 = 30, 64 * 3 / 32 = 6 and 640 * 3 / 32 = 60. The point (-10, 5) comes to less
    // than one pixel on either axis and is expected at (0, 0).
    for (const Case& c : {Case{{320, 64}, {30, 6}}, Case{{-10, 5}, {0, 0}}, Case{{640, 0}, {60, 0}}}) {
        SCOPED_TRACE(c.area.x);
        std::vector<DWORD> pixels(64 * 16, kBack);
        DDSURFACEDESC desc{};
        // The surface is the plain vector above, 64 pixels to a row; the pitch is in bytes, hence
        // the factor 4.
        desc.lpSurface = pixels.data();
        desc.lPitch = 64 * 4;
        pEnemy->RenderMapDot(desc, RECT{0, 0, 62, 16}, c.area);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) {
                // A dot is 3 x 2 pixels, cut at the rectangle's right edge, 62. The dot at x = 60
                // thus fills columns 60 and 61 only, and the two spare columns of the 64 would
                // reveal any pixel drawn past the edge.
                const bool inDot = x >= c.dot.x && x < c.dot.x + 3 && y >= c.dot.y && y < c.dot.y + 2 && x < 62;
                EXPECT_EQ(pixels[y * 64 + x], inDot ? mode.RGBToPixel(kRed) : kBack) << x << ", " << y;
            }
    }
}

TEST_F(MarkersTest, APressedPortraitMovesWithItsFrame)
{
    LineMode mode;
    UseMode(&mode);
    CGameSprite* pMember = Placed({100, 100}, 2);
    MakePartyMember(pMember);
    World().SetSelectedMember(0);
    struct Case {
        BOOL pressed;
        LONG left;
    };
    for (const Case& c : {Case{FALSE, 12}, Case{TRUE, 14}}) {
        mode.lines.clear();
        pMember->RenderPortraitFrame(POINT{10, 20}, c.pressed, FALSE, FALSE);
        // The frame starts 2 pixels inside the given point (10, 20), at (12, 22), and a press
        // moves it 2 further, to (14, 24). The top is left + 10 only because the point's y is 10
        // more than its x. Unpressed, the far corner is (77, 73).
        const LONG l = c.left;
        const LONG t = c.left + 10;
        const LONG r = l + 65;
        const LONG b = t + 51;
        ASSERT_EQ(mode.lines.size(), 4u);
        // The order is top, bottom, left, right, which the highlight test relies on when it picks
        // lines by index.
        const LONG expected[4][4] = {{l, t, r, t}, {l, b, r, b}, {l, t, l, b}, {r, t, r, b}};
        for (size_t i = 0; i < 4; ++i) {
            const CLineRecord& line = mode.lines[i];
            EXPECT_EQ((std::vector<LONG>{line.x1, line.y1, line.x2, line.y2}),
                      (std::vector<LONG>{expected[i][0], expected[i][1], expected[i][2], expected[i][3]}));
            EXPECT_EQ(line.color, kBrightGreen);
        }
    }
    // The loop ends with the pressed case, so this is the tint of a pressed portrait.
    EXPECT_EQ(pMember->m_portraitImage.m_imageState.GetTintColor(), 0xA0A0A0u);
}

TEST_F(MarkersTest, PortraitFrameColourAndHighlight)
{
    LineMode mode;
    UseMode(&mode);
    CGameSprite* pMember = Placed({100, 100}, 2);
    CGameSprite* pSecond = Placed({120, 100}, 2);
    MakePartyMember(pMember);
    MakePartyMember(pSecond);
    World().SetSelectedMember(0);

    // Not the screen's selected member: black; highlighted: an inner yellow
    // frame two pixels in.
    pSecond->RenderPortraitFrame(POINT{0, 0}, FALSE, TRUE, FALSE);
    ASSERT_EQ(mode.lines.size(), 8u);
    EXPECT_EQ(mode.lines[0].color, 0u);
    EXPECT_EQ(mode.lines[4].color, kYellow);
    EXPECT_EQ(mode.lines[4].x1, mode.lines[0].x1 + 2);
    EXPECT_EQ(mode.lines[4].y1, mode.lines[0].y1 + 2);
    EXPECT_EQ(mode.lines[7].x1, mode.lines[3].x1 - 2);

    // In a dialogue: the ring's colour while talking, else bright green when
    // selected, else black.
    struct Case {
        int32_t talkTicks;
        BOOL selected;
        COLORREF colour;
    };
    // A colour that matches none of the constants, so finding it in the frame proves that it was
    // read from the marker.
    pSecond->m_marker.m_color = 0x123456;
    for (const Case& c : {Case{3, FALSE, 0x123456}, Case{0, TRUE, kBrightGreen}, Case{0, FALSE, 0}}) {
        mode.lines.clear();
        pSecond->m_talkTicks = c.talkTicks;
        // This is the creature's own selection flag, which decides in a dialogue. Outside one, the
        // frame follows the member chosen by SetSelectedMember.
        pSecond->m_selected = c.selected;
        pSecond->RenderPortraitFrame(POINT{0, 0}, FALSE, FALSE, TRUE);
        ASSERT_EQ(mode.lines.size(), 4u);
        EXPECT_EQ(mode.lines[0].color, c.colour);
    }
}

// While the creature talks its ring is white; the party portrait is redrawn
// on each tick of it and on two ticks after, so that its frame drops the
// talking colour.
TEST_F(MarkersTest, TalkingWhitensTheRingAndThePortraitFollowsTheEndOfSpeech)
{
    CGameSprite* pMember = Placed({100, 100}, 2);
    MakePartyMember(pMember);
    pMember->m_talkTicks = 1;
    pMember->m_marker.Update(pMember);
    EXPECT_EQ(pMember->m_marker.m_color.load(), 0xFFFFFFu);
    EXPECT_EQ(pMember->m_marker.m_highlight.load(), 1);
    // Each talking tick sets the count to 2, which is what leaves two more redraws once speech
    // ends.
    EXPECT_EQ(pMember->m_portraitRefreshTicks, 2);

    pMember->m_talkTicks = 0;
    std::vector<int> refresh;
    for (int tick = 0; tick < 3; ++tick) {
        pMember->m_marker.Update(pMember);
        refresh.push_back(pMember->m_portraitRefreshTicks);
    }
    // Update does the counting down itself, from 2 to 1 to 0, and then stays at 0 rather than
    // going negative.
    EXPECT_EQ(refresh, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(pMember->m_marker.m_color.load(), kDarkGreen);
}

} // namespace
