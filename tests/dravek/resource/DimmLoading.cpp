// The resource manager's object table, lists, demand and release, requests,
// purges and the service loop, driven by hand on loose files of the override
// folder. The service loop runs on the test thread.

#include "resource/DkDimm.h"
#include "resource/DkKeyTable.h"
#include "dravek/DravekTestFrame.h"

#include "fixtures/KeyFileWriter.h"
#include "fixtures/LooseFolder.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using fixtures::KeyFileWriter;

// Points at the running fixture's m_hookLog and is null between tests. OnLoaded checks it because
// a resource can exist without a fixture listening.
std::vector<std::string>* g_pHookLog = nullptr;
// Kept outside the objects, since a deleted object can no longer be asked. It counts each
// CountingResource destroyed, including those on a test's stack, and the fixture sets it back to
// 0.
int g_deleted = 0;

// Counts its loaded hooks and reads; can stop the service loop after each
// read, so that one run is one pass.
class CountingResource : public CResource {
public:
    ~CountingResource() override { ++g_deleted; }
    // The names are appended in the order in which loads complete, which is how the priority test
    // sees the order of service.
    void OnLoaded() override
    {
        ++m_hooks;
        if (g_pHookLog != nullptr)
            g_pHookLog->push_back((LPCSTR)GetResourceName().GetString());
    }
    // Asked once per loose-file read.
    int32_t GetFileHeaderSize() override
    {
        ++m_reads;
        // The manager calls this in the middle of a read, which makes it a place to raise the stop
        // flag. The pass under way still finishes, and the loop ends before starting another.
        if (m_stopAfterRead && g_pDravek != nullptr)
            g_pDravek->m_dimm.m_stop.store(1);
        // No header: the tests expect the whole file to come back as data.
        return 0;
    }
    int m_hooks = 0;
    int m_reads = 0;
    // Off by default, so that one run serves all that is queued.
    bool m_stopAfterRead = false;
};

// A frame that knows a single resource type, 1006 with the extension SPL, and hands the manager
// CountingResource objects. Both directions of the mapping must agree, since files are found by
// extension and entries by number.
class LoaderFrame : public dravektest::TestFrame {
public:
    USHORT GetResourceType(const CString& sExtension) override
    {
        // The comparison ignores case because the override files are written with ".spl".
        return sExtension.CompareNoCase("SPL") == 0 ? 1006 : 0;
    }
    void GetResourceExtension(USHORT nType, CString& sExtension) override
    {
        sExtension = nType == 1006 ? "SPL" : "RES";
    }
    // Each object is made with new and leaves through ReleaseResourceObject, which deletes it when
    // its last user gives it back. The cast in Get relies on no other class being created here.
    CResource* CreateResourceObject(USHORT /*nType*/) override
    {
        ++m_created;
        return new CountingResource();
    }
    int m_created = 0;
};

// Builds test data in which misplaced bytes show. i * 7 alone would repeat every 256 bytes; the i
// / 251 term shifts it, so offset 0 holds 0 while offset 256 holds (1792 + 1) & 0xFF = 1.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

class DimmTest : public ::testing::Test {
protected:
    // Members are set up in the order of their declaration, not of this list: the temporary folder
    // is entered before the frame and its manager exist, and m_dimm is only a reference to the
    // frame's manager.
    DimmTest() : m_dir(true), m_dimm(m_frame.m_dimm), m_override((m_dir / "override"))
    {
        g_deleted = 0;
        g_pHookLog = &m_hookLog;
    }
    // Runs before the members are destroyed, so no hook can write to m_hookLog after it is gone.
    ~DimmTest() override { g_pHookLog = nullptr; }

    // Key file with one entry whose file is missing, and the files given.
    void Load(const std::vector<std::pair<std::string, std::string>>& files)
    {
        // A failing ASSERT here leaves only Load, not the calling test, which then goes on with a
        // half-prepared manager.
        for (const auto& f : files)
            ASSERT_TRUE(m_override.AddFile(f.first + ".spl", f.second));
        // GONE gives the tests a resource that has a valid key entry and can be handed out as an
        // object, but fails when it is read.
        m_dir.WriteFile("Dravek.key",
                        KeyFileWriter().AddResource("GONE", 1006, KeyFileWriter::FolderLocator(0)).Bytes());
        ASSERT_TRUE(m_dimm.AddIndexedFolder(".\\override\\", FALSE));
        ASSERT_TRUE(m_dimm.LoadKeyTable(".\\Dravek.key"));
        // Far above what the tests load, so that nothing is purged unless a test lowers the budget
        // itself.
        m_dimm.SetMemoryBudget(100000000);
    }
    CountingResource* Get(const char* name)
    {
        // Each call counts as one more user of the object, so every Get needs its own
        // ReleaseResourceObject.
        auto* p = static_cast<CountingResource*>(m_dimm.GetResourceObject(CResourceName(name), 1006));
        // ASSERT cannot be used in a function that returns a value; a caller that needs a valid
        // pointer checks again.
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    std::string Data(CResource* p) const
    {
        // No data gives an empty string. The length comes from m_size, so zero bytes within the
        // data are kept.
        return p->m_pData == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(p->m_pData), p->m_size);
    }
    void Service()
    {
        // An earlier run may have ended by setting the flag, which would stop this one at once.
        m_dimm.m_stop.store(0);
        m_dimm.ServiceLoop();
    }

    // The order matters at the end too: the frame with its manager is destroyed before the folder
    // that holds its files.
    fixtures::TempFolder m_dir;
    LoaderFrame m_frame;
    CDimm& m_dimm;
    fixtures::LooseFolder m_override;
    std::vector<std::string> m_hookLog;
};

TEST_F(DimmTest, ObjectTableHandsOutOneObjectPerEntry)
{
    Load({{"SPWI101", "abc"}});
    CResource* a = Get("spwi101");
    CResource* b = Get("SPWI101");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(m_frame.m_created, 1);
    // An empty name and an unknown one both give null, and the unchanged m_created shows that no
    // object is made on the way.
    EXPECT_EQ(m_dimm.GetResourceObject(CResourceName(), 1006), nullptr);
    EXPECT_EQ(m_dimm.GetResourceObject(CResourceName("NOPE"), 1006), nullptr);
    EXPECT_EQ(m_frame.m_created, 1);
    // The location is in the bits from 20 up, as in the 5u << 20 used further down: here it is
    // 0xFFF, with the low 20 bits zero.
    EXPECT_EQ(m_dimm.GetResourceLocator(CResourceName("SPWI101"), 1006), 0xFFF00000u);

    ASSERT_NE(m_dimm.Demand(a), nullptr);
    m_dimm.Release(a);
    // a and b are the same object with two users. The first release must leave it alive; the
    // second deletes it.
    m_dimm.ReleaseResourceObject(a);
    EXPECT_EQ(g_deleted, 0);
    m_dimm.ReleaseResourceObject(b);
    EXPECT_EQ(g_deleted, 1);
    // Deleting unloaded it first.
    EXPECT_EQ(m_dimm.m_allocatedBytes, 0u);
    EXPECT_TRUE(m_dimm.m_freedList.IsEmpty());
    m_dimm.ReleaseResourceObject(nullptr);
}

TEST_F(DimmTest, LoadAndUnloadCyclesGiveEveryByteBack)
{
    // Sizes around the end marker's four bytes; "GONE" has no file at all.
    Load({{"S0", ""}, {"S1", "a"}, {"S3", "abc"}, {"S4", "abcd"}, {"S5", "abcde"}, {"S9", Pattern(70000)}});
    const char* names[] = {"S0", "S1", "S3", "S4", "S5", "S9", "GONE"};
    uint32_t start = m_dimm.m_allocatedBytes;
    for (int cycle = 0; cycle < 3; ++cycle) {
        for (const char* name : names) {
            SCOPED_TRACE(name);
            CountingResource* p = Get(name);
            ASSERT_NE(p, nullptr);
            void* data = m_dimm.Demand(p);
            // An empty file counts as a failed load, just as a missing one does.
            if (std::strcmp(name, "S0") == 0 || std::strcmp(name, "GONE") == 0) {
                EXPECT_EQ(data, nullptr);
            } else {
                ASSERT_NE(data, nullptr);
                EXPECT_EQ(p->m_flags & CResource::FlagResident, CResource::FlagResident);
                // The end marker is put into a buffer before the read, and for S4 it covers
                // exactly the file's four bytes, so it must have been overwritten. Looking at four
                // bytes is within bounds even for S1, whose buffer has eight bytes more than its
                // data.
                EXPECT_EQ(std::string(static_cast<const char*>(data), 4).find("Quon"), std::string::npos);
                EXPECT_EQ(p->m_hooks, 1); // a new object each cycle
            }
            // A demand that returned null is released as well, so that demands and releases stay
            // paired.
            m_dimm.Release(p);
            if (data != nullptr) {
                EXPECT_EQ(p->m_pList, &m_dimm.m_freedList);
            }
            // Cycles 0 and 2 unload the resource directly, cycle 1 goes through the purge of the
            // freed list. Both ways must bring the byte counts back to the start.
            if (cycle % 2 == 0)
                m_dimm.Unload(p, TRUE, FALSE);
            else
                m_dimm.PurgeFreedList(0xFFFFFFF0u);
            m_dimm.ReleaseResourceObject(p);
        }
        EXPECT_EQ(m_dimm.m_allocatedBytes, start);
        EXPECT_EQ(m_dimm.m_demandedBytes, 0u);
    }
}

TEST_F(DimmTest, EndMarkerOnlyInBuffersOfFourBytesOrMore)
{
    CResource small;
    CResource large;
    small.m_size = 3;
    large.m_size = 10;
    ASSERT_TRUE(m_dimm.AllocateData(&small, 3));
    ASSERT_TRUE(m_dimm.AllocateData(&large, 10));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(small.m_pData), 3), std::string(3, '\0'));
    // The marker takes the last four bytes of the size asked for, so for 10 bytes it sits at
    // offsets 6 to 9. Three bytes have no room for it and stay zero.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(large.m_pData) + 6, 4), "Quon");
    // Each buffer is counted with eight bytes on top of its size: 3 + 8 = 11 and 10 + 8 = 18.
    EXPECT_EQ(m_dimm.m_allocatedBytes, 11u + 18u);
    m_dimm.FreeData(&small);
    m_dimm.FreeData(&large);
    EXPECT_EQ(m_dimm.m_allocatedBytes, 0u);
}

TEST_F(DimmTest, DemandOfResidentDataClearsBusyUnlessAServiceHoldIsHeld)
{
    Load({{"AA", "abcdef"}});
    CountingResource* p = Get("AA");
    // This first demand is kept until the end of the test, so the data stay resident while the
    // loop demands and releases them again.
    ASSERT_NE(m_dimm.Demand(p), nullptr);
    for (int holds : {0, 1}) {
        SCOPED_TRACE(holds);
        if (holds)
            m_dimm.HoldService();
        ASSERT_NE(m_dimm.Demand(p), nullptr); // resident: nothing read
        // Without a hold the demand leaves the busy count at 0. With one it must leave the hold's
        // 1 alone, or the service loop could start despite the hold.
        EXPECT_EQ(m_dimm.m_busy.load(), holds);
        m_dimm.Release(p);
    }
    EXPECT_EQ(p->m_reads, 1);
    // Returns 1 only for the release that ends the last hold. With none left it returns 0 and the
    // count does not go below zero.
    EXPECT_EQ(m_dimm.ReleaseServiceHold(), 1);
    EXPECT_EQ(m_dimm.m_busy.load(), 0);
    EXPECT_EQ(m_dimm.ReleaseServiceHold(), 0);
    m_dimm.Release(p);
    m_dimm.ReleaseResourceObject(p);
}

TEST_F(DimmTest, AServiceHoldKeepsTheLoopFromStarting)
{
    Load({{"AA", "abc"}});
    CountingResource* p = Get("AA");
    m_dimm.Request(p);
    EXPECT_EQ(m_dimm.HoldService(), 1);
    m_dimm.HoldService();
    // With two holds the loop returns at once and the request stays queued, so the later run can
    // still serve it.
    Service();
    EXPECT_EQ(p->m_reads, 0);
    EXPECT_EQ(m_dimm.GetRequestCount(-1), 1);
    EXPECT_EQ(m_dimm.ReleaseServiceHold(), 0);
    EXPECT_EQ(m_dimm.ReleaseServiceHold(), 1);
    Service();
    EXPECT_EQ(Data(p), "abc");
    EXPECT_EQ(p->m_pList, &m_dimm.m_residentLow);
    EXPECT_FALSE(m_dimm.HasRequests(-1));
    m_dimm.CancelRequest(p);
    m_dimm.ReleaseResourceObject(p);
}

TEST_F(DimmTest, RequestsStartByPriorityThenInRequestOrder)
{
    Load({{"LOW1", "1"}, {"LOW2", "22"}, {"HIGH", "333"}, {"MED", "4444"}});
    CountingResource* low1 = Get("LOW1");
    CountingResource* low2 = Get("LOW2");
    CountingResource* high = Get("HIGH");
    CountingResource* med = Get("MED");
    m_dimm.Request(low1);
    m_dimm.Request(low2);
    // Set before the request, so this one goes straight to the high list. MED is queued first and
    // moved afterwards, which covers the other way.
    high->SetPriority(2);
    m_dimm.Request(high);
    m_dimm.Request(med);
    // A priority moves a queued request to the tail of the new list; 5 is Low.
    m_dimm.SetPriority(med, 1);
    EXPECT_EQ(m_dimm.GetRequestCount(1), 1);
    // An index from 0 to 2 counts one list, while -1 counts all three: 2 low, 1 medium and 1 high
    // make 4.
    EXPECT_EQ(m_dimm.GetRequestCount(0), 2);
    EXPECT_EQ(m_dimm.GetRequestCount(-1), 4);
    Service();
    EXPECT_EQ(m_hookLog, (std::vector<std::string>{"HIGH", "MED", "LOW1", "LOW2"}));
    EXPECT_EQ(high->m_pList, &m_dimm.m_residentHigh);
    EXPECT_EQ(med->m_pList, &m_dimm.m_residentMedium);
    // Outside 0 to 2, so it is taken as 0. For a loaded resource the change moves it between the
    // resident lists.
    m_dimm.SetPriority(high, 5);
    EXPECT_EQ(high->GetPriority(), 0);
    EXPECT_EQ(high->m_pList, &m_dimm.m_residentLow);
    EXPECT_EQ(m_dimm.m_busy.load(), 0);
    for (CountingResource* p : {low1, low2, high, med}) {
        m_dimm.CancelRequest(p);
        EXPECT_EQ(p->m_pList, &m_dimm.m_freedList);
        m_dimm.ReleaseResourceObject(p);
    }
}

TEST_F(DimmTest, ChangeRequestPriorityMovesTheHeadsOfAList)
{
    Load({{"AA", "1"}, {"BB", "2"}, {"CC", "3"}});
    CountingResource* ps[] = {Get("AA"), Get("BB"), Get("CC")};
    for (CountingResource* p : ps)
        m_dimm.Request(p);
    // Moves two requests from the low to the high list. They are taken from the head, so AA and BB
    // go in their order and CC stays.
    m_dimm.ChangeRequestPriority(0, 2, 2);
    EXPECT_EQ(m_dimm.GetRequestCount(2), 2);
    EXPECT_EQ(m_dimm.m_requestHigh.GetHead(), ps[0]);
    EXPECT_EQ(m_dimm.m_requestLow.GetHead(), ps[2]);
    // 3 is not a priority. The exit happens in a child process, so the lists here stay as they
    // were for the cleanup below.
    EXPECT_EXIT(m_dimm.ChangeRequestPriority(3, 0, 1), ::testing::ExitedWithCode(3), "");
    for (CountingResource* p : ps) {
        m_dimm.CancelRequest(p);
        EXPECT_EQ(p->m_pList, nullptr); // never loaded: on no list
        m_dimm.ReleaseResourceObject(p);
    }
}

TEST_F(DimmTest, ALargeRequestIsReadInPassesAndANewRunContinuesIt)
{
    const std::string bytes = Pattern(1000000);
    Load({{"BIG", bytes}});
    CountingResource* p = Get("BIG");
    p->m_stopAfterRead = true; // each run ends after one pass
    m_dimm.Request(p);
    // One pass reads at most 310048 bytes, and these are the running sums. The fourth pass reads
    // what is left, 1000000 - 930144 = 69856.
    const uint32_t progress[] = {310048, 620096, 930144};
    for (uint32_t expected : progress) {
        Service();
        EXPECT_EQ(m_dimm.m_pSliceResource, p);
        EXPECT_EQ(m_dimm.m_sliceProgress, expected);
        // Until the last pass the resource is marked partial and not resident, and its loaded hook
        // has not run, so nobody may take the data as complete.
        EXPECT_EQ(p->m_flags & (CResource::FlagPartial | CResource::FlagResident), CResource::FlagPartial);
        EXPECT_EQ(p->m_hooks, 0);
    }
    Service();
    EXPECT_EQ(m_dimm.m_pSliceResource, nullptr);
    // After the end the field holds the size of the last pass and not the total, so it means
    // progress only while m_pSliceResource is set.
    EXPECT_EQ(m_dimm.m_sliceProgress, 69856u);
    EXPECT_EQ(p->m_reads, 4);
    EXPECT_EQ(p->m_flags & (CResource::FlagPartial | CResource::FlagResident), CResource::FlagResident);
    EXPECT_EQ(p->m_hooks, 1);
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of a million
    // characters.
    EXPECT_TRUE(Data(p) == bytes);
    m_dimm.CancelRequest(p);
    m_dimm.ReleaseResourceObject(p);
}

TEST_F(DimmTest, ADemandFinishesAHalfReadResource)
{
    const std::string bytes = Pattern(500000);
    Load({{"BIG", bytes}});
    CountingResource* p = Get("BIG");
    p->m_stopAfterRead = true;
    m_dimm.Request(p);
    Service();
    ASSERT_EQ(m_dimm.m_sliceProgress, 310048u);
    // The demand reads the remaining 500000 - 310048 = 189952 bytes itself, on the calling thread,
    // and keeps the part already read.
    void* data = m_dimm.Demand(p);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(std::string(static_cast<const char*>(data), bytes.size()) == bytes);
    EXPECT_EQ(p->m_flags & (CResource::FlagPartial | CResource::FlagResident), CResource::FlagResident);
    EXPECT_EQ(m_dimm.m_pSliceResource, nullptr);
    EXPECT_EQ(m_dimm.m_pDemandTarget, nullptr);
    // The reads of this resource raise the stop flag, yet it must be down again after the demand
    // so that the service loop can run.
    EXPECT_EQ(m_dimm.m_stop.load(), 0);
    EXPECT_EQ(m_dimm.m_busy.load(), 0);
    EXPECT_EQ(p->m_hooks, 1);
    // Demanded bytes count the data size alone, without the eight extra bytes that
    // m_allocatedBytes includes.
    EXPECT_EQ(m_dimm.m_demandedBytes, 500000u);
    m_dimm.Release(p);
    // The resource is both demanded and requested, and it reaches the freed list only when both
    // have been given back.
    m_dimm.CancelRequest(p);
    EXPECT_EQ(p->m_pList, &m_dimm.m_freedList);
    m_dimm.ReleaseResourceObject(p);
}

TEST_F(DimmTest, UnloadingTheSliceResourceForgetsItAndTheNextRunGoesOn)
{
    Load({{"BIG", Pattern(400000)}, {"NEXT", "next"}});
    CountingResource* big = Get("BIG");
    CountingResource* next = Get("NEXT");
    big->m_stopAfterRead = true;
    m_dimm.Request(big);
    Service();
    ASSERT_EQ(m_dimm.m_pSliceResource, big);
    m_dimm.Request(next);
    // Unloading in this way also drops the request, so the loop does not start BIG again and it
    // can be given back without a CancelRequest. A purge by MakeRoom differs: there the request is
    // kept and queued again.
    m_dimm.Unload(big, TRUE, FALSE);
    EXPECT_EQ(m_dimm.m_pSliceResource, nullptr);
    EXPECT_EQ(m_dimm.m_sliceProgress, 0u);
    EXPECT_EQ(m_dimm.m_pServiceTarget, nullptr);
    EXPECT_EQ(big->m_pData, nullptr);
    EXPECT_EQ(big->m_requestCount, 0);
    Service();
    EXPECT_EQ(Data(next), "next");
    EXPECT_EQ(big->m_reads, 1);
    m_dimm.CancelRequest(next);
    m_dimm.ReleaseResourceObject(big);
    m_dimm.ReleaseResourceObject(next);
    EXPECT_EQ(m_dimm.m_allocatedBytes, 0u);
}

// The buffers of reads are not cleared ahead of the read. A slice read whose
// file is replaced, renamed or deleted through the file calls between two
// passes reads on from what the name holds then; a read that comes back
// short leaves the rest of the buffer cleared with the end marker in place,
// even in a reused buffer that held other bytes.
TEST_F(DimmTest, ASliceReadFollowsItsFileAndAShortReadLeavesTheRestCleared)
{
    const size_t size = 700000;
    const std::string first = Pattern(size);
    const std::string second(size, 'n');
    // Each case changes the file between the first and second pass. replaced tells the checks
    // whether there is still something to read under the old name.
    struct Case {
        const char* what;
        bool replaced; // else only gone
        void (*change)(CDimm&, const std::string&);
    } cases[] = {
        {"replaced", true,
         [](CDimm& dimm, const std::string& bytes) {
             ASSERT_TRUE(DeleteFileA(".\\override\\BIG.spl"));
             ASSERT_TRUE(dimm.WriteFileToFolder(".\\override\\", "BIG.spl", bytes.data(),
                                                static_cast<uint32_t>(bytes.size())));
         }},
        {"renamed", false,
         [](CDimm&, const std::string&) { ASSERT_TRUE(MoveFileA(".\\override\\BIG.spl", ".\\override\\OLD.spl")); }},
        {"deleted", false, [](CDimm&, const std::string&) { ASSERT_TRUE(DeleteFileA(".\\override\\BIG.spl")); }},
    };
    // OTHER has the same size as BIG, so its buffer, full of 0xAB, is a fit for BIG's read. Stale
    // bytes would then show up in the part that was not read.
    Load({{"BIG", first}, {"OTHER", std::string(size, '\xAB')}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A buffer full of other bytes goes back to the spare buffers first.
        CountingResource* other = Get("OTHER");
        ASSERT_NE(m_dimm.Demand(other), nullptr);
        m_dimm.Release(other);
        m_dimm.Unload(other, TRUE, FALSE);
        m_dimm.ReleaseResourceObject(other);

        CountingResource* p = Get("BIG");
        p->m_stopAfterRead = true;
        m_dimm.Request(p);
        Service();
        ASSERT_EQ(m_dimm.m_sliceProgress, 310048u);
        c.change(m_dimm, second);
        // Two passes finish the replaced file, 310048 and then 79904 bytes. The extra run shows
        // that a further one does no harm.
        for (int pass = 0; pass < 3; ++pass)
            Service();
        const std::string data = Data(p);
        ASSERT_EQ(data.size(), size);
        EXPECT_TRUE(data.compare(0, 310048, first, 0, 310048) == 0);
        if (c.replaced) {
            EXPECT_EQ(p->m_flags & CResource::FlagResident, CResource::FlagResident);
            // The read goes on at the same offset in the new file, so the data join the first
            // 310048 bytes of the old one to the rest of the new one.
            EXPECT_TRUE(data.compare(310048, std::string::npos, second, 310048, std::string::npos) == 0);
        } else {
            // Nothing more to read: still partly read, the rest as cleared.
            EXPECT_EQ(p->m_flags & CResource::FlagPartial, CResource::FlagPartial);
            // From the point where reading stopped, the first byte that is not zero must be the
            // start of the end marker, at 699996.
            EXPECT_EQ(data.find_first_not_of('\0', 310048), size - 4);
            EXPECT_EQ(data.substr(size - 4), "Quon");
        }
        // The byte just after the data lies in the eight extra bytes of the buffer and must stay
        // zero.
        EXPECT_EQ(p->m_pData[size], 0);
        m_dimm.CancelRequest(p);
        m_dimm.Unload(p, TRUE, FALSE);
        m_dimm.ReleaseResourceObject(p);
        // Puts the original file back, since each case has replaced, renamed or deleted it.
        m_override.AddFile("BIG.spl", first);
    }
}

// The file of a slice read stays open only while the read goes on: it is
// closed when the read ends and when the resource is unloaded half read.
TEST_F(DimmTest, TheFileOfASliceReadIsClosedWhenTheReadEndsOrIsDropped)
{
    // Counts the open descriptors through Linux's /proc. The listing's own descriptor is included
    // each time, so only differences between two counts mean something.
    auto openFiles = [] {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            (void)entry;
            ++n;
        }
        return n;
    };
    Load({{"BIG", Pattern(700000)}});
    const size_t before = openFiles();
    CountingResource* p = Get("BIG");
    p->m_stopAfterRead = true;

    m_dimm.Request(p);
    Service();
    ASSERT_EQ(m_dimm.m_pSliceResource, p);
    EXPECT_EQ(openFiles(), before + 1);
    m_dimm.Unload(p, TRUE, FALSE);
    EXPECT_EQ(openFiles(), before);

    // The unload dropped the request, so the resource has to be asked for again and the read
    // starts afresh. 700000 bytes take three passes.
    m_dimm.Request(p);
    for (int pass = 0; pass < 3; ++pass)
        Service();
    EXPECT_EQ(p->m_flags & CResource::FlagResident, CResource::FlagResident);
    EXPECT_EQ(openFiles(), before);
    m_dimm.CancelRequest(p);
    m_dimm.ReleaseResourceObject(p);
}

TEST_F(DimmTest, CancelledResidentResourceWaitsOnTheFreedListUntilRequestedAgain)
{
    Load({{"AA", "abcdef"}});
    CountingResource* p = Get("AA");
    m_dimm.Request(p);
    Service();
    ASSERT_EQ(p->m_reads, 1);
    m_dimm.CancelRequest(p);
    EXPECT_EQ(p->m_pList, &m_dimm.m_freedList);
    EXPECT_NE(p->m_flags & CResource::FlagFreed, 0u);
    m_dimm.CancelRequest(p); // none left: nothing changes
    EXPECT_EQ(p->m_requestCount, 0);
    EXPECT_EQ(p->m_pList, &m_dimm.m_freedList);
    // The data are still there, so the request takes the resource off the freed list and straight
    // to a resident list. Nothing is queued, and the read count stays at 1.
    m_dimm.Request(p);
    EXPECT_EQ(p->m_pList, &m_dimm.m_residentLow);
    EXPECT_EQ(p->m_flags & CResource::FlagFreed, 0u);
    EXPECT_FALSE(m_dimm.HasRequests(-1));
    Service();
    EXPECT_EQ(p->m_reads, 1);
    EXPECT_EQ(Data(p), "abcdef");
    m_dimm.CancelRequest(p);
    m_dimm.ReleaseResourceObject(p);
}

TEST_F(DimmTest, RequestsThatCannotBeReadLeaveTheirList)
{
    Load({{"EMPTY", ""}});
    CountingResource* missing = Get("GONE");
    CountingResource* empty = Get("EMPTY");
    // A location between the archive count and 0xFDF is never read.
    CountingResource invalid;
    invalid.m_locator = 5u << 20;
    for (CResource* p : std::vector<CResource*>{missing, empty, &invalid})
        m_dimm.Request(p);
    // A request is queued without a look at whether it can be read; that shows only when the loop
    // tries.
    EXPECT_EQ(m_dimm.GetRequestCount(0), 3);
    Service(); // would turn without end on a request left at the head
    EXPECT_FALSE(m_dimm.HasRequests(-1));
    EXPECT_EQ(missing->m_pData, nullptr);
    EXPECT_EQ(m_dimm.m_busy.load(), 0);
    // Leaving the list does not take back the request itself, so each one is still cancelled.
    for (CResource* p : std::vector<CResource*>{missing, empty, &invalid})
        m_dimm.CancelRequest(p);
    EXPECT_EQ(m_dimm.Demand(missing), nullptr);
    m_dimm.Release(missing);
    m_dimm.ReleaseResourceObject(missing);
    m_dimm.ReleaseResourceObject(empty);
}

// A caller that requests a resource whose file is missing, demands it in
// vain and gives it back without a release: the object is deleted, and no
// list may keep it (the manager walks its lists when it ends).
TEST_F(DimmTest, AnObjectGivenBackAfterAFailedDemandLeavesEveryList)
{
    Load({});
    CountingResource* missing = Get("GONE");
    missing->Request();
    EXPECT_EQ(missing->Demand(), nullptr);
    missing->CancelRequest();
    // Taken just before the call, so the check below sees the effect of this one release.
    const int nDeleted = g_deleted;
    m_dimm.ReleaseResourceObject(missing);
    EXPECT_EQ(g_deleted, nDeleted + 1);
    EXPECT_EQ(m_dimm.GetRequestCount(0), 0);
    EXPECT_FALSE(m_dimm.HasRequests(-1));
    m_dimm.ClearLists(); // reads every listed object: the sanitizer sees a deleted one
}

TEST_F(DimmTest, MakeRoomPurgesFreedThenLowAndMediumButNeverHigh)
{
    const std::string bytes = Pattern(100000);
    Load({{"FREED", bytes}, {"HELD", bytes}, {"LOW", bytes}, {"MED", bytes}, {"HIGH", bytes}});
    CountingResource* freed = Get("FREED");
    CountingResource* held = Get("HELD");
    CountingResource* low = Get("LOW");
    CountingResource* med = Get("MED");
    CountingResource* high = Get("HIGH");
    m_dimm.SetPriority(med, 1);
    m_dimm.SetPriority(high, 2);
    for (CountingResource* p : {freed, held, low, med, high})
        m_dimm.Request(p);
    Service();
    m_dimm.CancelRequest(freed);
    m_dimm.CancelRequest(held);
    // The demand leaves the resource on the freed list, so the purge has to skip listed resources
    // that are in use.
    ASSERT_NE(m_dimm.Demand(held), nullptr); // demanded again on the freed list
    ASSERT_EQ(held->m_pList, &m_dimm.m_freedList);

    m_dimm.SetMemoryBudget(50000);
    // Five resources of 100008 bytes are loaded. Purging three leaves 200016, still above 50000,
    // because a demanded resource and a high one may not go; hence the FALSE.
    EXPECT_FALSE(m_dimm.MakeRoom());
    EXPECT_EQ(freed->m_pData, nullptr);
    // FREED has no request left, so it ends on no list, unlike LOW and MED, which go back to their
    // request lists.
    EXPECT_EQ(freed->m_pList, nullptr);
    EXPECT_NE(held->m_pData, nullptr);
    // Unloaded but still requested: queued again to be read.
    EXPECT_EQ(low->m_pData, nullptr);
    EXPECT_EQ(low->m_pList, &m_dimm.m_requestLow);
    EXPECT_EQ(med->m_pList, &m_dimm.m_requestMedium);
    EXPECT_NE(high->m_pData, nullptr);
    EXPECT_EQ(high->m_pList, &m_dimm.m_residentHigh);
    EXPECT_EQ(m_dimm.m_allocatedBytes, 2u * (100000u + 8u));
    // Over budget: the loop starts nothing and the thread is not resumed.
    Service();
    EXPECT_EQ(low->m_pData, nullptr);
    EXPECT_FALSE(m_dimm.ResumeServiceThread());

    m_dimm.Release(held);
    for (CountingResource* p : {low, med, high})
        m_dimm.CancelRequest(p);
    for (CountingResource* p : {freed, held, low, med, high})
        m_dimm.ReleaseResourceObject(p);
    EXPECT_EQ(m_dimm.m_allocatedBytes, 0u);
}

TEST_F(DimmTest, LoadFromFileIsOutsideTheBudget)
{
    m_dir.WriteFile("shot.bmp", "pixels");
    m_dir.WriteFile("empty.bmp", "");
    CountingResource p;
    EXPECT_FALSE(m_dimm.LoadFromFile(&p, ".\\missing.bmp"));
    EXPECT_FALSE(m_dimm.LoadFromFile(&p, ".\\empty.bmp"));
    // Starts at a value no load here gives, so the 0 after a failure must have been written by the
    // call.
    uint32_t nRead = 99;
    EXPECT_FALSE(m_dimm.LoadFromFile(&p, ".\\missing.bmp", &nRead));
    EXPECT_EQ(nRead, 0u);
    ASSERT_TRUE(m_dimm.LoadFromFile(&p, ".\\shot.bmp", &nRead));
    EXPECT_EQ(nRead, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p.m_pData), 6), "pixels");
    EXPECT_EQ(p.m_hooks, 1);
    // The size stays 0, so Data() would return nothing for such a resource. The test reads the
    // buffer directly, with the length from nRead.
    EXPECT_EQ(p.m_size, 0u);
    EXPECT_EQ(m_dimm.m_allocatedBytes, 0u);
    // A second load gives the first buffer back.
    ASSERT_TRUE(m_dimm.LoadFromFile(&p, ".\\shot.bmp"));
    // The buffer was never counted, so freeing it must not subtract anything: the unsigned count
    // would wrap around below 0.
    m_dimm.Unload(&p, TRUE, FALSE);
    EXPECT_EQ(p.m_pData, nullptr);
    EXPECT_EQ(m_dimm.m_allocatedBytes, 0u);
}

} // namespace
