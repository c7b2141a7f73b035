// The game's resource types: one class per type number of the game's rows of
// the type table. Objects are made by the game's factory
// (CKelvorDravek::CreateResourceObject); their data, counts and lists are the
// resource manager's, guarded as CResource says (the frame's resource-list
// lock). The parsed or loaded flags and the section pointers below are
// changed only by the typed demand and release, on the thread of the caller
// that demands, like the demand count itself.
//
// Every class checks its file's signature and version (the first eight bytes,
// two 4-byte groups) on the first demand; the area tile map, item and spell
// types also remember where the sections of their files lie and answer
// accessors into them. Every section and record an accessor answers lies
// wholly inside the resource's data: a table whose count the header gives is
// checked when the file is parsed (the parse fails when it runs past the
// end); a record found through an index is checked when it is asked for
// (null when it lies outside). Section pointers are valid only between a
// successful typed demand and the release that brings the demand count to 0.
//
// Typed demands hide CResource::Demand and CResource::Release (which are not
// virtual): call them through the typed class.
#pragma once

#include "ui/CDkuiResource.h"
#include "resource/DkDataTypes.h"

#include <cstdint>

// ---- Signatures ----------------------------------------------------------------------

// The signature and version of a game file, each four bytes (the fifth byte
// of each array is the literal's terminator and is never compared).
struct CKvFileSignature {
    char signature[5];
    char version[5];
};

// The table of the game types' signatures.
namespace kvfile {
inline constexpr CKvFileSignature Wed{"WED ", "V1.3"};
inline constexpr CKvFileSignature Itm{"ITM ", "V1.1"};
inline constexpr CKvFileSignature Spl{"SPL ", "V1  "};
inline constexpr CKvFileSignature Cre{"CRE ", "V1.2"};
inline constexpr CKvFileSignature Are{"AREA", "V1.0"};
inline constexpr CKvFileSignature Dlg{"DLG ", "V1.0"};
inline constexpr CKvFileSignature Gam{"GAME", "V1.1"};
inline constexpr CKvFileSignature Sto{"STOR", "V1.1"};
inline constexpr CKvFileSignature Wmp{"WMAP", "V1.0"};
inline constexpr CKvFileSignature Chr{"CHR ", "V1.0"};
} // namespace kvfile

// Whether the data holds at least eight bytes and begins with the signature
// and version.
bool KvHasFileSignature(const BYTE* pData, uint32_t nSize, const CKvFileSignature& sig);

// The number of bytes of the resource's data from p to its end; 0 when p is
// null, the resource has no data, or p lies outside the data. Readers that
// walk a remembered section directly (polygons, vertices, wall groups, tile
// indices) bound their reads with it.
uint32_t KvGetBytesAfter(const CResource& resource, const void* p);

// ---- Types checked by signature only ---------------------------------------------------

// A game type whose parse checks the eight bytes of its signature and sets
// the parsed flag; it remembers no sections.
template <const CKvFileSignature& Sig>
class CKvSignedResource : public CResource {
public:
    CKvSignedResource() : m_bParsed(FALSE) {}
    explicit CKvSignedResource(uint32_t locator) : CResource(locator), m_bParsed(FALSE) {}
    ~CKvSignedResource() override { m_bParsed = FALSE; }

    // Typed demand: the data when its signature and version are the class's;
    // null otherwise (the demand stays counted; one release balances it).
    void* Demand()
    {
        return TypedDemand(m_bParsed, [this] { Parse(); });
    }
    // Typed release; the last one clears the parsed flag. Returns 0.
    int Release()
    {
        TypedRelease([this] { m_bParsed = FALSE; });
        return 0;
    }
    // Checks the signature and version of the data. Without data, answers the
    // parsed flag.
    BOOL Parse()
    {
        if (m_pData == nullptr)
            return m_bParsed;
        m_bParsed = KvHasFileSignature(m_pData, m_size, Sig) ? TRUE : FALSE;
        return m_bParsed;
    }
    BOOL IsParsed() const { return m_bParsed; }

    BOOL m_bParsed;
};

// Type 1009, creatures.
class CCreResource : public CKvSignedResource<kvfile::Cre> {
public:
    using CKvSignedResource::CKvSignedResource;
};

// Type 1010, areas.
class CAreResource : public CKvSignedResource<kvfile::Are> {
public:
    using CKvSignedResource::CKvSignedResource;
};

// Type 1011, dialogues.
class CDlgResource : public CKvSignedResource<kvfile::Dlg> {
public:
    using CKvSignedResource::CKvSignedResource;
};

// Type 1013, saved-game state.
class CGamResource : public CKvSignedResource<kvfile::Gam> {
public:
    using CKvSignedResource::CKvSignedResource;
};

// Type 1014, stores.
class CStoResource : public CKvSignedResource<kvfile::Sto> {
public:
    using CKvSignedResource::CKvSignedResource;
};

// Type 1015, the world map.
class CWmpResource : public CKvSignedResource<kvfile::Wmp> {
public:
    using CKvSignedResource::CKvSignedResource;
};

// Type 1016, exported characters.
class CChrResource : public CKvSignedResource<kvfile::Chr> {
public:
    using CKvSignedResource::CKvSignedResource;
};

// ---- Text types ------------------------------------------------------------------------

// A text type that checks nothing: its demand answers the data and sets the
// loaded flag when there is data, null without it.
class CKvPlainTextResource : public CResource {
public:
    CKvPlainTextResource() : m_bLoaded(FALSE) {}
    explicit CKvPlainTextResource(uint32_t locator) : CResource(locator), m_bLoaded(FALSE) {}
    ~CKvPlainTextResource() override { m_bLoaded = FALSE; }

    // The data (loaded flag set), or null when there is none; at once when
    // already loaded and demanded more than once.
    void* Demand()
    {
        return TypedDemand(m_bLoaded, [this] { m_bLoaded = TRUE; });
    }
    // Typed release; the last one clears the loaded flag. Returns 0.
    int Release()
    {
        TypedRelease([this] { m_bLoaded = FALSE; });
        return 0;
    }
    BOOL IsLoaded() const { return m_bLoaded; }

    BOOL m_bLoaded;
};

// Type 2050, INI text (read by the INI text reader).
class CIniResource : public CKvPlainTextResource {
public:
    using CKvPlainTextResource::CKvPlainTextResource;
};

// Type 2051, weighted string lists.
class CSrcResource : public CKvPlainTextResource {
public:
    using CKvPlainTextResource::CKvPlainTextResource;
};

// ---- Items and spells ------------------------------------------------------------------

// The item and spell file: a header whose bytes 100 to 103 give the offset
// of the abilities (AbilityBytes each), 104 to 105 the ability count, 106 to
// 109 the offset of the effect records (48 bytes each) and 112 to 113 the
// count of the header's own effects (equipping effects of items, casting
// effects of spells), which are the first records of the effect table. An
// ability's bytes 30 to 31 give its effect count, 32 to 33 the index of its
// first effect record.
//
// The parse fails when the data is shorter than the header, or when the
// ability table or the header's effects run past the end of the data (an
// empty table is accepted whatever its offset). An ability's effect records
// are checked when asked for.
template <const CKvFileSignature& Sig, uint32_t AbilityBytes>
class CKvAbilityResource : public CResource {
public:
    enum : uint32_t {
        HeaderSize = 114,
        AbilitySize = AbilityBytes,
        EffectSize = 48,
        // Header fields.
        AbilityOffsetField = 100,
        AbilityCountField = 104,
        EffectOffsetField = 106,
        HeaderEffectCountField = 112,
        // Ability fields.
        AbilityEffectCountField = 30,
        AbilityFirstEffectField = 32,
    };

    CKvAbilityResource();
    explicit CKvAbilityResource(uint32_t locator);
    ~CKvAbilityResource() override;

    // Typed demand: the data when the file parses, else null (the demand
    // stays counted).
    void* Demand();
    // Typed release; the last one clears the parsed flag and the sections.
    // Returns 0.
    int Release();
    // Remembers the header, effects and abilities; FALSE on a wrong signature
    // or version, a short header, or a table past the end. Without data,
    // answers the parsed flag.
    BOOL Parse();
    BOOL IsParsed() const { return m_bParsed; }

    // Ability a, for 0 <= a < the ability count; else null.
    BYTE* GetAbility(int32_t a) const;
    // Ability a's effect count; 0 when a is out of range or not parsed.
    int32_t GetAbilityEffectCount(int32_t a) const;
    // Effect record (first index + b) of ability a, for 0 <= b < its effect
    // count; null out of range or when the record lies outside the data.
    BYTE* GetAbilityEffect(int32_t a, int32_t b) const;
    // The ability count (0 when not parsed).
    int32_t GetAbilityCount() const;

    // ---- Members, after the base's ----------------------------------------------------
    BOOL m_bParsed;
    BYTE* m_pHeader;
    BYTE* m_pAbilities;
    BYTE* m_pEffects;

protected:
    // Effect record a of the effect table, for 0 <= a < the header's effect
    // count; else null.
    BYTE* GetHeaderEffect(int32_t a) const;
    // The header's effect count; -1 when not parsed.
    int32_t GetHeaderEffectCount() const;

private:
    void ClearSections();
};

// Type 1005, items: 56-byte abilities.
class CItmResource : public CKvAbilityResource<kvfile::Itm, 56> {
public:
    using CKvAbilityResource::CKvAbilityResource;

    // Effect record a, counted from the start of the effect table, for
    // 0 <= a < the equipping-effect count; else null.
    BYTE* GetEquipEffect(int32_t a) const { return GetHeaderEffect(a); }
    // The equipping-effect count; -1 when not parsed.
    int32_t GetEquipEffectCount() const { return GetHeaderEffectCount(); }
};

// Type 1006, spells: 40-byte abilities.
class CSplResource : public CKvAbilityResource<kvfile::Spl, 40> {
public:
    using CKvAbilityResource::CKvAbilityResource;

    // Effect record a, counted from the start of the effect table, for
    // 0 <= a < the casting-effect count; else null.
    BYTE* GetCastingEffect(int32_t a) const { return GetHeaderEffect(a); }
    // The casting-effect count; -1 when not parsed.
    int32_t GetCastingEffectCount() const { return GetHeaderEffectCount(); }
};

// ---- Area tile maps --------------------------------------------------------------------

// Type 1001, area tile maps. Header: overlay count (8), door count (12),
// offsets of the overlay entries (16, 24 bytes each), the second header (20),
// the door entries (24, 26 bytes each) and the door tile-cell table (28).
// Second header: offsets of the polygons (4), vertices (8), wall groups (12)
// and polygon index table (16). Overlay entry: width (0) and height (2) in
// tiles, offsets of its tilemap (16, 10-byte entries, row by row) and of its
// tile index table (20, 16-bit entries).
//
// The parse fails when the data is shorter than the header or when the
// overlay or door table runs past the end (an empty table is accepted
// whatever its offset). A second header that is absent
// (offset 0) or lies outside the data leaves its pointers null and the file
// valid; so does a section whose offset lies at or past the end.
class CWedResource : public CResource {
public:
    enum : uint32_t {
        HeaderSize = 32,
        SecondHeaderSize = 20,
        OverlaySize = 24,
        DoorSize = 26,
        TilemapEntrySize = 10,
        PolygonSize = 18,
        VertexSize = 4,
        WallGroupSize = 4,
        WallGroupWidth = 640,
        WallGroupHeight = 480,
        NoPolygons = 0xFFFF,
    };

    CWedResource();
    explicit CWedResource(uint32_t locator);
    ~CWedResource() override;

    // Guarded demand (the data may still be read in slices by the service
    // thread): the data when the file parses, else null.
    void* Demand();
    // Typed release; the last one clears the parsed flag and the sections.
    // Returns 0.
    int Release();
    // Remembers the sections; FALSE on a wrong signature or version, a short
    // header, or an overlay or door table past the end. Without data,
    // answers the parsed flag.
    BOOL Parse();
    BOOL IsParsed() const { return m_bParsed; }

    // Accessors: null, or 0 for the counts, when not parsed or out of range.
    uint32_t GetOverlayCount() const;
    uint32_t GetDoorCount() const;
    // Overlay entry n, for n below the overlay count.
    BYTE* GetOverlay(uint32_t n) const;
    // The tilemap entry of column x, row y of overlay n: the overlay's
    // tilemap + (x + y * width) * 10, for x in 0 to width - 1 and y in 0 to
    // height - 1, when the entry lies inside the data.
    BYTE* GetTilemapEntry(uint32_t n, int32_t x, int32_t y) const;
    // The overlay's tilemap + i * 10, for i in 0 to width * height - 1, when
    // the entry lies inside the data.
    BYTE* GetTilemapEntryByIndex(uint32_t n, int32_t i) const;
    // Overlay n's tile index table (null when it lies at or past the end).
    BYTE* GetTileIndices(uint32_t n) const;
    // The door entries (null without doors).
    BYTE* GetDoors() const;
    // Door entry (n & 0xFFFF), when that is below the door count.
    BYTE* GetDoor(uint32_t n) const;
    // The door tile-cell table (null when it lies at or past the end).
    BYTE* GetDoorTileCells() const;
    // The polygon index table; null also without a second header.
    BYTE* GetPolygonIndexTable() const;

    // The lists the area code follows, each entry checked against the data:
    // an entry outside it is absent (FALSE or null) and the caller skips it.
    // Entry i of overlay n's tile index list.
    BOOL GetTileIndex(uint32_t n, uint32_t i, uint16_t& tile) const;
    // Entry i of the door cell list (a cell number of overlay 0).
    BOOL GetDoorCell(uint32_t i, uint16_t& cell) const;
    // The polygons of a door's open or closed state: their count (0 when the
    // stored count is 0xFFFF) and record i of them.
    uint32_t GetDoorPolygonCount(const BYTE* pDoor, BOOL closed) const;
    BYTE* GetDoorPolygon(const BYTE* pDoor, BOOL closed, uint32_t i) const;
    // The wall group grid of 640 x 480 blocks over overlay 0's world, and
    // group i of it (first polygon index entry, entry count).
    void GetWallGroupGrid(uint32_t& columns, uint32_t& rows) const;
    BYTE* GetWallGroup(uint32_t i) const;
    // Entry i of the polygon index list.
    BOOL GetPolygonIndex(uint32_t i, uint16_t& polygon) const;
    // Polygon record i of the polygon table, and vertex i of the vertex table.
    BYTE* GetPolygon(uint32_t i) const;
    BOOL GetVertex(uint32_t i, POINT& vertex) const;
    // The overlay (1 to 4) a cell's layer mask selects, 0 for none.
    static uint32_t GetLayerOverlay(uint8_t layerMask);

    // ---- Members, after the base's ----------------------------------------------------
    BOOL m_bParsed;
    // Read directly by the area code; each null when absent or outside the
    // data (bound reads with KvGetBytesAfter).
    BYTE* m_pOverlays;
    BYTE* m_pSecondHeader;
    BYTE* m_pWallGroups;
    BYTE* m_pPolygons;
    BYTE* m_pVertices;

private:
    void ClearSections();
    // data + offset when at least nBytes from there lie inside the data.
    BYTE* Inside(uint64_t offset, uint64_t nBytes) const;
};
