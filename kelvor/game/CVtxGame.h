// game/: the game-state object, rule tables, registry, world clock, variables,
// selection group, items, spells, journal, statistics record, dialogue and
// world map.
//
// The game-state object: the one object that holds a game from its start to
// its end. The application creates it once at start-up and keeps the only
// pointer to it; a game is started on it by InitGame (new game, load game)
// and ended by DestroyGame. It owns the rule tables, the clock, the object
// registry and the remote object array, the twelve area slots, the party and
// its character slots, the options and key map, the journal, the world map,
// the three variable tables, the palettes, the path-search request queues
// and the preloaded IDS tables.
//
// Threads: everything runs on the game thread (registry thread index 0)
// except where a member says otherwise. searchLock guards the two
// path-search request lists (the path-search thread and the creatures that
// submit requests take it); m_drawAndSaveLock is held by the frame's draw
// step and by SaveGame so that no frame is drawn while a game is saved;
// m_disposableItemsLock guards the disposable items.
#pragma once

#include "script/CCompiledScript.h"
#include "game/CGameJournal.h"
#include "game/CGameObjectRegistry.h"
#include "app/CIniFile.h"
#include "message/CMultiplayerSettings.h"
#include "game/CRuleTables.h"
#include "game/CSelectionGroup.h"
#include "game/CTimerWorld.h"
#include "game/CVariableHash.h"
#include "game/CWorldMap.h"
#include "resource/DkDataTypes.h"
#include "resource/DkTlkTbl.h"
#include "video/DkVidBitmap.h"
#include "video/DkVidImage.h"
#include "video/DkVidPal.h"
#include "area/Vantorix.h"
#include "worldscreen/ZvVtxButtonArray.h"
#include "mfc/Afx.h"
#include "sound/Reverb.h"
#include "win32/Win32.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CAIObjectType;
class CColorPalette;
class CDisplayMode;
class CGameArea;
class CGameObject;
class CGameSprite;
class CItem;
class CPathNode;
class CResource;
class CPathSearch;
class CScriptAction;
class CSearchRequest;
class CZvVtxScreenWorld;

// The numbered colour palettes of the creature animations: index i (0..52)
// stands for palette number i + 12; the first array holds the plain bitmap
// (the prefix followed by the number), the second its companion (the same
// name with "c" appended).
class CPaletteBitmapSet {
public:
    static constexpr int kCount = 53;
    static constexpr int kFirstNumber = 12;

    CPaletteBitmapSet() = default;
    ~CPaletteBitmapSet() { Clear(); }
    CPaletteBitmapSet(const CPaletteBitmapSet&) = delete;
    CPaletteBitmapSet& operator=(const CPaletteBitmapSet&) = delete;

    // Clears the set, then loads every number whose plain bitmap exists;
    // answers the count of numbers found.
    int32_t Load(const CString& sPrefix);
    void Clear();
    // The bitmap of a number 12..64; the "c" companion when the variant is 1.
    CBitmapImage* Get(int32_t nNumber, int32_t nVariant);

    CString m_prefix;
    int32_t m_count = 0;
    CBitmapImage* m_plain[kCount] = {};
    CBitmapImage* m_companion[kCount] = {};
};

// The options block: the [Game Options] values, and the [Program Options]
// values that the application's own reader puts here. Whole 32-bit values,
// written at start-up and by the options screen, read on the threads that
// use them; no lock.
struct CGameOptions {
    int32_t m_memoryLevel = 0;               // 1 by default only when memory access is set
    int32_t m_memoryAccess = 0;
    int32_t m_mouseScrollSpeed = 12;         // pixels per 50 ms, 6..50
    int32_t m_subtitles = 0;
    int32_t m_guiFeedbackLevel = 5;          // 1..5
    int32_t m_locatorFeedbackLevel = 3;      // 1..5
    int32_t m_musicVolume = 30;              // [Program Options] "Volume Music", 0..100
    int32_t m_soundEffectVolume = 80;        // [Program Options] "Volume SFX"
    int32_t m_voiceVolume = 80;              // [Program Options] "Volume Voices"
    int32_t m_ambientVolume = 80;            // [Program Options] "Volume Ambients"
    int32_t m_movieVolume = 80;              // [Program Options] "Volume Movie"
    int32_t m_footsteps = 1;
    // Further [Program Options]: the tooltip delay (ticks the pointer must
    // rest; 2147483647 turns tooltips off) and the translucent shadows.
    int32_t m_tooltips = 45;
    int32_t m_translucentShadows = 1;
    int32_t m_boredTimeout = 3000;           // ticks; 0 reads as 3000
    int32_t m_commandSoundsFrequency = 3;    // 1..5
    int32_t m_selectionSoundsFrequency = 3;  // 1..5
    int32_t m_alwaysDither = 1;
    int32_t m_keyboardScrollSpeed = 12;      // pixels per 50 ms, 6..50
    int32_t effectTextLevel = 62;            // bit set: bit 2 detailed effect texts, bit 8 short ones
    int32_t m_tutorialState = 1;
    int32_t m_attackSounds = 1;
    int32_t m_autoPauseState = 0;            // mask of the auto-pause kinds
    int32_t m_difficultyLevel = 3;           // 1..5
    int32_t difficultyDamagePercent = 0;     // by difficulty 1..5: -50, -25, 0, 50, 100
    int32_t m_difficultyModifierCopy = 0;    // the same; replaced by the multiplayer settings
    int32_t m_infravision = 0;
    int32_t m_quickItemMapping = 1;
    int32_t m_weather = 1;                   // weather is allowed when not 0
    int32_t m_cheats = 0;
    int32_t m_environmentalAudio = 1;
    int32_t alwaysRun = 0;
    int32_t m_soundProcessing = 1;
    int32_t m_musicProcessing = 1;
    uint8_t m_healthBarSettings = 0;
};

// The party's place on the world map: the world-map area name and the link
// index (-1 while the party stands at that area).
struct CWorldMapPosition {
    CResourceName m_currentArea;      // also written to and read from the saved game
    int32_t m_currentAreaEntry = -1;
};

class CVtxGame {
public:
    static constexpr int kAreaSlotCount = 12;
    static constexpr int kCharacterSlotCount = 6;
    static constexpr int kFormationButtonCount = 5;
    static constexpr int kOwnedObjectCount = 100;
    static constexpr int kKeyMapSize = 148;          // one virtual-key code per command
    static constexpr int kKeyRowsWithDefault = 25;   // rows 0..24 have a default key
    static constexpr int kVariableSlots = 2048;
    static constexpr int kSearchMapCells = 320 * 320;
    static constexpr int kIdsPreloadCount = 23;
    static constexpr int32_t kGameModeNormal = -1;
    static constexpr int32_t kGameModeCutScene = 322;
    static constexpr int32_t kGameModeDialog = 386;
    static constexpr int32_t kGameModeDialogLocked = 1282;

    // Builds the game state; does not start the path-search thread.
    CVtxGame();
    // Ends a game in progress and frees everything; stops the path-search
    // thread only when it was started.
    ~CVtxGame();
    CVtxGame(const CVtxGame&) = delete;
    CVtxGame& operator=(const CVtxGame&) = delete;

    // --- Life of a game --------------------------------------------------

    // Starts the path-search thread, which registers with the frame and then
    // waits on the search semaphore. Answers FALSE when the thread cannot be
    // started: the semaphore is then closed and its member nulled (the game
    // runs without it). A second call while it runs does nothing and answers
    // TRUE.
    BOOL StartPathSearchThread();
    BOOL IsPathSearchThreadStarted() const { return m_hPathSearchThread != nullptr; }
    void InitGame();
    void DestroyGame(BOOL bShowProgress, BOOL bNested);
    // Fills the global and special variables from "var.var".
    void ReadDefaultVariables();
    // Checks the archive cache against the CACHVALD table.
    void ValidateArchiveCache();
    // A palette bitmap by number and variant; (12, 0) is the master palette.
    CBitmapImage* GetColorRangeSource(int32_t nNumber, int32_t nVariant);

    // --- Options and key map ---------------------------------------------

    void ReadGameOptions();
    void WriteGameOptions();
    void ReadMultiplayerOptions();
    void WriteMultiplayerOptions();
    void ReadKeyMap();
    // Stores the key of a row 0..147 and writes it to ".\Keymap.ini".
    void SetKey(int32_t nRow, BYTE nKeyCode);
    BYTE GetDefaultKey(int16_t nRow);
    // The character of a key code and the key code of a character, or -1.
    int32_t KeyToChar(BYTE nKeyCode);
    int32_t CharToKey(char cCharacter);
    // Passes the volumes of the options to the frame's mixer: the music
    // volume to its music, the voice, ambient and sound-effect volumes to
    // their channels, then the playing sounds' volumes are updated.
    void ApplyVolumeSettings();

    // --- New, load and save game, the saved-game and character files ------

    void NewGame(BOOL bShowProgress, BOOL bNested);
    // FALSE when the saved game cannot be read; no game is then in progress.
    BOOL LoadGame(BOOL bShowProgress, BOOL bNested);
    BOOL CanSaveGame(DWORD& dwReason, BOOL bForce, BOOL bAllowAfterDialog);
    int32_t SaveGame(BOOL bShowProgress, BOOL bNested, BOOL bThirdFlag);
    // The picture of the next save: the world screen draws the visible area
    // once, the current screen's display mode captures the top of the
    // screen (0, 0)-(640, 405) reduced by five into a 24-bit bitmap, and the
    // bitmap resource "VESHARN" writes it into the temporary folder, where
    // SaveGame takes it. Answers the resource requested, or null when no
    // picture was written; the caller gives it back with ReleaseSnapshot,
    // after the save or at once.
    CResource* WriteSnapshot();
    static void ReleaseSnapshot(CResource* pResource);
    // Builds the game file in a new buffer that the caller frees.
    void WriteGameFile(BYTE*& pData, DWORD& nSize, BOOL bShowProgress);
    // Rebuilds the game from a game file; FALSE for a damaged file (the
    // game is then only partly built and the caller ends it).
    BOOL ReadGameFile(const BYTE* pData, DWORD nSize, BOOL bShowProgress);
    // The progress step; answers the milliseconds since the last redraw.
    DWORD AdvanceProgress(DWORD nAmount, BOOL bRestart);
    void ExportCharacter(int32_t nObjectId, CString sFileName);
    // The id of the new registered creature, which belongs to no area.
    int32_t ImportCharacter(CString sFileName);

    // --- Areas --------------------------------------------------------------

    CGameArea* LoadArea(CString sName, BYTE nTransition, BYTE bOwnDisplay, BYTE bShowProgress);
    DWORD GetAreaCacheCost(CString sAreaName);
    BOOL PrepareAreaArchives(CString sAreaName);
    // The area shown on screen: the slot of the visible-area index, or null.
    CGameArea* GetVisibleArea() const
    {
        return m_visibleAreaIndex < kAreaSlotCount ? m_areaSlots[m_visibleAreaIndex] : nullptr;
    }
    // The first loaded area of that name, or null.
    CGameArea* GetLoadedArea(LPCSTR szAreaName);
    BOOL IsAreaIdInUse(int32_t nAreaId);
    // The world screen's activation and deactivation steps.
    void ActivateWorld(CDisplayMode* pDisplayMode);
    void DeactivateWorld();
    void RefreshProtagonistArea();
    int32_t OnVisibleAreaActivate(CGameArea* pArea);
    void OnVisibleAreaDeactivate();
    BYTE UpdateFirstCharacterArea();
    BOOL QueryAreaSlots();
    // Always -1.
    int32_t GetAreaLoadingScreen(CString /*sAreaName*/) { return -1; }

    // --- Save folders and folder lists -----------------------------------

    CString GetSaveRootFolder();
    CString GetSaveFolder();
    CString GetMultiplayerSaveFolder();
    BOOL IsSaveFolder(CString sFolderName);
    // Whether a save or character name may be joined into a path: a bare
    // name, without a separator or a drive, and not "." or "..".
    static BOOL IsSafeFolderName(const CString& sName);
    // The longest save name a save takes, in bytes: every folder the save
    // makes of the name is the name itself, and this leaves a margin below
    // the 255 bytes a file system allows for one name.
    static constexpr int kMaxSaveNameLength = 200;
    CStringList* GetSaveFolderList();
    BOOL DeleteSaveFolder(CString sFolderName);
    CStringList* GetScriptList();
    CStringList* GetPortraitList();
    CStringList* GetCharacterList();
    CStringList* GetSoundSetList();
    CString GetScriptsFolder();
    CString GetSoundsFolder();
    CString GetPortraitsFolder();
    CString GetCharactersFolder();

    // --- Party travel -------------------------------------------------------

    void MovePartyToArea(int32_t nObjectId, int32_t nX, int32_t nY, int16_t nFacing, CString sAreaName,
                         CString sSecondName);
    void MovePartyThroughObjects(int32_t nObjectId, int32_t nRegionId, CString sName);
    // Whether every party member stands in one area; the reason 55021 when
    // not.
    BOOL CheckPartyGathered(DWORD& dwReason);
    int32_t IsAnyCharacterTravelPending();
    int32_t AreAllCharactersInArea(CGameArea* pArea);
    void SetCharactersTravelTrigger(int32_t nRegionId);

    // --- Selection, portraits and character slots ----------------------------

    void SelectAllCharacters(BYTE bPlaySound);
    void UnselectAll();
    int32_t SelectCharacter(int32_t nObjectId, BYTE bPlaySound);
    void SelectCharacterByPortrait(int16_t nIndex, int32_t bClearOthers);
    void UpdateActionBarForSelection();
    void CenterViewOnCharacter(int16_t nIndex);
    void InvalidatePortrait(int16_t nIndex, int32_t nFlag);
    void UpdateScreenButtons();
    BOOL EnablePortraitButton(BYTE nIndex, BOOL bEnable);
    void EnableAllPortraitButtons();
    BOOL SetPortraitTooltip(int16_t nIndex, DWORD dwStrref);
    BYTE DrawPortraitHighlight(int16_t nIndex, POINT ptScreen, BOOL bPressed, BOOL bMarker, BOOL bFlag);
    CSelectionGroup* GetSelectionGroup() { return &selectionGroup; }
    void SetInteractionMode(int16_t nMode);
    // The party member at a party index, -1 outside 0..count - 1.
    int32_t GetCharacterId(int16_t nIndex);
    int16_t GetCharacterIndex(int32_t nObjectId);
    int16_t GetCharacterSlotOfId(int32_t nObjectId);
    BOOL SetCharacterSlot(int16_t nSlot, int32_t nObjectId);
    // The id in a character slot; a slot outside 0..5 is an assertion.
    int32_t GetCharacterSlot(int16_t nSlot);
    // The id in a character slot; -1 outside 0..5.
    int32_t GetFixedCharacterId(int16_t nSlot);

    // --- Party membership ---------------------------------------------------

    BOOL AddCharacterToParty(int32_t nObjectId, int16_t nPosition);
    BOOL RemoveCharacterFromParty(int32_t nObjectId, BOOL& bWasFamiliar);
    BOOL ClearCharacterSlot(int16_t nSlot);
    void BuildPartyFromCharacterSlots();
    BYTE SwapPartyPositions(int16_t nPositionA, int16_t nPositionB);
    // An arrangement that does not fit the local party is an assertion for
    // the game's own calls; one received from another machine
    // (bFromOtherMachine) ends with FALSE instead.
    BOOL ApplyPartyArrangement(const int32_t* pSlotIds, int16_t nFamiliarCount, const int32_t* pFamiliarIds,
                               BOOL bFromOtherMachine = FALSE);
    BOOL AddControlledCreature(int32_t nObjectId);
    BOOL RemoveControlledCreature(int32_t nObjectId);
    // Appends the id to the waiting characters; always TRUE.
    BOOL AddFamiliar(int32_t nObjectId);
    void SetCharNameCreature(int32_t nObjectId);
    void PlacePartyInStartArea(BOOL bShowProgress, BYTE nSecond);

    // --- Animation names table ----------------------------------------------

    void RunAnimationDebugCommand(char cCommand);

    // --- Items, containers and factions -----------------------------------

    BOOL SwapItemWithCharacter(int16_t nIndex, int16_t nSlot, CItem*& pCursorItem, DWORD& dwReason, int16_t nAmount,
                               BYTE bFromHost);
    BOOL CanPlaceItemInSlot(int16_t nIndex, int16_t nSlot, CItem* pCursorItem, DWORD& dwReason);
    BOOL CheckItemUsable(int16_t nIndex, CItem* pItem, DWORD& dwReason, BOOL bGameThread);
    BOOL AddItemToCharacter(int16_t nIndex, CItem*& pCursorItem, int16_t nSlot, DWORD& dwReason, int16_t nAmount,
                            BYTE bFromHost);
    BYTE GetCharacterItemInfo(int16_t nIndex, int16_t nSlot, CItem*& pItem, DWORD& dwName, CResourceName& cIcon,
                              CResourceName& cResRef, int16_t& nCount);
    int16_t FindEmptyInventorySlot(int16_t nIndex);
    int16_t GetCharacterQuickWeaponSlotCount(int16_t nIndex);
    CString GetCharacterAnimationResRef(int16_t nIndex, int32_t nNumber);
    // The member's colour-range palette of the location (null when refused).
    CColorPalette* QueryCharacterAnimation(int16_t nIndex, BYTE nValue);
    BOOL CheckItemClassUsable(const CAIObjectType& cType, DWORD dwUsability);
    BOOL CheckItemSpecificUsable(BYTE nSpecific, DWORD dwUsability);
    BOOL IsItemBarredBySpecific(BYTE nSpecific, DWORD dwUsability);
    DWORD GetClassUsabilityBit(BYTE nClass);
    BOOL CanClassUseItem(CItem* pItem, int32_t nCombinedClass, int32_t nNewClass, int32_t nOldClass, BOOL bFlag,
                         DWORD& dwReason);
    void CheckCompanionItemRemoval(CGameSprite* pCreature, int16_t nSlot, CItem* pSlotItem, CItem* pCursorItem,
                                   BOOL& bOk, DWORD& dwReason);
    void CheckCompanionWeaponRemark(CGameSprite* pCreature, int16_t nSlot, CItem* pCursorItem, DWORD& dwReason);
    void KeepCriticalItem(CItem* pItem, int32_t nCreatureId);
    BOOL IsExclusiveItemEquipped(CGameSprite* pCreature, int16_t nSlot, CItem* pItem, int32_t& nValue);
    int32_t GetGroundPileAtObject(int32_t nObjectId);
    BOOL SwapItemWithContainer(int32_t nContainerId, int16_t nSlot, CItem*& pCursorItem, DWORD& dwCode,
                               int16_t nAmount, BYTE bFromHost);
    int32_t GetContainerItemCount(int32_t nContainerId);
    BYTE GetContainerItemInfo(int32_t nContainerId, int16_t nSlot, CItem*& pItem, DWORD& dwName,
                              CResourceName& cIcon, CResourceName& cResRef, int16_t& nCount);
    int16_t GetContainerType(int32_t nContainerId);
    void CompactContainer(int32_t nContainerId);
    void CacheFactionMemberships();
    void SetUseCachedFactions(BOOL bFlag);
    BOOL CheckItemFactionUsable(CGameSprite* pCreature, DWORD dwUsability);

    // --- Reputation, experience, gold, orders --------------------------------

    void SetReputation(int16_t nValue, BOOL bClamp);
    void ChangeReputation(int16_t nDelta);
    void ChangeReputationByEvent(int32_t nEvent);
    void AddExperienceParty(DWORD nAward);
    int32_t GetPartyGold();
    void SetPartyGold(int32_t nGold);
    int32_t GiveActionToAllCharacters(const CScriptAction& cAction, int32_t bClearQueues,
                                      const CScriptAction* pFirstAction);
    BOOL CheckMoveOrderAllowed(CGameSprite* pCreature, const CScriptAction& cAction);
    void LeaderUsePendingAbilityAtPoint(POINT ptTarget);
    void LeaderUsePendingAbilityOnObject(int32_t nObjectId);
    int32_t PickPartyMemberForScript(int16_t nKind);
    int32_t FindCharacterByScriptName(LPCSTR szScriptName);
    int32_t FindCharacterBySelector(const CAIObjectType& cSelector);

    // --- Rest, death, disposable items ----------------------------------------

    BOOL RestParty(BYTE nDream, int32_t nAmount, BYTE bFromStore);
    BOOL Rest(BYTE nDream, int32_t nAmount, BYTE bFromStore);
    BOOL CanRest(DWORD& dwReason, BYTE bInStore);
    BOOL CanStartStore(DWORD& dwReason);
    void StartDeathCountdown();
    int32_t RaiseDeathTrigger();
    void OnDeathCountdownExpired();
    // Queues an object for deletion later, under m_disposableItemsLock.
    void AddDisposableItem(CObject* pObject);
    void DestroyDisposableItems();

    // --- Feedback, pass-through queries, character services ------------------

    void DisplayFeedback(int16_t nCategory, int32_t nNumber);
    // The object's line of a remark category floating over it (feedback 8, 9).
    void ShowRemark(int32_t nObjectId, int32_t nRemarkCategory);
    DWORD GetStrrefByName(CString sScriptName, int32_t nCategory);
    int32_t GetSoundChannelValue(int32_t nChannel);
    float GetSoundChannelReverb(int32_t nChannel, int32_t nReverbKind);
    BYTE GetPathSearchScale();
    BYTE SetProtagonistAppearance(int32_t nA, int32_t nB);
    int32_t GetAppearance();
    void UpdateSettingsAreaName();
    BOOL GetListingCharacterInfo(int16_t nSlot, CString& sName, CString& sRace, CString& sClass, CString& sLevel);
    CMultiplayerSettings* GetMultiplayerSettings() { return &m_multiplayerSettings; }
    const CWorldMapPosition& GetWorldMapPosition() const { return m_worldMapPosition; }
    // The global variables and the special ("KAPUTZ") variables.
    CVariableHash* GetVariables() { return &m_globalVariables; }
    CVariableHash* GetKaputzVariables() { return &m_specialVariables; }
    // The value of the global variable "CHAPTER" (0 when it does not exist);
    // setting it never creates the variable.
    int32_t GetCurrentChapter();
    void SetCurrentChapter(int32_t nChapter);
    // Called by the load and save screens for each saved game they list; does nothing.
    void OnSaveEntryListed(int32_t /*nFirst*/, int32_t /*nSecond*/) {}
    // Nothing calls it; does nothing.
    void ReservedHook(int32_t /*nFirst*/, int32_t /*nSecond*/) {}

    // --- Data -----------------------------------------------------------------

    CRuleTables m_ruleTables;
    CCriticalSection searchLock;
    CCriticalSection m_drawAndSaveLock;
    CTimerWorld m_clock;
    // 1 from the end of InitGame until DestroyGame; the frame reads it on the
    // main thread while the timer thread changes it.
    std::atomic<int32_t> m_gameInProgress{0};
    uint8_t m_buildingFlag = 0;          // new game or load game builds the game: registry owner 0
    uint8_t m_receivingAreaFlag = 0;     // an area sent by the host is being built
    uint32_t m_receivingOwner = 0;       // owner stamped on objects while that flag is set
    int32_t m_highestReceivedCheck = 0;
    uint8_t m_newGameFlag = 0;           // 1: new game, 0: load game
    uint8_t m_destroyingFlag = 0;        // 1 while DestroyGame runs
    // Set when a player joins the hosted session (the transport's thread),
    // read and cleared by the session service on the game tick; cleared by
    // new game and load game.
    std::atomic<uint8_t> m_startPendingFlag{0};
    uint8_t m_movingFlag = 0;            // 1 while creatures are moved from area to area
    // Set while a marked follower waits to be brought back into the party's
    // area; cleared when the game is destroyed.
    int32_t m_respawnPending = 0;
    int16_t interactionMode = 0;         // 0 normal, 1 point targeting, 2 object targeting, 3 guard area
    uint8_t targetKind = 255;            // the action the interaction mode will perform; 255 none
    // While set, trigger regions draw their outlines; cleared when a game is
    // set up.
    uint8_t m_highlightAll = 0;
    // While set, the protagonist's appearance does not change (the
    // character animation's SetAppearance returns at once).
    uint8_t m_blockingFlag = 0;
    CResourceName m_inputResource;       // the spell or item that action uses
    // The current pointer number of the world screen (4 normal; the cursor
    // sets 101 while it shows a tooltip; the area view refreshes the pointer
    // from it).
    uint8_t areaPointer = 4;
    int32_t m_containerId = -1;          // container shown in the world screen's container panel
    int32_t m_containerUserId = -1;      // creature that opened that panel
    CGamePermission m_permissions;
    CMultiplayerSettings m_multiplayerSettings;
    CZvVtxButtonArray m_actionButtons;
    CVRamPool m_tileMemoryPool;          // video-memory tile slots of the visible area
    CPaletteBitmapSet m_paletteBitmaps;
    CBitmapImage m_masterPalette;        // "MPALETTE": palette number 12 of plain requests
    CGameObjectRegistry m_objectRegistry{100, 10};
    CGameRemoteObjectArray m_remoteObjectArray{100};
    uint8_t m_visibleAreaIndex = 0;      // slot 0..11 of the area shown
    uint8_t m_partyConstructionFlag = 0; // the saved-game reader builds a party creature
    CGameArea* m_areaSlots[kAreaSlotCount] = {};   // the loaded areas; an entry may be null
    CGameArea* m_masterArea = nullptr;   // the area that governs the weather
    int32_t m_fixedCharacterSlots[kCharacterSlotCount] = {-1, -1, -1, -1, -1, -1};   // slot 0 the protagonist
    int32_t m_partyIds[kCharacterSlotCount] = {-1, -1, -1, -1, -1, -1};              // in party order
    int16_t m_partyCount = 0;            // valid entries of m_partyIds
    CList<int32_t, int32_t> m_formerPartyMembers;   // global creatures outside any area
    CDWordArray waitingList;             // characters waiting to be taken into the party
    uint16_t m_arrangementWord = 0;
    int16_t m_reputation = 0;            // party reputation times ten
    CPathSearch* m_pathSearch = nullptr;
    CPathNode** m_searchMapBuffer = nullptr;   // node table: one entry per search-map cell
    CSelectionGroup selectionGroup;
    CList<int32_t, int32_t> m_controlledCreatures;   // non-party creatures under the party's control
    int32_t m_clickWord = 0;
    // The working folders.
    CString m_temporaryFolder;           // ".\temp\"
    CString m_scriptsFolder;             // ".\scripts\"
    CString m_soundsFolder;              // ".\sounds\"
    CString m_portraitsFolder;           // ".\portraits\"
    CString m_charactersFolder;          // ".\characters\"
    CString m_currentSaveName;
    CString m_singlePlayerSaveFolder;    // ".\save\"
    CString m_multiplayerSaveFolder;     // ".\mpsave\"
    CWorldMapPosition m_worldMapPosition;   // the current area and current area entry
    int32_t m_partyGold = 0;
    int16_t formation = 1;
    int16_t m_formationButtons[kFormationButtonCount] = {-1, -1, -1, -1, -1};
    CGameObject* m_ownedObjects[kOwnedObjectCount] = {};   // owned by index
    int16_t m_gameWord = 0;
    int32_t m_gameMode = kGameModeNormal;   // 322 cut scene, 386 and 1282 dialogue
    int32_t cutSceneMode = 0;            // 1 in cut-scene mode (with game mode 322)
    CGameOptions m_options;
    CGameJournal m_journal;
    CWorldMap m_worldMap;
    uint8_t m_keyMap[kKeyMapSize] = {};
    CVariableHash m_globalVariables{kVariableSlots};    // scope "GLOBAL"
    CVariableHash m_objectNameTable{kVariableSlots};    // script name -> object id
    CVariableHash m_specialVariables{kVariableSlots};   // scope "KAPUTZ"
    CTalkEntry m_talkEntries[2];         // fetched empty when a game starts; used by creature AI
    uint8_t m_pauseFlag = 0;             // the world screen has paused the game
    // Set while the game wants the least feedback: the creatures' ground
    // markers then follow GUI feedback level 1 whatever the option says.
    uint8_t m_feedbackOff = 0;
    CCellImage m_worldMapPointerImage;   // cell resource "wmcpntr"
    // The path-search requests, guarded by searchLock; the thread takes the
    // priority requests first.
    CTypedPtrList<CPtrList, CSearchRequest*> normalRequests;
    CTypedPtrList<CPtrList, CSearchRequest*> priorityRequests;
    // The thread sets it when it starts a search; a running search stops
    // early when it becomes 0; submitting a request clears it.
    std::atomic<int32_t> extendedSearch{1};
    std::atomic<int32_t> pathThreadStop{0};   // 1 ends the path-search thread
    // Released once per submitted request and once to end the thread; the
    // thread closes it and zeroes this member when it ends.
    std::atomic<HANDLE> pathSearchSemaphore{nullptr};
    CCriticalSection m_disposableItemsLock;
    CTypedPtrList<CPtrList, CObject*> m_disposableItems;   // deleted later
    // Armour character, two further characters and two indexes of the
    // animation debug commands.
    int16_t m_animationTestState[5] = {49, 48, 48, -1, -1};
    CIdsSymbolList m_objectTypeSymbols;  // IDS "SVTRIOBJ"
    int32_t m_charNameCreature = -1;     // creature whose name the token "CHARNAME" holds
    uint8_t m_partyScriptsSwitch = 0;
    // The object id of the game's global script object, whose variables the
    // party-scripts button reads; -1 none.
    int32_t m_globalScriptId = -1;
    // The dialogue display's game value: 0 while the log-size button has the
    // dialogue panel open, -1 otherwise.
    int32_t m_dialogDisplayValue = -1;
    CKillStats m_killStats;
    uint8_t m_travelNumber = 0;          // 0..4
    CResourceName m_travelArea;
    uint32_t m_progressTimeStamps[2] = {};   // last progress redraw, last progress broadcast
    uint32_t m_saveTimeWord = 0;         // game time of the last new game, load or save
    // The target of the spell or item ability the selection leader will use
    // at a point or on an object; -1 when used.
    POINT targetPoint = {-1, -1};
    int32_t targetObjectId = -1;
    uint8_t m_objectFlag = 0;
    CColorPalette m_colorPalettes[2];    // colour ranges 54 and 65 of the master palette
    int32_t m_countdownWords[4] = {};    // protagonist-death countdown, rest, spell visuals
    int16_t m_startFlag = 0;             // 1 after a new game or a death, until the wake-up; 0 after a load
    CIniFile m_resourceData;             // "resdata": per-animation walk and run scales
    CIdsCache m_idsCache;
    int32_t m_displaySwitch = 1;         // read when creatures and static animations are drawn
    int32_t dimUnseenCells = 1;          // the fog draws dim fog only while it is 1
    int32_t m_consoleSwitch = 0;
    int32_t m_factionBits = 0;           // bit 0: use m_factionWord instead of the variables
    int32_t m_factionWord = 0;           // cached faction memberships

    // The reverb environment the application answers the sound side with
    // (CKelvorDravek::GetReverbEnvironment); 0, none, unless set.
    std::atomic<int32_t> m_nReverbEnvironment{0};
    // The free-space query the save asks before and after it writes;
    // replaceable (tests set the answer).
    using FreeSpaceQuery = BOOL (*)(LPCSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD);
    FreeSpaceQuery m_pfnFreeSpace = GetDiskFreeSpaceA;

private:
    // How a folder list takes the names of the files.
    struct CFolderListRule {
        int minLength;
        int maxLength;
        int maxCount;
        BOOL upperCase;
        BOOL dropLastCharacter;   // a sound set is its files' common stem
        BOOL keepDuplicates;
    };
    static CStringList* ListFolder(const CString& sFolder, LPCSTR szPattern, const CFolderListRule& rule);

    // Area loading: the party's level and its text, the global creatures
    // placed into a new area, and one companion replaced by its successor.
    uint8_t GetPartyLevel(CString& sLevel);
    void PlaceGlobalCreatures(CGameArea* pArea, uint8_t nPartyLevel, const CString& sLevel);
    CGameSprite* ReplaceGlobalCreature(CGameSprite* pOld, POSITION position, const CString& sSuccessor);
    CGameArea* AbandonAreaLoad(int nSlot, BOOL bCloseDisplay);
    void AssignNetworkAreaId(CGameArea* pArea);
    void WaitForQueuedRequests(const int nQueuedBefore[3], BOOL bCounted);
    // A save in a network game: play paused for everybody, the characters
    // fetched and sent and the clients told; then the wait for their
    // confirmations (FALSE when the session ended meanwhile).
    void BeginSessionSave(CZvVtxScreenWorld* pWorld, BOOL bShowProgress);
    BOOL WaitForSessionSave(CZvVtxScreenWorld* pWorld);
    // Puts a character-slot creature without a position into the start area.
    void PlaceStartingCreature(CGameSprite* pCreature, CGameArea* pArea, int16_t nSlot, BOOL bSession);
    // The save's steps: the portraits into the temporary folder (FALSE when
    // a character cannot be read), and the save folder built in a working
    // folder and put in the old one's place (FALSE, the old save untouched,
    // on a failure).
    BOOL WritePortraits();
    BOOL StoreSaveFolder();
    // The working folder of a save: the first free one of a row under the
    // temporary folder, once the leftovers of earlier saves that can be
    // deleted are. FALSE when none is free.
    BOOL PrepareWorkingFolder(CString& sWorking);
    // Moves a folder that cannot be deleted out of the way, to a free name
    // of the working-folder row.
    BOOL MoveFolderAside(const CString& sFolder);
    // The new save (sWorking) replaces the old one (sSave) by two renames,
    // where the file system cannot exchange the names: the old save waits in
    // its holder meanwhile and is deleted afterwards.
    BOOL ReplaceSaveByRenames(const CString& sWorking, const CString& sSave);
    // The folder of the temporary folder where a save replaced by renames
    // waits, one for each save root.
    CString GetOldSaveHolder(BOOL bMultiplayer);
    // The save root of single or network play, drive alias resolved.
    CString ResolveSaveRoot(BOOL bMultiplayer);
    // Puts back each waiting old save whose save root lacks its name (a save
    // cut short between its two renames) and deletes the others. Run by the
    // listing, the load and the save.
    void RestoreOldSaves();
    // Makes a loaded area the visible one; the old one forgets its hover
    // state and is deactivated.
    void SwitchVisibleArea(CGameArea* pArea);
    // The world screen's action panel, while shown, follows the selection.
    void UpdateActionPanel();
    // Takes a creature off the familiar list (bWasFamiliar set); FALSE when
    // it is not listed or cannot be had.
    BOOL RemoveFamiliar(int32_t nObjectId, BOOL& bWasFamiliar);
    // Hands trigger nTrigger, whose object is the creature, to every party
    // member.
    void RaisePartyTrigger(int16_t nTrigger, CGameSprite* pCreature);

    // The quit handshake with the path-search thread (joined only when it
    // was started); closes the semaphore.
    void StopPathSearchThread();
    // Unregisters an object (thread 0) and deletes it; FALSE, and the object
    // left alone, when the registry refuses.
    BOOL UnregisterAndDelete(int32_t nObjectId);

    // The path-search thread, null until it was started.
    HANDLE m_hPathSearchThread = nullptr;
};

// The application's game state; null before the application or its game
// object exists, and after they are gone.
CVtxGame* Game();
// The game clock's tick count; 0 without a game.
uint32_t GameTime();

// The area on screen, or null without a game or a visible area.
CGameArea* VisibleArea();

// The running game, for code that only runs while a game exists: a missing
// game is a failed assertion.
CVtxGame& RequiredGame();
