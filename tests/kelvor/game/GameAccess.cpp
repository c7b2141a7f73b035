// The accessors of the running application and game: the asserted forms give
// the object that exists and end the process (exit code 3) when it does not.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(GameAccess, AssertedFormsGiveTheRunningObjects)
{
    auto app = std::make_unique<CKelvorDravek>();
    app->m_pVtxGame = new CVtxGame;   // the application deletes it
    EXPECT_EQ(&App(), app.get());
    EXPECT_EQ(&RequiredGame(), app->m_pVtxGame);
    EXPECT_EQ(Game(), app->m_pVtxGame);
}

TEST(GameAccessDeathTest, AssertedFormsEndTheProcessWithoutTheObject)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EQ(g_pKelvorDravek, nullptr);
    EXPECT_EQ(Game(), nullptr);
    EXPECT_EXIT(App(), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(RequiredGame(), ::testing::ExitedWithCode(3), "");

    // An application without a game.
    auto app = std::make_unique<CKelvorDravek>();
    EXPECT_EQ(&App(), app.get());
    EXPECT_EXIT(RequiredGame(), ::testing::ExitedWithCode(3), "");
}

} // namespace
