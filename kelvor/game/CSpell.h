// A spell: the game layer's handle on one spell resource (type 1006). It
// keeps a load request on the resource while it lives; every accessor
// demands the data for the call and releases it afterwards. An empty name or
// a missing resource makes every accessor answer its "empty" value.
#pragma once

#include "resource/DkDataTypes.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

class CGameEffect;
class CSplResource;

class CSpell {
public:
    static constexpr uint16_t ResourceType = 1006;

    // Offsets of the fields the accessors read from the spell data.
    enum : uint32_t {
        NameOffset = 8,                 // 4: string reference
        CastingSoundOffset = 16,        // 8: sound name
        SpellTypeOffset = 28,           // 2
        UsabilityFlagsOffset = 30,      // 4
        CastingGraphicsOffset = 34,     // 2
        LevelOffset = 52,               // 2
        IconOffset = 58,                // 8: icon name
        ExtraNameOffset = 88,           // 8: a further resource name
        DescriptionOffset = 80,         // 4: string reference
        AbilityCountOffset = 104,       // 2
        CastingEffectCountOffset = 112, // 2
    };
    // Offsets inside a 40-byte ability record.
    enum : uint32_t {
        AbilityFlagsOffset = 0,         // 2: flag word
        AbilityTargetOffset = 12,       // 2: target kind, 1 a creature
        AbilityMinLevelOffset = 16,     // 2: minimum caster level, unsigned
        AbilityCastingSpeedOffset = 18, // 2: casting speed, signed
        AbilityEffectCountOffset = 30,  // 2
        AbilityProjectileOffset = 38,   // 2: projectile type
    };

    CSpell() = default;
    // Stores the name, looks the resource up and requests it.
    explicit CSpell(const CResourceName& name);
    // Cancels the load request, gives the resource object back and forgets
    // it.
    ~CSpell();
    CSpell(const CSpell&) = delete;
    CSpell& operator=(const CSpell&) = delete;

    // Replaces the spell: cancels the old request, looks the new name up and
    // requests it when asked; an empty or unknown name leaves no resource.
    void SetResRef(const CResourceName& name, BOOL bRequest);

    // Demand and release one more time; true when there is a resource
    // object.
    bool Demand();
    bool Release();

    uint16_t GetAbilityCount();
    // True with the icon name copied; true without copying when there is no
    // resource object; false for an empty name.
    bool GetIcon(CResourceName& icon);
    // The resource name at ExtraNameOffset; empty for an empty name or when
    // there is no spell data.
    CResourceName GetExtraName();
    // The 40-byte ability record inside the spell data; null outside the
    // abilities.
    BYTE* GetAbility(int32_t ability);
    // A new effect (owned by the caller) from effect n of the ability; null
    // when n is not below the ability's effect count.
    CGameEffect* GetAbilityEffect(int32_t ability, int32_t n);
    uint16_t GetLevel();
    uint32_t GetUsabilityFlags();
    DWORD GetName();
    DWORD GetDescription();
    uint16_t GetSpellType();
    // A new effect from casting effect n (counted from the start of the
    // effect table); null when n is not below the count.
    CGameEffect* GetCastingEffect(int32_t n);
    uint16_t GetCastingEffectCount();
    uint16_t GetCastingGraphics();
    // Empty when the spell names no sound.
    CResourceName GetCastingSound();

    // The spell holds a load request on its resource.
    int32_t m_requested = 0;
    // Null when the name is empty or unknown.
    CSplResource* m_pResource = nullptr;
    CResourceName m_name;
};
