// Actions on the world and the party: reputation, the clock, the fog of war,
// the fades, the dialogue with the first party member, doors, the display
// switches, the master area and the party's export. Each runs one turn
// through the dispatch on an object of the test area.
#include "object/CGameAIBase.h"

#include "creature/ObjCreature.h"
#include "object/CGameDoor.h"
#include "object/CGameTrigger.h"
#include "util/ByteOrder.h"

#include "ScriptObjectTest.h"
#include "fixtures/TwoDaWriter.h"
#include "fixtures/CreatureWriter.h"

#include <filesystem>
#include <string>

namespace {

// A scriptable object that records the dialogue start it is asked for.
class DialogProbe : public CGameAIBase {
public:
    // Keeps the partner's id, with -2 for a null partner, so a call without one can be told from
    // no call at all, which leaves the initial -1. Returning ACTION_DONE ends the action in the
    // same turn.
    int16_t StartDialog(CGameSprite* object) override
    {
        m_partnerId = object != nullptr ? object->GetId() : -2;
        ++m_starts;
        return ACTION_DONE;
    }
    int32_t m_partnerId = -1;
    int m_starts = 0;
};

class WorldActionsTest : public ScriptObjectTest {
protected:
    // The table lists AR0100 alone, the name SetUp gives the test area, so the master area action
    // has one area that is both listed and present.
    std::vector<std::pair<std::string, std::string>> RuleFiles() override
    {
        return {{"MastArea.2da", fixtures::TwoDaWriter("0").Columns({"AREA"}).Row("AR0100", {"1"}).Text()}};
    }
    // The world size has to be in place before Init, which is handed nothing but the area to lay
    // out its cells from.
    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        m_area->resourceName = "AR0100";
        m_area->viewport.worldWidth = 640;
        m_area->viewport.worldHeight = 480;
        m_area->visibility.Init(m_area.get());
    }
    // The visibility map is freed while the base fixture still holds the area.
    void TearDown() override
    {
        m_area->visibility.Free();
        ScriptObjectTest::TearDown();
    }
    // Runs exactly one turn. An action that waits returns 0 and has to be run again by the test,
    // which installs a fresh copy each time.
    int16_t Run(CGameAIBase& object, CScriptAction action)
    {
        object.m_curAction = action;
        return object.ExecuteAction();
    }
    int16_t Run(CGameAIBase& object, int16_t id, int32_t int1 = 0) { return Run(object, Action(id, int1)); }
    // Binds the second selector to the target, so the action finds it through the dispatch's own
    // lookup and not through a pointer.
    CScriptAction ActionOn(int16_t id, const CGameObject& target, int32_t int1 = 0)
    {
        CScriptAction action = Action(id, int1);
        action.m_selector2 = Bound(target);
        return action;
    }
    // Makes a creature from a default image, built once and shared by all calls, and appends it to
    // the party. The first one made is therefore the first member, the one action 8 talks to.
    CGameSprite& NewMember(uint32_t creatureFlags = 0)
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        // m_baseStats starts at BASE_STATS_OFFSET of the creature image, so the image offset of
        // the flags is reduced by that amount. The field is stored little-endian.
        platform::WriteLE32(pCreature->m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET),
                            creatureFlags);
        // Both arrays take the id at the same index. The count may only go up in the second
        // statement, or the two would disagree.
        m_game->m_fixedCharacterSlots[m_game->m_partyCount] = pCreature->GetId();
        m_game->m_partyIds[m_game->m_partyCount++] = pCreature->GetId();
        return *pCreature;
    }
    int ExploredCells()
    {
        int n = 0;
        for (int y = 0; y < m_area->visibility.height; ++y)
            for (int x = 0; x < m_area->visibility.width; ++x)
                n += (m_area->visibility.GetCell(x, y) & CVisibility::ExploredBit) != 0;
        return n;
    }
    // Takes world pixels and looks up the cell of 32 by 32 around them: (320, 240) falls in cell
    // (10, 7) and (20, 20) in cell (0, 0).
    BOOL Explored(int32_t x, int32_t y)
    {
        return (m_area->visibility.GetCell(x / 32, y / 32) & CVisibility::ExploredBit) != 0;
    }
};

TEST_F(WorldActionsTest, ReputationIsSetToTheShownValueOrChangedByIt)
{
    CGameAreaScriptRunner& runner = NewRunner();
    m_game->m_reputation = 125;
    // Shown 12 (truncated) becomes 10: a change of -20 stored units.
    EXPECT_EQ(Run(runner, 162, 10), -1);
    // The change is applied to the stored value, so the hidden remainder of 5 survives: 125 - 20 =
    // 105, not 100.
    EXPECT_EQ(m_game->m_reputation, 105);
    // Action 163 adds shown points, ten stored units each: 105 + 3 x 10 = 135.
    EXPECT_EQ(Run(runner, 163, 3), -1);
    EXPECT_EQ(m_game->m_reputation, 135);
}

TEST_F(WorldActionsTest, ClockAdvancesToTheHourOfTheDay)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // A day is 108000 units and an hour 4500. The clock starts 100 units into the second day, so
    // hour 6 (27000) is still ahead and the day does not change.
    m_game->m_clock.m_gameTime = 108000 + 100;
    EXPECT_EQ(Run(runner, 66, 6), -1);
    EXPECT_EQ(m_game->m_clock.m_gameTime, 108000u + 27000u);
}

TEST_F(WorldActionsTest, CircleIsExploredOrHiddenOnlyInALoadedArea)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CScriptAction circle = Action(247, 0);
    circle.m_point = {320, 240};
    circle.m_int2 = 100;

    // Not loaded: nothing changes.
    EXPECT_EQ(Run(runner, circle), -2);
    EXPECT_EQ(ExploredCells(), 0);

    // The loaded flag is the one thing that differs from the failed run above.
    m_area->loaded = 1;
    EXPECT_EQ(Run(runner, circle), -1);
    const int explored = ExploredCells();
    EXPECT_GT(explored, 0);
    EXPECT_TRUE(Explored(320, 240));
    // This point is about 372 pixels from the centre, well outside the circle.
    EXPECT_FALSE(Explored(20, 20));

    // With m_int3 set the same circle hides. A count of zero shows that it covers every cell the
    // exploring run had opened.
    circle.m_int3 = 1;
    EXPECT_EQ(Run(runner, circle), -1);
    EXPECT_EQ(ExploredCells(), 0);
}

TEST_F(WorldActionsTest, WholeAreaFogAndTheVisibleAreasFog)
{
    CGameAreaScriptRunner& runner = NewRunner();
    const int all = m_area->visibility.width * m_area->visibility.height;
    EXPECT_EQ(Run(runner, 65), -1);
    EXPECT_EQ(ExploredCells(), all);
    EXPECT_EQ(Run(runner, 64), -1);
    EXPECT_EQ(ExploredCells(), 0);
    // Explores everything again, so that the next action has something to hide.
    EXPECT_EQ(Run(runner, 65), -1);
    // The visible area's fog: the caller moves on as after a failure.
    EXPECT_EQ(Run(runner, 297), -2);
    EXPECT_EQ(ExploredCells(), 0);
}

TEST_F(WorldActionsTest, DisplaySwitchesAnswerMinusTwo)
{
    CGameAreaScriptRunner& runner = NewRunner();
    struct Case {
        int16_t id;
        int32_t first;
        int32_t second;
    };
    // The cases build on each other and their order matters: 300 turns the dimming off, 299 turns
    // the display switch on and 301 turns the dimming back on, each leaving the other value as the
    // case before left it.
    for (const Case& c : {Case{298, 0, 1}, Case{300, 0, 0}, Case{299, 1, 0}, Case{301, 1, 1}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Run(runner, c.id), -2);
        EXPECT_EQ(m_game->m_displaySwitch, c.first);
        EXPECT_EQ(m_game->dimUnseenCells, c.second);
    }
}

TEST_F(WorldActionsTest, WeatherOfTheLowByteStartsAtTheGameTime)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CWeather& weather = m_app->m_pScreenWorld->m_weather;
    m_game->m_clock.m_gameTime = 5000;
    // Only the low byte picks the weather: 0x102 gives 2, snow, and 0x100 below gives 0, none.
    EXPECT_EQ(Run(runner, 67, 0x102), -1);
    EXPECT_EQ(weather.weatherKind, CWeather::KindSnow);
    EXPECT_EQ(weather.stepEndTime, 5000u + CWeather::StepLength);
    EXPECT_EQ(Run(runner, 67, 0x100), -1);
    EXPECT_EQ(weather.weatherKind, CWeather::KindNone);
}

TEST_F(WorldActionsTest, FadesStartOnTheObjectsArea)
{
    CGameAreaScriptRunner& runner = NewRunner();
    EXPECT_EQ(Run(runner, 204), -1);
    EXPECT_EQ(m_area->fadeOutActive, 1);
    // Bits 1 and 2 are set beforehand to show that the fade in touches bit 0 alone: a nonzero
    // argument sets it (0x7) and zero clears it (0x6).
    m_area->fadeFlags = 0x6;
    EXPECT_EQ(Run(runner, 205, 3), -1);
    EXPECT_EQ(m_area->fadeInActive, 1);
    EXPECT_EQ(m_area->fadeFlags, 0x7u);
    EXPECT_EQ(Run(runner, 205, 0), -1);
    EXPECT_EQ(m_area->fadeFlags, 0x6u);
}

TEST_F(WorldActionsTest, DialogueWithTheFirstMemberWaitsWhileTheVisibleAreaFades)
{
    DialogProbe& probe = Register(new DialogProbe, CGameObject::TYPE_AIBASE);
    CGameSprite& member = NewMember();
    // Each flag is raised on its own, so each must be enough to hold the dialogue back. The second
    // run shows that waiting once does not use up the wait.
    for (auto flag : {&m_area->fadeOutActive, &m_area->fadedToBlack, &m_area->fadeInActive}) {
        *flag = 1;
        EXPECT_EQ(Run(probe, 8), 0);
        EXPECT_EQ(Run(probe, 8), 0);
        *flag = 0;
    }
    EXPECT_EQ(probe.m_starts, 0);
    EXPECT_EQ(Run(probe, 8), -1);
    EXPECT_EQ(probe.m_partnerId, member.GetId());
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(WorldActionsTest, DialogueOnADoorWaitsAndFailsWithoutAParty)
{
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR);
    m_area->fadeOutActive = 1;
    // There is no party here, yet the result is a wait and not a failure: the fade is checked
    // before the first member is looked up.
    for (int turn = 0; turn < 3; ++turn)
        EXPECT_EQ(Run(door, 8), 0);
    m_area->fadeOutActive = 0;
    EXPECT_EQ(Run(door, 8), -2);
}

TEST_F(WorldActionsTest, DialogueWithoutAVisibleAreaDoesNotWait)
{
    DialogProbe& probe = Register(new DialogProbe, CGameObject::TYPE_AIBASE);
    NewMember();
    m_area->fadeOutActive = 1;
    // No area sits at this index. The probe's own area is still fading, so the start below shows
    // that only the visible area's fade counts.
    m_game->m_visibleAreaIndex = 5;
    EXPECT_EQ(Run(probe, 8), -1);
    EXPECT_EQ(probe.m_starts, 1);
    m_game->m_visibleAreaIndex = 0;
}

TEST_F(WorldActionsTest, DoorIsUnlockedInPlaceOrClosedAndLocked)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR);
    door.m_flags = CGameDoor::FLAG_LOCKED;
    EXPECT_EQ(Run(runner, ActionOn(276, door, 0)), -1);
    EXPECT_EQ(door.m_flags, 0u);

    door.m_flags = CGameDoor::FLAG_OPEN;
    // Locking also closes: the whole word is compared, so the open bit must be gone.
    EXPECT_EQ(Run(runner, ActionOn(276, door, 1)), -1);
    EXPECT_EQ(door.m_flags, CGameDoor::FLAG_LOCKED);

    // Not a door, or nothing: nothing changes.
    DialogProbe& other = Register(new DialogProbe, CGameObject::TYPE_AIBASE);
    EXPECT_EQ(Run(runner, ActionOn(276, other, 1)), -2);
    CScriptAction nobody = Action(276, 1);
    // This selector matches no object of the test, so the lookup comes back empty.
    nobody.m_selector2 = CAIObjectType(0, 0, 0, 0, 0, 0, 0, 0x7FFF0001);
    EXPECT_EQ(Run(runner, nobody), -2);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(WorldActionsTest, PortalsAreShownAndSwitchedOnlyOnTravelRegions)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameTrigger& travel = Register(new CGameTrigger, CGameObject::TYPE_TRIGGER_REGION);
    travel.m_regionType = CGameTrigger::TYPE_TRAVEL;
    EXPECT_EQ(Run(runner, ActionOn(278, travel, 1)), -1);
    EXPECT_TRUE(travel.IsPortalShown());
    // Showing a portal does not activate it; the two states are switched separately.
    EXPECT_FALSE(travel.IsPortalActive());
    EXPECT_EQ(Run(runner, ActionOn(279, travel, 2)), -1);
    EXPECT_TRUE(travel.IsPortalActive());
    // A negative value switches off, so the argument is not simply tested for nonzero.
    EXPECT_EQ(Run(runner, ActionOn(279, travel, -1)), -1);
    EXPECT_FALSE(travel.IsPortalActive());
    EXPECT_EQ(Run(runner, ActionOn(278, travel, 0)), -1);
    EXPECT_FALSE(travel.IsPortalShown());

    // A proximity region keeps its trap word; a door is no region at all.
    CGameTrigger& trap = Register(new CGameTrigger, CGameObject::TYPE_TRIGGER_REGION);
    trap.m_regionType = CGameTrigger::TYPE_PROXIMITY;
    trap.m_trapped = 0;
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR);
    for (int16_t id : {278, 279}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Run(runner, ActionOn(id, trap, 1)), -2);
        EXPECT_EQ(trap.m_trapped, 0);
        EXPECT_EQ(Run(runner, ActionOn(id, door, 1)), -2);
    }
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(WorldActionsTest, OccupantResetEndsOnAnyTargetAndFailsWithoutOne)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewMember();
    creature.AddToArea(m_area.get(), {60, 60}, 0, CGameObject::LIST_SORTED);
    m_area->RefreshObjectLists();
    // An arbitrary mark: the action reports success on the creature but must leave this value
    // alone.
    creature.m_insideTrigger = 1234;
    EXPECT_EQ(Run(runner, ActionOn(302, creature)), -1);
    EXPECT_EQ(creature.m_insideTrigger, 1234);
    CGameTrigger& region = Register(new CGameTrigger, CGameObject::TYPE_TRIGGER_REGION);
    EXPECT_EQ(Run(runner, ActionOn(302, region)), -1);
    CScriptAction nobody = Action(302, 0);
    nobody.m_selector2 = CAIObjectType(0, 0, 0, 0, 0, 0, 0, 0x7FFF0001);
    EXPECT_EQ(Run(runner, nobody), -2);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(WorldActionsTest, MasterAreaOnlyForAListedLoadedArea)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CScriptAction master = Action(185, 0);
    master.m_string1 = "AR0200";
    EXPECT_EQ(Run(runner, master), -2);
    EXPECT_EQ(m_game->m_masterArea, nullptr);
    master.m_string1 = "AR0100";
    EXPECT_EQ(Run(runner, master), -1);
    EXPECT_EQ(m_game->m_masterArea, m_area.get());
    // The name asked for is still in the table, but no area carries it now. The pointer is cleared
    // next, so a wrong write would show.
    m_area->resourceName = "AR0101";
    m_game->m_masterArea = nullptr;
    EXPECT_EQ(Run(runner, master), -2);
    EXPECT_EQ(m_game->m_masterArea, nullptr);
}

TEST_F(WorldActionsTest, ExportWritesOnlyTheExportableMembersNumberedFromOne)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // Bit 0x800 marks a member as exportable, so the first and third qualify. The third becomes
    // CHAR2, because the number counts exported members and not party places.
    NewMember(0x800);
    NewMember(0x400);
    NewMember(0x801);
    EXPECT_EQ(Run(runner, 186), -1);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "characters/CHAR1.CHR"));
    EXPECT_TRUE(std::filesystem::exists(m_dir / "characters/CHAR2.CHR"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "characters/CHAR3.CHR"));
}

TEST_F(WorldActionsTest, FollowingStopsAndTheJournalGetsTheEntry)
{
    CGameAreaScriptRunner& runner = NewRunner();
    m_app->m_pScreenWorld->m_followId = 77;
    EXPECT_EQ(Run(runner, 136), -1);
    EXPECT_EQ(m_app->m_pScreenWorld->m_followId, -1);

    EXPECT_EQ(Run(runner, 173, 4711), -1);
    EXPECT_EQ(m_game->m_journal.GetCount(), 1);

}

TEST_F(WorldActionsTest, BodiesNeedingTheObjectsAreaDoNothingWithoutOne)
{
    DialogProbe& loose = *new DialogProbe;
    // Entered in the registry only and not placed in an area, which is the state under test.
    ASSERT_EQ(Registry().Add(&loose.m_id, &loose, INFINITE), CGameObjectRegistry::kDone);
    const int all = m_area->visibility.width * m_area->visibility.height;
    EXPECT_EQ(Run(loose, 65), -1);
    EXPECT_EQ(ExploredCells(), 0);
    // Explored by hand, because hiding an already hidden map would prove nothing.
    m_area->visibility.ExploreAll();
    EXPECT_EQ(Run(loose, 64), -1);
    EXPECT_EQ(ExploredCells(), all);
    EXPECT_EQ(Run(loose, 204), -1);
    EXPECT_EQ(Run(loose, 205, 1), -1);
    EXPECT_EQ(m_area->fadeOutActive + m_area->fadeInActive, 0);
    EXPECT_EQ(Run(loose, 67, 1), -1);
    // The circle fails without an area, while the actions above report success and do nothing.
    EXPECT_EQ(Run(loose, 247), -2);
    CGameObject* pOut = nullptr;
    // The id leaves the registry before the object is deleted, so no entry is left pointing at
    // freed memory.
    Registry().Delete(loose.GetId(), CGameObjectRegistry::kGameThread, &pOut, INFINITE);
    delete &loose;
}

} // namespace
