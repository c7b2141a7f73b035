// Spawn points: the chance by its phase, hours and the time of day, the
// party that must be near without seeing the spot, the encounter sized by
// the party's levels and facing the party, the growing interval and the
// points that spawn once.
#include "kelvor/area/AreaFileTest.h"

#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "fixtures/CreatureWriter.h"
#include "object/CGameSpawning.h"

#include <cstring>

namespace {

using fixtures::AreaFileWriter;

// Drives single turns of a spawn point and counts the creatures they leave in its area. LoadSpawn
// loads an area with one point at 50,50 and opens a second area, and AddMember puts party members
// into either. The tests then patch the point's record and let TurnInPhase move the game clock to
// a tick at which the point acts. Members mostly stand in the second area, since closeness goes by
// coordinates alone while sight needs the same area. Tests that loop over cases empty the party
// before each load.
constexpr uint32_t kNoon = 2 * 108000 + 12 * 4500;

class SpawnPointTest : public AreaFileTest {
protected:
    void SetUp() override
    {
        m_dir.WriteFile("override/CRE1.CRE", fixtures::CreatureWriter().Bytes());
        m_dir.WriteFile("override/CRE2.CRE", fixtures::CreatureWriter().Bytes());
        // The file exists but holds only a header with version V9.9, which makes it the refused
        // case as opposed to the missing one.
        m_dir.WriteFile("override/BROKEN.CRE", "CRE V9.9");
        AreaFileTest::SetUp();
    }
    CGameSpawning& LoadSpawn(uint16_t interval = 10, uint16_t dayChance = 0, uint16_t nightChance = 0)
    {
        AreaFileWriter w;
        AreaFileWriter::SpawnPoint s;
        s.x = 50;
        s.y = 50;
        s.creatures = {"CRE1", "CRE2"};
        s.interval = interval;
        s.dayChance = dayChance;
        s.nightChance = nightChance;
        w.spawnPoints.push_back(s);
        m_pArea = &Load(w.Bytes());
        m_pOther = &NewArea();
        auto spawns = Objects<CGameSpawning>(*m_pArea, CGameObject::TYPE_SPAWN_POINT);
        EXPECT_EQ(spawns.size(), 1u);
        CGameSpawning& spawn = *spawns.at(0);
        SetMaxCreatures(spawn, 1);
        return spawn;
    }
    // Offsets count bytes from the start of the record: 0x74 number of names, 0x76 difficulty,
    // 0x78 interval, 0x7A flags, 0x84 creature limit, 0x86 enabled, 0x88 hour mask. A patched
    // value takes effect at the point's next turn.
    static void SetField(CGameSpawning& s, uint32_t at, uint16_t value) { platform::WriteLE16(s.m_record + at, value); }
    static void SetMaxCreatures(CGameSpawning& s, uint16_t n) { SetField(s, 0x84, n); }
    // A party member (its level for its class given) standing in the area at the point.
    CGameSprite& AddMember(CGameArea* pArea, POINT at, uint8_t level = 0)
    {
        const std::string bytes = fixtures::CreatureWriter().Bytes();
        CGameSprite* pMember =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        EXPECT_NE(pMember, nullptr);
        pMember->m_typeAI.m_class = 2;
        pMember->GetDerivedStats().m_level1 = level;
        if (pArea != nullptr)
            pMember->AddToArea(pArea, at, 0, CGameObject::LIST_SORTED);
        m_game->m_partyIds[m_game->m_partyCount++] = pMember->GetId();
        return *pMember;
    }
    // One turn at the first time from `from` on that lies in the point's phase.
    void TurnInPhase(CGameSpawning& s, uint32_t from = kNoon)
    {
        // The interval is in seconds of 15 ticks and must not be 0, as the period is a divisor.
        // With interval 10 and id 7 the period is 150 and the phase 7; noon, 270000, is a multiple
        // of 150, so the turn falls at 270007. Adding the period before subtracting keeps the
        // unsigned sum from wrapping. A start already in phase is used as it is, which is why
        // callers wanting a later turn pass the current time plus 1.
        const uint32_t period = uint32_t(s.GetInterval()) * 15;
        const uint32_t phase = static_cast<uint32_t>(s.GetId()) % period;
        m_game->m_clock.m_gameTime = from + (phase + period - from % period) % period;
        // The call does the spawning itself and answers FALSE even when an encounter was made.
        EXPECT_FALSE(s.IsUpdateDue(TRUE, static_cast<uint32_t>(s.GetId())));
    }
    // The spawned creatures leave the spawn point's area (and are deleted).
    void RemoveEncounter()
    {
        // The first refresh lists creatures still waiting to be added; the one after the loop
        // applies the removals.
        m_pArea->RefreshObjectLists();
        for (CGameSprite* pCreature : Objects<CGameSprite>(*m_pArea, CGameObject::TYPE_CREATURE))
            if (pCreature->m_spawnedFlag == 1)
                pCreature->RemoveFromArea();
        m_pArea->RefreshObjectLists();
    }
    // The creatures in the spawn point's area that are not party members.
    size_t Spawned()
    {
        m_pArea->RefreshObjectLists();
        size_t n = 0;
        for (CGameSprite* pCreature : Objects<CGameSprite>(*m_pArea, CGameObject::TYPE_CREATURE))
            n += pCreature->m_spawnedFlag == 1 ? 1 : 0;
        return n;
    }

    CGameArea* m_pArea = nullptr;
    CGameArea* m_pOther = nullptr;
};

TEST_F(SpawnPointTest, ChancesOf0AreCertainAndTheIntervalGrowsOncePerEncounter)
{
    CGameSpawning& spawn = LoadSpawn(10);
    EXPECT_EQ(spawn.GetDayChance(), 100);
    EXPECT_EQ(spawn.GetNightChance(), 100);
    EXPECT_EQ(spawn.GetListType(), CGameObject::LIST_BACK);
    AddMember(m_pOther, {60, 60});
    TurnInPhase(spawn);
    EXPECT_EQ(Spawned(), 1u);
    EXPECT_EQ(m_pArea->spawnedCreatureCount, 1);
    // The steps 10 to 16 to 25 are each half as much again plus one, rounded down.
    EXPECT_EQ(spawn.GetInterval(), 16);
    EXPECT_EQ(spawn.m_spawned, 1);
    // While the encounter stands in the area the point waits.
    TurnInPhase(spawn, m_game->m_clock.m_gameTime + 1);
    EXPECT_EQ(Spawned(), 1u);
    EXPECT_EQ(spawn.GetInterval(), 16);
    RemoveEncounter();
    EXPECT_EQ(m_pArea->spawnedCreatureCount, 0);
    TurnInPhase(spawn, m_game->m_clock.m_gameTime + 1);
    EXPECT_EQ(Spawned(), 1u);
    EXPECT_EQ(spawn.GetInterval(), 25);
    // The grown interval is saved.
    const std::string image = Save(*m_pArea);
    EXPECT_EQ(U16(image, U32(image, 96) + 0x78), 25u);

    CGameSpawning& big = LoadSpawn(4369);
    TurnInPhase(big);
    EXPECT_EQ(Spawned(), 1u);
    // An interval of 4369 seconds is 65535 ticks, the most 16 bits can hold, and it no longer
    // grows.
    EXPECT_EQ(big.GetInterval(), 4369);
}

TEST_F(SpawnPointTest, NoEncounterOffItsPhaseHoursOrWhenDisabledOrWithoutNames)
{
    CGameSpawning& spawn = LoadSpawn(10);
    AddMember(m_pOther, {60, 60});
    const uint32_t period = 150;
    // This is one tick past the point's phase; noon itself is a multiple of the period.
    m_game->m_clock.m_gameTime = kNoon + (static_cast<uint32_t>(spawn.GetId()) + 1) % period - kNoon % period + period;
    spawn.IsUpdateDue(TRUE, static_cast<uint32_t>(spawn.GetId()));
    EXPECT_FALSE(spawn.IsUpdateDue(FALSE, static_cast<uint32_t>(spawn.GetId())));
    // Only the bit for hour 3 is set, while the turn falls within the noon hour. Each blocked
    // condition is lifted again before the next, so that one cause at a time is tested.
    platform::WriteLE32(spawn.m_record + 0x88, 1u << 3);
    TurnInPhase(spawn);
    platform::WriteLE32(spawn.m_record + 0x88, 0xFFFFFF);
    SetField(spawn, 0x86, 0);
    TurnInPhase(spawn);
    SetField(spawn, 0x86, 1);
    SetField(spawn, 0x74, 0);
    TurnInPhase(spawn);
    SetField(spawn, 0x74, 2);
    SetField(spawn, 0x78, 0);
    // TurnInPhase would divide by zero with this interval, so the clock is set by hand.
    m_game->m_clock.m_gameTime = kNoon;
    spawn.IsUpdateDue(TRUE, static_cast<uint32_t>(spawn.GetId()));
    // One count at the end is enough, because nothing removes creatures between the turns.
    EXPECT_EQ(Spawned(), 0u);
}

TEST_F(SpawnPointTest, APartyMemberWhoSeesTheSpotPreventsTheEncounter)
{
    struct Case {
        bool inArea;
        bool dead;
        size_t spawned;
    } cases[] = {
        {true, false, 0},   // in the area, alive, in sight
        {true, true, 1},    // dead
        {false, false, 1},  // in another area
    };
    for (const Case& c : cases) {
        m_game->m_partyCount = 0;
        CGameSpawning& spawn = LoadSpawn(10);
        CGameSprite& watcher = AddMember(c.inArea ? m_pArea : m_pOther, {52, 52});
        if (c.dead)
            watcher.GetDerivedStats().m_stateFlags = CComputedStats::STATE_DEAD;
        // A second member out of sight keeps the party near in every case, so only the watcher
        // decides the result.
        AddMember(m_pOther, {60, 60});
        TurnInPhase(spawn);
        EXPECT_EQ(Spawned(), c.spawned) << c.inArea << c.dead;
    }
}

TEST_F(SpawnPointTest, ThePartyMustBeNearCountingVerticalDistancesFourThirds)
{
    // The distance must stay below 800. Vertically 599 counts as about 798.7 and passes, while 600
    // counts as exactly 800 and fails.
    struct Case {
        POINT at;
        size_t spawned;
    } cases[] = {
        {{50 + 799, 50}, 1},
        {{50 + 800, 50}, 0},
        {{50, 50 + 599}, 1},
        {{50, 50 + 600}, 0},
    };
    for (const Case& c : cases) {
        m_game->m_partyCount = 0;
        CGameSpawning& spawn = LoadSpawn(10);
        AddMember(m_pOther, c.at);
        TurnInPhase(spawn);
        EXPECT_EQ(Spawned(), c.spawned) << c.at.x << "," << c.at.y;
    }
}

TEST_F(SpawnPointTest, TheEncounterIsSizedByDifficultyTimesThePartysLevels)
{
    // The experience limit is difficulty times the levels, 2 * 3 = 6 in the third case. It is
    // compared after a creature is added, so a limit of 0 still yields one, but a creature maximum
    // of 0 yields none.
    struct Case {
        uint16_t difficulty;
        uint8_t level;
        uint16_t maxCreatures;
        size_t spawned;
    } cases[] = {
        {0, 5, 4, 1},   // a total of 0 reaches the limit 0 at once
        {2, 0, 4, 1},
        {2, 3, 4, 4},   // creatures of experience 0 never reach 6
        {2, 3, 0, 0},
    };
    for (const Case& c : cases) {
        m_game->m_partyCount = 0;
        CGameSpawning& spawn = LoadSpawn(10);
        SetField(spawn, 0x76, c.difficulty);
        SetMaxCreatures(spawn, c.maxCreatures);
        AddMember(m_pOther, {60, 60}, c.level);
        TurnInPhase(spawn);
        EXPECT_EQ(Spawned(), c.spawned) << c.difficulty << " " << int(c.level);
    }
}

TEST_F(SpawnPointTest, ASpawnOnlyOncePointNeverSpawnsAgain)
{
    CGameSpawning& spawn = LoadSpawn(10);
    SetField(spawn, 0x7A, CGameSpawning::FLAG_ONCE);
    AddMember(m_pOther, {60, 60});
    TurnInPhase(spawn);
    EXPECT_EQ(Spawned(), 1u);
    RemoveEncounter();
    // A creature still counted would hold the point back by itself and hide the effect of the
    // flag.
    ASSERT_EQ(m_pArea->spawnedCreatureCount, 0);
    TurnInPhase(spawn, m_game->m_clock.m_gameTime + 1);
    EXPECT_EQ(Spawned(), 0u);
}

TEST_F(SpawnPointTest, TheSpawnedCreatureCarriesThePointsPlacementValues)
{
    CGameSpawning& spawn = LoadSpawn(10);
    platform::WriteLE32(spawn.m_record + 0x7C, 20);   // lifetime in seconds
    SetField(spawn, 0x80, 6);                          // wander range
    SetField(spawn, 0x82, 8);                          // home range
    AddMember(m_pOther, {60, 60});
    TurnInPhase(spawn);
    // Without this check the loop below could pass by finding no creature. The party member is in
    // the other area, so the loop meets only the spawned one.
    ASSERT_EQ(Spawned(), 1u);
    for (CGameSprite* pCreature : Objects<CGameSprite>(*m_pArea, CGameObject::TYPE_CREATURE)) {
        EXPECT_EQ(pCreature->m_expiryTime, m_game->m_clock.m_gameTime + 20 * 15);
        EXPECT_EQ(pCreature->m_wanderRange, 6);
        EXPECT_EQ(pCreature->m_homeRange, 8);
        EXPECT_EQ(pCreature->m_scheduleHours, 0x7FFFFFFFu);
        EXPECT_EQ(pCreature->m_homePoint.x, 50);
        EXPECT_EQ(pCreature->m_homePoint.y, 50);
    }
}

// A creature file that is missing or refused makes no creature; the
// encounter and the game go on.
TEST_F(SpawnPointTest, AMissingOrRefusedCreatureFileMakesNoCreature)
{
    for (const char* name : {"NOSUCH", "BROKEN"}) {
        m_game->m_partyCount = 0;
        CGameSpawning& spawn = LoadSpawn(10);
        // With a single name the point cannot pick CRE2 instead.
        platform::WriteLE16(spawn.m_record + 0x74, 1);   // one name
        std::memset(spawn.m_record + 36, 0, 8);
        std::memcpy(spawn.m_record + 36, name, std::strlen(name));
        AddMember(m_pOther, {60, 60});
        TurnInPhase(spawn);
        EXPECT_EQ(Spawned(), 0u) << name;
        // The encounter counts as made even though no creature came of it.
        EXPECT_EQ(spawn.m_spawned, 1) << name;
    }
}

TEST_F(SpawnPointTest, TheSpawnedCreaturesFaceTheParty)
{
    // The party member standing due south, then due east, of the spot.
    const struct {
        // Both places are within reach: 450 down counts as 600, and 650 across stays 650. Facing 0
        // is south and 12 is east, with y growing southward.
        POINT member;
        int16_t facing;
    } cases[] = {{{50, 500}, 0}, {{700, 50}, 12}};
    for (const auto& c : cases) {
        m_game->m_partyCount = 0;
        CGameSpawning& spawn = LoadSpawn(10);
        // More than one creature is allowed so that any placed beside the spot are checked too.
        SetMaxCreatures(spawn, 3);
        AddMember(m_pOther, c.member);
        TurnInPhase(spawn);
        m_pArea->RefreshObjectLists();
        size_t n = 0;
        for (CGameSprite* pCreature : Objects<CGameSprite>(*m_pArea, CGameObject::TYPE_CREATURE)) {
            if (pCreature->m_spawnedFlag != 1)
                continue;
            ++n;
            EXPECT_EQ(pCreature->m_direction, c.facing) << pCreature->GetPos().x << "," << pCreature->GetPos().y;
            EXPECT_EQ(pCreature->m_desiredDirection, c.facing);
        }
        EXPECT_GE(n, 1u);
    }
}

TEST(SpawnPointTime, TheNightChanceAppliesFrom22To6)
{
    // An hour is 4500 ticks and a day 108000, so night starts at 22 * 4500 = 99000 inclusive and
    // ends before 6 * 4500 = 27000. The case three days on shows that only the time within the day
    // matters.
    const struct {
        uint32_t time;
        bool night;
    } cases[] = {{98999, false}, {99000, true}, {26999, true}, {27000, false}, {108000 * 3 + 99000, true}, {0, true}};
    for (const auto& c : cases)
        EXPECT_EQ(CGameSpawning::IsNight(c.time), c.night) << c.time;
}

} // namespace
