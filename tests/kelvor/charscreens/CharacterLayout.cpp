// The record screen's layout as the tests and the demo write it: every
// panel loads through the control factory with exactly its controls, each
// of the kind the factory gives its id, and a control id the factory does
// not know on a record panel stops the program.
#include "kelvor/charscreens/CharacterRig.h"

#include "animation/ObjAnimation.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/Scroller.h"
#include "ui/controls/TextArea.h"

#include "fixtures/DemoScreensWriter.h"
#include "fixtures/LayoutWriter.h"
#include "projectile/ZvGlobals.h"

#include <algorithm>
#include <set>

namespace characterlayouttest {

using CharacterLayoutTest = CharacterRigTest;

// The framework class every control of a record panel is (the screen's own
// classes derive from these).
enum class Base { Button, Toggle, Repeat, TextArea, Scroller, Caption };

// The expected kind comes from the id alone: caption range first, then the table, then Button for
// whatever is left. On panel 4, id 18 falls in the row 16 to 23 and gives Repeat, id 4 gives
// Scroller, and id 5 matches no row and gives Button.
Base BaseOf(uint32_t panel, uint32_t id)
{
    // Caption ids, such as 0x1000000A on the record panel, lie far above the table's ranges.
    // Taking them out first means they need no rows and cannot fall through to Button.
    if (id >= 0x10000000)
        return Base::Caption;
    struct Row {
        uint32_t panel, first, last;
        Base base;
    };
    // Both ends of a range are inclusive. Ranges of one panel do not overlap, so the order of the
    // rows does not matter. Panel 5 has no row at all, which makes each of its controls below the
    // caption range a plain button.
    static const Row kRows[] = {
        {3, 0, 0, Base::TextArea},   {3, 1, 1, Base::Scroller},   {4, 3, 3, Base::TextArea},
        {4, 4, 4, Base::Scroller},   {4, 16, 23, Base::Repeat},   {6, 6, 6, Base::TextArea},
        {6, 7, 7, Base::Scroller},   {7, 0, 3, Base::Toggle},     {7, 7, 7, Base::TextArea},
        {7, 8, 8, Base::Scroller},   {8, 4, 11, Base::Repeat},    {8, 12, 12, Base::TextArea},
        {8, 13, 13, Base::Scroller}, {9, 0, 23, Base::Toggle},    {9, 24, 24, Base::TextArea},
        {9, 25, 25, Base::Scroller}, {10, 3, 3, Base::TextArea},  {11, 3, 3, Base::TextArea},
        {12, 0, 0, Base::TextArea},  {12, 1, 1, Base::Scroller},  {13, 0, 7, Base::Toggle},
        {13, 8, 8, Base::TextArea},  {13, 9, 9, Base::Scroller},  {14, 5, 10, Base::Repeat},
        {14, 27, 27, Base::TextArea}, {14, 28, 28, Base::Scroller}, {15, 2, 2, Base::TextArea},
        {15, 3, 3, Base::Scroller},  {16, 3, 3, Base::TextArea},  {16, 4, 4, Base::Scroller},
        {16, 5, 5, Base::TextArea},  {16, 6, 6, Base::Scroller},  {17, 0, 0, Base::TextArea},
        {17, 1, 1, Base::Scroller},  {17, 2, 2, Base::TextArea},  {17, 3, 3, Base::Scroller},
    };
    for (const Row& row : kRows)
        if (row.panel == panel && id >= row.first && id <= row.last)
            return row.base;
    // A new control that is not a push button needs a row above, or the kind check will expect a
    // push button in its place.
    return Base::Button;
}

// The cast also accepts classes derived from the framework class, which is what lets the screen's
// own controls pass. A null control gives false, because dynamic_cast of a null pointer is null.
bool IsOfBase(CUIControl* pControl, Base base)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when Base grows.
    switch (base) {
    case Base::Button: return dynamic_cast<CUIControlPushButton*>(pControl) != nullptr;
    case Base::Toggle: return dynamic_cast<CUIControlToggleButton*>(pControl) != nullptr;
    case Base::Repeat: return dynamic_cast<CUIControlRepeatButton*>(pControl) != nullptr;
    case Base::TextArea: return dynamic_cast<CUIControlTextArea*>(pControl) != nullptr;
    case Base::Scroller: return dynamic_cast<CUIControlScroller*>(pControl) != nullptr;
    case Base::Caption: return dynamic_cast<CUIControlCaption*>(pControl) != nullptr;
    }
    // Reached only by a value outside the enumerators listed above; it also gives the function a
    // return on every path.
    return false;
}

// The expected ids and rectangles come from the fixture functions and are compared with what the
// loaded panel reports. The traces put the panel and control id into each failure message, since
// the same checks run for many controls.
TEST_F(CharacterLayoutTest, EveryPanelLoadsWithItsControlsOfTheirKinds)
{
    for (uint32_t panel = 0; panel <= fixtures::kRecScriptPanel; ++panel) {
        SCOPED_TRACE(panel);
        CUILayoutPanel* pPanel = Panel(panel);
        // An ASSERT leaves the whole test, not just this round of the loop. It has to be one here
        // because the next checks go through the pointer.
        ASSERT_NE(pPanel, nullptr);
        const fixtures::RecRect place = fixtures::CharacterPanelRect(panel);
        EXPECT_EQ(pPanel->GetPosition().x, place.x);
        EXPECT_EQ(pPanel->GetPosition().y, place.y);
        EXPECT_EQ(pPanel->GetWidth(), place.w);
        EXPECT_EQ(pPanel->GetHeight(), place.h);
        for (uint32_t id : fixtures::CharacterPanelControls(panel)) {
            SCOPED_TRACE(id);
            CUIControl* pControl = pPanel->GetControl(id);
            ASSERT_NE(pControl, nullptr);
            // Position and width must match the record exactly; only a text area's height may
            // differ. With a record height of 100 and a line pitch of 12, the area keeps 99 / 12 =
            // 8 lines and is 8 * 12 + 1 = 97 high. A record height of 97 would stay 97.
            const fixtures::RecRect r = fixtures::CharacterControlRect(panel, id);
            EXPECT_EQ(pControl->m_nX, r.x);
            EXPECT_EQ(pControl->m_nY, r.y);
            EXPECT_EQ(pControl->GetWidth(), r.w);
            // A text area keeps whole lines of its font: its last row is
            // the record's trimmed to a multiple of the line pitch.
            if (auto* pArea = dynamic_cast<CUIControlTextArea*>(pControl))
                EXPECT_EQ(pControl->GetHeight(), (r.h - 1) / pArea->m_nLinePitch * pArea->m_nLinePitch + 1);
            else
                EXPECT_EQ(pControl->GetHeight(), r.h);
            // The lowest panel with rows in BaseOf is 3. For a lower one it would answer Button
            // for any id under the caption range without knowing the panel, so the kind is checked
            // from the record panel upwards.
            if (panel >= fixtures::kRecMainPanel)
                EXPECT_TRUE(IsOfBase(pControl, BaseOf(panel, id)));
        }
    }
    // The shared bar: the portrait buttons of the six party slots.
    for (uint32_t slot = 0; slot < 6; ++slot)
        EXPECT_NE(Control<CUIControlPushButton>(fixtures::kRecPortraitPanel, slot), nullptr) << slot;
}

// Wraps the cast in a plain function per class, so that its address can be stored in a table row.
// A null control gives false.
template <class T>
bool Is(CUIControl* pControl)
{
    return dynamic_cast<T*>(pControl) != nullptr;
}

// The screen's own control classes, by panel and control id.
TEST_F(CharacterLayoutTest, TheFactoryBuildsTheScreensOwnClasses)
{
    // A row pairs an inclusive id range with the check for one class. The name is kept beside it
    // because a function pointer cannot tell the failure message which class was expected.
    struct Row {
        uint32_t panel, first, last;
        bool (*is)(CUIControl*);
        const char* name;
    };
// One class name yields both the check and its printed text, so the two cannot drift apart. The
// macro is undefined again right after the table.
#define CLASS_ROW(panel, first, last, T) {panel, first, last, &Is<T>, #T}
    // Done and Cancel classes serve several panels under different ids, so a row is found by panel
    // and id together. Ids without a row, such as 1 on panel 7, are not looked at here.
    static const Row kRows[] = {
        CLASS_ROW(3, 2, 2, CUIControlButtonCharacterPortrait),
        CLASS_ROW(3, 3, 3, CUIControlButtonCharacterStatButton),
        CLASS_ROW(3, 4, 4, CUIControlButtonCharacterChangeClass),
        CLASS_ROW(3, 5, 5, CUIControlButtonCharacterAlignment),
        CLASS_ROW(3, 6, 6, CUIControlButtonCharacterFaction),
        CLASS_ROW(3, 7, 7, CUIControlButtonCharacterDetails),
        CLASS_ROW(3, 8, 8, CUIControlButtonCharacterPartySelect),
        CLASS_ROW(3, 9, 9, CUIControlButtonCharacterLevelUp),
        CLASS_ROW(3, 30, 30, CUIControlButtonCharacterCustomize),
        CLASS_ROW(3, 31, 38, CUIControlButtonCharacterStatHover),
        CLASS_ROW(4, 0, 0, CUIControlButtonCharacterLevelUpDone),
        CLASS_ROW(4, 16, 23, CUIControlButtonCharacterLevelUpSkill),
        CLASS_ROW(5, 0, 0, CUIControlButtonCharacterDetailsDone),
        CLASS_ROW(5, 1, 1, CUIControlButtonCharacterBiography),
        CLASS_ROW(6, 0, 0, CUIControlButtonCharacterCancel),
        CLASS_ROW(6, 1, 1, CUIControlButtonCharacterDone),
        CLASS_ROW(6, 2, 3, CUIControlButtonCharacterClassStep),
        CLASS_ROW(6, 4, 4, CUIControlButtonCharacterClassBack),
        CLASS_ROW(6, 5, 5, CUIControlButtonCharacterClassPicture),
        CLASS_ROW(7, 0, 0, CUIControlButtonCharacterNewClass),
        CLASS_ROW(7, 2, 3, CUIControlButtonCharacterNewClass),
        CLASS_ROW(7, 4, 4, CUIControlButtonCharacterMageSchool),
        CLASS_ROW(7, 5, 5, CUIControlButtonCharacterCancel),
        CLASS_ROW(7, 6, 6, CUIControlButtonCharacterDone),
        CLASS_ROW(8, 0, 3, CUIControlButtonCharacterSkillHover),
        CLASS_ROW(8, 4, 11, CUIControlButtonCharacterSkillPoint),
        CLASS_ROW(8, 14, 14, CUIControlButtonCharacterCancel),
        CLASS_ROW(8, 15, 15, CUIControlButtonCharacterDone),
        CLASS_ROW(9, 0, 23, CUIControlButtonCharacterSpell),
        CLASS_ROW(9, 26, 26, CUIControlButtonCharacterCancel),
        CLASS_ROW(9, 27, 27, CUIControlButtonCharacterDone),
        CLASS_ROW(10, 0, 1, CUIControlButtonCharacterMessage),
        CLASS_ROW(11, 0, 1, CUIControlButtonCharacterMessage),
        CLASS_ROW(12, 2, 2, CUIControlButtonCharacterDone),
        CLASS_ROW(13, 0, 7, CUIControlButtonCharacterSchool),
        CLASS_ROW(13, 10, 10, CUIControlButtonCharacterDone),
        CLASS_ROW(13, 11, 11, CUIControlButtonCharacterCancel),
        CLASS_ROW(14, 0, 0, CUIControlButtonCharacterDone),
        CLASS_ROW(14, 1, 1, CUIControlButtonCharacterCancel),
        CLASS_ROW(14, 2, 4, CUIControlButtonCharacterProficiencyHover),
        CLASS_ROW(14, 5, 10, CUIControlButtonCharacterProficiency),
        CLASS_ROW(14, 11, 25, CUIControlButtonCharacterProficiencyMark),
        CLASS_ROW(15, 0, 1, CUIControlButtonCharacterCustomizeChoice),
        CLASS_ROW(15, 4, 4, CUIControlButtonCharacterDone),
        CLASS_ROW(15, 5, 5, CUIControlButtonCharacterCancel),
        CLASS_ROW(16, 0, 0, CUIControlButtonCharacterDone),
        CLASS_ROW(16, 1, 1, CUIControlButtonCharacterCancel),
        CLASS_ROW(16, 2, 2, CUIControlButtonCharacterPlaySample),
        CLASS_ROW(16, 5, 5, CUIControlTextCharacterSoundSetList),
        CLASS_ROW(17, 0, 0, CUIControlTextCharacterScriptList),
        CLASS_ROW(17, 4, 4, CUIControlButtonCharacterDone),
        CLASS_ROW(17, 5, 5, CUIControlButtonCharacterCancel),
    };
#undef CLASS_ROW
    // Each range is checked id by id, so one wrong control in the middle is reported alone, for
    // instance as "4/18" followed by the class name.
    for (const Row& row : kRows)
        for (uint32_t id = row.first; id <= row.last; ++id)
            EXPECT_TRUE(row.is(Control(row.panel, id))) << row.panel << "/" << id << " " << row.name;
}

// Exactly the ids of the factory's table: the record panel holds the
// buttons 4..9, 30 and the eight hover areas, the level-up its skill
// buttons 16..23, and no panel holds an id twice.
TEST_F(CharacterLayoutTest, PanelsHoldTheTableIdsOnce)
{
    // This test reads the fixture's id lists and not the loaded panels, so it guards the
    // expectations that the panel test relies on.
    const std::vector<uint32_t> main = fixtures::CharacterPanelControls(fixtures::kRecMainPanel);
    // A set drops repeated values, so equal sizes prove that no id occurs twice: a list 4, 5, 5
    // would have size 3 but leave a set of 2.
    const std::set<uint32_t> mainIds(main.begin(), main.end());
    EXPECT_EQ(mainIds.size(), main.size());
    for (uint32_t id : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 30u, 31u, 38u, 0x1000000Au, 0x10000016u})
        EXPECT_EQ(mainIds.count(id), 1u) << id;
    // These are the neighbours just outside the ranges: 10 follows 9, 29 comes before 30 and 39
    // follows 38. An off-by-one in a range would show up here.
    for (uint32_t id : {10u, 29u, 39u})
        EXPECT_EQ(mainIds.count(id), 0u) << id;
    // The record panel was compared above, so the loop starts at the level-up panel; the script
    // panel is included.
    for (uint32_t panel = fixtures::kRecLevelUpPanel; panel <= fixtures::kRecScriptPanel; ++panel) {
        const std::vector<uint32_t> ids = fixtures::CharacterPanelControls(panel);
        EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()).size(), ids.size()) << panel;
    }
}

// The rig's rule tables are the ones the rules read.
TEST_F(CharacterLayoutTest, TheRigsTablesReachTheRules)
{
    CRuleTables& rules = m_game->m_ruleTables;
    EXPECT_EQ(rules.GetExperienceForLevel(2, 2), 1000u);
    EXPECT_EQ(rules.GetExperienceForLevel(1, 11), 10000u);
    // The weapon and alignment checks each expect one refusal and one permission, so a rule that
    // gave the same answer to everything would fail.
    EXPECT_EQ(rules.GetWeaponKindAllowed("cael", 0), 0);
    EXPECT_EQ(rules.GetWeaponKindAllowed("dessa", 5), 1);
    EXPECT_EQ(rules.IsAlignmentAllowed(6, 0x11), 1);
    EXPECT_EQ(rules.IsAlignmentAllowed(6, 0x22), 0);
    // Both requirement calls write into the same six variables, so the first result must be
    // checked before the second call. Starting from zero, the expected 15 cannot appear unless the
    // first call writes it.
    int32_t s = 0, d = 0, c = 0, i = 0, w = 0, ch = 0;
    rules.GetDualClassRequirements(2, 0x4000, s, d, c, i, w, ch);
    EXPECT_EQ(s, 15);
    rules.GetDualClassTargetRequirements(1, 0x40, s, d, c, i, w, ch);
    EXPECT_EQ(i, 17);
    EXPECT_EQ(w, 15);
    EXPECT_EQ(rules.GetCharacterSoundNumber(0, 9, 2), fixtures::kRecFemaleSoundRef + 9);
    CString title, description;
    rules.GetScriptDescription("brave", title, description);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(title)), Text(fixtures::kRecScriptTextRef));
}

// A member made by the rig carries the header and statistics it was given.
TEST_F(CharacterLayoutTest, MembersCarryTheirHeaderAndStatistics)
{
    Member m;
    m.classId = 4;
    m.levels = {3, 0, 0};
    m.experience = 2500;
    m.scriptName = "CAEL";
    m.flags = 0x800;
    m.killExperience = 70;
    m.killCount = 2;
    // The member with default values goes in first, so the described one lands at party index 1.
    // That index is what PartyMember is asked for below and what the name reference
    // kRecMemberNameRef + 1 matches.
    const int32_t first = AddMember();
    const int32_t second = AddMember(m);
    ASSERT_NE(first, -1);
    ASSERT_NE(second, -1);
    EXPECT_EQ(m_game->m_partyCount, 2);
    CGameSprite* pMember = PartyMember(1);
    ASSERT_NE(pMember, nullptr);
    EXPECT_EQ(pMember->GetId(), second);
    EXPECT_STREQ(pMember->GetScriptName(), "CAEL");
    // The header helpers read the stored fields by offset, and their width has to fit the field:
    // 32 bits for experience and flags, 8 bits for a level.
    EXPECT_EQ(Header32(*pMember, CGameSprite::OFS_EXPERIENCE), 2500u);
    EXPECT_EQ(Header32(*pMember, CGameSprite::OFS_FLAGS), 0x800u);
    EXPECT_EQ(Header8(*pMember, CGameSprite::OFS_LEVEL1), 3);
    EXPECT_EQ(Header32(*pMember, CGameSprite::OFS_NAME), fixtures::kRecMemberNameRef + 1);
    EXPECT_EQ(pMember->m_stats.m_secondTallyCount, 2u);
    EXPECT_EQ(pMember->m_inParty, 1);
    // Its record portrait is one the layout's cells and bitmaps hold.
    CGameAnimationType* pType = pMember->m_animation.GetAnimationType();
    ASSERT_NE(pType, nullptr);
    CString part;
    // The portrait name is "STP" plus the three characters from index 4 of the part's resource
    // name. A part called ABCDEFGH would give EFG and so STPEFG.
    pType->GetPartResourceName(part, 0);
    const std::string portrait = "STP" + std::string(static_cast<LPCSTR>(part.Mid(4, 3)));
    const std::vector<std::string> portraits = fixtures::CharacterPortraitNames();
    EXPECT_NE(std::find(portraits.begin(), portraits.end(), portrait), portraits.end()) << portrait;
}

// The script and sound-set folders list what the rig writes there.
TEST_F(CharacterLayoutTest, TheRigFillsTheScriptAndSoundSetFolders)
{
    // The names are written out of order and in mixed case, so the expected A, B, C, NONE shows
    // that the list is sorted, in upper case and without extensions.
    WriteScriptFolder({"none.bcs", "B.bcs", "A.bcs", "C.bcs"});
    WriteSoundSet("VOICE", "abc");
    // Takes over the list it is given: the strings are copied out and the list is then deleted, so
    // a caller must not use the pointer afterwards. GetNext returns the current entry and moves
    // the position on, and an empty list gives an empty vector.
    auto names = [](CStringList* pList) {
        std::vector<std::string> out;
        for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
            out.emplace_back(static_cast<LPCSTR>(pList->GetNext(pos)));
        delete pList;
        return out;
    };
    // The parentheses around the expected vector are needed, because the preprocessor would
    // otherwise split the macro's arguments at the commas inside the braces.
    EXPECT_EQ(names(m_game->GetScriptList()), (std::vector<std::string>{"A", "B", "C", "NONE"}));
    EXPECT_EQ(names(m_game->GetSoundSetList()), (std::vector<std::string>{"VOICE"}));
}

// A control id outside the factory's table of a record panel is an
// assertion of the factory, whether the layout holds it or a panel is
// handed the record.
TEST_F(CharacterLayoutTest, AnUnknownIdOnARecordPanelIsAnAssertion)
{
    // In this style the child process runs the test binary anew up to the death statement instead
    // of continuing from a bare fork, which is the sounder choice when other threads may be
    // running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The ids sit just past a range or in a gap of the panel's own ids: 39 follows the last hover
    // area of panel 3, and 26 lies between 25 and 27 on panel 14.
    const std::pair<uint32_t, uint32_t> cases[] = {{3, 10}, {3, 39}, {4, 1}, {5, 2}, {10, 2}, {14, 26}, {17, 6}};
    for (const auto& [panel, id] : cases) {
        SCOPED_TRACE(panel);
        SCOPED_TRACE(id);
        ASSERT_NE(Panel(panel), nullptr);
        fixtures::PushButtonRecord record(id, 0, 0, 10, 10);
        // The string owns the bytes passed by pointer below, so it has to stay a named variable
        // that outlives the call.
        const std::string bytes = record.Bytes();
        // The statement runs in a child process, so the parent's panel stays as it was and the
        // loop can go on. The child must both die and print the given text; a crash without that
        // message fails the test.
        EXPECT_DEATH(Panel(panel)->CreateControl(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                 static_cast<uint32_t>(bytes.size())),
                     "Assertion failed");
    }
    fixtures::CharacterLayoutOptions options;
    options.extraPanel = 14;
    options.extraId = 26;
    const std::string layout = fixtures::CharacterLayoutBytes(options);
    // The added control must take up room in the written layout, so the bytes have to be longer
    // than those written with default options.
    EXPECT_GT(layout.size(), fixtures::CharacterLayoutBytes().size());
    // An id without a place of its own on the panel gets a rectangle of width zero.
    EXPECT_EQ(fixtures::CharacterControlRect(14, 26).w, 0);
}

// The demo's variant: every panel on its picture.
class CharacterLayoutOnPicturesTest : public CharacterRigTest {
protected:
    // The rig's hook for the layout options. Only the backgrounds are switched on; everything else
    // keeps its default, so both fixtures differ in this one point.
    fixtures::CharacterLayoutOptions LayoutOptions() override
    {
        fixtures::CharacterLayoutOptions options;
        options.withBackgrounds = true;
        return options;
    }
};

TEST_F(CharacterLayoutOnPicturesTest, EveryPanelLoadsOnItsPicture)
{
    for (uint32_t panel = 0; panel <= fixtures::kRecScriptPanel; ++panel) {
        CUILayoutPanel* pPanel = Panel(panel);
        ASSERT_NE(pPanel, nullptr) << panel;
        EXPECT_TRUE(pPanel->HasBackground()) << panel;
        // Having a picture must not cost a panel its controls; id 0 is the one looked up on each
        // panel.
        EXPECT_NE(pPanel->GetControl(0), nullptr) << panel;
    }
}

// The demo gets the layout, its pictures and cells, and the record
// screen's tables but the four the demo area writes; the weapon table
// names the demo's scripts; the texts lose their marks.
TEST(CharacterDemoFiles, TheDemoHoldsTheRecordScreensFiles)
{
    // Looking up a missing name with [] adds it with type 0, which then fails against the expected
    // type, so the checks below cover presence and type together.
    std::map<std::string, uint16_t> files;
    for (const fixtures::DemoScreens::File& f : fixtures::DemoScreens::Files())
        files[f.name] = f.type;
    EXPECT_EQ(files["GUIREC"], 1002);
    for (const char* name : {fixtures::kRecAlignmentCells, fixtures::kRecFactionCells, fixtures::kRecFont})
        EXPECT_EQ(files[name], 1000) << name;
    for (const char* name : {fixtures::kRecMissingPortrait, fixtures::kRecClassPicture})
        EXPECT_EQ(files[name], 1) << name;
    for (const char* name : {"XPLevel", "ProfsMax", "AbDCScRq", "AbDCDsRq", "CLASWEAP", "ScrpDesc", "Alignmnt",
                             "CHARSND", "RModCHR", "THAC0", "SaveWiz", "HPWiz", "MxSplWiz", "Lore", "SkillDex"})
        EXPECT_EQ(files[name], 1012) << name;
    // Absence is asked with count, because [] would insert the very name that must not be there.
    for (const char* name : {"STRMOD", "STRMODEX", "DEXMOD", "HPCONBon"})
        EXPECT_EQ(files.count(name), 0u) << name;
    // The search text starts with a line break and ends with a blank, so the script name must be
    // the whole first word of a row. A longer name that merely begins the same does not match.
    for (const fixtures::DemoScreens::File& f : fixtures::DemoScreens::RecordFiles())
        if (f.name == "CLASWEAP")
            EXPECT_NE(f.bytes.find("\n" + std::string(COMPANION_SCRIPT_NAMES[0]) + " "), std::string::npos);
    const auto texts = fixtures::DemoScreens::RecordTexts();
    // at() throws for a missing reference, so an absent text fails the test instead of being
    // compared as an empty string.
    EXPECT_EQ(texts.at(4241), "Rest?");
    // The angle brackets belong to the text and must still be there.
    EXPECT_EQ(texts.at(31219), "Favourite <WEAPONNAME>");
}

} // namespace characterlayouttest
