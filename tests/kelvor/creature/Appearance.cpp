// The creature's appearance: the colour set-up read from the base block, the
// colour values and flags items set, the look of the base state bits, and
// the large portrait's expression.
#include "creature/ObjCreature.h"

#include "app/KvUtil.h"

#include "kelvor/area/AreaGameTest.h"
#include "kelvor/creature/TestAnimationType.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using creaturetest::TestAnimationType;

class AppearanceTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        m_creature = std::make_unique<CGameSprite>(nullptr, 0);
        delete m_creature->m_animation.m_animationType;
        m_anim = new TestAnimationType;
        m_creature->m_animation.m_animationType = m_anim;
    }
    void TearDown() override
    {
        m_creature.reset();
        AreaGameTest::TearDown();
    }

    uint8_t& Base(uint32_t nFileOffset) { return m_creature->m_baseStats[nFileOffset - 8]; }
    void Base16(uint32_t nFileOffset, uint16_t v)
    {
        Base(nFileOffset) = static_cast<uint8_t>(v);
        Base(nFileOffset + 1) = static_cast<uint8_t>(v >> 8);
    }
    // Colour entry i: its byte and its colour value.
    void Entry(int i, uint8_t byte, uint16_t value)
    {
        Base(0x2F5 + i) = byte;
        Base16(0x2E4 + 2 * i, value);
    }
    std::vector<uint8_t> BaseBlock() const
    {
        return std::vector<uint8_t>(std::begin(m_creature->m_baseStats), std::end(m_creature->m_baseStats));
    }
    // The sequences the portrait shows over a number of updates.
    std::vector<uint16_t> PortraitSequences(int nUpdates)
    {
        std::vector<uint16_t> seen;
        for (int i = 0; i < nUpdates; ++i) {
            m_creature->UpdatePortrait();
            seen.push_back(m_creature->m_portraitImage.GetSequence());
        }
        return seen;
    }

    std::unique_ptr<CGameSprite> m_creature;
    TestAnimationType* m_anim = nullptr; // owned by the creature's holder
};

TEST_F(AppearanceTest, TheColourSetUpTakesTheInUseEntriesBySlot)
{
    Base(0x2DF) = 9;
    Base(0x2F2) = 5;
    Base(0x2F3) = 9;
    Base(0x2F4) = 3;
    Entry(0, 0x90, 0x0055); // slot 1
    Entry(1, 0xA3, 0x1234); // slot 2, both flags
    Entry(3, 0x30, 0x0777); // not in use
    Entry(4, 0x91, 0x0066); // slot 1 again, first flag: the later entry wins
    Entry(6, 0xD0, 0x0ABC); // slot 5: the seventh entry still counts
    CColorSetup setup;
    setup.m_rangeFlags[6] = 0x7F;
    m_creature->GetColorSetup(setup);

    EXPECT_EQ(Base(0x2DF), 7);
    EXPECT_EQ(setup.m_levelA, 5);
    EXPECT_EQ(setup.m_levelB, 5);
    EXPECT_EQ(Base(0x2F4), 5);
    EXPECT_EQ(setup.m_levelC, 9);
    const uint8_t flags[7] = {0, 0x49, 0x1B, 0, 0, 0x68, 0};
    const uint16_t colors[7] = {0, 0x0066, 0x1234, 0, 0, 0x0ABC, 0};
    for (int slot = 0; slot < 7; ++slot) {
        EXPECT_EQ(setup.m_rangeFlags[slot], flags[slot]) << slot;
        EXPECT_EQ(setup.m_rangeColors[slot], colors[slot]) << slot;
    }

    // A second value above the first stays as it is; a count of 2 leaves the
    // later entries out.
    Base(0x2F4) = 8;
    Base(0x2DF) = 2;
    m_creature->GetColorSetup(setup);
    EXPECT_EQ(setup.m_levelB, 8);
    EXPECT_EQ(setup.m_rangeFlags[1], 0x08);
    EXPECT_EQ(setup.m_rangeColors[1], 0x0055);
    EXPECT_EQ(setup.m_rangeFlags[5], 0);
}

TEST_F(AppearanceTest, ColourValuesAndFlagsOfTheSevenEntries)
{
    Entry(2, 0x80, 0);
    Entry(3, 0x81, 0); // its first flag keeps the second one as it is
    const std::vector<uint8_t> before = BaseBlock();
    m_creature->SetColorValue(7, 0x4321);
    m_creature->SetColorFlag(7, 1);
    m_creature->SetItemColor(0x1111); // the animation has no item colour slot
    EXPECT_EQ(BaseBlock(), before);

    m_creature->SetColorValue(2, 0x4321);
    EXPECT_EQ(Base(0x2E4 + 4), 0x21);
    EXPECT_EQ(Base(0x2E4 + 5), 0x43);
    m_creature->SetColorFlag(2, 5);
    EXPECT_EQ(Base(0x2F5 + 2), 0x82);
    m_creature->SetColorFlag(2, 0);
    EXPECT_EQ(Base(0x2F5 + 2), 0x80);
    m_creature->SetColorFlag(3, 1);
    EXPECT_EQ(Base(0x2F5 + 3), 0x81);
}

TEST_F(AppearanceTest, TheBaseStateBitsGiveTheirLook)
{
    Base(0x20) = 0x80 | 0x40; // stone and frozen
    m_creature->m_animationRunning = TRUE;
    m_creature->ApplyBaseStateLook();
    EXPECT_FALSE(m_creature->m_animationRunning);
    EXPECT_TRUE(m_creature->m_colorRangesChanged);
    const CColorRangeList& ranges = m_creature->GetDerivedStats().m_colorRanges;
    ASSERT_EQ(ranges.GetCount(), 14);
    int i = 0;
    for (POSITION pos = ranges.GetHeadPosition(); pos != nullptr; ++i) {
        const CColorRangeEntry* pEntry = ranges.GetNext(pos);
        EXPECT_EQ(pEntry->m_range, i % 7);
        EXPECT_EQ(pEntry->m_colorIndex, i < 7 ? 72 : 71);
    }

    Base(0x20) = 0;
    Base(0x21) = 0x08; // dead
    m_creature->ApplyBaseStateLook();
    EXPECT_EQ(m_creature->m_sequence, 10);
    EXPECT_EQ(m_anim->sequence, 10);
}

TEST_F(AppearanceTest, ThePortraitFollowsTheCondition)
{
    m_creature->GetDerivedStats().m_maxHitPoints = 100;
    Base16(0x24, 24);
    EXPECT_TRUE(m_creature->UpdatePortrait());
    for (uint16_t sequence : PortraitSequences(2000))
        ASSERT_TRUE(sequence == 4 || sequence == 5) << sequence;

    Base16(0x24, 25);
    for (uint16_t sequence : PortraitSequences(2000))
        ASSERT_TRUE(sequence == 0 || sequence == 1) << sequence;

    // Held, then dead: one sequence each, and the dead one never alternates.
    m_creature->GetDerivedStats().m_held = 1;
    for (uint16_t sequence : PortraitSequences(50))
        ASSERT_EQ(sequence, 6);
    Base(0x21) = 0x08;
    for (uint16_t sequence : PortraitSequences(2000))
        ASSERT_EQ(sequence, 9);
}

} // namespace
