// The door: its record, its two states with their tiles and blocked cells,
// the lock and key checks, the trap, its sounds and the messages that let
// other machines follow it.
#include "object/CGameDoor.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CGameAreaFile.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSelectionGroup.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "message/CMessageHighlight.h"
#include "object/AreaObjectInput.h"
#include "object/AreaObjectOutline.h"
#include "projectile/ZvGlobals.h"
#include "screen/CGameScreen.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CCompiledScript.h"
#include "script/CScriptAction.h"
#include "ui/VtxCursor.h"
#include "util/ByteOrder.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using platform::ReadLE16;
using platform::ReadLE32;
using platform::WriteLE16;
using platform::WriteLE32;

namespace {

using areaobject::AddToGlobal;
using areaobject::ClearClickRecord;
using areaobject::ResetInteractionMode;
using areaobject::SetPointer;

// The constructor reads and Marshal writes through these same offsets, so a changed offset moves
// both sides together.
constexpr uint32_t kTileName = 32;
constexpr uint32_t kFlags = 40;
constexpr uint32_t kClosedBox = 56;
constexpr uint32_t kOpenBox = 64;
constexpr uint32_t kDoorStrength = 84;
constexpr uint32_t kKept16 = 86;
constexpr uint32_t kOpenSound = 88;
constexpr uint32_t kCloseSound = 96;
constexpr uint32_t kPointer = 104;
// Six 16-bit words fill bytes 108 to 119, right up to the key item at 120; TrapWord numbers them 0
// to 5.
constexpr uint32_t kTrapWords = 108;    // detection, removal, trapped, detected, launch x, launch y
constexpr uint32_t kKeyItem = 120;
constexpr uint32_t kTrapScript = 128;
constexpr uint32_t kKept32 = 136;
constexpr uint32_t kLockDifficulty = 140;
// Two points of two 16-bit words each: the first at bytes 144 and 146, the second at 148 and 150.
constexpr uint32_t kUsePoints = 144;
constexpr uint32_t kSpeakerName = 180;
constexpr uint32_t kDialog = 184;
// The record holds this bit in the opposite sense to m_flags. Flipping it with the same XOR on
// reading and on writing brings back the original value.
constexpr uint32_t kFileClosedBit = 0x1;

// The door sound's channel and its sound message's bytes.
constexpr int kDoorSoundChannel = 5;

// Talk-table strings shown over a locked door.
constexpr DWORD kKeyMissingText = 19309;
constexpr DWORD kNoKeyText = 43166;
constexpr DWORD kLockedTextColour = 0xFFFFFF;

// Triggers the door raises on itself.
constexpr int16_t kTriggerOpenedTrapped = 82;
// A trapped door raises 82 or 83 in place of 157 or 158, so a script waiting for the plain pair
// hears nothing while the trap is set.
constexpr int16_t kTriggerClosedTrapped = 83;
constexpr int16_t kTriggerOpened = 157;
constexpr int16_t kTriggerClosed = 158;
constexpr int16_t kTriggerLocked = 175;

// The bottom centre of a box held with right and bottom one past, from the
// record's inclusive values.
POINT ReferencePoint(const RECT& box)
{
    // With a held box of left 100, right 140 and bottom 60, the last column is 139 and the last
    // row 59, giving x = (100 + 139) >> 1 = 119 and y = 59.
    return POINT{(box.left + (box.right - 1)) >> 1, box.bottom - 1};
}

int16_t TrapWord(const uint8_t* pRecord, int n)
{
    // The cast brings back the sign, which the launch point (words 4 and 5) needs for negative
    // coordinates; the constructor turns words 0 to 3 back into unsigned values.
    return static_cast<int16_t>(ReadLE16(pRecord + kTrapWords + 2 * n));
}

} // namespace

// Fills in the door's own data only. The area, its search map and its lists are left to Create, so
// a door that is then refused has nothing to undo there.
CGameDoor::CGameDoor(const uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount) : CGameDoor()
{
    DK_ASSERT(pRecord != nullptr);
    std::memcpy(m_scriptName, pRecord, sizeof m_scriptName);
    m_tileName.SetFromField(pRecord + kTileName);
    m_closedBox = areaobject::ReadBox(pRecord + kClosedBox);
    m_openBox = areaobject::ReadBox(pRecord + kOpenBox);
    // Both boxes are cut up once here, so that DrawOutline can lock and fill one small piece at a
    // time on every frame.
    SplitBoundingBox(m_openBox, m_openPieces);
    SplitBoundingBox(m_closedBox, m_closedPieces);
    m_pointerNumber = static_cast<int32_t>(ReadLE32(pRecord + kPointer));
    // A record value of 0x3 becomes 0x2 in memory, and Marshal turns 0x2 back into 0x3; the other
    // bits pass through unchanged.
    m_flags = ReadLE32(pRecord + kFlags) ^ kFileClosedBit;
    // Going through int16_t keeps negative coordinates: 0xFFFF becomes -1, where a direct widening
    // would give 65535.
    m_usePoint1 = POINT{static_cast<int16_t>(ReadLE16(pRecord + kUsePoints)),
                        static_cast<int16_t>(ReadLE16(pRecord + kUsePoints + 2))};
    m_usePoint2 = POINT{static_cast<int16_t>(ReadLE16(pRecord + kUsePoints + 4)),
                        static_cast<int16_t>(ReadLE16(pRecord + kUsePoints + 6))};
    m_dialog.SetFromField(pRecord + kDialog);
    m_speakerName = ReadLE32(pRecord + kSpeakerName);

    m_trapScript.SetFromField(pRecord + kTrapScript);
    // The trap script sits at script level 0 and is created even when the record names none.
    SetScript(0, new CCompiledScript(m_trapScript));

    const int16_t strength = static_cast<int16_t>(ReadLE16(pRecord + kDoorStrength));
    // A strength of 0 in the record stands for the default of 20. Marshal writes the value held
    // here, so such a door is saved with 20.
    m_doorStrength = strength == 0 ? 20 : strength;
    m_keptValue16 = static_cast<int16_t>(ReadLE16(pRecord + kKept16));
    m_openSound.SetFromField(pRecord + kOpenSound);
    m_closeSound.SetFromField(pRecord + kCloseSound);
    m_trapDetectionDifficulty = static_cast<uint16_t>(TrapWord(pRecord, 0));
    m_trapRemovalDifficulty = static_cast<uint16_t>(TrapWord(pRecord, 1));
    m_trapped = static_cast<uint16_t>(TrapWord(pRecord, 2));
    m_trapDetected = static_cast<uint16_t>(TrapWord(pRecord, 3));
    m_trapLaunchX = TrapWord(pRecord, 4);
    m_trapLaunchY = TrapWord(pRecord, 5);
    m_keyItem.SetFromField(pRecord + kKeyItem);
    m_keptValue32 = static_cast<int32_t>(ReadLE32(pRecord + kKept32));
    m_lockDifficulty = static_cast<int32_t>(ReadLE32(pRecord + kLockDifficulty));
    m_highlightTicks = 0;

    // The two outlines are reduced after reading, while the two cell lists are kept entry for
    // entry, because each entry is a search cell to block. The list numbers 0 to 3 mean closed
    // outline, open outline, closed cells and open cells, and Marshal relies on the same order.
    m_closedOutline = areaobject::ReadRecordVertexList(pRecord, areafile::DoorLists[0], pVertices, vertexCount);
    areaobject::ReduceOutline(m_closedOutline);
    m_openOutline = areaobject::ReadRecordVertexList(pRecord, areafile::DoorLists[1], pVertices, vertexCount);
    areaobject::ReduceOutline(m_openOutline);
    m_closedCells = areaobject::ReadRecordVertexList(pRecord, areafile::DoorLists[2], pVertices, vertexCount);
    m_closedReference = ReferencePoint(m_closedBox);
    m_openCells = areaobject::ReadRecordVertexList(pRecord, areafile::DoorLists[3], pVertices, vertexCount);
    m_openReference = ReferencePoint(m_openBox);
    // Built from the reduced outlines, so these two calls have to stay after the reduction. They
    // must be repeated if an outline ever changes, since DrawOutline uses only the arrays.
    BuildVertexArray(m_openDrawing, m_openOutline);
    BuildVertexArray(m_closedDrawing, m_closedOutline);
}

CGameDoor::~CGameDoor()
{
    FreeBoxPieces(m_openPieces);
    FreeBoxPieces(m_closedPieces);
}

// The door is registered before it touches the area, so a refused door
// leaves no trace there and the loader goes on without it.
CGameDoor* CGameDoor::Create(CGameArea* pArea, const uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount)
{
    DK_ASSERT(pArea != nullptr && pRecord != nullptr);
    if (pArea == nullptr || pRecord == nullptr)
        return nullptr;
    auto* pDoor = static_cast<CGameDoor*>(areaobject::Register(new CGameDoor(pRecord, pVertices, vertexCount)));
    if (pDoor == nullptr)
        return nullptr;
    // The list holds a pointer to a member of the door, not a copy, so the entry has to leave the
    // list before the door is destroyed. RemoveFromArea does this through the stored list
    // position.
    const POSITION position = pArea->tiledObjects.AddTail(&pDoor->m_tileState);
    pDoor->m_tileState.Init(pArea->wedResource, pDoor->m_tileName, position,
                            pDoor->IsOpen() ? TILE_OPEN : TILE_CLOSED);
    // Only the cells of the current state are blocked. ChangeOpenState counts on this when it
    // releases the cells of the state being left.
    const std::vector<POINT>& cells = pDoor->CurrentCells();
    pArea->searchMap.AddDoorCells(cells.data(), static_cast<int32_t>(cells.size()));
    pDoor->AddToArea(pArea, pDoor->IsOpen() ? pDoor->m_openReference : pDoor->m_closedReference, 0, LIST_SORTED);
    pDoor->m_typeAI.m_name = pDoor->ScriptNameText();
    areaobject::EnterName(pArea, pDoor->m_scriptName, pDoor->GetId());
    return pDoor;
}

// The script name may fill all 32 bytes without an end.
CString CGameDoor::ScriptNameText() const
{
    char name[sizeof m_scriptName + 1] = {};
    std::memcpy(name, m_scriptName, sizeof m_scriptName);
    return CString(name);
}

void CGameDoor::Update()
{
    // One tick is taken off per update and the count stops at 0; Render draws the highlight as
    // long as it is at least 1.
    if (m_highlightTicks > 0)
        --m_highlightTicks;
    AIUpdate();
}

BOOL CGameDoor::CanSaveGame(DWORD& strRef)
{
    // A door never holds up a save, so the string number is set to all ones and the answer is yes.
    strRef = 0xFFFFFFFF;
    return TRUE;
}

BOOL CGameDoor::SkipTime(int32_t ticks)
{
    // The sum is done in signed 32 bits and cut off at 0, so it cannot wrap: 10 ticks left and a
    // jump of 50 give -40, stored as 0. A negative jump counts as 0 and leaves the highlight as it
    // is.
    m_highlightTicks = static_cast<uint16_t>(std::max<int32_t>(0, int32_t(m_highlightTicks) - std::max(ticks, 0)));
    return TRUE;
}

void CGameDoor::RemoveFromArea()
{
    // The tile entry goes first, while m_pArea is at hand. Clearing the position keeps a second
    // call from removing the same entry again.
    if (m_pArea != nullptr && m_tileState.listPosition != nullptr) {
        m_pArea->tiledObjects.RemoveAt(m_tileState.listPosition);
        m_tileState.listPosition = nullptr;
    }
    CGameAIBase::RemoveFromArea();
}

void CGameDoor::BuildVertexArray(std::vector<CPolygonVertex>& out, const std::vector<POINT>& points)
{
    out = areaobject::BuildVertexArray(points);
}

void CGameDoor::SplitBoundingBox(const RECT& box, std::vector<RECT>& pieces)
{
    pieces = areaobject::SplitBoundingBox(box);
}

void CGameDoor::FreeBoxPieces(std::vector<RECT>& pieces)
{
    pieces.clear();
}

void CGameDoor::Reset(int32_t /*mode*/) {}

// Squared distance with the vertical part stretched by 4/3, so 48 down counts as much as 64
// across: 48 * 48 * 16 / 9 = 4096 = 64 * 64. The multiplication comes before the division to keep
// precision, and 64-bit arithmetic keeps the squares from overflowing. Limits compared with the
// result must be squared too.
int64_t CGameDoor::WeightedDistance(const POINT& a, const POINT& b)
{
    const int64_t dx = int64_t(a.x) - b.x;
    const int64_t dy = int64_t(a.y) - b.y;
    return dx * dx + dy * dy * 16 / 9;
}

POINT CGameDoor::GetNearestUsePoint(const POINT& point) const
{
    // At equal distance the second use point wins, as the comparison is strict.
    return WeightedDistance(point, m_usePoint1) < WeightedDistance(point, m_usePoint2) ? m_usePoint1 : m_usePoint2;
}

// Priority falls from 99 at the listener to 0 at 80 search cells (16 wide, 12 high), with 6400
// being 80 squared. A door 640 to the side gives 640 * 640 / 256 = 1600, then 1600 * 99 / 6400 =
// 24, so 75; at 1280 the result is 0, and farther away it stays 0.
int32_t CGameDoor::SoundPriority(int32_t dx, int32_t dy)
{
    const int64_t spread = int64_t(dx) * dx / 256 + int64_t(dy) * dy / 144;
    return static_cast<int32_t>(std::max<int64_t>(0, 99 - spread * 99 / 6400));
}

// ---- Opening and closing -----------------------------------------------------

// A door whose state changes stands at the reference point of its new
// state, as it does after loading and after CloseAndLock (its position is
// its place in the depth order and where distances to it are measured).
void CGameDoor::ChangeOpenState(bool open)
{
    // Both callers come here only for a real change of state, so the cells of the state being left
    // are the ones now on the search map.
    const std::vector<POINT>& released = open ? m_closedCells : m_openCells;
    const std::vector<POINT>& blocked = open ? m_openCells : m_closedCells;
    if (open)
        m_flags |= FLAG_OPEN;
    else
        m_flags &= ~FLAG_OPEN;
    m_tileState.targetState = open ? TILE_OPEN : TILE_CLOSED;
    // Outside an area only the flag and the wanted tile state change; there is no search map to
    // update.
    if (m_pArea == nullptr)
        return;
    m_pos = open ? m_openReference : m_closedReference;
    // Release comes before blocking, so a cell that belongs to both states ends up blocked. The
    // other way round it would be freed again.
    m_pArea->searchMap.RemoveDoorCells(released.data(), static_cast<int32_t>(released.size()));
    m_pArea->searchMap.AddDoorCells(blocked.data(), static_cast<int32_t>(blocked.size()));
}

// Plays the sound here and queues a message with the same sound and channel. Sound, channel and
// priority are set before PlayAt starts it.
void CGameDoor::PlayDoorSound(const CResourceName& sound)
{
    // A door sound still playing is not cut off. The new one is then dropped altogether, message
    // included.
    if (m_doorSound.IsPlaying() || sound.IsEmpty())
        return;
    if (m_doorSound.GetResRef() != sound)
        m_doorSound.SetResRef(sound);
    m_doorSound.SetChannel(kDoorSoundChannel, m_pArea);
    // Without the application object the listener is taken to be at the origin, and the sound
    // still gets a priority.
    int listenX = 0, listenY = 0, listenZ = 0;
    if (g_pDravek != nullptr)
        g_pDravek->m_audioMixer.GetListenPosition(&listenX, &listenY, &listenZ);
    m_doorSound.SetPriority(SoundPriority(m_pos.x - listenX, m_pos.y - listenY));
    m_doorSound.PlayAt(m_pos.x, m_pos.y, m_height, FALSE);
    if (g_pKelvorDravek == nullptr)
        return;
    auto* pMessage = new CMessagePlaySound(sound, m_id, m_id);
    pMessage->m_channel = kDoorSoundChannel;
    pMessage->m_positional = 1;
    g_pKelvorDravek->m_cMessageQueue.AddMessage(pMessage, FALSE);
}

// Callers change the flags and trap words first and call this afterwards, so that the message is
// built from the new state. Without the application object nothing is sent.
void CGameDoor::SendStatus()
{
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageDoorStatus(this, m_id, m_id), FALSE);
}

// Answers whether the actor gets past the lock, trying the party's key first and then the actor's
// own. A pass does not clear FLAG_LOCKED, so the key is asked for again at the next use. The texts
// over the door appear only on a refusal.
bool CGameDoor::MayPassLock(const CAIObjectType& actor)
{
    const CString keyMissing = CGameScreen::FetchString(kKeyMissingText);
    const CString noKey = CGameScreen::FetchString(kNoKeyText);
    if (!m_keyItem.IsEmpty() && PartyHasItem(m_keyItem))
        return true;
    // Raised as soon as the party turns out not to have the key, thus also when the acting
    // creature proves to carry it and passes.
    AddTrigger(CScriptTrigger(kTriggerLocked, actor, 0));
    CZvVtxScreenWorld* pWorld = WorldScreen();
    // With no key item named there is nothing to look for on the actor, so the answer is no at
    // once, with the text for a lock without a key.
    if (m_keyItem.IsEmpty()) {
        if (pWorld != nullptr)
            pWorld->ShowObjectText(m_id, noKey, kLockedTextColour);
        return false;
    }
    // The acting creature may carry the key itself.
    CGameObject* pActor = nullptr;
    const int32_t actorId = actor.m_instanceId;
    // A successful GetShareFast must be matched by ReleaseShareFast. The search result is
    // therefore kept in a local and the share given back before either return. The type is checked
    // before the cast because the id may belong to an object that is no creature.
    if (g_pObjectRegistry != nullptr && g_pObjectRegistry->GetShareFast(actorId, &pActor) == CGameObjectRegistry::kDone) {
        const bool carries = pActor->GetObjectType() == TYPE_CREATURE &&
                             static_cast<CGameSprite*>(pActor)->FindItemSlot(m_keyItem, 0) != -1;
        g_pObjectRegistry->ReleaseShareFast(actorId);
        if (carries)
            return true;
    }
    if (pWorld != nullptr)
        pWorld->ShowObjectText(m_id, keyMissing, kLockedTextColour);
    return false;
}

// The use of the door by a creature, in a fixed order: lock, free cells, sound, new state, status
// message, trigger. A refusal at the lock or the cells leaves the door's state untouched.
void CGameDoor::ToggleOpen(const CAIObjectType& actor)
{
    // The lock is asked about for closing as well as for opening.
    if (IsLocked() && !MayPassLock(actor))
        return;
    // Kept in a local because ChangeOpenState flips IsOpen, while the choice of trigger below
    // still needs the old state.
    const bool closing = IsOpen();
    // A door does not close on something standing in its closed cells; the attempt ends without
    // sound or trigger. Opening has no such check.
    if (closing && m_pArea != nullptr &&
        !m_pArea->searchMap.AreDoorCellsFree(m_closedCells.data(), static_cast<int32_t>(m_closedCells.size())))
        return;
    // Played before the state changes, so it comes from the reference point of the state being
    // left.
    PlayDoorSound(closing ? m_closeSound : m_openSound);
    ChangeOpenState(!closing);
    SendStatus();
    // A trapped door raises the trapped trigger instead of the plain one. Unless FLAG_RESET_TRAP
    // is set the trap is then spent, and a second status is sent because the one above was made
    // while the trap was still set.
    if (m_trapped != 0) {
        AddTrigger(CScriptTrigger(closing ? kTriggerClosedTrapped : kTriggerOpenedTrapped, actor, 0));
        if (!(m_flags & FLAG_RESET_TRAP)) {
            m_trapped = 0;
            SendStatus();
        }
    } else {
        AddTrigger(CScriptTrigger(closing ? kTriggerClosed : kTriggerOpened, actor, 0));
    }
}

// Applies a given state without lock check, sound, trigger or message, so what is set here is not
// sent on again. Values of open other than 0 and 1 leave the door as it stands, and the open bit
// inside flags is ignored: on an open door, open = 2 with that bit clear keeps it open.
void CGameDoor::SetDoorState(uint8_t open, uint32_t flags, uint16_t trapped, uint16_t trapDetected)
{
    if (IsOpen() && open == 0)
        ChangeOpenState(false);
    else if (!IsOpen() && open == 1)
        ChangeOpenState(true);
    // The flags are taken as sent; the open bit keeps the state just set.
    m_flags = (flags & ~FLAG_OPEN) | (m_flags & FLAG_OPEN);
    m_trapped = trapped;
    m_trapDetected = trapDetected;
}

// The position is set even for a door that was closed already, as the
// record of a locked door may place it anywhere.
void CGameDoor::CloseAndLock(BOOL force)
{
    // Only a door marked as lockable by scripts obeys, unless the caller forces it.
    if (!(m_flags & FLAG_SCRIPT_LOCKABLE) && !force)
        return;
    // Closes without going through ToggleOpen: there is no sound, no trigger and no check whether
    // the closed cells are free.
    m_flags &= ~FLAG_OPEN;
    m_tileState.targetState = TILE_CLOSED;
    m_flags |= FLAG_LOCKED;
    if (m_pArea != nullptr) {
        m_pos = m_closedReference;
        m_pArea->searchMap.RemoveDoorCells(m_openCells.data(), static_cast<int32_t>(m_openCells.size()));
        m_pArea->searchMap.AddDoorCells(m_closedCells.data(), static_cast<int32_t>(m_closedCells.size()));
    }
    SendStatus();
}

void CGameDoor::SetHighlightTimer(uint16_t ticks)
{
    // The message call gets both the old and the new value, so it has to come before the old one
    // is overwritten.
    SendHighlightChange(m_id, m_highlightTicks, ticks);
    m_highlightTicks = ticks;
}

// ---- Saved form --------------------------------------------------------------

void CGameDoor::Marshal(areafile::CAreaObjectRecord& out)
{
    out.objectType = TYPE_DOOR;
    // Every byte starts as 0, so parts of the record that nothing below writes are saved as 0.
    out.record.assign(RecordSize, 0);
    uint8_t* pRecord = out.record.data();
    std::memcpy(pRecord, m_scriptName, sizeof m_scriptName);
    m_tileName.CopyTo(pRecord + kTileName);
    WriteLE32(pRecord + kFlags, m_flags ^ kFileClosedBit);
    // The counts are those of the lists held now, with the outlines already reduced, so they may
    // be lower than in the record that was read. They must match the lists handed over at the end.
    WriteLE16(pRecord + areafile::DoorLists[0].count, static_cast<uint16_t>(m_closedOutline.size()));
    WriteLE16(pRecord + areafile::DoorLists[1].count, static_cast<uint16_t>(m_openOutline.size()));
    WriteLE16(pRecord + areafile::DoorLists[2].count, static_cast<uint16_t>(m_closedCells.size()));
    WriteLE16(pRecord + areafile::DoorLists[3].count, static_cast<uint16_t>(m_openCells.size()));
    areaobject::WriteBox(pRecord + kClosedBox, m_closedBox);
    areaobject::WriteBox(pRecord + kOpenBox, m_openBox);
    WriteLE16(pRecord + kDoorStrength, static_cast<uint16_t>(m_doorStrength));
    WriteLE16(pRecord + kKept16, static_cast<uint16_t>(m_keptValue16));
    m_openSound.CopyTo(pRecord + kOpenSound);
    m_closeSound.CopyTo(pRecord + kCloseSound);
    WriteLE32(pRecord + kPointer, static_cast<uint32_t>(m_pointerNumber));
    // The same order as TrapWord's numbers 0 to 5; swapping two entries here would mix up the
    // fields on the next load.
    const uint16_t trapWords[6] = {m_trapDetectionDifficulty, m_trapRemovalDifficulty, m_trapped, m_trapDetected,
                                   static_cast<uint16_t>(m_trapLaunchX), static_cast<uint16_t>(m_trapLaunchY)};
    for (int n = 0; n < 6; ++n)
        WriteLE16(pRecord + kTrapWords + 2 * n, trapWords[n]);
    m_keyItem.CopyTo(pRecord + kKeyItem);
    m_trapScript.CopyTo(pRecord + kTrapScript);
    WriteLE32(pRecord + kKept32, static_cast<uint32_t>(m_keptValue32));
    WriteLE32(pRecord + kLockDifficulty, static_cast<uint32_t>(m_lockDifficulty));
    const POINT usePoints[2] = {m_usePoint1, m_usePoint2};
    for (int n = 0; n < 2; ++n) {
        WriteLE16(pRecord + kUsePoints + 4 * n, static_cast<uint16_t>(usePoints[n].x));
        WriteLE16(pRecord + kUsePoints + 4 * n + 2, static_cast<uint16_t>(usePoints[n].y));
    }
    WriteLE32(pRecord + kSpeakerName, m_speakerName);
    m_dialog.CopyTo(pRecord + kDialog);
    // The lists follow the order of DoorLists 0 to 3, the same order in which the constructor
    // reads them.
    out.vertexLists = {areaobject::WriteVertexList(m_closedOutline), areaobject::WriteVertexList(m_openOutline),
                       areaobject::WriteVertexList(m_closedCells), areaobject::WriteVertexList(m_openCells)};
}

// ---- Debug dump --------------------------------------------------------------

void CGameDoor::DebugDump(const CString& text, BOOL flag)
{
    auto truth = [](bool value) { return value ? "TRUE" : "FALSE"; };
    const char* szArea = m_pArea != nullptr ? reinterpret_cast<const char*>(m_pArea->resourceName.GetData()) : "";
    // Resource names are printed with a length limit of 8, since a name that fills its field has
    // no end mark. Without an area the length is 0 and nothing is printed.
    const int areaLength = m_pArea != nullptr ? 8 : 0;
    const char* szKey = reinterpret_cast<const char*>(m_keyItem.GetData());
    const char* szScript = reinterpret_cast<const char*>(m_trapScript.GetData());
    CString s;
    // Log lines with their breaks, and the same facts for the screen.
    struct Line {
        CString log;
        CString screen;
    };
    // The lines are gathered first and written twice: to the log in every case, and then to the
    // screen when the flag is set and a world screen exists.
    std::vector<Line> lines;
    auto add = [&lines](const CString& log, const CString& screen) { lines.push_back({log, screen}); };
    add("\nDEBUG DUMP: CGameDoor\n", "DEBUG DUMP: CGameDoor");
    add(text, text);
    s.Format("Current Area: %.*s", areaLength, szArea);
    add("\n" + s + "\n", s);
    s.Format("Current Position: x=%d y=%d", m_pos.x, m_pos.y);
    add(s + "\n", s);
    s.Format("Locked: %s\n", truth(IsLocked()));
    add(s, s);
    s.Format("Lock Difficulty: %d%%\n", m_lockDifficulty);
    add(s, s);
    s.Format("Key Type: %.*s", 8, szKey);
    add(s + "\n", s);
    s.Format("Trapped: %s", truth(m_trapped != 0));
    add(s + "\n", s);
    s.Format("Trap Detected: %s", truth(m_trapDetected != 0));
    add(s + "\n", s);
    s.Format("Reset Trap: %s", truth((m_flags & FLAG_RESET_TRAP) != 0));
    add(s + "\n", s);
    s.Format("Trap Detection Difficulty: %d%%", m_trapDetectionDifficulty);
    add(s + "\n", s);
    s.Format("Trap Removal Difficulty: %d%%", m_trapRemovalDifficulty);
    add(s + "\n", s);
    s.Format("Trap Script: %.*s", 8, szScript);
    add(s + "\n", s);
    s.Format("Trap Launching Point: x=%d y=%d", m_trapLaunchX, m_trapLaunchY);
    add(s + "\n", s);
    CFile& log = GetLogFile();
    for (const Line& line : lines)
        WriteToLogFile(log, line.log);
    WriteToLogFile(log, "\n");
    // Flushed before the screen part, so the log is complete even if the function leaves early
    // below.
    FlushLogFile(log);
    if (!flag || WorldScreen() == nullptr)
        return;
    for (const Line& line : lines)
        WorldScreen()->DisplayDialogTextDefault(CString(), line.screen, -1, 0);
}

// ---- Pointer, clicks, drawing, dialogue and effects ----------------------------

namespace {

// Action ids handed out by clicks and effects.
constexpr int16_t kActionNone = 0;
constexpr int16_t kActionMove = 23;
constexpr int16_t kActionRemoveTrap = 28;
constexpr int16_t kActionLeaveArea = 84;
constexpr int16_t kActionCast = 113;
constexpr int16_t kActionDialog = 139;
constexpr int16_t kActionOpenDoor = 142;
constexpr int16_t kActionPickLock = 145;
constexpr int16_t kActionForceDoor = 148;

// Cursor numbers of interaction mode 2.
constexpr uint8_t kCursorForce = 12;
constexpr uint8_t kCursorTalk = 18;
constexpr uint8_t kCursorTarget = 20;
constexpr uint8_t kCursorDisarm = 36;

// Pointers set over a door.
constexpr int32_t kPointerPlain = 0;
// The force and target pointers share the numbers of their cursors, but the disarm cursor 36 turns
// into pointer 38 over a found trap and 26 over a lock.
constexpr int32_t kPointerForce = 12;
constexpr int32_t kPointerTarget = 20;
constexpr int32_t kPointerLocked = 26;
constexpr int32_t kPointerTrap = 38;

// Outline colours (24-bit, as the display's colour conversion takes them).
constexpr DWORD kColourHover = 0xFFFF00;
constexpr DWORD kColourUsable = 0x00FF00;
constexpr DWORD kColourHighlight = 0x0000FF;

// Effect opcodes a door answers.
constexpr uint16_t kOpcodeKnock = CGameEffect::OPCODE_KNOCK;
constexpr uint16_t kOpcodeCastAt = CGameEffect::OPCODE_CAST_SPELL;
constexpr uint16_t kOpcodeFindTraps = CGameEffect::OPCODE_DETECTTRAPS;
constexpr int16_t kTriggerTrapFound = 84;

// A selected member this close to a use point (squared, 4/3 vertical
// weighting) works the door without walking.
constexpr int64_t kUseReach = 64 * 64;
// A dialogue starts from at most 12 search cells away (squared: 150).
constexpr int32_t kDialogReach = 150;

// The scripted door of one area that the whole party passes through.
constexpr const char* kLeavingDoor = "ar1700d1";
constexpr POINT kLeavingPoint = {4000, 2550};

// A move to a point: integer 1 is 0 and integer 2 is -1.
CScriptAction MoveTo(const POINT& point)
{
    return CScriptAction(kActionMove, point, 0, -1);
}

// The position of a readable object, or nothing.
bool ReadPosition(int32_t id, POINT& out)
{
    // On failure out keeps the value the caller put there. GetDialogAction relies on this: it
    // presets the door's own position and ignores the answer.
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr || g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
        return false;
    out = pObject->GetPos();
    g_pObjectRegistry->ReleaseShareFast(id);
    return true;
}

bool InBox(const RECT& box, const POINT& point)
{
    // Right and bottom lie outside: a box from 10 to 20 holds 19 but not 20, and an empty box
    // holds no point.
    return point.x >= box.left && point.x < box.right && point.y >= box.top && point.y < box.bottom;
}

} // namespace

void CGameDoor::OnClicked(const POINT& point)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    CVtxGame& game = *pGame;
    // A secret door not yet found must not give itself away, so the click goes to whatever lies
    // beneath; SetCursor treats it alike.
    if (IsHiddenSecret()) {
        ClearClickRecord(game);
        OnClickedThrough(point);
        return;
    }
    CSelectionGroup& group = *game.GetSelectionGroup();
    if (group.GetLeaderId() != -1 && m_pArea != nullptr)
        m_pArea->SetSelectedRunMode();
    switch (game.interactionMode) {
    case 0:
        ClearClickRecord(game);
        // The special door sends all characters away instead of only the selected ones. It does so
        // only while closed and when the position of fixed character 0 can be read; otherwise the
        // click is handled like that on an ordinary door.
        if (!IsOpen() && ScriptNameText().CompareNoCase(kLeavingDoor) == 0) {
            const int32_t protagonist = game.GetFixedCharacterId(0);
            POINT at = {0, 0};
            if (protagonist != -1 && ReadPosition(protagonist, at)) {
                const CScriptAction open(kActionOpenDoor, m_id);
                game.GiveActionToAllCharacters(CScriptAction(kActionLeaveArea, POINT{-1, -1}, 0, -1), TRUE, &open);
                const CScriptAction toDoor = MoveTo(GetNearestUsePoint(at));
                game.GiveActionToAllCharacters(MoveTo(kLeavingPoint), FALSE, &toDoor);
                return;
            }
        }
        // With nobody selected the click is used up and nothing happens.
        if (!group.IsEmpty())
            SendGroupToOpen(group);
        return;
    case 2:
        ClearClickRecord(game);
        OnClickedWithCursor(game, point);
        return;
    default:
        // Mode 3 ends here; a mode the door has no use for (player input,
        // not an error) passes the click on as well.
        ClearClickRecord(game);
        OnClickedThrough(point);
        return;
    }
}

// The group is told to open the door; unless a member already stands at a
// use point, it first walks to the use point nearest the last member.
void CGameDoor::SendGroupToOpen(CSelectionGroup& group)
{
    // The open action is given before the walk, although the walk is carried out first; the second
    // call passes FALSE where this one passes TRUE. Keep the two calls in this order.
    group.AddAction(CScriptAction(kActionOpenDoor, m_id), TRUE, nullptr);
    const int count = group.GetCount();
    // The array belongs to the caller and is deleted after the loop, so nothing in between may
    // return early.
    int32_t* pIds = group.GetMemberIds();
    POINT walkTo = m_usePoint1;
    bool inReach = false;
    // The search ends at the first member within reach. If there is none, walkTo is left at the
    // use point nearest the last member that could be read, or at use point 1 when none could.
    for (int n = 0; n < count && !inReach; ++n) {
        POINT at = {0, 0};
        const bool read = ReadPosition(pIds[n], at);
        DK_ASSERT(read);
        if (!read)
            continue;
        walkTo = GetNearestUsePoint(at);
        // Both sides are squared: a member exactly 64 to the side or 48 above gives 4096 and still
        // counts as in reach.
        inReach = WeightedDistance(at, walkTo) <= kUseReach;
    }
    delete[] pIds;
    if (!inReach)
        group.AddAction(MoveTo(walkTo), FALSE, nullptr);
}

void CGameDoor::OnClickedWithCursor(CVtxGame& game, const POINT& point)
{
    CSelectionGroup& group = *game.GetSelectionGroup();
    switch (game.targetKind) {
    case kCursorForce: {
        // Force is for a closed and locked door only. SetCursor and Render test the same
        // condition, so pointer, outline and click agree; change all three together.
        if (IsOpen() || !IsLocked()) {
            OnClickedThrough(point);
            return;
        }
        CScriptAction force(kActionForceDoor, GetAIType(), 0, 0, 0);
        group.AddAction(CScriptAction(), TRUE, &force);
        ResetInteractionMode(game);
        return;
    }
    case kCursorTalk: {
        // GetDialogAction always fills in an action: the dialogue, or a walk to a use point when
        // the door has none. The pending dialogue and the counter are therefore set at the click,
        // before anyone arrives.
        CScriptAction first;
        GetDialogAction(first);
        group.AddAction(CScriptAction(kActionNone, POINT{-1, -1}, 0, -1), TRUE, &first);
        return;
    }
    // The click is swallowed, in line with the dimmed pointer SetCursor shows for this cursor.
    case kCursorTarget:
        return;
    case kCursorDisarm:
        // A found trap goes before the lock, so a door with both takes one click for each. A trap
        // not yet detected is not hinted at: the click counts for the lock or passes through.
        if (m_trapped != 0 && m_trapDetected != 0)
            group.AddAction(CScriptAction(kActionRemoveTrap, GetAIType(), 0, 0, 0), TRUE, nullptr);
        else if (IsLocked())
            group.AddAction(CScriptAction(kActionPickLock, GetAIType(), 0, 0, 0), TRUE, nullptr);
        else {
            OnClickedThrough(point);
            return;
        }
        ResetInteractionMode(game);
        return;
    default:
        // 40, 255 and any cursor the door has no use for.
        OnClickedThrough(point);
        return;
    }
}

void CGameDoor::SetCursor(int32_t areaUpdateCount)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    if (IsHiddenSecret()) {
        CGameObject::SetCursor(areaUpdateCount);
        return;
    }
    CVtxGame& game = *pGame;
    if (game.interactionMode == 0) {
        SetPointer(game.GetSelectionGroup()->IsEmpty() ? kPointerPlain : m_pointerNumber);
        return;
    }
    // The cases mirror OnClickedWithCursor. Where a click would find nothing to do, the break
    // leads to the base class pointer at the end.
    if (game.interactionMode == 2) {
        switch (game.targetKind) {
        case kCursorForce:
            if (!IsOpen() && IsLocked()) {
                SetPointer(kPointerForce);
                return;
            }
            break;
        case kCursorTarget:
            SetPointer(kPointerTarget);
            if (CVtxCursor* pCursor = Cursor())
                pCursor->SetDimmed(true);
            return;
        case kCursorDisarm:
            if (m_trapped != 0 && m_trapDetected != 0) {
                SetPointer(kPointerTrap);
                return;
            }
            if (IsLocked()) {
                SetPointer(kPointerLocked);
                return;
            }
            break;
        default:
            break;
        }
    }
    CGameObject::SetCursor(areaUpdateCount);
}

BOOL CGameDoor::IsOver(const POINT& point)
{
    const RECT& box = IsOpen() ? m_openBox : m_closedBox;
    const std::vector<POINT>& outline = IsOpen() ? m_openOutline : m_closedOutline;
    CVtxGame* pGame = Game();
    // The box test comes first and spares the polygon test for most points. The door also counts
    // as under the pointer only while the selection's leader is a party member.
    if (!InBox(box, point) || pGame == nullptr || !pGame->GetSelectionGroup()->IsLeaderPartyMember())
        return FALSE;
    // A door without an outline for its current state is hit anywhere in its box.
    return outline.empty() || IsPointInPolygon(outline.data(), static_cast<uint16_t>(outline.size()), point);
}

void CGameDoor::Render(CGameArea* area, CDisplayMode* mode, int32_t surface)
{
    DK_ASSERT(area != nullptr && mode != nullptr);
    CVtxGame* pGame = Game();
    if (area == nullptr || mode == nullptr || pGame == nullptr)
        return;
    // A secret door is never highlighted under the pointer, found or not.
    if (area->hoverObjectId == m_id && !(m_flags & FLAG_SECRET)) {
        // The tests below repeat those for the click, so the outline lights up only where a click
        // would do something. An outline under the pointer takes precedence over the timed
        // highlight.
        const bool trapFound = m_trapped != 0 && m_trapDetected != 0;
        if (pGame->interactionMode == 0 && !pGame->GetSelectionGroup()->IsEmpty()) {
            DrawOutline(area, mode, surface, kColourHover);
            return;
        }
        if (pGame->interactionMode == 2 &&
            ((pGame->targetKind == kCursorDisarm && (trapFound || IsLocked())) ||
             (pGame->targetKind == kCursorForce && !IsOpen() && IsLocked()))) {
            DrawOutline(area, mode, surface, kColourUsable);
            return;
        }
    }
    // Reached by secret doors too: the pointer does not light them up, but a running highlight
    // does.
    if (m_highlightTicks >= 1)
        DrawOutline(area, mode, surface, kColourHighlight);
}

void CGameDoor::DrawOutline(CGameArea* area, CDisplayMode* mode, int32_t surface, DWORD colour)
{
    DK_ASSERT(area != nullptr && mode != nullptr);
    if (area == nullptr || mode == nullptr)
        return;
    const std::vector<CPolygonVertex>& drawing = IsOpen() ? m_openDrawing : m_closedDrawing;
    const std::vector<RECT>& pieces = IsOpen() ? m_openPieces : m_closedPieces;
    if (drawing.empty())
        return;
    CVantorix& view = area->viewport;
    const RECT visible = view.GetWorldViewRect();
    CScreenPolygon polygon;
    polygon.SetVertices(drawing.data(), static_cast<int>(drawing.size()));
    const DWORD pixel = mode->RGBToPixel(colour);
    // Each piece is clipped to the visible world, so pieces off the screen cost no lock and no
    // drawing.
    for (const RECT& piece : pieces) {
        RECT part = {};
        if (!IntersectRect(&part, &piece, &visible))
            continue;
        // The work surface is used from its own corner, and the offset maps world points to it: a
        // part from x 300 to 340 is drawn in columns 0 to 40 with an offset of 300.
        const RECT cell = {0, 0, part.right - part.left, part.bottom - part.top};
        const POINT at = {part.left, part.top};
        // A piece whose background cannot be drawn or locked is skipped and the rest go on. Past
        // this test the surface is locked, so any new exit below needs the unlock first.
        if (!view.DrawCell(cell, 1, surface, at, POINT{0, 0}) || !view.LockBackBuffer(cell))
            continue;
        polygon.Fill(view.surfaceDesc.lpSurface, view.surfaceDesc.lPitch, part, pixel, PolygonFillSolid, at);
        // Only after the unlock is the finished piece put back at its place in the world.
        if (view.UnlockBackBuffer(nullptr, POINT{0, 0}))
            view.DrawSurface(surface, cell, at.x, at.y, 0, 0, 1);
    }
}

// There is a single pending record, so a second call replaces a dialogue that has not started yet.
// GetDialogAction passes the door's position, StartDialog the use point. Without a world screen
// nothing is filled in and the callers carry on.
void CGameDoor::FillPendingDialog(const POINT& position)
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld == nullptr)
        return;
    CPendingDialogRecord& record = pWorld->m_pendingDialog;
    record.m_speakerName = m_speakerName;
    record.m_objectId = m_id;
    record.m_position = position;
    record.m_selector = GetAIType();
    record.m_dialog = m_dialog;
    record.m_startKind = 15;
    record.m_value = 5;
}

// A door without a dialogue sends the talker to the use point nearer the
// group's leader (the door's own position when there is none).
int32_t CGameDoor::GetDialogAction(CScriptAction& out)
{
    // Both a speaker name and a dialogue are needed here; with either one missing the talker is
    // only sent walking.
    if (m_speakerName != 0xFFFFFFFF && !m_dialog.IsEmpty()) {
        FillPendingDialog(m_pos);
        AddToGlobal("DIALOG_WITH_DOORS");
        out = CScriptAction(kActionDialog, GetAIType(), 0, 0, 0);
        return 0;
    }
    POINT from = m_pos;
    if (CVtxGame* pGame = Game())
        ReadPosition(pGame->GetSelectionGroup()->GetLeaderId(), from);
    out = MoveTo(GetNearestUsePoint(from));
    AddToGlobal("DIALOG_ONE_SIDED");
    return 0;
}

int16_t CGameDoor::StartDialog(CGameSprite* creature)
{
    CVtxGame* pGame = Game();
    // Only fixed character 0 may start the dialogue; any other creature gets an error.
    if (creature == nullptr || pGame == nullptr || creature->GetObjectType() != TYPE_CREATURE ||
        creature->GetId() != pGame->GetFixedCharacterId(0))
        return ACTION_ERROR;
    const POINT at = creature->GetPos();
    const POINT usePoint = GetNearestUsePoint(at);
    // A creature inside the box of the current state is near enough however far the use point is.
    if (!InBox(IsOpen() ? m_openBox : m_closedBox, at)) {
        // Measured in whole search cells of 16 by 12, taking the larger axis: 12 cells give 144
        // and pass, 13 give 169 and fail.
        const int32_t dx = std::abs(at.x / 16 - usePoint.x / 16);
        const int32_t dy = std::abs(at.y / 12 - usePoint.y / 12);
        const int32_t far = std::max(dx, dy);
        if (far * far > kDialogReach)
            return ACTION_ERROR;
    }
    if (m_speakerName == 0xFFFFFFFF && m_dialog.IsEmpty())
        return ACTION_ERROR;
    FillPendingDialog(usePoint);
    AddToGlobal("DIALOG_WITH_DOORS");
    CScriptAction talk(kActionDialog, GetAIType(), 0, 0, 0);
    pGame->GetSelectionGroup()->AddAction(CScriptAction(kActionNone, POINT{-1, -1}, 0, -1), TRUE, &talk);
    return ACTION_DONE;
}

// The door takes over the effect and deletes it once at the end. The cases therefore leave by
// break and never by return, and what they need from the effect is read before that.
void CGameDoor::AddEffect(CGameEffect* effect, uint8_t /*listKind*/, uint8_t /*noSave*/)
{
    if (effect == nullptr)
        return;
    CMessageQueue* pQueue = g_pKelvorDravek != nullptr ? &g_pKelvorDravek->m_cMessageQueue : nullptr;
    switch (effect->opcode) {
    case kOpcodeKnock: {
        // The unsigned comparison also catches negative difficulties: -1 becomes a huge number and
        // counts as 100 or more, so the spell does nothing.
        if (static_cast<uint32_t>(m_lockDifficulty) >= 100)
            break;
        CGameObject* pSource = nullptr;
        const int32_t sourceId = effect->sourceId;
        const bool read = g_pObjectRegistry != nullptr &&
                          g_pObjectRegistry->GetShareFast(sourceId, &pSource) == CGameObjectRegistry::kDone;
        // The source is examined while its share is held. A source that cannot be read does not
        // fail, so the knock works as usual.
        const bool fails = read && IsAreaGroupAr0900(pSource);
        if (read)
            g_pObjectRegistry->ReleaseShareFast(sourceId);
        if (fails) {
            if (pQueue != nullptr)
                pQueue->AddMessage(new CMessagePlaySound(CResourceName("MAGIC02"), m_id, m_id), TRUE);
        } else {
            // The lock is taken off directly, while the opening goes through a message to the door
            // itself.
            m_flags &= ~FLAG_LOCKED;
            if (pQueue != nullptr)
                pQueue->AddMessage(new CMessageSetDoorOpen(1, m_id, m_id), FALSE);
        }
        // The highlight shows for both outcomes, but not for a lock of difficulty 100 or more,
        // which has left above.
        SetHighlightTimer(HIGHLIGHT_KNOCK);
        break;
    }
    case kOpcodeFindTraps: {
        // A door without a trap keeps no highlight for a detected flag left over.
        if (m_trapped == 0)
            break;
        // True only for the first discovery, so the trigger and the status go out once. A
        // detection difficulty of 100 or more cannot be found this way.
        const bool foundNow = m_trapDetected == 0 && m_trapDetectionDifficulty < 100;
        if (foundNow) {
            if (pQueue != nullptr)
                pQueue->AddMessage(new CMessageAddTrigger(CScriptTrigger(kTriggerTrapFound, GetAIType(), 0), m_id, m_id),
                                   FALSE);
            m_trapDetected = 1;
        }
        // A trap found earlier lights up again with each such effect, without a new trigger.
        if (m_trapDetected != 0)
            SetHighlightTimer(HIGHLIGHT_FOUND);
        if (foundNow)
            SendStatus();
        break;
    }
    case kOpcodeCastAt: {
        // The door's own state does not change. The effect's resource, first parameter and source
        // id are passed on as an action aimed at the door.
        CScriptAction cast(kActionCast, GetAIType(), effect->resource.GetString());
        cast.m_int1 = effect->param1;
        if (pQueue != nullptr)
            pQueue->AddMessage(new CMessageAddAction(cast, m_id, effect->sourceId), FALSE);
        break;
    }
    default:
        break;
    }
    delete effect;
}
