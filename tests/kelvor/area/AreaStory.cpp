// The area's story rules: the first-visit checks and the protagonist's
// death, from the area's INI text or from the global death variables.
#include "kelvor/message/MessageTestSupport.h"

#include "area/CGameArea.h"
#include "game/CVariableHash.h"
#include "game/StoryNames.h"
#include "projectile/ZvGlobals.h"

#include <gtest/gtest.h>

namespace {

// Runs one area, tied to the fixture's game, through its story rules with a single-member party.
// Tests put the input in global variables or in the area's INI values, call the area, and read the
// result from three places: the variables, the protagonist's own fields and action queue, and the
// application's message queue. Nothing delivers the queued messages here, so a travel order or a
// sequence change is checked as a message. Variables and queue persist within a test, so earlier
// calls affect later checks.
class AreaStoryTest : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        m_area = std::make_unique<CGameArea>(0);
        m_area->game = &Game();
        m_area->areaScriptObjectId = Add(new CGameAIBase, 0x00030001);
        m_protagonist = NewCreature();
        m_protagonistId = Add(m_protagonist, 0x00030002);
        // The same creature is party member 0 and fixed slot 0, so a lookup through either finds
        // the protagonist.
        Game().m_partyIds[0] = m_protagonistId;
        Game().m_partyCount = 1;
        Game().m_fixedCharacterSlots[0] = m_protagonistId;
    }
    void TearDown() override
    {
        MessageTest::TearDown();
        m_area.reset();
    }
    void SetGlobal(LPCSTR szName, int32_t nValue)
    {
        CGameVariable variable;
        variable.SetName(szName);
        variable.m_intValue = nValue;
        // The assertion ends only this helper, not the test. The death test sets the same names
        // three times, so adding a name that already exists has to succeed as well.
        ASSERT_TRUE(Game().GetVariables()->AddVariable(variable));
    }
    int32_t Global(LPCSTR szName)
    {
        CGameVariable* pVariable = Game().GetVariables()->FindVariable(szName);
        // -999 keeps a missing variable apart from one that holds 0, a value the tests expect.
        return pVariable != nullptr ? pVariable->m_intValue : -999;
    }
    // The area of the travel order the protagonist was given last.
    CString LastTravelArea()
    {
        CString sArea;
        // The walk does not stop at the first match, so the newest order wins. The sub-type is
        // tested before the cast because the queue holds other message classes too.
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;) {
            CMessage* pMessage = m_app->m_cMessageQueue.m_list.GetNext(pos);
            if (pMessage->GetMsgSubType() == 'A' && pMessage->m_targetId == m_protagonistId)
                sArea = static_cast<CMessageInsertAction*>(pMessage)->m_action.m_string1;
        }
        return sArea;
    }

    std::unique_ptr<CGameArea> m_area;
    CGameSprite* m_protagonist = nullptr;
    int32_t m_protagonistId = -1;
};

TEST_F(AreaStoryTest, PointTexts)
{
    // A refused text gives -1, -1. An unreadable number is not refused: "[12.x8]" keeps x = 12 and
    // reads y as 0.
    const struct {
        const char* text;
        LONG x;
        LONG y;
    } cases[] = {{"[1200.800]", 1200, 800}, {"1200,800", 1200, 800}, {" 12.8 ", -1, -1},
                 {"12.8", -1, -1},          {"[12.x8]", 12, 0},     {"12345", -1, -1}};
    for (const auto& c : cases) {
        const POINT point = CSpellVisualMode::ParsePoint(c.text);
        EXPECT_EQ(point.x, c.x) << c.text;
        EXPECT_EQ(point.y, c.y) << c.text;
    }
}

TEST_F(AreaStoryTest, TheIniRuleNamesTheDestination)
{
    // The prefix is added only where it is lacking and the name ends in capitals: "0202" and
    // "ar0202" both give AR0202. The last case fails on its point, since "12.8" parses to -1, -1,
    // and no travel order is queued.
    const struct {
        const char* destination;
        const char* point;
        BOOL answer;
        const char* area;
    } cases[] = {{"0202", "[1200.800]", TRUE, "AR0202"},
                 {"ar0202", "[1200.800]", TRUE, "AR0202"},
                 {"xyz", "[1200.800]", TRUE, "ARXYZ"},
                 {"0202", "12.8", FALSE, ""}};
    for (const auto& c : cases) {
        // Without this, a refused case would still find the order of the case before it.
        m_app->m_cMessageQueue.RemoveAll();
        m_area->iniFile.Clear();
        m_area->iniFile.SetValue(story::kDeathSection, "destare", c.destination);
        m_area->iniFile.SetValue(story::kDeathSection, "point", c.point);
        EXPECT_EQ(m_area->HandleProtagonistDeath(m_protagonist), c.answer) << c.destination;
        EXPECT_EQ(LastTravelArea(), c.area) << c.destination;
    }
    // The last accepted one posed the protagonist with the default state.
    m_area->iniFile.Clear();
    m_area->iniFile.SetValue(story::kDeathSection, "destare", "0202");
    m_area->iniFile.SetValue(story::kDeathSection, "point", "[1200.800]");
    m_area->iniFile.SetValue(story::kDeathSection, "state", "36");
    // Cleared so that the 1 expected below can come only from this call.
    Game().m_startFlag = 0;
    ASSERT_TRUE(m_area->HandleProtagonistDeath(m_protagonist));
    EXPECT_EQ(m_protagonist->m_sequence, 36);
    EXPECT_EQ(m_protagonist->m_direction, 2);
    EXPECT_EQ(Game().m_startFlag, 1);   // the wake-up holds its first frame
    // Stops the test before GetNext could run past the end of a shorter queue.
    ASSERT_GE(m_protagonist->m_actionQueue.GetCount(), 3);
    POSITION pos = m_protagonist->m_actionQueue.GetHeadPosition();
    for (int16_t id : {205, 49, 218})
        EXPECT_EQ(m_protagonist->m_actionQueue.GetNext(pos)->m_id, id);
}

TEST_F(AreaStoryTest, DeathVariablesOutOfRangeAnswerZeroAfterClearingTheArea)
{
    // Both states are refused, yet the area variable is zeroed, so every round has to set it
    // again.
    for (int32_t state : {44, 0}) {
        SetGlobal(story::kDeathArea, 202);
        SetGlobal(story::kDeathState, state);
        SetGlobal(story::kDeathX, 100);
        SetGlobal(story::kDeathY, 200);
        EXPECT_FALSE(m_area->HandleProtagonistDeath(m_protagonist)) << state;
        EXPECT_EQ(Global(story::kDeathArea), 0);
    }
    SetGlobal(story::kDeathArea, 202);
    SetGlobal(story::kDeathState, 5);
    SetGlobal(story::kDeathX, 100);
    SetGlobal(story::kDeathY, 200);
    // An accepted call uses its variables up, which is why the identical call at the end returns
    // FALSE.
    EXPECT_TRUE(m_area->HandleProtagonistDeath(m_protagonist));
    EXPECT_EQ(Global(story::kDeathX), 0);
    EXPECT_EQ(m_protagonist->m_sequence, 5);
    EXPECT_EQ(Game().m_startFlag, 0);   // no wake-up to hold
    // Without any rule the world screen's default handling is left to act.
    EXPECT_FALSE(m_area->HandleProtagonistDeath(m_protagonist));
}

TEST_F(AreaStoryTest, FirstVisitChecksHappenOnce)
{
    SetGlobal(story::kOpeningMovieFlag, 0);
    SetGlobal(story::kSlabVariable, 0);
    m_area->resourceName = CResourceName(story::kCityArea);
    m_area->RunFirstVisitChecks();
    EXPECT_EQ(Global(story::kOpeningMovieFlag), 1);

    m_area->resourceName = CResourceName(story::kSlabArea);
    // Eight runs must leave the effect of one: a single queued message.
    for (int i = 0; i < 8; ++i)
        m_area->RunFirstVisitChecks();
    EXPECT_EQ(Global(story::kSlabVariable), 1);
    EXPECT_EQ(m_protagonist->m_direction, 2);
    ASSERT_EQ(m_app->m_cMessageQueue.m_list.GetCount(), 1);
    CMessage* pQueued = m_app->m_cMessageQueue.m_list.GetHead();
    EXPECT_EQ(pQueued->GetMsgSubType(), 'y');
    EXPECT_EQ(static_cast<CMessageSetSequence*>(pQueued)->m_sequence, 36);
    EXPECT_EQ(pQueued->m_targetId, m_protagonistId);

    // A missing variable skips its check.
    m_area->resourceName = CResourceName(story::kHiddenCharacterArea);
    CGameSprite* pHidden = NewCreature();
    const int32_t hiddenId = Add(pHidden, 0x00030003);
    std::snprintf(pHidden->m_scriptName, sizeof pHidden->m_scriptName, "%s", "dessa");
    // The list stores the object id as a pointer value, not the creature's address.
    m_area->objectsSorted.AddTail(reinterpret_cast<void*>(static_cast<intptr_t>(hiddenId)));
    m_area->RunFirstVisitChecks();
    EXPECT_TRUE(pHidden->m_renderActive);
    SetGlobal(story::kCityVisited, 1);
    m_area->RunFirstVisitChecks();
    EXPECT_FALSE(pHidden->m_renderActive);
    // The entries are ids, so emptying the list frees no creature.
    m_area->objectsSorted.RemoveAll();
}

} // namespace
