// main() hands over to WinMain() (kelvor/app/WinMain.cpp) with the arguments as
// one command line, as the program was started on its original platform.
#include "app/WinMain.h"
#include "backend/Backend.h"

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

// Stands for the program's instance handle: only its address is used.
char g_instanceToken;

} // namespace

int main(int argc, char** argv)
{
    std::string commandLine = JoinCommandLine(argc, argv);
    RegisterProgramVersion();
    const int nResult =
        WinMain(reinterpret_cast<HINSTANCE>(&g_instanceToken), nullptr, commandLine.data(), SW_SHOWNORMAL);
    backend::Stop();
    return nResult;
}
