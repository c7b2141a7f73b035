// The area's party count and its three object lists: queueing, the refresh
// with its sorted merge, flat-list insertion, stale ids and the cancelled
// addition of a network session.
#include "area/CGameArea.h"

#include "game/CVtxGame.h"
#include "object/CGameObject.h"

#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// These tests drive an area's object lists through their two stages: additions and removals are
// queued, and RefreshObjectLists then applies them to the sorted, back and front lists. The
// helpers register plain objects and read a list back as ids, checking each object's stored
// position on the way. The game clock steers the re-sort of moved objects, so tests set it to a
// multiple of 5 only when they want one.
class AreaObjectListsTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_area = std::make_unique<CGameArea>(0);
        m_game->m_areaSlots[0] = m_area.get();
        m_game->m_visibleAreaIndex = 0;
        m_game->m_clock.m_gameTime = 1;    // no periodic re-sort unless a test asks
    }
    void TearDown() override
    {
        // The fixture owns the area, so the game's slot is emptied before the area is destroyed.
        m_game->m_areaSlots[0] = nullptr;
        m_area.reset();
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }
    // A registered plain object at y, queued for a list.
    int32_t Add(int32_t y, uint8_t listType)
    {
        auto* pObject = new CGameObject;
        pObject->m_pos = {0, y};
        int32_t id = -1;
        EXPECT_EQ(m_game->m_objectRegistry.Add(&id, pObject, INFINITE), CGameObjectRegistry::kDone);
        // The registry chooses the id, and the object must carry it too, since the lists hold ids
        // and not pointers. AddObject only queues; the object is in no list until the next
        // refresh.
        pObject->m_id = id;
        m_area->AddObject(id, listType);
        return id;
    }
    CGameObject* Object(int32_t id)
    {
        // The pointer starts as null, so an id that no longer resolves gives null back.
        CGameObject* pObject = nullptr;
        m_game->m_objectRegistry.GetShareFast(id, &pObject);
        return pObject;
    }
    void Remove(int32_t id, uint8_t listType)
    {
        // An object that is gone has no position to offer, so null is passed and only the id
        // identifies it.
        m_area->RemoveObject(Object(id) != nullptr ? Object(id)->GetListPosition() : nullptr, listType, id);
    }
    // The ids of a list, head to tail; each object's list position checked.
    std::vector<int32_t> Ids(CPtrList& list)
    {
        std::vector<int32_t> ids;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            // GetNext moves pos on, so the entry's own position is saved first for the comparison.
            const POSITION here = pos;
            const int32_t id = static_cast<int32_t>(reinterpret_cast<intptr_t>(list.GetNext(pos)));
            EXPECT_EQ(Object(id)->GetListPosition(), here);
            ids.push_back(id);
        }
        return ids;
    }

    std::unique_ptr<CVtxGame> m_game;
    std::unique_ptr<CGameArea> m_area;
};

TEST_F(AreaObjectListsTest, PartyCountWrapsThroughNotCounted)
{
    CGameArea& area = *m_area;
    EXPECT_EQ(area.partyCount, 0);
    area.DecrementPartyCount();
    // The count is one byte: taking one from 0 wraps to 255, which stands for not counted.
    EXPECT_EQ(area.partyCount, 255);
    area.DecrementPartyCount();
    // A further decrement leaves 255 alone instead of going down to 254.
    EXPECT_EQ(area.partyCount, 255);
    area.IncrementPartyCount();
    // The first increment from 255 gives 1, not the 0 that plain byte arithmetic would give.
    EXPECT_EQ(area.partyCount, 1);
    area.IncrementPartyCount();
    area.DecrementPartyCount();
    EXPECT_EQ(area.partyCount, 1);
}

TEST_F(AreaObjectListsTest, SortedAdditionsMergeByYWithTheNewestFirstOnEqualY)
{
    const int32_t existing = Add(100, 0);
    const int32_t high = Add(300, 0);
    m_area->RefreshObjectLists();
    EXPECT_EQ(Ids(m_area->objectsSorted), (std::vector<int32_t>{existing, high}));

    const int32_t first = Add(100, 0);
    const int32_t second = Add(100, 0);
    const int32_t low = Add(50, 0);
    m_area->RefreshObjectLists();
    // The low object goes in front at y 50. At y 100 each newcomer is put before those already
    // there, so second precedes first and first precedes existing; 300 stays last.
    EXPECT_EQ(Ids(m_area->objectsSorted), (std::vector<int32_t>{low, second, first, existing, high}));

    // Objects that moved are put back in order at the next due re-sort: the
    // visible area, settled, on a multiple of 5.
    Object(high)->m_pos.y = 0;
    m_area->RefreshObjectLists();
    // The clock stands at 1, so no re-sort is due and the moved object keeps its old place
    // although its y is now 0.
    EXPECT_EQ(Ids(m_area->objectsSorted).back(), high);
    m_game->m_clock.m_gameTime = 10;
    m_area->RefreshObjectLists();
    EXPECT_EQ(Ids(m_area->objectsSorted).front(), high);

    // Removals wait in a queue like additions and take effect at the refresh below.
    Remove(second, 0);
    Remove(high, 0);
    m_area->RefreshObjectLists();
    EXPECT_EQ(Ids(m_area->objectsSorted), (std::vector<int32_t>{low, first, existing}));
}

// A due re-sort orders the moved objects by y and keeps objects of equal y in
// the order they had, whether a few moved a little or all of them moved.
TEST_F(AreaObjectListsTest, ReSortKeepsTheOrderOfEqualY)
{
    struct Case {
        const char* name;
        // Gives the object with this index its new y. In the first case indices 7, 47, 87, 127 and
        // 167 drop by 25, so 47 goes to 22 and ties with the object already there. In the second,
        // 200 objects share the eleven values 0 to 10.
        int32_t (*newY)(int32_t index);
    };
    const Case cases[] = {
        {"a few moved", [](int32_t i) { return i % 40 == 7 ? i - 25 : i; }},
        {"all moved, many ties", [](int32_t i) { return (i * 37) % 11; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left the clock at 10; back at 1, the refresh that fills the list does
        // not re-sort.
        m_game->m_clock.m_gameTime = 1;
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < 200; ++i)
            ids.push_back(Add(i, 0));
        m_area->RefreshObjectLists();
        ASSERT_EQ(Ids(m_area->objectsSorted), ids);

        for (int32_t i = 0; i < 200; ++i)
            Object(ids[i])->m_pos.y = c.newY(i);
        std::vector<int32_t> expected = ids;
        // A stable sort of the original order serves as the reference, since it too keeps equal
        // keys in sequence.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](int32_t a, int32_t b) { return Object(a)->m_pos.y < Object(b)->m_pos.y; });
        m_game->m_clock.m_gameTime = 10;
        m_area->RefreshObjectLists();
        EXPECT_EQ(Ids(m_area->objectsSorted), expected);

        // The list is emptied so that the next case starts with none of these objects in it.
        for (int32_t id : ids)
            Remove(id, 0);
        m_area->RefreshObjectLists();
        ASSERT_TRUE(m_area->objectsSorted.IsEmpty());
    }
}

TEST_F(AreaObjectListsTest, FlatListsInsertBeforeTheirLastEntry)
{
    for (uint8_t type : {uint8_t(1), uint8_t(2)}) {
        CPtrList& list = type == 1 ? m_area->objectsBack : m_area->objectsFront;
        const int32_t a = Add(10, type);
        m_area->RefreshObjectLists();
        const int32_t b = Add(20, type);
        const int32_t c = Add(30, type);
        m_area->RefreshObjectLists();
        // The first object enters an empty list. Both b and c are then inserted before the last
        // entry, which remains a, so they keep their own order ahead of it.
        EXPECT_EQ(Ids(list), (std::vector<int32_t>{b, c, a})) << int(type);
        Remove(c, type);
        m_area->RefreshObjectLists();
        EXPECT_EQ(Ids(list), (std::vector<int32_t>{b, a})) << int(type);
    }
}

TEST_F(AreaObjectListsTest, StaleIdsAreDroppedAndSessionRemovalsCancelAdditions)
{
    const int32_t gone = Add(10, 0);
    const int32_t goneFlat = Add(10, 1);
    const int32_t kept = Add(20, 0);
    for (int32_t id : {gone, goneFlat}) {
        CGameObject* pObject = nullptr;
        // The registry hands the object back, and the test frees it while its id is still queued.
        // The refresh must notice that the id is stale and drop it.
        ASSERT_EQ(m_game->m_objectRegistry.Delete(id, 0, &pObject, INFINITE), CGameObjectRegistry::kDone);
        delete pObject;
    }
    m_area->RefreshObjectLists();
    EXPECT_EQ(Ids(m_area->objectsSorted), (std::vector<int32_t>{kept}));
    EXPECT_TRUE(m_area->objectsBack.IsEmpty());

    m_app->m_network.m_sessionActive = TRUE;
    const int32_t cancelled = Add(30, 0);
    // The object was never merged, so it has no list position. In a session the removal strikes
    // out the waiting addition at once, leaving both queues empty before any refresh.
    m_area->RemoveObject(nullptr, 0, cancelled);
    EXPECT_TRUE(m_area->pendingAdd[0].IsEmpty());
    EXPECT_TRUE(m_area->pendingRemove[0].IsEmpty());
    m_area->RefreshObjectLists();
    EXPECT_EQ(Ids(m_area->objectsSorted), (std::vector<int32_t>{kept}));
    m_app->m_network.m_sessionActive = FALSE;
}

TEST_F(AreaObjectListsTest, ObjectsQueueThemselvesThroughTheirAreaOperations)
{
    auto* pObject = new CGameObject;
    // The registry writes the new id straight into the object.
    ASSERT_EQ(m_game->m_objectRegistry.Add(&pObject->m_id, pObject, INFINITE), CGameObjectRegistry::kDone);
    pObject->AddToArea(m_area.get(), {5, 60}, 0, CGameArea::LIST_FRONT);
    // Joining the area only queues the object, so it has no list position until the refresh.
    EXPECT_EQ(pObject->GetListPosition(), nullptr);
    m_area->RefreshObjectLists();
    EXPECT_EQ(Ids(m_area->objectsFront), (std::vector<int32_t>{pObject->m_id}));
    pObject->RemoveFromArea();
    // The link to the area is cut at once, but the list entry stays until the next refresh.
    EXPECT_EQ(pObject->GetArea(), nullptr);
    m_area->RefreshObjectLists();
    EXPECT_TRUE(m_area->objectsFront.IsEmpty());
}

TEST_F(AreaObjectListsTest, ListTypeOutsideTheThreeIsFatal)
{
    // The valid types are 0 to 2, so 3 is the first value beyond them and 255 the largest a byte
    // can hold. Each call runs in a child process, which is expected to end with exit code 3.
    EXPECT_EXIT(m_area->AddObject(1, 3), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(m_area->RemoveObject(nullptr, 255, 1), ::testing::ExitedWithCode(3), "");
}

} // namespace
