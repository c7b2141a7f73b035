// The application's services: the music-position table, the sound set-up
// and volume slots, the reverb queries, the message texts, the progress and
// disc-prompt slots, the network hooks, the chat reset, and the small
// game-state and game-screen operations kept with the application.
#include "app/CKelvorDravek.h"

#include "game/CVtxGame.h"
#include "menuscreens/VtxScreenChapter.h"
#include "menuscreens/VtxScreenMovies.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "backend/TestHooks.h"
#include "dsound/Mixer.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/LooseFolder.h"
#include "fixtures/MusicSectionWriter.h"
#include "fixtures/SongListWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TwoDaWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// An application object in a folder of its own, with its music-position
// table allocated as Init does.
class AppServices : public ::testing::Test {
protected:
    // Both genders are globals that outlive a test, so each test begins with the same distinct
    // pair, 0 and 1.
    void SetUp() override
    {
        MaleTalkGender = 0;
        FemaleTalkGender = 1;
    }
    // The application is destroyed first, while the folder is still there and before the shown
    // boxes are taken, so that a box shown during destruction is not left for the next test. The
    // female gender goes back to 1 because the message-text test sets it equal to the male one.
    void TearDown() override
    {
        m_app.reset();
        FemaleTalkGender = 1;
        testhooks::TakeShownBoxes();
    }
    // The constructor leaves the table pointer null, so the table is allocated here. The clear has
    // to follow the allocation, since it does nothing on a null table, and it gives each slot the
    // empty marker and song -1 that the tests compare with.
    void MakeApp()
    {
        m_app = std::make_unique<CKelvorDravek>();
        m_app->m_pMusicPositions = new CMusicPosition[CKelvorDravek::kMusicPositions];
        m_app->ClearMusicPositions();
    }
    // The application is made on the first call, not in SetUp, so a test can write its settings
    // and tables first. After m_app.reset() the next call gives a new object with a newly cleared
    // table.
    CKelvorDravek& App()
    {
        if (!m_app)
            MakeApp();
        return *m_app;
    }
    // The game state is made on the first call and hung on the application. It takes its options
    // and rule tables while it is constructed, so the settings file must be written and
    // LoadResources must have run before this. Tests of the case without a game must keep to
    // App().
    CVtxGame& Game()
    {
        if (App().m_pVtxGame == nullptr)
            App().m_pVtxGame = new CVtxGame;
        return *App().m_pVtxGame;
    }

    // A copy of one slot, reduced to what identifies it. Section and position are read from the
    // slot itself or through GetMusicPosition.
    struct Entry {
        std::string area;
        int32_t song;
    };
    // Returns a snapshot, so it has to be taken again after a change. The area is read as eight
    // bytes whatever it holds, because the name field is of fixed width: a shorter name keeps its
    // zero padding in the string, and a name of eight characters has no terminator to stop at.
    std::vector<Entry> Table()
    {
        std::vector<Entry> entries;
        for (int i = 0; i < CKelvorDravek::kMusicPositions; ++i)
            entries.push_back({std::string(App().m_pMusicPositions[i].m_areaName, 8),
                               App().m_pMusicPositions[i].m_nSong});
        return entries;
    }

    // Declared before m_app, so it is destroyed after it. The folder is entered because the tests
    // name files relative to the current directory, such as .\Dravek.key.
    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
};

CResourceName Area(const char* name)
{
    return CResourceName(name);
}

} // namespace

// ---------------------------------------------------------------------------
// Music positions

TEST_F(AppServices, ASongSavedInAnotherAreaReplacesItsEntryAtTheFront)
{
    // The song number alone is the key of an entry: the second call has another area but the same
    // song 5, so it takes over the entry and does not add one.
    App().StoreMusicPosition(Area("AR0100"), 5, 2, 1000);
    App().StoreMusicPosition(Area("AR0200"), 5, 3, 2000);
    const auto table = Table();
    // The length is given because a string built from the plain literal would end at the first
    // zero and not equal the eight bytes that Table() returns.
    EXPECT_EQ(table[0].area, std::string("AR0200\0\0", 8));
    EXPECT_EQ(table[0].song, 5);
    EXPECT_EQ(App().m_pMusicPositions[0].m_nSection, 3);
    EXPECT_EQ(App().m_pMusicPositions[0].m_nPosition, 2000);
    // If the first entry had only been pushed down, slot 1 would still hold AR0100. An unused slot
    // reads as eight X and song -1.
    for (size_t i = 1; i < table.size(); ++i) {
        EXPECT_EQ(table[i].area, "XXXXXXXX") << i;
        EXPECT_EQ(table[i].song, -1) << i;
    }
}

TEST_F(AppServices, SavingMovesNewerEntriesUpAndDropsTheOldestWhenFull)
{
    // Re-saving a song in the middle: the entries before it move up one
    // place, the ones after it stay.
    App().StoreMusicPosition(Area("A"), 1, 0, 0);
    App().StoreMusicPosition(Area("B"), 2, 0, 0);
    App().StoreMusicPosition(Area("C"), 3, 0, 0);
    // The order is 3, 2, 1 before this call. Song 2 leaves slot 1 and goes to slot 0, song 3 moves
    // from 0 to 1, and song 1 stays in slot 2, which gives 2, 3, 1.
    App().StoreMusicPosition(Area("D"), 2, 7, 70);
    auto table = Table();
    EXPECT_EQ(table[0].song, 2);
    EXPECT_EQ(table[1].song, 3);
    EXPECT_EQ(table[2].song, 1);
    EXPECT_EQ(table[3].song, -1);

    // 65 different songs: the first is gone, the last is entry 0.
    App().ClearMusicPositions();
    // Section and position are derived from the song, so a mixed-up entry would show: song 2 must
    // read back as section 2 and position 20. With 64 slots, song 65 ends in slot 0 and song 2 in
    // slot 63, and song 1 has dropped out.
    for (int32_t song = 1; song <= 65; ++song)
        App().StoreMusicPosition(Area("AR0100"), song, song, song * 10);
    table = Table();
    EXPECT_EQ(table[0].song, 65);
    EXPECT_EQ(table[63].song, 2);
    int32_t section = -5;
    int32_t position = -5;
    EXPECT_FALSE(App().GetMusicPosition(Area("AR0100"), 1, section, position));
    EXPECT_TRUE(App().GetMusicPosition(Area("AR0100"), 2, section, position));
    EXPECT_EQ(section, 2);
    EXPECT_EQ(position, 20);
}

TEST_F(AppServices, NothingIsSavedForTheEmptyMarkerASongOfZeroOrLessOrAMixerPlayingSomethingElse)
{
    App().StoreMusicPosition(Area("xxxxxxxx"), 5, 1, 1); // the marker, in any case
    App().StoreMusicPosition(Area("AR0100"), 0, 1, 1);
    App().StoreMusicPosition(Area("AR0100"), -1, 1, 1);
    // The mixer plays no music here, so it does not play song 5.
    App().SaveMusicPosition(Area("AR0100"), 5);
    // The whole table is checked, not just slot 0, so an entry stored in the wrong place would be
    // noticed too.
    for (const Entry& entry : Table())
        EXPECT_EQ(entry.song, -1);
}

TEST_F(AppServices, LookupIgnoresTheAreaAndMissesGiveSectionZeroPositionMinusOne)
{
    App().StoreMusicPosition(Area("AR0100"), 5, 4, 4096);
    // Neither 9 is a possible answer here, so the checks prove that both outputs are written, on a
    // hit as well as on a miss.
    int32_t section = 9;
    int32_t position = 9;
    // The area is stored with the entry but not compared here, unlike in RemoveMusicPosition,
    // which needs both area and song to match.
    EXPECT_TRUE(App().GetMusicPosition(Area("OTHER"), 5, section, position));
    EXPECT_EQ(section, 4);
    EXPECT_EQ(position, 4096);
    EXPECT_FALSE(App().GetMusicPosition(Area("AR0100"), 6, section, position));
    EXPECT_EQ(section, 0);
    EXPECT_EQ(position, -1);
}

TEST_F(AppServices, RemovingNeedsTheExactAreaAndSongAndClosesTheGap)
{
    // The newest entry is in front, so the table reads 7, 5, 3 after these calls and song 5 sits
    // in the middle, where its removal must close a gap.
    App().StoreMusicPosition(Area("AR0300"), 3, 0, 0);
    App().StoreMusicPosition(Area("AR0200"), 5, 0, 0);
    App().StoreMusicPosition(Area("AR0100"), 7, 0, 0);
    EXPECT_FALSE(App().RemoveMusicPosition(Area("AR0900"), 5)); // (B, 5) is not (A, 5)
    EXPECT_FALSE(App().RemoveMusicPosition(Area("AR0200"), 3));
    EXPECT_EQ(Table()[1].song, 5);

    // The area was stored in upper case and is given in lower case, so the match does not depend
    // on case. Song 3 then moves from slot 2 to slot 1 and slot 2 reads empty again.
    EXPECT_TRUE(App().RemoveMusicPosition(Area("ar0200"), 5));
    const auto table = Table();
    EXPECT_EQ(table[0].song, 7);
    EXPECT_EQ(table[1].song, 3);
    EXPECT_EQ(table[2].song, -1);
    EXPECT_EQ(table[63].area, "XXXXXXXX");
    EXPECT_EQ(table[63].song, -1);
}

TEST_F(AppServices, TheTableIgnoresCallsBeforeItIsAllocated)
{
    // A local object is used because App() would allocate the table. The calls must get through
    // the null pointer, and the lookup must still write its miss values, section 0 and position
    // -1.
    CKelvorDravek app;
    ASSERT_EQ(app.m_pMusicPositions, nullptr);
    app.StoreMusicPosition(Area("AR0100"), 5, 1, 1);
    app.SaveMusicPosition(Area("AR0100"), 5);
    app.ClearMusicPositions();
    EXPECT_FALSE(app.RemoveMusicPosition(Area("AR0100"), 5));
    int32_t section = 3;
    int32_t position = 3;
    EXPECT_FALSE(app.GetMusicPosition(Area("AR0100"), 5, section, position));
    EXPECT_EQ(section, 0);
    EXPECT_EQ(position, -1);
}

// ---------------------------------------------------------------------------
// Sound set-up and volumes

namespace {

// A game folder with the settings file, a key file and loose 2DA tables in
// the override folder, which the resource manager indexes.
void PrepareOverride(fixtures::TempFolder& dir, const std::string& sndchann)
{
    // An ASSERT that fails in here returns from this helper only, and the calling test goes on.
    // The channel table is written only when a text is given, which lets a test run without one.
    fixtures::LooseFolder overrideFolder(dir / "override");
    if (!sndchann.empty()) {
        ASSERT_TRUE(overrideFolder.AddFile("sndchann.2da", sndchann));
    }
    fixtures::IniWriter ini;
    // The alias points HD0: at the current directory, which is the test's folder, so that a name
    // such as hd0:\music is looked up there.
    ini.Section("Alias").Set("HD0:", ".\\");
    ASSERT_TRUE(ini.WriteTo(dir / "Vesharn.ini"));
    dir.WriteFile("Dravek.key",
                  fixtures::KeyFileWriter().AddResource("DEMO", 1, 0xFFF00000u).Bytes());
}

// Needs the files of PrepareOverride and the test's folder as the current directory. It must run
// before the mixer's StartUp and before Game(), as both read tables or aliases through what is
// loaded here.
void LoadResources(CKelvorDravek& app)
{
    ASSERT_TRUE(app.m_dimm.AddIndexedFolder(".\\override\\", FALSE));
    ASSERT_TRUE(app.m_dimm.LoadKeyTable(".\\Dravek.key"));
    app.m_dimm.SetMemoryBudget(100000000);
    app.ReadAliases();
}

// One row for each of the 21 channels. The volume is 40 plus the channel number, so a value that
// lands on the wrong channel is noticed: channel 5 must get 45 and channel 20 must get 60.
std::string ChannelTable()
{
    fixtures::TwoDaWriter table("0");
    table.Columns({"VOLUME", "REVERB", "MIX"});
    for (int n = 0; n <= 20; ++n) {
        std::string volume = std::to_string(40 + n);
        if (n == 3)
            volume = "150"; // outside 0 to 100: the channel keeps its volume
        if (n == 4)
            volume = "-1";
        table.Row("CH" + std::to_string(n), {volume, "1", "0.5"});
    }
    return table.Text();
}

} // namespace

TEST_F(AppServices, SavingTakesTheSectionAndPositionOfTheSongTheMixerPlays)
{
    // Songs 0..3 of two sections in "hd0:\\music", which the mixer's
    // start-up takes through InitializeSoundSettings with the song list.
    platform::HoldAudioCallback(true);
    PrepareOverride(m_dir, "");
    // Builds S0.mus to S3.mus, each with sections A and B, whose sound lies in a folder named
    // after the song, as in music/S0/S0A.acm. The song list names the four files in order, so song
    // number 3 is S3.
    std::vector<std::string> list;
    for (int song = 0; song < 4; ++song) {
        const std::string name = std::string("S") + static_cast<char>('0' + song);
        list.push_back(name + ".mus");
        fixtures::SongFileText text;
        text.name = name;
        text.sections = {fixtures::SongSectionLine{"A", {}, {}}, fixtures::SongSectionLine{"B", {}, {}}};
        m_dir.WriteFile("music/" + name + ".mus", fixtures::SongFileTextOf(text));
        for (const char* section : {"A", "B"})
            m_dir.WriteFile("music/" + name + "/" + name + section + ".acm",
                            fixtures::MusicSection(std::vector<int16_t>(1024, static_cast<int16_t>(song))));
    }
    m_dir.WriteFile("music/songlist.txt", fixtures::SongListText(list));

    CKelvorDravek& app = App();
    LoadResources(app);
    app.m_audioMixer.StartUp(nullptr, 12, app.GetSoundChannelCount());
    // The skip leaves the test at once, so the audio callback has to be released before it, or it
    // would stay held for the tests that follow.
    if (!app.m_audioMixer.IsMusicStarted()) {
        platform::HoldAudioCallback(false);
        GTEST_SKIP() << "the music system does not start on this machine";
    }
    ASSERT_EQ(app.m_audioMixer.GetSongCount(), 4);

    app.m_audioMixer.StartSong(3, 1);
    ASSERT_EQ(app.m_audioMixer.GetCurrentSong(), 3);
    // Song 3 plays, so a request to save song 2 must store nothing. The position belongs to the
    // playing song and would be wrong for another.
    app.SaveMusicPosition(Area("AR0100"), 2); // not the song that plays
    EXPECT_EQ(Table()[0].song, -1);
    app.SaveMusicPosition(Area("AR0100"), 3);
    EXPECT_EQ(Table()[0].area, std::string("AR0100\0\0", 8));
    EXPECT_EQ(Table()[0].song, 3);
    int32_t section = -1;
    int32_t position = -1;
    EXPECT_TRUE(app.GetMusicPosition(Area("AR0100"), 3, section, position));
    // The stored values are compared with what the mixer reports now, which works only while the
    // song has not moved on since the save. The callback has been held since the start of the
    // test.
    EXPECT_EQ(section, app.m_audioMixer.GetCurrentSection());
    EXPECT_EQ(position, app.m_audioMixer.GetSectionPosition());

    // The mixer is shut down while the callback is still held. The release comes last and puts
    // back the state the next test expects.
    app.m_audioMixer.ShutDown();
    platform::HoldAudioCallback(false);
}

TEST_F(AppServices, SoundSettingsSetEveryChannelsModeAndBaseVolumeFromTheChannelTable)
{
    PrepareOverride(m_dir, ChannelTable());
    CKelvorDravek& app = App();
    LoadResources(app);
    // The channels have to exist before the settings are applied, since modes and base volumes are
    // written into them. The null check on channel 20, the last one, makes sure of that.
    app.m_audioMixer.StartUp(nullptr, 12, app.GetSoundChannelCount());
    ASSERT_NE(app.m_audioMixer.GetChannel(20), nullptr);
    app.InitializeSoundSettings();

    EXPECT_EQ(app.m_audioMixer.GetPanWidth(), 1024);
    // The channels that get mode 3; the others in 0 to 20 get mode 0.
    const int interrupting[] = {0, 6, 8, 9, 10, 11, 12, 13, 14};
    for (int n = 0; n <= 20; ++n) {
        CSoundChannel* channel = app.m_audioMixer.GetChannel(n);
        ASSERT_NE(channel, nullptr);
        const bool interrupt = std::find(std::begin(interrupting), std::end(interrupting), n) != std::end(interrupting);
        EXPECT_EQ(channel->GetMode(), interrupt ? 3 : 0) << "channel " << n;
        // The table gives channels 3 and 4 the volumes 150 and -1, which are refused, so they stay
        // at 100. The others read 40 + n.
        const int expected = (n == 3 || n == 4) ? 100 : 40 + n;
        EXPECT_EQ(channel->GetBaseVolume(), expected) << "channel " << n;
    }
    EXPECT_EQ(app.m_audioMixer.GetChannel(7)->GetMode(), 0);
    EXPECT_EQ(app.m_audioMixer.GetChannel(14)->GetMode(), 3);
    EXPECT_EQ(app.m_audioMixer.GetChannel(20)->GetMode(), 0);
}

TEST_F(AppServices, WithoutAChannelTableTheModesAreSetAndTheVolumesKeepTheirDefaults)
{
    PrepareOverride(m_dir, "");
    CKelvorDravek& app = App();
    LoadResources(app);
    app.m_audioMixer.StartUp(nullptr, 12, app.GetSoundChannelCount());
    app.InitializeSoundSettings();
    // The base volume stays at 100 on every channel, while the modes and the pan width below are
    // set all the same, so they do not depend on the table.
    for (int n = 0; n <= 20; ++n) {
        ASSERT_NE(app.m_audioMixer.GetChannel(n), nullptr);
        EXPECT_EQ(app.m_audioMixer.GetChannel(n)->GetBaseVolume(), 100) << n;
    }
    EXPECT_EQ(app.m_audioMixer.GetChannel(9)->GetMode(), 3);
    EXPECT_EQ(app.m_audioMixer.GetPanWidth(), 1024);
}

TEST_F(AppServices, TheMixersStartUpTakesTheMusicFolderOnlyWhenHd0MusicExists)
{
    // The order matters: the music folder stays on disc once it is made, so the round without it
    // must come first. Each round drops the old application so that the mixer starts anew.
    for (const bool withFolder : {false, true}) {
        m_app.reset();
        PrepareOverride(m_dir, ChannelTable());
        if (withFolder)
            fixtures::LooseFolder(m_dir / "MUSIC");
        CKelvorDravek& app = App();
        LoadResources(app);
        // The mixer asks for the settings itself once its music system runs.
        app.m_audioMixer.StartUp(nullptr, 12, app.GetSoundChannelCount());
        if (!app.m_audioMixer.IsMusicStarted())
            GTEST_SKIP() << "the music system does not start on this machine";
        EXPECT_EQ(app.m_audioMixer.GetChannel(14)->GetMode(), 3);
        // The 45 is row CH5 of the table, 40 + 5. This test never calls InitializeSoundSettings,
        // so the value can only have come through StartUp.
        EXPECT_EQ(app.m_audioMixer.GetChannel(5)->GetBaseVolume(), 45);
        const std::string folder = (LPCSTR)app.m_audioMixer.m_musicFolder;
        if (withFolder) {
            // "hd0:\music" resolved through the alias; the folder on disc
            // is found whatever the case of its name.
            std::string expected = "C:" + m_dir.Path() + "/music";
            // The path is put together with forward slashes, while the resolved name has
            // backslashes throughout, so the separators are changed before the comparison. The
            // last part is the lower-case music of the request, not MUSIC as on disc.
            std::replace(expected.begin(), expected.end(), '/', '\\');
            EXPECT_EQ(folder, expected);
        } else
            EXPECT_EQ(folder, "./music");
    }
}

TEST_F(AppServices, SoundSettingsRestartTheNarrationOnlyOnTheCurrentChapterScreenWithANarration)
{
    CKelvorDravek& app = App();
    app.m_pScreenChapter = new CVtxScreenChapter;
    app.InitializeSoundSettings(); // not current
    app.m_pCurrentScreen = app.m_pScreenChapter;
    // A replay starts the voices again from the first string at the top.
    CVtxScreenChapter& chapter = *app.m_pScreenChapter;
    // Values that a restart would change, so that the next call, made with the screen current but
    // no text list, can be seen to leave them alone.
    chapter.m_nextVoice = -1;
    chapter.m_scrolledLines = 5;
    app.InitializeSoundSettings(); // current, no narration
    EXPECT_EQ(chapter.m_nextVoice, -1);
    EXPECT_EQ(chapter.m_scrolledLines, 5);
    // One string is enough to count as a narration. The restart then speaks it at once, which
    // moves the next voice on to 1, and the scrolled lines go from 5 back to 1.
    chapter.m_pTextList = new CList<int32_t, int32_t>;
    chapter.m_pTextList->AddTail(1);
    app.InitializeSoundSettings();
    EXPECT_EQ(chapter.m_nextVoice, 1);
    EXPECT_EQ(chapter.m_scrolledLines, 1);
    // The chapter screen is taken off as the current one before TearDown destroys the application.
    app.m_pCurrentScreen = nullptr;
}

TEST_F(AppServices, MovieVolumeIsTheSquaredDistanceFromFullInHundredthsOfADecibel)
{
    struct Case {
        int32_t volume;
        LONG expected;
    };
    // With volume v the result is -(100 - v) squared: 80 gives -(20 * 20) = -400, 50 gives -2500
    // and 99 gives -1. The ends are 0 at full volume and -10000 at zero.
    const Case cases[] = {{80, -400}, {100, 0}, {0, -10000}, {50, -2500}, {99, -1}};
    for (const Case& c : cases) {
        Game().m_options.m_movieVolume = c.volume;
        EXPECT_EQ(App().GetMovieVolume(), c.expected) << c.volume;
    }
}

TEST_F(AppServices, WithoutAGameStateTheMovieVolumeComesFromTheSettingsFile)
{
    fixtures::IniWriter ini;
    ini.Section("Program Options").Set("Volume Movie", 90);
    ASSERT_TRUE(ini.WriteTo(m_dir / "Vesharn.ini"));
    // Only App() is used here, as Game() would create a game state and its option would be taken
    // instead. 90 gives -(10 * 10) = -100.
    EXPECT_EQ(App().GetMovieVolume(), -100);

    fixtures::IniWriter bad;
    bad.Section("Program Options").Set("Volume Movie", 300);
    ASSERT_TRUE(bad.WriteTo(m_dir / "Vesharn.ini"));
    // The same application object answers from the rewritten file, so the setting is read at each
    // call and not kept. The 300 is refused, and the default 80 gives -(20 * 20) = -400.
    EXPECT_EQ(App().GetMovieVolume(), -400); // out of range: the default 80
}

TEST_F(AppServices, VolumesReachTheChannelsOnlyWhileAGameIsInProgress)
{
    CKelvorDravek& app = App();
    app.m_audioMixer.StartUp(nullptr, 12, app.GetSoundChannelCount());
    CGameOptions& options = Game().m_options;
    options.m_voiceVolume = 50;
    options.m_ambientVolume = 20;
    options.m_soundEffectVolume = 70;

    // A game state with changed options is not enough: while m_gameInProgress is unset the
    // channels keep their volume of 100.
    app.ApplyVolumeSettings();
    for (int channel = 0; channel < app.GetSoundChannelCount(); ++channel)
        EXPECT_EQ(app.m_audioMixer.GetChannel(channel)->GetVolume(), 100) << channel;

    Game().m_gameInProgress = 1;
    // Channels 16 and 17 take the same ambient setting of 20, but with a base volume of 50 channel
    // 16 comes to 20 * 50 / 100 = 10, while 17, at base 100, stays at 20.
    app.m_audioMixer.GetChannel(16)->SetBaseVolume(50);
    app.ApplyVolumeSettings();
    struct Case {
        int channel;
        int volume;
    };
    // Voices 0, 6, 8 to 13; ambients 1, 16, 17; effects the rest. The
    // effective volume is the setting times the channel's base volume.
    const Case cases[] = {{0, 50}, {6, 50}, {13, 50}, {1, 20}, {16, 10}, {17, 20},
                          {2, 70}, {7, 70}, {14, 70}, {15, 70}, {20, 70}};
    for (const Case& c : cases)
        EXPECT_EQ(app.m_audioMixer.GetChannel(c.channel)->GetVolume(), c.volume) << c.channel;
}

TEST_F(AppServices, ChannelCountNamesAndTextOption)
{
    EXPECT_EQ(App().GetSoundChannelCount(), 21);
    EXPECT_STREQ((LPCSTR)App().GetIconResourceName(), "IDI_KELVOR");
    EXPECT_STREQ((LPCSTR)App().GetShortProductName(), "Vshrn");
    EXPECT_STREQ((LPCSTR)App().GetListingGameName(), "kolvr");
    EXPECT_EQ(App().GetTextOption(), 0);
    EXPECT_EQ(App().GetMessageLayer(), &App().m_cMessageLayer);
}

// ---------------------------------------------------------------------------
// Reverb

TEST_F(AppServices, WithoutAGameStateTheReverbQueriesAnswerNothing)
{
    // The preset is filled with recognisable values because the query must leave it untouched when
    // there is no game state, and not clear it.
    CReverbPreset preset{77, 1.0f, 2.0f, 3.0f};
    EXPECT_FALSE(App().IsReverbEnabled());
    EXPECT_EQ(App().ChannelUsesReverb(3), 0);
    EXPECT_EQ(App().GetChannelReverbMix(3, 1), 0.0f);
    EXPECT_EQ(App().GetReverbEnvironment(), 0);
    EXPECT_EQ(App().GetReverbPreset(&preset, 2), 0);
    EXPECT_EQ(preset.m_environment, 77u);
    EXPECT_EQ(preset.m_volume, 1.0f);
}

TEST_F(AppServices, EnvironmentalAudioFollowsTheGameOptionWithDefaultOn)
{
    {
        // The block keeps this reference from being used after the reset below destroys the object
        // it refers to.
        CKelvorDravek& app = App();
        app.m_pVtxGame = new CVtxGame; // no settings file: the default
        EXPECT_TRUE(app.IsReverbEnabled());
    }
    m_app.reset();
    fixtures::IniWriter ini;
    ini.Section("Game Options").Set("Environmental Audio", 0);
    ASSERT_TRUE(ini.WriteTo(m_dir / "Vesharn.ini"));
    // The option is taken from the file when the game state is constructed, so the file is written
    // first and a new application and game are made by this call.
    EXPECT_FALSE(Game().m_options.m_environmentalAudio);
    EXPECT_FALSE(App().IsReverbEnabled());
}

TEST_F(AppServices, ReverbQueriesReadTheGameStatesTables)
{
    // The three tables the game state's rule tables load.
    PrepareOverride(m_dir, fixtures::TwoDaWriter("0")
                               .Columns({"VOLUME", "REVERB", "MIX"})
                               .Row("0", {"100", "0", "0.0"})
                               .Row("1", {"100", "1", "0.5"})
                               .Row("2", {"100", "3", "0.25"})
                               .Text());
    fixtures::LooseFolder overrideFolder(m_dir / "override");
    // Row 0 names an environment that the IDS file lists, CAVE as 8, and row 1 one that it does
    // not. The last checks of the test rest on this difference.
    ASSERT_TRUE(overrideFolder.AddFile("reverb.2da", fixtures::TwoDaWriter("0")
                                                         .Columns({"ENV", "VOLUME", "DECAY", "DAMPING", "MIX"})
                                                         .Row("0", {"CAVE", "0.1", "0.2", "0.3", "0.8"})
                                                         .Row("1", {"NOWHERE", "0.4", "0.5", "0.6", "1.0"})
                                                         .Text()));
    ASSERT_TRUE(overrideFolder.AddFile("eaxenvir.ids", "IDS\n2 ROOM\n8 CAVE\n"));
    // The tables must be reachable before Game() constructs the game state that loads them.
    LoadResources(App());
    CVtxGame& game = Game();
    game.m_nReverbEnvironment = 8;

    EXPECT_EQ(App().ChannelUsesReverb(1), 1);
    EXPECT_EQ(App().ChannelUsesReverb(2), 1); // any non-zero flag
    EXPECT_EQ(App().ChannelUsesReverb(0), 0);
    EXPECT_EQ(App().ChannelUsesReverb(9), 0); // no row: the default value
    // The channel's MIX is multiplied by the MIX of the reverb row given second: 0.5 * 0.8 = 0.4
    // for channel 1 with row 0, and 0.25 * 1.0 = 0.25 for channel 2 with row 1.
    EXPECT_FLOAT_EQ(App().GetChannelReverbMix(1, 0), 0.4f);
    EXPECT_FLOAT_EQ(App().GetChannelReverbMix(2, 1), 0.25f);
    EXPECT_EQ(App().GetChannelReverbMix(9, 0), 0.0f);
    EXPECT_EQ(App().GetReverbEnvironment(), 8);

    // The index wraps by the row count; the row used comes back.
    CReverbPreset preset{};
    // There are two rows, so index 2 wraps to row 0, and -1 further down wraps to the last row, 1.
    // A plain remainder would give -1 there.
    EXPECT_EQ(App().GetReverbPreset(&preset, 2), 0);
    EXPECT_EQ(preset.m_environment, 8u);
    EXPECT_FLOAT_EQ(preset.m_volume, 0.1f);
    EXPECT_FLOAT_EQ(preset.m_decayTime, 0.2f);
    EXPECT_FLOAT_EQ(preset.m_damping, 0.3f);
    EXPECT_EQ(App().GetReverbPreset(&preset, -1), 1);
    // An unknown environment name leaves the number; the values still change.
    EXPECT_EQ(preset.m_environment, 8u);
    EXPECT_FLOAT_EQ(preset.m_volume, 0.4f);
}

TEST_F(AppServices, ReverbQueriesWithoutTablesOrGameAnswerNothing)
{
    EXPECT_EQ(App().ChannelUsesReverb(1), 0);
    EXPECT_EQ(App().GetChannelReverbMix(1, 0), 0.0f);
    CReverbPreset preset{3, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(App().GetReverbPreset(&preset, 5), 0);
    // A game whose REVERB table is missing fills nothing either.
    Game();
    EXPECT_EQ(App().GetReverbPreset(&preset, 5), 0);
    EXPECT_EQ(preset.m_environment, 3u);
    EXPECT_FLOAT_EQ(preset.m_volume, 0.5f);
}

// ---------------------------------------------------------------------------
// Message texts

TEST_F(AppServices, MessageTextsComeFromTheTalkTable)
{
    fixtures::TalkTableWriter tlk;
    const std::pair<uint32_t, std::string> texts[] = {
        {31573, "mode"}, {31574, "exclusive"}, {31575, "close?"}, {37695, "depth?"}, {38128, "depth!"}};
    // An entry's number is its place in the table, so filler entries are added until the next one
    // gets the wanted number. The list must be in ascending order, because next only grows.
    uint32_t next = 0;
    for (const auto& [ref, text] : texts) {
        while (next < ref)
            next = tlk.AddEntry("filler") + 1;
        next = tlk.AddEntry(text) + 1;
    }
    ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
    ASSERT_TRUE(App().m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    // Only one talk table was added, under the male gender. Making the two genders equal lets a
    // lookup for either find it; TearDown sets the female one back.
    FemaleTalkGender = MaleTalkGender;

    EXPECT_STREQ((LPCSTR)App().GetVideoModeErrorText(), "mode");
    EXPECT_STREQ((LPCSTR)App().GetDepthQueryText(), "depth?");
    EXPECT_STREQ((LPCSTR)App().GetDepthWarningText(), "depth!");
    EXPECT_STREQ((LPCSTR)App().GetExclusiveModeText(), "exclusive");
    EXPECT_STREQ((LPCSTR)App().GetCloseQueryText(), "close?");
    EXPECT_EQ(App().GetCloseQueryStyle(), 0x24u);
    // The strings start with a text so that the checks show the call clears them.
    CString a("x"), b("y"), c("z");
    App().GetDiscPromptTexts(a, b, c);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_TRUE(c.IsEmpty());
}

// ---------------------------------------------------------------------------
// Progress display and disc prompt

TEST_F(AppServices, ProgressStartMarksTheStatusAndTheEndResetsIt)
{
    CKelvorDravek& app = App();
    CProgressStatus& status = app.m_progressStatus;
    status.m_progress = 40;
    status.m_total = 100;
    status.m_waitByte = 1;

    // A first argument of 1 starts the display and 0, further down, ends it. The fifth argument
    // lands in m_byte1 both times, 7 and then 9.
    app.DrawProgress(1, 0, 40, 100, 7, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(status.m_showing, 1);
    EXPECT_EQ(status.m_byte1, 7);
    EXPECT_EQ(status.m_progress, 40u);
    // Without a screen there is no display mode: the display ignores it.
    EXPECT_EQ(app.m_cProgressDisplay.m_bActive.load(), 0);

    app.SetProgressRedraw(TRUE);
    EXPECT_EQ(app.m_cProgressDisplay.m_bReactivate.load(), 1);

    // The end clears the counters even though 40 and 100 are passed again, so these arguments do
    // not reach the status.
    app.DrawProgress(0, 0, 40, 100, 9, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(status.m_showing, 0);
    EXPECT_EQ(status.m_progress, 0u);
    EXPECT_EQ(status.m_total, 0u);
    EXPECT_EQ(status.m_waitByte, 0);
    EXPECT_EQ(status.m_value4, 255u);
    EXPECT_EQ(status.m_byte1, 9);
}

// ---------------------------------------------------------------------------
// Network hooks and chat

TEST_F(AppServices, NetworkHooksActOnlyInTheirSession)
{
    CKelvorDravek& app = App();
    CVtxGame& game = Game();
    CGameMessageLayer& layer = app.m_cMessageLayer;

    // These two raise their flags without any session; the joins and progress sends below depend
    // on one.
    app.OnSessionLeft();
    app.OnSessionClosing();
    EXPECT_EQ(layer.m_bSessionLeft.load(), 1);
    EXPECT_EQ(layer.m_bSessionClosing.load(), 1);

    // No session: nothing joins, nothing is sent.
    app.OnPlayerJoined(7, CString("Mira"));
    app.SendProgress();
    EXPECT_EQ(game.m_startPendingFlag.load(), 0);
    EXPECT_EQ(layer.m_nProgressSends, 0);

    // A client in a session: still no join (the host handles it).
    app.m_network.m_sessionActive = TRUE;
    app.OnPlayerJoined(7, CString("Mira"));
    EXPECT_EQ(game.m_startPendingFlag.load(), 0);
    app.SendProgress();
    EXPECT_EQ(layer.m_nProgressSends, 1);
    // A client: a leaving player without a slot changes nothing.
    game.m_multiplayerSettings.characterController[2] = 7;
    app.OnMultiplayerLeave(7);
    EXPECT_EQ(game.m_multiplayerSettings.characterController[2], 7u);

    // The join that was ignored twice above now raises the start flag, so it takes both an active
    // session and the host role.
    app.m_network.m_isHost = TRUE;
    app.OnPlayerJoined(7, CString("Mira"));
    EXPECT_EQ(game.m_startPendingFlag.load(), 1);
    // The permissions are granted beforehand because a state change that reset them would
    // otherwise go unnoticed.
    game.m_multiplayerSettings.playerPermissions[2].SetAllPermissions(1);
    app.OnPlayerStateChanged(7); // the player has no slot in this system
    EXPECT_EQ(game.m_multiplayerSettings.playerPermissions[2].GetPermission(0), 1);

    const BYTE data[] = {0xFF, 'C', 'A'};
    // The hook answers with the message queue's own verdict on the same bytes, so the two calls
    // are compared and no fixed result is expected.
    EXPECT_EQ(app.OnNetworkMessage(data, sizeof(data)), app.m_cMessageQueue.IsPersistentMessage(data, sizeof(data)));
    EXPECT_FALSE(app.ReservedNetworkQuery());
    CString s1, s2, s3;
    app.OnPlayersReset(s1, s2, s3);

    // The session is taken back before TearDown, so that the application is not destroyed as an
    // active host.
    app.m_network.m_sessionActive = FALSE;
    app.m_network.m_isHost = FALSE;
}

TEST_F(AppServices, AHostThatCannotFindItsOwnSlotWhenAPlayerLeavesIsAnAssertionFailure)
{
    // The application is made inside the statement because a death test runs it in a process of
    // its own. The process has to end with code 3 and print the assertion text.
    EXPECT_EXIT(
        {
            CKelvorDravek app;
            app.m_network.m_sessionActive = TRUE;
            app.m_network.m_isHost = TRUE;
            app.OnMultiplayerLeave(3);
        },
        ::testing::ExitedWithCode(3), "Can't find host player slot!");
}

TEST_F(AppServices, ResetChatEmptiesTheLinesAndResetsTheThreeChatScreens)
{
    CKelvorDravek& app = App();
    app.m_cMessageLayer.m_chatBuffer.AddLine(CString("hello"));
    // The screen pointers are still null at this point, so the reset has to pass over them.
    app.ResetChat(); // without screens only the lines go
    EXPECT_TRUE(app.m_cMessageLayer.m_chatBuffer.m_lines.IsEmpty());

    app.m_pScreenWorld = new CZvVtxScreenWorld;
    app.m_pScreenMultiPlayer = new CVtxScreenMultiPlayer;
    app.m_pScreenWorldMap = new CVtxScreenWorldMap;
    // Each counter gets its own non-zero value. The multiplayer screen has two of them, one for
    // the main chat and one for the permissions chat, and both must be reset.
    app.m_pScreenWorld->m_chatLinesShown = 5;
    app.m_pScreenWorldMap->m_nChatLines = 4;
    app.m_pScreenMultiPlayer->m_mainChatCount = 3;
    app.m_pScreenMultiPlayer->m_permissionsChatCount = 2;
    app.m_cMessageLayer.m_chatBuffer.AddLine(CString("again"));
    app.ResetChat();
    EXPECT_TRUE(app.m_cMessageLayer.m_chatBuffer.m_lines.IsEmpty());
    EXPECT_EQ(app.m_pScreenWorld->m_chatLinesShown, 0);
    EXPECT_EQ(app.m_pScreenMultiPlayer->m_mainChatCount, 0);
    EXPECT_EQ(app.m_pScreenMultiPlayer->m_permissionsChatCount, 0);
    EXPECT_EQ(app.m_pScreenWorldMap->m_nChatLines, 0);
}

// ---------------------------------------------------------------------------
// Game state and game screen

TEST_F(AppServices, TheChapterIsTheGlobalVariableOrZero)
{
    CVtxGame& game = Game();
    // The chapter is looked up in the variables at each call and not stored: it follows the
    // adding, the overwriting and the clearing below, and reads 0 whenever the variable is absent.
    EXPECT_EQ(game.GetCurrentChapter(), 0);
    CGameVariable chapter;
    chapter.SetName("CHAPTER");
    chapter.m_intValue = 3;
    ASSERT_TRUE(game.GetVariables()->AddVariable(chapter));
    EXPECT_EQ(game.GetCurrentChapter(), 3);
    chapter.m_intValue = 4; // the same name overwrites
    ASSERT_TRUE(game.GetVariables()->AddVariable(chapter));
    EXPECT_EQ(game.GetCurrentChapter(), 4);
    EXPECT_EQ(game.GetVariables()->FindVariable("chapter")->m_intValue, 4); // names compare without regard to case
    game.GetVariables()->Clear();
    EXPECT_EQ(game.GetCurrentChapter(), 0);

    // A table of two entries takes A and B and refuses the third name. A refused add is reported
    // by the return value alone, so callers have to check it.
    CVariableHash small(2);
    CGameVariable v;
    v.SetName("A");
    EXPECT_TRUE(small.AddVariable(v));
    v.SetName("B");
    EXPECT_TRUE(small.AddVariable(v));
    v.SetName("C");
    EXPECT_FALSE(small.AddVariable(v)); // full
    v.SetName("0123456789012345678901234567890123456789");
    // The name has 40 characters and is cut to the 32 bytes of the field, which leaves no room for
    // a terminator. The length is therefore taken with a bound; strlen would read past the field.
    EXPECT_EQ(strnlen(v.m_name, sizeof(v.m_name)), 32u); // cut to 32, not terminated
}

TEST_F(AppServices, GameScreenDefaultsStoreTheSelectionAndDoNothingElse)
{
    App();
    CVtxScreenMovies screen; // overrides none of the game-screen operations
    // The calls go through the base class, so what answers them is the default operation unless
    // the screen overrides it.
    CGameScreen& base = screen;
    EXPECT_EQ(base.GetUIManager(), &screen.m_manager);
    EXPECT_EQ(screen.m_selectedMember, 0);
    EXPECT_EQ(screen.m_secondMember, -1);
    EXPECT_EQ(screen.m_mainPanelsEnabled, 1);
    base.SetSelectedMember(2);
    base.SetSecondMember(4);
    EXPECT_EQ(screen.m_selectedMember, 2);
    EXPECT_EQ(screen.m_secondMember, 4);
    // These calls must leave the screen as it is; the check of the selected member after them
    // would show a change to the selection.
    base.SpareHook(1, 2);
    base.InvalidateItemSlot(1, -1);
    base.RefreshCharacter(1);
    base.RequestRest();
    base.OnLeave();
    base.OnPartyGoldChanged();
    EXPECT_EQ(base.KeepsAreaMusic(), 0);
    EXPECT_EQ(screen.m_selectedMember, 2);
    // Both outputs start with a value, since the default must clear them and not just leave them
    // alone.
    CString text("kept");
    int32_t value = 7;
    base.GetHandOver(text, value);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(value, 0);
}
