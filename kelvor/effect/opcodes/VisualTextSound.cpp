// The opcodes that only show or play something on a creature: school glows,
// spell hits, a sequence, a line of text, a movie, a hit overlay and a sound.
// None changes a statistic; the visuals they start are objects of the area
// and end by themselves.
#include "effect/EffectOpcodes.h"

#include "app/CKelvorDravek.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/CProjectile.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "screen/ckelvorprojector.h"

namespace visualtextsound {

void Post(CMessage* message)
{
    if (g_pKelvorDravek == nullptr) {
        delete message;
        return;
    }
    g_pKelvorDravek->m_cMessageQueue.AddMessage(message, FALSE);
}

// The glow cell of each spell school, and the visual number posted with it.
struct School {
    const char* cell;
    int16_t visual;
};
constexpr int32_t kFirstSchool = 9;
constexpr School kSchools[] = {
    {"CGNecrom", 110}, {"CGAltera", 111}, {"CGEnchan", 112}, {"CGAbjura", 113},
    {"CGIllusi", 114}, {"CGConjur", 115}, {"CGInvoca", 116}, {"CGDivina", 117},
};
constexpr int32_t kSchoolCount = static_cast<int32_t>(sizeof kSchools / sizeof kSchools[0]);
constexpr uint32_t kGlowDrawFlags = 8;

// Spell hits: the element hits take the low two bits as the element and the
// rest as the palette variant; the values above them are single visuals.
constexpr const char* kElementCells[3] = {"SHAir", "SHEarth", "SHWater"};
constexpr int32_t kNoElement = 3;
constexpr int32_t kLastElementHit = 30;
constexpr int16_t kFirstElementVisual = 118;
constexpr int32_t kExplosionFirst = 32;
constexpr int32_t kExplosionLast = 34;
constexpr int16_t kExplosionColours[3] = {67, 65, 69};
constexpr int32_t kFlameStrike = 35;
constexpr int32_t kHolySmite = 36;
constexpr int32_t kAirSeventh = 37;
constexpr int16_t kAirSeventhVisual = 147;
constexpr int32_t kDimensionDoor = 38;
constexpr int32_t kAirSeventhVariant = 7;
constexpr uint32_t kHitDrawFlags = 8;
// A strike shows for two seconds of 15 ticks.
constexpr uint16_t kStrikeLife = 2 * 15;

constexpr int32_t kNoString = -1;
constexpr int32_t kEffectTextBit = 0x8;
constexpr DWORD kTextColour = 0xBED7D7;

// The overlay kind and variant of each param2 1..9.
struct Overlay {
    uint8_t kind;
    uint8_t variant;
};
constexpr Overlay kOverlays[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}};
constexpr int32_t kOverlayCount = static_cast<int32_t>(sizeof kOverlays / sizeof kOverlays[0]);
constexpr uint8_t kOverlayTicks = 0x80;

// The colour of the creature's name: the entry of its third base colour, or
// entry 0 for a colour past the table.
DWORD NameColour(CGameSprite* target)
{
    const uint8_t nColour = target->m_baseStats[CGameSprite::OFS_COLORS + 2 - CGameSprite::BASE_STATS_OFFSET];
    return CGameEffect::nameColorTable[nColour < CGameEffect::NAME_COLOR_COUNT ? nColour : 0];
}

// Posts the visual's launch, then fires it from the creature to itself at
// its position in the area given.
void Show(CProjectile* visual, int16_t number, CGameArea* area, CGameSprite* target)
{
    const int32_t nId = target->GetId();
    const int32_t nHeight = visual->GetLaunchHeight(target);
    Post(new CMessagePointEvent(number, nId, target->m_pos, nHeight, nId, nId));
    visual->Fire(area, nId, nId, target->m_pos.x, target->m_pos.y, nHeight, 0);
}

} // namespace visualtextsound

// ---- 121 ------------------------------------------------------------------

CGameEffect* CGameEffectVisualAnimationEffect::Copy()
{
    return CopyAs<CGameEffectVisualAnimationEffect>();
}

int32_t CGameEffectVisualAnimationEffect::ApplyEffect(CGameSprite* /*target*/)
{
    return 1;
}

// ---- 138 ------------------------------------------------------------------

CGameEffect* CGameEffectSetSequence::Copy()
{
    return CopyAs<CGameEffectSetSequence>();
}

// The saved statistics are the ones of the last whole evaluation; while they
// say dead the sequence would be overridden, so the effect waits for a
// creature that lives again.
int32_t CGameEffectSetSequence::ApplyEffect(CGameSprite* target)
{
    if ((target->m_previousStats.m_stateFlags & CComputedStats::STATE_DEAD) != 0)
        return 1;
    target->SetSequence(static_cast<uint8_t>(param2));
    done = 1;
    return 1;
}

// ---- 139 ------------------------------------------------------------------

CGameEffect* CGameEffectDisplayString::Copy()
{
    return CopyAs<CGameEffectDisplayString>();
}

int32_t CGameEffectDisplayString::ApplyEffect(CGameSprite* target)
{
    CVtxGame* pGame = Game();
    if (param1 != visualtextsound::kNoString && pGame != nullptr &&
        (pGame->m_options.effectTextLevel & visualtextsound::kEffectTextBit) != 0) {
        const int32_t nId = target->GetId();
        visualtextsound::Post(new CMessageDisplayText(static_cast<DWORD>(target->GetNameStrref()),
                                                      static_cast<DWORD>(param1), visualtextsound::NameColour(target),
                                                      visualtextsound::kTextColour, -1, 0, nId, nId));
    }
    done = 1;
    return 1;
}

// ---- 140 ------------------------------------------------------------------

CGameEffect* CGameEffectCastingGlow::Copy()
{
    return CopyAs<CGameEffectCastingGlow>();
}

// The glow goes to the area the player looks at, wherever the caster is; it
// lives for the ticks the effect has left, cut to a byte.
int32_t CGameEffectCastingGlow::ApplyEffect(CGameSprite* target)
{
    done = 1;
    CVtxGame* pGame = Game();
    const int32_t nSchool = param2 - visualtextsound::kFirstSchool;
    if (pGame == nullptr || nSchool < 0 || nSchool >= visualtextsound::kSchoolCount)
        return 1;
    const auto nLifetime = static_cast<uint8_t>(duration - pGame->m_clock.m_gameTime);
    auto* pGlow = new CProjectileCastingGlow(CResourceName(visualtextsound::kSchools[nSchool].cell), CResourceName(),
                                             CResourceName(), visualtextsound::kGlowDrawFlags, nLifetime, 0, 0);
    pGlow->SetLaunchFromHeight(1);
    visualtextsound::Show(pGlow, visualtextsound::kSchools[nSchool].visual, pGame->GetVisibleArea(), target);
    return 1;
}

// ---- 141 ------------------------------------------------------------------

CGameEffect* CGameEffectVisualSpellHit::Copy()
{
    return CopyAs<CGameEffectVisualSpellHit>();
}

int32_t CGameEffectVisualSpellHit::ApplyEffect(CGameSprite* target)
{
    done = 1;
    CGameArea* pArea = target->m_pArea;
    if (pArea == nullptr)
        return 1;
    const int32_t nId = target->GetId();
    const POINT at = target->m_pos;

    if (param2 >= visualtextsound::kExplosionFirst && param2 <= visualtextsound::kExplosionLast) {
        auto* pBoom = new CProjectileBoom;
        pBoom->SetCellColour(0, visualtextsound::kExplosionColours[param2 - visualtextsound::kExplosionFirst]);
        pBoom->PlaceAt(pArea, at.x, at.y - 2);
        return 1;
    }
    if (param2 == visualtextsound::kFlameStrike || param2 == visualtextsound::kHolySmite) {
        auto* pStrike =
            new CProjectileStrike(CResourceName(param2 == visualtextsound::kFlameStrike ? "FlmStrk" : "HLYMITE"),
                                  CResourceName(), CProjectileStrike::NO_COLOUR,
                                  param2 == visualtextsound::kFlameStrike ? 0 : 1, 0, visualtextsound::kStrikeLife);
        pStrike->Fire(pArea, nId, nId, at.x, at.y, pStrike->GetLaunchHeight(target), 0);
        return 1;
    }
    if (param2 == visualtextsound::kDimensionDoor) {
        auto* pDoor = new CProjectileDimensionDoor(CResourceName("SPDimDr"), CResourceName(), CResourceName(), 0, 0);
        pDoor->Fire(pArea, nId, nId, at.x, at.y, 0, 0);
        return 1;
    }

    // The element hits, and the seventh air hit under a number of its own.
    int32_t nElement = 0;
    int32_t nVariant = 0;
    int16_t nVisual = 0;
    if (param2 == visualtextsound::kAirSeventh) {
        nVariant = visualtextsound::kAirSeventhVariant;
        nVisual = visualtextsound::kAirSeventhVisual;
    } else if (param2 >= 0 && param2 <= visualtextsound::kLastElementHit &&
               (param2 & 3) != visualtextsound::kNoElement) {
        nElement = param2 & 3;
        nVariant = param2 >> 2;
        nVisual = static_cast<int16_t>(visualtextsound::kFirstElementVisual + 3 * nVariant + nElement);
    } else {
        return 1;
    }
    const CResourceName cell(visualtextsound::kElementCells[nElement]);
    CResourceName palette;
    if (nVariant != 0) {
        char szDigit[2] = {static_cast<char>('0' + nVariant), 0};
        palette = cell;
        palette.Append(szDigit);
    }
    visualtextsound::Show(new CProjectileBurst(cell, CResourceName(), palette, visualtextsound::kHitDrawFlags, 0),
                          nVisual, pArea, target);
    return 1;
}

// ---- 142 ------------------------------------------------------------------

CGameEffect* CGameEffectPortraitIcon::Copy()
{
    return CopyAs<CGameEffectPortraitIcon>();
}

int32_t CGameEffectPortraitIcon::ApplyEffect(CGameSprite* /*target*/)
{
    done = 1;
    return 1;
}

// ---- 152 ------------------------------------------------------------------

CGameEffect* CGameEffectPlayMovie::Copy()
{
    return CopyAs<CGameEffectPlayMovie>();
}

int32_t CGameEffectPlayMovie::ApplyEffect(CGameSprite* /*target*/)
{
    done = 1;
    if (WorldScreen() == nullptr)
        return 1;
    if (g_pKelvorDravek->m_dimm.m_keyTable.FindEntry(resource, CKelvorProjector::kMovieType) != nullptr)
        WorldScreen()->PlayMovie(resource, 0, param2, 0);
    return 1;
}

// ---- 170 ------------------------------------------------------------------

CGameEffect* CGameEffectHitOverlay::Copy()
{
    return CopyAs<CGameEffectHitOverlay>();
}

// Renewed at every evaluation, so the overlay lasts as long as the effect.
int32_t CGameEffectHitOverlay::ApplyEffect(CGameSprite* target)
{
    if (param2 >= 1 && param2 <= visualtextsound::kOverlayCount) {
        const visualtextsound::Overlay& overlay = visualtextsound::kOverlays[param2 - 1];
        target->SetHitOverlay(overlay.kind, overlay.variant, visualtextsound::kOverlayTicks);
    }
    return 1;
}

// ---- 174 ------------------------------------------------------------------

CGameEffect* CGameEffectPlaySound::Copy()
{
    return CopyAs<CGameEffectPlaySound>();
}

int32_t CGameEffectPlaySound::ApplyEffect(CGameSprite* target)
{
    PlaySound(resource, target);
    done = 1;
    return 1;
}
