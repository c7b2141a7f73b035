// CResourceName: eight bytes, upper-cased letters, NUL padding, and its three
// kinds of comparison.

#include "DkDataTypes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CResourceName, TextIsUpperCasedAndPadded)
{
    CResourceName name("abc");
    EXPECT_EQ(std::memcmp(name.GetData(), "ABC\0\0\0\0\0", 8), 0);
    EXPECT_TRUE(name.GetString() == "ABC");
    EXPECT_TRUE(name.IsValid());
    EXPECT_TRUE(CResourceName().IsEmpty());
    // Only a to z change.
    CResourceName mixed("a_1-z{");
    EXPECT_EQ(std::memcmp(mixed.GetData(), "A_1-Z{\0\0", 8), 0);
    // From a string object: the first eight characters.
    CResourceName cut(CString("abcdefghij"));
    EXPECT_EQ(std::memcmp(cut.GetData(), "ABCDEFGH", 8), 0);
    EXPECT_TRUE(cut.GetString() == "ABCDEFGH");
}

TEST(CResourceName, FileFieldsStopAtTheFirstNul)
{
    const uint8_t field[8] = {'a', 'b', 0, 'x', 'y', 'z', 0, 0};
    CResourceName name = CResourceName::FromField(field);
    EXPECT_EQ(std::memcmp(name.GetData(), "AB\0\0\0\0\0\0", 8), 0);
    uint8_t out[8];
    name.CopyTo(out);
    EXPECT_EQ(std::memcmp(out, "AB\0\0\0\0\0\0", 8), 0);
    char terminated[12];
    std::memset(terminated, 'x', sizeof(terminated));
    CResourceName full("ABCDEFGH");
    full.CopyTerminated(terminated);
    EXPECT_EQ(std::memcmp(terminated, "ABCDEFGH\0\0\0\0", 12), 0);
}

TEST(CResourceName, ComparisonsByKind)
{
    CResourceName name("abc");
    // Text: letters without case, up to the text's end.
    EXPECT_TRUE(name == "ABC");
    EXPECT_TRUE(name == "Abc");
    EXPECT_FALSE(name == "AB");
    EXPECT_FALSE(name == "ABCD");
    // String objects: exact bytes including the terminator.
    EXPECT_TRUE(name == CString("ABC"));
    EXPECT_FALSE(name == CString("abc"));
    EXPECT_FALSE(name == CString("AB"));
    // A string of ten characters is compared on its first eight only.
    CResourceName eight("ABCDEFGH");
    EXPECT_TRUE(eight == CString("ABCDEFGHIJ"));
    // Names: all eight bytes.
    EXPECT_TRUE(name == CResourceName("ABC"));
    EXPECT_TRUE(name != CResourceName("ABD"));
}

TEST(CResourceNameDeathTest, TextLongerThanEightCharactersIsAnAssertion)
{
    EXPECT_EXIT(CResourceName("ninechars"), ::testing::ExitedWithCode(3), "eight characters");
}

} // namespace
