// A ground marker: the coloured ring under a creature (its selection marker)
// or the ellipse at the point it walks to (its destination marker). The
// colour is worked out from the creature once per tick; the marker draws as
// a cell animation whose sequence shows the colour ("WMPICKR", or "WMPICKL"
// for large creatures), or as a notched ellipse outline, plain or pulsing.
// Updated on the game-tick thread, drawn on the main thread inside the area's
// render.
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include "video/DkVideo.h"

#include <cstdint>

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

    // Changes the mode (and, in mode 2, the large image); answers the new mode.
    uint8_t SetState(uint8_t nState, BOOL bLarge);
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
    uint8_t m_firstShowCountdown = 0;
    uint8_t m_secondShowCountdown = 0;
    // This tick's colour, 0x00BBGGRR.
    COLORREF m_color = 0;
    // The pulsing ellipse's parameter block, filled at each mode-0 draw.
    CNotchedEllipseShape m_ellipse = {};
    // 1 while the colour is white because the creature speaks or is the
    // dialogue focus; makes the plain ellipse pulse.
    uint8_t m_highlight = 0;
    // The owned marker image of mode 2.
    CCellImage* m_pImage = nullptr;
    // The image is "WMPICKL" rather than "WMPICKR".
    BOOL m_large = FALSE;
};
