// The cell missiles: arrows, thrown weapons and spell missiles that fly as
// plain cell projectiles, and the explosion that plays once where it is
// placed.
#include "projectile/CProjectile.h"

#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "video/DkVidImage.h"

namespace cellmissiles {

// How a missile looks and flies, beyond its cell and colour ranges.
struct Look {
    int32_t litByArea;
    bool groundGlow;          // the translucent glow under spell missiles
    int16_t directionCount;   // 0 keeps the cell projectile's
    int16_t speedTimes;       // the speed is scaled by speedTimes / speedPer
    int16_t speedPer;
    bool keepFireSound;
};

constexpr int32_t kGlowHalfWidth = 15;
constexpr int32_t kGlowHalfHeight = 11;
constexpr uint8_t kGlowLevel = 128;
constexpr uint32_t kMagicMissileDrawFlag = 8;
constexpr uint16_t kOrbGroundSequence = 1;
constexpr int16_t kMagicMissileColour = 33;
constexpr int16_t kSpellFireColour = 67;

// Every missile starts on the first sequence of its cell, before its colour
// ranges are applied.
void StartCell(CProjectileCell& missile)
{
    if (missile.m_pMainCell != nullptr)
        missile.m_pMainCell->SetSequence(0);
}

// The rest of a missile's construction, after its colour ranges.
void FinishLook(CProjectileCell& missile, const Look& look)
{
    missile.SetLitByArea(look.litByArea);
    missile.m_heightMapOffset = 0;
    missile.SetGroundGlow(look.groundGlow ? 1 : 0);
    if (look.groundGlow) {
        missile.m_glowHalfWidth = kGlowHalfWidth;
        missile.m_glowHalfHeight = kGlowHalfHeight;
        missile.m_glowLevel = kGlowLevel;
    }
    missile.m_secondCellFlag = 0;
    if (look.directionCount != 0)
        missile.SetDirectionCount(look.directionCount);
    if (!look.keepFireSound)
        missile.m_fireSound = CResourceName();
    // The speed stays a 16-bit value, scaled in integers.
    missile.m_speed = static_cast<int16_t>(missile.m_speed * look.speedTimes / look.speedPer);
    missile.m_parentId = -1;
}

constexpr Look kWeapon{1, false, 16, 1, 1, false};
constexpr Look kFastWeapon{1, false, 16, 3, 1, false};

} // namespace cellmissiles

CProjectileArrow::CProjectileArrow() : CProjectileCell(CResourceName("ARARROW"))
{
    cellmissiles::StartCell(*this);
    SetCellColour(5, 27);
    SetCellColour(4, 23);
    SetCellColour(2, 46);
    cellmissiles::FinishLook(*this, cellmissiles::kFastWeapon);
}

CProjectileAxe::CProjectileAxe() : CProjectileCell(CResourceName("AXE"))
{
    cellmissiles::StartCell(*this);
    cellmissiles::FinishLook(*this, cellmissiles::kWeapon);
}

CProjectileBolt::CProjectileBolt() : CProjectileCell(CResourceName("BOLT"))
{
    cellmissiles::StartCell(*this);
    cellmissiles::FinishLook(*this, cellmissiles::kFastWeapon);
}

CProjectileMagicStone::CProjectileMagicStone() : CProjectileCell(CResourceName("MAGICSTN"))
{
    cellmissiles::StartCell(*this);
    SetCellColour(0, 27);
    cellmissiles::FinishLook(*this, cellmissiles::Look{1, false, 1, 3, 1, false});
}

CProjectileDagger::CProjectileDagger() : CProjectileCell(CResourceName("DAGGER"))
{
    cellmissiles::StartCell(*this);
    SetCellColour(5, 27);
    SetCellColour(4, 30);
    cellmissiles::FinishLook(*this, cellmissiles::kWeapon);
}

CProjectileDart::CProjectileDart() : CProjectileCell(CResourceName("DART"))
{
    cellmissiles::StartCell(*this);
    cellmissiles::FinishLook(*this, cellmissiles::kWeapon);
}

CProjectileSpear::CProjectileSpear() : CProjectileCell(CResourceName("SPEAR"))
{
    cellmissiles::StartCell(*this);
    cellmissiles::FinishLook(*this, cellmissiles::kWeapon);
}

CProjectileAcidBlob::CProjectileAcidBlob() : CProjectileCell(CResourceName("ACIDBLOB"))
{
    cellmissiles::StartCell(*this);
    SetCellColour(0, 73);
    cellmissiles::FinishLook(*this, cellmissiles::kWeapon);
}

// Its maker may give it a sound to be heard by; only the picture goes.
CProjectileHiddenCell::CProjectileHiddenCell() : CProjectileCell(CResourceName("SPFIREBL"))
{
    cellmissiles::StartCell(*this);
    SetCellColour(0, cellmissiles::kSpellFireColour);
    cellmissiles::FinishLook(*this, cellmissiles::Look{m_litByArea, false, 16, 1, 1, true});
    SetVisible(0);
}

CProjectileTranslucentCell::CProjectileTranslucentCell(const CResourceName& cell) : CProjectileCell(cell)
{
    cellmissiles::StartCell(*this);
    SetCellColour(0, cellmissiles::kSpellFireColour);
    cellmissiles::FinishLook(*this, cellmissiles::Look{0, true, 16, 3, 1, false});
}

CProjectileMagicMissile::CProjectileMagicMissile(int16_t colourOption) : CProjectileCell(CResourceName("SPMAGMIS"))
{
    DK_ASSERT(colourOption == 0 || colourOption == 1);
    cellmissiles::StartCell(*this);
    if (colourOption == 1)
        SetCellColour(0, cellmissiles::kMagicMissileColour);
    cellmissiles::FinishLook(*this, cellmissiles::Look{0, true, 0, 2, 1, false});
    m_drawFlags |= cellmissiles::kMagicMissileDrawFlag;
}

// The second image is the orb's own cell, a sequence further on, drawn on
// the ground under the flying one.
CProjectileChromaticOrb::CProjectileChromaticOrb() : CProjectileCell(CResourceName("SPCHRORB"))
{
    cellmissiles::StartCell(*this);
    cellmissiles::FinishLook(*this, cellmissiles::Look{0, false, 0, 3, 2, false});
    m_heightMapOffset = 1;
    m_secondCellFlag = 1;
    delete m_pSecondCell;
    m_pSecondCell = new CCellImage(CResourceName("SPCHRORB"));
    m_pSecondCell->SetSequence(cellmissiles::kOrbGroundSequence);
}

CProjectileBoom::CProjectileBoom() : CProjectileCell(CResourceName("SPBOOM"))
{
    cellmissiles::StartCell(*this);
    SetCellColour(0, DEFAULT_COLOUR);
    SetLitByArea(0);
    m_heightMapOffset = 0;
    SetGroundGlow(0);
    m_secondCellFlag = 0;
    m_fireSound = CResourceName();
    SetDirectionCount(1);
}

void CProjectileBoom::PlaceAt(CGameArea* area, int32_t x, int32_t y)
{
    m_area = area;
    m_pos = {x, y};
    int32_t nId = -1;
    // No area to play in: nobody else would ever end it.
    if (area == nullptr || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&nId, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return;
    }
    m_id = nId;
    AddToArea(area, POINT{x, y}, 0, CGameObject::LIST_SORTED);
    PlaySound(m_fireSound, m_fireSoundLooping, 0);
}

// The frame index does not wrap, so a cell of one frame is already past its
// last frame after the first step, and a cell that cannot be read has no
// frames at all: both count as played out, or the explosion would stay in
// its area for good.
void CProjectileBoom::Update()
{
    CCellImage* pCell = m_pMainCell;
    if (pCell != nullptr)
        pCell->NextFrame();
    if (pCell == nullptr || pCell->IsLastFrame(FALSE) || pCell->GetFrame() >= pCell->GetFrameCount()) {
        RemoveAndDelete();
        return;
    }
    m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
}
