// The key-binding screen: the game's 148 keyboard commands on three pages of
// 60 rows, each row an operation's name and its key, some rows headings. The
// player clicks a row and presses the new key; a key another operation holds
// leads to a yes/no question; Default offers the selected operation's default
// key, or with no row selected restores every default. The screen edits a
// working copy of the game's key map: Done writes it back through the game
// (".\Keymap.ini"), Cancel drops it. The options screen opens it with
// LoadKeyMap and SelectScreen; Done and Cancel return there.
//
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list.
//
// Threads: input, keys and the per-tick update run on the timer thread,
// Render on the main thread. The buttons' dispatch, the question's answers
// and opening or closing the popup take the panel manager's lock
// (m_manager.m_critSect), under which the panels are drawn. Never wait for a
// drawn frame while holding that lock.
#pragma once

#include "screen/CGameScreen.h"
#include "screen/CPopupStack.h"
#include "ui/controls/PushButtons.h"

#include <cstdint>

class CUIControlCaption;

// Every button of the screen: previous and next page, Default, Done and
// Cancel on the main panel, yes and no on the question. Its label starts
// empty; a click dispatches by panel and id under the panel manager's lock.
class CUIControlButtonKeyMaps : public CUIControlPushButton {
public:
    CUIControlButtonKeyMaps(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// One row of a page: an operation (an entry of the key map with its label),
// a heading (a label without an entry) or a blank row (neither).
struct KeyMapRow {
    int16_t entry;   // 0..147, or kNoEntry
    int32_t label;   // string reference, or kNoLabel
    static constexpr int16_t kNoEntry = -1;
    static constexpr int32_t kNoLabel = -1;
};

class CVtxScreenKeyMaps : public CGameScreen {
public:
    static constexpr int32_t kKeyCount = 57;
    static constexpr int32_t kPageCount = 3;
    static constexpr int32_t kRowsPerPage = 60;
    static constexpr int32_t kEntryCount = 148;
    // Panels and the controls the screen reaches by id.
    static constexpr uint32_t kMainPanel = 0;
    static constexpr uint32_t kQuestionPanel = 1;
    static constexpr uint32_t kPreviousPageId = 0;
    static constexpr uint32_t kNextPageId = 1;
    static constexpr uint32_t kDefaultId = 3;
    static constexpr uint32_t kDoneId = 4;
    static constexpr uint32_t kCancelId = 5;
    static constexpr uint32_t kTitleId = 0x10000001;
    static constexpr uint32_t kKeyCaptionId = 0x10000005;         // + row
    static constexpr uint32_t kOperationCaptionId = 0x10000041;   // + row
    static constexpr uint32_t kQuestionTextId = 0;
    static constexpr uint32_t kYesId = 1;
    static constexpr uint32_t kNoId = 2;
    // The strings the screen shows.
    static constexpr DWORD kTitleRef = 49053;
    static constexpr DWORD kKeyTakenRef = 49155;
    static constexpr DWORD kRestoreAllRef = 49526;
    static constexpr DWORD kYesRef = 23787;
    static constexpr DWORD kNoRef = 23789;
    static constexpr DWORD kDefaultRef = 49051;
    static constexpr DWORD kDoneRef = 28641;
    static constexpr DWORD kCancelRef = 4196;
    // Caption colours.
    static constexpr COLORREF kNormalColor = 0xA0A0A0;
    static constexpr COLORREF kHoverColor = 0xFFFFFF;
    static constexpr COLORREF kSelectedColor = 0x00F0FF;
    static constexpr COLORREF kHeadingColor = 0xFFF000;
    // The button labels' colours while the screen is shown.
    static constexpr COLORREF kButtonTextColor = 0xFFFFFF;
    static constexpr COLORREF kButtonTextShade = 0x8C2828;

    // The row table: row r (0..59) of page p (0..2); assertion outside.
    static const KeyMapRow& GetRow(int32_t nPage, int32_t nRow);

    // Builds the screen's own control of a layout label for the control
    // factory (1: CUIControlButtonKeyMaps); null for an unknown label or a
    // short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    CVtxScreenKeyMaps();
    // Empties the popup stack, then the panels and the base go.
    ~CVtxScreenKeyMaps() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override;
    void OnStartup() override;
    BOOL WantsCtrlKey() override { return 1; }
    void SetCtrlKey(BOOL bDown) override;
    BOOL GetCtrlKey() override;
    BOOL WantsMouseMove() override { return 1; }
    void OnMouseMove(LONG x, LONG y) override;
    BOOL WantsLeftButton() override { return 1; }
    void OnLButtonDblClk(LONG x, LONG y) override;
    void OnLButtonDown(LONG x, LONG y) override;
    void OnLButtonUp(LONG x, LONG y) override;
    BOOL WantsRightButton() override { return 1; }
    void OnRButtonDown(LONG x, LONG y) override;
    void OnRButtonUp(LONG x, LONG y) override;
    SHORT GetKeyMapCount() override { return kKeyCount; }
    CKeyInfo* GetKeyMap() override { return m_keyMap; }
    BYTE* GetKeyBuffer() override { return m_keyBuffer; }
    void OnKeysPressed(SHORT nKeys) override;
    void UpdateAsync() override;
    void Render() override;
    void OnLeave() override;

    // Reads the key map file again and copies the game's 148 keys into the
    // working keys.
    void LoadKeyMap();

    // ---- The page -------------------------------------------------------------------
    // Title, the rows' captions and the highlight of the page shown.
    void UpdatePage();
    // The rows' colours with the pointer at a screen point (nothing while a
    // popup is open).
    void SetHover(const POINT& pt);
    // The same after a mouse move: only the rows that change.
    void UpdateHover(const POINT& pt);
    // Row r (0..59, -1 none) of the shown page captures the next key.
    void SelectRow(int32_t nRow);
    // The entry of row r on page p gets key n (0 unbound); the key caption
    // of row r of the shown page shows it.
    void SetBinding(int32_t nPage, int32_t nRow, BYTE nKey);
    // One key of the tick; TRUE when it clicked a control or left the
    // screen, so that the tick's other keys are dropped.
    BOOL OnKey(BYTE nKey);
    // Page +1 or -1, wrapping; the selection goes.
    void ChangePage(int32_t nDirection);

    // ---- Actions of the buttons ------------------------------------------------------
    void OnDefault();
    void OnDone();
    void OnCancel();
    // The question's answer: 0 yes, 1 no. Takes the manager lock.
    void OnMessageButtonClick(int32_t nAnswer);
    // Esc on the question: closes it, the selection stays. Takes the lock.
    void CancelPopup();

    // ---- Popups ------------------------------------------------------------------------
    void OpenPopup(uint32_t nPanel);
    void ClosePopup();
    // The open popup on top, or null.
    CUILayoutPanel* GetTopPopup();
    void InitMessagePanel();
    // Button label i (0..2, assertion otherwise) of the popup.
    void SetButtonStrref(int32_t nButton, DWORD dwStrref);
    DWORD GetButtonStrref(int32_t nButton);

    // ---- Members, in order -----------------------------------------------------------
    CKeyInfo m_keyMap[kKeyCount];
    BYTE m_keyBuffer[kKeyCount] = {};
    // The open popups, the top one last.
    CPopupStack m_popupStack{m_manager, kMainPanel};
    // The popup's message and its buttons' labels.
    DWORD m_message = 0xFFFFFFFF;
    DWORD m_buttonStrrefs[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    int32_t m_buttonCount = 0;
    BYTE m_ctrlKey = 0;
    int32_t m_page = 0;
    // The edited copy of the game's key map.
    BYTE m_workingKeys[kEntryCount] = {};
    // Row 0..59 under the pointer, -1 none.
    int32_t m_hoverRow = -1;
    // Row 0..59 capturing its new key, -1 none.
    int32_t m_selectedRow = -1;
    // The key waiting for the answer to the key-taken question.
    BYTE m_pendingKey = 0;

private:
    CUIControlPushButton* GetButton(uint32_t nPanel, uint32_t nId);
    // The captions of row r of the main panel (asserted).
    CUIControlCaption* GetKeyCaption(int32_t nRow);
    CUIControlCaption* GetOperationCaption(int32_t nRow);
    // Whether the point lies on either caption of row r.
    BOOL RowContains(int32_t nRow, const POINT& pt);
    void SetRowColor(int32_t nRow, COLORREF rgb);
    // The text of a working key: its character, or empty.
    CString KeyText(BYTE nKey);
    // The key caption of row r of the shown page from its working key ("_"
    // for the selected row without a key).
    void ShowRowKey(int32_t nRow);
};
