// The object registry, through which every game object is reached by its
// 32-bit id, and the remote object array, which maps the (owner player,
// remote id) pairs of a network game to local ids. Both are members of the
// game state.
#pragma once

#include "resource/DkDataTypes.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <atomic>
#include <bitset>
#include <cstdint>

class CGameArea;
class CGameObject;
class CGameRemoteObjectArray;

// Every game object by id: (slot << 16) | check value; -1 is no object. An
// id is valid exactly while its slot holds its check; checks are reused over
// a game, never two registered objects sharing one.
// Three threads share it: 0 the game thread (the only one that adds, deletes,
// grows and clears, and which reads without the lock), 1 the drawing thread,
// 2 the path-search thread. The critical section this class is guards the
// slot table for threads 1 and 2 and for every change.
class CGameObjectRegistry : public CCriticalSection {
public:
    // Result codes of every operation.
    static constexpr BYTE kDone = 0;
    static constexpr BYTE kLockTimeout = 1;     // the lock was not obtained in time
    static constexpr BYTE kStaleId = 2;         // the slot holds another check
    static constexpr BYTE kBadId = 3;           // -1 or out of range
    static constexpr BYTE kShared = 4;          // another thread holds a share (retry)
    static constexpr BYTE kDenied = 5;          // another thread holds a deny (retry)
    static constexpr BYTE kFull = 6;
    // Thread indexes.
    static constexpr BYTE kGameThread = 0;
    static constexpr BYTE kDrawThread = 1;
    static constexpr BYTE kSearchThread = 2;
    static constexpr int kThreadCount = 3;
    // Check values run from 0 to kMaxCheck - 1 and start again at 0; a new
    // id takes the next value that no registered object holds. A counter at
    // kMaxCheck itself refuses every add.
    static constexpr int16_t kMaxCheck = 0x7FFF;

    // One slot. The counts are atomics: ReleaseDeny of thread 0 lowers them
    // without the lock while threads 1 and 2 read them under it. A free slot
    // keeps the next free slot index in its own field (the object field is a
    // pointer and holds all bits set while free).
    struct CEntry {
        std::atomic<uint8_t> m_shareCounts[kThreadCount];   // thread 0's shares are never counted
        std::atomic<uint8_t> m_denyCounts[kThreadCount];
        int16_t m_check;                       // -1 while free
        int16_t m_nextFree;                    // next slot of the free list while free; -1 ends it
        CGameObject* m_object;

        // A free entry: no counts, check -1, object all bits set.
        void Reset();
        // Takes over the check, link, object and counts of another entry.
        void CopyFrom(const CEntry& cOther);
    };

    CGameObjectRegistry(int16_t nSize, int16_t nGrowth);
    ~CGameObjectRegistry();
    CGameObjectRegistry(const CGameObjectRegistry&) = delete;
    CGameObjectRegistry& operator=(const CGameObjectRegistry&) = delete;

    // Operations that hand out an object set the out pointer to null first.
    // Every caller passes an infinite time-out (INFINITE).
    BYTE GetShare(int32_t nId, BYTE nThread, CGameObject** ppObject, DWORD dwTimeout);
    BYTE GetShareFast(int32_t nId, CGameObject** ppObject);
    BYTE GetShareWait(int32_t nId, BYTE nThread, CGameObject** ppObject, DWORD dwTimeout);
    BYTE ReleaseShare(int32_t nId, BYTE nThread, DWORD dwTimeout);
    BYTE ReleaseShareFast(int32_t nId);
    BYTE GetDeny(int32_t nId, BYTE nThread, CGameObject** ppObject, DWORD dwTimeout);
    BYTE GetDenyWait(int32_t nId, BYTE nThread, CGameObject** ppObject, DWORD dwTimeout);
    BYTE ReleaseDeny(int32_t nId, BYTE nThread);
    // Registers a new object and stamps its id into it.
    BYTE Add(int32_t* pId, CGameObject* pObject, DWORD dwTimeout);
    // Removes the object and gives its pointer; the caller deletes it.
    BYTE Delete(int32_t nId, BYTE nThread, CGameObject** ppObject, DWORD dwTimeout);
    // Deletes the object in the slot and puts the new one there under the same id.
    BYTE Replace(int32_t nId, BYTE nThread, CGameObject* pNewObject, DWORD dwTimeout);
    // Deletes every registered object and resets the registry and the remote
    // object array.
    void Clear();
    // The full id of the slot holding that check (highest slot first), or -1.
    int32_t FindByCheck(int16_t nCheck);

    CEntry* m_entries;           // the slot table
    int16_t m_size;              // slots allocated (0 when allocation failed)
    int16_t m_growth;            // slots added when the table is full
    int16_t m_highestIndex = -1; // highest slot index ever handed out
    int16_t m_checkCounter = 0;  // where the search for the next id's check starts
    int16_t m_freeHead = -1;     // first slot of the free list
    // The game state's remote object array, kept in step with the slots
    // (set by the game state; null for a registry of its own).
    CGameRemoteObjectArray* m_pRemoteArray = nullptr;
    // One bit per check value a registered object holds.
    std::bitset<kMaxCheck> m_heldChecks;

private:
    // 0 when the id names a used slot, 3 when it is -1 or out of range, 2
    // when the slot holds another check.
    BYTE CheckId(int32_t nId) const;
    // The steps before a locked look-up of an id: the null id is refused,
    // then the lock is taken within the timeout and the id checked. kDone
    // with the lock held; otherwise what went wrong.
    BYTE LockAndCheckId(CSingleLock& cLock, int32_t nId, DWORD dwTimeout);
    // The range test alone: 3 or 0.
    BYTE CheckRange(int32_t nId) const;
    // Picks a slot for a new object (free list, next unused, or growth); -1
    // when the table cannot grow.
    int32_t TakeSlot();
    // The check for a new id: the first from the counter on, wrapping at
    // kMaxCheck, that no registered object holds; -1 when every one is held.
    int16_t TakeCheck() const;
    void SetCheckHeld(int16_t nCheck, bool bHeld);
    // Copies the object's selector with the id as its instance id back into it.
    static void StampId(CGameObject* pObject, int32_t nId);
    // The network owner, remote id and remote array entry of a new object.
    void StampNetworkIdentity(CGameObject* pObject, int32_t nId);
    // Deletes every registered object and empties the table (no lock).
    void DeleteAllObjects();
    // Raises a per-thread count; 255 already held is an assertion.
    static void RaiseCount(std::atomic<uint8_t>& nCount);
    // Lowers a per-thread count; 0 is an assertion.
    static void LowerCount(std::atomic<uint8_t>& nCount);
};

// The remote-to-local id pairs of a network game, the control changes the
// host must tell the other players, and the area entries of areas loaded for
// players. Pairs are used on the game thread only; m_lock guards the pending
// changes and the area entries, which the host's message layer marshals.
class CGameRemoteObjectArray {
public:
    static constexpr int kMaxAreaEntries = 6;

    // One pair, in the bucket of the remote id's slot index.
    struct CPair {
        DWORD m_owner;        // owner player id
        int32_t m_remoteId;
        int32_t m_localId;
        CPair* m_next;
    };
    // One pending control change.
    struct CControlChange {
        DWORD m_owner;
        int32_t m_remoteId;
        DWORD m_newOwner;
        int32_t m_newRemoteId;
        uint8_t m_toLocal;
        CControlChange* m_next;
    };

    explicit CGameRemoteObjectArray(int16_t nBucketCount);
    ~CGameRemoteObjectArray();
    CGameRemoteObjectArray(const CGameRemoteObjectArray&) = delete;
    CGameRemoteObjectArray& operator=(const CGameRemoteObjectArray&) = delete;

    // 1 when a pair was added; with the stamp flag the local object takes the
    // pair's owner and remote id.
    BOOL Add(DWORD dwOwner, int32_t nRemoteId, int32_t nLocalId, BYTE bStamp);
    // 1 and the local id of the first matching pair, else 0.
    BOOL Find(DWORD dwOwner, int32_t nRemoteId, int32_t& nLocalId);
    // Add without stamping; on the host also (own player id, local id).
    BOOL AddLocalObject(DWORD dwOwner, int32_t nRemoteId, int32_t nLocalId);
    // Removes every pair of that local id.
    void RemoveLocalId(int32_t nLocalId);
    // Deletes all pairs, then the pending changes and the area entries.
    void RemoveAll();
    // Under the lock: deletes the pending changes and forgets the area entries.
    void ClearControlChanges();
    BOOL ChangeControl(DWORD dwOwner, int32_t nRemoteId, DWORD dwNewOwner, int32_t nNewRemoteId, BYTE bToLocal);
    // A new buffer of the pending changes (the caller frees it), or false when
    // nothing is pending.
    BOOL MarshalControlChanges(BYTE*& pBuffer, DWORD& nSize);
    // Applies a received buffer (its 3-byte message header included); 1.
    BOOL UnmarshalControlChanges(const BYTE* pBuffer, DWORD nSize);
    // Hands the objects of a player who left to this machine; 1.
    BOOL RemovePlayer(DWORD dwPlayerId);
    // Host only: after loading a game, hands objects to their players.
    BOOL ChangeControlOnLoadGame();
    // Host only: adds the area entry of an area being loaded and hands its
    // objects to this machine.
    BOOL AddAreaEntry(CGameArea* pArea);

private:
    // Replaces a received change's owner and remote id by those of the object
    // that the change names on this machine, through an area entry.
    void TranslateThroughArea(const char* szAreaName, uint16_t nCheckBase, uint32_t nSentRemoteId, DWORD& dwOwner,
                              int32_t& nRemoteId);

public:

    CPair** m_buckets;                         // list heads, by the remote id's slot index
    int32_t m_bucketCount;                     // up to 0x8000: the slot of every remote id has one
    int16_t m_pendingCount = 0;                // pending control changes
    CControlChange* m_pendingHead = nullptr;   // in order of arrival
    CControlChange* m_pendingTail = nullptr;
    int16_t m_areaEntryCount = 0;
    CResourceName m_areaNames[kMaxAreaEntries];          // area loaded for a player
    DWORD m_areaOwners[kMaxAreaEntries] = {};            // owner player of its objects
    int16_t m_areaCheckBases[kMaxAreaEntries] = {-1, -1, -1, -1, -1, -1};   // first object check on the owner's machine
    CCriticalSection m_lock;
};

// The program-wide registry: the game state's registry member.
extern CGameObjectRegistry* g_pObjectRegistry;

// Unregisters an object on the game thread for its deletion by the caller.
// The registry refuses while the drawing or the path-search thread holds the
// object shared, which happens in ordinary play; that refusal is waited out
// (the registry itself pauses before each refusal). Any other refusal is an
// assertion. TRUE when the id is gone from the registry.
BOOL UnregisterWhenReleased(CGameObjectRegistry& registry, int32_t nId);
