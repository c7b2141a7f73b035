// The program settings: ReadOptions bounds, WriteOptions and its order
// against the screens' shut-down, the soft-blit setters, the played movies,
// and the game's file names and slots.
#include "app/CKelvorDravek.h"

#include "area/CPathSearch.h"
#include "game/CVtxGame.h"
#include "animation/ObjAnimation.h"

#include "backend/TestHooks.h"
#include "fixtures/IniWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The leading ".\\" ties the name to the current folder, which the fixture makes its temporary
// one. The Windows profile calls look for a bare file name in the Windows folder instead.
const char kIni[] = ".\\Vesharn.ini";

// The default fallback, -12345, is a number no test here stores, so a missing key fails an
// equality check instead of passing for a stored 0.
int ReadKey(const char* key, int fallback = -12345, const char* section = "Program Options")
{
    // The profile call returns an unsigned value; the cast turns the fallback, or a stored
    // negative, back into a signed number.
    return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, kIni));
}

// Reads the value as text with a marker for "absent", so a key stored as 0 still counts as
// present.
bool HasKey(const char* key, const char* section = "Program Options")
{
    char value[64];
    GetPrivateProfileStringA(section, key, "<none>", value, sizeof(value), kIni);
    return std::string(value) != "<none>";
}

// Gives the raw bytes, for checks on the order of entries that the profile calls cannot answer. A
// file that does not open gives an empty string.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The application with a game-state object but without Init (no key file,
// screens or talk tables needed); the settings file holds what is given.
class KelvorDravekOptions : public ::testing::Test {
protected:
    // The settings go to disk before the application is constructed, because the constructor
    // already reads some of them. Call this before touching m_app.
    void Start(fixtures::IniWriter ini = fixtures::IniWriter())
    {
        ini.Section("Program Options");
        ASSERT_TRUE(ini.WriteTo(m_dir / "Vesharn.ini"));
        m_app = std::make_unique<CKelvorDravek>();
        // Construction leaves this pointer null and Init does not run here, so the test supplies
        // the object whose m_options the settings are read into.
        m_app->m_pVtxGame = new CVtxGame;
    }
    // The application goes while its folder is still the current one. The mirror flag and the
    // recorded message boxes are process-wide, so they are put back for the next test.
    void TearDown() override
    {
        m_app.reset();
        g_bSpriteMirror = 1;
        testhooks::TakeShownBoxes();
    }

    // Declared before m_app, so the folder is entered first and left last: members are destroyed
    // in reverse order.
    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
};

// A screen that records, when it is shut down, whether the options were
// already in the settings file.
class ShutdownProbe : public CEngineScreen {
public:
    // Looks at the file at the moment of the call. Start never stores this key, so finding it
    // means the options have been written by then.
    void OnShutdown() override { m_optionsWritten = HasKey("Maximum Frame Rate"); m_shutDown = true; }
    bool m_optionsWritten = false;
    bool m_shutDown = false;
};

} // namespace

// A value outside its range is replaced by the setting's default, not moved to the nearest bound:
// music volume 101 becomes 30, not 100.
TEST_F(KelvorDravekOptions, ReadingAppliesTheBounds)
{
    struct Case {
        const char* key;
        int stored;
        int expected;
        int CGameOptions::*field; // null: a display-mode byte
    };
    // For the tooltips 99 is kept and 100 falls back to 45, yet the largest int is accepted as a
    // value of its own. The volumes keep both ends, 0 and 100.
    const Case cases[] = {
        {"Tooltips", 2147483647, 2147483647, &CGameOptions::m_tooltips},
        {"Tooltips", 100, 45, &CGameOptions::m_tooltips},
        {"Tooltips", -1, 45, &CGameOptions::m_tooltips},
        {"Tooltips", 99, 99, &CGameOptions::m_tooltips},
        {"Volume Music", 101, 30, &CGameOptions::m_musicVolume},
        {"Volume Music", 100, 100, &CGameOptions::m_musicVolume},
        {"Volume Music", -1, 30, &CGameOptions::m_musicVolume},
        {"Volume Movie", 101, 80, &CGameOptions::m_movieVolume},
        {"Volume Voices", 0, 0, &CGameOptions::m_voiceVolume},
        {"Volume Ambients", 250, 80, &CGameOptions::m_ambientVolume},
        {"Volume SFX", 55, 55, &CGameOptions::m_soundEffectVolume},
        {"Translucent Shadows", 0, 0, &CGameOptions::m_translucentShadows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + std::to_string(c.stored));
        fixtures::IniWriter ini;
        ini.Section("Program Options").Set(c.key, c.stored);
        Start(ini);
        m_app->ReadOptions();
        EXPECT_EQ(m_app->m_pVtxGame->m_options.*c.field, c.expected);
        // Ends this row's application before the next Start. Assigning over it would construct the
        // new one while the old one still lived, and both use the same global application pointer.
        m_app.reset();
    }
}

// Gamma is kept from 0 to 5 and brightness from 0 to 40. Outside that each becomes 0, so 6/41
// gives 0/0 while 5/40 stays.
TEST_F(KelvorDravekOptions, GammaAndBrightnessGoToTheMainDisplayModeWithinBounds)
{
    struct Case {
        int gamma, brightness, expectedGamma, expectedBrightness;
    };
    const Case cases[] = {{6, 41, 0, 0}, {5, 40, 5, 40}, {-1, -1, 0, 0}, {3, 12, 3, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gamma) + "/" + std::to_string(c.brightness));
        fixtures::IniWriter ini;
        ini.Section("Program Options").Set("Gamma Correction", c.gamma).Set("Brightness Correction", c.brightness);
        Start(ini);
        m_app->ReadOptions();
        CDisplayMode* mode = m_app->m_display.GetDisplayMode(0);
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->m_gammaCorrection, c.expectedGamma);
        EXPECT_EQ(mode->m_brightnessCorrection, c.expectedBrightness);
        m_app.reset();
    }
}

TEST_F(KelvorDravekOptions, ReadingSetsTheSpriteMirrorAndPassesTheVolumesOn)
{
    fixtures::IniWriter ini;
    ini.Section("Program Options").Set("Sprite Mirror", 0).Set("Volume Voices", 40).Set("Volume SFX", 60);
    Start(ini);
    // Init has not run, so the mixer is started by hand. This comes before ReadOptions, so that
    // the channels are there when the volumes are passed on.
    m_app->m_audioMixer.StartUp(nullptr, 12, m_app->GetSoundChannelCount());
    m_app->ReadOptions();
    EXPECT_EQ(g_bSpriteMirror.load(), 0);
    // The volumes read reach the mixer's channels: a voice and an effect.
    EXPECT_EQ(m_app->m_audioMixer.GetChannel(0)->GetVolume(), 40);
    EXPECT_EQ(m_app->m_audioMixer.GetChannel(2)->GetVolume(), 60);
    m_app->m_audioMixer.ShutDown();

    // Without the key the flag keeps its current value.
    m_app.reset();
    Start();
    // Set after construction and to 0, the opposite of the value TearDown restores, so a reader
    // that fell back to a fixed 1 would be noticed.
    g_bSpriteMirror = 0;
    m_app->ReadOptions();
    EXPECT_EQ(g_bSpriteMirror.load(), 0);
}

TEST_F(KelvorDravekOptions, AnOrdinaryCloseWritesTheOptionsBeforeAnyScreenShutsDown)
{
    Start();
    ShutdownProbe probe;
    m_app->AddEngine(&probe);
    // The settings file has no full-screen key, and the application then starts as full screen, in
    // which the window position is not written. Both flags are cleared to get the windowed case.
    m_app->m_fullScreen = FALSE;
    m_app->m_requestedFullScreen = FALSE;
    m_app->m_windowX = 33;
    m_app->m_windowY = 44;

    // Line -1 with null texts is the ordinary close; a real line number with a file and a text, as
    // in the next test, is an assertion.
    m_app->ShutDown(-1, nullptr, nullptr);

    EXPECT_TRUE(probe.m_shutDown);
    EXPECT_TRUE(probe.m_optionsWritten);
    EXPECT_EQ(ReadKey("Screen Position X"), 33);
    EXPECT_EQ(ReadKey("Screen Position Y"), 44);
    EXPECT_EQ(ReadKey("Maximum Frame Rate"), static_cast<int>(g_dwFrameRate));
    // ReadOptions was never called, so these are the values a new game-state object starts with.
    // They equal the defaults used for out-of-range settings.
    EXPECT_EQ(ReadKey("Tooltips"), 45);
    EXPECT_EQ(ReadKey("Volume Music"), 30);
    EXPECT_TRUE(testhooks::TakeShownBoxes().empty());
}

// The screens are still shut down, but the options are skipped and one box is shown.
TEST_F(KelvorDravekOptions, AnAssertionShutDownWritesNoOptions)
{
    Start();
    ShutdownProbe probe;
    m_app->AddEngine(&probe);

    m_app->ShutDown(12, "source.cpp", "broken");

    EXPECT_TRUE(probe.m_shutDown);
    EXPECT_FALSE(probe.m_optionsWritten);
    // The probe alone would not prove this: its flag also stays false if the options are written
    // after the screens. Hence the second look at the file once the shut-down is over.
    EXPECT_FALSE(HasKey("Maximum Frame Rate"));
    EXPECT_FALSE(HasKey("Tooltips"));
    const auto boxes = testhooks::TakeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Assertion");
}

TEST_F(KelvorDravekOptions, FullScreenLeavesTheWindowPositionAlone)
{
    fixtures::IniWriter ini;
    ini.Section("Program Options").Set("Screen Position X", 5).Set("Screen Position Y", 6);
    // The stored 5 and 6 differ from the 100 and 200 set below, so a write of the position would
    // show.
    Start(ini);
    m_app->m_fullScreen = TRUE;
    m_app->m_windowX = 100;
    m_app->m_windowY = 200;
    m_app->WriteOptions();
    EXPECT_EQ(ReadKey("Screen Position X"), 5);
    EXPECT_EQ(ReadKey("Screen Position Y"), 6);
}

TEST_F(KelvorDravekOptions, TheSoftBlitSwitchesAreWrittenInTheirOrder)
{
    Start();
    // One switch is on and the others are off, so the expected 1 has to come from this field.
    m_app->m_display.m_softwareBlitter.m_softSrcKeyBlt = 1;
    m_app->WriteOptions();

    const std::string text = FileText(m_dir / "Vesharn.ini");
    // The "=" in each entry keeps SoftBlt from matching inside SoftBltFast, and SoftSrcKeyBlt
    // inside SoftSrcKeyBltFast.
    const char* order[] = {"SoftSrcKeyBltFast=0", "SoftBltFast=0", "SoftSrcKeyBlt=1", "SoftBlt=0",
                           "SoftMirrorBlt=0"};
    size_t last = 0;
    for (const char* entry : order) {
        SCOPED_TRACE(entry);
        const size_t at = text.find(entry, last);
        ASSERT_NE(at, std::string::npos);
        // The next search starts behind this entry, so one that stands earlier in the file is
        // reported as not found, just like a missing one.
        last = at + 1;
    }
}

TEST_F(KelvorDravekOptions, WithoutACurrentScreenTheMainDisplayModeGivesGammaAndBrightness)
{
    fixtures::IniWriter ini;
    ini.Section("Program Options").Set("Gamma Correction", 4).Set("Brightness Correction", 20);
    Start(ini);
    m_app->ReadOptions();
    // Guards the case under test: no engine was started, so there is no current screen whose
    // display mode could supply the two values.
    ASSERT_EQ(m_app->GetCurrentScreen(), nullptr);
    m_app->WriteOptions();
    EXPECT_EQ(ReadKey("Gamma Correction"), 4);
    EXPECT_EQ(ReadKey("Brightness Correction"), 20);
}

TEST_F(KelvorDravekOptions, ReadThenWriteKeepsEveryValue)
{
    fixtures::IniWriter ini;
    // The values lie inside their bounds, since others would come back as defaults. The volumes
    // run from 1 to 5 without a repeat, so two exchanged keys would be noticed.
    ini.Section("Program Options")
        .Set("Tooltips", 12)
        .Set("Translucent Shadows", 0)
        .Set("Sprite Mirror", 0)
        .Set("Path Search Nodes", 8000)
        .Set("Volume Movie", 1)
        .Set("Volume Music", 2)
        .Set("Volume Voices", 3)
        .Set("Volume Ambients", 4)
        .Set("Volume SFX", 5);
    Start(ini);
    m_app->ReadOptions();
    m_app->WriteOptions();
    EXPECT_EQ(ReadKey("Tooltips"), 12);
    EXPECT_EQ(ReadKey("Translucent Shadows"), 0);
    EXPECT_EQ(ReadKey("Sprite Mirror"), 0);
    EXPECT_EQ(ReadKey("Path Search Nodes"), 8000);
    EXPECT_EQ(ReadKey("Volume Movie"), 1);
    EXPECT_EQ(ReadKey("Volume Music"), 2);
    EXPECT_EQ(ReadKey("Volume Voices"), 3);
    EXPECT_EQ(ReadKey("Volume Ambients"), 4);
    EXPECT_EQ(ReadKey("Volume SFX"), 5);
}

// The test never calls WriteOptions, so the keys it reads were written by the setters themselves.
// The second round with FALSE shows that the request is stored as given and not merely raised.
TEST_F(KelvorDravekOptions, TheSettersStoreTheSwitchAndTheRequestAndWriteAtOnce)
{
    Start();
    CSoftwareBlitter& blitter = m_app->m_display.m_softwareBlitter;
    struct Case {
        const char* key;
        void (CKelvorDravek::*setter)(BOOL, BOOL);
        BYTE CSoftwareBlitter::*field;
    };
    // Each row ties a key to its own setter and field through member pointers, so a setter that
    // changed a neighbour's field would fail its row.
    const Case cases[] = {
        {"SoftBlt", &CKelvorDravek::SetSoftBlt, &CSoftwareBlitter::m_softBlt},
        {"SoftBltFast", &CKelvorDravek::SetSoftBltFast, &CSoftwareBlitter::m_softBltFast},
        {"SoftMirrorBlt", &CKelvorDravek::SetSoftMirrorBlt, &CSoftwareBlitter::m_softMirrorBlt},
        {"SoftSrcKeyBlt", &CKelvorDravek::SetSoftSrcKeyBlt, &CSoftwareBlitter::m_softSrcKeyBlt},
        {"SoftSrcKeyBltFast", &CKelvorDravek::SetSoftSrcKeyBltFast, &CSoftwareBlitter::m_softSrcKeyBltFast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        (m_app.get()->*c.setter)(TRUE, TRUE);
        EXPECT_EQ(blitter.*c.field, 1);
        EXPECT_EQ(blitter.m_reInitialize.load(), 1);
        EXPECT_EQ(ReadKey(c.key), 1);
        (m_app.get()->*c.setter)(FALSE, FALSE);
        EXPECT_EQ(blitter.*c.field, 0);
        EXPECT_EQ(blitter.m_reInitialize.load(), 0);
        EXPECT_EQ(ReadKey(c.key), 0);
    }
}

TEST_F(KelvorDravekOptions, BitsPerPixelIsWrittenAsOneOfTheThreeDepths)
{
    Start();
    // A depth other than 16, 24 or 32 is written as 16, so 8 and 15 both give 16.
    const int cases[][2] = {{16, 16}, {24, 24}, {32, 32}, {8, 16}, {15, 16}};
    for (const auto& c : cases) {
        m_app->WriteBitsPerPixel(c[0]);
        EXPECT_EQ(ReadKey("BitsPerPixel"), c[1]) << c[0];
    }
}

TEST_F(KelvorDravekOptions, PlayedMoviesAreMarkedInTheirSection)
{
    Start();
    m_app->MarkMoviePlayed(CResourceName("intro"));
    EXPECT_EQ(ReadKey("INTRO", 0, "Movies"), 1);

    // The key table holds no movie, so nothing is listed, also for a key
    // whose value is 0.
    WritePrivateProfileStringA("Movies", "ENDING", "0", kIni);
    // The caller owns the returned list, and an empty result is still a list, not null.
    std::unique_ptr<CStringList> movies(m_app->GetPlayedMovies());
    ASSERT_NE(movies, nullptr);
    EXPECT_EQ(movies->GetCount(), 0);
}

TEST_F(KelvorDravekOptions, TheGameAnswersItsFileNamesAndSlots)
{
    Start();
    EXPECT_STREQ(m_app->GetIniFileName(), ".\\Vesharn.ini");
    EXPECT_STREQ(m_app->GetKeyFileName(), ".\\Dravek.key");
    EXPECT_STREQ(m_app->GetLogFileName(), ".\\Vesharn.log");
    EXPECT_STREQ(m_app->GetErrorFileName(), ".\\Vesharn.err");
    EXPECT_TRUE(m_app->GetReservedText().IsEmpty());
    // Differs from the style set at construction, 0x24, so the getter must return the field.
    m_app->m_dwCloseQueryStyle = 0x31;
    EXPECT_EQ(m_app->GetCloseQueryStyle(), 0x31u);
}

TEST_F(KelvorDravekOptions, TheTickRunsTheMessageQueueOnlyWhileActive)
{
    // A message that counts its runs.
    struct CountingMessage : CMessage {
        // The counter lives outside the message, so it can still be read after the queue has
        // dropped the message.
        explicit CountingMessage(int* pRuns) : CMessage(-1, -1), m_pRuns(pRuns) {}
        void Run() override { ++*m_pRuns; }
        int* m_pRuns;
    };

    Start();
    int runs = 0;
    m_app->m_cMessageQueue.Queue(new CountingMessage(&runs));
    // A message queued while the application is inactive is kept, not lost: the first active tick
    // runs it once and takes it off the queue.
    m_app->m_inactive = 1;
    m_app->UpdateTick();
    EXPECT_EQ(runs, 0);

    m_app->m_inactive = 0;
    m_app->UpdateTick();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(m_app->m_cMessageQueue.m_list.IsEmpty());
}

TEST_F(KelvorDravekOptions, ThePathSearchNodeLimitIsBounded)
{
    // Both ends, 1000 and 32000, are kept. Anything beyond either end becomes 1000, so 32001 drops
    // to the lower bound.
    const int cases[][2] = {{4000, 4000}, {1000, 1000}, {32000, 32000}, {999, 1000}, {32001, 1000}, {-5, 1000}};
    for (const auto& c : cases) {
        fixtures::IniWriter ini;
        ini.Section("Program Options").Set("Path Search Nodes", c[0]);
        // Start is not needed, as ReadNodeLimit is static and takes the settings file's name.
        ASSERT_TRUE(ini.WriteTo(m_dir / "Vesharn.ini"));
        EXPECT_EQ(CPathSearch::ReadNodeLimit(kIni), c[1]) << c[0];
        EXPECT_EQ(CPathSearch::s_nodeMaxPriority, c[1]);
        // The other limits are integer fractions of the one read: 4000 gives 1000 here, then 400
        // and 2000.
        EXPECT_EQ(CPathSearch::s_nodeBudgetPriority, c[1] / 4);
        EXPECT_EQ(CPathSearch::s_nodeBudgetNormal, c[1] / 10);
        EXPECT_EQ(CPathSearch::s_nodeMaxNormal, c[1] / 2);
    }
    // A missing key gives 4000, unlike a stored value out of range, which gives 1000.
    ASSERT_TRUE(fixtures::IniWriter().WriteTo(m_dir / "Vesharn.ini"));
    EXPECT_EQ(CPathSearch::ReadNodeLimit(kIni), 4000);
}
