// The text area's scrolling: the line-by-line animation run from the hover
// update, the line, page and position commands, the exchange with the bound
// scroll bar, and the stop marks that pause the animation at a line and
// switch a continue control on (see TextArea.h).
//
// All of this runs on the game tick without the list lock; Render reads the
// top line and the pixel offset under the lock on the main thread.
#include "ui/controls/TextArea.h"

#include "area/CGameArea.h"
#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "ui/controls/Scroller.h"

#include <algorithm>
#include <cstdint>

namespace {

// The list stores pointers, so a mark's index travels inside the pointer value itself. The slots
// refer to no memory, which is why taking a mark out or clearing the list frees nothing.
void* MarkToSlot(int32_t nIndex) { return reinterpret_cast<void*>(static_cast<intptr_t>(nIndex)); }
int32_t MarkFromSlot(void* p) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(p)); }

} // namespace

// With no game or no visible area the answer is FALSE, so a missing area does not hold up the
// scrolling.
BOOL CUIControlTextArea::InScreenFade()
{
    if (g_pKelvorDravek == nullptr || g_pKelvorDravek->m_pVtxGame == nullptr)
        return FALSE;
    CGameArea* pArea = g_pKelvorDravek->m_pVtxGame->GetVisibleArea();
    if (pArea == nullptr)
        return FALSE;
    return pArea->fadeOutActive.load() != 0 || pArea->fadedToBlack.load() != 0 || pArea->fadeInActive.load() != 0;
}

// ---- Hover update: one animation step ----------------------------------------------------------

void CUIControlTextArea::UpdateTooltip(BOOL bOver)
{
    CUIControl::UpdateTooltip(bOver);
    if (!m_bActive || InScreenFade())
        return;

    if (m_posHighlighted != nullptr && !bOver)
        ClearHighlight();

    // While the view stands here, pending scroll requests are neither run nor cleared; they go on
    // once the current mark no longer equals the top line index. The value -1 for "no mark"
    // matches no line index.
    if (m_nTopLineIndex == m_nCurrentMark) {
        // The view stands at a mark: switch the continue control on, once.
        if (m_pContinueControl == nullptr) {
            CUIControl* pControl = nullptr;
            if (m_nContinueControlId != -1 && m_pPanel != nullptr)
                pControl = m_pPanel->GetControl(static_cast<uint32_t>(m_nContinueControlId));
            if (pControl == nullptr) {
                // With no control to continue with, the view would stay at the mark. Dropping the
                // current and queued marks lets the next update animate again.
                ClearMarks();
            } else {
                m_pContinueControl = pControl;
                pControl->SetActive(1);
                ClearHighlight();
            }
        }
        return;
    }

    // Reached when the view is no longer at the current mark. The control's own rectangle goes to
    // the panel so that its picture is redrawn without it.
    if (m_pContinueControl != nullptr) {
        m_pContinueControl->SetActive(0);
        if (m_pPanel != nullptr) {
            const CUIControl* p = m_pContinueControl;
            const RECT r{p->m_nX, p->m_nY, p->m_nX + p->m_nLastColumn, p->m_nY + p->m_nLastRow};
            m_pPanel->InvalidateRect(&r);
        }
        m_pContinueControl = nullptr;
    }
    if (m_nCurrentMark < 0)
        NextMark();

    const int32_t nCount = GetLineCount();
    const int16_t nPitch = m_nLinePitch;
    bool bStepped = false;

    // Downward requests win over upward ones. The offset runs from 0 towards -pitch, then the top
    // line advances: with a pitch of 12 it goes 0, -4, -8, -12, and the next line takes over at
    // offset 0.
    if (m_nScrollDownLines > 0 || m_bContinuousDown) {
        bStepped = true;
        // The last allowed top index is the line count less the visible lines: 30 lines with 10
        // visible stop at 20. There both kinds of downward request are dropped.
        if (m_nTopLineIndex < nCount - m_nVisibleLines && m_posTopLine != nullptr) {
            auto advance = [&]() {
                POSITION pos = m_posTopLine;
                // GetNext moves pos on to the following line, so null means the top line was the
                // tail; line and index then stay as they are, in step with each other.
                m_pLines->GetNext(pos);
                if (pos == nullptr)
                    return;
                m_posTopLine = pos;
                ++m_nTopLineIndex;
                UpdateScrollBar();
            };
            if (m_nPixelOffset < -nPitch) {
                m_nPixelOffset = 0;
                advance();
            } else {
                m_nPixelOffset -= kScrollStep;
                if (m_nPixelOffset <= -nPitch) {
                    if (m_nScrollDownLines > 0) {
                        --m_nScrollDownLines;
                        advance();
                        // Tested after the advance, so it sees the new top line. Continuous
                        // scrolling keeps the remainder for an even speed: with a pitch of 10, -12
                        // becomes -2. At the last view the offset is set to 0 instead.
                        if (m_bContinuousDown && m_nTopLineIndex < nCount - m_nVisibleLines)
                            m_nPixelOffset += nPitch;
                        else
                            m_nPixelOffset = 0;
                    } else {
                        // Only the continuous request: wait on the line
                        // boundary for the next request.
                        m_nPixelOffset = static_cast<int16_t>(-nPitch);
                    }
                }
            }
            InvalidateOwnRect();
            Invalidate();
        } else {
            m_nScrollDownLines = 0;
            m_bContinuousDown = 0;
        }
    } else if (m_nScrollUpLines > 0 || m_bContinuousUp) {
        bStepped = true;
        const POSITION posHead = m_pLines != nullptr ? m_pLines->GetHeadPosition() : nullptr;
        // Upward the order is reversed: the previous line becomes the top line first, at offset
        // -pitch, and then slides in. With a pitch of 12 the offset goes -12, -8, -4, 0, and a
        // requested line counts as done on reaching 0.
        if (m_posTopLine != nullptr && m_posTopLine != posHead) {
            auto retreat = [&]() {
                POSITION pos = m_posTopLine;
                m_pLines->GetPrev(pos);
                if (pos == nullptr)
                    return;
                m_posTopLine = pos;
                --m_nTopLineIndex;
                UpdateScrollBar();
            };
            if (m_nPixelOffset >= 0) {
                m_nPixelOffset = static_cast<int16_t>(-nPitch);
                retreat();
            } else {
                m_nPixelOffset += kScrollStep;
                if (m_nPixelOffset >= 0) {
                    if (m_nScrollUpLines > 0)
                        --m_nScrollUpLines;
                    if (m_nScrollUpLines > 0 || m_bContinuousUp) {
                        m_nPixelOffset -= nPitch;
                        retreat();
                    } else {
                        m_nPixelOffset = 0;
                    }
                }
            }
            InvalidateOwnRect();
            Invalidate();
        } else if (m_nPixelOffset >= 0) {
            m_nScrollUpLines = 0;
            m_bContinuousUp = 0;
        } else {
            // The head becomes the top line when its slide begins, so it can still be partly
            // hidden here. The offset has to reach 0 before the branch above drops the requests.
            m_nPixelOffset = static_cast<int16_t>(std::min<int32_t>(0, m_nPixelOffset + kScrollStep));
            InvalidateOwnRect();
            Invalidate();
        }
    }

    if (bStepped && bOver && g_pDravek != nullptr && m_pPanel != nullptr) {
        // The highlight follows the moving text.
        g_pDravek->m_mousePositionLock.Lock();
        // The position is copied and the lock released before OnMouseMove runs. Subtracting the
        // panel's origin gives the panel-relative point that the line lookup works with.
        const LONG mx = g_pDravek->m_mouseX;
        const LONG my = g_pDravek->m_mouseY;
        g_pDravek->m_mousePositionLock.Unlock();
        OnMouseMove(mx - m_pPanel->m_nX, my - m_pPanel->m_nY);
        InvalidateOwnRect();
        Invalidate();
    }
}

// ---- Line commands -------------------------------------------------------------------------------

void CUIControlTextArea::ScrollDownLine()
{
    m_nScrollUpLines = 0;
    if (m_nTopLineIndex < GetLineCount() - m_nVisibleLines) {
        // A further call while lines are still pending turns the request into continuous
        // scrolling, which lasts until StopContinuousDown or the last view ends it.
        if (m_nScrollDownLines > 0)
            m_bContinuousDown = 1;
        else
            m_nScrollDownLines = 1;
    }
}

void CUIControlTextArea::ScrollUpLine()
{
    m_nScrollDownLines = 0;
    const POSITION posHead = m_pLines != nullptr ? m_pLines->GetHeadPosition() : nullptr;
    // At the head with a nonzero offset the first line is still sliding in, so the request is
    // accepted in that case.
    if (m_posTopLine == posHead && m_nPixelOffset == 0)
        return;
    if (m_nScrollUpLines > 0)
        m_bContinuousUp = 1;
    else
        m_nScrollUpLines = 1;
}

// ---- Page and position commands ----------------------------------------------------------------

void CUIControlTextArea::MoveTopLine(int32_t nTop)
{
    if (nTop == m_nTopLineIndex)
        return;
    m_nTopLineIndex = static_cast<int16_t>(nTop);
    m_posTopLine = GetLinePosition(nTop);
    InvalidateOwnRect();
    Invalidate();
}

void CUIControlTextArea::PageDown()
{
    const int32_t nCount = GetLineCount();
    if (nCount > m_nVisibleLines) {
        const int32_t nTop =
            std::min<int32_t>(nCount - m_nVisibleLines, m_nTopLineIndex + m_nVisibleLines - 1);
        MoveTopLine(nTop);
    }
    UpdateScrollBar();
}

void CUIControlTextArea::PageUp()
{
    if (GetLineCount() > 0) {
        // The reverse of PageDown, limited at the head: with 10 visible, 14 goes back to 5 and 4
        // goes to 0.
        const int32_t nTop = std::max<int32_t>(0, m_nTopLineIndex - m_nVisibleLines + 1);
        MoveTopLine(nTop);
    }
    UpdateScrollBar();
}

void CUIControlTextArea::SetScrollPosition(int16_t nKnobPosition, int16_t nTravel)
{
    if (nTravel <= 0)
        return;
    const int32_t nRange = std::max<int32_t>(0, GetLineCount() - m_nVisibleLines);
    const int32_t nTop = static_cast<int32_t>(nKnobPosition) * nRange / nTravel;
    MoveTopLine(nTop);
}

void CUIControlTextArea::SetTopLine(POSITION pos)
{
    if (InScreenFade() || pos == nullptr)
        return;
    m_posTopLine = pos;
    // Only the position is known here, so the index is counted again from the head; this also
    // updates the scroll bar. Pending line requests are dropped below, or the animation would move
    // on from the new line.
    RecountTopLine();
    InvalidateOwnRect();
    Invalidate();
    m_nScrollDownLines = 0;
    m_nScrollUpLines = 0;
}

void CUIControlTextArea::ScrollToBottom()
{
    const int32_t nCount = GetLineCount();
    if (nCount > m_nVisibleLines)
        SetTopLine(GetLinePosition(nCount - m_nVisibleLines));
}

int16_t CUIControlTextArea::ScrollToIndex(int32_t nIndex)
{
    if (InScreenFade())
        return 0;
    const int16_t d = static_cast<int16_t>(nIndex - m_nTopLineIndex);
    // The requests are bytes: at most 255 lines at once.
    if (d < 0)
        m_nScrollUpLines = static_cast<BYTE>(std::min<int32_t>(255, -static_cast<int32_t>(d)));
    if (d > 0)
        m_nScrollDownLines = static_cast<BYTE>(std::min<int32_t>(255, d));
    return d;
}

int32_t CUIControlTextArea::ScrollToLine(POSITION pos)
{
    return ScrollToIndex(GetLineIndex(pos));
}

// ---- Bookkeeping ---------------------------------------------------------------------------------

void CUIControlTextArea::RecountTopLine()
{
    int32_t nIndex = 0;
    // Without a list or a top line the index becomes 0.
    if (m_pLines != nullptr && m_posTopLine != nullptr) {
        for (POSITION pos = m_pLines->GetHeadPosition(); pos != nullptr && pos != m_posTopLine; ++nIndex)
            m_pLines->GetNext(pos);
    }
    m_nTopLineIndex = static_cast<int16_t>(nIndex);
    UpdateScrollBar();
}

CUIControlScroller* CUIControlTextArea::GetScrollBar()
{
    if (m_nScrollBarId == -1 || m_pPanel == nullptr)
        return nullptr;
    // An id that belongs to another kind of control gives null, just like an unbound area.
    return dynamic_cast<CUIControlScroller*>(m_pPanel->GetControl(static_cast<uint32_t>(m_nScrollBarId)));
}

void CUIControlTextArea::UpdateScrollBar()
{
    CUIControlScroller* pScroller = GetScrollBar();
    if (pScroller != nullptr)
        pScroller->UpdateKnob(m_nTopLineIndex, static_cast<int16_t>(GetLineCount()), m_nVisibleLines);
}

BOOL CUIControlTextArea::IsScrollBarDragging()
{
    CUIControlScroller* pScroller = GetScrollBar();
    return pScroller != nullptr && pScroller->m_bDragging != 0;
}

// ---- Stop marks ----------------------------------------------------------------------------------

int16_t CUIControlTextArea::AddMark(int32_t nIndex)
{
    // The new mark waits in the queue until NextMark takes it. The return value is the current
    // mark, not the new one, and is -1 when there is none.
    m_lMarks.AddTail(MarkToSlot(nIndex));
    return static_cast<int16_t>(m_nCurrentMark);
}

int16_t CUIControlTextArea::NextMark()
{
    m_nCurrentMark = m_lMarks.IsEmpty() ? -1 : MarkFromSlot(m_lMarks.RemoveHead());
    return static_cast<int16_t>(m_nCurrentMark);
}

void CUIControlTextArea::ClearMarks()
{
    m_lMarks.RemoveAll();
    // With the current mark gone, the next hover update passes its mark test and switches off a
    // continue control that is still on.
    m_nCurrentMark = -1;
}
