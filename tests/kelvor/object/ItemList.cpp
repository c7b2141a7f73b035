// The item-list object: registered by its own placement, unregistered and
// deleted by its removal, and its marker pass over the listed creatures.
#include "kelvor/area/AreaFileTest.h"

#include "animation/ObjAnimation.h"
#include "creature/ObjCreature.h"
#include "dravek/TestDisplayMode.h"
#include "fixtures/CellAnimWriter.h"
#include "fixtures/CreatureWriter.h"
#include "object/CGameItemList.h"

namespace {

using dravektest::ImageMode;

// Draws a list's markers into a readable image and tells what was shown by which pixels changed.
// The fixture writes the marker animation, makes an explored area the visible one and fills the
// image with this single colour. Listed then puts creatures into an area and their ids into the
// list, and DrawnNear looks for a pixel of another colour around a creature's position. The image
// is not cleared between two passes, so a pass that must draw nothing has to come before one that
// draws.
constexpr DWORD kBack = 0x010203;

class ItemListTest : public AreaFileTest {
protected:
    void SetUp() override
    {
        fixtures::CellAnimWriter w;
        w.SetPalette({0x00FF00, 0xFFFFFF});
        // The 63 bytes are one palette index for each of the 9 by 7 pixels. Index 1 is white, so
        // no pixel of the frame equals kBack.
        const int frame = w.AddFrame(9, 7, 4, 3, std::vector<uint8_t>(63, 1), false);
        for (int n = 0; n < 6; ++n)
            w.AddCycle({static_cast<uint16_t>(frame)});
        m_dir.WriteFile("override/WMPICKR.BAM", w.Bytes());
        AreaFileTest::SetUp();
        m_pArea = &NewArea();
        m_pArea->viewport.viewRect = {0, 0, 320, 240};
        // Markers show only on explored ground.
        m_pArea->viewport.worldWidth = 320;
        m_pArea->viewport.worldHeight = 240;
        m_pArea->visibility.Init(m_pArea);
        m_pArea->visibility.ExploreAll();
        m_game->m_areaSlots[0] = m_pArea;
        m_game->m_visibleAreaIndex = 0;
        m_app->m_display.m_currentBitDepth = 32;
        m_app->m_display.SetCurrentDisplayMode(&m_mode);
        m_mode.Fill([](int, int) { return kBack; });
    }
    void TearDown() override
    {
        // The display points at m_mode, a member of this fixture, so it lets go before the fixture
        // is destroyed.
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        m_pArea->visibility.Free();
        m_game->m_areaSlots[0] = nullptr;
        AreaFileTest::TearDown();
    }
    // A listed creature that shows its marker (present, active, seen).
    CGameSprite& Listed(CGameItemList& list, CGameArea* pArea, POINT at)
    {
        const std::string bytes = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        EXPECT_NE(pCreature, nullptr);
        pCreature->AddToArea(pArea, at, 0, CGameObject::LIST_SORTED);
        // With these three fields set, a creature in the drawn area gets its marker. Tests then
        // take one condition away to see the marker vanish.
        pCreature->m_scheduleActive = TRUE;
        pCreature->m_visibleCountdown = 5;
        pCreature->m_selected = TRUE;
        list.m_ids.push_back(pCreature->GetId());
        return *pCreature;
    }
    bool DrawnNear(POINT at)
    {
        // The window is 13 by 11 pixels. Test positions lie 50 apart, so x 44 to 56 around one
        // creature never meets 94 to 106 around the next.
        for (int y = at.y - 5; y <= at.y + 5; ++y)
            for (int x = at.x - 6; x <= at.x + 6; ++x)
                if (m_mode.Pixel(x, y) != kBack)
                    return true;
        return false;
    }

    CGameArea* m_pArea = nullptr;
    ImageMode m_mode{32, 320, 240};
};

TEST_F(ItemListTest, PlacingRegistersFirstAndRemovingUnregistersAndDeletes)
{
    auto* pList = new CGameItemList;
    CGameObjectRegistry* pRegistry = g_pObjectRegistry;
    // Without a registry the placement cannot register the list, which must then keep id -1 and no
    // area. The same object is placed again below.
    g_pObjectRegistry = nullptr;
    pList->AddToArea(m_pArea, POINT{-1, -1}, 0, CGameObject::LIST_BACK);
    g_pObjectRegistry = pRegistry;
    EXPECT_EQ(pList->GetId(), -1);
    EXPECT_EQ(pList->GetArea(), nullptr);

    pList->AddToArea(m_pArea, POINT{-1, -1}, 0, CGameObject::LIST_BACK);
    const int32_t id = pList->GetId();
    ASSERT_NE(id, -1);
    EXPECT_EQ(pList->GetArea(), m_pArea);
    CGameObject* pObject = nullptr;
    ASSERT_EQ(g_pObjectRegistry->GetShareFast(id, &pObject), CGameObjectRegistry::kDone);
    g_pObjectRegistry->ReleaseShareFast(id);
    // Starts at 0 so that the -1 expected below proves the call wrote it.
    DWORD strRef = 0;
    EXPECT_TRUE(pList->CanSaveGame(strRef));
    EXPECT_EQ(strRef, static_cast<DWORD>(-1));
    m_pArea->RefreshObjectLists();
    pList->RemoveFromArea();
    // The list is deleted by now, so only the id saved earlier may be used.
    EXPECT_NE(g_pObjectRegistry->GetShareFast(id, &pObject), CGameObjectRegistry::kDone);
}

TEST_F(ItemListTest, TheMarkerPassDrawsTheShownCreaturesOfItsArea)
{
    CGameItemList* pList = CGameItemList::Create();
    ASSERT_NE(pList, nullptr);
    pList->AddToArea(m_pArea, POINT{-1, -1}, 0, CGameObject::LIST_BACK);
    Listed(*pList, m_pArea, {50, 50});
    CGameSprite& unselected = Listed(*pList, m_pArea, {100, 50});
    unselected.m_selected = FALSE;
    CGameSprite& hostile = Listed(*pList, m_pArea, {150, 50});
    // Unselected like the one before, but allegiance 255 is enough to show the marker.
    hostile.m_selected = FALSE;
    hostile.m_typeAI.m_allegiance = 255;
    CGameSprite& hovered = Listed(*pList, m_pArea, {200, 50});
    hovered.m_selected = FALSE;
    m_pArea->hoverObjectId = hovered.GetId();
    CGameSprite& unseen = Listed(*pList, m_pArea, {50, 100});
    unseen.m_visibleCountdown = 0;
    CGameSprite& inactive = Listed(*pList, m_pArea, {100, 100});
    inactive.m_aiActive = FALSE;
    // Meets the same conditions as the first creature but stands in another area, so its id in the
    // list must not be enough.
    Listed(*pList, &NewArea(), {150, 100});
    pList->m_ids.push_back(12345);   // a stale id is skipped

    m_pArea->fadedToBlack = 1;
    pList->Render(m_pArea, &m_mode, 0);
    EXPECT_FALSE(DrawnNear({50, 50}));
    m_pArea->fadedToBlack = 0;
    pList->Render(m_pArea, &m_mode, 0);
    EXPECT_TRUE(DrawnNear({50, 50}));
    EXPECT_FALSE(DrawnNear({100, 50}));
    EXPECT_TRUE(DrawnNear({150, 50}));
    EXPECT_TRUE(DrawnNear({200, 50}));
    EXPECT_FALSE(DrawnNear({50, 100}));
    EXPECT_FALSE(DrawnNear({100, 100}));
    EXPECT_FALSE(DrawnNear({150, 100}));
}

} // namespace
