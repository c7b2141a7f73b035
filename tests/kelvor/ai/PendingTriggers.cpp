// The creature's direct reactions to its pending triggers: a charm broken by
// an ally's attack, morale moved by wounds, deaths and kills, the call for
// help, and the rule that each trigger is acted on once.
#include "kelvor/object/CreatureActionTest.h"

#include "effect/CGameEffect.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t kStateCharmed = 0x2000;

class PendingTriggerTest : public CreatureActionTest {
protected:
    static uint8_t& Morale(CGameSprite& creature) { return *Field(creature, CGameSprite::OFS_MORALE); }

    void PutInParty(CGameSprite& creature) { m_game->m_partyIds[m_game->m_partyCount++] = creature.GetId(); }

    static void Raise(CGameSprite& creature, int16_t id, const CAIObjectType& object, int32_t value = 0)
    {
        creature.m_pendingTriggers.AddTail(new CScriptTrigger(id, object, value));
    }

    static CGameEffect* Effect(uint16_t opcode)
    {
        return new CGameEffect(opcode, 0, 0, 0, 0, {0, 0}, -1, 0, 100, 0, CResourceName(), 0, 0, 0, 0, 0);
    }
    static std::vector<uint16_t> Opcodes(CEffectList& list)
    {
        std::vector<uint16_t> opcodes;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            opcodes.push_back(list.GetNext(pos)->opcode);
        return opcodes;
    }

    // The experience the party was given, by the awards queued for members.
    std::vector<int32_t> ExperienceAwards()
    {
        std::vector<int32_t> awards;
        for (CMessageAddEffect* pMessage : Queued<CMessageAddEffect>())
            if (pMessage->m_pEffect->opcode == 104)
                awards.push_back(pMessage->m_pEffect->param1);
        return awards;
    }
};

// An ally under a charm that another ally attacks turns hostile in all three
// selectors and loses the charm effects of both lists; a party member, or an
// attack by a creature outside the allies, changes nothing.
TEST_F(PendingTriggerTest, AnAlliesAttackBreaksTheCharmOfANonPartyAlly)
{
    struct Case {
        const char* name;
        uint8_t attackerAllegiance;
        bool inParty;
        bool turns;
    } cases[] = {
        {"ally attacked by ally", 4, false, true},
        {"ally attacked by an enemy", 255, false, false},
        {"party member attacked by ally", 4, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& charmed = NewCreature();
        CGameSprite& attacker = NewCreature();
        charmed.m_typeAI.m_allegiance = 4;
        attacker.m_typeAI.m_allegiance = c.attackerAllegiance;
        charmed.m_derivedStats.m_stateFlags = kStateCharmed;
        if (c.inParty)
            PutInParty(charmed);
        if (!c.inParty)
            ASSERT_TRUE(m_game->AddControlledCreature(charmed.GetId()));
        charmed.m_effects.AddTail(Effect(5));
        charmed.m_effects.AddTail(Effect(6));
        charmed.m_equippedEffects.AddTail(Effect(5));
        charmed.m_talkerWaitTicks = 30;
        charmed.m_listenSpeakerId = attacker.GetId();
        m_app->m_cMessageQueue.RemoveAll();

        Raise(charmed, 2, attacker.m_typeAI);
        charmed.ProcessPendingTriggers();

        EXPECT_EQ(charmed.m_talkerWaitTicks, 0);
        EXPECT_EQ(charmed.m_listenSpeakerId, -1);
        const uint8_t expected = c.turns ? 255 : 4;
        EXPECT_EQ(charmed.m_typeAI.m_allegiance, expected);
        EXPECT_EQ(charmed.m_baseTypeAI.m_allegiance == 255, c.turns);
        EXPECT_EQ(charmed.m_startTypeAI.m_allegiance == 255, c.turns);
        const std::vector<uint16_t> kept = c.turns ? std::vector<uint16_t>{6} : std::vector<uint16_t>{5, 6};
        EXPECT_EQ(Opcodes(charmed.m_effects), kept);
        EXPECT_EQ(charmed.m_equippedEffects.IsEmpty(), c.turns);
        // A party member is never among the controlled creatures.
        if (!c.inParty)
            EXPECT_EQ(m_game->RemoveControlledCreature(charmed.GetId()), !c.turns);
        EXPECT_EQ(SharesHeld(), 0);
        m_game->m_partyCount = 0;
    }
}

// A wound that takes the hit points below half since the last morale step
// costs 2, below a quarter 2 more; the step's hit points are kept, so that a
// further wound in the same band costs nothing. Party members only keep the
// hit points, and morale stays within 0..20.
TEST_F(PendingTriggerTest, WoundsLowerMoraleOncePerBand)
{
    struct Case {
        const char* name;
        uint8_t allegiance;
        int32_t maximum, mark, morale;
        std::vector<int32_t> hits;   // hit points after each wound
        int32_t morale_after;
        int32_t mark_after;
    } cases[] = {
        {"60 % to 20 %, then 15 %", 128, 100, 60, 10, {20, 15}, 6, 20},
        {"60 % to 40 %", 128, 100, 60, 10, {40}, 8, 40},
        {"40 % to 20 %", 128, 100, 40, 10, {20}, 8, 20},
        {"60 % to 55 %", 128, 100, 60, 10, {55}, 10, 60},
        {"morale 1 loses 2", 128, 100, 60, 1, {40}, 0, 40},
        {"party member", 2, 100, 60, 10, {20}, 10, 20},
        // Without maximum hit points there is no share to compare.
        {"no maximum hit points", 128, 0, 60, 10, {20}, 10, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& creature = NewCreature();
        creature.m_typeAI.m_allegiance = c.allegiance;
        creature.m_derivedStats.m_maxHitPoints = static_cast<uint16_t>(c.maximum);
        creature.m_hitPointMark = c.mark;
        Morale(creature) = static_cast<uint8_t>(c.morale);
        for (int32_t hitPoints : c.hits) {
            SetHitPoints(creature, hitPoints, c.maximum);
            Raise(creature, 32, CAIObjectType::EMPTY);
            creature.ProcessPendingTriggers();
        }
        EXPECT_EQ(Morale(creature), c.morale_after);
        EXPECT_EQ(creature.m_hitPointMark, c.mark_after);
    }
}

// A trigger stays pending until the scripts drop it, but is acted on only
// once; the call for help is acted on at every pass.
TEST_F(PendingTriggerTest, TriggersAreActedOnOnceExceptTheCallForHelp)
{
    CGameSprite& creature = NewCreature();
    creature.m_derivedStats.m_maxHitPoints = 100;
    creature.m_hitPointMark = 60;
    Morale(creature) = 10;
    SetHitPoints(creature, 40, 100);
    Raise(creature, 32, CAIObjectType::EMPTY);
    creature.ProcessPendingTriggers();
    ASSERT_EQ(Morale(creature), 8);
    creature.m_hitPointMark = 60;
    creature.ProcessPendingTriggers();
    EXPECT_EQ(Morale(creature), 8);
    EXPECT_EQ(creature.m_hitPointMark, 60);

    // The call for help: creature flag 0x8000 and the same team.
    Put32(creature, CGameSprite::OFS_FLAGS, 0x8000);
    creature.m_typeAI.m_team = 7;
    CAIObjectType caller(128);
    caller.m_team = 7;
    Raise(creature, 3, caller);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        creature.m_typeAI.m_allegiance = 128;
        creature.m_baseTypeAI.m_allegiance = 128;
        creature.m_startTypeAI.m_allegiance = 128;
        creature.ProcessPendingTriggers();
        EXPECT_EQ(creature.m_typeAI.m_allegiance, 255);
        EXPECT_EQ(creature.m_baseTypeAI.m_allegiance, 255);
        EXPECT_EQ(creature.m_startTypeAI.m_allegiance, 255);
    }
}

// Only a creature answering calls, of the caller's team, turns hostile.
TEST_F(PendingTriggerTest, TheCallForHelpNeedsTheFlagAndTheTeam)
{
    struct Case {
        const char* name;
        uint32_t flags;
        uint8_t callerTeam;
        uint8_t allegiance;
    } cases[] = {
        {"answers, same team", 0x8000, 7, 255},
        {"answers, other team", 0x8000, 8, 128},
        {"does not answer", 0, 7, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& creature = NewCreature();
        Put32(creature, CGameSprite::OFS_FLAGS, c.flags);
        creature.m_typeAI.m_team = 7;
        CAIObjectType caller(128);
        caller.m_team = c.callerTeam;
        Raise(creature, 3, caller);
        creature.ProcessPendingTriggers();
        EXPECT_EQ(creature.m_typeAI.m_allegiance, c.allegiance);
    }
}

// A death of the creature's own kind costs 1, an enemy's death gives 2;
// party members are not moved.
TEST_F(PendingTriggerTest, ADeathSeenMovesMoraleByKind)
{
    struct Case {
        const char* name;
        uint8_t allegiance;
        CAIObjectType victim;
        int32_t morale;
    } cases[] = {
        {"one of its kind", 255, CAIObjectType(255, 1, 1, 2, 0, 1, 0, 1234), 9},
        {"an enemy", 255, CAIObjectType(4, 1, 2, 3), 12},
        {"neither", 128, CAIObjectType(4, 1, 2, 3), 10},
        {"party member", 2, CAIObjectType(255, 1, 2, 3), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& creature = NewCreature();
        creature.m_typeAI.m_allegiance = c.allegiance;
        Morale(creature) = 10;
        Raise(creature, 74, c.victim);
        creature.ProcessPendingTriggers();
        EXPECT_EQ(Morale(creature), c.morale);
    }
}

// A kill heartens a creature outside the party; an ally's kill is counted in
// its statistics and a victim outside the party gives the party its
// experience value, or the trigger's value once the victim is gone.
TEST_F(PendingTriggerTest, AKillIsCreditedToTheKillerAndTheParty)
{
    CGameSprite& member = NewCreature();
    member.m_typeAI.m_allegiance = 2;
    PutInParty(member);
    CGameSprite& victim = NewCreature();
    victim.m_derivedStats.m_xpValue = 300;
    struct Case {
        const char* name;
        uint8_t killerAllegiance;
        int32_t victimId;
        int32_t morale;
        uint32_t kills;
        std::vector<int32_t> awards;
    } cases[] = {
        {"ally kills a creature", 4, victim.GetId(), 13, 1, {300}},
        {"party member kills a creature", 2, victim.GetId(), 10, 1, {300}},
        {"ally kills a party member", 4, member.GetId(), 13, 1, {}},
        {"enemy kills a creature", 255, victim.GetId(), 13, 0, {}},
        // The check part of the id no longer matches: the victim is gone.
        {"ally, victim gone", 4, victim.GetId() + 1, 13, 0, {250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite& killer = NewCreature();
        killer.m_typeAI.m_allegiance = c.killerAllegiance;
        Morale(killer) = 10;
        Raise(killer, 75, CAIObjectType(128, 0, 0, 0, 0, 0, 0, c.victimId), 250);
        killer.ProcessPendingTriggers();
        EXPECT_EQ(Morale(killer), c.morale);
        EXPECT_EQ(killer.m_stats.m_firstTallyCount, c.kills);
        EXPECT_EQ(ExperienceAwards(), c.awards);
        EXPECT_EQ(SharesHeld(), 0);
    }
}

} // namespace
