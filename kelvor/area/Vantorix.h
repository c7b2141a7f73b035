// The viewport of one area and the video-memory tile pool. The viewport keeps
// the area's tile map and tile sets, the view rectangle on the screen and the
// view position in the world, converts between screen and world points,
// scrolls, keeps the area's ambient light, runs lightning and thunder, shows a
// full-view picture, and offers the drawing helpers every area object draws
// itself with. The tile pool caches finished 64 x 64 tile images in video
// memory for the visible area's tile sets.
#pragma once

#include "resource/DkDataTypes.h"
#include "video/DkVidBitmap.h"
#include "video/DkVidTileSet.h"
#include "ddraw/DDraw.h"
#include "mfc/Afx.h"
#include "sound/SoundObject.h"
#include "win32/Win32.h"

#include <cstdint>

class CAreaTileSet;
class CCellImage;
class CMainDisplayMode;
class CVRamPool;
class CDisplayMode;
class CGameArea;
class CVisibility;
class CWedResource;

// One tile of a tile set as a resource object of its own, so that the
// resource manager loads each tile in the background; its locator addresses
// the tile inside the tile set file.
class CAreaTile : public CTisResource {
public:
    CAreaTile(uint32_t locator, const CResourceName& tileSetName);

    int32_t vramSlot = -1;                  // the pool slot holding its image, -1 none
    uint8_t imageKey[4] = {};               // fog key the pool image was drawn with
    uint8_t rendered = 0;                   // the pool image is up to date
};

// The tiles of one overlay's tile set. Main thread (inside the area's
// drawing), except Load and Clear, which run in the area's load and unload.
class CAreaTileSet {
public:
    explicit CAreaTileSet(CVRamPool* pPool);
    ~CAreaTileSet();
    CAreaTileSet(const CAreaTileSet&) = delete;
    CAreaTileSet& operator=(const CAreaTileSet&) = delete;

    BOOL Load(uint32_t locator, const CResourceName& name);
    void Clear();
    // Pool references: the slot's count after the change; -1 without a pool,
    // for a bad index or (release) a tile without a slot; 0 when the demand
    // found no free slot or the release freed the slot.
    int32_t DemandTile(int32_t i);
    int32_t ReleaseTile(int32_t i);
    BOOL GetTileKey(int32_t i, uint8_t* pKey);
    BOOL SetTileKey(int32_t i, const uint8_t* pKey);
    // Moves one pool reference from one tile to another, with its key.
    void SwapTile(int32_t oldTile, int32_t newTile);
    BOOL RequestTile(int32_t i, int32_t priority);
    BOOL CancelTileRequest(int32_t i);
    CAreaTile* GetTile(int32_t i) const { return i >= 0 && i < tileCount ? tiles[i] : nullptr; }

    // Drawing one tile (main thread, inside the area's drawing). pKey is the
    // tile's four fog pattern bytes; pFog draws them (null: no fog).
    BOOL DrawTile(CDisplayMode* pDisplayMode, int32_t target, int32_t i, const RECT& viewRect, int32_t x, int32_t y,
                  const uint8_t* pKey, BOOL transparent, DWORD colourKey, CVisibility* pFog);
    BOOL RenderTileToSurface(LPDIRECTDRAWSURFACE pSurface, int32_t i, const uint8_t* pKey, CVisibility* pFog);
    BOOL BlitTile(CDisplayMode* pDisplayMode, LPDIRECTDRAWSURFACE pTileSurface, int32_t target, const RECT& viewRect,
                  int32_t x, int32_t y, BOOL transparent, DWORD colourKey);
    static BOOL FillCellBlack(CDisplayMode* pDisplayMode, int32_t target, const RECT& viewRect, int32_t x, int32_t y);

    CTileSetImage image;
    COLORREF tint = 0xFFFFFF;
    CVRamPool* vramPool = nullptr;
    CAreaTile** tiles = nullptr;            // tileCount entries, owned
    int32_t tileCount = 0;
};

// One game-wide pool of tile surfaces shared by the visible area's tile sets;
// owned by the game-state object. Used only on the main thread, inside the
// area's drawing.
class CVRamPool {
public:
    // One pool slot: the tile whose image it holds and how many visible cells
    // use it.
    struct CSlot {
        int32_t tileIndex = -1;             // -1: free
        int32_t refCount = 0;
        CAreaTileSet* tileSet = nullptr;    // null when free
    };

    CVRamPool() = default;
    ~CVRamPool();
    CVRamPool(const CVRamPool&) = delete;
    CVRamPool& operator=(const CVRamPool&) = delete;

    BOOL Init(CDisplayMode* pDisplayMode);
    int32_t AllocSlot(CAreaTileSet* pTileSet, int32_t tileIndex);
    BOOL FreeSlot(int32_t slot);
    void Clear();
    void ClearTileMarks();
    void Destroy();

    int32_t slotCount = 0;
    LPDIRECTDRAWSURFACE* surfaces = nullptr;    // the display mode's tile surfaces; slot i draws into surface i
    CSlot* slots = nullptr;                     // slotCount records, owned
};

// Threads: the game tick runs Update and the input handlers that move the
// view; the main thread's draw step runs the render and the scroll steps
// under the area's main lock. `viewLock` is held only while the view position
// (and, on a reset, the scroll accumulators and viewMoved) is written; readers
// take no lock and may see the old position for one frame.
class CVantorix {
public:
    static constexpr int TileSetCount = 5;
    static constexpr int32_t TileSize = 64;
    // The most tiles a tile map may have across or down: 32768 pixels, the
    // reach of the area's 16-bit coordinates. Bounded at load, so that every
    // size derived from the map (pixels, fog and tile-request grids) is small.
    static constexpr int32_t MaxTilesAcross = 512;
    static constexpr COLORREF NoLight = 0xFFFFFF;   // full light; no override
    static constexpr int32_t ScrollScale = 10000;   // scroll accumulator units per pixel
    // The two movies every machine plays itself when the time of day changes
    // (night fall and day break); empty unless set. Game tick only.
    static CResourceName s_nightFallMovie;
    static CResourceName s_dayBreakMovie;

    CVantorix();
    ~CVantorix();
    CVantorix(const CVantorix&) = delete;
    CVantorix& operator=(const CVantorix&) = delete;

    // Construction and life; tile map set-up and tear-down.
    BOOL FInit(CWedResource* pWed, uint16_t nAreaTypeFlags, int32_t ignored);
    BOOL Unload();
    BOOL SetVRamPool(CVRamPool* pPool);
    BOOL InitViewport(const RECT& rect);

    // View and coordinates.
    BOOL SetViewRect(const RECT& rect);
    BOOL SetViewPosition(int32_t x, int32_t y, BOOL resetScroll);
    void GetViewPosition(int32_t& x, int32_t& y);
    // The world rectangle the view shows: its position and the view's size.
    RECT GetWorldViewRect() const;
    POINT ScreenToWorld(POINT screenPoint);
    POINT WorldToScreen(POINT worldPoint);

    // Scrolling.
    BOOL KeyScroll(int32_t direction, BOOL fromKeyboard);
    void ScrollTo(int32_t x, int32_t y, int16_t speed);

    // Light.
    COLORREF GetGlobalLighting();
    void ApplyGlobalLighting();
    void SetDay();
    void SetNight();
    void SetDawnLight(uint8_t level);
    void SetDuskLight(uint8_t level);
    void OnDawn();
    void OnDusk();

    // Weather and lightning.
    void SetWeather(COLORREF weatherColour, int16_t kind, int32_t level, int32_t strength);
    void StartLightning(int32_t x, int32_t y);
    void Update();

    // Picture mode.
    void ShowPicture(const CResourceName& name, DWORD textRef, int32_t duration);
    void ClearPicture();

    // Background loading of tiles and pool references of the visible cells.
    BOOL RequestTiles(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void RequestTilesScrolled(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t direction);
    BOOL FlushTileRequests();
    void FlushScrolledRequests();
    void RequestCellTiles(int32_t x, int32_t y, int32_t priority);
    void CancelCellTiles(int32_t x, int32_t y);
    void DemandTiles(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void ReleaseDemandedTiles();

    // The tiles of overlay 0's cell (x, y) and of the overlay its layer mask
    // shows, each handed to fn(tile set, tile index).
    template <class TFn>
    void ForEachCellTile(int32_t x, int32_t y, TFn fn);

    // Object drawing protocol: DrawCell, LockBackBuffer, RenderIntoBackBuffer
    // or DrawCellEffect, DrawPolygon, UnlockBackBuffer, DrawSurface.
    BOOL DrawCell(const RECT& rect, DWORD flags, int32_t target, POINT position, POINT hotSpot);
    BOOL CopyViewToComposition(int32_t target, POINT screenPosition, const RECT& rect, DWORD flags);
    BOOL LockBackBuffer(const RECT& rect);
    BOOL RenderIntoBackBuffer(CCellImage* pImage, int32_t x, int32_t y, DWORD flags, int32_t extra);
    // The same for a frame that may reach past the locked rectangle `frame`
    // (a frame larger than the work surface, or one lifted above its top):
    // such a frame is drawn only where it lies inside it.
    void RenderIntoBackBufferClipped(CCellImage* pImage, const RECT& frame, int32_t x, int32_t y, DWORD flags,
                                     int32_t extra);
    BOOL DrawCellEffect(const RECT& rect, int32_t target, POINT position, POINT hotSpot, SIZE glowHalfSize,
                        COLORREF glowGrey, COLORREF light, DWORD flags);
    BOOL DrawPolygon(int32_t x, int32_t y, int32_t height, POINT hotSpot, const RECT& rect, BOOL dither,
                     DWORD flags);
    BOOL UnlockBackBuffer(const RECT* pDitherRect, POINT origin);
    BOOL DrawSurface(int32_t target, const RECT& rect, int32_t x, int32_t y, int32_t hotSpotX, int32_t hotSpotY,
                     DWORD flags);

    // Other drawing helpers.
    BOOL DrawEllipse(POINT centre, SIZE radii, COLORREF colour);
    BOOL DrawRectangle(const RECT& worldRect, COLORREF colour);
    void DrawPolygonOutline(const POINT* pPoints, int32_t count, const RECT& worldClip, COLORREF colour);
    int32_t MakeJaggedLine(POINT** ppPoints, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void WalkJaggedLineX(POINT* pPoints, int32_t x1, int32_t y1, int32_t dx, int32_t dy, int32_t stepX);
    void WalkJaggedLineY(POINT* pPoints, int32_t x1, int32_t y1, int32_t dx, int32_t dy, int32_t stepX);
    void DrawLightningBolt(int32_t target, const RECT& clip, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           COLORREF coreColour, COLORREF middleColour, COLORREF outerColour);
    BOOL RenderWeather(CDisplayMode* pDisplayMode, int32_t target);
    BOOL RenderPicture(CDisplayMode* pDisplayMode, int32_t target);

    // Draws the tile map into surface target; fromKeyboard is cleared when
    // the frame's scroll step moved the view.
    BOOL Render(CDisplayMode* pDisplayMode, int32_t target, int32_t scrollDirection, BOOL& fromKeyboard,
                CVisibility* pFog);

    CAreaTileSet* tileSets[TileSetCount] = {};  // one per overlay, owned
    DDSURFACEDESC surfaceDesc = {};             // the locked composition surface
    CWedResource* wed = nullptr;                // held by demand while loaded
    CVRamPool* vramPool = nullptr;              // not owned
    CDisplayMode* displayMode = nullptr;        // set by every render
    int32_t relayoutPending = 0;
    int32_t viewReady = 0;
    int32_t mapLoaded = 0;
    int32_t firstVisibleWidth = 0;              // visible pixels of the first tile column (1 to 64)
    int32_t firstVisibleHeight = 0;
    int32_t widthInTiles = 0;
    int32_t heightInTiles = 0;
    int32_t viewX = 0;                          // world position of the view's top-left corner
    int32_t viewY = 0;
    RECT viewRect = {};                         // the view on the screen
    int32_t demandedTiles[4] = {-1, -1, -1, -1};    // first column, first row, last column, last row
    int32_t requestedTiles[4] = {-1, -1, -1, -1};
    int32_t visibleColumns = 0;
    int32_t visibleRows = 0;
    int32_t worldWidth = 0;
    int32_t worldHeight = 0;
    int32_t firstColumn = 0;
    int32_t firstRow = 0;
    int32_t renderX = 0;                        // view position the tiles were last laid out for
    int32_t renderY = 0;
    CSoundObject thunderSound;
    int32_t lightningFrequency = 0;             // 0, 64, 128 or 192
    int32_t thunderLevel = 0;                   // 0, 4, 8 or 12
    int32_t drawSnow = 0;
    int32_t ticksToStrike = -1;
    int32_t flashTicks = 0;
    int32_t boltVisible = 0;
    int32_t boltTicks = -1;
    POINT boltPoint = {-1, -1};
    uint16_t areaTypeFlags = 0;                 // bit 0x400: day and night light
    uint8_t dayNightState = 1;                  // 1 day, 2 night
    uint8_t dayNightBlend = 255;
    uint8_t requestKinds = 0;
    uint8_t forceRelayout = 0;
    uint32_t lastScrollTick = 0;                // system milliseconds
    int32_t scrollXFixed = 0;                   // view position in 1/10000 pixel
    int32_t scrollYFixed = 0;
    CCriticalSection viewLock;
    int16_t autoScrollSpeed = 0;
    POINT autoScrollTarget = {-1, -1};
    int32_t requestDirection = 0;               // 0 none, 1 to 8
    uint8_t scrollEaseTicks = 0;
    int32_t strikePending = 0;
    int32_t flashEnding = 0;
    COLORREF flashLight = 0;
    COLORREF weatherLight = NoLight;
    COLORREF globalLighting = NoLight;
    COLORREF dayNightLight = NoLight;
    int32_t viewMoved = 1;
    CGameArea* area = nullptr;
    CBitmapImage pictureImage;
    int32_t pictureText = -1;                   // string reference of the caption
    uint8_t pictureMode = 0;
    uint16_t pictureDemands = 0;
    uint32_t pictureEndTick = 0xFFFFFFFF;       // system milliseconds; 0xFFFFFFFF until cleared
    COLORREF lightingOverride = NoLight;
    // 0 while a full-screen picture or cell shows: the area draws no
    // selection circles or other markers over it.
    int32_t polygonDrawing = 1;
    COLORREF fadeBaseLight;                     // set by the area's fade before use

private:
    // Steps of Render: the frame's scroll step, the ambient light, the
    // layout of the visible cells and the drawing of every laid-out cell.
    void RenderScrollStep(int32_t scrollDirection, BOOL& fromKeyboard);
    void RenderLight();
    void LayOutCells(int32_t scrollDirection);
    void DrawCells(int32_t target, CVisibility* pFog);
    void ClearOutsideWorld(int32_t target);
    void DrawCellLayers(int32_t target, int32_t c, int32_t r, int32_t x, int32_t y, uint32_t gameTime,
                        CVisibility* pFog);
    void Strike();
    void SetTwilightLight(uint8_t level, COLORREF twilight);
    void ForRequestStrips(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t direction, BOOL cancel);
    void ForCellRange(int32_t xFrom, int32_t xTo, int32_t yFrom, int32_t yTo, int32_t priority, BOOL cancel);
};
