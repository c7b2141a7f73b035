// Orders to the whole party, the leader's targeted use and the party members
// that scripts pick by level, damage or strength.
#include "game/CVtxGame.h"

#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"

#include "kelvor/OverrideFolderTest.h"
#include "kelvor/ai/FeedbackProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Checks calls that act on or search the party, using sprites built directly instead of read from
// a creature image. AddCreature registers a sprite and can enter it in a chosen character slot and
// the next party position; AddMember adds the stats that the script picks compare. An order to the
// whole party is checked through the messages it queues, which Inserted collects, while the
// leader's ability goes straight into its action queue. TearDown empties the message queue before
// the game is destroyed.
class VtxGamePartyOrdersTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
    }
    void TearDown() override
    {
        m_app->m_cMessageQueue.RemoveAll();
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }

    // A creature in character slot (and party position) slot, -1 none.
    CGameSprite* AddCreature(int16_t slot)
    {
        auto* pSprite = new CGameSprite(nullptr, 0);
        int32_t nId = -1;
        EXPECT_EQ(m_game->m_objectRegistry.Add(&nId, pSprite, INFINITE), CGameObjectRegistry::kDone);
        pSprite->m_id = nId;
        pSprite->m_typeAI.m_instanceId = nId;
        if (slot >= 0) {
            m_game->m_fixedCharacterSlots[slot] = nId;
            // The position is the next one free, whatever the slot: slots 2, 3 and 5 give
            // positions 0, 1 and 2.
            m_game->m_partyIds[m_game->m_partyCount++] = nId;
        }
        return pSprite;
    }
    // A party member for the picks: level, class, gender, hit points.
    CGameSprite* AddMember(uint8_t level, uint8_t cls, uint8_t gender = 0, int16_t hp = 10, uint16_t maxHp = 10)
    {
        CGameSprite* pSprite = AddCreature(m_game->m_partyCount);
        pSprite->m_derivedStats.m_level1 = level;
        pSprite->m_typeAI.m_class = cls;
        pSprite->m_typeAI.m_gender = gender;
        pSprite->m_derivedStats.m_maxHitPoints = maxHp;
        // OFS_HIT_POINTS counts from the same origin as BASE_STATS_OFFSET, so the difference is
        // the index into m_baseStats. The value is stored low byte first: 300 becomes 0x2C, 0x01.
        uint8_t* p = pSprite->m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET);
        p[0] = static_cast<uint8_t>(hp & 0xFF);
        p[1] = static_cast<uint8_t>((hp >> 8) & 0xFF);
        return pSprite;
    }
    // The insert-action messages queued: (target, action id).
    std::vector<std::pair<int32_t, int16_t>> Inserted()
    {
        std::vector<std::pair<int32_t, int16_t>> sent;
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;) {
            auto* pMessage = dynamic_cast<CMessageInsertAction*>(m_app->m_cMessageQueue.m_list.GetNext(pos));
            if (pMessage != nullptr)
                sent.emplace_back(pMessage->m_targetId, pMessage->m_action.m_id);
        }
        return sent;
    }

    std::unique_ptr<CVtxGame> m_game;
};

const POINT kNone = {-1, -1};

TEST_F(VtxGamePartyOrdersTest, TheFirstActionGoesToTheLowestFilledSlotAndOverloadedCreaturesStay)
{
    FeedbackProbe feedback(*m_app, *m_game, m_dir / "feedback.tlk");
    m_game->m_fixedCharacterSlots[0] = -1;
    CGameSprite* slot2 = AddCreature(2);
    CGameSprite* slot3 = AddCreature(3);
    CGameSprite* slot5 = AddCreature(5);
    for (CGameSprite* pSprite : {slot2, slot3, slot5})
        FeedbackProbe::Speaker(*pSprite);
    // Encumbrance 2 keeps a creature from getting the action, while 1 lets it through; the two
    // bring different feedback lines, 41 and 40.
    slot3->m_derivedStats.m_encumbrance = 2;
    slot5->m_derivedStats.m_encumbrance = 1;
    slot2->AddAction(CScriptAction(40, kNone, 0, 0));
    slot2->m_travelRegionId = 9;
    const CScriptAction first(10, kNone, 0, 0);
    EXPECT_EQ(m_game->GiveActionToAllCharacters(CScriptAction(23, {5, 5}, 0, -1), 1, &first), 1);
    // slot2 is the lowest filled slot and gets action 10 in place of 23; slot3 gets nothing, and
    // slot5 gets 23.
    EXPECT_EQ(Inserted(), (std::vector<std::pair<int32_t, int16_t>>{{slot2->GetId(), 10}, {slot5->GetId(), 23}}));
    EXPECT_EQ(feedback.Shown(slot3->GetId()), std::vector<std::string>{FeedbackProbe::Line(41)});
    EXPECT_EQ(feedback.Shown(slot5->GetId()), std::vector<std::string>{FeedbackProbe::Line(40)});
    EXPECT_TRUE(feedback.Shown().empty());
    // slot3 is in this loop as well: being overloaded costs it the action, but its timer, region
    // and order flag end up like the others'.
    for (CGameSprite* pSprite : {slot2, slot3, slot5}) {
        EXPECT_TRUE(pSprite->m_actionQueue.IsEmpty());
        EXPECT_EQ(pSprite->m_orderTimer, 75);
        EXPECT_EQ(pSprite->m_travelRegionId, -1);
        EXPECT_EQ(pSprite->m_orderGiven, 1);
    }

    // Without clearing the queues stay; the travel trigger reaches every
    // character slot.
    slot2->AddAction(CScriptAction(40, kNone, 0, 0));
    m_game->GiveActionToAllCharacters(CScriptAction(41, kNone, 0, 0), 0, nullptr);
    // The one action left is the old 40; the new 41 is sent as a message and does not show in this
    // queue yet.
    EXPECT_EQ(slot2->m_actionQueue.GetCount(), 1);
    m_game->SetCharactersTravelTrigger(77);
    for (CGameSprite* pSprite : {slot2, slot3, slot5})
        EXPECT_EQ(pSprite->m_travelRegionId, 77);
}

TEST_F(VtxGamePartyOrdersTest, TheLeaderUsesItsPendingAbilityAtTheFrontOfItsEmptiedQueue)
{
    // Nothing selected: nothing happens.
    m_game->targetObjectId = 5;
    m_game->LeaderUsePendingAbilityAtPoint({10, 20});
    m_game->LeaderUsePendingAbilityOnObject(3);
    EXPECT_EQ(m_game->targetObjectId, 5);

    CGameSprite* leader = AddCreature(0);
    CGameSprite* target = AddCreature(-1);
    // The leader is taken from the selection group, whose list stores the object id itself in a
    // pointer-sized value, not the address of a sprite.
    m_game->GetSelectionGroup()->m_memberList.AddTail(reinterpret_cast<void*>(intptr_t{leader->GetId()}));
    struct Case {
        int16_t kind;
        bool onObject;
        int16_t action;
    };
    // Kind 2 gives 97 for a point and 34 for an object and carries the slot and ability numbers;
    // kind 1 gives 95 and 31 and carries the resource name.
    for (const Case& c : {Case{2, false, 97}, Case{2, true, 34}, Case{1, false, 95}, Case{1, true, 31}}) {
        leader->AddAction(CScriptAction(40, kNone, 0, 0));
        leader->m_pendingButton.m_key.m_type = c.kind;
        leader->m_pendingButton.m_key.m_slot = 18;
        leader->m_pendingButton.m_key.m_ability = 2;
        leader->m_pendingButton.m_key.m_resRef = CString("SPWI304");
        m_game->targetPoint = {1, 2};
        m_game->targetObjectId = 3;
        if (c.onObject)
            m_game->LeaderUsePendingAbilityOnObject(target->GetId());
        else
            m_game->LeaderUsePendingAbilityAtPoint({10, 20});
        ASSERT_EQ(leader->m_actionQueue.GetCount(), 1) << c.action;
        const CScriptAction& given = *leader->m_actionQueue.GetHead();
        EXPECT_EQ(given.m_id, c.action);
        if (c.kind == 2) {
            EXPECT_EQ(given.m_int1, 18);
            EXPECT_EQ(given.m_int2, 2);
        } else {
            EXPECT_EQ(CString(given.m_string1), CString("SPWI304"));
        }
        if (c.onObject)
            EXPECT_EQ(given.m_selector2.m_instanceId, target->GetId());
        else
            EXPECT_EQ(given.m_point.x, 10);
        EXPECT_EQ(m_game->targetPoint.x, -1);
        EXPECT_EQ(m_game->targetPoint.y, -1);
        EXPECT_EQ(m_game->targetObjectId, -1);
        EXPECT_EQ(leader->m_orderTimer, 75);
        EXPECT_EQ(leader->m_orderGiven, 1);
        leader->ClearQueuedActions();
    }
}

TEST_F(VtxGamePartyOrdersTest, ScriptPicksByLevelDamageAndStrength)
{
    // Kinds outside 1..5 never pick; an unhurt party has nobody most damaged.
    AddMember(3, 5);
    AddMember(3, 2);
    for (int16_t kind : {0, 6, 3})
        EXPECT_EQ(m_game->PickPartyMemberForScript(kind), -1) << kind;
    // Both members have level 3, so the class decides: 5 for kind 1 and 2 for kind 2. The next
    // test adds them in the other order and gets the same classes, so position plays no part.
    EXPECT_EQ(m_game->PickPartyMemberForScript(1), m_game->m_partyIds[0]);
    EXPECT_EQ(m_game->PickPartyMemberForScript(2), m_game->m_partyIds[1]);
}

TEST_F(VtxGamePartyOrdersTest, TiesAndTheDeadAreHandledAsEachKindSays)
{
    CGameSprite* warrior = AddMember(3, 2, 0, 4, 10);
    CGameSprite* rogue = AddMember(3, 5, 0, 9, 10);
    CGameSprite* dead = AddMember(1, 5, 0, 0, 10);
    // The third member has lost 10 hit points, the most of the three, but is flagged dead and
    // passed over. Kind 3 goes to the warrior, who has lost 6 against the rogue's 1.
    dead->m_derivedStats.m_stateFlags = CComputedStats::STATE_DEAD;
    EXPECT_EQ(m_game->PickPartyMemberForScript(1), rogue->GetId());
    EXPECT_EQ(m_game->PickPartyMemberForScript(2), warrior->GetId());
    EXPECT_EQ(m_game->PickPartyMemberForScript(3), warrior->GetId());
    EXPECT_EQ(m_game->PickPartyMemberForScript(4), rogue->GetId());
}

TEST_F(VtxGamePartyOrdersTest, TheStrongestOfGenderOnePrefersTheWarriorClasses)
{
    AddMember(9, 5, 1);
    AddMember(4, 2, 1);
    // The level 9 member has class 5 and loses to classes 2 and 6, where level 6 beats 4; the
    // level 12 member has gender 2 and does not count.
    CGameSprite* six = AddMember(6, 6, 1);
    AddMember(12, 2, 2);
    EXPECT_EQ(m_game->PickPartyMemberForScript(5), six->GetId());
}

TEST_F(VtxGamePartyOrdersTest, CharactersAreFoundByScriptNameIgnoringCase)
{
    CGameSprite* first = AddCreature(1);
    CGameSprite* second = AddCreature(4);
    std::strcpy(first->m_scriptName, "Talvorn");
    // The field is filled to its last byte with no ending zero, so the comparison has to stop at
    // the field's size.
    std::memset(second->m_scriptName, 'A', sizeof(second->m_scriptName));
    EXPECT_EQ(m_game->FindCharacterByScriptName("TALVORN"), first->GetId());
    EXPECT_EQ(m_game->FindCharacterByScriptName("AAAAAAAA"), -1);
    EXPECT_EQ(m_game->FindCharacterByScriptName("nobody"), -1);
}

TEST_F(VtxGamePartyOrdersTest, CharactersAreFoundBySelectorInSlotOrder)
{
    CGameSprite* first = AddCreature(1);
    CGameSprite* second = AddCreature(4);
    CGameSprite* outside = AddCreature(-1);
    first->m_typeAI = CAIObjectType(2, 0, 0, 0, 0, 0, 0, first->GetId());
    second->m_typeAI = CAIObjectType(5, 0, 0, 0, 0, 0, 0, second->GetId());
    outside->m_typeAI = CAIObjectType(7, 0, 0, 0, 0, 0, 0, outside->GetId());
    EXPECT_EQ(m_game->FindCharacterBySelector(CAIObjectType(5)), second->GetId());
    // 30 is not the value of either creature, so the match is not plain equality; the first slot
    // that fits is returned.
    EXPECT_EQ(m_game->FindCharacterBySelector(CAIObjectType(30)), first->GetId());
    EXPECT_EQ(m_game->FindCharacterBySelector(CAIObjectType(5, 0, 0, 0, 0, 0, 0, second->GetId())), second->GetId());
    // A bound selector without a name fits every unnamed object of its
    // values, whatever its id: the first slot's creature comes first.
    EXPECT_EQ(m_game->FindCharacterBySelector(CAIObjectType(0, 0, 0, 0, 0, 0, 0, second->GetId())), first->GetId());
    // The creature with 7 is registered but holds no character slot, and the search covers the
    // slots only.
    EXPECT_EQ(m_game->FindCharacterBySelector(CAIObjectType(7)), -1);
    EXPECT_EQ(m_game->FindCharacterBySelector(CAIObjectType::NOTHING), -1);
}

} // namespace
