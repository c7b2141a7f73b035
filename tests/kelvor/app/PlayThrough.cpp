// ctest: keeps artefacts
// The demo road played through by input alone, on the real application
// object and a freshly written demo data set (PlayThroughRoad.h): the start
// menu, a new character into the demo area, a walk, the bar's tooltips, a
// talk with a choice,
// the trapped chest and the ground pile, a spell cast at the bandit and the
// fight that kills it, a rest and the dream it brings, a visit to the merchant's store and to the
// bar's screens, the journal and the maps, the journey to the second area
// and back, and at the end a save to a named slot that is loaded back from the start menu
// and found as saved.
// Each step drives the input a player would and checks the game's state
// (RoadStart.h, RoadSaveLoad.h and their siblings say how); after each one
// the frame is captured, kept as an artefact of the build
// (artefacts/kelvor_app_PlayThrough/NN-step.bmp), and the part of the screen
// the step is about must be drawn. Every screen and pop-up the road opens
// (the merchant's store, the bar's screens, the journal and the two maps in
// RoadScreens.h among them) must still show its panels' pictures 30 ticks
// on and its texts in its fonts' glyphs (RoadSight.h); the test prints what
// share of each picture showed and which texts it read.
#include "kelvor/app/PlayThroughRoad.h"
#include "kelvor/app/RoadFight.h"
#include "kelvor/app/RoadRest.h"
#include "kelvor/app/RoadSaveLoad.h"
#include "kelvor/app/RoadScreens.h"
#include "kelvor/app/RoadStart.h"
#include "kelvor/app/RoadTalk.h"
#include "kelvor/app/RoadTooltips.h"
#include "kelvor/app/RoadTravel.h"

#include "menuscreens/VtxScreenStart.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class PlayThroughTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_road.Start(error)) << error;
    }
    void TearDown() override { m_road.Stop(); }

    // The start menu's buttons.
    RECT StartMenu()
    {
        RECT rect{};
        playthrough::Road::PanelRect(m_road.App().m_pScreenStart->m_manager, 0, rect);
        return rect;
    }

    playthrough::Road m_road;
};

TEST_F(PlayThroughTest, TheDemoRoadFromANewCharacterThroughTheAreaToItsSavedGameLoadedBack)
{
    playthrough::Road& road = m_road;
    EXPECT_TRUE(road.CaptureDrawn("start-menu", StartMenu()));

    ASSERT_EQ(playthrough::NewCharacter(road), "");
    EXPECT_TRUE(road.CaptureDrawn("new-character", road.ViewRect()));
    ASSERT_EQ(playthrough::WalkToPoint(road), "");
    EXPECT_TRUE(road.CaptureDrawn("walk", road.ViewRect()));
    ASSERT_EQ(playthrough::BarTooltips(road), "");

    ASSERT_EQ(playthrough::TalkAndChoose(road), "");
    EXPECT_TRUE(road.CaptureDrawn("talk", road.ViewRect()));
    ASSERT_EQ(playthrough::OpenTrappedContainer(road), "");
    EXPECT_TRUE(road.CaptureDrawn("chest", road.ViewRect()));
    ASSERT_EQ(playthrough::PickUpPile(road), "");
    EXPECT_TRUE(road.CaptureDrawn("pile", road.ViewRect()));

    // The spell is cast at the bandit while it lives; the sword ends it.
    ASSERT_EQ(playthrough::CastSpell(road), "");
    EXPECT_TRUE(road.CaptureDrawn("spell", road.ViewRect()));
    ASSERT_EQ(playthrough::FightBandit(road), "");
    EXPECT_TRUE(road.CaptureDrawn("fight", road.ViewRect()));

    ASSERT_EQ(playthrough::Rest(road), "");
    EXPECT_TRUE(road.CaptureDrawn("rest", road.ViewRect()));
    ASSERT_EQ(playthrough::VisitStore(road), "");
    ASSERT_EQ(playthrough::VisitScreens(road), "");
    ASSERT_EQ(playthrough::TravelThereAndBack(road), "");
    EXPECT_TRUE(road.CaptureDrawn("travel", road.ViewRect()));

    ASSERT_EQ(playthrough::SaveLoadAndCompare(road), "");
    EXPECT_TRUE(road.CaptureDrawn("loaded", road.ViewRect()));

    // What each panel showed of its picture once it had held.
    for (const auto& [what, share] : road.Shares())
        std::printf("shown: %-28s %5.1f %%\n", what.c_str(), share * 100.0);
    for (const std::string& text : road.Legible())
        std::printf("read: %s\n", text.c_str());
}

} // namespace
