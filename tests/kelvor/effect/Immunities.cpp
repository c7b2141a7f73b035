// The opcodes that fill a creature's immunity and protection lists, the
// plain setters of translucency, magic resistance, to-hit bonus and poison
// resistance, and the dispel.
#include "kelvor/effect/EffectHarness.h"

#include "creature/CComputedStats.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "script/CAIObjectType.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// A step of any kind that only waits to be stopped.
class KindStep : public CEffectStep {
public:
    // The kind is what the dispel looks at when it chooses which steps to stop.
    explicit KindStep(int16_t nKind) { kind = nKind; }
    // Does no work and never acts on a stop request, so the request flag can still be read after
    // the pass.
    int32_t Step(CGameSprite* /*target*/, int32_t /*elapsedTicks*/) override { return 1; }
};

// Byte offset of the base magic resistance, the value from which each evaluation starts its
// computed one.
constexpr uint32_t kOfsResistMagic = 0x05D;
// Far beyond every clock these tests set.
constexpr int32_t kLongAfter = 1000000;

// The tests reach the lists in two ways: ApplyEffects runs a whole evaluation of the creature's
// effect lists, while a direct ApplyEffect call runs one effect alone and leaves the list cleanup
// to the test. TakesHold then asks the question from the other side, whether an arriving effect
// would be let in.
class ImmunityTest : public EffectHarness {
protected:
    // The clock starts at 100, well before the end ticks used below, so effects run out only when
    // a test moves the clock on.
    void SetUp() override
    {
        EffectHarness::SetUp();
        SetClockRunning(true);
        SetClock(100);
        m_creature = NewCreature();
        ASSERT_NE(m_creature, nullptr);
    }

    // A running effect of the timed list that ends at the given tick.
    void AddTimed(uint16_t opcode, int32_t param1, int32_t param2, int32_t endTick = kLongAfter)
    {
        // Appending matters: the pass works through the list from head to tail, and the setter
        // tests depend on which effect comes later. The end tick is an absolute clock value, not a
        // length.
        m_creature->m_effects.AddTail(Make(Record(opcode, param1, param2, CGameEffect::TIMING_RUNNING, endTick)));
    }
    // The immunity test an arriving effect meets (no saving throw).
    int32_t TakesHold(CGameEffect& effect)
    {
        // The six rolls are handed over by address straight from the creature. The result is 1 for
        // an effect that gets through and 0 for one that is refused.
        uint8_t* r = m_creature->m_saveRolls;
        return effect.CheckImmunity(m_creature, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], 1);
    }
    // Builds a fresh effect for each question and deletes it afterwards, so one record can be
    // asked about many times.
    int32_t TakesHold(const CGameEffectRecord& record)
    {
        std::unique_ptr<CGameEffect> effect(Make(record));
        return TakesHold(*effect);
    }

    // Immune in the tests below; a second creature is made where an unprotected one is needed for
    // comparison.
    CGameSprite* m_creature = nullptr;
};

// Compares exact types, so a base class or a sibling returned by the factory or by Copy is caught
// even where a cast would succeed.
TEST_F(ImmunityTest, FactoryBuildsEachClassAndCopiesKeepIt)
{
    const struct {
        uint16_t opcode;
        const std::type_info& type;
    } rows[] = {
        {CGameEffect::OPCODE_DISPELEFFECTS, typeid(CGameEffectDispelEffects)},
        {CGameEffect::OPCODE_TRANSLUCENT, typeid(CGameEffectTranslucent)},
        {CGameEffect::OPCODE_IMMUNITYTOPROJECTILE, typeid(CGameEffectImmunityToProjectile)},
        {CGameEffect::OPCODE_PROTECTIONFROMCREATURE, typeid(CGameEffectProtectionFromCreature)},
        {CGameEffect::OPCODE_IMMUNITYTOEFFECT, typeid(CGameEffectImmunityToEffect)},
        {CGameEffect::OPCODE_IMMUNITYTOSPELLLEVEL, typeid(CGameEffectImmunityToSpellLevel)},
        {CGameEffect::OPCODE_IMMUNITY_TO_WEAPON, typeid(CGameEffectImmunityToWeapon)},
        {CGameEffect::OPCODE_MAGIC_RESISTANCE_BONUS, typeid(CGameEffectMagicResistanceBonus)},
        {CGameEffect::OPCODE_SET_HIT_BONUS, typeid(CGameEffectSetHitBonus)},
        {CGameEffect::OPCODE_IMMUNITY_TO_PORTRAIT_ICON, typeid(CGameEffectImmunityToPortraitIcon)},
        {CGameEffect::OPCODE_POISON_RESISTANCE, typeid(CGameEffectPoisonResistance)},
    };
    for (const auto& row : rows) {
        // The parameters are the same for each row, as the class is chosen by the opcode alone.
        std::unique_ptr<CGameEffect> effect(Make(Record(row.opcode, 4, 2, 0x102)));
        ASSERT_NE(effect, nullptr) << row.opcode;
        // A reference to the object is what lets typeid report the class it was built as; applied
        // to the pointer it would give the pointer's declared type.
        const CGameEffect& built = *effect;
        EXPECT_EQ(typeid(built), row.type) << row.opcode;
        EXPECT_EQ(effect->HasProperty(), 0) << row.opcode;
        // Changed after building, so the copy is taken from an effect that no longer equals what
        // the factory delivers.
        effect->sourceId = 31;
        // The copy is a separate object and needs its own owner.
        std::unique_ptr<CGameEffect> copy(effect->Copy());
        const CGameEffect& copied = *copy;
        EXPECT_EQ(typeid(copied), row.type) << row.opcode;
        EXPECT_TRUE(*copy == *effect) << row.opcode;
    }
}

// Each evaluation rebuilds the list, so an immunity lasts as long as its
// effect: of two for one opcode, the one that outlasts the other keeps the
// immunity alone, and none is left once both have ended.
TEST_F(ImmunityTest, EffectImmunityLastsWhileAnyOfItsEffectsDoes)
{
    const CGameEffectRecord poison = Record(CGameEffect::OPCODE_POISON, 2, 0);
    // The second parameter names the refused opcode. The first of the two effects ends at tick 500
    // and the other at 900, which leaves a stretch with one of them running.
    AddTimed(CGameEffect::OPCODE_IMMUNITYTOEFFECT, 0, CGameEffect::OPCODE_POISON, 500);
    AddTimed(CGameEffect::OPCODE_IMMUNITYTOEFFECT, 0, CGameEffect::OPCODE_POISON, 900);
    // Being in the list is not enough: the immunity starts with the first evaluation that copies
    // it into the computed stats.
    EXPECT_EQ(TakesHold(poison), 1);

    // Evaluated twice on purpose. A list that was added to and not rebuilt would hold 4 entries
    // instead of 2.
    m_creature->ApplyEffects();
    m_creature->ApplyEffects();
    EXPECT_EQ(Stats(m_creature).m_effectImmunities.GetCount(), 2);
    CGameEffect* pEntry = Stats(m_creature).m_effectImmunities.GetHead();
    EXPECT_EQ(pEntry->opcode, CGameEffect::OPCODE_POISON);
    // This flag makes the entry match on the opcode alone, which is why poison with other
    // parameters and another timing is refused below.
    EXPECT_EQ(pEntry->matchOpcode, 1);
    EXPECT_EQ(TakesHold(poison), 0);
    // Every effect of the opcode, whatever its parameters.
    EXPECT_EQ(TakesHold(Record(CGameEffect::OPCODE_POISON, 40, 3, CGameEffect::TIMING_PERMANENT)), 0);
    // The counterpart: an opcode that is not listed still gets through.
    EXPECT_EQ(TakesHold(Record(CGameEffect::OPCODE_HEAL, 2, 0)), 1);

    // Tick 600 lies past the end of the first effect and before that of the second. The pass drops
    // the ended effect from the timed list and builds one entry from the other.
    SetClock(600);
    m_creature->ApplyEffects();
    EXPECT_EQ(m_creature->m_effects.GetCount(), 1);
    EXPECT_EQ(Stats(m_creature).m_effectImmunities.GetCount(), 1);
    EXPECT_EQ(TakesHold(poison), 0);

    // Past both ends. Even so the entry goes only with the next evaluation, since that is what
    // rebuilds the list.
    SetClock(1000);
    m_creature->ApplyEffects();
    EXPECT_TRUE(Stats(m_creature).m_effectImmunities.IsEmpty());
    EXPECT_EQ(TakesHold(poison), 1);
}

// An opcode the factory builds nothing for gives no entry, also one whose
// low 16 bits would name an opcode with a class.
TEST_F(ImmunityTest, EffectImmunityToAnOpcodeWithoutClassAddsNothing)
{
    // The last value is poison with bit 16 set. Cut down to 16 bits it would become the poison
    // opcode and grant a real immunity, so the parameter has to be tested at full width.
    for (int32_t opcode : {61, 180, 213, -1, 0x10000 + CGameEffect::OPCODE_POISON}) {
        // A direct ApplyEffect call does not clear the list, so each opcode starts from an empty
        // one here.
        Stats(m_creature).m_effectImmunities.Clear();
        std::unique_ptr<CGameEffect> effect(Make(Record(CGameEffect::OPCODE_IMMUNITYTOEFFECT, 0, opcode)));
        EXPECT_EQ(effect->ApplyEffect(m_creature), 1);
        EXPECT_TRUE(Stats(m_creature).m_effectImmunities.IsEmpty()) << opcode;
        // The effect does not end itself although it had nothing to add.
        EXPECT_EQ(effect->done, 0);
    }
    EXPECT_EQ(TakesHold(Record(CGameEffect::OPCODE_POISON, 2, 0)), 1);
}

// The portrait-icon immunity refuses that icon only; an effect immunity to
// the icon opcode refuses all of them.
TEST_F(ImmunityTest, PortraitIconImmunityRefusesOneIcon)
{
    const struct {
        uint16_t immunityOpcode;
        int32_t iconsRefused[3];   // of icons 4, 5, 6
    } cases[] = {
        {CGameEffect::OPCODE_IMMUNITY_TO_PORTRAIT_ICON, {0, 1, 0}},
        {CGameEffect::OPCODE_IMMUNITYTOEFFECT, {1, 1, 1}},
    };
    // Both kinds of immunity land in the same list as one entry each. What differs is how much the
    // entry compares: the icon number as well, or the opcode alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.immunityOpcode);
        m_creature->m_effects.Clear();
        // The parameter means an opcode for one immunity and an icon number for the other, so it
        // has to be chosen for each case.
        const int32_t param2 = c.immunityOpcode == CGameEffect::OPCODE_IMMUNITYTOEFFECT
                                   ? CGameEffect::OPCODE_PORTRAITICON
                                   : 5;
        AddTimed(c.immunityOpcode, 0, param2);
        m_creature->ApplyEffects();
        ASSERT_EQ(Stats(m_creature).m_effectImmunities.GetCount(), 1);
        // The table says what is refused and the check says what gets through, hence the 1 minus:
        // icon 5 is refused, so 1 - 1 = 0.
        for (int32_t icon = 4; icon <= 6; ++icon)
            EXPECT_EQ(TakesHold(Record(CGameEffect::OPCODE_PORTRAITICON, 0, icon)), 1 - c.iconsRefused[icon - 4])
                << icon;
        // Same second parameter as the refused icon but another opcode. It gets through, so the
        // number alone is not what the entry matches.
        EXPECT_EQ(TakesHold(Record(CGameEffect::OPCODE_DISPLAYSTRING, 0, 5)), 1);
    }
}

TEST_F(ImmunityTest, SpellLevelImmunityRefusesThatLevelOnly)
{
    // Levels 3, 0 and 9 are inside the table, with both of its ends among them. 10 and -1 must not
    // write outside it, and 0x103 may set no flag beyond the one that 3 has already set.
    for (int32_t level : {3, 0, 9, 10, -1, 0x103}) {
        std::unique_ptr<CGameEffect> effect(Make(Record(CGameEffect::OPCODE_IMMUNITYTOSPELLLEVEL, level, 0)));
        EXPECT_EQ(effect->ApplyEffect(m_creature), 1);
        EXPECT_EQ(effect->done, 0);
    }
    const uint32_t* flags = Stats(m_creature).m_spellLevelImmunities;
    // Comparing the whole table also shows that no neighbouring flag was touched: flags 0, 3 and 9
    // are set out of ten.
    EXPECT_EQ(std::vector<uint32_t>(flags, flags + CComputedStats::SPELL_LEVELS),
              (std::vector<uint32_t>{1, 0, 0, 1, 0, 0, 0, 0, 0, 1}));

    CGameEffectRecord spell = Record(CGameEffect::OPCODE_HEAL, 2, 0);
    // The level of an arriving effect is its power. Power 0 is refused like the others once flag 0
    // is set.
    for (uint8_t power : {0, 3, 9}) {
        spell.power = power;
        EXPECT_EQ(TakesHold(spell), 0) << int(power);
    }
    // Power 4 lies next to the refused 3, so a test for a range instead of one level would fail
    // here.
    spell.power = 4;
    EXPECT_EQ(TakesHold(spell), 1);
}

// A projectile of the listed type delivers nothing to the immune creature,
// and its effects to anybody else.
TEST_F(ImmunityTest, ProjectileImmunityKeepsThatProjectilesEffectsAway)
{
    CGameSprite* pOther = NewCreature();
    ASSERT_NE(pOther, nullptr);
    AddTimed(CGameEffect::OPCODE_IMMUNITYTOPROJECTILE, 0, 37);
    AddTimed(CGameEffect::OPCODE_IMMUNITYTOPROJECTILE, 0, 2);
    m_creature->ApplyEffects();
    std::vector<uintptr_t> listed;
    // The list holds the type numbers themselves in its pointer slots. They are turned back into
    // integers and must never be dereferenced.
    CPtrList& types = Stats(m_creature).m_projectileImmunities;
    for (POSITION pos = types.GetHeadPosition(); pos != nullptr;)
        listed.push_back(reinterpret_cast<uintptr_t>(types.GetNext(pos)));
    // The entries follow the order in which the effects were evaluated, not their numeric order.
    EXPECT_EQ(listed, (std::vector<uintptr_t>{37, 2}));

    // Each row changes one thing against the first: the neighbouring type 36 gets through to the
    // immune creature, and type 37 gets through to the other one.
    const struct {
        CGameSprite* target;
        uint16_t type;
        bool delivered;
    } cases[] = {
        {m_creature, 37, false},
        {m_creature, 36, true},
        {pOther, 37, true},
    };
    for (const auto& c : cases) {
        // The immune creature already carries its two immunity effects, so the check uses the
        // difference and not the count.
        const int32_t before = static_cast<int32_t>(c.target->m_effects.GetCount());
        CProjectile projectile;
        projectile.m_projectileIndex = c.type;
        projectile.SetTargetId(c.target->GetId());
        // A permanent effect stays in the target's list after delivery and can be counted there.
        projectile.m_effectList.AddTail(MakeFunction(Record(200, 0, 0, CGameEffect::TIMING_PERMANENT)));
        projectile.DeliverEffects();
        // The projectile gives up its effects in either case, so a refused effect does not remain
        // for a later delivery.
        EXPECT_TRUE(projectile.m_effectList.IsEmpty());
        EXPECT_EQ(static_cast<int32_t>(c.target->m_effects.GetCount()) - before, c.delivered ? 1 : 0)
            << c.target->GetId() << " " << c.type;
    }
}

// The selector names one byte by param2; any other param2 leaves it empty,
// and the empty selector stands for every searcher.
TEST_F(ImmunityTest, CreatureProtectionSelectorByParam2)
{
    // The two searchers differ in each of their seven bytes, so a selector that sets any single
    // byte tells them apart.
    CAIObjectType searcher(2, 1, 5, 3, 7, 1, 0x11);
    CAIObjectType otherSearcher(4, 2, 6, 4, 8, 2, 0x22);
    const struct {
        int32_t param2;
        uint8_t CAIObjectType::*byte;   // null: no byte set
        bool stopsOther;
    } cases[] = {
        {2, &CAIObjectType::m_allegiance, false}, {3, &CAIObjectType::m_general, false},
        {4, &CAIObjectType::m_race, false},       {5, &CAIObjectType::m_class, false},
        {6, &CAIObjectType::m_specific, false},   {7, &CAIObjectType::m_gender, false},
        {8, &CAIObjectType::m_alignment, false},  {0, nullptr, true},
        {9, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param2);
        Stats(m_creature).m_protectionSelectors.Clear();
        // With a byte to set, bit 8 is added to show that just the low byte is kept: 0x100 | 5 is
        // stored as 5. Without one, 0x77 occurs in neither searcher, so storing it anywhere would
        // make the match fail.
        const int32_t param1 = c.byte != nullptr ? 0x100 | searcher.*c.byte : 0x77;
        std::unique_ptr<CGameEffect> effect(Make(Record(CGameEffect::OPCODE_PROTECTIONFROMCREATURE, param1, c.param2)));
        EXPECT_EQ(effect->ApplyEffect(m_creature), 1);
        EXPECT_EQ(effect->done, 0);
        CObjectSelectorList& selectors = Stats(m_creature).m_protectionSelectors;
        ASSERT_EQ(selectors.GetCount(), 1);
        // A default object has no byte set. Adding the one expected byte and comparing whole
        // objects also shows that the others stayed unset.
        CAIObjectType expected;
        if (c.byte != nullptr)
            expected.*c.byte = searcher.*c.byte;
        EXPECT_TRUE(selectors.GetHead()->IsSameType(expected));
        EXPECT_EQ(selectors.GetHead()->m_instanceId, -1);
        EXPECT_TRUE(selectors.MatchesAny(searcher));
        // A selector for one byte of the first searcher lets the second through. The empty one
        // stops both, as an unset byte matches whatever it is compared with.
        EXPECT_EQ(selectors.MatchesAny(otherSearcher) != FALSE, c.stopsOther);
    }
}

// The dispel run from the timed list: the other timed effects go, of the
// equipment's only the dispellable ones; steps of kinds 2, 6, 7, 8 and 10
// are asked to stop; attached visuals finish except those of groups 8 and
// 10; the colours are set up again at the next state pass.
TEST_F(ImmunityTest, DispelStripsTheCreature)
{
    // Must outlive the evaluation, because the callbacks below write to it through a reference.
    // The name is captured by value, so it stays valid after the helper has returned.
    std::vector<std::string> ran;
    auto noting = [&ran](const char* name) {
        return [&ran, name](efftest::FunctionEffect&, CGameSprite*) {
            ran.push_back(name);
            return 1;
        };
    };
    // One effect is placed on either side of the dispel. The first runs before it is removed; the
    // second is removed before its turn and so never reports.
    m_creature->m_effects.AddTail(MakeFunction(Record(200, 1), noting("timed before")));
    m_creature->m_effects.AddTail(Make(Record(CGameEffect::OPCODE_DISPELEFFECTS)));
    m_creature->m_effects.AddTail(MakeFunction(Record(200, 2), noting("timed after")));
    const uint16_t kEquipped = CGameEffect::TIMING_WHILE_EQUIPPED;
    // The two equipped effects differ in the dispellable bit, which alone decides whether an
    // item's effect can be stripped.
    m_creature->m_equippedEffects.AddTail(
        MakeFunction(Record(200, 3, 0, kEquipped | CGameEffect::TIMING_DISPELLABLE), noting("dispellable")));
    m_creature->m_equippedEffects.AddTail(MakeFunction(Record(200, 4, 0, kEquipped), noting("kept")));

    std::vector<KindStep*> steps;
    // Kinds 2 to 11 include neighbours of each kind to be stopped, so a comparison by range would
    // show up in the result.
    for (int16_t kind = 2; kind <= 11; ++kind) {
        // The creature's timer list receives the step, and the test keeps the bare pointer to read
        // the request afterwards.
        steps.push_back(new KindStep(kind));
        m_creature->m_effectTimers.AddTail(steps.back());
    }

    // The fifth argument is the group the dispel looks at. Besides the two spared groups there are
    // an ordinary one, one with a fade step, one with no group and a cell of the plain base class.
    auto* pPlain = new CSpellVisualCellOffset(CResourceName("SPA"), 0, 0, 0, 0, 0);
    auto* pFading = new CSpellVisualCellOffset(CResourceName("SPB"), 0, 0, 0, 3, 0);
    // A visual with a fade step is expected to start fading and not to finish at once.
    pFading->fadeStep = 4;
    auto* pGroup8 = new CSpellVisualCellOffset(CResourceName("SPC"), 0, 0, 0, 8, 0);
    auto* pGroup10 = new CSpellVisualCellOffset(CResourceName("SPD"), 0, 0, 0, 10, 0);
    auto* pNoGroup = new CSpellVisualCellOffset(CResourceName("SPE"), 0, 0, 0, CSpellVisualCellOffset::NO_KIND, 0);
    auto* pCell = new CSpellVisualCell(CResourceName("SPF"), 1, 0, 0, 0, 0);
    for (CSpellVisualCell* pVisual : std::vector<CSpellVisualCell*>{pPlain, pFading, pGroup8, pGroup10, pNoGroup, pCell})
        ASSERT_GE(m_creature->AttachVisualEffect(pVisual), 0);
    // Cleared first, so that finding them set afterwards can be put down to the pass.
    m_creature->m_colorEffectsChanged = FALSE;
    m_creature->m_colorRangesChanged = FALSE;

    m_creature->ApplyEffects();

    // Equipped effects are run before the timed list. That is why the dispellable one still
    // reports: it has had its turn by the time the dispel removes it.
    EXPECT_EQ(ran, (std::vector<std::string>{"dispellable", "kept", "timed before"}));
    // The dispel itself is gone as well, so the next pass does not dispel again.
    EXPECT_TRUE(m_creature->m_effects.IsEmpty());
    ASSERT_EQ(m_creature->m_equippedEffects.GetCount(), 1);
    EXPECT_EQ(m_creature->m_equippedEffects.GetHead()->param1, 4);

    std::vector<int16_t> stopped;
    for (KindStep* pStep : steps)
        if (pStep->stopRequested != 0)
            stopped.push_back(pStep->kind);
    // Steps are asked to stop and stay in place; ending is left to the step itself.
    EXPECT_EQ(stopped, (std::vector<int16_t>{2, 6, 7, 8, 10}));

    EXPECT_EQ(pPlain->finished, 1);
    EXPECT_EQ(pFading->fading, 1);
    // Still unfinished here, because the fade has to run before the visual may end.
    EXPECT_EQ(pFading->finished, 0);
    EXPECT_EQ(pGroup8->finished, 0);
    EXPECT_EQ(pGroup10->finished, 0);
    EXPECT_EQ(pGroup8->m_visible, 1);
    EXPECT_EQ(pGroup10->m_visible, 1);
    // Having no group does not protect a visual; the exception covers groups 8 and 10 and nothing
    // else in this test.
    EXPECT_EQ(pNoGroup->finished, 1);
    // The plain cell is hidden instead, which is what its visible flag shows.
    EXPECT_EQ(pCell->m_visible, 0);
    EXPECT_NE(m_creature->m_colorEffectsChanged, FALSE);
    EXPECT_NE(m_creature->m_colorRangesChanged, FALSE);
}

// Applied on its own (outside a pass) it clears the whole timed list.
TEST_F(ImmunityTest, DispelOutsideAPassClearsEveryTimedEffect)
{
    AddTimed(CGameEffect::OPCODE_IMMUNITYTOPROJECTILE, 0, 3);
    AddTimed(CGameEffect::OPCODE_TRANSLUCENT, 9, 0);
    // Timing 0x102 combines the equipped and the dispellable bit, so this effect is expected to go
    // too.
    m_creature->m_equippedEffects.AddTail(Make(Record(CGameEffect::OPCODE_TRANSLUCENT, 9, 0, 0x102)));
    // The dispel is held by the test and is not in the list it clears, so it can be read after it
    // has run.
    std::unique_ptr<CGameEffect> dispel(Make(Record(CGameEffect::OPCODE_DISPELEFFECTS)));
    EXPECT_EQ(dispel->ApplyEffect(m_creature), 1);
    EXPECT_EQ(dispel->done, 1);
    EXPECT_TRUE(m_creature->m_effects.IsEmpty());
    EXPECT_TRUE(m_creature->m_equippedEffects.IsEmpty());
}

// The weapon-immunity rows against weapons of item type 5 (the entry takes
// any type), with the item flags and enchantment given.
TEST_F(ImmunityTest, WeaponImmunityRowsStopTheirWeapons)
{
    // The second parameter picks the row. Row 0 stops enchantments up to the first parameter, so
    // with 2 a weapon of 2 is stopped and one of 3 is not. Rows 1 and 2 go by flag 0x40 being set
    // or clear, rows 3 and 4 do so with 0x100, and rows 10 and 11 with 0x200. Row 5 wants
    // enchantment 0, and flag 0x100 rules it out.
    const struct {
        int32_t param2;
        int32_t param1;
        uint32_t weaponFlags;
        uint32_t enchantment;
        bool stopped;
    } cases[] = {
        {0, 2, 0, 0, true},         {0, 2, 0, 2, true},          {0, 2, 0, 3, false},
        {0, 2, 0x100, 1, true},     {1, 0, 0x40, 9, true},       {1, 0, 0, 0, false},
        {2, 0, 0, 9, true},         {2, 0, 0x40, 0, false},      {3, 0, 0x101, 4, true},
        {3, 0, 0x1, 4, false},      {4, 0, 0x40, 4, true},       {4, 0, 0x100, 0, false},
        {5, 0, 0, 0, true},         {5, 0, 0, 1, false},         {5, 0, 0x100, 0, false},
        {6, 0, 0x2, 3, true},       {7, 0, 0x2, 0, false},       {8, 0, 0x10, 0, true},
        {9, 0, 0x10, 0, false},     {10, 0, 0x200, 0, true},     {11, 0, 0x200, 0, false},
        {11, 0, 0x1, 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.param2) + "/" + std::to_string(c.weaponFlags) + "/" +
                     std::to_string(c.enchantment));
        // Emptied for each case, or an entry from an earlier row could stop the weapon in place of
        // the one under test.
        Stats(m_creature).m_weaponImmunities.Clear();
        std::unique_ptr<CGameEffect> effect(Make(Record(CGameEffect::OPCODE_IMMUNITY_TO_WEAPON, c.param1, c.param2)));
        EXPECT_EQ(effect->ApplyEffect(m_creature), 1);
        EXPECT_EQ(effect->done, 0);
        ASSERT_EQ(Stats(m_creature).m_weaponImmunities.GetCount(), 1);
        // Key 0 in an entry stands for any item type, which is why the weapon below, with key 5,
        // can match at all.
        EXPECT_EQ(Stats(m_creature).m_weaponImmunities.GetHead()->m_key, 0);
        CWeaponImmunityEntry weapon;
        weapon.m_key = 5;
        weapon.m_flags = c.weaponFlags;
        weapon.m_level = c.enchantment;
        // The weapon is described by the same kind of record as the entry, and the list compares
        // the two.
        EXPECT_EQ(Stats(m_creature).m_weaponImmunities.MatchesAny(weapon) != FALSE, c.stopped);
    }
}

// Entries stay one per effect across evaluations; two effects stop what
// either stops; a row beyond the table adds nothing.
TEST_F(ImmunityTest, WeaponImmunityEntriesPerEvaluation)
{
    AddTimed(CGameEffect::OPCODE_IMMUNITY_TO_WEAPON, 1, 0);
    AddTimed(CGameEffect::OPCODE_IMMUNITY_TO_WEAPON, 0, 1);
    // Rows 12 and -1 lie just outside the table on either side. They must not be used as an index
    // and leave no entry.
    AddTimed(CGameEffect::OPCODE_IMMUNITY_TO_WEAPON, 0, 12);
    AddTimed(CGameEffect::OPCODE_IMMUNITY_TO_WEAPON, 0, -1);
    m_creature->ApplyEffects();
    m_creature->ApplyEffects();
    // The two effects without a row stay in the timed list all the same; they merely contribute
    // nothing, which gives 4 effects and 2 entries.
    EXPECT_EQ(m_creature->m_effects.GetCount(), 4);
    const CStatEntryList& entries = Stats(m_creature).m_weaponImmunities;
    EXPECT_EQ(entries.GetCount(), 2);

    CWeaponImmunityEntry weapon;
    weapon.m_level = 1;
    // Enchantment 1 is within the limit of the first entry.
    EXPECT_TRUE(entries.MatchesAny(weapon));
    weapon.m_level = 5;
    // Enchantment 5 is above that limit and the weapon lacks flag 0x40, so neither entry applies.
    EXPECT_FALSE(entries.MatchesAny(weapon));
    weapon.m_flags = 0x40;
    // The flag alone is now enough for the second entry, although the enchantment is still too
    // high for the first.
    EXPECT_TRUE(entries.MatchesAny(weapon));
}

// Each setter writes the low byte of param1 at every evaluation: the
// magic-resistance add stacks (wrapping in its byte) on the base value, a
// set takes the place of what came before, and of two sets the later in
// list order wins.
TEST_F(ImmunityTest, PlainSettersWriteTheComputedValue)
{
    const uint16_t kMagic = CGameEffect::OPCODE_MAGIC_RESISTANCE_BONUS;
    // Worked through: 10 + 20 + 0x30 = 78 keeps the low byte of 0x130; 100 + 200 = 300 wraps to
    // 44; a set to 50 discards the base of 10 before 5 is added; and the third effect with 2 as
    // second parameter neither adds nor sets, so 70 stands. 0x1FE is cut to 254 and 0x3C0 to 0xC0.
    const struct {
        const char* name;
        uint8_t baseResistance;
        std::vector<std::vector<int32_t>> effects;   // opcode, param1, param2
        int32_t resistMagic;
        int32_t hitBonus;
        int32_t resistPoison;
        int32_t translucency;
    } cases[] = {
        {"adds stack", 10, {{kMagic, 20, 0}, {kMagic, 0x130, 0}}, 78, 0, 0, 0},
        {"add wraps", 100, {{kMagic, 200, 0}}, 44, 0, 0, 0},
        {"set then add", 10, {{kMagic, 50, 1}, {kMagic, 5, 0}}, 55, 0, 0, 0},
        {"last set wins", 10, {{kMagic, 50, 1}, {kMagic, 70, 1}, {kMagic, 90, 2}}, 70, 0, 0, 0},
        {"hit bonus and poison", 0,
         {{CGameEffect::OPCODE_SET_HIT_BONUS, 3, 0},
          {CGameEffect::OPCODE_SET_HIT_BONUS, 0x1FE, 0},
          {CGameEffect::OPCODE_POISON_RESISTANCE, 80, 0},
          {CGameEffect::OPCODE_POISON_RESISTANCE, 25, 0}},
         0, 254, 25, 0},
        {"translucency", 0, {{CGameEffect::OPCODE_TRANSLUCENT, 0x3C0, 1}}, 0, 0, 0, 0xC0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_creature->m_effects.Clear();
        // The base value is written again for each case, as it is what the adds start from.
        SetBase8(m_creature, kOfsResistMagic, c.baseResistance);
        for (const auto& e : c.effects)
            AddTimed(static_cast<uint16_t>(e[0]), e[1], e[2]);
        // The second pass must give the same numbers. If the computed values were not reset from
        // the base first, the adds would be counted twice and 78 would become 146.
        for (int pass = 0; pass < 2; ++pass) {
            m_creature->ApplyEffects();
            EXPECT_EQ(Stats(m_creature).m_resistMagic, c.resistMagic);
            EXPECT_EQ(Stats(m_creature).m_missileThac0Bonus, c.hitBonus);
            EXPECT_EQ(Stats(m_creature).m_resistDamageBit21, c.resistPoison);
            EXPECT_EQ(Stats(m_creature).m_translucency, c.translucency);
        }
        // None of the setters finishes after running; each stays in the list to be applied again
        // at the next evaluation.
        EXPECT_EQ(m_creature->m_effects.GetCount(), static_cast<int>(c.effects.size()));
    }
}

} // namespace
