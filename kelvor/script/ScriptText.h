// Small text operations of the script language: cutting the blocks of the
// compiled text form out between pairs of marker lines ("SC\n", "CR\n", ...,
// "OB\n"), the text before a marker, writing a string to a file, and
// cleaning a line of script source to the characters the compiler reads.
#pragma once

#include "mfc/Afx.h"

// The characters of the text before the first occurrence of the marker.
// A text shorter than the marker is answered whole; a text without the
// marker gives the empty string. With remove set, the text becomes what
// follows the marker (only when the marker was found).
CString TextBeforeMarker(CString& text, const CString& marker, BOOL remove);

// The next block of the text: the part between the first and the second
// occurrence of the marker, after which the text keeps only what follows
// the second occurrence. A lone marker gives everything after it and leaves
// the text unchanged (an unterminated block comes back on every call); no
// marker, or a text shorter than the marker, gives the empty string.
// Answered by value: the result belongs to the caller.
CString TextBetweenMarkers(CString& text, const CString& marker);

// Writes the string's characters, without terminator or line break.
void WriteStringToFile(CFile& file, const CString& text);

// The line reduced to letters, digits and ! " # ( ) * , - . [ ] _, in order;
// it ends where a "//" comment begins.
CString CleanScriptLine(const CString& line);

// Walks the blocks of one kind in a text with TextBetweenMarkers. The walk
// ends at the first empty block, and also right after a block that did not
// make the text shorter: such a block is unterminated, and
// TextBetweenMarkers would hand it back for ever.
class CScriptBlockWalk {
public:
    CScriptBlockWalk(CString& text, const char* marker) : m_text(text), m_marker(marker) {}

    // The next block into out; false when the walk is over.
    bool Next(CString& out);

private:
    CString& m_text;
    CString m_marker;
    bool m_done = false;
};
