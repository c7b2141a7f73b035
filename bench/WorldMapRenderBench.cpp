// The world map screen's drawing:
//   BM_WorldMapRender/<depth>  one RenderMap of the whole 960 x 640 view at
//                              16 or 32 bits: the map picture (a 1600 x
//                              1200 mosaic), 60 shown areas (a 10 x 6 grid
//                              inside the view, each a 32 x 24 icon with a
//                              name of 8 to 12 characters) and the party
//                              token. `per_frame_us` is one draw; `drawn`
//                              the areas whose icon shows in a check frame
//                              (must be 60).
// The layout, pictures, world map and names are loose files found by the
// resource manager; the screen has run its game start and StartTravel.
#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "game/CWorldMap.h"
#include "resource/DkDimm.h"
#include "gamescreens/VtxScreenWorldMap.h"

#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TwoDaWriter.h"
#include "fixtures/WorldMapLayoutWriter.h"
#include "fixtures/WorldMapWriter.h"

#include "BenchScene.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

namespace worldmaprenderbench {

// Builds a synthetic world map as loose files, loads it through the real game and screen objects,
// and times the drawing. The helper functions describe the same sixty areas to the map file, the
// layout table and the pixel check, so all three must agree on an area's number, name and
// position. Rig writes the files before it creates the game, and the game must have its data
// before the screen starts. One untimed frame is drawn and checked before the timed loop, and the
// check result decides at the end whether the timing counts.
constexpr int kAreas = 60;
constexpr int kColumns = 10;
constexpr uint16_t kMapW = 1600;
constexpr uint16_t kMapH = 1200;
constexpr uint32_t kFirstName = 1;
constexpr uint32_t kDoneText = 28641;

// Gives AR1000 to AR1059. The map file and the layout table both take their names here, so an area
// and its row match.
std::string AreaName(int n)
{
    return "AR" + std::to_string(1000 + n);
}

// Area n stands in a grid inside the view's first screenful of the map.
POINT AreaPosition(int n)
{
    // Area 0 lands at (60, 40) and area 59, in column 9 of row 5, at (870, 540). These are map
    // coordinates, equal to view coordinates only while the scroll is zero.
    return POINT{60 + (n % kColumns) * 90, 40 + (n / kColumns) * 100};
}

std::string WorldMapFile()
{
    fixtures::WorldMapWriter writer;
    // A reference into the writer: the layout map assigned next and the areas pushed later go
    // straight into what Bytes() serialises.
    fixtures::WorldMapWriter::Map& map = writer.AddMap();
    map = fixtures::WorldMapLayoutMap(kMapW, kMapH);
    for (int n = 0; n < kAreas; ++n) {
        fixtures::WorldMapWriter::Area area;
        area.name = AreaName(n);
        area.flags = 0x5;
        area.iconSequence = static_cast<uint16_t>(n % fixtures::kWorldMapIconSequences);
        area.x = AreaPosition(n).x;
        area.y = AreaPosition(n).y;
        // Text table index, not text: area 0 uses entry 1 and area 59 entry 60.
        area.caption = kFirstName + static_cast<uint32_t>(n);
        map.areas.push_back(area);
    }
    return writer.Bytes();
}

// One row per area, labelled with the area name and holding its number in MAP_AREA; "-1" is the
// table's default value.
std::string LayoutTable()
{
    fixtures::TwoDaWriter table("-1");
    table.Columns({"MAP_AREA"});
    for (int n = 0; n < kAreas; ++n)
        table.Row(AreaName(n), {std::to_string(n)});
    return table.Text();
}

// Owns everything the screen needs for one run. Construction can stop early with ok false, so
// callers must test ok before using screen, which may still be null.
struct Rig {
    explicit Rig(int depth) : mode(depth, false)
    {
        for (const auto& cell : fixtures::WorldMapLayoutCells())
            dir.WriteFile("override/" + cell.first + ".BAM", cell.second);
        dir.WriteFile("override/GUIWMAP.chu", fixtures::WorldMapLayoutBytes());
        dir.WriteFile("override/WMAP.MOS", fixtures::WorldMapBackgroundBytes(kMapW, kMapH));
        dir.WriteFile("override/WORLDMAP.WMP", WorldMapFile());
        dir.WriteFile("override/WMAPLAY.2DA", LayoutTable());
        fixtures::TalkTableWriter tlk;
        // Takes entry 0, so that the names fall on entries 1 to 60. The filler after them keeps
        // position equal to index up to kDoneText.
        tlk.AddEntry("");
        // Names cycle through 2 to 6 repeated letters after "Place ": n = 27 gives four of 'b',
        // "Place bbbb", 10 characters.
        for (int n = 0; n < kAreas; ++n)
            tlk.AddEntry(std::string("Place ") + std::string(size_t(2 + n % 5), char('a' + n % 26)));
        // Up to the Done button's caption.
        for (uint32_t n = kFirstName + kAreas; n <= kDoneText; ++n)
            tlk.AddEntry(n == kDoneText ? "Done" : "");
        ok = tlk.WriteTo(dir / "dialog.tlk");
        ok = ok && app->m_cTlkTable.AddFile(CString((dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE);
        ok = mode.m_ok && benchscene::UseOverrideFolder(dir, app->m_dimm) && ok;
        // Game and screen are still null here; the destructor copes with both.
        if (!ok)
            return;
        app->m_display.m_currentBitDepth = static_cast<uint16_t>(depth);
        app->m_display.m_requestedBitDepth = static_cast<uint16_t>(depth);
        app->m_display.SetCurrentDisplayMode(&mode);

        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        // The table and the map are loaded before the screen exists, because OnGameStart and
        // StartTravel below work on this game's state.
        game->m_ruleTables.WMapLay.Load(CResourceName("WMAPLAY"));
        game->m_worldMap.Load(CResourceName("WORLDMAP"));
        game->m_worldMapPosition.m_currentArea = CResourceName(AreaName(0).c_str());
        game->m_worldMapPosition.m_currentAreaEntry = -1;

        screen = std::make_unique<CVtxScreenWorldMap>();
        screen->m_videoMode = &mode;
        app->m_pScreenWorldMap = screen.get();
        app->m_pCurrentScreen.store(screen.get());
        screen->OnGameStart();
        screen->StartTravel(1, 8, 1);
        // Zero scroll is part of the condition because DrawnAreas adds map positions directly to
        // the view's corner.
        ok = screen->m_manager.m_bLoaded && screen->m_areaRects.size() == size_t(kAreas) &&
             screen->m_scrollX.load() == 0 && screen->m_scrollY.load() == 0;
    }
    ~Rig()
    {
        // The application's raw pointers are cleared before the objects they refer to go. The
        // screen goes before the game, and the display lets go of mode, which as a later member is
        // destroyed before app.
        app->m_pCurrentScreen.store(nullptr);
        app->m_pScreenWorldMap = nullptr;
        if (screen != nullptr)
            screen->m_manager.Uninit();
        screen.reset();
        app->m_display.SetCurrentDisplayMode(nullptr);
        app->m_pVtxGame = nullptr;
        game.reset();
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Reads one raw pixel from the surface in its own format, so values compare only within one
    // depth. A failed lock yields 0, which makes both samples of an area equal and leaves it
    // uncounted. Coordinates are not range checked.
    DWORD PixelAt(LONG x, LONG y)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        if (mode.m_table[0]->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
            return 0;
        const int bytes = mode.GetBitDepth() / 8;
        // Zeroed first because at 16 bits only two of the four bytes are copied.
        DWORD v = 0;
        std::memcpy(&v, static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * bytes, static_cast<size_t>(bytes));
        mode.m_table[0]->Unlock(desc.lpSurface);
        return v;
    }
    // The areas whose icon centre differs from the map just above the icon.
    int DrawnAreas()
    {
        const fixtures::LayoutRect view =
            fixtures::WorldMapControlRect(fixtures::kWorldMapMainPanel, fixtures::kWorldMapView);
        int n = 0;
        for (int i = 0; i < kAreas; ++i) {
            const POINT p = AreaPosition(i);
            const LONG x = view.x + p.x;
            const LONG y = view.y + p.y;
            // The second sample lies a full icon height plus 3 pixels higher, clear of the icon.
            // The comparison relies on the map picture having the same colour at both points.
            n += PixelAt(x, y) != PixelAt(x, y - fixtures::kWorldMapIconCy - 3) ? 1 : 0;
        }
        return n;
    }

    // Declared first so that it is destroyed last, after the objects that use files in it.
    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    benchsupport::BenchMode mode;
    std::unique_ptr<CVtxGame> game;
    std::unique_ptr<CVtxScreenWorldMap> screen;
    bool ok = false;
};

void BM_WorldMapRender(benchmark::State& state)
{
    Rig rig(static_cast<int>(state.range(0)));
    if (!rig.ok) {
        state.SkipWithError("no resources, surfaces or layout");
        return;
    }
    const RECT whole{0, 0, 960, 640};
    // Keeps any first-draw work out of the timing and supplies the frame that DrawnAreas inspects.
    rig.screen->RenderMap(whole);
    const int nDrawn = rig.DrawnAreas();

    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rig.screen->RenderMap(whole);
        // Only RenderMap falls between the two clock reads. The sum is averaged below: 0.5 s over
        // 1000 iterations gives 500 us.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["per_frame_us"] = state.iterations() > 0 ? seconds * 1e6 / double(state.iterations()) : 0.0;
    state.counters["drawn"] = static_cast<double>(nDrawn);
    // Tested after the loop so the counters are already set; an incomplete picture turns the run
    // into an error instead of a misleadingly fast result.
    if (nDrawn != kAreas)
        state.SkipWithError("an area was not drawn");
}
BENCHMARK(BM_WorldMapRender)->ArgName("depth")->Arg(16)->Arg(32);

} // namespace worldmaprenderbench
