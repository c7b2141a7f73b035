// A floating text: a short coloured text drawn over the area view (a name or
// hit points over a creature, a feedback line, a console reply). It may follow
// a game object, fade in and out, and stack upwards so that texts over the
// same spot do not cover one another. The text is its own font object.
//
// Each area owns its floating texts: Update runs on the game tick thread,
// Render on the main thread's draw step, under the locking the area keeps
// around its list. Update writes the anchor, rise, fade and state members;
// Render writes only the measured widths, the line table, the pending font
// and the pending colour.
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include "video/DkVidFont.h"

#include <cstdint>

class CGameArea;

class CFloatMessage : public CCellFont {
public:
    static constexpr int32_t LINE_HEIGHT = 14;     // pixels
    static constexpr int32_t MAX_LINE_WIDTH = 250; // pixels
    static constexpr int32_t MAX_LINES = 10;
    static constexpr int32_t OBJECT_OFFSET = 100;  // anchor height above a followed object
    static constexpr int32_t FADE_STEP = 17;       // fade level change a tick
    static constexpr int32_t FADE_OUT_TICKS = 15;  // fade-out starts this close to the expiry
    static constexpr int32_t MIN_DURATION = 15;    // ticks, for the default duration
    static constexpr uint32_t DEFAULT_TICKS = 45;  // lifetime of a text built with no arguments
    static constexpr const char* DEFAULT_FONT = "VSHRFONT";

    // Behaviour bits of m_flags.
    enum : int32_t { FLAG_FADE_IN = 1, FLAG_FADE_OUT = 2, FLAG_STACK = 4 };
    // Kinds 0 and 1 keep their lines inside the view; kind 4 ends when the
    // pointer leaves the followed object.
    enum : int32_t { KIND_POINTER = 4 };

    CFloatMessage(const CString& sText, int32_t x, int32_t y, int32_t nObjectId, COLORREF rgbColour,
                  int32_t nFlags, int32_t nKind);
    CFloatMessage(const char* szText, int32_t x, int32_t y, int32_t nObjectId, COLORREF rgbColour,
                  int32_t nFlags, int32_t nKind);
    // Empty text at (-1, -1), expiring 45 ticks from now, white, flags 0,
    // kind 1.
    CFloatMessage();
    // Copies text, anchor, followed object, colour, flags and kind; the
    // duration and the state start afresh.
    CFloatMessage(const CFloatMessage& other);
    ~CFloatMessage() override;

    // The per-tick step: placement, expiry, following the object, fading.
    void Update();
    // Draws the text (main thread).
    void Render();
    // Splits the text into lines of at most 250 pixels.
    void BreakLines();

    // Negative: the text length in characters, at least 15. The expiry
    // becomes the game time plus the ticks.
    void SetDuration(int32_t nTicks);
    // Replaces the text; the lines are broken again at the next draw.
    void SetText(const CString& sText);
    void SetText(const char* szText);
    // Font resource to load at the next draw.
    void SetFontName(const CString& sName);
    void SetFlags(int32_t nFlags);
    // Also marks the colour pending.
    void SetColour(COLORREF rgbColour);
    void SetX(int32_t x);
    void SetY(int32_t y);
    void SetObjectId(int32_t nObjectId);
    void SetKind(int32_t nKind);

    CString GetText() const;
    int32_t GetX() const;
    int32_t GetY() const;
    uint32_t GetExpiryTime() const;
    int32_t GetObjectId() const;
    COLORREF GetColour() const;
    int32_t GetFlags() const;
    int32_t GetKind() const;
    BOOL IsFinished() const;

    // Whether the font's resource is set (the first draw sets it).
    BOOL HasFont() const;

    // ---- Members after the base, in order -------------------------------------
    CString m_text;
    int32_t m_lineCount = 0;                 // lines after breaking, 0..10
    int32_t m_lineLengths[MAX_LINES] = {};   // characters in each line
    // Anchor in area pixels: the horizontal centre of the text and the top of
    // its last line (earlier lines grow upwards); -1 not yet known.
    int32_t m_x = -1;
    int32_t m_y = -1;
    uint32_t m_expiryTime = 0;               // game time at which the text ends
    int32_t m_objectId = -1;                 // object followed; -1 none
    COLORREF m_colour = 0;
    BOOL m_colourPending = 1;                // the colour still has to reach the font
    BOOL m_finished = 0;
    int32_t m_flags = 0;                     // FLAG_ bits
    int32_t m_rise = 0;                      // pixels risen while stacking
    CString m_pendingFontName;               // font to load at the next draw; empty once loaded
    int32_t m_kind = 0;                      // 0..5
    int32_t m_fadeLevel = 255;               // translucency, 0 opaque .. 255 invisible
    BOOL m_fadingIn = 1;
    BOOL m_fadingOut = 0;
    BOOL m_fadedOut = 0;
    BOOL m_placed = 0;
    // Measured pixel widths of each line and of the whole unbroken text;
    // -1 not measured.
    int32_t m_lineWidths[MAX_LINES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t m_textWidth = -1;

private:
    void ForgetWidths();
    // The width of the whole text, measured once; -1 without a font.
    int32_t MeasureText();
    // The placing step of Update: FALSE when the step ends there.
    BOOL Place();
    BOOL IsBlockedByOlderText(const CGameArea& area, const RECT& box) const;
    void StepFade();
};
