// The save-game screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list. It lists the save folders as slots, four
// at a time, with an empty slot at the end for a new save; the player picks
// a slot, types a name on the name panel and the running game is saved into
// a numbered folder. Saves can be deleted here too. The options screen opens
// it with SetMode (0: save and play on, 1: save and quit to the start menu).
//
// Threads: every handler runs on the frame's timer thread; Render runs on the
// main thread. The popups are opened, closed and prepared, and the list is
// rebuilt while it is shown, under the panel manager's lock (m_critSect),
// the lock under which the panels are drawn. Lock order: the draw step holds
// the game's draw-and-save lock and then takes the panel manager's lock, so
// nothing here calls CVtxGame::SaveGame, or takes the new picture, while it
// holds the panel manager's lock.
#pragma once

#include "screen/CGameScreen.h"
#include "menuscreens/CSaveGameSlot.h"
#include "screen/CPopupStack.h"

#include <cstdint>

class CUIControlTextEntry;

class CVtxScreenSave : public CGameScreen {
public:
    static constexpr int kKeyCount = 90;
    static constexpr int32_t kVisibleRows = 4;
    // The panels of "GUISAVE".
    enum : uint32_t { MainPanel = 0, NamePanel = 1, NoticePanel = 2, ConfirmPanel = 3 };

    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    CVtxScreenSave();
    ~CVtxScreenSave() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override;
    void OnStartup() override;
    BOOL WantsCtrlKey() override { return 1; }
    void SetCtrlKey(BOOL bDown) override;
    BOOL GetCtrlKey() override;
    BOOL WantsShiftKey() override { return 1; }
    void SetShiftKey(BOOL bDown) override;
    BOOL GetShiftKey() override;
    BOOL WantsToggleKey() override { return 1; }
    void SetToggleKey(BOOL bToggled) override;
    BOOL GetToggleKey() override;
    BOOL WantsMouseMove() override { return 1; }
    void OnMouseMove(LONG x, LONG y) override;
    BOOL WantsLeftButton() override { return 1; }
    void OnLButtonDblClk(LONG x, LONG y) override;
    void OnLButtonDown(LONG x, LONG y) override;
    void OnLButtonUp(LONG x, LONG y) override;
    BOOL WantsRightButton() override { return 1; }
    void OnRButtonDown(LONG x, LONG y) override;
    void OnRButtonUp(LONG x, LONG y) override;
    SHORT GetKeyMapCount() override;
    CKeyInfo* GetKeyMap() override;
    BYTE* GetKeyBuffer() override;
    void OnKeysPressed(SHORT nKeys) override;
    void UpdateAsync() override;
    void Render() override;
    // While a popup is open, cancels the popups one by one.
    void OnLeave() override;

    // Stores the entry mode (0 or 1), scans the save folders and shows the
    // last four slots, the empty slot among them.
    void SetMode(int32_t nMode);

    // ---- What the controls call (rows 0..3 of panel 0) ----------------------
    // Chooses slot top + r for saving: the story gate, then the name panel.
    void OnSaveButtonClick(int32_t nRow);
    // Asks to delete the save of slot top + r.
    void OnDeleteButtonClick(int32_t nRow);
    // Back to the options screen; the list is freed.
    void OnCancelButtonClick();
    // Accepts the name panel (or, on a notice or confirmation, its first
    // button).
    void OnAcceptButtonClick();
    // Cancels the top popup.
    void OnPopupCancel();
    // Button b (0 or 1) of the notice or confirmation panel.
    void OnMessageButtonClick(int32_t nButton);
    // Refreshes a popup: the name panel's accept button follows the name.
    void UpdatePopup(uint32_t nPanel);
    // Fills the four rows of panel 0 and places the scroll knob.
    void UpdateSlots();
    // Whether row r shows a slot, and whether that slot holds a save.
    BOOL IsSlotInList(int32_t nRow);
    BOOL IsSlotSaved(int32_t nRow);
    // The panel on top of the popup stack, or null.
    CUILayoutPanel* GetTopPopup();
    // Draw a slot's pictures by list index; nothing for an index outside the
    // list.
    void DrawScreenshot(int32_t nSlot, int32_t x, int32_t y, const RECT& rClip);
    void DrawPortrait(int32_t nPortrait, int32_t nSlot, int32_t x, int32_t y, const RECT& rClip);

    // ---- The slot list --------------------------------------------------------
    void ScanSaveFolders();
    void FreeSlots();
    // FreeSlots, and the control holding the keyboard loses it.
    void ClearSlots();
    int32_t GetTopSlot() const { return m_slots.GetTopSlot(); }
    int32_t GetSlotCount() const { return m_slots.GetSlotCount(); }
    int32_t GetSelectedSlot() const { return m_selectedSlot; }
    // The record of a list index, or null.
    CSaveGameSlot* GetSlot(int32_t nIndex) const { return m_slots.GetSlot(nIndex); }
    CSaveGameSlotList& GetSlotList() { return m_slots; }

    // ---- Typed names and folder names ----------------------------------------
    // Why a typed name (white space already trimmed) cannot name a save: 0
    // when it can, else the notice: 28642 for a refused character (one of
    // . ? : < > | * / \ " or a control character), 28643 for a reserved
    // device name (aux, con, prn in any case).
    static DWORD GetNameRefusal(const CString& sName);
    // The folder a save of the name goes to: an overwritten folder keeps its
    // leading digit run (unchanged); otherwise, and for the empty slot, the
    // next number ("%09d" of the highest number + 1).
    static CString MakeFolderName(const CString& sOldFolder, int32_t nHighestNumber, const CString& sName);

    // The reference of the texts this screen shows.
    enum : DWORD {
        kStrCancel = 4196,
        kStrConfirmDelete = 28639,
        kStrDelete = 28640,
        kStrDone = 28641,
        kStrBadCharacter = 28642,
        kStrDeviceName = 28643,
        kStrOverwrite = 28644,
        kStrSave = 28645,
        kStrSaved = 28646,
        kStrEmptySlot = 28647,
        kStrStoryGate = 52393,
    };
    // The colour of the text the world screen shows after a save.
    static constexpr DWORD kSavedTextColor = 0x000CFF3F;

    // ---- Members, in order -------------------------------------------------------
    CKeyInfo m_keyMap[kKeyCount];
    BYTE m_keyBuffer[kKeyCount] = {};
    BOOL m_shiftKey = 0;
    BOOL m_toggleKey = 0;
    // 0 save and play on, 1 save and quit to the start menu; -1 until set.
    int32_t m_entryMode = -1;
    // The slots, the slot count, the top slot and the highest folder number
    // (the empty slot last).
    CSaveGameSlotList m_slots;
    // The open popup panels, the top one last.
    CPopupStack m_popups{m_manager, MainPanel};
    // The notice or confirmation shown, and the labels of its buttons.
    int32_t m_message = -1;
    int32_t m_buttonLabels[3] = {-1, -1, -1};
    int32_t m_buttonCount = 0;
    // The list index chosen for saving or deleting; -1 none.
    int32_t m_selectedSlot = -1;
    BOOL m_ctrlKey = 0;

private:
    void OpenPopup(uint32_t nPanel);
    void ClosePopup();
    void InitPopup(uint32_t nPanel);
    void InitNamePanel();
    void UpdateNamePanel();
    void InitMessagePanel(uint32_t nPanel);
    void SetButtonStrref(int32_t nButton, int32_t nStrref);
    int32_t GetButtonStrref(int32_t nButton);
    BOOL IsPopupAcceptable(uint32_t nPanel);
    void DeleteSave(int32_t nSlot);
    // Saves into the slot under the name and leaves the screen by the entry
    // mode; never called with the panel manager's lock held.
    void PerformSave(int32_t nSlot, const CString& sName);

    // The story gate of an overwrite: 1 allowed, 0 refused, -1 when the
    // protagonist cannot be held (the click then does nothing).
    int32_t CheckStoryGate();
    // The name panel's picture: the area drawn once and captured into the
    // temporary folder as "VESHARN.BMP".
    void TakeNewPicture();
    // The new picture is dropped: the slot's copy freed, the file deleted and
    // the key table reloaded, so that "VESHARN" no longer names it.
    void DropNewPicture();
    // The name entry of panel 1 (asserted), and its text trimmed.
    CUIControlTextEntry* GetNameEntry();
    CString GetTypedName();
    CUILayoutPanel* GetPanel(uint32_t nPanel);
    // A shortcut clicks a button of the panel; FALSE when it has none.
    BOOL ClickButton(CUILayoutPanel* pPanel, uint32_t nControl);
};
