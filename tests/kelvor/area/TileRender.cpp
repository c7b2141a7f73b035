// Drawing the tile map: where the first column starts, black and frameless
// cells, the black view around a world smaller than it, overlays under keyed
// tiles, animation by the game clock, and which pooled tile images a light or
// fog change draws again.
#include "area/Vantorix.h"

#include "area/CVisibility.h"
#include "game/CVtxGame.h"

#include "dravek/TestDisplayMode.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/TileSetWriter.h"
#include "kelvor/area/AreaMapTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using dravektest::ImageMode;
using fixtures::WedWriter;

constexpr int W = 4;
constexpr int H = 3;
constexpr DWORD kBack = 0x010203;
constexpr DWORD kMarker = 0x0A0B0C;
constexpr int kSlots = 32;

// Tile n of "TILES" is one colour: 0x10 x (n + 1) in red, 2n in blue.
DWORD TileColour(int n)
{
    return (DWORD(0x10 * (n + 1)) << 16) | DWORD(2 * n);
}

// The colour as drawn under a grey light l: each channel times l / 256.
DWORD Lit(DWORD colour, DWORD l = 0xFF)
{
    DWORD result = 0;
    for (int shift = 0; shift < 24; shift += 8)
        result |= ((((colour >> shift) & 0xFF) * l) >> 8) << shift;
    return result;
}

std::string UniformTiles(int count)
{
    fixtures::TileSetWriter tis;
    for (int n = 0; n < count; ++n)
        tis.AddTile(fixtures::TileSetWriter::Tile({TileColour(n)}, std::vector<uint8_t>(64 * 64, 0)));
    return tis.Bytes();
}

class TileRenderTest : public AreaMapTest {
protected:
    void SetUp() override
    {
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_app->m_display.m_currentBitDepth = 32;
        m_app->m_display.SetCurrentDisplayMode(&m_mode);
        m_mode.Fill(kBack);
        ASSERT_EQ(DirectDrawCreate(nullptr, &m_dd, nullptr), DD_OK);
        const DDPIXELFORMAT format = dravektest::RgbFormat(32);
        for (auto& s : m_surfaces) {
            DDSURFACEDESC desc = dravektest::OffscreenSurfaceDesc(format, 64, 64);
            ASSERT_EQ(m_dd->CreateSurface(&desc, &s, nullptr), DD_OK);
        }
        m_pool.surfaces = m_surfaces;
        m_pool.slotCount = kSlots;
        m_pool.slots = new CVRamPool::CSlot[kSlots];
    }
    void TearDown() override
    {
        AreaMapTest::TearDown();
        m_pool.Destroy();
        for (auto s : m_surfaces)
            s->Release();
        m_dd->Release();
        m_fog.Free();
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }
    // A W x H map over tiles 0 to 15 (cell i shows tile i unless set), seen
    // through a 200 x 150 view, pooled when asked.
    CVantorix& Map(WedWriter wed, bool pooled = true)
    {
        m_dir.WriteFile("override/TILES.TIS", UniformTiles(16));
        m_dir.WriteFile("override/WATER.TIS", UniformTiles(16));
        Install(wed, {});
        CVantorix& v = Init();
        if (pooled) {
            EXPECT_TRUE(v.SetVRamPool(&m_pool));
        }
        EXPECT_TRUE(v.InitViewport({0, 0, 200, 150}));
        return v;
    }
    static WedWriter Plain() { return std::move(WedWriter().AddOverlay(W, H, "TILES")); }
    BOOL Draw(CVantorix& v)
    {
        BOOL fromKeyboard = FALSE;
        return v.Render(&m_mode, 0, 0, fromKeyboard, &m_fog);
    }
    DWORD SlotPixel(int slot)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        EXPECT_EQ(m_surfaces[slot]->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        DWORD v;
        std::memcpy(&v, static_cast<BYTE*>(desc.lpSurface) + 10 * desc.lPitch + 40 * 4, 4);
        m_surfaces[slot]->Unlock(nullptr);
        return v;
    }
    // A marker pixel in every used slot; a slot drawn again loses it.
    void MarkSlots()
    {
        for (int s = 0; s < kSlots; ++s) {
            DDSURFACEDESC desc{};
            desc.dwSize = sizeof(desc);
            ASSERT_EQ(m_surfaces[s]->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
            std::memcpy(static_cast<BYTE*>(desc.lpSurface) + 10 * desc.lPitch + 40 * 4, &kMarker, 4);
            m_surfaces[s]->Unlock(nullptr);
        }
    }
    int MarkedSlots()
    {
        int n = 0;
        for (int s = 0; s < kSlots; ++s)
            n += m_pool.slots[s].tileSet != nullptr && SlotPixel(s) == kMarker;
        return n;
    }
    int UsedSlots()
    {
        int n = 0;
        for (int s = 0; s < kSlots; ++s)
            n += m_pool.slots[s].tileSet != nullptr;
        return n;
    }

    std::unique_ptr<CVtxGame> m_game;
    ImageMode m_mode{32, 256, 192};
    IDirectDraw* m_dd = nullptr;
    LPDIRECTDRAWSURFACE m_surfaces[kSlots] = {};
    CVRamPool m_pool;
    CVisibility m_fog;
};

TEST_F(TileRenderTest, TheFirstColumnStartsAtTheViewOrLeftOfItByTheViewsOffset)
{
    CVantorix& v = Map(Plain());
    EXPECT_EQ(Draw(v), 1);
    EXPECT_EQ(v.firstVisibleWidth, 64);
    EXPECT_EQ(m_mode.Pixel(0, 0), Lit(TileColour(0)));
    EXPECT_EQ(m_mode.Pixel(63, 0), Lit(TileColour(0)));
    EXPECT_EQ(m_mode.Pixel(64, 0), Lit(TileColour(1)));
    EXPECT_EQ(m_mode.Pixel(64, 64), Lit(TileColour(W + 1)));
    EXPECT_EQ(m_mode.Pixel(200, 0), kBack);    // outside the view
    v.SetViewPosition(10, 0, TRUE);
    EXPECT_EQ(Draw(v), 1);
    EXPECT_EQ(v.firstVisibleWidth, 54);
    EXPECT_EQ(m_mode.Pixel(53, 0), Lit(TileColour(0)));
    EXPECT_EQ(m_mode.Pixel(54, 0), Lit(TileColour(1)));
    // (200 - 54) / 64 + 2, plus one for the remainder.
    EXPECT_EQ(v.visibleColumns, 5);
}

TEST_F(TileRenderTest, CellsWithoutATileOfTheirOwn)
{
    // Cell 1: no base tile, no overlay: black. Cell 2: no frames: nothing.
    CVantorix& v = Map(Plain().SetCell(0, 1, 1, 1, -1, 0x01).SetCell(0, 2, 2, 0));
    EXPECT_EQ(Draw(v), 1);
    EXPECT_EQ(m_mode.Pixel(70, 10), 0u);
    EXPECT_EQ(m_mode.Pixel(130, 10), kBack);
    EXPECT_EQ(m_mode.Pixel(10, 10), Lit(TileColour(0)));
}

TEST_F(TileRenderTest, AWorldSmallerThanTheViewLeavesTheRestOfTheViewBlackEveryFrame)
{
    // A 2 x 1 map (128 x 64 pixels) in a 240 x 180 view: the strip right of
    // it and the one below it are black each frame, whatever the frame held.
    m_dir.WriteFile("override/TILES.TIS", UniformTiles(16));
    Install(WedWriter().AddOverlay(2, 1, "TILES"), {});
    CVantorix& v = Init();
    ASSERT_TRUE(v.SetVRamPool(&m_pool));
    ASSERT_TRUE(v.InitViewport({0, 0, 240, 180}));
    for (int frame = 0; frame < 2; ++frame) {
        m_mode.Fill(kBack);
        EXPECT_EQ(Draw(v), 1);
        EXPECT_EQ(m_mode.Pixel(127, 63), Lit(TileColour(1))) << frame;
        EXPECT_EQ(m_mode.Pixel(128, 0), 0u) << frame;      // right of the world
        EXPECT_EQ(m_mode.Pixel(239, 179), 0u) << frame;
        EXPECT_EQ(m_mode.Pixel(0, 64), 0u) << frame;       // below it
        EXPECT_EQ(m_mode.Pixel(127, 179), 0u) << frame;
        EXPECT_EQ(m_mode.Pixel(240, 10), kBack) << frame;  // outside the view
        EXPECT_EQ(m_mode.Pixel(10, 180), kBack) << frame;
    }
}

TEST_F(TileRenderTest, AnOverlayIsDrawnUnderTheCellsTileOrAlone)
{
    // Cell 0 shows overlay 1 (whose cell (0, 0) is tile 5 of "WATER") under
    // tile 3; cell 1 has only the overlay.
    WedWriter wed = Plain();
    wed.AddOverlay(1, 1, "WATER").SetTileIndices(1, {0, 1, 2, 3, 4, 5}).SetCell(1, 0, 5, 1);
    wed.SetCell(0, 0, 3, 1, -1, 0x02).SetCell(0, 1, 1, 1, -1, 0x03);
    CVantorix& v = Map(std::move(wed), true);
    EXPECT_EQ(Draw(v), 1);
    EXPECT_EQ(m_mode.Pixel(40, 10), Lit(TileColour(3)));
    EXPECT_EQ(m_mode.Pixel(70, 10), Lit(TileColour(5)));
}

TEST_F(TileRenderTest, AnimatedCellsFollowTheGameClock)
{
    // Cell 0 cycles through tiles 7, 8, 9 at two ticks a frame; the
    // alternate tile 12 replaces them while the state has bit 1.
    WedWriter wed = Plain();
    wed.SetTileIndices(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}).SetCell(0, 0, 7, 3, 12, 0, 2);
    CVantorix& v = Map(std::move(wed), false);
    struct Step {
        uint32_t time;
        int tile;
    } steps[] = {{0, 7}, {1, 7}, {1, 7}, {2, 8}, {4, 9}, {6, 7}, {6, 7}};
    for (const Step& s : steps) {
        m_game->m_clock.m_gameTime = s.time;
        Draw(v);
        EXPECT_EQ(m_mode.Pixel(10, 10), Lit(TileColour(s.tile))) << s.time;
    }
    BYTE* state = m_wed->GetTilemapEntry(0, 0, 0) + 8;
    state[0] = 2;
    Draw(v);
    EXPECT_EQ(m_mode.Pixel(10, 10), Lit(TileColour(12)));
}

TEST_F(TileRenderTest, ALightChangeDrawsEveryPooledTileAgainOnce)
{
    CVantorix& v = Map(Plain());
    Draw(v);
    const int used = UsedSlots();
    ASSERT_GT(used, 0);
    MarkSlots();
    Draw(v);
    EXPECT_EQ(MarkedSlots(), used);     // at rest: only blitted
    v.lightingOverride = 0x808080;
    Draw(v);
    EXPECT_EQ(MarkedSlots(), 0);
    EXPECT_EQ(m_mode.Pixel(10, 10), Lit(TileColour(0), 0x80));
    MarkSlots();
    Draw(v);
    EXPECT_EQ(MarkedSlots(), used);
}

TEST_F(TileRenderTest, AFogChangeDrawsOnlyThatCellsPooledTileAgain)
{
    CVantorix& v = Map(Plain());
    m_fog.width = W * 2;
    m_fog.height = H * 2;
    m_fog.cells = new uint8_t[W * 2 * H * 2];
    std::memset(m_fog.cells, 0xFF, W * 2 * H * 2);
    Draw(v);
    const int used = UsedSlots();
    MarkSlots();
    // Unexplore the top-left quarter of cell (2, 1).
    m_fog.cells[2 * (W * 2) + 4] = 0;
    Draw(v);
    // The cell's own tile is drawn again; a cell away from the change is
    // only blitted.
    CAreaTile* pChanged = v.tileSets[0]->GetTile(W + 2);
    ASSERT_GE(pChanged->vramSlot, 0);
    EXPECT_NE(SlotPixel(pChanged->vramSlot), kMarker);
    EXPECT_EQ(SlotPixel(v.tileSets[0]->GetTile(0)->vramSlot), kMarker);
    EXPECT_GE(MarkedSlots(), used - 4);
}

} // namespace
