// The remote object array: pairs, control changes and their buffer.
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/CGameObject.h"

#include "fixtures/AreaFileWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/PayloadBuilder.h"
#include "fixtures/TileSetWriter.h"
#include "kelvor/OverrideFolderTest.h"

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

    // Registers an object of that owner and remote id, with its pair.
    int32_t AddObject(CGameRemoteObjectArray& cArray, DWORD dwOwner, int32_t nRemoteId,
                      uint8_t nListType = CGameObject::LIST_SORTED)
    {
        int32_t nId = -1;
        CGameObject* pObject = new CGameObject;
        EXPECT_EQ(m_registry.Add(&nId, pObject, INFINITE), CGameObjectRegistry::kDone);
        pObject->m_controllingPlayer = static_cast<int32_t>(dwOwner);
        pObject->m_remoteId = nRemoteId;
        pObject->m_listType = nListType;
        EXPECT_TRUE(cArray.Add(dwOwner, nRemoteId, nId, FALSE));
        return nId;
    }
    CGameObject* Object(int32_t nId) { return m_registry.m_entries[nId >> 16].m_object; }
    static std::vector<BYTE> Marshalled(CGameRemoteObjectArray& cArray)
    {
        BYTE* pBuffer = nullptr;
        DWORD nSize = 0;
        if (!cArray.MarshalControlChanges(pBuffer, nSize))
            return {};
        std::vector<BYTE> bytes(pBuffer, pBuffer + nSize);
        delete[] pBuffer;
        return bytes;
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

TEST_F(RemoteObjectArray, AChangeToAPairHeldByAnotherObjectIsRefused)
{
    BeHost();
    CGameRemoteObjectArray cArray(100);
    ASSERT_TRUE(cArray.Add(7, 0x00010002, 5, FALSE));
    ASSERT_TRUE(cArray.Add(9, 0x00030004, 6, FALSE));
    EXPECT_FALSE(cArray.ChangeControl(7, 0x00010002, 9, 0x00030004, 0));
    EXPECT_EQ(cArray.m_pendingCount, 0);
    int32_t nLocal = -1;
    ASSERT_TRUE(cArray.Find(9, 0x00030004, nLocal));
    EXPECT_EQ(nLocal, 6);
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

// The objects a player's machine made while loading an area pass to the host,
// and the area's entry goes out with the changes.
TEST_F(RemoteObjectArray, AnAreaEntryHandsTheAreasObjectsToThisMachine)
{
    CGameRemoteObjectArray cArray(100);
    m_registry.m_pRemoteArray = &cArray;
    CGameArea cArea(0);
    cArea.resourceName = CResourceName("AR0100");
    cArea.networkOwnerId = -1;
    EXPECT_FALSE(cArray.AddAreaEntry(&cArea));   // not the host
    EXPECT_EQ(cArray.m_areaEntryCount, 0);

    BeHost();
    m_app->m_network.localPlayerId.store(5);
    const DWORD dwAreaOwner = 0xFFFFFFFFu;
    const int32_t nBefore = AddObject(cArray, 5, 0x00000000);
    cArea.firstObjectIndex = 1;
    const int32_t nSorted = AddObject(cArray, dwAreaOwner, 0x00010001);
    const int32_t nFront = AddObject(cArray, dwAreaOwner, 0x00020002, CGameObject::LIST_FRONT);
    const int32_t nOther = AddObject(cArray, 7, 0x00030003);

    EXPECT_TRUE(cArray.AddAreaEntry(&cArea));
    EXPECT_EQ(cArray.m_areaEntryCount, 1);
    EXPECT_EQ(cArray.m_areaCheckBases[0], 1);
    for (int32_t nId : {nSorted, nFront}) {
        EXPECT_EQ(Object(nId)->m_controllingPlayer, 5);
        EXPECT_EQ(Object(nId)->m_remoteId, nId);
    }
    EXPECT_EQ(Object(nBefore)->m_remoteId, 0);
    EXPECT_EQ(Object(nOther)->m_controllingPlayer, 7);

    // Entry: name, owner and check base; then two changes, the second one to
    // this machine's own pair.
    const std::vector<BYTE> bytes = Marshalled(cArray);
    const std::vector<BYTE> entry = {1, 0, 6, 'A', 'R', '0', '1', '0', '0', 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 2, 0};
    ASSERT_EQ(bytes.size(), entry.size() + 2 * 17);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(entry.size())), entry);
    EXPECT_EQ(bytes[entry.size() + 16], 0);
    EXPECT_EQ(bytes[entry.size() + 33], 1);
    m_registry.m_pRemoteArray = nullptr;
}

// After a load on the host, what the saved game held (owner 0) belongs to
// the host; objects that already changed hands stay.
TEST_F(RemoteObjectArray, LoadingAGameHandsTheSavedObjectsToTheHost)
{
    CGameRemoteObjectArray cArray(100);
    m_registry.m_pRemoteArray = &cArray;
    const int32_t nSaved = AddObject(cArray, 0, 0x00000007);
    EXPECT_FALSE(cArray.ChangeControlOnLoadGame());   // not the host
    EXPECT_EQ(Object(nSaved)->m_controllingPlayer, 0);

    BeHost();
    m_app->m_network.localPlayerId.store(5);
    const int32_t nFront = AddObject(cArray, 0, 0x00010008, CGameObject::LIST_FRONT);
    const int32_t nMoved = AddObject(cArray, 0, 0x00020009);
    Object(nMoved)->m_controllingPlayer = 7;

    EXPECT_TRUE(cArray.ChangeControlOnLoadGame());
    for (int32_t nId : {nSaved, nFront}) {
        EXPECT_EQ(Object(nId)->m_controllingPlayer, 5);
        EXPECT_EQ(Object(nId)->m_remoteId, nId);
    }
    EXPECT_EQ(Object(nMoved)->m_controllingPlayer, 7);
    EXPECT_EQ(cArray.m_pendingCount, 2);
    m_registry.m_pRemoteArray = nullptr;
}

namespace {

// A game whose resources hold two areas on one small tile map, neither of
// them loaded.
class RemoteObjectArrayInGame : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        m_dir.WriteFile("override/TILES.TIS", fixtures::TileSetWriter().AddPatternTiles(1).Bytes());
        m_dir.WriteFile("override/MAP.WED", fixtures::WedWriter().AddOverlay(1, 1).Bytes());
        fixtures::AreaFileWriter area;
        area.tileMap = "MAP";
        InstallFiles("ARE", {{"AR0100", area.Bytes()}, {"AR0200", area.Bytes()}});
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
    }
    void TearDown() override
    {
        for (CGameArea*& pArea : m_game->m_areaSlots) {
            delete pArea;
            pArea = nullptr;
        }
        m_game.reset();
        m_app->m_pVtxGame = nullptr;
    }
    std::unique_ptr<CVtxGame> m_game;
};

} // namespace

// The sender names an object of an area it loaded for a player by its check
// there; this machine loads the area when it has not, and finds the object
// at the same place of its own load.
TEST_F(RemoteObjectArrayInGame, AChangeNamingAnAreasObjectIsTranslatedThroughThisMachinesLoad)
{
    CVtxGame& game = *m_game;
    CGameRemoteObjectArray& cArray = game.m_remoteObjectArray;
    CGameObjectRegistry& cRegistry = game.m_objectRegistry;
    // The area's first check here will be 0; the object has check 1.
    game.m_highestReceivedCheck = 0;
    int32_t nFirst = -1;
    int32_t nId = -1;
    ASSERT_EQ(cRegistry.Add(&nFirst, new CGameObject, INFINITE), CGameObjectRegistry::kDone);
    CGameObject* pObject = new CGameObject;
    ASSERT_EQ(cRegistry.Add(&nId, pObject, INFINITE), CGameObjectRegistry::kDone);
    ASSERT_EQ(nId >> 16, 1);
    pObject->m_controllingPlayer = 4;
    pObject->m_remoteId = 0x00050006;
    ASSERT_TRUE(cArray.Add(4, 0x00050006, nId, FALSE));

    // Entries: AR0100 of player 9 with check base 0x20, AR0200 of player 3;
    // one change from player 9 of its object with check 0x21.
    fixtures::PayloadBuilder cBuffer;
    cBuffer.Raw("\xFFNB").U16(2);
    cBuffer.U8(6).Raw("AR0100").U32(9).I16(0x20);
    cBuffer.U8(6).Raw("AR0200").U32(3).I16(0x20);
    cBuffer.U16(1).U32(9).I32(0x00070021).U32(12).I32(0x00080001).U8(0);
    const std::string& sBytes = cBuffer.Bytes();

    EXPECT_TRUE(cArray.UnmarshalControlChanges(reinterpret_cast<const BYTE*>(sBytes.data()),
                                               static_cast<DWORD>(sBytes.size())));

    ASSERT_NE(game.GetLoadedArea("AR0100"), nullptr);
    EXPECT_EQ(game.GetLoadedArea("AR0200"), nullptr);   // no change of its owner
    int32_t nLocal = -1;
    ASSERT_TRUE(cArray.Find(12, 0x00080001, nLocal));
    EXPECT_EQ(nLocal, nId);
    EXPECT_EQ(pObject->m_controllingPlayer, 12);
    EXPECT_EQ(pObject->m_remoteId, 0x00080001);
    EXPECT_FALSE(cArray.Find(12, 0x00080001 - 1, nLocal));
}
