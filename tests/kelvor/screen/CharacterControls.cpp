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


#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "screen/VtxScreenCharacter.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"

#include "fixtures/BitmapWriter.h"
#include "fixtures/CellAnimWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/LayoutWriter.h"
#include "platform/DDrawFixtures.h"

#include "kelvor/ui/UITestSupport.h"

#include <gtest/gtest.h>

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

} // namespace charactercontrolstest
