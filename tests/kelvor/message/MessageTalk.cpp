// Creature dialogue, voice and value messages: payloads and runs.
#include "MessageTestSupport.h"

#include "game/StoryNames.h"
#include "screen/CGameScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the messages that set a creature's dialogue, talk wait, talk count, voice, reputation and
// base value. Payloads are marshalled, framed and read back through the fixture's helpers, then
// messages run against one registered creature whose fields show the effect. A listener set in
// SetUp collects the names of sounds played, since a voice line leaves no other trace to check
// here.
constexpr int32_t kRemoteA = 0x00020002;

// Lives outside the fixture because the listener is a plain function pointer, so its lambda cannot
// capture the test object. SetUp empties it so one test's sounds do not count in the next.
std::vector<std::string> g_sounds;

class MessageTalkTest : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        m_creature = NewCreature();
        m_id = Add(m_creature, kRemoteA);
        g_sounds.clear();
        g_pfnInterfaceSoundListener.store([](const char* szSound) { g_sounds.push_back(szSound); });
    }
    void TearDown() override
    {
        g_pfnInterfaceSoundListener.store(nullptr);
        MessageTest::TearDown();
    }
    CGameSprite* m_creature = nullptr;
    int32_t m_id = -1;
};

TEST_F(MessageTalkTest, PayloadsAndTheDialogueResourceWithoutTarget)
{
    CMessageSetDialogResource gone(CResourceName(), -1, 0x7FFF0000);
    // The missing target is written as the pair (0, -1) and the empty name as a single zero length
    // byte. The explicit 9 keeps the embedded zeros in the string.
    EXPECT_EQ(Payload(gone), std::string("\x00\x00\x00\x00\xFF\xFF\xFF\xFF\x00", 9));
    std::unique_ptr<CMessage> read = Read('*', Frame(gone, Payload(gone)));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_targetId, -1);
    read->Run();   // nothing to act on

    CMessageSetDialogResource named(CResourceName("GUARD"), m_id, m_id);
    // Eight bytes of reference, one length byte and the five letters of GUARD.
    EXPECT_EQ(Payload(named).size(), 14u);
    read = Read('*', Frame(named, Payload(named)));
    ASSERT_NE(read, nullptr);
    read->Run();
    EXPECT_EQ(m_creature->m_dialog.GetString(), "GUARD");

    // Payload sizes in the order of the messages array, without the three header bytes. The voice
    // takes 12 although it is given a name, because that name is not sent.
    const size_t sizes[] = {20, 12, 12, 10, 12};
    CMessageSetTalkWait wait(150, -1, m_id, m_id);
    CMessageSetTalkCount count(4, m_id, m_id);
    CMessagePlayVoice voice(19, m_id, m_id, CResourceName("LINE"));
    CMessageSetReputation reputation(-3, m_id, m_id);
    CMessageSetBaseValue base(267, m_id, m_id);
    CMessage* messages[] = {&wait, &count, &voice, &reputation, &base};
    for (int i = 0; i < 5; ++i) {
        const std::string frame = Frame(*messages[i], Payload(*messages[i]));
        EXPECT_EQ(frame.size(), sizes[i] + 3);
        const char letter = static_cast<char>(messages[i]->GetMsgSubType());
        EXPECT_NE(Read(letter, frame), nullptr) << letter;
        for (size_t n = 0; n < frame.size(); ++n)
            EXPECT_EQ(Read(letter, frame.substr(0, n)), nullptr) << letter << n;
        // Offset 11 skips the header (3) and the target reference (8), so the fields stay valid
        // and just the target, remote id 7, is unknown.
        EXPECT_EQ(Read(letter, fixtures::PayloadBuilder().Reference(kOwner, 7).Raw(frame.substr(11)).Frame(letter)),
                  nullptr)
            << letter;
    }
    // A waited-for object that is not known refuses the talk wait.
    EXPECT_EQ(Read('o', fixtures::PayloadBuilder().Reference(kOwner, kRemoteA).I32(1).Reference(kOwner, 9).Frame('o')),
              nullptr);
}

TEST_F(MessageTalkTest, RunsOnACreature)
{
    CMessageSetTalkWait wait(150, m_id, m_id, m_id);
    wait.Run();
    EXPECT_EQ(m_creature->m_talkerWaitTicks, 0);   // no dialogue: left alone
    m_creature->m_dialog = CResourceName("GUARD");
    wait.Run();
    EXPECT_EQ(m_creature->m_talkerWaitTicks, 150);

    CMessageSetBaseValue base(267, m_id, m_id);
    base.Run();
    // 267 is 256 + 11, and 11 is what the creature keeps.
    EXPECT_EQ(m_creature->m_reactionBase, 11);
    CMessageSetTalkCount count(4, m_id, m_id);
    count.Run();
    EXPECT_EQ(m_creature->m_talkCount, 4);
}

TEST_F(MessageTalkTest, AVoiceFromAFramePlaysByItsEntry)
{
    CMessagePlayVoice named(61, m_id, m_id, CResourceName("LINE"));
    std::unique_ptr<CMessage> read = Read('%', Frame(named, Payload(named)));
    ASSERT_NE(read, nullptr);
    // Entry 61 arrives without its line name, so running it falls back to the default companion
    // voice and leaves the last sound set entry at -1.
    EXPECT_TRUE(static_cast<CMessagePlayVoice&>(*read).m_sound.IsEmpty());
    read->Run();
    ASSERT_EQ(g_sounds.size(), 1u);
    EXPECT_EQ(g_sounds[0], story::kCompanionVoiceDefault);
    EXPECT_EQ(m_creature->m_lastSoundSetEntry, -1);

    CMessagePlayVoice entry(19, m_id, m_id, CResourceName());
    entry.Run();
    EXPECT_EQ(m_creature->m_lastSoundSetEntry, 19);
    named.Run();   // a named line plays that line
    ASSERT_EQ(g_sounds.size(), 2u);
    EXPECT_EQ(g_sounds[1], "LINE");
}

} // namespace
