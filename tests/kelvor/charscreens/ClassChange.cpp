// The class change of the record screen: who may change, what the change
// does to the member, the equipment it refuses or moves out, and the
// pop-ups that lead to it.
#include "kelvor/charscreens/CharacterRig.h"

#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "game/CItem.h"
#include "object/CGameContainer.h"
#include "ui/controls/PushButtons.h"

#include "fixtures/GameFormatWriter.h"
#include "fixtures/TwoDaWriter.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace classchangetest {

using fixtures::AbilityFileWriter;

// Every faction bit: an item that only these carry is usable by anyone.
constexpr uint32_t kAnyFaction = 0x1D740;
constexpr uint32_t kMageBit = 0x40000;
constexpr uint32_t kDroppable = 0x4;
constexpr uint32_t kCursed = 0x10;

constexpr uint32_t kOfsRacialEnemy = 0x241;
constexpr uint32_t kOfsOpenLocks = 0x67;

std::string ItemFile(uint32_t flags, uint32_t usability)
{
    AbilityFileWriter item = AbilityFileWriter::Item();
    item.SetHeader16(28, 20).SetHeader16(56, 1).SetHeader32(24, flags).SetHeader32(30, usability | kAnyFaction);
    item.SetHeader32(52, 10);
    item.AddAbility(0, 0);
    return item.Bytes();
}

std::string SpellFile(uint16_t level, uint32_t usability)
{
    AbilityFileWriter spell = AbilityFileWriter::Spell();
    spell.SetHeader16(28, 1).SetHeader32(30, usability).SetHeader16(52, level);
    spell.AddAbility(0, 0);
    return spell.Bytes();
}

class ClassChangeTest : public CharacterRigTest {
protected:
    void SetUp() override
    {
        // The key table is read over the override folder once, in the rig's
        // set-up: these files go in first.
        m_dir.WriteFile("override/SWORD.ITM", ItemFile(kDroppable, 0));
        m_dir.WriteFile("override/NOMAGE.ITM", ItemFile(kDroppable, kMageBit));
        m_dir.WriteFile("override/CURSED.ITM", ItemFile(kDroppable | kCursed, kMageBit));
        m_dir.WriteFile("override/STUCK.ITM", ItemFile(0, kMageBit));
        // Mage spells of level 1: 01 and 03 (03 barred for the school bit
        // 64), 02 of level 2; priest spells 01 and 02 of level 1.
        m_dir.WriteFile("override/SPWI101.SPL", SpellFile(1, 0));
        m_dir.WriteFile("override/SPWI102.SPL", SpellFile(2, 0));
        m_dir.WriteFile("override/SPWI103.SPL", SpellFile(1, 64));
        m_dir.WriteFile("override/SPPR101.SPL", SpellFile(1, 0));
        m_dir.WriteFile("override/SPPR102.SPL", SpellFile(1, 0));
        m_dir.WriteFile("override/SPELLS.2DA", fixtures::TwoDaWriter("0")
                                                   .Columns({"1", "2", "3", "4", "5", "6", "7", "8", "9"})
                                                   .Row("MAGE", {"3", "0", "0", "0", "0", "0", "0", "0", "0"})
                                                   .Row("PRIEST", {"2", "0", "0", "0", "0", "0", "0", "0", "0"})
                                                   .Text());
        CharacterRigTest::SetUp();
        if (HasFatalFailure())
            return;
        m_game->m_ruleTables.SPELLS.Load(CResourceName());
        m_game->m_ruleTables.SPELLS.Load("SPELLS");
    }

    // The first party member, selected on the screen as a selection would.
    CGameSprite& AddSelected(const Member& m)
    {
        AddMember(m);
        Screen().m_selectedMember = 0;
        Screen().m_memberSelected[0] = Screen().m_memberSelected[1] = 1;
        return *PartyMember(0);
    }
    static void Give(CGameSprite& creature, int slot, const char* name)
    {
        delete creature.m_equipment.m_items[slot];
        creature.m_equipment.m_items[slot] = new CItem(CResourceName(name), 1, 0, 0, 0, CItem::FlagIdentified);
    }
    static std::string ItemIn(CGameSprite& creature, int slot)
    {
        CItem* pItem = creature.m_equipment.m_items[slot];
        return pItem == nullptr ? "" : std::string(static_cast<LPCSTR>(pItem->m_resRef.GetString()));
    }
    // The change as pop-up 6's Done runs it, under the member hold.
    void Change(BYTE nNewClass)
    {
        Screen().m_newClass = nNewClass;
        EXPECT_TRUE(Screen().WithMemberAccess([&](CGameSprite* pCreature) {
            Screen().PrepareClassChange(pCreature, nNewClass);
            Screen().ApplyClassChange(pCreature, nNewClass);
        }));
    }
    std::vector<std::string> FloatingTexts()
    {
        std::vector<std::string> texts;
        for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;)
            texts.emplace_back(static_cast<LPCSTR>(m_area->floatingTexts.GetNext(pos)->GetText()));
        return texts;
    }
    static int KnownCount(CGameSprite& creature, bool mage)
    {
        int n = 0;
        while ((mage ? creature.GetKnownMageSpell(0, n) : creature.GetKnownPriestSpell(0, n)) != nullptr)
            ++n;
        return n;
    }
    CUIControlPushButton* Button(uint32_t panel, uint32_t id) { return Control<CUIControlPushButton>(panel, id); }
};

TEST_F(ClassChangeTest, WhoMayChangeClass)
{
    struct Case {
        const char* what;
        uint8_t classId, race, level, strength;
        bool selected;
        bool may;
    };
    const Case cases[] = {
        {"a human fighter of level 2 at the minimum", 2, 1, 2, 15, true, true},
        {"before a member was selected", 2, 1, 2, 15, false, false},
        {"at first level 1", 2, 1, 1, 15, true, false},
        {"below the fighter's strength minimum", 2, 1, 2, 14, true, false},
        {"an elf", 2, 2, 2, 15, true, false},
        {"a combination", 7, 1, 2, 15, true, false},
        {"a bard", 5, 1, 2, 15, true, false},
    };
    for (const Case& c : cases) {
        Member m;
        m.classId = c.classId;
        m.race = c.race;
        m.levels = {c.level, 0, 0};
        m.abilities[0] = c.strength;
        m_game->m_partyCount = 0;
        const int32_t id = AddMember(m);
        CGameSprite* pCreature = Creature(id);
        Screen().m_memberSelected[0] = c.selected ? 1 : 0;
        EXPECT_EQ(Screen().CanChangeClass(pCreature) != 0, c.may) << c.what;
    }
}

TEST_F(ClassChangeTest, FighterToMage)
{
    Member m;
    m.levels = {6, 0, 0};
    m.experience = 15000;
    m.skills = {10, 20, 30, 40};
    m.raw = {{kOfsRacialEnemy, 5}};
    CGameSprite& hero = AddSelected(m);
    hero.AddKnownPriestSpell(CResourceName("SPPR101"), 0);
    Screen().m_mageSchool = CVtxScreenCharacter::kNoSchool;

    Change(1);
    EXPECT_EQ(hero.GetAIType().m_class, 7);
    EXPECT_EQ(hero.m_baseTypeAI.m_class, 7);
    EXPECT_EQ(hero.m_startTypeAI.m_class, 7);
    EXPECT_EQ(hero.m_derivedStats.GetClassLevel(7, 2), 6);
    EXPECT_EQ(hero.m_derivedStats.GetClassLevel(7, 1), 1);
    EXPECT_EQ(Header8(hero, CGameSprite::OFS_LEVEL1), hero.m_derivedStats.m_level1);
    EXPECT_EQ(Header8(hero, CGameSprite::OFS_LEVEL2), hero.m_derivedStats.m_level2);
    EXPECT_EQ(Header32(hero, CGameSprite::OFS_EXPERIENCE), 0u);
    EXPECT_EQ(Header32(hero, CGameSprite::OFS_FLAGS) & 0x1F8, 0x08u);
    // Mage slots of every level are set; a level-1 mage has one of level 1.
    for (int level = 0; level < 9; ++level)
        EXPECT_NE(hero.m_memorizationMage[level], nullptr) << level;
    EXPECT_EQ(hero.m_memorizationMage[0]->m_memorizable, 1);
    EXPECT_EQ(hero.m_memorizationMage[1]->m_memorizable, 0);
    EXPECT_EQ(KnownCount(hero, false), 0);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Header8(hero, kOfsOpenLocks + i), 0) << i;
    EXPECT_EQ(Header8(hero, kOfsRacialEnemy), 255);
    // The change is one-shot.
    EXPECT_FALSE(Screen().CanChangeClass(&hero));
}

TEST_F(ClassChangeTest, WhatTheOldAndTheNewClassKeep)
{
    struct Case {
        const char* what;
        uint8_t from, to, combination;
        uint32_t flag;
        int mageKnown, priestKnown;
    };
    const Case cases[] = {
        // The mage keeps its mage spell; no priest spells come.
        {"mage to fighter", 1, 2, 7, 0x10, 1, 0},
        // The cleric keeps its priest spell and learns none of level 1.
        {"cleric to thief", 3, 4, 15, 0x20, 0, 1},
        // The fighter forgets its mage spell and learns both priest spells
        // of level 1.
        {"fighter to cleric", 2, 3, 8, 0x08, 0, 2},
    };
    for (const Case& c : cases) {
        Member m;
        m.classId = c.from;
        m.levels = {5, 0, 0};
        m.abilities = {15, 0, 15, 15, 15, 15, 15};
        m.skills = {10, 20, 30, 40};
        m_game->m_partyCount = 0;
        CGameSprite& member = AddSelected(m);
        // Not kept one class at a time (as the main character is).
        member.m_derivedStats.m_perClassProgress = 0;
        member.AddKnownMageSpell(CResourceName("SPWI101"), 0);
        member.AddKnownPriestSpell(CResourceName("SPPR102"), 0);

        Change(c.to);
        EXPECT_EQ(member.GetAIType().m_class, c.combination) << c.what;
        EXPECT_EQ(Header32(member, CGameSprite::OFS_FLAGS) & 0x1F8, c.flag) << c.what;
        EXPECT_EQ(KnownCount(member, true), c.mageKnown) << c.what;
        EXPECT_EQ(KnownCount(member, false), c.priestKnown) << c.what;
        // A thief keeps its skills; the others lose them.
        EXPECT_EQ(Header8(member, kOfsOpenLocks) == 10, c.from == 4 || c.to == 4) << c.what;
    }
}

// Cancelling pop-up 6 takes back what the pop-ups gave, the pending
// proficiency levels included.
TEST_F(ClassChangeTest, CancelTakesBackWhatThePopupsGave)
{
    Member m;
    m.levels = {4, 0, 0};
    m.skills = {10, 20, 30, 40};
    CGameSprite& hero = AddSelected(m);
    hero.m_derivedStats.m_perClassProgress = 0;
    hero.AddKnownMageSpell(CResourceName("SPWI101"), 0);
    for (int slot = 0; slot < 6; ++slot)
        hero.SetSavedProficiency(slot, 2);
    hero.SetProficiency(0, 2);
    Screen().PrepareClassChange(&hero, 0);
    EXPECT_EQ(KnownCount(hero, true), 0);
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(hero.GetSavedProficiency(slot), 0) << slot;
    EXPECT_EQ(hero.GetProficiency(0), 2);
    EXPECT_EQ(Header8(hero, kOfsOpenLocks), 0);
    EXPECT_EQ(hero.GetAIType().m_class, 2);

    // A fighter taking up a priest class forgets its mage spells, unless its
    // levels are kept one class at a time.
    for (uint32_t oneClassAtATime : {0u, 1u}) {
        hero.AddKnownMageSpell(CResourceName("SPWI101"), 0);
        hero.m_derivedStats.m_perClassProgress = oneClassAtATime;
        Screen().PrepareClassChange(&hero, 3);
        EXPECT_EQ(KnownCount(hero, true), int(oneClassAtATime)) << oneClassAtATime;
    }
}

TEST_F(ClassChangeTest, EquipmentStatusOfAChange)
{
    struct Case {
        const char* item;
        int slot;
        int32_t status;
    };
    // Fighter to mage: combination 7, new class 1, old class 2.
    const Case cases[] = {
        {"", 0, 0},
        {"SWORD", 0, 0},
        {"NOMAGE", 1, 1},
        {"CURSED", 1, 2},
        {"STUCK", 1, 2},
        // A fighter may use all four quick-weapon slots.
        {"SWORD", 46, 0},
    };
    CGameSprite& hero = AddSelected(Member{});
    for (const Case& c : cases) {
        for (CItem*& pItem : hero.m_equipment.m_items) {
            delete pItem;
            pItem = nullptr;
        }
        if (*c.item != '\0')
            Give(hero, c.slot, c.item);
        EXPECT_EQ(Screen().GetClassChangeEquipmentStatus(7, 1, 2, FALSE), c.status) << c.item;
        EXPECT_EQ(Screen().GetSlotClassChangeStatus(c.slot, 7, 1, 2, FALSE), c.status) << c.item;
    }
    // The largest status of all slots counts.
    Give(hero, 1, "NOMAGE");
    Give(hero, 3, "CURSED");
    EXPECT_EQ(Screen().GetClassChangeEquipmentStatus(7, 1, 2, FALSE), 2);
    // The new class alone does not count with the flag set.
    EXPECT_EQ(Screen().GetClassChangeEquipmentStatus(7, 1, 2, TRUE), 0);
}

// Pop-up 6's Done: a refusal leaves the class alone, a move of items asks
// first, and nothing in the way changes the class at once.
TEST_F(ClassChangeTest, ClassChangeDoneByEquipmentStatus)
{
    struct Case {
        const char* item;
        int32_t kind;
        uint8_t classAfter;
    };
    const Case cases[] = {
        {"CURSED", CVtxScreenCharacter::MessageCannotRemove, 2},
        {"NOMAGE", CVtxScreenCharacter::MessageMoveItems, 2},
        {"SWORD", -1, 7},
    };
    for (const Case& c : cases) {
        m_game->m_partyCount = 0;
        Member m;
        m.levels = {3, 0, 0};
        CGameSprite& hero = AddSelected(m);
        Give(hero, 1, c.item);
        Screen().m_messageKind = -1;
        Screen().m_newClass = 1;
        Screen().OnClassChangeDone(&hero);
        EXPECT_EQ(Screen().m_messageKind, c.kind) << c.item;
        EXPECT_EQ(hero.GetAIType().m_class, c.classAfter) << c.item;
    }
}

// After the change to fighter-mage only two quick-weapon slots stay: the
// items of 45 and 46 move into the pack, or onto the ground when it is full.
TEST_F(ClassChangeTest, CheckEquipmentMovesOutWhatNoLongerFits)
{
    for (bool fullPack : {false, true}) {
        SCOPED_TRACE(fullPack ? "full pack" : "room in the pack");
        m_game->m_partyCount = 0;
        while (!m_area->floatingTexts.IsEmpty())
            delete m_area->floatingTexts.RemoveHead();
        Member m;
        m.levels = {3, 0, 0};
        CGameSprite& hero = AddSelected(m);
        Give(hero, 43, "SWORD");
        Give(hero, 45, "SWORD");
        Give(hero, 46, "SWORD");
        if (fullPack)
            for (int slot = 22; slot <= 41; ++slot)
                Give(hero, slot, "SWORD");
        Change(1);
        ASSERT_EQ(hero.GetAIType().m_class, 7);
        EXPECT_EQ(ItemIn(hero, 43), "SWORD");
        EXPECT_EQ(ItemIn(hero, 45), "");
        EXPECT_EQ(ItemIn(hero, 46), "");
        const std::string kText = Text(fullPack ? 65515 : 65514);
        ASSERT_FALSE(kText.empty());
        EXPECT_EQ(FloatingTexts(), std::vector<std::string>(2, kText));
        CFloatMessage* pFirst = m_area->floatingTexts.GetHead();
        EXPECT_EQ(pFirst->GetColour(), COLORREF(215 | 215 << 8 | 190 << 16));
        EXPECT_EQ(pFirst->GetObjectId(), hero.GetId());
        if (!fullPack) {
            EXPECT_EQ(ItemIn(hero, 22), "SWORD");
            EXPECT_EQ(ItemIn(hero, 23), "SWORD");
            continue;
        }
        // The pile at the member's feet holds both, once each.
        m_app->m_cMessageQueue.RunMessages();
        POINT at;
        hero.GetPosition(at);
        const int32_t nPile = m_area->FindGroundPile(at);
        ASSERT_NE(nPile, -1);
        CGameObject* pObject = nullptr;
        ASSERT_EQ(m_game->m_objectRegistry.GetShareFast(nPile, &pObject), CGameObjectRegistry::kDone);
        auto* pPile = static_cast<CGameContainer*>(pObject);
        EXPECT_EQ(pPile->GetItemCount(), 2);
        m_game->m_objectRegistry.ReleaseShareFast(nPile);
    }
}

// What the script action and the console ask for: an item the member may
// no longer use goes to the pack.
TEST_F(ClassChangeTest, CheckEquipmentOfTheSelectedMember)
{
    Member m;
    m.classId = 1;
    CGameSprite& mage = AddSelected(m);
    Give(mage, 1, "NOMAGE");
    Give(mage, 3, "SWORD");
    Screen().CheckEquipment();
    EXPECT_EQ(ItemIn(mage, 1), "");
    EXPECT_EQ(ItemIn(mage, 3), "SWORD");
    EXPECT_EQ(ItemIn(mage, 22), "NOMAGE");
    // Without a member there is nothing to check.
    Screen().m_selectedMember = 4;
    Screen().CheckEquipment();
}

// Pop-up 14's buttons pair up by rows: 5 lowers and 6 raises slot 0, 7 and 8
// slot 1, 9 and 10 slot 2.
TEST_F(ClassChangeTest, ProficiencyButtonsAssignThePoints)
{
    Member m;
    m.classId = 1;
    m.levels = {4, 0, 0};
    m.scriptName = "EDRIK"; // no daggers (slot 1)
    CGameSprite& mage = AddSelected(m);
    Screen().m_newClass = 2;
    Screen().InitProficiencyPopup(&mage);
    // "ProfsMax" gives a fighter level 2 at most.
    EXPECT_EQ(Screen().m_highestProficiencyLevel, 2);
    const int32_t points = Screen().m_proficiencyPointsToAssign;
    ASSERT_GE(points, 3);
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(mage.GetSavedProficiency(slot), 0);

    auto press = [&](uint32_t id, int times) {
        for (int i = 0; i < times; ++i)
            Screen().AdjustPendingProficiency(id, &mage);
    };
    press(6, 3); // the third raise passes the highest level
    EXPECT_EQ(mage.GetSavedProficiency(0), 2);
    EXPECT_EQ(Screen().m_proficiencyPointsToAssign, points - 2);
    press(8, 1); // slot 1 is not allowed
    EXPECT_EQ(mage.GetSavedProficiency(1), 0);
    press(5, 1);
    EXPECT_EQ(mage.GetSavedProficiency(0), 1);
    press(5, 2); // not below the start level
    EXPECT_EQ(mage.GetSavedProficiency(0), 0);
    EXPECT_EQ(Screen().m_proficiencyPointsToAssign, points);
    // Every point spent, and no more.
    press(6, 2);
    press(10, points);
    EXPECT_EQ(Screen().m_proficiencyPointsToAssign, std::max(0, points - 4));
    EXPECT_EQ(mage.GetSavedProficiency(2), std::min(2, points - 2));
    // Only the current levels' bits are left alone.
    EXPECT_EQ(mage.GetProficiency(0), 0);
}

TEST_F(ClassChangeTest, SpellChoiceOffersTheLevelOneSpells)
{
    Member m;
    m.levels = {4, 0, 0};
    CGameSprite& hero = AddSelected(m);
    hero.AddKnownMageSpell(CResourceName("SPWI102"), 0);
    for (uint16_t school : {CVtxScreenCharacter::kNoSchool, uint16_t(64)}) {
        SCOPED_TRACE(school);
        Screen().m_mageSchool = school;
        Screen().InitSpellChoicePopup(&hero);
        EXPECT_EQ(Screen().m_spellsToChoose, school == 64 ? 3 : 2);
        EXPECT_EQ(KnownCount(hero, true), 0);
        Screen().RefreshSpellChoicePopup(&hero);
        EXPECT_EQ(CaptionText(9, 0x1000001B), school == 64 ? "3" : "2");
        // SPWI101, then SPWI103 (SPWI102 is of level 2), then nothing.
        EXPECT_TRUE(Button(9, 0)->m_bEnabled);
        EXPECT_EQ(Button(9, 1)->m_bEnabled != 0, school != 64);
        for (uint32_t id = 2; id < 24; ++id)
            EXPECT_FALSE(Button(9, id)->m_bEnabled) << id;
    }
}

TEST_F(ClassChangeTest, ThiefSkillsStartAtZeroWithThirtyPoints)
{
    Member m;
    m.levels = {4, 0, 0};
    m.skills = {10, 20, 30, 40};
    CGameSprite& hero = AddSelected(m);
    Screen().InitThiefSkillsPopup(&hero);
    EXPECT_EQ(Screen().m_thiefSkillPoints, 30);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Header8(hero, kOfsOpenLocks + i), 0);
        EXPECT_EQ(Screen().m_thiefSkillStart[i], 0);
    }
    Header8(hero, 0x68) = 7; // stealth
    Screen().m_thiefSkillPoints = 23;
    Screen().RefreshThiefSkillsPopup(&hero);
    EXPECT_EQ(CaptionText(8, 0x10000013), "23");
    // A human of dexterity 14 has no modifiers.
    EXPECT_EQ(CaptionText(8, 0x1000000F), "7%");
    EXPECT_EQ(CaptionText(8, 0x10000012), "0%");
}

TEST_F(ClassChangeTest, ClassChangePopupFollowsTheStep)
{
    Member m;
    m.levels = {4, 0, 0};
    CGameSprite& hero = AddSelected(m);
    Screen().InitClassChangePopup(&hero);
    EXPECT_EQ(Screen().m_classChangeStep, 0);
    for (int32_t step : {0, 1, 2}) {
        Screen().m_classChangeStep = step;
        Screen().RefreshClassChangePopup(&hero);
        EXPECT_EQ(Button(6, 2)->m_bEnabled != 0, step == 0) << step;
        EXPECT_EQ(Button(6, 3)->m_bEnabled != 0, step == 1) << step;
    }
    EXPECT_EQ(CaptionText(6, 0x10000007), Text(fixtures::kRecMemberNameRef));
}

} // namespace classchangetest

namespace classchangetest {

// The pop-ups as the stack runs them.
class ClassChangeFlowTest : public ClassChangeTest {
protected:
    uint32_t Top()
    {
        CUILayoutPanel* pTop = Screen().GetTopPopup();
        return pTop != nullptr ? pTop->m_nID : 0;
    }
};

// With points to assign the proficiency pop-up's Done waits until the
// buttons have spent them; a mage taking up fighting then goes back to
// pop-up 6, a fighter taking up magic goes on to the spell choice.
TEST_F(ClassChangeFlowTest, ProficiencyDoneOnceThePointsAreSpent)
{
    struct Case {
        uint8_t from, to;
        uint32_t next;
    };
    for (const Case& c : {Case{1, 2, CVtxScreenCharacter::PanelClassChange},
                          Case{2, 1, CVtxScreenCharacter::PanelSpellChoice}}) {
        SCOPED_TRACE(int(c.to));
        m_game->m_partyCount = 0;
        Member m;
        m.classId = c.from;
        m.levels = {4, 0, 0};
        m.scriptName = "HERO"; // every weapon kind allowed
        CGameSprite& hero = AddSelected(m);
        Screen().OpenPopup(CVtxScreenCharacter::PanelClassChange, &hero);
        Screen().m_newClass = c.to;
        Screen().m_classChangeStep = 1;
        Screen().OpenPopup(CVtxScreenCharacter::PanelProficiency, &hero);
        ASSERT_EQ(Top(), CVtxScreenCharacter::PanelProficiency);
        const int32_t points = Screen().m_proficiencyPointsToAssign;
        ASSERT_GT(points, 0);
        EXPECT_FALSE(Button(14, 0)->m_bEnabled);
        // Enter does nothing while points are left.
        Screen().OnPopupDone();
        EXPECT_EQ(Top(), CVtxScreenCharacter::PanelProficiency);
        for (uint32_t id : {6u, 8u, 10u})
            for (int i = 0; i < 2 && Screen().m_proficiencyPointsToAssign > 0; ++i)
                Screen().AdjustPendingProficiency(id, &hero);
        ASSERT_EQ(Screen().m_proficiencyPointsToAssign, 0);
        EXPECT_TRUE(Button(14, 0)->m_bEnabled);
        // A lower gives a point back and Done goes off again.
        Screen().AdjustPendingProficiency(5, &hero);
        EXPECT_FALSE(Button(14, 0)->m_bEnabled);
        Screen().AdjustPendingProficiency(6, &hero);
        EXPECT_TRUE(Button(14, 0)->m_bEnabled);
        Screen().OnPopupDone();
        EXPECT_EQ(Top(), c.next);
        // Cancelling what is left undoes the pending levels.
        while (Top() != 0)
            Screen().OnPopupCancel();
        for (int slot = 0; slot < 6; ++slot)
            EXPECT_EQ(hero.GetSavedProficiency(slot), 0) << slot;
        EXPECT_EQ(hero.GetAIType().m_class, c.from);
    }
}

// Pop-up 6's Done with an item that must move but cannot be removed opens
// the refusal and leaves the class; with nothing in the way it changes the
// class and closes.
TEST_F(ClassChangeFlowTest, ClassChangeDoneThroughTheStack)
{
    // An item to move out asks first; the first answer changes the class
    // and moves the item into the pack.
    {
        Member m;
        m.levels = {4, 0, 0};
        CGameSprite& hero = AddSelected(m);
        Give(hero, 1, "NOMAGE");
        Screen().OpenClassChangePopup();
        Screen().m_newClass = 1;
        Screen().m_classChangeStep = 2;
        Screen().OnPopupDone();
        ASSERT_EQ(Top(), CVtxScreenCharacter::PanelQuestion);
        EXPECT_EQ(Screen().m_messageKind, CVtxScreenCharacter::MessageMoveItems);
        EXPECT_EQ(hero.GetAIType().m_class, 2);
        Screen().OnMessageButton(0);
        EXPECT_EQ(Top(), 0u);
        EXPECT_EQ(hero.GetAIType().m_class, 7);
        EXPECT_EQ(ItemIn(hero, 1), "");
        EXPECT_EQ(ItemIn(hero, 22), "NOMAGE");
    }
    for (bool stuck : {true, false}) {
        SCOPED_TRACE(stuck ? "stuck item" : "nothing in the way");
        m_game->m_partyCount = 0;
        Member m;
        m.levels = {4, 0, 0};
        CGameSprite& hero = AddSelected(m);
        Give(hero, 1, stuck ? "STUCK" : "SWORD");
        Screen().OpenClassChangePopup();
        ASSERT_EQ(Top(), CVtxScreenCharacter::PanelClassChange);
        EXPECT_FALSE(Button(6, 1)->m_bEnabled);
        Screen().m_newClass = 1;
        Screen().m_classChangeStep = 2;
        Screen().RefreshPopup(CVtxScreenCharacter::PanelClassChange, &hero);
        EXPECT_TRUE(Button(6, 1)->m_bEnabled);
        Screen().OnPopupDone();
        if (stuck) {
            EXPECT_EQ(Top(), CVtxScreenCharacter::PanelMessage);
            EXPECT_EQ(Screen().m_messageKind, CVtxScreenCharacter::MessageCannotRemove);
            EXPECT_EQ(hero.GetAIType().m_class, 2);
            EXPECT_EQ(ItemIn(hero, 1), "STUCK");
        } else {
            EXPECT_EQ(Top(), 0u);
            EXPECT_EQ(hero.GetAIType().m_class, 7);
        }
        while (Top() != 0)
            Screen().OnPopupCancel();
    }
}

// The class-change button opens pop-up 6 only for a member who may change.
TEST_F(ClassChangeFlowTest, ClassChangeButtonAsksWhetherTheMemberMay)
{
    Member m;
    m.levels = {1, 0, 0};
    CGameSprite& hero = AddSelected(m);
    Screen().OpenClassChangePopup();
    EXPECT_EQ(Top(), 0u);
    Header8(hero, CGameSprite::OFS_LEVEL1) = 2;
    Screen().OpenClassChangePopup();
    EXPECT_EQ(Top(), CVtxScreenCharacter::PanelClassChange);
    EXPECT_EQ(Screen().m_classChangeStep, 0);
    EXPECT_TRUE(Button(6, 2)->m_bEnabled);
    EXPECT_FALSE(Button(6, 3)->m_bEnabled);
    Screen().OnPopupCancel();
    EXPECT_EQ(Top(), 0u);
}

// Choosing a school on pop-up 13 ends the choice of the new class: its Done
// closes pop-ups 13 and 7 together.
TEST_F(ClassChangeFlowTest, SchoolDoneClosesTheSchoolAndTheNewClass)
{
    Member m;
    m.levels = {4, 0, 0};
    CGameSprite& hero = AddSelected(m);
    Screen().OpenClassChangePopup();
    Screen().OpenPopup(CVtxScreenCharacter::PanelNewClass, &hero);
    EXPECT_EQ(Screen().m_newClass, 0);
    EXPECT_EQ(Screen().m_mageSchool, CVtxScreenCharacter::kNoSchool);
    // A human fighter may look for a school; Done waits for a class.
    EXPECT_TRUE(Button(7, 4)->m_bEnabled);
    EXPECT_FALSE(Button(7, 6)->m_bEnabled);
    Screen().OpenPopup(CVtxScreenCharacter::PanelMageSchool, &hero);
    EXPECT_FALSE(Button(13, 10)->m_bEnabled);
    Screen().m_newClass = 1;
    Screen().m_mageSchool = 128;
    Screen().RefreshPopup(CVtxScreenCharacter::PanelMageSchool, &hero);
    EXPECT_TRUE(Button(13, 10)->m_bEnabled);
    Screen().OnPopupDone();
    EXPECT_EQ(Top(), CVtxScreenCharacter::PanelClassChange);
    EXPECT_EQ(Screen().m_mageSchool, 128);
    EXPECT_EQ(Screen().m_classChangeStep, 1);
    Screen().OnPopupCancel();
    EXPECT_EQ(Top(), 0u);

    // A mage looks for no school.
    m_game->m_partyCount = 0;
    Member mage;
    mage.classId = 1;
    mage.levels = {4, 0, 0};
    mage.abilities = {12, 0, 15, 12, 14, 15, 11};
    CGameSprite& other = AddSelected(mage);
    Screen().OpenClassChangePopup();
    Screen().OpenPopup(CVtxScreenCharacter::PanelNewClass, &other);
    EXPECT_FALSE(Button(7, 4)->m_bEnabled);
    Screen().m_newClass = 2;
    Screen().RefreshPopup(CVtxScreenCharacter::PanelNewClass, &other);
    EXPECT_TRUE(Button(7, 6)->m_bEnabled);
    while (Top() != 0)
        Screen().OnPopupCancel();
}

// Pop-up 7 offers the classes the current class may take up, for the
// member's alignment, once its abilities reach the "AbDCDsRq" row of the
// class (and of the school chosen for a mage).
TEST_F(ClassChangeFlowTest, NewClassTogglesFollowTheMinimums)
{
    struct Case {
        const char* what;
        uint8_t intelligence, dexterity, alignment;
        uint16_t school;
        bool mage, thief;
    };
    const Case cases[] = {
        {"below the mage's intelligence", 16, 17, 0x22, CVtxScreenCharacter::kNoSchool, false, true},
        {"at the mage's intelligence", 17, 14, 0x22, CVtxScreenCharacter::kNoSchool, true, false},
        {"an illusionist below its dexterity", 17, 15, 0x22, 1024, false, false},
        {"an illusionist at its dexterity", 17, 16, 0x22, 1024, true, false},
        {"a lawful good thief", 12, 17, 0x11, CVtxScreenCharacter::kNoSchool, false, false},
    };
    for (const Case& c : cases) {
        m_game->m_partyCount = 0;
        Member m;
        m.levels = {4, 0, 0};
        m.alignment = c.alignment;
        m.abilities = {16, 0, c.intelligence, 12, c.dexterity, 15, 11};
        CGameSprite& hero = AddSelected(m);
        Screen().OpenClassChangePopup();
        Screen().OpenPopup(CVtxScreenCharacter::PanelNewClass, &hero);
        Screen().m_mageSchool = c.school;
        Screen().RefreshPopup(CVtxScreenCharacter::PanelNewClass, &hero);
        EXPECT_FALSE(Button(7, 0)->m_bEnabled) << c.what; // a fighter already
        EXPECT_EQ(Button(7, 2)->m_bEnabled != 0, c.mage) << c.what;
        EXPECT_EQ(Button(7, 3)->m_bEnabled != 0, c.thief) << c.what;
        while (Top() != 0)
            Screen().OnPopupCancel();
    }
}

// The chosen class shows selected; the mage only while no school is chosen.
TEST_F(ClassChangeFlowTest, NewClassAndSchoolSelections)
{
    Member m;
    m.levels = {4, 0, 0};
    m.abilities = {16, 0, 17, 15, 14, 15, 11};
    CGameSprite& hero = AddSelected(m);
    Screen().OpenClassChangePopup();
    Screen().OpenPopup(CVtxScreenCharacter::PanelNewClass, &hero);
    auto toggle = [&](uint32_t panel, uint32_t id) { return Control<CUIControlToggleButton>(panel, id); };
    Screen().m_newClass = 1;
    Screen().RefreshPopup(CVtxScreenCharacter::PanelNewClass, &hero);
    EXPECT_TRUE(toggle(7, 2)->m_bSelected);
    EXPECT_FALSE(toggle(7, 0)->m_bSelected);
    Screen().OpenPopup(CVtxScreenCharacter::PanelMageSchool, &hero);
    // Abjurers need wisdom 15, diviners 16.
    EXPECT_TRUE(Button(13, 0)->m_bEnabled);
    EXPECT_FALSE(Button(13, 2)->m_bEnabled);
    Screen().m_mageSchool = 64;
    Screen().RefreshPopup(CVtxScreenCharacter::PanelMageSchool, &hero);
    EXPECT_TRUE(toggle(13, 0)->m_bSelected);
    EXPECT_FALSE(toggle(13, 1)->m_bSelected);
    Screen().OnPopupCancel();
    Screen().RefreshPopup(CVtxScreenCharacter::PanelNewClass, &hero);
    EXPECT_FALSE(toggle(7, 2)->m_bSelected);
    while (Top() != 0)
        Screen().OnPopupCancel();
}

} // namespace classchangetest
