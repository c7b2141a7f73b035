// A game for the creature's spell, quick-slot, ability-list and script
// tests: item and spell resources and the rule tables they read (TOOLTIP,
// Backstab, SPELLS) in the override folder, and creatures built from the
// creature writer's file whose class, levels and spell lists the tests set.
#pragma once

#include "creature/ObjCreature.h"
#include "game/CItem.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/TwoDaWriter.h"

#include "kelvor/object/ScriptObjectTest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace creaturetest {

// Item types and ability types of the item fixtures.
constexpr uint16_t kItemTypeBow = 15;
constexpr uint16_t kItemTypeScroll = 11;
constexpr uint8_t kMelee = 1;
constexpr uint8_t kRanged = 2;
constexpr uint8_t kMagical = 3;
constexpr uint8_t kLauncher = 4;
// Ability locations.
constexpr uint16_t kOnWeapon = 1;
// These values are used twice: as the location written into an item or spell ability, and as the
// category or location the tests pass to the list builders.
constexpr uint16_t kOnSpells = 2;
constexpr uint16_t kOnItems = 3;
constexpr uint16_t kOnInnate = 4;
// Spell header types.
constexpr uint16_t kSpellMage = 1;
constexpr uint16_t kSpellPriest = 2;
constexpr uint16_t kSpellInnate = 4;

// The name references the fixtures give their items and spells.
constexpr uint32_t kSwordName = 501;
constexpr uint32_t kBowName = 502;
constexpr uint32_t kArrowName = 503;
constexpr uint32_t kDaggerName = 504;
// Kept different from kSwordName, so a test can tell a tooltip read from the table from one that
// merely repeats the item's name.
constexpr uint32_t kTooltipSword = 9001;

// Supplies the resources and creatures that the derived tests work on. RuleFiles joins the rule
// tables with whatever Items and Spells return, and both are virtual, so a derived fixture can
// swap in its own set. Creatures made through NewCreature are remembered in m_creatures; tests
// then fill their slots and spell lists with Give and AddCopy, and TearDown releases the spell
// entries before the base class cleans up.
class AbilityButtonTest : public ScriptObjectTest {
protected:
    std::vector<std::pair<std::string, std::string>> RuleFiles() override
    {
        std::vector<std::pair<std::string, std::string>> files = {
            {"TOOLTIP.2da", TooltipTable()},
            {"BACKSTAB.2da", BackstabTable()},
            {"SPELLS.2da", SpellsTable()},
        };
        // Items and Spells return bare resource names; the extension is added here, so an override
        // must not include it.
        for (auto& item : Items())
            files.emplace_back(item.first + ".ITM", item.second);
        for (auto& spell : Spells())
            files.emplace_back(spell.first + ".SPL", spell.second);
        return files;
    }

    // ---- Rule tables ----

    // Row: item name; column: ability index + 1. SWORD's first ability has
    // a tooltip of its own, its second -1; DAGGER's cell is no number.
    static std::string TooltipTable()
    {
        fixtures::TwoDaWriter table("-1");
        table.Columns({"1", "2"});
        // Ability indexes start at 0 but the columns start at "1", so the tooltip for ability 0 of
        // SWORD sits in the first cell.
        table.Row("SWORD", {std::to_string(kTooltipSword), "-1"});
        table.Row("DAGGER", {"none"});
        return table.Text();
    }
    // Column: thief level 0..13; the first row holds the multipliers.
    static std::string BackstabTable()
    {
        fixtures::TwoDaWriter table("0");
        std::vector<std::string> columns;
        std::vector<std::string> cells;
        // Integer division makes the multiplier step up every four levels: 0 to 3 give 1, 4 to 7
        // give 2, 8 to 11 give 3, and 12 and 13 give 4.
        for (int nLevel = 0; nLevel <= 13; ++nLevel) {
            columns.push_back(std::to_string(nLevel));
            cells.push_back(std::to_string(1 + nLevel / 4));
        }
        table.Columns(columns);
        table.Row("THIEF", cells);
        return table.Text();
    }
    // Three priest spells of level 2.
    static std::string SpellsTable()
    {
        fixtures::TwoDaWriter table("0");
        table.Columns({"1", "2"});
        // The columns are spell levels. The 3 matches SPPR201, SPPR202 and SPPR203 in Spells; it
        // is written by hand, so adding or removing a level 2 priest spell there means changing it
        // here too.
        table.Row("PRIEST", {"0", "3"});
        table.Row("MAGE", {"0", "0"});
        return table.Text();
    }

    // ---- Items ----

    static fixtures::AbilityFileWriter::ItemAbility Ability(uint8_t type, uint16_t location, const char* icon)
    {
        // Fields not set here keep the writer's defaults. Callers change the returned copy when
        // they need more, such as launcherKind, charges or effects.
        fixtures::AbilityFileWriter::ItemAbility ability;
        ability.type = type;
        ability.location = location;
        ability.icon = icon;
        return ability;
    }
    static std::string Item(const fixtures::AbilityFileWriter::ItemHeader& header, uint32_t nName,
                            const std::vector<fixtures::AbilityFileWriter::ItemAbility>& abilities)
    {
        fixtures::AbilityFileWriter item = fixtures::AbilityFileWriter::Item();
        // The same reference goes into the general and the identified name, so the expected name
        // does not depend on whether the item is identified. RingItem writes its own header
        // because it needs the two to differ.
        item.SetItemHeader(header).SetHeader32(CItem::GeneralNameOffset, nName);
        item.SetHeader32(CItem::IdentifiedNameOffset, nName);
        for (const auto& ability : abilities)
            item.AddItemAbility(ability);
        return item.Bytes();
    }
    static fixtures::AbilityFileWriter::ItemHeader Header(uint16_t itemType, uint16_t maxStack,
                                                          const char* icon = "")
    {
        fixtures::AbilityFileWriter::ItemHeader header;
        header.itemType = itemType;
        header.maxStack = maxStack;
        header.icon = icon;
        return header;
    }

    virtual std::vector<std::pair<std::string, std::string>> Items()
    {
        auto arrow = Ability(kRanged, kOnWeapon, "IARROW");
        // The launcher kind ties ammunition to its launcher: the tests expect BOW to list the two
        // arrows of kind 1 and to pass over the bolt of kind 2.
        arrow.launcherKind = 1;
        auto fireArrow = Ability(kRanged, kOnWeapon, "IFARROW");
        fireArrow.launcherKind = 1;
        auto bolt = Ability(kRanged, kOnWeapon, "IBOLT");
        bolt.launcherKind = 2;
        // A ranged ability without a launcher kind, placed on the items location, so DAGGER turns
        // up on the usable-items page and not among weapon abilities.
        auto dagger = Ability(kRanged, kOnItems, "IDAGGER");
        auto wand = Ability(kMagical, kOnItems, "IWAND");
        // Deliberately unlike the count the tests give the wand, so a button count of 3 can only
        // come from the item itself and not from this ability.
        wand.charges = 10;
        auto learn = Ability(kMagical, kOnItems, "ISCROLL");
        fixtures::AbilityFileWriter::EffectRecord learnEffect;
        // This effect is what marks the ability as the learning one. Without it the first ability
        // of SCROLL would have the same type and location as its second, and nothing would set
        // them apart but the icon.
        learnEffect.opcode = 147;
        learn.effects.push_back(learnEffect);
        auto identifiedOnly = Ability(kMagical, kOnItems, "IRINGI");
        identifiedOnly.identifyFlags = 1;
        // Every item has its own name reference and ability icons, so a check on either shows
        // which item and which ability a button was built from.
        return {
            {"SWORD", Item(Header(20, 1, "ISWORD"), kSwordName,
                           {Ability(kMelee, kOnWeapon, "ISWORD1"), Ability(kMelee, kOnWeapon, "ISWORD2")})},
            {"FIST", Item(Header(28, 1), 500, {Ability(kMelee, kOnWeapon, "IFIST")})},
            {"BOW", Item(Header(kItemTypeBow, 1, "IBOW"), kBowName, {Ability(kLauncher, kOnWeapon, "IBOWA")})},
            {"ARROW", Item(Header(5, 40, "IARROW"), kArrowName, {arrow})},
            {"FARROW", Item(Header(5, 40, "IFARROW"), 505, {fireArrow})},
            {"BOLT", Item(Header(31, 40, "IBOLT"), 506, {bolt})},
            {"DAGGER", Item(Header(16, 20, "IDAGGER"), kDaggerName, {dagger})},
            {"WAND", Item(Header(35, 1, "IWAND"), 507, {wand})},
            {"POTION", Item(Header(9, 10, "IPOTION"), 508, {Ability(kMagical, kOnItems, "IPOTION")})},
            {"SCROLL", Item(Header(kItemTypeScroll, 1, "ISCROLL"), 509,
                            {learn, Ability(kMagical, kOnItems, "ISCROLL2")})},
            {"CHARM", Item(Header(kItemTypeScroll, 1, "ICHARM"), 510, {Ability(kMagical, kOnItems, "ICHARM")})},
            // Its second ability is offered only once the ring is identified
            // (its lore value keeps it unidentified when made), and then it
            // has a name of its own.
            {"RING", RingItem(identifiedOnly)},
        };
    }
    static std::string RingItem(const fixtures::AbilityFileWriter::ItemAbility& identifiedOnly)
    {
        auto header = Header(10, 1, "IRING");
        // The lore value has to be set before SetItemHeader takes the header.
        header.lore = 50;
        fixtures::AbilityFileWriter item = fixtures::AbilityFileWriter::Item();
        // Two different name references, 511 before identification and 512 after it, so a test can
        // see which one was read.
        item.SetItemHeader(header).SetHeader32(CItem::GeneralNameOffset, 511);
        item.SetHeader32(CItem::IdentifiedNameOffset, 512);
        // The order fixes the ability indexes: IRING is 0 and the identified-only one is 1, which
        // is why IRINGI follows IRING on the items page.
        item.AddItemAbility(Ability(kMagical, kOnItems, "IRING")).AddItemAbility(identifiedOnly);
        return item.Bytes();
    }

    // ---- Spells ----

    static std::string Spell(uint16_t nType, uint32_t nName, uint32_t nUsability,
                             const std::vector<fixtures::AbilityFileWriter::SpellAbility>& abilities)
    {
        fixtures::AbilityFileWriter spell = fixtures::AbilityFileWriter::Spell();
        fixtures::AbilityFileWriter::SpellHeader header;
        header.name = nName;
        header.spellType = nType;
        // The parameter is unsigned and 32 bits wide, so a mask with the top bit set, such as
        // 0x80000000 for SPPR203, is passed on unchanged.
        header.usabilityFlags = nUsability;
        spell.SetSpellHeader(header);
        for (const auto& ability : abilities)
            spell.AddSpellAbility(ability);
        return spell.Bytes();
    }
    static fixtures::AbilityFileWriter::SpellAbility SpellAbility(uint16_t location, const char* icon,
                                                                  uint16_t minLevel = 1, uint16_t target = 1)
    {
        // The type has to be written out in full, because inside this class the plain name
        // SpellAbility means this function.
        fixtures::AbilityFileWriter::SpellAbility ability;
        ability.location = location;
        ability.icon = icon;
        ability.minLevel = minLevel;
        ability.targetKind = target;
        return ability;
    }

    // The digit after the four-letter prefix is the spell level, and each spell has its own name
    // reference. SPPR102 has a priest header but an innate location, which lets tests tell a page
    // chosen by location from one chosen by spell type.
    virtual std::vector<std::pair<std::string, std::string>> Spells()
    {
        return {
            // Stronger from caster level 5 on.
            {"SPWI101", Spell(kSpellMage, 601, 0,
                              {SpellAbility(kOnSpells, "SPWI101A", 1, 1), SpellAbility(kOnSpells, "SPWI101B", 5, 4),
                               SpellAbility(kOnSpells, "SPWI101C", 9, 5)})},
            {"SPWI105", Spell(kSpellMage, 605, 0, {SpellAbility(kOnSpells, "SPWI105A")})},
            // Out of reach below caster level 9.
            {"SPWI301", Spell(kSpellMage, 631, 0, {SpellAbility(kOnSpells, "SPWI301A", 9)})},
            {"SPPR101", Spell(kSpellPriest, 701, 0, {SpellAbility(kOnSpells, "SPPR101A")})},
            // Cast among the innate abilities.
            {"SPPR102", Spell(kSpellPriest, 702, 0, {SpellAbility(kOnInnate, "SPPR102A")})},
            {"SPPR201", Spell(kSpellPriest, 711, 0, {SpellAbility(kOnSpells, "SPPR201A")})},
            {"SPPR202", Spell(kSpellPriest, 712, 0x40000000, {SpellAbility(kOnSpells, "SPPR202A")})},
            {"SPPR203", Spell(kSpellPriest, 713, 0x80000000, {SpellAbility(kOnSpells, "SPPR203A")})},
            {"SPIN101", Spell(kSpellInnate, 801, 0, {SpellAbility(kOnInnate, "SPIN101A")})},
        };
    }

    void TearDown() override
    {
        // This has to come before the base class teardown, because it reaches into the creatures
        // through the stored pointers.
        for (CGameSprite* pCreature : m_creatures)
            FreeSpellEntries(*pCreature);
        ScriptObjectTest::TearDown();
    }
    // Frees the known and memorised entries and the memorisation entries the
    // tests gave a creature, leaving its lists empty and its entries null.
    static void FreeSpellEntries(CGameSprite& creature)
    {
        // The lists hold plain pointers and do not delete what they point to, so each entry is
        // taken out and deleted by hand.
        for (auto& list : creature.m_knownSpells)
            while (!list.IsEmpty())
                delete list.RemoveHead();
        // Priest and mage copies are kept in one list per spell level and innate copies in a
        // single list, but the list type is the same, so one helper serves all three.
        auto freeCopies = [](CTypedPtrList<CPtrList, CMemorizedSpell*>& list) {
            while (!list.IsEmpty())
                delete list.RemoveHead();
        };
        for (auto& list : creature.m_memorizedPriest)
            freeCopies(list);
        for (auto& list : creature.m_memorizedMage)
            freeCopies(list);
        freeCopies(creature.m_memorizedInnate);
        // The loop variable is a reference to the pointer, so the null is stored in the creature's
        // own array and no freed address stays behind. Entries that were never set are null, and
        // deleting null does nothing.
        for (CMemorizationInfo*& pInfo : creature.m_memorizationPriest) {
            delete pInfo;
            pInfo = nullptr;
        }
        for (CMemorizationInfo*& pInfo : creature.m_memorizationMage) {
            delete pInfo;
            pInfo = nullptr;
        }
        delete creature.m_memorizationInnate;
        creature.m_memorizationInnate = nullptr;
    }

    // ---- Creatures ----

    // A registered creature of the class with every class level at nLevel.
    CGameSprite& NewCreature(uint8_t nClass, uint8_t nLevel = 5)
    {
        // The bytes are kept in a named string because Create receives a raw pointer into them,
        // which must stay valid for the whole call.
        const std::string file = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(file.data()), static_cast<uint32_t>(file.size()));
        EXPECT_NE(pCreature, nullptr);
        // The selector carries the creature's own id, so it can only be built once the creature
        // exists.
        const CAIObjectType selector(2, 1, 1, nClass, 0, 1, 0, pCreature->GetId());
        pCreature->SetSelectors(selector, TRUE, TRUE);
        CComputedStats& stats = pCreature->m_derivedStats;
        // All three level fields get the same value, so a multi-class creature has that level in
        // whichever class a rule looks at: a cleric/mage made with 5 casts at 5 in both.
        stats.m_level1 = stats.m_level2 = stats.m_level3 = nLevel;
        // Without this entry TearDown would not free the spell copies that a test adds to the
        // creature.
        m_creatures.push_back(pCreature);
        return *pCreature;
    }
    // The same, in the party.
    CGameSprite& NewMember(uint8_t nClass, uint8_t nLevel = 5)
    {
        CGameSprite& creature = NewCreature(nClass, nLevel);
        // Only the creature's own flag is set; this helper does not enter it in any party list of
        // the game.
        creature.m_inParty = 1;
        return creature;
    }
    static CItem& Give(CGameSprite& creature, int32_t nSlot, const char* szName, int16_t nCount = 1)
    {
        CItem*& pSlot = creature.m_equipment.m_items[nSlot];
        // An item already in the slot is deleted first, so giving twice replaces it. A reference
        // returned by an earlier call for the same slot is dangling afterwards.
        delete pSlot;
        pSlot = new CItem(CResourceName(szName), nCount, 0, 0, 0, 0);
        return *pSlot;
    }
    static CMemorizedSpell& AddCopy(CTypedPtrList<CPtrList, CMemorizedSpell*>& list, const char* szName,
                                    uint32_t nFlags = CMemorizedSpell::FLAG_READY)
    {
        CMemorizedSpell* pCopy = new CMemorizedSpell;
        pCopy->m_resRef = szName;
        // The argument replaces the default flags and is not added to them: 0 makes a copy that is
        // not ready, and a copy that is ready but disabled needs both flags passed.
        pCopy->m_flags = nFlags;
        // Appending keeps the order of the calls, which the tests rely on when they index records.
        // The list then holds the only lasting pointer to the copy until FreeSpellEntries deletes
        // it.
        list.AddTail(pCopy);
        return *pCopy;
    }
    // A quick spell button holding the spell with a count.
    static void SetSpellButton(CActionButtonRecord& button, const char* szName, int16_t nCount)
    {
        // Resetting the whole record first keeps an icon, name or disabled mark of an earlier
        // button from leaking into the new one.
        button = CActionButtonRecord();
        button.m_key.m_type = 1;
        button.m_key.m_resRef = szName;
        button.m_count = nCount;
    }
    static CAbilityKey SpellKey(const char* szName)
    {
        CAbilityKey key;
        key.m_type = 1;
        key.m_resRef = szName;
        return key;
    }
    static CAbilityKey ItemKey(int16_t nSlot, int16_t nAbility)
    {
        CAbilityKey key;
        // Type 2 marks an item key, against 1 for a spell key. It names the item by slot and
        // ability index and sets no resource name, so it refers to whatever lies in that slot.
        key.m_type = 2;
        key.m_slot = nSlot;
        key.m_ability = nAbility;
        return key;
    }

    // Plain pointers, kept only so that TearDown can reach the spell entries; nothing here deletes
    // the creatures.
    std::vector<CGameSprite*> m_creatures;
};

// Takes a built list and frees it, records and all.
class ButtonList {
public:
    // The list must not be null, though it may be empty. The records are copied by value first, so
    // they stay readable after the originals and the list itself are deleted.
    explicit ButtonList(CAbilityButtonList* pList)
    {
        // GetNext returns the current record and moves pos on, and pos becomes null after the last
        // one.
        for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
            m_records.push_back(*pList->GetNext(pos));
        while (!pList->IsEmpty())
            delete pList->RemoveHead();
        delete pList;
    }
    size_t size() const { return m_records.size(); }
    // The index is not checked, so tests assert the size before they read a record.
    const CActionButtonRecord& operator[](size_t i) const { return m_records[i]; }

private:
    std::vector<CActionButtonRecord> m_records;
};

} // namespace creaturetest
