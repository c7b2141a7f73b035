// The party's item removal and replacement: items named by a script are
// taken from a target creature or the party members, or swapped for other
// items, each change as a message; only a stack's count changes in place.
#include "object/CGameAIBase.h"

#include "ItemActionTest.h"
#include "kelvor/game/FeedbackShown.h"

#include <utility>
#include <vector>

namespace {

// Each test puts an action on an actor, executes it, and reads the changes back from the message
// queue as (target, slot) pairs. The actions only queue a removal or a replacement, so a test
// checks the queue first and then either runs the messages or clears them, which keeps the next
// check free of old ones.
class PartyItemActionsTest : public ItemActionTest {
protected:
    // Runs an action on the target creature (id, target, S1, I1, S2).
    int16_t RunOn(CGameAIBase& actor, int16_t id, CGameObject& target, const char* s1, int32_t i1,
                  const char* s2 = "")
    {
        // The whole action is replaced before the target and strings are set, so nothing from an
        // earlier run is left in it.
        actor.m_curAction = Action(id, i1);
        actor.m_curAction.m_selector2 = Bound(target);
        actor.m_curAction.m_string1 = s1;
        actor.m_curAction.m_string2 = s2;
        return actor.ExecuteAction();
    }
    // (target, slot) of each queued message of the class.
    template <class M>
    std::vector<std::pair<int32_t, int32_t>> Sent()
    {
        // The pairs keep the order in which Queued returns the messages and vectors compare in
        // order, so a check also fails when the right slots come in the wrong order.
        std::vector<std::pair<int32_t, int32_t>> sent;
        for (M* pMessage : Queued<M>())
            sent.emplace_back(pMessage->m_targetId, pMessage->m_slot);
        return sent;
    }
    using Pairs = std::vector<std::pair<int32_t, int32_t>>;
};

TEST_F(PartyItemActionsTest, FirstFoundStackLosesOneUntilItIsEmpty)
{
    // One row gives the action and the item, then the count expected on the first item and whether
    // it must be destroyed. POTION with 3 under 169 falls to 2 and queues no removal; with 1 it
    // falls to 0 and slot 24 is named in a destroy message.
    struct Case {
        int16_t id;
        const char* name;   // POTION stacks to 10, AMULET to 1
        int16_t count;
        int16_t countAfter;
        bool removed;
    };
    // An item that is no stack for the action keeps its count and goes whole: RING stays at 4 and
    // is removed, while AMULET with 5 goes whole under 169 but only drops to 4 under 222.
    const Case cases[] = {
        {169, "POTION", 3, 2, false},
        {169, "POTION", 1, 0, true},
        {169, "AMULET", 5, 5, true},    // a maximum stack of 1 is no stack here
        {222, "AMULET", 5, 4, false},   // but it is for the party's removal
        {222, "AMULET", 1, 0, true},
        {222, "RING", 4, 4, true},
    };
    // A failed ASSERT in a helper only leaves that helper; the wrapper makes it end this test too.
    ASSERT_NO_FATAL_FAILURE(feedbacktest::InstallEmptyTalkTable(*m_app, m_dir));
    feedbacktest::ShowFeedbackOnWorld(*m_app);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.count);
        // The fixture lives through all the cases, so members of earlier ones have to leave the
        // party or 222 could find their items instead of this one's.
        m_game->m_partyCount = 0;
        CGameSprite& member = NewMember();
        CItem& item = Give(member, 24, c.name, c.count);
        Give(member, 25, c.name, c.count);
        CGameAreaScriptRunner& runner = NewRunner();
        EXPECT_EQ(RunOn(runner, c.id, member, c.name, 0), -1);
        // The messages have not run yet, so the reference still points to a live item even where
        // its removal is queued.
        EXPECT_EQ(item.GetUsageCount(0), c.countAfter);
        // The second item of the same name is untouched: the action stops at the first one it
        // finds.
        EXPECT_EQ(Slot(member, 25)->GetUsageCount(0), c.count);
        // The outer parentheses are needed because the preprocessor would otherwise split the
        // braced pairs at their commas into more macro arguments.
        EXPECT_EQ(Sent<CMessageDestroyItem>(), (c.removed ? Pairs{{member.GetId(), 24}} : Pairs{}));
        // The "item removed" line.
        EXPECT_EQ(feedbacktest::PanelLines(*m_app), std::vector<std::string>{"#19258"});
        // Dropped without being run, so the next case starts from an empty queue.
        m_app->m_cMessageQueue.RemoveAll();
    }
}

TEST_F(PartyItemActionsTest, RemovingAllTakesEveryItemOfEveryMemberWithOneFeedback)
{
    CGameSprite& first = NewMember();
    CGameSprite& second = NewMember();
    Give(first, 22, "POTION", 3);
    Give(first, 30, "POTION", 1);
    Give(second, 5, "POTION", 8);
    Give(second, 23, "RING");
    CGameAreaScriptRunner& runner = NewRunner();
    ASSERT_NO_FATAL_FAILURE(feedbacktest::InstallEmptyTalkTable(*m_app, m_dir));
    feedbacktest::ShowFeedbackOnWorld(*m_app);

    // I1 of 1 asks for every item. The pairs come by party member and then by slot, stacks go
    // whole whatever their count, and the ring in slot 23 gives no message.
    EXPECT_EQ(Run(runner, 222, "POTION", 1), -1);
    EXPECT_EQ(Sent<CMessageDestroyItem>(), (Pairs{{first.GetId(), 22}, {first.GetId(), 30}, {second.GetId(), 5}}));
    // Three items are removed, but the line is shown once for the action.
    EXPECT_EQ(feedbacktest::PanelLines(*m_app), std::vector<std::string>{"#19258"});
    // The slots are emptied only here, when the destroy messages run.
    RunMessages();
    EXPECT_EQ(Slot(first, 22), nullptr);
    EXPECT_EQ(Slot(second, 5), nullptr);
    EXPECT_NE(Slot(second, 23), nullptr);

    // The target's removal with I1 1 takes every item whole; nothing found
    // shows nothing.
    Give(second, 24, "POTION", 4);
    Give(second, 26, "POTION", 4);
    EXPECT_EQ(RunOn(runner, 169, second, "POTION", 1), -1);
    EXPECT_EQ(Sent<CMessageDestroyItem>(), (Pairs{{second.GetId(), 24}, {second.GetId(), 26}}));
    // Taking an item whole does not count it down first: the stack still holds 4 while its removal
    // waits.
    EXPECT_EQ(Slot(second, 24)->GetUsageCount(0), 4);
    // Cleared so that the empty queue checked at the end speaks for the two fruitless runs alone.
    m_app->m_cMessageQueue.RemoveAll();
    EXPECT_EQ(Run(runner, 222, "NOSUCH", 1), -1);
    EXPECT_EQ(RunOn(runner, 169, second, "NOSUCH", 0), -1);
    EXPECT_TRUE(feedbacktest::PanelLines(*m_app).empty());
    EXPECT_EQ(QueuedCount(), 0);
}

TEST_F(PartyItemActionsTest, PartyRemovalWithoutAllStopsAtTheFirstMemberHoldingIt)
{
    CGameSprite& first = NewMember();
    CGameSprite& second = NewMember();
    CGameSprite& third = NewMember();
    // The search has to pass the first member, who holds nothing, take only the lower of the
    // second member's two slots, and never reach the third.
    Give(second, 22, "RING");
    Give(second, 23, "RING");
    Give(third, 22, "RING");
    EXPECT_EQ(Run(NewRunner(), 222, "RING", 0), -1);
    EXPECT_EQ(Sent<CMessageDestroyItem>(), (Pairs{{second.GetId(), 22}}));
    (void)first;
}

TEST_F(PartyItemActionsTest, ReplacementsGoToTheFirstOrEverySlotHoldingTheName)
{
    std::vector<CGameSprite*> members;
    for (int i = 0; i < 4; ++i)
        members.push_back(&NewMember());
    Give(*members[1], 22, "RING");
    Give(*members[1], 27, "RING");
    Give(*members[3], 9, "RING");
    // A different item on the member between the two holders must be left out of the replacements.
    Give(*members[2], 22, "GEM");
    CGameAreaScriptRunner& runner = NewRunner();
    const int32_t a = members[1]->GetId();
    const int32_t b = members[3]->GetId();

    // 224 swaps one item in the whole party, 308 every one: with rings in slots 22 and 27 of one
    // member and slot 9 of another, the first queues one message and the second three.
    EXPECT_EQ(Run(runner, 224, "RING", 2, "POTION"), -1);
    EXPECT_EQ(Sent<CMessageCreateItemInSlot>(), (Pairs{{a, 22}}));
    // The messages are dropped, not run, so the rings are still in place for the next action.
    m_app->m_cMessageQueue.RemoveAll();
    EXPECT_EQ(Run(runner, 308, "RING", 2, "POTION"), -1);
    EXPECT_EQ(Sent<CMessageCreateItemInSlot>(), (Pairs{{a, 22}, {a, 27}, {b, 9}}));
    m_app->m_cMessageQueue.RemoveAll();

    EXPECT_EQ(RunOn(runner, 223, *members[1], "RING", 2, "POTION"), -1);
    EXPECT_EQ(Sent<CMessageCreateItemInSlot>(), (Pairs{{a, 22}}));
    m_app->m_cMessageQueue.RemoveAll();
    // 307 now has three slots to name on this one creature, while the ring of the other member
    // must stay out of its messages.
    Give(*members[1], 40, "RING");
    EXPECT_EQ(RunOn(runner, 307, *members[1], "RING", 2, "POTION"), -1);
    EXPECT_EQ(Sent<CMessageCreateItemInSlot>(), (Pairs{{a, 22}, {a, 27}, {a, 40}}));
    const auto replacements = Queued<CMessageCreateItemInSlot>();
    // The message takes its item name from S2 and its first count from I1.
    EXPECT_EQ(replacements[0]->m_name, "POTION");
    EXPECT_EQ(replacements[0]->m_count1, 2);

    // When the messages run the new items take the slots.
    RunMessages();
    for (int nSlot : {22, 27, 40}) {
        ASSERT_NE(Slot(*members[1], nSlot), nullptr);
        EXPECT_EQ(Slot(*members[1], nSlot)->m_resRef, CResourceName("POTION"));
        EXPECT_EQ(Slot(*members[1], nSlot)->GetUsageCount(0), 2);
    }
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(PartyItemActionsTest, TargetBodiesWithoutACreature)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameAIBase& door = Register(new CGameAIBase, CGameObject::TYPE_DOOR);
    for (CGameObject* pTarget : {static_cast<CGameObject*>(&door), static_cast<CGameObject*>(&runner)}) {
        // Without a creature the removal simply ends with -1, while the replacements answer -2;
        // neither may queue a message.
        EXPECT_EQ(RunOn(runner, 169, *pTarget, "RING", 1), -1);
        EXPECT_EQ(RunOn(runner, 223, *pTarget, "RING", 1, "GEM"), -2);
        EXPECT_EQ(RunOn(runner, 307, *pTarget, "RING", 1, "GEM"), -2);
    }
    // Here the selector names no object at all, and the strings are still those of the last run.
    runner.m_curAction.m_selector2 = CAIObjectType::NOTHING;
    runner.m_curAction.m_id = 307;
    EXPECT_EQ(runner.ExecuteAction(), -2);
    EXPECT_EQ(QueuedCount(), 0);
    EXPECT_EQ(SharesHeld(), 0);
}

} // namespace
