// The remote object array: pairs, control changes and their buffer.
#include "app/CKelvorDravek.h"
#include "game/CGameObjectRegistry.h"
#include "object/CGameObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A frame whose transport says what the test sets, and the program-wide
// registry pointed at a registry of the test's own.
class RemoteObjectArray : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<CKelvorDravek>();
        m_pSavedRegistry = g_pObjectRegistry;
        g_pObjectRegistry = &m_registry;
    }
    void TearDown() override
    {
        g_pObjectRegistry = m_pSavedRegistry;
        m_app.reset();
    }
    void BeHost()
    {
        m_app->m_network.m_sessionActive = TRUE;
        m_app->m_network.m_isHost = TRUE;
    }

    std::unique_ptr<CKelvorDravek> m_app;
    CGameObjectRegistry m_registry{10, 10};
    CGameObjectRegistry* m_pSavedRegistry = nullptr;
};

} // namespace

TEST_F(RemoteObjectArray, FindAndAddKeepOnePairPerOwnerAndRemoteId)
{
    CGameRemoteObjectArray cArray(4);
    int32_t nLocal = -1;
    EXPECT_FALSE(cArray.Find(7, 0x00090001, nLocal));   // slot 9 is beyond the 4 buckets
    EXPECT_EQ(cArray.m_bucketCount, 4);

    EXPECT_TRUE(cArray.Add(7, 0x00010002, 0x00000005, FALSE));
    EXPECT_FALSE(cArray.Add(7, 0x00010002, 0x00000005, FALSE));
    ASSERT_TRUE(cArray.Find(7, 0x00010002, nLocal));
    EXPECT_EQ(nLocal, 5);
    int nPairs = 0;
    for (auto* p = cArray.m_buckets[1]; p != nullptr; p = p->m_next)
        ++nPairs;
    EXPECT_EQ(nPairs, 1);

    EXPECT_TRUE(cArray.Add(8, 0x00090000, 6, FALSE));   // grows to slot 9
    EXPECT_EQ(cArray.m_bucketCount, 10);
    // The highest slot a remote id can name still has its bucket, and the
    // pairs before it stay.
    EXPECT_TRUE(cArray.Add(9, static_cast<int32_t>(0xFFFF0001u), 8, FALSE));
    EXPECT_EQ(cArray.m_bucketCount, 0x8000);
    ASSERT_TRUE(cArray.Find(9, static_cast<int32_t>(0xFFFF0001u), nLocal));
    EXPECT_EQ(nLocal, 8);
    ASSERT_TRUE(cArray.Find(8, 0x00090000, nLocal));
    EXPECT_EQ(nLocal, 6);
    cArray.RemoveLocalId(8);
    cArray.RemoveLocalId(5);
    EXPECT_FALSE(cArray.Find(7, 0x00010002, nLocal));
}

TEST_F(RemoteObjectArray, ChangeControlOfAnUnknownPairDoesNothing)
{
    BeHost();
    CGameRemoteObjectArray cArray(100);
    EXPECT_FALSE(cArray.ChangeControl(7, 0x00010002, 9, 0x00030004, 0));
    EXPECT_EQ(cArray.m_pendingCount, 0);
    BYTE* pBuffer = nullptr;
    DWORD nSize = 0;
    EXPECT_FALSE(cArray.MarshalControlChanges(pBuffer, nSize));
}

TEST_F(RemoteObjectArray, TheHostMarshalsItsPendingChangesAndClearsThem)
{
    BeHost();
    CGameRemoteObjectArray cArray(100);
    m_registry.m_pRemoteArray = &cArray;
    int32_t nId = -1;
    CGameObject* pObject = new CGameObject;
    ASSERT_EQ(m_registry.Add(&nId, pObject, INFINITE), CGameObjectRegistry::kDone);
    ASSERT_TRUE(cArray.Add(7, 0x00010002, nId, FALSE));

    EXPECT_TRUE(cArray.ChangeControl(7, 0x00010002, 9, 0x00030004, 0));
    EXPECT_EQ(pObject->m_controllingPlayer, 9);   // stamped with the new pair
    EXPECT_EQ(pObject->m_remoteId, 0x00030004);
    EXPECT_EQ(cArray.m_pendingCount, 1);

    BYTE* pBuffer = nullptr;
    DWORD nSize = 0;
    ASSERT_TRUE(cArray.MarshalControlChanges(pBuffer, nSize));
    const std::vector<BYTE> expected = {0x00, 0x00, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01,
                                        0x00, 0x09, 0x00, 0x00, 0x00, 0x04, 0x00, 0x03, 0x00, 0x00};
    EXPECT_EQ(std::vector<BYTE>(pBuffer, pBuffer + nSize), expected);
    delete[] pBuffer;
    EXPECT_EQ(cArray.m_pendingCount, 0);
    EXPECT_EQ(cArray.m_pendingHead, nullptr);

    // Area entries alone are not worth a message.
    cArray.m_areaEntryCount = 1;
    EXPECT_FALSE(cArray.MarshalControlChanges(pBuffer, nSize));
    m_registry.m_pRemoteArray = nullptr;
}

TEST_F(RemoteObjectArray, AReceivedBufferIsReadWithinItsSize)
{
    CGameRemoteObjectArray cArray(100);
    const BYTE empty[] = {0xFF, 'N', 'B', 0, 0, 0, 0};
    EXPECT_TRUE(cArray.UnmarshalControlChanges(empty, sizeof(empty)));
    EXPECT_EQ(cArray.m_pendingCount, 0);

    // A change for a known pair is applied.
    int32_t nId = -1;
    CGameObject* pObject = new CGameObject;
    ASSERT_EQ(m_registry.Add(&nId, pObject, INFINITE), CGameObjectRegistry::kDone);
    ASSERT_TRUE(cArray.Add(7, 0x00010002, nId, FALSE));
    const BYTE change[] = {0xFF, 'N', 'B', 0, 0, 1, 0, 7, 0, 0, 0, 2, 0, 1, 0, 9, 0, 0, 0, 4, 0, 3, 0, 0};
    EXPECT_TRUE(cArray.UnmarshalControlChanges(change, sizeof(change)));
    int32_t nLocal = -1;
    ASSERT_TRUE(cArray.Find(9, 0x00030004, nLocal));
    EXPECT_EQ(nLocal, nId);
}

TEST_F(RemoteObjectArray, ABufferThatDisagreesWithItsCountsIsFatal)
{
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    };
    const std::vector<Case> cases = {
        {"one change short", {0xFF, 'N', 'B', 0, 0, 1, 0, 7, 0, 0}},
        {"counts cut off", {0xFF, 'N', 'B', 0}},
        {"bytes left over", {0xFF, 'N', 'B', 0, 0, 0, 0, 0}},
        {"an area name longer than 8", {0xFF, 'N', 'B', 1, 0, 9, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I',
                                        0, 0, 0, 0, 0, 0, 0, 0}},
        {"an area entry cut off", {0xFF, 'N', 'B', 1, 0, 4, 'A', 'R'}},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                CGameRemoteObjectArray cArray(100);
                // A copy of exactly the given size, so that the sanitizer
                // sees any read past its end.
                std::unique_ptr<BYTE[]> pCopy(new BYTE[c.bytes.size()]);
                std::copy(c.bytes.begin(), c.bytes.end(), pCopy.get());
                cArray.UnmarshalControlChanges(pCopy.get(), static_cast<DWORD>(c.bytes.size()));
            },
            ::testing::ExitedWithCode(3), "")
            << c.what;
    }
}
