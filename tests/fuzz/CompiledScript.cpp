// Compiled scripts (resource types 1007 and 1017): the load of the text
// resource through the resource manager, the block reader with its walks
// over unterminated blocks, the writer over what was read, and the script
// writer's two entries, the loaded script and the text itself, written back
// into source.
#include "FuzzResources.h"

#include "script/CCompiledScript.h"
#include "script/CScriptCompiler.h"

#include "fixtures/CompiledScriptWriter.h"
#include "fixtures/TextResourceWriter.h"

#include <sstream>

namespace {

// Declarations of every parameter kind the script writer names, the trigger
// and action ids small numbers (an action's id is its kind). Integers are
// named by the list "FUZZ", the fixed IDS resource below.
const char kTriggers[] = "1 True()\n2 See(O:Object*)\n3 Value(I:Value*FUZZ)\n4 Near(O:Object*,I:Range*FUZZ)\n"
                         "5 Global(S:Name*,S:Area*,I:Value*FUZZ)\n6 Range(O:Object*,I:Range*,I:Extra*)\n";
const char kActions[] = "1 MoveTo(P:Point*)\n2 Face(P:Point*,I:Dir*FUZZ)\n3 Swap(O:A*,I:Slot*FUZZ,O:B*)\n"
                        "4 Attack(O:Target*)\n5 Stop()\n6 Wait(I:Time*FUZZ)\n7 LeadTo(O:Who*,P:Where*)\n"
                        "8 Follow(O:A*,O:B*)\n9 Bow(O:A*,I:Depth*FUZZ)\n10 Override(O:A*,A:Action*)\n"
                        "11 Play(S:Sound*)\n12 Show(S:Text*,I:Colour*FUZZ)\n13 SetGlobal(S:Name*,S:Area*,I:Value*FUZZ)\n"
                        "14 Turn(I:From*FUZZ,I:To*FUZZ)\n20 Spawn(S:Res*,I:Count*,I:Mode*FUZZ)\n"
                        "21 SpawnAt(S:Res*,I:Count*,I:X*,I:Y*FUZZ)\n";
const char kObjects[] = "1 Myself\n2 LastSeenBy\n3 Nearest\n";
const char kValues[] = "IDS\n0 ZERO\n1 ONE\n30 GOODCUTOFF\n255 ENEMY\n";

void AddSymbols(CIdsSymbolList& list, const char* lines)
{
    std::istringstream in(lines);
    int32_t id = 0;
    std::string name;
    while (in >> id >> name) {
        CIdsSymbol* symbol = new CIdsSymbol;
        symbol->m_id = id;
        symbol->m_name = name.c_str();
        list.m_symbols.AddTail(symbol);
    }
}

// The one compiler of the process, its lists filled by hand.
CScriptCompiler& Writer()
{
    static CScriptCompiler* compiler = [] {
        fuzz::ResourceBench::Get().WriteResource(CIdsSymbolList::RESOURCE_TYPE, kValues);
        CScriptCompiler* made = new CScriptCompiler;
        AddSymbols(made->m_triggerList, kTriggers);
        AddSymbols(made->m_actionList, kActions);
        AddSymbols(made->m_objectList, kObjects);
        return made;
    }();
    return *compiler;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CScriptCompiler& writer = Writer();
    fuzz::ResourceBench::Get().WriteResource(CCompiledScript::RESOURCE_TYPE, fuzz::Bytes(data, size));
    fuzz::RunInput([&] {
        CCompiledScript script(CResourceName("FUZZ"));
        BYTE* buffer = nullptr;
        DWORD length = 0;
        script.WriteToBuffer(buffer, length);
        CCompiledScript again;
        again.LoadFromBuffer(reinterpret_cast<const char*>(buffer), static_cast<int32_t>(length));
        delete[] buffer;

        writer.WriteSourceFromScript(script);
        writer.WriteSourceFromText(size > 0 ? CString(reinterpret_cast<const char*>(data), static_cast<int>(size))
                                            : CString());
        writer.m_outputText.Empty();
        writer.m_errorText.Empty();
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

    // For the script writer: every trigger and action declared above, with
    // names, values, special cases and regions in their selectors.
    ScriptBlockText kinds;
    for (int32_t id = 1; id <= 6; ++id) {
        ScriptTriggerText trigger;
        trigger.id = id;
        trigger.flags = id % 2;
        trigger.int1 = id == 3 ? 255 : id;
        trigger.string1 = id == 5 ? "GLOBALfoo" : "";
        trigger.object.values[0] = id == 4 ? 255 : 0;
        trigger.object.specialCases[0] = id == 4 ? 3 : 0;
        trigger.object.name = id == 2 ? "Guard" : "";
        kinds.triggers.push_back(trigger);
    }
    ScriptResponseText response{-3, {}};
    for (int32_t id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20, 21, 99}) {
        ScriptActionText each;
        each.id = id;
        each.x = id;
        each.y = -id;
        each.int1 = id % 3 == 0 ? 255 : 1;
        each.int2 = 30;
        each.int3 = id;
        each.string1 = id == 13 ? "LOCALSdone" : "SND";
        each.objects[1].name = id % 2 == 0 ? "Orc" : "";
        each.objects[1].values[0] = 255;
        each.objects[1].values[5] = 5;
        each.objects[1].specialCases[0] = 2;
        each.objects[1].specialCases[1] = 3;
        each.objects[2].specialCases[0] = 1;
        response.actions.push_back(each);
    }
    kinds.responses = {response, {0, {}}};
    const CompiledScriptWriter all = CompiledScriptWriter().AddBlock(kinds).AddBlock(block);
    seeds.push_back(all.Text());
    seeds.push_back(CompiledScriptWriter(all).LeaveOpen().Text());
    seeds.push_back(all.TextCut(all.Text().size() / 2));
}
