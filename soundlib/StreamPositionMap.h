// Which song and section was written to each byte range of a stream's ring
// buffer, and from which offset in that section, so that the music layer can
// tell what is audible at the play cursor although the reader has moved on.
//
// Entries are kept sorted by start and never overlap. Removed entries are kept
// for reuse, so that a stream that keeps writing the same ring stops
// allocating once the map has reached its working size.
//
// Threads: not locked itself; the sound library's lock (SndLock) guards every
// map that belongs to a stream.
#pragma once

#include <cstdint>

class CStreamPositionMap {
public:
    struct Entry {
        int32_t song;
        int32_t section;   // -1: a bridging section
        int32_t start;
        int32_t size;
        int32_t offset;
        Entry* next;
    };

    CStreamPositionMap() = default;
    virtual ~CStreamPositionMap();
    CStreamPositionMap(const CStreamPositionMap&) = delete;
    CStreamPositionMap& operator=(const CStreamPositionMap&) = delete;

    // Records bytes start .. start + size - 1 as song/section from offset on;
    // whatever the range covered before is cut away. Answers false only when
    // a new entry cannot be allocated (the map is then left as it was) or the
    // size is not above 0.
    bool Insert(int song, int section, int start, int size, int offset);
    // -1 when no entry holds the byte or the entry is a bridging section.
    int SongAt(int byte) const;
    // -1 when no entry holds the byte.
    int SectionAt(int byte) const;
    // byte - start + offset of the entry holding the byte; -1 when none.
    int SectionPositionAt(int byte) const;
    void Clear();
    void Dump() const;

    // For inspection: the first entry (sorted by start) and the count.
    const Entry* First() const { return m_head; }
    int Count() const;

private:
    const Entry* Find(int byte) const;
    Entry* NewEntry();
    void Recycle(Entry* entry);

    Entry* m_head = nullptr;
    Entry* m_free = nullptr;
};
