// The world screen's pop-ups as a player sees them on the demo: the area is
// drawn again in every frame, and each pop-up that is up must still show on
// its picture with its controls after many frames, not only in the frame in
// which it opened. The dialogue's panel lies under the view a dialogue
// shrinks, and its text shows. The bar's log button enlarges the message log
// and a second press makes it small again, after which play goes on.
//
// The frame is driven by hand as in the other demo runs: each tick is the
// application's own per-tick pass followed by a drawn frame, in the 32-bit
// display mode of a 1280 x 800 window whose presented frame the backend
// keeps.
#include "worldscreen/ZvVtxScreenWorld.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameDialog.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSelectionGroup.h"
#include "game/CVtxGame.h"
#include "object/CGameContainer.h"
#include "ui/DkUI.h"
#include "ui/controls/TextArea.h"

#include "backend/TestHooks.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/WorldLayoutWriter.h"
#include "fixtures/WorldMapWriter.h"

#include "kelvor/AreaObjects.h"
#include "kelvor/WorldPanelShown.h"
#include "kelvor/screen/DemoScreensTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace worldpopupframestest {

using fixtures::DemoArea;

// A pop-up is looked at after this many ticks, each with its frame drawn.
constexpr int kTicksUp = 30;
// The share of a pop-up's background (its pixels outside its controls) that
// must show the panel's picture; the rest allows for the pointer.
constexpr double kMostlyShown = 0.9;
// The bar's log-size button and the formation button.
constexpr uint32_t kLogSizeButton = 10;
constexpr uint32_t kFormationButton = 4;
// The pointer rests on the portraits of the bar, away from every pop-up.
constexpr int kRestX = 640;
constexpr int kRestY = fixtures::kBarTop + 40;

class WorldPopupFramesTest : public demorun::DemoScreensTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartDemo("WorldPopupFramesTest", demorun::WayTexts(),
                                          fixtures::WorldMapWriter::OneArea(DemoArea::Name), [] {}, [] {}));
        ASSERT_NO_FATAL_FAILURE(EnterPlay());
    }

    std::vector<CEngineScreen*> Screens() override
    {
        return {m_app->m_pScreenStart, m_app->m_pScreenLoad, m_app->m_pScreenSave, m_app->m_pScreenWorld};
    }

    CGameArea* Visible() { return Game().GetVisibleArea(); }
    CUILayoutPanel* Panel(uint32_t id) { return World().m_manager.GetPanel(id); }

    // The visible area's object of that kind for which the test holds, or
    // null.
    template <class T>
    T* AreaObject(const std::function<bool(T&)>& wanted)
    {
        CGameArea* pArea = Visible();
        T* pFound = nullptr;
        areaobjects::VisitObjects(Game().m_objectRegistry,
                                  {&pArea->objectsFront, &pArea->objectsSorted, &pArea->objectsBack},
                                  [&](CGameObject& object, CPtrList*) {
                                      auto* pObject = dynamic_cast<T*>(&object);
                                      if (pObject != nullptr && wanted(*pObject))
                                          pFound = pObject;
                                      return pFound != nullptr;
                                  });
        return pFound;
    }
    CGameSprite* Sage()
    {
        return AreaObject<CGameSprite>([](CGameSprite& c) { return c.m_resRef == DemoArea::Neutral; });
    }
    CGameContainer* Crate()
    {
        return AreaObject<CGameContainer>(
            [](CGameContainer& c) { return !c.IsPile() && c.m_lockDifficulty == 0; });
    }

    // The pointer parked on the bar, then the ticks.
    void TicksWithPopupUp()
    {
        testhooks::InjectPointer(kRestX, kRestY);
        Tick(kTicksUp);
    }

    // The share of the panel's pixels outside its controls that the last
    // frame shows in the colour of the panel's picture there.
    static double BackgroundShown(const CUILayoutPanel& panel)
    {
        const panelshown::Picture plate = worldpanel::PlatePicture(panel);
        return panelshown::BackgroundShown(panel, testhooks::CapturedFrame(), &plate).picture;
    }

    // The pixels of a control's rectangle in the last frame that differ
    // from the panel's picture (what the control drew), and all of them.
    static std::pair<long, long> ControlInk(const CUILayoutPanel& panel, uint32_t nId)
    {
        const testhooks::Frame frame = testhooks::CapturedFrame();
        const CUIControl* pControl = const_cast<CUILayoutPanel&>(panel).GetControl(nId);
        long ink = 0;
        long all = 0;
        if (pControl == nullptr)
            return {ink, all};
        for (int32_t y = pControl->m_nY; y < pControl->m_nY + pControl->GetHeight(); ++y)
            for (int32_t x = pControl->m_nX; x < pControl->m_nX + pControl->GetWidth(); ++x) {
                const int32_t sx = panel.m_nX + x, sy = panel.m_nY + y;
                ++all;
                const uint32_t pixel = frame.pixels[size_t(sy) * size_t(frame.width) + size_t(sx)] & 0xFFFFFF;
                ink += pixel != fixtures::WorldPanelBackgroundColour(panel.m_nID, x, y) ? 1 : 0;
            }
        return {ink, all};
    }
};

// Each pop-up of play the demo can show is opened the way play opens it,
// stays up for many drawn frames over the redrawn area, and is closed again
// before the next: the container the member loots, the rest question of the
// bar's rest button, the one-button notice, the action menu, the formation
// choice of the bar and the party selection.
TEST_F(WorldPopupFramesTest, EveryPopupStaysDrawnOverTheRedrawnArea)
{
    CGameSprite* pMember = Member();
    ASSERT_NE(pMember, nullptr);
    CGameContainer* pCrate = Crate();
    ASSERT_NE(pCrate, nullptr);
    CZvVtxScreenWorld& world = World();

    const struct {
        const char* what;
        uint32_t panel;
        std::function<void()> open;
        std::function<void()> close;
    } popups[] = {
        {"container", fixtures::kContainerPanel,
         [&] {
             Game().m_containerId = pCrate->GetId();
             Game().m_containerUserId = pMember->GetId();
             world.OpenContainerPanel();
         },
         [&] { world.CloseContainerPanel(); }},
        {"rest question", fixtures::kMessageBox2Panel,
         [&] {
             world.m_partySelect.m_messageText = 4241;
             world.SetMessageBoxButton(0, 4242);
             world.SetMessageBoxButton(1, 4196);
             world.OpenMessageBox(2);
         },
         [&] { world.CloseMessageBox(); }},
        {"notice", fixtures::kMessageBoxPanel,
         [&] {
             world.m_partySelect.m_messageText = 34599;
             world.SetMessageBoxButton(0, 28641);
             world.OpenMessageBox(1);
         },
         [&] { world.CloseMessageBox(); }},
        {"action menu", fixtures::kActionMenuPanel,
         [&] {
             Game().SelectAllCharacters(0);
             world.OpenActionMenu(POINT{400, 300});
         },
         [&] { world.CloseActionMenu(); }},
        {"formation", fixtures::kFormationPanel,
         [&] { ClickControl(world.m_manager, fixtures::kWorldBarPanel, kFormationButton); },
         [&] { world.CloseFormationPanel(); }},
        {"party selection", fixtures::kPartySelectPanel, [&] { world.OpenPartySelectPanel(); },
         [&] { world.ClosePartySelectPanel(); }},
    };
    for (const auto& popup : popups) {
        SCOPED_TRACE(popup.what);
        popup.open();
        ASSERT_EQ(world.m_popupPanelId, int32_t(popup.panel));
        CUILayoutPanel* pPanel = Panel(popup.panel);
        ASSERT_NE(pPanel, nullptr);
        ASSERT_TRUE(pPanel->m_bEnabled);
        TicksWithPopupUp();
        EXPECT_EQ(world.m_popupPanelId, int32_t(popup.panel));
        EXPECT_GE(BackgroundShown(*pPanel), kMostlyShown);
        popup.close();
        EXPECT_EQ(world.m_popupPanelId, -1);
        Tick(2);
        // Closed, the area takes its place again.
        EXPECT_LT(BackgroundShown(*pPanel), 0.5);
    }
}

// A dialogue shrinks the view above the dialogue panel, which shows the
// sage's greeting for as long as the talk lasts; the bar under it stays.
TEST_F(WorldPopupFramesTest, TheDialoguePanelAndItsTextShowUnderTheShrunkenView)
{
    CGameSprite* pMember = Member();
    CGameSprite* pSage = Sage();
    ASSERT_NE(pMember, nullptr);
    ASSERT_NE(pSage, nullptr);
    ASSERT_EQ(World().StartDialog(pMember, pSage, 0, 0), 1);
    ASSERT_EQ(World().m_popupPanelId, int32_t(fixtures::kDialogPanel));
    TicksWithPopupUp();
    ASSERT_EQ(World().m_dialog.m_active, 1);

    CUILayoutPanel* pPanel = Panel(fixtures::kDialogPanel);
    ASSERT_NE(pPanel, nullptr);
    const RECT view = Visible()->viewport.viewRect;
    EXPECT_GE(pPanel->m_nY, view.bottom);
    EXPECT_LE(pPanel->m_nY + pPanel->GetHeight(), fixtures::kBarTop);
    EXPECT_GE(BackgroundShown(*pPanel), kMostlyShown);
    // The greeting's letters are on the panel's picture: some of the text
    // area's pixels are ink, and most are the picture.
    const auto [ink, all] = ControlInk(*pPanel, fixtures::kDialogText);
    EXPECT_GT(ink, 0);
    EXPECT_LT(ink, all / 2);
}

// The log button enlarges the message log: the dialogue panel shows it under
// the shrunken view and the clock stops. A second press of the same button
// makes it small again; the bar takes clicks again, the clock runs and a
// click on the ground walks the member.
TEST_F(WorldPopupFramesTest, TheLogButtonPressedTwiceGivesPlayBack)
{
    CGameSprite* pMember = Member();
    ASSERT_NE(pMember, nullptr);
    Game().SelectAllCharacters(0);
    ASSERT_FALSE(Game().GetSelectionGroup()->IsEmpty());
    CUILayoutPanel* pLog = Panel(fixtures::kDialogPanel);
    ASSERT_NE(pLog, nullptr);

    ClickControl(World().m_manager, fixtures::kWorldMenuPanel, kLogSizeButton);
    ASSERT_TRUE(pLog->m_bEnabled);
    EXPECT_EQ(World().m_popupPanelId, int32_t(fixtures::kDialogPanel));
    EXPECT_EQ(Game().m_clock.m_running, 0);
    TicksWithPopupUp();
    EXPECT_GE(BackgroundShown(*pLog), kMostlyShown);
    // The other buttons of the bar take no click meanwhile.
    EXPECT_FALSE(Panel(fixtures::kWorldBarPanel)->m_bEnabled);
    EXPECT_FALSE(Panel(fixtures::kWorldMenuPanel)->GetControl(0)->m_bActive);

    ClickControl(World().m_manager, fixtures::kWorldMenuPanel, kLogSizeButton);
    EXPECT_FALSE(pLog->m_bEnabled);
    EXPECT_EQ(World().m_popupPanelId, -1);
    EXPECT_EQ(Game().m_clock.m_running, 1);
    for (uint32_t id : {fixtures::kWorldBarPanel, fixtures::kWorldPortraitPanel, fixtures::kWorldMenuPanel})
        EXPECT_TRUE(Panel(id)->m_bEnabled) << id;

    const uint32_t timeBefore = Game().m_clock.m_gameTime;
    const POINT from = pMember->m_pos;
    const RECT view = Visible()->viewport.viewRect;
    const POINT to{from.x + 120, from.y + 40};
    ClickAt(to.x - Visible()->viewport.viewX + view.left, to.y - Visible()->viewport.viewY + view.top);
    for (int t = 0; t < 300 && std::abs(pMember->m_pos.x - from.x) + std::abs(pMember->m_pos.y - from.y) < 60; ++t)
        Tick();
    EXPECT_GE(std::abs(pMember->m_pos.x - from.x) + std::abs(pMember->m_pos.y - from.y), 60);
    EXPECT_GT(Game().m_clock.m_gameTime, timeBefore);
    // A pause taken now can be lifted again.
    PressKey(VK_SPACE);
    EXPECT_EQ(Game().m_clock.m_running, 0);
    PressKey(VK_SPACE);
    EXPECT_EQ(Game().m_clock.m_running, 1);
}

} // namespace worldpopupframestest
