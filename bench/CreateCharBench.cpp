// The character generation screen's point rules:
//   BM_CreateCharPresses  10,000 raise and lower presses on the twelve
//                         adjust buttons, in a seeded random order, on a new
//                         character (21 points, limits 9 to 18). Each press
//                         takes the creature, shows the help of its ability,
//                         steps the value and refreshes the captions (the
//                         dexterity and constitution buttons also recompute
//                         the armour class or hit points and the picture).
//                         `per_press_us` is one press; `changed` counts the
//                         presses that moved a value.
// The screen has its layout "GUICG" loaded and the rule tables their data,
// as in play; nothing is drawn.
#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "ui/DkUI.h"

#include "fixtures/CreateCharLayoutWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "resource/DkDimm.h"

#include "BenchScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace createcharbench {

constexpr int kPresses = 10000;

struct PressBench {
    PressBench()
    {
        dir.WriteFile("override/GUICG.chu", fixtures::CreateCharLayoutBytes());
        for (const auto& cell : fixtures::CreateCharLayoutCells())
            dir.WriteFile("override/" + cell.first + ".BAM", cell.second);
        for (const auto& table : fixtures::CreateCharTables())
            dir.WriteFile("override/" + table.first + ".2DA", table.second);
        // The base creature's animation and its cells: the picture is named
        // after the current one.
        ok = fixtures::DemoArea::WriteAnimationData(dir.Path());
        ok = benchscene::UseOverrideFolder(dir, app->m_dimm) && ok;
        // The help texts every press shows.
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts(fixtures::CreateCharTexts());
        ok = tlk.WriteTo(dir / "dialog.tlk") && ok;
        ok = ok && app->m_cTlkTable.AddFile(CString((dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE);
        if (!ok)
            return;
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        game->m_resourceData.LoadFromResource("resdata");
        app->m_pScreenCreateChar = new CVtxScreenCreateChar;
        screen = app->m_pScreenCreateChar;
        screen->m_manager.fInit(screen, CResourceName("GUICG"));
        ok = screen->m_manager.GetPanel(0) != nullptr;
    }
    ~PressBench()
    {
        if (screen != nullptr)
            screen->m_manager.Uninit();
        if (game != nullptr)
            game->m_objectRegistry.Clear();
        app->m_pVtxGame = nullptr;
        game.reset();
    }
    PressBench(const PressBench&) = delete;
    PressBench& operator=(const PressBench&) = delete;

    // A new character from "CHARBASE" with the screen's starting values.
    CGameSprite* NewCharacter()
    {
        static const std::string kImage = fixtures::CharBaseCreatureBytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()), static_cast<uint32_t>(kImage.size()));
        if (pCreature == nullptr)
            return nullptr;
        screen->m_characterId = pCreature->GetId();
        screen->m_characterSlot = 0;
        screen->m_mode = 1;
        screen->InitNewCharacter(pCreature);
        return pCreature;
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    CVtxScreenCreateChar* screen = nullptr;
    bool ok = false;
};

uint32_t AbilitySum(CGameSprite* pCreature)
{
    uint32_t n = 0;
    for (uint32_t ofs = 0x238; ofs <= 0x23E; ++ofs)
        n += pCreature->m_baseStats[ofs - CGameSprite::BASE_STATS_OFFSET];
    return n;
}

void BM_CreateCharPresses(benchmark::State& state)
{
    PressBench bench;
    if (!bench.ok) {
        state.SkipWithError("the layout did not load");
        return;
    }
    CGameSprite* pCreature = bench.NewCharacter();
    if (pCreature == nullptr) {
        state.SkipWithError("the creature was not made");
        return;
    }
    CUILayoutPanel* pPanel = bench.screen->m_manager.GetPanel(0);
    int64_t nChanged = 0;
    int64_t nPresses = 0;
    double seconds = 0.0;
    srand(10000);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int n = 0; n < kPresses; ++n) {
            const uint32_t nBefore = AbilitySum(pCreature);
            bench.screen->AdjustAbility(11 + static_cast<uint32_t>(rand() % 12), pPanel);
            nChanged += AbilitySum(pCreature) != nBefore ? 1 : 0;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        nPresses += kPresses;
        benchmark::ClobberMemory();
    }
    state.counters["per_press_us"] = seconds * 1e6 / static_cast<double>(nPresses);
    state.counters["changed"] = static_cast<double>(nChanged) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CreateCharPresses)->Unit(benchmark::kMillisecond);

} // namespace createcharbench
