// The weighted string list: load of the list resource and the weighted draw.
#include "game/CWeightedStringList.h"

#include "app/KvResTypes.h"
#include "frame/Dravek.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t kCountBytes = 4;

// The total is kept below INT32_MAX so that a draw over total + 1 values
// stays within 32 bits, however large the weights stored in the resource.
constexpr int64_t kMaxTotalWeight = INT32_MAX - 1;

} // namespace

int32_t CWeightedStringList::Load(const CResourceName& name)
{
    Clear();
    m_name = name.GetString();
    CScopedResourceHolder cHolder(ResourceType, name);
    uint32_t nSize = 0;
    const BYTE* pData = cHolder.DemandData<CSrcResource>(nSize);
    if (pData == nullptr)
        return 0;
    int64_t nTotal = 0;
    if (nSize >= kCountBytes) {
        int32_t nEntries = platform::ReadLE32s(pData);
        const uint32_t nPresent = (nSize - kCountBytes) / EntrySize;
        if (nEntries > 0 && static_cast<uint32_t>(nEntries) > nPresent)
            nEntries = static_cast<int32_t>(nPresent);
        for (int32_t i = 0; i < nEntries; ++i) {
            const BYTE* pEntry = pData + kCountBytes + static_cast<uint32_t>(i) * EntrySize;
            const int32_t nStrRef = platform::ReadLE32s(pEntry);
            const int32_t nWeight = std::max<int32_t>(platform::ReadLE32s(pEntry + 4), 1);
            const int64_t nRunning = std::min<int64_t>(nTotal + nWeight, kMaxTotalWeight);
            CWeightedString* pString =
                new (std::nothrow) CWeightedString(nStrRef, nWeight, static_cast<int32_t>(nRunning));
            // An entry that cannot be had is left out, and its weight with it.
            if (pString == nullptr)
                continue;
            nTotal = nRunning;
            Add(pString);
        }
    }
    m_totalWeight = static_cast<int32_t>(nTotal);
    m_count = GetSize();
    cHolder.Get<CSrcResource>()->Release();
    return m_count;
}

int32_t CWeightedStringList::PickRandom() const
{
    if (m_count <= 0)
        return -1;
    return GetStrRefForDraw(GetRandomInRange(m_totalWeight + 1, 0));
}

int32_t CWeightedStringList::GetStrRefForDraw(int32_t r) const
{
    for (int32_t i = 0; i < GetSize(); ++i) {
        const CWeightedString* pString = GetEntry(i);
        if (pString->m_cumulativeWeight >= r)
            return pString->m_strRef;
    }
    return -1;
}

void CWeightedStringList::Clear()
{
    for (int32_t i = 0; i < GetSize(); ++i)
        delete GetEntry(i);
    RemoveAll();
    m_name.Empty();
    m_count = 0;
    m_totalWeight = 0;
}
