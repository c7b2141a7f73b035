// The creature in its area: joining and leaving (search map, creature-id
// list, cell counts, the party's and the spawned counters, deletion), the
// announcement record, the update-due test, a removal while the drawing
// thread holds the creature, and presence: the schedule, the seen check and
// the list moves.
#include "creature/ObjCreature.h"

#include "game/CGameObjectRegistry.h"
#include "util/ByteOrder.h"

#include "kelvor/area/PathSearchTest.h"
#include "kelvor/creature/CreatureAreaTest.h"
#include "kelvor/creature/TestAnimationType.h"

#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

namespace {

using creaturetest::TestAnimationType;

// ---- Joining and leaving ----

TEST_F(CreatureAreaTest, JoiningAndLeavingKeepTheMapTheListsAndTheCountersInStep)
{
    // PRESENT leaves the schedule, AI and drawing flags set; each of the others clears one of the
    // three, and one cleared flag is enough to make the creature absent.
    enum Absence { PRESENT, NO_SCHEDULE, NO_AI, NOT_DRAWN };
    struct Case {
        Absence absence;
        // The list number passed to AddToArea; 0 is the sorted list.
        uint8_t list;
        bool dead;
        bool party;
        // 1 for a present creature on list 0, dead or alive.
        int search;   // while it stands there
        // Whether the creature-id list holds it: this takes presence, list 0 and being alive.
        bool listed;
        // 1 for a present creature on list 1, which is counted in its cell instead of in the
        // search map.
        int cell;
    } cases[] = {
        {PRESENT, 0, false, false, 1, true, 0},
        {PRESENT, 0, true, false, 1, false, 0},
        {PRESENT, 0, false, true, 1, true, 0},
        {PRESENT, 0, true, true, 1, false, 0},
        {NO_SCHEDULE, 0, false, false, 0, false, 0},
        {NO_AI, 0, true, false, 0, false, 0},
        {NOT_DRAWN, 0, false, true, 0, false, 0},
        {PRESENT, 1, false, false, 0, false, 1},
        {PRESENT, 1, true, true, 0, false, 1},
        {NO_SCHEDULE, 1, false, false, 0, false, 0},
        {PRESENT, 2, false, false, 0, false, 0},
        {PRESENT, 2, false, true, 0, false, 0},
    };
    const POINT at = {100, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "absence " << c.absence << " list " << int(c.list) << " dead " << c.dead
                                          << " party " << c.party);
        // The counters start from 0 for each row, so that the exact values below don't depend on
        // earlier rows.
        Game().m_partyCount = 0;
        m_area->partyCount = 0;
        m_area->spawnedCreatureCount = 0;
        CGameSprite* pCreature = NewCreature();
        // The id is kept aside because the creature may be gone after the removal, when the
        // pointer can no longer be used.
        const int32_t id = pCreature->GetId();
        // Set for party rows as well, which shows that party membership wins: such a creature
        // raises the party counter and not the spawned one.
        pCreature->m_spawnedFlag = 1;
        ASSERT_TRUE(pCreature->m_scheduleActive);
        // The flags and the dead and party state are set before joining, since joining decides by
        // them what to register.
        pCreature->m_scheduleActive = c.absence != NO_SCHEDULE;
        pCreature->m_aiActive = c.absence != NO_AI;
        pCreature->m_renderActive = c.absence != NOT_DRAWN;
        if (c.dead)
            SetDead(pCreature);
        if (c.party)
            MakePartyMember(pCreature);

        pCreature->AddToArea(m_area, at, 0, c.list);
        EXPECT_EQ(pCreature->m_pArea, m_area);
        EXPECT_EQ(SearchCount(at), c.search);
        EXPECT_EQ(Listed(id), c.listed);
        EXPECT_EQ(CellCount(at), c.cell);
        // Counted even for dead or absent creatures: the counters follow who is in the area, not
        // who has a footprint.
        EXPECT_EQ(m_area->spawnedCreatureCount, c.party ? 0 : 1);
        EXPECT_EQ(m_area->partyCount, c.party ? 1 : 0);

        pCreature->RemoveFromArea();
        EXPECT_EQ(SearchCount(at), 0);
        EXPECT_FALSE(Listed(id));
        EXPECT_EQ(CellCount(at), 0);
        EXPECT_EQ(m_area->spawnedCreatureCount, 0);
        EXPECT_EQ(m_area->partyCount, 0);
        // Leaving deletes a creature that isn't in the party, so the pointer is used again only in
        // the party branch. A party member stays registered and keeps its position, without an
        // area.
        EXPECT_EQ(Registered(id), c.party);
        if (c.party) {
            EXPECT_EQ(pCreature->m_pArea, nullptr);
            EXPECT_EQ(pCreature->m_pos.x, at.x);
            EXPECT_EQ(pCreature->m_pos.y, at.y);
        }
    }
}

TEST_F(CreatureAreaTest, JoiningAgainWhileInAnAreaChangesNothing)
{
    CGameSprite* pCreature = NewCreature();
    pCreature->m_spawnedFlag = 1;
    pCreature->AddToArea(m_area, {100, 100}, 0, 0);
    // The second call names another point, so that any effect of it would show in the position or
    // in the search map.
    pCreature->AddToArea(m_area, {200, 100}, 0, 0);
    EXPECT_EQ(pCreature->m_pos.x, 100);
    EXPECT_EQ(SearchCount({100, 100}), 1);
    EXPECT_EQ(SearchCount({200, 100}), 0);
    // A second count would never be taken back, since the creature leaves only once.
    EXPECT_EQ(m_area->spawnedCreatureCount, 1);
    EXPECT_EQ(std::count(m_area->markerObject->m_ids.begin(), m_area->markerObject->m_ids.end(), pCreature->GetId()),
              1);
}

TEST_F(CreatureAreaTest, APartyMemberWatchesTheAreaWhileItStandsThere)
{
    CGameSprite* pMember = NewCreature();
    MakePartyMember(pMember);
    pMember->AddToArea(m_area, {100, 100}, 0, 0);
    // 255 is the answer for an id that has no viewer bit, as the check after the removal confirms.
    EXPECT_NE(m_area->visibility.GetViewerBit(pMember->GetId()), 255);
    // The visibility cells are 32 units wide, so the point (100, 100) falls in cell (3, 3).
    EXPECT_NE(m_area->visibility.GetCell(100 / 32, 100 / 32) & CVisibility::ViewerBits, 0);
    EXPECT_EQ(pMember->m_lastSightPoint.x, 100);
    pMember->RemoveFromArea();
    EXPECT_EQ(m_area->visibility.GetViewerBit(pMember->GetId()), 255);
    EXPECT_EQ(m_area->visibility.GetCell(100 / 32, 100 / 32) & CVisibility::ViewerBits, 0);
}

TEST_F(CreatureAreaTest, LeavingUndoesTheCreaturesOwnStateAndLeavingNoAreaDoesNothing)
{
    CGameSprite* pCreature = NewCreature();
    const int32_t id = pCreature->GetId();
    pCreature->RemoveFromArea();   // in no area: nothing, not even the deletion
    ASSERT_TRUE(Registered(id));

    // A party member outlives its removal, so its fields can be inspected afterwards.
    MakePartyMember(pCreature);
    pCreature->AddToArea(m_area, {100, 100}, 0, 0);
    // The exact position is scaled by 1024, and y also by 4/3: 100 * 1024 = 102400, and 102400 * 4
    // / 3 = 136533 with the fraction dropped.
    EXPECT_EQ(pCreature->m_exactPos.x, 102400);
    EXPECT_EQ(pCreature->m_exactPos.y, 136533);
    EXPECT_EQ(pCreature->m_motionAnchor.x, 100);
    // The creature is marked as counted among the area's two dark creatures. Leaving must take
    // back its own share and no more, which leaves 1, and clear the mark so that it isn't taken
    // twice.
    pCreature->m_infravisionCounted = 1;
    m_area->darkCreatureCount = 2;
    // The creature is in the middle of a turn from 3 to 9. Leaving ends the turn by setting the
    // wanted direction to the current one, not the reverse.
    pCreature->m_direction = 3;
    pCreature->m_desiredDirection = 9;
    pCreature->SetPath(new int32_t[2]{1, 2}, 2);
    pCreature->m_curAction.m_id = 23;
    // The list holds ids, and an entry left behind would go on naming a creature that has left.
    Game().m_controlledCreatures.AddTail(id);
    pCreature->RemoveFromArea();
    EXPECT_EQ(pCreature->m_infravisionCounted, 0);
    EXPECT_EQ(m_area->darkCreatureCount, 1);
    EXPECT_EQ(pCreature->m_desiredDirection, 3);
    EXPECT_EQ(pCreature->m_path, nullptr);
    EXPECT_EQ(pCreature->m_curAction.m_id, 0);
    EXPECT_TRUE(Game().m_controlledCreatures.IsEmpty());

    // Kept actions when the creature says so.
    pCreature->AddToArea(m_area, {100, 100}, 0, 0);
    // Changed only after rejoining, so the first removal ran with the setting the creature came
    // with and cleared its action. The action is set again because that removal put it to 0.
    pCreature->m_clearActionsOnRemove = FALSE;
    pCreature->m_curAction.m_id = 23;
    pCreature->RemoveFromArea();
    EXPECT_EQ(pCreature->m_curAction.m_id, 23);
}

TEST_F(CreatureAreaTest, TheAnnouncementCarriesBothNamesThePointAndTheStartingAllegiance)
{
    CGameSprite* pCreature = NewCreature();
    pCreature->m_resRef = CResourceName("DEMOGOB");
    // Set on the starting type and not on the current one, as the record is to carry the starting
    // allegiance.
    pCreature->m_startTypeAI.m_allegiance = 255;
    // A negative y checks that the sign survives the four-byte field. On list 2 the creature takes
    // no footprint in the search map.
    pCreature->AddToArea(m_area, {300, -2}, 0, 2);
    BYTE* pRecord = nullptr;
    uint32_t nSize = 0;
    pCreature->BuildAreaAnnouncement(&pRecord, &nSize);
    // The 11 fixed bytes are two length bytes, two four-byte coordinates and one allegiance byte;
    // with names of 7 and 6 characters the record has 24 bytes.
    ASSERT_EQ(nSize, 7u + 6u + 11u);
    EXPECT_EQ(pRecord[0], 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pRecord + 1), 7), "DEMOGOB");
    // Each name follows its length and has no terminator, so later offsets depend on the names: 1
    // + 7 = 8 for this length, and 9 + 6 = 15 for x.
    EXPECT_EQ(pRecord[8], 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pRecord + 9), 6), "AR0100");
    EXPECT_EQ(platform::ReadLE32(pRecord + 15), 300u);
    EXPECT_EQ(static_cast<int32_t>(platform::ReadLE32(pRecord + 19)), -2);
    EXPECT_EQ(pRecord[23], 255);
    // The record is allocated for the caller, who has to release it with delete[].
    delete[] pRecord;
}

// The drawing thread holds the creature while the game thread removes it:
// the removal waits for the hold to end instead of failing.
TEST_F(CreatureAreaTest, RemovalWaitsWhileTheDrawingThreadHoldsTheCreature)
{
    CGameSprite* pCreature = NewCreature();
    const int32_t id = pCreature->GetId();
    pCreature->AddToArea(m_area, {100, 100}, 0, 0);
    CGameObjectRegistry& registry = Game().m_objectRegistry;
    CGameObject* pHeld = nullptr;
    // Taken here under the drawing thread's number, before the second thread starts, so the
    // removal is certain to meet the hold.
    ASSERT_EQ(registry.GetShare(id, CGameObjectRegistry::kDrawThread, &pHeld, INFINITE), CGameObjectRegistry::kDone);
    // The removal, refused while the object is held, sleeps before it tries
    // again: the drawing thread lets go once it has.
    std::atomic<bool> bRemovalWaited{false};
    // The hook runs when the removal sleeps, which makes the order certain without any timing:
    // hold, refused removal, sleep, release, removal.
    testhooks::SetSleepHook([&](DWORD) { bRemovalWaited = true; });
    // Spins until the hook has run and then gives up the share. A removal that returned without
    // sleeping would leave this loop running and the join below waiting.
    std::thread drawing([&] {
        while (!bRemovalWaited.load())
            std::this_thread::yield();
        registry.ReleaseShare(id, CGameObjectRegistry::kDrawThread, INFINITE);
    });
    pCreature->RemoveFromArea();
    drawing.join();
    // The hook refers to a local variable, so it has to be taken out before the test returns.
    testhooks::SetSleepHook(nullptr);
    EXPECT_TRUE(bRemovalWaited.load());
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(SearchCount({100, 100}), 0);
}

// ---- Update-due test ----

TEST_F(CreatureAreaTest, WithMaskThreeACreatureIsDueOneTickInFourAndFullOnEveryThirdDueTick)
{
    CGameSprite* pCreature = NewCreature();
    pCreature->AddToArea(m_area, {1000, 1000}, 0, 0);   // far off the view, unseen
    pCreature->m_updateMask = 3;
    // With mask 3 the low two bits of the id choose the tick, which spreads creatures over the
    // four ticks: an id ending in binary 10 is due on ticks 2, 6, 10 and so on.
    const uint32_t nPhaseTick = static_cast<uint32_t>(pCreature->GetId()) & 3;
    std::string due;
    std::string full;
    for (uint32_t tick = 0; tick < 36; ++tick) {
        const BOOL bDue = pCreature->IsUpdateDue(TRUE, tick);
        due += bDue ? 'D' : '.';
        // The phase is read after a due call, because that call advances it; 0 marks a full
        // update.
        if (bDue)
            full += pCreature->m_reducedPhase == 0 ? 'F' : 'r';
        EXPECT_EQ(bDue, (tick & 3) == nPhaseTick) << tick;
    }
    // 36 ticks divided by 4.
    EXPECT_EQ(std::count(due.begin(), due.end(), 'D'), 9);
    // The phase goes 1 to 2, then to 0, then to 1 again, so the second due tick is the first full
    // one and each third after it follows: three full updates in nine.
    EXPECT_EQ(full, "rFrrFrrFr");   // the phase starts at 1
    // The clock's state does not matter; the paused update runs on it too.
    EXPECT_TRUE(pCreature->IsUpdateDue(FALSE, nPhaseTick));
}

TEST_F(CreatureAreaTest, CreaturesThePartyMayNoticeGetAFullUpdateOnEveryDueTick)
{
    enum Setting { PARTY, HIGH_ALLEGIANCE, ON_SCREEN_COUNTDOWN, ON_SCREEN_SEEN_CELL, HELD_IN_CUT_SCENE,
                   OFF_SCREEN_COUNTDOWN, ON_SCREEN_UNSEEN, ALLEGIANCE_199, IN_NO_AREA };
    struct Case {
        Setting setting;
        bool alwaysFull;
    } cases[] = {
        {PARTY, true},
        {HIGH_ALLEGIANCE, true},
        {ON_SCREEN_COUNTDOWN, true},
        {ON_SCREEN_SEEN_CELL, true},
        {HELD_IN_CUT_SCENE, true},
        {IN_NO_AREA, true},
        {OFF_SCREEN_COUNTDOWN, false},
        {ON_SCREEN_UNSEEN, false},
        {ALLEGIANCE_199, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // Party, game mode and visibility are put back for each row, since a row before may have
        // changed them.
        Game().m_partyCount = 0;
        Game().m_gameMode = CVtxGame::kGameModeNormal;
        m_area->visibility.Free();
        m_area->visibility.Init(m_area);
        CGameSprite* pCreature = NewCreature();
        pCreature->m_updateMask = 3;
        // (150, 100) lies within the view and (500, 300) outside it.
        const bool bOnScreen = c.setting == ON_SCREEN_COUNTDOWN || c.setting == ON_SCREEN_SEEN_CELL ||
                               c.setting == ON_SCREEN_UNSEEN;
        if (c.setting != IN_NO_AREA)
            pCreature->AddToArea(m_area, bOnScreen ? POINT{150, 100} : POINT{500, 300}, 0, 0);
        // Cleared after joining, so that a countdown is running only in the rows that set one.
        pCreature->m_visibleCountdown = 0;
        switch (c.setting) {
        case PARTY:
            MakePartyMember(pCreature);
            break;
        case HIGH_ALLEGIANCE:
            // 200 is the lowest allegiance that gets the full update; the row with 199 checks the
            // value just below.
            pCreature->m_typeAI.m_allegiance = 200;
            break;
        case ALLEGIANCE_199:
            pCreature->m_typeAI.m_allegiance = 199;
            break;
        case ON_SCREEN_COUNTDOWN:
        case OFF_SCREEN_COUNTDOWN:
            // The same countdown for both rows: it brings full updates only to the creature on
            // screen.
            pCreature->m_visibleCountdown = 5;
            break;
        case ON_SCREEN_SEEN_CELL:
            *m_area->visibility.CellAt(150 / 32, 100 / 32) = CVisibility::ExploredBit | 0x20;
            break;
        case HELD_IN_CUT_SCENE:
            Game().m_gameMode = CVtxGame::kGameModeCutScene;
            // Set together with the cut scene mode: the row stands for a creature whose scripts
            // are held during a cut scene.
            pCreature->m_scriptsHeld = 1;
            break;
        default:
            break;
        }
        const uint32_t nPhaseTick = static_cast<uint32_t>(pCreature->GetId()) & 3;
        int nFull = 0;
        // Six due ticks, 4 apart, cover two rounds of the three phases. A creature on the reduced
        // rate is full on the second and the fifth, so 2 times, and a noticed one 6 times.
        for (uint32_t n = 0; n < 6; ++n) {
            ASSERT_TRUE(pCreature->IsUpdateDue(TRUE, nPhaseTick + 4 * n));
            nFull += pCreature->m_reducedPhase == 0;
        }
        EXPECT_EQ(nFull, c.alwaysFull ? 6 : 2);
        if (pCreature->m_pArea != nullptr)
            pCreature->RemoveFromArea();
    }
}

// A frame without width is on screen when its foot point is; a frame is on
// screen when it reaches into the view from outside.
TEST_F(CreatureAreaTest, OnScreenTakesTheFrameAtTheFootPoint)
{
    CGameSprite* pCreature = NewCreature();
    auto* pAnim = static_cast<TestAnimationType*>(pCreature->m_animation.m_animationType);
    // The foot point is 10 units past the right edge of the view at 320, so only the frame can
    // bring the creature on screen.
    pCreature->AddToArea(m_area, {330, 100}, 0, 2);
    pAnim->frameSize = {32, 64};
    pAnim->frameCentre = {16, 60};
    EXPECT_TRUE(pCreature->IsOnScreen());   // 314..346 meets 0..320
    // With the centre at the frame's left edge the frame spans 330 to 362 and misses the view.
    pAnim->frameCentre = {0, 60};
    EXPECT_FALSE(pCreature->IsOnScreen());
    // An empty frame leaves the foot point to decide, and 330 is outside.
    pAnim->frameSize = {0, 0};
    EXPECT_FALSE(pCreature->IsOnScreen());
    pCreature->m_pos = {319, 199};
    EXPECT_TRUE(pCreature->IsOnScreen());
    // The position was written directly, past the area's bookkeeping, so it goes back to the point
    // where the creature joined.
    pCreature->m_pos = {330, 100};
}

// ---- Presence ----

class CreaturePresenceTest : public CreatureAreaTest {
protected:
    // One bit for each hour: the twelve set bits are bits 8 to 19, so hour 19 is the last present
    // one and hour 20 the first absent one.
    static constexpr uint32_t kHoursEightToNineteen = 0x000FFF00;

    // A walkable search map under the whole area, so that sight reaches.
    void MakeWalkable()
    {
        InstallFiles("bmp", {{"TESTSR", pathtest::SearchBitmap(std::vector<std::string>(
                                            kMapCellsY, std::string(kMapCellsX, '.')))}});
        m_area->searchMap.Load(m_area, "TESTSR");
        // A fatal check in a helper ends only the helper; the calling test goes on without the
        // explored area.
        ASSERT_EQ(m_area->searchMap.width, kMapCellsX);
        m_area->visibility.ExploreAll();
    }
    void SetTime(uint32_t nHour, uint32_t nTick = 0)
    {
        // An hour has 4500 ticks, so hour 19 with tick 4499 is 89999, the last tick before hour 20
        // at 90000.
        Game().m_clock.m_gameTime = nHour * 4500 + nTick;
        Game().m_clock.m_running = 1;
    }
    // A present creature of hours 8..19 at (100, 100) on the sorted list.
    CGameSprite* ScheduledCreature()
    {
        // The time is set to noon before joining, so the creature is within its hours when it
        // enters.
        SetTime(12);
        CGameSprite* pCreature = NewCreature();
        pCreature->m_scheduleHours = kHoursEightToNineteen;
        pCreature->AddToArea(m_area, {100, 100}, 0, 0);
        return pCreature;
    }
};

TEST_F(CreaturePresenceTest, ACreatureVanishesOutsideItsHoursOnlyOnceThePartyStoppedSeeingIt)
{
    CGameSprite* pCreature = ScheduledCreature();
    const int32_t id = pCreature->GetId();
    SetTime(19, 4499);
    pCreature->UpdateSchedule();
    EXPECT_TRUE(pCreature->m_scheduleActive);

    SetTime(20);
    // While the creature is present, the schedule update only reads the countdown. Any value above
    // 0 keeps the creature in place although its hours are over.
    pCreature->m_visibleCountdown = 2;   // the per-tick update counts it down
    pCreature->UpdateSchedule();
    EXPECT_TRUE(pCreature->m_scheduleActive);
    pCreature->m_visibleCountdown = 0;
    // A path to show that vanishing ends the movement as well.
    pCreature->SetPath(new int32_t[2]{1, 2}, 2);
    Game().m_clock.m_running = 0;
    pCreature->UpdateSchedule();   // only while the clock runs
    EXPECT_TRUE(pCreature->m_scheduleActive);
    Game().m_clock.m_running = 1;
    pCreature->UpdateSchedule();
    EXPECT_FALSE(pCreature->m_scheduleActive);
    // Vanishing takes back the footprint and the list entry, just as leaving does, but the
    // creature stays in existence to return later.
    EXPECT_EQ(SearchCount({100, 100}), 0);
    EXPECT_FALSE(Listed(id));
    EXPECT_EQ(pCreature->m_path, nullptr);

    // It stays away through its absent hours and comes back in its own.
    pCreature->UpdateSchedule();
    EXPECT_FALSE(pCreature->m_scheduleActive);
    SetTime(8);
    // For an absent creature the schedule update does the counting down itself, since 1 is enough
    // to let it return within this one call.
    pCreature->m_visibleCountdown = 1;
    pCreature->UpdateSchedule();   // counts down to 0, then returns
    EXPECT_TRUE(pCreature->m_scheduleActive);
    EXPECT_EQ(SearchCount({100, 100}), 1);
    EXPECT_TRUE(Listed(id));
}

TEST_F(CreaturePresenceTest, AWatchedSpotKeepsTheCreatureAwayAndTheWatcherIsToldOnce)
{
    // The check goes by line of sight, so the map has to be walkable between the watcher and the
    // spot.
    MakeWalkable();
    CGameSprite* pCreature = ScheduledCreature();
    const int32_t id = pCreature->GetId();
    CGameSprite* pWatcher = NewCreature();
    MakePartyMember(pWatcher);
    pWatcher->AddToArea(m_area, {160, 100}, 0, 0);
    SetTime(20);
    // The creature is first made to vanish with its countdown at 0, which is also the state in
    // which a new sighting is announced.
    pCreature->m_visibleCountdown = 0;
    pCreature->UpdateSchedule();
    ASSERT_FALSE(pCreature->m_scheduleActive);

    // Back in its hours, on a tick of its seen check: the watcher sees the
    // spot, gets trigger 51 (the countdown was 0) and the creature waits.
    m_app->m_cMessageQueue.RemoveAll();
    // The seen check runs when the low three bits of the game time match those of the id. Hour 8
    // starts at 36000, a multiple of 8, so the added ticks alone decide the match.
    SetTime(8, static_cast<uint32_t>(id) & 7);
    pCreature->UpdateSchedule();
    EXPECT_FALSE(pCreature->m_scheduleActive);
    // A sighting sets the countdown to 32, which holds off the return until the spot has been
    // unseen for that long.
    EXPECT_EQ(pCreature->m_visibleCountdown, 32);
    std::vector<CMessageAddTrigger*> triggers = QueuedOf<CMessageAddTrigger>();
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0]->m_trigger.m_id, 51);
    // The message goes to the watcher and names the absent creature as its caller.
    EXPECT_EQ(triggers[0]->m_targetId, pWatcher->GetId());
    EXPECT_EQ(triggers[0]->m_callerId, id);

    // A sighting with the countdown still running tells nobody.
    SetTime(8, 8 + (static_cast<uint32_t>(id) & 7));
    pCreature->UpdateSchedule();
    // Refreshed to the full 32 instead of running down, so a spot that stays watched never frees
    // the creature.
    EXPECT_EQ(pCreature->m_visibleCountdown, 32);
    // The queue wasn't emptied in between: this is still the first message.
    EXPECT_EQ(QueuedOf<CMessageAddTrigger>().size(), 1u);

    // Once the watcher is gone the countdown runs out between checks.
    pWatcher->RemoveFromArea();
    pCreature->m_visibleCountdown = 2;
    // One tick past the check, so the countdown isn't refreshed. The clock stays there for both
    // calls: the first takes 2 to 1 and the creature stays away, the second reaches 0 and brings
    // it back.
    SetTime(8, 1 + (static_cast<uint32_t>(id) & 7));
    pCreature->UpdateSchedule();
    EXPECT_FALSE(pCreature->m_scheduleActive);
    pCreature->UpdateSchedule();
    EXPECT_TRUE(pCreature->m_scheduleActive);
}

TEST_F(CreaturePresenceTest, LivingPartyMembersAndFlyersCountAsSeenWithoutSight)
{
    CGameSprite* pMember = NewCreature();
    MakePartyMember(pMember);
    pMember->AddToArea(m_area, {100, 100}, 0, 0);
    // Zeroed after joining, so that the 32 can come only from the check called next.
    pMember->m_visibleCountdown = 0;
    pMember->CheckSeenByParty();
    EXPECT_EQ(pMember->m_visibleCountdown, 32);

    CGameSprite* pFlyer = NewCreature();
    // Movement kind 2 is what makes the creature count as a flyer here.
    static_cast<creaturetest::TestAnimationType*>(pFlyer->m_animation.m_animationType)->movementKind = 2;
    pFlyer->AddToArea(m_area, {200, 100}, 0, 0);
    pFlyer->m_visibleCountdown = 0;
    pFlyer->CheckSeenByParty();
    EXPECT_EQ(pFlyer->m_visibleCountdown, 32);
    // A dead one needs a watcher like anyone else (there is no line of sight
    // on this map).
    pFlyer->m_visibleCountdown = 0;
    SetDead(pFlyer);
    pFlyer->CheckSeenByParty();
    EXPECT_EQ(pFlyer->m_visibleCountdown, 0);
    // Both countdowns went from 0 to 32 above without a message: counting as seen without sight
    // announces nothing to anyone.
    EXPECT_TRUE(QueuedOf<CMessageAddTrigger>().empty());
}

TEST_F(CreaturePresenceTest, ListMovesWaitForTheAreaAndTheDeadGiveUpTheirFootprint)
{
    CGameSprite* pCreature = NewCreature();
    // On the front list, whose addition is still queued: moves either way
    // are counted, and opposite ones cancel out.
    pCreature->AddToArea(m_area, {100, 100}, 0, CGameObject::LIST_FRONT);
    // The list position stays null until the area has carried out the queued addition, and a
    // creature without one can't be moved yet.
    ASSERT_EQ(pCreature->m_listPosition, nullptr);
    // FALSE says that the move was not made now; it is noted in the counter instead.
    EXPECT_FALSE(pCreature->MoveToBackList());
    EXPECT_FALSE(pCreature->MoveToBackList());
    EXPECT_EQ(pCreature->m_pendingBackMoves, 2);
    EXPECT_FALSE(pCreature->MoveToFrontList());
    // The move to the front takes one off the waiting back moves, 2 to 1, rather than being
    // counted on its own side.
    EXPECT_EQ(pCreature->m_pendingBackMoves, 1);
    EXPECT_EQ(pCreature->m_pendingFrontMoves, 0);

    struct Case {
        bool dead;
        int search;
        int cell;
        bool listed;
    } cases[] = {{false, 1, 0, true}, {true, 0, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dead);
        CGameSprite* pLying = NewCreature();
        pLying->AddToArea(m_area, {300, 200}, 0, 0);
        // Carries out the queued addition, which gives the creature the list position that the
        // moves below need.
        m_area->RefreshObjectLists();
        ASSERT_NE(pLying->m_listPosition, nullptr);
        // Made dead only after joining, so it has its footprint and its list entry, and the move
        // to the back has something to give up.
        if (c.dead)
            SetDead(pLying);
        EXPECT_TRUE(pLying->MoveToBackList());
        EXPECT_EQ(pLying->m_listType, CGameObject::LIST_BACK);
        // The living creature keeps its footprint and its listing on the back list. The dead one
        // trades both for a count in its cell.
        EXPECT_EQ(SearchCount({300, 200}), c.search);
        EXPECT_EQ(CellCount({300, 200}), c.cell);
        EXPECT_EQ(Listed(pLying->GetId()), c.listed);
        // FALSE also answers a move to the list the creature is already on.
        EXPECT_FALSE(pLying->MoveToBackList());   // already there
        m_area->RefreshObjectLists();
        // The dead creature is brought back to life before the move forward, which must then
        // restore its footprint and listing.
        pLying->m_derivedStats.m_stateFlags &= ~CComputedStats::STATE_DEAD;
        pLying->m_derivedStats.m_stateFlags |= c.dead ? 0 : 0x1;   // a living one keeps its footprint
        EXPECT_TRUE(pLying->MoveToFrontList());
        EXPECT_EQ(pLying->m_listType, CGameObject::LIST_SORTED);
        // One in both cases: the revived creature gets its footprint back, and the living one,
        // which never lost it, must not be entered a second time.
        EXPECT_EQ(SearchCount({300, 200}), 1);
        EXPECT_EQ(CellCount({300, 200}), 0);
        EXPECT_TRUE(Listed(pLying->GetId()));
        // Cleared before the removal, so that both rows leave the area in the same plain state.
        pLying->m_derivedStats.m_stateFlags = 0;
        pLying->RemoveFromArea();
        // Lets the area finish the queued list changes before the next row adds a creature at the
        // same point.
        m_area->RefreshObjectLists();
    }
}

} // namespace
