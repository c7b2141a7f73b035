// area/: areas and area files, viewport and tile pool, search map, path
// search, visibility and weather.
//
// One loaded map of the world: its file blocks, tile map, viewport, search
// map, fog of war, sounds, light and height bitmaps, variables, spawn rules
// and the three object lists that hold every game object of the area by id.
// The game-state object keeps twelve area slots; one area is the visible one.
#pragma once

#include "app/CIniFile.h"
#include "area/CSearchBitmap.h"
#include "game/CVariableHash.h"
#include "area/CVisibility.h"
#include "resource/DkDataTypes.h"
#include "video/DkVidBitmap.h"
#include "area/Vantorix.h"
#include "mfc/Afx.h"
#include "sound/SoundObject.h"
#include "win32/Win32.h"

#include <atomic>
#include <cstdint>

class CAIObjectType;
class CEngineScreen;
class CAreResource;
class CDisplayMode;
class CFloatMessage;
class CGameEffect;
class CGameItemList;
class CGameObject;
class CGameObjectRegistry;
class CGameSprite;
class CGameTrigger;
class CMapNote;
class CSpawnList;
class CTiledObject;
class CVtxGame;
class CWedResource;

// One entrance of the area as the area file stores it (104 bytes, kept as it
// stands and written back unchanged).
struct CAreaEntrance {
    char m_name[32] = {};       // compared without regard to case; may fill all 32
    uint16_t m_x = 0;
    uint16_t m_y = 0;
    uint16_t m_facing = 0;
    uint8_t m_carried[66] = {}; // written back unchanged
};

// The screen the area is drawn on; edge-of-screen tests use the width and
// height less one.
constexpr int32_t SCREEN_WIDTH = 1280;
constexpr int32_t SCREEN_HEIGHT = 800;

// The holder through which the game-state object fetches an area file
// resource (type 1010): built on the caller's stack for one load.
class CAreaResourceHolder {
public:
    explicit CAreaResourceHolder(const CString& sAreaName);
    ~CAreaResourceHolder();
    CAreaResourceHolder(const CAreaResourceHolder&) = delete;
    CAreaResourceHolder& operator=(const CAreaResourceHolder&) = delete;

    // The area file's data (its signature checked), or null.
    const uint8_t* Demand();
    // Demands, reads the data size and releases that demand again.
    uint32_t GetDataSize();
    void Release();

    int32_t demanded = 0;
    CAreResource* resource = nullptr;
    CResourceName name;
};

// Threads: everything runs on the game tick except the drawing (main thread)
// and the path search (its own thread). `mainLock` guards the tile, fog and
// weather work; `objectListLock` guards the three object lists and is always
// taken inside `mainLock`. The pending lists are touched only on the game
// tick. The fade flags are read by the interface on other threads, so they
// are atomics; `pathSearchActive` is written by the path-search thread and
// waited on by the unload.
class CGameArea {
public:
    // Object list types.
    enum : uint8_t { LIST_SORTED = 0, LIST_BACK = 1, LIST_FRONT = 2 };
    static constexpr int ListTypeCount = 3;
    static constexpr int32_t VariableTableSize = 2048;
    static constexpr uint8_t PartyNotCounted = 255;
    static constexpr int HeaderSize = 76;
    static constexpr int SongsSize = 144;
    static constexpr int HeaderBSize = 228;

    explicit CGameArea(uint8_t nAreaSlot);
    ~CGameArea();
    CGameArea(const CGameArea&) = delete;
    CGameArea& operator=(const CGameArea&) = delete;

    // Party count and the object lists.
    void IncrementPartyCount();
    void DecrementPartyCount();
    void AddObject(int32_t id, uint8_t listType);
    void RemoveObject(POSITION listPosition, uint8_t listType, int32_t id);
    void RefreshObjectLists();
    int32_t ResetDoors();
    // The owning game-state object: `game` once the load set it, else the
    // application's.
    CVtxGame* GetGame() const;

    // Per-tick update and the operations the world screen calls around it.
    void Update();
    int32_t RunExitSpawns();
    int32_t RunEnterSpawns();
    void ApplyLocals();
    void CancelDrag();

    // Object queries. Ranges are pixels with y scaled by 4/3; the lists are
    // pointer lists of object ids.
    int32_t GetNearestObject(int32_t referenceId, const CAIObjectType& selector, int16_t range,
                             const uint8_t* terrainTable, BOOL checkLOS, BOOL flaggedCreatures, BOOL stateBit0);
    int32_t GetNearestObjectToPoint(POINT point, const CAIObjectType& selector, int16_t range,
                                    const uint8_t* terrainTable, BOOL checkLOS, BOOL flaggedCreatures,
                                    int32_t referenceId);
    int32_t FindNearestObjectWithDialog(int32_t referenceId, const CResourceName& dialog, int16_t range);
    int32_t FindNearestCreatureWithItem(int32_t referenceId, const CResourceName& item, int16_t range,
                                        int32_t& value);
    int32_t FindNearestTravelRegion(int32_t referenceId, int16_t range, const uint8_t* terrainTable, BOOL checkLOS);
    void GetAllInRangeFromNode(POSITION node, POINT point, const CAIObjectType& selector, int16_t range,
                               const uint8_t* terrainTable, CPtrList& ids, BOOL checkLOS, BOOL matchMode);
    void GetAllInRange(POINT point, const CAIObjectType& selector, int16_t range, const uint8_t* terrainTable,
                       CPtrList& ids, BOOL checkLOS, BOOL matchMode);
    void GetAllInRangeBackList(POINT point, const CAIObjectType& selector, int16_t range,
                               const uint8_t* terrainTable, CPtrList& ids, BOOL checkLOS, BOOL deadCreatures,
                               BOOL matchMode);
    void GetAllInPolygon(const RECT& bounds, const POINT* pPoints, int32_t count, const CAIObjectType& selector,
                         const uint8_t* terrainTable, CPtrList& ids);
    int32_t CountInCircle(POINT point, int32_t radius, const CAIObjectType& selector);
    int32_t CountInRect(const RECT& rect, const CAIObjectType& selector);
    int32_t FindGroundPile(POINT point);

    // Area-wide operations.
    void SkipTime(int32_t ticks);
    void ApplyEffectToAll(CGameEffect* pEffect, BOOL skipParty);
    void RestartAmbientSounds();
    BOOL CanSaveGame(DWORD& strRef);
    // Bit 0 of the area's flags: the area is never written into a save.
    BOOL IsNeverSaved() const;
    BOOL CanRest(DWORD& strRef);
    int32_t CountOccupiedCellsOnLine(POINT from, POINT to);

    // Line of sight and map sampling.
    BOOL CheckLOS(POINT from, POINT to, const uint8_t* terrainTable, BOOL fogTest);
    BOOL CheckLOSForSize(POINT from, POINT to, const uint8_t* terrainTable, uint8_t size, BOOL fogTest);
    BOOL FindOpenCellOnLine(int32_t targetX, int32_t targetY, POINT& cell, uint8_t size, int32_t maxSteps);
    BOOL FindSnapshotCellOnLine(int32_t targetX, int32_t targetY, POINT& cell, int32_t maxSteps);
    int32_t GetHeightOffset(POINT point, int32_t mode);
    void IncrementCellOccupancy(POINT point);
    void DecrementCellOccupancy(POINT point);
    COLORREF GetLightColor(POINT point, int32_t mode);
    BOOL GetEntrance(const CString& sName, POINT& point, int16_t& facing);
    void SetAmbientVolume(uint8_t percent);
    BOOL InterruptsRest();

    // Story checks.
    // The first-visit checks of a freshly loaded area; the update runs them
    // on every tick while the area settles.
    void RunFirstVisitChecks();
    BOOL HandleProtagonistDeath(CGameSprite* pProtagonist);

    // Mouse input (screen points; x -1 means no point) and the ground click
    // (world points).
    void OnLButtonDown(POINT screenPoint);
    void OnLButtonUp(POINT screenPoint);
    void OnFormationButtonDown(POINT screenPoint);
    void OnFormationButtonUp(POINT screenPoint);
    void OnLButtonDblClk(POINT screenPoint);
    void OnMouseMove(POINT screenPoint);
    void OnGroundClick(POINT worldPoint);
    void ClickObject(POINT worldPoint);
    void OnEdgeClick(POINT worldPoint);
    void ClearHover();
    void SetSelectedRunMode();

    // Activation, time of day and drawing.
    void OnActivate();
    void OnDeactivate();
    void UpdateListenPosition();
    void ApplyTimeOfDay(uint32_t timeOfDay, BOOL flag);
    void SetDay();
    void SetNight();
    void SetDawnLevel(uint8_t level, BOOL flag);
    void SetDuskLevel(uint8_t level, BOOL flag);
    void OnDawn();
    void OnDusk();
    void ApplyReverb();
    void Render(CDisplayMode* pVideoMode, int32_t n);
    void FadeOutStep();
    void FadeInStep();
    void GetAllObjectIds(CPtrList& ids);
    CVantorix* GetViewport();

    // Floating texts, songs and music positions.
    BOOL AddFloatingText(CFloatMessage* pText, BOOL merge);
    BOOL ReplaceFloatingText(int32_t ownerId, int32_t kind, const CString& sText);
    int8_t GetSongNumber(int16_t songType);
    void PlaySong(int16_t songType, int32_t transition);
    void SaveMusicPosition();

    // The radius of the guard circle of a drag of that size.
    static int32_t GuardRadius(int32_t width, int32_t height);
    // Set by the update while the pointer has rested on an object for the
    // tooltip delay; cleared when it rests on none.
    static std::atomic<int32_t> objectTooltipDue;

    // The header's edge records: north, east, south, west; each an area name
    // (8 characters) and 32-bit flags.
    static constexpr int EdgeRecordsOffset = 16;
    static constexpr int EdgeRecordSize = 12;

    // Story-specific code: listed exits, maze rooms, the post-rest comment.
    BOOL IsListedTransition(CGameTrigger* pRegion);
    int32_t ApplyMazeRegionRule(const CString& sAreaName, uint8_t* pRegionRecord);
    void PopulateMazeRoom(const CString& sAreaName, uint32_t elapsed);
    void PlayPostRestComment();

    // Load, unload, save.
    void Unmarshal(const uint8_t* pData, uint32_t size, uint8_t showProgress, const CString& sAreaName);
    void Unload();
    void Marshal(uint8_t** ppData, uint32_t* pSize, uint8_t showProgress);
    void AdvanceProgress(uint32_t amount, uint8_t start);
    void DebugDump(const CString& sText, uint8_t onScreen);

    uint8_t header[HeaderSize] = {};        // area file bytes 8 to 83
    uint8_t songs[SongsSize] = {};          // song slots, ambient sounds, reverb
    uint8_t headerB[HeaderBSize] = {};
    CTypedPtrList<CPtrList, CAreaEntrance*> entrances;
    uint8_t areaSlot = 0;
    uint8_t partyCount = 0;                 // 255: not counted yet
    uint8_t darkCreatureCount = 0;
    uint8_t loaded = 0;
    CResourceName resourceName;
    CWedResource* wedResource = nullptr;
    CCriticalSection mainLock;
    CCriticalSection objectListLock;
    CVtxGame* game = nullptr;
    int32_t edgeScrollState = 0;            // 0 none, 1-8 direction, 9 blocked
    uint32_t cursorFlags = 0;
    uint8_t edgeTravelArmed = 0;
    uint8_t pressCountdown = 0;
    int32_t pressObjectId = -1;
    int32_t hoverObjectId = -1;
    int32_t hoverTargetId = -1;
    int32_t hoverFound = 0;
    uint32_t hoverTicks = 0;
    POINT pointerPos = {0, 0};              // screen
    CBitmapImage lightMap;                  // "LM", one pixel per search cell
    CBitmapImage* nightLightMap = nullptr;
    CBitmapImage heightMap;                 // "HT"
    CGameItemList* markerObject = nullptr;
    uint8_t settleTicks = 0;
    RECT dragRect = {-1, -1, -1, -1};       // start x, start y, current x, current y (world)
    POINT formationPoint = {-1, -1};
    int32_t formationDrag = 0;
    uint8_t walkTerrainTable[16] = {0xFF, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05,
                                    0xFF, 0x05, 0xFF, 0x05, 0xFF, 0xFF, 0xFF, 0x05};
    uint8_t losTerrainTable[16] = {0xFF, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05,
                                   0x05, 0x05, 0xFF, 0x05, 0x05, 0xFF, 0x05, 0x05};
    int32_t areaScriptObjectId = -1;
    std::atomic<int32_t> pathSearchActive{0};
    int32_t networkOwnerId = 0;
    int32_t firstObjectIndex = -1;
    int32_t lastProgressDraw = 0;           // milliseconds
    int32_t lastProgressSend = 0;
    uint8_t spawnedCreatureCount = 0;
    uint8_t imageStored = 0;
    uint32_t imageStoredTime = 0;           // game ticks

    // The fade to and from black: fading out, held black after the fade-out,
    // fading back in. While any of them is 1 tooltips and portraits are
    // hidden and the text areas neither update their hover state nor scroll.
    std::atomic<int32_t> fadeOutActive{0};
    std::atomic<int32_t> fadeInActive{0};
    uint32_t fadeFlags = 0;                 // bit 0: post-rest comment at the end of the fade-in
    std::atomic<int32_t> fadedToBlack{0};
    uint32_t fadeHoldTicks = 0;
    int32_t fadeStarted = 0;
    // 1 while a spell visual sequence takes the whole screen: the interface
    // hides its overlays.
    int32_t sequenceFlag = 0;

    // What the clock gave the area: how often it turned it to day and night
    // and gave the two notices before dawn and dusk, and the last dawn and
    // dusk levels (diagnostics).
    int32_t dayCount = 0;
    int32_t nightCount = 0;
    int32_t preDawnNoticeCount = 0;
    int32_t preDuskNoticeCount = 0;
    int32_t lastDawnLevel = -1;
    int32_t lastDuskLevel = -1;

    CVantorix viewport;
    CSearchBitmap searchMap;
    CVisibility visibility;
    uint8_t* occupancy = nullptr;           // one byte per two search cells; high nibble counts creatures
    CSoundObject ambientSound1;             // day
    CSoundObject ambientSound2;             // night
    uint8_t ambientVolumePercent = 100;
    uint16_t ambientVolume1 = 0;
    uint16_t ambientVolume2 = 0;
    int32_t musicStarted = 0;
    uint32_t musicDelay = 10;
    CPtrList objectsSorted{10};             // ascending y after every re-sort
    CPtrList objectsBack{10};               // drawn first: things lying flat
    CPtrList objectsFront{10};              // drawn last
    CPtrList pendingAdd[ListTypeCount];     // object ids by list type
    CPtrList pendingRemove[ListTypeCount];  // list positions by list type
    CTypedPtrList<CPtrList, CTiledObject*> tiledObjects;
    CTypedPtrList<CPtrList, CFloatMessage*> floatingTexts;     // owned
    CTypedPtrList<CPtrList, CMapNote*> automapNotes;           // owned
    POINT lastViewPos = {-1, -1};
    CVariableHash variables{VariableTableSize};     // the area's own script variables
    CVariableHash nameTable{VariableTableSize};     // script names to object ids
    uint8_t enterable = 1;
    int16_t songType = -1;
    int32_t battleMusicTicks = 0;
    uint32_t m_keptHeaderValue = 0;         // read from the file header, written back unchanged
    uint32_t m_unusedValue = 0;
    CIniFile iniFile;                       // spawn rules and "locals"
    CSpawnList* spawnList = nullptr;        // owned
    int32_t waitingForParty = 0;
    // Set when the party has left the area; with the area left empty, the
    // world screen then records the protagonist's area anew.
    uint8_t departureFlag = 0;
    int32_t resumeSong = -1;                // the song battle music interrupted
    int32_t resumeSection = -1;
    int32_t resumePosition = -1;

    // Set by the view-movement code; cleared on the visible area when the
    // protagonist dies.
    int32_t viewMoving = 0;

private:
    // The visible area of the owning game; whether the protagonist is dead.
    BOOL IsVisibleArea() const;
    BOOL IsProtagonistDead();

    // Time of day: the song, the background sounds and their cross-fade.
    void StartTimeOfDaySong(uint32_t timeOfDay);
    CResourceName GetBackgroundSoundName(BOOL night) const;
    uint16_t GetBackgroundVolume(BOOL night) const;
    void StartBackgroundSound(CSoundObject& sound, const CResourceName& name, uint16_t volume);
    void FadeBackgroundSound(BOOL night, uint16_t volume, BOOL startWhenSilent);
    void CrossFadeBackgroundSounds(uint8_t level, int16_t songAtMiddle);

    // The per-tick update's steps.
    BOOL IsExploredCell16(POINT world);
    BOOL IsWholePartyHere();
    void UpdatePointer(POINT view, BOOL inView, POINT world);
    void BlockScrollAtWorldEdge(POINT view);
    void FollowViewMovement(POINT view, BOOL inView, POINT world);
    void ShowScrollPointer(int32_t nWithoutScroll);
    void ChoosePointer(BOOL inView, POINT world);
    void UpdateObjects(BOOL hoverTest, POINT world);
    void TakeHover(int32_t id, CGameObject* pObject, BOOL creature);
    void UpdateFloatingTexts();
    void UpdateMusic(BOOL visible);
    void StepMusic(BOOL visible, CEngineScreen* pScreen);

    // Mouse input.
    BOOL IsInView(POINT screenPoint);
    BOOL IsExploredAt(POINT world);
    void GiveGuardOrder(POINT releaseWorld, int32_t width, int32_t height);
    void SelectInRubberBand();
    void UpdateEdgeScroll(POINT screenPoint, POINT view);

    void ApplyPendingFlatList(CGameObjectRegistry& registry, uint8_t listType, CPtrList& list);
    void ResortObjects(CGameObjectRegistry& registry, CGameObject** objects, int32_t added, int32_t remaining);
};
