// The area burst: a cell projectile that turns into a stationary burst
// firing child projectiles at what stands in its radius.
#include "projectile/CProjectile.h"

#include "video/DkVidImage.h"

// Least bodies: it behaves as a plain cell projectile.
CProjectileCellGroup::CProjectileCellGroup(const CResourceName& cell) : CProjectileCell(cell)
{
    m_parentId = -1;
    m_litByArea = 0;
}

CProjectileCellGroup::~CProjectileCellGroup()
{
    delete m_pExplosionCell;
    delete m_pSecondExplosionCell;
}

void CProjectileCellGroup::Update()
{
    CProjectileCell::Update();
}

void CProjectileCellGroup::Render(CGameArea* area, CDisplayMode* mode, int32_t surface)
{
    CProjectileCell::Render(area, mode, surface);
}

bool CProjectileCellGroup::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                int32_t height, int16_t extra)
{
    return CProjectileCell::Fire(area, sourceId, targetId, x, y, height, extra);
}

void CProjectileCellGroup::OnArrival()
{
    CProjectileCell::OnArrival();
}

bool CProjectileCellGroup::Burst(bool /*newcomersOnly*/)
{
    return false;
}

void CProjectileCellGroup::SetExplosionCell(const CResourceName& name)
{
    m_explosionCellFlag = name.IsEmpty() ? 0 : 1;
}

void CProjectileCellGroup::SetSecondExplosionCell(const CResourceName& name)
{
    m_secondExplosionCellFlag = name.IsEmpty() ? 0 : 1;
}

void CProjectileCellGroup::FireColourBurst() {}
