/*
 * Logs each message box before answering it, then picks the answer from the test queue, the style
 * bits or the backend. The test hooks share that log under one lock: answers must be queued before
 * the box that uses them and are consumed in order.
 */
#include "win32/MessageBox.h"

#include "backend/Backend.h"
#include "backend/TestHooks.h"
#include "win32/Threads.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// The boxes shown and the answers queued by tests; the lock guards both,
// since boxes come from any thread (the assertion routine among them).
struct BoxLog {
    std::mutex lock;
    std::vector<testhooks::ShownBox> shown;
    std::deque<int> answers;
};

BoxLog& Log()
{
    static BoxLog* log = new BoxLog; // never destroyed: boxes may come late in shut-down
    return *log;
}

} // namespace

namespace platform {

int DefaultMessageBoxAnswer(UINT type)
{
    // Rows are indexed by the style's low bits, so their order must match the MB_ button
    // constants.
    static const std::vector<int> buttons[] = {
        {IDOK},                       // MB_OK
        {IDOK, IDCANCEL},             // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE}, // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},      // MB_YESNOCANCEL
        {IDYES, IDNO},                // MB_YESNO
        {IDRETRY, IDCANCEL},          // MB_RETRYCANCEL
    };
    UINT kind = type & MB_TYPEMASK;
    const std::vector<int>& set = kind < 6 ? buttons[kind] : buttons[0];
    // For example, 0x103 gives kind 3 and index 1, so IDNO; 0x200 gives index 2, past the single
    // OK button, so IDOK.
    size_t index = (type & MB_DEFMASK) >> 8;
    return index < set.size() ? set[index] : set[0];
}

} // namespace platform

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    platform::ThreadCheckpoint();
    const char* shownText = text != nullptr ? text : "";
    const char* shownCaption = caption != nullptr ? caption : "Error";
    bool headless = backend::IsHeadless();
    BoxLog& log = Log();
    int queued = 0;
    {
        // The lock ends with this block, so a box waiting for the user doesn't block other
        // threads' boxes.
        std::lock_guard<std::mutex> guard(log.lock);
        log.shown.push_back(testhooks::ShownBox{shownCaption, shownText, type});
        if (headless && !log.answers.empty()) {
            queued = log.answers.front();
            log.answers.pop_front();
        }
    }
    if (headless) {
        std::fprintf(stderr, "[%s] %s\n", shownCaption, shownText);
        std::fflush(stderr);
        // Zero means nothing was queued, so a queued 0 also yields the default.
        return queued != 0 ? queued : platform::DefaultMessageBoxAnswer(type);
    }
    return backend::ShowMessageBox(shownText, shownCaption, type);
}

namespace testhooks {

void QueueMessageBoxAnswer(int id)
{
    BoxLog& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    log.answers.push_back(id);
}

std::vector<ShownBox> TakeShownBoxes()
{
    BoxLog& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    std::vector<ShownBox> out;
    // Swapping empties the log, so each box is reported once.
    out.swap(log.shown);
    return out;
}

} // namespace testhooks
