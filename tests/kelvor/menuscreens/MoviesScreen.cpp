// The movie list screen on its "GUIMOVIE" layout: which seen movies are
// listed, choosing a line, playing the chosen movie and the credits through
// the projector and coming back, and Done.
//
// The movies lie in an archive on the hard-disc alias; no display is set up
// for the projector, so the player stops each movie at its first step. The
// layout, its cells and fonts, the table "MoviDesc" and the talk table are
// loose files. The movie screen draws into a display mode that records its
// fills; the options screen Done returns to is a stand-in that stays put.
#include "menuscreens/VtxScreenMovies.h"

#include "frame/DkDriveAlias.h"
#include "game/CVtxGame.h"
#include "menuscreens/VtxScreenOptions.h"
#include "screen/ckelvorprojector.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"

#include "fixtures/ArchiveWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/MovieWriter.h"
#include "fixtures/MoviesLayoutWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "kelvor/menuscreens/MusicRig.h"
#include "kelvor/screen/ScreenRig.h"
#include "kelvor/ui/UITestSupport.h"
#include "platform/DDrawFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using fixtures::KeyFileWriter;

// The movies in the archive (and so in the key table as movies).
const char* const kArchiveMovies[] = {"INTRO", "HARBOUR", "NODESC", "BLANK", "ZEROED", "CREDITS"};

// Descriptions by talk-table reference; 102 is an empty text.
constexpr uint32_t kIntroText = 100;
constexpr uint32_t kHarbourText = 101;
constexpr uint32_t kBlankText = 102;
const char* const kIntroDescription = "The ship leaves port";
const char* const kHarbourDescription = "Night falls on the harbour";

constexpr int kScreenW = 1280;
constexpr int kScreenH = 800;

// A display mode that records what it is asked to fill.
class FillRecordingMode : public uitest::TableMode<1> {
public:
    BOOL FillSurface(int nSurface, COLORREF color) override
    {
        m_fills.emplace_back(nSurface, color);
        return TableMode::FillSurface(nSurface, color);
    }
    std::vector<std::pair<int, COLORREF>> m_fills;
};

// The options screen Done leads to: it stays put when shown.
class OptionsStandIn : public CVtxScreenOptions {
public:
    void OnActivate() override {}
    void OnDeactivate() override {}
};

class MoviesScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(uitest::StartApp(m_dir, m_app));
        ASSERT_NO_FATAL_FAILURE(WriteResources());
        WriteTalkTable();
        // The rule tables ("MoviDesc") are read when the game-state object
        // is made.
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_app->m_pVtxCursor = new CVtxCursor;
        // The projector plays only in full screen at this desktop depth.
        m_app->m_fullScreen = TRUE;

        ASSERT_NO_FATAL_FAILURE(uitest::OpenDirectDraw(m_dd));
        m_back = ddtest::MakeSurface(m_dd, kScreenW, kScreenH, ddtest::k565);
        ASSERT_NE(m_back, nullptr);
        m_mode.m_table[0] = m_back;
        m_mode.ReadPixelFormat(ddtest::PixelFormatOf(ddtest::k565));

        // The application owns and deletes its screens.
        m_app->m_pKelvorProjector = new CKelvorProjector;
        m_app->m_pKelvorProjector->m_videoMode = nullptr;
        m_app->m_pScreenOptions = new OptionsStandIn;
        m_app->m_pScreenOptions->m_videoMode = nullptr;
        m_app->m_pScreenMovies = new CVtxScreenMovies;
        Movies().m_videoMode = &m_mode;
        Movies().OnStartup();
        ASSERT_NE(Movies().m_manager.GetPanel(fixtures::kMoviesPanel), nullptr);
    }
    void TearDown() override
    {
        if (m_app == nullptr)
            return;
        if (m_app->GetCurrentScreen() == &Projector())
            Projector().OnDeactivate();
        m_app->m_pCurrentScreen.store(nullptr);
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
        m_app.reset();
        uitest::ReleaseDirectDraw(m_dd, {m_back});
    }

    // The movie archive on the hard-disc alias, the screen's layout files and
    // "MoviDesc" as loose files, all in one key table.
    void WriteResources()
    {
        m_dir.WriteFile("hd/.keep", "x");
        const std::string alias = "hd0:=" + fixtures::WindowsPathOf(m_dir / "hd") + "\\";
        ASSERT_TRUE(m_app->m_driveAliasList.Add(new CDriveAlias(alias.c_str())));
        fixtures::ArchiveWriter archive;
        KeyFileWriter key;
        uint32_t n = 0;
        for (const char* name : kArchiveMovies) {
            archive.AddFile(fixtures::MovieWriter().End().Bytes(), CKelvorProjector::kMovieType);
            key.AddResource(name, CKelvorProjector::kMovieType, KeyFileWriter::ArchiveLocator(0, n++));
        }
        ASSERT_TRUE(archive.WriteTo(m_dir / "hd/data/movies.bif"));
        key.AddArchive("data\\movies.bif", static_cast<uint32_t>(archive.Bytes().size()));

        std::vector<fixtures::DemoScreens::File> files = fixtures::MoviesLayoutFiles();
        // "MISSING" has a description but is not a movie of the key table.
        files.push_back({"MoviDesc", 1012, "MoviDesc.2da",
                         fixtures::MovieDescriptionTable({{"INTRO", kIntroText},
                                                          {"HARBOUR", kHarbourText},
                                                          {"BLANK", kBlankText},
                                                          {"ZEROED", kIntroText},
                                                          {"MISSING", kHarbourText}})});
        for (const auto& f : files) {
            key.AddResource(f.name, f.type, KeyFileWriter::FolderLocator(0));
            m_dir.WriteFile("override/" + f.file, f.bytes);
        }
        ASSERT_TRUE(key.WriteTo(m_dir / "Dravek.key"));
        ASSERT_TRUE(m_app->m_dimm.AddIndexedFolder(".\\override\\", FALSE));
        ASSERT_TRUE(m_app->m_dimm.LoadKeyTable(".\\Dravek.key"));
        m_app->m_dimm.SetMemoryBudget(100000000);
    }
    void WriteTalkTable()
    {
        fixtures::TalkTableWriter tlk;
        std::map<uint32_t, std::string> texts = fixtures::MoviesTexts();
        texts[kIntroText] = kIntroDescription;
        texts[kHarbourText] = kHarbourDescription;
        texts[kBlankText] = "";
        tlk.AddTexts(texts);
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    }
    // The settings file with its [Movies] section (none when empty).
    void WriteSeen(const std::vector<std::pair<std::string, int>>& movies)
    {
        fixtures::IniWriter ini;
        ini.Section("Program Options").Set("Full Screen", 0);
        if (!movies.empty())
            ini.Section("Movies");
        for (const auto& movie : movies)
            ini.Set(movie.first, movie.second);
        ASSERT_TRUE(ini.WriteTo(m_dir / "Vesharn.ini"));
    }
    // INTRO and HARBOUR are listed; between them, entries that are not.
    void WriteMixedSeen()
    {
        WriteSeen({{"INTRO", 1}, {"ZEROED", 0}, {"NODESC", 1}, {"MISSING", 1}, {"BLANK", 1}, {"HARBOUR", 1}});
    }
    // Opens the screen as the options screen does.
    void Enter()
    {
        Movies().SetupList(0);
        m_app->m_pCurrentScreen.store(&Movies());
        Movies().OnActivate();
    }
    // Draw steps of the projector until it has nothing more to play, then
    // the tick that goes back.
    void PlayOut()
    {
        for (int i = 0; i < 10 && !Projector().m_finished; ++i)
            Projector().Render();
        Projector().UpdateAsync();
    }
    // Clicks line n of the list.
    void ClickLine(int32_t n)
    {
        CUIControlTextArea* pList = List();
        const fixtures::LayoutRect panel = fixtures::MoviesPanelRect();
        const int32_t pitch = pList->m_nLinePitch;
        screenrig::ClickAt(Movies(), {panel.x + pList->m_nX + 10, panel.y + pList->m_nY + n * pitch + pitch / 2});
    }
    COLORREF LineColour(int32_t n)
    {
        COLORREF rgb = 0;
        EXPECT_TRUE(List()->GetStringColor(n, rgb)) << "no line " << n;
        return rgb;
    }
    std::vector<std::string> Listed()
    {
        std::vector<std::string> names;
        CStringList* pList = Movies().m_pSeenMovies;
        for (POSITION pos = pList != nullptr ? pList->GetHeadPosition() : nullptr; pos != nullptr;)
            names.emplace_back(static_cast<LPCSTR>(pList->GetNext(pos)));
        return names;
    }
    size_t BlackFills() const
    {
        size_t n = 0;
        for (const auto& fill : m_mode.m_fills)
            n += fill.first == 0 && fill.second == 0 ? 1 : 0;
        return n;
    }

    CVtxScreenMovies& Movies() { return *m_app->m_pScreenMovies; }
    CKelvorProjector& Projector() { return *m_app->m_pKelvorProjector; }
    CEngineScreen* Current() { return m_app->GetCurrentScreen(); }
    CUIControlTextArea* List()
    {
        return screenrig::ControlOf<CUIControlTextArea>(Movies(), fixtures::kMoviesPanel, fixtures::kMoviesList);
    }
    CUIControlPushButton* Button(uint32_t id)
    {
        return screenrig::ControlOf<CUIControlPushButton>(Movies(), fixtures::kMoviesPanel, id);
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
    std::unique_ptr<CVtxGame> m_game;
    FillRecordingMode m_mode;
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
};

} // namespace

TEST_F(MoviesScreenTest, TheLayoutBuildsTheScreensOwnControls)
{
    CVtxScreenMovies& s = Movies();
    EXPECT_NE(screenrig::ControlOf<CUIControlTextAreaMovieList>(s, 0, fixtures::kMoviesList), nullptr);
    EXPECT_NE(screenrig::ControlOf<CUIControlScroller>(s, 0, fixtures::kMoviesScroller), nullptr);
    struct Case {
        uint32_t id;
        const char* text;
    };
    for (const Case& c : {Case{fixtures::kMoviesPlay, "Play"}, Case{fixtures::kMoviesCredits, "Credits"},
                          Case{fixtures::kMoviesDone, "Done"}}) {
        CUIControlPushButton* pButton = Button(c.id);
        ASSERT_NE(pButton, nullptr) << c.id;
        EXPECT_EQ(std::string(static_cast<LPCSTR>(pButton->GetText())), c.text);
    }
    EXPECT_NE(dynamic_cast<CUIControlButtonMoviePlay*>(Button(fixtures::kMoviesPlay)), nullptr);
    EXPECT_NE(dynamic_cast<CUIControlButtonMovieCredits*>(Button(fixtures::kMoviesCredits)), nullptr);
    EXPECT_NE(dynamic_cast<CUIControlButtonMovieDone*>(Button(fixtures::kMoviesDone)), nullptr);
}

// Value 0, a name that is no movie of the key table and a movie without a
// description (no row, or an empty text) are left out; the lines that stay
// number 0, 1 without a gap, and the settings file keeps every entry.
TEST_F(MoviesScreenTest, OnlySeenMoviesWithADescriptionAreListedWithConsecutiveIndices)
{
    WriteMixedSeen();
    Enter();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"INTRO", "HARBOUR"}));
    CUIControlTextArea* pList = List();
    ASSERT_NE(pList, nullptr);
    CString label, text;
    const char* const expected[] = {kIntroDescription, kHarbourDescription};
    for (int32_t n = 0; n < 2; ++n) {
        ASSERT_TRUE(pList->GetString(n, label, text)) << n;
        EXPECT_NE(std::string(static_cast<LPCSTR>(text)).find(expected[n]), std::string::npos) << n;
        EXPECT_EQ(pList->m_pLines->GetAt(pList->GetStringPosition(n))->m_nData, n);
    }
    EXPECT_FALSE(pList->GetString(2, label, text));
    EXPECT_EQ(pList->m_rgbHighlight, CVtxScreenMovies::kHoverColor);
    EXPECT_EQ(pList->GetTopLineIndex(), 0);
    EXPECT_EQ(Movies().m_selected, -1);
    EXPECT_FALSE(Button(fixtures::kMoviesPlay)->m_bEnabled);
    EXPECT_EQ(GetPrivateProfileIntA("Movies", "NODESC", 0, m_app->GetIniFileName()), 1u);
    EXPECT_EQ(GetPrivateProfileIntA("Movies", "BLANK", 0, m_app->GetIniFileName()), 1u);
}

TEST_F(MoviesScreenTest, AnEmptySectionListsNothingAndCreditsStillPlay)
{
    WriteSeen({});
    Enter();
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(List()->GetLineCount(), 0);
    EXPECT_FALSE(Button(fixtures::kMoviesPlay)->m_bEnabled);

    screenrig::PressKeys(Movies(), {'C'});
    ASSERT_EQ(Current(), &Projector());
    EXPECT_EQ(Projector().m_movieName, CResourceName("CREDITS"));
    PlayOut();
    EXPECT_EQ(Current(), &Movies());
}

// The same line twice stays selected; another gives the first its text
// colour back. Play follows the selection.
TEST_F(MoviesScreenTest, ClickingALineSelectsItAndAnotherRestoresTheFirst)
{
    WriteMixedSeen();
    Enter();
    const COLORREF textColour = List()->m_rgbText;
    ASSERT_NE(textColour, CVtxScreenMovies::kSelectedColor);

    ClickLine(0);
    EXPECT_EQ(Movies().m_selected, 0);
    EXPECT_EQ(LineColour(0), CVtxScreenMovies::kSelectedColor);
    EXPECT_TRUE(Button(fixtures::kMoviesPlay)->m_bEnabled);

    ClickLine(0);
    EXPECT_EQ(Movies().m_selected, 0);
    EXPECT_EQ(LineColour(0), CVtxScreenMovies::kSelectedColor);

    ClickLine(1);
    EXPECT_EQ(Movies().m_selected, 1);
    EXPECT_EQ(LineColour(0), textColour);
    EXPECT_EQ(LineColour(1), CVtxScreenMovies::kSelectedColor);
    EXPECT_TRUE(Button(fixtures::kMoviesPlay)->m_bEnabled);
}

// P without a selection leaves the screen as it is. With one it plays that
// movie and drops the tick's later keys (C would have played the credits);
// back from the projector nothing is selected, Play is disabled and the
// first two frames start black.
TEST_F(MoviesScreenTest, PPlaysOnlyTheSelectedMovieAndTheReturnStartsOnBlackFrames)
{
    WriteMixedSeen();
    Enter();
    screenrig::PressKeys(Movies(), {'P'});
    EXPECT_EQ(Current(), &Movies());
    EXPECT_EQ(Movies().m_selected, -1);

    Movies().SelectMovie(1);
    screenrig::PressKeys(Movies(), {'P', 'C'});
    ASSERT_EQ(Current(), &Projector());
    EXPECT_EQ(Projector().m_movieName, CResourceName("HARBOUR"));
    EXPECT_EQ(Movies().m_selected, -1);
    EXPECT_EQ(LineColour(1), List()->m_rgbText);

    PlayOut();
    ASSERT_EQ(Current(), &Movies());
    EXPECT_EQ(Movies().m_selected, -1);
    EXPECT_FALSE(Button(fixtures::kMoviesPlay)->m_bEnabled);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"INTRO", "HARBOUR"}));

    m_mode.m_fills.clear();
    Movies().Render();
    Movies().Render();
    EXPECT_EQ(BlackFills(), 2u);
    Movies().Render();
    EXPECT_EQ(BlackFills(), 2u);
}

// Play and Credits both ask for no song before the movie starts.
TEST_F(MoviesScreenTest, PlayAndCreditsFadeTheMusicOut)
{
    CAudioMixer& mixer = m_app->m_audioMixer;
    ASSERT_NO_FATAL_FAILURE(musicrig::StartMusic(m_dir, mixer, 3));
    WriteMixedSeen();
    Enter();
    for (BYTE key : {'P', 'C'}) {
        SCOPED_TRACE(key);
        mixer.StartSong(2, 1);
        ASSERT_EQ(mixer.GetRequestedSong(), 2);
        Movies().SelectMovie(0);
        screenrig::PressKeys(Movies(), {key});
        EXPECT_EQ(Current(), &Projector());
        EXPECT_EQ(mixer.GetRequestedSong(), -1);
        PlayOut();
        ASSERT_EQ(Current(), &Movies());
    }
    musicrig::StopMusic(mixer);
}

// Enter, Esc, D and the Done button free the list and show the options
// screen; keys that come after Done in the same tick are not handled (a
// second Done would find no list).
TEST_F(MoviesScreenTest, DoneFreesTheListAndShowsTheOptionsScreen)
{
    WriteMixedSeen();
    const std::vector<std::vector<BYTE>> keyTicks = {{VK_RETURN}, {VK_ESCAPE}, {'D'}, {VK_RETURN, VK_ESCAPE, 'D'}};
    for (const auto& keys : keyTicks) {
        Enter();
        BYTE* pBuffer = Movies().GetKeyBuffer();
        for (size_t i = 0; i < keys.size(); ++i)
            pBuffer[i] = keys[i];
        Movies().OnKeysPressed(static_cast<SHORT>(keys.size()));
        EXPECT_EQ(Current(), m_app->m_pScreenOptions) << int(keys[0]) << " x" << keys.size();
        EXPECT_EQ(Movies().m_pSeenMovies, nullptr);
    }
    Enter();
    screenrig::ClickAt(Movies(), fixtures::MoviesControlCentre(fixtures::kMoviesDone));
    EXPECT_EQ(Current(), m_app->m_pScreenOptions);
    EXPECT_EQ(Movies().m_pSeenMovies, nullptr);
}

TEST_F(MoviesScreenTest, PreparingTwiceOrLeavingWithoutAListStopsTheProgram)
{
    WriteSeen({});
    EXPECT_EXIT(
        {
            Movies().SetupList(0);
            Movies().SetupList(0);
        },
        ::testing::ExitedWithCode(3), "movie list exists already");
    EXPECT_EXIT(Movies().Done(), ::testing::ExitedWithCode(3), "Done without a movie list");
}
