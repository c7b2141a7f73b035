// The two creature creation actions: where the new creature stands, what it
// is told about itself, which name-table entries they file, and the ways
// they make nothing.
#include "object/CGameAIBase.h"

#include "area/CSearchBitmap.h"
#include "creature/ObjCreature.h"
#include "object/CGameDoor.h"
#include "projectile/CProjectile.h"

#include "fixtures/BitmapWriter.h"
#include "fixtures/CreatureWriter.h"

#include "ScriptObjectTest.h"

#include <string>
#include <vector>

namespace {

// Search-map cells are 16 by 12 pixels in these tests, so 40 by 40 cells cover 640 by 480 pixels
// and take in each point the tests ask for.
constexpr int kMapWidth = 40;    // search-map cells
constexpr int kMapHeight = 40;

class CreatureCreationActionsTest : public ScriptObjectTest {
protected:
    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        // An open search map (terrain 1) with a wall of terrain 0 at cell
        // (20, 20) and around it.
        fixtures::BitmapWriter map(kMapWidth, kMapHeight, 4);
        // The colours are all zero because the wall and the open ground differ only in the pixel
        // index written below. Four bits a pixel allow sixteen palette entries.
        map.SetPalette(std::vector<uint32_t>(16, 0));
        for (int y = 0; y < kMapHeight; ++y)
            for (int x = 0; x < kMapWidth; ++x)
                map.SetPixel(x, y, (x >= 19 && x <= 21 && y >= 19 && y <= 21) ? 0u : 1u);
        m_dir.WriteFile("override/TESTSR.bmp", map.Bytes());
        m_dir.WriteFile("override/GUARD.cre", CreatureFile("GUARD"));
        // The resource is GUARD2 but the script name inside is GUARD, so two different files
        // compete for one name-table entry; m_resRef then tells which creature holds it.
        m_dir.WriteFile("override/GUARD2.cre", CreatureFile("GUARD"));
        m_dir.WriteFile("override/BLANK.cre", CreatureFile("    "));
        // The resource exists but carries a version the loader is expected to refuse, which keeps
        // the unreadable file apart from the missing one, NOSUCH.
        m_dir.WriteFile("override/BROKEN.cre", std::string("CRE V9.9") + std::string(880, '\0'));
        InstallFiles("cre", {});
        // The map is loaded by name, so the bitmap has to be written before this call.
        m_area->searchMap.Load(m_area.get(), "TESTSR");
    }
    static std::string CreatureFile(const std::string& scriptName)
    {
        fixtures::CreatureWriter writer;
        writer.scriptName = scriptName;
        return writer.Bytes();
    }
    // Runs one creation action through ExecuteAction. Leaving out the point passes (-1, -1), which
    // stands for no point given. The share check runs on each call, so the failing paths are held
    // to it as well.
    int16_t Create(CGameAIBase& self, int16_t id, const char* szResource, POINT at = {-1, -1})
    {
        self.m_curAction = Action(id, 0);
        self.m_curAction.m_string1 = szResource;
        self.m_curAction.m_point = at;
        const int16_t nResult = self.ExecuteAction();
        // Brings the area's lists up to date before a test counts them through ObjectsInArea.
        m_area->RefreshObjectLists();
        EXPECT_EQ(SharesHeld(), 0);
        return nResult;
    }
    // The id the area's name table files under the name, or -1.
    int32_t Filed(const char* szName)
    {
        CGameVariable* pEntry = m_area->nameTable.FindVariable(szName);
        return pEntry != nullptr ? pEntry->m_intValue : -1;
    }
    // Takes a share only for the lookup and gives it back at once, so the SharesHeld check in
    // Create still finds zero. The pointer is therefore unshared and good only while the object
    // stays registered. The type is tested before the downcast.
    CGameSprite* Creature(int32_t id)
    {
        CGameObject* pObject = nullptr;
        if (Registry().GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            return nullptr;
        Registry().ReleaseShareFast(id);
        return pObject->GetObjectType() == CGameObject::TYPE_CREATURE ? static_cast<CGameSprite*>(pObject) : nullptr;
    }
    int ObjectsInArea() { return m_area->objectsSorted.GetCount(); }
};

TEST_F(CreatureCreationActionsTest, AtThePointOnOpenGround)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // The point is rounded down to a cell and the creature stands at that cell's corner: 100 / 16
    // is 6 and 100 / 12 is 8, which gives (96, 96).
    EXPECT_EQ(Create(runner, 7, "GUARD", {100, 100}), -1);
    CGameSprite* pCreature = Creature(Filed("GUARD"));
    ASSERT_NE(pCreature, nullptr);
    EXPECT_EQ(pCreature->GetArea(), m_area.get());
    EXPECT_EQ(pCreature->GetPos().x, 96);   // cell (6, 8)
    EXPECT_EQ(pCreature->GetPos().y, 96);
    EXPECT_EQ(pCreature->m_resRef, CResourceName("GUARD"));
    // The runner and the new creature.
    EXPECT_EQ(ObjectsInArea(), 2);
}

TEST_F(CreatureCreationActionsTest, NearestOpenSpotForItsSize)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // Pixel (323, 243) falls in cell (20, 20), the middle of the three by three wall, so each
    // neighbouring cell is closed too.
    const POINT wall = {20 * 16 + 3, 20 * 12 + 3};
    // Looked up first: once placed, the creature's footprint covers it.
    const POINT open = m_area->searchMap.GetNearestOpenSquare(20, 20, runner.GetVisibleTerrainTable(), 3, -1);
    // Without this check, a lookup that returned the wall cell itself would let the test pass
    // without any move to open ground.
    EXPECT_FALSE(open.x == 20 && open.y == 20);
    EXPECT_EQ(Create(runner, 7, "GUARD", wall), -1);
    CGameSprite* pCreature = Creature(Filed("GUARD"));
    ASSERT_NE(pCreature, nullptr);
    EXPECT_EQ(pCreature->GetPos().x, open.x * 16);
    EXPECT_EQ(pCreature->GetPos().y, open.y * 12);
}

TEST_F(CreatureCreationActionsTest, WithoutAPointFromWhereTheActorLaunches)
{
    // The door stands away from its launch point on purpose. A creature placed from the door's own
    // position would end up at (16, 24), not at the (192, 144) expected below.
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR, {20, 30});
    // A door launches from the trap launch point of its record (200, 150).
    door.m_trapLaunchX = 200;
    door.m_trapLaunchY = 150;
    POINT launch = {-1, -1};
    ASSERT_EQ(CProjectile::GetObjectPosition(door.GetId(), &launch, 1), CGameObjectRegistry::kDone);
    EXPECT_EQ(launch.x, 200);
    EXPECT_EQ(launch.y, 150);
    EXPECT_EQ(Create(door, 7, "GUARD"), -1);
    CGameSprite* pCreature = Creature(Filed("GUARD"));
    ASSERT_NE(pCreature, nullptr);
    EXPECT_EQ(pCreature->GetPos().x, 192);   // cell (12, 12)
    EXPECT_EQ(pCreature->GetPos().y, 144);
}

TEST_F(CreatureCreationActionsTest, NothingIsMadeWithoutResourceAreaOrReadableFile)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // The baseline for the end of the test, where only the stray may have raised the index; a
    // creature left registered by a failed call would show there.
    const int32_t nHighest = Registry().m_highestIndex;
    EXPECT_EQ(Create(runner, 7, "NOSUCH", {100, 100}), -2);
    EXPECT_EQ(Create(runner, 7, "BROKEN", {100, 100}), -2);
    EXPECT_EQ(Create(runner, 295, "NOSUCH"), -2);
    EXPECT_EQ(Create(runner, 295, "BROKEN"), -2);
    // An actor in no area, and no area on screen.
    auto* pStray = new CGameAIBase;
    ASSERT_EQ(Registry().Add(&pStray->m_id, pStray, INFINITE), CGameObjectRegistry::kDone);
    EXPECT_EQ(Create(*pStray, 7, "GUARD", {100, 100}), -2);
    // Only action 295 is tried after this. The runner is still in its area, yet the action fails,
    // because 295 takes its area from the screen and not from the actor.
    m_game->m_visibleAreaIndex = 5;
    EXPECT_EQ(Create(runner, 295, "GUARD"), -2);
    EXPECT_EQ(Registry().m_highestIndex, nHighest + 1);   // only the stray
    EXPECT_EQ(ObjectsInArea(), 1);
    EXPECT_EQ(Filed("GUARD"), -1);
}

TEST_F(CreatureCreationActionsTest, InViewAtTheCentreOfTheView)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // The centre is the view's origin plus half its size: 80 + 320 / 2 is 240 and 60 + 240 / 2 is
    // 180. The point (5, 5) given to the action plays no part.
    m_area->viewport.viewX = 80;
    m_area->viewport.viewY = 60;
    m_area->viewport.viewRect = {0, 0, 320, 240};
    EXPECT_EQ(Create(runner, 295, "GUARD", {5, 5}), -1);
    CGameSprite* pCreature = Creature(Filed("GUARD"));
    ASSERT_NE(pCreature, nullptr);
    EXPECT_EQ(pCreature->GetArea(), m_area.get());
    EXPECT_EQ(pCreature->GetPos().x, 240);   // the centre (240, 180) is cell (15, 15)
    EXPECT_EQ(pCreature->GetPos().y, 180);
    EXPECT_EQ(pCreature->m_resRef, CResourceName("GUARD"));
}

TEST_F(CreatureCreationActionsTest, BlankNamesAndTheLaterOfTwoNames)
{
    CGameAreaScriptRunner& runner = NewRunner();
    EXPECT_EQ(Create(runner, 295, "BLANK"), -1);
    EXPECT_EQ(ObjectsInArea(), 2);
    // Action 295 makes the creature but files no entry for a blank name, whereas action 7, just
    // below, does file one.
    EXPECT_EQ(Filed("    "), -1);
    EXPECT_EQ(Create(runner, 7, "BLANK", {100, 100}), -1);
    const int32_t nBlank = Filed("    ");
    ASSERT_NE(Creature(nBlank), nullptr);
    // The x of 96 ties the entry to the creature made at (100, 100).
    EXPECT_EQ(Creature(nBlank)->GetPos().x, 96);

    EXPECT_EQ(Create(runner, 7, "GUARD", {100, 100}), -1);
    const int32_t nFirst = Filed("GUARD");
    EXPECT_EQ(Create(runner, 295, "GUARD2"), -1);
    const int32_t nSecond = Filed("GUARD");
    EXPECT_NE(nSecond, nFirst);
    ASSERT_NE(Creature(nSecond), nullptr);
    EXPECT_EQ(Creature(nSecond)->m_resRef, CResourceName("GUARD2"));
    // The runner and four creatures: the first GUARD loses its name-table entry to the second but
    // stays in the area.
    EXPECT_EQ(ObjectsInArea(), 5);
}

} // namespace
