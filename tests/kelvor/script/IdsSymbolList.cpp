// IDS symbol lists: parsing an IDS resource, lookups by name and by id with
// and without the index, and the cache of lists by name.
#include "script/CCompiledScript.h"

#include "app/CKelvorDravek.h"
#include "resource/DkDimm.h"

#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Loose .ids files in the override folder of a game application.
class IdsSymbolListTest : public OverrideFolderTest {
protected:
    void Install(const std::vector<std::pair<std::string, std::string>>& files) { InstallFiles("ids", files); }
};

std::string NameOf(const CIdsSymbol* symbol)
{
    return symbol != nullptr ? std::string(static_cast<LPCSTR>(symbol->m_name)) : std::string("<none>");
}

TEST_F(IdsSymbolListTest, ParsesLinesAndFindsSignedNamesByKey)
{
    Install({{"TRIGGER",
              "IDS V1.0\r\n"
              "0x4000 Name(O:Object*)\r\n"
              "  012   Octal\r\n"
              "-3 Minus\r\n"
              "\r\n"
              "nonumber here\r\n"
              "7\r\n"
              "5 Last"}});
    CIdsSymbolList list(CResourceName("trigger"));

    // Lines without a number or without a word are skipped; the last line
    // needs no line feed.
    ASSERT_EQ(list.m_symbols.GetCount(), 4);
    const CIdsSymbol* first = list.m_symbols.GetHead();
    EXPECT_EQ(first->m_id, 0x4000);
    EXPECT_EQ(NameOf(first), "Name(O:Object*)");
    EXPECT_EQ(NameOf(list.FindById(10)), "Octal");
    EXPECT_EQ(NameOf(list.FindById(-3)), "Minus");
    EXPECT_EQ(NameOf(list.FindById(5)), "Last");

    // Names compare by the part before "(": ignoring case unless exact.
    EXPECT_EQ(list.FindByName("  name ", FALSE), first);
    EXPECT_EQ(list.FindByName("name", TRUE), nullptr);
    EXPECT_EQ(list.FindByName("Name", TRUE), first);
    EXPECT_EQ(list.FindByName("Name(O:Object*)", FALSE), nullptr);
    EXPECT_EQ(list.FindByName("missing", FALSE), nullptr);
}

TEST_F(IdsSymbolListTest, IndexChangesIdLookups)
{
    const std::string text = "IDS\n0 ZERO\n2 FIRSTTWO\n2 SECONDTWO\n4 FOUR\n";
    Install({{"PLAIN", text}, {"INDEXED", text}, {"NEGATIVE", text + "-1 NEG\n"}});

    CIdsSymbolList plain;
    plain.Load(CResourceName("PLAIN"), FALSE);
    EXPECT_FALSE(plain.m_hasIndex);
    EXPECT_EQ(NameOf(plain.FindById(0)), "ZERO");
    EXPECT_EQ(NameOf(plain.FindById(2)), "FIRSTTWO");

    CIdsSymbolList indexed;
    indexed.Load(CResourceName("INDEXED"), TRUE);
    ASSERT_TRUE(indexed.m_hasIndex);
    EXPECT_EQ(indexed.m_indexSize, 5);
    EXPECT_EQ(indexed.FindById(0), nullptr); // id 0 is never found through the index
    EXPECT_EQ(NameOf(indexed.FindById(2)), "SECONDTWO");
    EXPECT_EQ(indexed.FindById(3), nullptr);
    EXPECT_EQ(NameOf(indexed.FindById(4)), "FOUR");
    EXPECT_EQ(indexed.FindById(5), nullptr);

    CIdsSymbolList negative;
    negative.Load(CResourceName("NEGATIVE"), TRUE);
    EXPECT_FALSE(negative.m_hasIndex);
    EXPECT_EQ(NameOf(negative.FindById(-1)), "NEG");
}

// The index is sparse: huge ids far apart are indexed without an array of
// their size, and the answers stay those of an index by array (nothing at or
// beyond the largest id + 1, id 0 never found).
TEST_F(IdsSymbolListTest, HugeIdsAreIndexedSparsely)
{
    Install({{"TOPMOST", "IDS\n2147483647 X\n3 THREE\n"}, {"HUGE", "IDS\n2147483632 X\n3 THREE\n0 ZERO\n"}});
    for (const char* name : {"TOPMOST", "HUGE"}) {
        SCOPED_TRACE(name);
        const int32_t huge = std::string(name) == "TOPMOST" ? 2147483647 : 2147483632;
        CIdsSymbolList list;
        list.Load(CResourceName(name), TRUE);
        ASSERT_TRUE(list.m_hasIndex);
        EXPECT_EQ(list.m_indexSize, int64_t{huge} + 1);
        EXPECT_LE(list.m_index.size(), 3u);
        EXPECT_EQ(NameOf(list.FindById(3)), "THREE");
        EXPECT_EQ(NameOf(list.FindById(huge)), "X");
        EXPECT_EQ(list.FindById(4), nullptr);
        EXPECT_EQ(list.FindById(0), nullptr);
        EXPECT_EQ(list.FindById(-1), nullptr);
    }
}

// The answers of a mixed-notation text with CR LF line ends, by name with
// and without the exact flag and by id with and without the index.
TEST_F(IdsSymbolListTest, HexOctalAndDuplicateIds)
{
    const std::string text = "IDS V1.0\r\n0x10 Attacked(O:Object*)\r\n010 Eight\r\n7 Seven\r\n7 Later\r\n";
    Install({{"PLAINIDS", text}, {"INDEXIDS", text}});
    CIdsSymbolList plain;
    plain.Load(CResourceName("PLAINIDS"), FALSE);
    CIdsSymbolList indexed;
    indexed.Load(CResourceName("INDEXIDS"), TRUE);
    for (CIdsSymbolList* list : {&plain, &indexed}) {
        ASSERT_NE(list->FindByName("ATTACKED", FALSE), nullptr);
        EXPECT_EQ(list->FindByName("ATTACKED", FALSE)->m_id, 16);
        EXPECT_EQ(list->FindByName("attacked", TRUE), nullptr);
        EXPECT_EQ(NameOf(list->FindById(8)), "Eight");
        EXPECT_EQ(NameOf(list->FindById(16)), "Attacked(O:Object*)");
    }
    EXPECT_EQ(NameOf(plain.FindById(7)), "Seven");
    EXPECT_EQ(NameOf(indexed.FindById(7)), "Later");
    EXPECT_EQ(indexed.FindById(17), nullptr);
}

TEST_F(IdsSymbolListTest, EmptyAndMissingResourcesGiveEmptyLists)
{
    Install({{"HEADONLY", "IDS V1.0\r\n"}, {"NOLF", "5 NOTASYMBOL"}});
    for (const char* name : {"HEADONLY", "NOLF", "ABSENT", ""}) {
        CIdsSymbolList list;
        list.Load(CResourceName(name), TRUE);
        EXPECT_TRUE(list.m_symbols.IsEmpty()) << name;
        EXPECT_EQ(list.FindByName("NOTASYMBOL", FALSE), nullptr) << name;
        EXPECT_EQ(list.FindById(5), nullptr) << name;
    }
}

TEST_F(IdsSymbolListTest, CacheLoadsOnceByNameIgnoringCase)
{
    Install({{"ACTION", "IDS\n1 NoAction()\n"}});
    CIdsCache cache;
    CIdsSymbolList& first = cache.Get("action");
    EXPECT_EQ(&cache.Get("ACTION"), &first);
    EXPECT_EQ(cache.m_entries.GetCount(), 1);
    EXPECT_EQ(NameOf(first.FindByName("NOACTION", FALSE)), "NoAction()");

    cache.Remove("Action");
    EXPECT_TRUE(cache.m_entries.IsEmpty());
    EXPECT_EQ(NameOf(cache.Get("ACTION").FindById(1)), "NoAction()");
}

} // namespace
