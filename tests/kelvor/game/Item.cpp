// The item instance: placeholder names and gold amounts, construction with
// the stack and identification rules, the readers with a short or missing
// resource, and the looks and equipping effects put on a creature.
#include "game/CItem.h"

#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "game/CVtxGame.h"

#include "fixtures/GameFormatWriter.h"

#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using fixtures::AbilityFileWriter;

namespace {

// Records the looks an item puts on the animation.
class RecordingType : public CGameAnimationType {
public:
    // Armour is identified by a single character, unlike the other three looks, which pass a
    // string. The colours are not recorded.
    void EquipArmor(char cCode, const uint8_t* /*pColors*/) override { m_calls.push_back(std::string("armor:") + cCode); }
    void EquipHelmet(const CString& sCode, const uint8_t* pColors) override
    {
        // Only whether colours were passed is noted, not their contents, so the tests can compare
        // plain strings.
        m_calls.push_back("helmet:" + std::string(static_cast<LPCSTR>(sCode)) + ":" + (pColors ? "colors" : "nocolors"));
    }
    void EquipShield(const CString& sCode, const uint8_t* pColors) override
    {
        m_calls.push_back("shield:" + std::string(static_cast<LPCSTR>(sCode)) + ":" + (pColors ? "colors" : "nocolors"));
    }
    void EquipWeapon(const CString& sCode, const uint8_t* pColors, uint32_t dwItemFlags,
                     const uint8_t* pValues) override
    {
        // pValues must point to at least six bytes, read as three little-endian 16-bit numbers.
        // The bytes 50, 0, 30, 0, 20, 0 are recorded as "50,30,20".
        m_calls.push_back("weapon:" + std::string(static_cast<LPCSTR>(sCode)) + ":" +
                          std::to_string(dwItemFlags) + ":" + (pColors == nullptr ? "nocolors" : "colors") + ":" +
                          std::to_string(pValues[0] | pValues[1] << 8) + "," +
                          std::to_string(pValues[2] | pValues[3] << 8) + "," +
                          std::to_string(pValues[4] | pValues[5] << 8));
    }
    // Calls are kept in the order they arrive, so a test can check both their sequence and that no
    // extra call was made.
    std::vector<std::string> m_calls;
};

// A weapon (type 16, appearance "SS") with one ability of attack motions 50,
// 30, 20, and two equipping effects: opcode 7 while equipped (timing 2 with
// the dispellable flag), opcode 8 permanent.
std::string Weapon()
{
    AbilityFileWriter w = AbilityFileWriter::Item();
    // AddEffects writes two effects with the consecutive opcodes 7 and 8. The header effect count
    // of 2 makes them the item's own equipping effects.
    w.AddAbility(0, 2).AddEffects(2, 7).SetHeaderEffectCount(2);
    // The three attack motions are adjacent 16-bit fields, hence the steps of 2. In 0x102 the low
    // byte is the timing 2 and the high byte the flag. The appearance packs its two characters
    // with the first in the low byte. Lore 5 is above 0, so a sword starts unidentified, and the
    // flags 0x40 come back as 64 in the recorded call.
    w.SetAbility16(0, CItem::AbilityAttackMotionOffset, 50)
        .SetAbility16(0, CItem::AbilityAttackMotionOffset + 2, 30)
        .SetAbility16(0, CItem::AbilityAttackMotionOffset + 4, 20)
        .SetEffect16(0, 12, 0x102)
        .SetEffect16(1, 12, 1)
        .SetEffect16(0, 18, 100)    // certain
        .SetEffect16(1, 18, 100)
        .SetHeader16(CItem::ItemTypeOffset, 16)
        .SetHeader16(CItem::AppearanceOffset, 'S' | 'S' << 8)
        .SetHeader32(CItem::ItemFlagsOffset, 0x40)
        .SetHeader16(CItem::LoreValueOffset, 5);
    return w.Bytes();
}

// An item worn for its look only: a helmet (type 7) or a shield (type 12)
// with a two-character appearance code.
std::string Worn(uint16_t nType, const char* szCode)
{
    // szCode must have at least two characters. The first goes into the low byte, so "HM" is
    // stored in the file as H followed by M.
    return AbilityFileWriter::Item()
        .SetHeader16(CItem::ItemTypeOffset, nType)
        .SetHeader16(CItem::AppearanceOffset, uint16_t(szCode[0] | szCode[1] << 8))
        .Bytes();
}

class ItemTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        // Four abilities, one more than the three usage counts an item has, so that a count index
        // past the third can be tested.
        AbilityFileWriter potion = AbilityFileWriter::Item();
        for (int i = 0; i < 4; ++i)
            potion.AddAbility(0, 0);
        // A maximum of 10 makes the potion stackable. The two names differ so that a test can tell
        // which one was read.
        potion.SetHeader16(CItem::MaxStackAmountOffset, 10)
            .SetHeader32(CItem::GeneralNameOffset, 100)
            .SetHeader32(CItem::IdentifiedNameOffset, 101)
            .SetHeader32(CItem::WeightOffset, 3);
        AbilityFileWriter unnamed = AbilityFileWriter::Item();
        // The identified name is set to -1, which makes GetName fall back to the general name 200.
        unnamed.SetHeader32(CItem::GeneralNameOffset, 200).SetHeader32(CItem::IdentifiedNameOffset, 0xFFFFFFFF);
        // Too short for the fields read: counts as missing.
        std::string shortItem = AbilityFileWriter::Item().Bytes();
        // The files must be in place before a test constructs an item that reads them. COPPER is
        // needed because gold amounts and some placeholders resolve to it.
        InstallFiles("itm", {{"POTN01", potion.Bytes()},
                             {"MISC01", unnamed.Bytes()},
                             {"SWORD", Weapon()},
                             {"SHORT", shortItem},
                             {"HELMET", Worn(7, "HM")},
                             {"SHIELD", Worn(12, "D3")},
                             {"COPPER", AbilityFileWriter::Item().SetHeader16(CItem::LoreValueOffset, 0).Bytes()}});
        m_app->m_pVtxGame = new CVtxGame;
    }
    void TearDown() override
    {
        // The application holds the game by raw pointer, so the fixture deletes it and clears the
        // pointer before the application itself goes away.
        delete m_app->m_pVtxGame;
        m_app->m_pVtxGame = nullptr;
    }
    static std::string Name(CItem& item) { return static_cast<LPCSTR>(item.m_resRef.GetString()); }

    std::unique_ptr<CGameSprite> Creature(RecordingType*& pType)
    {
        auto sprite = std::make_unique<CGameSprite>(nullptr, 0);
        // A creature with an identity: one still carrying the start
        // selector takes no effects.
        sprite->m_typeAI = CAIObjectType(128, 1, 1, 2, 0, 1, 0, sprite->GetId());
        // The sprite's animation gets the recorder, and the caller receives the same pointer to
        // read the calls. Use it only while the sprite lives, and do not delete it in a test.
        pType = new RecordingType;
        sprite->GetAnimation().m_animationType = pType;
        return sprite;
    }
};

} // namespace

TEST_F(ItemTest, GoldAmountsAndPlaceholdersResolveOnConstruction)
{
    // Gold amounts are rolled at random, so the construction is repeated 40 times to check the
    // bounds on many rolls.
    for (int i = 0; i < 40; ++i) {
        CItem small(CResourceName("cp1010"), 0, 0, 0, 0, 0);
        EXPECT_EQ(Name(small), "COPPER");
        EXPECT_GE(small.m_usageCount1, 2);
        EXPECT_LE(small.m_usageCount1, 10);
        CItem large(CResourceName("cp502000"), 0, 0, 0, 0, 0);
        // Amounts this large show that the gold form is not cut to eight bits, unlike the plain
        // number and the starred quantity below.
        EXPECT_GE(large.m_usageCount1, 1001);
        EXPECT_LE(large.m_usageCount1, 2000);
    }
    CItem magic(CResourceName("RNDMAG01"), 0, 0, 0, 0, 0);
    EXPECT_EQ(Name(magic), "COPPER");
    EXPECT_EQ(magic.m_usageCount1, 234);
    CItem number(CResourceName("456"), 0, 0, 0, 0, 0);
    // The number keeps its low eight bits: 456 - 256 = 200.
    EXPECT_EQ(number.m_usageCount1, 200);
    CItem quantity(CResourceName("AROW*300"), 0, 0, 0, 0, 0);
    EXPECT_EQ(Name(quantity), "AROW");
    // Cut to eight bits in the same way, 300 - 256 = 44, while the part before the star becomes
    // the name.
    EXPECT_EQ(quantity.m_usageCount1, 44);
    CItem star(CResourceName("*"), 7, 0, 0, 0, 0);
    // A lone star leaves no name at all, even with a count of 7 given, and such an item has no
    // abilities.
    EXPECT_TRUE(star.m_resRef.IsEmpty());
    EXPECT_EQ(star.GetAbilityCount(), 0);
    // A treasure placeholder resolves to a name of its level's row.
    CItem treasure(CResourceName("RNDTRE04"), 0, 0, 0, 0, 0);
    // The row offers a choice at random, so either name is right.
    EXPECT_TRUE(Name(treasure) == "HEARCHRM" || Name(treasure) == "COPPER") << Name(treasure);
}

TEST_F(ItemTest, ConstructionAppliesTheStackAndIdentificationRules)
{
    // The counts 0 and -4 are below 1 and are raised to 1 because the potion is stackable; 9 lies
    // within the maximum of 10 and stays.
    CItem potion(CResourceName("POTN01"), 0, -4, 9, 0, 0);
    EXPECT_EQ(potion.m_usageCount1, 1);
    EXPECT_EQ(potion.m_usageCount2, 1);
    EXPECT_EQ(potion.m_usageCount3, 9);
    // Lore 0: identified from the start, so the identified name is read.
    EXPECT_EQ(potion.m_flags & CItem::FlagIdentified, CItem::FlagIdentified);
    EXPECT_EQ(potion.GetName(), 101u);
    // The weight is per piece: 3 for a stack of one, and 3 x 6 = 18 once the first count is set to
    // 6 below.
    EXPECT_EQ(potion.GetWeight(), 3u);
    // Four abilities: count 3 reads the first count.
    EXPECT_EQ(potion.GetAbilityCount(), 4);
    potion.m_usageCount1 = 6;
    // Indexes start at 0, so 3 is the fourth ability. It has no count of its own and uses the
    // first, while 4 is past the last ability and gives 0.
    EXPECT_EQ(potion.GetUsageCount(3), 6);
    EXPECT_EQ(potion.GetUsageCount(4), 0);
    EXPECT_EQ(potion.GetWeight(), 18u);

    CItem unnamed(CResourceName("MISC01"), 0, 0, 0, 0, 0);
    EXPECT_EQ(unnamed.GetName(), 200u); // the identified name is -1
    CItem sword(CResourceName("SWORD"), 0, 0, 0, 0, 0);
    // The sword's lore value of 5 leaves it unidentified, in contrast to the potion with 0.
    EXPECT_EQ(sword.m_flags & CItem::FlagIdentified, 0u);
    EXPECT_EQ(sword.m_usageCount1, 0); // not stackable: counts kept
}

TEST_F(ItemTest, AShortOrMissingResourceReadsAsNothing)
{
    // One name has a file that is too short, the other has no file; both must behave alike in
    // every reader.
    for (const char* name : {"SHORT", "NOSUCH"}) {
        CItem item(CResourceName(name), 1, 1, 1, 0, 0);
        EXPECT_EQ(item.GetAbilityCount(), 0) << name;
        EXPECT_EQ(item.GetName(), 0u) << name;
        // A missing description is -1, whereas a missing name is 0, so callers cannot test both
        // the same way.
        EXPECT_EQ(item.GetDescription(), 0xFFFFFFFFu) << name;
        EXPECT_EQ(item.GetAbility(0), nullptr) << name;
        // The ground icon falls back to a fixed name instead of an empty one.
        EXPECT_EQ(std::string(static_cast<LPCSTR>(item.GetGroundIcon().GetString())), "WMTREZR") << name;
        RecordingType* pType = nullptr;
        auto sprite = Creature(pType);
        // Effects are asked for here, so the empty lists below show that there were none to apply,
        // not that they were skipped.
        item.Equip(sprite.get(), FALSE);
        item.Unequip(sprite.get(), TRUE, FALSE);
        EXPECT_TRUE(pType->m_calls.empty()) << name;
        EXPECT_TRUE(sprite->m_effects.IsEmpty()) << name;
    }
}

TEST_F(ItemTest, AWeaponPutsItsLookAndEffectsOnTheCreatureAndTakesThemOff)
{
    RecordingType* pType = nullptr;
    auto sprite = Creature(pType);
    CItem sword(CResourceName("SWORD"), 0, 0, 0, 0, 0);
    CString code;
    EXPECT_EQ(sword.GetLook(code, sprite.get()), CItem::LookWeapon);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(code)), "SS");

    sword.Equip(sprite.get(), FALSE);
    ASSERT_EQ(pType->m_calls.size(), 1u);
    // The parts are the code, the item flags 0x40 in decimal, the presence of colours and the
    // three attack motions from the ability.
    EXPECT_EQ(pType->m_calls[0], "weapon:SS:64:colors:50,30,20");
    // The while-equipped effect goes to list 2, the other to list 1.
    ASSERT_EQ(sprite->m_equippedEffects.GetCount(), 1);
    EXPECT_EQ(sprite->m_equippedEffects.GetHead()->opcode, 7);
    // The effect carries the wearer's id as its source.
    EXPECT_EQ(sprite->m_equippedEffects.GetHead()->sourceId, sprite->GetId());
    ASSERT_EQ(sprite->m_effects.GetCount(), 1);
    EXPECT_EQ(sprite->m_effects.GetHead()->opcode, 8);

    // Cleared so that the check below proves Unequip itself set it; equipping may have set it
    // already.
    sprite->m_effectsDirty = FALSE;
    sword.Unequip(sprite.get(), FALSE, FALSE);
    EXPECT_TRUE(sprite->m_equippedEffects.IsEmpty());
    // The permanent effect stays on the creature after the weapon is gone; only the while-equipped
    // one is taken back.
    EXPECT_EQ(sprite->m_effects.GetCount(), 1);
    EXPECT_TRUE(sprite->m_effectsDirty);
    ASSERT_EQ(pType->m_calls.size(), 2u);
    // Taking a weapon off passes an empty code, no flags, null colours and the default motions 34,
    // 33, 33, which add up to 100 just as 50, 30, 20 do.
    EXPECT_EQ(pType->m_calls[1], "weapon::0:nocolors:34,33,33");

    // Without effects only the look changes.
    sword.Equip(sprite.get(), TRUE);
    EXPECT_TRUE(sprite->m_equippedEffects.IsEmpty());
}

// Helmets and shields hand the animation their whole appearance code, and
// the empty code when they come off.
TEST_F(ItemTest, AHelmetOrShieldPassesItsWholeCodeAndTheEmptyOneWhenTakenOff)
{
    // Unlike a weapon, a helmet or shield still passes colours when it comes off; only the code is
    // empty.
    const struct {
        const char* item;
        const char* on;
        const char* off;
    } cases[] = {{"HELMET", "helmet:HM:colors", "helmet::colors"}, {"SHIELD", "shield:D3:colors", "shield::colors"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        RecordingType* pType = nullptr;
        auto sprite = Creature(pType);
        CItem item(CResourceName(c.item), 0, 0, 0, 0, 0);
        item.Equip(sprite.get(), TRUE);
        item.Unequip(sprite.get(), FALSE, TRUE);
        // The whole list is compared, so a call for another slot or a repeated one would fail the
        // test too.
        EXPECT_EQ(pType->m_calls, (std::vector<std::string>{c.on, c.off}));
    }
}

TEST_F(ItemTest, ACopyResolvesPlaceholdersWithTheRuleTables)
{
    CItem source;
    // The name is put straight into the field of an empty item, so no constructor has resolved it
    // yet. The copy constructor then has to do so.
    source.m_resRef = CResourceName("RNDSCR01");
    source.m_usageCount1 = 9;
    CItem copy(source);
    // The scroll is picked at random, so only the start of its name is fixed. The placeholder also
    // sets the count: the 9 of the source becomes 1.
    EXPECT_EQ(Name(copy).substr(0, 5), "SPWI1");
    EXPECT_EQ(copy.m_usageCount1, 1);
}
