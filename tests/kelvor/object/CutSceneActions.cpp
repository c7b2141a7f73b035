// The cut-scene start, the triggers sent to other objects and the clearing
// of other objects' actions: who receives which message, what the receivers
// hold once the queue has run, and the blocks and objects that are left out.
#include "object/CGameAIBase.h"

#include "creature/ObjCreature.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"
#include "object/CGameStatic.h"
#include "object/CGameTrigger.h"

#include "fixtures/CompiledScriptWriter.h"

#include "ScriptObjectTest.h"
#include "fixtures/CreatureWriter.h"

#include <string>
#include <vector>

namespace {

using fixtures::CompiledScriptWriter;
using fixtures::ScriptActionText;
using fixtures::ScriptBlockText;
using fixtures::ScriptResponseText;

class CutSceneActionsTest : public ScriptObjectTest {
protected:
    // A creature in the area, found by scripts under the name.
    CGameSprite& NewCreature(const char* szName, POINT at = {60, 60})
    {
        // Built once and shared, so the creatures differ only in place and in the name given
        // below.
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        pCreature->AddToArea(m_area.get(), at, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        Name(*pCreature, szName);
        return *pCreature;
    }
    // The object's own selector carries its script name, as an area's
    // objects do.
    void Name(CGameObject& object, const char* szName)
    {
        object.m_typeAI.m_name = szName;
        CGameVariable entry;
        entry.SetName(szName);
        // Stores the id as it is now, so Name may be called only once the object has its id.
        entry.m_intValue = object.GetId();
        m_area->nameTable.AddVariable(entry);
    }
    // An object that any blank selector finds.
    template <class T>
    T& Visible(T* object, uint8_t type, POINT at)
    {
        T& placed = Register(object, type, at);
        // Replaces the whole selector, so it has to come before the two fields set below, which it
        // would otherwise wipe out.
        placed.m_typeAI = CAIObjectType::EMPTY;
        placed.m_typeAI.m_allegiance = 128;
        placed.m_typeAI.m_instanceId = placed.GetId();
        return placed;
    }

    // A block whose first response names the actor and then plays the
    // actions (a second response is never used).
    static ScriptBlockText Part(const std::string& actor, const std::vector<int>& actionIds)
    {
        ScriptResponseText response;
        // The naming action comes first in the response. It only tells who the part is for and
        // does not reach the actor's queue with the rest.
        ScriptActionText naming;
        naming.id = 1;
        naming.objects[1].name = actor;
        response.actions.push_back(naming);
        for (int nId : actionIds) {
            ScriptActionText action;
            action.id = nId;
            // Gives each action an argument of its own, for example 630 for action 63, so a test
            // can see that arguments travel along with the ids.
            action.int1 = nId * 10;
            response.actions.push_back(action);
        }
        ScriptResponseText unused;
        // A copy of the naming action with another name. The first response keeps its own copy, so
        // the change to NOBODY does not touch it.
        unused.actions.push_back(naming);
        unused.actions.back().objects[1].name = "NOBODY";
        ScriptBlockText block;
        block.responses = {response, unused};
        return block;
    }
    void InstallScript(const char* szName, const std::vector<ScriptBlockText>& blocks)
    {
        CompiledScriptWriter writer;
        for (const ScriptBlockText& block : blocks)
            writer.AddBlock(block);
        InstallFiles("bcs", {{szName, writer.Text()}});
    }
    // The flag travels as the action's first integer; 1 makes the actors drop what they are doing.
    // The share check covers the failing starts too.
    int16_t StartCutScene(CGameAIBase& self, const char* szScript, int32_t clearFirst)
    {
        self.m_curAction = Action(120, clearFirst);
        self.m_curAction.m_string1 = szScript;
        const int16_t nResult = self.ExecuteAction();
        EXPECT_EQ(SharesHeld(), 0);
        return nResult;
    }
    static std::vector<int> QueuedIds(const CGameAIBase& object)
    {
        std::vector<int> ids;
        for (POSITION pos = object.m_actionQueue.GetHeadPosition(); pos != nullptr;)
            ids.push_back(object.m_actionQueue.GetNext(pos)->m_id);
        return ids;
    }
    // Actions mostly leave messages here and do not touch the receiver directly. Tests therefore
    // look at the queue first, call this, and then look at what the receivers hold.
    void RunQueue() { m_app->m_cMessageQueue.RunMessages(); }
};

TEST_F(CutSceneActionsTest, EachActorReceivesItsPartBehindWhatItIsDoing)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& a = NewCreature("ACTORA");
    CGameSprite& b = NewCreature("ACTORB");
    InstallScript("CUTONE", {Part("ACTORA", {23, 8}), Part("ACTORB", {63})});
    // One actor is busy with a queued action and the other with a current one, so both kinds of
    // work are shown to survive a start without clearing.
    a.AddAction(Action(36, 0));
    b.SetCurrentAction(Action(83, 40));

    EXPECT_EQ(StartCutScene(runner, "CUTONE", 0), -1);
    auto responses = Queued<CMessageAddResponse>();
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_EQ(responses[0]->m_targetId, a.GetId());
    EXPECT_EQ(responses[1]->m_targetId, b.GetId());
    EXPECT_EQ(responses[0]->m_clearFirst, 0);
    EXPECT_EQ(responses[0]->m_callerId, runner.GetId());
    // Starting the scene leaves the current action alone when the flag is 0.
    EXPECT_EQ(b.m_curAction.m_id, 83);

    RunQueue();
    // The part is added behind the waiting action 36, and the naming action with id 1 is not among
    // the entries.
    EXPECT_EQ(QueuedIds(a), (std::vector<int>{36, 23, 8}));
    EXPECT_EQ(QueuedIds(b), (std::vector<int>{63}));
    EXPECT_EQ(b.m_actionQueue.GetHead()->m_int1, 630);
    // Each actor that received a part has its scripts held once.
    EXPECT_EQ(a.m_scriptsHeld, 1);
    EXPECT_EQ(b.m_scriptsHeld, 1);
}

TEST_F(CutSceneActionsTest, WithI1TheActorsDropEverythingAtOnce)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& a = NewCreature("ACTORA");
    CGameSprite& b = NewCreature("ACTORB");
    InstallScript("CUTTWO", {Part("ACTORA", {23, 8}), Part("ACTORB", {63})});
    a.AddAction(Action(36, 0));
    // This actor has both a queued and a current action, so the two stages of clearing can be told
    // apart.
    a.SetCurrentAction(Action(83, 40));
    b.SetCurrentAction(Action(83, 40));

    EXPECT_EQ(StartCutScene(runner, "CUTTWO", 1), -1);
    // The current actions stop now; the queues empty when the parts arrive.
    EXPECT_EQ(a.m_curAction.m_id, 0);
    EXPECT_EQ(b.m_curAction.m_id, 0);
    // Action 36 is still waiting because the queue is emptied only on delivery, just before the
    // part is added.
    EXPECT_EQ(QueuedIds(a), (std::vector<int>{36}));
    RunQueue();
    EXPECT_EQ(QueuedIds(a), (std::vector<int>{23, 8}));
    EXPECT_EQ(QueuedIds(b), (std::vector<int>{63}));
}

TEST_F(CutSceneActionsTest, BlocksWithoutAPartOrAScriptableActorAreSkipped)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& a = NewCreature("ACTORA");
    CGameStatic& still = Register(new CGameStatic, CGameObject::TYPE_STATIC_ANIMATION);
    // The object is filed under its name so that the lookup succeeds; what rules it out is its
    // kind. GHOST, by contrast, is filed nowhere.
    Name(still, "STILL");
    ScriptBlockText empty;   // no response at all
    ScriptBlockText silent;  // a response without actions
    silent.responses.emplace_back();
    InstallScript("CUTTHREE",
                  {empty, silent, Part("STILL", {23}), Part("GHOST", {23}), Part("ACTORA", {})});

    // Four of the five blocks are skipped, and the action still finishes normally.
    EXPECT_EQ(StartCutScene(runner, "CUTTHREE", 0), -1);
    auto responses = Queued<CMessageAddResponse>();
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0]->m_targetId, a.GetId());
    // ACTORA's part holds nothing but the naming action, so what is sent is an empty response. The
    // block still counts, unlike the silent one, which names nobody.
    EXPECT_TRUE(responses[0]->m_response.m_actions.IsEmpty());
    // A skipped block suspends nobody's scripts, while an actor with an empty part is still held.
    EXPECT_EQ(Queued<CMessageSuspendScripts>().size(), 1u);
    RunQueue();
    EXPECT_TRUE(a.m_actionQueue.IsEmpty());
    EXPECT_EQ(a.m_scriptsHeld, 1);
}

TEST_F(CutSceneActionsTest, NoScriptNameFailsAMissingScriptDoesNothing)
{
    InstallFiles("bcs", {});
    CGameAreaScriptRunner& runner = NewRunner();
    EXPECT_EQ(StartCutScene(runner, "", 1), -2);
    // A script that can't be found counts as finished, and even with the clearing flag set nobody
    // is sent anything.
    EXPECT_EQ(StartCutScene(runner, "NOSUCH", 1), -1);
    EXPECT_TRUE(m_app->m_cMessageQueue.m_list.IsEmpty());
    runner.m_curAction = Action(310, 0);
    EXPECT_EQ(runner.ExecuteAction(), -2);
}

TEST_F(CutSceneActionsTest, TriggersSentToOneTarget)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR);
    CGameStatic& still = Register(new CGameStatic, CGameObject::TYPE_STATIC_ANIMATION);
    struct Case {
        int16_t action;
        int16_t trigger;
    };
    for (const Case c : {Case{62, 36}, Case{16, 6}}) {
        // The pass before left a trigger on the door, which would upset the count of one below.
        door.ClearTriggers();
        runner.m_curAction = Action(c.action, 77);
        runner.m_curAction.m_selector2 = Bound(door);
        // The result only tells that the trigger was sent; the door holds it after RunQueue.
        EXPECT_EQ(runner.ExecuteAction(), -1);
        // Only scriptable objects take triggers.
        runner.m_curAction.m_selector2 = Bound(still);
        EXPECT_EQ(runner.ExecuteAction(), -2);
        EXPECT_EQ(SharesHeld(), 0);
        RunQueue();
        ASSERT_EQ(door.m_pendingTriggers.GetCount(), 1) << c.action;
        const CScriptTrigger& trigger = *door.m_pendingTriggers.GetHead();
        EXPECT_EQ(trigger.m_id, c.trigger);
        EXPECT_EQ(trigger.m_int1, 77);
        // The receiver can tell who sent the trigger, because its selector carries the sender's
        // instance id.
        EXPECT_EQ(trigger.m_selector.m_instanceId, runner.GetAIType().m_instanceId);
    }
}

TEST_F(CutSceneActionsTest, TriggerToEveryObjectInCallRangeInSearchOrder)
{
    m_area->visibility.sightRange = 5;   // a call range of 160 pixels
    CGameAIBase& caller = Visible(new CGameAIBase, CGameObject::TYPE_AIBASE, {200, 200});
    CGameAIBase& below = Visible(new CGameAIBase, CGameObject::TYPE_AIBASE, {220, 260});
    CGameDoor& above = Visible(new CGameDoor, CGameObject::TYPE_DOOR, {150, 130});
    CGameContainer& beside = Visible(new CGameContainer, CGameObject::TYPE_CONTAINER, {300, 210});
    Visible(new CGameAIBase, CGameObject::TYPE_AIBASE, {700, 200});   // out of range
    m_area->RefreshObjectLists();

    // Makes the same search the action is expected to make, from the caller's position with a
    // range of 160, so the messages can be compared with its result entry by entry.
    CPtrList expected{10};
    m_area->GetAllInRange(caller.GetPos(), CAIObjectType::EMPTY, 160, caller.GetVisibleTerrainTable(), expected,
                          FALSE, FALSE);
    // The caller finds itself as well, which makes four with the three objects around it. The
    // fifth object is 500 pixels away.
    ASSERT_EQ(expected.GetCount(), 4);

    caller.m_curAction = Action(106, 12);
    EXPECT_EQ(caller.ExecuteAction(), -1);
    auto triggers = Queued<CMessageAddTrigger>();
    ASSERT_EQ(triggers.size(), 4u);
    POSITION pos = expected.GetHeadPosition();
    for (CMessageAddTrigger* pMessage : triggers) {
        // The list keeps ids in place of pointers, hence the cast back to an integer. Both lists
        // were checked to hold four entries, so the position does not run out.
        EXPECT_EQ(pMessage->m_targetId, static_cast<int32_t>(reinterpret_cast<intptr_t>(expected.GetNext(pos))));
        EXPECT_EQ(pMessage->m_callerId, caller.GetId());
        EXPECT_EQ(pMessage->m_trigger.m_id, 47);
        EXPECT_EQ(pMessage->m_trigger.m_int1, 12);
    }
    // The order spelled out, so the test does not rest on the search alone. It runs down the area
    // by y: 130, 200, 210, 260, whatever the order of creation.
    const std::vector<int32_t> order = {above.GetId(), caller.GetId(), beside.GetId(), below.GetId()};
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(triggers[i]->m_targetId, order[i]);
}

TEST_F(CutSceneActionsTest, TriggerToRangeFromNoAreaReachesNobody)
{
    auto* pStray = new CGameAIBase;
    // Registered without being placed in an area, so it has a valid id but no surroundings to
    // search.
    ASSERT_EQ(Registry().Add(&pStray->m_id, pStray, INFINITE), CGameObjectRegistry::kDone);
    pStray->m_curAction = Action(106, 1);
    // Reaching nobody still counts as finished, here and for the area clearing of action 123.
    EXPECT_EQ(pStray->ExecuteAction(), -1);
    pStray->m_curAction = Action(123, 0);
    EXPECT_EQ(pStray->ExecuteAction(), -1);
    EXPECT_TRUE(m_app->m_cMessageQueue.m_list.IsEmpty());
}

TEST_F(CutSceneActionsTest, ClearingOneTarget)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature("ACTORA");
    creature.AddAction(Action(36, 0));
    runner.m_curAction = Action(133, 0);
    runner.m_curAction.m_selector2 = CAIObjectType::NOTHING;
    // Clearing needs a target: a selector that matches nothing gives -2.
    EXPECT_EQ(runner.ExecuteAction(), -2);
    runner.m_curAction.m_selector2 = Bound(creature);
    EXPECT_EQ(runner.ExecuteAction(), -1);
    EXPECT_EQ(SharesHeld(), 0);
    // The target keeps its action until the message is delivered.
    EXPECT_EQ(creature.m_actionQueue.GetCount(), 1);
    RunQueue();
    EXPECT_TRUE(creature.m_actionQueue.IsEmpty());
}

TEST_F(CutSceneActionsTest, AreaClearingByADoorReachesCreaturesAndPlainScriptableObjectsOnly)
{
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR, {10, 10});
    CGameSprite& creature = NewCreature("ACTORA");
    CGameAIBase& plain = Register(new CGameAIBase, CGameObject::TYPE_AIBASE, {80, 80});
    CGameDoor& otherDoor = Register(new CGameDoor, CGameObject::TYPE_DOOR, {90, 90});
    CGameContainer& chest = Register(new CGameContainer, CGameObject::TYPE_CONTAINER, {100, 100});
    CGameTrigger& region = Register(new CGameTrigger, CGameObject::TYPE_TRIGGER_REGION, {110, 110});
    // Each object, the acting door included, starts with one waiting action, so whatever is left
    // at the end shows who was cleared.
    for (CGameAIBase* pObject : std::vector<CGameAIBase*>{&door, &creature, &plain, &otherDoor, &chest, &region})
        pObject->AddAction(Action(36, 0));

    door.m_curAction = Action(123, 0);
    EXPECT_EQ(door.ExecuteAction(), -1);
    EXPECT_EQ(SharesHeld(), 0);
    // One clearing and one inserted action for each of the two receivers, the creature and the
    // plain object.
    EXPECT_EQ(Queued<CMessageClearActions>().size(), 2u);
    EXPECT_EQ(Queued<CMessageInsertAction>().size(), 2u);
    RunQueue();
    for (CGameAIBase* pObject : std::vector<CGameAIBase*>{&creature, &plain}) {
        // The single entry left is the idle action. The clearing has to be delivered before the
        // insertion, or it would remove the idle action as well.
        ASSERT_EQ(pObject->m_actionQueue.GetCount(), 1);
        const CScriptAction& idle = *pObject->m_actionQueue.GetHead();
        EXPECT_EQ(idle.m_id, 0);
        EXPECT_EQ(idle.m_point.x, -1);
        EXPECT_EQ(idle.m_point.y, -1);
        EXPECT_EQ(idle.m_int1, 0);
        EXPECT_EQ(idle.m_int2, -1);
    }
    // Doors, containers and regions can hold actions too, but the area clearing passes them over,
    // and the acting door keeps its own queue.
    for (CGameAIBase* pObject : std::vector<CGameAIBase*>{&door, &otherDoor, &chest, &region})
        EXPECT_EQ(QueuedIds(*pObject), (std::vector<int>{36}));
}

} // namespace
