// Script evaluation: conditions of status and event triggers, the walk over
// blocks with the continue action, and the weighted choice of a response.
#include "script/CCompiledScript.h"

#include "object/CGameAIBase.h"
#include "crt/Crt.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int16_t kStatus = 0x4010;
constexpr int16_t kEvent = 20;
constexpr int16_t kContinue = 36;

// A scriptable object whose status triggers answer from a table.
class StatusCaller : public CGameAIBase {
public:
    int32_t EvaluateStatusTrigger(const CScriptTrigger& trigger) override
    {
        ++asked;
        const auto found = answers.find(trigger.m_id);
        return found != answers.end() ? found->second : 0;
    }
    std::map<int16_t, int32_t> answers;
    int asked = 0;
};

// A response by its weight and action ids.
struct Response {
    int16_t weight;
    std::vector<int16_t> actionIds;
};

void AddResponse(CScriptResponseSet& set, const Response& wanted)
{
    CScriptResponse response;
    response.m_weight = wanted.weight;
    for (int16_t id : wanted.actionIds)
        response.AddAction(CScriptAction(id, 0));
    set.AddResponse(response);
}

// Appends a block of the triggers and responses.
void AddBlock(CCompiledScript& script, std::vector<CScriptTrigger> triggers, std::vector<Response> responses)
{
    CScriptCondition condition;
    for (const CScriptTrigger& trigger : triggers)
        condition.AddTrigger(trigger);
    CScriptResponseSet set;
    for (const Response& response : responses)
        AddResponse(set, response);
    script.AddBlock(condition, set);
}

std::vector<int16_t> Ids(const CScriptResponse& response)
{
    std::vector<int16_t> ids;
    for (POSITION pos = response.m_actions.GetHeadPosition(); pos != nullptr;)
        ids.push_back(response.m_actions.GetNext(pos)->m_id);
    return ids;
}

std::vector<int16_t> Evaluate(CCompiledScript& script, const CScriptTriggerList& pending, CGameAIBase* caller)
{
    std::unique_ptr<CScriptResponse> result(script.Evaluate(pending, caller));
    return Ids(*result);
}

CScriptTrigger Negated(CScriptTrigger trigger)
{
    trigger.m_flags |= CScriptTrigger::FLAG_NEGATE;
    return trigger;
}

class ScriptEvaluation : public ::testing::Test {
protected:
    ~ScriptEvaluation() override
    {
        while (!m_pending.IsEmpty())
            delete m_pending.RemoveHead();
    }
    void Raise(const CScriptTrigger& trigger) { m_pending.AddTail(new CScriptTrigger(trigger)); }

    StatusCaller m_caller;
    CScriptTriggerList m_pending;
};

TEST_F(ScriptEvaluation, ContinueLetsLaterBlocksAddTheirActions)
{
    m_caller.answers[kStatus] = 1;
    CCompiledScript script;
    AddBlock(script, {CScriptTrigger(kStatus, 0)}, {Response{1, {5, kContinue}}});
    AddBlock(script, {}, {Response{1, {kContinue}}});
    AddBlock(script, {CScriptTrigger(kStatus + 1, 0)}, {Response{1, {9}}});   // does not hold
    AddBlock(script, {}, {Response{1, {6, 7}}});
    AddBlock(script, {}, {Response{1, {8}}});
    EXPECT_EQ(Evaluate(script, m_pending, &m_caller), (std::vector<int16_t>{5, 6, 7}));

    // Without the continue action the first holding block is all.
    CCompiledScript single;
    AddBlock(single, {}, {Response{1, {4}}});
    AddBlock(single, {}, {Response{1, {8}}});
    std::unique_ptr<CScriptResponse> result(single.Evaluate(m_pending, &m_caller));
    EXPECT_EQ(Ids(*result), (std::vector<int16_t>{4}));
    EXPECT_EQ(result->m_blockNumber, 1);
    EXPECT_EQ(result->m_chosenPosition, 1);

    // No block holds: no actions.
    CCompiledScript none;
    AddBlock(none, {CScriptTrigger(kEvent, 0)}, {Response{1, {4}}});
    EXPECT_TRUE(Evaluate(none, m_pending, &m_caller).empty());
}

TEST_F(ScriptEvaluation, StatusAndEventTriggers)
{
    CScriptCondition empty;
    EXPECT_TRUE(empty.Evaluate(m_pending, &m_caller));

    CScriptCondition status;
    status.AddTrigger(Negated(CScriptTrigger(kStatus, 0)));
    EXPECT_TRUE(status.Evaluate(m_pending, &m_caller));
    m_caller.answers[kStatus] = 1;
    EXPECT_FALSE(status.Evaluate(m_pending, &m_caller));
    // Without a caller a status trigger is false.
    EXPECT_TRUE(status.Evaluate(m_pending, nullptr));

    // Event triggers need a pending trigger, whatever their negation.
    CScriptCondition event;
    event.AddTrigger(CScriptTrigger(kEvent, 0));
    CScriptCondition notEvent;
    notEvent.AddTrigger(Negated(CScriptTrigger(kEvent, 3)));
    EXPECT_FALSE(event.Evaluate(m_pending, &m_caller));
    EXPECT_FALSE(notEvent.Evaluate(m_pending, &m_caller));
    Raise(CScriptTrigger(kEvent, CAIObjectType(40), 3));
    EXPECT_TRUE(event.Evaluate(m_pending, &m_caller));
    EXPECT_FALSE(notEvent.Evaluate(m_pending, &m_caller));
    Raise(CScriptTrigger(kEvent, CAIObjectType(40), 4));
    EXPECT_TRUE(notEvent.Evaluate(m_pending, &m_caller));   // one of that id fails the comparison

    // Two triggers of one id both held by one pending trigger.
    CScriptCondition both;
    both.AddTrigger(CScriptTrigger(kEvent, CAIObjectType(40), 0));
    both.AddTrigger(CScriptTrigger(kEvent, 3));
    EXPECT_TRUE(both.Evaluate(m_pending, &m_caller));
    // Status triggers after a failed one are not asked.
    CScriptCondition order;
    order.AddTrigger(CScriptTrigger(kEvent + 1, 0));
    order.AddTrigger(CScriptTrigger(kStatus, 0));
    m_caller.asked = 0;
    EXPECT_FALSE(order.Evaluate(m_pending, &m_caller));
    EXPECT_EQ(m_caller.asked, 0);
}

// A named selector that cannot be found turns NOTHING inside the script and
// then never matches again, even a pending trigger of a plain selector.
TEST_F(ScriptEvaluation, UnfoundNamesStayNothingInTheScript)
{
    CCompiledScript script;
    CAIObjectType named(CAIObjectType::EMPTY);
    named.m_name = "Nobody";
    AddBlock(script, {CScriptTrigger(kEvent, named, 0)}, {Response{1, {4}}});
    Raise(CScriptTrigger(kEvent, CAIObjectType(1), 0));
    EXPECT_TRUE(Evaluate(script, m_pending, &m_caller).empty());
    EXPECT_TRUE(script.m_blocks.GetHead()->m_condition.m_triggers.GetHead()->m_selector == CAIObjectType::NOTHING);
    EXPECT_TRUE(Evaluate(script, m_pending, &m_caller).empty());
}

TEST_F(ScriptEvaluation, WeightedChoice)
{
    crt::srand(1);
    CScriptResponseSet two;
    AddResponse(two, {1, {1}});
    AddResponse(two, {1, {2}});
    CScriptResponseSet three;
    for (int16_t id : {1, 2, 3})
        AddResponse(three, {1, {id}});
    int thirdChosen = 0;
    for (int i = 0; i < 1000; ++i) {
        CScriptResponse* chosen = two.ChooseResponse();
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen, two.m_responses.GetHead());
        EXPECT_EQ(chosen->m_chosenPosition, 1);
        thirdChosen += three.ChooseResponse() == three.m_responses.GetTail();
    }
    EXPECT_EQ(thirdChosen, 0);

    CScriptResponseSet zero;
    AddResponse(zero, {0, {1}});
    EXPECT_EQ(zero.ChooseResponse(), zero.m_responses.GetHead());

    // A set that gives no response: no responses, or weights that never
    // reach the draw.
    CScriptResponseSet empty;
    EXPECT_EQ(empty.ChooseResponse(), nullptr);
}

// A holding block whose set gives no response counts as a response without
// actions: the walk ends there.
TEST_F(ScriptEvaluation, BlockWithoutResponseEndsTheWalk)
{
    CCompiledScript script;
    AddBlock(script, {}, {Response{1, {5, kContinue}}});
    AddBlock(script, {}, {});
    AddBlock(script, {}, {Response{1, {6}}});
    std::unique_ptr<CScriptResponse> result(script.Evaluate(m_pending, &m_caller));
    EXPECT_EQ(Ids(*result), (std::vector<int16_t>{5}));
    EXPECT_EQ(result->m_blockNumber, 2);
}

} // namespace
