// The remark table by script name and category.
#include "kelvor/message/MessageTestSupport.h"

#include "projectile/ZvGlobals.h"

#include <gtest/gtest.h>

namespace {

// Pins the line number that GetStrrefByName gives for a script name and a category. Line turns an
// index into a companion's script name, or into "STRANGER" when it is negative; kNone is the
// expected answer where the pair has no line.
constexpr DWORD kNone = 0xFFFFFFFF;

class VtxGameStrrefByNameTest : public MessageTest {
protected:
    DWORD Line(int32_t index, int32_t category)
    {
        const CString name = index < 0 ? CString("STRANGER") : CString(COMPANION_SCRIPT_NAMES[index]);
        return Game().GetStrrefByName(name, category);
    }
};

TEST_F(VtxGameStrrefByNameTest, TableCases)
{
    struct Case {
        int32_t index;
        int32_t category;
        DWORD line;
    };
    // A stranger can have a line too: in category 28 it gets 36929 and index 1 gets 36924, yet
    // index 2 gets none. Categories -1, 67 and 100 give kNone.
    const Case cases[] = {
        {0, 0, 29454}, {6, 0, 34243}, {1, 0, 34843}, {-1, 0, kNone},
        {-1, 1, kNone}, {0, 1, 34849}, {7, 8, 34905 + 3},
        {-1, 22, 35717}, {2, 23, 35718 + 6}, {-1, 58, 66292}, {4, 58, 66292},
        {-1, 28, 36929}, {0, 31, 19269}, {1, 28, 36924}, {2, 28, kNone},
        {0, 21, kNone}, {6, 21, 35701}, {-1, 21, 35708},
        {7, 9, 35616}, {0, 9, 34913}, {-1, 9, kNone},
        {0, 27, 19265}, {1, 27, 36644}, {-1, 27, 36928},
        {5, 24, 35736}, {-1, 50, 37073}, {0, 57, 37096}, {1, 57, kNone},
        {0, 59, 68459}, {-1, 65, 68465}, {1, 66, 68466},
        {0, 54, 37079}, {3, 55, 37087 + 4},
        {0, 67, kNone}, {0, -1, kNone}, {-1, 100, kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Line(c.index, c.category), c.line) << c.index << " in " << c.category;
    // Only the agreement of categories 19 and 20 is checked, not their values.
    for (int32_t index = -1; index < 8; ++index)
        EXPECT_EQ(Line(index, 19), Line(index, 20)) << index;
    // Names are compared without regard to case.
    EXPECT_EQ(Game().GetStrrefByName("hErO", 0), 29454u);
}

} // namespace
