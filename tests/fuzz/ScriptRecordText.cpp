// The text forms of the script records read on their own: an object
// selector's "OB" block, an action's "AC" block and a trigger's "TR" block,
// each filled from the input and written back.
#include "FuzzSupport.h"

#include "script/CScriptAction.h"

#include "fixtures/CompiledScriptWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CString text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    fuzz::RunInput([&text] {
        CString written;
        CAIObjectType selector;
        selector.ReadText(text);
        selector.WriteText(written);
        CScriptAction action;
        action.ReadText(text);
        action.WriteText(written);
        CScriptTrigger trigger(0, 0);
        trigger.ReadText(text);
        trigger.AppendText(written);
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    using fixtures::CompiledScriptWriter;
    fixtures::ScriptSelectorText guard;
    guard.values[0] = 2;
    guard.bracket[0] = 20;
    guard.bracket[1] = 15;
    guard.bracket[2] = 5;
    guard.bracket[3] = 3;
    guard.name = "Guard";
    const std::string selector = CompiledScriptWriter::Selector(guard);
    seeds.push_back(selector.substr(3, selector.size() - 6));
    fixtures::ScriptActionText action;
    action.id = 23;
    action.x = 100;
    action.y = 200;
    const std::string actionText = CompiledScriptWriter::Action(action);
    seeds.push_back(actionText.substr(3, actionText.size() - 6));
    fixtures::ScriptTriggerText trigger;
    trigger.id = 16389;
    trigger.string1 = "LOCALSdone";
    const std::string triggerText = CompiledScriptWriter::Trigger(trigger);
    seeds.push_back(triggerText.substr(3, triggerText.size() - 6));
    seeds.push_back("1 2 3 4 5 6 7 8 9 [10.30.5.-1] \"open");
    // A trigger whose first string held a double quote, an id beyond 16 bits
    // and a negative point.
    seeds.push_back("70000 -7 1 2 3 [4,-9] \"A\"B\" \"C\" " + selector);
}
