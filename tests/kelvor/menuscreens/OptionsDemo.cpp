// The options screen, the key-binding and movie list screens and the dream
// text on the demo data, run headless as the program runs them: the demo
// save loaded from the start menu puts the party in "AR0100"; the world
// screen's options button opens the options screen, whose K and M lead to
// the key bindings and the movie list and back; resting in the demo area
// shows the first dream "DRMTXT1". Beside the run: the four screens' files
// and texts as the demo writes them, and the demo's movie played through
// the movie player to its end.
//
// The frame is driven by hand: each tick is the application's own per-tick
// pass followed by a drawn frame, with keys and the pointer injected through
// the platform's input, in the 32-bit display mode of a 1280 x 800 window.
// A wait for a drawn frame is answered by the sleep hook.
#include "menuscreens/VtxScreenChapter.h"
#include "menuscreens/VtxScreenKeyMaps.h"
#include "menuscreens/VtxScreenMovies.h"
#include "menuscreens/VtxScreenOptions.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "app/CKelvorDravek.h"
#include "crt/Crt.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "ui/DkUI.h"
#include "ui/controls/Caption.h"
#include "ui/controls/TextArea.h"
#include "win32/Input.h"

#include "fixtures/ChapterLayoutWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/DemoScreensWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/KeyMapsLayoutWriter.h"
#include "fixtures/MoviesLayoutWriter.h"
#include "fixtures/OptionsLayoutWriter.h"
#include "fixtures/WorldLayoutWriter.h"
#include "fixtures/WorldMapWriter.h"

#include "kelvor/screen/DemoScreensTest.h"
#include "movieplayer/MovieTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace optionsdemotest {

using fixtures::DemoArea;
using fixtures::DemoScreens;

// The world screen's menu panel: the options button.
constexpr uint32_t kOptionsMenuButton = 8;

// The texts of the screens on the way and of the four screens.
std::map<uint32_t, std::string> Texts()
{
    std::map<uint32_t, std::string> texts = demorun::WayTexts();
    for (const auto& text : DemoScreens::OptionScreensTexts())
        texts.insert(text);
    return texts;
}

class OptionsDemoTest : public demorun::DemoScreensTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartDemo(
            "OptionsDemoTest", Texts(), fixtures::WorldMapWriter::OneArea(DemoArea::Name),
            [this] {
                // The settings as the demo writes them: in a window, with
                // the movie played before.
                fixtures::IniWriter ini;
                ini.Section("Program Options").Set("Full Screen", 0);
                DemoScreens::MovieSettings(ini);
                ASSERT_TRUE(ini.WriteTo(m_dir / "Vesharn.ini"));
            },
            [this] {
                m_app->m_pScreenOptions = new CVtxScreenOptions;
                m_app->m_pScreenKeyMaps = new CVtxScreenKeyMaps;
                m_app->m_pScreenMovies = new CVtxScreenMovies;
                m_app->m_pScreenChapter = new CVtxScreenChapter;
            }));
    }

    void AddToKey(fixtures::KeyFileWriter& key) override
    {
        ASSERT_TRUE(DemoScreens::WriteMovies(m_dir.Path(), key));
    }

    std::vector<CEngineScreen*> Screens() override
    {
        return {m_app->m_pScreenStart,   m_app->m_pScreenLoad,    m_app->m_pScreenSave,
                m_app->m_pScreenWorld,   m_app->m_pScreenOptions, m_app->m_pScreenKeyMaps,
                m_app->m_pScreenMovies,  m_app->m_pScreenChapter};
    }

    CVtxScreenOptions& Options() { return *m_app->m_pScreenOptions; }
    CVtxScreenKeyMaps& KeyMaps() { return *m_app->m_pScreenKeyMaps; }
    CVtxScreenMovies& Movies() { return *m_app->m_pScreenMovies; }
    CVtxScreenChapter& Chapter() { return *m_app->m_pScreenChapter; }

    static std::string CaptionText(CUIManager& manager, uint32_t nPanel, uint32_t nId)
    {
        CUILayoutPanel* pPanel = manager.GetPanel(nPanel);
        auto* pCaption = pPanel != nullptr ? dynamic_cast<CUIControlCaption*>(pPanel->GetControl(nId)) : nullptr;
        CString sText;
        if (pCaption != nullptr)
            pCaption->GetText(sText);
        return static_cast<LPCSTR>(sText);
    }
    // The texts of a text area's lines.
    static std::vector<std::string> Lines(CUIManager& manager, uint32_t nPanel, uint32_t nId)
    {
        std::vector<std::string> lines;
        CUILayoutPanel* pPanel = manager.GetPanel(nPanel);
        auto* pArea = pPanel != nullptr ? dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(nId)) : nullptr;
        if (pArea == nullptr)
            return lines;
        for (int32_t n = 0; n < pArea->m_nStringCount; ++n) {
            CString sLabel;
            CString sText;
            if (!pArea->GetString(n, sLabel, sText))
                continue;
            // A wrapped line keeps the blank it was broken at.
            std::string line = static_cast<LPCSTR>(sText);
            line.erase(line.find_last_not_of(' ') + 1);
            lines.push_back(line);
        }
        return lines;
    }
    int32_t Global(const char* szName)
    {
        CGameVariable* pVariable = Game().GetVariables()->FindVariable(szName);
        return pVariable != nullptr ? pVariable->m_intValue : -1;
    }

    // From play to the options screen through the menu panel's button.
    void OpenOptions()
    {
        ASSERT_NO_FATAL_FAILURE(ClickControl(World().m_manager, fixtures::kWorldMenuPanel, kOptionsMenuButton));
        ASSERT_EQ(Current(), &Options());
        Tick(3);
    }
};

// The four screens' files are the demo's own: each one that another screen
// also names (a font, the buttons' label font) is the same file, so that the
// first written serves both; the four layouts, the chapter and dream tables,
// "MoviDesc" and the dream's voices are among them; the texts agree with the
// other screens' texts of the same references.
TEST(OptionsDemoData, TheFourScreensFilesAndTextsAreTheDemosOwn)
{
    std::map<std::string, const DemoScreens::File*> written;
    const std::vector<DemoScreens::File> all = DemoScreens::Files();
    for (const DemoScreens::File& f : all)
        written.emplace(f.name + "/" + std::to_string(f.type), &f);
    const std::vector<DemoScreens::File> own = DemoScreens::OptionScreensFiles();
    std::set<std::string> layouts;
    for (const DemoScreens::File& f : own) {
        const auto it = written.find(f.name + "/" + std::to_string(f.type));
        ASSERT_NE(it, written.end()) << f.name;
        // Fonts are written from the real typeface whichever writer names
        // them.
        const std::string font = f.type == 1000 ? DemoScreens::NamedFont(f.name) : std::string();
        EXPECT_EQ(it->second->bytes, font.empty() ? f.bytes : font)
            << f.name << " is written with another screen's bytes";
        if (f.type == 1002)
            layouts.insert(f.name);
    }
    EXPECT_EQ(layouts, (std::set<std::string>{"GUIOPT", "GUIKEYS", "GUIMOVIE", "GUICHAP"}));
    for (const char* table : {"CHPTXT1", "DRMTXT1", "MoviDesc"})
        EXPECT_NE(written.count(std::string(table) + "/1012"), 0u) << table;
    // Every voice of the dream is a sound file of the demo.
    for (const auto& [ref, sound] : DemoScreens::OptionScreensVoices()) {
        EXPECT_NE(written.count(sound + "/4"), 0u) << sound;
        EXPECT_NE(DemoScreens::OptionScreensTexts().count(ref), 0u) << ref;
    }

    // The world screen's menu calls 2595 "Quit" and the options screen's
    // button "Quit Game"; the demo's talk table keeps the first words given
    // for a line, "Quit", for both.
    std::map<uint32_t, std::string> texts = DemoScreens::OptionScreensTexts();
    texts.erase(2595);
    for (const auto& others : {DemoScreens::CharacterGenerationTexts(), DemoScreens::RecordTexts(),
                               DemoScreens::InventoryTexts(), DemoScreens::StoreTexts(), DemoScreens::SpellTexts(),
                               DemoScreens::JournalMapsTexts(), DemoArea::CharacterTexts(), DemoArea::StoreTexts(),
                               DemoArea::EffectTexts(), DemoArea::SpellNames(), fixtures::WorldTexts()})
        for (const auto& [ref, words] : texts) {
            const auto other = others.find(ref);
            if (other != others.end())
                EXPECT_EQ(other->second, words) << ref;
        }

    EXPECT_EQ(texts.at(DemoScreens::DemoMovieTitle), DemoScreens::DemoMovieText);
}

// The demo's movie plays through the movie player to its end without an
// error, one drawn picture per frame, and the sun has risen out of the sea
// by the last frame.
class DemoMovieTest : public movietest::MovieTest {};

TEST_F(DemoMovieTest, TheDemosMoviePlaysToItsEndAndTheSunRises)
{
    ASSERT_EQ(Prep(DemoScreens::DemoMovieBytes()), 0);
    int frames = 0;
    for (int result = StepMovie(); result != MOVIE_END; result = StepMovie()) {
        ASSERT_EQ(result, 0) << "frame " << frames;
        ASSERT_LT(++frames, 2 * DemoScreens::MovieFrames);
    }
    EXPECT_EQ(frames, DemoScreens::MovieFrames);
    ASSERT_EQ(movietest::g_draws.size(), size_t(DemoScreens::MovieFrames));
    // The sun's place in the sky: block column 15, row 8.
    auto pixel = [](const movietest::DrawCall& draw, int x, int y) {
        return draw.pixels.at(size_t(y) * size_t(draw.lineLength) + size_t(x));
    };
    const movietest::DrawCall& first = movietest::g_draws.front();
    const movietest::DrawCall& last = movietest::g_draws.back();
    ASSERT_EQ(first.lineLength, 320);
    ASSERT_EQ(first.lines, 200);
    EXPECT_NE(pixel(first, 15 * 8 + 4, 8 * 8 + 4), pixel(last, 15 * 8 + 4, 8 * 8 + 4));
    EXPECT_EQ(pixel(last, 15 * 8 + 4, 8 * 8 + 4), pixel(last, 16 * 8 + 4, 7 * 8 + 4));
}

// The options screen from the menu panel's button shows its main panel with
// the version; K shows the key bindings of the first page and Esc returns;
// M lists the demo's movie by its description and D returns; V, A and G
// open the graphics, sound and game panels (and the game panel's buttons
// the feedback and auto-pause panels), each closed by Esc; and Esc goes
// back to play. Each screen and panel draws a few frames on the way.
TEST_F(OptionsDemoTest, TheOptionsScreenLeadsToTheKeyBindingsAndTheMovieList)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    ASSERT_NO_FATAL_FAILURE(OpenOptions());
    EXPECT_EQ(CaptionText(Options().m_manager, fixtures::kOptionsMainPanel, fixtures::kOptionsVersionCaption),
              CVtxScreenOptions::kVersionText);

    PressKey('K');
    ASSERT_EQ(Current(), &KeyMaps());
    Tick(3);
    EXPECT_FALSE(CaptionText(KeyMaps().m_manager, fixtures::kKeyMapsMainPanel, fixtures::kKeyMapsTitleCaption).empty());
    EXPECT_FALSE(
        CaptionText(KeyMaps().m_manager, fixtures::kKeyMapsMainPanel, fixtures::kKeyMapsOperationCaption).empty());
    PressKey(VK_ESCAPE);
    ASSERT_EQ(Current(), &Options());
    Tick(3);

    PressKey('M');
    ASSERT_EQ(Current(), &Movies());
    Tick(3);
    EXPECT_EQ(Lines(Movies().m_manager, fixtures::kMoviesPanel, fixtures::kMoviesList),
              std::vector<std::string>{DemoScreens::DemoMovieText});
    PressKey('D');
    ASSERT_EQ(Current(), &Options());
    Tick(3);

    // The graphics, sound and game panels, and the feedback and auto-pause
    // panels above the game panel.
    for (int key : {'V', 'A', 'G'}) {
        PressKey(key);
        Tick(3);
        EXPECT_EQ(Options().m_popups.GetCount(), 1) << char(key);
        if (key == 'G')
            for (uint32_t button : {fixtures::kOptionsFeedbackButton, fixtures::kOptionsAutoPauseButton}) {
                ASSERT_NO_FATAL_FAILURE(ClickControl(Options().m_manager, fixtures::kOptionsGamePanel, button));
                Tick(3);
                EXPECT_EQ(Options().m_popups.GetCount(), 2) << button;
                PressKey(VK_ESCAPE);
            }
        PressKey(VK_ESCAPE);
        EXPECT_EQ(Options().m_popups.GetCount(), 0) << char(key);
    }
    PressKey(VK_ESCAPE);
    EXPECT_EQ(Current(), &World());
    Tick(3);
}

// The rest step in the demo area reaches the first dream "DRMTXT1": with
// "CHAPTER" 1 and no dream seen, the chapter's own dream comes one rest in
// three, and the first draw of the timer thread's sequence from seed 1 (41)
// picks it. The dream shows on its panel (dream 1 + 50), and Enter ends it
// and play goes on; then the first chapter's text "CHPTXT1" shows the same
// way. (The rest question's Rest button does what is called here; just
// after the load the question is refused while the sage's casting glow
// stands in the area.)
TEST_F(OptionsDemoTest, TheRestStepShowsTheFirstDreamAndTheFirstChapterShowsToo)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    ASSERT_EQ(Global("CHAPTER"), 1);
    ASSERT_EQ(Global("DREAM"), 0);
    crt::srand(1);
    Game().RestParty(255, 10, 0);
    ASSERT_EQ(Current(), &Chapter());
    EXPECT_EQ(Global("DREAM"), 1);
    Tick(3);
    ASSERT_NE(Chapter().m_pCurrentPanel, nullptr);
    EXPECT_EQ(Chapter().m_pCurrentPanel->m_nID, fixtures::kChapterDreamPanel + 1);
    std::string shown;
    for (const std::string& line : Lines(Chapter().m_manager, fixtures::kChapterDreamPanel + 1, fixtures::kChapterText))
        shown += line + " ";
    const std::string& body = fixtures::ChapterTexts().at(fixtures::kChapterDreamBody);
    EXPECT_NE(shown.find(body.substr(1, 20)), std::string::npos) << shown;
    Tick(10);
    PressKey(VK_RETURN);
    EXPECT_EQ(Current(), &World());
    Tick(3);
    // A second rest finds no later dream.
    Game().RestParty(255, 10, 0);
    EXPECT_EQ(Current(), &World());
    EXPECT_EQ(Global("DREAM"), 1);

    // The first chapter's text shows on panel 1 under its title.
    Chapter().LoadChapterText(CResourceName("CHPTXT1"));
    World().SelectScreen(&Chapter());
    ASSERT_EQ(Current(), &Chapter());
    Tick(3);
    EXPECT_EQ(CaptionText(Chapter().m_manager, 1, fixtures::kChapterTitle),
              fixtures::ChapterTexts().at(fixtures::kChapterOneTitle));
    Tick(10);
    PressKey(VK_RETURN);
    EXPECT_EQ(Current(), &World());
    Tick(3);
}

} // namespace optionsdemotest
