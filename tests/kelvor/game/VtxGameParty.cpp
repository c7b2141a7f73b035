// Party membership: joining and leaving, the character slots the members
// take, the leader's swap, the party rebuilt from the character slots and
// the controlled creatures.
#include "VtxGamePartyTestSupport.h"

#include "message/CMessage.h"

namespace {

using VtxGamePartyTest = PartyGameTest;

// Drives the party calls of CVtxGame with registered creatures and checks what they leave behind.
// Two arrays are compared throughout: m_partyIds, which is kept packed from position 0, and
// m_fixedCharacterSlots, where removing a member leaves a hole. Joining and removing also update
// the portrait controls and m_formerPartyMembers, while swaps and arrangements post messages to
// the application's queue, so tests empty that queue before counting. MakeParty gives its
// creatures name references from 1000 up, which is how a portrait's tooltip shows whom it stands
// for.
TEST_F(VtxGamePartyTest, JoiningFillsTheNextPositionAndTheFirstEmptySlot)
{
    const int32_t nFirst = MakeCreature(500, "SHADOW");
    // The id 77 belongs to no creature made here, yet it counts as filling the slot, so the
    // newcomer gets party position 0 but character slot 1.
    Game().m_fixedCharacterSlots[0] = 77;   // the protagonist's slot is taken
    ASSERT_TRUE(Game().AddCharacterToParty(nFirst, -1));
    EXPECT_EQ(Game().m_partyCount, 1);
    EXPECT_EQ(Game().m_partyIds[0], nFirst);
    EXPECT_EQ(Game().m_fixedCharacterSlots[1], nFirst);
    EXPECT_EQ(m_portraits[0]->m_tooltip, 500);
    EXPECT_EQ(m_portraits[0]->m_bActive, 1);
    // Member n uses two controls, n and n + 6, so the first member turns on 0 and 6.
    EXPECT_EQ(m_portraits[6]->m_bActive, 1);
    EXPECT_EQ(Creature(nFirst)->m_keptByGame, 1);
    EXPECT_EQ(Creature(nFirst)->m_aiNotify, 1);
}

TEST_F(VtxGamePartyTest, JoiningLeavesTheGlobalAndControlledCreatures)
{
    const int32_t nId = MakeCreature(1);
    const int32_t nOther = MakeCreature(2);
    // A second id sits in front, so the test shows that joining takes out the matching entry and
    // not the head.
    Game().m_formerPartyMembers.AddTail(nOther);
    Game().m_formerPartyMembers.AddTail(nId);
    ASSERT_TRUE(Game().AddControlledCreature(nId));
    ASSERT_TRUE(Game().AddCharacterToParty(nId, -1));
    EXPECT_TRUE(Game().m_controlledCreatures.IsEmpty());
    ASSERT_EQ(Game().m_formerPartyMembers.GetCount(), 1);
    EXPECT_EQ(Game().m_formerPartyMembers.GetHead(), nOther);
    // A party member is never a controlled creature.
    EXPECT_FALSE(Game().AddControlledCreature(nId));
}

TEST_F(VtxGamePartyTest, ASeventhMemberOrACurrentMemberIsRefused)
{
    const std::vector<int32_t> party = MakeParty(6);
    const std::vector<int32_t> before = PartyIds();
    EXPECT_FALSE(Game().AddCharacterToParty(MakeCreature(99), -1));
    EXPECT_EQ(Game().m_partyCount, 6);
    EXPECT_EQ(PartyIds(), before);

    BOOL bWasFamiliar = FALSE;
    // A place is freed first; in a full party the refusal of a repeated member could come from the
    // count alone.
    ASSERT_TRUE(Game().RemoveCharacterFromParty(party[5], bWasFamiliar));
    EXPECT_FALSE(Game().AddCharacterToParty(party[2], -1));
    EXPECT_EQ(Game().m_partyCount, 5);
    // An id the registry does not know is refused too.
    EXPECT_FALSE(Game().AddCharacterToParty(0x7FFF0005, -1));
    EXPECT_EQ(Game().m_partyCount, 5);
}

TEST_F(VtxGamePartyTest, RemovingTheLeaderMovesEveryoneUp)
{
    const std::vector<int32_t> party = MakeParty(4);
    CGameArea* pArea = AddArea(0, "AR0100");
    Place(party[0], pArea);
    // The joins have set these tooltips already. With -1 in them, the values checked below must
    // come from the removal.
    for (PortraitProbe* pProbe : m_portraits)
        pProbe->m_tooltip = -1;

    BOOL bWasFamiliar = TRUE;
    ASSERT_TRUE(Game().RemoveCharacterFromParty(party[0], bWasFamiliar));
    EXPECT_FALSE(bWasFamiliar);
    EXPECT_EQ(PartyIds(), (std::vector<int32_t>{party[1], party[2], party[3], -1, -1, -1}));
    EXPECT_EQ(Game().m_partyCount, 3);
    EXPECT_EQ(m_portraits[0]->m_tooltip, 1001);
    EXPECT_EQ(m_portraits[1]->m_tooltip, 1002);
    EXPECT_EQ(m_portraits[2]->m_tooltip, 1003);
    // The count falls from 4 to 3, so portrait 3 and its companion 9 become inactive while 2 stays
    // active.
    EXPECT_EQ(m_portraits[3]->m_bActive, 0);
    EXPECT_EQ(m_portraits[9]->m_bActive, 0);
    EXPECT_EQ(m_portraits[2]->m_bActive, 1);
    ASSERT_FALSE(Game().m_formerPartyMembers.IsEmpty());
    EXPECT_EQ(Game().m_formerPartyMembers.GetHead(), party[0]);
    // The character slot goes, the others keep theirs; the creature
    // remembers its area.
    EXPECT_EQ(CharacterSlots(), (std::vector<int32_t>{-1, party[1], party[2], party[3], -1, -1}));
    EXPECT_EQ(Creature(party[0])->m_savedAreaName, CResourceName("AR0100"));

    // It can join again, at the end and in the first empty slot.
    ASSERT_TRUE(Game().AddCharacterToParty(party[0], -1));
    // The returning member takes position 3, after the three others, but slot 0, the hole it left.
    EXPECT_EQ(Game().m_partyIds[3], party[0]);
    EXPECT_EQ(Game().m_fixedCharacterSlots[0], party[0]);
    EXPECT_TRUE(Game().m_formerPartyMembers.IsEmpty());
}

TEST_F(VtxGamePartyTest, RemovingAFamiliarReportsItAndLeavesThePartyAlone)
{
    const std::vector<int32_t> party = MakeParty(2);
    const int32_t nFamiliar = MakeCreature(7);
    Game().AddFamiliar(MakeCreature(8));
    Game().AddFamiliar(nFamiliar);
    BOOL bWasFamiliar = FALSE;
    ASSERT_TRUE(Game().RemoveCharacterFromParty(nFamiliar, bWasFamiliar));
    EXPECT_TRUE(bWasFamiliar);
    EXPECT_EQ(Game().waitingList.GetSize(), 1);
    EXPECT_EQ(Game().m_partyCount, 2);
    // The flag still holds TRUE from the first call, so this also shows that a failed removal
    // resets it.
    EXPECT_FALSE(Game().RemoveCharacterFromParty(nFamiliar, bWasFamiliar));
    EXPECT_FALSE(bWasFamiliar);
}

TEST_F(VtxGamePartyTest, OnlyANewLeaderSpeaks)
{
    const std::vector<int32_t> party = MakeParty(5);
    struct Case {
        int16_t a, b;
        bool spoken;
    };
    // Position 0 counts on either side of the swap: 0 with 3 and 3 with 0 both bring a new leader,
    // 2 with 4 does not. The swaps build on one another, so the order is read afresh each time.
    for (const Case& c : {Case{2, 4, false}, Case{0, 3, true}, Case{3, 0, true}}) {
        m_app->m_cMessageQueue.RemoveAll();
        const std::vector<int32_t> before = PartyIds();
        EXPECT_EQ(Game().SwapPartyPositions(c.a, c.b), CGameObjectRegistry::kDone);
        EXPECT_EQ(Game().m_partyIds[c.a], before[c.b]);
        EXPECT_EQ(Game().m_partyIds[c.b], before[c.a]);
        EXPECT_EQ(m_portraits[c.a]->m_tooltip, static_cast<int32_t>(Creature(before[c.b])->GetNameStrref()));
        ASSERT_EQ(m_app->m_cMessageQueue.m_list.GetCount(), c.spoken ? 1 : 0) << c.a << c.b;
        if (c.spoken) {
            auto* pMessage = dynamic_cast<CMessagePlaySoundSetEntry*>(m_app->m_cMessageQueue.m_list.GetHead());
            ASSERT_NE(pMessage, nullptr);
            EXPECT_EQ(pMessage->m_entry, 7);
            EXPECT_EQ(pMessage->m_firstFlag, 1);
            EXPECT_EQ(pMessage->m_secondFlag, 0);
            EXPECT_EQ(pMessage->m_extra, -1);
            EXPECT_EQ(pMessage->m_targetId, Game().m_partyIds[0]);
        }
    }
}

TEST_F(VtxGamePartyTest, ClearingASlotTakesTheCreatureOutOfTheWorld)
{
    const std::vector<int32_t> party = MakeParty(3);
    CGameArea* pArea = AddArea(0, "AR0100");
    // Place sets only the creature's area and position, so the area's count is given by hand;
    // clearing one slot must bring it from 3 to 2.
    pArea->partyCount = 3;
    Place(party[1], pArea);

    EXPECT_FALSE(Game().ClearCharacterSlot(4));
    ASSERT_TRUE(Game().ClearCharacterSlot(1));
    EXPECT_EQ(CharacterSlots(), (std::vector<int32_t>{party[0], -1, party[2], -1, -1, -1}));
    EXPECT_EQ(PartyIds(), (std::vector<int32_t>{party[0], party[2], -1, -1, -1, -1}));
    // Unlike RemoveCharacterFromParty, clearing a slot does not put the creature on the list of
    // former members.
    EXPECT_TRUE(Game().m_formerPartyMembers.IsEmpty());
    EXPECT_EQ(pArea->partyCount, 2);
    EXPECT_EQ(Creature(party[1])->m_pArea, nullptr);   // still registered
}

TEST_F(VtxGamePartyTest, RebuildingPacksTheCharacterSlotsToTheFront)
{
    const int32_t a = MakeCreature(1);
    const int32_t b = MakeCreature(2);
    const int32_t c = MakeCreature(3);
    const int32_t nSlots[CVtxGame::kCharacterSlotCount] = {-1, a, -1, b, 0x7FFF0009, c};
    std::copy(nSlots, nSlots + CVtxGame::kCharacterSlotCount, Game().m_fixedCharacterSlots);
    // This count matches nothing in the slots: the rebuild must count afresh and end with 2, as a
    // moves from slot 1 to 0 and b from 3 to 1.
    Game().m_partyCount = 5;
    Game().BuildPartyFromCharacterSlots();
    // The unknown id stops the rebuild; what comes after it is dropped.
    EXPECT_EQ(Game().m_partyCount, 2);
    EXPECT_EQ(CharacterSlots(), (std::vector<int32_t>{a, b, -1, -1, -1, -1}));
    EXPECT_EQ(PartyIds(), (std::vector<int32_t>{a, b, -1, -1, -1, -1}));
    EXPECT_EQ(m_portraits[1]->m_tooltip, 2);
    EXPECT_TRUE(Creature(a)->m_stats.m_inParty);
}

TEST_F(VtxGamePartyTest, ControlledCreaturesAreListedOnce)
{
    const int32_t a = MakeCreature(1);
    const int32_t b = MakeCreature(2);
    EXPECT_TRUE(Game().AddControlledCreature(a));
    EXPECT_FALSE(Game().AddControlledCreature(a));
    EXPECT_TRUE(Game().AddControlledCreature(b));
    // The second creature was added behind the first, so the head is still a.
    EXPECT_EQ(Game().m_controlledCreatures.GetHead(), a);
    EXPECT_TRUE(Game().RemoveControlledCreature(a));
    EXPECT_FALSE(Game().RemoveControlledCreature(a));
    EXPECT_TRUE(Game().RemoveControlledCreature(b));
    EXPECT_TRUE(Game().m_controlledCreatures.IsEmpty());
}

TEST_F(VtxGamePartyTest, AnArrangementRaisesTheJoinAndLeaveTriggers)
{
    const std::vector<int32_t> party = MakeParty(2);
    const int32_t nNewcomer = MakeCreature(9);
    const int32_t nFamiliar = MakeCreature(10);
    Game().AddFamiliar(nFamiliar);
    m_app->m_cMessageQueue.RemoveAll();

    // The newcomer takes the slot of party[1], and the familiar is not listed at all, so one
    // arrangement produces two leaves and one join.
    const int32_t nSlots[CVtxGame::kCharacterSlotCount] = {party[0], nNewcomer, -1, -1, -1, -1};
    ASSERT_TRUE(Game().ApplyPartyArrangement(nSlots, 0, nullptr));
    EXPECT_EQ(CharacterSlots(), (std::vector<int32_t>{party[0], nNewcomer, -1, -1, -1, -1}));
    EXPECT_EQ(PartyIds(), (std::vector<int32_t>{party[0], nNewcomer, -1, -1, -1, -1}));
    EXPECT_EQ(Game().waitingList.GetSize(), 0);
    // Index 0 counts triggers with id 4, the joins, and index 1 the others, the leaves.
    int nTriggers[2] = {};
    for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;)
        if (auto* pTrigger = dynamic_cast<CMessageAddTrigger*>(m_app->m_cMessageQueue.m_list.GetNext(pos)))
            ++nTriggers[pTrigger->m_trigger.m_id == 4 ? 0 : 1];
    // Leaves: the familiar (two members then) and the slot-1 member (one
    // member left); the join reaches the two members after it.
    EXPECT_EQ(nTriggers[1], 3);
    EXPECT_EQ(nTriggers[0], 2);
}

// The game-listing summary of a fighter/mage/thief shows its three levels.
TEST_F(VtxGamePartyTest, AListedTripleClassShowsThreeLevels)
{
    const std::vector<int32_t> party = MakeParty(1);
    CGameSprite* pHero = Creature(party[0]);
    pHero->m_typeAI.m_class = 10;
    pHero->m_derivedStats.m_level1 = 5;   // fighter
    pHero->m_derivedStats.m_level2 = 4;   // mage
    pHero->m_derivedStats.m_level3 = 6;   // thief
    pHero->m_name = "Veyra";
    CString sName, sRace, sClass, sLevel;
    ASSERT_TRUE(Game().GetListingCharacterInfo(0, sName, sRace, sClass, sLevel));
    EXPECT_EQ(sLevel, CString("5/4/6"));
    EXPECT_EQ(sName, CString("Veyra"));
    // The three levels are still stored, but the class decides what is shown; the call succeeds
    // even with class 0.
    pHero->m_typeAI.m_class = 0;
    ASSERT_TRUE(Game().GetListingCharacterInfo(0, sName, sRace, sClass, sLevel));
    EXPECT_EQ(sLevel, CString(""));
    // Slots run from 0 to 5, so 6 is refused.
    EXPECT_FALSE(Game().GetListingCharacterInfo(6, sName, sRace, sClass, sLevel));
}

} // namespace
