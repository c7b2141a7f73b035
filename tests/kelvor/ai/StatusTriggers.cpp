// The creature's own status triggers: its saved counters, talk count,
// control lock, saved location, memorised spells, the sight test of a
// selector that names no object, and the weapon in hand.
#include "creature/ObjCreature.h"

#include "game/CItem.h"
#include "script/CScriptAction.h"

#include "kelvor/area/AreaGameTest.h"

#include "fixtures/GameFormatWriter.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

using fixtures::AbilityFileWriter;

// A spell file of that type (1 wizard, 2 priest, 4 innate) and level.
std::string SpellOf(uint16_t nType, uint16_t nLevel)
{
    AbilityFileWriter::SpellHeader header;
    header.spellType = nType;
    header.level = nLevel;
    return AbilityFileWriter::Spell().SetSpellHeader(header).AddSpellAbility({}).Bytes();
}

// Weapon abilities: type, charges, charge behaviour, the usage count the
// item is given, and whether the weapon is usable.
struct WeaponCase {
    uint8_t type;
    uint16_t charges;
    uint16_t behaviour;
    int16_t usage;
    int32_t expected;
};
constexpr WeaponCase kWeapons[] = {
    {1, 0, 0, 0, 1}, {2, 0, 0, 0, 1}, {4, 0, 0, 1, 0}, {1, 5, 3, 0, 0}, {1, 5, 3, 1, 1}, {1, 5, 1, 0, 1},
};

class CreatureStatusTriggersTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        for (size_t n = 0; n < std::size(kWeapons); ++n) {
            AbilityFileWriter::ItemAbility ability;
            ability.type = kWeapons[n].type;
            ability.charges = kWeapons[n].charges;
            ability.chargeDepletion = kWeapons[n].behaviour;
            m_dir.WriteFile("override/WEAP" + std::to_string(n) + ".ITM",
                            AbilityFileWriter::Item().AddItemAbility(ability).Bytes());
        }
        m_dir.WriteFile("override/CURSED.ITM",
                        AbilityFileWriter::Item().SetHeader32(24, 0x10).AddItemAbility({}).Bytes());
        InstallFiles("SPL", {{"SPWI112", SpellOf(1, 1)}, {"SPPR203", SpellOf(2, 2)}, {"SPIN101", SpellOf(4, 1)}});
        m_creature = Creature(MakeCreature());
        m_creature->m_typeAI.m_allegiance = 2;
        m_creature->GetDerivedStats().m_stateFlags = 0;
    }
    int32_t Evaluate(int16_t id, int32_t int1, int32_t int2 = 0)
    {
        CScriptTrigger trigger(id, int1);
        trigger.m_int2 = int2;
        return m_creature->EvaluateStatusTrigger(trigger);
    }
    // A memorised copy, ready or spent.
    static void Memorise(CTypedPtrList<CPtrList, CMemorizedSpell*>& list, const char* name, bool ready)
    {
        CMemorizedSpell* pSpell = new CMemorizedSpell;
        pSpell->m_resRef = name;
        pSpell->m_flags = ready ? CMemorizedSpell::FLAG_READY : 0;
        list.AddTail(pSpell);
    }
    CGameSprite* m_creature = nullptr;
};

struct CounterCase {
    int16_t id;
    int32_t int1;
    int32_t int2;
    int32_t expected;
};

// Counter 3 holds 7 and counter 23 holds -5; indexes outside 0..23 answer 0
// whatever they are compared with.
TEST_F(CreatureStatusTriggersTest, SavedCountersCompareOnlyValidIndexes)
{
    m_creature->m_localValues[3] = 7;
    m_creature->m_localValues[23] = -5;
    const CounterCase cases[] = {
        {0x4059, 3, 7, 1},   {0x4059, 3, 6, 0},    {0x405A, 3, 6, 1},   {0x405A, 3, 7, 0},
        {0x405B, 3, 8, 1},   {0x405B, 3, 7, 0},    {0x4059, 23, -5, 1}, {0x405B, 23, 0, 1},
        {0x4059, 24, 0, 0},  {0x405B, 24, 100, 0}, {0x405A, 1000, -100, 0},
        {0x4059, -1, 0, 0},  {0x405A, -1, -1000000, 0}, {0x405B, -24, 1000000, 0},
    };
    for (const CounterCase& c : cases)
        EXPECT_EQ(Evaluate(c.id, c.int1, c.int2), c.expected)
            << std::hex << c.id << std::dec << " int1 " << c.int1 << " int2 " << c.int2;
}

// The talk count and the control lock compare with int1.
TEST_F(CreatureStatusTriggersTest, TalkCountAndControlLockCompareWithTheFirstInt)
{
    m_creature->m_talkCount = 4;
    m_creature->m_controlLockCount = 30;
    const CounterCase cases[] = {
        {0x4039, 4, 0, 1},  {0x4039, 5, 0, 0},  {0x403A, 3, 0, 1},  {0x403A, 4, 0, 0},
        {0x403B, 5, 0, 1},  {0x403B, 4, 0, 0},  {0x406D, 30, 0, 1}, {0x406D, 29, 0, 0},
        {0x406E, 29, 0, 1}, {0x406E, 30, 0, 0}, {0x406F, 31, 0, 1}, {0x406F, 30, 0, 0},
        {0x4023, 0, 0, 1},
    };
    for (const CounterCase& c : cases)
        EXPECT_EQ(Evaluate(c.id, c.int1, c.int2), c.expected) << std::hex << c.id << std::dec << " int1 " << c.int1;
}

TEST_F(CreatureStatusTriggersTest, NearSavedLocationNeedsASavedLocation)
{
    m_creature->m_pos = {100, 100};
    m_creature->m_savedLocation = {0, 100};
    EXPECT_EQ(Evaluate(0x4076, 1000), 0) << "a coordinate of 0 is no saved location";
    m_creature->m_savedLocation = {130, 140};
    EXPECT_EQ(Evaluate(0x4076, 50), 1) << "exactly 50 pixels away";
    EXPECT_EQ(Evaluate(0x4076, 49), 0);
}

// 0x4031 asks for a memorised, ready copy of the numbered spell in the list
// of its type and level; a barred type answers 0 whatever is memorised.
TEST_F(CreatureStatusTriggersTest, MemorisedSpellMustBeReadyAndItsTypeNotBarred)
{
    CGameSprite& c = *m_creature;
    EXPECT_EQ(Evaluate(0x4031, 2112), 0) << "nothing memorised";
    Memorise(c.m_memorizedMage[0], "SPWI112", false);
    EXPECT_EQ(Evaluate(0x4031, 2112), 0) << "a spent copy";
    EXPECT_EQ(Evaluate(0x4032, 0), 0) << "no ready entry anywhere";
    Memorise(c.m_memorizedMage[0], "SPWI112", true);
    EXPECT_EQ(Evaluate(0x4031, 2112), 1);
    EXPECT_EQ(Evaluate(0x4032, 0), 1);
    c.GetDerivedStats().m_disabledSpellTypes[0] = 1;
    EXPECT_EQ(Evaluate(0x4031, 2112), 0) << "wizard spells barred";

    Memorise(c.m_memorizedPriest[0], "SPPR203", true);
    EXPECT_EQ(Evaluate(0x4031, 1203), 0) << "memorised at the wrong level";
    Memorise(c.m_memorizedPriest[1], "SPPR203", true);
    EXPECT_EQ(Evaluate(0x4031, 1203), 1);
    c.GetDerivedStats().m_disabledSpellTypes[1] = 1;
    EXPECT_EQ(Evaluate(0x4031, 1203), 0);

    Memorise(c.m_memorizedInnate, "SPIN101", true);
    EXPECT_EQ(Evaluate(0x4031, 3101), 1);
    c.GetDerivedStats().m_disabledSpellTypes[2] = 1;
    EXPECT_EQ(Evaluate(0x4031, 3101), 0);

    Memorise(c.m_memorizedInnate, "SPIN999", true);
    c.GetDerivedStats().m_disabledSpellTypes[2] = 0;
    EXPECT_EQ(c.HasMemorisedSpell(CResourceName("SPIN999")), 0) << "no spell resource of that name";
}

// A selector that names no object and finds nothing in sight answers 0 and
// tells nobody; one that finds an object records it once.
TEST_F(CreatureStatusTriggersTest, SightOfANamelessSelector)
{
    CGameSprite& c = *m_creature;
    c.m_pos = {200, 200};
    c.AddToArea(m_area, c.m_pos, 0, CGameObject::LIST_SORTED);
    CScriptTrigger trigger(0x401C, CAIObjectType(0, 0, 0, 0, 0, 0, 0, 0, 0, 77), 0);
    const CAIObjectType before = c.m_recordedObjects[8];
    EXPECT_EQ(c.EvaluateStatusTrigger(trigger), 0);
    EXPECT_EQ(m_app->m_cMessageQueue.m_list.GetCount(), 0);
    EXPECT_TRUE(c.m_recordedObjects[8] == before);
}

// The weapon in hand: empty slot, a launcher and a used-up ability are not
// usable; an item flagged 0x10 cannot be put away and is marked.
TEST_F(CreatureStatusTriggersTest, WeaponInHand)
{
    CGameSprite& c = *m_creature;
    CGameSpriteEquipment& equipment = c.m_equipment;
    delete equipment.m_items[equipment.m_selectedWeapon];
    equipment.m_items[equipment.m_selectedWeapon] = nullptr;
    EXPECT_EQ(Evaluate(0x4058, 0), 0);
    EXPECT_EQ(c.CheckWeaponSwitchable(), 1);

    for (size_t n = 0; n < std::size(kWeapons); ++n) {
        const std::string name = "WEAP" + std::to_string(n);
        CItem* pItem = new CItem(CResourceName(name.c_str()), 1, 1, 1, 0, 0);
        pItem->SetUsageCount(0, kWeapons[n].usage);
        delete equipment.m_items[equipment.m_selectedWeapon];
        equipment.m_items[equipment.m_selectedWeapon] = pItem;
        equipment.m_selectedAbility = 0;
        EXPECT_EQ(Evaluate(0x4058, 0), kWeapons[n].expected) << name;
    }
    equipment.m_selectedAbility = 1;
    EXPECT_EQ(Evaluate(0x4058, 0), 0) << "no ability of that number";

    CItem* pItem = equipment.m_items[equipment.m_selectedWeapon];
    pItem->m_flags = 0;
    EXPECT_EQ(c.CheckWeaponSwitchable(), 1);
    EXPECT_EQ(pItem->m_flags, 0u);

    CItem* pCursed = new CItem(CResourceName("CURSED"), 1, 1, 1, 0, 0);
    pCursed->m_flags = 0x4;
    delete equipment.m_items[equipment.m_selectedWeapon];
    equipment.m_items[equipment.m_selectedWeapon] = pCursed;
    EXPECT_EQ(c.CheckWeaponSwitchable(), 0);
    EXPECT_EQ(pCursed->m_flags, 0x5u) << "marked, its other bits kept";
}

} // namespace
