// The identity actions: one selector value of a creature, faction and team
// of any object, and deactivation and activation.
#include "object/CGameAIBase.h"

#include "creature/ObjCreature.h"
#include "message/CMessage.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"
#include "object/CGameStatic.h"
#include "object/CGameTrigger.h"

#include "ScriptObjectTest.h"
#include "fixtures/CreatureWriter.h"

#include <cstring>
#include <string>

namespace {

// Runs single identity actions from a script runner against creatures and area objects, then
// compares whole selectors, flags or queued messages, so that an unwanted side effect shows as
// well as the wanted change.
class IdentityActionsTest : public ScriptObjectTest {
protected:
    CGameSprite& NewCreature()
    {
        // The creature image is built once and shared by all creatures. What sets one apart from
        // another is its id and whatever a test changes afterwards.
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        // The three selectors get clearly different values, so a test can tell which of them an
        // action wrote and whether one was copied over another. Only m_typeAI is given the
        // creature's id here.
        pCreature->m_typeAI = CAIObjectType(128, 1, 1, 2, 3, 1, 17, pCreature->GetId());
        pCreature->m_baseTypeAI = CAIObjectType(128, 4, 5, 6, 7, 2, 33);
        pCreature->m_startTypeAI = CAIObjectType(200, 9, 9, 9, 9, 9, 9);
        pCreature->AddToArea(m_area.get(), {60, 60}, 0, CGameObject::LIST_SORTED);
        // AddToArea only queues the addition. The refresh applies it, so the creature really is in
        // the area's list before an action looks for it.
        m_area->RefreshObjectLists();
        return *pCreature;
    }
    int16_t RunAt(CGameAIBase& actor, int16_t id, int32_t int1, const CGameObject& target)
    {
        // The target travels in the second selector. The action is made current directly, without
        // the queue, so the result returned belongs to exactly this one action.
        CScriptAction action = Action(id, int1);
        action.m_selector2 = Bound(target);
        actor.m_curAction = action;
        return actor.ExecuteAction();
    }
    int16_t RunAtNothing(CGameAIBase& actor, int16_t id, int32_t int1)
    {
        CScriptAction action = Action(id, int1);
        // NOTHING matches no object, which exercises the branch of an action that finds no target.
        action.m_selector2 = CAIObjectType::NOTHING;
        actor.m_curAction = action;
        return actor.ExecuteAction();
    }
    void JoinParty(CGameSprite& creature) { m_game->m_partyIds[m_game->m_partyCount++] = creature.GetId(); }
};

using Value = uint8_t CAIObjectType::*;

TEST_F(IdentityActionsTest, OneValueOfEverySelector)
{
    CGameAreaScriptRunner& runner = NewRunner();
    struct Case {
        int16_t id;
        Value value;
    };
    // Pointers to members let one loop check all seven actions: the same pointer that names the
    // written value also patches the expected selectors.
    const Case cases[] = {
        {153, &CAIObjectType::m_allegiance}, {154, &CAIObjectType::m_general}, {155, &CAIObjectType::m_race},
        {156, &CAIObjectType::m_class},      {157, &CAIObjectType::m_specific}, {158, &CAIObjectType::m_gender},
        {159, &CAIObjectType::m_alignment},
    };
    for (const Case& c : cases) {
        // Each case takes a fresh creature, since a value written by an earlier action would
        // otherwise spoil the comparison of the whole selector.
        CGameSprite& creature = NewCreature();
        CAIObjectType own = creature.m_typeAI;
        CAIObjectType remembered = creature.m_baseTypeAI;
        // The low 8 bits of I1: 300 writes 44.
        EXPECT_EQ(RunAt(runner, c.id, 300, creature), -1) << c.id;
        own.*c.value = 44;
        remembered.*c.value = 44;
        EXPECT_TRUE(creature.m_typeAI == own) << c.id;
        EXPECT_TRUE(creature.m_baseTypeAI == remembered) << c.id;
        // The start selector is expected to equal the whole changed m_baseTypeAI, not its own old
        // values with one replaced. Its allegiance of 200 and its nines are gone after any of
        // these actions.
        EXPECT_TRUE(creature.m_startTypeAI == remembered) << c.id;
    }
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(IdentityActionsTest, AClassChangeSurvivesASelectorReset)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature();
    // The two selectors must differ beforehand, or the equality checked after the action would
    // prove nothing.
    ASSERT_FALSE(creature.m_baseTypeAI == creature.m_startTypeAI);
    RunAt(runner, 156, 11, creature);
    EXPECT_EQ(creature.m_startTypeAI.m_class, 11);
    EXPECT_TRUE(creature.m_startTypeAI == creature.m_baseTypeAI);
    // After the reset neither selector falls back to class 9, which the start selector held at
    // first. A class written only to the other two could be lost at this point.
    creature.ResetSelectors();
    EXPECT_EQ(creature.m_typeAI.m_class, 11);
    EXPECT_EQ(creature.m_baseTypeAI.m_class, 11);
}

TEST_F(IdentityActionsTest, WithoutACreatureNothingIsSent)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR);
    const CAIObjectType doorSelector = door.m_typeAI;
    // A missing target and a target that is no creature both give -1, the same answer as a
    // successful change, so the result does not tell a script that nothing was done.
    for (int16_t id = 153; id <= 159; ++id) {
        EXPECT_EQ(RunAtNothing(runner, id, 4), -1) << id;
        EXPECT_EQ(RunAt(runner, id, 4, door), -1) << id;
    }
    EXPECT_TRUE(door.m_typeAI == doorSelector);
    EXPECT_TRUE(Queued<CMessage>().empty());
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(IdentityActionsTest, FactionAndTeam)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR);
    CAIObjectType expected = door.m_typeAI;
    // Only the low 8 bits of the integer count here too: 0x105 writes 5.
    EXPECT_EQ(RunAt(runner, 268, 0x105, door), -1);
    expected.m_faction = 5;
    EXPECT_TRUE(door.m_typeAI == expected);
    EXPECT_EQ(RunAt(runner, 269, 6, door), -1);
    // The expected selector still contains faction 5, so the comparison also shows that setting
    // the team left the faction alone.
    expected.m_team = 6;
    EXPECT_TRUE(door.m_typeAI == expected);

    // A creature's three selectors each keep their other values.
    CGameSprite& creature = NewCreature();
    CAIObjectType own = creature.m_typeAI;
    CAIObjectType remembered = creature.m_baseTypeAI;
    CAIObjectType base = creature.m_startTypeAI;
    RunAt(runner, 268, 7, creature);
    RunAt(runner, 269, 8, creature);
    // Unlike actions 153 to 159, these two do not copy one selector over another. The start
    // selector keeps its allegiance of 200 and its nines, and only faction and team change in all
    // three.
    for (CAIObjectType* p : {&own, &remembered, &base}) {
        p->m_faction = 7;
        p->m_team = 8;
    }
    EXPECT_TRUE(creature.m_typeAI == own);
    EXPECT_TRUE(creature.m_baseTypeAI == remembered);
    EXPECT_TRUE(creature.m_startTypeAI == base);

    // Without a target these two actions answer -2, where 153 to 159 answer -1.
    EXPECT_EQ(RunAtNothing(runner, 268, 7), -2);
    EXPECT_EQ(RunAtNothing(runner, 269, 7), -2);
    EXPECT_TRUE(Queued<CMessage>().empty());
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(IdentityActionsTest, DeactivatingAndActivatingACreature)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& hero = NewCreature();
    JoinParty(hero);
    // Fixed character slot 0 marks the protagonist, the creature the view falls back to when the
    // one it follows is deactivated.
    m_game->m_fixedCharacterSlots[0] = hero.GetId();
    CGameSprite& creature = NewCreature();
    m_app->m_pScreenWorld->m_followId = creature.GetId();

    // The integer 1 reaches the message as m_renderActive, so the creature's AI stops while it is
    // still drawn. The change is only queued, and these messages are never run in this test.
    EXPECT_EQ(RunAt(runner, 125, 1, creature), -1);
    auto active = Queued<CMessageSetActive>();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0]->m_aiActive, 0);
    EXPECT_EQ(active[0]->m_renderActive, 1);
    EXPECT_EQ(active[0]->m_callerId, runner.GetId());
    EXPECT_EQ(active[0]->m_targetId, creature.GetId());
    // The view follows the protagonist instead, and stays with it.
    EXPECT_EQ(m_app->m_pScreenWorld->m_followId, hero.GetId());
    // The queue is emptied between the steps so that each size check counts only the message of
    // the action just run.
    m_app->m_cMessageQueue.RemoveAll();

    // Activation sends 1 for both flags even though the integer is 0 here. It also does not hand
    // the view back to the creature.
    EXPECT_EQ(RunAt(runner, 126, 0, creature), -1);
    active = Queued<CMessageSetActive>();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0]->m_aiActive, 1);
    EXPECT_EQ(active[0]->m_renderActive, 1);
    EXPECT_EQ(m_app->m_pScreenWorld->m_followId, hero.GetId());
    m_app->m_cMessageQueue.RemoveAll();

    // Another creature followed: deactivating this one leaves the view.
    CGameSprite& other = NewCreature();
    m_app->m_pScreenWorld->m_followId = other.GetId();
    RunAt(runner, 125, 0, creature);
    EXPECT_EQ(m_app->m_pScreenWorld->m_followId, other.GetId());
    m_app->m_cMessageQueue.RemoveAll();

    // Party members are left alone.
    m_app->m_pScreenWorld->m_followId = hero.GetId();
    EXPECT_EQ(RunAt(runner, 125, 1, hero), -1);
    EXPECT_EQ(RunAt(runner, 126, 1, hero), -1);
    EXPECT_EQ(RunAtNothing(runner, 125, 1), -1);
    EXPECT_EQ(RunAtNothing(runner, 126, 1), -1);
    EXPECT_TRUE(Queued<CMessage>().empty());
    EXPECT_EQ(m_app->m_pScreenWorld->m_followId, hero.GetId());
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(IdentityActionsTest, DeactivatingAndActivatingAreaObjects)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameTrigger& region = Register(new CGameTrigger, CGameObject::TYPE_TRIGGER_REGION);
    CGameContainer& container = Register(new CGameContainer, CGameObject::TYPE_CONTAINER);
    CGameStatic& statue = Register(new CGameStatic, CGameObject::TYPE_STATIC_ANIMATION);
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR);
    // Each object starts with more than one flag bit or with an unrelated one, so the checks also
    // reveal a write that replaces the flags instead of changing a single bit.
    region.m_triggerFlags = 0x3;
    container.SetFlags(0x5);
    statue.SetFlags(CGameStatic::FLAG_ENABLED | CGameStatic::FLAG_SYNC_GROUP);
    door.m_flags = 0x2;

    // The list type is spelled out because the four pointers have different types, and a plain
    // braced list could not be deduced from them.
    for (CGameObject* p : std::initializer_list<CGameObject*>{&region, &container, &statue, &door})
        EXPECT_EQ(RunAt(runner, 125, 0, *p), -1);
    // Deactivation sets a bit in some kinds and clears one in another: the region gains 0x100 (0x3
    // becomes 0x103), the container gains 0x80 (0x5 becomes 0x85) and the static loses
    // FLAG_ENABLED. The door answers -1 as well but keeps its flags.
    EXPECT_EQ(region.m_triggerFlags, 0x103u);
    EXPECT_EQ(container.m_flags, 0x85u);
    EXPECT_EQ(statue.GetFlags(), CGameStatic::FLAG_SYNC_GROUP);
    EXPECT_EQ(door.m_flags, 0x2u);

    for (CGameObject* p : std::initializer_list<CGameObject*>{&region, &container, &statue, &door})
        EXPECT_EQ(RunAt(runner, 126, 0, *p), -1);
    // Activation undoes exactly that one bit, so every object is back at its starting flags.
    EXPECT_EQ(region.m_triggerFlags, 0x3u);
    EXPECT_EQ(container.m_flags, 0x5u);
    EXPECT_EQ(statue.GetFlags(), CGameStatic::FLAG_ENABLED | CGameStatic::FLAG_SYNC_GROUP);
    EXPECT_EQ(door.m_flags, 0x2u);
    // For these kinds the flags change during the action itself and no message is queued, in
    // contrast to creatures.
    EXPECT_TRUE(Queued<CMessage>().empty());
    EXPECT_EQ(SharesHeld(), 0);
}

} // namespace
