// The script compiler as the dialogue uses it: 1,000 dialogue texts, half
// conditions and half actions, each split into one statement a line and
// compiled by a new compiler (whose construction loads the TRIGGER, ACTION
// and OBJECT lists, 400 entries each). The figure is the time of one text.
// Beside it, the by-name lookup of an IDS list of 400 entries, which every
// trigger, action and special-case name goes through.
#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "script/CScriptCompiler.h"

#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTexts = 1000;
constexpr int kEntries = 400;

// An IDS text of kEntries declarations: the given ones, then fillers.
std::string IdsText(const std::vector<std::string>& declarations, const char* filler)
{
    std::string text = "IDS\n";
    for (const std::string& d : declarations)
        text += d + "\n";
    for (int i = static_cast<int>(declarations.size()); i < kEntries; ++i)
        text += std::to_string(1000 + i) + " " + filler + std::to_string(i) + "(O:Object*,I:Value*)\n";
    return text;
}

// Condition and action texts as dialogues hold them: several calls on one
// line.
std::vector<CString> DialogueTexts()
{
    std::vector<CString> texts;
    for (int i = 0; i < kTexts; ++i) {
        const std::string n = std::to_string(i);
        if (i % 2 == 0)
            texts.push_back(("Global(\"met" + n + "\",\"LOCALS\",1) !See(NearestEnemyOf(Myself)) "
                             "Class(LastTalkedToBy,MAGE) Filler" + std::to_string(i % 300) + "([ENEMY.0.0.FIGHTER],3)")
                                .c_str());
        else
            texts.push_back(("SetGlobal(\"met" + n + "\",\"LOCALS\",1) Attack(LastTalkedToBy(Myself)) "
                             "MoveToPoint([" + n + ".200]) ActionOverride(\"Guard\",Attack(Player1))")
                                .c_str());
    }
    return texts;
}

struct CompilerBench {
    CompilerBench()
    {
        dir.WriteFile("override/TRIGGER.ids",
                      IdsText({"16399 Global(S:Name*,S:Area*,I:Value*)", "16412 See(O:Object*)",
                               "16400 Class(O:Object*,I:Class*CLASS)"},
                              "Filler"));
        dir.WriteFile("override/ACTION.ids",
                      IdsText({"30 SetGlobal(S:Name*,S:Area*,I:Value*)", "3 Attack(O:Target*)", "23 MoveToPoint(P:Point*)",
                               "7 ActionOverride(O:Actor*,A:Action*)"},
                              "Act"));
        std::string objects = "IDS\n1 Myself\n2 LastTalkedToBy\n3 NearestEnemyOf\n4 Player1\n";
        for (int i = 4; i < kEntries; ++i)
            objects += std::to_string(i + 1) + " Case" + std::to_string(i) + "\n";
        dir.WriteFile("override/OBJECT.ids", objects);
        dir.WriteFile("override/EA.ids", "IDS\n255 ENEMY\n");
        dir.WriteFile("override/CLASS.ids", "IDS\n1 MAGE\n2 FIGHTER\n");
        dir.WriteFile("Dravek.key",
                      fixtures::KeyFileWriter().AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0)).Bytes());
        app->m_dimm.AddIndexedFolder(".\\override\\", FALSE);
        app->m_dimm.LoadKeyTable(".\\Dravek.key");
        app->m_dimm.SetMemoryBudget(100000000);
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
    }
    ~CompilerBench()
    {
        app->m_pVtxGame = nullptr;
        game.reset();
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
};

void BM_CompileDialogueTexts(benchmark::State& state)
{
    CompilerBench bench;
    const std::vector<CString> texts = DialogueTexts();
    int64_t records = 0;
    for (auto _ : state) {
        for (int i = 0; i < kTexts; ++i) {
            const CString lines = SplitStatementsIntoLines(texts[i]);
            CScriptCompiler compiler;
            if (i % 2 == 0) {
                CScriptCondition condition;
                condition.AppendCopies(*compiler.CompileConditionText(lines));
                records += condition.m_triggers.GetCount();
            } else {
                CScriptResponse response;
                response = *compiler.CompileActionText(lines);
                records += response.m_actions.GetCount();
            }
        }
    }
    benchmark::DoNotOptimize(records);
    state.SetItemsProcessed(state.iterations() * kTexts);
    state.counters["time_per_text"] = benchmark::Counter(static_cast<double>(state.iterations() * kTexts),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CompileDialogueTexts)->Unit(benchmark::kMillisecond);

void BM_FindByNameIn400(benchmark::State& state)
{
    CompilerBench bench;
    CScriptCompiler compiler;
    const CIdsSymbolList& list = compiler.m_actionList;
    // The first entry, one in the middle, the last, and one that is absent.
    const CString names[] = {"SetGlobal", "act200", "ACT399", "Missing"};
    int found = 0;
    for (auto _ : state)
        for (const CString& name : names)
            found += list.FindByName(name, FALSE) != nullptr;
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * 4);
    state.counters["entries"] = static_cast<double>(list.m_symbols.GetCount());
}
BENCHMARK(BM_FindByNameIn400);

} // namespace
