// The game's small utilities: random numbers and dice, text splitters,
// byte-wise readers, the Chebyshev distance and the two records.
#include "app/KvUtil.h"

#include "crt/Crt.h"
#include "fixtures/IniWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>

// Checks the small helpers against tables of inputs and expected results, and the two record types
// by copying, changing and comparing them. The random tests share the one generator behind
// crt::srand, so each seeds it before drawing and repeats the same rolls on every run. The readers
// take an open CFile, which ReadFixture supplies from given bytes; reading moves the file
// position, so successive calls go on where the last one stopped.
TEST(GetRandomInRange, StaysInsideItsInterval)
{
    crt::srand(7);
    // The roll plus the offset is held between 0 and range - 1, and a range of zero or less gives
    // 0. With range 10, an offset of 100 gives 9 and -100 gives 0; INT_MAX must also end at 9, so
    // the sum may not wrap. Range 1000 stops at 327 because the generator's largest value, 32767,
    // is divided by 100 first.
    struct Case {
        int32_t range, offset, low, high;
    } cases[] = {
        {0, 0, 0, 0}, {1, 0, 0, 0}, {-5, 3, 0, 0}, {10, 100, 9, 9}, {10, -100, 0, 0},
        {10, 0, 0, 9}, {1000, 0, 0, 327}, {10, INT_MAX, 9, 9}, {10, INT_MIN, 0, 0},
    };
    for (const Case& c : cases) {
        std::set<int32_t> seen;
        for (int i = 0; i < 3000; ++i) {
            int32_t v = GetRandomInRange(c.range, c.offset);
            ASSERT_GE(v, c.low) << c.range << "," << c.offset;
            ASSERT_LE(v, c.high) << c.range << "," << c.offset;
            seen.insert(v);
        }
        // The interval 0 to 327 is left out, since 3000 draws may miss some of its 328 values.
        if (c.high - c.low < 20) { // every value is reached
            EXPECT_EQ(seen.size(), static_cast<size_t>(c.high - c.low + 1)) << c.range << "," << c.offset;
        }
    }
}

TEST(GetRandomInRange, DrawsFromTheRunTimeGenerator)
{
    // The C run time's generator (crt::rand), seeded alike, gives the same
    // rolls, so a seeded game repeats itself.
    crt::srand(1234);
    uint32_t state = 1234;
    for (int i = 0; i < 50; ++i) {
        state = state * 214013u + 2531011u;
        int32_t r = static_cast<int32_t>((state >> 16) & 0x7FFF);
        // The offset is added after the remainder and can pass the top: r = 29900 gives 299 + 2 =
        // 301, which is cut to 299.
        EXPECT_EQ(GetRandomInRange(300, 2), std::min<int32_t>(r / 100 % 300 + 2, 299)) << i;
    }
}

TEST(RollDice, SumsPackedDiceAndBonus)
{
    crt::srand(99);
    // The top hex digit is the number of dice, the next two the sides and the last the bonus.
    // 0x2063 is 2 dice, 0x06 sides and 3, so 2 + 3 = 5 up to 12 + 3 = 15; in 0x1140 the sides are
    // 0x14 = 20.
    struct Case {
        int32_t dice, low, high;
    } cases[] = {
        {0x2063, 5, 15},  // two six-sided dice and 3
        {0x1140, 1, 20},  // one twenty-sided die
        {0x3002, 5, 5},   // three dice without sides count 1 each
        {0x0005, 5, 5},   // a bonus alone
        {0, 0, 0},
        {0xF00F, 30, 30}, // fifteen dice without sides and 15
    };
    for (const Case& c : cases) {
        std::set<int32_t> seen;
        for (int i = 0; i < 4000; ++i) {
            int32_t v = RollDice(c.dice);
            ASSERT_GE(v, c.low) << std::hex << c.dice;
            ASSERT_LE(v, c.high) << std::hex << c.dice;
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.high - c.low + 1)) << std::hex << c.dice;
    }
}

TEST(GetChebyshevDistance, IsTheLargerAxisDistance)
{
    // The first two cases swap the points, as the order must not matter. From (-2, 10) to (4, 1)
    // the axes differ by 6 and 9, so the answer is 9.
    struct Case {
        POINT a, b;
        int32_t expected;
    } cases[] = {
        {{0, 0}, {3, -7}, 7}, {{3, -7}, {0, 0}, 7}, {{5, 5}, {5, 5}, 0}, {{-2, 10}, {4, 1}, 9}, {{319, 0}, {0, 319}, 319},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetChebyshevDistance(c.a, c.b), c.expected) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
}

TEST(TextSplitters, BeforeAndAfterTheFirstCharacter)
{
    // Without the character, the whole text counts as before it and nothing as after it.
    struct Case {
        const char* text;
        char ch;
        const char* before;
        const char* after;
    } cases[] = {
        {"KEY=VALUE", '=', "KEY", "VALUE"},
        {"a=b=c", '=', "a", "b=c"},
        {"nothing", '=', "nothing", ""},
        {"=lead", '=', "", "lead"},
        {"trail=", '=', "trail", ""},
        {"", '=', "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(GetTextBefore(c.text, c.ch), c.before) << c.text;
        EXPECT_STREQ(GetTextAfter(c.text, c.ch), c.after) << c.text;
    }
}

namespace {

// A file in a fresh folder, opened for reading.
struct ReadFixture {
    // Declared before the file, so that the file is destroyed first, while the folder still
    // exists.
    fixtures::TempFolder dir;
    CFile file;
    explicit ReadFixture(const std::string& bytes)
    {
        dir.WriteFile("t.txt", bytes);
        std::string path = fixtures::WindowsPathOf(dir / "t.txt");
        EXPECT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    }
};

} // namespace

TEST(ReadLine, SplitsAtLineFeedsAndKeepsCarriageReturns)
{
    ReadFixture f(std::string("ab\r\ncd\n\nlast", 12));
    // The old text must be replaced, not appended to.
    CString line("stale");
    EXPECT_TRUE(ReadLine(f.file, line));
    EXPECT_STREQ(line, "ab\r");
    EXPECT_TRUE(ReadLine(f.file, line));
    EXPECT_STREQ(line, "cd");
    EXPECT_TRUE(ReadLine(f.file, line));
    EXPECT_STREQ(line, "");
    // FALSE means that no line feed ended the line, not that it is empty: a caller must still use
    // the text of an unterminated last line.
    EXPECT_FALSE(ReadLine(f.file, line));
    EXPECT_STREQ(line, "last");
    EXPECT_FALSE(ReadLine(f.file, line));
    EXPECT_STREQ(line, "");
}

TEST(ReadDelimited, AnswersTheTextBetweenTwoDelimiters)
{
    // The answer includes the closing delimiter, so "<>" alone means empty text between two
    // delimiters, and "" means that one was not found. In "x<<>y<>" the second '<' must start a
    // new match after the first one fails.
    struct Case {
        const char* bytes;
        const char* delimiter;
        const char* expected;
    } cases[] = {
        {"junk\"hello\"rest", "\"", "hello\""},
        {"a<>bc<>d", "<>", "bc<>"},
        {"x<<>y<>", "<>", "y<>"},
        {"<><>", "<>", "<>"},
        {"a<>bc", "<>", ""},   // the file ends before the second
        {"abc", "<>", ""},     // or before the first
        {"", "<>", ""},
    };
    for (const Case& c : cases) {
        ReadFixture f(c.bytes);
        EXPECT_STREQ(ReadDelimited(f.file, c.delimiter), c.expected) << c.bytes;
    }
}

TEST(CColorSetup, InitCopyAndEquality)
{
    CColorSetup a;
    a.m_levelA = 3;
    a.m_rangeFlags[6] = 0x19;
    a.m_rangeColors[0] = 0xFFFF;
    CColorSetup b;
    b.Init(&a);
    EXPECT_TRUE(b == a);
    // A null source resets the fields to those of a new object.
    b.Init(nullptr);
    EXPECT_EQ(b.m_levelA, 0);
    EXPECT_EQ(b.m_rangeFlags[6], 0);
    EXPECT_EQ(b.m_rangeColors[0], 0);
    EXPECT_TRUE(b == CColorSetup());

    // A difference in any one field makes them unequal.
    for (int field = 0; field < 17; ++field) {
        // Fields 0 to 2 are the levels, 3 to 9 the seven flags and 10 to 16 the seven colours. A
        // fresh copy each time keeps the difference to one field.
        CColorSetup c;
        c.Copy(a);
        if (field == 0) c.m_levelA++;
        else if (field == 1) c.m_levelB++;
        else if (field == 2) c.m_levelC++;
        else if (field < 10) c.m_rangeFlags[field - 3]++;
        else c.m_rangeColors[field - 10]++;
        EXPECT_TRUE(c != a) << field;
    }
}

namespace {

CSevenSlotArrays MakeRecord()
{
    CSevenSlotArrays r;
    r.Reset(3);
    int32_t* slot = r.AllocateSlot(2);
    slot[0] = 10;
    slot[1] = 20;
    slot[2] = 30;
    r.AllocateSlot(5)[2] = -1;
    r.m_values[0] = 7;
    r.m_moreValues[6] = 8;
    return r;
}

} // namespace

TEST(CSevenSlotArrays, AssignmentCopiesDeeply)
{
    CSevenSlotArrays source = MakeRecord();
    CSevenSlotArrays copy;
    // The target starts with another length and a slot that the source lacks, so both must be
    // replaced.
    copy.Reset(9);
    copy.AllocateSlot(0); // freed by the assignment
    copy = source;
    EXPECT_TRUE(copy == source);
    EXPECT_EQ(copy.m_length, 3);
    EXPECT_EQ(copy.m_arrays[0], nullptr);
    ASSERT_NE(copy.m_arrays[2], nullptr);
    EXPECT_NE(copy.m_arrays[2], source.m_arrays[2]);
    EXPECT_EQ(copy.m_arrays[2][1], 20);
    EXPECT_EQ(copy.m_values[0], 7);
    EXPECT_EQ(copy.m_moreValues[6], 8);

    source.m_arrays[2][1] = 99;
    EXPECT_EQ(copy.m_arrays[2][1], 20);
    EXPECT_TRUE(copy != source) << "contents are compared";

    CSevenSlotArrays constructed(copy);
    EXPECT_TRUE(constructed == copy);
}

TEST(CSevenSlotArrays, SelfAssignmentKeepsEverything)
{
    CSevenSlotArrays r = MakeRecord();
    // The same pointer afterwards shows that self-assignment did not free and rebuild the array.
    int32_t* before = r.m_arrays[2];
    CSevenSlotArrays& alias = r;
    r = alias;
    EXPECT_EQ(r.m_arrays[2], before);
    EXPECT_EQ(r.m_arrays[2][2], 30);
    EXPECT_EQ(r.m_arrays[5][2], -1);
    EXPECT_EQ(r.m_length, 3);
}

TEST(CSevenSlotArrays, NoLengthMeansNoArrays)
{
    CSevenSlotArrays r;
    r.Reset(0);
    EXPECT_EQ(r.AllocateSlot(1), nullptr);
    EXPECT_EQ(r.AllocateSlot(7), nullptr);
    EXPECT_EQ(r.AllocateSlot(-1), nullptr);
    // Starts with slots 2 and 5 filled, so assigning the empty record has to clear them.
    CSevenSlotArrays copy = MakeRecord();
    copy = r;
    for (int i = 0; i < CSevenSlotArrays::SLOTS; ++i)
        EXPECT_EQ(copy.m_arrays[i], nullptr);
}
