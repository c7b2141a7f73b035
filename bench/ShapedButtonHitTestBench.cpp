// The shaped button's hit test (CUIControlShapedButton::HitTest): the
// button's current frame, 96 x 48 pixels with its left half transparent,
// drawn into the shared scratch buffer filled with the marker, and the pixel
// under the point read back, at 16, 24 and 32 bits. The button is made from
// its layout record on a panel, its cell animation a resource of the
// application's resource manager, as a screen's button is: the frame is
// demanded through the manager on every test, as in play.
// Named BM_ShapedHitTest/<depth>/<where>: where is "opaque" (a point over a
// drawn pixel) or "transparent"; one hit test per iteration, items processed
// are frame pixels. A button that does not answer as drawn before the timing
// (a frame that was not drawn answers as transparent everywhere) stops the
// run with an error.
#include "ui/controls/UIControlButtons.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "screen/CGameScreen.h"
#include "ui/DkUI.h"
#include "ui/DkUIControls.h"
#include "util/ByteOrder.h"

#include "dravek/TestDisplayMode.h"
#include "fixtures/CellAnimWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 48;

std::string FrameBytes()
{
    std::vector<uint32_t> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = i == 0 ? 0x00FF00u : uint32_t((i * 0x010305) & 0xFFFFFF);
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[size_t(y * kWidth + x)] = x < kWidth / 2 ? 0 : uint8_t(2 + (x * 7 + y) % 250);
    fixtures::CellAnimWriter w;
    w.SetPalette(palette);
    w.AddFrame(kWidth, kHeight, 0, 0, pixels, true);
    w.AddCycle({0});
    return w.Bytes();
}

// A push-button record of the cell "SHAPE", the frame's size.
std::string ButtonRecord()
{
    std::string r(CUIControlPushButton::kRecordSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(r.data());
    platform::WriteLE32(p, 6);
    platform::WriteLE16(p + 8, uint16_t(kWidth));
    platform::WriteLE16(p + 10, uint16_t(kHeight));
    std::memcpy(p + 0x0E, "SHAPE", 5);
    return r;
}

// The application with the cell in its resource manager, a game state (the
// owner of the shared scratch buffer) and, current, a screen in a display
// mode of the depth (the frame's palette is converted for it) whose panel
// holds the button.
struct ButtonScene {
    explicit ButtonScene(int depth) : mode(depth)
    {
        dir.WriteFile("override/shape.bam", FrameBytes());
        dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                        .AddResource("SHAPE", 1000, fixtures::KeyFileWriter::FolderLocator(0))
                                        .Bytes());
        app->m_display.SetBitDepth(static_cast<uint16_t>(depth), FALSE);
        if (!app->m_dimm.AddIndexedFolder(".\\override\\", FALSE) || !app->m_dimm.LoadKeyTable(".\\Dravek.key"))
            return;
        app->m_dimm.SetMemoryBudget(100000000);
        app->m_pVtxGame = new CVtxGame;
        screen = std::make_unique<CGameScreen>();
        screen->m_videoMode = &mode;
        app->m_pCurrentScreen.store(screen.get());
        screen->m_manager.m_bLoaded = TRUE;
        screen->m_manager.m_cResName = CResourceName("GUIWORLD");
        const std::string panelRecord = fixtures::LayoutPanel(3, 0, 0, 400, 200).Bytes(0, 0);
        auto* panel = new CUILayoutPanel(&screen->m_manager, reinterpret_cast<const uint8_t*>(panelRecord.data()));
        screen->m_manager.AddPanel(panel);
        const std::string record = ButtonRecord();
        CUIControl* control =
            panel->CreateControl(reinterpret_cast<const uint8_t*>(record.data()), static_cast<uint32_t>(record.size()));
        panel->AppendControl(control);
        button = dynamic_cast<CUIControlShapedButton*>(control);
    }
    ~ButtonScene()
    {
        app->m_pCurrentScreen.store(nullptr);
        screen.reset();
        app.reset();
    }
    ButtonScene(const ButtonScene&) = delete;
    ButtonScene& operator=(const ButtonScene&) = delete;

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    dravektest::TestDisplayMode mode;
    std::unique_ptr<CGameScreen> screen;
    CUIControlShapedButton* button = nullptr;
};

void BM_ShapedHitTest(benchmark::State& state, int depth, bool opaque)
{
    ButtonScene scene(depth);
    if (scene.button == nullptr) {
        state.SkipWithError("the button was not made");
        return;
    }
    const POINT pt{opaque ? 3 * kWidth / 4 : kWidth / 4, kHeight / 2};
    const POINT other{opaque ? kWidth / 4 : 3 * kWidth / 4, kHeight / 2};
    // Both halves answer as drawn: a test that draws nothing answers false
    // on both.
    const bool atPoint = scene.button->HitTest(pt) != FALSE;
    const bool atOther = scene.button->HitTest(other) != FALSE;
    if (atPoint != opaque || atOther == opaque) {
        const std::string error = std::string("the frame does not answer as drawn: the ") +
                                  (opaque ? "opaque" : "transparent") + " half answers " + (atPoint ? "hit" : "miss") +
                                  ", the other " + (atOther ? "hit" : "miss");
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        BOOL hit = scene.button->HitTest(pt);
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

const bool g_registered = [] {
    for (int depth : {16, 24, 32})
        for (bool opaque : {true, false})
            benchmark::RegisterBenchmark(
                ("BM_ShapedHitTest/" + std::to_string(depth) + "/" + (opaque ? "opaque" : "transparent")).c_str(),
                [depth, opaque](benchmark::State& state) { BM_ShapedHitTest(state, depth, opaque); });
    return true;
}();

} // namespace
