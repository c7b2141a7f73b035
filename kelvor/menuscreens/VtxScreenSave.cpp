/*
 * Runs the save-game screen: it lists the save slots, takes a name for the chosen one and writes
 * the game under it, or deletes a save after a confirmation. The small control classes turn their
 * id into a row or button number and forward the click to CVtxScreenSave, which they reach through
 * the application object. A save passes from OnSaveButtonClick through the name popup to
 * OnAcceptButtonClick and PerformSave. The chosen slot and the current message are kept in members
 * between the click that opens a popup and the one that answers it, so both must be set before
 * OpenPopup. Popup changes run under the panel manager's lock, which the accept step gives up
 * before the game is written.
 */
#include "menuscreens/VtxScreenSave.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "game/StoryNames.h"
#include "network/DkNetwork.h"
#include "resource/DkDimm.h"
#include "resource/DkTlkTbl.h"
#include "menuscreens/VtxScreenOptions.h"
#include "menuscreens/VtxScreenStart.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "sound/SoundObject.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"

#include <cstring>

// The layers build in unity batches: the helpers' names are the screen's own.
namespace {

// The layout name and the controls the screen reaches by id.
constexpr const char* kSaveLayoutName = "GUISAVE";
// Ids within a group run on without gaps, and the controls rely on it: a control finds its row by
// subtracting the group's first id, so Save button 16 belongs to row 16 - 14 = 2.
constexpr uint32_t kSaveScreenshotId = 1;              // 1..4, one per row
constexpr uint32_t kSaveButtonId = 14;                 // 14..17
constexpr uint32_t kSaveDeleteId = 18;                 // 18..21
constexpr uint32_t kSavePortraitId = 22;               // 22..45, six per row
constexpr uint32_t kSaveCancelId = 46;
constexpr uint32_t kSaveNameCaptionId = 0x10000004;    // ..0x10000007
// Name panel.
constexpr uint32_t kSaveNameEntryId = 1;
constexpr uint32_t kSaveAcceptId = 4;
constexpr uint32_t kSaveNameCancelId = 5;
constexpr uint32_t kSaveNameInformationId = 0x10000002;
// Notice and confirmation panels.
constexpr uint32_t kSaveMessageAreaId = 0;

// The button fonts' colours while the screen is shown.
constexpr COLORREF kSaveButtonColor = 0xFFFFFF;
constexpr COLORREF kSaveButtonSecondColor = 0x8C2828;

// The story gate: overwriting is refused from this value of the story
// counter on, while the maze reads as visited once.
constexpr int32_t kSaveGateCounter = 50;
constexpr int32_t kSaveGateVisited = 1;

// The new picture waits in the temporary folder under this name.
constexpr const char* kSaveNewPictureFile = "VESHARN.BMP";

// The characters a save name may not hold, besides the control characters.
constexpr const char* kSaveRefusedCharacters = ".?:<>|*/\\\"";
// Device names the file system keeps for itself.
constexpr const char* kSaveDeviceNames[] = {"aux", "con", "prn"};


// The save screen the controls belong to (asserted).
CVtxScreenSave* SaveScreen()
{
    // The controls use the result without testing it, so the application object must already hold
    // the screen when one of them is drawn or clicked.
    CVtxScreenSave* pScreen = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenSave : nullptr;
    DK_ASSERT(pScreen != nullptr);
    return pScreen;
}

// The value of a global story variable read through the object; a variable
// that does not exist counts as 0.
int32_t SaveGateValue(CGameAIBase& cObject, const char* szName)
{
    const CGameVariable* pVariable = cObject.GetScriptVariable("GLOBAL", szName);
    return pVariable != nullptr ? pVariable->m_intValue : 0;
}

// Gives one push button the screen's two font colours. A null panel is passed over, but an id that
// is missing or names another kind of control is an assertion failure.
void SetSaveButtonColors(CUILayoutPanel* pPanel, uint32_t nControl)
{
    if (pPanel == nullptr)
        return;
    auto* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(nControl));
    DK_ASSERT(pButton != nullptr);
    pButton->m_font.SetColors(kSaveButtonColor, kSaveButtonSecondColor);
}

} // namespace

// ---- The screen's control classes -----------------------------------------------------------
// Built by the control factory for "GUISAVE"; each reaches the screen through
// the application object.

// The picture of a row (panel 0, ids 1..4) or of the name panel (id 0).
class CUIControlButtonSaveScreenshot : public CUIControlPushButton {
public:
    CUIControlButtonSaveScreenshot(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonSaveScreenshot() override;
    void Render(BOOL bForce) override;
    // On panel 0 chooses the row's slot, as its Save button does.
    void OnLButtonDoubleClick(int32_t x, int32_t y) override;
};

// The list's scroll bar (panel 0, id 13).
class CUIControlScrollerSave : public CUIControlScroller {
public:
    CUIControlScrollerSave(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlScrollerSave() override;
    // Each of these moves is handed to the slot list, which owns the top slot; the rows are then
    // refreshed from it.
    void OnKnobMoved() override;
    void ScrollUp() override;
    void ScrollDown() override;
    void PageUp() override;
    void PageDown() override;
};

// A row's Save button (ids 14..17).
class CUIControlButtonSaveSave : public CUIControlPushButton {
public:
    CUIControlButtonSaveSave(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonSaveSave() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// A row's Delete button (ids 18..21).
class CUIControlButtonSaveDelete : public CUIControlPushButton {
public:
    CUIControlButtonSaveDelete(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonSaveDelete() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// A row's portraits (ids 22..45, six a row); takes no mouse button.
class CUIControlButtonSavePortrait : public CUIControlPushButton {
public:
    CUIControlButtonSavePortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonSavePortrait() override;
    void Render(BOOL bForce) override;
};

// Cancel of panel 0 (id 46).
class CUIControlButtonSaveCancel : public CUIControlPushButton {
public:
    CUIControlButtonSaveCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonSaveCancel() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The name entry of the name panel (id 1): the accept button follows it.
class CUIControlTextEntrySaveName : public CUIControlTextEntry {
public:
    CUIControlTextEntrySaveName(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlTextEntrySaveName() override;
    void OnKeyDown(uint16_t nKey) override;
};

// The name panel's accept (id 4) and cancel (id 5) buttons.
class CUIControlButtonSaveAccept : public CUIControlPushButton {
public:
    CUIControlButtonSaveAccept(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonSaveAccept() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonSaveNameCancel : public CUIControlPushButton {
public:
    CUIControlButtonSaveNameCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonSaveNameCancel() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The buttons of the notice and the confirmation (ids 1 and 2).
class CUIControlButtonSavePopup : public CUIControlPushButton {
public:
    CUIControlButtonSavePopup(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonSavePopup() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

CVtxScreenSave::CVtxScreenSave() : m_slots(TRUE, kStrEmptySlot)
{
    SelectVideoMode(0);
    // The count must match exactly: GetKeyMapCount reports kKeyCount entries for this table, so a
    // shorter fill would hand out entries that were not set.
    const int nFilled = FillCommonKeyTable(m_keyMap, kKeyCount);
    DK_ASSERT(nFilled == kKeyCount);
    (void)nFilled;
}

CVtxScreenSave::~CVtxScreenSave() = default;

// ---- Screen operations -----------------------------------------------------------------

void CVtxScreenSave::OnActivate()
{
    SetSaveButtonColors(GetPanel(MainPanel), kSaveCancelId);
    // One loop serves two groups because their ids adjoin: it runs from 14 to 18 + 4 - 1 = 21, the
    // four Save buttons and then the four Delete buttons.
    for (uint32_t nId = kSaveButtonId; nId < kSaveDeleteId + kVisibleRows; ++nId)
        SetSaveButtonColors(GetPanel(MainPanel), nId);
    SetSaveButtonColors(GetPanel(NamePanel), kSaveAcceptId);
    SetSaveButtonColors(GetPanel(NamePanel), kSaveNameCancelId);
    SetSaveButtonColors(GetPanel(NoticePanel), 1);
    SetSaveButtonColors(GetPanel(ConfirmPanel), 1);
    SetSaveButtonColors(GetPanel(ConfirmPanel), 2);
    // The rows are brought up to date first, so that the full redraw requested below shows the
    // current list.
    UpdateSlots();
    UpdateCursor();
    m_manager.InvalidateAll();
}

void CVtxScreenSave::OnDeactivate()
{
    // The name entry may still hold the keyboard when the screen goes away, so the capture is
    // ended here.
    m_manager.EndKeyboardCapture();
}

void CVtxScreenSave::OnShutdown()
{
    m_manager.Uninit();
}

// Without its layout the screen starts empty: nothing shows it before play,
// and its first activation reports the missing panels.
void CVtxScreenSave::OnStartup()
{
    m_manager.fInit(this, CResourceName(kSaveLayoutName));
    // GetPanel asserts that a panel exists, so the setup below can run only when the layout was
    // loaded.
    if (!m_manager.m_bLoaded)
        return;
    // The popups start disabled; they come into use through OpenPopup.
    for (uint32_t nPanel : {NamePanel, NoticePanel, ConfirmPanel})
        GetPanel(nPanel)->SetEnabled(FALSE);
    // A long name stays on one line.
    for (int32_t r = 0; r < kVisibleRows; ++r) {
        const uint32_t nCaption = kSaveNameCaptionId + static_cast<uint32_t>(r);
        auto* pCaption = dynamic_cast<CUIControlCaption*>(GetPanel(MainPanel)->GetControl(nCaption));
        DK_ASSERT(pCaption != nullptr);
        // Clears the one flag and leaves the others as they are. The complement is computed in a
        // wider type, hence the cast back to the 16-bit flag word.
        pCaption->m_wFlags &= static_cast<uint16_t>(~CAPTION_MULTILINE);
    }
}

void CVtxScreenSave::SetCtrlKey(BOOL bDown) { m_ctrlKey = bDown; }
BOOL CVtxScreenSave::GetCtrlKey() { return m_ctrlKey; }
void CVtxScreenSave::SetShiftKey(BOOL bDown) { m_shiftKey = bDown; }
BOOL CVtxScreenSave::GetShiftKey() { return m_shiftKey; }
void CVtxScreenSave::SetToggleKey(BOOL bToggled) { m_toggleKey = bToggled; }
BOOL CVtxScreenSave::GetToggleKey() { return m_toggleKey; }

void CVtxScreenSave::OnMouseMove(LONG x, LONG y) { m_manager.OnMouseMove(x, y); }
void CVtxScreenSave::OnLButtonDblClk(LONG x, LONG y) { m_manager.OnLButtonDblClk(x, y); }

void CVtxScreenSave::OnLButtonDown(LONG x, LONG y)
{
    // The cursor's state changes before the click is passed on, so a handler that runs because of
    // the click already sees the button as held; the release handlers clear it in the same order.
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnLButtonDown(x, y);
}

void CVtxScreenSave::OnLButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnLButtonUp(x, y);
}

void CVtxScreenSave::OnRButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnRButtonDown(x, y);
}

void CVtxScreenSave::OnRButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnRButtonUp(x, y);
}

SHORT CVtxScreenSave::GetKeyMapCount() { return kKeyCount; }
CKeyInfo* CVtxScreenSave::GetKeyMap() { return m_keyMap; }
// OnKeysPressed reads its key codes from this buffer, starting at index 0, so they must be in
// place before it is called.
BYTE* CVtxScreenSave::GetKeyBuffer() { return m_keyBuffer; }

// Esc and Enter are the screen's own; every other key goes to the control
// holding the keyboard first, then serves as Tab, Print Screen or a shortcut
// of the top popup. A shortcut's click ends the tick's keys, and so does
// leaving the screen (a save or Esc): the keys after it were meant for this
// screen, not for the one that follows.
void CVtxScreenSave::OnKeysPressed(SHORT nKeys)
{
    // The count comes from the caller and is cut at kKeyCount, so the loop does not read further
    // into the key buffer than that.
    for (SHORT i = 0; i < nKeys && i < kKeyCount; ++i) {
        // Tested again before every key, because handling the previous one may have switched
        // screens.
        if (g_pDravek != nullptr && g_pDravek->GetCurrentScreen() != this)
            return;
        const BYTE nKey = m_keyBuffer[i];
        if (nKey == VK_ESCAPE) {
            // Esc undoes one step per press: with a popup open it closes the top one, and with
            // none it leaves for the options screen.
            if (!m_popups.IsEmpty())
                OnPopupCancel();
            else
                OnCancelButtonClick();
            continue;
        }
        if (nKey == VK_RETURN) {
            // Enter accepts on the name panel alone. On a notice or a confirmation it is
            // swallowed, so it cannot confirm a deletion.
            CUILayoutPanel* pTop = GetTopPopup();
            if (pTop != nullptr && pTop->m_nID == NamePanel)
                OnAcceptButtonClick();
            continue;
        }
        // A key that a control uses goes no further; otherwise a C typed into the save name would
        // also press Cancel.
        if (m_manager.OnKeyDown(nKey))
            continue;
        if (nKey == VK_TAB) {
            m_manager.ForceTooltip();
            continue;
        }
        if (nKey == VK_SNAPSHOT) {
            CEngineScreen* pCurrent = g_pDravek != nullptr ? g_pDravek->GetCurrentScreen() : nullptr;
            if (pCurrent != nullptr && pCurrent->m_videoMode != nullptr)
                pCurrent->m_videoMode->RequestScreenshot();
            continue;
        }
        CUILayoutPanel* pTop = GetTopPopup();
        // No open popup means that the main panel takes the shortcuts.
        const uint32_t nTop = pTop != nullptr ? pTop->m_nID : MainPanel;
        // The selected slot may be missing, which counts as not saved. The result decides which
        // letter presses the accept button.
        CSaveGameSlot* pSelected = GetSlot(m_selectedSlot);
        const BOOL bSelectedSaved = pSelected != nullptr && pSelected->HoldsSave();
        uint32_t nControl = 0;
        BOOL bShortcut = FALSE;
        switch (nTop) {
        case MainPanel:
            bShortcut = nKey == 'C';
            nControl = kSaveCancelId;
            break;
        case NamePanel:
            // The letters follow the text that InitNamePanel puts on the accept button: O while
            // the slot holds a save (Overwrite), S while it is empty (Save). The letter of the
            // other case does nothing.
            if (nKey == 'C') {
                bShortcut = TRUE;
                nControl = kSaveNameCancelId;
            } else if ((nKey == 'O' && bSelectedSaved) || (nKey == 'S' && !bSelectedSaved)) {
                bShortcut = TRUE;
                nControl = kSaveAcceptId;
            }
            break;
        case NoticePanel:
            bShortcut = nKey == 'D';
            nControl = 1;
            break;
        case ConfirmPanel:
            // On this panel D presses button 1, which deletes, and C presses button 2, which
            // cancels.
            bShortcut = nKey == 'D' || nKey == 'C';
            nControl = nKey == 'D' ? 1 : 2;
            break;
        default:
            break;
        }
        // pTop is null while the main panel is on top, so that panel is looked up by id. A
        // shortcut whose button is not found falls through to the next key.
        if (bShortcut && ClickButton(nTop == MainPanel ? GetPanel(MainPanel) : pTop, nControl))
            return;
    }
}

void CVtxScreenSave::UpdateAsync()
{
    UpdateCursor();
    m_manager.UpdateHoverTime();
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->UpdatePointer(m_videoMode);
}

void CVtxScreenSave::Render()
{
    if (CVtxGame* pGame = Game())
        pGame->DestroyDisposableItems();
    m_manager.Render();
    if (m_videoMode != nullptr)
        m_videoMode->Present();
}

void CVtxScreenSave::OnLeave()
{
    // Goes through OnPopupCancel rather than closing the popups directly, so that an open name
    // panel also drops its new picture. Every pass closes one popup, which ends the loop.
    while (!m_popups.IsEmpty())
        OnPopupCancel();
}

// Sets where a successful save leads: 0 returns to the world screen, 1 ends the game and shows the
// start screen. It also rescans the list, so the slots are fresh when the screen is entered this
// way.
void CVtxScreenSave::SetMode(int32_t nMode)
{
    DK_ASSERT(nMode == 0 || nMode == 1);
    m_entryMode = nMode;
    m_slots.ScanAndShowLast();
}

// ---- The slot list ------------------------------------------------------------------------

void CVtxScreenSave::ScanSaveFolders() { m_slots.ScanSaveFolders(); }
void CVtxScreenSave::FreeSlots() { m_slots.FreeSlots(); }
void CVtxScreenSave::ClearSlots() { m_slots.ClearSlots(&m_manager); }
void CVtxScreenSave::UpdateSlots() { m_slots.UpdateSlots(this); }

BOOL CVtxScreenSave::IsSlotInList(int32_t nRow)
{
    return m_slots.IsSlotInList(nRow);
}

BOOL CVtxScreenSave::IsSlotSaved(int32_t nRow)
{
    // The test comes first because GetSlot's result is used unchecked below. Rows count from the
    // top slot: with slot 3 on top, row 2 is slot 5.
    if (!IsSlotInList(nRow))
        return FALSE;
    return GetSlot(GetTopSlot() + nRow)->HoldsSave();
}

void CVtxScreenSave::DrawScreenshot(int32_t nSlot, int32_t x, int32_t y, const RECT& rClip)
{
    m_slots.DrawScreenshot(nSlot, x, y, rClip);
}

void CVtxScreenSave::DrawPortrait(int32_t nPortrait, int32_t nSlot, int32_t x, int32_t y, const RECT& rClip)
{
    m_slots.DrawPortrait(nPortrait, nSlot, x, y, rClip);
}

CUILayoutPanel* CVtxScreenSave::GetTopPopup()
{
    return m_popups.GetTop();
}

// ---- Choosing a slot ----------------------------------------------------------------------

// The story gate and the new picture need no panel: they run before the
// panel manager's lock is taken, so that neither waits for an object or
// draws while the lock is held.
void CVtxScreenSave::OnSaveButtonClick(int32_t nRow)
{
    DK_ASSERT(nRow >= 0 && nRow < kVisibleRows);
    if (!IsSlotInList(nRow))
        return;
    const int32_t nSlot = GetTopSlot() + nRow;
    // 1 lets the save go on, 0 refuses it with a notice, and a negative value means that the gate
    // could not be read, which ends the click without a popup. An empty slot skips the gate, since
    // nothing would be overwritten.
    int32_t nAllowed = 1;
    if (GetSlot(nSlot)->HoldsSave()) {
        nAllowed = CheckStoryGate();
        if (nAllowed < 0)
            return;
    }
    // The picture must be on disk before the name panel opens, because InitNamePanel loads it from
    // there.
    if (nAllowed != 0)
        TakeNewPicture();
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    if (nAllowed != 0) {
        // Set before the popup opens: InitNamePanel reads the slot's name and state through it.
        m_selectedSlot = nSlot;
        OpenPopup(NamePanel);
    } else {
        // The message and the button label must be in place before OpenPopup, since
        // InitMessagePanel reads both while the panel opens. The message also tells
        // OnMessageButtonClick later what is being answered.
        m_message = static_cast<int32_t>(kStrStoryGate);
        SetButtonStrref(0, static_cast<int32_t>(kStrDone));
        OpenPopup(NoticePanel);
    }
}

// Returns 1 when overwriting is allowed, 0 when the story forbids it, and -1 without a game, an
// object registry or the protagonist's object. Both conditions must hold for a refusal: counter 50
// with visited 1 gives 0, while counter 49 with visited 1, or counter 50 with visited 2, gives 1.
int32_t CVtxScreenSave::CheckStoryGate()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || g_pObjectRegistry == nullptr)
        return -1;
    const int32_t nProtagonist = pGame->GetFixedCharacterId(0);
    CGameObject* pObject = nullptr;
    // Waits without a time limit for the object. Once it is granted, the matching ReleaseDeny
    // below must be reached, so nothing returns between the two.
    if (g_pObjectRegistry->GetDenyWait(nProtagonist, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return -1;
    int32_t nAllowed = 1;
    // An object without script variables skips the test and leaves overwriting allowed.
    if (auto* pScriptable = dynamic_cast<CGameAIBase*>(pObject)) {
        const int32_t nCounter = SaveGateValue(*pScriptable, story::kStoryCounter);
        const int32_t nVisited = SaveGateValue(*pScriptable, story::kMazeVisited);
        if (nCounter >= kSaveGateCounter && nVisited == kSaveGateVisited)
            nAllowed = 0;
    }
    g_pObjectRegistry->ReleaseDeny(nProtagonist, CGameObjectRegistry::kGameThread);
    return nAllowed;
}

void CVtxScreenSave::TakeNewPicture()
{
    // The file is what counts here: the snapshot that the call returns is released at once, and
    // the name panel reads the picture back from the temporary folder.
    if (CVtxGame* pGame = Game())
        CVtxGame::ReleaseSnapshot(pGame->WriteSnapshot());
}

// Undoes TakeNewPicture when no save follows: the slot lets go of the loaded picture and the file
// is deleted. It works on m_selectedSlot, so it must run while that still names the slot the
// picture was loaded into.
void CVtxScreenSave::DropNewPicture()
{
    if (CSaveGameSlot* pSlot = GetSlot(m_selectedSlot))
        pSlot->FreeScreenshot();
    CVtxGame* pGame = Game();
    // A file or folder that is not there is accepted, as no picture may have been written; any
    // other reason for a failed deletion is an assertion failure.
    if (pGame != nullptr && !DeleteFileA(pGame->m_temporaryFolder + kSaveNewPictureFile))
        DK_ASSERT(GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
    if (g_pDravek != nullptr)
        g_pDravek->m_dimm.m_keyTable.Reload();
}

// ---- The name panel -----------------------------------------------------------------------

void CVtxScreenSave::InitNamePanel()
{
    // Fills the name panel for m_selectedSlot: time and area, the accept button's text, the
    // proposed name and the new picture. It runs from OpenPopup, with the picture file already
    // written.
    CVtxGame* pGame = Game();
    CSaveGameSlot* pSlot = GetSlot(m_selectedSlot);
    DK_ASSERT(pSlot != nullptr);
    // The protagonist's time in the party; unknown counts as 0.
    uint32_t nTime = 0;
    if (pGame != nullptr && g_pObjectRegistry != nullptr) {
        const int32_t nProtagonist = pGame->GetFixedCharacterId(0);
        CGameObject* pObject = nullptr;
        // The share is released only if it was granted. An object that is not a sprite leaves the
        // time at 0.
        if (g_pObjectRegistry->GetShareFast(nProtagonist, &pObject) == CGameObjectRegistry::kDone) {
            if (auto* pCreature = dynamic_cast<CGameSprite*>(pObject))
                nTime = pCreature->m_stats.GetTimeInParty();
            g_pObjectRegistry->ReleaseShareFast(nProtagonist);
        }
    }
    // A reading with all bits set is shown as 0 too.
    if (nTime == 0xFFFFFFFFu)
        nTime = 0;
    CGameArea* pArea = pGame != nullptr ? pGame->GetVisibleArea() : nullptr;
    const CResourceName cArea = pArea != nullptr ? pArea->resourceName : CResourceName();
    CUILayoutPanel* pPanel = GetPanel(NamePanel);
    // The text is passed as an argument and not as the format, so a percent sign in it is shown as
    // it stands.
    SetLabelText(pPanel, kSaveNameInformationId, "%s",
                 static_cast<LPCSTR>(CSaveGameSlotList::FormatInformation(nTime, cArea)));

    auto* pAccept = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(kSaveAcceptId));
    DK_ASSERT(pAccept != nullptr);
    // OnKeysPressed picks its shortcut letter by the same HoldsSave test, so the two must be
    // changed together.
    pAccept->SetText(FetchString(pSlot->HoldsSave() ? kStrOverwrite : kStrSave));

    CUIControlTextEntry* pEntry = GetNameEntry();
    // The slot's present name is offered, so an existing save can be overwritten under its own
    // name by accepting at once.
    pEntry->SetText(pSlot->displayName);
    // OpenPopup has ended the earlier capture before this runs, so the entry keeps the keyboard
    // from here on.
    m_manager.SetCapture(pEntry, CUIManager::CaptureKeyboard);

    // The new picture, taken before the lock, waits in the temporary folder.
    pSlot->FreeScreenshot();
    // The slot's former picture was freed above, and a failed load frees the slot's picture again,
    // so no half-loaded one remains. From here the slot carries the new picture; that is why
    // cancelling rescans the save folders.
    if (pGame != nullptr && g_pDravek != nullptr &&
        !g_pDravek->m_dimm.LoadFromFile(&pSlot->screenshot, pGame->m_temporaryFolder + kSaveNewPictureFile,
                                        &pSlot->screenshotBytes))
        pSlot->FreeScreenshot();
}

// Runs after every key in the name entry, so the accept button is enabled exactly while the
// trimmed name is not empty.
void CVtxScreenSave::UpdateNamePanel()
{
    auto* pAccept = dynamic_cast<CUIControlPushButton*>(GetPanel(NamePanel)->GetControl(kSaveAcceptId));
    DK_ASSERT(pAccept != nullptr);
    pAccept->SetEnabled(IsPopupAcceptable(NamePanel));
}

BOOL CVtxScreenSave::IsPopupAcceptable(uint32_t nPanel)
{
    switch (nPanel) {
    case NamePanel:
        // The trimmed name is tested, so a name made of spaces alone does not count.
        return !GetTypedName().IsEmpty();
    case NoticePanel:
    case ConfirmPanel:
        return TRUE;
    default:
        DK_ASSERT(FALSE);
        return FALSE;
    }
}

CUIControlTextEntry* CVtxScreenSave::GetNameEntry()
{
    auto* pEntry = dynamic_cast<CUIControlTextEntry*>(GetPanel(NamePanel)->GetControl(kSaveNameEntryId));
    DK_ASSERT(pEntry != nullptr);
    return pEntry;
}

// Trims a copy and leaves the field as typed: "  My save " gives "My save", with the inner space
// kept.
CString CVtxScreenSave::GetTypedName()
{
    CString sName = GetNameEntry()->GetText();
    sName.TrimLeft();
    sName.TrimRight();
    return sName;
}

// Returns 0 for a usable name, otherwise the string reference of the reason, which the caller uses
// directly as the message of the notice.
DWORD CVtxScreenSave::GetNameRefusal(const CString& sName)
{
    for (int i = 0; i < sName.GetLength(); ++i) {
        // Through unsigned char, a character above 127 stays above 127. As a signed value it would
        // be negative, fall below 32 and be refused as a control character.
        const unsigned char c = static_cast<unsigned char>(sName[i]);
        // A control character would reach the file system as part of the
        // folder's name.
        if (c < 32 || c == 127 || std::strchr(kSaveRefusedCharacters, c) != nullptr)
            return kStrBadCharacter;
    }
    for (const char* szDevice : kSaveDeviceNames)
        if (sName.CompareNoCase(szDevice) == 0)
            return kStrDeviceName;
    return 0;
}

void CVtxScreenSave::OnAcceptButtonClick()
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    DK_ASSERT(!m_popups.IsEmpty());
    const uint32_t nTop = GetTopPopup()->m_nID;
    // The message panels have their own handler; accepting there means pressing the first button.
    if (nTop == NoticePanel || nTop == ConfirmPanel) {
        OnMessageButtonClick(0);
        return;
    }
    // Enter and the shortcut letters arrive here without passing the button's enabled state, so an
    // empty name has to be stopped again.
    if (!IsPopupAcceptable(nTop))
        return;
    DK_ASSERT(nTop == NamePanel);
    // Taken while the name panel is still open, as both ways on from here close it.
    const CString sName = GetTypedName();
    const DWORD dwRefusal = GetNameRefusal(sName);
    if (dwRefusal != 0) {
        // A refused name ends the attempt: the new picture goes while the slot is still selected,
        // the panel closes, and the rescan rebuilds the slots. The notice opens last, and after it
        // the player chooses a slot again.
        DropNewPicture();
        ClosePopup();
        ScanSaveFolders();
        UpdateSlots();
        m_message = static_cast<int32_t>(dwRefusal);
        SetButtonStrref(0, static_cast<int32_t>(kStrDone));
        OpenPopup(NoticePanel);
        return;
    }
    // Unlike cancelling, this leaves the new picture in the temporary folder.
    ClosePopup();
    // The game is written without this call's hold on the panel lock. The lock is re-entrant, so a
    // hold taken further up the call chain would remain.
    lock.Unlock();
    PerformSave(m_selectedSlot, sName);
}

// An overwritten save keeps its number, and a new one gets the highest number plus one, padded to
// nine digits. With 12 as the highest, "My save" becomes "000000013-My save"; over a folder
// numbered 000000005, the name "New" gives "000000005-New".
CString CVtxScreenSave::MakeFolderName(const CString& sOldFolder, int32_t nHighestNumber, const CString& sName)
{
    CString sNumber = CSaveGameSlot::GetNumberText(sOldFolder);
    if (sNumber.IsEmpty())
        sNumber.Format("%09d", nHighestNumber + 1);
    return sNumber + "-" + sName;
}

// The old folder of an overwritten slot is deleted only once the new save
// stands: SaveGame builds the save aside and swaps it in when it is whole,
// so a failed save leaves the old one as it was. A failed save also keeps
// the game, whatever the entry mode.
void CVtxScreenSave::PerformSave(int32_t nSlot, const CString& sName)
{
    CSaveGameSlot* pSlot = GetSlot(nSlot);
    DK_ASSERT(pSlot != nullptr);
    // An empty folder name stands for an empty slot, which has nothing to delete after the save.
    const CString sOldFolder = pSlot->folderName;
    const CString sFolder = MakeFolderName(sOldFolder, m_slots.GetHighestNumber(), sName);
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    const CString sPreviousName = pGame->m_currentSaveName;
    // SaveGame is given no name, so the game's current save name is set before the call. The
    // former one is put back below if the save fails.
    pGame->m_currentSaveName = sFolder;
    const BOOL bSaved = pGame->SaveGame(TRUE, FALSE, FALSE) == 1;
    // With the same name, the old and the new folder are one and the same, and deleting it would
    // destroy the save just written. Only a changed name leaves an old folder behind, as when
    // "000000005-Old" becomes "000000005-New". The slot still names the old folder here, since the
    // list has not been rescanned.
    if (bSaved && !sOldFolder.IsEmpty() && sOldFolder != sFolder)
        DeleteSave(nSlot);
    if (!bSaved)
        pGame->m_currentSaveName = sPreviousName;

    CKelvorDravek& app = App();
    // A failed save returns to the world screen in either mode; the confirming line of text is
    // shown only after a save that worked.
    if (m_entryMode == 0 || !bSaved) {
        SelectScreen(app.m_pScreenWorld);
        if (bSaved && app.m_pScreenWorld != nullptr)
            app.m_pScreenWorld->DisplayDialogText(CString(), FetchString(kStrSaved), 0, kSavedTextColor, -1, 0);
    } else {
        DK_ASSERT(m_entryMode == 1);
        // The switch to the start screen comes before the session is left and the game destroyed.
        app.m_pScreenStart->SetMenuMode(0);
        SelectScreen(app.m_pScreenStart);
        if (app.m_network.IsSessionActive()) {
            app.m_pScreenStart->ShowStartPanels();
            app.m_network.LeaveSession(TRUE);
            // The closing flag is reset only after LeaveSession has returned.
            if (CGameMessageLayer* pLayer = app.GetMessageLayer())
                pLayer->m_bSessionClosing.store(0);
        }
        pGame->DestroyGame(TRUE, FALSE);
    }
    // The list is emptied last, because the steps above still work with its slots.
    ClearSlots();
}

// ---- Deleting, leaving and the message panels ---------------------------------------

void CVtxScreenSave::OnDeleteButtonClick(int32_t nRow)
{
    // Only asks the question: the folder is deleted in OnMessageButtonClick once the first button
    // is pressed. A row that holds no save is ignored.
    DK_ASSERT(nRow >= 0 && nRow < kVisibleRows);
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    if (!IsSlotSaved(nRow))
        return;
    // The slot, the message and both labels are set before OpenPopup, which reads the message and
    // labels. The slot is the one deleted if the player agrees.
    m_selectedSlot = GetTopSlot() + nRow;
    m_message = static_cast<int32_t>(kStrConfirmDelete);
    SetButtonStrref(0, static_cast<int32_t>(kStrDelete));
    SetButtonStrref(1, static_cast<int32_t>(kStrCancel));
    OpenPopup(ConfirmPanel);
}

// Removes the folder but leaves the list alone, so a caller that stays on the screen must rescan
// afterwards. The slot must hold a save.
void CVtxScreenSave::DeleteSave(int32_t nSlot)
{
    DK_ASSERT(nSlot >= 0 && nSlot < GetSlotCount());
    CSaveGameSlot* pSlot = GetSlot(nSlot);
    DK_ASSERT(pSlot != nullptr && pSlot->HoldsSave());
    if (CVtxGame* pGame = Game())
        pGame->DeleteSaveFolder(pSlot->folderName);
}

void CVtxScreenSave::OnMessageButtonClick(int32_t nButton)
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    // The message, not the panel, tells which question is being answered, so every message shown
    // in a popup needs a case here.
    switch (m_message) {
    case kStrConfirmDelete:
        DK_ASSERT(nButton == 0 || nButton == 1);
        ClosePopup();
        // Button 0 deletes and button 1 merely closes the popup. The rescan must follow the
        // deletion, or the rows would still show the removed save.
        if (nButton == 0) {
            DeleteSave(m_selectedSlot);
            ScanSaveFolders();
            UpdateSlots();
        }
        break;
    case kStrBadCharacter:
    case kStrDeviceName:
    case kStrStoryGate:
        DK_ASSERT(nButton == 0);
        ClosePopup();
        break;
    default:
        DK_ASSERT(FALSE);
        break;
    }
}

void CVtxScreenSave::OnCancelButtonClick()
{
    // The options screen is selected first and the slots are cleared after it.
    SelectScreen(App().m_pScreenOptions);
    ClearSlots();
}

void CVtxScreenSave::OnPopupCancel()
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    DK_ASSERT(!m_popups.IsEmpty());
    // Leaving the name panel takes back what opening it did: the picture is dropped while the slot
    // is still selected, and the rescan replaces the slot's changed contents. The message panels
    // changed nothing in the list and just close.
    if (GetTopPopup()->m_nID == NamePanel) {
        DropNewPicture();
        ClosePopup();
        ScanSaveFolders();
        UpdateSlots();
    } else {
        ClosePopup();
    }
}

void CVtxScreenSave::UpdatePopup(uint32_t nPanel)
{
    switch (nPanel) {
    case NamePanel:
        UpdateNamePanel();
        break;
    case NoticePanel:
    case ConfirmPanel:
        break;
    default:
        DK_ASSERT(FALSE);
        break;
    }
}

// ---- The popup stack -----------------------------------------------------------------------

void CVtxScreenSave::OpenPopup(uint32_t nPanel)
{
    // Must come before the popup is set up: InitNamePanel gives the keyboard to the name entry,
    // and ending the capture afterwards would take it away again.
    m_manager.EndKeyboardCapture();
    // The first callback fills the panel; the second sets what depends on its contents, such as
    // whether the accept button is enabled.
    m_popups.Open(
        nPanel, [this](CUILayoutPanel* pPanel) { InitPopup(pPanel->m_nID); },
        [this](CUILayoutPanel* pPanel) { UpdatePopup(pPanel->m_nID); });
}

void CVtxScreenSave::ClosePopup()
{
    // The closing panel may hold the keyboard, as the name panel does through its entry.
    m_manager.EndKeyboardCapture();
    DK_ASSERT(!m_popups.IsEmpty());
    m_popups.Close([this](CUILayoutPanel* pTop) { UpdatePopup(pTop->m_nID); }, [this] { UpdateSlots(); });
}

void CVtxScreenSave::InitPopup(uint32_t nPanel)
{
    switch (nPanel) {
    case NamePanel:
        InitNamePanel();
        break;
    case NoticePanel:
    case ConfirmPanel:
        InitMessagePanel(nPanel);
        break;
    default:
        DK_ASSERT(FALSE);
        break;
    }
}

void CVtxScreenSave::InitMessagePanel(uint32_t nPanel)
{
    // A notice has one button and a confirmation two; the count also limits the labelling loop
    // below.
    m_buttonCount = nPanel == NoticePanel ? 1 : 2;
    CTalkEntry cEntry;
    // One fetch supplies both the sound played here and the text shown below.
    App().m_cTlkTable.Fetch(static_cast<DWORD>(m_message), cEntry);
    cEntry.m_sound.SetFireAndForget(TRUE);
    cEntry.m_sound.SetChannel(0, nullptr);
    cEntry.m_sound.Play(FALSE);
    CUILayoutPanel* pPanel = GetPanel(nPanel);
    auto* pArea = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(kSaveMessageAreaId));
    DK_ASSERT(pArea != nullptr);
    // The area is emptied first, so the text of an earlier message does not stay above this one.
    pArea->RemoveAll();
    DisplayText(pArea, "%s", static_cast<LPCSTR>(cEntry.m_text));
    for (int32_t i = 0; i < m_buttonCount; ++i) {
        // Control 0 is the message area, so button index i is control i + 1.
        auto* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(static_cast<uint32_t>(i + 1)));
        DK_ASSERT(pButton != nullptr);
        pButton->SetText(FetchString(static_cast<DWORD>(GetButtonStrref(i))));
    }
}

void CVtxScreenSave::SetButtonStrref(int32_t nButton, int32_t nStrref)
{
    DK_ASSERT(nButton >= 0 && nButton < 3);
    m_buttonLabels[nButton] = nStrref;
}

int32_t CVtxScreenSave::GetButtonStrref(int32_t nButton)
{
    DK_ASSERT(nButton >= 0 && nButton < 3);
    return m_buttonLabels[nButton];
}

CUILayoutPanel* CVtxScreenSave::GetPanel(uint32_t nPanel)
{
    // Callers use the result without a test; asking for a panel that the layout lacks is an
    // assertion failure.
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
    DK_ASSERT(pPanel != nullptr);
    return pPanel;
}

// Calls the click handler directly, without looking at whether the button is enabled, so the
// handlers behind the shortcuts make their own checks. Returns FALSE when the panel or the button
// is missing.
BOOL CVtxScreenSave::ClickButton(CUILayoutPanel* pPanel, uint32_t nControl)
{
    auto* pButton = pPanel != nullptr ? dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(nControl)) : nullptr;
    if (pButton == nullptr)
        return FALSE;
    pButton->OnLButtonClick(0, 0);
    return TRUE;
}

// ---- The screen's controls ------------------------------------------------------------------

CUIControlButtonSaveScreenshot::CUIControlButtonSaveScreenshot(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

CUIControlButtonSaveScreenshot::~CUIControlButtonSaveScreenshot() = default;

// Panel 0 draws slot top + row; the name panel draws the chosen slot.
void CUIControlButtonSaveScreenshot::Render(BOOL bForce)
{
    if (!BeginRender(bForce))
        return;
    CVtxScreenSave* pScreen = SaveScreen();
    // On the main panel, with slot 5 on top, picture 3 shows slot 5 + (3 - 1) = 7. The name
    // panel's picture has id 0, from which no row can be derived, so the selected slot is used
    // there.
    const int32_t nSlot = m_pPanel->m_nID == CVtxScreenSave::MainPanel
                              ? pScreen->GetTopSlot() + static_cast<int32_t>(m_nID - kSaveScreenshotId)
                              : pScreen->GetSelectedSlot();
    // The control's position is relative to its panel, so the two are added for the drawing
    // position.
    const POINT ptPanel = m_pPanel->GetPosition();
    pScreen->DrawScreenshot(nSlot, ptPanel.x + m_nX, ptPanel.y + m_nY, CSaveGameSlotList::GetPictureClip(*this, FALSE));
}

void CUIControlButtonSaveScreenshot::OnLButtonDoubleClick(int32_t /*x*/, int32_t /*y*/)
{
    // The panel test also keeps out the name panel's picture, whose id 0 would give no valid row.
    if (m_pPanel->m_nID == CVtxScreenSave::MainPanel)
        SaveScreen()->OnSaveButtonClick(static_cast<int32_t>(m_nID - kSaveScreenshotId));
}

CUIControlButtonSavePortrait::CUIControlButtonSavePortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, 0, FALSE)
{
}

CUIControlButtonSavePortrait::~CUIControlButtonSavePortrait() = default;

void CUIControlButtonSavePortrait::Render(BOOL bForce)
{
    if (!BeginRender(bForce))
        return;
    CVtxScreenSave* pScreen = SaveScreen();
    // The index runs through all rows, six portraits each: id 29 gives 7, which is portrait 7 % 6
    // = 1 in row 7 / 6 = 1.
    const int32_t nIndex = static_cast<int32_t>(m_nID - kSavePortraitId);
    const POINT ptPanel = m_pPanel->GetPosition();
    pScreen->DrawPortrait(nIndex % CSaveGameSlot::kPortraitCount,
                          pScreen->GetTopSlot() + nIndex / CSaveGameSlot::kPortraitCount, ptPanel.x + m_nX,
                          ptPanel.y + m_nY, CSaveGameSlotList::GetPictureClip(*this, TRUE));
}

CUIControlScrollerSave::CUIControlScrollerSave(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlScroller(pPanel, pRecord)
{
}

CUIControlScrollerSave::~CUIControlScrollerSave() = default;

void CUIControlScrollerSave::OnKnobMoved()
{
    CVtxScreenSave* pScreen = SaveScreen();
    // The list works out the new top slot from the knob's place within its travel, and the rows
    // are refreshed on every move.
    pScreen->GetSlotList().KnobMoved(m_nKnobPosition, m_nTravel);
    pScreen->UpdateSlots();
}

void CUIControlScrollerSave::ScrollUp()
{
    CVtxScreenSave* pScreen = SaveScreen();
    // The line and page moves refresh the rows only when the list reports success; otherwise
    // nothing is redrawn.
    if (pScreen->GetSlotList().LineUp())
        pScreen->UpdateSlots();
}

void CUIControlScrollerSave::ScrollDown()
{
    CVtxScreenSave* pScreen = SaveScreen();
    if (pScreen->GetSlotList().LineDown())
        pScreen->UpdateSlots();
}

void CUIControlScrollerSave::PageUp()
{
    CVtxScreenSave* pScreen = SaveScreen();
    if (pScreen->GetSlotList().PageUp())
        pScreen->UpdateSlots();
}

void CUIControlScrollerSave::PageDown()
{
    CVtxScreenSave* pScreen = SaveScreen();
    if (pScreen->GetSlotList().PageDown())
        pScreen->UpdateSlots();
}

CUIControlButtonSaveSave::CUIControlButtonSaveSave(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(CVtxScreenSave::kStrSave));
}

CUIControlButtonSaveSave::~CUIControlButtonSaveSave() = default;

void CUIControlButtonSaveSave::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    SaveScreen()->OnSaveButtonClick(static_cast<int32_t>(m_nID - kSaveButtonId));
}

CUIControlButtonSaveDelete::CUIControlButtonSaveDelete(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(CVtxScreenSave::kStrDelete));
}

CUIControlButtonSaveDelete::~CUIControlButtonSaveDelete() = default;

void CUIControlButtonSaveDelete::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    SaveScreen()->OnDeleteButtonClick(static_cast<int32_t>(m_nID - kSaveDeleteId));
}

CUIControlButtonSaveCancel::CUIControlButtonSaveCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(CVtxScreenSave::kStrCancel));
}

CUIControlButtonSaveCancel::~CUIControlButtonSaveCancel() = default;

void CUIControlButtonSaveCancel::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The same path as Esc with no popup open.
    SaveScreen()->OnCancelButtonClick();
}

// A press outside the field keeps the typed name: the press that ends the
// editing is the one on the panel's Save button, which saves under it (with
// the revert flag the name would be gone before the click). Esc and Cancel
// close the panel and drop the name either way.
CUIControlTextEntrySaveName::CUIControlTextEntrySaveName(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextEntry(pPanel, pRecord, FALSE)
{
}

CUIControlTextEntrySaveName::~CUIControlTextEntrySaveName() = default;

void CUIControlTextEntrySaveName::OnKeyDown(uint16_t nKey)
{
    // The base class handles the key first, so the check below sees the text with the key applied.
    // In the other order, the accept button would lag one key behind.
    CUIControlTextEntry::OnKeyDown(nKey);
    SaveScreen()->UpdatePopup(CVtxScreenSave::NamePanel);
}

CUIControlButtonSaveAccept::CUIControlButtonSaveAccept(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    // A first text only: InitNamePanel replaces it with Save or Overwrite each time the name panel
    // is set up.
    SetText(CGameScreen::FetchString(CVtxScreenSave::kStrDone));
}

CUIControlButtonSaveAccept::~CUIControlButtonSaveAccept() = default;

void CUIControlButtonSaveAccept::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    SaveScreen()->OnAcceptButtonClick();
}

CUIControlButtonSaveNameCancel::CUIControlButtonSaveNameCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(CVtxScreenSave::kStrCancel));
}

CUIControlButtonSaveNameCancel::~CUIControlButtonSaveNameCancel() = default;

void CUIControlButtonSaveNameCancel::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The same path as Esc, so the new picture is dropped here too.
    SaveScreen()->OnPopupCancel();
}

CUIControlButtonSavePopup::CUIControlButtonSavePopup(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    // Starts blank because the label depends on the message; InitMessagePanel sets it when the
    // panel opens.
    SetText(CString());
}

CUIControlButtonSavePopup::~CUIControlButtonSavePopup() = default;

// The lock is taken here as well as in the screen: the section is
// re-entrant.
void CUIControlButtonSavePopup::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenSave* pScreen = SaveScreen();
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    // Control ids start at 1 and button numbers at 0, so id 2 answers as button 1.
    pScreen->OnMessageButtonClick(static_cast<int32_t>(m_nID) - 1);
}

// The screen's own controls, built by the control factory by label, in the
// order of the factory's rows for "GUISAVE".
CUIControl* CVtxScreenSave::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                                uint32_t nAvailable)
{
    // The numbers must agree with the factory's rows, since a wrong one builds another class over
    // the same record. Label 1 serves the pictures of both the main and the name panel, and a
    // label outside 1..10 gives null.
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlButtonSaveScreenshot>(nAvailable, pPanel, pRecord);
    case 2:
        return MakeSized<CUIControlScrollerSave>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlButtonSaveSave>(nAvailable, pPanel, pRecord);
    case 4:
        return MakeSized<CUIControlButtonSaveDelete>(nAvailable, pPanel, pRecord);
    case 5:
        return MakeSized<CUIControlButtonSavePortrait>(nAvailable, pPanel, pRecord);
    case 6:
        return MakeSized<CUIControlButtonSaveCancel>(nAvailable, pPanel, pRecord);
    case 7:
        return MakeSized<CUIControlTextEntrySaveName>(nAvailable, pPanel, pRecord);
    case 8:
        return MakeSized<CUIControlButtonSaveAccept>(nAvailable, pPanel, pRecord);
    case 9:
        return MakeSized<CUIControlButtonSaveNameCancel>(nAvailable, pPanel, pRecord);
    case 10:
        return MakeSized<CUIControlButtonSavePopup>(nAvailable, pPanel, pRecord);
    default:
        return nullptr;
    }
}
