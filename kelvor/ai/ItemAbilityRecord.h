// The fields of an item's 56-byte ability record that the creature's attack,
// weapon choice and item-use checks read.
#pragma once

#include "util/ByteOrder.h"

#include <cstdint>

class CItem;

namespace itemability {

constexpr uint32_t kOfsType = 0;
constexpr uint32_t kOfsRange = 14;
constexpr uint32_t kOfsLauncherKind = 16;   // 0 none; 1..3 the launcher it is shot from
constexpr uint32_t kOfsSpeed = 18;
constexpr uint32_t kOfsToHit = 20;
constexpr uint32_t kOfsDieSides = 22;
constexpr uint32_t kOfsDieCount = 24;
constexpr uint32_t kOfsDamageBonus = 26;
constexpr uint32_t kOfsDamageType = 28;
constexpr uint32_t kOfsCharges = 34;
constexpr uint32_t kOfsChargeBehaviour = 36;
constexpr uint32_t kOfsFlags = 38;
constexpr uint32_t kOfsProjectileType = 42;

constexpr uint8_t kTypeMelee = 1;
constexpr uint8_t kTypeMissile = 2;
constexpr uint8_t kTypeLauncher = 4;
// Charge behaviours: what becomes of an item whose charges run out.
constexpr uint16_t kChargesItemVanishes = 1;
constexpr uint16_t kChargesItemUsedUp = 2;      // it turns into its used-up item
constexpr uint16_t kChargesKeptWhenUsedUp = 3;
// Ability flags.
constexpr uint32_t kFlagAddsStrength = 0x1;     // the strength damage bonus counts
constexpr uint32_t kFlagBreakable = 0x2;        // the item may break on use

struct Ability {
    uint8_t type = kTypeMelee;
    uint16_t range = 2;
    uint16_t launcherKind = 0;
    uint16_t speed = 0;
    int16_t toHit = -1;
    uint16_t dieSides = 0;
    uint16_t dieCount = 0;
    int16_t damageBonus = 0;
    uint16_t damageType = 0;
    uint16_t charges = 0;
    uint16_t chargeBehaviour = 0;
    uint32_t flags = 0;
    uint16_t projectileType = 0;
};

// A slot without an ability record fights with the default melee record:
// type 1, range 2, to-hit -1, nothing else.
inline Ability Read(const uint8_t* p)
{
    Ability a;
    if (p == nullptr)
        return a;
    a.type = p[kOfsType];
    a.range = platform::ReadLE16(p + kOfsRange);
    a.launcherKind = platform::ReadLE16(p + kOfsLauncherKind);
    a.speed = platform::ReadLE16(p + kOfsSpeed);
    a.toHit = platform::ReadLE16s(p + kOfsToHit);
    a.dieSides = platform::ReadLE16(p + kOfsDieSides);
    a.dieCount = platform::ReadLE16(p + kOfsDieCount);
    a.damageBonus = platform::ReadLE16s(p + kOfsDamageBonus);
    a.damageType = platform::ReadLE16(p + kOfsDamageType);
    a.charges = platform::ReadLE16(p + kOfsCharges);
    a.chargeBehaviour = platform::ReadLE16(p + kOfsChargeBehaviour);
    a.flags = platform::ReadLE32(p + kOfsFlags);
    a.projectileType = platform::ReadLE16(p + kOfsProjectileType);
    return a;
}

} // namespace itemability
