// The generation screen's controls: what the factory builds from "GUICG"
// (and what it leaves out), the hover-help base, the labels' drawing, the
// picture, the raise and lower buttons and the pop-up's buttons.
//
// Drawing is checked on a panel of its own over a 16-bit surface (the
// interface tests' table mode); the rest runs on the generation screen of
// the rig.

#include "kelvor/charscreens/CreateCharRig.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "charscreens/VtxScreenCharacter.h"
#include "charscreens/VtxScreenCreateCharControls.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/CreateCharLayoutWriter.h"
#include "fixtures/LayoutWriter.h"
#include "platform/DDrawFixtures.h"
#include "util/ByteOrder.h"

#include "kelvor/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace createcharcontrolstest {

using namespace ddtest;

// ---- Drawing on a panel of its own -------------------------------------------------------

constexpr int kW = 200;
constexpr int kH = 100;
constexpr DWORD kSentinel = 0x1234;
constexpr uint8_t kInk = 255;
constexpr uint8_t kFrameIndex = 10;

// Glyphs 6 x 8 standing on their last row, all ink.
std::string FontBytes()
{
    std::vector<fixtures::CellAnimWriter::Glyph> glyphs;
    for (int code = 1; code <= 127; ++code)
        glyphs.push_back({uint8_t(code), 6, 8, 0, 7, std::vector<uint8_t>(48, kInk)});
    fixtures::CellAnimWriter w = fixtures::CellAnimWriter::Font(glyphs);
    std::vector<uint32_t> palette(256, 0);
    palette[kInk] = 0xFFFFFF;
    w.SetPalette(palette);
    return w.Bytes();
}

// One solid frame per state, in a colour no text has.
std::string ButtonCells()
{
    fixtures::CellAnimWriter a;
    std::vector<uint32_t> palette(256, 0);
    palette[kFrameIndex] = 0xFF00FF;
    a.SetPalette(palette);
    std::vector<uint16_t> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(uint16_t(a.AddFrame(40, 20, 0, 0, std::vector<uint8_t>(800, kFrameIndex), false)));
    a.AddCycle(frames);
    return a.Bytes();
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

// A hover button that counts its hover operations.
class CountingHover : public CUIControlHoverButton {
public:
    using CUIControlHoverButton::CUIControlHoverButton;
    void OnHover() override { ++m_hovers; }
    void OnLButtonClick(int32_t, int32_t) override { ++m_clicks; }
    int m_hovers = 0;
    int m_clicks = 0;
};

class CreateCharControlDrawing : public ::testing::Test {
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
        WritePixels(m_back, [](int, int) { return kSentinel; });
        ASSERT_NO_FATAL_FAILURE(uitest::LoadLooseResources(
            m_dir, *m_app,
            {{"FONTDLG", 1000, "fontdlg.bam", FontBytes()},
             {"BTN", 1000, "btn.bam", ButtonCells()},
             {"STPRED", 1, "stpred.bmp", fixtures::CreateCharPictureBytes(0xFF0000)},
             {"STPBLUE", 1, "stpblue.bmp", fixtures::CreateCharPictureBytes(0x0000FF)}}));

        // The further labels fetch their texts when they are made.
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts({{5025, "Armour"}, {5026, "Hit points"}, {5027, "Points"}});
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));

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
    // The 5-6-5 pixel as 8-bit red, green and blue.
    static void Split(DWORD p, unsigned& r, unsigned& g, unsigned& b)
    {
        r = ((p >> 11) & 0x1F) << 3;
        g = ((p >> 5) & 0x3F) << 2;
        b = (p & 0x1F) << 3;
    }
    // Pixels of the control's rectangle that are not the sentinel, and the
    // first of them.
    int Drawn(DWORD* pFirst = nullptr)
    {
        const std::vector<DWORD> px = ReadPixels(m_back);
        int n = 0;
        for (int y = 35; y < 55; ++y)
            for (int x = 30; x < 70; ++x)
                if (px[size_t(y * kW + x)] != kSentinel) {
                    if (n++ == 0 && pFirst != nullptr)
                        *pFirst = px[size_t(y * kW + x)];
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

TEST_F(CreateCharControlDrawing, HoverButtonHoversOnMoveAndPressNeverClicksAndRedrawsThePanelWhenItsTooltipGoes)
{
    CountingHover* b = Add<CountingHover>(2);
    EXPECT_TRUE(b->m_bWantsMouseMove);
    EXPECT_TRUE(m_panel->m_bHasMouseMove);

    // A move over it through the panel manager (the pointer at (40, 40)).
    m_app->m_mouseX = 40;
    m_app->m_mouseY = 40;
    m_manager->OnMouseMove(40, 40);
    EXPECT_EQ(b->m_hovers, 1);
    // Off the control, still in the panel: no hover.
    m_app->m_mouseX = 100;
    m_manager->OnMouseMove(100, 40);
    EXPECT_EQ(b->m_hovers, 1);

    // A press hovers; the release neither clicks nor draws anything.
    m_app->m_mouseX = 40;
    m_manager->OnLButtonDown(40, 40);
    m_manager->OnLButtonUp(40, 40);
    EXPECT_EQ(b->m_hovers, 2);
    EXPECT_EQ(b->m_clicks, 0);
    b->Render(TRUE);
    EXPECT_EQ(Drawn(), 0);

    b->m_bTooltipShown = 1;
    m_panel->m_nRedrawCountdown.store(0);
    b->HideTooltip();
    EXPECT_EQ(b->m_bTooltipShown, 0);
    EXPECT_GT(m_panel->m_nRedrawCountdown.load(), 0);
}

TEST_F(CreateCharControlDrawing, LabelDrawsOnlyItsTextGreyWhenDisabledAndInThePressedStyleWhenPressed)
{
    // Label 8 has the labels' own colours; its record names button cells
    // that a push button would draw.
    auto* label = Add<CUIControlButtonCharGenAbilityLabel>(8);
    label->SetText("ab");

    label->Render(TRUE);
    DWORD normal = 0;
    const int nInk = Drawn(&normal);
    EXPECT_EQ(nInk, 2 * 6 * 8) << "the two glyphs and nothing of the button's frame";
    EXPECT_NE(normal, Rgb(0xFF00FF));
    EXPECT_TRUE(OutsideUntouched());
    // Centred as a push button centres it: 12 x 8 in 40 x 20 covers
    // columns 13..24 and rows 6..13.
    EXPECT_EQ(Pixel(30 + 13, 35 + 6), normal);
    EXPECT_EQ(Pixel(30 + 12, 35 + 6), kSentinel);
    EXPECT_EQ(Pixel(30 + 13, 35 + 5), kSentinel);
    EXPECT_EQ(Pixel(30 + 24, 35 + 13), normal);
    EXPECT_EQ(Pixel(30 + 25, 35 + 13), kSentinel);
    EXPECT_EQ(Pixel(30 + 24, 35 + 14), kSentinel);

    Clear();
    label->m_bPressed = 1;
    label->Render(TRUE);
    DWORD pressed = 0;
    EXPECT_EQ(Drawn(&pressed), nInk);
    unsigned r, g, b;
    Split(pressed, r, g, b);
    EXPECT_NE(pressed, normal);
    EXPECT_NEAR(int(r), int(g), 8) << "the pressed style is grey";
    EXPECT_NEAR(int(g), int(b), 8);
    label->m_bPressed = 0;

    // Disabled, drawn while inactive: tinted 0xB4B4B4, darker than normal.
    Clear();
    label->SetEnabled(FALSE);
    label->SetInactiveRender(TRUE);
    label->Render(TRUE);
    DWORD grey = 0;
    EXPECT_EQ(Drawn(&grey), nInk);
    EXPECT_NE(grey, normal);
    EXPECT_NE(grey, pressed);
    unsigned nr, ng, nb;
    Split(normal, nr, ng, nb);
    Split(grey, r, g, b);
    EXPECT_LE(r, nr);
    EXPECT_LT(g, ng);
    EXPECT_LT(b, nb);

    // Not drawn while inactive unless drawn while inactive; nothing without
    // a pending redraw unless forced.
    Clear();
    label->SetInactiveRender(FALSE);
    label->Render(TRUE);
    EXPECT_EQ(Drawn(), 0);
    label->SetEnabled(TRUE);
    label->m_nRedrawCountdown.store(0);
    label->Render(FALSE);
    EXPECT_EQ(Drawn(), 0);
    label->Invalidate();
    label->Render(FALSE);
    EXPECT_EQ(Drawn(), nInk);
}

TEST_F(CreateCharControlDrawing, LabelLinesAreCentredAsABlock)
{
    auto* label = Add<CUIControlButtonCharGenAbilityLabel>(3);
    label->SetText("a\nbbb");
    label->Render(TRUE);
    // Two lines of 8 (the line pitch is the glyph height here) make a block
    // of rows 2..17; "a" (6 wide) covers columns 16..21, "bbb" 10..27.
    EXPECT_NE(Pixel(30 + 16, 35 + 2), kSentinel);
    EXPECT_EQ(Pixel(30 + 16, 35 + 1), kSentinel);
    EXPECT_EQ(Pixel(30 + 15, 35 + 2), kSentinel);
    EXPECT_EQ(Pixel(30 + 22, 35 + 9), kSentinel);
    EXPECT_NE(Pixel(30 + 10, 35 + 10), kSentinel);
    EXPECT_EQ(Pixel(30 + 9, 35 + 10), kSentinel);
    EXPECT_NE(Pixel(30 + 27, 35 + 17), kSentinel);
    EXPECT_EQ(Pixel(30 + 27, 35 + 18), kSentinel);
    EXPECT_EQ(Pixel(30 + 28, 35 + 17), kSentinel);
}

TEST_F(CreateCharControlDrawing, PictureDrawsItsBitmapClippedToTheControlAndRedrawsOnlyForANewName)
{
    auto* picture = Add<CUIControlButtonCharGenPicture>(35, "");
    picture->Render(TRUE);
    EXPECT_EQ(Drawn(), 0) << "no name, no picture";

    picture->SetPicture(CResourceName("STPRED"));
    EXPECT_TRUE(picture->NeedsRender());
    picture->Render(FALSE);
    EXPECT_EQ(Pixel(30, 35), Rgb(0xFF0000));
    EXPECT_EQ(Pixel(69, 54), Rgb(0xFF0000));
    EXPECT_EQ(Drawn(), 40 * 20);
    EXPECT_TRUE(OutsideUntouched()) << "the 120 x 180 bitmap is cut to the control";

    while (picture->NeedsRender())
        picture->Render(FALSE);
    picture->SetPicture(CResourceName("STPRED"));
    EXPECT_FALSE(picture->NeedsRender());
    picture->SetPicture(CResourceName("STPBLUE"));
    EXPECT_TRUE(picture->NeedsRender());
    picture->Render(FALSE);
    EXPECT_EQ(Pixel(50, 45), Rgb(0x0000FF));

    // A click changes nothing.
    picture->OnLButtonClick(40, 40);
    EXPECT_TRUE(picture->m_picture == "STPBLUE");
}

// ---- The controls of "GUICG" on the generation screen ----------------------------------------

class CreateCharControls : public CreateCharRigTest {
};

// The rig's data as the game's own readers see it.
TEST_F(CreateCharControls, RigDataReadsThroughTheGamesOwnReaders)
{
    EXPECT_EQ(m_game->m_ruleTables.DEXMOD.GetAtInt(2, 18), -4);
    EXPECT_EQ(m_game->m_ruleTables.GetStartingReputation(0x22), 12);
    CResourceName area;
    POINT pt{};
    m_game->m_ruleTables.GetStartArea(area, pt);
    EXPECT_EQ(pt.x, 640);
    EXPECT_TRUE(area == "AR0100");

    const std::string image = fixtures::CharBaseCreatureBytes();
    CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()),
                                                 static_cast<uint32_t>(image.size()));
    ASSERT_NE(pCreature, nullptr);
    EXPECT_EQ(pCreature->m_baseStats[CGameSprite::OFS_STRENGTH - CGameSprite::BASE_STATS_OFFSET], 17);
    EXPECT_EQ(pCreature->m_typeAI.m_alignment, 0x22);
    EXPECT_EQ(pCreature->m_typeAI.m_class, 1);
    EXPECT_STREQ(static_cast<const char*>(pCreature->GetName()), fixtures::kCharBaseName);
}

// Which class each id of the layout gets; the extras get none.
TEST_F(CreateCharControls, FactoryBuildsEachIdsClassAndSkipsEveryOtherId)
{
    ASSERT_NE(Panel(0), nullptr);
    ASSERT_NE(Panel(1), nullptr);
    struct Case {
        uint32_t panel;
        uint32_t id;
        const std::type_info* type; // null: no control
    };
    std::vector<Case> cases = {
        {0, 0, &typeid(CUIControlButtonCharGenAccept)},
        {0, 1, &typeid(CUIControlButtonCharGenCancel)},
        {0, 23, &typeid(CUIControlTextArea)},
        {0, 35, &typeid(CUIControlButtonCharGenPicture)},
        {0, 24, nullptr},
        {0, 40, nullptr},
        {1, 0, &typeid(CUIControlTextArea)},
        {1, 1, &typeid(CUIControlButtonCharGenPopup)},
        {1, 2, &typeid(CUIControlButtonCharGenPopup)},
        {1, 3, nullptr},
    };
    for (uint32_t id = 2; id <= 10; ++id)
        cases.push_back({0, id, &typeid(CUIControlButtonCharGenAbilityLabel)});
    for (uint32_t id = 11; id <= 22; ++id)
        cases.push_back({0, id, &typeid(CUIControlButtonCharGenAbilityAdjust)});
    for (const Case& c : cases) {
        CUIControl* pControl = Panel(c.panel)->GetControl(c.id);
        if (c.type == nullptr) {
            EXPECT_EQ(pControl, nullptr) << "panel " << c.panel << " id " << c.id;
        } else {
            ASSERT_NE(pControl, nullptr) << "panel " << c.panel << " id " << c.id;
            EXPECT_EQ(typeid(*pControl), *c.type) << "panel " << c.panel << " id " << c.id;
        }
    }
    // Panel 2 is loaded but its control is not built.
    if (CUILayoutPanel* pExtra = Panel(2))
        EXPECT_EQ(pExtra->GetControl(0), nullptr);
}

TEST_F(CreateCharControls, OnlyTheThreeFurtherLabelsTakeTextsAndColours)
{
    for (uint32_t id = 2; id <= 10; ++id) {
        auto* pLabel = Control<CUIControlButtonCharGenAbilityLabel>(0, id);
        ASSERT_NE(pLabel, nullptr) << id;
        EXPECT_TRUE(pLabel->m_bWantsMouseMove) << id;
        const CString expected = id >= 8 ? CGameScreen::FetchString(5025 + (id - 8)) : CString();
        EXPECT_STREQ(static_cast<const char*>(pLabel->GetText()), static_cast<const char*>(expected)) << id;
        EXPECT_EQ(pLabel->m_font.m_rgbFirst == 0x31B6AD && pLabel->m_font.m_rgbSecond == 0x283008, id >= 8) << id;
    }
    for (uint32_t id : {1u, 2u}) {
        auto* pButton = Control<CUIControlButtonCharGenPopup>(1, id);
        ASSERT_NE(pButton, nullptr);
        EXPECT_EQ(pButton->m_font.m_rgbFirst, 0xFFFFFFu);
        EXPECT_EQ(pButton->m_font.m_rgbSecond, 0x763853u);
    }
    EXPECT_STREQ(static_cast<const char*>(Control<CUIControlPushButton>(0, 0)->GetText()), "Accept");
    EXPECT_STREQ(static_cast<const char*>(Control<CUIControlPushButton>(0, 1)->GetText()), "Cancel");
    EXPECT_TRUE(Panel(0)->m_bHasMouseMove);
}

// Every string of a text area, one per line.
std::string AreaText(CUIControlTextArea* pArea)
{
    std::string text;
    CString sLabel, sText;
    for (int32_t n = 0; pArea != nullptr && pArea->GetString(n, sLabel, sText); ++n)
        text += std::string(static_cast<const char*>(sText)) + "\n";
    return text;
}

class CreateCharControlClicks : public CreateCharControls {
protected:
    void SetUp() override
    {
        CreateCharControls::SetUp();
        BeginNewCharacter();
        m_id = m_screen->m_characterId;
    }
    std::string Help() { return AreaText(Control<CUIControlTextArea>(0, fixtures::kCgHelpArea)); }
    std::string PopupText() { return AreaText(Control<CUIControlTextArea>(1, fixtures::kCgPopupText)); }
    uint8_t Strength() { return Character()->m_baseStats[CGameSprite::OFS_STRENGTH - CGameSprite::BASE_STATS_OFFSET]; }
    int32_t m_id = -1;
};

TEST_F(CreateCharControlClicks, AcceptAndCancelOpenTheScreensPopUps)
{
    ASSERT_NE(Character(), nullptr);
    // Points are left: accept opens the notice and keeps the character.
    Click(0, fixtures::kCgAccept);
    ASSERT_EQ(m_screen->GetTopPopup(), Panel(1));
    EXPECT_EQ(m_screen->m_popupKind, CVtxScreenCreateChar::PopupNotice);
    EXPECT_NE(PopupText().find("points left"), std::string::npos) << PopupText();
    EXPECT_NE(Character(), nullptr);
    Click(1, fixtures::kCgPopupButton2);
    EXPECT_EQ(m_screen->GetTopPopup(), nullptr);

    Click(0, fixtures::kCgCancel);
    ASSERT_EQ(m_screen->GetTopPopup(), Panel(1));
    EXPECT_EQ(m_screen->m_popupKind, CVtxScreenCreateChar::PopupConfirm);
    EXPECT_NE(PopupText().find("Abandon"), std::string::npos) << PopupText();
}

// What each pop-up button does on each kind of pop-up; the clicks go to the
// buttons' own operation, as a disabled button 1 takes no press.
TEST_F(CreateCharControlClicks, PopupButtonsCloseOrGiveUpByKind)
{
    struct Case {
        const char* what;
        int32_t kind;
        uint32_t button;
        bool closes;
        bool givesUp;
    };
    const Case cases[] = {
        {"notice, button 1", CVtxScreenCreateChar::PopupNotice, 1, false, false},
        {"notice, button 2", CVtxScreenCreateChar::PopupNotice, 2, true, false},
        {"confirmation, button 2", CVtxScreenCreateChar::PopupConfirm, 2, true, false},
        {"unknown kind, button 2", 7, 2, false, false},
        {"confirmation, button 1", CVtxScreenCreateChar::PopupConfirm, 1, true, true},
    };
    // Giving up would end a running game; that is the screen's business.
    m_game->m_gameInProgress.store(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The confirmation through the cancel button, then the kind asked.
        Click(0, fixtures::kCgCancel);
        ASSERT_EQ(m_screen->GetTopPopup(), Panel(1));
        m_screen->m_popupKind = c.kind;
        Control<CUIControlButtonCharGenPopup>(1, c.button)->OnLButtonClick(1, 1);
        EXPECT_EQ(m_screen->GetTopPopup() == nullptr, c.closes);
        EXPECT_EQ(Creature(m_id) == nullptr, c.givesUp);
        EXPECT_EQ(m_screen->m_characterId == -1, c.givesUp);
        while (m_screen->GetTopPopup() != nullptr)
            m_screen->CancelPopup();
    }
    EXPECT_EQ(m_screen->m_mode, 0);
}

TEST_F(CreateCharControlClicks, PopupButtonDoesNothingWithoutTheCreature)
{
    Click(0, fixtures::kCgCancel);
    ASSERT_EQ(m_screen->GetTopPopup(), Panel(1));
    m_screen->m_characterId = m_id + 0x10000; // a stale id
    Control<CUIControlButtonCharGenPopup>(1, 2)->OnLButtonClick(1, 1);
    Control<CUIControlButtonCharGenPopup>(1, 1)->OnLButtonClick(1, 1);
    EXPECT_EQ(m_screen->GetTopPopup(), Panel(1));
    EXPECT_NE(Creature(m_id), nullptr);
    m_screen->m_characterId = m_id;
}

TEST_F(CreateCharControlClicks, RaisePressStepsOnceAndShowsTheNewValuesHelpAndTheLabelsHoverShowsItsHelp)
{
    ASSERT_EQ(Strength(), 17);
    Press(0, 11);
    EXPECT_EQ(Strength(), 18);
    EXPECT_EQ(m_screen->m_abilityPoints, 20);
    EXPECT_NE(Help().find("Strength"), std::string::npos) << Help();
    Release(0, 11);
    EXPECT_EQ(Strength(), 18);
    Press(0, 12);
    Release(0, 12);
    EXPECT_EQ(Strength(), 17);
    EXPECT_EQ(m_screen->m_abilityPoints, 21);

    // The pointer over the wisdom label shows wisdom's help.
    const POINT pt = CentreOf(0, 4);
    m_app->m_mouseX = pt.x;
    m_app->m_mouseY = pt.y;
    m_screen->OnMouseMove(pt.x, pt.y);
    EXPECT_NE(Help().find("Wisdom"), std::string::npos) << Help();
    EXPECT_EQ(Help().find("Strength"), std::string::npos) << Help();
}

} // namespace createcharcontrolstest
