// The projectile factory's rows of the projectile classes (the missiles,
// strikes, bursts, cones, fans, volleys and the placed visuals). Until a
// type has its row here, the factory builds it as the plain instant
// projectile (see ProjectileFactory.h).
#include "projectile/ProjectileFactory.h"

#include <vector>

namespace factoryrowsprojectiles {

using projectilefactory::Row;

// ---- Rows of types 1 to 144 ----------------------------------------------------------
std::vector<Row> LowRows()
{
    return {};
}
// (end of rows 1 to 144)

// ---- Rows of types 145 to 289 --------------------------------------------------------
std::vector<Row> HighRows()
{
    return {};
}
// (end of rows 145 to 289)

} // namespace factoryrowsprojectiles

std::span<const projectilefactory::Row> projectilefactory::ProjectileClassRows()
{
    static const std::vector<Row> rows = [] {
        std::vector<Row> all = factoryrowsprojectiles::LowRows();
        const std::vector<Row> high = factoryrowsprojectiles::HighRows();
        all.insert(all.end(), high.begin(), high.end());
        return all;
    }();
    return rows;
}
