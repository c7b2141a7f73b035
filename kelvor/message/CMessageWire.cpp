/*
 * Turns object ids, texts, AI selectors, script actions and items into little-endian message
 * payloads and back. Writing appends to one growing byte vector, which Finish copies into an array
 * for the caller; reading starts behind the frame header and advances through Take, where the
 * first failure makes later reads fail too. A local object id means nothing on another machine, so
 * it travels as an owner and remote id pair, taken from the object on sending and mapped back
 * through the registry's remote array on arrival. Compound readers have to follow their writer's
 * field order, since nothing on the wire marks the fields.
 */
#include "message/CMessage.h"

#include <cstring>

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/CGameAIBase.h"
#include "object/CGameObject.h"
#include "screen/CGameScreen.h"

// The shared pieces of the family's payloads: the writer, the bounds-checked
// reader of received frames, and the target hold of the runs.

namespace {

constexpr uint32_t kMaxResourceName = 8;

// The network reference of an object that is here; FALSE when it is not.
BOOL LookUpReference(int32_t objectId, uint32_t& owner, int32_t& remoteId)
{
    // These defaults are the pair that MapReference recognises as the null reference, so a failed
    // lookup still leaves values that can be written.
    owner = 0;
    remoteId = -1;
    CGameObject* pObject = nullptr;
    if (objectId == -1 || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(objectId, &pObject) != CGameObjectRegistry::kDone)
        return FALSE;
    // Both values are copied out before the share is released, because pObject must not be used
    // after that.
    owner = static_cast<uint32_t>(pObject->m_controllingPlayer);
    remoteId = pObject->m_remoteId;
    g_pObjectRegistry->ReleaseShareFast(objectId);
    return TRUE;
}

} // namespace

// ---- Writer ------------------------------------------------------------------

void CMessageWriter::WriteU16(uint16_t value)
{
    // Low byte first, as ReadU16 expects: 0x1234 goes out as 0x34, 0x12.
    m_bytes.push_back(static_cast<uint8_t>(value));
    m_bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void CMessageWriter::WriteU32(uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        m_bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void CMessageWriter::WriteBytes(const void* data, uint32_t size)
{
    const uint8_t* pBytes = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), pBytes, pBytes + size);
}

// A signed 16-bit length comes first, then the characters without a terminator: "AB" becomes 02 00
// 41 42.
void CMessageWriter::WriteText(const CString& text)
{
    const uint32_t nLength = static_cast<uint32_t>(text.GetLength());
    WriteI16(static_cast<int16_t>(nLength));
    WriteBytes(static_cast<LPCSTR>(text), nLength);
}

void CMessageWriter::WriteResourceName(const CResourceName& name)
{
    WriteResourceName(name.GetString());
}

void CMessageWriter::WriteResourceName(const CString& name)
{
    // The length byte is the low 8 bits of the text's length.
    const uint32_t nLength = static_cast<uint32_t>(name.GetLength()) & 0xFF;
    WriteU8(static_cast<uint8_t>(nLength));
    WriteBytes(static_cast<LPCSTR>(name), nLength);
}

// Eight bytes are written whether or not the object is found, so the payload layout does not
// depend on the lookup. The result tells the caller that a null reference went out instead.
BOOL CMessageWriter::WriteReference(int32_t objectId)
{
    uint32_t nOwner;
    int32_t nRemoteId;
    const BOOL bFound = LookUpReference(objectId, nOwner, nRemoteId);
    WriteU32(nOwner);
    WriteI32(nRemoteId);
    return bFound;
}

void CMessageWriter::WriteNullReference()
{
    WriteU32(0);
    WriteI32(-1);
}

void CMessageWriter::WriteSelectorHead(const CAIObjectType& selector)
{
    WriteText(selector.m_name);
    WriteU8(selector.m_allegiance);
    WriteU8(selector.m_general);
    WriteU8(selector.m_race);
    WriteU8(selector.GetClass());
    WriteU8(selector.m_specific);
    WriteU8(selector.m_gender);
    WriteU8(selector.m_alignment);
}

// The result of WriteReference is dropped on purpose here: a selector without a present instance
// carries the null reference, which ReadObject accepts and turns into -1.
void CMessageWriter::WriteSelectorTail(const CAIObjectType& selector)
{
    WriteReference(selector.m_instanceId);
    for (int i = 0; i < CAIObjectType::SPECIAL_CASE_COUNT; ++i)
        WriteU8(selector.GetSpecialCase(i));
}

void CMessageWriter::WriteSelector(const CAIObjectType& selector)
{
    WriteSelectorHead(selector);
    WriteSelectorTail(selector);
}

void CMessageWriter::WriteAction(const CScriptAction& action)
{
    WriteI16(action.m_id);
    WriteSelector(action.m_selector1);
    WriteSelector(action.m_selector2);
    WriteSelector(action.m_selector3);
    WriteI32(action.m_int1);
    WriteI32(action.m_int2);
    WriteI32(action.m_int3);
    WriteText(action.m_string1);
    WriteText(action.m_string2);
    WriteI32(action.m_point.x);
    WriteI32(action.m_point.y);
}

// An item with an eight-letter name takes 9 bytes for the name, 6 for the counts, 2 for the extra
// value and 4 for the flags, 21 in all.
void CMessageWriter::WriteItem(CItem& item)
{
    WriteResourceName(item.m_resRef);
    for (int32_t n = 0; n < 3; ++n)
        WriteI16(item.GetUsageCount(n));
    WriteU16(item.m_extraValue);
    WriteU32(item.m_flags);
}

// The caller owns the new[] array. An empty payload still gets a one-byte array with size 0, so
// its pointer differs from the null that WriteTargetOrFail leaves on failure.
void CMessageWriter::Finish(uint8_t** data, uint32_t* size)
{
    *size = static_cast<uint32_t>(m_bytes.size());
    *data = new uint8_t[m_bytes.empty() ? 1 : m_bytes.size()];
    if (!m_bytes.empty())
        std::memcpy(*data, m_bytes.data(), m_bytes.size());
}

// The outputs are cleared first, so a caller that stops on FALSE hands back no payload. The writer
// does hold a null reference by then and should not be finished.
BOOL WriteTargetOrFail(CMessageWriter& writer, int32_t targetId, uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
    return writer.WriteReference(targetId);
}

void MarshalTargetOnly(int32_t targetId, uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (WriteTargetOrFail(writer, targetId, data, size))
        writer.Finish(data, size);
}

// Not CurrentGameScreen(): that one asks the frame, and at teardown the
// application's pointer is cleared after its screens are deleted but before
// the frame's, while the frame still names the deleted current screen. A
// message handled then finds no screen here instead of a dangling one.
CGameScreen* GetActiveGameScreen()
{
    // The cast also gives null when the current screen is of another kind, so callers must be
    // ready for null while the application is running.
    return g_pKelvorDravek != nullptr ? dynamic_cast<CGameScreen*>(g_pKelvorDravek->GetCurrentScreen()) : nullptr;
}

// The caller gives the message up: without an application to queue it, it is deleted right here,
// so the pointer must not be used after the call.
void PostGameMessage(CMessage* message)
{
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cMessageQueue.AddMessage(message, 0);
    else
        delete message;
}

// Copies the same values that ReadItem takes off the wire: name, three usage counts, extra value
// and flags.
void CopyItemState(CItem& to, const CItem& from)
{
    to.SetResRef(from.m_resRef, TRUE);
    to.m_usageCount1 = from.m_usageCount1;
    to.m_usageCount2 = from.m_usageCount2;
    to.m_usageCount3 = from.m_usageCount3;
    to.m_extraValue = from.m_extraValue;
    to.m_flags = from.m_flags;
}

// ---- Reader ------------------------------------------------------------------

CMessageReader::CMessageReader(const uint8_t* frame, uint32_t size)
    : m_frame(frame), m_size(size), m_offset(CMessage::HEADER_SIZE), m_good(frame != nullptr && size >= CMessage::HEADER_SIZE)
{
}

// On success the read position has already moved past the bytes, and the returned pointer looks
// into the frame itself, so it lasts no longer than the frame does.
BOOL CMessageReader::Take(uint32_t count, const uint8_t*& at)
{
    // While m_good holds, m_offset is at most m_size, so the subtraction cannot wrap; comparing
    // m_offset + count instead could overflow. With size 10 and offset 7, a count of 4 exceeds the
    // remaining 3 and is refused. m_good is tested first because a frame shorter than its header
    // would break that invariant.
    if (!m_good || count > m_size - m_offset) {
        m_good = FALSE;
        return FALSE;
    }
    at = m_frame + m_offset;
    m_offset += count;
    return TRUE;
}

BOOL CMessageReader::ReadU8(uint8_t& value)
{
    const uint8_t* p;
    if (!Take(1, p))
        return FALSE;
    value = p[0];
    return TRUE;
}

BOOL CMessageReader::ReadU16(uint16_t& value)
{
    const uint8_t* p;
    if (!Take(2, p))
        return FALSE;
    value = static_cast<uint16_t>(p[0] | (p[1] << 8));
    return TRUE;
}

BOOL CMessageReader::ReadU32(uint32_t& value)
{
    const uint8_t* p;
    if (!Take(4, p))
        return FALSE;
    value = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
            (static_cast<uint32_t>(p[3]) << 24);
    return TRUE;
}

BOOL CMessageReader::ReadI16(int16_t& value)
{
    uint16_t nValue;
    if (!ReadU16(nValue))
        return FALSE;
    value = static_cast<int16_t>(nValue);
    return TRUE;
}

BOOL CMessageReader::ReadI32(int32_t& value)
{
    uint32_t nValue;
    if (!ReadU32(nValue))
        return FALSE;
    value = static_cast<int32_t>(nValue);
    return TRUE;
}

// The talk table asserts on a reference it cannot fetch, as it should for
// the game's own; another machine's is refused here instead.
BOOL CMessageReader::ReadStringReference(uint32_t& strRef)
{
    if (!ReadU32(strRef))
        return FALSE;
    // Values from 0xFF000000 up stand for no string and pass without a look at the talk table.
    const BOOL bNoString = strRef > 0xFEFFFFFFu;
    if (!bNoString && (g_pKelvorDravek == nullptr || !g_pKelvorDravek->m_cTlkTable.IsFetchable(strRef)))
        m_good = FALSE;
    return m_good;
}

BOOL CMessageReader::ReadBytes(uint8_t* out, uint32_t count)
{
    const uint8_t* p;
    if (!Take(count, p))
        return FALSE;
    // A count of 0 succeeds without touching out, which may then be null.
    if (count != 0)
        std::memcpy(out, p, count);
    return TRUE;
}

BOOL CMessageReader::ReadText(CString& text)
{
    int16_t nLength;
    const uint8_t* p;
    // A negative length is refused before the cast would turn it into a huge count. m_good is set
    // here because Take is not reached in that case and would not record the failure.
    if (!ReadI16(nLength) || nLength < 0 || !Take(static_cast<uint32_t>(nLength), p)) {
        m_good = FALSE;
        return FALSE;
    }
    text = CString(reinterpret_cast<const char*>(p), nLength);
    return TRUE;
}

BOOL CMessageReader::ReadResourceName(CString& name)
{
    uint8_t nLength;
    // One byte more than the longest name, zero-filled, so a full eight-character name is still
    // terminated.
    char sName[kMaxResourceName + 1] = {};
    if (!ReadU8(nLength) || nLength > kMaxResourceName ||
        !ReadBytes(reinterpret_cast<uint8_t*>(sName), nLength)) {
        m_good = FALSE;
        return FALSE;
    }
    name = CString(sName);   // stops at an embedded NUL, as the zero-filled name does
    return TRUE;
}

BOOL CMessageReader::ReadResourceName(CResourceName& name)
{
    uint8_t nLength;
    // A shorter name leaves zeros behind it: five characters are followed by three zero bytes in
    // the field.
    uint8_t field[kMaxResourceName] = {};
    if (!ReadU8(nLength) || nLength > kMaxResourceName || !ReadBytes(field, nLength)) {
        m_good = FALSE;
        return FALSE;
    }
    name.SetFromField(field);
    return TRUE;
}

// Tells an intended "no object" (owner 0, remote id -1) from an object that this machine does not
// know. objectId is -1 in both cases, so only the result separates them.
CMessageReader::Reference CMessageReader::MapReference(uint32_t owner, int32_t remoteId, int32_t& objectId)
{
    objectId = -1;
    if (owner == 0 && remoteId == -1)
        return REFERENCE_NULL;
    CGameRemoteObjectArray* pArray = g_pObjectRegistry != nullptr ? g_pObjectRegistry->m_pRemoteArray : nullptr;
    int32_t nLocalId = -1;
    if (pArray == nullptr || !pArray->Find(owner, remoteId, nLocalId))
        return REFERENCE_UNKNOWN;
    objectId = nLocalId;
    return REFERENCE_KNOWN;
}

// FALSE means the bytes ran out, and then neither output is set. An unknown object still gives
// TRUE; the three readers below decide which kinds they accept.
BOOL CMessageReader::ReadReference(int32_t& objectId, Reference& kind)
{
    uint32_t nOwner;
    int32_t nRemoteId;
    if (!ReadU32(nOwner) || !ReadI32(nRemoteId))
        return FALSE;
    kind = MapReference(nOwner, nRemoteId, objectId);
    return TRUE;
}

// Refuses null and unknown references alike. The eight bytes are consumed and m_good stays set, so
// this FALSE alone does not stop later reads.
BOOL CMessageReader::ReadTarget(int32_t& objectId)
{
    Reference kind;
    return ReadReference(objectId, kind) && kind == REFERENCE_KNOWN;
}

// Accepts both null and unknown references, leaving -1 in objectId for either.
BOOL CMessageReader::ReadTargetOrNone(int32_t& objectId)
{
    Reference kind;
    return ReadReference(objectId, kind);
}

// Accepts a null reference as -1 but refuses an object this machine does not know.
BOOL CMessageReader::ReadObject(int32_t& objectId)
{
    Reference kind;
    return ReadReference(objectId, kind) && kind != REFERENCE_UNKNOWN;
}

BOOL CMessageReader::ReadSelectorHead(CAIObjectType& out)
{
    return ReadText(out.m_name) && ReadU8(out.m_allegiance) && ReadU8(out.m_general) && ReadU8(out.m_race) &&
           ReadU8(out.m_class) && ReadU8(out.m_specific) && ReadU8(out.m_gender) && ReadU8(out.m_alignment);
}

BOOL CMessageReader::ReadSelectorTail(CAIObjectType& out)
{
    uint8_t specialCases[CAIObjectType::SPECIAL_CASE_COUNT];
    if (!ReadObject(out.m_instanceId) || !ReadBytes(specialCases, sizeof specialCases))
        return FALSE;
    out.SetSpecialCases(specialCases);
    return TRUE;
}

BOOL CMessageReader::ReadSelector(CAIObjectType& out)
{
    // Reading into a local selector leaves out untouched when the frame ends halfway.
    CAIObjectType selector;
    if (!ReadSelectorHead(selector) || !ReadSelectorTail(selector))
        return FALSE;
    // Faction, team and region are not carried: they keep what out holds.
    const uint8_t nFaction = out.m_faction;
    const uint8_t nTeam = out.m_team;
    const int32_t nRegionKind = out.m_regionKind;
    int32_t circle[3];
    std::memcpy(circle, out.m_circle, sizeof circle);
    const RECT rect = out.m_rectangle;
    out = selector;
    out.m_faction = nFaction;
    out.m_team = nTeam;
    out.m_regionKind = nRegionKind;
    std::memcpy(out.m_circle, circle, sizeof circle);
    out.m_rectangle = rect;
    return TRUE;
}

BOOL CMessageReader::ReadAction(CScriptAction& out)
{
    // Filled in full before it is assigned, so a failed read leaves the caller's action as it was.
    CScriptAction action;
    if (!ReadI16(action.m_id) || !ReadSelector(action.m_selector1) || !ReadSelector(action.m_selector2) ||
        !ReadSelector(action.m_selector3) || !ReadI32(action.m_int1) || !ReadI32(action.m_int2) ||
        !ReadI32(action.m_int3) || !ReadText(action.m_string1) || !ReadText(action.m_string2))
        return FALSE;
    int32_t x, y;
    if (!ReadI32(x) || !ReadI32(y))
        return FALSE;
    action.m_point = {x, y};
    out = action;
    return TRUE;
}

BOOL CMessageReader::ReadItem(CItem& out)
{
    CResourceName name;
    int16_t counts[3];
    uint16_t nExtra;
    uint32_t nFlags;
    if (!ReadResourceName(name) || !ReadI16(counts[0]) || !ReadI16(counts[1]) || !ReadI16(counts[2]) ||
        !ReadU16(nExtra) || !ReadU32(nFlags))
        return FALSE;
    // Items in play are resolved when made, so a random-item placeholder
    // never travels; the item constructor takes a malformed one for a
    // programming error, so it is refused here.
    const CString sName = name.GetString();
    // The first six characters are compared without regard to case, so a name such as "rndmag01"
    // is refused too.
    for (LPCSTR szPrefix : {"RNDTRE", "RNDMAG", "RNDSCR"})
        if (sName.Left(6).CompareNoCase(szPrefix) == 0) {
            m_good = FALSE;
            return FALSE;
        }
    const CItem item(name, counts[0], counts[1], counts[2], nExtra, nFlags);
    CopyItemState(out, item);
    return TRUE;
}

// ---- Target hold -------------------------------------------------------------

CMessageTargetHold::CMessageTargetHold(int32_t objectId) : m_objectId(objectId)
{
    // Waits without limit for the exclusive hold. On failure the pointer is reset, because the
    // destructor takes a non-null pointer as proof that there is a hold to release.
    if (objectId == -1 || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetDenyWait(objectId, CGameObjectRegistry::kGameThread, &m_pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
        m_pObject = nullptr;
}

CMessageTargetHold::~CMessageTargetHold()
{
    if (m_pObject != nullptr)
        g_pObjectRegistry->ReleaseDeny(m_objectId, CGameObjectRegistry::kGameThread);
}

CGameAIBase* CMessageTargetHold::GetAIObject() const
{
    // The low bit of the object type marks the kinds that may be cast to CGameAIBase; the
    // static_cast checks nothing itself, so this test has to come first.
    if (m_pObject == nullptr || (m_pObject->GetObjectType() & 1) == 0)
        return nullptr;
    return static_cast<CGameAIBase*>(m_pObject);
}

CGameSprite* CMessageTargetHold::GetCreature() const
{
    // Needs the exact creature type, not just the low bit, since other AI objects are not sprites.
    if (m_pObject == nullptr || m_pObject->GetObjectType() != CGameObject::TYPE_CREATURE)
        return nullptr;
    return static_cast<CGameSprite*>(m_pObject);
}
