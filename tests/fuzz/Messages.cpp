// Game-state messages received from another machine: the first byte picks
// the subtype letter, the rest is the payload; the frame goes to a fresh
// message of that class through UnmarshalMessage, and a message that reads
// back is marshalled again. Three objects are known to the remote-object
// map, so that references can resolve, the third a container of two slots;
// the application's talk table holds three lines, for the references.
#include "FuzzResources.h"

#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "object/CGameAIBase.h"
#include "object/CGameContainer.h"
#include "resource/DkTlkTbl.h"

#include "fixtures/PayloadBuilder.h"
#include "fixtures/TalkTableWriter.h"

#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kOwner = 0x11;
constexpr int32_t kRemoteA = 0x00020002;
constexpr int32_t kRemoteB = 0x00020003;
constexpr int32_t kRemoteContainer = 0x00020004;

// The registry and the remote-object map of the process.
struct Registry {
    Registry()
    {
        fuzz::ResourceBench& bench = fuzz::ResourceBench::Get();
        fixtures::TalkTableWriter lines;
        for (const char* line : {"zero", "Speaker", "Spoken line"})
            lines.AddEntry(line);
        bench.Folder().WriteFile("dialog.tlk", lines.Bytes());
        bench.App().m_cTlkTable.AddFile(".\\dialog.tlk", 0, MaleTalkGender, TRUE);
        registry.m_pRemoteArray = &remotes;
        g_pObjectRegistry = &registry;
        int32_t nId = -1;
        registry.Add(&nId, new CGameAIBase, INFINITE);
        remotes.Add(kOwner, kRemoteA, nId, 0);
        registry.Add(&nId, new CGameAIBase, INFINITE);
        remotes.Add(kOwner, kRemoteB, nId, 0);
        auto* pContainer = new CGameContainer;
        pContainer->m_items.Add(nullptr);
        pContainer->m_items.Add(nullptr);
        registry.Add(&nId, pContainer, INFINITE);
        remotes.Add(kOwner, kRemoteContainer, nId, 0);
    }
    CGameObjectRegistry registry{16, 16};
    CGameRemoteObjectArray remotes{16};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Registry registry;
    if (size == 0)
        return 0;
    const size_t nLetters = sizeof CMessage::SUBTYPE_LETTERS - 1;
    std::string frame = "\xFF" "C";
    frame.push_back(CMessage::SUBTYPE_LETTERS[data[0] % nLetters]);
    frame.append(reinterpret_cast<const char*>(data + 1), size - 1);
    // The frame in a buffer of its own size, so that a read past it is seen.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[frame.size()]);
    std::memcpy(buffer.get(), frame.data(), frame.size());
    std::unique_ptr<CMessage> message(CMessage::CreateMessage(static_cast<uint8_t>(frame[2])));
    if (message == nullptr)
        return 0;
    if (message->UnmarshalMessage(buffer.get(), static_cast<uint32_t>(frame.size()))) {
        uint8_t* pOut = nullptr;
        uint32_t nOut = 0;
        message->MarshalMessage(&pOut, &nOut);
        delete[] pOut;
    }
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    auto add = [&seeds](char letter, const fixtures::PayloadBuilder& payload) {
        const size_t index = std::string(CMessage::SUBTYPE_LETTERS).find(letter);
        seeds.push_back(std::string(1, static_cast<char>(index)) + payload.Bytes());
    };
    fixtures::ActionFields action;
    action.id = 23;
    action.selectors[1].name = "TARGET";
    action.selectors[1].owner = kOwner;
    action.selectors[1].remoteId = kRemoteB;
    action.string1 = "text";
    add('A', fixtures::PayloadBuilder().Reference(kOwner, kRemoteA).Action(action));
    add('c', fixtures::PayloadBuilder().Reference(kOwner, kRemoteA).I32(0).I32(1).I16(5).I16(1).I16(2).I16(3)
                 .I16(2).Action(action).Action(fixtures::ActionFields()));
    fixtures::PayloadBuilder effect;
    effect.Reference(kOwner, kRemoteA).U16(12).U8(1).U8(0).I32(5).I32(0).U16(1).U32(0).U16(100)
        .ResourceName("SPWI105");
    for (int i = 0; i < 7; ++i)
        effect.I32(0);
    effect.Null().I32(10).I32(20);
    add('B', effect);
    fixtures::ItemFields item;
    item.name = "SWORD";
    add('N', fixtures::PayloadBuilder().Reference(kOwner, kRemoteA).I16(3).I16(1).I16(2).Item(item));
    add('M', fixtures::PayloadBuilder().Reference(kOwner, kRemoteA).I16(0).U8(1).Item(item));
    // Container slots: one it has, a negative one and one past its two.
    for (int16_t slot : {int16_t(1), int16_t(-1), int16_t(2)})
        add('M', fixtures::PayloadBuilder().Reference(kOwner, kRemoteContainer).I16(slot).U8(0).Item(item));
    // Contents declaring thousands of slots in a few bytes.
    add('N', fixtures::PayloadBuilder().Reference(kOwner, kRemoteContainer).I16(28757).I16(0));
    // Talk-table references: lines of the table, no string, a character
    // slot as the speaker, then an entry past the table's lines and a table
    // that is not open.
    const auto text = [](uint32_t nameRef, uint32_t textRef) {
        return fixtures::PayloadBuilder().Null().U32(nameRef).U32(textRef).U32(0).U32(0).I32(-1).U8(0);
    };
    add('R', text(1, 2));
    add('R', text(0xFFFFFFFDu, 0xFFFFFFFFu));
    add('R', text(1, 3));
    add('R', text(0x01000000u, 2));
    add('L', fixtures::PayloadBuilder().Reference(kOwner, kRemoteA).I32(2).U16(0x0401).I32(8).Raw(std::string(8, '\1')));
    add('X', fixtures::PayloadBuilder().Null().ResourceName("STORE").Selector(action.selectors[1])
                 .Selector(action.selectors[0]));
    add('Q', fixtures::PayloadBuilder().Null().Text("Name").Text("Line").U32(1).U32(2).I32(-1).U8(0));
    add('f', fixtures::PayloadBuilder().I32(250).U8(0));
    add('f', fixtures::PayloadBuilder().I32(INT32_MAX).U8(1));
    add('i', fixtures::PayloadBuilder().Reference(kOwner, kRemoteA).I16(46));
    // The second half of the family.
    const auto target = [] { return fixtures::PayloadBuilder().Reference(kOwner, kRemoteA); };
    add('x', target().ResourceName("AR0100").I32(0).I16(2).I16(1).I32(16).I32(12).I32(5).I32(6));
    fixtures::PayloadBuilder update = target();
    update.ResourceName("AR0100").I16(7).I32(400).I32(300).I16(2).U32(0).I16(10);
    for (int i = 0; i < 6; ++i)
        update.I16(static_cast<int16_t>(i));
    update.U8(2).U8(2).U8(0).U8(0).U8(0).I32(0).I32(-1).I32(-1).I16(1).I32(33).I16(1).I16(0).I32(99);
    add('6', update);
    add('4', target().I16(2).U8(10).I16(0).I16(3).Item(item).I16(44).Item(item));
    add('>', target().I32(44).I32(20).I32(0).I32(0).I32(6).Raw("ARROWS"));
    fixtures::SelectorFields selector;
    selector.name = "Guard";
    selector.owner = kOwner;
    selector.remoteId = kRemoteB;
    add('1', target().I16(12).I32(3).Selector(selector).U32(0).I32(0).I32(0).Text("a").Text("b"));
    add('u', target().Selector(selector));
    add('v', target().Text("Guard").Raw(std::string(7, '\1')).I16(5).Reference(kOwner, kRemoteB).Raw(std::string(5, '\0')));
    add('2', target().Text("TIMER1").Text("GLOBAL").I32(300).U8(0));
    add('8', target().ResourceName("AR0100").I32(1).I32(2).I32(3).I32(4).U8(5));
    add('@', fixtures::PayloadBuilder().Null().U32(0x100).U16(1).U16(0));
    add('q', target().U16(60));
    add('*', fixtures::PayloadBuilder().Null().ResourceName("GUARD"));
    add('o', target().I32(150).Reference(kOwner, kRemoteB));
    add('%', target().I32(61));
}
