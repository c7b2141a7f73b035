// The area's object queries and area-wide operations: distances with y
// counted 4/3, ties between equally near objects, range limits, regions,
// counts, save and rest answers, and the occupied cells on a line.
#include "area/CGameArea.h"

#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/CGameObject.h"
#include "util/ByteOrder.h"

#include "PathSearchTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class AreaQueriesTest : public PathMapTest {
protected:
    void SetUp() override
    {
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_area->game = m_game.get();
        m_game->m_clock.m_gameTime = 1;
    }
    // The objects leave the area as the game state deletes them.
    void TearDown() override
    {
        m_game.reset();
        m_app->m_pVtxGame = nullptr;
        m_area.reset();
    }
    // A registered object at the point in the list, with a selector the
    // blank selector matches (an allegiance of its own).
    int32_t Add(POINT at, uint8_t listType = CGameArea::LIST_SORTED, CGameObject* pObject = nullptr)
    {
        if (pObject == nullptr)
            pObject = new CGameObject;
        pObject->m_typeAI = CAIObjectType::EMPTY;
        pObject->m_typeAI.m_allegiance = 128;
        int32_t id = -1;
        EXPECT_EQ(m_game->m_objectRegistry.Add(&id, pObject, INFINITE), CGameObjectRegistry::kDone);
        pObject->m_id = id;
        pObject->m_pArea = m_area.get();
        pObject->m_pos = at;
        m_area->AddObject(id, listType);
        return id;
    }
    void SetAreaFlags(uint32_t flags) { platform::WriteLE32(m_area->header + 12, flags); }

    std::unique_ptr<CVtxGame> m_game;
};

TEST_F(AreaQueriesTest, SaveAnswers)
{
    DWORD strRef = 0;
    EXPECT_TRUE(m_area->CanSaveGame(strRef));
    EXPECT_EQ(strRef, 0xFFFFFFFFu);
    m_area->fadeInActive.store(1);
    EXPECT_FALSE(m_area->CanSaveGame(strRef));
    EXPECT_EQ(strRef, 34597u);
    m_area->fadeInActive.store(0);
    SetAreaFlags(1);
    EXPECT_FALSE(m_area->CanSaveGame(strRef));
    EXPECT_EQ(strRef, 34592u);
    SetAreaFlags(0);
    Add({10, 10});   // a plain object refuses with its own reference
    m_area->RefreshObjectLists();
    EXPECT_FALSE(m_area->CanSaveGame(strRef));
    EXPECT_EQ(strRef, CGameObject::CANNOT_SAVE_STRREF);
}

TEST_F(AreaQueriesTest, TheNearestCreatureWithADialogueAndPresence)
{
    auto creature = [&](POINT at, const char* szDialog) {
        auto* pSprite = new CGameSprite(nullptr, 0);
        pSprite->m_dialog = CResourceName(szDialog);
        Add(at, CGameArea::LIST_SORTED, pSprite);
        return pSprite;
    };
    const int32_t reference = Add({500, 500});
    CGameSprite* pNear = creature({500, 540}, "TALK");
    CGameSprite* pFar = creature({500, 400}, "TALK");
    creature({500, 510}, "OTHER");
    m_area->RefreshObjectLists();
    EXPECT_EQ(m_area->FindNearestObjectWithDialog(reference, CResourceName("TALK"), 200), pNear->m_id);
    pNear->m_presenceFlags[2] = 0;   // hidden
    EXPECT_EQ(m_area->FindNearestObjectWithDialog(reference, CResourceName("TALK"), 200), pFar->m_id);
    EXPECT_EQ(m_area->FindNearestObjectWithDialog(reference, CResourceName("TALK"), 132), -1);
    pNear->m_presenceFlags[2] = 1;
    pNear->m_partyDialog = CResourceName("PARTY");
    EXPECT_EQ(m_area->FindNearestObjectWithDialog(reference, CResourceName("PARTY"), 200), pNear->m_id);
    EXPECT_EQ(m_area->FindNearestObjectWithDialog(-1, CResourceName("TALK"), 200), -1);
}

TEST_F(AreaQueriesTest, OccupiedCellsOnALine)
{
    Load({"..........", ".........."});
    m_area->searchMap.AddObject({3, 1}, 1);
    m_area->searchMap.AddObject({7, 1}, 1);
    m_area->searchMap.AddObject({0, 1}, 1);
    EXPECT_EQ(m_area->CountOccupiedCellsOnLine({8, 18}, {7 * 16 + 8, 18}), 2);   // first in, last out
    EXPECT_EQ(m_area->CountOccupiedCellsOnLine({8, 18}, {8 * 16, 18}), 3);
    EXPECT_EQ(m_area->CountOccupiedCellsOnLine({8, 18}, {9, 19}), 0);
    EXPECT_EQ(m_area->CountOccupiedCellsOnLine({8, 18}, {-20, 18}), 32767);
}

} // namespace
