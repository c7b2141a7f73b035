/*
 * Converts between a count of seconds since 1970 and calendar fields through the C library. The
 * constructors from date fields go from local time to the count with mktime, while the getters
 * convert the stored count afresh through LocalParts, so no fields are cached. Both Format methods
 * end in FormatParts and differ only in handing it local or UTC fields.
 */
#include "mfc/Time.h"

#include <chrono>

namespace {

struct tm LocalParts(int64_t t)
{
    struct tm parts {};
    const time_t tt = static_cast<time_t>(t);
    // The conversion fails when the year does not fit tm_year; the zeroed fields then read as year
    // 1900, month 1, day 0.
    if (localtime_r(&tt, &parts) == nullptr)
        parts = {};
    return parts;
}

CString FormatParts(const struct tm& parts, LPCSTR format)
{
    if (format == nullptr || *format == '\0')
        return CString();
    // strftime answers 0 both for an empty result and for a short buffer:
    // grow a few times, then give up with what the format allows.
    for (size_t size = 128; size <= 65536; size *= 4) {
        CString out;
        char* buffer = out.GetBuffer(static_cast<int>(size));
        // GetBuffer leaves room for size chars plus the NUL, hence size + 1. The sizes tried are
        // 128, 512, 2048, 8192 and 32768; a longer result comes back as the empty string.
        const size_t n = std::strftime(buffer, size + 1, format, &parts);
        if (n > 0 || size >= 65536) {
            out.ReleaseBuffer(static_cast<int>(n));
            return out;
        }
    }
    return CString();
}

} // namespace

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst)
{
    struct tm parts {};
    // struct tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = dst;
    // mktime carries fields that are out of range, so 32 January becomes 1 February. A date it
    // cannot represent is stored as -1.
    m_time = static_cast<int64_t>(mktime(&parts));
}

// The weekday and milliseconds of st are ignored: mktime needs no weekday, and a CTime holds whole
// seconds.
CTime::CTime(const SYSTEMTIME& st, int dst)
    : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, dst)
{
}

CTime CTime::GetCurrentTime()
{
    return CTime(static_cast<int64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count()));
}

int CTime::GetYear() const { return LocalParts(m_time).tm_year + 1900; }
int CTime::GetMonth() const { return LocalParts(m_time).tm_mon + 1; }
int CTime::GetDay() const { return LocalParts(m_time).tm_mday; }
int CTime::GetHour() const { return LocalParts(m_time).tm_hour; }
int CTime::GetMinute() const { return LocalParts(m_time).tm_min; }
int CTime::GetSecond() const { return LocalParts(m_time).tm_sec; }
int CTime::GetDayOfWeek() const { return LocalParts(m_time).tm_wday + 1; }

struct tm* CTime::GetLocalTm(struct tm* out) const
{
    if (out == nullptr)
        return nullptr;
    *out = LocalParts(m_time);
    return out;
}

struct tm* CTime::GetGmtTm(struct tm* out) const
{
    if (out == nullptr)
        return nullptr;
    const time_t tt = static_cast<time_t>(m_time);
    if (gmtime_r(&tt, out) == nullptr)
        *out = {};
    return out;
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    const struct tm parts = LocalParts(m_time);
    // SYSTEMTIME covers the years 1601 to 30827; outside them st is left untouched.
    if (parts.tm_year + 1900 < 1601 || parts.tm_year + 1900 > 30827)
        return FALSE;
    st.wYear = static_cast<WORD>(parts.tm_year + 1900);
    st.wMonth = static_cast<WORD>(parts.tm_mon + 1);
    // Both structures count the weekday from 0 for Sunday, unlike GetDayOfWeek, which adds 1.
    st.wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    st.wDay = static_cast<WORD>(parts.tm_mday);
    st.wHour = static_cast<WORD>(parts.tm_hour);
    st.wMinute = static_cast<WORD>(parts.tm_min);
    st.wSecond = static_cast<WORD>(parts.tm_sec);
    st.wMilliseconds = 0;
    return TRUE;
}

CString CTime::Format(LPCSTR format) const
{
    return FormatParts(LocalParts(m_time), format);
}

CString CTime::FormatGmt(LPCSTR format) const
{
    struct tm parts {};
    GetGmtTm(&parts);
    return FormatParts(parts, format);
}
