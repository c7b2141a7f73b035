// An item as it exists in the game: an item resource (type 1005) named by a
// resource name, plus the state of this copy (three usage counts, an extra
// value, a flag word). Constructing an item from a name resolves the random
// treasure, random magic and random scroll placeholders, gold amounts and
// quantity suffixes. Every other datum is read from the item resource, which
// each reader demands and releases around its read. Owned by one slot or
// list at a time (creature, container, store, message, script action).
#pragma once

#include "resource/DkDataTypes.h"
#include "sound/DkSound.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

class CGameEffect;
class CGameSprite;
class CItmResource;

// Derives from CObject so that lists of objects can delete it through the
// virtual destructor.
class CItem : public CObject {
public:
    static constexpr uint16_t ResourceType = 1005;

    // Flag bit of the instance: the item is identified.
    static constexpr uint32_t FlagIdentified = 0x1;

    // Offsets of the item resource fields read ("ITM " "V1.1").
    enum : uint32_t {
        GeneralNameOffset = 8,               // 4: string reference
        IdentifiedNameOffset = 12,           // 4: string reference, -1 none
        UsedUpItemOffset = 16,               // 8: item replacing this one when used up
        ItemFlagsOffset = 24,                // 4: bit 0x1000 tints the weapon colour range
        ItemTypeOffset = 28,                 // 2
        UsabilityOffset = 30,                // 4
        AppearanceOffset = 34,               // 2: look code; second character 'W' restricts it
        BaseValueOffset = 52,                // 4
        MaxStackAmountOffset = 56,           // 2
        IconOffset = 58,                     // 8: inventory icon
        LoreValueOffset = 66,                // 2: 0 starts identified
        GroundIconOffset = 68,               // 8
        WeightOffset = 76,                   // 4
        GeneralDescriptionOffset = 80,       // 4: string reference
        IdentifiedDescriptionOffset = 84,    // 4: string reference, -1 none
        DescriptionIconOffset = 88,          // 8
        InfoValueOffset = 96,                // 4: the weapon's enchantment, handed out by GetInfo
        AbilityTableOffset = 100,            // 4: 56-byte records
        AbilityCountOffset = 104,            // 2
        EffectTableOffset = 106,             // 4: 48-byte effect records
        EquipEffectCountOffset = 112,        // 2: the first records of the effect table
        DialogResRefOffset = 114,            // 8
        DialogNameRefOffset = 122,           // 4
        WeaponColorOffset = 126,             // 2
        // Ability record fields.
        AbilityEffectCountOffset = 30,       // 2
        AbilityFirstEffectOffset = 32,       // 2
        AbilityDefaultChargesOffset = 34,    // 2
        AbilityAttackMotionOffset = 44,      // 3 x 2: attack-motion percentages
    };

    // Look kinds of GetLook.
    enum { LookNone = 0, LookArmor = 1, LookHelmet = 2, LookShield = 3, LookWeapon = 4 };

    // Placeholder tables (resource names, upper-cased when used): random
    // treasure by level 1..5, random magic by level 1..2, random scroll by
    // level 1..2 (the third row is never reached).
    static constexpr const char* RandomTreasureTable[5][19] = {
        {"cp1010", "copear", "broring", "brobra", "rustdag", "clotchrm", "dratchrm", "cp1010", "broring",
         "cp1010", "cp1010", "copear", "broring", "brobra", "rustdag", "clotchrm", "dratchrm", "cp1010",
         "brobra"},
        {"cp4050", "silear", "silring", "silbra", "stiletto", "hammer", "ax", "bloochrm", "cratchrm",
         "RNDSCR01", "cp4050", "stiletto", "silear", "silring", "silbra", "cp4050", "ax", "silring",
         "cratchrm"},
        {"cp50100", "golear", "golring", "golbra", "axqual", "qstlo", "gsknife", "gsdagger", "RNDSCR02",
         "hearchrm", "knotchrm", "bonechrm", "cp50100", "golring", "RNDSCR02", "gsknife", "cp50100",
         "bonechrm", "RNDSCR02"},
        {"hearchrm", "cp20500", "cp20500", "cp20500", "hearchrm", "cp20500", "cp20500", "cp20500", "cp20500",
         "cp20500", "hearchrm", "cp20500", "cp20500", "cp20500", "hearchrm", "cp20500", "cp20500", "cp20500",
         "cp20500"},
        {"heaven", "umei", "zero", "bell", "aegis", "cp501000", "cp501000", "cp501000", "cp501000",
         "cp501000", "cp501000", "cp501000", "cp501000", "cp501000", "cp501000", "cp502000", "cp501000",
         "cp501000", "cp501000"},
    };
    static constexpr const char* RandomMagicTable[2][19] = {
        {"234", "234", "234", "234", "234", "234", "234", "234", "234", "234", "234", "234", "234", "234",
         "234", "234", "234", "234", "234"},
        {"234", "234", "234", "234", "234", "234", "234", "234", "234", "234", "234", "234", "234", "234",
         "234", "234", "234", "234", "234"},
    };
    static constexpr const char* RandomScrollTable[3][20] = {
        {"spwi101", "spwi102", "spwi105", "spwi107", "spwi111", "spwi114", "spwi115", "spwi102", "spwi107",
         "spwi114", "spwi101", "spwi102", "spwi105", "spwi107", "spwi111", "spwi114", "spwi115", "spwi102",
         "spwi107", "spwi114"},
        {"spwi101", "spwi102", "spwi105", "spwi107", "spwi111", "spwi114", "spwi115", "spwi201", "spwi207",
         "spwi211", "spwi213", "spwi301", "spwi304", "spwi307", "spwi309", "spwi402", "spwi405", "spwi201",
         "spwi301", "spwi211"},
        {"456", "456", "456", "456", "456", "456", "456", "456", "456", "456", "456", "456", "456", "456",
         "456", "456", "456", "456", "456", "456"},
    };

    // Empty name, no abilities, usage counts 1, 1, 1, extra 0, flags 0, no
    // dialogue.
    CItem() = default;
    // Resolves the name with the fixed placeholder tables, sets the counts,
    // extra value and flags, demands the resource; a stackable item gets
    // every count below 2 raised to 1; an item whose lore value is 0 starts
    // identified.
    CItem(const CResourceName& resRef, int16_t usageCount1, int16_t usageCount2, int16_t usageCount3,
          uint16_t extraValue, uint32_t flags);
    // Copies the other item's state and resolves its name with the rule
    // tables (RNDTREAS, RNDMAGIC); no stack rule.
    CItem(const CItem& other);
    // Counts back to 1, 1, 1, extra 0; destroys the sounds; releases the
    // resource.
    ~CItem() override;

    // An equal name changes nothing; otherwise gives the old demand back and
    // looks the new name up, demanding it when asked.
    void SetResRef(const CResourceName& resRef, BOOL bDemand);

    // ---- Readers (each demands and releases the resource) ---------------------------------
    // Also refreshes the cached count.
    int32_t GetAbilityCount();
    // Count n for 0 <= n < the ability count (1 the second, 2 the third,
    // any other the first); 0 otherwise.
    int16_t GetUsageCount(int32_t n);
    // The default charges of ability n; 0 for a stackable item.
    int16_t GetMaxUsageCount(int32_t n);
    // The 56-byte ability record n; null outside 0..count-1.
    BYTE* GetAbility(int32_t n);
    // A new effect (owned by the caller) from effect n of the ability.
    CGameEffect* GetAbilityEffect(int32_t ability, int32_t n);
    uint16_t GetItemType();
    uint32_t GetItemFlags();
    uint32_t GetUsability();
    uint32_t GetBaseValue();
    uint16_t GetMaxStackAmount();
    uint16_t GetLoreValue();
    // Times usage count 1 for a stackable item with a non-zero count.
    uint32_t GetWeight();
    // The identified name (or description) when identified and not -1,
    // else the general one.
    DWORD GetName();
    DWORD GetDescription();
    CResourceName GetIcon();
    CResourceName GetDescriptionIcon();
    CResourceName GetUsedUpItem();
    // "wmtrezr" when the item names none.
    CResourceName GetGroundIcon();
    // The sound played when the item is picked up.
    CResourceName GetPickUpSound();
    // Item type, flag word, 0 and the enchantment at offset 96: the weapon as
    // a weapon-immunity entry describes it.
    void GetInfo(uint16_t& itemType, uint32_t& itemFlags, uint32_t& zero, uint32_t& value);

    // For 0 <= n < the ability count: sets count n as GetUsageCount reads
    // it.
    void SetUsageCount(int32_t n, int16_t value);
    // Copies the dialogue name reference and resource name from the
    // resource (-1 and empty for an empty name).
    void LoadDialogInfo();

    // ---- Equipping ------------------------------------------------------------------------
    // Puts the item's look on the creature's animation and, unless told
    // not to, hands its equipping effects to the creature.
    void Equip(CGameSprite* pSprite, BOOL bNoEffects);
    // Removes the equipping effects (unless told not to) and resets the
    // look; with bRefresh and the clock stopped the creature's statistics
    // are refreshed at once.
    void Unequip(CGameSprite* pSprite, BOOL bRefresh, BOOL bNoEffects);
    // The look kind (LookNone..LookWeapon) and its code for the creature.
    int32_t GetLook(CString& sCode, CGameSprite* pSprite);

    // Facilities nothing calls.
    int16_t GetDefaultCharges();
    WORD GetAppearance();
    // Writes into the loaded resource data.
    void SetAppearance(WORD appearance);
    // Fills the two swing sounds by item type.
    void LoadSwingSounds();

    // ---- Members ----------------------------------------------------------------------------
    // The item resource: demanded flag, object, name.
    int32_t m_demanded = 0;
    CItmResource* m_pResource = nullptr;
    CResourceName m_resRef;
    // Cached number of abilities (0 for an empty name).
    int32_t m_abilityCount = 0;
    // Charges of abilities 0, 1 and 2; the first is also the stack quantity
    // and the amount of a "COPPER" item.
    int16_t m_usageCount1 = 1;
    int16_t m_usageCount2 = 1;
    int16_t m_usageCount3 = 1;
    // Carried with the item, not interpreted here.
    uint16_t m_extraValue = 0;
    // Bit 0 identified; the other bits are the owners'.
    uint32_t m_flags = 0;
    CSoundObject m_swingSounds[2];
    uint16_t m_swingSoundCount = 0;
    // The dialogue of a talking item.
    DWORD m_dialogNameRef = 0xFFFFFFFF;
    CResourceName m_dialogResRef;
};
