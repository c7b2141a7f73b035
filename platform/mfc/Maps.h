// Hash maps: the template CMap and the library's word, pointer and string
// maps. String keys are compared case-sensitively, as in the original.
//
// Entries are allocated one at a time; a POSITION from GetStartPosition or
// GetNextAssoc is the address of the next entry to visit, so removing the
// entry just visited (its key came back from GetNextAssoc) during an
// iteration is safe. The iteration visits every entry once, in an order of
// its own. The table grows when it gets crowded; adding entries during an
// iteration may make it see an entry twice or miss one.
//
// Not thread-safe: the owner of a map guards it.
#pragma once

#include "mfc/Lists.h" // POSITION
#include "mfc/Object.h"
#include "mfc/String.h"

#include <cstdint>
#include <type_traits>
#include <vector>

// Hash values of keys. Numbers and pointers hash by value, strings by their
// characters.
template <class KEY>
inline UINT HashKey(const KEY& key)
{
    if constexpr (std::is_pointer_v<KEY>) {
        const uint64_t v = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
        return static_cast<UINT>((v >> 4) ^ (v >> 32));
    } else {
        static_assert(std::is_integral_v<KEY> || std::is_enum_v<KEY>, "HashKey needs an overload for this key type");
        const uint64_t v = static_cast<uint64_t>(key);
        return static_cast<UINT>(v ^ (v >> 32));
    }
}

UINT HashKey(LPCSTR key);
inline UINT HashKey(const CString& key) { return HashKey(static_cast<LPCSTR>(key)); }

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
protected:
    struct CAssoc {
        CAssoc* pNext;
        UINT nHashValue;
        KEY key;
        VALUE value;
    };

public:
    explicit CMap(int nBlockSize = 10) { (void)nBlockSize; }
    ~CMap() override { RemoveAll(); }

    int GetCount() const { return m_nCount; }
    int GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        const CAssoc* assoc = Find(key, HashKey(key));
        if (assoc == nullptr)
            return FALSE;
        rValue = assoc->value;
        return TRUE;
    }

    // The value of key, added (value-initialised) when absent.
    VALUE& operator[](ARG_KEY key)
    {
        const UINT hash = HashKey(key);
        if (CAssoc* assoc = Find(key, hash))
            return assoc->value;
        if (m_buckets.empty())
            m_buckets.assign(m_nInitialSize, nullptr);
        else if (static_cast<size_t>(m_nCount) >= m_buckets.size() * 4)
            Rehash(static_cast<UINT>(m_buckets.size() * 2 + 1));
        CAssoc*& head = m_buckets[hash % m_buckets.size()];
        head = new CAssoc{head, hash, KEY(key), VALUE()};
        ++m_nCount;
        return head->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_buckets.empty())
            return FALSE;
        const UINT hash = HashKey(key);
        for (CAssoc** link = &m_buckets[hash % m_buckets.size()]; *link != nullptr; link = &(*link)->pNext) {
            CAssoc* assoc = *link;
            if (assoc->nHashValue == hash && assoc->key == key) {
                *link = assoc->pNext;
                delete assoc;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll()
    {
        for (CAssoc* head : m_buckets) {
            while (head != nullptr) {
                CAssoc* next = head->pNext;
                delete head;
                head = next;
            }
        }
        std::vector<CAssoc*>().swap(m_buckets);
        m_nCount = 0;
    }

    // NULL when the map is empty.
    POSITION GetStartPosition() const { return reinterpret_cast<POSITION>(FirstFrom(0)); }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        if (rNextPosition == nullptr)
            platform::MfcFault("CMap::GetNextAssoc: NULL position");
        const CAssoc* assoc = reinterpret_cast<const CAssoc*>(rNextPosition);
        rKey = assoc->key;
        rValue = assoc->value;
        const CAssoc* next = assoc->pNext != nullptr
                                 ? assoc->pNext
                                 : FirstFrom(assoc->nHashValue % m_buckets.size() + 1);
        rNextPosition = reinterpret_cast<POSITION>(const_cast<CAssoc*>(next));
    }

    // Sets the number of hash buckets; existing entries are redistributed.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE)
    {
        if (hashSize == 0)
            hashSize = 17;
        m_nInitialSize = hashSize;
        if (!m_buckets.empty() || bAllocNow)
            Rehash(hashSize);
    }
    UINT GetHashTableSize() const { return m_buckets.empty() ? m_nInitialSize : static_cast<UINT>(m_buckets.size()); }

protected:
    CAssoc* Find(ARG_KEY key, UINT hash) const
    {
        if (m_buckets.empty())
            return nullptr;
        for (CAssoc* assoc = m_buckets[hash % m_buckets.size()]; assoc != nullptr; assoc = assoc->pNext)
            if (assoc->nHashValue == hash && assoc->key == key)
                return assoc;
        return nullptr;
    }
    CAssoc* FirstFrom(size_t bucket) const
    {
        for (; bucket < m_buckets.size(); ++bucket)
            if (m_buckets[bucket] != nullptr)
                return m_buckets[bucket];
        return nullptr;
    }
    void Rehash(UINT size)
    {
        std::vector<CAssoc*> buckets(size, nullptr);
        for (CAssoc* head : m_buckets) {
            while (head != nullptr) {
                CAssoc* next = head->pNext;
                CAssoc*& slot = buckets[head->nHashValue % size];
                head->pNext = slot;
                slot = head;
                head = next;
            }
        }
        m_buckets.swap(buckets);
    }

    std::vector<CAssoc*> m_buckets;
    UINT m_nInitialSize = 17;
    int m_nCount = 0;
};

class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
public:
    explicit CMapWordToPtr(int nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {
public:
    explicit CMapWordToOb(int nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
public:
    explicit CMapPtrToPtr(int nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
public:
    explicit CMapPtrToWord(int nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapStringToPtr : public CMap<CString, LPCSTR, void*, void*> {
public:
    explicit CMapStringToPtr(int nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapStringToOb : public CMap<CString, LPCSTR, CObject*, CObject*> {
public:
    explicit CMapStringToOb(int nBlockSize = 10) : CMap(nBlockSize) {}
};
class CMapStringToString : public CMap<CString, LPCSTR, CString, LPCSTR> {
public:
    explicit CMapStringToString(int nBlockSize = 10) : CMap(nBlockSize) {}
};

extern template class CMap<WORD, WORD, void*, void*>;
extern template class CMap<WORD, WORD, CObject*, CObject*>;
extern template class CMap<void*, void*, void*, void*>;
extern template class CMap<void*, void*, WORD, WORD>;
extern template class CMap<CString, LPCSTR, void*, void*>;
extern template class CMap<CString, LPCSTR, CObject*, CObject*>;
extern template class CMap<CString, LPCSTR, CString, LPCSTR>;
