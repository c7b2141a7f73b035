// The character animation's sequences: how a creature's sequence code picks
// one of the 68 sequences and what it answers, the idle pose between stand
// and stance, the sequence sounds (queued at once or left pending), the
// footstep frames and walking sounds, and the protagonist's changes of look
// by weapon and by appearance.
#include "animation/zvanimation.h"

#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "game/CItem.h"
#include "game/CVariableHash.h"
#include "message/CMessage.h"

#include "crt/Crt.h"
#include "fixtures/AnimationData.h"
#include "fixtures/CellSheet.h"
#include "fixtures/TalkTableWriter.h"
#include "frame/Dravek.h"
#include "kelvor/area/AreaGameTest.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using fixtures::AnimationData;
using fixtures::CellSheet;
using Character = CGameAnimationTypeZorvanthelCharacter;

// The id most tests here use for their one animation. Some tables count up from it to give each
// case a section: the fidget table reaches 0xE042 to 0xE049, below the ids from 0xE100 that
// Section hands out.
constexpr uint16_t kId = 0xE032;
// Frames per cycle of the cell of a sequence: each sequence its own count,
// so that "the last frame" tells which cell it is.
int FramesOf(int sequence)
{
    // Counts run from 3 to 7. Neighbouring sequences differ, while sequences five apart share a
    // count: 10 and 20 both have 3 frames, 11 has 4. Since no cell has fewer than 3, a test may
    // set frame 2 on any cell installed here.
    return 3 + sequence % 5;
}

// A test describes its sections in an AnimationData, calls Install once, and then builds
// animations with Make. Section must therefore be called before Install, because the data is
// written out as it stands at that moment.
class CharacterSequenceTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        // The mirror switch is global to the process, so its value is kept here and put back in
        // TearDown. Otherwise the 1 stored below would reach tests that run later.
        m_savedMirror = g_bSpriteMirror.load();
        g_bSpriteMirror.store(1);
    }
    void TearDown() override
    {
        // Protagonist sets this area pointer by hand, so it is cleared by hand before the base
        // fixture is torn down. Tests that already cleared the object registry set m_creature to
        // null, which skips this write.
        if (m_creature != nullptr)
            m_creature->m_pArea = nullptr;
        g_bSpriteMirror.store(m_savedMirror);
        AreaGameTest::TearDown();
    }

    // The animation data and a cell "Q<s>B" for each sequence that a
    // section of the data names (nine cycles of FramesOf(s) frames).
    void Install(const AnimationData& data, const std::vector<std::pair<std::string, std::string>>& extra = {})
    {
        // The extra cells are for sections whose stem is not the usual "Q<s>", such as "DAGGERB"
        // for the stem "DAGGER". They go into the same "bam" set as the numbered ones.
        std::vector<std::pair<std::string, std::string>> cells = extra;
        for (int s = 0; s < AnimationData::NamedSequences; ++s)
            cells.emplace_back(AnimationData::StemOf(s) + "B", CellSheet(9, FramesOf(s)).Bytes());
        m_dir.WriteFile("override/resdata.ini", data.Text());
        InstallFiles("bam", cells);
        // The resource data is loaded last, after the ini file it reads has been written to the
        // override directory.
        m_game->m_resourceData.LoadFromResource("resdata");
    }
    // A section of its own, with exactly these sequences, for a case of a
    // table: its animation id.
    uint16_t Section(AnimationData& data, const std::vector<int>& sequences)
    {
        // Ids count up from 0xE100, one for each call, so two cases of a table do not share a
        // section within a test.
        const uint16_t id = m_nextId++;
        data.Animation(id).Sequences(sequences);
        return id;
    }
    std::unique_ptr<Character> Make(uint16_t nId)
    {
        return std::make_unique<Character>(nId, m_colors, 0);
    }

    // Seeds the generator so that the next GetRandomInRange (range) draws
    // the value.
    static void NextRandom(int32_t range, int32_t value)
    {
        // Seeds are tried from 1 until the first draw matches, and the matching seed is then set
        // again, because the trial has used up that draw. There is no upper bound: a value the
        // range cannot give would loop for ever. Call this right before the code under test, since
        // any other draw in between would take the value.
        for (unsigned seed = 1;; ++seed) {
            crt::srand(seed);
            if (GetRandomInRange(range, 0) == value) {
                crt::srand(seed);
                return;
            }
        }
    }

    static std::string CellName(Character& anim)
    {
        // An animation without a current cell gives the empty string, so a test can compare names
        // without checking the pointer first.
        CCellImage* pCell = anim.GetCurrentCell();
        return pCell != nullptr ? std::string(static_cast<LPCSTR>(pCell->GetResourceName().GetString())) : "";
    }
    static void ToLastFrame(Character& anim)
    {
        // The cell is not checked for null, so the animation must have one. Frames count from 0,
        // hence the last is the count less one: 5 for sequence 23 with its 6 frames.
        anim.GetCurrentCell()->SetFrame(static_cast<int16_t>(anim.GetCurrentCell()->GetFrameCount() - 1));
    }

    std::vector<CMessagePlaySound*> QueuedSounds()
    {
        // Other kinds of message in the queue are passed over by the cast. The pointers still
        // belong to the queue, so read them before it is emptied.
        std::vector<CMessagePlaySound*> found;
        CTypedPtrList<CPtrList, CMessage*>& list = m_app->m_cMessageQueue.m_list;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            if (auto* pMessage = dynamic_cast<CMessagePlaySound*>(list.GetNext(pos)))
                found.push_back(pMessage);
        return found;
    }

    // A registered creature, party member 0, standing in the test area,
    // whose animation holder holds anim.
    Character* Protagonist(std::unique_ptr<Character> anim)
    {
        const int32_t id = MakeCreature();
        m_creature = Creature(id);
        m_creature->m_inParty = 1;
        m_game->m_partyIds[0] = id;
        m_game->m_partyCount = 1;
        m_creature->m_pArea = m_area;
        CGameAnimation& holder = m_creature->GetAnimation();
        // The animation the creature came with is freed before the pointer is replaced. The new
        // one is released from its unique_ptr and belongs to the holder from then on; the caller
        // gets a borrowed pointer that must not be deleted.
        delete holder.m_animationType;
        Character* pAnim = anim.release();
        holder.m_animationType = pAnim;
        return pAnim;
    }
    CGameVariable* Appearance(int32_t value)
    {
        CGameVariable variable;
        variable.SetName("Appearance");
        variable.m_intValue = value;
        m_game->GetVariables()->AddVariable(variable);
        // The pointer returned is to the stored variable, found by name, and not to the local one
        // above. That lets a test see what the animation writes to it later.
        return m_game->GetVariables()->FindVariable("Appearance");
    }

    const BYTE m_colors[7] = {};
    int32_t m_savedMirror = 1;
    // Set only by Protagonist and null in tests that do without one. A test that clears the
    // registry must null it too, or TearDown would write through a stale pointer.
    CGameSprite* m_creature = nullptr;
    uint16_t m_nextId = 0xE100;
};

// In this table the fall goes downwards from the pick: 2 is missing and lands on 1, while 0 is
// missing with nothing below it and shows the stand pose 20, although attack 1 exists. The answer
// is code 0 in each case.
TEST_F(CharacterSequenceTest, AnAttackFallsFromThePickToTheFirstAttackThatExists)
{
    // Only "attack2" (1) of the three attacks exists.
    struct Case {
        int pick;
        int16_t sequence;
        int32_t stance;
    };
    AnimationData data;
    data.Animation(kId).Sequences({1, 20});
    Install(data);
    for (const Case& c : {Case{0, 20, 0}, Case{1, 1, 1}, Case{2, 1, 1}}) {
        SCOPED_TRACE(c.pick);
        auto anim = Make(kId);
        ASSERT_EQ(anim->GetCurrentSequence(), 20);
        // Seeded after Make, so that no draw made while the animation is built can take the chosen
        // pick.
        NextRandom(3, c.pick);
        EXPECT_EQ(anim->SetSequence(0, -1), 0);
        EXPECT_EQ(anim->GetCurrentSequence(), c.sequence);
        EXPECT_EQ(CellName(*anim), AnimationData::StemOf(c.sequence) + "B");
        // Only an attack shown takes the stance pose.
        EXPECT_EQ(anim->IsInCombatStance(), c.stance);
        EXPECT_EQ(anim->m_lastIdleWasStance, c.stance);
    }
}

// The code asked for, the sequence shown and the code answered are three separate things. Codes 32
// and 33 both show sequence 7 but answer 2 and 3. Code 26 without sequence 19 shows 18 and answers
// 25, the code of what is shown, whereas code 20 without sequence 13 shows 20 and still answers
// 20.
TEST_F(CharacterSequenceTest, EachCodeShowsItsSequenceAndAnswersTheCodeInEffect)
{
    struct Case {
        std::vector<int> present;
        int16_t code;
        int16_t sequence;
        int16_t effect;
    };
    const Case cases[] = {
        {{20, 7}, 2, 7, 2},          {{20, 7}, 32, 7, 2},         {{20, 7}, 33, 7, 3},
        {{20, 8}, 34, 8, 3},         {{20, 6}, 3, 6, 3},          {{20, 3}, 4, 3, 4},
        {{20, 21}, 5, 21, 8},        {{20}, 5, 20, 8},            {{20, 11, 12}, 1, 11, 6},
        {{20, 12}, 6, 12, 6},        {{20, 21}, 15, 20, 8},       {{21}, 16, 21, 8},
        {{20, 4, 5}, 11, 5, 11},     {{20, 13}, 20, 13, 20},      {{20}, 20, 20, 20},
        {{20, 13, 14}, 22, 14, 21},  {{20, 18}, 23, 18, 25},      {{20, 16, 18}, 24, 16, 23},
        {{20, 19}, 26, 19, 26},      {{20, 18}, 26, 18, 25},      {{20, 21, 23}, 27, 23, 27},
        {{20, 21}, 27, 21, 8},       {{20}, 27, 20, 8},           {{20, 21, 22}, 28, 22, 28},
        {{21}, 28, 21, 8},           {{20, 9}, 35, 9, 35},        {{20, 30}, 42, 30, 42},
        {{20}, 42, 20, 42},          {{20, 0}, 56, 44, 56},       {{20, 9}, 65, 53, 65},
        {{20, 23}, 77, 67, 77},      {{20, 15}, 69, 59, 69},      {{20, 21}, 18, 20, 18},
        {{20, 21}, 78, 20, 78},      {{20, 1}, 30, 1, 0},         {{20, 1}, 31, 20, 31},
    };
    AnimationData data;
    std::vector<uint16_t> ids;
    for (const Case& c : cases)
        ids.push_back(Section(data, c.present));
    // Installed once, after the loop has described the sections of the whole table; ids[i] then
    // belongs to cases[i].
    Install(data);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        auto anim = Make(ids[i]);
        EXPECT_EQ(anim->SetSequence(c.code, -1), c.effect);
        EXPECT_EQ(anim->GetCurrentSequence(), c.sequence);
        // Sequences 44 and above are second instances of the same stem.
        const int named = c.sequence >= 44 ? c.sequence - 44 : c.sequence;
        EXPECT_EQ(CellName(*anim), AnimationData::StemOf(named) + "B");
        // The name cannot tell a second instance from the first: 44 and 0 share the stem of
        // sequence 0. Comparing the pointer with the slot in m_cells proves that the right
        // instance is shown.
        EXPECT_EQ(anim->GetCurrentCell(), anim->m_cells[c.sequence]);
    }
}

TEST_F(CharacterSequenceTest, RunningUsesTheRunSequenceAndScale)
{
    AnimationData data;
    // Walking takes the first scale, 3, and running the second, 9. The same code 11 shows sequence
    // 4 when running and 5 when walking, and answers 11 both times.
    data.Animation(kId).Sequences({4, 5, 20}).Scales("3", "9");
    Install(data);
    auto anim = Make(kId);
    anim->SetRunMode(1, FALSE);
    // Neither scale of the section, and set after SetRunMode, so the 9.0 expected below cannot be
    // a value left over from before SetSequence.
    anim->m_currentMoveScale = 1.0;
    EXPECT_EQ(anim->SetSequence(11, -1), 11);
    EXPECT_EQ(anim->GetCurrentSequence(), 4);
    EXPECT_DOUBLE_EQ(anim->GetMoveScale(), 9.0);
    anim->SetRunMode(0, FALSE);
    EXPECT_EQ(anim->SetSequence(11, -1), 11);
    EXPECT_EQ(anim->GetCurrentSequence(), 5);
    EXPECT_DOUBLE_EQ(anim->GetMoveScale(), 3.0);
    EXPECT_DOUBLE_EQ(anim->GetBaseMoveScale(), 3.0);
}

// The idle code 8 is requested while a fidget or transition is playing. The answer is the code of
// the sequence in progress, not 8. The pairs are not in step throughout: 22 answers 28 and 23
// answers 27.
TEST_F(CharacterSequenceTest, AFidgetOrTransitionMidCycleGoesOnWithoutRestarting)
{
    struct Case {
        int16_t sequence;
        int16_t code;
    };
    const Case cases[] = {{16, 23}, {17, 24}, {18, 25}, {19, 26}, {22, 28}, {23, 27}};
    AnimationData data;
    for (const Case& c : cases)
        data.Animation(static_cast<uint16_t>(kId + c.sequence)).Sequences({20, 21, c.sequence});
    Install(data);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence);
        auto anim = Make(static_cast<uint16_t>(kId + c.sequence));
        // Written directly, passing over SetSequence, to put the animation in the middle of this
        // sequence. Frame 1 is neither first nor last, as these cells have at least 4 frames, so a
        // restart would show as frame 0.
        anim->m_currentSequence = c.sequence;
        anim->SetDirection(0);
        anim->GetCurrentCell()->SetFrame(1);
        EXPECT_EQ(anim->SetSequence(8, -1), c.code);
        EXPECT_EQ(anim->GetCurrentSequence(), c.sequence);
        EXPECT_EQ(anim->GetCurrentFrame(), 1);
    }
}

// Code 8 compares the pose wanted with the last idle pose. If they differ and the transition
// exists, it plays first: 23 with answer 27 on the way to stance 21, 22 with answer 28 on the way
// to stand 20. Without the transition the pose comes at once with answer 8. If stand 20 is
// missing, stance is used even outside combat.
TEST_F(CharacterSequenceTest, TheIdleChoicePlaysTheTransitionOnceThenHolds)
{
    struct Case {
        const char* name;
        int32_t stance;        // combat stance
        int32_t lastStand;     // last idle was stand (and not stance)
        std::vector<int> present;
        int16_t first;         // sequence and code of the first code 8
        int16_t firstCode;
        int16_t then;          // sequence once that has ended
    };
    const Case cases[] = {
        {"to stance through 23", 1, 1, {20, 21, 23}, 23, 27, 21},
        {"to stance without 23", 1, 1, {20, 21}, 21, 8, 21},
        {"to stand through 22", 0, 0, {20, 21, 22}, 22, 28, 20},
        {"no stand: stance", 0, 1, {21, 23}, 23, 27, 21},
    };
    AnimationData data;
    std::vector<uint16_t> ids;
    for (const Case& c : cases)
        ids.push_back(Section(data, c.present));
    Install(data);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        auto anim = Make(ids[i]);
        anim->SetCombatStance(c.stance);
        anim->m_lastIdleWasStand = c.lastStand;
        // The two flags are kept as opposites, so each case starts from exactly one known last
        // idle pose.
        anim->m_lastIdleWasStance = 1 - c.lastStand;
        // The old pose is moved off its first frame, so that the frame 0 expected after the call
        // belongs to the sequence just started.
        anim->GetCurrentCell()->SetFrame(2);
        EXPECT_EQ(anim->SetSequence(8, -1), c.firstCode);
        EXPECT_EQ(anim->GetCurrentSequence(), c.first);
        EXPECT_EQ(anim->GetCurrentFrame(), 0);
        // Code 8 lets a transition run on until its end, so the last frame has to be reached
        // before the next call can move to the pose itself.
        ToLastFrame(*anim);
        // Needed for the case without a transition: 21 is shown already, stands at frame 3 of its
        // 4 frames and must stay there. In the first case 23 ends at frame 5 and the new sequence
        // 21 starts at 0.
        const int16_t nLast = anim->GetCurrentFrame();
        EXPECT_EQ(anim->SetSequence(8, -1), 8);
        EXPECT_EQ(anim->GetCurrentSequence(), c.then);
        // Going to the pose already shown keeps its cycle running.
        EXPECT_EQ(anim->GetCurrentFrame(), c.first == c.then ? nLast : 0);
        EXPECT_EQ(anim->m_lastIdleWasStand, c.then == 20 ? 1 : 0);
        EXPECT_EQ(anim->m_lastIdleWasStance, c.then == 21 ? 1 : 0);
    }
}

// When stance is wanted, was the last idle pose and is on show, code 7 is answered as 7 and not
// turned into 8. Frame 2 lies inside the 4 frames of sequence 21, so a restart would be noticed.
TEST_F(CharacterSequenceTest, HoldingThePoseShownKeepsTheCodeAndTheFrame)
{
    AnimationData data;
    data.Animation(kId).Sequences({20, 21});
    Install(data);
    auto anim = Make(kId);
    anim->SetCombatStance(1);
    anim->m_lastIdleWasStand = 0;
    anim->m_lastIdleWasStance = 1;
    anim->m_currentSequence = 21;
    anim->SetDirection(0);
    anim->GetCurrentCell()->SetFrame(2);
    EXPECT_EQ(anim->SetSequence(7, -1), 7);
    EXPECT_EQ(anim->GetCurrentSequence(), 21);
    EXPECT_EQ(anim->GetCurrentFrame(), 2);
}

// Code 10 prefers sequence 10 and falls to 11, showing frame 2 of 3 or frame 3 of 4, and answers
// 6. Code 66 uses the second instances, 56 for sequence 12 or else 54 for sequence 10, starts at
// frame 0 and answers 66.
TEST_F(CharacterSequenceTest, LyingDownShowsTheLastFrameOfTheDeathWithoutItsSound)
{
    const int32_t id = MakeCreature();
    struct Case {
        int16_t code;
        std::vector<int> present;
        int16_t sequence;
        int16_t effect;
        int16_t frame;   // frame shown afterwards
    };
    const Case cases[] = {
        {10, {20, 10, 11}, 10, 6, int16_t(FramesOf(10) - 1)},
        {10, {20, 11, 12}, 11, 6, int16_t(FramesOf(11) - 1)},
        {66, {20, 10, 12}, 56, 66, 0},
        {66, {20, 10}, 54, 66, 0},
    };
    AnimationData data;
    std::vector<uint16_t> ids;
    for (const Case& c : cases) {
        ids.push_back(Section(data, c.present));
        // Sound frame 0 is the case in which a sound would normally be queued at once. An empty
        // queue after codes 10 and 66 is therefore due to the code and not to a later sound frame.
        for (int s : c.present)
            data.Sounds(s, "DIE1 DIE2").SoundFrame(s, 0);
    }
    Install(data);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.code << " to " << c.sequence);
        auto anim = Make(ids[i]);
        // Emptied before each case, so that whatever is found in the queue was put there by the
        // call below.
        m_app->m_cMessageQueue.RemoveAll();
        EXPECT_EQ(anim->SetSequence(c.code, id), c.effect);
        EXPECT_EQ(anim->GetCurrentSequence(), c.sequence);
        EXPECT_EQ(anim->GetCurrentFrame(), c.frame);
        EXPECT_TRUE(QueuedSounds().empty());
        // The sound is still the sequence's, left to the frame step.
        EXPECT_EQ(anim->GetSoundPending(), 1);
        EXPECT_EQ(anim->m_sequenceSoundCount, 2);
    }
    // The death itself (code 1) queues the sound at once.
    auto anim = Make(ids[0]);
    m_app->m_cMessageQueue.RemoveAll();
    EXPECT_EQ(anim->SetSequence(1, id), 6);
    EXPECT_EQ(QueuedSounds().size(), 1u);
    m_app->m_cMessageQueue.RemoveAll();
}

// Three things keep the queue empty: the flag 0x800 on the object, a sound frame other than 0, and
// an object id that finds nothing. The neighbouring flag 0x400 shows that other bits do not count.
TEST_F(CharacterSequenceTest, ASoundAtFrameZeroIsQueuedAtOnceUnlessTheObjectSuppressesIt)
{
    const int32_t id = MakeCreature();
    CGameSprite* pCreature = Creature(id);
    struct Case {
        const char* name;
        int frame;         // sound frame of the walk sequence
        uint32_t flags;    // the object's flags word
        int32_t objectId;
        size_t queued;
    };
    const Case cases[] = {
        {"frame 0", 0, 0, id, 1},
        {"flag 0x800", 0, 0x800, id, 0},
        {"other flags", 0, 0x400, id, 1},
        {"frame 3", 3, 0, id, 0},
        {"no such object", 0, 0, id + 1000, 0},
    };
    AnimationData data;
    // The sound text mixes separators on purpose. Comma, semicolon and blanks divide names, and
    // what follows "//" is dropped, so three names remain and STEP4 is not among them.
    for (int frame : {0, 3})
        data.Animation(static_cast<uint16_t>(kId + frame))
            .Sequences({5, 20})
            .Sounds(5, "STEP1, STEP2 ; STEP3 // STEP4")
            .SoundFrame(5, frame);
    Install(data);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto anim = Make(static_cast<uint16_t>(kId + c.frame));
        pCreature->m_flags = c.flags;
        m_app->m_cMessageQueue.RemoveAll();
        // Draws index 1 of the three names, which is why the sound queued below must be STEP2.
        NextRandom(3, 1);
        EXPECT_EQ(anim->SetSequence(11, c.objectId), 11);
        const std::vector<CMessagePlaySound*> sounds = QueuedSounds();
        // An assertion and not an expectation, because sounds[0] is read next and must exist.
        ASSERT_EQ(sounds.size(), c.queued);
        if (c.queued == 1) {
            EXPECT_EQ(sounds[0]->m_name, CResourceName("STEP2"));
            EXPECT_EQ(sounds[0]->m_channel, 15);
            EXPECT_EQ(sounds[0]->m_positional, 1);
            EXPECT_EQ(sounds[0]->m_callerId, id);
            EXPECT_EQ(sounds[0]->m_targetId, id);
        }
        // Whatever was queued, the sounds wait for the sound frame.
        EXPECT_EQ(anim->GetSoundPending(), 1);
        EXPECT_EQ(anim->GetSoundFrame(), c.frame);
        ASSERT_EQ(anim->m_sequenceSoundCount, 3);
        EXPECT_EQ(anim->m_sequenceSounds[0], CResourceName("STEP1"));
        EXPECT_EQ(anim->m_sequenceSounds[2], CResourceName("STEP3"));
        m_app->m_cMessageQueue.RemoveAll();
    }
    pCreature->m_flags = 0;
}

// Code 16 shows sequence 20, which has a sound frame but no sounds. The names and the pending
// state left by the walk must go, yet the frame 4 of the new sequence is still taken over.
TEST_F(CharacterSequenceTest, ASequenceWithoutSoundClearsTheSoundsOfTheLast)
{
    AnimationData data;
    data.Animation(kId).Sequences({5, 20}).Sounds(5, "STEP1").SoundFrame(5, 2).SoundFrame(20, 4);
    Install(data);
    auto anim = Make(kId);
    anim->SetSequence(11, -1);
    ASSERT_EQ(anim->GetSoundPending(), 1);
    anim->SetSequence(16, -1);
    EXPECT_EQ(anim->GetCurrentSequence(), 20);
    EXPECT_EQ(anim->GetSoundPending(), 0);
    EXPECT_EQ(anim->m_sequenceSoundCount, 0);
    EXPECT_EQ(anim->GetSoundFrame(), 4);
}

// The first list holds the walking frames and the second the running ones. They share no frame, so
// each case must be true for exactly one argument; the argument of IsFootstepFrame picks the list.
TEST_F(CharacterSequenceTest, FootstepFramesFollowTheRunMode)
{
    AnimationData data;
    data.Animation(kId).Sequences({5, 20}).Footsteps({1, 3}, {0, 2});
    Install(data);
    auto anim = Make(kId);
    anim->SetSequence(11, -1);
    struct Case {
        int16_t frame;
        BOOL walk;
        BOOL run;
    };
    for (const Case& c : {Case{0, FALSE, TRUE}, Case{1, TRUE, FALSE}, Case{2, FALSE, TRUE}, Case{3, TRUE, FALSE}}) {
        anim->GetCurrentCell()->SetFrame(c.frame);
        EXPECT_EQ(anim->IsFootstepFrame(FALSE), c.walk) << c.frame;
        EXPECT_EQ(anim->IsFootstepFrame(TRUE), c.run) << c.frame;
    }
}

TEST_F(CharacterSequenceTest, WalkingSoundsByTerrain)
{
    AnimationData data;
    data.Animation(kId).Sequences({20});
    Install(data);
    // Every stem and letter a terrain gives over many draws.
    auto outcomes = [](Character& anim, int16_t terrain) {
        std::set<std::string> seen;
        // The names are drawn at random, so many fixed seeds are tried to collect the whole set
        // while keeping the test repeatable.
        for (unsigned seed = 1; seed < 200; ++seed) {
            crt::srand(seed);
            char* pName = anim.GetWalkingSound(terrain);
            if (pName == nullptr) {
                seen.insert("null");
                continue;
            }
            // The length is limited to 8 so that a name filling all eight characters without a
            // final zero is not read past its end. The array belongs to the caller, hence the
            // delete[] that follows.
            seen.insert(std::string(pName, strnlen(pName, 8)));
            delete[] pName;
        }
        return seen;
    };
    auto anim = Make(kId);
    for (int16_t terrain : {0, 8, 10, 11, 16, -1})
        EXPECT_EQ(outcomes(*anim, terrain), std::set<std::string>{"null"}) << terrain;
    EXPECT_EQ(outcomes(*anim, 7), (std::set<std::string>{"WAL_03", "WAL_03a", "WAL_03b", "WAL_03c"}));
    const std::pair<int16_t, const char*> stems[] = {{1, "WAL_04"}, {15, "WAL_04"}, {2, "WAL_01"}, {6, "WAL_01"},
                                                     {3, "WAL_02"}, {9, "WAL_02"},  {4, "WAL_05"}, {5, "WAL_06"}};
    // The set is sorted and a bare stem comes before the same stem with a letter, "WAL_04" before
    // "WAL_04a". The first element is thus the stem, provided the plain name was drawn at least
    // once.
    for (const auto& [terrain, stem] : stems)
        EXPECT_EQ(*outcomes(*anim, terrain).begin(), stem) << terrain;
    // One animation has footsteps of its own, on any terrain.
    auto special = Make(0x6403);
    // Terrain 0 gives no sound for the ordinary animation above but does here. No section was
    // installed for this id, so the footsteps do not depend on one.
    EXPECT_EQ(outcomes(*special, 0),
              (std::set<std::string>{"WAL_19", "WAL_19a", "WAL_19b", "WAL_19c", "WAL_19d"}));
}

TEST_F(CharacterSequenceTest, TheDaggerRebuildsTheProtagonistFromItsOwnSection)
{
    AnimationData data;
    for (uint16_t id : {uint16_t(0xE031), uint16_t(0xE032), uint16_t(0xE040), uint16_t(0xE051)})
        data.Animation(id).Sequences({20});
    // 0x6031 less the character base: the section "-32719".
    ASSERT_EQ(AnimationData::SectionOf(0x6031), "-32719");
    // Section numbers are the id less 0xE000: 0x6031 is 24625, and 24625 - 57344 = -32719. The
    // stem and scales differ from those of the other sections, so the cell name and the walk scale
    // show which section was read.
    data.Animation(0x6031).Stem(20, "DAGGER").Scales("5", "7");
    data.Animation(0x602F).Stem(20, "AXE");
    Install(data, {{"DAGGERB", CellSheet(9, 2).Bytes()}, {"AXEB", CellSheet(9, 2).Bytes()}});
    struct Case {
        uint16_t id;
        const char* code;
        uint16_t after;   // the id afterwards
        const char* cell;
    };
    const Case cases[] = {
        {0xE032, "DD", 0x6031, "DAGGERB"},
        {0xE032, "AX", 0x602F, "AXEB"},
        // The same look already: nothing is rebuilt.
        {0xE031, "DD", 0xE031, "Q20B"},
        // This look stays for weapons without a look of their own.
        {0xE051, "SW", 0xE051, "Q20B"},
        // Not the protagonist.
        {0xE040, "DD", 0xE040, "Q20B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << " " << c.code);
        auto anim = Make(c.id);
        // Kept only for comparison by address. When the id stays the same, the very same cell must
        // still be current, which shows that nothing was rebuilt.
        CCellImage* pBefore = anim->GetCurrentCell();
        const uint8_t values[12] = {};
        anim->EquipWeapon(CString(c.code), m_colors, 0, values);
        EXPECT_EQ(anim->m_animationId, c.after);
        EXPECT_EQ(CellName(*anim), c.cell);
        if (c.after == c.id)
            EXPECT_EQ(anim->GetCurrentCell(), pBefore);
    }
    auto anim = Make(0xE032);
    const uint8_t values[12] = {};
    anim->EquipWeapon(CString("DD"), m_colors, 0, values);
    EXPECT_DOUBLE_EQ(anim->m_walkScale, 5.0);
    EXPECT_DOUBLE_EQ(anim->GetMoveScale(), 5.0);
}

// The id changes even though no section exists for the new look, and the cells of the old look are
// gone too. The animation must then cope with a null current cell: SetSequence still answers its
// code and no frame counts as a footstep.
TEST_F(CharacterSequenceTest, WithoutItsSectionTheDaggerLeavesTheProtagonistWithoutCells)
{
    AnimationData data;
    data.Animation(0xE032).Sequences({20, 21});
    Install(data);
    auto anim = Make(0xE032);
    const uint8_t values[12] = {};
    anim->EquipWeapon(CString("DD"), m_colors, 0, values);
    EXPECT_EQ(anim->m_animationId, 0x6031);
    EXPECT_EQ(anim->GetCurrentCell(), nullptr);
    for (CCellImage* pCell : anim->m_cells)
        EXPECT_EQ(pCell, nullptr);
    // Sequences still answer their codes, with nothing to show.
    EXPECT_EQ(anim->SetSequence(8, -1), 8);
    EXPECT_EQ(anim->GetCurrentCell(), nullptr);
    EXPECT_FALSE(anim->IsFootstepFrame(FALSE));
}

// The first look is accepted in AR0201 and the second in AR0203, whose name is given in small
// letters to show that case does not matter. The last two cases use areas of the same group, so
// the busy flag and the blocking flag are what hold them back.
TEST_F(CharacterSequenceTest, AppearanceChangesOnlyWhenNothingHoldsThemBack)
{
    AnimationData data;
    data.Animation(0xE032).Sequences({20, 21});
    data.Animation(0xE052).Stem(20, "LOOK1");
    data.Animation(0xE05D).Stem(20, "LOOK2");
    Install(data, {{"LOOK1B", CellSheet(9, 2).Bytes()}, {"LOOK2B", CellSheet(9, 2).Bytes()}});
    struct Case {
        const char* name;
        int32_t kind;
        const char* area;
        bool busy;
        uint8_t blocking;
        uint16_t after;
    };
    const Case cases[] = {
        {"first look", 1, "AR0201", false, 0, 0xE052},
        {"second look", 2, "ar0203", false, 0, 0xE05D},
        {"first look elsewhere", 1, "AR0204", false, 0, 0xE032},
        {"second look elsewhere", 2, "AR0100", false, 0, 0xE032},
        {"busy", 1, "AR0201", true, 0, 0xE032},
        {"blocked", 2, "AR0202", false, 1, 0xE032},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Character* anim = Protagonist(Make(0xE032));
        CGameVariable* pVariable = Appearance(0);
        ASSERT_NE(pVariable, nullptr);
        m_area->resourceName = c.area;
        anim->m_appearanceBusy = c.busy ? 1 : 0;
        m_game->m_blockingFlag = c.blocking;
        anim->SetAppearance(c.kind, FALSE, FALSE);
        EXPECT_EQ(anim->m_animationId, c.after);
        // The variable records the look only when the change took place: 1 or 2 after a success,
        // otherwise still 0.
        EXPECT_EQ(pVariable->m_intValue, c.after == 0xE032 ? 0 : c.kind);
        m_game->m_blockingFlag = 0;
        // The area pointer is cleared while the creature is still registered, then the registry is
        // emptied for the next case, and m_creature is nulled so that TearDown does not touch the
        // old creature.
        m_creature->m_pArea = nullptr;
        m_game->m_objectRegistry.Clear();
        m_creature = nullptr;
    }
}

TEST_F(CharacterSequenceTest, TheNormalLookComesBackThroughTheArmourAndStopsTheProtagonist)
{
    AnimationData data;
    data.Animation(0xE032).Sequences({20, 21});
    data.Animation(0xE05D).Stem(20, "LOOK2");
    Install(data, {{"LOOK2B", CellSheet(9, 2).Bytes()}});
    // The notice of the change back.
    fixtures::TalkTableWriter tlk;
    tlk.AddTexts({{37097, "normal look"}, {40388, "robe kept"}});
    ASSERT_TRUE(tlk.WriteTo(m_dir / "notices.tlk"));
    ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "notices.tlk").c_str()), 0, MaleTalkGender, TRUE));
    Character* anim = Protagonist(Make(0xE032));
    CGameVariable* pVariable = Appearance(0);
    m_area->resourceName = "AR0202";
    // The robe's armour code gives the second look.
    anim->EquipArmor('d', m_colors);
    ASSERT_EQ(anim->m_animationId, 0xE05D);
    EXPECT_EQ(pVariable->m_intValue, 2);
    EXPECT_EQ(CellName(*anim), "LOOK2B");
    // Any other armour takes it back to the look in force, the protagonist
    // stopped and told.
    m_creature->m_curAction.m_id = 3;
    // The action was set to 3 beforehand, so the 0 expected below proves that the change back
    // stopped the creature. In the repeat further down the variable is already 0, and the action
    // must stay 3.
    anim->EquipArmor('1', m_colors);
    EXPECT_EQ(pVariable->m_intValue, 0);
    EXPECT_EQ(m_creature->m_curAction.m_id, 0);
    std::vector<std::string> shown;
    for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;)
        shown.push_back(static_cast<LPCSTR>(m_area->floatingTexts.GetNext(pos)->m_text));
    EXPECT_EQ(shown, std::vector<std::string>{"normal look"});
    // A second time there is nothing to change back.
    m_creature->m_curAction.m_id = 3;
    anim->EquipArmor('1', m_colors);
    EXPECT_EQ(m_creature->m_curAction.m_id, 3);
}

TEST_F(CharacterSequenceTest, TheFirstLookTakesTheDefaultWeaponAndTheRobeGoesToTheInventory)
{
    AnimationData data;
    data.Animation(0xE032).Sequences({20, 21});
    data.Animation(0xE052).Stem(20, "LOOK1");
    Install(data, {{"LOOK1B", CellSheet(9, 2).Bytes()}});
    fixtures::TalkTableWriter tlk;
    tlk.AddTexts({{37097, "normal look"}, {40388, "robe kept"}});
    ASSERT_TRUE(tlk.WriteTo(m_dir / "notices.tlk"));
    ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "notices.tlk").c_str()), 0, MaleTalkGender, TRUE));
    constexpr int kRobeSlot = 8;
    struct Case {
        const char* name;
        BOOL robeCheck;
        bool inventoryFull;
        bool robeMoved;
        const char* notice;   // shown besides the look's own, or null
    };
    const Case cases[] = {
        {"moved", TRUE, false, true, nullptr},
        {"no room", TRUE, true, false, "robe kept"},
        {"not checked", FALSE, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Character* anim = Protagonist(Make(0xE032));
        CGameSpriteEquipment& equipment = m_creature->m_equipment;
        Appearance(0);
        m_area->resourceName = "AR0201";
        // The loop takes each slot by reference, so the deleted item's slot itself becomes null.
        // The case then starts from empty equipment and decides alone which slots are filled.
        for (CItem*& pItem : equipment.m_items) {
            delete pItem;
            pItem = nullptr;
        }
        equipment.m_items[kRobeSlot] = new CItem(CResourceName("CLCK06"), 1, 0, 0, 0, 0);
        // The robe is followed by its address: the same object must turn up in the first inventory
        // slot, or stay in slot 8 if the inventory is full or the check is not asked for.
        CItem* pRobe = equipment.m_items[kRobeSlot];
        if (c.inventoryFull)
            for (int slot = CGameSpriteEquipment::SLOT_FIRST_INVENTORY; slot <= CGameSpriteEquipment::SLOT_LAST_INVENTORY;
                 ++slot)
                equipment.m_items[slot] = new CItem(CResourceName("ROCK"), 1, 0, 0, 0, 0);
        equipment.m_items[43] = new CItem(CResourceName("SWORD"), 1, 0, 0, 0, 0);
        // Selected weapon and ability start away from the values expected later, so the default
        // weapon slot and ability 0 can only come from the change of look.
        equipment.m_selectedWeapon = 43;
        equipment.m_selectedAbility = 1;

        anim->SetAppearance(1, FALSE, c.robeCheck);
        EXPECT_EQ(anim->m_animationId, 0xE052);
        EXPECT_EQ(equipment.m_selectedWeapon, CGameSpriteEquipment::SLOT_DEFAULT_WEAPON);
        EXPECT_EQ(equipment.m_selectedAbility, 0);
        EXPECT_EQ(equipment.m_items[kRobeSlot] == pRobe, !c.robeMoved);
        EXPECT_EQ(equipment.m_items[CGameSpriteEquipment::SLOT_FIRST_INVENTORY] == pRobe, c.robeMoved);
        EXPECT_EQ(anim->m_appearanceBusy, 0u);
        std::vector<std::string> shown;
        for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;) {
            // GetNext moves pos on, so the current position is saved first for RemoveAt. The text
            // is then deleted by hand, and the list is empty when the next case collects its
            // notices.
            const POSITION here = pos;
            CFloatMessage* pText = m_area->floatingTexts.GetNext(pos);
            shown.push_back(static_cast<LPCSTR>(pText->m_text));
            m_area->floatingTexts.RemoveAt(here);
            delete pText;
        }
        EXPECT_EQ(shown, c.notice != nullptr ? std::vector<std::string>{c.notice} : std::vector<std::string>{});
        m_creature->m_pArea = nullptr;
        m_game->m_objectRegistry.Clear();
        m_creature = nullptr;
    }
}

} // namespace
