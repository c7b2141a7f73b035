// A weighted string list: a small resource (type 2051, "SRC") of talk-table
// texts with weights, from which one text is drawn at random. Users build a
// list on the stack, load it by name, draw once and clear it.
//
// The resource has no signature: a signed 32-bit entry count, then per entry
// the string reference and the weight (signed 32-bit each, little-endian).
#pragma once

#include "resource/DkDataTypes.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

// One entry: its text, its weight (at least 1) and the sum of the weights of
// this entry and all before it.
class CWeightedString {
public:
    CWeightedString(int32_t nStrRef, int32_t nWeight, int32_t nCumulative)
        : m_strRef(nStrRef), m_weight(nWeight), m_cumulativeWeight(nCumulative)
    {
    }
    virtual ~CWeightedString() = default;

    int32_t m_strRef;
    int32_t m_weight;
    int32_t m_cumulativeWeight;
};

// The array's elements point to CWeightedString entries in load order; the
// list owns them.
class CWeightedStringList : public CPtrArray {
public:
    static constexpr uint16_t ResourceType = 2051;
    static constexpr uint32_t EntrySize = 8;

    CWeightedStringList() = default;
    ~CWeightedStringList() { Clear(); }
    CWeightedStringList(const CWeightedStringList&) = delete;
    CWeightedStringList& operator=(const CWeightedStringList&) = delete;

    // Clears the list and reads the named resource; the number of entries
    // read. A missing resource or data shorter than the count reads nothing;
    // a count larger than the data holds is cut to the whole entries there.
    int32_t Load(const CResourceName& name);
    // The string reference of an entry drawn by weight; -1 when the list is
    // empty.
    int32_t PickRandom() const;
    // The entry a draw r (0 .. total weight) picks: the first whose
    // cumulative weight is at least r; -1 when none.
    int32_t GetStrRefForDraw(int32_t r) const;
    // Deletes every entry; name empty, count and total weight 0.
    void Clear();

    CWeightedString* GetEntry(int32_t n) const { return static_cast<CWeightedString*>(GetAt(n)); }
    const CString& GetName() const { return m_name; }
    int32_t GetEntryCount() const { return m_count; }
    int32_t GetTotalWeight() const { return m_totalWeight; }

private:
    CString m_name;
    int32_t m_count = 0;
    int32_t m_totalWeight = 0;
};
