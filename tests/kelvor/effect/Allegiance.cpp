// The selector opcodes (one byte, alignment reversed or set), slaying by
// kind, the creature that turns on its source, and the retreat a source
// orders: which of the three selectors each writes, what outlives the
// effect, and the step that hunts the source until it dies or its time runs
// out.
#include "kelvor/effect/EffectHarness.h"

#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "script/CScriptAction.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace allegiancetest {

// Seven selector bytes in the order AICHANGE counts them with param2: 0 is allegiance, 5 gender, 6
// alignment. Faction, team and instance id are left out, so a test that depends on those must look
// at the full selector.
struct Bytes {
    uint8_t allegiance, general, race, cls, specific, gender, alignment;
};

// The braces fill Bytes by position, so this order must stay the same as the order of the fields
// in the struct.
Bytes Of(const CAIObjectType& selector)
{
    return {selector.m_allegiance, selector.m_general, selector.m_race, selector.m_class,
            selector.m_specific,   selector.m_gender,  selector.m_alignment};
}

bool operator==(const Bytes& a, const Bytes& b)
{
    // Comparing raw memory works because the struct holds nothing but uint8_t fields and so has no
    // padding. A wider field added later could bring padding bytes with undefined contents into
    // the comparison.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// gtest finds this operator through the namespace of Bytes and prints both selectors when a
// comparison fails. The unary plus promotes each byte to int; without it a uint8_t would be
// written as a character.
std::ostream& operator<<(std::ostream& out, const Bytes& b)
{
    return out << std::hex << "{" << +b.allegiance << " " << +b.general << " " << +b.race << " " << +b.cls << " "
               << +b.specific << " " << +b.gender << " " << +b.alignment << "}" << std::dec;
}

} // namespace allegiancetest

class AllegianceTest : public EffectHarness {
protected:
    using Bytes = allegiancetest::Bytes;

    // The selector every test creature starts with in all three copies.
    static constexpr Bytes kStart = {128, 4, 2, 3, 7, 1, 0x13};

    void SetUp() override
    {
        EffectHarness::SetUp();
        // The effects here mix two kinds of duration: TIMING_RUNNING takes an absolute end such as
        // Clock() + 40, TIMING_DURATION a plain length such as 10. A fixed clock of 3000 makes the
        // time left predictable.
        SetClockRunning(true);
        SetClock(3000);
    }

    // Returns null when the harness cannot make the creature, so callers assert on the result. The
    // new creature's own id goes into the selector, which lets a test check afterwards that a
    // change of bytes has kept the instance id.
    CGameSprite* CreatureAt(POINT at, Bytes bytes = kStart, const char* scriptName = "")
    {
        CGameSprite* pCreature = NewCreatureAt(at);
        if (pCreature == nullptr)
            return nullptr;
        std::strncpy(pCreature->m_scriptName, scriptName, sizeof pCreature->m_scriptName);
        CAIObjectType selector(bytes.allegiance, bytes.general, bytes.race, bytes.cls, bytes.specific, bytes.gender,
                               bytes.alignment, pCreature->GetId());
        pCreature->SetSelectors(selector, TRUE, TRUE);
        return pCreature;
    }
    // The duration is written after CreateEffect, straight into the effect, so it is exactly the
    // number the caller passed. A sourceId of -1 stands for no source. The caller owns the result
    // and uses release() when handing it to a creature.
    static std::unique_ptr<CGameEffect> Effect(uint16_t opcode, int32_t param1, int32_t param2, uint16_t timing,
                                               int32_t sourceId = -1, uint32_t duration = 0)
    {
        CGameEffectRecord record = Record(opcode, param1, param2, timing, 0);
        std::unique_ptr<CGameEffect> effect(CGameEffect::CreateEffect(record, {-1, -1}, sourceId, {-1, -1}));
        effect->duration = duration;
        return effect;
    }
    static bool IsDead(CGameSprite* pCreature)
    {
        // Reads the second byte of the state flags, bits 8 to 15, so the mask is shifted down by 8
        // to line up with it. One matching bit is enough to count as dead.
        return (Base8(pCreature, CGameSprite::OFS_STATE_FLAGS + 1) & (CComputedStats::STATE_DEAD >> 8)) != 0;
    }
    // Returns copies, so the result stays valid when a later tick changes the queue. The action
    // being carried out sits in m_curAction and has to be checked separately.
    static std::vector<CScriptAction> Queue(CGameSprite* pCreature)
    {
        std::vector<CScriptAction> actions;
        for (POSITION pos = pCreature->m_actionQueue.GetHeadPosition(); pos != nullptr;)
            actions.push_back(*pCreature->m_actionQueue.GetNext(pos));
        return actions;
    }
    // Picks the insert-action messages out of the application's queue and passes over other kinds.
    // The pointers still belong to that queue and must not be used after it is cleared.
    std::vector<CMessageInsertAction*> InsertedActions()
    {
        std::vector<CMessageInsertAction*> found;
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;)
            if (auto* pMessage = dynamic_cast<CMessageInsertAction*>(m_app->m_cMessageQueue.m_list.GetNext(pos)))
                found.push_back(pMessage);
        return found;
    }
    std::vector<std::string> Floating()
    {
        std::vector<std::string> texts;
        for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;)
            texts.emplace_back(static_cast<LPCSTR>(m_area->floatingTexts.GetNext(pos)->m_text));
        return texts;
    }
};

TEST_F(AllegianceTest, TheFactoryBuildsTheClasses)
{
    // The temporary unique_ptr lives until the end of the full statement, so the raw pointer is
    // still good inside the cast.
    EXPECT_NE(dynamic_cast<CGameEffectSlay*>(Effect(55, 0, 0, 1).get()), nullptr);
    EXPECT_NE(dynamic_cast<CGameEffectAlignmentReversal*>(Effect(56, 0, 0, 1).get()), nullptr);
    EXPECT_NE(dynamic_cast<CGameEffectAlignmentChange*>(Effect(57, 0, 0, 1).get()), nullptr);
    EXPECT_NE(dynamic_cast<CGameEffectAIChange*>(Effect(72, 0, 0, 1).get()), nullptr);
    EXPECT_NE(dynamic_cast<CGameEffectSetAIScript*>(Effect(82, 0, 0, 1).get()), nullptr);
    EXPECT_NE(dynamic_cast<CGameEffectRetreatFrom*>(Effect(110, 0, 0, 1).get()), nullptr);
    auto pEffect = Effect(CGameEffect::OPCODE_AICHANGE, 5, 0, CGameEffect::TIMING_DURATION);
    // Copy has to return the derived class: a copy made as a plain CGameEffect would fail the cast
    // and lose the body.
    std::unique_ptr<CGameEffect> pCopy(pEffect->Copy());
    EXPECT_NE(dynamic_cast<CGameEffectAIChange*>(pCopy.get()), nullptr);
}

// Which of the three selectors each body writes, permanent or not. A
// temporary AICHANGE stores in m_startTypeAI the m_baseTypeAI it found,
// which differs from the start here by the general kind an evaluation
// keeps; the alignment bodies leave m_startTypeAI alone unless permanent.
TEST_F(AllegianceTest, WhichSelectorsEachBodyWrites)
{
    const uint16_t kTemp = CGameEffect::TIMING_DURATION;
    const uint16_t kPerm = CGameEffect::TIMING_PERMANENT;
    struct Case {
        const char* name;
        uint16_t opcode;
        int32_t param1;
        int32_t param2;
        uint16_t timing;
        Bytes own;      // own selector and m_baseTypeAI afterwards
        Bytes kept;     // m_startTypeAI afterwards
        int32_t done;
    };
    const Bytes kCurrent = {128, 9, 2, 3, 7, 1, 0x13};   // m_baseTypeAI before: general 9
    // AICHANGE writes the low byte of param1 into the byte param2 names: 0x1FF stores 255.
    // ALIGNMENTCHANGE takes its value from param2 instead, so 0x122 stores 0x22. With byte 7 or -1
    // no selector changes, not even m_startTypeAI, yet the permanent effect still ends with done
    // at 1.
    const Case cases[] = {
        {"temporary allegiance", 72, 0x1FF, 0, kTemp, {255, 4, 2, 3, 7, 1, 0x13}, kCurrent, 0},
        {"permanent allegiance", 72, 255, 0, kPerm, {255, 4, 2, 3, 7, 1, 0x13}, {255, 9, 2, 3, 7, 1, 0x13}, 1},
        {"temporary alignment byte", 72, 0x22, 6, kTemp, {128, 4, 2, 3, 7, 1, 0x22}, kCurrent, 0},
        {"permanent gender", 72, 2, 5, kPerm, {128, 4, 2, 3, 7, 2, 0x13}, {128, 9, 2, 3, 7, 2, 0x13}, 1},
        {"byte 7 does not exist", 72, 9, 7, kTemp, kStart, kStart, 0},
        {"negative byte", 72, 9, -1, kPerm, kStart, kStart, 1},
        {"temporary reversal", 56, 0, 0, kTemp, {128, 4, 2, 3, 7, 1, 0x31}, kStart, 0},
        {"permanent reversal", 56, 0, 0, kPerm, {128, 4, 2, 3, 7, 1, 0x31}, {128, 9, 2, 3, 7, 1, 0x31}, 1},
        {"temporary change", 57, 0, 0x122, kTemp, {128, 4, 2, 3, 7, 1, 0x22}, kStart, 0},
        {"permanent change", 57, 0, 0x33, kPerm, {128, 4, 2, 3, 7, 1, 0x33}, {128, 9, 2, 3, 7, 1, 0x33}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite* pCreature = CreatureAt({100, 100});
        ASSERT_NE(pCreature, nullptr);
        // Set in m_baseTypeAI alone, the 9 works as a marker. Where m_startTypeAI shows 9
        // afterwards, it was filled from m_baseTypeAI and not from the own selector, whose general
        // is still 4.
        pCreature->m_baseTypeAI.m_general = 9;
        auto pEffect = Effect(c.opcode, c.param1, c.param2, c.timing);
        EXPECT_EQ(pEffect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(allegiancetest::Of(pCreature->GetAIType()), c.own);
        Bytes current = c.own;
        // A body changes its one byte in both selectors but does not copy one over the other, so
        // the 9 must still be here.
        current.general = 9;
        EXPECT_EQ(allegiancetest::Of(pCreature->m_baseTypeAI), current);
        EXPECT_EQ(allegiancetest::Of(pCreature->m_startTypeAI), c.kept);
        EXPECT_EQ(pEffect->done, c.done);
        // Bytes does not carry the instance id, so a body that rebuilt the selector and lost the
        // id would pass the comparisons above.
        EXPECT_EQ(pCreature->GetAIType().m_instanceId, pCreature->GetId());
    }
}

TEST_F(AllegianceTest, ReversingAlignments)
{
    // Each hex digit from 1 to 3 is mirrored as 4 minus itself: 0x13 becomes 0x31, 0x21 becomes
    // 0x23, and 0x22 stays as it is. If either digit is outside 1 to 3, as in 0x10, 0x14 or 0x41,
    // the whole result is 0.
    const std::vector<std::pair<uint8_t, uint8_t>> cases = {
        {0x11, 0x33}, {0x33, 0x11}, {0x12, 0x32}, {0x32, 0x12}, {0x13, 0x31}, {0x31, 0x13}, {0x21, 0x23},
        {0x23, 0x21}, {0x22, 0x22}, {0x10, 0},    {0x01, 0},    {0x00, 0},    {0x14, 0},    {0x41, 0},
        {0xFF, 0},
    };
    for (const auto& [from, to] : cases)
        EXPECT_EQ(CGameEffectAlignmentReversal::ReverseAlignment(from), to) << std::hex << +from;
}

// Through the creature's evaluations: a temporary change holds as long as
// its effect and goes with it; a permanent one ends its effect and stays.
TEST_F(AllegianceTest, TemporaryChangesLastAsLongAsTheirEffect)
{
    CGameSprite* pCreature = CreatureAt({100, 100});
    ASSERT_NE(pCreature, nullptr);
    pCreature->AddEffect(Effect(CGameEffect::OPCODE_AICHANGE, 255, 0, CGameEffect::TIMING_DURATION, -1, 10).release(),
                         1, 1);
    pCreature->AddEffect(Effect(CGameEffect::OPCODE_ALIGNMENTREVERSAL, 0, 0, CGameEffect::TIMING_DURATION, -1, 10)
                             .release(),
                         1, 1);
    ASSERT_EQ(pCreature->m_effects.GetCount(), 2);
    // The second pass matters for the reversal. If an evaluation started from the last result,
    // 0x31 would turn back into 0x13; it stays 0x31 because each pass begins again from the start
    // selector.
    for (int pass = 0; pass < 2; ++pass) {
        pCreature->ApplyEffects();
        EXPECT_EQ(pCreature->GetAIType().m_allegiance, 255);
        EXPECT_EQ(pCreature->GetAIType().m_alignment, 0x31);
        EXPECT_EQ(pCreature->m_startTypeAI.m_allegiance, 128);
        EXPECT_EQ(pCreature->m_startTypeAI.m_alignment, 0x13);
    }
    pCreature->m_effects.Clear();
    // With no effects left, this evaluation has just m_startTypeAI to build from, which is why the
    // temporary bodies must leave the old values there.
    pCreature->ApplyEffects();
    EXPECT_EQ(allegiancetest::Of(pCreature->GetAIType()), kStart);

    pCreature->AddEffect(Effect(CGameEffect::OPCODE_ALIGNMENTCHANGE, 0, 0x22, CGameEffect::TIMING_PERMANENT).release(),
                         1, 1);
    // The permanent effect was applied as it was added and is already gone, so the 0x22 that
    // survives the next evaluation comes from m_startTypeAI and not from an effect in the list.
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());
    pCreature->ApplyEffects();
    EXPECT_EQ(pCreature->GetAIType().m_alignment, 0x22);
}

// The permanent change shows the creature's own line over it, empty for a
// creature that has none; the temporary one shows nothing.
TEST_F(AllegianceTest, APermanentAlignmentChangeFloatsTheCreaturesLine)
{
    // 34847 is the text looked up for the script name BRYNNE. NOBODY has no line, but still gets a
    // floating text, an empty one.
    InstallTexts({{34847, "So be it."}});
    CGameSprite* pCompanion = CreatureAt({100, 100}, kStart, "BRYNNE");
    CGameSprite* pStranger = CreatureAt({200, 100}, kStart, "NOBODY");
    ASSERT_NE(pStranger, nullptr);

    Effect(CGameEffect::OPCODE_ALIGNMENTCHANGE, 0, 0x33, CGameEffect::TIMING_DURATION)->ApplyEffect(pCompanion);
    EXPECT_TRUE(Floating().empty());

    // The companion goes first because the texts are compared in list order and the head is then
    // taken to be the companion's.
    Effect(CGameEffect::OPCODE_ALIGNMENTCHANGE, 0, 0x33, CGameEffect::TIMING_PERMANENT)->ApplyEffect(pCompanion);
    Effect(CGameEffect::OPCODE_ALIGNMENTCHANGE, 0, 0x33, CGameEffect::TIMING_PERMANENT)->ApplyEffect(pStranger);
    EXPECT_EQ(Floating(), (std::vector<std::string>{"So be it.", ""}));
    const CFloatMessage* pText = m_area->floatingTexts.GetHead();
    EXPECT_EQ(pText->m_objectId, pCompanion->GetId());
    EXPECT_EQ(pText->m_colour, 0xFFFFFFu);
}

// SLAY compares one byte of the own selector (param2 2..8) with param1; 0
// takes any creature; param2 outside the range takes nobody. Either way the
// effect ends.
TEST_F(AllegianceTest, SlayKillsTheKindItNames)
{
    struct Case {
        int32_t param2;
        int32_t param1;
        bool killed;
    };
    const Bytes kVictim = {255, 4, 2, 3, 7, 1, 0x33};
    // param2 less 2 is the position in Bytes: 2 compares allegiance, 5 class, 8 alignment. Unlike
    // AICHANGE, the whole of param1 is compared, so 0x133 does not match 0x33, and 0x30 is no
    // wildcard for a group of alignments. The range of param2 is checked even when param1 is 0:
    // {9, 0} and {1, 0} kill nobody, while {2, 0} kills.
    const Case cases[] = {
        {2, 255, true},  {2, 5, false},   {3, 4, true},   {4, 2, true},  {4, 3, false},   {5, 3, true},
        {5, 4, false},   {6, 7, true},    {7, 1, true},   {7, 2, false}, {8, 0x33, true}, {8, 0x30, false},
        {8, 0x133, false}, {2, 0, true},  {9, 0, false},  {1, 0, false}, {1, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "param2 " << c.param2 << " param1 " << c.param1);
        // Each case needs a fresh victim, since one killed by an earlier case would still read as
        // dead.
        CGameSprite* pVictim = CreatureAt({100, 100}, kVictim);
        CGameSprite* pSlayer = CreatureAt({160, 100});
        ASSERT_NE(pSlayer, nullptr);
        CGameEffectRecord record = Record(CGameEffect::OPCODE_SLAY, c.param1, c.param2, CGameEffect::TIMING_PERMANENT);
        // Built directly instead of through Effect(), which would pass {-1, -1} as the source
        // position; here the slayer's real position and id are given.
        std::unique_ptr<CGameEffect> pSlay(
            CGameEffect::CreateEffect(record, pSlayer->GetPos(), pSlayer->GetId(), {-1, -1}));
        EXPECT_EQ(pSlay->ApplyEffect(pVictim), 1);
        EXPECT_EQ(pSlay->done, 1);
        EXPECT_EQ(IsDead(pVictim), c.killed);
    }
}

// SETAISCRIPT: the creature turns hostile (action 10) and goes after the
// source every tick until the effect's time is up.
TEST_F(AllegianceTest, TheTurnedCreatureHuntsItsSourceUntilTimeRunsOut)
{
    // Allegiance 4 at the start, so that the 255 checked later can have come from nothing but the
    // turn.
    CGameSprite* pCreature = CreatureAt({100, 100}, {4, 4, 2, 3, 7, 1, 0x13});
    CGameSprite* pSource = CreatureAt({200, 100});
    ASSERT_NE(pSource, nullptr);

    auto pEffect = Effect(CGameEffect::OPCODE_SETAISCRIPT, 0, 0, CGameEffect::TIMING_RUNNING, pSource->GetId(),
                          Clock() + 40);
    EXPECT_EQ(pEffect->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pEffect->done, 1);
    EXPECT_EQ(pEffect->firstApply, 0);
    // Action 10 becomes the current action directly and does not pass through the queue. The
    // allegiance is checked after ExecuteAction has carried it out.
    EXPECT_EQ(pCreature->m_curAction.m_id, 10);
    ASSERT_EQ(pCreature->m_effectTimers.GetCount(), 1);
    // The step belongs to the creature's timer list. This pointer is good while the step is listed
    // and must not be read after the catch-up call below removes it.
    auto* pStep = dynamic_cast<CEffectStepTurnOnSource*>(pCreature->m_effectTimers.GetHead());
    ASSERT_NE(pStep, nullptr);
    EXPECT_EQ(pStep->kind, CEffectStep::KIND_TURN_ON_SOURCE);
    // The absolute end is turned into a count of ticks: 3040 less the clock's 3000 leaves 40.
    EXPECT_EQ(pStep->remaining, 40);
    EXPECT_EQ(pStep->sourceId, pSource->GetId());

    // Applied again, it makes no second step.
    pEffect->done = 0;
    // done was reset so that the effect looks unfinished, but firstApply is already 0 and the list
    // must still hold one step.
    pEffect->ApplyEffect(pCreature);
    EXPECT_EQ(pCreature->m_effectTimers.GetCount(), 1);

    pCreature->ExecuteAction();
    EXPECT_EQ(pCreature->GetAIType().m_allegiance, 255);

    // Each tick adds one action 251 and takes one off the time left: two ticks give two queued
    // actions and 40 - 2 = 38.
    pCreature->UpdateTimedEffectObjects(1);
    pCreature->UpdateTimedEffectObjects(1);
    std::vector<CScriptAction> queue = Queue(pCreature);
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].m_id, 251);
    const CAIObjectType& hunted = queue[0].m_selector2;
    EXPECT_EQ(hunted.m_instanceId, pSource->GetId());
    // The source is identified by its instance id. Its allegiance, race, class, specific and
    // alignment, here 128, 2, 3, 7 and 0x13, are not carried over but stand at 0.
    EXPECT_EQ(allegiancetest::Of(hunted), (Bytes{0, 4, 0, 0, 0, 1, 0}));
    EXPECT_EQ(pStep->remaining, 38);

    // A long gap (a catch-up) ends it in one call.
    pCreature->m_curAction = CScriptAction(251, hunted, 0, 0, 0);
    // 900 is more than the 38 ticks left. The hunt was put into m_curAction just before so that
    // the cleanup is seen in both places: the queued 251s go and the current action falls back to
    // 0. The allegiance of 255 is not undone.
    pCreature->UpdateTimedEffectObjects(900);
    EXPECT_TRUE(pCreature->m_effectTimers.IsEmpty());
    EXPECT_TRUE(Queue(pCreature).empty());
    EXPECT_EQ(pCreature->m_curAction.m_id, 0);
    EXPECT_EQ(pCreature->GetAIType().m_allegiance, 255);
}

// The source's death ends the hunt at once; the creature stays hostile
// through the next evaluations. A source that cannot be read counts as
// alive.
TEST_F(AllegianceTest, TheHuntEndsWhenTheSourceDiesAndTheCreatureStaysHostile)
{
    CGameSprite* pCreature = CreatureAt({100, 100}, {4, 4, 2, 3, 7, 1, 0x13});
    CGameSprite* pSource = CreatureAt({200, 100});
    ASSERT_NE(pSource, nullptr);
    pCreature->AddEffect(
        Effect(CGameEffect::OPCODE_SETAISCRIPT, 0, 0, CGameEffect::TIMING_DURATION, pSource->GetId(), 60).release(),
        1, 1);
    // The effect itself is finished once it has set up the step, so from here on the hunt lives in
    // m_effectTimers alone.
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());
    ASSERT_EQ(pCreature->m_effectTimers.GetCount(), 1);
    pCreature->ExecuteAction();
    ASSERT_EQ(pCreature->GetAIType().m_allegiance, 255);

    // Death is set in the source's computed stats, where the step finds it. The source is not
    // evaluated again before the tick, which could rebuild those flags.
    Stats(pSource).m_stateFlags |= CComputedStats::STATE_DEAD;
    pCreature->UpdateTimedEffectObjects(1);
    EXPECT_TRUE(pCreature->m_effectTimers.IsEmpty());
    EXPECT_TRUE(Queue(pCreature).empty());
    // An evaluation rebuilds the selector from m_startTypeAI, so the 255 lasts because the turn
    // was written there as well.
    pCreature->ApplyEffects();
    EXPECT_EQ(pCreature->GetAIType().m_allegiance, 255);
    EXPECT_EQ(pCreature->m_startTypeAI.m_allegiance, 255);

    auto* pStep = new CEffectStepTurnOnSource;
    pStep->remaining = 10;
    // An id that no creature in this test has. The lookup fails, and the step goes on as if the
    // source lived: it stays in the list and queues its action.
    pStep->sourceId = 0x7654321;
    pCreature->m_effectTimers.AddTail(pStep);
    pCreature->UpdateTimedEffectObjects(1);
    EXPECT_EQ(pCreature->m_effectTimers.GetCount(), 1);
    EXPECT_EQ(Queue(pCreature).size(), 1u);
}

// A dispel stops the hunt: the step goes without adding an action.
TEST_F(AllegianceTest, ADispelStopsTheHunt)
{
    CGameSprite* pCreature = CreatureAt({100, 100});
    CGameSprite* pSource = CreatureAt({200, 100});
    ASSERT_NE(pSource, nullptr);
    // With 600 ticks to go, the single tick below cannot end the step by time, so its removal must
    // come from the dispel.
    auto pEffect = Effect(CGameEffect::OPCODE_SETAISCRIPT, 0, 0, CGameEffect::TIMING_RUNNING, pSource->GetId(),
                          Clock() + 600);
    pEffect->ApplyEffect(pCreature);
    ASSERT_EQ(pCreature->m_effectTimers.GetCount(), 1);

    pCreature->m_effects.AddTail(Make(Record(CGameEffect::OPCODE_DISPELEFFECTS)));
    // The dispel takes hold during this evaluation, and the tick after it must find nothing to do.
    // Ticking first would queue a hunt action and spoil the check.
    pCreature->ApplyEffects();
    pCreature->UpdateTimedEffectObjects(1);
    EXPECT_TRUE(pCreature->m_effectTimers.IsEmpty());
    EXPECT_TRUE(Queue(pCreature).empty());
}

// RETREAT_FROM: the source posts the creature an action unless the creature
// is of the kind the effect spares; nothing without a readable source.
TEST_F(AllegianceTest, RetreatFromPostsTheSourcesOrder)
{
    struct Case {
        const char* name;
        int32_t param1;
        int32_t param2;
        Bytes creature;
        int16_t action;    // 0: nothing posted
    };
    const Bytes kAll255 = {255, 255, 255, 255, 255, 255, 255};
    // param2 does two jobs. It picks the action: 7 gives 250, 8 gives 85, the other values here
    // 184. It also names the byte of an all-255 selector that the low byte of param1 replaces, and
    // a creature equal to the result is spared. So 0x180 with byte 0 spares {128, 255, ...}, while
    // 7 names no byte and leaves every byte 255.
    const Case cases[] = {
        {"random walk", 0, 7, kStart, 250},
        {"endless walk", 0, 8, kStart, 85},
        {"run away", 0, 2, kStart, 184},
        {"run away from a kind it is not", 3, 0, kStart, 184},
        {"the all-255 creature is spared", 0, 7, kAll255, 0},
        {"a spared kind", 0x180, 0, {128, 255, 255, 255, 255, 255, 255}, 0},
        {"the all-255 creature runs from a kind it is not", 5, 0, kAll255, 184},
    };
    // These bytes differ from kStart in allegiance, race, class, specific and alignment, so a
    // selector taken from the fleeing creature by mistake would show up below.
    CGameSprite* pSource = CreatureAt({300, 100}, {255, 4, 1, 2, 3, 1, 0x33});
    ASSERT_NE(pSource, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite* pCreature = CreatureAt({100, 100}, c.creature);
        ASSERT_NE(pCreature, nullptr);
        if (c.creature.general == 255) {
            // Faction and team too: the spared selector has every byte 255.
            CAIObjectType own = pCreature->GetAIType();
            own.m_faction = own.m_team = 255;
            pCreature->SetSelectors(own, TRUE, TRUE);
        }
        // Drops messages left by the earlier cases, since the checks below expect exactly one
        // message or none.
        ClearQueue();
        auto pEffect = Effect(CGameEffect::OPCODE_RETREAT_FROM, c.param1, c.param2, CGameEffect::TIMING_RUNNING,
                              pSource->GetId(), Clock() + 100);
        EXPECT_EQ(pEffect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(pEffect->done, 1);
        std::vector<CMessageInsertAction*> posted = InsertedActions();
        if (c.action == 0) {
            EXPECT_TRUE(posted.empty());
            continue;
        }
        ASSERT_EQ(posted.size(), 1u);
        // The source is the caller and the creature the target, so it is the creature that
        // receives the action.
        EXPECT_EQ(posted[0]->m_callerId, pSource->GetId());
        EXPECT_EQ(posted[0]->m_targetId, pCreature->GetId());
        const CScriptAction& action = posted[0]->m_action;
        EXPECT_EQ(action.m_id, c.action);
        if (c.action == 250) {
            EXPECT_EQ(action.m_point.x, -1);
            EXPECT_EQ(action.m_int2, -1);
        } else if (c.action == 85) {
            // The largest signed 32-bit value, which is what makes this walk endless in practice.
            EXPECT_EQ(action.m_int1, 0x7FFFFFFF);
        } else {
            EXPECT_EQ(action.m_selector2.m_instanceId, pSource->GetId());
            // Here the source's selector is passed whole, unlike the hunt's action 251, which
            // blanks most of its bytes.
            EXPECT_EQ(allegiancetest::Of(action.m_selector2), (Bytes{255, 4, 1, 2, 3, 1, 0x33}));
            EXPECT_EQ(action.m_int1, 130);
        }
    }

    CGameSprite* pCreature = CreatureAt({100, 100});
    ClearQueue();
    // The same parameters post action 250 in the first case, so an empty queue here is due to the
    // unreadable source alone. The effect still ends.
    auto pOrphan = Effect(CGameEffect::OPCODE_RETREAT_FROM, 0, 7, CGameEffect::TIMING_RUNNING, 0x7654321,
                          Clock() + 100);
    pOrphan->ApplyEffect(pCreature);
    EXPECT_EQ(pOrphan->done, 1);
    EXPECT_TRUE(InsertedActions().empty());
}

// A creature that left its old class for a new one is slain by the new
// class alone until its new class's level has passed the old one; after
// that by its combined class.
TEST_F(AllegianceTest, SlayTakesAClassChangerByItsNewClassUntilItCountsAsBoth)
{
    constexpr uint8_t kFighterMage = 7;
    constexpr uint8_t kMage = 1;
    constexpr uint8_t kFighter = 2;
    constexpr uint32_t kLeftFighter = 0x8;
    struct Case {
        uint8_t mageLevel;
        int32_t param1;
        bool killed;
    };
    // The old fighter level is 5. At mage level 1 the victim counts as a mage, so param1 1 kills
    // and 7 does not; at level 9 it counts as class 7 and the results swap.
    const Case cases[] = {
        {1, kMage, true}, {1, kFighterMage, false}, {9, kMage, false}, {9, kFighterMage, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mage level " << +c.mageLevel << " param1 " << c.param1);
        CGameSprite* pVictim = CreatureAt({100, 100}, {255, 4, 2, kFighterMage, 7, 1, 0x33});
        ASSERT_NE(pVictim, nullptr);
        // Marks fighter as the class left behind. The class byte stays 7 in all four cases, so
        // this flag and the two levels decide how the victim is counted.
        SetBase32(pVictim, CGameSprite::OFS_FLAGS, kLeftFighter);
        Stats(pVictim).SetClassLevel(kFighterMage, kFighter, 5);
        Stats(pVictim).SetClassLevel(kFighterMage, kMage, c.mageLevel);
        Effect(CGameEffect::OPCODE_SLAY, c.param1, 5, CGameEffect::TIMING_PERMANENT)->ApplyEffect(pVictim);
        EXPECT_EQ(IsDead(pVictim), c.killed);
    }
}
