// Text helpers of the script language's readers, writers and compiler.
#include "script/ScriptText.h"

#include "script/CScriptCompiler.h"

#include <cctype>
#include <cstring>

CString TextBeforeMarker(CString& text, const CString& marker, BOOL remove)
{
    if (text.GetLength() < marker.GetLength())
        return text;
    const int at = text.Find(static_cast<LPCSTR>(marker));
    if (at < 0)
        return CString();
    CString before = text.Left(at);
    // The part before the marker is already copied out, so overwriting the caller's text here
    // cannot disturb the result.
    if (remove)
        text = text.Mid(at + marker.GetLength());
    return before;
}

CString TextBetweenMarkers(CString& text, const CString& marker)
{
    const int markerLength = marker.GetLength();
    if (text.GetLength() < markerLength)
        return CString();
    const int first = text.Find(static_cast<LPCSTR>(marker));
    if (first < 0)
        return CString();
    const int start = first + markerLength;
    // Searching from past the first marker keeps it from being matched as its own end.
    const int second = text.Find(static_cast<LPCSTR>(marker), start);
    if (second < 0)
        return text.Mid(start);
    // Both offsets refer to the uncut text, so the block is copied before the text is shortened.
    // With a quote as marker, `"A" "B"` gives A and leaves ` "B"`, so CScriptTrigger::ReadText
    // gets its second string by calling again.
    CString block = text.Mid(start, second - start);
    text = text.Mid(second + markerLength);
    return block;
}

void WriteStringToFile(CFile& file, const CString& text)
{
    file.Write(static_cast<LPCSTR>(text), static_cast<UINT>(text.GetLength()));
}

CString CleanScriptLine(const CString& line)
{
    static const char kKept[] = "!\"#()*,-.[]_";
    CString result;
    char previous = ' ';
    for (int i = 0; i < line.GetLength(); ++i) {
        const char ch = line[i];
        if (ch == '/' && previous == '/')
            break;
        // The cast keeps negative char values out of isalnum, where they are undefined; strchr
        // would match the terminator for a zero character.
        if (std::isalnum(static_cast<unsigned char>(ch)) || (ch != '\0' && std::strchr(kKept, ch) != nullptr))
            result += ch;
        // Dropped characters count too, so "/ /" starts no comment.
        previous = ch;
    }
    return result;
}

bool CScriptBlockWalk::Next(CString& out)
{
    if (m_done)
        return false;
    const int before = m_text.GetLength();
    out = TextBetweenMarkers(m_text, m_marker);
    if (out.IsEmpty())
        return false;
    // A terminated block takes two markers with it: "TR\nxTR\n" shrinks from 7 characters to 0.
    if (m_text.GetLength() >= before)
        m_done = true;   // unterminated: use it once, then stop
    return true;
}

// The compiler's two character helpers (declared with the compiler, which
// splits declarations, statements and selectors with them).
CString CScriptCompiler::TextBeforeChar(CString text, char ch)
{
    const int at = text.Find(ch);
    return at < 0 ? text : text.Left(at);
}

CString CScriptCompiler::TextAfterChar(CString text, char ch)
{
    // For "a.b.c" and '.', this gives "b.c" and TextBeforeChar "a".
    const int at = text.Find(ch);
    return at < 0 ? CString() : text.Mid(at + 1);
}
