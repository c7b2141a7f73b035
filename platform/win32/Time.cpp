#include "win32/Time.h"

#include "backend/TestHooks.h"
#include "mmsystem/Timers.h"

#include <atomic>
#include <ctime>
#include <mutex>

namespace {

int64_t MonotonicMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The clock reads real time plus an offset, or a fixed value while a test
// holds it. Readers use the atomics alone; g_hookLock only keeps the hooks
// from interleaving with each other.
std::mutex g_hookLock;
std::atomic<bool> g_held{false};
std::atomic<DWORD> g_heldValue{0};
std::atomic<int64_t> g_offset{0};

DWORD ReadClock()
{
    if (g_held.load())
        return g_heldValue.load();
    return static_cast<DWORD>(static_cast<uint64_t>(MonotonicMs() + g_offset.load()));
}

void FillSystemTime(const tm& parts, long nanoseconds, LPSYSTEMTIME time)
{
    time->wYear = static_cast<WORD>(parts.tm_year + 1900);
    time->wMonth = static_cast<WORD>(parts.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    time->wDay = static_cast<WORD>(parts.tm_mday);
    time->wHour = static_cast<WORD>(parts.tm_hour);
    time->wMinute = static_cast<WORD>(parts.tm_min);
    time->wSecond = static_cast<WORD>(parts.tm_sec > 59 ? 59 : parts.tm_sec); // no leap second
    time->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
}

void FillNow(LPSYSTEMTIME time, bool local)
{
    if (time == nullptr)
        return;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts = {};
    if (local)
        localtime_r(&now.tv_sec, &parts);
    else
        gmtime_r(&now.tv_sec, &parts);
    FillSystemTime(parts, now.tv_nsec, time);
}

constexpr LONGLONG kCounterFrequency = 10000000; // 100-nanosecond units

} // namespace

DWORD GetTickCount() { return ReadClock(); }

DWORD timeGetTime() { return ReadClock(); }

void GetLocalTime(LPSYSTEMTIME time) { FillNow(time, true); }

void GetSystemTime(LPSYSTEMTIME time) { FillNow(time, false); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (count == nullptr)
        return FALSE;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    count->QuadPart = static_cast<LONGLONG>(now.tv_sec) * kCounterFrequency + now.tv_nsec / 100;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (frequency == nullptr)
        return FALSE;
    frequency->QuadPart = kCounterFrequency;
    return TRUE;
}

namespace testhooks {

void SetClock(DWORD ms)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_heldValue.store(ms);
    g_held.store(true);
}

void AdvanceClock(DWORD ms)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    if (g_held.load())
        g_heldValue.store(g_heldValue.load() + ms);
    else
        g_offset.fetch_add(ms);
}

void ReleaseClock()
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    if (!g_held.load())
        return;
    // Real time goes on from the value the clock stands at, so it never jumps
    // backwards. Only the low 32 bits are seen, so the offset may be reduced.
    int64_t now = MonotonicMs();
    g_offset.store(static_cast<int64_t>(g_heldValue.load()) - (now & 0xFFFFFFFF));
    g_held.store(false);
}

} // namespace testhooks
