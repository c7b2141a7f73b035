// The engine's screen base class, the record of one watched key and the
// screen timer.
//
// The frame keeps the list of screens and drives the current one only through
// the virtual operations below: the life-cycle hooks, the Wants* questions it
// asks every tick, the input handlers for what the screen asked for, the timer
// advance, the per-tick update and the draw. The base answers every question
// with false and ignores every input, so a screen that overrides nothing
// receives no input and draws nothing.
//
// Threads: the input operations, UpdateTimers and UpdateAsync run on the
// multimedia-timer thread inside the frame's per-tick pass; Render runs on the
// main thread in the draw step, possibly at the same time. The base takes no
// lock: the timer list is touched only on the timer thread (the pass advances
// it, screens start and stop their timers from their input handlers and
// updates); a screen whose update and drawing share data guards it itself.
#pragma once

#include "mfc/Afx.h"

class CDravek;
class CDimm;
class CAudioMixer;
class CDisplay;
class CDisplayMode;
class CEngineScreen;

// One key that a screen watches. Screens hold a fixed array of these, built in
// their constructors; the frame's per-tick pass keeps the held count between
// ticks and reports the key on its first tick, then at the held counts
// delay, delay + rate, delay + 2 x rate, ...
class CKeyInfo {
public:
    // A delay or rate of 0 takes the frame's default (only its low byte is
    // kept), so neither byte is ever 0 afterwards.
    CKeyInfo(BYTE virtualKey = 0, BYTE repeatDelay = 0, BYTE repeatRate = 0);

    // Consecutive ticks in which the key was seen down; 0 while it is up.
    DWORD m_heldCount;
    // Windows virtual-key code.
    BYTE m_virtualKey;
    // Ticks held before the first repeat.
    BYTE m_repeatDelay;
    // Ticks between repeats.
    BYTE m_repeatRate;
};

// A periodic or one-shot timer counted in frame ticks. It registers itself in
// its owner screen's timer list; the owner's UpdateTimers advances it. A timer
// must be stopped before it is destroyed (its destructor only forgets the
// owner). Guarded like the owner's timer list: timer thread only.
class CScreenTimer : public CObject {
public:
    CScreenTimer();
    ~CScreenTimer() override;

    // Called when the timer fires; empty here.
    virtual void OnTimer();

    // Registers the timer with the owner, period in milliseconds; a period of
    // 0 fires on every tick. Nothing happens when the owner is null; a
    // registered timer is stopped first.
    void Start(CEngineScreen* owner, LONG periodMs, BOOL oneShot);
    // Removes the timer from its owner's list when it is registered there.
    void Stop();

    // Fires on every tick (set when started with period 0, never cleared).
    BOOL m_everyTick;
    // Stops itself after firing once.
    BOOL m_oneShot;
    // In its owner's timer list.
    BOOL m_registered;
    CEngineScreen* m_owner;
    // Its node in the owner's timer list.
    POSITION m_position;
    // Tenths of a millisecond.
    LONG m_period;
    // Tenths of a millisecond gathered since the last firing.
    LONG m_accumulator;
};

// The base of every screen. Virtual operations in slot order, after the three
// of CObject (GetRuntimeClass, destructor, Serialize): 46 in all. The game's
// screen base keeps this order and adds its own behind them.
class CEngineScreen : public CObject {
public:
    // Builds the empty timer list and sets the class-wide pointers from the
    // process-wide frame. It selects no video mode: every screen's own
    // constructor calls SelectVideoMode(0).
    CEngineScreen();
    // Empties the timer list (the timers themselves are left alone).
    ~CEngineScreen() override;

    // Called on the new screen as the last step of a screen switch.
    virtual void OnActivate();
    // Called on the old screen as the first step of a screen switch.
    virtual void OnDeactivate();
    // Called on every screen by the frame's shut-down.
    virtual void OnShutdown();
    // Called once on every screen, in list order, when the engines start.
    virtual void OnStartup();
    // Called on every screen when a game is started or loaded.
    virtual void OnGameStart();
    // Called on every screen when a game ends.
    virtual void OnGameEnd();
    // Switches to the target; here straight through the frame's SelectEngine.
    virtual void SelectScreen(CEngineScreen* pTarget);

    // Modifiers. Each Wants* is asked every tick; when it answers true the
    // frame hands the state to the matching Set* (1 held or pressed since the
    // last poll, else 0). A screen that does not want Alt gets no button and
    // no key input in a tick in which Alt is down.
    virtual BOOL WantsCtrlKey();
    virtual void SetCtrlKey(BOOL bDown);
    virtual BOOL GetCtrlKey();
    virtual BOOL WantsShiftKey();
    virtual void SetShiftKey(BOOL bDown);
    virtual BOOL GetShiftKey();
    virtual BOOL WantsAltKey();
    virtual void SetAltKey(BOOL bDown);
    virtual BOOL WantsToggleKey();
    // Bit 0 of the Caps Lock toggle state.
    virtual void SetToggleKey(BOOL bToggled);
    virtual BOOL GetToggleKey();
    virtual BOOL GetAltKey();

    // Pointer and buttons, at the point the per-tick pass computed. The move
    // question is asked only in a tick in which the position changed.
    virtual BOOL WantsMouseMove();
    virtual void OnMouseMove(LONG x, LONG y);
    virtual BOOL WantsLeftButton();
    virtual void OnLButtonDblClk(LONG x, LONG y);
    virtual void OnLButtonDown(LONG x, LONG y);
    virtual void OnLButtonUp(LONG x, LONG y);
    virtual BOOL WantsMiddleButton();
    virtual void OnMButtonDblClk(LONG x, LONG y);
    virtual void OnMButtonDown(LONG x, LONG y);
    virtual void OnMButtonUp(LONG x, LONG y);
    virtual BOOL WantsRightButton();
    virtual void OnRButtonDblClk(LONG x, LONG y);
    virtual void OnRButtonDown(LONG x, LONG y);
    virtual void OnRButtonUp(LONG x, LONG y);

    // Watched keys. With a count above 0 the key buffer must have room for one
    // entry per watched key; the repeat buffer may be absent.
    virtual SHORT GetKeyMapCount();
    virtual CKeyInfo* GetKeyMap();
    virtual BYTE* GetKeyBuffer();
    virtual DWORD* GetKeyRepeatBuffer();
    virtual void OnKeysPressed(SHORT nKeys);

    // A text entry calls these when editing starts (with its input mode) and
    // ends; empty here, and no screen overrides them.
    virtual void OnTextInputBegin(DWORD nMode);
    virtual void OnTextInputEnd();
    // Empty; nothing calls it. It keeps the slots of UpdateAsync and Render
    // where the table has them.
    virtual void ReservedScreenOp3();

    // Per-tick update, on the timer thread, after the timers were advanced.
    virtual void UpdateAsync();
    // Draws the screen, on the main thread, when a frame is due.
    virtual void Render();

    // Takes the display's mode object of that number as this screen's video
    // mode and answers whether there is one. When this screen is current, the
    // mode is activated at once and the software blitter re-selects.
    BOOL SelectVideoMode(INT nMode);
    // Advances this screen's timers by one frame tick.
    void UpdateTimers();

    // The display-mode object the screen shows itself in (not owned).
    CDisplayMode* m_videoMode;
    // The screen that was current before this one became current; written by
    // the frame's screen switch.
    CEngineScreen* m_previousScreen;
    // The registered CScreenTimer objects (not owned).
    CPtrList m_timerList;

    // Class-wide pointers, written by every screen's construction.
    static CDravek* m_frame;
    static CDimm* m_dimm;
    static CAudioMixer* m_audioMixer;
    static CDisplay* m_display;
};
