// The cell animations shown at a target: the burst, the strike, the
// dimension door and the casting glow.
#include "projectile/CProjectile.h"

#include "game/CGameObjectRegistry.h"

namespace projectileplacing {

// Registers the projectile and adds it to the area's sorted list at the
// point; false when there is no area or the registry refuses it.
bool Enter(CProjectile& projectile, CGameArea* area, const POINT& point, int32_t height)
{
    if (area == nullptr || g_pObjectRegistry == nullptr)
        return false;
    int32_t nId = -1;
    if (g_pObjectRegistry->Add(&nId, &projectile, INFINITE) != CGameObjectRegistry::kDone)
        return false;
    projectile.m_id = nId;
    projectile.m_area = area;
    projectile.m_destination = point;
    projectile.AddToArea(area, point, height, CGameObject::LIST_SORTED);
    return true;
}

// The common Fire of the visuals below: it plays where it is fired; the
// caller gives it up, so one that cannot enter the area is deleted.
bool FireInPlace(CProjectile& projectile, CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                 int32_t height)
{
    projectile.m_sourceId = sourceId;
    projectile.m_targetId = targetId;
    if (!Enter(projectile, area, POINT{x, y}, height)) {
        delete &projectile;
        return false;
    }
    return true;
}

} // namespace projectileplacing

CProjectileBurst::CProjectileBurst(const CResourceName& cell, const CResourceName& sound, const CResourceName& bitmap,
                                   uint32_t drawFlags, int32_t blendValue)
    : CProjectileCell(cell), m_cell(cell), m_bitmap(bitmap)
{
    m_useGlowBitmap = bitmap.IsEmpty() ? 0 : 1;
    SetFireSound(sound);
    m_drawFlags = drawFlags;
    m_blendValue = blendValue;
}

bool CProjectileBurst::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                            int32_t height, int16_t /*extra*/)
{
    return projectileplacing::FireInPlace(*this, area, sourceId, targetId, x, y, height);
}

CProjectileStrike::CProjectileStrike(const CResourceName& cell, const CResourceName& sound, uint8_t colour,
                                     int32_t blendFlag, int32_t randomFrameFlag, uint16_t life)
    : CProjectileCell(cell), m_cell(cell), m_blendFlag(blendFlag), m_randomFrameFlag(randomFrameFlag), m_life(life)
{
    if (colour != NO_COLOUR)
        SetCellColour(0, colour);
    SetFireSound(sound);
}

bool CProjectileStrike::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t height, int16_t /*extra*/)
{
    return projectileplacing::FireInPlace(*this, area, sourceId, targetId, x, y, height);
}

CProjectileDimensionDoor::CProjectileDimensionDoor(const CResourceName& baseName, const CResourceName& sound,
                                                   const CResourceName& bitmap, uint32_t drawFlags,
                                                   int32_t blendValue)
    : CProjectileCell(baseName), m_baseName(baseName), m_cell(baseName), m_bitmap(bitmap)
{
    m_cell.Append("2");
    m_useGlowBitmap = bitmap.IsEmpty() ? 0 : 1;
    SetFireSound(sound);
    m_drawFlags = drawFlags;
    m_blendValue = blendValue;
}

bool CProjectileDimensionDoor::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                    int32_t height, int16_t /*extra*/)
{
    return projectileplacing::FireInPlace(*this, area, sourceId, targetId, x, y, height);
}

CProjectileCastingGlow::CProjectileCastingGlow(const CResourceName& cell, const CResourceName& sound,
                                               const CResourceName& bitmap, uint32_t drawFlags, uint8_t duration,
                                               int32_t blendValue, uint8_t startDelay)
    : CProjectileCell(cell), m_cell(cell), m_bitmap(bitmap), m_duration(duration), m_loopCounter(duration),
      m_startDelay(startDelay)
{
    m_useGlowBitmap = bitmap.IsEmpty() ? 0 : 1;
    SetFireSound(sound);
    m_drawFlags = drawFlags;
    m_blendValue = blendValue;
    SetLaunchFromHeight(1);
}

bool CProjectileCastingGlow::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                  int32_t height, int16_t /*extra*/)
{
    return projectileplacing::FireInPlace(*this, area, sourceId, targetId, x, y, height);
}
