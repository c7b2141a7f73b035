// The record screen's controls: the pictures they draw (portrait, class
// picture, spell icon), the texts, tooltips and flags the factory's classes
// get, the class and school of the class-change toggles, the thief-skill
// steps of the level-up and the class change, the spell toggles, the
// proficiency buttons, the mage-school button's read of the member and the
// hover descriptions of panel 3.
//
// Drawing is checked on a panel of its own over a 16-bit surface; the rest
// runs on the record screen of the rig, with the screen's fields set by
// hand where another part of the screen would set them.


#include "kelvor/charscreens/CharacterRig.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVariableHash.h"
#include "projectile/ZvGlobals.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "charscreens/VtxScreenCharacter.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"

#include "fixtures/BitmapWriter.h"
#include "fixtures/CellAnimWriter.h"
#include "fixtures/CharacterLayoutWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/TwoDaWriter.h"
#include "platform/DDrawFixtures.h"

#include "kelvor/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace charactercontrolstest {

using namespace ddtest;

// ---- Drawing on a panel of its own -------------------------------------------------------

constexpr int kW = 200;
constexpr int kH = 100;
constexpr DWORD kSentinel = 0x1234;
constexpr uint8_t kFrameIndex = 10;
constexpr uint32_t kButtonColour = 0xFF00FF;
constexpr uint32_t kPictureColour = 0xC08040;
constexpr uint32_t kPaletteColour = 0x2060A0;
constexpr uint32_t kMissingColour = 0x808080;
constexpr uint32_t kSpellNameRef = 4001;
constexpr uint32_t kSpellDescriptionRef = 4002;

// One solid frame per state.
std::string ButtonCells()
{
    fixtures::CellAnimWriter a;
    std::vector<uint32_t> palette(256, 0);
    palette[kFrameIndex] = kButtonColour;
    a.SetPalette(palette);
    std::vector<uint16_t> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(uint16_t(a.AddFrame(40, 20, 0, 0, std::vector<uint8_t>(800, kFrameIndex), false)));
    a.AddCycle(frames);
    return a.Bytes();
}

std::string Bitmap24(int32_t w, int32_t h, uint32_t colour)
{
    fixtures::BitmapWriter bmp(w, h, 24);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            bmp.SetPixel(x, y, colour);
    return bmp.Bytes();
}

std::string Bitmap8(int32_t w, int32_t h, uint32_t colour)
{
    fixtures::BitmapWriter bmp(w, h, 8);
    std::vector<uint32_t> palette(256, 0);
    palette[7] = colour;
    bmp.SetPalette(palette);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            bmp.SetPixel(x, y, 7);
    return bmp.Bytes();
}

// A first-level mage spell naming the icon "SPICONC".
std::string SpellBytes(uint32_t usability)
{
    fixtures::AbilityFileWriter::SpellHeader header;
    header.name = kSpellNameRef;
    header.description = kSpellDescriptionRef;
    header.spellType = 1;
    header.level = 1;
    header.usabilityFlags = usability;
    header.icon = "SPICONC";
    return fixtures::AbilityFileWriter::Spell().SetSpellHeader(header).AddAbility(1, 0, 0).Bytes();
}

// A control record at (10, 5) of the panel, 40 x 20: screen pixels (30, 35)
// to (69, 54).
std::string Record(uint32_t id, const char* cells)
{
    fixtures::PushButtonRecord r(id, 10, 5, 40, 20);
    r.animation = cells;
    r.normalFrame = 0;
    r.pressedFrame = 1;
    r.disabledFrame = 3;
    return r.Bytes();
}

class CharacterControlDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(uitest::StartApp(m_dir, m_app));
        m_app->m_pVtxCursor = new CVtxCursor;
        ASSERT_NO_FATAL_FAILURE(uitest::OpenDirectDraw(m_dd));
        m_back = MakeSurface(m_dd, kW, kH, k565);
        ASSERT_NE(m_back, nullptr);
        m_mode.m_table[0] = m_back;
        m_mode.ReadPixelFormat(PixelFormatOf(k565));
        uitest::ShowScreen(*m_app, m_mode, m_screen);
        Clear();
        ASSERT_NO_FATAL_FAILURE(uitest::LoadLooseResources(
            m_dir, *m_app,
            {{"BTN", 1000, "btn.bam", ButtonCells()},
             {"CLS24", 1000, "cls24.bam", ButtonCells()},
             {"SPWI101", 1006, "spwi101.spl", SpellBytes(0)},
             {"CLS24", 1, "cls24.bmp", Bitmap24(60, 40, kPictureColour)},
             {"CLS08", 1, "cls08.bmp", Bitmap8(60, 40, kPaletteColour)},
             {"CLS16", 1, "cls16.bmp", fixtures::BitmapWriter(60, 40, 16).Bytes()},
             {"noportlg", 1, "noportlg.bmp", Bitmap24(60, 40, kMissingColour)}}));

        // One panel at (20, 30), 150 x 60.
        m_manager = std::make_unique<CUIManager>();
        m_manager->m_bLoaded = TRUE;
        const std::string panel = fixtures::LayoutPanel(0, 20, 30, 150, 60).Bytes(0, 0);
        m_panel = new CUILayoutPanel(m_manager.get(), reinterpret_cast<const uint8_t*>(panel.data()));
        m_manager->AddPanel(m_panel);
    }
    void TearDown() override
    {
        m_manager.reset();
        m_app->m_pCurrentScreen.store(nullptr);
        m_app.reset();
        m_screen.reset();
        uitest::ReleaseDirectDraw(m_dd, {m_back});
    }

    template <class T>
    T* Add(uint32_t id, const char* cells = "BTN")
    {
        const std::string rec = Record(id, cells);
        T* p = new T(m_panel, reinterpret_cast<const uint8_t*>(rec.data()));
        m_panel->AppendControl(p);
        m_panel->SetVisible(TRUE);
        return p;
    }
    DWORD Pixel(int x, int y) { return ReadPixels(m_back)[size_t(y * kW + x)]; }
    DWORD Rgb(uint32_t rgb) { return Pack(k565, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
    // Pixels of the control's rectangle of one colour (any not the
    // sentinel for kSentinel).
    int Count(DWORD colour = kSentinel)
    {
        const std::vector<DWORD> px = ReadPixels(m_back);
        int n = 0;
        for (int y = 35; y < 55; ++y)
            for (int x = 30; x < 70; ++x) {
                const DWORD p = px[size_t(y * kW + x)];
                n += colour == kSentinel ? (p != kSentinel ? 1 : 0) : (p == colour ? 1 : 0);
            }
        return n;
    }
    bool OutsideUntouched()
    {
        const std::vector<DWORD> px = ReadPixels(m_back);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if ((x < 30 || x >= 70 || y < 35 || y >= 55) && px[size_t(y * kW + x)] != kSentinel)
                    return false;
        return true;
    }
    void Clear() { WritePixels(m_back, [](int, int) { return kSentinel; }); }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
    std::unique_ptr<CGameScreen> m_screen;
    uitest::TableMode<1> m_mode;
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
    std::unique_ptr<CUIManager> m_manager;
    CUILayoutPanel* m_panel = nullptr;
};

// "NONE" and no name draw nothing; a bitmap of 24 or 8 bits draws itself,
// cut to the control; a missing one or one of another depth draws
// "noportlg" instead.
TEST_F(CharacterControlDrawing, ClassPictureDrawsItsBitmapOrTheMissingPicture)
{
    auto* picture = Add<CUIControlButtonCharacterClassPicture>(5);
    struct Case {
        const char* name;
        uint32_t colour; // 0: nothing drawn
    };
    const Case cases[] = {
        {"", 0},
        {"NONE", 0},
        {"CLS24", kPictureColour},
        {"CLS08", kPaletteColour},
        {"CLS16", kMissingColour},
        {"NOSUCH", kMissingColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        picture->SetPicture(CResourceName(c.name));
        picture->Render(TRUE);
        if (c.colour == 0) {
            EXPECT_EQ(Count(), 0);
        } else {
            EXPECT_EQ(Count(Rgb(c.colour)), 40 * 20);
            EXPECT_TRUE(OutsideUntouched()) << "the 60 x 40 bitmap is cut to the control";
        }
    }
}

TEST_F(CharacterControlDrawing, ClassPictureRedrawsOnlyForANewName)
{
    auto* picture = Add<CUIControlButtonCharacterClassPicture>(5);
    picture->SetPicture(CResourceName("CLS24"));
    EXPECT_TRUE(picture->NeedsRender());
    while (picture->NeedsRender())
        picture->Render(FALSE);
    picture->SetPicture(CResourceName("CLS24"));
    EXPECT_FALSE(picture->NeedsRender());
    picture->Render(FALSE);
    EXPECT_EQ(Count(), 40 * 20) << "drawn while due, not again";
    Clear();
    picture->Render(FALSE);
    EXPECT_EQ(Count(), 0);
}

// The portrait draws its bitmap without the button's frames; its cell image
// follows the name.
TEST_F(CharacterControlDrawing, PortraitDrawsItsBitmapAndBindsTheNamedCells)
{
    auto* portrait = Add<CUIControlButtonCharacterPortrait>(2);
    EXPECT_EQ(portrait->m_nMouseButtons, 0) << "a release over the portrait is no click";
    portrait->Render(TRUE);
    EXPECT_EQ(Count(), 0) << "no name, nothing drawn, not even the frame";

    portrait->SetPortrait(CResourceName("CLS24"));
    EXPECT_TRUE(portrait->m_cellImage.GetResourceName() == "CLS24");
    EXPECT_TRUE(portrait->NeedsRender());
    portrait->Render(FALSE);
    EXPECT_EQ(Count(Rgb(kPictureColour)), 40 * 20);
    EXPECT_TRUE(OutsideUntouched());

    while (portrait->NeedsRender())
        portrait->Render(FALSE);
    portrait->SetPortrait(CResourceName("CLS24"));
    EXPECT_FALSE(portrait->NeedsRender());
    portrait->SetPortrait(CResourceName());
    EXPECT_EQ(portrait->m_cellImage.GetResourceObject(), nullptr);
}

// The spell's icon with its last letter 'B', over the toggle; the tooltip
// is the spell's name.
TEST_F(CharacterControlDrawing, SpellButtonShowsTheSpellsSmallIconOverTheToggle)
{
    auto* spell = Add<CUIControlButtonCharacterSpell>(0);
    EXPECT_EQ(spell->m_nSelectedFrame, spell->m_nNormalFrame + 24);

    spell->SetSpell(CResourceName("SPWI101"));
    EXPECT_TRUE(spell->m_spell == "SPWI101");
    EXPECT_TRUE(spell->m_icon == "SPICONB");
    EXPECT_EQ(spell->m_nTooltipRef, int32_t(kSpellNameRef));
    // The toggle draws under the icon (the icon itself goes through the
    // cell blitter, which the table mode does not have).
    spell->Render(TRUE);
    EXPECT_EQ(Count(Rgb(kButtonColour)), 40 * 20);

    // A spell that is not there: no icon.
    spell->SetSpell(CResourceName("NOSUCH"));
    EXPECT_TRUE(spell->m_spell == "NOSUCH");
    EXPECT_TRUE(spell->m_icon.IsEmpty());

    // No spell.
    spell->SetSpell(CResourceName());
    EXPECT_TRUE(spell->m_spell.IsEmpty());
    EXPECT_TRUE(spell->m_icon.IsEmpty());
}

TEST_F(CharacterControlDrawing, FactionControlDrawsItsStoredFrameAndProficiencyMarksDrawNothing)
{
    auto* faction = Add<CUIControlButtonCharacterFaction>(6);
    EXPECT_EQ(faction->m_nFactionFrame, 0);
    EXPECT_EQ(faction->m_bPressable, 0);
    EXPECT_EQ(faction->m_nMouseButtons, CUIControlPushButton::MouseLeft);
    EXPECT_EQ(faction->m_bBackgroundRedraw, 0);
    faction->SetFactionFrame(2);
    EXPECT_EQ(faction->m_cellImage.m_frame, 2);
    // Something else moves the cell image; the draw puts the stored frame
    // back.
    faction->m_cellImage.SetFrame(0);
    faction->Render(TRUE);
    EXPECT_EQ(faction->m_cellImage.m_frame, 2);
    EXPECT_EQ(Count(Rgb(kButtonColour)), 40 * 20);

    Clear();
    auto* mark = Add<CUIControlButtonCharacterProficiencyMark>(11);
    mark->Render(TRUE);
    EXPECT_EQ(Count(), 0);
}

// ---- The controls of "GUIREC" on the record screen ---------------------------------------

// Header file offsets of the thief skills.
constexpr uint32_t kOpenLocks = 0x67;
constexpr uint32_t kStealth = 0x68;
constexpr uint32_t kFindTraps = 0x69;
constexpr uint32_t kPickPockets = 0x6A;
constexpr uint8_t kHuman = 1;
constexpr uint8_t kHalfling = 5;
constexpr uint16_t kNoSchool = CVtxScreenCharacter::kNoSchool;
// The bit of the second school toggle.
constexpr uint32_t kSecondSchoolBit = 128;

class CharacterControls : public CharacterRigTest {
protected:
    void SetUp() override
    {
        // The spells of pop-up 9 go into the override folder before the rig
        // indexes it: two any school may take, one the second school may not.
        m_dir.WriteFile("override/SPWI101.SPL", SpellBytes(0));
        m_dir.WriteFile("override/SPWI102.SPL", SpellBytes(kSecondSchoolBit));
        m_dir.WriteFile("override/SPWI103.SPL", SpellBytes(0));
        // Three first-level mage spells: the names the spell pop-up reads
        // are the three above.
        m_dir.WriteFile("override/SPELLS.2DA",
                        fixtures::TwoDaWriter("0").Columns({"1"}).Row("MAGE", {"3"}).Row("PRIEST", {"0"}).Text());
        CharacterRigTest::SetUp();
        if (HasFatalFailure())
            return;
        m_game->m_ruleTables.SPELLS.Load(CResourceName());
        m_game->m_ruleTables.SPELLS.Load("SPELLS");
    }

    // A member of the race and dexterity with the four skills (file order:
    // open locks, stealth, find traps, pick pockets) as the only party
    // member, selected.
    CGameSprite* SkilledMember(uint8_t race, uint8_t dexterity, std::array<uint8_t, 4> skills)
    {
        Member m;
        m.race = race;
        m.classId = 4; // thief
        m.abilities[4] = dexterity;
        m.skills = skills;
        const int32_t id = AddMember(m);
        Screen().m_selectedMember = 0;
        return id < 0 ? nullptr : Creature(id);
    }
    // The start values of the distribution, in the screen's order.
    void SetStart(int32_t pickPockets, int32_t openLocks, int32_t findTraps, int32_t stealth)
    {
        Screen().m_thiefSkillStart[0] = pickPockets;
        Screen().m_thiefSkillStart[1] = openLocks;
        Screen().m_thiefSkillStart[2] = findTraps;
        Screen().m_thiefSkillStart[3] = stealth;
    }
    // Cancels every open pop-up, then opens the one given for the selected
    // member; what its opening sets up is replaced by hand afterwards.
    void OpenOnly(uint32_t panel, CGameSprite* pMember)
    {
        while (Screen().GetTopPopup() != nullptr)
            Screen().OnPopupCancel();
        Screen().OpenPopup(panel, pMember);
        ASSERT_NE(Screen().GetTopPopup(), nullptr);
        EXPECT_EQ(Screen().GetTopPopup()->m_nID, panel);
    }
    void SetSkills(CGameSprite& member, std::array<uint8_t, 4> skills)
    {
        const uint32_t offsets[] = {kOpenLocks, kStealth, kFindTraps, kPickPockets};
        for (int i = 0; i < 4; ++i)
            Header8(member, offsets[i]) = skills[size_t(i)];
    }
    void Held(uint32_t panel, uint32_t id)
    {
        auto* pButton = Control<CUIControlRepeatButton>(panel, id);
        ASSERT_NE(pButton, nullptr) << "panel " << panel << " id " << id;
        pButton->OnHeld();
    }
    // Whether the member is free of every hold: no thread's share or deny
    // count is left (none underflowed by a release of the wrong kind), and
    // an exclusive hold can be had at once.
    bool MemberFree(int32_t id)
    {
        CGameObjectRegistry& registry = m_game->m_objectRegistry;
        const CGameObjectRegistry::CEntry& entry = registry.m_entries[(id >> 16) & 0x7FFF];
        for (int t = 0; t < CGameObjectRegistry::kThreadCount; ++t)
            if (entry.m_shareCounts[t].load() != 0 || entry.m_denyCounts[t].load() != 0)
                return false;
        CGameObject* pObject = nullptr;
        if (registry.GetDenyWait(id, CGameObjectRegistry::kGameThread, &pObject, 0) != CGameObjectRegistry::kDone)
            return false;
        registry.ReleaseDeny(id, CGameObjectRegistry::kGameThread);
        return true;
    }
    static std::string Squeezed(const std::string& s)
    {
        std::string out;
        for (char c : s)
            if (c != ' ' && c != '\n')
                out += c;
        return out;
    }
};

// The fixed texts, tooltips and press flags of the factory's classes.
TEST_F(CharacterControls, ButtonsCarryTheirTextsTooltipsAndFlags)
{
    constexpr int32_t kNone = -1;
    struct Case {
        uint32_t panel;
        uint32_t id;
        int32_t text;    // -1: no text
        int32_t tooltip; // -1: none
        BYTE clickButtons;
        int32_t backgroundRedraw;
    };
    const Case cases[] = {
        {3, 2, kNone, kNone, 0, 1},      {3, 3, kNone, 4248, 1, 0},       {3, 4, 19347, kNone, 1, 1},
        {3, 5, kNone, kNone, 1, 0},      {3, 6, kNone, kNone, 1, 0},      {3, 7, 4245, kNone, 1, 1},
        {3, 8, 4244, kNone, 1, 1},       {3, 9, 4246, kNone, 1, 1},       {3, 30, 19348, kNone, 1, 1},
        {3, 31, kNone, kNone, 1, 0},     {4, 0, 4192, kNone, 1, 1},       {4, 16, kNone, kNone, 1, 0},
        {5, 0, 28641, kNone, 1, 0},      {5, 1, 4247, kNone, 1, 0},       {6, 0, 4196, kNone, 1, 0},
        {6, 1, 28641, kNone, 1, 0},      {6, 2, 19354, kNone, 1, 0},      {6, 3, 19355, kNone, 1, 0},
        {6, 4, kNone, 4193, 1, 0},       {6, 5, kNone, kNone, 0, 0},      {7, 0, kNone, kNone, 1, 0},
        {7, 4, 19807, kNone, 1, 1},      {8, 0, kNone, kNone, 1, 0},      {8, 4, kNone, kNone, 1, 0},
        {9, 0, kNone, kNone, 1, 0},      {10, 0, kNone, kNone, 1, 0},     {13, 0, kNone, kNone, 1, 1},
        {13, 7, kNone, kNone, 1, 1},     {14, 2, kNone, kNone, 1, 0},     {14, 5, kNone, kNone, 1, 0},
        {14, 11, kNone, kNone, 1, 1},    {15, 0, kNone, kNone, 1, 0},     {16, 2, kNone, kNone, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "panel " << c.panel << " id " << c.id);
        auto* pButton = Control<CUIControlPushButton>(c.panel, c.id);
        ASSERT_NE(pButton, nullptr);
        const std::string text = static_cast<LPCSTR>(pButton->m_sText);
        if (c.text == kNone)
            EXPECT_EQ(text, "");
        else
            EXPECT_EQ(Squeezed(text), Squeezed(Text(uint32_t(c.text))));
        EXPECT_EQ(pButton->m_nTooltipRef, c.tooltip);
        EXPECT_EQ(pButton->m_nMouseButtons & CUIControlPushButton::MouseLeft, c.clickButtons);
        EXPECT_EQ(pButton->m_bBackgroundRedraw, c.backgroundRedraw);
    }
    // The two lists follow the pointer.
    EXPECT_EQ(Control<CUIControlTextCharacterSoundSetList>(16, 5)->m_bMouseTracking, 1);
    EXPECT_EQ(Control<CUIControlTextCharacterScriptList>(17, 0)->m_bMouseTracking, 1);
}

TEST_F(CharacterControls, NewClassTogglesGiveTheirClassAndSchoolTogglesTheirBit)
{
    const std::pair<uint32_t, BYTE> classes[] = {{0, 2}, {2, 1}, {3, 4}};
    for (const auto& [id, cls] : classes) {
        auto* pToggle = Control<CUIControlButtonCharacterNewClass>(7, id);
        ASSERT_NE(pToggle, nullptr) << id;
        EXPECT_EQ(pToggle->GetClass(), cls) << id;
    }
    for (uint32_t id = 0; id < 8; ++id) {
        auto* pToggle = Control<CUIControlButtonCharacterSchool>(13, id);
        ASSERT_NE(pToggle, nullptr) << id;
        EXPECT_EQ(pToggle->GetSchoolBit(), uint16_t(64u << id)) << id;
        EXPECT_EQ(pToggle->m_nSelectedFrame, 0) << id;
    }
}

// Pop-up 4: a raise needs a point, a skill below 100 and the skill with its
// racial and dexterity modifier below 125; a lower needs the skill above its
// start value. A halfling's stealth modifier is 25 at dexterity 18 and 26 at
// 19.
TEST_F(CharacterControls, LevelUpRaiseStopsAtTheCeilingWithTheModifierAndLowerAtTheStart)
{
    struct Case {
        const char* what;
        uint8_t dexterity;
        uint8_t stealth;
        int32_t points;
        uint32_t control; // 16 lower, 17 raise
        int32_t start;
        uint8_t stealthAfter;
        int32_t pointsAfter;
    };
    const Case cases[] = {
        {"99 + 26 is not below 125", 19, 99, 5, 17, 0, 99, 5},
        {"99 + 25 is", 18, 99, 5, 17, 0, 100, 4},
        {"no point left", 18, 50, 0, 17, 0, 50, 0},
        {"100 is the most", 10, 100, 5, 17, 0, 100, 5},
        {"at the start value", 18, 40, 5, 16, 40, 40, 5},
        {"at a start value of 0", 18, 0, 5, 16, 0, 0, 5},
        {"above the start value", 18, 41, 5, 16, 40, 40, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (Screen().GetTopPopup() != nullptr)
            Screen().OnPopupCancel();
        m_game->m_partyCount = 0;
        CGameSprite* pMember = SkilledMember(kHalfling, c.dexterity, {0, c.stealth, 0, 0});
        ASSERT_NE(pMember, nullptr);
        OpenOnly(CVtxScreenCharacter::PanelLevelUp, pMember);
        SetSkills(*pMember, {0, c.stealth, 0, 0});
        SetStart(0, 0, 0, c.start);
        Screen().m_thiefSkillPoints = c.points;
        Held(4, c.control);
        EXPECT_EQ(Header8(*pMember, kStealth), c.stealthAfter);
        EXPECT_EQ(Screen().m_thiefSkillPoints, c.pointsAfter);
        EXPECT_TRUE(MemberFree(pMember->GetId())) << "the hold is given back";
    }
}

// Which header byte each button of pop-ups 4 and 8 moves, and which way.
TEST_F(CharacterControls, SkillButtonsMoveTheirOwnSkill)
{
    CGameSprite* pMember = SkilledMember(kHuman, 14, {50, 50, 50, 50});
    ASSERT_NE(pMember, nullptr);
    struct Case {
        uint32_t panel;
        uint32_t control;
        uint32_t skill;
        int step;
    };
    const Case cases[] = {
        {4, 16, kStealth, -1},    {4, 17, kStealth, +1},    {4, 18, kFindTraps, -1}, {4, 19, kFindTraps, +1},
        {4, 20, kPickPockets, -1}, {4, 21, kPickPockets, +1}, {4, 22, kOpenLocks, -1}, {4, 23, kOpenLocks, +1},
        {8, 4, kStealth, -1},     {8, 8, kStealth, +1},     {8, 5, kFindTraps, -1},  {8, 9, kFindTraps, +1},
        {8, 6, kPickPockets, -1}, {8, 10, kPickPockets, +1}, {8, 7, kOpenLocks, -1},  {8, 11, kOpenLocks, +1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "panel " << c.panel << " control " << c.control);
        if (Screen().GetTopPopup() == nullptr || Screen().GetTopPopup()->m_nID != c.panel)
            OpenOnly(c.panel, pMember);
        SetSkills(*pMember, {50, 50, 50, 50});
        SetStart(10, 10, 10, 10);
        Screen().m_thiefSkillPoints = 5;
        Held(c.panel, c.control);
        for (uint32_t skill : {kOpenLocks, kStealth, kFindTraps, kPickPockets})
            EXPECT_EQ(Header8(*pMember, skill), skill == c.skill ? 50 + c.step : 50) << std::hex << skill;
        EXPECT_EQ(Screen().m_thiefSkillPoints, 5 - c.step);
    }
}

// Pop-up 8 has no limit on the skill with its modifier, only 100 and the
// points; a lower stops at the start value.
TEST_F(CharacterControls, ClassChangeRaiseIgnoresTheModifier)
{
    CGameSprite* pMember = SkilledMember(kHalfling, 19, {0, 99, 0, 0});
    ASSERT_NE(pMember, nullptr);
    OpenOnly(CVtxScreenCharacter::PanelThiefSkills, pMember);
    SetSkills(*pMember, {0, 99, 0, 0});
    SetStart(0, 0, 0, 99);
    Screen().m_thiefSkillPoints = 2;
    Held(8, 8);
    EXPECT_EQ(Header8(*pMember, kStealth), 100);
    EXPECT_EQ(Screen().m_thiefSkillPoints, 1);
    Held(8, 8);
    EXPECT_EQ(Header8(*pMember, kStealth), 100);
    EXPECT_EQ(Screen().m_thiefSkillPoints, 1);
    Held(8, 4);
    Held(8, 4);
    EXPECT_EQ(Header8(*pMember, kStealth), 99) << "not below its start value";
    EXPECT_EQ(Screen().m_thiefSkillPoints, 2);
    // Find traps is at its start value.
    Held(8, 5);
    EXPECT_EQ(Header8(*pMember, kFindTraps), 0);
    EXPECT_EQ(Screen().m_thiefSkillPoints, 2);
}

// Pop-up 9: a pick chooses a spell (learnt as a first-level mage spell), a
// second click gives it back; without picks or with a spell the school
// excludes nothing changes.
TEST_F(CharacterControls, SpellTogglesTakeAndGiveBackPicks)
{
    const int32_t id = AddMember();
    ASSERT_GE(id, 0);
    CGameSprite* pMember = Creature(id);
    const char* spells[] = {"SPWI101", "SPWI102", "SPWI103"};
    std::vector<CUIControlButtonCharacterSpell*> toggles;
    for (uint32_t n = 0; n < 3; ++n) {
        toggles.push_back(Control<CUIControlButtonCharacterSpell>(9, n));
        ASSERT_NE(toggles.back(), nullptr);
        toggles.back()->SetSpell(CResourceName(spells[n]));
    }
    auto known = [&](uint32_t n) { return pMember->FindKnownMageSpell(CResourceName(spells[n]), 0) >= 0; };

    OpenOnly(CVtxScreenCharacter::PanelSpellChoice, pMember);
    for (uint32_t n = 0; n < 3; ++n) {
        if (known(n))
            pMember->RemoveKnownMageSpell(CResourceName(spells[n]), 0);
        toggles[n]->SetSelected(FALSE);
    }
    Screen().m_spellsToChoose = 1;
    Screen().m_mageSchool = kNoSchool;
    toggles[0]->OnLButtonClick(0, 0);
    EXPECT_TRUE(toggles[0]->m_bSelected);
    EXPECT_EQ(Screen().m_spellsToChoose, 0);
    EXPECT_TRUE(known(0));

    toggles[2]->OnLButtonClick(0, 0);
    EXPECT_FALSE(toggles[2]->m_bSelected) << "no pick left";
    EXPECT_FALSE(known(2));
    EXPECT_EQ(Screen().m_spellsToChoose, 0);

    toggles[0]->OnLButtonClick(0, 0);
    EXPECT_FALSE(toggles[0]->m_bSelected);
    EXPECT_EQ(Screen().m_spellsToChoose, 1);
    EXPECT_FALSE(known(0));

    // The second school excludes SPWI102.
    Screen().m_mageSchool = kSecondSchoolBit;
    toggles[1]->OnLButtonClick(0, 0);
    EXPECT_FALSE(toggles[1]->m_bSelected);
    EXPECT_FALSE(known(1));
    EXPECT_EQ(Screen().m_spellsToChoose, 1);
    toggles[2]->OnLButtonClick(0, 0);
    EXPECT_TRUE(toggles[2]->m_bSelected);
    EXPECT_TRUE(known(2));
    EXPECT_EQ(Screen().m_spellsToChoose, 0);
    EXPECT_TRUE(MemberFree(id));
}

// The school and new-class toggles choose the class and school.
TEST_F(CharacterControls, SchoolAndNewClassTogglesChooseTheClass)
{
    const int32_t id = AddMember();
    ASSERT_GE(id, 0);
    OpenOnly(CVtxScreenCharacter::PanelMageSchool, Creature(id));
    Control<CUIControlButtonCharacterSchool>(13, 3)->OnLButtonClick(0, 0);
    EXPECT_EQ(Screen().m_newClass, 1);
    EXPECT_EQ(Screen().m_mageSchool, 64 << 3);
    OpenOnly(CVtxScreenCharacter::PanelNewClass, Creature(id));
    Control<CUIControlButtonCharacterNewClass>(7, 3)->OnLButtonClick(0, 0);
    EXPECT_EQ(Screen().m_newClass, 4);
    EXPECT_EQ(Screen().m_mageSchool, kNoSchool);
    EXPECT_TRUE(MemberFree(id));
}

// The mage-school button of pop-up 7 opens pop-up 13 over a read of the
// member, and gives the read back.
TEST_F(CharacterControls, MageSchoolButtonOpensTheSchoolsAndLeavesTheMemberFree)
{
    const int32_t id = AddMember();
    ASSERT_GE(id, 0);
    OpenOnly(CVtxScreenCharacter::PanelNewClass, Creature(id));
    Control<CUIControlButtonCharacterMageSchool>(7, 4)->OnLButtonClick(0, 0);
    ASSERT_NE(Screen().GetTopPopup(), nullptr);
    EXPECT_EQ(Screen().GetTopPopup()->m_nID, 13u);
    EXPECT_TRUE(MemberFree(id));
}

TEST_F(CharacterControls, ClassStepsOpenTheNewClassAndProficiencyPopups)
{
    const int32_t id = AddMember();
    ASSERT_GE(id, 0);
    OpenOnly(CVtxScreenCharacter::PanelClassChange, Creature(id));
    Control<CUIControlButtonCharacterClassStep>(6, 2)->OnLButtonClick(0, 0);
    ASSERT_NE(Screen().GetTopPopup(), nullptr);
    EXPECT_EQ(Screen().GetTopPopup()->m_nID, 7u);
    Screen().OnPopupCancel();
    ASSERT_NE(Screen().GetTopPopup(), nullptr);
    EXPECT_EQ(Screen().GetTopPopup()->m_nID, 6u);
    Control<CUIControlButtonCharacterClassStep>(6, 3)->OnLButtonClick(0, 0);
    ASSERT_NE(Screen().GetTopPopup(), nullptr);
    EXPECT_EQ(Screen().GetTopPopup()->m_nID, 14u);
    EXPECT_TRUE(MemberFree(id));
}

// Every label of panel 3 replaces the information text while the pointer
// is over it; an ability label without a member to read does nothing.
TEST_F(CharacterControls, LabelsOfTheRecordMarkTheirDescriptionShown)
{
    std::vector<uint32_t> labels = {3, 5, 6, 37, 38};
    Screen().m_hoverTextShown = 0;
    Control<CUIControlButtonCharacterStatHover>(3, 31)->OnHover();
    EXPECT_EQ(Screen().m_hoverTextShown, 0) << "no member";

    ASSERT_GE(AddMember(), 0);
    for (uint32_t id = 31; id <= 36; ++id)
        labels.push_back(id);
    for (uint32_t id : labels) {
        auto* pLabel = Control<CUIControlHoverButton>(3, id);
        ASSERT_NE(pLabel, nullptr) << id;
        Screen().m_hoverTextShown = 0;
        Screen().m_informationCurrent = 1;
        pLabel->OnHover();
        EXPECT_EQ(Screen().m_hoverTextShown, 1) << id;
        EXPECT_EQ(Screen().m_informationCurrent, 0) << id;
    }
}

// The classes that map control ids fail an assertion for an id outside
// their table.
TEST_F(CharacterControls, ControlsWithAnIdOutsideTheirTableFailAnAssertion)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_GE(AddMember(), 0);
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    auto make = [this](uint32_t panel, uint32_t id) {
        return std::make_pair(Panel(panel), fixtures::PushButtonRecord(id, 0, 0, 10, 10).Bytes());
    };
    const Case cases[] = {
        {"new class 1",
         [&] {
             auto [p, r] = make(7, 1);
             CUIControlButtonCharacterNewClass c(p, reinterpret_cast<const uint8_t*>(r.data()));
             c.GetClass();
         }},
        {"school 8",
         [&] {
             auto [p, r] = make(13, 8);
             CUIControlButtonCharacterSchool c(p, reinterpret_cast<const uint8_t*>(r.data()));
             c.GetSchoolBit();
         }},
        {"level-up skill 24",
         [&] {
             auto [p, r] = make(4, 24);
             CUIControlButtonCharacterLevelUpSkill c(p, reinterpret_cast<const uint8_t*>(r.data()));
             c.OnHeld();
         }},
        {"skill point 12",
         [&] {
             auto [p, r] = make(8, 12);
             CUIControlButtonCharacterSkillPoint c(p, reinterpret_cast<const uint8_t*>(r.data()));
             c.OnLButtonDown(0, 0);
         }},
        {"skill label 4",
         [&] {
             auto [p, r] = make(8, 4);
             CUIControlButtonCharacterSkillHover c(p, reinterpret_cast<const uint8_t*>(r.data()));
             c.OnHover();
         }},
        {"proficiency 4",
         [&] {
             auto [p, r] = make(14, 4);
             CUIControlButtonCharacterProficiency c(p, reinterpret_cast<const uint8_t*>(r.data()));
             c.OnLButtonDown(0, 0);
         }},
        {"proficiency label 5",
         [&] {
             auto [p, r] = make(14, 5);
             CUIControlButtonCharacterProficiencyHover c(p, reinterpret_cast<const uint8_t*>(r.data()));
             c.OnHover();
         }},
        {"class step 4",
         [&] {
             auto [p, r] = make(6, 4);
             CUIControlButtonCharacterClassStep c(p, reinterpret_cast<const uint8_t*>(r.data()));
             c.OnLButtonClick(0, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(c.run(), "Assertion failed");
    }
    // The same classes with ids of their tables run through.
    Control<CUIControlButtonCharacterSkillHover>(8, 3)->OnHover();
    Control<CUIControlButtonCharacterProficiencyHover>(14, 2)->OnHover();
    Screen().m_thiefSkillPoints = 0;
    Control<CUIControlButtonCharacterSkillPoint>(8, 11)->OnLButtonDown(0, 0);
}

// Done and Cancel of the pop-ups through the screen's own mouse handlers:
// Done closes a pop-up whose Done is always allowed, Cancel closes the one
// under it; the pop-up below comes back on top.
TEST_F(CharacterControls, DoneAndCancelButtonsCloseTheirPopups)
{
    const int32_t id = AddMember();
    ASSERT_GE(id, 0);
    CGameSprite* pMember = Creature(id);
    Screen().OpenPopup(CVtxScreenCharacter::PanelClassChange, pMember);
    Screen().OpenPopup(CVtxScreenCharacter::PanelBiography, pMember);
    ASSERT_EQ(Screen().GetTopPopup()->m_nID, 12u);
    Click(12, 2);
    ASSERT_NE(Screen().GetTopPopup(), nullptr);
    EXPECT_EQ(Screen().GetTopPopup()->m_nID, 6u);
    Screen().OpenPopup(CVtxScreenCharacter::PanelNewClass, pMember);
    Click(7, 5);
    ASSERT_NE(Screen().GetTopPopup(), nullptr);
    EXPECT_EQ(Screen().GetTopPopup()->m_nID, 6u);
    EXPECT_TRUE(MemberFree(id));
}

// The faction control of panel 3, pressed through the screen's mouse
// handlers: the protagonist with two factions (the story's "Join_"
// variables) turns the page and wraps; a companion or a protagonist with
// one faction keeps it.
TEST_F(CharacterControls, FactionPressTurnsTheProtagonistsPageOnly)
{
    auto setGlobal = [this](const char* szName, int32_t nValue) {
        CGameVariable variable;
        variable.SetName(szName);
        variable.m_intValue = nValue;
        ASSERT_TRUE(m_game->GetVariables()->AddVariable(variable));
    };
    setGlobal("Join_Orthans", 6);
    setGlobal("Join_Velkirs", 3);
    Member protagonist;
    protagonist.scriptName = COMPANION_SCRIPT_NAMES[0];
    ASSERT_GE(AddMember(protagonist), 0);
    Screen().m_selectedMember = 0;
    Screen().UpdateInformation(TRUE);
    auto* pFaction = Control<CUIControlButtonCharacterFaction>(3, 6);
    ASSERT_NE(pFaction, nullptr);
    ASSERT_TRUE(pFaction->m_bPressable);
    ASSERT_EQ(Screen().GetFactionIndex(), 0);
    const uint16_t nFirstFrame = pFaction->m_nFactionFrame;

    Press(3, 6);
    EXPECT_TRUE(pFaction->m_bPressed);
    Release(3, 6);
    EXPECT_EQ(Screen().GetFactionIndex(), 1);
    EXPECT_NE(pFaction->m_nFactionFrame, nFirstFrame);
    EXPECT_EQ(Screen().m_hoverTextShown, 1) << "the press describes the faction too";
    Press(3, 6);
    Release(3, 6);
    EXPECT_EQ(Screen().GetFactionIndex(), 0);
    EXPECT_EQ(pFaction->m_nFactionFrame, nFirstFrame);

    // A companion in the first slot, even with the control made pressable,
    // keeps the page.
    m_game->m_partyCount = 0;
    Member companion;
    companion.scriptName = COMPANION_SCRIPT_NAMES[1];
    ASSERT_GE(AddMember(companion), 0);
    Screen().m_factionCount = 2;
    Screen().SetFactionIndex(1);
    pFaction->m_bPressable = 1;
    Press(3, 6);
    Release(3, 6);
    EXPECT_EQ(Screen().GetFactionIndex(), 1);

    // Not pressable: no press at all, only the description.
    pFaction->m_bPressable = 0;
    pFaction->m_bPressed = 0;
    Screen().m_hoverTextShown = 0;
    Press(3, 6);
    EXPECT_FALSE(pFaction->m_bPressed);
    Release(3, 6);
    EXPECT_EQ(Screen().GetFactionIndex(), 1);
    EXPECT_EQ(Screen().m_hoverTextShown, 1);
}

// Moving over the labels of panel 3 shows each one's description in the
// information area, an ability's name with its description; moving off
// every control brings the information text back. With a pop-up open a
// label's description leaves panel 3 alone.
TEST_F(CharacterControls, LabelsShowTheirDescriptionsInTheInformationArea)
{
    ASSERT_GE(AddMember(), 0);
    Screen().m_selectedMember = 0;
    Screen().UpdateInformation(TRUE);
    const std::string information = AreaText(3, 0);
    ASSERT_FALSE(information.empty());

    // A point of panel 3 outside every control.
    const fixtures::RecRect panel = fixtures::CharacterPanelRect(3);
    POINT empty{-1, -1};
    for (int32_t y = panel.y + 1; y < panel.y + panel.h - 1 && empty.x < 0; y += 4)
        for (int32_t x = panel.x + 1; x < panel.x + panel.w - 1 && empty.x < 0; x += 4) {
            bool inside = false;
            for (uint32_t id : fixtures::CharacterPanelControls(3)) {
                const fixtures::RecRect r = fixtures::CharacterControlRect(3, id);
                inside = inside || (x >= panel.x + r.x - 1 && x <= panel.x + r.x + r.w &&
                                    y >= panel.y + r.y - 1 && y <= panel.y + r.y + r.h);
            }
            if (!inside)
                empty = POINT{x, y};
        }
    ASSERT_GE(empty.x, 0);

    const std::pair<uint32_t, DWORD> labels[] = {{3, 18492}, {37, 18493}, {38, 18494}};
    for (const auto& [id, text] : labels) {
        MoveTo(3, id);
        EXPECT_EQ(Squeezed(AreaText(3, 0)), Squeezed(Text(text))) << id;
    }
    for (uint32_t id = 31; id <= 36; ++id) {
        DWORD name = 0xFFFFFFFF, description = 0xFFFFFFFF;
        int32_t first = 0, second = 0;
        CVtxScreenCreateChar::GetAbilityInfo(id, nullptr, PartyMember(0), nullptr, nullptr, &name, &description,
                                             &first, &second, TRUE);
        ASSERT_NE(name, 0xFFFFFFFF) << id;
        MoveTo(3, id);
        const std::string shown = Squeezed(AreaText(3, 0));
        EXPECT_EQ(shown.rfind(Squeezed(Text(name)), 0), 0u) << id << ": " << shown;
        EXPECT_GT(shown.size(), Squeezed(Text(name)).size()) << id << ": the description follows";
    }
    Screen().OnMouseMove(empty.x, empty.y);
    EXPECT_EQ(AreaText(3, 0), information);

    Screen().OpenPopup(CVtxScreenCharacter::PanelBiography, PartyMember(0));
    Control<CUIControlHoverButton>(3, 37)->OnHover();
    EXPECT_EQ(AreaText(3, 0), information);
}

} // namespace charactercontrolstest
