// The variable database "var.var": the runs of one scope, "ALL", case and
// blanks, short and missing files.
#include "area/CVariableDatabase.h"

#include "fixtures/TempFolder.h"
#include "fixtures/VariableDatabaseWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Records = std::vector<std::pair<std::string, int32_t>>;   // "SCOPE/NAME", value

// The TRUE makes the constructor load the file at once, and each record is flattened to
// "SCOPE/NAME" with its value. One comparison then covers the order, the case and the trimmed
// blanks, and a fresh record must have a use count of 0.
Records Read(const char* szScope)
{
    CVariableDatabase db("var.var", szScope, TRUE);
    Records records;
    for (INT_PTR i = 0; i < db.GetSize(); ++i) {
        const CVariableDatabaseRecord* pRecord = db.GetRecord(i);
        EXPECT_EQ(pRecord->useCount, 0);
        records.emplace_back(std::string(pRecord->scope) + "/" + std::string(pRecord->GetName()), pRecord->value);
    }
    return records;
}

class VariableDatabaseTest : public ::testing::Test {
protected:
    // Read opens "var.var" without a path, so the folder must be entered for it to find what the
    // tests write through m_dir.
    fixtures::TempFolder m_dir{/*enter=*/true};
};

TEST_F(VariableDatabaseTest, FiftyByteFileGivesOneCleanedRecord)
{
    // The six stray bytes are too few for a second record and must not produce one.
    m_dir.WriteFile("var.var", fixtures::VariableDatabaseWriter().Add("ar0100", "Door_open  ", 7).Bytes() + "junk!!");
    EXPECT_EQ(Read("AR0100"), (Records{{"AR0100/DOOR_OPEN", 7}}));
    EXPECT_EQ(Read("ar0100"), (Records{{"AR0100/DOOR_OPEN", 7}}));
}

TEST_F(VariableDatabaseTest, ScopesTakeTheFirstRunOnlyAndAllTakesEverything)
{
    fixtures::VariableDatabaseWriter()
        .Add("GLOBAL", "A", 1)
        .Add("AR0100", "B", 2)
        .Add("AR0100", "C", -3)
        .Add("GLOBAL", "D", 4)
        .Add("AR0100", "E", 5)
        .WriteTo(m_dir / "var.var");
    // B and C are adjacent and form the first run. E has the same scope but comes after GLOBAL's
    // D, so it is left out.
    EXPECT_EQ(Read("AR0100"), (Records{{"AR0100/B", 2}, {"AR0100/C", -3}}));
    EXPECT_EQ(Read("global"), (Records{{"GLOBAL/A", 1}}));
    EXPECT_EQ(Read("ALL"), (Records{{"GLOBAL/A", 1}, {"AR0100/B", 2}, {"AR0100/C", -3}, {"GLOBAL/D", 4},
                                    {"AR0100/E", 5}}));
    EXPECT_TRUE(Read("AR9999").empty());

    // A second load with a new scope replaces the records.
    CVariableDatabase db("var.var", "AR0100", TRUE);
    // A alone remains: B and C are dropped, and D lies in a later GLOBAL run.
    db.Load("GLOBAL");
    ASSERT_EQ(db.GetSize(), 1);
    EXPECT_EQ(db.GetRecord(0)->GetName(), "A");
}

TEST_F(VariableDatabaseTest, MissingShortOrUnnamedGivesNothing)
{
    EXPECT_TRUE(Read("GLOBAL").empty());
    // 43 bytes are one short of a 44-byte record, so even "ALL" finds nothing.
    m_dir.WriteFile("var.var", std::string(43, 'G'));
    EXPECT_TRUE(Read("ALL").empty());
    m_dir.WriteFile("var.var", fixtures::VariableDatabaseWriter().Add("GLOBAL", "A", 1).Bytes());
    EXPECT_TRUE(Read("").empty());
    // The file holds a matching record, but with FALSE the constructor does not load it.
    CVariableDatabase notLoaded("var.var", "GLOBAL", FALSE);
    EXPECT_EQ(notLoaded.GetSize(), 0);
}

} // namespace
