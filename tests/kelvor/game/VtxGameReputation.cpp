// The party's reputation changes and the sharing of experience awards.
#include "kelvor/game/FeedbackShown.h"
#include "kelvor/message/MessageTestSupport.h"

#include "effect/CGameEffect.h"
#include "message/CGameMessageLayer.h"

#include "fixtures/TwoDaWriter.h"

#include <gtest/gtest.h>

namespace {

// Checks how a reputation change and an experience award turn into queued messages for the party
// members. MakeParty comes first in each test, because it fills the party list and the alignments
// that the expected values rest on. The game calls leave their messages in the application's
// queue, so a test takes them out with TakeQueued and runs them itself when it wants to see the
// result on a creature. Feedback lines travel in the same queue, so they must be read before it is
// emptied.
class VtxGameReputationTest : public MessageTest {
protected:
    // "HAPPY": cell (column c, row r) = 100 * r + c; "Reputati": column 0
    // gives +10 and column 1 -25 on every row but row 9, which gives 3.
    void BeforeGame() override
    {
        fixtures::TwoDaWriter happy("0");
        happy.Columns({"OTHER", "GOOD", "EVIL"});
        fixtures::TwoDaWriter reputation("0");
        reputation.Columns({"GIFT", "THEFT"});
        // Twenty rows cover reputations 10 to 200: the row reputation / 10 - 1 is 0 for 10 and 19
        // for 200.
        for (int row = 0; row < 20; ++row) {
            happy.Row(std::to_string(row + 1),
                      {std::to_string(100 * row), std::to_string(100 * row + 1), std::to_string(100 * row + 2)});
            reputation.Row(std::to_string(row + 1), row == 9 ? std::vector<std::string>{"3", "3"}
                                                             : std::vector<std::string>{"10", "-25"});
        }
        InstallFiles("2da", {{"HAPPY", happy.Text()}, {"Reputati", reputation.Text()}});
    }
    // Party members with these alignments.
    std::vector<int32_t> MakeParty(const std::vector<uint8_t>& alignments)
    {
        std::vector<int32_t> ids;
        for (uint8_t alignment : alignments) {
            CGameSprite* pMember = NewCreature();
            pMember->m_typeAI.m_alignment = alignment;
            const int32_t nId = Add(pMember, static_cast<int32_t>(ids.size()) + 1);
            // The size is this member's index only until the push_back below, so the order of the
            // two lines matters.
            Game().m_partyIds[ids.size()] = nId;
            ids.push_back(nId);
        }
        Game().m_partyCount = static_cast<int16_t>(ids.size());
        Game().m_fixedCharacterSlots[0] = ids.empty() ? -1 : ids[0];
        return ids;
    }
    // The queued messages, in order; the queue is emptied.
    std::vector<std::unique_ptr<CMessage>> TakeQueued()
    {
        std::vector<std::unique_ptr<CMessage>> out;
        // RemoveHead takes the message off the list without deleting it; the unique_ptr owns it
        // from here on.
        while (!m_app->m_cMessageQueue.m_list.IsEmpty())
            out.emplace_back(m_app->m_cMessageQueue.m_list.RemoveHead());
        return out;
    }
};

TEST_F(VtxGameReputationTest, EveryMemberGetsItsReactionAndAReputationEffect)
{
    // The first two members differ only in the low half of the alignment byte, yet must read
    // different columns: 0x12 GOOD, 0x13 EVIL, and 0x21 OTHER.
    const std::vector<int32_t> party = MakeParty({0x12, 0x13, 0x21});
    Game().m_reputation = 200;
    // 200 + 30 is cut back to 200, but every member is still sent both messages.
    Game().ChangeReputation(30);
    EXPECT_EQ(Game().m_reputation, 200);
    const auto queued = TakeQueued();
    ASSERT_EQ(queued.size(), 6u);
    for (size_t i = 0; i < party.size(); ++i) {
        ASSERT_EQ(queued[2 * i]->GetMsgSubType(), 's');
        const auto& reaction = static_cast<const CMessageSetReputation&>(*queued[2 * i]);
        EXPECT_EQ(reaction.m_targetId, party[i]);
        // Reputation 200 reads row 200 / 10 - 1 = 19, so the cells are 1900 plus the member's
        // column.
        EXPECT_EQ(reaction.m_value, 1900 + (i == 0 ? 1 : i == 1 ? 2 : 0));
        ASSERT_EQ(queued[2 * i + 1]->GetMsgSubType(), 'B');
        const CGameEffect* pEffect = static_cast<const CMessageAddEffect&>(*queued[2 * i + 1]).m_pEffect;
        EXPECT_EQ(pEffect->opcode, 108);
        // The effect carries the resulting reputation, not the requested change of 30.
        EXPECT_EQ(pEffect->param1, 200);
        EXPECT_EQ(pEffect->param2, 1);
        EXPECT_EQ(pEffect->timing, 1);
        EXPECT_EQ(pEffect->targetId, party[i]);
        EXPECT_EQ(pEffect->sourceId, party[i]);
    }
    // The messages run: each member keeps its reaction value.
    for (const auto& message : queued)
        message->Run();
    EXPECT_EQ(Get<CGameSprite>(party[1])->m_reputation, 1902);
    EXPECT_EQ(Get<CGameSprite>(party[1])->m_remarkDue, 1);
}

TEST_F(VtxGameReputationTest, ChangesAreClampedAndEventsReadTheirCell)
{
    MakeParty({0});
    Game().m_reputation = 100;
    Game().ChangeReputation(-1000);
    EXPECT_EQ(Game().m_reputation, 10);
    // At 10 the row is 0, and alignment 0 reads column 0, so the cell is 100 * 0 + 0 = 0.
    EXPECT_EQ(static_cast<const CMessageSetReputation&>(*TakeQueued()[0]).m_value, 0);

    // Row reputation / 10 - 1: at 100 row 9 gives 3; at 103 row 9 again.
    Game().m_reputation = 100;
    Game().ChangeReputationByEvent(0);
    EXPECT_EQ(Game().m_reputation, 103);
    Game().ChangeReputationByEvent(1);
    EXPECT_EQ(Game().m_reputation, 106);
    Game().m_reputation = 50;
    // 50 reads row 4, where column 1 gives -25, leaving 25.
    Game().ChangeReputationByEvent(1);
    EXPECT_EQ(Game().m_reputation, 25);
    TakeQueued();
}

// The reputation's feedback (category 5) shows no panel line and no remark,
// whichever way the reputation moves.
TEST_F(VtxGameReputationTest, TheChangeShowsNoFeedbackLine)
{
    const std::vector<int32_t> party = MakeParty({0});
    ASSERT_NO_FATAL_FAILURE(feedbacktest::InstallEmptyTalkTable(*m_app, m_dir));
    feedbacktest::ShowFeedbackOnWorld(*m_app);
    Game().m_reputation = 100;
    // One rise and one fall, to 125 and then 106, both clear of the limits so that the value
    // really moves.
    for (int32_t change : {25, -19}) {
        SCOPED_TRACE(change);
        Game().ChangeReputation(change);
        EXPECT_TRUE(feedbacktest::PanelLines(*m_app).empty());
        TakeQueued();
    }
}

TEST_F(VtxGameReputationTest, ExperienceIsSharedAmongTheLivingMembers)
{
    const std::vector<int32_t> party = MakeParty({0, 0, 0, 0});
    Get<CGameSprite>(party[2])->GetDerivedStats().m_stateFlags = CComputedStats::STATE_DEAD;
    ASSERT_NO_FATAL_FAILURE(feedbacktest::InstallEmptyTalkTable(*m_app, m_dir));
    feedbacktest::ShowFeedbackOnWorld(*m_app);
    // The experience line queued with the shares, by its text.
    std::vector<std::string> lines;
    const auto shares = [&](DWORD award) {
        Game().AddExperienceParty(award);
        // Must come before TakeQueued, which removes the display message along with the shares.
        lines = feedbacktest::PanelLines(*m_app);
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const auto& message : TakeQueued()) {
            // The cast below holds only for effect messages, so the feedback line is skipped
            // first.
            if (dynamic_cast<const CMessageDisplayString*>(message.get()) != nullptr)
                continue;
            const CGameEffect* pEffect = static_cast<const CMessageAddEffect&>(*message).m_pEffect;
            EXPECT_EQ(pEffect->opcode, 104);
            EXPECT_EQ(pEffect->timing, 1);
            out.emplace_back(message->m_targetId, pEffect->param1);
        }
        return out;
    };
    using Shares = std::vector<std::pair<int32_t, int32_t>>;
    using Lines = std::vector<std::string>;
    // 100 / 3 is 33 with 1 left over, which goes to the first living member; the dead third member
    // is not counted.
    EXPECT_EQ(shares(100), (Shares{{party[0], 34}, {party[1], 33}, {party[3], 33}}));
    EXPECT_EQ(lines, Lines{"100"});
    // 2 / 3 is 0 with 2 left over, so the first two get 1 each, and the last still gets an effect
    // of 0.
    EXPECT_EQ(shares(2), (Shares{{party[0], 1}, {party[1], 1}, {party[3], 0}}));
    EXPECT_EQ(lines, Lines{"2"});
    EXPECT_TRUE(shares(0).empty());
    EXPECT_TRUE(lines.empty());
    // Everybody dead: nobody gets anything, the feedback still shows.
    for (int32_t id : party)
        Get<CGameSprite>(id)->GetDerivedStats().m_stateFlags = CComputedStats::STATE_DEAD;
    EXPECT_TRUE(shares(90).empty());
    EXPECT_EQ(lines, Lines{"90"});
}

} // namespace
