// The mouse cursor of the game. The program draws its own pointer through the
// display mode; CVtxCursor decides which picture that is and animates it. A
// pointer is chosen by number: the even numbers 0 to 52 are sequences of the
// cell animation "CURSORS" (the odd number above each is shown while a mouse
// button is held), 100 is the scroll arrow ("CURSARW"), 101 a tooltip that
// travels with the pointer and shows a control's help text, 102 the icon of
// an item being dragged; any other number shows no pointer.
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include "video/DkVidFont.h"
#include "video/DkVidImage.h"

#include <cstdint>

class CDisplayMode;
class CUIControl;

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

// The pointer tooltip (pointer 101): a roll drawn from sequence 0 of its cell
// animation that opens to its full width over a few ticks, and a text box of
// one or two lines in the font "VSHRFONT" anchored where the pointer was when
// the tooltip was shown. The display mode draws it as the pointer cell: the
// roll through RenderToSurface, the text as the pointer's second part
// (GetExtraRect and RenderExtra).
//
// Threads: the tooltip is changed on the game tick and drawn in the draw
// step; its lines, flags, anchor, box and line offsets are guarded by the
// world screen's panel-manager lock (CVtxCursor::GetTooltipLock). The frame
// counters and width are only touched on the game tick and read by the roll
// drawing under the display mode's m_lock. Lock order: the display mode's
// m_lock (held around the pointer drawing) before the tooltip lock; nothing
// takes m_lock while holding the tooltip lock.
class CCursorTooltip : public CCellImage {
public:
    enum : uint8_t { StateOpening = 0, StateOpen = 2, StateClosed = 3 };
    enum : DWORD { FlagShown = 0x1, FlagPositionPending = 0x2 };
    // The box ends this far from the right and bottom screen edges.
    enum { EdgeMargin = 3 };
    // How many pixels the roll widens each tick while it opens.
    enum { OpeningStep = 8 };
    static constexpr COLORREF FontColorFirst = 64000;
    static constexpr COLORREF FontColorSecond = 0;

    CCursorTooltip();
    ~CCursorTooltip() override;

    // Sequence 0, closed, the font "VSHRFONT" in its colours, frames 0, the
    // full width, the frame counts of sequence 0, both lines empty.
    void Init();
    // Closed, frames 0, the full width.
    void Reset();
    // Empties both lines; then, when the string reference is not -1 and its
    // text can be fetched, the first line is that text, followed by a blank
    // and the extra text when that is not empty. Under the tooltip lock.
    void SetText(int32_t nStrRef, const CString& sExtra);

    // One tick of the opening: frames A and B one on (wrapping at their frame
    // count), the width 8 wider, open once it reaches the full width. Open
    // and closed: nothing. A state above 3 is an assertion failure.
    virtual void AnimateStep();
    // The roll at the pointer position (x, y) within rClip: blitted from the
    // source surface to the destination surface of the display mode; the
    // drawn rectangle (empty when nothing was drawn).
    virtual RECT DrawFrame(int nDestSurface, int nSourceSurface, int x, int y, const RECT& rClip);
    // The text at point (x, y) on surface 0: updates the box, locks the
    // surface for it and draws the lines; 0 on a failed lock. Not shown: only
    // the pending bit is cleared (1).
    virtual BOOL DrawText(int x, int y, int nSurface = 0);
    // When shown with text: takes the point as the anchor when the position
    // is pending, computes the box and centres the lines in it. Returns the
    // box (empty when not shown or pending). Under the tooltip lock.
    virtual RECT UpdateTextBox(POINT pt);
    // The box from the anchor and the lines' widths, kept 3 pixels inside the
    // right and bottom screen edges; empty unless shown and not pending.
    // The caller holds the tooltip lock.
    virtual RECT GetTextBox();

    // The cell image draws the roll's frame, then the box follows the point.
    BOOL RenderToSurface(int nSurface, int x, int y, const RECT& rClip, CScreenPolygon* pPolygons, int nPolygons,
                         DWORD dwFlags, int nLevel) override;
    // The text box as the pointer's second part.
    void GetExtraRect(RECT& rect) override;
    BOOL RenderExtra(int nSurface, int x, int y, const RECT& rClip, CScreenPolygon* pPolygons, int nPolygons,
                     DWORD dwFlags, int nLevel) override;

    // Half the width of frame A plus half the width of frame B (integer
    // halves) of sequence 0; 0 without frames.
    int16_t GetFullWidth();

    // ---- Members after the base, in order ----------------------------------
    CCellFont m_font;
    CString m_sFirstLine;
    CString m_sSecondLine;   // always empty in this program
    int16_t m_nFrameA;
    int16_t m_nFrameB;
    int16_t m_nWidth;
    int16_t m_nDrawnWidth;
    uint8_t m_nState;
    int16_t m_nFrameCountA;
    int16_t m_nFrameCountB;
    DWORD m_dwFlags;
    int32_t m_nAnchorX;
    int32_t m_nAnchorY;
    int32_t m_nTextLeft;
    int32_t m_nTextTop;
    int32_t m_nTextRight;
    int32_t m_nTextBottom;
    int32_t m_nFirstLineOffset;
    int32_t m_nSecondLineOffset;

private:
    // The width of frame f of sequence 0 (0 when it has none).
    int32_t FrameWidth(int nFrame);
};

// The game's mouse pointer; one, owned by the application object.
//
// Threads: changed on the game tick (screens, controls, the area view) and by
// the thread that shows the progress display or the disc prompt, one at a
// time; the display mode guards its own pointer fields with its m_lock, and
// the tooltip's lines and box are guarded by the tooltip lock.
class CVtxCursor {
public:
    enum {
        PointerArrow = 100,
        PointerTooltip = 101,
        PointerItem = 102,
        LastSequencePointer = 52,
    };
    // The display mode's pointer drawing flags that dim the pointer.
    static constexpr DWORD DimmedDrawFlags = 0xA0000;
    static constexpr COLORREF DimmedTint = 0xB4B4B4;
    static constexpr COLORREF NormalTint = 0xFFFFFF;

    // The four images; pointer number -1; every other field 0.
    CVtxCursor();
    // Hides the tooltip, then frees the images.
    ~CVtxCursor();
    CVtxCursor(const CVtxCursor&) = delete;
    CVtxCursor& operator=(const CVtxCursor&) = delete;

    // Gives the pointer image "CURSORS", the arrow "CURSARW" and the tooltip
    // "CURSORS" (requested), prepares the tooltip; loaded flag 1.
    void Load();
    // The start-up's name for Load.
    void LoadPointers() { Load(); }
    // The per-tick step on the display mode (nothing for null or while the
    // application shuts down).
    void UpdatePointer(CDisplayMode* pMode);
    // Chooses a pointer; the same number again does nothing unless forced.
    // nValue is the number handed to the display mode with the tooltip.
    void SetCursor(int32_t nPointer, uint8_t bForce, int32_t nValue = -1);
    // Shows the icon of a dragged item as the pointer ("NOICON" when the icon
    // does not exist, pointer 0 when that does not either); returns the
    // pointer number before.
    int32_t SetItemCursor(const CString& sIcon, uint8_t bAnimated, int32_t nValue);
    // Greys the pointer or restores it.
    void SetDimmed(bool bDimmed);
    // Fills the tooltip (from the string reference and the extra text) and
    // marks it shown; 0 for a reference of -1 without extra text.
    BOOL SetTooltip(const int32_t& nStrRef, CUIControl* pOwner, const CString& sExtra, BOOL bForcePosition);
    // Tooltip flags: shown cleared, position pending set.
    void HideTooltip();
    // The tooltip's text box (UpdateTextBox with the point (-1, -1)).
    void GetTooltipRect(RECT& rect);
    // The image of the current pointer number.
    CCellImage* GetPointerImage();
    // The arrow image's sequence from the scroll direction.
    void SetArrowSequence();

    // The lock that guards the tooltip's lines and box: the world screen's
    // panel-manager lock, or the cursor's own while there is no world screen.
    static CCriticalSection& GetTooltipLock();

    // The game's pointer (when the application has one) shows its pressed
    // frame while a mouse button is held: the screens call this on every
    // button down and up.
    static void SetButtonHeld(BOOL bHeld);

    // Leaving the tooltip for another picture: when the display mode shows
    // the tooltip, its owner hides its tooltip and is forgotten, and the
    // tooltip is hidden.
    void LeaveTooltip(CDisplayMode* pMode);

    // ---- Members, in order --------------------------------------------------
    // First member: 0 until Load has run. The disc prompt clears it to hide
    // the pointer while it shows and sets it again afterwards.
    BOOL m_bLoaded;
    CVtxCursorCell m_pointerImage;
    CVtxCursorCell m_arrowImage;
    CVtxCursorCell m_itemImage;
    CCursorTooltip m_tooltip;
    int32_t m_nCurrentPointer;
    // 0..7, written by the area view while the pointer rests on an edge.
    int32_t m_nScrollDirection;
    // 1 while a mouse button is held (the screens write it on down and up).
    BOOL m_bButtonHeld;
    // The control whose tooltip is shown, or null.
    CUIControl* m_pTooltipOwner;
    uint8_t m_bItemAnimated;
};

// The program's pointer, or null before the program has made it.
CVtxCursor* Cursor();
