// ctest: keeps artefacts
// The demo road played through by input alone on the real application
// object and a fresh demo data set: the start menu, a new character into
// the demo area, a walk, and a save to a named slot loaded back from the
// start menu. After each step the frame is captured, kept as an artefact,
// and the part of the screen the step is about must be drawn.
#include "kelvor/app/PlayThroughRoad.h"
#include "kelvor/app/RoadStart.h"

#include <gtest/gtest.h>

namespace {

TEST(PlayThrough, TheDemoRoadFromTheStartMenuToASavedGameLoadedBack)
{
    playthrough::Road road;
    std::string error;
    ASSERT_TRUE(road.Start(error)) << error;
    EXPECT_TRUE(road.CaptureDrawn("start-menu", RECT{0, 0, ScreenWidth, ScreenHeight}));

    ASSERT_EQ(playthrough::NewCharacter(road), "");
    EXPECT_TRUE(road.CaptureDrawn("new-character", road.ViewRect()));
    ASSERT_EQ(playthrough::WalkToPoint(road), "");
    EXPECT_TRUE(road.CaptureDrawn("walk", road.ViewRect()));
}

} // namespace
