// The disc prompt CSwitchCDStatus: show and hide (resources, caption, pointer,
// re-activation), the draw call (background, picture, the two centred lines,
// the caption) and its presentation, and the calls that must do nothing
// (hidden, the resource manager not prompting, the program inactive).
//
// The application object runs in a window with a display mode of the test's
// own: a 1280 x 800 back buffer (surface 0), a primary of the same size
// (surface 1) that the window presentation blits into, and a keyed scratch
// surface (surface 2) for the mosaics. The resources are loose files of
// ".\override\" named in a key file; the texts come from a talk table.

#include "app/CKelvorDravek.h"
#include "ui/DkUI.h"
#include "ui/DkUIControls.h"
#include "video/DkVideo.h"
#include "ui/VtxCursor.h"
#include "ui/cswitchcdstatus.h"

#include "backend/TestHooks.h"
#include "fixtures/CellAnimWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/MosaicWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "platform/DDrawFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace ddtest;

namespace {

constexpr int kW = ScreenWidth;
constexpr int kH = ScreenHeight;
constexpr DWORD kSentinel = 0x1234;
constexpr uint32_t kBackgroundRGB = 0x203040;  // every index of "GUIID"
constexpr uint32_t kPictureRGB = 0xFF8000;     // "GUIIDP"
constexpr uint8_t kInk = 200;                  // the glyphs' palette index

// Glyph widths of "FONTDLG" by character code; every glyph is 8 high with
// its centre at (0, 7). The blank is transparent.
int GlyphWidth(int code)
{
    switch (code) {
    case ' ': return 10;
    case '3': return 14;
    case 'D': return 6;
    case ':': return 3;
    default: return 10;
    }
}

std::string FontBytes()
{
    fixtures::CellAnimWriter w;
    std::vector<uint32_t> palette(256, 0);
    palette[0] = 0x00FF00;
    palette[kInk] = 0xFFFFFF;
    w.SetPalette(palette);
    std::map<std::pair<int, bool>, int> frames;
    for (int code = 1; code <= 128; ++code) {
        const int width = GlyphWidth(code);
        const bool blank = code == ' ';
        auto key = std::make_pair(width, blank);
        if (frames.count(key) == 0)
            frames[key] = w.AddFrame(uint16_t(width), 8, 0, 7,
                                     std::vector<uint8_t>(size_t(width * 8), blank ? 0 : kInk), true);
        w.AddCycle({uint16_t(frames[key])});
    }
    return w.Bytes();
}

// The prompt's font colours through the gradient: index i of a gradient
// from 30 toward 230.
DWORD InkPixel()
{
    const unsigned v = (30 * 100 + kInk * ((230 - 30) * 100 / 256)) / 100;
    return Pack(k565, v, v, v);
}

// Runs of pixels of row y that are not the background: (start, length).
using Runs = std::vector<std::pair<int, int>>;
Runs RunsOf(const std::vector<DWORD>& px, int y, DWORD background)
{
    Runs runs;
    for (int x = 0; x < kW; ++x) {
        if (px[size_t(y * kW + x)] == background)
            continue;
        if (!runs.empty() && runs.back().first + runs.back().second == x)
            ++runs.back().second;
        else
            runs.push_back({x, 1});
    }
    return runs;
}

// A display mode with a back buffer, a primary and a scratch surface.
class PromptMode : public CDisplayMode {
public:
    PromptMode()
    {
        m_surfaces = m_table;
        m_surfaceCount = 3;
    }
    ~PromptMode() override
    {
        m_surfaces = nullptr;
        m_surfaceCount = 0;
    }
    BOOL GetFXSurfaceIndex(int& nIndex) override
    {
        nIndex = 2;
        return TRUE;
    }
    LPDIRECTDRAWSURFACE m_table[3] = {nullptr, nullptr, nullptr};
};

// The current screen: counts its activations.
class PromptScreen : public CGameScreen {
public:
    void OnActivate() override { ++m_activations; }
    int m_activations = 0;
};

class DiscPrompt : public ::testing::Test {
protected:
    void SetUp() override
    {
        MaleTalkGender = 0;
        FemaleTalkGender = 0;
        fixtures::IniWriter ini;
        ini.Section("Program Options").Set("Full Screen", 0);
        ASSERT_TRUE(ini.WriteTo(m_dir / "Vesharn.ini"));
        m_app = std::make_unique<CKelvorDravek>();
        m_app->m_pVtxCursor = new CVtxCursor;
        m_app->m_clientRect = RECT{0, 0, kW, kH};
        m_app->m_display.SetBitDepth(16, FALSE);

        ASSERT_EQ(DirectDrawCreate(nullptr, &m_dd, nullptr), DD_OK);
        ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        m_back = MakeSurface(m_dd, kW, kH, k565);
        m_primary = MakeSurface(m_dd, kW, kH, k565);
        m_scratch = MakeSurface(m_dd, 160, 160, k565);
        ASSERT_NE(m_back, nullptr);
        ASSERT_NE(m_primary, nullptr);
        ASSERT_NE(m_scratch, nullptr);
        DDCOLORKEY key{0x07E0, 0x07E0};
        ASSERT_EQ(m_scratch->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        m_mode.m_table[0] = m_back;
        m_mode.m_table[1] = m_primary;
        m_mode.m_table[2] = m_scratch;
        m_mode.ReadPixelFormat(PixelFormatOf(k565));
        m_screen = std::make_unique<PromptScreen>();
        m_screen->m_videoMode = &m_mode;
        m_app->m_pCurrentScreen.store(m_screen.get());
        Fill(kSentinel);
    }
    void TearDown() override
    {
        m_app->m_pCurrentScreen.store(nullptr);
        m_app.reset();
        m_screen.reset();
        for (IDirectDrawSurface* s : {m_back, m_primary, m_scratch})
            if (s != nullptr)
                s->Release();
        if (m_dd != nullptr)
            m_dd->Release();
    }

    // The talk-table texts, the key file and the resources the key file
    // names (each one only when asked for).
    void Install(bool font, bool mosaics)
    {
        fixtures::TalkTableWriter tlk;
        const std::map<uint32_t, std::string> texts = {
            {31483, std::string(28, 'A')}, {31569, "xxxx"}, {49152, "cc"}};
        for (uint32_t ref = 0; ref <= 49152; ++ref)
            tlk.AddEntry(texts.count(ref) ? texts.at(ref) : std::string());
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));

        fixtures::KeyFileWriter key;
        key.AddResource("OTHER", 1000, fixtures::KeyFileWriter::FolderLocator(0)); // never empty
        if (font) {
            key.AddResource("FONTDLG", 1000, fixtures::KeyFileWriter::FolderLocator(0));
            m_dir.WriteFile("override/fontdlg.bam", FontBytes());
        }
        if (mosaics) {
            key.AddResource("GUIID", 1004, fixtures::KeyFileWriter::FolderLocator(0));
            key.AddResource("GUIIDP", 1004, fixtures::KeyFileWriter::FolderLocator(0));
            fixtures::MosaicWriter background(kW, kH);
            background.SetAllPalettes([](uint32_t, uint32_t) { return kBackgroundRGB; });
            m_dir.WriteFile("override/guiid.mos", background.Bytes());
            fixtures::MosaicWriter picture(8, 4);
            picture.SetAllPalettes([](uint32_t, uint32_t) { return kPictureRGB; });
            m_dir.WriteFile("override/guiidp.mos", picture.Bytes());
        }
        m_dir.WriteFile("Dravek.key", key.Bytes());
        ASSERT_TRUE(m_app->m_dimm.AddIndexedFolder(".\\override\\", FALSE));
        ASSERT_TRUE(m_app->m_dimm.LoadKeyTable(".\\Dravek.key"));
        m_app->m_dimm.SetMemoryBudget(100000000);
    }

    void Fill(DWORD pixel)
    {
        WritePixels(m_back, [pixel](int, int) { return pixel; });
        WritePixels(m_primary, [pixel](int, int) { return pixel; });
    }
    CSwitchCDStatus& Prompt() { return m_app->m_cSwitchCDStatus; }
    void Show() { m_app->DrawDiscPrompt(1, 0, 0, CString(), 0, 0, 0); }
    void Hide() { m_app->DrawDiscPrompt(0, 0, 0, CString(), 0, 0, 0); }
    void DrawCall(int disc, const char* drive)
    {
        m_app->m_dimm.m_discPromptShowing.store(1);
        m_app->DrawDiscPrompt(1, 1, disc, CString(drive), 0, 0, 0);
    }
    bool Untouched(IDirectDrawSurface* s)
    {
        for (DWORD p : ReadPixels(s))
            if (p != kSentinel)
                return false;
        return true;
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
    std::unique_ptr<PromptScreen> m_screen;
    PromptMode m_mode;
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
    IDirectDrawSurface* m_primary = nullptr;
    IDirectDrawSurface* m_scratch = nullptr;
};

} // namespace

TEST_F(DiscPrompt, DrawCallsDoNothingWhileHiddenOrWithoutThePrompting)
{
    Install(true, true);
    DrawCall(2, "D:"); // hidden
    EXPECT_TRUE(Untouched(m_back));
    EXPECT_TRUE(Untouched(m_primary));
    EXPECT_FALSE(Prompt().m_bDrawn);

    Show();
    m_app->m_dimm.m_discPromptShowing.store(0);
    m_app->DrawDiscPrompt(1, 1, 2, CString("D:"), 0, 0, 0); // the manager is not prompting
    EXPECT_TRUE(Untouched(m_back));
    EXPECT_TRUE(Untouched(m_primary));

    // Without a display mode nothing happens either.
    m_screen->m_videoMode = nullptr;
    DrawCall(2, "D:");
    m_screen->m_videoMode = &m_mode;
    EXPECT_TRUE(Untouched(m_back));
    EXPECT_EQ(Prompt().m_nDrawCount, 0);
    Hide();
}

TEST_F(DiscPrompt, ShowLoadsTheResourcesMakesTheCaptionAndHidesThePointer)
{
    Install(true, true);
    CSwitchCDStatus& prompt = Prompt();
    CVtxCursor& cursor = *m_app->m_pVtxCursor;
    cursor.m_bLoaded = TRUE;
    Show();
    ASSERT_TRUE(prompt.m_bShown);
    ASSERT_NE(prompt.m_cMessageFont.GetResourceObject(), nullptr);
    ASSERT_NE(prompt.m_cBackground.GetResource(), nullptr);
    ASSERT_NE(prompt.m_cPicture.GetResource(), nullptr);
    EXPECT_EQ(prompt.m_cUnusedMosaic.GetResource(), nullptr);
    EXPECT_EQ(prompt.m_cBackground.GetResource()->GetDemandCount(), 1);
    EXPECT_EQ(prompt.m_cPicture.GetResource()->GetDemandCount(), 1);
    const int32_t fontDemands = prompt.m_cMessageFont.GetResourceObject()->GetDemandCount() +
                                (prompt.m_cCaptionFont.GetResourceObject() != prompt.m_cMessageFont.GetResourceObject()
                                     ? prompt.m_cCaptionFont.GetResourceObject()->GetDemandCount()
                                     : 0);
    EXPECT_EQ(fontDemands, 2);
    EXPECT_EQ(prompt.m_cMessageFont.m_rgbFirst, RGB(230, 230, 230));
    EXPECT_EQ(prompt.m_cCaptionFont.m_rgbSecond, RGB(30, 30, 30));

    ASSERT_NE(prompt.m_pPanel, nullptr);
    ASSERT_NE(prompt.m_pCaption, nullptr);
    EXPECT_EQ(prompt.m_pPanel->m_nID, 1u);
    EXPECT_EQ(prompt.m_pPanel->m_nX, 400);
    EXPECT_EQ(prompt.m_pPanel->m_nY, 390);
    EXPECT_EQ(prompt.m_pCaption->GetWidth(), 482);
    EXPECT_EQ(prompt.m_pCaption->GetHeight(), 15);
    EXPECT_EQ(prompt.m_pCaption->m_wFlags, 0x145u);
    EXPECT_TRUE(prompt.m_pCaption->m_cFont.GetResourceName() == CResourceName("FONTDLG"));
    EXPECT_STREQ((LPCSTR)prompt.m_pCaption->m_sText, "cc");
    EXPECT_EQ(cursor.m_nCurrentPointer, 100);
    EXPECT_FALSE(cursor.m_bLoaded);
    // A set-up call neither draws nor presents.
    EXPECT_TRUE(Untouched(m_back));
    EXPECT_TRUE(Untouched(m_primary));

    // Hiding gives everything back and brings the pointer back.
    CBamResource* font = prompt.m_cMessageFont.GetResourceObject();
    CMosResource* background = prompt.m_cBackground.GetResource();
    Hide();
    EXPECT_FALSE(prompt.m_bShown);
    EXPECT_EQ(prompt.m_pPanel, nullptr);
    EXPECT_EQ(prompt.m_pCaption, nullptr);
    EXPECT_EQ(font->GetDemandCount(), 0);
    EXPECT_EQ(background->GetDemandCount(), 0);
    EXPECT_EQ(cursor.m_nCurrentPointer, 0);
    EXPECT_TRUE(cursor.m_bLoaded);

    // While the progress display shows, the pointer stays as it is.
    Show();
    m_app->m_progressStatus.m_showing = 1;
    Hide();
    m_app->m_progressStatus.m_showing = 0;
    EXPECT_EQ(cursor.m_nCurrentPointer, 100);
    EXPECT_FALSE(cursor.m_bLoaded);
}

TEST_F(DiscPrompt, DrawShowsBackgroundPictureCentredLinesAndCaptionThenPresents)
{
    Install(true, true);
    Show();
    struct Case {
        int disc;
        const char* drive;
        Runs line1, line2;
    };
    // Line 1: 28 glyphs of 10 (280), the blank (10, transparent) and the
    // digit ('2' 10 wide, '3' 14). Line 2: 40, the blank and the drive name
    // ('D' 6 and ':' 3 wide).
    const Case cases[] = {
        {2, "D:", {{490, 280}, {780, 10}}, {{610, 40}, {660, 9}}},
        {3, "", {{488, 280}, {778, 14}}, {{615, 40}}},
    };
    const DWORD background = Pack(k565, (kBackgroundRGB >> 16) & 0xFF, (kBackgroundRGB >> 8) & 0xFF,
                                  kBackgroundRGB & 0xFF);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disc);
        Fill(kSentinel);
        DrawCall(c.disc, c.drive);
        EXPECT_TRUE(Prompt().m_bDrawn);
        const std::vector<DWORD> back = ReadPixels(m_back);

        // The background everywhere but the picture and the text.
        EXPECT_EQ(back[0], background);
        EXPECT_EQ(back[size_t(kH * kW - 1)], background);
        const DWORD picture = Pack(k565, 0xFF, 0x80, 0x00);
        EXPECT_EQ(back[size_t(345 * kW + 65)], picture);
        EXPECT_EQ(back[size_t(348 * kW + 72)], picture);
        EXPECT_EQ(RunsOf(back, 346, background), (Runs{{65, 8}}));
        EXPECT_EQ(RunsOf(back, 349, background), Runs{});

        // Both lines with their baselines at 370 and 388 (glyphs 8 high).
        EXPECT_EQ(RunsOf(back, 366, background), c.line1);
        EXPECT_EQ(RunsOf(back, 363, background), c.line1);
        EXPECT_EQ(RunsOf(back, 362, background), Runs{});
        EXPECT_EQ(RunsOf(back, 370, background), c.line1);
        EXPECT_EQ(RunsOf(back, 371, background), Runs{});
        EXPECT_EQ(RunsOf(back, 384, background), c.line2);
        EXPECT_EQ(back[size_t(366 * kW + c.line1[0].first)], InkPixel());

        // The caption "cc" centred in 482 x 15 at (400, 390): one line of 8
        // centred vertically, so rows 394 to 401.
        EXPECT_EQ(RunsOf(back, 393, background), Runs{});
        EXPECT_EQ(RunsOf(back, 394, background), (Runs{{631, 20}}));
        EXPECT_EQ(RunsOf(back, 401, background), (Runs{{631, 20}}));
        EXPECT_EQ(RunsOf(back, 402, background), Runs{});

        // Presented: the window's client area shows the back buffer.
        EXPECT_EQ(ReadPixels(m_primary), back);
    }
    EXPECT_EQ(Prompt().m_nDrawCount, 2);
    Hide();
}

TEST_F(DiscPrompt, InactiveProgramNeitherDrawsNorPresentsAndAnActivationChangeSkipsThePresentation)
{
    Install(true, true);
    Show();
    m_app->m_inactive.store(1);
    DrawCall(2, "D:");
    EXPECT_TRUE(Untouched(m_back));
    EXPECT_TRUE(Untouched(m_primary));
    EXPECT_FALSE(Prompt().m_bDrawn);
    m_app->m_inactive.store(0);

    // In the middle of an activation change the frame is drawn but not shown.
    m_app->m_recreating.store(1);
    DrawCall(2, "D:");
    m_app->m_recreating.store(0);
    EXPECT_FALSE(Untouched(m_back));
    EXPECT_TRUE(Untouched(m_primary));
    EXPECT_FALSE(Prompt().m_bDrawn);
    Hide();
}

TEST_F(DiscPrompt, MissingResourcesLeaveTheirPartsEmpty)
{
    Install(false, false);
    Show();
    EXPECT_TRUE(Prompt().m_bShown);
    EXPECT_EQ(Prompt().m_cMessageFont.GetResourceObject(), nullptr);
    EXPECT_EQ(Prompt().m_cBackground.GetResource(), nullptr);
    DrawCall(2, "D:");
    // Nothing drawn, but the frame is presented.
    EXPECT_TRUE(Untouched(m_back));
    EXPECT_TRUE(Untouched(m_primary));
    EXPECT_TRUE(Prompt().m_bDrawn);
    Hide();
    EXPECT_FALSE(Prompt().m_bShown);
}

TEST_F(DiscPrompt, HidingAfterAReactivationRunsTheScreensHookAndRedrawsItsPanels)
{
    Install(true, true);
    CUIManager& manager = m_screen->m_manager;
    manager.m_bLoaded = TRUE;
    manager.m_bEnabled = TRUE;
    manager.AddPanel(new CUILayoutPanel(&manager, nullptr));
    auto* panel = static_cast<CUILayoutPanel*>(manager.m_lPanels.GetHead());

    Show();
    m_app->SetDiscPromptRedraw(TRUE);
    Hide();
    EXPECT_EQ(m_screen->m_activations, 1);
    EXPECT_EQ(Prompt().m_bReactivate.load(), 0);
    EXPECT_GT(panel->m_nRedrawCountdown.load(), 0);

    // Without the flag the hook does not run.
    panel->m_nRedrawCountdown = 0;
    Show();
    Hide();
    EXPECT_EQ(m_screen->m_activations, 1);
    EXPECT_GT(panel->m_nRedrawCountdown.load(), 0);
}
