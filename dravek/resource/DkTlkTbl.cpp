/*
 * Finds a line's text and voice sound by a 32-bit reference, reading from disk at each request.
 * AddFile registers a file under its table and gender, and OpenFile checks its header and keeps it
 * for the text area offset. A fetch picks the file through GetOpenFile, reads the 26-byte entry,
 * sets the sound, then reads the text and runs it through ReplaceTokens. Fetches do not open files
 * themselves, so OpenFile must have succeeded first. The table owns its CTalkFile objects and
 * deletes them when they are removed or replaced, or when it is destroyed itself.
 */
#include "resource/DkTlkTbl.h"

#include "frame/DkAssert.h"

#include "util/ByteOrder.h"

#include <cstring>
#include <vector>

BYTE MaleTalkGender = 0;
BYTE FemaleTalkGender = 1;

// ---- CTalkFile ----------------------------------------------------------------------

CTalkFile::CTalkFile(const CString& sPath) : m_open(0), m_path(sPath)
{
    std::memset(m_header, 0, sizeof(m_header));
}

CTalkFile::~CTalkFile()
{
    // Abort closes the file without throwing, unlike Close, so it can be used in a destructor.
    if (m_open) {
        Abort();
        m_open = 0;
    }
}

// ---- CTalkTable ---------------------------------------------------------------------

CTalkTable::CTalkTable() : m_currentGender(MaleTalkGender) {}

// The map stores plain pointers and frees nothing itself, so each file is deleted here before
// RemoveAll drops the keys.
CTalkTable::~CTalkTable()
{
    POSITION pos = GetStartPosition();
    while (pos != nullptr) {
        WORD key = 0;
        void* value = nullptr;
        GetNextAssoc(pos, key, value);
        CTalkFile* file = static_cast<CTalkFile*>(value);
        if (file != nullptr) {
            if (file->m_open) {
                file->Abort();
                file->m_open = 0;
            }
            delete file;
        }
    }
    RemoveAll();
    m_tokens.RemoveAll();
}

CTalkFile* CTalkTable::GetFile(BYTE nTable, BYTE nGender) const
{
    void* value = nullptr;
    if (!Lookup(MakeKey(nTable, nGender), value))
        return nullptr;
    return static_cast<CTalkFile*>(value);
}

BOOL CTalkTable::AddFile(const CString& sPath, BYTE nTable, BYTE nGender, BOOL bOpen)
{
    WORD key = MakeKey(nTable, nGender);
    // Each key is registered once; a second registration replaces the first
    // so that no file is leaked.
    CTalkFile* old = GetFile(nTable, nGender);
    if (old != nullptr) {
        // The key goes first, so the map does not point at a deleted file. The file's destructor
        // closes it when it is open.
        RemoveKey(key);
        delete old;
    }
    CTalkFile* file = new CTalkFile(sPath);
    SetAt(key, file);
    if (bOpen)
        return OpenFile(nTable, nGender);
    return TRUE;
}

BOOL CTalkTable::OpenFile(BYTE nTable, BYTE nGender)
{
    CTalkFile* file = GetFile(nTable, nGender);
    if (file == nullptr)
        return FALSE;
    if (file->m_open)
        return TRUE;
    if (!file->Open(file->GetPath(), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return FALSE;

    UINT got = 0;
    // A read that throws is counted as zero bytes, so the length check below handles both kinds of
    // failure.
    try {
        file->Seek(0, CFile::begin);
        got = file->Read(file->m_header, CTalkFile::HeaderSize);
    } catch (CFileException* e) {
        e->Delete();
        got = 0;
    }
    // The length is tested first, so the signature is compared only when this read filled the
    // whole header.
    if (got < CTalkFile::HeaderSize || std::memcmp(file->m_header, "TLK ", 4) != 0) {
        file->Abort();
        DK_ASSERT_MSG(got >= CTalkFile::HeaderSize, "Talk table header could not be read");
        DK_ASSERT_MSG(FALSE, "Talk table signature is not TLK");
        return FALSE;
    }
    // Set only after the header passes. A file that fails stays registered but closed, and a later
    // OpenFile tries it again.
    file->m_open = 1;
    return TRUE;
}

BOOL CTalkTable::CloseFile(BYTE nTable, BYTE nGender)
{
    CTalkFile* file = GetFile(nTable, nGender);
    if (file == nullptr)
        return FALSE;
    if (!file->m_open)
        return TRUE;
    file->Abort();
    file->m_open = 0;
    return TRUE;
}

void CTalkTable::RemoveFile(BYTE nTable, BYTE nGender)
{
    CTalkFile* file = GetFile(nTable, nGender);
    if (file == nullptr) {
        DK_ASSERT_MSG(FALSE, "No talk table registered under that table and gender");
        return;
    }
    if (file->m_open) {
        file->Abort();
        file->m_open = 0;
    }
    delete file;
    RemoveKey(MakeKey(nTable, nGender));
}

CTalkFile* CTalkTable::GetOpenFile(DWORD strRef) const
{
    // The top byte is the table: 0x02000005 is entry 5 of table 2. There is no fallback to the
    // other gender's file.
    CTalkFile* file = GetFile(static_cast<BYTE>(strRef >> 24), m_currentGender);
    if (file == nullptr || !file->m_open)
        return nullptr;
    return file;
}

void CTalkTable::SetSound(CSoundObject& sound, const CResourceName& name)
{
    sound.SetResRef(name);
}

void CTalkTable::ClearResult(CTalkEntry& entry)
{
    entry.m_text.Empty();
    SetSound(entry.m_sound, CResourceName());
    entry.m_sound.m_pitchVariance = 0;
    entry.m_sound.m_volumeVariance = 0;
}

namespace {

// Field offsets of a 26-byte entry.
constexpr int kEntryFlags = 0;
constexpr int kEntrySound = 2;
constexpr int kEntryValue1 = 10;
constexpr int kEntryValue2 = 14;
constexpr int kEntryTextOffset = 18;
constexpr int kEntryTextLength = 22;
// Counted from the start of the header, unlike the entry offsets above: 4 signature bytes plus 10
// skipped ones.
constexpr int kHeaderTextArea = 14;

constexpr WORD kFlagText = 0x0001;
constexpr WORD kFlagSound = 0x0002;

// Step 6 of both fetches: the entry's sound, or none.
void TakeSound(const BYTE* entryBytes, CTalkEntry& entry)
{
    WORD flags = platform::ReadLE16(entryBytes + kEntryFlags);
    if (flags & kFlagSound) {
        CTalkTable::SetSound(entry.m_sound, CResourceName::FromField(entryBytes + kEntrySound));
        // The values cross over: the second one in the entry is the pitch variance, the first the
        // volume variance.
        entry.m_sound.m_pitchVariance = platform::ReadLE32s(entryBytes + kEntryValue2);
        entry.m_sound.m_volumeVariance = platform::ReadLE32s(entryBytes + kEntryValue1);
    } else {
        // Written even without a sound, so an entry object used again does not keep the last
        // line's voice.
        CTalkTable::SetSound(entry.m_sound, CResourceName());
        entry.m_sound.m_pitchVariance = 0;
        entry.m_sound.m_volumeVariance = 0;
    }
}

} // namespace

BOOL CTalkTable::Fetch(DWORD strRef, CTalkEntry& entry)
{
    // Every fetch holds the table's lock: the files' positions are shared.
    CSingleLock lock(&m_lock, TRUE);

    // These references have 0xFF as their top byte, so usable table numbers end at 0xFE.
    if (strRef > 0xFEFFFFFFu) {
        ClearResult(entry);
        return TRUE;
    }

    CTalkFile* file = GetOpenFile(strRef);
    if (file == nullptr) {
        ReportAssertionFailure(__LINE__, __FILE__, nullptr);
        return FALSE;
    }

    const DWORD index = strRef & 0xFFFFFF;
    // The largest index, 0xFFFFFF, gives 436207608, which fits both the DWORD and the signed LONG
    // that Seek takes.
    const DWORD entryOffset = index * CTalkFile::EntrySize + CTalkFile::HeaderSize;
    const DWORD fileLength = file->GetLength();
    CString message;
    // An offset equal to the file length passes here and is caught by the short read below.
    if (entryOffset > fileLength) {
        message.Format("Invalid strref (%d:%d:%d) passed to talk table fetch", static_cast<int>(index),
                       static_cast<int>(entryOffset), static_cast<int>(fileLength));
        ReportAssertionFailure(__LINE__, __FILE__, message);
        return FALSE;
    }

    try {
        file->Seek(static_cast<LONG>(entryOffset), CFile::begin);
    } catch (CFileException* e) {
        e->Delete();
        message.Format("Strref (%d:%d:%d) seek exception", static_cast<int>(index), static_cast<int>(entryOffset),
                       static_cast<int>(fileLength));
        ReportAssertionFailure(__LINE__, __FILE__, message);
        return FALSE;
    }

    BYTE entryBytes[CTalkFile::EntrySize];
    UINT got = file->Read(entryBytes, CTalkFile::EntrySize);
    if (got < static_cast<UINT>(CTalkFile::EntrySize)) {
        message.Format("Invalid strref (%d:%d:%d) read error", static_cast<int>(index), static_cast<int>(got),
                       static_cast<int>(CTalkFile::EntrySize));
        ReportAssertionFailure(__LINE__, __FILE__, message);
        return FALSE;
    }

    // The sound is set before the text is looked at, so a line with a voice and no text still
    // returns its sound.
    TakeSound(entryBytes, entry);

    const WORD flags = platform::ReadLE16(entryBytes + kEntryFlags);
    if (!(flags & kFlagText)) {
        entry.m_text.Empty();
        return TRUE;
    }

    // The sum of two 32-bit offsets is taken in 64 bits so that it cannot
    // wrap back into the file.
    const uint64_t textPosition = static_cast<uint64_t>(platform::ReadLE32(file->m_header + kHeaderTextArea)) +
                                  platform::ReadLE32(entryBytes + kEntryTextOffset);
    const DWORD textLength = platform::ReadLE32(entryBytes + kEntryTextLength);
    // The second limit is there for Seek, whose signed 32-bit offset would turn negative above
    // 0x7FFFFFFF.
    if (textPosition > fileLength || textPosition > 0x7FFFFFFFu) {
        ClearResult(entry);
        return FALSE;
    }

    try {
        file->Seek(static_cast<LONG>(textPosition), CFile::begin);
    } catch (CFileException* e) {
        e->Delete();
        ClearResult(entry);
        return FALSE;
    }

    // A length that runs past the end of the file is the short read it would
    // give, found before anything is allocated.
    const uint64_t available = fileLength - textPosition;
    // The subtraction above cannot wrap, because a position past the file's end has already been
    // refused.
    if (textLength > available) {
        ReportAssertionFailure(__LINE__, __FILE__, "Invalid strref passed to talk table fetch");
        return FALSE;
    }
    std::vector<char> buffer(textLength);
    // An empty vector's data() may be null, so nothing is read for a zero length.
    got = textLength == 0 ? 0 : file->Read(buffer.data(), textLength);
    if (got < textLength) {
        ReportAssertionFailure(__LINE__, __FILE__, "Invalid strref passed to talk table fetch");
        return FALSE;
    }
    size_t used = 0;
    // The text ends at its first NUL, or at the stored length when it has none.
    while (used < textLength && buffer[used] != '\0')
        ++used;

    CString text(buffer.data(), static_cast<int>(used));
    ReplaceTokens(text);
    entry.m_text = text;
    return TRUE;
}

BOOL CTalkTable::FetchSound(DWORD strRef, CTalkEntry& entry)
{
    // Held like Fetch: the files' positions are shared.
    CSingleLock lock(&m_lock, TRUE);

    // Unlike Fetch, a reference meaning no string is a reported failure here, not an empty
    // success.
    CTalkFile* file = strRef > 0xFEFFFFFFu ? nullptr : GetOpenFile(strRef);
    if (file == nullptr) {
        ReportAssertionFailure(__LINE__, __FILE__, nullptr);
        return FALSE;
    }

    const DWORD entryOffset = (strRef & 0xFFFFFF) * CTalkFile::EntrySize + CTalkFile::HeaderSize;
    BYTE entryBytes[CTalkFile::EntrySize];
    UINT got = 0;
    try {
        file->Seek(static_cast<LONG>(entryOffset), CFile::begin);
        got = file->Read(entryBytes, CTalkFile::EntrySize);
    } catch (CFileException* e) {
        e->Delete();
        return FALSE;
    }
    if (got < static_cast<UINT>(CTalkFile::EntrySize))
        return FALSE;

    TakeSound(entryBytes, entry);
    return TRUE;
}

BOOL CTalkTable::IsEntryInFile(CTalkFile& file, DWORD index)
{
    // Computed in 64 bits as the end of the entry: index 2 gives 2 * 26 + 18 + 26 = 96, and the
    // entry is read from 70.
    const uint64_t entryEnd = uint64_t(index) * CTalkFile::EntrySize + CTalkFile::HeaderSize + CTalkFile::EntrySize;
    const uint64_t textArea = platform::ReadLE32(file.m_header + kHeaderTextArea);
    const uint64_t fileLength = file.GetLength();
    // Entries must end before the text area, otherwise text bytes could be read as an entry.
    if (entryEnd > textArea || entryEnd > fileLength)
        return FALSE;
    BYTE entryBytes[CTalkFile::EntrySize];
    UINT got = 0;
    try {
        file.Seek(static_cast<LONG>(entryEnd - CTalkFile::EntrySize), CFile::begin);
        got = file.Read(entryBytes, CTalkFile::EntrySize);
    } catch (CFileException* e) {
        e->Delete();
        return FALSE;
    }
    if (got < static_cast<UINT>(CTalkFile::EntrySize))
        return FALSE;
    // Without the text flag Fetch ignores the offset and length fields, so they are not checked
    // either.
    if (!(platform::ReadLE16(entryBytes + kEntryFlags) & kFlagText))
        return TRUE;
    // textArea is 64 bits wide, so the whole sum is too, and large fields from the file cannot
    // wrap it to a small value.
    const uint64_t textEnd = textArea + platform::ReadLE32(entryBytes + kEntryTextOffset) +
                             platform::ReadLE32(entryBytes + kEntryTextLength);
    return textEnd <= fileLength;
}

BOOL CTalkTable::IsFetchable(DWORD strRef)
{
    CSingleLock lock(&m_lock, TRUE);
    if (strRef > 0xFEFFFFFFu)
        return TRUE;
    // A later fetch may run under another gender (a dialogue sets it): every
    // file of the table must hold the entry.
    const BYTE nTable = static_cast<BYTE>(strRef >> 24);
    const DWORD index = strRef & 0xFFFFFF;
    // The codes may coincide, in which case the same file is simply checked again.
    for (BYTE nGender : {m_currentGender, MaleTalkGender, FemaleTalkGender}) {
        CTalkFile* file = GetFile(nTable, nGender);
        if (file == nullptr && nGender != m_currentGender)
            continue;
        // The current gender must have a file; another gender may have none, but one that is
        // registered must be open and hold the entry.
        if (file == nullptr || !file->m_open || !IsEntryInFile(*file, index))
            return FALSE;
    }
    return TRUE;
}

void CTalkTable::ReplaceTokens(CString& text) const
{
    // The scan goes on into a token's value, so a value that names its own
    // token would grow without end; past this many replacements tokens stay
    // as written.
    const int kMaxReplacements = 1024;
    int replacements = 0;

    // The text is edited in place. After an edit at i, the loop's step passes over the character
    // that moved into position i.
    for (int i = 0; i < text.GetLength(); ++i) {
        const char ch = text[i];
        if (ch == '\r' || ch == '\\') {
            // That step makes the backslash an escape: for a backslash before <A>, the backslash
            // goes, the < is passed over and <A> stays as written.
            text.Delete(i, 1);
        } else if (ch == '[') {
            // A remark ends at the first closing bracket, so [a[b]c] leaves c]. Without a closing
            // bracket the [ stays in the text.
            int close = text.Find(']', i + 1);
            if (close >= 0)
                text.Delete(i, close - i + 1);
        } else if (ch == '<') {
            if (replacements >= kMaxReplacements)
                continue;
            int start = i;
            bool doubled = false;
            // For <<A>> at i = 0, start is 1 and close is 3, so the name is A; end goes from 4 to
            // 5 to take in the second >.
            if (i + 1 < text.GetLength() && text[i + 1] == '<') {
                start = i + 1;
                doubled = true;
            }
            int close = text.Find('>', start + 1);
            if (close < 0)
                continue;
            CString name = text.Mid(start + 1, close - start - 1);
            int end = close + 1; // one past the token
            if (doubled || (end < text.GetLength() && text[end] == '>'))
                ++end;
            // <<A> at the end of the text has no second >, so end would be 5 in a text of 4
            // characters.
            if (end > text.GetLength())
                end = text.GetLength();
            CString value;
            // An unknown name leaves value empty, so its token vanishes from the text; it still
            // counts as a replacement.
            m_tokens.Lookup(name, value);
            text.Delete(i, end - i);
            if (!value.IsEmpty())
                text.Insert(i, value);
            ++replacements;
        }
    }

    // Done after the scan, which has already taken out carriage returns: a text ending in CR LF
    // loses both.
    const int length = text.GetLength();
    if (length > 0 && text[length - 1] == '\n')
        text.Delete(length - 1, 1);
}
