// The text area: construction, line layout, strings, drawing, highlight and
// click, setters and queries (see TextArea.h). Scrolling and the stop marks
// are in TextAreaScrolling.cpp.
#include "ui/controls/TextArea.h"

#include "frame/DkAssert.h"
#include "resource/DkDataTypes.h"
#include "video/DkVideo.h"
#include "crt/Crt.h"
#include "util/ByteOrder.h"

#include <algorithm>

namespace {

// Offsets of the type-specific part of the control record.
constexpr int kTextFontOffset = 0x0E;
// The fields lie end to end: two font names of 8 bytes at 0x0E and 0x16, three 4-byte colours from
// 0x1E, then the 4-byte scroll bar id.
constexpr int kLabelFontOffset = 0x16;
constexpr int kTextColorOffset = 0x1E;
constexpr int kLabelColorOffset = 0x22;
constexpr int kBackgroundColorOffset = 0x26;
constexpr int kScrollBarIdOffset = 0x2A;

constexpr int16_t kFirstIndent = 3;
// Limits how far a long label pushes the later lines of an appended string to the right.
constexpr int16_t kContinuationIndentCap = 40;

// Whether a display line begins with "NOTE:" (case ignored).
bool IsNoteLine(const CString& sLine)
{
    // The length is tested first, so a line shorter than the prefix is refused without a compare.
    return sLine.GetLength() >= 5 && _strnicmp(static_cast<LPCSTR>(sLine), "NOTE:", 5) == 0;
}

bool IsTrimmedSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The text without leading and trailing white space.
CString TrimWhiteSpace(const CString& sText)
{
    // The second loop stops at nStart, so a string of nothing but white space gives an empty
    // result instead of a negative length.
    LPCSTR p = static_cast<LPCSTR>(sText);
    int nStart = 0;
    int nEnd = sText.GetLength();
    while (nStart < nEnd && IsTrimmedSpace(p[nStart]))
        ++nStart;
    while (nEnd > nStart && IsTrimmedSpace(p[nEnd - 1]))
        --nEnd;
    return sText.Mid(nStart, nEnd - nStart);
}

} // namespace

// ---- CUITextAreaLine ---------------------------------------------------------------------------

CUITextAreaLine::CUITextAreaLine(const CString& sLabel, const CString& sText, int32_t nData, COLORREF rgbLabel,
                                 COLORREF rgbText, int32_t nLineCount, int16_t nIndent, int16_t nIndex)
    : m_sLabel(sLabel),
      m_sText(sText),
      m_posFirst(nullptr),
      m_nData(nData),
      m_rgbLabel(rgbLabel),
      m_rgbText(rgbText),
      m_nLineCount(nLineCount),
      m_nIndent(nIndent),
      m_nIndex(nIndex)
{
}

// Makes a line without a label. The label colour is set to the text colour, and the line count
// stays 0.
CUITextAreaLine::CUITextAreaLine(const CString& sText, COLORREF rgbText, int16_t nIndent, int16_t nIndex,
                                 int32_t nData)
    : CUITextAreaLine(CString(), sText, nData, rgbText, rgbText, 0, nIndent, nIndex)
{
}

// ---- Construction --------------------------------------------------------------------------------

CUIControlTextArea::CUIControlTextArea(CUILayoutPanel* pPanel, const uint8_t* pRecord, BYTE bOwnsList)
    : CUIControl(pPanel, pRecord, 1),
      m_pLines(nullptr),
      m_posTopLine(nullptr),
      m_nTopLineIndex(0),
      m_nRedraw(0),
      m_nLinePitch(1),
      m_nPixelOffset(0),
      m_nScrollUpLines(0),
      m_nScrollDownLines(0),
      m_bContinuousUp(0),
      m_bContinuousDown(0),
      m_nMaxStrings(kMaxStrings),
      m_nVisibleLines(0),
      m_nStringCount(0),
      m_nScrollBarId(-1),
      m_rgbLabel(0),
      m_rgbBackground(0),
      m_rgbText(0),
      m_rgbHighlight(kWhite),
      m_posHighlighted(nullptr),
      m_rgbSavedText(0),
      m_rgbSavedLabel(0),
      m_bLabelFontFixed(0),
      m_bTextFontFixed(0),
      m_sLabelSeparator("  "),
      m_nHangingLines(0),
      m_bOwnsList(bOwnsList),
      m_lMarks(10),
      m_nCurrentMark(-1),
      m_nContinueControlId(-1),
      m_pContinueControl(nullptr)
{
    DK_ASSERT(pPanel != nullptr);
    DK_ASSERT(pRecord != nullptr);
    // Leaves the area without lines but with a pitch of 1, so later divisions by the pitch stay
    // defined.
    if (pPanel == nullptr || pRecord == nullptr)
        return;

    m_nScrollBarId = platform::ReadLE32s(pRecord + kScrollBarIdOffset);
    // An area that does not own its list starts with none and does nothing with strings until
    // CopyView gives it another area's list.
    if (bOwnsList)
        m_pLines = new CUITextAreaLineList(10);

    const CResourceName cTextFont = CResourceName::FromField(pRecord + kTextFontOffset);
    DK_ASSERT_MSG(!cTextFont.IsEmpty(), "a text area needs a text font");
    m_rgbText = platform::ReadLE32(pRecord + kTextColorOffset);
    m_rgbLabel = platform::ReadLE32(pRecord + kLabelColorOffset);
    m_rgbBackground = platform::ReadLE32(pRecord + kBackgroundColorOffset);
    BindFont(m_cTextFont, cTextFont, m_rgbText, m_rgbBackground, m_bTextFontFixed);

    // The label font is optional: a zero first byte in its name field leaves m_cLabelFont unbound,
    // and labels are then neither measured nor drawn.
    if (pRecord[kLabelFontOffset] != 0) {
        const CResourceName cLabelFont = CResourceName::FromField(pRecord + kLabelFontOffset);
        BindFont(m_cLabelFont, cLabelFont, m_rgbLabel, m_rgbBackground, m_bLabelFontFixed);
    }

    m_nPixelOffset = 0;
    // The pitch depends on both fonts, so it is computed after they are bound and before the
    // visible lines are counted.
    m_nLinePitch = ComputePitch();

    EnableMouseTracking();

    m_nVisibleLines = static_cast<int16_t>(m_nLastRow / m_nLinePitch);
    // Cuts the height to whole lines: a last row of 100 with a pitch of 12 gives 8 lines and a new
    // last row of 96.
    m_nLastRow = m_nVisibleLines * m_nLinePitch;
}

CUIControlTextArea::~CUIControlTextArea()
{
    // The list holds plain pointers, so the lines are deleted one by one before the nodes go. A
    // borrowed list is left to its owner.
    if (m_bOwnsList && m_pLines != nullptr) {
        POSITION pos = m_pLines->GetHeadPosition();
        while (pos != nullptr)
            delete m_pLines->GetNext(pos);
        m_pLines->RemoveAll();
        delete m_pLines;
    }
    m_pLines = nullptr;
    // The fonts cancel their load requests and hand their resources back in
    // their own destructors.
}

void CUIControlTextArea::BindFont(CCellFont& cFont, const CResourceName& cName, COLORREF rgb,
                                  COLORREF rgbBackground, BYTE& bFixed)
{
    // Looks the resource up and queues it for loading.
    cFont.SetResource(cName);
    // Equal text and background colours mark a font that keeps its own colours. bFixed then stops
    // the colour setters and Render from recolouring it.
    if (rgb != rgbBackground) {
        cFont.SetColors(rgb, rgbBackground);
        bFixed = 0;
    } else {
        bFixed = 1;
    }
}

// Takes the larger value of the two fonts, so that label and text can share a line. The result is
// a divisor in several places and must not be 0.
int16_t CUIControlTextArea::ComputePitch()
{
    int32_t nPitch = 0;
    if (m_cTextFont.GetResourceObject() != nullptr)
        nPitch = std::max(nPitch, m_cTextFont.GetBaseline(FALSE));
    if (m_cLabelFont.GetResourceObject() != nullptr)
        nPitch = std::max(nPitch, m_cLabelFont.GetBaseline(FALSE));
    // A font that cannot be read gives no height; one pixel keeps the line
    // arithmetic defined.
    return static_cast<int16_t>(std::max(nPitch, 1));
}

BOOL CUIControlTextArea::DemandFont(CCellFont& cFont)
{
    return DemandCellResource(cFont);
}

// Undoes one successful DemandFont. Pass the value that call returned, so a failed demand is not
// released.
void CUIControlTextArea::ReleaseFont(CCellFont& cFont, BOOL bDemanded)
{
    if (bDemanded && cFont.GetResourceObject() != nullptr)
        cFont.GetResourceObject()->Release();
}

// ---- Line layout ---------------------------------------------------------------------------------

int32_t CUIControlTextArea::AppendStringLines(const CString& sLabel, const CString& sText, COLORREF rgbLabel,
                                              COLORREF rgbText, int32_t nData, POSITION& posFirst)
{
    return LayoutLines(nullptr, FALSE, sLabel, sText, rgbLabel, rgbText, nData, posFirst);
}

int32_t CUIControlTextArea::InsertStringLines(POSITION posAfter, const CString& sLabel, const CString& sText,
                                              COLORREF rgbLabel, COLORREF rgbText, int32_t nData,
                                              POSITION& posFirst)
{
    return LayoutLines(posAfter, TRUE, sLabel, sText, rgbLabel, rgbText, nData, posFirst);
}

// Breaks a string into display lines and links them as one unbroken run. Each line's m_posFirst
// holds the position of the run's first line, which serves as the string's handle in the other
// methods. With bInsert the run goes after posAfter, or to the head when that is null; otherwise
// it goes to the tail. Returns the number of lines made. AddString and InsertString call this with
// the list lock held.
int32_t CUIControlTextArea::LayoutLines(POSITION posAfter, BOOL bInsert, const CString& sLabelIn,
                                        const CString& sText, COLORREF rgbLabel, COLORREF rgbText, int32_t nData,
                                        POSITION& posFirst)
{
    posFirst = nullptr;
    if (m_pLines == nullptr)
        return 0;

    // Both fonts stay demanded for the whole layout because widths are measured word by word.
    const BOOL bTextDemanded = DemandFont(m_cTextFont);
    const BOOL bLabelDemanded = DemandFont(m_cLabelFont);
    auto textWidth = [&](const CString& s) -> int32_t {
        // Without the text font all widths are 0, so lines break mainly at line feeds.
        if (!bTextDemanded || s.IsEmpty())
            return 0;
        return std::max<int32_t>(0, m_cTextFont.GetStringWidth(s, TRUE));
    };

    const int32_t nAreaWidth = m_nLastColumn;
    int32_t nIndent = kFirstIndent;
    COLORREF rgbColor = rgbText;
    int nNoteCountdown = 0;
    int32_t i = 0;
    POSITION posLast = posAfter;

    CString sLabel = sLabelIn;
    if (!sLabel.IsEmpty()) {
        sLabel += m_sLabelSeparator;
        // The text starts to the right of the label: a label and separator 30 pixels wide give an
        // indent of 33.
        if (bLabelDemanded)
            nIndent += std::max<int32_t>(0, m_cLabelFont.GetStringWidth(sLabel, TRUE));
    }

    // Reads the label, indent, colour and index by reference as they stand at the call, so they
    // must be set before it and changed for the next line after it.
    auto emit = [&](const CString& sLine) {
        auto* pLine = new CUITextAreaLine(sLabel, sLine, nData, rgbLabel, rgbColor, 0,
                                          static_cast<int16_t>(nIndent), static_cast<int16_t>(i));
        POSITION pos;
        if (bInsert)
            pos = posLast == nullptr ? m_pLines->AddHead(pLine) : m_pLines->InsertAfter(posLast, pLine);
        else
            pos = m_pLines->AddTail(pLine);
        posLast = pos;
        // Set before m_posFirst is filled in just below, so the first line refers to itself.
        // GetStringPosition recognises the start of a string by that.
        if (i == 0)
            posFirst = pos;
        pLine->m_posFirst = posFirst;
        ++i;
    };
    // Must run before emit, which picks up the colour. Inserted strings are not tested and keep
    // rgbText throughout.
    auto noteTest = [&](const CString& sLine) {
        if (!bInsert && IsNoteLine(sLine)) {
            rgbColor = kWhite;
            nNoteCountdown = 2;
        }
    };

    CString sWork = TrimWhiteSpace(sText);
    CString sLine;
    while (!sWork.IsEmpty()) {
        if (m_nHangingLines == 0) {
            if (!bInsert && i == 1)
                nIndent = std::min<int32_t>(nIndent, kContinuationIndentCap);
        } else if (i >= m_nHangingLines) {
            nIndent = kFirstIndent;
        }

        CString sWord;
        bool bEndsLine = false;
        const int nSpace = sWork.Find(' ');
        const int nFeed = sWork.Find('\n');
        int nBreak = nSpace;
        // Takes whichever break comes first: a space at 5 and a line feed at 3 split the text at
        // 3.
        if (nBreak < 0 || (nFeed >= 0 && nFeed < nBreak))
            nBreak = nFeed;
        if (nBreak < 0) {
            sWord = sWork;
            sWork.Empty();
        } else {
            bEndsLine = sWork[nBreak] == '\n';
            sWord = sWork.Left(nBreak);
            sWork = sWork.Mid(nBreak + 1);
        }

        // The line so far already carries its trailing space, while the new word is measured
        // without one, so a space that would hang over the edge does not force a break. The extra
        // 3 keeps a right margin.
        if (textWidth(sLine) + textWidth(sWord) + nIndent + 3 > nAreaWidth) {
            if (sLine.IsEmpty()) {
                // A word wider than the area takes a line of its own.
                sLine = sWord;
                sWord.Empty();
            }
            noteTest(sLine);
            emit(sLine);
            // The word that did not fit opens the next line. Its space is kept so that GetString
            // can join wrapped lines without running words together.
            sLine = bEndsLine ? sWord : sWord + " ";
            // The label belongs to the first line alone; continuation lines carry an empty one.
            sLabel.Empty();
        } else {
            sLine += bEndsLine ? sWord : sWord + " ";
        }

        if (bEndsLine) {
            // The count drops at line feeds, before the new test. In "NOTE:\nA\nB\nC", with no
            // wrapping, the first line sets it to 2, A lowers it to 1 and is still white, and B
            // lowers it to 0 and returns to rgbText.
            if (nNoteCountdown > 0 && --nNoteCountdown == 0)
                rgbColor = rgbText;
            noteTest(sLine);
            emit(sLine);
            sLine.Empty();
            sLabel.Empty();
        }
    }
    // Every string yields at least one line.
    noteTest(sLine);
    emit(sLine);

    // The count is stored on the first line alone; the others keep the 0 they were built with.
    m_pLines->GetAt(posFirst)->m_nLineCount = i;
    ReleaseFont(m_cLabelFont, bLabelDemanded);
    ReleaseFont(m_cTextFont, bTextDemanded);
    return i;
}

// ---- Strings -------------------------------------------------------------------------------------

POSITION CUIControlTextArea::AddString(const CString& sLabel, const CString& sText, COLORREF rgbLabel,
                                       COLORREF rgbText, int32_t nData, BOOL bScrollTo)
{
    DK_ASSERT(m_pLines != nullptr);
    if (m_pLines == nullptr)
        return nullptr;

    POSITION posFirst = nullptr;
    {
        // The drawing thread walks the same list: link the new lines under
        // the list lock (RemoveString takes it again; it is recursive).
        CSingleLock lock(&m_listLock, TRUE);
        if (m_nStringCount >= static_cast<int32_t>(m_nMaxStrings) && !m_pLines->IsEmpty())
            RemoveString(m_pLines->GetHeadPosition());

        // Counted after the removal above, since the scroll arithmetic below needs the number of
        // lines really left before the new ones.
        const int32_t nOldCount = m_pLines->GetCount();
        const int32_t n = AppendStringLines(sLabel, sText, rgbLabel, rgbText, nData, posFirst);
        const int32_t nCount = m_pLines->GetCount();
        m_nScrollDownLines = 0;

        if (bScrollTo || nOldCount == 0) {
            m_posTopLine = posFirst;
            // The new lines are the last n: with 20 lines in all and 3 of them new, the string
            // starts at index 17.
            m_nTopLineIndex = static_cast<int16_t>(nCount - n);
            UpdateScrollBar();
        } else if (!IsScrollBarDragging()) {
            if (nCount - m_nTopLineIndex > m_nVisibleLines) {
                // Starts from the last full page of old lines. With 5 visible lines, 12 old and 2
                // new, the top becomes 7 and m_nScrollDownLines 2, which together reach 9, the
                // first line of the new last page.
                m_nTopLineIndex = static_cast<int16_t>(std::max<int32_t>(0, nOldCount - m_nVisibleLines));
                UpdateScrollBar();
                m_posTopLine = GetLinePosition(m_nTopLineIndex);
                m_nScrollDownLines = static_cast<BYTE>(std::min<int32_t>(m_nVisibleLines, n));
            }
        }

        ++m_nStringCount;
        m_nPixelOffset = 0;
        m_nScrollUpLines = 0;
    }
    InvalidateOwnRect();
    Invalidate();
    return posFirst;
}

// posAfterFirst is the handle of an existing string. The new one goes behind that string's last
// line, so no run of lines is ever split.
POSITION CUIControlTextArea::InsertString(POSITION posAfterFirst, const CString& sLabel, const CString& sText,
                                          COLORREF rgbLabel, COLORREF rgbText, int32_t nData)
{
    DK_ASSERT(m_pLines != nullptr);
    DK_ASSERT(posAfterFirst != nullptr);
    if (m_pLines == nullptr || posAfterFirst == nullptr)
        return nullptr;

    POSITION posFirst = nullptr;
    {
        // Linked under the list lock, as in AddString.
        CSingleLock lock(&m_listLock, TRUE);
        POSITION posLast = posAfterFirst;
        POSITION pos = posAfterFirst;
        // Steps past the first line, then follows the lines that name the same first line. posLast
        // ends on the last of them.
        m_pLines->GetNext(pos);
        while (pos != nullptr && m_pLines->GetAt(pos)->m_posFirst == posAfterFirst) {
            posLast = pos;
            m_pLines->GetNext(pos);
        }
        InsertStringLines(posLast, sLabel, sText, rgbLabel, rgbText, nData, posFirst);
        ++m_nStringCount;
        // The limit is applied after linking because the oldest string may be the very one
        // inserted after; removing it earlier would leave posLast pointing at a freed node. The
        // new string cannot be the head, so the returned position stays valid.
        if (m_nStringCount > static_cast<int32_t>(m_nMaxStrings))
            RemoveString(m_pLines->GetHeadPosition());
        // Lines added or removed above the view shift the top line's index although its position
        // is unchanged.
        RecountTopLine();
    }
    InvalidateOwnRect();
    Invalidate();
    return posFirst;
}

// posFirst must be the first line of a string still in the list. Its lines are deleted along with
// their nodes, so positions held for them are invalid afterwards.
void CUIControlTextArea::RemoveString(POSITION posFirst)
{
    DK_ASSERT(posFirst != nullptr);
    if (posFirst == nullptr || m_pLines == nullptr)
        return;
    {
        CSingleLock lock(&m_listLock, TRUE);
        POSITION pos = posFirst;
        while (pos != nullptr) {
            CUITextAreaLine* pLine = m_pLines->GetAt(pos);
            if (pLine->m_posFirst != posFirst)
                break;
            // The successor is fetched before RemoveAt, because the node cannot be followed once
            // it is gone.
            POSITION posNext = pos;
            m_pLines->GetNext(posNext);
            // Pushes the top line ahead of the removal, so it ends on the string that follows the
            // removed one.
            if (pos == m_posTopLine)
                m_posTopLine = posNext;
            m_pLines->RemoveAt(pos);
            delete pLine;
            pos = posNext;
        }
        --m_nStringCount;
        if (m_pLines->IsEmpty()) {
            m_posTopLine = nullptr;
            m_nTopLineIndex = 0;
        } else {
            // Nothing followed the removed string, so the view falls back to the last remaining
            // line.
            if (m_posTopLine == nullptr)
                m_posTopLine = m_pLines->GetTailPosition();
            RecountTopLine();
        }
    }
    InvalidateOwnRect();
    Invalidate();
    // The position is compared as a value, not followed. Left in place, it would make
    // ClearHighlight walk a freed node.
    if (m_posHighlighted == posFirst)
        m_posHighlighted = nullptr;
}

void CUIControlTextArea::RemoveAll()
{
    if (m_pLines == nullptr)
        return;
    {
        CSingleLock lock(&m_listLock, TRUE);
        POSITION pos = m_pLines->GetHeadPosition();
        while (pos != nullptr)
            delete m_pLines->GetNext(pos);
        m_pLines->RemoveAll();
        m_posTopLine = nullptr;
        m_nTopLineIndex = 0;
        // All stored positions are dropped together with the nodes they point to.
        m_posHighlighted = nullptr;
        m_nStringCount = 0;
    }
    InvalidateOwnRect();
    Invalidate();
}

// Shows the same place as pOther. An area without its own list first borrows the other's, so that
// owner must outlive this use of it. The string count is a copy taken at this moment, whereas the
// lines are shared.
void CUIControlTextArea::CopyView(CUIControlTextArea* pOther)
{
    if (pOther == nullptr)
        return;
    if (!m_bOwnsList) {
        m_pLines = pOther->m_pLines;
        m_nStringCount = pOther->m_nStringCount;
        // The old highlight may belong to the list used before.
        m_posHighlighted = nullptr;
    }
    // Positions of another list mean nothing in this one.
    if (pOther == this || m_pLines == nullptr || m_pLines != pOther->m_pLines)
        return;

    if (m_pLines->IsEmpty()) {
        m_posTopLine = nullptr;
    } else {
        DK_ASSERT(pOther->m_posTopLine != nullptr);
        if (pOther->m_posTopLine == nullptr)
            return;
        const POSITION posHead = m_pLines->GetHeadPosition();
        const POSITION posTail = m_pLines->GetTailPosition();
        POSITION pos = pOther->m_posTopLine;
        // For a taller view: 10 lines from index 20 end at 29, so a view of 4 lines steps down 9
        // and back up 3, and starts at 26.
        if (pOther->m_nLastRow > m_nLastRow) {
            // Both views end on the same line.
            for (int k = 0; k < pOther->m_nVisibleLines - 1 && pos != posTail; ++k)
                m_pLines->GetNext(pos);
            for (int k = 0; k < m_nVisibleLines - 1 && pos != posHead; ++k)
                m_pLines->GetPrev(pos);
        } else {
            // Keep the view full.
            const int32_t nCount = m_pLines->GetCount();
            int32_t nIndex = GetLineIndex(pos);
            // With 30 lines, a top index of 28 and 5 visible lines, just 2 would show, so the top
            // moves back to 25. A short list stops at its head.
            while (nCount - nIndex < m_nVisibleLines && pos != posHead) {
                m_pLines->GetPrev(pos);
                --nIndex;
            }
        }
        m_posTopLine = pos;
    }
    RecountTopLine();
}

// Visits the lines of one string, relying on their being neighbours that share m_posFirst. GetNext
// moves on before f runs. The caller must have checked that m_pLines is not null.
template <class F>
void CUIControlTextArea::ForEachStringLine(POSITION posFirst, F&& f)
{
    for (POSITION pos = posFirst; pos != nullptr;) {
        CUITextAreaLine* pLine = m_pLines->GetNext(pos);
        if (pLine->m_posFirst != posFirst)
            break;
        f(*pLine);
    }
}

template <class F>
void CUIControlTextArea::ChangeString(POSITION posFirst, F&& f)
{
    if (posFirst == nullptr || m_pLines == nullptr)
        return;
    ForEachStringLine(posFirst, f);
    InvalidateOwnRect();
    Invalidate();
}

// While a string is highlighted its lines hold the highlight colour, so the new colour goes into
// the saved value and appears when ClearHighlight restores it. pColor and rgbSaved must name the
// same part, label or text.
void CUIControlTextArea::RecolourString(POSITION posFirst, COLORREF rgb, COLORREF CUITextAreaLine::*pColor,
                                        COLORREF& rgbSaved)
{
    if (posFirst != nullptr && m_pLines != nullptr && posFirst == m_posHighlighted)
        rgbSaved = rgb;
    else
        ChangeString(posFirst, [&](CUITextAreaLine& line) { line.*pColor = rgb; });
}

// Asks for no redraw, since the data value is not drawn; it goes to OnStringClicked and decides
// whether the string can be highlighted.
void CUIControlTextArea::SetStringData(POSITION posFirst, int32_t nData)
{
    DK_ASSERT(posFirst != nullptr);
    if (posFirst == nullptr || m_pLines == nullptr)
        return;
    ForEachStringLine(posFirst, [&](CUITextAreaLine& line) { line.m_nData = nData; });
}

void CUIControlTextArea::SetStringColor(POSITION posFirst, COLORREF rgb)
{
    DK_ASSERT(posFirst != nullptr);
    DK_ASSERT_MSG(!m_bTextFontFixed, "the text font of this area cannot be recoloured");
    if (!m_bTextFontFixed)
        RecolourString(posFirst, rgb, &CUITextAreaLine::m_rgbText, m_rgbSavedText);
}

void CUIControlTextArea::SetLabelColor(POSITION posFirst, COLORREF rgb)
{
    DK_ASSERT(posFirst != nullptr);
    DK_ASSERT_MSG(!m_bLabelFontFixed, "the label font of this area cannot be recoloured");
    if (!m_bLabelFontFixed)
        RecolourString(posFirst, rgb, &CUITextAreaLine::m_rgbLabel, m_rgbSavedLabel);
}

void CUIControlTextArea::SetStringText(POSITION posFirst, const CString& sText)
{
    DK_ASSERT(posFirst != nullptr);
    ChangeString(posFirst, [&](CUITextAreaLine& line) { line.m_sText = sText; });
}

void CUIControlTextArea::SetStringLabel(POSITION posFirst, const CString& sLabel)
{
    DK_ASSERT(posFirst != nullptr);
    ChangeString(posFirst, [&](CUITextAreaLine& line) { line.m_sLabel = sLabel; });
}

void CUIControlTextArea::ChangeFont(CCellFont& cFont, COLORREF& rgbFont, BYTE& bFixed, const CResourceName& cName,
                                    COLORREF rgb, COLORREF rgbBackground)
{
    // Render reads the fonts, colours and pitch under this same lock, so it cannot meet a new font
    // with the old pitch.
    CSingleLock lock(&m_listLock, TRUE);
    rgbFont = rgb;
    // One background serves both fonts: setting either font changes the colour that Render uses
    // when it recolours the other.
    m_rgbBackground = rgbBackground;
    BindFont(cFont, cName, rgb, rgbBackground, bFixed);
    m_nLinePitch = ComputePitch();
    m_nVisibleLines = static_cast<int16_t>(m_nLastRow / m_nLinePitch);
}

void CUIControlTextArea::SetTextFont(const CResourceName& cName, COLORREF rgb, COLORREF rgbBackground)
{
    ChangeFont(m_cTextFont, m_rgbText, m_bTextFontFixed, cName, rgb, rgbBackground);
}

void CUIControlTextArea::SetLabelFont(const CResourceName& cName, COLORREF rgb, COLORREF rgbBackground)
{
    ChangeFont(m_cLabelFont, m_rgbLabel, m_bLabelFontFixed, cName, rgb, rgbBackground);
}

// ---- Drawing -------------------------------------------------------------------------------------

void CUIControlTextArea::Invalidate()
{
    if (m_bActive || m_bInactiveRender)
        m_nRedraw = 2;
}

BOOL CUIControlTextArea::NeedsRender()
{
    return (m_bActive || m_bInactiveRender) && m_nRedraw.load() > 0 && m_pLines != nullptr;
}

void CUIControlTextArea::InvalidateOwnRect()
{
    if (m_pPanel == nullptr)
        return;
    // Relative to the panel, unlike the rectangle in Render, which adds the panel's own position.
    const RECT r{m_nX, m_nY, m_nX + m_nLastColumn, m_nY + m_nLastRow};
    m_pPanel->InvalidateRect(&r);
}

void CUIControlTextArea::Render(BOOL bForce)
{
    if (!(m_bActive || m_bInactiveRender) || m_pPanel == nullptr)
        return;
    int16_t nRedraw = m_nRedraw.load();
    if (nRedraw == 0 && !bForce)
        return;
    // Lowers the count without losing a concurrent Invalidate. If it goes from 1 to 2 meanwhile,
    // the exchange fails, nRedraw reloads as 2 and 1 is stored. A forced pass at 0 skips the loop,
    // so the count does not go negative.
    while (nRedraw > 0 && !m_nRedraw.compare_exchange_weak(nRedraw, static_cast<int16_t>(nRedraw - 1))) {
    }

    CSingleLock lock(&m_listLock, TRUE);
    const POSITION posTop = m_posTopLine;
    if (posTop == nullptr || m_pLines == nullptr)
        return;

    const BOOL bTextDemanded = DemandFont(m_cTextFont);
    const BOOL bLabelDemanded = DemandFont(m_cLabelFont);
    // Label and text are placed with the larger of the two heights, so they line up even when the
    // fonts differ.
    int32_t nAscent = 0;
    if (bTextDemanded)
        nAscent = std::max(nAscent, m_cTextFont.GetLineHeight(TRUE));
    if (bLabelDemanded)
        nAscent = std::max(nAscent, m_cLabelFont.GetLineHeight(TRUE));

    // Each way out from here on must call this, or the fonts would stay demanded.
    auto releaseFonts = [&]() {
        ReleaseFont(m_cLabelFont, bLabelDemanded);
        ReleaseFont(m_cTextFont, bTextDemanded);
    };

    CDisplayMode* pMode = m_cTextFont.GetDisplayMode();
    if (pMode == nullptr) {
        releaseFonts();
        return;
    }
    const int32_t nOriginX = m_pPanel->m_nX + m_nX;
    const int32_t nOriginY = m_pPanel->m_nY + m_nY;
    // The last column and row belong to the area, while a RECT excludes its right and bottom
    // edges, hence the added 1.
    const RECT rLock{nOriginX, nOriginY, nOriginX + m_nLastColumn + 1, nOriginY + m_nLastRow + 1};
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    if (!pMode->LockSurface(0, &desc, &rLock)) {
        releaseFonts();
        return;
    }
    DK_ASSERT(desc.lpSurface != nullptr);
    if (desc.lpSurface == nullptr) {
        releaseFonts();
        return;
    }

    // Coordinates of the locked rectangle from here on.
    const RECT rClip{0, 0, m_nLastColumn + 1, m_nLastRow + 1};
    const int32_t nClipBottom = m_nLastRow;
    const int32_t nPitch = m_nLinePitch;
    // A nonzero pixel offset shifts all lines by part of a pitch while scrolling.
    int32_t y = m_nPixelOffset.load();

    auto drawLabel = [&](const CUITextAreaLine* pLine, int32_t yBase) {
        if (!bLabelDemanded)
            return;
        // The font object is shared by all lines, so its colours are changed just when a line
        // needs others than those set last.
        if (pLine->m_rgbLabel != m_cLabelFont.m_rgbFirst && !m_bLabelFontFixed)
            m_cLabelFont.SetColors(pLine->m_rgbLabel, m_rgbBackground);
        m_cLabelFont.DrawText(pLine->m_sLabel, desc.lpSurface, desc.lPitch, kFirstIndent, yBase, rClip, 0, -1, TRUE);
    };

    // The label of a string whose first line has scrolled out of view.
    const CUITextAreaLine* pTop = m_pLines->GetAt(posTop);
    // The label is drawn where its first line would be, and the clip keeps the part that reaches
    // into view. With y 5, a pitch of 12 and top line index 1 it is placed from -7.
    if (pTop->m_posFirst != posTop && pTop->m_posFirst != nullptr) {
        const CUITextAreaLine* pFirst = m_pLines->GetAt(pTop->m_posFirst);
        if (!pFirst->m_sLabel.IsEmpty())
            drawLabel(pFirst, y - nPitch * pTop->m_nIndex + nAscent);
    }

    POSITION pos = posTop;
    // A line that starts above the bottom edge is drawn even if it does not fit; the clip cuts off
    // the rest.
    while (pos != nullptr && y < nClipBottom) {
        const CUITextAreaLine* pLine = m_pLines->GetNext(pos);
        if (!pLine->m_sLabel.IsEmpty())
            drawLabel(pLine, y + nAscent);
        if (bTextDemanded) {
            if (pLine->m_rgbText != m_cTextFont.m_rgbFirst && !m_bTextFontFixed)
                m_cTextFont.SetColors(pLine->m_rgbText, m_rgbBackground);
            m_cTextFont.DrawText(pLine->m_sText, desc.lpSurface, desc.lPitch, pLine->m_nIndent, y + nAscent, rClip, 0,
                                 -1, TRUE);
        }
        y += nPitch;
        if (y > nClipBottom)
            break;
    }

    // No line is read after this point, so the list is freed for other threads before the surface
    // is unlocked.
    lock.Unlock();
    releaseFonts();
    pMode->UnlockSurface(0, desc.lpSurface);
}

// ---- Highlight and click -------------------------------------------------------------------------

BOOL CUIControlTextArea::IgnoresPointer() const
{
    // The three mouse handlers do nothing while the view stands on the current stop mark or more
    // than one mark is set.
    return m_nTopLineIndex == m_nCurrentMark || m_lMarks.GetCount() > 1;
}

int32_t CUIControlTextArea::LineIndexAt(int32_t y) const
{
    return (y - m_nY - m_nPixelOffset.load()) / m_nLinePitch + m_nTopLineIndex;
}

void CUIControlTextArea::OnMouseMove(int32_t x, int32_t y)
{
    if (!m_bActive || IgnoresPointer())
        return;
    if (!IsOver(POINT{x, y})) {
        ClearHighlight();
        return;
    }
    if (m_pLines == nullptr)
        return;
    const int32_t nIndex = LineIndexAt(y);
    const POSITION pos = GetLinePosition(nIndex);
    if (pos == nullptr) {
        ClearHighlight();
        return;
    }
    const CUITextAreaLine* pLine = m_pLines->GetAt(pos);
    // A data value of -1 marks a string that does not light up under the pointer.
    if (pLine->m_nData == -1) {
        // Moving within one string changes nothing. For a new one the old highlight is cleared
        // first, because there is a single pair of saved colours.
        ClearHighlight();
    } else if (pLine->m_posFirst != m_posHighlighted) {
        ClearHighlight();
        SetHighlight(pLine->m_posFirst);
    }
}

// The press takes the mouse capture and no more; the click itself is reported on release.
void CUIControlTextArea::OnLButtonDown(int32_t /*x*/, int32_t /*y*/)
{
    if (!m_bActive || IgnoresPointer())
        return;
    if (m_pPanel != nullptr && m_pPanel->m_pManager != nullptr)
        m_pPanel->m_pManager->SetCapture(this, CUIManager::CaptureLeft);
}

void CUIControlTextArea::OnLButtonUp(int32_t x, int32_t y)
{
    // A release outside the area is no click, even though the capture may still deliver it here.
    if (!m_bActive || IgnoresPointer() || m_pLines == nullptr || !IsOver(POINT{x, y}))
        return;
    const POSITION pos = GetLinePosition(LineIndexAt(y));
    // The value is passed on unfiltered, so OnStringClicked also receives -1 for strings that do
    // not highlight.
    if (pos != nullptr)
        OnStringClicked(m_pLines->GetAt(pos)->m_nData);
}

void CUIControlTextArea::OnStringClicked(int32_t /*nData*/) {}

// Swaps the string's colours for the highlight colour and keeps the former ones for
// ClearHighlight. Another string's highlight must be cleared beforehand, or its saved colours
// would be overwritten.
void CUIControlTextArea::SetHighlight(POSITION posFirst)
{
    // Highlighting the same string twice would save the highlight colour as if it were the
    // string's own.
    if (posFirst == m_posHighlighted && posFirst != nullptr)
        return;
    DK_ASSERT(posFirst != nullptr);
    if (posFirst == nullptr || m_pLines == nullptr)
        return;
    ForEachStringLine(posFirst, [&](CUITextAreaLine& line) {
        m_rgbSavedLabel = line.m_rgbLabel;
        m_rgbSavedText = line.m_rgbText;
        line.m_rgbLabel = m_rgbHighlight;
        line.m_rgbText = m_rgbHighlight;
    });
    m_posHighlighted = posFirst;
    Invalidate();
}

void CUIControlTextArea::ClearHighlight()
{
    if (m_posHighlighted == nullptr || m_pLines == nullptr)
        return;
    const POSITION posFirst = m_posHighlighted;
    ForEachStringLine(posFirst, [&](CUITextAreaLine& line) {
        line.m_rgbLabel = m_rgbSavedLabel;
        line.m_rgbText = m_rgbSavedText;
    });
    // Reset after the colours are back, so RecolourString again writes straight to the lines.
    m_posHighlighted = nullptr;
    Invalidate();
}

// ---- Queries -------------------------------------------------------------------------------------

int32_t CUIControlTextArea::GetLineCount() const
{
    return m_pLines != nullptr ? m_pLines->GetCount() : 0;
}

// Takes the handle of a string, because the other lines do not carry the count.
int32_t CUIControlTextArea::GetStringLineCount(POSITION posFirst)
{
    DK_ASSERT(posFirst != nullptr && m_pLines != nullptr);
    if (posFirst == nullptr || m_pLines == nullptr)
        return 0;
    const CUITextAreaLine* pLine = m_pLines->GetAt(posFirst);
    DK_ASSERT_MSG(pLine->m_posFirst == posFirst, "not the first line of a string");
    return pLine->m_nLineCount;
}

// Walks the list from the head. A negative index or one past the end gives null, which callers
// must check.
POSITION CUIControlTextArea::GetLinePosition(int32_t nIndex)
{
    if (m_pLines == nullptr || nIndex < 0)
        return nullptr;
    return m_pLines->FindIndex(nIndex);
}

POSITION CUIControlTextArea::GetStringOfLine(int32_t nIndex)
{
    const POSITION pos = GetLinePosition(nIndex);
    DK_ASSERT(pos != nullptr);
    return pos != nullptr ? m_pLines->GetAt(pos)->m_posFirst : nullptr;
}

// Leaves sText as it was when the index is out of range.
void CUIControlTextArea::GetLineText(int32_t nIndex, CString& sText)
{
    const POSITION pos = GetLinePosition(nIndex);
    DK_ASSERT(pos != nullptr);
    if (pos != nullptr)
        sText = m_pLines->GetAt(pos)->m_sText;
}

// The reverse of GetLinePosition, also by a walk from the head. 0xFFFF means that the position is
// not in the list.
uint16_t CUIControlTextArea::GetLineIndex(POSITION posWanted)
{
    if (m_pLines == nullptr)
        return 0xFFFF;
    uint16_t nIndex = 0;
    for (POSITION pos = m_pLines->GetHeadPosition(); pos != nullptr; ++nIndex) {
        if (pos == posWanted)
            return nIndex;
        m_pLines->GetNext(pos);
    }
    return 0xFFFF;
}

// Finds the n-th string, counted from 0, by counting lines that refer to themselves. For strings
// of 3, 1 and 2 lines, n = 2 gives the line at index 4.
POSITION CUIControlTextArea::GetStringPosition(int32_t n)
{
    if (m_pLines == nullptr || n < 0)
        return nullptr;
    int32_t k = 0;
    for (POSITION pos = m_pLines->GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on, so the current position is kept for the comparison.
        const POSITION posThis = pos;
        const CUITextAreaLine* pLine = m_pLines->GetNext(pos);
        if (pLine->m_posFirst == posThis) {
            if (k == n)
                return posThis;
            ++k;
        }
    }
    return nullptr;
}

BOOL CUIControlTextArea::GetString(int32_t n, CString& sLabel, CString& sText)
{
    // Emptied first, so a failed call does not leave old text behind.
    sLabel.Empty();
    sText.Empty();
    const POSITION posFirst = GetStringPosition(n);
    if (posFirst == nullptr)
        return FALSE;
    sLabel = m_pLines->GetAt(posFirst)->m_sLabel;
    // Rebuilds the text from its display lines. Wrapped lines bring their own spaces, but a line
    // feed in the given text leaves no separator.
    ForEachStringLine(posFirst, [&](const CUITextAreaLine& line) { sText += line.m_sText; });
    return TRUE;
}

BOOL CUIControlTextArea::GetStringColor(int32_t n, COLORREF& rgb)
{
    const POSITION posFirst = GetStringPosition(n);
    if (posFirst == nullptr) {
        rgb = kWhite;
        return FALSE;
    }
    // This is the first line's current colour, so a highlighted string reports the highlight
    // colour.
    rgb = m_pLines->GetAt(posFirst)->m_rgbText;
    return TRUE;
}

// The label colour passed here has no visible effect while the label is empty, but it is stored
// with the lines and applies if SetStringLabel adds one later.
POSITION CUIControlTextArea::AppendString(const CString& sText, COLORREF rgbText, int32_t nData, BOOL bScrollTo)
{
    return AddString(CString(), sText, m_rgbLabel, rgbText, nData, bScrollTo);
}
