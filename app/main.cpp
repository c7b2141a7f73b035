// The program entry: main() hands over to WinMain() with the arguments as one
// command line, as the program was started on its original platform.
//
// WinMain makes sure only one instance runs, builds the application object,
// runs its initialisation and the frame's run loop, and destroys the object
// when the loop ends.
#include "CKelvorDravek.h"
#include "backend/Backend.h"
#include "win32/Win32.h"

#include <memory>
#include <new>
#include <string>

namespace {

// An argument with blanks (or none at all) is quoted, as the original
// system's command line would hold it.
std::string JoinCommandLine(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        std::string arg = argv[i];
        if (arg.empty() || arg.find_first_of(" \t") != std::string::npos)
            line += '"' + arg + '"';
        else
            line += arg;
    }
    return line;
}

char g_instanceToken;

// The program file's version block: the product name is the window title and
// the caption of the frame's message boxes.
void RegisterProgramVersion()
{
    platform::RegisterVersionStrings({
        {"\\StringFileInfo\\040904B0\\ProductName", "Vesharn"},
        {"\\StringFileInfo\\040904B0\\ProductVersion", "1, 0"},
    });
}

} // namespace

int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    // One instance at a time: a second one ends at once, silently.
    HANDLE hMutex = CreateMutexA(nullptr, FALSE, "Zorvanthel: Vesharn");
    if (hMutex == nullptr)
        return 0;
    if (WaitForSingleObject(hMutex, 0) == WAIT_TIMEOUT) {
        CloseHandle(hMutex);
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

int main(int argc, char** argv)
{
    std::string commandLine = JoinCommandLine(argc, argv);
    RegisterProgramVersion();
    const int nResult =
        WinMain(reinterpret_cast<HINSTANCE>(&g_instanceToken), nullptr, commandLine.data(), SW_SHOWNORMAL);
    backend::Stop();
    return nResult;
}
