// The hostile double: who gets one and who only fizzles, how the double is
// built, the path it emerges along, its strike reach, wandering, the return
// (also from the holder's own cell), the deaths that end it, a double that
// is gone, and the double sent away when the step goes.
#include "kelvor/effect/EffectHarness.h"

#include "animation/ObjAnimation.h"
#include "area/CGameArea.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"

#include <cmath>
#include <memory>
#include <vector>

namespace doubletest {

// The tests write this value as the whole state word of a creature, so marking one dead also
// clears its other state flags, and writing 0 brings it back.
constexpr uint32_t kStateDead = 0x800;
// The variant differs from this id in the top bit alone: 0x5000 | 0x8000 = 0xD000.
constexpr uint16_t kHolderAnimation = 0x5000;   // its variant form is 0xD000
// Distances between holder and double are compared in these cells, not in pixels. The 16 to 12
// ratio is also the 0.75 by which the wander test flattens the vertical part of a move.
constexpr int32_t kCellW = 16;
constexpr int32_t kCellH = 12;
constexpr uint8_t kFighter = 2;

// The middle of a search-map cell.
POINT CellCentre(int32_t cx, int32_t cy)
{
    // Half a cell is added so that integer division by the cell size gives the same cell back.
    // Cell (20, 15) becomes (328, 186), and 328 / 16 = 20, 186 / 12 = 15.
    return POINT{cx * kCellW + kCellW / 2, cy * kCellH + kCellH / 2};
}

} // namespace doubletest

// Tests come in two styles. Some send opcode 209 through Apply and look at the double and the step
// it creates; the others take a step from Stalking, put straight into the phase of interest, and
// call Step on it by hand. In both styles the step finds its double through an object id, so the
// id has to stay registered for anything to happen.
class HostileDoubleTest : public EffectHarness {
protected:
    // The harness has to be set up first, because the clock and the creature made below depend on
    // it.
    void SetUp() override
    {
        EffectHarness::SetUp();
        SetClockRunning(true);
        SetClock(1000);
        // The angle is a static member and outlives a single test. Without this reset the wander
        // test, which counts on starting from 0 degrees, would depend on which tests ran before
        // it.
        CEffectStepHostileDouble::wanderAngle = 0;
        m_holder = NewCreatureAt(doubletest::CellCentre(20, 15));
        ASSERT_NE(m_holder, nullptr);
        // The maximum is set to a known value because the build test expects to find 40 on the
        // double as both current and maximum hit points.
        SetBase16(m_holder, CGameSprite::OFS_MAX_HIT_POINTS, 40);
        Type(m_holder).m_animationId = doubletest::kHolderAnimation;
    }

    // Tests that need a real double call this before Apply. Leaving it out is how the failed build
    // is provoked.
    void InstallBaseCreature() { InstallFiles("CRE", {{"CHARBASE", fixtures::CreatureWriter().Bytes()}}); }

    // The cast is unchecked, so the creature must carry the test animation type. Writing through
    // the returned reference changes what the code under test reads as animation id and personal
    // space.
    static creaturetest::TestAnimationType& Type(CGameSprite* pCreature)
    {
        return *static_cast<creaturetest::TestAnimationType*>(pCreature->m_animation.m_animationType);
    }

    // Opcode 209 from the source, applied once to the target.
    int32_t Apply(CGameSprite* pTarget, int32_t nSourceId, int32_t* pDone = nullptr)
    {
        CGameEffectRecord record = Record(CGameEffect::OPCODE_HOSTILE_DOUBLE);
        // Both points are passed as (-1, -1); the source is given by its id alone, which may also
        // name nothing.
        std::unique_ptr<CGameEffect> pEffect(
            CGameEffect::CreateEffect(record, POINT{-1, -1}, nSourceId, POINT{-1, -1}));
        // The factory has to choose the dedicated class for the opcode, otherwise the rest of the
        // test would examine some other effect.
        EXPECT_NE(dynamic_cast<CGameEffectHostileDouble*>(pEffect.get()), nullptr);
        const int32_t nResult = pEffect->ApplyEffect(pTarget);
        // The flag is copied out here because the effect is destroyed on return. What goes on
        // afterwards is the work of the step left in the target's timer list.
        if (pDone != nullptr)
            *pDone = pEffect->done;
        return nResult;
    }

    // Looks at the tail, where the newest step sits. The result is null for an empty list and also
    // when the last step is of another kind, so callers assert on it before use.
    CEffectStepHostileDouble* StepOf(CGameSprite* pCreature)
    {
        if (pCreature->m_effectTimers.IsEmpty())
            return nullptr;
        return dynamic_cast<CEffectStepHostileDouble*>(pCreature->m_effectTimers.GetTail());
    }

    // Turns an id into a sprite, or null if the id is unknown or names something other than a
    // sprite. The share is given back at once, so the pointer is merely borrowed and holds good as
    // long as the object itself exists.
    CGameSprite* Object(int32_t nId)
    {
        CGameObject* pObject = nullptr;
        if (Game().m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            return nullptr;
        Game().m_objectRegistry.ReleaseShareFast(nId);
        return dynamic_cast<CGameSprite*>(pObject);
    }


    // A step built by hand with a double the test places in the given cell,
    // stalking with the reach and a strike due when countdown is 0.
    std::unique_ptr<CEffectStepHostileDouble> Stalking(POINT doubleCell, uint8_t reach, uint16_t countdown = 0,
                                                       int32_t lifetime = 1000)
    {
        // Each call puts a new creature in m_double. A test that needs an earlier double has to
        // save the pointer first.
        m_double = NewCreatureAt(doubletest::CellCentre(doubleCell.x, doubleCell.y));
        auto pStep = std::make_unique<CEffectStepHostileDouble>();
        pStep->doubleId = m_double->GetId();
        // One field serves two purposes: 255 marks the emergence and the return, and any other
        // value is the squared reach of a stalking double.
        pStep->phase = reach;
        pStep->countdown = countdown;
        pStep->lifetime = lifetime;
        pStep->speed = 8;
        // Timed with a delay of one tick, like the real strike, so a strike shows up as an entry
        // in the holder's effect list that can be counted. Dice and power are left out, as no test
        // using this step reads them.
        pStep->damageEffect = Make(
            Record(CGameEffect::OPCODE_DAMAGE, 6, 0x00100000, CGameEffect::TIMING_DELAYED_PERMANENT, 1));
        pStep->strikeAction = CScriptAction(218, 0);
        m_double->m_sequence = 0;   // standing: no approach order
        // The step is not put in the holder's timer list. The test owns it, and resetting or
        // leaving the pointer runs the destructor that sends the double away.
        return pStep;
    }

    // Counts strikes by the damage effects waiting on the holder. They pile up over the cases of a
    // loop, so such tests compare the number before and after.
    int DamageOnHolder()
    {
        int n = 0;
        // The comparison yields 0 or 1, which is added directly.
        for (uint16_t opcode : Opcodes(m_holder->m_effects))
            n += opcode == CGameEffect::OPCODE_DAMAGE;
        return n;
    }

    // Made anew for each test by SetUp; the fixture itself does not delete it.
    CGameSprite* m_holder = nullptr;
    // The double of the latest Stalking call, null in tests that go through Apply and look their
    // double up by id.
    CGameSprite* m_double = nullptr;
};

TEST_F(HostileDoubleTest, BuildsTheDoubleFromTheBaseCreatureWithTheHolderLook)
{
    InstallBaseCreature();
    CGameSprite* pSource = NewCreatureAt({40, 40});
    // Class and level are both given, since the lifetime checked below grows with the level of the
    // source.
    pSource->m_typeAI.m_class = doubletest::kFighter;
    Stats(pSource).m_level1 = 5;
    // A facing other than 0 makes the turn visible: the double is expected at 3 + 8 = 11, half of
    // the 16 facings away.
    m_holder->m_direction = 3;

    int32_t nDone = 0;
    EXPECT_EQ(Apply(m_holder, pSource->GetId(), &nDone), 1);
    // The effect is finished after one application even though the double lives on, because the
    // step carries the lasting part.
    EXPECT_EQ(nDone, 1);

    CEffectStepHostileDouble* pStep = StepOf(m_holder);
    ASSERT_NE(pStep, nullptr);
    EXPECT_EQ(pStep->kind, CEffectStep::KIND_HOSTILE_DOUBLE);
    EXPECT_EQ(pStep->sourceId, pSource->GetId());
    EXPECT_EQ(pStep->done, 0);
    // The 45 calls of the emergence. The next wait, between strikes, comes from the period of 75
    // instead.
    EXPECT_EQ(pStep->countdown, 45);
    EXPECT_EQ(pStep->lifetime, 420);   // level 5: 5 x 75 + 45
    EXPECT_EQ(pStep->period, 75);
    EXPECT_EQ(pStep->phase, 255);
    EXPECT_EQ(pStep->speed, 8);        // move scale 1.0 x 8
    // The step keeps two ready-made actions, one given to the double for a strike and one for
    // walking up to the holder.
    EXPECT_EQ(pStep->strikeAction.m_id, 218);
    EXPECT_EQ(pStep->approachAction.m_id, 254);

    // The strike it will hand out: 4d6+6, power 10, delayed by one tick.
    ASSERT_NE(pStep->damageEffect, nullptr);
    const CGameEffect& strike = *pStep->damageEffect;
    EXPECT_EQ(strike.opcode, CGameEffect::OPCODE_DAMAGE);
    EXPECT_EQ(strike.param1, 6);
    EXPECT_EQ(strike.param2, 0x00100000);
    EXPECT_EQ(strike.diceCount, 4);
    EXPECT_EQ(strike.diceSides, 6);
    EXPECT_EQ(strike.power, 10);
    EXPECT_EQ(strike.timing, CGameEffect::TIMING_DELAYED_PERMANENT);
    EXPECT_EQ(strike.duration, 1);

    CGameSprite* pDouble = Object(pStep->doubleId);
    ASSERT_NE(pDouble, nullptr);
    EXPECT_EQ(pDouble->GetArea(), m_area);
    EXPECT_EQ(pDouble->m_pos.x, m_holder->m_pos.x);
    EXPECT_EQ(pDouble->m_pos.y, m_holder->m_pos.y);
    EXPECT_EQ(pDouble->m_motionAnchor.x, m_holder->m_pos.x);
    EXPECT_EQ(pDouble->m_desiredDirection, 11);   // turning away from the holder
    EXPECT_TRUE(pDouble->m_isCharacter);
    // The allegiance has to be 255 in the effective, the base and the starting type alike.
    // Checking the effective one alone would miss a double that turns back when its type is
    // restored from either of the others.
    EXPECT_EQ(pDouble->GetAIType().m_allegiance, 255);
    EXPECT_EQ(pDouble->m_baseTypeAI.m_allegiance, 255);
    EXPECT_EQ(pDouble->m_startTypeAI.m_allegiance, 255);
    EXPECT_EQ(pDouble->m_updateMask, 0);
    // 40 is the holder maximum from SetUp, so the base creature's own hit points have been
    // replaced.
    EXPECT_EQ(Base16(pDouble, CGameSprite::OFS_HIT_POINTS), 40);
    EXPECT_EQ(Base16(pDouble, CGameSprite::OFS_MAX_HIT_POINTS), 40);
    EXPECT_EQ(Base16(pDouble, CGameSprite::OFS_ANIMATION_ID), 0xD000);

    // A brief green on the holder, a pulse and a blur on the double.
    ASSERT_EQ(Opcodes(m_holder->m_effects), std::vector<uint16_t>{CGameEffect::OPCODE_COLORGLOW_SOLID});
    EXPECT_EQ(m_holder->m_effects.GetHead()->param1, 0x0AFF0A00);
    ASSERT_FALSE(pDouble->m_effects.IsEmpty());
    EXPECT_EQ(pDouble->m_effects.GetHead()->opcode, CGameEffect::OPCODE_COLORGLOW_PULSE);
    EXPECT_EQ(pDouble->m_effects.GetHead()->param2, 0x00300018);
    // The pulse glows in the holder's green.
    EXPECT_EQ(pDouble->m_effects.GetHead()->param1, 0x0AFF0A00);
    EXPECT_EQ(pDouble->m_effects.GetHead()->timing, CGameEffect::TIMING_PERMANENT);

    // Both play the emerging sequence first.
    for (CGameSprite* pCreature : {m_holder, pDouble}) {
        // Asserted first because the head of an empty queue cannot be read. Both creatures get
        // action 218, the id also used for a strike, with 4 as its first integer.
        ASSERT_FALSE(pCreature->m_actionQueue.IsEmpty());
        EXPECT_EQ(pCreature->m_actionQueue.GetHead()->m_id, 218);
        EXPECT_EQ(pCreature->m_actionQueue.GetHead()->GetInt1(), 4);
    }

    CSpellVisualCell* pSmoke = VisualInArea("S113SMOK");
    ASSERT_NE(pSmoke, nullptr);
    EXPECT_EQ(pSmoke->followTarget, 1);
    EXPECT_EQ(pSmoke->m_fireSound, CResourceName("MOP902"));
}

// The id names no object, so no level can be read and the stalk part of the formula is 0: 0 x 75 +
// 45 = 45. A double still emerges and then stalks for those 45 calls.
TEST_F(HostileDoubleTest, SourceThatCannotBeHadStalksOnlyTheEmergence)
{
    InstallBaseCreature();
    Apply(m_holder, 987654);
    CEffectStepHostileDouble* pStep = StepOf(m_holder);
    ASSERT_NE(pStep, nullptr);
    EXPECT_EQ(pStep->lifetime, 45);
}

// With no CHARBASE file there is nothing to build the double from. The step is still put in the
// list, but already marked done, so the effect needs no failure path of its own.
TEST_F(HostileDoubleTest, NoBaseCreatureEndsTheStepAtOnce)
{
    int32_t nDone = 0;
    Apply(m_holder, -1, &nDone);
    EXPECT_EQ(nDone, 1);
    CEffectStepHostileDouble* pStep = StepOf(m_holder);
    ASSERT_NE(pStep, nullptr);
    EXPECT_EQ(pStep->done, 1);
    // The ordinary update drops a finished step, and one call is enough.
    m_holder->UpdateTimedEffectObjects(1);
    EXPECT_TRUE(m_holder->m_effectTimers.IsEmpty());
}

// A refused target still consumes the effect: result and done flag are 1 in each case, and the
// empty timer list shows that no step was created. The base creature is installed so that a
// refusal cannot be put down to a failed build.
TEST_F(HostileDoubleTest, CharacterAnimationsFizzleAndTheDeadGetNothing)
{
    InstallBaseCreature();
    struct Case {
        const char* what;
        bool characterFlag;
        uint16_t animation;
        uint32_t state;
        int16_t hitPoints;
        bool fizzles;
    };
    const Case cases[] = {
        {"character animation flag", true, doubletest::kHolderAnimation, 0, 10, true},
        {"animation 0xE041", false, 0xE041, 0, 10, true},
        {"dead", false, doubletest::kHolderAnimation, doubletest::kStateDead, 10, false},
        {"dying", false, doubletest::kHolderAnimation, 0, -10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite* pTarget = NewCreatureAt(doubletest::CellCentre(5, 5));
        // Written in both directions, so the second row is refused for its animation id alone.
        Stats(pTarget).m_perClassProgress = c.characterFlag ? 1 : 0;
        Type(pTarget).m_animationId = c.animation;
        SetBase32(pTarget, CGameSprite::OFS_STATE_FLAGS, c.state);
        // The cast keeps the bit pattern, so -10 is stored as 0xFFF6 and reads as negative again
        // in a signed 16-bit field.
        SetBase16(pTarget, CGameSprite::OFS_HIT_POINTS, static_cast<uint16_t>(c.hitPoints));
        // Remembered so that the silent cases can show nothing was added, and the fizzling ones
        // that the visual is a new one.
        CSpellVisualCell* pBefore = VisualInArea("SE10FIZZ");

        int32_t nDone = 0;
        EXPECT_EQ(Apply(pTarget, -1, &nDone), 1);
        EXPECT_EQ(nDone, 1);
        EXPECT_TRUE(pTarget->m_effectTimers.IsEmpty());
        CSpellVisualCell* pFizzle = VisualInArea("SE10FIZZ");
        if (c.fizzles) {
            ASSERT_NE(pFizzle, nullptr);
            EXPECT_NE(pFizzle, pBefore);
            EXPECT_EQ(pFizzle->m_fireSound, CResourceName("MAGIC01"));
            EXPECT_EQ(pFizzle->m_sound.GetChannel(), 3);
            // Taken out again, or the next case would find this visual and mistake it for its own.
            pFizzle->RemoveFromArea();
        } else {
            EXPECT_EQ(pFizzle, pBefore);
        }
        // The smoke belongs to a double that was really built, so it must be absent for fizzling
        // and dead targets alike.
        EXPECT_EQ(VisualInArea("S113SMOK"), nullptr);
    }
}

// Call k of the emergence has t = 46 - k; the double is put at the holder
// less the offset and spins by two facings a call.
TEST_F(HostileDoubleTest, EmergesAlongItsArcThenStalksWithTheReach)
{
    InstallBaseCreature();
    // A personal space of 3 gives the reach of 3 x 3 = 9 expected once the emergence is over.
    Type(m_holder).m_personalSpace = 3;
    Apply(m_holder, -1);
    CEffectStepHostileDouble* pStep = StepOf(m_holder);
    ASSERT_NE(pStep, nullptr);
    CGameSprite* pDouble = Object(pStep->doubleId);
    ASSERT_NE(pDouble, nullptr);
    const POINT home = m_holder->m_pos;

    struct Expect {
        int t;
        POINT offset;
    };
    // The four rows fit a simple arc. The x offset is 2 x call, so 2 at the first call and 90 at
    // call 45. The y offset is 4 x call up to call 24, giving 96, and from call 25 on it is 4 x t,
    // giving 84 at t = 21 and 4 at t = 1.
    const Expect expected[] = {{45, {2, 4}}, {22, {48, 96}}, {21, {50, 84}}, {1, {90, 4}}};
    for (int nCall = 1; nCall <= 45; ++nCall) {
        // The facing is set by hand before each call, so the expected turn is measured from a
        // known start. At call 15 the sum 15 + 2 = 17 wraps to facing 1.
        pDouble->m_direction = static_cast<int16_t>(nCall % 16);
        pStep->Step(m_holder, 1);
        EXPECT_EQ(pDouble->m_desiredDirection, (nCall + 2) % 16);
        for (const Expect& e : expected) {
            if (46 - nCall != e.t)
                continue;
            SCOPED_TRACE(e.t);
            EXPECT_EQ(pDouble->m_pos.x, home.x - e.offset.x);
            EXPECT_EQ(pDouble->m_pos.y, home.y - e.offset.y);
        }
        // The phase may change in the last call alone; an earlier change would cut the arc short.
        if (nCall < 45)
            EXPECT_EQ(pStep->phase, 255);
    }
    EXPECT_EQ(pStep->phase, 9);
    // A full period passes before the first strike, so the holder is not hit the moment the double
    // has emerged.
    EXPECT_EQ(pStep->countdown, 75);
    EXPECT_EQ(pStep->lifetime, 45);   // the emergence takes none of the stalk
    EXPECT_EQ(pStep->done, 0);
}

// Space 3 gives 9, while 16 gives 256, which wraps to 0 and leaves a double that reaches just the
// holder's own cell. A wrapped square can never be 255, because odd squares leave 1 when divided
// by 8 and 255 leaves 7, so a reach is not mistaken for the emerging phase.
TEST_F(HostileDoubleTest, ReachIsThePersonalSpaceSquaredInOneByte)
{
    for (uint8_t nSpace : {uint8_t{3}, uint8_t{16}}) {
        SCOPED_TRACE(nSpace);
        Type(m_holder).m_personalSpace = nSpace;
        auto pStep = Stalking({5, 5}, 255);
        pStep->lifetime = 100;
        // One call left of the emergence: the single Step below is the one that turns the phase
        // into the reach.
        pStep->countdown = 1;
        pStep->Step(m_holder, 1);
        EXPECT_EQ(pStep->phase, static_cast<uint8_t>(nSpace * nSpace % 256));
        EXPECT_EQ(pStep->countdown, 75);
    }
}

// The holder stands in cell (20, 15); a strike is due (countdown 0).
TEST_F(HostileDoubleTest, StrikesOnlyWithinTheSquaredCellReach)
{
    struct Case {
        int dx, dy;
        uint8_t reach;
        bool strikes;
    };
    // The sum of the squared cell distances is compared with the reach, the limit included: 3 x 3
    // + 0 = 9 strikes, 2 x 2 + 2 x 2 = 8 strikes, 3 x 3 + 1 x 1 = 10 does not. The sign of a
    // distance drops out, and reach 0 leaves the shared cell.
    const Case cases[] = {
        {3, 0, 9, true}, {2, 2, 9, true}, {-3, 0, 9, true}, {3, 1, 9, false},
        {0, 0, 0, true}, {1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " reach " << int{c.reach});
        const int nBefore = DamageOnHolder();
        auto pStep = Stalking({20 + c.dx, 15 + c.dy}, c.reach);
        pStep->Step(m_holder, 1);
        EXPECT_EQ(DamageOnHolder() - nBefore, c.strikes ? 1 : 0);
        // A strike starts a new wait of 75. Out of reach the countdown rests at 0, so the strike
        // stays due and can fall on the first call that finds the holder near enough.
        EXPECT_EQ(pStep->countdown, c.strikes ? 75 : 0);
        EXPECT_EQ(m_double->m_curAction.m_id, c.strikes ? 218 : 0);
        EXPECT_EQ(m_double->m_motionAnchor.x, m_double->m_pos.x);
        EXPECT_EQ(pStep->done, 0);
    }
}

// From the end of the emergence: a strike every 76 calls while in reach,
// then the return, and the double sent away when the list drops the step.
TEST_F(HostileDoubleTest, LevelFiveStalkStrikesFiveTimesThenReturnsAndLeaves)
{
    InstallBaseCreature();
    CGameSprite* pSource = NewCreatureAt({40, 40});
    pSource->m_typeAI.m_class = doubletest::kFighter;
    Stats(pSource).m_level1 = 5;
    Type(m_holder).m_personalSpace = 3;
    Apply(m_holder, pSource->GetId());
    CEffectStepHostileDouble* pStep = StepOf(m_holder);
    ASSERT_NE(pStep, nullptr);
    // The id is copied while the step exists, because the list deletes the step at the end of the
    // test.
    const int32_t nDoubleId = pStep->doubleId;
    CGameSprite* pDouble = Object(nDoubleId);
    ASSERT_NE(pDouble, nullptr);

    // The step runs through the holder's own update here rather than by direct calls, so its
    // removal from the list is part of the test.
    for (int i = 0; i < 45; ++i)
        m_holder->UpdateTimedEffectObjects(1);
    ASSERT_EQ(pStep->phase, 9);
    // Two cells to the side gives 2 x 2 = 4, within the reach of 9.
    pDouble->JumpToPoint(m_holder->m_pos.x + 2 * doubletest::kCellW, m_holder->m_pos.y, FALSE);

    int nStalkCalls = 0;
    // The limit turns a stalk that never ends into a failed count instead of a hanging test.
    while (pStep->phase != 255 && nStalkCalls < 1000) {
        // Kept standing so that no walk or wander carries the double out of reach between strikes.
        pDouble->m_sequence = 0;
        m_holder->UpdateTimedEffectObjects(1);
        ++nStalkCalls;
    }
    // Lifetime 420 means 420 calls. With a strike each 76 calls the fifth falls on 5 x 76 = 380,
    // and a sixth would need call 456.
    EXPECT_EQ(nStalkCalls, 420);
    EXPECT_EQ(DamageOnHolder(), 5);   // calls 76, 152, 228, 304 and 380

    int nReturnCalls = 0;
    // The step may be deleted inside this loop, so the condition looks at the list and pStep must
    // not be used from here on.
    while (!m_holder->m_effectTimers.IsEmpty() && nReturnCalls < 1000) {
        m_holder->UpdateTimedEffectObjects(1);
        ++nReturnCalls;
    }
    EXPECT_GE(nReturnCalls, 1);
    EXPECT_LE(nReturnCalls, 2);
    // The double is marked for removal but still exists, which is why its pointer can be read
    // after the step is gone.
    EXPECT_TRUE(pDouble->m_removePending);
    EXPECT_FALSE(pDouble->m_isCharacter);
}

TEST_F(HostileDoubleTest, ReturnFromTwentyCellsAcrossTakesFortyNineCalls)
{
    m_holder->JumpToPoint(doubletest::CellCentre(5, 15).x, doubletest::CellCentre(5, 15).y, FALSE);
    // Lifetime 1 makes the next call the last of the stalk, and the countdown of 10 keeps a strike
    // out of it. Twenty cells across and none down give 20 x 20 = 400 for the return.
    auto pStep = Stalking({25, 15}, 9, 10, 1);
    pStep->Step(m_holder, 1);   // the stalk ends: n = 400
    EXPECT_EQ(pStep->phase, 255);
    EXPECT_EQ(pStep->speed, 8);
    EXPECT_EQ(pStep->countdown, 399);   // the approach of the same call took one
    int nCalls = 0;
    while (!pStep->done && nCalls < 1000) {
        pStep->Step(m_holder, 1);
        ++nCalls;
    }
    EXPECT_EQ(nCalls, 49);
    // The return counts as complete within one cell of the holder on either axis; the double need
    // not stand on the same pixel.
    EXPECT_LE(std::abs(m_double->m_pos.x - m_holder->m_pos.x), doubletest::kCellW);
    EXPECT_LE(std::abs(m_double->m_pos.y - m_holder->m_pos.y), doubletest::kCellH);
}

// A stalk that ends with the double in the holder's cell leaves a countdown
// of 0 after the same call's approach: the next call is the last.
TEST_F(HostileDoubleTest, ReturnFromTheHolderCellEndsOnTheNextCall)
{
    // Two starts with the same outcome: a distance of 0 gives a count of 0, which has to stay
    // there, and a neighbouring cell gives 1, which the approach in the same call brings down to
    // 0.
    for (POINT cell : {POINT{20, 15}, POINT{21, 15}}) {
        SCOPED_TRACE(cell.x);
        auto pStep = Stalking(cell, 9, 5, 1);
        pStep->Step(m_holder, 1);
        EXPECT_EQ(pStep->phase, 255);
        EXPECT_EQ(pStep->countdown, 0);
        EXPECT_EQ(pStep->done, 0);
        pStep->Step(m_holder, 1);
        EXPECT_EQ(pStep->done, 1);
        EXPECT_LE(std::abs(m_double->m_pos.x - m_holder->m_pos.x), doubletest::kCellW);
    }
}

// The wander angle is one for every double; each stalking call with the
// double in sequence 8 moves its trail point by lifetime mod 10 along it.
TEST_F(HostileDoubleTest, WanderMovesTheTrailPointAlongTheSharedAngle)
{
    // Lifetime 17 moves the point by 17 mod 10 = 7. The countdown of 50 and the distance to the
    // holder keep strikes out of the test.
    auto pStep = Stalking({25, 20}, 9, 50, 17);
    m_double->m_motionAnchor = {100, 100};
    m_double->m_sequence = 8;
    pStep->Step(m_holder, 1);
    EXPECT_EQ(m_double->m_motionAnchor.x, 107);   // 7 x cos 0
    EXPECT_EQ(m_double->m_motionAnchor.y, 100);
    // The angle is used first and advanced afterwards, by the whole lifetime and not by its
    // remainder: 0 + 17 = 17, then 17 + 16 = 33 for the second double.
    EXPECT_EQ(CEffectStepHostileDouble::wanderAngle, 17);

    // A second double carries on from the shared angle.
    CGameSprite* pFirst = m_double;
    auto pOther = Stalking({30, 20}, 9, 50, 16);
    m_double->m_motionAnchor = {100, 100};
    m_double->m_sequence = 8;
    pOther->Step(m_holder, 1);
    // Fractions are cut off, not rounded: 6 x cos 17 degrees is about 5.7 and gives 105, and 4.5 x
    // sin 17 degrees is about 1.3 and gives 101.
    EXPECT_EQ(m_double->m_motionAnchor.x, 100 + static_cast<int>(6 * std::cos(17 * M_PI / 180)));
    EXPECT_EQ(m_double->m_motionAnchor.y, 100 + static_cast<int>(6 * 0.75 * std::sin(17 * M_PI / 180)));
    EXPECT_EQ(CEffectStepHostileDouble::wanderAngle, 33);
    EXPECT_EQ(pFirst->m_motionAnchor.x, 107);
}

TEST_F(HostileDoubleTest, DeathsEndOnlyAStalk)
{
    struct Case {
        const char* what;
        bool holderDead;
        bool emerging;
        bool ends;
    };
    // A death ends the stalk whichever of the two dies, while the emergence runs on even with a
    // dead double.
    const Case cases[] = {
        {"double dies stalking", false, false, true},
        {"holder dies stalking", true, false, true},
        {"double dies emerging", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto pStep = Stalking({25, 20}, 9, 50);
        if (c.emerging) {
            pStep->phase = 255;
            pStep->countdown = 30;
        }
        CGameSprite* pDead = c.holderDead ? m_holder : m_double;
        SetBase32(pDead, CGameSprite::OFS_STATE_FLAGS, doubletest::kStateDead);
        const POINT before = m_double->m_pos;
        pStep->Step(m_holder, 1);
        EXPECT_EQ(pStep->done, c.ends ? 1 : 0);
        // With a countdown of 30 the arc puts the double 2 x 16 = 32 left of the holder, at x 296,
        // well away from its start at 408.
        if (c.emerging)
            EXPECT_NE(m_double->m_pos.x, before.x);   // still moved along its arc
        // The holder is shared by the cases, so its death must be undone before the next one.
        SetBase32(pDead, CGameSprite::OFS_STATE_FLAGS, 0);
    }
}

// An id that names nothing makes Step do nothing at all: neither counter moves over three calls
// and the step does not finish by itself.
TEST_F(HostileDoubleTest, DoubleNoLongerThereLeavesTheStepIdle)
{
    auto pStep = Stalking({25, 20}, 9, 50);
    m_double->RemoveFromArea();
    pStep->doubleId = 987654;
    for (int i = 0; i < 3; ++i)
        pStep->Step(m_holder, 1);
    EXPECT_EQ(pStep->done, 0);
    EXPECT_EQ(pStep->countdown, 50);
    EXPECT_EQ(pStep->lifetime, 1000);
    pStep.reset();   // nothing to send away
}

TEST_F(HostileDoubleTest, DestroyingTheStepSendsTheDoubleAway)
{
    auto pStep = Stalking({25, 20}, 9, 50);
    // Stalking does not set this flag, so it is raised by hand; otherwise the check after the
    // reset would prove nothing.
    m_double->m_isCharacter = TRUE;
    pStep.reset();
    EXPECT_TRUE(m_double->m_removePending);
    EXPECT_FALSE(m_double->m_isCharacter);
}

TEST_F(HostileDoubleTest, FollowsTheHolderIntoAnotherArea)
{
    auto pStep = Stalking({25, 20}, 9, 50);
    // The double leaves its area but stays registered, so the step can still find it by id. The
    // qualified call runs the base version directly and bypasses any override in the sprite class.
    m_double->LeaveAreaRecords();
    m_double->CGameObject::RemoveFromArea();
    ASSERT_EQ(m_double->GetArea(), nullptr);
    pStep->Step(m_holder, 1);
    EXPECT_EQ(m_double->GetArea(), m_area);
    // The double reappears on the holder's exact position and not in cell (25, 20), where it stood
    // before.
    EXPECT_EQ(m_double->m_pos.x, m_holder->m_pos.x);
    EXPECT_EQ(m_double->m_pos.y, m_holder->m_pos.y);
}
