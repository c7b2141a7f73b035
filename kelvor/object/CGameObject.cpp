#include "object/CGameObject.h"

// Least bodies until the game objects' own work lands: the registry deletes
// objects through the virtual destructor, and the other operations keep the
// object's place and do nothing else.

CGameObject::~CGameObject() = default;

void CGameObject::AddToArea(CGameArea* area, const POINT& point, int32_t z, uint8_t listType)
{
    m_pArea = area;
    m_pos = point;
    m_height = z;
    m_listType = listType;
}

BOOL CGameObject::SkipTime(int32_t /*ticks*/)
{
    return TRUE;
}

void CGameObject::OnClicked(const POINT& /*point*/) {}

void CGameObject::OnClickedThrough(const POINT& /*point*/) {}

void CGameObject::RemoveFromArea()
{
    m_pArea = nullptr;
}

BOOL CGameObject::IsUpdateDue(BOOL /*clockRunning*/, uint32_t /*tickCounter*/)
{
    return TRUE;
}

void CGameObject::SetCursor(int32_t /*areaUpdateCount*/) {}
