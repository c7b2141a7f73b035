// screen/: the game-screen base that every screen shares, the movie
// projector, the working-folder path, and the helpers that screens of more
// than one screen folder share (VtxScreenCharacterData.h,
// VtxScreenInventoryData.h). The screens themselves sit in worldscreen/,
// charscreens/, gamescreens/ and menuscreens/.
#pragma once

#include "resource/DkDataTypes.h"
#include "frame/DkEngineScreen.h"
#include "ui/DkUI.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <atomic>
#include <cstdint>

class CGameArea;
class CTalkEntry;
class CUIControlTextArea;

// Receives the name of every interface sound a screen is asked to play; null
// by default. Set by diagnostics and tests.
using UIInterfaceSoundListener = void (*)(const char* szSound);
extern std::atomic<UIInterfaceSoundListener> g_pfnInterfaceSoundListener;

// The game layer's base of every screen. It keeps the 46 operations of the
// engine screen in their order (replacing the destructor and SelectScreen)
// and adds its own behind them, slots 46 to 65. The helpers run on the thread
// that calls them: input, per-tick update and screen switches on the timer
// thread, drawing on the main thread (the panel manager's lock guards the
// panels).
class CGameScreen : public CEngineScreen {
public:
    CGameScreen();
    // Destroys the panel manager, then the engine screen base.
    ~CGameScreen() override;

    // 9: hands over from this (the current) screen to the next one: tooltip
    // cleared, pointer 0, the hand-over string and integer passed on, OnLeave,
    // then the frame's engine switch.
    void SelectScreen(CEngineScreen* pTarget) override;

    // 46
    virtual CUIManager* GetUIManager() { return &m_manager; }
    // 47: the selected member; reset to 0 first when it is not below the
    // party size.
    virtual int32_t GetSelectedMember();
    // 48: the second member; reset to -1 first when it is not below the party
    // size.
    virtual int32_t GetSecondMember();
    // 49
    virtual void SetSelectedMember(int32_t nIndex) { m_selectedMember = nIndex; }
    // 50
    virtual void SetSecondMember(int32_t nIndex) { m_secondMember = nIndex; }
    // 51: stores the index as selected and redraws the portrait (control of
    // panel 1) of the previously selected member.
    virtual void SelectPartyMember(int32_t nIndex);
    // 52: nothing; no screen gives it a body.
    virtual void SpareHook(int32_t /*nValue1*/, int32_t /*nValue2*/) {}
    // 53: nothing here; screens with item slots redraw that character's slot
    // (-1: all).
    virtual void InvalidateItemSlot(int32_t /*nObjectId*/, int32_t /*nSlot*/) {}
    // 54: nothing here; the inventory redraws itself for its character.
    virtual void RefreshCharacter(int32_t /*nObjectId*/) {}
    // 55: nothing here; screens that offer resting show their rest prompt.
    virtual void RequestRest() {}
    // 56: the pointer takes the game's current pointer number (4 shown as 0).
    virtual void UpdateCursor();
    // 57: shows or hides the six portrait pairs of the panel.
    virtual void RefreshPortraits(int32_t nPanelId, int32_t nMode);
    // 58: refreshes the menu buttons and the world menu button.
    virtual void RefreshMenuButtons();
    // 59: shows or hides the control and its companion (id + 6).
    virtual void SetControlPairShown(int32_t nPanelId, int32_t nControlId, BOOL bShow);
    // 60: nothing here; called on the screen that is left, after the
    // hand-over is taken.
    virtual void OnLeave() {}
    // 61: asks the game state to redraw the portrait of that party member.
    virtual void InvalidatePortrait(int32_t nObjectId);
    // 62: nothing here; screens with a gold display refresh it.
    virtual void OnPartyGoldChanged() {}
    // 63: the string and integer handed to the next screen.
    virtual void GetHandOver(CString& sText, int32_t& nValue)
    {
        sText.Empty();
        nValue = 0;
    }
    // 64: what the previous screen handed over; ignored here.
    virtual void ReceiveHandOver(const CString& /*sText*/, int32_t /*nValue*/) {}
    // 65: 0; screens that keep the area's music choice answer 1.
    virtual BOOL KeepsAreaMusic() { return 0; }

    // The text of a talk-table reference (the fetched sound is dropped).
    static CString FetchString(DWORD nStrRef);
    // Append a formatted string (at most 4095 characters) to a text area,
    // in its own colours or in the given text colour.
    void DisplayText(CUIControlTextArea* pArea, const char* szFormat, ...);
    void DisplayTextColor(CUIControlTextArea* pArea, DWORD nColor, const char* szFormat, ...);
    // A message panel's question from its fetched talk-table entry: the
    // voice plays once on channel 0 and is left to end by itself, then the
    // text becomes the only line of the text area, which must exist.
    void ShowMessageEntry(CTalkEntry& cEntry, CUIControlTextArea* pArea);
    // Sets the formatted text of a caption; panel and control must exist.
    void SetLabelText(CUILayoutPanel* pPanel, uint32_t nControlId, const char* szFormat, ...);
    // Caption's first colour 255 when on, else 0xFFFFFF.
    void SetLabelHighlight(CUILayoutPanel* pPanel, uint32_t nControlId, BOOL bOn);
    // Plays an interface sound ("INT_10" and the like) on channel 7 as a
    // fire-and-forget sound of the highest priority; it plays on after the
    // call. It uses nothing of the screen, so buttons of any panel call it.
    static void PlayInterfaceSound(const char* szSound);
    // The pointer position the frame last reported, in screen pixels;
    // (-1, -1) without a frame.
    static POINT GetPointerPosition();
    // Shows a pop-up panel (enabled, drawn while inactive, redrawn, with the
    // sound "INT_03") or hides it; a hidden panel leaves a hole in the panel
    // pMain under it (if any), which is redrawn.
    static void ShowPopupPanel(CUILayoutPanel* pPanel, BOOL bShown, CUILayoutPanel* pMain);
    // The same on the given channel and area.
    static void PlaySound(const char* szSound, int32_t nChannel, CGameArea* pArea);
    // One voice sound of a companion of the story, picked at random from the
    // list of the index (0 to 7); an empty name for any other index.
    static CResourceName GetCompanionVoiceSound(int32_t nStoryIndex);
    // Switches to the screen of a menu button (0 world ... 8 multiplayer).
    void SelectMenuScreen(int32_t nIndex);
    // Panels 0, 1 and 2, the main panels every game screen shares.
    void SetMainPanelsActive(BOOL bValue);
    void EnableMainPanels(BOOL bValue);

    // The world menu button (panel 0, control 2) refreshes itself and is
    // drawn while inactive.
    void RefreshWorldMenuButton();

    // The 90 keys most screens take, in order: Esc, 1-9, Space, A-Z, 0,
    // Backspace, End, Home, the arrows, Print Screen, Insert, Delete, the
    // numeric pad and F1-F12, Num Lock, Enter, the punctuation keys and Tab.
    // Keys that would act again while held do not repeat. Fills at most
    // nMax entries and answers the count filled.
    static constexpr int kCommonKeyCount = 90;
    static int FillCommonKeyTable(CKeyInfo* pKeys, int nMax);

    // Party index of the character the screen shows.
    int32_t m_selectedMember = 0;
    // Party index of a second character, -1 none.
    int32_t m_secondMember = -1;
    // The screen's panels.
    CUIManager m_manager;
    // The state last given to EnableMainPanels; the world screen opens its
    // action menu only while it is set.
    int32_t m_mainPanelsEnabled = 1;
};

// The frame's current screen when it is a game screen, else null.
CGameScreen* CurrentGameScreen();
