// The raising visual: who is raised (a dead party member, any dead creature
// during a cut scene) and who fizzles, the effects applied as it is fired
// before anything is shown, its two layers over the body and the view it
// takes, the sound and the creature's rise at frame 44, and what it gives
// back at its end.
#include "visual/SpellVisualSequences.h"

#include "kelvor/visual/VisualHarness.h"

#include "dsound/Mixer.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "sound/AudioMixer.h"
#include "video/DkVidImage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace blesstest {

const POINT kTarget = {1000, 650};
const POINT kCaster = {1200, 650};
constexpr int kCellFrames = 50;
constexpr int32_t kFollowed = 77;

// The ids of the creatures the noted effects were applied to, in order.
std::vector<int32_t>& AppliedTo()
{
    static std::vector<int32_t> ids;
    return ids;
}

// An effect that notes each creature it is applied to and does nothing else.
class NotedEffect : public CGameEffect {
public:
    NotedEffect()
        : CGameEffect(CGameEffect::OPCODE_COLORGLOW_SOLID, 0, 0, CGameEffect::TIMING_PERMANENT, 0, POINT{-1, -1}, -1,
                      2, 100, 0, CResourceName(), 0, 0, 0, 0, 0)
    {
    }
    CGameEffect* Copy() override { return new NotedEffect; }
    int32_t ApplyEffect(CGameSprite* target) override
    {
        AppliedTo().push_back(target->GetId());
        return 1;
    }
};

} // namespace blesstest

using blesstest::kTarget;

class BlessTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"SP62RDED.BAM", projectiletest::CellFile(2, blesstest::kCellFrames)},
                {"SE10FIZZ.BAM", projectiletest::CellFile(1, 4)},
                {"BLESS03.WAV", visualtest::Wave()}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        g_pSpellVisualMode->Reset();
        World().m_followId = blesstest::kFollowed;
        blesstest::AppliedTo().clear();
        m_partyCount = m_game->m_partyCount;
        m_caster = &NewCreature(blesstest::kCaster);
    }
    void TearDown() override
    {
        StopMixer();
        m_game->cutSceneMode = 0;
        m_game->m_partyCount = m_partyCount;
        g_pSpellVisualMode->Reset();
        ProjectileTest::TearDown();
    }

    // The raising visual as the effect opcode builds it, carrying two noted
    // effects, fired at the target id.
    CSpellVisualBless* Raising(int32_t targetId, bool& fired)
    {
        auto* pRaising = new CSpellVisualBless(CResourceName("SP62RDED"));
        pRaising->AddEffect(new blesstest::NotedEffect);
        pRaising->AddEffect(new blesstest::NotedEffect);
        fired = pRaising->Fire(m_pArea, m_caster->GetId(), targetId, kTarget.x, kTarget.y, 0, 2);
        m_pArea->RefreshObjectLists();
        return fired ? pRaising : nullptr;
    }
    CGameSprite& DeadPartyMember()
    {
        CGameSprite& target = NewCreature(kTarget);
        visualtest::JoinParty(*m_game, target);
        visualtest::Kill(target);
        return target;
    }

    int16_t m_partyCount = 0;
    CGameSprite* m_caster = nullptr;
};

// Only a dead creature that is in the party, or any dead creature during a
// cut scene, is raised: its effects are applied in Fire, before a frame is
// shown, and the list is emptied. Anything else shows the fizzle at the
// target and is gone with nothing applied; a target that is gone shows
// nothing at all.
TEST_F(BlessTest, OnlyTheDeadOfThePartyOrAnyDeadInACutSceneAreRaised)
{
    enum Target { kCreature, kPlain, kGone };
    struct Case {
        const char* name;
        Target target;
        bool party;
        bool dead;
        bool cutScene;
        bool raised;
    };
    const Case cases[] = {
        {"dead party member", kCreature, true, true, false, true},
        {"dead stranger", kCreature, false, true, false, false},
        {"dead stranger in a cut scene", kCreature, false, true, true, true},
        {"dead party member in a cut scene", kCreature, true, true, true, true},
        {"living party member", kCreature, true, false, false, false},
        {"living stranger in a cut scene", kCreature, false, false, true, false},
        {"object that is no creature", kPlain, false, false, false, false},
        {"target gone", kGone, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        blesstest::AppliedTo().clear();
        m_game->m_partyCount = m_partyCount;
        m_game->cutSceneMode = c.cutScene ? 1 : 0;
        World().m_followId = blesstest::kFollowed;
        int32_t targetId = 0x7FFF0000;
        if (c.target == kCreature) {
            CGameSprite& creature = NewCreature({kTarget.x, kTarget.y}, 2);
            creature.m_height = 6;
            if (c.party)
                visualtest::JoinParty(*m_game, creature);
            if (c.dead)
                visualtest::Kill(creature);
            targetId = creature.GetId();
        } else if (c.target == kPlain) {
            targetId = NewPlainObject(kTarget).GetId();
        }
        const int fizzlesBefore = Fizzles();

        bool fired = false;
        CSpellVisualBless* pRaising = Raising(targetId, fired);
        EXPECT_EQ(fired, c.raised);
        const std::vector<CSpellVisualCell*> layers = visualtest::CellsNamed(Registry(), "SP62RDED");
        if (!c.raised) {
            EXPECT_TRUE(blesstest::AppliedTo().empty());
            EXPECT_TRUE(layers.empty());
            EXPECT_EQ(Fizzles() - fizzlesBefore, c.target == kGone ? 0 : 1);
            EXPECT_EQ(World().m_followId, blesstest::kFollowed);
            EXPECT_EQ(Mode().m_ownerId, -1);
        } else {
            ASSERT_NE(pRaising, nullptr);
            EXPECT_EQ(blesstest::AppliedTo(), (std::vector<int32_t>{targetId, targetId}));
            EXPECT_TRUE(pRaising->m_effectList.IsEmpty());
            EXPECT_EQ(pRaising->m_pMainCell->GetFrame(), 0);
            EXPECT_EQ(pRaising->m_targetId, targetId);
            EXPECT_EQ(pRaising->m_sourceId, m_caster->GetId());
            // In front, sequence 0, with "STORI05"; behind it the same cell
            // on sequence 1, without a sound. Both stand on the body.
            ASSERT_EQ(layers.size(), 2u);
            CSpellVisualCell* pBehind = layers[0] == pRaising ? layers[1] : layers[0];
            EXPECT_EQ(pRaising->GetListType(), 2);
            EXPECT_EQ(pRaising->m_pMainCell->GetSequence(), 0);
            EXPECT_EQ(pRaising->m_fireSound, CResourceName("STORI05"));
            EXPECT_EQ(pBehind->GetListType(), 1);
            EXPECT_EQ(pBehind->m_pMainCell->GetSequence(), 1);
            EXPECT_TRUE(pBehind->m_fireSound.IsEmpty());
            EXPECT_EQ(pBehind->m_drawFlags, 0x40u);
            EXPECT_EQ(pBehind->playMode, 1);
            for (CSpellVisualCell* pLayer : layers) {
                EXPECT_EQ(pLayer->m_pos.x, kTarget.x);
                EXPECT_EQ(pLayer->m_pos.y, kTarget.y);
                EXPECT_EQ(pLayer->m_height, 6);
            }
            // Outside a cut scene it asks for the mode and takes the view.
            EXPECT_EQ(Mode().m_ownerId, c.cutScene ? -1 : pRaising->GetId());
            EXPECT_EQ(World().m_followId, c.cutScene ? blesstest::kFollowed : -1);
            if (!c.cutScene) {
                EXPECT_EQ(m_pArea->viewport.autoScrollTarget.x, kTarget.x - 640);
                EXPECT_EQ(m_pArea->viewport.autoScrollTarget.y, kTarget.y - 409);
            }
        }
        for (CSpellVisualCell* pCell : visualtest::CellsNamed(Registry(), "SP62RDED"))
            pCell->RemoveAndDelete();
        for (CSpellVisualCell* pCell : visualtest::CellsNamed(Registry(), "SE10FIZZ"))
            pCell->RemoveAndDelete();
        m_pArea->RefreshObjectLists();
        Mode().Reset();
    }
    m_game->cutSceneMode = 0;
    EXPECT_EQ(SharesHeld(), 0);
}

// One pass of the cell: at frame 44, and only then, "BLESS03" sounds and the
// body takes its sequence 35; at the last frame the view follows again, the
// mode is free and the visual is gone. The layer behind ends by itself.
TEST_F(BlessTest, AtFrameFortyFourTheBodyRisesAndAtTheEndAllIsGivenBack)
{
    StartMixer(kTarget);
    CGameSprite& target = DeadPartyMember();
    bool fired = false;
    CSpellVisualBless* pRaising = Raising(target.GetId(), fired);
    ASSERT_NE(pRaising, nullptr);
    const int32_t id = pRaising->GetId();
    ASSERT_EQ(World().m_followId, -1);
    const int16_t sequenceBefore = target.m_sequence;
    ASSERT_NE(sequenceBefore, CSpellVisualBless::RISE_SEQUENCE);

    std::vector<int> soundFrames;
    int riseFrame = -1;
    for (int pass = 0; pass < 200 && Registered(id); ++pass) {
        const std::set<CSoundVoice*> before = VoicesOnChannel(3);
        pRaising->Update();
        if (!Registered(id))
            break;
        const int16_t frame = pRaising->m_pMainCell->GetFrame();
        for (CSoundVoice* pVoice : VoicesOnChannel(3))
            if (before.count(pVoice) == 0)
                soundFrames.push_back(frame);
        if (riseFrame < 0 && target.m_sequence != sequenceBefore)
            riseFrame = frame;
        if (frame < CSpellVisualBless::RISE_FRAME)
            EXPECT_EQ(World().m_followId, -1);
    }
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(soundFrames, std::vector<int>{CSpellVisualBless::RISE_FRAME});
    EXPECT_EQ(riseFrame, CSpellVisualBless::RISE_FRAME);
    EXPECT_EQ(target.m_sequence, CSpellVisualBless::RISE_SEQUENCE);
    EXPECT_EQ(World().m_followId, blesstest::kFollowed);
    EXPECT_EQ(Mode().m_ownerId, -1);
    EXPECT_EQ(Mode().m_modeValue, 0);

    const std::vector<CSpellVisualCell*> behind = visualtest::CellsNamed(Registry(), "SP62RDED");
    ASSERT_EQ(behind.size(), 1u);
    EXPECT_EQ(RunOut(*behind[0]), blesstest::kCellFrames - 1);
    EXPECT_EQ(SharesHeld(), 0);
}
