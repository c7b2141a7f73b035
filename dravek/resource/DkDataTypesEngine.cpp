// The engine's resource types: bitmaps, sounds, cell animations, tiles,
// mosaics and text. Every section a parse remembers is checked against the
// resource's size first.
#include "resource/DkDataTypes.h"

#include "AudioDecoder.h"
#include "frame/DkAssert.h"
#include "resource/DkScramble.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

using platform::ReadLE16;
using platform::ReadLE16s;
using platform::ReadLE32;
using platform::ReadLE32s;

namespace {

// Whether [offset, offset + length) lies inside a resource of size bytes.
bool Inside(uint64_t offset, uint64_t length, uint64_t size)
{
    // Written as a subtraction so a huge offset or length cannot wrap. With size 100, offset 90
    // admits a length of 10 but not 11, and offset 101 fails before size - offset is evaluated. An
    // empty range at the very end passes.
    return offset <= size && length <= size - offset;
}

// Reads eight bytes without a size of its own, so callers test the resource's size first, in the
// same condition.
bool Signature(const BYTE* pData, const char* sig, const char* version)
{
    return std::memcmp(pData, sig, 4) == 0 && std::memcmp(pData + 4, version, 4) == 0;
}

} // namespace

// ---- CBmpResource -------------------------------------------------------------------

CBmpResource::CBmpResource()
{
    // Set here because ClearParsed leaves both fields alone: after a release or a failed parse
    // they still hold the values of the last good one.
    m_nColors = -1;
    m_nRowLength = 0;
    ClearParsed();
}

CBmpResource::CBmpResource(uint32_t locator) : CResource(locator)
{
    m_nColors = -1;
    m_nRowLength = 0;
    ClearParsed();
}

CBmpResource::~CBmpResource() { ClearParsed(); }

void* CBmpResource::Demand()
{
    return TypedDemand(m_bParsed, [this] { Parse(); });
}

void CBmpResource::Release()
{
    TypedRelease([this] { ClearParsed(); });
}

// The pointers lead into the resource's own data, so they are only forgotten here, never freed.
void CBmpResource::ClearParsed()
{
    m_bParsed = FALSE;
    m_pBits = nullptr;
    m_pFileHeader = nullptr;
    m_pInfoHeader = nullptr;
    m_pPalette = nullptr;
}

BOOL CBmpResource::ParseOwnData() { return Parse(); }

// Works in locals and stores the members only once every check has passed, so a failed parse
// leaves the object in the cleared state and the getters answer with their defaults.
BOOL CBmpResource::Parse()
{
    ClearParsed();
    if (m_pData == nullptr || m_size < PaletteOffset)
        return FALSE;
    // The letters "BM" read as a little-endian word: 'B' is 0x42 and 'M' is 0x4D.
    if (ReadLE16(m_pData) != 0x4D42)
        return FALSE;
    BYTE* pInfo = m_pData + FileHeaderSize;
    // The compression field. Only 0, plain rows, is accepted, because the pixel getters compute a
    // pixel's address directly from its row and column.
    if (ReadLE32(m_pData + 30) != 0)
        return FALSE;
    const int32_t width = ReadLE32s(m_pData + 18);
    const int32_t height = ReadLE32s(m_pData + 22);
    // A negative height marks a bitmap stored top row first. The getters count rows from the
    // bottom, so such a file is refused rather than read upside down.
    if (width < 0 || height < 0)
        return FALSE;
    const uint32_t bits = ReadLE16(m_pData + 28);
    BYTE* pPalette = nullptr;
    int32_t nColors = -1;
    if (bits == 4 || bits == 8) {
        uint32_t used = ReadLE32(m_pData + 46);
        if (used == 0)
            used = 256;
        // The palette entries the pixels can index must be in the data: a
        // 4-bit file whose colours-used field is 0 stores 16 entries, though
        // the colour count answers 256.
        if (!Inside(PaletteOffset, uint64_t(std::min<uint32_t>(used, 1u << bits)) * 4, m_size))
            return FALSE;
        // Clamped before the conversion: a field of 2^31 or more must not
        // become the -1 that stands for no palette.
        nColors = static_cast<int32_t>(std::min<uint32_t>(used, INT32_MAX));
        pPalette = m_pData + PaletteOffset;
    } else if (bits != 24) {
        return FALSE;
    }
    // Rows are padded to whole 32-bit words. A 24-bit row 5 pixels wide has 120 bits, (120 + 31) /
    // 32 gives 4 words, so 16 bytes hold its 15 bytes of colour.
    const uint64_t rowWords = (uint64_t(width) * bits + 31) / 32;
    const uint32_t pixelOffset = ReadLE32(m_pData + 10);
    // The product stays within 64 bits: the largest width and height at 24 bits give about 1.4e19,
    // below the limit of about 1.8e19. Once this passes, a pixel inside the bitmap's size needs no
    // further check against the data.
    if (!Inside(pixelOffset, rowWords * 4 * uint64_t(height), m_size))
        return FALSE;

    m_pFileHeader = m_pData;
    m_pInfoHeader = pInfo;
    m_pPalette = pPalette;
    m_nColors = nColors;
    m_nRowLength = static_cast<uint32_t>(rowWords);
    m_pBits = m_pData + pixelOffset;
    m_bParsed = TRUE;
    return TRUE;
}

int CBmpResource::GetBitCount() const
{
    // Offset 14 of the info header is the same field Parse read at offset 28 of the file. It was
    // limited to 4, 8 or 24 there.
    return m_bParsed ? static_cast<int>(ReadLE16(m_pInfoHeader + 14)) : -1;
}

void CBmpResource::GetSize(int32_t& width, int32_t& height) const
{
    if (!m_bParsed) {
        width = 0;
        height = 0;
        return;
    }
    width = ReadLE32s(m_pInfoHeader + 4);
    height = ReadLE32s(m_pInfoHeader + 8);
}

// Answers 0 for anything it cannot index: no parse, a 24-bit bitmap, or a position outside. Since
// 0 is also a valid index, a caller that must tell these apart needs GetPixelColor, which reports
// failure separately.
BYTE CBmpResource::GetPixelIndex(int32_t x, int32_t y) const
{
    if (!m_bParsed)
        return 0;
    const int bits = GetBitCount();
    int32_t width = 0;
    int32_t height = 0;
    GetSize(width, height);
    if ((bits != 4 && bits != 8) || x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    // The bottom row is stored first, so y is turned over: in a bitmap 10 rows high, y = 0 reads
    // stored row 9 and y = 9 reads row 0.
    const BYTE* pRow = m_pBits + size_t(height - 1 - y) * GetRowBytes();
    if (bits == 8)
        return pRow[x];
    // Two pixels share a byte with the left one in the high half: x = 4 takes the high four bits
    // of byte 2, and x = 5 the low four.
    const BYTE b = pRow[x / 2];
    return (x & 1) == 0 ? BYTE(b >> 4) : BYTE(b & 0x0F);
}

// On failure colour is left untouched, so it may be used only after TRUE.
BOOL CBmpResource::GetPixelColor(int32_t x, int32_t y, uint32_t& colour) const
{
    if (!m_bParsed)
        return FALSE;
    const int bits = GetBitCount();
    int32_t width = 0;
    int32_t height = 0;
    GetSize(width, height);
    if (x < 0 || y < 0 || x >= width || y >= height)
        return FALSE;
    if (bits == 4 || bits == 8) {
        const BYTE index = GetPixelIndex(x, y);
        // An index beyond the stored palette has no colour.
        if (index >= std::min<int32_t>(m_nColors, 1 << bits))
            return FALSE;
        // Palette entries are stored as blue, green, red and a fourth byte, so the little-endian
        // read puts red in bits 16 to 23 and the stored fourth byte on top.
        colour = ReadLE32(m_pPalette + size_t(index) * 4);
        return TRUE;
    }
    if (bits == 24) {
        const BYTE* p = m_pBits + size_t(height - 1 - y) * GetRowBytes() + size_t(x) * 3;
        // Builds the layout that the palette branch returns, with the top byte 0: stored bytes
        // 0x10, 0x20, 0x30 become 0x302010.
        colour = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        return TRUE;
    }
    return FALSE;
}

// ---- CWavResource -------------------------------------------------------------------

CWavResource::CWavResource() : m_bCompressed(FALSE), m_pFormat(nullptr), m_nReadPosition(0) { ClearParse(); }

CWavResource::CWavResource(uint32_t locator)
    : CResource(locator), m_bCompressed(FALSE), m_pFormat(nullptr), m_nReadPosition(0)
{
    // ClearParse deletes m_pFormat, so the initializer above must have set it to null first;
    // otherwise an indeterminate pointer would be deleted.
    ClearParse();
}

CWavResource::~CWavResource() { ClearParse(); }

// The format record is the one thing a parse allocates; the sample pointer leads into the
// resource's data and is only dropped. Nulling m_pFormat after the delete lets this run
// repeatedly, as a failed parse followed by the destructor does.
void CWavResource::ClearParse()
{
    m_bParsed = FALSE;
    m_nDecodedSize = 0;
    m_nCompressedSize = 0;
    m_pSampleData = nullptr;
    delete m_pFormat;
    m_pFormat = nullptr;
}

void* CWavResource::Demand()
{
    return GuardedDemand(m_bParsed, m_pSampleData != nullptr, [this] { return Parse() != FALSE; });
}

void CWavResource::Release()
{
    // The base class goes first so that the test below sees the demand count as it stands after
    // this release. The parse is kept while other holders remain.
    CResource::Release();
    if (m_demandCount <= 0)
        ClearParse();
}

// The first four bytes choose the reader: "WAVC" for coded sound, "RIFF" for plain samples. Both
// fill the same fields, and m_bCompressed tells CopyData whether it must decode or may copy.
BOOL CWavResource::Parse()
{
    ClearParse();
    if (m_pData == nullptr || m_size < 4)
        return FALSE;
    BOOL bOk = FALSE;
    if (std::memcmp(m_pData, "WAVC", 4) == 0) {
        m_bCompressed = TRUE;
        bOk = ParseCompressed();
    } else if (std::memcmp(m_pData, "RIFF", 4) == 0) {
        m_bCompressed = FALSE;
        bOk = ParseRiff();
    }
    if (!bOk) {
        ClearParse();
        return FALSE;
    }
    m_bParsed = TRUE;
    return TRUE;
}

BOOL CWavResource::ParseCompressed()
{
    if (m_size < CompressedHeaderSize || !Signature(m_pData, "WAVC", "V1.0"))
        return FALSE;
    const uint32_t decoded = ReadLE32(m_pData + 8);
    const uint32_t compressed = ReadLE32(m_pData + 12);
    const uint32_t offset = ReadLE32(m_pData + 16);
    // Only the coded bytes can be checked here. The decoded size is taken from the header as it
    // stands, and CopyData limits its use to the room in the buffers.
    if (!Inside(offset, compressed, m_size))
        return FALSE;
    const WORD channels = ReadLE16(m_pData + 20);
    const WORD bits = ReadLE16(m_pData + 22);
    const WORD rate = ReadLE16(m_pData + 24);

    m_pFormat = new (std::nothrow) WAVEFORMATEX;
    DK_ASSERT(m_pFormat != nullptr);
    m_pFormat->wFormatTag = WAVE_FORMAT_PCM;
    m_pFormat->nChannels = channels;
    m_pFormat->nSamplesPerSec = rate;
    // This header stores neither the block size nor the byte rate, so both are worked out. Two
    // channels of 16 bits give 2 * 16 / 8 = 4 bytes a block, and at 22050 blocks a second that
    // makes 88200 bytes a second.
    m_pFormat->nBlockAlign = static_cast<WORD>(uint32_t(channels) * bits / 8);
    m_pFormat->nAvgBytesPerSec = uint32_t(rate) * m_pFormat->nBlockAlign;
    m_pFormat->wBitsPerSample = bits;
    m_pFormat->cbSize = 0;
    m_pSampleData = m_pData + offset;
    m_nCompressedSize = compressed;
    m_nDecodedSize = decoded;
    return TRUE;
}

BOOL CWavResource::ParseRiff()
{
    if (m_size < 12 || std::memcmp(m_pData + 8, "WAVE", 4) != 0)
        return FALSE;
    // The walk ends at the RIFF length or at the data's end, whichever comes
    // first; a chunk whose bytes run past it ends the walk.
    const uint64_t end = std::min<uint64_t>(8 + uint64_t(ReadLE32(m_pData + 4)), m_size);
    const BYTE* pFormat = nullptr;
    uint32_t formatLength = 0;
    const BYTE* pSamples = nullptr;
    uint32_t sampleLength = 0;
    uint64_t pos = 12;
    // Each chunk is a four-byte tag, a four-byte length and its bytes, and the eight header bytes
    // must fit before they are read. The first "fmt " and the first "data" chunk count, in either
    // order; other tags are stepped over.
    while (pos + 8 <= end) {
        const BYTE* pChunk = m_pData + pos;
        const uint32_t length = ReadLE32(pChunk + 4);
        if (!Inside(pos + 8, length, end))
            break;
        if (pFormat == nullptr && std::memcmp(pChunk, "fmt ", 4) == 0) {
            if (length < MinFormatChunk)
                return FALSE;
            pFormat = pChunk + 8;
            formatLength = length;
        } else if (pSamples == nullptr && std::memcmp(pChunk, "data", 4) == 0) {
            pSamples = pChunk + 8;
            sampleLength = length;
        }
        if (pFormat != nullptr && pSamples != nullptr)
            break;
        // Chunks start on even offsets, so an odd length is followed by a pad byte it does not
        // count: length 5 advances 8 + 5 + 1 = 14. The 64-bit sum keeps a huge length from
        // wrapping the position backwards.
        pos += 8 + uint64_t(length) + (length & 1);
    }
    if (pFormat == nullptr || pSamples == nullptr)
        return FALSE;

    // The chunk's bytes are copied field by field: its record is not aligned
    // and may be shorter than the platform's.
    m_pFormat = new (std::nothrow) WAVEFORMATEX;
    DK_ASSERT(m_pFormat != nullptr);
    m_pFormat->wFormatTag = ReadLE16(pFormat);
    m_pFormat->nChannels = ReadLE16(pFormat + 2);
    m_pFormat->nSamplesPerSec = ReadLE32(pFormat + 4);
    m_pFormat->nAvgBytesPerSec = ReadLE32(pFormat + 8);
    m_pFormat->nBlockAlign = ReadLE16(pFormat + 12);
    // The last two fields depend on the chunk's length: a 14-byte chunk ends before the bits per
    // sample, and a 16-byte one before cbSize. What is absent becomes 0 instead of being read from
    // the next chunk.
    m_pFormat->wBitsPerSample = formatLength >= 16 ? ReadLE16(pFormat + 14) : 0;
    m_pFormat->cbSize = formatLength >= 18 ? ReadLE16(pFormat + 16) : 0;
    m_pSampleData = const_cast<BYTE*>(pSamples);
    // Plain samples are stored as they play, so both sizes are the chunk's length.
    m_nDecodedSize = sampleLength;
    m_nCompressedSize = sampleLength;
    return TRUE;
}

// Feeds the decoder the coded bytes in order, keeping its place in m_nReadPosition. A short count
// near the end, and then 0, tell the decoder that the input is used up.
int CWavResource::ReadCallback(void* user, void* buffer, int bytes)
{
    CWavResource* self = static_cast<CWavResource*>(user);
    if (self == nullptr || self->m_pSampleData == nullptr || bytes <= 0 ||
        self->m_nReadPosition >= self->m_nCompressedSize)
        return 0;
    const uint32_t count = std::min<uint32_t>(uint32_t(bytes), self->m_nCompressedSize - self->m_nReadPosition);
    std::memcpy(buffer, self->m_pSampleData + self->m_nReadPosition, count);
    self->m_nReadPosition += count;
    return static_cast<int>(count);
}

DWORD CWavResource::DecodeInto(BYTE* pOut, DWORD nOut)
{
    // The read position belongs to the object, not to the decoder, so it must go back to the first
    // coded byte before the decoder is opened. For the same reason two decodes of one object
    // cannot overlap.
    m_nReadPosition = 0;
    AudioDecoder* pDecoder = AudioDecoderOpen(&CWavResource::ReadCallback, this, nullptr, nullptr, nullptr);
    if (pDecoder == nullptr)
        return 0;
    DWORD produced = 0;
    while (produced < nOut) {
        // Asks for at most 65536 bytes at a time, which also keeps the request within an int
        // whatever nOut is.
        const int ask = static_cast<int>(std::min<DWORD>(nOut - produced, 0x10000));
        const int got = AudioDecoderRead(pDecoder, pOut + produced, ask);
        if (got <= 0)
            break;
        produced += static_cast<DWORD>(got);
    }
    AudioDecoderClose(pDecoder);
    // A result below nOut means the decoder stopped early; CopyData compares the two to decide
    // whether to try again.
    return produced;
}

// Fills one or two buffers with the sound from its start, the second continuing where the first
// ends, as for a lock that wraps round a ring buffer. Negative lengths count as 0. A sound that
// will not decode gives zero bytes and still returns TRUE.
BOOL CWavResource::CopyData(void* pBuffer1, int32_t nLength1, void* pBuffer2, int32_t nLength2)
{
    nLength1 = std::max(nLength1, 0);
    nLength2 = std::max(nLength2, 0);
    // Summed in 64 bits, since two large int32_t lengths would overflow.
    if (m_pSampleData == nullptr || int64_t(nLength1) + nLength2 <= 0)
        return FALSE;
    if (pBuffer1 == nullptr && nLength1 > 0)
        return FALSE;

    BYTE* pWork = static_cast<BYTE*>(pBuffer1);
    DWORD nWork = static_cast<DWORD>(nLength1);
    BYTE* pOwned = nullptr;
    // Two buffers are filled through one zeroed block, so the decoder sees a single run of memory.
    // With lengths 1000 and 500 and a sound of 1200 bytes, the second buffer gets 200 bytes of
    // sound and 300 zeros. With one buffer alone, bytes past the sound keep their old content.
    if (nLength2 > 0) {
        const DWORD total = static_cast<DWORD>(nLength1) + static_cast<DWORD>(nLength2);
        pOwned = new (std::nothrow) BYTE[total]();
        if (pOwned != nullptr) {
            pWork = pOwned;
            nWork = total;
        }
    }

    if (pWork == nullptr)
        return FALSE; // only a second buffer, and no room to decode for it

    if (!m_bCompressed) {
        // Never more than the buffers hold.
        std::memcpy(pWork, m_pSampleData, std::min(m_nDecodedSize, nWork));
    } else {
        for (int attempt = 1;; ++attempt) {
            // Worked out on each pass, because parsing the sound afresh may change the decoded
            // size.
            const DWORD want = std::min(m_nDecodedSize, nWork);
            if (m_pSampleData != nullptr && DecodeInto(pWork, want) >= want)
                break;
            if (attempt == DecodeAttempts || m_pSampleData == nullptr) {
                std::memset(pWork, 0, want);
                break;
            }
            // Read the sound afresh and decode again. While others hold
            // demands too, the release does not clear the parse and the
            // demand does not repeat it, yet the unload has freed the data:
            // parse the new data here, so the sample pointer never points
            // into the freed buffer.
            const BYTE* pOld = m_pData;
            Release();
            Unload(TRUE);
            Demand();
            if (m_pData == nullptr)
                m_pSampleData = nullptr;
            else if (m_pData != pOld || !m_bParsed)
                Parse();
        }
    }

    if (pOwned != nullptr) {
        // The first buffer may be null when its length is 0, so the copy is skipped then. A null
        // second buffer simply loses its share.
        if (nLength1 > 0)
            std::memcpy(pBuffer1, pOwned, static_cast<size_t>(nLength1));
        if (pBuffer2 != nullptr)
            std::memcpy(pBuffer2, pOwned + nLength1, static_cast<size_t>(nLength2));
        delete[] pOwned;
    }
    return TRUE;
}

// ---- CBamResource -------------------------------------------------------------------

CBamResource::CBamResource() { ClearParse(); }

CBamResource::CBamResource(uint32_t locator) : CResource(locator) { ClearParse(); }

CBamResource::~CBamResource() { ClearParse(); }

void CBamResource::ClearParse()
{
    m_pHeader = nullptr;
    m_pFrames = nullptr;
    m_pCycles = nullptr;
    m_pLookup = nullptr;
    m_pPalette = nullptr;
    m_bParsed = FALSE;
    m_nLookupCount = 0;
}

void* CBamResource::Demand()
{
    return GuardedDemand(m_bParsed, TRUE, [this] { return Parse() != FALSE; });
}

void CBamResource::Release()
{
    TypedRelease([this] { ClearParse(); });
}

BOOL CBamResource::Parse()
{
    if (m_pData == nullptr)
        return m_bParsed;
    ClearParse();
    if (m_size < HeaderSize || !Signature(m_pData, "BAM ", "V1  "))
        return FALSE;
    const uint32_t frameCount = ReadLE16(m_pData + 8);
    const uint32_t cycleCount = m_pData[10];
    const uint32_t frameOffset = ReadLE32(m_pData + 12);
    const uint32_t paletteOffset = ReadLE32(m_pData + 16);
    const uint32_t lookupOffset = ReadLE32(m_pData + 20);
    // The cycle entries follow directly after the frame entries, so one range covers both tables.
    // The products are 64-bit to keep large counts from wrapping.
    if (!Inside(frameOffset, uint64_t(frameCount) * FrameEntrySize + uint64_t(cycleCount) * CycleEntrySize, m_size))
        return FALSE;
    if (!Inside(paletteOffset, PaletteSize, m_size))
        return FALSE;
    BYTE* pCycles = m_pData + frameOffset + frameCount * FrameEntrySize;
    // The lookup table must hold every element a cycle names.
    uint32_t lookupCount = 0;
    for (uint32_t c = 0; c < cycleCount; ++c) {
        const int32_t count = ReadLE16s(pCycles + c * CycleEntrySize);
        const uint32_t first = ReadLE16(pCycles + c * CycleEntrySize + 2);
        // A cycle with 3 elements starting at 5 uses entries 5, 6 and 7, so the table needs 8.
        // Counts are signed, and a cycle of zero or negative count asks for nothing, whatever its
        // first index.
        if (count > 0)
            lookupCount = std::max(lookupCount, first + uint32_t(count));
    }
    if (!Inside(lookupOffset, uint64_t(lookupCount) * 2, m_size))
        return FALSE;

    m_pHeader = m_pData;
    m_pFrames = m_pData + frameOffset;
    m_pCycles = pCycles;
    m_pLookup = m_pData + lookupOffset;
    m_pPalette = m_pData + paletteOffset;
    m_nLookupCount = lookupCount;
    m_bParsed = TRUE;
    return TRUE;
}

bool CBamResource::IsEntryCompressed(const BYTE* pFrameEntry) const
{
    if (!m_bParsed || pFrameEntry == nullptr)
        return false;
    // The top-level flag shares a field with the data offset and works in reverse: set means plain
    // pixels, clear means coded ones.
    return (ReadLE32(pFrameEntry + 8) & PlainFrameBit) == 0;
}

// Returns the start of a frame's pixels, or null when the entry's offset leads outside the
// resource. The offset counts from the start of the resource, and the flag bit must be masked off
// first. For a coded frame only the first byte is vouched for, so a decoder must also keep within
// GetFrameDataSize.
BYTE* CBamResource::GetFrameData(const BYTE* pFrameEntry) const
{
    if (!m_bParsed || pFrameEntry == nullptr)
        return nullptr;
    const uint32_t raw = ReadLE32(pFrameEntry + 8);
    const uint32_t offset = raw & ~PlainFrameBit;
    const uint64_t pixels = uint64_t(ReadLE16(pFrameEntry)) * ReadLE16(pFrameEntry + 2);
    // A plain frame holds all its pixels; a coded one at least its first
    // byte when it has pixels at all.
    const uint64_t need = (raw & PlainFrameBit) != 0 ? pixels : (pixels != 0 ? 1 : 0);
    if (!Inside(offset, need, m_size))
        return nullptr;
    return m_pData + offset;
}

uint32_t CBamResource::GetFrameDataSize(const BYTE* pFrameEntry) const
{
    const BYTE* p = GetFrameData(pFrameEntry);
    // This is the distance to the end of the resource, not the frame's own length, which is not
    // stored in the entry fields read here. Treat it as an upper limit for reading.
    return p != nullptr ? m_size - static_cast<uint32_t>(p - m_pData) : 0;
}

uint16_t CBamResource::GetFrameCount() const { return m_bParsed ? ReadLE16(m_pHeader + 8) : 0; }

uint8_t CBamResource::GetCycleCount() const { return m_bParsed ? m_pHeader[10] : 0; }

uint8_t CBamResource::GetCompressedColor() const { return m_bParsed ? m_pHeader[11] : 0; }

BYTE* CBamResource::GetFrameEntry(uint32_t n) const
{
    // The count is 0 without a parse, so this one comparison also keeps m_pFrames from being used
    // while it is null. GetCycleEntry relies on the same rule.
    return n < GetFrameCount() ? m_pFrames + n * FrameEntrySize : nullptr;
}

BYTE* CBamResource::GetCycleEntry(uint32_t n) const
{
    return n < GetCycleCount() ? m_pCycles + n * CycleEntrySize : nullptr;
}

int32_t CBamResource::GetLookupFrame(uint32_t n) const
{
    // Entries are read unsigned, so a stored 0xFFFF comes back as 65535 and cannot be mistaken for
    // the -1 of a failed lookup. The value is not compared with the frame count here;
    // GetFrameEntry does that and answers null.
    return m_bParsed && n < m_nLookupCount ? int32_t(ReadLE16(m_pLookup + n * 2)) : -1;
}

// ---- CTisResource -------------------------------------------------------------------

CTisResource::CTisResource() : m_pPalette(nullptr), m_pPixels(nullptr), m_bParsed(FALSE) {}

CTisResource::CTisResource(uint32_t locator)
    : CResource(locator), m_pPalette(nullptr), m_pPixels(nullptr), m_bParsed(FALSE)
{
}

CTisResource::~CTisResource()
{
    m_pPalette = nullptr;
    m_pPixels = nullptr;
    m_bParsed = FALSE;
}

void* CTisResource::Demand()
{
    return TypedDemand(m_bParsed, [this] { Parse(); });
}

void CTisResource::Release()
{
    TypedRelease([this] {
        m_bParsed = FALSE;
        m_pPalette = nullptr;
        m_pPixels = nullptr;
    });
}

BOOL CTisResource::Parse()
{
    // No signature: only the size tells a tile.
    if (m_pData == nullptr || m_size < TileBytes) {
        m_bParsed = FALSE;
        m_pPalette = nullptr;
        m_pPixels = nullptr;
        return FALSE;
    }
    // The palette comes first and the pixels follow it directly. Data longer than one tile is
    // accepted and the rest ignored.
    m_pPalette = m_pData;
    m_pPixels = m_pData + PaletteSize;
    m_bParsed = TRUE;
    return TRUE;
}

int32_t CTisResource::GetTileSize() { return TileBytes; }

int32_t CTisResource::GetFileHeaderSize() { return LooseHeaderSize; }

CResourceName CTisResource::GetResourceName() { return m_name; }

uint16_t CTisResource::GetType() { return Type; }

// ---- CMosResource -------------------------------------------------------------------

CMosResource::CMosResource() { ClearParse(); }

CMosResource::CMosResource(uint32_t locator) : CResource(locator) { ClearParse(); }

CMosResource::~CMosResource() { ClearParse(); }

void CMosResource::ClearParse()
{
    m_pHeader = nullptr;
    m_pPalettes = nullptr;
    m_pPixelData = nullptr;
    m_pOffsets = nullptr;
    m_bParsed = FALSE;
}

void* CMosResource::Demand()
{
    return TypedDemand(m_bParsed, [this] { Parse(); });
}

void CMosResource::Release()
{
    TypedRelease([this] { ClearParse(); });
}

BOOL CMosResource::Parse()
{
    if (m_pData == nullptr)
        return m_bParsed;
    ClearParse();
    if (m_size < HeaderSize || !Signature(m_pData, "MOS ", "V1  "))
        return FALSE;
    const uint64_t blocks = uint64_t(ReadLE16(m_pData + 12)) * ReadLE16(m_pData + 14);
    const uint32_t paletteOffset = ReadLE32(m_pData + 20);
    // Each block owns a palette and a four-byte offset. For 3 columns and 2 rows that means 6
    // palettes, then 24 bytes of offsets, then the pixels. The pixels are not checked here;
    // GetTileData checks them block by block.
    if (!Inside(paletteOffset, blocks * (PaletteSize + 4), m_size))
        return FALSE;
    m_pHeader = m_pData;
    m_pPalettes = m_pData + paletteOffset;
    m_pOffsets = m_pPalettes + blocks * PaletteSize;
    m_pPixelData = m_pOffsets + blocks * 4;
    m_bParsed = TRUE;
    return TRUE;
}

uint16_t CMosResource::GetWidth() const { return m_bParsed ? ReadLE16(m_pHeader + 8) : 0; }
uint16_t CMosResource::GetHeight() const { return m_bParsed ? ReadLE16(m_pHeader + 10) : 0; }
uint16_t CMosResource::GetColumns() const { return m_bParsed ? ReadLE16(m_pHeader + 12) : 0; }
uint16_t CMosResource::GetRows() const { return m_bParsed ? ReadLE16(m_pHeader + 14) : 0; }

void CMosResource::GetBlockSize(uint32_t n, int32_t& width, int32_t& height) const
{
    width = 0;
    height = 0;
    const uint32_t columns = GetColumns();
    // Besides a number out of range this catches an unparsed mosaic and one with no columns, so
    // the divisions by columns below cannot divide by zero.
    if (n >= uint32_t(columns) * GetRows())
        return;
    // The side of a square block: the low 16 bits of the field at offset 16.
    const int32_t side = m_pData != nullptr ? int32_t(ReadLE16(m_pData + 16)) : 0;
    const int32_t left = int32_t(n % columns) * side;
    const int32_t top = int32_t(n / columns) * side;
    // Blocks in the last column and row may be cut off by the mosaic's edge. With a width of 150,
    // a side of 64 and 3 columns, block 5 lies in column 2, begins at 128 and is 22 pixels wide. A
    // block wholly beyond the edge gets 0.
    width = std::clamp<int32_t>(GetWidth() - left, 0, side);
    height = std::clamp<int32_t>(GetHeight() - top, 0, side);
}

BYTE* CMosResource::GetTilePalette(uint32_t n) const
{
    if (n >= uint32_t(GetColumns()) * GetRows())
        return nullptr;
    return m_pPalettes + size_t(n) * PaletteSize;
}

BYTE* CMosResource::GetTileData(uint32_t n) const
{
    if (n >= uint32_t(GetColumns()) * GetRows())
        return nullptr;
    int32_t width = 0;
    int32_t height = 0;
    GetBlockSize(n, width, height);
    // The stored offset counts from the pixel area, while the check needs a position from the
    // start of the resource, so the two are added, in 64 bits to avoid wrapping. Each pixel takes
    // one byte.
    const uint64_t start = uint64_t(m_pPixelData - m_pData) + ReadLE32(m_pOffsets + size_t(n) * 4);
    if (!Inside(start, uint64_t(width) * uint64_t(height), m_size))
        return nullptr;
    return m_pData + start;
}

// ---- CTextResource ------------------------------------------------------------------

CTextResource::CTextResource() {}

CTextResource::CTextResource(uint32_t locator) : CResource(locator) {}

CTextResource::~CTextResource() {}

void* CTextResource::Demand() { return CResource::Demand(); }

void CTextResource::Release() { CResource::Release(); }

// Takes a demand and does not give it back here. The text does not depend on it afterwards, since
// m_text holds its own copy of the characters.
BOOL CTextResource::Fetch()
{
    void* pData = Demand();
    Convert(pData);
    return pData != nullptr;
}

void CTextResource::Convert(const void* pData, uint32_t nLength)
{
    if (pData == nullptr || nLength == 0) {
        m_text.Empty();
        return;
    }
    const uint8_t* pBytes = static_cast<const uint8_t*>(pData);
    if (nLength >= scramble::MarkerSize && std::memcmp(pBytes, scramble::Marker(), scramble::MarkerSize) == 0) {
        // Unscrambled in the string's own buffer: the resident data keeps its
        // marker, so a later fetch of it finds the marker again and gives the
        // same text, never the scrambled tail.
        LPSTR pText = m_text.GetBuffer(static_cast<int>(nLength));
        std::memcpy(pText, pBytes, nLength);
        uint32_t nText = nLength;
        UnscrambleText(reinterpret_cast<uint8_t*>(pText), nText);
        // The length is passed explicitly because unscrambling may change it, and because
        // ReleaseBuffer without one would look for a terminating zero.
        m_text.ReleaseBuffer(static_cast<int>(nText));
        return;
    }
    // Plain text is copied by length, so the data needs no terminating zero.
    m_text = CString(reinterpret_cast<LPCSTR>(pBytes), static_cast<int>(nLength));
}
