/*
 * Reads a caption's place, font, colours and flags from a little-endian control record, and splits
 * each text it is given into lines. The width and flags from the record decide where SetText
 * breaks lines, so they must be set before it runs. Each new text rebuilds the line list from
 * nothing.
 */
#include "dkuicontrols/Caption.h"
#include "util/ByteOrder.h"

#include "DkUI.h"

#include <cstring>
#include <string>

CUIControlCaption::CUIControlCaption(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : m_pPanel(pPanel), m_nID(0), m_ptOrigin{0, 0}, m_nWidth(0), m_nHeight(0), m_szFont{}, m_rgbForeground(0),
      m_rgbBackground(0), m_dwFlags(0), m_nLines(0)
{
    // Without a record the flags stay 0, so SetText breaks only at newlines.
    if (pRecord == nullptr)
        return;
    m_nID = platform::ReadLE32(pRecord);
    // The origin is signed, so a stored 0xFFFF means -1; width and height stay unsigned.
    m_ptOrigin.x = static_cast<int16_t>(platform::ReadLE16(pRecord + 4));
    m_ptOrigin.y = static_cast<int16_t>(platform::ReadLE16(pRecord + 6));
    m_nWidth = platform::ReadLE16(pRecord + 8);
    m_nHeight = platform::ReadLE16(pRecord + 10);
    std::memcpy(m_szFont, pRecord + 12, 8);
    m_szFont[8] = '\0';
    m_rgbForeground = platform::ReadLE32(pRecord + 20);
    m_rgbBackground = platform::ReadLE32(pRecord + 24);
    m_dwFlags = platform::ReadLE32(pRecord + 28);
}

CUIControlCaption::~CUIControlCaption() = default;

void CUIControlCaption::SetText(const CString& sText)
{
    m_sText = sText;
    m_lLines.RemoveAll();

    const std::string text(static_cast<LPCSTR>(sText), static_cast<size_t>(sText.GetLength()));
    const bool wrap = (m_dwFlags & CAPTION_MULTILINE) != 0;
    // At least 1, or the wrapping loop would cut nothing and never end.
    const size_t maxChars = m_nWidth >= kCharWidth ? static_cast<size_t>(m_nWidth / kCharWidth) : 1;

    size_t start = 0;
    // start may equal the size: "a\n" gives "a" and an empty line, while an empty text gives no
    // line.
    while (!text.empty() && start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (wrap) {
            // Break at the last blank that keeps the line within the width; a
            // word longer than the width is cut.
            while (line.size() > maxChars) {
                // With maxChars 5, "hello world" is cut at the blank at 5, giving "hello" and
                // "world".
                size_t cut = line.rfind(' ', maxChars);
                size_t next = cut;
                if (cut == std::string::npos || cut == 0) {
                    cut = maxChars;
                    next = maxChars;
                } else {
                    next = cut + 1;
                }
                m_lLines.AddTail(CString(line.substr(0, cut).c_str()));
                line.erase(0, next);
            }
        }
        m_lLines.AddTail(CString(line.c_str()));
        if (end == text.size())
            break;
        start = end + 1;
    }
    m_nLines = static_cast<int32_t>(m_lLines.GetCount());
}
