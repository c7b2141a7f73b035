// Runs of the action, effect, response and point-event messages.
#include "MessageTestSupport.h"

#include "effect/CGameEffect.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"

#include <gtest/gtest.h>

namespace {

// An object that is no scriptable one.
CGameObject* NewAmbientSound()
{
    CGameObject* pObject = new CGameObject;
    // A plain CGameObject has no action queue, so a message must look at the kind of its target
    // before using it as a scriptable object.
    pObject->m_objectType = CGameObject::TYPE_AMBIENT_SOUND;
    return pObject;
}

// Counts the effects it is handed and keeps them.
struct EffectCounter : CGameAIBase {
    // Effects handed to AddEffect belong to this object from then on. They are deleted here, so a
    // message that also deleted one would cause a double delete.
    ~EffectCounter() override
    {
        for (CGameEffect* pEffect : effects)
            delete pEffect;
    }
    // Keeps the pointer itself, not a copy, together with the arguments of the latest call.
    void AddEffect(CGameEffect* effect, uint8_t listKind, uint8_t noSave) override
    {
        effects.push_back(effect);
        lastList = listKind;
        lastNoSave = noSave;
    }
    std::vector<CGameEffect*> effects;
    uint8_t lastList = 0;
    // Starts at a value the test does not expect, so that the 0 it checks can only come from a
    // call.
    uint8_t lastNoSave = 9;
};

// Lists the queued action ids from head to tail, the order the tests compare. GetNext returns the
// current element and moves the position on, so the loop ends after the tail.
std::vector<int16_t> QueueIds(CGameAIBase& object)
{
    std::vector<int16_t> ids;
    for (POSITION pos = object.m_actionQueue.GetHeadPosition(); pos != nullptr;)
        ids.push_back(object.m_actionQueue.GetNext(pos)->m_id);
    return ids;
}

using MessageActionsTest = MessageTest;

TEST_F(MessageActionsTest, InsertActionReachesEveryScriptableObjectButNotAnAmbientSound)
{
    CGameDoor* pDoor = new CGameDoor;
    CGameContainer* pContainer = new CGameContainer;
    CGameObject* pSound = NewAmbientSound();
    const int32_t door = Add(pDoor, 1);
    const int32_t container = Add(pContainer, 2);
    const int32_t sound = Add(pSound, 3);
    // A default action, id 0, stands in the door's queue beforehand so that inserting in front and
    // adding behind give different results.
    pDoor->m_actionQueue.AddTail(new CScriptAction(CScriptAction()));
    // The ambient sound takes part without an expectation of its own: the message has to leave it
    // alone.
    for (int32_t id : {door, container, sound})
        CMessageInsertAction(CScriptAction(5, CAIObjectType(), 0, 0, 0), id, id).Run();
    // The inserted 5 stands before the 0 that was already waiting; the container's queue was empty
    // and holds just the 5.
    EXPECT_EQ(QueueIds(*pDoor), (std::vector<int16_t>{5, 0}));
    EXPECT_EQ(pDoor->m_orderGiven, 1);
    EXPECT_EQ(QueueIds(*pContainer), (std::vector<int16_t>{5}));

    CMessageAddAction(CScriptAction(6, CAIObjectType(), 0, 0, 0), door, door).Run();
    // Adding goes to the tail, behind both the inserted action and the older one.
    EXPECT_EQ(QueueIds(*pDoor), (std::vector<int16_t>{5, 0, 6}));
    CMessageAddAction(CScriptAction(6, CAIObjectType(), 0, 0, 0), sound, sound).Run();
}

TEST_F(MessageActionsTest, ActionEighteenPutsAWalkToAnExitBackBehindIt)
{
    CGameSprite* pTraveller = NewCreature();
    CGameSprite* pWalker = NewCreature();
    const int32_t traveller = Add(pTraveller, 1);
    const int32_t walker = Add(pWalker, 2);
    // Both creatures are busy with action 23 and differ only in the action waiting first in their
    // queues, 93 or 4. That difference alone decides whether 23 is put back.
    for (CGameSprite* pCreature : {pTraveller, pWalker})
        pCreature->m_curAction.m_id = 23;
    pTraveller->m_actionQueue.AddTail(new CScriptAction(CScriptAction(93, CAIObjectType(), 0, 0, 0)));
    pWalker->m_actionQueue.AddTail(new CScriptAction(CScriptAction(4, CAIObjectType(), 0, 0, 0)));

    CMessageInsertAction(CScriptAction(18, CAIObjectType(), 0, 0, 0), traveller, traveller).Run();
    CMessageInsertAction(CScriptAction(18, CAIObjectType(), 0, 0, 0), walker, walker).Run();
    // For the traveller the interrupted 23 is queued again between the new 18 and the waiting 93,
    // so it resumes after 18. For the walker 23 is not queued again.
    EXPECT_EQ(QueueIds(*pTraveller), (std::vector<int16_t>{18, 23, 93}));
    EXPECT_EQ(QueueIds(*pWalker), (std::vector<int16_t>{18, 4}));
}

TEST_F(MessageActionsTest, ClearAbortAndClearTriggersActOnTheirKindsOfTarget)
{
    CGameSprite* pCreature = NewCreature();
    const int32_t creature = Add(pCreature, 1);
    pCreature->m_actionQueue.AddTail(new CScriptAction(CScriptAction()));
    pCreature->AddTrigger(CScriptTrigger(3, 0));
    CMessageClearActions(creature, creature).Run();
    EXPECT_TRUE(pCreature->m_actionQueue.IsEmpty());
    CMessageClearTriggers(creature, creature).Run();
    EXPECT_TRUE(pCreature->m_pendingTriggers.IsEmpty());
    // What recording the triggers posted is not this test's.
    m_app->m_cMessageQueue.RemoveAll();

    // Abort: only a current action 8, 137 or 139 stops, and its path goes.
    for (int16_t id : {8, 137, 139, 23}) {
        pCreature->m_curAction.m_id = id;
        CMessageAbortAction(creature, creature).Run();
        const bool stops = id != 23;
        // A stopped action leaves id 0 behind; 23 is not one of the three and stays as it was.
        EXPECT_EQ(pCreature->m_curAction.m_id, stops ? 0 : 23) << id;
        // Stopping posts exactly one message, of letter U, and leaving the action alone posts
        // none.
        EXPECT_EQ(m_app->m_cMessageQueue.m_list.GetCount(), stops ? 1 : 0) << id;
        if (stops) {
            EXPECT_EQ(m_app->m_cMessageQueue.m_list.GetHead()->GetMsgSubType(), 'U');
        }
        // Emptied in each round, or the next count would include this round's message.
        m_app->m_cMessageQueue.RemoveAll();
    }
}

TEST_F(MessageActionsTest, AResponseWithClearFirstAndNoActionsStillClearsAndRecords)
{
    CGameSprite* pCreature = NewCreature();
    const int32_t creature = Add(pCreature, 1);
    pCreature->m_actionQueue.AddTail(new CScriptAction(CScriptAction()));
    CScriptResponse response;
    response.m_chosenPosition = 2;
    response.m_blockNumber = 5;
    response.m_scriptSlot = 1;
    // The second argument is the same-response flag and the third asks to clear first. With no
    // actions in the response, the old queue must still go and the position, block and slot must
    // be recorded.
    CMessageAddResponse(response, 0, 1, creature, creature).Run();
    EXPECT_TRUE(pCreature->m_actionQueue.IsEmpty());
    EXPECT_EQ(pCreature->m_runningResponseNumber, 2);
    EXPECT_EQ(pCreature->m_runningResponseBlock, 5);
    EXPECT_EQ(pCreature->m_runningResponseSlot, 1);
    EXPECT_EQ(pCreature->m_orderGiven, 1);

    // The same response again with the same-response flag is not queued
    // twice; another block is, after what is queued.
    response.AddAction(CScriptAction(9, CAIObjectType(), 0, 0, 0));
    // Position 2, block 5 and slot 1 equal what the creature recorded above, so the response is
    // dropped although it now has an action to queue.
    CMessageAddResponse(response, 1, 0, creature, creature).Run();
    EXPECT_TRUE(pCreature->m_actionQueue.IsEmpty());
    response.m_blockNumber = 6;
    // One differing number, block 6 in place of 5, is enough to make it another response; its
    // action is queued and the new block recorded.
    CMessageAddResponse(response, 1, 0, creature, creature).Run();
    EXPECT_EQ(QueueIds(*pCreature), (std::vector<int16_t>{9}));
    EXPECT_EQ(pCreature->m_runningResponseBlock, 6);
}

TEST_F(MessageActionsTest, AnEffectGoesToAnAIObjectAndOtherwiseDiesWithTheMessage)
{
    EffectCounter* pTarget = new EffectCounter;
    const int32_t target = Add(pTarget, 1);
    const int32_t sound = Add(NewAmbientSound(), 2);
    CGameEffectRecord record;
    InitEffectRecord(record, 12);
    {
        // The constructor already writes the source and target ids into the effect, before Run;
        // the two checks that follow depend on that.
        CMessageAddEffect message(CGameEffect::CreateEffect(record, POINT{}, -1, POINT{}), 7, target);
        EXPECT_EQ(message.m_pEffect->sourceId, 7);
        EXPECT_EQ(message.m_pEffect->targetId, target);
        message.Run();
        // Run clears the message's pointer when it hands the effect over. Otherwise the message's
        // destructor, at the end of this block, would delete an effect the target now owns.
        EXPECT_EQ(message.m_pEffect, nullptr);
    }
    ASSERT_EQ(pTarget->effects.size(), 1u);
    // The target sees the effect in list 1 with the no-save argument 0.
    EXPECT_EQ(pTarget->lastList, 1);
    EXPECT_EQ(pTarget->lastNoSave, 0);
    // Not handed over: deleted with the message (the sanitizer sees a leak
    // or a double delete otherwise).
    CMessageAddEffect(CGameEffect::CreateEffect(record, POINT{}, -1, POINT{}), 7, sound).Run();
    // No object has this id, so the effect again finds no taker and has to go with the message.
    CMessageAddEffect(CGameEffect::CreateEffect(record, POINT{}, -1, POINT{}), 7, 0x7FFF0000).Run();
    EXPECT_EQ(pTarget->effects.size(), 1u);
}

} // namespace
