// The mouse cursor of the game and the cell class of its pointer. The pointer
// images and their hand-over to the display mode come with the interface
// framework; for now the cursor keeps its visible flag and the pointer it was
// asked for, and owns the pointer's cell.
#pragma once

#include "win32/Win32.h"

#include "DkVidImage.h"

#include <cstdint>

class CDisplayMode;

// The pointer's cell renderer: the frame under the mouse, with an optional
// text box attached below and to the right of it (the tool tip of a dragged
// item or a control). The display mode's pointer drawing relies on its four
// overrides: RenderToSurface draws the frame and keeps where the text box
// goes, SaveBackground saves what the frame covers, GetExtraRect gives the
// text box (empty without text), kept inside the screen, and RenderExtra
// draws it.
//
// Threads: the text is set on the timer thread and read in the draw step; the
// display mode's m_lock guards it (the pointer drawing holds that lock).
class CVtxCursorCell : public CCellImage {
public:
    // The text box: this far right of and below the pointer position, and
    // this much space around the text.
    enum { TextOffsetX = 16, TextOffsetY = 16, TextMargin = 2 };

    CVtxCursorCell();
    ~CVtxCursorCell() override;

    BOOL RenderToSurface(int nSurface, int x, int y, const RECT& rClip, CScreenPolygon* pPolygons, int nPolygons,
                         DWORD dwFlags, int nLevel) override;
    BOOL SaveBackground(LPDIRECTDRAWSURFACE pSourceSurface, LPDIRECTDRAWSURFACE pSaveSurface, int x, int y,
                        const RECT& rClip, RECT& rectSaved, BOOL bExtend) override;
    BOOL RenderExtra(int nSurface, int x, int y, const RECT& rClip, CScreenPolygon* pPolygons, int nPolygons,
                     DWORD dwFlags, int nLevel) override;
    void GetExtraRect(RECT& rect) override;

    // The text shown beside the pointer; empty: none.
    void SetText(const CString& sText);
    const CString& GetText() const { return m_sText; }
    // The text box for the pointer at (x, y): empty without text; moved
    // left and up as far as needed to stay inside the screen.
    RECT ComputeTextRect(int x, int y) const;

    CString m_sText;
    // The pointer position of the last frame drawn (the text box follows it).
    POINT m_ptLast;
    COLORREF m_textColor;
    COLORREF m_boxColor;
};

// Owned by the application object; used on the main thread and the timer
// thread without a lock (plain stores of whole 32-bit values).
class CVtxCursor {
public:
    CVtxCursor();
    ~CVtxCursor();
    CVtxCursor(const CVtxCursor&) = delete;
    CVtxCursor& operator=(const CVtxCursor&) = delete;

    // Requests the pointer animations; nothing to load yet.
    void LoadPointers();
    // Selects the pointer for a number; remembers the request only for now.
    void SetCursor(int32_t nPointer, BOOL bFlag, int32_t nFrame = -1);
    // Shows or hides the pointer on a display mode; nothing yet.
    void UpdatePointer(CDisplayMode* pMode);

    BOOL m_bVisible;          // first member: 0 hides the pointer, 1 shows it
    int32_t m_nCurrentPointer;
    BOOL m_bPointersLoaded;
    // The pointer's cell, handed to the display mode.
    CVtxCursorCell m_pointerCell;
};
