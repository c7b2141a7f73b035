// The projectile factory's rows of the spell visual sequences. Until a type
// has its row here, the factory builds it as the plain instant projectile
// (see ProjectileFactory.h).
#include "projectile/ProjectileFactory.h"

std::span<const projectilefactory::Row> projectilefactory::SequenceRows()
{
    return {};
}
