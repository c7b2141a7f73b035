// The character animation: building and deleting one from cached resources
// (68 cells, 136 with Sprite Mirror off), turning and stepping a frame,
// asking for a sequence, turning and stepping as a creature's tick does, and
// drawing a 160 x 160 frame and, in tiles, a 320 x 321 frame through the
// viewport at 16 and 32 bits per pixel.
//
// Every class the factory builds: building and deleting one from cached
// resources; the sheet monster drawn at 16 and 32 bits per pixel; the clown's
// seven colour ranges stepped with its frames.
#include "animation/zvanimation.h"
#include "app/CKelvorDravek.h"
#include "area/Vantorix.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"

#include "app/KvUtil.h"

#include "BenchRatio.h"
#include "BenchScene.h"
#include "BenchSupport.h"
#include "fixtures/AnimationData.h"
#include "fixtures/BitmapWriter.h"
#include "fixtures/CellAnimWriter.h"
#include "fixtures/CellSheet.h"
#include "fixtures/GradientBitmapWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using fixtures::AnimationData;
using fixtures::CellSheet;
using Character = CGameAnimationTypeZorvanthelCharacter;

constexpr uint16_t kEveryStem = 0xE032;   // all 44 stems
constexpr uint16_t kSmallFrame = 0xE033;  // stands in a 160 x 160 frame
constexpr uint16_t kLargeFrame = 0xE034;  // stands in a 320 x 321 frame
const BYTE kColors[7] = {};

// The sheets of a sheet monster whose every cycle shows one frame of
// width x height: an ellipse of body (index 2) with an edge (index 3) on its
// left, transparent around it, run-length coded as the game's monster sheets
// are. Sheets stem + "G1" .. and their east sheets, rows of eight cycles.
std::vector<std::pair<std::string, std::string>> MonsterSheets(const std::string& stem, int sheets, int rows,
                                                               uint16_t width, uint16_t height)
{
    std::vector<uint8_t> pixels(size_t(width) * height, 0);
    const double rx = width / 2.0;
    const double ry = height / 2.0;
    for (int y = 0; y < height; ++y) {
        bool first = true;
        for (int x = 0; x < width; ++x) {
            const double dx = (x + 0.5 - rx) / rx;
            const double dy = (y + 0.5 - ry) / ry;
            if (dx * dx + dy * dy > 1.0)
                continue;
            pixels[size_t(y) * width + size_t(x)] = first ? 3 : 2;
            first = false;
        }
    }
    std::vector<std::pair<std::string, std::string>> files;
    for (int s = 0; s < sheets; ++s) {
        for (const char* east : {"", "E"}) {
            fixtures::CellAnimWriter writer;
            writer.SetPalette({0x0000FF00, 0x00000000, CellSheet::Body(s), CellSheet::Edge});
            const int frame = writer.AddFrame(width, height, int16_t(width / 2), int16_t(height - 8), pixels, true);
            for (int c = 0; c < 8 * rows; ++c)
                writer.AddCycle({uint16_t(frame)});
            files.emplace_back(stem + "G" + std::to_string(s + 1) + east, writer.Bytes());
        }
    }
    return files;
}

// An 8-bit colour-variant bitmap whose palette recolours the sheets' body
// and edge.
std::string VariantBitmap(uint32_t body, uint32_t edge)
{
    return fixtures::BitmapWriter(2, 2, 8).SetPalette({0x0000FF00, 0, body, edge}).Bytes();
}

// Twenty gradient rows twelve colours wide; `shift` tells the images apart.
std::string Gradients(uint32_t shift)
{
    fixtures::GradientBitmapWriter writer(12);
    for (uint32_t v = 0; v < 20; ++v)
        writer.AddGradient(0x00100000u * v + 0x000008u + shift, 0x00001000u * v + 0x0000F0u - shift);
    return writer.Bytes();
}

// The monster drawn by the render benchmarks: 96 x 80 frames.
constexpr uint16_t kMonsterFrameWidth = 96;
constexpr uint16_t kMonsterFrameHeight = 80;

// The resources of every class the factory builds (the character's are
// written beside them): the cell sheets, the colour-variant bitmaps and the
// gradient images of the colour ranges.
void WriteEveryClassFiles(fixtures::TempFolder& dir)
{
    std::vector<std::pair<std::string, std::string>> cells;
    auto add = [&cells](std::vector<std::pair<std::string, std::string>> more) {
        for (auto& f : more)
            cells.push_back(std::move(f));
    };
    // Sheet monsters: the dog (opaque) and the slime (always translucent).
    add(MonsterSheets("MDOG", 2, 6, kMonsterFrameWidth, kMonsterFrameHeight));
    add(MonsterSheets("MSLI", 2, 6, kMonsterFrameWidth, kMonsterFrameHeight));
    // Effect: the puff.
    cells.emplace_back("SPSMPUFF", CellSheet(16, 3).Bytes());
    // Scenery: the head and its arm, the flames, the large picture and its
    // shadow, the gears.
    cells.emplace_back("HDSHEAD", CellSheet(1, 4, 1).Bytes());
    cells.emplace_back("HDSARM", CellSheet(2, 6, 2).Bytes());
    cells.emplace_back("STFLAME", CellSheet(1, 8).Bytes());
    cells.emplace_back("POSMAIN", CellSheet::Large(400, 170));
    cells.emplace_back("POSSHAD", CellSheet(1, 4, 3).Bytes());
    cells.emplace_back("GEARS1", CellSheet(4, 2).Bytes());
    cells.emplace_back("GEARS2", CellSheet(6, 2).Bytes());
    // Fixed-facing figure: five sequences of sixteen facings.
    cells.emplace_back("SNOWM", CellSheet(16 * 5, 1, 3).Bytes());
    // Standing, ambient, three-sheet, large and armed monsters.
    add(CellSheet::Family("NFAML", 1, 5));
    add(CellSheet::Family("ABAT", 1, 6, 8, 6));
    add(CellSheet::Family("MOGR", 3, 4, 8, 6));
    add(CellSheet::Family("MWYV", 3, 5, 16));
    add(CellSheet::Family("MGNL", 2, 6, 8, 6));
    // Split monster: four pieces of each of three sheets.
    for (int g = 1; g <= 3; ++g)
        for (int i = 1; i <= 4; ++i)
            cells.emplace_back("MWYVG" + std::to_string(g) + std::to_string(i),
                               CellSheet(5 * 16, 1, CellSheet::SheetTag(g - 1, false)).Bytes());
    for (const auto& f : cells)
        dir.WriteFile("override/" + f.first + ".bam", f.second);

    dir.WriteFile("override/MDOG_WA.bmp", VariantBitmap(0x00408020, 0x0000C0E0));
    dir.WriteFile("override/MSLI_MU.bmp", VariantBitmap(0x00408020, 0x0000C0E0));
    dir.WriteFile("override/MPALETTE.bmp", Gradients(0));
    dir.WriteFile("override/PAL12.bmp", Gradients(0));
    dir.WriteFile("override/PAL12C.bmp", Gradients(4));
}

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
        WriteEveryClassFiles(dir);
        benchscene::UseOverrideFolder(dir, app->m_dimm);
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        game->m_resourceData.LoadFromResource("resdata");
        game->m_masterPalette.SetResRef(CResourceName("MPALETTE"));
        game->m_paletteBitmaps.Load(CString("pal"));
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

// ---------------------------------------------------------------------------
// Every class through the factory

// The colour set-up handed to the factory: seven used ranges in slots 0 to
// 6, twelve colours each; ranges 0 to 3 cycle, 4 to 6 pulse. Only the clown
// reads it.
CColorSetup SevenRanges()
{
    CColorSetup setup;
    setup.m_levelA = 12;
    setup.m_levelB = 12;
    for (int r = 0; r < 7; ++r) {
        const uint8_t mode = r < 4 ? 0x01 : 0x02;
        setup.m_rangeFlags[r] = static_cast<uint8_t>(0x08 | mode | (r << 4));
        setup.m_rangeColors[r] = static_cast<uint16_t>(r + 1);
    }
    return setup;
}

struct ClassRow {
    const char* name;
    uint16_t id;
};

// One id of each class the factory builds. The clown's row (0x6xxx, the
// character's resources read through range cells) is measured once the
// factory builds its class; until then the row reports that it has none.
const ClassRow kClassRows[] = {
    {"effect", 0x0305},      {"split_monster", 0x1000}, {"gear_scenery", 0x2000}, {"head_scenery", 0x3000},
    {"fixed_facing", 0x4012}, {"character", 0xE032},     {"clown", 0x6032},        {"monster", 0x7401},
    {"armed_monster", 0x8000}, {"three_sheet", 0x9000},  {"large_monster", 0xA000}, {"standing", 0xB400},
    {"ambient", 0xC000},     {"large_scenery", 0xF000},
};

// Whether the factory built a class of its own for the id rather than the
// bare root it gives ids whose class it does not know.
bool BuildsOwnClass(const CGameAnimationType& anim)
{
    return typeid(anim) != typeid(CGameAnimationType);
}

// The scene with one animation of every row alive, built with Sprite Mirror
// on and off, so that every sheet the benchmarks ask for stays cached.
struct EveryClassScene : AnimationScene {
    EveryClassScene()
    {
        for (int32_t mirror : {0, 1}) {
            g_bSpriteMirror.store(mirror);
            for (const ClassRow& row : kClassRows)
                kept.emplace_back(CGameAnimationType::Create(row.id, kColors, 3, &setup));
        }
        g_bSpriteMirror.store(1);
    }

    const CColorSetup setup = SevenRanges();
    std::vector<std::unique_ptr<CGameAnimationType>> kept;
};

void BM_AnimationCreateDelete(benchmark::State& state, const ClassRow& row)
{
    EveryClassScene scene;
    g_bSpriteMirror.store(static_cast<int32_t>(state.range(0)));
    {
        std::unique_ptr<CGameAnimationType> probe(CGameAnimationType::Create(row.id, kColors, 3, &scene.setup));
        if (!BuildsOwnClass(*probe)) {
            g_bSpriteMirror.store(1);
            state.SkipWithError("the factory builds no class of its own for this id");
            return;
        }
    }
    for (auto _ : state) {
        CGameAnimationType* pAnim = CGameAnimationType::Create(row.id, kColors, 3, &scene.setup);
        benchmark::DoNotOptimize(pAnim);
        delete pAnim;
    }
    g_bSpriteMirror.store(1);
}

const bool g_classRowsRegistered = [] {
    for (const ClassRow& row : kClassRows)
        benchmark::RegisterBenchmark((std::string("BM_AnimationCreateDelete/") + row.name).c_str(),
                                     [&row](benchmark::State& state) { BM_AnimationCreateDelete(state, row); })
            ->ArgName("mirror")
            ->Arg(1)
            ->Arg(0);
    return true;
}();

// ---------------------------------------------------------------------------
// The sheet monster's drawing

// The dog (0x7401) drawn opaque through its colour variant's palette, or the
// slime (0x7902), which is always drawn translucent; a 96 x 80 run-length
// coded frame at the depth.
void BM_MonsterRender(benchmark::State& state)
{
    EveryClassScene scene;
    const int depth = static_cast<int>(state.range(0));
    const uint16_t id = state.range(1) != 0 ? 0x7902 : 0x7401;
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
    std::unique_ptr<CGameAnimationType> anim(CGameAnimationType::Create(id, kColors, 4, &scene.setup));
    anim->SetSequence(11, 0);
    RECT rFrame{};
    POINT ptCentre{};
    anim->GetCurrentFrameBounds(rFrame, ptCentre, 0);
    if (rFrame.right != kMonsterFrameWidth || rFrame.bottom != kMonsterFrameHeight) {
        scene.app->m_display.SetCurrentDisplayMode(nullptr);
        state.SkipWithError("the monster's frame is not the one written");
        return;
    }
    const POINT ptPosition = {640, 400};
    RECT rScreen{};
    anim->CalculateFrameRect(rScreen, ptPosition, ptCentre, 0, rFrame.right, rFrame.bottom);
    for (auto _ : state)
        anim->Render(&view, &mode, 0, rFrame, ptPosition, ptCentre, 0, 0xFFFFFF, rScreen, 0, FALSE, 0, 0);
    anim.reset();
    scene.app->m_display.SetCurrentDisplayMode(nullptr);
    state.counters["pixels"] = static_cast<double>(rFrame.right * rFrame.bottom);
}
BENCHMARK(BM_MonsterRender)->ArgNames({"bits", "translucent"})->ArgsProduct({{16, 32}, {0, 1}});

// ---------------------------------------------------------------------------
// The clown's colour ranges

// A frame step of the clown with seven animated ranges (four cycling, three
// pulsing, twelve colours each): the character's step followed by
// AnimateColorRanges. The baseline is the character's step alone on the same
// resources, so baseline_ns and ranges_ns (the difference) split the cost.
void BM_ClownAnimateColorRanges(benchmark::State& state)
{
    EveryClassScene scene;
    std::unique_ptr<CGameAnimationType> clown(CGameAnimationType::Create(0x6032, kColors, 3, &scene.setup));
    if (!BuildsOwnClass(*clown) || !clown->HasRangePalette()) {
        state.SkipWithError("the factory builds no class with colour ranges for 0x6032");
        return;
    }
    std::unique_ptr<CGameAnimationType> character(CGameAnimationType::Create(0xE032, kColors, 3, &scene.setup));
    for (auto _ : state)
        clown->NextFrame();
    const benchratio::Result result =
        benchratio::Measure([&] { clown->NextFrame(); }, [&] { character->NextFrame(); });
    benchratio::Report(state, result);
    state.counters["ranges_ns"] = result.subjectNs - result.baselineNs;
    state.counters["ranges"] = 7;
}
BENCHMARK(BM_ClownAnimateColorRanges);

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
        benchscene::UseOverrideFolder(dir, app->m_dimm);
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
