// A game application in a temporary folder for the tests of the saved-game
// list and the screens that show it: the demo screens' layouts and fonts,
// the calendar tables and "mapname", the picture "VESHARN" and a talk table
// as loose resources; a game-state object; a display mode with one 16-bit
// back buffer of 1280 x 800 (surface 0); and save folders under ".\save\"
// written with SaveFolderWriter.
#pragma once

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "resource/DkTlkTbl.h"
#include "ui/DkUI.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"

#include "fixtures/DemoScreensWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/WorldMapWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/SaveFolderWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TwoDaWriter.h"
#include "platform/DDrawFixtures.h"
#include "backend/TestHooks.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "kelvor/game/VtxGamePartyTestSupport.h"
#include "kelvor/screen/WorldLayoutLoad.h"

#include "kelvor/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace slotrig {

constexpr int kScreenW = 1280;
constexpr int kScreenH = 800;
constexpr DWORD kSentinel = 0x1234;

// The area of the demo's table rows and the titles they name.
constexpr uint32_t kTitleRef = 100;
constexpr uint32_t kDefaultTitleRef = 101;
constexpr uint32_t kLongTitleRef = 102;
inline const char* const kTitle = "Harbour Town";
inline const char* const kDefaultTitle = "Somewhere";

// The talk-table texts the rig writes; 64192 shows the elapsed hours.
inline std::map<uint32_t, std::string> Texts()
{
    return {
        {kTitleRef, kTitle},
        {kDefaultTitleRef, kDefaultTitle},
        {kLongTitleRef, std::string(700, 'x')},
        {4196, "Cancel"},
        {28639, "Delete this saved game?"},
        {28640, "Delete"},
        {28647, "Empty slot"},
        {28648, "Load"},
        {64192, "<HOURS_ELAPSED> hours"},
    };
}

// The world screen of a save's tests: it records the lines it is asked to
// show and stays put when activated.
class WorldLines : public CZvVtxScreenWorld {
public:
    struct Line {
        std::string name;
        std::string text;
        DWORD nameColor;
        DWORD textColor;
    };
    void OnActivate() override {}
    POSITION DisplayDialogText(const CString& sName, const CString& sText, DWORD nNameColor, DWORD nTextColor,
                               int32_t /*nMarker*/, uint8_t /*nFlag*/) override
    {
        m_lines.push_back({static_cast<LPCSTR>(sName), static_cast<LPCSTR>(sText), nNameColor, nTextColor});
        return nullptr;
    }
    std::vector<Line> m_lines;
};

// A display mode whose capture gives a fixed picture and records what it was
// asked for.
class CaptureMode : public uitest::TableMode<1> {
public:
    BOOL CaptureBitmap(BYTE** ppBuffer, int nSurface, const RECT& rect, DWORD& nSize, int nScale) override
    {
        m_surface = nSurface;
        m_rect = rect;
        m_scale = nScale;
        ++m_captures;
        *ppBuffer = new BYTE[m_picture.size()];
        std::memcpy(*ppBuffer, m_picture.data(), m_picture.size());
        nSize = static_cast<DWORD>(m_picture.size());
        return TRUE;
    }
    std::string m_picture;
    int m_surface = -1;
    RECT m_rect{};
    int m_scale = 0;
    int m_captures = 0;
};

class SaveSlotRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(uitest::StartApp(m_dir, m_app));
        m_app->m_pVtxCursor = new CVtxCursor;
        ASSERT_NO_FATAL_FAILURE(uitest::OpenDirectDraw(m_dd));
        m_back = ddtest::MakeSurface(m_dd, kScreenW, kScreenH, ddtest::k565);
        ASSERT_NE(m_back, nullptr);
        m_mode.m_table[0] = m_back;
        m_mode.ReadPixelFormat(ddtest::PixelFormatOf(ddtest::k565));
        ddtest::WritePixels(m_back, [](int, int) { return kSentinel; });

        fixtures::KeyFileWriter key;
        ASSERT_TRUE(fixtures::DemoScreens::Write(m_dir.Path(), key));
        AddLoose(key, "MONTHS", 1012, "MONTHS.2da",
                 fixtures::TwoDaWriter("0").Columns({"DAYS", "NAME"}).Row("0", {"30", "1"}).Row("1", {"0", "1"}).Text());
        AddLoose(key, "YEARS", 1012, "YEARS.2da",
                 fixtures::TwoDaWriter("0").Columns({"VALUE"}).Row("STARTYEAR", {"1300"}).Row("STARTTIME", {"0"}).Text());
        AddLoose(key, "MAPNAME", 1012, "MAPNAME.2da",
                 fixtures::TwoDaWriter(std::to_string(kDefaultTitleRef))
                     .Columns({"STRING"})
                     .Row("AR0100", {std::to_string(kTitleRef)})
                     .Row("AR0200", {"not-a-number"})
                     .Row("AR0300", {std::to_string(kLongTitleRef)})
                     .Text());
        AddLoose(key, "VESHARN", 1, "VESHARN.bmp", fixtures::SaveFolderWriter::Picture(64, 40, 24, 9));
        m_dir.WriteFile("Dravek.key", key.Bytes());
        ASSERT_TRUE(m_app->m_dimm.AddIndexedFolder(".\\override\\", FALSE));
        ASSERT_TRUE(m_app->m_dimm.LoadKeyTable(".\\Dravek.key"));
        m_app->m_dimm.SetMemoryBudget(100000000);

        fixtures::TalkTableWriter tlk;
        tlk.AddTexts(Texts());
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));

        // The rule tables are read when the game-state object is made.
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
    }
    // What a save needs beyond the list: a new game's world map, the empty
    // portrait's picture, a wait for a drawn frame answered at once, and the
    // world screen (owned by the application) with its layout, drawing into
    // the capture mode.
    void PrepareSaveWorld(WorldLines* pWorld, CaptureMode& capture)
    {
        m_dir.WriteFile("override/WORLDMAP.WMP", fixtures::WorldMapWriter::OneArea("AR0100"));
        m_dir.WriteFile("override/noportsm.BMP", fixtures::SaveFolderWriter::Picture(4, 4, 8, 3));
        ASSERT_TRUE(m_app->m_dimm.m_keyTable.Reload());
        testhooks::SetSleepHook([this](DWORD) {
            m_app->m_frameDue.store(0);
            m_app->m_inDraw.store(0);
        });
        capture.m_table[0] = m_back;
        capture.m_picture = fixtures::SaveFolderWriter::Picture(128, 81, 24, 77);
        m_app->m_pScreenWorld = pWorld;
        worldlayout::Load(*m_app, *pWorld, m_dir);
        pWorld->m_videoMode = &capture;
    }
    void TearDown() override
    {
        if (m_app != nullptr) {
            m_app->m_pCurrentScreen.store(nullptr);
            m_app->m_pVtxGame = nullptr;
        }
        m_game.reset();
        m_app.reset();
        uitest::ReleaseDirectDraw(m_dd, {m_back});
    }

    void AddLoose(fixtures::KeyFileWriter& key, const char* name, uint16_t type, const std::string& file,
                  const std::string& bytes)
    {
        key.AddResource(name, type, fixtures::KeyFileWriter::FolderLocator(0));
        m_dir.WriteFile("override/" + file, bytes);
    }

    // A save folder under ".\save\".
    void WriteSave(const std::string& name, const fixtures::SaveFolderWriter& save)
    {
        ASSERT_TRUE(save.Write(m_dir / "save", name));
    }
    // A save with a raw game file in the area, played for the hours given,
    // and with a screenshot and portrait 0.
    void WriteSave(const std::string& name, uint32_t hours = 1, const std::string& area = "AR0100")
    {
        fixtures::SaveFolderWriter save;
        fixtures::SaveFolderWriter::RawGame raw;
        raw.gameTime = hours * 300;   // 4500 ticks an hour, 15 ticks a unit
        raw.area = area;
        save.gameFile = fixtures::SaveFolderWriter::RawGameFile(raw);
        save.screenshot = fixtures::SaveFolderWriter::Picture(128, 81, 24, 1);
        save.portraits[0] = fixtures::SaveFolderWriter::Picture(40, 50, 8, 2);
        WriteSave(name, save);
    }

    DWORD Pixel(int x, int y)
    {
        const std::vector<DWORD> px = ddtest::ReadPixels(m_back);
        return px[size_t(y * kScreenW + x)];
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
    std::unique_ptr<CVtxGame> m_game;
    uitest::TableMode<1> m_mode;
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
};

} // namespace slotrig
