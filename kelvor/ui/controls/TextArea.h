// The text area and its lines of the interface framework.
//
// CUIControlTextArea is a window of display lines onto a list of at most 256
// strings. Each string is broken into display lines (CUITextAreaLine) that
// fit the control's width, may carry a label drawn in a second font in front
// of its first line, has its own colours and a caller's data value, can be
// highlighted under the pointer and clicked. The view scrolls line by line
// with a short animation run from the hover update, can stop at queued marks
// and can be bound to a scroll bar of the same panel.
//
// Threads: strings are added, removed and scrolled on the game tick; the
// main thread draws. m_listLock (recursive) guards the line list: it is
// held while lines are linked or unlinked (AddString, InsertString,
// RemoveString, RemoveAll), while fonts change and while Render walks the
// list. The scroll fields (top line, top index, pixel offset, requests) are
// written on the tick only; Render reads them under the lock, so a frame
// may show the view between two animation steps.
#pragma once

#include "ui/DkUI.h"
#include "video/DkVidFont.h"

#include <atomic>
#include <cstdint>

class CUIControlScroller;

// One display line of a text area; created and deleted by the area.
class CUITextAreaLine {
public:
    CUITextAreaLine(const CString& sLabel, const CString& sText, int32_t nData, COLORREF rgbLabel,
                    COLORREF rgbText, int32_t nLineCount, int16_t nIndent, int16_t nIndex);
    // A line without a label.
    CUITextAreaLine(const CString& sText, COLORREF rgbText, int16_t nIndent, int16_t nIndex, int32_t nData);

    CString m_sLabel;       // only on a string's first line, separator appended
    CString m_sText;        // words each followed by a space unless ended by a line feed
    POSITION m_posFirst;    // the first line of its string (a first line refers to itself)
    int32_t m_nData;        // caller's value; -1 cannot be highlighted
    COLORREF m_rgbLabel;
    COLORREF m_rgbText;
    int32_t m_nLineCount;   // lines of the string, on the first line only
    int16_t m_nIndent;      // x of the text from the control's left edge
    int16_t m_nIndex;       // line number within its string
};

using CUITextAreaLineList = CTypedPtrList<CPtrList, CUITextAreaLine*>;

// The multi-line text control.
//
// Control record after the common part (46 bytes in all, little-endian):
//   0x0E 8 bytes text font (cell animation, type 1000), not empty
//   0x16 8 bytes label font (empty: none)
//   0x1E u32 text colour, 0x22 u32 label colour, 0x26 u32 background colour
//   0x2A s32 control id of the bound scroll bar (-1 none)
class CUIControlTextArea : public CUIControl {
public:
    static constexpr int kRecordSize = 46;
    static constexpr uint16_t kMaxStrings = 256;
    static constexpr COLORREF kWhite = 0xFFFFFF;
    // Pixels the animation moves each tick.
    static constexpr int16_t kScrollStep = 4;
    enum : uint16_t { FontResourceType = 1000 };

    CUIControlTextArea(CUILayoutPanel* pPanel, const uint8_t* pRecord, BYTE bOwnsList);
    ~CUIControlTextArea() override;

    // ---- Overridden slots ------------------------------------------------------
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void UpdateTooltip(BOOL bOver) override;
    void Invalidate() override;
    void Render(BOOL bForce) override;
    BOOL NeedsRender() override;

    // ---- Added slots 21 to 26 --------------------------------------------------
    virtual void SetHighlight(POSITION posFirst);
    virtual void ClearHighlight();
    // Returns the new string's first line.
    virtual POSITION AddString(const CString& sLabel, const CString& sText, COLORREF rgbLabel, COLORREF rgbText,
                               int32_t nData, BOOL bScrollTo);
    virtual void PageDown();
    virtual void PageUp();
    // Hook for subclasses; empty here.
    virtual void OnStringClicked(int32_t nData);

    // ---- Strings ----------------------------------------------------------------
    // AddString with an empty label in the area's own label colour (the chat
    // displays' way of adding a line).
    POSITION AppendString(const CString& sText, COLORREF rgbText, int32_t nData, BOOL bScrollTo);
    POSITION InsertString(POSITION posAfterFirst, const CString& sLabel, const CString& sText, COLORREF rgbLabel,
                          COLORREF rgbText, int32_t nData);
    void RemoveString(POSITION posFirst);
    void RemoveAll();
    void CopyView(CUIControlTextArea* pOther);
    void SetStringData(POSITION posFirst, int32_t nData);
    void SetLabelColor(POSITION posFirst, COLORREF rgb);
    void SetStringColor(POSITION posFirst, COLORREF rgb);
    void SetStringText(POSITION posFirst, const CString& sText);
    void SetStringLabel(POSITION posFirst, const CString& sLabel);
    void SetTextFont(const CResourceName& cName, COLORREF rgb, COLORREF rgbBackground);
    void SetLabelFont(const CResourceName& cName, COLORREF rgb, COLORREF rgbBackground);

    // ---- Queries ------------------------------------------------------------------
    int32_t GetStringLineCount(POSITION posFirst);
    int16_t GetTopLineIndex() const { return m_nTopLineIndex; }
    // The line at an index, or null past the end.
    POSITION GetLinePosition(int32_t nIndex);
    // First line of the string holding an existing line index.
    POSITION GetStringOfLine(int32_t nIndex);
    void GetLineText(int32_t nIndex, CString& sText);
    // Index of a line position, 0xFFFF when it is not in the list.
    uint16_t GetLineIndex(POSITION pos);
    BOOL GetString(int32_t n, CString& sLabel, CString& sText);
    BOOL GetStringColor(int32_t n, COLORREF& rgb);
    POSITION GetStringPosition(int32_t n);
    // Number of display lines in the list (0 without a list).
    int32_t GetLineCount() const;
    int16_t GetVisibleLines() const { return m_nVisibleLines; }

    // ---- Scrolling and marks -------------------------------------------------------
    void ScrollDownLine();
    void ScrollUpLine();
    void SetScrollPosition(int16_t nKnobPosition, int16_t nTravel);
    void SetTopLine(POSITION pos);
    void ScrollToBottom();
    int32_t ScrollToLine(POSITION pos);
    int16_t ScrollToIndex(int32_t nIndex);
    void RecountTopLine();
    void UpdateScrollBar();
    BOOL IsScrollBarDragging();
    int16_t AddMark(int32_t nIndex);
    int16_t NextMark();
    void ClearMarks();
    void ClearCurrentMark() { m_nCurrentMark = -1; }
    // The bound scroll bar's arrows end their repeat through these.
    void StopContinuousUp() { m_bContinuousUp = 0; }
    void StopContinuousDown() { m_bContinuousDown = 0; }

    // ---- Line layout ----------------------------------------------------------------
    // Appends the lines of one string; returns the number made.
    int32_t AppendStringLines(const CString& sLabel, const CString& sText, COLORREF rgbLabel, COLORREF rgbText,
                              int32_t nData, POSITION& posFirst);
    // Inserts the lines of one string after a position; returns the number made.
    int32_t InsertStringLines(POSITION posAfter, const CString& sLabel, const CString& sText, COLORREF rgbLabel,
                              COLORREF rgbText, int32_t nData, POSITION& posFirst);

    // ---- Members, in order -------------------------------------------------------------
    CUITextAreaLineList* m_pLines;   // owned with m_bOwnsList, else shared or null
    POSITION m_posTopLine;           // first visible line, or null
    int16_t m_nTopLineIndex;
    std::atomic<int16_t> m_nRedraw;  // redraw counter (tick and draw thread)
    CCellFont m_cTextFont;
    CCellFont m_cLabelFont;
    int16_t m_nLinePitch;            // pixels per display line
    std::atomic<int16_t> m_nPixelOffset;   // 0 at rest, -pitch..0 while animating; read by Render
    BYTE m_nScrollUpLines;           // animation requests
    BYTE m_nScrollDownLines;
    BYTE m_bContinuousUp;
    BYTE m_bContinuousDown;
    uint16_t m_nMaxStrings;          // 256
    int16_t m_nVisibleLines;
    int16_t m_nStringCount;
    int32_t m_nScrollBarId;          // -1: none
    COLORREF m_rgbLabel;
    COLORREF m_rgbBackground;
    COLORREF m_rgbText;
    COLORREF m_rgbHighlight;         // white after construction
    POSITION m_posHighlighted;       // first line of the highlighted string, or null
    COLORREF m_rgbSavedText;
    COLORREF m_rgbSavedLabel;
    CCriticalSection m_listLock;     // guards the line list (recursive)
    BYTE m_bLabelFontFixed;
    BYTE m_bTextFontFixed;
    CString m_sLabelSeparator;       // "  " after construction
    uint16_t m_nHangingLines;        // 0 after construction
    BYTE m_bOwnsList;
    CPtrList m_lMarks;               // queued line indexes (32-bit values in the slots)
    int32_t m_nCurrentMark;          // -1: none
    int32_t m_nContinueControlId;    // -1: none
    CUIControl* m_pContinueControl;  // switched on while standing at a mark

private:
    // Whether the visible area of the game is fading out, held black or
    // fading in.
    static BOOL InScreenFade();
    // The control's rectangle, panel-relative, handed to the panel.
    void InvalidateOwnRect();
    // The bound scroll bar of the panel, or null.
    CUIControlScroller* GetScrollBar();
    // Loads a font by name, queues it, colours it or marks it fixed.
    void BindFont(CCellFont& cFont, const CResourceName& cName, COLORREF rgb, COLORREF rgbBackground,
                  BYTE& bFixed);
    // Pitch from the fonts' second glyphs.
    int16_t ComputePitch();
    BOOL DemandFont(CCellFont& cFont);
    void ReleaseFont(CCellFont& cFont, BOOL bDemanded);
    // One step of line layout shared by append and insert.
    int32_t LayoutLines(POSITION posAfter, BOOL bInsert, const CString& sLabel, const CString& sText,
                        COLORREF rgbLabel, COLORREF rgbText, int32_t nData, POSITION& posFirst);
    // The line index under a panel-relative y.
    int32_t LineIndexAt(int32_t y) const;
    // Whether the view ignores the pointer (standing at a mark, or marks queued).
    BOOL IgnoresPointer() const;
    // Makes the line at an index the top line and redraws; nothing when it
    // already is.
    void MoveTopLine(int32_t nTop);
    // Calls f on each display line of the string whose first line is posFirst.
    template <class F>
    void ForEachStringLine(POSITION posFirst, F&& f);
    // Calls f on each line of a string, then redraws it; nothing without a
    // string or a list.
    template <class F>
    void ChangeString(POSITION posFirst, F&& f);
    // Sets one colour of a string's lines, or only the saved colour while
    // the string is highlighted.
    void RecolourString(POSITION posFirst, COLORREF rgb, COLORREF CUITextAreaLine::*pColor, COLORREF& rgbSaved);
    // Binds the text or label font with its colour, then recounts the pitch
    // and the visible lines.
    void ChangeFont(CCellFont& cFont, COLORREF& rgbFont, BYTE& bFixed, const CResourceName& cName, COLORREF rgb,
                    COLORREF rgbBackground);
};
