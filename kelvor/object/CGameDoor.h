// A door in an area: open or closed, locked or not, trapped or not, secret
// or not, in a flag word (bit 0 open). For each state it has an outline with
// its bounding box and the search-map cells its leaf blocks; it is also a
// door of the tile map, named by its tile name, whose picture follows the
// open state. Two use points are where creatures stand to work it.
//
// Threads: everything runs on the game-tick thread, except Render and
// DrawOutline, which run in the area's render pass under the area's list
// lock and only read the flags, the trap words, the countdown and the
// outlines (all changed on the tick, never freed while the door lives).
//
// Built from its 200-byte area-file record through Create and written back
// by Marshal.
#pragma once

#include <cstdint>
#include <vector>

#include "resource/DkDataTypes.h"
#include "sound/SoundObject.h"
#include "video/DkVidPoly.h"

#include "area/CTiledObject.h"
#include "object/CGameAIBase.h"

class CSelectionGroup;
class CVtxGame;

namespace areafile {
class CAreaObjectRecord;
}

class CGameDoor : public CGameAIBase {
public:
    static constexpr uint32_t FLAG_OPEN = 0x1;
    static constexpr uint32_t FLAG_LOCKED = 0x2;
    static constexpr uint32_t FLAG_RESET_TRAP = 0x4;     // the trap stays armed after it fires
    static constexpr uint32_t FLAG_SECRET = 0x80;
    static constexpr uint32_t FLAG_SECRET_FOUND = 0x100;
    static constexpr uint32_t FLAG_SCRIPT_LOCKABLE = 0x200;   // CloseAndLock works without force
    static constexpr uint32_t RecordSize = 200;
    // The door's tile-map state.
    static constexpr uint16_t TILE_CLOSED = 1;
    static constexpr uint16_t TILE_OPEN = 2;
    // Highlight countdowns.
    static constexpr uint16_t HIGHLIGHT_FOUND = 204;     // a trap or the secret door found
    static constexpr uint16_t HIGHLIGHT_KNOCK = 51;

    CGameDoor() { m_objectType = TYPE_DOOR; }
    // Reads the record (the file's closed bit becomes the open bit), the
    // four vertex lists it names from the file's vertex table (a list beyond
    // the table is an assertion) and loads the trap script.
    CGameDoor(const uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount);
    ~CGameDoor() override;

    // A door built from its record and registered, its tile state on the
    // area's list, its current cells blocked, added to the area at the
    // reference point of its state and its script name entered in the
    // area's name table; null when the registry refuses it.
    static CGameDoor* Create(CGameArea* pArea, const uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount);

    void Update() override;                                                   // 3
    // A door never blocks saving.
    BOOL CanSaveGame(DWORD& strRef) override;                                 // 9
    // The highlight runs down by the ticks; the door stays.
    BOOL SkipTime(int32_t ticks) override;                                    // 10
    void DebugDump(const CString& text, BOOL flag) override;                  // 11
    BOOL IsOver(const POINT& point) override;                                 // 12
    void OnClicked(const POINT& point) override;                              // 15
    // Takes the tile state off the area's list, leaves the area, leaves the
    // registry and deletes itself.
    void RemoveFromArea() override;                                           // 17
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override; // 18
    void SetCursor(int32_t areaUpdateCount) override;                         // 21
    int16_t StartDialog(CGameSprite* creature) override;                      // 28
    int32_t GetDialogAction(CScriptAction& out) override;                     // 30
    // Knock, find traps and casting at the door; the door deletes the effect.
    void AddEffect(CGameEffect* effect, uint8_t listKind, uint8_t noSave) override; // 32

    // Closes and locks the door when flag 0x200 is set or force is given:
    // no cell check, sound or trigger; one status message.
    virtual void CloseAndLock(BOOL force);
    // Fills the current state's outline in the colour, one box piece at a time.
    virtual void DrawOutline(CGameArea* area, CDisplayMode* mode, int32_t surface, DWORD colour);
    // The points as the polygon fill takes them (empty for no points).
    virtual void BuildVertexArray(std::vector<CPolygonVertex>& out, const std::vector<POINT>& points);
    // Puts the door back as the party leaves the area (mode 0). A door keeps
    // its state when the party leaves, so there is nothing to reset.
    virtual void Reset(int32_t mode);

    // The record as the area file keeps it (the open bit turned back into
    // the closed bit), with its four vertex lists.
    void Marshal(areafile::CAreaObjectRecord& out);
    // The whole state at once, as another machine has it: no sound, cell
    // check, trigger or message.
    void SetDoorState(uint8_t open, uint32_t flags, uint16_t trapped, uint16_t trapDetected);
    // Opens a closed door or closes an open one on behalf of the actor the
    // selector names, with keys, lock, trap, sound, triggers and messages.
    void ToggleOpen(const CAIObjectType& actor);
    // The countdown of the highlight; a change is sent to the other machines
    // unless it came from one.
    void SetHighlightTimer(uint16_t ticks);
    // The door's strength, which scripts raise or lower (20 when the area
    // file gave 0).
    int16_t GetStrength() const { return m_doorStrength; }
    void SetStrength(int16_t value) { m_doorStrength = value; }
    // The use point nearer to the point (vertical distances count 4/3).
    POINT GetNearestUsePoint(const POINT& point) const;
    // The box cut into drawing pieces, and the pieces let go.
    void SplitBoundingBox(const RECT& box, std::vector<RECT>& pieces);
    void FreeBoxPieces(std::vector<RECT>& pieces);

    // The sound priority of a door dx, dy pixels from the listener.
    static int32_t SoundPriority(int32_t dx, int32_t dy);
    // The squared distance with the vertical part weighed 4/3.
    static int64_t WeightedDistance(const POINT& a, const POINT& b);

    bool IsOpen() const { return (m_flags & FLAG_OPEN) != 0; }
    bool IsLocked() const { return (m_flags & FLAG_LOCKED) != 0; }
    bool IsHiddenSecret() const { return (m_flags & FLAG_SECRET) && !(m_flags & FLAG_SECRET_FOUND); }

    // Members in the order of the record's description.
    CResourceName m_tileName;
    RECT m_openBox = {0, 0, 0, 0};        // right and bottom one past
    RECT m_closedBox = {0, 0, 0, 0};
    int32_t m_pointerNumber = 0;
    uint32_t m_flags = 0;                 // the door's own flag word (FLAG_*)
    std::vector<POINT> m_openOutline;     // reduced
    std::vector<POINT> m_closedOutline;
    std::vector<POINT> m_openCells;       // search-map cells, as read
    std::vector<POINT> m_closedCells;
    POINT m_usePoint1 = {0, 0};
    POINT m_usePoint2 = {0, 0};
    CResourceName m_trapScript;
    CTiledObject m_tileState;             // on the area's tiledObjects while in an area
    std::vector<CPolygonVertex> m_openDrawing;
    std::vector<CPolygonVertex> m_closedDrawing;
    int16_t m_doorStrength = 20;          // a stored 0 reads as 20
    int16_t m_keptValue16 = 0;            // written back unchanged
    CResourceName m_openSound;
    CResourceName m_closeSound;
    uint16_t m_trapDetectionDifficulty = 0;
    uint16_t m_trapRemovalDifficulty = 0;
    uint16_t m_trapped = 0;
    uint16_t m_trapDetected = 0;
    int16_t m_trapLaunchX = 0;
    int16_t m_trapLaunchY = 0;
    CResourceName m_keyItem;
    int32_t m_keptValue32 = 0;            // written back unchanged
    int32_t m_lockDifficulty = 0;         // percent; compared unsigned
    uint16_t m_highlightTicks = 0;
    POINT m_openReference = {0, 0};       // where the door stands while open
    POINT m_closedReference = {0, 0};
    CSoundObject m_doorSound;
    CResourceName m_dialog;
    DWORD m_speakerName = 0xFFFFFFFF;
    std::vector<RECT> m_openPieces;
    std::vector<RECT> m_closedPieces;

private:
    const std::vector<POINT>& CurrentCells() const { return IsOpen() ? m_openCells : m_closedCells; }
    CString ScriptNameText() const;
    // Flips the open bit, the tile state and the blocked cells, and moves the
    // door to the reference point of its new state.
    void ChangeOpenState(bool open);
    // Plays the opening or closing sound at the door unless it still plays.
    void PlayDoorSound(const CResourceName& sound);
    // Publishes the door's state.
    void SendStatus();
    // Fills the world screen's pending-dialogue record.
    void FillPendingDialog(const POINT& position);
    // The key check of a locked door: true when the toggle may go on.
    bool MayPassLock(const CAIObjectType& actor);
    // The click of interaction mode 0 with a selection, and of mode 2.
    void SendGroupToOpen(CSelectionGroup& group);
    void OnClickedWithCursor(CVtxGame& game, const POINT& point);
};
