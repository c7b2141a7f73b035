// One note on the area map: an automatic note of the game's notes file,
// pinned to a point of the area's map picture, or a note the player placed
// on the map screen. The area keeps its notes and writes them into its
// saved image as 532-byte records; the map screen reads and replaces them.
//
// Record (little-endian): 0 x, 4 y (signed), 8 text (500 bytes, at most 499
// characters and a NUL), 508 kind, 512 colour, 516 marker rectangle (four
// signed ints left, top, right, bottom).
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

class CMapNote {
public:
    static constexpr uint32_t RecordSize = 532;
    static constexpr uint32_t TextSize = 500;

    // Reads a record; the text is taken up to its terminating NUL, and never
    // beyond 499 characters when the record holds none.
    void ReadRecord(const uint8_t* pRecord);
    // Writes the record; a text longer than 499 characters is cut there.
    void WriteRecord(uint8_t* pRecord) const;

    // An automatic note: map pixels from the map picture's top-left corner
    // (one map pixel is 32/3 area pixels); the player's: the clicked point
    // in the coordinates of the map screen's panel.
    int32_t x = 0;
    int32_t y = 0;
    CString text;
    int32_t kind = 0;                   // 1 automatic (read-only), 0 the player's
    int32_t colour = 0;                 // 255 automatic, 0xFFFFFF the player's; stored only
    // The marker's rectangle on the map screen at its last drawing;
    // (-1, -1, -1, -1) while the note is hidden.
    RECT marker = {-1, -1, -1, -1};
};
