// Filling numbers into outside texts: which conversions are filled, which are
// left literal, and the length cap.
#include "app/TextFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace textformattest {

struct Case {
    const char* text;
    int32_t first;
    int32_t second;
    const char* expected;
};

class TextFormatCases : public ::testing::TestWithParam<Case> {};

TEST_P(TextFormatCases, FillsOnlyTheFirstTwoIntegerConversions)
{
    const Case& c = GetParam();
    EXPECT_STREQ(static_cast<LPCSTR>(FormatTextWithNumbers(c.text, c.first, c.second)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextFormatCases,
    ::testing::Values(
        // Other conversions and a third integer stay as they are; %% halves.
        Case{"%d and %+i of %s, 100%%, %n %d", 5, -7, "5 and -7 of %s, 100%, %n %d"},
        Case{"no conversions", 1, 2, "no conversions"},
        Case{"", 1, 2, ""},
        Case{"only %d here", 3, 4, "only 3 here"},
        // Flags and widths are honoured.
        Case{"[%3d][%-4i]", 7, 8, "[  7][8   ]"},
        Case{"[%03d][%+d]", 7, 8, "[007][+8]"},
        // A conversion that is not an integer one does not use up a number.
        Case{"%s %x %d %d", 1, 2, "%s %x 1 2"},
        // Length modifiers and precisions are not filled.
        Case{"%ld %.2d %d", 9, 8, "%ld %.2d 9"},
        // A lone percent sign at the end, or before a space.
        Case{"50% off %", 1, 2, "50% off %"},
        Case{"%-", 1, 2, "%-"},
        Case{"%12", 1, 2, "%12"},
        Case{"%%d", 1, 2, "%d"}));

TEST(TextFormat, CutsTheResultAt1023Characters)
{
    const std::string sLong(2000, 'a');
    EXPECT_EQ(FormatTextWithNumbers(sLong.c_str(), 0, 0).GetLength(), 1023);

    // A filled number near the end is cut with the rest.
    const std::string sNear = std::string(1020, 'b') + "%d";
    const CString sOut = FormatTextWithNumbers(sNear.c_str(), 123456, 0);
    EXPECT_EQ(sOut.GetLength(), 1023);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(sOut)).substr(1020), "123");
}

TEST(TextFormat, AHugeWidthCannotOverrunTheResult)
{
    const CString sOut = FormatTextWithNumbers("x%99999999d", 1, 0);
    EXPECT_EQ(sOut.GetLength(), 1023);
    EXPECT_EQ(sOut[0], 'x');
    EXPECT_EQ(sOut[1022], ' ');
    // The most negative number with a sign flag keeps its digits.
    EXPECT_STREQ(static_cast<LPCSTR>(FormatTextWithNumbers("%+d", INT32_MIN, 0)), "-2147483648");
}

} // namespace textformattest
