// A trigger region of an area (object type 65), given by an outline and its
// bounding box: a proximity region notices creatures walking into it (and
// may be trapped), an info region answers a click with a text or a
// dialogue, a travel region sends the party to another area (a travel
// portal is shown and activated by scripts and sparkles while active).
//
// Threads: everything runs on the game-tick thread, except Render and
// DrawOutline, which run in the area's render pass. The render pass sets
// the portal's two requests and the next tick's turn test takes and clears
// them; they are atomics for that reason.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "resource/DkDataTypes.h"
#include "video/DkVidPoly.h"

#include "object/CGameAIBase.h"

namespace areafile {
class CAreaObjectRecord;
}

class CGameTrigger : public CGameAIBase {
public:
    static constexpr uint16_t TYPE_PROXIMITY = 0;
    static constexpr uint16_t TYPE_INFORMATION = 1;
    static constexpr uint16_t TYPE_TRAVEL = 2;
    static constexpr uint32_t FLAG_RESET_TRAP = 0x2;
    static constexpr uint32_t FLAG_PARTY_REQUIRED = 0x4;
    static constexpr uint32_t FLAG_NOTICE_TRIGGER = 0x8;
    static constexpr uint32_t FLAG_TUTORIAL_ONLY = 0x20;
    static constexpr uint32_t FLAG_EVERY_CREATURE = 0x40;
    static constexpr uint32_t FLAG_NO_TEXT = 0x80;
    static constexpr uint32_t FLAG_DEACTIVATED = 0x100;
    static constexpr uint32_t FLAG_ALTERNATIVE_POINT = 0x200;
    static constexpr uint32_t FLAG_OWN_TRAP_SOUND = 0x400;
    static constexpr uint32_t FLAG_OUTLINE_UNDER_POINTER = 0x800;
    // A travel region's portal state (kept in the trapped word).
    static constexpr uint16_t PORTAL_SHOWN = 0x1;
    static constexpr uint16_t PORTAL_ACTIVE = 0x2;
    // The pointer number of a travel portal.
    static constexpr int32_t POINTER_PORTAL = 48;
    static constexpr uint32_t RecordSize = 196;
    // Squared reaches of the creature's area-travel code: 64 and 192 pixels.
    static constexpr int32_t TRAVEL_NEAR_DISTANCE2 = 4096;
    static constexpr int32_t TRAVEL_FAR_DISTANCE2 = 36864;

    CGameTrigger() { m_objectType = TYPE_TRIGGER_REGION; }
    // Reads the record (pointer number 30 reads as 42), its outline
    // (reduced) from the file's vertex table of vertexCount entries, and
    // installs its script. A run beyond the table is an assertion.
    CGameTrigger(CGameArea* pArea, const uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount);

    // A region built from its record, registered, added to the area at the
    // centre of its box (a proximity region in the sorted list, the others
    // in the back list) and its script name entered in the area's name
    // table; null when the registry refuses it.
    static CGameTrigger* Create(CGameArea* pArea, const uint8_t* pRecord, const uint8_t* pVertices,
                                uint32_t vertexCount);

    // Overrides, in the order of the object's operations.
    void Update() override;
    BOOL CanSaveGame(DWORD& strRef) override
    {
        strRef = static_cast<DWORD>(-1);
        return TRUE;
    }
    // Shortens a proximity region's highlight; answers true.
    BOOL SkipTime(int32_t ticks) override;
    void DebugDump(const CString& text, BOOL toScreen) override;
    BOOL IsOver(const POINT& point) override;
    void OnClicked(const POINT& point) override;
    void Render(CGameArea* pArea, CDisplayMode* pMode, int32_t surface) override;
    // The base turn test, then the region's tick work: a proximity region's
    // entry scan, a travel portal's visuals.
    BOOL IsUpdateDue(BOOL clockRunning, uint32_t tickCounter) override;
    void SetCursor(int32_t areaUpdateCount) override;
    int16_t StartDialog(CGameSprite* creature) override;
    int32_t GetDialogAction(CScriptAction& out) override;
    // Find traps and cast-at; the effect is deleted in every case.
    void AddEffect(CGameEffect* effect, uint8_t listKind, uint8_t noSave) override;
    // The point lies in the box (right and bottom excluded) and in the
    // outline, or the region has no outline.
    virtual BOOL IsPointInside(const POINT& point);
    // Fills the outline polygon piece by piece in a colour.
    virtual void DrawOutline(CGameArea* pArea, CDisplayMode* pMode, int32_t surface, COLORREF colour);

    // Every counting creature standing inside counts as not yet entered: the
    // next entry scan raises its entry trigger again.
    void ResetOccupants();
    // The alternative point with flag 0x200, else the region's position.
    POINT& GetTravelPoint(POINT& out);
    // As a door's: a changed countdown is sent to the other machines first.
    void SetHighlightTimer(uint16_t ticks);
    // A travel portal's state bits: on = 1 sets, anything else clears.
    void SetPortalShown(int32_t on);
    void SetPortalActive(int32_t on);
    BOOL IsPortalShown() const { return (m_trapped & PORTAL_SHOWN) != 0; }
    BOOL IsPortalActive() const { return (m_trapped & PORTAL_ACTIVE) != 0; }
    // The region's record, its entry sound included, and its outline.
    void Marshal(areafile::CAreaObjectRecord& out);

    uint16_t m_regionType = 0;
    RECT m_box = {0, 0, 0, 0};            // right and bottom one past
    int32_t m_pointer = 0;                // pointer number shown over the region
    CResourceName m_destinationArea;
    char m_destinationEntrance[32] = {};
    uint32_t m_triggerFlags = 0;
    DWORD m_infoText = static_cast<DWORD>(-1);
    std::vector<POINT> m_outline;         // reduced
    uint16_t m_radius = 0;                // reach of the entry scan
    CResourceName m_scriptResource;
    uint16_t m_trapDetectionDifficulty = 0;
    uint16_t m_trapRemovalDifficulty = 0;
    uint16_t m_trapped = 0;               // a travel region's portal state
    uint16_t m_trapDetected = 0;
    POINT m_trapLaunchPoint = {0, 0};
    CResourceName m_keyItem;
    uint16_t m_highlightTicks = 0;        // 0 at load
    DWORD m_dialogSpeakerName = static_cast<DWORD>(-1);
    CResourceName m_dialog;
    POINT m_alternativePoint = {0, 0};
    CResourceName m_sound;                // the entry sound of flag 0x400
    uint8_t m_animationCounter = 0;       // a travel portal's steps, 0 to 29
    // Set by the render pass, taken and cleared by the tick.
    std::atomic<int32_t> m_visualRequest{0};
    std::atomic<int32_t> m_particleRequest{0};
    std::vector<RECT> m_boxPieces;
    std::vector<CPolygonVertex> m_drawOutline;

private:
    // The ids of the creatures the entry scan counts: within the radius,
    // party members unless flag 0x40 is set.
    void CollectCountingCreatures(CPtrList& ids);
    // Raises the entry trigger (or fires the trap) for every counting
    // creature that walked in since the last scan.
    void ScanEntries();
    // Spawns the sparkle and the spell visual the render pass asked for.
    void RunPortalVisuals();
    void OnTravelClick();
    void OnInfoClick();
    void OnTargetingClick(const POINT& point);
    void FillPendingDialog();
};
