// The start, load and save screens on the demo's own data: the layouts,
// pictures and fonts of DemoScreens and the demo's saved game with its area
// title, beside the calendar tables, the world map of a new game and the
// texts the screens show. This is the path the program's first minutes take:
// the start menu's first showing, R to the load screen listing the demo
// save, Esc back to the start menu.
//
// The three screens draw into one 16-bit back buffer of 1280 x 800 (surface
// 0, with the keyed scratch surface 1) over a display mode without a window.
// A wait for a drawn frame is answered by the sleep hook, which clears the
// frame flags as a draw would.
#include "menuscreens/VtxScreenLoad.h"
#include "menuscreens/VtxScreenSave.h"
#include "menuscreens/VtxScreenStart.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "resource/DkTlkTbl.h"
#include "menuscreens/CSaveGameSlot.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"

#include "backend/TestHooks.h"
#include "fixtures/DemoScreensWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TwoDaWriter.h"
#include "fixtures/WorldMapWriter.h"
#include "platform/DDrawFixtures.h"

#include "kelvor/screen/DemoRunSupport.h"
#include "kelvor/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::DemoScreens;
using Slots = CSaveGameSlotList;

constexpr int kScreenW = 1280;
constexpr int kScreenH = 800;
constexpr DWORD kSentinel = 0x1234;

// The texts the three screens show, as the demo's talk table has them.
std::map<uint32_t, std::string> Texts()
{
    return {
        {4196, "Cancel"},
        {20582, "Do you want to quit?"},
        {23787, "Yes"},
        {23789, "No"},
        {28639, "Delete this saved game?"},
        {28640, "Delete"},
        {28641, "Done"},
        {28645, "Save"},
        {28647, "Empty slot"},
        {28648, "Load"},
        {64192, "Time played: <HOURS_ELAPSED>h <MINUTES_ELAPSED>m"},
        {DemoScreens::AreaTitleRef, DemoScreens::AreaTitle},
    };
}

// Whether a WM_CLOSE waits in the queue; empties it.
bool TakeClose()
{
    bool bClose = false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        bClose = bClose || msg.message == WM_CLOSE;
    return bClose;
}

// What a layout panel must hold: the control ids of one kind.
enum class Kind { PushButton, Caption, Scroller, TextArea, TextEntry };
struct Expected {
    uint32_t panel;
    Kind kind;
    std::vector<uint32_t> ids;
};

std::vector<uint32_t> Range(uint32_t first, uint32_t count)
{
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < count; ++i)
        ids.push_back(first + i);
    return ids;
}

// The main panel of the load and save screens: four rows of picture, name
// and information captions, action and Delete buttons and six portraits, the
// scroll bar and Cancel.
std::vector<Expected> SlotRowControls()
{
    return {
        {0, Kind::PushButton, Range(Slots::kPictureId, 4)},
        {0, Kind::Caption, Range(Slots::kNameCaptionId, 4)},
        {0, Kind::Caption, Range(Slots::kInformationCaptionId, 4)},
        {0, Kind::PushButton, Range(Slots::kActionId, 8)},
        {0, Kind::PushButton, Range(Slots::kPortraitId, 24)},
        {0, Kind::Scroller, {Slots::kScrollerId}},
        {0, Kind::PushButton, {46}},
    };
}

bool IsKind(CUIControl* pControl, Kind kind)
{
    switch (kind) {
    case Kind::PushButton:
        return dynamic_cast<CUIControlPushButton*>(pControl) != nullptr;
    case Kind::Caption:
        return dynamic_cast<CUIControlCaption*>(pControl) != nullptr;
    case Kind::Scroller:
        return dynamic_cast<CUIControlScroller*>(pControl) != nullptr;
    case Kind::TextArea:
        return dynamic_cast<CUIControlTextArea*>(pControl) != nullptr;
    case Kind::TextEntry:
        return dynamic_cast<CUIControlTextEntry*>(pControl) != nullptr;
    }
    return false;
}

class StartLoadSaveDemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(uitest::StartApp(m_dir, m_app));
        ASSERT_NO_FATAL_FAILURE(uitest::OpenDirectDraw(m_dd));
        m_back = ddtest::MakeSurface(m_dd, kScreenW, kScreenH, ddtest::k565);
        ASSERT_NE(m_back, nullptr);
        // The keyed scratch surface the backdrops and cells are drawn through.
        m_scratch = ddtest::MakeSurface(m_dd, 160, 160, ddtest::k565);
        ASSERT_NE(m_scratch, nullptr);
        DDCOLORKEY colourKey{ddtest::k565.green, ddtest::k565.green};
        m_scratch->SetColorKey(DDCKEY_SRCBLT, &colourKey);
        m_mode.m_table[0] = m_back;
        m_mode.m_table[1] = m_scratch;
        m_mode.ReadPixelFormat(ddtest::PixelFormatOf(ddtest::k565));

        // The demo's screens and saved game; beside them the calendar the
        // time text reads and the world map a new game loads.
        fixtures::KeyFileWriter key;
        ASSERT_TRUE(DemoScreens::Write(m_dir.Path(), key));
        ASSERT_TRUE(DemoScreens::WriteSave(m_dir.Path()));
        m_dir.WriteFile("override/MONTHS.2da",
                        fixtures::TwoDaWriter("0").Columns({"DAYS", "NAME"}).Row("0", {"30", "-1"}).Row("1", {"0", "-1"}).Text());
        m_dir.WriteFile("override/YEARS.2da",
                        fixtures::TwoDaWriter("0").Columns({"VALUE"}).Row("STARTYEAR", {"1300"}).Row("STARTTIME", {"0"}).Text());
        const std::string worldMap = fixtures::WorldMapWriter::OneArea("AR0100");
        m_dir.WriteFile("override/WORLDMAP.WMP", worldMap);
        ASSERT_NO_FATAL_FAILURE(demorun::LoadResources(m_dir, key, *m_app, Texts()));
        demorun::AnswerFrameWaits(m_app.get());

        // The application owns and deletes its game, cursor and screens. The
        // rule tables ("mapname" among them) are read when the game-state
        // object is made.
        m_app->m_pVtxGame = new CVtxGame;
        m_app->m_pVtxCursor = new CVtxCursor;
        m_app->m_pScreenStart = new CVtxScreenStart;
        m_app->m_pScreenLoad = new CVtxScreenLoad;
        m_app->m_pScreenSave = new CVtxScreenSave;
        for (CEngineScreen* pScreen : {static_cast<CEngineScreen*>(&Start()), static_cast<CEngineScreen*>(&Load()),
                                       static_cast<CEngineScreen*>(&Save())})
            pScreen->m_videoMode = &m_mode;
        demorun::UseRoomyDrive(*m_app);
        platform::FlushMessageQueue();

        Start().OnStartup();
        Load().OnStartup();
        Save().OnStartup();
        m_app->m_pCurrentScreen.store(&Start());
    }
    void TearDown() override
    {
        testhooks::SetSleepHook(nullptr);
        if (m_app != nullptr)
            m_app->m_pCurrentScreen.store(nullptr);
        platform::FlushMessageQueue();
        m_app.reset();
        uitest::ReleaseDirectDraw(m_dd, {m_back, m_scratch});
    }

    CVtxScreenStart& Start() { return *m_app->m_pScreenStart; }
    CVtxScreenLoad& Load() { return *m_app->m_pScreenLoad; }
    CVtxScreenSave& Save() { return *m_app->m_pScreenSave; }
    CVtxGame& Game() { return *m_app->m_pVtxGame; }
    CEngineScreen* Current() { return m_app->m_pCurrentScreen.load(); }

    // One fresh press of a key on the start or the load screen.
    void PressOnStart(BYTE nKey)
    {
        Start().m_keyBuffer[0] = nKey;
        Start().m_keyCounts[0] = 1;
        Start().OnKeysPressed(1);
    }
    void PressOnLoad(BYTE nKey)
    {
        Load().m_keyBuffer[0] = nKey;
        Load().OnKeysPressed(1);
    }

    // The main panel's caption or button of a screen.
    static std::string Caption(CGameScreen& screen, uint32_t nId)
    {
        auto* pCaption = dynamic_cast<CUIControlCaption*>(screen.GetUIManager()->GetPanel(0)->GetControl(nId));
        EXPECT_NE(pCaption, nullptr) << nId;
        CString s;
        if (pCaption != nullptr)
            pCaption->GetText(s);
        return static_cast<LPCSTR>(s);
    }
    static CUIControlPushButton& Button(CGameScreen& screen, uint32_t nId)
    {
        return *dynamic_cast<CUIControlPushButton*>(screen.GetUIManager()->GetPanel(0)->GetControl(nId));
    }

    // Every panel and control of the list is there, of its kind.
    static void ExpectControls(CGameScreen& screen, const std::vector<Expected>& expected)
    {
        for (const Expected& e : expected) {
            CUILayoutPanel* pPanel = screen.GetUIManager()->GetPanel(e.panel);
            ASSERT_NE(pPanel, nullptr) << "panel " << e.panel;
            for (uint32_t id : e.ids)
                EXPECT_TRUE(IsKind(pPanel->GetControl(id), e.kind)) << "panel " << e.panel << " control " << id;
        }
    }

    DWORD Pixel(int x, int y)
    {
        const std::vector<DWORD> px = ddtest::ReadPixels(m_back);
        return px[size_t(y * kScreenW + x)];
    }
    // The centre of a main-panel control of the load screen.
    POINT CentreOf(uint32_t nId)
    {
        CUIControl* pControl = Load().m_manager.GetPanel(0)->GetControl(nId);
        return {pControl->m_nX + pControl->GetWidth() / 2, pControl->m_nY + pControl->GetHeight() / 2};
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    // The display mode outlives the screens that point at it.
    uitest::TableMode<2, 1> m_mode;
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
    IDirectDrawSurface* m_scratch = nullptr;
    std::unique_ptr<CKelvorDravek> m_app;
};

TEST_F(StartLoadSaveDemoTest, EachScreenStartsAndActivatesOnTheDemoLayouts)
{
    // "START": the menu, the message panels and the version notice.
    ASSERT_NO_FATAL_FAILURE(ExpectControls(Start(), {
                                                        {0, Kind::PushButton, {0, 2, 3}},
                                                        {1, Kind::TextArea, {0}},
                                                        {2, Kind::TextArea, {0}},
                                                        {2, Kind::PushButton, {1}},
                                                        {3, Kind::TextArea, {0}},
                                                        {3, Kind::PushButton, {1, 2}},
                                                        {4, Kind::TextArea, {0}},
                                                        {4, Kind::PushButton, {1}},
                                                    }));
    for (uint32_t id : {0u, 2u, 3u})
        EXPECT_NE(dynamic_cast<CUIControlButtonStartMenu*>(Start().m_manager.GetPanel(0)->GetControl(id)), nullptr);
    EXPECT_NE(dynamic_cast<CUIControlButtonStartVersionDone*>(Start().m_manager.GetPanel(4)->GetControl(1)), nullptr);

    // "GUILOAD": the rows and the delete confirmation.
    std::vector<Expected> load = SlotRowControls();
    load.push_back({1, Kind::TextArea, {0}});
    load.push_back({1, Kind::PushButton, {1, 2}});
    ASSERT_NO_FATAL_FAILURE(ExpectControls(Load(), load));

    // "GUISAVE": the rows, the name panel, the notice and the confirmation.
    std::vector<Expected> save = SlotRowControls();
    save.push_back({1, Kind::PushButton, {0, 4, 5}});
    save.push_back({1, Kind::TextEntry, {1}});
    save.push_back({1, Kind::Caption, {0x10000002}});
    save.push_back({2, Kind::TextArea, {0}});
    save.push_back({2, Kind::PushButton, {1}});
    save.push_back({3, Kind::TextArea, {0}});
    save.push_back({3, Kind::PushButton, {1, 2}});
    ASSERT_NO_FATAL_FAILURE(ExpectControls(Save(), save));

    // The start menu's first activation passes the disc check and starts
    // the empty game; the first tick skips the opening movies (none here).
    Start().OnActivate();
    EXPECT_FALSE(TakeClose());
    EXPECT_EQ(Game().m_gameInProgress.load(), 1);
    Start().UpdateAsync();
    EXPECT_EQ(Start().m_firstShowingPending, 0);
    EXPECT_EQ(Current(), &Start());

    // The save screen, entered from play, lists the demo save and the empty
    // slot after it.
    Save().SetMode(0);
    Start().SelectScreen(&Save());
    ASSERT_EQ(Current(), &Save());
    ASSERT_EQ(Save().GetSlotCount(), 2);
    EXPECT_EQ(Caption(Save(), Slots::kNameCaptionId), "Auto-Save");
    EXPECT_EQ(Caption(Save(), Slots::kNameCaptionId + 1), "Empty slot");
    EXPECT_EQ(Caption(Save(), Slots::kInformationCaptionId + 1), "");
    EXPECT_TRUE(Button(Save(), Slots::kActionId + 1).m_bEnabled);
    EXPECT_TRUE(Button(Save(), Slots::kDeleteId).m_bEnabled);
    EXPECT_FALSE(Button(Save(), Slots::kDeleteId + 1).m_bEnabled);
    EXPECT_FALSE(Button(Save(), Slots::kActionId + 2).m_bEnabled);
}

TEST_F(StartLoadSaveDemoTest, RFromTheStartMenuListsTheDemoSaveAndEscLeadsBack)
{
    Start().OnActivate();
    Start().UpdateAsync();
    ASSERT_EQ(Current(), &Start());

    PressOnStart('R');
    ASSERT_EQ(Current(), &Load());
    EXPECT_EQ(Load().m_entryMode, 0);
    ASSERT_EQ(Load().m_slotList.GetSlotCount(), 1);
    EXPECT_STREQ(static_cast<LPCSTR>(Load().m_slotList.GetSlot(0)->folderName), DemoScreens::SaveFolderName);
    EXPECT_EQ(Caption(Load(), Slots::kNameCaptionId), "Auto-Save");
    // Seven and a half hours played, all of it since the party joined.
    EXPECT_EQ(Caption(Load(), Slots::kInformationCaptionId),
              std::string("Time played: 7h 30m   ") + DemoScreens::AreaTitle);
    EXPECT_TRUE(Button(Load(), Slots::kActionId).m_bEnabled);
    EXPECT_TRUE(Button(Load(), Slots::kDeleteId).m_bEnabled);
    for (uint32_t r = 1; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Caption(Load(), Slots::kNameCaptionId + r), "");
        EXPECT_FALSE(Button(Load(), Slots::kActionId + r).m_bEnabled);
        EXPECT_FALSE(Button(Load(), Slots::kDeleteId + r).m_bEnabled);
    }

    // Row 0 draws the save's picture and its one portrait; the empty row
    // and the missing portraits draw nothing.
    ddtest::WritePixels(m_back, [](int, int) { return kSentinel; });
    for (uint32_t id : {Slots::kPictureId, Slots::kPictureId + 1, Slots::kPortraitId, Slots::kPortraitId + 1})
        Load().m_manager.GetPanel(0)->GetControl(id)->Render(TRUE);
    const POINT picture = CentreOf(Slots::kPictureId);
    const POINT emptyRow = CentreOf(Slots::kPictureId + 1);
    const POINT portrait = CentreOf(Slots::kPortraitId);
    const POINT noPortrait = CentreOf(Slots::kPortraitId + 1);
    EXPECT_NE(Pixel(picture.x, picture.y), kSentinel);
    EXPECT_EQ(Pixel(emptyRow.x, emptyRow.y), kSentinel);
    EXPECT_NE(Pixel(portrait.x, portrait.y), kSentinel);
    EXPECT_EQ(Pixel(noPortrait.x, noPortrait.y), kSentinel);
    // The whole screen draws, its backdrop first.
    ddtest::WritePixels(m_back, [](int, int) { return kSentinel; });
    Load().Render();
    EXPECT_NE(Pixel(5, 5), kSentinel);

    // Esc leaves for the start menu; there the first Esc only resets the
    // menu mode, the next asks whether to quit.
    PressOnLoad(VK_ESCAPE);
    ASSERT_EQ(Current(), &Start());
    EXPECT_EQ(Start().m_menuMode, 1);
    EXPECT_EQ(Load().m_slotList.GetSlotCount(), 0);
    PressOnStart(VK_ESCAPE);
    EXPECT_EQ(Start().m_menuMode, 0);
    EXPECT_TRUE(Start().m_openPanels.IsEmpty());
    PressOnStart(VK_ESCAPE);
    ASSERT_EQ(Start().m_openPanels.GetCount(), 1);
    EXPECT_EQ(Start().m_openPanels.GetTail()->m_nID, 3u);
    // The start menu draws with the question over it.
    ddtest::WritePixels(m_back, [](int, int) { return kSentinel; });
    Start().Render();
    EXPECT_NE(Pixel(5, 5), kSentinel);
}

} // namespace
