// Joining and leaving the party (with the waiting characters that take a
// freed place), turning hostile, calling every object around and panicking,
// in an area loaded from an area file with a door and a container.
#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/object/DoorTestSupport.h"

#include "ai/ObjCreatureAI.h"
#include "effect/CGameEffect.h"
#include "game/CItem.h"
#include "object/CGameContainer.h"
#include "object/CGameItemList.h"
#include "script/CCompiledScript.h"
#include "util/ByteOrder.h"

#include "kelvor/creature/TestAnimationType.h"

#include <algorithm>
#include <list>
#include <string>
#include <vector>

namespace {

using namespace aitest;
using namespace creatureai;
using Writer = fixtures::AreaFileWriter;

// The test animation, with the back-list answer chosen by the test.
class LyingAnimation : public creaturetest::TestAnimationType {
public:
    BOOL CanMoveToBackList() override { return backList; }
    BOOL backList = TRUE;
};

class PartyActionsTest : public DoorTest {
protected:
    void SetUp() override
    {
        DoorTest::SetUp();
        Writer w;
        Writer::Container chest;
        chest.name = "Chest";
        chest.x = 150;
        chest.y = 90;
        chest.box = {140, 80, 160, 100};
        chest.outline = {{140, 80}, {160, 80}, {160, 100}, {140, 100}};
        w.containers.push_back(chest);
        w.doors.push_back(TestDoor());
        WriteSearchMap();
        m_pArea = &Load(w.Bytes());
        m_game->m_clock.m_gameTime = 777;
    }

    // Replaces the area's search map before the area loads (the map of
    // plain ground stays by default).
    virtual void WriteSearchMap() {}

    // The allegiance byte of the creature's selector and its two copies.
    static std::vector<int> Sides(CGameSprite& creature)
    {
        return {creature.m_typeAI.m_allegiance, creature.m_baseTypeAI.m_allegiance,
                creature.m_startTypeAI.m_allegiance};
    }
    static void SetHitPoints(CGameSprite& creature, int16_t n)
    {
        platform::WriteLE16(creature.m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET),
                            static_cast<uint16_t>(n));
    }
    static uint32_t BaseFlags(CGameSprite& creature)
    {
        return platform::ReadLE32(creature.m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET));
    }
    static void SetBaseFlags(CGameSprite& creature, uint32_t flags)
    {
        platform::WriteLE32(creature.m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET), flags);
    }
    // A full party of six, the first the protagonist.
    std::vector<CGameSprite*> FullParty()
    {
        std::vector<CGameSprite*> members;
        for (int i = 0; i < 6; ++i)
            members.push_back(&NewMember({20 + 16 * i, 30}, false));
        return members;
    }
    // A creature in no area.
    static CGameSprite* LooseCreature()
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        return CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()), static_cast<uint32_t>(kImage.size()));
    }
    bool InParty(CGameSprite& creature) { return m_game->GetCharacterIndex(creature.GetId()) != -1; }
    std::vector<int32_t> Waiting()
    {
        std::vector<int32_t> ids;
        for (INT_PTR i = 0; i < m_game->waitingList.GetSize(); ++i)
            ids.push_back(static_cast<int32_t>(m_game->waitingList[i]));
        return ids;
    }
    // The targets of the queued triggers of an id, in order.
    std::vector<int32_t> TriggerTargets(int16_t nTrigger)
    {
        std::vector<int32_t> ids;
        for (CMessageAddTrigger* pMessage : Queued<CMessageAddTrigger>())
            if (pMessage->m_trigger.m_id == nTrigger)
                ids.push_back(pMessage->m_targetId);
        return ids;
    }
    std::vector<int32_t> Ids(const std::vector<CGameSprite*>& creatures)
    {
        std::vector<int32_t> ids;
        for (CGameSprite* pCreature : creatures)
            ids.push_back(pCreature->GetId());
        return ids;
    }
    std::vector<int> ViewerMessagesTo(int32_t id)
    {
        std::vector<int> on;
        for (CMessageSetViewer* pMessage : Queued<CMessageSetViewer>())
            if (pMessage->m_targetId == id)
                on.push_back(pMessage->m_on);
        return on;
    }
    int32_t RunAction(CGameSprite& creature, int16_t nId, int32_t int1 = 0)
    {
        CScriptAction action;
        action.m_id = nId;
        action.m_int1 = int1;
        creature.SetCurrentAction(action);
        return creature.ExecuteAction();
    }
};

// A creature that joins a party with room gives its gold to the party,
// turns to the party's side in all three selectors, becomes a viewer of its
// area, is listed in the area's party marker and named to every member; a
// second join fails and changes nothing.
TEST_F(PartyActionsTest, JoiningAPartyWithRoom)
{
    CGameSprite& hero = NewMember({20, 30}, false);
    CGameSprite& joiner = NewCreature({60, 60});
    joiner.SetGold(250);
    joiner.m_restTime = 5;
    joiner.m_baseStats[CGameSprite::OFS_FATIGUE - CGameSprite::BASE_STATS_OFFSET] = 9;
    const uint8_t partyCountBefore = m_pArea->partyCount;

    EXPECT_EQ(RunAction(joiner, kActionJoinParty, 1), kDone);
    EXPECT_TRUE(InParty(joiner));
    EXPECT_EQ(joiner.GetGold(), 0u);
    EXPECT_EQ(joiner.m_derivedStats.m_gold, 0u);
    const auto gold = Queued<CMessagePartyGold>();
    ASSERT_EQ(gold.size(), 1u);
    EXPECT_EQ(gold[0]->m_amount, 250);
    EXPECT_EQ(gold[0]->m_mode, 1);
    EXPECT_EQ(gold[0]->m_targetId, joiner.GetId());
    EXPECT_EQ(Sides(joiner), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(joiner.m_fadeInDone, 1);
    EXPECT_EQ(joiner.m_joinTimer.m_value, -1);
    EXPECT_EQ(joiner.m_joinTimer.m_time, 777u);
    EXPECT_EQ(joiner.m_restTime, 777u);
    EXPECT_EQ(joiner.m_baseStats[CGameSprite::OFS_FATIGUE - CGameSprite::BASE_STATS_OFFSET], 0);
    EXPECT_EQ(platform::ReadLE16(joiner.m_baseStats + (CGameSprite::OFS_REPUTATION - CGameSprite::BASE_STATS_OFFSET)),
              100);
    EXPECT_EQ(ViewerMessagesTo(joiner.GetId()), std::vector<int>{1});
    EXPECT_EQ(m_pArea->partyCount, partyCountBefore == 255 ? 1 : partyCountBefore + 1);
    const std::list<int32_t>& visited = m_pArea->markerObject->m_ids;
    EXPECT_EQ(std::count(visited.begin(), visited.end(), joiner.GetId()), 1);
    EXPECT_EQ(TriggerTargets(4), (std::vector<int32_t>{hero.GetId(), joiner.GetId()}));
    EXPECT_TRUE(m_game->GetSelectionGroup()->IsMember(joiner.GetId()));

    // A stamped join time stays; the value is turned only from 0.
    m_app->m_cMessageQueue.RemoveAll();
    joiner.m_joinTimer = {5, 100};
    EXPECT_EQ(RunAction(joiner, kActionJoinParty), kFailed);
    EXPECT_TRUE(Queued<CMessage>().empty());
    EXPECT_EQ(joiner.m_joinTimer.m_value, 5);
    EXPECT_EQ(joiner.m_joinTimer.m_time, 100u);
    EXPECT_EQ(std::count(visited.begin(), visited.end(), joiner.GetId()), 1);
}

// The search map's column 6 is terrain 8: ground that cannot be walked but
// can be seen across.
class PartyJoinAcrossTerrainTest : public PartyActionsTest {
protected:
    void WriteSearchMap() override
    {
        fixtures::BitmapWriter search(12, 11, 4);
        for (int32_t y = 0; y < 11; ++y)
            for (int32_t x = 0; x < 12; ++x)
                search.SetPixel(x, y, x == 6 ? 8 : 1);
        m_dir.WriteFile("override/AR0100SR.bmp", search.Bytes());
    }
};

// A joiner becomes a viewer of its area when the next tick runs the queued
// messages, and it looks through its sight table: across the band of
// terrain 8 it sees the far side.
TEST_F(PartyJoinAcrossTerrainTest, AJoinerSeesAcrossGroundNobodyWalks)
{
    NewMember({20, 30}, false);
    CGameSprite& joiner = NewCreature({60, 60});
    ASSERT_EQ(m_pArea->searchMap.GetCost({6, 5}, joiner.GetVisibleTerrainTable(), nullptr, 0), 255);

    EXPECT_EQ(RunAction(joiner, kActionJoinParty, 1), kDone);
    m_app->m_cMessageQueue.RunMessages();
    const uint8_t bit = m_pArea->visibility.GetViewerBit(joiner.GetId());
    ASSERT_NE(bit, 255);
    EXPECT_NE(m_pArea->visibility.GetCell(5, 1) & bit, 0) << "the fog cell beyond the band is seen";
}

// A creature that joins a full party waits on the party's side with its
// gold; when a member leaves it takes the place and gets the rest of the
// joining (viewer, time stamp; its timer value untouched).
TEST_F(PartyActionsTest, JoiningAFullPartyWaitsForAPlace)
{
    std::vector<CGameSprite*> party = FullParty();
    CGameSprite& joiner = NewCreature({60, 60});
    joiner.SetGold(250);

    EXPECT_EQ(RunAction(joiner, kActionJoinParty), kDone);
    EXPECT_FALSE(InParty(joiner));
    EXPECT_EQ(Waiting(), std::vector<int32_t>{joiner.GetId()});
    EXPECT_EQ(Sides(joiner), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(joiner.GetGold(), 250u);
    EXPECT_TRUE(Queued<CMessagePartyGold>().empty());
    EXPECT_TRUE(ViewerMessagesTo(joiner.GetId()).empty());
    EXPECT_EQ(TriggerTargets(4), Ids(party));
    EXPECT_EQ(joiner.m_joinTimer.m_time, 0u);

    m_app->m_cMessageQueue.RemoveAll();
    m_game->m_clock.m_gameTime = 900;
    EXPECT_EQ(RunAction(*party[3], kActionLeaveParty), kDone);
    EXPECT_TRUE(InParty(joiner));
    EXPECT_TRUE(Waiting().empty());
    EXPECT_EQ(ViewerMessagesTo(joiner.GetId()), std::vector<int>{1});
    EXPECT_EQ(joiner.m_joinTimer.m_time, 900u);
    EXPECT_EQ(joiner.m_joinTimer.m_value, 0);
    EXPECT_EQ(joiner.GetGold(), 250u);
}

// The freed place goes to the waiting characters in order (an empty entry
// is skipped) until the party refuses one, which goes back to the end.
TEST_F(PartyActionsTest, LeavingFillsThePartyFromTheWaitingList)
{
    std::vector<CGameSprite*> party = FullParty();
    CGameSprite& a = NewCreature({60, 60});
    CGameSprite& b = NewCreature({70, 60});
    CGameSprite& c = NewCreature({80, 60});
    for (int32_t id : {-1, a.GetId(), b.GetId(), c.GetId()})
        m_game->waitingList.Add(static_cast<DWORD>(id));

    EXPECT_EQ(RunAction(*party[2], kActionLeaveParty), kDone);
    EXPECT_FALSE(InParty(*party[2]));
    EXPECT_TRUE(InParty(a));
    EXPECT_EQ(m_game->m_partyCount, 6);
    EXPECT_EQ(Waiting(), (std::vector<int32_t>{c.GetId(), b.GetId()}));
}

// A leaver turns neutral, keeps only its scripts of levels 0, 3 and 7, is
// named to the remaining party and stops being a viewer of its area.
TEST_F(PartyActionsTest, ALeaverTurnsNeutralAndLosesItsPartyScripts)
{
    std::vector<CGameSprite*> party = {&NewMember({20, 30}, false), &NewMember({40, 30}, false)};
    CGameSprite& leaver = *party[1];
    CCompiledScript* scripts[8] = {};
    for (int16_t level = 0; level < 8; ++level) {
        if (level == 3)
            continue;
        scripts[level] = new CCompiledScript;
        scripts[level]->m_resourceName = CResourceName(("OLD" + std::to_string(level)).c_str());
        leaver.SetScript(level, scripts[level]);
    }
    m_pArea->partyCount = 2;

    EXPECT_EQ(RunAction(leaver, kActionLeaveParty), kDone);
    EXPECT_FALSE(InParty(leaver));
    EXPECT_EQ(Sides(leaver), (std::vector<int>{128, 128, 128}));
    // Slots by level: 0, 1, 2, then 4..7 (level 3 has none).
    const int16_t levelOfSlot[7] = {0, 1, 2, 4, 5, 6, 7};
    for (int slot = 0; slot < 7; ++slot) {
        SCOPED_TRACE(levelOfSlot[slot]);
        CCompiledScript* pScript = leaver.m_scripts[slot];
        ASSERT_NE(pScript, nullptr);
        if (levelOfSlot[slot] == 0 || levelOfSlot[slot] == 7) {
            EXPECT_EQ(pScript, scripts[levelOfSlot[slot]]);
        } else {
            EXPECT_NE(pScript, scripts[levelOfSlot[slot]]);
            EXPECT_EQ(pScript->m_resourceName, CResourceName(""));
        }
    }
    EXPECT_EQ(TriggerTargets(5), std::vector<int32_t>{party[0]->GetId()});
    EXPECT_EQ(ViewerMessagesTo(leaver.GetId()), std::vector<int>{0});
    EXPECT_EQ(m_pArea->partyCount, 1);
    EXPECT_EQ(leaver.m_fadeInDone, 1);
    EXPECT_TRUE(leaver.m_renderActive);
}

// An unconscious member (0 hit points down to -9, not held) that leaves is
// laid on the cell nearest the protagonist, on the back list when its
// animation allows, dying sequence, facing the protagonist. A dead one, a
// held one or one still standing stays where it was.
TEST_F(PartyActionsTest, AnUnconsciousLeaverIsLaidBesideTheProtagonist)
{
    struct Case {
        const char* name;
        int16_t hitPoints;
        uint32_t state;
        BOOL backList;
        bool laid;
    };
    const Case cases[] = {
        {"0 hit points", 0, 0, TRUE, true},
        {"-9, front", -9, 0, FALSE, true},
        {"-10", -10, 0, TRUE, false},
        {"1", 1, 0, TRUE, false},
        {"held", 0, kStateHeldStill, TRUE, false},
        {"frozen", 0, kStateFrozenStill, TRUE, false},
    };
    CGameSprite& hero = NewMember({100, 60}, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A member standing in no area (left behind in another one).
        CGameSprite* pLeaver = LooseCreature();
        auto* pAnimation = new LyingAnimation;
        pAnimation->m_personalSpace = 1;
        pAnimation->backList = c.backList;
        delete pLeaver->m_animation.m_animationType;
        pLeaver->m_animation.m_animationType = pAnimation;
        m_game->m_partyIds[m_game->m_partyCount++] = pLeaver->GetId();
        pLeaver->m_pos = {5, 5};
        SetHitPoints(*pLeaver, c.hitPoints);
        pLeaver->m_derivedStats.m_stateFlags = c.state;

        EXPECT_EQ(RunAction(*pLeaver, kActionLeaveParty), kDone);
        EXPECT_FALSE(InParty(*pLeaver));
        if (!c.laid) {
            EXPECT_EQ(pLeaver->m_pArea, nullptr);
            EXPECT_EQ(pLeaver->m_pos.x, 5);
            continue;
        }
        ASSERT_EQ(pLeaver->m_pArea, m_pArea);
        const POINT at = pLeaver->m_pos;
        EXPECT_EQ(at.x % 16, 8);
        EXPECT_EQ(at.y % 12, 6);
        // The protagonist's footprint covers the cells around its own.
        EXPECT_LE(std::max(std::abs(at.x / 16 - hero.m_pos.x / 16), std::abs(at.y / 12 - hero.m_pos.y / 12)), 2);
        EXPECT_EQ(pLeaver->m_listType, c.backList ? CGameObject::LIST_BACK : CGameObject::LIST_SORTED);
        EXPECT_EQ(pLeaver->m_sequence, 10);
        EXPECT_EQ(pLeaver->m_direction, CGameSprite::DirectionFromTo(at, hero.m_pos, pLeaver->m_direction));
    }
}

// A dead leaver whose creature flags have bit 1 keeps the time it was left
// behind; without the bit the time stays unset.
TEST_F(PartyActionsTest, ADeadLeaverMayKeepTheTimeItWasLeftBehind)
{
    NewMember({20, 30}, false);
    for (uint32_t flags : {0x2u, 0x0u}) {
        SCOPED_TRACE(flags);
        CGameSprite& leaver = NewMember({60, 30}, false);
        SetBaseFlags(leaver, BaseFlags(leaver) | flags);
        SetHitPoints(leaver, -20);
        leaver.m_derivedStats.m_stateFlags |= CComputedStats::STATE_DEAD;
        EXPECT_EQ(RunAction(leaver, kActionLeaveParty), kDone);
        EXPECT_EQ(leaver.m_leftBehindTime, flags != 0 ? 777u : 0u);
    }
}

// Outside the party and the waiting list only the player's control is
// given up (and the creature turns neutral); a creature in no list stays
// as it is. Either way the action ends.
TEST_F(PartyActionsTest, LeavingOutsideThePartyOnlyGivesUpControl)
{
    NewMember({20, 30}, false);
    CGameSprite& controlled = NewCreature({60, 60});
    CGameSprite& stranger = NewCreature({80, 60});
    controlled.m_typeAI.m_allegiance = 4;
    ASSERT_TRUE(m_game->AddControlledCreature(controlled.GetId()));
    stranger.m_typeAI.m_allegiance = 255;

    EXPECT_EQ(RunAction(controlled, kActionLeaveParty), kDone);
    EXPECT_EQ(m_game->m_controlledCreatures.Find(controlled.GetId()), nullptr);
    EXPECT_EQ(controlled.m_typeAI.m_allegiance, 128);
    EXPECT_EQ(RunAction(stranger, kActionLeaveParty), kDone);
    EXPECT_EQ(stranger.m_typeAI.m_allegiance, 255);
    EXPECT_TRUE(TriggerTargets(5).empty());
}

// Turning hostile: allegiance 255 in all three selectors, every charm
// (opcode 5) removed from both effect lists, other effects kept, and the
// creature leaves the player's control.
TEST_F(PartyActionsTest, TurningHostileRemovesTheCharms)
{
    CGameSprite& creature = NewCreature({60, 60});
    ASSERT_TRUE(m_game->AddControlledCreature(creature.GetId()));
    auto effect = [&](uint16_t opcode, int32_t param2) {
        return new CGameEffect(opcode, 0, param2, 0, 0, creature.m_pos, creature.GetId(), 0, 100, 0, CResourceName(),
                               0, 0, 0, 0, 0);
    };
    creature.m_effects.AddTail(effect(5, 0));
    creature.m_effects.AddTail(effect(6, 0));
    creature.m_effects.AddTail(effect(5, 3));
    creature.m_equippedEffects.AddTail(effect(5, 1));
    creature.m_equippedEffects.AddTail(effect(7, 0));

    EXPECT_EQ(RunAction(creature, kActionBecomeHostile), kDone);
    EXPECT_EQ(Sides(creature), (std::vector<int>{255, 255, 255}));
    auto opcodes = [](CEffectList& list) {
        std::vector<int> found;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            found.push_back(list.GetNext(pos)->opcode);
        return found;
    };
    EXPECT_EQ(opcodes(creature.m_effects), std::vector<int>{6});
    EXPECT_EQ(opcodes(creature.m_equippedEffects), std::vector<int>{7});
    EXPECT_EQ(m_game->m_controlledCreatures.Find(creature.GetId()), nullptr);
}

// A shout reaches every object of the area's sorted list within the
// hearing range (the area's sight range in 32-pixel steps, heights counted
// 4/3), friend or foe, the door (which still carries the start identity)
// and the shouter itself, without a line of sight; nothing beyond it.
// Containers stand on the back list, which the shout does not search.
TEST_F(PartyActionsTest, AShoutReachesEveryObjectInHearingRange)
{
    m_pArea->visibility.sightRange = 3;   // 96 pixels
    CGameSprite& shouter = NewCreature({100, 90});
    CGameSprite& foe = NewCreature({60, 60});
    foe.m_typeAI.m_allegiance = 255;
    CGameSprite& friendly = NewMember({100, 100}, false);
    CGameSprite& far = NewCreature({5, 125});   // 95 across, 35 down (47 counted)
    CGameDoor& door = *Objects<CGameDoor>(*m_pArea, CGameObject::TYPE_DOOR).at(0);
    CGameContainer& chest = *Objects<CGameContainer>(*m_pArea, CGameObject::TYPE_CONTAINER).at(0);

    EXPECT_EQ(RunAction(shouter, kActionShout), kDone);
    std::vector<int32_t> reached = TriggerTargets(3);
    std::sort(reached.begin(), reached.end());
    std::vector<int32_t> expected = {shouter.GetId(), foe.GetId(), friendly.GetId(), door.GetId()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(reached, expected);
    EXPECT_EQ(std::count(reached.begin(), reached.end(), far.GetId()), 0);
    EXPECT_EQ(std::count(reached.begin(), reached.end(), chest.GetId()), 0);
    for (CMessageAddTrigger* pMessage : Queued<CMessageAddTrigger>()) {
        EXPECT_EQ(pMessage->m_callerId, shouter.GetId());
        EXPECT_EQ(pMessage->m_trigger.m_selector.m_instanceId, shouter.GetId());
    }
}

// Panic stops the creature and stands it ready on the first tick only, and
// puts a run-away (184 from no point, int2 -1) at the head of the queue on
// each tick it runs.
TEST_F(PartyActionsTest, PanicStopsOnceAndRunsAway)
{
    CGameSprite& creature = NewCreature({60, 60});
    CScriptAction later;
    later.m_id = kActionWaitTicks;
    creature.AddAction(later);

    EXPECT_EQ(RunAction(creature, kActionPanic), kDone);
    ASSERT_EQ(Queued<CMessageClearPath>().size(), 1u);
    ASSERT_EQ(Queued<CMessageSetSequence>().size(), 1u);
    EXPECT_EQ(Queued<CMessageSetSequence>()[0]->m_sequence, 8);
    EXPECT_EQ(Queued<CMessageSetSequence>()[0]->m_targetId, creature.GetId());
    ASSERT_EQ(creature.m_actionQueue.GetCount(), 2);
    const CScriptAction* pHead = creature.m_actionQueue.GetHead();
    EXPECT_EQ(pHead->m_id, kActionRunAwayFrom184);
    EXPECT_EQ(pHead->m_point.x, -1);
    EXPECT_EQ(pHead->m_point.y, -1);
    EXPECT_EQ(pHead->m_int1, 0);
    EXPECT_EQ(pHead->m_int2, -1);

    m_app->m_cMessageQueue.RemoveAll();
    creature.m_actionTicks = 1;
    EXPECT_EQ(creature.Panic(), kDone);
    EXPECT_TRUE(Queued<CMessage>().empty());
    EXPECT_EQ(creature.m_actionQueue.GetCount(), 3);
}

} // namespace
