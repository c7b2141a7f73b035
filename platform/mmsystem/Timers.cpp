#include "mmsystem/Timers.h"

#include "backend/TestHooks.h"
#include "win32/Threads.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT kPeriodMin = 1;
constexpr UINT kPeriodMax = 1000000;

struct Timer {
    std::chrono::milliseconds delay;
    bool periodic;
    LPTIMECALLBACK callback;
    DWORD_PTR user;
    Clock::time_point due;
};

// The one timer thread and its timers. Made on first use and never freed: the
// thread runs until the process ends, so nothing it uses is torn down under it.
class TimerService {
public:
    UINT Add(const Timer& timer)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
        UINT id;
        do
            id = m_nextId++;
        while (id == 0 || m_timers.count(id) != 0);
        m_timers[id] = timer;
        m_wake.notify_one();
        return id;
    }

    MMRESULT Kill(UINT id)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_timers.erase(id) == 0)
            return MMSYSERR_INVALPARAM;
        m_wake.notify_one();
        if (std::this_thread::get_id() == m_thread.get_id())
            return TIMERR_NOERROR; // from a callback: it never waits on itself
        // Waits for a running callback of this timer to return; a timer
        // thread that someone has suspended would never let it, so then it
        // does not wait. The suspension gives no signal, hence the slices.
        if (m_running != id)
            return TIMERR_NOERROR;
        auto waiting = m_waitingKills.insert(id);
        m_done.notify_all(); // for WaitUntilKillWaits
        while (m_running == id && !TimerThreadFrozen())
            m_done.wait_for(guard, std::chrono::milliseconds(2));
        m_waitingKills.erase(waiting);
        return TIMERR_NOERROR;
    }

    // Returns once a kill of timer id from another thread waits for its
    // running callback.
    void WaitUntilKillWaits(UINT id)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_done.wait(guard, [&] { return m_waitingKills.count(id) != 0; });
    }

private:
    bool TimerThreadFrozen()
    {
        return m_threadHandle != nullptr && platform::IsThreadFrozen(m_threadHandle);
    }

    void Run()
    {
        HANDLE self = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        std::unique_lock<std::mutex> guard(m_lock);
        m_threadHandle = self;
        for (;;) {
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
                if (next == m_timers.end() || it->second.due < next->second.due)
                    next = it;
            if (next == m_timers.end()) {
                m_wake.wait(guard);
                continue;
            }
            // A copy: the timer may be killed while this thread sleeps.
            const Clock::time_point due = next->second.due;
            if (Clock::now() < due) {
                m_wake.wait_until(guard, due);
                continue;
            }
            const UINT id = next->first;
            const Timer timer = next->second;
            m_running = id;
            guard.unlock();
            platform::ThreadCheckpoint(); // a suspended timer thread calls nothing
            timer.callback(id, 0, timer.user, 0, 0);
            guard.lock();
            m_running = 0;
            auto it = m_timers.find(id);
            if (it != m_timers.end()) {
                if (timer.periodic) {
                    // The next period after now on the timer's own cadence.
                    auto now = Clock::now();
                    auto due = timer.due + timer.delay;
                    if (due <= now)
                        due += ((now - due) / timer.delay + 1) * timer.delay;
                    it->second.due = due;
                } else {
                    m_timers.erase(it);
                }
            }
            m_done.notify_all();
        }
    }

    // m_lock guards every member below. m_wake tells the thread that the
    // timers changed; m_done that a callback returned or a kill began to wait.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::map<UINT, Timer> m_timers;
    UINT m_nextId = 1;
    UINT m_running = 0; // id of the callback now running, 0 for none
    std::multiset<UINT> m_waitingKills; // ids whose kill waits for their callback
    std::thread m_thread;
    HANDLE m_threadHandle = nullptr; // the timer thread, to see it suspended
};

TimerService& Service()
{
    static auto* service = new TimerService;
    return *service;
}

// Guards the periods begun and not yet ended.
std::mutex g_periodLock;
std::multiset<UINT>& Periods()
{
    static auto* periods = new std::multiset<UINT>;
    return *periods;
}

} // namespace

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT capsSize)
{
    if (caps == nullptr || capsSize < sizeof(TIMECAPS))
        return TIMERR_NOCANDO;
    caps->wPeriodMin = kPeriodMin;
    caps->wPeriodMax = kPeriodMax;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period)
{
    if (period < kPeriodMin || period > kPeriodMax)
        return TIMERR_NOCANDO;
    std::lock_guard<std::mutex> guard(g_periodLock);
    Periods().insert(period);
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period)
{
    std::lock_guard<std::mutex> guard(g_periodLock);
    auto it = Periods().find(period);
    if (it == Periods().end())
        return TIMERR_NOCANDO;
    Periods().erase(it);
    return TIMERR_NOERROR;
}

MMRESULT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags)
{
    if (delay < kPeriodMin || delay > kPeriodMax || callback == nullptr ||
        (flags & (TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE)) != 0)
        return 0;
    Timer timer;
    timer.delay = std::chrono::milliseconds(delay);
    timer.periodic = (flags & TIME_PERIODIC) != 0;
    timer.callback = callback;
    timer.user = user;
    timer.due = Clock::now() + timer.delay;
    return Service().Add(timer);
}

MMRESULT timeKillEvent(UINT id)
{
    return Service().Kill(id);
}

namespace testhooks {

void WaitUntilTimerKillWaits(UINT id) { Service().WaitUntilKillWaits(id); }

} // namespace testhooks
