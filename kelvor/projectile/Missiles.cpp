// The cell missiles: arrows, thrown weapons and spell missiles that fly as
// plain cell projectiles, and the explosion that plays once where it is
// placed.
#include "projectile/CProjectile.h"

#include "game/CGameObjectRegistry.h"

CProjectileBoom::CProjectileBoom()
    : CProjectileCell(CResourceName("SPBOOM"))
{
    SetCellColour(0, DEFAULT_COLOUR);
    SetDirectionCount(1);
}

void CProjectileBoom::PlaceAt(CGameArea* area, int32_t x, int32_t y)
{
    m_area = area;
    m_pos = {x, y};
    int32_t nId = -1;
    // No area to play in: nobody else would ever end it.
    if (area == nullptr || g_pObjectRegistry == nullptr || g_pObjectRegistry->Add(&nId, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return;
    }
    m_id = nId;
    AddToArea(area, POINT{x, y}, 0, CGameObject::LIST_SORTED);
    PlaySound(m_fireSound, m_fireSoundLooping, 0);
}

void CProjectileBoom::Update() {}

// Least bodies: each missile is a plain cell projectile of its cell.
CProjectileArrow::CProjectileArrow() : CProjectileCell(CResourceName("ARARROW")) {}
CProjectileAxe::CProjectileAxe() : CProjectileCell(CResourceName("AXE")) {}
CProjectileBolt::CProjectileBolt() : CProjectileCell(CResourceName("BOLT")) {}
CProjectileMagicStone::CProjectileMagicStone() : CProjectileCell(CResourceName("MAGICSTN")) {}
CProjectileDagger::CProjectileDagger() : CProjectileCell(CResourceName("DAGGER")) {}
CProjectileDart::CProjectileDart() : CProjectileCell(CResourceName("DART")) {}
CProjectileSpear::CProjectileSpear() : CProjectileCell(CResourceName("SPEAR")) {}
CProjectileAcidBlob::CProjectileAcidBlob() : CProjectileCell(CResourceName("ACIDBLOB")) {}
CProjectileHiddenCell::CProjectileHiddenCell() : CProjectileCell(CResourceName("SPFIREBL")) {}
CProjectileTranslucentCell::CProjectileTranslucentCell(const CResourceName& cell) : CProjectileCell(cell) {}
CProjectileMagicMissile::CProjectileMagicMissile(int16_t /*colourOption*/) : CProjectileCell(CResourceName("SPMAGMIS"))
{
}
CProjectileChromaticOrb::CProjectileChromaticOrb() : CProjectileCell(CResourceName("SPCHRORB")) {}
