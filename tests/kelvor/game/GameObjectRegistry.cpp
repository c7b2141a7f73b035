// The object registry: ids, slots, growth, the check counter, the holds of
// the three threads and their result codes.
#include "game/CGameObjectRegistry.h"
#include "object/CGameObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

using R = CGameObjectRegistry;

// Counts its deletions in a shared counter.
struct CountedObject : CGameObject {
    explicit CountedObject(int* pDeleted = nullptr) : m_pDeleted(pDeleted) {}
    ~CountedObject() override
    {
        if (m_pDeleted != nullptr)
            ++*m_pDeleted;
    }
    int* m_pDeleted;
};

int32_t AddNew(R& cRegistry, int* pDeleted = nullptr)
{
    int32_t nId = -1;
    EXPECT_EQ(cRegistry.Add(&nId, new CountedObject(pDeleted), INFINITE), R::kDone);
    return nId;
}

void DeleteId(R& cRegistry, int32_t nId)
{
    CGameObject* pObject = nullptr;
    ASSERT_EQ(cRegistry.Delete(nId, R::kGameThread, &pObject, INFINITE), R::kDone);
    delete pObject;
}

} // namespace

TEST(GameObjectRegistry, IdsSlotsChecksAndTheirResultCodes)
{
    R cRegistry(100, 10);
    EXPECT_EQ(AddNew(cRegistry), 0x00000000);
    const int32_t nSecond = AddNew(cRegistry);
    EXPECT_EQ(nSecond, 0x00010001);
    EXPECT_EQ(AddNew(cRegistry), 0x00020002);

    // The id is stamped into the object's selector.
    CGameObject* pObject = nullptr;
    ASSERT_EQ(cRegistry.GetShareFast(nSecond, &pObject), R::kDone);
    EXPECT_EQ(pObject->GetAIType().m_instanceId, nSecond);

    DeleteId(cRegistry, nSecond);
    EXPECT_EQ(AddNew(cRegistry), 0x00010003);   // slot 1 again, a new check

    struct Case {
        int32_t id;
        BYTE result;
    };
    const Case cases[] = {
        {0x00010001, R::kStaleId},   // the old id of slot 1
        {0x00020005, R::kStaleId},   // slot 2 holds another check
        {0x00027FFF, R::kBadId},     // no check value
        {-1, R::kBadId},
        {0x00050000, R::kBadId},     // slot beyond the highest index
        {0x00018001, R::kBadId},     // negative check
        {0x00010003, R::kDone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cRegistry.GetShare(c.id, R::kDrawThread, &pObject, INFINITE), c.result) << std::hex << c.id;
        EXPECT_EQ(pObject != nullptr, c.result == R::kDone);
        if (c.result == R::kDone) {
            EXPECT_EQ(cRegistry.ReleaseShare(c.id, R::kDrawThread, INFINITE), R::kDone);
        }
    }
    EXPECT_EQ(cRegistry.FindByCheck(3), 0x00010003);
    EXPECT_EQ(cRegistry.FindByCheck(1), -1);
}

TEST(GameObjectRegistry, ReleasesOfADeletedObjectAreAccepted)
{
    R cRegistry(4, 2);
    const int32_t nId = AddNew(cRegistry);
    CGameObject* pObject = nullptr;
    ASSERT_EQ(cRegistry.GetDeny(nId, R::kGameThread, &pObject, INFINITE), R::kDone);
    DeleteId(cRegistry, nId);
    EXPECT_EQ(cRegistry.GetShare(nId, R::kDrawThread, &pObject, INFINITE), R::kStaleId);
    EXPECT_EQ(cRegistry.ReleaseDeny(nId, R::kGameThread), R::kDone);
    EXPECT_EQ(cRegistry.ReleaseShareFast(nId), R::kDone);
}

TEST(GameObjectRegistry, GrowsByItsGrowthAndClearRestartsTheIds)
{
    int nDeleted = 0;
    R cRegistry(100, 10);
    for (int i = 0; i < 100; ++i)
        AddNew(cRegistry, &nDeleted);
    EXPECT_EQ(cRegistry.m_size, 100);
    EXPECT_EQ(AddNew(cRegistry, &nDeleted), (100 << 16) | 100);
    EXPECT_EQ(cRegistry.m_size, 110);

    cRegistry.Clear();
    EXPECT_EQ(nDeleted, 101);   // Clear deletes what was registered
    EXPECT_EQ(AddNew(cRegistry, &nDeleted), 0);
}

TEST(GameObjectRegistry, TheDestructorDeletesTheRegisteredObjects)
{
    int nDeleted = 0;
    {
        R cRegistry(2, 1);
        AddNew(cRegistry, &nDeleted);
        AddNew(cRegistry, &nDeleted);
        AddNew(cRegistry, &nDeleted);
    }
    EXPECT_EQ(nDeleted, 3);
}

// Ids are reused over a whole game: one long-lived object, then 40,000
// objects added and deleted one after another. Every add succeeds, the
// long-lived id stays valid, a deleted id answers stale, and the ids of the
// registered objects never meet.
TEST(GameObjectRegistry, ChecksWrapAndNeverMeetARegisteredObjectsCheck)
{
    R cRegistry(4, 4);
    const int32_t nLongLived = AddNew(cRegistry);
    std::set<int32_t> live = {nLongLived};
    std::vector<int32_t> kept;   // a few objects that live a while
    CGameObject* pObject = nullptr;
    bool bWrapped = false;   // a check below the one before it
    int16_t nLastCheck = 0;
    for (int i = 0; i < 40000; ++i) {
        int32_t nId = -1;
        ASSERT_EQ(cRegistry.Add(&nId, new CountedObject, INFINITE), R::kDone) << i;
        bWrapped = bWrapped || static_cast<int16_t>(nId & 0xFFFF) < nLastCheck;
        nLastCheck = static_cast<int16_t>(nId & 0xFFFF);
        ASSERT_TRUE(live.insert(nId).second) << std::hex << nId << " twice, at " << std::dec << i;
        if (i % 1000 == 0) {
            kept.push_back(nId);
            continue;
        }
        DeleteId(cRegistry, nId);
        live.erase(nId);
        ASSERT_EQ(cRegistry.GetShareFast(nId, &pObject), R::kStaleId) << i;
        if (i % 1000 == 500 && kept.size() > 3) {
            // A kept one goes: its check may be taken again from now on.
            DeleteId(cRegistry, kept.front());
            live.erase(kept.front());
            kept.erase(kept.begin());
        }
        ASSERT_EQ(cRegistry.GetShareFast(nLongLived, &pObject), R::kDone) << i;
    }
    for (int32_t nId : live) {
        EXPECT_EQ(cRegistry.GetShareFast(nId, &pObject), R::kDone) << std::hex << nId;
        EXPECT_EQ(cRegistry.FindByCheck(static_cast<int16_t>(nId & 0xFFFF)), nId) << std::hex << nId;
    }
    EXPECT_TRUE(bWrapped);
}

// Only when every check value or every slot is taken is the registry full;
// the creator keeps (and deletes) the object it refused.
TEST(GameObjectRegistry, IsFullOnlyWhileEveryCheckIsHeldAndTheCreatorDeletesTheRefusedObject)
{
    // One growth takes the table to its last size: each growth copies the
    // table, and thousands of small ones made this test quadratic.
    R cRegistry(16383, 16383);
    std::vector<int32_t> ids;
    int32_t nId = -1;
    while (ids.size() < 40000) {
        CountedObject* pObject = new CountedObject;
        const BYTE nResult = cRegistry.Add(&nId, pObject, INFINITE);
        if (nResult != R::kDone) {
            EXPECT_EQ(nResult, R::kFull);
            delete pObject;
            break;
        }
        ids.push_back(nId);
    }
    EXPECT_GE(ids.size(), 32000u);
    EXPECT_LE(ids.size(), static_cast<size_t>(R::kMaxCheck));
    int nDeleted = 0;
    CountedObject* pRefused = new CountedObject(&nDeleted);
    EXPECT_EQ(cRegistry.Add(&nId, pRefused, INFINITE), R::kFull);
    EXPECT_EQ(nDeleted, 0);
    // One deleted, one more fits.
    DeleteId(cRegistry, ids[ids.size() / 2]);
    EXPECT_EQ(cRegistry.Add(&nId, pRefused, INFINITE), R::kDone);
    EXPECT_EQ(nDeleted, 0);
    cRegistry.Clear();
    EXPECT_EQ(nDeleted, 1);
}

TEST(GameObjectRegistry, HoldsOfOtherThreadsBlockDeletesAndDenies)
{
    R cRegistry(10, 10);
    const int32_t nId = AddNew(cRegistry);
    CGameObject* pObject = nullptr;

    // Thread 1 holds a share while thread 0 tries.
    std::atomic<int> nStage{0};
    std::thread cDrawing([&] {
        CGameObject* pShared = nullptr;
        EXPECT_EQ(cRegistry.GetShare(nId, R::kDrawThread, &pShared, INFINITE), R::kDone);
        nStage = 1;
        while (nStage.load() != 2)
            std::this_thread::yield();
        EXPECT_EQ(cRegistry.ReleaseShare(nId, R::kDrawThread, INFINITE), R::kDone);
    });
    while (nStage.load() != 1)
        std::this_thread::yield();
    EXPECT_EQ(cRegistry.Delete(nId, R::kGameThread, &pObject, INFINITE), R::kShared);
    EXPECT_EQ(cRegistry.GetDeny(nId, R::kGameThread, &pObject, INFINITE), R::kShared);
    nStage = 2;
    EXPECT_EQ(cRegistry.GetDenyWait(nId, R::kGameThread, &pObject, INFINITE), R::kDone);
    cDrawing.join();
    EXPECT_EQ(cRegistry.ReleaseDeny(nId, R::kGameThread), R::kDone);

    // Thread 1 holds a deny: thread 2 cannot share, thread 0's fast path can.
    nStage = 0;
    std::thread cDenier([&] {
        CGameObject* pDenied = nullptr;
        EXPECT_EQ(cRegistry.GetDeny(nId, R::kDrawThread, &pDenied, INFINITE), R::kDone);
        nStage = 1;
        while (nStage.load() != 2)
            std::this_thread::yield();
        EXPECT_EQ(cRegistry.ReleaseDeny(nId, R::kDrawThread), R::kDone);
    });
    while (nStage.load() != 1)
        std::this_thread::yield();
    std::thread cSearch([&] {
        CGameObject* pShared = nullptr;
        EXPECT_EQ(cRegistry.GetShare(nId, R::kSearchThread, &pShared, INFINITE), R::kDenied);
        EXPECT_EQ(pShared, nullptr);
    });
    cSearch.join();
    EXPECT_EQ(cRegistry.GetShareFast(nId, &pObject), R::kDone);
    nStage = 2;
    cDenier.join();
}

TEST(GameObjectRegistryDeathTest, ReleasingACountOfZeroOrTakingA256thShareIsFatal)
{
    EXPECT_EXIT(
        {
            R cRegistry(2, 1);
            const int32_t nId = AddNew(cRegistry);
            cRegistry.ReleaseShare(nId, R::kDrawThread, INFINITE);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(
        {
            R cRegistry(2, 1);
            const int32_t nId = AddNew(cRegistry);
            CGameObject* pObject = nullptr;
            for (int i = 0; i < 256; ++i)
                cRegistry.GetShare(nId, R::kDrawThread, &pObject, INFINITE);
        },
        ::testing::ExitedWithCode(3), "");
}
