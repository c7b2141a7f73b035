// The game's resource types: signature checks, the item and spell sections
// and the area tile map's sections. Every offset read from a file is checked
// against the data's size in 64 bits before a pointer is formed from it.
#include "app/KvResTypes.h"

#include <cstring>

using platform::ReadLE16;
using platform::ReadLE32;

// The size test comes before the compares, so a short or empty buffer is refused without being
// read. The signature (bytes 0 to 3) and the version (bytes 4 to 7) must both match exactly.
bool KvHasFileSignature(const BYTE* pData, uint32_t nSize, const CKvFileSignature& sig)
{
    return pData != nullptr && nSize >= 8 && std::memcmp(pData, sig.signature, 4) == 0 &&
           std::memcmp(pData + 4, sig.version, 4) == 0;
}

// Counts the bytes from p to the end of the data, the byte at p included: with 100 bytes, p at
// offset 30 gives 70. A pointer before the data, at its end or beyond gives 0.
uint32_t KvGetBytesAfter(const CResource& resource, const void* p)
{
    const BYTE* pData = resource.m_pData;
    const BYTE* pByte = static_cast<const BYTE*>(p);
    if (pData == nullptr || pByte == nullptr)
        return 0;
    // Compare as addresses: p may be any pointer, not only one into the data.
    const uintptr_t start = reinterpret_cast<uintptr_t>(pData);
    const uintptr_t at = reinterpret_cast<uintptr_t>(pByte);
    // The first test keeps the unsigned subtraction in the second from wrapping.
    if (at < start || at - start >= resource.m_size)
        return 0;
    return resource.m_size - static_cast<uint32_t>(at - start);
}

namespace {

// data + offset when nBytes from offset lie inside the size; else null.
BYTE* SectionInside(BYTE* pData, uint32_t nSize, uint64_t offset, uint64_t nBytes)
{
    // Testing the offset first keeps nSize - offset from wrapping. With size 100 and offset 90, a
    // request for 20 bytes fails because only 10 remain. An offset equal to the size passes for 0
    // bytes and yields the end pointer, which must not be read.
    if (pData == nullptr || offset > nSize || nBytes > nSize - offset)
        return nullptr;
    return pData + offset;
}

// A table of count records of recordSize bytes at offset: true, with pTable
// set, when it lies wholly inside the size. An empty table is always accepted
// (whatever its offset says); its pointer is null when the offset lies past
// the end.
bool TableInside(BYTE* pData, uint32_t nSize, uint32_t offset, uint32_t count, uint32_t recordSize, BYTE*& pTable)
{
    if (count == 0) {
        pTable = SectionInside(pData, nSize, offset, 0);
        return true;
    }
    // The count is widened before the multiplication; a 32-bit product could wrap to a small
    // number and let a huge table pass.
    pTable = SectionInside(pData, nSize, offset, static_cast<uint64_t>(count) * recordSize);
    return pTable != nullptr;
}

} // namespace

// ---- Items and spells ----------------------------------------------------------------------

template <const CKvFileSignature& Sig, uint32_t AbilityBytes>
CKvAbilityResource<Sig, AbilityBytes>::CKvAbilityResource()
{
    m_bParsed = FALSE;
    ClearSections();
}

template <const CKvFileSignature& Sig, uint32_t AbilityBytes>
CKvAbilityResource<Sig, AbilityBytes>::CKvAbilityResource(uint32_t locator) : CResource(locator)
{
    m_bParsed = FALSE;
    ClearSections();
}

template <const CKvFileSignature& Sig, uint32_t AbilityBytes>
CKvAbilityResource<Sig, AbilityBytes>::~CKvAbilityResource()
{
    m_bParsed = FALSE;
    ClearSections();
}

// The three pointers point into m_pData and own nothing, so they are dropped, not freed. They must
// be cleared whenever the data may go away or be read again.
template <const CKvFileSignature& Sig, uint32_t AbilityBytes>
void CKvAbilityResource<Sig, AbilityBytes>::ClearSections()
{
    m_pHeader = nullptr;
    m_pAbilities = nullptr;
    m_pEffects = nullptr;
}

template <const CKvFileSignature& Sig, uint32_t AbilityBytes>
void* CKvAbilityResource<Sig, AbilityBytes>::Demand()
{
    // The callback discards Parse's result, so a failed parse shows only in m_bParsed and the null
    // sections, which the getters test.
    return TypedDemand(m_bParsed, [this] { Parse(); });
}

template <const CKvFileSignature& Sig, uint32_t AbilityBytes>
int CKvAbilityResource<Sig, AbilityBytes>::Release()
{
    TypedRelease([this] {
        m_bParsed = FALSE;
        ClearSections();
    });
    return 0;
}

// Checks the header and both tables before it sets any member, so after a failure the getters find
// nothing rather than half a file. Without data it leaves the earlier state alone and returns the
// old flag.
template <const CKvFileSignature& Sig, uint32_t AbilityBytes>
BOOL CKvAbilityResource<Sig, AbilityBytes>::Parse()
{
    if (m_pData == nullptr)
        return m_bParsed;
    // A parse runs on data that may have been read again: nothing of an
    // earlier parse survives a failed one.
    m_bParsed = FALSE;
    ClearSections();
    // The header must be present in full before its offset and count fields are read below.
    if (m_size < HeaderSize || !KvHasFileSignature(m_pData, m_size, Sig))
        return FALSE;

    const uint32_t abilityOffset = ReadLE32(m_pData + AbilityOffsetField);
    const uint32_t abilityCount = ReadLE16(m_pData + AbilityCountField);
    const uint32_t effectOffset = ReadLE32(m_pData + EffectOffsetField);
    const uint32_t headerEffects = ReadLE16(m_pData + HeaderEffectCountField);

    BYTE* pAbilities = nullptr;
    BYTE* pEffects = nullptr;
    // Only the effects counted in the header are checked here. Those that abilities refer to may
    // lie further on in the same table, and GetAbilityEffect checks them one by one.
    if (!TableInside(m_pData, m_size, abilityOffset, abilityCount, AbilitySize, pAbilities) ||
        !TableInside(m_pData, m_size, effectOffset, headerEffects, EffectSize, pEffects))
        return FALSE;

    m_pHeader = m_pData;
    m_pEffects = pEffects;
    // May be null after a successful parse, when the table is empty and its offset lies past the
    // end. A null table therefore does not mean a failed parse.
    m_pAbilities = pAbilities;
    m_bParsed = TRUE;
    return TRUE;
}

template <const CKvFileSignature& Sig, uint32_t AbilityBytes>
int32_t CKvAbilityResource<Sig, AbilityBytes>::GetAbilityCount() const
{
    if (!m_bParsed || m_pHeader == nullptr)
        return 0;
    return ReadLE16(m_pHeader + AbilityCountField);
}

template <const CKvFileSignature& Sig, uint32_t AbilityBytes>
BYTE* CKvAbilityResource<Sig, AbilityBytes>::GetAbility(int32_t a) const
{
    if (a < 0 || a >= GetAbilityCount() || m_pAbilities == nullptr)
        return nullptr;
    return m_pAbilities + static_cast<size_t>(a) * AbilitySize;
}

// An ability index out of range gives 0, the same answer as an ability without effects.
template <const CKvFileSignature& Sig, uint32_t AbilityBytes>
int32_t CKvAbilityResource<Sig, AbilityBytes>::GetAbilityEffectCount(int32_t a) const
{
    const BYTE* pAbility = GetAbility(a);
    return pAbility != nullptr ? ReadLE16(pAbility + AbilityEffectCountField) : 0;
}

template <const CKvFileSignature& Sig, uint32_t AbilityBytes>
BYTE* CKvAbilityResource<Sig, AbilityBytes>::GetAbilityEffect(int32_t a, int32_t b) const
{
    const BYTE* pAbility = GetAbility(a);
    if (pAbility == nullptr || b < 0 || b >= ReadLE16(pAbility + AbilityEffectCountField))
        return nullptr;
    // The effect table's length is not in the header: check the one record.
    const uint64_t record = static_cast<uint64_t>(ReadLE16(pAbility + AbilityFirstEffectField)) + b;
    // Abilities number their effects from the start of the shared table: first effect 5 and b = 2
    // give record 7, that is 7 * EffectSize bytes past the table's offset. A non-null pAbility
    // implies a successful parse, so m_pHeader is valid here.
    const uint64_t offset = ReadLE32(m_pHeader + EffectOffsetField) + record * EffectSize;
    return SectionInside(m_pData, m_size, offset, EffectSize);
}

template <const CKvFileSignature& Sig, uint32_t AbilityBytes>
int32_t CKvAbilityResource<Sig, AbilityBytes>::GetHeaderEffectCount() const
{
    // -1 tells an unparsed resource from one with no header effects (0). GetHeaderEffect refuses
    // every index in both cases.
    if (!m_bParsed || m_pHeader == nullptr)
        return -1;
    return ReadLE16(m_pHeader + HeaderEffectCountField);
}

template <const CKvFileSignature& Sig, uint32_t AbilityBytes>
BYTE* CKvAbilityResource<Sig, AbilityBytes>::GetHeaderEffect(int32_t a) const
{
    // The parse checked the whole run of the header's effects.
    if (a < 0 || a >= GetHeaderEffectCount() || m_pEffects == nullptr)
        return nullptr;
    return m_pEffects + static_cast<size_t>(a) * EffectSize;
}

// The template's member bodies are in this source file, so each signature and ability size in use
// needs an explicit instantiation here; another pairing would not link without its own line.
template class CKvAbilityResource<kvfile::Itm, 56>;
template class CKvAbilityResource<kvfile::Spl, 40>;

// ---- Area tile maps ----------------------------------------------------------------------

CWedResource::CWedResource()
{
    m_bParsed = FALSE;
    ClearSections();
}

CWedResource::CWedResource(uint32_t locator) : CResource(locator)
{
    m_bParsed = FALSE;
    ClearSections();
}

CWedResource::~CWedResource()
{
    m_bParsed = FALSE;
    ClearSections();
}

void CWedResource::ClearSections()
{
    m_pOverlays = nullptr;
    m_pSecondHeader = nullptr;
    m_pWallGroups = nullptr;
    m_pPolygons = nullptr;
    m_pVertices = nullptr;
}

// Checks against the current m_pData and m_size on every call, so the getters built on it give
// null once the data pointer is null.
BYTE* CWedResource::Inside(uint64_t offset, uint64_t nBytes) const
{
    return SectionInside(m_pData, m_size, offset, nBytes);
}

void* CWedResource::Demand()
{
    // Unlike the item and spell version, this callback passes Parse's result on to the demand
    // helper.
    return GuardedDemand(m_bParsed, TRUE, [this] { return Parse(); });
}

int CWedResource::Release()
{
    TypedRelease([this] {
        m_bParsed = FALSE;
        ClearSections();
    });
    return 0;
}

// The overlay and door tables must lie wholly inside the data or the parse fails. The sections
// behind the second header are looser: a bad offset there just leaves that section null.
BOOL CWedResource::Parse()
{
    if (m_pData == nullptr)
        return m_bParsed;
    m_bParsed = FALSE;
    ClearSections();
    if (m_size < HeaderSize || !KvHasFileSignature(m_pData, m_size, kvfile::Wed))
        return FALSE;

    const uint32_t overlayCount = ReadLE32(m_pData + 8);
    const uint32_t doorCount = ReadLE32(m_pData + 12);
    BYTE* pOverlays = nullptr;
    BYTE* pDoors = nullptr;
    // pDoors serves only this check and is not kept; the door getters form their addresses again
    // from the offset at byte 24.
    if (!TableInside(m_pData, m_size, ReadLE32(m_pData + 16), overlayCount, OverlaySize, pOverlays) ||
        !TableInside(m_pData, m_size, ReadLE32(m_pData + 24), doorCount, DoorSize, pDoors))
        return FALSE;
    m_pOverlays = pOverlays;

    // The second header is optional: without it the file stays valid and its
    // sections stay null.
    const uint32_t secondOffset = ReadLE32(m_pData + 20);
    // Offset 0 means no second header. An offset too near the end for a whole one also gives null
    // and is treated the same way.
    if (secondOffset != 0)
        m_pSecondHeader = Inside(secondOffset, SecondHeaderSize);
    if (m_pSecondHeader != nullptr) {
        // No lengths are checked for these three sections: one byte inside the data is enough to
        // set the pointer. The getters must therefore check each record they return.
        m_pWallGroups = Inside(ReadLE32(m_pSecondHeader + 12), 1);
        m_pPolygons = Inside(ReadLE32(m_pSecondHeader + 4), 1);
        m_pVertices = Inside(ReadLE32(m_pSecondHeader + 8), 1);
    }
    m_bParsed = TRUE;
    return TRUE;
}

uint32_t CWedResource::GetOverlayCount() const
{
    return m_bParsed && m_pData != nullptr ? ReadLE32(m_pData + 8) : 0;
}

uint32_t CWedResource::GetDoorCount() const
{
    return m_bParsed && m_pData != nullptr ? ReadLE32(m_pData + 12) : 0;
}

BYTE* CWedResource::GetOverlay(uint32_t n) const
{
    if (m_pOverlays == nullptr || n >= GetOverlayCount())
        return nullptr;
    // Plain pointer arithmetic is enough, because the parse checked the whole overlay table.
    return m_pOverlays + static_cast<size_t>(n) * OverlaySize;
}

BYTE* CWedResource::GetTilemapEntryByIndex(uint32_t n, int32_t i) const
{
    const BYTE* pOverlay = GetOverlay(n);
    if (pOverlay == nullptr || i < 0)
        return nullptr;
    // Widened before multiplying: two 16-bit sizes would otherwise multiply as int, and 65535 *
    // 65535 does not fit.
    const uint64_t cells = static_cast<uint64_t>(ReadLE16(pOverlay)) * ReadLE16(pOverlay + 2);
    if (static_cast<uint64_t>(i) >= cells)
        return nullptr;
    return Inside(ReadLE32(pOverlay + 16) + static_cast<uint64_t>(i) * TilemapEntrySize, TilemapEntrySize);
}

BYTE* CWedResource::GetTilemapEntry(uint32_t n, int32_t x, int32_t y) const
{
    const BYTE* pOverlay = GetOverlay(n);
    if (pOverlay == nullptr || x < 0 || y < 0)
        return nullptr;
    const uint32_t width = ReadLE16(pOverlay);
    const uint32_t height = ReadLE16(pOverlay + 2);
    // x needs its own limit: in an overlay 80 cells wide, x = 80 with y = 0 would otherwise
    // quietly read the first cell of row 1.
    if (static_cast<uint32_t>(x) >= width || static_cast<uint32_t>(y) >= height)
        return nullptr;
    // Cells are stored row by row: with width 80, x = 3 and y = 2 give cell 163.
    const uint64_t cell = static_cast<uint64_t>(x) + static_cast<uint64_t>(y) * width;
    return Inside(ReadLE32(pOverlay + 16) + cell * TilemapEntrySize, TilemapEntrySize);
}

BYTE* CWedResource::GetTileIndices(uint32_t n) const
{
    const BYTE* pOverlay = GetOverlay(n);
    // Only the first 16-bit index is checked. GetTileIndex checks each entry it reads.
    return pOverlay != nullptr ? Inside(ReadLE32(pOverlay + 20), 2) : nullptr;
}

BYTE* CWedResource::GetDoors() const
{
    // The parse checked the whole door table.
    if (GetDoorCount() == 0)
        return nullptr;
    return Inside(ReadLE32(m_pData + 24), DoorSize);
}

BYTE* CWedResource::GetDoor(uint32_t n) const
{
    // Only the low 16 bits select the door, so 0x10002 means door 2.
    const uint32_t door = n & 0xFFFFu;
    if (door >= GetDoorCount())
        return nullptr;
    return Inside(ReadLE32(m_pData + 24) + static_cast<uint64_t>(door) * DoorSize, DoorSize);
}

BYTE* CWedResource::GetDoorTileCells() const
{
    if (!m_bParsed)
        return nullptr;
    return Inside(ReadLE32(m_pData + 28), 2);
}

BYTE* CWedResource::GetPolygonIndexTable() const
{
    if (!m_bParsed || m_pSecondHeader == nullptr)
        return nullptr;
    return Inside(ReadLE32(m_pSecondHeader + 16), 2);
}

// i is limited only by the end of the data, not by the length of the overlay's index list, so the
// caller must keep it in range. On FALSE, tile is left unchanged.
BOOL CWedResource::GetTileIndex(uint32_t n, uint32_t i, uint16_t& tile) const
{
    const BYTE* pOverlay = GetOverlay(n);
    const BYTE* pEntry = pOverlay != nullptr ? Inside(ReadLE32(pOverlay + 20) + uint64_t(i) * 2, 2) : nullptr;
    if (pEntry == nullptr)
        return FALSE;
    tile = ReadLE16(pEntry);
    return TRUE;
}

BOOL CWedResource::GetDoorCell(uint32_t i, uint16_t& cell) const
{
    // m_bParsed is tested before the header read, since Inside would check m_pData only after the
    // offset had been fetched through it.
    const BYTE* pEntry = m_bParsed ? Inside(ReadLE32(m_pData + 28) + uint64_t(i) * 2, 2) : nullptr;
    if (pEntry == nullptr)
        return FALSE;
    cell = ReadLE16(pEntry);
    return TRUE;
}

// Reads the count at byte 16 for the closed state and at byte 14 for the open one; the NoPolygons
// marker counts as 0. pDoor must point to a whole door record, as GetDoor returns, because it is
// not checked against the data.
uint32_t CWedResource::GetDoorPolygonCount(const BYTE* pDoor, BOOL closed) const
{
    if (pDoor == nullptr)
        return 0;
    const uint32_t count = ReadLE16(pDoor + (closed ? 16 : 14));
    return count == NoPolygons ? 0 : count;
}

BYTE* CWedResource::GetDoorPolygon(const BYTE* pDoor, BOOL closed, uint32_t i) const
{
    if (!m_bParsed || i >= GetDoorPolygonCount(pDoor, closed))
        return nullptr;
    // The door holds an offset from the start of the file (byte 22 closed, 18 open), not an index
    // into the polygon section.
    return Inside(ReadLE32(pDoor + (closed ? 22 : 18)) + uint64_t(i) * PolygonSize, PolygonSize);
}

// Derives the grid from overlay 0 alone, at 64 units per cell: 10 cells make 640 units. Division
// rounds up, so a partly covered group at the right or bottom edge still counts. Without an
// overlay both results are 0, and GetWallGroup then refuses every index.
void CWedResource::GetWallGroupGrid(uint32_t& columns, uint32_t& rows) const
{
    columns = rows = 0;
    const BYTE* pOverlay = GetOverlay(0);
    if (pOverlay == nullptr)
        return;
    const uint32_t worldWidth = ReadLE16(pOverlay) * 64u;
    const uint32_t worldHeight = ReadLE16(pOverlay + 2) * 64u;
    columns = (worldWidth + WallGroupWidth - 1) / WallGroupWidth;
    rows = (worldHeight + WallGroupHeight - 1) / WallGroupHeight;
}

BYTE* CWedResource::GetWallGroup(uint32_t i) const
{
    uint32_t columns, rows;
    GetWallGroupGrid(columns, rows);
    if (m_pWallGroups == nullptr || uint64_t(i) >= uint64_t(columns) * rows)
        return nullptr;
    // m_pWallGroups is set only when the second header was found, so a non-null value makes this
    // read valid. The grid limits the index, and Inside still checks that the file holds the
    // record.
    return Inside(ReadLE32(m_pSecondHeader + 12) + uint64_t(i) * WallGroupSize, WallGroupSize);
}

BOOL CWedResource::GetPolygonIndex(uint32_t i, uint16_t& polygon) const
{
    const BYTE* pTable = GetPolygonIndexTable();
    // pTable is tested first because it is null without a second header, whose field is read next.
    const BYTE* pEntry = pTable != nullptr ? Inside(ReadLE32(m_pSecondHeader + 16) + uint64_t(i) * 2, 2) : nullptr;
    if (pEntry == nullptr)
        return FALSE;
    polygon = ReadLE16(pEntry);
    return TRUE;
}

// The file's polygon count is not consulted: any record inside the data is returned, so the caller
// must pass an index that belongs to the polygon section.
BYTE* CWedResource::GetPolygon(uint32_t i) const
{
    if (m_pPolygons == nullptr)
        return nullptr;
    return Inside(ReadLE32(m_pSecondHeader + 4) + uint64_t(i) * PolygonSize, PolygonSize);
}

BOOL CWedResource::GetVertex(uint32_t i, POINT& vertex) const
{
    const BYTE* pVertex =
        m_pVertices != nullptr ? Inside(ReadLE32(m_pSecondHeader + 8) + uint64_t(i) * VertexSize, VertexSize) : nullptr;
    if (pVertex == nullptr)
        return FALSE;
    // Coordinates are read as unsigned 16-bit values, so 0xFFFF becomes 65535, not -1.
    vertex = {static_cast<LONG>(ReadLE16(pVertex)), static_cast<LONG>(ReadLE16(pVertex + 2))};
    return TRUE;
}

// Looks at bits 1 to 4 only, so 0x05 counts as 0x04 and gives overlay 2. No bit set gives the base
// overlay 0. Bit 1 alone and every combination of several bits, such as 0x0C, fall to the default,
// overlay 1.
uint32_t CWedResource::GetLayerOverlay(uint8_t layerMask)
{
    switch (layerMask & 0x1E) {
    case 0x00: return 0;
    case 0x04: return 2;
    case 0x08: return 3;
    case 0x10: return 4;
    default: return 1;
    }
}
