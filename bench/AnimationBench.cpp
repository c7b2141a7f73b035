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

// BM_RandomWalkWorstCase: one run of the random walk (action 85) that finds
// no point: on ground that is impassable everywhere every candidate takes
// all 100 draws, and with a view far wider than the wander radius each of
// the 20 candidates lies outside it, so the run makes 2,000 cost probes of
// the search map before it queues its long wait. The counter per_run is the
// time of one such run.
#include "area/CGameArea.h"
#include "area/CSearchBitmap.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"

#include "fixtures/BitmapWriter.h"
#include "fixtures/CreatureWriter.h"

#include <vector>

namespace {

constexpr int32_t kWalkMapWidth = 40;
constexpr int32_t kWalkMapHeight = 30;
constexpr int16_t kActionRandomWalk = 85;

struct RandomWalkScene {
    RandomWalkScene()
    {
        // Terrain 0 everywhere: impassable for every creature.
        fixtures::BitmapWriter bmp(kWalkMapWidth, kWalkMapHeight, 4);
        bmp.SetPalette(std::vector<uint32_t>(16, 0));
        dir.WriteFile("override/RWBENCSR.bmp", bmp.Bytes());
        dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                        .AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0))
                                        .Bytes());
        app->m_dimm.AddIndexedFolder(".\\override\\", FALSE);
        app->m_dimm.LoadKeyTable(".\\Dravek.key");
        app->m_dimm.SetMemoryBudget(100000000);
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        area = std::make_unique<CGameArea>(0);
        area->game = game.get();
        area->loaded = 1;
        area->searchMap.Load(area.get(), "RWBENCSR");
        area->viewport.worldWidth = kWalkMapWidth * 16;
        area->viewport.worldHeight = kWalkMapHeight * 12;
        // Random offsets never exceed 327 of a range, so with a view this wide
        // every one lies more than the radius away.
        area->viewport.viewRect = {0, 0, 6400, 6400};

        const std::string image = fixtures::CreatureWriter().Bytes();
        walker = CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()), static_cast<uint32_t>(image.size()));
        if (walker == nullptr)
            return;
        walker->m_pArea = area.get();
        walker->m_pos = {320, 180};
        walker->m_homePoint = walker->m_pos;
        walker->m_wanderRange = 3200;
        walker->m_behaviourFlags = 0;
        // A seed whose second draw chooses the walk rather than the turn.
        for (seed = 1;; ++seed) {
            crt::srand(seed);
            GetRandomInRange(16, 0);
            if (GetRandomInRange(2, 0) == 0)
                break;
        }
    }
    ~RandomWalkScene()
    {
        if (walker != nullptr) {
            while (!walker->m_actionQueue.IsEmpty())
                delete walker->m_actionQueue.RemoveHead();
            walker->m_pArea = nullptr;
        }
        game->m_objectRegistry.Clear();
        area.reset();
        app->m_pVtxGame = nullptr;
        game.reset();
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    std::unique_ptr<CGameArea> area;
    CGameSprite* walker = nullptr;
    unsigned int seed = 1;
};

void BM_RandomWalkWorstCase(benchmark::State& state)
{
    RandomWalkScene scene;
    if (scene.walker == nullptr) {
        state.SkipWithError("no creature");
        return;
    }
    CGameSprite& walker = *scene.walker;
    walker.m_curAction = CScriptAction(kActionRandomWalk, POINT{-1, -1}, 0, -1);
    crt::srand(scene.seed);
    if (walker.RandomWalk() != -2) {
        state.SkipWithError("the search found a point");
        return;
    }
    for (auto _ : state) {
        crt::srand(scene.seed);
        benchmark::DoNotOptimize(walker.RandomWalk());
        // The wait and the action it queued; two deletions beside 2,000
        // probes.
        while (!walker.m_actionQueue.IsEmpty())
            delete walker.m_actionQueue.RemoveHead();
    }
    state.counters["probes"] = 2000;
    state.counters["per_run"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RandomWalkWorstCase);

} // namespace
