// The area's load, unload and save around the file: a second load replacing
// the first, the progress they report, the save refused to a client, the
// unload waiting for the path search, the debug dump and the resource holder.
#include "AreaFileTest.h"

#include "frame/DkAssert.h"
#include "kelvor/game/VtxGamePartyTestSupport.h"
#include "fixtures/DemoAreaWriter.h"
#include "area/CSpawnList.h"
#include "creature/CFloatMessage.h"
#include "fixtures/TalkTableWriter.h"
#include "area/CWeather.h"
#include "fixtures/IniWriter.h"
#include "object/CGameAIBase.h"
#include "object/CGameDoor.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CCompiledScript.h"

#include "Music.h"
#include "Sound.h"
#include "dsound/Mixer.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using fixtures::AreaFileWriter;

// These tests build area files in memory or on disk, load them into game areas and check the
// objects, progress and saved bytes that come out. The first fixture feeds small written images to
// an area it holds, while the second has the game itself load a whole demo area. Both work on
// shared state such as the application's progress counter, network flags and object registry, so a
// test puts back or zeroes what it changed before measuring again. Tests that call Unmarshal
// directly follow it with RefreshObjectLists before they query the area's objects.
class AreaLoadTest : public AreaFileTest {
protected:
    void SetUp() override
    {
        // The area's INI text: an enter event with one entry.
        m_dir.WriteFile("override/AR0100.INI", fixtures::IniWriter()
                                                    .SpawnMain({"timed"}, "arrive")
                                                    .SpawnEvent("timed", {"guard"})
                                                    .SpawnEvent("arrive", {"guard"})
                                                    .Critter("guard", "GUARD", {"GOBLIN"}, {{10, 10}})
                                                    .Text());
        // The INI text is written first, so it already lies in the override folder when the base
        // fixture sets up and any area is loaded.
        AreaFileTest::SetUp();
    }
    void TearDown() override
    {
        // The client save test switches the session on; clearing it here keeps that from reaching
        // the base tear-down and later tests, even when a check fails half way.
        g_pDravek->m_network.m_sessionActive.store(FALSE);
        AreaFileTest::TearDown();
    }
    // The counter belongs to the application and adds up over loads, so a test that measures a
    // second load must zero it first.
    DWORD Progress() const { return g_pDravek->m_progressStatus.m_progress; }
    // The smallest area with something to find: one door, whose name comes back as the object's
    // script name after the load.
    static AreaFileWriter WithDoor(const std::string& name)
    {
        AreaFileWriter w;
        AreaFileWriter::Door door;
        door.name = name;
        door.tileName = "DOOR01";
        w.doors.push_back(door);
        return w;
    }
};

TEST_F(AreaLoadTest, LoadingALoadedAreaUnloadsTheOldContentsFirst)
{
    CGameArea& area = Load(WithDoor("First").Bytes());
    ASSERT_EQ(Objects<CGameDoor>(area, CGameObject::TYPE_DOOR).size(), 1u);
    // The id is kept rather than the pointer, because the second load may destroy the door.
    const int32_t first = Objects<CGameDoor>(area, CGameObject::TYPE_DOOR)[0]->GetId();

    // The second file differs in its door name and adds an entrance, so the checks can tell its
    // contents from those of the first.
    AreaFileWriter second = WithDoor("Second");
    second.entrances.push_back({"Entry", 1, 2, 3});
    const std::string bytes = second.Bytes();
    // No Unload is called in between: the load itself has to clear what the area held, or two
    // doors would be found below.
    area.Unmarshal(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), 0, "AR0100");
    area.RefreshObjectLists();

    auto doors = Objects<CGameDoor>(area, CGameObject::TYPE_DOOR);
    ASSERT_EQ(doors.size(), 1u);
    EXPECT_STREQ(doors[0]->GetScriptName(), "Second");
    CGameObject* pOld = nullptr;
    // Two outcomes are accepted: the old id no longer resolves, or the object is still registered
    // but belongs to no area.
    if (m_game->m_objectRegistry.GetShareFast(first, &pOld) == CGameObjectRegistry::kDone) {
        EXPECT_EQ(pOld->GetArea(), nullptr);
    }
    EXPECT_EQ(area.entrances.GetCount(), 1);
    EXPECT_EQ(area.loaded, 1);
}

TEST_F(AreaLoadTest, LoadReportsTwentyTwoStepsWhetherOrNotThereAreActors)
{
    Load(AreaFileWriter().Bytes(), 1);
    // With no actors the sum is 22 * 136363 = 2999986, a little short of the 3000000 that a save
    // reports.
    EXPECT_EQ(Progress(), 22u * 136363u);    // the actors' eight steps at once

    g_pDravek->m_progressStatus.m_progress = 0;
    AreaFileWriter w;
    w.actors.resize(3);
    Load(w.Bytes(), 1);
    // The actors' eight steps are shared out by integer division: 8 * 136363 = 1090904, and a
    // third of it is 363634. Three actors add 1090902, so the total is 2999984, two less than
    // without actors.
    EXPECT_EQ(Progress(), 14u * 136363u + 3u * (8u * 136363u / 3u));
}

TEST_F(AreaLoadTest, LoadWithoutItsMarkerObjectStopsUnloaded)
{
    // The registry takes no more objects: the marker cannot be had.
    m_game->m_objectRegistry.m_checkCounter = CGameObjectRegistry::kMaxCheck;
    AreaFileWriter w = WithDoor("Door");
    // The load fails without a result to test, so the outcome is read from the area's own fields.
    CGameArea& area = Load(w.Bytes());
    EXPECT_EQ(area.loaded, 0);
    EXPECT_EQ(area.markerObject, nullptr);
    EXPECT_TRUE(Objects<CGameDoor>(area, CGameObject::TYPE_DOOR).empty());
    // The parts already built go with the next load or the destructor.
    EXPECT_NE(area.wedResource, nullptr);
    // Giving the registry its counter back lets the same area load again, over the parts the
    // failed attempt left behind.
    m_game->m_objectRegistry.m_checkCounter = 1;
    const std::string again = w.Bytes();
    area.Unmarshal(reinterpret_cast<const uint8_t*>(again.data()), static_cast<uint32_t>(again.size()), 0, "AR0100");
    area.RefreshObjectLists();
    EXPECT_EQ(area.loaded, 1);
    // One door, not two: nothing from the stopped load is counted again.
    EXPECT_EQ(Objects<CGameDoor>(area, CGameObject::TYPE_DOOR).size(), 1u);
}

TEST_F(AreaLoadTest, TheLoadBuildsTheScriptObjectAndTheSpawnRulesAndStopsTheMastersWeather)
{
    // The weather lives in the world screen, so the screen has to exist before any state can be
    // set on it.
    m_app->m_pScreenWorld = new CZvVtxScreenWorld;
    CWeather& weather = m_app->m_pScreenWorld->m_weather;
    weather.SetPackedState(0x18D);
    ASSERT_EQ(weather.weatherKind, CWeather::KindRain);
    AreaFileWriter w;
    w.areaScript = "ARSCRIPT";
    // No master area is set yet, so this load must leave the rain as it is.
    CGameArea& other = Load(w.Bytes());
    EXPECT_EQ(weather.weatherKind, CWeather::KindRain);     // not the master area
    CGameArea& area = NewArea();
    // The area has to be the master before it loads, since it is the load that stops the weather.
    m_game->m_masterArea = &area;
    const std::string bytes = w.Bytes();
    area.Unmarshal(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), 0, "AR0100");
    area.RefreshObjectLists();
    EXPECT_EQ(weather.weatherKind, 0);
    // The pointer is cleared as soon as the weather is checked, so the rest of the test runs
    // without a master area.
    m_game->m_masterArea = nullptr;

    // The script object runs the area script under the area's name.
    auto runners = Objects<CGameAIBase>(area, CGameObject::TYPE_AIBASE);
    ASSERT_EQ(runners.size(), 1u);
    // The area remembers its script object by id, which is how that object can be found again
    // later.
    EXPECT_EQ(runners[0]->GetId(), area.areaScriptObjectId);
    EXPECT_STREQ(runners[0]->GetScriptName(), "AR0100");
    ASSERT_NE(runners[0]->m_scripts[0], nullptr);
    EXPECT_EQ(runners[0]->m_scripts[0]->m_resourceName.GetString(), "ARSCRIPT");
    // The saved image holds the script name in the eight bytes from offset 148; "ARSCRIPT" fills
    // them exactly, with no padding to compare.
    EXPECT_EQ(std::string(Save(area), 148, 8), std::string("ARSCRIPT"));

    // The spawn rules of the area's INI text; they go with the unload.
    ASSERT_NE(area.spawnList, nullptr);
    // The INI text names two events, but only "timed" is counted in the list; "arrive" is held
    // apart as the enter event.
    EXPECT_EQ(area.spawnList->events.size(), 1u);
    ASSERT_NE(area.spawnList->enterEvent, nullptr);
    EXPECT_EQ(area.spawnList->enterEvent->name, "arrive");
    area.Unload();
    EXPECT_EQ(area.spawnList, nullptr);
    EXPECT_EQ(area.areaScriptObjectId, -1);
    // Unloading one area must not touch the spawn rules of another that is still loaded.
    EXPECT_NE(other.spawnList, nullptr);
}

TEST_F(AreaLoadTest, SaveReportsItsWorkOnlyWhenAsked)
{
    CGameArea& area = Load(AreaFileWriter().Bytes());
    // A load that is not asked to report leaves the counter at zero, so the figures below come
    // from the saves alone.
    EXPECT_EQ(Progress(), 0u);
    Save(area, 0);
    EXPECT_EQ(Progress(), 0u);
    Save(area, 1);
    EXPECT_EQ(Progress(), 3000000u);
}

TEST_F(AreaLoadTest, ClientSaveWritesNothingAndCountsItsWork)
{
    CGameArea& area = Load(AreaFileWriter().Bytes());
    // An active session without the host role is what makes this machine a client.
    g_pDravek->m_network.m_sessionActive.store(TRUE);
    g_pDravek->m_network.m_isHost.store(FALSE);
    // Both outputs start with values that are neither null nor zero, so the checks prove that
    // Marshal cleared them. The pointer is only a filler and must not be freed or read.
    uint8_t* pData = reinterpret_cast<uint8_t*>(&area);
    uint32_t size = 7;
    area.Marshal(&pData, &size, 0);
    EXPECT_EQ(pData, nullptr);
    EXPECT_EQ(size, 0u);
    // The whole amount is counted although nothing was written and the last argument is 0.
    EXPECT_EQ(Progress(), 3000000u);
}

TEST_F(AreaLoadTest, UnloadWaitsForTheSearchInItsMap)
{
    CGameArea& area = Load(WithDoor("Door").Bytes());
    // The test plays the part of the path search by setting the flag itself; no search is started.
    area.pathSearchActive.store(1);
    std::atomic<bool> done{false};
    // Unload blocks while the flag is set, so it needs a thread of its own. The result flag is
    // atomic because both threads use it.
    std::thread unload([&] {
        area.Unload();
        done.store(true);
    });
    // While a search runs in the map the unload does not return.
    for (int n = 0; n < 1000; ++n) {
        std::this_thread::yield();
        ASSERT_FALSE(done.load());
    }
    // The flag must be cleared before the join; the other way round, both threads would wait for
    // ever.
    area.pathSearchActive.store(0);
    unload.join();
    EXPECT_TRUE(done.load());
    // After the join the other thread has finished, so the area's plain fields can be read without
    // a race.
    EXPECT_EQ(area.loaded, 0);
    EXPECT_EQ(area.wedResource, nullptr);
    EXPECT_TRUE(area.objectsSorted.IsEmpty());
}

TEST_F(AreaLoadTest, DebugDumpWritesTheAreaSummaryToTheLog)
{
    AreaFileWriter w;
    w.areaTypeFlags = 0x400;
    w.rain = 25;
    w.entrances.push_back({"Gate", 10, 20, 0});
    CGameArea& area = Load(w.Bytes());
    // The dump prints this name, so it is set to a known value here.
    area.resourceName = CResourceName("AR0100");
    OpenLogFiles();
    area.DebugDump("from the console", 0);
    // The files are closed before they are read, so that buffered text has reached the disk.
    CloseLogFiles();
    std::string log;
    // The test does not rely on a log file's name: it joins the text of every .log file in the
    // working folder and searches the whole.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path()))
        if (entry.path().extension() == ".log") {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            log += text.str();
        }
    EXPECT_NE(log.find("\nDEBUG DUMP: CGameArea\nfrom the console\nName: AR0100\n"), std::string::npos) << log;
    // Of the four flags printed here, Day/Night is the only one expected to be TRUE.
    EXPECT_NE(log.find("Outdoor: FALSE\nDay/Night: TRUE\nExtended Night: FALSE\nWeather: FALSE\nArea Type: NORMAL\n"),
              std::string::npos);
    EXPECT_NE(log.find("Rain Probability: 25%\nSnow Probability: 0%\n"), std::string::npos);
    EXPECT_NE(log.find("    Entry Point: x=10, y=20, Scriptname=Gate\n\n"), std::string::npos);
}

TEST_F(AreaLoadTest, ResourceHolderHandsOverTheAreaFile)
{
    const std::string bytes = AreaFileWriter().Bytes();
    {
        CAreaResourceHolder holder("AR0100");
        ASSERT_NE(holder.resource, nullptr);
        EXPECT_EQ(holder.GetDataSize(), bytes.size());
        // Demand and Release form a pair, and the bytes are read only between them.
        const uint8_t* pData = holder.Demand();
        ASSERT_NE(pData, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pData), 8), "AREAV1.0");
        holder.Release();
    }
    // A name that is not found still gives a usable holder: it has no resource, and its calls
    // return null and zero.
    CAreaResourceHolder missing("NOSUCH");
    EXPECT_EQ(missing.resource, nullptr);
    EXPECT_EQ(missing.Demand(), nullptr);
    EXPECT_EQ(missing.GetDataSize(), 0u);
}

// The demo area, loaded from the demo folder by the game and saved again.
class DemoAreaLoadTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixtures::DemoArea::Write(m_dir.Path()));
        ASSERT_TRUE(fixtures::DemoArea::WriteAnimationData(m_dir.Path()));
        // The file list is empty because the demo writer has already put the files in the folder.
        InstallFiles("ARE", {});
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        // The character animations read their stems from here.
        m_game->m_resourceData.LoadFromResource("resdata");
        m_portraits = InstallWorldScreen(*m_app);
    }
    void TearDown() override
    {
        m_app->m_pCurrentScreen.store(nullptr);
        // The reference lets the loop null the slot itself, so the game holds no dangling area
        // when it is destroyed. The areas go while the application still points at the game;
        // deleting an empty slot does nothing.
        for (CGameArea*& pArea : m_game->m_areaSlots) {
            delete pArea;
            pArea = nullptr;
        }
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }
    std::unique_ptr<CVtxGame> m_game;
    std::vector<PortraitProbe*> m_portraits;
};

TEST_F(DemoAreaLoadTest, TheDemoAreaLoadsAndSavesAgain)
{
    CGameArea* pArea = m_game->LoadArea("AR0100", 0, 0, 0);
    ASSERT_NE(pArea, nullptr);
    ASSERT_EQ(pArea->loaded, 1);
    EXPECT_EQ(pArea->entrances.GetCount(), 3);   // the start, from the west, from the world map
    ASSERT_NE(pArea->variables.FindVariable("VISITED"), nullptr);
    EXPECT_EQ(pArea->variables.FindVariable("VISITED")->m_intValue, 1);
    ASSERT_NE(pArea->variables.FindVariable("DOOR_OPEN"), nullptr);
    // The closed door blocks its cells on the demo's search map.
    EXPECT_NE(pArea->searchMap.cellFlags[33 * pArea->searchMap.width + 41] & CSearchBitmap::DoorBit, 0);
    // The enter event of its spawn rules brought the greeter.
    ASSERT_NE(pArea->spawnList, nullptr);
    EXPECT_EQ(pArea->spawnList->events.size(), 1u);
    // Additions to the area are queued, so the lists are refreshed before the greeter is looked up
    // by name.
    pArea->RefreshObjectLists();
    const CGameVariable* pGreeter = pArea->nameTable.FindVariable("DEMOGOB");
    ASSERT_NE(pGreeter, nullptr);
    CGameObject* pObject = nullptr;
    // The name table keeps the object's id as the variable's integer value, and the registry turns
    // that id into the object.
    ASSERT_EQ(m_game->m_objectRegistry.GetShareFast(pGreeter->m_intValue, &pObject), CGameObjectRegistry::kDone);
    EXPECT_EQ(pObject->GetObjectType(), CGameObject::TYPE_CREATURE);
    EXPECT_EQ(pObject->m_pos.x, 700);

    uint8_t* pData = nullptr;
    uint32_t size = 0;
    pArea->Marshal(&pData, &size, 0);
    ASSERT_NE(pData, nullptr);
    // The caller owns the buffer Marshal returns; the bytes are copied so that it can be freed
    // before the checks.
    const std::string image(reinterpret_cast<const char*>(pData), size);
    delete[] pData;
    EXPECT_EQ(platform::ReadLE32(image.data() + 164), 1u);     // the door
    EXPECT_EQ(platform::ReadLE16(image.data() + 116), 3u);     // the chest, the pile and the crate
    EXPECT_EQ(platform::ReadLE16(image.data() + 118), 6u);     // their items
    EXPECT_EQ(platform::ReadLE16(image.data() + 90), 2u);      // the travel and info regions
    EXPECT_EQ(platform::ReadLE32(image.data() + 172), 2u);     // the statics
    EXPECT_EQ(platform::ReadLE32(image.data() + 108), 3u);     // the entrances
    EXPECT_EQ(platform::ReadLE16(image.data() + 140), 2u);     // the variables
}

// The demo area names its own songs, background sounds and reverb, and its
// day and battle songs play from the demo's song list.
TEST_F(DemoAreaLoadTest, TheDemoAreaPlaysTheSongsOfTheDemosSongList)
{
    using fixtures::DemoArea;
    CGameArea* pArea = m_game->LoadArea(DemoArea::Name, 0, 0, 0);
    ASSERT_NE(pArea, nullptr);
    // The song numbers are 32-bit values in a row, so entry n lies at byte 4 * n. The battle song
    // at byte 12 is entry 3, the index given to PlaySong below.
    EXPECT_EQ(platform::ReadLE32(pArea->songs + 0), DemoArea::DaySong);
    EXPECT_EQ(platform::ReadLE32(pArea->songs + 4), DemoArea::NightSong);
    EXPECT_EQ(platform::ReadLE32(pArea->songs + 12), DemoArea::BattleSong);
    // Each time of day has two names of eight bytes: the day's at 40 and 48, the night's at 60 and
    // 68.
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pArea->songs + 40 + 8 * n), 8), DemoArea::DayBackground);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pArea->songs + 60 + 8 * n), 8), DemoArea::NightBackground);
    }
    EXPECT_EQ(pArea->songs[80], DemoArea::Reverb);

    // The hold is global, so the skip below and the normal end both have to lift it.
    platform::HoldAudioCallback(true);
    CAudioMixer& mixer = m_app->m_audioMixer;
    mixer.StartUp(nullptr, 12, 21);
    if (!mixer.IsMusicStarted()) {
        mixer.ShutDown();
        platform::HoldAudioCallback(false);
        GTEST_SKIP() << "the music system does not start on this machine";
    }
    SndSetManualFadeTimer(true);
    if (m_app->m_pMusicPositions == nullptr) {
        m_app->m_pMusicPositions = new CMusicPosition[CKelvorDravek::kMusicPositions];
        m_app->ClearMusicPositions();
    }
    // The song list is loaded only if starting the mixer has not already done so.
    if (mixer.GetSongCount() == 0) {
        mixer.SetMusicFolder("./music/");
        mixer.LoadSongList("songlist.txt");
    }
    EXPECT_EQ(mixer.GetSongCount(), 4);
    m_game->m_visibleAreaIndex = pArea->areaSlot;
    pArea->PlaySong(0, 1);
    EXPECT_EQ(mixer.GetCurrentSong(), static_cast<int>(DemoArea::DaySong));
    // The battle song follows at the end of the day song's section.
    pArea->PlaySong(3, 1);
    // The change may still be waiting for the section to end, so a requested battle song counts as
    // well as a playing one.
    EXPECT_TRUE(mixer.GetCurrentSong() == static_cast<int>(DemoArea::BattleSong) ||
                MusGetRequestedSong() == static_cast<int>(DemoArea::BattleSong));
    mixer.ShutDown();
    SndSetManualFadeTimer(false);
    platform::HoldAudioCallback(false);
}

TEST_F(DemoAreaLoadTest, TheAreaScriptGreetsThePartyOnce)
{
    fixtures::TalkTableWriter tlk;
    // A string's number is its position in the table, so that many empty entries come first and
    // the greeting lands on GreetingStrRef.
    for (uint32_t n = 0; n < fixtures::DemoArea::GreetingStrRef; ++n)
        tlk.AddEntry("");
    tlk.AddEntry(fixtures::DemoArea::GreetingText);
    ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
    ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    m_game->ReadDefaultVariables();
    const CGameVariable* pGreeted = m_game->GetVariables()->FindVariable(fixtures::DemoArea::GreetedVariable);
    ASSERT_NE(pGreeted, nullptr);
    // Starting from zero shows that the later value of 1 was set by play; the same variable is
    // read again after the updates.
    EXPECT_EQ(pGreeted->m_intValue, 0);

    CGameArea* pArea = m_game->LoadArea("AR0100", 0, 0, 0);
    ASSERT_NE(pArea, nullptr);
    m_game->m_visibleAreaIndex = pArea->areaSlot;
    m_game->m_clock.m_running = 1;   // play goes on
    // Twelve updates give the script many chances to repeat itself, which the count of greetings
    // would show.
    for (DWORD tick = 0; tick < 12; ++tick) {
        m_app->m_tickCount.store(tick);
        pArea->Update();
        pArea->settleTicks = 0;   // as the first drawn frame does
    }
    EXPECT_EQ(pGreeted->m_intValue, 1);
    int greetings = 0;
    for (POSITION pos = pArea->floatingTexts.GetHeadPosition(); pos != nullptr;) {
        const CFloatMessage* pText = pArea->floatingTexts.GetNext(pos);
        if (pText->m_text == fixtures::DemoArea::GreetingText) {
            ++greetings;
            EXPECT_EQ(pText->m_x, fixtures::DemoArea::GreetingX);
            EXPECT_EQ(pText->m_y, fixtures::DemoArea::GreetingY);
        }
    }
    EXPECT_EQ(greetings, 1);
}

} // namespace
