/*
 * Hands out byte buffers and keeps returned ones for reuse. A buffer handed out is recorded in
 * m_capacity; Give moves that record to m_spares or frees the buffer, and TakeBuffer moves it
 * back. m_spareBytes is the sum of the kept capacities and changes with m_spares under m_lock.
 */
#include "resource/DkSpareBuffers.h"

#include <cstring>
#include <new>

CSpareBuffers::~CSpareBuffers() { Clear(); }

BYTE* CSpareBuffers::Take(size_t nLength)
{
    return TakeBuffer(nLength, true);
}

BYTE* CSpareBuffers::TakeUncleared(size_t nLength)
{
    return TakeBuffer(nLength, false);
}

BYTE* CSpareBuffers::TakeBuffer(size_t nLength, bool bClear)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The smallest kept buffer that fits without wasting more than a
        // quarter of it.
        size_t best = m_spares.size();
        for (size_t i = 0; i < m_spares.size(); ++i) {
            const size_t nCapacity = m_spares[i].nCapacity;
            // A kept buffer of 20000 bytes serves requests of 15000 to 20000 bytes: at 15000 the
            // waste is 5000, just a quarter.
            if (nCapacity >= nLength && nCapacity - nLength <= nCapacity / 4 &&
                (best == m_spares.size() || nCapacity < m_spares[best].nCapacity))
                best = i;
        }
        if (best != m_spares.size()) {
            const Spare spare = m_spares[best];
            m_spares[best] = m_spares.back();
            m_spares.pop_back();
            m_spareBytes -= spare.nCapacity;
            // The full capacity is recorded, not nLength, so repeated reuse does not shrink the
            // buffer's known size.
            m_capacity[spare.pBuffer] = spare.nCapacity;
            if (bClear)
                std::memset(spare.pBuffer, 0, nLength);
            return spare.pBuffer;
        }
    }
    // A zero length still gets a distinct pointer; its recorded capacity of 0 makes Give free it.
    const size_t nAllocated = nLength == 0 ? 1 : nLength;
    BYTE* pBuffer = bClear ? new (std::nothrow) BYTE[nAllocated]() : new (std::nothrow) BYTE[nAllocated];
    if (pBuffer == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    m_capacity[pBuffer] = nLength;
    return pBuffer;
}

void CSpareBuffers::Give(BYTE* pBuffer)
{
    if (pBuffer == nullptr)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_capacity.find(pBuffer);
        if (it != m_capacity.end()) {
            const size_t nCapacity = it->second;
            m_capacity.erase(it);
            if (nCapacity >= kMinSpareLength && m_spareBytes + nCapacity <= kMaxSpareBytes) {
                m_spares.push_back({pBuffer, nCapacity});
                m_spareBytes += nCapacity;
                return;
            }
        }
    }
    delete[] pBuffer;
}

void CSpareBuffers::Clear()
{
    // Swapping the list out lets the frees run without the lock. Buffers still handed out are not
    // touched.
    std::vector<Spare> spares;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        spares.swap(m_spares);
        m_spareBytes = 0;
    }
    for (const Spare& spare : spares)
        delete[] spare.pBuffer;
}

uint64_t CSpareBuffers::GetSpareBytes() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_spareBytes;
}
