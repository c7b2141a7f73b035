// The game-screen base: the screen switch with its hand-over, the selected
// members, portraits and their companions, the menu switch and the bounded
// text helpers.
#include "screen/CGameScreen.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "gamescreens/VtxScreenJournal.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUIControls.h"

#include "fixtures/LayoutWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A screen that logs its leave hook and what it hands over and receives.
class LoggingScreen : public CGameScreen {
public:
    LoggingScreen(std::vector<std::string>& log, const char* szName, bool bOverridesHandOver)
        : m_log(log), m_name(szName), m_overrides(bOverridesHandOver)
    {
    }
    void OnLeave() override { m_log.push_back(m_name + ":leave"); }
    void OnActivate() override { m_log.push_back(m_name + ":activate"); }
    void GetHandOver(CString& sText, int32_t& nValue) override
    {
        // The base fills both values first, so a screen with m_overrides false hands over whatever
        // the base gives.
        CGameScreen::GetHandOver(sText, nValue);
        if (m_overrides) {
            sText = "from " + CString(m_name.c_str());
            nValue = 42;
        }
        m_log.push_back(m_name + ":handover");
    }
    void ReceiveHandOver(const CString& sText, int32_t nValue) override
    {
        // Text and number are joined with colons, so an empty text with 0 is logged as
        // "first:receive::0".
        m_log.push_back(m_name + ":receive:" + std::string(static_cast<LPCSTR>(sText)) + ":" +
                        std::to_string(nValue));
    }

    // Both screens of a test write to the same vector, which shows the order of hooks across them;
    // it must outlive the screens.
    std::vector<std::string>& m_log;
    std::string m_name;
    bool m_overrides;
};

// A control that counts its invalidations.
class Probe : public CUIControl {
public:
    Probe(CUILayoutPanel* pPanel, uint32_t id)
        : CUIControl(pPanel, nullptr, FALSE)
    {
        // The base gets no layout record to read an id from, so the id is set by hand.
        m_nID = id;
    }
    // Counts without calling the base, so a test sees exactly how many redraws were asked for.
    void Invalidate() override { ++m_invalidations; }
    void Render(BOOL) override {}
    int m_invalidations = 0;
};

CUILayoutPanel* AddPanel(CUIManager& manager, uint32_t id, uint16_t w, uint16_t h)
{
    const std::string record = fixtures::LayoutPanel(id, 0, 0, w, h).Bytes(0, 0);
    auto* panel = new CUILayoutPanel(&manager, reinterpret_cast<const uint8_t*>(record.data()));
    manager.AddPanel(panel);
    // No layout is loaded through the manager here, so the loaded flag is set by hand.
    manager.m_bLoaded = TRUE;
    return panel;
}

class GameScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<CKelvorDravek>();
        m_app->m_pVtxGame = new CVtxGame;
    }
    CVtxGame& Game() { return *m_app->m_pVtxGame; }
    void SetPartySize(int16_t n)
    {
        // Shrinking only lowers the count: after sizes 4 and then 2, entries 2 and 3 still hold
        // 102 and 103, so code under test has to go by the count.
        Game().m_partyCount = n;
        for (int16_t i = 0; i < n; ++i)
            Game().m_partyIds[i] = 100 + i;
    }
    // Panel 1 of the screen with the six portraits and their companions.
    std::vector<Probe*> AddPortraitPanel(CGameScreen& screen)
    {
        CUILayoutPanel* panel = AddPanel(screen.m_manager, 1, 400, 100);
        std::vector<Probe*> probes;
        // Ids 0 to 5 are the portraits and 6 to 11 their companions, portrait i pairing with i +
        // 6; the index in the returned vector equals the id.
        for (uint32_t id = 0; id < 12; ++id) {
            probes.push_back(new Probe(panel, id));
            panel->AppendControl(probes.back());
        }
        return probes;
    }

    std::unique_ptr<CKelvorDravek> m_app;
};

TEST_F(GameScreenTest, SwitchHandsOverAndSkipsTheCurrentScreen)
{
    std::vector<std::string> log;
    LoggingScreen first(log, "first", true);
    LoggingScreen second(log, "second", false);
    // Stored directly rather than through a switch, so no hook runs and the log starts empty.
    m_app->m_pCurrentScreen.store(&first);

    first.SelectScreen(&first);
    EXPECT_TRUE(log.empty());

    first.SelectScreen(&second);
    // The old screen is asked for its values before it leaves, and the new one is activated before
    // it receives them; an exact comparison also catches extra calls.
    EXPECT_EQ(log, (std::vector<std::string>{"first:handover", "first:leave", "second:activate",
                                             "second:receive:from first:42"}));
    EXPECT_EQ(m_app->GetCurrentScreen(), &second);

    // A screen that keeps the base's hand-over gives an empty string and 0.
    log.clear();
    second.SelectScreen(&first);
    EXPECT_EQ(log.back(), "first:receive::0");
    // Both screens are locals that die before the fixture's app, so the app must not keep a
    // pointer to one.
    m_app->m_pCurrentScreen.store(nullptr);
}

TEST_F(GameScreenTest, StoredMembersFallBackWhenThePartyShrinks)
{
    CGameScreen screen;
    SetPartySize(4);
    screen.SetSelectedMember(3);
    screen.SetSecondMember(2);
    EXPECT_EQ(screen.GetSelectedMember(), 3);
    EXPECT_EQ(screen.GetSecondMember(), 2);

    SetPartySize(2);
    // With two members only 0 and 1 are valid: the stored 3 falls back to the first member, while
    // the stored 2 becomes -1, meaning no second member.
    EXPECT_EQ(screen.GetSelectedMember(), 0);
    EXPECT_EQ(screen.GetSecondMember(), -1);
}

TEST_F(GameScreenTest, SelectingAMemberRedrawsThePreviousPortrait)
{
    CGameScreen screen;
    std::vector<Probe*> probes = AddPortraitPanel(screen);
    screen.SetSelectedMember(2);
    screen.SelectPartyMember(4);
    // The field is read directly because this test sets no party size, and GetSelectedMember
    // checks the stored member against the party.
    EXPECT_EQ(screen.m_selectedMember, 4);
    // The count covers both calls above, so storing member 2 and then moving on to 4 redraws
    // portrait 2 once in total.
    EXPECT_EQ(probes[2]->m_invalidations, 1);
    EXPECT_EQ(probes[4]->m_invalidations, 0);
}

TEST_F(GameScreenTest, PortraitsFollowThePartyAndHideDuringAFade)
{
    CGameScreen screen;
    std::vector<Probe*> probes = AddPortraitPanel(screen);
    SetPartySize(3);
    screen.RefreshPortraits(1, 0);
    for (int i = 0; i < 6; ++i) {
        const BYTE expected = i < 3 ? 1 : 0;
        EXPECT_EQ(probes[i]->m_bActive, expected) << i;
        EXPECT_EQ(probes[i + 6]->m_bActive, expected) << i;
        EXPECT_EQ(probes[i]->m_bInactiveRender, expected) << i;
    }
    // A pair whose state changes is redrawn; an unchanged one is not.
    EXPECT_EQ(probes[0]->m_invalidations, 0);
    // Probe 3 went from active to hidden and is redrawn once; probe 0 was active already and stays
    // so.
    EXPECT_EQ(probes[3]->m_invalidations, 1);

    // Mode 1 hides all of them, and so does a fade of the visible area.
    screen.RefreshPortraits(1, 1);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(probes[i]->m_bActive, 0) << i;
    // Mode 0 brings the first three pairs back, so the fade check below cannot pass on what mode 1
    // left hidden.
    screen.RefreshPortraits(1, 0);
    Game().m_areaSlots[0] = new CGameArea(0);
    Game().m_areaSlots[0]->fadedToBlack.store(1);
    screen.RefreshPortraits(1, 0);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(probes[i]->m_bActive, 0) << i;
    // The area is deleted and its slot emptied here, so the game is not left with a dangling
    // pointer.
    delete Game().m_areaSlots[0];
    Game().m_areaSlots[0] = nullptr;
}

TEST_F(GameScreenTest, MenuSwitchToTheJournalCapsTheChapter)
{
    m_app->m_pScreenWorld = new CZvVtxScreenWorld;
    m_app->m_pScreenJournal = new CVtxScreenJournal;
    m_app->m_pScreenMultiPlayer = new CVtxScreenMultiPlayer;
    m_app->m_pCurrentScreen.store(m_app->m_pScreenWorld);

    struct Case {
        int32_t chapter;
        int32_t shown;
    };
    // The chapter shown is held within 0 to 7: 9 becomes 7, -3 becomes 0, and 6 and the limit 7
    // pass unchanged.
    for (const Case& c : {Case{9, 7}, Case{-3, 0}, Case{6, 6}, Case{7, 7}}) {
        CGameVariable chapter;
        chapter.SetName("CHAPTER");
        chapter.m_intValue = c.chapter;
        // Cleared for each case so that the only CHAPTER variable is the one added next.
        Game().GetVariables()->Clear();
        Game().GetVariables()->AddVariable(chapter);
        // The previous case left the journal current, and choosing the current screen does
        // nothing, so the world screen is put back first.
        m_app->m_pCurrentScreen.store(m_app->m_pScreenWorld);
        m_app->m_pScreenWorld->SelectMenuScreen(2);
        EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenJournal) << c.chapter;
        EXPECT_EQ(m_app->m_pScreenJournal->m_chapter, c.shown) << c.chapter;
    }

    // The current screen as target does nothing; the multiplayer screen is
    // prepared for entry mode 2.
    m_app->m_pScreenJournal->m_chapter = 3;
    // CHAPTER is still 7 from the last case, so preparing the journal again would replace the 3.
    m_app->m_pScreenJournal->SelectMenuScreen(2);
    EXPECT_EQ(m_app->m_pScreenJournal->m_chapter, 3);
    m_app->m_pScreenJournal->SelectMenuScreen(8);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenMultiPlayer);
    EXPECT_EQ(m_app->m_pScreenMultiPlayer->m_entryMode, 2);
    // Number 9 leads to no switch, so the multiplayer screen stays current.
    m_app->m_pScreenJournal->SelectMenuScreen(9);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenMultiPlayer);
    m_app->m_pCurrentScreen.store(nullptr);
}

TEST_F(GameScreenTest, FormattedTextIsCutAt4095Characters)
{
    CGameScreen screen;
    CUILayoutPanel* panel = AddPanel(screen.m_manager, 0, 200, 200);
    constexpr uint32_t kCaptionId = 5;
    fixtures::CaptionRecord captionRecord(kCaptionId, 0, 0, 100, 20);
    captionRecord.font = "NOFONT";
    captionRecord.strref = 0xFFFFFFFF;
    const std::string record = captionRecord.Bytes();
    auto* caption = new CUIControlCaption(panel, reinterpret_cast<const uint8_t*>(record.data()));
    // The label is set by panel and id, so the caption has to be in the panel before the calls
    // below.
    panel->AppendControl(caption);

    // 5000 characters plus "-7" make 5002, so the cut at 4095 falls inside the run of x and the
    // number is lost.
    const std::string longText(5000, 'x');
    screen.SetLabelText(panel, kCaptionId, "%s-%d", longText.c_str(), 7);
    CString text;
    caption->GetText(text);
    EXPECT_EQ(text.GetLength(), 4095);

    // A short text after the long one must replace it whole, with none of the x characters left
    // behind.
    screen.SetLabelText(panel, kCaptionId, "%s %d", "gold", 12);
    caption->GetText(text);
    EXPECT_STREQ(static_cast<LPCSTR>(text), "gold 12");
}

TEST_F(GameScreenTest, CompanionVoicesComeFromTheListOfTheIndex)
{
    // Number of voices per index, lettered from A: index 0 has A to E, index 2 only A.
    const int counts[] = {5, 2, 1, 1, 5, 1, 1, 1};
    for (int index = 0; index < 8; ++index) {
        for (int n = 0; n < 20; ++n) {
            const CResourceName name = CGameScreen::GetCompanionVoiceSound(index);
            const std::string text = static_cast<LPCSTR>(name.GetString());
            // Stops the test on an empty name, since the sixth character is read below.
            ASSERT_FALSE(text.empty()) << index;
            EXPECT_EQ(text.substr(0, 5), "CMPV" + std::to_string(index)) << text;
            // For index 0 the letter E gives 4, below 5, and passes; F would give 5 and fail.
            EXPECT_LT(text[5] - 'A', counts[index]) << text;
        }
    }
    EXPECT_TRUE(CGameScreen::GetCompanionVoiceSound(8).GetString().IsEmpty());
    EXPECT_TRUE(CGameScreen::GetCompanionVoiceSound(-1).GetString().IsEmpty());
}

} // namespace
