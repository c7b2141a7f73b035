// The little GDI the code uses: the screen's device context and its
// capabilities, and device contexts over surface memory on which text is
// written in a built-in bitmap font and pens and brushes draw polygons,
// rectangles and lines.
//
// Device contexts and GDI objects are checked handles: a handle names an
// entry of a table and is never reused, so a released context or a deleted
// pen is refused instead of touching freed memory. Stock objects live for the
// whole run and are never freed.
#pragma once

#include "win32/WinTypes.h"

// GetDeviceCaps indexes.
constexpr int DRIVERVERSION = 0;
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMBRUSHES = 16;
constexpr int NUMPENS = 18;
constexpr int NUMFONTS = 22;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int COLORRES = 108;
constexpr int VREFRESH = 116;

constexpr int DT_RASDISPLAY = 1;
constexpr int RC_BITBLT = 0x0001;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_STRETCHBLT = 0x0800;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Polygon fill modes.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
int GetDeviceCaps(HDC hdc, int index);

int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF colour);
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF colour);
COLORREF GetTextColor(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);

// Text in the built-in fixed font (cells of GdiFontWidth x GdiFontHeight).
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count);
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, SIZE* size);

HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);
HGDIOBJ GetStockObject(int index);
// Answers the object of the same kind selected before, or null when either
// handle is not valid.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Frees a pen, brush or font made by the Create calls. Stock objects are never
// freed (TRUE); an object still selected into a context is refused (FALSE).
BOOL DeleteObject(HGDIOBJ object);

BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL LineTo(HDC hdc, int x, int y);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);

namespace platform {

// A device context that draws into a locked surface's pixels. The DirectDraw
// stand-in makes one in IDirectDrawSurface::GetDC and frees it in ReleaseDC.
// bits points at the top-left pixel; pitch is the distance between rows in
// bytes. At 16, 24 and 32 bits the masks give the channels' places.
struct SurfacePixels {
    void* bits;
    LONG pitch;
    int width;
    int height;
    int bitsPerPixel;
    DWORD redMask;
    DWORD greenMask;
    DWORD blueMask;
};
HDC CreateSurfaceDC(const SurfacePixels& pixels);
void DeleteSurfaceDC(HDC dc);

// The built-in font: printable ASCII 32..126 in fixed cells; other characters
// show as '?'. GetFontGlyphRows answers GdiFontHeight row bytes of the
// character's cell, bit 7 the leftmost pixel.
constexpr int GdiFontWidth = 6;
constexpr int GdiFontHeight = 13;
const uint8_t* GetFontGlyphRows(unsigned char c);

// Packs a COLORREF into a pixel of the surface's format: at 8 bits the
// colour's low byte (a palette index); otherwise each channel scaled to its
// mask's width and shifted to its place.
uint32_t PackColour(const SurfacePixels& pixels, COLORREF colour);

} // namespace platform
