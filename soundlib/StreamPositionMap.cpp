// The song position map of a stream's ring buffer.
#include "StreamPositionMap.h"

#include <new>

namespace {

// The program's debug print: writes nothing.
void DebugPrint(const char*, ...) {}

} // namespace

CStreamPositionMap::~CStreamPositionMap()
{
    Clear();
    while (m_free != nullptr) {
        Entry* next = m_free->next;
        delete m_free;
        m_free = next;
    }
}

CStreamPositionMap::Entry* CStreamPositionMap::NewEntry()
{
    if (m_free != nullptr) {
        Entry* e = m_free;
        m_free = e->next;
        e->next = nullptr;
        return e;
    }
    Entry* e = new (std::nothrow) Entry{};
    return e;
}

void CStreamPositionMap::Recycle(Entry* entry)
{
    entry->next = m_free;
    m_free = entry;
}

bool CStreamPositionMap::Insert(int song, int section, int start, int size, int offset)
{
    if (size <= 0)
        return false;
    // Both entries that an insertion may need are taken first, so that a
    // failed allocation leaves the map as it was.
    Entry* added = NewEntry();
    if (added == nullptr)
        return false;
    Entry* spare = NewEntry();
    if (spare == nullptr) {
        Recycle(added);
        return false;
    }
    const int64_t end = int64_t{start} + size - 1;
    *added = Entry{song, section, start, size, offset, nullptr};

    // Adjust every existing entry against the new range.
    Entry** link = &m_head;
    while (*link != nullptr) {
        Entry* e = *link;
        const int64_t eEnd = int64_t{e->start} + e->size - 1;
        if (e->start == start && e->size == size) {
            *link = e->next;
            Recycle(e);
            continue;
        }
        if (e->start < start && end < eEnd) {
            // Split: the piece before keeps its offset; the piece after starts
            // one past the new range.
            Entry* after = spare;
            spare = nullptr;
            const int afterStart = static_cast<int>(end + 1);
            *after = Entry{e->song, e->section, afterStart, static_cast<int>(eEnd - end),
                           e->offset + (afterStart - e->start), e->next};
            e->size = start - e->start;
            e->next = after;
            link = &after->next;
            continue;
        }
        if (eEnd < start || e->start > end) {
            link = &e->next;
            continue;
        }
        if (e->start >= start) {
            // Cut from the front.
            const int64_t cut = (eEnd < end ? eEnd : end) - e->start + 1;
            e->start += static_cast<int>(cut);
            e->offset += static_cast<int>(cut);
            e->size -= static_cast<int>(cut);
        } else {
            // Cut from the back.
            e->size = start - e->start;
        }
        if (e->size <= 0) {
            *link = e->next;
            Recycle(e);
            continue;
        }
        link = &e->next;
    }
    if (spare != nullptr)
        Recycle(spare);

    // Link before the first entry that starts after the new range.
    link = &m_head;
    while (*link != nullptr && (*link)->start <= end)
        link = &(*link)->next;
    added->next = *link;
    *link = added;
    return true;
}

const CStreamPositionMap::Entry* CStreamPositionMap::Find(int byte) const
{
    for (const Entry* e = m_head; e != nullptr; e = e->next) {
        if (byte >= e->start && int64_t{byte} < int64_t{e->start} + e->size)
            return e;
    }
    return nullptr;
}

int CStreamPositionMap::SongAt(int byte) const
{
    const Entry* e = Find(byte);
    if (e == nullptr || e->section < 0)
        return -1;
    return e->song;
}

int CStreamPositionMap::SectionAt(int byte) const
{
    const Entry* e = Find(byte);
    return e != nullptr ? e->section : -1;
}

int CStreamPositionMap::SectionPositionAt(int byte) const
{
    const Entry* e = Find(byte);
    return e != nullptr ? byte - e->start + e->offset : -1;
}

void CStreamPositionMap::Clear()
{
    while (m_head != nullptr) {
        Entry* next = m_head->next;
        Recycle(m_head);
        m_head = next;
    }
}

void CStreamPositionMap::Dump() const
{
    for (const Entry* e = m_head; e != nullptr; e = e->next)
        DebugPrint("Song: %d\tSection: %d\tStart: %d\tSize: %d\n", e->song, e->section, e->start, e->size);
    DebugPrint("\n");
}

int CStreamPositionMap::Count() const
{
    int n = 0;
    for (const Entry* e = m_head; e != nullptr; e = e->next)
        ++n;
    return n;
}
