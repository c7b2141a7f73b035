// Screen polygons: filled straight into locked surface memory at 16, 24 or 32
// bits per pixel, row by row with an edge table and an active edge list; each
// horizontal span goes to a span callback chosen by depth and fill mode
// (solid, checkerboard stipple or tint, each plain or mirrored). Edge tables
// are built in one shared pool and cached per vertex array, so static
// polygons are not rebuilt every frame. IsPointInPolygon is the hit test of
// areas, doors, containers and trigger regions.
//
// Threads: fills run on the drawing thread only; the shared edge pool and the
// tint state are not locked, so two fills must never run at once. The edge
// cache's list is guarded by the cache's critical section (the game tick may
// clear it). IsPointInPolygon touches no shared state.
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

class CDisplayMode;
class CScreenPolygon;

// One vertex of a screen polygon: unsigned 16-bit coordinates.
struct CPolygonVertex {
    uint16_t x;
    uint16_t y;
};

// One edge of the edge table or the active list (a record of the shared pool).
struct CPolygonEdge {
    CPolygonEdge* m_pNext;
    int32_t m_x;         // current x
    int32_t m_topY;      // first row
    int32_t m_direction; // -1 or +1
    int32_t m_step;      // whole x step per row, signed
    int32_t m_error;     // starts at 1 - dy
    int32_t m_remainder; // |dx| mod dy
    int32_t m_height;    // dy
    int32_t m_rowsLeft;  // starts at dy
};

// The shared pool the fills build their edge tables in.
constexpr int PolygonEdgePoolSize = 256;
extern CPolygonEdge g_polygonEdgePool[PolygonEdgePoolSize];

// Fill flags.
enum : DWORD {
    PolygonFillSolid = 1,    // solid fill with the colour
    PolygonFillNoCache = 2,  // build the edge table afresh, bypass the cache
    PolygonFillMirror = 4,   // a span at x is written at (clip width - 1) - x
    PolygonFillBottomUp = 8, // row y lies at (clip bottom - 1 - y) x pitch
    PolygonFillTint = 16,    // tint by the pixel's brightness (not with 1)
};

// A span: row pointer (the clip rectangle's left pixel of the row), start and
// end in pixels from the clip's left edge (inclusive; nothing when end <
// start), colour (a pixel value of the screen), clip rectangle, origin (the
// stipple origin, its y advanced by the rows from the clip top).
using PolygonSpan = void(uint8_t* pRow, int nStart, int nEnd, DWORD color, const RECT& clip, POINT origin);
using PolygonSpanCallback = PolygonSpan*;

class CScreenPolygon {
public:
    CScreenPolygon();
    ~CScreenPolygon();

    // The caller's vertices (borrowed, not copied). The unsigned count is
    // zero-extended, the signed one sign-extended; the int form keeps its
    // value (a fill refuses counts outside 3 to 255).
    CScreenPolygon& SetVertices(const CPolygonVertex* pVertices, uint16_t nCount);
    CScreenPolygon& SetVertices(const CPolygonVertex* pVertices, int16_t nCount);
    CScreenPolygon& SetVertices(const CPolygonVertex* pVertices, int nCount);

    // Fills the polygon into locked memory whose first byte is the clip
    // rectangle's top-left pixel. 1 after drawing; 0 when the count is not in
    // 3 to 255 (below 3 is also an assertion failure).
    BOOL Fill(void* pSurface, LONG nPitch, const RECT& clip, DWORD color, DWORD dwFlags, POINT origin);
    // The same for convex polygons, without the pool and the cache; 0 with
    // fewer than 3 vertices (an assertion failure).
    BOOL FillConvex(void* pSurface, LONG nPitch, const RECT& clip, DWORD color, DWORD dwFlags, POINT origin);

    // Empties the shared edge-table cache.
    static void ClearEdgePool();

    // ---- Steps of a fill --------------------------------------------------------
    // Picks the span callback for the display's depth and the flags; with the
    // tint flag also prepares the tint state from the current display mode.
    void SelectSpanCallback(DWORD color, DWORD dwFlags);
    // The span callback for a depth (16, 24, 32) and the flags; bMmx and the
    // layout flags choose among the 16-bit tint forms.
    static PolygonSpanCallback ChooseSpanCallback(int nDepth, DWORD dwFlags, BOOL bMmx, BOOL bIs565, BOOL bIs555);
    // Builds the edge table in the pool from the vertices.
    void BuildEdgeTable();
    void MoveEdgesToActive(int y);
    void DrawSpans(uint8_t* pRow, const RECT& inclusiveClip, DWORD color, POINT origin);
    void AdvanceActiveEdges();
    void SortActiveEdges();
    // Takes a cached table back (the cache has copied the pool already).
    void RestoreEdgeTable(CPolygonEdge* pEdgeTable, int nCount, const CPolygonVertex* pVertices);

    // ---- Span callbacks (each a PolygonSpan) --------------------------------------
    static PolygonSpan SpanSolid16, SpanSolidMirror16, SpanStipple16, SpanStippleMirror16;
    static PolygonSpan SpanTint16, SpanTintMirror16;
    // The table-driven tint of standard 5-6-5 and 5-5-5 screens: vector code
    // where the processor offers it.
    static PolygonSpan SpanTint565Mmx, SpanTint555Mmx;
    // Their portable forms, pixel for pixel the same.
    static PolygonSpan SpanTint565Portable, SpanTint555Portable;
    static PolygonSpan SpanSolid24, SpanSolidMirror24, SpanStipple24, SpanStippleMirror24;
    static PolygonSpan SpanTint24, SpanTintMirror24;
    static PolygonSpan SpanSolid32, SpanSolidMirror32, SpanStipple32, SpanStippleMirror32;
    static PolygonSpan SpanTint32, SpanTintMirror32;

    // ---- Tint state of the 16-bit forms (set by SelectSpanCallback) ----------
    // The colour's red, green and blue fields as three 16-bit lanes (red in
    // bits 32-47, green 16-31, blue 0-15).
    static uint64_t s_tintLanes;
    // The brightness of every 16-bit pixel value (about (R + 2G + B) / 4).
    static const uint8_t* s_pBrightnessTable;
    // The mode whose layout the generic 16-bit tint uses.
    static CDisplayMode* s_pTintMode;
    // Builds the brightness table of a 16-bit layout into a 65536-byte table.
    static void BuildBrightnessTable(uint8_t* pTable, DWORD redMask, DWORD greenMask, DWORD blueMask);
    // Prepares the 16-bit tint state for a layout and a colour without a
    // display mode (the tint forms then scale by the table).
    static void PrepareTint16(DWORD color, DWORD redMask, DWORD greenMask, DWORD blueMask);

    // ---- Members, in order ------------------------------------------------------
    LONG m_unused;
    const CPolygonVertex* m_pVertices;
    LONG m_nVertices;
    CPolygonEdge* m_pEdgeTable;
    CPolygonEdge* m_pActiveEdges;
    PolygonSpanCallback m_pfnSpan;
    CDisplayMode* m_pDisplayMode;
};

// The cached edge table of one vertex array.
class CPolygonEdgeCacheEntry {
public:
    explicit CPolygonEdgeCacheEntry(const CScreenPolygon& polygon);
    ~CPolygonEdgeCacheEntry();
    CPolygonEdgeCacheEntry(const CPolygonEdgeCacheEntry&) = delete;
    CPolygonEdgeCacheEntry& operator=(const CPolygonEdgeCacheEntry&) = delete;

    // The polygon's array and count, and the same vertex contents.
    BOOL Matches(const CScreenPolygon& polygon) const;

    LONG m_nVertices;
    // Copy of the pool's first m_nVertices records (a table never has more
    // edges than vertices).
    CPolygonEdge* m_pEdges;
    CPolygonEdge* m_pEdgeTable;
    const CPolygonVertex* m_pVertexArray;
    // Copy of the vertices the table was built from.
    CPolygonVertex* m_pVertexCopy;
};

// The edge-table cache: at most 16 tables, the most recently hit first.
// m_lock guards m_entries.
class CPolygonEdgeCache {
public:
    enum { MaxEntries = 16 };

    CPolygonEdgeCache();
    ~CPolygonEdgeCache();

    // A hit copies the table back into the pool, sets the polygon's table,
    // moves the entry to the head and answers 1. An entry for the same array
    // and count whose vertices have changed is dropped: 0.
    BOOL Find(CScreenPolygon& polygon);
    // Keeps the polygon's table (the pool's edges) at the tail, dropping tail
    // entries first so that at most 16 remain.
    void Add(const CScreenPolygon& polygon);
    void Clear();
    int GetCount();

    CPtrList m_entries;
    CCriticalSection m_lock;
};

extern CPolygonEdgeCache g_polygonEdgeCache;

// 1 when the point lies inside the polygon of 32-bit points or on its
// outline; an assertion failure for a null array or a count below 1.
BOOL IsPointInPolygon(const POINT* pPoints, uint16_t nCount, POINT point);
// Where the line x = a crosses the edge P -> Q (R the vertex before P), or -1
// when it does not count there.
LONG EdgeCrossingY(const POINT& p, const POINT& q, LONG a, const POINT& r);
