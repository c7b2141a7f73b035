// One note on the area map: an automatic note placed by the game at an area
// point, or a note the player placed. The area keeps its notes and writes
// them into its saved image as 532-byte records; the map screen reads and
// replaces them.
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

class CMapNote {
public:
    static constexpr uint32_t RecordSize = 532;
    static constexpr uint32_t TextSize = 500;

    // Reads a record; the text is taken up to its terminating NUL, or the
    // whole 500 bytes when the record holds none.
    void ReadRecord(const uint8_t* pRecord);
    // Writes the record; a text longer than 499 characters is cut there.
    void WriteRecord(uint8_t* pRecord) const;

    int32_t x = 0;                      // area pixels (automatic) or screen position (the player's)
    int32_t y = 0;
    CString text;
    int32_t kind = 0;                   // 1 automatic, 0 the player's
    int32_t colour = 0;
    RECT marker = {-1, -1, -1, -1};     // the note's marker on the map screen
};
