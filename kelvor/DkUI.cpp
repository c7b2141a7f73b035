/*
 * Builds interface panels from binary layout records and keeps them in a manager's list. The
 * manager owns its panels and each panel its controls, so both lists must hold heap objects, which
 * the destructors delete.
 */
#include "DkUI.h"
#include "util/ByteOrder.h"

#include <cstring>

CUILayoutPanel::CUILayoutPanel(CUIManager* pManager, const uint8_t* pRecord)
    : m_pManager(pManager), m_nID(0), m_ptOrigin{0, 0}, m_nWidth(0), m_nHeight(0), m_wBackgroundFlag(0),
      m_szMosaic{}, m_bNeedsRedraw(FALSE)
{
    // Without a record the panel keeps its zeroed fields.
    if (pRecord == nullptr)
        return;
    m_nID = platform::ReadLE32(pRecord);
    // Origins are signed, so bytes FF FF give -1; width and height stay unsigned.
    m_ptOrigin.x = static_cast<int16_t>(platform::ReadLE16(pRecord + 4));
    m_ptOrigin.y = static_cast<int16_t>(platform::ReadLE16(pRecord + 6));
    m_nWidth = platform::ReadLE16(pRecord + 8);
    m_nHeight = platform::ReadLE16(pRecord + 10);
    m_wBackgroundFlag = platform::ReadLE16(pRecord + 12);
    // These 8 bytes end at offset 22, the least a record must supply. A full-length name brings no
    // terminator, so one is added.
    std::memcpy(m_szMosaic, pRecord + 14, 8);
    m_szMosaic[8] = '\0';
}

CUILayoutPanel::~CUILayoutPanel()
{
    POSITION pos = m_lControls.GetHeadPosition();
    while (pos != nullptr)
        delete static_cast<CObject*>(m_lControls.GetNext(pos));
    m_lControls.RemoveAll();
}

void CUILayoutPanel::AddControl(CObject* pControl)
{
    if (pControl != nullptr)
        m_lControls.AddTail(pControl);
}

CUIManager::CUIManager() : m_bLoaded(FALSE), m_bEnabled(FALSE) {}

CUIManager::~CUIManager()
{
    POSITION pos = m_lPanels.GetHeadPosition();
    // GetNext moves pos on before the panel is deleted.
    while (pos != nullptr)
        delete static_cast<CUILayoutPanel*>(m_lPanels.GetNext(pos));
    m_lPanels.RemoveAll();
}

void CUIManager::InvalidateAll()
{
    if (!m_bLoaded || !m_bEnabled)
        return;
    POSITION pos = m_lPanels.GetHeadPosition();
    while (pos != nullptr)
        static_cast<CUILayoutPanel*>(m_lPanels.GetNext(pos))->m_bNeedsRedraw = TRUE;
}

void CUIManager::AddPanel(CUILayoutPanel* pPanel)
{
    if (pPanel != nullptr)
        m_lPanels.AddTail(pPanel);
}
