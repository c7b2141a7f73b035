/*
 * Keeps the newest chat lines as heap copies it owns, with a running count from which a text area
 * is given only the lines it lacks.
 */
#include "message/CMultiplayerSettings.h"

#include "frame/DkAssert.h"
#include "ui/controls/TextArea.h"

namespace {

// Red 110, green 160, blue 220 in the Windows layout (blue in the third byte).
constexpr COLORREF kChatColour = 14458990;

} // namespace

CChatBuffer::~CChatBuffer()
{
    Clear();
}

void CChatBuffer::AddLine(const CString& line)
{
    m_lines.AddTail(new CString(line));
    if (m_lines.GetCount() > MAX_LINES)
        delete m_lines.RemoveHead();
    // Lines already dropped stay counted, so this can exceed the list's length.
    ++m_nLinesAdded;
}

void CChatBuffer::Clear()
{
    while (!m_lines.IsEmpty())
        delete m_lines.RemoveHead();
    m_nLinesAdded = 0;
}

int32_t CChatBuffer::UpdateTextDisplay(CUIControlTextArea* area, int32_t shown)
{
    DK_ASSERT(area != nullptr);
    int32_t nNew = m_nLinesAdded - shown;
    const int32_t nKept = static_cast<int32_t>(m_lines.GetCount());
    if (nNew > nKept)
        nNew = nKept;
    // After Clear the count can be below shown; nothing is appended and the caller gets the
    // restarted count.
    if (nNew <= 0)
        return m_nLinesAdded;
    // The newest nNew lines, oldest of them first.
    POSITION pos = m_lines.GetHeadPosition();
    // With 10 lines kept and 3 new, this skips 7.
    for (int32_t i = 0; i < nKept - nNew; ++i)
        m_lines.GetNext(pos);
    while (pos != nullptr)
        area->AppendString(*m_lines.GetNext(pos), kChatColour, -1, FALSE);
    return m_nLinesAdded;
}
