// A text's ink as a cell font draws it, and where a frame shows that ink.
//
// TextInk draws the text with the font, white on nothing, into memory of the
// current display mode's depth, pen at the left and the baseline one ascent
// (the font's code-1 glyph) below the top: each pixel is Clear (no glyph
// pixel), Solid (the fullest shade, which a text control draws in exactly
// its text colour) or Edge (a blended edge).
//
// FindText looks for that ink in a frame: a place where every Solid pixel is
// one colour and no Clear pixel has it. The glyphs decide, character by
// character: "Save" and "Load" have different Solid and Clear pixels, so
// one is never found where the other is drawn.
#pragma once

#include "video/DkVidFont.h"

#include "backend/TestHooks.h"
#include "fixtures/FontRasteriser.h"
#include "win32/Win32.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace glyphink {

enum Coverage : uint8_t { Clear = 0, Edge = 1, Solid = 2 };

struct Ink {
    int32_t width = 0;
    int32_t height = 0;
    int32_t ascent = 0;             // rows from the line's top to the baseline
    // The box holds the inked rows and columns only: its top-left lies this
    // far right of the pen and below the line's top.
    int32_t left = 0;
    int32_t top = 0;
    std::vector<uint8_t> coverage;  // width x height, top row first
    uint8_t At(int32_t x, int32_t y) const { return coverage[size_t(y) * size_t(width) + size_t(x)]; }
    bool Empty() const
    {
        for (uint8_t c : coverage)
            if (c != Clear)
                return false;
        return true;
    }
};

// The ink cut to the box of its inked pixels, so that the line above or
// below, or a label before it, lies outside the box.
inline Ink Trimmed(const Ink& ink)
{
    int32_t left = ink.width, right = -1, top = ink.height, bottom = -1;
    for (int32_t y = 0; y < ink.height; ++y)
        for (int32_t x = 0; x < ink.width; ++x)
            if (ink.At(x, y) != Clear) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return Ink{};
    Ink cut;
    cut.width = right - left + 1;
    cut.height = bottom - top + 1;
    cut.ascent = ink.ascent;
    cut.left = ink.left + left;
    cut.top = ink.top + top;
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x)
            cut.coverage.push_back(ink.At(x, y));
    return cut;
}

// The text's ink as the font draws it (the font is recoloured white on
// black for the draw); an empty ink when the font cannot draw it. The font's
// resource must be bound and the display must have a mode.
inline Ink TextInk(CCellFont& font, const std::string& text)
{
    Ink ink;
    const CString sText(text.c_str());
    font.SetColors(0xFFFFFF, 0);
    ink.width = font.GetStringWidth(sText, FALSE);
    ink.ascent = font.GetLineHeight(FALSE);
    const int32_t step = font.GetBaseline(FALSE);
    if (ink.width <= 0 || ink.ascent <= 0 || step <= 0)
        return Ink{};
    // Room below the baseline for the deepest descender.
    ink.height = ink.ascent + step;
    const int depth = font.GetBitDepth();
    const int bytes = depth / 8;
    std::vector<uint8_t> memory(size_t(ink.width) * size_t(ink.height) * size_t(bytes), 0);
    const RECT clip{0, 0, ink.width, ink.height};
    if (!font.DrawText(sText, memory.data(), LONG(ink.width * bytes), 0, ink.ascent, clip, 0, -1, FALSE))
        return Ink{};
    // The font's fullest shade, drawn white on black, is the brightest pixel
    // of its ink (the gradient's last entry need not be pure white).
    std::vector<uint32_t> pixels(size_t(ink.width) * size_t(ink.height), 0);
    uint32_t brightest = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        for (int b = 0; b < bytes; ++b)
            pixels[i] |= uint32_t(memory[i * size_t(bytes) + size_t(b)]) << (8 * b);
        pixels[i] &= depth == 16 ? 0xFFFFu : 0xFFFFFFu;
        brightest = std::max(brightest, pixels[i]);
    }
    ink.coverage.assign(pixels.size(), Clear);
    for (size_t i = 0; i < pixels.size(); ++i)
        ink.coverage[i] = pixels[i] == 0 ? Clear : (pixels[i] == brightest ? Solid : Edge);
    return Trimmed(ink);
}

// The text's ink in the font of that resource name.
inline Ink TextInk(const char* fontName, const std::string& text)
{
    CCellFont font;
    font.SetResource(CResourceName(fontName));
    return TextInk(font, text);
}

// The ink of a line painted into a picture (a button's label) with the
// typeface the demo paints it in: full coverage Solid, none Clear.
inline Ink PaintedInk(fixtures::Typeface face, int pixelSize, const std::string& text)
{
    const fixtures::TextCoverage line = fixtures::RasteriseLine(face, pixelSize, text);
    Ink ink;
    ink.width = line.width;
    ink.height = line.height;
    ink.ascent = line.ascent;
    for (uint8_t v : line.pixels)
        ink.coverage.push_back(v == 0 ? Clear : (v == 255 ? Solid : Edge));
    return Trimmed(ink);
}

// Where the text was found: the top-left of its ink box on the screen, and
// the colour of its ink. The pen stood ink.left to the left, the line's top
// ink.top higher.
struct Found {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t colour = 0;
};

// The ink's Solid and Clear pixels, row by row, as offsets into a frame of
// one width from the pixel under the ink box's top-left: FindText lays the
// ink out once and tries the layout at every place.
struct InkLayout {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<size_t> offsets;
    std::vector<uint8_t> solid;  // per offset: 1 for a Solid pixel, 0 for a Clear one
    size_t firstSolid = 0;       // the first Solid pixel's index (offsets.size() when none)
};

inline InkLayout LayOut(const Ink& ink, int32_t frameWidth)
{
    InkLayout layout;
    layout.width = ink.width;
    layout.height = ink.height;
    bool solidSeen = false;
    for (int32_t py = 0; py < ink.height; ++py)
        for (int32_t px = 0; px < ink.width; ++px)
            if (const uint8_t c = ink.At(px, py); c != Edge) {
                if (c == Solid && !solidSeen) {
                    layout.firstSolid = layout.offsets.size();
                    solidSeen = true;
                }
                layout.offsets.push_back(size_t(py) * size_t(frameWidth) + size_t(px));
                layout.solid.push_back(c == Solid ? 1 : 0);
            }
    if (!solidSeen)
        layout.firstSolid = layout.offsets.size();
    return layout;
}

// Whether the frame shows the laid-out ink with its box's top-left at
// (x, y): every Solid pixel one colour (the first one's), no Clear pixel of
// it; one pass that stops at the first pixel that disagrees. With shaded (a
// panel drawn inactive, under a black stipple) black Solid pixels tell
// nothing and are passed over.
inline bool ShowsAt(const testhooks::Frame& frame, const InkLayout& ink, int32_t x, int32_t y, uint32_t& colour,
                    bool shaded = false)
{
    if (x < 0 || y < 0 || x + ink.width > frame.width || y + ink.height > frame.height)
        return false;
    const uint32_t* base = frame.pixels.data() + size_t(y) * size_t(frame.width) + size_t(x);
    const size_t n = ink.offsets.size();
    size_t first = ink.firstSolid;
    for (; first < n; ++first)
        if (ink.solid[first] != 0 && !(shaded && (base[ink.offsets[first]] & 0xFFFFFF) == 0))
            break;
    if (first == n)
        return false;
    colour = base[ink.offsets[first]] & 0xFFFFFF;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t pixel = base[ink.offsets[i]] & 0xFFFFFF;
        if (ink.solid[i] != 0 ? pixel != colour && !(shaded && pixel == 0) : pixel == colour)
            return false;
    }
    return true;
}

// The first place, row by row, inside the rectangle (its ink box wholly in
// it) where the frame shows the text; false when there is none.
inline bool FindText(const testhooks::Frame& frame, const RECT& area, const Ink& ink, Found& found,
                     bool shaded = false)
{
    if (ink.width <= 0 || ink.Empty())
        return false;
    const InkLayout layout = LayOut(ink, frame.width);
    for (int32_t y = area.top; y + ink.height <= area.bottom; ++y)
        for (int32_t x = area.left; x + ink.width <= area.right; ++x) {
            uint32_t colour = 0;
            if (ShowsAt(frame, layout, x, y, colour, shaded)) {
                found = Found{x, y, colour};
                return true;
            }
        }
    return false;
}

} // namespace glyphink
