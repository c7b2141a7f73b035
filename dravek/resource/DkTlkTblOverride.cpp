#include "resource/DkTlkTblOverride.h"

#include "frame/DkAssert.h"
#include "resource/DkTlkTbl.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr DWORD kNoBlock = 0xFFFFFFFFu;

// Offsets inside a text block.
constexpr int kBlockPrevious = 4;
constexpr int kBlockText = 8;
constexpr int kBlockNext = 520;

// Offsets inside the index header.
constexpr int kHeaderCount = 12;

// The slot table is rehashed into one half as large again before more than
// three quarters of its slots are in use, so a probe always meets an empty
// slot soon.
bool IsCrowded(uint64_t used, uint64_t capacity) { return used * 4 > capacity * 3; }

// Tracks the blocks a chain walk has visited, so that a chain that loops
// stops after the file's blocks have each been seen once.
class CBlockWalk {
public:
    explicit CBlockWalk(DWORD nBlocks) : m_seen(nBlocks, false) {}
    // False for a position already visited or outside the file's blocks.
    bool Visit(DWORD position)
    {
        if (position < CTalkOverrideText::HeadSize)
            return false;
        const DWORD offset = position - CTalkOverrideText::HeadSize;
        if (offset % CTalkOverrideText::BlockSize != 0)
            return false;
        const DWORD n = offset / CTalkOverrideText::BlockSize;
        if (n >= m_seen.size() || m_seen[n])
            return false;
        m_seen[n] = true;
        return true;
    }
    bool Seen(DWORD position) const
    {
        if (position < CTalkOverrideText::HeadSize)
            return false;
        const DWORD offset = position - CTalkOverrideText::HeadSize;
        const DWORD n = offset / CTalkOverrideText::BlockSize;
        return offset % CTalkOverrideText::BlockSize == 0 && n < m_seen.size() && m_seen[n];
    }

private:
    std::vector<bool> m_seen;
};

} // namespace

// ---- CTalkOverrideRecord -------------------------------------------------------------

CTalkOverrideRecord::CTalkOverrideRecord() { std::memset(m_bytes, 0, sizeof(m_bytes)); }

CTalkOverrideRecord::CTalkOverrideRecord(const BYTE* bytes) { std::memcpy(m_bytes, bytes, sizeof(m_bytes)); }

DWORD CTalkOverrideRecord::GetStrRef() const { return platform::ReadLE32(m_bytes + 0); }
void CTalkOverrideRecord::SetStrRef(DWORD strRef) { platform::WriteLE32(m_bytes + 0, strRef); }
DWORD CTalkOverrideRecord::GetFlags() const { return platform::ReadLE32(m_bytes + 4); }
void CTalkOverrideRecord::SetFlags(DWORD flags) { platform::WriteLE32(m_bytes + 4, flags); }
int32_t CTalkOverrideRecord::GetValue1() const { return platform::ReadLE32s(m_bytes + 16); }
void CTalkOverrideRecord::SetValue1(int32_t value) { platform::WriteLE32(m_bytes + 16, static_cast<uint32_t>(value)); }
int32_t CTalkOverrideRecord::GetValue2() const { return platform::ReadLE32s(m_bytes + 20); }
void CTalkOverrideRecord::SetValue2(int32_t value) { platform::WriteLE32(m_bytes + 20, static_cast<uint32_t>(value)); }
DWORD CTalkOverrideRecord::GetTextPosition() const { return platform::ReadLE32(m_bytes + 24); }
void CTalkOverrideRecord::SetTextPosition(DWORD position) { platform::WriteLE32(m_bytes + 24, position); }

// ---- CTalkOverrideIndex --------------------------------------------------------------

CTalkOverrideIndex::CTalkOverrideIndex() : m_open(0), m_used(0)
{
    std::memset(m_header, 0, sizeof(m_header));
    m_slots.assign(MinCapacity, nullptr);
}

CTalkOverrideIndex::~CTalkOverrideIndex()
{
    ClearSlots();
    if (m_open) {
        Abort();
        m_open = 0;
    }
}

void CTalkOverrideIndex::ClearSlots()
{
    for (CTalkOverrideRecord*& slot : m_slots) {
        delete slot;
        slot = nullptr;
    }
    m_used = 0;
}

void CTalkOverrideIndex::ResetTable(uint32_t nCapacity)
{
    ClearSlots();
    m_slots.assign(std::max<uint32_t>(nCapacity, MinCapacity), nullptr);
}

void CTalkOverrideIndex::SetNewHeader()
{
    std::memcpy(m_header, "TLK ", 4);
    platform::WriteLE32(m_header + 4, 1);
    platform::WriteLE32(m_header + 8, 0);
    platform::WriteLE32(m_header + 12, 0);
    platform::WriteLE32(m_header + 16, 0);
}

DWORD CTalkOverrideIndex::GetHeaderCount() const { return platform::ReadLE32(m_header + kHeaderCount); }

bool CTalkOverrideIndex::Place(CTalkOverrideRecord* pRecord)
{
    const uint32_t capacity = GetCapacity();
    const DWORD strRef = pRecord->GetStrRef();
    const uint32_t home = strRef % capacity;
    uint32_t slot = home;
    do {
        CTalkOverrideRecord*& held = m_slots[slot];
        if (held == nullptr) {
            held = pRecord;
            ++m_used;
            return true;
        }
        if (held->GetStrRef() == strRef || held->IsDeleted()) {
            delete held;
            held = pRecord;
            return true;
        }
        slot = (slot + 1) % capacity;
    } while (slot != home);
    return false;
}

void CTalkOverrideIndex::Grow()
{
    // Rehash the live entries into a larger table; deleted entries are
    // dropped, as nothing finds or saves them.
    std::vector<CTalkOverrideRecord*> old;
    old.swap(m_slots);
    const uint64_t grown = std::max<uint64_t>(static_cast<uint64_t>(old.size()) * 3 / 2, old.size() + 1);
    m_slots.assign(static_cast<size_t>(grown), nullptr);
    m_used = 0;
    for (CTalkOverrideRecord* record : old) {
        if (record == nullptr)
            continue;
        if (record->IsDeleted())
            delete record;
        else
            Place(record);
    }
}

void CTalkOverrideIndex::Insert(CTalkOverrideRecord* pRecord)
{
    if (pRecord == nullptr)
        return;
    if (IsCrowded(static_cast<uint64_t>(m_used) + 1, GetCapacity()) && Find(pRecord->GetStrRef()) == nullptr)
        Grow();
    while (!Place(pRecord))
        Grow();
}

CTalkOverrideRecord* CTalkOverrideIndex::Find(DWORD strRef) const
{
    const uint32_t capacity = GetCapacity();
    const uint32_t home = strRef % capacity;
    uint32_t slot = home;
    do {
        CTalkOverrideRecord* held = m_slots[slot];
        if (held == nullptr)
            return nullptr;
        if (held->GetStrRef() == strRef)
            return held->IsDeleted() ? nullptr : held;
        slot = (slot + 1) % capacity;
    } while (slot != home);
    return nullptr;
}

void CTalkOverrideIndex::ReadIndex()
{
    UINT got = 0;
    try {
        Seek(0, CFile::begin);
        got = Read(m_header, HeaderSize);
    } catch (CFileException* e) {
        e->Delete();
        got = 0;
    }
    if (got == 0) {
        // An empty file holds an empty override; it is saved with the header
        // of a new one, so that it opens again.
        SetNewHeader();
        ResetTable(MinCapacity);
        return;
    }
    if (got < static_cast<UINT>(HeaderSize) || std::memcmp(m_header, "TLK ", 4) != 0) {
        ReportAssertionFailure(__LINE__, __FILE__, nullptr);
        return;
    }

    const DWORD count = GetHeaderCount();
    const uint64_t fileLength = GetLength();
    // The table is sized for the entries the file can hold at most: a count
    // beyond them ends in "Corrupt Override file" below, and must not make
    // the table first.
    const uint64_t present = std::min<uint64_t>(count, (fileLength - HeaderSize) / EntrySize);
    ResetTable(static_cast<uint32_t>(present * 150 / 100));
    for (DWORD i = 0; i < count; ++i) {
        const uint64_t offset = HeaderSize + static_cast<uint64_t>(i) * EntrySize;
        BYTE bytes[EntrySize];
        got = 0;
        if (offset <= fileLength && offset <= 0x7FFFFFFFu) {
            try {
                Seek(static_cast<LONG>(offset), CFile::begin);
                got = Read(bytes, EntrySize);
            } catch (CFileException* e) {
                e->Delete();
                got = 0;
            }
        }
        if (got < static_cast<UINT>(EntrySize)) {
            ReportAssertionFailure(__LINE__, __FILE__, "Corrupt Override file");
            return;
        }
        Insert(new CTalkOverrideRecord(bytes));
    }
}

void CTalkOverrideIndex::WriteIndex()
{
    DWORD written = 0;
    for (CTalkOverrideRecord* record : m_slots) {
        if (record == nullptr || record->IsDeleted())
            continue;
        Seek(static_cast<LONG>(HeaderSize + written * EntrySize), CFile::begin);
        Write(record->m_bytes, EntrySize);
        ++written;
    }
    platform::WriteLE32(m_header + kHeaderCount, written);
    Seek(0, CFile::begin);
    Write(m_header, HeaderSize);
    SetLength(HeaderSize + EntrySize * written);
}

// ---- CTalkOverrideText ---------------------------------------------------------------

CTalkOverrideText::CTalkOverrideText() : m_freeHead(kNoBlock) {}

CTalkOverrideText::~CTalkOverrideText()
{
    if (m_hFile != hFileNull)
        Abort();
}

DWORD CTalkOverrideText::GetBlockCount() const
{
    const DWORD length = GetLength();
    return length < static_cast<DWORD>(HeadSize) ? 0 : (length - HeadSize) / BlockSize;
}

bool CTalkOverrideText::IsBlockPosition(DWORD position, DWORD fileLength) const
{
    return position >= static_cast<DWORD>(HeadSize) && (position - HeadSize) % BlockSize == 0 &&
           static_cast<uint64_t>(position) + BlockSize <= fileLength;
}

DWORD CTalkOverrideText::ReadFreeHead()
{
    BYTE bytes[4];
    Seek(0, CFile::begin);
    if (Read(bytes, 4) < 4)
        m_freeHead = kNoBlock;
    else
        m_freeHead = platform::ReadLE32(bytes);
    return m_freeHead;
}

void CTalkOverrideText::WriteFreeHead(DWORD position)
{
    BYTE bytes[4];
    platform::WriteLE32(bytes, position);
    Seek(0, CFile::begin);
    Write(bytes, 4);
    m_freeHead = position;
}

bool CTalkOverrideText::ReadBlock(DWORD position, BYTE* block)
{
    if (!IsBlockPosition(position, GetLength()))
        return false;
    Seek(static_cast<LONG>(position), CFile::begin);
    return Read(block, BlockSize) == static_cast<UINT>(BlockSize);
}

void CTalkOverrideText::WriteBlock(DWORD position, const BYTE* block)
{
    Seek(static_cast<LONG>(position), CFile::begin);
    Write(block, BlockSize);
}

DWORD CTalkOverrideText::WriteText(const CString& text)
{
    const DWORD length = static_cast<DWORD>(text.GetLength());
    const DWORD nBlocks = length / BlockText + 1;
    LPCSTR chars = text;

    CBlockWalk walk(GetBlockCount());
    // Blocks are appended after the free-list head, never over it, and on the
    // block grid: a file that does not end on it (a stray byte at its end)
    // takes new blocks from the next boundary on, so that they read back.
    DWORD fileEnd = std::max<DWORD>(GetLength(), HeadSize);
    fileEnd = HeadSize + (fileEnd - HeadSize + BlockSize - 1) / BlockSize * BlockSize;
    // The next free block and whether it is one we may take.
    DWORD nextFree = ReadFreeHead();
    bool freeLasts = walk.Visit(nextFree) && IsBlockPosition(nextFree, fileEnd);

    BYTE block[BlockSize];
    DWORD first = kNoBlock;
    DWORD previous = kNoBlock;
    DWORD position = 0;
    if (freeLasts) {
        position = nextFree;
    } else {
        position = fileEnd;
        fileEnd += BlockSize;
    }
    for (DWORD n = 0; n < nBlocks; ++n) {
        const bool fromFree = freeLasts && position == nextFree;
        if (fromFree) {
            // The free block names its successor in the free list.
            BYTE old[BlockSize];
            DWORD successor = kNoBlock;
            if (ReadBlock(position, old))
                successor = platform::ReadLE32(old + kBlockNext);
            nextFree = successor;
            freeLasts = walk.Visit(nextFree) && IsBlockPosition(nextFree, fileEnd);
        }

        DWORD following = kNoBlock;
        if (n + 1 < nBlocks) {
            if (freeLasts) {
                following = nextFree;
            } else {
                following = fileEnd;
                fileEnd += BlockSize;
            }
        }

        std::memset(block, 0, sizeof(block));
        platform::WriteLE32(block + kBlockPrevious, previous);
        const DWORD start = n * BlockText;
        const DWORD count = std::min<DWORD>(BlockText, length - start);
        if (count > 0)
            std::memcpy(block + kBlockText, chars + start, count);
        platform::WriteLE32(block + kBlockNext, following);
        WriteBlock(position, block);

        if (first == kNoBlock)
            first = position;
        previous = position;
        position = following;
    }

    // The first free block not used, or none when the list ended (or led
    // back into blocks already taken).
    WriteFreeHead(freeLasts ? nextFree : kNoBlock);
    return first;
}

void CTalkOverrideText::FreeText(DWORD position)
{
    const DWORD oldHead = ReadFreeHead();
    CBlockWalk walk(GetBlockCount());
    if (!walk.Visit(position))
        return;

    BYTE block[BlockSize];
    DWORD current = position;
    for (;;) {
        if (!ReadBlock(current, block))
            break;
        const DWORD next = platform::ReadLE32(block + kBlockNext);
        std::memset(block + kBlockText, 0, BlockText);
        const bool last = next == kNoBlock || !walk.Visit(next);
        if (last) {
            platform::WriteLE32(block + kBlockNext, oldHead);
            WriteBlock(current, block);
            break;
        }
        WriteBlock(current, block);
        current = next;
    }
    WriteFreeHead(position);
}

CString CTalkOverrideText::ReadText(DWORD position)
{
    CString text;
    CBlockWalk walk(GetBlockCount());
    BYTE block[BlockSize];
    DWORD current = position;
    while (current != kNoBlock && walk.Visit(current) && ReadBlock(current, block)) {
        int used = 0;
        while (used < BlockText && block[kBlockText + used] != 0)
            ++used;
        text += CString(reinterpret_cast<LPCSTR>(block + kBlockText), used);
        current = platform::ReadLE32(block + kBlockNext);
    }
    text.TrimRight();
    return text;
}

// ---- CTalkOverride -------------------------------------------------------------------

CTalkOverride::CTalkOverride() : m_textOpen(0) {}

CTalkOverride::~CTalkOverride() { Close(); }

void CTalkOverride::Close()
{
    if (m_index.m_open) {
        m_index.Abort();
        m_index.m_open = 0;
    }
    if (m_textOpen) {
        m_text.Abort();
        m_textOpen = 0;
    }
}

void CTalkOverride::Open(const CString& sIndexPath, const CString& sTextPath)
{
    Close();
    m_indexPath = sIndexPath;
    m_textPath = sTextPath;
    m_index.m_open = m_index.Open(sIndexPath, CFile::modeReadWrite | CFile::typeBinary) ? 1 : 0;
    if (m_index.m_open) {
        m_index.ReadIndex();
        m_textOpen = m_text.Open(sTextPath, CFile::modeReadWrite | CFile::typeBinary) ? 1 : 0;
    } else {
        m_textOpen = 0;
    }
}

void CTalkOverride::Create(const CString& sIndexPath, const CString& sTextPath)
{
    Close();
    m_indexPath = sIndexPath;
    m_textPath = sTextPath;
    const UINT flags = CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary;

    m_index.m_open = m_index.Open(sIndexPath, flags) ? 1 : 0;
    DK_ASSERT(m_index.m_open);
    m_index.SetNewHeader();
    m_index.ResetTable(CTalkOverrideIndex::MinCapacity);

    m_textOpen = m_text.Open(sTextPath, flags) ? 1 : 0;
    DK_ASSERT(m_textOpen);
    if (m_textOpen) {
        BYTE head[4];
        platform::WriteLE32(head, kNoBlock);
        m_text.Seek(0, CFile::begin);
        m_text.Write(head, 4);
        m_text.m_freeHead = kNoBlock;
    }
}

void CTalkOverride::Save()
{
    if (m_index.m_open)
        m_index.WriteIndex();
}

BOOL CTalkOverride::Fetch(DWORD strRef, CTalkEntry& entry)
{
    if (!IsOpen())
        return FALSE;
    CTalkOverrideRecord* record = m_index.Find(strRef);
    if (record == nullptr)
        return FALSE;
    if (record->GetFlags() & CTalkOverrideRecord::FlagSound) {
        CTalkTable::SetSound(entry.m_sound, CResourceName::FromField(record->GetSoundName()));
        entry.m_sound.m_pitchVariance = record->GetValue2();
        entry.m_sound.m_volumeVariance = record->GetValue1();
    } else {
        CTalkTable::SetSound(entry.m_sound, CResourceName());
        entry.m_sound.m_pitchVariance = 0;
        entry.m_sound.m_volumeVariance = 0;
    }
    if (record->GetFlags() & CTalkOverrideRecord::FlagText)
        entry.m_text = m_text.ReadText(record->GetTextPosition());
    return TRUE;
}

void CTalkOverride::Set(DWORD strRef, const CTalkEntry& entry)
{
    if (!IsOpen())
        return;
    Delete(strRef);
    CTalkOverrideRecord* record = new CTalkOverrideRecord();
    record->SetStrRef(strRef);
    DWORD flags = 0;
    if (!entry.m_text.IsEmpty())
        flags |= CTalkOverrideRecord::FlagText;
    if (!entry.m_sound.GetResRef().IsEmpty())
        flags |= CTalkOverrideRecord::FlagSound;
    record->SetFlags(flags);
    entry.m_sound.GetResRef().CopyTo(record->GetSoundName());
    record->SetValue1(entry.m_sound.m_volumeVariance);
    record->SetValue2(entry.m_sound.m_pitchVariance);
    if (!entry.m_text.IsEmpty())
        record->SetTextPosition(m_text.WriteText(entry.m_text));
    m_index.Insert(record);
}

void CTalkOverride::SetRaw(DWORD strRef, const BYTE* pRecord, const CTalkEntry& entry)
{
    if (!IsOpen() || pRecord == nullptr)
        return;
    Delete(strRef);
    CTalkOverrideRecord* record = new CTalkOverrideRecord(pRecord);
    if (!entry.m_text.IsEmpty())
        record->SetTextPosition(m_text.WriteText(entry.m_text));
    m_index.Insert(record);
}

void CTalkOverride::Delete(DWORD strRef)
{
    if (!IsOpen())
        return;
    CTalkOverrideRecord* record = m_index.Find(strRef);
    if (record == nullptr)
        return;
    record->SetFlags(record->GetFlags() | CTalkOverrideRecord::FlagDeleted);
    if (record->GetFlags() & CTalkOverrideRecord::FlagText)
        m_text.FreeText(record->GetTextPosition());
}
