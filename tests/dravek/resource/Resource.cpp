// CResource: its hand-over to the resource manager, the typed and guarded
// demands (with the resource end marker), priorities, locators, writing to a
// folder, and CResourceHolder. Resources here are loose files of the first
// indexed folder, ".\override\", named through a key entry.
#include "dravek/DravekTestFrame.h"

#include "resource/DkDataTypes.h"
#include "resource/DkDimm.h"

#include "fixtures/BitmapWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using dravektest::TestFrame;

constexpr uint32_t kOverride = 0xFFF00000u; // folder 0, file 0

// A typed resource whose parse accepts data that begins with 'G' and keeps
// a section pointer one byte in; it counts its parses.
class CheckedResource : public CResource {
public:
    explicit CheckedResource(CKeyEntry& entry) : CResource(entry.m_locator) { m_pKeyEntry = &entry; }

    void* Demand()
    {
        return TypedDemand(m_parsed, [this] { Parse(); });
    }
    void* DemandGuarded()
    {
        return GuardedDemand(m_parsed, TRUE, [this] { return Parse(); });
    }
    void Release()
    {
        TypedRelease([this] {
            m_parsed = FALSE;
            m_pSection = nullptr;
        });
    }

    BOOL m_parsed = FALSE;
    int m_parses = 0;
    const BYTE* m_pSection = nullptr;

private:
    BOOL Parse()
    {
        ++m_parses;
        m_parsed = m_size >= 1 && m_pData[0] == 'G';
        m_pSection = m_parsed ? m_pData + 1 : nullptr;
        return m_parsed;
    }
};

class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dimm().AddIndexedFolder(".\\override\\", FALSE)); }

    CDimm& Dimm() { return m_frame.m_dimm; }

    // A key entry of type 1 (".bmp" for the engine) for a file of the
    // override folder holding the bytes.
    CKeyEntry& Loose(const char* name, const std::string& bytes)
    {
        CKeyEntry& entry = m_entries[m_entryCount++];
        entry.m_name = name;
        entry.m_type = 1;
        entry.m_locator = kOverride;
        CString file = name;
        file.MakeLower();
        m_dir.WriteFile("override/" + std::string((LPCSTR)file) + ".bmp", bytes);
        return entry;
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    TestFrame m_frame;
    CKeyEntry m_entries[8];
    int m_entryCount = 0;
};

TEST_F(ResourceTest, NameAndTypeComeFromTheKeyEntry)
{
    CResource plain(0x00ABCDEFu);
    EXPECT_EQ(plain.GetLocator(), 0x00ABCDEFu);
    EXPECT_TRUE(plain.GetResourceName().IsEmpty());
    EXPECT_EQ(plain.GetType(), CResource::NoType);

    CKeyEntry& entry = Loose("spwi101", "G");
    entry.m_type = 1006;
    CheckedResource named(entry);
    EXPECT_TRUE(named.GetResourceName() == CResourceName("SPWI101"));
    EXPECT_EQ(named.GetType(), 1006);
    EXPECT_EQ(named.GetLocator(), kOverride);
}

TEST_F(ResourceTest, TypedDemandParsesOnceAndTheLastReleaseClearsTheSections)
{
    CheckedResource res(Loose("good", "Gdata"));
    BYTE* first = static_cast<BYTE*>(res.Demand());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::memcmp(first, "Gdata", 5), 0);
    EXPECT_EQ(res.m_pSection, first + 1);
    EXPECT_EQ(res.Demand(), first);
    EXPECT_EQ(res.m_parses, 1);
    EXPECT_EQ(res.GetDemandCount(), 2);

    res.Release();
    EXPECT_TRUE(res.m_parsed);
    EXPECT_NE(res.m_pSection, nullptr);
    res.Release();
    EXPECT_FALSE(res.m_parsed);
    EXPECT_EQ(res.m_pSection, nullptr);
    EXPECT_EQ(res.GetDemandCount(), 0);
}

TEST_F(ResourceTest, TypedDemandOfForeignDataFailsWithTheDemandCounted)
{
    CheckedResource res(Loose("bad", "Xdata"));
    EXPECT_EQ(res.Demand(), nullptr);
    EXPECT_FALSE(res.m_parsed);
    EXPECT_EQ(res.GetDemandCount(), 1);
    res.Release();
    EXPECT_EQ(res.GetDemandCount(), 0);
}

TEST_F(ResourceTest, GuardedDemandRefusesDataThatStillEndsInTheMarker)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    // Data of fewer than four bytes carries no marker and is never checked
    // for one (nor read before its start).
    const Case cases[] = {
        {"tail", "GOODQuon", false}, {"only", "Quon", false},   {"almost", "GOODQuoN", true},
        {"inner", "GQuonX", true},   {"three", "Guo", true},    {"one", "G", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckedResource res(Loose(c.name, c.bytes));
        void* data = res.DemandGuarded();
        EXPECT_EQ(data != nullptr, c.loads);
        EXPECT_EQ(res.m_parsed != FALSE, c.loads);
        // One demand stays counted either way; one release balances it.
        EXPECT_EQ(res.GetDemandCount(), 1);
        if (c.loads) {
            EXPECT_EQ(std::memcmp(data, c.bytes.data(), c.bytes.size()), 0);
            EXPECT_EQ(res.GetSize(), c.bytes.size());
            EXPECT_EQ(res.m_parses, 1);
        } else {
            EXPECT_EQ(res.m_parses, 0);
        }
        res.Release();
        EXPECT_EQ(res.GetDemandCount(), 0);
    }
}

TEST_F(ResourceTest, GuardedDemandOfParsedDataSkipsTheParse)
{
    CheckedResource res(Loose("twice", "Gabc"));
    void* data = res.DemandGuarded();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(res.DemandGuarded(), data);
    EXPECT_EQ(res.m_parses, 1);
    res.Release();
    res.Release();
    EXPECT_FALSE(res.m_parsed);
}

TEST_F(ResourceTest, GuardedDemandFinishesWhatTheServiceLoopReadHalfway)
{
    // A budget the first slice already exceeds stops the service run after
    // one slice, leaving the resource partly loaded as the slice resource.
    std::string bytes(400000, 'x');
    bytes[0] = 'G';
    bytes.replace(bytes.size() - 4, 4, "tail");
    CheckedResource res(Loose("halfway", bytes));
    Dimm().SetMemoryBudget(100000);
    res.Request();
    Dimm().ServiceLoop();
    ASSERT_EQ(Dimm().m_pSliceResource, &res);
    ASSERT_TRUE(res.GetFlags() & CResource::FlagPartial);
    ASSERT_TRUE(res.HasEndMarker());

    void* data = res.DemandGuarded();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Dimm().m_pSliceResource, nullptr);
    EXPECT_EQ(res.GetSize(), bytes.size());
    EXPECT_EQ(std::memcmp(data, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(res.GetDemandCount(), 1);
    EXPECT_EQ(res.m_parses, 1);
    res.Release();
    res.CancelRequest();
}

TEST_F(ResourceTest, PriorityKeepsOnlyTheThreeLevels)
{
    CheckedResource res(Loose("prio", "G"));
    const struct {
        int given;
        int stored;
    } cases[] = {{1, 1}, {2, 2}, {0, 0}, {7, 0}, {3, 0}, {-1, 0}, {5, 0}};
    for (const auto& c : cases) {
        res.SetPriority(2); // start from a non-zero level
        res.SetPriority(c.given);
        EXPECT_EQ(res.GetPriority(), c.stored) << c.given;
        EXPECT_EQ(res.GetFlags() & ~CResource::PriorityMask, 0u) << c.given;
    }
}

TEST_F(ResourceTest, CancellingWithoutARequestChangesNothing)
{
    CheckedResource res(Loose("cancel", "G"));
    res.CancelRequest();
    EXPECT_EQ(res.GetRequestCount(), 0);
    EXPECT_EQ(res.m_pList, nullptr);
    EXPECT_EQ(res.GetFlags(), 0u);

    // A demanded, released resource sits on the freed list; a cancel without
    // a request leaves it there.
    ASSERT_NE(res.Demand(), nullptr);
    res.Release();
    ASSERT_TRUE(res.GetFlags() & CResource::FlagFreed);
    res.CancelRequest();
    EXPECT_EQ(res.GetRequestCount(), 0);
    EXPECT_TRUE(res.GetFlags() & CResource::FlagFreed);
    EXPECT_EQ(res.m_pList, &Dimm().m_freedList);
}

TEST_F(ResourceTest, SettingALocatorUnloadsOnlyWhenOneWasSet)
{
    CheckedResource res(Loose("loc", "Gxyz"));
    ASSERT_NE(res.Demand(), nullptr);
    res.Release();
    ASSERT_NE(res.GetData(), nullptr);

    // Locator 0 counts as none yet: nothing is unloaded.
    res.m_locator = 0;
    res.SetLocator(kOverride);
    EXPECT_NE(res.GetData(), nullptr);
    EXPECT_EQ(res.GetLocator(), kOverride);

    // A set locator is replaced only after the data is unloaded.
    res.SetLocator(kOverride | 1);
    EXPECT_EQ(res.GetData(), nullptr);
    EXPECT_EQ(res.GetLocator(), kOverride | 1);
    EXPECT_FALSE(res.GetFlags() & (CResource::FlagResident | CResource::FlagFreed));
}

TEST_F(ResourceTest, DeletingAnObjectTakesItsDataOffTheFreedList)
{
    const uint32_t before = Dimm().m_allocatedBytes;
    {
        CheckedResource res(Loose("gone", std::string(1000, 'G')));
        ASSERT_NE(res.Demand(), nullptr);
        EXPECT_GT(Dimm().m_allocatedBytes, before);
        res.Release();
        EXPECT_EQ(Dimm().m_freedList.GetCount(), 1);
    }
    EXPECT_EQ(Dimm().m_freedList.GetCount(), 0);
    EXPECT_EQ(Dimm().m_allocatedBytes, before);
}

TEST_F(ResourceTest, WriteToFolderWritesTheNamedFileOrFailsBalanced)
{
    CheckedResource missing(Loose("nofile", "G"));
    ASSERT_EQ(std::remove((m_dir / "override/nofile.bmp").c_str()), 0);
    EXPECT_FALSE(missing.WriteToFolder(".\\saved\\"));
    EXPECT_EQ(missing.GetDemandCount(), 0);

    CheckedResource res(Loose("copyme", "Gpayload"));
    ASSERT_TRUE(res.WriteToFolder(".\\saved\\"));
    EXPECT_EQ(res.GetDemandCount(), 0);
    std::ifstream in(m_dir / "saved/COPYME.BMP", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "Gpayload");
}

// ---- CResourceHolder ---------------------------------------------------------------

class HolderTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        m_dir.WriteFile("override/first.bmp", "G1");
        m_dir.WriteFile("override/second.bmp", fixtures::BitmapWriter(2, 2, 24).Bytes());
        ASSERT_TRUE(Dimm().m_keyTable.Create(4));
        ASSERT_TRUE(Dimm().m_keyTable.Insert(CResourceName("FIRST"), 1, kOverride));
        ASSERT_TRUE(Dimm().m_keyTable.Insert(CResourceName("SECOND"), 1, kOverride));
    }
};

TEST_F(HolderTest, BindingANameRequestsTheObjectAndRebindingCancelsIt)
{
    // Second holders keep the objects alive through the rebinding below, so
    // that their request counts can be read after this holder lets go.
    CBmpResourceHolder keepFirst;
    CBmpResourceHolder keepSecond;
    keepFirst.SetResourceName(CResourceName("first"));
    keepSecond.SetResourceName(CResourceName("second"));

    CBmpResourceHolder holder;
    EXPECT_EQ(holder.GetType(), 1);
    holder.SetResourceName(CResourceName("first"));
    CBmpResource* first = holder.GetResourceObject();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(holder.m_requested);
    EXPECT_TRUE(holder.GetResourceName() == CResourceName("FIRST"));
    EXPECT_EQ(first->GetRequestCount(), 2);

    // The same name again changes nothing.
    holder.SetResourceName(CResourceName("FIRST"));
    EXPECT_EQ(holder.GetResourceObject(), first);
    EXPECT_EQ(first->GetRequestCount(), 2);

    // Another name cancels the old request and requests the new object.
    holder.SetResourceName(CResourceName("second"));
    EXPECT_EQ(first->GetRequestCount(), 1);
    ASSERT_NE(holder.GetResourceObject(), nullptr);
    EXPECT_NE(holder.GetResourceObject(), first);
    EXPECT_EQ(holder.GetResourceObject()->GetRequestCount(), 2);
    CBmpResource* second = holder.GetResourceObject();

    // The holder's demand and release are the object's.
    void* data = holder.Demand();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, "BM", 2), 0);
    EXPECT_EQ(second->GetDemandCount(), 1);
    holder.Release();
    EXPECT_EQ(second->GetDemandCount(), 0);

    // A name the key table lacks, and the empty name, leave it empty.
    for (const char* name : {"missing", ""}) {
        SCOPED_TRACE(name);
        holder.SetResourceName(CResourceName("second"));
        holder.SetResourceName(CResourceName(name));
        EXPECT_EQ(holder.GetResourceObject(), nullptr);
        EXPECT_TRUE(holder.GetResourceName().IsEmpty());
        EXPECT_FALSE(holder.m_requested);
        EXPECT_EQ(second->GetRequestCount(), 1);
        EXPECT_EQ(holder.Demand(), nullptr);
    }
}

// Rebinding (another name, the empty one included) hands the old object back:
// the key entry's holder count returns to what it was before the binding,
// and the object of the last holder is deleted.
TEST_F(HolderTest, RebindingHandsTheOldObjectBack)
{
    const CKeyEntry* pFirst = Dimm().m_keyTable.FindEntry(CResourceName("FIRST"), 1);
    const CKeyEntry* pSecond = Dimm().m_keyTable.FindEntry(CResourceName("SECOND"), 1);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);

    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "first also held elsewhere" : "first held only here");
        CBmpResourceHolder other;
        if (kept)
            other.SetResourceName(CResourceName("first"));
        const uint16_t before = CKeyTable::GetHolderCount(pFirst);

        CBmpResourceHolder holder;
        holder.SetResourceName(CResourceName("first"));
        EXPECT_EQ(CKeyTable::GetHolderCount(pFirst), before + 1);
        holder.SetResourceName(CResourceName("second"));
        EXPECT_EQ(CKeyTable::GetHolderCount(pFirst), before);
        EXPECT_EQ(pFirst->m_pResource != nullptr, kept);
        EXPECT_EQ(CKeyTable::GetHolderCount(pSecond), 1);

        holder.SetResourceName(CResourceName());
        EXPECT_EQ(CKeyTable::GetHolderCount(pSecond), 0);
        EXPECT_EQ(pSecond->m_pResource, nullptr);
    }
}

TEST_F(HolderTest, DestroyingAHolderGivesItsObjectBackAndTheLastOneDeletesIt)
{
    const CKeyEntry* pEntry = Dimm().m_keyTable.FindEntry(CResourceName("FIRST"), 1);
    ASSERT_NE(pEntry, nullptr);
    auto first = std::make_unique<CBmpResourceHolder>();
    auto second = std::make_unique<CBmpResourceHolder>();
    first->SetResourceName(CResourceName("first"));
    second->SetResourceName(CResourceName("first"));
    CBmpResource* pObject = first->GetResourceObject();
    ASSERT_NE(pObject, nullptr);
    EXPECT_EQ(second->GetResourceObject(), pObject);
    EXPECT_EQ(CKeyTable::GetHolderCount(pEntry), 2);
    EXPECT_EQ(pObject->GetRequestCount(), 2);

    // The first holder's request and hold go with it; the object stays.
    first.reset();
    EXPECT_EQ(CKeyTable::GetHolderCount(pEntry), 1);
    EXPECT_EQ(pObject->GetRequestCount(), 1);
    EXPECT_EQ(pEntry->m_pResource, pObject);

    // A holder whose request was already dropped only gives the hold back:
    // the last hold deletes the object.
    pObject->CancelRequest();
    second->m_requested = FALSE;
    second.reset();
    EXPECT_EQ(CKeyTable::GetHolderCount(pEntry), 0);
    EXPECT_EQ(pEntry->m_pResource, nullptr);
}

TEST_F(HolderTest, AHolderWithoutANameLeavesItsObjectAlone)
{
    CBmpResourceHolder owner;
    owner.SetResourceName(CResourceName("second"));
    CBmpResource* pObject = owner.GetResourceObject();
    ASSERT_NE(pObject, nullptr);
    const CKeyEntry* pEntry = pObject->m_pKeyEntry;
    {
        // The object handed over without its name, as a text entry does.
        CBmpResourceHolder borrower;
        borrower.m_pResource = pObject;
    }
    EXPECT_EQ(CKeyTable::GetHolderCount(pEntry), 1);
    EXPECT_EQ(pObject->GetRequestCount(), 1);
    EXPECT_EQ(pEntry->m_pResource, pObject);
}

} // namespace
