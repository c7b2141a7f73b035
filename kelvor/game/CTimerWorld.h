// The game clock: game time in ticks, the day and night of the visible area,
// time skips, and dates and durations formatted into talk-table tokens. A
// member of the game state. Its operations run on the game thread; the drawing
// thread reads the time without a lock. In a network game only the host moves
// the clock; a client asks the host.
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

class CGameArea;

class CTimerWorld {
public:
    static constexpr uint32_t kTicksPerDay = 108000;
    static constexpr uint32_t kTicksPerHour = 4500;
    static constexpr uint32_t kDawnStart = 27000;        // dawn window 27000..31499 (hour 6)
    static constexpr uint32_t kDayStart = 31500;         // hour 7
    static constexpr uint32_t kDuskStart = 94500;        // dusk window 94500..98999 (hour 21)
    static constexpr uint32_t kNightStart = 99000;       // hour 22
    static constexpr uint32_t kPreDawnNotice = 26550;    // 450 ticks before dawn
    static constexpr uint32_t kPreDuskNotice = 94050;    // 450 ticks before dusk
    static constexpr uint32_t kSmallestSkip = 900;       // skips of this many ticks or fewer are ignored
    static constexpr uint32_t kShortMinuteTicks = 900;   // short unit set: 5 minutes an hour
    static constexpr uint32_t kLongMinuteTicks = 75;     // long unit set: 60 minutes an hour

    CTimerWorld() = default;

    // The per-tick step: advances time on every second application tick while
    // running (or when forced), then applies the day and night events.
    void Tick(BYTE bForce);
    // Applies the day and night events of the current tick to the visible area.
    void ScheduleStep();
    // Sets the visible area to the state of the current time of day.
    void ApplyTimeOfDay();
    // Skips forward to the next occurrence of a time of day (0..107999).
    void AdvanceToTimeOfDay(uint32_t nTargetTime);
    // Skips forward by a number of ticks.
    void AddTime(uint32_t nTicks, BYTE bNotify);
    // Stops the clock: running 0, time one tick back, light level 255.
    void Stop();

    // Sets the calendar tokens from a time and fetches the text of the string
    // reference with them; the long-units flag picks the unit set.
    void FormatTime(uint32_t nTime, DWORD dwStrref, CString& sOut, BOOL bLongUnits);
    void FormatTimeShort(uint32_t nTime, DWORD dwStrref, CString& sOut);   // for the feedback texts
    void FormatTimeLong(uint32_t nTime, DWORD dwStrref, CString& sOut);    // for the load and save screens

private:
    // The dawn or dusk level of a time of day, given when it changed.
    void ApplyTwilight(CGameArea* pArea, uint32_t nTimeOfDay);
    // Moves the clock on by a skip (not on a client) and applies the time of day.
    void Skip(uint32_t nTicks, BYTE bNotify);

public:
    uint32_t m_gameTime = 0;     // ticks since the game's time zero; set when a game starts or loads
    uint8_t m_running = 0;       // 0: the per-tick step does not advance time unless forced
    uint8_t m_lightLevel = 255;  // last dawn or dusk level given to the area; 255 outside them
};
