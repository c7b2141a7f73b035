// The projectile factory's rows of the projectile classes (the missiles,
// strikes, bursts, cones, fans, volleys and the placed visuals).
#include "projectile/ProjectileFactory.h"

#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "game/CSpell.h"
#include "object/CGameAIBase.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"
#include "video/DkVidImage.h"
#include "visual/SpellVisualSequences.h"

#include <iterator>
#include <vector>

namespace factoryrowsprojectiles {

using projectilefactory::Row;

// ---- Rows of types 1 to 144 ----------------------------------------------------------
// A row's fire and arrival sounds.
void Sounds(CProjectile& projectile, const char* fire, const char* arrival)
{
    // Both slots are written on each call, so whatever sounds the constructor chose are replaced.
    // Builders that skip this call, such as Instant and HiddenCell, leave the constructor's sounds
    // in place.
    projectile.SetFireSound(CResourceName(fire));
    projectile.SetArrivalSound(CResourceName(arrival));
}

namespace low {

// The flying classes launch from their source's height.
template <class T>
T* Launched(T* projectile)
{
    // The flag is set on the object passed in and the same pointer comes back with its own class,
    // so a builder can wrap a new expression and still reach members such as m_puffColours.
    projectile->SetLaunchFromHeight(1);
    return projectile;
}

// Doubled in 16 bits, as the speed is kept.
void DoubleSpeed(CProjectile& projectile)
{
    // The product is worked out as an int and then narrowed, so a speed above 16383 no longer
    // fits: 16384 doubles to 32768, which is kept as -32768.
    projectile.SetSpeed(static_cast<int16_t>(projectile.GetSpeed() * 2));
}

// Taking the array by reference lets N be deduced from the member itself, so the whole array is
// filled whatever its length, and a bare pointer is refused at compile time.
template <size_t N>
void SetPuffColours(uint8_t (&puffs)[N], uint8_t colour)
{
    for (uint8_t& puff : puffs)
        puff = colour;
}

// Row builders share one signature (type, source, value, spell) because the table keeps them as
// plain function pointers; a builder leaves the parameters it ignores unnamed. The new object is
// handed to the caller, and no builder here keeps a pointer to it.
CProjectile* Instant(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CProjectileInstant;
}

// The missiles of one cell that only launch from height and are silent.
template <class T>
CProjectile* SilentMissile(uint16_t, CGameObject*, int16_t, CSpell*)
{
    // T must have a default constructor and derive from CProjectile. A new silent class needs just
    // a row with another instantiation, as nothing here depends on the type number.
    T* pMissile = Launched(new T);
    Sounds(*pMissile, "", "");
    return pMissile;
}

// The plain arrow of type 2 with one colour changed. The first argument of SetCellColour is 2
// here, where the other builders of these rows pass 0.
CProjectile* RedArrow(uint16_t, CGameObject*, int16_t, CSpell*)
{
    CProjectileArrow* pArrow = Launched(new CProjectileArrow);
    pArrow->SetCellColour(2, 57);
    Sounds(*pArrow, "", "");
    return pArrow;
}

// Differs from the magic stones of types 17 and 20, which go through SilentMissile, by the cell
// colour alone.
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

// Type 191 builds the same class in MakeHighBeam, with a cell colour and another fire sound; a
// change meant for both beams has to be made twice.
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
    // The one difference between the two types: 80 skips this call and so keeps the colour its
    // constructor set.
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
    // Type 4 leaves before any colouring, so the arrow and its puffs stay as constructed and both
    // sound names are empty.
    if (type == 4) {
        Launched(pArrow);
        Sounds(*pArrow, "", "");
        return pArrow;
    }
    // Type 102 gets 69 and 103 gets 68. The value is held as a uint8_t because the puff colours
    // are bytes, and the same variable feeds both calls so that the arrow and its smoke cannot
    // drift apart.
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

// Serves three types from two tables: 143 and 144 in LowRows and 145 in HighRows. It does not set
// the launch height, unlike most builders around it.
CProjectile* Boom(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    auto* pBoom = new CProjectileBoom;
    pBoom->SetDirectionCount(1);
    // 143 takes 67, 144 takes 65, and anything else falls through to 69, which is how type 145
    // gets its colour. A further type added to a row of this builder would also come out as 69.
    pBoom->SetCellColour(0, type == 143 ? 67 : type == 144 ? 65 : 69);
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
    // Both tables are indexed by the type less 47 and must keep nine entries in step with the row
    // 47 to 55. Type 50 gives index 3: colour 9 and fire sound TRA_01.
    static constexpr int16_t kColours[] = {2, 4, 6, 9, 10, 1, 3, 7, 5};
    static constexpr const char* kFire[] = {"TRA_04A", "TRA_04C", "", "TRA_01", "", "", "", "", "TRA_04D"};
    // The subtraction is unsigned, so a type below 47 would wrap to a huge index. Nothing is
    // checked here; the bounds of the row are what keep the index between 0 and 8.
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
    // The colour that SparkleMissile gives type 51 (index 4); the two differ in visibility, speed
    // and fire sound.
    pMissile->SetSparkleColour(10);
    Launched(pMissile);
    // Doubling reads the speed the projectile already has, so it has to come after construction
    // and after any call that would set a speed.
    DoubleSpeed(*pMissile);
    Sounds(*pMissile, "TRA_04C", "");
    return pMissile;
}

// The fireballs in the shape of a thrown weapon.
CProjectile* WeaponFireball(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    // The starting name is the answer for type 8, which has no case of its own. A type added to
    // the rows without a case would therefore also appear as an axe.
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
    // Swaps just the picture: the object remains a CProjectileFireball and keeps that class's
    // behaviour, whatever weapon it looks like.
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
    // Set before the launch flag and sounds but independent of them; it is the one setting that
    // separates this fireball from the plain one of type 38, apart from the fire sound.
    pFireball->SetChildType(37);
    Launched(pFireball);
    Sounds(*pFireball, "", "");
    return pFireball;
}

CProjectile* RedFireball(uint16_t, CGameObject*, int16_t, CSpell*)
{
    auto* pFireball = new CProjectileFireball;
    pFireball->SetCellColour(0, 69);
    // The puffs hold their own colours, apart from the cell's. Without this call the fireball
    // would be recoloured and its trail would keep the constructor's colours.
    SetPuffColours(pFireball->m_puffColours, 69);
    Launched(pFireball);
    Sounds(*pFireball, "TRA_06", "");
    return pFireball;
}

// A burst group whose draw flags are replaced, aimed at a given source's
// opponents.
CProjectile* OpponentBurstGroup(uint16_t, CGameObject* source, int16_t, CSpell*)
{
    // Colour, child type and both sounds equal those of type 150 in MakeHighBurstGroup. What sets
    // this one apart is the area lighting switched off, the draw flags and the opponent rule.
    auto* pGroup = new CProjectileCellGroupBurst(CResourceName("TRAVEL"));
    pGroup->SetSparkleTrail(1);
    pGroup->SetSparkleColour(4);
    Launched(pGroup);
    pGroup->SetLitByArea(0);
    pGroup->SetChildType(47);
    // A plain assignment, so bits set by the constructor are dropped; MakeHighBurstGroup uses |=
    // and keeps them.
    pGroup->m_drawFlags = 8;
    projectilefactory::ApplyOpponentRule(*pGroup, source);
    Sounds(*pGroup, "TRA_04C", "EFF_M05");
    return pGroup;
}

// The traps that burst once somebody comes near: 96 throws skulls, 100
// glyphs.
CProjectile* Debris(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    // Each choice below hangs on this one test, so type 100 and any other type that is not 96 get
    // the glyph set throughout.
    const bool bSkull = type == 96;
    auto* pTrap = new CProjectileCellGroupDebris(CResourceName(bSkull ? "sklT" : "glphwrdT"),
                                                 CResourceName(bSkull ? "ShSkull" : "ShGlyph"),
                                                 static_cast<int16_t>(bSkull ? 1024 : 1040));
    Launched(pTrap);
    // The burst radius is larger than the trigger radius, so somebody who sets the trap off at 150
    // already stands inside the 200 that the burst covers.
    pTrap->SetBurstRadius(200);
    pTrap->SetTriggerRadius(150);
    // Marks the fire sound as looping. The sound of the burst itself has a member of its own, set
    // on the next line, because the arrival sound is passed as an empty name.
    pTrap->m_fireSoundLooping = 1;
    pTrap->m_burstSound = CResourceName(bSkull ? "EFF_M36b" : "EFF_P22b");
    Sounds(*pTrap, bSkull ? "EFF_M36a" : "EFF_P22a", "");
    return pTrap;
}

// 25 is the plain cone, 26 the coloured one.
CProjectile* Cone(uint16_t type, CGameObject* source, int16_t, CSpell*)
{
    // The cone is given its source at construction, for both types. MakeHighCone builds the same
    // class but leaves launch height, colour and sounds as constructed.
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
    // The count comes from the type: 68 - 67 = 1 for the first type of the row and 78 - 67 = 11
    // for the last. Moving the row means changing the 67 as well.
    CProjectileFanMagmiss* pFan = Launched(new CProjectileFanMagmiss(static_cast<int16_t>(type - 67), 1));
    Sounds(*pFan, "", "");
    return pFan;
}

// One to eleven sky bolts at the source's opponents. Without a source the
// volley strikes anybody.
CProjectile* SkyboltVolley(uint16_t type, CGameObject* source, int16_t, CSpell*)
{
    // Type 81 gives 81 - 80 = 1 bolt and type 91 gives 11. Sounds are not touched, so the volley
    // keeps those of its constructor.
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
    // These starting values are those of type 66. Type 23 changes the cell and the fire sound and
    // keeps blend 1; type 67 changes the cell and turns the blend off.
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
    // The last argument is the life in ticks: 30 for two seconds, hence 15 ticks to a second.
    // MakeHighStrike passes the same number as kLife.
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
    // Eight names for the eight types of the row 111 to 118, indexed by the type less 111: 111
    // takes CGNecrom and 118 takes CGDivina. Reordering the names changes which type shows which
    // glow.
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
    // The remainder picks the element and the quotient the level. Type 126 gives step 7: 7 % 3 = 1
    // is SHEarth and 7 / 3 = 2 is level 2, so the palette is SHEarth2. The last type, 142, gives
    // step 23 and so SHWater7.
    const int nStep = type - 119;
    const char* cell = kCells[nStep % 3];
    const int nLevel = nStep / 3;
    // Stays empty at level 0, which is types 119 to 121; the burst then gets no palette name and
    // keeps its cell's colours.
    CResourceName bitmap;
    if (nLevel > 0) {
        // A single character holds the level, which works up to 9. The row ends at level 7; a
        // tenth level would yield the character after '9' instead of two digits.
        const char digit[] = {static_cast<char>('0' + nLevel), '\0'};
        bitmap = CResourceName(cell);
        bitmap.Append(digit);
    }
    auto* pBurst = new CProjectileBurst(CResourceName(cell), CResourceName(), bitmap, 8, 0);
    Sounds(*pBurst, "", "");
    return pBurst;
}

} // namespace low

// Each row is the first type, the last type (inclusive) and the builder. Builders that index a
// table or subtract a base rely on these bounds, so widening a row means extending the builder
// too. Gaps are types without a row in this table; type 24, for one, is listed in SequenceRows.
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
        {143, 144, &low::Boom},
    };
}
// (end of rows 1 to 144)

// ---- Rows of types 145 to 289 --------------------------------------------------------
// A selector that matches only objects of one general kind.
CAIObjectType HighGeneralKindSelector(uint8_t general)
{
    // Starts from a copy of the all-zero selector so that m_general is the one field holding a
    // value chosen here; the shared static selector is not modified.
    CAIObjectType selector(CProjectile::allZeroSelector);
    selector.m_general = general;
    return selector;
}
// Passed through HighGeneralKindSelector as the exclude selector by MakeHighEnemyDualCell and
// MakeHighOtherSideDualCell, so a change here affects types 235, 269 and 278 together.
constexpr uint8_t kHighExcludedGeneralKind = 4;

// The strikes of two seconds' life: 146 of flames, 147 and 195 of light,
// 195 tinted red and heard.
CProjectile* MakeHighStrike(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    constexpr uint16_t kLife = 30;
    constexpr uint8_t kNoColour = CProjectileStrike::NO_COLOUR;
    CProjectileStrike* pStrike = nullptr;
    if (type == 146) {
        pStrike = new CProjectileStrike(CResourceName("FlmStrk"), CResourceName(), kNoColour, 0, 0, kLife);
        Sounds(*pStrike, "", "");
    } else {
        pStrike = new CProjectileStrike(CResourceName("HLYMITE"), CResourceName(), kNoColour, 1, 0, kLife);
        if (type == 195) {
            // The colour argument of the constructor is kNoColour for these strikes; the red of
            // type 195 is instead a tint on the main cell's image state, which exists once the
            // strike is built.
            pStrike->m_pMainCell->m_imageState.SetTintColor(RGB(255, 0, 0));
            Sounds(*pStrike, "EFF_M10", "");
        } else {
            Sounds(*pStrike, "", "");
        }
    }
    return pStrike;
}

// 148 repeats the strongest air burst; 196 to 203 are the area bursts, six
// of them recoloured by a palette bitmap.
CProjectile* MakeHighBurst(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    // The starting pair belongs to type 148 and matches what ElementBurst builds for type 140:
    // step 21, element 0, level 7, palette SHAir7.
    const char* cell = "SHAir";
    const char* bitmap = "SHAir7";
    if (type != 148) {
        // Indexed by the type less 196. The digits do not follow the index: 199 takes SHAREA3, but
        // 203, the last, takes SHAREA2. The entries for 196 and 198 are empty, so these two bursts
        // get no palette.
        static const char* const kAreaBitmaps[] = {"", "SHAREA1", "", "SHAREA3", "SHAREA4", "SHAREA5", "SHAREA6",
                                                   "SHAREA2"};
        cell = "SHAREA";
        bitmap = kAreaBitmaps[type - 196];
    }
    auto* pBurst = new CProjectileBurst(CResourceName(cell), CResourceName(), CResourceName(bitmap), 8, 0);
    Sounds(*pBurst, "", "");
    return pBurst;
}

// The burst groups that follow each burst with a coloured burst: a
// sparkling flight of one colour and children of one missile type.
CProjectile* MakeHighBurstGroup(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    struct Settings {
        int16_t colour;
        int16_t childType;
        const char* fire;
        const char* arrival;
    };
    // One entry for each type from 149 to 157. Colour and child run parallel to SparkleMissile's
    // colours: the child number is one less than the type whose missile has that colour, as colour
    // 2 goes with child 46 and with type 47.
    static const Settings kByType[] = {
        {2, 46, "TRA_04A", "CAS_M08"}, {4, 47, "TRA_04C", "EFF_M05"}, {6, 48, "TRA_04B", "CAS_P03"},
        {9, 49, "", ""},               {10, 50, "", ""},              {1, 51, "", ""},
        {3, 52, "", ""},               {7, 53, "", ""},               {5, 54, "TRA_04A", "CAS_P02"},
    };
    static const Settings kLate[] = {{11, 54, "", ""}, {12, 184, "TRA_03", "EFF_M04"}};
    // The types form two separate runs, hence two tables: 157 takes the last entry of the first
    // (157 - 149 = 8), and 182 and 183 take entries 0 and 1 of the second. The 157 must move with
    // the end of the first row.
    const Settings& settings = type <= 157 ? kByType[type - 149] : kLate[type - 182];
    auto* pGroup = new CProjectileCellGroupBurst(CResourceName("TRAVEL"));
    pGroup->SetSparkleTrail(1);
    pGroup->SetSparkleColour(settings.colour);
    pGroup->SetChildType(settings.childType);
    pGroup->SetLaunchFromHeight(1);
    // Adds the bit to the flags the constructor set, where OpponentBurstGroup replaces them.
    pGroup->m_drawFlags |= 8;
    Sounds(*pGroup, settings.fire, settings.arrival);
    return pGroup;
}

CProjectile* MakeHighMagicMissile(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    auto* pMissile = new CProjectileMagicMissile(0);
    pMissile->ReplaceCell(CResourceName("TRAVEL"));
    pMissile->SetSparkleTrail(1);
    // 184 takes 11 and 185 takes 12, the colours that the burst groups 182 and 183 have in kLate,
    // so each group and its missile look alike in flight.
    pMissile->SetSparkleColour(type == 184 ? 11 : 12);
    pMissile->SetLaunchFromHeight(1);
    Sounds(*pMissile, type == 184 ? "TRA_04A" : "TRA_03", "");
    return pMissile;
}

CProjectile* MakeHighFlameArrow(uint16_t, CGameObject*, int16_t, CSpell*)
{
    // One constant for the arrow and its puffs keeps them in the same colour; 71 fits the
    // byte-sized puff entries. Otherwise this is the arrow of types 102 and 103.
    constexpr int16_t kColour = 71;
    auto* pArrow = new CProjectileFlameArrow;
    pArrow->SetCellColour(0, kColour);
    for (uint8_t& puff : pArrow->m_puffColours)
        puff = kColour;
    pArrow->SetLaunchFromHeight(1);
    Sounds(*pArrow, "TRA_10", "");
    return pArrow;
}

CProjectile* MakeHighDescending(uint16_t, CGameObject*, int16_t, CSpell*)
{
    auto* pCell = new CProjectileDescending(CResourceName("ACOWG1"));
    pCell->SetDirectionCount(1);
    Sounds(*pCell, "AMB_E42A", "AMB_E42A");
    // The same doubling as low::DoubleSpeed, written out: it starts from the constructor's speed
    // and narrows to 16 bits.
    pCell->SetSpeed(static_cast<int16_t>(pCell->GetSpeed() * 2));
    pCell->SetLaunchFromHeight(1);
    return pCell;
}

CProjectile* MakeHighBeam(uint16_t, CGameObject*, int16_t, CSpell*)
{
    auto* pBeam = new CProjectileBeam;
    pBeam->SetLaunchFromHeight(1);
    pBeam->SetCellColour(0, 71);
    Sounds(*pBeam, "TRA_08", "");
    return pBeam;
}

CProjectile* MakeHighAcidBlob(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    // Three colours for the row 192 to 194, indexed by the type less 192, so type 193 takes 110.
    // Type 108 builds the same class without recolouring it.
    static const int16_t kColours[] = {86, 110, 26};
    auto* pBlob = new CProjectileAcidBlob;
    pBlob->SetLaunchFromHeight(1);
    pBlob->SetCellColour(0, kColours[type - 192]);
    Sounds(*pBlob, "", "");
    return pBlob;
}

// The checking instant projectiles; each makes its own check as it is
// fired.
CProjectile* MakeHighTaunt(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CProjectileTaunt;
}

CProjectile* MakeHighHitRollGeneral4(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CProjectileHitRollGeneral4;
}

CProjectile* MakeHighHitRoll(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CProjectileHitRoll;
}

CProjectile* MakeHighMarkedTarget(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CProjectileMarkedTarget;
}

// An instant projectile carrying one hit-point transfer of mode value + 2
// from the source. The effect is built by its opcode's class (the base
// effect class cannot act), with the values of an effect made directly:
// the target point is left unset.
CProjectile* MakeHighHitPointTransfer(uint16_t, CGameObject* source, int16_t value, CSpell*)
{
    // Made first, because each way out returns it: if no effect can be created, the caller still
    // gets a working instant projectile that merely carries nothing.
    auto* pInstant = new CProjectileInstant;
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_HIT_POINT_TRANSFER, value + 2, 0, CGameEffect::TIMING_PERMANENT, 0);
    record.target = 2;
    // Without a source the effect is given the point (0, 0) and the id -1, so neither line touches
    // the null pointer.
    const POINT sourcePoint = source != nullptr ? source->GetPos() : POINT{0, 0};
    const int32_t nSourceId = source != nullptr ? source->GetId() : -1;
    CGameEffect* pEffect = CGameEffect::CreateEffect(record, sourcePoint, nSourceId, POINT{-1, -1});
    if (pEffect == nullptr)
        return pInstant;
    // The object type has to be tested before the cast, since m_castSpell belongs to CGameSprite.
    // A source of another type, or a creature with no cast spell, leaves the effect's
    // sourceResource as it was created.
    if (source != nullptr && source->GetObjectType() == CGameObject::TYPE_CREATURE) {
        const CSpell* pCast = static_cast<CGameSprite*>(source)->m_castSpell;
        if (pCast != nullptr)
            pEffect->sourceResource = pCast->m_name;
    }
    // The effect is handed to the projectile and this builder does not delete it. The source
    // resource is filled in beforehand, so the effect is complete when it is added.
    pInstant->AddEffect(pEffect);
    return pInstant;
}

// A companion's own bolt: the first four letters of its script name and
// "BOLT". Anyone else shoots the plain bolt.
CResourceName HighCompanionBoltCell(CGameObject* source)
{
    // The low bit of the object type stands guard over the cast to CGameAIBase below; an object
    // without it has no script name to ask for.
    if (source == nullptr || (source->GetObjectType() & 1) == 0)
        return CResourceName();
    const CString scriptName(static_cast<CGameAIBase*>(source)->GetScriptName());
    // An index of 0 or less counts as no companion and gives the empty name, which the caller
    // takes to mean the plain bolt.
    if (GetCompanionIndex(scriptName) < 1)
        return CResourceName();
    // At most four letters and the four of BOLT make eight characters at most. A script name
    // shorter than four letters is used whole.
    CResourceName cell(scriptName.Left(4));
    cell.Append("BOLT");
    return cell;
}

CProjectile* MakeHighCompanionBolt(uint16_t, CGameObject* source, int16_t, CSpell*)
{
    auto* pBolt = new CProjectileBolt;
    const CResourceName cell = HighCompanionBoltCell(source);
    // Replacing the cell is skipped for an empty name, so the bolt keeps the picture its
    // constructor gave it. The settings below apply to both cases.
    if (!cell.IsEmpty())
        pBolt->ReplaceCell(cell);
    pBolt->SetMirrorFarDirections(1);
    // Passes 0 where the other builders that set this flag pass 1, so the bolt does not take the
    // launch height from its source.
    pBolt->SetLaunchFromHeight(0);
    pBolt->m_driftingFlag = 1;
    Sounds(*pBolt, "SWI_10", "");
    return pBolt;
}

CProjectile* MakeHighCone(uint16_t, CGameObject* source, int16_t, CSpell*)
{
    return new CProjectileCone(source);
}

// The unseen bursts standing where they are fired, with a companion cell
// or none, listed in the companion's list type.
CSpellVisualDualCell* NewHighDualCell(const char* secondCell, uint8_t listType, int16_t radius, int16_t delay)
{
    // Sets what the five kinds of dual-cell burst share. Whom a burst reaches is left open:
    // callers set the untyped match and, where needed, the selectors, child limit or effects
    // afterwards.
    auto* pBurst = new CSpellVisualDualCell(CResourceName(secondCell), CSpellVisualCell::DRAW_LUMINANCE, 0, listType);
    pBurst->SetBurstCount(0);
    pBurst->SetBurstRadius(radius);
    pBurst->SetBurstDelay(delay);
    pBurst->SetTriggerOnly(0);
    return pBurst;
}

// 235 and 278 at a creature source's enemies, 278 tinted with a pulse of
// random strength; neither strikes objects of general kind 4.
CProjectile* MakeHighEnemyDualCell(uint16_t type, CGameObject* source, int16_t, CSpell*)
{
    CSpellVisualDualCell* pBurst = NewHighDualCell("S213HRHD", 2, 360, 15);
    pBurst->SetMatchUntyped(0);
    if (type == 278) {
        constexpr COLORREF kTint = 0x1E1EC8;
        // The remainder is 0 to 3, so the strength is 2 to 5. The random number is drawn for type
        // 278 alone; type 235 leaves the generator's sequence untouched.
        const auto nStrength = static_cast<uint8_t>(crt::rand() % 4 + 2);
        // A COLORREF has red in its lowest byte, so 0x1E1EC8 is red 200, green 30, blue 30. The
        // constant is used for the tint and again for the pulse, which keeps the two in one
        // colour.
        pBurst->m_pMainCell->m_imageState.SetTintColor(kTint);
        pBurst->m_pMainCell->SetEffect(0, kTint, nStrength);
    }
    projectilefactory::ApplyEnemySelectorRule(*pBurst, source);
    // Exclusion is a selector of its own, set in addition to the enemy rule above, so it does not
    // overwrite whom that rule includes.
    pBurst->SetExcludeSelector(HighGeneralKindSelector(kHighExcludedGeneralKind));
    return pBurst;
}

CProjectile* MakeHighKnockDualCell(uint16_t, CGameObject*, int16_t, CSpell*)
{
    CSpellVisualDualCell* pBurst = NewHighDualCell("S215KNOC", 2, 180, 15);
    // The one dual-cell burst that passes 1 here. It also applies no selector rule, so the include
    // and exclude selectors stay as constructed.
    pBurst->SetMatchUntyped(1);
    return pBurst;
}

// A wide burst at the other side of a given source.
CProjectile* MakeHighOtherSideDualCell(uint16_t, CGameObject* source, int16_t, CSpell*)
{
    CSpellVisualDualCell* pBurst = NewHighDualCell("", 2, 360, 0);
    pBurst->SetMatchUntyped(0);
    // The sides split at 30: an allegiance of 30 or less aims at 31, anything above aims at 30. A
    // source of 2 gives 31 and one of 255 gives 30. Without a source the include selector is left
    // alone.
    if (source != nullptr)
        pBurst->GetIncludeSelector().m_allegiance = source->GetAIType().m_allegiance <= 30 ? 31 : 30;
    pBurst->SetExcludeSelector(HighGeneralKindSelector(kHighExcludedGeneralKind));
    return pBurst;
}

// A very wide burst at the source's side that reaches value + 1 to value + 4
// objects.
CProjectile* MakeHighCountedDualCell(uint16_t, CGameObject* source, int16_t value, CSpell*)
{
    CSpellVisualDualCell* pBurst = NewHighDualCell("", 2, 720, 0);
    pBurst->SetMatchUntyped(0);
    // The remainder is 0 to 3, so a value of 5 gives a limit of 6 to 9. The limit is unsigned, so
    // the value must be at least -1: a negative sum would wrap to a very large limit.
    pBurst->SetChildLimit(static_cast<uint16_t>(crt::rand() % 4 + value + 1));
    projectilefactory::ApplyOwnSideEaRule(*pBurst, source);
    return pBurst;
}

// A wave at a creature source's enemies carrying a delayed glow and a
// delayed armour class change, both lasting value x 20 after 15 ticks.
CProjectile* MakeHighWaveDualCell(uint16_t, CGameObject* source, int16_t value, CSpell*)
{
    CSpellVisualDualCell* pBurst = NewHighDualCell("S015HWAV", 1, 480, 0);
    pBurst->SetMatchUntyped(0);
    projectilefactory::ApplyEnemySelectorRule(*pBurst, source);

    // Combines delayed start with a duration and lets the effects be dispelled; both effects share
    // it through the one record.
    constexpr uint16_t kTiming = CGameEffect::TIMING_DELAYED_DURATION | CGameEffect::TIMING_DISPELLABLE;
    // Held in 32 bits because the product can outgrow the 16-bit value: 5 gives 100, but 2000
    // gives 40000, more than an int16_t holds.
    const int32_t nDuration = int32_t{value} * 20;
    const POINT kNoPoint{-1, -1};
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_COLORGLOW_PULSE, 0x1FE08E00, 0x140014, kTiming, nDuration);
    record.power = 1;
    record.special = 15;
    pBurst->AddEffect(CGameEffect::CreateEffect(record, kNoPoint, -1, kNoPoint));
    // The record is used again for the second effect. Just the opcode and the two parameters
    // change; power, timing, duration and the delay in special carry over, which keeps both
    // effects starting and ending together.
    record.opcode = CGameEffect::OPCODE_AC;
    record.param1 = -2;
    record.param2 = 0;
    pBurst->AddEffect(CGameEffect::CreateEffect(record, kNoPoint, -1, kNoPoint));
    return pBurst;
}

// The missile visual the spell describes. Null without a spell or without
// an ability record to read. A draw-flag choice past the table takes its
// first entry.
CProjectile* MakeHighSpellMissile(uint16_t, CGameObject*, int16_t, CSpell* spell)
{
    // Demand must succeed before the spell's data is read, and from then on each way out calls
    // Release once. A null spell or a failed Demand returns here, with nothing to release.
    if (spell == nullptr || !spell->Demand())
        return nullptr;
    // Points at the ability record that the offsets below read from, so it is used up before
    // Release.
    const BYTE* pAbility = spell->GetAbility(0);
    if (pAbility == nullptr) {
        spell->Release();
        return nullptr;
    }
    static const int32_t kDrawFlags[] = {1, 2, 8, 64};
    // Read as an unsigned 16-bit little-endian word, so one upper bound is a full range check:
    // choice 3 gives 64, and choice 4 falls back to 1.
    const uint16_t nChoice = platform::ReadLE16(pAbility + 2);
    const int32_t nDrawFlags = nChoice < std::size(kDrawFlags) ? kDrawFlags[nChoice] : kDrawFlags[0];
    const CResourceName cell = CResourceName::FromField(pAbility + 4);
    CResourceName secondCell;
    spell->GetIcon(secondCell);
    // The first word of the record becomes a flag, 1 when it equals 1 and otherwise 0, and the
    // word at offset 14 is read as signed.
    auto* pMissile = new CSpellVisualAreaMissile(cell, secondCell, platform::ReadLE16(pAbility) == 1 ? 1 : 0,
                                                 platform::ReadLE16s(pAbility + 14), nDrawFlags, 0);
    pMissile->SetFireSound(spell->GetExtraName());
    pMissile->SetArrivalSound(spell->GetCastingSound());
    int16_t nDirections = 1;
    int32_t nMirror = 0;
    // The number of sequences in the cell decides the facings. Five drawn ones mirror to eight (5
    // + 3) and nine mirror to sixteen (9 + 7); eight and sixteen are complete sets and need no
    // mirroring. Any other count means one direction, unmirrored.
    switch (pMissile->m_pMainCell->GetSequenceCount()) {
    case 5:
        nDirections = 8;
        nMirror = 1;
        break;
    case 8:
        nDirections = 8;
        break;
    case 9:
        nDirections = 16;
        nMirror = 1;
        break;
    case 16:
        nDirections = 16;
        break;
    default:
        break;
    }
    pMissile->SetDirectionCount(nDirections);
    pMissile->SetMirrorFarDirections(nMirror);
    // Comes last because the sounds and names above are taken from the demanded spell.
    spell->Release();
    return pMissile;
}

// Uses the same cell as the yellow missile of type 273 but through the plain cell visual class.
// The speed is set outright to 50, not scaled from the constructor's.
CProjectile* MakeHighDriftingVisual(uint16_t, CGameObject*, int16_t, CSpell*)
{
    auto* pVisual = new CSpellVisualCell(CResourceName("FRBLYLLO"), 1, CSpellVisualCell::DRAW_LUMINANCE, 0, 0, 2);
    pVisual->SetLaunchFromHeight(1);
    pVisual->m_driftingFlag = 1;
    pVisual->SetGroundGlow(1);
    pVisual->SetLitByArea(1);
    pVisual->SetSpeed(50);
    Sounds(*pVisual, "", "");
    return pVisual;
}

// Same form as LowRows, continuing at 145, which borrows low::Boom. Types missing between the rows
// are not all unused: 205 to 225, for example, are listed in SequenceRows.
std::vector<Row> HighRows()
{
    return {
        {145, 145, &low::Boom},
        {146, 147, &MakeHighStrike},
        {148, 148, &MakeHighBurst},
        {149, 157, &MakeHighBurstGroup},
        {182, 183, &MakeHighBurstGroup},
        {184, 185, &MakeHighMagicMissile},
        {188, 188, &MakeHighFlameArrow},
        {189, 189, &MakeHighDescending},
        {191, 191, &MakeHighBeam},
        {192, 194, &MakeHighAcidBlob},
        {195, 195, &MakeHighStrike},
        {196, 203, &MakeHighBurst},
        {204, 204, &MakeHighTaunt},
        {226, 226, &MakeHighHitPointTransfer},
        {235, 235, &MakeHighEnemyDualCell},
        {236, 236, &MakeHighKnockDualCell},
        {243, 243, &MakeHighCone},
        {259, 259, &MakeHighWaveDualCell},
        {263, 263, &MakeHighHitRollGeneral4},
        {264, 264, &MakeHighCountedDualCell},
        {267, 267, &MakeHighCompanionBolt},
        {269, 269, &MakeHighOtherSideDualCell},
        {271, 271, &MakeHighSpellMissile},
        {272, 272, &MakeHighDriftingVisual},
        {278, 278, &MakeHighEnemyDualCell},
        {288, 288, &MakeHighHitRoll},
        {289, 289, &MakeHighMarkedTarget},
    };
}
// (end of rows 145 to 289)

} // namespace factoryrowsprojectiles

std::span<const projectilefactory::Row> projectilefactory::ProjectileClassRows()
{
    // Built on the first call and kept for the life of the program. The returned span points into
    // this vector, so it stays valid as long as nothing changes the vector, and nothing does after
    // the initialiser returns.
    static const std::vector<Row> rows = [] {
        std::vector<Row> all = factoryrowsprojectiles::LowRows();
        const std::vector<Row> high = factoryrowsprojectiles::HighRows();
        // The high rows go behind the low ones, which keeps the joined table in ascending type
        // order: the low table ends at 144 and the high one begins at 145.
        all.insert(all.end(), high.begin(), high.end());
        return all;
    }();
    return rows;
}
