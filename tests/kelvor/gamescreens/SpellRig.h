// The party rig the store and spell screen tests share, and the spell
// screens' rig.
//
// PartyRigTest (over InventoryRigTest, so over ScreenRigTest: the world and
// inventory screens, "AR0100" in slot 0, the inventory's cells and tables)
// adds what the store and the spell screens read:
// - the layouts "GUISTORE", "GUIPR" and "GUIMG" with their cells (the
//   fixtures StoreLayoutWriter and SpellLayoutWriter; StoreOptions() gives
//   "GUISTORE"'s writer options), the triggers "True()" and "See" of the
//   stock conditions, and the store's tables ("REPMODST", "CHRMODST",
//   "IntoxCON", "Reputati", "DONARUMR", "RaisDead", "SpelDesc"; "STRMOD",
//   "STRMODEX" are the inventory's) loaded into the rule tables;
//   SetTable(name, text) replaces one for a test;
// - one talk table with the world's, inventory's, store's and spell
//   screens' texts, the members' names (kMemberNameRef + slot) and the
//   test's own (AddTexts, which rewrites it); Text(ref) reads them back;
// - party members from a partyrig::Member (the inventory rig's Member plus
//   state flags, class level, pick-pockets, intoxication, priest spells and
//   per level the slot count and the memorised copies with their ready
//   flag, and the area it stands in: PlaceInOtherArea puts a member into
//   the second area "AR0200"; MakeUnreadable leaves a member's slot with a
//   stale id the registry refuses);
// - items with a base value (WritePricedItem, MakePricedItem, PutBackpack
//   into backpack position 0..19, BackpackItem), spell files with icons,
//   large pictures, names, descriptions and levels (WriteSpell), rumour
//   dialogues (WriteRumourDialog), party gold and reputation (SetGold,
//   SetReputation), a non-member such as a store owner (AddNonMember) and a
//   creature's object selector bound to its id (SelectorOf);
// - the interface sounds played (Sounds, SoundCount, ClearSounds; through
//   the game screens' interface-sound listener);
// - drawing by hand: AttachDisplay gives a screen a back buffer of 1280 x
//   800 at 16 (5-6-5) or 32 bits and, unless asked not to, the keyed
//   scratch surface (the mode's surface 1, key pure green) the spell
//   buttons draw through; ClearBack, Pixel and Rgb fill, read and pack
//   colours in the buffer's format.
//
// SpellRigTest makes the priest and the mage screen, runs their game start
// and shows one (Show(priest or mage), then Open(member)): Panel, Control,
// CaptionText, AreaText, Slot(id) find things on it; Click, RightClick,
// PressKeys, Tick (messages, then the screen's UpdateAsync) and RenderFrame
// (the screen's Render, which advances a flash) drive it by hand;
// FlashToEnd draws frames until the flash has ended.
#pragma once

#include "kelvor/screen/InventoryRig.h"

#include "game/CRuleTables.h"
#include "gamescreens/VtxScreenPriestSpell.h"
#include "gamescreens/VtxScreenSpell.h"
#include "gamescreens/VtxScreenWizSpell.h"
#include "ui/controls/Caption.h"
#include "ui/controls/TextArea.h"
#include "util/ByteOrder.h"
#include "video/DkVideo.h"

#include "fixtures/DialogWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/SpellLayoutWriter.h"
#include "fixtures/StoreLayoutWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TwoDaWriter.h"
#include "kelvor/ui/UITestSupport.h"
#include "platform/DDrawFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace partyrig {

// One spell level of a member: how many spells it may memorise there and
// the copies memorised (name, ready).
struct SpellLevel {
    uint16_t slots = 0;
    std::vector<std::pair<std::string, bool>> memorised;
};

// A party member as PartyRigTest::AddMember makes it: the inventory rig's
// description (abilities: strength, its extra, intelligence, wisdom,
// dexterity, constitution, charisma; classId 1 mage, 3 cleric, 4 thief, ...)
// and the fields the store and the spell screens read.
struct Member : inventoryrig::Member {
    uint32_t stateFlags = 0;   // file 0x20; 0x800 dead
    uint8_t level = 1;         // file 0x234, the first class level
    int8_t pickPockets = 0;    // file 0x6A
    uint8_t intoxication = 0;  // file 0x6C
    // Known priest spells (name, level counted from 0); the mage ones are
    // knownMageSpells.
    std::vector<std::pair<std::string, uint16_t>> knownPriestSpells;
    // Memorisation records by level (counted from 0): a level without one
    // has no slots at all. memorisedMageSpells of the inventory rig's
    // description add ready copies to mageLevels.
    std::map<uint16_t, SpellLevel> priestLevels;
    std::map<uint16_t, SpellLevel> mageLevels;
};

// A spell file and its pictures.
struct SpellDesc {
    std::string name;                 // resource name, "items/<name>.SPL"
    uint16_t level = 1;               // 1..9
    uint16_t type = 1;                // 1 mage, 2 priest
    std::string icon;                 // empty: the name
    uint32_t nameRef = 0xFFFFFFFF;
    uint32_t descriptionRef = 0xFFFFFFFF;
    uint32_t colour = 0x2060A0;       // the icon's; the large picture's is colour ^ 0x404040
};

} // namespace partyrig

class PartyRigTest : public InventoryRigTest {
protected:
    using Member = partyrig::Member;
    using SpellLevel = partyrig::SpellLevel;
    using SpellDesc = partyrig::SpellDesc;

    void SetUp() override
    {
        InventoryRigTest::SetUp();
        if (HasFatalFailure())
            return;
        InstallScreenFiles();
        if (HasFatalFailure())
            return;
        RewriteTexts();
        if (HasFatalFailure())
            return;
        for (const auto& table : fixtures::StoreTables())
            ReloadTable(table.first);
        ClearSounds();
        g_pfnInterfaceSoundListener.store(&RecordSound);
    }
    void TearDown() override
    {
        g_pfnInterfaceSoundListener.store(nullptr);
        DetachDisplay();
        InventoryRigTest::TearDown();
    }

    // ---- Interface sounds ----
    // The interface sounds played since set-up or the last ClearSounds, in
    // order.
    static std::vector<std::string>& Sounds()
    {
        static std::vector<std::string> sounds;
        return sounds;
    }
    static long SoundCount(const std::string& sound)
    {
        return long(std::count(Sounds().begin(), Sounds().end(), sound));
    }
    static void ClearSounds() { Sounds().clear(); }

    // ---- Party ----
    // A member in the next party slot standing in "AR0100"; answers its id
    // (-1 when refused).
    int32_t AddMember(const Member& m = {})
    {
        const int16_t slot = m_game->m_partyCount;
        fixtures::CreatureWriter cre;
        cre.hitPoints = m.hitPoints;
        cre.maxHitPoints = m.maxHitPoints;
        cre.stateFlags = m.stateFlags;
        cre.animationId = m.animationId;
        cre.scriptName = m.companion >= 0 && m.companion < 8 ? COMPANION_SCRIPT_NAMES[m.companion] : m.scriptName;
        const uint32_t nameRef = m.nameRef != 0xFFFFFFFF ? m.nameRef : kMemberNameRef + uint32_t(slot);
        cre.Set32(CGameSprite::OFS_NAME, nameRef);
        cre.Set32(CGameSprite::OFS_SECOND_NAME, nameRef);
        cre.Set32(CGameSprite::OFS_FLAGS, m.flags);
        cre.Set16(CGameSprite::OFS_ARMOR_CLASS, uint16_t(m.armourClass));
        cre.Set16(CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, uint16_t(m.armourClass));
        cre.Set8(CGameSprite::OFS_LORE, m.lore);
        cre.pickPockets = m.pickPockets;
        cre.intoxication = m.intoxication;
        cre.Set8(CGameSprite::OFS_LEVEL1, m.level);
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
        for (const auto& [name, level] : m.knownPriestSpells)
            cre.knownSpells.push_back({name, level, 0});
        for (const auto& [name, level] : m.knownMageSpells)
            cre.knownSpells.push_back({name, level, 1});
        std::map<uint16_t, SpellLevel> mage = m.mageLevels;
        for (const auto& [name, level] : m.memorisedMageSpells) {
            SpellLevel& l = mage[level];
            l.memorised.emplace_back(name, true);
            l.slots = std::max<uint16_t>(l.slots, uint16_t(l.memorised.size()));
        }
        AddMemorisation(cre, m.priestLevels, 0);
        AddMemorisation(cre, mage, 1);
        for (const auto& [offset, value] : m.raw)
            cre.Set8(offset, value);

        return JoinParty(cre.Bytes(), slot, m.position);
    }
    // Party slot n refers to an object id the registry refuses (a stale id
    // of the member's registry slot): the member cannot be read, though it
    // stays registered and in its area.
    void MakeUnreadable(int16_t slot)
    {
        ASSERT_TRUE(slot >= 0 && slot < m_game->m_partyCount);
        m_game->m_partyIds[slot] ^= 0x5A5A;
        CGameObject* pObject = nullptr;
        EXPECT_NE(m_game->m_objectRegistry.GetShareFast(m_game->m_partyIds[slot], &pObject),
                  CGameObjectRegistry::kDone);
    }
    // The second area "AR0200" (slot 1, not loaded), made when first asked.
    CGameArea* OtherArea()
    {
        if (m_game->m_areaSlots[1] == nullptr)
            AddArea(1, "AR0200");
        return m_game->m_areaSlots[1];
    }
    // Takes a party member out of "AR0100" and stands it in "AR0200".
    void PlaceInOtherArea(int16_t slot)
    {
        CGameSprite* pMember = PartyMember(slot);
        ASSERT_NE(pMember, nullptr);
        pMember->RemoveFromArea();
        m_area->RefreshObjectLists();
        pMember->m_pArea = OtherArea();
    }
    // A creature of the area that is no party member (a store owner, a
    // merchant): its script name and class; answers its id.
    int32_t AddNonMember(const std::string& scriptName, uint8_t classId = 2, POINT at = {400, 400})
    {
        fixtures::CreatureWriter cre;
        cre.animationId = fixtures::DemoArea::PartyMemberAnimation;
        cre.scriptName = scriptName;
        cre.Set8(0x314, 128); // neutral
        cre.Set8(0x315, 1);
        cre.Set8(0x317, classId);
        cre.Set8(CGameSprite::OFS_LEVEL1, 1);
        const std::string bytes = cre.Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        EXPECT_NE(pCreature, nullptr);
        if (pCreature == nullptr)
            return -1;
        pCreature->AddToArea(m_area, at, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        return pCreature->GetId();
    }
    // The object selector of a creature, bound to its id.
    CAIObjectType SelectorOf(int32_t id)
    {
        CGameSprite* pCreature = Creature(id);
        CAIObjectType selector = pCreature != nullptr ? pCreature->m_typeAI : CAIObjectType();
        selector.m_instanceId = id;
        return selector;
    }
    void SetGold(int32_t gold) { m_game->SetPartyGold(gold); }
    int32_t Gold() { return m_game->GetPartyGold(); }
    // The party reputation times ten (125 is 12.5).
    void SetReputation(int16_t reputation) { m_game->m_reputation = reputation; }

    // ---- Items with a price ----
    // Writes the item file of a desc with its base value (the price the
    // store formulas start from, file offset 0x34).
    void WritePricedItem(const ItemDesc& desc, uint32_t price)
    {
        WriteItemFile(desc);
        const std::string file = "items/" + desc.name + ".ITM";
        std::ifstream in(m_dir / file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        ASSERT_GE(bytes.size(), size_t{56}) << file;
        platform::WriteLE32(reinterpret_cast<uint8_t*>(&bytes[0x34]), price);
        m_dir.WriteFile(file, bytes);
    }
    // A new item of a desc with a base value (owned by the caller).
    CItem* MakePricedItem(const ItemDesc& desc, uint32_t price)
    {
        WritePricedItem(desc, price);
        return new CItem(CResourceName(desc.name.c_str()), desc.usage[0], desc.usage[1], desc.usage[2], 0,
                         desc.instanceFlags);
    }
    // An item of a desc with a base value into backpack position 0..19 of
    // a member (replacing and deleting what was there).
    CItem* PutBackpack(int16_t member, int32_t position, const ItemDesc& desc, uint32_t price = 0)
    {
        CGameSprite* pMember = PartyMember(member);
        EXPECT_NE(pMember, nullptr) << "no party member " << member;
        if (pMember == nullptr || position < 0 || position > 19)
            return nullptr;
        CItem* pItem = MakePricedItem(desc, price);
        CItem*& slot = pMember->m_equipment.m_items[CGameSpriteEquipment::SLOT_FIRST_INVENTORY + position];
        delete slot;
        slot = pItem;
        return pItem;
    }
    CItem* BackpackItem(int16_t member, int32_t position)
    {
        return SlotItem(member, CGameSpriteEquipment::SLOT_FIRST_INVENTORY + position);
    }

    // ---- Spells ----
    // Writes a spell file with its icon ("items/<icon>.BAM") and large
    // picture (SpellPictureName of the icon).
    void WriteSpell(const SpellDesc& d)
    {
        const std::string icon = d.icon.empty() ? d.name : d.icon;
        fixtures::AbilityFileWriter spell = fixtures::AbilityFileWriter::Spell();
        fixtures::AbilityFileWriter::SpellHeader header;
        header.name = d.nameRef;
        header.spellType = d.type;
        header.level = d.level;
        header.icon = icon;
        header.description = d.descriptionRef;
        spell.SetSpellHeader(header);
        fixtures::AbilityFileWriter::SpellAbility ability;
        ability.location = 2;
        ability.icon = icon;
        spell.AddSpellAbility(ability);
        m_dir.WriteFile("items/" + d.name + ".SPL", spell.Bytes());
        m_dir.WriteFile("items/" + icon + ".BAM", fixtures::SpellIconCells(d.colour));
        m_dir.WriteFile("items/" + fixtures::SpellPictureName(icon) + ".BAM",
                        fixtures::SpellPictureCells(d.colour ^ 0x404040));
        IndexFolder(".\\items\\");
    }
    // A rumour dialogue "items/<name>.DLG": one state per text, each without
    // a condition.
    void WriteRumourDialog(const std::string& name, const std::vector<uint32_t>& texts)
    {
        fixtures::DialogWriter dlg;
        for (uint32_t text : texts)
            dlg.AddState(text, fixtures::DialogWriter::NoIndex, {});
        m_dir.WriteFile("items/" + name + ".DLG", dlg.Bytes());
        IndexFolder(".\\items\\");
    }

    // The options "GUISTORE" is written with (a test overrides this to
    // shorten a scroll bar's track or give the drinks' letter a font).
    virtual fixtures::StoreLayoutOptions StoreOptions() { return {}; }

    // ---- Texts and tables ----
    // The texts a rig adds to every screen's (written at set-up).
    virtual std::map<uint32_t, std::string> RigTexts() { return {}; }
    // Adds texts (and sounds for some) to the talk table and rewrites it.
    void AddTexts(const std::map<uint32_t, std::string>& texts, const std::map<uint32_t, std::string>& sounds = {})
    {
        for (const auto& text : texts)
            m_extraTexts[text.first] = text.second;
        for (const auto& sound : sounds)
            m_extraSounds[sound.first] = sound.second;
        RewriteTexts();
    }
    // A text of the talk table as the rig wrote it ("" when none).
    std::string Text(uint32_t ref) const
    {
        const auto found = m_texts.find(ref);
        return found != m_texts.end() ? found->second : std::string();
    }
    // Replaces a rule table of the store ("REPMODST", "CHRMODST", "IntoxCON",
    // "Reputati", "DONARUMR", "RaisDead", "SpelDesc") and reloads it.
    void SetTable(const std::string& name, const std::string& text)
    {
        m_dir.WriteFile("override/" + name + ".2DA", text);
        IndexFolder(".\\override\\");
        ReloadTable(name);
    }

private:
    void ReloadTable(const std::string& name)
    {
        CRuleTables& rules = m_game->m_ruleTables;
        const std::map<std::string, C2daTable*> members = {
            {"REPMODST", &rules.REPMODST}, {"CHRMODST", &rules.CHRMODST}, {"IntoxCON", &rules.IntoxCON},
            {"Reputati", &rules.Reputati}, {"DONARUMR", &rules.DONARUMR}, {"RaisDead", &rules.RaisDead},
            {"SpelDesc", &rules.SpelDesc}, {"STRMOD", &rules.STRMOD},     {"STRMODEX", &rules.STRMODEX}};
        const auto found = members.find(name);
        ASSERT_NE(found, members.end()) << name;
        found->second->Load(CResourceName());
        found->second->Load(name.c_str());
    }

protected:

    // ---- Drawing ----
    // Gives the screen a display mode over a back buffer of 1280 x 800
    // (surface 0) at 16 bits (5-6-5) or 32, and, with a scratch surface, the
    // keyed surface 1 (key: pure green) that the mode names as its scratch
    // surface.
    void AttachDisplay(CGameScreen& screen, bool withScratch = true, int bits = 16)
    {
        DetachDisplay();
        m_format = bits == 32 ? &ddtest::k32 : &ddtest::k565;
        ASSERT_NO_FATAL_FAILURE(uitest::OpenDirectDraw(m_dd));
        m_back = ddtest::MakeSurface(m_dd, kDisplayW, kDisplayH, *m_format);
        ASSERT_NE(m_back, nullptr);
        CDisplayMode* pMode = &m_plainMode;
        m_plainMode.m_table[0] = m_back;
        m_plainMode.ReadPixelFormat(ddtest::PixelFormatOf(*m_format));
        if (withScratch) {
            m_scratch = ddtest::MakeSurface(m_dd, 256, 256, *m_format);
            ASSERT_NE(m_scratch, nullptr);
            const DWORD green = ddtest::Pack(*m_format, 0, 0xFF, 0);
            DDCOLORKEY key{green, green};
            ASSERT_EQ(m_scratch->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
            m_scratchMode.m_table[0] = m_back;
            m_scratchMode.m_table[1] = m_scratch;
            m_scratchMode.ReadPixelFormat(ddtest::PixelFormatOf(*m_format));
            pMode = &m_scratchMode;
        }
        m_drawnScreen = &screen;
        m_savedMode = screen.m_videoMode;
        screen.m_videoMode = pMode;
    }
    void DetachDisplay()
    {
        if (m_drawnScreen != nullptr)
            m_drawnScreen->m_videoMode = m_savedMode;
        m_drawnScreen = nullptr;
        uitest::ReleaseDirectDraw(m_dd, {m_back, m_scratch});
        m_dd = nullptr;
        m_back = m_scratch = nullptr;
    }
    void ClearBack(uint32_t rgb = 0)
    {
        const DWORD v = Rgb(rgb);
        ddtest::WritePixels(m_back, [v](int, int) { return v; });
    }
    DWORD Pixel(LONG x, LONG y) { return ddtest::ReadPixels(m_back)[size_t(y * kDisplayW + x)]; }
    // A colour 0xRRGGBB in the attached back buffer's format.
    DWORD Rgb(uint32_t rgb) const
    {
        return ddtest::Pack(*m_format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    static constexpr int kDisplayW = 1280;
    static constexpr int kDisplayH = 800;

    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
    IDirectDrawSurface* m_scratch = nullptr;
    const ddtest::Format* m_format = &ddtest::k565;

private:
    static void RecordSound(const char* szSound) { Sounds().push_back(szSound); }
    static void AddMemorisation(fixtures::CreatureWriter& cre, const std::map<uint16_t, SpellLevel>& levels,
                                uint16_t type)
    {
        for (const auto& [level, l] : levels) {
            fixtures::CreatureWriter::Memorization entry;
            entry.level = level;
            entry.type = type;
            entry.limit = entry.currentLimit = l.slots;
            for (const auto& [name, ready] : l.memorised)
                entry.spells.push_back({name, ready ? 1u : 0u});
            cre.memorizations.push_back(entry);
        }
    }
    // The layouts, cells and tables of the store and the spell screens.
    void InstallScreenFiles()
    {
        m_dir.WriteFile("override/GUISTORE.chu", fixtures::StoreLayoutBytes(StoreOptions()));
        m_dir.WriteFile("override/GUIPR.chu", fixtures::SpellLayoutBytes());
        m_dir.WriteFile("override/GUIMG.chu", fixtures::SpellLayoutBytes());
        for (const auto& cell : fixtures::StoreLayoutCells())
            m_dir.WriteFile("override/" + cell.first + ".BAM", cell.second);
        for (const auto& cell : fixtures::SpellLayoutCells())
            m_dir.WriteFile("override/" + cell.first + ".BAM", cell.second);
        for (const auto& table : fixtures::StoreTables())
            m_dir.WriteFile("override/" + table.first + ".2DA", table.second);
        // The triggers the stock conditions name: "True()" holds, "!True()"
        // fails.
        m_dir.WriteFile("override/TRIGGER.IDS", "IDS\n16419 True()\n16412 See(O:Object*)\n"
                                                "16399 Global(S:Name*,S:Area*,I:Value*)\n");
        m_dir.WriteFile("override/OBJECT.IDS", "IDS\n1 Myself\n");
        IndexFolder(".\\override\\");
    }
    // Every screen's texts, the members' names and the test's own in one
    // talk table; the texts with sounds carry them as short waves.
    void RewriteTexts()
    {
        m_texts = fixtures::WorldTexts();
        for (const auto* pTexts : {&fixtures::InventoryTexts(), &fixtures::StoreTexts(), &fixtures::SpellTexts()})
            for (const auto& text : *pTexts)
                m_texts[text.first] = text.second;
        for (int n = 0; n < 6; ++n)
            m_texts[kMemberNameRef + uint32_t(n)] = MemberName(n);
        for (const auto& text : RigTexts())
            m_texts[text.first] = text.second;
        for (const auto& text : m_extraTexts)
            m_texts[text.first] = text.second;
        std::map<uint32_t, std::string> sounds = fixtures::WorldTextSounds();
        const std::map<uint32_t, std::string>& extraSounds = m_extraSounds;
        for (const auto* pSounds : {&fixtures::InventoryTextSounds(), &fixtures::StoreTextSounds(), &extraSounds})
            for (const auto& sound : *pSounds)
                sounds[sound.first] = sound.second;
        fixtures::TalkTableWriter tlk;
        const uint32_t last = m_texts.rbegin()->first;
        for (uint32_t n = 0; n <= last; ++n) {
            const auto text = m_texts.find(n);
            const auto sound = sounds.find(n);
            if (sound != sounds.end())
                tlk.AddEntry(fixtures::TalkTableWriter::HasText | fixtures::TalkTableWriter::HasSound, sound->second,
                             0, 0, text != m_texts.end() ? text->second : std::string());
            else
                tlk.AddEntry(text != m_texts.end() ? text->second : std::string());
        }
        const std::string file = "party" + std::to_string(++m_talkTables) + ".tlk";
        ASSERT_TRUE(tlk.WriteTo(m_dir / file));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / file).c_str()), 0, MaleTalkGender, TRUE));
        for (const auto& sound : sounds)
            m_dir.WriteFile("override/" + sound.second + ".WAV",
                            fixtures::RiffWaveWriter()
                                .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                .AddChunk("data", std::string(2000, '\x11'))
                                .Bytes());
        IndexFolder(".\\override\\");
    }

    std::map<uint32_t, std::string> m_texts;
    std::map<uint32_t, std::string> m_extraTexts;
    std::map<uint32_t, std::string> m_extraSounds;
    int m_talkTables = 0;
    uitest::TableMode<1> m_plainMode;
    uitest::TableMode<2, 1> m_scratchMode;
    CGameScreen* m_drawnScreen = nullptr;
    CDisplayMode* m_savedMode = nullptr;
};

class SpellRigTest : public PartyRigTest {
protected:
    void SetUp() override
    {
        PartyRigTest::SetUp();
        if (HasFatalFailure())
            return;
        m_priest = new CVtxScreenPriestSpell;
        m_mage = new CVtxScreenWizSpell;
        m_app->m_pScreenPriestSpell = m_priest;
        m_app->m_pScreenWizSpell = m_mage;
        for (CVtxScreenSpell* pScreen : Screens()) {
            pScreen->OnGameStart();
            // A game start that does not load the layout yet still gets it.
            if (!pScreen->m_manager.m_bLoaded)
                pScreen->m_manager.fInit(pScreen, CResourceName(pScreen->GetParams().szPanelSet));
            ASSERT_TRUE(pScreen->m_manager.m_bLoaded);
        }
        Show(false);
    }
    void TearDown() override
    {
        DetachDisplay();
        for (CVtxScreenSpell* pScreen : Screens())
            if (pScreen != nullptr)
                pScreen->m_manager.Uninit();
        PartyRigTest::TearDown();
    }

    // Makes the priest or the mage screen the one the helpers drive and the
    // application's current screen.
    void Show(bool priest)
    {
        m_spell = priest ? static_cast<CVtxScreenSpell*>(m_priest) : static_cast<CVtxScreenSpell*>(m_mage);
        m_app->m_pCurrentScreen.store(m_spell);
    }
    // Selects a member (and a level, counted from 0) and activates the
    // screen.
    void Open(int32_t member = 0, int32_t level = 0)
    {
        m_spell->SelectPartyMember(member);
        m_spell->SetSpellLevel(level);
        m_spell->OnActivate();
    }
    CVtxScreenSpell& Spell() { return *m_spell; }
    // n ticks: the message queue runs, then the screen's update.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            m_app->m_cMessageQueue.RunMessages();
            m_spell->UpdateAsync();
        }
    }
    // One drawn frame (which advances a running flash).
    void RenderFrame() { m_spell->Render(); }
    // Draws frames until the flash has ended (at most limit); answers the
    // number drawn.
    int FlashToEnd(int limit = 100)
    {
        int n = 0;
        while (m_spell->m_bFlashRunning && n < limit) {
            RenderFrame();
            ++n;
        }
        return n;
    }

    CUILayoutPanel* Panel(uint32_t id) { return m_spell->m_manager.GetPanel(id); }
    template <class T = CUIControl>
    T* Control(uint32_t panel, uint32_t id)
    {
        CUILayoutPanel* pPanel = Panel(panel);
        return pPanel == nullptr ? nullptr : dynamic_cast<T*>(pPanel->GetControl(id));
    }
    // A spell button of panel 3 (memorised 2..13, known 14..33).
    CUIControlButtonSpellSlot* Slot(uint32_t id)
    {
        return Control<CUIControlButtonSpellSlot>(fixtures::kSpellMainPanel, id);
    }
    std::string CaptionText(uint32_t panel, uint32_t id)
    {
        return screenrig::CaptionText(Control<CUIControlCaption>(panel, id));
    }
    std::string AreaText(uint32_t panel, uint32_t id)
    {
        return screenrig::AreaText(Control<CUIControlTextArea>(panel, id));
    }

    // ---- Input ----
    void PressKeys(std::initializer_list<BYTE> keys) { screenrig::PressKeys(*m_spell, keys); }
    void PressKey(BYTE key) { PressKeys({key}); }
    // The screen's mouse handlers at the centre of a control (panel 3 when
    // no panel is given).
    void Click(uint32_t id) { Click(fixtures::kSpellMainPanel, id); }
    void Click(uint32_t panel, uint32_t id) { screenrig::ClickAt(*m_spell, fixtures::SpellControlCentre(panel, id)); }
    void RightClick(uint32_t id) { RightClick(fixtures::kSpellMainPanel, id); }
    void RightClick(uint32_t panel, uint32_t id)
    {
        screenrig::RightClickAt(*m_spell, fixtures::SpellControlCentre(panel, id));
    }
    void MoveTo(uint32_t panel, uint32_t id)
    {
        const fixtures::SpellPoint pt = fixtures::SpellControlCentre(panel, id);
        m_spell->OnMouseMove(pt.x, pt.y);
    }

    CVtxScreenPriestSpell* m_priest = nullptr;
    CVtxScreenWizSpell* m_mage = nullptr;
    CVtxScreenSpell* m_spell = nullptr;

private:
    std::vector<CVtxScreenSpell*> Screens() { return {m_priest, m_mage}; }
};
