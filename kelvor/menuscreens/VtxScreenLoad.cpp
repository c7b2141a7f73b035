/*
 * Shows the saved games as rows of a scrolling list and loads or deletes the one the player picks.
 * CreateLayoutControl builds the controls, which find the screen through the application object
 * and turn their ids into row numbers; the screen adds the list's top slot to a row to get a save.
 * SetMode comes before the screen is shown, because it scans the saves and sets m_entryMode, which
 * decides where loading and Cancel lead. Deleting passes through a popup: OnDeleteButtonClick
 * records the slot, message and labels, OpenPopup shows them, and OnMessageButtonClick acts on the
 * answer. Popup changes and rescans after a failed load or a deletion run under the panel
 * manager's lock.
 */
#include "menuscreens/VtxScreenLoad.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "message/CMultiplayerSettings.h"
#include "resource/DkTlkTbl.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "menuscreens/VtxScreenStart.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "sound/DkSound.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "ui/controls/UIControlButtons.h"
#include "video/DkVideo.h"

// The screen's constants and helpers.
namespace loadscreen {

// Windows virtual-key codes of letters equal their upper-case ASCII codes, so 'D' and 'C' can
// stand in the key map beside the VK_ constants.
constexpr BYTE kKeyDelete = 'D';
constexpr BYTE kKeyCancel = 'C';
// Song 1 is queued after the current song with transition 2.
constexpr int kLoadSong = 1;
constexpr int kLoadSongTransition = 2;
// The signals of a character slot after a session game was loaded.
constexpr uint8_t kSignalCharacterHeld = 11;
constexpr uint8_t kSignalCharacterEmpty = 12;
constexpr int32_t kCharacterSlots = 6;

// Null while there is no application object, so the controls test the result before they use it.
CVtxScreenLoad* TheLoadScreen()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenLoad : nullptr;
}

// Without a game object the answer is FALSE, so callers need no null test of their own.
BOOL LoadScreenInSession()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive();
}

} // namespace loadscreen

using namespace loadscreen;

// ---- The screen's controls ----------------------------------------------------------------

// A row's picture (ids 1 to 4): draws the row's screenshot; a double click
// loads the row's save.
class CUIControlButtonLoadScreenshot : public CUIControlPushButton {
public:
    CUIControlButtonLoadScreenshot(CUILayoutPanel* pPanel, const uint8_t* pRecord)
        : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
    {
    }
    void OnLButtonDoubleClick(int32_t, int32_t) override
    {
        // Id 1 is row 0, so a double click on the control with id 3 loads row 2.
        if (CVtxScreenLoad* pScreen = TheLoadScreen())
            pScreen->OnLoadButtonClick(static_cast<int32_t>(m_nID) - 1);
    }
    void Render(BOOL bForce) override
    {
        if (!BeginRender(bForce))
            return;
        CVtxScreenLoad* pScreen = TheLoadScreen();
        if (pScreen == nullptr || m_pPanel == nullptr)
            return;
        // The clip's upper left corner is also the drawing position, so the picture starts exactly
        // where its visible area does.
        const RECT rClip = CSaveGameSlotList::GetPictureClip(*this, FALSE);
        pScreen->DrawScreenshot(static_cast<int32_t>(m_nID) - 1, rClip.left, rClip.top, rClip);
    }
};

// The list's scroll bar (id 13).
class CUIControlScrollerLoad : public CUIControlScroller {
public:
    using CUIControlScroller::CUIControlScroller;
    // The position goes to the list along with the travel, as the position alone does not say how
    // far down the list the knob is. Unlike Step, this refreshes the rows without asking whether
    // the list moved.
    void OnKnobMoved() override
    {
        if (CVtxScreenLoad* pScreen = TheLoadScreen()) {
            pScreen->m_slotList.KnobMoved(m_nKnobPosition, m_nTravel);
            pScreen->UpdateSlots();
        }
    }
    // These four handlers differ just in the list method they pass on; Step holds the screen test
    // and the refresh for them.
    void ScrollUp() override { Step(&CSaveGameSlotList::LineUp); }
    void ScrollDown() override { Step(&CSaveGameSlotList::LineDown); }
    void PageUp() override { Step(&CSaveGameSlotList::PageUp); }
    void PageDown() override { Step(&CSaveGameSlotList::PageDown); }
    void StopScroll(uint8_t) override {}

private:
    // A line or page step refreshes the rows only when it moved the list.
    void Step(BOOL (CSaveGameSlotList::*pfnStep)())
    {
        CVtxScreenLoad* pScreen = TheLoadScreen();
        // The screen test must stand first, since the step is called on that screen's list. A step
        // that returns FALSE, for instance at an end of the list, leaves the rows alone.
        if (pScreen != nullptr && (pScreen->m_slotList.*pfnStep)())
            pScreen->UpdateSlots();
    }
};

// A row's Load button (ids 14 to 17).
class CUIControlButtonLoadLoad : public CUIControlPushButton {
public:
    CUIControlButtonLoadLoad(CUILayoutPanel* pPanel, const uint8_t* pRecord)
        : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
    {
        // The label is fixed when the control is built; the confirmation's buttons instead get
        // theirs in InitMessagePanel.
        SetText(CGameScreen::FetchString(CVtxScreenLoad::kLoadRef));
    }
    void OnLButtonClick(int32_t, int32_t) override
    {
        // Ids 14 to 17 become rows 0 to 3.
        if (CVtxScreenLoad* pScreen = TheLoadScreen())
            pScreen->OnLoadButtonClick(static_cast<int32_t>(m_nID) - 14);
    }
};

// A row's Delete button (ids 18 to 21).
class CUIControlButtonLoadDelete : public CUIControlPushButton {
public:
    CUIControlButtonLoadDelete(CUILayoutPanel* pPanel, const uint8_t* pRecord)
        : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
    {
        SetText(CGameScreen::FetchString(CVtxScreenLoad::kDeleteRef));
    }
    void OnLButtonClick(int32_t, int32_t) override
    {
        // Ids 18 to 21 become rows 0 to 3.
        if (CVtxScreenLoad* pScreen = TheLoadScreen())
            pScreen->OnDeleteButtonClick(static_cast<int32_t>(m_nID) - 18);
    }
};

// A row's portrait k (ids 22 + 6 row + k): draws it; no click.
class CUIControlButtonLoadPortrait : public CUIControlPushButton {
public:
    CUIControlButtonLoadPortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord)
        : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
    {
    }
    void Render(BOOL bForce) override
    {
        if (!BeginRender(bForce))
            return;
        CVtxScreenLoad* pScreen = TheLoadScreen();
        if (pScreen == nullptr || m_pPanel == nullptr)
            return;
        // Portraits are numbered row by row, six to a row: id 35 gives n = 13, which is portrait
        // 13 % 6 = 1 of row 13 / 6 = 2.
        const int32_t n = static_cast<int32_t>(m_nID) - 22;
        const RECT rClip = CSaveGameSlotList::GetPictureClip(*this, TRUE);
        pScreen->DrawPortrait(n % 6, n / 6, rClip.left, rClip.top, rClip);
    }
};

// Cancel (id 46).
class CUIControlButtonLoadCancel : public CUIControlPushButton {
public:
    CUIControlButtonLoadCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord)
        : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
    {
        SetText(CGameScreen::FetchString(CVtxScreenLoad::kCancelRef));
    }
    void OnLButtonClick(int32_t, int32_t) override
    {
        if (CVtxScreenLoad* pScreen = TheLoadScreen())
            pScreen->OnCancelButtonClick();
    }
};

// The confirmation's buttons (ids 1 and 2 of panel 1); their labels are set
// when the popup opens.
class CUIControlButtonLoadPopup : public CUIControlPushButton {
public:
    CUIControlButtonLoadPopup(CUILayoutPanel* pPanel, const uint8_t* pRecord)
        : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
    {
    }
    void OnLButtonClick(int32_t, int32_t) override
    {
        // Id 1 becomes answer 0, which deletes, and id 2 becomes answer 1, which just closes the
        // question.
        if (CVtxScreenLoad* pScreen = TheLoadScreen())
            pScreen->OnMessageButtonClick(static_cast<int32_t>(m_nID) - 1);
    }
};

CVtxScreenLoad::CVtxScreenLoad()
{
    SelectVideoMode(0);
    // Paired by index with the array below, so a new key needs an entry in both and a larger
    // KeyCount. The order matters too: OnKeysPressed handles a tick's keys in key map order.
    const BYTE keys[KeyCount] = {VK_SNAPSHOT, VK_RETURN, VK_ESCAPE, VK_TAB, kKeyDelete, kKeyCancel};
    const BYTE delays[KeyCount] = {255, 255, 255, 255, 0, 0};
    for (int32_t i = 0; i < KeyCount; ++i)
        m_keyMap[i] = CKeyInfo(keys[i], delays[i], 0);
}

CVtxScreenLoad::~CVtxScreenLoad()
{
    // The destructor's body runs before any member is destroyed, so the slot list, the popup stack
    // and the panels still exist here.
    FreeSlots();
    m_popupStack.RemoveAll();
}

// ---- Screen operations --------------------------------------------------------------------

// The layout's panels and controls are checked when the screen is first
// shown (UpdateSlots asserts them): the frame starts every screen, shown or
// not.
void CVtxScreenLoad::OnStartup()
{
    m_manager.fInit(this, CResourceName("GUILOAD"));
    if (CUILayoutPanel* pPopup = m_manager.GetPanel(kMessagePanel))
        pPopup->SetEnabled(FALSE);
    // A long name stays on one line.
    CUILayoutPanel* pMain = m_manager.GetPanel(0);
    // The test of pMain in the loop condition skips the loop when the layout has no main panel.
    for (uint32_t r = 0; pMain != nullptr && r < static_cast<uint32_t>(CSaveGameSlotList::kVisibleRows); ++r) {
        // The cast gives null for a missing control or one that is no caption, and that row is
        // passed over. Clearing one bit keeps the caption's other flags.
        if (auto* pName = dynamic_cast<CUIControlCaption*>(pMain->GetControl(CSaveGameSlotList::kNameCaptionId + r)))
            pName->m_wFlags = static_cast<uint16_t>(pName->m_wFlags & ~CAPTION_MULTILINE);
    }
}

void CVtxScreenLoad::OnShutdown()
{
    m_manager.Uninit();
}

void CVtxScreenLoad::OnActivate()
{
    auto colour = [](CUIControlPushButton* pButton) {
        // The test after the assertion keeps a missing button from being dereferenced if execution
        // goes on past it.
        DK_ASSERT(pButton != nullptr);
        if (pButton != nullptr)
            pButton->m_font.SetColors(kButtonTextColor, kButtonTextShade);
    };
    colour(GetButton(0, kCancelId));
    // The Load ids 14 to 17 and the Delete ids 18 to 21 adjoin, so one loop covers both groups.
    for (uint32_t id = CSaveGameSlotList::kActionId; id < CSaveGameSlotList::kDeleteId + 4; ++id)
        colour(GetButton(0, id));
    colour(GetButton(kMessagePanel, 1));
    colour(GetButton(kMessagePanel, 2));
    // The rows are filled before everything is marked for redrawing, so the first frame shows the
    // current list.
    UpdateSlots();
    UpdateCursor();
    m_manager.InvalidateAll();
    // Entry modes 2 and 3 leave the music as it is.
    if ((m_entryMode == 0 || m_entryMode == 1) && g_pDravek != nullptr)
        g_pDravek->m_audioMixer.StartSong(kLoadSong, kLoadSongTransition);
}

void CVtxScreenLoad::OnDeactivate()
{
    // OpenPopup and ClosePopup call this as well, so a control holding the keyboard loses it
    // whenever a popup opens or closes, not just when the screen goes.
    m_manager.EndKeyboardCapture();
}

void CVtxScreenLoad::OnMouseMove(LONG x, LONG y)
{
    m_manager.OnMouseMove(x, y);
}

void CVtxScreenLoad::OnLButtonDblClk(LONG x, LONG y)
{
    m_manager.OnLButtonDblClk(x, y);
}

void CVtxScreenLoad::OnLButtonDown(LONG x, LONG y)
{
    // The cursor is told first, so its state is already right while the manager's handlers run.
    // The other three button handlers keep the same order.
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnLButtonDown(x, y);
}

void CVtxScreenLoad::OnLButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnLButtonUp(x, y);
}

void CVtxScreenLoad::OnRButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnRButtonDown(x, y);
}

void CVtxScreenLoad::OnRButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnRButtonUp(x, y);
}

// The keys of one tick in the order of the key map. Esc is handled before
// the control holding the keyboard sees it; a shortcut that clicks a button
// ends the tick's keys.
void CVtxScreenLoad::OnKeysPressed(SHORT nKeys)
{
    // The second bound keeps a larger nKeys from indexing beyond the KeyCount entries.
    for (SHORT i = 0; i < nKeys && i < KeyCount; ++i) {
        const BYTE nKey = m_keyBuffer[i];
        if (nKey == VK_ESCAPE) {
            // With the question open, Esc closes it and deletes nothing; otherwise it acts as
            // Cancel and leaves the screen.
            if (!m_popupStack.IsEmpty()) {
                CSingleLock lock(&m_manager.m_critSect, TRUE);
                ClosePopup();
            } else {
                OnCancelButtonClick();
            }
            continue;
        }
        // A key the manager uses goes no further, so the shortcuts below get just what no control
        // took.
        if (m_manager.OnKeyDown(nKey))
            continue;
        if (nKey == VK_TAB) {
            m_manager.ForceTooltip();
            continue;
        }
        if (nKey == VK_SNAPSHOT) {
            if (m_videoMode != nullptr)
                m_videoMode->RequestScreenshot();
            continue;
        }
        CUIControlPushButton* pButton = nullptr;
        if (m_popupStack.IsEmpty()) {
            // With no popup open, C is the one shortcut. D has no effect, since a deletion needs a
            // row and the key names none.
            if (nKey == kKeyCancel)
                pButton = GetButton(0, kCancelId);
        } else if (m_popupStack.GetTail() == m_manager.GetPanel(kMessagePanel)) {
            // Enter gives the same answer as D: it confirms the deletion.
            if (nKey == VK_RETURN || nKey == kKeyDelete)
                pButton = GetButton(kMessagePanel, 1);
            else if (nKey == kKeyCancel)
                pButton = GetButton(kMessagePanel, 2);
        }
        if (pButton != nullptr) {
            // The click handlers ignore the coordinates. Returning matters because a click can
            // change what the next key means: with D and C in one tick, D deletes and closes the
            // question, and C would then find no popup and cancel the whole screen.
            pButton->OnLButtonClick(0, 0);
            return;
        }
    }
}

void CVtxScreenLoad::UpdateAsync()
{
    CGameMessageLayer* pLayer = g_pKelvorDravek != nullptr ? g_pKelvorDravek->GetMessageLayer() : nullptr;
    // In modes 1 and 3 MakePlayersVisible is called on each tick, before the layer is tested, and
    // the settings are sent just on the ticks when it returns true.
    if ((m_entryMode == 1 || m_entryMode == 3) && g_pDravek != nullptr && g_pDravek->m_network.MakePlayersVisible()
        && pLayer != nullptr)
        pLayer->SendMultiplayerSettings(CString());
    UpdateCursor();
    m_manager.UpdateHoverTime();
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->UpdatePointer(m_videoMode);
    CVtxGame* pGame = Game();
    // The test of optionB limits the call to ticks on which it is still 0. OnCancelButtonClick
    // sets the flag back to 0 before it leaves the session.
    if (LoadScreenInSession() && pGame != nullptr && pGame->GetMultiplayerSettings()->optionB == 0)
        pGame->GetMultiplayerSettings()->SetSessionFlagB(1);
}

void CVtxScreenLoad::Render()
{
    if (CVtxGame* pGame = Game())
        pGame->DestroyDisposableItems();
    m_manager.Render();
    if (m_videoMode != nullptr)
        m_videoMode->Present();
}

void CVtxScreenLoad::OnLeave()
{
    // A popup must not stay open on a screen that is no longer shown. Testing first means that
    // leaving without one does not take the lock.
    if (m_popupStack.IsEmpty())
        return;
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    ClosePopup();
}

// ---- The slot list ----------------------------------------------------------------------

void CVtxScreenLoad::SetMode(int32_t nMode)
{
    // Modes 0 and 2 lead to the world screen after a load and to the start screen on Cancel. Modes
    // 1 and 3 lead to the multiplayer screen after a load, and Cancel leaves the session; in mode
    // 3 the host also keeps its controllers across the load and sends the character records.
    m_entryMode = nMode;
    m_slotList.ScanAndShowLast();
}

void CVtxScreenLoad::DrawScreenshot(int32_t nRow, int32_t x, int32_t y, const RECT& rClip)
{
    DK_ASSERT(nRow >= 0 && nRow < CSaveGameSlotList::kVisibleRows);
    // Rows count from the top of the visible part: with top slot 5, row 2 draws slot 7.
    m_slotList.DrawScreenshot(m_slotList.GetTopSlot() + nRow, x, y, rClip);
}

void CVtxScreenLoad::DrawPortrait(int32_t nPortrait, int32_t nRow, int32_t x, int32_t y, const RECT& rClip)
{
    DK_ASSERT(nRow >= 0 && nRow < CSaveGameSlotList::kVisibleRows);
    m_slotList.DrawPortrait(nPortrait, m_slotList.GetTopSlot() + nRow, x, y, rClip);
}

// ---- Loading, deleting, leaving -----------------------------------------------------------

void CVtxScreenLoad::OnLoadButtonClick(int32_t nRow)
{
    DK_ASSERT(nRow >= 0 && nRow < CSaveGameSlotList::kVisibleRows);
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    // A row past the end of the list still has its controls, so a click there must end here.
    if (pGame == nullptr || !IsSlotInList(nRow))
        return;
    // A copy of the name, so it does not depend on the slot list while the load runs.
    const CString sFolder = m_slotList.GetSlot(m_slotList.GetTopSlot() + nRow)->folderName;
    // Its game file may have gone since the scan.
    if (!pGame->IsSaveFolder(sFolder))
        return;
    // The running game is destroyed only after the folder test above, so a save that has vanished
    // does not cost the player the current game.
    if (pGame->m_gameInProgress.load() != 0)
        pGame->DestroyGame(FALSE, FALSE);
    // LoadGame is passed two flags and no folder, so the save has to be named here first.
    pGame->m_currentSaveName = sFolder;

    m_loading = 1;
    BOOL bLoaded = FALSE;
    CMultiplayerSettings* pSettings = pGame->GetMultiplayerSettings();
    if (m_entryMode == 3 && g_pDravek != nullptr && g_pDravek->m_network.IsHost()) {
        // The controllers are put aside before the load and restored right after it, whether or
        // not it succeeded.
        pSettings->SaveControllers(g_pDravek->m_network.GetLocalPlayerId());
        bLoaded = pGame->LoadGame(TRUE, FALSE);
        pSettings->RestoreControllers();
    } else {
        bLoaded = pGame->LoadGame(TRUE, FALSE);
    }
    m_loading = 0;

    // A damaged save leaves no game: the screen stays, with its list read
    // again, and Cancel still leads where the entry mode says.
    if (!bLoaded) {
        // One lock spans the scan and the refresh, so no frame is drawn with rows that still
        // describe the old list.
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        ScanSaveFolders();
        UpdateSlots();
        return;
    }
    // The slots are dropped because the screen is about to be left; SetMode scans again before the
    // next use.
    ClearSlots();
    ContinueAfterLoad();
}

void CVtxScreenLoad::ContinueAfterLoad()
{
    CVtxGame* pGame = Game();
    CKelvorDravek* pApp = g_pKelvorDravek;
    switch (m_entryMode) {
    case 0:
    case 2:
        SelectScreen(pApp->m_pScreenWorld);
        return;
    case 3:
        // In mode 3 the host sends the character records first, then continues exactly as in mode
        // 1.
        if (pApp->m_network.IsHost())
            pApp->GetMessageLayer()->SendCharacterRecords(1, 0, 0);
        [[fallthrough]];
    case 1: {
        CMultiplayerSettings* pSettings = pGame->GetMultiplayerSettings();
        pSettings->SetSessionFlagC(1);
        pGame->m_remoteObjectArray.ClearControlChanges();
        pGame->UpdateSettingsAreaName();
        for (int16_t nSlot = 0; nSlot < kCharacterSlots; ++nSlot) {
            // GetCharacterSlot gives -1 for an empty slot. With characters in slots 0 and 1, the
            // loop signals 11 for those two and 12 for slots 2 to 5.
            const uint8_t nSignal = pGame->GetCharacterSlot(nSlot) != -1 ? kSignalCharacterHeld : kSignalCharacterEmpty;
            pSettings->SignalCharacterStatus(nSlot, nSignal, TRUE, TRUE);
        }
        // The receivers empty their six character slots.
        pSettings->charactersCleared = 1;
        // Sent after the flag, the signals and charactersCleared are set, so the settings go out
        // in their final state.
        pApp->GetMessageLayer()->SendMultiplayerSettings(CString());
        pGame->ReadMultiplayerOptions();
        // The multiplayer screen gets its mode and is initialised before it is selected, so it is
        // ready when shown.
        pApp->m_pScreenMultiPlayer->m_entryMode = 1;
        pApp->m_pScreenMultiPlayer->InitMode(1);
        SelectScreen(pApp->m_pScreenMultiPlayer);
        return;
    }
    default:
        DK_ASSERT(FALSE);
    }
}

void CVtxScreenLoad::OnDeleteButtonClick(int32_t nRow)
{
    DK_ASSERT(nRow >= 0 && nRow < CSaveGameSlotList::kVisibleRows);
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    if (!IsSlotInList(nRow))
        return;
    DK_ASSERT(m_manager.GetPanel(0) != nullptr);
    // The slot is stored, not the row, so the answer still means this save whatever the top slot
    // is by then. With top slot 3, row 1 stores 4.
    m_selectedSlot = m_slotList.GetTopSlot() + nRow;
    // Message and labels must be set before OpenPopup, because InitMessagePanel reads them while
    // the popup is being opened.
    m_message = kDeleteQuestionRef;
    SetButtonStrref(0, kDeleteRef);
    SetButtonStrref(1, kCancelRef);
    OpenPopup(kMessagePanel);
}

void CVtxScreenLoad::OnMessageButtonClick(int32_t nButton)
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    DK_ASSERT(m_message == kDeleteQuestionRef);
    if (nButton == 0) {
        // A refresh made by ClosePopup still shows the old list, so the rows are updated again
        // after the scan. The deletion has to come before that scan, as m_selectedSlot is an index
        // into the list the question was asked about.
        ClosePopup();
        DeleteSave(m_selectedSlot);
        ScanSaveFolders();
        UpdateSlots();
    } else if (nButton == 1) {
        ClosePopup();
    }
}

void CVtxScreenLoad::DeleteSave(int32_t nSlot)
{
    // This removes the folder on disk and leaves the list unchanged; the caller must scan again
    // before the slots are used.
    CSaveGameSlot* pSlot = m_slotList.GetSlot(nSlot);
    DK_ASSERT(pSlot != nullptr && !pSlot->folderName.IsEmpty());
    CVtxGame* pGame = Game();
    if (pSlot != nullptr && pGame != nullptr)
        pGame->DeleteSaveFolder(pSlot->folderName);
}

void CVtxScreenLoad::OnCancelButtonClick()
{
    CKelvorDravek* pApp = g_pKelvorDravek;
    CVtxGame* pGame = Game();
    DK_ASSERT(pApp != nullptr && pGame != nullptr);
    if (pApp == nullptr || pGame == nullptr)
        return;
    CMultiplayerSettings* pSettings = pGame->GetMultiplayerSettings();
    switch (m_entryMode) {
    case 0:
    case 2:
        ClearSlots();
        // Cancel in modes 0 and 2 also ends a game still in progress before the start screen
        // appears.
        if (pGame->m_gameInProgress.load() != 0)
            pGame->DestroyGame(FALSE, FALSE);
        pApp->m_pScreenStart->SetMenuMode(1);
        SelectScreen(pApp->m_pScreenStart);
        return;
    case 1:
    case 3:
        if (LoadScreenInSession() && pSettings->optionB == 1) {
            pSettings->SetSessionFlagC(1);
            pSettings->SetSessionFlagB(0);
        }
        ClearSlots();
        if (LoadScreenInSession()) {
            pSettings->SetSessionFlagC(1);
            pSettings->SetSessionFlagB(0);
        }
        // The session flags above are changed before this call, while the session can still be
        // active.
        pApp->m_network.LeaveSession(TRUE);
        pApp->m_pScreenStart->SetMenuMode(0);
        SelectScreen(pApp->m_pScreenStart);
        pApp->m_pScreenStart->ShowStartPanels();
        return;
    default:
        DK_ASSERT(FALSE);
    }
}

// ---- Popups ---------------------------------------------------------------------------

CUIControlPushButton* CVtxScreenLoad::GetButton(uint32_t nPanel, uint32_t nId)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
    // Null when the panel or the control is missing or the control is no push button, since
    // dynamic_cast passes a null pointer through.
    return pPanel != nullptr ? dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(nId)) : nullptr;
}

CUILayoutPanel* CVtxScreenLoad::GetTopPopup()
{
    return m_popupStack.GetTop();
}

void CVtxScreenLoad::OpenPopup(uint32_t nPanel)
{
    OnDeactivate();
    // The first callback fills the panel's text and labels, the second marks it for redrawing.
    m_popupStack.Open(
        nPanel, [this](CUILayoutPanel* pPanel) { InitPopup(pPanel); },
        [this](CUILayoutPanel* pPanel) { UpdatePopup(pPanel); });
}

// Closing with none open does nothing.
void CVtxScreenLoad::ClosePopup()
{
    OnDeactivate();
    // The first callback redraws a popup that is now on top; the second refreshes the list's rows
    // for the main panel.
    m_popupStack.Close([this](CUILayoutPanel* pTop) { UpdatePopup(pTop); }, [this] { UpdateSlots(); });
}

void CVtxScreenLoad::InitPopup(CUILayoutPanel* pPanel)
{
    // The confirmation is the one popup this screen knows; another panel would need its own case
    // here and in UpdatePopup.
    DK_ASSERT(pPanel != nullptr && pPanel->m_nID == kMessagePanel);
    InitMessagePanel();
}

void CVtxScreenLoad::InitMessagePanel()
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(kMessagePanel);
    DK_ASSERT(pPanel != nullptr);
    // The label array has room for three, but the question uses two. Label i belongs to control i
    // + 1, because control 0 is the text area: label 0 goes to id 1 and label 1 to id 2.
    m_buttonCount = 2;
    CTalkEntry cEntry;
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.Fetch(m_message, cEntry);
    ShowMessageEntry(cEntry, dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(0)));
    for (int32_t i = 0; i < m_buttonCount; ++i) {
        CUIControlPushButton* pButton = GetButton(kMessagePanel, static_cast<uint32_t>(i + 1));
        DK_ASSERT(pButton != nullptr);
        pButton->SetText(FetchString(GetButtonStrref(i)));
    }
}

void CVtxScreenLoad::UpdatePopup(CUILayoutPanel* pPanel)
{
    DK_ASSERT(pPanel != nullptr && pPanel->m_nID == kMessagePanel);
    // A null rectangle stands for the whole panel.
    pPanel->InvalidateRect(nullptr);
}

void CVtxScreenLoad::SetButtonStrref(int32_t nButton, DWORD dwStrref)
{
    DK_ASSERT(nButton >= 0 && nButton < 3);
    // An index outside 0 to 2 changes nothing, and GetButtonStrref answers it with 0xFFFFFFFF.
    if (nButton >= 0 && nButton < 3)
        m_buttonStrrefs[nButton] = dwStrref;
}

DWORD CVtxScreenLoad::GetButtonStrref(int32_t nButton)
{
    DK_ASSERT(nButton >= 0 && nButton < 3);
    return nButton >= 0 && nButton < 3 ? m_buttonStrrefs[nButton] : 0xFFFFFFFF;
}

// ---- The control factory's labels ---------------------------------------------------------

CUIControl* CVtxScreenLoad::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    // The label picks the class, while the id in the record picks the row, so the two must agree
    // in the layout: a Load button with id 13 would compute row -1 and fail the assertion in
    // OnLoadButtonClick.
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlButtonLoadScreenshot>(nAvailable, pPanel, pRecord);
    case 2:
        return MakeSized<CUIControlScrollerLoad>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlButtonLoadLoad>(nAvailable, pPanel, pRecord);
    case 4:
        return MakeSized<CUIControlButtonLoadDelete>(nAvailable, pPanel, pRecord);
    case 5:
        return MakeSized<CUIControlButtonLoadPortrait>(nAvailable, pPanel, pRecord);
    case 6:
        return MakeSized<CUIControlButtonLoadCancel>(nAvailable, pPanel, pRecord);
    case 7:
        return MakeSized<CUIControlButtonLoadPopup>(nAvailable, pPanel, pRecord);
    default:
        return nullptr;
    }
}
