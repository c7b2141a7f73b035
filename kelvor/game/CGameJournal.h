// The party's journal and the game's kill statistics, both members of the
// game-state object and used on the game tick only.
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

class CUIControlTextArea;

// One journal entry: a talk-table text stamped with the game time at which
// it was added.
class CGameJournalEntry {
public:
    // Appends the entry's line ("<day word> <day> : <text>") and an empty
    // line to the text area.
    void AddToTextArea(CUIControlTextArea* pTextArea);

    DWORD m_strRef = 0xFFFFFFFF; // the entry's text
    uint32_t m_time = 0;         // game time in ticks when it was added
};

// The entries of one chapter, in the order added (block size 10).
typedef CTypedPtrList<CPtrList, CGameJournalEntry*> CGameJournalEntryList;

// The journal: exactly eight elements, chapters 0 to 7, each a
// CGameJournalEntryList that the journal owns with its entries. A string
// reference occurs at most once in the whole journal.
class CGameJournal : public CPtrArray {
public:
    static constexpr int32_t ChapterCount = 8;
    // A saved-game record: string reference, time, chapter (32-bit each,
    // little-endian).
    static constexpr uint32_t RecordSize = 12;

    // Eight elements, each a new empty list.
    CGameJournal();
    // Deletes every entry, then every list.
    ~CGameJournal() override;
    CGameJournal(const CGameJournal&) = delete;
    CGameJournal& operator=(const CGameJournal&) = delete;

    // Adds the entry to the current chapter ("CHAPTER") at the current game
    // time. Returns 1.
    int32_t AddEntry(DWORD strRef);
    // Adds the entry unless its string reference is already in the journal;
    // the chapter is clamped to 0..7. Returns 1.
    int32_t AddEntryToChapter(DWORD strRef, int32_t chapter, uint32_t time);
    // Fills the text area with the chapter's entries.
    void ShowChapter(int32_t chapter, CUIControlTextArea* pTextArea);
    // Deletes every entry of every chapter; the lists stay.
    void RemoveAll();
    // The number of entries of all chapters together.
    uint16_t GetCount();
    // Writes GetCount() records, chapter by chapter, into a buffer of
    // RecordSize x GetCount() bytes.
    void Marshal(BYTE* pRecords);
    // Appends one entry per record to the record's chapter (no duplicate
    // test).
    void Unmarshal(const BYTE* pRecords, int32_t nRecords);
};

// Fifty counters, one per kill category; action 203 counts them up. They
// live for the session of one game-state object and are never saved.
class CKillStats {
public:
    static constexpr int32_t CounterCount = 50;

    CKillStats() = default;
    ~CKillStats() = default;

    // Every index must lie in 0..49.
    uint16_t Get(int32_t index);
    // Stores the low 16 bits of the value.
    void Set(int32_t index, int32_t value);
    // Adds 1 unless the counter is 65535.
    void Increment(int32_t index);
    // Subtracts 1 unless the counter is 0.
    void Decrement(int32_t index);

    uint16_t m_counters[CounterCount] = {};
};
