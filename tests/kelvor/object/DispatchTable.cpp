// The dispatch table as a whole: which ids reach a body and which take the
// error path, and what every body that acts on another object answers when
// its target selector matches nothing.
#include "object/CGameAIBase.h"
#include "object/actions/ActionFamilies.h"

#include "ScriptObjectTest.h"

#include <algorithm>
#include <vector>

namespace {

// Every id with a body; all others from 0 to 312 take the error path.
const std::vector<int16_t>& IdsWithBodies()
{
    static const std::vector<int16_t> ids = [] {
        std::vector<int16_t> list = {0, 1, 7, 8, 16, 26, 30, 36};
        for (int16_t id = 49; id <= 68; ++id)
            list.push_back(id);
        for (int16_t id : {82, 83, 106, 109, 113, 114, 115, 116, 117, 118, 120, 121, 122, 123, 125, 126, 131,
                           132, 133, 136, 140, 141, 143, 144, 151})
            list.push_back(id);
        for (int16_t id = 153; id <= 165; ++id)
            list.push_back(id);
        for (int16_t id : {167, 169, 170, 171, 172, 173, 177, 178, 181, 183, 185, 186, 187, 188, 189, 190, 193,
                           200, 202, 204, 205, 209, 210, 211, 212, 213, 214, 216, 217, 219, 220, 221, 222, 223,
                           224, 226})
            list.push_back(id);
        for (int16_t id = 227; id <= 247; ++id)
            list.push_back(id);
        for (int16_t id : {259, 260, 261, 265, 267, 268, 269, 270, 271, 272, 273, 274, 276, 277, 278, 279, 281})
            list.push_back(id);
        for (int16_t id = 283; id <= 302; ++id)
            list.push_back(id);
        for (int16_t id = 304; id <= 312; ++id)
            list.push_back(id);
        std::erase(list, int16_t(303));
        return list;
    }();
    return ids;
}

bool Listed(int16_t id)
{
    const auto& ids = IdsWithBodies();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

class DispatchTableTest : public ScriptObjectTest {};

TEST_F(DispatchTableTest, EveryListedIdReachesABodyAndNoOtherDoes)
{
    EXPECT_EQ(IdsWithBodies().size(), 169u);
    for (int id = 0; id <= 312; ++id)
        EXPECT_EQ(HasActionBody(static_cast<int16_t>(id)), Listed(static_cast<int16_t>(id))) << id;
    for (int16_t id : {int16_t(-1), int16_t(-32768), int16_t(313), int16_t(32767)})
        EXPECT_FALSE(HasActionBody(id)) << id;
}

TEST_F(DispatchTableTest, IdsWithoutABodyTakeTheErrorPath)
{
    CGameAreaScriptRunner& runner = NewRunner();
    std::vector<int> ids = {-1, -32768, 313, 32767};
    for (int id = 0; id <= 312; ++id) {
        if (!Listed(static_cast<int16_t>(id)))
            ids.push_back(id);
    }
    for (int id : ids) {
        runner.m_curAction = Action(static_cast<int16_t>(id), 0);
        EXPECT_EQ(runner.ExecuteAction(), CGameAIBase::ACTION_ERROR) << id;
        EXPECT_EQ(runner.m_curAction.m_id, id) << "the error path rewrites nothing";
    }
}

// The result of each body that reads T when the target selector matches
// nothing: -1 (finished) or -2 (nothing to act on).
struct MissingTarget {
    int16_t id;
    int16_t result;
};

const MissingTarget kMissingTargets[] = {
    {16, -2}, {50, -2}, {52, -2}, {54, -2}, {56, -2}, {58, -2}, {62, -2}, {68, -1}, {113, -2}, {125, -1},
    {126, -1}, {131, -1}, {132, -1}, {133, -2}, {140, -2}, {143, -2}, {144, -2}, {151, -2}, {153, -1},
    {154, -1}, {155, -1}, {156, -1}, {157, -1}, {158, -1}, {159, -1}, {160, -2}, {169, -1}, {172, -2},
    {177, -2}, {181, -2}, {200, -1}, {216, -1}, {217, -1}, {223, -2}, {246, -2}, {259, -1}, {265, -1},
    {268, -2}, {269, -2}, {270, -2}, {271, -2}, {272, -2}, {273, -2}, {274, -2}, {276, -2}, {277, -1},
    {278, -2}, {279, -2}, {294, -1}, {302, -2}, {304, -2}, {305, -1}, {306, -1}, {307, -2},
};

TEST_F(DispatchTableTest, AMissingTargetGivesTheTablesResultAndHoldsNothing)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // Bound to an id the registry never gave out.
    const CAIObjectType nobody(0, 0, 0, 0, 0, 0, 0, 0x7FFF0001);
    for (const MissingTarget& c : kMissingTargets) {
        runner.m_curAction = CScriptAction(c.id, nobody, 0, 0, 0);
        runner.m_curAction.m_string1 = "NOTHING";
        EXPECT_EQ(runner.ExecuteAction(), c.result) << c.id;
        EXPECT_EQ(SharesHeld(), 0) << c.id;
        m_app->m_cMessageQueue.RemoveAll();
    }
}

} // namespace
