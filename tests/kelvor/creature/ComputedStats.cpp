// The computed statistics record: the reload from a base record, the bonus
// pass and its limits, statistics by id, copies that own their elements, the
// scalar image, and weapon immunities.
#include "creature/CComputedStats.h"

#include "script/CAIObjectType.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A base block (creature-file offsets 8..0x30F) with fields set by file
// offset.
class BaseBlock {
public:
    // Offsets count from the start of the creature file, so 8 is taken off to index the block:
    // 0x14 lands at index 12. An offset below 8 wraps to a huge unsigned index, and at() throws
    // for it as it does for 0x310 and beyond, so a mistyped offset can't write outside the block.
    BaseBlock& Byte(uint32_t nFileOffset, uint8_t v)
    {
        m_bytes.at(nFileOffset - 8) = v;
        return *this;
    }
    // Low byte first, as the file stores it: 0xFFFB at 0x48 puts 0xFB at 0x48 and 0xFF at 0x49.
    BaseBlock& Word(uint32_t nFileOffset, uint16_t v)
    {
        Byte(nFileOffset, static_cast<uint8_t>(v));
        return Byte(nFileOffset + 1, static_cast<uint8_t>(v >> 8));
    }
    // Low word first through Word, so 650 (0x28A) at 0x14 becomes 8A 02 00 00.
    BaseBlock& Long(uint32_t nFileOffset, uint32_t v)
    {
        Word(nFileOffset, static_cast<uint16_t>(v));
        return Word(nFileOffset + 2, static_cast<uint16_t>(v >> 16));
    }
    // Points into the vector, so it is valid only while the block lives. A temporary block passed
    // straight to Reload lasts until that call's full expression ends.
    const uint8_t* Data() const { return m_bytes.data(); }

private:
    // 776 zero bytes; a field that a test doesn't set therefore reads as 0.
    std::vector<uint8_t> m_bytes = std::vector<uint8_t>(0x310 - 8, 0);
};

// Returns a new effect that the caller must hand to an owning list. Only the opcode differs
// between the effects made here, so it is what tells them apart after a copy.
CGameEffect* ImmunityEffect(uint16_t opcode)
{
    CGameEffectRecord record;
    InitEffectRecord(record, opcode, 0, 0, 1, 0);
    return CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1});
}

// A record holding one or more elements in every container.
void FillContainers(CComputedStats& s)
{
    // The number 42 itself is stored in the pointer slot. There is no object behind it, so it must
    // not be dereferenced or deleted, unlike the elements added below with new.
    s.m_projectileImmunities.AddTail(reinterpret_cast<void*>(intptr_t{42}));
    // Two effects with different opcodes, so that a copy can be checked for order as well as for
    // count: 40 at the head, 41 at the tail.
    s.m_effectImmunities.AddTail(ImmunityEffect(40));
    s.m_effectImmunities.AddTail(ImmunityEffect(41));
    s.m_protectionSelectors.AddTail(new CAIObjectType);
    // The last value is the entry's level, read back as 4 after an assignment.
    s.m_weaponImmunities.AddTail(new CWeaponImmunityEntry{1, 2, 3, 4});
    s.m_colorRanges.AddTail(new CColorRangeEntry{1, 20});
    s.m_colorRanges.AddTail(new CColorRangeEntry{2, 30});
    s.m_colorEffects.AddTail(new CColorEffectEntry{CColorEffectEntry::KIND_GLOW, 3, 0xFF00, 1});
    // A flag array rather than a list: it has no elements to free and is checked by index.
    s.m_spellLevelImmunities[4] = 1;
}

TEST(ComputedStats, ReloadTakesTheBaseRecordAndStartsTheRestAfresh)
{
    // Negative values are written as their unsigned bit patterns: the byte 0xF6 is 246, and 246 -
    // 256 gives the -10 expected of the signed field. The 99 at 0x64 lies two bytes before lore,
    // so a lore read from the wrong offset would not give 14.
    const BaseBlock base = BaseBlock()
                               .Long(0x14, 650)
                               .Long(0x18, 12000)
                               .Long(0x1C, 77)
                               .Long(0x20, 0x40)
                               .Word(0x26, 31)
                               .Word(0x28, 0xE032) // a protagonist animation
                               .Word(0x44, 12)
                               .Word(0x48, 0xFFFB) // armour class -5
                               .Byte(0x52, 0xF6)   // THAC0 -10
                               .Byte(0x59, 25)     // fire resistance
                               .Byte(0x64, 99)     // not a statistic
                               .Byte(0x66, 14)     // lore
                               .Byte(0x6D, 0xFE)   // luck -2
                               .Byte(0x83, 60)     // tracking
                               .Byte(0x234, 7)
                               .Byte(0x238, 18)
                               .Byte(0x23E, 9)
                               .Byte(0x240, 11)
                               .Byte(0x241, 6)
                               .Word(0x242, 300)
                               .Long(0x29C, 5000)
                               .Long(0x2A0, 7000);
    // One memorisation entry, put in slot 2. The other slots of the array stay null, and the
    // priest array is passed as nullptr, so one reload covers a given entry, a null entry and a
    // missing array.
    CMemorizationInfo mage3;
    mage3.m_level = 2;
    mage3.m_memorizable = 3;
    mage3.m_memorizedCount = 1;
    CMemorizationInfo* mage[CComputedStats::MAGE_LEVELS] = {};
    mage[2] = &mage3;

    CComputedStats s;
    // The record is filled before the reload, because an empty one couldn't show whether old
    // contents are dropped. The single fields set next fall into two groups: those the reload
    // resets and the two it must leave alone.
    FillContainers(s);
    s.m_disabledButtons[2] = 1;
    s.m_disabledSpellTypes[1] = 1;
    s.m_backstabMultiplier = 3;
    s.m_layOnHandsAmount = 8;
    s.m_held = 1;
    s.m_encumbrance = 2;
    s.m_spellFailureMage = 40;
    s.Reload(base.Data(), mage, nullptr);

    EXPECT_EQ(s.m_xpValue, 650u);
    EXPECT_EQ(s.m_experience, 12000u);
    EXPECT_EQ(s.m_gold, 77u);
    EXPECT_EQ(s.m_stateFlags, 0x40u);
    EXPECT_EQ(s.m_maxHitPoints, 31);
    EXPECT_EQ(s.m_reputation, 12);
    EXPECT_EQ(s.m_armorClass, -5);
    EXPECT_EQ(s.m_thac0, -10);
    EXPECT_EQ(s.m_resistFire, 25);
    EXPECT_EQ(s.m_lore, 14);
    EXPECT_EQ(s.m_luck, -2);
    EXPECT_EQ(s.m_tracking, 60);
    EXPECT_EQ(s.m_level1, 7);
    EXPECT_EQ(s.m_strength, 18);
    EXPECT_EQ(s.m_charisma, 9);
    EXPECT_EQ(s.m_moraleBreak, 11u);
    EXPECT_EQ(s.m_hatedRace, 6);
    EXPECT_EQ(s.m_moraleRecoveryTime, 300u);
    // Follows from the animation word 0xE032; the second reload below, with 0x1200, gives 0.
    EXPECT_EQ(s.m_perClassProgress, 1u);
    EXPECT_EQ(s.m_experienceMage, 5000u);
    EXPECT_EQ(s.m_experienceThief, 7000u);
    // Set afresh.
    EXPECT_EQ(s.m_spellDurationModMage, 100);
    // The fresh value of both duration modifiers is 100, where the failure chance and the other
    // fields of this group start at 0.
    EXPECT_EQ(s.m_spellDurationModPriest, 100);
    EXPECT_EQ(s.m_spellFailureMage, 0);
    EXPECT_EQ(s.m_held, 0u);
    EXPECT_EQ(s.m_encumbrance, 0);
    // Stored by the recomputation after the reload.
    EXPECT_EQ(s.m_backstabMultiplier, 3);
    // Were the reload to reset these two, a value stored earlier would be lost until the
    // recomputation stores it again.
    EXPECT_EQ(s.m_layOnHandsAmount, 8);
    // Containers and flag arrays emptied.
    EXPECT_TRUE(s.m_projectileImmunities.IsEmpty());
    EXPECT_TRUE(s.m_effectImmunities.IsEmpty());
    EXPECT_TRUE(s.m_protectionSelectors.IsEmpty());
    EXPECT_TRUE(s.m_weaponImmunities.IsEmpty());
    EXPECT_TRUE(s.m_colorRanges.IsEmpty());
    EXPECT_TRUE(s.m_colorEffects.IsEmpty());
    EXPECT_EQ(s.m_spellLevelImmunities[4], 0u);
    EXPECT_EQ(s.m_disabledButtons[2], 0u);
    EXPECT_EQ(s.m_disabledSpellTypes[1], 0u);
    // The given entry copied, the missing ones at their defaults.
    EXPECT_EQ(s.m_mageLevelInfo[2].m_memorizable, 3);
    EXPECT_EQ(s.m_mageLevelInfo[2].m_memorizedCount, 1u);
    // Slot 0 was null in the array passed in. A default entry is numbered one above its slot, so
    // slot 0 has level 1 and slot 5 below has level 6.
    EXPECT_EQ(s.m_mageLevelInfo[0].m_level, 1);
    EXPECT_EQ(s.m_priestLevelInfo[5].m_level, 6);

    // Another animation keeps one experience pool.
    s.Reload(BaseBlock().Word(0x28, 0x1200).Data(), nullptr, nullptr);
    // The same record is used again, so the 1 left by the first reload has to be actively written
    // back to 0.
    EXPECT_EQ(s.m_perClassProgress, 0u);
}

TEST(ComputedStats, ReloadWithoutMemorisationEntriesGivesEveryLevelItsDefault)
{
    CComputedStats s;
    // A leftover that the reload must overwrite; without it the loop below could pass on a record
    // that was never touched.
    s.m_mageLevelInfo[4].m_memorizable = 2;
    s.Reload(BaseBlock().Data(), nullptr, nullptr);
    for (int32_t i = 0; i < CComputedStats::MAGE_LEVELS; ++i) {
        // A missing entry still gets its level number, slot index plus one, while its counts are
        // 0.
        EXPECT_EQ(s.m_mageLevelInfo[i].m_level, i + 1);
        EXPECT_EQ(s.m_mageLevelInfo[i].m_memorizable, 0);
        EXPECT_EQ(s.m_mageLevelInfo[i].m_memorizableAfterEffects, 0);
        EXPECT_EQ(s.m_mageLevelInfo[i].m_memorizedCount, 0u);
    }
    for (int32_t i = 0; i < CComputedStats::PRIEST_LEVELS; ++i) {
        EXPECT_EQ(s.m_priestLevelInfo[i].m_level, i + 1);
        EXPECT_EQ(s.m_priestLevelInfo[i].m_memorizable, 0);
    }
}

// One statistic: its id, how the test sets it, the derived value, the bonus
// and what the sum and its limits give.
struct SumCase {
    const char* name;
    // The id given to GetStat, so each row checks the id's mapping to its field as well as the
    // sum.
    int16_t id;
    // Writes the value with a cast to the field's own type. The same function fills both the
    // derived and the bonus record, so a negative bonus for an unsigned field is stored wrapped.
    std::function<void(CComputedStats&, int32_t)> set;
    int32_t base;
    int32_t bonus;
    // What GetStat returns after the sum has been limited, not the plain sum.
    int32_t expected;
};

TEST(ComputedStats, TheBonusPassAddsAtTheFieldsWidthAndHoldsTheLimits)
{
    // Most rows overshoot a limit: strength 3 - 5 = -2 is raised to 1, and 18 + 9 = 27 is cut to
    // 25. Fire resistance gives 150, which no signed byte holds, and must end at 127 rather than
    // turn negative. Reputation is unsigned: -20 is stored as 65516, and with 15 makes 65531, so
    // it ends at the upper limit 200. With 12 and -4 the sum is 65544, which wraps to 8 in 16 bits
    // and is raised to 10. Held, duration and mage experience show plain sums.
    const SumCase cases[] = {
        {"strength", 36, [](CComputedStats& s, int32_t v) { s.m_strength = static_cast<int8_t>(v); }, 3, -5, 1},
        {"strength high", 36, [](CComputedStats& s, int32_t v) { s.m_strength = static_cast<int8_t>(v); }, 18, 9, 25},
        {"fatigue", 30, [](CComputedStats& s, int32_t v) { s.m_fatigue = static_cast<int8_t>(v); }, 0, -3, 0},
        {"fatigue high", 30, [](CComputedStats& s, int32_t v) { s.m_fatigue = static_cast<int8_t>(v); }, 90, 20, 100},
        {"fire resistance", 14, [](CComputedStats& s, int32_t v) { s.m_resistFire = static_cast<int8_t>(v); }, 100, 50,
         127},
        {"cold resistance", 15, [](CComputedStats& s, int32_t v) { s.m_resistCold = static_cast<int8_t>(v); }, 10, -40,
         0},
        {"lore", 25, [](CComputedStats& s, int32_t v) { s.m_lore = static_cast<int8_t>(v); }, 120, 20, 127},
        {"pick pockets", 29, [](CComputedStats& s, int32_t v) { s.m_pickPockets = static_cast<int8_t>(v); }, 120, 20,
         125},
        {"stealth", 27, [](CComputedStats& s, int32_t v) { s.m_stealth = static_cast<int8_t>(v); }, 5, -20, 0},
        {"reputation", 48, [](CComputedStats& s, int32_t v) { s.m_reputation = static_cast<uint16_t>(v); }, 15, -20,
         200},
        {"reputation low", 48, [](CComputedStats& s, int32_t v) { s.m_reputation = static_cast<uint16_t>(v); }, 12, -4,
         10},
        {"maximum hit points", 1, [](CComputedStats& s, int32_t v) { s.m_maxHitPoints = static_cast<uint16_t>(v); }, 0,
         0, 1},
        {"armour class", 2, [](CComputedStats& s, int32_t v) { s.m_armorClass = static_cast<int16_t>(v); }, -8, -5,
         -10},
        {"THAC0", 7, [](CComputedStats& s, int32_t v) { s.m_thac0 = static_cast<int8_t>(v); }, 19, 4, 20},
        {"attacks", 8, [](CComputedStats& s, int32_t v) { s.m_numberOfAttacks = static_cast<uint8_t>(v); }, 9, 3, 10},
        {"save", 9, [](CComputedStats& s, int32_t v) { s.m_saveVsDeath = static_cast<int8_t>(v); }, 2, -4, 0},
        {"luck", 32, [](CComputedStats& s, int32_t v) { s.m_luck = static_cast<int8_t>(v); }, -15, -10, -20},
        {"tracking", 33, [](CComputedStats& s, int32_t v) { s.m_tracking = static_cast<int8_t>(v); }, 0, -1, 0},
        {"level", 34, [](CComputedStats& s, int32_t v) { s.m_level1 = static_cast<uint8_t>(v); }, 120, 10, 127},
        {"morale break", 46, [](CComputedStats& s, int32_t v) { s.m_moraleBreak = static_cast<uint32_t>(v); }, 18, 5,
         20},
        {"spell failure", 51, [](CComputedStats& s, int32_t v) { s.m_spellFailureMage = static_cast<uint8_t>(v); }, 90,
         30, 100},
        {"backstab", 56, [](CComputedStats& s, int32_t v) { s.m_backstabMultiplier = static_cast<int16_t>(v); }, 2, -5,
         0},
        {"held", 58, [](CComputedStats& s, int32_t v) { s.m_held = static_cast<uint32_t>(v); }, 1, 2, 3},
        {"duration", 53, [](CComputedStats& s, int32_t v) { s.m_spellDurationModMage = static_cast<uint8_t>(v); },
         100, 50, 150},
        {"mage experience", 78, [](CComputedStats& s, int32_t v) { s.m_experienceMage = static_cast<uint32_t>(v); },
         1000, 500, 1500},
    };
    for (const SumCase& c : cases) {
        CComputedStats derived;
        CComputedStats bonus;
        // Set before the row's own setter, which replaces it with 0 in the hit point row. There 0
        // + 0 is raised to 1, the least maximum allowed.
        derived.m_maxHitPoints = 10;
        c.set(derived, c.base);
        c.set(bonus, c.bonus);
        // The operator adds and applies the limits in one step; no separate ApplyLimits call is
        // needed.
        derived += bonus;
        EXPECT_EQ(derived.GetStat(c.id), c.expected) << c.name;
    }
}

TEST(ComputedStats, TheBonusPassLeavesTheKeptFieldsAndListsAlone)
{
    CComputedStats derived;
    derived.m_maxHitPoints = 10;
    // Both records get different non-zero values, so adding, overwriting or merging would each
    // show. For the state flags, 0x4 combined with 0x800 would give 0x804 instead of 0x4.
    derived.m_sex = 2;
    derived.m_hatedRace = 7;
    derived.m_stateFlags = 0x4;
    CComputedStats bonus;
    bonus.m_sex = 1;
    bonus.m_hatedRace = 3;
    bonus.m_stateFlags = 0x800;
    // The derived record's own encumbrance is left at its initial 0, so a 2 afterwards could come
    // only from the bonus.
    bonus.m_encumbrance = 2;
    FillContainers(bonus);
    derived += bonus;
    EXPECT_EQ(derived.m_sex, 2);
    EXPECT_EQ(derived.m_hatedRace, 7);
    EXPECT_EQ(derived.m_stateFlags, 0x4u);
    EXPECT_EQ(derived.m_encumbrance, 0);
    // Lists are not merged by the sum; what the bonus record holds has to reach the derived record
    // another way.
    EXPECT_TRUE(derived.m_effectImmunities.IsEmpty());
    EXPECT_TRUE(derived.m_colorRanges.IsEmpty());
}

TEST(ComputedStats, ADeadCreatureKeepsOnlyItsLastingStateBits)
{
    // The bit 0x800 triggers the cut: 0x2C1 lacks it and keeps its 0x1, while 0x801 loses it. With
    // 0x800 set, the bits 0x800, 0x200, 0x80 and 0x40 survive, which together are 0xAC0, as the
    // row with every bit set shows.
    const struct {
        uint32_t before;
        uint32_t after;
    } cases[] = {{0x801, 0x800}, {0x1, 0x1}, {0xFFFFFFFF, 0xAC0}, {0x2C1, 0x2C1}};
    for (const auto& c : cases) {
        CComputedStats s;
        s.m_maxHitPoints = 5;
        s.m_stateFlags = c.before;
        s.ApplyLimits();
        EXPECT_EQ(s.m_stateFlags, c.after) << std::hex << c.before;
    }
}

TEST(ComputedStats, StatisticsByIdExtendByTheFieldsSign)
{
    // Every byte of the scalars non-zero, so an id that should read 0 but
    // reads a field shows.
    uint8_t image[CComputedStats::SCALAR_IMAGE_SIZE];
    std::memset(image, 0x7F, sizeof image);
    CComputedStats s;
    s.UnmarshalScalars(image);
    // These ids have no field behind them and must read 0. Ids 70 and 76, checked next, border the
    // gap from 71 to 75 and do read fields, which pins down both of its ends.
    for (int16_t id : {int16_t{0}, int16_t{-1}, int16_t{71}, int16_t{72}, int16_t{73}, int16_t{74}, int16_t{75},
                       int16_t{80}, int16_t{1000}})
        EXPECT_EQ(s.GetStat(id), 0) << id;
    EXPECT_NE(s.GetStat(70), 0);
    EXPECT_NE(s.GetStat(76), 0);

    // Written directly, without the limits: GetStat reports the field as it stands, so 200 comes
    // back although the bonus pass would cut it to 127. It also shows an unsigned extension, since
    // a signed byte would give -56.
    s.m_level1 = 200;
    s.m_thac0 = static_cast<int8_t>(0xF6);
    s.m_reputation = 0xFFFF;
    s.m_armorClass = -3;
    EXPECT_EQ(s.GetStat(34), 200);
    EXPECT_EQ(s.GetStat(7), -10);
    // As a signed word this would read -1.
    EXPECT_EQ(s.GetStat(48), 0xFFFF);
    EXPECT_EQ(s.GetStat(2), -3);
}

TEST(ComputedStats, AssigningTwiceLeavesOwnCopiesOfExactlyTheOthersElements)
{
    CComputedStats derived;
    FillContainers(derived);
    // One scalar, one level entry and one flag array element, so that the parts outside the lists
    // are checked too.
    derived.m_strength = 17;
    derived.m_mageLevelInfo[3].m_memorizable = 4;
    derived.m_disabledButtons[5] = 1;
    CComputedStats previous;
    // The second assignment meets lists that are already filled. If it appended instead of
    // replacing, there would be 4 effects instead of 2.
    previous = derived;
    previous = derived;

    EXPECT_EQ(previous.m_strength, 17);
    EXPECT_EQ(previous.m_mageLevelInfo[3].m_memorizable, 4);
    EXPECT_EQ(previous.m_disabledButtons[5], 1u);
    EXPECT_EQ(previous.m_spellLevelImmunities[4], 1u);
    EXPECT_EQ(previous.m_projectileImmunities.GetCount(), 1);
    // Fatal checks from here on, because the head and tail elements are dereferenced below.
    ASSERT_EQ(previous.m_effectImmunities.GetCount(), 2);
    ASSERT_EQ(previous.m_protectionSelectors.GetCount(), 1);
    ASSERT_EQ(previous.m_weaponImmunities.GetCount(), 1);
    ASSERT_EQ(previous.m_colorRanges.GetCount(), 2);
    ASSERT_EQ(previous.m_colorEffects.GetCount(), 1);
    // New copies, not the derived record's elements.
    EXPECT_NE(previous.m_effectImmunities.GetHead(), derived.m_effectImmunities.GetHead());
    EXPECT_EQ(previous.m_effectImmunities.GetHead()->opcode, 40);
    EXPECT_EQ(previous.m_effectImmunities.GetTail()->opcode, 41);
    EXPECT_NE(previous.m_protectionSelectors.GetHead(), derived.m_protectionSelectors.GetHead());
    EXPECT_NE(previous.m_weaponImmunities.GetHead(), derived.m_weaponImmunities.GetHead());
    EXPECT_EQ(previous.m_weaponImmunities.GetHead()->m_level, 4u);
    EXPECT_NE(previous.m_colorRanges.GetHead(), derived.m_colorRanges.GetHead());
    EXPECT_EQ(previous.m_colorRanges.GetTail()->m_colorIndex, 30);

    // Clearing the source leaves the copy whole (no shared element is freed
    // twice under ASan).
    derived.Clear();
    // The copied effects must survive the deletion of the source's.
    EXPECT_EQ(previous.m_effectImmunities.GetCount(), 2);
    EXPECT_EQ(derived.m_disabledButtons[5], 1u); // Clear leaves the flag arrays
    // Clear does put the level entries back to their defaults: the 4 in slot 3 becomes 0, and the
    // level is slot index plus one, 4.
    EXPECT_EQ(derived.m_mageLevelInfo[3].m_memorizable, 0);
    EXPECT_EQ(derived.m_mageLevelInfo[3].m_level, 4);
}

TEST(ComputedStats, TheScalarImageHasEachFieldAtItsOffset)
{
    CComputedStats s;
    // Values with differing bytes, so that a wrong byte order shows as well as a wrong offset.
    s.m_stateFlags = 0x11223344;
    s.m_gold = 0xA1B2C3D4;
    s.m_reputation = 0x0102;
    s.m_thac0 = -2;
    s.m_level3 = 9;
    s.m_resistDamageBit21 = -1;
    s.m_animationFormBonus = 0x55667788;
    s.m_experienceThief = 0xCAFEF00D;
    uint8_t* pImage = nullptr;
    int32_t nSize = 0;
    s.MarshalScalars(pImage, nSize);
    // MarshalScalars allocates the image with new[] and leaves it to the caller. It is put under
    // an owner before the first fatal check, which would otherwise leave the test without freeing
    // it.
    std::unique_ptr<uint8_t[]> owned(pImage);
    // The last field, the thief experience, starts at 146 and takes 4 bytes, which ends the image
    // at 150.
    ASSERT_EQ(nSize, 150);
    // Numbers are stored low byte first and negative ones in two's complement, so the THAC0 of -2
    // is 0xFE. The 0 at offset 133 is the padding byte between the signed byte at 132 and the long
    // at 134.
    const struct {
        int offset;
        std::vector<uint8_t> bytes;
    } fields[] = {
        {0, {0x44, 0x33, 0x22, 0x11}}, {62, {0xD4, 0xC3, 0xB2, 0xA1}}, {74, {0x02, 0x01}},
        {16, {0xFE}},                  {45, {9}},                       {132, {0xFF}},
        {133, {0}},                    {134, {0x88, 0x77, 0x66, 0x55}}, {146, {0x0D, 0xF0, 0xFE, 0xCA}},
    };
    for (const auto& f : fields)
        for (size_t i = 0; i < f.bytes.size(); ++i)
            EXPECT_EQ(pImage[f.offset + i], f.bytes[i]) << "offset " << f.offset + i;

    // Read back: every byte but the padding and the three kept fields.
    uint8_t pattern[CComputedStats::SCALAR_IMAGE_SIZE];
    for (int i = 0; i < CComputedStats::SCALAR_IMAGE_SIZE; ++i)
        pattern[i] = static_cast<uint8_t>(i + 1);
    CComputedStats read;
    // Preset to values that the pattern doesn't hold, so that reading over them would show.
    read.m_perClassProgress = 1;
    read.m_experienceMage = 500;
    read.m_experienceThief = 600;
    read.UnmarshalScalars(pattern);
    EXPECT_EQ(read.m_perClassProgress, 1u);
    EXPECT_EQ(read.m_experienceMage, 500u);
    EXPECT_EQ(read.m_experienceThief, 600u);
    uint8_t* pAgain = nullptr;
    read.MarshalScalars(pAgain, nSize);
    std::unique_ptr<uint8_t[]> ownedAgain(pAgain);
    // The three kept fields fill the last 12 bytes, 138 to 149, so the comparison stops before
    // them. The padding at 133 is skipped because it isn't carried through a record: the pattern
    // has 134 there.
    for (int i = 0; i < 138; ++i)
        if (i != 133)
            EXPECT_EQ(pAgain[i], pattern[i]) << "offset " << i;
}

TEST(ComputedStats, WeaponImmunityCoversKindFlagsAndLevelsUpToItsOwn)
{
    CStatEntryList any;
    // A kind of 0 matches weapons of any kind, and a mask of 0 asks about no flag, so only the
    // level limit of 3 decides.
    any.AddTail(new CWeaponImmunityEntry{0, 0, 0, 3});
    for (uint32_t level = 0; level <= 3; ++level)
        EXPECT_TRUE(any.MatchesAny(CWeaponImmunityEntry{5, 0x2, 0, level})) << level;
    // One level above the entry's own is no longer covered.
    EXPECT_FALSE(any.MatchesAny(CWeaponImmunityEntry{5, 0, 0, 4}));

    CStatEntryList masked;
    // Kind 7 only, bit 0x10 must be set and bit 0x2 clear; bit 0x1 is not
    // one the entry can ask about.
    masked.AddTail(new CWeaponImmunityEntry{7, 0x10 | 0x1, 0x10 | 0x2 | 0x1, 10});
    // Bit 0x40 lies outside the entry's mask and is ignored, so the second row matches. 0x12 fails
    // on the set bit 0x2, 0 on the missing 0x10, and the last row on its kind. No weapon here has
    // 0x1, which the entry names, yet two rows match.
    const struct {
        uint16_t key;
        uint32_t flags;
        BOOL matches;
    } cases[] = {{7, 0x10, TRUE}, {7, 0x10 | 0x40, TRUE}, {7, 0x12, FALSE}, {7, 0, FALSE}, {8, 0x10, FALSE}};
    // The queries use level 1, well under the entry's 10, so the level never decides a row.
    for (const auto& c : cases)
        EXPECT_EQ(masked.MatchesAny(CWeaponImmunityEntry{c.key, c.flags, 0, 1}), c.matches) << c.key << " " << c.flags;
}

} // namespace
