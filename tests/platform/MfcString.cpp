// CString: construction, substrings, searches, edits, formatting, buffers.
#include "mfc/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Pins down the results of CString calls, with the weight on edges: null and empty input, indices
// outside the text, arguments that point into the string being changed, and raw buffer access.
// Most tests read the text through the implicit conversion to a C string, so they also check that
// it is terminated. Where a call is a plain function of its input, a table of cases is evaluated
// first and then compared in a loop. The death tests at the end cover indices that stop the
// program instead of being clamped.
TEST(MfcString, ConstructionAndLength)
{
    EXPECT_TRUE(CString().IsEmpty());
    EXPECT_TRUE(CString(static_cast<LPCSTR>(nullptr)).IsEmpty());
    const CString fromNull = nullptr;
    EXPECT_TRUE(fromNull.IsEmpty());
    EXPECT_STREQ(CString("abc"), "abc");
    EXPECT_STREQ(CString('x', 3), "xxx");
    EXPECT_TRUE(CString('x', 0).IsEmpty());
    EXPECT_STREQ(CString("abcdef", 3), "abc");

    // An explicit length keeps embedded NULs; C-string operations stop there.
    const CString withNul("ab\0cd", 5);
    // All five characters count: a, b, NUL, c, d. Measuring up to the NUL would give 2.
    EXPECT_EQ(withNul.GetLength(), 5);
    EXPECT_EQ(withNul.GetAt(3), 'c');
    EXPECT_EQ(withNul[4], 'd');
    // The int, size_t and int64_t indices must each pick an operator without ambiguity, although
    // the string also converts to a pointer that can be indexed.
    EXPECT_EQ(withNul[static_cast<size_t>(1)], 'b');
    EXPECT_EQ(withNul[int64_t{0}], 'a');
    EXPECT_TRUE(withNul == "ab");

    CString s = "start";
    s.Empty();
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_STREQ(s, "");
}

TEST(MfcString, IsOnlyItsTextPointer)
{
    CString s("pointer");
    // One pointer leaves no room in the object for a length or capacity, so a new data member
    // would break this.
    static_assert(sizeof(CString) == sizeof(char*));
    const char* inside = nullptr;
    std::memcpy(&inside, &s, sizeof inside);
    EXPECT_EQ(inside, static_cast<LPCSTR>(s));
}

TEST(MfcString, ValueSemantics)
{
    CString a = "one";
    CString b = a;
    // An edit to the copy must not reach a, whether or not the two shared a buffer until now.
    b.SetAt(0, 'O');
    EXPECT_STREQ(a, "one");
    EXPECT_STREQ(b, "One");

    const CString& self = a;
    a = self; // self-assignment keeps the text
    EXPECT_STREQ(a, "one");
    // The source lies inside a's own buffer, so the old text has to survive until the tail is
    // copied.
    a = static_cast<LPCSTR>(a) + 1; // assignment from its own tail
    EXPECT_STREQ(a, "ne");
    // Growing may move the text that is being appended, so the source must stay readable through
    // the move.
    a += a;
    EXPECT_STREQ(a, "nene");
}

TEST(MfcString, Concatenation)
{
    const CString s = "ab";
    EXPECT_STREQ(s + CString("cd"), "abcd");
    EXPECT_STREQ(s + "cd", "abcd");
    EXPECT_STREQ("cd" + s, "cdab");
    EXPECT_STREQ(s + 'c', "abc");
    EXPECT_STREQ('c' + s, "cab");

    CString grow;
    for (int i = 0; i < 1000; ++i)
        grow += static_cast<char>('a' + i % 26);
    grow += "!";
    grow += CString("?");
    // 1000 letters plus two marks. The last letter has i = 999, and 999 % 26 = 11 gives 'l', hence
    // the "l!?" below.
    EXPECT_EQ(grow.GetLength(), 1002);
    EXPECT_EQ(grow.Right(3), CString("xl!?").Right(3));
}

TEST(MfcString, ComparisonsAsStrcmp)
{
    const CString a = "apple";
    EXPECT_TRUE(a == "apple");
    EXPECT_TRUE("apple" == a);
    EXPECT_TRUE(a != "Apple");
    EXPECT_TRUE(a < "banana");
    EXPECT_TRUE("banana" > a);
    EXPECT_TRUE(a <= CString("apple"));
    EXPECT_TRUE(a >= "appl");
    EXPECT_TRUE(CString("B") < CString("a")); // byte order, upper case first
    // Decided at the third character, where 'p' is below 'r'.
    EXPECT_LT(a.Compare("apricot"), 0);
    EXPECT_EQ(a.Compare("apple"), 0);
}

TEST(MfcString, CompareNoCaseFoldsToLowerCase)
{
    // Folding to lower case puts '_' (0x5F) before letters, as _stricmp does;
    // folding to upper case would put it after them.
    EXPECT_LT(CString("A_B").CompareNoCase("AAB"), 0);
    // 'b' (0x62) is above '_' (0x5F); folded to upper case, 'B' (0x42) would be below it and turn
    // the result round.
    EXPECT_GT(CString("ab").CompareNoCase("A_"), 0);
    EXPECT_EQ(CString("Hello").CompareNoCase("hELLO"), 0);
    EXPECT_LT(CString("abc").CompareNoCase("ABCD"), 0);
    EXPECT_EQ(CString("x").CollateNoCase("X"), 0);
}

TEST(MfcString, SubstringsClamp)
{
    // A negative start counts as 0 and keeps the full count, so Mid(-2,3) gives three characters,
    // not one. Negative counts give an empty string, and counts past the end stop at the end.
    const CString s = "abcdef";
    struct Case {
        const char* what;
        CString got;
        const char* want;
    } cases[] = {
        {"Mid(2)", s.Mid(2), "cdef"},
        {"Mid(2,3)", s.Mid(2, 3), "cde"},
        {"Mid(4,10)", s.Mid(4, 10), "ef"},
        {"Mid(-2,3)", s.Mid(-2, 3), "abc"},
        {"Mid(2,-1)", s.Mid(2, -1), ""},
        {"Mid(6)", s.Mid(6), ""},
        {"Mid(9)", s.Mid(9), ""},
        {"Mid(9,2)", s.Mid(9, 2), ""},
        {"Left(3)", s.Left(3), "abc"},
        {"Left(-1)", s.Left(-1), ""},
        {"Left(99)", s.Left(99), "abcdef"},
        {"Right(2)", s.Right(2), "ef"},
        {"Right(-1)", s.Right(-1), ""},
        {"Right(99)", s.Right(99), "abcdef"},
        {"SpanIncluding", CString("aabxa").SpanIncluding("ab"), "aab"},
        {"SpanIncluding none", s.SpanIncluding("xyz"), ""},
        {"SpanExcluding", CString("key=value").SpanExcluding("=;"), "key"},
        {"SpanExcluding all", s.SpanExcluding(";"), "abcdef"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.got, c.want) << c.what;
}

TEST(MfcString, Searches)
{
    // The text is 11 long, so a start of 11 is already past the last character. FindOneOf("wt")
    // answers 4, the 't', because position in the text decides and not order in the set.
    const CString s = "one two one";
    struct Case {
        const char* what;
        int got;
        int want;
    } cases[] = {
        {"Find char", s.Find('o'), 0},
        {"Find char from", s.Find('o', 1), 6},
        {"Find char absent", s.Find('z'), -1},
        {"Find char start past end", s.Find('o', 11), -1},
        {"Find text", s.Find("one"), 0},
        {"Find text from", s.Find("one", 1), 8},
        {"Find text absent", s.Find("three"), -1},
        {"Find text start past end", s.Find("e", 12), -1},
        {"ReverseFind", s.ReverseFind('o'), 8},
        {"ReverseFind absent", s.ReverseFind('z'), -1},
        {"FindOneOf", s.FindOneOf("wt"), 4},
        {"FindOneOf absent", s.FindOneOf("xyz"), -1},
        {"Find in empty", CString().Find('a'), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(MfcString, CaseAndReverse)
{
    CString s = "MiXeD 123 \xC9";
    s.MakeUpper();
    EXPECT_STREQ(s, "MIXED 123 \xC9"); // bytes above ASCII untouched
    s.MakeLower();
    EXPECT_STREQ(s, "mixed 123 \xC9");
    CString r = "abc";
    r.MakeReverse();
    EXPECT_STREQ(r, "cba");
}

TEST(MfcString, Trimming)
{
    CString s = " \t\r\n text \n";
    s.TrimLeft();
    EXPECT_STREQ(s, "text \n");
    s.TrimRight();
    EXPECT_STREQ(s, "text");

    CString c = "xxaxx";
    c.TrimLeft('x');
    EXPECT_STREQ(c, "axx");
    c.TrimRight('x');
    EXPECT_STREQ(c, "a");

    CString set = "-=-value=-=";
    // The argument is a set of characters, not a prefix: '-' and '=' go in any order until the
    // 'v'.
    set.TrimLeft("=-");
    set.TrimRight("=-");
    EXPECT_STREQ(set, "value");

    CString blank = "   ";
    blank.TrimRight();
    EXPECT_TRUE(blank.IsEmpty());
}

TEST(MfcString, ReplaceRemoveInsertDelete)
{
    CString s = "a.b.c";
    EXPECT_EQ(s.Replace('.', '/'), 2);
    EXPECT_STREQ(s, "a/b/c");

    CString t = "aaa";
    EXPECT_EQ(t.Replace("aa", "b"), 1); // left to right, no overlap
    EXPECT_STREQ(t, "ba");
    CString u = "x--y--z";
    EXPECT_EQ(u.Replace("--", "+++"), 2);
    EXPECT_STREQ(u, "x+++y+++z");
    // A null replacement deletes each match; the count is the six plus signs.
    EXPECT_EQ(u.Replace("+", nullptr), 6);
    EXPECT_STREQ(u, "xyz");
    // An empty search text matches nothing, rather than matching at every position.
    EXPECT_EQ(u.Replace("", "q"), 0);

    CString r = "banana";
    EXPECT_EQ(r.Remove('a'), 3);
    EXPECT_STREQ(r, "bnn");

    CString i = "ac";
    EXPECT_EQ(i.Insert(1, 'b'), 3);
    EXPECT_STREQ(i, "abc");
    // An index past the end appends and a negative one, as below, inserts at the front. The answer
    // is the new length.
    EXPECT_EQ(i.Insert(99, "de"), 5);
    EXPECT_STREQ(i, "abcde");
    EXPECT_EQ(i.Insert(-5, ">"), 6);
    EXPECT_STREQ(i, ">abcde");

    EXPECT_EQ(i.Delete(0), 5);
    EXPECT_STREQ(i, "abcde");
    // Only "de" follows index 3, so the count of 99 is cut to 2.
    EXPECT_EQ(i.Delete(3, 99), 3);
    EXPECT_STREQ(i, "abc");
    EXPECT_EQ(i.Delete(7, 1), 3);
    EXPECT_STREQ(i, "abc");
}

TEST(MfcString, FormatPassesCStringArgumentsAsText)
{
    const CString name = "Ana";
    CString s;
    s.Format("%s has %d hp and %s", name, 12, CString("a sword"));
    EXPECT_STREQ(s, "Ana has 12 hp and a sword");

    // Formatting into itself reads the argument before replacing the text.
    s.Format("[%s]", s);
    EXPECT_STREQ(s, "[Ana has 12 hp and a sword]");

    const char array[] = "arr";
    // The width of 5 includes the sign, so -42 is padded to "-0042".
    s.Format("%s %c %.2f %u %05d %x", array, 'z', 1.5f, 7u, -42, 255);
    EXPECT_STREQ(s, "arr z 1.50 7 -0042 ff");

    const std::string longText(5000, 'q');
    s.Format("%s.", longText.c_str());
    EXPECT_EQ(s.GetLength(), 5001);

    s.Format("");
    EXPECT_TRUE(s.IsEmpty());
}

TEST(MfcString, Buffers)
{
    CString s = "abc";
    // The size leaves out the terminator: "longer text" has 11 characters, and strcpy writes 12
    // bytes.
    char* p = s.GetBuffer(11);
    EXPECT_STREQ(p, "abc"); // the current text is kept
    std::strcpy(p, "longer text");
    // Without an argument the length is measured again up to the NUL, so the buffer must be
    // terminated by then.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 11);
    EXPECT_STREQ(s, "longer text");

    p = s.GetBuffer(0);
    p[2] = 'X';
    // An explicit length cuts the text there: "loXger text" becomes "loXg".
    s.ReleaseBuffer(4);
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_STREQ(s, "loXg");

    CString e;
    p = e.GetBuffer(0); // even an empty string hands out its own buffer
    p[0] = '\0';
    e.ReleaseBuffer();
    EXPECT_TRUE(e.IsEmpty());

    CString f;
    // The length is set at once, and the terminator is already behind it: the three bytes copied
    // below bring none.
    p = f.GetBufferSetLength(3);
    std::memcpy(p, "xyz", 3);
    EXPECT_EQ(f.GetLength(), 3);
    EXPECT_STREQ(f, "xyz");
    f.ReleaseBuffer(2);
    EXPECT_STREQ(f, "xy");
    f.FreeExtra();
    EXPECT_STREQ(f, "xy");
}

TEST(MfcStringDeathTest, IndexOutsideStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CString s = "ab";
    // Index 2 equals the length; the terminator's place is not a valid index for GetAt.
    EXPECT_DEATH(s.GetAt(2), "GetAt");
    EXPECT_DEATH(s.SetAt(-1, 'x'), "SetAt");
    EXPECT_DEATH(CString().GetAt(0), "GetAt");
    EXPECT_DEATH(s[static_cast<size_t>(2)], "index out of range");
    // A negative long must be caught as such and not read the byte before the text.
    EXPECT_DEATH(s[-1L], "index out of range");
}
