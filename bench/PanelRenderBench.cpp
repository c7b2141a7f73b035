// A full-screen interface layout drawn by its panel manager once per frame,
// at 16, 24 and 32 bits:
//   BM_PanelFrame  a 1280 x 800 layout of five panels with mosaic
//                  backgrounds (a full-screen back panel, a top bar, a side
//                  column, a bottom bar and an inactive pop-up that is
//                  shaded), each with a grid of controls. range(1) picks the
//                  frame kind: 0 every panel invalidated whole before each
//                  frame (a screen switch), 1 a steady frame in which only
//                  the controls with drawing of their own pending draw.
// The controls draw nothing themselves: the measure is the manager's and the
// panels' part of a frame (backgrounds, clipping, the shade, the walk of the
// lists). No window: a base display mode gets off-screen surfaces; the
// backgrounds are loose mosaic files found by the resource manager.
#include "ui/DkUI.h"

#include "BenchSupport.h"
#include "video/DkVidMosaic.h"

#include "app/CKelvorDravek.h"
#include "resource/DkDimm.h"

#include "fixtures/KeyFileWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/MosaicWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using benchsupport::BenchMode;

// A control that draws nothing; every fourth one has drawing of its own
// pending in every frame (an animated or blinking control).
class QuietControl : public CUIControl {
public:
    QuietControl(CUILayoutPanel* pPanel, const std::string& record, BOOL bPending)
        : CUIControl(pPanel, reinterpret_cast<const uint8_t*>(record.data()), bPending), m_bPending(bPending)
    {
    }
    void Invalidate() override {}
    void Render(BOOL bForce) override { benchmark::DoNotOptimize(bForce); }
    BOOL NeedsRender() override { return m_bPending; }
    BOOL m_bPending;
};

// A mosaic of a panel's size, as a loose file of the override folder.
std::string MosaicBytes(uint16_t width, uint16_t height)
{
    fixtures::MosaicWriter writer(width, height);
    writer.FillPattern().SetAllPalettes(
        [](uint32_t n, uint32_t i) { return (n * 0x0A0B0Cu + i * 0x010203u) & 0x7F7F7Fu; });
    return writer.Bytes();
}

struct PanelShape {
    uint32_t id;
    uint16_t x, y, width, height;
    bool active;
};

void BM_PanelFrame(benchmark::State& state)
{
    BenchMode mode(static_cast<int>(state.range(0)), false);
    if (!mode.m_ok) {
        state.SkipWithError("no surfaces");
        return;
    }
    const bool wholeFrames = state.range(1) == 0;
    const PanelShape shapes[] = {
        {0, 0, 0, ScreenWidth, ScreenHeight, true}, {1, 0, 0, ScreenWidth, 60, true},
        {2, 1080, 60, 200, 640, true},              {3, 0, 700, ScreenWidth, 100, true},
        {4, 340, 200, 600, 400, false},
    };

    // The backgrounds come through the resource manager of a game
    // application, found by name in the override folder.
    fixtures::TempFolder dir(true);
    for (const PanelShape& shape : shapes)
        dir.WriteFile("override/BENCHP" + std::to_string(shape.id) + ".mos", MosaicBytes(shape.width, shape.height));
    dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                    .AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0))
                                    .Bytes());
    auto app = std::make_unique<CKelvorDravek>();
    if (!app->m_dimm.AddIndexedFolder(".\\override\\", FALSE) || !app->m_dimm.LoadKeyTable(".\\Dravek.key")) {
        state.SkipWithError("no resource folder");
        return;
    }
    app->m_dimm.SetMemoryBudget(100000000);

    auto manager = std::make_unique<CUIManager>();
    int controls = 0;
    for (const PanelShape& shape : shapes) {
        fixtures::LayoutPanel record(shape.id, shape.x, shape.y, shape.width, shape.height);
        record.backgroundFlag = 1;
        record.background = "BENCHP" + std::to_string(shape.id);
        const std::string bytes = record.Bytes(0, 0);
        auto* panel = new CUILayoutPanel(manager.get(), reinterpret_cast<const uint8_t*>(bytes.data()));
        if (!panel->HasBackground()) {
            delete panel;
            state.SkipWithError("background not found");
            return;
        }
        panel->m_background.m_pDisplayMode = &mode;
        // A grid of 40 x 24 controls, 8 pixels apart.
        uint32_t id = 0;
        for (uint16_t y = 4; y + 24 <= shape.height; y += 32)
            for (uint16_t x = 4; x + 40 <= shape.width; x += 48) {
                const std::string control = fixtures::LayoutControl(id, x, y, 40, 24).CommonBytes();
                panel->AppendControl(new QuietControl(panel, control, id % 4 == 0));
                ++id;
                ++controls;
            }
        manager->AddPanel(panel);
        if (!shape.active)
            panel->SetActive(FALSE);
    }
    manager->m_bLoaded = TRUE;
    // A first frame draws everything once (and loads the mosaics).
    manager->InvalidateAll();
    manager->Render();
    manager->Render();

    for (auto _ : state) {
        if (wholeFrames)
            manager->InvalidateAll();
        manager->Render();
    }

    // The panels release their backgrounds before the resource manager goes.
    manager.reset();
    app.reset();
    state.counters["controls"] = controls;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PanelFrame)->ArgsProduct({{16, 24, 32}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace
