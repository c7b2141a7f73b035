// The container object: its record, construction, items, pile icons,
// highlight countdown, saved and network forms and debug dump; then what it
// does when pointed at, clicked, talked to, drawn, opened or hit by an
// effect.
#include "object/CGameContainer.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CGameAreaFile.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVariableHash.h"
#include "game/CItem.h"
#include "game/CSelectionGroup.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "message/CMessageHighlight.h"
#include "object/AreaObjectInput.h"
#include "object/AreaObjectOutline.h"
#include "projectile/ZvGlobals.h"
#include "app/KvUtil.h"
#include "ui/VtxCursor.h"
#include "screen/CGameScreen.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CCompiledScript.h"
#include "util/ByteOrder.h"

#include <cstring>

using platform::ReadLE16;
using platform::ReadLE16s;
using platform::ReadLE32;
using platform::WriteLE16;
using platform::WriteLE32;

namespace {

using areaobject::AddToGlobal;
using areaobject::ClearClickRecord;
using areaobject::ResetInteractionMode;
using areaobject::SetPointer;

// Byte offsets into the container's fixed-size record. The constructor reads through them and
// Marshal writes through them, so moving one changes both what is loaded and what is saved.
// Positions are stored as two little-endian 16-bit numbers and the box as four: left, top, right,
// bottom.
constexpr uint32_t kPosition = 0x20;
constexpr uint32_t kType = 0x24;
constexpr uint32_t kLockDifficulty = 0x26;
constexpr uint32_t kFlags = 0x28;
constexpr uint32_t kTrapDetectionDifficulty = 0x2C;
constexpr uint32_t kTrapRemovalDifficulty = 0x2E;
constexpr uint32_t kTrapped = 0x30;
constexpr uint32_t kTrapDetected = 0x32;
constexpr uint32_t kTrapLaunchPoint = 0x34;
constexpr uint32_t kBox = 0x38;
constexpr uint32_t kTrapScript = 0x48;
constexpr uint32_t kKeyItem = 0x78;
constexpr uint32_t kSpeakerName = 0xB4;
constexpr uint32_t kDialog = 0xB8;
// Record value A (0x56), the record name (0x58) and record value B (0x80).
constexpr std::initializer_list<areaobject::FieldRange> kKeptRanges = {{0x56, 2}, {0x58, 32}, {0x80, 4}};

// Search-map cells are 16 by 12 pixels.
constexpr int32_t kCellWidth = 16;
constexpr int32_t kCellHeight = 12;

// Fog-of-war cells are 32 by 32 pixels.
constexpr int32_t kFogCellSize = 32;

// Action ids.
constexpr int16_t kActionNone = 0;
constexpr int16_t kActionMove = 23;
constexpr int16_t kActionRemoveTrap = 28;
constexpr int16_t kActionOpenContainer = 112;
constexpr int16_t kActionCastAt = 113;
constexpr int16_t kActionDialog = 139;
constexpr int16_t kActionOpenLock = 145;
constexpr int16_t kActionForceLock = 148;

// Trigger ids.
constexpr int16_t kTriggerTrapFired = 82;
constexpr int16_t kTriggerTrapFound = 84;
constexpr int16_t kTriggerOpened = 157;

// Effect opcodes.
constexpr uint16_t kOpcodeKnock = CGameEffect::OPCODE_KNOCK;
constexpr uint16_t kOpcodeCastSpell = CGameEffect::OPCODE_CAST_SPELL;
constexpr uint16_t kOpcodeDetectTraps = CGameEffect::OPCODE_DETECTTRAPS;

// Highlight countdowns after a find and a magical unlock.
constexpr uint16_t kFoundHighlight = 204;
// Update takes one off per active turn, so a find stays lit for 204 turns and an unlock for 51.
constexpr uint16_t kUnlockHighlight = 51;

// Pointer numbers and the cursor numbers of interaction mode 2.
constexpr int32_t kPointerPlain = 0;
constexpr int32_t kPointerUse = 2;
constexpr int32_t kPointerLocked = 26;
constexpr int32_t kPointerTrap = 38;
// Compared with two different values: the pointer on show in OnClicked, and the game's targetKind
// in OnTargetingClick, where it shares a branch with kCursorTalk.
constexpr int32_t kPointerTalk = 52;
[[maybe_unused]] constexpr uint8_t kCursorForceLock = 12;
constexpr uint8_t kCursorTalk = 18;
[[maybe_unused]] constexpr uint8_t kCursorNoTarget = 20;
constexpr uint8_t kCursorThieving = 36;
[[maybe_unused]] constexpr uint8_t kCursorOther = 40;
[[maybe_unused]] constexpr uint8_t kCursorItem = 255;

// Colours in the display's colour-conversion form (red in the low byte).
constexpr COLORREF kUseColour = 0xFFFF00;
constexpr COLORREF kTargetColour = 0x00FF00;
// With red in the low byte, 0xFFFF00 is cyan, 0x00FF00 is green and 0x0000FF is red.
constexpr COLORREF kHighlightColour = 0x0000FF;

// A pile without a box lies in the search-map cell around its position.
void GivePileItsCell(uint8_t* pRecord)
{
    // One nonzero edge is enough to count as a box, and the record is then left alone. Only four
    // zero edges mean that no box was given.
    for (uint32_t n = 0; n < 4; ++n)
        if (ReadLE16(pRecord + kBox + 2 * n) != 0)
            return;
    // Integer division rounds down to the cell's corner. Position (100, 50) gives left 100 / 16 *
    // 16 = 96 and top 50 / 12 * 12 = 48, so the box becomes 96..111 by 48..59. It is written back
    // into the caller's record, where the constructor reads it again for m_box and m_pos.
    const uint16_t x = ReadLE16(pRecord + kPosition);
    const uint16_t y = ReadLE16(pRecord + kPosition + 2);
    const uint16_t left = static_cast<uint16_t>(x / kCellWidth * kCellWidth);
    const uint16_t top = static_cast<uint16_t>(y / kCellHeight * kCellHeight);
    WriteLE16(pRecord + kBox, left);
    WriteLE16(pRecord + kBox + 2, top);
    WriteLE16(pRecord + kBox + 4, static_cast<uint16_t>(left + kCellWidth - 1));
    WriteLE16(pRecord + kBox + 6, static_cast<uint16_t>(top + kCellHeight - 1));
}

// Builds a new item from one table entry; the caller owns it. The constructor's argument order
// differs from the entry's: the three usage counts at 10, 12 and 14 come first, then the extra
// value at 8. WriteItem has to keep the same offsets.
CItem* ReadItem(const uint8_t* pItem)
{
    return new CItem(CResourceName::FromField(pItem), ReadLE16s(pItem + 10), ReadLE16s(pItem + 12),
                     ReadLE16s(pItem + 14), ReadLE16(pItem + 8), ReadLE32(pItem + 16));
}

// The usage counts are written as the item keeps them: read through the
// item's abilities, an item whose resource is missing or has fewer than
// three abilities would lose its counts on every save.
void WriteItem(uint8_t* pItem, CItem& item)
{
    item.m_resRef.CopyTo(pItem);
    WriteLE16(pItem + 8, item.m_extraValue);
    WriteLE16(pItem + 10, static_cast<uint16_t>(item.m_usageCount1));
    WriteLE16(pItem + 12, static_cast<uint16_t>(item.m_usageCount2));
    WriteLE16(pItem + 14, static_cast<uint16_t>(item.m_usageCount3));
    WriteLE32(pItem + 16, item.m_flags);
}

// Indexed by container type minus one, so the order is fixed: type 2 takes entry 1, CHEST.
const char* const kTypeNames[] = {"BAG",    "CHEST",      "DRAWER",    "PILE", "TABLE",  "SHELF",
                                  "ALTAR",  "NONVISIBLE", "SPELLBOOK", "BODY", "BARREL", "CRATE"};

const char* TruthText(bool value)
{
    return value ? "TRUE" : "FALSE";
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

CGameContainer::CGameContainer(CGameArea* pArea, uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount,
                               const uint8_t* pItems, uint32_t itemCount)
    : CGameContainer()
{
    DK_ASSERT(pArea != nullptr && pRecord != nullptr);
    // A null record leaves the object as the default constructor made it. Create turns such a call
    // away before it gets here.
    if (pRecord == nullptr)
        return;
    const uint32_t firstVertex = ReadLE32(pRecord + areafile::ContainerOutline.first);
    const uint16_t vertexRun = ReadLE16(pRecord + areafile::ContainerOutline.count);
    const uint32_t firstItem = ReadLE32(pRecord + areafile::ContainerFirstItem);
    const uint32_t itemRun = ReadLE32(pRecord + areafile::ContainerItemCount);
    // The runs are compared in 64 bits: a run that wraps 16 or 32 bits must
    // not pass for one inside its table.
    DK_ASSERT(pVertices != nullptr || vertexRun == 0);
    DK_ASSERT(uint64_t(firstVertex) + vertexRun <= vertexCount);
    DK_ASSERT(pItems != nullptr || itemRun == 0);
    // In 32 bits a first item of 0xFFFFFFFF with a run of 2 would add up to 1 and seem to fit; in
    // 64 bits it is 0x100000001 and does not.
    DK_ASSERT(uint64_t(firstItem) + itemRun <= itemCount);

    m_dialogSpeakerName = ReadLE32(pRecord + kSpeakerName);
    m_dialog.SetFromField(pRecord + kDialog);
    // The type is taken from the record because m_containerType is not set yet. The cell has to be
    // filled in before ReadBox, or m_box and its pieces would come from four zeros.
    if (ReadLE16(pRecord + kType) == TYPE_PILE)
        GivePileItsCell(pRecord);
    m_box = areaobject::ReadBox(pRecord + kBox);
    SplitBoundingBox(m_box, m_boxPieces);

    m_trapScript.SetFromField(pRecord + kTrapScript);
    // The name is copied as a fixed-width field. A name that fills it has no terminating zero, so
    // later uses must bound its length.
    std::memcpy(m_scriptName, pRecord, sizeof m_scriptName);
    if (!m_trapScript.IsEmpty())
        SetScript(0, new CCompiledScript(m_trapScript));

    m_lockDifficulty = ReadLE16(pRecord + kLockDifficulty);
    m_flags = ReadLE32(pRecord + kFlags);
    m_trapDetectionDifficulty = ReadLE16(pRecord + kTrapDetectionDifficulty);
    m_trapRemovalDifficulty = ReadLE16(pRecord + kTrapRemovalDifficulty);
    m_trapped = ReadLE16(pRecord + kTrapped);
    m_trapDetected = ReadLE16(pRecord + kTrapDetected);
    m_trapLaunchPoint = {ReadLE16(pRecord + kTrapLaunchPoint), ReadLE16(pRecord + kTrapLaunchPoint + 2)};
    // These bytes are carried along without being interpreted, so that Marshal can write them back
    // unchanged.
    areaobject::CopyRanges(m_record, pRecord, kKeptRanges);
    m_keyItem.SetFromField(pRecord + kKeyItem);
    m_highlightTicks = 0;

    if (pVertices != nullptr) {
        m_outline = areaobject::ReadVertexList(pVertices, vertexCount, firstVertex, vertexRun);
        // The outline is reduced after loading, so it may hold fewer points than the record's
        // count. Marshal writes the count from m_outline for that reason.
        areaobject::ReduceOutline(m_outline);
    }
    // The range test is repeated outside the assertion: a run that leaves the table gives an empty
    // container instead of a read past the table's end.
    if (pItems != nullptr && uint64_t(firstItem) + itemRun <= itemCount)
        for (uint32_t n = 0; n < itemRun; ++n)
            m_items.Add(ReadItem(pItems + ItemEntrySize * (uint64_t(firstItem) + n)));

    // Set before IsPile and RefreshPileIcons are called, since both the position and the icons
    // depend on the container being known as a pile.
    m_containerType = ReadLE16(pRecord + kType);
    if (IsPile()) {
        // A pile sits at the middle of its box, not at the recorded position. The cell 96..111 by
        // 48..59 gives (103, 53), with halves rounded down.
        m_pos = {(ReadLE16(pRecord + kBox) + ReadLE16(pRecord + kBox + 4)) / 2,
                 (ReadLE16(pRecord + kBox + 2) + ReadLE16(pRecord + kBox + 6)) / 2};
        // Runs after the items are loaded, as the icons are picked from the item list.
        RefreshPileIcons();
    } else {
        m_pos = {ReadLE16(pRecord + kPosition), ReadLE16(pRecord + kPosition + 2)};
    }
    BuildVertexArray(m_drawOutline, m_outline);
    // strnlen stops at the field's width, so a name without a terminating zero is still read
    // correctly.
    m_typeAI.m_name = CString(m_scriptName, static_cast<int>(strnlen(m_scriptName, sizeof m_scriptName)));
}

// Makes an empty pile with no record behind it. It gets no outline, so IsOver falls back on the
// box alone and SetHighlightTimer does nothing. Icons appear once items arrive through
// OnItemsChanged.
CGameContainer::CGameContainer(CGameArea* pArea, const RECT& rect) : CGameContainer()
{
    DK_ASSERT(pArea != nullptr);
    m_containerType = TYPE_PILE;
    m_box = rect;
    SplitBoundingBox(m_box, m_boxPieces);
    m_pos = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Builds, registers and places a container from its saved record. It returns null if the area or
// record is null or if registration fails. The record is not const because a pile without a box
// has its cell written into it.
CGameContainer* CGameContainer::Create(CGameArea* pArea, uint8_t* pRecord, const uint8_t* pVertices,
                                       uint32_t vertexCount, const uint8_t* pItems, uint32_t itemCount)
{
    DK_ASSERT(pArea != nullptr && pRecord != nullptr);
    if (pArea == nullptr || pRecord == nullptr)
        return nullptr;
    auto* pContainer = static_cast<CGameContainer*>(
        areaobject::Register(new CGameContainer(pArea, pRecord, pVertices, vertexCount, pItems, itemCount)));
    if (pContainer == nullptr)
        return nullptr;
    // The position is saved first because m_pos is reset to (-1, -1) before the container joins
    // the area. AddToArea receives the real position as an argument.
    const POINT at = pContainer->m_pos;
    pContainer->m_pos = {-1, -1};
    pContainer->m_removeFlag = 0;
    pContainer->AddToArea(pArea, at, 0, LIST_BACK);
    // Unnamed containers are not entered under a name. The id used here exists only after Register
    // has succeeded, so this cannot move up.
    if (pContainer->m_scriptName[0] != '\0')
        areaobject::EnterName(pArea, pContainer->m_scriptName, pContainer->GetId());
    return pContainer;
}

// Follows the same steps as Create, but from a bare rectangle. The pile starts without items and
// is not entered in the area under a name.
CGameContainer* CGameContainer::CreateGroundPile(CGameArea* pArea, const RECT& rect)
{
    DK_ASSERT(pArea != nullptr);
    if (pArea == nullptr)
        return nullptr;
    auto* pPile = static_cast<CGameContainer*>(areaobject::Register(new CGameContainer(pArea, rect)));
    if (pPile == nullptr)
        return nullptr;
    const POINT at = pPile->m_pos;
    pPile->m_pos = {-1, -1};
    pPile->AddToArea(pArea, at, 0, LIST_BACK);
    return pPile;
}

CGameContainer::~CGameContainer()
{
    // Items still in the list belong to the container and go with it, so an item handed elsewhere
    // must be taken out of its slot first. Gaps need no test, as deleting null does nothing.
    for (int i = 0; i < m_items.GetSize(); ++i)
        delete m_items[i];
    m_items.RemoveAll();
}

void CGameContainer::SplitBoundingBox(const RECT& box, std::vector<RECT>& pieces)
{
    pieces = areaobject::SplitBoundingBox(box);
}

void CGameContainer::BuildVertexArray(std::vector<CPolygonVertex>& out, const std::vector<POINT>& outline)
{
    out = areaobject::BuildVertexArray(outline);
}

// ---------------------------------------------------------------------------
// The turn and skipped time

void CGameContainer::Update()
{
    // Checked before the inactive flag, so that an inactive container marked for removal still
    // leaves the area. The return keeps the rest of the turn from running on a container that has
    // just been taken out.
    if (m_removeFlag) {
        RemoveFromArea();
        return;
    }
    // An inactive container drops its waiting triggers, so they do not pile up and all reach the
    // script on the turn it becomes active. Its highlight countdown stands still meanwhile.
    if (m_flags & FLAG_INACTIVE) {
        ClearTriggers();
        return;
    }
    if (m_highlightTicks > 0)
        --m_highlightTicks;
    AIUpdate();
}

// Catches up on skipped turns. It returns FALSE only when a pile has ended up empty and is marked
// for removal; the next Update then takes it out of the area.
BOOL CGameContainer::SkipTime(int32_t ticks)
{
    // The comparison keeps the unsigned counter from wrapping. With 204 left, skipping 50 leaves
    // 154 and skipping 300 leaves 0.
    m_highlightTicks = ticks < m_highlightTicks ? static_cast<uint16_t>(m_highlightTicks - ticks) : 0;
    // Only piles lose their items, and only when more than PileExpiryTicks pass in one call;
    // exactly that many still keeps them. Shorter skips are not added up.
    if (ticks <= PileExpiryTicks || !IsPile())
        return TRUE;
    // Walks from the end so that RemoveAt shifts only slots already visited. Items with flag bit
    // 0x1 survive, while null slots are dropped along with the expired items.
    for (int i = m_items.GetSize() - 1; i >= 0; --i) {
        CItem* pItem = m_items[i];
        if (pItem != nullptr && (pItem->GetItemFlags() & 0x1))
            continue;
        m_items.RemoveAt(i);
        delete pItem;
    }
    RefreshPileIcons();
    if (m_items.GetSize() != 0)
        return TRUE;
    m_removeFlag = 1;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Items

CItem* CGameContainer::GetItem(int16_t slot) const
{
    DK_ASSERT(slot >= 0);
    // Null has two meanings for the caller: the slot lies outside the list, or it is a gap inside
    // it.
    if (slot < 0 || slot >= m_items.GetSize())
        return nullptr;
    return m_items[slot];
}

// Takes over the item unless the slot is negative: if PutItem refuses it, it is deleted here. With
// a negative slot nothing happens and the item stays with the caller.
void CGameContainer::SetItem(int16_t slot, CItem* item)
{
    DK_ASSERT(slot >= 0);
    if (slot < 0)
        return;
    if (!PutItem(slot, item))
        delete item;
    OnItemsChanged(slot);
}

// Stores the item without refreshing icons or telling anyone; after one or more calls the caller
// has to run OnItemsChanged. On FALSE the item still belongs to the caller.
BOOL CGameContainer::PutItem(int16_t slot, CItem* item)
{
    if (slot < 0)
        return FALSE;
    if (slot < m_items.GetSize()) {
        // The pointer that was in the slot is overwritten, not deleted. Whoever calls this must
        // have dealt with the old item already.
        m_items[slot] = item;
        return TRUE;
    }
    // The item count and the slot numbers are 16-bit.
    if (m_items.GetSize() >= MaxItemCount)
        return FALSE;
    // A slot past the end means append, not a position. Slot 9 in a list of three items puts the
    // new one in slot 3.
    m_items.Add(item);
    return TRUE;
}

// Each refresh walks the whole list: a change of many slots refreshes once.
void CGameContainer::OnItemsChanged(int16_t slot)
{
    RefreshPileIcons();
    // The current screen may be of another kind, in which case the cast gives null and there is no
    // slot to redraw.
    if (g_pKelvorDravek != nullptr)
        if (auto* pScreen = dynamic_cast<CGameScreen*>(g_pKelvorDravek->GetCurrentScreen()))
            pScreen->InvalidateItemSlot(m_id, slot);
    // During a network session each change sends a message about the container's contents, so
    // several changes are best made through PutItem and followed by a single call here.
    if (g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive())
        PostGameMessage(new CMessageContainerContents(this, m_id, m_id));
}

// Closes the gaps that emptied slots leave. Items after a gap move to lower slots, so slot numbers
// held elsewhere no longer fit afterwards. The walk runs backwards so that a removal does not skip
// a neighbour, and slot -1 reports a change of no particular slot.
void CGameContainer::CompactItems()
{
    for (int i = m_items.GetSize() - 1; i >= 0; --i)
        if (m_items[i] == nullptr)
            m_items.RemoveAt(i);
    OnItemsChanged(-1);
}

// Does not touch m_items itself; it posts a message that carries the item, slot and compact flag.
// On TRUE the item has left the caller's hands and must not be used again. On FALSE nothing was
// posted and the caller still owns it.
BOOL CGameContainer::PlaceItem(CItem* item, uint8_t compact, int16_t slot)
{
    DK_ASSERT(item != nullptr && slot >= 0);
    if (item == nullptr || slot < 0)
        return FALSE;
    PostGameMessage(new CMessageContainerItems(slot, compact, item, m_id, m_id));
    if (CVtxGame* pGame = Game())
        pGame->AddDisposableItem(item);
    else
        delete item;
    return TRUE;
}

// Slots keep their names between calls; an icon's resource is only changed
// when its item's ground icon differs from what the slot shows.
void CGameContainer::RefreshPileIcons()
{
    if (!IsPile())
        return;
    // m_iconCount counts filled icon slots, not items. It advances only for an item that has a
    // usable ground icon, so the first PileIconCount such items are shown, without holes between
    // them.
    m_iconCount = 0;
    for (int i = 0; i < m_items.GetSize() && m_iconCount < PileIconCount; ++i) {
        CItem* pItem = m_items[i];
        if (pItem == nullptr)
            continue;
        CCellImage& icon = m_pileIcons[m_iconCount];
        // SetResource gives up the slot's resource, clears it for an empty or
        // unknown name and requests the new one.
        icon.SetResource(pItem->GetGroundIcon());
        // The count is not raised here, so the next item reuses this slot and an item without an
        // icon takes no room from the others.
        if (icon.GetResourceName().IsEmpty())
            continue;
        icon.SetSequence(0);
        icon.SetFrame(0);
        ++m_iconCount;
    }
    // A second pass is needed because the icon loop stops once the slots are full, and a kept item
    // may lie beyond that point.
    m_holdsKeptItem = FALSE;
    for (int i = 0; i < m_items.GetSize(); ++i)
        if (m_items[i] != nullptr && (m_items[i]->GetItemFlags() & 0x1))
            m_holdsKeptItem = TRUE;
}

// Does nothing for a container without an outline, since the highlight is drawn along it.
void CGameContainer::SetHighlightTimer(uint16_t ticks)
{
    if (m_outline.empty())
        return;
    // Both the old and the new countdown are passed on, so this has to come before the assignment.
    SendHighlightChange(m_id, m_highlightTicks, ticks);
    m_highlightTicks = ticks;
}

// ---------------------------------------------------------------------------
// Saved and network forms

void CGameContainer::Marshal(areafile::CAreaObjectRecord& out)
{
    out.objectType = TYPE_CONTAINER;
    // Starting from zeros gives defined bytes to every field not written below. Among them are the
    // first-vertex and first-item indices, which depend on where the lists end up in a larger
    // table.
    out.record.assign(RecordSize, 0);
    uint8_t* pRecord = out.record.data();
    std::memcpy(pRecord, m_scriptName, sizeof m_scriptName);
    WriteLE16(pRecord + kPosition, static_cast<uint16_t>(m_pos.x));
    WriteLE16(pRecord + kPosition + 2, static_cast<uint16_t>(m_pos.y));
    WriteLE16(pRecord + kType, m_containerType);
    WriteLE16(pRecord + kLockDifficulty, m_lockDifficulty);
    WriteLE32(pRecord + kFlags, m_flags);
    WriteLE16(pRecord + kTrapDetectionDifficulty, m_trapDetectionDifficulty);
    WriteLE16(pRecord + kTrapRemovalDifficulty, m_trapRemovalDifficulty);
    WriteLE16(pRecord + kTrapped, m_trapped);
    WriteLE16(pRecord + kTrapDetected, m_trapDetected);
    WriteLE16(pRecord + kTrapLaunchPoint, static_cast<uint16_t>(m_trapLaunchPoint.x));
    WriteLE16(pRecord + kTrapLaunchPoint + 2, static_cast<uint16_t>(m_trapLaunchPoint.y));
    areaobject::WriteBox(pRecord + kBox, m_box);
    m_trapScript.CopyTo(pRecord + kTrapScript);
    areaobject::CopyRanges(pRecord, m_record, kKeptRanges);
    m_keyItem.CopyTo(pRecord + kKeyItem);
    WriteLE32(pRecord + kSpeakerName, m_dialogSpeakerName);
    m_dialog.CopyTo(pRecord + kDialog);
    // Taken from the outline as it stands now, so that it matches the vertex list written on the
    // next line.
    WriteLE16(pRecord + areafile::ContainerOutline.count, static_cast<uint16_t>(m_outline.size()));
    out.vertexLists = {areaobject::WriteVertexList(m_outline)};
    out.items.clear();
    // Gaps are left out, so items after a gap come back in lower slots when the record is loaded.
    for (int i = 0; i < m_items.GetSize(); ++i) {
        if (m_items[i] == nullptr)
            continue;
        // The offset is noted before the resize because growing the vector may move its storage; a
        // pointer taken earlier could dangle.
        const size_t at = out.items.size();
        out.items.resize(at + ItemEntrySize);
        WriteItem(&out.items[at], *m_items[i]);
    }
    // Derived from the bytes written, not from m_items.GetSize(), which would count the gaps as
    // well.
    WriteLE32(pRecord + areafile::ContainerItemCount, static_cast<uint32_t>(out.items.size() / ItemEntrySize));
}

// Packs the container into one block: a length byte and the area's name, the vertex and item
// counts as 16-bit numbers, the record, the vertices, then the items. The block is allocated with
// new[] and passes to the caller. Without an area the outputs are null and 0.
void CGameContainer::MarshalForNetwork(uint8_t** ppData, uint32_t* pSize)
{
    DK_ASSERT(ppData != nullptr && pSize != nullptr);
    if (ppData == nullptr || pSize == nullptr)
        return;
    *ppData = nullptr;
    *pSize = 0;
    if (m_pArea == nullptr)
        return;
    areafile::CAreaObjectRecord record;
    Marshal(record);
    // In this block the lists follow the record directly, so both runs start at index 0.
    WriteLE32(record.record.data() + areafile::ContainerOutline.first, 0);
    WriteLE32(record.record.data() + areafile::ContainerFirstItem, 0);
    const CString sArea = m_pArea->resourceName.GetString();
    const uint32_t n = static_cast<uint32_t>(sArea.GetLength());
    const std::vector<uint8_t>& vertices = record.vertexLists.front();
    const uint32_t v = static_cast<uint32_t>(vertices.size() / 4);
    const uint32_t m = static_cast<uint32_t>(record.items.size() / ItemEntrySize);
    // Counts the filled slots separately to check that Marshal wrote one entry for each of them.
    uint32_t counted = 0;
    for (int i = 0; i < m_items.GetSize(); ++i)
        if (m_items[i] != nullptr)
            ++counted;
    DK_ASSERT(counted == m);
    // For a six-letter area name, four vertices and two items this is 1 + 6 + 4 + RecordSize + 16
    // + 2 * ItemEntrySize. Each term matches one advance of p below, and a new field has to be
    // added in both places.
    const uint32_t size = 1 + n + 4 + RecordSize + 4 * v + ItemEntrySize * m;
    auto* pData = new uint8_t[size];
    uint8_t* p = pData;
    *p++ = static_cast<uint8_t>(n);
    std::memcpy(p, static_cast<LPCSTR>(sArea), n);
    p += n;
    WriteLE16(p, static_cast<uint16_t>(v));
    WriteLE16(p + 2, static_cast<uint16_t>(m));
    p += 4;
    std::memcpy(p, record.record.data(), RecordSize);
    p += RecordSize;
    if (!vertices.empty())
        std::memcpy(p, vertices.data(), vertices.size());
    p += vertices.size();
    if (!record.items.empty())
        std::memcpy(p, record.items.data(), record.items.size());
    p += record.items.size();
    DK_ASSERT(static_cast<uint32_t>(p - pData) == size);
    *ppData = pData;
    *pSize = size;
}

// ---------------------------------------------------------------------------
// Debug dump

void CGameContainer::DebugDump(const CString& text, BOOL toScreen)
{
    DK_ASSERT(m_containerType >= 1 && m_containerType <= 12);
    // The range is tested again outside the assertion, since any other type would index past the
    // name table. Such a type is shown as an empty string.
    const char* szType = (m_containerType >= 1 && m_containerType <= 12) ? kTypeNames[m_containerType - 1] : "";
    // Eight characters plus a zero: a resource name that uses all eight still ends properly. The
    // other two name buffers follow the same rule.
    char area[9] = {};
    if (m_pArea != nullptr)
        m_pArea->resourceName.CopyTo(reinterpret_cast<uint8_t*>(area));
    char keyItem[9] = {};
    m_keyItem.CopyTo(reinterpret_cast<uint8_t*>(keyItem));
    char trapScript[9] = {};
    m_trapScript.CopyTo(reinterpret_cast<uint8_t*>(trapScript));
    const bool locked = (m_flags & FLAG_LOCKED) != 0;
    const bool resetTrap = (m_flags & FLAG_RESET_TRAP) != 0;

    // Each line as the log has it; the display takes the same lines without
    // their surrounding line ends, except the two that keep theirs.
    struct Line {
        CString text;
        bool keepEnds;
    };
    std::vector<Line> lines;
    // The line is copied into the list, which is why s can be formatted anew for each entry.
    auto add = [&lines](const CString& line, bool keepEnds = false) { lines.push_back({line, keepEnds}); };
    CString s;
    add("\nDEBUG DUMP: CGameContainer\n");
    add(text, true);
    s.Format("\nCurrent Area: %.*s\n", 8, area);
    add(s);
    s.Format("Current Position: x=%d y=%d\n", static_cast<int>(m_pos.x), static_cast<int>(m_pos.y));
    add(s);
    s.Format("Container Type: %s\n", szType);
    add(s);
    s.Format("Locked: %s\n", TruthText(locked));
    add(s, true);
    s.Format("Lock Difficulty: %d%%\n", static_cast<int>(m_lockDifficulty));
    add(s, true);
    s.Format("Key Type: %.*s\n", 8, keyItem);
    add(s);
    s.Format("Trapped: %s\n", TruthText(m_trapped != 0));
    add(s);
    s.Format("Trap Detected: %s\n", TruthText(m_trapDetected != 0));
    add(s);
    s.Format("Reset Trap: %s\n", TruthText(resetTrap));
    add(s);
    s.Format("Trap Detection Difficulty: %d%%\n", static_cast<int>(m_trapDetectionDifficulty));
    add(s);
    s.Format("Trap Removal Difficulty: %d%%\n", static_cast<int>(m_trapRemovalDifficulty));
    add(s);
    s.Format("Trap Script: %.*s\n", 8, trapScript);
    add(s);
    s.Format("Trap Launching Point: x=%d y=%d\n", static_cast<int>(m_trapLaunchPoint.x),
             static_cast<int>(m_trapLaunchPoint.y));
    add(s);
    add("Contents:\n");
    for (int i = 0; i < m_items.GetSize(); ++i) {
        CItem* pItem = m_items[i];
        if (pItem == nullptr)
            continue;
        char name[9] = {};
        pItem->m_resRef.CopyTo(reinterpret_cast<uint8_t*>(name));
        // The usage counts go through uint16_t, so a negative count is shown as a large positive
        // number: -1 appears as 65535.
        s.Format((pItem->m_flags & 0x1) ? "    %.*s, %d, %d, %d, IDENTIFIED\n" : "    %.*s, %d, %d, %d\n", 8, name,
                 static_cast<int>(static_cast<uint16_t>(pItem->GetUsageCount(0))),
                 static_cast<int>(static_cast<uint16_t>(pItem->GetUsageCount(1))),
                 static_cast<int>(static_cast<uint16_t>(pItem->GetUsageCount(2))));
        add(s, true);
    }

    // The log is written and flushed before the display is touched, so the dump is kept even when
    // there is no world screen.
    CFile& log = GetLogFile();
    for (const Line& line : lines)
        WriteToLogFile(log, line.text);
    WriteToLogFile(log, "\n");
    FlushLogFile(log);

    if (!toScreen || WorldScreen() == nullptr)
        return;
    for (const Line& line : lines) {
        CString shown = line.text;
        if (!line.keepEnds) {
            shown.TrimLeft('\n');
            shown.TrimRight('\n');
        }
        WorldScreen()->DisplayDialogTextDefault(CString(), shown, -1, 0);
    }
}

// ---------------------------------------------------------------------------
// Pointer and clicks

BOOL CGameContainer::IsOver(const POINT& point)
{
    // The cheap tests come first and the polygon test last. Apart from the point itself, the
    // container must be active and the group's leader must be a party member.
    if (m_flags & FLAG_INACTIVE)
        return FALSE;
    if (point.x < m_box.left || point.x >= m_box.right || point.y < m_box.top || point.y >= m_box.bottom)
        return FALSE;
    if (IsPile()) {
        // Looks for a real item rather than at the list's size, because a list made only of gaps
        // has nothing to pick up.
        bool holdsItem = false;
        for (int i = 0; i < m_items.GetSize() && !holdsItem; ++i)
            holdsItem = m_items[i] != nullptr;
        if (!holdsItem)
            return FALSE;
    }
    CVtxGame* pGame = Game();
    if (pGame == nullptr || !pGame->GetSelectionGroup()->IsLeaderPartyMember())
        return FALSE;
    // Without an outline the box alone decides, and the point has already passed that test.
    if (m_outline.empty())
        return TRUE;
    return IsPointInPolygon(m_outline.data(), static_cast<uint16_t>(m_outline.size()), point);
}

// A mode or cursor number the container does not list shows the base
// pointer.
void CGameContainer::SetCursor(int32_t areaUpdateCount)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    switch (pGame->interactionMode) {
    case 0:
        SetPointer(pGame->GetSelectionGroup()->IsEmpty() ? kPointerPlain : kPointerUse);
        return;
    case 2:
        SetTargetingCursor();
        return;
    default:
        CGameObject::SetCursor(areaUpdateCount);
        return;
    }
}

// Called from SetCursor once the game is known to exist, which is why Game() is used here without
// a test. The choices mirror those in OnTargetingClick, so a pointer promises what a click will
// do.
void CGameContainer::SetTargetingCursor()
{
    CVtxGame& game = *Game();
    const bool locked = (m_flags & FLAG_LOCKED) != 0;
    switch (game.targetKind) {
    case kCursorForceLock:
        if (locked)
            SetPointer(kCursorForceLock);
        else
            CGameObject::SetCursor(0);
        return;
    case kCursorNoTarget:
        SetPointer(kCursorNoTarget);
        if (CVtxCursor* pCursor = Cursor())
            pCursor->SetDimmed(true);
        return;
    case kCursorThieving:
        // A known trap comes before the lock, so a container with both shows the trap pointer
        // first. An undetected trap gives no sign of itself: the pointer is that of the lock, or
        // the base one.
        if (m_trapped && m_trapDetected)
            SetPointer(kPointerTrap);
        else if (locked)
            SetPointer(kPointerLocked);
        else
            CGameObject::SetCursor(0);
        return;
    default:
        CGameObject::SetCursor(0);
        return;
    }
}

// A mode or cursor number the container does not list passes the click on.
void CGameContainer::OnClicked(const POINT& point)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || (m_flags & FLAG_INACTIVE)) {
        CGameObject::OnClicked(point);
        return;
    }
    CVtxGame& game = *pGame;
    // An empty pile has nothing to open, so the click is treated as one on the ground beneath it.
    if (IsPile() && m_items.GetSize() == 0) {
        ClearClickRecord(game);
        CGameObject::OnClicked(point);
        return;
    }
    CSelectionGroup& group = *game.GetSelectionGroup();
    if (group.GetLeaderId() != -1 && m_pArea != nullptr)
        m_pArea->SetSelectedRunMode();
    switch (game.interactionMode) {
    case 0: {
        CVtxCursor* pCursor = Cursor();
        // Talking depends on the pointer on show at the moment of the click, so this has to be
        // read before anything changes the cursor. HasDialog is tested as well because
        // GetDialogAction leaves the action unfilled without a dialogue.
        if (pCursor != nullptr && pCursor->m_nCurrentPointer == kPointerTalk && HasDialog()) {
            CScriptAction talk;
            GetDialogAction(talk);
            group.AddAction(CScriptAction(kActionMove, m_pos, 0, 0), TRUE, &talk);
            return;
        }
        ClearClickRecord(game);
        if (group.IsEmpty())
            return;
        // Both go to the front of the queues: the first member walks up to
        // the container and then opens it.
        CScriptAction open(kActionOpenContainer, m_id);
        // Queued before the walk on purpose: the later of two insertions at the front ends up
        // ahead, so the walk runs first.
        group.AddAction(CScriptAction(), TRUE, &open);
        CScriptAction walk(kActionMove, m_pos, 0, 0);
        group.AddAction(CScriptAction(), FALSE, &walk);
        return;
    }
    case 2:
        ClearClickRecord(game);
        OnTargetingClick(point);
        return;
    default:
        ClearClickRecord(game);
        CGameObject::OnClicked(point);
        return;
    }
}

// Handles clicks in interaction mode 2. OnClicked has already tested the game pointer and the
// inactive flag. The two lock and trap tools reset the interaction mode once their action is
// queued; clicks they cannot use go on to the base class with the mode unchanged.
void CGameContainer::OnTargetingClick(const POINT& point)
{
    CVtxGame& game = *Game();
    CSelectionGroup& group = *game.GetSelectionGroup();
    const bool locked = (m_flags & FLAG_LOCKED) != 0;
    switch (game.targetKind) {
    case kCursorTalk:
    case kPointerTalk: {
        CScriptAction first;
        // With a dialogue the pending record is filled before the action is queued. Without one
        // the group only walks over and the one-sided global is changed instead.
        if (HasDialog()) {
            FillPendingDialog(10);
            first = CScriptAction(kActionDialog, m_typeAI, 0, 0, 0);
        } else {
            first = CScriptAction(kActionMove, m_pos, 0, 0);
            AddToGlobal("DIALOG_ONE_SIDED");
        }
        group.AddAction(CScriptAction(kActionNone, POINT{-1, -1}, 0, 0), TRUE, &first);
        return;
    }
    case kCursorForceLock:
        if (!locked) {
            CGameObject::OnClicked(point);
            return;
        }
        group.AddAction(CScriptAction(kActionForceLock, m_typeAI, 0, 0, 0), TRUE, nullptr);
        ResetInteractionMode(game);
        return;
    case kCursorThieving:
        // The order matches the thieving pointer: with a detected trap and a lock, the first click
        // removes the trap and a later one opens the lock.
        if (m_trapped && m_trapDetected)
            group.AddAction(CScriptAction(kActionRemoveTrap, m_typeAI, 0, 0, 0), TRUE, nullptr);
        else if (locked)
            group.AddAction(CScriptAction(kActionOpenLock, m_typeAI, 0, 0, 0), TRUE, nullptr);
        else {
            CGameObject::OnClicked(point);
            return;
        }
        ResetInteractionMode(game);
        return;
    // The click is swallowed: no action is queued, nothing is passed on and the mode stays as it
    // is.
    case kCursorNoTarget:
        return;
    default:
        CGameObject::OnClicked(point);
        return;
    }
}

// ---------------------------------------------------------------------------
// Dialogue

void CGameContainer::FillPendingDialog(int32_t startKind)
{
    // The world screen holds a single pending record, so a second call overwrites the first.
    // Without a world screen only the global below is changed.
    if (WorldScreen() != nullptr) {
        CPendingDialogRecord& record = WorldScreen()->m_pendingDialog;
        record.m_speakerName = m_dialogSpeakerName;
        record.m_objectId = m_id;
        record.m_position = m_pos;
        record.m_selector = m_typeAI;
        record.m_dialog = m_dialog;
        record.m_startKind = startKind;
        record.m_value = 5;
    }
    AddToGlobal("DIALOG_WITH_DOORS");
}

// Fills out only when there is a dialogue; otherwise it is left untouched. The result is 0 either
// way, so callers have to ask HasDialog themselves.
int32_t CGameContainer::GetDialogAction(CScriptAction& out)
{
    if (HasDialog()) {
        FillPendingDialog(15);
        out = CScriptAction(kActionDialog, m_typeAI, 0, 0, 0);
    }
    return 0;
}

int16_t CGameContainer::StartDialog(CGameSprite* object)
{
    // Only the game's character number 0 may start the talk, and only if it is a creature; anyone
    // else gets ACTION_ERROR.
    CVtxGame* pGame = Game();
    if (pGame == nullptr || object == nullptr || object->GetObjectType() != TYPE_CREATURE ||
        object->GetId() != pGame->GetCharacterId(0))
        return ACTION_ERROR;
    POINT at;
    object->GetPosition(at);
    // The distance is measured in search-map cells, with the larger of the two axes counting.
    // Squares are compared with 150, so 12 cells (144) are near enough and 13 (169) are not. A
    // creature at x 400 is in column 25; a container at x 200 is in column 12, which is 13 cells
    // away and refused.
    const POINT creatureCell = {at.x / kCellWidth, at.y / kCellHeight};
    const POINT ownCell = {m_pos.x / kCellWidth, m_pos.y / kCellHeight};
    const int64_t cells = GetChebyshevDistance(creatureCell, ownCell);
    if (cells * cells > 150)
        return ACTION_ERROR;
    // Either the speaker or the dialogue suffices here.
    if (m_dialogSpeakerName == static_cast<DWORD>(-1) && m_dialog.IsEmpty())
        return ACTION_ERROR;
    FillPendingDialog(15);
    CScriptAction talk(kActionDialog, m_typeAI, 0, 0, 0);
    pGame->GetSelectionGroup()->AddAction(CScriptAction(kActionNone, POINT{-1, -1}, 0, 0), TRUE, &talk);
    return ACTION_DONE;
}

// ---------------------------------------------------------------------------
// Effects and opening

void CGameContainer::SendStatus()
{
    PostGameMessage(new CMessageContainerStatus(m_flags, m_trapDetected, m_trapped, m_id, m_id));
}

// Takes over the effect and deletes it at the end. Cases must therefore leave by break, not
// return, once the null test is passed. The status message goes out once, and only if the lock or
// trap state was set here.
void CGameContainer::AddEffect(CGameEffect* effect, uint8_t /*listKind*/, uint8_t /*noSave*/)
{
    if (effect == nullptr)
        return;
    bool changed = false;
    switch (effect->opcode) {
    case kOpcodeKnock: {
        // A lock difficulty of 100 or more resists the effect entirely, without a sound or a
        // highlight.
        if (m_lockDifficulty >= 100)
            break;
        CGameObject* pSource = nullptr;
        const bool held = g_pObjectRegistry != nullptr &&
                          g_pObjectRegistry->GetShareFast(effect->sourceId, &pSource) == CGameObjectRegistry::kDone;
        // The source object may be used only while the share is held, so this test has to run
        // before the release. If the share is not granted, the unlock goes ahead.
        const bool fails = held && IsAreaGroupAr0900(pSource);
        if (held)
            g_pObjectRegistry->ReleaseShareFast(effect->sourceId);
        if (fails) {
            if (g_pKelvorDravek != nullptr)
                g_pKelvorDravek->m_cMessageQueue.AddMessage(
                    new CMessagePlaySound(CResourceName("MAGIC02"), effect->sourceId, m_id), 1);
            break;
        }
        SetFlags(m_flags & ~FLAG_LOCKED);
        SetHighlightTimer(kUnlockHighlight);
        changed = true;
        break;
    }
    case kOpcodeDetectTraps:
        if (!m_trapped)
            break;
        // A detection difficulty of 100 or more keeps the trap hidden from this effect. The
        // trigger and status change belong to the first find only.
        if (!m_trapDetected && m_trapDetectionDifficulty < 100) {
            PostGameMessage(new CMessageAddTrigger(CScriptTrigger(kTriggerTrapFound, m_typeAI, 0), m_id, m_id));
            SetTrapDetected(1);
            changed = true;
        }
        // Outside the block above, so a trap found earlier lights up again each time.
        if (m_trapDetected)
            SetHighlightTimer(kFoundHighlight);
        break;
    case kOpcodeCastSpell: {
        // The source casts the effect's spell at the container.
        CScriptAction cast(kActionCastAt, m_typeAI, effect->param1, 0, 0);
        cast.m_string1 = effect->resource.GetString();
        PostGameMessage(new CMessageAddAction(cast, m_id, effect->sourceId));
        break;
    }
    default:
        break;
    }
    if (changed)
        SendStatus();
    delete effect;
}

// A trapped container reports the sprung trap instead of the opening, never both in one call.
// Unless the trap resets itself it is then disarmed, so the next opening adds the opened trigger.
void CGameContainer::OnOpened(const CAIObjectType& opener)
{
    if (!m_trapped) {
        AddTrigger(CScriptTrigger(kTriggerOpened, opener, 0));
        return;
    }
    AddTrigger(CScriptTrigger(kTriggerTrapFired, opener, 0));
    if (!(m_flags & FLAG_RESET_TRAP)) {
        SetTrapped(0);
        SendStatus();
    }
}

// ---------------------------------------------------------------------------
// Drawing

void CGameContainer::Render(CGameArea* pArea, CDisplayMode* pMode, int32_t surface)
{
    if (m_flags & FLAG_INACTIVE)
        return;
    DK_ASSERT(pArea != nullptr && pMode != nullptr);
    if (pArea == nullptr || pMode == nullptr)
        return;
    // The container's own position decides its fog cell: x 100 falls in column 100 / 32 = 3. A
    // large container is therefore judged by that one point.
    const uint8_t fog = pArea->visibility.GetCell(m_pos.x / kFogCellSize, m_pos.y / kFogCellSize);
    const bool explored = (fog & CVisibility::ExploredBit) != 0;
    CVtxGame* pGame = Game();
    bool drawn = false;
    if (!IsPile()) {
        if (pArea->hoverObjectId == m_id && explored && pGame != nullptr) {
            const bool locked = (m_flags & FLAG_LOCKED) != 0;
            // Zero stands for no outline. It stays so when the container is hovered over but the
            // current mode offers nothing to do with it.
            COLORREF colour = 0;
            if (pGame->interactionMode == 0 && !pGame->GetSelectionGroup()->IsEmpty())
                colour = kUseColour;
            else if (pGame->interactionMode == 2 && pGame->targetKind == kCursorThieving &&
                     ((m_trapped && m_trapDetected) || locked))
                colour = kTargetColour;
            else if (pGame->interactionMode == 2 && pGame->targetKind == kCursorForceLock && locked)
                colour = kTargetColour;
            if (colour != 0) {
                DrawOutline(pArea, pMode, surface, colour);
                drawn = true;
            }
        }
    } else if (m_iconCount > 0 && explored) {
        RenderPileIcons(pArea, surface, fog);
    }
    // The countdown outline gives way to a hover outline drawn this turn, so the two colours do
    // not overdraw each other. Unlike the hover outline, it does not depend on the cell being
    // explored.
    if (!drawn && m_highlightTicks >= 1)
        DrawOutline(pArea, pMode, surface, kHighlightColour);
}

// The icons are stacked on one hot spot: the common origin is the largest
// hot-spot offset and the extent grows to cover every icon around it.
void CGameContainer::RenderPileIcons(CGameArea* pArea, int32_t surface, uint8_t fog)
{
    POINT origin = {0, 0};
    SIZE extent = {0, 0};
    for (int i = m_iconCount - 1; i >= 0; --i) {
        POINT hotSpot = {0, 0};
        SIZE size = {0, 0};
        m_pileIcons[i].GetFrameCenter(hotSpot, FALSE);
        m_pileIcons[i].GetFrameSize(size, FALSE);
        if (hotSpot.x > origin.x) {
            extent.cx += hotSpot.x - origin.x;
            origin.x = hotSpot.x;
        }
        if (size.cx > extent.cx)
            extent.cx = size.cx;
        if (hotSpot.y > origin.y) {
            extent.cy += hotSpot.y - origin.y;
            origin.y = hotSpot.y;
        }
        if (size.cy > extent.cy)
            extent.cy = size.cy;
    }
    const POINT base = {m_pos.x, m_pos.y + pArea->GetHeightOffset(m_pos, 0)};
    const RECT world = {base.x - origin.x, base.y - origin.y + m_height, base.x - origin.x + extent.cx,
                        base.y - origin.y + m_height + extent.cy};
    CVantorix& view = pArea->viewport;
    const RECT visible = view.GetWorldViewRect();
    // Rectangles that merely touch at an edge count as outside. Leaving here spares the
    // back-buffer work for piles off the screen.
    if (world.right <= visible.left || visible.right <= world.left || world.bottom <= visible.top ||
        visible.bottom <= world.top)
        return;
    CVtxGame* pGame = Game();
    const bool hovered = pArea->hoverObjectId == m_id;
    // Under the pointer the icons take the highlight colour in place of the area's light,
    // whichever mode the game is in. The shadow setting asks for more: a selected group and mode
    // 0.
    const COLORREF tint = hovered ? kUseColour : pArea->GetLightColor(POINT{base.x, base.y + m_height}, 0);
    const bool useLook = hovered && pGame != nullptr && !pGame->GetSelectionGroup()->IsEmpty() &&
                         pGame->interactionMode == 0;
    const RECT local = {0, 0, extent.cx, extent.cy};
    // Leaving here is possible only before the buffer is locked. From this point on, every path
    // has to reach UnlockBackBuffer.
    if (!view.DrawCell(local, 2, surface, base, origin) || !view.LockBackBuffer(local))
        return;
    // Drawn from the last icon to the first, so the pile's first item ends up on top.
    for (int i = m_iconCount - 1; i >= 0; --i) {
        CCellImage& icon = m_pileIcons[i];
        icon.SetDrawShadow(useLook ? 1 : 0);
        icon.m_imageState.SetTintColor(tint);
        view.RenderIntoBackBuffer(&icon, origin.x, origin.y, 0x30000, 0);
    }
    view.DrawPolygon(m_pos.x, m_pos.y, 0, origin, world, m_holdsKeptItem, 0);
    // An explored cell with no viewer bit set is remembered but not seen at present. Only then is
    // the rectangle passed to UnlockBackBuffer; otherwise it gets null.
    const bool fogged = !(fog & CVisibility::ViewerBits);
    view.UnlockBackBuffer(fogged ? &local : nullptr, POINT{0, 0});
    view.DrawSurface(surface, local, base.x, base.y, origin.x, origin.y, 1);
}

void CGameContainer::DrawOutline(CGameArea* pArea, CDisplayMode* pMode, int32_t surface, COLORREF colour)
{
    DK_ASSERT(pArea != nullptr && pMode != nullptr);
    if (pArea == nullptr || pMode == nullptr)
        return;
    areaobject::DrawOutlinePieces(pArea, surface, m_boxPieces, m_drawOutline, colour);
}
