// Compiled scripts (resource types 1007 and 1017): the load of the text
// resource through the resource manager, the block reader with its walks
// over unterminated blocks, and the writer over what was read.
#include "FuzzResources.h"

#include "script/CCompiledScript.h"

#include "fixtures/CompiledScriptWriter.h"
#include "fixtures/TextResourceWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench::Get().WriteResource(CCompiledScript::RESOURCE_TYPE, fuzz::Bytes(data, size));
    fuzz::RunInput([] {
        CCompiledScript script(CResourceName("FUZZ"));
        BYTE* buffer = nullptr;
        DWORD length = 0;
        script.WriteToBuffer(buffer, length);
        CCompiledScript again;
        again.LoadFromBuffer(reinterpret_cast<const char*>(buffer), static_cast<int32_t>(length));
        delete[] buffer;
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    using namespace fixtures;
    ScriptBlockText block;
    ScriptTriggerText seen;
    seen.id = 16412;
    seen.flags = 1;
    seen.object.values[0] = 30;
    seen.object.bracket[0] = 10;
    seen.object.bracket[1] = 30;
    seen.object.bracket[2] = 5;
    block.triggers.push_back(seen);
    ScriptActionText action;
    action.id = 30;
    action.int1 = 1;
    action.string1 = "GLOBALfoo";
    action.objects[1].name = "Guard";
    block.responses.push_back({30, {action}});
    block.responses.push_back({70, {}});
    const CompiledScriptWriter writer = CompiledScriptWriter().AddBlock(block).AddBlock(ScriptBlockText{});
    seeds.push_back(writer.Text());
    seeds.push_back(ScrambledText(writer.Text()));
    seeds.push_back(CompiledScriptWriter(writer).LeaveOpen().Text());
    seeds.push_back(writer.TextCut(200));
    seeds.push_back("SC\nCR\nCO\nCO\nRS\nRE\n5RE\nRS\n");
}
