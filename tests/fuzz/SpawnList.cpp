// The spawn rules of an area's INI text (resource type 2050): the rules read
// from the text, then their timed, enter and exit events fired on a small
// area whose creature file "FUZZ" exists, with a game clock that moves.
#include "FuzzResources.h"

#include "app/CIniFile.h"
#include "area/CGameArea.h"
#include "area/CSpawnList.h"
#include "game/CVtxGame.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/IniWriter.h"

#include <algorithm>
#include <memory>

namespace {

// Every firing of the harness makes few creatures, whatever the text asks:
// the counts are the data's, the time of a run is the harness's.
void KeepFiringsSmall(CSpawnList& list)
{
    // Clamping keeps the sign and zero, so the paths for such counts stay reachable: 5000 becomes
    // 3, -50 becomes -3 and 0 stays 0. A null event is skipped, since the enter and exit events
    // are passed in untested.
    auto small = [](CSpawnEvent* pEvent) {
        if (pEvent == nullptr)
            return;
        for (CCritterSpawn* pCritter : pEvent->critters) {
            pCritter->countLimit = std::clamp(pCritter->countLimit, -3, 3);
            pCritter->createQty = std::clamp(pCritter->createQty, -3, 3);
        }
    };
    for (CSpawnEvent* pEvent : list.events)
        small(pEvent);
    // These two have pointers of their own beside the events list, so the loop above cannot be
    // relied on to reach them.
    small(list.enterEvent);
    small(list.exitEvent);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench& bench = fuzz::ResourceBench::Get();
    // The creature file is the same for every input, so it is written once; only the INI text is
    // replaced each time.
    static const bool installed = [&bench] {
        bench.WriteResource(1009, fixtures::CreatureWriter().Bytes());
        return true;
    }();
    (void)installed;
    bench.WriteResource(CIniFile::ResourceType, fuzz::Bytes(data, size));

    CKelvorDravek& app = bench.App();
    // A new game for each input keeps the clock and the object registry of one input from reaching
    // the next. It is declared outside the block below, so it outlives the area that points to it.
    auto game = std::make_unique<CVtxGame>();
    app.m_pVtxGame = game.get();
    {
        CGameArea area(0);
        area.game = game.get();
        area.loaded = 1;
        // The view covers the top left quarter of the 640 by 480 world, so a spawn point can lie
        // inside it, as (10,10), or outside it, as (400,300).
        area.viewport.viewRect = {0, 0, 320, 240};
        area.viewport.worldWidth = 640;
        area.viewport.worldHeight = 480;
        area.visibility.width = 20;
        area.visibility.height = 15;
        // The array must hold width times height cells, here 300, each standing for 32 by 32 of
        // the world. The parentheses zero them all, and the next line then marks the first cell
        // alone.
        area.visibility.cells = new uint8_t[20 * 15]();
        area.visibility.cells[0] = 0x01;

        area.iniFile.LoadFromResource("FUZZ");
        CSpawnList list(area.iniFile);
        // Must come after the rules are read and before the first firing, or the text's own counts
        // would be used.
        KeepFiringsSmall(list);
        // The clock starts at 0 and only moves forward, by a short step and then a very long one.
        // The object lists are refreshed after each run, before the next begins.
        for (uint32_t time : {0u, 20u, 200000u}) {
            game->m_clock.m_gameTime = time;
            list.RunEvents(area);
            area.RefreshObjectLists();
        }
        list.RunEnterEvent(area);
        list.RunExitEvent(area);
        area.RefreshObjectLists();
        // The creatures leave before their area goes.
        game->m_objectRegistry.Clear();
    }
    // Cleared before the game is deleted on return, so the application is not left with a dangling
    // pointer.
    app.m_pVtxGame = nullptr;
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    using fixtures::IniWriter;
    IniWriter timed;
    // Both critters are shared between events, and their points lie on either side of the view's
    // edge. "OTHER" names a creature file that this harness does not write.
    timed.SpawnMain({"timed", "second"}, "enter", "exit")
        .SpawnEvent("timed", {"c1", "c2"})
        .Set("interval", 5)
        .Set("spawn_time_of_day", IniWriter::HourMask(0xFFFFFF))
        .SpawnEvent("second", {"c2"})
        .Set("control_var", "GLOBAL::ON")
        .SpawnEvent("enter", {"c1"})
        .SpawnEvent("exit", {"c2"})
        .Critter("c1", "[2,0,0,0,0,0,0,0,0]", {"FUZZ"}, {{10, 10, 3}, {400, 300}})
        .Set("spec_qty", 2)
        .Set("spec_area", "0,0,100,100")
        .Set("point_select", "sequential")
        .Set("script_name", "SPAWNED")
        .Set("dialog", "D1,D2")
        .Set("good_mod", 1)
        .Set("death_team", 1)
        .Set("time_of_day", IniWriter::HourMask(0xFF00FF))
        .Critter("c2", "GUARD", {"FUZZ", "OTHER"}, {{5, 5}, {600, 400}, {300, 10}})
        .Set("spec_area", "100,100,50")
        .Set("create_qty", 2)
        .Set("point_select", "i")
        .Set("point_select_var", "GLOBAL::INDEX")
        .Set("inc_spawn_point_index", 1)
        .Set("find_safest_point", 1)
        .Set("Save_selected_point", "SAVED")
        .Set("detail_level", "medium");
    seeds.push_back(timed.Text());

    IniWriter explicitPoint;
    // The event name has blanks around it, the bracket "[1" is not closed, and the critter lists
    // no points, its place being left to the named globals.
    explicitPoint.SpawnMain({"e"}, " e ")
        .SpawnEvent("e", {"x"})
        .Critter("x", "[1", {"FUZZ"}, {})
        .Section("x")
        .Set("spec", "NAMED")
        .Set("point_select", "explicit")
        .Set("spawn_point_global", "GLOBAL::AT")
        .Set("spawn_facing_global", "GLOBAL::FACE")
        .Set("ignore_can_see", 1)
        .Set("check_by_view_port", 1)
        .Set("do_not_spawn", 1);
    seeds.push_back(explicitPoint.Text());
    // Written by hand for list edge cases: an empty entry, a blank before a name, stray dots, an
    // event without a section, a negative interval and an empty bracket.
    seeds.push_back("[spawn_main]\nevents=a, b,,c.\n[a]\ncritters=.,\n[c]\ninterval=-1\ncritters=q\n[q]\nspec=[]\n");
}
