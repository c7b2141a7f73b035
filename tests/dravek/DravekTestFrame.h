// A small frame and a recording screen for driving CDravek by hand: one tick,
// one draw step, one window message at a time.
#pragma once

#include "frame/Dravek.h"

#include "frame/DkEngineScreen.h"
#include "frame/DkWorkerThread.h"
#include "backend/TestHooks.h"
#include "win32/Input.h"

#include <string>
#include <vector>

namespace dravektest {

// The calls a screen received, in order, as "Name" or "Name(x,y)".
using CallLog = std::vector<std::string>;

// A frame with thread bodies that only wait for their stop flags.
class TestFrame : public CDravek {
public:
    // The global points at the frame built last, so a second TestFrame takes it over from the
    // first.
    TestFrame() { g_pDravek = this; }
    // The thread bodies below are this class's: the threads end before it
    // goes away.
    ~TestFrame() override
    {
        StopWorkerThread(m_stopResourceThread, m_hResourceThread, nullptr);
        StopWorkerThread(m_stopNetworkThread, m_hNetworkThread, m_hNetworkStopEvent);
    }

    void NetworkThreadMain() override
    {
        RegisterThread();
        // The flag is looked at about every 5 ms, so the thread ends shortly after it is set, with
        // no event needed.
        while (!m_stopNetworkThread.load())
            Sleep(5);
    }
    void ResourceThreadMain() override
    {
        RegisterThread();
        // The thread suspends itself and looks at its flag only after being resumed. Setting
        // m_stopResourceThread alone does not end it; whoever stops it must also resume it.
        while (!m_stopResourceThread.load())
            SuspendThread(GetCurrentThread());
    }

    // Replaces the base method without calling it, so only the log shows that the frame asked for
    // its options.
    void ReadOptions() override { m_log.push_back("ReadOptions"); }
    void RenderFrame() override
    {
        // Counted before the base method runs, so anything called from within that render already
        // sees the new count.
        ++m_renderCalls;
        CDravek::RenderFrame();
    }
    void DrawDiscPrompt(BYTE bShow, BYTE bDraw, int nDisc, const CString& sDrive, BYTE b1, BYTE b2,
                        int nReady) override
    {
        // The base method is not called; the arguments become one log entry, such as
        // "DrawDiscPrompt(1,0,2,D:,0,0,1)" for disc 2 and drive "D:".
        CString line;
        line.Format("DrawDiscPrompt(%d,%d,%d,%s,%d,%d,%d)", bShow, bDraw, nDisc, sDrive, b1, b2, nReady);
        m_log.push_back((LPCSTR)line);
    }
    void DrawProgress(BYTE bShow, DWORD v1, DWORD progress, DWORD total, BYTE b1, DWORD v2, BYTE b2, DWORD v3,
                      BYTE waiting, BYTE b3, DWORD v4) override
    {
        // Arguments are logged in parameter order, with progress and total third and fourth and
        // waiting ninth: 3 of 10 while waiting may read "DrawProgress(1,0,3,10,0,0,0,0,1,0,0)".
        CString line;
        line.Format("DrawProgress(%d,%u,%u,%u,%d,%u,%d,%u,%d,%d,%u)", bShow, v1, progress, total, b1, v2, b2, v3,
                    waiting, b3, v4);
        m_log.push_back((LPCSTR)line);
    }

    // Passing its address to a RecordingScreen puts the calls of frame and screen into one
    // sequence, so their order can be compared. It has no lock.
    CallLog m_log;
    int m_renderCalls = 0;
};

// A screen that records every call of the frame and wants what it is told to.
class RecordingScreen : public CEngineScreen {
public:
    // The log is borrowed and must outlive the screen; without one, calls are dropped. A name
    // tells apart several screens that share a log, and must not be null.
    explicit RecordingScreen(CallLog* pLog = nullptr, const char* name = "") : m_pLog(pLog), m_name(name) {}

    void OnActivate() override { Log("OnActivate"); }
    void OnDeactivate() override { Log("OnDeactivate"); }
    void OnShutdown() override { Log("OnShutdown"); }
    void OnStartup() override { Log("OnStartup"); }
    void OnGameStart() override { Log("OnGameStart"); }
    void OnGameEnd() override { Log("OnGameEnd"); }

    // The Wants questions answer from the flags below and are not logged, so the log holds only
    // what the screen was told.
    BOOL WantsCtrlKey() override { return m_wantsCtrl; }
    void SetCtrlKey(BOOL b) override { Log("SetCtrlKey", b); }
    BOOL WantsShiftKey() override { return m_wantsShift; }
    void SetShiftKey(BOOL b) override { Log("SetShiftKey", b); }
    BOOL WantsAltKey() override { return m_wantsAlt; }
    void SetAltKey(BOOL b) override { Log("SetAltKey", b); }
    BOOL WantsToggleKey() override { return m_wantsToggle; }
    void SetToggleKey(BOOL b) override { Log("SetToggleKey", b); }

    BOOL WantsMouseMove() override { return m_wantsMouseMove; }
    void OnMouseMove(LONG x, LONG y) override { Log("OnMouseMove", x, y); }
    // One flag answers for all three buttons; a test cannot want only one of them.
    BOOL WantsLeftButton() override { return m_wantsButtons; }
    void OnLButtonDblClk(LONG x, LONG y) override { Log("OnLButtonDblClk", x, y); }
    void OnLButtonDown(LONG x, LONG y) override { Log("OnLButtonDown", x, y); }
    void OnLButtonUp(LONG x, LONG y) override { Log("OnLButtonUp", x, y); }
    BOOL WantsMiddleButton() override { return m_wantsButtons; }
    void OnMButtonDblClk(LONG x, LONG y) override { Log("OnMButtonDblClk", x, y); }
    void OnMButtonDown(LONG x, LONG y) override { Log("OnMButtonDown", x, y); }
    void OnMButtonUp(LONG x, LONG y) override { Log("OnMButtonUp", x, y); }
    BOOL WantsRightButton() override { return m_wantsButtons; }
    void OnRButtonDblClk(LONG x, LONG y) override { Log("OnRButtonDblClk", x, y); }
    void OnRButtonDown(LONG x, LONG y) override { Log("OnRButtonDown", x, y); }
    void OnRButtonUp(LONG x, LONG y) override { Log("OnRButtonUp", x, y); }

    SHORT GetKeyMapCount() override { return static_cast<SHORT>(m_keys.size()); }
    // The pointer goes straight into the vector, so m_keys must not grow or shrink while a caller
    // still holds it.
    CKeyInfo* GetKeyMap() override { return m_keys.empty() ? nullptr : m_keys.data(); }
    BYTE* GetKeyBuffer() override { return m_keyBuffer; }
    DWORD* GetKeyRepeatBuffer() override { return m_repeatBuffer; }
    void OnKeysPressed(SHORT nKeys) override
    {
        // The first nKeys places of both buffers belong together by index: 65 and 1 at the same
        // place log "Key(65,1)". The buffers hold 16 entries, so nKeys must not be above that.
        for (SHORT i = 0; i < nKeys; ++i) {
            CString line;
            line.Format("Key(%d,%u)", m_keyBuffer[i], m_repeatBuffer[i]);
            Log((LPCSTR)line);
        }
    }

    void UpdateAsync() override { Log("UpdateAsync"); }
    void Render() override { Log("Render"); }

    void Log(const std::string& what)
    {
        // A screen named "A" logs "A:Render", an unnamed one "Render".
        if (m_pLog != nullptr)
            m_pLog->push_back(m_name.empty() ? what : m_name + ":" + what);
    }
    // BOOL arguments arrive here as numbers, so SetCtrlKey(TRUE) is logged as "SetCtrlKey(1)".
    void Log(const char* what, LONG a) { Log(std::string(what) + "(" + std::to_string(a) + ")"); }
    void Log(const char* what, LONG a, LONG b)
    {
        Log(std::string(what) + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }

    CallLog* m_pLog;
    std::string m_name;
    // All wishes start as FALSE; a test turns on those it needs.
    BOOL m_wantsCtrl = FALSE;
    BOOL m_wantsShift = FALSE;
    BOOL m_wantsAlt = FALSE;
    BOOL m_wantsToggle = FALSE;
    BOOL m_wantsMouseMove = FALSE;
    BOOL m_wantsButtons = FALSE;
    std::vector<CKeyInfo> m_keys;
    BYTE m_keyBuffer[16] = {};
    DWORD m_repeatBuffer[16] = {};
};

// Keeps only the entries that start with one of the prefixes.
inline CallLog Only(const CallLog& log, std::initializer_list<const char*> prefixes)
{
    CallLog out;
    for (const std::string& entry : log)
        for (const char* prefix : prefixes)
            if (entry.rfind(prefix, 0) == 0) {
                out.push_back(entry);
                // Stops at the first match, so an entry that fits two prefixes is kept once.
                // Entries of a named screen begin with that name, so "Render" does not match
                // "A:Render".
                break;
            }
    return out;
}

} // namespace dravektest
