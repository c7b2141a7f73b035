// The whole start-up on the demo's kind of data, through the frame's real run
// loop: the window opens, the engines start on the start screen, and a close
// query answered yes ends the loop with 0 after the options were written.
#include "app/CKelvorDravek.h"

#include "menuscreens/VtxScreenStart.h"

#include "backend/TestHooks.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/WorldMapWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// A disc with plenty of room.
BOOL RoomyDisc(LPCSTR, LPDWORD pSectorsPerCluster, LPDWORD pBytesPerSector, LPDWORD pFreeClusters,
               LPDWORD pTotalClusters)
{
    *pSectorsPerCluster = 8;
    *pBytesPerSector = 512;
    *pFreeClusters = 0x01000000;
    *pTotalClusters = 0x01000000;
    return TRUE;
}

} // namespace

TEST(KelvorDravekRun, TheProgramStartsOnItsDataAndACloseQueryEndsItWithZero)
{
    fixtures::TempFolder dir(/*enter=*/true);
    fixtures::IniWriter ini;
    ini.Section("Alias").Set("HD0:", ".\\");
    ini.Section("Program Options").Set("Full Screen", 0);
    ASSERT_TRUE(ini.WriteTo(dir / "Vesharn.ini"));
    fixtures::KeyFileWriter key;
    key.AddResource("DEMO", 1, fixtures::KeyFileWriter::FolderLocator(0));
    // The start menu's first activation starts an empty game, which loads
    // the world map.
    const std::string worldMap = fixtures::WorldMapWriter::OneArea("AR0100");
    dir.WriteFile("override/WORLDMAP.wmp", worldMap);
    key.AddResource("WORLDMAP", 1015, fixtures::KeyFileWriter::FolderLocator(0));
    ASSERT_TRUE(key.WriteTo(dir / "Dravek.key"));
    // The close query's text is string 31575 of the talk table.
    fixtures::TalkTableWriter tlk;
    tlk.AddEntry("text");
    while (tlk.AddEntry("") + 1 < 31575) {
    }
    tlk.AddEntry("Do you really want to close without saving?");
    ASSERT_TRUE(tlk.WriteTo(dir / "dialog.tlk"));
    testhooks::SetDesktopDepth(16); // no depth question in a window
    testhooks::TakeShownBoxes();

    auto app = std::make_unique<CKelvorDravek>();
    app->Init(nullptr);
    // The start menu's disc check finds room.
    app->m_pScreenStart->m_pfnFreeSpace = &RoomyDisc;
    app->m_dimm.m_discCache.m_pfnFreeSpace = &RoomyDisc;

    // Once the start screen is current the window exists: ask to close it,
    // and answer the close query with yes.
    std::atomic<bool> stop{false};
    std::thread closer([&] {
        while (!stop.load()) {
            if (app->GetCurrentScreen() == app->m_pScreenStart) {
                testhooks::QueueMessageBoxAnswer(IDYES);
                PostMessageA(app->m_mainWindow.GetSafeHwnd(), WM_CLOSE, 0, 0);
                return;
            }
            Sleep(1);
        }
    });
    char commandLine[] = "";
    const int result = app->RunMessageLoop(nullptr, nullptr, commandLine, SW_SHOWNORMAL);
    stop = true;
    closer.join();

    EXPECT_EQ(result, 0);
    EXPECT_EQ(app->m_pScreenStart->m_menuMode, 0);
    const auto boxes = testhooks::TakeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Do you really want to close without saving?");
    // An ordinary close in a window wrote the options, the position included.
    EXPECT_EQ(GetPrivateProfileIntA("Program Options", "Maximum Frame Rate", -1, ".\\Vesharn.ini"), 30u);
    char value[32];
    EXPECT_GT(GetPrivateProfileStringA("Program Options", "Screen Position X", "", value, sizeof(value),
                                       ".\\Vesharn.ini"),
              0u);
    app.reset();
    // The frame registers its window class for the life of the process, as a
    // program does; a later run in this process registers it anew.
    EXPECT_TRUE(UnregisterClassA("DravekClass", nullptr));
}
