#include "frame/DkAssert.h"

#include "crt/Crt.h"

#include "frame/Dravek.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

// The log service. The lock guards the two file objects and every write,
// flush, open and close of them; the flag is also read without the lock as
// a quick test, so it is atomic.
struct LogService {
    std::recursive_mutex lock;
    CFile logFile;
    CFile errorFile;
    std::atomic<BOOL> logging{FALSE};
};

LogService& Service()
{
    // Never destroyed: an assertion on another thread may write to the error
    // log while the process is ending.
    static LogService* service = new LogService;
    return *service;
}

const char kStartHeader[] = "\n\n---------------------Start Logging Session---------------------\n\n";

BOOL OpenAppending(CFile& file, const CString& sName)
{
    if (file.m_hFile != CFile::hFileNull)
        file.Abort();
    CFileException error;
    if (!file.Open(sName, CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareDenyNone,
                   &error))
        return FALSE;
    try {
        file.SeekToEnd();
    } catch (CFileException* e) {
        e->Delete();
        file.Abort();
        return FALSE;
    }
    return TRUE;
}

CString LogFileName()
{
    if (g_pDravek != nullptr)
        return g_pDravek->GetLogFileName();
    return CString("Dravek.log");
}

CString ErrorFileName()
{
    if (g_pDravek != nullptr)
        return g_pDravek->GetErrorFileName();
    return CString("Dravek.err");
}

// Set on the thread that is reporting an assertion, to catch an assertion
// that fails inside the shut-down the first one started.
thread_local bool t_reporting = false;
// Set by the first thread that reports an assertion; a later one on another
// thread waits for the process to end.
std::atomic<bool> g_reporting{false};

#ifdef VESHARN_FUZZ
std::atomic<AssertionHook> g_pfnAssertionHook{nullptr};
#endif

} // namespace

CFile& GetLogFile() { return Service().logFile; }
CFile& GetErrorFile() { return Service().errorFile; }
BOOL IsLogging() { return Service().logging.load(); }

#ifdef VESHARN_FUZZ
void SetAssertionHook(AssertionHook pfnHook) { g_pfnAssertionHook = pfnHook; }
#endif

void OpenLogFiles()
{
    LogService& service = Service();
    std::lock_guard<std::recursive_mutex> guard(service.lock);
    service.logging = FALSE;
    BOOL logging = OpenAppending(service.logFile, LogFileName());
    if (logging)
        logging = OpenAppending(service.errorFile, ErrorFileName());
    service.logging = logging;

    CString header(kStartHeader);
    WriteToLogFile(service.logFile, header);
    FlushLogFile(service.logFile);
    WriteToLogFile(service.errorFile, header);
    FlushLogFile(service.errorFile);
}

void CloseLogFiles()
{
    LogService& service = Service();
    std::lock_guard<std::recursive_mutex> guard(service.lock);
    if (!service.logging)
        return;
    service.logging = FALSE;
    service.logFile.Abort();
    service.errorFile.Abort();
}

void WriteToLogFile(CFile& file, const CString& text)
{
    LogService& service = Service();
    if (!service.logging)
        return;
    std::lock_guard<std::recursive_mutex> guard(service.lock);
    if (!service.logging || text.GetLength() == 0)
        return;
    try {
        file.Write(static_cast<LPCSTR>(text), static_cast<UINT>(text.GetLength()));
    } catch (CFileException* e) {
        e->Delete(); // a log that cannot be written must not end the program
    }
}

void FlushLogFile(CFile& file)
{
    LogService& service = Service();
    if (!service.logging)
        return;
    std::lock_guard<std::recursive_mutex> guard(service.lock);
    if (!service.logging)
        return;
    try {
        file.Flush();
    } catch (CFileException* e) {
        e->Delete();
    }
}

CString FormatAssertionText(int nLine, LPCSTR szFile, LPCSTR szMessage)
{
    LPCSTR file = szFile != nullptr ? szFile : "";
    CString text;
    if (szMessage != nullptr)
        text.Format("An Assertion failed in %s at line number %d \n Programmer says: %s", file, nLine, szMessage);
    else
        text.Format("An Assertion failed in %s at line number %d", file, nLine);
    return text;
}

void ShowAssertionBox(int nLine, LPCSTR szFile, LPCSTR szMessage)
{
    CString text = FormatAssertionText(nLine, szFile, szMessage);
    MessageBoxA(nullptr, text, "Assertion", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
}

void ReportAssertionFailure(int nLine, LPCSTR szFile, LPCSTR szMessage)
{
    if (nLine == 0)
        return;
#ifdef VESHARN_FUZZ
    if (AssertionHook pfnHook = g_pfnAssertionHook.load())
        pfnHook(nLine, szFile, szMessage);
#endif

    CString text = FormatAssertionText(nLine, szFile, szMessage);
    std::fprintf(stderr, "%s\n", static_cast<LPCSTR>(text));
    std::fflush(stderr);
    if (IsLogging()) {
        CFile& errorFile = GetErrorFile();
        WriteToLogFile(errorFile, text + "\n");
        FlushLogFile(errorFile);
    }

    if (t_reporting) {
        // A check failed inside the shut-down of an earlier assertion on this
        // thread: show this one and end here rather than shut down again.
        ShowAssertionBox(nLine, szFile, szMessage);
        crt::AbortProcess();
    }
    t_reporting = true;
    if (g_reporting.exchange(true)) {
        // Another thread is already ending the process.
        for (;;)
            Sleep(100);
    }

    if (CDravek* frame = g_pDravek) {
        frame->SuspendThreads();
        frame->ShutDown(nLine, szFile, szMessage);
        crt::AbortProcess();
    }
    ShowAssertionBox(nLine, szFile, szMessage);
    crt::AbortProcess();
}
