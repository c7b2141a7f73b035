/*
 * Maps a player's id for an object, the pair of owner and remote id, to the id of the object on
 * this machine, and passes control of objects between players. ChangeControl adds the new pair
 * beside the old one and, on the session's host, queues the change. MarshalControlChanges drains
 * that queue, with the recorded area entries, into one buffer; UnmarshalControlChanges reads such
 * a buffer and replays each change through ChangeControl. The area entries let the receiver turn a
 * sender's ids into those of its own load of the area. The queue and the entries share m_lock,
 * while the buckets are used without it.
 */
#include "game/CGameObjectRegistry.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "object/CGameObject.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// The bucket is bits 16 to 30 of the id, so 0x00050012 gives 5. The mask also drops the copies of
// the sign bit that the shift brings in, which keeps the result within 0 to 32767 even for a
// negative id.
int32_t SlotIndexOf(int32_t nRemoteId)
{
    return (nRemoteId >> 16) & 0x7FFF;
}

BOOL IsHostOfSession()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive() && g_pDravek->m_network.IsHost();
}

DWORD LocalPlayerId()
{
    // Without an application object the answer is 0, the same owner number that
    // ChangeControlOnLoadGame takes for objects of a saved game.
    return g_pDravek != nullptr ? g_pDravek->m_network.GetLocalPlayerId() : 0;
}

// Little-endian field writers and a bounded reader of the control-change
// buffer.
void PutU16(BYTE*& p, uint16_t n)
{
    // The writers move the caller's pointer and check no bound; MarshalControlChanges must have
    // counted the bytes beforehand.
    p[0] = static_cast<BYTE>(n);
    p[1] = static_cast<BYTE>(n >> 8);
    p += 2;
}
void PutU32(BYTE*& p, uint32_t n)
{
    // The lowest byte goes first: 0x11223344 is written as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(n >> (8 * i));
    p += 4;
}

// A cursor over a buffer it does not own, which must outlive it. A failed read leaves both the
// cursor and the output argument unchanged.
class CBufferReader {
public:
    CBufferReader(const BYTE* pData, DWORD nSize, DWORD nOffset) : m_data(pData), m_size(nSize), m_offset(nOffset) {}
    // Each read answers false, and reads nothing, when the field would pass
    // the end of the buffer.
    bool U8(uint8_t& n)
    {
        if (!Has(1))
            return false;
        n = m_data[m_offset++];
        return true;
    }
    bool U16(uint16_t& n)
    {
        if (!Has(2))
            return false;
        n = static_cast<uint16_t>(m_data[m_offset] | (m_data[m_offset + 1] << 8));
        m_offset += 2;
        return true;
    }
    bool U32(uint32_t& n)
    {
        if (!Has(4))
            return false;
        n = 0;
        // The cast comes before the shift because a byte of 0x80 or more, moved up 24 bits as a
        // signed int, would not fit.
        for (int i = 0; i < 4; ++i)
            n |= static_cast<uint32_t>(m_data[m_offset + i]) << (8 * i);
        m_offset += 4;
        return true;
    }
    bool Bytes(char* pOut, DWORD nCount)
    {
        if (!Has(nCount))
            return false;
        std::memcpy(pOut, m_data + m_offset, nCount);
        m_offset += nCount;
        return true;
    }
    // True only at the exact end, which lets the caller refuse a buffer with bytes left over.
    bool AtEnd() const { return m_offset == m_size; }

private:
    // The offset is compared first so that the unsigned subtraction cannot wrap. With size 10 and
    // offset 8 two bytes remain: U16 succeeds and U32 fails.
    bool Has(DWORD nCount) const { return m_offset <= m_size && m_size - m_offset >= nCount; }
    const BYTE* m_data;
    DWORD m_size;
    DWORD m_offset;
};

// The text of the assertions when an object of a loaded game cannot be read.
constexpr const char kShareRefused[] = "CGameRemoteObjectArray::ChangeControlOnLoadGame:  Share not allowed on object.\n";
constexpr const char kDenyRefused[] = "CGameRemoteObjectArray::ChangeControlOnLoadGame:  Deny not allowed on object.\n";

// Area slots whose objects a received control change may name.
constexpr int kTranslatedAreaSlots = 7;
// The load option that lets area loading draw the travel number.
constexpr BYTE kAnyTransition = 255;

// Sets a creature's control flag under a deny (thread 0); other objects are
// left alone.
void SetCreatureControlFlag(int32_t nId, uint8_t nType, uint8_t nFlag)
{
    // The callers pass a type they have just read with ReadIdentity, so an object of another type
    // costs no deny. That earlier success also means the registry exists, which is not checked
    // again here.
    if (nType != CGameObject::TYPE_CREATURE)
        return;
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetDenyWait(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return;
    static_cast<CGameSprite*>(pObject)->m_controlFlag = nFlag;
    g_pObjectRegistry->ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
}

// What a control change needs of an object, read under a share (thread 0).
struct CObjectIdentity {
    DWORD owner;
    int32_t remoteId;
    uint8_t objectType;
    uint8_t listType;
};

// Copies the fields out and gives the share back before returning, so the caller may then ask for
// a deny on the same object. On FALSE cIdentity is left as it was.
BOOL ReadIdentity(int32_t nId, CObjectIdentity& cIdentity)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShare(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
        return FALSE;
    cIdentity = {static_cast<DWORD>(pObject->m_controllingPlayer), pObject->m_remoteId, pObject->GetObjectType(),
                 pObject->GetListType()};
    g_pObjectRegistry->ReleaseShare(nId, CGameObjectRegistry::kGameThread, INFINITE);
    return TRUE;
}

// Reading starts after this many bytes, while MarshalControlChanges writes its data from the first
// byte; the buffer handed to UnmarshalControlChanges must therefore carry three bytes in front of
// that data.
constexpr DWORD kMessageHeaderSize = 3;
// Four 32-bit fields and the one-byte local flag: 4 * 4 + 1 = 17. It must change together with the
// fields written and read for a change.
constexpr DWORD kControlChangeSize = 17;
constexpr int kMaxNameLength = 8;

} // namespace

CGameRemoteObjectArray::CGameRemoteObjectArray(int16_t nBucketCount) : m_buckets(nullptr), m_bucketCount(nBucketCount)
{
    // The trailing parentheses set the bucket heads to null, which Find and Add rely on. A count
    // of zero or less gives an empty array that Add enlarges when the first pair comes.
    m_buckets = new (std::nothrow) CPair*[static_cast<size_t>(nBucketCount > 0 ? nBucketCount : 0)]();
    DK_ASSERT(m_buckets != nullptr);
}

CGameRemoteObjectArray::~CGameRemoteObjectArray()
{
    // The pairs are reached through the bucket array, so they have to be freed before it.
    RemoveAll();
    delete[] m_buckets;
}

// Both owner and remote id must match, since different players may use the same id for different
// objects. On a miss nLocalId keeps the caller's value.
BOOL CGameRemoteObjectArray::Find(DWORD dwOwner, int32_t nRemoteId, int32_t& nLocalId)
{
    const int32_t nBucket = SlotIndexOf(nRemoteId);
    // A bucket past the end has never received a pair, because Add enlarges the array before it
    // links one there.
    if (nBucket >= m_bucketCount)
        return FALSE;
    for (CPair* pPair = m_buckets[nBucket]; pPair != nullptr; pPair = pPair->m_next)
        if (pPair->m_owner == dwOwner && pPair->m_remoteId == nRemoteId) {
            nLocalId = pPair->m_localId;
            return TRUE;
        }
    return FALSE;
}

BOOL CGameRemoteObjectArray::Add(DWORD dwOwner, int32_t nRemoteId, int32_t nLocalId, BYTE bStamp)
{
    const int32_t nBucket = SlotIndexOf(nRemoteId);
    // The bucket number does not depend on the array's size, so growing needs no redistribution:
    // the chain heads are copied to the same indexes. With 10 buckets and an id of bucket 12 the
    // new array has 13, and buckets 10 to 12 start out null.
    if (nBucket >= m_bucketCount) {
        CPair** pNew = new (std::nothrow) CPair*[static_cast<size_t>(nBucket + 1)]();
        if (pNew == nullptr) {
            ReportAssertionFailure(__LINE__, __FILE__, "CGameRemoteObjectArray::Add: new failed in expanding array.");
            return FALSE;
        }
        for (int32_t i = 0; i < m_bucketCount; ++i)
            pNew[i] = m_buckets[i];
        delete[] m_buckets;
        m_buckets = pNew;
        m_bucketCount = nBucket + 1;
    }
    int32_t nExisting = -1;
    // A known pair gives FALSE even when it already leads to the same object, and in that case the
    // object is not stamped.
    if (Find(dwOwner, nRemoteId, nExisting)) {
        // One pair maps to one local object.
        DK_ASSERT(nExisting == nLocalId);
        return FALSE;
    }
    CPair* pPair = new (std::nothrow) CPair{dwOwner, nRemoteId, nLocalId, m_buckets[nBucket]};
    if (pPair == nullptr) {
        ReportAssertionFailure(__LINE__, __FILE__, "CGameRemoteObjectArray::Add: new failed.");
        return FALSE;
    }
    // The new pair becomes the head of its chain; its link to the former head was set when it was
    // built.
    m_buckets[nBucket] = pPair;
    if (!bStamp)
        return TRUE;
    // Stamping writes the new key into the object itself, where ReadIdentity later finds it. The
    // pair is linked by now and stays in the table even if the deny is refused and FALSE is
    // returned.
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetDenyWait(nLocalId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone) {
        ReportAssertionFailure(__LINE__, __FILE__, nullptr);
        return FALSE;
    }
    pObject->m_remoteId = nRemoteId;
    pObject->m_controllingPlayer = static_cast<int32_t>(dwOwner);
    g_pObjectRegistry->ReleaseDeny(nLocalId, CGameObjectRegistry::kGameThread);
    return TRUE;
}

BOOL CGameRemoteObjectArray::AddLocalObject(DWORD dwOwner, int32_t nRemoteId, int32_t nLocalId)
{
    const BOOL bAdded = Add(dwOwner, nRemoteId, nLocalId, FALSE);
    // The host also files the object under its own player id with the local id as remote id, so
    // that it can be found by the host's key. If that is the pair just added, the second Add
    // merely answers FALSE, which is ignored.
    if (IsHostOfSession())
        Add(LocalPlayerId(), nLocalId, nLocalId, FALSE);
    return bAdded;
}

void CGameRemoteObjectArray::RemoveLocalId(int32_t nLocalId)
{
    // The buckets follow remote ids, so a local id gives no hint where to look. An object can also
    // have several pairs, as ChangeControl leaves the old one in place; hence the search goes on
    // after a match.
    for (int32_t i = 0; i < m_bucketCount; ++i) {
        // ppLink points at the link that leads to the current pair, be it the bucket head or a
        // predecessor's m_next, so removing the first pair needs no special case. After a removal
        // it stays put, because that link already leads to the next pair.
        CPair** ppLink = &m_buckets[i];
        while (*ppLink != nullptr) {
            CPair* pPair = *ppLink;
            if (pPair->m_localId == nLocalId) {
                *ppLink = pPair->m_next;
                delete pPair;
            } else {
                ppLink = &pPair->m_next;
            }
        }
    }
}

void CGameRemoteObjectArray::RemoveAll()
{
    for (int32_t i = m_bucketCount - 1; i >= 0; --i) {
        CPair* pPair = m_buckets[i];
        while (pPair != nullptr) {
            // The next pair must be read before this one is deleted.
            CPair* pNext = pPair->m_next;
            delete pPair;
            pPair = pNext;
        }
        // The array and its size are kept, so the emptied table can be used again at once.
        m_buckets[i] = nullptr;
    }
    ClearControlChanges();
}

void CGameRemoteObjectArray::ClearControlChanges()
{
    CSingleLock cLock(&m_lock, TRUE);
    while (m_pendingHead != nullptr) {
        CControlChange* pNext = m_pendingHead->m_next;
        delete m_pendingHead;
        m_pendingHead = pNext;
    }
    m_pendingTail = nullptr;
    m_pendingCount = 0;
    // The entries' names and numbers stay in their arrays; with a count of zero they are no longer
    // read and get overwritten.
    m_areaEntryCount = 0;
}

// The old pair must be known, or nothing happens and FALSE comes back. It is not removed, so a
// later message that still uses the old key finds the object too.
BOOL CGameRemoteObjectArray::ChangeControl(DWORD dwOwner, int32_t nRemoteId, DWORD dwNewOwner, int32_t nNewRemoteId,
                                           BYTE bToLocal)
{
    int32_t nLocalId = -1;
    if (!Find(dwOwner, nRemoteId, nLocalId))
        return FALSE;
    // A change that names a pair already held by another object comes from
    // a confused peer; it is refused rather than stopping at Add's check.
    const DWORD dwTargetOwner = bToLocal ? LocalPlayerId() : dwNewOwner;
    // With bToLocal the new key is this machine's player and its own id for the object; dwNewOwner
    // and nNewRemoteId then matter only for the queued record.
    const int32_t nTargetRemote = bToLocal ? nLocalId : nNewRemoteId;
    int32_t nHeldBy = -1;
    if (Find(dwTargetOwner, nTargetRemote, nHeldBy) && nHeldBy != nLocalId)
        return FALSE;
    const BOOL bResult = Add(dwTargetOwner, nTargetRemote, nLocalId, TRUE);
    if (IsHostOfSession()) {
        // The record holds the arguments as given, not the target worked out above, so that each
        // receiver resolves bToLocal against its own player and local id. It is queued whatever
        // Add answered.
        CControlChange* pChange = new CControlChange{dwOwner, nRemoteId, dwNewOwner, nNewRemoteId, bToLocal, nullptr};
        CSingleLock cLock(&m_lock, TRUE);
        // Appending at the tail keeps the order of the changes, which matters because a later
        // change may name a pair that an earlier one creates.
        if (m_pendingTail != nullptr)
            m_pendingTail->m_next = pChange;
        else
            m_pendingHead = pChange;
        m_pendingTail = pChange;
        ++m_pendingCount;
    }
    return bResult;
}

// On TRUE the caller owns pBuffer and must free it with delete[], and the queue and area entries
// are empty. With no change pending the answer is FALSE, the outputs are untouched and recorded
// area entries wait for the next call.
BOOL CGameRemoteObjectArray::MarshalControlChanges(BYTE*& pBuffer, DWORD& nSize)
{
    // Held to the end, so that no change or entry can arrive between counting the bytes and
    // writing them.
    CSingleLock cLock(&m_lock, TRUE);
    if (m_pendingCount == 0)
        return FALSE;
    // The two counts take 2 bytes each. An area entry takes its name plus 7: a length byte, a
    // 4-byte owner and a 2-byte check base. One area with a six-letter name and two changes make 4
    // + 34 + 13 = 51 bytes.
    DWORD nTotal = 2 + 2 + kControlChangeSize * static_cast<DWORD>(m_pendingCount);
    for (int i = 0; i < m_areaEntryCount; ++i)
        nTotal += static_cast<DWORD>(m_areaNames[i].GetString().GetLength()) + 7;
    BYTE* pData = new (std::nothrow) BYTE[nTotal];
    DK_ASSERT(pData != nullptr);
    BYTE* p = pData;
    PutU16(p, static_cast<uint16_t>(m_areaEntryCount));
    for (int i = 0; i < m_areaEntryCount; ++i) {
        const CString sName = m_areaNames[i].GetString();
        const int nLength = sName.GetLength();
        *p++ = static_cast<BYTE>(nLength);
        std::memcpy(p, static_cast<LPCSTR>(sName), static_cast<size_t>(nLength));
        p += nLength;
        PutU32(p, m_areaOwners[i]);
        PutU16(p, static_cast<uint16_t>(m_areaCheckBases[i]));
    }
    PutU16(p, static_cast<uint16_t>(m_pendingCount));
    for (int i = 0; i < m_pendingCount; ++i) {
        // The head is written, unlinked and deleted in each round, so changes leave in the order
        // in which they were queued.
        CControlChange* pChange = m_pendingHead;
        DK_ASSERT_MSG(pChange != nullptr,
                      "CGameRemoteObjectArray::MarshalControlChanges(): Not enough control changes in list!\n");
        PutU32(p, pChange->m_owner);
        PutU32(p, static_cast<uint32_t>(pChange->m_remoteId));
        PutU32(p, pChange->m_newOwner);
        PutU32(p, static_cast<uint32_t>(pChange->m_newRemoteId));
        *p++ = pChange->m_toLocal;
        m_pendingHead = pChange->m_next;
        delete pChange;
    }
    DK_ASSERT(m_pendingHead == nullptr);
    DK_ASSERT(static_cast<DWORD>(p - pData) == nTotal);
    m_pendingTail = nullptr;
    m_pendingCount = 0;
    m_areaEntryCount = 0;
    pBuffer = pData;
    nSize = nTotal;
    return TRUE;
}

// Every field is checked against the size before it is read; a buffer too
// short for its counts, one with bytes left over, or a name longer than a
// resource name ends in the assertion.
BOOL CGameRemoteObjectArray::UnmarshalControlChanges(const BYTE* pBuffer, DWORD nSize)
{
    DK_ASSERT(pBuffer != nullptr && nSize != 0);
    CBufferReader cReader(pBuffer, nSize, kMessageHeaderSize);
    uint16_t nAreaCount = 0;
    // The reads stand inside DK_ASSERT here and below, so the macro must evaluate its argument in
    // every build; otherwise the fields would never be read.
    DK_ASSERT(cReader.U16(nAreaCount));
    // Has to precede the loop, which fills an array of fixed size.
    DK_ASSERT(nAreaCount <= kMaxAreaEntries);
    struct CReceivedArea {
        char name[kMaxNameLength + 1];
        uint32_t owner;
        uint16_t checkBase;
    };
    // Zeroing ends the names: at most 8 characters are copied into 9, so the last one remains a
    // terminator.
    CReceivedArea areas[kMaxAreaEntries] = {};
    for (uint16_t i = 0; i < nAreaCount; ++i) {
        CReceivedArea& a = areas[i];
        uint8_t nLength = 0;
        DK_ASSERT(cReader.U8(nLength));
        DK_ASSERT(nLength <= kMaxNameLength);
        DK_ASSERT(cReader.Bytes(a.name, nLength));
        DK_ASSERT(cReader.U32(a.owner));
        DK_ASSERT(cReader.U16(a.checkBase));
    }
    uint16_t nChangeCount = 0;
    DK_ASSERT(cReader.U16(nChangeCount));
    struct CReceived {
        uint32_t owner, remoteId, newOwner, newRemoteId;
        uint8_t toLocal;
    };
    std::unique_ptr<CReceived[]> pChanges(new CReceived[nChangeCount > 0 ? nChangeCount : 1]);
    for (uint16_t i = 0; i < nChangeCount; ++i) {
        CReceived& c = pChanges[i];
        // The && chain reads the fields in the order in which MarshalControlChanges wrote them and
        // stops at the first that does not fit.
        DK_ASSERT(cReader.U32(c.owner) && cReader.U32(c.remoteId) && cReader.U32(c.newOwner) &&
                  cReader.U32(c.newRemoteId) && cReader.U8(c.toLocal));
    }
    DK_ASSERT(cReader.AtEnd());
    for (uint16_t i = 0; i < nChangeCount; ++i) {
        const CReceived& c = pChanges[i];
        // The key starts out as sent and stays so unless an area of the same owner yields a
        // readable object. Each try begins from the sent id, so with several such areas the last
        // one that succeeds decides.
        DWORD dwOwner = c.owner;
        int32_t nRemoteId = static_cast<int32_t>(c.remoteId);
        for (uint16_t n = 0; n < nAreaCount; ++n)
            if (areas[n].owner == c.owner)
                TranslateThroughArea(areas[n].name, areas[n].checkBase, c.remoteId, dwOwner, nRemoteId);
        // The result is ignored, so a refused change does not hold up those after it. The new
        // owner and new remote id are passed on untranslated.
        ChangeControl(dwOwner, nRemoteId, c.newOwner, static_cast<int32_t>(c.newRemoteId), c.toLocal);
    }
    return TRUE;
}

// Hands the objects still controlled by the given player to the local player. The player's old
// pairs remain in the table.
BOOL CGameRemoteObjectArray::RemovePlayer(DWORD dwPlayerId)
{
    // Gather first: ChangeControl adds pairs to the buckets.
    CDWordArray cRemoteIds;
    CDWordArray cLocalIds;
    for (int32_t i = 0; i < m_bucketCount; ++i)
        for (CPair* pPair = m_buckets[i]; pPair != nullptr; pPair = pPair->m_next)
            if (pPair->m_owner == dwPlayerId) {
                cRemoteIds.Add(static_cast<DWORD>(pPair->m_remoteId));
                cLocalIds.Add(static_cast<DWORD>(pPair->m_localId));
            }
    for (INT_PTR i = 0; i < cLocalIds.GetSize(); ++i) {
        const int32_t nLocalId = static_cast<int32_t>(cLocalIds[i]);
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry == nullptr ||
            g_pObjectRegistry->GetDenyWait(nLocalId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
                CGameObjectRegistry::kDone) {
            ReportAssertionFailure(__LINE__, __FILE__,
                                   "CGameRemoteObjectArray::RemovePlayer:  Deny not allowed on object.\n");
            continue;
        }
        // A pair only shows that the player once had the object under that id. The object's own
        // stamp tells who controls it now, so one already passed on is left alone.
        const DWORD dwOwner = static_cast<DWORD>(pObject->m_controllingPlayer);
        // Must come before ChangeControl, whose Add asks for a deny on the same object.
        g_pObjectRegistry->ReleaseDeny(nLocalId, CGameObjectRegistry::kGameThread);
        if (dwOwner == dwPlayerId)
            ChangeControl(dwPlayerId, static_cast<int32_t>(cRemoteIds[i]), LocalPlayerId(), nLocalId, FALSE);
    }
    return TRUE;
}

// An object that the sender made while loading an area for a player has, on
// this machine, the check of the same place in this machine's load of that
// area: the sender's check less its entry's check base plus the area's first
// check here. When that object can be read, its owner and remote id replace
// the sent ones.
void CGameRemoteObjectArray::TranslateThroughArea(const char* szAreaName, uint16_t nCheckBase, uint32_t nSentRemoteId,
                                                  DWORD& dwOwner, int32_t& nRemoteId)
{
    CVtxGame* pGame = Game();
    // When the lookup cannot be made the caller's owner and remote id stay as they are, and the
    // change is tried with the sent key.
    if (pGame == nullptr || g_pObjectRegistry == nullptr)
        return;
    // The objects are those of this machine's load of the area: it is loaded
    // now when it is not yet (the load gives back an area already loaded).
    pGame->LoadArea(CString(szAreaName), kAnyTransition, 0, 0);
    for (int nSlot = 0; nSlot < kTranslatedAreaSlots; ++nSlot) {
        CGameArea* pArea = pGame->m_areaSlots[nSlot];
        if (pArea == nullptr || !(pArea->resourceName == CString(szAreaName)))
            continue;
        // The low 16 bits of the sent id are the sender's check. If they are 261, the sender's
        // base is 250 and the area starts at 400 here, the place is 261 - 250 = 11 and the local
        // check 411.
        const int16_t nCheck =
            static_cast<int16_t>((nSentRemoteId & 0xFFFF) - nCheckBase + static_cast<uint32_t>(pArea->firstObjectIndex));
        CObjectIdentity cIdentity{};
        const int32_t nLocalId = g_pObjectRegistry->FindByCheck(nCheck);
        if (nLocalId != -1 && ReadIdentity(nLocalId, cIdentity)) {
            dwOwner = cIdentity.owner;
            nRemoteId = cIdentity.remoteId;
        }
    }
}

// On the host, records how receivers can translate the area's ids, then takes over the area
// owner's objects. It relies on the area's objects having been created already, as it looks only
// at checks below the present counter.
BOOL CGameRemoteObjectArray::AddAreaEntry(CGameArea* pArea)
{
    if (!IsHostOfSession())
        return FALSE;
    DK_ASSERT(pArea != nullptr);
    DK_ASSERT(g_pObjectRegistry != nullptr);
    const DWORD dwAreaOwner = static_cast<DWORD>(pArea->networkOwnerId);
    const int16_t nFirstCheck = static_cast<int16_t>(pArea->firstObjectIndex);
    const int16_t nCheckCounter = g_pObjectRegistry->m_checkCounter;
    {
        // The braces end the lock before the sweep, since ChangeControl takes m_lock itself.
        CSingleLock cLock(&m_lock, TRUE);
        DK_ASSERT(m_areaEntryCount < kMaxAreaEntries);
        m_areaNames[m_areaEntryCount] = pArea->resourceName;
        m_areaOwners[m_areaEntryCount] = dwAreaOwner;
        m_areaCheckBases[m_areaEntryCount] = nFirstCheck;
        ++m_areaEntryCount;
    }
    for (int32_t nCheck = nFirstCheck; nCheck < nCheckCounter; ++nCheck) {
        const int32_t nId = g_pObjectRegistry->FindByCheck(static_cast<int16_t>(nCheck));
        if (nId == -1)
            continue;
        CObjectIdentity cIdentity{};
        if (!ReadIdentity(nId, cIdentity)) {
            ReportAssertionFailure(__LINE__, __FILE__, kShareRefused);
            continue;
        }
        // The range of checks can include objects of other owners; those keep their control.
        if (cIdentity.owner != dwAreaOwner)
            continue;
        SetCreatureControlFlag(nId, cIdentity.objectType, 1);
        // For these objects each receiver uses its own player and local id as the new key instead
        // of the host's.
        const BYTE bToLocal =
            cIdentity.listType == CGameObject::LIST_FRONT || cIdentity.objectType == CGameObject::TYPE_ITEM_LIST;
        ChangeControl(cIdentity.owner, cIdentity.remoteId, LocalPlayerId(), nId, bToLocal);
    }
    return TRUE;
}

// On the host, first takes over the saved game's objects and then deals the party members out to
// their players. The order matters: the second step passes on only objects the host already holds.
BOOL CGameRemoteObjectArray::ChangeControlOnLoadGame()
{
    if (!IsHostOfSession())
        return FALSE;
    DK_ASSERT(g_pObjectRegistry != nullptr);
    // The objects of the saved game (owner 0) pass to the host. Gathered
    // first: ChangeControl adds pairs to the buckets.
    CDWordArray cLocalIds;
    for (int32_t i = 0; i < m_bucketCount; ++i)
        for (CPair* pPair = m_buckets[i]; pPair != nullptr; pPair = pPair->m_next)
            if (pPair->m_owner == 0)
                cLocalIds.Add(static_cast<DWORD>(pPair->m_localId));
    for (INT_PTR i = 0; i < cLocalIds.GetSize(); ++i) {
        const int32_t nId = static_cast<int32_t>(cLocalIds[i]);
        CObjectIdentity cIdentity{};
        if (!ReadIdentity(nId, cIdentity)) {
            ReportAssertionFailure(__LINE__, __FILE__, kShareRefused);
            continue;
        }
        // An object with several pairs of owner 0 is gathered more than once; when its stamp has
        // changed by the second visit, it is skipped.
        if (cIdentity.owner != 0)
            continue;
        SetCreatureControlFlag(nId, cIdentity.objectType, 1);
        ChangeControl(0, cIdentity.remoteId, LocalPlayerId(), nId, cIdentity.listType == CGameObject::LIST_FRONT);
    }

    // Each party member held here passes to the player who controls it.
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return TRUE;
    for (int16_t nIndex = 0; nIndex < pGame->m_partyCount; ++nIndex) {
        const int32_t nId = pGame->GetCharacterSlot(nIndex);
        CObjectIdentity cIdentity{};
        if (!ReadIdentity(nId, cIdentity)) {
            // An id of -1 is an empty party slot and is passed over silently; only a real id that
            // cannot be read is reported.
            if (nId != -1)
                ReportAssertionFailure(__LINE__, __FILE__, kDenyRefused);
            continue;
        }
        if (cIdentity.owner != LocalPlayerId())
            continue;
        const int32_t nPlayerSlot = pGame->GetMultiplayerSettings()->GetCharacterControlledByPlayer(nIndex);
        DK_ASSERT(nPlayerSlot >= 0);
        if (nPlayerSlot < 0)
            continue;
        const DWORD dwPlayerId = g_pDravek->m_network.GetPlayerIdOfSlot(nPlayerSlot);
        // The flag becomes 1 for a member the host's own player controls and 0 for one that goes
        // to another player.
        SetCreatureControlFlag(nId, cIdentity.objectType, dwPlayerId == cIdentity.owner);
        // Only the owner part of the key changes; the remote id is kept, so the receiving player
        // knows the object by the id it had under the host.
        ChangeControl(cIdentity.owner, cIdentity.remoteId, dwPlayerId, cIdentity.remoteId, FALSE);
    }
    return TRUE;
}
