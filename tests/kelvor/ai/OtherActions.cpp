// The creature's smaller actions, run through the action executor: hiding,
// resting, attacking every creature of a kind, waiting for an arrival
// signal, the arc wander and the arc move, a move by a cell offset and the
// colour change.
#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/object/DoorTestSupport.h"

#include "ai/ObjCreatureAI.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "frame/Dravek.h"
#include "dsound/Mixer.h"

#include "kelvor/creature/TestAnimationType.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace aitest;
using namespace creatureai;
using Writer = fixtures::AreaFileWriter;

// The test animation, with its run mode answered as set and the colour
// ranges it is asked to refill recorded.
class ActionAnimation : public creaturetest::TestAnimationType {
public:
    BOOL IsRunning() override { return m_runFlag != 0; }
    void UpdateColorRange(uint8_t nRange, uint16_t nValue) override { updated.emplace_back(nRange, nValue); }
    std::vector<std::pair<int, int>> updated;
};

class OtherActionsTest : public DoorTest {
protected:
    void SetUp() override
    {
        const std::string wave = fixtures::RiffWaveWriter()
                                     .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                     .AddChunk("data", std::string(2000, '\x11'))
                                     .Bytes();
        m_dir.WriteFile("override/ACT_07.WAV", wave);
        DoorTest::SetUp();
        LoadArea();
        m_game->m_clock.m_gameTime = 1000;
    }
    void TearDown() override
    {
        if (m_mixerStarted) {
            m_app->m_audioMixer.ShutDown();
            platform::HoldAudioCallback(false);
        }
        DoorTest::TearDown();
    }

    void LoadArea()
    {
        m_pArea = &Load(Writer().Bytes());
        SeeWholeArea(*m_pArea);
    }
    void StartMixer()
    {
        platform::HoldAudioCallback(true);
        m_mixerStarted = true;
        m_app->m_audioMixer.StartUp(nullptr, 12, 21);
        ASSERT_TRUE(m_app->m_audioMixer.IsAvailable());
        m_app->m_audioMixer.SetListenPosition(40, 60, 0);
        m_app->m_audioMixer.SetCurrentArea(m_pArea);
    }
    int Playing() { return m_app->m_audioMixer.GetPlayingCount(); }

    static ActionAnimation& GiveAnimation(CGameSprite& creature)
    {
        auto* pAnimation = new ActionAnimation;
        delete creature.m_animation.m_animationType;
        creature.m_animation.m_animationType = pAnimation;
        return *pAnimation;
    }
    static int16_t Run(CGameSprite& creature, const CScriptAction& action)
    {
        creature.SetCurrentAction(action);
        return creature.ExecuteAction();
    }
    static int16_t Run(CGameSprite& creature, int16_t nId, int32_t int1 = 0, int32_t int2 = 0)
    {
        CScriptAction action;
        action.m_id = nId;
        action.m_int1 = int1;
        action.m_int2 = int2;
        return Run(creature, action);
    }
    // The creature's queued actions, head first.
    static std::vector<CScriptAction> QueueOf(CGameSprite& creature)
    {
        std::vector<CScriptAction> actions;
        for (POSITION pos = creature.m_actionQueue.GetHeadPosition(); pos != nullptr;)
            actions.push_back(*creature.m_actionQueue.GetNext(pos));
        return actions;
    }
    // Empties the creature's queue (it owns the queued actions).
    static void DropQueue(CGameSprite& creature)
    {
        while (!creature.m_actionQueue.IsEmpty())
            delete creature.m_actionQueue.RemoveHead();
    }
    std::vector<CGameEffect*> EffectsFor(int32_t id)
    {
        std::vector<CGameEffect*> effects;
        for (CMessageAddEffect* pMessage : Queued<CMessageAddEffect>())
            if (pMessage->m_targetId == id)
                effects.push_back(pMessage->m_pEffect);
        return effects;
    }
    static void SetFlags(CGameSprite& creature, uint32_t nFlags)
    {
        uint8_t* p = creature.m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET);
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t>(nFlags >> (8 * i));
    }
    // Runs action 18 with the hide roll (1..100) chosen: the seed is set
    // after the action became current, which draws a number of its own.
    static int16_t HideWithRoll(CGameSprite& hider, int32_t nRoll)
    {
        CScriptAction action;
        action.m_id = kActionHide;
        hider.SetCurrentAction(action);
        SeedHideRoll(nRoll);
        return hider.ExecuteAction();
    }
    static void SeedHideRoll(int32_t nRoll)
    {
        for (unsigned seed = 1;; ++seed) {
            crt::srand(seed);
            if (GetRandomInRange(100, 0) + 1 == nRoll) {
                crt::srand(seed);
                return;
            }
        }
    }

    bool m_mixerStarted = false;
};

// The hide roll against the stealth skill, the enemy in sight, the roll of
// 100 that never hides and the second class 4 of a dual-classed creature
// that cannot hide; a single class 4 can.
TEST_F(OtherActionsTest, HidingSucceedsOnlyWithinTheStealthSkillAndOutOfSight)
{
    enum Outcome { Nothing, Hides, Fails };
    struct Case {
        const char* name;
        int32_t roll;
        int8_t stealth;
        uint8_t cls;
        uint32_t flags;
        bool enemy;
        uint32_t disabled;
        Outcome outcome;
    } cases[] = {
        {"roll 1, stealth 1", 1, 1, 2, 0, false, 0, Hides},
        {"roll 100, stealth 127", 100, 127, 2, 0, false, 0, Nothing},
        {"roll above the skill", 60, 50, 2, 0, false, 0, Fails},
        {"enemy in sight", 1, 127, 2, 0, true, 0, Fails},
        {"hiding disabled", 1, 127, 2, 0, false, 1, Fails},
        {"second class 4", 1, 127, 9, 0x40, false, 0, Nothing},
        {"second class 2, first 4", 1, 127, 9, 0x8, false, 0, Hides},
        {"class 4 alone", 1, 127, 4, 0, false, 0, Hides},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->m_cMessageQueue.RemoveAll();
        LoadArea();
        m_game->m_actionButtons.m_highlightKind = 55;
        CGameSprite& hider = NewCreature({40, 60});
        hider.m_typeAI.m_class = c.cls;
        SetFlags(hider, c.flags);
        hider.m_derivedStats.m_stealth = c.stealth;
        hider.m_derivedStats.m_disabledButtons[0] = c.disabled;
        hider.m_hideRounds = 4;
        if (c.enemy)
            NewCreature({100, 60}).m_typeAI.m_allegiance = 255;
        EXPECT_EQ(HideWithRoll(hider, c.roll), kDone);
        const std::vector<CGameEffect*> effects = EffectsFor(hider.GetId());
        switch (c.outcome) {
        case Nothing:
            EXPECT_EQ(hider.m_modalState, 0);
            EXPECT_EQ(hider.m_hideRetryTicks, 0);
            EXPECT_EQ(hider.m_hideRounds, 4);
            EXPECT_EQ(m_game->m_actionButtons.m_highlightKind, 55);
            EXPECT_TRUE(effects.empty());
            break;
        case Hides:
            EXPECT_EQ(hider.m_modalState, 3);
            EXPECT_EQ(hider.m_hiddenFlag, 1);
            EXPECT_EQ(hider.m_hideRounds, 0);
            EXPECT_EQ(m_game->m_actionButtons.m_highlightKind, 7);
            ASSERT_EQ(effects.size(), 1u);
            EXPECT_EQ(effects[0]->opcode, 20);
            EXPECT_EQ(effects[0]->param1, 1);
            EXPECT_EQ(effects[0]->timing, CGameEffect::TIMING_RUNNING);
            EXPECT_EQ(effects[0]->duration, 1306u);
            break;
        case Fails:
            EXPECT_EQ(hider.m_modalState, 0);
            EXPECT_EQ(hider.m_hiddenFlag, 0);
            EXPECT_EQ(hider.m_hideRetryTicks, 90);
            EXPECT_EQ(m_game->m_actionButtons.m_highlightKind, CZvVtxButtonArray::NoKind);
            EXPECT_TRUE(effects.empty());
            break;
        }
    }
}

// The hiding sound plays only for a creature not hidden already.
TEST_F(OtherActionsTest, HidingTwicePlaysTheSoundOnce)
{
    StartMixer();
    CGameSprite& hider = NewCreature({40, 60});
    hider.m_derivedStats.m_stealth = 127;
    EXPECT_EQ(HideWithRoll(hider, 1), kDone);
    EXPECT_EQ(hider.m_hiddenFlag, 1);
    EXPECT_EQ(Playing(), 1);
    EXPECT_EQ(HideWithRoll(hider, 1), kDone);
    EXPECT_EQ(Playing(), 1);
    EXPECT_EQ(EffectsFor(hider.GetId()).size(), 2u);
}

// Resting readies every spent copy in the priest, wizard and innate lists,
// takes away status icon 39, applies effect 93 and sets the rest time, also
// when no spell was spent.
TEST_F(OtherActionsTest, RestingReadiesSpentSpellsAndAppliesTheRestEffect)
{
    for (bool bSpent : {true, false}) {
        SCOPED_TRACE(bSpent ? "spells spent" : "nothing spent");
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite& rester = NewCreature({40, 60});
        auto* pPriest = new CMemorizedSpell;
        pPriest->m_resRef = CResourceName("SPPR101");
        pPriest->m_flags = bSpent ? 0 : CMemorizedSpell::FLAG_READY;
        rester.m_memorizedPriest[0].AddTail(pPriest);
        auto* pMage = new CMemorizedSpell;
        pMage->m_resRef = CResourceName("SPWI312");
        pMage->m_flags = CMemorizedSpell::FLAG_READY | CMemorizedSpell::FLAG_DISABLED;
        rester.m_memorizedMage[2].AddTail(pMage);
        auto* pInnate = new CMemorizedSpell;
        pInnate->m_resRef = CResourceName("SPIN101");
        pInnate->m_flags = bSpent ? CMemorizedSpell::FLAG_DISABLED : CMemorizedSpell::FLAG_READY;
        rester.m_memorizedInnate.AddTail(pInnate);
        rester.m_portraitIcons.AddTail(reinterpret_cast<void*>(intptr_t{12}));
        rester.m_portraitIcons.AddTail(reinterpret_cast<void*>(intptr_t{39}));
        m_game->m_clock.m_gameTime = 4321;

        EXPECT_EQ(Run(rester, kActionRest), kDone);
        EXPECT_EQ(pPriest->m_flags, CMemorizedSpell::FLAG_READY);
        EXPECT_EQ(pMage->m_flags, CMemorizedSpell::FLAG_READY | CMemorizedSpell::FLAG_DISABLED);
        EXPECT_EQ(pInnate->m_flags & CMemorizedSpell::FLAG_READY, CMemorizedSpell::FLAG_READY);
        ASSERT_EQ(rester.m_portraitIcons.GetCount(), 1);
        EXPECT_EQ(reinterpret_cast<intptr_t>(rester.m_portraitIcons.GetHead()), 12);
        EXPECT_EQ(rester.m_restTime, 4321u);
        const std::vector<CGameEffect*> effects = EffectsFor(rester.GetId());
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0]->opcode, 93);
        EXPECT_EQ(effects[0]->param1, 0);
        EXPECT_EQ(effects[0]->param2, 1);
        EXPECT_EQ(effects[0]->timing, CGameEffect::TIMING_PERMANENT);
    }
}

// Action 94 keeps going on the kind of the named creature, not the
// creature: it queues an attack on the stripped selector and then itself.
// The stripped selector finds the other creature of the kind once the
// named one is gone; no target ends the loop.
TEST_F(OtherActionsTest, AttackingOneOfAKindReachesEveryCreatureOfTheKind)
{
    CGameSprite& attacker = NewCreature({40, 60});
    CGameSprite& named = NewCreature({100, 60});
    named.m_typeAI = CAIObjectType(255, 2, 3, 4, 0, 0, 0, named.GetId());
    CGameSprite& other = NewCreature({140, 100});
    other.m_typeAI = CAIObjectType(255, 2, 3, 4, 0, 0, 0, other.GetId());
    CGameSprite& unlike = NewCreature({60, 100});
    unlike.m_typeAI = CAIObjectType(255, 2, 3, 5, 0, 0, 0, unlike.GetId());

    const CScriptAction order(kActionAttackOneOfKind, CAIObjectType(255, 2, 3, 4, 0, 0, 0, named.GetId()), 0, 0, 0);
    EXPECT_EQ(Run(attacker, order), kDone);
    const std::vector<CScriptAction> queued = QueueOf(attacker);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].m_id, kActionAttack98);
    EXPECT_EQ(queued[1].m_id, kActionAttackOneOfKind);
    for (const CScriptAction& action : queued) {
        EXPECT_EQ(action.m_selector2.m_instanceId, -1);
        EXPECT_TRUE(action.m_selector2.m_name.IsEmpty());
        EXPECT_EQ(action.m_selector2.m_allegiance, 255);
        EXPECT_EQ(action.m_selector2.m_class, 4);
    }

    // The named creature gone, the next pass takes the other of its kind.
    named.RemoveFromArea();
    m_pArea->RefreshObjectLists();
    CAIObjectType kind = queued[1].m_selector2;
    CGameObject* pFound = kind.FindObjectOfType(&attacker, CGameObject::TYPE_CREATURE, FALSE);
    EXPECT_EQ(pFound, &other);

    // Nobody of the kind left: the loop ends and queues nothing.
    DropQueue(attacker);
    other.RemoveFromArea();
    m_pArea->RefreshObjectLists();
    EXPECT_EQ(Run(attacker, queued[1]), kDone);
    EXPECT_TRUE(QueueOf(attacker).empty());
}

// An order given to the attacker holds the loop without queuing anything.
TEST_F(OtherActionsTest, AnInterruptedAttackOfAKindQueuesNothing)
{
    CGameSprite& attacker = NewCreature({40, 60});
    CGameSprite& named = NewCreature({100, 60});
    named.m_typeAI.m_allegiance = 255;
    attacker.SetCurrentAction(CScriptAction(kActionAttackOneOfKind, named.m_typeAI, 0, 0, 0));
    attacker.m_orderGiven = 1;
    EXPECT_EQ(attacker.ExecuteAction(), 1);
    EXPECT_TRUE(QueueOf(attacker).empty());
}

TEST_F(OtherActionsTest, WaitingForTheArrivalSignalTakesTheSignal)
{
    CGameSprite& follower = NewCreature({40, 60});
    EXPECT_EQ(Run(follower, kActionWaitForArrivalSignal), 1);
    EXPECT_EQ(follower.ExecuteAction(), 1);
    follower.m_arrivalSignal = 1;
    EXPECT_EQ(follower.ExecuteAction(), kDone);
    EXPECT_EQ(follower.m_arrivalSignal, 0);
}

// The wanderer snaps its facing to the nearest main direction and queues an
// arc of random shape, sense and radius before itself.
TEST_F(OtherActionsTest, TheArcWanderSnapsToAMainDirectionAndQueuesAnArc)
{
    const std::pair<int16_t, int16_t> facings[] = {{14, 0}, {1, 0}, {2, 4}, {5, 4}, {6, 8}, {10, 12}, {13, 12}};
    m_pArea->viewport.worldWidth = 4000;
    m_pArea->viewport.worldHeight = 4000;
    for (const auto& [from, to] : facings) {
        SCOPED_TRACE(from);
        CGameSprite& wanderer = NewCreature({40, 60});
        wanderer.m_pos = {2000, 2000};
        wanderer.m_desiredDirection = from;
        EXPECT_EQ(Run(wanderer, kActionRandomArcMove), kDone);
        EXPECT_EQ(wanderer.m_direction, to);
        EXPECT_EQ(wanderer.m_desiredDirection, to);
        const std::vector<CScriptAction> queued = QueueOf(wanderer);
        ASSERT_EQ(queued.size(), 2u);
        EXPECT_EQ(queued[0].m_id, kActionArcMoveToPoint);
        EXPECT_GE(queued[0].m_int1, 128);
        EXPECT_LE(queued[0].m_int1, 1023);
        EXPECT_LE(queued[0].m_selector2.m_general, 4);
        EXPECT_TRUE(queued[0].m_selector2.m_allegiance == 1 || queued[0].m_selector2.m_allegiance == 255);
        EXPECT_EQ(queued[1].m_id, kActionRandomArcMove);
        EXPECT_EQ(queued[1].m_point.x, -1);
    }
}

// A wanderer from whose place no arc ends inside the area tries 999 draws
// and then jumps to the thousandth end, pulled 10 pixels inside the edge it
// passed; only the wander itself is queued again.
TEST_F(OtherActionsTest, TheArcWanderJumpsWhenNoDrawEndsInsideTheArea)
{
    const int32_t nWidth = m_pArea->viewport.worldWidth;
    CGameSprite& wanderer = NewCreature({40, 60});
    wanderer.m_pos = {-2000, -2000};
    wanderer.m_desiredDirection = 0;
    EXPECT_EQ(Run(wanderer, kActionRandomArcMove), kDone);
    const std::vector<CScriptAction> queued = QueueOf(wanderer);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].m_id, kActionRandomArcMove);
    EXPECT_GE(wanderer.m_pos.x, 0);
    EXPECT_LT(wanderer.m_pos.x, nWidth);
    EXPECT_GE(wanderer.m_pos.y, 0);
    EXPECT_LT(wanderer.m_pos.y, 2 * 12);
}

// Actions 11, 13, 14 and 20 end at once, found target or not.
TEST_F(OtherActionsTest, TheFourEmptyActionsEndAtOnce)
{
    CGameSprite& creature = NewCreature({40, 60});
    CAIObjectType nobody;
    nobody.m_name = "NOBODY";
    for (int16_t nId : {kActionFinishAtOnce11, kActionFinishAtOnce13, kActionFinishAtOnce14, kActionFinishAtOnce20}) {
        SCOPED_TRACE(nId);
        EXPECT_EQ(Run(creature, CScriptAction(nId, nobody, 0, 0, 0)), kDone);
        EXPECT_TRUE(QueueOf(creature).empty());
    }
}

// The arc move starts the orbit on its first tick and ends when the
// creature stands again, clearing the not-interruptible flag.
TEST_F(OtherActionsTest, TheArcMoveEndsWhenTheCreatureStands)
{
    CGameSprite& mover = NewCreature({40, 60});
    CAIObjectType arc;
    arc.m_allegiance = 255;
    arc.m_general = 2;
    CScriptAction action(kActionArcMoveToPoint, arc, 200, -1, 0);
    mover.m_behaviourFlags |= CGameSprite::BEHAVIOUR_NOT_INTERRUPTIBLE;
    EXPECT_EQ(Run(mover, action), 0);
    EXPECT_EQ(mover.m_orbitRadius, 200);
    EXPECT_EQ(mover.m_orbitSense, -1);
    mover.m_actionTicks = 1;
    mover.m_sequence = 10;
    EXPECT_EQ(mover.ExecuteAction(), 0);
    EXPECT_NE(mover.m_behaviourFlags & CGameSprite::BEHAVIOUR_NOT_INTERRUPTIBLE, 0u);
    mover.m_sequence = 8;
    EXPECT_EQ(mover.ExecuteAction(), kDone);
    EXPECT_EQ(mover.m_behaviourFlags & CGameSprite::BEHAVIOUR_NOT_INTERRUPTIBLE, 0u);
}

// 107 walks and 257 runs by the offset in cells (16 x 12 pixels); the
// executor sets the pace for every creature.
TEST_F(OtherActionsTest, AMoveByOffsetWalksOrRunsByCells)
{
    const struct {
        int16_t id;
        int16_t queued;
    } cases[] = {{kActionMoveByOffset, kActionMoveToPoint}, {kActionMoveByOffsetRun, kActionMoveToPointRun}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CGameSprite& mover = NewMember({40, 60}, false);
        ActionAnimation& animation = GiveAnimation(mover);
        animation.m_runFlag = c.id == kActionMoveByOffset ? 1 : 0;
        CScriptAction action;
        action.m_id = c.id;
        action.m_point = {3, -2};
        EXPECT_EQ(Run(mover, action), kDone);
        const std::vector<CScriptAction> queued = QueueOf(mover);
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].m_id, c.queued);
        EXPECT_EQ(queued[0].m_point.x, 40 + 48);
        EXPECT_EQ(queued[0].m_point.y, 60 - 24);
        EXPECT_EQ(queued[0].m_int2, -1);

        DropQueue(mover);
        mover.SetCurrentAction(action);
        mover.m_orderGiven = 1;
        EXPECT_EQ(mover.ExecuteAction(), 1);
        EXPECT_TRUE(QueueOf(mover).empty());
    }
}

// With bit 0x4000 the creature record's colour bytes change (range 7 changes nothing);
// without it the animation's range is refilled, and range 7 fails.
TEST_F(OtherActionsTest, TheColourChangeTakesARangeOfTheRecordOrTheAnimation)
{
    CGameSprite& creature = NewCreature({40, 60});
    ActionAnimation& animation = GiveAnimation(creature);
    // The three lead bytes and the seven colour bytes of the record.
    uint8_t* pColors = creature.m_baseStats + (CGameSprite::OFS_COLOR_ENTRIES - CGameSprite::BASE_STATS_OFFSET);
    ASSERT_EQ(CGameSprite::OFS_COLOR_LEADS + 3, CGameSprite::OFS_COLOR_ENTRIES);
    const std::vector<uint8_t> before(pColors - 3, pColors + 7);

    EXPECT_EQ(Run(creature, kActionChangeColor, 0x4007, 0x55), kDone);
    EXPECT_EQ(std::vector<uint8_t>(pColors - 3, pColors + 7), before);
    EXPECT_EQ(Run(creature, kActionChangeColor, 7, 0x55), kFailed);
    EXPECT_TRUE(animation.updated.empty());

    EXPECT_EQ(Run(creature, kActionChangeColor, 0xC002, 0x1A5), kDone);
    std::vector<uint8_t> expected = before;
    expected[0] = 32;
    expected[1] = 0;
    expected[2] = 32;
    expected[3 + 2] = 0xA5;
    EXPECT_EQ(std::vector<uint8_t>(pColors - 3, pColors + 7), expected);
    EXPECT_TRUE(animation.updated.empty());

    EXPECT_EQ(Run(creature, kActionChangeColor, 0x8005, 0x1234), kDone);
    ASSERT_EQ(animation.updated.size(), 1u);
    EXPECT_EQ(animation.updated[0], std::make_pair(5, 0x1234));
}

} // namespace
