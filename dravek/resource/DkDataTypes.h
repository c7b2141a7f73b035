// Resource names, resource objects, holders and archives.
//
// CResourceName is the eight-character name of a resource: exactly eight
// bytes, no terminator, letters a to z stored as A to Z, padded with NUL
// bytes; the empty name is eight NULs. No shared state.
//
// CResource is the base of every loaded resource. It holds no loading logic:
// demand, release, request, cancel, unload, priority and writing to a folder
// go to the resource manager (CDimm), which owns the data buffers and the
// lists. Its flags, counts, list membership and data are guarded by the
// frame's resource-list lock (and, while a read decides what it finished,
// the read-progress lock); they are changed only inside CDimm.
//
// CResourceArchive is one archive file of the key file; its holds and cache
// holds are guarded by the frame's archive lock.
#pragma once

#include "mfc/Afx.h"
#include "mmsystem/MMIO.h"
#include "util/ByteOrder.h"

#include <cstdint>

class CResourceName {
public:
    CResourceName();
    explicit CResourceName(const CString& s);
    // The first eight characters of the text (fewer when shorter), as from a string object.
    explicit CResourceName(LPCSTR sz);

    CResourceName& operator=(const CString& s);
    CResourceName& operator=(LPCSTR sz);
    CResourceName& operator=(const CResourceName& other) = default;
    CResourceName(const CResourceName& other) = default;

    // From an 8-byte field of a file record: the bytes after the first NUL
    // become NUL, the ones before it are upper-cased.
    void SetFromField(const uint8_t* field);
    static CResourceName FromField(const uint8_t* field);

    // The name as text (at most eight characters).
    CString GetString() const;
    const uint8_t* GetData() const { return m_name; }
    // The eight bytes and four NULs (a buffer of at least 12 bytes).
    void CopyTerminated(char* out) const;
    // The eight bytes into an 8-byte field of a file record.
    void CopyTo(uint8_t* field) const;

    // Appends the text, upper-cases the result and keeps its first eight
    // characters.
    void Append(LPCSTR sz);
    void Append(const CString& s) { Append(static_cast<LPCSTR>(s)); }
    // Every byte that is not a graphic character (printable, not a blank)
    // becomes NUL.
    void ClearNonGraphic();

    BOOL IsValid() const { return m_name[0] != 0; }
    BOOL IsEmpty() const { return m_name[0] == 0; }

    // All eight bytes.
    bool operator==(const CResourceName& other) const;
    bool operator!=(const CResourceName& other) const { return !(*this == other); }
    // Letters without case, up to eight characters or the text's end.
    bool operator==(LPCSTR sz) const;
    bool operator!=(LPCSTR sz) const { return !(*this == sz); }
    // The first min(length + 1, 8) bytes exactly, case included.
    bool operator==(const CString& s) const;
    bool operator!=(const CString& s) const { return !(*this == s); }

private:
    void SetText(const char* text, size_t length);
    uint8_t m_name[8];
};

class CObList;
struct CKeyEntry;

// ---- Resource object ----------------------------------------------------------

class CResource : public CObject {
public:
    // Bits of m_flags.
    enum : uint32_t {
        PriorityMask = 0x3,   // 0 Low, 1 Medium, 2 High
        FlagResident = 0x4,   // the whole data is in memory
        FlagFreed = 0x8,      // on the freed list
        FlagPartial = 0x10,   // the service thread reads it in slices
        FlagInHook = 0x20,    // inside OnLoaded
        FlagHookDone = 0x40,  // OnLoaded ran for this load
        FlagRepoint = 0x100,  // unload and take the key entry's locator at the last release
    };
    enum { PriorityLow = 0, PriorityMedium = 1, PriorityHigh = 2 };
    // GetType without a key entry.
    static constexpr uint16_t NoType = 0xFFFF;
    // The resource end marker "Quon" that the manager writes into the last
    // four bytes of a fresh data buffer of at least four bytes.
    static constexpr uint8_t EndMarker[4] = {'Q', 'u', 'o', 'n'};
    // Passes of each loop of the guarded demand.
    enum { GuardedPasses = 5 };

    // No key entry, no data, size 0, both counts 0, flags 0, locator 0, on no
    // list.
    CResource();
    explicit CResource(uint32_t locator);

    // ---- Virtual operations, in slot order (slots 0 to 2 are CObject's) ------
    // 1: unloads the data with force.
    ~CResource() override;
    // 3: whether the manager deletes the object after a purge unloaded it.
    virtual bool IsDeletedOnPurge();
    // 4: run once per load, when the data has become resident.
    virtual void OnLoaded();
    // 5: -1 (one whole file); a tiled type answers one tile's byte size.
    virtual int32_t GetTileSize();
    // 6: 0; a tiled type answers the header size of its loose file.
    virtual int32_t GetFileHeaderSize();
    // 7: the key entry's name; the empty name without a key entry.
    virtual CResourceName GetResourceName();
    // 8: the key entry's type; NoType without a key entry.
    virtual uint16_t GetType();

    // ---- Operations handed to the resource manager ---------------------------
    // Counts one demand and makes the data resident now; the data or null.
    void* Demand();
    // Drops one demand. Returns 0.
    int Release();
    // Counts one request; the first queues a background load. Returns 0.
    int Request();
    // Drops one request; a count at 0 stays 0. Returns 0.
    int CancelRequest();
    // Frees the data; without force a requested resource is queued again.
    // Returns 0.
    int Unload(BOOL bForce);
    // 0, 1 or 2 are stored as given; any other value as 0.
    void SetPriority(int nPriority);
    // Writes the bytes into the folder as "<name>.<extension>" and points the
    // key entry at the file; 1 on success, 0 otherwise.
    BOOL WriteToFolder(const CString& sFolder, const void* pData, uint32_t nSize);
    // The same with the resource's own data (demanded and released around
    // the write); 0 when the demand fails.
    BOOL WriteToFolder(const CString& sFolder);

    // ---- Accessors -------------------------------------------------------------
    int32_t GetDemandCount() const { return m_demandCount; }
    int32_t GetRequestCount() const { return m_requestCount; }
    uint32_t GetLocator() const { return m_locator; }
    // A locator other than 0 unloads the data (without force) first.
    void SetLocator(uint32_t locator);
    int GetPriority() const { return static_cast<int>(m_flags & PriorityMask); }
    BYTE* GetData() const { return m_pData; }
    uint32_t GetSize() const { return m_size; }
    uint32_t GetFlags() const { return m_flags; }

    // ---- Members, in order ----------------------------------------------------
    uint32_t m_flags;
    // The loaded bytes, or null; allocated, counted and freed by the manager.
    BYTE* m_pData;
    // The manager's list the object sits on (a request list or the freed
    // list), or null.
    CObList* m_pList;
    // The key-table entry that names the resource; null outside the key
    // table.
    CKeyEntry* m_pKeyEntry;
    // Byte size of the data, written by the manager before it loads.
    uint32_t m_size;
    int32_t m_demandCount;
    int32_t m_requestCount;
    POSITION m_listPosition;
    // Bits 20 to 31 the archive or indexed folder, 14 to 19 the tile set
    // within an archive, 0 to 13 the file or tile number.
    uint32_t m_locator;

protected:
    // ---- The demands of the typed classes ----------------------------------------
    // Typed demand: the base demand; the data at once when already parsed and
    // demanded more than once; otherwise parse() (which sets bParsed) runs on
    // non-null data. The data when bParsed is set afterwards, else null.
    template <class TParse>
    void* TypedDemand(BOOL& bParsed, TParse parse);
    // Typed release: the base release; at demand count 0 or less, clear() is
    // run (clearing the parsed flag and the section pointers).
    template <class TClear>
    void TypedRelease(TClear clear);
    // Guarded demand (types whose data may be read in slices): waits out the
    // service thread's slice read of this object and reloads data that still
    // ends in the end marker, each at most GuardedPasses times, before
    // parse() runs. bReady is what, besides bParsed, lets a repeated demand
    // skip the parse (the sound type's sample pointer).
    template <class TParse>
    void* GuardedDemand(BOOL& bParsed, BOOL bReady, TParse parse);

public:
    // Steps of the guarded demand up to the parse. Answers the data and sets
    // bParse when the caller must parse it; answers the data without bParse
    // when it is parsed already; answers null (bParsed cleared where the
    // loops gave up).
    void* GuardedDemandData(BOOL& bParsed, BOOL bReady, BOOL& bParse);
    // Whether the service thread's slice record names this object.
    bool IsSliceResource() const;
    // Whether the data's last four bytes hold the end marker; never for data
    // shorter than four bytes, which the manager does not mark.
    bool HasEndMarker() const;
};

template <class TParse>
void* CResource::TypedDemand(BOOL& bParsed, TParse parse)
{
    void* pData = Demand();
    if (bParsed && m_demandCount > 1)
        return pData;
    if (pData != nullptr)
        parse();
    return bParsed ? pData : nullptr;
}

template <class TClear>
void CResource::TypedRelease(TClear clear)
{
    Release();
    if (m_demandCount <= 0)
        clear();
}

template <class TParse>
void* CResource::GuardedDemand(BOOL& bParsed, BOOL bReady, TParse parse)
{
    BOOL bParse = FALSE;
    void* pData = GuardedDemandData(bParsed, bReady, bParse);
    if (pData == nullptr || !bParse)
        return pData;
    return parse() ? pData : nullptr;
}

// ---- Holder ------------------------------------------------------------------------

// The binding rule every resource holder follows (the typed holders' and the
// cell image's), over the holder's object, name and requested flag:
// - the same name as the held one changes nothing (also after a look-up
//   that found nothing, which left the name empty);
// - otherwise an object bound by name has its request cancelled when the
//   holder placed one, and is handed back to the resource manager (its key
//   entry loses this holder; the last one deletes it); an object set without
//   a name is only forgotten;
// - an empty name, a name the manager does not know, or an object that
//   pAccept refuses leaves the holder empty (no object, empty name, flag 0);
// - otherwise the object is held under the name, and requested (flag 1) when
//   bRequest is set.
// Returns the object now held.
CResource* BindResourceByName(CResource* pHeld, CResourceName& heldName, BOOL& bRequested, uint16_t nType,
                              const CResourceName& name, BOOL bRequest, BOOL (*pAccept)(CResource*) = nullptr);

// The record through which renderers, tables and screens hold one resource of
// a fixed type: the object (or null), its name and a requested flag. Used on
// the thread of its owner; the object's state is the manager's.
class CResourceHolder {
public:
    explicit CResourceHolder(uint16_t nType) : m_pResource(nullptr), m_requested(FALSE), m_type(nType) {}
    // A holder bound by name drops its request and gives the object back to
    // the resource manager (the last holder unloads and deletes it); one
    // whose object was set without a name only forgets it.
    ~CResourceHolder();
    // The holder owns one hold on its object: it is not copied.
    CResourceHolder(const CResourceHolder&) = delete;
    CResourceHolder& operator=(const CResourceHolder&) = delete;

    // Binds the holder to the resource of the name and the holder's type,
    // with a request, by BindResourceByName: the old object is handed back.
    void SetResourceName(const CResourceName& name);
    const CResourceName& GetResourceName() const { return m_name; }
    CResource* GetResourceObject() const { return m_pResource; }
    uint16_t GetType() const { return m_type; }

    CResource* m_pResource;
    CResourceName m_name;
    BOOL m_requested;
    uint16_t m_type;
};

// A holder for the length of one load: it takes the name (and with it a
// load request) when made, and when it goes it cancels the request and gives
// the object back to the resource manager.
class CScopedResourceHolder : public CResourceHolder {
public:
    CScopedResourceHolder(uint16_t nType, const CResourceName& name);

    // The object as the class the application's factory makes for the type.
    template <class TResource>
    TResource* Get() const
    {
        return static_cast<TResource*>(m_pResource);
    }
    // Demands the data through the type's own demand (which checks what the
    // type checks) and gives its size; null, with the demand given back,
    // when there is no object or no data. The caller releases a demand that
    // gave data.
    template <class TResource>
    const uint8_t* DemandData(uint32_t& nSize) const
    {
        nSize = 0;
        TResource* pResource = Get<TResource>();
        if (pResource == nullptr)
            return nullptr;
        const uint8_t* pData = static_cast<const uint8_t*>(pResource->Demand());
        if (pData == nullptr) {
            pResource->Release();
            return nullptr;
        }
        nSize = pResource->GetSize();
        return pData;
    }
};

// A holder of one resource class; TResource is the class the application's
// factory makes for the type.
template <class TResource, uint16_t Type>
class CTypedResourceHolder : public CResourceHolder {
public:
    CTypedResourceHolder() : CResourceHolder(Type) {}

    TResource* GetResourceObject() const { return static_cast<TResource*>(m_pResource); }
    // The resource's own demand and release; null, nothing without an object.
    void* Demand() { return m_pResource != nullptr ? GetResourceObject()->Demand() : nullptr; }
    void Release()
    {
        if (m_pResource != nullptr)
            GetResourceObject()->Release();
    }
};

// ---- Archive file ------------------------------------------------------------------

// One archive file of the key file ("BIFF" "V1  "): its header and entry
// tables while open, and the reads of one file or one tile. Open while held:
// every demand and request of one of its resources holds it. The counts are
// guarded by the frame's archive lock; reads take no lock of their own.
class CResourceArchive : public CObject {
public:
    enum { HeaderSize = 20, FileEntrySize = 16, TileSetEntrySize = 20 };

    // Every count, pointer and flag zero; the file closed.
    CResourceArchive();
    // Closes the archive when it is open.
    ~CResourceArchive() override;

    // Finds the archive (hard disc, cache or a disc), reads the header and
    // both tables; 1, or 0 with the archive closed.
    BOOL Open();
    // Frees the header and tables, closes the file; 1.
    BOOL Close();
    // Opens on the first hold (waiting while the disc cache is busy).
    void AddHold();
    // Closes on the last hold.
    void ReleaseHold();
    // Reads up to nCount bytes of the file or tile of the locator's low 20
    // bits, from nStart within the entry, to pDestination + nStart; the bytes
    // read, 0 when closed, out of range or without a buffer.
    uint32_t ReadEntry(uint32_t locator, void* pDestination, uint32_t nCount, uint32_t nStart);
    // The file's size, or the tile size of the locator's tile set; 0 when
    // closed, out of range, or when the file's (the set's) data run past the
    // archive's end.
    uint32_t GetEntrySize(uint32_t locator);
    // The open archive file's length; 0 when it cannot be had.
    uint64_t GetFileLength();
    // 1 for a plain file, the set's tile count for a tile set; 0 when closed
    // or out of range.
    uint32_t GetTileCount(uint32_t locator);
    // A cache hold on a closed archive (setting the cache's busy flag): true;
    // false when the archive is open.
    bool LockForCache();
    // Drops a cache hold; with bClearBusy the cache's busy flag is cleared.
    void UnlockForCache(BOOL bClearBusy);
    // Length of the archive's file at its disc location; 0 when open, on the
    // hard disc, cached, or not found.
    uint32_t GetSourceFileSize();
    // Copies the archive from its disc into the disc cache; 1 when it is in
    // the cache now.
    BOOL CopyToCache();
    // Drops the copy's cache hold and touches the archive in the cache.
    void FinishCaching();
    // The key file's name of the archive without folder and extension; false
    // when the key file has no such archive.
    bool GetBaseName(CString& sName);

    // ---- Header fields (0 while closed) ------------------------------------------
    uint32_t GetFileCount() const { return m_pHeader != nullptr ? platform::ReadLE32(m_pHeader + 8) : 0; }
    uint32_t GetTileSetCount() const { return m_pHeader != nullptr ? platform::ReadLE32(m_pHeader + 12) : 0; }
    uint32_t GetFileEntryOffset() const { return m_pHeader != nullptr ? platform::ReadLE32(m_pHeader + 16) : 0; }

    // ---- Members, in order ------------------------------------------------------------
    int32_t m_openCount;
    int32_t m_cacheHoldCount;
    // Position in the key file's archive table.
    uint32_t m_archiveIndex;
    // HeaderSize bytes, or null when closed.
    uint8_t* m_pHeader;
    // File count x FileEntrySize bytes, or null.
    uint8_t* m_pFileEntries;
    // Tile-set count x TileSetEntrySize bytes, or null.
    uint8_t* m_pTileSetEntries;
    BOOL m_open;
    CFile m_file;
    // Set at opening when the archive's path is a disc location ("cd...").
    BYTE m_onDisc;
};

// ---- Engine resource types -------------------------------------------------------
// Each checks its data's header on the first demand and remembers where the
// sections lie; every section is checked against the resource's size, so a
// parse fails, or an accessor answers null, for anything outside the data.
// The pointers stay valid from a successful demand until the release that
// brings the demand count to zero. The objects are used by the thread that
// demands them; like CResource's own state, the data itself belongs to the
// manager (resource-list lock).

// A Windows bitmap of 4, 8 or 24 bits per pixel, not compressed.
class CBmpResource : public CResource {
public:
    enum { FileHeaderSize = 14, InfoHeaderSize = 40, PaletteOffset = 54 };

    CBmpResource();
    explicit CBmpResource(uint32_t locator);
    ~CBmpResource() override;

    // Typed demand and release.
    void* Demand();
    void Release();

    // Bits per pixel; -1 when not parsed.
    int GetBitCount() const;
    // Colours used (256 when the field is 0); -1 for 24 bits and when not
    // parsed.
    int GetColorCount() const { return m_bParsed ? m_nColors : -1; }
    // Palette entries of 4 bytes (blue, green, red, reserved); null for 24
    // bits and when not parsed.
    BYTE* GetPalette() const { return m_bParsed ? m_pPalette : nullptr; }
    // The pixel rows, bottom row first; null when not parsed.
    BYTE* GetPixelData() const { return m_bParsed ? m_pBits : nullptr; }
    // Width and height in pixels; 0 and 0 when not parsed.
    void GetSize(int32_t& width, int32_t& height) const;
    using CResource::GetSize;
    // Bytes of one stored row (a multiple of four); 0 when not parsed.
    uint32_t GetRowBytes() const { return m_bParsed ? m_nRowLength * 4u : 0u; }
    // 4 and 8 bits: the palette index at column x, row y from the top; 0
    // outside the bitmap, for 24 bits and when not parsed.
    BYTE GetPixelIndex(int32_t x, int32_t y) const;
    // The pixel's colour (a palette entry, or the three bytes blue, green,
    // red of a 24-bit pixel in the low three bytes); 1, or 0 when not parsed,
    // outside the bitmap or for another depth.
    BOOL GetPixelColor(int32_t x, int32_t y, uint32_t& colour) const;
    // Parses m_pData/m_size as the caller set them (bitmaps read outside the
    // key table).
    BOOL ParseOwnData();
    // Clears the parsed flag and the header pointers.
    void ClearParsed();
    BOOL Parse();

    // ---- Members after the base --------------------------------------------------
    int32_t m_nColors;      // colours used; -1 for 24 bits
    uint32_t m_nRowLength;  // row length in 32-bit words
    BOOL m_bParsed;
    BYTE* m_pBits;          // pixel rows
    BYTE* m_pFileHeader;    // the 14-byte file header
    BYTE* m_pInfoHeader;    // the 40-byte information header
    BYTE* m_pPalette;       // null for 24 bits
};

// A sound: a compressed sound ("WAVC" "V1.0") or a RIFF wave. The format
// record is the class's own WAVEFORMATEX, filled field by field (built for a
// compressed sound, read from the "fmt " chunk of a wave), freed at the last
// release.
class CWavResource : public CResource {
public:
    enum { CompressedHeaderSize = 28, DecodeAttempts = 5, MinFormatChunk = 14 };

    CWavResource();
    explicit CWavResource(uint32_t locator);
    ~CWavResource() override;

    // Guarded demand with Parse.
    void* Demand();
    // At the last demand: clears the parsed flag, both sizes and the sample
    // pointer, and frees the format record.
    void Release();
    // The format record; null when not parsed.
    WAVEFORMATEX* GetFormat() const { return m_bParsed ? m_pFormat : nullptr; }
    // The decoded size in bytes; 0 when not parsed.
    DWORD GetSize() const { return m_bParsed ? m_nDecodedSize : 0; }
    // Writes the whole decoded sound: first nLength1 bytes into pBuffer1, the
    // rest into pBuffer2. 1, or 0 without sample data or when both lengths
    // together are not positive.
    BOOL CopyData(void* pBuffer1, int32_t nLength1, void* pBuffer2, int32_t nLength2);
    BOOL Parse();
    // The decoder's input: the next bytes of the compressed data from the
    // read cursor, never more than remain. user is the CWavResource.
    static int ReadCallback(void* user, void* buffer, int bytes);

    // ---- Members after the base --------------------------------------------------
    BOOL m_bCompressed;
    BOOL m_bParsed;
    DWORD m_nDecodedSize;
    DWORD m_nCompressedSize;
    BYTE* m_pSampleData;
    WAVEFORMATEX* m_pFormat;
    // Read cursor of ReadCallback within the compressed data.
    DWORD m_nReadPosition;

private:
    BOOL ParseCompressed();
    BOOL ParseRiff();
    void ClearParse();
    // One decoding pass into pOut (nOut bytes); the bytes produced.
    DWORD DecodeInto(BYTE* pOut, DWORD nOut);
};

// A cell animation ("BAM " "V1  "): 12-byte frame entries, 4-byte cycle
// entries directly after them, the frame lookup table and a 256-entry
// palette.
class CBamResource : public CResource {
public:
    enum { HeaderSize = 24, FrameEntrySize = 12, CycleEntrySize = 4, PaletteSize = 1024 };
    static constexpr uint32_t PlainFrameBit = 0x80000000u;

    CBamResource();
    explicit CBamResource(uint32_t locator);
    ~CBamResource() override;

    // Guarded demand and the typed release.
    void* Demand();
    void Release();
    // True when the entry's bit 31 is clear (run-length coded); false without
    // an entry or when not parsed.
    bool IsEntryCompressed(const BYTE* pFrameEntry) const;
    // Start of the resource plus the entry's offset without bit 31; null
    // without an entry, when not parsed, or when the frame's pixels (width x
    // height bytes for a plain frame, at least one byte for a coded one) do
    // not lie inside the resource.
    BYTE* GetFrameData(const BYTE* pFrameEntry) const;
    // Bytes from the frame's data to the resource's end (the most a decoder
    // of the frame may read); 0 where GetFrameData answers null.
    uint32_t GetFrameDataSize(const BYTE* pFrameEntry) const;

    // Header fields and bounded section accessors; 0 or null when not parsed
    // or out of range.
    uint16_t GetFrameCount() const;
    uint8_t GetCycleCount() const;
    uint8_t GetCompressedColor() const;
    BYTE* GetFrameEntry(uint32_t n) const;
    BYTE* GetCycleEntry(uint32_t n) const;
    // Frame number of lookup element n; -1 outside the table.
    int32_t GetLookupFrame(uint32_t n) const;
    // Number of 16-bit elements of the lookup table that the cycles use.
    uint32_t GetLookupCount() const { return m_bParsed ? m_nLookupCount : 0; }
    BOOL Parse();

    // ---- Members after the base --------------------------------------------------
    BYTE* m_pHeader;   // the data
    BYTE* m_pFrames;   // frame entries
    BYTE* m_pCycles;   // cycle entries
    BYTE* m_pLookup;   // frame lookup table
    BYTE* m_pPalette;  // 256 entries of blue, green, red, spare
    BOOL m_bParsed;
    uint32_t m_nLookupCount;

private:
    void ClearParse();
};

// One 64 x 64 tile of a tile set: a 1024-byte palette and 4096 pixels. Made
// by the area code outside the key table; it stores its tile set's name.
class CTisResource : public CResource {
public:
    enum { TileDimension = 64, PaletteSize = 1024, TileBytes = 5120, LooseHeaderSize = 24, Type = 1003 };

    CTisResource();
    explicit CTisResource(uint32_t locator);
    ~CTisResource() override;

    void* Demand();
    void Release();
    BYTE* GetTileData() const { return m_bParsed ? m_pPixels : nullptr; }
    BYTE* GetTilePalette() const { return m_bParsed ? m_pPalette : nullptr; }
    int GetTileDimension() const { return TileDimension; }
    // The tile set's name that GetResourceName answers.
    void SetResourceName(const CResourceName& name) { m_name = name; }
    BOOL Parse();

    int32_t GetTileSize() override;
    int32_t GetFileHeaderSize() override;
    CResourceName GetResourceName() override;
    uint16_t GetType() override;

    // ---- Members after the base --------------------------------------------------
    BYTE* m_pPalette;
    BYTE* m_pPixels;
    CResourceName m_name;
    BOOL m_bParsed;
};

// A mosaic ("MOS " "V1  "): blocks of up to 64 x 64 pixels, each with a
// 1024-byte palette and an offset into the pixel data.
class CMosResource : public CResource {
public:
    enum { HeaderSize = 24, PaletteSize = 1024 };

    CMosResource();
    explicit CMosResource(uint32_t locator);
    ~CMosResource() override;

    void* Demand();
    void Release();
    // Block n's pixels (its width x height bytes lie inside the resource);
    // null unless n < columns x rows, or when not parsed.
    BYTE* GetTileData(uint32_t n) const;
    // Block n's palette; null unless n < columns x rows, or when not parsed.
    BYTE* GetTilePalette(uint32_t n) const;
    // Header fields; 0 when not parsed.
    uint16_t GetWidth() const;
    uint16_t GetHeight() const;
    uint16_t GetColumns() const;
    uint16_t GetRows() const;
    // Width and height of block n in pixels (the header's block side, less at
    // the right and bottom edges); 0 and 0 out of range.
    void GetBlockSize(uint32_t n, int32_t& width, int32_t& height) const;
    BOOL Parse();

    // ---- Members after the base --------------------------------------------------
    BYTE* m_pHeader;     // the data
    BYTE* m_pPalettes;   // columns x rows palettes
    BYTE* m_pPixelData;  // start of the pixel data
    BYTE* m_pOffsets;    // columns x rows 32-bit offsets
    BOOL m_bParsed;

private:
    void ClearParse();
};

// Text: compiled scripts, IDS lists and 2DA tables, plain or scrambled.
class CTextResource : public CResource {
public:
    CTextResource();
    explicit CTextResource(uint32_t locator);
    ~CTextResource() override;

    // The base demand (the data, or null).
    void* Demand();
    // The base release; the text member stays as it is.
    void Release();
    // Demands the resource and rebuilds m_text from the data (Convert); the
    // caller reads m_text and then calls Release. TRUE when the demand gave
    // data.
    BOOL Fetch();
    // Rebuilds m_text from nLength bytes of pData: empty without data;
    // scrambled data (it begins with the marker) gives its unscrambled text,
    // two bytes shorter. The resident data itself is left as it is, so every
    // fetch of it gives the same text.
    void Convert(const void* pData, uint32_t nLength);
    // The same over the resource's own data and size.
    void Convert(const void* pData) { Convert(pData, pData != nullptr ? m_size : 0); }
    const CString& GetText() const { return m_text; }

    // ---- Member after the base -------------------------------------------------
    CString m_text;
};

using CBmpResourceHolder = CTypedResourceHolder<CBmpResource, 1>;
