// The value slider of the interface framework: a horizontal track with a
// fixed number of evenly spaced steps and a knob that sits on one of them.
#pragma once

#include "ui/DkUI.h"
#include "video/DkVidImage.h"
#include "video/DkVidMosaic.h"

#include <cstdint>

// Control record after the common part (52 bytes in all, little-endian):
//   0x0E 8 bytes background mosaic (type 1004)
//   0x16 8 bytes knob cell animation (type 1000)
//   0x1E u16 knob sequence, 0x20 u16 normal frame, 0x22 u16 grabbed frame
//   0x24 u16 knob x at step 0, 0x26 u16 knob y (control-relative)
//   0x28 s16 step width, 0x2A s16 step count
//   0x2C u16 track top, 0x2E track bottom, 0x30 track left, 0x32 track right
//
// The slider keeps only the step index; subclasses turn it into a setting
// through OnPositionChanging (the step changed) and OnPositionChanged (a
// change is complete). Input arrives on the timer thread, drawing on the main
// thread under the panel manager's lock; the slider has no lock of its own.
class CUIControlValueSlider : public CUIControl {
public:
    static constexpr int kRecordSize = 52;
    static constexpr uint16_t kDisabledFrame = 2;

    CUIControlValueSlider(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlValueSlider() override;

    void OnMouseMove(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void Invalidate() override;
    void Render(BOOL bForce) override;
    BOOL NeedsRender() override;

    // Hook: the step changed (during a drag, or by a track click).
    virtual void OnPositionChanging();
    // Hook: a change is complete (a track click, or the release of a drag
    // that moved the knob).
    virtual void OnPositionChanged();

    // The step nearest to the control-relative x (halves round up), within
    // 0 .. step count - 1; 0 when the step width or the step count is not
    // above 0.
    int16_t StepAt(int32_t x) const;

    // ---- Members, in order --------------------------------------------------
    CMosaicImage m_mosBackground;
    CCellImage m_cKnob;
    uint16_t m_nKnobSequence;
    uint16_t m_nKnobFrame;
    uint16_t m_nKnobGrabbedFrame;
    uint16_t m_nKnobDisabledFrame;    // always kDisabledFrame
    int32_t m_nKnobX;                 // knob origin at step 0, control-relative
    int32_t m_nKnobY;
    int16_t m_nStepWidth;
    int16_t m_nStepCount;
    RECT m_rTrack;                    // control-relative, inclusive for clicks
    uint8_t m_bEnabled;               // 0: ignores the mouse, shows the disabled frame
    int16_t m_nRedraw;                // frames still to draw
    int16_t m_nPosition;              // the current step
    int32_t m_bDragging;
    int32_t m_bMovedDuringDrag;
    int32_t m_nGrabOffset;            // knob centre x minus pointer x at the grab

    // Widens the knob's grab rectangle on every side (shared by all sliders).
    static int32_t s_nKnobMarginX;
    static int32_t s_nKnobMarginY;
};
