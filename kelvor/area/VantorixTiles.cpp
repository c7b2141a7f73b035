// Tile sets, tile loading and the video-memory tile pool; the viewport's
// tile-map set-up, tile requests and pool references of the visible cells.
#include "area/Vantorix.h"

#include "app/KvResTypes.h"
#include "frame/Dravek.h"
#include "frame/DkAssert.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <cstring>

using platform::ReadLE16;

namespace {

constexpr uint16_t TileSetType = 1003;

// Null while there is no program object, so callers test the result.
CDimm* Dimm()
{
    return g_pDravek != nullptr ? &g_pDravek->m_dimm : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// CAreaTile

CAreaTile::CAreaTile(uint32_t locator, const CResourceName& tileSetName) : CTisResource(locator)
{
    // The tiles of a set share its name and differ in their locator; RequestTile later replaces
    // the priority.
    SetResourceName(tileSetName);
    SetPriority(1);
}

// ---------------------------------------------------------------------------
// CVRamPool

CVRamPool::~CVRamPool()
{
    // Sets vramSlot of the pooled tiles back to -1, so the tile sets that hold slots must still
    // exist. A set cleared afterwards sees the -1 and does not reach for the pool.
    Destroy();
}

BOOL CVRamPool::Init(CDisplayMode* pDisplayMode)
{
    // Gives back the slots of an earlier Init, so that the pool can be set up again.
    Destroy();
    // Only the main display mode keeps tile surfaces in video memory.
    auto* pMode = dynamic_cast<CMainDisplayMode*>(pDisplayMode);
    if (pMode == nullptr || pMode->m_tileSurfaceCount == 0)
        return FALSE;
    // The surfaces stay with the display mode; the pool owns and deletes just its slots array.
    surfaces = pMode->m_tileSurfaces;
    slotCount = static_cast<int32_t>(pMode->m_tileSurfaceCount);
    slots = new CSlot[slotCount];
    return TRUE;
}

// Takes the first free slot and links both ways: the slot names the tile and the tile its slot.
// The reference count starts at 1 for the caller. On -1 the pool is full, and DrawTile takes the
// tile through the composition surface.
int32_t CVRamPool::AllocSlot(CAreaTileSet* pTileSet, int32_t tileIndex)
{
    for (int32_t slot = 0; slot < slotCount; ++slot) {
        if (slots[slot].tileIndex != -1)
            continue;
        slots[slot] = {tileIndex, 1, pTileSet};
        if (CAreaTile* pTile = pTileSet->GetTile(tileIndex))
            pTile->vramSlot = slot;
        return slot;
    }
    return -1;
}

// Frees the slot whatever its reference count. The tile is told first, while the slot still says
// which tile it holds; the default CSlot then marks it free.
BOOL CVRamPool::FreeSlot(int32_t slot)
{
    if (slot < 0 || slot >= slotCount)
        return FALSE;
    if (slots[slot].tileSet != nullptr)
        if (CAreaTile* pTile = slots[slot].tileSet->GetTile(slots[slot].tileIndex))
            pTile->vramSlot = -1;
    slots[slot] = CSlot();
    return TRUE;
}

void CVRamPool::Clear()
{
    for (int32_t slot = 0; slot < slotCount; ++slot)
        FreeSlot(slot);
}

// Slots and reference counts stay, so a tile is rendered again into the surface it already has.
void CVRamPool::ClearTileMarks()
{
    for (int32_t slot = 0; slot < slotCount; ++slot)
        if (slots[slot].tileSet != nullptr)
            if (CAreaTile* pTile = slots[slot].tileSet->GetTile(slots[slot].tileIndex))
                pTile->rendered = 0;
}

void CVRamPool::Destroy()
{
    // Clear comes first because it reads the slots array. With slotCount 0 afterwards, a second
    // Destroy has nothing to walk.
    Clear();
    delete[] slots;
    slots = nullptr;
    surfaces = nullptr;
    slotCount = 0;
}

// ---------------------------------------------------------------------------
// CAreaTileSet

CAreaTileSet::CAreaTileSet(CVRamPool* pPool) : vramPool(pPool) {}

CAreaTileSet::~CAreaTileSet()
{
    Clear();
}

BOOL CAreaTileSet::Load(uint32_t locator, const CResourceName& name)
{
    // Earlier tiles go first, so a failed load leaves the set empty.
    Clear();
    CDimm* pDimm = Dimm();
    const uint32_t count = pDimm != nullptr ? pDimm->GetTileCount(locator, name, TileSetType) : 0;
    if (count == 0)
        return FALSE;
    tiles = new CAreaTile*[count];
    for (uint32_t i = 0; i < count; ++i)
        tiles[i] = new CAreaTile(locator + i, name);
    tileCount = static_cast<int32_t>(count);
    return TRUE;
}

void CAreaTileSet::Clear()
{
    for (int32_t i = 0; i < tileCount; ++i) {
        CAreaTile* pTile = tiles[i];
        if (pTile == nullptr)
            continue;
        // Must come before the delete, because FreeSlot finds the tile through this set and writes
        // to it. For the same reason tiles and tileCount stay as they are until the loop is done.
        if (pTile->vramSlot != -1 && vramPool != nullptr)
            vramPool->FreeSlot(pTile->vramSlot);
        if (CDimm* pDimm = Dimm())
            pDimm->Unload(pTile, TRUE, FALSE);
        delete pTile;
    }
    delete[] tiles;
    tiles = nullptr;
    tileCount = 0;
}

// Adds one reference and returns the new count; 0 means that the pool is full and no reference was
// taken, -1 that there is no pool or no such tile.
int32_t CAreaTileSet::DemandTile(int32_t i)
{
    CAreaTile* pTile = GetTile(i);
    if (vramPool == nullptr || pTile == nullptr)
        return -1;
    if (pTile->vramSlot == -1) {
        // The new slot's surface holds nothing of the tile yet.
        pTile->rendered = 0;
        return vramPool->AllocSlot(this, i) == -1 ? 0 : 1;
    }
    return ++vramPool->slots[pTile->vramSlot].refCount;
}

// Drops one reference and returns what is left: a tile with three goes to 2, 1 and 0, and at 0 its
// slot is free for another tile. A tile without a slot gives -1 and nothing changes.
int32_t CAreaTileSet::ReleaseTile(int32_t i)
{
    CAreaTile* pTile = GetTile(i);
    if (vramPool == nullptr || pTile == nullptr || pTile->vramSlot == -1)
        return -1;
    const int32_t slot = pTile->vramSlot;
    if (--vramPool->slots[slot].refCount > 0)
        return vramPool->slots[slot].refCount;
    vramPool->FreeSlot(slot);
    return 0;
}

// pKey needs room for the whole imageKey; SwapTile passes four bytes.
BOOL CAreaTileSet::GetTileKey(int32_t i, uint8_t* pKey)
{
    CAreaTile* pTile = GetTile(i);
    if (pTile == nullptr)
        return FALSE;
    std::memcpy(pKey, pTile->imageKey, sizeof(pTile->imageKey));
    return TRUE;
}

BOOL CAreaTileSet::SetTileKey(int32_t i, const uint8_t* pKey)
{
    CAreaTile* pTile = GetTile(i);
    if (pTile == nullptr)
        return FALSE;
    std::memcpy(pTile->imageKey, pKey, sizeof(pTile->imageKey));
    return TRUE;
}

void CAreaTileSet::SwapTile(int32_t oldTile, int32_t newTile)
{
    uint8_t key[4] = {};
    // Releasing before demanding lets the new tile have the slot that the old one may just have
    // freed, even in a full pool. The old tile's key can still be read then, as releasing leaves
    // it alone. Without a slot to release, the swap does nothing.
    const int32_t released = ReleaseTile(oldTile);
    GetTileKey(oldTile, key);
    if (released == -1)
        return;
    DemandTile(newTile);
    SetTileKey(newTile, key);
}

BOOL CAreaTileSet::RequestTile(int32_t i, int32_t priority)
{
    CAreaTile* pTile = GetTile(i);
    if (pTile == nullptr)
        return FALSE;
    // Set ahead of the request, so that Request finds it in place.
    pTile->SetPriority(priority);
    pTile->Request();
    return TRUE;
}

BOOL CAreaTileSet::CancelTileRequest(int32_t i)
{
    CAreaTile* pTile = GetTile(i);
    if (pTile == nullptr)
        return FALSE;
    pTile->CancelRequest();
    return TRUE;
}

// ---------------------------------------------------------------------------
// CVantorix: tile map set-up and tear-down

BOOL CVantorix::FInit(CWedResource* pWed, uint16_t nAreaTypeFlags, int32_t /*ignored*/)
{
    DK_ASSERT(pWed != nullptr);
    if (mapLoaded)
        Unload();
    wed = pWed;
    areaTypeFlags = nAreaTypeFlags;
    // Set before the Demand below, so that Unload does its work after a failed FInit too.
    mapLoaded = 1;
    if (wed->Demand() == nullptr) {
        DK_ASSERT_MSG(FALSE, "Demand for WED file failed.");
        return FALSE;
    }
    // The overlay header starts with width and height in cells, two bytes each; the name of its
    // tile set follows at offset 4.
    const BYTE* pBase = wed->GetOverlay(0);
    widthInTiles = pBase != nullptr ? ReadLE16(pBase) : 0;
    heightInTiles = pBase != nullptr ? ReadLE16(pBase + 2) : 0;
    if (widthInTiles > MaxTilesAcross || heightInTiles > MaxTilesAcross) {
        CString sMessage;
        const CString sName = wed->GetResourceName().GetString();
        sMessage.Format("Tile map %s is larger than %d x %d tiles", static_cast<LPCSTR>(sName), MaxTilesAcross,
                        MaxTilesAcross);
        DK_ASSERT_MSG(FALSE, static_cast<LPCSTR>(sMessage));
        // A map that is too large goes on as an empty one: the world size becomes 0 and
        // ForCellRange finds no cell in it.
        widthInTiles = heightInTiles = 0;
    }
    worldWidth = widthInTiles * TileSize;
    worldHeight = heightInTiles * TileSize;

    CDimm* pDimm = Dimm();
    for (uint32_t n = 0; n < TileSetCount; ++n) {
        // Each overlay gets a set object, even if the set stays empty. The sets start without a
        // pool, so SetVRamPool has to follow FInit; until then DemandTile gives -1 and tiles go
        // through the composition surface.
        tileSets[n] = new CAreaTileSet(nullptr);
        const BYTE* pOverlay = wed->GetOverlay(n);
        if (pOverlay == nullptr || pDimm == nullptr) {
            DK_ASSERT_MSG(n != 0, "Tile set  not found");
            continue;
        }
        const CResourceName name = CResourceName::FromField(pOverlay + 4);
        const uint32_t locator = pDimm->GetResourceLocator(name, TileSetType);
        if (locator == 0xFFFFFFFFu) {
            // Only the base layer must be there; overlays 1 to 4 stay empty.
            if (n == 0) {
                const CString sMessage = "Tile set " + name.GetString() + " not found";
                DK_ASSERT_MSG(FALSE, static_cast<LPCSTR>(sMessage));
            }
            continue;
        }
        tileSets[n]->Load(locator, name);
    }
    return TRUE;
}

BOOL CVantorix::Unload()
{
    if (!mapLoaded)
        return FALSE;
    viewReady = 0;
    // Both calls walk the cells by way of wed, the tile sets and the map size, so they come before
    // any of these is given up.
    FlushTileRequests();
    ReleaseDemandedTiles();
    if (wed != nullptr) {
        wed->Release();
        wed->CancelRequest();
    }
    // Taken by reference, so that the member itself becomes null and not a copy of it.
    for (CAreaTileSet*& pSet : tileSets) {
        if (pSet != nullptr)
            pSet->Clear();
        delete pSet;
        pSet = nullptr;
    }
    mapLoaded = 0;
    widthInTiles = 0;
    heightInTiles = 0;
    return TRUE;
}

BOOL CVantorix::SetVRamPool(CVRamPool* pPool)
{
    if (pPool == nullptr)
        return FALSE;
    // A tile's vramSlot is a bare number read against whatever pool is set, so change the pool
    // only while no tile holds a slot of another.
    vramPool = pPool;
    for (CAreaTileSet* pSet : tileSets)
        if (pSet != nullptr)
            pSet->vramPool = pPool;
    return TRUE;
}

BOOL CVantorix::InitViewport(const RECT& rect)
{
    if (!mapLoaded)
        return FALSE;
    viewRect = rect;
    // A first estimate; LayOutCells works both counts out again from the part of the first cell
    // that shows.
    visibleColumns = (rect.right - rect.left) / TileSize + 1;
    visibleRows = (rect.bottom - rect.top) / TileSize + 1;
    viewX = viewY = 0;
    renderX = renderY = 0;
    scrollXFixed = scrollYFixed = 0;
    firstColumn = firstRow = 0;
    firstVisibleWidth = firstVisibleHeight = 0;
    // Gives back what an earlier viewport held before the ranges are wiped, as they are the record
    // of what to give back.
    FlushTileRequests();
    ReleaseDemandedTiles();
    std::fill(std::begin(demandedTiles), std::end(demandedTiles), -1);
    std::fill(std::begin(requestedTiles), std::end(requestedTiles), -1);
    // The view widened by three cells: with visibleColumns 11 the last visible column is 10, and
    // the range runs from -3 to 13.
    RequestTiles(firstColumn - 3, firstRow - 3, firstColumn + visibleColumns + 2, firstRow + visibleRows + 2);
    // viewX and renderX are now both 0, so Render would otherwise see no movement to lay the cells
    // out for.
    relayoutPending = 1;
    viewReady = 1;
    return TRUE;
}

// ---------------------------------------------------------------------------
// CVantorix: the tiles of a cell

template <class TFn>
void CVantorix::ForEachCellTile(int32_t x, int32_t y, TFn fn)
{
    // Requests, cancellations, references and releases all come through here, and the entry is
    // read anew each time. They balance as long as the cell's entry is the same at both calls. fn
    // may be given a null set, and the same tile more than once.
    const BYTE* pCell = wed != nullptr ? wed->GetTilemapEntry(0, x, y) : nullptr;
    if (pCell == nullptr)
        return;
    // A cell's frames are consecutive index entries: the first one past the
    // data ends them, whatever count the cell claims.
    auto frames = [this, &fn](uint32_t n, const BYTE* pEntry) {
        const uint32_t first = ReadLE16(pEntry);
        const uint32_t count = ReadLE16(pEntry + 2);
        // First 40 and count 3 give entries 40, 41 and 42. All frames are visited and not just the
        // one showing, so the whole animation is requested or referenced together.
        for (uint32_t k = 0; k < count; ++k) {
            uint16_t tile;
            if (!wed->GetTileIndex(n, first + k, tile))
                break;
            fn(tileSets[n], tile);
        }
    };
    const uint8_t mask = pCell[6];
    if (!(mask & 1)) {
        const int16_t alternate = static_cast<int16_t>(ReadLE16(pCell + 4));
        // The same choice as in DrawCellLayers, so that the tile asked for is the one drawn.
        if ((ReadLE16(pCell + 8) & 2) && alternate != -1)
            fn(tileSets[0], alternate);
        else
            frames(0, pCell);
    }
    // The overlay the cell shows: every frame of every one of its cells.
    const uint32_t overlay = CWedResource::GetLayerOverlay(mask);
    if (overlay == 0 || tileSets[overlay] == nullptr)
        return;
    // The overlay's entries lie one after another: the first that is not
    // inside the data (or past width x height) ends them, so a header that
    // claims more cells than the data holds costs no more than the data.
    for (int32_t i = 0;; ++i) {
        const BYTE* pEntry = wed->GetTilemapEntryByIndex(overlay, i);
        if (pEntry == nullptr)
            break;
        // Each map cell that shows the overlay adds its own reference to these tiles, so scrolling
        // one such cell out of view does not take the slot from the others.
        frames(overlay, pEntry);
    }
}

void CVantorix::RequestCellTiles(int32_t x, int32_t y, int32_t priority)
{
    ForEachCellTile(x, y, [priority](CAreaTileSet* pSet, int32_t tile) {
        if (pSet != nullptr)
            pSet->RequestTile(tile, priority);
    });
}

void CVantorix::CancelCellTiles(int32_t x, int32_t y)
{
    ForEachCellTile(x, y, [](CAreaTileSet* pSet, int32_t tile) {
        if (pSet != nullptr)
            pSet->CancelTileRequest(tile);
    });
}

// ---------------------------------------------------------------------------
// CVantorix: background loading

// Requests (or cancels) the cells of columns xFrom .. xTo - 1 and rows
// yFrom .. yTo - 1 that lie inside the map.
void CVantorix::ForCellRange(int32_t xFrom, int32_t xTo, int32_t yFrom, int32_t yTo, int32_t priority, BOOL cancel)
{
    // Both ends are cut to the map, so callers may pass ranges that reach past it or are empty.
    // The priority has no effect when cancelling.
    for (int32_t y = std::max(yFrom, 0); y < std::min(yTo, heightInTiles); ++y)
        for (int32_t x = std::max(xFrom, 0); x < std::min(xTo, widthInTiles); ++x)
            cancel ? CancelCellTiles(x, y) : RequestCellTiles(x, y, priority);
}

BOOL CVantorix::RequestTiles(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // The old range is cancelled while it is still stored; cells that lie in both are asked for
    // again below with their new priority.
    FlushTileRequests();
    const int32_t W = widthInTiles;
    const int32_t H = heightInTiles;
    ForCellRange(std::max(0, x0 + 3), std::min(W - 1, x1 - 3), std::max(0, y0 + 3), std::min(H - 1, y1 - 3), 2,
                 FALSE);
    // The ring three cells thick around the view.
    for (int32_t k = 0; k < 3; ++k) {
        // At y0 = -3 the three upper rows are -3, -2 and -1, all above the map, and ForCellRange
        // drops them.
        ForCellRange(x0, x1, y0 + k, y0 + k + 1, 1, FALSE);
        ForCellRange(x0, x1, y1 - k, y1 - k + 1, 1, FALSE);
    }
    for (int32_t k = 0; k < 3; ++k) {
        ForCellRange(x0 + k, x0 + k + 1, y0 + 3, y1 - 3, 1, FALSE);
        ForCellRange(x1 - k, x1 - k + 1, y0 + 3, y1 - 3, 1, FALSE);
    }
    // 0 tells FlushTileRequests that there are no strips to cancel, and Render that the resting
    // view has its ring. The range is stored as passed in, so its start may be negative.
    requestDirection = 0;
    requestedTiles[0] = x0;
    requestedTiles[1] = y0;
    requestedTiles[2] = x1;
    requestedTiles[3] = y1;
    return TRUE;
}

// The cells a scroll in a direction requests (or, cancelling, gave back):
// the inner range at priority 2 and the strips ahead of the motion at 1.
void CVantorix::ForRequestStrips(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t direction, BOOL cancel)
{
    // Direction 1 is up and the numbers go clockwise: 3 right, 5 down, 7 left, the even ones
    // diagonal. Cancelling must repeat the range and direction of the request, since the cells are
    // worked out from them again.
    const int32_t W = widthInTiles;
    const int32_t H = heightInTiles;
    ForCellRange(std::max(0, x0 + 1), std::min(W - 1, x1 - 1), std::max(0, y0 + 1), std::min(H - 1, y1 - 1), 2,
                 cancel);
    auto strip = [&](int32_t xFrom, int32_t xTo, int32_t yFrom, int32_t yTo) {
        ForCellRange(xFrom, xTo, yFrom, yTo, 1, cancel);
    };
    // The one row above y0: for y0 = 5 it is row 4. At the top of the map nothing is asked for.
    auto rowAbove = [&](int32_t xFrom, int32_t xTo) {
        if (y0 >= 1)
            strip(xFrom, xTo, std::max(0, y0 - 1), std::max(0, y0 - 1) + 1);
    };
    // Column x1 alone. Once x1 reaches the last column, start and end are both W - 1 and the range
    // is empty.
    auto rightStrip = [&] {
        strip(std::min(W - 1, x1), std::min(W - 1, x1 + 1), std::max(0, y0), std::min(H - 1, y1));
    };
    // Column x0 - 1 alone: x0 = 5 gives 4 to 5 with the end left out, and x0 = 0 gives an empty
    // range.
    auto leftStrip = [&] { strip(std::max(0, x0 - 1), std::max(0, x0), std::max(0, y0), std::min(H - 1, y1)); };
    // Row y1 alone, and nothing once y1 reaches the last row of the map.
    auto rowsBelow = [&](int32_t xFrom, int32_t xTo) {
        strip(xFrom, xTo, std::min(H - 1, y1), std::min(H - 1, y1 + 1));
    };
    switch (direction) {
    case 1: rowAbove(std::max(0, x0), std::min(W - 1, x1)); break;
    case 2:
        // One column further than in case 1, which adds the corner cell above the right strip.
        rowAbove(std::max(0, x0), std::min(W - 1, x1 + 1));
        rightStrip();
        break;
    case 3: rightStrip(); break;
    case 4:
        rowsBelow(std::max(0, x0), std::min(W - 1, x1 + 1));
        rightStrip();
        break;
    case 5: rowsBelow(std::max(0, x0), std::min(W - 1, x1)); break;
    case 6:
        // Starts one column earlier than case 5, for the corner cell below the left strip.
        rowsBelow(std::max(0, x0 - 1), std::min(W - 1, x1));
        leftStrip();
        break;
    case 7: leftStrip(); break;
    case 8:
        rowAbove(std::max(0, x0 - 1), std::min(W - 1, x1));
        leftStrip();
        break;
    default: DK_ASSERT(FALSE); break;
    }
}

void CVantorix::RequestTilesScrolled(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t direction)
{
    FlushTileRequests();
    ForRequestStrips(x0, y0, x1, y1, direction, FALSE);
    // Being other than 0, it makes Render request the full ring once the view rests, and
    // FlushTileRequests cancel the strips as well.
    requestDirection = direction;
    requestedTiles[0] = x0;
    requestedTiles[1] = y0;
    requestedTiles[2] = x1;
    requestedTiles[3] = y1;
}

void CVantorix::FlushScrolledRequests()
{
    // Must run while requestedTiles and requestDirection still describe the request that is being
    // taken back.
    ForRequestStrips(requestedTiles[0], requestedTiles[1], requestedTiles[2], requestedTiles[3], requestDirection,
                     TRUE);
}

BOOL CVantorix::FlushTileRequests()
{
    // No range is stored while all four are -1. A stored range may start
    // left of or above the map (the view at an edge, widened by 3), so its
    // right end tells, which is never negative in a real range.
    if (requestedTiles[2] < 0)
        return FALSE;
    // The strips above y0 and left of x0 lie outside the stored rectangle, so cancelling that
    // alone would miss them.
    if (requestDirection != 0)
        FlushScrolledRequests();
    // The whole rectangle, both ends inclusive.
    ForCellRange(std::max(0, requestedTiles[0]), std::min(widthInTiles - 1, requestedTiles[2]) + 1,
                 std::max(0, requestedTiles[1]), std::min(heightInTiles - 1, requestedTiles[3]) + 1, 0, TRUE);
    std::fill(std::begin(requestedTiles), std::end(requestedTiles), -1);
    return TRUE;
}

// ---------------------------------------------------------------------------
// CVantorix: pool references of the visible cells

void CVantorix::DemandTiles(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // Cut to the map, so a stored range has no negative start and -1 in demandedTiles[0] can stand
    // for none, unlike in requestedTiles.
    x0 = std::clamp(x0, 0, std::max(0, widthInTiles - 1));
    x1 = std::clamp(x1, 0, std::max(0, widthInTiles - 1));
    y0 = std::clamp(y0, 0, std::max(0, heightInTiles - 1));
    y1 = std::clamp(y1, 0, std::max(0, heightInTiles - 1));
    // With no range stored nothing is inside, so the first call references all cells of the view.
    auto inside = [](const int32_t* range, int32_t x, int32_t y) {
        return range[0] >= 0 && x >= range[0] && x <= range[2] && y >= range[1] && y <= range[3];
    };
    const int32_t next[4] = {x0, y0, x1, y1};
    // Works on the difference of the two ranges: from columns 2 to 12 to columns 3 to 13 in the
    // same rows, column 2 is released and column 13 referenced, while the cells between keep their
    // references. Releasing first makes slots free for the cells that come in.
    if (demandedTiles[0] >= 0) {
        for (int32_t y = demandedTiles[1]; y <= demandedTiles[3]; ++y)
            for (int32_t x = demandedTiles[0]; x <= demandedTiles[2]; ++x)
                if (!inside(next, x, y))
                    ForEachCellTile(x, y, [](CAreaTileSet* pSet, int32_t tile) {
                        if (pSet != nullptr)
                            pSet->ReleaseTile(tile);
                    });
    }
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            if (!inside(demandedTiles, x, y))
                ForEachCellTile(x, y, [](CAreaTileSet* pSet, int32_t tile) {
                    if (pSet != nullptr)
                        pSet->DemandTile(tile);
                });
    // Stored last, because the loop above still compares with the old range.
    std::copy(next, next + 4, demandedTiles);
}

void CVantorix::ReleaseDemandedTiles()
{
    if (demandedTiles[0] < 0)
        return;
    // Needs the tile map, sets and pool with which the references were taken, as the tiles are
    // looked up through them again.
    for (int32_t y = demandedTiles[1]; y <= demandedTiles[3]; ++y)
        for (int32_t x = demandedTiles[0]; x <= demandedTiles[2]; ++x)
            ForEachCellTile(x, y, [](CAreaTileSet* pSet, int32_t tile) {
                if (pSet != nullptr)
                    pSet->ReleaseTile(tile);
            });
    std::fill(std::begin(demandedTiles), std::end(demandedTiles), -1);
}
