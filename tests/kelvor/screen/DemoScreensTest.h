// The frame of a headless run of the demo's screens, shared by the demo
// tests that enter play on the demo save: the application in a folder of its
// own (entered), windowed, on the demo's screens, resources and save, with
// the game tables a game reads; a 1280 x 800 window in 32-bit colour on
// display mode 0; the start, load, save and world screens and the screens a
// test adds; and the ticks, keys and clicks a test drives by hand.
#pragma once

#include "kelvor/screen/DemoRunSupport.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "menuscreens/CSaveGameSlot.h"
#include "menuscreens/VtxScreenLoad.h"
#include "menuscreens/VtxScreenSave.h"
#include "menuscreens/VtxScreenStart.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUI.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"
#include "win32/Input.h"

#include "backend/TestHooks.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/DemoScreensWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TwoDaWriter.h"
#include "fixtures/WorldLayoutWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace demorun {

// The texts of the screens on the way, the start menu, the load list and
// the world, and of the demo party; a test adds its own screens' after them.
inline std::map<uint32_t, std::string> WayTexts()
{
    std::map<uint32_t, std::string> texts = {
        {28647, "Empty slot"},
        {28648, "Load"},
        {fixtures::DemoScreens::AreaTitleRef, fixtures::DemoScreens::AreaTitle},
    };
    for (const auto& text : fixtures::WorldTexts())
        texts.insert(text);
    for (const auto& text : fixtures::DemoArea::CharacterTexts())
        texts.insert(text);
    return texts;
}

class DemoScreensTest : public ::testing::Test {
protected:
    static constexpr int kScreenW = 1280;
    static constexpr int kScreenH = 800;

    // The folder's data and the frame, up to the start menu: szWindowClass
    // names the window's class; writeMore writes the test's own data into
    // the folder; makeScreens makes the test's screens beside the four
    // every run has (Screens lists them all).
    template <class TWriteMore, class TMakeScreens>
    void StartDemo(const char* szWindowClass, const std::map<uint32_t, std::string>& texts,
                   const std::string& worldMap, TWriteMore writeMore, TMakeScreens makeScreens)
    {
        platform::ResetInputState();
        fixtures::IniWriter ini;
        ini.Section("Program Options").Set("Full Screen", 0);
        ASSERT_TRUE(ini.WriteTo(m_dir / "Vesharn.ini"));
        m_app = std::make_unique<CKelvorDravek>();

        fixtures::KeyFileWriter key;
        ASSERT_TRUE(fixtures::DemoScreens::Write(m_dir.Path(), key));
        ASSERT_NO_FATAL_FAILURE(AddToKey(key));
        ASSERT_TRUE(fixtures::DemoScreens::WriteSave(m_dir.Path()));
        ASSERT_TRUE(fixtures::DemoArea::Write(m_dir.Path()));
        ASSERT_TRUE(fixtures::DemoArea::WriteAnimationData(m_dir.Path()));
        writeMore();
        WriteGameTables(worldMap);
        ASSERT_NO_FATAL_FAILURE(LoadResources(m_dir, key, *m_app, texts));
        AnswerFrameWaits(m_app.get());
        ASSERT_NO_FATAL_FAILURE(OpenWindow(szWindowClass));

        m_app->m_pVtxGame = new CVtxGame;
        m_app->m_pVtxGame->m_resourceData.LoadFromResource("resdata");
        ASSERT_TRUE(m_app->m_pVtxGame->StartPathSearchThread());
        m_app->m_pVtxCursor = new CVtxCursor;
        m_app->m_pVtxCursor->LoadPointers();
        m_app->m_pScreenStart = new CVtxScreenStart;
        m_app->m_pScreenLoad = new CVtxScreenLoad;
        m_app->m_pScreenSave = new CVtxScreenSave;
        m_app->m_pScreenWorld = new CZvVtxScreenWorld;
        makeScreens();
        for (CEngineScreen* pScreen : Screens()) {
            pScreen->m_videoMode = m_pMode;
            m_app->AddEngine(pScreen);
        }
        UseRoomyDrive(*m_app);
        platform::FlushMessageQueue();
        for (CEngineScreen* pScreen : Screens())
            pScreen->OnStartup();
        m_app->SelectEngine(m_app->m_pScreenStart);
        ASSERT_NO_FATAL_FAILURE(PlaceClientAreaOnDesktop());
    }

    // Every screen of the run: the four every run has, then the test's.
    virtual std::vector<CEngineScreen*> Screens() = 0;
    // What a test adds to the key beside the screens' loose files (the
    // archives it writes); called before the key is read.
    virtual void AddToKey(fixtures::KeyFileWriter&) {}

    void TearDown() override
    {
        testhooks::SetSleepHook(nullptr);
        if (m_app != nullptr) {
            m_app->m_engineActive.store(0);
            if (m_app->m_pVtxGame != nullptr && m_app->m_pVtxGame->m_gameInProgress.load() != 0)
                m_app->m_pVtxGame->DestroyGame(FALSE, FALSE);
            m_app->m_pCurrentScreen.store(nullptr);
            for (CEngineScreen* pScreen : Screens())
                if (pScreen != nullptr)
                    pScreen->m_videoMode = nullptr;
            m_app->m_display.SetCurrentDisplayMode(nullptr);
            m_app->m_display.ReleaseDirectDraw();
        }
        if (m_window != nullptr) {
            if (m_app != nullptr)
                m_app->m_mainWindow.Detach();
            DestroyWindow(m_window);
        }
        platform::FlushMessageQueue();
        if (m_app != nullptr)
            m_app->m_cMessageQueue.RemoveAll();
        m_app.reset();
        platform::ResetInputState();
    }

    CZvVtxScreenWorld& World() { return *m_app->m_pScreenWorld; }
    CVtxGame& Game() { return *m_app->m_pVtxGame; }
    CEngineScreen* Current() { return m_app->m_pCurrentScreen.load(); }

    // One tick is the application's own per-tick pass followed by a drawn
    // frame.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            m_app->UpdateTick();
            m_app->RenderFrame();
        }
    }
    // A key pressed for one tick, then let go for one.
    void PressKey(int vk)
    {
        testhooks::InjectKey(vk, true);
        Tick();
        testhooks::InjectKey(vk, false);
        Tick();
    }
    // A left click at a screen point, slower than a double click after the
    // last one.
    void ClickAt(int32_t x, int32_t y)
    {
        Tick(static_cast<int>(m_app->m_doubleClickInterval));
        testhooks::InjectPointer(x, y);
        Tick();
        testhooks::InjectKey(VK_LBUTTON, true);
        Tick();
        testhooks::InjectKey(VK_LBUTTON, false);
        Tick();
    }
    // A left click on a control's centre.
    void ClickControl(CUIManager& manager, uint32_t nPanel, uint32_t nId)
    {
        CUILayoutPanel* pPanel = manager.GetPanel(nPanel);
        ASSERT_NE(pPanel, nullptr) << "panel " << nPanel;
        CUIControl* pControl = pPanel->GetControl(nId);
        ASSERT_NE(pControl, nullptr) << "panel " << nPanel << " control " << nId;
        ClickAt(pPanel->m_nX + pControl->m_nX + pControl->GetWidth() / 2,
                pPanel->m_nY + pControl->m_nY + pControl->GetHeight() / 2);
    }

    // From the start menu through the load screen into play on the demo save.
    void EnterPlay()
    {
        Tick();
        ASSERT_EQ(Current(), m_app->m_pScreenStart);
        PressKey('R');
        ASSERT_EQ(Current(), m_app->m_pScreenLoad);
        ASSERT_EQ(m_app->m_pScreenLoad->m_slotList.GetSlotCount(), 1);
        ClickControl(m_app->m_pScreenLoad->m_manager, 0, CSaveGameSlotList::kActionId);
        ASSERT_EQ(Current(), m_app->m_pScreenWorld);
        ASSERT_EQ(Game().m_gameInProgress.load(), 1);
        Tick();
    }

    // The first party member, or null.
    CGameSprite* Member()
    {
        CGameObject* pObject = nullptr;
        if (Game().m_partyCount < 1 ||
            Game().m_objectRegistry.GetShareFast(Game().m_partyIds[0], &pObject) != CGameObjectRegistry::kDone)
            return nullptr;
        Game().m_objectRegistry.ReleaseShareFast(Game().m_partyIds[0]);
        return dynamic_cast<CGameSprite*>(pObject);
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
    HWND m_window = nullptr;
    CDisplayMode* m_pMode = nullptr;

private:
    // The tables a game reads when it is made and when it loads, as the demo
    // builder writes them, with that world map.
    void WriteGameTables(const std::string& worldMap)
    {
        for (const char* list : {"ea", "faction", "specific", "team", "general", "race", "stats", "state", "scrlev",
                                 "gender", "class", "spell", "boolean", "wprof", "astyles", "delta", "GTimes",
                                 "eyesight", "animstat", "time", "timeoday", "internal"})
            m_dir.WriteFile(std::string("override/") + list + ".ids", "IDS\n0 NONE\n1 ANY\n");
        m_dir.WriteFile("override/SVTRIOBJ.ids", "IDS\n0 NONE\n");
        fixtures::TwoDaWriter months("0");
        months.Columns({"DAYS", "NAME"});
        for (int m = 0; m < 12; ++m)
            months.Row(std::to_string(m), {"30", "-1"});
        months.Row("12", {"0", "-1"});
        m_dir.WriteFile("override/MONTHS.2da", months.Text());
        m_dir.WriteFile("override/YEARS.2da", fixtures::TwoDaWriter("0")
                                                  .Columns({"VALUE"})
                                                  .Row("STARTYEAR", {"1300"})
                                                  .Row("STARTTIME", {"0"})
                                                  .Text());
        m_dir.WriteFile("override/CACHVALD.2da",
                        fixtures::TwoDaWriter("0").Columns({"NAME", "SIZE"}).Row("0", {"AREA", "0"}).Text());
        m_dir.WriteFile("override/WORLDMAP.WMP", worldMap);
    }

    // The window, its display and display mode 0 in the desktop's 32 bits.
    void OpenWindow(const char* szClass)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = szClass;
        RegisterClassA(&wc);   // a second registration of the class fails harmlessly
        testhooks::SetDesktopDepth(32);
        m_window = CreateWindowExA(0, szClass, "test", WS_POPUP | WS_VISIBLE, 0, 0, kScreenW, kScreenH, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        ASSERT_TRUE(m_app->m_mainWindow.Attach(m_window));
        CDisplay& display = m_app->m_display;
        ASSERT_TRUE(display.StartDirectDraw(m_window, FALSE));
        m_pMode = display.GetDisplayMode(0);
        ASSERT_NE(m_pMode, nullptr);
        display.SetCurrentDisplayMode(m_pMode);
        m_app->m_fullScreen = FALSE;
    }
    // The window's client area covers the desktop from its top left, where
    // the pointer's positions are given.
    void PlaceClientAreaOnDesktop()
    {
        POINT origin{0, 0};
        ASSERT_TRUE(ClientToScreen(m_window, &origin));
        RECT window{};
        ASSERT_TRUE(GetWindowRect(m_window, &window));
        SetWindowPos(m_window, nullptr, window.left - origin.x, window.top - origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        origin = {0, 0};
        ASSERT_TRUE(ClientToScreen(m_window, &origin));
        ASSERT_EQ(origin.x, 0);
        ASSERT_EQ(origin.y, 0);
        SetRect(&m_app->m_clientRect, 0, 0, kScreenW, kScreenH);
    }
};

} // namespace demorun
