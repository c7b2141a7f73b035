// The family's payloads: exact bytes of the shared blocks and of a few
// classes, what a missing target gives, every class reading back what it
// wrote, and the refusals of short and malformed payloads.
#include "MessageTestSupport.h"

#include "effect/CGameEffect.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Pins down the byte format of the messages and what a receiver accepts. Messages are marshalled
// from local ids, where an object travels as its owner and remote id, and reading maps that pair
// back to a local id. Some tests compare exact bytes or sizes, others send a message through Frame
// and Read and compare fields or the bytes written again. The rest feed cut or hand-built frames
// and expect null. The two objects registered in SetUp serve as known targets and callers, so
// their remote ids must stay distinct.
constexpr int32_t kRemoteA = 0x00020002;
constexpr int32_t kRemoteB = 0x00020003;

class MessageWireTest : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        m_a = Add(new CGameAIBase, kRemoteA);
        m_b = Add(new CGameAIBase, kRemoteB);
    }
    int32_t m_a = -1;
    int32_t m_b = -1;
};

TEST_F(MessageWireTest, AnInsertActionMessageIsExactlyItsHundredBytes)
{
    CScriptAction action;
    action.m_id = 23;
    action.m_point = {0, 0};
    CMessageInsertAction message(action, m_a, m_a);

    fixtures::PayloadBuilder expected;
    // The target comes first as owner 0x11 and remote id 0x00020002, both low byte first, followed
    // by action id 23 (0x17) in two bytes.
    expected.U8(0x11).U8(0).U8(0).U8(0).U8(2).U8(0).U8(2).U8(0).U8(0x17).U8(0);
    for (int s = 0; s < 3; ++s) {
        // An empty selector: a zero name length, seven zero field bytes, the null reference (0,
        // -1) and five zero special cases, 22 bytes in all.
        expected.U16(0).Raw(std::string(7, '\0')).U32(0).U32(0xFFFFFFFF).Raw(std::string(5, '\0'));
    }
    // The remaining 24 bytes bring the total to 100: 8 for the target, 2 for the id, 66 for three
    // selectors and 24 here.
    expected.Raw(std::string(12, '\0')).U16(0).U16(0).Raw(std::string(8, '\0'));
    const std::string payload = Payload(message);
    EXPECT_EQ(payload.size(), 100u);
    EXPECT_EQ(Hex(payload), Hex(expected.Bytes()));
}

TEST_F(MessageWireTest, SharedBlocksHaveTheirSizes)
{
    CMessageWriter selector;
    selector.WriteSelector(CAIObjectType());
    EXPECT_EQ(selector.m_bytes.size(), 22u);
    CAIObjectType named;
    named.m_name = "NAMED";
    CMessageWriter namedSelector;
    namedSelector.WriteSelector(named);
    // The five letters of the name are added to the 22 fixed bytes, with no terminator.
    EXPECT_EQ(namedSelector.m_bytes.size(), 27u);
    CMessageWriter action;
    action.WriteAction(CScriptAction());
    // The insert message's 100 bytes less its 8-byte target reference.
    EXPECT_EQ(action.m_bytes.size(), 92u);
}

TEST_F(MessageWireTest, SizesOfTheFixedAndEmptyPayloads)
{
    CGameEffectRecord record;
    InitEffectRecord(record, 12);
    std::memcpy(record.resource, "SPWI105", 7);
    CMessageAddEffect effect(CGameEffect::CreateEffect(record, POINT{1, 2}, -1, POINT{3, 4}), m_b, m_a);
    const std::string effectBytes = Payload(effect);
    // The name's length byte sits at offset 28, after the 8-byte target and 20 bytes of fixed
    // fields. Its 7 letters end at 36, then come seven words (28), a reference (8) and two more
    // words (8), which makes 80. A name of another length changes the total.
    ASSERT_EQ(effectBytes.size(), 80u);
    EXPECT_EQ(effectBytes[28], 7);
    EXPECT_EQ(effectBytes.substr(29, 7), "SPWI105");

    CMessagePartyGold gold(250, 0, -1, -1);
    // 250 is 0xFA in a four-byte field, followed by the flag byte. No target reference is written,
    // so neither -1 shows up.
    EXPECT_EQ(Hex(Payload(gold)), "FA 00 00 00 00 ");

    CMessageDisplayText text(1, 2, 3, 4, -1, 0, m_a, m_a);
    // Target reference 8, four words 16, marker 4 and flag 1.
    EXPECT_EQ(Payload(text).size(), 29u);
    CMessageAddResponse response(CScriptResponse(), 0, 1, m_a, m_a);
    EXPECT_EQ(Payload(response).size(), 26u);
    CMessageContainerContents contents(nullptr, m_a, m_a);
    // With no container there are no entries, which leaves the target reference and two 16-bit
    // counts, both still written.
    EXPECT_EQ(Payload(contents).size(), 12u);
}

// A missing target: size 0 for most classes, the null reference for those
// whose table says so.
TEST_F(MessageWireTest, AMissingTargetGivesSizeZeroOrTheNullReference)
{
    const int32_t gone = 0x7FFF0000;
    const std::string nullReference("\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 8);
    // Holds a factory instead of a message, so that each message is built just before it is
    // checked and freed by the loop's unique_ptr.
    struct Case {
        std::function<CMessage*()> make;
        bool writesNull;
    };
    const std::vector<Case> cases = {
        {[&] { return new CMessageInsertAction(CScriptAction(), -1, gone); }, false},
        {[&] { return new CMessageClearActions(-1, gone); }, false},
        {[&] { return new CMessageGiveItem(CItem(), -1, gone); }, false},
        {[&] { return new CMessageSetDoorOpen(1, gone, gone); }, true},
        {[&] { return new CMessageSetLeaving(-1, gone); }, true},
        {[&] { return new CMessageDisplayString("n", "t", 0, 0, -1, 0, -1, gone); }, true},
        {[&] { return new CMessageDisplayText(1, 2, 0, 0, -1, 0, -1, gone); }, true},
        {[&] { return new CMessagePlaySound(CResourceName("BOOM"), -1, gone); }, true},
        {[&] { return new CMessageStartStore(CAIObjectType(), CAIObjectType(), CResourceName("S"), -1, gone); }, true},
        {[&] { return new CMessageEndStore(-1, gone); }, true},
        {[&] { return new CMessageEndDialog(1, -1, gone); }, true},
        {[&] { return new CMessagePlaySoundSetEntry(9, 1, 0, -1, -1, gone); }, false},
        {[&] { return new CMessageChangeReputation(5, -1, gone); }, false},
        {[&] { return new CMessageDestroyItem(3, -1, gone); }, false},
        {[&] { return new CMessagePointEvent(0, -1, POINT{}, 30, -1, gone); }, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CMessage> message(c.make());
        const std::string bytes = Payload(*message);
        if (c.writesNull)
            EXPECT_EQ(bytes.substr(0, 8), nullReference) << message->GetMsgSubType();
        else
            EXPECT_EQ(bytes.size(), 0u) << message->GetMsgSubType();
    }
}

// Every class reads back what it wrote; the reference of an object that is
// not here travels as (0, -1) and comes back as -1.
TEST_F(MessageWireTest, EveryClassReadsBackWhatItWrote)
{
    // The selector passed here becomes m_selector2, and 11, 12 and 13 become the three integers.
    // The three selectors are then filled differently, one by name, one by fields and instance and
    // one by special cases, so a mix-up between them would show.
    CScriptAction action(7, CAIObjectType(2, 3, 4, 5, 6, 7, 8, m_b), 11, 12, 13);
    action.m_string1 = "first";
    action.m_string2 = "second";
    action.m_point = {40, 50};
    action.m_selector1.m_name = "SELF";
    const uint8_t special[5] = {1, 2, 3, 4, 5};
    action.m_selector3.SetSpecialCases(special);
    {
        CMessageInsertAction sent(action, m_b, m_a);
        std::unique_ptr<CMessage> read = Read('A', Frame(sent, Payload(sent)));
        ASSERT_NE(read, nullptr);
        auto& got = static_cast<CMessageInsertAction&>(*read);
        EXPECT_EQ(got.m_targetId, m_a);
        EXPECT_EQ(got.m_action.m_id, 7);
        EXPECT_EQ(got.m_action.m_selector1.m_name, "SELF");
        EXPECT_EQ(got.m_action.m_selector2.m_instanceId, m_b);
        EXPECT_EQ(got.m_action.m_selector2.m_alignment, 8);
        // Index 4 is the last of the five special cases, so a block cut short or shifted would
        // fail here.
        EXPECT_EQ(got.m_action.m_selector3.GetSpecialCase(4), 5);
        EXPECT_EQ(got.m_action.m_int3, 13);
        EXPECT_EQ(got.m_action.m_string2, "second");
        EXPECT_EQ(got.m_action.m_point.y, 50);
        EXPECT_EQ(got.m_action.m_runFlags, 0u);
    }
    {
        CScriptResponse response;
        response.m_weight = 4;
        response.m_chosenPosition = 2;
        response.m_blockNumber = 3;
        response.m_scriptSlot = 1;
        response.AddAction(action);
        response.AddAction(CScriptAction());
        CMessageAddResponse sent(response, 0, 1, m_a, m_a);
        std::unique_ptr<CMessage> read = Read('c', Frame(sent, Payload(sent)));
        ASSERT_NE(read, nullptr);
        auto& got = static_cast<CMessageAddResponse&>(*read);
        EXPECT_EQ(got.m_clearFirst, 1);
        EXPECT_EQ(got.m_response.m_weight, 4);
        EXPECT_EQ(got.m_response.m_blockNumber, 3);
        EXPECT_EQ(got.m_response.m_scriptSlot, 1);
        // The second, default action counts too: actions are carried as a list, and an empty one
        // is not dropped.
        EXPECT_EQ(got.m_response.m_actions.GetCount(), 2);
    }
    {
        // Two values change on the way: number 0 is read back as 1, and the id of an object that
        // is not registered comes back as -1.
        CMessagePointEvent sent(0, 0x7FFF0000, POINT{5, 6}, 30, m_a, m_a);
        std::unique_ptr<CMessage> read = Read('a', Frame(sent, Payload(sent)));
        ASSERT_NE(read, nullptr);
        auto& got = static_cast<CMessagePointEvent&>(*read);
        EXPECT_EQ(got.m_number, 1);
        EXPECT_EQ(got.m_objectId, -1);
        EXPECT_EQ(got.m_value, 30);
    }
    {
        CMessageSetDoorOpen sent(1, m_b, m_a);
        std::unique_ptr<CMessage> read = Read('S', Frame(sent, Payload(sent)));
        ASSERT_NE(read, nullptr);
        // Unlike the display string below, this class sends its caller, as a second reference.
        EXPECT_EQ(read->m_callerId, m_b);
        EXPECT_EQ(static_cast<CMessageSetDoorOpen&>(*read).m_open, 1);
    }
    {
        CMessageDisplayString sent("Name", "Text", 1, 2, 3, 4, -1, m_a);
        std::unique_ptr<CMessage> read = Read('Q', Frame(sent, Payload(sent)));
        ASSERT_NE(read, nullptr);
        auto& got = static_cast<CMessageDisplayString&>(*read);
        EXPECT_EQ(got.m_name, "Name");
        EXPECT_EQ(got.m_text, "Text");
        EXPECT_EQ(got.m_marker, 3);
        EXPECT_EQ(got.m_flag, 4);
        // The caller does not travel: the receiver's default stays.
        EXPECT_EQ(got.m_callerId, -1);
    }
    {
        CMessageDialogResponse sent("", 3, 1, 0xBED7D7, m_a, m_a);
        std::unique_ptr<CMessage> read = Read('j', Frame(sent, Payload(sent)));
        ASSERT_NE(read, nullptr);
        auto& got = static_cast<CMessageDialogResponse&>(*read);
        // An empty text is a valid field, and the value after it must still be read from the right
        // place.
        EXPECT_TRUE(got.m_text.IsEmpty());
        EXPECT_EQ(got.m_extra, 0xBED7D7);
    }
    {
        CMessageStartStore sent(action.m_selector2, action.m_selector1, CResourceName("STORE1"), -1, m_a);
        std::unique_ptr<CMessage> read = Read('X', Frame(sent, Payload(sent)));
        ASSERT_NE(read, nullptr);
        auto& got = static_cast<CMessageStartStore&>(*read);
        EXPECT_EQ(got.m_store, "STORE1");
        // The owner is the selector with the instance and the customer the one with the name, so
        // swapped selectors would be noticed.
        EXPECT_EQ(got.m_owner.m_instanceId, m_b);
        EXPECT_EQ(got.m_customer.m_name, "SELF");
    }
    {
        // The second flag is sent as 7 and read back as 0, while the first keeps its 1. A caller
        // must not count on the second flag reaching the other side.
        CMessagePlaySoundSetEntry sent(9, 1, 7, -1, m_a, m_a);
        std::unique_ptr<CMessage> read = Read('g', Frame(sent, Payload(sent)));
        ASSERT_NE(read, nullptr);
        auto& got = static_cast<CMessagePlaySoundSetEntry&>(*read);
        EXPECT_EQ(got.m_entry, 9);
        EXPECT_EQ(got.m_firstFlag, 1);
        EXPECT_EQ(got.m_secondFlag, 0);
        EXPECT_EQ(got.m_extra, -1);
    }
    {
        CGameEffectRecord record;
        InitEffectRecord(record, 108);
        record.param1 = 150;
        std::memcpy(record.resource, "SPWI105", 7);
        // The effect is created with source -1 while the message's caller is m_b; the copy that is
        // read names m_b as its source.
        CMessageAddEffect sent(CGameEffect::CreateEffect(record, POINT{1, 2}, -1, POINT{3, 4}), m_b, m_a);
        std::unique_ptr<CMessage> read = Read('B', Frame(sent, Payload(sent)));
        ASSERT_NE(read, nullptr);
        const CGameEffect* pEffect = static_cast<CMessageAddEffect&>(*read).m_pEffect;
        ASSERT_NE(pEffect, nullptr);
        EXPECT_EQ(pEffect->opcode, 108);
        EXPECT_EQ(pEffect->param1, 150);
        EXPECT_EQ(pEffect->resource, "SPWI105");
        EXPECT_EQ(pEffect->sourceId, m_b);
        EXPECT_EQ(pEffect->targetPoint.y, 4);
    }
    {
        CColorRangeList ranges;
        CColorRangeEntry* pRange = new CColorRangeEntry;
        pRange->m_range = 3;
        pRange->m_colorIndex = 77;
        ranges.AddTail(pRange);
        // Built without a creature, so the lists start without colours to copy and the range is
        // put in by hand. The effects list stays empty to show that a zero-length list is read
        // correctly.
        CMessageSetColors sent(nullptr, m_a, m_a);
        sent.m_colorRanges = ranges;
        std::unique_ptr<CMessage> read = Read('L', Frame(sent, Payload(sent)));
        ASSERT_NE(read, nullptr);
        auto& got = static_cast<CMessageSetColors&>(*read);
        ASSERT_EQ(got.m_colorRanges.GetCount(), 1);
        EXPECT_EQ(got.m_colorRanges.GetHead()->m_colorIndex, 77);
        EXPECT_TRUE(got.m_colorEffects.IsEmpty());
    }
    // These messages are compared by their bytes, not field by field. The list holds raw pointers,
    // and each one passes to a unique_ptr at the top of the loop body.
    for (CMessage* sent : std::initializer_list<CMessage*>{
             new CMessageSetActive(0, 1, m_a, m_a), new CMessageSetUpdateMask(1, m_a, m_a),
             new CMessageBlockTriggers(75, m_a, m_a), new CMessageDestroyItem(46, m_a, m_a),
             new CMessageContainerStatus(9, 1, 2, m_a, m_a), new CMessageSetAnimation(0x6000, m_a, m_a),
             new CMessageSetDirection(15, m_a, m_a), new CMessageCutSceneMode(1, m_a, m_a),
             new CMessageClearGameSlot(99, -1, -1), new CMessageDialogState(4, m_a, m_a),
             new CMessageStartDialog("DLG", m_b, m_a, m_a), new CMessageChangeReputation(-20, m_a, m_a),
             new CMessageClearPath(m_a, m_a), new CMessageRefreshColors(m_a, m_a), new CMessageAbortAction(m_a, m_a),
             new CMessageClearTriggers(m_a, m_a), new CMessageEnterDialogMode(m_a, m_a),
             new CMessageSetReputation(120, m_a, m_a), new CMessageSetViewer(1, m_a, m_a)}) {
        std::unique_ptr<CMessage> owned(sent);
        const std::string payload = Payload(*sent);
        // An empty payload would mean the target was not found, and comparing two empty strings
        // further down would prove nothing.
        ASSERT_FALSE(payload.empty()) << sent->GetMsgSubType();
        std::unique_ptr<CMessage> read = Read(static_cast<char>(sent->GetMsgSubType()), Frame(*sent, payload));
        ASSERT_NE(read, nullptr) << sent->GetMsgSubType();
        // Written again, it gives the same bytes.
        EXPECT_EQ(Hex(Payload(*read)), Hex(payload)) << sent->GetMsgSubType();
    }
}

// Every truncation of a valid frame is refused and never reads past it.
TEST_F(MessageWireTest, ShortPayloadsAreRefusedAtEveryLength)
{
    // Named selectors, texts and nested actions give frames whose lengths depend on their content,
    // so the cuts also fall inside length fields and inside the text they announce.
    CScriptAction action(7, CAIObjectType(2, 3, 4, 5, 6, 7, 8, m_b), 1, 2, 3);
    action.m_string1 = "abc";
    CScriptResponse response;
    response.AddAction(action);
    CGameEffectRecord record;
    InitEffectRecord(record, 12);
    std::vector<std::unique_ptr<CMessage>> messages;
    messages.emplace_back(new CMessageInsertAction(action, m_a, m_a));
    messages.emplace_back(new CMessageAddResponse(response, 0, 1, m_a, m_a));
    messages.emplace_back(new CMessageAddEffect(CGameEffect::CreateEffect(record, POINT{}, -1, POINT{}), m_a, m_a));
    messages.emplace_back(new CMessageDisplayString("a", "b", 0, 0, -1, 0, -1, m_a));
    messages.emplace_back(new CMessageStartStore(action.m_selector2, CAIObjectType(), CResourceName("S"), -1, m_a));
    messages.emplace_back(new CMessagePartyGold(5, 1, -1, -1));
    messages.emplace_back(new CMessageClearGameSlot(3, -1, -1));
    messages.emplace_back(new CMessageSetDoorOpen(1, m_b, m_a));
    messages.emplace_back(new CMessageAddTrigger(CScriptTrigger(12, 3), m_a, m_a));
    for (auto& message : messages) {
        const std::string frame = Frame(*message, Payload(*message));
        // The whole frame must be accepted first, otherwise the refusals below could have some
        // other cause than the missing bytes.
        ASSERT_NE(Read(static_cast<char>(message->GetMsgSubType()), frame), nullptr) << message->GetMsgSubType();
        // Runs from the empty frame to one byte short, so cuts inside the three-byte header are
        // covered as well.
        for (size_t n = 0; n < frame.size(); ++n)
            EXPECT_EQ(Read(static_cast<char>(message->GetMsgSubType()), frame.substr(0, n)), nullptr)
                << message->GetMsgSubType() << " " << n;
    }
}

TEST_F(MessageWireTest, UnknownTargetsAndSelectorsAreRefusedOrBecomeMinusOne)
{
    // The owner is known but this remote id was not added, so the lookup fails even though the
    // reference is well formed.
    const auto unknown = [] { return fixtures::PayloadBuilder().Reference(kOwner, 0x0003FFFF); };
    // Refused: the classes that need their target.
    EXPECT_EQ(Read('F', unknown().Frame('F')), nullptr);
    EXPECT_EQ(Read('i', unknown().I16(3).Frame('i')), nullptr);
    // A null reference is no better than an unknown one for a class that needs its target.
    EXPECT_EQ(Read('P', fixtures::PayloadBuilder().Null().U8(1).Frame('P')), nullptr);
    // Taken as -1.
    for (char letter : {'(', 'Z', 'W'}) {
        std::unique_ptr<CMessage> read = Read(letter, unknown().Frame(letter));
        ASSERT_NE(read, nullptr) << letter;
        EXPECT_EQ(read->m_targetId, -1);
    }
    // Two slots and no entries: the contents message is accepted with a target of -1 as long as
    // its counts are sound.
    std::unique_ptr<CMessage> contents = Read('N', unknown().I16(2).I16(0).Frame('N'));
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->m_targetId, -1);
    // The reputation change keeps its default target for an unknown one.
    std::unique_ptr<CMessage> change = Read('k', unknown().I16(10).Frame('k'));
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->m_targetId, -1);

    // A selector naming an unknown object refuses the whole message; a null
    // one gives instance -1.
    fixtures::ActionFields action;
    // The target in these frames is registered, so the refusal can come from nothing but the
    // selector's reference.
    action.selectors[0].owner = kOwner;
    action.selectors[0].remoteId = 0x0003FFFF;
    EXPECT_EQ(Read('A', fixtures::PayloadBuilder().Reference(kOwner, kRemoteA).Action(action).Frame('A')), nullptr);
    // A second letter that carries an action applies the same selector rule.
    EXPECT_EQ(Read('b', fixtures::PayloadBuilder().Reference(kOwner, kRemoteA).Action(action).Frame('b')), nullptr);
    // The pair (0, -1) means no object, which is a valid value and different from a pair that
    // cannot be resolved.
    action.selectors[0].owner = 0;
    action.selectors[0].remoteId = -1;
    std::unique_ptr<CMessage> inserted =
        Read('A', fixtures::PayloadBuilder().Reference(kOwner, kRemoteA).Action(action).Frame('A'));
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(static_cast<CMessageInsertAction&>(*inserted).m_action.m_selector1.m_instanceId, -1);
    // An unknown further object refuses a point event and a dialogue start.
    EXPECT_EQ(Read('a', fixtures::PayloadBuilder().Null().I16(1).Reference(kOwner, 0x0003FFFF).I32(0).I32(0).I32(0)
                            .Frame('a')),
              nullptr);
    // The dialogue name is valid and the target is null, so the unknown object after them is the
    // field under test.
    EXPECT_EQ(Read('e', fixtures::PayloadBuilder().Null().Text("D").Reference(kOwner, 0x0003FFFF).Frame('e')), nullptr);
}

TEST_F(MessageWireTest, MalformedFieldsAreRefused)
{
    const auto target = [] { return fixtures::PayloadBuilder().Reference(kOwner, kRemoteA); };
    fixtures::ItemFields longName;
    // Nine letters, one more than a resource name can hold.
    longName.name = "NINECHARS";
    fixtures::ItemFields item;
    item.name = "SWORD";

    // A resource name longer than 8.
    EXPECT_EQ(Read('C', target().Item(longName).Frame('C')), nullptr);
    EXPECT_NE(Read('C', target().Item(item).Frame('C')), nullptr);
    EXPECT_EQ(Read('h', fixtures::PayloadBuilder().Null().ResourceName("NINECHARS").U8(15).U8(1).Frame('h')), nullptr);
    EXPECT_EQ(Read('X', fixtures::PayloadBuilder().Null().ResourceName("NINECHARS")
                            .Selector(fixtures::SelectorFields()).Selector(fixtures::SelectorFields()).Frame('X')),
              nullptr);
    // A random-item placeholder, which only game data names.
    for (const char* placeholder : {"RNDTRE01", "rndmag0x", "RNDSCR"}) {
        fixtures::ItemFields random;
        random.name = placeholder;
        EXPECT_EQ(Read('C', target().Item(random).Frame('C')), nullptr) << placeholder;
    }
    // A negative text length.
    EXPECT_EQ(Read('Q', fixtures::PayloadBuilder().Null().I16(-1).Text("").U32(0).U32(0).I32(0).U8(0).Frame('Q')),
              nullptr);
    // Colour lists that are not whole entries.
    EXPECT_EQ(Read('L', target().I32(3).Raw("abc").I32(0).Frame('L')), nullptr);
    EXPECT_EQ(Read('L', target().I32(0).I32(7).Raw("abcdefg").Frame('L')), nullptr);
    // -2 would divide evenly into ranges, so the sign has to be checked separately from the
    // remainder.
    EXPECT_EQ(Read('L', target().I32(-2).I32(0).Frame('L')), nullptr);
    EXPECT_NE(Read('L', target().I32(2).Raw("ab").I32(8).Raw("abcdefgh").Frame('L')), nullptr);
    // An effect the factory does not build, or with a long name.
    const auto effect = [&](uint16_t opcode, const std::string& name) {
        // Writes the fields in the order the effect message uses, with the opcode and name left
        // open, so that each refusal below has one cause.
        fixtures::PayloadBuilder bytes = target();
        bytes.U16(opcode).U8(0).U8(0).I32(0).I32(0).U16(0).U32(0).U16(100).ResourceName(name);
        for (int i = 0; i < 7; ++i)
            bytes.I32(0);
        return bytes.Null().I32(0).I32(0).Frame('B');
    };
    // The same frame with a buildable opcode and a name of seven letters is accepted, which shows
    // that the layout is right.
    EXPECT_NE(Read('B', effect(12, "SPWI105")), nullptr);
    for (uint16_t opcode : {61, 176, 185, 213, 0xFFFF})
        EXPECT_EQ(Read('B', effect(opcode, "")), nullptr) << opcode;
    EXPECT_EQ(Read('B', effect(12, "NINECHARS")), nullptr);
    // A contents entry whose slot is not below the slot count.
    EXPECT_EQ(Read('N', target().I16(2).I16(1).I16(2).Item(item).Frame('N')), nullptr);
    EXPECT_EQ(Read('N', target().I16(2).I16(1).I16(-1).Item(item).Frame('N')), nullptr);
    EXPECT_NE(Read('N', target().I16(2).I16(1).I16(1).Item(item).Frame('N')), nullptr);
    // A container slot that the container does not have: negative, or at or
    // past its items (which would append instead of placing).
    auto* pChest = new CGameContainer;
    // Two empty places are enough: the limit is the number of entries in the list, not whether
    // they hold an item.
    pChest->m_items.Add(nullptr);
    pChest->m_items.Add(nullptr);
    Add(pChest, 0x00020004);
    const auto slot = [&](int16_t n) {
        return fixtures::PayloadBuilder().Reference(kOwner, 0x00020004).I16(n).U8(0).Item(item).Frame('M');
    };
    // Covers both edges and both extremes of the 16-bit range: -1 is just below the first slot,
    // and 2 equals the item count.
    for (int16_t n : {int16_t(-1), int16_t(-32768), int16_t(2), int16_t(0x7FFF)})
        EXPECT_EQ(Read('M', slot(n)), nullptr) << n;
    for (int16_t n : {int16_t(0), int16_t(1)})
        EXPECT_NE(Read('M', slot(n)), nullptr) << n;
    // Slot numbers outside their tables.
    EXPECT_EQ(Read('i', target().I16(47).Frame('i')), nullptr);
    EXPECT_EQ(Read('i', target().I16(-1).Frame('i')), nullptr);
    // This message has no target reference, so the slot number is its whole payload. Slot 99 is
    // accepted in the round trip above, which makes 100 the first one refused.
    EXPECT_EQ(Read('H', fixtures::PayloadBuilder().I16(100).Frame('H')), nullptr);
    EXPECT_EQ(Read('H', fixtures::PayloadBuilder().I16(-1).Frame('H')), nullptr);
}

} // namespace
