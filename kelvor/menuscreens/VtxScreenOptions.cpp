/*
 * Drives the in-game options menu: a main panel, with option panels and message panels opened over
 * it as a stack of popups. Input goes to the panel manager, whose controls call back into the
 * handlers here. An option panel edits the live options record, so a copy is pushed before it
 * opens; Done drops that copy and Cancel writes it back, which means copies and option popups must
 * come and go in step. A confirmation stores its number, message and button labels first, because
 * its panel is filled from them. The panels can be used only between OnGameStart and OnGameEnd.
 */
#include "menuscreens/VtxScreenOptions.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "network/DkNetwork.h"
#include "resource/DkTlkTbl.h"
#include "menuscreens/VtxScreenKeyMaps.h"
#include "menuscreens/VtxScreenLoad.h"
#include "menuscreens/VtxScreenMovies.h"
#include "menuscreens/VtxScreenOptionsPanels.h"
#include "menuscreens/VtxScreenSave.h"
#include "menuscreens/VtxScreenStart.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "sound/SoundObject.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"

#include <initializer_list>

// The layers build in unity batches: the helpers' names are the screen's own.
namespace optionsscreen {

constexpr const char* kLayoutName = "GUIOPT";

// The message panels' text area.
constexpr uint32_t kMessageAreaId = 3;

// String references of the confirmations and their buttons.
constexpr int32_t kStrDone = 28641;
constexpr int32_t kStrCancel = 4196;
constexpr int32_t kStrQuit = 2595;
constexpr int32_t kStrSaveFirst = 28645;
constexpr int32_t kStrLoad = 28648;
constexpr int32_t kStrQuitUnsaved = 39431;
constexpr int32_t kStrQuitOfferSave = 39430;
constexpr int32_t kStrQuitSaved = 20582;
constexpr int32_t kStrLoadOther = 39432;

// The colours the labels' fonts, and panel 9's Done and Cancel, take when a
// game starts.
constexpr COLORREF kLabelColor = 0x32C8C8;
// COLORREF packs its bytes as 0x00BBGGRR, so kLabelColor is red 200, green 200, blue 50, and this
// one is red 45, green 45, blue 30.
constexpr COLORREF kLabelSecondColor = 0x1E2D2D;
constexpr COLORREF kAutoPauseButtonColor = 0xFFFFFF;
constexpr COLORREF kAutoPauseButtonSecondColor = 0x8C2828;

// The load screen's entry modes from here: a single-player game, a session.
constexpr int32_t kLoadModeSingle = 2;
// Chosen by OpenLoadScreen when the network reports an active session.
constexpr int32_t kLoadModeSession = 3;

// The labels whose fonts receive the label colours, by panel (panel 1's
// label 12 keeps its own).
struct LabelRange {
    uint32_t nPanel;
    // Only refers to its numbers. The arrays behind the lists in kColoredLabels live as long as
    // that table; a list assigned here from a temporary would be left dangling.
    std::initializer_list<uint32_t> labels;
};
const LabelRange kColoredLabels[] = {
    {CVtxScreenOptions::GraphicsPanel, {10, 11, 13, 14, 15}},
    {CVtxScreenOptions::SoundPanel, {10, 11, 12, 13, 14, 15, 17, 19}},
    {CVtxScreenOptions::GamePanel, {13, 14, 15, 16, 17, 18, 20, 21, 23}},
    {CVtxScreenOptions::FeedbackPanel, {10, 11, 12, 13, 14, 15, 19, 21, 23}},
    {CVtxScreenOptions::AutoPausePanel, {9, 10, 11, 12, 13, 14, 15}},
};


// The panels that hold settings and have a saved copy of the record while they are open. A panel
// added here also needs its case in KeyButton and OnPopupCancel.
BOOL IsOptionPanel(uint32_t nPanel)
{
    switch (nPanel) {
    case CVtxScreenOptions::GraphicsPanel:
    case CVtxScreenOptions::SoundPanel:
    case CVtxScreenOptions::GamePanel:
    case CVtxScreenOptions::FeedbackPanel:
    case CVtxScreenOptions::AutoPausePanel:
        return TRUE;
    default:
        return FALSE;
    }
}

// Relies on the three message panels having consecutive ids, 2 to 4; InitMessagePanel counts on
// the same order.
BOOL IsMessagePanel(uint32_t nPanel)
{
    return nPanel >= CVtxScreenOptions::MessagePanel1 && nPanel <= CVtxScreenOptions::MessagePanel3;
}

// The buttons the message panel of a confirmation has.
int32_t ConfirmationButtons(int32_t nConfirmation)
{
    switch (nConfirmation) {
    case CVtxScreenOptions::ConfirmSaveRefused: return 1;
    case CVtxScreenOptions::ConfirmQuitOfferSave: return 3;
    case CVtxScreenOptions::ConfirmQuitNoSave:
    case CVtxScreenOptions::ConfirmQuitSaved:
    case CVtxScreenOptions::ConfirmLoad: return 2;
    // Also the answer for m_confirmation's initial -1: with a count of 0, no button number passes
    // the range check in OnMessageButtonClick.
    default: return 0;
    }
}

// Labels are coloured through here as well as buttons, so each control listed must be a
// CUIControlPushButton or derive from it. A missing control or another type is asserted and left
// unchanged.
void SetButtonColors(CUILayoutPanel* pPanel, uint32_t nControl, COLORREF nFirst, COLORREF nSecond)
{
    auto* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(nControl));
    DK_ASSERT(pButton != nullptr);
    if (pButton != nullptr)
        pButton->m_font.SetColors(nFirst, nSecond);
}

// Clicks a button of a panel by a shortcut key; FALSE when the panel has no
// such button.
BOOL ClickButton(CUILayoutPanel* pPanel, uint32_t nControl)
{
    // Runs the control's own virtual click handler, so a shortcut takes the same path as that
    // control's click and needs no second copy of the action. A null panel, a missing control and
    // a control of another type all count as no button.
    auto* pButton = pPanel != nullptr ? dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(nControl)) : nullptr;
    if (pButton == nullptr)
        return FALSE;
    pButton->OnLButtonClick(0, 0);
    return TRUE;
}

} // namespace optionsscreen

CVtxScreenOptions::CVtxScreenOptions()
{
    SelectVideoMode(0);
    // The whole table has to be filled, as GetKeyMapCount reports kKeyCount entries whatever was
    // written here.
    const int nFilled = FillCommonKeyTable(m_keyMap, kKeyCount);
    DK_ASSERT(nFilled == kKeyCount);
    (void)nFilled;
}

CVtxScreenOptions::~CVtxScreenOptions()
{
    // The list holds bare pointers and would free only its own nodes, so each copy is deleted
    // through PopOptions. Null means there is no record to restore.
    while (!m_savedOptions.IsEmpty())
        PopOptions(nullptr);
}

// ---- Screen operations -----------------------------------------------------------------

void CVtxScreenOptions::OnActivate()
{
    // Without a running game there are no panels, and both the refresh and the version text below
    // look them up.
    if (!m_manager.m_bLoaded)
        return;
    UpdateCursor();
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->SetCursor(0, FALSE);
    if (CUILayoutPanel* pTop = GetTopPopup())
        UpdatePopup(pTop->m_nID, FALSE);
    else
        ShowVersion();
    m_manager.InvalidateAll();
    // The key-binding screen may have changed the bindings.
    if (CVtxGame* pGame = Game())
        pGame->ReadKeyMap();
}

void CVtxScreenOptions::OnDeactivate()
{
    // OnDoneButtonClick does not write the options out; that happens here, once per deactivation,
    // however many panels were changed.
    if (CVtxGame* pGame = Game())
        pGame->WriteGameOptions();
}

void CVtxScreenOptions::OnGameStart()
{
    m_manager.fInit(this, CResourceName(optionsscreen::kLayoutName));
    if (!m_manager.m_bLoaded)
        return;
    // Whatever state the layout loads them in, the eight popup panels start disabled and only the
    // main panel is enabled.
    for (uint32_t nPanel : {MessagePanel1, MessagePanel2, MessagePanel3, GraphicsPanel, SoundPanel, GamePanel,
                            FeedbackPanel, AutoPausePanel})
        GetPanelOrAssert(nPanel)->SetEnabled(FALSE);
    GetPanelOrAssert(MainPanel)->SetEnabled(TRUE);
    for (const optionsscreen::LabelRange& range : optionsscreen::kColoredLabels) {
        CUILayoutPanel* pPanel = GetPanelOrAssert(range.nPanel);
        for (uint32_t nLabel : range.labels)
            optionsscreen::SetButtonColors(pPanel, nLabel, optionsscreen::kLabelColor,
                                           optionsscreen::kLabelSecondColor);
    }
    CUILayoutPanel* pAutoPause = GetPanelOrAssert(AutoPausePanel);
    // The numbers KeyButton returns for this panel, 16 for Done and 17 for Cancel; the two places
    // must agree.
    for (uint32_t nButton : {16u, 17u})
        optionsscreen::SetButtonColors(pAutoPause, nButton, optionsscreen::kAutoPauseButtonColor,
                                       optionsscreen::kAutoPauseButtonSecondColor);
}

// The panels go with the game, and with them the popup stack that points at
// them and the copies of the record their Cancel would have restored.
void CVtxScreenOptions::OnGameEnd()
{
    m_popups.RemoveAll();
    // A panel still open at this point is neither confirmed nor cancelled: its copy is freed and
    // the live record keeps the edits made so far.
    while (!m_savedOptions.IsEmpty())
        PopOptions(nullptr);
    m_manager.Uninit();
}

void CVtxScreenOptions::SetCtrlKey(BOOL bDown) { m_ctrlKey = bDown; }

// With a popup open, the controls under the pointer show their help; when
// none did, the panel's default help comes back, once.
void CVtxScreenOptions::OnMouseMove(LONG x, LONG y)
{
    CUILayoutPanel* pTop = GetTopPopup();
    if (pTop == nullptr) {
        m_manager.OnMouseMove(x, y);
        return;
    }
    // Serves as a signal within this one call: a control that shows its help while the manager
    // handles the move calls MarkHelpShown, which sets it to 1.
    m_helpSet = 0;
    m_manager.OnMouseMove(x, y);
    if (m_helpSet == 0 && m_defaultHelpShown == 0) {
        InitPopup(pTop->m_nID);
        // Has to follow InitPopup, which for an option panel ends in MarkHelpShown and so clears
        // this flag. When the pointer leaves a slider, the first move shows the default help and
        // sets 1; the next move finds 1 and does nothing.
        m_defaultHelpShown = 1;
    }
}

void CVtxScreenOptions::OnLButtonDblClk(LONG x, LONG y) { m_manager.OnLButtonDblClk(x, y); }

void CVtxScreenOptions::OnLButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnLButtonDown(x, y);
}

void CVtxScreenOptions::OnLButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnLButtonUp(x, y);
}

void CVtxScreenOptions::OnRButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnRButtonDown(x, y);
}

void CVtxScreenOptions::OnRButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnRButtonUp(x, y);
}

// The key buffer and the repeat buffer handed out below have this many entries too, and
// OnKeysPressed reads them by the same index: entry i of one belongs to entry i of the other.
SHORT CVtxScreenOptions::GetKeyMapCount() { return kKeyCount; }
CKeyInfo* CVtxScreenOptions::GetKeyMap() { return m_keyMap; }
BYTE* CVtxScreenOptions::GetKeyBuffer() { return m_keyBuffer; }
DWORD* CVtxScreenOptions::GetKeyRepeatBuffer() { return m_keyRepeat; }

// Each key goes to the control holding the keyboard first; then Tab, Enter,
// a fresh Esc and Print Screen act; then the letters choose a button of the
// main panel or of the top popup. A button clicked by a key ends the tick's
// keys.
void CVtxScreenOptions::OnKeysPressed(SHORT nKeys)
{
    // The count comes from the caller, so it is also held to the size of the two arrays.
    for (SHORT i = 0; i < nKeys && i < kKeyCount; ++i) {
        const BYTE nKey = m_keyBuffer[i];
        // A repeat count of 1 is a new press; any other value is treated as a key held down.
        const BOOL bFresh = m_keyRepeat[i] == 1;
        if (m_manager.OnKeyDown(nKey))
            continue;
        switch (nKey) {
        case VK_TAB:
            m_manager.ForceTooltip();
            break;
        case VK_RETURN:
            // With a popup open, Enter goes on to KeyButton, where it means Done. The two-button
            // and three-button message panels give it no button, so it does not answer their
            // questions.
            if (GetTopPopup() == nullptr) {
                SelectScreen(App().m_pScreenWorld);
                continue;
            }
            break;
        case VK_ESCAPE:
            // A repeated Esc skips this branch but still reaches KeyButton, which turns it into
            // Cancel on an option panel and button 0 on the main panel.
            if (bFresh) {
                if (GetTopPopup() != nullptr) {
                    OnPopupCancel();
                    continue;
                }
                SelectScreen(App().m_pScreenWorld);
            }
            break;
        case VK_SNAPSHOT: {
            CEngineScreen* pCurrent = g_pDravek != nullptr ? g_pDravek->GetCurrentScreen() : nullptr;
            if (pCurrent != nullptr && pCurrent->m_videoMode != nullptr)
                pCurrent->m_videoMode->RequestScreenshot();
            break;
        }
        default:
            break;
        }
        // Looked up again for each key, as an Esc earlier in the same batch may have closed a
        // popup and changed the panel the letters belong to.
        CUILayoutPanel* pTop = GetTopPopup();
        const uint32_t nPanel = pTop != nullptr ? pTop->m_nID : MainPanel;
        const int32_t nButton = KeyButton(nPanel, nKey, bFresh);
        // The click may have opened or closed a panel or switched screens, so the remaining keys
        // must not act on whatever is now on top.
        if (nButton >= 0 &&
            optionsscreen::ClickButton(m_manager.GetPanel(nPanel), static_cast<uint32_t>(nButton)))
            return;
    }
}

int32_t CVtxScreenOptions::KeyButton(uint32_t nPanel, BYTE nKey, BOOL bFresh)
{
    // Keys are Windows virtual-key codes, in which a letter has its upper-case ASCII value, with
    // or without Shift.
    const BOOL bEnterOrD = nKey == VK_RETURN || nKey == 'D';
    const BOOL bEscOrC = nKey == VK_ESCAPE || nKey == 'C';
    switch (nPanel) {
    case MainPanel:
        switch (nKey) {
        case VK_ESCAPE:
        case 'D':
        case 'R': return 0;
        case 'Q': return 1;
        case 'L': return 2;
        case 'S': return 3;
        case 'V': return 4;
        case 'A': return 5;
        case 'G': return 6;
        case 'K': return 7;
        // The numbers are those OnMenuButtonClick switches on. Number 8 has neither a key here nor
        // a case there.
        case 'M': return 9;
        default: return -1;
        }
    case GraphicsPanel:
    case SoundPanel:
    case FeedbackPanel:
        return bEnterOrD ? 7 : bEscOrC ? 8 : -1;
    case GamePanel:
        return bEnterOrD ? 10 : bEscOrC ? 11 : -1;
    case AutoPausePanel:
        return bEnterOrD ? 16 : bEscOrC ? 17 : -1;
    case MessagePanel1:
        return bEnterOrD ? 0 : -1;
    // This panel serves three confirmations, so the label stored by AskConfirmation, not the
    // panel, decides which letter counts.
    case MessagePanel2:
        // Button 0 answers the letter of its own label: Quit or Load.
        if ((nKey == 'Q' && bFresh && m_buttonLabels[0] == optionsscreen::kStrQuit) ||
            (nKey == 'L' && m_buttonLabels[0] == optionsscreen::kStrLoad))
            return 0;
        return bEscOrC ? 1 : -1;
    case MessagePanel3:
        if (nKey == 'S')
            return 0;
        // Q on the main panel is what raises the quit question. Without the test for a new press,
        // holding the key down would go on to answer it.
        if (nKey == 'Q' && bFresh)
            return 1;
        return bEscOrC ? 2 : -1;
    default:
        return -1;
    }
}

void CVtxScreenOptions::UpdateAsync()
{
    UpdateCursor();
    m_manager.UpdateHoverTime();
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->UpdatePointer(m_videoMode);
}

void CVtxScreenOptions::Render()
{
    if (CVtxGame* pGame = Game())
        pGame->DestroyDisposableItems();
    m_manager.Render();
    if (m_videoMode != nullptr)
        m_videoMode->Present();
}

// Leaving with popups open cancels them from the top down, so every option
// panel's copy of the record is restored.
void CVtxScreenOptions::OnLeave()
{
    // Ends only because each OnPopupCancel closes one popup, so every panel that can be opened
    // needs a case there.
    while (!m_popups.IsEmpty())
        OnPopupCancel();
}

// ---- Done, Cancel and the message buttons ---------------------------------------------------

void CVtxScreenOptions::OnDoneButtonClick()
{
    CUILayoutPanel* pTop = GetTopPopup();
    DK_ASSERT(pTop != nullptr);
    if (pTop == nullptr)
        return;
    const uint32_t nPanel = pTop->m_nID;
    // Both have their main answer on button 0, so Done is passed on as that button.
    if (nPanel == MessagePanel1 || nPanel == MessagePanel2) {
        OnMessageButtonClick(0);
        return;
    }
    // With three buttons there is no single answer that Done could stand for.
    if (nPanel == MessagePanel3)
        return;
    DK_ASSERT(optionsscreen::IsOptionPanel(nPanel));
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    // The software-blit toggles take effect only at Done, so Cancel has nothing to undo for them.
    if (nPanel == GraphicsPanel)
        ApplyBlitSettings();
    // The live record already holds the edits; only the copy kept for Cancel is dropped.
    PopOptions(nullptr);
    ClosePopup();
}

void CVtxScreenOptions::OnPopupCancel()
{
    CUILayoutPanel* pTop = GetTopPopup();
    DK_ASSERT(pTop != nullptr);
    if (pTop == nullptr)
        return;
    // Rendering runs on another thread under this lock, so no frame is drawn between restoring the
    // settings and closing the panel.
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    const uint32_t nPanel = pTop->m_nID;
    CVtxGame* pGame = Game();
    switch (nPanel) {
    case GraphicsPanel:
        // PopOptions reaches only the options record. The display mode keeps brightness and gamma
        // of its own, which are put back separately.
        RestoreCorrections();
        PopOptions(pGame != nullptr ? &pGame->m_options : nullptr);
        break;
    case SoundPanel: {
        // The mixer still has the cancelled volumes and switches: it gets the
        // restored ones.
        const CGameOptions cCancelled = pGame != nullptr ? pGame->m_options : CGameOptions();
        // The copy above has to be taken before this line overwrites the live record, because
        // ApplyRestoredSound needs the state before the restore as well as after it. With no game
        // the saved copy is still removed, which keeps the list in step with the popups.
        PopOptions(pGame != nullptr ? &pGame->m_options : nullptr);
        if (pGame != nullptr)
            ApplyRestoredSound(cCancelled);
        break;
    }
    case GamePanel:
    case FeedbackPanel:
    case AutoPausePanel:
        PopOptions(pGame != nullptr ? &pGame->m_options : nullptr);
        break;
    // No copy was pushed for a message panel, so there is none to pop.
    case MessagePanel1:
    case MessagePanel2:
    case MessagePanel3:
        break;
    // Returns with the popup still open; a panel that ended up here would keep OnLeave looping.
    default:
        DK_ASSERT(FALSE);
        return;
    }
    // Comes after the restore because closing refreshes the panel then on top, which should show
    // the restored values.
    ClosePopup();
}

// Takes the lock only while the panel closes: quitting, loading and saving
// switch screens and end the game without it.
void CVtxScreenOptions::OnMessageButtonClick(int32_t nButton)
{
    DK_ASSERT(nButton >= 0 && nButton < 3);
    DK_ASSERT(nButton < optionsscreen::ConfirmationButtons(m_confirmation));
    {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        ClosePopup();
    }
    // Closing the panel leaves m_confirmation as it was, so it can still be read. Cancel, button 1
    // of two or button 2 of three, matches no branch below and so does nothing more than close the
    // panel.
    switch (m_confirmation) {
    case ConfirmQuitNoSave:
    case ConfirmQuitSaved:
        if (nButton == 0)
            QuitToStartScreen();
        break;
    case ConfirmQuitOfferSave:
        if (nButton == 0)
            OpenSaveScreen(1);
        else if (nButton == 1)
            QuitToStartScreen();
        break;
    case ConfirmLoad:
        if (nButton == 0)
            OpenLoadScreen();
        break;
    default:
        break;
    }
}

// ---- The main panel ------------------------------------------------------------------------

void CVtxScreenOptions::OnMenuButtonClick(uint32_t nButton)
{
    // Held through every case below, screen switches included, so a case added here must not save
    // the game or wait for a drawn frame.
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    m_manager.EndCapture();
    CKelvorDravek& app = App();
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    // Passed to CanSaveGame for the reason of a refusal. Case 3 shows it as the message's string
    // reference; case 1 ignores it and uses a text of its own.
    DWORD dwReason = 0;
    switch (nButton) {
    case 0:
        SelectScreen(app.m_pScreenWorld);
        break;
    case 1:
        // Nothing has happened since the last save, load or start: no offer
        // to save.
        if (pGame->m_clock.m_gameTime > pGame->m_saveTimeWord) {
            if (pGame->CanSaveGame(dwReason, FALSE, FALSE))
                AskConfirmation(ConfirmQuitOfferSave, optionsscreen::kStrQuitOfferSave);
            else
                AskConfirmation(ConfirmQuitNoSave, optionsscreen::kStrQuitUnsaved);
        } else {
            // Equal times land here: with m_saveTimeWord at 5000, a clock of 5000 asks the plain
            // question, while 5001 goes to the save check.
            AskConfirmation(ConfirmQuitSaved, optionsscreen::kStrQuitSaved);
        }
        break;
    case 2:
        AskConfirmation(ConfirmLoad, optionsscreen::kStrLoadOther);
        break;
    case 3:
        if (pGame->CanSaveGame(dwReason, FALSE, FALSE))
            OpenSaveScreen(0);
        else
            AskConfirmation(ConfirmSaveRefused, static_cast<int32_t>(dwReason));
        break;
    case 4:
        SaveBlitSettings();
        // Copied before the panel opens: its controls write to the live record, and Cancel can
        // return only to what was copied.
        PushOptions(pGame->m_options);
        OpenPopup(GraphicsPanel);
        break;
    case 5:
        PushOptions(pGame->m_options);
        OpenPopup(SoundPanel);
        break;
    case 6:
        PushOptions(pGame->m_options);
        OpenPopup(GamePanel);
        break;
    case 7:
        DK_ASSERT(app.m_pScreenKeyMaps != nullptr);
        app.m_pScreenKeyMaps->LoadKeyMap();
        SelectScreen(app.m_pScreenKeyMaps);
        break;
    case 9:
        m_manager.EndCapture();
        DK_ASSERT(app.m_pScreenMovies != nullptr);
        app.m_pScreenMovies->SetupList(0);
        SelectScreen(app.m_pScreenMovies);
        break;
    default:
        DK_ASSERT(FALSE);
        break;
    }
}

void CVtxScreenOptions::AskConfirmation(int32_t nConfirmation, int32_t nMessage)
{
    // Cancel is the last button: three buttons give index 2 and two give 1. A single button gives
    // 0, which is Done's place, so no Cancel label is set further down.
    const int32_t nCancelButton = optionsscreen::ConfirmationButtons(nConfirmation) - 1;
    // This, the message and the labels must be stored before OpenPopup, which runs
    // InitMessagePanel and reads them.
    m_confirmation = nConfirmation;
    m_message = nMessage;
    uint32_t nPanel = MessagePanel2;
    switch (nConfirmation) {
    case ConfirmSaveRefused:
        nPanel = MessagePanel1;
        SetButtonStrref(0, optionsscreen::kStrDone);
        break;
    case ConfirmQuitOfferSave:
        nPanel = MessagePanel3;
        SetButtonStrref(0, optionsscreen::kStrSaveFirst);
        SetButtonStrref(1, optionsscreen::kStrQuit);
        break;
    case ConfirmLoad:
        SetButtonStrref(0, optionsscreen::kStrLoad);
        break;
    // Both quit questions without an offer to save come here and keep the two-button panel chosen
    // above.
    default:
        SetButtonStrref(0, optionsscreen::kStrQuit);
        break;
    }
    if (nCancelButton > 0)
        SetButtonStrref(nCancelButton, optionsscreen::kStrCancel);
    OpenPopup(nPanel);
}

// The main panel's save button passes mode 0, and saving from the quit question passes 1. The mode
// is set before the switch, so the screen has it when it is selected.
void CVtxScreenOptions::OpenSaveScreen(int32_t nMode)
{
    CKelvorDravek& app = App();
    DK_ASSERT(app.m_pScreenSave != nullptr);
    app.m_pScreenSave->SetMode(nMode);
    SelectScreen(app.m_pScreenSave);
}

// Runs after OnMessageButtonClick has released its lock. A single-player quit only switches
// screens and destroys the game; in a session, the session is left in between, while the game
// still exists.
void CVtxScreenOptions::QuitToStartScreen()
{
    CKelvorDravek& app = App();
    DK_ASSERT(app.m_pScreenStart != nullptr);
    app.m_pScreenStart->SetMenuMode(0);
    SelectScreen(app.m_pScreenStart);
    if (app.m_network.IsSessionActive()) {
        app.m_pScreenStart->ShowStartPanels();
        app.m_network.LeaveSession(TRUE);
        if (CGameMessageLayer* pLayer = app.GetMessageLayer())
            pLayer->m_bSessionClosing.store(0);
    }
    if (CVtxGame* pGame = Game())
        pGame->DestroyGame(TRUE, FALSE);
}

void CVtxScreenOptions::OpenLoadScreen()
{
    CKelvorDravek& app = App();
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    int32_t nMode = optionsscreen::kLoadModeSingle;
    if (app.m_network.IsSessionActive()) {
        nMode = optionsscreen::kLoadModeSession;
        CMultiplayerSettings* pSettings = pGame->GetMultiplayerSettings();
        if (pSettings->optionB == 0) {
            // The local player takes every party character before the party
            // goes.
            CGameMessageLayer* pLayer = app.GetMessageLayer();
            // Control is requested for each slot that has a character, -1 marking one without, and
            // a single SendControlChanges follows the loop.
            for (int16_t nSlot = 0; nSlot < CVtxGame::kCharacterSlotCount; ++nSlot) {
                const int32_t nId = pGame->GetCharacterId(nSlot);
                if (nId != -1)
                    pLayer->RequestControl(nId);
            }
            pLayer->SendControlChanges();
            pSettings->SetSessionFlagC(0);
            pSettings->SetSessionFlagB(1);
        }
    }
    // Has to come after the session branch, which reads the party and the settings from the game
    // destroyed here.
    pGame->DestroyGame(TRUE, FALSE);
    DK_ASSERT(app.m_pScreenLoad != nullptr);
    app.m_pScreenLoad->SetMode(nMode);
    SelectScreen(app.m_pScreenLoad);
}

// ---- The popup stack -----------------------------------------------------------------------

CUILayoutPanel* CVtxScreenOptions::GetTopPopup()
{
    return m_popups.GetTop();
}

void CVtxScreenOptions::OpenPopup(uint32_t nPanel)
{
    // Ends a press or drag in progress, so a control on the panel about to be covered does not go
    // on receiving it.
    m_manager.EndCapture();
    // The first callback sets the message or default help, the second refreshes the controls. TRUE
    // marks a real opening; ClosePopup and OnActivate pass FALSE for a panel that was already
    // open, such as the game panel when the feedback panel above it closes.
    m_popups.Open(
        nPanel, [this](CUILayoutPanel* pPanel) { InitPopup(pPanel->m_nID); },
        [this](CUILayoutPanel* pPanel) { UpdatePopup(pPanel->m_nID, TRUE); });
}

void CVtxScreenOptions::ClosePopup()
{
    m_manager.EndCapture();
    DK_ASSERT(!m_popups.IsEmpty());
    // The second callback serves the case where no popup is left and the main panel is showing
    // again.
    m_popups.Close([this](CUILayoutPanel* pTop) { UpdatePopup(pTop->m_nID, FALSE); }, [this] { ShowVersion(); });
}

void CVtxScreenOptions::InitPopup(uint32_t nPanel)
{
    // Message panels return without MarkHelpShown, so the flag OnMouseMove sets after refilling
    // one stays set and the text is not rebuilt on every move.
    if (optionsscreen::IsMessagePanel(nPanel)) {
        InitMessagePanel(nPanel);
        return;
    }
    DK_ASSERT(optionsscreen::IsOptionPanel(nPanel));
    ShowHelpText(nPanel, optionpanels::HelpArea(nPanel), optionpanels::DefaultHelp(nPanel));
    MarkHelpShown();
}

void CVtxScreenOptions::InitMessagePanel(uint32_t nPanel)
{
    // Derived from the panel id: 2 gives one button, 3 gives two and 4 gives three.
    // AskConfirmation must therefore choose the panel that fits ConfirmationButtons.
    m_buttonCount = static_cast<int32_t>(nPanel - MessagePanel1) + 1;
    CTalkEntry cEntry;
    App().m_cTlkTable.Fetch(static_cast<DWORD>(m_message), cEntry);
    CUILayoutPanel* pPanel = GetPanelOrAssert(nPanel);
    ShowMessageEntry(cEntry, dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(optionsscreen::kMessageAreaId)));
    // Buttons are controls 0 to 2 at most, which keeps them clear of the text area, control 3.
    for (int32_t i = 0; i < m_buttonCount; ++i) {
        auto* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(static_cast<uint32_t>(i)));
        DK_ASSERT(pButton != nullptr);
        if (pButton != nullptr)
            pButton->SetText(FetchString(static_cast<DWORD>(GetButtonStrref(i))));
    }
}

void CVtxScreenOptions::ShowVersion()
{
    SetLabelText(GetPanelOrAssert(MainPanel), kVersionCaption, "%s", kVersionText);
}

void CVtxScreenOptions::ShowHelpText(uint32_t nPanel, uint32_t nTextArea, int32_t nStrref)
{
    auto* pArea = dynamic_cast<CUIControlTextArea*>(GetPanelOrAssert(nPanel)->GetControl(nTextArea));
    DK_ASSERT(pArea != nullptr);
    if (pArea == nullptr)
        return;
    // Cleared first so that the new help replaces the old text instead of following it.
    pArea->RemoveAll();
    // The text goes in as an argument, not as the format, so a percent sign in it is shown as it
    // stands.
    DisplayText(pArea, "%s", static_cast<LPCSTR>(FetchString(static_cast<DWORD>(nStrref))));
}

void CVtxScreenOptions::MarkHelpShown()
{
    // The first flag tells the mouse move in progress that help was shown; clearing the second
    // lets the default help return once the pointer has left the control.
    m_helpSet = 1;
    m_defaultHelpShown = 0;
}

void CVtxScreenOptions::SetButtonStrref(int32_t nButton, int32_t nStrref)
{
    DK_ASSERT(nButton >= 0 && nButton < 3);
    if (nButton >= 0 && nButton < 3)
        m_buttonLabels[nButton] = nStrref;
}

int32_t CVtxScreenOptions::GetButtonStrref(int32_t nButton)
{
    DK_ASSERT(nButton >= 0 && nButton < 3);
    // An out-of-range button gives -1, the same value as a label that was never set.
    return nButton >= 0 && nButton < 3 ? m_buttonLabels[nButton] : -1;
}

// ---- The copies of the options record -------------------------------------------------------

void CVtxScreenOptions::PushOptions(const CGameOptions& cOptions)
{
    // Newest last, so nested panels unwind in reverse. If the game panel saved record A and the
    // feedback panel then saved B, cancelling feedback restores B and cancelling the game panel
    // restores A. After Done on feedback, a Cancel of the game panel still goes back to A and
    // undoes the feedback changes too.
    m_savedOptions.AddTail(new CGameOptions(cOptions));
}

void CVtxScreenOptions::PopOptions(CGameOptions* pDestination)
{
    // With nothing saved, the destination keeps its contents.
    if (m_savedOptions.IsEmpty())
        return;
    CGameOptions* pCopy = m_savedOptions.RemoveTail();
    if (pDestination != nullptr)
        *pDestination = *pCopy;
    delete pCopy;
}

// The display mode draws every frame with the corrections: they change under
// the lock the panels are drawn under (the caller holds it; it is taken
// again here, as the section is re-entrant).
void CVtxScreenOptions::RestoreCorrections()
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    CDisplayMode* pMode = g_pDravek != nullptr ? g_pDravek->m_display.GetCurrentDisplayMode() : nullptr;
    if (pMode != nullptr) {
        pMode->m_brightnessCorrection = static_cast<BYTE>(m_savedBrightness);
        pMode->m_gammaCorrection = static_cast<BYTE>(m_savedGamma);
    }
    // What is on screen was drawn with the old corrections, so every panel has to be drawn again.
    m_manager.InvalidateAll();
}

// The result is null when the panel is missing, and callers here use it without a test, so the id
// must exist in the loaded layout.
CUILayoutPanel* CVtxScreenOptions::GetPanelOrAssert(uint32_t nPanel)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
    DK_ASSERT(pPanel != nullptr);
    return pPanel;
}
