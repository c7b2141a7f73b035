// Builds the demo data set the program runs on:
//   vesharn-demo <folder>
// The folder gets the settings file ".\Vesharn.ini", whose [Alias] "HD0:"
// names the folder itself, so every "hd0:\" name of the program resolves
// inside it. The program runs in a window there.
#include "fixtures/IniWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

bool WriteSettings(const std::filesystem::path& folder)
{
    fixtures::IniWriter ini;
    ini.Section("Alias").Set("HD0:", fixtures::WindowsPathOf(folder.string()));
    ini.Section("Program Options").Set("Full Screen", 0);
    return ini.WriteTo((folder / "Vesharn.ini").string());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    const std::filesystem::path folder = std::filesystem::absolute(argv[1], error);
    if (error) {
        std::fprintf(stderr, "vesharn-demo: cannot create %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    if (!WriteSettings(folder)) {
        std::fprintf(stderr, "vesharn-demo: cannot write the settings file in %s\n", folder.c_str());
        return 1;
    }
    std::printf("Demo data written to %s\n", folder.c_str());
    return 0;
}
