// The chapter and dream text screen: the panel of a chapter or a dream, the
// pacing of the text by its voices or its length, the time-paced scroll, the
// screen's song and the area's song choice, the search for the next dream,
// Replay, where Done leads and what a dream gives, the session's automatic
// continue, the host's chapter start and the host's bounded wait for the
// other players' end of a dream.
#include "menuscreens/VtxScreenChapter.h"

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "message/CMultiplayerSettings.h"
#include "gamescreens/VtxScreenStore.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "backend/TestHooks.h"
#include "fixtures/ChapterLayoutWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TwoDaWriter.h"

#include "kelvor/message/LayerSessionRig.h"
#include "kelvor/menuscreens/MusicRig.h"
#include "kelvor/screen/ScreenRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace layertest;

constexpr BYTE kEnter = 13;

// Texts of the tests' own tables.
constexpr uint32_t kLongTitle = 100;      // "CHPTXT2": five strings of 110 characters
constexpr uint32_t kLongBody = 101;
constexpr int kLongStrings = 5;
constexpr uint32_t kVoicedTitle = 110;    // "DRMTXT2": three voiced strings
constexpr uint32_t kVoicedBody = 111;
constexpr uint32_t kVoiceTime = 8000;
const char* const kVoiceNames[3] = {"VOICE1", "VOICE2", "VOICE3"};

class ChapterScreenTest : public LayerWorldTest {
protected:
    void SetUp() override
    {
        LayerWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        m_app->m_fullScreen = FALSE;   // the screen switch keeps the desktop's mode
        ASSERT_NO_FATAL_FAILURE(WriteFiles());
        ASSERT_NO_FATAL_FAILURE(WriteTalkTable());
        m_store = std::make_unique<CVtxScreenStore>();
        m_app->m_pScreenStore = m_store.get();
        m_chapter = std::make_unique<CVtxScreenChapter>();
        m_app->m_pScreenChapter = m_chapter.get();
        m_chapter->OnStartup();
        ASSERT_TRUE(m_chapter->m_manager.m_bLoaded);

        CGameSprite* pProtagonist = NewCreature();
        m_protagonist = Add(pProtagonist, 1);
        Game().m_partyIds[0] = m_protagonist;
        Game().m_partyCount = 1;
        SetGlobal("CHAPTER", 1);
        SetGlobal("DREAM", 0);
    }
    void TearDown() override
    {
        if (m_musicStarted)
            musicrig::StopMusic(m_app->m_audioMixer);
        m_app->m_pCurrentScreen.store(nullptr);
        if (m_chapter != nullptr)
            m_chapter->OnShutdown();
        m_app->m_pScreenChapter = nullptr;
        m_app->m_pScreenStore = nullptr;
        if (m_area != nullptr) {
            Game().m_areaSlots[0] = nullptr;
            delete m_area;
        }
        LayerWorldTest::TearDown();
        m_chapter.reset();
        m_store.reset();
    }

    void WriteFiles()
    {
        m_dir.WriteFile("override/GUICHAP.chu", fixtures::ChapterLayoutBytes());
        m_dir.WriteFile("override/" + std::string(fixtures::kChapterBackground) + ".MOS",
                        fixtures::ChapterBackgroundBytes());
        for (const auto& cell : fixtures::ChapterLayoutCells())
            m_dir.WriteFile("override/" + cell.first + ".BAM", cell.second);
        for (const auto& voice : fixtures::ChapterVoices())
            m_dir.WriteFile("override/" + voice.second + ".WAV", fixtures::ChapterVoiceBytes());
        for (const char* name : kVoiceNames)
            m_dir.WriteFile("override/" + std::string(name) + ".WAV", fixtures::ChapterVoiceBytes(kVoiceTime));
        auto tables = fixtures::ChapterTextTables();
        std::vector<uint32_t> longStrings{kLongTitle};
        for (int i = 0; i < kLongStrings; ++i)
            longStrings.push_back(kLongBody + i);
        tables.push_back({"CHPTXT2", fixtures::ChapterTextTable(longStrings)});
        tables.push_back(
            {"DRMTXT2", fixtures::ChapterTextTable({kVoicedTitle, kVoicedBody, kVoicedBody + 1, kVoicedBody + 2})});
        tables.push_back({"DRMTXT4", fixtures::ChapterTextTable(fixtures::ChapterOneStrings())});
        // A table whose strings all resolve to nothing.
        tables.push_back({"DRMTXT5", fixtures::TwoDaWriter("NONE").Columns({"0"}).Row("SWITCH", {"NONE"}).Text()});
        InstallFiles("2da", tables);
    }
    void WriteTalkTable()
    {
        std::map<uint32_t, std::string> texts = fixtures::ChapterTexts();
        std::map<uint32_t, std::string> voices = fixtures::ChapterVoices();
        texts[kLongTitle] = "A long chapter";
        for (int i = 0; i < kLongStrings; ++i)
            texts[kLongBody + i] = std::string(109, 'a' + i) + ".";
        texts[kVoicedTitle] = "A spoken dream";
        for (int i = 0; i < 3; ++i) {
            texts[kVoicedBody + i] = "Spoken line " + std::to_string(i + 1) + ".";
            voices[kVoicedBody + i] = kVoiceNames[i];
        }
        fixtures::TalkTableWriter tlk;
        const uint32_t last = texts.rbegin()->first;
        for (uint32_t n = 0; n <= last; ++n) {
            const auto text = texts.find(n);
            const auto voice = voices.find(n);
            const std::string line = text != texts.end() ? text->second : std::string();
            if (voice != voices.end())
                tlk.AddEntry(fixtures::TalkTableWriter::HasText | fixtures::TalkTableWriter::HasSound, voice->second,
                             0, 0, line);
            else
                tlk.AddEntry(line);
        }
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    }
    void SetGlobal(const char* name, int32_t value)
    {
        if (CGameVariable* pVariable = Game().GetVariables()->FindVariable(name)) {
            pVariable->m_intValue = value;
            return;
        }
        CGameVariable variable;
        variable.SetName(name);
        variable.m_intValue = value;
        ASSERT_TRUE(Game().GetVariables()->AddVariable(variable));
    }
    int32_t Global(const char* name) { return Game().GetVariables()->FindVariable(name)->m_intValue; }
    void StartMusic()
    {
        ASSERT_NO_FATAL_FAILURE(musicrig::StartMusic(m_dir, m_app->m_audioMixer, 6));
        m_musicStarted = true;
    }
    CGameArea& AddVisibleArea()
    {
        m_area = new CGameArea(0);
        m_area->resourceName = "AR0100";
        m_area->game = &Game();
        Game().m_areaSlots[0] = m_area;
        Game().m_visibleAreaIndex = 0;
        return *m_area;
    }

    CVtxScreenChapter& Chapter() { return *m_chapter; }
    // The chapter screen becomes current through the frame's switch.
    void Open() { m_app->SelectEngine(m_chapter.get()); }
    CEngineScreen* Current() { return m_app->GetCurrentScreen(); }
    // The chapter of "CHAPTER" from a table, shown.
    void OpenChapter(int32_t chapter, const char* table = "CHPTXT1")
    {
        SetGlobal("CHAPTER", chapter);
        Chapter().LoadChapterText(CResourceName(table));
        Open();
    }
    void OpenDream(int32_t dream, BOOL fromStore)
    {
        SetGlobal("DREAM", dream);
        ASSERT_TRUE(Chapter().ShowDreamText(fromStore));
        Open();
    }
    // The first draw starts the text's clock.
    void FirstDraw()
    {
        Chapter().Render();
        ASSERT_TRUE(Chapter().m_textShown.load());
    }
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            Chapter().UpdateAsync();
    }
    CUIControlTextAreaChapter* Area()
    {
        return dynamic_cast<CUIControlTextAreaChapter*>(Chapter().m_pCurrentPanel->GetControl(fixtures::kChapterText));
    }
    // Which panels are enabled.
    std::vector<uint32_t> EnabledPanels()
    {
        std::vector<uint32_t> enabled;
        for (uint32_t id : fixtures::ChapterPanels())
            if (Chapter().m_manager.GetPanel(id)->m_bEnabled)
                enabled.push_back(id);
        return enabled;
    }
    CUIControlButtonChapterDone* Done()
    {
        return screenrig::ControlOf<CUIControlButtonChapterDone>(Chapter(), Chapter().m_pCurrentPanel->m_nID,
                                                                 fixtures::kChapterDone);
    }
    // Ticks with the clock far ahead until the text has ended.
    void ScrollToEnd()
    {
        for (int i = 0; i < 400 && !Chapter().m_finished; ++i) {
            testhooks::AdvanceClock(static_cast<DWORD>(Chapter().m_lineTime));
            Tick();
        }
        ASSERT_TRUE(Chapter().m_finished);
    }

    std::unique_ptr<CVtxScreenChapter> m_chapter;
    std::unique_ptr<CVtxScreenStore> m_store;
    CGameArea* m_area = nullptr;
    int32_t m_protagonist = -1;
    bool m_musicStarted = false;
};

// Chapters outside 0..9 take the nearest panel; a dream takes its number
// plus 50. Only the text's own panel is enabled, and a chapter shows the
// table's first string as its title.
TEST_F(ChapterScreenTest, AChapterOrADreamShowsItsOwnPanel)
{
    EXPECT_TRUE(EnabledPanels().empty());
    const struct Case {
        int32_t chapter;   // -1000: a dream instead
        int32_t dream;
        uint32_t panel;
    } cases[] = {{12, 0, 9}, {-3, 0, 0}, {4, 0, 4}, {-1000, 4, 54}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chapter == -1000 ? "dream " + std::to_string(c.dream) : "chapter " + std::to_string(c.chapter));
        if (c.chapter == -1000) {
            OpenDream(c.dream, FALSE);
            EXPECT_EQ(Chapter().m_mode, CVtxScreenChapter::kModeDream);
        } else {
            OpenChapter(c.chapter);
            EXPECT_EQ(Chapter().m_mode, CVtxScreenChapter::kModeChapter);
            EXPECT_EQ(screenrig::CaptionText(screenrig::ControlOf<CUIControlCaption>(Chapter(), c.panel,
                                                                                     fixtures::kChapterTitle)),
                      "Chapter One");
        }
        ASSERT_NE(Chapter().m_pCurrentPanel, nullptr);
        EXPECT_EQ(Chapter().m_pCurrentPanel->m_nID, c.panel);
        EXPECT_EQ(EnabledPanels(), std::vector<uint32_t>{c.panel});
        Chapter().OnLeave();
    }
}

// The text starts below the view and ends above it; the first string's
// first letter is its prefix, spanning the lines of the prefix font's "A",
// and each line feed ending it adds a line.
TEST_F(ChapterScreenTest, TheTextIsFramedByEmptyLinesAndOpensWithALargeInitial)
{
    OpenChapter(1);
    CUIControlTextAreaChapter* pArea = Area();
    ASSERT_NE(pArea, nullptr);
    const int32_t visible = pArea->GetVisibleLines();
    ASSERT_EQ(visible, 40);
    EXPECT_EQ(pArea->m_nHangingLines, fixtures::kChapterInitialLines);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(pArea->m_sLabelSeparator)), " ");
    // 41 empty lines, the three strings (the first with its line feed) each
    // followed by an empty line, 40 empty lines.
    EXPECT_EQ(pArea->GetLineCount(), 41 + 3 + 2 + 2 + 40);
    CString label, text;
    ASSERT_TRUE(pArea->GetString(41, label, text));
    EXPECT_EQ(std::string(static_cast<LPCSTR>(label)), "T ");
    EXPECT_EQ(std::string(static_cast<LPCSTR>(text)).rfind("he harbour bells", 0), 0u);
    EXPECT_EQ(pArea->GetTopLineIndex(), 0);
    EXPECT_EQ(Chapter().m_nextVoice, 1);
    EXPECT_EQ(Chapter().m_scrolledLines, 1);
}

// Without voices the whole body takes 70 ms a character, spread over the
// lines to scroll (every line less seven quarters of the view), never less
// than 833 ms a line; with voices it takes their summed length.
TEST_F(ChapterScreenTest, TheLineTimeComesFromTheVoicesOrTheCharacters)
{
    const auto& texts = fixtures::ChapterTexts();
    // The talk table drops one final line feed.
    const int32_t shortChars = static_cast<int32_t>(texts.at(fixtures::kChapterOneBody).size() - 1 +
                                                    texts.at(fixtures::kChapterOneBody + 1).size() +
                                                    texts.at(fixtures::kChapterOneBody + 2).size());
    const struct Case {
        const char* table;
        int32_t total;
        int32_t lines;
        int32_t lineTime;
    } cases[] = {
        {"CHPTXT1", shortChars * 70, 88, 833},                          // 11620 / 18 is below the floor
        {"CHPTXT2", kLongStrings * 110 * 70, 91, 38500 / (91 - 70)},     // 1833
        {"DRMTXT2", 3 * static_cast<int32_t>(kVoiceTime), 87, 24000 / (87 - 70)},   // 1411
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        if (std::string(c.table).rfind("DRMTXT", 0) == 0)
            OpenDream(2, FALSE);
        else
            OpenChapter(1, c.table);
        EXPECT_EQ(Area()->GetLineCount(), c.lines);
        EXPECT_EQ(Chapter().m_totalTime, c.total);
        EXPECT_EQ(Chapter().m_lineTime, c.lineTime);
        Chapter().OnLeave();
    }
}

// Line k has scrolled by at the first draw's tick + k line times, also when
// the tick counter wraps meanwhile; until then the text moves by pixels.
TEST_F(ChapterScreenTest, LineKFinishesAtTheStartPlusKLineTimesAcrossTheWrap)
{
    OpenChapter(1, "CHPTXT2");
    const DWORD start = 0xFFFFFFFFu - 2000;
    testhooks::SetClock(start);
    ASSERT_NO_FATAL_FAILURE(FirstDraw());
    EXPECT_EQ(Chapter().m_startTick.load(), start);
    const DWORD lineTime = static_cast<DWORD>(Chapter().m_lineTime);
    ASSERT_EQ(lineTime, 1833u);
    CUIControlTextAreaChapter* pArea = Area();
    const int16_t pitch = pArea->m_nLinePitch;
    for (DWORD k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        testhooks::SetClock(start + k * lineTime - lineTime / 2);
        Tick();
        EXPECT_EQ(pArea->GetTopLineIndex(), static_cast<int16_t>(k - 1));
        EXPECT_LT(pArea->m_nPixelOffset.load(), 0);
        EXPECT_GT(pArea->m_nPixelOffset.load(), -pitch);
        testhooks::SetClock(start + k * lineTime - 1);
        Tick();
        EXPECT_EQ(pArea->GetTopLineIndex(), static_cast<int16_t>(k - 1));
        testhooks::SetClock(start + k * lineTime);
        Tick();
        EXPECT_EQ(pArea->GetTopLineIndex(), static_cast<int16_t>(k));
        EXPECT_EQ(pArea->m_nPixelOffset.load(), 0);
        EXPECT_EQ(Chapter().m_scrolledLines, static_cast<int32_t>(k + 1));
    }
}

// The screen's song starts on the eleventh update after activation: song 1
// for chapter 0, song 5 for other chapters and dreams. Activation first
// fades the music out.
TEST_F(ChapterScreenTest, TheSongStartsOnTheEleventhTickAfterActivation)
{
    ASSERT_NO_FATAL_FAILURE(StartMusic());
    CAudioMixer& mixer = m_app->m_audioMixer;
    const struct Case {
        int32_t chapter;   // -1: a dream
        int song;
    } cases[] = {{0, 1}, {3, 5}, {-1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chapter);
        mixer.StartSong(2, 1);
        if (c.chapter < 0)
            OpenDream(1, FALSE);
        else
            OpenChapter(c.chapter);
        EXPECT_EQ(mixer.GetRequestedSong(), -1);
        Tick(10);
        EXPECT_EQ(mixer.GetRequestedSong(), -1);
        Tick();
        EXPECT_EQ(mixer.GetRequestedSong(), c.song);
        mixer.StartSong(2, 1);
        Tick(20);
        EXPECT_EQ(mixer.GetRequestedSong(), 2);
        Chapter().OnLeave();
        m_app->m_pCurrentScreen.store(nullptr);
    }
}

// A pending song change of the visible area is dropped on activation, and
// the area's day or night choice is taken from the time of day: 31500 to
// 98999 is day and dusk.
TEST_F(ChapterScreenTest, ActivationSetsTheAreasSongChoiceFromTheTimeOfDay)
{
    CGameArea& area = AddVisibleArea();
    Chapter().LoadChapterText(CResourceName("CHPTXT1"));
    const struct Case {
        uint32_t musicDelay;
        uint32_t time;
        int16_t songType;
    } cases[] = {{5, 31500, 0},   {5, 98999, 0},  {5, 99000, 1},
                 {5, 31499, 1},   {600, 3 * 108000 + 40000, 0}, {0, 40000, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        area.musicDelay = c.musicDelay;
        area.songType = -1;
        Game().m_clock.m_gameTime = c.time;
        Chapter().OnActivate();
        EXPECT_EQ(area.musicDelay, 0u);
        EXPECT_EQ(area.songType, c.songType);
    }
    EXPECT_TRUE(Chapter().KeepsAreaMusic());
}

// The next dream lies above the given number and not above the chapter;
// "DRMTXT1", "DRMTXT2", "DRMTXT4" and "DRMTXT5" are in the key table.
TEST_F(ChapterScreenTest, TheNextDreamIsTheFirstTableAboveTheNumberUpToTheChapter)
{
    const struct Case {
        int32_t chapter;
        int32_t from;
        int32_t next;
    } cases[] = {{5, 0, 1}, {5, 2, 4}, {5, 4, 5}, {5, 5, -1}, {3, 2, -1}, {0, -1, -1}, {9, 6, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.chapter) + " " + std::to_string(c.from));
        SetGlobal("CHAPTER", c.chapter);
        int32_t dream = c.from;
        Chapter().FindNextDream(dream);
        EXPECT_EQ(dream, c.next);
    }
    // A dream whose table gives no strings is not shown.
    SetGlobal("DREAM", 5);
    EXPECT_FALSE(Chapter().ShowDreamText(FALSE));
    EXPECT_FALSE(Chapter().HasNarration());
}

// Each string's voice plays in turn once the one before has ended; Replay
// while the third plays stops it and starts again with the first, at the
// top, on its own clock.
TEST_F(ChapterScreenTest, ReplayStopsTheThirdVoiceAndStartsAgainFromTheFirstAtTheTop)
{
    platform::HoldAudioCallback(true);
    m_app->m_audioMixer.StartUp(nullptr, 12, 21);
    ASSERT_TRUE(m_app->m_audioMixer.IsAvailable());
    OpenDream(2, FALSE);
    testhooks::SetClock(500000);
    ASSERT_NO_FATAL_FAILURE(FirstDraw());
    for (int voice = 0; voice < 3; ++voice) {
        SCOPED_TRACE(voice);
        testhooks::AdvanceClock(static_cast<DWORD>(Chapter().m_lineTime));
        Tick();
        ASSERT_TRUE(Chapter().m_voice.IsPlaying());
        EXPECT_EQ(Chapter().m_voice.GetResRef(), CResourceName(kVoiceNames[voice]));
        EXPECT_EQ(Chapter().m_nextVoice, voice + 2);
        // A playing voice is not interrupted by the next.
        Tick();
        EXPECT_EQ(Chapter().m_voice.GetResRef(), CResourceName(kVoiceNames[voice]));
        if (voice < 2)
            Chapter().m_voice.Stop();   // as if it had ended
    }
    CUIControlTextAreaChapter* pArea = Area();
    ASSERT_GT(pArea->GetTopLineIndex(), 0);

    testhooks::AdvanceClock(77);
    screenrig::ClickAt(Chapter(), fixtures::ChapterControlCentre(52, fixtures::kChapterReplay));
    EXPECT_FALSE(Chapter().m_voice.IsPlaying());
    EXPECT_EQ(pArea->GetTopLineIndex(), 0);
    EXPECT_EQ(pArea->m_nPixelOffset.load(), 0);
    EXPECT_EQ(Chapter().m_scrolledLines, 1);
    EXPECT_EQ(Chapter().m_startTick.load(), 500000u + 3 * static_cast<DWORD>(Chapter().m_lineTime) + 77);
    Tick();
    EXPECT_TRUE(Chapter().m_voice.IsPlaying());
    EXPECT_EQ(Chapter().m_voice.GetResRef(), CResourceName(kVoiceNames[0]));
    EXPECT_EQ(Chapter().m_nextVoice, 2);

    // The sound set-up restarts a loaded text the same way.
    Chapter().m_voice.Stop();
    Tick();
    EXPECT_EQ(Chapter().m_nextVoice, 3);
    Chapter().RestartVoice();
    EXPECT_EQ(Chapter().m_nextVoice, 1);
    Chapter().OnLeave();
    EXPECT_FALSE(Chapter().m_voice.IsPlaying());
    EXPECT_FALSE(Chapter().HasNarration());
    m_app->m_audioMixer.ShutDown();
    platform::HoldAudioCallback(false);
}

// Done (or Enter) leaves for the screen the text came from; a dream gives
// the protagonist the innate ability its table names.
TEST_F(ChapterScreenTest, DoneLeadsBackToWhereTheTextCameFromAndADreamGivesItsAbility)
{
    const struct Case {
        const char* what;
        int32_t dream;   // -1: a chapter
        BOOL fromStore;
        bool byKey;
    } cases[] = {{"chapter", -1, FALSE, true}, {"dream in an area", 1, FALSE, false}, {"dream in the store", 1, TRUE, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite* pProtagonist = Get<CGameSprite>(m_protagonist);
        ASSERT_NE(pProtagonist, nullptr);
        pProtagonist->RemoveInnateAbility(CResourceName(fixtures::kChapterDreamAbility));
        Registry().ReleaseShareFast(m_protagonist);
        if (c.dream < 0)
            OpenChapter(1);
        else
            OpenDream(c.dream, c.fromStore);
        ASSERT_EQ(Current(), m_chapter.get());
        EXPECT_TRUE(Done()->m_bEnabled);
        if (c.byKey)
            screenrig::PressKeys(Chapter(), {kEnter});
        else
            screenrig::ClickAt(Chapter(), fixtures::ChapterControlCentre(51, fixtures::kChapterDone));
        EXPECT_EQ(Current(), c.fromStore ? static_cast<CEngineScreen*>(m_store.get())
                                         : static_cast<CEngineScreen*>(m_world.get()));
        EXPECT_FALSE(Chapter().HasNarration());
        pProtagonist = Get<CGameSprite>(m_protagonist);
        EXPECT_EQ(pProtagonist->FindKnownInnateAbility(CResourceName(fixtures::kChapterDreamAbility), 0) >= 0,
                  c.dream >= 0);
        Registry().ReleaseShareFast(m_protagonist);
        m_app->m_pCurrentScreen.store(nullptr);
    }
}

// Without a session the text waits for Done however long ago it ended; in a
// session Done is disabled and the text goes on by itself once more than
// 2000 ms have passed since its end.
TEST_F(ChapterScreenTest, InASessionTheTextGoesOnByItselfTwoSecondsAfterItsEnd)
{
    for (bool session : {false, true}) {
        SCOPED_TRACE(session);
        if (session)
            HostWith({"Cy"});
        OpenChapter(1);
        EXPECT_EQ(Done()->m_bEnabled != 0, !session);
        ASSERT_NO_FATAL_FAILURE(FirstDraw());
        ASSERT_NO_FATAL_FAILURE(ScrollToEnd());
        const DWORD finish = Chapter().m_finishTick;
        EXPECT_EQ(finish, GetTickCount());
        testhooks::SetClock(finish + 2000);
        Tick();
        EXPECT_EQ(Current(), m_chapter.get());
        testhooks::SetClock(finish + 2001);
        Tick();
        EXPECT_EQ(Current(), session ? static_cast<CEngineScreen*>(m_world.get()) : m_chapter.get());
        Chapter().OnLeave();
        m_app->m_pCurrentScreen.store(nullptr);
    }
}

// The host's chapter: the session stops taking players and play pauses,
// both kept in the world screen; a running game gets an empty text line and
// the local player's pause; then the other machines are told and the text
// shows.
TEST_F(ChapterScreenTest, TheHostsChapterKeepsTheSessionOptionAndThePauseAndTellsThePlayers)
{
    HostWith({"Cy"});
    for (uint8_t paused : {0, 1}) {
        SCOPED_TRACE(paused);
        CMultiplayerSettings& settings = Game().m_multiplayerSettings;
        settings.acceptNewPlayers = 1;
        m_world->m_paused = paused;
        m_world->m_resting = 0;
        m_world->m_chapterKeptSessionFlag = 9;
        m_world->m_chapterKeptPaused = 9;
        m_app->m_cMessageQueue.RemoveAll();
        Sent("Cy", 'F', 'B');

        Chapter().StartChapter(3, CResourceName("CHPTXT1"));
        EXPECT_EQ(m_world->m_chapterKeptSessionFlag, 1);
        EXPECT_EQ(settings.acceptNewPlayers, 0);
        EXPECT_EQ(m_world->m_chapterKeptPaused, paused);
        EXPECT_EQ(m_world->m_resting, 1);
        EXPECT_EQ(m_world->m_paused, 1);
        const auto texts = screenrig::QueuedOf<CMessageDisplayText>(m_app->m_cMessageQueue);
        ASSERT_EQ(texts.size(), paused ? 0u : 1u);
        if (!paused) {
            EXPECT_EQ(texts[0]->m_textRef, 0xFFFFFFFFu);
            EXPECT_EQ(texts[0]->m_targetId, -1);
        }
        const auto orders = Sent("Cy", 'F', 'B');
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0], (Bytes{0xFF, 'F', 'B', 3, 7, 'C', 'H', 'P', 'T', 'X', 'T', '1'}));
        EXPECT_EQ(Global("CHAPTER"), 3);
        EXPECT_EQ(Current(), m_chapter.get());
        ASSERT_NE(Chapter().m_pCurrentPanel, nullptr);
        EXPECT_EQ(Chapter().m_pCurrentPanel->m_nID, 3u);
        Chapter().OnLeave();
        m_app->m_pCurrentScreen.store(nullptr);
    }
}

// The host's dream from the store waits for every player's end of the
// text, then lets play go on and opens the session again as the rest kept
// it. A player that never ends it is removed once the client time-out has
// passed, and the host goes on. The panels' lock stays free meanwhile.
TEST_F(ChapterScreenTest, TheHostsStoreDreamWaitsForThePlayersAtMostTheClientTimeOut)
{
    HostWith({"Cy", "Di"});
    Layer().m_clientTimeout = 31;
    m_maxSleeps = 1000;
    CMultiplayerSettings& settings = Game().m_multiplayerSettings;
    const struct Case {
        const char* what;
        bool cySignals;
        bool diSignals;
    } cases[] = {{"both end the text", true, true}, {"one never does", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.acceptNewPlayers = 0;
        m_world->m_restKeptSessionFlag = 1;
        m_world->m_resting = 1;
        OpenDream(1, TRUE);
        if (c.cySignals)
            Deliver("Cy", 'U', 'A', "DE");
        if (c.diSignals)
            Deliver("Di", 'U', 'A', "DE");
        const DWORD start = GetTickCount();
        DWORD removedAt = 0;
        int lockedSleeps = 0;
        m_onSleep = [&] {
            if (removedAt == 0 && Net().GetSlotOfPlayerName("Di", TRUE) == -1)
                removedAt = GetTickCount();
            // The panels' lock stays free for the drawing thread.
            bool taken = false;
            std::thread drawing([&] {
                CSingleLock lock(&Chapter().m_manager.m_critSect);
                taken = lock.Lock(0) != FALSE;
            });
            drawing.join();
            lockedSleeps += taken ? 0 : 1;
        };
        m_sleeps = 0;
        EXPECT_FALSE(Done()->m_bEnabled);
        screenrig::PressKeys(Chapter(), {kEnter});
        m_onSleep = nullptr;
        EXPECT_GT(m_sleeps, 0);
        EXPECT_EQ(lockedSleeps, 0);
        EXPECT_EQ(Current(), m_store.get());
        EXPECT_EQ(m_world->m_resting, 0);
        EXPECT_EQ(settings.acceptNewPlayers, 1);
        if (c.diSignals) {
            EXPECT_EQ(removedAt, 0u);
            EXPECT_NE(Net().GetSlotOfPlayerName("Di", TRUE), -1);
        } else {
            // Removed once 31 s have passed, and soon after.
            EXPECT_GE(removedAt - start, 31000u);
            EXPECT_LT(removedAt - start, 32000u);
            EXPECT_EQ(Net().GetSlotOfPlayerName("Di", TRUE), -1);
            EXPECT_NE(Net().GetSlotOfPlayerName("Cy", TRUE), -1);
        }
        m_app->m_pCurrentScreen.store(nullptr);
    }
}

// A client's end of any text tells the host; the host itself sends nothing.
TEST_F(ChapterScreenTest, AClientTellsTheHostWhenItsTextEnds)
{
    JoinHostedBy("Ho");
    OpenChapter(1);
    Chapter().OnLeave();
    const auto signals = Sent("Ho", 'U', 'A');
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0], (Bytes{0xFF, 'U', 'A', 'D', 'E'}));
    // Leaving again without a text says nothing more.
    Chapter().OnLeave();
    EXPECT_TRUE(Sent("Ho", 'U', 'A').empty());
}

// A chapter table without strings, a dream without its panel and a text
// loaded over one still shown are data or program errors that stop the
// program.
TEST_F(ChapterScreenTest, AMissingTextOrPanelOrATextOverATextStopsTheProgram)
{
    EXPECT_EXIT(Chapter().LoadChapterText(CResourceName("NOTABLE")), ::testing::ExitedWithCode(3),
                "The chapter text has no strings");
    SetGlobal("DREAM", 1);
    EXPECT_EXIT(
        {
            Chapter().m_manager.GetPanel(51)->m_nID = 49;
            Chapter().ShowDreamText(FALSE);
        },
        ::testing::ExitedWithCode(3), "The text's panel is missing");
    Chapter().LoadChapterText(CResourceName("CHPTXT1"));
    EXPECT_EXIT(Chapter().LoadChapterText(CResourceName("CHPTXT1")), ::testing::ExitedWithCode(3),
                "A text is still loaded");
}

} // namespace
