// The variable table: its hash, probing, names and the marshalled records.
#include "game/CVariableHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Only the name and the integer value are filled in, so a case that checks another field must set
// it on the returned record.
CGameVariable Named(const char* szName, int32_t nValue = 0)
{
    CGameVariable cVariable;
    cVariable.SetName(szName);
    cVariable.m_intValue = nValue;
    return cVariable;
}

// A name that fills the whole field may have no terminating zero, so the read is bounded by
// NameLength instead of trusting a terminator.
std::string NameOf(const CGameVariable& cVariable)
{
    return std::string(cVariable.m_name, strnlen(cVariable.m_name, CGameVariable::NameLength));
}

} // namespace

TEST(VariableHash, HashGivesTheStartSlots)
{
    CVariableHash cTable(2048);
    struct Case {
        const char* name;
        int32_t slot;
    };
    // "A" and "a" share a slot because case does not count, while "A" and "Q" are different names
    // that collide at 4. The probing test below builds on that collision.
    const Case cases[] = {{"", 1}, {"A", 4}, {"Q", 4}, {"a", 4}, {"CHAPTER", 178}, {"DREAM", 1261}};
    for (const Case& c : cases)
        EXPECT_EQ(cTable.Hash(c.name), c.slot) << c.name;
}

TEST(VariableHash, CollidingNamesProbeOnAndNamesIgnoreCase)
{
    CVariableHash cTable(2048);
    CGameVariable cFirst = Named("a", 1);
    // "q" hashes to 4 like "a", finds that slot taken by another name and lands in 5.
    CGameVariable cSecond = Named("q", 2);
    ASSERT_TRUE(cTable.AddVariable(cFirst));
    ASSERT_TRUE(cTable.AddVariable(cSecond));
    EXPECT_EQ(NameOf(cFirst), "A");   // the record is upper-cased in place
    EXPECT_EQ(NameOf(cTable.m_slots[4]), "A");
    EXPECT_EQ(NameOf(cTable.m_slots[5]), "Q");
    EXPECT_EQ(cTable.FindVariable("q"), &cTable.m_slots[5]);
    EXPECT_EQ(cTable.FindVariable("Q")->m_intValue, 2);
    EXPECT_EQ(cTable.FindVariable("B"), nullptr);

    CGameVariable cEmpty = Named("");
    // Hash gives the empty name a slot, 1, yet it is refused as a key.
    EXPECT_FALSE(cTable.AddVariable(cEmpty));

    // Names are cut to 32 characters: a longer name is the same variable.
    CGameVariable cLong = Named("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 7);
    ASSERT_TRUE(cTable.AddVariable(cLong));
    // Both spellings agree in their first 32 characters, the 26 letters and 012345, and differ
    // only after them.
    ASSERT_NE(cTable.FindVariable("abcdefghijklmnopqrstuvwxyz012345xyz"), nullptr);
    EXPECT_EQ(cTable.FindVariable("abcdefghijklmnopqrstuvwxyz012345xyz")->m_intValue, 7);
}

TEST(VariableHash, AFullTableRefusesNewNamesAndOverwritesOldOnes)
{
    // With three slots, three names fill the table whatever they hash to.
    CVariableHash cTable(3);
    for (const char* szName : {"X", "Y", "Z"}) {
        CGameVariable cVariable = Named(szName);
        ASSERT_TRUE(cTable.AddVariable(cVariable)) << szName;
    }
    CGameVariable cNew = Named("W");
    EXPECT_FALSE(cTable.AddVariable(cNew));
    EXPECT_EQ(cTable.FindVariable("W"), nullptr);   // every slot probed, none free
    CGameVariable cAgain = Named("y", 42);
    EXPECT_TRUE(cTable.AddVariable(cAgain));
    EXPECT_EQ(cTable.FindVariable("Y")->m_intValue, 42);
}

TEST(VariableHash, MarshalCopiesTheUsedRecordsInSlotOrder)
{
    CVariableHash cTable(2048);
    CGameVariable* pRecords = reinterpret_cast<CGameVariable*>(0x1);   // left as it was when empty
    uint16_t nCount = 99;
    cTable.Marshal(pRecords, nCount);
    EXPECT_EQ(nCount, 0);
    EXPECT_EQ(pRecords, reinterpret_cast<CGameVariable*>(0x1));

    CGameVariable cDream = Named("DREAM", 5);   // slot 1261
    CGameVariable cChapter = Named("CHAPTER", 3);   // slot 178
    // Added against slot order, so the order checked below can come only from the slots.
    cTable.AddVariable(cDream);
    cTable.AddVariable(cChapter);
    pRecords = nullptr;
    cTable.Marshal(pRecords, nCount);
    ASSERT_EQ(nCount, 2);
    EXPECT_EQ(NameOf(pRecords[0]), "CHAPTER");
    EXPECT_EQ(NameOf(pRecords[1]), "DREAM");
    EXPECT_EQ(pRecords[1].m_intValue, 5);
    // Marshal allocates the array with new[] and the caller must free it.
    delete[] pRecords;

    cTable.Clear();
    EXPECT_EQ(cTable.FindVariable("CHAPTER"), nullptr);
}
