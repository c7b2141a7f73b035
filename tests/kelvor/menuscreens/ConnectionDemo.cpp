// The network connection screen and the multiplayer session screen on the
// demo data, run headless as the program would run them if anything opened
// them: the connection screen entered as the start menu would enter it, its
// start-up countdown drawn by hand and ending where the program always ends
// (no session object can be made, so no provider is listed); the multiplayer
// screen in party set-up and, over the demo save in play, in play. Beside the
// run: the two layouts' files and texts as the demo writes them.
//
// The frame is driven by hand: each tick is the application's own per-tick
// pass followed by a drawn frame, with keys and the pointer injected through
// the platform's input, in the 32-bit display mode of a 1280 x 800 window.
// No loopback is plugged in: the transport fails as it does in the program.
#include "menuscreens/VtxScreenConnection.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "menuscreens/VtxScreenStart.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "message/CMultiplayerSettings.h"
#include "network/DkNetwork.h"
#include "ui/DkUI.h"
#include "ui/controls/PushButtons.h"
#include "win32/Input.h"

#include "fixtures/ConnectionLayoutWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/DemoScreensWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/MultiPlayerLayoutWriter.h"
#include "fixtures/WorldLayoutWriter.h"
#include "fixtures/WorldMapWriter.h"

#include "kelvor/screen/DemoScreensTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace connectiondemotest {

using fixtures::DemoArea;
using fixtures::DemoScreens;

// The texts of the screens on the way and of the two screens.
std::map<uint32_t, std::string> Texts()
{
    std::map<uint32_t, std::string> texts = demorun::WayTexts();
    for (const auto& text : DemoScreens::ConnectionScreensTexts())
        texts.insert(text);
    return texts;
}

class ConnectionDemoTest : public demorun::DemoScreensTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartDemo(
            "ConnectionDemoTest", Texts(), fixtures::WorldMapWriter::OneArea(DemoArea::Name),
            [this] {
                // The empty rows' portrait, which the demo builder writes
                // with the party's portraits.
                m_dir.WriteFile(std::string("override/") + fixtures::kMpNoPortrait + ".bmp",
                                fixtures::MultiPlayerPortraitBitmap(0x202020, 0x606060));
            },
            [this] {
                m_app->m_pScreenConnection = new CVtxScreenConnection;
                m_app->m_pScreenMultiPlayer = new CVtxScreenMultiPlayer;
            }));
    }

    void AddToKey(fixtures::KeyFileWriter& key) override
    {
        key.AddResource(fixtures::kMpNoPortrait, 1, fixtures::KeyFileWriter::FolderLocator(0));
    }

    std::vector<CEngineScreen*> Screens() override
    {
        return {m_app->m_pScreenStart, m_app->m_pScreenLoad,       m_app->m_pScreenSave,
                m_app->m_pScreenWorld, m_app->m_pScreenConnection, m_app->m_pScreenMultiPlayer};
    }

    CVtxScreenConnection& Connection() { return *m_app->m_pScreenConnection; }
    CVtxScreenMultiPlayer& MultiPlayer() { return *m_app->m_pScreenMultiPlayer; }

    static CUIControlPushButton* Button(CUIManager& manager, uint32_t nPanel, uint32_t nId)
    {
        CUILayoutPanel* pPanel = manager.GetPanel(nPanel);
        return pPanel != nullptr ? dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(nId)) : nullptr;
    }
    // Whether every control the writer lists for a panel was built.
    static void ExpectEveryControlBuilt(CUIManager& manager, uint32_t nPanel,
                                        const std::vector<fixtures::screenlayout::Entry>& controls)
    {
        CUILayoutPanel* pPanel = manager.GetPanel(nPanel);
        ASSERT_NE(pPanel, nullptr) << "panel " << nPanel;
        for (const fixtures::screenlayout::Entry& c : controls)
            EXPECT_NE(pPanel->GetControl(c.id), nullptr) << "panel " << nPanel << " control " << c.id;
    }
    uint32_t TopConnectionPopup()
    {
        CUILayoutPanel* pTop = Connection().GetTopPopup();
        return pTop != nullptr ? pTop->m_nID : fixtures::screenlayout::kNoId;
    }

    // The connection screen as the start menu's multiplayer command enters
    // it, through its start-up countdown: two frames drawn by hand show the
    // wait popup, the second lists the providers, the next tick closes it.
    void EnterConnection()
    {
        Tick();
        ASSERT_EQ(Current(), m_app->m_pScreenStart);
        Connection().PrepareEntry(0);
        m_app->SelectEngine(&Connection());
        ASSERT_EQ(Current(), &Connection());
        EXPECT_EQ(TopConnectionPopup(), fixtures::kConnWaitPanel);
        Connection().Render();
        Connection().Render();
        EXPECT_EQ(Connection().m_startupCountdown, 0);
        m_app->UpdateTick();
        EXPECT_EQ(Connection().m_startupCountdown, -1);
        EXPECT_EQ(Connection().GetTopPopup(), nullptr);
        Tick();
    }

    // From play on the demo save to the multiplayer screen in a mode, as its
    // callers switch: the mode stored, InitMode, then the switch.
    void OpenMultiPlayer(int32_t nMode)
    {
        ASSERT_NO_FATAL_FAILURE(EnterPlay());
        MultiPlayer().m_entryMode = nMode;
        MultiPlayer().InitMode(nMode);
        World().SelectScreen(&MultiPlayer());
        ASSERT_EQ(Current(), &MultiPlayer());
        Tick(3);
    }
};

// The two screens' files are the demo's own: each one that another screen
// also names (the buttons' label font) is the same file; the two layouts are
// among them; the texts agree with the other screens' texts of the same
// references.
TEST(ConnectionDemoData, TheTwoScreensFilesAndTextsAreTheDemosOwn)
{
    std::map<std::string, const DemoScreens::File*> written;
    const std::vector<DemoScreens::File>& all = DemoScreens::Files();
    for (const DemoScreens::File& f : all)
        written.emplace(f.name + "/" + std::to_string(f.type), &f);
    std::set<std::string> layouts;
    for (const DemoScreens::File& f : DemoScreens::ConnectionScreensFiles()) {
        const auto it = written.find(f.name + "/" + std::to_string(f.type));
        ASSERT_NE(it, written.end()) << f.name;
        // Fonts are written from the real typeface whichever writer names
        // them.
        const std::string font = f.type == 1000 ? DemoScreens::NamedFont(f.name) : std::string();
        EXPECT_EQ(it->second->bytes, font.empty() ? f.bytes : font)
            << f.name << " is written with another screen's bytes";
        if (f.type == 1002)
            layouts.insert(f.name);
    }
    EXPECT_EQ(layouts, (std::set<std::string>{"GUICONN", "GUIMP"}));

    const std::map<uint32_t, std::string> texts = DemoScreens::ConnectionScreensTexts();
    for (uint32_t ref : {28641u, 4196u, 2593u, 2592u, 4220u, 4211u, 4212u, 4213u, 4214u, 4227u})
        EXPECT_NE(texts.count(ref), 0u) << ref;
    for (const auto& others : {DemoScreens::OptionScreensTexts(), DemoScreens::CharacterGenerationTexts(),
                               DemoScreens::RecordTexts(), DemoScreens::InventoryTexts(), DemoScreens::StoreTexts(),
                               DemoScreens::SpellTexts(), DemoScreens::JournalMapsTexts(), fixtures::WorldTexts()})
        for (const auto& [ref, words] : texts) {
            const auto other = others.find(ref);
            if (other != others.end())
                EXPECT_EQ(other->second, words) << ref;
        }
}

// The layouts' geometry that clicks by control centre rely on: every
// control lies inside its panel and no two controls of a panel overlap (a
// caption may lie only under the button it stands in for); every popup lies
// inside the main panel.
TEST(ConnectionDemoData, ControlsLieInsideTheirPanelsWithoutOverlap)
{
    using fixtures::LayoutRect;
    using fixtures::screenlayout::Entry;
    const auto inside = [](const LayoutRect& inner, const LayoutRect& outer) {
        return inner.x >= 0 && inner.y >= 0 && inner.x + inner.w <= outer.w && inner.y + inner.h <= outer.h;
    };
    const auto overlap = [](const LayoutRect& a, const LayoutRect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    const auto check = [&](const char* szLayout, uint32_t panel, const LayoutRect& rPanel, const LayoutRect& rMain,
                           const std::vector<Entry>& controls, fixtures::LayoutPoint blank) {
        SCOPED_TRACE(std::string(szLayout) + " panel " + std::to_string(panel));
        EXPECT_FALSE(controls.empty());
        EXPECT_TRUE(inside({rPanel.x - rMain.x, rPanel.y - rMain.y, rPanel.w, rPanel.h}, rMain));
        // The blank point lies in the panel and in none of its controls.
        const LayoutRect rBlank = {blank.x - rPanel.x, blank.y - rPanel.y, 1, 1};
        EXPECT_TRUE(inside(rBlank, rPanel));
        for (const Entry& c : controls)
            EXPECT_FALSE(overlap(rBlank, c.rect)) << "the blank point is in " << c.id;
        for (size_t i = 0; i < controls.size(); ++i) {
            EXPECT_TRUE(inside(controls[i].rect, rPanel)) << controls[i].id;
            for (size_t j = i + 1; j < controls.size(); ++j) {
                const bool oneCaption = (controls[i].id >= 0x10000000) != (controls[j].id >= 0x10000000);
                const bool same = controls[i].rect.x == controls[j].rect.x && controls[i].rect.y == controls[j].rect.y &&
                                  controls[i].rect.w == controls[j].rect.w && controls[i].rect.h == controls[j].rect.h;
                if (oneCaption && same)
                    continue;
                EXPECT_FALSE(overlap(controls[i].rect, controls[j].rect)) << controls[i].id << " and " << controls[j].id;
            }
        }
    };
    for (uint32_t panel : fixtures::ConnectionPanelIds())
        check("GUICONN", panel, fixtures::ConnectionPanelRect(panel), fixtures::ConnectionPanelRect(0),
              fixtures::ConnectionPanelControls(panel), fixtures::ConnectionBlankPoint(panel));
    for (uint32_t panel = 0; panel <= fixtures::kMpLastPanel; ++panel)
        check("GUIMP", panel, fixtures::MultiPlayerPanelRect(panel), fixtures::MultiPlayerPanelRect(0),
              fixtures::MultiPlayerPanelControls(panel), fixtures::MultiPlayerBlankPoint(panel));
}

// Entered as the start menu would enter it, the screen builds every control
// of its layout and runs its countdown to the end the program always sees:
// no provider is listed, so Create and Join stay disabled and the protocol
// popup's Done keeps it open; Cancel closes it and Back returns to the start
// menu.
TEST_F(ConnectionDemoTest, TheConnectionScreenRunsToItsFailurePath)
{
    ASSERT_NO_FATAL_FAILURE(EnterConnection());
    for (uint32_t panel : fixtures::ConnectionPanelIds())
        ExpectEveryControlBuilt(Connection().m_manager, panel, fixtures::ConnectionPanelControls(panel));
    EXPECT_EQ(m_app->m_network.IsSessionActive(), 0);
    CUIControlPushButton* pCreate = Button(Connection().m_manager, fixtures::kConnMainPanel, fixtures::kConnCreateButton);
    CUIControlPushButton* pJoin = Button(Connection().m_manager, fixtures::kConnMainPanel, fixtures::kConnJoinButton);
    ASSERT_NE(pCreate, nullptr);
    ASSERT_NE(pJoin, nullptr);
    EXPECT_EQ(pCreate->m_bEnabled, 0);
    EXPECT_EQ(pJoin->m_bEnabled, 0);

    ASSERT_NO_FATAL_FAILURE(ClickControl(Connection().m_manager, fixtures::kConnMainPanel, fixtures::kConnProtocolButton));
    ASSERT_EQ(TopConnectionPopup(), fixtures::kConnProtocolPanel);
    ASSERT_NO_FATAL_FAILURE(ClickControl(Connection().m_manager, fixtures::kConnProtocolPanel,
                                         fixtures::kConnProtocolToggle + 1));
    PressKey(VK_RETURN);
    EXPECT_EQ(TopConnectionPopup(), fixtures::kConnProtocolPanel);
    PressKey(VK_ESCAPE);
    EXPECT_EQ(Connection().GetTopPopup(), nullptr);
    Tick(3);

    ASSERT_NO_FATAL_FAILURE(ClickControl(Connection().m_manager, fixtures::kConnMainPanel, fixtures::kConnBackButton));
    EXPECT_EQ(Current(), m_app->m_pScreenStart);
    Tick(2);
}

// Party set-up over the demo save: every control of the layout is built; the
// transport has no session, so flag C is clear, every row is blank and Done
// stays disabled; Esc does nothing in this mode; the permissions popup opens
// and closes over it.
TEST_F(ConnectionDemoTest, TheMultiPlayerScreenInPartySetUp)
{
    ASSERT_NO_FATAL_FAILURE(OpenMultiPlayer(1));
    for (uint32_t panel = 0; panel <= fixtures::kMpLastPanel; ++panel)
        ExpectEveryControlBuilt(MultiPlayer().m_manager, panel, fixtures::MultiPlayerPanelControls(panel));
    EXPECT_EQ(m_app->m_network.IsSessionActive(), 0);
    CUIControlPushButton* pDone = Button(MultiPlayer().m_manager, fixtures::kMpMainPanel, fixtures::kMpDoneButton);
    ASSERT_NE(pDone, nullptr);
    EXPECT_EQ(pDone->m_bEnabled, 0);
    // A blank row hides its player and character buttons.
    for (uint32_t row = 0; row < 6; ++row)
        for (uint32_t first : {fixtures::kMpPlayerButton, fixtures::kMpCharacterButton}) {
            CUIControlPushButton* pButton = Button(MultiPlayer().m_manager, fixtures::kMpMainPanel, first + row);
            ASSERT_NE(pButton, nullptr);
            EXPECT_EQ(pButton->m_bActive, 0) << first + row;
        }
    PressKey(VK_ESCAPE);
    EXPECT_EQ(Current(), &MultiPlayer());

    MultiPlayer().ShowPopupPanel(fixtures::kMpPermissionsPanel);
    Tick(2);
    ASSERT_NE(MultiPlayer().GetTopPopupPanel(), nullptr);
    EXPECT_EQ(MultiPlayer().GetTopPopupPanel()->m_nID, fixtures::kMpPermissionsPanel);
    ASSERT_NO_FATAL_FAILURE(
        ClickControl(MultiPlayer().m_manager, fixtures::kMpPermissionsPanel, fixtures::kMpPermissionsCancel));
    EXPECT_EQ(MultiPlayer().GetTopPopupPanel(), nullptr);
    Tick(2);
}

// In play the screen lies over the world, which it updates every tick
// (without a session the world screen stopped the clock as it left); Esc
// returns to play.
TEST_F(ConnectionDemoTest, TheMultiPlayerScreenInPlay)
{
    ASSERT_NO_FATAL_FAILURE(OpenMultiPlayer(2));
    EXPECT_EQ(MultiPlayer().GetTopPopupPanel(), nullptr);
    Tick(5);
    EXPECT_EQ(Current(), &MultiPlayer());
    PressKey(VK_ESCAPE);
    EXPECT_EQ(Current(), m_app->m_pScreenWorld);
    EXPECT_EQ(Game().m_gameInProgress.load(), 1);
    Tick(2);
}

} // namespace connectiondemotest
