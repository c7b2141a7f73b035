// Ground markers: the colour by allegiance and state, the dialogue focus,
// the pulse, the mode and pulse-hold count, the image switch by personal
// space, and the drawing into a surface in memory with its clipping.
#include "kelvor/area/AreaFileTest.h"

#include "animation/ObjAnimation.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "dravek/TestDisplayMode.h"
#include "fixtures/CellAnimWriter.h"
#include "fixtures/CreatureWriter.h"
#include "object/CTargetMarker.h"

namespace {

using dravektest::ImageMode;

// A pixel of any other value counts as drawn, so no marker colour may equal this one.
constexpr DWORD kBack = 0x010203;

// Six sequences of one 9 x 7 frame (centre 4, 3) each in palette index 1.
std::string MarkerImage()
{
    // Each pixel has index 1, which is white, so a drawn image is easy to tell from the
    // background. There are six sequences because the colours select numbers 0 to 5.
    fixtures::CellAnimWriter w;
    w.SetPalette({0x00FF00, 0xFFFFFF});
    const int frame = w.AddFrame(9, 7, 4, 3, std::vector<uint8_t>(63, 1), false);
    for (int n = 0; n < 6; ++n)
        w.AddCycle({static_cast<uint16_t>(frame)});
    return w.Bytes();
}

// Gives the markers a visible area with a 320 x 240 view and a display mode whose pixels live in
// memory. Colour tests ask StandingColor directly; drawing tests render into m_mode and count the
// changed pixels.
class TargetMarkerTest : public AreaFileTest {
protected:
    void SetUp() override
    {
        // Both images are written before the base set-up, so they are already in the override
        // folder when the game is prepared.
        m_dir.WriteFile("override/WMPICKR.BAM", MarkerImage());
        m_dir.WriteFile("override/WMPICKL.BAM", MarkerImage());
        AreaFileTest::SetUp();
        m_pArea = &NewArea();
        m_pArea->viewport.viewRect = {0, 0, 320, 240};
        // Slot 0 together with visible index 0 makes this the area on screen.
        m_game->m_areaSlots[0] = m_pArea;
        m_game->m_visibleAreaIndex = 0;
        m_app->m_tickCount = 1;
        // The cell renderer takes its depth from the frame's display.
        m_app->m_display.m_currentBitDepth = 32;
        m_app->m_display.SetCurrentDisplayMode(&m_mode);
        m_mode.Fill([](int, int) { return kBack; });
    }
    void TearDown() override
    {
        // The display holds a pointer to the member m_mode and the game one to the area, so both
        // are cleared before the base class tears the game down.
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        m_game->m_areaSlots[0] = nullptr;
        AreaFileTest::TearDown();
    }
    CGameSprite& NewCreature(POINT at = {100, 100})
    {
        const std::string bytes = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        // EXPECT_NE is used because the fatal ASSERT form cannot stand in a function that returns
        // a value.
        EXPECT_NE(pCreature, nullptr);
        pCreature->AddToArea(m_pArea, at, 0, CGameObject::LIST_SORTED);
        return *pCreature;
    }
    // Drops the highlight flag, which StandingColor reports through its second argument.
    static COLORREF Colour(CGameSprite& c)
    {
        bool highlight = false;
        return CTargetMarker::StandingColor(c, highlight);
    }
    // The back-buffer pixels that differ from the background.
    int Drawn()
    {
        int n = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                n += m_mode.Pixel(x, y) != kBack ? 1 : 0;
        return n;
    }

    CGameArea* m_pArea = nullptr;
    ImageMode m_mode{32, 320, 240};
};

TEST_F(TargetMarkerTest, ColoursByAllegianceAndState)
{
    CGameSprite& c = NewCreature();
    // Allegiance up to 30 is green, 31 to 199 cyan and from 200 red. Loss of control overrides
    // both allegiance and selection with yellow, and a lock count turns an unselected ally lilac.
    struct Case {
        uint8_t allegiance;
        BOOL selected;
        BOOL outOfControl;
        int32_t lock;
        COLORREF colour;
    } cases[] = {
        {30, FALSE, FALSE, 0, CTargetMarker::COLOR_DARK_GREEN},
        {30, TRUE, FALSE, 0, CTargetMarker::COLOR_BRIGHT_GREEN},
        {30, FALSE, FALSE, 2, CTargetMarker::COLOR_LILAC},
        {30, TRUE, TRUE, 0, CTargetMarker::COLOR_YELLOW},
        {31, FALSE, FALSE, 0, CTargetMarker::COLOR_CYAN},
        {199, FALSE, FALSE, 0, CTargetMarker::COLOR_CYAN},
        {200, FALSE, FALSE, 0, CTargetMarker::COLOR_RED},
        {255, FALSE, TRUE, 0, CTargetMarker::COLOR_YELLOW},
    };
    for (const Case& k : cases) {
        c.m_baseTypeAI.m_allegiance = k.allegiance;
        c.m_selected = k.selected;
        c.m_outOfControl = k.outOfControl;
        c.m_controlLockCount = k.lock;
        EXPECT_EQ(Colour(c), k.colour) << int(k.allegiance);
    }
    // State bit 0x4 always, bit 0x2 only with an enemy in sight, take control.
    c.m_baseTypeAI.m_allegiance = 2;
    c.m_outOfControl = FALSE;
    c.m_controlLockCount = 0;
    c.GetDerivedStats().m_stateFlags = 0x2;
    EXPECT_EQ(Colour(c), CTargetMarker::COLOR_DARK_GREEN);
    c.m_enemyInSight = 1;
    EXPECT_EQ(Colour(c), CTargetMarker::COLOR_YELLOW);
    c.GetDerivedStats().m_stateFlags = 0x4;
    // Cleared again so that the yellow below comes from bit 0x4 alone.
    c.m_enemyInSight = 0;
    EXPECT_EQ(Colour(c), CTargetMarker::COLOR_YELLOW);
}

// The view centre is (160, 120). A creature counts as being there when it is less than 16 pixels
// away across and less than 12 down: x 175 is 15 away and matches, x 176 is 16 away and does not.
TEST_F(TargetMarkerTest, DuringADialogueTheCreatureAtTheViewCentreIsWhite)
{
    CGameSprite& c = NewCreature({175, 120});
    c.m_baseTypeAI.m_allegiance = 255;
    EXPECT_EQ(Colour(c), CTargetMarker::COLOR_RED);
    m_game->m_gameMode = CVtxGame::kGameModeDialog;
    bool highlight = false;
    EXPECT_EQ(CTargetMarker::StandingColor(c, highlight), CTargetMarker::COLOR_WHITE);
    EXPECT_TRUE(highlight);
    // Update carries the highlight flag from StandingColor over into the marker's own field.
    c.m_marker.Update(&c);
    EXPECT_EQ(c.m_marker.m_highlight.load(), 1);
    EXPECT_NE(Colour(NewCreature({176, 120})), CTargetMarker::COLOR_WHITE);
    // Exactly 12 below the centre, so just outside. The later point (145, 109) is 15 left and 11
    // above, so just inside, and it shows that the locked dialogue mode follows the same rule.
    EXPECT_NE(Colour(NewCreature({160, 132})), CTargetMarker::COLOR_WHITE);
    m_game->m_gameMode = CVtxGame::kGameModeDialogLocked;
    EXPECT_EQ(Colour(NewCreature({145, 109})), CTargetMarker::COLOR_WHITE);
}

TEST_F(TargetMarkerTest, SequencesShowTheColours)
{
    const struct {
        COLORREF colour;
        uint16_t sequence;
    } cases[] = {{CTargetMarker::COLOR_DARK_GREEN, 0}, {CTargetMarker::COLOR_RED, 1}, {CTargetMarker::COLOR_CYAN, 2},
                 {CTargetMarker::COLOR_BRIGHT_GREEN, 3}, {CTargetMarker::COLOR_WHITE, 4},
                 {CTargetMarker::COLOR_YELLOW, 5}, {CTargetMarker::COLOR_LILAC, 5}};
    for (const auto& k : cases)
        EXPECT_EQ(CTargetMarker::SequenceOf(k.colour), k.sequence);
    // A lilac ally draws sequence 5.
    CGameSprite& c = NewCreature();
    c.m_controlLockCount = 1;
    // Update has to come before Render: it works out m_color, from which Render picks the image's
    // sequence.
    c.m_marker.Update(&c);
    EXPECT_EQ(c.m_marker.m_color.load(), CTargetMarker::COLOR_LILAC);
    c.m_marker.Render(&m_mode, 0, &c);
    EXPECT_EQ(c.m_marker.m_pImage->GetSequence(), 5);
}

TEST_F(TargetMarkerTest, ThePulseRunsFromBlackThroughWhiteButNeverOnAnImage)
{
    for (COLORREF colour : {CTargetMarker::COLOR_RED, CTargetMarker::COLOR_LILAC, COLORREF(0)}) {
        // The colour rises from black at tick 0 to full strength at 5 and on to white at 10, then
        // returns the same way. Even a black marker colour passes through white.
        EXPECT_EQ(CTargetMarker::PulseColor(colour, 0), 0u);
        EXPECT_EQ(CTargetMarker::PulseColor(colour, 10), 0xFFFFFFu);
        EXPECT_EQ(CTargetMarker::PulseColor(colour, 5), colour);
    }
    EXPECT_EQ(CTargetMarker::PulseColor(0x000064, 2), 0x000028u);   // 100 x 2 / 5
    EXPECT_EQ(CTargetMarker::PulseColor(0x000064, 17), 0x00003Cu);  // 100 - 2 x 100 / 5
    // The offset is t / 2 up to 4 and 8 - t / 2 after that, so tick 13 gives 8 - 6 = 2.
    const int32_t offsets[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 2, 2, 1, 1, 0};
    for (uint32_t t = 0; t < 17; ++t)
        EXPECT_EQ(CTargetMarker::PulseOffset(t), offsets[t]) << t;

    CGameSprite& c = NewCreature();
    // Hovering over the creature asks for a pulse, but in image mode the colour stays plain. In
    // pulsing mode tick 20 is black, as tick 0 is.
    m_pArea->hoverObjectId = c.GetId();
    m_app->m_tickCount = 20;
    c.m_marker.Update(&c);
    EXPECT_EQ(c.m_marker.m_color.load(), CTargetMarker::COLOR_DARK_GREEN);
    c.m_marker.SetState(CTargetMarker::MODE_PULSING_ELLIPSE, FALSE);
    c.m_marker.Update(&c);
    EXPECT_EQ(c.m_marker.m_color.load(), 0u);
}

// State 0 adds one to the hold count and state 1 takes one away. The plain ellipse returns only
// when the count comes to exactly 0, so two requests need two releases. SetState answers with the
// mode now in force.
TEST_F(TargetMarkerTest, PulseRequestsAreCountedAndTheImageFollowsTheSize)
{
    CTargetMarker marker;
    EXPECT_EQ(marker.m_mode, CTargetMarker::MODE_IMAGE);
    ASSERT_NE(marker.m_pImage, nullptr);
    EXPECT_EQ(marker.SetState(0, FALSE), 0);
    // An ellipse needs no image, so leaving image mode drops it.
    EXPECT_EQ(marker.m_pImage, nullptr);
    marker.SetState(0, FALSE);
    EXPECT_EQ(marker.SetState(1, FALSE), 0);
    EXPECT_EQ(marker.m_pulseHoldCount, 1);
    EXPECT_EQ(marker.SetState(1, FALSE), 1);
    EXPECT_EQ(marker.m_pulseHoldCount, 0);
    CTargetMarker fresh;
    EXPECT_EQ(fresh.SetState(1, FALSE), CTargetMarker::MODE_IMAGE);
    // A release without an earlier request takes the count to -1, and the marker keeps its image.
    EXPECT_EQ(fresh.m_pulseHoldCount, -1);

    CGameSprite& c = NewCreature();
    CTargetMarker& m = c.m_marker;
    m.m_pImage->SetFrame(0);
    const struct {
        uint8_t space;
        // Personal space 3 uses WMPICKR, while 4, 5 and 7 use WMPICKL. The space is changed
        // between calls to Render because that is where the image is exchanged.
        const char* image;
    } steps[] = {{3, "WMPICKR"}, {5, "WMPICKL"}, {4, "WMPICKL"}, {3, "WMPICKR"}, {7, "WMPICKL"}};
    for (const auto& s : steps) {
        c.m_animation.m_animationType->m_personalSpace = s.space;
        CCellImage* pBefore = m.m_pImage;
        m.Render(&m_mode, 0, &c);
        EXPECT_EQ(std::string(m.m_pImage->GetResourceName().GetString()), s.image);
        // A changed pointer means that a new image was loaded, and it must be at frame 0.
        if (m.m_pImage != pBefore) {
            EXPECT_EQ(m.m_pImage->GetFrame(), 0);
        }
    }
}

TEST_F(TargetMarkerTest, AnImageIsDrawnWholeOrNotAtAllWhileAnEllipseIsClipped)
{
    CTargetMarker marker;
    marker.m_color = CTargetMarker::COLOR_RED;
    // The frame's centre is (4, 3): the rectangle reaches 5 to the right of
    // the point and 4 above it.
    marker.RenderAt(&m_mode, 0, {0, 0}, {316, 100}, 9, 7, 128);
    marker.RenderAt(&m_mode, 0, {0, 0}, {100, 3}, 9, 7, 128);
    EXPECT_EQ(Drawn(), 0);
    marker.RenderAt(&m_mode, 0, {0, 0}, {315, 100}, 9, 7, 128);
    EXPECT_GT(Drawn(), 0);
    m_mode.Fill([](int, int) { return kBack; });
    marker.RenderAt(&m_mode, 0, {0, 0}, {100, 100}, 9, 7, 128);
    EXPECT_GT(Drawn(), 0);
    EXPECT_EQ(m_mode.Pixel(100, 100), 0xFFFFFFu);

    m_mode.Fill([](int, int) { return kBack; });
    marker.SetState(1, FALSE);   // count -1: still the image
    // The count goes -1, 0, 1 and back to 0, so two requests are needed here before a release
    // gives the plain ellipse.
    marker.SetState(0, FALSE);
    marker.SetState(0, FALSE);
    marker.SetState(1, FALSE);   // count 0: the plain ellipse
    ASSERT_EQ(marker.m_mode, CTargetMarker::MODE_ELLIPSE);
    // Near the right edge the part inside the view is still drawn. The same ellipse in the middle
    // must therefore change more pixels.
    marker.RenderAt(&m_mode, 0, {0, 0}, {315, 100}, 12, 9, 128);
    const int clipped = Drawn();
    EXPECT_GT(clipped, 0);
    m_mode.Fill([](int, int) { return kBack; });
    marker.RenderAt(&m_mode, 0, {0, 0}, {100, 100}, 12, 9, 128);
    EXPECT_GT(Drawn(), clipped);
    // The pulsing ellipse fills its block from w, h and the pulse offset.
    marker.SetState(0, FALSE);
    m_app->m_tickCount = 6;   // offset 3
    marker.RenderAt(&m_mode, 0, {0, 0}, {100, 100}, 12, 9, 128);
    const CNotchedEllipseShape& e = marker.m_ellipse;
    // The centre moves out with the pulse: x is radius plus push, 12 + 3 = 15, and y is 9 + 2 =
    // 11. The radii themselves stay at w and h.
    EXPECT_EQ(e.x, 15);
    EXPECT_EQ(e.y, 9 + 2);
    EXPECT_EQ(e.radiusX, 12);
    EXPECT_EQ(e.radiusY, 9);
    EXPECT_EQ(e.notchX, 10);
    EXPECT_EQ(e.notchY, 7);
    EXPECT_EQ(e.pushX, 3);
    EXPECT_EQ(e.pushY, 2);
    EXPECT_EQ(e.trimHorizontal, 4);
    EXPECT_EQ(e.trimVertical, 2);
}

TEST_F(TargetMarkerTest, ASelectionEllipseWithoutWidthOrHeightIsNotDrawn)
{
    CGameSprite& c = NewCreature();
    // Leaves image mode, since the ellipse rectangle matters only to an ellipse. The colour is set
    // by hand because Update is not called.
    c.m_marker.SetState(0, FALSE);
    c.m_marker.m_color = CTargetMarker::COLOR_RED;
    // Width 0 with height 12: one missing dimension is enough to suppress the drawing.
    c.m_animation.m_animationType->m_ellipseRect = {0, 0, 0, 12};
    c.m_marker.Render(&m_mode, 0, &c);
    EXPECT_EQ(Drawn(), 0);
    c.m_animation.m_animationType->m_ellipseRect = {0, 0, 16, 12};
    c.m_marker.Render(&m_mode, 0, &c);
    EXPECT_GT(Drawn(), 0);
}

} // namespace
