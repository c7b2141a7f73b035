// Builds the demo data set the program runs on:
//   vesharn-demo <folder>
// The folder gets the settings file ".\Vesharn.ini", whose [Alias] "HD0:" is
// ".\": the program runs in the folder, so every "hd0:\" name resolves inside
// it. Beside it the key file ".\Dravek.key", the talk table "dialog.tlk" and
// the override folder with the sound-channel and reverb tables the program
// reads at start-up, the screens' layouts with their pictures and fonts (the
// start menu, load, save, character generation, the character record, the
// inventory, the store, the two spell screens, the journal, the area map
// with the areas' maps and note markers, the world map with its picture,
// icons and the party's token, the world screen with its pop-ups, the
// options screen with its panels, the key bindings, the movie list and the
// chapter and dream texts), the
// generation screen's, the inventory's, the store's, the spell screens',
// the journal's and the maps' texts, the options, key-binding, movie list
// and chapter screens' texts with the first chapter's and the first dream's
// (the dream's spoken), the chapter and dream tables "CHPTXT1" and
// "DRMTXT1" and the new character's base creature
// with the items it carries and their files, and its tables, the journal's
// quest and bestiary definitions "QUESTS.INI" and "BEAST.INI" and the
// automatic map notes "autonote.ini" beside the settings (the program reads
// them from its working folder),
// the world map with its layout table, and the pieces of the demo area with
// its greeting script and its creatures (whose sound-set lines the talk
// table holds with their short sounds; a wolf and a cat that wanders among
// them, with the colour gradients "MPALETTE"; the sage with its dialogue;
// an unlocked crate with potions and copper coins; the merchant whose
// dialogue opens his store, with its rumour dialogues, healing spells and
// price tables), the floating texts' font, the hit
// overlays and the voice-set, fatigue and intoxication tables, the
// reputation events with the donations' column, and the
// tables of a new game's start and of area loading with the portrait of a
// character without one, and one saved game
// ".\save\000000000-Auto-Save" that the load screen lists with its picture,
// time and area title, and one short movie in ".\data\MOVIES.BIF" that the
// settings' [Movies] lists as played and "MoviDesc" describes. The program
// runs in a window there.
#include "fixtures/BitmapWriter.h"
#include "fixtures/CellAnimWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/DemoScreensWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TwoDaWriter.h"
#include "fixtures/WorldLayoutWriter.h"

#include <fstream>

#include <algorithm>
#include <map>
#include <vector>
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
    // The movie list offers the demo's movie as one played before.
    fixtures::DemoScreens::MovieSettings(ini);
    return ini.WriteTo((folder / "Vesharn.ini").string());
}


bool WriteTalkTable(const std::filesystem::path& folder)
{
    fixtures::TalkTableWriter tlk;
    tlk.AddEntry("<NO TEXT>");
    tlk.AddEntry("Vesharn demo");
    // The frame's own messages: the close query and the display-mode texts.
    std::map<uint32_t, std::string> messages = {
        {31573, "The desktop's colour depth is not supported. Switch to 16, 24 or 32 bits per pixel."},
        {31574, "The display could not be taken over for full-screen play."},
        {31575, "Do you want to quit?"},
        {37695, "Play in the desktop's colour depth?"},
        {38128, "Playing in this colour depth may be slow."},
        // The feedback lines of the game state.
        {19252, "Gold gained"},
        {19253, "Gold lost"},
        {19254, "Experience gained"},
        {19255, "Experience lost"},
        {19256, "Party's items changed"},
        {19258, "Journal updated"},
        {19261, "Travelled until day <DAY>, <HOUR>:<MINUTE>"},
        {19262, "Rested until day <DAY>, <HOUR>:<MINUTE>"},
        {19264, "New area revealed on the world map"},
        // A few remarks of the protagonist.
        {29454, "So it begins."},
        {37079, "My pack is full; it will have to stay here."},
        {37096, "I should remember that."},
        // The demo area's greeting.
        {fixtures::DemoArea::GreetingStrRef, fixtures::DemoArea::GreetingText},
        // Its notice board and its chest's trap.
        {fixtures::DemoArea::InfoStrRef, fixtures::DemoArea::InfoText},
        {fixtures::DemoArea::TrapStrRef, fixtures::DemoArea::TrapText},
        // The start menu: too little disc space, the quit question and its
        // answers, the notice's button.
        {1401, "There is not enough free disc space to play. Free at least 5 MB and start again."},
        {20582, "Do you want to quit?"},
        {23787, "Yes"},
        {23789, "No"},
        {28641, "Done"},
        // The load and save screens.
        {4196, "Cancel"},
        {28639, "Delete this saved game?"},
        {28640, "Delete"},
        {28642, "A saved game's name may not hold . ? : < > | * / \\ \" or control characters."},
        {28643, "That name is reserved. Choose another name."},
        {28644, "Overwrite"},
        {28645, "Save"},
        {28646, "Game saved."},
        {28647, "Empty slot"},
        {28648, "Load"},
        {52393, "This saved game cannot be overwritten now. Choose an empty slot."},
        {64192, "Time played: <HOURS_ELAPSED>h <MINUTES_ELAPSED>m"},
        {fixtures::DemoScreens::AreaTitleRef, fixtures::DemoScreens::AreaTitle},
    };
    // The world screen's texts (the ones above keep their words).
    for (const auto& text : fixtures::WorldTexts())
        messages.insert(text);
    // The lines the effects show and speak (the protagonist's raised
    // strength among them).
    for (const auto& text : fixtures::DemoArea::EffectTexts())
        messages[text.first] = text.second;
    // The character generation screen's texts, the base creature's name
    // and the sage's dialogue.
    for (const auto& text : fixtures::DemoScreens::CharacterGenerationTexts())
        messages.insert(text);
    for (const auto& text : fixtures::DemoArea::CharacterTexts())
        messages.insert(text);
    // The character record screen's texts, then the inventory's.
    for (const auto& text : fixtures::DemoScreens::RecordTexts())
        messages.insert(text);
    for (const auto& text : fixtures::DemoScreens::InventoryTexts())
        messages.insert(text);
    // The names of the spells the party member and the base creature know.
    for (const auto& text : fixtures::DemoArea::SpellNames())
        messages[text.first] = text.second;
    // The merchant's dialogue, the store's names, rumours and healing
    // spells, and the store and spell screens' own texts.
    for (const auto& text : fixtures::DemoArea::StoreTexts())
        messages[text.first] = text.second;
    for (const auto& text : fixtures::DemoScreens::StoreTexts())
        messages.insert(text);
    for (const auto& text : fixtures::DemoScreens::SpellTexts())
        messages.insert(text);
    // The journal's, the area map's and the world map's, with the quests,
    // the bestiary, the automatic notes and the areas' titles.
    for (const auto& text : fixtures::DemoScreens::JournalMapsTexts())
        messages.insert(text);
    // The options screen's, the key-binding screen's, the movie list's and
    // the chapter screen's, with the chapter and dream texts; the dream's
    // strings are spoken.
    for (const auto& text : fixtures::DemoScreens::OptionScreensTexts())
        messages.insert(text);
    // The connection and multiplayer session screens' (the summary's
    // headings keep the record screen's words where it names them too).
    for (const auto& text : fixtures::DemoScreens::ConnectionScreensTexts())
        messages.insert(text);
    const std::map<uint32_t, std::string> spoken = fixtures::DemoScreens::OptionScreensVoices();
    // The demo creatures' sound-set lines, each with its short sound.
    std::map<uint32_t, const fixtures::DemoArea::SoundLine*> voiced;
    auto addLines = [&voiced](const auto& lines) {
        for (const fixtures::DemoArea::SoundLine& line : lines)
            voiced[line.strRef] = &line;
    };
    addLines(fixtures::DemoArea::PartyMemberSounds);
    addLines(fixtures::DemoArea::NeutralSounds);
    addLines(fixtures::DemoArea::HostileSounds);
    addLines(fixtures::DemoArea::GoblinSounds);
    const uint32_t last = std::max(messages.rbegin()->first, voiced.rbegin()->first);
    for (uint32_t n = 2; n <= last; ++n) {
        auto line = voiced.find(n);
        if (line != voiced.end()) {
            tlk.AddEntry(fixtures::TalkTableWriter::HasText | fixtures::TalkTableWriter::HasSound,
                         line->second->sound, 0, 0, line->second->text);
            continue;
        }
        auto it = messages.find(n);
        auto voice = spoken.find(n);
        if (it != messages.end() && voice != spoken.end()) {
            tlk.AddEntry(fixtures::TalkTableWriter::HasText | fixtures::TalkTableWriter::HasSound, voice->second, 0,
                         0, it->second);
            continue;
        }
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
// reverb environments' numbers, and the party's reputation tables.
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
    // The party's reaction by reputation (columns by the good-evil part of the
    // alignment) and the reputation changes of the events 0 to 7 (4 a
    // donation, which gains 1 up to level 18), then in column 8 the least
    // donation that counts (20 gold a level), one row a level.
    fixtures::TwoDaWriter happy("0");
    happy.Columns({"NEUTRAL", "GOOD", "EVIL"});
    fixtures::TwoDaWriter reputation("0");
    reputation.Columns({"GIFT", "THEFT", "INJURED", "GUARD", "DONATION", "FREED", "RESCUED", "BETRAYED",
                        "DONATION_NEEDED"});
    for (int level = 1; level <= 20; ++level) {
        const int good = level < 8 ? -1 : (level < 15 ? 0 : 1);
        happy.Row(std::to_string(level), {"0", std::to_string(good), std::to_string(-good)});
        reputation.Row(std::to_string(level), {"10", "-20", "-2", "-10", level < 18 ? "1" : "0", "1", "2", "-5",
                                               std::to_string(20 * level)});
    }
    const std::filesystem::path overrideFolder = folder / "override";
    return WriteFile(overrideFolder / "SNDCHANN.2da", channels.Text()) &&
           WriteFile(overrideFolder / "REVERB.2da", presets.Text()) &&
           WriteFile(overrideFolder / "EAXENVIR.ids", environments) &&
           WriteFile(overrideFolder / "HAPPY.2da", happy.Text()) &&
           WriteFile(overrideFolder / "Reputati.2da", reputation.Text());
}


// The world map "WORLDMAP" with the layout table that places the area names
// on it (the screens' files hold its pictures).
bool WriteWorldMap(const std::filesystem::path& folder)
{
    const std::filesystem::path overrideFolder = folder / "override";
    return WriteFile(overrideFolder / "WORLDMAP.WMP", fixtures::DemoScreens::WorldMapBytes()) &&
           WriteFile(overrideFolder / "WMAPLAY.2da", fixtures::DemoScreens::WorldMapLayoutTable());
}

// The tables of a new game and of area loading: where the party starts (its
// reputation comes with the demo area's new-character tables), the
// companions' dialogues and their stronger
// successors, the archives linked in a network game, the areas that carry
// the weather, and the portrait of a character without one.
bool WriteStartTables(const std::filesystem::path& folder)
{
    fixtures::TwoDaWriter startArea("0");
    startArea.Columns({"VALUE"})
        .Row("START_AREA", {fixtures::DemoArea::Name})
        .Row("START_XPOS", {"420"})
        .Row("START_YPOS", {"400"});
    fixtures::TwoDaWriter startPositions("0");
    startPositions.Columns({"1", "2", "3", "4", "5", "6"})
        .Row("START_XPOS", {"420", "460", "380", "500", "340", "420"})
        .Row("START_YPOS", {"400", "430", "430", "460", "460", "470"});
    fixtures::TwoDaWriter dialogues("****");
    dialogues.Columns({"FILE"}).Row("ALORA", {"ALORAJ"});
    fixtures::TwoDaWriter afterParty("****");
    afterParty.Columns({"POST_DIALOG_FILE"}).Row("ALORA", {"ALORAP"});
    fixtures::TwoDaWriter successors("****");
    successors.Columns({"4", "8"}).Row("Alora", {"ALORA4", "ALORA8"});
    fixtures::TwoDaWriter archiveLinks("****");
    archiveLinks.Columns({"COUNT", "LINK1"}).Row("AR0100", {"1", "AR0200"});
    fixtures::TwoDaWriter masterAreas("****");
    masterAreas.Columns({"WEATHER"}).Row(fixtures::DemoArea::Name, {"1"});
    // A 38 x 60 portrait: a dark frame around a face-coloured oval.
    fixtures::BitmapWriter portrait(38, 60, 8);
    portrait.SetPalette({0x202020, 0xC09070, 0x604030});
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 38; ++x) {
            const int32_t dx = x - 19;
            const int32_t dy = y - 26;
            const bool face = dx * dx * 400 + dy * dy * 144 < 144 * 400;
            portrait.SetPixel(x, y, x < 2 || y < 2 || x > 35 || y > 57 ? 2u : (face ? 1u : 0u));
        }
    const std::filesystem::path overrideFolder = folder / "override";
    return WriteFile(overrideFolder / "STARTARE.2da", startArea.Text()) &&
           WriteFile(overrideFolder / "STARTPOS.2da", startPositions.Text()) &&
           WriteFile(overrideFolder / "INTERDIA.2da", dialogues.Text()) &&
           WriteFile(overrideFolder / "PDIALOG.2da", afterParty.Text()) &&
           WriteFile(overrideFolder / "NPCLevel.2da", successors.Text()) &&
           WriteFile(overrideFolder / "AREALINK.2da", archiveLinks.Text()) &&
           WriteFile(overrideFolder / "MastArea.2da", masterAreas.Text()) &&
           WriteFile(overrideFolder / "noportsm.bmp", portrait.Bytes());
}

// ---- What the game-state object reads when it is built -------------------------------------

// A 256-colour bitmap of one row whose pixels run through the palette.
std::string PaletteBitmap(uint32_t tint)
{
    fixtures::BitmapWriter bitmap(256, 1, 8);
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = ((i * (tint & 0xFF)) / 255) | (((i * ((tint >> 8) & 0xFF)) / 255) << 8) |
                     (((i * (tint >> 16)) / 255) << 16);
    bitmap.SetPalette(palette);
    for (int32_t x = 0; x < 256; ++x)
        bitmap.SetPixel(x, 0, uint32_t(x));
    return bitmap.Bytes();
}

// The world map's locator: eight arrow directions, one frame each.
std::string LocatorCells()
{
    fixtures::CellAnimWriter a;
    std::vector<uint32_t> palette(256, 0);
    palette[1] = 0xF0D070;
    a.SetPalette(palette);
    for (int direction = 0; direction < 8; ++direction) {
        std::vector<uint8_t> pixels(size_t(9) * 9, 0);
        for (int i = 0; i < 9; ++i)
            pixels[size_t((direction % 2 == 0 ? 4 : i) * 9 + (direction % 2 == 0 ? i : 4))] = 1;
        a.AddCycle({uint16_t(a.AddFrame(9, 9, 4, 4, pixels, true))});
    }
    return a.Bytes();
}

// The symbol lists, calendar, archive sizes, animation data and key map.
bool WriteGameStateFiles(const std::filesystem::path& folder)
{
    const std::filesystem::path overrideFolder = folder / "override";
    // OBJECT comes with the demo area's script lists.
    const char* lists[] = {"ea",               "faction", "specific", "team",     "general",  "race",    "stats",
                           "state",  "scrlev", "gender",  "class",    "spell",    "boolean",  "wprof",   "astyles",
                           "delta",  "GTimes", "eyesight", "animstat", "time",    "timeoday", "internal"};
    for (const char* list : lists)
        if (!WriteFile(overrideFolder / (std::string(list) + ".ids"), "IDS\n0 NONE\n1 ANY\n"))
            return false;
    fixtures::TwoDaWriter months("0");
    months.Columns({"DAYS", "NAME"});
    for (int m = 0; m < 12; ++m)
        months.Row(std::to_string(m), {"30", "-1"});
    months.Row("12", {"0", "-1"});
    fixtures::TwoDaWriter years("0");
    years.Columns({"VALUE"})
        .Row("STARTYEAR", {"1300"})
        .Row("STARTTIME", {"0"})
        .Row("NORMALDAYMONTHFORMAT", {"-1"})
        .Row("SPECIALDAYMONTHFORMAT", {"-1"});
    fixtures::TwoDaWriter sizes("0");
    sizes.Columns({"NAME", "SIZE"}).Row("0", {"AREA", "0"});
    fixtures::IniWriter keymap;
    keymap.Section("Keymap").Set("Inventory", "i").Set("Journal", "j").Set("Map", "m").Set("Quick Save", "q");
    return WriteFile(overrideFolder / "SVTRIOBJ.ids", "IDS\n0 NONE\n") &&
           WriteFile(overrideFolder / "MONTHS.2da", months.Text()) &&
           WriteFile(overrideFolder / "YEARS.2da", years.Text()) &&
           WriteFile(overrideFolder / "CACHVALD.2da", sizes.Text()) &&
           fixtures::DemoArea::WriteAnimationData(folder.string()) &&
           WriteFile(overrideFolder / "PAL12.bmp", PaletteBitmap(0x60A0FF)) &&
           WriteFile(overrideFolder / "PAL12C.bmp", PaletteBitmap(0xFFA060)) &&
           WriteFile(overrideFolder / "wmcpntr.bam", LocatorCells()) &&
           keymap.WriteTo((folder / "Keymap.ini").string());
}

// The demo's one saved game (the picture of a save without one, "VESHARN",
// comes with the screens' files).
bool WriteSaveData(const std::filesystem::path& folder)
{
    return fixtures::DemoScreens::WriteSave(folder.string());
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
    // The key table indexes the override folder's loose files; no archive is
    // needed.
    fixtures::KeyFileWriter key;
    key.AddResource("DEMO", 1, fixtures::KeyFileWriter::FolderLocator(0));
    if (!WriteSettings(folder) || !WriteTalkTable(folder) || !WriteSoundTables(folder) ||
        !fixtures::DemoScreens::Write(folder.string(), key) ||
        !fixtures::DemoScreens::WriteMovies(folder.string(), key) || !key.WriteTo((folder / "Dravek.key").string()) ||
        !fixtures::DemoArea::Write(folder.string()) || !WriteWorldMap(folder) || !WriteStartTables(folder) ||
        !WriteGameStateFiles(folder) || !WriteSaveData(folder) ||
        !fixtures::DemoScreens::WriteDefinitions(folder.string())) {
        std::fprintf(stderr, "vesharn-demo: cannot write the demo files in %s\n", folder.c_str());
        return 1;
    }
    std::printf("Demo data written to %s\n", folder.c_str());
    return 0;
}
