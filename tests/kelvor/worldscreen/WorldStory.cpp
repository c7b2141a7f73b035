// The world screen's story checks: the game-over variable, the protagonist's
// death and awakening (with a drawing thread on the animation), the
// alignment drift, the area comments, the banter between companions and the
// queue of spoken reactions.
#include "kelvor/screen/WorldRig.h"
#include "kelvor/creature/TestAnimationType.h"

#include "animation/ObjAnimation.h"
#include "effect/CGameEffect.h"
#include "game/CVariableHash.h"
#include "game/StoryNames.h"
#include "message/CMessage.h"
#include "script/CScriptAction.h"
#include "util/ByteOrder.h"

#include "crt/Crt.h"
#include "fixtures/SoundResourceWriter.h"
#include "fixtures/TwoDaWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace worldstorytest {

using screenrig::QueuedOf;

// A seed after which the game's next draws give these values: each pair is
// (range, wanted value), drawn as the game draws (the hundreds of rand,
// modulo the range); a wanted value of -1 takes any.
unsigned SeedGiving(const std::vector<std::pair<int, int>>& draws)
{
    // Seeds are tried from 1 upwards, which leaves 0 free as the answer when no seed below two
    // million gives the wanted draws.
    for (unsigned seed = 1; seed < 2000000; ++seed) {
        // The generator is restarted for each candidate, so its draws begin where the game's will
        // after the same srand. The search leaves the generator partway through a sequence, so
        // callers pass the result to srand again before running the game code.
        crt::srand(seed);
        bool ok = true;
        for (const auto& [range, wanted] : draws) {
            // With rand at 1234 and a range of 10 this gives 12 % 10 = 2. A range of 1 or less
            // gives 0, yet it still uses up one rand, so such a pair keeps the list in step with
            // the game's draws.
            const int got = (crt::rand() / 100) % (range > 1 ? range : 1);
            if (wanted >= 0 && got != wanted) {
                ok = false;
                break;
            }
        }
        if (ok)
            return seed;
    }
    return 0;
}

// The sound-set entry start of each comment kind (each kind has one entry).
constexpr int kDayEntry = 24;
constexpr int kNightEntry = 25;

// The talk-table entry of the rig's texts that carries a sound ("HPLOSS").
constexpr uint32_t kSoundText = 22036;
// 340 ms of 16-bit mono sound at 22,050 Hz: 10 ticks.
constexpr int kSoundBytes = 14994;
// 14994 bytes are 7497 two-byte samples, and 7497 / 22050 is 0.34 s. Tests compare entry lengths,
// record delays and the wait before a reply with this count.
constexpr int kSoundTicks = 10;

} // namespace worldstorytest

using namespace worldstorytest;

// Shared ground for the story tests. The helpers set up speakers, globals, sound-set entries and
// rule tables, and the tests then call the world screen directly and read its reaction queue or
// the messages it has posted.
class WorldStoryTest : public WorldRigTest {
protected:
    void SetUp() override
    {
        WorldRigTest::SetUp();
        // A failed ASSERT in the base SetUp leaves that function alone, so the failure has to be
        // looked for here before m_app is used.
        if (HasFatalFailure())
            return;
        // Drops whatever setting up the rig has posted, so a test that counts messages sees just
        // those of its own calls.
        m_app->m_cMessageQueue.RemoveAll();
    }

    // A party member who can speak, with a script name.
    int32_t AddSpeaker(POINT pos, const char* szScriptName)
    {
        const int32_t id = AddPartyMember(pos);
        CGameSprite* pCreature = Creature(id);
        // -1 tells the caller that no creature was made. Tests that need the member compare the id
        // with -1 before going on.
        if (pCreature == nullptr)
            return -1;
        // The name has to be shorter than the field: strncpy fills the rest with zeros after a
        // short name but puts no zero after one that fills the field.
        std::strncpy(pCreature->m_scriptName, szScriptName, sizeof pCreature->m_scriptName);
        pCreature->m_scheduleActive = TRUE;
        pCreature->m_aiActive = TRUE;
        pCreature->m_renderActive = TRUE;
        // Reactions skip a member whose flag is 0, as the test with the mute member shows.
        pCreature->m_speechEnabled = 1;
        return id;
    }
    void SetGlobal(const char* szName, int32_t nValue)
    {
        // This adds a variable and does not look for an existing one. Tests that run through
        // several values add it once, then write m_intValue through FindVariable.
        CGameVariable variable;
        variable.SetName(szName);
        variable.m_intValue = nValue;
        ASSERT_TRUE(m_game->GetVariables()->AddVariable(variable));
    }
    void SetSoundSetEntry(int32_t id, int nIndex, uint32_t nText)
    {
        CGameSprite* pCreature = Creature(id);
        // The sound-set offset counts from the start of the creature data, while m_baseStats
        // begins at BASE_STATS_OFFSET, hence the subtraction. Entries are four bytes,
        // little-endian: entry 53 lies 212 bytes into the set.
        platform::WriteLE32(pCreature->m_baseStats + (CGameSprite::OFS_SOUND_SET - CGameSprite::BASE_STATS_OFFSET) +
                                nIndex * 4,
                            nText);
    }
    // The talk-table sound of kSoundText made kSoundTicks long.
    void LengthenTextSound()
    {
        // The length is measured when a line is chosen, so tests write this file before they
        // trigger the reaction or banter. The samples are plain filler, since the tests use
        // nothing but the length.
        m_dir.WriteFile("override/HPLOSS.WAV", fixtures::RiffWaveWriter()
                                                   .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                                   .AddChunk("data", std::string(kSoundBytes, '\x11'))
                                                   .Bytes());
    }
    CMessageQueue& Queue() { return m_app->m_cMessageQueue; }
    size_t QueueLength() { return static_cast<size_t>(m_world->m_reactionQueue.GetCount()); }
    CReactionRecord* Record(int n)
    {
        // An index past the end gives nullptr. The record still belongs to the queue, and the
        // pointer is good until the record is dropped.
        POSITION pos = m_world->m_reactionQueue.FindIndex(n);
        return pos != nullptr ? m_world->m_reactionQueue.GetAt(pos) : nullptr;
    }
    void QueueRecord(int32_t nSpeaker, int32_t nDelay, CScriptTrigger* pTrigger = nullptr)
    {
        // The queue takes over the record and its trigger, and dropping the record is left to
        // PlayReactionQueue. Sound index 3 is arbitrary; it comes back as the entry of the voice
        // message.
        auto* pRecord = new CReactionRecord;
        pRecord->m_speaker = nSpeaker;
        pRecord->m_delay = nDelay;
        pRecord->m_soundIndex = 3;
        pRecord->m_trigger = pTrigger;
        m_world->m_reactionQueue.AddTail(pRecord);
    }
    // The table is parsed in memory, with no file involved. Parsing again replaces the earlier
    // contents, which the banter tests rely on when they change a cell.
    void LoadTable(C2daTable& table, const fixtures::TwoDaWriter& writer) { table.Parse(CString(writer.Text().c_str())); }
};

// ---- Game over ----------------------------------------------------------------------------

TEST_F(WorldStoryTest, GameOverValuesChooseTheEnding)
{
    const int32_t hero = AddSpeaker(POINT{600, 400}, "HERO");
    ASSERT_NE(hero, -1);
    struct Case {
        int32_t value;
        int32_t answer;
        DWORD text;          // 0: no box
        uint8_t endMovies;
    };
    // Values 1 to 5 and 7 open a box with their own text and answer 1. Value 6 also answers 1 but
    // asks for the end movies and opens no box. The values 0, 8 and -1 let play go on.
    const Case cases[] = {
        {0, 0, 0, 0},     {1, 1, 44963, 0}, {2, 1, 48153, 0}, {3, 1, 48154, 0}, {4, 1, 48155, 0},
        {5, 1, 41656, 0}, {6, 1, 0, 1},     {7, 1, 67295, 0}, {8, 0, 0, 0},     {-1, 0, 0, 0},
    };
    // Added as Game_Over and looked up below as GAME_OVER: letter case does not matter in variable
    // names.
    SetGlobal("Game_Over", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Whatever CheckGameOver can change is put back first, so no case passes on what the case
        // before it left. The battle music starts at 7 so that clearing it can be seen.
        m_world->ClosePopupPanel();
        m_world->m_endGamePending = 0;
        m_world->m_gameOverInput = 0;
        m_world->m_partySelect.m_messageText = 0xFFFFFFFF;
        m_area->songType = 0;
        m_area->battleMusicTicks = 7;
        m_game->GetVariables()->FindVariable("GAME_OVER")->m_intValue = c.value;

        EXPECT_EQ(m_world->CheckGameOver(), c.answer);
        EXPECT_EQ(m_world->m_endGamePending, c.endMovies);
        // Without a box neither the input lock nor the song may change, and that holds for value 6
        // too, although it ends the game.
        if (c.text == 0) {
            EXPECT_EQ(m_world->GetPopupPanel(), CZvVtxScreenWorld::PanelNone);
            EXPECT_EQ(m_world->m_gameOverInput, 0);
            EXPECT_EQ(m_area->songType, 0);
            continue;
        }
        EXPECT_EQ(m_world->GetPopupPanel(), CZvVtxScreenWorld::PanelMessageBox1);
        EXPECT_EQ(m_world->m_partySelect.m_messageText, c.text);
        // The button text is the same for each of the boxes; the message text alone tells the
        // endings apart.
        EXPECT_EQ(m_world->m_partySelect.m_buttonTexts[0], 28641u);
        EXPECT_EQ(m_world->m_gameOverInput, 1);
        // The visible area's fixed song, the battle music forgotten.
        EXPECT_EQ(m_area->songType, 11);
        EXPECT_EQ(m_area->battleMusicTicks, 0);
    }
}

// With a visible area the area plays its fixed song (song type 11, above);
// without one the mixer starts song 34 itself.
TEST_F(WorldStoryTest, GameOverWithoutAVisibleAreaStartsTheFixedSongOnTheMixer)
{
    if (!StartMusic())
        GTEST_SKIP() << "the music system does not start on this machine";
    AddSpeaker(POINT{600, 400}, "HERO");
    SetGlobal("Game_Over", 1);
    // The rig has no area at index 5, so GetVisibleArea gives nullptr, which the next line makes
    // sure of.
    m_game->m_visibleAreaIndex = 5;
    ASSERT_EQ(m_game->GetVisibleArea(), nullptr);
    EXPECT_EQ(m_world->CheckGameOver(), 1);
    // The rig's own area is made visible again before the check, so a failure there does not leave
    // the game without one.
    m_game->m_visibleAreaIndex = 0;
    EXPECT_EQ(Mixer().GetCurrentSong(), 34);
}

TEST_F(WorldStoryTest, GameOverNeedsTheVariableAndTheProtagonist)
{
    // At this point the variable is missing as well. The second call adds the protagonist alone,
    // and that is still not enough.
    EXPECT_EQ(m_world->CheckGameOver(), 0);   // no protagonist
    AddSpeaker(POINT{600, 400}, "HERO");
    EXPECT_EQ(m_world->CheckGameOver(), 0);   // no variable
    EXPECT_EQ(m_world->GetPopupPanel(), CZvVtxScreenWorld::PanelNone);
}

TEST_F(WorldStoryTest, TheTickOpensTheGameOverBoxAndStopsPlay)
{
    AddSpeaker(POINT{600, 400}, "HERO");
    SetGlobal("Game_Over", 2);
    // Goes through the whole tick instead of calling CheckGameOver, so it also covers the tick's
    // own call and the stopping of the clock.
    Tick(1);
    EXPECT_EQ(m_world->GetPopupPanel(), CZvVtxScreenWorld::PanelMessageBox1);
    EXPECT_EQ(m_game->m_clock.m_running, 0);
    EXPECT_EQ(m_world->m_partySelect.m_messageText, 48153u);
}

// ---- Alignment ----------------------------------------------------------------------------

TEST_F(WorldStoryTest, AlignmentFollowsLawAndGood)
{
    const int32_t hero = AddSpeaker(POINT{600, 400}, "HERO");
    CGameSprite* pHero = Creature(hero);
    // The high hex digit of the alignment follows law (1 lawful, 2 neutral, 3 chaotic) and the low
    // digit follows good (1 good, 2 neutral, 3 evil). Law -21 gives 3 and good 15 gives 1, hence
    // 0x31.
    struct Case {
        int32_t law;
        int32_t good;
        uint8_t alignment;
    };
    // -20 is still neutral, 15 is lawful or good already.
    const Case cases[] = {
        {-21, 15, 0x31}, {14, 14, 0x22}, {-20, -20, 0x22}, {15, -21, 0x13}, {15, 0, 0x12}, {0, 40, 0x21},
        {-100, -100, 0x33},
    };
    SetGlobal("LAW", 0);
    SetGlobal("GOOD", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.law << " " << c.good);
        // 0x11 is the result of none of the cases, so an alignment that was left untouched fails
        // the check.
        pHero->m_typeAI.m_alignment = 0x11;
        m_game->GetVariables()->FindVariable("LAW")->m_intValue = c.law;
        m_game->GetVariables()->FindVariable("GOOD")->m_intValue = c.good;
        m_world->UpdateProtagonistAlignment();
        EXPECT_EQ(pHero->GetAIType().m_alignment, c.alignment);
    }
}

TEST_F(WorldStoryTest, AlignmentChangeIsOneLastingEffectOnly)
{
    const int32_t hero = AddSpeaker(POINT{600, 400}, "HERO");
    CGameSprite* pHero = Creature(hero);
    SetGlobal("LAW", -21);
    SetGlobal("GOOD", 15);
    // Starts from neutral, since a change is needed here: the same alignment would add no effect.
    pHero->m_typeAI.m_alignment = 0x22;
    m_world->UpdateProtagonistAlignment();
    EXPECT_EQ(pHero->GetAIType().m_alignment, 0x31);
    // Kept as the creature's lasting alignment: nothing is left in its lists
    // to undo it.
    EXPECT_EQ(pHero->m_startTypeAI.m_alignment, 0x31);
    // An effect still in the list could put the old alignment back when it ends, so the list has
    // to be empty after the change.
    EXPECT_TRUE(pHero->m_effects.IsEmpty());

    // The same alignment again: no effect is added at all.
    pHero->m_effectsDirty = FALSE;
    // The dirty flag is the witness here: it was cleared by hand just above, and adding an effect
    // would raise it.
    m_world->UpdateProtagonistAlignment();
    EXPECT_FALSE(pHero->m_effectsDirty);
}

TEST_F(WorldStoryTest, MissingLawAndGoodReadAsNeutral)
{
    const int32_t hero = AddSpeaker(POINT{600, 400}, "HERO");
    CGameSprite* pHero = Creature(hero);
    // Starts from lawful evil, so both digits have to move to reach 0x22 when neither variable
    // exists.
    pHero->m_typeAI.m_alignment = 0x13;
    m_world->UpdateProtagonistAlignment();
    EXPECT_EQ(pHero->GetAIType().m_alignment, 0x22);
    // LAW is still missing and counts as 0, so the first digit stays 2 while good 30 turns the
    // second to 1.
    SetGlobal("GOOD", 30);
    m_world->UpdateProtagonistAlignment();
    EXPECT_EQ(pHero->GetAIType().m_alignment, 0x21);
}

// ---- Reaction queue -----------------------------------------------------------------------

TEST_F(WorldStoryTest, PauseRecordRunsOutBeforeTheFirstReaction)
{
    const int32_t hero = AddSpeaker(POINT{600, 400}, "HERO");
    // Rows are the members who react, columns the one who fell, and the cell names the sound.
    LoadTable(m_game->m_ruleTables.Death, fixtures::TwoDaWriter("0").Columns({"BRYNNE"}).Row("HERO", {"HEROSAD"}));
    // The lower-case name finds the column BRYNNE, so the lookup ignores letter case.
    m_world->ReactToEvent("brynne");
    ASSERT_EQ(QueueLength(), 2u);
    // The pause is an ordinary record with no speaker that is marked played from the start, so the
    // queue has nothing to voice and just counts it down.
    EXPECT_EQ(Record(0)->m_speaker, -1);
    EXPECT_EQ(Record(0)->m_delay, 36);
    EXPECT_EQ(Record(0)->m_played, 1);
    EXPECT_EQ(Record(1)->m_speaker, hero);
    EXPECT_EQ(Record(1)->m_soundName, CResourceName("HEROSAD"));
    // -1 means that the sound goes by its name and not by a sound-set entry.
    EXPECT_EQ(Record(1)->m_soundIndex, -1);
    EXPECT_EQ(Record(1)->m_played, 0);

    // 36 calls take the delay from 36 to 0, and the record is dropped by the call that finds it at
    // 0.
    for (int call = 1; call <= 36; ++call)
        m_world->PlayReactionQueue();
    EXPECT_EQ(QueueLength(), 2u);
    m_world->PlayReactionQueue();   // the 37th
    ASSERT_EQ(QueueLength(), 1u);
    // The call that drops the pause does not start the next record as well; HEROSAD waits for the
    // call after it.
    EXPECT_TRUE(QueuedOf<CMessagePlayVoice>(Queue()).empty());

    m_world->PlayReactionQueue();
    const auto voices = QueuedOf<CMessagePlayVoice>(Queue());
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0]->m_targetId, hero);
    EXPECT_EQ(voices[0]->m_entry, -1);
    EXPECT_EQ(voices[0]->m_sound, CResourceName("HEROSAD"));
}

TEST_F(WorldStoryTest, RecordOfADepartedSpeakerCountsDownUnvoiced)
{
    const int32_t hero = AddSpeaker(POINT{600, 400}, "HERO");
    // Made outside the party, which to the queue is the same as a speaker who has left it.
    const int32_t stranger = MakeCreature();
    QueueRecord(stranger, 2);
    QueueRecord(hero, 0, new CScriptTrigger(7, 1));

    // Marked played, then 2, 1, 0 counted down; the fourth call drops it.
    for (int call = 1; call <= 3; ++call)
        m_world->PlayReactionQueue();
    // The first call used up no delay: it marked the record played, and the next two took the
    // delay from 2 to 0.
    EXPECT_EQ(QueueLength(), 2u);
    m_world->PlayReactionQueue();
    EXPECT_EQ(QueueLength(), 1u);
    // A speaker outside the party holds the queue for its delay but posts neither a voice nor a
    // trigger.
    EXPECT_TRUE(Queue().m_list.IsEmpty());

    // The next record speaks and raises its trigger, which it gives up.
    m_world->PlayReactionQueue();
    const auto voices = QueuedOf<CMessagePlayVoice>(Queue());
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0]->m_targetId, hero);
    EXPECT_EQ(voices[0]->m_entry, 3);
    const auto triggers = QueuedOf<CMessageAddTrigger>(Queue());
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0]->m_trigger.m_id, 7);
    EXPECT_EQ(Record(0)->m_trigger, nullptr);
    // Delay 0: the call after the one that played it drops it.
    m_world->PlayReactionQueue();
    EXPECT_EQ(QueueLength(), 0u);
}

TEST_F(WorldStoryTest, ReactionCandidatesComeFromEveryCapableMember)
{
    const int32_t hero = AddSpeaker(POINT{600, 400}, "HERO");
    const int32_t mage = AddSpeaker(POINT{650, 400}, "MAGE");
    const int32_t mute = AddSpeaker(POINT{700, 400}, "MUTE");
    // MUTE has a row in the table, so the missing speech flag is the one thing that keeps XSAD out
    // of the draw.
    Creature(mute)->m_speechEnabled = 0;
    LoadTable(m_game->m_ruleTables.Death, fixtures::TwoDaWriter("0")
                                              .Columns({"BRYNNE"})
                                              .Row("HERO", {"HSAD1,HSAD2"})
                                              .Row("MAGE", {"MSAD"})
                                              .Row("MUTE", {"XSAD"}));
    // Three candidates in party order: HSAD1, HSAD2, MSAD.
    const struct {
        int drawn;
        int32_t speaker;
        const char* sound;
    } cases[] = {{0, hero, "HSAD1"}, {1, hero, "HSAD2"}, {2, mage, "MSAD"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sound);
        // One draw over a range of 3 picks the candidate. Had XSAD counted, the range would be 4
        // and the seeds would no longer fit.
        crt::srand(SeedGiving({{3, c.drawn}}));
        m_world->ReactToEvent("BRYNNE");
        ASSERT_EQ(QueueLength(), 2u);
        EXPECT_EQ(Record(1)->m_speaker, c.speaker);
        EXPECT_EQ(Record(1)->m_soundName, CResourceName(c.sound));
        // The records are taken out and deleted by hand, so the next event finds an empty queue
        // and again puts a pause before its reaction: two records each time.
        while (!m_world->m_reactionQueue.IsEmpty())
            delete m_world->m_reactionQueue.RemoveHead();
    }
}

TEST_F(WorldStoryTest, WithoutCandidatesADrawnMemberRemarksOnTheFall)
{
    LengthenTextSound();
    const int32_t hero = AddSpeaker(POINT{600, 400}, "HERO");
    SetSoundSetEntry(hero, 53, kSoundText);   // the one entry of kind 28
    ASSERT_EQ(Creature(hero)->GetSoundSetEntryLength(53), kSoundTicks);

    m_world->ReactToEvent("BRYNNE");
    ASSERT_EQ(QueueLength(), 2u);
    // With one member in the party the draw has one possible result, so no seed is needed.
    EXPECT_EQ(Record(1)->m_speaker, hero);
    EXPECT_EQ(Record(1)->m_soundIndex, 53);
    // The delay is the length of the sound, taken when the record is made, so the next reaction
    // does not talk over this one.
    EXPECT_EQ(Record(1)->m_delay, kSoundTicks);

    // Not for its own fall; a queue already running gets no second pause.
    m_world->ReactToEvent("hero");
    EXPECT_EQ(QueueLength(), 2u);
    m_world->ReactToEvent("BRYNNE");
    ASSERT_EQ(QueueLength(), 3u);
    EXPECT_EQ(Record(2)->m_speaker, hero);
}

// ---- Area comments ------------------------------------------------------------------------

TEST_F(WorldStoryTest, AreaCommentOnlyWhileIdleAndOnTheHour)
{
    AddSpeaker(POINT{600, 400}, "HERO");
    // The 16-bit word at offset 64 of the area header holds the flags for the kind of area, stored
    // little-endian.
    platform::WriteLE16(m_area->header + 64, 0x1);
    m_game->m_clock.m_gameTime = 1200;

    // A count of 0 means that the party is not idle, and even a forced comment has to give way to
    // that.
    m_world->m_banterTicks = 0;
    m_world->m_areaCommentForce = 1;
    m_world->MakeAreaComment();
    EXPECT_EQ(QueueLength(), 0u);

    m_world->m_banterTicks = 5;
    // The clock is stopped while the force flag is still set, so being forced does not help in a
    // paused game either.
    m_game->m_clock.m_running = 0;
    m_world->MakeAreaComment();
    EXPECT_EQ(QueueLength(), 0u);
    m_game->m_clock.m_running = 1;

    // Off the hour and not forced: no draw at all.
    m_world->m_areaCommentForce = 0;
    m_game->m_clock.m_gameTime = 1201;
    // 3 would pass the chance draw tested below, so the silence comes from the time alone: 1201 is
    // off the hour, 1200 is on it.
    crt::srand(SeedGiving({{100, 3}}));
    m_world->MakeAreaComment();
    EXPECT_EQ(QueueLength(), 0u);

    // On the hour, a draw above 15 lets the chance go by.
    m_game->m_clock.m_gameTime = 1200;
    crt::srand(SeedGiving({{100, 16}}));
    m_world->MakeAreaComment();
    EXPECT_EQ(QueueLength(), 0u);
    // A lost chance leaves the idle count alone, so the party need not be idle anew before the
    // next one.
    EXPECT_EQ(m_world->m_banterTicks, 5);

    m_world->m_banterStarted = 1;
    // 15 is the last draw that passes, against the 16 just refused.
    crt::srand(SeedGiving({{100, 15}}));
    m_world->MakeAreaComment();
    // A single record: unlike a reaction to a death, an area comment gets no pause in front.
    ASSERT_EQ(QueueLength(), 1u);
    EXPECT_EQ(m_world->m_banterTicks, 0);
    EXPECT_EQ(m_world->m_banterStarted, 0);
}

TEST_F(WorldStoryTest, AreaKindAndTimeChooseTheComment)
{
    LengthenTextSound();
    const int32_t hero = AddSpeaker(POINT{600, 400}, "HERO");
    // Of the entries used here this is the one given a sound, so the others are queued with a
    // delay of 0.
    SetSoundSetEntry(hero, kDayEntry, kSoundText);
    struct Case {
        uint16_t flags;
        uint32_t time;
        int entry;   // -1: no comment
    };
    // A day has 108000 ticks, so 108000 + 26999 is tick 26999 of the next day. With 0x400 set,
    // 0x001 gives the day entry or the night entry by time, with silence between the two; without
    // it the day entry comes even at time 0. For 0x00C the 0x004 bit wins over 0x008, and 0x400
    // alone names no kind of place.
    const Case cases[] = {
        {0x401, 31500, kDayEntry},   {0x401, 94499, kDayEntry},    {0x401, 94500, -1},
        {0x401, 98999, -1},          {0x401, 99000, kNightEntry},  {0x401, 108000 + 26999, kNightEntry},
        {0x401, 27000, -1},          {0x001, 0, kDayEntry},        {0x004, 0, 22},
        {0x00C, 0, 22},              {0x008, 0, 74},               {0x010, 0, 21},
        {0x020, 0, 23},              {0x040, 0, 73},               {0x080, 0, 70},
        {0x100, 0, 72},              {0x200, 0, 71},               {0x000, 0, -1},
        {0x400, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << std::dec << " at " << c.time);
        platform::WriteLE16(m_area->header + 64, c.flags);
        m_game->m_clock.m_gameTime = c.time;
        m_world->m_banterTicks = 1;
        // Forcing skips the hour and the chance draw, so the area flags and the time alone decide.
        m_world->m_areaCommentForce = 1;
        // Forgetting the last commenter lets the only member speak in each case without the extra
        // draw.
        m_world->m_lastAreaCommenter = -1;
        m_world->MakeAreaComment();
        // The force flag is used up even when the area has no comment to give.
        EXPECT_EQ(m_world->m_areaCommentForce, 0);
        if (c.entry == -1) {
            EXPECT_EQ(QueueLength(), 0u);
            continue;
        }
        ASSERT_EQ(QueueLength(), 1u);
        CReactionRecord* pRecord = Record(0);
        EXPECT_EQ(pRecord->m_speaker, hero);
        EXPECT_EQ(pRecord->m_soundIndex, c.entry);
        EXPECT_EQ(pRecord->m_played, 0);
        EXPECT_EQ(pRecord->m_delay, c.entry == kDayEntry ? kSoundTicks : 0);
        delete m_world->m_reactionQueue.RemoveHead();
    }
}

TEST_F(WorldStoryTest, TheLastCommenterSpeaksAgainOnlyOnASecondZero)
{
    const int32_t hero = AddSpeaker(POINT{600, 400}, "HERO");
    platform::WriteLE16(m_area->header + 64, 0x1);
    m_game->m_clock.m_gameTime = 600;
    // The refused draw comes first, so the queue is still empty when the accepted one adds its
    // single record.
    for (int second : {3, 0}) {
        SCOPED_TRACE(second);
        m_world->m_banterTicks = 1;
        m_world->m_lastAreaCommenter = hero;
        // The draws in order: 0 out of 100 passes the chance, the range of 1 picks the only
        // member, and the draw out of 10 decides whether the last commenter may speak again.
        crt::srand(SeedGiving({{100, 0}, {1, 0}, {10, second}}));
        m_world->MakeAreaComment();
        EXPECT_EQ(QueueLength(), second == 0 ? 1u : 0u);
        EXPECT_EQ(m_world->m_lastAreaCommenter, hero);
    }
}

// ---- Banter -------------------------------------------------------------------------------

class WorldBanterTest : public WorldStoryTest {
protected:
    void SetUp() override
    {
        WorldStoryTest::SetUp();
        if (HasFatalFailure())
            return;
        m_first = AddSpeaker(POINT{600, 400}, "AERIK");
        m_second = AddSpeaker(POINT{660, 400}, "BRYNNE");
        ASSERT_NE(m_second, -1);
        // 1800 is on the hour, so tests can block a banter by moving one tick on, to 1801.
        m_game->m_clock.m_gameTime = 1800;
    }
    // The same cell whoever speaks first.
    void SetCell(const std::string& cell)
    {
        // Rows are speakers and columns partners. The cell stands in both directions because the
        // speaker is drawn; the diagonal, a member with itself, stays at 0.
        LoadTable(m_game->m_ruleTables.INTERACT, fixtures::TwoDaWriter("0")
                                                     .Columns({"AERIK", "BRYNNE"})
                                                     .Row("AERIK", {"0", cell})
                                                     .Row("BRYNNE", {cell, "0"}));
    }
    int32_t Other(int32_t id) const { return id == m_first ? m_second : m_first; }

    int32_t m_first = -1;
    int32_t m_second = -1;
};

TEST_F(WorldBanterTest, KeywordsGiveKindAndIndex)
{
    struct Case {
        const char* cell;
        CString kind;
        int32_t index;
        int32_t voiceEntry;   // -1: no voice
    };
    // The index is the digit less one, and the voice entry is the keyword's first entry plus the
    // index: i starts at 44, c at 47 and s at 50. So c3 gives index 2 and entry 47 + 2 = 49.
    const Case cases[] = {
        {"i2", "i", 1, 45},
        {"c3", "c", 2, 49},
        {"s1", "s", 0, 50},
        {"c", "c", 0, 47},     // no digit: 1
        {"i*", "i", 0, 44},    // "*" after the keyword is no digit
        {"*", "*", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        SetCell(c.cell);
        Queue().RemoveAll();
        m_world->m_banterForce = 1;
        m_world->m_lastBanterSpeaker = -1;
        m_world->m_banterTicks = 9;
        // "i*" has two keywords: a draw of 60 passes "*", "s" and "c".
        crt::srand(SeedGiving({{100, -1}, {2, -1}, {1, 0}, {100, 60}}));
        // A leftover value that none of the cases expects, so an index of 0 has to be written by
        // the call.
        m_world->m_banterIndex = 5;
        m_world->UpdateBanter();
        EXPECT_EQ(m_world->m_banterForce, 0);
        EXPECT_EQ(m_world->m_banterTicks, 0);
        EXPECT_EQ(m_world->m_banterKind, c.kind);
        EXPECT_EQ(m_world->m_banterIndex, c.index);
        const int32_t speaker = m_world->m_lastBanterSpeaker;
        // The seed leaves the choice of speaker open, so either of the two is accepted and the
        // voice is matched to whoever was drawn.
        ASSERT_TRUE(speaker == m_first || speaker == m_second);
        const auto voices = QueuedOf<CMessagePlayVoice>(Queue());
        if (c.voiceEntry == -1) {
            EXPECT_TRUE(voices.empty());
            continue;
        }
        ASSERT_EQ(voices.size(), 1u);
        EXPECT_EQ(voices[0]->m_entry, c.voiceEntry);
        EXPECT_EQ(voices[0]->m_targetId, speaker);
    }
}

TEST_F(WorldBanterTest, SeveralKeywordsAreChosenByOneDraw)
{
    SetCell("i1c2s3*");
    struct Case {
        int draw;
        CString kind;
        int32_t index;
    };
    // The cases sit on the edges of the shares: 0 to 4 gives the star, 5 to 9 s, 10 to 55 c, and
    // the rest i. The order of the keywords in the cell plays no part.
    const Case cases[] = {{4, "*", 0}, {5, "s", 2}, {9, "s", 2}, {10, "c", 1}, {55, "c", 1}, {56, "i", 0}, {99, "i", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        m_world->m_banterForce = 1;
        m_world->m_lastBanterSpeaker = -1;
        // The list follows the game's draws: the chance, made even when the banter is forced, then
        // one of two speakers, the one partner left, and last the keyword. The value -1 leaves the
        // first two open.
        crt::srand(SeedGiving({{100, -1}, {2, -1}, {1, 0}, {100, c.draw}}));
        m_world->UpdateBanter();
        EXPECT_EQ(m_world->m_banterKind, c.kind);
        if (c.kind != "*")
            EXPECT_EQ(m_world->m_banterIndex, c.index);
    }
    // Without "i" and with a draw past "c" nothing is chosen.
    SetCell("c2s3");
    m_world->m_banterForce = 1;
    // The loop above ended on i, so the kind is cleared to show that this call sets none.
    m_world->m_banterKind = "";
    crt::srand(SeedGiving({{100, -1}, {2, -1}, {1, 0}, {100, 70}}));
    m_world->UpdateBanter();
    EXPECT_EQ(m_world->m_banterKind, CString(""));
    EXPECT_EQ(m_world->m_banterSpeakerId, -1);
}

TEST_F(WorldBanterTest, TheReplyComesAtTheLengthOfTheLine)
{
    LengthenTextSound();
    // Both members get the sound because either may be drawn as the speaker. Entry 45 is the line
    // for i2.
    SetSoundSetEntry(m_first, 45, kSoundText);
    SetSoundSetEntry(m_second, 45, kSoundText);
    SetCell("i2");
    m_world->m_banterForce = 1;
    m_world->UpdateBanter();
    // The ids are copied now, since the world screen sets both back to -1 once the reply has been
    // sent.
    const int32_t speaker = m_world->m_banterSpeakerId;
    const int32_t partner = m_world->m_banterPartnerId;
    ASSERT_NE(speaker, -1);
    EXPECT_EQ(partner, Other(speaker));
    EXPECT_EQ(m_world->m_banterReplyTick, kSoundTicks);
    // Off the hour: the calls that follow only play.
    m_game->m_clock.m_gameTime = 1801;

    // Nine calls pass in silence and the tenth sends the reply, when the count reaches the length
    // of the line.
    for (int call = 1; call < kSoundTicks; ++call)
        m_world->UpdateBanter();
    EXPECT_TRUE(QueuedOf<CMessagePlaySoundSetEntry>(Queue()).empty());
    m_world->UpdateBanter();
    const auto replies = QueuedOf<CMessagePlaySoundSetEntry>(Queue());
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0]->m_targetId, partner);
    // The reply entry depends on the keyword: 32 answers an i line and 31 a c line, as the next
    // test shows.
    EXPECT_EQ(replies[0]->m_entry, 32);
    EXPECT_EQ(replies[0]->m_firstFlag, 1);
    EXPECT_EQ(replies[0]->m_secondFlag, 1);
    // The banter index goes as the variant value (the partner's side takes
    // it as its choice of line).
    EXPECT_EQ(replies[0]->m_extra, 1);
    EXPECT_EQ(m_world->m_banterSpeakerId, -1);
    EXPECT_EQ(m_world->m_banterPartnerId, -1);
    // The two turn to face each other once, with the line.
    for (auto* pTurn : QueuedOf<CMessageTurnTowards>(Queue()))
        EXPECT_TRUE(pTurn->m_targetId == speaker || pTurn->m_targetId == partner);
}

TEST_F(WorldBanterTest, CommentsGetTheOtherReplyAndSoloLinesNone)
{
    for (const char* cell : {"c1", "s1"}) {
        SCOPED_TRACE(cell);
        SetCell(cell);
        Queue().RemoveAll();
        m_world->m_banterForce = 1;
        // These lines have no sound and so no length, which lets the reply follow within this one
        // call.
        m_world->UpdateBanter();
        const auto replies = QueuedOf<CMessagePlaySoundSetEntry>(Queue());
        if (std::string(cell) == "s1") {
            EXPECT_TRUE(replies.empty());
        } else {
            ASSERT_EQ(replies.size(), 1u);
            EXPECT_EQ(replies[0]->m_entry, 31);
            EXPECT_EQ(replies[0]->m_extra, 0);
        }
        // The pair is released after a solo line too, although no reply was sent.
        EXPECT_EQ(m_world->m_banterSpeakerId, -1);
    }
}

TEST_F(WorldBanterTest, AStarStartsATalkBetweenTheTwo)
{
    SetCell("*");
    // Set beforehand so that the call can be seen to clear it before the new talk starts.
    m_world->m_dialog.m_active = 1;
    m_world->m_banterForce = 1;
    m_world->UpdateBanter();
    const int32_t speaker = m_world->m_lastBanterSpeaker;
    const int32_t partner = Other(speaker);
    EXPECT_EQ(m_world->m_dialog.m_active, 0);
    // The talk runs through the inserted action, so no pair is left waiting for a reply.
    EXPECT_EQ(m_world->m_banterSpeakerId, -1);
    EXPECT_TRUE(Creature(partner)->m_lastTalker == Creature(speaker)->GetAIType());
    const auto inserts = QueuedOf<CMessageInsertAction>(Queue());
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0]->m_targetId, speaker);
    // The action goes to the speaker and names the partner as its target, while the partner
    // remembers the speaker as its last talker.
    EXPECT_EQ(inserts[0]->m_action.m_id, 168);
    EXPECT_TRUE(inserts[0]->m_action.m_selector2 == Creature(partner)->GetAIType());
}

TEST_F(WorldBanterTest, NoBanterWhenSomethingStandsInTheWay)
{
    SetCell("i1");
    const auto tryBanter = [this] {
        Queue().RemoveAll();
        m_world->m_banterForce = 1;
        m_world->m_lastBanterSpeaker = -1;
        m_world->UpdateBanter();
        // Looking at the speaker alone is not enough: a line without sound gets its reply in the
        // same call, which sets the speaker back to -1. The posted messages still show that a
        // banter took place.
        return m_world->m_banterSpeakerId != -1 || !Queue().m_list.IsEmpty();
    };
    {
        SCOPED_TRACE("dialogue");
        // Each block puts its obstacle away again at its end, so the obstacles are tested one at a
        // time.
        m_game->m_gameMode = 0x502;
        EXPECT_FALSE(tryBanter());
        m_game->m_gameMode = CVtxGame::kGameModeNormal;
    }
    {
        SCOPED_TRACE("table default");
        // BRYNNE is missing from the table, so the pair falls back to the default 0. The i1 on the
        // diagonal must not make AERIK banter with itself.
        LoadTable(m_game->m_ruleTables.INTERACT, fixtures::TwoDaWriter("0").Columns({"AERIK"}).Row("AERIK", {"i1"}));
        EXPECT_FALSE(tryBanter());
        SetCell("i1");
    }
    {
        SCOPED_TRACE("busy");
        // Both have to be busy, since one idle member could still be drawn as the speaker.
        Creature(m_first)->m_curAction.m_id = 11;
        Creature(m_second)->m_curAction.m_id = 11;
        EXPECT_FALSE(tryBanter());
        Creature(m_first)->m_curAction.m_id = 0;
        Creature(m_second)->m_curAction.m_id = 0;
    }
    {
        SCOPED_TRACE("off the hour");
        m_game->m_clock.m_gameTime = 1801;
        // The helper forces the banter, so this case makes its own call. A draw of 0 would pass
        // the chance, which leaves the time as the one obstacle.
        m_world->m_banterForce = 0;
        crt::srand(SeedGiving({{100, 0}}));
        m_world->UpdateBanter();
        EXPECT_EQ(m_world->m_banterSpeakerId, -1);
        m_game->m_clock.m_gameTime = 1800;
    }
    // With the obstacles gone the same set-up does banter, which shows that the refusals above
    // came from them.
    EXPECT_TRUE(tryBanter());
}

// ---- The protagonist's death --------------------------------------------------------------

class WorldDeathTest : public WorldStoryTest {
protected:
    void SetUp() override
    {
        WorldStoryTest::SetUp();
        if (HasFatalFailure())
            return;
        m_hero = AddSpeaker(POINT{600, 400}, "HERO");
        m_friend = AddSpeaker(POINT{660, 400}, "BRYNNE");
        ASSERT_NE(m_friend, -1);
        CGameSprite* pHero = Creature(m_hero);
        platform::WriteLE16(Base(CGameSprite::OFS_MAX_HIT_POINTS), 30);
        // -4 is stored as its 16-bit two's complement, 0xFFFC, and ReadLE16s turns it back into
        // -4.
        platform::WriteLE16(Base(CGameSprite::OFS_HIT_POINTS), static_cast<uint16_t>(-4));
        // The maximum is set alike in the base, derived and previous stats, so the healed value of
        // 30 does not depend on which of them is read.
        pHero->m_derivedStats.m_maxHitPoints = 30;
        pHero->m_previousStats.m_maxHitPoints = 30;
        // The game starts in a cut scene so that the awakening can be seen to end it.
        m_game->m_gameMode = CVtxGame::kGameModeCutScene;
        m_game->cutSceneMode = 1;
    }
    uint8_t* Base(uint32_t nOffset)
    {
        // Gives a pointer straight into the hero's stats for an offset counted from the start of
        // the creature data; the hero has to exist.
        return Creature(m_hero)->m_baseStats + (nOffset - CGameSprite::BASE_STATS_OFFSET);
    }
    std::vector<CMessageInsertAction*> TravelOrders()
    {
        // Collects the queued actions with id 110, the ones that send a member to another area.
        // The messages stay in the queue, so the pointers are good until it is emptied.
        std::vector<CMessageInsertAction*> orders;
        for (auto* pInsert : QueuedOf<CMessageInsertAction>(Queue()))
            if (pInsert->m_action.m_id == 110)
                orders.push_back(pInsert);
        return orders;
    }

    int32_t m_hero = -1;
    int32_t m_friend = -1;
};

TEST_F(WorldDeathTest, TheProtagonistWakesInTheDefaultArea)
{
    m_world->HandleProtagonistDeath();
    CGameSprite* pHero = Creature(m_hero);
    EXPECT_EQ(platform::ReadLE16s(Base(CGameSprite::OFS_HIT_POINTS)), 30);
    EXPECT_EQ(platform::ReadLE16(Base(CGameSprite::OFS_ANIMATION_ID)), 0x6032);
    ASSERT_NE(pHero->m_animation.m_animationType, nullptr);
    // The factory sets the top bit of the id: 0xE032 & 0x7FFF is 0x6032, the number kept in the
    // base stats.
    EXPECT_EQ(pHero->m_animation.m_animationType->m_animationId & 0x7FFF, 0x6032);
    EXPECT_EQ(pHero->m_animationChanged, 1);
    EXPECT_EQ(m_game->m_gameMode, CVtxGame::kGameModeNormal);
    EXPECT_EQ(m_game->cutSceneMode, 0);
    EXPECT_TRUE(pHero->m_selected);
    EXPECT_EQ(pHero->m_sequence, 36);

    const auto orders = TravelOrders();
    // One order for each member. Their sequence in the queue does not matter, because the loop
    // tells them apart by target.
    ASSERT_EQ(orders.size(), 2u);
    for (auto* pOrder : orders) {
        EXPECT_EQ(pOrder->m_action.m_string1, CString("AR0202"));
        if (pOrder->m_targetId == m_hero) {
            EXPECT_EQ(pOrder->m_action.m_point.x, 1476);
            EXPECT_EQ(pOrder->m_action.m_point.y, 2356);
        } else {
            EXPECT_EQ(pOrder->m_targetId, m_friend);
            EXPECT_EQ(pOrder->m_action.m_point.x, 1400);
            EXPECT_EQ(pOrder->m_action.m_point.y, 2400);
            EXPECT_EQ(pOrder->m_action.m_int3, 1234567);
        }
    }
    // Its own list: the walk to the awakening point, then the rising.
    ASSERT_EQ(pHero->m_actionQueue.GetCount(), 2);
    EXPECT_EQ(pHero->m_actionQueue.GetHead()->m_id, 205);
    EXPECT_EQ(pHero->m_actionQueue.GetHead()->m_int1, 1);
    EXPECT_EQ(pHero->m_actionQueue.GetTail()->m_id, 49);
    EXPECT_EQ(pHero->m_actionQueue.GetTail()->m_point.x, 1476);
    // The rising is set on the creature at once, checked above, and also posted as a message for
    // the protagonist alone.
    const auto sequences = QueuedOf<CMessageSetSequence>(Queue());
    ASSERT_EQ(sequences.size(), 1u);
    EXPECT_EQ(sequences[0]->m_targetId, m_hero);
    EXPECT_EQ(sequences[0]->m_sequence, 36);
}

// The rising waits a tick on its first frame, as a new game's does.
TEST_F(WorldDeathTest, TheRisingHoldsItsFirstFrameForATick)
{
    // The flag goes from 0 to 1 with the death and to 2 with the first step, which is the step
    // that holds the frame.
    m_game->m_startFlag = 0;
    m_world->HandleProtagonistDeath();
    EXPECT_EQ(m_game->m_startFlag, 1);
    CGameSprite* pHero = Creature(m_hero);
    ASSERT_EQ(pHero->m_sequence, 36);
    // The rebuilt body (its id as the factory made it, 0xE032) with three
    // frames of the rising, as its animation data would give it.
    class CRising : public creaturetest::TestAnimationType {
    public:
        // True from frame 2 on. The two steps below reach frame 1 at most, so the sequence does
        // not end during the test.
        BOOL IsSequenceEnd() override { return frame + 1 >= 3; }
    };
    auto* pRising = new CRising;
    pRising->m_animationId = pHero->m_animation.m_animationType->m_animationId;
    pRising->SetSequence(36, m_hero);
    delete pHero->m_animation.m_animationType;
    pHero->m_animation.m_animationType = pRising;

    pHero->StepSequence();
    EXPECT_EQ(m_game->m_startFlag, 2);
    EXPECT_EQ(pRising->frame, 0);
    pHero->StepSequence();
    EXPECT_EQ(pRising->frame, 1);
    EXPECT_EQ(pHero->m_sequence, 36);
}

TEST_F(WorldDeathTest, AnAreaThatHandlesTheDeathReplacesTheDefault)
{
    // A death state of 1 together with an area and a point hands the awakening over to that area.
    SetGlobal(story::kDeathArea, 300);
    SetGlobal(story::kDeathState, 1);
    SetGlobal(story::kDeathX, 100);
    SetGlobal(story::kDeathY, 200);
    m_world->HandleProtagonistDeath();
    // Rebuilt all the same, but no order for the default area.
    EXPECT_EQ(Creature(m_hero)->m_animation.m_animationType->m_animationId & 0x7FFF, 0x6032);
    const auto orders = TravelOrders();
    // The party still travels; only the destination is no longer AR0202.
    EXPECT_FALSE(orders.empty());
    for (auto* pOrder : orders)
        EXPECT_NE(pOrder->m_action.m_string1, CString("AR0202"));
    EXPECT_TRUE(QueuedOf<CMessageSetSequence>(Queue()).empty());
    // Without the default awakening there is no rising, so no first frame is to be held.
    EXPECT_EQ(m_game->m_startFlag, 0);
}

// The draw thread holds the old animation type (its drawing flag raised
// under the holder's swap lock, as the creature's draw does) while the tick
// swaps it out: the old type is deleted only after the draw lets it go. The
// old type reports the state of its drawing flag when it is deleted.
TEST_F(WorldDeathTest, TheOldAnimationOutlivesADrawThatHoldsIt)
{
    class CWatchedType : public CGameAnimationType {
    public:
        explicit CWatchedType(std::atomic<int32_t>& flagAtDeletion) : m_flagAtDeletion(flagAtDeletion) {}
        // The base part, and with it the drawing flag, still exists while this body runs. A stored
        // 1 means deletion during a draw, 0 deletion after the draw let go.
        ~CWatchedType() override { m_flagAtDeletion.store(m_drawingFlag.load()); }

    private:
        std::atomic<int32_t>& m_flagAtDeletion;
    };
    std::atomic<int32_t> flagAtDeletion{-1};   // -1: not deleted yet
    CGameAnimation& holder = Creature(m_hero)->m_animation;
    // The swap by hand needs no lock because the drawing thread has not started yet.
    delete holder.m_animationType;
    CGameAnimationType* const pOld = new CWatchedType(flagAtDeletion);
    holder.m_animationType = pOld;

    std::atomic<bool> drawing{false};
    std::atomic<bool> aliveAfterSwap{false};
    std::thread drawer([&] {
        {
            // The pointer is read and the flag raised under one lock, so the tick cannot swap the
            // type out in between.
            CSingleLock lock(&holder.m_swapLock, TRUE);
            holder.m_animationType->m_drawingFlag.store(1);
        }
        // Signalled once the flag is up, so the main thread starts the swap with the draw already
        // holding the old type.
        drawing.store(true);
        for (;;) {
            // The lock is taken anew on each pass and let go before the yield; holding it
            // throughout would keep the tick from ever making the swap this loop waits for.
            CSingleLock lock(&holder.m_swapLock, TRUE);
            if (holder.m_animationType != pOld)
                break;
            lock.Unlock();
            std::this_thread::yield();
        }
        // The draw goes on for a while with the type it took; a swap that
        // did not wait for it would delete the type meanwhile.
        for (int i = 0; i < 20000 && flagAtDeletion.load() == -1; ++i)
            std::this_thread::yield();
        aliveAfterSwap.store(flagAtDeletion.load() == -1);
        // The old type is touched only if it still exists. Clearing its flag is what lets the
        // waiting swap go on and delete it.
        if (aliveAfterSwap.load())
            pOld->m_drawingFlag.store(0);
    });
    while (!drawing.load())
        std::this_thread::yield();
    m_world->HandleProtagonistDeath();
    // The join comes before the checks so that the thread's result is final and the locals it
    // refers to are still there.
    drawer.join();

    EXPECT_TRUE(aliveAfterSwap.load());
    // 0 means deleted after the draw let go; 1 would be a deletion during the draw, and -1 no
    // deletion at all.
    EXPECT_EQ(flagAtDeletion.load(), 0);
    ASSERT_NE(holder.m_animationType, nullptr);
    EXPECT_NE(holder.m_animationType, pOld);
    EXPECT_EQ(holder.m_animationType->m_animationId & 0x7FFF, 0x6032);
}

TEST_F(WorldDeathTest, NothingWithoutAProtagonist)
{
    // The hero leaves the party but still exists as a creature, so its fields can be checked for
    // having stayed as they were.
    m_game->m_partyIds[0] = -1;
    m_game->m_partyCount = 0;
    m_world->HandleProtagonistDeath();
    EXPECT_EQ(Creature(m_hero)->m_animationChanged, 0);
    EXPECT_EQ(platform::ReadLE16s(Base(CGameSprite::OFS_HIT_POINTS)), -4);
    // The cut scene goes on too: without a protagonist the call returns before it touches the
    // game's mode.
    EXPECT_EQ(m_game->cutSceneMode, 1);
    EXPECT_TRUE(Queue().m_list.IsEmpty());
}
