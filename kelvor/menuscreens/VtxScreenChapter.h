// The chapter and dream text screen: a full-screen story text between parts
// of play, a list of talk-table strings chosen by a text table ("CHPTXT<n>",
// "DRMTXT<n>"), that scrolls up smoothly, paced by the length of the voices
// of its strings, while each string's voice plays in turn. Done (or Enter)
// returns to the screen the text came from.
//
// The layout "GUICHAP" holds one panel per text: chapters 0 to 9, dreams 50
// on (dream number + 50), the closing text 100. Each text panel has the title
// caption 0x10000000, the text area 2, Done 3 and Replay 4.
//
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list.
//
// Threads: input, keys, the per-tick update and the click handlers run on
// the timer thread; Render runs on the main thread. Selecting a panel and
// the button clicks take the panel manager's lock (m_manager.m_critSect),
// under which the panels are drawn. The first draw records the start tick
// (both atomics below). FinishDream may block the timer thread while the
// host waits for the other players; it never holds the panel manager's lock
// then.
#pragma once

#include "screen/CGameScreen.h"
#include "sound/SoundObject.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"

#include <atomic>
#include <cstdint>

// Done: leaves the text (OnDone).
class CUIControlButtonChapterDone : public CUIControlPushButton {
public:
    CUIControlButtonChapterDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Replay: starts the text and its voices again from the top.
class CUIControlButtonChapterReplay : public CUIControlPushButton {
public:
    CUIControlButtonChapterReplay(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The text area of a text panel: it scrolls by time instead of by a fixed
// step, so that line k of the text has scrolled by at the screen's start
// tick + k x line time.
class CUIControlTextAreaChapter : public CUIControlTextArea {
public:
    CUIControlTextAreaChapter(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    // The per-tick hook: the control's own tooltip work, then the time-paced
    // scroll of a pending line.
    void UpdateTooltip(BOOL bOver) override;
};

class CVtxScreenChapter : public CGameScreen {
public:
    static constexpr int32_t KeyCount = 3;
    // Modes: where the text came from and where Done goes.
    static constexpr int32_t kModeChapter = 0;
    static constexpr int32_t kModeDream = 1;
    static constexpr int32_t kModeStoreDream = 2;
    static constexpr int32_t kModeClosingEnd = 3;
    static constexpr int32_t kModeClosingMovies = 4;
    // Panels: chapter n is panel n, dream n is panel n + 50.
    static constexpr int32_t kLastChapterPanel = 9;
    static constexpr int32_t kDreamPanelBase = 50;
    static constexpr int32_t kClosingPanel = 100;
    // Controls of a text panel.
    static constexpr uint32_t kTitleId = 0x10000000;
    static constexpr uint32_t kTextAreaId = 2;
    static constexpr uint32_t kDoneId = 3;
    static constexpr uint32_t kReplayId = 4;
    static constexpr DWORD kDoneRef = 28641;
    // Pacing: 70 ms per character when no string has a voice; a line never
    // scrolls by faster than 833 ms.
    static constexpr int32_t kTimePerCharacter = 70;
    static constexpr int32_t kMinimumLineTime = 833;
    // In a session the text goes on by itself this long after its end.
    static constexpr DWORD kAutoContinueDelay = 2000;
    // Ticks from activation until the screen's song starts (it starts on the
    // eleventh update).
    static constexpr int32_t kMusicDelay = 10;
    // The host's dream wait sleeps this long between checks.
    static constexpr DWORD kDreamWaitStep = 60;

    // Builds the screen's own control of a layout label for the control
    // factory: 1 the text area, 2 Done, 3 Replay; null for an unknown label
    // or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);

    CVtxScreenChapter();
    // Stops a playing voice and frees the text list.
    ~CVtxScreenChapter() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override;
    void OnStartup() override;
    void OnGameStart() override;
    void OnGameEnd() override {}
    BOOL WantsCtrlKey() override { return 1; }
    void SetCtrlKey(BOOL bDown) override { m_ctrlDown = static_cast<BYTE>(bDown != 0); }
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
    void SelectPartyMember(int32_t nIndex) override;
    void OnLeave() override { EndText(); }
    BOOL KeepsAreaMusic() override { return 1; }

    // ---- For other subsystems -----------------------------------------------------
    // The chapter text of "CHAPTER" (0 to 9) from a table; the caller
    // switches here. A table without strings is fatal.
    void LoadChapterText(const CResourceName& cTableName);
    // Whether a table gives chapter text strings here, as LoadChapterText
    // would load them. A table named by another machine is checked first.
    BOOL HasChapterText(const CResourceName& cTableName);
    // The host's form: sets "CHAPTER", keeps and closes the session to new
    // players, pauses play, tells the other machines, loads the text and
    // switches here.
    void StartChapter(int32_t nChapter, const CResourceName& cTableName);
    // Prepares the dream of "DREAM" (mode 2 from the store screen, else 1);
    // false when its table gives no strings.
    BOOL ShowDreamText(BOOL bFromStore);
    // The closing text "CHPTXT0" on panel 100: mode 3 with bEnd, else 4.
    void ShowClosingText(BOOL bEnd);
    // The next dream number above the given one whose table "DRMTXT<n>" is
    // in the key table, not beyond "CHAPTER"; -1 when there is none.
    void FindNextDream(int32_t& nDream);
    // Replays a loaded text (the sound set-up calls it when it restarts the
    // sound while this screen is current).
    void RestartVoice();
    // Whether a text (and so its voices) is loaded.
    BOOL HasNarration() const { return m_pTextList != nullptr; }

    // ---- The text ------------------------------------------------------------------
    // Builds the text list from a table; false (no list) when it gives no
    // strings.
    BOOL LoadTextTable(const CResourceName& cTableName);
    // Makes the panel of an id current, enabled, filled and redrawn; the
    // panel must exist. Takes the panel manager's lock.
    void SelectPanel(int32_t nPanel);
    // Fills the current panel's title and text area from the text list and
    // works out the pacing.
    void FillText();
    // Done is enabled exactly when no network session is open.
    void RefreshDoneButton();
    // Stops the voice and starts the text again from the top.
    void Replay();
    // Done, Enter or the automatic continue: leaves by mode.
    void OnDone();
    // Frees the text list; a network client tells the host it has finished;
    // stops the voice.
    void EndText();
    // A dream ends: the protagonist gains the table's innate ability, the
    // text ends and, on the host of a dream from the store, the other
    // players' end is awaited (at most the client time-out) and the session
    // opened again as it was.
    void FinishDream();

    // ---- Members, in order -------------------------------------------------------
    // Enter, Print Screen and Tab.
    CKeyInfo m_keyMap[KeyCount];
    BYTE m_keyBuffer[KeyCount] = {};
    BYTE m_ctrlDown = 0;
    // The panel showing the text, or null.
    CUILayoutPanel* m_pCurrentPanel = nullptr;
    // The chapter (0 to 9) of a chapter text and the dream of a dream text.
    int32_t m_chapter = 0;
    int32_t m_dream = 0;
    CResourceName m_textTableName;
    // The strings of the text, owned: entry 0 the title, 1 on the body; null
    // when no text is loaded.
    CList<int32_t, int32_t>* m_pTextList = nullptr;
    // The next string whose voice is to play; -1 none.
    int32_t m_nextVoice = -1;
    // Lines scrolled so far plus 1.
    int32_t m_scrolledLines = 1;
    CSoundObject m_voice;
    // Set by the first draw after a text was loaded, with its tick count
    // (the tick count is reset by Replay).
    std::atomic<BOOL> m_textShown{FALSE};
    std::atomic<DWORD> m_startTick{0};
    // The summed voice length of the body (ms), or 70 ms per character.
    int32_t m_totalTime = 0;
    // The time one line takes to scroll by (ms), at least 833.
    int32_t m_lineTime = kMinimumLineTime;
    CUIControlTextAreaChapter* m_pTextArea = nullptr;
    // The tick count when the text had scrolled to its end.
    DWORD m_finishTick = 0;
    BOOL m_finished = FALSE;
    int32_t m_mode = kModeChapter;
    // The innate ability the table names for the protagonist; empty none.
    CResourceName m_innateAbility;
    // Ticks until the screen's song starts; -1 when it has started.
    int32_t m_musicCountdown = -1;

private:
    // Whether the text has been scrolled to its end.
    void CheckEnd();
    // Plays the voice of the next string once the current one has ended.
    void PlayNextVoice();
    // Starts the song of the text once the countdown runs out.
    void UpdateMusic();
    // The host waits for every player's end of the dream.
    void WaitForDreamEnds();
};

// The application's chapter screen; null before the application or the
// screen exists, and after they are gone.
CVtxScreenChapter* ChapterScreen();
