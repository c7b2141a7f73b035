// Builds the demo data set the program runs on:
//   vesharn-demo <folder>
// The folder gets the settings file ".\Vesharn.ini", whose [Alias] "HD0:" is
// ".\": the program runs in the folder, so every "hd0:\" name resolves inside
// it. Beside it the key file ".\Dravek.key", the talk table "dialog.tlk" and
// an empty override folder. The program runs in a window there.
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TalkTableWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

bool WriteSettings(const std::filesystem::path& folder)
{
    fixtures::IniWriter ini;
    ini.Section("Alias").Set("HD0:", ".\\");
    ini.Section("Program Options").Set("Full Screen", 0);
    return ini.WriteTo((folder / "Vesharn.ini").string());
}

// One resource, a loose file of the override folder, so that the key table
// is not empty; no archive is needed.
bool WriteKeyFile(const std::filesystem::path& folder)
{
    fixtures::KeyFileWriter key;
    key.AddResource("DEMO", 1, fixtures::KeyFileWriter::FolderLocator(0));
    return key.WriteTo((folder / "Dravek.key").string());
}

bool WriteTalkTable(const std::filesystem::path& folder)
{
    fixtures::TalkTableWriter tlk;
    tlk.AddEntry("<NO TEXT>");
    tlk.AddEntry("Vesharn demo");
    return tlk.WriteTo((folder / "dialog.tlk").string());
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
    if (!error)
        std::filesystem::create_directories(folder / "override", error);
    if (error) {
        std::fprintf(stderr, "vesharn-demo: cannot create %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    if (!WriteSettings(folder) || !WriteKeyFile(folder) || !WriteTalkTable(folder)) {
        std::fprintf(stderr, "vesharn-demo: cannot write the demo files in %s\n", folder.c_str());
        return 1;
    }
    std::printf("Demo data written to %s\n", folder.c_str());
    return 0;
}
