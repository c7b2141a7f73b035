// Runs of the text and sound messages.
#include "MessageTestSupport.h"

#include "fixtures/TalkTableWriter.h"

#include <gtest/gtest.h>

namespace {

using MessageTextSoundTest = WorldMessageTest;

TEST_F(MessageTextSoundTest, TextGoesToTheDialogueOrOverTheTargetCallerOrCentre)
{
    const int32_t a = Add(NewCreature(), 1);
    const int32_t b = Add(NewCreature(), 2);
    struct Case {
        bool dialog;
        int32_t caller;
        int32_t target;
        char where;
        int32_t owner;
    };
    // Both ids are given in the first and third rows, which shows that a shown dialogue wins over
    // the target, and the target over the caller. The owner is -1 wherever the recorder has no
    // object to name.
    const Case cases[] = {
        {true, a, b, 'd', -1}, {true, -1, -1, 'd', -1}, {false, a, b, 'o', b},
        {false, a, -1, 'o', a}, {false, -1, -1, 'c', -1},
    };
    for (const Case& c : cases) {
        m_world->SetDialogShown(c.dialog);
        m_world->shown.clear();
        CMessageDisplayString("Who", "What", 0, 0, -1, 0, c.caller, c.target).Run();
        // Both references are 0xFFFFFFFF, yet the message still shows one entry, so the count
        // below is two.
        CMessageDisplayText(0xFFFFFFFF, 0xFFFFFFFF, 0, 0, -1, 0, c.caller, c.target).Run();
        ASSERT_EQ(m_world->shown.size(), 2u);
        for (const auto& shown : m_world->shown) {
            EXPECT_EQ(shown.where, c.where) << c.caller << " " << c.target;
            EXPECT_EQ(shown.owner, c.owner);
        }
        EXPECT_EQ(m_world->shown[0].text, "What");
    }
    // The shown dialogue points at a placeholder integer, not at a real text area, so the pointer
    // is cleared before teardown.
    m_world->SetDialogShown(false);
}

TEST_F(MessageTextSoundTest, DisplayTextNamesACharacterSlotOrATalkTableEntry)
{
    InstallTalkTable({"zero", "Speaker", "Spoken line"});
    CGameSprite* pHero = NewCreature();
    pHero->m_name = "Hero";
    platform::WriteLE32(pHero->m_baseStats, 0xFFFFFFFF);   // named by its own text
    const int32_t hero = Add(pHero, 1);
    Game().m_fixedCharacterSlots[0] = hero;
    m_world->SetDialogShown(true);

    // Name references from -2 downwards pick a character slot: -2 is slot 0, where the hero was
    // put, and -3 is slot 1.
    CMessageDisplayText(static_cast<DWORD>(-2), 2, 0, 0, -1, 0, -1, -1).Run();
    CMessageDisplayText(1, 2, 0, 0, -1, 0, -1, -1).Run();
    // Slot 1 is empty: the name stays empty.
    CMessageDisplayText(static_cast<DWORD>(-3), 2, 0, 0, -1, 0, -1, -1).Run();
    ASSERT_EQ(m_world->shown.size(), 3u);
    EXPECT_EQ(m_world->shown[0].name, "Hero");
    EXPECT_EQ(m_world->shown[0].text, "Spoken line");
    EXPECT_EQ(m_world->shown[1].name, "Speaker");
    EXPECT_EQ(m_world->shown[2].name, "");
    m_world->SetDialogShown(false);
}

// The references of a received text name lines of this machine's talk
// table; one it cannot fetch (a table that is not open, an entry past the
// table's entries) refuses the message before anything fetches it.
TEST_F(MessageTextSoundTest, AReceivedTextWhoseReferencesNameNoLineHereIsRefused)
{
    // Three lines give entries 0 to 2, so reference 3 below is the first one past the end.
    InstallTalkTable({"zero", "Speaker", "Spoken line"});
    const auto frame = [](uint32_t nameRef, uint32_t textRef) {
        // A null target, the name and text references, two zero words, the marker and the flag: 29
        // bytes of payload.
        return fixtures::PayloadBuilder().Null().U32(nameRef).U32(textRef).U32(0).U32(0).I32(-1).U8(0).Frame('R');
    };
    struct Case {
        uint32_t nameRef;
        uint32_t textRef;
        bool taken;
    };
    const Case cases[] = {
        {1, 2, true},
        {0xFFFFFFFDu, 2, true},          // character slot 1 as the speaker
        {0xFFFFFFFFu, 0xFFFFFFFFu, true},
        {1, 3, false},                   // past the entries
        {1, 0x00FFFFFFu, false},
        {0x01000001u, 2, false},         // table 1 is not open
        {0x7F000000u, 2, false},
    };
    m_world->SetDialogShown(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textRef);
        std::unique_ptr<CMessage> read = Read('R', frame(c.nameRef, c.textRef));
        EXPECT_EQ(read != nullptr, c.taken) << c.nameRef;
        if (read != nullptr)
            read->Run();
    }
    m_world->SetDialogShown(false);
    // One text for each of the three accepted rows; the empty slot and the 0xFFFFFFFF references
    // do not stop a message from being shown.
    ASSERT_EQ(m_world->shown.size(), 3u);
    EXPECT_EQ(m_world->shown[0].name, "Speaker");
    EXPECT_EQ(m_world->shown[0].text, "Spoken line");
}

TEST_F(MessageTextSoundTest, SoundSetEntryNineIsSilentInCutSceneMode)
{
    CGameSprite* pCreature = NewCreature();
    const int32_t creature = Add(pCreature, 1);
    Game().m_gameMode = CVtxGame::kGameModeCutScene;
    CMessagePlaySoundSetEntry(9, 1, 0, -1, creature, creature).Run();
    EXPECT_EQ(pCreature->m_lastSoundSetEntry, -1);
    // Entry 10 still plays in the same mode, so the silence belongs to entry 9 and not to the mode
    // as a whole. It also leaves 10 in the field, which makes the later change to 9 visible.
    CMessagePlaySoundSetEntry(10, 1, 0, -1, creature, creature).Run();
    EXPECT_EQ(pCreature->m_lastSoundSetEntry, 10);
    Game().m_gameMode = CVtxGame::kGameModeNormal;
    CMessagePlaySoundSetEntry(9, 1, 0, -1, creature, creature).Run();
    EXPECT_EQ(pCreature->m_lastSoundSetEntry, 9);
}

// Nothing is compared: the test passes when both runs return, one with a registered creature and
// one with an id that was not registered.
TEST_F(MessageTextSoundTest, APlaySoundRunsWithAndWithoutItsTarget)
{
    const int32_t creature = Add(NewCreature(), 1);
    CMessagePlaySound(CResourceName("NOSUCH"), creature, creature).Run();
    CMessagePlaySound(CResourceName(""), -1, 0x7FFF0000).Run();
}

} // namespace
