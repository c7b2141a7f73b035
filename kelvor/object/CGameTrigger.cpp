// Trigger regions: the record, the entry scan of proximity regions, clicks
// and pointers, travel, info texts, dialogue, effects, drawing, the portal
// and the debug dump.
#include "object/CGameTrigger.h"

#include "app/CKelvorDravek.h"
#include "app/KvUtil.h"
#include "area/CGameArea.h"
#include "area/CGameAreaFile.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSelectionGroup.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "game/StoryNames.h"
#include "message/CMessage.h"
#include "message/CMessageHighlight.h"
#include "object/AreaObjectInput.h"
#include "object/AreaObjectOutline.h"
#include "projectile/CParticle.h"
#include "projectile/NewSpellEffects.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CCompiledScript.h"
#include "sound/SoundObject.h"
#include "ui/VtxCursor.h"
#include "util/ByteOrder.h"

#include <cmath>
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

// Byte offsets into the region record, shared by the constructor and Marshal so that a saved
// region reads back alike. The box takes four 16-bit values from 34, in the order left, top,
// right, bottom; the entrance name takes the 32 bytes from 64 up to the flags at 96.
constexpr uint32_t kType = 32;
constexpr uint32_t kBox = 34;
constexpr uint32_t kPointer = 52;
constexpr uint32_t kDestinationArea = 56;
constexpr uint32_t kDestinationEntrance = 64;
constexpr uint32_t kFlags = 96;
constexpr uint32_t kInfoText = 100;
constexpr uint32_t kTrapDetectionDifficulty = 104;
constexpr uint32_t kTrapRemovalDifficulty = 106;
constexpr uint32_t kTrapped = 108;
constexpr uint32_t kTrapDetected = 110;
constexpr uint32_t kTrapLaunchPoint = 112;
constexpr uint32_t kKeyItem = 116;
constexpr uint32_t kScript = 124;
constexpr uint32_t kSound = 172;
constexpr uint32_t kAlternativePoint = 180;
constexpr uint32_t kSpeakerName = 184;
constexpr uint32_t kDialog = 188;

// The trap sound of a region without an entry sound of its own.
constexpr const char* kDefaultTrapSound = "TRAPSND";

constexpr int16_t kActionNone = 0;
constexpr int16_t kActionMove = 23;
constexpr int16_t kActionRemoveTrap = 28;
constexpr int16_t kActionTravel = 93;
constexpr int16_t kActionCastAt = 113;
constexpr int16_t kActionDialog = 139;

constexpr int16_t kTriggerTrapFired = 76;
constexpr int16_t kTriggerTrapFound = 84;
constexpr int16_t kTriggerClicked = 112;
constexpr int16_t kTriggerInfo = 121;
constexpr int16_t kTriggerEntered = 159;

constexpr uint16_t kOpcodeCastSpell = CGameEffect::OPCODE_CAST_SPELL;
constexpr uint16_t kOpcodeDetectTraps = CGameEffect::OPCODE_DETECTTRAPS;
constexpr uint16_t kFoundHighlight = 204;

constexpr int32_t kPointerPlain = 0;
constexpr int32_t kPointerTrap = 38;
constexpr int32_t kPointerTalk = 46;
[[maybe_unused]] constexpr uint8_t kCursorForceLock = 12;
constexpr uint8_t kCursorTalk = 18;
[[maybe_unused]] constexpr uint8_t kCursorNoTarget = 20;
constexpr uint8_t kCursorThieving = 36;
[[maybe_unused]] constexpr uint8_t kCursorOther = 40;
[[maybe_unused]] constexpr uint8_t kCursorItem = 255;

// A COLORREF holds its bytes as 0x00BBGGRR, so the target colour is green, the highlight red and
// the plain outline blue.
constexpr COLORREF kTargetColour = 0x00FF00;
constexpr COLORREF kHighlightColour = 0x0000FF;
constexpr COLORREF kOutlineColour = 0xFF0000;
constexpr COLORREF kInfoTextColour = 0x19FF19;

constexpr int32_t kFogCellSize = 32;
constexpr int32_t kTrapSoundChannel = 5;
constexpr int32_t kInfoSoundChannel = 6;
constexpr int32_t kFloatingTextKind = 5;

CString FieldText(const char* field, size_t width)
{
    // strnlen stops at the first zero byte or at the width, so a field filled to its last byte
    // needs no terminator.
    return CString(field, static_cast<int>(strnlen(field, width)));
}

const char* TruthText(bool value)
{
    return value ? "TRUE" : "FALSE";
}

// A sound played once where it stands; the sound system keeps the buffer.
void PlayOnce(const CResourceName& name, CGameArea* pArea, int32_t channel, POINT at)
{
    CSoundObject sound;
    sound.SetResRef(name);
    // Must come before PlayAt: the local sound object is destroyed on return, and the playing has
    // to go on without it.
    sound.SetFireAndForget(TRUE);
    sound.SetChannel(channel, pArea);
    sound.PlayAt(at.x, at.y, 0, FALSE);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and the record

CGameTrigger::CGameTrigger(CGameArea* pArea, const uint8_t* pRecord, const uint8_t* pVertices,
                           uint32_t vertexCount)
    : CGameTrigger()
{
    DK_ASSERT(pArea != nullptr && pRecord != nullptr);
    if (pRecord == nullptr)
        return;
    const uint32_t first = ReadLE32(pRecord + areafile::RegionOutline.first);
    const uint16_t count = ReadLE16(pRecord + areafile::RegionOutline.count);
    // Compared in 64 bits: a run that wraps must not pass for one inside.
    DK_ASSERT(pVertices != nullptr || count == 0);
    // With first 0xFFFFFFFF and count 2 a 32-bit sum would wrap to 1 and pass; in 64 bits it is
    // 4294967297 and fails.
    DK_ASSERT(uint64_t(first) + count <= vertexCount);

    std::memcpy(m_scriptName, pRecord, sizeof m_scriptName);
    m_regionType = ReadLE16(pRecord + kType);
    m_box = areaobject::ReadBox(pRecord + kBox);
    m_pointer = static_cast<int32_t>(ReadLE32(pRecord + kPointer));
    // Pointer 30 is replaced by 42 at load, and Marshal writes m_pointer back, so a saved region
    // no longer holds the 30.
    if (m_pointer == 30)
        m_pointer = 42;
    m_destinationArea.SetFromField(pRecord + kDestinationArea);
    std::memcpy(m_destinationEntrance, pRecord + kDestinationEntrance, sizeof m_destinationEntrance);
    m_triggerFlags = ReadLE32(pRecord + kFlags);
    m_infoText = ReadLE32(pRecord + kInfoText);
    m_scriptResource.SetFromField(pRecord + kScript);
    m_trapDetectionDifficulty = ReadLE16(pRecord + kTrapDetectionDifficulty);
    m_trapRemovalDifficulty = ReadLE16(pRecord + kTrapRemovalDifficulty);
    // One field with two uses: for a proximity region nonzero means an armed trap, for a travel
    // region it holds the portal bits that SetPortalShown and SetPortalActive change.
    m_trapped = ReadLE16(pRecord + kTrapped);
    m_trapDetected = ReadLE16(pRecord + kTrapDetected);
    m_trapLaunchPoint = {ReadLE16(pRecord + kTrapLaunchPoint), ReadLE16(pRecord + kTrapLaunchPoint + 2)};
    m_keyItem.SetFromField(pRecord + kKeyItem);
    m_dialogSpeakerName = ReadLE32(pRecord + kSpeakerName);
    m_dialog.SetFromField(pRecord + kDialog);
    m_alternativePoint = {ReadLE16(pRecord + kAlternativePoint), ReadLE16(pRecord + kAlternativePoint + 2)};
    m_sound.SetFromField(pRecord + kSound);
    if (!m_scriptResource.IsEmpty())
        SetScript(0, new CCompiledScript(m_scriptResource));
    if (pVertices != nullptr) {
        m_outline = areaobject::ReadVertexList(pVertices, vertexCount, first, count);
        // m_outline keeps the result of this step; hit tests, the portal's sparkle and Marshal all
        // use it, so the saved count can differ from the one read.
        areaobject::ReduceOutline(m_outline);
    }

    // The file's inclusive box: the half-diagonal, its height weighted 4/3
    // (2/3 of the whole), and 50 pixels more.
    const int32_t left = ReadLE16(pRecord + kBox), top = ReadLE16(pRecord + kBox + 2);
    const int32_t right = ReadLE16(pRecord + kBox + 4), bottom = ReadLE16(pRecord + kBox + 6);
    m_pos = {(left + right) >> 1, (top + bottom) >> 1};
    const int32_t halfWidth = (right - left) / 2;
    const int32_t weightedHalfHeight = (bottom - top) * 2 / 3;
    // For a box from (100, 100) to (300, 220) the half width is 100 and the weighted half height
    // 120 * 2 / 3 = 80; the root of 16400 is cut to 128 and the radius becomes 178. The entry scan
    // uses it only as a first, coarse ring around m_pos; IsPointInside then decides.
    m_radius = static_cast<uint16_t>(
        static_cast<int32_t>(std::sqrt(double(halfWidth) * halfWidth + double(weightedHalfHeight) * weightedHalfHeight)) +
        50);
    m_typeAI.m_name = FieldText(m_scriptName, sizeof m_scriptName);
    // Drawing uses these two derived forms, built once here; code that changes m_box or m_outline
    // later must build them again.
    m_boxPieces = areaobject::SplitBoundingBox(m_box);
    m_drawOutline = areaobject::BuildVertexArray(m_outline);
}

CGameTrigger* CGameTrigger::Create(CGameArea* pArea, const uint8_t* pRecord, const uint8_t* pVertices,
                                   uint32_t vertexCount)
{
    DK_ASSERT(pArea != nullptr && pRecord != nullptr);
    if (pArea == nullptr || pRecord == nullptr)
        return nullptr;
    auto* pRegion =
        static_cast<CGameTrigger*>(areaobject::Register(new CGameTrigger(pArea, pRecord, pVertices, vertexCount)));
    // Registration comes first, so a refused region never enters the area or its name table.
    if (pRegion == nullptr)
        return nullptr;
    // A proximity region stands in the sorted list, where its entry scan
    // starts.
    const POINT at = pRegion->m_pos;
    pRegion->m_pos = {-1, -1};
    pRegion->AddToArea(pArea, at, 0, pRegion->m_regionType == TYPE_PROXIMITY ? LIST_SORTED : LIST_BACK);
    areaobject::EnterName(pArea, pRegion->m_scriptName, pRegion->GetId());
    return pRegion;
}

void CGameTrigger::Marshal(areafile::CAreaObjectRecord& out)
{
    out.objectType = TYPE_TRIGGER_REGION;
    // Bytes that no line below writes stay zero. The outline goes out as a separate list with only
    // its count in the record, and the highlight timer is not saved.
    out.record.assign(RecordSize, 0);
    uint8_t* pRecord = out.record.data();
    std::memcpy(pRecord, m_scriptName, sizeof m_scriptName);
    WriteLE16(pRecord + kType, m_regionType);
    areaobject::WriteBox(pRecord + kBox, m_box);
    WriteLE16(pRecord + areafile::RegionOutline.count, static_cast<uint16_t>(m_outline.size()));
    WriteLE32(pRecord + kPointer, static_cast<uint32_t>(m_pointer));
    m_destinationArea.CopyTo(pRecord + kDestinationArea);
    std::memcpy(pRecord + kDestinationEntrance, m_destinationEntrance, sizeof m_destinationEntrance);
    WriteLE32(pRecord + kFlags, m_triggerFlags);
    WriteLE32(pRecord + kInfoText, m_infoText);
    WriteLE16(pRecord + kTrapDetectionDifficulty, m_trapDetectionDifficulty);
    WriteLE16(pRecord + kTrapRemovalDifficulty, m_trapRemovalDifficulty);
    // Written as it stands: a trap that fired and was cleared is saved as disarmed, and a portal
    // keeps its shown and active bits.
    WriteLE16(pRecord + kTrapped, m_trapped);
    WriteLE16(pRecord + kTrapDetected, m_trapDetected);
    WriteLE16(pRecord + kTrapLaunchPoint, static_cast<uint16_t>(m_trapLaunchPoint.x));
    WriteLE16(pRecord + kTrapLaunchPoint + 2, static_cast<uint16_t>(m_trapLaunchPoint.y));
    m_keyItem.CopyTo(pRecord + kKeyItem);
    m_scriptResource.CopyTo(pRecord + kScript);
    m_sound.CopyTo(pRecord + kSound);
    WriteLE16(pRecord + kAlternativePoint, static_cast<uint16_t>(m_alternativePoint.x));
    WriteLE16(pRecord + kAlternativePoint + 2, static_cast<uint16_t>(m_alternativePoint.y));
    WriteLE32(pRecord + kSpeakerName, m_dialogSpeakerName);
    m_dialog.CopyTo(pRecord + kDialog);
    out.vertexLists = {areaobject::WriteVertexList(m_outline)};
}

// ---------------------------------------------------------------------------
// The turn, skipped time and simple state

void CGameTrigger::Update()
{
    if (m_highlightTicks > 0)
        --m_highlightTicks;
    AIUpdate();
}

BOOL CGameTrigger::SkipTime(int32_t ticks)
{
    // With 204 ticks left, skipping 50 leaves 154 and skipping 300 leaves 0. The comparison comes
    // before the subtraction, so the result cannot fall below zero.
    if (m_regionType == TYPE_PROXIMITY)
        m_highlightTicks = ticks < m_highlightTicks ? static_cast<uint16_t>(m_highlightTicks - ticks) : 0;
    return TRUE;
}

void CGameTrigger::SetHighlightTimer(uint16_t ticks)
{
    // Sent before the store, because the message carries both the old count and the new one.
    SendHighlightChange(m_id, m_highlightTicks, ticks);
    m_highlightTicks = ticks;
}

BOOL CGameTrigger::IsPointInside(const POINT& point)
{
    // Left and top edges belong to the box, right and bottom do not: in a box from 10 to 20, x 10
    // is inside and x 20 is not.
    if (point.x < m_box.left || point.x >= m_box.right || point.y < m_box.top || point.y >= m_box.bottom)
        return FALSE;
    if (m_outline.empty())
        return TRUE;
    return IsPointInPolygon(m_outline.data(), static_cast<uint16_t>(m_outline.size()), point);
}

POINT& CGameTrigger::GetTravelPoint(POINT& out)
{
    // The point that walkers are sent to and that the talk distance is measured from: the box
    // centre, unless the flag picks the alternative.
    out = (m_triggerFlags & FLAG_ALTERNATIVE_POINT) ? m_alternativePoint : m_pos;
    return out;
}

void CGameTrigger::SetPortalShown(int32_t on)
{
    // Only the value 1 sets the bit; 2 or -1 clears it like 0. The other bits of m_trapped stay as
    // they are.
    m_trapped = static_cast<uint16_t>(on == 1 ? (m_trapped | PORTAL_SHOWN) : (m_trapped & ~PORTAL_SHOWN));
}

void CGameTrigger::SetPortalActive(int32_t on)
{
    m_trapped = static_cast<uint16_t>(on == 1 ? (m_trapped | PORTAL_ACTIVE) : (m_trapped & ~PORTAL_ACTIVE));
}

// ---------------------------------------------------------------------------
// The tick work: the entry scan and the portal

BOOL CGameTrigger::IsUpdateDue(BOOL clockRunning, uint32_t tickCounter)
{
    // More than a question: the entry scan and the portal's visuals run inside this call, so an
    // extra call does the work again.
    if (!CGameObject::IsUpdateDue(clockRunning, tickCounter))
        return FALSE;
    if (m_triggerFlags & FLAG_DEACTIVATED)
        return FALSE;
    switch (m_regionType) {
    case TYPE_PROXIMITY: {
        CVtxGame* pGame = Game();
        if ((m_triggerFlags & FLAG_TUTORIAL_ONLY) && (pGame == nullptr || pGame->m_options.m_tutorialState == 0))
            return FALSE;
        // Runs before the turn is granted, so the triggers it adds are there when Update calls
        // AIUpdate.
        ScanEntries();
        return TRUE;
    }
    case TYPE_INFORMATION:
        // An information region takes a turn only with something to run: a queued action, a
        // current action or a script.
        return !m_actionQueue.IsEmpty() || m_curAction.m_id != 0 || !m_scriptResource.IsEmpty();
    case TYPE_TRAVEL:
        // A travel region takes no turn; its pending visuals are created here, on the tick, from
        // the requests that Render left.
        RunPortalVisuals();
        return FALSE;
    default:
        return FALSE;
    }
}

void CGameTrigger::CollectCountingCreatures(CPtrList& ids)
{
    if (m_pArea == nullptr || m_listPosition == nullptr || g_pObjectRegistry == nullptr)
        return;
    CPtrList found;
    m_pArea->GetAllInRangeFromNode(m_listPosition, m_pos, CAIObjectType::EMPTY, static_cast<int16_t>(m_radius),
                                   GetTerrainTable(), found, FALSE, FALSE);
    CVtxGame* pGame = Game();
    for (POSITION pos = found.GetHeadPosition(); pos != nullptr;) {
        void* pEntry = found.GetNext(pos);
        // The list stores object ids in its pointer slots; the cast through intptr_t turns one
        // back into a number and never reads through it.
        const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(pEntry));
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            continue;
        // Members of the party count, and with FLAG_EVERY_CREATURE every creature does; other
        // object types are dropped even then. The answer is worked out while the object is held,
        // and the id is kept after the release.
        const bool counts = pObject->GetObjectType() == TYPE_CREATURE &&
                            ((m_triggerFlags & FLAG_EVERY_CREATURE) ||
                             (pGame != nullptr && pGame->GetCharacterIndex(id) != -1));
        g_pObjectRegistry->ReleaseShareFast(id);
        if (counts)
            ids.AddTail(pEntry);
    }
}

void CGameTrigger::ScanEntries()
{
    CPtrList ids;
    CollectCountingCreatures(ids);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        // The holds of the collecting pass are gone, so each id is looked up again and one that
        // has vanished is skipped. The cast to a creature rests on that pass having kept creatures
        // only.
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            continue;
        auto* pCreature = static_cast<CGameSprite*>(pObject);
        POINT at;
        pCreature->GetPosition(at);
        const BOOL insideNow = IsPointInside(at);
        const BOOL insideBefore = IsPointInside(pCreature->m_lastTriggerPoint);
        // An entry needs the creature inside now and no record of it being in here already. First
        // step in: recorded id -1, entered. Next scan: old point inside and this id recorded, not
        // entered. After it leaves, the id goes back to -1, so stepping in again counts although
        // the old point is still inside.
        const bool entered = insideNow && (!insideBefore || pCreature->m_insideTrigger != m_id);
        if (entered) {
            pCreature->m_lastTriggerPoint = at;
            pCreature->m_insideTrigger = m_id;
        } else if (!insideNow && pCreature->m_insideTrigger == m_id) {
            pCreature->m_insideTrigger = -1;
        }
        // Given up before the exclusive hold is asked for below, so that this scan's own shared
        // hold does not stand in its way.
        g_pObjectRegistry->ReleaseShareFast(id);
        if (!entered)
            continue;
        // One value for the whole entry, since m_trapped may be cleared at the end: sound, trigger
        // and reset must agree.
        const bool trapped = m_trapped != 0;
        if (trapped) {
            // With the flag set and no sound named, the trap fires in silence.
            if (!(m_triggerFlags & FLAG_OWN_TRAP_SOUND))
                PlayOnce(CResourceName(kDefaultTrapSound), m_pArea, kTrapSoundChannel, m_pos);
            else if (!m_sound.IsEmpty())
                PlayOnce(m_sound, m_pArea, kTrapSoundChannel, m_pos);
        }
        // The trigger is raised while the creature is held exclusively; one
        // that cannot be held keeps its recorded entry without a trigger.
        if (g_pObjectRegistry->GetDenyWait(id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) ==
            CGameObjectRegistry::kDone) {
            AddTrigger(CScriptTrigger(trapped ? kTriggerTrapFired : kTriggerEntered, pObject->GetAIType(), 0));
            g_pObjectRegistry->ReleaseDeny(id, CGameObjectRegistry::kGameThread);
        }
        // Without FLAG_RESET_TRAP a trap fires once: of two creatures entering in the same scan
        // the first raises kTriggerTrapFired and the second kTriggerEntered.
        if (trapped && !(m_triggerFlags & FLAG_RESET_TRAP))
            m_trapped = 0;
    }
}

void CGameTrigger::ResetOccupants()
{
    // Makes creatures already standing in the region count as new arrivals: with their record
    // wiped, the next ScanEntries finds an id other than m_id and raises the trigger for them.
    CPtrList ids;
    CollectCountingCreatures(ids);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            continue;
        auto* pCreature = static_cast<CGameSprite*>(pObject);
        POINT at;
        if (IsPointInside(pCreature->GetPosition(at))) {
            pCreature->m_insideTrigger = -1;
            pCreature->m_lastTriggerPoint = {-1, -1};
        }
        g_pObjectRegistry->ReleaseShareFast(id);
    }
}

// A portal without an outline sparkles at its own position.
void CGameTrigger::RunPortalVisuals()
{
    // exchange takes the request and clears it in one step, so a request stored by drawing at the
    // same time is either taken now or kept for the next tick. Several requests between two ticks
    // become one sparkle, and one without an area is dropped.
    if (m_particleRequest.exchange(0) == 1 && m_pArea != nullptr) {
        POINT at = m_pos;
        if (!m_outline.empty())
            at = m_outline[GetRandomInRange(static_cast<int32_t>(m_outline.size()), 0)];
        auto* pSparkle = new CGameSparkleVariant(3, 1, 200, 30, 1000, 10, 10);
        pSparkle->AddToArea(m_pArea, at, 30, LIST_FRONT);
    }
    // The portal's visual is the variant kind, which never keeps the game
    // from being saved while the portal shows.
    if (m_visualRequest.exchange(0) == 1 && m_pArea != nullptr) {
        auto* pVisual = new CSpellVisualCellVariant(CResourceName("EF03TPR3"), 1, 64, 0, 0, 1);
        pVisual->PlaceInArea(m_pArea, m_pos, 0, LIST_BACK, CResourceName(), 3, 0, 1);
    }
}

// ---------------------------------------------------------------------------
// Pointer and clicks

BOOL CGameTrigger::IsOver(const POINT& point)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    // A proximity region answers the pointer only when there is a found trap to disarm and the
    // player aims with the thieving cursor; otherwise the pointer passes through it.
    if (m_regionType == TYPE_PROXIMITY &&
        !(m_trapped && m_trapDetected && pGame->interactionMode == 2 && pGame->targetKind == kCursorThieving))
        return FALSE;
    if (m_regionType == TYPE_TRAVEL && m_pointer == POINTER_PORTAL && !IsPortalShown())
        return FALSE;
    if (point.x < m_box.left || point.x >= m_box.right || point.y < m_box.top || point.y >= m_box.bottom)
        return FALSE;
    if (!pGame->GetSelectionGroup()->IsLeaderPartyMember())
        return FALSE;
    if (m_outline.empty())
        return TRUE;
    return IsPointInPolygon(m_outline.data(), static_cast<uint16_t>(m_outline.size()), point);
}

// A mode or cursor number the region does not list shows the base pointer.
void CGameTrigger::SetCursor(int32_t areaUpdateCount)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    if (m_triggerFlags & FLAG_DEACTIVATED) {
        CGameObject::SetCursor(areaUpdateCount);
        return;
    }
    if (pGame->interactionMode == 0) {
        if (pGame->GetSelectionGroup()->IsEmpty())
            SetPointer(kPointerPlain);
        else if (m_regionType == TYPE_PROXIMITY)
            CGameObject::SetCursor(areaUpdateCount);
        else
            SetPointer(m_pointer);
        return;
    }
    // The same conditions as in IsOver and OnTargetingClick; they must agree, or the pointer would
    // promise a disarming that the click does not order.
    if (pGame->interactionMode == 2 && pGame->targetKind == kCursorThieving && m_regionType == TYPE_PROXIMITY &&
        m_trapped && m_trapDetected) {
        SetPointer(kPointerTrap);
        return;
    }
    CGameObject::SetCursor(areaUpdateCount);
}

// A mode or cursor number the region does not list passes the click on.
void CGameTrigger::OnClicked(const POINT& point)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    CVtxGame& game = *pGame;
    CSelectionGroup& group = *game.GetSelectionGroup();
    const int32_t leader = group.GetLeaderId();
    if (leader != -1 && m_pArea != nullptr)
        m_pArea->SetSelectedRunMode();
    if (!group.IsEmpty()) {
        CAIObjectType clicker;
        clicker.m_instanceId = leader;
        // Raised in every mode before the click is sorted out, with the leader's id as the
        // clicker; a click with nobody selected raises nothing.
        AddTrigger(CScriptTrigger(kTriggerClicked, clicker, 0));
    }
    switch (game.interactionMode) {
    case 0:
        ClearClickRecord(game);
        if (m_regionType == TYPE_PROXIMITY) {
            CGameObject::OnClicked(point);
            return;
        }
        if (group.IsEmpty())
            return;
        if (m_regionType == TYPE_TRAVEL)
            OnTravelClick();
        else if (m_regionType == TYPE_INFORMATION)
            OnInfoClick();
        return;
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

void CGameTrigger::OnTravelClick()
{
    CVtxGame& game = *Game();
    // A shown but inactive portal swallows the click: no orders are given.
    if (m_pointer == POINTER_PORTAL && !IsPortalActive())
        return;
    CScriptAction travel(kActionTravel, m_id);
    travel.m_int2 = m_pointer == POINTER_PORTAL ? 1 : 0;
    travel.m_int3 = 0;

    bool alone = false;
    const CGameVariable* pCounter = GetScriptVariable("GLOBAL", story::kStoryCounter);
    const CGameVariable* pVisited = GetScriptVariable("GLOBAL", story::kMazeVisited);
    // The protagonist goes alone through a listed transition once the story counter reaches 50, as
    // long as the second variable is missing or zero. A missing counter counts as not reached.
    if (pCounter != nullptr && pCounter->m_intValue > 49 && (pVisited == nullptr || pVisited->m_intValue == 0) &&
        m_pArea != nullptr && m_pArea->IsListedTransition(this))
        alone = true;
    // One fixed pair of destination and entrance also sends the protagonist alone, whatever the
    // story variables hold.
    if (m_destinationArea.GetString().CompareNoCase("AR1800") == 0 &&
        FieldText(m_destinationEntrance, sizeof m_destinationEntrance).CompareNoCase("FR1700") == 0)
        alone = true;

    if (alone) {
        const int32_t protagonist = game.GetCharacterId(0);
        CGameObject* pObject = nullptr;
        // If the protagonist cannot be held, the whole click is given up, the walk included.
        if (g_pObjectRegistry == nullptr ||
            g_pObjectRegistry->GetDenyWait(protagonist, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
                CGameObjectRegistry::kDone)
            return;
        auto* pCreature = static_cast<CGameSprite*>(pObject);
        // As the group's hand-out prepares a member for an order.
        pCreature->m_orderTimer = 75;
        pCreature->m_orderTargetId = -1;
        pCreature->m_orderGiven = 1;
        pCreature->AddAction(travel);
        g_pObjectRegistry->ReleaseDeny(protagonist, CGameObjectRegistry::kGameThread);
    } else {
        game.GiveActionToAllCharacters(travel, TRUE, nullptr);
    }
    // The move goes to the front of every queue: it runs before the travel.
    POINT travelPoint;
    GetTravelPoint(travelPoint);
    // Even when the protagonist alone gets the travel action, all characters walk to the travel
    // point.
    game.GiveActionToAllCharacters(CScriptAction(kActionMove, travelPoint, 0, 0), FALSE, nullptr);
    game.SetCharactersTravelTrigger(m_id);
}

void CGameTrigger::OnInfoClick()
{
    CVtxGame& game = *Game();
    CVtxCursor* pCursor = Cursor();
    if (pCursor != nullptr && pCursor->m_nCurrentPointer == kPointerTalk) {
        const int32_t protagonist = game.GetCharacterId(0);
        CSelectionGroup& group = *game.GetSelectionGroup();
        // The region talks to the protagonist only: if others are selected without them, the click
        // ends here, with no text and no information trigger.
        if (!group.IsMember(protagonist))
            return;
        CGameObject* pObject = nullptr;
        // The hold only tests that the protagonist can be reached; nothing is read under it, so it
        // is released at once.
        const bool readable = g_pObjectRegistry != nullptr &&
                              g_pObjectRegistry->GetShareFast(protagonist, &pObject) == CGameObjectRegistry::kDone;
        if (readable)
            g_pObjectRegistry->ReleaseShareFast(protagonist);
        // Without a dialogue the click falls through to the information text.
        if (readable && !m_dialog.IsEmpty()) {
            CScriptAction talk;
            // Also fills the world screen's pending record, so it is called only when the order is
            // really given.
            GetDialogAction(talk);
            group.AddAction(CScriptAction(kActionNone, POINT{-1, -1}, 0, 0), TRUE, &talk);
            return;
        }
    }
    // Posted before the text is considered, so scripts hear of the click even with FLAG_NO_TEXT.
    PostGameMessage(new CMessageAddTrigger(CScriptTrigger(kTriggerInfo, CAIObjectType::EMPTY, 0), m_id, m_id));
    if ((m_triggerFlags & FLAG_NO_TEXT) || g_pKelvorDravek == nullptr)
        return;
    CTalkEntry entry;
    g_pKelvorDravek->m_cTlkTable.Fetch(m_infoText, entry);
    if (entry.m_sound.GetResRef().IsValid()) {
        if (!entry.m_sound.IsLooping())
            entry.m_sound.SetFireAndForget(TRUE);
        entry.m_sound.SetChannel(kInfoSoundChannel, m_pArea);
        entry.m_sound.Play(FALSE);
    }
    CGameArea* pVisible = game.GetVisibleArea();
    if (pVisible == nullptr)
        return;
    CVantorix& view = pVisible->viewport;
    int32_t viewX = 0, viewY = 0;
    view.GetViewPosition(viewX, viewY);
    const int32_t width = view.viewRect.right - view.viewRect.left;
    const int32_t height = view.viewRect.bottom - view.viewRect.top;
    const int32_t x = viewX + (width >> 1) - entry.m_text.GetLength() / 2;
    const int32_t y = viewY + (height >> 1);
    pVisible->AddFloatingText(new CFloatMessage(entry.m_text, x, y, -1, kInfoTextColour, 0, kFloatingTextKind),
                              TRUE);
}

void CGameTrigger::OnTargetingClick(const POINT& point)
{
    CVtxGame& game = *Game();
    CSelectionGroup& group = *game.GetSelectionGroup();
    switch (game.targetKind) {
    case kCursorTalk:
    case kPointerTalk: {
        CScriptAction first;
        // Without a dialogue the group walks to the region's centre instead, and DIALOG_ONE_SIDED
        // is passed to AddToGlobal.
        if (!m_dialog.IsEmpty()) {
            GetDialogAction(first);
        } else {
            first = CScriptAction(kActionMove, m_pos, 0, 0);
            AddToGlobal("DIALOG_ONE_SIDED");
        }
        group.AddAction(CScriptAction(kActionNone, POINT{-1, -1}, 0, 0), TRUE, &first);
        return;
    }
    case kCursorThieving:
        if (m_regionType == TYPE_PROXIMITY && m_trapped && m_trapDetected) {
            group.AddAction(CScriptAction(kActionRemoveTrap, m_typeAI, 0, 0, 0), TRUE, nullptr);
            ResetInteractionMode(game);
            return;
        }
        CGameObject::OnClicked(point);
        return;
    default:
        CGameObject::OnClicked(point);
        return;
    }
}

// ---------------------------------------------------------------------------
// Dialogue

void CGameTrigger::FillPendingDialog()
{
    // Without a world screen the record is skipped, but AddToGlobal is still called.
    if (WorldScreen() != nullptr) {
        // The dialogue action carries only the region's selector; speaker, dialogue name and
        // position travel through this single record, so a later call overwrites an earlier one.
        CPendingDialogRecord& record = WorldScreen()->m_pendingDialog;
        record.m_speakerName = m_dialogSpeakerName;
        record.m_objectId = m_id;
        GetTravelPoint(record.m_position);
        record.m_selector = m_typeAI;
        record.m_dialog = m_dialog;
        record.m_startKind = 15;
        record.m_value = 5;
    }
    AddToGlobal("DIALOG_WITH_DOORS");
}

int32_t CGameTrigger::GetDialogAction(CScriptAction& out)
{
    // Returns 0 either way and leaves out untouched without a dialogue, so the callers here test
    // m_dialog before they call.
    if (!m_dialog.IsEmpty()) {
        FillPendingDialog();
        out = CScriptAction(kActionDialog, m_typeAI, 0, 0, 0);
    }
    return 0;
}

// The reach is that of a door: the creature's search cell within twelve
// cells (the larger axis) of the travel point's.
int16_t CGameTrigger::StartDialog(CGameSprite* creature)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || creature == nullptr || creature->GetObjectType() != TYPE_CREATURE ||
        creature->GetId() != pGame->GetCharacterId(0))
        return ACTION_ERROR;
    POINT at;
    creature->GetPosition(at);
    POINT travelPoint;
    GetTravelPoint(travelPoint);
    const int64_t cells = GetChebyshevDistance(POINT{at.x / 16, at.y / 12}, POINT{travelPoint.x / 16, travelPoint.y / 12});
    // With the travel point at (800, 600), cell (50, 50), a creature at (992, 600) is in cell (62,
    // 50): 12 squared is 144 and passes. One cell further gives 169, over 150, and is refused.
    if (cells * cells > 150 || m_dialog.IsEmpty())
        return ACTION_ERROR;
    // Filled only after every test has passed, so a refused talk leaves the pending record of
    // another dialogue alone.
    FillPendingDialog();
    CScriptAction talk(kActionDialog, m_typeAI, 0, 0, 0);
    pGame->GetSelectionGroup()->AddAction(CScriptAction(kActionNone, POINT{-1, -1}, 0, 0), TRUE, &talk);
    return ACTION_DONE;
}

// ---------------------------------------------------------------------------
// Effects

void CGameTrigger::AddEffect(CGameEffect* effect, uint8_t /*listKind*/, uint8_t /*noSave*/)
{
    // The region takes over the effect: every path past this null test ends in the delete, so the
    // caller must not touch it again. Nothing is kept in an effect list.
    if (effect == nullptr)
        return;
    if (effect->opcode == kOpcodeDetectTraps) {
        if (m_trapped && !(m_triggerFlags & FLAG_DEACTIVATED)) {
            // A difficulty of 99 is found, one of 100 or more is not. The trigger is posted for
            // the first find only.
            if (!m_trapDetected && m_trapDetectionDifficulty < 100) {
                PostGameMessage(new CMessageAddTrigger(CScriptTrigger(kTriggerTrapFound, m_typeAI, 0), m_id, m_id));
                m_trapDetected = 1;
            }
            // Outside the first find's test, so a later detection lights a known trap again for
            // the full 204 ticks.
            if (m_trapDetected)
                SetHighlightTimer(kFoundHighlight);
        }
    } else if (effect->opcode == kOpcodeCastSpell) {
        CScriptAction cast(kActionCastAt, m_typeAI, effect->param1, 0, 0);
        // The resource name and the source id are copied into the action and its message before
        // the effect is deleted.
        cast.m_string1 = effect->resource.GetString();
        PostGameMessage(new CMessageAddAction(cast, m_id, effect->sourceId));
    }
    delete effect;
}

// ---------------------------------------------------------------------------
// Drawing

void CGameTrigger::Render(CGameArea* pArea, CDisplayMode* pMode, int32_t surface)
{
    DK_ASSERT(pMode != nullptr);
    if (pArea == nullptr || pMode == nullptr)
        return;
    CVtxGame* pGame = Game();
    const bool highlightAll = pGame != nullptr && pGame->m_highlightAll != 0;
    const bool hovered = pArea->hoverObjectId == m_id;
    if (m_regionType == TYPE_PROXIMITY) {
        if (m_trapped && m_trapDetected && hovered && pGame != nullptr && pGame->interactionMode == 2 &&
            pGame->targetKind == kCursorThieving)
            DrawOutline(pArea, pMode, surface, kTargetColour);
        else if (m_highlightTicks > 0 || highlightAll)
            DrawOutline(pArea, pMode, surface, kHighlightColour);
        return;
    }
    if (m_regionType == TYPE_TRAVEL && m_pointer == POINTER_PORTAL && IsPortalActive()) {
        // Drawing only leaves requests; RunPortalVisuals creates the objects on the tick. A paused
        // game asks for nothing and falls through to the outline.
        const bool paused = pGame != nullptr && pGame->m_pauseFlag != 0;
        if (!paused) {
            if (m_animationCounter % 6 == 0)
                m_particleRequest.store(1);
            if (m_animationCounter % 42 == 0)
                m_visualRequest.store(1);
            // Counts drawn frames from 0 to 29 and starts again: sparkles are requested at 0, 6,
            // 12, 18 and 24, the visual at 0.
            m_animationCounter = static_cast<uint8_t>(m_animationCounter >= 29 ? 0 : m_animationCounter + 1);
            return;
        }
    }
    if ((m_triggerFlags & FLAG_OUTLINE_UNDER_POINTER) && hovered) {
        // The fog of the centre's cell speaks for the whole region: with the centre at (100, 70)
        // that is cell (3, 2), and while it is unexplored no outline shows, even if the region
        // reaches into explored ground.
        const uint8_t fog = pArea->visibility.GetCell(m_pos.x / kFogCellSize, m_pos.y / kFogCellSize);
        if (fog & CVisibility::ExploredBit)
            DrawOutline(pArea, pMode, surface, kOutlineColour);
    }
    if (highlightAll && !m_outline.empty())
        pArea->viewport.DrawPolygonOutline(m_outline.data(), static_cast<int32_t>(m_outline.size()), m_box,
                                           kOutlineColour);
}

void CGameTrigger::DrawOutline(CGameArea* pArea, CDisplayMode* pMode, int32_t surface, COLORREF colour)
{
    DK_ASSERT(pArea != nullptr && pMode != nullptr);
    if (pArea == nullptr || pMode == nullptr)
        return;
    areaobject::DrawOutlinePieces(pArea, surface, m_boxPieces, m_drawOutline, colour);
}

// ---------------------------------------------------------------------------
// Debug dump

void CGameTrigger::DebugDump(const CString& text, BOOL toScreen)
{
    // Nine zeroed bytes: the resource name takes eight at most, and the ninth ends it. Outside an
    // area the name stays empty.
    char area[9] = {};
    if (m_pArea != nullptr)
        m_pArea->resourceName.CopyTo(reinterpret_cast<uint8_t*>(area));
    const int x = static_cast<int>(m_pos.x), y = static_cast<int>(m_pos.y);
    // The log's lines and the display's, in order.
    std::vector<CString> logLines;
    std::vector<CString> shownLines;
    auto line = [&](const CString& logged, const CString& shown) {
        logLines.push_back(logged);
        shownLines.push_back(shown);
    };
    CString a, b;
    // Formats one line for both targets; the screen copy loses the line breaks at its ends, while
    // the log copy keeps them.
    auto both = [&](LPCSTR format, auto... args) {
        a.Format(format, args...);
        b = a;
        b.TrimLeft('\n');
        b.TrimRight('\n');
        line(a, b);
    };
    static const char* const kTypeNames[] = {"Proximity", "Info", "Travel"};
    // A type past the last entry of the table gives an empty word instead of reading beyond it.
    const char* szType = m_regionType <= TYPE_TRAVEL ? kTypeNames[m_regionType] : "";
    both("\nDEBUG DUMP: CGameTrigger - %s\n", szType);
    logLines.push_back(text);
    both("\nCurrent Area: %.*s\n", 8, area);
    both("Current Position: x=%d y=%d\n", x, y);
    if (m_regionType == TYPE_PROXIMITY) {
        char key[9] = {}, script[9] = {};
        m_keyItem.CopyTo(reinterpret_cast<uint8_t*>(key));
        m_scriptResource.CopyTo(reinterpret_cast<uint8_t*>(script));
        both("Key Type: %.*s\n", 8, key);
        both("Trapped: %s\n", TruthText(m_trapped != 0));
        both("Trap Detected: %s\n", TruthText(m_trapDetected != 0));
        both("Reset Trap: %s\n", TruthText((m_triggerFlags & FLAG_RESET_TRAP) != 0));
        both("Trap Detection Difficulty: %d%%\n", static_cast<int>(m_trapDetectionDifficulty));
        both("Trap Removal Difficulty: %d%%\n", static_cast<int>(m_trapRemovalDifficulty));
        both("Trap Script: %.*s\n", 8, script);
        both("Trap Launching Point: x=%d y=%d\n", static_cast<int>(m_trapLaunchPoint.x),
             static_cast<int>(m_trapLaunchPoint.y));
    } else if (m_regionType == TYPE_INFORMATION) {
        CTalkEntry entry;
        if (g_pKelvorDravek != nullptr)
            g_pKelvorDravek->m_cTlkTable.Fetch(m_infoText, entry);
        both("STRREF: %d\n", static_cast<int>(m_infoText));
        both("Description: %s\n", static_cast<LPCSTR>(entry.m_text));
    } else if (m_regionType == TYPE_TRAVEL) {
        char target[9] = {};
        m_destinationArea.CopyTo(reinterpret_cast<uint8_t*>(target));
        both("Target Area: %.*s\n", 8, target);
        // The precision of 32 matters here: the entrance field may be full and carry no
        // terminator.
        both("Entry Point Name: %.*s\n", 32, m_destinationEntrance);
        both("Party Required: %s\n", TruthText((m_triggerFlags & FLAG_PARTY_REQUIRED) != 0));
    }
    CFile& log = GetLogFile();
    // The log is written and flushed before the screen is considered, so the dump is there even
    // when nothing is shown.
    for (const CString& logged : logLines)
        WriteToLogFile(log, logged);
    WriteToLogFile(log, "\n");
    FlushLogFile(log);
    if (!toScreen || WorldScreen() == nullptr)
        return;
    for (const CString& shown : shownLines)
        WorldScreen()->DisplayDialogTextDefault(CString(), shown, -1, 0);
}
