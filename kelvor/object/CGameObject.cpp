// The game object base. Least bodies: each does what the base slot does for
// an object outside any area (nothing, or the plain answer), so that the
// family links until the area objects complete them.
#include "object/CGameObject.h"

#include "area/CGameArea.h"

// Owns nothing beyond its members.
CGameObject::~CGameObject() = default;

// Records the area, point, height and list and queues the object for the
// area's list; the area applies the addition at its next list refresh.
void CGameObject::AddToArea(CGameArea* area, const POINT& point, int32_t z, uint8_t listType)
{
    m_pArea = area;
    m_pos = point;
    m_height = z;
    m_listType = listType;
    if (area != nullptr)
        area->AddObject(m_id, listType);
}

// Least body: nothing to advance.
BOOL CGameObject::SkipTime(int32_t /*ticks*/)
{
    return TRUE;
}

// Least body: a plain object does not react to clicks.
void CGameObject::OnClicked(const POINT& /*point*/) {}

void CGameObject::OnClickedThrough(const POINT& /*point*/) {}

// Queues the removal of the object's list entry and forgets the area. Least
// body as to the rest: the object's deletion comes with the area objects.
void CGameObject::RemoveFromArea()
{
    if (m_pArea != nullptr)
        m_pArea->RemoveObject(m_listPosition, m_listType, m_id);
    m_pArea = nullptr;
    m_listPosition = nullptr;
}

// Least body: due every tick.
BOOL CGameObject::IsUpdateDue(BOOL /*clockRunning*/, uint32_t /*tickCounter*/)
{
    return TRUE;
}

// Least body: a plain object keeps the pointer as it is.
void CGameObject::SetCursor(int32_t /*areaUpdateCount*/) {}
