// The global spell-visual mode. While a spell's visual sequence plays it
// freezes every object of the area that runs actions and keeps the player's
// hands off the main panels; leaving it gives every frozen object back the
// action it had. It also carries the trigonometric tables by whole degree
// that the visuals place things with, the screen tint that is showing, and a
// few services. Runs on the game tick (registry thread 0); no lock.
#pragma once

#include <cstdint>

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include "resource/DkDataTypes.h"

#include "script/CScriptAction.h"

class CDisplayMode;
class CGameArea;
class CGameObject;
class CGameScreenFlash;
class CGameScreenTint;
class CVantorix;
class CVtxGame;

// What a frozen object had: its action, the creature's flags word and the
// object's id. The mode owns the records in its list.
class CSavedActionRecord {
public:
    CScriptAction m_action;
    int32_t m_savedFlags = 0;   // a living creature's flags word
    int32_t m_objectId = -1;
    int32_t m_hasFlags = 0;     // 1 when m_savedFlags was taken (a living creature)
};

// One object, made by the game-state object, which publishes it through
// g_pSpellVisualMode.
class CSpellVisualMode {
public:
    static constexpr int TABLE_SIZE = 360;

    // Fills the tables, publishes itself, then resets.
    CSpellVisualMode();
    // Deletes the saved records.
    ~CSpellVisualMode();
    CSpellVisualMode(const CSpellVisualMode&) = delete;
    CSpellVisualMode& operator=(const CSpellVisualMode&) = delete;

    // Mode off, no owner, no tint; the saved records are deleted without
    // giving their objects anything back.
    void Reset();
    // Enters the mode (value not 0) or leaves it (value 0); a non-zero
    // pauseMusic pauses the music on entering, and the leave that ends the
    // mode gives that pause back.
    void SetMode(CGameArea* area, int32_t value, int32_t pauseMusic, int32_t ownerId);
    // A sound played once through a temporary sound object; positioned
    // only when x, y and z are all nonzero.
    void PlaySoundAt(const CResourceName& name, CGameArea* area, int32_t x, int32_t y, int32_t z, int32_t looping,
                     int32_t channel, int32_t range);
    // Blanks the display surfaces under the viewport.
    void ClearViewport(CVantorix* viewport);
    // A jagged bolt from (x1, y1) to (x2, y2) drawn in lines of shrinking
    // width with the colours of the table; 1.
    int32_t DrawLightning(CDisplayMode* mode, CVantorix* viewport, int32_t surface, const RECT& clip, int32_t x1,
                          int32_t y1, int32_t x2, int32_t y2, int32_t widthStart, int32_t widthEnd, int32_t widthStep,
                          const DWORD* colours, int32_t colourCount, int32_t repeat);
    // The same with a colour that grows by an increment up to a maximum.
    int32_t DrawLightningRamp(CDisplayMode* mode, CVantorix* viewport, int32_t surface, const RECT& clip, int32_t x1,
                              int32_t y1, int32_t x2, int32_t y2, int32_t widthStart, int32_t widthEnd,
                              int32_t widthStep, DWORD startColour, DWORD maximum, DWORD increment, int32_t repeat);
    // A point written as "[x.y]" or "x,y"; (-1, -1) unless parsed.
    static POINT ParsePoint(const char* text);
    // Queues the hit triggers 32 and 2, carrying the source's selector, to
    // the target; the third argument is ignored.
    void SendSourceTriggers(int32_t sourceId, int32_t targetId, int32_t unused);
    // A screen flash of the colour; the first argument is ignored.
    CGameScreenFlash* MakeScreenFlash(int32_t unused, uint8_t r, uint8_t g, uint8_t b);

    // By whole degree 0..359: sin, sin x 3/4, cos, cos x 3/4.
    double m_sineTable[TABLE_SIZE];
    double m_scaledSineTable[TABLE_SIZE];
    double m_cosineTable[TABLE_SIZE];
    double m_scaledCosineTable[TABLE_SIZE];
    int32_t m_modeValue = 0;            // 0 while off; the value given on entering
    int32_t m_ownerId = -1;             // the id given on entering; -1 none
    CTypedPtrList<CPtrList, CSavedActionRecord*> m_savedActions{10};
    int32_t m_activeFlag = 0;           // 1 while the mode is on
    int32_t m_entryRedirectFlag = 0;    // set by sequences: entering changes the interaction mode instead
    CGameScreenTint* activeTint = nullptr; // the screen tint that is showing
    int32_t m_musicPaused = 0;          // 1 while the mode holds a pause of the music manager

private:
    void Enter(CVtxGame* pGame, CGameArea* area, int32_t value, int32_t pauseMusic, int32_t ownerId);
    void Leave(CVtxGame* pGame, CGameArea* area, int32_t ownerId);
    void DeleteSavedActions();
};

extern CSpellVisualMode* g_pSpellVisualMode;

// The script names of the story's protagonist (index 0) and its seven
// companions (indices 1 to 7), in index order. Defined here so that the
// demo-data writers can use it without the game library.
inline constexpr const char* COMPANION_SCRIPT_NAMES[8] = {"HERO",  "ALDRIC", "BRYNNE", "CAEL",
                                                          "DESSA", "EDRIK",  "FAYE",   "GORLAN"};

// The companion index of a script name, compared without regard to case: 0
// the protagonist, 1 to 7 the companions, -1 anyone else.
int32_t GetCompanionIndex(const CString& name);
// The companion index of the object's script name; -1 when the object
// cannot be taken.
int32_t GetCompanionIndexById(int32_t id);
// Whether a member of the party is the companion of the index.
BOOL IsCompanionInParty(int32_t index);

// Whether a living character fits the selector: the object it names when
// that one holds a party slot, else a party member (its own selector
// matched against it) or, after them, a character waiting outside the party
// slots. Runs on the game-tick thread.
BOOL IsLivingPartyMember(const CAIObjectType& selector);

// Whether an area name is AR0201, AR0202 or AR0203, the areas of one story
// location.
BOOL IsAreaGroupAr0201(CResourceName areaName);

// Whether an object stands in one of the areas where opening magic fails
// (AR0900, AR0901, AR0902, AR0904, AR3015, AR3016) and is not spared: a
// creature carrying the group's protective item is. False for a null
// object or one in no area.
BOOL IsAreaGroupAr0900(CGameObject* pObject);

// The same for AR1000 and AR1001, with their own protective item.
BOOL IsAreaGroupAr1000(CGameObject* pObject);

// The same for AR1200 to AR1204, with their own protective item.
BOOL IsAreaGroupAr1200(CGameObject* pObject);
