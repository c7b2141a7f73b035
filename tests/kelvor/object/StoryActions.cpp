// The story and maze actions: the maze difficulty and its generation,
// leaving the maze, the records of the protagonist's death, the end of the
// game, and a companion placed from the fortress layout file, whose value
// may name only a file inside the override folder.
#include "object/CGameAIBase.h"

#include "area/CGameMaze.h"
#include "creature/ObjCreature.h"
#include "game/StoryNames.h"

#include "ScriptObjectTest.h"
#include "fixtures/BitmapWriter.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/IniWriter.h"

#include <string>
#include <vector>

namespace {

// Each test builds its own game state by hand: global variables in m_game, files below m_dir and a
// search map. It then executes a single action on a script runner and reads the same state back.
// The maze is shared through GetGameMaze(), so a maze left by one test could otherwise reach the
// next.
class StoryActionsTest : public ScriptObjectTest {
protected:
    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        // The base set-up comes first and the maze is emptied after it. TearDown runs the two
        // steps in reverse, so the maze is reset while the game still exists.
        GetGameMaze()->Reset();
    }
    void TearDown() override
    {
        GetGameMaze()->Reset();
        ScriptObjectTest::TearDown();
    }

    // The difficulty test calls this repeatedly with the same name, and its expected results hold
    // only if the latest value is the one found afterwards.
    void SetGlobal(const char* szName, int32_t value)
    {
        CGameVariable variable;
        variable.SetName(szName);
        variable.m_intValue = value;
        m_game->GetVariables()->AddVariable(variable);
    }
    // Gives null for a name that was not added, which the tests use to prove that an action
    // created no variable. Where the result is dereferenced, SetGlobal has run for that name
    // earlier in the test.
    CGameVariable* Global(const char* szName) { return m_game->GetVariables()->FindVariable(szName); }

    // The action goes straight into m_curAction and is executed once, without a script. The tests
    // expect -1 both when the action did its work and when it had nothing to do, and -2 when a
    // companion could not be placed.
    int16_t Run(CGameAIBase& object, const CScriptAction& action)
    {
        object.m_curAction = action;
        return object.ExecuteAction();
    }
    static CScriptAction At(int16_t id, int32_t int1, POINT point)
    {
        CScriptAction action = Action(id, int1);
        action.m_point = point;
        return action;
    }

    // A w x h search map, impassable (terrain 0) but for the open cells.
    void LoadSearchMap(int32_t w, int32_t h, const std::vector<POINT>& open)
    {
        // At four bits a pixel the palette has 16 entries. All of them are the same colour, so an
        // open cell differs from a closed one by its palette index alone.
        fixtures::BitmapWriter bmp(w, h, 4);
        bmp.SetPalette(std::vector<uint32_t>(16, 0));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                bmp.SetPixel(x, y, 0);
        for (const POINT& cell : open)
            bmp.SetPixel(cell.x, cell.y, 1);
        // The bitmap has to be installed before Load asks for it by name.
        InstallFiles("bmp", {{"STORYSR", bmp.Bytes()}});
        m_area->searchMap.Load(m_area.get(), "STORYSR");
    }
    // The layout file with one section and key; the creature file beside it
    // in the override folder.
    void WriteLayout(const std::string& section, const std::string& key, const std::string& value)
    {
        // ASSERT_TRUE leaves only this helper when it fails; the calling test carries on.
        ASSERT_TRUE(fixtures::IniWriter().Section(section).Set(key, value).WriteTo(m_dir / "layout.ini"));
    }
    // The path is relative to the test folder, not to the override folder, so that a test can also
    // put a creature file outside override.
    void WriteCreature(const std::string& relativePath, const std::string& scriptName)
    {
        fixtures::CreatureWriter creature;
        creature.scriptName = scriptName;
        m_dir.WriteFile(relativePath, creature.Bytes());
    }
    // The creatures of the registry.
    std::vector<CGameSprite*> Creatures()
    {
        std::vector<CGameSprite*> found;
        // m_highestIndex is itself a valid slot, hence the <=. An empty slot gives a null from
        // dynamic_cast and is skipped. The result is in slot order.
        for (int i = 0; i <= Registry().m_highestIndex; ++i)
            if (auto* pSprite = dynamic_cast<CGameSprite*>(Registry().m_entries[i].m_object))
                found.push_back(pSprite);
        return found;
    }
};

// Action 283 lowers the difficulty by one and stops at 0; action 284 raises it by one and stops at
// 2.
TEST_F(StoryActionsTest, DifficultyStepsOnlyTowardsTheRangeItKeeps)
{
    CGameAreaScriptRunner& runner = NewRunner();
    struct Case {
        int32_t before;
        int16_t id;
        int32_t after;
    };
    // A value already outside the range is stepped, not clamped: 5 goes down to 4 rather than 2,
    // and -3 goes up to -2 rather than 0. At the limits, 0 stays 0 and 2 stays 2.
    const Case cases[] = {{0, 283, 0}, {1, 283, 0}, {5, 283, 4}, {2, 284, 2}, {1, 284, 2}, {-3, 284, -2}};
    for (const Case& c : cases) {
        SetGlobal(story::kMazeDifficulty, c.before);
        EXPECT_EQ(Run(runner, Action(c.id, 0)), -1);
        EXPECT_EQ(Global(story::kMazeDifficulty)->m_intValue, c.after) << c.before << " " << c.id;
    }
}

TEST_F(StoryActionsTest, WithoutTheDifficultyVariableNothingChangesOrIsGenerated)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // 226 generates the maze. Like the two difficulty steps it still answers -1 without the
    // variable, and none of the three adds it.
    for (int16_t id : {283, 284, 226})
        EXPECT_EQ(Run(runner, Action(id, 0)), -1);
    EXPECT_EQ(Global(story::kMazeDifficulty), nullptr);
    EXPECT_FALSE(GetGameMaze()->IsGenerated());
    EXPECT_EQ(GetGameMaze()->GetWidth(), 0);
}

TEST_F(StoryActionsTest, MazeIsGeneratedAtTheStoredDifficultyAndLeft)
{
    CGameAreaScriptRunner& runner = NewRunner();
    SetGlobal(story::kMazeDifficulty, 1);
    SetGlobal(CGameMaze::IN_MAZE_VARIABLE, 0);
    EXPECT_EQ(Run(runner, Action(226, 0)), -1);
    EXPECT_TRUE(GetGameMaze()->IsGenerated());
    // Difficulty 1 yields a maze 6 wide; a width of 0 means that there is no maze.
    EXPECT_EQ(GetGameMaze()->GetWidth(), 6);

    // Set to 1 by hand so that the 0 expected after action 285 shows a real change.
    Global(CGameMaze::IN_MAZE_VARIABLE)->m_intValue = 1;
    EXPECT_EQ(Run(runner, Action(285, 0)), -1);
    EXPECT_FALSE(GetGameMaze()->IsGenerated());
    EXPECT_EQ(GetGameMaze()->GetWidth(), 0);
    EXPECT_EQ(Global(CGameMaze::IN_MAZE_VARIABLE)->m_intValue, 0);
}

// Action 288 stores the point and m_int1 in the death variables, and action 289 stores its point
// in the party variables. A missing variable is passed over without stopping the others.
TEST_F(StoryActionsTest, DeathRecordsSetTheVariablesThatExist)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // The game's variable set lacks the death state.
    for (const char* szName : {story::kDeathX, story::kDeathY, story::kDeathArea, story::kDeathPartyX,
                               story::kDeathPartyY})
        SetGlobal(szName, -7);
    // The value -7 set above matches nothing the actions write, so a variable still at -7 was not
    // touched.
    CScriptAction death = At(288, 12, {640, 480});
    death.m_int2 = 3;
    EXPECT_EQ(Run(runner, death), -1);
    EXPECT_EQ(Global(story::kDeathX)->m_intValue, 640);
    EXPECT_EQ(Global(story::kDeathY)->m_intValue, 480);
    EXPECT_EQ(Global(story::kDeathArea)->m_intValue, 12);
    EXPECT_EQ(Global(story::kDeathState), nullptr);
    EXPECT_EQ(Global(story::kDeathPartyX)->m_intValue, -7);

    EXPECT_EQ(Run(runner, At(289, 0, {100, 200})), -1);
    EXPECT_EQ(Global(story::kDeathPartyX)->m_intValue, 100);
    EXPECT_EQ(Global(story::kDeathPartyY)->m_intValue, 200);
    // Still 640 from the first action: 289 leaves the protagonist's position alone.
    EXPECT_EQ(Global(story::kDeathX)->m_intValue, 640);
}

// Unlike the death records, this action needs all of its variables to exist before it writes the
// first one.
TEST_F(StoryActionsTest, EndOfTheGameSetsAllFourOrNone)
{
    CGameAreaScriptRunner& runner = NewRunner();
    SetGlobal(story::kGameOver, 0);
    SetGlobal(story::kEndMovies[0], 0);
    SetGlobal(story::kEndMovies[1], 0);
    CScriptAction end = Action(309, 4);
    end.m_int2 = 5;
    end.m_int3 = 6;
    // "End_Movie_3" is missing: nothing is written.
    EXPECT_EQ(Run(runner, end), -1);
    EXPECT_EQ(Global(story::kGameOver)->m_intValue, 0);
    EXPECT_EQ(Global(story::kEndMovies[0])->m_intValue, 0);

    SetGlobal(story::kEndMovies[2], 0);
    EXPECT_EQ(Run(runner, end), -1);
    // The three action integers 4, 5 and 6 go to the three movie variables in order, while the
    // game-over variable ends at 6.
    EXPECT_EQ(Global(story::kGameOver)->m_intValue, 6);
    EXPECT_EQ(Global(story::kEndMovies[0])->m_intValue, 4);
    EXPECT_EQ(Global(story::kEndMovies[1])->m_intValue, 5);
    EXPECT_EQ(Global(story::kEndMovies[2])->m_intValue, 6);
}

TEST_F(StoryActionsTest, CompanionFromTheLayoutStandsAtTheNearestOpenCell)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // The descriptor's value, written as text, is the section name in the layout file, so -3
    // selects the section "-3".
    SetGlobal(story::kFortDescriptor, -3);
    // I1 5 is the third companion; its key is its creature file name.
    const std::string key = std::string(story::kFortressCompanions[2]) + ".CRE";
    WriteLayout("-3", key, "fortcomp.cre");
    WriteCreature("override/fortcomp.cre", "FORTGUEST");
    // Only cell (12, 2) is open; P lies in cell (1, 1).
    LoadSearchMap(16, 16, {{12, 2}});

    // Creatures are counted before and after, so the test does not depend on the registry starting
    // empty.
    const size_t before = Creatures().size();
    // A search cell is 16 by 12 pixels, so (20, 15) lies in cell (1, 1). That cell is closed, and
    // the companion is placed at the corner of cell (12, 2), which is (192, 24).
    EXPECT_EQ(Run(runner, At(311, 5, {20, 15})), -1);
    const auto creatures = Creatures();
    ASSERT_EQ(creatures.size(), before + 1);
    CGameSprite& companion = *creatures.back();
    EXPECT_EQ(companion.GetArea(), m_area.get());
    EXPECT_EQ(companion.GetPos().x, 12 * 16);
    EXPECT_EQ(companion.GetPos().y, 2 * 12);
    // The resource name comes from the companion table and not from the file, which is called
    // fortcomp. The area's name table instead uses the script name stored inside the creature
    // file.
    EXPECT_EQ(companion.m_resRef, CResourceName(story::kFortressCompanions[2]));
    CGameVariable* pEntry = m_area->nameTable.FindVariable("FORTGUEST");
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry->m_intValue, companion.GetId());
    EXPECT_EQ(SharesHeld(), 0);
}

// The answer is -1 where no companion is called for and -2 where one is named but cannot be made.
// In both cases the number of creatures must stay the same.
TEST_F(StoryActionsTest, CompanionActionAnswersWhatItCouldNotDo)
{
    CGameAreaScriptRunner& runner = NewRunner();
    const std::string key = std::string(story::kFortressCompanions[0]) + ".CRE";
    WriteCreature("override/good.cre", "GOOD");
    // A valid creature file one level above override: if the value with "..\\" were followed, a
    // creature would appear and the count would give it away.
    WriteCreature("outside.cre", "OUTSIDE");
    m_dir.WriteFile("override/broken.cre", "NOT A CREATURE FILE");
    LoadSearchMap(8, 8, {{1, 1}});

    struct Case {
        const char* what;
        bool descriptor;
        int32_t int1;
        const char* section;
        const char* value;
        int16_t result;
    };
    // Companion numbers run from 3 to 9, so 2 and 10 fall just outside. With the descriptor at 7,
    // an entry under section "8" is not found.
    const Case cases[] = {
        {"no descriptor variable", false, 3, "7", "good.cre", -1},
        {"number below the companions", true, 2, "7", "good.cre", -1},
        {"number above the companions", true, 10, "7", "good.cre", -1},
        {"no entry in the section", true, 3, "8", "good.cre", -1},
        {"missing file", true, 3, "7", "gone.cre", -2},
        {"no creature in the file", true, 3, "7", "broken.cre", -2},
        {"climbs out of the folder", true, 3, "7", "..\\outside.cre", -2},
        {"names a folder", true, 3, "7", "sub/good.cre", -2},
        {"names a drive", true, 3, "7", "C:outside.cre", -2},
    };
    const size_t before = Creatures().size();
    for (const Case& c : cases) {
        // The variable is never removed again, so the row without a descriptor has to stay first
        // in the table.
        if (c.descriptor)
            SetGlobal(story::kFortDescriptor, 7);
        WriteLayout(c.section, key, c.value);
        EXPECT_EQ(Run(runner, At(311, c.int1, {16, 12})), c.result) << c.what;
        EXPECT_EQ(Creatures().size(), before) << c.what;
    }
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(StoryActionsTest, CompanionNeedsTheActingObjectsArea)
{
    // Created directly and never put into an area by this test. The variable, the layout entry and
    // the creature file are all in place, which leaves the area as the thing that is lacking.
    CGameAreaScriptRunner* pRunner = CGameAreaScriptRunner::Create();
    ASSERT_NE(pRunner, nullptr);
    SetGlobal(story::kFortDescriptor, 1);
    WriteLayout("1", std::string(story::kFortressCompanions[0]) + ".CRE", "good.cre");
    WriteCreature("override/good.cre", "GOOD");
    const size_t before = Creatures().size();
    EXPECT_EQ(Run(*pRunner, At(311, 3, {16, 12})), -2);
    EXPECT_EQ(Creatures().size(), before);
}

} // namespace
