// The area map screen's picture:
//   BM_AreaMapRender/<depth>  one full render of the map control of an area
//                             of 160 x 120 fog cells (5120 x 3840 area
//                             pixels, a 480 x 360 map picture of 64-pixel
//                             blocks), at 16 or 32 bits: the picture, the
//                             fog over a third of the cells (an unexplored
//                             block and scattered cells, so that every fog
//                             shape is drawn), six party dots and the view
//                             frame, each render after an invalidation of
//                             the whole picture as every change makes it.
//                             `per_render_us` is one render; `fogged` the
//                             picture pixels that are black in a check frame
//                             (above 0), `dots` the party dots recorded
//                             (must be 6).
// The picture is a loose file found by the resource manager; the control
// stands on panel 3 of a map screen that only shows it.
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CVisibility.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "gamescreens/VtxScreenMap.h"
#include "ui/DkUI.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/MosaicWriter.h"
#include "fixtures/TempFolder.h"

#include "BenchScene.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int32_t kCellsX = 160;
constexpr int32_t kCellsY = 120;
constexpr int32_t kMapW = 480;
constexpr int32_t kMapH = 360;
constexpr const char* kAreaName = "BENCHMAP";
// The control on panel 3: larger than the picture, which is centred in it.
constexpr int32_t kControlX = 100;
constexpr int32_t kControlY = 60;
constexpr int32_t kControlW = 880;
constexpr int32_t kControlH = 560;

std::string MapPicture()
{
    fixtures::MosaicWriter mos(kMapW, kMapH);
    mos.SetAllPalettes([](uint32_t n, uint32_t i) { return ((n * 37) & 0xFF) << 16 | (i << 8) | 0x40; });
    mos.FillPattern();
    return mos.Bytes();
}

struct Rig {
    explicit Rig(int depth) : mode(depth, false)
    {
        dir.WriteFile(std::string("override/") + kAreaName + ".mos", MapPicture());
        ok = mode.m_ok && benchscene::UseOverrideFolder(dir, app->m_dimm);
        app->m_display.m_currentBitDepth = static_cast<uint16_t>(depth);
        app->m_display.m_requestedBitDepth = static_cast<uint16_t>(depth);
        app->m_display.SetCurrentDisplayMode(&mode);
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();

        area = new CGameArea(0);
        area->resourceName = kAreaName;
        area->game = game.get();
        game->m_areaSlots[0] = area;
        game->m_visibleAreaIndex = 0;
        area->viewport.worldWidth = kCellsX * 32;
        area->viewport.worldHeight = kCellsY * 32;
        area->viewport.viewRect = RECT{0, 0, 1280, 727};
        area->viewport.SetViewPosition(1600, 1200, TRUE);
        area->visibility.Init(area);
        Explore(area->visibility);

        // Six members standing in the area.
        const std::string image = fixtures::CreatureWriter().Bytes();
        for (int16_t n = 0; n < 6; ++n) {
            CGameSprite* pMember =
                CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()), static_cast<uint32_t>(image.size()));
            if (pMember == nullptr) {
                ok = false;
                continue;
            }
            pMember->m_typeAI.m_allegiance = fixtures::DemoArea::PartyMemberAllegiance;
            pMember->m_pArea = area;
            pMember->m_pos = POINT{1800 + 200 * n, 1500 + 90 * n};
            game->m_partyIds[n] = pMember->GetId();
            ++game->m_partyCount;
        }

        screen = std::make_unique<CVtxScreenMap>();
        screen->m_videoMode = &mode;
        app->m_pCurrentScreen.store(screen.get());
        CUIManager& manager = screen->m_manager;
        manager.m_pOwner = screen.get();
        manager.m_bLoaded = TRUE;
        const std::string panel = fixtures::LayoutPanel(CVtxScreenMap::PanelMain, 0, 0, 1280, 727).Bytes(0, 0);
        CUILayoutPanel* pPanel = new CUILayoutPanel(&manager, reinterpret_cast<const uint8_t*>(panel.data()));
        manager.AddPanel(pPanel);
        pPanel->SetVisible(TRUE);
        const std::string record = fixtures::PushButtonRecord(CVtxScreenMap::ControlMap, kControlX, kControlY,
                                                               kControlW, kControlH)
                                       .Bytes();
        view = new CUIControlButtonMapView(pPanel, reinterpret_cast<const uint8_t*>(record.data()));
        pPanel->AppendControl(view);
        view->m_bVisible = 1;
        view->SetActive(TRUE);
        screen->m_pMapArea = area;
        view->SetArea(area);
        ok = ok && view->HasMap();
    }
    ~Rig()
    {
        screen->m_pMapArea = nullptr;
        app->m_pCurrentScreen.store(nullptr);
        screen.reset();
        app->m_display.SetCurrentDisplayMode(nullptr);
        game->m_objectRegistry.Clear();
        game->m_areaSlots[0] = nullptr;
        delete area;
        app->m_pVtxGame = nullptr;
        game.reset();
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Explored but for a block of 20 x 15 cells and every seventh cell
    // along the diagonals.
    static void Explore(CVisibility& fog)
    {
        for (int32_t y = 0; y < fog.height; ++y)
            for (int32_t x = 0; x < fog.width; ++x) {
                const bool bBlock = x >= 60 && x < 80 && y >= 50 && y < 65;
                const bool bScattered = (x + 2 * y) % 7 == 0;
                if (uint8_t* pCell = fog.CellAt(x, y))
                    *pCell = bBlock || bScattered ? 0 : CVisibility::ExploredBit;
            }
    }

    // The black pixels of the picture on the back buffer.
    int CountBlack()
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        if (mode.m_table[0]->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
            return 0;
        const int bytes = mode.GetBitDepth() / 8;
        const POINT offset = view->GetImageOffset();
        const int32_t left = kControlX + offset.x;
        const int32_t top = kControlY + offset.y;
        int black = 0;
        for (int32_t y = top; y < top + kMapH; ++y)
            for (int32_t x = left; x < left + kMapW; ++x) {
                DWORD v = 0;
                std::memcpy(&v, static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * bytes,
                            static_cast<size_t>(bytes));
                black += v == 0 ? 1 : 0;
            }
        mode.m_table[0]->Unlock(desc.lpSurface);
        return black;
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    benchsupport::BenchMode mode;
    std::unique_ptr<CVtxGame> game;
    CGameArea* area = nullptr;
    std::unique_ptr<CVtxScreenMap> screen;
    CUIControlButtonMapView* view = nullptr;
    bool ok = false;
};

void BM_AreaMapRender(benchmark::State& state)
{
    Rig rig(static_cast<int>(state.range(0)));
    if (!rig.ok) {
        state.SkipWithError("no picture, surfaces or members");
        return;
    }
    rig.view->InvalidateMap();
    rig.view->Render(FALSE);
    const int nFogged = rig.CountBlack();
    double seconds = 0;
    for (auto _ : state) {
        rig.view->InvalidateMap();
        const auto start = std::chrono::steady_clock::now();
        rig.view->Render(FALSE);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["per_render_us"] = state.iterations() > 0 ? seconds * 1e6 / double(state.iterations()) : 0.0;
    state.counters["fogged"] = static_cast<double>(nFogged);
    state.counters["dots"] = static_cast<double>(rig.view->m_nMarkers);
    if (nFogged == 0 || rig.view->m_nMarkers != 6)
        state.SkipWithError("the fog or the dots are missing");
}
BENCHMARK(BM_AreaMapRender)->ArgName("depth")->Arg(16)->Arg(32);

} // namespace
