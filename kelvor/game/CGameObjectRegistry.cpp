/*
 * Hands out ids for game objects and turns them back into pointers for three threads, which mark
 * their use of an object in per-thread share and deny counts. Add picks a check value and a slot,
 * joins them into the id and stamps it into the object; a look-up splits the id and compares its
 * check with the slot's, so an id that outlives its object is recognised. A successful GetShare or
 * GetDeny is paired with its release, since an outstanding hold makes other operations refuse with
 * kShared or kDenied. During a network session Add also sets the object's owner and remote id, and
 * Delete announces the removal.
 */
#include "game/CGameObjectRegistry.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "object/CGameObject.h"
#include "frame/DkAssert.h"

#include <new>

CGameObjectRegistry* g_pObjectRegistry = nullptr;

namespace {

constexpr int32_t kNoObject = -1;

// The slot index and the check value of an id.
int32_t SlotOf(int32_t nId)
{
    // Id 0x0003002A gives slot 3 here and check 42 in CheckOf. The mask drops the sign bit, so the
    // slot is never negative.
    return (nId >> 16) & 0x7FFF;
}
int16_t CheckOf(int32_t nId)
{
    // A low half with bit 15 set comes out negative, which CheckRange refuses.
    return static_cast<int16_t>(nId & 0xFFFF);
}

BOOL IsSessionOpen()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive();
}

// Marks a free slot. It is neither null nor a usable pointer, so m_check has to be tested before
// the object field is used.
CGameObject* const kFreeObject = reinterpret_cast<CGameObject*>(~uintptr_t(0));

} // namespace

// ---------------------------------------------------------------------------
// CEntry

void CGameObjectRegistry::CEntry::Reset()
{
    for (int i = 0; i < kThreadCount; ++i) {
        m_shareCounts[i].store(0);
        m_denyCounts[i].store(0);
    }
    m_check = -1;
    m_nextFree = -1;
    m_object = kFreeObject;
}

// Atomics cannot be copied as a whole, so each count is loaded and stored singly. TakeSlot uses
// this to carry holds over to a larger table.
void CGameObjectRegistry::CEntry::CopyFrom(const CEntry& cOther)
{
    for (int i = 0; i < kThreadCount; ++i) {
        m_shareCounts[i].store(cOther.m_shareCounts[i].load());
        m_denyCounts[i].store(cOther.m_denyCounts[i].load());
    }
    m_check = cOther.m_check;
    m_nextFree = cOther.m_nextFree;
    m_object = cOther.m_object;
}

// ---------------------------------------------------------------------------
// CGameObjectRegistry

CGameObjectRegistry::CGameObjectRegistry(int16_t nSize, int16_t nGrowth) : m_entries(nullptr), m_size(0), m_growth(nGrowth)
{
    DK_ASSERT(nSize >= 0);
    DK_ASSERT(nGrowth > 0);
    m_entries = new (std::nothrow) CEntry[static_cast<size_t>(nSize > 0 ? nSize : 0)];
    if (m_entries == nullptr)
        return;   // the first Add grows the table
    for (int16_t i = 0; i < nSize; ++i)
        m_entries[i].Reset();
    // Set only once the entries exist. After a failed allocation it stays 0, which sends the first
    // TakeSlot straight to the growth branch.
    m_size = nSize;
}

CGameObjectRegistry::~CGameObjectRegistry()
{
    DeleteAllObjects();
    delete[] m_entries;
    m_entries = nullptr;
}

BYTE CGameObjectRegistry::CheckRange(int32_t nId) const
{
    // An empty registry has m_highestIndex -1, so every id is refused here before m_entries, which
    // may be null, is indexed.
    if (nId == kNoObject || CheckOf(nId) < 0 || CheckOf(nId) >= kMaxCheck || SlotOf(nId) > m_highestIndex)
        return kBadId;
    return kDone;
}

BYTE CGameObjectRegistry::CheckId(int32_t nId) const
{
    if (CheckRange(nId) != kDone)
        return kBadId;
    // A free slot holds -1 and CheckRange lets only non-negative checks through, so the id of a
    // freed slot is always stale.
    return m_entries[SlotOf(nId)].m_check == CheckOf(nId) ? kDone : kStaleId;
}

void CGameObjectRegistry::RaiseCount(std::atomic<uint8_t>& nCount)
{
    // The counts are single bytes: callers must release what they take.
    DK_ASSERT(nCount.load() < 255);
    // A wrap from 255 to 0 would make a held object look unheld, and Delete or Replace could then
    // take it away.
    nCount.fetch_add(1);
}

void CGameObjectRegistry::LowerCount(std::atomic<uint8_t>& nCount)
{
    DK_ASSERT(nCount.load() > 0);
    // Going below 0 would wrap to 255 and leave the slot looking held.
    nCount.fetch_sub(1);
}

BYTE CGameObjectRegistry::LockAndCheckId(CSingleLock& cLock, int32_t nId, DWORD dwTimeout)
{
    if (nId == kNoObject)
        return kBadId;
    if (!cLock.Lock(dwTimeout))
        return kLockTimeout;
    // The lock stays held whatever the check says; the caller's CSingleLock gives it back when it
    // goes out of scope.
    return CheckId(nId);
}

BYTE CGameObjectRegistry::GetShare(int32_t nId, BYTE nThread, CGameObject** ppObject, DWORD dwTimeout)
{
    if (nThread == kGameThread)
        return GetShareFast(nId, ppObject);
    *ppObject = nullptr;
    CSingleLock cLock(this);
    if (const BYTE nResult = LockAndCheckId(cLock, nId, dwTimeout); nResult != kDone)
        return nResult;
    CEntry& cEntry = m_entries[SlotOf(nId)];
    // The thread's own denies do not stand in its way; only those of the other two do.
    for (int i = 0; i < kThreadCount; ++i)
        if (i != nThread && cEntry.m_denyCounts[i].load() != 0)
            return kDenied;
    // Counted while the lock is still held, so a Delete or Replace that gets the lock next sees
    // the share.
    RaiseCount(cEntry.m_shareCounts[nThread]);
    *ppObject = cEntry.m_object;
    return kDone;
}

// Thread 0 only changes the table itself, so it reads without the lock and
// without counting; denies of other threads are not looked at.
BYTE CGameObjectRegistry::GetShareFast(int32_t nId, CGameObject** ppObject)
{
    *ppObject = nullptr;
    const BYTE nResult = CheckId(nId);
    if (nResult != kDone)
        return nResult;
    *ppObject = m_entries[SlotOf(nId)].m_object;
    return kDone;
}

// The timeout applies to each attempt's lock, not to the whole wait. On thread 0 the loop runs
// once, as GetShareFast returns neither of the retry codes.
BYTE CGameObjectRegistry::GetShareWait(int32_t nId, BYTE nThread, CGameObject** ppObject, DWORD dwTimeout)
{
    BYTE nResult;
    do
        nResult = GetShare(nId, nThread, ppObject, dwTimeout);
    while (nResult == kShared || nResult == kDenied);
    return nResult;
}

BYTE CGameObjectRegistry::ReleaseShare(int32_t nId, BYTE nThread, DWORD dwTimeout)
{
    if (nThread == kGameThread)
        return ReleaseShareFast(nId);
    if (nId == kNoObject)
        return kBadId;
    CSingleLock cLock(this);
    if (!cLock.Lock(dwTimeout))
        return kLockTimeout;
    // Only the range is tested, not CheckId, because CheckId would report a freed slot as stale
    // and the share would not be given back.
    if (CheckRange(nId) != kDone)
        return kBadId;
    CEntry& cEntry = m_entries[SlotOf(nId)];
    // A share of an object deleted meanwhile is still given back.
    if (cEntry.m_check != -1 && cEntry.m_check != CheckOf(nId))
        return kStaleId;
    LowerCount(cEntry.m_shareCounts[nThread]);
    return kDone;
}

// Thread 0's shares are not counted, so there is nothing to lower; the result only tells whether
// the id still fits its slot or the slot is free.
BYTE CGameObjectRegistry::ReleaseShareFast(int32_t nId)
{
    if (CheckRange(nId) != kDone)
        return kBadId;
    const int16_t nCheck = m_entries[SlotOf(nId)].m_check;
    return nCheck == -1 || nCheck == CheckOf(nId) ? kDone : kStaleId;
}

BYTE CGameObjectRegistry::GetDeny(int32_t nId, BYTE nThread, CGameObject** ppObject, DWORD dwTimeout)
{
    *ppObject = nullptr;
    CSingleLock cLock(this);
    if (const BYTE nResult = LockAndCheckId(cLock, nId, dwTimeout); nResult != kDone)
        return nResult;
    CEntry& cEntry = m_entries[SlotOf(nId)];
    // Only shares block a deny: two threads may hold denies at once.
    for (int i = 0; i < kThreadCount; ++i)
        if (i != nThread && cEntry.m_shareCounts[i].load() != 0) {
            // The lock goes before the pause, because the thread holding the share needs it in
            // ReleaseShare.
            cLock.Unlock();
            if (nThread == kGameThread)
                Sleep(1);
            return kShared;
        }
    RaiseCount(cEntry.m_denyCounts[nThread]);
    *ppObject = cEntry.m_object;
    return kDone;
}

BYTE CGameObjectRegistry::GetDenyWait(int32_t nId, BYTE nThread, CGameObject** ppObject, DWORD dwTimeout)
{
    BYTE nResult;
    do
        nResult = GetDeny(nId, nThread, ppObject, dwTimeout);
    while (nResult == kShared || nResult == kDenied);
    return nResult;
}

// Thread 0 gives a deny back without the lock, as it is the only thread that
// changes the table. Threads 1 and 2 take the lock, so that the table cannot
// be replaced by a growth under them.
BYTE CGameObjectRegistry::ReleaseDeny(int32_t nId, BYTE nThread)
{
    // Constructed without locking, so for thread 0 it stays open and its destructor has nothing to
    // undo.
    CSingleLock cLock(this);
    if (nThread != kGameThread)
        cLock.Lock(INFINITE);
    if (CheckRange(nId) != kDone)
        return kBadId;
    CEntry& cEntry = m_entries[SlotOf(nId)];
    if (cEntry.m_check != -1 && cEntry.m_check != CheckOf(nId))
        return kStaleId;
    LowerCount(cEntry.m_denyCounts[nThread]);
    return kDone;
}

// Tries the free list, then the next unused slot, then growth. Growth may replace m_entries, so no
// reference to an entry may be kept across a call.
int32_t CGameObjectRegistry::TakeSlot()
{
    if (m_freeHead != -1) {
        const int32_t nSlot = m_freeHead;
        m_freeHead = m_entries[nSlot].m_nextFree;
        return nSlot;
    }
    if (m_highestIndex + 1 < m_size)
        return ++m_highestIndex;
    // Added in 32 bits so that the sum cannot overflow int16_t before the limit test. With 100
    // slots in use and a growth of 50, the new table has 150 entries, slots 0 to 99 are copied and
    // slot 100 is returned.
    const int32_t nNewSize = m_size + m_growth;
    if (nNewSize >= kMaxCheck)
        return -1;
    CEntry* pNew = new (std::nothrow) CEntry[static_cast<size_t>(nNewSize)];
    if (pNew == nullptr)
        return -1;
    for (int32_t i = 0; i < nNewSize; ++i)
        pNew[i].Reset();
    for (int32_t i = 0; i <= m_highestIndex; ++i)
        pNew[i].CopyFrom(m_entries[i]);
    delete[] m_entries;
    m_entries = pNew;
    m_size = static_cast<int16_t>(nNewSize);
    return ++m_highestIndex;
}

// Changes nothing: Add marks the value as held and moves the counter once a slot is found too.
// With the counter at 32766 and that value held, the search goes on at 0.
int16_t CGameObjectRegistry::TakeCheck() const
{
    if (m_checkCounter < 0 || m_checkCounter >= kMaxCheck)
        return -1;
    int32_t nCheck = m_checkCounter;
    for (int32_t nTried = 0; nTried < kMaxCheck; ++nTried) {
        if (!m_heldChecks.test(static_cast<size_t>(nCheck)))
            return static_cast<int16_t>(nCheck);
        nCheck = nCheck + 1 == kMaxCheck ? 0 : nCheck + 1;
    }
    return -1;
}

void CGameObjectRegistry::SetCheckHeld(int16_t nCheck, bool bHeld)
{
    // Keeps -1 and other values outside the bit set away from set(), which throws on a bad
    // position.
    if (nCheck >= 0 && nCheck < kMaxCheck)
        m_heldChecks.set(static_cast<size_t>(nCheck), bHeld);
}

void CGameObjectRegistry::StampId(CGameObject* pObject, int32_t nId)
{
    CAIObjectType cType = pObject->GetAIType();
    cType.m_instanceId = nId;
    pObject->SetAIType(cType, TRUE);
}

// Chooses the owner by where the object comes from: the receiving owner, player 0 while building,
// or else the local player. The flags are tested in that order, so the receiving flag wins when
// both are set.
void CGameObjectRegistry::StampNetworkIdentity(CGameObject* pObject, int32_t nId)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    CGameMessageLayer* pLayer = g_pKelvorDravek->GetMessageLayer();
    if (pGame->m_receivingAreaFlag) {
        pObject->m_controllingPlayer = static_cast<int32_t>(pGame->m_receivingOwner);
        pObject->m_remoteId = nId;
        // Despite the name this keeps the smallest check: from 500, ids with checks 300, 400 and
        // 200 leave 300, 300 and 200.
        if (CheckOf(nId) < pGame->m_highestReceivedCheck)
            pGame->m_highestReceivedCheck = CheckOf(nId);
    } else if (pGame->m_buildingFlag) {
        pObject->m_controllingPlayer = 0;
        pObject->m_remoteId = nId;
    } else if (!pLayer->m_bCreatingRemoteObject) {
        pObject->m_controllingPlayer = static_cast<int32_t>(g_pDravek->m_network.GetLocalPlayerId());
        pObject->m_remoteId = nId;
        // A container's contents go with its announcement; they come with
        // the containers' own work, so it is announced empty.
        if (pObject->GetObjectType() == CGameObject::TYPE_CONTAINER)
            pLayer->SendNewObject(nId, CGameObject::TYPE_CONTAINER, nullptr, 0);
    } else {
        // With m_bCreatingRemoteObject set, the object gets neither an owner nor a remote array
        // pair here.
        return;
    }
    if (m_pRemoteArray != nullptr)
        m_pRemoteArray->AddLocalObject(static_cast<DWORD>(pObject->m_controllingPlayer), pObject->m_remoteId,
                                              nId);
}

BYTE CGameObjectRegistry::Add(int32_t* pId, CGameObject* pObject, DWORD dwTimeout)
{
    DK_ASSERT(pId != nullptr);
    DK_ASSERT(pObject != nullptr);
    CSingleLock cLock(this);
    if (!cLock.Lock(dwTimeout))
        return kLockTimeout;
    // Taken before the slot because TakeCheck alters nothing. In the reverse order, a failure here
    // would lose a slot already removed from the free list.
    const int16_t nCheck = TakeCheck();
    if (nCheck < 0)
        return kFull;
    const int32_t nSlot = TakeSlot();
    if (nSlot < 0)
        return kFull;
    // Slot 3 with check 42 gives 196650. The check is not negative, so no sign bits spill into the
    // slot half.
    const int32_t nId = (nSlot << 16) | nCheck;
    CEntry& cEntry = m_entries[nSlot];
    cEntry.m_check = nCheck;
    cEntry.m_nextFree = -1;
    cEntry.m_object = pObject;
    SetCheckHeld(nCheck, true);
    // Moving past the value just used delays its reuse until the counter has come round. If check
    // 5 is freed while the counter is at 6, the next object gets 6 and old ids with check 5 stay
    // stale, even when the slot is the same.
    m_checkCounter = static_cast<int16_t>(nCheck + 1 == kMaxCheck ? 0 : nCheck + 1);
    *pId = nId;
    StampId(pObject, nId);
    if (IsSessionOpen())
        StampNetworkIdentity(pObject, nId);
    return kDone;
}

BYTE CGameObjectRegistry::Delete(int32_t nId, BYTE nThread, CGameObject** ppObject, DWORD dwTimeout)
{
    DK_ASSERT(nThread == kGameThread);
    DK_ASSERT(nThread <= kSearchThread);
    if (nId == kNoObject)
        return kBadId;
    CSingleLock cLock(this);
    if (!cLock.Lock(dwTimeout))
        return kLockTimeout;
    *ppObject = nullptr;
    const BYTE nResult = CheckId(nId);
    if (nResult != kDone)
        return nResult;
    const int32_t nSlot = SlotOf(nId);
    CEntry& cEntry = m_entries[nSlot];
    // Thread 0 has no counted shares, so only the other two threads are looked at.
    if (cEntry.m_shareCounts[kDrawThread].load() != 0 || cEntry.m_shareCounts[kSearchThread].load() != 0) {
        // Unlocked before the pause so that the sharing thread can get into ReleaseShare.
        cLock.Unlock();
        Sleep(1);
        return kShared;
    }
    // Done while the id still resolves to the object; the lines below end that.
    if (IsSessionOpen() && g_pKelvorDravek != nullptr &&
        !g_pKelvorDravek->GetMessageLayer()->m_bCreatingRemoteObject)
        g_pKelvorDravek->GetMessageLayer()->AnnounceObjectRemoval(nId);
    *ppObject = cEntry.m_object;
    SetCheckHeld(cEntry.m_check, false);
    // The hold counts are left alone. A deny that the game thread took before deleting can still
    // be given back, as ReleaseDeny accepts a slot whose check is -1.
    cEntry.m_check = -1;
    cEntry.m_object = kFreeObject;
    // Last freed is first reused: after freeing slot 4 and then 7, the next two objects get 7 and
    // then 4.
    cEntry.m_nextFree = m_freeHead;
    m_freeHead = static_cast<int16_t>(nSlot);
    if (m_pRemoteArray != nullptr)
        m_pRemoteArray->RemoveLocalId(nId);
    return kDone;
}

// Only the object pointer changes. The check, its held bit and any remote array pair stay, so
// existing ids now lead to the new object; its owner and remote id are not set here.
BYTE CGameObjectRegistry::Replace(int32_t nId, BYTE nThread, CGameObject* pNewObject, DWORD dwTimeout)
{
    DK_ASSERT(nThread == kGameThread);
    DK_ASSERT(pNewObject != nullptr);
    CSingleLock cLock(this);
    if (const BYTE nResult = LockAndCheckId(cLock, nId, dwTimeout); nResult != kDone)
        return nResult;
    CEntry& cEntry = m_entries[SlotOf(nId)];
    for (int i = 0; i < kThreadCount; ++i) {
        const BOOL bDeny = cEntry.m_denyCounts[i].load() != 0;
        const BOOL bShare = cEntry.m_shareCounts[i].load() != 0;
        if (!bDeny && !bShare)
            continue;
        // The caller's own hold would leave it with a deleted object.
        DK_ASSERT(i != nThread);
        if (bDeny)
            return kDenied;
        cLock.Unlock();
        Sleep(1);
        return kShared;
    }
    // Reached only when no thread has a counted hold, and the lock keeps threads 1 and 2 from
    // taking one until the new pointer is in place.
    delete cEntry.m_object;
    cEntry.m_object = pNewObject;
    StampId(pNewObject, nId);
    return kDone;
}

void CGameObjectRegistry::DeleteAllObjects()
{
    if (m_entries == nullptr)
        return;
    // Runs from the top slot down, and each entry is reset after its object is gone. An object's
    // destructor therefore still finds the objects in lower slots registered, while higher slots
    // are already free.
    for (int32_t i = m_highestIndex; i >= 0; --i) {
        CEntry& cEntry = m_entries[i];
        if (cEntry.m_check != -1)
            delete cEntry.m_object;
        cEntry.Reset();
    }
    m_highestIndex = -1;
    m_freeHead = -1;
    // Numbering starts afresh: the next object gets slot 0 and check 0, so id 0, which is a valid
    // id. Ids kept from before may match new objects and must be dropped.
    m_checkCounter = 0;
    m_heldChecks.reset();
}

void CGameObjectRegistry::Clear()
{
    CSingleLock cLock(this);
    const BOOL bLocked = cLock.Lock(INFINITE);
    DK_ASSERT(bLocked);
    DeleteAllObjects();
    // DeleteAllObjects does not remove pairs one by one as Delete does, so they are all dropped
    // here.
    if (m_pRemoteArray != nullptr)
        m_pRemoteArray->RemoveAll();
}

// The check must not be negative, since -1 would match a free slot. Registered objects never share
// a check, so at most one slot fits.
int32_t CGameObjectRegistry::FindByCheck(int16_t nCheck)
{
    CSingleLock cLock(this, TRUE);
    for (int32_t i = m_highestIndex; i >= 0; --i)
        if (m_entries[i].m_check == nCheck)
            return (i << 16) | static_cast<uint16_t>(nCheck);
    return kNoObject;
}

BOOL UnregisterWhenReleased(CGameObjectRegistry& registry, int32_t nId)
{
    CGameObject* pObject = nullptr;
    BYTE nResult;
    // Delete releases the lock and sleeps before it returns kShared, so this loop gives the other
    // threads time to finish. The pointer it yields is not passed on; the caller must already have
    // its own.
    do
        nResult = registry.Delete(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE);
    while (nResult == CGameObjectRegistry::kShared);
    DK_ASSERT(nResult == CGameObjectRegistry::kDone);
    return nResult == CGameObjectRegistry::kDone;
}
