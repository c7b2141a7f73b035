// The program entry: main() hands over to WinMain() with the arguments as one
// command line, as the program was started on its original platform.
#include "backend/Backend.h"

#include <string>

int WinMain(const char* commandLine);

int WinMain(const char*)
{
    if (!backend::Start())
        return 1;
    backend::Stop();
    return 0;
}

int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return WinMain(commandLine.c_str());
}
