// Drawing the fog over a tile: black fill, black edges, the full dim piece,
// the dim switch of the game-state object and equal dim and black patterns.
#include "area/CVisibility.h"

#include "game/CVtxGame.h"
#include "video/DkVideo.h"

#include "kelvor/OverrideFolderTest.h"
#include "platform/DDrawFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ddtest;

constexpr DWORD kKey = 0x07E0;          // pure green at 5-6-5
constexpr DWORD kBack = 0x1234;
// Quarters 0 to 3 of the black sheet, then of the dim sheet.
constexpr DWORD kPiece[8] = {0x0001, 0x0002, 0x0003, 0x0004, 0x0011, 0x0012, 0x0013, 0x0014};

class FogDrawTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(DirectDrawCreate(nullptr, &m_dd, nullptr), DD_OK);
        ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_mode = std::make_unique<CMainDisplayMode>();
        for (int sheet = 0; sheet < 2; ++sheet) {
            IDirectDrawSurface* s = MakeSurface(m_dd, 64, 64, k565);
            ASSERT_NE(s, nullptr);
            // Uniform quarters; one key pixel in each shows the key is kept.
            WritePixels(s, [sheet](int x, int y) {
                return x % 32 == 5 && y % 32 == 5 ? kKey : kPiece[sheet * 4 + (y / 32) * 2 + x / 32];
            });
            DDCOLORKEY key{kKey, kKey};
            ASSERT_EQ(s->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
            m_mode->m_surfaces[sheet == 0 ? CMainDisplayMode::SurfaceFog1 : CMainDisplayMode::SurfaceFog2] = s;
        }
        m_previous = m_app->m_display.GetCurrentDisplayMode();
        m_app->m_display.SetCurrentDisplayMode(m_mode.get());
        m_tile = MakeSurface(m_dd, 64, 64, k565);
    }
    void TearDown() override
    {
        m_app->m_display.SetCurrentDisplayMode(m_previous);
        m_tile->Release();
        m_mode.reset();
        m_dd->Release();
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }
    // The tile after drawing the four patterns over the background.
    std::vector<DWORD> Draw(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
    {
        WritePixels(m_tile, [](int, int) { return kBack; });
        const uint8_t patterns[4] = {a, b, c, d};
        m_fog.DrawTileFog(m_tile, patterns);
        return ReadPixels(m_tile);
    }
    static DWORD At(const std::vector<DWORD>& px, int x, int y) { return px[y * 64 + x]; }

    IDirectDraw* m_dd = nullptr;
    std::unique_ptr<CVtxGame> m_game;
    std::unique_ptr<CMainDisplayMode> m_mode;
    CDisplayMode* m_previous = nullptr;
    IDirectDrawSurface* m_tile = nullptr;
    CVisibility m_fog;
};

TEST_F(FogDrawTest, BlackFillFullDimAndTheDimSwitch)
{
    // Top-left unexplored, top-right explored and unseen, bottom-left seen
    // with black above, bottom-right unseen with all its neighbours unexplored.
    std::vector<DWORD> px = Draw(0x0F, 0xF0, 0x01, 0xFF);
    EXPECT_EQ(At(px, 10, 10), 0u);             // colour 0
    EXPECT_EQ(At(px, 40, 10), kPiece[3]);      // the black sheet's full dim piece
    EXPECT_EQ(At(px, 37, 5), kBack);           // its key pixel lets the tile show
    EXPECT_EQ(At(px, 10, 40), kPiece[0]);      // black top edge
    EXPECT_EQ(At(px, 40, 40), 0u);             // dim 15 equals black 15: only the fill

    m_game->dimUnseenCells = 0;
    px = Draw(0x0F, 0xF0, 0x01, 0x30);
    EXPECT_EQ(At(px, 10, 10), 0u);
    EXPECT_EQ(At(px, 40, 10), kBack);
    EXPECT_EQ(At(px, 10, 40), kPiece[0]);
    EXPECT_EQ(At(px, 40, 40), kBack);
}

TEST_F(FogDrawTest, EqualPatternsDrawOnlyBlackAndTurnedPiecesComeFromTheRightQuarter)
{
    std::vector<DWORD> px = Draw(0x11, 0x30, 0x02, 0x50);
    EXPECT_EQ(At(px, 10, 10), kPiece[0]);      // black quarter 0 only
    EXPECT_EQ(At(px, 40, 10), kPiece[4 + 3]);  // dim quarter 3
    EXPECT_EQ(At(px, 10, 40), kPiece[1]);      // black quarter 1, turned
    EXPECT_EQ(At(px, 26, 58), kBack);          // turned: its key pixel lands at (31 - 5, 31 - 5)
    EXPECT_EQ(At(px, 40, 40), kPiece[4 + 0]);  // dim 5: quarter 0 and quarter 0 turned
    // Dim 5 next to black 1 leaves out the unturned piece.
    px = Draw(0x51, 0x00, 0x00, 0x00);
    EXPECT_EQ(At(px, 5, 5), kPiece[4]);        // the turned dim piece covers the key pixel of black 0
}

} // namespace
