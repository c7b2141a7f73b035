// A container in an area: a chest, drawer, table, shelf, altar, spellbook,
// body, barrel, crate or bag placed by the designer, an invisible container,
// or a pile of items on the ground. It holds a list of item slots, may be
// locked, trapped (with its own trap script at script level 0) and have a
// dialogue; a pile shows up to three item icons and loses its items after a
// day, except those whose item resource carries the keep bit.
//
// Threads: everything runs on the game-tick thread, except Render and
// DrawOutline, which run in the area's render pass under the area's list
// lock with a shared hold on the container and only read it.
#pragma once

#include <cstdint>
#include <vector>

#include "mfc/Afx.h"
#include "resource/DkDataTypes.h"
#include "video/DkVidImage.h"
#include "video/DkVidPoly.h"

#include "object/CGameAIBase.h"

class CItem;

namespace areafile {
class CAreaObjectRecord;
}

class CGameContainer : public CGameAIBase {
public:
    static constexpr uint16_t TYPE_PILE = 4;
    static constexpr uint32_t RecordSize = 192;
    static constexpr uint32_t ItemEntrySize = 20;
    static constexpr uint32_t FLAG_LOCKED = 0x1;
    static constexpr uint32_t FLAG_RESET_TRAP = 0x8;
    static constexpr uint32_t FLAG_INACTIVE = 0x80;
    static constexpr int PileIconCount = 3;
    // Slot numbers are 16-bit (0x7FFF asks for an append): a container holds
    // at most this many entries.
    static constexpr int MaxItemCount = 0x7FFF;
    // A pile loses its items after a jump of more than one game day.
    static constexpr int32_t PileExpiryTicks = 108000;

    CGameContainer() { m_objectType = TYPE_CONTAINER; }
    // Reads the record (a pile with an all-zero box gets the search cell
    // around its position, written into the record first), its outline
    // (reduced) and its items from the file's vertex and item tables, whose
    // sizes are counted in entries. A run beyond its table is an assertion.
    CGameContainer(CGameArea* pArea, uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount,
                   const uint8_t* pItems, uint32_t itemCount);
    // An empty ground pile over the rectangle (right and bottom one past),
    // without outline, at the rectangle's centre.
    CGameContainer(CGameArea* pArea, const RECT& rect);
    // A container built from its record, registered, added to the area's
    // back list at its position and its script name entered in the area's
    // name table; null when the registry refuses it.
    static CGameContainer* Create(CGameArea* pArea, uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount,
                                  const uint8_t* pItems, uint32_t itemCount);
    // A new empty ground pile, registered and added to the area's back list
    // at the rectangle's centre; null when the registry refuses it.
    static CGameContainer* CreateGroundPile(CGameArea* pArea, const RECT& rect);
    // Deletes the items it holds.
    ~CGameContainer() override;

    // Overrides, in the order of the object's operations.
    void Update() override;
    BOOL CanSaveGame(DWORD& strRef) override
    {
        strRef = static_cast<DWORD>(-1);
        return TRUE;
    }
    // Shortens the highlight; a pile after more than a day loses the items
    // without the keep bit, and one left empty leaves on its next update
    // (answer false).
    BOOL SkipTime(int32_t ticks) override;
    void DebugDump(const CString& text, BOOL toScreen) override;
    BOOL IsOver(const POINT& point) override;
    void OnClicked(const POINT& point) override;
    void Render(CGameArea* pArea, CDisplayMode* pMode, int32_t surface) override;
    void SetCursor(int32_t areaUpdateCount) override;
    int16_t StartDialog(CGameSprite* object) override;
    int32_t GetDialogAction(CScriptAction& out) override;
    // Knock, find traps and cast-at; the effect is deleted in every case.
    void AddEffect(CGameEffect* effect, uint8_t listKind, uint8_t noSave) override;
    // Fills the outline polygon piece by piece in a colour.
    virtual void DrawOutline(CGameArea* pArea, CDisplayMode* pMode, int32_t surface, COLORREF colour);

    int16_t GetItemCount() const { return static_cast<int16_t>(m_items.GetSize()); }
    // The item in a slot; null for an empty slot or one past the end.
    CItem* GetItem(int16_t slot) const;
    // Puts an item (taken over, null for none) into a slot, or appends it
    // when the slot is past the end; the slot's former item is not deleted.
    // An item that would go past MaxItemCount entries is deleted.
    void SetItem(int16_t slot, CItem* item);
    // SetItem in two steps, for a change of many slots: PutItem stores (FALSE
    // for a negative slot or an append past MaxItemCount entries: the item
    // stays the caller's) and OnItemsChanged refreshes once afterwards: the
    // pile's icons, the open screen (slot -1 for every slot) and, in a
    // session, the other machines.
    BOOL PutItem(int16_t slot, CItem* item);
    void OnItemsChanged(int16_t slot);
    // Hands a copy of the item to the container through a message to
    // itself, so that the change reaches the other machines; the item
    // passed in is taken over and disposed of. Slot 0x7FFF appends; compact
    // 1 drops the empty slots afterwards. Answers TRUE.
    BOOL PlaceItem(CItem* item, uint8_t compact, int16_t slot);
    // Drops the empty slots, keeping the order of the items.
    void CompactItems();
    // Chooses a pile's icons from its first three items.
    void RefreshPileIcons();
    // A creature opened the container: the trap goes off, or trigger 157.
    void OnOpened(const CAIObjectType& opener);
    void SetFlags(uint32_t flags) { m_flags = flags; }
    void SetTrapped(uint16_t trapped) { m_trapped = trapped; }
    void SetTrapDetected(uint16_t trapDetected) { m_trapDetected = trapDetected; }
    // The countdown of the outline highlight; a change is sent to the other
    // machines unless it came from one. Ignored without an outline.
    void SetHighlightTimer(uint16_t ticks);

    // The container's record, its outline and its item records.
    void Marshal(areafile::CAreaObjectRecord& out);
    // The form the registry sends to the other machines: the area name, the
    // counts, the record and its vertex and item entries. Null (size 0) for
    // a container in no area.
    void MarshalForNetwork(uint8_t** ppData, uint32_t* pSize);

    // The outline code shared with doors and regions.
    static void SplitBoundingBox(const RECT& box, std::vector<RECT>& pieces);
    static void FreeBoxPieces(std::vector<RECT>& pieces) { pieces.clear(); }
    static void BuildVertexArray(std::vector<CPolygonVertex>& out, const std::vector<POINT>& outline);

    BOOL IsPile() const { return m_containerType == TYPE_PILE; }
    BOOL HasDialog() const { return m_dialogSpeakerName != static_cast<DWORD>(-1) && !m_dialog.IsEmpty(); }

    RECT m_box = {0, 0, 0, 0};               // right and bottom one past
    std::vector<POINT> m_outline;            // reduced; its size is the vertex count
    CTypedPtrArray<CPtrArray, CItem*> m_items;   // owned; null for an empty slot
    uint16_t m_containerType = 0;
    CCellImage m_pileIcons[PileIconCount];
    uint8_t m_iconCount = 0;
    uint8_t m_removeFlag = 0;                // leave the area on the next update
    CResourceName m_trapScript;
    uint16_t m_lockDifficulty = 0;
    uint32_t m_flags = 0;                    // FLAG_LOCKED, FLAG_RESET_TRAP, FLAG_INACTIVE
    uint16_t m_trapDetectionDifficulty = 0;
    uint16_t m_trapRemovalDifficulty = 0;
    uint16_t m_trapped = 0;
    uint16_t m_trapDetected = 0;
    POINT m_trapLaunchPoint = {0, 0};
    CResourceName m_keyItem;
    uint16_t m_highlightTicks = 0;
    DWORD m_dialogSpeakerName = static_cast<DWORD>(-1);
    CResourceName m_dialog;
    std::vector<RECT> m_boxPieces;
    std::vector<CPolygonVertex> m_drawOutline;
    BOOL m_holdsKeptItem = FALSE;
    // The record's value A (0x56), name (0x58) and value B (0x80), kept and
    // written back; nothing reads them.
    uint8_t m_record[RecordSize] = {};

private:
    // Fills the world screen's pending-dialogue record (start kind 10 or
    // 15) and counts the dialogue in "DIALOG_WITH_DOORS".
    void FillPendingDialog(int32_t startKind);
    // Sends the flags and trap words to the container itself.
    void SendStatus();
    // The pointer choice and the click of interaction mode 2.
    void SetTargetingCursor();
    void OnTargetingClick(const POINT& point);
    // Draws the pile's icons; false when nothing was drawn.
    void RenderPileIcons(CGameArea* pArea, int32_t surface, uint8_t fog);
};
