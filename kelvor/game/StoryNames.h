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
// The two ending movies the end variables choose with 1 and 2 (3 is the
// finale, which every ending shares).
constexpr const char* kEndingMovie1 = "ENDMOV1";
constexpr const char* kEndingMovie2 = "ENDMOV2";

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

// ---- The travel action's story cases (variables "GLOBAL") ----

// The counter value from which the gate closes.
constexpr int32_t kStoryGateCounter = 50;
// The maze: entered through a listed exit once the gate is closed, left
// again to the area its exit location names (at the stored point).
constexpr const char* kMazeArea = "AR1900";
constexpr const char* kMazeEntrance = "mazeentr";
constexpr const char* kMazeEnterMovie = "MAZE1";
constexpr const char* kMazeEndMovie = "MAZE2";
constexpr int32_t kMazeEndGameOverValue = 1;
constexpr const char* kMazeExitLocation = "Maze_Exit_Location";
constexpr const char* kMazeExitX = "Maze_Exit_Xpos";
constexpr const char* kMazeExitY = "Maze_Exit_Ypos";
constexpr const char* kMazeExitTaken = "Kobold_Maze_Exit";
// Matched exactly (case and all): the entrance that means the stored point.
constexpr const char* kMazeExitEntrance = "MAZESPECIAL";
// With this value or more the travel opens the world map instead.
constexpr const char* kPregnantQuest = "Pregnant_Quest";
constexpr int32_t kPregnantQuestWorldMap = 3;
// The last area: only the protagonist goes on.
constexpr const char* kFinalArea = "AR1800";
constexpr const char* kFinalEntrance = "FR1700";
// The sabotaged exit: with one of the two values it leads elsewhere.
constexpr const char* kSabotageArea = "AR0502";
constexpr const char* kSabotageRegion = "to0512";
constexpr const char* kSabotage = "Sabotage";
constexpr int32_t kSabotageValues[2] = {5, 7};
constexpr const char* kSabotagedDestination = "AR0513";
// The fortress port: the party splits up before the travel.
constexpr const char* kFortressPortArea = "AR0202";
constexpr const char* kFortressPortRegion = "Fort_Port";
// The shadow movie plays once on the way into either area at that entrance.
constexpr const char* kShadowAreas[2] = {"AR0200", "AR0206"};
constexpr const char* kShadowEntrance = "FR0201";
constexpr const char* kShadowMovie = "SS_MSLAB";
constexpr const char* kShadowMoviePlayed = "Played_Shadow_Movie";
// The last journey: alone and without auto-save.
constexpr const char* kLastJourneyArea = "AR3017";
constexpr const char* kLastJourneyEntrance = "FR0502";
// Areas whose name holds this tag are never auto-saved into, except these.
constexpr const char* kNoAutoSaveTag = "AR13";
constexpr const char* kAutoSaveTagExceptions[4] = {"AR13FY", "AR13FD", "AR13WZ", "AR13EN"};

// ---- The fortress snapshot (variables "GLOBAL") ----

constexpr const char* kFortressPartyAlive = "Fortress_Party_Alive";
constexpr const char* kFortressPartyRoof = "Fortress_Party_Roof";
constexpr const char* kFortressDeathCounter = "Fortress_Death_Counter";
constexpr const char* kFortressParty = "Fortress_Party";
// Each companion's variable is this prefix followed by its name in
// kFortressCompanions; its creature file name is the name followed by
// kFortressCreatureExtension (the key the placing action reads).
constexpr const char* kFortressCompanionVariablePrefix = "Fortress_";
constexpr const char* kFortressCreatureExtension = ".CRE";
// Whether a companion (in kFortressCompanions order) counts for the roof.
constexpr bool kFortressRoofCompanions[kFortressCompanionCount] = {true, false, true, true, false, true, true};
// The section marker of a used snapshot number.
constexpr const char* kFortressSectionKey = "Existance";
constexpr const char* kFortressSectionMark = "234";
// Story items the companions hand over (never from slot 10), and the charged
// item every member's copies of which are spent on the way.
constexpr const char* kFortressStoryItems[3] = {"BSPHERE", "NTOKEN", "BLADEIM"};
constexpr const char* kFortressChargedItem = "PORTKEY";
constexpr const char* kFortressSpentItem = "PORTKEYX";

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

// ---- Protective items ----

// The items whose carrier the magic of an area group spares (the groups of
// AR0900, AR1000 and AR1200).
constexpr const char* kAr0900Ward = "WARDAMUL";
constexpr const char* kAr1000Ward = "WARDRING";
constexpr const char* kAr1200Ward = "WARDCLOK";

// ---- Bestiary ----

// The global variable that, above 0, makes the journal's bestiary know its
// story entry.
constexpr const char* kBestiaryStoryVariable = "Bestiary_Story_Known";

} // namespace story
