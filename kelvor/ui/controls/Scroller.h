// The scroll bar and its arrow buttons of the interface framework.
#pragma once

#include "ui/DkUI.h"
#include "video/DkVidImage.h"
#include "ui/controls/PushButtons.h"

#include <cstdint>

class CUIControlScroller;

// An arrow of a scroll bar: a push button owned by the scroll bar (not in the
// panel's control list) that forwards its presses to it and repeats them
// while held. Direction 1 is up, 2 down.
class CUIControlScrollerArrow : public CUIControlPushButton {
public:
    static constexpr int kRepeatDelay = 20;   // hover updates before the first repeat

    CUIControlScrollerArrow(CUILayoutPanel* pPanel, const uint8_t* pRecord, CUIControlScroller* pScroller,
                            uint8_t nDirection);
    ~CUIControlScrollerArrow() override;

    void KillFocus() override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void UpdateTooltip(BOOL bOver) override;

    // Draws the arrow's current frame into locked surface memory with its
    // top-left at (x, y) (coordinates of the locked memory), clipped; nothing
    // unless active or drawn while inactive.
    void DrawInto(void* pSurface, LONG nPitch, int x, int y, const RECT& rClip);

    CUIControlScroller* m_pScroller;
    uint8_t m_nDirection;
    int16_t m_nHoldCount;        // 0 when not held
};

// The vertical scroll bar: up arrow, a trough tiled from one frame, a knob
// and a down arrow, all from one cell animation. By default it scrolls the
// text area of its panel named by the record; subclasses override the scroll
// hooks. Input arrives on the timer thread, drawing on the main thread under
// the panel manager's lock.
//
// Control record after the common part (40 bytes in all, little-endian):
//   0x0E 8 bytes cell animation (type 1000)
//   0x16 u16 sequence; 0x18/0x1A up arrow normal/pressed frame;
//   0x1C/0x1E down arrow normal/pressed frame; 0x20 trough frame;
//   0x22 knob frame; 0x24 s32 id of the bound text area (-1 none)
class CUIControlScroller : public CUIControl {
public:
    static constexpr int kRecordSize = 40;

    CUIControlScroller(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlScroller() override;

    void KillFocus() override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnLButtonDblClk(int32_t x, int32_t y) override;
    void UpdateTooltip(BOOL bOver) override;
    void Invalidate() override;
    void Render(BOOL bForce) override;
    BOOL NeedsRender() override;

    // Pages by the side of the knob the point lies on (never while dragging).
    virtual void OnTrackClick(int32_t x, int32_t y);
    // Scroll hooks; the base class drives the bound text area.
    virtual void OnKnobMoved();
    virtual void ScrollUp();
    virtual void ScrollDown();
    virtual void StopScroll(uint8_t nDirection);
    virtual void PageUp();
    virtual void PageDown();

    // Places the knob for a view whose first line is nTop of nTotal lines with
    // nVisible lines shown.
    void UpdateKnob(int16_t nTop, int16_t nTotal, int16_t nVisible);
    // Whether the panel-relative point is on the knob; if so records the grab
    // offset.
    BOOL HitKnob(POINT pt);

    // ---- Members, in order --------------------------------------------------
    int16_t m_nRedraw;
    int32_t m_nTextAreaId;                  // -1: none
    CCellImage m_cGraphics;
    uint16_t m_nSequence;
    uint16_t m_nTroughFrame;
    uint16_t m_nKnobFrame;
    CUIControlScrollerArrow* m_pUpArrow;    // owned
    CUIControlScrollerArrow* m_pDownArrow;  // owned
    int16_t m_nTrackLength;                 // bar height less both arrows
    int16_t m_nTravel;                      // knob range, at least 1
    int16_t m_nKnobPosition;                // 0 .. travel
    uint8_t m_bDragging;
    int16_t m_nGrabOffset;                  // pointer y minus knob top at the grab
};
