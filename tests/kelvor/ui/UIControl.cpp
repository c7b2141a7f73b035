// The control base: the draw-mode record, the record's common part, the hit
// rectangle and the gates of the hover update that shows a tooltip.
#include "ui/DkUI.h"

#include "area/CGameArea.h"
#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "ui/VtxCursor.h"

#include "fixtures/LayoutWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A string reference past the talk tables: the pointer takes it without a
// talk table to read.
constexpr int32_t kTipRef = static_cast<int32_t>(0xFF000001u);

// The smallest concrete control: its Invalidate and Render do nothing, so the tests see only what
// the CUIControl base does.
class Plain : public CUIControl {
public:
    // The string from CommonBytes is a temporary that lives until the base constructor returns, so
    // the base may read the bytes but must not keep the pointer.
    Plain(CUILayoutPanel* pPanel, const fixtures::LayoutControl& record)
        : CUIControl(pPanel, reinterpret_cast<const uint8_t*>(record.CommonBytes().data()), TRUE)
    {
    }
    void Invalidate() override {}
    void Render(BOOL) override {}
};

TEST(UIDrawMode, CallersModesMapOntoTheInternalBitsAndAlphaFollowsTheMode)
{
    struct Case {
        int32_t caller;
        int32_t internal;
        int32_t alphaOf300;
        int32_t alphaOfMinus7;
    };
    // Caller modes 1 and 2 swap, 3 stays, and the other values tried become 0. Alpha counts only
    // when the internal mode has bit 2: caller 1 becomes 2, so 300 is cut to 255 and -7 rises to
    // 0, while caller 2 becomes 1 and both give -1.
    for (const Case& c : {Case{1, 2, 255, 0}, Case{2, 1, -1, -1}, Case{3, 3, 255, 0}, Case{0, 0, -1, -1},
                          Case{4, 0, -1, -1}, Case{-1, 0, -1, -1}}) {
        CUIDrawMode mode(c.caller, 300);
        EXPECT_EQ(mode.m_nMode, c.internal) << c.caller;
        // The caller's constructor keeps the alpha as given.
        EXPECT_EQ(mode.m_nAlpha, 300);
        EXPECT_EQ(mode.SetAlpha(300), c.alphaOf300) << c.caller;
        EXPECT_EQ(mode.SetAlpha(-7), c.alphaOfMinus7) << c.caller;
    }
    // FromInternal takes the mode without the caller mapping, so 2 stays 2. It applies the alpha
    // rule at once: 99 is kept for mode 2 but turns into -1 for mode 1.
    const CUIDrawMode fromInternal = CUIDrawMode::FromInternal(2, 99);
    EXPECT_EQ(fromInternal.m_nMode, 2);
    EXPECT_EQ(fromInternal.m_nAlpha, 99);
    EXPECT_EQ(CUIDrawMode::FromInternal(1, 99).m_nAlpha, -1);
    const CUIDrawMode initial;
    EXPECT_EQ(initial.m_nMode, 1);
    EXPECT_EQ(initial.m_nAlpha, -1);
}

TEST(UIControl, CommonRecordGivesIdRectangleAndMouseTracking)
{
    CUILayoutPanel panel(nullptr, nullptr);
    fixtures::LayoutControl record(0x0A0B0C0D, 300, 40, 25, 7);
    record.kind = 0xEE;
    Plain plain(&panel, record);
    EXPECT_EQ(plain.m_nID, 0x0A0B0C0Du);
    EXPECT_EQ(plain.m_nX, 300);
    EXPECT_EQ(plain.m_nY, 40);
    // Last column and row are inclusive offsets from the control's own corner, hence 25 - 1 and 7
    // - 1, not 300 + 24.
    EXPECT_EQ(plain.m_nLastColumn, 24);
    EXPECT_EQ(plain.m_nLastRow, 6);
    EXPECT_TRUE(plain.m_bActive && plain.m_bVisible);
    EXPECT_EQ(plain.m_nTooltipRef, -1);
    EXPECT_TRUE(plain.m_bBackgroundRedraw);
    EXPECT_FALSE(plain.m_bMouseTracking);
    EXPECT_FALSE(panel.m_bHasMouseTracking);

    // Bit 0 of the record's flags turns tracking on in the control and also marks its panel, which
    // was still unmarked after the first control.
    record.flags = 0x01;
    Plain tracking(&panel, record);
    EXPECT_TRUE(tracking.m_bMouseTracking);
    EXPECT_TRUE(panel.m_bHasMouseTracking);

    // A fresh panel is needed here: the first one is already marked, so it could not show that
    // EnableMouseTracking marks the panel itself.
    CUILayoutPanel other(nullptr, nullptr);
    record.flags = 0;
    Plain later(&other, record);
    later.EnableMouseTracking();
    EXPECT_TRUE(later.m_bMouseTracking && other.m_bHasMouseTracking);
}

TEST(UIControl, IsOverUsesTheInclusiveRectangleOfAVisibleControl)
{
    CUILayoutPanel panel(nullptr, nullptr);
    // One column and three rows: x is 5 alone, y runs from 10 to 12, so 9 and 13 are the first
    // rows outside.
    Plain thin(&panel, fixtures::LayoutControl(1, 5, 10, 1, 3));
    for (int x = 3; x <= 7; ++x)
        EXPECT_EQ(thin.IsOver(POINT{x, 11}), x == 5) << x;
    EXPECT_TRUE(thin.IsOver(POINT{5, 10}));
    EXPECT_TRUE(thin.IsOver(POINT{5, 12}));
    EXPECT_FALSE(thin.IsOver(POINT{5, 13}));
    EXPECT_FALSE(thin.IsOver(POINT{5, 9}));
    thin.m_bVisible = 0;
    EXPECT_FALSE(thin.IsOver(POINT{5, 11}));
    // The base HitTest accepts a far point even on a hidden control, so the rectangle and
    // visibility tests belong to IsOver.
    EXPECT_TRUE(thin.HitTest(POINT{-100, -100}));
}

// The gates of UpdateTooltip, with the manager's hover counter past the
// delay and the pointer on the control.
class UIControlTooltip : public ::testing::Test {
public:
    UIControlTooltip()
    {
        m_app->m_pVtxGame = new CVtxGame;
        m_app->m_pVtxCursor = new CVtxCursor;
        // The delay equals the hover counter set below, so the delay gate is just open; a counter
        // of 9 closes it.
        m_app->m_pVtxGame->m_options.m_tooltips = 10;
        m_app->m_pVtxGame->m_areaSlots[0] = &m_area;
        m_app->m_pVtxGame->m_visibleAreaIndex = 0;
        m_manager.m_bLoaded = TRUE;
        m_manager.m_nHoverCounter = 10;
        m_panel = new CUILayoutPanel(&m_manager, reinterpret_cast<const uint8_t*>(m_panelBytes.data()));
        m_manager.AddPanel(m_panel);
        m_control = new Plain(m_panel, fixtures::LayoutControl(4, 0, 0, 20, 20));
        m_control->SetTooltipRef(kTipRef);
        m_panel->AppendControl(m_control);
        // Screen position 105,105 is 5,5 within the panel at 100,100, inside the control's 20 x 20
        // square.
        m_app->m_mouseX = 105;
        m_app->m_mouseY = 105;
    }
    // The area is a member destroyed before the app, so its slot is emptied here; otherwise the
    // game object would hold a dangling pointer while it is torn down. The tooltip is cleared
    // while control, cursor and manager still exist.
    ~UIControlTooltip() override
    {
        m_manager.ClearTooltip(4);
        m_app->m_pVtxGame->m_areaSlots[0] = nullptr;
    }

    std::string m_panelBytes = fixtures::LayoutPanel(1, 100, 100, 50, 50).Bytes(0, 0);
    // Declared ahead of the area and the manager, so it is built before them and destroyed after
    // them.
    std::unique_ptr<CKelvorDravek> m_app = std::make_unique<CKelvorDravek>();
    CGameArea m_area{0};
    CUIManager m_manager;
    CUILayoutPanel* m_panel = nullptr;
    Plain* m_control = nullptr;
};

TEST_F(UIControlTooltip, ShowsWhenEveryGateIsOpen)
{
    m_control->UpdateTooltip(FALSE);
    EXPECT_FALSE(m_control->m_bTooltipShown);
    m_control->UpdateTooltip(TRUE);
    EXPECT_TRUE(m_control->m_bTooltipShown);
    EXPECT_EQ(m_manager.GetTooltipControl(), m_control);
    EXPECT_EQ(m_app->m_pVtxCursor->m_pTooltipOwner, m_control);

    // Another control taking over hides the first one's tooltip.
    Plain* second = new Plain(m_panel, fixtures::LayoutControl(5, 30, 0, 20, 20));
    second->SetTooltipRef(kTipRef);
    m_panel->AppendControl(second);
    // 135 is column 35 of the panel: inside the second control's columns 30 to 49 and past the
    // first one's last column, 19.
    m_app->m_mouseX = 135;
    second->UpdateTooltip(TRUE);
    EXPECT_TRUE(second->m_bTooltipShown);
    EXPECT_FALSE(m_control->m_bTooltipShown);
    EXPECT_EQ(m_manager.GetTooltipControl(), second);
}

TEST_F(UIControlTooltip, EachClosedGateKeepsTheTooltipAway)
{
    struct Gate {
        const char* name;
        void (*close)(UIControlTooltip&);
    };
    const Gate gates[] = {
        {"hidden", [](UIControlTooltip& t) { t.m_panel->SetVisible(FALSE); }},
        {"inactive", [](UIControlTooltip& t) { t.m_control->SetActive(FALSE); }},
        {"panel disabled", [](UIControlTooltip& t) { t.m_panel->m_bEnabled = 0; }},
        {"no reference", [](UIControlTooltip& t) { t.m_control->SetTooltipRef(-1); }},
        {"counter below delay", [](UIControlTooltip& t) { t.m_manager.m_nHoverCounter = 9; }},
        {"tooltips off",
         [](UIControlTooltip& t) {
             // The counter is raised to the same value as the option, so the delay counts as
             // reached and only the "off" value itself can keep the tooltip away.
             t.m_app->m_pVtxGame->m_options.m_tooltips = CUIManager::kTooltipsOff;
             t.m_manager.m_nHoverCounter = CUIManager::kTooltipsOff;
         }},
        {"area fading", [](UIControlTooltip& t) { t.m_area.fadeInActive = 1; }},
    };
    const Gate none{"none", [](UIControlTooltip&) {}};
    for (const Gate& gate : gates) {
        // All gates are reopened before each row, so a row tests its own gate alone and not one
        // left closed by the row before.
        UIControlTooltip* self = this;
        self->m_panel->SetVisible(TRUE);
        self->m_panel->m_bEnabled = 1;
        self->m_control->SetActive(TRUE);
        self->m_control->SetTooltipRef(kTipRef);
        self->m_manager.m_nHoverCounter = 10;
        self->m_app->m_pVtxGame->m_options.m_tooltips = 10;
        self->m_app->m_mouseX = 105;
        self->m_area.fadeInActive = 0;
        gate.close(*self);
        m_control->UpdateTooltip(TRUE);
        EXPECT_FALSE(m_control->m_bTooltipShown) << gate.name;
    }
    // With the last gate opened again the same state shows it.
    m_area.fadeInActive = 0;
    none.close(*this);
    m_control->UpdateTooltip(TRUE);
    EXPECT_TRUE(m_control->m_bTooltipShown);
}

TEST_F(UIControlTooltip, DisabledControlDrawnWhileInactiveStillShowsItsTooltip)
{
    m_control->SetActive(FALSE);
    // Drawing while inactive lifts the "inactive" gate that the table above shows closing on
    // SetActive(FALSE) alone.
    m_control->SetInactiveRender(TRUE);
    m_control->UpdateTooltip(TRUE);
    EXPECT_TRUE(m_control->m_bTooltipShown);
}

TEST_F(UIControlTooltip, ForcedTooltipIgnoresTheDelayAndTheOption)
{
    m_app->m_pVtxGame->m_options.m_tooltips = CUIManager::kTooltipsOff;
    // The option and the empty counter would each block the tooltip; the force flag has to get
    // past both.
    m_manager.m_nHoverCounter = 0;
    m_manager.m_bForceTooltip = TRUE;
    m_control->UpdateTooltip(TRUE);
    EXPECT_TRUE(m_control->m_bTooltipShown);
}

TEST_F(UIControlTooltip, AScreenFadeHidesTheShownTooltip)
{
    m_control->UpdateTooltip(TRUE);
    ASSERT_TRUE(m_control->m_bTooltipShown);
    for (std::atomic<int32_t>* flag : {&m_area.fadeOutActive, &m_area.fadedToBlack, &m_area.fadeInActive}) {
        // The previous pass hid the tooltip, so the flag is set again by hand; without this the
        // later fades would pass with nothing to hide.
        m_control->m_bTooltipShown = 1;
        *flag = 1;
        m_control->UpdateTooltip(TRUE);
        EXPECT_FALSE(m_control->m_bTooltipShown);
        *flag = 0;
    }
}

} // namespace
