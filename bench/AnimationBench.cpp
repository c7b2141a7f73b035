// The character animation: building and deleting one from cached resources
// (68 cells, 136 with Sprite Mirror off), turning and stepping a frame,
// asking for a sequence, turning and stepping as a creature's tick does, and
// drawing a 160 x 160 frame and, in tiles, a 320 x 321 frame through the
// viewport at 16 and 32 bits per pixel.
#include "animation/zvanimation.h"
#include "app/CKelvorDravek.h"
#include "area/Vantorix.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"

#include "BenchSupport.h"
#include "fixtures/AnimationData.h"
#include "fixtures/CellSheet.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using fixtures::AnimationData;
using fixtures::CellSheet;
using Character = CGameAnimationTypeZorvanthelCharacter;

constexpr uint16_t kEveryStem = 0xE032;   // all 44 stems
constexpr uint16_t kSmallFrame = 0xE033;  // stands in a 160 x 160 frame
constexpr uint16_t kLargeFrame = 0xE034;  // stands in a 320 x 321 frame
const BYTE kColors[7] = {};

// A game in a temporary folder whose override folder holds the animation
// data and the cells; everything the benchmarks build is demanded once
// first, so that the resources are cached.
struct AnimationScene {
    AnimationScene()
    {
        AnimationData data;
        data.Animation(kEveryStem);
        const std::string sheet = CellSheet(9, 8).Bytes();
        for (int s = 0; s < AnimationData::NamedSequences; ++s) {
            const std::string stem = "S" + std::to_string(s);
            data.Stem(s, stem).Sounds(s, "SND1 SND2").SoundFrame(s, 2);
            dir.WriteFile("override/" + stem + "B.bam", sheet);
            dir.WriteFile("override/" + stem + "E.bam", sheet);
        }
        data.Animation(kSmallFrame).Stem(20, "small");
        data.Animation(kLargeFrame).Stem(20, "large");
        dir.WriteFile("override/SMALLB.bam", CellSheet::Large(160, 160));
        dir.WriteFile("override/LARGEB.bam", CellSheet::Large(320, 321));
        dir.WriteFile("override/resdata.ini", data.Text());
        dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                        .AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0))
                                        .Bytes());
        app->m_dimm.AddIndexedFolder(".\\override\\", FALSE);
        app->m_dimm.LoadKeyTable(".\\Dravek.key");
        app->m_dimm.SetMemoryBudget(100000000);
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        game->m_resourceData.LoadFromResource("resdata");
        // Keep one of each alive so that their resources stay cached.
        g_bSpriteMirror.store(0);
        keep = std::make_unique<Character>(kEveryStem, kColors, 0);
        g_bSpriteMirror.store(1);
    }
    ~AnimationScene()
    {
        keep.reset();
        app->m_pVtxGame = nullptr;
        game.reset();
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    std::unique_ptr<Character> keep;
};

void BM_CharacterCreateDelete(benchmark::State& state)
{
    AnimationScene scene;
    g_bSpriteMirror.store(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        auto* pAnim = new Character(kEveryStem, kColors, 3);
        benchmark::DoNotOptimize(pAnim);
        delete pAnim;
    }
    g_bSpriteMirror.store(1);
    state.counters["cells"] = state.range(0) != 0 ? 68 : 136;
}
BENCHMARK(BM_CharacterCreateDelete)->ArgName("mirror")->Arg(1)->Arg(0);

void BM_CharacterTurnAndStep(benchmark::State& state)
{
    AnimationScene scene;
    Character anim(kEveryStem, kColors, 0);
    anim.m_currentSequence = 5;   // walk: sixteen directions
    int16_t nDirection = 0;
    for (auto _ : state) {
        anim.SetDirection(nDirection);
        anim.NextFrame();
        nDirection = static_cast<int16_t>((nDirection + 1) & 15);
    }
    benchmark::DoNotOptimize(anim.GetCurrentFrame());
}
BENCHMARK(BM_CharacterTurnAndStep);

// A creature's tick on its animation: the sequence it asks for (the idle
// choice, walking, a random attack), its facing and the next frame.
void BM_CharacterSequenceTick(benchmark::State& state)
{
    AnimationScene scene;
    Character anim(kEveryStem, kColors, 0);
    const int16_t nCode = static_cast<int16_t>(state.range(0));
    int16_t nDirection = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(anim.SetSequence(nCode, -1));
        anim.SetDirection(nDirection);
        anim.NextFrame();
        nDirection = static_cast<int16_t>((nDirection + 1) & 15);
    }
    benchmark::DoNotOptimize(anim.GetCurrentFrame());
}
BENCHMARK(BM_CharacterSequenceTick)->ArgName("code")->Arg(8)->Arg(11)->Arg(0);

void RenderFrame(benchmark::State& state, uint16_t nAnimationId)
{
    AnimationScene scene;
    const int depth = static_cast<int>(state.range(0));
    benchsupport::BenchMode mode(depth, false);
    if (!mode.m_ok) {
        state.SkipWithError("no surfaces");
        return;
    }
    scene.app->m_display.m_currentBitDepth = static_cast<uint16_t>(depth);
    scene.app->m_display.SetCurrentDisplayMode(&mode);
    CVantorix view;
    view.displayMode = &mode;
    view.viewRect = {0, 0, 1280, 727};
    Character anim(nAnimationId, kColors, 12);
    RECT rFrame{};
    POINT ptCentre{};
    anim.GetCurrentFrameBounds(rFrame, ptCentre, 0);
    const POINT ptPosition = {640, 400};
    RECT rScreen{};
    anim.CalculateFrameRect(rScreen, ptPosition, ptCentre, 0, rFrame.right, rFrame.bottom);
    for (auto _ : state)
        anim.Render(&view, &mode, 0, rFrame, ptPosition, ptCentre, 0, 0xFFFFFF, rScreen, 0, FALSE, 0, 0);
    scene.app->m_display.SetCurrentDisplayMode(nullptr);
    state.counters["pixels"] = static_cast<double>(rFrame.right * rFrame.bottom);
}

void BM_CharacterRender(benchmark::State& state)
{
    RenderFrame(state, kSmallFrame);
}
BENCHMARK(BM_CharacterRender)->ArgName("bits")->Arg(16)->Arg(32);

void BM_CharacterRenderLarge(benchmark::State& state)
{
    RenderFrame(state, kLargeFrame);
}
BENCHMARK(BM_CharacterRenderLarge)->ArgName("bits")->Arg(16)->Arg(32);

} // namespace
