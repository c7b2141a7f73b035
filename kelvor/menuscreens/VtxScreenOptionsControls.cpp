// The options screen's controls: the option panels' toggles, sliders and
// labels, Done and Cancel, the menu buttons and the message-panel buttons.
// Each reaches the options screen through the application object and hands
// it the panel and its own id; the screen and its panels' tables decide the
// rest.
#include "menuscreens/VtxScreenOptions.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "menuscreens/VtxScreenOptionsPanels.h"
#include "ui/DkUIControls.h"
#include "video/DkVideo.h"

#include <iterator>

namespace optionscontrols {

// Done, Cancel and the message buttons.
constexpr DWORD kStrDone = 28641;
constexpr DWORD kStrCancel = 4196;
constexpr COLORREF kButtonColor = 0xFFFFFF;
constexpr COLORREF kButtonSecondColor = 0x763853;

// The toggles' frames.
constexpr uint16_t kToggleDisabledFrame = 0;
constexpr uint16_t kToggleOffFrame = 1;
constexpr uint16_t kTogglePressedFrame = 2;
constexpr uint16_t kToggleOnFrame = 3;

// The main panel's buttons: text and second font colour by id (8 has none).
struct MenuLook {
    DWORD nText;
    COLORREF nSecondColor;
};
constexpr COLORREF kMenuColor = 0xFFFFFF;
// Indexed directly by control id, so the order is fixed: the empty entry at 8 keeps the look of
// button 9 at index 9. An id beyond the last entry must be kept out by the reader's own range
// check.
constexpr MenuLook kMenuLooks[10] = {
    {28638, 0x424129}, {2595, 0x943031},  {2592, 0x943031},  {20639, 0x943031}, {28781, 0x39865A},
    {29720, 0x39865A}, {29722, 0x39865A}, {29723, 0x39865A}, {0, 0},            {38156, 0x39865A},
};

// The handlers below use the result without a null check of their own, so the application object
// and its options screen must exist before a control can receive input.
CVtxScreenOptions* Screen()
{
    CVtxScreenOptions* pScreen = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenOptions : nullptr;
    DK_ASSERT(pScreen != nullptr);
    return pScreen;
}

// A control without a panel yields 0xFFFFFFFF, which equals no panel id in the panel tables (1, 5,
// 6, 8 and 9), so a lookup with it finds no row.
uint32_t PanelOf(const CUIControl& cControl)
{
    DK_ASSERT(cControl.m_pPanel != nullptr);
    return cControl.m_pPanel != nullptr ? cControl.m_pPanel->m_nID : 0xFFFFFFFF;
}

// The control and its panel get mouse moves from the panel manager.
void ReceiveMouseMoves(CUIControl& cControl)
{
    cControl.EnableMouseTracking();
    cControl.m_bWantsMouseMove = 1;
    if (cControl.m_pPanel != nullptr)
        cControl.m_pPanel->m_bHasMouseMove = 1;
}

// A missing panel or manager counts as no capture. The mouse-move handlers then leave out the base
// class's pressed-look tracking but still go on to the help text.
BOOL HoldsCapture(const CUIControl& cControl)
{
    return cControl.m_pPanel != nullptr && cControl.m_pPanel->m_pManager != nullptr &&
           cControl.m_pPanel->m_pManager->GetCaptureControl() == &cControl;
}

// Used by the toggle constructor's assertion. The ids repeat the toggle rows of the panel tables
// and have to follow them: a toggle added to the graphics, sound or game table needs its id here
// too. For the feedback and auto-pause panels any id passes here, and a wrong one shows up later,
// when the row lookup fails.
BOOL IsToggleAllowed(uint32_t nPanel, uint32_t nId)
{
    switch (nPanel) {
    case CVtxScreenOptions::GraphicsPanel: return nId >= 3 && nId <= 6;
    case CVtxScreenOptions::SoundPanel: return nId == 6 || nId == 16 || nId == 18;
    case CVtxScreenOptions::GamePanel: return (nId >= 5 && nId <= 7) || nId == 22;
    case CVtxScreenOptions::FeedbackPanel:
    case CVtxScreenOptions::AutoPausePanel: return TRUE;
    default: return FALSE;
    }
}

// On the main panel id 8 is left out because it has no entry with text in the look table. The
// other three panels accept any id, as their buttons take no text from that table.
BOOL IsMenuButtonAllowed(uint32_t nPanel, uint32_t nId)
{
    switch (nPanel) {
    case CVtxScreenOptions::MainPanel: return nId <= 7 || nId == 9;
    case CVtxScreenOptions::GraphicsPanel:
    case CVtxScreenOptions::SoundPanel:
    case CVtxScreenOptions::GamePanel: return TRUE;
    default: return FALSE;
    }
}

} // namespace optionscontrols

// ---- Toggle ------------------------------------------------------------------------------

CUIControlToggleButtonOptions::CUIControlToggleButtonOptions(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, MouseLeft, FALSE)
{
    // The panel and the id are read back from the base class, so this check can run only after the
    // base constructor.
    DK_ASSERT(optionscontrols::IsToggleAllowed(optionscontrols::PanelOf(*this), m_nID));
    m_nDisabledFrame = optionscontrols::kToggleDisabledFrame;
    // The normal and the unselected state share frame 1, so a toggle that is off looks the same in
    // both.
    m_nNormalFrame = optionscontrols::kToggleOffFrame;
    m_nUnselectedFrame = optionscontrols::kToggleOffFrame;
    m_nPressedFrame = optionscontrols::kTogglePressedFrame;
    m_nSelectedFrame = optionscontrols::kToggleOnFrame;
    optionscontrols::ReceiveMouseMoves(*this);
}

CUIControlToggleButtonOptions::~CUIControlToggleButtonOptions() = default;

void CUIControlToggleButtonOptions::OnMouseMove(int32_t x, int32_t y)
{
    // While pressed, the pressed look follows the pointer.
    if (optionscontrols::HoldsCapture(*this))
        CUIControlToggleButton::OnMouseMove(x, y);
    // Asked for on every move, captured or not. The panel's table needs a row for this id, since
    // the screen reads the row it looks up.
    optionscontrols::Screen()->ShowControlHelp(optionscontrols::PanelOf(*this), m_nID);
}

void CUIControlToggleButtonOptions::OnLButtonClick(int32_t x, int32_t y)
{
    DK_ASSERT(g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxGame != nullptr);
    // The base click must come first: m_bSelected is read below as the new state of the toggle.
    CUIControlToggleButton::OnLButtonClick(x, y);
    CVtxScreenOptions* pScreen = optionscontrols::Screen();
    const uint32_t nPanel = optionscontrols::PanelOf(*this);
    // Store before refresh. UpdatePopup sets the bound toggles from the stored settings, so
    // refreshing first would put the toggle back to its old state. The blit toggles are not bound
    // this way and keep the click, because FALSE leaves them out of the refresh.
    pScreen->OnToggleChanged(nPanel, m_nID, m_bSelected);
    pScreen->ShowControlHelp(nPanel, m_nID);
    pScreen->UpdatePopup(nPanel, FALSE);
}

// ---- Slider ------------------------------------------------------------------------------

CUIControlValueSliderOptions::CUIControlValueSliderOptions(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlValueSlider(pPanel, pRecord)
{
    optionscontrols::ReceiveMouseMoves(*this);
}

CUIControlValueSliderOptions::~CUIControlValueSliderOptions() = default;

void CUIControlValueSliderOptions::OnMouseMove(int32_t x, int32_t y)
{
    // Without a drag the pointer only brings up the help; the base class, which moves the slider,
    // is not told of the move.
    if (m_bDragging)
        CUIControlValueSlider::OnMouseMove(x, y);
    optionscontrols::Screen()->ShowControlHelp(optionscontrols::PanelOf(*this), m_nID);
}

// Every step of a drag is stored at once, not only at the release.
void CUIControlValueSliderOptions::OnPositionChanging()
{
    OnPositionChanged();
}

void CUIControlValueSliderOptions::OnPositionChanged()
{
    CVtxScreenOptions* pScreen = optionscontrols::Screen();
    const uint32_t nPanel = optionscontrols::PanelOf(*this);
    pScreen->OnSliderChanged(nPanel, m_nID, m_nPosition);
    // The refresh computes the slider's position again from the value just stored. Both mapping
    // directions therefore have to agree for each position, or the slider would jump under the
    // pointer during a drag.
    pScreen->UpdatePopup(nPanel, FALSE);
}

// ---- Done and Cancel ---------------------------------------------------------------------

CUIControlButtonOptionsDone::CUIControlButtonOptionsDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(optionscontrols::kStrDone));
    m_font.SetColors(optionscontrols::kButtonColor, optionscontrols::kButtonSecondColor);
}

CUIControlButtonOptionsDone::~CUIControlButtonOptionsDone() = default;

// The base click is not called; closing the panel and keeping its changes is left to the screen.
void CUIControlButtonOptionsDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    optionscontrols::Screen()->OnDoneButtonClick();
}

CUIControlButtonOptionsCancel::CUIControlButtonOptionsCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(optionscontrols::kStrCancel));
    m_font.SetColors(optionscontrols::kButtonColor, optionscontrols::kButtonSecondColor);
}

CUIControlButtonOptionsCancel::~CUIControlButtonOptionsCancel() = default;

void CUIControlButtonOptionsCancel::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    optionscontrols::Screen()->OnPopupCancel();
}

// ---- Menu buttons ------------------------------------------------------------------------

CUIControlButtonOptionsMenu::CUIControlButtonOptionsMenu(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    const uint32_t nPanel = optionscontrols::PanelOf(*this);
    DK_ASSERT(optionscontrols::IsMenuButtonAllowed(nPanel, m_nID));
    optionscontrols::ReceiveMouseMoves(*this);
    // Text and colours come from the table on the main panel only. The range check guards the
    // index, and 8 is refused because its entry is a filler. Buttons on other panels get neither
    // here.
    if (nPanel == CVtxScreenOptions::MainPanel && m_nID < std::size(optionscontrols::kMenuLooks) && m_nID != 8) {
        const optionscontrols::MenuLook& look = optionscontrols::kMenuLooks[m_nID];
        SetText(CGameScreen::FetchString(look.nText));
        m_font.SetColors(optionscontrols::kMenuColor, look.nSecondColor);
    }
}

CUIControlButtonOptionsMenu::~CUIControlButtonOptionsMenu() = default;

void CUIControlButtonOptionsMenu::OnMouseMove(int32_t x, int32_t y)
{
    if (optionscontrols::HoldsCapture(*this))
        CUIControlPushButton::OnMouseMove(x, y);
    const uint32_t nPanel = optionscontrols::PanelOf(*this);
    // Of the panels that accept menu buttons, the game panel is the one whose table has button
    // rows, 8 and 9. Asking for help elsewhere would look for a row that is not meant for a
    // button.
    if (nPanel == CVtxScreenOptions::GamePanel)
        optionscontrols::Screen()->ShowControlHelp(nPanel, m_nID);
}

void CUIControlButtonOptionsMenu::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenOptions* pScreen = optionscontrols::Screen();
    const uint32_t nPanel = optionscontrols::PanelOf(*this);
    if (nPanel == CVtxScreenOptions::MainPanel) {
        // The main panel's buttons are told apart by the screen, so the id alone is passed on.
        pScreen->OnMenuButtonClick(m_nID);
        return;
    }
    // The game-options panel's buttons 8 and 9 open the feedback and the
    // auto-pause panel above it, each with its own copy of the record.
    if (nPanel != CVtxScreenOptions::GamePanel || (m_nID != 8 && m_nID != 9))
        return;
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    // Held until the end of the function, so that pushing the record and opening its panel form
    // one step for any other thread that takes the manager's lock.
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    // The record is pushed before the panel opens, so the panel starts with its own copy in place
    // and a cancel there need not touch the game panel's changes.
    pScreen->PushOptions(pGame->m_options);
    pScreen->OpenPopup(m_nID == 8 ? CVtxScreenOptions::FeedbackPanel : CVtxScreenOptions::AutoPausePanel);
}

// ---- Message-panel buttons ---------------------------------------------------------------

CUIControlButtonOptionsPopup::CUIControlButtonOptionsPopup(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    // Only the colours are set here; these buttons get no text from their constructor.
    m_font.SetColors(optionscontrols::kButtonColor, optionscontrols::kButtonSecondColor);
}

CUIControlButtonOptionsPopup::~CUIControlButtonOptionsPopup() = default;

// The screen takes the lock only while the panel closes: the answer may
// switch screens or end the game.
void CUIControlButtonOptionsPopup::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The button's id is itself the answer. No panel is passed, so the screen has to know which
    // message is open.
    optionscontrols::Screen()->OnMessageButtonClick(static_cast<int32_t>(m_nID));
}

// ---- Labels ------------------------------------------------------------------------------

CUIControlButtonOptionsLabel::CUIControlButtonOptionsLabel(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlHoverButton(pPanel, pRecord)
{
    optionscontrols::ReceiveMouseMoves(*this);
    // Looked up by label id. A row without text, such as label 19 of the game panel, gives -1,
    // which reaches FetchString as 0xFFFFFFFF.
    const int32_t nText = optionpanels::LabelText(optionscontrols::PanelOf(*this), m_nID);
    SetText(CGameScreen::FetchString(static_cast<DWORD>(nText)));
}

CUIControlButtonOptionsLabel::~CUIControlButtonOptionsLabel() = default;

// The text only, each line centred, the block centred in the rectangle; no
// frame.
void CUIControlButtonOptionsLabel::Render(BOOL bForce)
{
    if (!BeginRender(bForce))
        return;
    CDisplayMode* pMode = GetScreenMode();
    if (pMode == nullptr)
        return;
    DDSURFACEDESC desc;
    // From here on the surface is locked, so each path must reach the unlock below; that is why
    // empty text skips only the drawing and does not return.
    if (!LockScreenSurface(pMode, GetScreenRect(), desc))
        return;
    // The rectangle is relative to the locked area and therefore starts at 0, 0 and not at the
    // control's place on the screen.
    if (!m_sText.IsEmpty())
        RenderText(desc.lpSurface, desc.lPitch, RECT{0, 0, GetWidth(), GetHeight()});
    pMode->UnlockSurface(0, desc.lpSurface);
}

// Goes through the label lookup because label ids differ from control ids: on the game panel label
// 17 belongs to toggle 5.
void CUIControlButtonOptionsLabel::OnHover()
{
    optionscontrols::Screen()->ShowLabelHelp(optionscontrols::PanelOf(*this), m_nID);
}

// ---- The factory's creator ---------------------------------------------------------------

// The screen's own controls by the label of the factory's rows for "GUIOPT".
CUIControl* CVtxScreenOptions::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                                   uint32_t nAvailable)
{
    // The numbers must match the labels in the factory's rows; changing one side alone would build
    // the wrong class from a record. A label not listed here gives null and no control.
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlButtonOptionsMenu>(nAvailable, pPanel, pRecord);
    case 2:
        return MakeSized<CUIControlValueSliderOptions>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlToggleButtonOptions>(nAvailable, pPanel, pRecord);
    case 4:
        return MakeSized<CUIControlButtonOptionsDone>(nAvailable, pPanel, pRecord);
    case 5:
        return MakeSized<CUIControlButtonOptionsCancel>(nAvailable, pPanel, pRecord);
    case 6:
        return MakeSized<CUIControlButtonOptionsLabel>(nAvailable, pPanel, pRecord);
    case 7:
        return MakeSized<CUIControlButtonOptionsPopup>(nAvailable, pPanel, pRecord);
    default:
        return nullptr;
    }
}
