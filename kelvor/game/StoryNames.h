// The fixed story names that the code and the game data share: the areas
// and global variables of the first-visit checks, the protagonist's death
// rules, the story variables and companions of the script actions, the
// story gate of travel and saving and the two voice lines of the voice
// message. Later code that reads
// the same names takes them from here; the demo data is written with them.
#pragma once

#include <cstdint>

namespace story {

// ---- Area first-visit checks ----

constexpr const char* kCityArea = "AR0200";          // the opening movie plays on its first visit
constexpr const char* kSlabArea = "AR1203";          // the protagonist wakes on the slab
constexpr const char* kHiddenCharacterArea = "AR0201";
constexpr const char* kOpeningMovieFlag = "AR0200_Movie_Played";
constexpr const char* kOpeningMovie = "CITYINTR";
constexpr const char* kSlabVariable = "1203_Slab";
constexpr const char* kCityVisited = "AR0200_Visited";
constexpr const char* kHiddenCharacterScriptName = "DESSA";

// ---- Protagonist's death ----

// INI sections of an area's text: where the protagonist goes, and the
// global variables set first.
constexpr const char* kDeathSection = "protagonist";
constexpr const char* kDeathVariablesSection = "protagonist_variables";
// Global variables the game's scripts prepare for a death without INI rule;
// the death actions write them (x, y, area and state; the party's x and y).
constexpr const char* kDeathArea = "DEATH_AREA";
constexpr const char* kDeathState = "DEATH_STATE";
constexpr const char* kDeathX = "DEATH_X";
constexpr const char* kDeathY = "DEATH_Y";
constexpr const char* kDeathPartyX = "DEATH_PARTY_X";
constexpr const char* kDeathPartyY = "DEATH_PARTY_Y";
constexpr const char* kDeathPartyArea = "DEATH_PARTY_AREA";

// ---- Story variables of the script actions (all "GLOBAL") ----

constexpr const char* kMazeDifficulty = "MazeDifficulty";   // 0..2, kept so by the actions
constexpr const char* kFortDescriptor = "Fort_Descriptor";  // names the section of the fortress layout
constexpr const char* kGameOver = "Game_Over";
constexpr int32_t kGameOverValue = 6;
constexpr const char* kEndMovies[3] = {"End_Movie_1", "End_Movie_2", "End_Movie_3"};

// ---- Companions placed from the fortress layout ----

// The layout file: section = the value of "Fort_Descriptor", key = a
// companion's creature file name, value = a creature file in the override
// folder.
constexpr const char* kFortressLayoutFile = ".\\layout.ini";
constexpr const char* kFortressCreatureFolder = ".\\override\\";
// The companions by the action's number 3 to 9: resource names; the
// creature file name is the resource name followed by ".CRE".
constexpr int32_t kFirstFortressCompanion = 3;
constexpr int32_t kFortressCompanionCount = 7;
constexpr const char* kFortressCompanions[kFortressCompanionCount] = {"ALDRIC", "BRYNNE", "CAEL",  "DESSA",
                                                                      "EDRIK",  "FAYE",   "GORLAN"};

// ---- The story gate of the late game (both "GLOBAL") ----

// The story counter: a travel click leaves the party behind, and the save
// screen refuses to overwrite a save, once it reaches 50 while the maze
// below reads as visited.
constexpr const char* kStoryCounter = "LADY";
constexpr const char* kMazeVisited = "AR1900_Visited";

// ---- Voice lines of the voice message (settings with these defaults) ----

constexpr const char* kVoiceSection = "Game Options";
constexpr const char* kProtagonistVoiceKey = "Protagonist Voice Line";
constexpr const char* kProtagonistVoiceDefault = "PROTAG01";
constexpr const char* kCompanionVoiceKey = "Companion Voice Line";
constexpr const char* kCompanionVoiceDefault = "COMPAN61";

// ---- Spells ----

// The global variable of a companion's taunts whose value becomes the save
// bonus of the effects of spell 3101.
constexpr const char* kTauntSaveBonus = "Taunt_Save_Bonus";

} // namespace story
