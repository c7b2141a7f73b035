// The projectile factory's rows of the projectile classes (the missiles,
// strikes, bursts, cones, fans, volleys and the placed visuals). Until a
// type has its row here, the factory builds it as the plain instant
// projectile (see ProjectileFactory.h).
#include "projectile/ProjectileFactory.h"

#include <vector>

#include "projectile/CProjectile.h"

namespace factoryrowsprojectiles {

using projectilefactory::Row;

// ---- Rows of types 1 to 144 ----------------------------------------------------------
namespace low {

void Sounds(CProjectile& projectile, const char* fire, const char* arrival)
{
    projectile.SetFireSound(CResourceName(fire));
    projectile.SetArrivalSound(CResourceName(arrival));
}

// The flying classes launch from their source's height.
template <class T>
T* Launched(T* projectile)
{
    projectile->SetLaunchFromHeight(1);
    return projectile;
}

// Doubled in 16 bits, as the speed is kept.
void DoubleSpeed(CProjectile& projectile)
{
    projectile.SetSpeed(static_cast<int16_t>(projectile.GetSpeed() * 2));
}

template <size_t N>
void SetPuffColours(uint8_t (&puffs)[N], uint8_t colour)
{
    for (uint8_t& puff : puffs)
        puff = colour;
}

CProjectile* Instant(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CProjectileInstant;
}

// The missiles of one cell that only launch from height and are silent.
template <class T>
CProjectile* SilentMissile(uint16_t, CGameObject*, int16_t, CSpell*)
{
    T* pMissile = Launched(new T);
    Sounds(*pMissile, "", "");
    return pMissile;
}

CProjectile* RedArrow(uint16_t, CGameObject*, int16_t, CSpell*)
{
    CProjectileArrow* pArrow = Launched(new CProjectileArrow);
    pArrow->SetCellColour(2, 57);
    Sounds(*pArrow, "", "");
    return pArrow;
}

CProjectile* ColouredStone(uint16_t, CGameObject*, int16_t, CSpell*)
{
    auto* pStone = new CProjectileMagicStone;
    pStone->SetCellColour(0, 28);
    Launched(pStone);
    Sounds(*pStone, "", "");
    return pStone;
}

CProjectile* BurningHands(uint16_t, CGameObject*, int16_t, CSpell*)
{
    CProjectileBurningHands* pHands = Launched(new CProjectileBurningHands);
    Sounds(*pHands, "EFF_M20", "");
    return pHands;
}

CProjectile* ColourSpray(uint16_t, CGameObject*, int16_t, CSpell*)
{
    CProjectileColourSpray* pSpray = Launched(new CProjectileColourSpray);
    Sounds(*pSpray, "TRA_05", "");
    return pSpray;
}

CProjectile* Lightning(uint16_t, CGameObject*, int16_t, CSpell*)
{
    CProjectileLightning* pBolt = Launched(new CProjectileLightning);
    Sounds(*pBolt, "TRA_09", "");
    return pBolt;
}

CProjectile* Beam(uint16_t, CGameObject*, int16_t, CSpell*)
{
    CProjectileBeam* pBeam = Launched(new CProjectileBeam);
    Sounds(*pBeam, "EFF_M20", "");
    return pBeam;
}

// The hidden cell keeps whatever its constructor gave it.
CProjectile* HiddenCell(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CProjectileHiddenCell;
}

// 80 keeps the cell's fire colour, 105 turns it.
CProjectile* TranslucentFire(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    auto* pCell = new CProjectileTranslucentCell(CResourceName("SPFIREBL"));
    if (type == 105)
        pCell->SetCellColour(0, 68);
    Launched(pCell);
    Sounds(*pCell, "TRA_06", "");
    return pCell;
}

// 102 and 103 colour the arrow and its smoke alike.
CProjectile* FlameArrow(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    auto* pArrow = new CProjectileFlameArrow;
    if (type == 4) {
        Launched(pArrow);
        Sounds(*pArrow, "", "");
        return pArrow;
    }
    const uint8_t colour = type == 102 ? 69 : 68;
    pArrow->SetCellColour(0, colour);
    SetPuffColours(pArrow->m_puffColours, colour);
    Launched(pArrow);
    Sounds(*pArrow, "TRA_10", "");
    return pArrow;
}

CProjectile* FlameArrowBurst(uint16_t, CGameObject*, int16_t, CSpell*)
{
    CProjectileFlameArrowBurst* pBurst = Launched(new CProjectileFlameArrowBurst);
    Sounds(*pBurst, "", "");
    return pBurst;
}

CProjectile* Boom(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    auto* pBoom = new CProjectileBoom;
    pBoom->SetDirectionCount(1);
    pBoom->SetCellColour(0, type == 143 ? 67 : 65);
    Sounds(*pBoom, "", "");
    return pBoom;
}

CProjectile* MagicMissile(uint16_t, CGameObject*, int16_t, CSpell*)
{
    CProjectileMagicMissile* pMissile = Launched(new CProjectileMagicMissile(0));
    Sounds(*pMissile, "TRA_02", "");
    return pMissile;
}

// The travelling sparkle missiles of 47 to 55, each of its own colour.
CProjectile* SparkleMissile(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    static constexpr int16_t kColours[] = {2, 4, 6, 9, 10, 1, 3, 7, 5};
    static constexpr const char* kFire[] = {"TRA_04A", "TRA_04C", "", "TRA_01", "", "", "", "", "TRA_04D"};
    const size_t nRow = type - 47u;
    auto* pMissile = new CProjectileMagicMissile(0);
    pMissile->ReplaceCell(CResourceName("TRAVEL"));
    pMissile->SetSparkleTrail(1);
    pMissile->SetSparkleColour(kColours[nRow]);
    Launched(pMissile);
    Sounds(*pMissile, kFire[nRow], "");
    return pMissile;
}

// An unseen sparkle missile at twice the speed.
CProjectile* FastSparkleMissile(uint16_t, CGameObject*, int16_t, CSpell*)
{
    auto* pMissile = new CProjectileMagicMissile(0);
    pMissile->ReplaceCell(CResourceName("TRAVEL"));
    pMissile->SetVisible(0);
    pMissile->SetSparkleTrail(1);
    pMissile->SetSparkleColour(10);
    Launched(pMissile);
    DoubleSpeed(*pMissile);
    Sounds(*pMissile, "TRA_04C", "");
    return pMissile;
}

// The fireballs in the shape of a thrown weapon.
CProjectile* WeaponFireball(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    const char* cell = "AXE";
    switch (type) {
    case 13: cell = "BOLT"; break;
    case 18: cell = "MAGICSTN"; break;
    case 28: cell = "DAGGER"; break;
    case 33: cell = "DART"; break;
    case 57: cell = "SPEAR"; break;
    default: break;
    }
    auto* pFireball = new CProjectileFireball;
    pFireball->ReplaceCell(CResourceName(cell));
    Launched(pFireball);
    Sounds(*pFireball, "", "");
    return pFireball;
}

CProjectile* Fireball(uint16_t, CGameObject*, int16_t, CSpell*)
{
    CProjectileFireball* pFireball = Launched(new CProjectileFireball);
    Sounds(*pFireball, "TRA_06", "");
    return pFireball;
}

CProjectile* MissileFireball(uint16_t, CGameObject*, int16_t, CSpell*)
{
    auto* pFireball = new CProjectileFireball;
    pFireball->SetChildType(37);
    Launched(pFireball);
    Sounds(*pFireball, "", "");
    return pFireball;
}

CProjectile* RedFireball(uint16_t, CGameObject*, int16_t, CSpell*)
{
    auto* pFireball = new CProjectileFireball;
    pFireball->SetCellColour(0, 69);
    SetPuffColours(pFireball->m_puffColours, 69);
    Launched(pFireball);
    Sounds(*pFireball, "TRA_06", "");
    return pFireball;
}

// A burst group whose draw flags are replaced, aimed at a given source's
// opponents.
CProjectile* OpponentBurstGroup(uint16_t, CGameObject* source, int16_t, CSpell*)
{
    auto* pGroup = new CProjectileCellGroupBurst(CResourceName("TRAVEL"));
    pGroup->SetSparkleTrail(1);
    pGroup->SetSparkleColour(4);
    Launched(pGroup);
    pGroup->SetLitByArea(0);
    pGroup->SetChildType(47);
    pGroup->m_drawFlags = 8;
    projectilefactory::ApplyOpponentRule(*pGroup, source);
    Sounds(*pGroup, "TRA_04C", "EFF_M05");
    return pGroup;
}

// The traps that burst once somebody comes near: 96 throws skulls, 100
// glyphs.
CProjectile* Debris(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    const bool bSkull = type == 96;
    auto* pTrap = new CProjectileCellGroupDebris(CResourceName(bSkull ? "sklT" : "glphwrdT"),
                                                 CResourceName(bSkull ? "ShSkull" : "ShGlyph"),
                                                 static_cast<int16_t>(bSkull ? 1024 : 1040));
    Launched(pTrap);
    pTrap->SetBurstRadius(200);
    pTrap->SetTriggerRadius(150);
    pTrap->m_fireSoundLooping = 1;
    pTrap->m_burstSound = CResourceName(bSkull ? "EFF_M36b" : "EFF_P22b");
    Sounds(*pTrap, bSkull ? "EFF_M36a" : "EFF_P22a", "");
    return pTrap;
}

// 25 is the plain cone, 26 the coloured one.
CProjectile* Cone(uint16_t type, CGameObject* source, int16_t, CSpell*)
{
    CProjectileCone* pCone = Launched(new CProjectileCone(source));
    if (type == 25) {
        Sounds(*pCone, "TRA_08", "");
        return pCone;
    }
    pCone->SetCellColour(0, 67);
    Sounds(*pCone, "EFF_M20", "");
    return pCone;
}

// One to eleven magic missiles.
CProjectile* MissileFan(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    CProjectileFanMagmiss* pFan = Launched(new CProjectileFanMagmiss(static_cast<int16_t>(type - 67), 1));
    Sounds(*pFan, "", "");
    return pFan;
}

// One to eleven sky bolts at the source's opponents. Without a source the
// volley strikes anybody.
CProjectile* SkyboltVolley(uint16_t type, CGameObject* source, int16_t, CSpell*)
{
    auto* pVolley = new CProjectileVolleySkybolt(static_cast<int16_t>(type - 80), 1);
    if (source != nullptr)
        projectilefactory::ApplyOpponentRule(*pVolley, source);
    else
        pVolley->SetIncludeSelector(CProjectile::allZeroSelector);
    return pVolley;
}

// The strikes live two seconds of ticks; the sky bolt and the holy smite
// are translucent.
CProjectile* Strike(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    const char* cell = "HLYMITE";
    int32_t blend = 1;
    const char* fire = "";
    if (type == 23) {
        cell = "SKYBOLT";
        fire = "EFF_P19";
    } else if (type == 67) {
        cell = "FlmStrk";
        blend = 0;
    }
    auto* pStrike = new CProjectileStrike(CResourceName(cell), CResourceName(), CProjectileStrike::NO_COLOUR, blend, 0, 30);
    Sounds(*pStrike, fire, "");
    return pStrike;
}

CProjectile* AimedBurst(uint16_t, CGameObject*, int16_t, CSpell*)
{
    auto* pBurst = new CProjectileBurstAimed(CResourceName("Spsmkjet"), CResourceName(), CResourceName(), 8, 0);
    Sounds(*pBurst, "", "");
    return pBurst;
}

CProjectile* DimensionDoor(uint16_t, CGameObject*, int16_t, CSpell*)
{
    auto* pDoor = new CProjectileDimensionDoor(CResourceName("SPDimDr"), CResourceName(), CResourceName(), 0, 0);
    Sounds(*pDoor, "EFF_M09", "");
    return pDoor;
}

// One glow per school, in the order of the types.
CProjectile* CastingGlow(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    static constexpr const char* kCells[] = {"CGNecrom", "CGAltera", "CGEnchan", "CGAbjura",
                                             "CGIllusi", "CGConjur", "CGInvoca", "CGDivina"};
    auto* pGlow = new CProjectileCastingGlow(CResourceName(kCells[type - 111u]), CResourceName(), CResourceName(), 8,
                                             50, 0, 0);
    Launched(pGlow);
    Sounds(*pGlow, "", "");
    return pGlow;
}

// Three elements in eight levels: level 0 keeps the cell's colours, level n
// recolours it by the palette of the cell's name with the digit n.
CProjectile* ElementBurst(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    static constexpr const char* kCells[] = {"SHAir", "SHEarth", "SHWater"};
    const int nStep = type - 119;
    const char* cell = kCells[nStep % 3];
    const int nLevel = nStep / 3;
    CResourceName bitmap;
    if (nLevel > 0) {
        const char digit[] = {static_cast<char>('0' + nLevel), '\0'};
        bitmap = CResourceName(cell);
        bitmap.Append(digit);
    }
    auto* pBurst = new CProjectileBurst(CResourceName(cell), CResourceName(), bitmap, 8, 0);
    Sounds(*pBurst, "", "");
    return pBurst;
}

} // namespace low

std::vector<Row> LowRows()
{
    return {
        {1, 1, &low::Instant},
        {2, 2, &low::SilentMissile<CProjectileArrow>},
        {3, 3, &low::FlameArrowBurst},
        {4, 4, &low::FlameArrow},
        {5, 5, &low::RedArrow},
        {7, 7, &low::SilentMissile<CProjectileAxe>},
        {8, 8, &low::WeaponFireball},
        {10, 11, &low::SilentMissile<CProjectileAxe>},
        {12, 12, &low::SilentMissile<CProjectileBolt>},
        {13, 13, &low::WeaponFireball},
        {15, 16, &low::SilentMissile<CProjectileBolt>},
        {17, 17, &low::SilentMissile<CProjectileMagicStone>},
        {18, 18, &low::WeaponFireball},
        {20, 20, &low::SilentMissile<CProjectileMagicStone>},
        {22, 22, &low::BurningHands},
        {23, 23, &low::Strike},
        {25, 26, &low::Cone},
        {27, 27, &low::SilentMissile<CProjectileDagger>},
        {28, 28, &low::WeaponFireball},
        {30, 30, &low::SilentMissile<CProjectileDagger>},
        {32, 32, &low::SilentMissile<CProjectileDart>},
        {33, 33, &low::WeaponFireball},
        {35, 35, &low::SilentMissile<CProjectileDart>},
        {37, 37, &low::MagicMissile},
        {38, 38, &low::Fireball},
        {40, 40, &low::Lightning},
        {41, 41, &low::ColouredStone},
        {42, 42, &low::OpponentBurstGroup},
        {45, 45, &low::AimedBurst},
        {47, 55, &low::SparkleMissile},
        {56, 56, &low::SilentMissile<CProjectileSpear>},
        {57, 57, &low::WeaponFireball},
        {59, 59, &low::SilentMissile<CProjectileSpear>},
        {65, 65, &low::FastSparkleMissile},
        {66, 67, &low::Strike},
        {68, 78, &low::MissileFan},
        {79, 79, &low::HiddenCell},
        {80, 80, &low::TranslucentFire},
        {81, 91, &low::SkyboltVolley},
        {92, 92, &low::MissileFireball},
        {96, 96, &low::Debris},
        {97, 97, &low::ColourSpray},
        {100, 100, &low::Debris},
        {102, 103, &low::FlameArrow},
        {104, 104, &low::RedFireball},
        {105, 105, &low::TranslucentFire},
        {108, 108, &low::SilentMissile<CProjectileAcidBlob>},
        {109, 109, &low::Beam},
        {110, 110, &low::DimensionDoor},
        {111, 118, &low::CastingGlow},
        {119, 142, &low::ElementBurst},
        // 144 stays the plain instant for now: the summoning effect fires it
        // at a creature just made, whose animation may have no frame to aim
        // a flight at yet.
        {143, 143, &low::Boom},
    };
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
