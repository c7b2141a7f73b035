// The projectile factory: a configured projectile for a projectile type.
#include "projectile/CProjectile.h"

namespace projectilefactory {

constexpr uint16_t kLastTypeIndex = 288;    // types 1..289

} // namespace projectilefactory

// Least body: an instant projectile that knows its type; the classes, their
// settings, selectors and sounds come with the factory's rows. A type
// outside 1..289 gives none.
CProjectile* CProjectile::CreateProjectile(uint16_t type, CGameObject* /*source*/, int16_t /*value*/,
                                           CSpell* /*spell*/)
{
    const uint16_t nIndex = static_cast<uint16_t>(type - 1);
    if (nIndex > projectilefactory::kLastTypeIndex)
        return nullptr;
    CProjectile* pProjectile = new CProjectileInstant;
    pProjectile->m_projectileIndex = nIndex;
    return pProjectile;
}
