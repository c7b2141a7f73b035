// The colour-range and colour-effect lists: their marshalled form, appending
// reads, assignment, and applying them to a creature's animation in order.
#include "creature/ccoloreffects.h"

#include "creature/ObjCreature.h"

#include "kelvor/creature/TestAnimationType.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// Entries as comparable values: (range, colour) and (kind, range, colour,
// period).
using Range = std::array<uint32_t, 2>;
using Effect = std::array<uint32_t, 4>;

// An animation type that records the colour calls it is given.
class ColorRecorder : public creaturetest::TestAnimationType {
public:
    // Stores the arguments in the order in which Entries lists an entry's fields, so a recorded
    // call can be compared directly with the list that caused it.
    void SetColorRange(uint8_t nLocation, uint8_t nValue) override { ranges.push_back({nLocation, nValue}); }
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod) override
    {
        effects.push_back({nKind, nLocation, dwColor, nPeriod});
    }
    std::vector<Range> ranges;
    std::vector<Effect> effects;
};

// GetNext returns the entry at pos and moves pos on, which is why the loop has no step of its own.
// The values are copied out, so two lists compare by content and order, not by pointer.
std::vector<Range> Entries(const CColorRangeList& list)
{
    std::vector<Range> entries;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const CColorRangeEntry* p = list.GetNext(pos);
        entries.push_back({p->m_range, p->m_colorIndex});
    }
    return entries;
}

// The same walk for effects, with the fields in the order in which SetColorEffect takes them.
std::vector<Effect> Entries(const CColorEffectList& list)
{
    std::vector<Effect> entries;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const CColorEffectEntry* p = list.GetNext(pos);
        entries.push_back({p->m_kind, p->m_range, p->m_color, p->m_period});
    }
    return entries;
}

TEST(ColorLists, AnEmptyListMarshalsToNothing)
{
    uint8_t dummy = 0;
    // The pointer starts non-null so that the checks show Marshal setting it to null itself.
    uint8_t* pBuffer = &dummy;
    EXPECT_EQ(CColorRangeList().Marshal(pBuffer), 0);
    EXPECT_EQ(pBuffer, nullptr);
    pBuffer = &dummy;
    EXPECT_EQ(CColorEffectList().Marshal(pBuffer), 0);
    EXPECT_EQ(pBuffer, nullptr);

    CColorRangeList ranges;
    // A null buffer is accepted together with a count of 0 and leaves the list empty.
    ranges.Unmarshal(nullptr, 0);
    EXPECT_TRUE(ranges.IsEmpty());
}

TEST(ColorLists, ReadsAppendAfterTheEntriesAlreadyThere)
{
    CColorRangeList ranges;
    ranges.AddTail(new CColorRangeEntry{9, 99});
    // Two bytes for each entry, range then colour, so six bytes make three entries. Range 1 comes
    // twice and both entries stay: reading neither merges nor replaces.
    const uint8_t rangeBytes[] = {1, 10, 2, 20, 1, 30};
    ranges.Unmarshal(rangeBytes, sizeof rangeBytes);
    EXPECT_EQ(Entries(ranges), (std::vector<Range>{{9, 99}, {1, 10}, {2, 20}, {1, 30}}));

    CColorEffectList effects;
    effects.AddTail(new CColorEffectEntry{CColorEffectEntry::KIND_LIGHT, 6, 0x10, 1});
    // Eight bytes for each entry: kind, range, four colour bytes with the lowest first, period and
    // one padding byte. Thus 0x11, 0x22, 0x33, 0x00 reads as 0x332211. The 0xEE padding shows that
    // reading ignores that byte.
    const uint8_t effectBytes[] = {1, 3, 0x11, 0x22, 0x33, 0x00, 30, 0xEE,
                                   0, 4, 0xFF, 0x00, 0x80, 0x00, 1, 0xEE};
    effects.Unmarshal(effectBytes, sizeof effectBytes);
    EXPECT_EQ(Entries(effects), (std::vector<Effect>{{CColorEffectEntry::KIND_LIGHT, 6, 0x10, 1},
                                                     {CColorEffectEntry::KIND_GLOW, 3, 0x332211, 30},
                                                     {CColorEffectEntry::KIND_TINT, 4, 0x8000FF, 1}}));

    // The marshalled form is the plain concatenation, padding written as 0.
    uint8_t* pBuffer = nullptr;
    // Three entries of 8 bytes give 24. Marshal allocates the buffer and the caller must free it
    // as an array, hence the unique_ptr.
    ASSERT_EQ(effects.Marshal(pBuffer), 24);
    std::unique_ptr<uint8_t[]> owned(pBuffer);
    const std::vector<uint8_t> expected = {2, 6, 0x10, 0, 0, 0, 1, 0,   1, 3, 0x11, 0x22, 0x33, 0x00, 30, 0,
                                           0, 4, 0xFF, 0, 0x80, 0, 1, 0};
    EXPECT_EQ(std::vector<uint8_t>(pBuffer, pBuffer + 24), expected);
    uint8_t* pRanges = nullptr;
    ASSERT_EQ(ranges.Marshal(pRanges), 8);
    std::unique_ptr<uint8_t[]> ownedRanges(pRanges);
    EXPECT_EQ(std::vector<uint8_t>(pRanges, pRanges + 8), (std::vector<uint8_t>{9, 99, 1, 10, 2, 20, 1, 30}));
}

TEST(ColorLists, AByteCountOffTheEntrySizeIsAnError)
{
    // The buffer is longer than both counts used, so the exit comes from the count alone: 5 is no
    // multiple of the range entry's 2 bytes, nor 12 of the effect entry's 8. Each call runs in a
    // child process, so its exit doesn't end the test run.
    const uint8_t bytes[16] = {};
    EXPECT_EXIT(CColorRangeList().Unmarshal(bytes, 5), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(CColorEffectList().Unmarshal(bytes, 12), ::testing::ExitedWithCode(3), "");
}

TEST(ColorLists, AssignmentLeavesExactlyTheOthersEntriesAsNewCopies)
{
    CColorRangeList source;
    for (uint8_t i = 1; i <= 3; ++i)
        source.AddTail(new CColorRangeEntry{i, static_cast<uint8_t>(i * 10)});
    CColorRangeList target;
    // These two entries must vanish, since assignment replaces the target's content where
    // Unmarshal adds to it.
    target.AddTail(new CColorRangeEntry{7, 7});
    target.AddTail(new CColorRangeEntry{8, 8});
    target = source;
    EXPECT_EQ(Entries(target), Entries(source));
    // Equal values at different addresses show that the entries were copied and are not shared by
    // the two lists.
    EXPECT_NE(target.GetHead(), source.GetHead());
    target = CColorRangeList();
    EXPECT_TRUE(target.IsEmpty());

    CColorEffectList effects;
    effects.AddTail(new CColorEffectEntry{1, 2, 3, 4});
    CColorEffectList copy;
    copy.AddTail(new CColorEffectEntry{5, 5, 5, 5});
    copy = effects;
    EXPECT_EQ(Entries(copy), Entries(effects));
    EXPECT_NE(copy.GetHead(), effects.GetHead());
}

TEST(ColorLists, ApplyingGivesTheAnimationEveryEntryInOrder)
{
    CGameSprite creature(nullptr, 0);
    // The pointer is replaced by hand, so the animation type already there has to be deleted first
    // or it would leak.
    delete creature.m_animation.m_animationType;
    auto* pAnim = new ColorRecorder;
    creature.m_animation.m_animationType = pAnim;

    CColorRangeList ranges;
    ranges.AddTail(new CColorRangeEntry{2, 40});
    ranges.AddTail(new CColorRangeEntry{2, 41}); // the later one wins
    ranges.AddTail(new CColorRangeEntry{0, 5});
    ranges.Apply(&creature);
    // Both entries for range 2 must reach the animation, in list order; passing on only the last
    // would fail here.
    EXPECT_EQ(pAnim->ranges, Entries(ranges));

    CColorEffectList effects;
    effects.AddTail(new CColorEffectEntry{CColorEffectEntry::KIND_GLOW, 1, 0xFF, 12});
    effects.AddTail(new CColorEffectEntry{CColorEffectEntry::KIND_TINT, 3, 0x40, 1});
    effects.Apply(&creature);
    EXPECT_EQ(pAnim->effects, Entries(effects));
}

TEST(ColorLists, ApplyingWithoutAnAnimationIsAnError)
{
    CGameSprite creature(nullptr, 0);
    delete creature.m_animation.m_animationType;
    // Set to null after the delete so that nothing later meets a freed pointer. The lists applied
    // below are empty, so the animation is checked even when there is no entry to apply.
    creature.m_animation.m_animationType = nullptr;
    EXPECT_EXIT(CColorRangeList().Apply(&creature), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(CColorEffectList().Apply(&creature), ::testing::ExitedWithCode(3), "");
}

} // namespace
