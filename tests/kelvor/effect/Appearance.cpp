// Shape, sex, mirror images, name and portrait: what goes into the base
// record and the selectors, which animation is built, how the footprint
// follows the new size, the image count handed on, and how the colour set-up
// of an animation change survives a copy.
#include "kelvor/effect/EffectHarness.h"

#include "animation/ObjAnimation.h"
#include "area/CGameArea.h"

#include <cstring>
#include <memory>
#include <vector>

class AppearanceTest : public EffectHarness {
protected:
    // Monster animations whose built type keeps the id asked for; 0x7100 has
    // a personal space of 5 (the test animation's is 3).
    static constexpr uint16_t kBigMonster = 0x7100;
    static constexpr uint16_t kDog = 0x7400;
    static constexpr uint16_t kTemporary = 0;   // timing mode 0: for its duration

    static std::unique_ptr<CGameEffect> Effect(uint16_t opcode, int32_t param1 = 0, int32_t param2 = 0,
                                               uint16_t timing = CGameEffect::TIMING_PERMANENT)
    {
        return std::unique_ptr<CGameEffect>(Make(Record(opcode, param1, param2, timing, 0)));
    }
    static uint32_t Base32(CGameSprite* pCreature, uint32_t nFileOffset)
    {
        const uint8_t* p = BaseField(pCreature, nFileOffset);
        return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24));
    }
    static uint16_t BuiltId(CGameSprite* pCreature)
    {
        return pCreature->m_animation.m_animationType->m_animationId;
    }
    static void SetGenders(CGameSprite* pCreature, uint8_t gender)
    {
        pCreature->GetAIType().m_gender = gender;
        pCreature->m_baseTypeAI.m_gender = gender;
        pCreature->m_startTypeAI.m_gender = gender;
    }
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

// The factory's object has no colours; a copy has colours only when the
// original has, and then they are its own, never the original's.
TEST_F(AppearanceTest, AnimationChangeColoursOnCopy)
{
    auto pEffect = Effect(CGameEffect::OPCODE_ANIMATION_CHANGE, kDog);
    auto* pChange = dynamic_cast<CGameEffectAnimationChange*>(pEffect.get());
    ASSERT_NE(pChange, nullptr);
    EXPECT_EQ(pChange->colorSetupPtr, nullptr);
    EXPECT_EQ(pChange->colorSetup, CColorSetup());

    std::unique_ptr<CGameEffect> pPlain(pChange->Copy());
    auto* pPlainCopy = dynamic_cast<CGameEffectAnimationChange*>(pPlain.get());
    ASSERT_NE(pPlainCopy, nullptr);
    EXPECT_EQ(pPlainCopy->colorSetupPtr, nullptr);
    EXPECT_EQ(pPlainCopy->param1, kDog);

    pChange->colorSetup.m_levelA = 7;
    pChange->colorSetup.m_rangeColors[3] = 0x1234;
    pChange->colorSetupPtr = &pChange->colorSetup;
    std::unique_ptr<CGameEffect> pColoured(pChange->Copy());
    auto* pColouredCopy = dynamic_cast<CGameEffectAnimationChange*>(pColoured.get());
    ASSERT_NE(pColouredCopy, nullptr);
    EXPECT_EQ(pColouredCopy->colorSetupPtr, &pColouredCopy->colorSetup);
    EXPECT_EQ(pColouredCopy->colorSetup, pChange->colorSetup);
}

// A permanent change writes all 32 bits of param1 but builds from the low 16;
// the footprint leaves with the old size and comes back with the new one; a
// creature standing still is not told to drop a path.
TEST_F(AppearanceTest, PermanentAnimationChange)
{
    const POINT at = {160, 120};
    CGameSprite* pCreature = NewCreatureAt(at);
    ASSERT_NE(pCreature, nullptr);
    SetBase32(pCreature, CGameSprite::OFS_ANIMATION_ID, kDog);
    const POINT twoCellsRight = {at.x + 32, at.y};
    ASSERT_EQ(SearchCount(at), 1);
    ASSERT_EQ(SearchCount(twoCellsRight), 0);
    ClearQueue();

    auto pChange = Effect(CGameEffect::OPCODE_ANIMATION_CHANGE, 0x00030000 | kBigMonster);
    EXPECT_EQ(pChange->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pChange->done, 1);
    EXPECT_EQ(pCreature->m_animationChanged, 1);
    EXPECT_EQ(Base32(pCreature, CGameSprite::OFS_ANIMATION_ID), 0x00030000u | kBigMonster);
    EXPECT_EQ(BuiltId(pCreature), kBigMonster);
    EXPECT_EQ(pCreature->m_animation.GetPersonalSpace(), 5);
    EXPECT_EQ(SearchCount(at), 1);
    EXPECT_EQ(SearchCount(twoCellsRight), 1);
    EXPECT_TRUE(Queued<CMessageClearPath>().empty());
}

// A lasting change leaves the base id alone and stays; a walking creature is
// told to drop its path.
TEST_F(AppearanceTest, LastingAnimationChangeOnAWalkingCreature)
{
    CGameSprite* pCreature = NewCreatureAt({160, 120});
    ASSERT_NE(pCreature, nullptr);
    SetBase32(pCreature, CGameSprite::OFS_ANIMATION_ID, kDog);
    pCreature->m_path = new int32_t[1]{0};
    pCreature->m_pathLength = 1;
    ClearQueue();

    auto pChange = Effect(CGameEffect::OPCODE_ANIMATION_CHANGE, kBigMonster, 0, kTemporary);
    EXPECT_EQ(pChange->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pChange->done, 0);
    EXPECT_EQ(Base32(pCreature, CGameSprite::OFS_ANIMATION_ID), kDog);
    EXPECT_EQ(BuiltId(pCreature), kBigMonster);
    // One from the change itself and one from settling on its point.
    const auto clears = Queued<CMessageClearPath>();
    ASSERT_EQ(clears.size(), 2u);
    for (const CMessageClearPath* pClear : clears)
        EXPECT_EQ(pClear->m_targetId, pCreature->GetId());
}

// Modes 0 (toggle) and 1 (set) on the own and current selectors and on bit
// 0x10 of the base id; the kept selector and the base id change only for a
// permanent effect; any other mode only rebuilds from the base id.
TEST_F(AppearanceTest, SexChange)
{
    struct Case {
        int32_t mode;
        int32_t param1;
        bool permanent;
        uint16_t baseId;
        uint8_t gender;
        uint8_t wantGender;      // own and current selectors
        uint8_t wantKept;        // the kept selector
        uint16_t wantBuilt;
        uint16_t wantBase;
        int32_t wantDone;
    } cases[] = {
        {0, 0, true, kDog, 1, 2, 2, kDog | 0x10, kDog | 0x10, 1},
        {0, 0, true, kDog | 0x10, 2, 1, 1, kDog, kDog, 1},
        {0, 0, true, kDog, 3, 3, 3, kDog | 0x10, kDog | 0x10, 1},
        {0, 0, false, kDog, 1, 2, 1, kDog | 0x10, kDog, 0},
        {1, 2, true, kDog, 1, 2, 2, kDog | 0x10, kDog | 0x10, 1},
        {1, 1, true, kDog | 0x10, 2, 1, 1, kDog, kDog, 1},
        {1, 5, true, kDog | 0x10, 2, 5, 5, kDog | 0x10, kDog | 0x10, 1},
        {1, 2, false, kDog, 1, 2, 1, kDog | 0x10, kDog, 0},
        {4, 2, true, kDog, 1, 1, 1, kDog, kDog, 0},
    };
    for (const Case& c : cases) {
        CGameSprite* pCreature = NewCreatureAt({160, 120});
        ASSERT_NE(pCreature, nullptr);
        SetBase32(pCreature, CGameSprite::OFS_ANIMATION_ID, c.baseId);
        SetGenders(pCreature, c.gender);

        auto pChange = Effect(CGameEffect::OPCODE_SEXCHANGE, c.param1, c.mode,
                              c.permanent ? CGameEffect::TIMING_PERMANENT : kTemporary);
        EXPECT_EQ(pChange->ApplyEffect(pCreature), 1);
        const std::string label = "mode " + std::to_string(c.mode) + " param1 " + std::to_string(c.param1) +
                                  (c.permanent ? " permanent" : " lasting");
        EXPECT_EQ(pCreature->GetAIType().m_gender, c.wantGender) << label;
        EXPECT_EQ(pCreature->m_baseTypeAI.m_gender, c.wantGender) << label;
        EXPECT_EQ(pCreature->m_startTypeAI.m_gender, c.wantKept) << label;
        EXPECT_EQ(BuiltId(pCreature), c.wantBuilt) << label;
        EXPECT_EQ(Base32(pCreature, CGameSprite::OFS_ANIMATION_ID), c.wantBase) << label;
        EXPECT_EQ(pChange->done, c.wantDone) << label;
        EXPECT_EQ(pCreature->m_animationChanged, 1) << label;
    }
}

// A creature standing ready plays the awakening sequence and stands ready
// again in its new shape.
TEST_F(AppearanceTest, SexChangeRestartsTheReadySequence)
{
    CGameSprite* pCreature = NewCreatureAt({160, 120});
    ASSERT_NE(pCreature, nullptr);
    SetBase32(pCreature, CGameSprite::OFS_ANIMATION_ID, kDog);
    pCreature->SetSequence(6);
    ASSERT_EQ(pCreature->m_sequence, 6);

    Effect(CGameEffect::OPCODE_SEXCHANGE)->ApplyEffect(pCreature);
    EXPECT_EQ(pCreature->m_sequence, 6);
    EXPECT_EQ(BuiltId(pCreature), kDog | 0x10);
}

// The image count is level / 3 + 2, at most 8, handed to the creature in an
// effect of opcode 159 with this effect's timing and end.
TEST_F(AppearanceTest, MirrorImageCounts)
{
    const struct {
        uint8_t level;
        int32_t images;
    } cases[] = {{0, 2}, {2, 2}, {3, 3}, {17, 7}, {18, 8}, {20, 8}, {21, 8}, {255, 8}};
    CGameSprite* pCreature = NewCreatureAt({160, 120});
    ASSERT_NE(pCreature, nullptr);
    for (const auto& c : cases) {
        Stats(pCreature).m_level1 = c.level;
        ClearQueue();
        auto pImage = Effect(CGameEffect::OPCODE_MIRROR_IMAGE, 0, 0, 0x1000);
        pImage->duration = 4500;
        EXPECT_EQ(pImage->ApplyEffect(pCreature), 1);
        EXPECT_EQ(pImage->done, 1);
        const auto added = Queued<CMessageAddEffect>();
        ASSERT_EQ(added.size(), 1u) << int(c.level);
        const CGameEffect* pCount = added[0]->m_pEffect;
        ASSERT_NE(pCount, nullptr);
        EXPECT_NE(dynamic_cast<const CGameEffectMirrorImageCount*>(pCount), nullptr);
        EXPECT_EQ(pCount->param1, c.images) << int(c.level);
        EXPECT_EQ(pCount->timing, 0x1000);
        EXPECT_EQ(pCount->duration, 4500u);
        EXPECT_EQ(pCount->sourceId, pCreature->GetId());
        EXPECT_EQ(pCount->targetId, pCreature->GetId());
        EXPECT_EQ(added[0]->m_targetId, pCreature->GetId());
    }
}

// The count shows itself when it differs from what is shown or when the
// creature's visuals must be sent again; it stays while images are left;
// a dead creature ends it without the mirror-image state.
TEST_F(AppearanceTest, MirrorImageCountState)
{
    CGameSprite* pCreature = NewCreatureAt({160, 120});
    ASSERT_NE(pCreature, nullptr);
    const struct {
        int32_t images;
        uint8_t shown;
        int32_t refresh;
        bool posted;
        int32_t done;
    } cases[] = {{3, 0, 0, true, 0}, {3, 3, 0, false, 0}, {3, 3, 1, true, 0}, {0, 1, 0, true, 1}, {0, 0, 0, false, 1}};
    for (const auto& c : cases) {
        Stats(pCreature).m_stateFlags = 0;
        pCreature->m_mirrorImageCount = c.shown;
        pCreature->m_visualRefresh = c.refresh;
        ClearQueue();
        auto pCount = Effect(CGameEffect::OPCODE_MIRROR_IMAGE_COUNT, c.images);
        EXPECT_EQ(pCount->ApplyEffect(pCreature), 1);
        EXPECT_EQ(Stats(pCreature).m_stateFlags & 0x100u, 0x100u);
        EXPECT_EQ(pCount->done, c.done) << c.images << " shown " << int(c.shown);
        const auto states = Queued<CMessageSetVisualState>();
        ASSERT_EQ(states.size(), c.posted ? 1u : 0u) << c.images << " shown " << int(c.shown);
        if (c.posted) {
            EXPECT_EQ(states[0]->m_kind, 3);
            EXPECT_EQ(states[0]->m_value, c.images);
        }
    }

    SetBase32(pCreature, CGameSprite::OFS_STATE_FLAGS, 0x800);
    Stats(pCreature).m_stateFlags = 0;
    pCreature->m_mirrorImageCount = 0;
    ClearQueue();
    auto pCount = Effect(CGameEffect::OPCODE_MIRROR_IMAGE_COUNT, 4);
    EXPECT_EQ(pCount->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pCount->done, 1);
    EXPECT_EQ(Stats(pCreature).m_stateFlags & 0x100u, 0u);
    EXPECT_EQ(QueuedCount(), 0u);
}

// NAME writes the reference; PORTRAIT writes the resource only with param2 0;
// both end at once.
TEST_F(AppearanceTest, NameAndPortrait)
{
    CGameSprite* pCreature = NewCreature();
    ASSERT_NE(pCreature, nullptr);
    auto pName = Effect(CGameEffect::OPCODE_NAME, 0x01020304);
    EXPECT_EQ(pName->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pName->done, 1);
    EXPECT_EQ(Base32(pCreature, CGameSprite::OFS_NAME), 0x01020304u);

    std::memcpy(BaseField(pCreature, CGameSprite::OFS_SMALL_PORTRAIT), "OLDPORT1", 8);
    CGameEffectRecord record = Record(CGameEffect::OPCODE_PORTRAIT, 0, 1);
    std::memcpy(record.resource, "newpic", 6);
    std::unique_ptr<CGameEffect> pOther(Make(record));
    EXPECT_EQ(pOther->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pOther->done, 1);
    EXPECT_EQ(std::memcmp(BaseField(pCreature, CGameSprite::OFS_SMALL_PORTRAIT), "OLDPORT1", 8), 0);

    record.param2 = 0;
    std::unique_ptr<CGameEffect> pPortrait(Make(record));
    EXPECT_EQ(pPortrait->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pPortrait->done, 1);
    EXPECT_EQ(std::memcmp(BaseField(pCreature, CGameSprite::OFS_SMALL_PORTRAIT), "NEWPIC\0\0", 8), 0);
}
