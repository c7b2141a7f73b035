// Confusion, petrification, teleport and the movement rate: the glow and the
// text a confusion starts with, what stone does to a companion, to the
// protagonist and to anybody else, the pass a petrification stops, and the
// movement scale an effect holds or gives back.
#include "kelvor/effect/EffectHarness.h"

#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

class MovementOpcodeTest : public EffectHarness {
protected:
    static constexpr uint32_t kStone = 0x80;
    static constexpr uint32_t kConfused = 0x80000000u;

    void SetUp() override
    {
        EffectHarness::SetUp();
        SetClockRunning(true);
        SetClock(3000);
    }

    CGameSprite* CreatureAt(POINT at, const char* scriptName = "")
    {
        CGameSprite* pCreature = NewCreatureAt(at);
        if (pCreature != nullptr)
            std::strncpy(pCreature->m_scriptName, scriptName, sizeof pCreature->m_scriptName);
        return pCreature;
    }
    static uint32_t BaseState(CGameSprite* pCreature)
    {
        const uint8_t* p = BaseField(pCreature, CGameSprite::OFS_STATE_FLAGS);
        return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24));
    }
    static int16_t HitPoints(CGameSprite* pCreature)
    {
        return static_cast<int16_t>(Base16(pCreature, CGameSprite::OFS_HIT_POINTS));
    }
    // The party's reaction lines: HERO answers BRYNNE's fall with HEROSAD,
    // BRYNNE answers HERO's with BRYSAD.
    void LoadReactionLines()
    {
        const fixtures::TwoDaWriter table = fixtures::TwoDaWriter("0")
                                                .Columns({"BRYNNE", "HERO"})
                                                .Row("HERO", {"HEROSAD", "0"})
                                                .Row("BRYNNE", {"0", "BRYSAD"});
        Game().m_ruleTables.Death.Parse(CString(table.Text().c_str()));
    }
    // The reaction the world screen queued last (null: none).
    CReactionRecord* LastReaction()
    {
        CReactionRecordList& queue = World().m_reactionQueue;
        return queue.IsEmpty() ? nullptr : queue.GetTail();
    }
    size_t ReactionCount() { return static_cast<size_t>(World().m_reactionQueue.GetCount()); }
    template <class T>
    std::vector<T*> Queued()
    {
        std::vector<T*> found;
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;)
            if (auto* pMessage = dynamic_cast<T*>(m_app->m_cMessageQueue.m_list.GetNext(pos)))
                found.push_back(pMessage);
        return found;
    }
};

// A companion turned to stone: its hit points and state, its sight source,
// the party's reaction, and the 0 that ends the pass.
TEST_F(MovementOpcodeTest, PetrifyingACompanion)
{
    CGameSprite* pHero = CreatureAt({100, 100}, "HERO");
    CGameSprite* pFriend = CreatureAt({200, 100}, "BRYNNE");
    ASSERT_NE(pFriend, nullptr);
    Game().m_fixedCharacterSlots[0] = pHero->GetId();
    MakePartyMember(pHero);
    MakePartyMember(pFriend);
    SetBase16(pFriend, CGameSprite::OFS_HIT_POINTS, 20);
    pFriend->m_animationRunning = TRUE;
    LoadReactionLines();
    ClearQueue();

    auto pStone = Effect(CGameEffect::OPCODE_PETRIFICATION);
    EXPECT_EQ(pStone->ApplyEffect(pFriend), 0);
    EXPECT_EQ(pStone->done, 1);
    EXPECT_EQ(HitPoints(pFriend), 0);
    EXPECT_EQ(BaseState(pFriend) & kStone, kStone);
    EXPECT_EQ(Stats(pFriend).m_stateFlags & kStone, kStone);
    EXPECT_FALSE(pFriend->m_animationRunning);
    ASSERT_NE(LastReaction(), nullptr);
    EXPECT_EQ(LastReaction()->m_speaker, pHero->GetId());
    EXPECT_EQ(LastReaction()->m_soundName, CResourceName("HEROSAD"));

    const auto viewers = Queued<CMessageSetViewer>();
    ASSERT_EQ(viewers.size(), 1u);
    EXPECT_EQ(viewers[0]->m_on, 0);
    EXPECT_EQ(viewers[0]->m_targetId, pFriend->GetId());
    // Not the protagonist: no death sequence.
    EXPECT_EQ(Game().m_countdownWords[0], 0);
    Game().m_partyCount = 0;
}

// The protagonist falls instead: the game's death sequence starts and its hit
// points and state words are left for it.
TEST_F(MovementOpcodeTest, PetrifyingTheProtagonistStartsTheDeathSequence)
{
    CGameSprite* pHero = CreatureAt({100, 100}, "HERO");
    CGameSprite* pFriend = CreatureAt({200, 100}, "BRYNNE");
    ASSERT_NE(pFriend, nullptr);
    Game().m_fixedCharacterSlots[0] = pHero->GetId();
    MakePartyMember(pHero);
    MakePartyMember(pFriend);
    SetBase16(pHero, CGameSprite::OFS_HIT_POINTS, 20);
    pHero->m_animationRunning = TRUE;
    LoadReactionLines();
    const uint32_t activeBefore = Stats(pHero).m_stateFlags;
    ClearQueue();

    EXPECT_EQ(Effect(CGameEffect::OPCODE_PETRIFICATION)->ApplyEffect(pHero), 0);
    EXPECT_NE(Game().m_countdownWords[0], 0);
    EXPECT_EQ(HitPoints(pHero), 20);
    EXPECT_EQ(BaseState(pHero) & kStone, 0u);
    EXPECT_EQ(Stats(pHero).m_stateFlags, activeBefore);
    EXPECT_TRUE(pHero->m_animationRunning);
    ASSERT_NE(LastReaction(), nullptr);
    EXPECT_EQ(LastReaction()->m_speaker, pFriend->GetId());
    EXPECT_EQ(LastReaction()->m_soundName, CResourceName("BRYSAD"));
    EXPECT_EQ(Queued<CMessageSetViewer>().size(), 1u);
    Game().m_partyCount = 0;
}

// Outside the party: no reaction and no sight source; creature flag 0x2
// records the tick of the petrification, for the corpse's removal.
TEST_F(MovementOpcodeTest, PetrifyingAStrangerRecordsTheTimeOnlyWithItsFlag)
{
    for (uint32_t flags : {0u, 0x2u}) {
        SCOPED_TRACE(flags);
        CGameSprite* pStranger = CreatureAt({150, 150}, "OGRE");
        ASSERT_NE(pStranger, nullptr);
        SetBase32(pStranger, CGameSprite::OFS_FLAGS, flags);
        pStranger->m_deathTime = 0;
        ClearQueue();
        const size_t reactionsBefore = ReactionCount();

        EXPECT_EQ(Effect(CGameEffect::OPCODE_PETRIFICATION)->ApplyEffect(pStranger), 0);
        EXPECT_EQ(pStranger->m_deathTime, flags != 0 ? 3000u : 0u);
        EXPECT_EQ(BaseState(pStranger) & kStone, kStone);
        EXPECT_EQ(ReactionCount(), reactionsBefore);
        EXPECT_TRUE(Queued<CMessageSetViewer>().empty());
    }
}

// The effects after a petrification in the same list do not run in that
// pass; the petrification itself is gone.
TEST_F(MovementOpcodeTest, PetrificationStopsTheRestOfThePass)
{
    CGameSprite* pStranger = CreatureAt({150, 150});
    ASSERT_NE(pStranger, nullptr);
    auto* pBefore = MakeFunction(Record(CGameEffect::OPCODE_KNOCK, 0, 0, CGameEffect::TIMING_PERMANENT));
    auto* pAfter = MakeFunction(Record(CGameEffect::OPCODE_KNOCK, 0, 0, CGameEffect::TIMING_PERMANENT));
    pStranger->m_effects.AddTail(pBefore);
    pStranger->m_effects.AddTail(Effect(CGameEffect::OPCODE_PETRIFICATION).release());
    pStranger->m_effects.AddTail(pAfter);

    EXPECT_EQ(pStranger->m_effects.ProcessEffects(pStranger), 0);
    EXPECT_EQ(pBefore->m_applied, 1);
    EXPECT_EQ(pAfter->m_applied, 0);
    EXPECT_EQ(pStranger->m_effects.GetCount(), 2);
    EXPECT_EQ(BaseState(pStranger) & kStone, kStone);
}

// The state message with which 1 turns a companion to stone through the
// opcode's own class.
TEST_F(MovementOpcodeTest, StateMessagePetrifiesThroughTheClass)
{
    CGameSprite* pHero = CreatureAt({100, 100}, "HERO");
    CGameSprite* pFriend = CreatureAt({200, 100}, "BRYNNE");
    ASSERT_NE(pFriend, nullptr);
    Game().m_fixedCharacterSlots[0] = pHero->GetId();
    MakePartyMember(pHero);
    MakePartyMember(pFriend);
    SetBase16(pFriend, CGameSprite::OFS_HIT_POINTS, 20);
    LoadReactionLines();
    ClearQueue();

    CMessageApplyStateEffect message(1, pFriend->GetId(), pFriend->GetId());
    message.Run();
    EXPECT_EQ(HitPoints(pFriend), 0);
    EXPECT_EQ(BaseState(pFriend) & kStone, kStone);
    ASSERT_NE(LastReaction(), nullptr);
    EXPECT_EQ(LastReaction()->m_speaker, pHero->GetId());
    EXPECT_EQ(LastReaction()->m_soundName, CResourceName("HEROSAD"));
    const auto viewers = Queued<CMessageSetViewer>();
    ASSERT_EQ(viewers.size(), 1u);
    EXPECT_EQ(viewers[0]->m_on, 0);
    Game().m_partyCount = 0;
}

// A timed confusion sets the active bit at every evaluation and keeps the
// creature's plans; a permanent one writes both words, drops the queued
// actions and ends.
TEST_F(MovementOpcodeTest, ConfusionTimedAndPermanent)
{
    InstallTexts({{28081, "Confused"}});
    for (uint16_t timing : {uint16_t{CGameEffect::TIMING_DURATION}, uint16_t{CGameEffect::TIMING_PERMANENT}}) {
        const bool permanent = timing == CGameEffect::TIMING_PERMANENT;
        SCOPED_TRACE(permanent ? "permanent" : "timed");
        CGameSprite* pCreature = CreatureAt({150, 150});
        ASSERT_NE(pCreature, nullptr);
        pCreature->m_actionQueue.AddTail(new CScriptAction());
        auto pConfusion = std::unique_ptr<CGameEffect>(
            Make(Record(CGameEffect::OPCODE_CONFUSION, 0, 0, timing, 10)));
        pConfusion->ApplyEffect(pCreature);
        EXPECT_EQ(pConfusion->done, permanent ? 1 : 0);
        EXPECT_EQ(Stats(pCreature).m_stateFlags & kConfused, kConfused);
        EXPECT_EQ(BaseState(pCreature) & kConfused, permanent ? kConfused : 0u);
        EXPECT_EQ(pCreature->m_actionQueue.GetCount(), permanent ? 0 : 1);
        if (!permanent) {
            Stats(pCreature).m_stateFlags &= ~kConfused;
            pConfusion->ApplyEffect(pCreature);
            EXPECT_EQ(Stats(pCreature).m_stateFlags & kConfused, kConfused);
        }
    }
}

// Each confusion starts one glow, which ends when it ends (the dispellable
// bit is not passed on), and one yellow floating text; later applications
// add neither.
TEST_F(MovementOpcodeTest, EachConfusionStartsOneGlowAndOneText)
{
    InstallTexts({{28081, "Confused"}});
    CGameSprite* pCreature = CreatureAt({150, 150});
    ASSERT_NE(pCreature, nullptr);
    const uint16_t dispellableTimed = CGameEffect::TIMING_DISPELLABLE | CGameEffect::TIMING_DURATION;
    for (int i = 0; i < 2; ++i)
        pCreature->AddEffect(Make(Record(CGameEffect::OPCODE_CONFUSION, 0, 0, dispellableTimed, 10)), 1, 1);
    pCreature->ApplyEffects();

    std::vector<CGameEffect*> confusions;
    std::vector<CGameEffect*> glows;
    for (CGameEffect* pEffect : Elements(pCreature->m_effects)) {
        if (pEffect->opcode == CGameEffect::OPCODE_CONFUSION)
            confusions.push_back(pEffect);
        else if (pEffect->opcode == CGameEffect::OPCODE_COLORGLOW_PULSE)
            glows.push_back(pEffect);
    }
    ASSERT_EQ(confusions.size(), 2u);
    ASSERT_EQ(glows.size(), 2u);
    for (CGameEffect* pGlow : glows) {
        EXPECT_EQ(pGlow->param1, 0x00FFFF00);
        EXPECT_EQ(pGlow->param2, 0x00180018);
        EXPECT_EQ(pGlow->timing, CGameEffect::TIMING_RUNNING);
        EXPECT_EQ(pGlow->duration, confusions[0]->duration);
        EXPECT_EQ(pGlow->sourceId, pCreature->GetId());
    }
    EXPECT_EQ(confusions[0]->duration, 3000u + 10 * 15);

    ASSERT_EQ(m_area->floatingTexts.GetCount(), 2);
    for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;) {
        const CFloatMessage* pText = m_area->floatingTexts.GetNext(pos);
        EXPECT_STREQ(static_cast<LPCSTR>(pText->m_text), "Confused");
        EXPECT_EQ(pText->m_colour, 0xFFFFu);
        EXPECT_EQ(pText->m_flags, 7);
        EXPECT_EQ(pText->m_objectId, pCreature->GetId());
    }
}

// The movement rate sets the current scale from the low byte of param1 at
// every evaluation, except on an animation whose own scale is 0.
TEST_F(MovementOpcodeTest, MovementRateHoldsTheCurrentScale)
{
    struct Case {
        double base;
        int32_t param1;
        double expected;
    };
    const Case cases[] = {{1.0, 0x102, 2.0}, {1.0, 0, 0.0}, {1.0, 0xFF, 255.0}, {0.0, 0x102, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << " " << c.param1);
        CGameSprite* pCreature = CreatureAt({150, 150});
        ASSERT_NE(pCreature, nullptr);
        pCreature->m_animation.m_animationType->m_baseMoveScale = c.base;
        pCreature->m_animation.ResetMoveScale();
        auto pRate = Effect(CGameEffect::OPCODE_MOVEMENT_RATE, c.param1, 0, CGameEffect::TIMING_DURATION);
        pRate->ApplyEffect(pCreature);
        EXPECT_DOUBLE_EQ(pCreature->m_animation.GetMoveScale(), c.expected);
        EXPECT_EQ(pRate->done, 0);
    }
}

// Opcode 163 gives a slowed creature its own scale back and ends the
// movement-rate effects of both lists; a creature above its own scale keeps
// its speed and its effects.
TEST_F(MovementOpcodeTest, RestoringTheScaleEndsOnlyASlowdown)
{
    for (double current : {0.5, 2.0}) {
        const bool slowed = current < 1.0;
        SCOPED_TRACE(current);
        CGameSprite* pCreature = CreatureAt({150, 150});
        ASSERT_NE(pCreature, nullptr);
        pCreature->m_animation.m_animationType->m_baseMoveScale = 1.0;
        pCreature->m_animation.SetMoveScale(current);
        pCreature->m_effects.AddTail(Effect(CGameEffect::OPCODE_MOVEMENT_RATE, 1, 0, 0).release());
        pCreature->m_equippedEffects.AddTail(Effect(CGameEffect::OPCODE_MOVEMENT_RATE, 1, 0, 2).release());
        pCreature->m_effects.AddTail(Effect(CGameEffect::OPCODE_KNOCK).release());

        auto pRestore = Effect(CGameEffect::OPCODE_RESTORE_MOVEMENT_RATE);
        pRestore->ApplyEffect(pCreature);
        EXPECT_EQ(pRestore->done, 1);
        EXPECT_DOUBLE_EQ(pCreature->m_animation.GetMoveScale(), slowed ? 1.0 : current);
        const std::vector<uint16_t> rateAndKnock = {CGameEffect::OPCODE_MOVEMENT_RATE, CGameEffect::OPCODE_KNOCK};
        const std::vector<uint16_t> knock = {CGameEffect::OPCODE_KNOCK};
        EXPECT_EQ(Opcodes(pCreature->m_effects), slowed ? knock : rateAndKnock);
        EXPECT_EQ(pCreature->m_equippedEffects.GetCount(), slowed ? 0 : 1);
    }
}

// The teleport lands the creature on the effect's target point and ends; a
// creature in no area stays where it was.
TEST_F(MovementOpcodeTest, TeleportJumpsToTheTargetPoint)
{
    CGameSprite* pCreature = CreatureAt({150, 150});
    ASSERT_NE(pCreature, nullptr);
    CGameEffectRecord record = Record(CGameEffect::OPCODE_TELEPORT);
    std::unique_ptr<CGameEffect> pJump(CGameEffect::CreateEffect(record, {-1, -1}, -1, {320, 240}));
    EXPECT_EQ(pJump->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pJump->done, 1);
    EXPECT_EQ(pCreature->GetPos().x, 320);
    EXPECT_EQ(pCreature->GetPos().y, 240);

    CGameSprite* pNowhere = NewCreature();
    ASSERT_NE(pNowhere, nullptr);
    const POINT before = pNowhere->GetPos();
    std::unique_ptr<CGameEffect> pOther(CGameEffect::CreateEffect(record, {-1, -1}, -1, {320, 240}));
    pOther->ApplyEffect(pNowhere);
    EXPECT_EQ(pOther->done, 1);
    EXPECT_EQ(pNowhere->GetPos().x, before.x);
    EXPECT_EQ(pNowhere->GetPos().y, before.y);
}
