// CTime, an absolute time in whole seconds since 1970-01-01 00:00 UTC held in
// 64 bits, read in local time; and CTimeSpan, a signed number of seconds.
#pragma once

#include "mfc/String.h"
#include "win32/WinTypes.h"

#include <compare>
#include <ctime>

// A span is one signed count of seconds, split into parts on request. Division truncates toward
// zero, so the parts of a negative span are zero or negative: -3661 seconds gives 0 days, -1 hour,
// -1 minute and -1 second.
class CTimeSpan {
public:
    CTimeSpan() = default;
    CTimeSpan(int64_t seconds) : m_timeSpan(seconds) {}
    // The cast on days makes the whole sum 64-bit. The parts need not be in their usual ranges; 1
    // day, 2 hours, 3 minutes and 4 seconds give 93784.
    CTimeSpan(LONG days, int hours, int minutes, int seconds)
        : m_timeSpan(((static_cast<int64_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds)
    {
    }

    int64_t GetDays() const { return m_timeSpan / (24 * 3600); }
    int64_t GetTotalHours() const { return m_timeSpan / 3600; }
    // The hours left over after whole days, -23 to 23: 93784 seconds are 26 total hours, less 24
    // for the one day, so 2.
    LONG GetHours() const { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
    int64_t GetTotalMinutes() const { return m_timeSpan / 60; }
    LONG GetMinutes() const { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
    int64_t GetTotalSeconds() const { return m_timeSpan; }
    LONG GetSeconds() const { return static_cast<LONG>(GetTotalSeconds() - GetTotalMinutes() * 60); }

    CTimeSpan operator+(CTimeSpan other) const { return CTimeSpan(m_timeSpan + other.m_timeSpan); }
    CTimeSpan operator-(CTimeSpan other) const { return CTimeSpan(m_timeSpan - other.m_timeSpan); }
    CTimeSpan& operator+=(CTimeSpan other) { m_timeSpan += other.m_timeSpan; return *this; }
    CTimeSpan& operator-=(CTimeSpan other) { m_timeSpan -= other.m_timeSpan; return *this; }
    // The defaulted operator compares m_timeSpan and also brings == and != with it.
    auto operator<=>(const CTimeSpan&) const = default;

private:
    int64_t m_timeSpan = 0;
};

class CTime {
public:
    CTime() = default;
    CTime(int64_t time) : m_time(time) {}
    // A local date and time; dst -1 lets the C library decide.
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
    CTime(const SYSTEMTIME& st, int dst = -1);

    static CTime GetCurrentTime();

    int64_t GetTime() const { return m_time; }
    // Local time. GetDayOfWeek: 1 Sunday .. 7 Saturday.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;
    struct tm* GetLocalTm(struct tm* out) const;
    struct tm* GetGmtTm(struct tm* out) const;
    // Answers FALSE, without writing st, when the local year does not fit a SYSTEMTIME.
    BOOL GetAsSystemTime(SYSTEMTIME& st) const;

    // strftime codes, local or UTC.
    CString Format(LPCSTR format) const;
    CString FormatGmt(LPCSTR format) const;

    // A plain number converts to both CTime and CTimeSpan, so t - 5 is ambiguous and does not
    // compile; write t - CTimeSpan(5).
    CTimeSpan operator-(CTime other) const { return CTimeSpan(m_time - other.m_time); }
    CTime operator-(CTimeSpan span) const { return CTime(m_time - span.GetTotalSeconds()); }
    // Adds elapsed seconds, not calendar days: a span of one day is always 86400 seconds, so
    // across a daylight saving change the local hour shifts.
    CTime operator+(CTimeSpan span) const { return CTime(m_time + span.GetTotalSeconds()); }
    CTime& operator+=(CTimeSpan span) { m_time += span.GetTotalSeconds(); return *this; }
    CTime& operator-=(CTimeSpan span) { m_time -= span.GetTotalSeconds(); return *this; }
    auto operator<=>(const CTime&) const = default;

private:
    int64_t m_time = 0;
};
