// The creature's sound set: which entry a sound kind plays (the selection
// rotation and the annoyed group, the frequency options, dead creatures,
// the hearing range, kinds 12, 22, 31 and 32), what a pick answers, the voice
// set, the speech sound that does not restart a line, the channels, the talk
// ticks and the entry length.
//
// Sound-set index i refers to talk-table line i ("line i", sound "SND<i>")
// unless a test says otherwise. A creature outside the party speaks through
// its speech sound object, so the entry it chose is the name that object
// holds. Sounds that must really start play on a mixer whose audio callback
// is held: a started sound stays in the playing list.
#include "creature/ObjCreature.h"

#include "kelvor/area/AreaGameTest.h"

#include "crt/Crt.h"
#include "dsound/Mixer.h"
#include "fixtures/SoundResourceWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TwoDaWriter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kQuietLine = 100;   // text without a sound
constexpr uint32_t kLongLine = 101;    // a 9.9-second sound
constexpr uint32_t kLongerLine = 102;  // a 12-second sound
constexpr uint32_t kOneSecondLine = 103;
constexpr uint32_t kSoundSetOffset = 0xA4;

std::string Wave(uint32_t samplesPerSecond, uint16_t bits, size_t bytes)
{
    return fixtures::RiffWaveWriter()
        .AddChunk("fmt ", fixtures::PcmFormatBody(1, samplesPerSecond, bits))
        .AddChunk("data", std::string(bytes, '\x11'))
        .Bytes();
}

class SoundSetTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        fixtures::TalkTableWriter tlk;
        tlk.AddEntry("");
        for (int k = 1; k < 100; ++k)
            tlk.AddEntry(fixtures::TalkTableWriter::HasText | fixtures::TalkTableWriter::HasSound,
                         "SND" + std::to_string(k), 0, 0, "line " + std::to_string(k));
        tlk.AddEntry("quiet");
        tlk.AddEntry(fixtures::TalkTableWriter::HasSound, "LONG", 0, 0, "");
        tlk.AddEntry(fixtures::TalkTableWriter::HasSound, "LONGER", 0, 0, "");
        tlk.AddEntry(fixtures::TalkTableWriter::HasSound, "ONESEC", 0, 0, "");
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));

        for (int k = 1; k < 100; ++k)
            m_dir.WriteFile("override/SND" + std::to_string(k) + ".WAV", Wave(22050, 16, 2000));
        m_dir.WriteFile("override/LONG.WAV", Wave(8000, 8, 79200));
        m_dir.WriteFile("override/LONGER.WAV", Wave(8000, 8, 96000));
        m_dir.WriteFile("override/ONESEC.WAV", Wave(22050, 16, 44100));
        m_dir.WriteFile("override/ABC01.WAV", Wave(22050, 16, 2000));
        m_dir.WriteFile("override/ABC.WAV", Wave(22050, 16, 2000));
        // Rows 0..99 of the voice-set suffixes: row 26 conditional, row 27
        // plain, rows 30 and 37 end their groups.
        fixtures::TwoDaWriter csound("");
        csound.Columns({"SUFFIX"});
        for (int row = 0; row < 100; ++row) {
            const char* cell = row == 26 ? "!01" : row == 27 ? " 01 " : row == 30 || row == 37 ? "*" : "02";
            csound.Row(std::to_string(row), {cell});
        }
        m_dir.WriteFile("override/CSOUND.2DA", csound.Text());
        m_dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                          .AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0))
                                          .Bytes());
        ASSERT_TRUE(m_app->m_dimm.AddIndexedFolder(".\\override\\", FALSE));
        ASSERT_TRUE(m_app->m_dimm.LoadKeyTable(".\\Dravek.key"));
        m_app->m_dimm.SetMemoryBudget(100000000);
        // The game's rule tables were read before the files were there.
        Game().m_ruleTables.CSOUND.Load(CResourceName());
        Game().m_ruleTables.CSOUND.Load("CSOUND");
        Game().m_options.m_selectionSoundsFrequency = 5;
        Game().m_options.m_commandSoundsFrequency = 5;
        m_area->viewport.viewRect = {0, 0, 800, 600};
    }
    void TearDown() override
    {
        if (m_mixerStarted) {
            Mixer().ShutDown();
            platform::HoldAudioCallback(false);
        }
        AreaGameTest::TearDown();
    }

    // The mixer started with the area current and the listener at the view
    // centre.
    void StartMixer()
    {
        platform::HoldAudioCallback(true);
        m_mixerStarted = true;
        Mixer().StartUp(nullptr, 12, 21);
        ASSERT_TRUE(Mixer().IsAvailable());
        Mixer().SetListenPosition(400, 300, 0);
        Mixer().SetCurrentArea(m_area);
    }
    // The channels of the playing list's voices.
    std::multiset<int32_t> PlayingChannels()
    {
        std::multiset<int32_t> channels;
        for (POSITION pos = Mixer().m_playing.GetHeadPosition(); pos != nullptr;)
            channels.insert(static_cast<CSoundVoice*>(Mixer().m_playing.GetNext(pos))->m_channel);
        return channels;
    }

    // A present creature in the area at a point whose sound-set entries
    // refer to the given talk-table lines (index -> line).
    CGameSprite& NewCreature(const std::vector<std::pair<int, uint32_t>>& entries, POINT at = {400, 300})
    {
        fixtures::CreatureWriter writer;
        for (const auto& e : entries)
            writer.Set32(kSoundSetOffset + 4 * e.first, e.second);
        const std::string image = writer.Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()), static_cast<uint32_t>(image.size()));
        EXPECT_NE(pCreature, nullptr);
        pCreature->m_scheduleActive = TRUE;
        pCreature->GetAIType().m_allegiance = 128;
        pCreature->AddToArea(m_area, at, 0, CGameObject::LIST_SORTED);
        return *pCreature;
    }
    // Each listed index refers to its own line.
    static std::vector<std::pair<int, uint32_t>> Own(std::initializer_list<int> indices)
    {
        std::vector<std::pair<int, uint32_t>> entries;
        for (int i : indices)
            entries.emplace_back(i, static_cast<uint32_t>(i));
        return entries;
    }
    // A party member in party position 0 of the player's allegiance.
    void JoinParty(CGameSprite& creature)
    {
        Game().m_partyIds[0] = creature.GetId();
        Game().m_partyCount = 1;
        creature.GetAIType().m_allegiance = 2;
    }
    // The sound-set index whose sound the creature's speech object took
    // since the last call; -1 none.
    static int Spoken(CGameSprite& creature)
    {
        const CString name = creature.m_speechSound.GetResRef().GetString();
        creature.m_speechSound.Clear();
        return name.IsEmpty() ? -1 : atoi(static_cast<LPCSTR>(name) + 3);
    }
    std::vector<int> Play(CGameSprite& creature, uint8_t kind, int times, BOOL force = FALSE)
    {
        std::vector<int> played;
        for (int i = 0; i < times; ++i) {
            creature.PlaySoundSetEntry(kind, -1, FALSE, force, -1);
            played.push_back(Spoken(creature));
        }
        return played;
    }

    bool m_mixerStarted = false;
};

TEST_F(SoundSetTest, SelectionsRotateThenThePlayedAnnoyedGroupRunsToItsWrap)
{
    CGameSprite& creature = NewCreature(Own({26, 27, 28, 29, 30, 31, 35, 36, 37, 38}));
    const std::vector<int> expected = {26, 27, 28, 29, 30, 31, 26, 27, 28, 35, 36, 37, 38, 26, 27};
    EXPECT_EQ(Play(creature, 20, 15), expected);
}

TEST_F(SoundSetTest, KindOneRotatesWhenItsOwnEntryIsSilentAndRestartsAfterEachAnnoyedEntry)
{
    std::vector<std::pair<int, uint32_t>> entries = Own({26, 27, 35, 36});
    entries.emplace_back(0, kQuietLine);
    CGameSprite& creature = NewCreature(entries);
    const std::vector<int> expected = {26, 27, 26, 27, 26, 27, 26, 27, 26, 35, 26, 27};
    EXPECT_EQ(Play(creature, 1, 12), expected);

    // With a sound of its own (line 1), kind 1 plays entry 0 and leaves the
    // counters.
    CGameSprite& talker = NewCreature({{0, 1}, {26, 26}, {27, 27}});
    EXPECT_EQ(Play(talker, 1, 3), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(talker.m_selectionCount, 0);
}

TEST_F(SoundSetTest, PicksMoveTheCountersAsThePartSaysAndRefuseKindsOutsideTheTable)
{
    std::vector<std::pair<int, uint32_t>> entries = Own({26, 27, 35, 36});
    entries.emplace_back(0, kQuietLine);
    CGameSprite& creature = NewCreature(entries);
    std::vector<int> picked;
    for (int i = 0; i < 11; ++i)
        picked.push_back(creature.PickSoundSetIndex(20));
    // Kind 20 names the annoyed entry before its step, then rotates again.
    EXPECT_EQ(picked, (std::vector<int>{26, 27, 26, 27, 26, 27, 26, 27, 26, 35, 26}));
    CGameSprite& other = NewCreature(entries);
    picked.clear();
    for (int i = 0; i < 11; ++i)
        picked.push_back(other.PickSoundSetIndex(1));
    // Kind 1 names it after the step (36), then rotates again.
    EXPECT_EQ(picked, (std::vector<int>{26, 27, 26, 27, 26, 27, 26, 27, 26, 36, 26}));
    EXPECT_EQ(Spoken(creature), -1);
    EXPECT_EQ(Spoken(other), -1);

    const int16_t rotation = creature.m_selectionSoundRotation;
    const int16_t count = creature.m_selectionCount;
    const int16_t annoyed = creature.m_annoyedIndex;
    for (uint8_t kind : {0, 46, 200, 255}) {
        EXPECT_EQ(creature.PickSoundSetIndex(kind), 0) << int(kind);
        EXPECT_EQ(creature.m_selectionSoundRotation, rotation);
        EXPECT_EQ(creature.m_selectionCount, count);
        EXPECT_EQ(creature.m_annoyedIndex, annoyed);
    }
    // Table kinds: a fixed entry, kind 12's two cached entries, kind 11's three.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(creature.PickSoundSetIndex(28), 53);
        const int twelve = creature.PickSoundSetIndex(12);
        EXPECT_TRUE(twelve == 14 || twelve == 18) << twelve;
        const int eleven = creature.PickSoundSetIndex(11);
        EXPECT_TRUE(eleven >= 15 && eleven <= 17) << eleven;
    }
}

TEST_F(SoundSetTest, FrequencyOptionsDecideSelectionsAndOrders)
{
    CGameSprite& creature = NewCreature(Own({26, 32, 33}));
    Game().m_options.m_selectionSoundsFrequency = 1;
    EXPECT_EQ(Play(creature, 20, 5, TRUE), std::vector<int>(5, -1));   // even an Alt click
    Game().m_options.m_selectionSoundsFrequency = 2;
    EXPECT_EQ(Play(creature, 20, 3, TRUE), std::vector<int>(3, 26));    // force plays 2..4

    // References 32 and 33 set and 34 zero: only those two play.
    crt::srand(7);
    std::set<int> seen;
    for (int played : Play(creature, 22, 40))
        seen.insert(played);
    EXPECT_EQ(seen, (std::set<int>{32, 33}));
}

// An Alt click on a creature the party sees plays its selection sound
// forced: at selection-sound frequency 2 every click is heard, at 1 none.
TEST_F(SoundSetTest, AnAltClickPlaysTheSelectionSoundForced)
{
    CGameSprite& creature = NewCreature(Own({26}));
    creature.m_visibleCountdown = 5;
    crt::srand(3);
    Game().m_options.m_selectionSoundsFrequency = 2;
    std::vector<int> played;
    for (int i = 0; i < 6; ++i) {
        creature.OnClickedThrough(POINT{0, 0});
        played.push_back(Spoken(creature));
    }
    EXPECT_EQ(played, std::vector<int>(6, 26));
    Game().m_options.m_selectionSoundsFrequency = 1;
    creature.OnClickedThrough(POINT{0, 0});
    EXPECT_EQ(Spoken(creature), -1);
}

TEST_F(SoundSetTest, ADeadCreaturePlaysOnlyItsDeathCryAndASilencedOneNothing)
{
    CGameSprite& creature = NewCreature(Own({1, 2, 19, 26, 32}));
    creature.GetDerivedStats().m_stateFlags |= CComputedStats::STATE_DEAD;
    struct Case {
        uint8_t kind;
        int played;
    };
    for (const Case& c : {Case{13, 19}, Case{2, -1}, Case{3, -1}, Case{20, -1}, Case{22, -1}})
        EXPECT_EQ(Play(creature, c.kind, 1), std::vector<int>{c.played}) << int(c.kind);

    creature.GetDerivedStats().m_stateFlags = 0;
    EXPECT_EQ(Play(creature, 2, 1), std::vector<int>{1});
    creature.m_speechEnabled = 0;
    EXPECT_EQ(Play(creature, 13, 1), std::vector<int>{-1});
    creature.m_speechEnabled = 1;
    creature.m_scheduleActive = FALSE;
    EXPECT_EQ(Play(creature, 2, 1), std::vector<int>{-1});
}

TEST_F(SoundSetTest, KindThirtyFiveIsHeardWithin1024PixelsOfTheViewCentre)
{
    m_area->viewport.viewX = 1000;
    m_area->viewport.viewY = 2000;
    const POINT centre = {1400, 2300};
    struct Case {
        POINT at;
        int played;
    } cases[] = {
        {{centre.x + 1024, centre.y}, 69},
        {{centre.x + 1025, centre.y}, -1},
        {{centre.x, centre.y - 1024}, 69},
        {{centre.x + 725, centre.y + 725}, -1},   // 1025.3 away
        {{centre.x + 724, centre.y + 724}, 69},   // 1023.9 away
    };
    for (const Case& c : cases) {
        CGameSprite& creature = NewCreature(Own({69}), c.at);
        EXPECT_EQ(Play(creature, 35, 1), std::vector<int>{c.played}) << c.at.x << "," << c.at.y;
    }
    // Outside the visible area nothing is heard.
    CGameSprite& away = NewCreature(Own({69}), centre);
    CGameArea* pOther = AddArea(1, "AR0200");
    pOther->viewport.viewRect = m_area->viewport.viewRect;
    pOther->viewport.viewX = m_area->viewport.viewX;
    pOther->viewport.viewY = m_area->viewport.viewY;
    Game().m_visibleAreaIndex = 1;
    EXPECT_EQ(Play(away, 35, 1), std::vector<int>{-1});
    Game().m_visibleAreaIndex = 0;
}

// An index that arrives with kinds 31 and 32 picks entry 55 + index or
// 58 + index; an entry outside the sound set plays nothing, even where the
// bytes behind the table would make a reference (entry 100 overlaps the
// class levels).
TEST_F(SoundSetTest, AFixedIndexOfKindsThirtyOneAndThirtyTwoStaysInsideTheSoundSet)
{
    std::vector<std::pair<int, uint32_t>> entries = Own({55, 57, 58, 99});
    entries.emplace_back(0, 1);
    CGameSprite& creature = NewCreature(entries);
    creature.m_baseStats[0x234 - 8] = 5;   // would read as entry 100 = line 5
    struct Case {
        uint8_t kind;
        int32_t index;
        int played;
    } cases[] = {
        {31, 0, 55},  {31, 2, 57},  {32, 0, 58},   {31, 44, 99},    {32, 41, 99},         {31, 45, -1},
        {32, 42, -1}, {31, -55, 1}, {31, -56, -1}, {31, 200, -1},   {32, 0x7FFFFFFF, -1},
    };
    for (const Case& c : cases) {
        creature.PlaySoundSetEntry(c.kind, -1, FALSE, FALSE, c.index);
        EXPECT_EQ(Spoken(creature), c.played) << int(c.kind) << " " << c.index;
    }
    // Without an index a random entry of the group plays.
    crt::srand(3);
    std::set<int> seen;
    for (int played : Play(creature, 31, 30))
        seen.insert(played);
    EXPECT_EQ(seen, (std::set<int>{55}));
}

// Kind 12 reads cached entry 14, which the preload never fills: half of its
// plays stay silent even when entry 14 has a sound.
TEST_F(SoundSetTest, KindTwelvePlaysOnlyTheCachedEntryEighteen)
{
    CGameSprite& creature = NewCreature(Own({14, 18}));
    crt::srand(11);
    std::multiset<int> played;
    for (int p : Play(creature, 12, 40))
        played.insert(p);
    EXPECT_EQ(played.count(14), 0u);
    EXPECT_GT(played.count(18), 0u);
    EXPECT_GT(played.count(-1), 0u);
    EXPECT_EQ(played.count(18) + played.count(-1), 40u);
}

TEST_F(SoundSetTest, TheAttackCryWaitsForTheSharedAndTheOwnDelay)
{
    CGameSprite& creature = NewCreature(Own({9}));
    CZvVtxScreenWorld& world = *m_app->m_pScreenWorld;
    world.m_soundSetDelay = 3;
    EXPECT_EQ(Play(creature, 10, 1), std::vector<int>{-1});
    world.m_soundSetDelay = 0;
    EXPECT_EQ(Play(creature, 10, 1), std::vector<int>{9});
    EXPECT_EQ(creature.m_attackCryDelay, 90);
    EXPECT_GE(world.m_soundSetDelay, 0);
    EXPECT_LT(world.m_soundSetDelay, 45);
    world.m_soundSetDelay = 0;
    EXPECT_EQ(Play(creature, 10, 1), std::vector<int>{-1});   // its own 90 ticks
    creature.m_attackCryDelay = 0;
    Game().m_options.m_attackSounds = 0;
    world.m_soundSetDelay = 0;
    EXPECT_EQ(Play(creature, 10, 1), std::vector<int>{-1});
}

// A party member with voice set ABC: row 26 is "!01" (conditional), row 27
// " 01 ", row 28 "02". ABC01 exists; ABC02 and XYZ01 do not.
TEST_F(SoundSetTest, TheVoiceSetReplacesTheTalkTableSound)
{
    CGameSprite& creature = NewCreature({});
    struct Case {
        const char* voiceSet;
        int32_t index;
        const char* sound;
        bool textKept;
    } cases[] = {
        {"ABC", 26, "ABC01", false},  // conditional, listed
        {"XYZ", 26, "SND26", true},   // conditional, not listed: the talk table's
        {"ABC", 27, "ABC01", false},  // plain, blanks trimmed
        {"XYZ", 27, "", false},       // plain, missing: silent
        {"ABC", 28, "", false},
        {"", 26, "SND26", true},      // no voice set
    };
    for (const Case& c : cases) {
        creature.m_voiceSet = CResourceName(c.voiceSet);
        CTalkEntry entry;
        ASSERT_TRUE(m_app->m_cTlkTable.Fetch(static_cast<DWORD>(c.index), entry));
        creature.ApplyVoiceSet(c.index, entry);
        EXPECT_EQ(CString(entry.m_sound.GetResRef().GetString()), CString(c.sound)) << c.voiceSet << c.index;
        EXPECT_EQ(!entry.m_text.IsEmpty(), c.textKept) << c.voiceSet << c.index;
    }
    // A row beyond the table gives the table's empty default: the voice set
    // itself.
    creature.m_voiceSet = CResourceName("ABC");
    CTalkEntry entry;
    creature.ApplyVoiceSet(150, entry);
    EXPECT_EQ(entry.m_sound.GetResRef(), "ABC");

    // With a voice set the CSOUND rows count the entries: "*" ends a group,
    // an empty reference does not.
    EXPECT_EQ(creature.CountSoundSetEntries(26, 6), 4);
    EXPECT_EQ(creature.CountSoundSetEntries(35, 4), 2);
    creature.m_voiceSet = CResourceName();
    EXPECT_EQ(creature.CountSoundSetEntries(26, 6), 0);
}

TEST_F(SoundSetTest, AnOutsiderDoesNotRestartTheLineItIsStillSaying)
{
    StartMixer();
    CGameSprite& creature = NewCreature(Own({1, 2}));
    creature.PlaySoundSetEntry(2, -1, TRUE, FALSE, -1);
    ASSERT_TRUE(creature.m_speechSound.IsPlaying());
    EXPECT_EQ(creature.m_speechSound.GetResRef(), "SND1");
    // 2000 bytes at 44100 a second: 45 ms, no whole talk tick.
    EXPECT_EQ(creature.m_talkTicks, 0);
    creature.m_speechSound.m_pBuffer->SetCurrentPosition(1000);
    creature.PlaySoundSetEntry(2, -1, FALSE, FALSE, -1);
    DWORD position = 0;
    creature.m_speechSound.m_pBuffer->GetCurrentPosition(&position, nullptr);
    EXPECT_EQ(position, 1000u);
    // Another line starts from its beginning.
    creature.m_baseStats[kSoundSetOffset - 8 + 4 * 1] = 2;   // entry 1 now says line 2
    creature.PlaySoundSetEntry(2, -1, FALSE, FALSE, -1);
    EXPECT_EQ(creature.m_speechSound.GetResRef(), "SND2");
    creature.m_speechSound.m_pBuffer->GetCurrentPosition(&position, nullptr);
    EXPECT_EQ(position, 0u);
}

// Channels: a party member speaks on party position + 8 and its selection
// and speech kinds without the area; an outsider uses 14 for speech kinds
// and 6 for selection kinds, unplaced; area kinds play at its position.
TEST_F(SoundSetTest, EntriesPlayOnTheChannelsOfTheirKinds)
{
    StartMixer();
    CGameSprite& outsider = NewCreature({{1, kOneSecondLine}, {2, 2}, {26, 26}});
    outsider.PlaySoundSetEntry(2, -1, TRUE, FALSE, -1);
    EXPECT_EQ(outsider.m_speechSound.GetChannel(), 14);
    EXPECT_EQ(outsider.m_speechSound.GetArea(), m_area);
    EXPECT_TRUE(outsider.m_speechSound.IsPositional());
    EXPECT_EQ(outsider.m_talkTicks, 15);   // 1000 ms / 33 / 2
    outsider.PlaySoundSetEntry(20, -1, FALSE, FALSE, -1);
    EXPECT_EQ(outsider.m_speechSound.GetChannel(), 6);
    EXPECT_EQ(outsider.m_speechSound.GetArea(), nullptr);
    EXPECT_FALSE(outsider.m_speechSound.IsPositional());
    outsider.PlaySoundSetEntry(3, -1, FALSE, FALSE, -1);
    EXPECT_EQ(outsider.m_speechSound.GetChannel(), 14);
    EXPECT_TRUE(outsider.m_speechSound.IsPositional());

    CGameSprite& member = NewCreature({{1, kOneSecondLine}, {26, 26}});
    JoinParty(member);
    ASSERT_EQ(PlayingChannels().count(8), 0u);
    member.PlaySoundSetEntry(2, -1, FALSE, FALSE, -1);
    EXPECT_EQ(PlayingChannels().count(8), 1u);
    EXPECT_EQ(member.m_talkTicks, 0);
    member.PlaySoundSetEntry(20, -1, FALSE, FALSE, -1);
    CSoundObject& selection = member.m_soundSetEntries[26].m_sound;
    EXPECT_TRUE(selection.IsPlaying());
    EXPECT_EQ(selection.GetChannel(), 8);
    EXPECT_EQ(selection.GetArea(), nullptr);
    member.SpeakSoundSetIndex(1);
    EXPECT_EQ(member.m_talkTicks, 15);
    EXPECT_TRUE(member.m_speechSound.GetResRef().IsEmpty());
}

TEST_F(SoundSetTest, EntryLengthsAreCappedAt300)
{
    CGameSprite& creature = NewCreature({{0, kLongLine}, {1, kLongerLine}, {2, kOneSecondLine}, {3, kQuietLine}});
    struct Case {
        int32_t index;
        int32_t length;
    } cases[] = {{0, 300}, {1, 300}, {2, 30}, {3, 0}, {4, 0}, {-1, 0}, {100, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(creature.GetSoundSetEntryLength(c.index), c.length) << c.index;
}

} // namespace
