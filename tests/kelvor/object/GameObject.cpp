// The game object base: placement in an area and removal, the turn test, a
// time jump, and the click and pointer operations by interaction mode.
#include "object/CGameObject.h"

#include "area/CGameArea.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/VtxCursor.h"

#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class GameObjectTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_app->m_pVtxCursor = new CVtxCursor;
        m_app->m_pScreenWorld = new CZvVtxScreenWorld;
        m_area = std::make_unique<CGameArea>(0);
        m_game->m_areaSlots[0] = m_area.get();
    }
    void TearDown() override
    {
        // The registry deletes the objects, which leave the area on the way.
        m_game->m_areaSlots[0] = nullptr;
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
        m_area.reset();
    }
    // An object owned by the registry, placed in the area with its addition
    // applied.
    CGameObject& Placed(POINT point)
    {
        auto* pObject = new CGameObject;
        EXPECT_EQ(m_game->m_objectRegistry.Add(&pObject->m_id, pObject, INFINITE), CGameObjectRegistry::kDone);
        pObject->AddToArea(m_area.get(), point, 7, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        return *pObject;
    }
    int32_t Pending(uint8_t listType) const { return m_area->pendingAdd[listType].GetCount(); }
    int32_t PendingRemovals(uint8_t listType) const { return m_area->pendingRemove[listType].GetCount(); }

    std::unique_ptr<CVtxGame> m_game;
    std::unique_ptr<CGameArea> m_area;
};

TEST_F(GameObjectTest, AddToAreaOnlyFromOutsideEveryArea)
{
    CGameObject object;
    object.m_id = 0x10001;
    object.AddToArea(m_area.get(), {10, 20}, 3, CGameObject::LIST_FRONT);
    EXPECT_EQ(object.GetArea(), m_area.get());
    EXPECT_EQ(object.GetPos().x, 10);
    EXPECT_EQ(object.GetPosZ(), 3);
    EXPECT_EQ(object.GetListType(), CGameObject::LIST_FRONT);
    EXPECT_EQ(Pending(CGameObject::LIST_FRONT), 1);

    // Already in an area: nothing changes, nothing more is queued.
    object.AddToArea(m_area.get(), {50, 60}, 9, CGameObject::LIST_BACK);
    EXPECT_EQ(object.GetPos().x, 10);
    EXPECT_EQ(object.GetListType(), CGameObject::LIST_FRONT);
    EXPECT_EQ(Pending(CGameObject::LIST_FRONT) + Pending(CGameObject::LIST_BACK), 1);

    // Out of the area but still holding a list position: the same.
    CGameObject stale;
    stale.m_listPosition = reinterpret_cast<POSITION>(0x8);
    stale.AddToArea(m_area.get(), {1, 2}, 0, CGameObject::LIST_SORTED);
    EXPECT_EQ(stale.GetArea(), nullptr);
    EXPECT_EQ(Pending(CGameObject::LIST_SORTED), 0);
    stale.m_listPosition = nullptr;

    object.RemoveFromArea();
    EXPECT_EXIT(object.AddToArea(nullptr, {1, 2}, 0, 0), ::testing::ExitedWithCode(3), "");
}

TEST_F(GameObjectTest, RemoveFromAreaQueuesOnlyAnAppliedAddition)
{
    // The addition not applied yet: cleared without a removal.
    CGameObject early;
    early.m_id = 0x10002;
    early.AddToArea(m_area.get(), {10, 20}, 5, CGameObject::LIST_SORTED);
    early.RemoveFromArea();
    EXPECT_EQ(early.GetArea(), nullptr);
    EXPECT_EQ(early.GetPos().x, -1);
    EXPECT_EQ(early.GetPos().y, -1);
    EXPECT_EQ(early.GetPosZ(), 0);
    EXPECT_EQ(PendingRemovals(CGameObject::LIST_SORTED), 0);
    m_area->pendingAdd[CGameObject::LIST_SORTED].RemoveAll();   // the id is not registered

    // Applied: the removal is queued and the list position forgotten.
    CGameObject& placed = Placed({30, 40});
    ASSERT_NE(placed.GetListPosition(), nullptr);
    placed.RemoveFromArea();
    EXPECT_EQ(placed.GetListPosition(), nullptr);
    EXPECT_EQ(PendingRemovals(CGameObject::LIST_SORTED), 1);
    m_area->RefreshObjectLists();
    EXPECT_TRUE(m_area->objectsSorted.IsEmpty());
}

TEST_F(GameObjectTest, IsPlacedNeedsAnAreaAndNoNegativeCoordinate)
{
    CGameObject object;
    object.m_pArea = m_area.get();
    object.m_pos = {0, -1};
    EXPECT_FALSE(object.IsPlaced());
    object.m_pos = {0, 0};
    EXPECT_TRUE(object.IsPlaced());
    object.m_pArea = nullptr;
    EXPECT_FALSE(object.IsPlaced());
}

TEST_F(GameObjectTest, TurnsAlternateByIdAndStopWithTheClock)
{
    CGameObject even;
    CGameObject odd;
    even.m_id = 0x00030004;
    odd.m_id = 0x00030005;
    for (uint32_t tick = 100; tick < 104; ++tick) {
        EXPECT_NE(even.IsUpdateDue(TRUE, tick), odd.IsUpdateDue(TRUE, tick)) << tick;
        EXPECT_EQ(even.IsUpdateDue(TRUE, tick), tick % 2 == 0) << tick;
        EXPECT_FALSE(even.IsUpdateDue(FALSE, tick));
        EXPECT_FALSE(odd.IsUpdateDue(FALSE, tick));
    }
    even.m_updateMask = 0;
    EXPECT_TRUE(even.IsUpdateDue(TRUE, 101));
    even.m_updateMask = 3;
    EXPECT_TRUE(even.IsUpdateDue(TRUE, 8));
    EXPECT_FALSE(even.IsUpdateDue(TRUE, 10));
}

TEST_F(GameObjectTest, SkipTimeTakesAPlainObjectOutOfItsArea)
{
    CGameObject& placed = Placed({30, 40});
    EXPECT_FALSE(placed.SkipTime(901));
    EXPECT_EQ(placed.GetArea(), nullptr);
    EXPECT_EQ(PendingRemovals(CGameObject::LIST_SORTED), 1);
    EXPECT_EXIT(placed.SkipTime(900), ::testing::ExitedWithCode(3), "");
}

TEST_F(GameObjectTest, GroundClickAtTheSamePointWaitsForAFreshSelection)
{
    CGameObject& placed = Placed({30, 40});
    CSelectionGroup& group = *m_game->GetSelectionGroup();
    group.m_changed = 1;
    m_game->targetObjectId = 77;
    placed.OnClicked({100, 200});
    EXPECT_EQ(m_game->targetPoint.x, 100);
    EXPECT_EQ(m_game->targetPoint.y, 200);
    EXPECT_EQ(m_game->targetObjectId, -1);
    EXPECT_EQ(group.m_changed, 0);

    m_game->targetObjectId = 77;
    placed.OnClicked({100, 200});
    EXPECT_EQ(m_game->targetObjectId, 77);   // ignored
    placed.OnClicked({101, 200});
    EXPECT_EQ(m_game->targetObjectId, -1);   // another point counts

    m_game->targetObjectId = 77;
    group.m_changed = 1;
    placed.OnClicked({101, 200});
    EXPECT_EQ(m_game->targetObjectId, -1);
}

TEST_F(GameObjectTest, ClicksByInteractionMode)
{
    CGameObject& placed = Placed({30, 40});
    CZvVtxButtonArray& buttons = m_game->m_actionButtons;

    // Mode 2 forgets the last click.
    m_game->interactionMode = 2;
    m_game->targetPoint = {5, 6};
    placed.OnClicked({1, 1});
    EXPECT_EQ(m_game->targetPoint.x, -1);
    EXPECT_EQ(m_game->interactionMode, 2);

    // Mode 3 ends the guard order: the facing press is used up and the mode
    // and the highlighted button are cleared.
    m_game->interactionMode = 3;
    m_area->formationDrag = 1;
    buttons.m_highlightKind = 4;
    placed.OnClicked({1, 1});
    EXPECT_EQ(m_area->formationDrag, 0);
    EXPECT_EQ(m_game->interactionMode, 0);
    EXPECT_EQ(buttons.m_highlightKind, CZvVtxButtonArray::NoKind);

    // Through the object, modes 1 and 2 are cancelled; 3 and above ignored.
    for (int16_t mode : {1, 2}) {
        m_game->interactionMode = mode;
        buttons.m_highlightKind = 4;
        placed.OnClickedThrough({1, 1});
        EXPECT_EQ(m_game->interactionMode, 0) << mode;
        EXPECT_EQ(buttons.m_highlightKind, CZvVtxButtonArray::NoKind) << mode;
    }
    for (int16_t mode : {3, 4}) {
        m_game->interactionMode = mode;
        buttons.m_highlightKind = 4;
        placed.OnClickedThrough({1, 1});
        if (mode > 3)
            placed.OnClicked({1, 1});
        EXPECT_EQ(m_game->interactionMode, mode);
        EXPECT_EQ(buttons.m_highlightKind, 4);
    }
    // Mode 1 is not a click the object handles.
    m_game->interactionMode = 1;
    m_game->targetPoint = {5, 6};
    placed.OnClicked({1, 1});
    EXPECT_EQ(m_game->targetPoint.x, 5);
}

TEST_F(GameObjectTest, PointerByInteractionMode)
{
    CGameObject& placed = Placed({30, 40});
    CVtxCursor& cursor = *m_app->m_pVtxCursor;
    struct Case {
        int16_t mode;
        uint8_t cursorNumber;
        int32_t pointer;
    };
    const Case cases[] = {
        {0, 255, 0},    // nobody selected
        {1, 255, 20},
        {1, 33, 33},
        {2, 40, 40},
        {3, 255, 16},
        {5, 255, 0},    // a mode the base does not know
    };
    for (const Case& c : cases) {
        cursor.SetCursor(99, 1, -1);
        m_game->interactionMode = c.mode;
        m_game->targetKind = c.cursorNumber;
        placed.SetCursor(0);
        EXPECT_EQ(cursor.m_nCurrentPointer, c.pointer) << c.mode << " " << int(c.cursorNumber);
    }
}

} // namespace
