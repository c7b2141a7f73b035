// The projectile factory's rows and the rules they share.
//
// CProjectile::CreateProjectile dispatches on the projectile type through one
// table of 289 row functions (index type - 1). The rows are written in three
// files, each holding a table of its own: the area-burst rows, the recursive
// rows and the frame in ProjectileFactory.cpp, the rows of the projectile
// classes in FactoryRowsProjectiles.cpp, the rows of the spell visual
// sequences in FactoryRowsSequences.cpp. The dispatch merges the three tables
// into the one array on first use; a type claimed by two tables is a
// programmer's error (asserted). Adding a row means adding an entry to the
// table of its file, nothing else.
//
// A row only builds and configures: the dispatch writes the projectile index
// afterwards (so a row that recurses through CreateProjectile has the inner
// index overwritten by its own). A type no table claims builds the plain
// instant projectile, except the types without a class, which build nothing.
#pragma once

#include <cstdint>
#include <span>

class CGameObject;
class CProjectile;
class CSpell;

namespace projectilefactory {

// Builds and configures the projectile of `type` (one of the row's run);
// null when there is none. Owned by the caller.
using RowFunction = CProjectile* (*)(uint16_t type, CGameObject* source, int16_t value, CSpell* spell);

// The run of types first..last (inclusive, 1..289) built by `make`.
struct Row {
    uint16_t first;
    uint16_t last;
    RowFunction make;
};

// The tables of the three files of rows.
std::span<const Row> BaseClassRows();        // ProjectileFactory.cpp
std::span<const Row> ProjectileClassRows();  // FactoryRowsProjectiles.cpp
std::span<const Row> SequenceRows();         // FactoryRowsSequences.cpp

// Selector rules computed from the source's own selector EA. Without a
// source, A, B and C leave the include selector as it is (the all-zero one
// of a new projectile); D gives the all-zero selector and E gives EA 31.
// A: the source's opponents by the 199/200 split (EA 200 for a source of
//    EA <= 199, else EA 199).
void ApplyOpponentRule(CProjectile& projectile, CGameObject* source);
// B: the source's own side by the 30/31 split (EA 30 for EA <= 30, else 31).
void ApplyOwnSideRule(CProjectile& projectile, CGameObject* source);
// C: the source's opponents by the 30/31 split (EA 31 for EA <= 30, else 30).
void ApplyOtherSideRule(CProjectile& projectile, CGameObject* source);
// D: a creature source's enemy selector, else the all-zero selector.
void ApplyEnemySelectorRule(CProjectile& projectile, CGameObject* source);
// E: EA byte 30 or 31 by the source's side, on the all-zero selector.
void ApplyOwnSideEaRule(CProjectile& projectile, CGameObject* source);

} // namespace projectilefactory
