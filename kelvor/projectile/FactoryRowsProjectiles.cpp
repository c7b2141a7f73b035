// The projectile factory's rows of the projectile classes (the missiles,
// strikes, bursts, cones, fans, volleys and the placed visuals). Until a
// type has its row here, the factory builds it as the plain instant
// projectile (see ProjectileFactory.h).
#include "projectile/ProjectileFactory.h"

std::span<const projectilefactory::Row> projectilefactory::ProjectileClassRows()
{
    return {};
}
