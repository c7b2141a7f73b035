// The frame's construction, the base answers of its slots, the drive aliases
// it reads, the key table it loads, and its screen notices and counters.
#include "dravek/DravekTestFrame.h"

#include "Music.h"
#include "Sound.h"
#include "dsound/Mixer.h"
#include "fixtures/IniWriter.h"
#include "fixtures/MusicSectionWriter.h"
#include "fixtures/SongListWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dravektest;

namespace {

// The music's played bytes as the sound library counted them at its last
// service: it counts what the play cursor passed only when it services the
// stream.
int MusicBytesCounted()
{
    // Only reads the count and does not service the stream, so calling it cannot itself bring the
    // count up to date.
    return SndStreamGetPosition(MusGetStream());
}

// Plays frames of the mixed output by hand (the audio callback is held).
void PlayFrames(int frames)
{
    // Two samples, left and right, for each frame: 64 frames need 128 values.
    std::vector<int16_t> out(2 * static_cast<size_t>(frames));
    platform::MixFrames(out.data(), frames);
}

// A screen of the log that also notes, at its game-start hook, the music's
// counted bytes, and then plays a few frames more.
class MusicNotingScreen : public RecordingScreen {
public:
    using RecordingScreen::RecordingScreen;
    // The count is taken before the extra frames are played. Those frames can only appear in the
    // next screen's count, and only if the music is serviced again in between.
    void OnGameStart() override
    {
        RecordingScreen::OnGameStart();
        m_counted = MusicBytesCounted();
        PlayFrames(kFrames);
    }
    static constexpr int kFrames = 64;
    // Stays at -1 if the hook never ran.
    int m_counted = -1;
};

TEST(DravekConstruction, TimingAndInputDefaultsComeFromTheSystemAtThirtyFramesASecond)
{
    // Has to be set before the frame is built, because the constructor derives its intervals from
    // it.
    g_dwFrameRate = 30;
    TestFrame frame;
    // 500 ms double-click time: 500 x 10 / (10000 / 30) + 1.
    EXPECT_EQ(frame.m_doubleClickInterval, 16u);
    for (const CButtonState& button : frame.m_buttons) {
        EXPECT_EQ(button.m_ticksSincePress, 16u); // the first press is never a double click
        EXPECT_FALSE(button.m_down);
    }
    EXPECT_EQ(frame.m_doubleClickWidth, GetSystemMetrics(SM_CXDOUBLECLK));
    EXPECT_EQ(frame.m_doubleClickHeight, GetSystemMetrics(SM_CYDOUBLECLK));
    // Keyboard delay 1 and speed 31 on this platform: 1 x 15 + 15, 30 / 32 + 1.
    EXPECT_EQ(frame.m_keyRepeatDelay, 30u);
    // 30 / 32 is 0 in whole numbers; the added 1 keeps the repeat rate from being zero.
    EXPECT_EQ(frame.m_keyRepeatRate, 1u);
    EXPECT_EQ(frame.m_leftButtonKey, static_cast<DWORD>(VK_LBUTTON));
    EXPECT_EQ(frame.m_rightButtonKey, static_cast<DWORD>(VK_RBUTTON));

    EXPECT_TRUE(frame.m_fullScreen);
    EXPECT_TRUE(frame.m_requestedFullScreen);
    EXPECT_EQ(frame.m_inactive.load(), 0);
    EXPECT_EQ(frame.m_shuttingDown.load(), 0);
    EXPECT_EQ(frame.m_engineActive.load(), 0);
    EXPECT_EQ(frame.GetCurrentScreen(), nullptr);
    EXPECT_EQ(frame.m_desktopWidth, GetSystemMetrics(SM_CXFULLSCREEN));
    EXPECT_EQ(frame.m_desktopHeight, GetSystemMetrics(SM_CYFULLSCREEN));
    for (const CProfileCounter& counter : frame.m_profileCounters)
        EXPECT_EQ(counter.m_period, 1000u);

    // The main thread is the first registered thread.
    EXPECT_EQ(frame.m_threadCount.load(), 1);
    EXPECT_EQ(frame.m_threadIds[0].load(), GetCurrentThreadId());

    // The NT family: physical memory less 16 MiB.
    EXPECT_EQ(frame.m_platformId, VER_PLATFORM_WIN32_NT);
    // 16777216 is 16 x 1024 x 1024. The subtraction is done in unsigned 32-bit numbers and then
    // read as signed: 256 MiB of memory would leave a budget of 240 MiB.
    EXPECT_EQ(frame.m_dimm.m_memoryBudget,
              static_cast<int32_t>(static_cast<uint32_t>(frame.m_dimm.m_physicalMemory) - 16777216u));
}

// The frame pointer lives exactly as long as the frame, which lets the tests here build one frame
// after another in the same process.
TEST(DravekConstruction, FramePointerIsClearedWhenTheFrameGoes)
{
    {
        TestFrame frame;
        EXPECT_EQ(g_pDravek, &frame);
    }
    EXPECT_EQ(g_pDravek, nullptr);
}

TEST(DravekSlots, EngineAnswersItsOwnNamesAndTexts)
{
    TestFrame frame;
    EXPECT_STREQ((LPCSTR)frame.GetIniFileName(), "Dravek.ini");
    EXPECT_STREQ((LPCSTR)frame.GetKeyFileName(), "Dravek.key");
    EXPECT_STREQ((LPCSTR)frame.GetLogFileName(), "Dravek.log");
    EXPECT_STREQ((LPCSTR)frame.GetErrorFileName(), "Dravek.err");
    EXPECT_STREQ((LPCSTR)frame.GetShortProductName(), "Vshrn");
    EXPECT_TRUE(frame.GetIconResourceName().IsEmpty());
    EXPECT_TRUE(frame.GetReservedText().IsEmpty());
    EXPECT_TRUE(frame.GetListingGameName().IsEmpty());
    EXPECT_EQ(frame.GetCloseQueryStyle(), 36u);
    EXPECT_EQ(frame.GetSoundChannelCount(), 16);
    EXPECT_STREQ((LPCSTR)frame.GetCloseQueryText(), "Do you really want to close without saving?");
    EXPECT_STREQ((LPCSTR)frame.GetVideoModeErrorText(),
                 "Windows video mode not supported, use <ALT-Tab> to switch to Windows.");
    EXPECT_STREQ((LPCSTR)frame.GetDepthQueryText(),
                 "Movies will not play unless the desktop is set at 16-bit color depth.  Continue?");
    EXPECT_STREQ((LPCSTR)frame.GetDepthWarningText(),
                 "Movies will not play unless the desktop is set at 16-bit color depth.  Please switch to 16-bit "
                 "color depth if you want movies to play.");
    EXPECT_STREQ((LPCSTR)frame.GetExclusiveModeText(),
                 "This program Needs to run in \nDirect Draw Exclusive Mode\n\nPlease restart after closing other "
                 "\nDirect Draw programs.");
}

TEST(DravekSlots, EngineKnowsItsFiveResourceTypesAndFallsBackForTheRest)
{
    TestFrame frame;
    struct Case {
        const char* extension;
        USHORT type;
    };
    // Each pair is checked in both directions. The lookup by extension ignores case, so "bam" and
    // "BAM" both give 1000, while the way back gives upper case.
    const Case known[] = {{"TIS", 1003}, {"BAM", 1000}, {"BMP", 1}, {"MOS", 1004}, {"WAV", 4}};
    for (const Case& c : known) {
        SCOPED_TRACE(c.extension);
        CString lower = c.extension;
        lower.MakeLower();
        EXPECT_EQ(frame.GetResourceType(c.extension), c.type);
        EXPECT_EQ(frame.GetResourceType(lower), c.type);
        CString extension;
        frame.GetResourceExtension(c.type, extension);
        EXPECT_STREQ((LPCSTR)extension, c.extension);
    }
    // The fallback depends on the direction: an unknown extension gives type 0, and a type without
    // an extension gives "RES" instead of an empty text.
    EXPECT_EQ(frame.GetResourceType("WED"), 0); // a game type
    EXPECT_EQ(frame.GetResourceType(""), 0);
    CString extension;
    frame.GetResourceExtension(2, extension); // movies have no extension
    EXPECT_STREQ((LPCSTR)extension, "RES");
}

TEST(DravekSlots, ToggleFullScreenFlipsBothFlags)
{
    TestFrame frame;
    // The return value is the new state, not the old one: a frame starts in full screen, so the
    // first call answers false and the second true.
    EXPECT_FALSE(frame.ToggleFullScreen());
    EXPECT_FALSE(frame.m_fullScreen);
    EXPECT_FALSE(frame.m_requestedFullScreen);
    EXPECT_TRUE(frame.ToggleFullScreen());
    EXPECT_TRUE(frame.m_requestedFullScreen);
}

// The aliases in list order as "name=path;path".
std::vector<std::string> ListAliases(const CDriveAliasList& list)
{
    std::vector<std::string> out;
    POSITION pos = list.GetHeadPosition();
    while (pos != nullptr) {
        // GetNext returns the current entry and moves pos on, and pos becomes null after the last
        // one, which ends the loop.
        auto* pAlias = static_cast<CDriveAlias*>(list.GetNext(pos));
        std::string text = (LPCSTR)pAlias->m_name;
        text += "=";
        POSITION p = pAlias->m_paths.GetHeadPosition();
        bool first = true;
        while (p != nullptr) {
            if (!first)
                text += ";";
            text += (LPCSTR)pAlias->m_paths.GetNext(p);
            first = false;
        }
        out.push_back(text);
    }
    return out;
}

TEST(DravekAliases, HardDiscAndDiscKeysBecomeLowerCaseAliases)
{
    fixtures::TempFolder folder(true);
    // The keys skip from CD1 to CD3 on purpose: a gap in the disc numbers must not end the
    // reading.
    fixtures::IniWriter()
        .Section("Alias")
        .Set("HD0:", "C:\\Game")
        .Set("CD1:", "D:\\;E:\\")
        .Set("CD3:", "F:\\Disc3")
        .WriteTo(folder / "Dravek.ini");
    TestFrame frame;
    frame.ReadAliases();
    // Names and paths are lower-cased and end in a backslash, which is added where the file has
    // none: "C:\Game" becomes "c:\game\". A semicolon separates several paths of one alias.
    EXPECT_EQ(ListAliases(frame.m_driveAliasList),
              (std::vector<std::string>{"hd0:\\=c:\\game\\", "cd1:\\=d:\\;e:\\", "cd3:\\=f:\\disc3\\"}));
    CString resolved;
    // The alias is replaced by a path and the rest of the name is kept. Of the two paths of cd1,
    // the result here uses the first.
    ASSERT_TRUE(frame.m_driveAliasList.ResolveFileName("cd1:\\movies\\x.bif", resolved));
    EXPECT_STREQ((LPCSTR)resolved, "d:\\movies\\x.bif");
}

TEST(DravekAliases, WithoutHardDiscKeyTheOnlyAliasIsTheCurrentFolderAndDiscKeysAreIgnored)
{
    fixtures::TempFolder folder(true);
    // A disc key without HD0, so that the test shows it being ignored and not merely absent.
    fixtures::IniWriter().Section("Alias").Set("CD1:", "D:\\").WriteTo(folder / "Dravek.ini");
    TestFrame frame;
    frame.ReadAliases();
    EXPECT_EQ(ListAliases(frame.m_driveAliasList), (std::vector<std::string>{"path:\\=.\\"}));
    // Filled beforehand to show that a failed lookup leaves the caller's string as it was.
    CString resolved = "untouched";
    EXPECT_FALSE(frame.m_driveAliasList.ResolveFileName("hd0:\\dialog.tlk", resolved));
    EXPECT_STREQ((LPCSTR)resolved, "untouched");
}

TEST(DravekAliases, AliasesAreNotReadOnceTheResourceThreadRuns)
{
    fixtures::TempFolder folder(true);
    fixtures::IniWriter().Section("Alias").Set("HD0:", "C:\\Game").WriteTo(folder / "Dravek.ini");
    TestFrame frame;
    // The flag alone stands for a running resource thread; none is started here. The file holds a
    // good HD0 key, so an empty list can only mean that the reading was skipped.
    frame.m_resourceThreadStarted.store(1);
    frame.ReadAliases();
    EXPECT_TRUE(frame.m_driveAliasList.IsEmpty());
}

TEST(DravekResources, BadKeyFileIsAnAssertion)
{
    fixtures::TempFolder folder(true);
    folder.WriteFile("Dravek.key", "KEY V2  "); // wrong version, and short
    // The frame is built inside the child process. If the bad file were accepted, the exit with
    // code 0 would end the child and fail the test, since code 3 is expected.
    EXPECT_EXIT(
        {
            TestFrame frame;
            frame.InitResources();
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "Error initializing key table, bad key file");
}

TEST(DravekScreens, GameNoticesReachEveryScreenInListOrder)
{
    // Songs S0 and S1 of one section each; song 0 is no song to the mixer.
    fixtures::TempFolder dir(true);
    // Each song has its text file in the music folder and its sound in a folder of its own, named
    // after the song and the section: song S1 with section A is read from music/S1/S1A.acm.
    for (const std::string name : {"S0", "S1"}) {
        fixtures::SongFileText song;
        song.name = name;
        song.sections = {fixtures::SongSectionLine{"A", {}, {}}};
        dir.WriteFile("music/" + name + ".mus", fixtures::SongFileTextOf(song));
        dir.WriteFile("music/" + name + "/" + name + "A.acm", fixtures::MusicSection(std::vector<int16_t>(4096, 1)));
    }
    dir.WriteFile("music/songlist.txt", fixtures::SongListText({"S0.mus", "S1.mus"}));
    // Set before the mixer starts. With the callback held, sound advances only through PlayFrames,
    // so the counts below do not depend on timing.
    platform::HoldAudioCallback(true);

    CallLog log;
    TestFrame frame;
    frame.m_audioMixer.StartUp(nullptr, 12, 21);
    ASSERT_TRUE(frame.m_audioMixer.IsMusicStarted());
    frame.m_audioMixer.SetMusicFolder("./music/");
    ASSERT_TRUE(frame.m_audioMixer.LoadSongList("songlist.txt"));
    // Starts S1, the second entry of the list.
    frame.m_audioMixer.StartSong(1, 1);
    ASSERT_NE(MusGetStream(), nullptr);
    MusicNotingScreen a(&log, "A");
    MusicNotingScreen b(&log, "B");
    frame.AddEngine(&a);
    frame.AddEngine(&b);
    // These frames are played but not yet serviced, so the count read next does not include them.
    PlayFrames(MusicNotingScreen::kFrames);
    const int counted = MusicBytesCounted();
    frame.NotifyGameStarted();
    frame.NotifyGameEnded();
    // Each notice goes through the whole list before the next one is sent, in the order in which
    // the screens were added.
    EXPECT_EQ(log, (CallLog{"A:OnGameStart", "B:OnGameStart", "A:OnGameEnd", "B:OnGameEnd"}));
    // The music is serviced before each screen's game-started hook: each
    // hook finds the frames played before it counted.
    EXPECT_GT(a.m_counted, counted);
    // Screen A's hook played 64 more frames. A single service ahead of the loop would give both
    // screens the same count, so a larger one for B shows a service between the two hooks.
    EXPECT_GT(b.m_counted, a.m_counted);
    // The mixer is shut down while the callback is still held, and only then is the callback
    // released for later tests.
    frame.m_audioMixer.ShutDown();
    platform::HoldAudioCallback(false);
}

// A counter is full when its two accumulators together reach the period. 300 + 700 = 1000 is full:
// the percentage is 300 x 100 / 1000 = 30 and both accumulators start again at 0. 300 + 699 = 999
// is one short, so that counter keeps its sums and its percentage stays 0.
TEST(DravekStatistics, CounterTakesItsPercentageOnceItsPeriodIsFull)
{
    TestFrame frame;
    frame.m_profileCounters[0].m_accumulator1 = 300;
    frame.m_profileCounters[0].m_accumulator2 = 700;
    frame.m_profileCounters[1].m_accumulator1 = 300;
    frame.m_profileCounters[1].m_accumulator2 = 699;
    frame.m_profileCounters[2].m_period = 0; // an empty period never divides by zero
    frame.UpdateStatistics();
    EXPECT_EQ(frame.m_profileCounters[0].m_percentage, 30u);
    EXPECT_EQ(frame.m_profileCounters[0].m_accumulator1, 0u);
    EXPECT_EQ(frame.m_profileCounters[0].m_accumulator2, 0u);
    EXPECT_EQ(frame.m_profileCounters[1].m_percentage, 0u);
    EXPECT_EQ(frame.m_profileCounters[1].m_accumulator1, 300u);
    EXPECT_EQ(frame.m_profileCounters[2].m_percentage, 0u);
}

} // namespace
