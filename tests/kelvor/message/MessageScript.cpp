// Script, trigger and variable messages: payloads and runs.
#include "MessageTestSupport.h"

#include "game/CVariableHash.h"

#include <gtest/gtest.h>

namespace {

// Script messages are checked as bytes and then as runs on a plain CGameAIBase, which the fixture
// registers under a remote id. The payload test pins sizes and byte order, reads each frame back
// and refuses every shortened one. The run tests look at the object's recorded objects, script
// flags and pending triggers, or at the game's global variables, which need no target object.
constexpr int32_t kRemoteA = 0x00020002;

class MessageScriptTest : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        m_object = new CGameAIBase;
        m_id = Add(m_object, kRemoteA);
    }
    CGameAIBase* m_object = nullptr;
    int32_t m_id = -1;
};

TEST_F(MessageScriptTest, PayloadSizesAndBytes)
{
    CMessageSetVariable variable("GLOBAL", "TIMER1", 300, 0, m_id, m_id);
    const std::string bytes = Payload(variable);
    ASSERT_EQ(bytes.size(), 29u);
    // After the 8-byte reference the variable's name comes first and its scope second, the reverse
    // of the constructor. Each text has a 16-bit length, low byte first; then come 300 as 2C 01 00
    // 00 and one operation byte. That is 8 + 8 + 8 + 4 + 1 = 29. The literal's length is given
    // because it holds zero bytes.
    EXPECT_EQ(Hex(bytes.substr(8)), Hex(std::string("\x06\x00TIMER1\x06\x00GLOBAL\x2C\x01\x00\x00\x00", 21)));

    CMessageAddTrigger trigger(CScriptTrigger(0, 0), m_id, m_id);
    EXPECT_EQ(Payload(trigger).size(), 52u);
    CAIObjectType named;
    named.m_name = "Guard";
    CMessageRememberTriggerObject remembered(named, 5, m_id, m_id);
    // Two bytes more than the 35 of the plain remember message with the same selector; they hold
    // the trigger id.
    EXPECT_EQ(Payload(remembered).size(), 37u);
    CMessageRememberObject remember(named, m_id, m_id);
    EXPECT_EQ(Payload(remember).size(), 35u);
    CMessageSuspendScripts suspend(1, m_id, m_id);
    CMessageForceScripts force(1, m_id, m_id);
    CMessage* messages[] = {&variable, &trigger, &remembered, &remember, &suspend, &force};
    for (CMessage* message : messages) {
        const char letter = static_cast<char>(message->GetMsgSubType());
        const std::string frame = Frame(*message, Payload(*message));
        std::unique_ptr<CMessage> read = Read(letter, frame);
        ASSERT_NE(read, nullptr) << letter;
        EXPECT_EQ(read->m_targetId, m_id);
        for (size_t n = 0; n < frame.size(); ++n)
            EXPECT_EQ(Read(letter, frame.substr(0, n)), nullptr) << letter << n;
    }
    std::unique_ptr<CMessage> read = Read('v', Frame(remembered, Payload(remembered)));
    EXPECT_EQ(static_cast<CMessageRememberTriggerObject&>(*read).m_triggerId, 5);
    EXPECT_EQ(static_cast<CMessageRememberTriggerObject&>(*read).m_selector.m_name, "Guard");
    // The variable keeps an unknown target as -1.
    std::unique_ptr<CMessage> orphan = Read('2', fixtures::PayloadBuilder().Reference(kOwner, 9).Text("A").Text("B")
                                                     .I32(1).U8(0).Frame('2'));
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->m_targetId, -1);
}

TEST_F(MessageScriptTest, RunsOnAScriptableObject)
{
    CAIObjectType selector;
    selector.m_name = "Thief";
    const struct {
        int16_t id;
        int slot;
    } slots[] = {{2, 0}, {3, 6}, {6, 1}, {7, 9}, {32, 5}, {47, 10}, {16412, 8}, {5, 7}};
    // Pairs of trigger id and the slot that its object goes to. The slots follow no order of the
    // ids, so 16412 lands in slot 8 and 5 in slot 7.
    for (const auto& s : slots) {
        // Emptied first, so that the name found afterwards can come only from this run.
        m_object->m_recordedObjects[s.slot] = CAIObjectType();
        CMessageRememberTriggerObject message(selector, s.id, m_id, m_id);
        message.Run();
        EXPECT_EQ(m_object->m_recordedObjects[s.slot].m_name, "Thief") << s.id;
    }
    CMessageSuspendScripts suspend(3, m_id, m_id);
    suspend.Run();
    // The value is stored as sent, 3 and not 1.
    EXPECT_EQ(m_object->m_scriptsHeld, 3);
    CMessageForceScripts force(0, m_id, m_id);
    m_object->m_secondForceFlag = 1;
    force.Run();
    EXPECT_EQ(m_object->m_secondForceFlag, 0);
    const int nPending = m_object->m_pendingTriggers.GetCount();
    CMessageAddTrigger trigger(CScriptTrigger(12, 4), m_id, m_id);
    trigger.Run();
    ASSERT_EQ(m_object->m_pendingTriggers.GetCount(), nPending + 1);
    // A new trigger goes to the end of the list, behind those already waiting.
    EXPECT_EQ(m_object->m_pendingTriggers.GetTail()->m_id, 12);
}

TEST_F(MessageScriptTest, VariablesAreChangedNeverMade)
{
    CVariableHash& globals = *Game().GetVariables();
    CGameVariable variable;
    variable.SetName("TIMER1");
    variable.m_intValue = 5;
    // Asserted, because the checks below follow the pointer that FindVariable returns for this
    // name.
    ASSERT_TRUE(globals.AddVariable(variable));
    const struct {
        uint8_t add;
        int32_t expected;
    } cases[] = {{1, 15}, {2, 10}, {0, 10}};
    for (const auto& c : cases) {
        // The target id names no object, and the change still takes effect: a GLOBAL variable
        // belongs to the game.
        CMessageSetVariable message("GLOBAL", "TIMER1", 10, c.add, -1, 0x7FFF0000);
        message.Run();
        EXPECT_EQ(globals.FindVariable("TIMER1")->m_intValue, c.expected) << int(c.add);
    }
    CMessageSetVariable missing("GLOBAL", "NOPE", 1, 0, -1, -1);
    missing.Run();
    EXPECT_EQ(globals.FindVariable("NOPE"), nullptr);
}

} // namespace
