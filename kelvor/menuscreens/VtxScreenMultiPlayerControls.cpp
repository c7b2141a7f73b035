// The control classes of the multiplayer screen, built by the control
// factory for "GUIMP" (and the chat entry also for "GUIWMAP" panel 1).
#include "menuscreens/VtxScreenMultiPlayer.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "message/CMultiplayerSettings.h"
#include "ui/DkUIControls.h"
#include "video/DkVidBitmap.h"

// The layers build in unity batches: the helpers' names are the controls'
// own.
namespace multiplayercontrols {

// The row buttons' font and its colours.
constexpr const char* kRowFont = "NORMAL";
// Each value repeats one byte three times, so both are greys and the blue-green-red byte order of
// COLORREF makes no difference. A tinted colour would need blue in the highest of the three bytes.
constexpr COLORREF kRowTextColor = 0xD2D2D2;
constexpr COLORREF kRowTextShade = 0x1E1E1E;
// The picture an empty or unusable portrait shows.
constexpr const char* kNoPortrait = "noportsm";
// Where the portrait sits in its button, how far a press moves it and how
// much of it shows.
constexpr int32_t kPortraitOffsetX = 9;
constexpr int32_t kPortraitOffsetY = 7;
constexpr int32_t kPressedShift = 2;
constexpr int32_t kPortraitWidth = 39;
constexpr int32_t kPortraitHeight = 61;
// The first id of each row's player and character buttons.
constexpr uint32_t kFirstPlayerButton = CVtxScreenMultiPlayer::PlayerButton;
// A row is found by taking the first id of its kind from the control's id, so the ids of one kind
// have to run without gaps in row order.
constexpr uint32_t kFirstCharacterButton = CVtxScreenMultiPlayer::CharacterButton;
constexpr uint32_t kFirstPortraitButton = CVtxScreenMultiPlayer::PortraitButton;
constexpr uint32_t kRowCount = CVtxScreenMultiPlayer::kSlotCount;
// Goes through SetLabel like a real string number: the cast to DWORD there turns -1 into
// 0xFFFFFFFF, and that is what FetchString receives.
constexpr int32_t kNoLabel = -1;

// The screen every click reaches (asserted).
CVtxScreenMultiPlayer* Screen()
{
    // Null when the application object or its multiplayer screen does not exist. The assert does
    // not stand in for a check: null is still returned, so a caller has to test the result before
    // using it.
    CVtxScreenMultiPlayer* pScreen = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenMultiPlayer : nullptr;
    DK_ASSERT(pScreen != nullptr);
    return pScreen;
}

// Null when there is no current game, so callers have to test the result in the same way as that
// of Screen().
CMultiplayerSettings* Settings()
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    return pGame != nullptr ? pGame->GetMultiplayerSettings() : nullptr;
}

// Called from the constructors of the controls that show row text. It sets font and colours but no
// text, which has to come from elsewhere.
void SetRowFont(CUIControlPushButton& button)
{
    button.m_font.SetResource(CResourceName(kRowFont));
    button.m_font.SetColors(kRowTextColor, kRowTextShade);
}

void SetLabel(CUIControlPushButton& button, int32_t nStrref)
{
    button.SetText(CGameScreen::FetchString(static_cast<DWORD>(nStrref)));
}

// Selects the character slot of a row and opens a popup for it.
void OpenRowPopup(int32_t nSlot, uint32_t nPanel)
{
    CVtxScreenMultiPlayer* pScreen = Screen();
    if (pScreen == nullptr)
        return;
    // The lock is taken at once and held until the function returns. The slot and the popup
    // therefore change together for any thread that takes the same lock; without it such a thread
    // could find the new slot with the old popup state.
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    // Stored before the popup is shown, so that whatever ShowPopupPanel reads of the selection
    // already belongs to the clicked row.
    pScreen->m_selectedSlot = nSlot;
    pScreen->ShowPopupPanel(nPanel);
}

// The variant for popups that do not belong to a row. It leaves m_selectedSlot at its last value,
// so code behind these popups must not take that value for a fresh choice.
void OpenPopup(uint32_t nPanel)
{
    CVtxScreenMultiPlayer* pScreen = Screen();
    if (pScreen == nullptr)
        return;
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    pScreen->ShowPopupPanel(nPanel);
}

} // namespace multiplayercontrols

// ---- Panel 0 ------------------------------------------------------------------------------

CUIControlButtonMultiPlayerPortrait::CUIControlButtonMultiPlayerPortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

void CUIControlButtonMultiPlayerPortrait::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The slot is the distance from the first portrait id: that id itself gives 0, the next one
    // gives 1.
    if (CVtxScreenMultiPlayer* pScreen = multiplayercontrols::Screen())
        pScreen->ShowSummary(static_cast<int32_t>(m_nID - multiplayercontrols::kFirstPortraitButton));
}

// The frame first, then the small portrait (or "noportsm") at (9, 7) of the
// button, two pixels further while pressed, cut to 39 x 61.
void CUIControlButtonMultiPlayerPortrait::Render(BOOL bForce)
{
    using namespace multiplayercontrols;
    // This method draws the portrait itself, so the conditions for drawing have to be tested here
    // and not left to the base class. An inactive button still passes if m_bInactiveRender is set.
    if (!m_bVisible || (!m_bActive && !m_bInactiveRender))
        return;
    // Tested before the base class renders, so the decision about the portrait does not depend on
    // what that call does to the countdown. bForce draws even at zero.
    if (m_nRedrawCountdown.load() == 0 && !bForce)
        return;
    CUIControlPushButton::Render(bForce);
    // The button's own Render has already been called at this point; without a screen mode only
    // the portrait is left out.
    if (GetScreenMode() == nullptr)
        return;
    CBitmapImage cBitmap;
    // An empty name skips the lookup and leaves the choice of picture to the bit depth test below.
    if (!m_sPortrait.IsEmpty()) {
        cBitmap.SetResRef(CResourceName(m_sPortrait));
        // A name that leads to no resource is replaced here, before GetBitCount is asked, and the
        // replacement then goes through the same depth test as a real portrait.
        if (cBitmap.GetResource() == nullptr)
            cBitmap.SetResRef(CResourceName(kNoPortrait));
    }
    // The value -1 stands for a missing resource and fails the test below together with every
    // unsupported depth. A 24-bit or 8-bit picture is kept, while a 16-bit one gives way to the
    // placeholder.
    const int nBits = cBitmap.GetResource() != nullptr ? cBitmap.GetBitCount(FALSE) : -1;
    if (nBits != 24 && nBits != 8)
        cBitmap.SetResRef(CResourceName(kNoPortrait));
    const RECT rButton = GetScreenRect();
    const int32_t nShift = m_bPressed ? kPressedShift : 0;
    const int32_t x = rButton.left + kPortraitOffsetX + nShift;
    const int32_t y = rButton.top + kPortraitOffsetY + nShift;
    // The clip starts at the shifted position, so a press moves the picture without changing which
    // part of it shows. For a button at (100, 50) the clip is (109, 57) to (148, 118); while
    // pressed it is (111, 59) to (150, 120).
    const RECT rClip{x, y, x + kPortraitWidth, y + kPortraitHeight};
    cBitmap.RenderToSurface(0, x, y, rClip, 0, FALSE);
}

void CUIControlButtonMultiPlayerPortrait::SetPortrait(const CString& sName)
{
    // Setting the same name again costs no redraw, so a caller may pass the current portrait on
    // each refresh.
    if (m_sPortrait == sName)
        return;
    m_sPortrait = sName;
    // Render returns early when the countdown is zero and nothing forces it, so a changed name has
    // to ask for a redraw here.
    Invalidate();
}

CUIControlButtonMultiPlayerPlayer::CUIControlButtonMultiPlayerPlayer(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, TRUE)
{
    multiplayercontrols::SetRowFont(*this);
}

void CUIControlButtonMultiPlayerPlayer::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    using namespace multiplayercontrols;
    DK_ASSERT(m_nID >= kFirstPlayerButton && m_nID < kFirstPlayerButton + kRowCount);
    // The lower bound matters because the ids are unsigned: one below the first would wrap around
    // in the subtraction and reach OpenRowPopup as slot -1.
    if (m_nID < kFirstPlayerButton || m_nID >= kFirstPlayerButton + kRowCount)
        return;
    // The third player button, with id kFirstPlayerButton + 2, selects slot 2. The character
    // buttons write the same m_selectedSlot, so the last row clicked in either column is the
    // selected one.
    OpenRowPopup(static_cast<int32_t>(m_nID - kFirstPlayerButton), CVtxScreenMultiPlayer::PlayerChoicePanel);
}

CUIControlButtonMultiPlayerCharacter::CUIControlButtonMultiPlayerCharacter(CUILayoutPanel* pPanel,
                                                                           const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, TRUE)
{
    multiplayercontrols::SetRowFont(*this);
}

void CUIControlButtonMultiPlayerCharacter::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    using namespace multiplayercontrols;
    DK_ASSERT(m_nID >= kFirstCharacterButton && m_nID < kFirstCharacterButton + kRowCount);
    // Same range rule as for the player buttons, with the character ids as the base. An id outside
    // the rows leaves both selection and popup unchanged.
    if (m_nID < kFirstCharacterButton || m_nID >= kFirstCharacterButton + kRowCount)
        return;
    OpenRowPopup(static_cast<int32_t>(m_nID - kFirstCharacterButton), CVtxScreenMultiPlayer::SlotActionsPanel);
}

CUIControlButtonMultiPlayerDone::CUIControlButtonMultiPlayerDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    multiplayercontrols::SetLabel(*this, CVtxScreenMultiPlayer::kDoneText);
}

// The Done flow saves, loads and waits for drawn frames: it is reached
// without the panel manager's lock.
void CUIControlButtonMultiPlayerDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // Do not wrap this call in the lock that OpenPopup takes. Held across the wait for frames, it
    // would keep out any thread that needs it to draw them.
    if (CVtxScreenMultiPlayer* pScreen = multiplayercontrols::Screen())
        pScreen->OnDone();
}

CUIControlButtonMultiPlayerPermissions::CUIControlButtonMultiPlayerPermissions(CUILayoutPanel* pPanel,
                                                                               const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    multiplayercontrols::SetLabel(*this, multiplayercontrols::kNoLabel);
}

void CUIControlButtonMultiPlayerPermissions::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // OpenPopup takes the manager's lock itself, so this handler needs none. The selected row
    // stays as it was.
    multiplayercontrols::OpenPopup(CVtxScreenMultiPlayer::PermissionsPanel);
}

CUIControlButtonMultiPlayerLeave::CUIControlButtonMultiPlayerLeave(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    multiplayercontrols::SetLabel(*this, multiplayercontrols::kNoLabel);
}

void CUIControlButtonMultiPlayerLeave::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // A click only asks for the confirmation; nothing is left or closed by this handler itself.
    if (CVtxScreenMultiPlayer* pScreen = multiplayercontrols::Screen())
        pScreen->ShowLeaveConfirmation();
}

CUIControlButtonMultiPlayerOptions::CUIControlButtonMultiPlayerOptions(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    multiplayercontrols::SetLabel(*this, multiplayercontrols::kNoLabel);
}

void CUIControlButtonMultiPlayerOptions::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    multiplayercontrols::OpenPopup(CVtxScreenMultiPlayer::OptionsPanel);
}

CUIControlButtonMultiPlayerPartySetup::CUIControlButtonMultiPlayerPartySetup(CUILayoutPanel* pPanel,
                                                                             const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    multiplayercontrols::SetLabel(*this, multiplayercontrols::kNoLabel);
}

void CUIControlButtonMultiPlayerPartySetup::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The button holds no state of its own about the party setup; what a click leads to is decided
    // entirely by the screen.
    if (CVtxScreenMultiPlayer* pScreen = multiplayercontrols::Screen())
        pScreen->OnPartySetupButton();
}

// ---- Panels 1 to 8 ---------------------------------------------------------------------------

CUIControlButtonMultiPlayerKick::CUIControlButtonMultiPlayerKick(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

void CUIControlButtonMultiPlayerKick::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The id is passed on unchanged, with no first id taken off as in the player buttons.
    // Renumbering these controls in the layout would change the number the screen receives.
    if (CVtxScreenMultiPlayer* pScreen = multiplayercontrols::Screen())
        pScreen->ShowKickConfirmation(static_cast<int32_t>(m_nID));
}

CUIControlButtonMultiPlayerCreate::CUIControlButtonMultiPlayerCreate(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    multiplayercontrols::SetLabel(*this, multiplayercontrols::kNoLabel);
}

void CUIControlButtonMultiPlayerCreate::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // No slot is passed. The row in question has to be known to the screen already, and
    // OpenRowPopup is what records a clicked row in m_selectedSlot.
    if (CVtxScreenMultiPlayer* pScreen = multiplayercontrols::Screen())
        pScreen->CreateCharacter();
}

CUIControlButtonMultiPlayerDelete::CUIControlButtonMultiPlayerDelete(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    multiplayercontrols::SetLabel(*this, multiplayercontrols::kNoLabel);
}

void CUIControlButtonMultiPlayerDelete::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // As with creating, the call names no slot, so it depends on the selection the screen holds at
    // the time of the click.
    if (CVtxScreenMultiPlayer* pScreen = multiplayercontrols::Screen())
        pScreen->DeleteCharacter();
}

CUIControlButtonMultiPlayerChoosePlayer::CUIControlButtonMultiPlayerChoosePlayer(CUILayoutPanel* pPanel,
                                                                                 const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, TRUE)
{
    multiplayercontrols::SetRowFont(*this);
}

void CUIControlButtonMultiPlayerChoosePlayer::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    DK_ASSERT(m_nID < multiplayercontrols::kRowCount);
    // The ids here start at 0 and serve directly as the index, from 0 to kRowCount - 1. They are
    // unsigned, so the upper bound alone covers the whole range.
    if (m_nID >= multiplayercontrols::kRowCount)
        return;
    if (CVtxScreenMultiPlayer* pScreen = multiplayercontrols::Screen())
        pScreen->ChoosePlayer(static_cast<int32_t>(m_nID));
}

CUIControlButtonMultiPlayerMessage::CUIControlButtonMultiPlayerMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

void CUIControlButtonMultiPlayerMessage::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // Button ids count from 1 and the screen's choices from 0: button 1 reports 0, button 2
    // reports 1. The cast comes before the subtraction, which is therefore done on signed numbers.
    if (CVtxScreenMultiPlayer* pScreen = multiplayercontrols::Screen())
        pScreen->OnPopupButton(static_cast<int32_t>(m_nID) - 1);
}

CUIControlButtonMultiPlayerAccept::CUIControlButtonMultiPlayerAccept(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    multiplayercontrols::SetLabel(*this, CVtxScreenMultiPlayer::kDoneText);
}

void CUIControlButtonMultiPlayerAccept::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // No argument says which popup was accepted, so the screen has to work that out from its own
    // state. The summary's done button makes the same call.
    if (CVtxScreenMultiPlayer* pScreen = multiplayercontrols::Screen())
        pScreen->OnPopupDone();
}

CUIControlButtonMultiPlayerCancel::CUIControlButtonMultiPlayerCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    multiplayercontrols::SetLabel(*this, CVtxScreenMultiPlayer::kCancelText);
}

void CUIControlButtonMultiPlayerCancel::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The counterpart of accepting: again neither panel nor id is passed, and undoing or closing
    // anything is left to the screen.
    if (CVtxScreenMultiPlayer* pScreen = multiplayercontrols::Screen())
        pScreen->OnPopupCancel();
}

CUIControlButtonMultiPlayerSummaryDone::CUIControlButtonMultiPlayerSummaryDone(CUILayoutPanel* pPanel,
                                                                               const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    multiplayercontrols::SetLabel(*this, CVtxScreenMultiPlayer::kDoneText);
}

void CUIControlButtonMultiPlayerSummaryDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // Shares OnPopupDone with the accept button, so a change to that method affects the summary as
    // well as the other popups.
    if (CVtxScreenMultiPlayer* pScreen = multiplayercontrols::Screen())
        pScreen->OnPopupDone();
}

// ---- Toggles ------------------------------------------------------------------------------

// Frames: pressed 2, disabled 3, selected 0, unselected 1.
CUIControlButtonMultiPlayerReady::CUIControlButtonMultiPlayerReady(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, MouseLeft, FALSE)
{
    m_nPressedFrame = 2;
    m_nDisabledFrame = 3;
    m_nSelectedFrame = 0;
    m_nUnselectedFrame = 1;
}

// The settings take the change; the toggle shows it, with its sound, when
// the row is refreshed.
void CUIControlButtonMultiPlayerReady::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The screen is only asserted here; the click itself works on the settings alone.
    DK_ASSERT(multiplayercontrols::Screen() != nullptr);
    CMultiplayerSettings* pSettings = multiplayercontrols::Settings();
    if (pSettings == nullptr)
        return;
    const int32_t nSlot = static_cast<int32_t>(m_nID);
    // The new state is the opposite of what the settings hold, not of what the toggle shows: a
    // stored 0 sends true, anything else sends false. A toggle that has not been refreshed yet
    // therefore cannot send an outdated value.
    pSettings->SetCharacterReady(nSlot, pSettings->GetCharacterReady(nSlot) == 0, TRUE);
}

// Adds a fifth frame, for a toggle that is inactive but selected. The five numbers have the same
// type, so swapping two arguments still compiles and shows up only as a wrong picture.
CUIControlButtonMultiPlayerStateToggle::CUIControlButtonMultiPlayerStateToggle(
    CUILayoutPanel* pPanel, const uint8_t* pRecord, uint16_t nPressed, uint16_t nDisabled, uint16_t nSelected,
    uint16_t nUnselected, uint16_t nDisabledSelected)
    : CUIControlToggleButton(pPanel, pRecord, MouseLeft, FALSE), m_nDisabledSelectedFrame(nDisabledSelected)
{
    m_nPressedFrame = nPressed;
    m_nDisabledFrame = nDisabled;
    m_nSelectedFrame = nSelected;
    m_nUnselectedFrame = nUnselected;
}

// An inactive toggle still shows whether it is selected, so a player
// without the right to change the values reads them.
void CUIControlButtonMultiPlayerStateToggle::Render(BOOL bForce)
{
    // While the button is pressed the frame is left alone; choosing one here would replace the
    // pressed picture with that of the resting state.
    if (!m_bPressed) {
        uint16_t nFrame;
        if (m_bActive)
            nFrame = m_bSelected ? m_nSelectedFrame : m_nUnselectedFrame;
        else
            nFrame = m_bSelected ? m_nDisabledSelectedFrame : m_nDisabledFrame;
        // With the frames 2, 0, 3, 1, 4 an active toggle shows 3 when selected and 1 when not, an
        // inactive one 4 or 0.
        m_cellImage.SetFrame(static_cast<int16_t>(nFrame));
    }
    // Calls the push button's Render directly and passes over that of CUIControlToggleButton, so
    // no frame choice made there can replace the one above.
    CUIControlPushButton::Render(bForce);
}

CUIControlButtonMultiPlayerPermission::CUIControlButtonMultiPlayerPermission(CUILayoutPanel* pPanel,
                                                                             const uint8_t* pRecord)
    : CUIControlButtonMultiPlayerStateToggle(pPanel, pRecord, 2, 0, 3, 1, 4)
{
}

void CUIControlButtonMultiPlayerPermission::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The toggle's own click handling is not called and m_bSelected is not changed here, so the
    // screen receives the state shown up to the click, not the wanted one.
    if (CVtxScreenMultiPlayer* pScreen = multiplayercontrols::Screen())
        pScreen->OnPermissionToggle(m_nID, m_bSelected);
}

CUIControlButtonMultiPlayerFlagA::CUIControlButtonMultiPlayerFlagA(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlButtonMultiPlayerStateToggle(pPanel, pRecord, 2, 0, 3, 1, 4)
{
}

void CUIControlButtonMultiPlayerFlagA::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    DK_ASSERT(multiplayercontrols::Screen() != nullptr);
    // The value is derived from the shown state: a selected toggle sends 0, an unselected one 1.
    // It relies on the display being up to date, unlike the ready toggle, which asks the settings.
    // The toggle does not flip itself here.
    if (CMultiplayerSettings* pSettings = multiplayercontrols::Settings())
        pSettings->SetSessionFlagA(m_bSelected ? 0 : 1, TRUE);
}

// The frame order differs from that of the other state toggles: at rest 0 when unselected and 3
// when selected, 1 while pressed, 2 and 4 when inactive.
CUIControlButtonMultiPlayerImport::CUIControlButtonMultiPlayerImport(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlButtonMultiPlayerStateToggle(pPanel, pRecord, 1, 2, 3, 0, 4)
{
}

void CUIControlButtonMultiPlayerImport::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The toggle leaves its own selection untouched. The screen gets the panel together with the
    // id, so it can find the clicked control and its neighbours and set them itself.
    if (CVtxScreenMultiPlayer* pScreen = multiplayercontrols::Screen())
        pScreen->OnImportChoice(m_pPanel, m_nID);
}

CUIControlButtonMultiPlayerRestrictStores::CUIControlButtonMultiPlayerRestrictStores(CUILayoutPanel* pPanel,
                                                                                     const uint8_t* pRecord)
    : CUIControlButtonMultiPlayerStateToggle(pPanel, pRecord, 2, 0, 3, 1, 4)
{
}

void CUIControlButtonMultiPlayerRestrictStores::OnLButtonClick(int32_t x, int32_t y)
{
    // The only toggle here that runs the base class's click handling, which is why the coordinates
    // are kept. It has to come first, so that OnRestrictStores finds the control as the click left
    // it.
    CUIControlToggleButton::OnLButtonClick(x, y);
    if (CVtxScreenMultiPlayer* pScreen = multiplayercontrols::Screen())
        pScreen->OnRestrictStores(m_pPanel, m_nID);
}

// ---- The chat entry -----------------------------------------------------------------------

CUIControlEditMultiPlayerChat::CUIControlEditMultiPlayerChat(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextEntry(pPanel, pRecord, FALSE)
{
}

CUIControlEditMultiPlayerChat::~CUIControlEditMultiPlayerChat() = default;

// Goes to the message layer through the application object and not through Screen(), so the entry
// does not depend on the multiplayer screen and can serve another one.
void CUIControlEditMultiPlayerChat::OnTextEntered(CString sText)
{
    DK_ASSERT(g_pKelvorDravek != nullptr);
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->GetMessageLayer()->SendChatLine(sText);
    // The entry is emptied in every case, even when there was no application object to send the
    // line through, so the text is not kept for another try.
    SetText(CString());
}

// ---- The factory's labels -------------------------------------------------------------------

CUIControl* CVtxScreenMultiPlayer::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                                       uint32_t nAvailable)
{
    // Ties each layout label to one control class. A new control needs its class, a label and a
    // case here; without the case its label ends in the default. The available size is not
    // examined here but handed to MakeSized with the record.
    switch (nLabel) {
    case LabelReady: return MakeSized<CUIControlButtonMultiPlayerReady>(nAvailable, pPanel, pRecord);
    case LabelPortrait: return MakeSized<CUIControlButtonMultiPlayerPortrait>(nAvailable, pPanel, pRecord);
    case LabelPlayer: return MakeSized<CUIControlButtonMultiPlayerPlayer>(nAvailable, pPanel, pRecord);
    case LabelCharacter: return MakeSized<CUIControlButtonMultiPlayerCharacter>(nAvailable, pPanel, pRecord);
    // The one entry here that makes a text entry and not a button.
    case LabelChatEntry: return MakeSized<CUIControlEditMultiPlayerChat>(nAvailable, pPanel, pRecord);
    case LabelDone: return MakeSized<CUIControlButtonMultiPlayerDone>(nAvailable, pPanel, pRecord);
    case LabelPermissions: return MakeSized<CUIControlButtonMultiPlayerPermissions>(nAvailable, pPanel, pRecord);
    case LabelOptions: return MakeSized<CUIControlButtonMultiPlayerOptions>(nAvailable, pPanel, pRecord);
    case LabelLeave: return MakeSized<CUIControlButtonMultiPlayerLeave>(nAvailable, pPanel, pRecord);
    case LabelPartySetup: return MakeSized<CUIControlButtonMultiPlayerPartySetup>(nAvailable, pPanel, pRecord);
    case LabelKick: return MakeSized<CUIControlButtonMultiPlayerKick>(nAvailable, pPanel, pRecord);
    case LabelPermission: return MakeSized<CUIControlButtonMultiPlayerPermission>(nAvailable, pPanel, pRecord);
    // Uses the same frames as the permission and store toggles, yet needs a class of its own
    // because the click handlers differ.
    case LabelFlagA: return MakeSized<CUIControlButtonMultiPlayerFlagA>(nAvailable, pPanel, pRecord);
    case LabelAccept: return MakeSized<CUIControlButtonMultiPlayerAccept>(nAvailable, pPanel, pRecord);
    case LabelCancel: return MakeSized<CUIControlButtonMultiPlayerCancel>(nAvailable, pPanel, pRecord);
    case LabelImport: return MakeSized<CUIControlButtonMultiPlayerImport>(nAvailable, pPanel, pRecord);
    case LabelRestrictStores:
        return MakeSized<CUIControlButtonMultiPlayerRestrictStores>(nAvailable, pPanel, pRecord);
    case LabelCreate: return MakeSized<CUIControlButtonMultiPlayerCreate>(nAvailable, pPanel, pRecord);
    case LabelDelete: return MakeSized<CUIControlButtonMultiPlayerDelete>(nAvailable, pPanel, pRecord);
    case LabelChoosePlayer: return MakeSized<CUIControlButtonMultiPlayerChoosePlayer>(nAvailable, pPanel, pRecord);
    case LabelMessage: return MakeSized<CUIControlButtonMultiPlayerMessage>(nAvailable, pPanel, pRecord);
    case LabelSummaryDone: return MakeSized<CUIControlButtonMultiPlayerSummaryDone>(nAvailable, pPanel, pRecord);
    // An unknown label creates nothing and is not asserted, so the caller has to expect null.
    default: return nullptr;
    }
}
