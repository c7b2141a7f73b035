// The area's spawn rules: reading events and critter entries, the timers of
// timed events and the forced enter and exit events, the count of creatures
// present, the choice of spawn points, the creatures made and what they are
// given, and the detail level.
#include "area/CSpawnList.h"

#include "game/CVariableHash.h"
#include "object/CGameDoor.h"
#include "menuscreens/VtxScreenLoad.h"

#include "AreaGameTest.h"
#include "crt/Crt.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/IniWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using fixtures::IniWriter;
using Point = IniWriter::SpawnPoint;

// Fixture for rules that are written as ini text, read through Build and then fired. The list
// belongs to m_list and the area only borrows a pointer to it, so a test can fire events on the
// list directly or by way of the area's Update, RunEnterSpawns and RunExitSpawns. Results are read
// back from the area's object lists and from global variables.
class SpawnListTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below write into m_area.
        AreaGameTest::SetUp();
        // The view covers only the upper left of the world, which leaves points such as (2000,
        // 100) inside the world but outside the view.
        m_area->viewport.viewRect = {0, 0, 1280, 727};
        m_area->viewport.worldWidth = 2560;
        m_area->viewport.worldHeight = 2048;
        // One cell covers 32 by 32 pixels: 2560 / 32 = 80 and 2048 / 32 = 64. The array below must
        // have the same product, and its trailing parentheses zero it, so no cell counts as seen
        // until See marks it.
        m_area->visibility.width = 80;
        m_area->visibility.height = 64;
        m_area->visibility.cells = new uint8_t[80 * 64]();
        InstallFiles("CRE", {{"GOBLIN", fixtures::CreatureWriter().Bytes()},
                             {"ORC", fixtures::CreatureWriter().Bytes()}});
    }
    void TearDown() override
    {
        // The area's borrowed pointer is cleared before the list is destroyed, and both happen
        // before the base tear-down, so that the area never holds a pointer to a dead list while
        // it is taken down.
        m_area->spawnList = nullptr;
        m_list.reset();
        AreaGameTest::TearDown();
    }

    // The rules of the text, read as the area load reads them.
    CSpawnList& Build(const IniWriter& ini)
    {
        // The file is written through m_dir but loaded by a relative path, so the working
        // directory must be the one m_dir writes to.
        m_dir.WriteFile("spawn.ini", ini.Text());
        m_area->iniFile.LoadFromFile(".\\spawn.ini");
        // Replacing m_list destroys the rules of an earlier Build. References to the earlier list,
        // its events or its entries must not be used after this line, and the area's pointer is
        // renewed at once.
        m_list = std::make_unique<CSpawnList>(m_area->iniFile);
        m_area->spawnList = m_list.get();
        return *m_list;
    }
    // The rules of one enter event with one critter entry, the entry's
    // further keys given.
    CSpawnList& BuildEntry(const std::vector<std::pair<std::string, std::string>>& keys,
                           const std::vector<Point>& points = {{100, 100}})
    {
        IniWriter ini;
        // Critter comes last in the chain so that the keys set below land in section "c1". A key
        // it has already written, such as cre_file, takes the value given here.
        ini.SpawnMain({}, "enter").SpawnEvent("enter", {"c1"}).Critter("c1", "GUARD", {"GOBLIN"}, points);
        for (const auto& key : keys)
            ini.Set(key.first, key.second);
        return Build(ini);
    }
    // Usable only while the enter event exists and has kept its entry; tests of dropped entries
    // look at GetCritterCount instead.
    CCritterSpawn& Entry() { return *m_list->enterEvent->critters.at(0); }

    // The creatures that joined the area, in the order they were made.
    std::vector<CGameSprite*> Creatures()
    {
        // Brings the object lists up to date first, so that creatures added or removed since the
        // last refresh are counted correctly.
        m_area->RefreshObjectLists();
        std::vector<CGameSprite*> creatures;
        for (CPtrList* pList : {&m_area->objectsSorted, &m_area->objectsBack, &m_area->objectsFront})
            for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
                // The lists store object ids in their pointer slots, not addresses, so the value
                // is cast back to an id and looked up in the registry. Ids that no longer resolve
                // and objects other than creatures are skipped.
                const int32_t id = static_cast<int32_t>(reinterpret_cast<intptr_t>(pList->GetNext(pos)));
                CGameObject* pObject = nullptr;
                if (Game().m_objectRegistry.GetShareFast(id, &pObject) == CGameObjectRegistry::kDone &&
                    pObject->GetObjectType() == CGameObject::TYPE_CREATURE)
                    creatures.push_back(static_cast<CGameSprite*>(pObject));
            }
        // The three lists are walked one after the other, which loses the order of creation.
        // Sorting by id restores it, and tests rely on this when they take the creatures from
        // index "before" onwards as the new ones.
        std::sort(creatures.begin(), creatures.end(),
                  [](CGameSprite* a, CGameSprite* b) { return a->GetId() < b->GetId(); });
        return creatures;
    }
    // A creature of the script name standing at the point.
    void Place(const char* szScriptName, POINT point)
    {
        // Builds a bystander for the counting tests. The name goes both into the script name and
        // into the AI type, since a selector such as GUARD is compared with the creature's type.
        CGameSprite* pCreature = Creature(MakeCreature());
        std::strncpy(pCreature->m_scriptName, szScriptName, sizeof pCreature->m_scriptName - 1);
        // A creature that still has the start identity matches no blank
        // selector.
        pCreature->m_typeAI = CAIObjectType(128);
        pCreature->m_typeAI.m_name = szScriptName;
        pCreature->AddToArea(m_area, point, 0, CGameArea::LIST_SORTED);
        m_area->RefreshObjectLists();
    }
    // Adds the variable to the game's global table and returns the stored entry, not the local
    // copy, so a test can change the value between firings. Variables that a rule should write
    // must be created this way first, as a write to a missing one is lost.
    CGameVariable& Global(const char* szName, int32_t value)
    {
        CGameVariable variable;
        variable.SetName(szName);
        variable.m_intValue = value;
        Game().m_globalVariables.AddVariable(variable);
        return *Game().m_globalVariables.FindVariable(szName);
    }
    // Marks the cell under a pixel position as seen by setting its lowest bit: (2000, 100) falls
    // in cell (62, 3). The position must lie inside the 80 by 64 cells, because the pointer is
    // used unchecked.
    void See(int32_t x, int32_t y) { *m_area->visibility.CellAt(x / 32, y / 32) |= 0x01; }

    std::unique_ptr<CSpawnList> m_list;
};

// ---------------------------------------------------------------------------
// Reading

TEST_F(SpawnListTest, AnEntryIsDroppedWhenARequiredKeyIsMissingOrUnusable)
{
    // The three "with" flags choose which of the required keys are written in their plain form;
    // "keys" adds to them or stands in for one that is left out.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> keys;
        bool withCountSelector;
        bool withFiles;
        bool withPoints;
        bool valid;
    };
    // Each way of choosing a point has its own needs. An explicit choice needs spawn_point_global
    // and no point list, while an indexed one needs the list and a variable with a scope. A list
    // made of separators alone, or points lacking a coordinate, count as missing.
    const Case cases[] = {
        {"complete", {}, true, true, true, true},
        {"no count selector", {}, false, true, true, false},
        {"no creature files", {}, true, false, true, false},
        {"empty creature list", {{"cre_file", " , ."}}, true, false, true, false},
        {"no spawn point", {}, true, true, false, false},
        {"points without separators", {{"spawn_point", "[10][,5][5,]"}}, true, true, false, false},
        {"explicit point without its variable", {{"point_select", "e"}}, true, true, false, false},
        {"explicit point with its variable", {{"point_select", "Explicit"}, {"spawn_point_global", "PT"}}, true,
         true, false, true},
        {"indexed without its variable", {{"point_select", "i"}}, true, true, true, false},
        {"indexed variable without a scope", {{"point_select", "i"}, {"point_select_var", "INDEX"}}, true, true, true,
         false},
        {"indexed with its variable", {{"point_select", "i"}, {"point_select_var", "GLOBAL::INDEX"}}, true, true, true,
         true},
        {"selector bracket never closed", {{"spec", "[2,3"}}, false, true, true, false},
        {"empty selector brackets", {{"spec", "[]"}}, false, true, true, false},
    };
    for (const Case& c : cases) {
        IniWriter ini;
        ini.SpawnMain({}, "enter").SpawnEvent("enter", {"c1"}).Section("c1").Set("detail_level", "low");
        if (c.withCountSelector)
            ini.Set("spec", "GUARD");
        if (c.withFiles)
            ini.Set("cre_file", "GOBLIN");
        if (c.withPoints)
            ini.Set("spawn_point", "[1,2]");
        for (const auto& key : c.keys)
            ini.Set(key.first, key.second);
        CSpawnList& list = Build(ini);
        // The enter event exists even when its only entry was dropped, so the entry's validity
        // shows in the critter count and not in a null event.
        ASSERT_NE(list.enterEvent, nullptr) << c.what;
        EXPECT_EQ(list.enterEvent->GetCritterCount(), c.valid ? 1 : 0) << c.what;
    }
}

TEST_F(SpawnListTest, TheEntrysKeysBecomeItsOptions)
{
    // The selector mixes blanks, commas and a period to show that both marks separate numbers and
    // that blanks around them do not matter. It fills nine fields in order, 2 to 10, and the tenth
    // number, 11, is ignored.
    BuildEntry({{"spec", "[ 2, 3 .4,5,6,7,8,9,10,11]"},
                {"spec_qty", "GLOBAL::LIMIT"},
                {"spec_area", "1,2,3,4"},
                {"create_qty", "7"},
                {"ai_ea", "258"},
                {"ai_team", "9"},
                {"script_class", "CLASSSCR"},
                {"dialog", "D1, D2"},
                {"law_mod", "-1"},
                {"death_team", "x"},
                {"time_of_day", "1"},
                {"check_by_view_port", "1"},
                {"detail_level", "Medium"}});
    const CCritterSpawn& c = Entry();
    EXPECT_EQ(c.countSelector.m_allegiance, 2);
    EXPECT_EQ(c.countSelector.m_faction, 3);
    EXPECT_EQ(c.countSelector.m_team, 4);
    EXPECT_EQ(c.countSelector.m_general, 5);
    EXPECT_EQ(c.countSelector.m_race, 6);
    EXPECT_EQ(c.countSelector.m_class, 7);
    EXPECT_EQ(c.countSelector.m_specific, 8);
    EXPECT_EQ(c.countSelector.m_gender, 9);
    EXPECT_EQ(c.countSelector.m_alignment, 10);
    // Compared as a whole, so a key that wrongly set a further bit would fail here too. The value
    // "x" for death_team shows that the flag does not need a number.
    EXPECT_EQ(c.flags, CCritterSpawn::COUNT_LIMIT_VAR | CCritterSpawn::COUNT_AREA_RECT | CCritterSpawn::LAW_MOD |
                           CCritterSpawn::DEATH_TEAM | CCritterSpawn::TIME_OF_DAY | CCritterSpawn::CHECK_BY_VIEW_PORT);
    // The scope before the double colon is split off, leaving only the name.
    EXPECT_EQ(c.countLimitVar->name, "LIMIT");
    EXPECT_EQ(c.countArea[2], 3);
    EXPECT_EQ(c.createQty, 7);
    // 258 - 256 = 2.
    EXPECT_EQ(c.aiFields[0], 2);    // kept as a byte
    EXPECT_EQ(c.aiFields[8], 9);
    EXPECT_EQ(c.scripts[3], "CLASSSCR");
    ASSERT_EQ(c.dialogs.GetSize(), 2);
    EXPECT_EQ(c.dialogs[1], "D2");
    // The modifier -1 is stored as an unsigned byte, hence 255.
    EXPECT_EQ(c.modifiers[1], 255);
    // A single "1" is the last character of an hour mask and so stands for hour 0, which is bit 0.
    EXPECT_EQ(c.timeOfDayMask, 1u);
    EXPECT_EQ(c.detailLevel, 2);    // medium counts as high here

    // The counting region by the count of its numbers.
    const struct {
        // One number gives no region. Two give a circle of radius 0, three a circle with its
        // radius, and exactly four a rectangle. Five fall back to a circle made of the first
        // three, so "1,2,3,4,5" is centre (1, 2) with radius 3.
        const char* area;
        uint32_t flag;
        int32_t values[4];
    } regions[] = {{"500", 0, {0, 0, 0, 0}},
                   {"100,200", CCritterSpawn::COUNT_AREA_CIRCLE, {100, 200, 0, 0}},
                   {"1,2,3", CCritterSpawn::COUNT_AREA_CIRCLE, {1, 2, 3, 0}},
                   {"1,2,3,4,5", CCritterSpawn::COUNT_AREA_CIRCLE, {1, 2, 3, 0}},
                   {"1.2.3.4", CCritterSpawn::COUNT_AREA_RECT, {1, 2, 3, 4}}};
    for (const auto& r : regions) {
        BuildEntry({{"spec_area", r.area}});
        // Only the two region bits are compared, so other flags of the entry do not matter here.
        EXPECT_EQ(Entry().flags & (CCritterSpawn::COUNT_AREA_RECT | CCritterSpawn::COUNT_AREA_CIRCLE), r.flag) << r.area;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Entry().countArea[i], r.values[i]) << r.area;
    }
}

TEST_F(SpawnListTest, EventsAreKeptInReverseOrderAndABlankStaysInAnEventName)
{
    IniWriter ini;
    // Commas and periods both separate event names, but the blank before "third" stays part of the
    // name. The enter name below is different: its outer blanks are dropped, so " entered " finds
    // its section.
    ini.Section("spawn_main").Set("events", "first,second, third.fourth,empty,missing");
    ini.Set("enter", " entered ").Set("exit", "empty");
    ini.SpawnEvent("first", {"c1"}).SpawnEvent("second", {"c1"}).SpawnEvent("third", {"c1"});
    // An entry without a section, "gone", is left out without taking the event with it, because
    // "c1" is still valid.
    ini.SpawnEvent("fourth", {"gone", "c1"}).Set("interval", 3);
    ini.Section("empty").Set("critters", "gone");
    ini.Section("entered").Set("critters", "c1, c1");
    ini.Critter("c1", "GUARD", {"GOBLIN"}, {{1, 1}});
    CSpawnList& list = Build(ini);

    std::vector<std::string> names;
    for (const CSpawnEvent* pEvent : list.events)
        names.push_back(static_cast<LPCSTR>(pEvent->name));
    // " third" names no section; "empty" has no valid critter.
    EXPECT_EQ(names, (std::vector<std::string>{"fourth", "second", "first"}));
    // The list is reversed, so index 0 is "fourth". Its interval of 3 is raised to the minimum of
    // 15 clock ticks; an interval of 5 also fires every 15, while 900 stays 900.
    EXPECT_EQ(list.events[0]->interval, 15u);
    // Without an interval key the event gets the largest signed 32-bit number of ticks, so in
    // practice its timer does not run out.
    EXPECT_EQ(list.events[1]->interval, 2147483647u);
    // The enter and exit events are kept whatever their critters; a blank
    // after a separator in "critters" is dropped.
    ASSERT_NE(list.enterEvent, nullptr);
    // Naming the same entry twice gives two entries; duplicates are not merged.
    EXPECT_EQ(list.enterEvent->GetCritterCount(), 2);
    ASSERT_NE(list.exitEvent, nullptr);
    EXPECT_EQ(list.exitEvent->GetCritterCount(), 0);
    // Firing an event without entries gives 0, not the -1 that stands for a refused choice of
    // point.
    EXPECT_EQ(list.RunExitEvent(*m_area), 0);

    // No "spawn_main" section, or one without keys: no events.
    ini = IniWriter();
    // "first" has a section of its own here, but no key of "spawn_main" names it, so it is not
    // read as an event.
    ini.Section("spawn_main").Comment("nothing").SpawnEvent("first", {"c1"});
    CSpawnList& none = Build(ini);
    EXPECT_TRUE(none.events.empty());
    EXPECT_EQ(none.enterEvent, nullptr);
}

TEST_F(SpawnListTest, SpawnPointsHourMasksAndTheControlVariable)
{
    CSpawnPointList points;
    // The three kept are "[10,20:3]", "[ 30 . 40 ]" and "[1,2:]", whose empty facing becomes 0.
    // Points with one coordinate missing, loose text and a bracket that is never closed are passed
    // over without ending the parse.
    EXPECT_EQ(points.Parse("[10,20:3] [ 30 . 40 ] [7] [,5] [5,] [1,2:] junk [8,9"), 3);
    EXPECT_EQ(points.points[0].facing, 3);
    EXPECT_EQ(points.points[1].x, 30);
    EXPECT_EQ(points.points[1].y, 40);
    EXPECT_EQ(points.points[1].facing, 0);
    EXPECT_EQ(points.points[2].facing, 0);

    // 24 characters: the first decides hour 23, the last hour 0.
    EXPECT_EQ(CSpawnList::ParseHourMask("1" + CString('0', 22) + "1"), (1u << 23) | 1u);
    // Outer blanks are dropped, the letters O and o leave their hours clear, and the X in last
    // place sets hour 0.
    EXPECT_EQ(CSpawnList::ParseHourMask(" OoX "), 1u);
    // A mask longer than 32 characters fills all the bits, and the surplus is lost without an
    // error.
    EXPECT_EQ(CSpawnList::ParseHourMask(CString('1', 40)), 0xFFFFFFFFu);
    // An hour is 4500 ticks and a day 24 * 4500 = 108000, so whole days drop out: this is 23:00 on
    // the second day, and tick 4499 below is the last of hour 0.
    EXPECT_EQ(CSpawnList::GetHour(108000 + 23 * 4500), 23);
    EXPECT_EQ(CSpawnList::GetHour(4499), 0);

    // A control variable needs a scope and a name of at least two characters. One letter is enough
    // for the scope, as "G::AB" shows, but an empty scope or a missing one leaves the event
    // without a control variable.
    const struct {
        const char* value;
        bool taken;
    } controls[] = {{"GLOBAL::ON", true}, {"G::AB", true}, {"::ON", false}, {"GLOBAL::A", false}, {"ON", false}};
    for (const auto& c : controls) {
        IniWriter ini;
        ini.SpawnMain({}, "enter").SpawnEvent("enter", {}).Set("control_var", c.value);
        EXPECT_EQ(Build(ini).enterEvent->controlVar.has_value(), c.taken) << c.value;
    }
}

// ---------------------------------------------------------------------------
// Firing

TEST_F(SpawnListTest, ATimedEventFiresEveryIntervalButNeverOnTheFirstUpdate)
{
    IniWriter ini;
    // Each Set applies to the section opened last, so the order of this chain matters. With
    // do_not_spawn the entry makes no creature but still saves the chosen point, which turns the
    // variable into a sign that the event fired.
    ini.SpawnMain({"often", "never"}, "never")
        .SpawnEvent("often", {"c1"})
        .Set("interval", 5)
        .SpawnEvent("never", {"c2"})
        .Set("interval", -1)
        .Critter("c1", "GUARD", {"GOBLIN"}, {{100, 100}})
        .Set("do_not_spawn", 1)
        .Set("Save_selected_point", "FIRED")
        .Critter("c2", "GUARD", {"GOBLIN"}, {{200, 300}})
        .Set("do_not_spawn", 1)
        .Set("Save_selected_point", "NEVER");
    Build(ini);
    CGameVariable& fired = Global("FIRED", 0);
    CGameVariable& never = Global("NEVER", 0);

    std::vector<uint32_t> firings;
    // The first update, at 1000, only starts the timer. With the interval raised to 15 the event
    // fires at 1015 and 1030; the next would be 1045, after the last tick of the loop, 1039.
    Game().m_clock.m_gameTime = 1000;
    for (int tick = 0; tick < 40; ++tick) {
        m_area->Update();
        if (fired.m_intValue != 0)
            firings.push_back(Game().m_clock.m_gameTime);
        // Cleared after every tick so that a later firing shows up as a new value.
        fired.m_intValue = 0;
        ++Game().m_clock.m_gameTime;
    }
    EXPECT_EQ(firings, (std::vector<uint32_t>{1015, 1030}));
    EXPECT_EQ(never.m_intValue, 0);
    // The same section as the enter event fires at once.
    EXPECT_EQ(m_area->RunEnterSpawns(), 0);
    // A point is saved with x in the upper and y in the lower 16 bits. The zero returned above
    // counts creatures made, so the saved point is what proves the firing.
    EXPECT_EQ(never.m_intValue, 200 << 16 | 300);
}

TEST_F(SpawnListTest, ConditionsOfTheEventAndOfTheEntry)
{
    IniWriter ini;
    ini.SpawnMain({}, "enter")
        .SpawnEvent("enter", {"c1"})
        .Set("control_var", "GLOBAL::ON")
        .Set("spawn_time_of_day", IniWriter::HourMask(1u << 5))
        .Critter("c1", "GUARD", {"GOBLIN"}, {{100, 100}})
        .Set("spec_var", "ALLOWED");
    Build(ini);
    CGameVariable& on = Global("ON", 0);
    CGameVariable& allowed = Global("ALLOWED", 0);
    // The hour is right from the start, so the first two refusals can only come from the
    // variables. Later both variables are 1 and the hour alone is wrong.
    Game().m_clock.m_gameTime = 5 * 4500;
    EXPECT_EQ(m_area->RunEnterSpawns(), 0);     // control variable 0
    on.m_intValue = 1;
    EXPECT_EQ(m_area->RunEnterSpawns(), 0);     // entry variable 0
    allowed.m_intValue = 1;
    Game().m_clock.m_gameTime = 6 * 4500;
    EXPECT_EQ(m_area->RunEnterSpawns(), 0);     // hour 6 not allowed
    // The last tick of hour 5 on the second day, which checks the day's wrap and the hour's upper
    // end together.
    Game().m_clock.m_gameTime = 108000 + 5 * 4500 + 4499;
    EXPECT_EQ(m_area->RunEnterSpawns(), 1);
    EXPECT_EQ(Creatures().size(), 1u);

    // Nothing while the load screen loads a saved game, nor without rules.
    m_app->m_pScreenLoad = new CVtxScreenLoad;
    m_app->m_pScreenLoad->m_loading = 1;
    EXPECT_EQ(m_area->RunEnterSpawns(), 0);
    m_app->m_pScreenLoad->m_loading = 0;
    // Only the area's pointer is cleared; m_list keeps the rules alive. Without rules both area
    // calls give 0.
    m_area->spawnList = nullptr;
    EXPECT_EQ(m_area->RunEnterSpawns(), 0);
    EXPECT_EQ(m_area->RunExitSpawns(), 0);
    EXPECT_EQ(Creatures().size(), 1u);
}

TEST_F(SpawnListTest, TheLimitCountsMatchingCreaturesInTheCountingRegion)
{
    Place("GUARD", {100, 200});
    Place("GUARD", {101, 200});
    Place("OTHER", {100, 200});
    // Two GUARD creatures are present, and OTHER must not count. Without create_qty the firing
    // makes what is missing, 3 - 2 = 1. With it the limit only decides whether to fire, so five
    // are made although one is missing. The circle and the rectangle each hold one GUARD, giving 2
    // - 1 = 1. A missing variable reads 0: as a limit it is already reached, as a quantity it
    // makes nothing.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> keys;
        int32_t made;
    } cases[] = {
        {"missing up to the limit", {{"spec_qty", "3"}}, 1},
        {"quantity given", {{"spec_qty", "3"}, {"create_qty", "5"}}, 5},
        {"limit reached", {{"spec_qty", "2"}, {"create_qty", "5"}}, 0},
        {"circle of radius 0", {{"spec_qty", "2"}, {"spec_area", "100,200"}}, 1},
        {"rectangle", {{"spec_qty", "2"}, {"spec_area", "101,0,200,300"}}, 1},
        {"limit from a variable", {{"spec_qty", "GLOBAL::LIMIT"}}, 2},
        {"limit variable missing", {{"spec_qty", "GLOBAL::NOLIMIT"}, {"create_qty", "5"}}, 0},
        {"quantity from a variable", {{"spec_qty", "9"}, {"create_qty", "GLOBAL::QTY"}}, 3},
        {"quantity variable missing", {{"spec_qty", "9"}, {"create_qty", "GLOBAL::NOQTY"}}, 0},
    };
    Global("LIMIT", 4);
    Global("QTY", 3);
    for (const auto& c : cases) {
        const size_t before = Creatures().size();
        BuildEntry(c.keys);
        EXPECT_EQ(m_list->RunEnterEvent(*m_area), c.made) << c.what;
        const std::vector<CGameSprite*> creatures = Creatures();
        ASSERT_EQ(creatures.size(), before + c.made) << c.what;
        // Remove what was made, so that every case counts the same three.
        for (size_t i = before; i < creatures.size(); ++i)
            creatures[i]->RemoveFromArea();
        // The removals must reach the object lists before the next case counts.
        m_area->RefreshObjectLists();
    }
}

// A timed entry that counts its own creatures by name, as the demo area's
// does: once the limit stands there, no firing makes more, also after the
// creatures' statistics were recomputed (a rest's time jump, any effect),
// which sets their selectors afresh from the start selector.
TEST_F(SpawnListTest, ATimedEntryStopsAtItsLimitOfItsOwnCreatures)
{
    // The entry's selector and its script_name are the same word, so what it makes is counted by
    // its own next firing. With different names the limit would never see these creatures.
    IniWriter ini;
    ini.SpawnMain({"wander"}, "")
        .SpawnEvent("wander", {"visitor"})
        .Set("interval", 900)
        .Critter("visitor", "VISITOR", {"GOBLIN"}, {{300, 300}, {1000, 600}})
        .Set("spec_qty", 2)
        .Set("script_name", "VISITOR")
        .Set("ai_ea", 255)
        .Set("point_select", "sequential");
    Build(ini);
    // The ticks from t on, one RunEvents each as the area's update; the
    // creatures' statistics are recomputed after every firing.
    auto run = [this](uint32_t from, uint32_t ticks) {
        int32_t made = 0;
        for (uint32_t t = from; t < from + ticks; ++t) {
            Game().m_clock.m_gameTime = t;
            // Puts creatures made by an earlier firing into the area's lists before RunEvents
            // counts them; otherwise the limit could be passed.
            m_area->RefreshObjectLists();
            const int32_t result = m_list->RunEvents(*m_area);
            made += result;
            if (result != 0)
                for (CGameSprite* pCreature : Creatures())
                    pCreature->ApplyEffects();
        }
        return made;
    };
    // The timer starts at tick 1000 and is due at 1900, the last of these 901 ticks. One firing
    // makes both creatures.
    EXPECT_EQ(run(1000, 901), 2);
    std::vector<CGameSprite*> creatures = Creatures();
    ASSERT_EQ(creatures.size(), 2u);
    for (CGameSprite* pCreature : creatures) {
        // Read after ApplyEffects, so this holds only if the name and allegiance were also put
        // into the start selector and not just into the current one.
        EXPECT_EQ(pCreature->m_typeAI.m_name, "VISITOR");
        EXPECT_EQ(pCreature->m_typeAI.m_allegiance, 255);
    }
    // At the limit: minutes of play, a rest's eight hours, more play.
    EXPECT_EQ(run(1901, 5 * 900), 0);
    // The clock jumps by 8 * 4500 = 36000 ticks without any update in between. The firing that is
    // then overdue must still find the limit reached.
    EXPECT_EQ(run(1901 + 5 * 900 + 36000, 5 * 900), 0);
    EXPECT_EQ(Creatures().size(), 2u);
    // One gone: the next firing makes one, and that is the limit again.
    creatures[0]->RemoveFromArea();
    // Several firings fall into these 2700 ticks, but the total stays 1: the first fills the gap
    // and the later ones find two creatures again.
    EXPECT_EQ(run(50000, 3 * 900), 1);
    EXPECT_EQ(Creatures().size(), 2u);
}

TEST_F(SpawnListTest, ASequentialChoiceRestartsAfterTheFirstPointOfEachFiring)
{
    // The high limit keeps both firings below it, so each makes the full three.
    BuildEntry({{"point_select", "Sequential"}, {"create_qty", "3"}, {"spec_qty", "100"}},
               {{100, 100, 1}, {200, 200, 2}, {300, 300, 3}});
    auto positions = [this](size_t from) {
        std::vector<LONG> xs;
        std::vector<CGameSprite*> creatures = Creatures();
        for (size_t i = from; i < creatures.size(); ++i)
            xs.push_back(creatures[i]->m_pos.x);
        return xs;
    };
    EXPECT_EQ(m_list->RunEnterEvent(*m_area), 3);
    // The firing first chooses a point for itself, and the sequence starts over after that. The
    // creatures therefore stand on the first, first and second point, and the third is not
    // reached.
    EXPECT_EQ(positions(0), (std::vector<LONG>{100, 100, 200}));
    // The third creature stands on the second point and takes its facing, 2.
    EXPECT_EQ(Creatures()[2]->m_direction, 2);
    EXPECT_EQ(m_list->RunEnterEvent(*m_area), 3);
    EXPECT_EQ(positions(3), (std::vector<LONG>{100, 100, 200}));

    // With the point held, every creature of a firing stands on the first.
    BuildEntry({{"point_select", "s"}, {"create_qty", "3"}, {"spec_qty", "100"}, {"hold_selected_point_key", "1"}},
               {{100, 100}, {200, 200}, {300, 300}});
    EXPECT_EQ(m_list->RunEnterEvent(*m_area), 3);
    EXPECT_EQ(positions(6), (std::vector<LONG>{100, 100, 100}));
}

TEST_F(SpawnListTest, SeenPointsAreRefusedUnlessTheEntryAllowsThem)
{
    // (100, 100) is seen and in the view; (2000, 100) is seen outside the
    // view; (2000, 1000) is neither.
    See(100, 100);
    // x = 2000 lies beyond the view's right edge at 1280.
    See(2000, 100);
    const std::vector<Point> seen = {{100, 100}, {2000, 100}};
    // A result of -1 means that no point was acceptable, as opposed to 0 for a firing that makes
    // nothing. The sequential choice added below makes the expected x certain, since the first
    // acceptable point is taken.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> keys;
        std::vector<Point> points;
        int32_t result;
        int32_t x;
    } cases[] = {
        {"only seen points", {}, seen, -1, 0},
        {"outside the view allowed", {{"check_by_view_port", "1"}}, seen, 1, 2000},
        {"seen allowed", {{"ignore_can_see", "1"}}, seen, 1, 100},
        {"an unseen point", {}, {{100, 100}, {2000, 1000}}, 1, 2000},
        {"the safest point first", {{"find_safest_point", "1"}, {"ignore_can_see", "1"}},
         {{100, 100}, {2000, 100}, {2000, 1000}}, 1, 2000},
    };
    for (const auto& c : cases) {
        const size_t before = Creatures().size();
        std::vector<std::pair<std::string, std::string>> keys = c.keys;
        keys.push_back({"point_select", "sequential"});
        keys.push_back({"Save_selected_point", "CHOSEN"});
        BuildEntry(keys, c.points);
        CGameVariable& chosen = Global("CHOSEN", -1);
        // Set again by hand so that a point saved by an earlier case cannot pass for the result of
        // this one.
        chosen.m_intValue = -1;
        EXPECT_EQ(m_list->RunEnterEvent(*m_area), c.result) << c.what;
        ASSERT_EQ(Creatures().size(), before + (c.result > 0 ? 1 : 0)) << c.what;
        if (c.result > 0) {
            EXPECT_EQ(Creatures().back()->m_pos.x, c.x) << c.what;
            EXPECT_EQ(chosen.m_intValue >> 16, c.x) << c.what;
        } else {
            // A refused firing must leave the saved point alone.
            EXPECT_EQ(chosen.m_intValue, -1) << c.what;
        }
    }
}

TEST_F(SpawnListTest, IndexedAndExplicitPointsComeFromVariables)
{
    BuildEntry({{"point_select", "index"}, {"point_select_var", "GLOBAL::INDEX"}, {"inc_spawn_point_index", "1"}, {"do_not_spawn", "1"}, {"Save_selected_point", "GLOBAL::CHOSEN"}},
               {{10, 1}, {20, 2}, {30, 3}});
    // In C++ -4 % 3 is -1, so 3 is added before the second modulo: -1 + 3 = 2, the third point.
    CGameVariable& index = Global("INDEX", -4);
    CGameVariable& chosen = Global("CHOSEN", 0);
    // A negative index still picks a point of the list: ((-4 mod 3) + 3) mod 3.
    EXPECT_EQ(m_list->RunEnterEvent(*m_area), 0);
    EXPECT_EQ(chosen.m_intValue, 30 << 16 | 3);
    // The stored index itself goes up by one, not the wrapped one, and it does so although
    // do_not_spawn is set.
    EXPECT_EQ(index.m_intValue, -3);
    index.m_intValue = 4;
    m_list->RunEnterEvent(*m_area);
    // 4 mod 3 = 1, the second point.
    EXPECT_EQ(chosen.m_intValue, 20 << 16 | 2);
    EXPECT_TRUE(Creatures().empty());

    BuildEntry({{"point_select", "e"}, {"spawn_point_global", "AT"}, {"spawn_facing_global", "GLOBAL::FACE"}});
    // The variable holds the position in packed form, x 1234 above y 567, and it replaces the
    // default point (100, 100) that BuildEntry writes.
    Global("AT", 1234 << 16 | 567);
    // Only the low bits count as a direction, so 0x13 gives 3.
    Global("FACE", 0x13);
    EXPECT_EQ(m_list->RunEnterEvent(*m_area), 1);
    ASSERT_EQ(Creatures().size(), 1u);
    EXPECT_EQ(Creatures()[0]->m_pos.x, 1234);
    EXPECT_EQ(Creatures()[0]->m_pos.y, 567);
    EXPECT_EQ(Creatures()[0]->m_direction, 3);
}

TEST_F(SpawnListTest, TheCreatureTakesTheEntrysSettings)
{
    BuildEntry({{"script_name", "A_VERY_LONG_SCRIPT_NAME_OF_MORE_THAN_31"},
                {"ai_ea", "255"},
                {"ai_race", "4"},
                {"dialog", "DLG1"},
                {"time_of_day", IniWriter::HourMask(0x00F0F0)},
                {"good_mod", "2"},
                {"murder_mod", "-3"},
                {"death_scriptname", "1"},
                {"death_team", "1"},
                {"auto_buddy", "1"},
                {"script_default", "NOSUCH"},
                {"script_race", "LONGERTHAN8"}});
    EXPECT_EQ(m_list->RunEnterEvent(*m_area), 1);
    ASSERT_EQ(Creatures().size(), 1u);
    CGameSprite* pCreature = Creatures()[0];
    // The script name field holds 31 characters and a terminator, so the name is cut there, while
    // the AI type keeps it whole.
    EXPECT_STREQ(pCreature->m_scriptName, "A_VERY_LONG_SCRIPT_NAME_OF_MORE");
    EXPECT_EQ(pCreature->m_typeAI.m_name, "A_VERY_LONG_SCRIPT_NAME_OF_MORE_THAN_31");
    EXPECT_EQ(pCreature->m_typeAI.m_allegiance, 255);
    EXPECT_EQ(pCreature->m_typeAI.m_race, 4);
    // The start selector takes the value as well; otherwise the next recomputation of the
    // creature's statistics would undo the entry's race.
    EXPECT_EQ(pCreature->m_baseTypeAI.m_race, 4);
    EXPECT_EQ(pCreature->m_dialog.GetString(), "DLG1");
    EXPECT_EQ(pCreature->m_scheduleHours, 0x00F0F0u);
    EXPECT_EQ(pCreature->m_homePoint.x, 100);
    // The OFS_ constants count from eight bytes before the start of m_baseStats, hence the
    // subtraction here and for the modifiers below.
    const uint32_t flags = platform::ReadLE32(pCreature->m_baseStats + (CGameSprite::OFS_FLAGS - 8));
    EXPECT_EQ(flags, 0x400u | 0x2000u | 0x10u | 0x100u | 0x8000u);
    const uint8_t* pModifiers = pCreature->m_baseStats + (CGameSprite::OFS_ALIGNMENT_MODIFIERS - 8);
    EXPECT_EQ(pModifiers[0], 2);
    // -3 as a byte is 256 - 3 = 253, or 0xFD. The slot checked next belongs to law_mod, which the
    // entry does not give, so it stays 0.
    EXPECT_EQ(pModifiers[3], 0xFD);
    EXPECT_EQ(pModifiers[1], 0);
    // The script of a short name is set even when its resource is missing;
    // a longer name is no resource name.
    EXPECT_NE(pCreature->m_scripts[6], nullptr);
    EXPECT_EQ(pCreature->m_scripts[4], nullptr);
    // The area's name table knows the creature by its script name.
    const CGameVariable* pEntry = m_area->nameTable.FindVariable("A_VERY_LONG_SCRIPT_NAME_OF_MORE");
    ASSERT_NE(pEntry, nullptr);
    // The table is keyed by the shortened name and holds the creature's id as its value.
    EXPECT_EQ(pEntry->m_intValue, pCreature->GetId());
}

TEST_F(SpawnListTest, AMissingCreatureFileEndsTheFiringWithWhatWasMade)
{
    BuildEntry({{"cre_file", "NOSUCH"}, {"create_qty", "3"}});
    // Three were asked for, but the first missing file ends the firing, and the result counts only
    // creatures really made.
    EXPECT_EQ(m_list->RunEnterEvent(*m_area), 0);
    // A name longer than eight characters names no resource.
    BuildEntry({{"cre_file", "GOBLINKING"}, {"create_qty", "3"}});
    EXPECT_EQ(m_list->RunEnterEvent(*m_area), 0);
    // One of several files at random: every creature comes from one of them.
    crt::srand(7);
    // The test checks only the number made, not which file each creature came from, so it does not
    // depend on the sequence behind the seed.
    BuildEntry({{"cre_file", "GOBLIN, ORC"}, {"create_qty", "4"}, {"spec_qty", "10"}});
    EXPECT_EQ(m_list->RunEnterEvent(*m_area), 4);
    EXPECT_EQ(Creatures().size(), 4u);
}

TEST_F(SpawnListTest, AMediumEntryDoesNotFireAtMediumDetail)
{
    // The setting ignores case, and an empty or unknown word means high. The "medium" entry is
    // stored with level 2, so it needs the high setting and stays out at level 1 as well as at 0.
    const struct {
        const char* setting;
        int32_t level;
        int32_t made;
    } cases[] = {{"medium", 1, 1}, {"Low", 0, 1}, {"high", 2, 2}, {"", 2, 2}, {"x", 2, 2}};
    for (const auto& c : cases) {
        IniWriter settings;
        settings.Section("Program Options").Set("DetailLevel", c.setting);
        // Must be written before Build, because the list already holds its detail level when Build
        // returns.
        m_dir.WriteFile("Vesharn.ini", settings.Text());
        IniWriter ini;
        ini.SpawnMain({}, "enter")
            .SpawnEvent("enter", {"low", "medium"})
            .Critter("low", "LOWGUARD", {"GOBLIN"}, {{10, 10}})
            .Set("detail_level", "low")
            .Critter("medium", "MEDGUARD", {"GOBLIN"}, {{20, 20}})
            .Set("detail_level", "m");
        CSpawnList& list = Build(ini);
        EXPECT_EQ(list.detailLevel, c.level) << c.setting;
        EXPECT_EQ(list.RunEnterEvent(*m_area), c.made) << c.setting;
    }
}

TEST_F(SpawnListTest, VariableReferences)
{
    // The second argument allows a name without a scope, which then means GLOBAL; with FALSE the
    // same text is refused. Names are turned into capitals.
    const auto global = CSpawnVariableRef::Parse("count", TRUE);
    ASSERT_TRUE(global.has_value());
    EXPECT_EQ(global->scope, "GLOBAL");
    EXPECT_EQ(global->name, "COUNT");
    EXPECT_FALSE(CSpawnVariableRef::Parse("count", FALSE).has_value());
    // A missing variable reads 0 and takes no writes.
    global->SetPoint(POINT{3, 4});
    EXPECT_EQ(global->GetValue(), 0);
    // Created only after the reference was parsed, which shows that the variable is looked up at
    // each use and not bound by Parse.
    Global("COUNT", 0);
    global->SetPoint(POINT{3, -1});
    // y is cut to 16 bits before packing, so -1 becomes 0xFFFF and cannot spill into x. Reading
    // the point back gives y as 65535, not -1.
    EXPECT_EQ(global->GetValue(), 3 << 16 | 0xFFFF);
    EXPECT_EQ(global->GetPoint().x, 3);
    EXPECT_EQ(global->GetPoint().y, 0xFFFF);
}

} // namespace
