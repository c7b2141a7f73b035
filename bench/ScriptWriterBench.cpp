// The script writer over a script of 100 blocks, each with 3 triggers and 3
// actions, through both entries: the loaded compiled script and its compiled
// text form. The TRIGGER, ACTION and OBJECT lists hold 400 entries each, as
// in the compiler's benchmark; the values of bracketed selectors are named
// by the EA and CLASS lists, each loaded again for every value it names.
// The figure is the time of one whole script.
#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "script/CScriptCompiler.h"

#include "fixtures/CompiledScriptWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Writes a compiled script of many blocks as text, then times turning it back into source.
// CompiledText supplies the same input to both benchmarks: one loads it into a script object, the
// other wraps it in a string, in each case before the timed loop. ScriptWriterBench has to be
// constructed first, because it writes the naming lists to disk and makes the application, game
// and compiler that the loops use. After the loop, Report turns the iteration count and the last
// output length into counters.
constexpr int kBlocks = 100;
constexpr int kEntries = 400;

// An IDS text of kEntries declarations: the given ones, then fillers.
std::string IdsText(const std::vector<std::string>& declarations, const char* filler)
{
    std::string text = "IDS\n";
    for (const std::string& d : declarations)
        text += d + "\n";
    // Fillers start where the given declarations end, so the total stays at kEntries. With three
    // given, i runs from 3 to 399 and the ids from 1003 to 1399, clear of the ids the script uses.
    for (int i = static_cast<int>(declarations.size()); i < kEntries; ++i)
        text += std::to_string(1000 + i) + " " + filler + std::to_string(i) + "(O:Object*,I:Value*)\n";
    return text;
}

// Each block: !See([ENEMY.0.0.0.0.FIGHTER...]), Global("seenN","GLOBAL",1),
// HPPercentLT(Myself(),50); then Attack(NearestEnemyOf(Myself())),
// SetGlobal("seenN","GLOBAL",0), MoveToPoint([N.200]).
std::string CompiledText()
{
    using namespace fixtures;
    CompiledScriptWriter writer;
    for (int i = 0; i < kBlocks; ++i) {
        const std::string n = std::to_string(i);
        ScriptBlockText block;
        ScriptTriggerText see;
        see.id = 16412;
        // The flag 1 stands for the leading "!". Values 0 and 5 hold 255 and 2, which the EA and
        // CLASS lists written below name ENEMY and FIGHTER.
        see.flags = 1;
        see.object.values[0] = 255;
        see.object.values[5] = 2;
        ScriptTriggerText global;
        global.id = 16399;
        global.int1 = 1;
        // The area comes first with no separator, so block 7 stores "GLOBALseen7" for the name
        // "seen7" in the area "GLOBAL".
        global.string1 = "GLOBALseen" + n;
        ScriptTriggerText hurt;
        hurt.id = 16401;
        hurt.int1 = 50;
        hurt.object.specialCases[0] = 1;
        block.triggers = {see, global, hurt};

        ScriptActionText attack;
        attack.id = 3;
        // Special cases are stored innermost first: 1 is Myself and 3 is NearestEnemyOf, which
        // together read NearestEnemyOf(Myself()).
        attack.objects[1].specialCases[0] = 1;
        attack.objects[1].specialCases[1] = 3;
        ScriptActionText set;
        set.id = 30;
        set.string1 = "GLOBALseen" + n;
        ScriptActionText move;
        move.id = 23;
        move.x = i;
        move.y = 200;
        // A single response of weight 100 holds all three actions, in the order they are to be
        // written.
        block.responses = {{100, {attack, set, move}}};
        writer.AddBlock(block);
    }
    return writer.Text();
}

struct ScriptWriterBench {
    ScriptWriterBench()
    {
        dir.WriteFile("override/TRIGGER.ids",
                      IdsText({"16399 Global(S:Name*,S:Area*,I:Value*)", "16412 See(O:Object*)",
                               "16401 HPPercentLT(O:Object*,I:Percent*)"},
                              "Filler"));
        dir.WriteFile("override/ACTION.ids",
                      IdsText({"30 SetGlobal(S:Name*,S:Area*,I:Value*)", "3 Attack(O:Target*)", "23 MoveToPoint(P:Point*)"},
                              "Act"));
        std::string objects = "IDS\n1 Myself\n2 LastTalkedToBy\n3 NearestEnemyOf\n4 Player1\n";
        // Four entries are named above, so i runs from 4 to 399 and the ids from 5 to 400, which
        // again makes 400 entries without a repeated id.
        for (int i = 4; i < kEntries; ++i)
            objects += std::to_string(i + 1) + " Case" + std::to_string(i) + "\n";
        dir.WriteFile("override/OBJECT.ids", objects);
        dir.WriteFile("override/EA.ids", "IDS\n2 PC\n30 GOODCUTOFF\n200 EVILCUTOFF\n255 ENEMY\n");
        dir.WriteFile("override/CLASS.ids", "IDS\n1 MAGE\n2 FIGHTER\n3 CLERIC\n4 THIEF\n");
        dir.WriteFile("Dravek.key",
                      fixtures::KeyFileWriter().AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0)).Bytes());
        // The lists and the key file are already on disk by this point, ready for the folder to be
        // indexed and the key table loaded.
        app->m_dimm.AddIndexedFolder(".\\override\\", FALSE);
        app->m_dimm.LoadKeyTable(".\\Dravek.key");
        app->m_dimm.SetMemoryBudget(100000000);
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        compiler = std::make_unique<CScriptCompiler>();
    }
    ~ScriptWriterBench()
    {
        // The compiler goes first, while the application still points at the game. The pointer is
        // then cleared before the game is freed, so the application never holds a dangling one.
        compiler.reset();
        app->m_pVtxGame = nullptr;
        game.reset();
    }

    // Reports the script's figures, once the loop has run.
    void Report(benchmark::State& state, int64_t bytes) const
    {
        state.SetItemsProcessed(state.iterations() * kBlocks);
        state.counters["source_bytes"] = static_cast<double>(bytes);
        // An inverted rate is seconds per iteration: 200 scripts in 0.5 s give 0.0025 s.
        state.counters["time_per_script"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
    }

    // Declared first and so destroyed last, after the application that uses its files.
    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    std::unique_ptr<CScriptCompiler> compiler;
};

void BM_WriteSourceFromScript(benchmark::State& state)
{
    ScriptWriterBench bench;
    const std::string text = CompiledText();
    CCompiledScript script;
    // Loading happens once, outside the loop, so parsing the text is not part of the figure.
    script.LoadFromBuffer(text.data(), static_cast<int32_t>(text.size()));
    int64_t bytes = 0;
    for (auto _ : state) {
        // Emptied on every pass, so that the length read below is that of one script.
        bench.compiler->m_outputText.Empty();
        bench.compiler->WriteSourceFromScript(script);
        bytes = bench.compiler->m_outputText.GetLength();
    }
    bench.Report(state, bytes);
}
BENCHMARK(BM_WriteSourceFromScript)->Unit(benchmark::kMillisecond);

void BM_WriteSourceFromText(benchmark::State& state)
{
    ScriptWriterBench bench;
    const std::string text = CompiledText();
    // The string is built once here, which keeps the copy out of the timing.
    const CString compiled(text.data(), static_cast<int>(text.size()));
    int64_t bytes = 0;
    for (auto _ : state) {
        bench.compiler->m_outputText.Empty();
        bench.compiler->WriteSourceFromText(compiled);
        bytes = bench.compiler->m_outputText.GetLength();
    }
    bench.Report(state, bytes);
}
BENCHMARK(BM_WriteSourceFromText)->Unit(benchmark::kMillisecond);

} // namespace
