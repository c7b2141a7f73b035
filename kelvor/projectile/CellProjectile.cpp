// The cell projectile: a cell animation seen in flight.
#include "projectile/CProjectile.h"

#include "video/DkVidImage.h"

// Least bodies until the cell projectiles fly: the cell images are not
// built, nothing moves or draws, and firing behaves as the base's.
CProjectileCell::CProjectileCell(const CResourceName& /*cell*/)
{
    m_speed = 10;
    m_drawFlags = 0x20000;
}

CProjectileCell::~CProjectileCell()
{
    delete m_pMainCell;
    delete m_pSecondCell;
}

void CProjectileCell::Update() {}

void CProjectileCell::Render(CGameArea* /*area*/, CDisplayMode* /*mode*/, int32_t /*surface*/) {}

bool CProjectileCell::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                           int32_t height, int16_t extra)
{
    return CProjectile::Fire(area, sourceId, targetId, x, y, height, extra);
}

void CProjectileCell::SetCellResource(const CResourceName& /*name*/) {}

// Least body: only the facing shown is remembered.
void CProjectileCell::UpdateCellSequence(CCellImage* /*image*/)
{
    m_shownFacing = m_facing;
}

void CProjectileCell::GetCellFrameRect(RECT* frame, POINT* centre, CCellImage* /*image*/)
{
    *frame = RECT{0, 0, 0, 0};
    *centre = POINT{0, 0};
}

void CProjectileCell::MoveTowards(int32_t /*x*/, int32_t /*y*/) {}

void CProjectileCell::ReplaceCell(const CResourceName& name)
{
    SetCellResource(name);
}

// Least body: the row is remembered for its range; a range outside the
// palette changes nothing.
void CProjectileCell::SetCellColour(int16_t range, int16_t colour)
{
    if (range >= 0 && range < RANGE_COUNT)
        m_rangeColours[range] = colour;
}

void CProjectileCell::SetGlowBitmap(const CString& /*name*/) {}

int32_t CProjectileCell::IsSourceReleased()
{
    return 1;
}
