// Growable arrays: the template CArray, the library's pointer, number, string
// and object arrays, and CTypedPtrArray over the pointer and object arrays.
//
// Elements are contiguous; new elements made by SetSize, SetAtGrow or
// InsertAt past the end are value-initialised (numbers and pointers zero,
// strings empty). An index outside the array is a fault of the caller and
// stops the program (platform::MfcFault) instead of touching memory.
//
// Not thread-safe: the owner of an array guards it.
#pragma once

#include "mfc/Object.h"
#include "mfc/String.h"

#include <vector>

namespace platform {
[[noreturn]] void MfcArrayFault(const char* operation, int index, int size);
}

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;

    int GetSize() const { return static_cast<int>(m_data.size()); }
    int GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    int GetUpperBound() const { return GetSize() - 1; }

    // growBy is accepted for the callers' sake; growth is geometric.
    void SetSize(int nNewSize, int nGrowBy = -1)
    {
        (void)nGrowBy;
        if (nNewSize < 0)
            platform::MfcArrayFault("SetSize", nNewSize, GetSize());
        if (nNewSize == 0) {
            std::vector<TYPE>().swap(m_data);
            return;
        }
        m_data.resize(static_cast<size_t>(nNewSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { std::vector<TYPE>().swap(m_data); }

    const TYPE& GetAt(int nIndex) const { return m_data[Checked("GetAt", nIndex)]; }
    TYPE& GetAt(int nIndex) { return m_data[Checked("GetAt", nIndex)]; }
    void SetAt(int nIndex, ARG_TYPE newElement) { m_data[Checked("SetAt", nIndex)] = newElement; }
    TYPE& ElementAt(int nIndex) { return m_data[Checked("ElementAt", nIndex)]; }
    const TYPE& ElementAt(int nIndex) const { return m_data[Checked("ElementAt", nIndex)]; }
    TYPE& operator[](int nIndex) { return m_data[Checked("operator[]", nIndex)]; }
    const TYPE& operator[](int nIndex) const { return m_data[Checked("operator[]", nIndex)]; }

    // Null while the array is empty.
    TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }
    const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }

    // Answers the new element's index.
    int Add(ARG_TYPE newElement)
    {
        m_data.push_back(newElement);
        return GetSize() - 1;
    }
    // Answers the index of the first appended element.
    int Append(const CArray& src)
    {
        const int old = GetSize();
        if (&src == this) {
            const std::vector<TYPE> copy(m_data);
            m_data.insert(m_data.end(), copy.begin(), copy.end());
        } else {
            m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        }
        return old;
    }
    void Copy(const CArray& src)
    {
        if (&src != this)
            m_data = src.m_data;
    }
    // Grows the array to hold nIndex when it is past the end.
    void SetAtGrow(int nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0)
            platform::MfcArrayFault("SetAtGrow", nIndex, GetSize());
        if (nIndex >= GetSize()) {
            const TYPE value(newElement); // newElement may live in the array
            m_data.resize(static_cast<size_t>(nIndex) + 1);
            m_data[static_cast<size_t>(nIndex)] = value;
            return;
        }
        m_data[static_cast<size_t>(nIndex)] = newElement;
    }
    // nCount copies at nIndex, moving the rest up; an index past the end grows
    // the array first.
    void InsertAt(int nIndex, ARG_TYPE newElement, int nCount = 1)
    {
        if (nIndex < 0 || nCount < 0)
            platform::MfcArrayFault("InsertAt", nIndex, GetSize());
        if (nCount == 0)
            return;
        const TYPE value(newElement);
        if (nIndex >= GetSize()) {
            m_data.resize(static_cast<size_t>(nIndex) + static_cast<size_t>(nCount));
            for (int i = 0; i < nCount; ++i)
                m_data[static_cast<size_t>(nIndex + i)] = value;
            return;
        }
        m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), value);
    }
    void InsertAt(int nStartIndex, const CArray* pNewArray)
    {
        if (pNewArray == nullptr || nStartIndex < 0)
            platform::MfcArrayFault("InsertAt", nStartIndex, GetSize());
        if (pNewArray->m_data.empty())
            return;
        const std::vector<TYPE> copy(pNewArray->m_data);
        if (nStartIndex > GetSize())
            m_data.resize(static_cast<size_t>(nStartIndex));
        m_data.insert(m_data.begin() + nStartIndex, copy.begin(), copy.end());
    }
    void RemoveAt(int nIndex, int nCount = 1)
    {
        if (nIndex < 0 || nCount < 0 || nCount > GetSize() - nIndex)
            platform::MfcArrayFault("RemoveAt", nIndex, GetSize());
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }

protected:
    size_t Checked(const char* operation, int nIndex) const
    {
        if (nIndex < 0 || nIndex >= GetSize())
            platform::MfcArrayFault(operation, nIndex, GetSize());
        return static_cast<size_t>(nIndex);
    }

    std::vector<TYPE> m_data;
};

class CPtrArray : public CArray<void*, void*> {};
class CObArray : public CArray<CObject*, CObject*> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CWordArray : public CArray<WORD, WORD> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CStringArray : public CArray<CString, const CString&> {};

extern template class CArray<void*, void*>;
extern template class CArray<CObject*, CObject*>;
extern template class CArray<BYTE, BYTE>;
extern template class CArray<WORD, WORD>;
extern template class CArray<DWORD, DWORD>;
extern template class CArray<CString, const CString&>;

// A pointer or object array seen as an array of TYPE (a pointer type).
// GetAt answers by value. operator[] and ElementAt answer a small reference
// object that reads as TYPE and writes through SetAt, because the slots hold
// the base's pointer type and a TYPE& into them cannot be formed:
// arr[i] = p, arr[i]->Member(), delete arr[i] and TYPE p = arr[i] all work.
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
public:
    class Ref {
    public:
        Ref(BASE_CLASS& array, int index) : m_array(array), m_index(index) {}
        operator TYPE() const { return static_cast<TYPE>(m_array.BASE_CLASS::GetAt(m_index)); }
        TYPE operator->() const { return static_cast<TYPE>(*this); }
        Ref& operator=(TYPE value)
        {
            m_array.BASE_CLASS::SetAt(m_index, value);
            return *this;
        }
        Ref& operator=(const Ref& other) { return *this = static_cast<TYPE>(other); }

    private:
        BASE_CLASS& m_array;
        int m_index;
    };

    TYPE GetAt(int nIndex) const { return static_cast<TYPE>(BASE_CLASS::GetAt(nIndex)); }
    void SetAt(int nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
    void SetAtGrow(int nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
    int Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
    int Append(const CTypedPtrArray& src) { return BASE_CLASS::Append(src); }
    void Copy(const CTypedPtrArray& src) { BASE_CLASS::Copy(src); }
    void InsertAt(int nIndex, TYPE newElement, int nCount = 1) { BASE_CLASS::InsertAt(nIndex, newElement, nCount); }
    void InsertAt(int nStartIndex, CTypedPtrArray* pNewArray) { BASE_CLASS::InsertAt(nStartIndex, pNewArray); }

    Ref ElementAt(int nIndex) { return Ref(*this, static_cast<int>(BASE_CLASS::Checked("ElementAt", nIndex))); }
    Ref operator[](int nIndex) { return Ref(*this, static_cast<int>(BASE_CLASS::Checked("operator[]", nIndex))); }
    TYPE operator[](int nIndex) const { return GetAt(nIndex); }
};
