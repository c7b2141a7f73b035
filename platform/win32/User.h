// System metrics and parameters, and the rectangle helpers.
//
// The frame sizes agree with AdjustWindowRectEx (Window.h): a 3-pixel frame,
// and a 19-pixel caption above the top frame.
#pragma once

#include "win32/WinTypes.h"

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CXFIXEDFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYFIXEDFRAME = 8;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_MOUSEPRESENT = 19;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_DEBUG = 22;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CXSIZEFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CYSIZEFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CMOUSEBUTTONS = 43;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_MOUSEWHEELPRESENT = 75;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;

// Answers 0 for an index it does not know.
int GetSystemMetrics(int index);

constexpr UINT SPI_GETKEYBOARDSPEED = 10;
constexpr UINT SPI_SETKEYBOARDSPEED = 11;
constexpr UINT SPI_GETSCREENSAVEACTIVE = 16;
constexpr UINT SPI_SETSCREENSAVEACTIVE = 17;
constexpr UINT SPI_GETKEYBOARDDELAY = 22;
constexpr UINT SPI_SETKEYBOARDDELAY = 23;
constexpr UINT SPI_GETWORKAREA = 48;
constexpr UINT SPIF_UPDATEINIFILE = 0x1;
constexpr UINT SPIF_SENDCHANGE = 0x2;

// SPI_GETKEYBOARDDELAY: an int 0..3 (250 ms steps), 1. SPI_GETKEYBOARDSPEED:
// a DWORD 0..31, 31. SPI_GETWORKAREA: a RECT, the whole desktop.
// SPI_GETSCREENSAVEACTIVE: a BOOL, what SPI_SETSCREENSAVEACTIVE (uiParam)
// last set. The keyboard setters are accepted and change nothing. Any other
// action fails with ERROR_INVALID_PARAMETER, as does a null pvParam where a
// value is to be written.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, PVOID pvParam, UINT winIni);

// GetDoubleClickTime (500 ms) is declared with the input state, in Input.h.

// Rectangles: right and bottom lie outside. A rectangle is empty when its
// right is not beyond its left or its bottom not below its top.
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT dst, const RECT* src);
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT pt);
// The common part; when there is none, dst is zeroed and the answer is FALSE.
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
// The smallest rectangle holding both; an empty one counts for nothing.
// FALSE (dst zeroed) when both are empty.
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);
// a minus b when b covers a whole side of a (the result is still a
// rectangle); otherwise a. FALSE when the result is empty.
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b);

// number * numerator / denominator with a 64-bit intermediate, rounded half
// away from zero; -1 when the denominator is 0 or the result overflows.
int MulDiv(int number, int numerator, int denominator);
