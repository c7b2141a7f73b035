// The item, money and experience actions: items made for the acting object
// or a target, items taken from the party, money moved between the party
// and the acting object, and experience from a variable. Changes to other
// objects arrive by message, so the tests run the queue between turns.
#include "object/CGameAIBase.h"

#include "game/CVariableHash.h"
#include "object/CGameContainer.h"

#include "ItemActionTest.h"
#include "kelvor/game/FeedbackShown.h"
#include "dsound/Mixer.h"
#include "fixtures/SoundResourceWriter.h"

namespace {

class ItemActionsTest : public ItemActionTest {
protected:
    // The experience award's sound among the loose files.
    void SetUp() override
    {
        m_dir.WriteFile("override/SPTR_02.WAV", fixtures::RiffWaveWriter()
                                                    .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                                    .AddChunk("data", std::string(4000, '\x11'))
                                                    .Bytes());
        ItemActionTest::SetUp();
    }
    void TearDown() override
    {
        if (m_mixerStarted) {
            m_app->m_audioMixer.ShutDown();
            platform::HoldAudioCallback(false);
        }
        ItemActionTest::TearDown();
    }
    // A mixer whose audio callback is held: a played sound stays in the
    // playing list.
    void StartMixer()
    {
        platform::HoldAudioCallback(true);
        m_mixerStarted = true;
        CAudioMixer& mixer = m_app->m_audioMixer;
        mixer.StartUp(nullptr, 12, 21);
        ASSERT_TRUE(mixer.IsAvailable());
        mixer.SetListenPosition(600, 100, 0);
        mixer.SetCurrentArea(m_area.get());
    }
    // The channels of the playing voices.
    std::vector<int32_t> PlayingChannels()
    {
        std::vector<int32_t> channels;
        CAudioMixer& mixer = m_app->m_audioMixer;
        for (POSITION pos = mixer.m_playing.GetHeadPosition(); pos != nullptr;)
            channels.push_back(static_cast<CSoundVoice*>(mixer.m_playing.GetNext(pos))->m_channel);
        return channels;
    }
    bool m_mixerStarted = false;

    // The ground pile lying at the point, or null.
    CGameContainer* PileAt(POINT at)
    {
        const int32_t nId = m_area->FindGroundPile(at);
        CGameObject* pObject = nullptr;
        if (nId == -1 || Registry().GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            return nullptr;
        Registry().ReleaseShareFast(nId);
        return static_cast<CGameContainer*>(pObject);
    }
    void FillSlots(CGameSprite& creature, int32_t first, int32_t last)
    {
        for (int32_t n = first; n <= last; ++n)
            Give(creature, n, "GEM");
    }
    void SetGlobal(const char* name, int32_t value)
    {
        CGameVariable variable;
        variable.SetName(name);
        variable.m_intValue = value;
        ASSERT_TRUE(m_game->GetVariables()->AddVariable(variable));
    }
};

// ---- Taking items from the party ---------------------------------------------------

TEST_F(ItemActionsTest, CollectTakesOneUnitOfAStackAndPassesNothingOn)
{
    CGameSprite& member = NewMember();
    CItem& arrows = Give(member, 25, "ARROW", 5);
    CGameSprite& actor = NewCreature();
    // The member seeing the actor arrive is told so; the action adds nothing.
    const int32_t nQueued = QueuedCount();
    EXPECT_EQ(Run(actor, 116, "ARROW"), -1);
    EXPECT_EQ(arrows.GetUsageCount(0), 4);
    EXPECT_EQ(QueuedCount(), nQueued);
    EXPECT_EQ(Slot(actor, 17), nullptr);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(ItemActionsTest, CollectMovesTheLastUnitAndEmptiesTheQuickSlots)
{
    CGameSprite& member = NewMember();
    // Only a creature in the party keeps quick buttons up to date.
    member.m_inParty = 1;
    CItem& arrows = Give(member, 25, "ARROW", 1);
    member.m_quickItems[2].m_key.m_type = 2;
    member.m_quickItems[2].m_key.m_slot = 25;
    member.m_quickItems[2].m_key.m_ability = 1;
    member.m_quickItems[2].m_count = 7;
    member.m_quickItems[3].m_key.m_type = 2;
    member.m_quickItems[3].m_key.m_slot = 26;
    member.m_quickItems[3].m_count = 3;
    CGameSprite& actor = NewCreature();
    ASSERT_NO_FATAL_FAILURE(feedbacktest::InstallEmptyTalkTable(*m_app, m_dir));
    feedbacktest::ShowFeedbackOnWorld(*m_app);

    EXPECT_EQ(Run(actor, 116, "ARROW"), -1);
    EXPECT_EQ(arrows.GetUsageCount(0), 0);
    CItem* pCopy = Slot(actor, 17);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->m_resRef, CResourceName("ARROW"));
    EXPECT_EQ(pCopy->GetUsageCount(0), 0);
    EXPECT_EQ(pCopy->m_flags & 0x2, 0x2u);
    // One "item removed" line.
    EXPECT_EQ(feedbacktest::PanelLines(*m_app), std::vector<std::string>{"#19258"});
    EXPECT_EQ(member.m_quickItems[2].m_key.m_type, -1);
    EXPECT_EQ(member.m_quickItems[2].m_count, 0);
    EXPECT_EQ(member.m_quickItems[3].m_count, 3);

    const auto removals = Queued<CMessageDestroyItem>();
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0]->m_slot, 25);
    EXPECT_EQ(removals[0]->m_targetId, member.GetId());
    RunMessages();
    EXPECT_EQ(Slot(member, 25), nullptr);
}

TEST_F(ItemActionsTest, CollectAllTakesEveryMembersItemWhole)
{
    CGameSprite& first = NewMember();
    CGameSprite& second = NewMember();
    Give(first, 30, "RING");
    Give(second, 22, "RING");
    Give(second, 23, "ARROW", 6);
    Give(second, 24, "ARROW", 2);
    CGameSprite& actor = NewCreature();

    EXPECT_EQ(Run(actor, 188, "RING"), -1);
    EXPECT_EQ(Queued<CMessageDestroyItem>().size(), 2u);
    ASSERT_NE(Slot(actor, 17), nullptr);
    ASSERT_NE(Slot(actor, 18), nullptr);
    RunMessages();
    EXPECT_EQ(Slot(first, 30), nullptr);
    EXPECT_EQ(Slot(second, 22), nullptr);

    // Stacks go whole as well.
    EXPECT_EQ(Run(actor, 188, "ARROW"), -1);
    RunMessages();
    EXPECT_EQ(Slot(second, 23), nullptr);
    EXPECT_EQ(Slot(second, 24), nullptr);
    ASSERT_NE(Slot(actor, 19), nullptr);
    EXPECT_EQ(Slot(actor, 19)->GetUsageCount(0), 6);
    EXPECT_EQ(Slot(actor, 20)->GetUsageCount(0), 2);
}

TEST_F(ItemActionsTest, CollectNearCountsOnlyMembersWithinTenCells)
{
    struct Case {
        POINT memberAt;
        int16_t result;
    };
    // The actor stands in cell (10, 10).
    const Case cases[] = {
        {{21 * 16, 120}, -2},        // 11 cells across
        {{20 * 16 + 15, 120}, -1},   // 10 cells
        {{16 * 16, 18 * 12}, -1},    // 6 and 8: 100
        {{17 * 16, 18 * 12}, -2},    // 7 and 8: 113
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memberAt.x);
        m_game->m_partyCount = 0;
        CGameSprite& member = NewMember(c.memberAt);
        Give(member, 22, "RING");
        CGameSprite& actor = NewCreature({10 * 16, 10 * 12});
        EXPECT_EQ(Run(actor, 193, "RING"), c.result);
        m_app->m_cMessageQueue.RemoveAll();
    }
    // A member in no area is never near.
    m_game->m_partyCount = 0;
    Give(NewMember({-1, -1}), 22, "RING");
    EXPECT_EQ(Run(NewCreature(), 193, "RING"), -2);
}

TEST_F(ItemActionsTest, CollectFailsWithoutTheItemAndWaitsForAnUnreadableMember)
{
    CGameSprite& member = NewMember();
    Give(member, 22, "GEM");
    CGameSprite& actor = NewCreature();
    EXPECT_EQ(Run(actor, 116, "RING"), -2);
    EXPECT_EQ(Run(actor, 188, "RING"), -2);

    // An id that does not read (a member gone from the registry): try again.
    m_game->m_partyIds[m_game->m_partyCount++] = 0x7FFF0001;
    EXPECT_EQ(Run(actor, 116, "RING"), 0);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(ItemActionsTest, ReceivedItemsOfAnObjectWithoutInventoryOrRoomDoNotStay)
{
    // The runner has no inventory: the copy is deleted.
    CGameSprite& member = NewMember();
    Give(member, 22, "RING");
    EXPECT_EQ(Run(NewRunner(), 116, "RING"), -1);
    RunMessages();
    EXPECT_EQ(Slot(member, 22), nullptr);

    // A full creature drops the copy on the pile at its position.
    Give(member, 22, "RING");
    CGameSprite& actor = NewCreature({200, 200});
    FillSlots(actor, 17, 42);
    EXPECT_EQ(Run(actor, 116, "RING"), -1);
    RunMessages();
    CGameContainer* pPile = PileAt({200, 200});
    ASSERT_NE(pPile, nullptr);
    ASSERT_EQ(pPile->GetItemCount(), 1);
    EXPECT_EQ(pPile->GetItem(0)->m_resRef, CResourceName("RING"));
}

// ---- Making items -----------------------------------------------------------------

TEST_F(ItemActionsTest, MadeItemsTakeTheFirstFreeSlotOfTheirOwnersRange)
{
    CGameSprite& other = NewCreature();
    Give(other, 17, "GEM");
    CGameSprite& member = NewMember();
    Give(member, 22, "GEM");
    Give(member, 17, "GEM");

    EXPECT_EQ(Run(other, 82, "POTION", 3), -1);
    ASSERT_NE(Slot(other, 18), nullptr);
    EXPECT_EQ(Slot(other, 18)->GetUsageCount(0), 3);
    EXPECT_EQ(Run(member, 82, "RING"), -1);
    ASSERT_NE(Slot(member, 23), nullptr);
    EXPECT_EQ(Slot(member, 23)->m_resRef, CResourceName("RING"));

    // The last slot of each range, then none.
    FillSlots(other, 19, 41);
    EXPECT_EQ(Run(other, 82, "RING"), -1);
    EXPECT_NE(Slot(other, 42), nullptr);
    EXPECT_EQ(QueuedCount(), 0);
    CGameSprite& stranger = NewCreature();
    const int32_t nQueued = QueuedCount();   // the member sees it arrive
    EXPECT_EQ(Run(stranger, 82, "NOSUCH"), -2);
    EXPECT_EQ(QueuedCount(), nQueued);
}

TEST_F(ItemActionsTest, FullMemberDropsTheMadeItemOnTheGroundPile)
{
    CGameSprite& member = NewMember({300, 240});
    FillSlots(member, 22, 41);
    EXPECT_EQ(Run(member, 82, "RING"), -2);
    EXPECT_EQ(Slot(member, 17), nullptr);
    RunMessages();
    CGameContainer* pPile = PileAt({300, 240});
    ASSERT_NE(pPile, nullptr);
    ASSERT_EQ(pPile->GetItemCount(), 1);
    EXPECT_EQ(pPile->GetItem(0)->m_resRef, CResourceName("RING"));

    // A second drop joins the same pile.
    EXPECT_EQ(Run(member, 82, "GEM"), -2);
    RunMessages();
    EXPECT_EQ(pPile->GetItemCount(), 2);
    EXPECT_EQ(SharesHeld(), 0);
}

// An item that no pile takes is deleted (the leak check of the test build
// sees one that is not).
TEST_F(ItemActionsTest, MadeItemThatNoPileTakesIsDeleted)
{
    CGameSprite& outside = NewMember({-1, -1});
    FillSlots(outside, 22, 41);
    EXPECT_EQ(Run(outside, 82, "RING"), -2);

    // The runner places its item on the pile at its position, unless
    // another thread holds that pile.
    CGameAreaScriptRunner& runner = NewRunner();
    EXPECT_EQ(Run(runner, 82, "RING"), -1);
    RunMessages();
    CGameContainer* pPile = PileAt({100, 100});
    ASSERT_NE(pPile, nullptr);
    EXPECT_EQ(pPile->GetItemCount(), 1);
    CGameObject* pShared = nullptr;
    ASSERT_EQ(Registry().GetShare(pPile->GetId(), 1, &pShared, INFINITE), CGameObjectRegistry::kDone);
    EXPECT_EQ(Run(runner, 82, "GEM"), -2);
    Registry().ReleaseShare(pPile->GetId(), 1, INFINITE);
    RunMessages();
    EXPECT_EQ(pPile->GetItemCount(), 1);
}

TEST_F(ItemActionsTest, ItemForTargetTravelsByMessageToCreaturesOnly)
{
    CGameSprite& member = NewMember();
    CGameAreaScriptRunner& runner = NewRunner();
    runner.m_curAction = Action(140, 4);
    runner.m_curAction.m_string1 = "POTION";
    runner.m_curAction.m_selector2 = Bound(member);
    ASSERT_NO_FATAL_FAILURE(feedbacktest::InstallEmptyTalkTable(*m_app, m_dir));
    feedbacktest::ShowFeedbackOnWorld(*m_app);
    EXPECT_EQ(runner.ExecuteAction(), -1);
    // The "item received" line.
    EXPECT_EQ(feedbacktest::PanelLines(*m_app), std::vector<std::string>{"#19256"});
    const auto gifts = Queued<CMessageGiveItem>();
    ASSERT_EQ(gifts.size(), 1u);
    EXPECT_EQ(gifts[0]->m_item.m_resRef, CResourceName("POTION"));
    EXPECT_EQ(gifts[0]->m_item.m_usageCount1, 4);
    RunMessages();
    ASSERT_NE(Slot(member, 22), nullptr);
    EXPECT_EQ(Slot(member, 22)->GetUsageCount(0), 4);

    // A door takes nothing; no target or no resource fails.
    CGameAIBase& door = Register(new CGameAIBase, CGameObject::TYPE_DOOR);
    runner.m_curAction.m_selector2 = Bound(door);
    EXPECT_EQ(runner.ExecuteAction(), -1);
    runner.m_curAction.m_selector2 = CAIObjectType::NOTHING;
    EXPECT_EQ(runner.ExecuteAction(), -2);
    runner.m_curAction.m_string1 = "NOSUCH";
    runner.m_curAction.m_selector2 = Bound(member);
    EXPECT_EQ(runner.ExecuteAction(), -2);
    EXPECT_EQ(QueuedCount(), 0);
    EXPECT_EQ(SharesHeld(), 0);
}

// ---- Money and experience -----------------------------------------------------------

TEST_F(ItemActionsTest, MoneyMovesBetweenThePartyAndTheActingCreature)
{
    struct Case {
        int16_t id;
        int32_t i1;
        bool creature;
        int32_t partyBefore;
        uint32_t ownBefore;
        int16_t result;
        int32_t partyAfter;
        uint32_t ownAfter;
    };
    const Case cases[] = {
        {117, 500, true, 300, 10, -1, 0, 310},
        {117, 200, true, 300, 0, -1, 100, 200},
        {117, 500, false, 300, 0, -1, 0, 0},
        {117, -1, true, 300, 0, -1, 0, 300},      // I1 compared unsigned
        {221, 500, true, 300, 10, -2, 0, 10},     // nobody receives it
        {118, 80, true, 0, 50, -1, 50, 0},
        {118, 30, true, 0, 50, -1, 30, 20},
        {118, 80, false, 0, 0, -1, 80, 0},
        {171, 80, true, 0, 50, -1, 80, 50},       // paid by nobody
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SCOPED_TRACE(c.i1);
        m_game->m_partyGold = c.partyBefore;
        CGameSprite& creature = NewCreature();
        creature.SetGold(c.ownBefore);
        CGameAIBase& actor = c.creature ? static_cast<CGameAIBase&>(creature) : NewRunner();
        EXPECT_EQ(Run(actor, c.id, "", c.i1), c.result);
        EXPECT_EQ(creature.GetGold(), c.ownAfter);
        EXPECT_EQ(creature.GetDerivedStats().m_gold, c.ownAfter);
        EXPECT_EQ(m_game->m_partyGold, c.partyBefore);
        RunMessages();
        EXPECT_EQ(m_game->m_partyGold, c.partyAfter);
    }
}

TEST_F(ItemActionsTest, VariableMoneyAndExperience)
{
    SetGlobal("BOUNTY", 90);
    CGameSprite& creature = NewCreature();
    creature.SetGold(40);
    EXPECT_EQ(Run(creature, 141, "BOUNTY", 0, "GLOBAL"), -1);
    RunMessages();
    EXPECT_EQ(m_game->m_partyGold, 40);
    EXPECT_EQ(creature.GetGold(), 0u);
    EXPECT_EQ(Run(NewRunner(), 141, "BOUNTY", 0, "GLOBAL"), -1);
    EXPECT_EQ(Run(NewRunner(), 141, "MISSING", 0, "GLOBAL"), -1);
    RunMessages();
    EXPECT_EQ(m_game->m_partyGold, 130);

    // Experience: the award divided among the members by effect, and S1
    // turned into the award's sound, which plays at the acting object.
    StartMixer();
    NewMember();
    NewMember();
    CGameAreaScriptRunner& runner = NewRunner();
    ASSERT_NO_FATAL_FAILURE(feedbacktest::InstallEmptyTalkTable(*m_app, m_dir));
    feedbacktest::ShowFeedbackOnWorld(*m_app);
    EXPECT_EQ(Run(runner, 165, "BOUNTY", 0, "GLOBAL"), -1);
    EXPECT_EQ(feedbacktest::PanelLines(*m_app), std::vector<std::string>{"90"});
    EXPECT_EQ(Queued<CMessageAddEffect>().size(), 2u);
    EXPECT_EQ(runner.m_curAction.m_string1, "sptr_02");
    EXPECT_EQ(PlayingChannels(), std::vector<int32_t>{5});
    m_app->m_cMessageQueue.RemoveAll();
    EXPECT_EQ(Run(runner, 165, "MISSING", 0, "GLOBAL"), -1);
    EXPECT_EQ(Queued<CMessageAddEffect>().size(), 0u);
}

// A negative variable awards nothing: no money leaves the acting creature or
// the party, and no experience is handed out. A large award fills the
// party's gold up to what it can hold.
TEST_F(ItemActionsTest, VariableAwardsAreHeldToWhatTheGoldCanHold)
{
    SetGlobal("DEBT", -50);
    SetGlobal("HOARD", INT32_MAX);
    m_game->m_partyGold = 100;
    CGameSprite& creature = NewCreature();
    creature.SetGold(40);
    EXPECT_EQ(Run(creature, 141, "DEBT", 0, "GLOBAL"), -1);
    EXPECT_EQ(Run(NewRunner(), 141, "DEBT", 0, "GLOBAL"), -1);
    RunMessages();
    EXPECT_EQ(creature.GetGold(), 40u);
    EXPECT_EQ(m_game->m_partyGold, 100);

    EXPECT_EQ(Run(NewRunner(), 141, "HOARD", 0, "GLOBAL"), -1);
    RunMessages();
    EXPECT_EQ(m_game->m_partyGold, INT32_MAX);

    NewMember();
    NewMember();
    m_app->m_cMessageQueue.RemoveAll();
    ASSERT_NO_FATAL_FAILURE(feedbacktest::InstallEmptyTalkTable(*m_app, m_dir));
    feedbacktest::ShowFeedbackOnWorld(*m_app);
    EXPECT_EQ(Run(NewRunner(), 165, "DEBT", 0, "GLOBAL"), -1);
    EXPECT_EQ(Queued<CMessageAddEffect>().size(), 0u);
    EXPECT_TRUE(feedbacktest::PanelLines(*m_app).empty());
}

} // namespace
