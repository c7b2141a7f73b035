// The movie list screen: the movies already played (the settings file's
// [Movies] section as the application reads it), each shown by its
// description, with Play for the chosen one, Credits and Done. The options
// screen prepares the list (SetupList) and switches here; Done frees the
// list and goes back to the options screen. Play and Credits leave for the
// projector, which comes back here when the movie ends; the first two frames
// after that are cleared to black.
//
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list.
//
// Threads: input, keys and the per-tick update run on the timer thread,
// Render on the main thread. The list is only built and freed on the timer
// thread; the text area guards its own lines. The clears still pending are
// set on the timer thread and counted down by Render, hence atomic.
#pragma once

#include "screen/CGameScreen.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"

#include <atomic>
#include <cstdint>

class CVtxScreenMovies : public CGameScreen {
public:
    static constexpr int32_t KeyCount = 7;
    // Panel 0 and its controls.
    static constexpr uint32_t kMainPanel = 0;
    static constexpr uint32_t kListId = 0;
    static constexpr uint32_t kPlayId = 2;
    static constexpr uint32_t kCreditsId = 3;
    static constexpr uint32_t kDoneId = 4;
    // The buttons' captions.
    static constexpr DWORD kPlayRef = 33034;
    static constexpr DWORD kCreditsRef = 33078;
    static constexpr DWORD kDoneRef = 28641;
    // Colours of the buttons' text, of the line under the pointer and of the
    // selected line.
    static constexpr COLORREF kButtonTextColor = 0xFFFFFF;
    static constexpr COLORREF kButtonTextShade = 0x8C2828;
    static constexpr COLORREF kHoverColor = 0xB7FF;
    static constexpr COLORREF kSelectedColor = 0x66FF;
    // Frames cleared to black after each activation.
    static constexpr int32_t kClearedFrames = 2;

    // Builds the screen's own control of a layout label for the control
    // factory (1 the list, 2 Play, 3 Credits, 4 Done); null for an unknown
    // label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    CVtxScreenMovies();
    // Frees a list still held.
    ~CVtxScreenMovies() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override {}
    void OnStartup() override;
    BOOL WantsMouseMove() override { return 1; }
    void OnMouseMove(LONG x, LONG y) override;
    BOOL WantsLeftButton() override { return 1; }
    void OnLButtonDblClk(LONG /*x*/, LONG /*y*/) override {}
    void OnLButtonDown(LONG x, LONG y) override;
    void OnLButtonUp(LONG x, LONG y) override;
    BOOL WantsRightButton() override { return 1; }
    void OnRButtonDown(LONG /*x*/, LONG /*y*/) override {}
    void OnRButtonUp(LONG /*x*/, LONG /*y*/) override {}
    SHORT GetKeyMapCount() override { return KeyCount; }
    CKeyInfo* GetKeyMap() override { return m_keyMap; }
    BYTE* GetKeyBuffer() override { return m_keyBuffer; }
    void OnKeysPressed(SHORT nKeys) override;
    void UpdateAsync() override;
    void Render() override;

    // Builds the list of the movies already seen (entry mode 0 from the
    // options screen; the list does not depend on it). The list must not
    // exist yet. Movies without a description are left out.
    void SetupList(int32_t nEntryMode);
    // Selects the movie of a list index (-1 none) and colours its line.
    void SelectMovie(int32_t nIndex);
    // Play is enabled exactly while a movie is selected.
    void RefreshPlayButton();
    // Plays the selected movie, then forgets the selection.
    void PlaySelected();
    void PlayCredits();
    // Frees the list and goes back to the options screen.
    void Done();

    // ---- Members, in order -----------------------------------------------------
    CKeyInfo m_keyMap[KeyCount];
    BYTE m_keyBuffer[KeyCount] = {};
    // The movies listed, by resource name, in the list's order; owned; null
    // until SetupList and after Done.
    CStringList* m_pSeenMovies = nullptr;
    // The selected list index, -1 none.
    int32_t m_selected = -1;
    // Frames still to start by clearing the back surface to black.
    std::atomic<int32_t> m_clearsPending{0};

private:
    // Text area 0 of panel 0, or null.
    CUIControlTextArea* GetList();
    // A push button of panel 0, or null.
    CUIControlPushButton* GetButton(uint32_t nId);
    // Gives a line of the list the area's text colour or another one.
    void ColourLine(CUIControlTextArea* pList, int32_t nIndex, COLORREF rgb);
};

// The list (panel 0, control 0): one line per movie, its item value the
// movie's list index; a click selects it.
class CUIControlTextAreaMovieList : public CUIControlTextArea {
public:
    CUIControlTextAreaMovieList(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnStringClicked(int32_t nData) override;
};

// Play (control 2): plays the selected movie.
class CUIControlButtonMoviePlay : public CUIControlPushButton {
public:
    CUIControlButtonMoviePlay(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Credits (control 3): plays the credits.
class CUIControlButtonMovieCredits : public CUIControlPushButton {
public:
    CUIControlButtonMovieCredits(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Done (control 4): back to the options screen.
class CUIControlButtonMovieDone : public CUIControlPushButton {
public:
    CUIControlButtonMovieDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};
