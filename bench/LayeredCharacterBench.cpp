// The layered character: equipping a weapon and then every sequence at every
// direction (the names of the layers' files built and looked up in the key
// table, the images re-aimed), and the draw of its five layers through the
// viewport at 16 bits per pixel.
#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "area/Vantorix.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"

#include "BenchScene.h"
#include "BenchSupport.h"
#include "fixtures/CellAnimWriter.h"
#include "fixtures/GradientBitmapWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Layered = CGameAnimationTypeLayeredCharacter;

const uint8_t kColors[7] = {1, 2, 3, 4, 5, 6, 7};
// One-handed attacks in all three slots.
const uint8_t kThreeAttacks[12] = {1, 0, 1, 0, 1, 0};
constexpr uint16_t kFrameWidth = 64;
constexpr uint16_t kFrameHeight = 96;

// A layer's file: 64 cycles (eight blocks of eight directions) of one
// run-length coded frame, an ellipse of the layer's colour that grows with
// the layer so that every layer shows around the ones over it.
std::string LayerFile(int layer)
{
    const uint16_t width = static_cast<uint16_t>(kFrameWidth - 8 * (4 - layer));
    const uint16_t height = static_cast<uint16_t>(kFrameHeight - 8 * (4 - layer));
    std::vector<uint8_t> pixels(size_t(width) * height, 0);
    const double rx = width / 2.0, ry = height / 2.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = (x + 0.5 - rx) / rx, dy = (y + 0.5 - ry) / ry;
            if (dx * dx + dy * dy <= 1.0)
                pixels[size_t(y) * width + size_t(x)] = 2;
        }
    fixtures::CellAnimWriter writer;
    writer.SetPalette({0x0000FF00, 0x00000000, 0x00204060u + 0x00300000u * uint32_t(layer)});
    const int frame = writer.AddFrame(width, height, int16_t(width / 2), int16_t(height - 4), pixels, true);
    for (int c = 0; c < 64; ++c)
        writer.AddCycle({uint16_t(frame)});
    return writer.Bytes();
}

// A game in a temporary folder with every file a human cleric names with
// the weapon "SW", the shield "D1" and the helmet "H1"; one character is
// kept so that the files stay cached.
struct LayeredScene {
    LayeredScene()
    {
        const char* const groups[] = {"G1", "W2", "CA", "A1", "A2", "A3", "A4", "A5", "A6", "SA", "SX"};
        const std::pair<const char*, int> layers[] = {{"CSHD", 0}, {"CHMC1", 1}, {"WPLSW", 2}, {"WPLD1", 3},
                                                      {"WPLH1", 4}};
        for (const auto& [prefix, layer] : layers) {
            const std::string bytes = LayerFile(layer);
            for (const char* group : groups)
                for (const char* second : {"", "E", "X"})
                    dir.WriteFile(std::string("override/") + prefix + group + second + ".bam", bytes);
        }
        fixtures::GradientBitmapWriter gradients(12);
        for (uint32_t v = 0; v < 20; ++v)
            gradients.AddGradient(0x00100000u * v + 0x08u, 0x00001000u * v + 0xF0u);
        dir.WriteFile("override/MPALETTE.bmp", gradients.Bytes());
        benchscene::UseOverrideFolder(dir, app->m_dimm);
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        game->m_masterPalette.SetResRef(CResourceName("MPALETTE"));
        keep = Dress(0);
    }
    ~LayeredScene()
    {
        keep.reset();
        app->m_pVtxGame = nullptr;
        game.reset();
    }

    // A cleric with weapon, shield and helmet.
    static std::unique_ptr<Layered> Dress(uint16_t nFacing)
    {
        auto anim = std::make_unique<Layered>(0x0000, kColors, nFacing);
        anim->EquipShield(CString("D1"), kColors);
        anim->EquipHelmet(CString("H1"), kColors);
        anim->EquipWeapon(CString("SW"), kColors, 0, kThreeAttacks);
        return anim;
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    std::unique_ptr<Layered> keep;
};

// EquipWeapon, then sequences 1 to 16 (but the missile attack, which a melee
// weapon refuses) at each of the sixteen directions.
void BM_LayeredEquipAndSequence(benchmark::State& state)
{
    LayeredScene scene;
    g_bSpriteMirror.store(static_cast<int32_t>(state.range(0)));
    auto anim = LayeredScene::Dress(0);
    int64_t calls = 0;
    for (auto _ : state) {
        anim->EquipWeapon(CString("SW"), kColors, 0, kThreeAttacks);
        for (int16_t code = 1; code <= 16; ++code) {
            if (code == 9)
                continue;
            benchmark::DoNotOptimize(anim->SetSequence(code, 0));
            for (int16_t direction = 0; direction < 16; ++direction) {
                anim->SetDirection(direction);
                ++calls;
            }
        }
    }
    g_bSpriteMirror.store(1);
    state.counters["directions_per_pass"] = 15 * 16;
    state.counters["calls"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LayeredEquipAndSequence)->ArgName("mirror")->Arg(1)->Arg(0);

// One draw of the five layers (shadow, shield, weapon, body, helmet) at 16
// bits per pixel, opaque and translucent.
void BM_LayeredRender(benchmark::State& state)
{
    LayeredScene scene;
    benchsupport::BenchMode mode(16, false);
    if (!mode.m_ok) {
        state.SkipWithError("no surfaces");
        return;
    }
    scene.app->m_display.m_currentBitDepth = 16;
    scene.app->m_display.SetCurrentDisplayMode(&mode);
    CVantorix view;
    view.displayMode = &mode;
    view.viewRect = {0, 0, 1280, 727};
    auto anim = LayeredScene::Dress(8);
    anim->SetSequence(7, 0);
    RECT rFrame{};
    POINT ptCentre{};
    anim->GetCurrentFrameBounds(rFrame, ptCentre, 0);
    const POINT ptPosition = {640, 400};
    RECT rScreen{};
    anim->CalculateFrameRect(rScreen, ptPosition, ptCentre, 0, rFrame.right, rFrame.bottom);
    const uint8_t nTranslucent = state.range(0) != 0 ? 128 : 0;
    for (auto _ : state)
        anim->Render(&view, &mode, 0, rFrame, ptPosition, ptCentre, 0, 0xFFFFFF, rScreen, 0, FALSE, 0, nTranslucent);
    anim.reset();
    scene.app->m_display.SetCurrentDisplayMode(nullptr);
    state.counters["pixels"] = static_cast<double>(rFrame.right * rFrame.bottom);
}
BENCHMARK(BM_LayeredRender)->ArgName("translucent")->Arg(0)->Arg(1);

} // namespace
