// The 2DA table: loading through the resource manager, tokenising, lookups by
// position and by name, number conversion and the search order.
#include "app/C2daTable.h"

#include "app/CKelvorDravek.h"
#include "resource/DkDimm.h"

#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TextResourceWriter.h"
#include "fixtures/TwoDaWriter.h"

#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A small table: a default value, names in mixed case, a row one cell short,
// CR LF line ends.
const char kExample[] = "2DA V1.0\r\n*\r\n  COL1 col2\r\nrow1 a B\r\nRow2 c\r\n";

// Loose .2da files in the override folder of a game application.
class TwoDaTableTest : public OverrideFolderTest {
protected:
    void Install(const std::vector<std::pair<std::string, std::string>>& files) { InstallFiles("2da", files); }
};

std::string At(const C2daTable& t, int32_t c, int32_t r)
{
    return std::string((LPCSTR)t.GetAt(c, r));
}

TEST_F(TwoDaTableTest, ExampleTableLooksUpCellsNamesAndDefaults)
{
    Install({{"EXAMPLE", kExample}});
    C2daTable table;
    table.Load("example");
    ASSERT_EQ(table.GetWidth(), 2);
    ASSERT_EQ(table.GetHeight(), 2);
    EXPECT_EQ(std::string((LPCSTR)table.GetDefault()), "*");

    EXPECT_EQ(At(table, 0, 0), "a");
    EXPECT_EQ(At(table, 1, 0), "B");
    EXPECT_EQ(At(table, 0, 1), "c");
    // A cell the row lacks is empty, not the default value.
    EXPECT_EQ(At(table, 1, 1), "");
    for (const C2daPosition outside : {C2daPosition{2, 0}, C2daPosition{-1, 0}, C2daPosition{0, 2}, C2daPosition{0, -1}})
        EXPECT_EQ(std::string((LPCSTR)table.GetAt(outside)), "*") << outside.x << "," << outside.y;

    // Names are upper-cased when read and when asked for.
    EXPECT_EQ(std::string((LPCSTR)table.GetColumnName(1)), "COL2");
    EXPECT_EQ(std::string((LPCSTR)table.GetRowName(1)), "ROW2");
    EXPECT_EQ(std::string((LPCSTR)table.GetAtByName("col2", "row1")), "B");
    EXPECT_EQ(std::string((LPCSTR)table.GetAtByName("COL1", "rOw2")), "c");
    EXPECT_EQ(std::string((LPCSTR)table.GetAtByName("col3", "row1")), "*");
    EXPECT_EQ(std::string((LPCSTR)table.GetAtByName("col1", "row3")), "*");

    // The search upper-cases the text: the lower-case cell "c" never matches.
    C2daPosition cell{7, 7};
    EXPECT_FALSE(table.Find("c", cell, FALSE));
    EXPECT_FALSE(table.Find("c", cell, TRUE));
    ASSERT_TRUE(table.Find("b", cell, FALSE));
    EXPECT_EQ(cell.x, 1);
    EXPECT_EQ(cell.y, 0);
    EXPECT_FALSE(table.Find("row2", cell, FALSE));
    ASSERT_TRUE(table.Find("row2", cell, TRUE));
    EXPECT_EQ(cell.x, -1);
    EXPECT_EQ(cell.y, 1);

    CString sColumn = "x", sRow = "x";
    ASSERT_TRUE(table.FindNames("b", sColumn, sRow, FALSE));
    EXPECT_EQ(std::string((LPCSTR)sColumn), "COL2");
    EXPECT_EQ(std::string((LPCSTR)sRow), "ROW1");
    ASSERT_TRUE(table.FindNames("col1", sColumn, sRow, TRUE));
    EXPECT_EQ(std::string((LPCSTR)sColumn), "COL1");
    EXPECT_EQ(std::string((LPCSTR)sRow), "");
    ASSERT_TRUE(table.FindNames("row2", sColumn, sRow, TRUE));
    EXPECT_EQ(std::string((LPCSTR)sColumn), "");
    EXPECT_EQ(std::string((LPCSTR)sRow), "ROW2");
    EXPECT_FALSE(table.FindNames("zz", sColumn, sRow, TRUE));
}

TEST_F(TwoDaTableTest, TableLetsItsResourceGoAfterLoading)
{
    Install({{"EXAMPLE", kExample}, {"OTHER", fixtures::TwoDaWriter("0").Columns({"V"}).Row("R", {"9"}).Text()}});
    CDimm& dimm = m_app->m_dimm;
    CResource* pObject = dimm.GetResourceObject(CResourceName("EXAMPLE"), 1012);
    ASSERT_NE(pObject, nullptr);
    {
        C2daTable table;
        table.Load("EXAMPLE");
        EXPECT_EQ(table.GetHeight(), 2);
        // The text was copied: no demand is left on the resource.
        EXPECT_EQ(pObject->GetDemandCount(), 0);
        EXPECT_GT(pObject->GetRequestCount(), 0);

        // Loading another name replaces the grid and the default.
        table.Load("OTHER");
        EXPECT_EQ(table.GetWidth(), 1);
        EXPECT_EQ(table.GetHeight(), 1);
        EXPECT_EQ(table.GetAtInt(0, 0), 9);
        EXPECT_EQ(At(table, 1, 0), "0");
    }
    dimm.ReleaseResourceObject(pObject);
}

TEST_F(TwoDaTableTest, ScrambledTextReadsAsPlainTextOnEveryLoad)
{
    Install({{"SCRAMBLE", fixtures::ScrambledText(kExample)}});
    // Two tables of the same resource: the second fetch meets the data again
    // (resident or reloaded) and must give the same text.
    C2daTable first;
    C2daTable second;
    first.Load("SCRAMBLE");
    second.Load("SCRAMBLE");
    for (const C2daTable* t : {&first, &second}) {
        ASSERT_EQ(t->GetWidth(), 2);
        ASSERT_EQ(t->GetHeight(), 2);
        EXPECT_EQ(std::string((LPCSTR)t->GetDefault()), "*");
        EXPECT_EQ(At(*t, 1, 0), "B");
        EXPECT_EQ(std::string((LPCSTR)t->GetRowName(1)), "ROW2");
        EXPECT_EQ(At(*t, 0, 1), "c");
    }
}

TEST_F(TwoDaTableTest, MissingResourceOrEmptyNameGivesAnEmptyTable)
{
    Install({{"EXAMPLE", kExample}});
    for (const char* name : {"NOSUCH", ""}) {
        C2daTable table;
        table.Load(name);
        EXPECT_EQ(table.GetWidth(), 0) << name;
        EXPECT_EQ(table.GetHeight(), 0) << name;
        EXPECT_EQ(At(table, 0, 0), "") << name;
        EXPECT_EQ(table.GetAtInt(0, 0), 0) << name;
        C2daPosition cell{};
        EXPECT_FALSE(table.Find("", cell, TRUE)) << name;
        CString text = "untouched";
        EXPECT_FALSE(table.FetchText(text)) << name;
        EXPECT_FALSE(table.ReleaseText()) << name;
    }
}

TEST_F(TwoDaTableTest, EmptyResourceGivesAnEmptyTable)
{
    Install({{"EMPTY", ""}});
    C2daTable table;
    table.Load("EMPTY");
    EXPECT_EQ(table.GetWidth(), 0);
    EXPECT_EQ(table.GetHeight(), 0);
    EXPECT_EQ(At(table, 0, 0), "");
}

// Parsing rules, on text handed straight to the parser.
struct ParseCase {
    const char* what;
    std::string text;
    int width;
    int height;
    std::string defaultValue;
    // Row names and cells, row by row, each cell as GetAt answers it for
    // columns 0 .. width-1.
    std::vector<std::string> rowNames;
    std::vector<std::vector<std::string>> cells;
};

TEST(TwoDaTableParse, TokenisingRules)
{
    const ParseCase cases[] = {
        {"default trimmed, runs of blanks separate, tab stays inside a token",
         "x\n  -1 \t\r\n A\t\tB   c\r\nr1   one\ttab    two  \r\n",
         2, 1, "-1", {"R1"}, {{"one\ttab", "two"}}},
        {"extra cells ignored, short row padded with empty cells",
         "x\n*\nA B\nR1 1 2 3\nR2 1\n",
         2, 2, "*", {"R1", "R2"}, {{"1", "2"}, {"1", ""}}},
        {"a row line beginning with a space has an empty name",
         "x\n*\nA\n v\n",
         1, 1, "*", {""}, {{"v"}}},
        {"a row line without a space is all name, carriage return included",
         "x\n*\nA\nlonely\r\n",
         1, 1, "*", {"LONELY\r"}, {{""}}},
        {"empty lines are no rows; a line of a carriage return alone is one",
         "x\n*\nA\n\n\r\nR 1\n\n",
         1, 2, "*", {"\r", "R"}, {{""}, {"1"}}},
        {"a last line without a line feed counts",
         "x\n*\nA\nR 5",
         1, 1, "*", {"R"}, {{"5"}}},
        {"fewer than three lines: no columns, no rows",
         "2DA V1.0\r\n0\r\n",
         0, 0, "0", {}, {}},
        {"no line feed at all: no default, nothing else",
         "2DA V1.0",
         0, 0, "", {}, {}},
        {"a table without columns still counts its rows",
         "x\n*\n   \nR1 a\nR2\n",
         0, 2, "*", {"R1", "R2"}, {{}, {}}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        C2daTable table;
        table.Parse(CString(c.text.data(), static_cast<int>(c.text.size())));
        ASSERT_EQ(table.GetWidth(), c.width);
        ASSERT_EQ(table.GetHeight(), c.height);
        EXPECT_EQ(std::string((LPCSTR)table.GetDefault()), c.defaultValue);
        for (int r = 0; r < c.height; ++r) {
            EXPECT_EQ(std::string((LPCSTR)table.GetRowName(r)), c.rowNames[r]) << "row " << r;
            for (int col = 0; col < c.width; ++col)
                EXPECT_EQ(At(table, col, r), c.cells[r][col]) << "cell " << col << "," << r;
        }
    }
}

TEST(TwoDaTableParse, NumbersConvertAsTheRunTimeDoes)
{
    const std::string text =
        fixtures::TwoDaWriter("7").Columns({"A", "B", "C", "D", "E", "F"}).Row("R", {"12", "-7x", "abc", "+3", "0x1F", "007"}).Text();
    C2daTable table;
    table.Parse(text.c_str());
    const int32_t expected[] = {12, -7, 0, 3, 0, 7};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(table.GetAtInt(c, 0), expected[c]) << c;
    // Outside the grid the default value is converted.
    EXPECT_EQ(table.GetAtInt(6, 0), 7);
    EXPECT_EQ(table.GetAtInt(0, -1), 7);
}

TEST(TwoDaTableParse, SearchTriesColumnNameThenItsCellsAndRowNamesOnlyInColumnZero)
{
    //        A   B
    //  R1    X   A
    //  Y     B   Y
    const std::string text = fixtures::TwoDaWriter().Columns({"A", "B"}).Row("R1", {"X", "A"}).Row("Y", {"B", "Y"}).Text();
    C2daTable table;
    table.Parse(text.c_str());
    struct Search {
        const char* text;
        BOOL names;
        BOOL found;
        int32_t x, y;
    };
    const Search searches[] = {
        {"a", TRUE, TRUE, 0, -1},  // column 0's name before any cell
        {"a", FALSE, TRUE, 1, 0},  // without names: the cell of column 1
        {"y", TRUE, TRUE, -1, 1},  // row name, met while column 0 is searched
        {"y", FALSE, TRUE, 1, 1},  // without names: the cell
        {"b", TRUE, TRUE, 0, 1},   // column 0's cells come before column 1's name
        {"r1", FALSE, FALSE, 0, 0}, // row names need the flag
        {"x", TRUE, TRUE, 0, 0},
    };
    for (const Search& s : searches) {
        SCOPED_TRACE(std::string(s.text) + (s.names ? " with names" : ""));
        C2daPosition cell{99, 99};
        ASSERT_EQ(table.Find(s.text, cell, s.names), s.found);
        if (s.found) {
            EXPECT_EQ(cell.x, s.x);
            EXPECT_EQ(cell.y, s.y);
        }
    }
}

TEST(TwoDaTableParse, CountsStopAtTheSixteenBitLimit)
{
    // 70000 rows of one cell each: the 16-bit height keeps the first 65535
    // rather than wrapping around.
    std::string text = "2DA V1.0\n*\nV\n";
    for (int r = 0; r < 70000; ++r)
        text += "R " + std::to_string(r) + "\n";
    C2daTable table;
    table.Parse(CString(text.data(), static_cast<int>(text.size())));
    EXPECT_EQ(table.GetWidth(), 1);
    EXPECT_EQ(table.GetHeight(), 0xFFFF);
    EXPECT_EQ(table.GetAtInt(0, 65534), 65534);
    EXPECT_EQ(At(table, 0, 65535), "*");
}

} // namespace
