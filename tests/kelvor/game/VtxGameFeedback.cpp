// Feedback lines and remarks, and the folder lists.
#include "kelvor/message/MessageTestSupport.h"

#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"

#include "fixtures/TwoDaWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Feedback leaves the game by two routes: panel lines are queued as messages and recorded by
// m_world when the queue runs, and remarks go straight into the visible area's floating texts. The
// helpers look at the first route before and after a tick.
class VtxGameFeedbackTest : public WorldMessageTest {
protected:
    // A calendar of one 30-day month, for the durations.
    void BeforeGame() override
    {
        InstallFiles("2da", {{"MONTHS", fixtures::TwoDaWriter("0").Columns({"DAYS"}).Row("0", {"30"}).Text()}});
    }
    void SetUp() override
    {
        WorldMessageTest::SetUp();
        // Entries 0..37100, empty but for the feedback texts and two remarks.
        std::vector<std::string> lines(37100);
        // Every text differs, so a test can tell from the shown line which entry was chosen.
        lines[19252] = "Gained";
        lines[19253] = "Lost";
        lines[19254] = "Experience";
        lines[19255] = "Experience lost";
        lines[19256] = "Three";
        lines[37079] = "My pack is full";
        lines[37096] = "Noted";
        InstallTalkTable(lines);
        // Bit 0x10 has to be set for panel lines to be queued.
        Game().m_options.effectTextLevel = 0x10;
    }
    void TearDown() override
    {
        // Taken by reference so that the slot itself is nulled, and the base teardown finds no
        // pointer to a deleted area.
        for (CGameArea*& pArea : Game().m_areaSlots) {
            delete pArea;
            pArea = nullptr;
        }
        WorldMessageTest::TearDown();
    }
    // Walks the queue without removing anything, giving one letter per message in order, so the
    // messages can still be run afterwards.
    std::string Queued()
    {
        std::string letters;
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;)
            letters += static_cast<char>(m_app->m_cMessageQueue.m_list.GetNext(pos)->GetMsgSubType());
        return letters;
    }
    // The texts shown after the queue ran.
    std::vector<std::string> ShownAfterTick()
    {
        // Cleared first so that the result holds the lines of this tick alone.
        m_world->shown.clear();
        RunQueue();
        std::vector<std::string> out;
        for (const auto& shown : m_world->shown)
            out.push_back(shown.text);
        return out;
    }
};

TEST_F(VtxGameFeedbackTest, PanelLinesTravelAsMessagesAndAppearAtTheNextTick)
{
    // For kinds 1 and 2 the sign picks the text and the number is shown without it: -5 gives
    // "Lost:5", 7 gives "Experience: 7". Kind 3 shows its text without a number, even for 0, and
    // travels under another subtype.
    Game().DisplayFeedback(1, -5);
    Game().DisplayFeedback(2, -5);
    Game().DisplayFeedback(2, 7);
    Game().DisplayFeedback(3, 0);
    EXPECT_EQ(Queued(), "QQQR");
    EXPECT_TRUE(m_world->shown.empty());
    EXPECT_EQ(ShownAfterTick(), (std::vector<std::string>{"Lost:5", "Experience lost: 5", "Experience: 7", "Three"}));
}

TEST_F(VtxGameFeedbackTest, WhatShowsNothing)
{
    // Kind 1 drops a zero, kind 6 drops values under 4500, and 100 is too little for kind 7. Kinds
    // 0 and 11 show nothing for 1.
    Game().DisplayFeedback(1, 0);
    Game().DisplayFeedback(5, 2);
    Game().DisplayFeedback(6, 4499);
    Game().DisplayFeedback(7, 100);
    Game().DisplayFeedback(0, 1);
    Game().DisplayFeedback(11, 1);
    EXPECT_EQ(Queued(), "");
    Game().DisplayFeedback(6, 4500);
    Game().DisplayFeedback(7, 36000);
    EXPECT_EQ(Queued(), "QQ");
    m_app->m_cMessageQueue.RemoveAll();

    // The option bit clear, or another screen active: dropped, not queued.
    Game().m_options.effectTextLevel = 0x2F;
    Game().DisplayFeedback(3, 0);
    Game().m_options.effectTextLevel = 0x10;
    CGameScreen other;
    m_app->m_pCurrentScreen = &other;
    Game().DisplayFeedback(3, 0);
    // Put back before the local screen goes out of scope, or the application would keep a pointer
    // to a dead object.
    m_app->m_pCurrentScreen = m_world.get();
    EXPECT_EQ(Queued(), "");
}

TEST_F(VtxGameFeedbackTest, RemarksFloatOverTheCreature)
{
    Game().m_areaSlots[0] = new CGameArea(0);
    Game().m_visibleAreaIndex = 0;
    CGameSprite* pHero = NewCreature();
    std::strcpy(pHero->m_scriptName, "hero");
    const int32_t hero = Add(pHero, 1);
    Game().m_clock.m_gameTime = 1000;

    Game().DisplayFeedback(8, hero);
    Game().DisplayFeedback(9, hero);
    // No object has this id, so nothing is added and the count below stays at 2.
    Game().DisplayFeedback(9, 0x7FFF0000);
    const auto& texts = Game().m_areaSlots[0]->floatingTexts;
    ASSERT_EQ(texts.GetCount(), 2);
    const CFloatMessage* pFirst = texts.GetHead();
    EXPECT_EQ(pFirst->m_text, "My pack is full");
    EXPECT_EQ(pFirst->m_objectId, hero);
    EXPECT_EQ(pFirst->m_pendingFontName, "VSHRFONT");
    EXPECT_EQ(pFirst->m_flags, 7);
    // The text expires 52 ticks after the game time set above: 1000 + 52.
    EXPECT_EQ(pFirst->m_expiryTime, 1052u);
    EXPECT_EQ(pFirst->m_colour, 0xBED7D7u);
    EXPECT_EQ(texts.GetTail()->m_text, "Noted");
    // Remarks bypass the message queue and are in the area before any tick.
    EXPECT_EQ(Queued(), "");
}

TEST_F(VtxGameFeedbackTest, FolderListsAreSortedStems)
{
    m_dir.WriteFile("sounds/ALMA.wav", "x");
    m_dir.WriteFile("sounds/almb.WAV", "x");
    m_dir.WriteFile("sounds/BOB1.wav", "x");
    m_dir.WriteFile("sounds/NINECHARS.wav", "x");
    m_dir.WriteFile("sounds/notes.txt", "x");
    m_dir.WriteFile("scripts/zeta.bs", "x");
    m_dir.WriteFile("scripts/alpha.bs", "x");
    m_dir.WriteFile("scripts/alpha.old", "x");
    m_dir.WriteFile("scripts/ninechars.bs", "x");
    m_dir.WriteFile("portraits/Mixed.bmp", "x");
    // Takes over the list and deletes it after copying the names out.
    const auto list = [](CStringList* pList) {
        std::vector<std::string> out;
        for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
            out.push_back(static_cast<LPCSTR>(pList->GetNext(pos)));
        delete pList;
        return out;
    };
    // The stem loses its last letter and is upper-cased, so ALMA and almb join into one ALM. The
    // nine-letter stem and the .txt file are left out.
    EXPECT_EQ(list(Game().GetSoundSetList()), (std::vector<std::string>{"ALM", "BOB"}));
    // Scripts are taken whatever their extension and are not merged, so alpha.bs and alpha.old
    // give ALPHA twice.
    EXPECT_EQ(list(Game().GetScriptList()), (std::vector<std::string>{"ALPHA", "ALPHA", "ZETA"}));
    EXPECT_EQ(list(Game().GetPortraitList()), (std::vector<std::string>{"Mixed"}));
    EXPECT_TRUE(list(Game().GetCharacterList()).empty());
}

} // namespace
