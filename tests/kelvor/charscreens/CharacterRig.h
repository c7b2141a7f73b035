// The character record screen over the world screen: the record screen's
// layout "GUIREC" with its cells, pictures and font, the rule tables its
// record, level-up and class change read (fixtures::CharacterTables), and a
// talk table with the world screen's, the generation screen's and the
// record screen's texts (the record screen's win where a reference is in
// more than one). The world screen has "GUIWORLD" over a visible area
// "AR0100" in slot 0; the generation screen (which a level-up with ability
// points goes to) has "GUICG". All three have run OnGameStart, the record
// screen's layout is loaded and the record screen is the current screen.
//
// Party members are made with AddMember from a Member description (the
// creature header fields, the script name, the statistics record); they
// stand in the visible area and are drawn with the demo's character
// animation, whose record portrait the layout's cells and bitmaps hold.
#pragma once

#include "kelvor/screen/ScreenRig.h"

#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CGameStatsSprite.h"
#include "game/CRuleTables.h"
#include "resource/DkDimm.h"
#include "charscreens/VtxScreenCharacter.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "ui/DkUI.h"
#include "ui/VtxCursor.h"
#include "ui/controls/Caption.h"
#include "ui/controls/TextArea.h"

#include "fixtures/CharacterLayoutWriter.h"
#include "fixtures/CompiledScriptWriter.h"
#include "fixtures/CreateCharLayoutWriter.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/SoundResourceWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/WorldLayoutWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace characterrig {

// A party member as AddMember makes it. Header offsets are file offsets of
// the creature file (the base block starts at file offset 8).
struct Member {
    uint8_t classId = 2;      // fighter
    uint8_t race = 1;         // human
    uint8_t alignment = 0x22; // true neutral
    uint8_t gender = 1;
    std::array<uint8_t, 3> levels = {1, 0, 0};
    uint32_t experience = 0;
    // Strength, strength bonus, intelligence, wisdom, dexterity,
    // constitution, charisma.
    std::array<uint8_t, 7> abilities = {16, 0, 12, 12, 14, 15, 11};
    int16_t hitPoints = 10;
    uint16_t maxHitPoints = 10;
    std::string scriptName;     // e.g. a name of COMPANION_SCRIPT_NAMES
    uint32_t flags = 0;         // the header's flags word (file 0x10)
    uint32_t stateFlags = 0;    // file 0x20
    uint16_t kit = 0x4000;      // the kit or mage-school word (file 0x246)
    int32_t nameRef = -1;       // -1: Member<slot> (kRecMemberNameRef + slot)
    uint16_t animationId = fixtures::DemoArea::PartyMemberAnimation;
    // Thief skills: open locks, stealth, find traps, pick pockets (file
    // 0x67..0x6A), lore (0x66).
    std::array<uint8_t, 4> skills = {0, 0, 0, 0};
    uint8_t lore = 0;
    // Statistics record: the kill tallies (both pairs alike), the best
    // kill's name reference and the favourite spell and weapon (one use
    // each; empty none).
    uint32_t killExperience = 0;
    uint32_t killCount = 0;
    uint32_t bestKill = 0xFFFFFFFF;
    std::string favouriteSpell;
    std::string favouriteWeapon;
    // Any further raw header writes (file offset, byte), applied last.
    std::vector<std::pair<uint32_t, uint8_t>> raw;
};

} // namespace characterrig

class CharacterRigTest : public ScreenRigTest {
protected:
    using Member = characterrig::Member;

    virtual fixtures::CharacterLayoutOptions LayoutOptions() { return {}; }

    void SetUp() override
    {
        ScreenRigTest::SetUp();
        m_world = m_app->m_pScreenWorld;
        m_app->m_pVtxCursor = new CVtxCursor;
        m_app->m_pScreenCreateChar = new CVtxScreenCreateChar;
        m_app->m_pScreenCharacter = new CVtxScreenCharacter;
        m_screen = m_app->m_pScreenCharacter;

        std::map<uint32_t, std::string> texts = fixtures::WorldTexts();
        for (const auto& text : fixtures::CreateCharTexts())
            texts[text.first] = text.second;
        for (const auto& text : fixtures::CharacterTexts())
            texts[text.first] = text.second;
        InstallTalkTable(texts);
        InstallResources();
        if (HasFatalFailure())
            return;
        ReloadTables();
        m_game->m_resourceData.LoadFromResource("resdata");
        SetUpArea();

        m_game->m_gameInProgress.store(1);
        m_world->OnGameStart();
        m_app->m_pScreenCreateChar->OnGameStart();
        m_screen->OnGameStart();
        // A game start that does not load the layout yet still gets it.
        if (!m_screen->m_manager.m_bLoaded)
            m_screen->m_manager.fInit(m_screen, CResourceName("GUIREC"));
        ASSERT_TRUE(m_screen->m_manager.m_bLoaded);
        m_app->m_pCurrentScreen.store(m_screen);
    }
    void TearDown() override
    {
        m_screen->m_manager.Uninit();
        m_app->m_pScreenCreateChar->m_manager.Uninit();
        m_world->m_manager.Uninit();
        m_world->m_messageText = nullptr;
        ScreenRigTest::TearDown();
    }

    // ---- Party ----
    // A party member in the next party slot (and the same character slot),
    // standing in the visible area; answers its id (-1 when the creature is
    // refused).
    int32_t AddMember(const Member& m = {})
    {
        const int16_t slot = m_game->m_partyCount;
        fixtures::CreatureWriter cre;
        cre.hitPoints = m.hitPoints;
        cre.maxHitPoints = m.maxHitPoints;
        cre.stateFlags = m.stateFlags;
        cre.animationId = m.animationId;
        cre.scriptName = m.scriptName;
        const uint32_t nameRef = m.nameRef >= 0 ? uint32_t(m.nameRef) : fixtures::kRecMemberNameRef + uint32_t(slot);
        cre.Set32(CGameSprite::OFS_NAME, nameRef);
        cre.Set32(CGameSprite::OFS_SECOND_NAME, nameRef);
        cre.Set32(CGameSprite::OFS_FLAGS, m.flags);
        cre.Set32(CGameSprite::OFS_EXPERIENCE, m.experience);
        cre.Set8(CGameSprite::OFS_LEVEL1, m.levels[0]);
        cre.Set8(CGameSprite::OFS_LEVEL2, m.levels[1]);
        cre.Set8(CGameSprite::OFS_LEVEL3, m.levels[2]);
        for (uint32_t i = 0; i < 7; ++i)
            cre.Set8(CGameSprite::OFS_STRENGTH + i, m.abilities[i]);
        cre.Set16(0x246, m.kit);
        cre.Set8(CGameSprite::OFS_LORE, m.lore);
        for (uint32_t i = 0; i < 4; ++i)
            cre.Set8(0x67 + i, m.skills[i]);
        cre.Set8(0x314, fixtures::DemoArea::PartyMemberAllegiance);
        cre.Set8(0x315, 1); // humanoid
        cre.Set8(0x316, m.race);
        cre.Set8(0x317, m.classId);
        cre.Set8(0x319, m.gender);
        cre.Set8(0x31F, m.alignment);
        for (const auto& [offset, value] : m.raw)
            cre.Set8(offset, value);

        const std::string bytes = cre.Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        EXPECT_NE(pCreature, nullptr);
        if (pCreature == nullptr)
            return -1;
        const int32_t id = pCreature->GetId();
        CGameStatsSprite& stats = pCreature->m_stats;
        stats.m_bestKillName = m.bestKill;
        stats.m_firstTallyExperience = stats.m_secondTallyExperience = m.killExperience;
        stats.m_firstTallyCount = stats.m_secondTallyCount = m.killCount;
        if (!m.favouriteSpell.empty())
            stats.AddSpellUse(CResourceName(m.favouriteSpell.c_str()));
        if (!m.favouriteWeapon.empty())
            stats.AddWeaponUse(CResourceName(m.favouriteWeapon.c_str()));

        pCreature->m_typeAI.m_allegiance = fixtures::DemoArea::PartyMemberAllegiance;
        pCreature->m_inParty = 1;
        pCreature->AddToArea(m_area, POINT{600 + 40 * slot, 480}, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        m_game->m_partyIds[slot] = id;
        m_game->m_fixedCharacterSlots[slot] = id;
        ++m_game->m_partyCount;
        return id;
    }
    // The member of a party slot (held shared, not locked), or null.
    CGameSprite* PartyMember(int16_t slot)
    {
        return slot < m_game->m_partyCount ? Creature(m_game->m_partyIds[slot]) : nullptr;
    }
    // A byte, 16-bit and 32-bit field of a member's header by file offset.
    static uint8_t& Header8(CGameSprite& creature, uint32_t fileOffset)
    {
        return creature.m_baseStats[fileOffset - CGameSprite::BASE_STATS_OFFSET];
    }
    static uint32_t Header16(const CGameSprite& creature, uint32_t fileOffset)
    {
        const uint8_t* p = creature.m_baseStats + (fileOffset - CGameSprite::BASE_STATS_OFFSET);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    }
    static uint32_t Header32(const CGameSprite& creature, uint32_t fileOffset)
    {
        const uint8_t* p = creature.m_baseStats + (fileOffset - CGameSprite::BASE_STATS_OFFSET);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

    // ---- The game's folders ----
    // Files of the game's script folder "scripts" (each an empty compiled
    // script), as the script list reads them: the name before the first
    // "." upper-cased.
    void WriteScriptFolder(const std::vector<std::string>& fileNames)
    {
        for (const std::string& name : fileNames)
            m_dir.WriteFile("scripts/" + name, fixtures::CompiledScriptWriter().Text());
        IndexFolder(".\\scripts\\");
    }
    // One sound set of the game's sound-set folder "sounds": a short wave
    // "<set><letter>.wav" for each letter; the list names the set by the file
    // names less their last letter.
    void WriteSoundSet(const std::string& set, const std::string& letters)
    {
        for (char letter : letters)
            m_dir.WriteFile("sounds/" + set + letter + ".wav",
                            fixtures::RiffWaveWriter()
                                .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                .AddChunk("data", std::string(400, '\x11'))
                                .Bytes());
        IndexFolder(".\\sounds\\");
    }

    // ---- Panels and controls ----
    CVtxScreenCharacter& Screen() { return *m_screen; }
    CUILayoutPanel* Panel(uint32_t id) { return m_screen->m_manager.GetPanel(id); }
    // The control of a panel, as the class asked for (null when it is
    // missing or of another class).
    template <class T = CUIControl>
    T* Control(uint32_t panel, uint32_t id)
    {
        CUILayoutPanel* pPanel = Panel(panel);
        return pPanel == nullptr ? nullptr : dynamic_cast<T*>(pPanel->GetControl(id));
    }
    // The strings of a text area, one per entry ("<no area>" alone when the
    // control is missing).
    std::vector<std::string> AreaStrings(uint32_t panel, uint32_t id)
    {
        auto* pArea = Control<CUIControlTextArea>(panel, id);
        if (pArea == nullptr)
            return {"<no area>"};
        std::vector<std::string> out;
        CString label, text;
        for (int32_t n = 0; pArea->GetString(n, label, text); ++n)
            out.emplace_back(static_cast<LPCSTR>(text));
        return out;
    }
    // The entries joined by '|'.
    std::string AreaText(uint32_t panel, uint32_t id)
    {
        std::string out;
        bool first = true;
        for (const std::string& s : AreaStrings(panel, id)) {
            out += (first ? "" : "|") + s;
            first = false;
        }
        return out;
    }
    // A caption's text ("<no caption>" when it is missing).
    std::string CaptionText(uint32_t panel, uint32_t id)
    {
        return screenrig::CaptionText(Control<CUIControlCaption>(panel, id));
    }
    // A talk-table text of the rig.
    static std::string Text(uint32_t ref)
    {
        const auto& texts = fixtures::CharacterTexts();
        const auto found = texts.find(ref);
        return found != texts.end() ? found->second : std::string();
    }

    // ---- Input ----
    // One tick's keys, as the frame hands them over.
    void PressKeys(std::initializer_list<BYTE> keys) { screenrig::PressKeys(*m_screen, keys); }
    void PressKey(BYTE key) { PressKeys({key}); }
    // A press and release of the left button at the centre of a control,
    // through the screen's own mouse handlers.
    void Click(uint32_t panel, uint32_t id)
    {
        screenrig::ClickAt(*m_screen, fixtures::CharacterControlCentre(panel, id));
    }
    void Press(uint32_t panel, uint32_t id)
    {
        const fixtures::RecPoint pt = fixtures::CharacterControlCentre(panel, id);
        m_screen->OnLButtonDown(pt.x, pt.y);
    }
    void Release(uint32_t panel, uint32_t id)
    {
        const fixtures::RecPoint pt = fixtures::CharacterControlCentre(panel, id);
        m_screen->OnLButtonUp(pt.x, pt.y);
    }
    void MoveTo(uint32_t panel, uint32_t id)
    {
        const fixtures::RecPoint pt = fixtures::CharacterControlCentre(panel, id);
        m_screen->OnMouseMove(pt.x, pt.y);
    }

    CVtxScreenCharacter* m_screen = nullptr;
    CZvVtxScreenWorld* m_world = nullptr;

private:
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
    // Every file goes into the override folder first; the key table is
    // loaded once, over all of them.
    void InstallResources()
    {
        ASSERT_TRUE(fixtures::DemoArea::WriteAnimationData(m_dir.Path()));
        m_dir.WriteFile("override/GUIREC.chu", fixtures::CharacterLayoutBytes(LayoutOptions()));
        m_dir.WriteFile("override/GUICG.chu", fixtures::CreateCharLayoutBytes());
        m_dir.WriteFile("override/GUIWORLD.chu", fixtures::WorldLayoutBytes());
        m_dir.WriteFile("override/CHARBASE.CRE", fixtures::CharBaseCreatureBytes());
        // The generation screen's tables first: the record screen's share
        // some of their names and replace them.
        for (const auto& table : fixtures::CreateCharTables())
            m_dir.WriteFile("override/" + table.first + ".2DA", table.second);
        for (const auto& table : fixtures::CharacterTables())
            m_dir.WriteFile("override/" + table.first + ".2DA", table.second);
        for (const auto& bitmap : fixtures::CharacterBitmaps())
            m_dir.WriteFile("override/" + bitmap.first + ".BMP", bitmap.second);
        if (LayoutOptions().withBackgrounds)
            for (const auto& picture : fixtures::CharacterBackgrounds())
                m_dir.WriteFile("override/" + picture.first + ".MOS", picture.second);
        auto cells = fixtures::CharacterLayoutCells();
        for (auto& cell : fixtures::CreateCharLayoutCells())
            cells.push_back(std::move(cell));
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
            {"XPLevel", &rules.XPLevel},   {"lvl21pls", &rules.lvl21pls}, {"THAC0", &rules.THAC0},
            {"SaveWar", &rules.SaveWar},   {"SaveWiz", &rules.SaveWiz},   {"SavePrs", &rules.SavePrs},
            {"SaveRog", &rules.SaveRog},   {"SaveCnDH", &rules.SaveCnDH}, {"SaveCnG", &rules.SaveCnG},
            {"HPWar", &rules.HPWar},       {"HPPrs", &rules.HPPrs},       {"HPRog", &rules.HPRog},
            {"HPWiz", &rules.HPWiz},       {"HPCONBon", &rules.HPCONBon}, {"Profs", &rules.Profs},
            {"ProfsMax", &rules.ProfsMax}, {"Lore", &rules.Lore},         {"SKillRac", &rules.SKillRac},
            {"SkillDex", &rules.SkillDex}, {"SkillBrd", &rules.SkillBrd}, {"SkillRng", &rules.SkillRng},
            {"Backstab", &rules.Backstab}, {"MxSplWiz", &rules.MxSplWiz}, {"MxSplPrs", &rules.MxSplPrs},
            {"MxSplPal", &rules.MxSplPal}, {"MxSplRan", &rules.MxSplRan}, {"MxSplBrd", &rules.MxSplBrd},
            {"MxSplWIS", &rules.MxSplWIS}, {"AbDCScRq", &rules.AbDCScRq}, {"AbDCDsRq", &rules.AbDCDsRq},
            {"Alignmnt", &rules.Alignmnt}, {"CLASWEAP", &rules.CLASWEAP}, {"ScrpDesc", &rules.ScrpDesc},
            {"CHARSND", &rules.CHARSND},   {"STRMOD", &rules.STRMOD},     {"STRMODEX", &rules.STRMODEX},
            {"DEXMOD", &rules.DEXMOD},     {"RModCHR", &rules.RModCHR},   {"HPInit", &rules.HPInit},
            {"repstart", &rules.repstart}, {"YEARS", &rules.YEARS},       {"STARTARE", &rules.STARTARE},
            {"STARTPOS", &rules.STARTPOS}, {"xpcap", &rules.xpcap},
            {"MONTHS", &rules.MONTHS},
        };
        for (const auto& table : members) {
            table.second->Load(CResourceName());
            table.second->Load(table.first.c_str());
        }
        // Every table the fixtures write has its member.
        for (const auto& table : fixtures::CharacterTables())
            EXPECT_EQ(members.count(table.first), 1u) << table.first;
    }
};
