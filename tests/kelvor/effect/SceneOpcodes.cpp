// The scene and marker opcodes: the inert effect, centring the view, the
// spell-visual mode, the animation's combat flag through real evaluations,
// the recurring text and its step, and the story variable the marker resets
// however it ends, including while its game is being destroyed.
#include "kelvor/effect/EffectHarness.h"

#include "creature/CFloatMessage.h"
#include "game/CVariableHash.h"
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"

#include <memory>
#include <typeinfo>
#include <vector>

namespace scenetest {

constexpr uint32_t kStart = 1000;
constexpr uint32_t kStateDead = 0x800;
constexpr const char* kVariable = "Speak_with_Dead";

} // namespace scenetest

using namespace scenetest;

class SceneOpcodesTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        SetClock(kStart);
        SetClockRunning(true);
    }
    void TearDown() override
    {
        while (!m_area->floatingTexts.IsEmpty())
            delete m_area->floatingTexts.RemoveHead();
        if (g_pSpellVisualMode != nullptr)
            g_pSpellVisualMode->Reset();
        EffectHarness::TearDown();
    }

    // The global story variable with a value; null when it was refused.
    CGameVariable* Global(int32_t value)
    {
        CGameVariable variable;
        variable.SetName(kVariable);
        variable.m_intValue = value;
        EXPECT_TRUE(Game().GetVariables()->AddVariable(variable));
        return Game().GetVariables()->FindVariable(kVariable);
    }
    // A view of the size over a world large enough to hold any target.
    void SetViewport(int32_t width, int32_t height)
    {
        m_area->viewport.worldWidth = 8000;
        m_area->viewport.worldHeight = 8000;
        m_area->viewport.viewRect = {0, 0, width, height};
        m_area->viewport.SetViewPosition(0, 0, TRUE);
    }
    POINT ViewAt() { return {m_area->viewport.viewX, m_area->viewport.viewY}; }
    std::vector<CFloatMessage*> Floating()
    {
        std::vector<CFloatMessage*> texts;
        for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;)
            texts.push_back(m_area->floatingTexts.GetNext(pos));
        return texts;
    }
};

// Each opcode builds its own class; only the inert one is a dice class, and
// every copy is of the same class with the same record.
TEST_F(SceneOpcodesTest, EachOpcodeBuildsItsClassAndCopiesAsIt)
{
    struct Case {
        uint16_t opcode;
        int32_t dice;
    };
    const Case cases[] = {
        {CGameEffect::OPCODE_INERT, 1},
        {CGameEffect::OPCODE_CENTER_VIEW, 0},
        {CGameEffect::OPCODE_SPELL_VISUAL_MODE, 0},
        {CGameEffect::OPCODE_ANIMATION_COMBAT_BONUS, 0},
        {CGameEffect::OPCODE_RECURRING_TEXT, 0},
        {CGameEffect::OPCODE_SPEAK_WITH_DEAD_MARKER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "opcode " << c.opcode);
        EXPECT_TRUE(CGameEffect::HasOwnClass(c.opcode));
        CGameEffectRecord record = Record(c.opcode, 7, 3, CGameEffect::TIMING_DURATION, 40);
        std::unique_ptr<CGameEffect> pEffect(CGameEffect::CreateEffect(record, {5, 6}, 77, {8, 9}));
        ASSERT_NE(pEffect, nullptr);
        EXPECT_EQ(pEffect->HasProperty(), c.dice);
        pEffect->firstApply = 0;
        std::unique_ptr<CGameEffect> pCopy(pEffect->Copy());
        ASSERT_NE(pCopy, nullptr);
        const CGameEffect& copy = *pCopy;
        const CGameEffect& original = *pEffect;
        EXPECT_EQ(typeid(copy), typeid(original));
        EXPECT_TRUE(*pCopy == *pEffect);
        EXPECT_EQ(pCopy->targetPoint.x, 8);
        EXPECT_EQ(pCopy->firstApply, 1);
    }
}

// The inert effect changes nothing on the creature, whatever it carries,
// and ends after its pass.
TEST_F(SceneOpcodesTest, TheInertEffectLeavesTheCreatureAsItWas)
{
    CGameSprite* pCreature = NewCreatureAt({100, 100});
    ASSERT_NE(pCreature, nullptr);
    pCreature->ApplyEffects();
    std::vector<uint8_t> before(pCreature->m_baseStats, pCreature->m_baseStats + sizeof pCreature->m_baseStats);

    CGameEffectRecord record = Record(CGameEffect::OPCODE_INERT, -5, 0x7FFFFFFF);
    record.diceCount = 40;
    record.diceSides = 6;
    record.special = 12;
    std::unique_ptr<CGameEffect> pEffect(Make(record));
    EXPECT_EQ(pEffect->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pEffect->done, 1);
    EXPECT_EQ(pEffect->firstApply, 0);
    EXPECT_EQ(pEffect->param1, -5);
    EXPECT_EQ(std::vector<uint8_t>(pCreature->m_baseStats, pCreature->m_baseStats + sizeof pCreature->m_baseStats),
              before);
    EXPECT_EQ(pCreature->m_effectTimers.GetCount(), 0);
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());
}

// The view's top-left goes to the target less half the viewport, raised by
// the animation's centre height (45), at once for speed 0.
TEST_F(SceneOpcodesTest, CentringPutsThePointAboveTheFeetInTheMiddleOfTheView)
{
    struct Case {
        int32_t width;
        int32_t height;
        POINT expected;
    };
    const Case cases[] = {{800, 600, {600, 555}}, {640, 400, {680, 655}}};
    CGameSprite* pCreature = NewCreature();
    ASSERT_NE(pCreature, nullptr);
    pCreature->GetPos() = {1000, 900};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " by " << c.height);
        SetViewport(c.width, c.height);
        auto pEffect = Effect(CGameEffect::OPCODE_CENTER_VIEW, 0, 1);
        EXPECT_EQ(pEffect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(pEffect->done, 1);
        EXPECT_EQ(ViewAt().x, c.expected.x);
        EXPECT_EQ(ViewAt().y, c.expected.y);
    }
}

// param2 0 stops the view following its creature; a later effect with
// param2 1 resumes following the same creature.
TEST_F(SceneOpcodesTest, CentringSuspendsAndRestoresTheFollowedCreature)
{
    CGameSprite* pCreature = NewCreature();
    ASSERT_NE(pCreature, nullptr);
    pCreature->GetPos() = {1000, 900};
    SetViewport(640, 400);
    World().m_followId = 77;

    Effect(CGameEffect::OPCODE_CENTER_VIEW, 0, 0)->ApplyEffect(pCreature);
    EXPECT_EQ(World().m_followId, -1);
    Effect(CGameEffect::OPCODE_CENTER_VIEW, 0, 1)->ApplyEffect(pCreature);
    EXPECT_EQ(World().m_followId, 77);
}

// In a cut scene, on an object that is no creature, or applied a second
// time, the effect moves nothing and touches no following; it still ends.
TEST_F(SceneOpcodesTest, CentringDoesNothingInACutSceneOrOnANonCreatureOrTwice)
{
    CGameSprite* pCreature = NewCreature();
    ASSERT_NE(pCreature, nullptr);
    pCreature->GetPos() = {1000, 900};
    SetViewport(640, 400);
    World().m_followId = 77;

    Game().cutSceneMode = 1;
    auto pInScene = Effect(CGameEffect::OPCODE_CENTER_VIEW, 0, 0);
    pInScene->ApplyEffect(pCreature);
    EXPECT_EQ(pInScene->done, 1);
    Game().cutSceneMode = 0;

    pCreature->m_objectType = CGameObject::TYPE_OBJECT;
    auto pNoCreature = Effect(CGameEffect::OPCODE_CENTER_VIEW, 0, 0);
    pNoCreature->ApplyEffect(pCreature);
    EXPECT_EQ(pNoCreature->done, 1);
    pCreature->m_objectType = CGameObject::TYPE_CREATURE;

    auto pSpent = Effect(CGameEffect::OPCODE_CENTER_VIEW, 0, 0);
    pSpent->firstApply = 0;
    pSpent->ApplyEffect(pCreature);
    EXPECT_EQ(pSpent->done, 1);

    EXPECT_EQ(ViewAt().x, 0);
    EXPECT_EQ(ViewAt().y, 0);
    EXPECT_EQ(World().m_followId, 77);
}

// param2 0 enters the mode with the target as its owner, anything else
// leaves it; param1 is the music's pause option. One call per effect.
TEST_F(SceneOpcodesTest, TheSpellVisualModeIsEnteredByParam2ZeroAndLeftOtherwise)
{
    ASSERT_NE(g_pSpellVisualMode, nullptr);
    CSpellVisualMode& mode = *g_pSpellVisualMode;
    CGameSprite* pCreature = NewCreatureAt({100, 100});
    ASSERT_NE(pCreature, nullptr);
    const int32_t id = pCreature->GetId();

    auto pEnter = Effect(CGameEffect::OPCODE_SPELL_VISUAL_MODE, 1, 0);
    EXPECT_EQ(pEnter->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pEnter->done, 1);
    EXPECT_EQ(mode.m_activeFlag, 1);
    EXPECT_EQ(mode.m_modeValue, 1);
    EXPECT_EQ(mode.m_ownerId, id);
    EXPECT_EQ(mode.m_musicPaused, 1);

    // A second pass of the same effect asks for nothing: with the mode left
    // in between, it stays left.
    mode.SetMode(pCreature->m_pArea, 0, 1, id);
    ASSERT_EQ(mode.m_activeFlag, 0);
    pEnter->ApplyEffect(pCreature);
    EXPECT_EQ(mode.m_activeFlag, 0);
    EXPECT_EQ(mode.m_ownerId, -1);
    mode.SetMode(pCreature->m_pArea, 1, 1, id);
    ASSERT_EQ(mode.m_activeFlag, 1);

    auto pLeave = Effect(CGameEffect::OPCODE_SPELL_VISUAL_MODE, 1, 3);
    pLeave->ApplyEffect(pCreature);
    EXPECT_EQ(pLeave->done, 1);
    EXPECT_EQ(mode.m_activeFlag, 0);
    EXPECT_EQ(mode.m_ownerId, -1);
    EXPECT_EQ(mode.m_musicPaused, 0);

    // Without the pause option the music is left alone.
    Effect(CGameEffect::OPCODE_SPELL_VISUAL_MODE, 0, 0)->ApplyEffect(pCreature);
    EXPECT_EQ(mode.m_activeFlag, 1);
    EXPECT_EQ(mode.m_musicPaused, 0);
}

// Through the creature's evaluations: the flag is up at every evaluation
// while the creature lives (whatever its animation), and the first
// evaluation after its death drops the effect and leaves the flag down.
TEST_F(SceneOpcodesTest, TheCombatFlagHoldsWhileAliveAndTheEffectGoesAfterDeath)
{
    CGameSprite* pCreature = NewCreatureAt({100, 100});
    ASSERT_NE(pCreature, nullptr);
    pCreature->AddEffect(Make(Record(CGameEffect::OPCODE_ANIMATION_COMBAT_BONUS, 0, 0, CGameEffect::TIMING_DURATION,
                                     600)),
                         1, 1);
    pCreature->ApplyEffects();
    EXPECT_EQ(Stats(pCreature).m_animationFormBonus, 1u);
    pCreature->ApplyEffects();
    EXPECT_EQ(Stats(pCreature).m_animationFormBonus, 1u);
    ASSERT_EQ(Opcodes(pCreature->m_effects), std::vector<uint16_t>{CGameEffect::OPCODE_ANIMATION_COMBAT_BONUS});

    SetBase32(pCreature, CGameSprite::OFS_STATE_FLAGS, Base32(pCreature, CGameSprite::OFS_STATE_FLAGS) | kStateDead);
    pCreature->ApplyEffects();
    EXPECT_EQ(Stats(pCreature).m_animationFormBonus, 0u);
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());
}

// The effect hands one step carrying its source, stays, and makes no
// second step on later passes.
TEST_F(SceneOpcodesTest, TheRecurringTextEffectHandsOneStepAndStays)
{
    CGameSprite* pCreature = NewCreatureAt({100, 100});
    ASSERT_NE(pCreature, nullptr);
    CGameEffectRecord record = Record(CGameEffect::OPCODE_RECURRING_TEXT, 0, 0, CGameEffect::TIMING_DURATION, 60);
    std::unique_ptr<CGameEffect> pEffect(CGameEffect::CreateEffect(record, {-1, -1}, 4242, {-1, -1}));

    EXPECT_EQ(pEffect->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pEffect->done, 0);
    EXPECT_EQ(pEffect->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pEffect->done, 0);
    ASSERT_EQ(pCreature->m_effectTimers.GetCount(), 1);
    auto* pStep = dynamic_cast<CEffectStepRecurringText*>(pCreature->m_effectTimers.GetHead());
    ASSERT_NE(pStep, nullptr);
    EXPECT_EQ(pStep->kind, CEffectStep::KIND_RECURRING_TEXT);
    EXPECT_EQ(pStep->sourceId, 4242);
    EXPECT_EQ(pStep->countdown, 0);
}

// The text shows at the first call and every 76 calls after, in green over
// the holder, with the holder playing sequence 4; the effect's end and the
// holder's death leave the step running; a stop by its kind ends it.
TEST_F(SceneOpcodesTest, TheStepShowsItsTextEverySeventySixCalls)
{
    InstallTexts({{46633, "Brains..."}});
    CGameSprite* pCreature = NewCreatureAt({120, 96});
    ASSERT_NE(pCreature, nullptr);
    Effect(CGameEffect::OPCODE_RECURRING_TEXT, 0, 0, CGameEffect::TIMING_DURATION, 60)->ApplyEffect(pCreature);
    ASSERT_EQ(pCreature->m_effectTimers.GetCount(), 1);

    pCreature->m_sequence = 7;
    pCreature->UpdateTimedEffectObjects(1);
    ASSERT_EQ(Floating().size(), 1u);
    const CFloatMessage* pText = Floating()[0];
    EXPECT_EQ(std::string(static_cast<LPCSTR>(pText->m_text)), "Brains...");
    EXPECT_EQ(pText->m_objectId, pCreature->GetId());
    EXPECT_EQ(pText->m_colour, 0x19FF19u);
    EXPECT_EQ(pText->m_kind, 5);
    EXPECT_EQ(pCreature->m_sequence, 4);

    pCreature->m_sequence = 7;
    SetBase32(pCreature, CGameSprite::OFS_STATE_FLAGS, kStateDead);
    std::vector<size_t> shownAt;
    for (int call = 2; call <= 153; ++call) {
        const size_t before = Floating().size();
        pCreature->UpdateTimedEffectObjects(1);
        if (Floating().size() != before)
            shownAt.push_back(static_cast<size_t>(call));
    }
    EXPECT_EQ(shownAt, (std::vector<size_t>{77, 153}));
    EXPECT_EQ(pCreature->m_sequence, 4);
    EXPECT_EQ(pCreature->m_effectTimers.GetCount(), 1);

    pCreature->m_effectTimers.StopAllOfKind(CEffectStep::KIND_RECURRING_TEXT);
    pCreature->UpdateTimedEffectObjects(1);
    EXPECT_TRUE(pCreature->m_effectTimers.IsEmpty());
}

// A catch-up call counts as one call, however many ticks it covers: one
// text when due, none otherwise. An empty text or a holder in no area shows
// nothing, but the holder still plays its sequence.
TEST_F(SceneOpcodesTest, TheStepCountsCallsNotTicksAndShowsOnlyRealText)
{
    InstallTexts({{46633, "Brains..."}});
    CGameSprite* pCreature = NewCreatureAt({120, 96});
    ASSERT_NE(pCreature, nullptr);
    auto* pStep = new CEffectStepRecurringText;
    pCreature->m_effectTimers.AddTail(pStep);

    pCreature->UpdateTimedEffectObjects(900);
    EXPECT_EQ(Floating().size(), 1u);
    EXPECT_EQ(pStep->countdown, 75);
    pCreature->UpdateTimedEffectObjects(5000);
    EXPECT_EQ(Floating().size(), 1u);
    EXPECT_EQ(pStep->countdown, 74);

    CGameSprite* pAway = NewCreature();
    ASSERT_NE(pAway, nullptr);
    pAway->m_sequence = 7;
    CEffectStepRecurringText away;
    away.Step(pAway, 1);
    EXPECT_EQ(pAway->m_sequence, 4);
    EXPECT_EQ(away.countdown, 75);
    EXPECT_EQ(Floating().size(), 1u);
}

TEST_F(SceneOpcodesTest, TheStepShowsNothingForAnEmptyText)
{
    InstallTexts({{46632, "Other"}, {46633, ""}});
    CGameSprite* pCreature = NewCreatureAt({120, 96});
    ASSERT_NE(pCreature, nullptr);
    pCreature->m_sequence = 7;
    CEffectStepRecurringText step;
    step.Step(pCreature, 1);
    EXPECT_TRUE(Floating().empty());
    EXPECT_EQ(pCreature->m_sequence, 4);
}

// The marker does nothing while it lasts; deleting it, a copy of it, its
// removal from the list, and the deletion of its creature each set the
// variable back to 0.
TEST_F(SceneOpcodesTest, EveryEndOfTheMarkerResetsTheVariable)
{
    CGameVariable* pVariable = Global(1);
    ASSERT_NE(pVariable, nullptr);

    auto pMarker = Effect(CGameEffect::OPCODE_SPEAK_WITH_DEAD_MARKER, 0, 0, CGameEffect::TIMING_DURATION, 300);
    CGameSprite* pCreature = NewCreatureAt({100, 100});
    ASSERT_NE(pCreature, nullptr);
    pCreature->ApplyEffects();
    std::vector<uint8_t> before(pCreature->m_baseStats, pCreature->m_baseStats + sizeof pCreature->m_baseStats);
    EXPECT_EQ(pMarker->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pMarker->done, 0);
    EXPECT_EQ(std::vector<uint8_t>(pCreature->m_baseStats, pCreature->m_baseStats + sizeof pCreature->m_baseStats),
              before);
    EXPECT_EQ(pVariable->m_intValue, 1);

    delete pMarker->Copy();
    EXPECT_EQ(pVariable->m_intValue, 0);

    pVariable->m_intValue = 1;
    pMarker.reset();
    EXPECT_EQ(pVariable->m_intValue, 0);

    pVariable->m_intValue = 1;
    CGameEffect* pListed = Make(Record(CGameEffect::OPCODE_SPEAK_WITH_DEAD_MARKER, 0, 0, CGameEffect::TIMING_DURATION,
                                       300));
    pCreature->m_effects.AddTail(pListed);
    std::unique_ptr<CGameEffect> pLike(pListed->Copy());
    EXPECT_EQ(pVariable->m_intValue, 1);
    EXPECT_EQ(pCreature->m_effects.RemoveEffect(pLike.get()), 1);
    EXPECT_EQ(pVariable->m_intValue, 0);
    pLike.reset();

    pVariable->m_intValue = 1;
    CGameSprite* pCarrier = NewCreature();
    ASSERT_NE(pCarrier, nullptr);
    pCarrier->m_effects.AddTail(
        Make(Record(CGameEffect::OPCODE_SPEAK_WITH_DEAD_MARKER, 0, 0, CGameEffect::TIMING_DURATION, 300)));
    CGameObject* pObject = nullptr;
    ASSERT_EQ(Game().m_objectRegistry.Delete(pCarrier->GetId(), CGameObjectRegistry::kGameThread, &pObject, INFINITE),
              CGameObjectRegistry::kDone);
    delete pObject;
    EXPECT_EQ(pVariable->m_intValue, 0);
}

// Without the variable the end does nothing; while the game is being
// destroyed it does not look (the tables are being discarded).
TEST_F(SceneOpcodesTest, TheMarkerEndsQuietlyWithoutAVariableOrWhileTheGameGoes)
{
    Effect(CGameEffect::OPCODE_SPEAK_WITH_DEAD_MARKER).reset();
    EXPECT_EQ(Game().GetVariables()->FindVariable(kVariable), nullptr);

    CGameVariable* pVariable = Global(1);
    ASSERT_NE(pVariable, nullptr);
    Game().m_destroyingFlag = 1;
    Effect(CGameEffect::OPCODE_SPEAK_WITH_DEAD_MARKER).reset();
    Game().m_destroyingFlag = 0;
    EXPECT_EQ(pVariable->m_intValue, 1);
}

// A game deleted while a creature carrying the marker is still registered:
// its registry deletes the creature after the game's variable tables are
// gone, and the marker's end must not reach for them.
TEST_F(SceneOpcodesTest, AGameDeletedWithAMarkedCreatureStillRegisteredEndsCleanly)
{
    ASSERT_NE(Global(1), nullptr);
    CGameSprite* pCarrier = NewCreature();
    ASSERT_NE(pCarrier, nullptr);
    pCarrier->m_effects.AddTail(
        Make(Record(CGameEffect::OPCODE_SPEAK_WITH_DEAD_MARKER, 0, 0, CGameEffect::TIMING_DURATION, 300)));

    m_game.reset();
    // A fresh game for the fixture's own tear-down.
    m_game = std::make_unique<CVtxGame>();
    m_app->m_pVtxGame = m_game.get();
    m_area = AddArea(0, "AR0100");
    m_area->loaded = 1;
    m_game->m_visibleAreaIndex = 0;
    EXPECT_EQ(m_game->GetVariables()->FindVariable(kVariable), nullptr);
}
