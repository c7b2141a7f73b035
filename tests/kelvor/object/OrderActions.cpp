// Actions that order other objects: what leaves as messages, in which order
// and from whom, what the ordered object holds once the queue has run, and
// the results with no suitable target.
#include "object/CGameAIBase.h"

#include "creature/ObjCreature.h"
#include "effect/EffectOpcodes.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"
#include "object/CGameStatic.h"
#include "object/CGameTrigger.h"

#include "ScriptObjectTest.h"
#include "fixtures/CreatureWriter.h"

#include <string>

namespace {

// Executes one order on an acting object and inspects the messages it leaves before letting them
// run. Order binds the target, executes the action and checks that no registry share is still
// held; RunQueue then delivers the messages, after which the target's own action queue or state
// can be read. Some orders change the target at once and others only through the queue, so the
// tests look both before and after delivery. Where a test needs an empty queue for its next count,
// it drops the waiting messages without running them.
class OrderActionsTest : public ScriptObjectTest {
protected:
    CGameSprite& NewCreature(POINT at = {60, 60})
    {
        // Built once and shared by all creatures of the tests; being static, the bytes stay valid
        // as long as any creature might look at them.
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        // ASSERT_NE cannot be used here, since it returns nothing and this method must return a
        // reference.
        EXPECT_NE(pCreature, nullptr);
        pCreature->AddToArea(m_area.get(), at, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        return *pCreature;
    }
    // Runs the action against the object, checking that no hold is left.
    int16_t Order(CGameAIBase& self, CScriptAction action, const CGameObject* target)
    {
        // Replaces whatever second selector the caller set. The action is a copy, so a test can
        // pass the same one to several targets.
        action.m_selector2 = target != nullptr ? Bound(*target) : CAIObjectType::NOTHING;
        self.m_curAction = action;
        const int16_t nResult = self.ExecuteAction();
        EXPECT_EQ(SharesHeld(), 0) << action.m_id;
        return nResult;
    }
    int QueuedCount() { return m_app->m_cMessageQueue.m_list.GetCount(); }
    void RunQueue() { m_app->m_cMessageQueue.RunMessages(); }
};

TEST_F(OrderActionsTest, WithoutTargetNothingIsSent)
{
    CGameAreaScriptRunner& runner = NewRunner();
    struct Case {
        int16_t id;
        int16_t result;
    };
    // Sending nothing is not always a failure: 270, 271, 272 and 304 report -2 without a target,
    // the others -1.
    const Case cases[] = {{68, -1}, {131, -1}, {132, -1}, {200, -1}, {270, -2},
                          {271, -2}, {272, -2}, {294, -1}, {304, -2}};
    for (const Case& c : cases) {
        EXPECT_EQ(Order(runner, Action(c.id, 3), nullptr), c.result) << c.id;
        EXPECT_EQ(QueuedCount(), 0) << c.id;
    }
    // A door is no creature for the creature orders.
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR);
    // The results are left unchecked here; what counts is that no message goes out to the door.
    for (int16_t nId : {68, 131, 270, 294})
        Order(runner, Action(nId, 3), &door);
    EXPECT_EQ(QueuedCount(), 0);
}

TEST_F(OrderActionsTest, AttackOrderClearsThenInsertsEvenForAThirdSelectorThatFindsNothing)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature();
    // An older action in the creature's queue, there to show that the clearing message removes it.
    creature.AddAction(Action(36, 7));
    CScriptAction action = Action(270, 9);
    action.m_selector3 = CAIObjectType(0, 0, 0, 0, 0, 0, 0, 0x7FFF0000);   // no such object
    EXPECT_EQ(Order(runner, action, &creature), -1);

    auto& list = m_app->m_cMessageQueue.m_list;
    // The order matters: if the insert ran before the clear, the new attack would be wiped along
    // with the old action.
    ASSERT_EQ(list.GetCount(), 2);
    auto* pClear = dynamic_cast<CMessageClearActions*>(list.GetHead());
    auto* pInsert = dynamic_cast<CMessageInsertAction*>(list.GetTail());
    ASSERT_NE(pClear, nullptr);
    ASSERT_NE(pInsert, nullptr);
    for (CMessage* pMessage : {static_cast<CMessage*>(pClear), static_cast<CMessage*>(pInsert)}) {
        EXPECT_EQ(pMessage->m_callerId, runner.GetId());
        EXPECT_EQ(pMessage->m_targetId, creature.GetId());
    }
    const CScriptAction& attack = pInsert->m_action;
    EXPECT_EQ(attack.m_id, 3);
    // The third selector is passed on as the attack's target without being resolved, so even an id
    // that finds nothing arrives unchanged.
    EXPECT_EQ(attack.m_selector2.m_instanceId, 0x7FFF0000);
    // The OR is zero only if all three integers are. The 9 given to the order must not leak into
    // the attack.
    EXPECT_EQ(attack.m_int1 | attack.m_int2 | attack.m_int3, 0);

    RunQueue();
    ASSERT_EQ(creature.m_actionQueue.GetCount(), 1);
    EXPECT_EQ(creature.m_actionQueue.GetHead()->m_id, 3);
}

TEST_F(OrderActionsTest, FaceDialogueSequenceVoiceAndCutSceneMode)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature();

    // Like the attack order, 271 clears first and then inserts. Here the integer does travel
    // along: 6 becomes the first integer of action 84.
    EXPECT_EQ(Order(runner, Action(271, 6), &creature), -1);
    auto inserts = Queued<CMessageInsertAction>();
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(Queued<CMessageClearActions>().size(), 1u);
    EXPECT_EQ(inserts[0]->m_action.m_id, 84);
    EXPECT_EQ(inserts[0]->m_action.m_int1, 6);
    m_app->m_cMessageQueue.RemoveAll();

    CScriptAction dialog = Action(272, 0);
    dialog.m_string1 = "DLGTENCHAR";
    EXPECT_EQ(Order(runner, dialog, &creature), -1);
    inserts = Queued<CMessageInsertAction>();
    ASSERT_EQ(inserts.size(), 1u);
    // The insert is the only message, so a dialogue order leaves the creature's earlier actions in
    // place.
    EXPECT_EQ(QueuedCount(), 1);
    const CScriptAction& take = inserts[0]->m_action;
    EXPECT_EQ(take.m_id, 138);
    // All ten characters travel in the action; the name is not cut on the way to a creature.
    EXPECT_EQ(take.m_string1, "DLGTENCHAR");
    EXPECT_EQ(take.m_point.x, -1);
    EXPECT_EQ(take.m_point.y, -1);
    EXPECT_EQ(take.m_int1, 0);
    EXPECT_EQ(take.m_int2, -1);
    m_app->m_cMessageQueue.RemoveAll();

    EXPECT_EQ(Order(runner, Action(200, 0x1207), &creature), -1);
    auto sequences = Queued<CMessageSetSequence>();
    ASSERT_EQ(sequences.size(), 1u);
    // Only the low byte is kept: 0x1207 becomes 0x07.
    EXPECT_EQ(sequences[0]->m_sequence, 0x07);
    EXPECT_EQ(sequences[0]->m_targetId, creature.GetId());

    EXPECT_EQ(Order(runner, Action(132, 12), &creature), -1);
    auto voices = Queued<CMessagePlayVoice>();
    ASSERT_EQ(voices.size(), 1u);
    // The voice is chosen by the entry number from the action, and the sound name stays empty.
    EXPECT_EQ(voices[0]->m_entry, 12);
    EXPECT_TRUE(voices[0]->m_sound.IsEmpty());
    m_app->m_cMessageQueue.RemoveAll();

    // Neither action needs a target: 121 enters the mode and 122 leaves it, each by a message the
    // actor sends to itself.
    EXPECT_EQ(Order(runner, Action(121, 0), nullptr), -1);
    EXPECT_EQ(Order(runner, Action(122, 0), nullptr), -1);
    auto modes = Queued<CMessageCutSceneMode>();
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0]->m_enter, 1);
    EXPECT_EQ(modes[1]->m_enter, 0);
    for (CMessageCutSceneMode* pMode : modes) {
        EXPECT_EQ(pMode->m_callerId, runner.GetId());
        EXPECT_EQ(pMode->m_targetId, runner.GetId());
    }
}

TEST_F(OrderActionsTest, DoorsRegionsAndContainersTakeTheFirstEightCharactersOfTheDialogueAtOnce)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameTrigger& region = Register(new CGameTrigger, CGameObject::TYPE_TRIGGER_REGION);
    CGameContainer& chest = Register(new CGameContainer, CGameObject::TYPE_CONTAINER);
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR);
    CGameStatic& still = Register(new CGameStatic, CGameObject::TYPE_STATIC_ANIMATION);
    CScriptAction dialog = Action(272, 0);
    dialog.m_string1 = "DLGTENCHAR";
    EXPECT_EQ(Order(runner, dialog, &region), -1);
    EXPECT_EQ(Order(runner, dialog, &chest), -1);
    EXPECT_EQ(Order(runner, dialog, &door), -1);
    // A static has no place for a dialogue, so the same action fails on it.
    EXPECT_EQ(Order(runner, dialog, &still), -2);
    // The three names were written directly into the objects, whereas the same order to a creature
    // goes through the queue.
    EXPECT_EQ(QueuedCount(), 0);
    for (const CResourceName* pName : {&region.m_dialog, &chest.m_dialog, &door.m_dialog})
        EXPECT_EQ(*pName, CResourceName("DLGTENCH"));
}

TEST_F(OrderActionsTest, TravelOrderEmptiesTheQueueAtOnceAndArrivesFirst)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature();
    // Two waiting actions, so that emptying the queue differs from dropping just its head.
    creature.AddAction(Action(36, 1));
    creature.AddAction(Action(36, 2));
    CScriptAction travel = Action(294, 400);
    travel.m_int2 = 300;
    travel.m_int3 = 5;
    EXPECT_EQ(Order(runner, travel, &creature), -1);
    // Gone before the travel order arrives; it comes only with the queue.
    EXPECT_TRUE(creature.m_actionQueue.IsEmpty());
    EXPECT_EQ(creature.m_orderGiven, 1);
    auto inserts = Queued<CMessageInsertAction>();
    ASSERT_EQ(inserts.size(), 1u);
    // The creature is both sender and target, unlike the attack order, whose messages carry the
    // runner's id.
    EXPECT_EQ(inserts[0]->m_callerId, creature.GetId());
    EXPECT_EQ(inserts[0]->m_targetId, creature.GetId());

    RunQueue();
    ASSERT_EQ(creature.m_actionQueue.GetCount(), 1);
    const CScriptAction& queued = *creature.m_actionQueue.GetHead();
    EXPECT_EQ(queued.m_id, 110);
    // The first two integers, 400 and 300, become the point, and the third, 5, moves into the
    // first integer of action 110.
    EXPECT_EQ(queued.m_point.x, 400);
    EXPECT_EQ(queued.m_point.y, 300);
    EXPECT_EQ(queued.m_int1, 5);
    EXPECT_EQ(queued.m_int2, -1);
}

TEST_F(OrderActionsTest, ProtagonistWalksToTheContainerThenOpensIt)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& protagonist = NewCreature();
    // The creature to be ordered is found through the first fixed character slot. The actor is the
    // runner and the target is the chest, so neither names the protagonist.
    m_game->m_fixedCharacterSlots[0] = protagonist.GetId();
    CGameContainer& chest = Register(new CGameContainer, CGameObject::TYPE_CONTAINER, {140, 90});
    // The result is -2 although both actions are sent, so it must not be read as a sign that
    // nothing happened.
    EXPECT_EQ(Order(runner, Action(304, 0), &chest), -2);
    auto inserts = Queued<CMessageInsertAction>();
    ASSERT_EQ(inserts.size(), 2u);
    for (CMessageInsertAction* pInsert : inserts) {
        EXPECT_EQ(pInsert->m_callerId, protagonist.GetId());
        EXPECT_EQ(pInsert->m_targetId, protagonist.GetId());
    }
    RunQueue();
    ASSERT_EQ(protagonist.m_actionQueue.GetCount(), 2);
    const CScriptAction& walk = *protagonist.m_actionQueue.GetHead();
    // The open action has to stay behind the walk. It names the chest by id in its first integer,
    // while the walk carries only the chest's position.
    const CScriptAction& open = *protagonist.m_actionQueue.GetTail();
    EXPECT_EQ(walk.m_id, 23);
    EXPECT_EQ(walk.m_point.x, 140);
    EXPECT_EQ(walk.m_point.y, 90);
    EXPECT_EQ(walk.m_int1, 0);
    EXPECT_EQ(walk.m_int2, -1);
    EXPECT_EQ(open.m_id, 112);
    EXPECT_EQ(open.m_int1, chest.GetId());

    // A door is no container: nothing goes, the result is the same.
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR);
    EXPECT_EQ(Order(runner, Action(304, 0), &door), -2);
    EXPECT_EQ(QueuedCount(), 0);
}

TEST_F(OrderActionsTest, DeathEffectsReachTheLivingOnly)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // Stands apart from the other creature, whose default position is (60, 60), so the bolt's
    // point shows which of them was struck.
    CGameSprite& living = NewCreature({200, 120});
    CGameSprite& dead = NewCreature();
    dead.GetDerivedStats().m_stateFlags |= CComputedStats::STATE_DEAD;

    // Action 131 passes over a creature already marked dead but still gives -1.
    EXPECT_EQ(Order(runner, Action(131, 0), &dead), -1);
    EXPECT_EQ(QueuedCount(), 0);

    EXPECT_EQ(Order(runner, Action(131, 0), &living), -1);
    EXPECT_EQ(m_area->viewport.boltTicks, -1);   // 131 strikes no lightning
    EXPECT_EQ(Order(runner, Action(68, 0), &dead), -1);   // 68 strikes the dead as well
    EXPECT_EQ(m_area->viewport.boltTicks, 30);
    EXPECT_EQ(m_area->viewport.boltPoint.x, 60);
    EXPECT_EQ(m_area->viewport.boltPoint.y, 60);

    auto effects = Queued<CMessageAddEffect>();
    ASSERT_EQ(effects.size(), 2u);
    struct Expected {
        const CGameSprite* target;
        int32_t param2;
    };
    // The effects are expected in the order sent: 4 comes from action 131 on the living creature,
    // 256 from action 68 on the dead one.
    const Expected expected[] = {{&living, 4}, {&dead, 256}};
    for (size_t i = 0; i < effects.size(); ++i) {
        const CGameEffect* pEffect = effects[i]->m_pEffect;
        ASSERT_NE(dynamic_cast<const CGameEffectDeath*>(pEffect), nullptr);
        EXPECT_EQ(pEffect->opcode, 13);
        EXPECT_EQ(pEffect->param1, 0);
        EXPECT_EQ(pEffect->param2, expected[i].param2);
        EXPECT_EQ(pEffect->timing, 0);
        EXPECT_EQ(pEffect->duration, 0u);
        EXPECT_EQ(pEffect->probability, 100);
        EXPECT_EQ(pEffect->sourceId, runner.GetId());
        EXPECT_EQ(pEffect->targetId, expected[i].target->GetId());
        EXPECT_EQ(pEffect->source.x, -1);
    }
    RunQueue();
    // The death runs at once and leaves the creature dead, its timed list empty.
    EXPECT_TRUE(living.m_effects.IsEmpty());
    EXPECT_NE(living.GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD, 0u);
}

TEST_F(OrderActionsTest, LightningNeedsTheActorsAreaTheDeathDoesNot)
{
    CGameSprite& creature = NewCreature();
    // An object of no area: the creature is found by its id alone.
    auto* pStray = new CGameAIBase;
    // Registered by hand because it is never placed in an area. Add also writes the new id into
    // the object.
    ASSERT_EQ(Registry().Add(&pStray->m_id, pStray, INFINITE), CGameObjectRegistry::kDone);
    EXPECT_EQ(Order(*pStray, Action(68, 0), &creature), -1);
    // The tick count keeps the -1 it has when no bolt was started, so the missing area costs only
    // the lightning; the death effect is still queued below.
    EXPECT_EQ(m_area->viewport.boltTicks, -1);
    auto effects = Queued<CMessageAddEffect>();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]->m_pEffect->param2, 256);
}

} // namespace
