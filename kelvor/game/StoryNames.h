// The fixed story names that the code and the game data share: the areas
// and global variables of the first-visit checks, the protagonist's death
// rules and the two voice lines of the voice message. Later code that reads
// the same names takes them from here; the demo data is written with them.
#pragma once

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
// Global variables the game's scripts prepare for a death without INI rule.
constexpr const char* kDeathArea = "DEATH_AREA";
constexpr const char* kDeathState = "DEATH_STATE";
constexpr const char* kDeathX = "DEATH_X";
constexpr const char* kDeathY = "DEATH_Y";
constexpr const char* kDeathPartyX = "DEATH_PARTY_X";
constexpr const char* kDeathPartyY = "DEATH_PARTY_Y";
constexpr const char* kDeathPartyArea = "DEATH_PARTY_AREA";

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
