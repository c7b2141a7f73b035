// Choosing a spell or item ability to use: the pending button, the
// interaction mode each target kind starts, the order given at once for
// abilities aimed at the caster, the spell number kept for the projectiles,
// and casting from a key binding by caster class and level.
#include "creature/ObjCreature.h"

#include "kelvor/creature/AbilityButtonTest.h"

#include <gtest/gtest.h>

namespace {

using namespace creaturetest;

constexpr uint8_t kClassMage = 1;
constexpr uint8_t kClassFighter = 2;

class Casting : public AbilityButtonTest {
protected:
    std::vector<std::pair<std::string, std::string>> Spells() override
    {
        auto spells = AbilityButtonTest::Spells();
        // Aimed at the caster: used at once from a key.
        spells.emplace_back("SPIN103", Spell(kSpellInnate, 803, 0, {SpellAbility(kOnInnate, "SPIN103A", 1, 5)}));
        return spells;
    }

    static CActionButtonRecord Button(const char* szName, int16_t nTarget)
    {
        CActionButtonRecord button;
        button.m_key.m_type = 1;
        button.m_key.m_resRef = szName;
        button.m_key.m_target = nTarget;
        return button;
    }
    // A cast in progress with one more action queued behind it.
    static void Busy(CGameSprite& creature)
    {
        creature.m_curAction = CScriptAction(31, creature.m_typeAI, CString("SPWI999"));
        creature.InsertAction(CScriptAction(23, POINT{10, 10}, 0, 0));
    }
    CVtxGame& Game() { return *m_game; }
};

TEST_F(Casting, SpellNumberFromTheName)
{
    const struct {
        const char* name;
        int32_t number;
    } cases[] = {
        {"SPIN103", 3103},
        {"SPPR101", 1101},
        {"SPWI105", 2105},
        {"SPXX042", 3042},
    };
    CGameSprite& creature = NewMember(kClassMage);
    for (const auto& c : cases) {
        creature.CastSpellButton(Button(c.name, 1), TRUE);
        EXPECT_EQ(creature.m_castSpellId, c.number) << c.name;
    }
}

TEST_F(Casting, SelfTargetedQuickSpellReplacesTheCastInProgress)
{
    CGameSprite& creature = NewMember(kClassMage);
    creature.m_quickSpells[0] = Button("SPWI101", 5);
    creature.m_castCounter = 4;
    Busy(creature);
    Game().interactionMode = 2;
    Game().targetObjectId = 77;

    creature.UseQuickSpell(0, FALSE);

    EXPECT_EQ(creature.m_curAction.m_id, 31);
    EXPECT_EQ(creature.m_curAction.m_string1, "SPWI101");
    EXPECT_EQ(creature.m_actionQueue.GetCount(), 0);
    EXPECT_EQ(creature.m_orderTimer, 75);
    EXPECT_EQ(creature.m_orderTargetId, -1);
    EXPECT_EQ(creature.m_orderGiven, 1);
    EXPECT_EQ(creature.m_castCounter, 0);
    EXPECT_EQ(creature.m_castSpellId, 2101);
    // Emptying the queue keeps the pending name.
    EXPECT_EQ(creature.m_pendingButton.m_key.m_resRef, CResourceName("SPWI101"));
    EXPECT_EQ(Game().interactionMode, 0);
    EXPECT_EQ(Game().targetObjectId, -1);
}

TEST_F(Casting, TargetKindsStartTheirModesWithoutOrders)
{
    const struct {
        int16_t target;
        int16_t mode;
    } cases[] = {{1, 2}, {3, 2}, {4, 1}, {6, 0}};
    CGameSprite& creature = NewMember(kClassMage);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        Game().interactionMode = 3;
        Game().targetKind = 12;
        creature.m_orderGiven = 0;
        creature.m_curAction = CScriptAction();
        creature.CastSpellButton(Button("SPWI101", c.target), FALSE);
        EXPECT_EQ(Game().interactionMode, c.mode);
        if (c.mode != 0)
            EXPECT_EQ(Game().targetKind, 20);
        EXPECT_EQ(creature.m_orderGiven, 0);
        EXPECT_EQ(creature.m_curAction.m_id, 0);
    }
    // A kind no mode picks leaves the mode alone.
    Game().interactionMode = 3;
    creature.CastSpellButton(Button("SPWI101", 2), FALSE);
    EXPECT_EQ(Game().interactionMode, 3);
}

TEST_F(Casting, PrepareOnlyChangesTheButtonAndModeButGivesNoOrder)
{
    CGameSprite& creature = NewMember(kClassMage);
    Busy(creature);
    Game().interactionMode = 2;
    creature.CastSpellButton(Button("SPWI105", 5), TRUE);
    EXPECT_EQ(creature.m_pendingButton.m_key.m_resRef, CResourceName("SPWI105"));
    EXPECT_EQ(Game().interactionMode, 0);
    EXPECT_EQ(creature.m_orderGiven, 0);
    // The cast in progress still ends; the queue stays.
    EXPECT_EQ(creature.m_curAction.m_id, 0);
    EXPECT_EQ(creature.m_actionQueue.GetCount(), 1);
}

TEST_F(Casting, SelfTargetedItemAbilityOrdersTheUse)
{
    CGameSprite& creature = NewMember(kClassFighter);
    CActionButtonRecord button;
    button.m_key.m_type = 2;
    button.m_key.m_slot = 18;
    button.m_key.m_ability = 1;
    button.m_key.m_target = 5;
    creature.m_quickItems[0] = button;
    creature.m_castSpellId = 2207;
    creature.m_castCounter = 3;
    creature.UseQuickItem(0, FALSE);
    EXPECT_EQ(creature.m_curAction.m_id, 34);
    EXPECT_EQ(creature.m_curAction.m_int1, 18);
    EXPECT_EQ(creature.m_curAction.m_int2, 1);
    EXPECT_EQ(creature.m_orderGiven, 1);
    // Items leave the spell number and the counter alone.
    EXPECT_EQ(creature.m_castSpellId, 2207);
    EXPECT_EQ(creature.m_castCounter, 3);
}

TEST_F(Casting, KeyBindingByClassAndCasterLevel)
{
    // A fighter may cast only innate abilities from a key.
    CGameSprite& fighter = NewMember(kClassFighter);
    Game().interactionMode = 0;
    fighter.CastSpellByResRef(CResourceName("SPWI105"));
    EXPECT_TRUE(fighter.m_pendingButton.m_key.m_resRef.IsEmpty());
    EXPECT_EQ(fighter.m_castSpellId, 0);
    EXPECT_EQ(Game().interactionMode, 0);
    fighter.CastSpellByResRef(CResourceName("SPIN101"));
    EXPECT_EQ(fighter.m_pendingButton.m_key.m_resRef, CResourceName("SPIN101"));
    EXPECT_EQ(fighter.m_pendingButton.m_key.m_type, 1);
    EXPECT_EQ(fighter.m_pendingButton.m_key.m_target, 1);
    EXPECT_EQ(fighter.m_castSpellId, 3101);
    EXPECT_EQ(Game().interactionMode, 2);

    // An innate ability aimed at the caster is used at once.
    Game().m_actionButtons.m_highlightKind = 7;
    fighter.CastSpellByResRef(CResourceName("SPIN103"));
    EXPECT_EQ(fighter.m_curAction.m_id, 31);
    EXPECT_EQ(fighter.m_curAction.m_string1, "SPIN103");
    EXPECT_EQ(fighter.m_orderGiven, 1);
    EXPECT_EQ(Game().interactionMode, 0);
    EXPECT_EQ(Game().m_actionButtons.m_highlightKind, 100);

    // The caster level chooses the ability: level 5 reaches the point-aimed
    // one, level 9 the one aimed at the caster.
    CGameSprite& mage = NewMember(kClassMage, 5);
    mage.CastSpellByResRef(CResourceName("SPWI101"));
    EXPECT_EQ(Game().interactionMode, 1);
    EXPECT_EQ(mage.m_pendingButton.m_key.m_target, 4);
    EXPECT_EQ(mage.m_orderGiven, 0);
    CGameSprite& master = NewMember(kClassMage, 9);
    master.CastSpellByResRef(CResourceName("SPWI101"));
    EXPECT_EQ(master.m_curAction.m_id, 31);
    EXPECT_EQ(master.m_orderGiven, 1);

    // No ability within reach: no mode change (the button pending before
    // had no target kind), but the name is pending.
    CGameSprite& novice = NewMember(kClassMage, 5);
    Game().interactionMode = 3;
    novice.CastSpellByResRef(CResourceName("SPWI301"));
    EXPECT_EQ(Game().interactionMode, 3);
    EXPECT_EQ(novice.m_pendingButton.m_key.m_resRef, CResourceName("SPWI301"));
    EXPECT_EQ(novice.m_castSpellId, 2301);
}

TEST_F(Casting, ClearingTheQueueEmptiesThePendingName)
{
    CGameSprite& creature = NewMember(kClassMage);
    creature.m_pendingButton = Button("SPWI105", 1);
    creature.InsertAction(CScriptAction(23, POINT{10, 10}, 0, 0));
    creature.ClearQueuedActions();
    EXPECT_TRUE(creature.m_pendingButton.m_key.m_resRef.IsEmpty());
    EXPECT_EQ(creature.m_actionQueue.GetCount(), 0);
}

} // namespace
