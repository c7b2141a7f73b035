// CResourceName: eight bytes, upper-cased letters, NUL padding, and its three
// kinds of comparison.

#include "resource/DkDataTypes.h"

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

TEST(CResourceName, AppendKeepsEightUpperCaseCharacters)
{
    struct Case {
        const char* start;
        const char* appended;
        const char* result; // the eight bytes, NUL-padded
    };
    const Case cases[] = {
        {"ar01", "00n", "AR0100N\0"},
        {"abcdef", "ghij", "ABCDEFGH"},
        {"", "xy", "XY\0\0\0\0\0\0"},
        {"abcdefgh", "z", "ABCDEFGH"},
        {"ab", "", "AB\0\0\0\0\0\0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appended);
        CResourceName name(c.start);
        name.Append(c.appended);
        EXPECT_EQ(std::memcmp(name.GetData(), c.result, 8), 0);
    }
    CResourceName name("a");
    name.Append(CString("b"));
    EXPECT_TRUE(name == "AB");
}

TEST(CResourceName, ClearNonGraphicLeavesOnlyPrintableCharacters)
{
    const uint8_t field[8] = {'A', ' ', 'B', '\t', 0x7F, 0x80, '~', '!'};
    CResourceName name = CResourceName::FromField(field);
    name.ClearNonGraphic();
    const uint8_t expected[8] = {'A', 0, 'B', 0, 0, 0, '~', '!'};
    EXPECT_EQ(std::memcmp(name.GetData(), expected, 8), 0);
}

// Text from files and other machines may run past eight characters: the
// text form keeps the first eight, as the string-object form does.
TEST(CResourceName, LongTextKeepsItsFirstEightCharactersInEveryForm)
{
    struct Case {
        const char* text;
        const char* name;   // the eight bytes
    };
    const Case cases[] = {
        {"ninechars", "NINECHAR"},
        {"a_very_long_resource_name_from_a_peer", "A_VERY_L"},
        {"abcdefgh", "ABCDEFGH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CResourceName fromText(c.text);
        CResourceName assigned("x");
        assigned = c.text;
        EXPECT_EQ(std::memcmp(fromText.GetData(), c.name, 8), 0);
        EXPECT_TRUE(assigned == fromText);
        EXPECT_TRUE(CResourceName(CString(c.text)) == fromText);
    }
}

} // namespace
