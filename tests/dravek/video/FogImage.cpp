// The main display mode's fog surfaces filled from a named cell animation:
// each quarter holds its frame in the cell's own colours over the colour
// key, whatever palette the draws before it left in the shared converted
// palette (a screen left for the world screen leaves its last one there).

#include "resource/DkDimm.h"
#include "video/DkVidImage.h"
#include "video/DkVidPal.h"
#include "video/DkVideo.h"
#include "dravek/DravekTestFrame.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"
#include "platform/DDrawFixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ddtest;

namespace {

constexpr DWORD kKey = 0x07E0; // pure green at 5-6-5
constexpr int kSide = 64;

// Index 0 the key, 1 black, 2 a grey; each frame k of eight covers its top
// k + 1 rows with index 1 and one pixel below them with index 2.
std::string FogCells()
{
    fixtures::CellAnimWriter w;
    std::vector<uint32_t> palette(256, 0x123456);
    palette[0] = 0x00FF00;
    palette[1] = 0x000000;
    palette[2] = 0x808080;
    w.SetPalette(palette);
    std::vector<uint16_t> frames;
    for (int k = 0; k < 8; ++k) {
        std::vector<uint8_t> pixels(32 * 32, 0);
        for (int y = 0; y <= k; ++y)
            for (int x = 0; x < 32; ++x)
                pixels[size_t(y * 32 + x)] = 1;
        pixels[size_t((k + 1) * 32)] = 2;
        frames.push_back(uint16_t(w.AddFrame(32, 32, 0, 0, pixels, true)));
    }
    w.AddCycle(frames);
    return w.Bytes();
}

class FogImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir.WriteFile("override/fogowar.bam", FogCells());
        m_dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                          .AddResource("FOGOWAR", 1000, fixtures::KeyFileWriter::FolderLocator(0))
                                          .Bytes());
        ASSERT_TRUE(m_frame.m_dimm.AddIndexedFolder(".\\override\\", FALSE));
        ASSERT_TRUE(m_frame.m_dimm.LoadKeyTable(".\\Dravek.key"));
        m_frame.m_dimm.SetMemoryBudget(100000000);
        ASSERT_EQ(DirectDrawCreate(nullptr, &m_dd, nullptr), DD_OK);
        ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        m_frame.m_display.SetBitDepth(16, FALSE);
        m_mode.ReadPixelFormat(PixelFormatOf(k565));
        m_mode.m_pDisplay = &m_frame.m_display;
        m_frame.m_display.SetCurrentDisplayMode(&m_mode);
        for (int sheet = 0; sheet < 2; ++sheet) {
            IDirectDrawSurface* s = MakeSurface(m_dd, kSide, kSide, k565);
            ASSERT_NE(s, nullptr);
            m_mode.m_surfaces[sheet == 0 ? CMainDisplayMode::SurfaceFog1 : CMainDisplayMode::SurfaceFog2] = s;
        }
    }
    void TearDown() override
    {
        m_frame.m_display.SetCurrentDisplayMode(nullptr);
        for (int index : {CMainDisplayMode::SurfaceFog1, CMainDisplayMode::SurfaceFog2}) {
            if (m_mode.m_surfaces[index] != nullptr)
                m_mode.m_surfaces[index]->Release();
            m_mode.m_surfaces[index] = nullptr;
        }
        if (m_dd != nullptr)
            m_dd->Release();
    }
    std::vector<DWORD> Sheet(int index) { return ReadPixels(m_mode.m_surfaces[index]); }

    fixtures::TempFolder m_dir{/*enter=*/true};
    dravektest::TestFrame m_frame;
    IDirectDraw* m_dd = nullptr;
    CMainDisplayMode m_mode;
};

TEST_F(FogImageTest, TheSheetsHoldTheFramesInTheCellsOwnColoursWhateverWasDrawnBefore)
{
    const DWORD black = 0;
    const DWORD grey = Pack(k565, 0x80, 0x80, 0x80);
    // What an earlier draw left in the shared converted palette: another
    // image's colours at the fog cell's indices.
    for (DWORD& slot : g_convertedPalette)
        slot = Pack(k565, 0x10, 0x00, 0x80);

    m_mode.SetFogImage(CString("FOGOWAR"));

    for (int sheet = 0; sheet < 2; ++sheet) {
        SCOPED_TRACE(sheet);
        const std::vector<DWORD> px = Sheet(sheet == 0 ? CMainDisplayMode::SurfaceFog1 : CMainDisplayMode::SurfaceFog2);
        ASSERT_EQ(px.size(), size_t(kSide * kSide));
        for (int quarter = 0; quarter < 4; ++quarter) {
            SCOPED_TRACE(quarter);
            const int k = sheet * 4 + quarter;
            const int left = (quarter % 2) * 32, top = (quarter / 2) * 32;
            const auto at = [&](int x, int y) { return px[size_t((top + y) * kSide + left + x)]; };
            EXPECT_EQ(at(5, k), black);
            EXPECT_EQ(at(31, 0), black);
            EXPECT_EQ(at(0, k + 1), grey);
            EXPECT_EQ(at(1, k + 1), kKey);
            EXPECT_EQ(at(31, 31), kKey);
        }
    }
}

} // namespace
