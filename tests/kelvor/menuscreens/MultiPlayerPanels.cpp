// The multiplayer session screen's popups for the session's rules and the
// party's character slots: the character summary (panel 8), the permissions
// and options panels (1, 2), the character-slot actions (3) and the player
// choice (4), on the application's own transport in a loopback session.
#include "menuscreens/VtxScreenMultiPlayer.h"

#include "creature/ObjCreature.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"
#include "message/CMultiplayerSettings.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "ui/controls/Caption.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"
#include "ui/VtxCursor.h"

#include "kelvor/message/LayerSessionRig.h"
#include "kelvor/screen/ScreenRig.h"
#include "kelvor/ui/UITestSupport.h"

#include "fixtures/CreateCharLayoutWriter.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/MultiPlayerLayoutWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TwoDaWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace layertest;
using Mp = CVtxScreenMultiPlayer;

// Texts of the characters' names, items and spells.
constexpr uint32_t kHeroName = 6000;
constexpr uint32_t kHelmName = 6001;
constexpr uint32_t kSwordName = 6002;
constexpr uint32_t kClubName = 6003;
constexpr uint32_t kMissileName = 6010;
constexpr uint32_t kSleepName = 6011;
constexpr uint32_t kBlessName = 6012;

// The items and spells installed; "MPGONE" is known but has no file.
const std::vector<std::pair<std::string, uint32_t>>& ItemFiles()
{
    // A function-local static is built on the first call, so the strings do not exist until a test
    // asks for them. BeforeGame writes one item file for each entry, and the tests name items by
    // these resource names.
    static const std::vector<std::pair<std::string, uint32_t>> items = {
        {"MPHELM", kHelmName}, {"MPSWORD", kSwordName}, {"MPCLUB", kClubName}};
    return items;
}
const std::vector<std::pair<std::string, uint32_t>>& SpellFiles()
{
    static const std::vector<std::pair<std::string, uint32_t>> spells = {
        {"MPMISSL", kMissileName}, {"MPSLEEP", kSleepName}, {"MPBLESS", kBlessName}};
    return spells;
}

// What a test character holds; a CreatureWriter builds it.
struct Hero {
    // The default hero is a single-class fighter, which has no thief-skill lines and lists no
    // spells, so a test that leaves the class alone gets a short summary.
    uint8_t classId = 2;
    // Race 0 adds nothing to the thief skills: a lock-picking value of 30 is shown as 30%. Race 5
    // picks up the modifiers of the "HALFLING" row that BeforeGame writes.
    uint8_t race = 0;
    uint32_t flags = 0;             // the dual-class bits among them
    // Index 0 is strength and index 1 its extra part; the rest follow in file order, which is not
    // the order of the panel. The values 13, 14, 15, 16, 17 come out as 15, 16, 13, 14, 17, and
    // because they differ, a swapped pair shows up in the expected string.
    uint8_t abilities[7] = {12, 0, 13, 14, 15, 16, 17};
    uint8_t skills[4] = {0, 0, 0, 0};   // lock picking, stealth, find traps, pick pockets
    uint32_t gold = 0;
    std::vector<fixtures::CreatureWriter::KnownSpell> spells;
    std::vector<std::pair<uint16_t, std::string>> items;   // file slot positions
};

// Runs the session screen without a video mode and calls its refresh and action methods directly,
// then reads the result back from controls, settings and message queue. The fixture owns both
// screens through unique_ptr and lends the application raw pointers, which TearDown takes back.
// Character slots and player slots both run from 0 to 5 but are separate numberings: LocalSlot and
// SlotOf give player slots, PutHero and DropHero take character slots.
class MultiPlayerPanelsTest : public LayerSessionTest {
protected:
    // Supplies the layouts, rule tables and texts that SetUp below needs when it initialises the
    // two screens, so a new test file or text belongs here and not in the body of a test.
    void BeforeGame() override
    {
        for (const auto& f : fixtures::MultiPlayerLayoutFiles())
            m_dir.WriteFile("override/" + f.file, f.bytes);
        for (const auto& [name, ref] : ItemFiles()) {
            fixtures::AbilityFileWriter::ItemHeader header;
            header.name = ref;
            // Both names get the same reference, so the summary lists the same text whether or not
            // the item counts as identified.
            header.identifiedName = ref;
            m_dir.WriteFile("override/" + name + ".ITM",
                            fixtures::AbilityFileWriter::Item().SetItemHeader(header).Bytes());
        }
        for (const auto& [name, ref] : SpellFiles()) {
            fixtures::AbilityFileWriter::SpellHeader header;
            header.name = ref;
            m_dir.WriteFile("override/" + name + ".SPL",
                            fixtures::AbilityFileWriter::Spell().SetSpellHeader(header).Bytes());
        }
        // The racial thief-skill modifiers, one apart for each skill.
        m_dir.WriteFile("override/SKILLRAC.2DA",
                        fixtures::TwoDaWriter("0")
                            .Columns({"PICK_POCKETS", "OPEN_LOCKS", "FIND_TRAPS", "STEALTH"})
                            .Row("HALFLING", {"1", "2", "3", "4"})
                            .Text());
        // What the character generation screen needs to start a slot's
        // character.
        ASSERT_TRUE(fixtures::DemoArea::WriteAnimationData(m_dir.Path()));
        m_dir.WriteFile("override/GUICG.chu", fixtures::CreateCharLayoutBytes());
        m_dir.WriteFile("override/CHARBASE.CRE", fixtures::CharBaseCreatureBytes());
        for (const auto& table : fixtures::CreateCharTables())
            m_dir.WriteFile("override/" + table.first + ".2DA", table.second);
        ASSERT_NO_FATAL_FAILURE(InstallFiles("BAM", fixtures::CreateCharLayoutCells()));

        std::map<uint32_t, std::string> texts = fixtures::MultiPlayerTexts();
        // insert leaves an existing key alone, so where both sets define a reference the
        // multiplayer text wins. The assignments below use operator[] and do replace what the two
        // sets brought.
        for (const auto& text : fixtures::CreateCharTexts())
            texts.insert(text);
        // Labels of the summary that tell its lines apart.
        texts[4220] = "Thief Skills";
        texts[4211] = "Locks";
        texts[4212] = "Stealth";
        texts[4213] = "Traps";
        texts[4214] = "Pockets";
        texts[4227] = "Wealth";
        texts[kHeroName] = "Alora";
        texts[kHelmName] = "Helm";
        texts[kSwordName] = "Sword";
        texts[kClubName] = "Club";
        texts[kMissileName] = "Magic Missile";
        texts[kSleepName] = "Sleep";
        texts[kBlessName] = "Bless";
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts(texts);
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    }
    void SetUp() override
    {
        LayerSessionTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone. Without this check
        // the lines below would go on to use an application or game that may not have been made.
        if (HasFatalFailure())
            return;
        m_app->m_display.SetCurrentDisplayMode(&m_mode);
        m_app->m_pVtxCursor = new CVtxCursor;
        m_create = std::make_unique<CVtxScreenCreateChar>();
        m_create->m_videoMode = nullptr;
        // The character generation screen gets its layout directly and its OnStartup is not run.
        // The tests need it as a target that CreateCharacter can prepare and switch to.
        m_create->m_manager.fInit(m_create.get(), CResourceName("GUICG"));
        m_app->m_pScreenCreateChar = m_create.get();
        m_screen = std::make_unique<CVtxScreenMultiPlayer>();
        m_screen->m_videoMode = nullptr;
        m_app->m_pScreenMultiPlayer = m_screen.get();
        m_screen->OnStartup();
        // OnStartup runs here with no video mode. If that leaves the layout unloaded it is loaded
        // by name, so the panels exist in both cases before a test asks for them.
        if (!m_screen->m_manager.m_bLoaded)
            m_screen->m_manager.fInit(m_screen.get(), CResourceName(fixtures::kMultiPlayerLayout));
        ASSERT_TRUE(m_screen->m_manager.m_bLoaded);
        // Mode 1 is party set-up, where the slot actions are available. The slot-action cases use
        // 2 for a game in play, where both buttons are off.
        m_screen->m_entryMode = 1;
    }
    // Undoes SetUp in an order that matters: the managers are released while the application still
    // exists, the application then loses its pointers, and the screens are destroyed after the
    // base class has finished. The null checks cover a SetUp that stopped before making the
    // screens.
    void TearDown() override
    {
        // CreateCharacter may have made m_create the current screen, and that object is destroyed
        // below.
        m_app->m_pCurrentScreen.store(nullptr);
        if (m_screen)
            m_screen->m_manager.Uninit();
        if (m_create)
            m_create->m_manager.Uninit();
        // The application deletes the screens it holds, but these belong to the fixture's
        // unique_ptrs. Leaving the pointers set would have them deleted twice.
        m_app->m_pScreenMultiPlayer = nullptr;
        m_app->m_pScreenCreateChar = nullptr;
        // m_mode is a member of the fixture, so the display must let go of it before the fixture
        // is destroyed.
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        LayerSessionTest::TearDown();
        m_screen.reset();
        m_create.reset();
    }

    Mp& Screen() { return *m_screen; }
    CVtxGame& Game() { return *m_game; }
    CMultiplayerSettings& Settings() { return *m_game->GetMultiplayerSettings(); }
    CUILayoutPanel* Panel(uint32_t id) { return m_screen->m_manager.GetPanel(id); }
    template <class T = CUIControlPushButton>
    T* Control(uint32_t panel, uint32_t id)
    {
        return screenrig::ControlOf<T>(*m_screen, panel, id);
    }
    CUIControlToggleButton* Toggle(uint32_t panel, uint32_t id) { return Control<CUIControlToggleButton>(panel, id); }
    // A text area's strings joined by '|', each without the blank that the
    // area's wrapping leaves after its last word.
    std::string Area(uint32_t panel, uint32_t id)
    {
        // Empty strings keep their place between the bars: "A", "", "B" gives "A||B". The expected
        // values therefore check blank lines as well as text.
        const std::vector<std::string>& lines = Lines(panel, id);
        std::string out;
        for (size_t i = 0; i < lines.size(); ++i)
            out += (i == 0 ? "" : "|") + lines[i];
        return out;
    }
    // The result refers to m_lines, which the next call of Lines, Area, Identity or Details clears
    // and refills. Copy it, as Area does, before reading a second text area.
    const std::vector<std::string>& Lines(uint32_t panel, uint32_t id)
    {
        m_lines.clear();
        CUIControlTextArea* pArea = Control<CUIControlTextArea>(panel, id);
        EXPECT_NE(pArea, nullptr);
        CString label, text;
        // Reads strings by index until GetString answers false, so the count need not be known. A
        // missing control has already failed the expectation above and yields an empty list
        // instead of a null access.
        for (int32_t n = 0; pArea != nullptr && pArea->GetString(n, label, text); ++n) {
            std::string line = static_cast<LPCSTR>(text);
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            m_lines.push_back(line);
        }
        return m_lines;
    }
    // Opens a popup as its button does.
    void ShowPopup(uint32_t panel)
    {
        // ShowPopupPanel is called with the manager's critical section held. TRUE takes the lock
        // in the constructor, and the end of the function releases it.
        CSingleLock lock(&m_screen->m_manager.m_critSect, TRUE);
        m_screen->ShowPopupPanel(panel);
    }
    // The player slot of this machine's player, used to index playerPermissions and the columns of
    // the permissions panel. It says nothing about which character slots that player controls;
    // characterController holds that.
    int LocalSlot() { return Net().GetSlotOfPlayer(Net().GetLocalPlayerId(), FALSE); }

    // A creature built from a creature file in a character slot, its status
    // filled; answers its id.
    int32_t PutHero(int16_t slot, const Hero& hero)
    {
        fixtures::CreatureWriter cre;
        cre.Set32(CGameSprite::OFS_NAME, kHeroName);
        cre.Set32(CGameSprite::OFS_FLAGS, hero.flags);
        cre.Set32(CGameSprite::OFS_GOLD, hero.gold);
        // The seven values go to consecutive bytes from the strength offset, so the order of
        // Hero::abilities has to stay the order of the file.
        for (uint32_t i = 0; i < 7; ++i)
            cre.Set8(CGameSprite::OFS_STRENGTH + i, hero.abilities[i]);
        // The four skills are the bytes right after the lore byte: index 0 (lock picking) at
        // OFS_LORE + 1, up to index 3 (pick pockets) at OFS_LORE + 4.
        for (uint32_t i = 0; i < 4; ++i)
            cre.Set8(CGameSprite::OFS_LORE + 1 + i, hero.skills[i]);
        cre.Set8(0x316, hero.race);
        cre.Set8(0x317, hero.classId);
        cre.knownSpells = hero.spells;
        for (const auto& [position, name] : hero.items) {
            // The slot table holds an index into the item list, taken before the push_back so that
            // it names the item about to be added. With {1, "MPHELM"} and {25, "MPSWORD"},
            // position 1 gets index 0 and position 25 gets index 1.
            cre.slotTable[position] = static_cast<uint16_t>(cre.items.size());
            cre.items.push_back({name, 0, {0, 0, 0}, 1});
        }
        const std::string bytes = cre.Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns an id. The caller sees the failure as -1.
        EXPECT_NE(pCreature, nullptr);
        if (pCreature == nullptr)
            return -1;
        EXPECT_TRUE(Game().SetCharacterSlot(slot, pCreature->m_id));
        // The creature alone is not enough: the summary shows a slot whose status is 1 and stays
        // empty for status 2, even with a creature in place.
        Settings().characterStatus[slot] = 1;
        return pCreature->m_id;
    }
    // Empties the slot and destroys its creature.
    void DropHero(int16_t slot, int32_t id)
    {
        // The slot is emptied before the creature goes, so the game does not keep the id of a
        // destroyed object. Loops over cases call this after each pass to free the slot for the
        // next hero.
        Game().ClearCharacterSlot(slot);
        Settings().characterStatus[slot] = 0;
        CGameObject* pObject = nullptr;
        // The registry removes the entry and hands the object back through pObject; deleting it is
        // then the caller's job. If the removal fails, the assertion returns before the delete.
        ASSERT_EQ(Game().m_objectRegistry.Delete(id, CGameObjectRegistry::kGameThread, &pObject, INFINITE),
                  CGameObjectRegistry::kDone);
        delete pObject;
    }
    // Answers null when the id is no longer registered or belongs to something other than a
    // CGameSprite. The deletion tests use that to tell whether the creature is gone.
    CGameSprite* Creature(int32_t id)
    {
        CGameObject* pObject = nullptr;
        if (Game().m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            return nullptr;
        return dynamic_cast<CGameSprite*>(pObject);
    }
    // The summary of a slot, as the panel shows it when it opens.
    void ShowSummaryOf(int32_t slot)
    {
        // RefreshSummaryPanel receives the panel but not the slot, so the slot has to be set
        // first. The popup itself is not opened; the text areas are filled all the same.
        Screen().m_summarySlot = slot;
        Screen().RefreshSummaryPanel(Panel(Mp::SummaryPanel));
    }
    std::string Identity() { return Area(Mp::SummaryPanel, Mp::SummaryArea1); }
    std::string Details() { return Area(Mp::SummaryPanel, Mp::SummaryArea2); }
    int32_t StringCount(uint32_t panel, uint32_t id) { return Control<CUIControlTextArea>(panel, id)->m_nStringCount; }

    uitest::TableMode<1> m_mode;
    std::unique_ptr<CVtxScreenMultiPlayer> m_screen;
    std::unique_ptr<CVtxScreenCreateChar> m_create;
    std::vector<std::string> m_lines;
};

// ---- Character summary ----------------------------------------------------------------------

TEST_F(MultiPlayerPanelsTest, SummaryShowsTheCharacterLineByLine)
{
    Hero hero;
    hero.classId = 4;   // a thief: every thief skill
    hero.abilities[0] = 18;
    hero.abilities[1] = 100;
    // The four values differ, so each line can be traced to its byte. The panel prints them in
    // another order than the file: stealth (40), traps (25), pockets (55) and last locks (30).
    hero.skills[0] = 30;
    hero.skills[1] = 40;
    hero.skills[2] = 25;
    hero.skills[3] = 55;
    hero.gold = 250;
    hero.items = {{1, "MPHELM"}, {25, "MPSWORD"}};
    const int32_t id = PutHero(2, hero);
    ASSERT_NE(id, -1);
    ShowSummaryOf(2);

    // Identity (the labels and the texts of the rule tables are empty), one
    // class line, then strength as 18/00 and the other abilities in order.
    EXPECT_EQ(Identity(), ": Alora|:|:|:||||: 18/00|: 15|: 16|: 13|: 14|: 17");
    EXPECT_EQ(Details(),
              "Thief Skills|Stealth: 40%|Traps: 25%|Pockets: 55%|Locks: 30%||Wealth|||: 250|Helm|Sword");
    // Filling an area adds strings at its end; the refresh has to leave the view at the first
    // line.
    EXPECT_EQ(Control<CUIControlTextArea>(Mp::SummaryPanel, Mp::SummaryArea1)->GetTopLineIndex(), 0);
}

TEST_F(MultiPlayerPanelsTest, StrengthShowsItsExtraOnlyAtEighteen)
{
    // An extra of 100 is written as 00, while an extra of 0 gives no slash at all, so the two must
    // be told apart before the value is cut to two digits. 7 is padded to 07, and with strength 17
    // the extra of 50 is ignored.
    const struct {
        uint8_t strength;
        uint8_t extra;
        const char* shown;
    } cases[] = {{18, 100, ": 18/00"}, {18, 0, ": 18"}, {18, 7, ": 18/07"}, {18, 57, ": 18/57"}, {17, 50, ": 17"}};
    for (const auto& c : cases) {
        Hero hero;
        hero.abilities[0] = c.strength;
        hero.abilities[1] = c.extra;
        const int32_t id = PutHero(1, hero);
        ShowSummaryOf(1);
        const std::vector<std::string>& lines = Lines(Mp::SummaryPanel, Mp::SummaryArea1);
        // The 13 strings are four identity lines (0 to 3), a blank (4), the class line (5), a
        // blank (6) and six abilities (7 to 12). Strength is therefore index 7, which holds for a
        // single-class hero and would shift with more class lines.
        ASSERT_EQ(lines.size(), 13u);
        EXPECT_EQ(lines[7], c.shown) << int(c.strength) << "/" << int(c.extra);
        DropHero(1, id);
    }
}

// Each class shows its own thief skills, with the racial modifiers added.
TEST_F(MultiPlayerPanelsTest, ThiefSkillsByClassWithTheirModifiers)
{
    const struct {
        const char* what;
        uint8_t classId;
        // Joined text in front of the wealth heading. It ends in a bar where skills are shown,
        // because a blank string follows them, and is empty for a class without skills, whose
        // details begin with the blank itself.
        const char* lines;
    } cases[] = {
        {"thief", 4, "Thief Skills|Stealth: 44%|Traps: 28%|Pockets: 56%|Locks: 32%|"},
        {"fighter-thief", 9, "Thief Skills|Stealth: 44%|Traps: 28%|Pockets: 56%|Locks: 32%|"},
        {"bard", 5, "Thief Skills|Pockets: 56%|"},
        {"ranger", 12, "Thief Skills|Stealth: 44%|"},
        {"cleric-ranger", 18, "Thief Skills|Stealth: 44%|"},
        {"fighter", 2, ""},
        {"mage", 1, ""},
    };
    for (const auto& c : cases) {
        Hero hero;
        hero.classId = c.classId;
        // Race 5 takes the "HALFLING" row: pockets +1, locks +2, traps +3, stealth +4. The base
        // values 55, 30, 25 and 40 become 56, 32, 28 and 44, and as no two modifiers are equal, a
        // mixed-up column would change the result.
        hero.race = 5;
        hero.skills[0] = 30;
        hero.skills[1] = 40;
        hero.skills[2] = 25;
        hero.skills[3] = 55;
        const int32_t id = PutHero(2, hero);
        ShowSummaryOf(2);
        const std::string details = Details();
        // The skill lines, then the blank line before the value heading.
        EXPECT_EQ(details.substr(0, details.find("|Wealth")), c.lines) << c.what;
        DropHero(2, id);
    }
}

// The item in the default weapon's slot is not the character's.
TEST_F(MultiPlayerPanelsTest, TheDefaultWeaponSlotIsNeverListed)
{
    Hero hero;
    hero.items = {{0, "MPHELM"}};
    const int32_t id = PutHero(0, hero);
    CGameSprite* pCreature = Creature(id);
    ASSERT_NE(pCreature, nullptr);
    // A reference to the slot's pointer, so the assignment below puts the new item into the
    // equipment itself. The old item is deleted first because the slot would otherwise lose its
    // last pointer to it.
    CItem*& pDefault = pCreature->m_equipment.m_items[CGameSpriteEquipment::SLOT_DEFAULT_WEAPON];
    delete pDefault;
    pDefault = new CItem(CResourceName("MPCLUB"), 0, 0, 0, 0, 1);
    pCreature->m_equipment.m_items[CGameSpriteEquipment::SLOT_LAST_WEAPON] =
        new CItem(CResourceName("MPSWORD"), 0, 0, 0, 0, 1);
    ShowSummaryOf(0);
    // The club is absent although its slot is filled, while the sword in the last weapon slot is
    // listed, so the skip covers one slot and not the weapons as a group. The text starts with a
    // bar because the default fighter has no skill lines before the blank.
    EXPECT_EQ(Details(), "|Wealth|||: 0|Helm|Sword");
}

// Class lines: a dual class gives its two classes, a multi-class each of
// its classes, a single class one line.
TEST_F(MultiPlayerPanelsTest, ClassLinesFollowDualAndMultiClasses)
{
    const struct {
        const char* what;
        uint8_t classId;
        // Class id 7 occurs with a dual-class bit and without one. Both give two lines, but the
        // first reaches them through the flags and the second through the class id.
        uint32_t flags;
        // Class lines alone. The check adds the 12 other strings (four identity lines, two blanks,
        // six abilities), so the fighter-mage-thief must reach 15.
        int lines;
    } cases[] = {
        {"dual fighter to mage", 7, 0x8, 2},
        {"dual cleric to ranger", 18, 0x100, 2},
        {"fighter-mage-thief", 10, 0, 3},
        {"fighter-mage", 7, 0, 2},
        {"druid", 11, 0, 1},
    };
    for (const auto& c : cases) {
        Hero hero;
        hero.classId = c.classId;
        hero.flags = c.flags;
        const int32_t id = PutHero(3, hero);
        ShowSummaryOf(3);
        // Four identity lines, the blanks around the classes and six
        // ability lines.
        EXPECT_EQ(StringCount(Mp::SummaryPanel, Mp::SummaryArea1), 12 + c.lines) << c.what;
        DropHero(3, id);
    }
}

// Spell lines: a heading only when the first entry of level 0 is there, one
// line per known spell whose file exists, mage spells for mage classes and
// priest spells for priest classes.
TEST_F(MultiPlayerPanelsTest, KnownSpellsWithTheirHeadingAndWithoutMissingOnes)
{
    const struct {
        const char* what;
        uint8_t classId;
        // Each spell is a name, a level counted from 0 and a kind, 1 for mage and 0 for priest.
        // The cleric knows one of each kind and lists only "Bless"; the mage's "MPGONE" drops out
        // without leaving an empty line.
        std::vector<fixtures::CreatureWriter::KnownSpell> spells;
        // What follows the gold line. With a spell at level 0, two empty strings come before the
        // first name, giving "|||Magic Missile"; with "MPSLEEP" at level 2 alone, the name follows
        // at once as "|Sleep".
        const char* tail;
    } cases[] = {
        {"mage with a first-level spell", 1, {{"MPMISSL", 0, 1}, {"MPGONE", 0, 1}, {"MPSLEEP", 2, 1}},
         "|||Magic Missile|Sleep"},
        {"mage whose first spell is of a higher level", 1, {{"MPSLEEP", 2, 1}}, "|Sleep"},
        {"mage-thief", 13, {{"MPMISSL", 0, 1}}, "|||Magic Missile"},
        {"cleric", 3, {{"MPBLESS", 0, 0}, {"MPMISSL", 0, 1}}, "|||Bless"},
        {"fighter knows none", 2, {{"MPMISSL", 0, 1}, {"MPBLESS", 0, 0}}, ""},
    };
    for (const auto& c : cases) {
        Hero hero;
        hero.classId = c.classId;
        hero.spells = c.spells;
        const int32_t id = PutHero(4, hero);
        ShowSummaryOf(4);
        std::string details = Details();
        // The gold line has an empty label, so it reads ": 0" right after a bar. A thief-skill
        // line has its label before the colon, as in "Stealth: 0%", so the mage-thief's skills
        // cannot match first.
        const std::string gold = "|: 0";
        const size_t at = details.find(gold);
        ASSERT_NE(at, std::string::npos) << c.what << ": " << details;
        EXPECT_EQ(details.substr(at + gold.size()), c.tail) << c.what;
        DropHero(4, id);
    }
}

// Nothing is shown for a slot that is not filled, nor while the joined
// flag is set; the areas lose what they showed before.
TEST_F(MultiPlayerPanelsTest, SummaryStaysEmptyWithoutAFilledSlot)
{
    PutHero(0, Hero{});
    ShowSummaryOf(0);
    // Proves that the area held text before the flag is set, so the empty results below mean that
    // the refresh cleared it.
    ASSERT_NE(Identity(), "");

    Settings().joinedFlag = 1;
    ShowSummaryOf(0);
    EXPECT_EQ(Identity(), "");
    EXPECT_EQ(Details(), "");

    Settings().joinedFlag = 0;
    // The creature is still in slot 0 and only the status differs. 2 is the value a slot has after
    // a granted create request, before a character fills it.
    Settings().characterStatus[0] = 2;
    ShowSummaryOf(0);
    EXPECT_EQ(Identity(), "");

    Settings().characterStatus[5] = 1;   // orphaned: no creature
    ShowSummaryOf(5);
    EXPECT_EQ(Identity(), "");
    EXPECT_EQ(Details(), "");
}

// ---- Permissions and options -----------------------------------------------------------------

TEST(MultiPlayerPermissionToggles, EachIdStandsForAPermissionAndAPlayerSlot)
{
    // A permission owns six consecutive ids, one per player slot: 19 to 24 are permission 0, so id
    // 24 is slot 5. The first and last ids of the groups are tested along with ids outside them,
    // such as 12, 43, 48 and 61, which must give -1 for both results.
    const struct {
        uint32_t id;
        int32_t permission;
        int32_t slot;
    } cases[] = {
        {13, 7, 0}, {18, 7, 5}, {19, 0, 0}, {24, 0, 5}, {25, 1, 0}, {31, 2, 0}, {37, 3, 0}, {42, 3, 5},
        {49, 4, 0}, {54, 4, 5}, {55, 6, 0}, {60, 6, 5}, {12, -1, -1}, {43, -1, -1}, {48, -1, -1}, {61, -1, -1},
    };
    for (const auto& c : cases) {
        // Starts at a value that no case expects, so an id without a permission passes only if the
        // function writes -1 to the slot.
        int32_t slot = 99;
        EXPECT_EQ(Mp::PermissionOfToggle(c.id, slot), c.permission) << c.id;
        EXPECT_EQ(slot, c.slot) << c.id;
    }
}

// The host manages everybody but itself.
TEST_F(MultiPlayerPanelsTest, TheHostRemovesEveryPlayerButItself)
{
    HostWith({"Ann", "Bob"});
    Screen().RefreshPermissionsPanel();
    const int me = LocalSlot();
    for (int s = 0; s < 6; ++s) {
        // Empty player slots count as "not other", so their kick buttons must be off just like the
        // host's own. The permission toggles, in contrast, are active for all six slots, filled or
        // not.
        const bool other = s == SlotOf("Ann") || s == SlotOf("Bob");
        EXPECT_EQ(Control(Mp::PermissionsPanel, Mp::KickButton + s)->m_bActive, other ? 1 : 0) << s;
        for (uint32_t first : fixtures::MultiPlayerPermissionColumns())
            EXPECT_EQ(Toggle(Mp::PermissionsPanel, first + s)->m_bActive, 1) << s << " " << first;
    }
    const auto name = [&](int slot) {
        return screenrig::CaptionText(
            Control<CUIControlCaption>(Mp::PermissionsPanel, Mp::kPermissionNameCaption + uint32_t(slot)));
    };
    EXPECT_EQ(name(me), "Me");
    EXPECT_EQ(name(SlotOf("Bob")), "Bob");
}

// A client with the leader permission manages the others, but neither the
// host nor itself.
TEST_F(MultiPlayerPanelsTest, ALeaderRemovesNeitherTheHostNorItself)
{
    JoinHostedBy("Host", {"Ann"});
    ASSERT_FALSE(Net().IsHost());
    // Grants this client every permission, the leader one among them. What still holds the kick
    // buttons back is then who sits in the slot: the host, the player itself or nobody.
    Settings().playerPermissions[LocalSlot()].SetAllPermissions(1);
    Screen().RefreshPermissionsPanel();
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(Control(Mp::PermissionsPanel, Mp::KickButton + s)->m_bActive, s == SlotOf("Ann") ? 1 : 0) << s;
    EXPECT_EQ(Toggle(Mp::PermissionsPanel, Mp::FlagAToggle)->m_bActive, 1);
}

// Without the leader permission every toggle and choice is greyed but shows
// the settings' values.
TEST_F(MultiPlayerPanelsTest, APlayerWithoutLeaderSeesTheValuesGreyed)
{
    JoinHostedBy("Host", {"Ann"});
    CMultiplayerSettings& settings = Settings();
    settings.playerPermissions[LocalSlot()].SetAllPermissions(0);
    CGamePermission& ann = settings.playerPermissions[SlotOf("Ann")];
    ann.SetAllPermissions(1);
    // Two permissions are taken away again so that Ann's row is mixed. With a row of equal values,
    // a toggle reading the wrong permission would go unnoticed.
    ann.SetPermission(CGamePermission::DIALOGUE, 0);
    ann.SetPermission(CGamePermission::LEADER, 0);
    settings.acceptNewPlayers = 0;
    settings.importCharacters = 3;
    settings.restrictStores = 1;

    Screen().RefreshPermissionsPanel();
    // Runs parallel to the column list: entry i is the permission shown by the toggles that start
    // at columns[i]. The two have to keep the same order.
    const std::vector<int32_t> permissions = {7, 0, 1, 2, 3, 4, 6};
    const std::vector<uint32_t>& columns = fixtures::MultiPlayerPermissionColumns();
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ(Control(Mp::PermissionsPanel, Mp::KickButton + s)->m_bActive, 0) << s;
        for (size_t i = 0; i < columns.size(); ++i) {
            CUIControlToggleButton* toggle = Toggle(Mp::PermissionsPanel, columns[i] + s);
            EXPECT_EQ(toggle->m_bActive, 0) << s << " " << columns[i];
            // An inactive control with this flag is still drawn, in grey. Without the flag it
            // would be hidden, as the buttons of absent players are.
            EXPECT_EQ(toggle->m_bInactiveRender, 1) << s << " " << columns[i];
            EXPECT_EQ(toggle->m_bSelected, settings.GetPermission(s, permissions[i])) << s << " " << columns[i];
        }
    }
    // Column 3 goes with permission 2, one of the two taken from Ann. The literal 0 pins the value
    // down, where the loop above only compares the toggle with what the settings answer.
    EXPECT_EQ(Toggle(Mp::PermissionsPanel, columns[3] + SlotOf("Ann"))->m_bSelected, 0);
    EXPECT_EQ(Toggle(Mp::PermissionsPanel, Mp::FlagAToggle)->m_bActive, 0);
    EXPECT_EQ(Toggle(Mp::PermissionsPanel, Mp::FlagAToggle)->m_bSelected, 0);

    Screen().RefreshOptionsPanel();
    for (uint32_t choice : {2u, 3u, 4u}) {
        EXPECT_EQ(Toggle(Mp::OptionsPanel, choice)->m_bActive, 0) << choice;
        // Choice 3 is lit because importCharacters is 3, but control ids and stored values are
        // different numbers: choice 4 stands for 1 and choice 2 for 7.
        EXPECT_EQ(Toggle(Mp::OptionsPanel, choice)->m_bSelected, choice == 3 ? 1 : 0) << choice;
    }
    EXPECT_EQ(Toggle(Mp::OptionsPanel, Mp::RestrictStoresToggle)->m_bActive, 0);
    EXPECT_EQ(Toggle(Mp::OptionsPanel, Mp::RestrictStoresToggle)->m_bSelected, 1);
}

// The click asks the settings for the opposite of what the toggle shows;
// the toggle follows only when the next refresh reads the new value.
TEST_F(MultiPlayerPanelsTest, AClickedToggleChangesItsLookOnTheNextRefresh)
{
    HostWith({"Ann"});
    const int ann = SlotOf("Ann");
    Settings().playerPermissions[ann].SetPermission(CGamePermission::BUY_AND_SELL, 1);
    Screen().RefreshPermissionsPanel();
    CUIControlToggleButton* toggle = Toggle(Mp::PermissionsPanel, 19 + ann);   // buying and selling
    ASSERT_EQ(toggle->m_bSelected, 1);

    toggle->OnLButtonClick(0, 0);
    EXPECT_EQ(Settings().GetPermission(ann, CGamePermission::BUY_AND_SELL), 0);
    EXPECT_EQ(toggle->m_bSelected, 1);
    Screen().RefreshPermissionsPanel();
    EXPECT_EQ(toggle->m_bSelected, 0);

    // 60 is the last id that belongs to a permission, so 61 has to end the program with code 3.
    // The exit check runs the call in a separate process, which leaves this test's state alone;
    // the empty pattern accepts whatever error text is printed.
    EXPECT_EXIT(Screen().OnPermissionToggle(61, 0), ::testing::ExitedWithCode(3), "");
}

TEST_F(MultiPlayerPanelsTest, ImportChoicesActAsOneGroup)
{
    HostWith({"Ann"});
    const struct {
        uint32_t choice;
        uint8_t option;
    } cases[] = {{3, 3}, {4, 1}, {2, 7}};
    for (const auto& c : cases) {
        // The choice writes its option to the settings, and the refresh then derives the three
        // toggles from that value. One stored number is what keeps a single toggle lit.
        Screen().OnImportChoice(Panel(Mp::OptionsPanel), c.choice);
        EXPECT_EQ(Settings().importCharacters, c.option) << c.choice;
        Screen().RefreshOptionsPanel();
        for (uint32_t choice : {2u, 3u, 4u}) {
            EXPECT_EQ(Toggle(Mp::OptionsPanel, choice)->m_bActive, 1) << c.choice << " " << choice;
            EXPECT_EQ(Toggle(Mp::OptionsPanel, choice)->m_bSelected, choice == c.choice ? 1 : 0)
                << c.choice << " " << choice;
        }
    }
    EXPECT_EXIT(Screen().OnImportChoice(Panel(Mp::OptionsPanel), 5), ::testing::ExitedWithCode(3), "");
}

TEST_F(MultiPlayerPanelsTest, RestrictStoresFlipsTheSettingsValue)
{
    HostWith({"Ann"});
    // The starting value matters, since the test follows two flips, 1 to 0 and back to 1, and
    // would check the opposite sequence from another start.
    ASSERT_EQ(Settings().restrictStores, 1);
    Screen().OnRestrictStores(Panel(Mp::OptionsPanel), Mp::RestrictStoresToggle);
    EXPECT_EQ(Settings().restrictStores, 0);
    Screen().RefreshOptionsPanel();
    EXPECT_EQ(Toggle(Mp::OptionsPanel, Mp::RestrictStoresToggle)->m_bSelected, 0);
    Screen().OnRestrictStores(Panel(Mp::OptionsPanel), Mp::RestrictStoresToggle);
    EXPECT_EQ(Settings().restrictStores, 1);

    // Panel and control id are both checked: first the right panel with a foreign id, then the
    // right id on the wrong panel. Each must stop the program.
    EXPECT_EXIT(Screen().OnRestrictStores(Panel(Mp::OptionsPanel), 17), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(Screen().OnRestrictStores(Panel(Mp::PermissionsPanel), Mp::RestrictStoresToggle),
                ::testing::ExitedWithCode(3), "");
}

// The host removes a player through the confirmation's first button.
TEST_F(MultiPlayerPanelsTest, KickingAsksFirstThenRemovesThatPlayer)
{
    HostWith({"Ann", "Bob"});
    const int bob = SlotOf("Bob");
    Screen().ShowKickConfirmation(bob);
    EXPECT_EQ(Screen().GetTopPopupPanel(), Panel(Mp::ConfirmPanel));
    EXPECT_EQ(Screen().m_popupKind, Mp::PopupKick);
    EXPECT_EQ(Screen().m_playerToRemove, bob);
    EXPECT_EQ(Screen().GetPopupButton(0), -1);
    EXPECT_EQ(Screen().GetPopupButton(1), Mp::kCancelText);
    // Opening the confirmation must not remove anybody yet. An id of 0 means that no player holds
    // the slot, which is what is expected after the first button and the pumping below.
    EXPECT_NE(Net().GetPlayerIdOfSlot(bob), 0u);

    Screen().OnPopupButton(0);
    Pump(6);
    EXPECT_EQ(Screen().GetTopPopupPanel(), nullptr);
    EXPECT_EQ(Net().GetPlayerIdOfSlot(bob), 0u);
    EXPECT_NE(Net().GetPlayerIdOfSlot(SlotOf("Ann")), 0u);
}

// ---- Player choice ----------------------------------------------------------------------------

// Only player slots with a visible player have a button; it is greyed for
// a player who may not assign slots.
TEST_F(MultiPlayerPanelsTest, PlayerButtonsOnlyForPlayersPresent)
{
    // Bob takes part in the session but is not visible, so he must be treated like an empty slot,
    // with no button and no text.
    HostWith({"Ann", "Bob"}, {true, false});
    Screen().RefreshPlayerChoicePanel();
    for (int s = 0; s < 6; ++s) {
        CUIControlPushButton* button = Control(Mp::PlayerChoicePanel, s);
        const bool present = s == LocalSlot() || s == SlotOf("Ann");
        EXPECT_EQ(button->m_bActive, present ? 1 : 0) << s;
        // A button can be seen when it is active or when it is drawn while inactive. For an absent
        // player both must be off, or a grey button would remain.
        EXPECT_EQ(button->m_bActive || button->m_bInactiveRender, present) << s;
    }
    EXPECT_EQ(std::string(static_cast<LPCSTR>(Control(Mp::PlayerChoicePanel, SlotOf("Ann"))->GetText())), "Ann");
    EXPECT_EQ(std::string(static_cast<LPCSTR>(Control(Mp::PlayerChoicePanel, SlotOf("Bob"))->GetText())), "");

    // A hidden button takes no click; a shown one gives the selected slot
    // to its player.
    Screen().m_selectedSlot = 1;
    // The slot starts with the local player, so a click that wrongly reached Bob's hidden button
    // would show as a changed controller.
    Settings().characterController[1] = Net().GetLocalPlayerId();
    ShowPopup(Mp::PlayerChoicePanel);
    const auto click = [&](int slot) {
        const fixtures::LayoutPoint pt = fixtures::MultiPlayerControlCentre(Mp::PlayerChoicePanel, uint32_t(slot));
        screenrig::ClickAt(Screen(), pt);
    };
    // The hidden button has to be tried first: choosing a player closes the popup, and after Ann's
    // click there would be nothing left to hit.
    click(SlotOf("Bob"));
    EXPECT_EQ(Settings().characterController[1], Net().GetLocalPlayerId());
    click(SlotOf("Ann"));
    EXPECT_EQ(Settings().characterController[1], Id("Ann"));
}

TEST_F(MultiPlayerPanelsTest, ClientPlayerButtonsAreGreyedWithoutLeader)
{
    JoinHostedBy("Host", {"Ann"});
    Settings().playerPermissions[LocalSlot()].SetAllPermissions(0);
    Screen().RefreshPlayerChoicePanel();
    CUIControlPushButton* button = Control(Mp::PlayerChoicePanel, SlotOf("Ann"));
    // Ann is present, so her button must stay visible. Inactive with the render flag set means
    // grey, where inactive without it would mean no player.
    EXPECT_EQ(button->m_bActive, 0);
    EXPECT_EQ(button->m_bInactiveRender, 1);
}

TEST_F(MultiPlayerPanelsTest, ChoosingAPlayerGivesHimTheSelectedSlot)
{
    HostWith({"Ann"});
    Screen().m_selectedSlot = 3;
    ShowPopup(Mp::PlayerChoicePanel);
    // Takes a player slot and stores that player's id, not the slot number, as the controller of
    // character slot 3. Valid slots are 0 to 5, so the 6 below stops the program.
    Screen().ChoosePlayer(SlotOf("Ann"));
    EXPECT_EQ(Screen().GetTopPopupPanel(), nullptr);
    EXPECT_EQ(Settings().characterController[3], Id("Ann"));
    EXPECT_EXIT(Screen().ChoosePlayer(6), ::testing::ExitedWithCode(3), "");
}

// ---- Character-slot actions ---------------------------------------------------------------------

TEST_F(MultiPlayerPanelsTest, SlotActionsNeedTheControllerInPartySetUp)
{
    HostWith({"Ann"});
    PutHero(1, Hero{});
    Settings().characterStatus[5] = 1;   // orphaned
    // Create needs an empty slot, this player as its controller, mode 1 and the create permission.
    // Delete needs a slot that really holds a creature, so the orphaned slot 5, with status 1 but
    // no creature, offers neither. Slot, mode, controller and permission are set anew in each
    // pass, so the rows do not depend on their order.
    const struct {
        const char* what;
        int32_t slot;
        int32_t mode;
        bool mine;
        uint8_t createPermission;
        bool create;
        bool remove;
    } cases[] = {
        {"empty slot of mine", 0, 1, true, 1, true, false},
        {"filled slot of mine", 1, 1, true, 1, false, true},
        {"orphaned slot of mine", 5, 1, true, 1, false, false},
        {"Ann's empty slot", 0, 1, false, 1, false, false},
        {"Ann's filled slot", 1, 1, false, 1, false, false},
        {"in play", 1, 2, true, 1, false, false},
        {"without the create permission", 0, 1, true, 0, false, false},
    };
    for (const auto& c : cases) {
        Screen().m_selectedSlot = c.slot;
        Screen().m_entryMode = c.mode;
        Settings().characterController[c.slot] = c.mine ? Net().GetLocalPlayerId() : Id("Ann");
        // This is the game's own permission record, not the playerPermissions of the settings that
        // the permissions panel shows.
        Game().m_permissions.SetPermission(CGamePermission::MODIFY_CHARACTERS, c.createPermission);
        Screen().RefreshCharacterSlotPanel();
        EXPECT_EQ(Control(Mp::SlotActionsPanel, Mp::CreateButton)->m_bActive, c.create ? 1 : 0) << c.what;
        EXPECT_EQ(Control(Mp::SlotActionsPanel, Mp::DeleteButton)->m_bActive, c.remove ? 1 : 0) << c.what;
    }
}

// Without a session the settings ignore the request: the wait ends at once
// and nothing starts.
TEST_F(MultiPlayerPanelsTest, WithoutASessionCreateAndDeleteDoNothing)
{
    const int32_t id = PutHero(1, Hero{});
    Screen().m_selectedSlot = 0;
    ShowPopup(Mp::SlotActionsPanel);
    Screen().CreateCharacter();
    EXPECT_EQ(Settings().characterStatus[0], 0);
    // -1 means that the character generation screen was not given a slot, so together with the
    // null current screen it shows that no creation began.
    EXPECT_EQ(m_create->m_characterSlot, -1);
    EXPECT_EQ(m_app->m_pCurrentScreen.load(), nullptr);
    EXPECT_EQ(Screen().GetTopPopupPanel(), Panel(Mp::SlotActionsPanel));

    Screen().m_selectedSlot = 1;
    Screen().DeleteCharacter();
    EXPECT_EQ(Screen().GetTopPopupPanel(), Panel(Mp::SlotActionsPanel));
    EXPECT_EQ(Settings().characterStatus[1], 1);
    EXPECT_EQ(Game().GetCharacterSlot(1), id);
    EXPECT_NE(Creature(id), nullptr);
    // A deletion that went ahead would queue the loss of the character's gold, so an empty queue
    // shows that it stopped before its first effect.
    EXPECT_TRUE(screenrig::QueuedOf<CMessagePartyGold>(m_app->m_cMessageQueue).empty());
    EXPECT_EQ(m_sleeps, 0);
}

// The host decides its own request at once: no pass of the wait sleeps.
TEST_F(MultiPlayerPanelsTest, TheHostCreatesAtOnce)
{
    HostWith({"Ann"});
    // The request is for a slot's controller, so the slot is handed to the local player before the
    // button's action is called.
    Settings().characterController[2] = Net().GetLocalPlayerId();
    Screen().m_selectedSlot = 2;
    ShowPopup(Mp::SlotActionsPanel);
    Screen().CreateCharacter();
    EXPECT_EQ(m_sleeps, 0);
    // Status 2 marks the slot as granted but not yet filled. The summary treats it as empty until
    // a character brings it to 1.
    EXPECT_EQ(Settings().characterStatus[2], 2);
    EXPECT_EQ(m_create->m_characterSlot, 2);
    EXPECT_EQ(m_create->m_mode, 3);
    EXPECT_EQ(m_app->m_pCurrentScreen.load(), m_create.get());
    EXPECT_EQ(Screen().GetTopPopupPanel(), nullptr);
}

// Deleting slot 0's character resets the party value, takes its gold from
// the party and removes the creature.
TEST_F(MultiPlayerPanelsTest, TheHostDeletesAtOnceAndThePartyLosesTheGold)
{
    HostWith({"Ann"});
    Hero hero;
    hero.gold = 250;
    const int32_t id = PutHero(0, hero);
    Settings().characterController[0] = Net().GetLocalPlayerId();
    // The field holds ten times the value passed in: 12 is stored as 120, as the next test shows.
    // After slot 0 is deleted it reads -10, which is -1 on the same scale.
    Game().SetReputation(12, TRUE);
    Screen().m_selectedSlot = 0;
    ShowPopup(Mp::SlotActionsPanel);
    Screen().DeleteCharacter();
    EXPECT_EQ(m_sleeps, 0);
    EXPECT_EQ(Settings().characterStatus[0], 0);
    EXPECT_EQ(Game().m_reputation, -10);
    EXPECT_EQ(Screen().GetTopPopupPanel(), nullptr);
    // The gold is taken through a message that is still waiting in the queue here. It carries the
    // creature's id, and by this time the creature itself is already gone from the registry.
    const auto gold = screenrig::QueuedOf<CMessagePartyGold>(m_app->m_cMessageQueue);
    ASSERT_EQ(gold.size(), 1u);
    EXPECT_EQ(gold[0]->m_amount, -250);
    EXPECT_EQ(gold[0]->m_mode, 1);
    EXPECT_EQ(gold[0]->m_targetId, id);
    EXPECT_EQ(Game().GetCharacterSlot(0), -1);
    EXPECT_EQ(Creature(id), nullptr);
}

// Another slot keeps the party value.
TEST_F(MultiPlayerPanelsTest, DeletingAnotherSlotKeepsThePartyValue)
{
    HostWith({"Ann"});
    PutHero(3, Hero{});
    Settings().characterController[3] = Net().GetLocalPlayerId();
    Game().SetReputation(12, TRUE);
    Screen().m_selectedSlot = 3;
    ShowPopup(Mp::SlotActionsPanel);
    Screen().DeleteCharacter();
    EXPECT_EQ(Game().GetCharacterSlot(3), -1);
    EXPECT_EQ(Game().m_reputation, 120);
}

// A client asks the host and waits for the host's settings, which grant the
// slot.
TEST_F(MultiPlayerPanelsTest, AClientWaitsForTheHostsAnswer)
{
    JoinHostedBy("Host");
    Settings().characterController[4] = Net().GetLocalPlayerId();
    CMultiplayerSettings hostSettings;
    // The host's record replaces the client's view of the slot, so it must name this player as
    // controller. A slot that went to somebody else would end the wait without a character.
    hostSettings.characterController[4] = Net().GetLocalPlayerId();
    hostSettings.characterStatus[4] = 2;
    uint8_t* record = nullptr;
    uint32_t size = 0;
    hostSettings.Marshal(&record, &size);
    // Marshal allocates the record with new[] and leaves it to the caller. It is copied here and
    // then freed, and the scripted answer sends the copy.
    const Bytes bytes(record, record + size);
    delete[] record;
    Answer("Host", layer::kSettings, 'I', layer::kSettings, layer::kSettingsRecord,
           [&](const Bytes&) { return bytes; });

    Screen().m_selectedSlot = 4;
    ShowPopup(Mp::SlotActionsPanel);
    Screen().CreateCharacter();
    // Unlike the host, the client has to sleep in its wait until the reply arrives, and the single
    // answered message shows that the request was not repeated meanwhile.
    EXPECT_GT(m_sleeps, 0);
    EXPECT_EQ(P("Host").answered.size(), 1u);
    EXPECT_EQ(Settings().characterStatus[4], 2);
    EXPECT_EQ(m_create->m_characterSlot, 4);
    EXPECT_EQ(m_app->m_pCurrentScreen.load(), m_create.get());
}

// The wait ends when the host gives the slot to another player, or when the
// session closes, and nothing else happens.
TEST_F(MultiPlayerPanelsTest, TheWaitEndsWhenTheSlotMovesOrTheSessionCloses)
{
    // No answer is scripted for the host, so the grant does not come and the wait can end only
    // through the change each case makes.
    JoinHostedBy("Host", {"Ann"});
    const struct {
        const char* what;
        // Closing the session is not undone between passes, so that case has to stay last. A case
        // after it would run without a session, and its wait would end before the first sleep.
        std::function<void()> change;
    } cases[] = {
        {"the slot goes to Ann", [&] { Settings().characterController[4] = Id("Ann"); }},
        {"the session closes", [&] { Net().m_sessionActive = FALSE; }},
    };
    Screen().m_selectedSlot = 4;
    ShowPopup(Mp::SlotActionsPanel);
    for (const auto& c : cases) {
        Settings().characterController[4] = Net().GetLocalPlayerId();
        Settings().characterStatus[4] = 0;
        m_sleeps = 0;
        m_onSleep = [&] {
            // The change comes during the third sleep. A final count of exactly 3 shows that the
            // wait lasted until then and noticed the change on its next check.
            if (m_sleeps == 3)
                c.change();
        };
        Screen().CreateCharacter();
        EXPECT_EQ(m_sleeps, 3) << c.what;
        EXPECT_EQ(Settings().characterStatus[4], 0) << c.what;
        EXPECT_EQ(m_create->m_characterSlot, -1) << c.what;
        EXPECT_EQ(m_app->m_pCurrentScreen.load(), nullptr) << c.what;
        // The popup opened before the loop must survive a wait that fails, which also lets the
        // second case start from the same panel.
        EXPECT_EQ(Screen().GetTopPopupPanel(), Panel(Mp::SlotActionsPanel)) << c.what;
        // The hook refers to this pass's case, so it is removed before the loop moves on.
        m_onSleep = nullptr;
    }
}

} // namespace
