/*
 * Records show, hide and draw calls under one lock; the last set-up call decides whether the draw
 * calls after it count.
 */
#include "cswitchcdstatus.h"

CSwitchCDStatus::CSwitchCDStatus() : m_bShown(FALSE), m_bDrawn(FALSE), m_bReactivate(0), m_nDisc(0), m_nDrawCount(0) {}

CSwitchCDStatus::~CSwitchCDStatus() = default;

void CSwitchCDStatus::Update(BYTE bShow, BYTE bDraw, int nDisc, const CString& sDrive, BYTE /*bFlag1*/,
                             BYTE /*bFlag2*/, int /*nIgnored*/)
{
    CSingleLock cLock(&m_lock, TRUE);
    if (bDraw) {
        // A draw while hidden leaves the last disc, drive and count untouched.
        if (!m_bShown)
            return;
        m_nDisc = nDisc;
        m_sDrive = sDrive;
        ++m_nDrawCount;
        m_bDrawn = TRUE;
        return;
    }
    if (bShow) {
        m_bShown = TRUE;
    } else {
        m_bShown = FALSE;
        m_bReactivate.store(0);
    }
    m_bDrawn = FALSE;
}
