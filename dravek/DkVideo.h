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
// For now the modes hold what the frame and the screens use: activation and
// deactivation, the back buffer and primary of the main mode, whole-surface
// fill, text, presenting a frame, restoring lost surfaces and the pointer
// state. The drawing primitives, the pointer drawing, the effect, fog, tool
// and tile surfaces and screenshots follow with the drawing code.
//
// Threads: everything runs on the main thread (the device start-up and the
// draw step) except the pointer state, which the cursor changes from the timer
// thread; each mode's m_lock guards its pointer state. The pointer-inside flag
// is written by the tick and read by the draw step, so it is an atomic.
#pragma once

#include "mfc/Afx.h"
#include "ddraw/DDraw.h"

#include "DkVidSoftBlt.h"

#include <atomic>
#include <cstdint>

// The size of the full-screen display mode, of the pointer clamps and of the
// default window position.
constexpr uint16_t ScreenWidth = 1280;
constexpr uint16_t ScreenHeight = 800;
// A window's client area and back buffer.
constexpr uint16_t WindowClientWidth = 640;
constexpr uint16_t WindowClientHeight = 480;

class CDisplay;
class CCellImage;

class CDisplayMode {
public:
    CDisplayMode();
    virtual ~CDisplayMode();

    CDisplayMode(const CDisplayMode&) = delete;
    CDisplayMode& operator=(const CDisplayMode&) = delete;

    // ---- Virtual operations (the ones in use so far, in slot order) --------
    // Sets up the mode when a screen showing it becomes current or DirectDraw
    // starts again (previous mode null then). The base does nothing: true.
    virtual BOOL Activate(CDisplayMode* pPrevious, HWND hWnd, BOOL bFullScreen);
    virtual BOOL SetClipper(LPDIRECTDRAWCLIPPER pClipper);
    virtual BOOL CreateSurfaces(BOOL bFullScreen);
    // Towards the next mode (null when DirectDraw is released). Base: true.
    virtual BOOL Deactivate(CDisplayMode* pNext);
    virtual void ReleaseSurfaces();
    // Writes the string at (x, y) in the colour (0x00BBGGRR) on surface n
    // through its device context, with a transparent background.
    virtual void DrawText(int nSurface, const CString& sText, int x, int y, COLORREF color);
    // Fills surface n with the colour; false for a missing surface.
    virtual BOOL FillSurface(int nSurface, COLORREF color);
    // Shows the finished frame. Base: true.
    virtual BOOL Present();
    virtual DWORD GetStatusWord();
    virtual CCellImage* GetPointerCell();
    virtual void GetScreenSize(DWORD& width, DWORD& height);
    virtual COLORREF GetColorKeyRGB();
    // 0 main, 1 and 2 indexed, 255 base and empty.
    virtual int GetModeKind();
    virtual void RestoreSurfaces();
    // Stores the pointer cell (null allowed), its not-drawn-directly flag and
    // the number shown beside it, under m_lock; true.
    virtual BOOL SetPointerCell(CCellImage* pCell, BOOL bNotDirectly, int nNumber);
    virtual void SetPointerEffect(int nEffect);
    virtual void SetPixelFormat(const DDPIXELFORMAT& format);
    virtual int GetPointerNumber();

    // ---- Non-virtual members --------------------------------------------------
    // Locks a rectangle (null: all) of surface n; false for a missing surface
    // or a failed lock. Repeats while the surface is busy and restores lost
    // surfaces.
    BOOL LockSurface(int nSurface, DDSURFACEDESC* pDesc, LPCRECT pRect);
    BOOL UnlockSurface(int nSurface, LPVOID pSurfaceMemory);
    // DDERR_SURFACELOST restores the surfaces and answers false; anything
    // else true.
    BOOL CheckSurfaceLost(HRESULT hr);
    DWORD GetSurfaceCount() const { return m_surfaceCount; }
    LPDIRECTDRAWSURFACE GetSurface(int nSurface) const;
    // The colour as a pixel of the current format.
    DWORD RGBToPixel(COLORREF color) const;
    // The display every mode belongs to (the frame's), or the one set for
    // tests.
    CDisplay* GetDisplay() const;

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
    COLORREF m_tintColor;
    // "Brightness Correction" 0..40 and "Gamma Correction" 0..5.
    BYTE m_brightnessCorrection;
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
    BOOL m_is555;
    BOOL m_is565;
    BOOL m_isStandardOrder;
    // The cursor switches the pointer off and on.
    std::atomic<BOOL> m_pointerEnabled;
    // Cleared by the tick while the mouse is outside the drawing area.
    std::atomic<BOOL> m_pointerInside;
    RECT m_pointerRect;
    RECT m_secondPartRect;

    // The display this mode belongs to, when not the frame's (tests).
    CDisplay* m_pDisplay;
};

// Display mode 0, the one every screen selects: full screen it sets the
// ScreenWidth x ScreenHeight mode and flips a primary with one back buffer;
// in a window it blits a 640 x 480 back buffer into the client area.
class CMainDisplayMode : public CDisplayMode {
public:
    enum { SurfaceBack = 0, SurfacePrimary = 1, SurfaceCountMain = 9 };

    CMainDisplayMode();
    ~CMainDisplayMode() override;

    BOOL Activate(CDisplayMode* pPrevious, HWND hWnd, BOOL bFullScreen) override;
    BOOL SetClipper(LPDIRECTDRAWCLIPPER pClipper) override;
    BOOL CreateSurfaces(BOOL bFullScreen) override;
    BOOL Deactivate(CDisplayMode* pNext) override;
    void ReleaseSurfaces() override;
    BOOL Present() override;
    COLORREF GetColorKeyRGB() override;
    int GetModeKind() override;
    void RestoreSurfaces() override;
    void SetPixelFormat(const DDPIXELFORMAT& format) override;

    // Full screen when the surfaces were last made (the primary then owns the
    // back buffer).
    BOOL m_surfacesFullScreen;
    // Where the window's client area lies on the screen, for presenting.
    HWND m_hWnd;
};

// Display mode 1: full-screen page flipping at 640 x 480 x 8.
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
