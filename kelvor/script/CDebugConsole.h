// The debug console: runs one line typed into the world screen's console
// edit field, of the form command(arguments), against the running game and
// shows a short reply in the message panel (the variable commands answer
// with floating text instead).
//
// Threads: everything runs on the game tick (the world screen's input
// handling); game objects are reached through the registry with thread
// index 0 and released before a handler returns. The console keeps no state
// between lines.
#pragma once

#include "mfc/Afx.h"

#include <cstdint>

// The integer arguments of a line, in order of appearance.
typedef CList<int32_t, int32_t> CConsoleIntegerList;

// Runs one console line; nothing for an empty or malformed line.
void ExecuteConsoleLine(const CString& sLine);

// Appends the arguments of sText (the line after its opening bracket) to
// the two lists: quoted tokens to the strings, numbers to the integers. The
// first token that is neither ends the parsing; what was taken stands.
void ParseConsoleArguments(const CString& sText, CStringList& strings, CConsoleIntegerList& integers);

// The script engine's start and end: nothing to do; both answer 1.
int32_t ScriptEngineInit();
int32_t ScriptEngineUninit();

// The handlers of the console commands. No data: ExecuteConsoleLine makes
// one on the stack for each line. Resource names are the first 8 characters
// of the typed text.
class CDebugConsole {
public:
    // The fixed names of the story commands: the companion whose dialogue
    // the companion command switches, its two dialogues, and the title the
    // protagonist's replies name.
    static constexpr const char* kCompanionScriptName = "ALDRIC";
    static constexpr const char* kCompanionTitle = "Aldric";
    static constexpr const char* kCompanionDialog = "DALDRIC";
    static constexpr const char* kCompanionDialogSecond = "DALDRIC1";
    static constexpr const char* kProtagonistTitle = "Hero";

    // Shows the text in the message panel with an empty speaker name.
    void Print(const CString& sText);

    // ---- World commands ----

    // Every selected party member travels to the area (entrance name, or an
    // arrival point "x,y" or "x.y"); an area missing from the key table is
    // reported and nothing is ordered.
    void MoveToArea(const CString& sArea, const CString& sEntrance);
    // A creature from the resource in the middle of the view, on the nearest
    // spot where it can stand; its script name enters the area's name table.
    void CreateCreature(const CString& sName);
    // A new item in the first empty inventory slot of the first party member
    // with room; nothing when nobody has room.
    void CreateItem(const CString& sName, int16_t nCount1, int16_t nCount2, int16_t nCount3);
    // Sets the variable (name and scope upper-cased) and shows it as
    // floating text, or "Invalid variable".
    void SetVariable(const CString& sName, const CString& sScope, int32_t nValue);
    // Shows the variable as floating text with scope and name as typed, or
    // "Invalid variable".
    void CheckVariable(const CString& sScope, const CString& sName);
    void ExploreArea();
    void UnexploreArea();
    // Explores (or, with nClear non-zero, unexplores) around an area point.
    void ExploreMapChunk(int32_t x, int32_t y, int32_t nRadius, int32_t nClear);
    // Moves the clock by the time (negative values move it back), with 32-bit
    // wrap-around, and applies the time of day.
    void AddTime(int32_t nDays, int32_t nHours, int32_t nMinutes, int32_t nSeconds);
    // No effect on the game.
    void EnableCheatKeys(int32_t /*nValue*/) {}
    void ToggleTriggerFlag() {}
    void StrRefOn() {}
    void StrRefOff() {}
    void CpuId() {}
    void QueryVideoMode() {}
    void SaveVariables(const CString& /*sName*/) {}
    void RestoreVariables(const CString& /*sName*/) {}
    // A death effect for every creature of the visible area's main and back
    // lists except the first party member.
    void Armageddon();
    // The walking or running scale of the creature under the pointer, when
    // its animation is of the character class; otherwise nothing.
    void SetWalkScale(const CString& sScale);
    void SetRunScale(const CString& sScale);
    // Plays the sound (first 8 characters of the name) on channel 0 with the
    // volume (0..100) and the frequency in Hz (0: the sample's own).
    void PlaySound(const CString& sName, int16_t nVolume, uint32_t nFrequency);

    // ---- World handlers no command reaches ----

    void MoveToAreaNoEntrance(const CString& sArea);
    void SetSelectedExperience(int32_t nValue);
    // 1: the chapter text screen; 0: the multiplayer screen; else nothing.
    void ShowDebugScreen(int32_t nWhich);
    // 0 none, 1 rain, 2 snow in the visible area; other values nothing.
    void SetWeather(int32_t nType);
    void AddPartyGold(int32_t nAmount);
    void AddFiveHundredGold();
    void GiveTestScroll();
    void GiveTestScrolls();
    void GiveTestPotions();
    void SpawnEarlierHero();
    void SpawnEarlierHeroVariant();
    void SpawnChickens();
    void ExploreAreaAgain();
    // Every selected member walks to the area point under the pointer.
    void OrderSelectedToPointer();

    // ---- Creature commands ----

    // The first party member's six ability scores (a value below 3 keeps the
    // current one; all limited to 3..25), strength bonus 0, statistics
    // rebuilt.
    void ChangeStats(int32_t nStrength, int32_t nConstitution, int32_t nDexterity, int32_t nIntelligence,
                     int32_t nWisdom, int32_t nCharisma);
    // The first party member's pick-pockets skill, limited to 0..100; the
    // computed statistics are not rebuilt.
    void SetPickPockets(int32_t nValue);
    // The morale (low 8 bits of the value) of the creature of that script
    // name, or of the first party member for "protagonist".
    void SetMorale(const CString& sName, int32_t nValue);
    // Switches the companion's dialogue between its two dialogues.
    void ToggleCompanionDialogue();
    // Gives the protagonist's three selectors the class (1, 2 or 4) and
    // re-checks its equipment; FALSE, with nothing changed, when the
    // protagonist cannot be reached.
    BOOL ChangeProtagonistClass(uint8_t nClass);
    // Changes one statistic of the protagonist (mode 1 subtract, 3 set, any
    // other add).
    void ChangeProtagonistStat(int32_t nStatistic, int32_t nMode, int32_t nValue);

private:
    // The walking (FALSE) or running (TRUE) scale of the creature under the
    // pointer.
    void SetMoveScaleUnderPointer(const CString& sScale, BOOL bRun);
    // The variable's floating text at (0, 0) in the visible area.
    void ShowVariable(const CString& sScope, const CString& sName, int32_t nValue, BOOL bFound);
};
