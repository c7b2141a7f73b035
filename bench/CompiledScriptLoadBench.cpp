// Loading a compiled script from its text: scripts of 75, 150 and 300
// blocks, each block two triggers and two responses of two actions. The
// block reader copies the rest of the text at every block it cuts, so the
// time grows faster than the text: compare time per byte ("time_per_byte")
// between the three lengths.
#include "script/CCompiledScript.h"

#include "fixtures/CompiledScriptWriter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string ScriptText(int blocks)
{
    using namespace fixtures;
    ScriptBlockText block;
    ScriptTriggerText seen;
    seen.id = 0x4012;
    seen.object.values[0] = 30;
    ScriptTriggerText global;
    global.id = 0x400F;
    global.string1 = "GLOBALcounter";
    global.int1 = 3;
    block.triggers = {seen, global};
    ScriptActionText attack;
    attack.id = 3;
    attack.objects[1].specialCases[0] = 12;
    ScriptActionText set;
    set.id = 30;
    set.int1 = 1;
    set.string1 = "GLOBALcounter";
    block.responses = {{60, {attack, set}}, {40, {set, attack}}};
    CompiledScriptWriter writer;
    for (int i = 0; i < blocks; ++i)
        writer.AddBlock(block);
    return writer.Text();
}

void BM_CompiledScriptLoad(benchmark::State& state)
{
    const std::string text = ScriptText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CCompiledScript script;
        script.LoadFromBuffer(text.data(), static_cast<int32_t>(text.size()));
        benchmark::DoNotOptimize(script.m_blocks.GetCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.counters["time_per_byte"] = benchmark::Counter(static_cast<double>(state.iterations() * text.size()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CompiledScriptLoad)->Arg(75)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace
