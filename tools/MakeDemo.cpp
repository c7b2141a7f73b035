// Builds the demo data set the program runs on:
//   vesharn-demo <folder>
// The folder gets the settings file ".\Vesharn.ini", whose [Alias] "HD0:" is
// ".\": the program runs in the folder, so every "hd0:\" name resolves inside
// it. Beside it the key file ".\Dravek.key", the talk table "dialog.tlk" and
// the override folder with the sound-channel and reverb tables the program
// reads at start-up, the world map with its layout table, and the pieces of
// the demo area. The program runs in a window there.
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TwoDaWriter.h"
#include "fixtures/WorldMapWriter.h"

#include <fstream>

#include <map>
#include <string>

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
    // The frame's own messages: the close query and the display-mode texts.
    const std::map<uint32_t, std::string> messages = {
        {31573, "The desktop's colour depth is not supported. Switch to 16, 24 or 32 bits per pixel."},
        {31574, "The display could not be taken over for full-screen play."},
        {31575, "Do you want to quit?"},
        {37695, "Play in the desktop's colour depth?"},
        {38128, "Playing in this colour depth may be slow."},
    };
    const uint32_t last = messages.rbegin()->first;
    for (uint32_t n = 2; n <= last; ++n) {
        auto it = messages.find(n);
        tlk.AddEntry(it == messages.end() ? std::string() : it->second);
    }
    return tlk.WriteTo((folder / "dialog.tlk").string());
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// The channel volumes and their reverb use, the reverb presets and the
// reverb environments' numbers.
bool WriteSoundTables(const std::filesystem::path& folder)
{
    fixtures::TwoDaWriter channels("0");
    channels.Columns({"VOLUME", "REVERB", "MIX"});
    for (int n = 0; n <= 20; ++n) {
        // Voices and the interface (0, 6, 8..14) stay dry.
        const bool dry = n == 0 || n == 6 || (n >= 8 && n <= 14);
        channels.Row(std::to_string(n), {"100", dry ? "0" : "1", dry ? "0.0" : "0.6"});
    }
    fixtures::TwoDaWriter presets("0");
    presets.Columns({"ENVIRONMENT", "VOLUME", "DECAY", "DAMPING", "MIX"})
        .Row("0", {"GENERIC", "0.5", "1.49", "0.5", "1.0"})
        .Row("1", {"ROOM", "0.4", "0.4", "0.83", "0.8"})
        .Row("2", {"CAVE", "0.5", "2.91", "1.3", "1.0"})
        .Row("3", {"FOREST", "0.2", "1.49", "0.54", "0.6"});
    const std::string environments = "IDS\n0 GENERIC\n2 ROOM\n8 CAVE\n15 FOREST\n";
    const std::filesystem::path overrideFolder = folder / "override";
    return WriteFile(overrideFolder / "SNDCHANN.2da", channels.Text()) &&
           WriteFile(overrideFolder / "REVERB.2da", presets.Text()) &&
           WriteFile(overrideFolder / "EAXENVIR.ids", environments);
}

// The world map "WORLDMAP": one map of three areas, the first two reachable,
// with links both ways, and the layout table that places the area names on it.
bool WriteWorldMap(const std::filesystem::path& folder)
{
    fixtures::WorldMapWriter writer;
    writer.SetPatternFill(false);
    fixtures::WorldMapWriter::Map& map = writer.AddMap();
    const char* names[] = {"AR0100", "AR0200", "AR0300"};
    for (int i = 0; i < 3; ++i) {
        fixtures::WorldMapWriter::Area area;
        area.name = names[i];
        area.flags = i < 2 ? 0x5 : 0x0;
        area.iconSequence = static_cast<uint16_t>(i);
        area.x = 100 + 150 * i;
        area.y = 120 + 40 * i;
        area.groupFirst[0] = static_cast<uint32_t>(2 * i);
        area.groupCount[0] = i < 2 ? 2 : 1;
        map.areas.push_back(area);
    }
    // Links 0-1 of area 0, 2-3 of area 1, 4 of area 2.
    map.links = {{1, 4, 0x1}, {2, 9, 0x1}, {0, 4, 0x2}, {2, 5, 0x1}, {1, 5, 0x2}};
    fixtures::TwoDaWriter layout("-1");
    layout.Columns({"MAP_AREA"});
    for (int i = 0; i < 3; ++i)
        layout.Row(names[i], {std::to_string(i)});
    const std::filesystem::path overrideFolder = folder / "override";
    return WriteFile(overrideFolder / "WORLDMAP.WMP", writer.Bytes()) &&
           WriteFile(overrideFolder / "WMAPLAY.2da", layout.Text());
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
    if (!WriteSettings(folder) || !WriteKeyFile(folder) || !WriteTalkTable(folder) ||
        !WriteSoundTables(folder) || !fixtures::DemoArea::Write(folder.string()) ||
        !WriteWorldMap(folder)) {
        std::fprintf(stderr, "vesharn-demo: cannot write the demo files in %s\n", folder.c_str());
        return 1;
    }
    std::printf("Demo data written to %s\n", folder.c_str());
    return 0;
}
