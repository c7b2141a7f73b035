// The world map of the game: its maps, areas and links, loaded from the
// world-map resource ("WMAPV1.0", type 1015) and written back into the
// saved game. A member of the game state, used on the game thread only.
//
// The records are kept as the bytes of the resource, so that every byte the
// game does not interpret is written back unchanged; the accessors read and
// write the fields the game uses, little-endian.
#pragma once

#include "resource/DkDataTypes.h"
#include "mfc/Afx.h"

#include <cstdint>

// A list of link indexes, owned by the caller.
typedef CList<int32_t, int32_t> CWorldMapLinkList;

// One map: its background, size, and where its areas and links lie.
class CWorldMapEntry {
public:
    static constexpr uint32_t kSize = 184;

    CResourceName GetBackground() const { return CResourceName::FromField(m_data); }
    uint32_t GetWidth() const { return platform::ReadLE32(m_data + 8); }
    uint32_t GetHeight() const { return platform::ReadLE32(m_data + 12); }
    uint32_t GetAreaCount() const { return platform::ReadLE32(m_data + 32); }
    uint32_t GetAreaOffset() const { return platform::ReadLE32(m_data + 36); }
    void SetAreaOffset(uint32_t nOffset) { platform::WriteLE32(m_data + 36, nOffset); }
    uint32_t GetLinkOffset() const { return platform::ReadLE32(m_data + 40); }
    void SetLinkOffset(uint32_t nOffset) { platform::WriteLE32(m_data + 40, nOffset); }
    uint32_t GetLinkCount() const { return platform::ReadLE32(m_data + 44); }
    // The cell animation whose sequences are the area icons.
    CResourceName GetIconResource() const { return CResourceName::FromField(m_data + 48); }

    uint8_t m_data[kSize] = {};
};

// One area of a map: the area it leads to, its flags, icon and link groups.
class CWorldMapArea {
public:
    static constexpr uint32_t kSize = 240;
    enum : uint32_t {
        FlagShown = 0x1,       // drawn, can be pointed at; both ends of a route need it
        FlagRevealable = 0x2,  // a script revealed it
        FlagReachable = 0x4,   // travel to and through it is allowed
        FlagVisited = 0x8,
    };
    static constexpr int kLinkGroupCount = 4;

    CResourceName GetAreaName() const { return CResourceName::FromField(m_data); }
    uint32_t GetFlags() const { return platform::ReadLE32(m_data + 48); }
    void SetFlags(uint32_t nFlags) { platform::WriteLE32(m_data + 48, nFlags); }
    uint16_t GetIconSequence() const { return platform::ReadLE16(m_data + 52); }
    int32_t GetX() const { return platform::ReadLE32s(m_data + 56); }
    int32_t GetY() const { return platform::ReadLE32s(m_data + 60); }
    // The caption under the icon; -1 for none.
    DWORD GetCaption() const { return platform::ReadLE32(m_data + 64); }
    // The first link and the link count of a link group 0..3.
    uint32_t GetGroupFirst(int nGroup) const { return platform::ReadLE32(m_data + 80 + 8 * nGroup); }
    uint32_t GetGroupCount(int nGroup) const { return platform::ReadLE32(m_data + 84 + 8 * nGroup); }

    uint8_t m_data[kSize] = {};
};

// One link: the area it leads to within the same map, its distance and the
// side the party arrives from.
class CWorldMapLink {
public:
    static constexpr uint32_t kSize = 216;

    uint32_t GetTargetArea() const { return platform::ReadLE32(m_data); }
    uint32_t GetDistance() const { return platform::ReadLE32(m_data + 36); }
    uint32_t GetEntranceFlags() const { return platform::ReadLE32(m_data + 40); }

    uint8_t m_data[kSize] = {};
};

class CWorldMap {
public:
    static constexpr uint16_t kResourceType = 1015;
    static constexpr uint32_t kHeaderSize = 16;

    CWorldMap() = default;
    // Loads the named resource; nothing in the game uses it.
    explicit CWorldMap(const CResourceName& cName) { Load(cName); }
    ~CWorldMap() { Clear(); }
    CWorldMap(const CWorldMap&) = delete;
    CWorldMap& operator=(const CWorldMap&) = delete;

    // Frees every map, area and link; map count and offset become 0.
    void Clear();
    // Replaces the contents by the named resource. A missing or damaged
    // resource (a block past the end, no maps) is an assertion failure.
    void Load(const CResourceName& cName);
    // Writes the contents as a "WMAPV1.0" resource file of the map's own
    // name into the folder: map entries at 16, then every map's areas, then
    // every map's links; the stored offsets are rewritten to match. FALSE
    // when the file could not be written.
    BOOL Marshal(const CString& sFolder);
    // The resource image Marshal writes, in a new buffer (delete[] by the
    // caller).
    void BuildImage(BYTE*& pData, uint32_t& nSize);

    const CResourceName& GetName() const { return m_name; }
    uint32_t GetMapCount() const { return m_mapCount; }
    uint32_t GetMapEntryOffset() const { return m_mapEntryOffset; }

    // Accessors; an index out of range is an assertion failure.
    CWorldMapEntry* GetMap(uint32_t nMap);
    // Width and height in pixels.
    void GetMapSize(uint32_t nMap, uint32_t& nWidth, uint32_t& nHeight);
    uint32_t GetAreaCount(uint32_t nMap);
    CWorldMapArea* GetArea(uint32_t nMap, uint32_t nArea);
    CWorldMapLink* GetLink(uint32_t nMap, uint32_t nLink);
    // The link count of one link group of an area, and the link at the
    // group's first link + k.
    uint32_t GetGroupLinkCount(uint32_t nMap, uint32_t nArea, int nGroup);
    CWorldMapLink* GetGroupLink(uint32_t nMap, uint32_t nArea, int nGroup, uint32_t k);

    // The area index of an area resource name; FALSE when it is not on the
    // map. A name holding "AR13" is area 10; any other comes from the
    // rule table "WMapLay". An index outside the map counts as not on it.
    BOOL FindArea(uint32_t nMap, const CString& sName, uint32_t& nArea);
    // Sets shown and visited (and reachable for the party's first areas);
    // FALSE when the area is not on the map.
    BOOL MarkAreaVisited(uint32_t nMap, const CString& sName);
    // Reveal sets revealable and shown; 0 clears revealable only.
    BOOL SetAreaRevealed(uint32_t nMap, const CString& sName, BOOL bReveal);
    // Makes the not yet visited, revealable targets of a run of links shown
    // and reachable.
    void RevealLinkTargets(uint32_t nMap, uint32_t nFirst, uint32_t nCount);
    // RevealLinkTargets over one link group of the named area.
    void RevealGroupNeighbours(uint32_t nMap, const CString& sName, int nGroup);

    // The link indexes of an area: groups 0, 2, 1 and 3 in that order.
    CWorldMapLinkList* GetAreaLinks(uint32_t nMap, uint32_t nArea);
    // The first link of area a (in GetAreaLinks order) that leads to area b;
    // -1 when none.
    int32_t FindLinkTo(uint32_t nMap, uint32_t nFrom, uint32_t nTo);
    // The links of the shortest route in travel order (empty when both ends
    // are the same area), or null when there is none. Both ends must be
    // shown (assertion); the route only passes through reachable areas.
    CWorldMapLinkList* FindRoute(uint32_t nMap, uint32_t nFrom, uint32_t nTo);
    // The first area whose links hold the link; -1 when none.
    int32_t FindAreaOfLink(uint32_t nMap, uint32_t nLink);

    // The group order every link walk uses.
    static constexpr int kGroupOrder[CWorldMapArea::kLinkGroupCount] = {0, 2, 1, 3};

private:
    // Appends the link indexes of one group of an area to the list.
    void AppendGroupLinks(CWorldMapLinkList& cList, uint32_t nMap, uint32_t nArea, int nGroup);

    CResourceName m_name;
    uint32_t m_mapCount = 0;
    uint32_t m_mapEntryOffset = 0;
    CWorldMapEntry* m_maps = nullptr;
    CWorldMapArea** m_areas = nullptr;   // one array per map, null without areas
    CWorldMapLink** m_links = nullptr;   // one array per map, null without links
};
