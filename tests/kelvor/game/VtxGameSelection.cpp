// Party selection: selecting across areas, the shift click, select-all and
// its one selection sound, the action bar's mode and the portraits.
#include "VtxGamePartyTestSupport.h"

#include "menuscreens/VtxScreenSave.h"

namespace {

// Checks what selecting does to the selection group, the visible area, the selection sound, the
// action bar and the portraits. SetUp adds two areas, at indexes 0 and 3, and shows the first; the
// tests make a party, place its members in those areas and drive the selection calls on the game.
// Results are read back from the group, the creatures and the game's own fields. The last tests
// use the same two areas to ask whether the characters stand together.
class VtxGameSelectionTest : public PartyGameTest {
protected:
    void SetUp() override
    {
        PartyGameTest::SetUp();
        m_here = AddArea(0, "AR0100");
        m_there = AddArea(3, "AR0200");
        Game().m_visibleAreaIndex = 0;
    }
    // Copies the ids in the group's order. GetMemberIds hands over an array that the caller has to
    // free with delete[].
    std::vector<int32_t> Selected()
    {
        std::vector<int32_t> ids;
        CSelectionGroup* pGroup = Game().GetSelectionGroup();
        int32_t* pIds = pGroup->GetMemberIds();
        for (int i = 0; i < pGroup->GetCount(); ++i)
            ids.push_back(pIds[i]);
        delete[] pIds;
        return ids;
    }
    CGameArea* m_here = nullptr;
    CGameArea* m_there = nullptr;
};

TEST_F(VtxGameSelectionTest, AnotherAreasCreatureIsSelectedOnlyFromAnEmptySelection)
{
    const std::vector<int32_t> party = MakeParty(2);
    Place(party[0], m_here);
    Place(party[1], m_there);

    ASSERT_EQ(Game().SelectCharacter(party[0], 0), 1);
    // The call returns 1 although the selection stays as it was, so the result does not tell
    // whether the creature became selected.
    ASSERT_EQ(Game().SelectCharacter(party[1], 0), 1);
    EXPECT_EQ(Selected(), std::vector<int32_t>{party[0]});
    EXPECT_EQ(Game().m_visibleAreaIndex, 0);

    // Clicking the selected one again unselects it; then the other area's
    // member is selected and its area shown.
    Game().SelectCharacter(party[0], 0);
    EXPECT_TRUE(Selected().empty());
    // A hover id is planted in the area about to be hidden, so that the -1 below proves the switch
    // to area 3 cleared it.
    m_here->hoverObjectId = party[0];
    Game().SelectCharacter(party[1], 0);
    EXPECT_EQ(Selected(), std::vector<int32_t>{party[1]});
    EXPECT_EQ(Game().m_visibleAreaIndex, 3);
    EXPECT_EQ(m_here->hoverObjectId, -1);

    // Neither a member nor a controlled creature.
    EXPECT_EQ(Game().SelectCharacter(MakeCreature(5), 0), 0);
}

TEST_F(VtxGameSelectionTest, ShiftKeepsASelectedCreatureAndSpeaksAgain)
{
    const std::vector<int32_t> party = MakeParty(1);
    Place(party[0], m_here);
    Game().SelectCharacter(party[0], 0);
    m_app->m_pScreenWorld->SetShiftKey(TRUE);
    // The first selection may already have set this field; resetting it means the 20 below must
    // come from the shift click.
    Creature(party[0])->m_lastSoundSetEntry = -1;
    Game().SelectCharacter(party[0], 1);
    EXPECT_TRUE(Creature(party[0])->m_selected);
    EXPECT_EQ(Selected(), std::vector<int32_t>{party[0]});
    EXPECT_EQ(Creature(party[0])->m_lastSoundSetEntry, 20);
    EXPECT_GT(m_portraits[0]->m_invalidations, 0);
}

TEST_F(VtxGameSelectionTest, SelectAllSpeaksOnceAndDropsMembersElsewhere)
{
    const std::vector<int32_t> party = MakeParty(4);
    for (int i = 0; i < 3; ++i)
        Place(party[i], m_here);
    Place(party[3], m_there);
    // Selected directly on the creature, so that select-all starts with a selected member in the
    // other area and has to drop it.
    Creature(party[3])->Select();
    const int32_t nControlled = MakeCreature(50);
    Place(nControlled, m_here);
    ASSERT_TRUE(Game().AddControlledCreature(nControlled));

    Game().SelectAllCharacters(1);
    // The four are the three members in m_here plus the controlled creature. The size equals that
    // of the party, which is why the member left out is checked separately.
    EXPECT_EQ(Selected().size(), 4u);
    EXPECT_FALSE(Creature(party[3])->m_selected);
    EXPECT_EQ(Creature(party[0])->m_lastSoundSetEntry, 20);
    EXPECT_EQ(Creature(party[1])->m_lastSoundSetEntry, -1);
    EXPECT_EQ(Creature(party[2])->m_lastSoundSetEntry, -1);
    EXPECT_EQ(Creature(nControlled)->m_lastSoundSetEntry, -1);
    EXPECT_EQ(Game().m_actionButtons.m_mode, 6);

    Game().UnselectAll();
    EXPECT_TRUE(Selected().empty());
    EXPECT_FALSE(Creature(party[0])->m_selected);
}

TEST_F(VtxGameSelectionTest, TheActionBarModeFollowsTheSelection)
{
    const std::vector<int32_t> party = MakeParty(2);
    Place(party[0], m_here);
    Place(party[1], m_here);
    struct Case {
        uint8_t cls;
        int32_t mode;
    };
    // For a single selected creature the class picks the mode: 0 and 19 give 6, while 5, 18 and 1
    // give 0.
    for (const Case& c : {Case{0, 6}, Case{19, 6}, Case{5, 0}, Case{18, 0}, Case{1, 0}}) {
        // Each pass must start from an empty selection, because clicking the creature still
        // selected from the pass before would unselect it.
        Game().UnselectAll();
        Creature(party[0])->m_typeAI.m_class = c.cls;
        Game().SelectCharacter(party[0], 0);
        // This and the highlight get values other than the expected ones, so the checks show that
        // the update resets both.
        Game().interactionMode = 2;
        Game().m_actionButtons.m_highlightKind = 3;
        Game().UpdateActionBarForSelection();
        EXPECT_EQ(Game().m_actionButtons.m_mode, c.mode) << int(c.cls);
        EXPECT_EQ(Game().interactionMode, 0);
        EXPECT_EQ(Game().m_actionButtons.m_highlightKind, CZvVtxButtonArray::NoKind);
    }
    // The first member is still selected from the last case, with class 1, which gave mode 0 on
    // its own.
    Game().SelectCharacter(party[1], 0);
    Game().UpdateActionBarForSelection();
    EXPECT_EQ(Game().m_actionButtons.m_mode, 6);
    Game().UnselectAll();
    Game().UpdateActionBarForSelection();
    EXPECT_EQ(Game().m_actionButtons.m_mode, 0);
}

TEST_F(VtxGameSelectionTest, PortraitsAreNotRedrawnOnTheSaveScreen)
{
    m_app->m_pScreenSave = new CVtxScreenSave;
    m_app->m_pCurrentScreen.store(m_app->m_pScreenSave);
    Game().InvalidatePortrait(0, 1);
    // Coming back to the world screen does not make up for the skipped redraw: the count is still
    // 0 until the next call raises it to 1.
    m_app->m_pCurrentScreen.store(m_app->m_pScreenWorld);
    EXPECT_EQ(m_portraits[0]->m_invalidations, 0);
    Game().InvalidatePortrait(0, 1);
    EXPECT_EQ(m_portraits[0]->m_invalidations, 1);
}

TEST_F(VtxGameSelectionTest, CharactersElsewhereAreCountedOnlyWhenTheyExist)
{
    const std::vector<int32_t> party = MakeParty(2);
    Place(party[0], m_here);
    Place(party[1], m_here);
    // An id that cannot be resolved is passed over, not taken for a character elsewhere, so the
    // answer is still 1 while both real members are in m_here.
    Game().m_fixedCharacterSlots[4] = 0x7FFF0003;   // not registered
    EXPECT_EQ(Game().AreAllCharactersInArea(m_here), 1);
    Place(party[1], m_there);
    EXPECT_EQ(Game().AreAllCharactersInArea(m_here), 0);
    EXPECT_EQ(Game().UpdateFirstCharacterArea(), CGameObjectRegistry::kDone);
    // The members are now split, and the area taken is that of party[0].
    EXPECT_EQ(Game().m_masterArea, m_here);
}

// The party is gathered while every member that can be read stands in one
// area; a member elsewhere gives the scattered reason.
TEST_F(VtxGameSelectionTest, ThePartyIsGatheredInOneArea)
{
    const std::vector<int32_t> party = MakeParty(3);
    for (int32_t nId : party)
        Place(nId, m_here);
    // The 7 is a marker: success must leave the reason untouched, and a scattered party overwrites
    // it.
    DWORD dwReason = 7;
    EXPECT_TRUE(Game().CheckPartyGathered(dwReason));
    EXPECT_EQ(dwReason, 7u);
    Place(party[2], m_there);
    EXPECT_FALSE(Game().CheckPartyGathered(dwReason));
    EXPECT_EQ(dwReason, 55021u);
    Place(party[2], m_here);
    // Now the first member is the stray and the other two stand together, so the check cannot
    // depend on which member is away.
    Place(party[0], m_there);
    EXPECT_FALSE(Game().CheckPartyGathered(dwReason));
}

} // namespace
