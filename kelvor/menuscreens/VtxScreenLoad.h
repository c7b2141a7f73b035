// The load-game screen: the saved games four rows at a time (the slot list
// of CSaveGameSlot.h), each with its Load and Delete buttons, its picture and
// portraits; a deletion asks in a popup. Other screens open it with SetMode
// and SelectScreen; the entry mode decides the music, the screen a load
// leads to and where Cancel goes:
//   0 the start menu, single play; 1 the connection screen, before a
//   session game exists; 2 during single play; 3 during a session's play.
//
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list.
//
// Threads: input, keys, the per-tick update and the loading run on the timer
// thread, Render on the main thread. Deleting, answering the popup and
// closing popups take the panel manager's lock (m_manager.m_critSect), under
// which the panels are drawn, so the list and the panels are never drawn
// half-changed. Never wait for a drawn frame while holding that lock.
#pragma once

#include "screen/CGameScreen.h"
#include "menuscreens/CSaveGameSlot.h"
#include "screen/CPopupStack.h"

#include <cstdint>

class CUIControlPushButton;

class CVtxScreenLoad : public CGameScreen {
public:
    static constexpr int32_t KeyCount = 6;
    // The strings the screen shows.
    static constexpr DWORD kCancelRef = 4196;
    static constexpr DWORD kDeleteQuestionRef = 28639;
    static constexpr DWORD kDeleteRef = 28640;
    static constexpr DWORD kLoadRef = 28648;
    // Control ids of panel 0 besides the rows'.
    static constexpr uint32_t kCancelId = 46;
    // The confirmation popup and the colours of the button labels.
    static constexpr uint32_t kMessagePanel = 1;
    static constexpr COLORREF kButtonTextColor = 0xFFFFFF;
    static constexpr COLORREF kButtonTextShade = 0x8C2828;

    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    CVtxScreenLoad();
    // Frees the list first, then the popup stack, the panels and the base.
    ~CVtxScreenLoad() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override;
    void OnStartup() override;
    BOOL WantsMouseMove() override { return 1; }
    void OnMouseMove(LONG x, LONG y) override;
    BOOL WantsLeftButton() override { return 1; }
    void OnLButtonDblClk(LONG x, LONG y) override;
    void OnLButtonDown(LONG x, LONG y) override;
    void OnLButtonUp(LONG x, LONG y) override;
    BOOL WantsRightButton() override { return 1; }
    void OnRButtonDown(LONG x, LONG y) override;
    void OnRButtonUp(LONG x, LONG y) override;
    SHORT GetKeyMapCount() override { return KeyCount; }
    CKeyInfo* GetKeyMap() override { return m_keyMap; }
    BYTE* GetKeyBuffer() override { return m_keyBuffer; }
    void OnKeysPressed(SHORT nKeys) override;
    void UpdateAsync() override;
    void Render() override;
    void OnLeave() override;

    // ---- The slot list ---------------------------------------------------------
    // Stores the entry mode (0 to 3, above), scans the save folders and shows
    // the last four slots.
    void SetMode(int32_t nMode);
    void ScanSaveFolders() { m_slotList.ScanSaveFolders(); }
    void FreeSlots() { m_slotList.FreeSlots(); }
    // Frees the list; the control holding the keyboard loses it.
    void ClearSlots() { m_slotList.ClearSlots(&m_manager); }
    BOOL IsSlotInList(int32_t nRow) const { return m_slotList.IsSlotInList(nRow); }
    void UpdateSlots() { m_slotList.UpdateSlots(this); }
    // Draw the pictures of row 0..3 (assertion otherwise).
    void DrawScreenshot(int32_t nRow, int32_t x, int32_t y, const RECT& rClip);
    void DrawPortrait(int32_t nPortrait, int32_t nRow, int32_t x, int32_t y, const RECT& rClip);

    // ---- Actions of the controls -----------------------------------------------
    // Loads the save shown in row 0..3.
    void OnLoadButtonClick(int32_t nRow);
    // Asks to delete the save of row 0..3.
    void OnDeleteButtonClick(int32_t nRow);
    // Leaves without loading.
    void OnCancelButtonClick();
    // The confirmation's answer: 0 delete, 1 keep. Takes the manager lock.
    void OnMessageButtonClick(int32_t nButton);

    // ---- Popups ----------------------------------------------------------------
    void OpenPopup(uint32_t nPanel);
    void ClosePopup();
    // The open popup on top, or null.
    CUILayoutPanel* GetTopPopup();
    void InitPopup(CUILayoutPanel* pPanel);
    void InitMessagePanel();
    void UpdatePopup(CUILayoutPanel* pPanel);
    // Button label i (0..2, assertion otherwise) of the popup.
    void SetButtonStrref(int32_t nButton, DWORD dwStrref);
    DWORD GetButtonStrref(int32_t nButton);
    // Deletes the save folder of a list index (it must hold a save).
    void DeleteSave(int32_t nSlot);

    // ---- Members, in order -----------------------------------------------------
    CKeyInfo m_keyMap[KeyCount];
    BYTE m_keyBuffer[KeyCount] = {};
    // The slots, the slot count, the top slot and the highest number.
    CSaveGameSlotList m_slotList;
    int32_t m_entryMode = 0;
    // The list index whose deletion is being confirmed.
    int32_t m_selectedSlot = 0;
    // The popup's message and its buttons' labels.
    DWORD m_message = 0xFFFFFFFF;
    DWORD m_buttonStrrefs[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    int32_t m_buttonCount = 0;
    // The open popups, the top one last.
    CPopupStack m_popupStack{m_manager, 0};
    // 1 while OnLoadButtonClick runs the load, else 0; area loading reads it
    // (a loaded game's areas run no entry spawns).
    int32_t m_loading = 0;

private:
    // The button of panel 0 or of the popup, or null.
    CUIControlPushButton* GetButton(uint32_t nPanel, uint32_t nId);
    // What follows a load that succeeded, by entry mode.
    void ContinueAfterLoad();
};
