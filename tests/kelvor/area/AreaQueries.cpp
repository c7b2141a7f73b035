// The area's object queries and area-wide operations: distances with y
// counted 4/3, ties between equally near objects, range limits, regions,
// counts, save and rest answers, and the occupied cells on a line.
#include "area/CGameArea.h"

#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"
#include "object/CGameObject.h"
#include "object/CGameSound.h"
#include "object/CGameTrigger.h"
#include "util/ByteOrder.h"

#include "PathSearchTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives the path map's area a game of its own, so that queries find their objects, clock and party
// there. Tests add objects with Add or AddCreature, call RefreshObjectLists to move them from the
// pending additions into the area's lists, and then ask the area.
class AreaQueriesTest : public PathMapTest {
protected:
    void SetUp() override
    {
        // The game is linked from both the app and the area, because the objects are registered
        // with the game while the queries are asked of the area.
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_area->game = m_game.get();
        m_game->m_clock.m_gameTime = 1;
    }
    // The objects leave the area as the game state deletes them.
    void TearDown() override
    {
        // The game goes first because deleting its objects still reaches into the area. Resetting
        // m_area before it would leave those objects with a dead m_pArea.
        m_game.reset();
        m_app->m_pVtxGame = nullptr;
        m_area.reset();
    }
    // A registered object at the point in the list, with a selector the
    // blank selector matches (an allegiance of its own).
    int32_t Add(POINT at, uint8_t listType = CGameArea::LIST_SORTED, CGameObject* pObject = nullptr)
    {
        // A caller that passes its own object hands it over: the registry keeps it, and it is
        // deleted with the game in TearDown.
        if (pObject == nullptr)
            pObject = new CGameObject;
        pObject->m_typeAI = CAIObjectType::EMPTY;
        pObject->m_typeAI.m_allegiance = 128;
        int32_t id = -1;
        // The registry gives out the id, so this must come before the id is stored in the object
        // and passed to AddObject.
        EXPECT_EQ(m_game->m_objectRegistry.Add(&id, pObject, INFINITE), CGameObjectRegistry::kDone);
        pObject->m_id = id;
        pObject->m_pArea = m_area.get();
        pObject->m_pos = at;
        pObject->m_listType = listType;
        // This only queues the object for the list. The list searches see it after
        // RefreshObjectLists, while FindGroundPile also looks among the pending additions.
        m_area->AddObject(id, listType);
        return id;
    }
    // The area flags are a little-endian word at byte 12 of the header. The whole word is
    // replaced, so bits from an earlier call do not linger.
    void SetAreaFlags(uint32_t flags) { platform::WriteLE32(m_area->header + 12, flags); }
    // A present creature of the allegiance at the point.
    CGameSprite* AddCreature(POINT at, uint8_t allegiance = 128, uint8_t listType = CGameArea::LIST_SORTED)
    {
        auto* pSprite = new CGameSprite(nullptr, 0);
        Add(at, listType, pSprite);
        // Set after Add, which gives every object allegiance 128 and would overwrite an earlier
        // value.
        pSprite->m_typeAI.m_allegiance = allegiance;
        return pSprite;
    }
    // An open map of w x h search cells with the fog map over it, nothing
    // explored.
    void Open(int32_t w, int32_t h, const std::vector<POINT>& walls = {})
    {
        // One string per row of search cells, '.' for open and '0' for wall. The wall points are
        // cells, not pixels, and must lie inside w x h because they index the strings directly.
        std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
        for (const POINT& p : walls)
            rows[p.y][p.x] = '0';
        // A search cell is 16 pixels wide and 12 high, so an open map of 40 x 40 cells is 640 x
        // 480 pixels.
        m_area->viewport.worldWidth = w * 16;
        m_area->viewport.worldHeight = h * 12;
        Load(rows);
        m_area->visibility.Init(m_area.get());
        m_area->visibility.sightRange = 14;
    }
    // A fog cell covers 32 x 32 pixels: the pixel (100, 190) falls in cell (3, 5). Objects within
    // the same 32 pixels share one value.
    void SetFog(POINT pixel, uint8_t value) { *m_area->visibility.CellAt(pixel.x / 32, pixel.y / 32) = value; }
    static std::vector<int32_t> Ids(CPtrList& list)
    {
        std::vector<int32_t> ids;
        // The list stores ids in its pointer slots, so each entry is cast back to a number and
        // must not be followed as a pointer. The order of the list is kept, and some tests check
        // it.
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            ids.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(list.GetNext(pos))));
        return ids;
    }
    std::vector<int32_t> InRange(POINT point, const CAIObjectType& selector, int16_t range, BOOL los = FALSE)
    {
        CPtrList ids;
        m_area->GetAllInRange(point, selector, range, m_area->losTerrainTable, ids, los, FALSE);
        return Ids(ids);
    }
    // Searches from a bare point. No object serves as the reference, so the rules that depend on
    // one, such as protection from its kind, cannot apply here.
    int32_t NearestTo(POINT point, const CAIObjectType& selector, int16_t range, BOOL los = FALSE,
                      BOOL flagged = FALSE)
    {
        return m_area->GetNearestObjectToPoint(point, selector, range, m_area->losTerrainTable, los, flagged, -1);
    }
    // Searches outward from a registered object. With stateBit0 set, creatures whose state has bit
    // 0x1 are skipped; flagged lets in those with bit 0x2000000.
    int32_t Nearest(int32_t reference, const CAIObjectType& selector, int16_t range, BOOL los = FALSE,
                    BOOL flagged = FALSE, BOOL stateBit0 = FALSE)
    {
        return m_area->GetNearestObject(reference, selector, range, m_area->losTerrainTable, los, flagged,
                                        stateBit0);
    }
    // The other fields keep their defaults, so the selector asks for the allegiance alone.
    static CAIObjectType Allegiance(uint8_t allegiance)
    {
        CAIObjectType selector;
        selector.m_allegiance = allegiance;
        return selector;
    }

    // Owns the game and, through its registry, the objects the tests add. The app and the area
    // hold plain pointers to it.
    std::unique_ptr<CVtxGame> m_game;
};

TEST_F(AreaQueriesTest, SaveAnswers)
{
    // Starts at 0 so that the check for 0xFFFFFFFF proves that a granted save writes the reference
    // as well.
    DWORD strRef = 0;
    EXPECT_TRUE(m_area->CanSaveGame(strRef));
    EXPECT_EQ(strRef, 0xFFFFFFFFu);
    m_area->fadeInActive.store(1);
    EXPECT_FALSE(m_area->CanSaveGame(strRef));
    EXPECT_EQ(strRef, 34597u);
    // Each cause of refusal is taken away before the next is set, so that each string reference
    // can come from one cause only.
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
        // The dialogue is the only thing that tells these creatures apart, as Add gives them all
        // the same type and allegiance.
        pSprite->m_dialog = CResourceName(szDialog);
        Add(at, CGameArea::LIST_SORTED, pSprite);
        return pSprite;
    };
    const int32_t reference = Add({500, 500});
    // With rows counted 4/3, this creature is 40 rows or about 53 away and the next one 100 rows
    // or about 133. The OTHER creature is nearest of all at 10 rows, but its dialogue does not
    // match.
    CGameSprite* pNear = creature({500, 540}, "TALK");
    CGameSprite* pFar = creature({500, 400}, "TALK");
    creature({500, 510}, "OTHER");
    m_area->RefreshObjectLists();
    EXPECT_EQ(m_area->FindNearestObjectWithDialog(reference, CResourceName("TALK"), 200), pNear->m_id);
    pNear->m_presenceFlags[2] = 0;   // hidden
    EXPECT_EQ(m_area->FindNearestObjectWithDialog(reference, CResourceName("TALK"), 200), pFar->m_id);
    // The far creature's 100 rows count a little over 133, so a range of 132 leaves it out, and
    // the near one is still hidden.
    EXPECT_EQ(m_area->FindNearestObjectWithDialog(reference, CResourceName("TALK"), 132), -1);
    pNear->m_presenceFlags[2] = 1;
    // The search compares the name with the party dialogue too, so the creature now answers to
    // PARTY although its own dialogue is still TALK.
    pNear->m_partyDialog = CResourceName("PARTY");
    EXPECT_EQ(m_area->FindNearestObjectWithDialog(reference, CResourceName("PARTY"), 200), pNear->m_id);
    // An id without an object gives -1, the same answer as a search that finds nothing.
    EXPECT_EQ(m_area->FindNearestObjectWithDialog(-1, CResourceName("TALK"), 200), -1);
}

// Doors, containers and regions answer by their own dialogue; the back list
// is searched only when the sorted list has no match, and its creatures
// take no part there.
TEST_F(AreaQueriesTest, TheNearestObjectWithADialogueAmongDoorsContainersAndRegions)
{
    const int32_t reference = Add({500, 500});
    auto* pDoor = new CGameDoor;
    pDoor->m_dialog = CResourceName("DOORTALK");
    // 60 rows down count 80, against 160 for the sorted region at 120 rows, so the door wins for
    // DOORTALK.
    const int32_t door = Add({500, 560}, CGameArea::LIST_SORTED, pDoor);
    auto* pSortedRegion = new CGameTrigger;
    pSortedRegion->m_dialog = CResourceName("DOORTALK");
    const int32_t sortedRegion = Add({500, 620}, CGameArea::LIST_SORTED, pSortedRegion);
    auto* pBackCreature = new CGameSprite(nullptr, 0);
    pBackCreature->m_dialog = CResourceName("CHEST");
    // Only 5 rows away and with the wanted dialogue, so it would win at once if creatures of the
    // back list took part.
    Add({500, 505}, CGameArea::LIST_BACK, pBackCreature);
    auto* pContainer = new CGameContainer;
    pContainer->m_dialog = CResourceName("CHEST");
    // 100 rows count about 133, as do those of the last region above the reference. The region at
    // 80 rows, about 107, must beat both.
    Add({500, 600}, CGameArea::LIST_BACK, pContainer);
    auto* pRegion = new CGameTrigger;
    pRegion->m_dialog = CResourceName("CHEST");
    const int32_t region = Add({500, 580}, CGameArea::LIST_BACK, pRegion);
    auto* pFarther = new CGameTrigger;
    pFarther->m_dialog = CResourceName("CHEST");
    Add({500, 400}, CGameArea::LIST_BACK, pFarther);
    m_area->RefreshObjectLists();
    EXPECT_EQ(m_area->FindNearestObjectWithDialog(reference, CResourceName("DOORTALK"), 200), door);
    EXPECT_EQ(m_area->FindNearestObjectWithDialog(reference, CResourceName("CHEST"), 200), region);
    EXPECT_EQ(m_area->FindNearestObjectWithDialog(reference, CResourceName("CHEST"), 106), -1);   // 80 rows count 107
    EXPECT_EQ(m_area->FindNearestObjectWithDialog(reference, CResourceName("CHEST"), 107), region);
    // A match in the sorted list, however far, hides a nearer one in the back list.
    pSortedRegion->m_dialog = CResourceName("CHEST");
    // The sorted region is 160 away and the back region only 107, yet the sorted one is returned
    // because its list is searched first.
    EXPECT_EQ(m_area->FindNearestObjectWithDialog(reference, CResourceName("CHEST"), 200), sortedRegion);
}

// The reference is examined first; the out value is the flags word of the
// returned carrier's item, not of a farther carrier examined after it.
TEST_F(AreaQueriesTest, TheNearestCreatureWithAnItemAndItsItemValue)
{
    // Each carrier's item has a different flags value, so the out value shows whose item was read.
    auto carrier = [&](POINT at, uint32_t flags) {
        CGameSprite* pSprite = AddCreature(at);
        auto* pItem = new CItem;
        pItem->m_resRef = CResourceName("KEY01");
        pItem->m_flags = flags;
        pSprite->m_equipment.m_items[3] = pItem;
        return pSprite;
    };
    CGameSprite* pReference = AddCreature({500, 500});
    // 30 rows count 40. The carrier at (540, 540) is about 67 away and the one above about 53.
    CGameSprite* pNear = carrier({500, 530}, 1);
    carrier({540, 540}, 2);   // farther, within the rows of the nearer one
    carrier({500, 460}, 4);   // farther above
    m_area->RefreshObjectLists();
    int32_t value = 0;
    // The reference itself carries nothing here, so being examined first does not make it the
    // answer.
    EXPECT_EQ(m_area->FindNearestCreatureWithItem(pReference->m_id, CResourceName("KEY01"), 200, value), pNear->m_id);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(m_area->FindNearestCreatureWithItem(pReference->m_id, CResourceName("OTHER"), 200, value), -1);
    // A failed search resets the out value to -1, so the 1 of the previous search does not
    // survive.
    EXPECT_EQ(value, -1);
    // A reference that carries the item is found at distance 0.
    CGameSprite* pSelf = carrier({300, 300}, 8);
    m_area->RefreshObjectLists();
    // The range of 10 shuts out the other carriers, which leaves the reference itself with its own
    // item value of 8.
    EXPECT_EQ(m_area->FindNearestCreatureWithItem(pSelf->m_id, CResourceName("KEY01"), 10, value), pSelf->m_id);
    EXPECT_EQ(value, 8);
}

TEST_F(AreaQueriesTest, OccupiedCellsOnALine)
{
    // Two rows of ten cells. Pixel row 18 lies in cell row 1, which covers rows 12 to 23, and the
    // three objects stand in that row.
    Load({"..........", ".........."});
    m_area->searchMap.AddObject({3, 1}, 1);
    m_area->searchMap.AddObject({7, 1}, 1);
    m_area->searchMap.AddObject({0, 1}, 1);
    // The line runs from cell 0 to cell 7. Cells 0 and 3 count, while the occupied cell 7 is the
    // end and is left out.
    EXPECT_EQ(m_area->CountOccupiedCellsOnLine({8, 18}, {7 * 16 + 8, 18}), 2);   // first in, last out
    // Pixel 128 is the first of cell 8, so cell 7 is now passed on the way and counts as the
    // third.
    EXPECT_EQ(m_area->CountOccupiedCellsOnLine({8, 18}, {8 * 16, 18}), 3);
    // Both points lie in cell 0. The count is 0 although that cell is occupied, as a line within
    // one cell has no step to count.
    EXPECT_EQ(m_area->CountOccupiedCellsOnLine({8, 18}, {9, 19}), 0);
    // An end off the map gives 32767 instead of a count, so callers must not take it for a real
    // number of objects.
    EXPECT_EQ(m_area->CountOccupiedCellsOnLine({8, 18}, {-20, 18}), 32767);
}

} // namespace

namespace {

TEST_F(AreaQueriesTest, VerticalDistancesCountFourThirds)
{
    const int32_t below = Add({300, 390});   // 90 down: 120 scaled
    const int32_t side = Add({390, 300});    // 90 to the side
    m_area->RefreshObjectLists();
    const CAIObjectType any;
    // The range includes its limit: 120 takes the object at exactly 120. The one on row 300 comes
    // before the one on row 390 although it was added second.
    EXPECT_EQ(InRange({300, 300}, any, 120), (std::vector<int32_t>{side, below}));
    EXPECT_EQ(InRange({300, 300}, any, 119), (std::vector<int32_t>{side}));
    // The object to the side is 90 away with no scaling, so 89 misses both.
    EXPECT_EQ(InRange({300, 300}, any, 89), (std::vector<int32_t>{}));
    EXPECT_EQ(NearestTo({300, 300}, any, 120), side);
    // Seen from row 480 the first object is 90 rows up, which again counts 120, while the other is
    // 180 rows up and counts 240. Scaling works the same in both directions.
    EXPECT_EQ(NearestTo({300, 480}, any, 120), below);
    EXPECT_EQ(NearestTo({300, 480}, any, 119), -1);
    CPtrList back;
    m_area->GetAllInRangeBackList({300, 300}, any, 120, m_area->losTerrainTable, back, FALSE, FALSE, FALSE);
    EXPECT_TRUE(back.IsEmpty());   // the sorted list's objects are not in the back list
}

TEST_F(AreaQueriesTest, TiesKeepTheFirstOutwardAndTheLastFromThePoint)
{
    const int32_t reference = Add({500, 500});
    const int32_t upper = Add({500, 470});
    const int32_t lower = Add({500, 530});
    // The two candidates get allegiance 50 so that the selector finds them and passes over the
    // reference, which keeps 128.
    for (const int32_t id : {upper, lower}) {
        CGameObject* pObject = nullptr;
        ASSERT_EQ(m_game->m_objectRegistry.GetShareFast(id, &pObject), CGameObjectRegistry::kDone);
        pObject->m_typeAI.m_allegiance = 50;
    }
    m_area->RefreshObjectLists();
    // Both are 30 rows or 40 away. The walk from an object keeps the first one it meets at equal
    // distance, the search from a point the last.
    EXPECT_EQ(Nearest(reference, Allegiance(50), 100), upper);
    EXPECT_EQ(NearestTo({500, 500}, Allegiance(50), 100), lower);
    EXPECT_EQ(Nearest(reference, Allegiance(50), 40), upper);   // exactly at the range
    EXPECT_EQ(Nearest(reference, Allegiance(50), 39), -1);
    EXPECT_EQ(Nearest(reference, Allegiance(51), 100), -1);
    EXPECT_EQ(Nearest(-1, Allegiance(50), 100), -1);
}

TEST_F(AreaQueriesTest, AReferenceOutsideTheSortedListSearchesFromItsPoint)
{
    const int32_t reference = Add({500, 500}, CGameArea::LIST_BACK);
    AddCreature({500, 470}, 50);
    CGameSprite* pLower = AddCreature({500, 530}, 50);
    m_area->RefreshObjectLists();
    // The two are equally near. The lower one wins, as in a search from a point; a reference in
    // the sorted list would have given the upper one.
    EXPECT_EQ(Nearest(reference, Allegiance(50), 100), pLower->m_id);
}

// Each creature rule of the outward walk in turn makes the near creature
// give way to the far one.
TEST_F(AreaQueriesTest, TheOutwardWalkSkipsCreaturesByTheirState)
{
    const int32_t reference = Add({500, 500});
    // 20 rows count about 27, while the far creature's 100 rows count about 133. At a range of 200
    // both are reachable, so a change of answer comes from the rule being tested.
    CGameSprite* pNear = AddCreature({500, 520}, 50);
    CGameSprite* pFar = AddCreature({500, 600}, 50);
    m_area->RefreshObjectLists();
    // A reference into the creature's stats, so each later assignment takes effect in the next
    // search without a refresh.
    uint32_t& state = pNear->GetDerivedStats().m_stateFlags;
    EXPECT_EQ(Nearest(reference, Allegiance(50), 200), pNear->m_id);

    pNear->m_presenceFlags[0] = 0;
    EXPECT_EQ(Nearest(reference, Allegiance(50), 200), pFar->m_id);
    // The hidden creature is skipped and the far one is beyond 100, so nothing is left.
    EXPECT_EQ(Nearest(reference, Allegiance(50), 100), -1);
    EXPECT_EQ(NearestTo({500, 500}, Allegiance(50), 200), pFar->m_id);
    pNear->m_presenceFlags[0] = 1;

    // A creature with this bit is passed over by both searches unless the caller sets flagged.
    state = 0x2000000;
    EXPECT_EQ(Nearest(reference, Allegiance(50), 200), pFar->m_id);
    EXPECT_EQ(Nearest(reference, Allegiance(50), 200, FALSE, TRUE), pNear->m_id);
    EXPECT_EQ(NearestTo({500, 500}, Allegiance(50), 200), pFar->m_id);
    EXPECT_EQ(NearestTo({500, 500}, Allegiance(50), 200, FALSE, TRUE), pNear->m_id);

    // This bit alone changes nothing. It hides the creature only from a caller that asks for
    // stateBit0.
    state = 0x1;
    EXPECT_EQ(Nearest(reference, Allegiance(50), 200), pNear->m_id);
    EXPECT_EQ(Nearest(reference, Allegiance(50), 200, FALSE, FALSE, TRUE), pFar->m_id);
    // Cleared before the next rule, as a leftover bit could hide the creature and make the
    // protection check pass for the wrong reason.
    state = 0;

    // Protected from objects of the reference's kind.
    pNear->GetDerivedStats().m_protectionSelectors.AddTail(new CAIObjectType(Allegiance(128)));
    // The reference has allegiance 128 and so matches the selector in the near creature's
    // protection list.
    EXPECT_EQ(Nearest(reference, Allegiance(50), 200), pFar->m_id);
    pNear->GetDerivedStats().m_protectionSelectors.Clear();

    // A selector region, in search space.
    CAIObjectType region = Allegiance(50);
    region.SetRect({0, 700, 1000, 900});   // rows 525 to 675 of the area
    // The near creature at row 520 has search row 693, just above the region's 700, while the far
    // one at row 600 has 800 and lies inside.
    EXPECT_EQ(Nearest(reference, region, 200), pFar->m_id);
    EXPECT_EQ(NearestTo({500, 500}, region, 200), pFar->m_id);
}

TEST_F(AreaQueriesTest, SightAndTheFogOfTheParty)
{
    std::vector<POINT> wall;
    // Cell column 10 covers pixels 160 to 175 over the full height, so it cuts every straight line
    // from x = 100 to x = 200.
    for (int32_t y = 0; y < 40; ++y)
        wall.push_back({10, y});
    Open(40, 40, wall);
    // One step per fog cell. 0x81 joins the explored bit 0x80 with a low bit for seen now, so at
    // first the fog holds nothing back.
    for (int32_t y = 0; y < 480; y += 32)
        for (int32_t x = 0; x < 640; x += 32)
            SetFog({x, y}, 0x81);
    const int32_t reference = Add({100, 100});
    const int32_t behindWall = AddCreature({200, 100}, 50)->m_id;   // 100 away
    const int32_t open = AddCreature({100, 190}, 50)->m_id;         // 120 away
    m_area->RefreshObjectLists();
    // Without the sight test the wall does not matter, and 100 is nearer than 120.
    EXPECT_EQ(NearestTo({100, 100}, Allegiance(50), 200), behindWall);
    EXPECT_EQ(NearestTo({100, 100}, Allegiance(50), 200, TRUE), open);
    EXPECT_EQ(InRange({100, 100}, Allegiance(50), 200, TRUE), (std::vector<int32_t>{open}));
    EXPECT_EQ(Nearest(reference, Allegiance(50), 200), behindWall);
    EXPECT_EQ(Nearest(reference, Allegiance(50), 200, TRUE), open);

    // The reference must stand where the party could see it: explored for
    // any object, seen now for a party member.
    SetFog({100, 100}, 0x01);
    // Seen now but not explored. The reference fails the test itself, so no target is tried, not
    // even the open one.
    EXPECT_EQ(Nearest(reference, Allegiance(50), 200, TRUE), -1);
    SetFog({100, 100}, 0x80);
    EXPECT_EQ(Nearest(reference, Allegiance(50), 200, TRUE), open);
    // Making the reference a party member raises the demand: the same 0x80 that was enough before
    // now fails.
    m_game->m_partyIds[0] = reference;
    m_game->m_partyCount = 1;
    EXPECT_EQ(Nearest(reference, Allegiance(50), 200, TRUE), -1);
    // 0x82 has another low bit than 0x81 and passes too, so the test is not tied to one of these
    // bits.
    SetFog({100, 100}, 0x82);
    EXPECT_EQ(Nearest(reference, Allegiance(50), 200, TRUE), open);
    // The fog test also wants the target seen now.
    SetFog({100, 190}, 0x80);
    // The target's fog cell (3, 5) is apart from the reference's (3, 3), which still passes. The
    // other creature stays behind the wall, so nothing is found.
    EXPECT_EQ(Nearest(reference, Allegiance(50), 200, TRUE), -1);
}

// A region replaces the distance, tested with the object's position in
// search space (y x 4/3), where the region is kept; the rows still limit
// the walk.
TEST_F(AreaQueriesTest, AllInRangeWithARegion)
{
    const int32_t here = Add({100, 300});       // search row 400
    const int32_t farSide = Add({1000, 310});   // search row 413
    // Inside the region set below, but 500 rows down, so the row limit keeps it out however wide
    // the region is.
    Add({1000, 800});
    m_area->RefreshObjectLists();
    CAIObjectType region;
    region.SetRect({0, 0, 2000, 2000});
    // The second object is 900 pixels to the side and still counts, because the region takes the
    // place of the distance and 10 rows are within the limit of 50.
    EXPECT_EQ(InRange({100, 300}, region, 50), (std::vector<int32_t>{here, farSide}));
    EXPECT_EQ(InRange({100, 300}, CAIObjectType(), 50), (std::vector<int32_t>{here}));
    region.SetRect({500, 0, 2000, 2000});
    // The region now starts at x = 500, so even the object at the search point itself is left out.
    EXPECT_EQ(InRange({100, 300}, region, 50), (std::vector<int32_t>{farSide}));

    // Rows that hold the area's y values take nobody; the search rows do.
    region.SetRect({0, 300, 2000, 311});
    EXPECT_EQ(InRange({100, 300}, region, 50), (std::vector<int32_t>{}));
    region.SetRect({0, 395, 2000, 405});
    // Row 300 becomes search row 400 and lies within 395 to 405; row 310 becomes 413 and does not.
    EXPECT_EQ(InRange({100, 300}, region, 50), (std::vector<int32_t>{here}));
    // The circle is also given in search space: area row 310 is search row 413, within the radius
    // of 2.
    region.SetCircle({1000, 413});
    region.SetRadius(2);
    EXPECT_EQ(InRange({100, 300}, region, 50), (std::vector<int32_t>{farSide}));
}

TEST_F(AreaQueriesTest, AllInRangeFromANodeLeavesTheNodeOut)
{
    const int32_t reference = Add({500, 500});
    // 50 rows count about 67 and the 40 rows below about 53, both within 100. The object at row
    // 700 is 200 rows away and is not.
    const int32_t above = Add({500, 450});
    const int32_t below = Add({500, 540});
    Add({500, 700});
    CGameSprite* pHidden = AddCreature({500, 510});
    pHidden->m_presenceFlags[1] = 0;
    m_area->RefreshObjectLists();
    CGameObject* pReference = nullptr;
    ASSERT_EQ(m_game->m_objectRegistry.GetShareFast(reference, &pReference), CGameObjectRegistry::kDone);
    CPtrList ids;
    // The walk starts from the object's place in the sorted list, so it must have been put there
    // by RefreshObjectLists first.
    m_area->GetAllInRangeFromNode(pReference->GetListPosition(), {500, 500}, CAIObjectType(), 100,
                                  m_area->losTerrainTable, ids, FALSE, FALSE);
    std::vector<int32_t> found = Ids(ids);
    // Both sides are sorted because the test checks who is found, not in which order.
    std::sort(found.begin(), found.end());
    std::vector<int32_t> expected = {above, below};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

TEST_F(AreaQueriesTest, TheBackListTakesTheDeadOnlyWhenAsked)
{
    // 100 rows count about 133, inside the range of 140. The object at row 700 is far beyond it.
    const int32_t first = Add({300, 400}, CGameArea::LIST_BACK);
    CGameSprite* pDead = AddCreature({310, 300}, 128, CGameArea::LIST_BACK);
    pDead->GetDerivedStats().m_stateFlags = CComputedStats::STATE_DEAD;
    CGameSprite* pHidden = AddCreature({300, 310}, 128, CGameArea::LIST_BACK);
    pHidden->m_presenceFlags[2] = 0;
    Add({300, 700}, CGameArea::LIST_BACK);
    m_area->RefreshObjectLists();
    auto back = [&](BOOL dead) {
        CPtrList ids;
        m_area->GetAllInRangeBackList({300, 300}, CAIObjectType(), 140, m_area->losTerrainTable, ids, FALSE, dead,
                                      FALSE);
        return Ids(ids);
    };
    EXPECT_EQ(back(FALSE), (std::vector<int32_t>{first}));
    // Asking for the dead adds the dead creature only. The hidden one, 10 rows away, stays out in
    // both calls.
    std::vector<int32_t> withDead = back(TRUE);
    std::sort(withDead.begin(), withDead.end());
    EXPECT_EQ(withDead, (std::vector<int32_t>{first, pDead->m_id}));
}

TEST_F(AreaQueriesTest, PolygonsAndCounts)
{
    const int32_t inside = Add({20, 20});
    Add({150, 150});   // in the bounds, outside the triangle
    Add({250, 10});    // outside the bounds
    CGameSprite* pHidden = AddCreature({30, 30});
    pHidden->m_presenceFlags[0] = 0;
    AddCreature({40, 20}, 50);
    m_area->RefreshObjectLists();
    // The long side runs where x + y = 200. (20, 20) lies inside it; (150, 150) has a sum of 300
    // and is outside, though the bounds hold it.
    const POINT triangle[] = {{0, 0}, {200, 0}, {0, 200}};
    CPtrList ids;
    m_area->GetAllInPolygon({0, 0, 200, 200}, triangle, 3, Allegiance(128), m_area->losTerrainTable, ids);
    // The creature at (30, 30) is inside the triangle too, but unlike the counts below this query
    // leaves out a hidden creature.
    EXPECT_EQ(Ids(ids), (std::vector<int32_t>{inside}));

    // Counts take creatures whatever their presence flags.
    struct Case {
        POINT point;
        int32_t radius;
        int32_t count;
    } circles[] = {
        {{20, 20}, 0, 1},
        {{20, 20}, 16, 1},
        {{20, 20}, 18, 2},    // (30, 30): 10 across, 14 down scaled
        {{0, 0}, 49, 1},
        {{0, 0}, 50, 2},
        {{150, 150}, 1, 1},
        {{150, 150}, -1, 0},
    };
    // From (0, 0) the creature at (30, 30) is 30 across and 40 down scaled, exactly 50, so radius
    // 50 counts it and 49 does not. A radius of 0 still counts the object at the centre; a
    // negative one counts nothing.
    for (const Case& c : circles)
        EXPECT_EQ(m_area->CountInCircle(c.point, c.radius, Allegiance(128)), c.count)
            << c.point.x << "," << c.point.y << " r " << c.radius;
    // Takes (20, 20), (150, 150) and the hidden creature at (30, 30). The object at x = 250 is
    // outside, and the creature of allegiance 50 does not match.
    EXPECT_EQ(m_area->CountInRect({0, 0, 200, 200}, Allegiance(128)), 3);
    EXPECT_EQ(m_area->CountInRect({20, 20, 150, 150}, Allegiance(128)), 2);   // right and bottom left out
    // The blank selector matches all five objects, whatever their allegiance or presence.
    EXPECT_EQ(m_area->CountInRect({0, 0, 1000, 1000}, CAIObjectType()), 5);
}

TEST_F(AreaQueriesTest, GroundPilesByCellAndBeforeTheyArePlaced)
{
    auto container = [&](POINT at, uint16_t type) {
        auto* pContainer = new CGameContainer;
        pContainer->m_containerType = type;
        return Add(at, CGameArea::LIST_BACK, pContainer);
    };
    container({37, 40}, 0);   // a chest in the same cell
    const int32_t pile = container({37, 40}, CGameContainer::TYPE_PILE);
    m_area->RefreshObjectLists();
    // The pile at (37, 40) stands in the cell of columns 32 to 47 and rows 36 to 47. Both corners
    // find it, and one pixel further in either direction does not.
    EXPECT_EQ(m_area->FindGroundPile({32, 36}), pile);
    EXPECT_EQ(m_area->FindGroundPile({47, 47}), pile);
    EXPECT_EQ(m_area->FindGroundPile({48, 40}), -1);
    EXPECT_EQ(m_area->FindGroundPile({37, 48}), -1);
    const int32_t fresh = container({200, 200}, CGameContainer::TYPE_PILE);
    EXPECT_EQ(m_area->FindGroundPile({200, 200}), fresh);   // still a pending addition
    m_area->RefreshObjectLists();
    EXPECT_EQ(m_area->FindGroundPile({200, 200}), fresh);
}

TEST_F(AreaQueriesTest, TheNearestTravelRegion)
{
    auto region = [&](POINT at, uint16_t type) {
        auto* pRegion = new CGameTrigger;
        pRegion->m_regionType = type;
        return Add(at, CGameArea::LIST_BACK, pRegion);
    };
    const int32_t reference = Add({500, 500});
    // The nearest region, but of type 0. The search takes only those of type 2 here.
    region({500, 510}, 0);
    region({500, 620}, 2);
    // 60 rows count 80, so this one is found at 200 and missed at 79. Of two at the same distance
    // the first one met is kept.
    const int32_t nearer = region({500, 560}, 2);
    region({500, 440}, 2);   // the same distance, met later
    m_area->RefreshObjectLists();
    EXPECT_EQ(m_area->FindNearestTravelRegion(reference, 200, m_area->losTerrainTable, FALSE), nearer);
    EXPECT_EQ(m_area->FindNearestTravelRegion(reference, 79, m_area->losTerrainTable, FALSE), -1);
    EXPECT_EQ(m_area->FindNearestTravelRegion(-1, 200, m_area->losTerrainTable, FALSE), -1);
}

TEST_F(AreaQueriesTest, RestAnswersByTheAreaFlags)
{
    CGameSprite* pMember = AddCreature({100, 100}, 2);
    m_game->m_partyIds[0] = pMember->m_id;
    m_game->m_partyCount = 1;
    m_area->RefreshObjectLists();
    // Bits 2 and 4 each forbid rest with a reference of their own, yet together they allow it. Bit
    // 8 has no effect. The 7 put in beforehand shows that a granted rest leaves the reference
    // alone.
    struct Case {
        uint32_t flags;
        BOOL allowed;
        DWORD strRef;
    } cases[] = {{0, TRUE, 7}, {8, TRUE, 7}, {2, FALSE, 34601}, {4, FALSE, 38586}, {6, TRUE, 7}};
    for (const Case& c : cases) {
        SetAreaFlags(c.flags);
        DWORD strRef = 7;
        EXPECT_EQ(m_area->CanRest(strRef), c.allowed) << c.flags;
        EXPECT_EQ(strRef, c.strRef) << c.flags;
    }
    // With both bits, a living stranger anywhere keeps the party awake.
    SetAreaFlags(6);
    // In the front list and far from the party, so the check must go beyond the sorted list and
    // ignore distance.
    CGameSprite* pStranger = AddCreature({900, 900}, 200, CGameArea::LIST_FRONT);
    m_area->RefreshObjectLists();
    DWORD strRef = 7;
    EXPECT_FALSE(m_area->CanRest(strRef));
    EXPECT_EQ(strRef, 38587u);
    // A dead stranger no longer disturbs the rest, so the same flags allow it again.
    pStranger->GetDerivedStats().m_stateFlags = CComputedStats::STATE_DEAD;
    EXPECT_TRUE(m_area->CanRest(strRef));
    pMember->GetDerivedStats().m_stateFlags = CComputedStats::STATE_DEAD;   // a dead member is no one
    EXPECT_TRUE(m_area->CanRest(strRef));
}

TEST_F(AreaQueriesTest, AmbientSoundsAreSwitchedOffAndOnAgain)
{
    auto* pSound = new CGameSound;
    Add({10, 10}, CGameArea::LIST_FRONT, pSound);
    m_area->RefreshObjectLists();
    // Makes sure the sound starts inactive, so that the flag seen next can only come from
    // RestartAmbientSounds.
    ASSERT_EQ(pSound->GetFlags() & CGameSound::FLAG_ACTIVE, 0u);
    m_area->RestartAmbientSounds();
    EXPECT_EQ(pSound->GetFlags() & CGameSound::FLAG_ACTIVE, CGameSound::FLAG_ACTIVE);
    pSound->SetEnabled(FALSE);
    EXPECT_EQ(pSound->GetFlags() & CGameSound::FLAG_ACTIVE, 0u);
}

} // namespace
