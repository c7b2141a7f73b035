// The spell screens' controls and pop-ups.
//
// On a panel of their own, at 16 and 32 bits: what a spell button takes from
// its spell, how it draws through the scratch surface (the slot frame, the
// icon, the half density of a spell that is not ready, nothing without a
// scratch surface), the information icon and picture, and the press without
// a click sound.
//
// On the screens' own layouts: the information pop-up of a right click, the
// rest question and its answers, a refused rest, the message buttons, the
// pop-up stack and leaving.
#include "kelvor/gamescreens/SpellRig.h"

#include "app/CKelvorDravek.h"
#include "gamescreens/VtxScreenPriestSpell.h"
#include "gamescreens/VtxScreenSpell.h"
#include "gamescreens/VtxScreenWizSpell.h"
#include "ui/DkUI.h"
#include "ui/DkUIControls.h"
#include "video/DkVideo.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/TempFolder.h"
#include "platform/DDrawFixtures.h"
#include "util/ByteOrder.h"

#include "kelvor/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace spellcontrolstest {

using namespace ddtest;

// Every interface sound asked for, in order.
std::vector<std::string> g_sounds;
void RecordSound(const char* szSound) { g_sounds.emplace_back(szSound); }

constexpr int kW = 200;
constexpr int kH = 120;
constexpr uint32_t kBackground = 0x102030;
constexpr uint32_t kIconColour = 0xC08040;
constexpr uint32_t kSlotColour = 0x4080C0;
constexpr uint32_t kPictureColour = 0x80C040;
constexpr DWORD kSpellName = 7001;

// One frame of one colour, w x h, centred at (cx, cy).
std::string Solid(uint32_t colour, uint16_t w, uint16_t h, int16_t cx = 0, int16_t cy = 0)
{
    fixtures::CellAnimWriter a;
    std::vector<uint32_t> palette(256, 0);
    palette[10] = colour;
    a.SetPalette(palette);
    a.AddCycle({uint16_t(a.AddFrame(w, h, cx, cy, std::vector<uint8_t>(size_t(w) * h, 10), false))});
    return a.Bytes();
}

std::string SpellFile(const std::string& icon, DWORD nameRef)
{
    fixtures::AbilityFileWriter spell = fixtures::AbilityFileWriter::Spell();
    fixtures::AbilityFileWriter::SpellHeader header;
    header.name = nameRef;
    header.spellType = 1;
    header.level = 1;
    header.icon = icon;
    spell.SetSpellHeader(header);
    fixtures::AbilityFileWriter::SpellAbility ability;
    ability.location = 2;
    spell.AddSpellAbility(ability);
    return spell.Bytes();
}

std::vector<uint8_t> ButtonRecord(uint32_t id, int x, int y, int w, int h)
{
    std::vector<uint8_t> r(CUIControlPushButton::kRecordSize, 0);
    platform::WriteLE32(&r[0], id);
    platform::WriteLE16(&r[4], uint16_t(x));
    platform::WriteLE16(&r[6], uint16_t(y));
    platform::WriteLE16(&r[8], uint16_t(w));
    platform::WriteLE16(&r[10], uint16_t(h));
    return r;
}

std::vector<uint8_t> PanelRecord(uint32_t id, int x, int y, int w, int h)
{
    std::vector<uint8_t> r(CUILayoutPanel::kRecordSize, 0);
    platform::WriteLE32(&r[0], id);
    platform::WriteLE16(&r[4], uint16_t(x));
    platform::WriteLE16(&r[6], uint16_t(y));
    platform::WriteLE16(&r[8], uint16_t(w));
    platform::WriteLE16(&r[10], uint16_t(h));
    return r;
}

// A mode over a back buffer (0) and, with Fx 2, a keyed scratch surface.
using ScratchMode = uitest::TableMode<3, 2>;
using PlainMode = uitest::TableMode<3>;

// The controls on panel 3 at (20, 30) of a manager of their own, drawn at
// the test's depth. "SPWI110" has the icon "SPWI110C" (20 x 10); "IVSLOT"
// is 30 x 30; "SPLWI110" the large picture, 20 x 10 centred at (5, 4).
class SpellControls : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(uitest::StartApp(m_dir, m_app));
        const int depth = GetParam();
        m_format = depth == 32 ? &k32 : &k565;
        m_app->m_display.m_currentBitDepth = uint16_t(depth);
        m_app->m_display.m_requestedBitDepth = uint16_t(depth);

        ASSERT_NO_FATAL_FAILURE(uitest::OpenDirectDraw(m_dd));
        m_back = MakeSurface(m_dd, kW, kH, *m_format);
        m_scratch = MakeSurface(m_dd, 160, 160, *m_format);
        ASSERT_NE(m_back, nullptr);
        ASSERT_NE(m_scratch, nullptr);
        DDCOLORKEY key{m_format->green, m_format->green};
        ASSERT_EQ(m_scratch->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        for (CDisplayMode* pMode : {static_cast<CDisplayMode*>(&m_mode), static_cast<CDisplayMode*>(&m_plain)})
            pMode->ReadPixelFormat(PixelFormatOf(*m_format));
        m_mode.m_table[0] = m_back;
        m_mode.m_table[2] = m_scratch;
        m_plain.m_table[0] = m_back;
        m_plain.m_table[2] = m_scratch;
        m_app->m_display.SetCurrentDisplayMode(&m_mode);
        uitest::ShowScreen(*m_app, m_mode, m_screen);
        Clear();

        ASSERT_NO_FATAL_FAILURE(uitest::LoadLooseResources(
            m_dir, *m_app,
            {{"SPWI110", 1006, "spwi110.spl", SpellFile("SPWI110C", kSpellName)},
             {"SPWI110C", 1000, "spwi110c.bam", Solid(kIconColour, 20, 10)},
             {"IVSLOT", 1000, "ivslot.bam", Solid(kSlotColour, 30, 30)},
             {"SPLWI110", 1000, "splwi110.bam", Solid(kPictureColour, 20, 10, 5, 4)}}));

        m_manager = std::make_unique<CUIManager>();
        m_manager->m_bLoaded = TRUE;
        m_manager->m_pOwner = m_screen.get();
        const std::vector<uint8_t> panel = PanelRecord(3, 20, 30, 150, 80);
        m_panel = new CUILayoutPanel(m_manager.get(), panel.data());
        m_manager->AddPanel(m_panel);
        m_panel->SetVisible(TRUE);
        g_sounds.clear();
        g_pfnInterfaceSoundListener.store(&RecordSound);
    }
    void TearDown() override
    {
        g_pfnInterfaceSoundListener.store(nullptr);
        m_manager.reset();
        if (m_app != nullptr) {
            m_app->m_pCurrentScreen.store(nullptr);
            m_app->m_display.SetCurrentDisplayMode(nullptr);
        }
        m_app.reset();
        m_screen.reset();
        uitest::ReleaseDirectDraw(m_dd, {m_back, m_scratch});
    }

    // A control of the panel at (10, 5), 40 x 40: screen (30, 35) to (69, 74).
    template <class T>
    T* Add(uint32_t id = 14)
    {
        const std::vector<uint8_t> rec = ButtonRecord(id, 10, 5, 40, 40);
        T* p = new T(m_panel, rec.data());
        m_panel->AppendControl(p);
        p->m_bVisible = 1;
        p->SetActive(TRUE);
        return p;
    }
    static constexpr LONG kLeft = 30;
    static constexpr LONG kTop = 35;

    void Clear() { WritePixels(m_back, [](int, int) { return Colour(kBackground); }); }
    static DWORD Colour(uint32_t rgb)
    {
        return Pack(GetParam() == 32 ? k32 : k565, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    // The control's 40 x 40 pixels, row by row.
    std::vector<DWORD> ControlPixels()
    {
        const std::vector<DWORD> all = ReadPixels(m_back);
        std::vector<DWORD> out;
        for (LONG y = kTop; y < kTop + 40; ++y)
            for (LONG x = kLeft; x < kLeft + 40; ++x)
                out.push_back(all[size_t(y * kW + x)]);
        return out;
    }
    bool Untouched()
    {
        for (DWORD p : ReadPixels(m_back))
            if (p != Colour(kBackground))
                return false;
        return true;
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
    std::unique_ptr<CGameScreen> m_screen;
    const Format* m_format = &k565;
    ScratchMode m_mode;
    PlainMode m_plain;
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
    IDirectDrawSurface* m_scratch = nullptr;
    std::unique_ptr<CUIManager> m_manager;
    CUILayoutPanel* m_panel = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Depths, SpellControls, ::testing::Values(16, 32),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Bits"; });

// The large picture of an icon: "L" after the second character, the first
// eight characters kept; an icon without a name has no picture.
TEST_P(SpellControls, ThePictureNameIsTheIconNameWithAnLAfterItsSecondCharacter)
{
    auto* pPicture = Add<CUIControlButtonSpellInfoPicture>(5);
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"SPPR207X", "SPLPR207"}, {"SPWI110", "SPLWI110"}, {"sppr101", "SPLPR101"}, {"AB", "ABL"},
        {"A", "AL"},              {"", ""},
    };
    for (const auto& [icon, picture] : cases) {
        SCOPED_TRACE(icon);
        pPicture->SetPicture(CResourceName(icon));
        EXPECT_EQ(std::string(static_cast<LPCSTR>(pPicture->m_picture.GetString())), picture);
    }
}

// A spell button takes its icon and tooltip from the spell; an empty name
// clears both; a spell that cannot be read keeps no icon and the tooltip it
// had. The information icon takes the icon alike.
TEST_P(SpellControls, ASpellButtonTakesItsIconAndTooltipFromTheSpell)
{
    auto* pButton = Add<CUIControlButtonSpellSlot>();
    auto* pInfo = Add<CUIControlButtonSpellInfoIcon>(1);
    pButton->SetSpell(CResourceName("SPWI110"));
    pInfo->SetSpell(CResourceName("SPWI110"));
    EXPECT_TRUE(pButton->m_icon == "SPWI110C");
    EXPECT_EQ(pButton->GetTooltipRef(), int32_t(kSpellName));
    EXPECT_TRUE(pInfo->m_icon == "SPWI110C");

    pButton->SetSpell(CResourceName("NOSUCH"));
    pInfo->SetSpell(CResourceName("NOSUCH"));
    EXPECT_TRUE(pButton->m_spell == "NOSUCH");
    EXPECT_TRUE(pButton->m_icon.IsEmpty());
    EXPECT_EQ(pButton->GetTooltipRef(), int32_t(kSpellName)) << "kept";
    EXPECT_TRUE(pInfo->m_icon.IsEmpty());

    pButton->SetSpell(CResourceName());
    pInfo->SetSpell(CResourceName());
    EXPECT_TRUE(pButton->m_spell.IsEmpty());
    EXPECT_TRUE(pButton->m_icon.IsEmpty());
    EXPECT_EQ(pButton->GetTooltipRef(), -1);
    EXPECT_TRUE(pInfo->m_icon.IsEmpty());
}

// The ready look and the slot frame redraw the button only when they change.
TEST_P(SpellControls, ReadyAndSlotFrameRedrawOnlyOnAChange)
{
    auto* pButton = Add<CUIControlButtonSpellSlot>();
    EXPECT_EQ(pButton->m_bReady, 1);
    EXPECT_EQ(pButton->m_bSlotShown, 0);
    struct Step {
        void (CUIControlButtonSpellSlot::*set)(BOOL);
        BOOL value;
        bool redrawn;
    };
    const std::vector<Step> steps = {
        {&CUIControlButtonSpellSlot::SetReady, TRUE, false},      {&CUIControlButtonSpellSlot::SetReady, FALSE, true},
        {&CUIControlButtonSpellSlot::SetReady, FALSE, false},     {&CUIControlButtonSpellSlot::SetSlotShown, FALSE, false},
        {&CUIControlButtonSpellSlot::SetSlotShown, TRUE, true},   {&CUIControlButtonSpellSlot::SetSlotShown, TRUE, false},
    };
    for (size_t n = 0; n < steps.size(); ++n) {
        SCOPED_TRACE(n);
        pButton->m_nRedrawCountdown.store(0);
        (pButton->*steps[n].set)(steps[n].value);
        EXPECT_EQ(pButton->m_nRedrawCountdown.load() > 0, steps[n].redrawn);
    }
    EXPECT_EQ(pButton->m_bReady, 0);
    EXPECT_EQ(pButton->m_bSlotShown, 1);
}

// A ready spell shows its whole icon over the slot frame, both centred; a
// spell that is not ready shows every second pixel of the icon's frame,
// alternating by row, as what lay under the button (the slot frame drawn
// under the icon included). Around the frame the background stays.
TEST_P(SpellControls, ASpellThatIsNotReadyShowsItsIconAtHalfDensity)
{
    auto* pButton = Add<CUIControlButtonSpellSlot>(2);
    pButton->SetSpell(CResourceName("SPWI110"));
    pButton->SetSlotShown(TRUE);
    for (BOOL bReady : {TRUE, FALSE}) {
        SCOPED_TRACE(bReady);
        pButton->SetReady(bReady);
        Clear();
        pButton->Render(TRUE);
        const std::vector<DWORD> px = ControlPixels();
        int nIcon = 0;
        int nShowThrough = 0;
        for (LONG y = 0; y < 40; ++y)
            for (LONG x = 0; x < 40; ++x) {
                const DWORD p = px[size_t(y * 40 + x)];
                const bool bInIcon = x >= 10 && x < 30 && y >= 15 && y < 25;
                const bool bInSlot = x >= 5 && x < 35 && y >= 5 && y < 35;
                if (bInIcon && (bReady || (x + y) % 2 == 0)) {
                    EXPECT_EQ(p, Colour(kIconColour)) << x << "," << y;
                    ++nIcon;
                } else if (bInIcon) {
                    EXPECT_EQ(p, Colour(kBackground)) << x << "," << y;
                    ++nShowThrough;
                } else {
                    EXPECT_EQ(p, Colour(bInSlot ? kSlotColour : kBackground)) << x << "," << y;
                }
            }
        EXPECT_EQ(nIcon, bReady ? 200 : 100);
        EXPECT_EQ(nShowThrough, bReady ? 0 : 100);
    }
}

// Without a slot frame only the icon draws; a button with neither draws
// nothing; a display mode without a scratch surface draws nothing of the
// button.
TEST_P(SpellControls, WhatAButtonDrawsWithoutFrameIconOrScratchSurface)
{
    auto* pButton = Add<CUIControlButtonSpellSlot>(2);
    pButton->Render(TRUE);
    EXPECT_TRUE(Untouched()) << "neither frame nor icon";

    pButton->SetSpell(CResourceName("SPWI110"));
    pButton->Render(TRUE);
    const std::vector<DWORD> px = ControlPixels();
    EXPECT_EQ(px[size_t(15 * 40 + 10)], Colour(kIconColour));
    EXPECT_EQ(px[size_t(10 * 40 + 10)], Colour(kBackground)) << "no slot frame";

    pButton->SetSlotShown(TRUE);
    m_screen->m_videoMode = &m_plain;
    Clear();
    pButton->Render(TRUE);
    EXPECT_TRUE(Untouched()) << "no scratch surface";
}

// The press shows the pressed button and takes the capture, without the
// push button's click sound.
TEST_P(SpellControls, ThePressPlaysNoSound)
{
    auto* pButton = Add<CUIControlButtonSpellSlot>(14);
    pButton->OnLButtonDown(0, 0);
    EXPECT_EQ(pButton->m_bPressed, 1);
    EXPECT_EQ(m_manager->GetCaptureControl(), pButton);
    EXPECT_TRUE(g_sounds.empty());
    m_manager->ReleaseCapture();
}

// Hiding a spell button's tooltip redraws the whole panel, which the box
// may have covered.
TEST_P(SpellControls, HidingTheTooltipRedrawsThePanel)
{
    auto* pButton = Add<CUIControlButtonSpellSlot>(14);
    m_panel->m_nRedrawCountdown.store(0);
    pButton->m_bTooltipShown = 1;
    pButton->HideTooltip();
    EXPECT_EQ(pButton->m_bTooltipShown, 0);
    EXPECT_GT(m_panel->m_nRedrawCountdown.load(), 0);
}

// The information icon draws the spell's icon straight onto the back
// buffer, centred; the picture its frame centred with the frame's centre
// point added.
TEST_P(SpellControls, TheInformationIconAndPictureDrawCentred)
{
    auto* pIcon = Add<CUIControlButtonSpellInfoIcon>(1);
    pIcon->Render(TRUE);
    EXPECT_TRUE(Untouched()) << "no spell";
    pIcon->SetSpell(CResourceName("SPWI110"));
    pIcon->Render(TRUE);
    std::vector<DWORD> px = ControlPixels();
    EXPECT_EQ(px[size_t(15 * 40 + 10)], Colour(kIconColour));
    EXPECT_EQ(px[size_t(24 * 40 + 29)], Colour(kIconColour));
    EXPECT_EQ(px[size_t(14 * 40 + 10)], Colour(kBackground));
    EXPECT_EQ(px[size_t(15 * 40 + 30)], Colour(kBackground));

    Clear();
    auto* pPicture = Add<CUIControlButtonSpellInfoPicture>(5);
    pPicture->Render(TRUE);
    EXPECT_TRUE(Untouched()) << "no picture";
    pPicture->SetPicture(pIcon->m_icon);
    ASSERT_TRUE(pPicture->m_picture == "SPLWI110");
    pPicture->Render(TRUE);
    px = ControlPixels();
    int nDrawn = 0;
    for (DWORD p : px)
        nDrawn += p == Colour(kPictureColour) ? 1 : 0;
    EXPECT_EQ(nDrawn, 200);
    EXPECT_EQ(px[size_t(15 * 40 + 10)], Colour(kPictureColour));
    EXPECT_EQ(px[size_t(24 * 40 + 29)], Colour(kPictureColour));
}

// A frame that cannot be drawn is a programming error: an icon name whose
// cells do not exist, and a picture without its cells.
TEST_P(SpellControls, FramesThatCannotBeDrawnAreAssertions)
{
    auto* pButton = Add<CUIControlButtonSpellSlot>(2);
    pButton->m_icon = CResourceName("NOICON");
    EXPECT_DEATH(pButton->Render(TRUE), "Assertion failed");
    auto* pPicture = Add<CUIControlButtonSpellInfoPicture>(5);
    pPicture->SetPicture(CResourceName("NOICON"));
    EXPECT_DEATH(pPicture->Render(TRUE), "Assertion failed");
}

} // namespace spellcontrolstest

// ---- On the mage screen's layout ----

namespace spellpopupstest {

constexpr DWORD kMissileName = 7001;
constexpr DWORD kMissileText = 7002;
constexpr DWORD kArmourName = 7003;
constexpr DWORD kSpokenText = 7004;

// A text area's text without the blank its lines end with.
std::string Trimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Texts as a button shows them: without blanks and line breaks.
std::string NoBlanks(std::string s)
{
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n' || c == '\r'; }), s.end());
    return s;
}

// The mage screen with a mage who knows "SPWI110" (and "SPWI111") at level
// 1 and has one ready copy of "SPWI110" memorised in its one slot; the
// known spell 0 and the memorised slot 0 show "SPWI110". Panels 4 to 6 are
// closed, as a game start leaves them.
class SpellPopups : public SpellRigTest {
protected:
    void SetUp() override
    {
        SpellRigTest::SetUp();
        if (HasFatalFailure())
            return;
        AddTexts({{kMissileName, "Missile"}, {kMissileText, "Five darts"}, {kArmourName, "Armour"},
                  {kSpokenText, "Spoken"}},
                 {{kSpokenText, "SPOKEN1"}});
        WriteSpell({"SPWI110", 1, 1, "", kMissileName, kMissileText});
        WriteSpell({"SPWI111", 1, 1, "SPWI111X", kArmourName, kMissileText});
        Member mage;
        mage.classId = 1;
        mage.knownMageSpells = {{"SPWI110", 0}, {"SPWI111", 0}};
        mage.mageLevels[0] = SpellLevel{1, {{"SPWI110", true}}};
        m_id = AddMember(mage);
        ASSERT_NE(m_id, -1);
        for (uint32_t panel : {fixtures::kSpellInfoPanel, fixtures::kSpellMessage1Panel, fixtures::kSpellMessage2Panel})
            Panel(panel)->SetEnabled(FALSE);
        Open(0);
        Slot(fixtures::kSpellFirstKnown)->SetSpell(CResourceName("SPWI110"));
        Slot(fixtures::kSpellFirstKnown + 1)->SetSpell(CResourceName("SPWI111"));
        Slot(fixtures::kSpellFirstMemorized)->SetSpell(CResourceName("SPWI110"));
        ClearSounds();
    }

    // The top pop-up's id, -1 for none.
    int32_t Top()
    {
        CUILayoutPanel* pTop = Spell().GetTopPopup();
        return pTop != nullptr ? int32_t(pTop->m_nID) : -1;
    }
    static bool Played(const char* szSound) { return SoundCount(szSound) > 0; }
    // A right click through the panel manager, as the pointer gives it.
    void ManagerRightClick(uint32_t panel, uint32_t id)
    {
        const fixtures::SpellPoint pt = fixtures::SpellControlCentre(panel, id);
        Spell().m_manager.OnRButtonDown(pt.x, pt.y);
        Spell().m_manager.OnRButtonUp(pt.x, pt.y);
    }
    void ClickButton(uint32_t panel, uint32_t id)
    {
        auto* pButton = Control<CUIControlPushButton>(panel, id);
        ASSERT_NE(pButton, nullptr) << panel << "/" << id;
        pButton->OnLButtonClick(0, 0);
    }
    std::string Area(uint32_t panel, uint32_t id) { return Trimmed(AreaText(panel, id)); }
    std::string ButtonText(uint32_t panel, uint32_t id)
    {
        auto* pButton = Control<CUIControlPushButton>(panel, id);
        return pButton != nullptr ? NoBlanks(static_cast<LPCSTR>(pButton->GetText())) : "<no button>";
    }
    bool Shown(uint32_t panel)
    {
        CUILayoutPanel* pPanel = Panel(panel);
        return pPanel->m_bEnabled != 0 && pPanel->m_bInactiveRender != 0;
    }

    int32_t m_id = -1;
};

// A right click on a spell opens its information: name, description, icon
// and the large picture, with "INT_03"; Done closes it. A right click on an
// empty spell button does nothing.
TEST_F(SpellPopups, ARightClickOnASpellShowsItsInformation)
{
    ManagerRightClick(fixtures::kSpellMainPanel, fixtures::kSpellFirstKnown + 2);
    EXPECT_EQ(Top(), -1) << "an empty button";
    EXPECT_FALSE(Played("INT_03"));

    ManagerRightClick(fixtures::kSpellMainPanel, fixtures::kSpellFirstKnown);
    ASSERT_EQ(Top(), int32_t(fixtures::kSpellInfoPanel));
    EXPECT_TRUE(Played("INT_03"));
    EXPECT_TRUE(Shown(fixtures::kSpellInfoPanel));
    EXPECT_EQ(Panel(fixtures::kSpellInfoPanel)->m_bActive, 1);
    EXPECT_TRUE(Spell().m_infoSpell == "SPWI110");
    EXPECT_EQ(CaptionText(fixtures::kSpellInfoPanel, fixtures::kSpellInfoName), "Missile");
    EXPECT_EQ(Area(fixtures::kSpellInfoPanel, fixtures::kSpellInfoText), "Five darts");
    auto* pIcon = Control<CUIControlButtonSpellInfoIcon>(fixtures::kSpellInfoPanel, fixtures::kSpellInfoIcon);
    auto* pPicture = Control<CUIControlButtonSpellInfoPicture>(fixtures::kSpellInfoPanel, fixtures::kSpellInfoPicture);
    ASSERT_NE(pIcon, nullptr);
    ASSERT_NE(pPicture, nullptr);
    EXPECT_TRUE(pIcon->m_icon == "SPWI110");
    EXPECT_TRUE(pPicture->m_picture == "SPLWI110");
    EXPECT_EQ(Control<CUIControlPushButton>(fixtures::kSpellInfoPanel, fixtures::kSpellInfoDone)->m_bEnabled, 1);

    ClickButton(fixtures::kSpellInfoPanel, fixtures::kSpellInfoDone);
    EXPECT_EQ(Top(), -1);
    EXPECT_FALSE(Shown(fixtures::kSpellInfoPanel));

    // A memorised spell and an icon of eight characters.
    ManagerRightClick(fixtures::kSpellMainPanel, fixtures::kSpellFirstKnown + 1);
    ASSERT_EQ(Top(), int32_t(fixtures::kSpellInfoPanel));
    EXPECT_EQ(CaptionText(fixtures::kSpellInfoPanel, fixtures::kSpellInfoName), "Armour");
    EXPECT_TRUE(pPicture->m_picture == "SPLWI111");
    Spell().OnDoneButtonClick();
    ManagerRightClick(fixtures::kSpellMainPanel, fixtures::kSpellFirstMemorized);
    EXPECT_EQ(Top(), int32_t(fixtures::kSpellInfoPanel));
    Spell().OnCancelButtonClick();
    EXPECT_EQ(Top(), -1);
}

// The rest button with resting allowed asks 4241 with 4242 and 4196. Rest
// and Done (Enter) rest the party; Cancel and Esc only close the question.
// One answer a test: a rest goes once through the game.
struct RestAnswer {
    const char* what;
    void (*answer)(CVtxScreenSpell& screen);
    bool rests;
};

void ClickMessageButton(CVtxScreenSpell& screen, uint32_t id)
{
    auto* pButton =
        dynamic_cast<CUIControlPushButton*>(screen.m_manager.GetPanel(fixtures::kSpellMessage2Panel)->GetControl(id));
    ASSERT_NE(pButton, nullptr);
    pButton->OnLButtonClick(0, 0);
}

const RestAnswer kRestAnswers[] = {
    {"Rest", [](CVtxScreenSpell& screen) { ClickMessageButton(screen, 0); }, true},
    {"Cancel", [](CVtxScreenSpell& screen) { ClickMessageButton(screen, 1); }, false},
    {"Enter", [](CVtxScreenSpell& screen) { screen.OnDoneButtonClick(); }, true},
    {"Esc", [](CVtxScreenSpell& screen) { screen.OnCancelButtonClick(); }, false},
};

class SpellRestQuestion : public SpellPopups, public ::testing::WithParamInterface<RestAnswer> {};

INSTANTIATE_TEST_SUITE_P(Answers, SpellRestQuestion, ::testing::ValuesIn(kRestAnswers),
                         [](const ::testing::TestParamInfo<RestAnswer>& info) { return std::string(info.param.what); });

TEST_P(SpellRestQuestion, TheRestQuestionAndItsAnswer)
{
    DWORD reason = 0;
    ASSERT_TRUE(m_game->CanRest(reason, 0));
    Spell().RequestRest();
    ASSERT_EQ(Top(), int32_t(fixtures::kSpellMessage2Panel));
    EXPECT_TRUE(Played("INT_03"));
    EXPECT_EQ(Spell().m_popupKind, CVtxScreenSpell::PopupRest);
    EXPECT_EQ(Spell().m_popupButtonCount, 2);
    EXPECT_EQ(Area(fixtures::kSpellMessage2Panel, fixtures::kSpellMessageText), Text(4241));
    EXPECT_EQ(ButtonText(fixtures::kSpellMessage2Panel, 0), NoBlanks(Text(4242)));
    EXPECT_EQ(ButtonText(fixtures::kSpellMessage2Panel, 1), NoBlanks(Text(4196)));
    const uint32_t before = m_game->m_clock.m_gameTime;
    GetParam().answer(Spell());
    EXPECT_EQ(Top(), -1);
    EXPECT_FALSE(Shown(fixtures::kSpellMessage2Panel));
    if (GetParam().rests)
        EXPECT_GT(m_game->m_clock.m_gameTime, before);
    else
        EXPECT_EQ(m_game->m_clock.m_gameTime, before);
}

// A refused rest (the party's only member is dead) shows the reason with
// the one button 28641, which closes it, as Done does; nothing rests.
class SpellRefusedRest : public SpellPopups {
protected:
    void SetUp() override
    {
        SpellRigTest::SetUp();
        if (HasFatalFailure())
            return;
        Member dead;
        dead.hitPoints = 0;
        dead.stateFlags = 0x800;
        m_id = AddMember(dead);
        ASSERT_NE(m_id, -1);
        for (uint32_t panel : {fixtures::kSpellInfoPanel, fixtures::kSpellMessage1Panel, fixtures::kSpellMessage2Panel})
            Panel(panel)->SetEnabled(FALSE);
        Open(0);
    }
};

TEST_F(SpellRefusedRest, ARefusedRestShowsTheReason)
{
    DWORD reason = 0;
    ASSERT_FALSE(m_game->CanRest(reason, 0));
    const std::vector<std::pair<const char*, std::function<void()>>> closes = {
        {"button", [&] { ClickButton(fixtures::kSpellMessage1Panel, 0); }},
        {"Done", [&] { Spell().OnDoneButtonClick(); }},
    };
    for (const auto& [what, close] : closes) {
        SCOPED_TRACE(what);
        const uint32_t before = m_game->m_clock.m_gameTime;
        Spell().RequestRest();
        ASSERT_EQ(Top(), int32_t(fixtures::kSpellMessage1Panel));
        EXPECT_EQ(Spell().m_popupKind, CVtxScreenSpell::PopupMessage);
        EXPECT_EQ(Spell().m_popupText, reason);
        EXPECT_EQ(Spell().m_popupButtonCount, 1);
        EXPECT_EQ(Area(fixtures::kSpellMessage1Panel, fixtures::kSpellMessageText),
                  Trimmed(static_cast<LPCSTR>(CGameScreen::FetchString(reason))));
        EXPECT_EQ(ButtonText(fixtures::kSpellMessage1Panel, 0), NoBlanks(Text(28641)));
        close();
        EXPECT_EQ(Top(), -1);
        EXPECT_FALSE(Shown(fixtures::kSpellMessage1Panel));
        EXPECT_EQ(m_game->m_clock.m_gameTime, before);
    }
}

// A message button does nothing while the member cannot be held: the
// question stays. The unmemorise question's No keeps the spell. A message
// with a voice speaks it.
TEST_F(SpellPopups, MessageButtonsNeedTheMemberAndAVoicedMessageSpeaks)
{
    Spell().m_popupKind = CVtxScreenSpell::PopupUnmemorize;
    Spell().m_popupText = 50450;
    Spell().m_pendingUnmemorize = 0;
    Spell().SetMessageButtonText(0, 42514);
    Spell().SetMessageButtonText(1, 4196);
    Spell().SummonPopup(fixtures::kSpellMessage2Panel);
    EXPECT_EQ(ButtonText(fixtures::kSpellMessage2Panel, 0), NoBlanks(Text(42514)));
    // A stale id stands for a member that cannot be held.
    m_game->m_partyIds[0] = m_id + 0x10000;
    ClickButton(fixtures::kSpellMessage2Panel, 1);
    EXPECT_EQ(Top(), int32_t(fixtures::kSpellMessage2Panel));
    m_game->m_partyIds[0] = m_id;
    ClickButton(fixtures::kSpellMessage2Panel, 1);
    EXPECT_EQ(Top(), -1);
    EXPECT_NE(PartyMember(0)->GetMemorizedMageSpell(0, 0), nullptr);

    ClearSounds();
    Spell().m_popupKind = CVtxScreenSpell::PopupMessage;
    Spell().m_popupText = kSpokenText;
    Spell().SetMessageButtonText(0, 28641);
    Spell().SummonPopup(fixtures::kSpellMessage1Panel);
    EXPECT_TRUE(Played("SPOKEN1"));
    EXPECT_EQ(Area(fixtures::kSpellMessage1Panel, fixtures::kSpellMessageText), "Spoken");
    Spell().OnDoneButtonClick();
    EXPECT_EQ(Top(), -1);
}

// A second pop-up over the first leaves the first drawn but inactive;
// closing the second shows the first again with "INT_03", as it was left.
// Leaving the screen closes every pop-up.
TEST_F(SpellPopups, PopupsStackAndLeavingClosesThemAll)
{
    Spell().m_infoSpell = CResourceName("SPWI110");
    Spell().SummonPopup(fixtures::kSpellInfoPanel);
    Spell().RequestRest();
    ASSERT_EQ(Top(), int32_t(fixtures::kSpellMessage2Panel));
    EXPECT_EQ(Spell().m_popupStack.size(), 2u);
    CUILayoutPanel* pInfo = Panel(fixtures::kSpellInfoPanel);
    EXPECT_EQ(pInfo->m_bActive, 0);
    EXPECT_EQ(pInfo->m_bInactiveRender, 1);

    Spell().m_infoSpell = CResourceName("SPWI111");
    ClearSounds();
    Spell().OnCancelButtonClick();
    ASSERT_EQ(Top(), int32_t(fixtures::kSpellInfoPanel));
    EXPECT_EQ(pInfo->m_bActive, 1);
    EXPECT_TRUE(Played("INT_03"));
    EXPECT_EQ(CaptionText(fixtures::kSpellInfoPanel, fixtures::kSpellInfoName), "Missile") << "not filled again";
    EXPECT_FALSE(Shown(fixtures::kSpellMessage2Panel));

    Spell().RequestRest();
    EXPECT_EQ(Spell().m_popupStack.size(), 2u);
    Spell().OnLeave();
    EXPECT_EQ(Top(), -1);
    EXPECT_TRUE(Spell().m_popupStack.empty());
    EXPECT_FALSE(Shown(fixtures::kSpellInfoPanel));
    EXPECT_FALSE(Shown(fixtures::kSpellMessage2Panel));
    Spell().OnLeave();
    EXPECT_EQ(Top(), -1) << "nothing to close";
}

// Button texts 0 to 2 only; a button index outside the message's buttons
// and a Done or Cancel without a pop-up are programming errors.
TEST_F(SpellPopups, OutOfRangeButtonsAndMissingPopupsAreAssertions)
{
    EXPECT_DEATH(Spell().SetMessageButtonText(3, 4196), "Assertion failed");
    EXPECT_DEATH(Spell().GetMessageButtonText(-1), "Assertion failed");
    EXPECT_DEATH(Spell().OnCancelButtonClick(), "Assertion failed");
    EXPECT_DEATH(Spell().OnDoneButtonClick(), "Assertion failed");
    Spell().RequestRest();
    EXPECT_DEATH(Spell().OnMessageButtonClick(2), "Assertion failed");
    Spell().OnCancelButtonClick();
}

} // namespace spellpopupstest
