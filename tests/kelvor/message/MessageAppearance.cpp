// Runs of the creature appearance messages.
#include "MessageTestSupport.h"

#include "animation/zvanimation.h"
#include "object/CGameDoor.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Records the colour ranges it is given and its effect resets.
struct RecordingAnimation : CGameAnimationType {
    void SetColorRange(uint8_t nLocation, uint8_t nValue) override
    {
        // The map keeps the latest value for each location and hides repeats, which is why the
        // calls are counted as well.
        ranges[nLocation] = nValue;
        ++calls;
    }
    void ResetColorEffects() override { ++resets; }
    // Only the location and colour are kept; the other two arguments play no part in these tests.
    void SetColorEffect(uint8_t, uint8_t nLocation, uint32_t dwColor, uint8_t) override { effects[nLocation] = dwColor; }
    std::map<int, int> ranges;
    std::map<int, uint32_t> effects;
    int calls = 0;
    int resets = 0;
};

// Gives each test a creature whose animation type is the recorder above, so that what a message
// does to the animation can be read back beside the stored base stats.
class MessageAppearanceTest : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        m_creature = NewCreature();
        // The creature's own type has to be deleted before its pointer is overwritten, or it would
        // be lost. From here on the creature holds the recorder, and m_animation is just a second
        // pointer to it, no longer valid once a message replaces the type.
        delete m_creature->m_animation.m_animationType;
        m_animation = new RecordingAnimation;
        m_creature->m_animation.m_animationType = m_animation;
        // Stores 10 to 17 as the eight colours, so each value tells its range: range 7 is 17.
        // OFS_COLORS counts from an earlier start than m_baseStats does, so the difference of the
        // two offsets gives the index.
        for (int i = 0; i < 8; ++i)
            m_creature->m_baseStats[CGameSprite::OFS_COLORS - CGameSprite::BASE_STATS_OFFSET + i] =
                static_cast<uint8_t>(10 + i);
        m_id = Add(m_creature, 1);
    }
    CGameSprite* m_creature = nullptr;
    RecordingAnimation* m_animation = nullptr;
    int32_t m_id = -1;
};

TEST_F(MessageAppearanceTest, RefreshSetsEightRangesAndSetColorRangeSevenOrOne)
{
    CMessageRefreshColors(m_id, m_id).Run();
    EXPECT_EQ(m_animation->calls, 8);
    EXPECT_EQ(m_animation->ranges[7], 17);
    EXPECT_EQ(m_animation->resets, 1);

    // Counting starts again, so the 7 expected next is the work of the second message alone.
    m_animation->calls = 0;
    const uint8_t colors[7] = {1, 2, 3, 4, 5, 6, 7};
    // With range -1 all seven colours are applied, to the animation and to the stored stats.
    // Stored colour 7 lies past the seven and keeps its 17.
    CMessageSetColorRange(colors, -1, 0, m_id, m_id).Run();
    EXPECT_EQ(m_animation->calls, 7);
    EXPECT_EQ(m_animation->ranges[6], 7);
    EXPECT_EQ(m_creature->m_baseStats[CGameSprite::OFS_COLORS - CGameSprite::BASE_STATS_OFFSET + 6], 7);
    EXPECT_EQ(m_creature->m_baseStats[CGameSprite::OFS_COLORS - CGameSprite::BASE_STATS_OFFSET + 7], 17);

    // One range: the animation only; the stored colours stay.
    CMessageSetColorRange(colors, 2, 0x1F5, m_id, m_id).Run();
    // The value 0x1F5 is cut to its low byte, 0xF5.
    EXPECT_EQ(m_animation->ranges[2], 0xF5);
    // Still the 3 that the seven-colour message stored: index 2 of the array holds 3.
    EXPECT_EQ(m_creature->m_baseStats[CGameSprite::OFS_COLORS - CGameSprite::BASE_STATS_OFFSET + 2], 3);
}

TEST_F(MessageAppearanceTest, SetColorsAppliesBothListsAndDoorsAreLeftAlone)
{
    // Both lists are filled by hand. The entries are not deleted by this test; they are left to
    // the message.
    CMessageSetColors message(nullptr, m_id, m_id);
    CColorRangeEntry* pRange = new CColorRangeEntry;
    pRange->m_range = 4;
    pRange->m_colorIndex = 90;
    message.m_colorRanges.AddTail(pRange);
    CColorEffectEntry* pEffect = new CColorEffectEntry;
    pEffect->m_range = 1;
    pEffect->m_color = 0x123456;
    message.m_colorEffects.AddTail(pEffect);
    message.Run();
    EXPECT_EQ(m_animation->ranges[4], 90);
    EXPECT_EQ(m_animation->effects[1], 0x123456u);

    // A door has no creature animation. These three runs have no expectation and only have to
    // return without treating it as a creature.
    const int32_t door = Add(new CGameDoor, 2);
    CMessageRefreshColors(door, door).Run();
    CMessageSetAnimation(0x6000, door, door).Run();
    CMessageSetDirection(3, door, door).Run();
}

TEST_F(MessageAppearanceTest, AnAnimationChangeOutsideAnyAreaReplacesTheType)
{
    // The recorder is replaced here, so the checks below go through the creature and not through
    // m_animation.
    CMessageSetAnimation(0x6100, m_id, m_id).Run();
    ASSERT_NE(m_creature->m_animation.m_animationType, nullptr);
    // 0x6100 is a clown, which keeps its character part's id, 0xE100.
    EXPECT_NE(dynamic_cast<CGameAnimationTypeClown*>(m_creature->m_animation.m_animationType), nullptr);
    EXPECT_EQ(m_creature->m_animation.m_animationType->m_animationId, 0xE100);
    CMessageSetDirection(9, m_id, m_id).Run();
    EXPECT_EQ(m_creature->m_desiredDirection, 9);
}

} // namespace
