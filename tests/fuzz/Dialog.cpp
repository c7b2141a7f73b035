// Dialogue resources (type 1011): the resource's signature check, then the
// reader of the state, transition and text tables.
#include "FuzzResources.h"

#include "app/KvResTypes.h"
#include "game/CGameDialog.h"

#include "fixtures/DialogWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench::Get().WithResource<CDlgResource>(1011, fuzz::Bytes(data, size), [](CDlgResource& res) {
        const BYTE* pData = static_cast<const BYTE*>(res.Demand());
        if (pData != nullptr) {
            // The dialogue lives only inside this block, so it is destroyed before the resource
            // whose bytes it read is released.
            CGameDialog dialog;
            dialog.ReadTables(pData, res.GetSize());
            // Walk what was read.
            for (int i = 0; i < dialog.m_orderedStates.GetSize(); ++i) {
                CGameDialogState* pState = dialog.m_orderedStates.GetAt(i);
                // Asking each transition for its trigger text's length touches what the reader
                // stored, so a bad entry shows up here; the result itself is not needed.
                for (int k = 0; k < pState->GetSize(); ++k)
                    (void)pState->GetAt(k)->m_triggerText.GetLength();
            }
        }
        // Reached after a null Demand as well.
        res.Release();
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    fixtures::DialogWriter w;
    const uint32_t trigger = w.AddStateTrigger("  NumTimesTalkedTo(0)");
    const uint32_t yes = w.AddTransitionTrigger("Global(\"X\",\"GLOBAL\",1)");
    const uint32_t action = w.AddAction("SetGlobal(\"X\",\"GLOBAL\",2)");
    fixtures::DialogWriter::Transition reply;
    reply.flags = 0x01 | 0x02 | 0x04;
    reply.text = 2;
    // The indices come from the Add calls above, so the texts must be added before the transitions
    // that refer to them.
    reply.trigger = yes;
    reply.action = action;
    reply.nextDialog = "NEXT";
    reply.nextState = 1;
    fixtures::DialogWriter::Transition end;
    end.flags = 0x08 | 0x10;
    end.journal = 5;
    w.AddState(1, trigger, {reply, end});
    // Reuses the second transition, this time in a state without a trigger.
    w.AddState(3, fixtures::DialogWriter::NoIndex, {end});
    seeds.push_back(w.Bytes());
    // Works on a copy, so the huge value, the largest signed 32-bit number, does not carry into
    // the truncated seed below.
    seeds.push_back(fixtures::DialogWriter(w).OverrideHeaderField(8, 0x7FFFFFFF).Bytes());
    seeds.push_back(fixtures::DialogWriter(w).TruncateTo(60).Bytes());
}
