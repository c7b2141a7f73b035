// The options screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list. Reached from play through the menu
// buttons, it returns to play, quits to the start menu, opens the load and
// save screens, edits the graphics, sound, game, feedback and auto-pause
// settings on its option panels, and leads to the key-binding and movie list
// screens. Its panels ("GUIOPT") exist only while a game runs: they are
// loaded when a game starts and unloaded when it ends.
//
// The screen, its popup stack and keys are in VtxScreenOptions.cpp; the
// option panels (their tables of settings, refreshing and storing) in
// VtxScreenOptionsPanels.cpp; the control classes in
// VtxScreenOptionsControls.cpp.
//
// Threads: every handler runs on the frame's timer thread; Render runs on the
// main thread. Popups are opened and closed, and brightness and gamma are
// changed or restored, under the panel manager's lock (m_critSect), the
// re-entrant lock under which the panels are drawn. Lock order: nothing here
// calls CVtxGame::SaveGame or waits for a drawn frame while holding it.
#pragma once

#include "game/CVtxGame.h"
#include "screen/CGameScreen.h"
#include "charscreens/VtxScreenCharacter.h"
#include "screen/CPopupStack.h"
#include "ui/DkUIControls.h"
#include "ui/controls/ValueSlider.h"

#include <cstdint>

class CVtxScreenOptions : public CGameScreen {
public:
    static constexpr int kKeyCount = 90;
    // The panels of "GUIOPT" (there is no panel 7).
    enum : uint32_t {
        MainPanel = 0,
        GraphicsPanel = 1,
        MessagePanel1 = 2,
        MessagePanel2 = 3,
        MessagePanel3 = 4,
        SoundPanel = 5,
        GamePanel = 6,
        FeedbackPanel = 8,
        AutoPausePanel = 9,
    };
    // What the open message panel asks.
    enum : int32_t {
        ConfirmSaveRefused = 0,
        ConfirmQuitNoSave = 1,
        ConfirmQuitOfferSave = 3,
        ConfirmQuitSaved = 4,
        ConfirmLoad = 5,
    };
    static constexpr uint32_t kVersionCaption = 0x10000007;
    static constexpr const char* kVersionText = "v1.1.0000";

    // Builds the screen's own control of a layout label for the control
    // factory (1 menu button, 2 slider, 3 toggle, 4 Done, 5 Cancel, 6 label,
    // 7 message button); null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    CVtxScreenOptions();
    ~CVtxScreenOptions() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override {}
    void OnStartup() override {}
    void OnGameStart() override;
    void OnGameEnd() override;
    BOOL WantsCtrlKey() override { return 1; }
    void SetCtrlKey(BOOL bDown) override;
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
    DWORD* GetKeyRepeatBuffer() override;
    void OnKeysPressed(SHORT nKeys) override;
    void UpdateAsync() override;
    void Render() override;
    void SelectPartyMember(int32_t /*nIndex*/) override {}
    void RequestRest() override {}
    // While a popup is open, cancels the popups one by one.
    void OnLeave() override;

    // ---- What the controls call (VtxScreenOptions.cpp) -------------------------
    // Done of the top popup.
    void OnDoneButtonClick();
    // Cancel of the top popup.
    void OnPopupCancel();
    // Button b (0..2) of the message panel, by the pending confirmation.
    void OnMessageButtonClick(int32_t nButton);
    // A button of the main panel (panel 0) was clicked.
    void OnMenuButtonClick(uint32_t nButton);
    // The panel on top of the popup stack, or null.
    CUILayoutPanel* GetTopPopup();
    // Opens a popup panel on top of the stack.
    void OpenPopup(uint32_t nPanel);
    // Keeps a copy of the options record for Cancel.
    void PushOptions(const CGameOptions& cOptions);
    // CVtxScreenSave::SetMode with the entry mode, then the save screen.
    void OpenSaveScreen(int32_t nMode);
    void QuitToStartScreen();
    void OpenLoadScreen();
    // Replaces the text of a text area with the talk-table text of the
    // reference (empty for -1).
    void ShowHelpText(uint32_t nPanel, uint32_t nTextArea, int32_t nStrref);
    // A control has shown its help during this mouse move.
    void MarkHelpShown();
    void SetButtonStrref(int32_t nButton, int32_t nStrref);
    int32_t GetButtonStrref(int32_t nButton);

    // ---- The option panels (VtxScreenOptionsPanels.cpp) -------------------------
    // Refreshes the controls of an option panel from the settings; nothing
    // for panels 0 and 2..4.
    void UpdatePopup(uint32_t nPanel, BOOL bFirstTime);
    void UpdateGraphicsPanel(BOOL bFirstTime);
    void UpdateSoundPanel();
    void UpdateGamePanel();
    void UpdateFeedbackPanel();
    void UpdateAutoPausePanel();
    // Stores a toggle's new state, or a slider's new position, by the panel's
    // table, and applies what takes effect at once.
    void OnToggleChanged(uint32_t nPanel, uint32_t nControl, BOOL bSelected);
    void OnSliderChanged(uint32_t nPanel, uint32_t nControl, int32_t nPosition);
    // Shows the help of a toggle, slider or panel button, or of the control
    // a label names, in the panel's help area, then MarkHelpShown.
    void ShowControlHelp(uint32_t nPanel, uint32_t nControl);
    void ShowLabelHelp(uint32_t nPanel, uint32_t nLabel);
    // Notes the three software-blit toggle states before the graphics panel
    // opens; applies the changed ones through the application at its Done.
    void SaveBlitSettings();
    void ApplyBlitSettings();
    // After Cancel of the sound panel restored the record: the restored
    // volumes and switches reach the mixer again (cCancelled: the record as
    // it was before the restore).
    void ApplyRestoredSound(const CGameOptions& cCancelled);

    // ---- Members, in order -------------------------------------------------------
    CKeyInfo m_keyMap[kKeyCount];
    BYTE m_keyBuffer[kKeyCount] = {};
    DWORD m_keyRepeat[kKeyCount] = {};
    // The open popup panels, the top one last.
    CPopupStack m_popups{m_manager, MainPanel};
    int32_t m_message = -1;
    int32_t m_confirmation = -1;
    int32_t m_buttonCount = 0;
    int32_t m_buttonLabels[3] = {-1, -1, -1};
    // Copies of the options record taken when an option panel opened, the
    // newest last; each owned by the list.
    CTypedPtrList<CPtrList, CGameOptions*> m_savedOptions{10};
    // The software-blit toggles when the graphics panel opened:
    // SoftMirrorBlt; SoftSrcKeyBltFast or SoftSrcKeyBlt; SoftBltFast or SoftBlt.
    BYTE m_blitStates[3] = {};
    BOOL m_ctrlKey = 0;
    int32_t m_helpSet = 0;
    int32_t m_defaultHelpShown = 0;
    // The display mode's corrections when the graphics panel opened.
    int32_t m_savedBrightness = 0;
    int32_t m_savedGamma = 0;

private:
    void ClosePopup();
    void InitPopup(uint32_t nPanel);
    void InitMessagePanel(uint32_t nPanel);
    void ShowVersion();
    // Removes the newest copy, copies it over the destination when there is
    // one, and frees it.
    void PopOptions(CGameOptions* pDestination);
    // The button a key chooses on a panel (the top popup, or panel 0 with
    // none open); -1 for none.
    int32_t KeyButton(uint32_t nPanel, BYTE nKey, BOOL bFresh);
    // Stores the confirmation, its message and button labels, and opens its
    // message panel.
    void AskConfirmation(int32_t nConfirmation, int32_t nMessage);
    // Cancel of the graphics panel: the display mode's brightness and gamma
    // as they were when the panel opened; every panel redrawn.
    void RestoreCorrections();
    // A panel of the layout (its absence is an assertion failure).
    CUILayoutPanel* GetPanelOrAssert(uint32_t nPanel);
};

// ---- The screen's controls (VtxScreenOptionsControls.cpp) ----------------------
// Built by the control factory for "GUIOPT" through
// CVtxScreenOptions::CreateLayoutControl; each reaches the options screen
// through the application object.

// A toggle of an option panel: stores its state by the panel's table.
class CUIControlToggleButtonOptions : public CUIControlToggleButton {
public:
    CUIControlToggleButtonOptions(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlToggleButtonOptions() override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// A slider of an option panel: every step is stored at once.
class CUIControlValueSliderOptions : public CUIControlValueSlider {
public:
    CUIControlValueSliderOptions(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlValueSliderOptions() override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnPositionChanging() override;
    void OnPositionChanged() override;
};

// Done of an option panel.
class CUIControlButtonOptionsDone : public CUIControlPushButton {
public:
    CUIControlButtonOptionsDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonOptionsDone() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Cancel of an option panel.
class CUIControlButtonOptionsCancel : public CUIControlPushButton {
public:
    CUIControlButtonOptionsCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonOptionsCancel() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// A button of the main panel, or the feedback and auto-pause buttons of the
// game-options panel.
class CUIControlButtonOptionsMenu : public CUIControlPushButton {
public:
    CUIControlButtonOptionsMenu(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonOptionsMenu() override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// A button of a message panel; its text is set by the screen.
class CUIControlButtonOptionsPopup : public CUIControlPushButton {
public:
    CUIControlButtonOptionsPopup(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonOptionsPopup() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// An option's label: draws only its text, centred, and shows the help of the
// control it names when pointed at or pressed.
class CUIControlButtonOptionsLabel : public CUIControlHoverButton {
public:
    CUIControlButtonOptionsLabel(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonOptionsLabel() override;
    void Render(BOOL bForce) override;
    void OnHover() override;
};
