// Leaving the maze points its way out back at the foyer: "Exit1" of the
// protagonist's area and, while the foyer is loaded, its "Exit3".
#include "area/CGameMaze.h"

#include "game/CGameObjectRegistry.h"
#include "game/CVariableHash.h"
#include "object/CGameTrigger.h"

#include "AreaGameTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class MazeExitsTest : public AreaGameTest {
protected:
    void TearDown() override
    {
        if (m_protagonist != nullptr)
            m_protagonist->m_pArea = nullptr;
        GetGameMaze()->Reset();
        AreaGameTest::TearDown();
    }
    // A registered region of the type with the script name entered in the
    // area's name table and a destination of its own.
    CGameTrigger* NewRegion(CGameArea* pArea, const char* szName, uint16_t type = CGameTrigger::TYPE_TRAVEL)
    {
        auto* pRegion = new CGameTrigger;
        EXPECT_EQ(Game().m_objectRegistry.Add(&pRegion->m_id, pRegion, INFINITE), CGameObjectRegistry::kDone);
        pRegion->m_regionType = type;
        pRegion->m_destinationArea = CResourceName("STORED");
        std::strncpy(pRegion->m_destinationEntrance, "StoredEntranceWithALongName", sizeof pRegion->m_destinationEntrance);
        CString sName = szName;
        sName.MakeUpper();
        CGameVariable entry;
        entry.SetName(sName);
        entry.m_intValue = pRegion->GetId();
        pArea->nameTable.AddVariable(entry);
        return pRegion;
    }
    static std::string Destination(const CGameTrigger* pRegion)
    {
        return std::string(static_cast<LPCSTR>(pRegion->m_destinationArea.GetString()));
    }
    static std::string Entrance(const CGameTrigger* pRegion)
    {
        return std::string(pRegion->m_destinationEntrance,
                           strnlen(pRegion->m_destinationEntrance, sizeof pRegion->m_destinationEntrance));
    }
    // The protagonist stands in the area.
    void PlaceProtagonist(CGameArea* pArea)
    {
        m_protagonist = Creature(MakeProtagonist(false));
        m_protagonist->m_pArea = pArea;
    }
    CGameSprite* m_protagonist = nullptr;
};

TEST_F(MazeExitsTest, LeavingRelinksExit1AndTheFoyersExit3)
{
    CGameArea* pFoyer = AddArea(1, "AR13FY");
    pFoyer->loaded = 1;
    PlaceProtagonist(m_area);
    CGameTrigger* pExit1 = NewRegion(m_area, "Exit1");
    CGameTrigger* pExit3 = NewRegion(pFoyer, "Exit3");
    CGameTrigger* pOther = NewRegion(m_area, "Exit3");   // the foyer's name in another area
    GetGameMaze()->Generate(0);

    GetGameMaze()->LeaveMaze();

    EXPECT_EQ(Destination(pExit1), "AR13FY");
    EXPECT_EQ(Entrance(pExit1), "Entry3");
    EXPECT_EQ(Destination(pExit3), "AR13EN");
    EXPECT_EQ(Entrance(pExit3), "Entry1");
    EXPECT_EQ(Destination(pOther), "STORED");
    EXPECT_FALSE(GetGameMaze()->IsGenerated());
    // The protagonist's hold was given back.
    CGameObject* pHeld = nullptr;
    EXPECT_EQ(Game().m_objectRegistry.GetDenyWait(m_protagonist->GetId(), 0, &pHeld, 0), CGameObjectRegistry::kDone);
    Game().m_objectRegistry.ReleaseDeny(m_protagonist->GetId(), 0);
}

// Without the foyer, without the region or with a name that is no region,
// the rest of the leaving still happens.
TEST_F(MazeExitsTest, MissingExitsChangeNothingElse)
{
    PlaceProtagonist(m_area);
    CGameTrigger* pExit3 = NewRegion(m_area, "Exit3");   // foyer not loaded
    CGameVariable inMaze;
    inMaze.SetName(CGameMaze::IN_MAZE_VARIABLE);
    inMaze.m_intValue = 1;
    Game().GetVariables()->AddVariable(inMaze);
    CGameVariable notARegion;
    notARegion.SetName("EXIT1");
    notARegion.m_intValue = m_protagonist->GetId();
    m_area->nameTable.AddVariable(notARegion);
    GetGameMaze()->Generate(0);

    GetGameMaze()->LeaveMaze();

    EXPECT_EQ(Destination(pExit3), "STORED");
    EXPECT_EQ(Entrance(pExit3), "StoredEntranceWithALongName");
    EXPECT_FALSE(GetGameMaze()->IsGenerated());
    EXPECT_EQ(Game().GetVariables()->FindVariable(CGameMaze::IN_MAZE_VARIABLE)->m_intValue, 0);
}

} // namespace
