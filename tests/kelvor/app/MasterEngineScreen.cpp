// The placeholder screen: the application's starting screen.
#include "app/CMasterEngineScreen.h"

#include "app/CKelvorDravek.h"
#include "video/DkVideo.h"
#include "ui/VtxCursor.h"
#include "menuscreens/VtxScreenStart.h"
#include "fixtures/IniWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An application object with only the cursor, the placeholder and the start
// screen built, in its own folder (its constructor reads ".\Vesharn.ini").
// It runs in a window: no display device is started, and a full-screen mode
// activation would look for one.
class Placeholder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<fixtures::TempFolder>(/*enter=*/true);
        fixtures::IniWriter ini;
        ini.Section("Program Options").Set("Full Screen", 0);
        ASSERT_TRUE(ini.WriteTo(*m_folder / "Vesharn.ini"));
        m_app = std::make_unique<CKelvorDravek>();
        m_app->m_pVtxCursor = new CVtxCursor;
        m_app->m_pMasterEngineScreen = new CMasterEngineScreen;
        m_app->m_pScreenStart = new CVtxScreenStart;
        m_app->SetStartingScreen(m_app->m_pMasterEngineScreen);
        m_app->AddEngine(m_app->m_pMasterEngineScreen);
        m_app->AddEngine(m_app->m_pScreenStart);
    }
    void TearDown() override
    {
        m_app->m_pCurrentScreen.store(nullptr);
        m_app.reset(); // deletes the screens and the cursor
        m_folder.reset();
    }

    std::unique_ptr<fixtures::TempFolder> m_folder;
    std::unique_ptr<CKelvorDravek> m_app;
};

TEST_F(Placeholder, EngineStartLoadsThePointersAndHandsOverToTheStartMenu)
{
    CMasterEngineScreen* master = m_app->m_pMasterEngineScreen;
    CVtxScreenStart* start = m_app->m_pScreenStart;
    EXPECT_EQ(master->m_videoMode, m_app->m_display.GetDisplayMode(0));
    start->m_menuMode = 2;
    ASSERT_FALSE(m_app->m_pVtxCursor->m_bLoaded);

    m_app->InitializeEngines();

    EXPECT_TRUE(m_app->m_pVtxCursor->m_bLoaded);
    EXPECT_EQ(m_app->GetCurrentScreen(), start);
    EXPECT_EQ(start->m_menuMode, 0);
    EXPECT_EQ(start->m_previousScreen, master);
    EXPECT_EQ(m_app->m_engineActive.load(), 1);
}

TEST_F(Placeholder, WithoutAStartScreenItStaysCurrent)
{
    CVtxScreenStart* start = m_app->m_pScreenStart;
    m_app->m_pScreenStart = nullptr;
    delete m_app->m_pVtxCursor;
    m_app->m_pVtxCursor = nullptr;

    m_app->InitializeEngines(); // no cursor to load, no screen to switch to

    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pMasterEngineScreen);
    m_app->m_pScreenStart = start;
}

// A display mode that records what is drawn on it.
class RecordingMode : public CDisplayMode {
public:
    BOOL FillSurface(int nSurface, COLORREF color) override
    {
        m_calls.push_back("fill " + std::to_string(nSurface) + " " + std::to_string(color));
        return TRUE;
    }
    void DrawText(int nSurface, const CString& sText, int x, int y, COLORREF color) override
    {
        m_calls.push_back("text " + std::to_string(nSurface) + " " + std::string((LPCSTR)sText) + " " +
                          std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(color));
    }
    BOOL Present() override
    {
        m_calls.push_back("present");
        return TRUE;
    }
    std::vector<std::string> m_calls;
};

TEST_F(Placeholder, DrawsItsNameInWhiteOnBlack)
{
    CMasterEngineScreen* master = m_app->m_pMasterEngineScreen;
    RecordingMode mode;
    CDisplayMode* own = master->m_videoMode;
    master->m_videoMode = &mode;
    master->Render();
    master->m_videoMode = own;
    EXPECT_EQ(mode.m_calls, (std::vector<std::string>{"fill 0 0", "text 0 Revazi Daviva 30 30 16777215", "present"}));

    master->m_videoMode = nullptr;
    master->Render(); // no mode: nothing to draw on
    master->m_videoMode = own;
}

} // namespace
