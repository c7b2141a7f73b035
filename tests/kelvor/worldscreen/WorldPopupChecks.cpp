// The world screen's pop-ups are part of its layout, and the screens it
// switches to are the application's: a missing panel or screen, or a
// container panel closed without a container, is a programming error that
// ends the program (exit code 3), never a pop-up that quietly shows nothing.
#include "kelvor/screen/StoreLoad.h"
#include "kelvor/screen/WorldRig.h"

#include "kelvor/area/AreaGameTest.h"

#include "game/CVtxGame.h"
#include "object/CGameContainer.h"
#include "gamescreens/VtxScreenStore.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUI.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace popupchecks {

// A world screen whose layout was never loaded: no panel at all.
class WorldWithoutLayoutTest : public AreaGameTest {};

TEST_F(WorldWithoutLayoutTest, EveryPopUpAndTheDialoguesEndNeedTheirPanels)
{
    CZvVtxScreenWorld& world = *m_app->m_pScreenWorld;
    ASSERT_FALSE(world.m_manager.m_bLoaded);
    m_game->m_containerId = 1;
    const struct {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"message box", [&] { world.OpenMessageBox(1); }},
        {"two-button message box", [&] { world.OpenMessageBox(2); }},
        {"party selection", [&] { world.OpenPartySelectPanel(); }},
        {"container", [&] { world.OpenContainerPanel(); }},
        {"container close", [&] { world.CloseContainerPanel(); }},
        {"message box close", [&] { world.CloseMessageBox(); }},
        {"dialogue end", [&] { world.EndDialog(1, 0); }},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(3), "") << c.what;
}

class WorldPopupChecksTest : public WorldRigTest {
protected:
    // A registered container in the visible area, the looted one.
    int32_t Chest()
    {
        m_game->m_containerId = AddContainer({300, 300}).GetId();
        return m_game->m_containerId;
    }
};

// The container panel closes for its container only: closed without one it
// ends the program; with one the panel goes, play resumes and the game mode
// stays.
TEST_F(WorldPopupChecksTest, TheContainerPanelClosesOnlyWithItsContainer)
{
    Chest();
    m_world->OpenContainerPanel();
    CUILayoutPanel* pPanel = Panel(CZvVtxScreenWorld::PanelContainer);
    ASSERT_NE(pPanel, nullptr);
    EXPECT_TRUE(pPanel->m_bEnabled);
    EXPECT_EQ(m_world->m_paused, 1);
    EXPECT_EQ(m_game->m_clock.m_running, 0);

    m_game->m_containerId = -1;
    EXPECT_EXIT(m_world->CloseContainerPanel(), ::testing::ExitedWithCode(3), "");

    Chest();
    m_world->CloseContainerPanel();
    EXPECT_FALSE(pPanel->m_bEnabled);
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone);
    EXPECT_EQ(m_world->m_paused, 0);
    EXPECT_EQ(m_game->m_clock.m_running, 1);
}

// Outside a session a store always opens: without the store screen that is
// a programming error; with it play stops and the store screen is current.
// The party's first member trades.
TEST_F(WorldPopupChecksTest, AStoreNeedsTheStoreScreen)
{
    AddPartyMember(POINT{400, 300});
    ASSERT_EQ(m_app->m_pScreenStore, nullptr);
    EXPECT_EXIT(m_world->StartStore(CAIObjectType(), CAIObjectType(), CResourceName("STORE"), 0),
                ::testing::ExitedWithCode(3), "");

    auto store = std::make_unique<CVtxScreenStore>();
    m_app->m_pScreenStore = store.get();
    ASSERT_NO_FATAL_FAILURE(storeload::Load(*m_app, *store, m_dir, {"STORE"}));
    EXPECT_EQ(m_world->StartStore(CAIObjectType(), CAIObjectType(), CResourceName("STORE"), 0), 1);
    EXPECT_EQ(std::string(store->m_storeName.GetString()), "STORE");
    EXPECT_EQ(m_app->GetCurrentScreen(), store.get());
    EXPECT_EQ(m_world->m_paused, 1);
    EXPECT_EQ(m_game->m_clock.m_running, 0);

    m_world->EndStore();
    EXPECT_EQ(m_world->m_paused, 0);
    EXPECT_EQ(m_game->m_clock.m_running, 1);
    m_app->m_pCurrentScreen.store(m_world);
    m_app->m_pScreenStore = nullptr;
    storeload::Unload(*store);
}

// The dialogue's end gives the bar back: the portraits of the members there
// are shown again and the others stay hidden.
TEST_F(WorldPopupChecksTest, TheDialoguesEndShowsThePortraitsOfTheParty)
{
    AddPartyMember({400, 400});
    AddPartyMember({440, 400});
    CUILayoutPanel* pPortraits = Panel(fixtures::kWorldPortraitPanel);
    ASSERT_NE(pPortraits, nullptr);
    for (uint32_t i = 0; i < 6; ++i)
        pPortraits->GetControl(i)->SetActive(FALSE);
    m_world->EndDialog(1, 0);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(pPortraits->GetControl(i)->m_bActive != 0, i < 2) << i;
    for (uint32_t n = 0; n <= 3; ++n)
        EXPECT_TRUE(Panel(static_cast<int>(n))->m_bVisible) << n;
}

} // namespace popupchecks
