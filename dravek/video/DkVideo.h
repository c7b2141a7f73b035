// video/: the display and its modes, software blitter, drawing primitives,
// polygons, palettes, image renderers and fonts.
//
// The display and its display modes.
//
// CDisplay is the application's one display, a member of the frame. It owns
// the DirectDraw object, the clipper used in a window, the screen's bit depth,
// the software blitter and the four display modes (created on request), and
// knows which display mode is current.
//
// A display mode is one way of using the screen: which resolution and depth
// it sets, which surfaces it makes, how a finished frame reaches the screen
// and how the pointer is drawn. Surface 0 is the back buffer that frames are
// drawn into, surface 1 the visible primary surface.
//
// The base class holds the surface table, the pixel format, the pointer
// state and the drawing primitives (the dispatchers, clipping and step tables
// live in DkVideoPrim.cpp; the depth forms for 16, 24 and 32 bits in
// DkVideo24.cpp, each algorithm written once over the pixel store). The main mode (DkVideoMain.cpp)
// makes the back buffer, primary, pointer, effect, fog, tool and tile
// surfaces, presents frames, draws the pointer and writes screenshots.
//
// Threads: everything runs on the main thread (the device start-up and the
// draw step) except the pointer state, which the cursor changes from the timer
// thread; each mode's m_lock guards its pointer state. The pointer-inside flag
// is written by the tick and read by the draw step, so it is an atomic.
#pragma once

#include "mfc/Afx.h"
#include "ddraw/DDraw.h"

#include "video/DkVidSoftBlt.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The size of the full-screen display mode, of the pointer clamps, of the
// default window position, of a window's client area and back buffer and of
// the full-screen fall-back mode.
constexpr uint16_t ScreenWidth = 1280;
constexpr uint16_t ScreenHeight = 800;
// The page-flipping set-up of the indexed modes (1 and 2).
constexpr uint16_t IndexedModeWidth = 640;
constexpr uint16_t IndexedModeHeight = 480;

class CDisplay;
class CCellImage;

// The 256-entry converted-colour cache shared by the luminance cells; every
// activation of the main mode marks it empty (all bytes 0xFF). Main thread
// only (the draw step).
extern DWORD g_convertedColorCache[256];

// The shape of the notched ellipse (the target marker under creatures).
struct CNotchedEllipseShape {
    int32_t x;
    int32_t y;
    int16_t radiusX;
    int16_t radiusY;
    // How far in from the pushed outer points the notch lines meet the axes.
    int16_t notchX;
    int16_t notchY;
    // How far the side arcs and the top and bottom arcs move away from the
    // centre.
    int16_t pushX;
    int16_t pushY;
    // Steps cut from each top and bottom arc, and from each side arc.
    int16_t trimHorizontal;
    int16_t trimVertical;
};

// A one-pixel line for CDisplayMode::DrawLine: end points, the surface index
// and the clip rectangle (inclusive on all four sides), colour 0x00BBGGRR.
struct CLineRecord {
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
    int nSurface;
    RECT rClip;
    COLORREF color;
};

// A thick line for CDisplayMode::DrawThickLine: as CLineRecord with a width.
struct CThickLineRecord {
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
    int nSurface;
    RECT rClip;
    int nWidth;
    COLORREF color;
};

// What CDisplayMode::SetPointer takes: the pointer's cell renderer, the name
// of its cell animation (up to eight characters), whether it must never be
// drawn straight onto the visible surface, and the number shown beside it.
struct CPointerDescription {
    CCellImage* m_pCell;
    CString m_resourceName;
    BOOL m_notDirectly;
    LONG m_number;
};

class CDisplayMode {
public:
    // Number of packed pixel-format words (the polygon span routines).
    enum { PackedFormatWords = 13 };

    CDisplayMode();
    virtual ~CDisplayMode();

    CDisplayMode(const CDisplayMode&) = delete;
    CDisplayMode& operator=(const CDisplayMode&) = delete;

    // ---- Virtual operations, in slot order -------------------------------------
    // Writes the next screenshot file. Base: false.
    virtual BOOL SaveScreenshot();
    // Sets up the mode when a screen showing it becomes current or DirectDraw
    // starts again (previous mode null then). The base does nothing: true.
    virtual BOOL Activate(CDisplayMode* pPrevious, HWND hWnd, BOOL bFullScreen);
    // Attaches a clipper to the primary surface (null detaches). Base: false.
    virtual BOOL SetClipper(LPDIRECTDRAWCLIPPER pClipper);
    // Clips the segment in place to the rectangle, inclusive on all four
    // sides; false when nothing is left.
    virtual BOOL ClipLine(int& x1, int& y1, int& x2, int& y2, const RECT& rClip);
    virtual BOOL CreateSurfaces(BOOL bFullScreen);
    // Towards the next mode (null when DirectDraw is released). Base: true.
    virtual BOOL Deactivate(CDisplayMode* pNext);
    virtual void ReleaseSurfaces();
    // The frame-rate and build line (only while the frame's diagnostics
    // switch is on).
    virtual void DrawOverlays(int nSurface);
    // Writes the string at (x, y) in the colour (0x00BBGGRR) on surface n
    // through its device context, with a transparent background.
    virtual void DrawText(int nSurface, const CString& sText, int x, int y, COLORREF color);

    // Ellipse outlines. desc is a locked surface; with a clip rectangle its
    // memory starts at the rectangle's top-left and only pixels inside it
    // (right and bottom excluded) are written, without one coordinates
    // address the locked memory directly.
    virtual void DrawEllipse(const POINT& centre, const SIZE& radii, const DDSURFACEDESC& desc, const RECT* pClip,
                             COLORREF color);
    virtual void DrawEllipse16(const POINT& centre, const SIZE& radii, const DDSURFACEDESC& desc,
                               const RECT* pClip, COLORREF color);
    // One x-major run: nLength pixels from (x, y), x moving right (bRight) or
    // left, y moving one row (down for a positive pitch, up for a negative
    // one) where the step byte is 1. Pitch in pixels. Returns the final y.
    virtual int DrawArcHorizontal16(int x, int y, int nLength, WORD* pPixels, int nPitch, BOOL bRight,
                                    const BYTE* pSteps, const RECT* pClip, WORD pixel);
    // One y-major run; returns the final x.
    virtual int DrawArcVertical16(int x, int y, int nLength, WORD* pPixels, int nPitch, BOOL bRight,
                                  const BYTE* pSteps, const RECT* pClip, WORD pixel);
    virtual void DrawEllipse24(const POINT& centre, const SIZE& radii, const DDSURFACEDESC& desc,
                               const RECT* pClip, COLORREF color);
    // Pitch in bytes.
    virtual int DrawArcHorizontal24(int x, int y, int nLength, BYTE* pPixels, int nPitch, BOOL bRight,
                                    const BYTE* pSteps, const RECT* pClip, DWORD pixel);
    virtual int DrawArcVertical24(int x, int y, int nLength, BYTE* pPixels, int nPitch, BOOL bRight,
                                  const BYTE* pSteps, const RECT* pClip, DWORD pixel);
    virtual void DrawEllipse32(const POINT& centre, const SIZE& radii, const DDSURFACEDESC& desc,
                               const RECT* pClip, COLORREF color);
    // Pitch in pixels.
    virtual int DrawArcHorizontal32(int x, int y, int nLength, DWORD* pPixels, int nPitch, BOOL bRight,
                                    const BYTE* pSteps, const RECT* pClip, DWORD pixel);
    virtual int DrawArcVertical32(int x, int y, int nLength, DWORD* pPixels, int nPitch, BOOL bRight,
                                  const BYTE* pSteps, const RECT* pClip, DWORD pixel);

    // Light ellipses: brighten the pixels inside an ellipse. The centre is
    // relative to the locked memory (desc.lpSurface); rLocked is the locked
    // rectangle, whose size bounds every span (nothing outside it is
    // written). Depths other than 16, 24 and 32 are an assertion failure.
    virtual void DrawLightEllipse(const DDSURFACEDESC& desc, const RECT& rLocked, const POINT& centre,
                                  const SIZE& radii, COLORREF light, COLORREF ambient);
    // The depth forms: pixels and pitch (16: pixels; 24: bytes; 32: pixels)
    // of an area nWidth x nHeight; spans are clipped to that area.
    virtual void DrawLightEllipse16(WORD* pPixels, int nPitch, int nWidth, int nHeight, const POINT& centre,
                                    const SIZE& radii, COLORREF light, COLORREF ambient);
    virtual void DrawLightEllipse24(BYTE* pPixels, int nPitch, int nWidth, int nHeight, const POINT& centre,
                                    const SIZE& radii, COLORREF light, COLORREF ambient);
    virtual void DrawLightEllipse32(DWORD* pPixels, int nPitch, int nWidth, int nHeight, const POINT& centre,
                                    const SIZE& radii, COLORREF light, COLORREF ambient);

    // One-pixel lines: clip, lock, draw, unlock.
    virtual BOOL DrawLine(const CLineRecord& line);
    // Into locked memory whose origin is the clip rectangle's top-left;
    // converts the colour and picks the depth form.
    virtual BOOL DrawLineLocked(int x1, int y1, int x2, int y2, const DDSURFACEDESC& desc, const RECT& rClip,
                                COLORREF color, BOOL bClipped);
    // The depth forms: pitch in pixels at 16 and 32 bits, in bytes at 24.
    virtual BOOL DrawLine16(int x1, int y1, int x2, int y2, WORD* pPixels, int nPitch, const RECT& rClip,
                            WORD pixel, BOOL bClipped);
    virtual BOOL DrawLine24(int x1, int y1, int x2, int y2, BYTE* pPixels, int nPitch, const RECT& rClip,
                            DWORD pixel, BOOL bClipped);
    virtual BOOL DrawLine32(int x1, int y1, int x2, int y2, DWORD* pPixels, int nPitch, const RECT& rClip,
                            DWORD pixel, BOOL bClipped);

    // Notched ellipses (the target marker); clip rectangle as for ellipses.
    virtual void DrawNotchedEllipse(const CNotchedEllipseShape& shape, const DDSURFACEDESC& desc,
                                    const RECT* pClip, COLORREF color);
    virtual void DrawNotchedEllipse16(const CNotchedEllipseShape& shape, const DDSURFACEDESC& desc,
                                      const RECT* pClip, COLORREF color);
    virtual void DrawNotchedEllipse24(const CNotchedEllipseShape& shape, const DDSURFACEDESC& desc,
                                      const RECT* pClip, COLORREF color);
    virtual void DrawNotchedEllipse32(const CNotchedEllipseShape& shape, const DDSURFACEDESC& desc,
                                      const RECT* pClip, COLORREF color);

    // Rectangle outline on surface n within the clip rectangle.
    virtual BOOL DrawRect(const RECT& rect, int nSurface, const RECT& rClip, COLORREF color);

    // Thick lines: clip, lock, draw, unlock.
    virtual BOOL DrawThickLine(const CThickLineRecord& line);
    virtual BOOL DrawThickLineLocked(int x1, int y1, int x2, int y2, const DDSURFACEDESC& desc,
                                     const RECT& rClip, int nWidth, COLORREF color, BOOL bClipped);
    virtual BOOL DrawThickLine16(int x1, int y1, int x2, int y2, WORD* pPixels, int nPitch, const RECT& rClip,
                                 int nWidth, WORD pixel, BOOL bClipped);
    virtual BOOL DrawThickLine24(int x1, int y1, int x2, int y2, BYTE* pPixels, int nPitch, const RECT& rClip,
                                 int nWidth, DWORD pixel, BOOL bClipped);
    virtual BOOL DrawThickLine32(int x1, int y1, int x2, int y2, DWORD* pPixels, int nPitch, const RECT& rClip,
                                 int nWidth, DWORD pixel, BOOL bClipped);

    // Fills surface n with the colour; false for a missing surface.
    virtual BOOL FillSurface(int nSurface, COLORREF color);
    // Shows the finished frame. Base: true.
    virtual BOOL Present();
    virtual DWORD GetStatusWord();
    // The midpoint-ellipse steps of the first region (x radius a, y radius b)
    // into pTable, which holds nCapacity bytes; returns the number of steps.
    // Never writes past nCapacity: a longer table is an assertion failure.
    virtual int ComputeEllipseSteps(int a, int b, BYTE* pTable, int nCapacity);
    virtual BOOL GetFXSurfaceIndex(int& nIndex);
    virtual LPDIRECTDRAWSURFACE GetFXSurface();
    virtual BOOL GetPointerSurfaceSize(DWORD& width, DWORD& height);
    virtual BOOL GetFXSurfaceSize(DWORD& width, DWORD& height);
    virtual DWORD GetReserved();
    virtual CCellImage* GetPointerCell();
    virtual void GetScreenSize(DWORD& width, DWORD& height);
    virtual COLORREF GetColorKeyRGB();
    // 0 main, 1 and 2 indexed, 255 base and empty.
    virtual int GetModeKind();
    // Fills the fog surfaces from the cell animation (empty: the stored one).
    virtual void SetFogImage(const CString& sName);
    virtual void RequestScreenshot();
    // Filled polygon through the device context; nUnused is not read.
    virtual BOOL DrawPolygon(int nSurface, int nUnused, const POINT* pPoints, int nCount, COLORREF color);
    virtual BOOL DrawPointer(int nSurface);
    virtual BOOL DrawPointerOnScreen();
    virtual void RestoreSurfaces();
    virtual BOOL SetPointer(const CPointerDescription& description);
    // Stores the pointer cell (null allowed), its not-drawn-directly flag and
    // the number shown beside it, under m_lock; true.
    virtual BOOL SetPointerCell(CCellImage* pCell, BOOL bNotDirectly, int nNumber);
    virtual void SetPointerEffect(int nEffect);
    virtual void SetPixelFormat(const DDPIXELFORMAT& format);
    // A 24-bit BMP file image of the rectangle of surface n, each pixel the
    // average of a block of nScale x nScale; the caller frees *ppBuffer with
    // delete[]. Base: false.
    virtual BOOL CaptureBitmap(BYTE** ppBuffer, int nSurface, const RECT& rect, DWORD& nSize, int nScale);
    virtual int GetPointerNumber();

    // ---- Non-virtual members --------------------------------------------------
    // Locks a rectangle (null: all) of surface n; false for a missing surface,
    // a rectangle outside the surface or a failed lock. Repeats while the
    // surface is busy and restores lost surfaces.
    BOOL LockSurface(int nSurface, DDSURFACEDESC* pDesc, LPCRECT pRect);
    BOOL UnlockSurface(int nSurface, LPVOID pSurfaceMemory);
    // DDERR_SURFACELOST restores the surfaces and answers false; anything
    // else true.
    BOOL CheckSurfaceLost(HRESULT hr);
    DWORD GetSurfaceCount() const { return m_surfaceCount; }
    LPDIRECTDRAWSURFACE GetSurface(int nSurface) const;
    // Lines through the points on surface n, clipped to the rectangle; width
    // 1 draws one-pixel lines, more thick lines.
    BOOL DrawPolyline(int nSurface, const RECT& rClip, const POINT* pPoints, int nCount, COLORREF color,
                      int nWidth);
    // The run-length slice bodies of the lines: from the first pixel, major
    // length and minor length (0 < minor < major), the steps along the major
    // and the minor axis (pixels at 16 and 32 bits, bytes at 24).
    void DrawRunSliceLine16(WORD* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep, WORD pixel);
    void DrawRunSliceLine24(BYTE* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep, DWORD pixel);
    void DrawRunSliceLine32(DWORD* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep, DWORD pixel);
    void DrawThickRunSlice16(WORD* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep, int nWidth,
                             WORD pixel);
    void DrawThickRunSlice24(BYTE* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep, int nWidth,
                             DWORD pixel);
    void DrawThickRunSlice32(DWORD* pPixel, int nMajor, int nMinor, int nMajorStep, int nMinorStep, int nWidth,
                             DWORD pixel);
    // The colour as a pixel of the current format.
    DWORD RGBToPixel(COLORREF color) const;
    // Red + 2 x green + blue of a 16-bit pixel, each widened to 8 bits
    // (0 to 1020).
    DWORD GetPixelBrightness16(WORD pixel) const;
    // Every channel field times the factor / 256, in place.
    void ScaleColor16(WORD& pixel, DWORD factor) const;
    // Derives positions, bit counts, losses, packed words, flags and (in
    // standard order) the luminance table from a pixel format.
    void ReadPixelFormat(const DDPIXELFORMAT& format);
    // The rectangle of fog piece 0 to 7 in its fog surface; empty otherwise.
    static void GetFogPieceRect(int nPiece, RECT& rect);
    // Draws the pointer cell at (x, y) on surface n within the area, and the
    // number beside it when above 0.
    void DrawPointerCell(int nSurface, int nNumber, int x, int y, const RECT& rArea);
    // The display every mode belongs to (the frame's), or the one set for
    // tests.
    CDisplay* GetDisplay() const;
    // The display's current bit depth (16 without a display).
    int GetBitDepth() const;
    // After a surface call: true when it should be repeated (lost, after
    // restoring the surfaces, or still drawing) and the frame is not
    // shutting down.
    BOOL ShouldRepeatSurfaceCall(HRESULT hr);
    static BOOL IsFrameFullScreen();
    static BOOL IsFrameShuttingDown();
    // At most this many repeats of one surface call, so that a surface that
    // stays lost or busy cannot hang the draw step.
    enum { MaxSurfaceRepeats = 1000 };

    // ---- Members, in order --------------------------------------------------
    DWORD m_screenshotNumber;
    // Number drawn next to the pointer; -1 or 0: none.
    LONG m_pointerNumber;
    DWORD m_pointerRenderFlags;
    BYTE m_pointerBackgroundSaved;
    BYTE m_secondPartBackgroundSaved;
    BOOL m_lowVideoMemory;
    DWORD m_redMask;
    DWORD m_greenMask;
    DWORD m_blueMask;
    // Guards the pointer state and the drawing of the pointer.
    CCriticalSection m_lock;
    // -1 none.
    LONG m_pointerEffect;
    DWORD m_statusWord;
    CCellImage* m_pPointerCell;
    BYTE m_pointerNotDirectly;
    BYTE m_screenshotRequested;
    DWORD m_frameRateTick;
    DWORD m_frameRate;
    DWORD m_frameCount;
    DWORD m_surfaceCount;
    // m_surfaceCount entries; null entries allowed.
    LPDIRECTDRAWSURFACE* m_surfaces;
    // Scales the ambient colour of light ellipses and tinted palettes;
    // 0xFFFFFF: no tint.
    COLORREF m_tintColor;
    // "Brightness Correction" 0..40 and "Gamma Correction" 0..5.
    BYTE m_brightnessCorrection;
    // The path-search setting the game reads through the current screen's
    // mode: above 8 the path search keeps its node budgets, otherwise each
    // becomes budget x (value + 1) / 10. 9 (full budgets) until set.
    BYTE m_pathSearchScale = 9;
    BYTE m_gammaCorrection;
    DWORD m_redPosition;
    DWORD m_greenPosition;
    DWORD m_bluePosition;
    DWORD m_redBits;
    DWORD m_greenBits;
    DWORD m_blueBits;
    DWORD m_redLoss;
    DWORD m_greenLoss;
    DWORD m_blueLoss;
    // The masks, positions and losses packed for the polygon span routines
    // (word 1 of the description is m_packedFormat[0]).
    DWORD m_packedFormat[PackedFormatWords];
    BOOL m_is555;
    BOOL m_is565;
    BOOL m_isStandardOrder;
    // The cursor switches the pointer off and on.
    std::atomic<BOOL> m_pointerEnabled;
    // Cleared by the tick while the mouse is outside the drawing area.
    std::atomic<BOOL> m_pointerInside;
    RECT m_pointerRect;
    RECT m_secondPartRect;
    // About (R + 2G + B) / 4 of every 16-bit value (65536 entries), built in
    // standard order; empty otherwise. Read by the polygon tint spans.
    std::vector<BYTE> m_luminanceTable;

    // The display this mode belongs to, when not the frame's (tests).
    CDisplay* m_pDisplay;
};

// Display mode 0, the one every screen selects: full screen it sets the
// ScreenWidth x ScreenHeight mode and flips a primary with one back buffer;
// in a window it blits a ScreenWidth x ScreenHeight back buffer into the
// client area.
class CMainDisplayMode : public CDisplayMode {
public:
    enum {
        SurfaceBack = 0,
        SurfacePrimary = 1,
        SurfaceFX = 2,
        SurfacePointer = 3,
        SurfacePointer2 = 4,
        SurfaceFog1 = 5,
        SurfaceFog2 = 6,
        SurfaceTool1 = 7,
        SurfaceTool2 = 8,
        SurfaceCountMain = 9
    };
    enum { MaxTileSurfaces = 4800, TileSize = 64 };
    enum { FXSurfaceSize = 160, PointerSurfaceWidth = 128, PointerSurfaceHeight = 64 };
    enum { FogSurfaceSize = 64, ToolSurfaceWidth = 16, ToolSurfaceHeight = 320 };

    CMainDisplayMode();
    ~CMainDisplayMode() override;

    BOOL SaveScreenshot() override;
    BOOL Activate(CDisplayMode* pPrevious, HWND hWnd, BOOL bFullScreen) override;
    BOOL SetClipper(LPDIRECTDRAWCLIPPER pClipper) override;
    BOOL CreateSurfaces(BOOL bFullScreen) override;
    BOOL Deactivate(CDisplayMode* pNext) override;
    void ReleaseSurfaces() override;
    void DrawOverlays(int nSurface) override;
    BOOL Present() override;
    BOOL GetFXSurfaceIndex(int& nIndex) override;
    LPDIRECTDRAWSURFACE GetFXSurface() override;
    BOOL GetPointerSurfaceSize(DWORD& width, DWORD& height) override;
    BOOL GetFXSurfaceSize(DWORD& width, DWORD& height) override;
    COLORREF GetColorKeyRGB() override;
    int GetModeKind() override;
    void SetFogImage(const CString& sName) override;
    BOOL DrawPointer(int nSurface) override;
    BOOL DrawPointerOnScreen() override;
    void RestoreSurfaces() override;
    void SetPixelFormat(const DDPIXELFORMAT& format) override;
    BOOL CaptureBitmap(BYTE** ppBuffer, int nSurface, const RECT& rect, DWORD& nSize, int nScale) override;

    // The tile surface i (null past the count).
    LPDIRECTDRAWSURFACE GetTileSurface(int i) const;

    // The pool of 64 x 64 surfaces of the area's tile cache.
    LPDIRECTDRAWSURFACE m_tileSurfaces[MaxTileSurfaces];
    // How many tile surfaces exist (0 to 4800).
    DWORD m_tileSurfaceCount;
    // The cell animation whose frames fill the fog surfaces.
    CString m_fogImageName;

    // Full screen when the surfaces were last made (the primary then owns the
    // back buffer).
    BOOL m_surfacesFullScreen;
    HWND m_hWnd;

private:
    // Sets the source colour key (the green mask) on a surface.
    void SetColorKey(LPDIRECTDRAWSURFACE surface);
    // Makes one off-screen surface with the first caps, then the second;
    // false (entry null) when both fail. pUsedCaps: the caps that worked.
    BOOL CreateOffscreen(int nIndex, DWORD width, DWORD height, DWORD caps, DWORD secondCaps, BOOL bColorKey,
                         DWORD* pUsedCaps = nullptr);
    // Fills one fog surface with four frames of the cell renderer.
    BOOL FillFogSurface(int nIndex, CCellImage& cell, int nFirstFrame);
    // The pointer steps of DrawPointer on surface n within the area, with
    // the mouse at (x, y) in client coordinates and the client origin at
    // (dx, dy) of the surface; the saved rectangles stay in client
    // coordinates.
    void SaveAndDrawPointer(int nSurface, LONG x, LONG y, const RECT& rArea, LONG dx, LONG dy);
    // Puts back a saved background from the save surface into the back
    // buffer at the rectangle (nothing for an empty one).
    void RestorePointerBackground(int nSaveSurface, const RECT& rect);
};

// Display mode 1: full-screen page flipping at 640 x 480 x 8. Nothing in the
// game selects it.
class CIndexedDisplayMode : public CDisplayMode {
public:
    CIndexedDisplayMode();
    ~CIndexedDisplayMode() override;

    BOOL Activate(CDisplayMode* pPrevious, HWND hWnd, BOOL bFullScreen) override;
    BOOL CreateSurfaces(BOOL bFullScreen) override;
    BOOL Deactivate(CDisplayMode* pNext) override;
    void ReleaseSurfaces() override;
    BOOL Present() override;
    COLORREF GetColorKeyRGB() override;
    int GetModeKind() override;
    void RestoreSurfaces() override;
};

// Display mode 2: mode 1 with its own kind.
class CIndexedDisplayModeAlt : public CIndexedDisplayMode {
public:
    BOOL Activate(CDisplayMode* pPrevious, HWND hWnd, BOOL bFullScreen) override;
    int GetModeKind() override;
};

// Display mode 3: no surfaces; activation does nothing.
class CEmptyDisplayMode : public CDisplayMode {
public:
    BOOL Activate(CDisplayMode* pPrevious, HWND hWnd, BOOL bFullScreen) override;
    BOOL Deactivate(CDisplayMode* pNext) override;
};

class CDisplay {
public:
    enum { DisplayModeCount = 4 };

    CDisplay();
    ~CDisplay();

    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;

    // The display mode of a number 0 to 3, made on the first request; null
    // for any other number or when it cannot be made.
    CDisplayMode* GetDisplayMode(int nMode);
    // Deletes every display mode made so far (the current one is forgotten).
    void DeleteDisplayModes();

    // Starts DirectDraw for the window, full screen or not; false for a null
    // window, a failed creation or a refused exclusive level.
    BOOL StartDirectDraw(HWND hWnd, BOOL bFullScreen);
    // Deactivates the current mode (towards none), releases the clipper and
    // the DirectDraw object (restoring the desktop mode when full screen).
    void ReleaseDirectDraw();
    void SetExclusive(BOOL bExclusive);

    BOOL IsBitDepthAvailable(int nDepth) const;
    // Asks for another depth, applied at the next draw step; 1.
    int RequestBitDepth(int nDepth);
    // Sets both depths (not 16, 24 or 32: 16); with bStore the frame writes
    // "BitsPerPixel".
    void SetBitDepth(int nDepth, BOOL bStore);
    // Applies a requested depth (the draw step calls it when the two differ).
    void ApplyBitDepthChange();
    BOOL IsBitDepthChangePending() const { return m_requestedBitDepth != m_currentBitDepth; }

    CDisplayMode* GetCurrentDisplayMode() const { return m_pCurrentMode; }
    void SetCurrentDisplayMode(CDisplayMode* pMode) { m_pCurrentMode = pMode; }

    // The display-mode enumeration's filter; the context is the CDisplay.
    static HRESULT EnumModeCallback(LPDDSURFACEDESC pDesc, LPVOID pContext);

    // ---- Members, in order ---------------------------------------------------
    uint16_t m_currentBitDepth;
    uint16_t m_requestedBitDepth;
    BYTE m_16BitAvailable;
    BYTE m_24BitAvailable;
    BYTE m_32BitAvailable;
    CSoftwareBlitter m_softwareBlitter;
    LPDIRECTDRAW m_pDirectDraw;
    LPDIRECTDRAWCLIPPER m_pClipper;
    CDisplayMode* m_displayModes[DisplayModeCount];
    CDisplayMode* m_pCurrentMode;
    BYTE m_exclusive;
    BYTE m_startedFullScreen;
    HWND m_hWnd;
};
