// The inventory screen over the world screen: the inventory's layout
// "GUIINV" with its cells, the slot frame "IVSLOT", the tint "STORTINT", the
// empty-slot pictures and the figure bitmaps, the rule tables it reads
// ("STRMOD", "STRMODEX", "INTMOD"), the settings file's [Game Options], and a
// talk table with the world screen's and the inventory's texts (the
// inventory's remarks with their sounds). The world screen has "GUIWORLD"
// over a visible area "AR0100" in slot 0; both screens have run
// OnGameStart and the inventory is the current screen.
//
// Party members are made with AddMember from a Member description (creature
// header fields by file offset, a companion index whose script name comes
// from COMPANION_SCRIPT_NAMES, known and memorised mage spells, a position);
// they stand in the visible area and are drawn with the demo's character
// animation. Items are made from item files the rig writes from an ItemDesc
// (PutItem into a member's slot, MakeItem for the cursor or a ground pile).
// Open() selects a member and activates the screen.
#pragma once

#include "kelvor/screen/ScreenRig.h"

#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CRuleTables.h"
#include "object/CGameContainer.h"
#include "projectile/ZvGlobals.h"
#include "resource/DkDimm.h"
#include "charscreens/VtxScreenInventory.h"
#include "charscreens/VtxScreenInventoryControls.h"
#include "ui/DkUI.h"
#include "ui/VtxCursor.h"
#include "ui/controls/Caption.h"
#include "ui/controls/TextArea.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/InventoryLayoutWriter.h"
#include "fixtures/SoundResourceWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/WorldLayoutWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace inventoryrig {

// A party member as AddMember makes it. Offsets are file offsets of the
// creature file (the screen's header offsets are 8 less).
struct Member {
    // -1: no companion (script name "scriptName"); 0..7 the script name
    // COMPANION_SCRIPT_NAMES[companion].
    int32_t companion = 0;
    std::string scriptName;
    uint32_t nameRef = 0xFFFFFFFF;   // file 0x08 (and 0x0C)
    uint32_t flags = 0;              // file 0x10
    int16_t hitPoints = 10;          // file 0x24
    uint16_t maxHitPoints = 10;      // file 0x26
    int16_t armourClass = 10;        // file 0x46 and 0x48
    uint8_t lore = 0;                // file 0x66
    // Strength, its extra, intelligence, wisdom, dexterity, constitution,
    // charisma (file 0x238..0x23E).
    std::array<uint8_t, 7> abilities = {16, 0, 12, 12, 14, 15, 11};
    uint16_t kit = 0x4000;           // file 0x246
    uint8_t talkByte = 0;            // file 0x2DC
    uint8_t classId = 2;             // file 0x317 (1 mage, 2 fighter)
    uint8_t race = 1;
    uint8_t gender = 1;
    uint16_t animationId = fixtures::DemoArea::PartyMemberAnimation;
    // Mage spells: known (level counted from 0) and memorised (ready).
    std::vector<std::pair<std::string, uint16_t>> knownMageSpells;
    std::vector<std::pair<std::string, uint16_t>> memorisedMageSpells;
    // Where it stands; unset: 600 + 40 * party slot, 480.
    std::optional<POINT> position;
    // Further raw header writes (file offset, byte), applied last.
    std::vector<std::pair<uint32_t, uint8_t>> raw;
};

// An item file and the item made from it.
struct ItemDesc {
    std::string name = "ITEM";       // resource name, "items/<name>.ITM"
    uint16_t type = 0;               // item type (file 0x1C)
    uint16_t maxStack = 1;           // file 0x38
    uint32_t itemFlags = 0;          // the resource's flag word (file 0x18)
    uint32_t usability = 0;          // file 0x1E
    std::string icon = {};           // file 0x3A; empty: "I" + the name, cut to 8
    uint16_t lore = 0;               // file 0x42
    uint32_t weight = 1;             // file 0x4C
    uint32_t nameRef = 0xFFFFFFFF;   // file 0x08
    uint32_t identifiedNameRef = 0xFFFFFFFF; // file 0x0C
    uint32_t descriptionRef = 0xFFFFFFFF;    // file 0x50
    uint32_t identifiedDescriptionRef = 0xFFFFFFFF; // file 0x54
    std::string usedUpItem = {};     // file 0x10
    std::string dialog = {};         // file 0x72
    uint32_t dialogName = 0xFFFFFFFF; // file 0x7A
    // Abilities (charges at 0x22, depletion at 0x24, identify bits at 0x01,
    // effects); none: one plain melee ability.
    std::vector<fixtures::AbilityFileWriter::ItemAbility> abilities = {};
    // The copy's state: three usage counts (the first is the stack count),
    // the instance flags (bit 0 identified).
    std::array<int16_t, 3> usage = {1, 0, 0};
    uint32_t instanceFlags = CItem::FlagIdentified;
};

// A scroll that copies a spell: item type 11, ability 0 a use that casts
// it, ability 1 the copy (an effect of opcode 147 naming the spell).
inline ItemDesc CopyableScroll(const std::string& itemName, const std::string& spell)
{
    ItemDesc s;
    s.name = itemName;
    s.type = 11;
    fixtures::AbilityFileWriter::ItemAbility use;
    use.type = 3;
    use.location = 3;
    use.charges = 1;
    use.chargeDepletion = 1;
    fixtures::AbilityFileWriter::ItemAbility copy = use;
    fixtures::AbilityFileWriter::EffectRecord learn;
    learn.opcode = CGameEffect::OPCODE_LEARN_SPELL;
    learn.target = 1;
    learn.timing = 1;
    learn.resource = spell;
    copy.effects.push_back(learn);
    s.abilities = {use, copy};
    return s;
}

} // namespace inventoryrig

class InventoryRigTest : public ScreenRigTest {
protected:
    using Member = inventoryrig::Member;
    using ItemDesc = inventoryrig::ItemDesc;

    virtual fixtures::InventoryLayoutOptions LayoutOptions() { return {}; }
    // [Game Options] "Inventory Pause Warning"; -1 leaves the key out.
    virtual int PauseWarning() { return -1; }

    void SetUp() override
    {
        ScreenRigTest::SetUp();
        m_world = m_app->m_pScreenWorld;
        m_app->m_pVtxCursor = new CVtxCursor;
        m_app->m_pScreenInventory = new CVtxScreenInventory;
        m_screen = m_app->m_pScreenInventory;

        fixtures::IniWriter ini;
        ini.Section("Program Options").Set("Full Screen", 0);
        ini.Section("Game Options");
        if (PauseWarning() >= 0)
            ini.Set("Inventory Pause Warning", PauseWarning());
        ASSERT_TRUE(ini.WriteTo(m_dir / "Vesharn.ini"));

        InstallTexts();
        if (HasFatalFailure())
            return;
        InstallResources();
        if (HasFatalFailure())
            return;
        ReloadTables();
        m_game->m_resourceData.LoadFromResource("resdata");
        SetUpArea();

        m_game->m_gameInProgress.store(1);
        m_world->OnGameStart();
        m_screen->OnGameStart();
        // A game start that does not load the layout yet still gets it.
        if (!m_screen->m_manager.m_bLoaded)
            m_screen->m_manager.fInit(m_screen, CResourceName("GUIINV"));
        ASSERT_TRUE(m_screen->m_manager.m_bLoaded);
        m_app->m_pCurrentScreen.store(m_screen);
    }
    void TearDown() override
    {
        m_screen->m_manager.Uninit();
        m_world->m_manager.Uninit();
        m_world->m_messageText = nullptr;
        ScreenRigTest::TearDown();
    }

    // ---- Party ----
    // A party member in the next party slot (and the same character slot),
    // standing in the visible area; answers its id (-1 when refused).
    int32_t AddMember(const Member& m = {})
    {
        const int16_t slot = m_game->m_partyCount;
        fixtures::CreatureWriter cre;
        cre.hitPoints = m.hitPoints;
        cre.maxHitPoints = m.maxHitPoints;
        cre.animationId = m.animationId;
        cre.scriptName = m.companion >= 0 && m.companion < 8 ? COMPANION_SCRIPT_NAMES[m.companion] : m.scriptName;
        const uint32_t nameRef = m.nameRef != 0xFFFFFFFF ? m.nameRef : kMemberNameRef + uint32_t(slot);
        cre.Set32(CGameSprite::OFS_NAME, nameRef);
        cre.Set32(CGameSprite::OFS_SECOND_NAME, nameRef);
        cre.Set32(CGameSprite::OFS_FLAGS, m.flags);
        cre.Set16(CGameSprite::OFS_ARMOR_CLASS, uint16_t(m.armourClass));
        cre.Set16(CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, uint16_t(m.armourClass));
        cre.Set8(CGameSprite::OFS_LORE, m.lore);
        cre.Set8(CGameSprite::OFS_LEVEL1, 1);
        for (uint32_t i = 0; i < 7; ++i)
            cre.Set8(CGameSprite::OFS_STRENGTH + i, m.abilities[i]);
        cre.Set16(0x246, m.kit);
        cre.Set8(0x2DC, m.talkByte);
        cre.Set8(0x314, fixtures::DemoArea::PartyMemberAllegiance);
        cre.Set8(0x315, 1); // humanoid
        cre.Set8(0x316, m.race);
        cre.Set8(0x317, m.classId);
        cre.Set8(0x319, m.gender);
        cre.Set8(0x31F, 0x22);
        for (const auto& [name, level] : m.knownMageSpells)
            cre.knownSpells.push_back({name, level, 1});
        std::map<uint16_t, fixtures::CreatureWriter::Memorization> byLevel;
        for (const auto& [name, level] : m.memorisedMageSpells) {
            auto& entry = byLevel[level];
            entry.level = level;
            entry.type = 1;
            entry.spells.push_back({name, 1});
            entry.limit = entry.currentLimit = uint16_t(entry.spells.size());
        }
        for (auto& entry : byLevel)
            cre.memorizations.push_back(entry.second);
        for (const auto& [offset, value] : m.raw)
            cre.Set8(offset, value);

        return JoinParty(cre.Bytes(), slot, m.position);
    }
    // A creature built from the bytes joins the party in that slot, in the
    // area at the position (by default in a row by slot); its id, or -1.
    int32_t JoinParty(const std::string& bytes, int16_t slot, std::optional<POINT> position)
    {
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        EXPECT_NE(pCreature, nullptr);
        if (pCreature == nullptr)
            return -1;
        const int32_t id = pCreature->GetId();
        pCreature->m_typeAI.m_allegiance = fixtures::DemoArea::PartyMemberAllegiance;
        pCreature->m_inParty = 1;
        const POINT at = position ? *position : POINT{600 + 40 * slot, 480};
        pCreature->AddToArea(m_area, at, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        m_game->m_partyIds[slot] = id;
        m_game->m_fixedCharacterSlots[slot] = id;
        ++m_game->m_partyCount;
        return id;
    }
    // The member of a party slot (held shared, not locked), or null.
    CGameSprite* PartyMember(int16_t slot)
    {
        return slot >= 0 && slot < m_game->m_partyCount ? Creature(m_game->m_partyIds[slot]) : nullptr;
    }
    int32_t MemberId(int16_t slot) { return slot >= 0 && slot < m_game->m_partyCount ? m_game->m_partyIds[slot] : -1; }
    // The item in a creature slot of a party member (null when empty).
    CItem*& SlotItem(int16_t member, int32_t slot) { return PartyMember(member)->m_equipment.m_items[slot]; }

    // ---- Items ----
    // Writes the item file (and its icon's cells) of a desc.
    void WriteItemFile(const ItemDesc& desc)
    {
        fixtures::AbilityFileWriter item = fixtures::AbilityFileWriter::Item();
        fixtures::AbilityFileWriter::ItemHeader header;
        header.flags = desc.itemFlags;
        header.itemType = desc.type;
        header.usability = desc.usability;
        header.maxStack = desc.maxStack;
        header.icon = IconOf(desc);
        header.lore = desc.lore;
        header.weight = desc.weight;
        header.dialog = desc.dialog;
        header.dialogName = desc.dialogName;
        header.name = desc.nameRef;
        header.identifiedName = desc.identifiedNameRef;
        header.usedUpItem = desc.usedUpItem;
        header.description = desc.descriptionRef;
        header.identifiedDescription = desc.identifiedDescriptionRef;
        item.SetItemHeader(header);
        if (desc.abilities.empty()) {
            fixtures::AbilityFileWriter::ItemAbility melee;
            melee.icon = IconOf(desc);
            item.AddItemAbility(melee);
        }
        for (const auto& ability : desc.abilities) {
            fixtures::AbilityFileWriter::ItemAbility a = ability;
            if (a.icon.empty())
                a.icon = IconOf(desc);
            item.AddItemAbility(a);
        }
        m_dir.WriteFile("items/" + desc.name + ".ITM", item.Bytes());
        const std::string icon = IconOf(desc);
        if (m_icons.insert(icon).second)
            m_dir.WriteFile("items/" + icon + ".BAM", fixtures::InventoryIconCells(0x406080 + uint32_t(m_icons.size()) * 0x0C0A08));
        IndexFolder(".\\items\\");
    }
    // A new item of a desc, its file written (owned by the caller).
    CItem* MakeItem(const ItemDesc& desc)
    {
        WriteItemFile(desc);
        return new CItem(CResourceName(desc.name.c_str()), desc.usage[0], desc.usage[1], desc.usage[2], 0,
                         desc.instanceFlags);
    }
    // Puts a new item of a desc into a creature slot of a party member
    // (replacing and deleting what was there); answers it.
    CItem* PutItem(int16_t member, int32_t slot, const ItemDesc& desc)
    {
        CGameSprite* pMember = PartyMember(member);
        EXPECT_NE(pMember, nullptr) << "no party member " << member;
        if (pMember == nullptr)
            return nullptr;
        CItem* pItem = MakeItem(desc);
        delete pMember->m_equipment.m_items[slot];
        pMember->m_equipment.m_items[slot] = pItem;
        return pItem;
    }
    // A spell file of a level (1..9) with its usability flags, for the
    // scrolls that copy it.
    void WriteSpellFile(const std::string& name, uint16_t level, uint32_t usability = 0)
    {
        fixtures::AbilityFileWriter spell = fixtures::AbilityFileWriter::Spell();
        fixtures::AbilityFileWriter::SpellHeader header;
        header.spellType = 1;
        header.level = level;
        header.usabilityFlags = usability;
        spell.SetSpellHeader(header);
        fixtures::AbilityFileWriter::SpellAbility ability;
        ability.location = 2;
        spell.AddSpellAbility(ability);
        m_dir.WriteFile("items/" + name + ".SPL", spell.Bytes());
        IndexFolder(".\\items\\");
    }
    // The ground pile at a member's feet (made when missing) holding
    // the described items in its first entries; answers its id.
    int32_t AddGroundPile(int16_t member, const std::vector<ItemDesc>& descs)
    {
        const int32_t pile = m_game->GetGroundPileAtObject(MemberId(member));
        EXPECT_NE(pile, -1);
        CGameContainer* pPile = Pile(pile);
        if (pPile == nullptr)
            return -1;
        for (size_t n = 0; n < descs.size(); ++n)
            pPile->SetItem(int16_t(n), MakeItem(descs[n]));
        return pile;
    }
    CGameContainer* Pile(int32_t id)
    {
        CGameObject* pObject = nullptr;
        if (id < 0 || m_game->m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            return nullptr;
        m_game->m_objectRegistry.ReleaseShareFast(id);
        return dynamic_cast<CGameContainer*>(pObject);
    }

    // ---- The screen ----
    // Selects a party member on the screen and activates it.
    void Open(int32_t member = 0)
    {
        m_screen->SelectPartyMember(member);
        m_screen->OnActivate();
    }
    // n ticks: the message queue runs, then the screen's update.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            m_app->m_cMessageQueue.RunMessages();
            m_screen->UpdateAsync();
        }
    }
    CVtxScreenInventory& Screen() { return *m_screen; }
    CUILayoutPanel* Panel(uint32_t id) { return m_screen->m_manager.GetPanel(id); }
    template <class T = CUIControl>
    T* Control(uint32_t panel, uint32_t id)
    {
        CUILayoutPanel* pPanel = Panel(panel);
        return pPanel == nullptr ? nullptr : dynamic_cast<T*>(pPanel->GetControl(id));
    }
    CUIControlButtonInventorySlot* Slot(uint32_t id)
    {
        return Control<CUIControlButtonInventorySlot>(fixtures::kInvMainPanel, id);
    }
    // A caption's text ("<no caption>" when it is missing).
    std::string CaptionText(uint32_t panel, uint32_t id)
    {
        return screenrig::CaptionText(Control<CUIControlCaption>(panel, id));
    }
    // The message line of panel 3.
    std::string MessageLine() { return CaptionText(fixtures::kInvMainPanel, fixtures::kInvMessageCaption); }
    // A text area's strings joined by '|' ("<no area>" when missing).
    std::string AreaText(uint32_t panel, uint32_t id)
    {
        return screenrig::AreaText(Control<CUIControlTextArea>(panel, id));
    }
    // A talk-table text of the rig.
    static std::string Text(uint32_t ref)
    {
        const auto& texts = fixtures::InventoryTexts();
        const auto found = texts.find(ref);
        return found != texts.end() ? found->second : std::string();
    }
    static std::string MemberName(int slot) { return "Member" + std::to_string(slot); }
    static constexpr uint32_t kMemberNameRef = 5201; // 5201..5206 "Member0".."Member5"

    // ---- Input ----
    // One tick's keys, as the frame hands them over.
    void PressKeys(std::initializer_list<BYTE> keys) { screenrig::PressKeys(*m_screen, keys); }
    void PressKey(BYTE key) { PressKeys({key}); }
    // The screen's mouse handlers at the centre of a control (panel 3 when
    // no panel is given).
    void Click(uint32_t id) { Click(fixtures::kInvMainPanel, id); }
    void Click(uint32_t panel, uint32_t id)
    {
        Press(panel, id);
        Release(panel, id);
    }
    void Press(uint32_t id) { Press(fixtures::kInvMainPanel, id); }
    void Press(uint32_t panel, uint32_t id)
    {
        const fixtures::InvPoint pt = fixtures::InventoryControlCentre(panel, id);
        m_screen->OnLButtonDown(pt.x, pt.y);
    }
    void Release(uint32_t id) { Release(fixtures::kInvMainPanel, id); }
    void Release(uint32_t panel, uint32_t id)
    {
        const fixtures::InvPoint pt = fixtures::InventoryControlCentre(panel, id);
        m_screen->OnLButtonUp(pt.x, pt.y);
    }
    void MoveTo(uint32_t id) { MoveTo(fixtures::kInvMainPanel, id); }
    void MoveTo(uint32_t panel, uint32_t id)
    {
        const fixtures::InvPoint pt = fixtures::InventoryControlCentre(panel, id);
        m_screen->OnMouseMove(pt.x, pt.y);
    }
    void RightClick(uint32_t id) { RightClick(fixtures::kInvMainPanel, id); }
    void RightClick(uint32_t panel, uint32_t id)
    {
        screenrig::RightClickAt(*m_screen, fixtures::InventoryControlCentre(panel, id));
    }
    // A point on no control of panel 3 (between the figure and the backpack).
    static constexpr POINT kEmptySpot = {640, 300};

    CVtxScreenInventory* m_screen = nullptr;
    CZvVtxScreenWorld* m_world = nullptr;

    // The resource manager finds the folder's files, new ones included.
    void IndexFolder(const char* szFolder)
    {
        CDimm& dimm = m_app->m_dimm;
        const CString folder(szFolder);
        if (dimm.GetIndexedFolderIndex(folder) == CDimm::NoFolder)
            EXPECT_TRUE(dimm.AddIndexedFolder(folder, TRUE));
        else
            EXPECT_TRUE(dimm.m_keyTable.Reload());
    }

private:
    static std::string IconOf(const ItemDesc& desc)
    {
        return desc.icon.empty() ? ("I" + desc.name).substr(0, 8) : desc.icon;
    }
    // The world screen's texts, the inventory's (which win) and the members'
    // names; the texts with sounds carry them, as short waves in the
    // override folder.
    void InstallTexts()
    {
        std::map<uint32_t, std::string> texts = fixtures::WorldTexts();
        for (const auto& text : fixtures::InventoryTexts())
            texts[text.first] = text.second;
        for (int n = 0; n < 6; ++n)
            texts[kMemberNameRef + uint32_t(n)] = MemberName(n);
        std::map<uint32_t, std::string> sounds = fixtures::WorldTextSounds();
        for (const auto& sound : fixtures::InventoryTextSounds())
            sounds[sound.first] = sound.second;
        fixtures::TalkTableWriter tlk;
        const uint32_t last = texts.rbegin()->first;
        for (uint32_t n = 0; n <= last; ++n) {
            const auto text = texts.find(n);
            const auto sound = sounds.find(n);
            if (sound != sounds.end())
                tlk.AddEntry(fixtures::TalkTableWriter::HasText | fixtures::TalkTableWriter::HasSound, sound->second,
                             0, 0, text != texts.end() ? text->second : std::string());
            else
                tlk.AddEntry(text != texts.end() ? text->second : std::string());
        }
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
        for (const auto& sound : sounds)
            m_dir.WriteFile("override/" + sound.second + ".WAV",
                            fixtures::RiffWaveWriter()
                                .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                .AddChunk("data", std::string(2000, '\x11'))
                                .Bytes());
    }
    // Every file goes into the override folder first; the key table is
    // loaded once, over all of them.
    void InstallResources()
    {
        ASSERT_TRUE(fixtures::DemoArea::WriteAnimationData(m_dir.Path()));
        m_dir.WriteFile("override/GUIINV.chu", fixtures::InventoryLayoutBytes(LayoutOptions()));
        m_dir.WriteFile("override/GUIWORLD.chu", fixtures::WorldLayoutBytes());
        for (const auto& table : fixtures::InventoryTables())
            m_dir.WriteFile("override/" + table.first + ".2DA", table.second);
        for (const auto& bitmap : fixtures::InventoryBitmaps())
            m_dir.WriteFile("override/" + bitmap.first + ".BMP", bitmap.second);
        if (LayoutOptions().withBackgrounds)
            for (const auto& picture : fixtures::InventoryBackgrounds())
                m_dir.WriteFile("override/" + picture.first + ".MOS", picture.second);
        auto cells = fixtures::InventoryLayoutCells();
        for (auto& cell : fixtures::WorldLayoutCells())
            cells.push_back(std::move(cell));
        cells.emplace_back("FOGOWAR", fixtures::FogOfWarCells());
        InstallFiles("BAM", cells);
    }
    // The game-state object read its tables before the files were there.
    void ReloadTables()
    {
        CRuleTables& rules = m_game->m_ruleTables;
        const std::map<std::string, C2daTable*> members = {
            {"STRMOD", &rules.STRMOD}, {"STRMODEX", &rules.STRMODEX}, {"INTMOD", &rules.INTMOD}};
        for (const auto& table : members) {
            table.second->Load(CResourceName());
            table.second->Load(table.first.c_str());
        }
        for (const auto& table : fixtures::InventoryTables())
            EXPECT_EQ(members.count(table.first), 1u) << table.first;
    }

    std::set<std::string> m_icons;
};
