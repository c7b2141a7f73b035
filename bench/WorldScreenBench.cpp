// The world screen's tick, its frame and its keys:
//   BM_WorldTick/<areas>/<objects>  one UpdateWorld (1) with that many loaded
//                                   areas, each holding that many objects in
//                                   its sorted list, every object due (taken
//                                   exclusively and updated). /12/100 and
//                                   /1/300. `objects` is the objects updated
//                                   per tick.
//   BM_WorldRender/<depth>/<whole>  one Render of the demo area in the
//                                   1280 x 727 view with 60 creatures in
//                                   sight, each with its floating text, over
//                                   the bottom bar (panels 0 to 2) and with
//                                   the action menu (panel 3) open, at 16
//                                   and 32 bits. `whole` 0 is a steady frame
//                                   (the panels draw what is pending: the
//                                   open menu), 1 every panel invalidated
//                                   before the frame. `frame_ms` is one
//                                   frame, `frame_share` its share of the
//                                   33 ms frame period at 30 frames a
//                                   second; `creatures`, `texts`,
//                                   `view_pixels` and `bar_pixels` (pixels
//                                   inked by one whole frame into a cleared
//                                   back buffer) show what is drawn.
//   BM_WorldKeys                    one OnKeysPressed with 10 keys down
//                                   against a key map with all 148 bindings
//                                   set to keys of their own; 8 of the keys
//                                   are bound (party selection and select
//                                   all, with no party: the routing and the
//                                   scan of the map, not the commands) and 2
//                                   are not.
//   BM_ReleaseArea                  one ReleaseArea of the vacant demo area,
//                                   loaded as the game loads it, with 100
//                                   creatures more standing in it: its object
//                                   lists refreshed, its image built and
//                                   written (type 1010) into the working save
//                                   folder, its slot emptied and the area
//                                   freed with every object in it. Loading
//                                   the area is not timed. `image_bytes` is
//                                   the size written, `objects` the objects
//                                   the area held, `live_objects` the
//                                   registry's objects after the run (the
//                                   same after every release: an object left
//                                   behind stops the run).
//   BM_DialogStartEnd               one StartDialog of a one-state dialogue
//                                   with two replies (the pop-up opened, play
//                                   stopped, the dialogue loaded and its
//                                   first state found) and its EndDialog; the
//                                   queued messages are dropped untimed.
// The screen is set up as a game start sets it up (its layout "GUIWORLD"
// loaded, its pop-ups closed), as in play. In the tick the
// areas hold a party member each (none is released as vacant) and none
// is the visible one, so no pointer or view work is timed.
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CVisibility.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/CGameObject.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUI.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/DialogWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/WorldLayoutWriter.h"
#include "resource/DkDimm.h"

#include "BenchScene.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class TickObject : public CGameObject {
public:
    TickObject() { m_objectType = TYPE_DOOR; }
    BOOL IsUpdateDue(BOOL, uint32_t) override { return TRUE; }
    void Update() override { ++m_updates; }
    int64_t m_updates = 0;
};

struct TickBench {
    TickBench(int nAreas, int nObjects)
    {
        dir.WriteFile("override/GUIWORLD.chu", fixtures::WorldLayoutBytes());
        for (const auto& cell : fixtures::WorldLayoutCells())
            dir.WriteFile("override/" + cell.first + ".BAM", cell.second);
        benchscene::UseOverrideFolder(dir, app->m_dimm);
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        app->m_pScreenWorld = new CZvVtxScreenWorld;
        world = app->m_pScreenWorld;
        world->OnGameStart();
        game->m_visibleAreaIndex = CVtxGame::kAreaSlotCount;
        for (int a = 0; a < nAreas; ++a) {
            auto pArea = std::make_unique<CGameArea>(static_cast<uint8_t>(a));
            pArea->game = game.get();
            pArea->loaded = 1;
            pArea->partyCount = 1;
            pArea->viewport.viewRect = {0, 0, 1280, 727};
            game->m_areaSlots[a] = pArea.get();
            for (int i = 0; i < nObjects; ++i) {
                auto* pObject = new TickObject;
                game->m_objectRegistry.Add(&pObject->m_id, pObject, INFINITE);
                pObject->AddToArea(pArea.get(), POINT{(i * 37) % 2000, (i * 7919) % 3000}, 0,
                                   CGameArea::LIST_SORTED);
            }
            pArea->RefreshObjectLists();
            areas.push_back(std::move(pArea));
        }
        game->m_clock.m_running = 1;
        game->m_gameInProgress.store(1);
    }
    ~TickBench()
    {
        world->m_manager.Uninit();
        game->m_objectRegistry.Clear();
        for (CGameArea*& pSlot : game->m_areaSlots)
            pSlot = nullptr;
        areas.clear();
        app->m_pVtxGame = nullptr;
        game.reset();
    }
    TickBench(const TickBench&) = delete;
    TickBench& operator=(const TickBench&) = delete;

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    std::vector<std::unique_ptr<CGameArea>> areas;
    CZvVtxScreenWorld* world = nullptr;
};

void BM_WorldTick(benchmark::State& state)
{
    const int nAreas = static_cast<int>(state.range(0));
    const int nObjects = static_cast<int>(state.range(1));
    TickBench bench(nAreas, nObjects);
    if (bench.world->m_manager.GetPanel(1) == nullptr) {
        state.SkipWithError("the layout did not load");
        return;
    }
    for (auto _ : state) {
        bench.world->UpdateWorld(1);
        benchmark::ClobberMemory();
    }
    state.counters["objects"] = nAreas * nObjects;
}
BENCHMARK(BM_WorldTick)->Args({12, 100})->Args({1, 300});

// ---- The frame ------------------------------------------------------------------------------

constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 727;
constexpr int kCreatures = 60;
constexpr double kFramePeriodMs = 1000.0 / 30.0;

// The demo area visible in a display mode of the depth, the world screen's
// layout loaded with the bar's panels and the action menu showing, and the
// creatures standing in a grid over the view, every cell in sight.
struct RenderBench {
    explicit RenderBench(int depth) : mode(depth, false)
    {
        ok = mode.m_ok && fixtures::DemoArea::Write(dir.Path()) && fixtures::DemoArea::WriteAnimationData(dir.Path());
        fixtures::WorldLayoutOptions layout;
        layout.withBackgrounds = true;
        dir.WriteFile("override/GUIWORLD.chu", fixtures::WorldLayoutBytes(layout));
        for (const auto& cell : fixtures::WorldLayoutCells())
            dir.WriteFile("override/" + cell.first + ".BAM", cell.second);
        for (const auto& picture : fixtures::WorldLayoutBackgrounds(layout))
            dir.WriteFile("override/" + picture.first + ".MOS", picture.second);
        dir.WriteFile("override/FOGOWAR.BAM", fixtures::FogOfWarCells());
        ok = benchscene::UseOverrideFolder(dir, app->m_dimm) && ok;
        if (!ok)
            return;

        app->m_display.m_currentBitDepth = static_cast<uint16_t>(depth);
        app->m_display.SetCurrentDisplayMode(&mode);
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        app->m_pScreenWorld = new CZvVtxScreenWorld;
        world = app->m_pScreenWorld;
        world->m_videoMode = &mode;
        app->m_pCurrentScreen.store(world);
        game->m_resourceData.LoadFromResource("resdata");
        area = game->LoadArea(fixtures::DemoArea::Name, 0, 0, 0);
        if (area == nullptr || area->loaded != 1) {
            ok = false;
            return;
        }
        game->m_visibleAreaIndex = area->areaSlot;
        CVantorix& view = area->viewport;
        view.displayMode = &mode;
        ok = view.InitViewport({0, 0, kViewWidth, kViewHeight}) && view.SetViewPosition(0, 0, TRUE);

        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        for (int i = 0; i < kCreatures && ok; ++i) {
            CGameSprite* pCreature =
                CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()), static_cast<uint32_t>(kImage.size()));
            if (pCreature == nullptr) {
                ok = false;
                break;
            }
            const POINT at{64 + (i % 10) * 120, 64 + (i / 10) * 105};
            pCreature->AddToArea(area, at, 0, CGameObject::LIST_SORTED);
            ids.push_back(pCreature->GetId());
        }
        area->RefreshObjectLists();
        benchscene::SeeWholeArea(*area);
        for (size_t i = 0; i < ids.size(); ++i)
            world->ShowObjectText(ids[i], CString(("Creature " + std::to_string(i)).c_str()), 0xFFFFFF);

        // The panels as play shows them with the action menu open.
        world->OnGameStart();
        for (uint32_t nPanel = 0; nPanel <= 3; ++nPanel) {
            CUILayoutPanel* pPanel = world->m_manager.GetPanel(nPanel);
            if (pPanel == nullptr) {
                ok = false;
                return;
            }
            pPanel->SetActive(TRUE);
            pPanel->SetEnabled(TRUE);
        }
        for (uint32_t nPanel : {7u, 8u, 17u, 24u, 25u, 26u, 27u, 1234u, 5678u})
            if (CUILayoutPanel* pPanel = world->m_manager.GetPanel(nPanel))
                pPanel->SetEnabled(FALSE);
        world->m_popupPanelId = CZvVtxScreenWorld::PanelActionMenu;
        world->m_firstRenderAfterActivate = 1;
        game->m_clock.m_running = 1;
        game->m_gameInProgress.store(1);
    }
    ~RenderBench()
    {
        if (world != nullptr) {
            world->m_manager.Uninit();
            world->m_videoMode = nullptr;
        }
        if (area != nullptr)
            area->viewport.displayMode = nullptr;
        app->m_pCurrentScreen.store(nullptr);
        app->m_display.SetCurrentDisplayMode(nullptr);
        app->m_cMessageQueue.RemoveAll();
        if (game != nullptr)
            benchscene::FreeLoadedGame(*app, game);
    }
    RenderBench(const RenderBench&) = delete;
    RenderBench& operator=(const RenderBench&) = delete;

    // The back buffer cleared (bClear) or its pixels that are not 0 inside
    // the rectangle counted.
    int64_t BackBuffer(const RECT& rect, bool bClear)
    {
        LPDIRECTDRAWSURFACE pSurface = mode.m_table[0];
        const int bytes = app->m_display.m_currentBitDepth / 8;
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        if (pSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
            return -1;
        int64_t count = 0;
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            BYTE* pRow = static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch;
            if (bClear) {
                std::memset(pRow + rect.left * bytes, 0, static_cast<size_t>((rect.right - rect.left) * bytes));
                continue;
            }
            for (LONG x = rect.left; x < rect.right; ++x) {
                uint32_t value = 0;
                std::memcpy(&value, pRow + x * bytes, static_cast<size_t>(bytes));
                count += value != 0 ? 1 : 0;
            }
        }
        pSurface->Unlock(nullptr);
        return count;
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    benchsupport::BenchMode mode;
    std::unique_ptr<CVtxGame> game;
    CGameArea* area = nullptr;
    CZvVtxScreenWorld* world = nullptr;
    std::vector<int32_t> ids;
    bool ok = false;
};

void BM_WorldRender(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    const bool wholeFrames = state.range(1) != 0;
    RenderBench bench(depth);
    if (!bench.ok) {
        state.SkipWithError("the scene was not built");
        return;
    }
    // The first frame loads what the frame draws; the second, into a
    // cleared back buffer, shows what a frame inks.
    bench.world->Render();
    const RECT screen{0, 0, ScreenWidth, ScreenHeight};
    const RECT view{0, 0, kViewWidth, kViewHeight};
    const RECT bar{0, kViewHeight, ScreenWidth, ScreenHeight};
    bench.BackBuffer(screen, true);
    bench.world->m_manager.InvalidateAll();
    bench.world->Render();
    const int64_t viewPixels = bench.BackBuffer(view, false);
    const int64_t barPixels = bench.BackBuffer(bar, false);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (wholeFrames)
            bench.world->m_manager.InvalidateAll();
        bench.world->Render();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double frameMs = state.iterations() > 0 ? seconds * 1000.0 / static_cast<double>(state.iterations()) : 0;
    state.counters["frame_ms"] = frameMs;
    state.counters["frame_share"] = frameMs / kFramePeriodMs;
    state.counters["creatures"] = static_cast<double>(bench.ids.size());
    state.counters["texts"] = static_cast<double>(bench.area->floatingTexts.GetCount());
    state.counters["view_pixels"] = static_cast<double>(viewPixels);
    state.counters["bar_pixels"] = static_cast<double>(barPixels);
}
BENCHMARK(BM_WorldRender)->ArgsProduct({{16, 32}, {0, 1}})->Unit(benchmark::kMillisecond);

// ---- The keys -------------------------------------------------------------------------------

// Keys the screen handles itself before the key map is looked at.
bool IsScreenKey(int nKey)
{
    switch (nKey) {
    case VK_TAB: case VK_SNAPSHOT: case VK_ESCAPE: case VK_RETURN: case VK_SPACE: case VK_F1:
    case VK_END: case VK_DOWN: case VK_NEXT: case VK_LEFT: case VK_RIGHT: case VK_HOME: case VK_UP: case VK_PRIOR:
    case VK_NUMPAD1: case VK_NUMPAD2: case VK_NUMPAD3: case VK_NUMPAD4: case VK_NUMPAD6: case VK_NUMPAD7:
    case VK_NUMPAD8: case VK_NUMPAD9:
        return true;
    default:
        return false;
    }
}

void BM_WorldKeys(benchmark::State& state)
{
    TickBench bench(1, 0);
    if (bench.world->m_manager.GetPanel(1) == nullptr) {
        state.SkipWithError("the layout did not load");
        return;
    }
    CVtxGame& game = *bench.game;
    game.m_visibleAreaIndex = 0;
    game.m_gameMode = CVtxGame::kGameModeNormal;
    // Every binding on a key of its own, none on a key the screen keeps.
    std::vector<uint8_t> keyOf;
    for (int nKey = 1; nKey < 256 && keyOf.size() < CVtxGame::kKeyMapSize; ++nKey)
        if (!IsScreenKey(nKey))
            keyOf.push_back(static_cast<uint8_t>(nKey));
    if (keyOf.size() < CVtxGame::kKeyMapSize) {
        state.SkipWithError("not enough keys");
        return;
    }
    for (int nBinding = 0; nBinding < CVtxGame::kKeyMapSize; ++nBinding)
        game.m_keyMap[nBinding] = keyOf[nBinding];
    // Eight bound keys (the party selections and select all) and two keys no
    // binding uses.
    const int bound[] = {0, 1, 2, 3, 4, 5, 6, 11};
    int n = 0;
    for (int nBinding : bound)
        bench.world->m_keyBuffer[n++] = keyOf[nBinding];
    bench.world->m_keyBuffer[n++] = keyOf.back() + 1;
    bench.world->m_keyBuffer[n++] = keyOf.back() + 2;
    for (int i = 0; i < n; ++i)
        bench.world->m_keyRepeat[i] = 1;
    for (auto _ : state) {
        bench.world->OnKeysPressed(static_cast<SHORT>(n));
        benchmark::ClobberMemory();
    }
    state.counters["keys"] = n;
    state.counters["bindings"] = CVtxGame::kKeyMapSize;
}
BENCHMARK(BM_WorldKeys);

// ---- Area release and dialogue --------------------------------------------------------------

constexpr int kReleaseCreatures = 100;
constexpr const char* kBenchDialog = "BENCHDLG";

// A creature from the plain creature image, registered.
CGameSprite* NewBenchCreature()
{
    static const std::string kImage = fixtures::CreatureWriter().Bytes();
    return CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()), static_cast<uint32_t>(kImage.size()));
}

// The world screen with its layout, a game in progress, the working save
// folder on disc, the area resource to write and a dialogue whose one
// state always holds.
struct ReleaseBench {
    ReleaseBench()
    {
        dir.WriteFile("override/GUIWORLD.chu", fixtures::WorldLayoutBytes());
        for (const auto& cell : fixtures::WorldLayoutCells())
            dir.WriteFile("override/" + cell.first + ".BAM", cell.second);
        ok = fixtures::DemoArea::Write(dir.Path()) && fixtures::DemoArea::WriteAnimationData(dir.Path());
        dir.WriteFile("override/TRIGGER.ids", "IDS\n16432 Fails()\n");
        fixtures::DialogWriter dialog;
        fixtures::DialogWriter::Transition reply;
        reply.flags = 0x01 | 0x08;   // text, ends the dialogue
        reply.text = 1;
        dialog.AddState(1, dialog.AddStateTrigger("!Fails()"), {reply, reply});
        dir.WriteFile(std::string("override/") + kBenchDialog + ".DLG", dialog.Bytes());
        std::filesystem::create_directories(std::filesystem::path(dir.Path()) / "temp");
        ok = benchscene::UseOverrideFolder(dir, app->m_dimm) && ok;
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        app->m_pScreenWorld = new CZvVtxScreenWorld;
        world = app->m_pScreenWorld;
        app->m_pCurrentScreen.store(world);
        world->OnGameStart();
        ok = ok && world->m_manager.GetPanel(CZvVtxScreenWorld::PanelDialog) != nullptr;
        game->m_temporaryFolder = ".\\temp\\";
        game->m_visibleAreaIndex = CVtxGame::kAreaSlotCount;
        game->m_clock.m_running = 1;
        game->m_gameInProgress.store(1);
    }
    ~ReleaseBench()
    {
        app->m_pCurrentScreen.store(nullptr);
        app->m_cMessageQueue.RemoveAll();
        world->m_manager.Uninit();
        world->m_messageText = nullptr;
        game->m_objectRegistry.Clear();
        for (CGameArea*& pSlot : game->m_areaSlots) {
            if (pSlot != nullptr)
                pSlot->loaded = 0;
            delete pSlot;
            pSlot = nullptr;
        }
        app->m_pVtxGame = nullptr;
        game.reset();
    }
    ReleaseBench(const ReleaseBench&) = delete;
    ReleaseBench& operator=(const ReleaseBench&) = delete;

    // The demo area loaded as the game loads it (its tile map, its own
    // objects), vacant, with the creatures standing in it; null when it did
    // not load or a creature could not be made. From the second load on the
    // area comes back from the image its release wrote, creatures and all,
    // as on a return to it in play: only what is missing is added.
    CGameArea* LoadVacantArea(int nObjectsBefore)
    {
        CGameArea* pArea = game->LoadArea(fixtures::DemoArea::Name, 0, 0, 0);
        if (pArea == nullptr || pArea->loaded != 1)
            return nullptr;
        const int nLoaded = LiveObjects() - nObjectsBefore;
        if (areaObjects < 0)
            areaObjects = nLoaded;
        for (int i = nLoaded - areaObjects; i < kReleaseCreatures; ++i) {
            CGameSprite* pCreature = NewBenchCreature();
            if (pCreature == nullptr)
                return nullptr;
            pCreature->AddToArea(pArea, POINT{100 + (i % 10) * 60, 100 + (i / 10) * 60}, 0,
                                 CGameObject::LIST_SORTED);
        }
        pArea->RefreshObjectLists();
        pArea->partyCount = 0;
        return pArea;
    }

    // The objects registered now.
    int LiveObjects() const
    {
        const CGameObjectRegistry& r = game->m_objectRegistry;
        int count = 0;
        for (int32_t slot = 0; slot <= r.m_highestIndex; ++slot)
            count += r.m_entries[slot].m_check != -1 ? 1 : 0;
        return count;
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    CZvVtxScreenWorld* world = nullptr;
    // The objects of the demo area as its first load made them.
    int areaObjects = -1;
    bool ok = false;
};

void BM_ReleaseArea(benchmark::State& state)
{
    ReleaseBench bench;
    if (!bench.ok) {
        state.SkipWithError("the scene was not built");
        return;
    }
    const std::filesystem::path written =
        std::filesystem::path(bench.dir.Path()) / "temp" / (std::string(fixtures::DemoArea::Name) + ".ARE");
    const int before = bench.LiveObjects();
    int held = -1;
    for (auto _ : state) {
        state.PauseTiming();
        CGameArea* pArea = bench.LoadVacantArea(before);
        if (pArea == nullptr) {
            state.SkipWithError("the area did not load");
            return;
        }
        const int nHeld = bench.LiveObjects() - before;
        if (held >= 0 && nHeld != held) {
            state.SkipWithError("the area's population changed between releases");
            return;
        }
        held = nHeld;
        const uint8_t nSlot = pArea->areaSlot;
        state.ResumeTiming();
        bench.world->ReleaseArea(pArea);
        benchmark::ClobberMemory();
        state.PauseTiming();
        const bool bReleased = bench.game->m_areaSlots[nSlot] == nullptr;
        const bool bEmptied = bench.LiveObjects() == before;
        state.ResumeTiming();
        if (!bReleased) {
            state.SkipWithError("the area was not released");
            return;
        }
        if (!bEmptied) {
            state.SkipWithError("objects outlived their area");
            return;
        }
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(written, error);
    state.counters["image_bytes"] = error ? -1.0 : static_cast<double>(size);
    state.counters["objects"] = held;
    state.counters["area_objects"] = bench.areaObjects;
    state.counters["live_objects"] = bench.LiveObjects();
    if (held < kReleaseCreatures)
        state.SkipWithError("the area held fewer objects than were put in it");
}
BENCHMARK(BM_ReleaseArea)->Unit(benchmark::kMicrosecond);

void BM_DialogStartEnd(benchmark::State& state)
{
    ReleaseBench bench;
    CGameSprite* pGabber = NewBenchCreature();
    CGameSprite* pOwner = NewBenchCreature();
    if (!bench.ok || pGabber == nullptr || pOwner == nullptr) {
        state.SkipWithError("the scene was not built");
        return;
    }
    pGabber->m_typeAI.m_allegiance = 2;
    pOwner->m_typeAI.m_allegiance = 128;
    pOwner->m_dialog = CResourceName(kBenchDialog);
    int64_t started = 0;
    for (auto _ : state) {
        started += bench.world->StartDialog(pGabber, pOwner, 1, 0);
        bench.world->EndDialog(1, 0);
        state.PauseTiming();
        bench.app->m_cMessageQueue.RemoveAll();
        state.ResumeTiming();
    }
    // Every start must have found the dialogue's state.
    state.counters["started_share"] =
        state.iterations() > 0 ? static_cast<double>(started) / static_cast<double>(state.iterations()) : 0;
}
BENCHMARK(BM_DialogStartEnd)->Unit(benchmark::kMicrosecond);

} // namespace
