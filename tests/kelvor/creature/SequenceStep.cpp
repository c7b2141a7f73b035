// The creature's animation sequence step: what each sequence does per tick
// and at its end, the frame sound, walking frames, conjuring visuals, the
// death fade, the character animation's stance and fidgets, the held wake-up
// sequence, and the step while the game is paused.
#include "creature/ObjCreature.h"

#include "animation/zvanimation.h"
#include "message/CMessage.h"
#include "projectile/NewSpellEffects.h"

#include "kelvor/area/AreaGameTest.h"
#include "crt/Crt.h"
#include "fixtures/CreatureWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// A character animation whose frames the test counts: every sequence 0..77
// has framesPer[sequence] frames (1 unless set), starts at frame 0 and ends
// at its last frame.
class StepAnimationType : public CGameAnimationTypeZorvanthelCharacter {
public:
    static constexpr BYTE kNoColors[7] = {};
    static constexpr int32_t SEQUENCES = 78;

    StepAnimationType() : CGameAnimationTypeZorvanthelCharacter(0x6001, kNoColors, 0) { framesPer.fill(1); }

    int16_t SetSequence(int16_t nCode, int32_t /*nObjectId*/) override
    {
        sequence = nCode;
        frame = 0;
        return nCode;
    }
    BOOL IsSequenceStart() override { return frame == 0; }
    BOOL IsSequenceEnd() override { return frame + 1 >= Frames(); }
    int16_t GetCurrentFrame() override { return frame; }
    void NextFrame() override { frame = static_cast<int16_t>(IsSequenceEnd() ? 0 : frame + 1); }
    void PrevFrame() override { frame = static_cast<int16_t>(frame == 0 ? Frames() - 1 : frame - 1); }
    CResourceName PickSequenceSound() override { return CResourceName("STEPSND"); }

    int16_t Frames() const { return sequence >= 0 && sequence < SEQUENCES ? framesPer[sequence] : 1; }

    std::array<int16_t, SEQUENCES> framesPer;
    int16_t sequence = 0;
    int16_t frame = 0;
};

class SequenceStepTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        m_creature = Make(fixtures::CreatureWriter().Bytes());
        m_anim = Animate(m_creature, 0x6001);
    }

    CGameSprite* Make(const std::string& image)
    {
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()),
                                                     static_cast<uint32_t>(image.size()));
        EXPECT_NE(pCreature, nullptr);
        pCreature->m_pArea = m_area;
        pCreature->m_pos = {320, 240};
        return pCreature;
    }
    static StepAnimationType* Animate(CGameSprite* pCreature, uint16_t nAnimationId)
    {
        delete pCreature->m_animation.m_animationType;
        auto* pAnim = new StepAnimationType;
        pAnim->m_animationId = nAnimationId;
        pCreature->m_animation.m_animationType = pAnim;
        return pAnim;
    }
    // Makes a sequence current at a frame, with nFrames frames.
    void Start(int16_t nSequence, int16_t nFrames, int16_t nFrame = 0)
    {
        m_anim->framesPer[nSequence] = nFrames;
        m_creature->m_sequence = nSequence;
        m_anim->sequence = nSequence;
        m_anim->frame = nFrame;
    }
    void Tick() { m_creature->StepSequence(); }

    template <class T>
    std::vector<T*> Queued()
    {
        std::vector<T*> found;
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;)
            if (auto* p = dynamic_cast<T*>(m_app->m_cMessageQueue.m_list.GetNext(pos)))
                found.push_back(p);
        return found;
    }
    // The spell visuals waiting to join the area's front list.
    std::vector<CSpellVisualCell*> PlacedVisuals()
    {
        std::vector<CSpellVisualCell*> found;
        CPtrList& pending = m_area->pendingAdd[CGameObject::LIST_FRONT];
        for (POSITION pos = pending.GetHeadPosition(); pos != nullptr;) {
            const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(pending.GetNext(pos)));
            CGameObject* pObject = nullptr;
            if (Game().m_objectRegistry.GetShareFast(nId, &pObject) == CGameObjectRegistry::kDone) {
                if (auto* pVisual = dynamic_cast<CSpellVisualCell*>(pObject))
                    found.push_back(pVisual);
                Game().m_objectRegistry.ReleaseShareFast(nId);
            }
        }
        return found;
    }
    // Seeds the generator so that its next roll of 0..nRange-1 is nRoll.
    static void NextRollIs(int32_t nRange, int32_t nRoll)
    {
        for (unsigned int seed = 1; seed < 100000; ++seed) {
            crt::srand(seed);
            if ((crt::rand() / 100) % nRange == nRoll) {
                crt::srand(seed);
                return;
            }
        }
        FAIL() << "no seed rolls " << nRoll;
    }

    CGameSprite* m_creature = nullptr;
    StepAnimationType* m_anim = nullptr;
};

// Each row starts the sequence at frame 0 (the backwards sequence at its
// last frame) and names the tick on which it gives way to the next one.
TEST_F(SequenceStepTest, SequencesGiveWayAtTheirEnd)
{
    struct Row {
        int16_t sequence;
        int16_t frames;
        bool walking;
        int32_t switchTick;
        int16_t next;
    };
    const Row rows[] = {
        {0, 4, false, 4, 8},  {30, 2, false, 2, 8}, {2, 3, false, 3, 8},  {9, 2, false, 2, 8},
        {15, 2, false, 2, 8}, {16, 3, false, 3, 7}, {24, 2, false, 2, 8}, {28, 2, false, 2, 7},
        {36, 3, false, 3, 8}, {66, 3, false, 3, 10}, {77, 2, false, 2, 8}, {1, 4, false, 4, 8},
        {4, 3, false, 3, 8},  {4, 3, true, 3, 11},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "sequence " << row.sequence << (row.walking ? " with a path" : ""));
        Start(row.sequence, row.frames, row.sequence == 1 ? static_cast<int16_t>(row.frames - 1) : 0);
        m_creature->m_damageSequenceDone = FALSE;
        if (row.walking)
            m_creature->SetPath(new int32_t[2]{1, 2}, 2);
        for (int32_t tick = 1; tick < row.switchTick; ++tick) {
            Tick();
            ASSERT_EQ(m_creature->m_sequence, row.sequence) << "tick " << tick;
        }
        EXPECT_EQ(m_anim->frame, row.sequence == 1 ? 0 : row.frames - 1);
        Tick();
        EXPECT_EQ(m_creature->m_sequence, row.next);
        EXPECT_EQ(m_creature->m_damageSequenceDone, row.sequence == 4 ? TRUE : FALSE);
        m_creature->ClearPath();
    }
}

TEST_F(SequenceStepTest, LoopingSequenceNeverEnds)
{
    Start(5, 3);
    for (int tick = 1; tick <= 10; ++tick) {
        Tick();
        ASSERT_EQ(m_creature->m_sequence, 5);
        ASSERT_EQ(m_anim->frame, tick % 3);
    }
}

// The frame sound plays when the animation has a sound to play and shows its
// sound frame; the sequences with a sound column test it only before their
// end, the standing ones on every tick, lying down never.
TEST_F(SequenceStepTest, FrameSoundQueuesAPlaySoundMessage)
{
    struct Row {
        int16_t sequence;
        int16_t frames;
        int32_t soundFrame;
        int32_t pending;
        int32_t ticks;
        size_t sounds;
    };
    const Row rows[] = {
        {0, 4, 2, 1, 3, 1},  // frames 1, 2, 3
        {0, 4, 0, 1, 4, 0},  // the end tick switches without a test
        {66, 4, 2, 1, 3, 0}, // never
        {7, 3, 0, 1, 3, 1},  // the standing sequence starts again at its end
        {11, 4, 2, 1, 2, 1},
        {0, 4, 2, 0, 3, 0},  // nothing pending
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "sequence " << row.sequence << ", sound frame " << row.soundFrame);
        m_app->m_cMessageQueue.RemoveAll();
        Start(row.sequence, row.frames);
        m_anim->m_soundFrame = row.soundFrame;
        m_anim->m_soundPending = row.pending;
        for (int32_t tick = 0; tick < row.ticks; ++tick)
            Tick();
        const auto sounds = Queued<CMessagePlaySound>();
        ASSERT_EQ(sounds.size(), row.sounds);
        if (!sounds.empty()) {
            EXPECT_EQ(sounds[0]->m_name, CResourceName("STEPSND"));
            EXPECT_EQ(sounds[0]->m_targetId, m_creature->GetId());
            EXPECT_EQ(sounds[0]->m_callerId, m_creature->GetId());
            EXPECT_EQ(sounds[0]->m_channel, 15);
            EXPECT_EQ(sounds[0]->m_positional, 1);
        }
    }
}

// Walking plays its frames forwards, backwards on a short path or while
// turning on the spot; a creature waiting for a talker asks to stand.
TEST_F(SequenceStepTest, WalkingFramesAndTheTalkerWait)
{
    struct Row {
        BOOL backwards;
        BOOL turning;
        int32_t talkerWait;
        int16_t frame;
        size_t standRequests;
    };
    const Row rows[] = {
        {FALSE, FALSE, 0, 2, 0},
        {TRUE, FALSE, 0, 0, 0},
        {FALSE, TRUE, 0, 0, 0},
        {FALSE, FALSE, 5, 2, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "backwards " << row.backwards << ", turning " << row.turning
                                        << ", talker wait " << row.talkerWait);
        m_app->m_cMessageQueue.RemoveAll();
        Start(11, 4, 1);
        m_creature->m_walkBackwards = row.backwards;
        m_creature->m_turningInPlace = row.turning;
        m_creature->m_talkerWaitTicks = row.talkerWait;
        m_creature->GetAIType().m_allegiance = 128;
        Tick();
        EXPECT_EQ(m_creature->m_sequence, 11);
        EXPECT_EQ(m_anim->frame, row.frame);
        const auto requests = Queued<CMessageSetSequence>();
        ASSERT_EQ(requests.size(), row.standRequests);
        if (!requests.empty())
            EXPECT_EQ(requests[0]->m_sequence, 8);
    }
}

// Conjuring holds at frame 12; level 4..7 places "E001PAUS" on reaching it,
// level 8 and above "A010SPIN" as the sequence starts; below 4 it plays
// through into casting.
TEST_F(SequenceStepTest, ConjuringPlacesItsVisualAndHolds)
{
    Start(3, 14);
    m_creature->m_castLevel = 5;
    for (int tick = 1; tick <= 11; ++tick)
        Tick();
    EXPECT_TRUE(PlacedVisuals().empty());
    Tick();
    EXPECT_EQ(m_anim->frame, 12);
    auto visuals = PlacedVisuals();
    ASSERT_EQ(visuals.size(), 1u);
    EXPECT_EQ(visuals[0]->m_cell, CResourceName("E001PAUS"));
    EXPECT_EQ(visuals[0]->m_pos.x, 320);
    EXPECT_EQ(visuals[0]->m_pos.y, 240);
    EXPECT_EQ(visuals[0]->playMode, 1);
    for (int tick = 0; tick < 20; ++tick)
        Tick();
    EXPECT_EQ(m_creature->m_sequence, 3);
    EXPECT_EQ(m_anim->frame, 12);
    EXPECT_EQ(PlacedVisuals().size(), 1u);

    m_area->pendingAdd[CGameObject::LIST_FRONT].RemoveAll();
    Start(3, 14);
    m_creature->m_castLevel = 9;
    Tick();
    visuals = PlacedVisuals();
    ASSERT_EQ(visuals.size(), 1u);
    EXPECT_EQ(visuals[0]->m_cell, CResourceName("A010SPIN"));
    EXPECT_EQ(visuals[0]->playMode, 3);
    EXPECT_EQ(visuals[0]->loopTicks, (9u * 51u) >> 3); // the cell is not loaded: no frames to take off
    EXPECT_EQ(visuals[0]->m_sparkleColour, 0x7FFF);
    for (int tick = 0; tick < 20; ++tick)
        Tick();
    EXPECT_EQ(m_anim->frame, 12);
    EXPECT_EQ(PlacedVisuals().size(), 1u);

    m_area->pendingAdd[CGameObject::LIST_FRONT].RemoveAll();
    Start(3, 14);
    m_creature->m_castLevel = 3;
    for (int tick = 1; tick <= 13; ++tick)
        Tick();
    EXPECT_EQ(m_creature->m_sequence, 3);
    Tick();
    EXPECT_EQ(m_creature->m_sequence, 2);
    EXPECT_TRUE(PlacedVisuals().empty());
}

// Only animation 0xE02D fades at the end of its dying sequence: from the
// 47th tick there, 20 more each tick up to 255, one translucency effect each.
TEST_F(SequenceStepTest, OnlyOneAnimationFadesAtDeath)
{
    for (const uint16_t nId : {uint16_t{0xE02D}, uint16_t{0xE02E}}) {
        SCOPED_TRACE(testing::Message() << std::hex << "animation 0x" << nId);
        m_creature = Make(fixtures::CreatureWriter().Set16(0x28, nId).Bytes());
        m_anim = Animate(m_creature, nId);
        Start(6, 1);
        std::vector<int32_t> levels;
        for (int tick = 1; tick <= 70; ++tick) {
            const auto nBefore = m_creature->m_effects.GetCount();
            Tick();
            if (m_creature->m_effects.GetCount() == nBefore)
                continue;
            ASSERT_EQ(m_creature->m_effects.GetCount(), nBefore + 1);
            CGameEffect* pEffect = m_creature->m_effects.GetTail();
            EXPECT_EQ(pEffect->opcode, 66);
            EXPECT_EQ(pEffect->param1, m_creature->m_deathFadeLevel);
            EXPECT_EQ(pEffect->timing, 1);
            if (levels.empty())
                EXPECT_EQ(tick, 47);
            levels.push_back(pEffect->param1);
        }
        EXPECT_EQ(m_creature->m_sequence, 6);
        if (nId == 0xE02D) {
            EXPECT_EQ(levels, (std::vector<int32_t>{20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240, 255}));
            EXPECT_TRUE(m_creature->m_deathFadeDone);
        } else {
            EXPECT_TRUE(levels.empty());
        }
    }
}

// At the end of a standing sequence a character animation first takes the
// stance that fits (ready while enemies are in sight, else relaxed) and
// otherwise fidgets on one roll in 50 outside cut scenes; other animation
// classes just play on.
TEST_F(SequenceStepTest, StandingCharacterChangesStanceThenFidgets)
{
    struct Row {
        uint16_t animationId;
        uint8_t stance;
        int32_t cutScene;
        int32_t roll;
        int16_t sequence;
        uint8_t stanceAfter;
    };
    const Row rows[] = {
        {0xE001, 1, 0, 0, 8, 0},  // stance first
        {0xE001, 0, 0, 0, 23, 0}, // fidget 23 or 24
        {0xE001, 0, 0, 7, 7, 0},  // no fidget this time
        {0xE001, 0, 1, 0, 7, 0},  // none in a cut scene
        {0x6001, 1, 0, 0, 7, 1},  // not the character class
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << "animation 0x" << row.animationId << std::dec << ", stance "
                                        << int{row.stance} << ", cut scene " << row.cutScene << ", roll "
                                        << row.roll);
        m_anim->m_animationId = row.animationId;
        m_anim->m_combatStance = row.stance;
        Game().cutSceneMode = row.cutScene;
        Start(7, 1);
        NextRollIs(50, row.roll);
        Tick();
        if (row.sequence == 23) {
            EXPECT_TRUE(m_creature->m_sequence == 23 || m_creature->m_sequence == 24) << m_creature->m_sequence;
        } else {
            EXPECT_EQ(m_creature->m_sequence, row.sequence);
        }
        EXPECT_EQ(m_anim->m_combatStance, row.stanceAfter);
    }
}

// A creature of animation 0x6032 in sequence 36 holds its first frame on the
// tick the new game wakes it (state 1 becomes 2) and ends the wake-up (state
// 0) with its sequence. The factory builds that body as 0xE032, which holds
// all the same; another body plays on.
TEST_F(SequenceStepTest, HeldSequenceWaitsForTheWakeUp)
{
    for (uint16_t id : {uint16_t{0x6032}, uint16_t{0xE032}}) {
        SCOPED_TRACE(id);
        m_anim->m_animationId = id;
        Game().m_startFlag = 1;
        Start(36, 3);
        Tick();
        EXPECT_EQ(m_anim->frame, 0);
        EXPECT_EQ(Game().m_startFlag, 2);
        Tick();
        Tick();
        EXPECT_EQ(m_anim->frame, 2);
        EXPECT_EQ(m_creature->m_sequence, 36);
        Tick();
        EXPECT_EQ(Game().m_startFlag, 0);
        EXPECT_EQ(m_creature->m_sequence, 8);
    }
    m_anim->m_animationId = 0xE033;
    Game().m_startFlag = 1;
    Start(36, 3);
    Tick();
    EXPECT_EQ(m_anim->frame, 1);
    EXPECT_EQ(Game().m_startFlag, 1);
}

// While paused a walking or standing creature holds its frame, a once-played
// sequence plays on, and one lying plays its frames without frame sound and
// gets up at the end; while the game runs the lying creature holds.
TEST_F(SequenceStepTest, PausedStepPlaysOnlyAFewSequences)
{
    m_anim->m_soundPending = 1;
    m_anim->m_soundFrame = 1;
    for (const int16_t nSequence : {int16_t{11}, int16_t{7}, int16_t{0}}) {
        Start(nSequence, 4, 1);
        for (int tick = 0; tick < 3; ++tick)
            m_creature->StepSequencePaused();
        EXPECT_EQ(m_creature->m_sequence, nSequence);
        EXPECT_EQ(m_anim->frame, 1) << nSequence;
        EXPECT_EQ(m_creature->m_pos.x, 320);
        EXPECT_EQ(m_creature->m_pos.y, 240);
    }

    Start(36, 3);
    m_creature->StepSequencePaused();
    m_creature->StepSequencePaused();
    EXPECT_EQ(m_anim->frame, 2);
    m_creature->StepSequencePaused();
    EXPECT_EQ(m_creature->m_sequence, 8);

    m_app->m_cMessageQueue.RemoveAll();
    Start(10, 3);
    Tick();
    Tick();
    EXPECT_EQ(m_anim->frame, 0);
    m_creature->StepSequencePaused();
    m_creature->StepSequencePaused();
    EXPECT_EQ(m_anim->frame, 2);
    EXPECT_TRUE(Queued<CMessagePlaySound>().empty());
    m_creature->StepSequencePaused();
    EXPECT_EQ(m_creature->m_sequence, 8);
}

// A dead companion leaves the area: lying, at once; dying, at the end of
// its dying sequence, no longer drawn. When the lying one was the last party
// member there, the protagonist is selected. The protagonist and creatures
// outside the party stay where they lie.
TEST_F(SequenceStepTest, DeadCompanionsLeaveTheArea)
{
    CGameArea* pOther = AddArea(1, "AR0200");
    pOther->loaded = 1;
    CGameSprite* pProtagonist = Make(fixtures::CreatureWriter().Bytes());
    pProtagonist->m_pArea = nullptr;
    pProtagonist->AddToArea(pOther, POINT{100, 100}, 0, CGameObject::LIST_SORTED);
    Animate(pProtagonist, 0x6001);
    m_creature->m_pArea = nullptr;
    m_creature->AddToArea(m_area, POINT{320, 240}, 0, CGameObject::LIST_SORTED);
    m_creature->GetDerivedStats().m_stateFlags |= CComputedStats::STATE_DEAD;
    CGameSprite* pStranger = Make(fixtures::CreatureWriter().Bytes());
    StepAnimationType* pStrangerAnim = Animate(pStranger, 0x6001);
    pStranger->GetDerivedStats().m_stateFlags |= CComputedStats::STATE_DEAD;
    Game().m_partyIds[0] = pProtagonist->GetId();
    Game().m_partyIds[1] = m_creature->GetId();
    Game().m_partyCount = 2;

    // Outside the party a dead creature lies on, its frame held.
    pStrangerAnim->framesPer[10] = 3;
    pStranger->m_sequence = 10;
    pStrangerAnim->sequence = 10;
    pStrangerAnim->frame = 1;
    pStranger->StepSequence();
    EXPECT_EQ(pStranger->GetArea(), m_area);
    EXPECT_EQ(pStrangerAnim->frame, 1);

    // The dying companion leaves at the end of its sequence.
    Start(6, 2);
    m_creature->m_scheduleActive = TRUE;
    Tick();
    EXPECT_EQ(m_creature->GetArea(), m_area);
    Tick();
    EXPECT_EQ(m_creature->GetArea(), nullptr);
    EXPECT_FALSE(m_creature->m_scheduleActive);
    EXPECT_FALSE(m_creature->m_renderActive);

    // The lying one, with another party member still in its area: nobody is
    // selected.
    CGameSprite* pSecond = Make(fixtures::CreatureWriter().Bytes());
    pSecond->m_pArea = nullptr;
    Animate(pSecond, 0x6001);
    Game().m_partyIds[2] = pSecond->GetId();
    Game().m_partyCount = 3;
    pSecond->AddToArea(m_area, POINT{400, 240}, 0, CGameObject::LIST_SORTED);
    m_creature->AddToArea(m_area, POINT{320, 240}, 0, CGameObject::LIST_SORTED);
    Start(10, 3);
    Tick();
    EXPECT_EQ(m_creature->GetArea(), nullptr);
    EXPECT_FALSE(pProtagonist->m_selected);

    // The last of the party in its area.
    pSecond->RemoveFromArea();
    m_creature->AddToArea(m_area, POINT{320, 240}, 0, CGameObject::LIST_SORTED);
    Tick();
    EXPECT_EQ(m_creature->GetArea(), nullptr);
    EXPECT_TRUE(pProtagonist->m_selected);
}

} // namespace
