// The quest log: reading "QUESTS.INI" (keys, clamps, conditions, the path
// from the current folder), the checks, the list in both modes, choosing a
// quest, the mode buttons and a party member that cannot be held.
#include "kelvor/gamescreens/JournalRig.h"
#include "win32/PathMap.h"

#include "win32/Files.h"

#include "fixtures/IniWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using fixtures::kJournalAssigned;
using fixtures::kJournalCompleted;
using fixtures::kJournalQuestCaption;
using fixtures::kJournalQuestList;
using fixtures::kJournalQuestPanel;
using fixtures::kJournalQuestText;
using fixtures::QuestCheck;
using fixtures::QuestDesc;

class QuestLog : public JournalRigTest {
protected:
    void SetUp() override
    {
        JournalRigTest::SetUp();
        if (HasFatalFailure())
            return;
        AddTexts({{600, "Idol"}, {601, "Find the idol"}, {602, "Idol found"}, {603, "Idol sold"},
                  {610, "Errand"}, {611, "Run it"}, {612, "Done it"}});
    }
    // Starts a game on the quests and opens the quest page in a mode.
    void OpenQuests(const std::vector<QuestDesc>& quests, int16_t mode = 0)
    {
        WriteQuests(quests);
        StartGame();
        Journal().SetQuestListMode(mode);
        Journal().m_page = CVtxScreenJournal::PageQuests;
        Open();
    }
    std::string List() { return AreaText(kJournalQuestPanel, kJournalQuestList); }
    std::string Description() { return AreaText(kJournalQuestPanel, kJournalQuestText); }
    std::string Caption() { return CaptionText(kJournalQuestPanel, kJournalQuestCaption); }
    // The quests read from a file text.
    std::vector<CQuestEntry> Read(const std::string& text)
    {
        WriteQuestsText(text);
        std::vector<CQuestEntry> quests;
        CQuestEntry::ReadDefinitions(CVtxScreenJournal::GetDefinitionPath("QUESTS.INI"), quests);
        return quests;
    }
};

QuestDesc Idol(std::vector<QuestCheck> assigned = {}, std::vector<std::vector<QuestCheck>> endings = {})
{
    QuestDesc quest;
    quest.title = 600;
    quest.descAssigned = 601;
    quest.descCompleted = {602, 603};
    quest.assigned = std::move(assigned);
    quest.endings = std::move(endings);
    return quest;
}

TEST_F(QuestLog, TheFileIsTheCurrentFolderFollowedByTheName)
{
    char folder[4096] = {};
    ASSERT_GT(GetCurrentDirectoryA(sizeof folder, folder), 0u);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(CVtxScreenJournal::GetDefinitionPath("QUESTS.INI"))),
              std::string(folder) + "\\QUESTS.INI");
}

// A working folder deeper than 260 characters still finds its files.
TEST_F(QuestLog, AFolderDeeperThanTheOldLimitIsRead)
{
    std::string deep = m_dir.Path();
    while (deep.size() < 400)
        deep += "/nested_folder_level";
    std::filesystem::create_directories(deep);
    m_dir.WriteFile(deep.substr(m_dir.Path().size() + 1) + "/QUESTS.INI", fixtures::QuestsIni({Idol(), Idol()}));
    const std::string old = std::filesystem::current_path();
    ASSERT_EQ(chdir(deep.c_str()), 0);
    platform::ForgetCurrentFolder();
    std::vector<CQuestEntry> quests;
    const CString path = CVtxScreenJournal::GetDefinitionPath("QUESTS.INI");
    const int32_t count = CQuestEntry::ReadDefinitions(path, quests);
    ASSERT_EQ(chdir(old.c_str()), 0);
    platform::ForgetCurrentFolder();
    EXPECT_GT(path.GetLength(), 260);
    EXPECT_EQ(count, 2);
}

// Each key lands in its field: the assigned checks' "aVar1"..., ending k's
// "cVar<suffix><n>", conditions in any case.
TEST_F(QuestLog, KeysFillTheirFields)
{
    const std::vector<CQuestEntry> quests = Read(fixtures::IniWriter()
                                                     .Section("init").Set("questcount", 1)
                                                     .Section("0")
                                                     .Set("title", 600).Set("descAssigned", 601)
                                                     .Set("descCompleted", 602).Set("descCompletedB", 603)
                                                     .Set("descCompletedE", 604)
                                                     .Set("assignedChecks", 2)
                                                     .Set("aVar1", "FOUND_IDOL").Set("aScope1", "AR0100")
                                                     .Set("aValue1", 7).Set("aCondition1", "gt")
                                                     .Set("aVar2", "OTHER").Set("aCondition2", "Ne")
                                                     .Set("possibleEndings", 2)
                                                     .Set("completeChecks", 1).Set("cVar1", "A")
                                                     .Set("cCondition1", "lt")
                                                     .Set("completeChecksB", 2).Set("cVarB2", "B2")
                                                     .Set("cScopeB2", "LOCALS").Set("cValueB2", -5)
                                                     .Set("cConditionB2", "EQ")
                                                     .Text());
    ASSERT_EQ(quests.size(), 1u);
    const CQuestEntry& q = quests[0];
    EXPECT_EQ(q.m_title, 600u);
    EXPECT_EQ(q.m_descAssigned, 601u);
    EXPECT_EQ(q.m_descCompleted[0], 602u);
    EXPECT_EQ(q.m_descCompleted[1], 603u);
    EXPECT_EQ(q.m_descCompleted[4], 604u);
    EXPECT_EQ(q.m_assignedChecks, 2);
    EXPECT_STREQ(q.m_aVar[0], "FOUND_IDOL");
    EXPECT_STREQ(q.m_aScope[0], "AR0100");
    EXPECT_EQ(q.m_aValue[0], 7);
    EXPECT_EQ(q.m_aCondition[0], CQuestEntry::ConditionGT);
    EXPECT_STREQ(q.m_aScope[1], "GLOBAL");   // the defaults
    EXPECT_EQ(q.m_aValue[1], -1);
    EXPECT_EQ(q.m_aCondition[1], CQuestEntry::ConditionNE);
    EXPECT_EQ(q.m_ending, -1);
    EXPECT_EQ(q.m_possibleEndings, 2);
    EXPECT_EQ(q.m_completeChecks[0], 1);
    EXPECT_EQ(q.m_cCondition[0][0], CQuestEntry::ConditionLT);
    EXPECT_EQ(q.m_completeChecks[1], 2);
    EXPECT_STREQ(q.m_cVar[1][0], "XXXXXXXX");
    EXPECT_STREQ(q.m_cVar[1][1], "B2");
    EXPECT_STREQ(q.m_cScope[1][1], "LOCALS");
    EXPECT_EQ(q.m_cValue[1][1], -5);
    EXPECT_EQ(q.m_cCondition[1][1], CQuestEntry::ConditionEQ);
}

// The counts are held to their tables, and a word other than the four
// leaves the condition unset, whatever an earlier read stored.
TEST_F(QuestLog, CountsAreHeldToTheTablesAndOtherWordsLeaveTheConditionUnset)
{
    const struct {
        const char* key;
        const char* value;
        int32_t expected;
    } cases[] = {
        {"questcount", "5000", 1000}, {"questcount", "-3", 0},         {"assignedChecks", "50", 10},
        {"assignedChecks", "-1", 0},  {"possibleEndings", "9", 5},     {"possibleEndings", "0", 1},
        {"completeChecks", "11", 10}, {"completeChecksE", "99", 10},
    };
    for (const auto& c : cases) {
        fixtures::IniWriter ini;
        ini.Section("init").Set("questcount", std::string(c.key) == "questcount" ? c.value : "1");
        ini.Section("0").Set("possibleEndings", std::string(c.key) == "possibleEndings" ? c.value : "5");
        if (std::string(c.key) != "questcount" && std::string(c.key) != "possibleEndings")
            ini.Set(c.key, c.value);
        const std::vector<CQuestEntry> quests = Read(ini.Text());
        const std::string key = c.key;
        if (key == "questcount") {
            EXPECT_EQ(int32_t(quests.size()), c.expected) << c.value;
            continue;
        }
        ASSERT_EQ(quests.size(), 1u) << key;
        const CQuestEntry& q = quests[0];
        const int32_t got = key == "assignedChecks"    ? q.m_assignedChecks
                            : key == "possibleEndings" ? q.m_possibleEndings
                            : key == "completeChecks"  ? q.m_completeChecks[0]
                                                       : q.m_completeChecks[4];
        EXPECT_EQ(got, c.expected) << key << "=" << c.value;
    }

    for (const char* word : {"XXXXXXXX", "GE", "equal", ""}) {
        fixtures::IniWriter ini;
        ini.Section("init").Set("questcount", 1);
        ini.Section("0").Set("assignedChecks", 1).Set("aCondition1", word);
        EXPECT_EQ(Read(ini.Text())[0].m_aCondition[0], CQuestEntry::ConditionUnset) << word;
    }
}

// Whether a quest of one assigned check is listed, by the variable's value.
TEST_F(QuestLog, AssignedChecksCompareSignedValues)
{
    const struct {
        const char* condition;
        int value;
        bool set;        // the variable exists
        int32_t holds;   // its value
        bool listed;
    } cases[] = {
        {"gt", 7, true, 8, true},    {"GT", 7, true, 7, false}, {"LT", 0, true, -1, true},
        {"lt", 0, true, 0, false},   {"EQ", 3, true, 3, true},  {"NE", 3, true, 3, false},
        {"NE", 3, true, 4, true},    // a missing variable reads as 0
        {"EQ", 0, false, 0, true},   {"GT", -1, false, 0, true}, {"EQ", 5, false, 0, false},
        // An unset condition always holds.
        {"between", 5, false, 0, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "QUEST_VAR_" + std::to_string(n++);
        if (c.set)
            SetGlobal(name.c_str(), c.holds);
        WriteQuests({Idol({{name, c.condition, c.value}})});
        Journal().OnGameEnd();
        StartGame();
        Open();
        EXPECT_EQ(List(), c.listed ? "- Idol" : "") << c.condition << " " << c.value << " against " << c.holds;
    }
}

TEST_F(QuestLog, ListsInBothModesWithTheFittingDescriptions)
{
    SetGlobal("FOUND_IDOL", 1);
    SetGlobal("SOLD_IDOL", 1);
    QuestDesc errand;
    errand.title = 610;
    errand.descAssigned = 611;
    errand.descCompleted = {612};
    // The idol: assigned on FOUND_IDOL = 1; ending 1 needs it at 2, ending 2
    // needs SOLD_IDOL = 1. The errand has no keys beyond its texts: always
    // assigned, and completed by its one ending without checks.
    OpenQuests({Idol({{"FOUND_IDOL", "EQ", 1}}, {{{"FOUND_IDOL", "EQ", 2}}, {{"SOLD_IDOL", "EQ", 1}}}), errand});
    EXPECT_EQ(Caption(), "T38585 Assigned quests");
    EXPECT_EQ(List(), "- Idol|- Errand");
    EXPECT_EQ(LineIds(kJournalQuestPanel, kJournalQuestList), (std::vector<int32_t>{0, 1}));
    ClickLine(kJournalQuestPanel, kJournalQuestList, 0);
    EXPECT_EQ(Description(), "Find the idol");

    Click(kJournalQuestPanel, kJournalCompleted);
    EXPECT_EQ(Caption(), "T39527 Completed quests");
    EXPECT_EQ(List(), "- Idol|- Errand");
    EXPECT_EQ(Description(), "");
    EXPECT_EQ(Journal().m_quests[0].m_ending, 1);
    ClickLine(kJournalQuestPanel, kJournalQuestList, 0);
    EXPECT_EQ(Description(), "Idol sold");
    ClickLine(kJournalQuestPanel, kJournalQuestList, 1);
    EXPECT_EQ(Description(), "Done it");

    // Both endings hold: the first is stored and shown.
    SetGlobal("FOUND_IDOL", 2);
    Open();
    EXPECT_EQ(Journal().m_quests[0].m_ending, 0);
    ClickLine(kJournalQuestPanel, kJournalQuestList, 0);
    EXPECT_EQ(Description(), "Idol found");

    // No ending holds: not listed, and the stored ending stays.
    SetGlobal("SOLD_IDOL", 0);
    SetGlobal("FOUND_IDOL", 0);
    Open();
    EXPECT_EQ(List(), "- Errand");
    EXPECT_EQ(Journal().m_quests[0].m_ending, 0);
}

TEST_F(QuestLog, WithoutQuestsTheCaptionStaysAndTheListIsEmpty)
{
    StartGame();   // no "QUESTS.INI"
    Journal().m_page = CVtxScreenJournal::PageQuests;
    auto* pCaption = Control<CUIControlCaption>(kJournalQuestPanel, kJournalQuestCaption);
    ASSERT_NE(pCaption, nullptr);
    pCaption->SetText("before");
    Open();
    Click(kJournalQuestPanel, kJournalCompleted);
    EXPECT_EQ(Caption(), "before");
    EXPECT_EQ(List(), "");
    EXPECT_TRUE(Journal().m_quests.empty());
}

// The list shows the variables of its last rebuild: the current mode's
// button does not rebuild it, the other one and an activation do. The mode
// outlives visits and games.
TEST_F(QuestLog, TheListIsRebuiltByTheOtherModeAndByActivationOnly)
{
    OpenQuests({Idol({{"FOUND_IDOL", "EQ", 1}})});
    EXPECT_EQ(List(), "");
    SetGlobal("FOUND_IDOL", 1);
    Click(kJournalQuestPanel, kJournalAssigned);
    EXPECT_EQ(List(), "");
    PressKey('A');
    EXPECT_EQ(List(), "");
    PressKey('C');
    EXPECT_EQ(Journal().m_questListMode, 1);
    PressKey('A');
    EXPECT_EQ(List(), "- Idol");

    PressKey('C');
    PressKey('D');
    Journal().OnGameEnd();
    StartGame();
    Open();
    EXPECT_EQ(Journal().m_questListMode, 1);
    EXPECT_EQ(Caption(), "T39527 Completed quests");
}

TEST_F(QuestLog, AFirstMemberThatCannotBeHeldKeepsListAndDescription)
{
    SetGlobal("FOUND_IDOL", 1);
    OpenQuests({Idol({{"FOUND_IDOL", "EQ", 1}})});
    ClickLine(kJournalQuestPanel, kJournalQuestList, 0);
    ASSERT_EQ(List(), "- Idol");
    ASSERT_EQ(Description(), "Find the idol");
    MakeUnreadable(0);
    Click(kJournalQuestPanel, kJournalCompleted);
    EXPECT_EQ(Journal().m_questListMode, 1);
    EXPECT_EQ(List(), "- Idol");
    EXPECT_EQ(Description(), "Find the idol");
}

// A completed-mode line chosen while the list still holds the assigned
// quests (no rebuild could run) has no ending yet: no text, and nothing
// is read outside the quest's five descriptions.
TEST_F(QuestLog, AQuestWithoutAStoredEndingShowsNoCompletedText)
{
    OpenQuests({Idol()});
    MakeUnreadable(0);
    Click(kJournalQuestPanel, kJournalCompleted);
    ASSERT_EQ(Journal().m_quests[0].m_ending, -1);
    ClickLine(kJournalQuestPanel, kJournalQuestList, 0);
    EXPECT_EQ(Description(), "");
    CString text = "x";
    Journal().GetQuestDescription(5, text);
    EXPECT_TRUE(text.IsEmpty());
}

} // namespace
