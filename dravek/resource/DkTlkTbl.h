// Talk tables: the player-visible text and the voice sound of each line, in
// talk-table files addressed by 32-bit string references (bits 24 to 31 the
// table, bits 0 to 23 the entry; -1 and every value above 0xFEFFFFFF mean no
// string).
//
// CTalkTable holds the open files keyed by table number and gender and
// answers Fetch: the line's text with its tokens replaced, and the line's
// sound set on the caller's sound object. Nothing is cached: each fetch seeks
// and reads the entry and its text.
//
// File layout, little-endian: an 18-byte header ("TLK ", ten bytes not read,
// the 32-bit offset of the text area), then 26-byte entries at 18 + 26 n
// (16-bit flags: bit 0 text, bit 1 sound; 8-byte sound name; two 32-bit sound
// values, the second the frequency variation; 32-bit text offset relative to
// the text area; 32-bit text length). The entry count is not read: an index
// is valid while its entry lies within the file.
//
// Threads: m_lock guards every Fetch and FetchSound (they share each file's
// position), so they may be called from any thread. Registering, opening and
// closing files, the token map and the current gender take no lock: files are
// registered and opened at start-up and closed at the end.
#pragma once

#include "mfc/Afx.h"

#include "sound/DkSound.h"
#include "resource/DkTlkTblOverride.h"

#include <cstdint>

// The gender codes that pick the file for each gender. MaleTalkGender is 0 and
// never changes; FemaleTalkGender starts at 1 and becomes MaleTalkGender when
// the female file is missing. Set on the main thread at start-up.
extern BYTE MaleTalkGender;
extern BYTE FemaleTalkGender;

// The result of a fetch, owned by the caller.
class CTalkEntry {
public:
    CString m_text;
    CSoundObject m_sound;
};

// One talk-table file; the file class keeps its path.
class CTalkFile : public CFile {
public:
    enum { HeaderSize = 18, EntrySize = 26 };

    explicit CTalkFile(const CString& sPath);
    ~CTalkFile() override;

    const CString& GetPath() const { return m_path; }

    // Open for reading with the header checked.
    BYTE m_open;
    // The header as read.
    BYTE m_header[HeaderSize];
    CString m_path;
};

class CTalkTable : public CMapWordToPtr {
public:
    CTalkTable();
    ~CTalkTable() override;

    CTalkTable(const CTalkTable&) = delete;
    CTalkTable& operator=(const CTalkTable&) = delete;

    // The map key of a table and gender.
    static WORD MakeKey(BYTE nTable, BYTE nGender) { return static_cast<WORD>(nTable | (nGender << 8)); }

    // Registers the file under (table, gender) and, with bOpen, answers
    // OpenFile for it; otherwise true.
    BOOL AddFile(const CString& sPath, BYTE nTable, BYTE nGender, BOOL bOpen);
    // False when nothing is registered or the file cannot be opened; true
    // when it is open already; otherwise opens it and checks its header (a
    // short header or a signature other than "TLK " is an assertion failure).
    BOOL OpenFile(BYTE nTable, BYTE nGender);
    // False when nothing is registered; true when it is not open; otherwise
    // closes it. The file stays registered.
    BOOL CloseFile(BYTE nTable, BYTE nGender);
    // The registered file, or null.
    CTalkFile* GetFile(BYTE nTable, BYTE nGender) const;

    // Closes the file when open, deletes it and forgets the key; a key with
    // no file is an assertion failure.
    void RemoveFile(BYTE nTable, BYTE nGender);

    // The line's text (tokens replaced) and sound, under the lock. -1 and
    // every reference above 0xFEFFFFFF give empty text and no sound (true).
    // A text that lies beyond the file gives empty text and false; every
    // other failure is an assertion failure.
    BOOL Fetch(DWORD strRef, CTalkEntry& entry);
    // The sound and the two sound values only, under the lock; the text is
    // left as it was. A short entry read answers false.
    BOOL FetchSound(DWORD strRef, CTalkEntry& entry);
    // Whether Fetch can take a reference that came from another machine
    // without failing: a value meaning no string, or an entry among the
    // table's entries (before its text area) whose text lies in the file,
    // in the file of the current gender and every other file registered for
    // the table. Under the lock.
    BOOL IsFetchable(DWORD strRef);

    // Removes carriage returns, backslash escapes and [remarks], replaces
    // <TOKEN> and <<TOKEN>> by their values and drops one final line feed.
    void ReplaceTokens(CString& text) const;

    // Sets the sound object to the name (8-byte field; all NUL for none).
    static void SetSound(CSoundObject& sound, const CResourceName& name);

    void SetCurrentGender(BYTE nGender) { m_currentGender = nGender; }
    BYTE GetCurrentGender() const { return m_currentGender; }

    // Token name -> replacement text.
    CMapStringToString m_tokens;
    // Held by every fetch.
    CCriticalSection m_lock;
    // The gender used to pick a file; starts as MaleTalkGender.
    BYTE m_currentGender;
    // The editable replacement lines; Fetch does not consult it.
    CTalkOverride m_override;

private:
    // The registered, open file of the reference's table under the current
    // gender, or null.
    CTalkFile* GetOpenFile(DWORD strRef) const;
    // The entry lies before the file's text area and its text inside the
    // file.
    static BOOL IsEntryInFile(CTalkFile& file, DWORD index);
    static void ClearResult(CTalkEntry& entry);
};
