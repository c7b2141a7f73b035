// The world screen's dialogue text area (panel 7, control 1): new text
// always pages in from where the old text ended, and highlighting and
// clicks count only while the world screen is in its dialogue-panel mode.
#include "ui/controls/UIControlButtons.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <algorithm>

namespace {

BOOL InDialogPanelMode()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pScreenWorld != nullptr &&
           g_pKelvorDravek->m_pScreenWorld->m_dialogPanelMode != 0;
}

} // namespace

CUIControlDialogTextArea::CUIControlDialogTextArea(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextArea(pPanel, pRecord, 1)
{
}

void CUIControlDialogTextArea::SetHighlight(POSITION posFirst)
{
    if (InDialogPanelMode())
        CUIControlTextArea::SetHighlight(posFirst);
}

void CUIControlDialogTextArea::ClearHighlight()
{
    if (InDialogPanelMode())
        CUIControlTextArea::ClearHighlight();
}

void CUIControlDialogTextArea::OnStringClicked(int32_t nData)
{
    if (InDialogPanelMode())
        g_pKelvorDravek->m_pScreenWorld->m_chosenResponse = nData;
}

POSITION CUIControlDialogTextArea::AddString(const CString& sLabel, const CString& sText, COLORREF rgbLabel,
                                             COLORREF rgbText, int32_t nData, BOOL bScrollTo)
{
    DK_ASSERT(m_pLines != nullptr);
    if (m_pLines == nullptr)
        return nullptr;
    POSITION posFirst = nullptr;
    {
        CSingleLock lock(&m_listLock, TRUE);
        if (m_nStringCount >= static_cast<int32_t>(m_nMaxStrings) && !m_pLines->IsEmpty())
            RemoveString(m_pLines->GetHeadPosition());
        const int32_t nOldCount = m_pLines->GetCount();
        const int32_t n = AppendStringLines(sLabel, sText, rgbLabel, rgbText, nData, posFirst);
        const int32_t nCount = m_pLines->GetCount();
        m_nScrollDownLines = 0;
        if (bScrollTo || nOldCount == 0) {
            m_posTopLine = posFirst;
            m_nTopLineIndex = static_cast<int16_t>(nCount - n);
            UpdateScrollBar();
        } else {
            // Always from the end of the old text, even while the knob is
            // dragged and even when the new text fits.
            m_nTopLineIndex = static_cast<int16_t>(std::max<int32_t>(0, nOldCount - m_nVisibleLines));
            UpdateScrollBar();
            m_posTopLine = GetLinePosition(m_nTopLineIndex);
            m_nScrollDownLines = static_cast<BYTE>(std::min<int32_t>(m_nVisibleLines, n));
        }
        ++m_nStringCount;
        m_nPixelOffset = 0;
        m_nScrollUpLines = 0;
    }
    if (m_pPanel != nullptr) {
        const RECT r{m_nX, m_nY, m_nX + m_nLastColumn, m_nY + m_nLastRow};
        m_pPanel->InvalidateRect(&r);
    }
    Invalidate();
    return posFirst;
}
