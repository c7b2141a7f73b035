// A creature's own statistics record (CGameStatsSprite: best kill, kill
// tallies, time in the party, favourite spells and weapons). The computed
// statistics record that rules, scripts and effects read is in
// creature/CComputedStats.h.
#pragma once

#include "mfc/Afx.h"

#include "resource/DkDataTypes.h"

#include "creature/CComputedStats.h"

#include <cstdint>

class CGameSprite;

// A favourite spell or weapon and how often it was used.
class CGameStatsFavourite : public CObject {
public:
    CGameStatsFavourite() = default;

    CResourceName m_resourceName; // empty in an entry not yet filled
    int16_t m_useCount = 0;
};

// The statistics record a creature carries: its most valuable kill, its kill
// tallies, its time in the party and its favourite spells and weapons.
class CGameStatsSprite {
public:
    static constexpr int32_t FAVOURITES = 4;
    // Bytes of the record in a saved party record.
    static constexpr int32_t SAVED_SIZE = 116;

    CGameStatsSprite() = default;

    // Counts a kill of pKilled (nothing for null).
    void AddKill(CGameSprite* pKilled);
    DWORD GetBestKill() const;
    // Start and stop the party clock; a second start or stop changes nothing.
    void StartPartyTime();
    void StopPartyTime();
    // Ticks spent in the party, the running stint included.
    uint32_t GetTimeInParty() const;
    void SplitTimeInParty(uint16_t& nDays, uint8_t& nHours, uint8_t& nMinutes) const;
    // Count one use of a spell or weapon.
    void AddSpellUse(const CResourceName& name);
    void AddWeaponUse(const CResourceName& name);
    // The most used spell or weapon; empty when none.
    CResourceName GetFavouriteSpell() const;
    CResourceName GetFavouriteWeapon() const;
    void ResetFirstTally();
    void ResetSecondTally();

    // The saved block of a party record: SAVED_SIZE bytes, field by field,
    // little-endian. The reader takes a stored best-kill name as it is (the
    // party-record reader turns 0 into -1); false, and nothing read, when
    // fewer than SAVED_SIZE bytes are given.
    void Marshal(BYTE* pBlock) const;
    BOOL Unmarshal(const BYTE* pBlock, uint32_t nSize);

    DWORD m_bestKillName = 0xFFFFFFFF; // string reference of the best kill; -1 none
    uint32_t m_bestKillValue = 0;      // its experience value
    uint32_t m_partyTime = 0;          // ticks in the party in finished stints
    uint32_t m_joinTime = 0;           // game time the current stint began
    int32_t m_inParty = 0;             // 1 while the party clock runs
    uint32_t m_firstTallyExperience = 0;
    uint32_t m_firstTallyCount = 0;
    // The tally the character record shows.
    uint32_t m_secondTallyExperience = 0;
    uint32_t m_secondTallyCount = 0;
    CGameStatsFavourite m_favouriteSpells[FAVOURITES];
    CGameStatsFavourite m_favouriteWeapons[FAVOURITES];
};
