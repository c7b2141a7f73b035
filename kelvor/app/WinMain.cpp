// The program entry: the single-instance check, then the application object's
// life from construction through its run loop to destruction.
#include "app/WinMain.h"

#include "app/CKelvorDravek.h"

#include <cstdio>
#include <memory>
#include <new>

void RegisterProgramVersion()
{
    platform::RegisterVersionStrings({
        {"\\StringFileInfo\\040904B0\\ProductName", "Vesharn"},
        {"\\StringFileInfo\\040904B0\\ProductVersion", "1, 0"},
    });
}

int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    // One instance at a time. The mutex is a lock file of the platform's; when
    // even that cannot be made the run ends, but not without a word.
    HANDLE hMutex = CreateMutexA(nullptr, FALSE, kSingleInstanceMutexName);
    if (hMutex == nullptr) {
        std::fprintf(stderr, "Vesharn: cannot create the single-instance lock (error %lu); not starting.\n",
                     static_cast<unsigned long>(GetLastError()));
        return 0;
    }
    // Another instance owns it: this one ends at once, with nothing shown,
    // but says why on standard error, so that a player who started it from a
    // terminal is not left guessing.
    if (WaitForSingleObject(hMutex, 0) == WAIT_TIMEOUT) {
        CloseHandle(hMutex);
        std::fprintf(stderr, "Vesharn: another copy of the game is already running; this one ends.\n");
        return 0;
    }

    // The application object is large; it lives on the heap for the run.
    std::unique_ptr<CKelvorDravek> pApp(new (std::nothrow) CKelvorDravek);
    if (!pApp || pApp->m_shuttingDown.load()) {
        CloseHandle(hMutex);
        return 0;
    }

    pApp->Init(hInstance);
    const int nResult = pApp->RunMessageLoop(hInstance, hPrevInstance, lpCmdLine, nCmdShow);

    // The mutex is not released explicitly; closing the handle lets it go.
    CloseHandle(hMutex);
    pApp.reset();
    return nResult;
}
