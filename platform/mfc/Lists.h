// Doubly linked lists: the template CList, the object, pointer and string
// lists, and CTypedPtrList over the pointer and object lists.
//
// A POSITION is the address of a node. Nodes are allocated one at a time and
// freed as soon as they are removed, so a stored POSITION stays valid across
// insertions and removals of other nodes, and the use of a removed one is
// caught by the address sanitizer in the test build. GetNext answers the
// element at the position and moves the position on, to NULL after the tail.
//
// The block size of the constructors is accepted for the callers' sake; there
// is no node pooling.
//
// The pointer lists hold void*; a 32-bit id stored in a pointer slot goes in
// as (void*)(uintptr_t)id and comes back whole through uintptr_t.
//
// Not thread-safe: the owner of a list guards it.
#pragma once

#include "mfc/Object.h"
#include "mfc/String.h"

#include <utility>

struct __POSITION {};
using POSITION = __POSITION*;

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
protected:
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    explicit CList(int nBlockSize = 10) { (void)nBlockSize; }
    ~CList() override { RemoveAll(); }

    int GetCount() const { return m_nCount; }
    int GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return NonEmpty("GetHead")->data; }
    const TYPE& GetHead() const { return NonEmpty("GetHead")->data; }
    TYPE& GetTail() { return NonEmptyTail("GetTail")->data; }
    const TYPE& GetTail() const { return NonEmptyTail("GetTail")->data; }

    TYPE RemoveHead()
    {
        CNode* node = NonEmpty("RemoveHead");
        TYPE value = std::move(node->data);
        FreeNode(node);
        return value;
    }
    TYPE RemoveTail()
    {
        CNode* node = NonEmptyTail("RemoveTail");
        TYPE value = std::move(node->data);
        FreeNode(node);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return Link(new CNode{nullptr, nullptr, newElement}, nullptr, m_pHead); }
    POSITION AddTail(ARG_TYPE newElement) { return Link(new CNode{nullptr, nullptr, newElement}, m_pTail, nullptr); }
    // Copies of the other list's elements, in its order, before the head or
    // after the tail.
    void AddHead(CList* newList)
    {
        if (newList == nullptr)
            platform::MfcFault("CList::AddHead: null list");
        POSITION after = nullptr;
        for (CNode* n = newList->m_pHead; n != nullptr; n = n->pNext)
            after = after == nullptr ? AddHead(n->data) : InsertAfter(after, n->data);
    }
    void AddTail(CList* newList)
    {
        if (newList == nullptr)
            platform::MfcFault("CList::AddTail: null list");
        // Counted, so that l.AddTail(&l) doubles the list once.
        CNode* n = newList->m_pHead;
        for (int i = newList->m_nCount; i > 0; --i, n = n->pNext)
            AddTail(n->data);
    }

    void RemoveAll()
    {
        CNode* n = m_pHead;
        while (n != nullptr) {
            CNode* next = n->pNext;
            delete n;
            n = next;
        }
        m_pHead = m_pTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return ToPos(m_pHead); }
    POSITION GetTailPosition() const { return ToPos(m_pTail); }

    TYPE& GetNext(POSITION& rPosition)
    {
        CNode* node = FromPos(rPosition, "GetNext");
        rPosition = ToPos(node->pNext);
        return node->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* node = FromPos(rPosition, "GetNext");
        rPosition = ToPos(node->pNext);
        return node->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        CNode* node = FromPos(rPosition, "GetPrev");
        rPosition = ToPos(node->pPrev);
        return node->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        CNode* node = FromPos(rPosition, "GetPrev");
        rPosition = ToPos(node->pPrev);
        return node->data;
    }

    TYPE& GetAt(POSITION position) { return FromPos(position, "GetAt")->data; }
    const TYPE& GetAt(POSITION position) const { return FromPos(position, "GetAt")->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { FromPos(pos, "SetAt")->data = newElement; }
    void RemoveAt(POSITION position) { FreeNode(FromPos(position, "RemoveAt")); }

    // A NULL position inserts at the head (InsertBefore) or the tail
    // (InsertAfter). Both answer the new element's position.
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        if (position == nullptr)
            return AddHead(newElement);
        CNode* at = FromPos(position, "InsertBefore");
        return Link(new CNode{nullptr, nullptr, newElement}, at->pPrev, at);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        if (position == nullptr)
            return AddTail(newElement);
        CNode* at = FromPos(position, "InsertAfter");
        return Link(new CNode{nullptr, nullptr, newElement}, at, at->pNext);
    }

    // The first position holding searchValue after startAfter (from the head
    // when NULL), or NULL.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        CNode* n = startAfter == nullptr ? m_pHead : FromPos(startAfter, "Find")->pNext;
        for (; n != nullptr; n = n->pNext)
            if (n->data == searchValue)
                return ToPos(n);
        return nullptr;
    }
    // The position of the zero-based index, or NULL when out of range.
    POSITION FindIndex(int nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        CNode* n = m_pHead;
        while (nIndex-- > 0)
            n = n->pNext;
        return ToPos(n);
    }

protected:
    static POSITION ToPos(CNode* node) { return reinterpret_cast<POSITION>(node); }
    static CNode* FromPos(POSITION pos, const char* what)
    {
        if (pos == nullptr)
            NullPosition(what);
        return reinterpret_cast<CNode*>(pos);
    }
    [[noreturn]] static void NullPosition(const char* what);
    CNode* NonEmpty(const char* what) const
    {
        if (m_pHead == nullptr)
            EmptyList(what);
        return m_pHead;
    }
    CNode* NonEmptyTail(const char* what) const
    {
        if (m_pTail == nullptr)
            EmptyList(what);
        return m_pTail;
    }
    [[noreturn]] static void EmptyList(const char* what);

    POSITION Link(CNode* node, CNode* prev, CNode* next)
    {
        node->pPrev = prev;
        node->pNext = next;
        (prev != nullptr ? prev->pNext : m_pHead) = node;
        (next != nullptr ? next->pPrev : m_pTail) = node;
        ++m_nCount;
        return ToPos(node);
    }
    void FreeNode(CNode* node)
    {
        (node->pPrev != nullptr ? node->pPrev->pNext : m_pHead) = node->pNext;
        (node->pNext != nullptr ? node->pNext->pPrev : m_pTail) = node->pPrev;
        --m_nCount;
        delete node;
    }

    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    int m_nCount = 0;
};

namespace platform {
[[noreturn]] void MfcListFault(const char* operation, const char* problem);
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::NullPosition(const char* what)
{
    platform::MfcListFault(what, "NULL position");
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::EmptyList(const char* what)
{
    platform::MfcListFault(what, "the list is empty");
}

// The three lists of the library, as classes of their own so that the code
// can derive from them and declare them ahead.
class CPtrList : public CList<void*, void*> {
public:
    explicit CPtrList(int nBlockSize = 10) : CList(nBlockSize) {}
};

class CObList : public CList<CObject*, CObject*> {
public:
    explicit CObList(int nBlockSize = 10) : CList(nBlockSize) {}
};

class CStringList : public CList<CString, const CString&> {
public:
    explicit CStringList(int nBlockSize = 10) : CList(nBlockSize) {}
};

extern template class CList<void*, void*>;
extern template class CList<CObject*, CObject*>;
extern template class CList<CString, const CString&>;

// A pointer or object list seen as a list of TYPE (a pointer type). Elements
// are answered by value: the slots hold the base's pointer type, so a
// reference of TYPE into them cannot be formed.
template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
public:
    explicit CTypedPtrList(int nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

    TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
    TYPE GetNext(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetNext(rPosition)); }
    TYPE GetPrev(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(rPosition)); }
    TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
    void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }

    POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
    POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
    void AddHead(CTypedPtrList* newList) { BASE_CLASS::AddHead(newList); }
    void AddTail(CTypedPtrList* newList) { BASE_CLASS::AddTail(newList); }
    POSITION InsertBefore(POSITION position, TYPE newElement) { return BASE_CLASS::InsertBefore(position, newElement); }
    POSITION InsertAfter(POSITION position, TYPE newElement) { return BASE_CLASS::InsertAfter(position, newElement); }
};
