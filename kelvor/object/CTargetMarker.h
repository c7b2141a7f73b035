// A ground marker: the coloured ring under a creature (its selection marker)
// or the ellipse at the point it walks to (its destination marker). The
// colour is worked out from the creature once per tick; the marker draws as
// a cell animation whose sequence shows the colour ("WMPICKR", or "WMPICKL"
// for large creatures), or as a notched ellipse outline, plain or pulsing.
// Updated on the game-tick thread, drawn on the main thread inside the area's
// render.
//
// Lock: m_lock guards the mode, the pulse-hold count, the image and the
// large flag, which the drawing thread changes (the image switch of Render,
// the pulse of a pointer-target's ellipse) while the game tick advances the
// image and creature code asks for pulsing. Colour, countdowns and the
// highlight flag are atomics; the ellipse block belongs to the drawing
// thread.
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include "video/DkVideo.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class CCellImage;
class CDisplayMode;
class CGameSprite;

class CTargetMarker {
public:
    // The draw modes.
    enum : uint8_t { MODE_PULSING_ELLIPSE = 0, MODE_ELLIPSE = 1, MODE_IMAGE = 2 };

    // Builds the marker with the image "WMPICKR" at sequence 0, frame 0.
    CTargetMarker();
    // Deletes the image.
    ~CTargetMarker();

    CTargetMarker(const CTargetMarker&) = delete;
    CTargetMarker& operator=(const CTargetMarker&) = delete;

    // Standing colours.
    static constexpr COLORREF COLOR_DARK_GREEN = 0x008000;
    static constexpr COLORREF COLOR_RED = 0x2000FF;
    static constexpr COLORREF COLOR_CYAN = 0xFFFF40;
    static constexpr COLORREF COLOR_BRIGHT_GREEN = 0x00FA00;
    static constexpr COLORREF COLOR_WHITE = 0xFFFFFF;
    static constexpr COLORREF COLOR_YELLOW = 0x00FFFF;
    static constexpr COLORREF COLOR_LILAC = 0xC66473;

    // Changes the mode (and, in mode 2, the large image); answers the new mode.
    uint8_t SetState(uint8_t nState, BOOL bLarge);
    // The creature's standing colour of this tick, and whether it is white
    // because the creature speaks or is the dialogue focus.
    static COLORREF StandingColor(CGameSprite& creature, bool& bHighlight);
    // The image sequence that shows a colour.
    static uint16_t SequenceOf(COLORREF color);
    // A colour pulsed at tick t of the 20-tick cycle.
    static COLORREF PulseColor(COLORREF color, uint32_t t);
    // The ellipse's pulse offset at an engine tick: 0, 0, 1, 1, .. 4, 4, 3, 3, .. 1, 1.
    static int32_t PulseOffset(uint32_t tick);
    // The per-tick colour step for the creature.
    void Update(CGameSprite* pCreature);
    // Draws the marker at the creature's position.
    void Render(CDisplayMode* pMode, int32_t nSurface, CGameSprite* pCreature);
    // Draws the marker at an area point through the view; the last argument
    // is not read.
    void RenderAt(CDisplayMode* pMode, int32_t nSurface, const POINT& ptView, const POINT& pt, int32_t nHalfWidth,
                  int32_t nHalfHeight, int32_t nUnused);

    uint8_t m_mode = MODE_IMAGE;
    // Outstanding requests to pulse.
    int16_t m_pulseHoldCount = 0;
    // Counted down by one per update while above 0; the creature sets them to
    // keep a marker shown for a while.
    std::atomic<uint8_t> m_firstShowCountdown{0};
    std::atomic<uint8_t> m_secondShowCountdown{0};
    // This tick's colour, 0x00BBGGRR.
    std::atomic<COLORREF> m_color{0};
    // The pulsing ellipse's parameter block, filled at each mode-0 draw.
    CNotchedEllipseShape m_ellipse = {};
    // 1 while the colour is white because the creature speaks or is the
    // dialogue focus; makes the plain ellipse pulse.
    std::atomic<uint8_t> m_highlight{0};
    // The owned marker image of mode 2.
    CCellImage* m_pImage = nullptr;
    // The image is "WMPICKL" rather than "WMPICKR".
    BOOL m_large = FALSE;
    // Guards m_mode, m_pulseHoldCount, m_pImage and m_large.
    std::mutex m_lock;

private:
    uint8_t SetStateLocked(uint8_t nState, BOOL bLarge);
    // Draws the ellipse of mode 0 or 1 into the viewport rectangle.
    void RenderEllipse(CDisplayMode* pMode, int32_t nSurface, const RECT& viewport, POINT screen, int32_t w,
                       int32_t h);
};
