// The talk-table override: an editable store of replacement lines kept beside
// the read-only talk tables.
//
// Index file (little-endian): a 20-byte header ("TLK ", three words written
// back as read, the entry count at offset 12), then 28-byte entries (string
// reference, flags, 8-byte sound name, two sound values, position of the
// first text block). Text file: the position of the first free block (-1 for
// none) at offset 0, then 524-byte blocks (unused word, previous block,
// 512 characters NUL-padded, next block; -1 ends a chain). A text of n
// characters takes n / 512 + 1 blocks.
//
// In memory the index is an open-addressed slot table with linear probing;
// the home slot of a reference r is r modulo the capacity. Slots never become
// empty again once used (deleted entries stay marked until overwritten or the
// table is rehashed), so the table is rehashed into a larger one before it
// fills, which keeps every probe short and gives the same answers.
//
// Threads: the override has no lock of its own; its owner, CTalkTable, is the
// only user.
#pragma once

#include "mfc/Afx.h"

#include <cstdint>
#include <vector>

class CTalkEntry;

// One 28-byte index entry as stored in the file.
class CTalkOverrideRecord {
public:
    enum : uint32_t {
        Size = 28,
        FlagText = 0x0001,
        FlagSound = 0x0002,
        FlagDeleted = 0x8000,
    };

    CTalkOverrideRecord();
    explicit CTalkOverrideRecord(const BYTE* bytes);

    DWORD GetStrRef() const;
    void SetStrRef(DWORD strRef);
    DWORD GetFlags() const;
    void SetFlags(DWORD flags);
    // The 8-byte sound name field.
    const BYTE* GetSoundName() const { return m_bytes + 8; }
    BYTE* GetSoundName() { return m_bytes + 8; }
    int32_t GetValue1() const;
    void SetValue1(int32_t value);
    int32_t GetValue2() const;
    void SetValue2(int32_t value);
    DWORD GetTextPosition() const;
    void SetTextPosition(DWORD position);

    BOOL IsDeleted() const { return (GetFlags() & FlagDeleted) != 0; }

    BYTE m_bytes[Size];
};

// The index file and its slot table.
class CTalkOverrideIndex : public CFile {
public:
    enum { HeaderSize = 20, EntrySize = CTalkOverrideRecord::Size, MinCapacity = 150 };

    CTalkOverrideIndex();
    ~CTalkOverrideIndex() override;

    CTalkOverrideIndex(const CTalkOverrideIndex&) = delete;
    CTalkOverrideIndex& operator=(const CTalkOverrideIndex&) = delete;

    // The header of a new override: "TLK ", 1, 0, 0, 0.
    void SetNewHeader();
    // Empties the table and sets the capacity (at least MinCapacity).
    void ResetTable(uint32_t nCapacity);
    // Reads the header and every entry (the file must be open). An empty
    // file gives an empty table; a bad header or entry is an assertion
    // failure.
    void ReadIndex();
    // Writes the live entries, the header with their count, and cuts the
    // file after them.
    void WriteIndex();

    // Takes ownership of the record and places it: over an entry of the same
    // reference or a deleted one, else in the first empty slot.
    void Insert(CTalkOverrideRecord* pRecord);
    // The live entry of the reference, or null.
    CTalkOverrideRecord* Find(DWORD strRef) const;

    uint32_t GetCapacity() const { return static_cast<uint32_t>(m_slots.size()); }
    // Slots holding an entry, live or deleted.
    uint32_t GetUsedSlots() const { return m_used; }
    DWORD GetHeaderCount() const;

    BYTE m_open;
    // Owning pointers; null for an empty slot.
    std::vector<CTalkOverrideRecord*> m_slots;
    BYTE m_header[HeaderSize];

private:
    void ClearSlots();
    // Places without growing; answers false when no slot was free.
    bool Place(CTalkOverrideRecord* pRecord);
    void Grow();

    uint32_t m_used;
};

// The text file of chained blocks.
class CTalkOverrideText : public CFile {
public:
    enum { BlockSize = 524, BlockText = 512, HeadSize = 4 };

    CTalkOverrideText();
    ~CTalkOverrideText() override;

    // Writes the text into blocks taken from the free list, then appended;
    // answers the first block's position.
    DWORD WriteText(const CString& text);
    // Clears the chain's blocks and puts them at the head of the free list.
    void FreeText(DWORD position);
    // The chain's text, trailing white space removed.
    CString ReadText(DWORD position);

    // The number of whole blocks the file holds now.
    DWORD GetBlockCount() const;

    // The free-list head as last read or written.
    DWORD m_freeHead;

private:
    DWORD ReadFreeHead();
    void WriteFreeHead(DWORD position);
    // A whole block inside the file; false for a position that is not one.
    bool ReadBlock(DWORD position, BYTE* block);
    void WriteBlock(DWORD position, const BYTE* block);
    bool IsBlockPosition(DWORD position, DWORD fileLength) const;
};

class CTalkOverride {
public:
    CTalkOverride();
    ~CTalkOverride();

    CTalkOverride(const CTalkOverride&) = delete;
    CTalkOverride& operator=(const CTalkOverride&) = delete;

    // Opens existing files for reading and writing; never creates them.
    void Open(const CString& sIndexPath, const CString& sTextPath);
    // Creates both files; a file that cannot be created is an assertion
    // failure.
    void Create(const CString& sIndexPath, const CString& sTextPath);
    // Writes the index back compacted.
    void Save();
    // Closes both files (the destructor does it too).
    void Close();

    BOOL IsOpen() const { return m_index.m_open && m_textOpen; }

    BOOL Fetch(DWORD strRef, CTalkEntry& entry);
    void Set(DWORD strRef, const CTalkEntry& entry);
    // pRecord: a 28-byte entry record.
    void SetRaw(DWORD strRef, const BYTE* pRecord, const CTalkEntry& entry);
    void Delete(DWORD strRef);

    CString m_indexPath;
    CString m_textPath;
    CTalkOverrideIndex m_index;
    CTalkOverrideText m_text;
    BYTE m_textOpen;
};
