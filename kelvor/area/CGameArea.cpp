#include "area/CGameArea.h"

#include "creature/CFloatMessage.h"

// ---------------------------------------------------------------------------
// CGameArea

CGameArea::CGameArea(uint8_t nAreaSlot)
{
    areaSlot = nAreaSlot;
    viewport.area = this;
}

CGameArea::~CGameArea()
{
    // Stands in until the area load and unload are built: before then no area
    // is ever loaded and no spawn list is made, so there is nothing to unload
    // or delete; the members destroy themselves. The floating texts are
    // the area's own.
    while (!floatingTexts.IsEmpty())
        delete floatingTexts.RemoveHead();
}

// Least body: merge mode 0 appends; the merging modes come with the area's
// floating-text code.
BOOL CGameArea::AddFloatingText(CFloatMessage* pText, BOOL /*merge*/)
{
    floatingTexts.AddTail(pText);
    return TRUE;
}

// Least bodies until the area's time of day is built: they only record what
// the clock gave.
void CGameArea::SetDay()
{
    ++dayCount;
}

void CGameArea::SetNight()
{
    ++nightCount;
}

void CGameArea::OnDawn()
{
    ++preDawnNoticeCount;
}

void CGameArea::OnDusk()
{
    ++preDuskNoticeCount;
}

void CGameArea::SetDawnLevel(uint8_t level, BOOL /*flag*/)
{
    lastDawnLevel = level;
}

void CGameArea::SetDuskLevel(uint8_t level, BOOL /*flag*/)
{
    lastDuskLevel = level;
}
