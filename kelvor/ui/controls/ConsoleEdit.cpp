// The world screen's two test panels: the console edit field (panel 1234)
// with its ten-line history in section "Lua Edit" of the settings file, and
// the area-travel panel (panel 5678).
#include "ui/controls/UIControlButtons.h"

#include "app/CKelvorDravek.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CDebugConsole.h"

namespace {

constexpr const char* kHistorySection = "Lua Edit";
constexpr uint16_t kAreaResourceType = 1010;

} // namespace

// ---- Console edit --------------------------------------------------------------------------------

CUIControlConsoleEdit::CUIControlConsoleEdit(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextEntry(pPanel, pRecord, TRUE), m_nObjectMode(0), m_nObjectId(-1)
{
    m_nHistorySize = kHistoryLines;
    // Each line is read into 128 bytes: a longer one comes back cut to 127.
    LoadHistory(kHistorySection);
    if (!m_sHistory[0].IsEmpty())
        SetText(m_sHistory[0]);
}

void CUIControlConsoleEdit::OnTextEntered(CString sText)
{
    // All ten keys are written, also after an empty line.
    SaveHistory(kHistorySection);
    ExecuteConsoleLine(sText);
}

// ---- Travel --------------------------------------------------------------------------------------

CUIControlButtonTravel::CUIControlButtonTravel(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

CString CUIControlButtonTravel::NormalizeField(const CString& sText, BOOL bAreaName)
{
    CString sResult = sText;
    sResult.TrimRight();
    sResult.TrimLeft();
    sResult.MakeUpper();
    if (bAreaName && sResult.Left(2) != "AR")
        sResult = "AR" + sResult;
    return sResult;
}

void CUIControlButtonTravel::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CUIControlTextEntry* pArea = dynamic_cast<CUIControlTextEntry*>(m_pPanel->GetControl(0));
    CUIControlTextEntry* pPoint = dynamic_cast<CUIControlTextEntry*>(m_pPanel->GetControl(1));
    if (pArea == nullptr || pPoint == nullptr)
        return;
    const CString sArea = NormalizeField(pArea->GetText(), TRUE);
    const CString sPoint = NormalizeField(pPoint->GetText(), FALSE);
    pArea->SetText(sArea);
    pPoint->SetText(sPoint);
    if (g_pKelvorDravek == nullptr || g_pKelvorDravek->m_pScreenWorld == nullptr)
        return;
    if (g_pKelvorDravek->m_dimm.GetResourceLocator(CResourceName(sArea), kAreaResourceType) == 0xFFFFFFFFu)
        return;
    g_pKelvorDravek->m_pScreenWorld->MovePartyToArea(sArea, sPoint);
}

CUIControlButtonInert::CUIControlButtonInert(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}
