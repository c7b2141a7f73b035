// The message payloads: 10,000 trigger messages and 10,000 path messages
// marshalled and read back through the bounds-checked reader.
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "object/CGameAIBase.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Measures the round trip of message payloads: marshal, frame, create an empty message of the same
// subtype, unmarshal. Each benchmark first builds its whole batch outside the timed loop, then
// hands it to one shared routine that does the timing. Both depend on a temporary global registry
// holding one object with a network identity, which has to be in place before messages are built
// and stay until they are gone.
constexpr int kMessages = 10000;

// A registry and remote-object map in which one scriptable object has a
// network identity, so that its reference is written and mapped back.
struct WireSetting {
    WireSetting()
    {
        m_saved = g_pObjectRegistry;
        g_pObjectRegistry = &registry;
        registry.m_pRemoteArray = &remotes;
        registry.Add(&id, new CGameAIBase, INFINITE);
        CGameObject* pObject = nullptr;
        registry.GetShareFast(id, &pObject);
        // This player and remote id must equal the pair passed to remotes.Add below, since that
        // entry is what ties the identity back to the local id.
        pObject->m_controllingPlayer = 0x11;
        pObject->m_remoteId = 0x00020002;
        registry.ReleaseShareFast(id);
        remotes.Add(0x11, 0x00020002, id, 0);
    }
    ~WireSetting() { g_pObjectRegistry = m_saved; }
    CGameObjectRegistry registry{16, 16};
    CGameRemoteObjectArray remotes{16};
    int32_t id = -1;
    CGameObjectRegistry* m_saved;
};

// Marshals every message, frames it and reads it back into a fresh one.
void MarshalAndRead(benchmark::State& state, const std::vector<std::unique_ptr<CMessage>>& messages)
{
    std::vector<uint8_t> frame;
    int64_t nRead = 0;
    for (auto _ : state) {
        for (const auto& message : messages) {
            uint8_t* pData = nullptr;
            uint32_t nSize = 0;
            message->MarshalMessage(&pData, &nSize);
            // A three-byte header goes before the payload, so a 20-byte payload makes a 23-byte
            // frame. assign also drops the previous message's bytes while keeping the vector's
            // storage.
            frame.assign({0xFF, message->GetMsgType(), message->GetMsgSubType()});
            frame.insert(frame.end(), pData, pData + nSize);
            // The marshalled buffer belongs to the caller and comes from new[]; it can go only
            // once its bytes are in the frame.
            delete[] pData;
            std::unique_ptr<CMessage> read(CMessage::CreateMessage(message->GetMsgSubType()));
            nRead += read->UnmarshalMessage(frame.data(), static_cast<uint32_t>(frame.size()));
        }
    }
    benchmark::DoNotOptimize(nRead);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(messages.size()));
}

void BM_AddTriggerWire(benchmark::State& state)
{
    // Declared before the messages so that it is destroyed after them.
    WireSetting setting;
    std::vector<std::unique_ptr<CMessage>> messages;
    for (int i = 0; i < kMessages; ++i) {
        // The first argument cycles through 0 to 99 (message 250 gets 50), while the second
        // differs for every message.
        CScriptTrigger trigger(static_cast<int16_t>(i % 100), i);
        trigger.m_selector.m_name = "Guard";
        trigger.m_string1 = "GLOBAL";
        messages.emplace_back(new CMessageAddTrigger(trigger, setting.id, setting.id));
    }
    MarshalAndRead(state, messages);
}
BENCHMARK(BM_AddTriggerWire);

void BM_SetPathWire(benchmark::State& state)
{
    WireSetting setting;
    std::vector<std::unique_ptr<CMessage>> messages;
    std::vector<int32_t> path(24);
    for (int32_t i = 0; i < 24; ++i)
        path[i] = 320 * 100 + i;
    for (int i = 0; i < kMessages; ++i)
        messages.emplace_back(new CMessageSetPath(i % 102400, path.data(), 24, 1, 100, 200, setting.id, setting.id));
    MarshalAndRead(state, messages);
}
BENCHMARK(BM_SetPathWire);

} // namespace
