// The world map: load and write of the resource, the area flags and the
// route search.
#include "game/CWorldMap.h"

#include "app/CKelvorDravek.h"
#include "app/KvResTypes.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Keeps the world map resource in memory as fixed-size records: the map entries, and for each map
// its own array of areas and of links. Load checks the offsets and indexes and copies the records;
// flag changes are then made in those copies, and Marshal lays them out as a new image and writes
// it to a folder. Area names are turned into indexes by FindArea, on which the marking and
// revealing methods rest, while the route search works on indexes alone. The accessors assert
// their indexes, so a map must be loaded before they are used.
constexpr char kSignature[] = "WMAPV1.0";

// The areas where the party's journey starts: marking one visited also
// makes it reachable.
constexpr const char* kStartAreas[] = {"AR0100", "AR0101", "AR0200", "AR0300",
                                       "AR0301", "AR0400", "AR0500", "AR0600"};

// Whether [nOffset, nOffset + nLength) lies inside nSize bytes.
bool LiesWithin(uint64_t nOffset, uint64_t nLength, uint32_t nSize)
{
    // The sum is made in 64 bits: offset 4294967280 plus length 32 would wrap to 16 in 32 bits and
    // pass the test.
    return nOffset + nLength <= nSize;
}

// Copies nCount records of type T from nOffset into a new array; a block
// past the end is an assertion failure.
template <class T>
T* CopyRecords(const BYTE* pData, uint32_t nSize, uint32_t nOffset, uint32_t nCount)
{
    // An empty block gives null and its offset is not checked. Clear can delete such a null
    // pointer.
    if (nCount == 0)
        return nullptr;
    DK_ASSERT_MSG(LiesWithin(nOffset, uint64_t(nCount) * T::kSize, nSize), "World map block past the end");
    T* pRecords = new (std::nothrow) T[nCount];
    DK_ASSERT(pRecords != nullptr);
    // The records are copies, so they outlive the release of the resource and can be changed.
    for (uint32_t i = 0; i < nCount; ++i)
        std::memcpy(pRecords[i].m_data, pData + nOffset + i * T::kSize, T::kSize);
    return pRecords;
}

// The indexes inside one map's records: every link group runs within the
// map's links (an empty one may start at their end) and every link leads to
// one of the map's areas. A map that breaks them fails as a damaged block
// does, before a travel query follows them.
void CheckMapIndexes(const CWorldMapEntry& map, const CWorldMapArea* pAreas, const CWorldMapLink* pLinks)
{
    const uint32_t nLinks = map.GetLinkCount();
    // With 10 links, a group starting at 8 may hold 2 but not 3, and an empty group may start at
    // 10. The sum is 64 bits wide so that a huge start cannot wrap.
    for (uint32_t a = 0; a < map.GetAreaCount(); ++a)
        for (int g = 0; g < CWorldMapArea::kLinkGroupCount; ++g)
            DK_ASSERT_MSG(uint64_t{pAreas[a].GetGroupFirst(g)} + pAreas[a].GetGroupCount(g) <= nLinks,
                          "World map link group past the links");
    for (uint32_t l = 0; l < nLinks; ++l)
        DK_ASSERT_MSG(pLinks[l].GetTargetArea() < map.GetAreaCount(), "World map link to an area past the areas");
}

// The "WMapLay" row of an area name parsed as a decimal number; FALSE when
// the cell is not one.
BOOL ReadLayoutIndex(const CString& sName, int32_t& nIndex)
{
    if (Game() == nullptr)
        return FALSE;
    const CString sCell = Game()->m_ruleTables.WMapLay.GetAtByName("MAP_AREA", sName);
    const char* szCell = static_cast<LPCSTR>(sCell);
    char* pEnd = nullptr;
    // strtol reports overflow through errno and does not clear it on success, so an older error
    // would make a good cell fail.
    errno = 0;
    const long nValue = std::strtol(szCell, &pEnd, 10);
    // Refuses a cell without digits, trailing characters, and overflow; the range test matters
    // where long is wider than 32 bits. "12" gives 12, while "12a" and an empty cell fail and
    // leave nIndex untouched.
    if (pEnd == szCell || *pEnd != 0 || errno != 0 || nValue < INT32_MIN || nValue > INT32_MAX)
        return FALSE;
    nIndex = static_cast<int32_t>(nValue);
    return TRUE;
}

} // namespace

void CWorldMap::Clear()
{
    // The inner arrays go first, as they are reached through the outer ones, and m_mapCount must
    // still hold the old count here. m_name is not reset.
    for (uint32_t i = 0; i < m_mapCount; ++i) {
        if (m_links != nullptr)
            delete[] m_links[i];
        if (m_areas != nullptr)
            delete[] m_areas[i];
    }
    delete[] m_links;
    delete[] m_areas;
    delete[] m_maps;
    m_links = nullptr;
    m_areas = nullptr;
    m_maps = nullptr;
    m_mapCount = 0;
    m_mapEntryOffset = 0;
}

void CWorldMap::Load(const CResourceName& cName)
{
    Clear();
    m_name = cName;
    CScopedResourceHolder cHold(kResourceType, cName);
    CWmpResource* pResource = cHold.Get<CWmpResource>();
    DK_ASSERT_MSG(pResource != nullptr, "World map resource missing");
    uint32_t nSize = 0;
    const BYTE* pData = cHold.DemandData<CWmpResource>(nSize);
    DK_ASSERT_MSG(pData != nullptr, "World map resource has no data");
    // The header has to be there in full before the count at byte 8 and the offset at byte 12 are
    // read.
    DK_ASSERT_MSG(nSize >= kHeaderSize, "World map resource too short");

    const uint32_t nMapCount = platform::ReadLE32(pData + 8);
    DK_ASSERT_MSG(nMapCount != 0, "World map without maps");
    m_mapEntryOffset = platform::ReadLE32(pData + 12);
    DK_ASSERT_MSG(LiesWithin(m_mapEntryOffset, uint64_t(nMapCount) * CWorldMapEntry::kSize, nSize),
                  "World map block past the end");
    m_maps = CopyRecords<CWorldMapEntry>(pData, nSize, m_mapEntryOffset, nMapCount);
    // The trailing parentheses set every pointer to null, so Clear finds null rather than garbage
    // for maps whose records have not been copied yet.
    m_areas = new (std::nothrow) CWorldMapArea*[nMapCount]();
    m_links = new (std::nothrow) CWorldMapLink*[nMapCount]();
    DK_ASSERT(m_areas != nullptr && m_links != nullptr);
    // Set only once both outer arrays exist, because Clear walks them by this count.
    m_mapCount = nMapCount;
    for (uint32_t i = 0; i < nMapCount; ++i)
        m_areas[i] = CopyRecords<CWorldMapArea>(pData, nSize, m_maps[i].GetAreaOffset(), m_maps[i].GetAreaCount());
    for (uint32_t i = 0; i < nMapCount; ++i)
        m_links[i] = CopyRecords<CWorldMapLink>(pData, nSize, m_maps[i].GetLinkOffset(), m_maps[i].GetLinkCount());
    // Needs the areas and the links of a map together, hence a pass of its own after both copies.
    for (uint32_t i = 0; i < nMapCount; ++i)
        CheckMapIndexes(m_maps[i], m_areas[i], m_links[i]);
    // Gives back the data demanded above; nothing kept by the map points into it.
    pResource->Release();
}

// The caller owns the returned buffer and frees it with delete[]. The map entries and
// m_mapEntryOffset are changed too, as they take on the offsets of the new layout.
void CWorldMap::BuildImage(BYTE*& pData, uint32_t& nSize)
{
    // Summed in 64 bits so that the check below sees the true size before it is narrowed.
    uint64_t nTotal = kHeaderSize + uint64_t(m_mapCount) * CWorldMapEntry::kSize;
    for (uint32_t i = 0; i < m_mapCount; ++i)
        nTotal += uint64_t(m_maps[i].GetAreaCount()) * CWorldMapArea::kSize +
                  uint64_t(m_maps[i].GetLinkCount()) * CWorldMapLink::kSize;
    DK_ASSERT(nTotal <= UINT32_MAX);
    nSize = static_cast<uint32_t>(nTotal);
    // Zeroed, so header bytes that are not written below are 0 in the image.
    pData = new (std::nothrow) BYTE[nSize]();
    DK_ASSERT(pData != nullptr);

    // Copies the eight characters without the terminating zero.
    std::memcpy(pData, kSignature, 8);
    platform::WriteLE32(pData + 8, m_mapCount);
    m_mapEntryOffset = kHeaderSize;
    platform::WriteLE32(pData + 12, m_mapEntryOffset);
    uint32_t nPosition = kHeaderSize;
    // Every map's areas follow the map entries; every map's links follow all
    // the areas.
    uint32_t nAreaStart = kHeaderSize + m_mapCount * CWorldMapEntry::kSize;
    // The links start after the areas of all maps: with maps of 3 and 2 areas, the second map's
    // areas begin 3 records after the first's, and the first link comes after 5 area records.
    uint32_t nLinkStart = nAreaStart;
    for (uint32_t i = 0; i < m_mapCount; ++i)
        nLinkStart += m_maps[i].GetAreaCount() * CWorldMapArea::kSize;
    for (uint32_t i = 0; i < m_mapCount; ++i) {
        // Both offsets must be set before the entry is copied, or the image would carry those of
        // the former layout.
        m_maps[i].SetAreaOffset(nAreaStart);
        m_maps[i].SetLinkOffset(nLinkStart);
        std::memcpy(pData + nPosition, m_maps[i].m_data, CWorldMapEntry::kSize);
        nPosition += CWorldMapEntry::kSize;
        nAreaStart += m_maps[i].GetAreaCount() * CWorldMapArea::kSize;
        nLinkStart += m_maps[i].GetLinkCount() * CWorldMapLink::kSize;
    }
    // Areas and then links are written in the same map order in which the offsets were given out;
    // a change of order here would make them point at the wrong records.
    for (uint32_t i = 0; i < m_mapCount; ++i)
        for (uint32_t a = 0; a < m_maps[i].GetAreaCount(); ++a, nPosition += CWorldMapArea::kSize)
            std::memcpy(pData + nPosition, m_areas[i][a].m_data, CWorldMapArea::kSize);
    for (uint32_t i = 0; i < m_mapCount; ++i)
        for (uint32_t l = 0; l < m_maps[i].GetLinkCount(); ++l, nPosition += CWorldMapLink::kSize)
            std::memcpy(pData + nPosition, m_links[i][l].m_data, CWorldMapLink::kSize);
    DK_ASSERT(nPosition == nSize);
}

BOOL CWorldMap::Marshal(const CString& sFolder)
{
    // A game without a world map (none was loaded) has nothing to write.
    if (m_name.IsEmpty())
        return TRUE;
    BYTE* pData = nullptr;
    uint32_t nSize = 0;
    BuildImage(pData, nSize);
    // Without the application object the result is FALSE; the image is freed either way.
    const BOOL bWritten =
        g_pDravek != nullptr && g_pDravek->m_dimm.WriteResourceToFolder(sFolder, m_name, kResourceType, pData, nSize);
    delete[] pData;
    return bWritten;
}

// The pointer leads into the map's own array, as do those of GetArea and GetLink, and is void
// after the next Load or Clear.
CWorldMapEntry* CWorldMap::GetMap(uint32_t nMap)
{
    DK_ASSERT(nMap < m_mapCount);
    return &m_maps[nMap];
}

void CWorldMap::GetMapSize(uint32_t nMap, uint32_t& nWidth, uint32_t& nHeight)
{
    const CWorldMapEntry* pMap = GetMap(nMap);
    nWidth = pMap->GetWidth();
    nHeight = pMap->GetHeight();
}

uint32_t CWorldMap::GetAreaCount(uint32_t nMap)
{
    return GetMap(nMap)->GetAreaCount();
}

CWorldMapArea* CWorldMap::GetArea(uint32_t nMap, uint32_t nArea)
{
    DK_ASSERT(nArea < GetAreaCount(nMap));
    return &m_areas[nMap][nArea];
}

CWorldMapLink* CWorldMap::GetLink(uint32_t nMap, uint32_t nLink)
{
    DK_ASSERT(nLink < GetMap(nMap)->GetLinkCount());
    return &m_links[nMap][nLink];
}

uint32_t CWorldMap::GetGroupLinkCount(uint32_t nMap, uint32_t nArea, int nGroup)
{
    DK_ASSERT(nGroup >= 0 && nGroup < CWorldMapArea::kLinkGroupCount);
    return GetArea(nMap, nArea)->GetGroupCount(nGroup);
}

CWorldMapLink* CWorldMap::GetGroupLink(uint32_t nMap, uint32_t nArea, int nGroup, uint32_t k)
{
    DK_ASSERT(nGroup >= 0 && nGroup < CWorldMapArea::kLinkGroupCount);
    // k counts from the start of the group and must be below GetGroupLinkCount. The assertion
    // covers only the end of the map's links, so a larger k can reach a link of another group.
    const uint64_t nLink = uint64_t(GetArea(nMap, nArea)->GetGroupFirst(nGroup)) + k;
    DK_ASSERT(nLink < GetMap(nMap)->GetLinkCount());
    return &m_links[nMap][nLink];
}

BOOL CWorldMap::FindArea(uint32_t nMap, const CString& sName, uint32_t& nArea)
{
    int32_t nIndex = 10;
    // A name containing "AR13" keeps the index 10 without a look at the table, so "AR1301" gives
    // 10. Find is case-sensitive, so "ar1301" goes through the table instead.
    if (sName.Find("AR13") < 0 && !ReadLayoutIndex(sName, nIndex))
        return FALSE;
    // The table and the fixed maze index are not tied to this map: an index
    // the map does not have counts as not on it.
    if (nIndex < 0 || nMap >= m_mapCount || static_cast<uint32_t>(nIndex) >= m_maps[nMap].GetAreaCount())
        return FALSE;
    nArea = static_cast<uint32_t>(nIndex);
    return TRUE;
}

BOOL CWorldMap::MarkAreaVisited(uint32_t nMap, const CString& sName)
{
    uint32_t nArea = 0;
    if (!FindArea(nMap, sName, nArea))
        return FALSE;
    CWorldMapArea* pArea = GetArea(nMap, nArea);
    // Flags are only added, never cleared: visiting "AR0400" sets shown, visited and reachable,
    // while a name outside the start list leaves the reachable flag as it was.
    uint32_t nFlags = pArea->GetFlags() | CWorldMapArea::FlagShown | CWorldMapArea::FlagVisited;
    for (const char* szStart : kStartAreas)
        if (sName.CompareNoCase(szStart) == 0)
            nFlags |= CWorldMapArea::FlagReachable;
    pArea->SetFlags(nFlags);
    return TRUE;
}

BOOL CWorldMap::SetAreaRevealed(uint32_t nMap, const CString& sName, BOOL bReveal)
{
    uint32_t nArea = 0;
    if (!FindArea(nMap, sName, nArea))
        return FALSE;
    CWorldMapArea* pArea = GetArea(nMap, nArea);
    // The two directions are not mirror images. Taking the reveal back clears only the revealable
    // flag, so an area already shown stays shown, but RevealLinkTargets will pass it over.
    if (bReveal)
        pArea->SetFlags(pArea->GetFlags() | CWorldMapArea::FlagRevealable | CWorldMapArea::FlagShown);
    else
        pArea->SetFlags(pArea->GetFlags() & ~uint32_t(CWorldMapArea::FlagRevealable));
    return TRUE;
}

void CWorldMap::RevealLinkTargets(uint32_t nMap, uint32_t nFirst, uint32_t nCount)
{
    DK_ASSERT(uint64_t(nFirst) + nCount <= GetMap(nMap)->GetLinkCount());
    // The end cannot wrap, as the assertion above bounds it by the link count.
    for (uint32_t l = nFirst; l < nFirst + nCount; ++l) {
        CWorldMapArea* pArea = GetArea(nMap, m_links[nMap][l].GetTargetArea());
        const uint32_t nFlags = pArea->GetFlags();
        // Only areas that are revealable and not yet visited change; they become shown and
        // reachable at once.
        if ((nFlags & CWorldMapArea::FlagVisited) == 0 && (nFlags & CWorldMapArea::FlagRevealable) != 0)
            pArea->SetFlags(nFlags | CWorldMapArea::FlagShown | CWorldMapArea::FlagReachable);
    }
}

void CWorldMap::RevealGroupNeighbours(uint32_t nMap, const CString& sName, int nGroup)
{
    DK_ASSERT(nGroup >= 0 && nGroup < CWorldMapArea::kLinkGroupCount);
    uint32_t nArea = 0;
    if (!FindArea(nMap, sName, nArea))
        return;
    const CWorldMapArea* pArea = GetArea(nMap, nArea);
    RevealLinkTargets(nMap, pArea->GetGroupFirst(nGroup), pArea->GetGroupCount(nGroup));
}

void CWorldMap::AppendGroupLinks(CWorldMapLinkList& cList, uint32_t nMap, uint32_t nArea, int nGroup)
{
    const CWorldMapArea* pArea = GetArea(nMap, nArea);
    const uint32_t nFirst = pArea->GetGroupFirst(nGroup);
    // Adds indexes into the map's links, not positions in the group: a group starting at 8 with 3
    // links adds 8, 9 and 10.
    for (uint32_t k = 0; k < pArea->GetGroupCount(nGroup); ++k)
        cList.AddTail(static_cast<int32_t>(nFirst + k));
}

// The caller deletes the list. The order of kGroupOrder carries over to FindLinkTo, which takes
// the first match, and to FindRoute, where it decides which areas are opened first.
CWorldMapLinkList* CWorldMap::GetAreaLinks(uint32_t nMap, uint32_t nArea)
{
    CWorldMapLinkList* pList = new CWorldMapLinkList(10);
    for (int nGroup : kGroupOrder)
        AppendGroupLinks(*pList, nMap, nArea, nGroup);
    return pList;
}

int32_t CWorldMap::FindLinkTo(uint32_t nMap, uint32_t nFrom, uint32_t nTo)
{
    CWorldMapLinkList* pLinks = GetAreaLinks(nMap, nFrom);
    int32_t nFound = -1;
    POSITION pos = pLinks->GetHeadPosition();
    // Stops at the first link in group order that leads to nTo; -1 means there is no direct link.
    while (pos != nullptr && nFound == -1) {
        const int32_t nLink = pLinks->GetNext(pos);
        if (GetLink(nMap, static_cast<uint32_t>(nLink))->GetTargetArea() == nTo)
            nFound = nLink;
    }
    delete pLinks;
    return nFound;
}

int32_t CWorldMap::FindAreaOfLink(uint32_t nMap, uint32_t nLink)
{
    const uint32_t nAreas = GetAreaCount(nMap);
    for (uint32_t a = 0; a < nAreas; ++a) {
        const CWorldMapArea* pArea = GetArea(nMap, a);
        // The end of a group is exclusive, so an empty group matches no link.
        for (int nGroup : kGroupOrder)
            if (nLink >= pArea->GetGroupFirst(nGroup) &&
                uint64_t(nLink) < uint64_t(pArea->GetGroupFirst(nGroup)) + pArea->GetGroupCount(nGroup))
                return static_cast<int32_t>(a);
    }
    return -1;
}

// Shortest distance over the reachable areas; the open list takes new areas
// at its head and, on equal cost, the one nearer the head wins.
CWorldMapLinkList* CWorldMap::FindRoute(uint32_t nMap, uint32_t nFrom, uint32_t nTo)
{
    const uint32_t nAreas = GetAreaCount(nMap);
    DK_ASSERT(nFrom < nAreas && nTo < nAreas);
    DK_ASSERT((GetArea(nMap, nFrom)->GetFlags() & CWorldMapArea::FlagShown) != 0);
    DK_ASSERT((GetArea(nMap, nTo)->GetFlags() & CWorldMapArea::FlagShown) != 0);
    // An open area has a tentative cost and stands in cOpen; a done one has its final cost and is
    // not changed again.
    enum State : uint8_t { Unseen, Open, Done };
    std::vector<uint8_t> state(nAreas, Unseen);
    std::vector<int32_t> predecessor(nAreas, -1);
    std::vector<uint32_t> cost(nAreas, 0);
    CList<uint32_t, uint32_t> cOpen(10);
    // The start is done from the beginning, so no link can give it a predecessor. Its -1 is what
    // ends the walk back below.
    state[nFrom] = Done;
    uint32_t nCurrent = nFrom;
    // With nFrom equal to nTo the loop is skipped and the route is an empty list, which differs
    // from the null returned when there is no way.
    while (nCurrent != nTo) {
        CWorldMapLinkList* pLinks = GetAreaLinks(nMap, nCurrent);
        POSITION pos = pLinks->GetHeadPosition();
        while (pos != nullptr) {
            const CWorldMapLink* pLink = GetLink(nMap, static_cast<uint32_t>(pLinks->GetNext(pos)));
            const uint32_t t = pLink->GetTargetArea();
            // Applies to every target, nTo included, but not to the start. GetNext has already
            // moved on, so skipping is harmless.
            if ((GetArea(nMap, t)->GetFlags() & CWorldMapArea::FlagReachable) == 0)
                continue;
            const uint32_t nCost = cost[nCurrent] + pLink->GetDistance();
            // An open area found again by a shorter way is lowered: opened at 10, then reached
            // through an area of cost 3 over a link of 5, it drops to 8 and takes the new
            // predecessor. An equal cost keeps the old one.
            if (state[t] == Open && nCost < cost[t]) {
                predecessor[t] = static_cast<int32_t>(nCurrent);
                cost[t] = nCost;
            } else if (state[t] == Unseen) {
                state[t] = Open;
                cOpen.AddHead(t);
                predecessor[t] = static_cast<int32_t>(nCurrent);
                cost[t] = nCost;
            }
        }
        delete pLinks;
        // Nothing is left to expand and nTo was not reached, so there is no route.
        if (cOpen.IsEmpty())
            return nullptr;
        POSITION posBest = cOpen.GetHeadPosition();
        for (POSITION p = posBest; p != nullptr;) {
            // GetNext moves p on, so the position of the entry being compared is remembered first.
            POSITION posHere = p;
            if (cost[cOpen.GetNext(p)] < cost[cOpen.GetAt(posBest)])
                posBest = posHere;
        }
        nCurrent = cOpen.GetAt(posBest);
        cOpen.RemoveAt(posBest);
        state[nCurrent] = Done;
    }
    // The walk runs from the goal back to the start, and adding at the head puts the links in
    // travel order: for 0 to 5 by way of 2, the link 2 to 5 goes in first and 0 to 2 is put before
    // it. The caller deletes the list.
    CWorldMapLinkList* pRoute = new CWorldMapLinkList(10);
    for (int32_t c = static_cast<int32_t>(nTo); predecessor[c] != -1; c = predecessor[c])
        pRoute->AddHead(FindLinkTo(nMap, static_cast<uint32_t>(predecessor[c]), static_cast<uint32_t>(c)));
    return pRoute;
}
