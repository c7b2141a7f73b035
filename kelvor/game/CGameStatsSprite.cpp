// A creature's statistics record: kills, time in the party, favourite spells
// and weapons, and its 116-byte saved block.
#include "game/CGameStatsSprite.h"

#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "util/ByteOrder.h"

using platform::ReadLE16;
using platform::ReadLE32;
using platform::WriteLE16;
using platform::WriteLE32;

namespace {

// One use of a name: its entry counts up, or the first least used entry
// (empty ones first) takes the name.
void AddUse(CGameStatsFavourite* pEntries, const CResourceName& name)
{
    // The replacement is chosen only after all entries were compared, so a match further down wins
    // over an empty entry before it. Counts of 3, 1, 1, 2 give the second entry, as only a smaller
    // count replaces the choice.
    int32_t nLeast = -1;
    int16_t nLeastCount = 32767;
    for (int32_t i = 0; i < CGameStatsSprite::FAVOURITES; ++i) {
        if (pEntries[i].m_resourceName == name) {
            ++pEntries[i].m_useCount;
            return;
        }
        if (pEntries[i].m_useCount < nLeastCount) {
            nLeastCount = pEntries[i].m_useCount;
            nLeast = i;
        }
    }
    // Reached with no choice only when all the counts stand at 32767; the new name is then
    // dropped.
    if (nLeast < 0)
        return;
    pEntries[nLeast].m_resourceName = name;
    // The newcomer starts from one use and does not inherit the count of the name it pushes out.
    pEntries[nLeast].m_useCount = 1;
}

// The most used entry's name; the first of equal counts; never one unused.
CResourceName Favourite(const CGameStatsFavourite* pEntries)
{
    CResourceName best;
    int16_t nBestCount = 0;
    for (int32_t i = 0; i < CGameStatsSprite::FAVOURITES; ++i) {
        if (pEntries[i].m_useCount > nBestCount) {
            nBestCount = pEntries[i].m_useCount;
            best = pEntries[i].m_resourceName;
        }
    }
    return best;
}

// Block offsets of the saved form.
enum : uint32_t {
    // Each name list is 4 * 8 bytes and each count list 4 * 2, so spells run from 36 to 76 and
    // weapons from 76 to 116, the saved size. Moving an offset would make existing saved blocks
    // unreadable.
    BestKillNameAt = 0,
    BestKillValueAt = 4,
    PartyTimeAt = 8,
    JoinTimeAt = 12,
    InPartyAt = 16,
    FirstExperienceAt = 20,
    FirstCountAt = 24,
    SecondExperienceAt = 28,
    SecondCountAt = 32,
    SpellNamesAt = 36,
    SpellCountsAt = 68,
    WeaponNamesAt = 76,
    WeaponCountsAt = 108,
};

} // namespace

void CGameStatsSprite::AddKill(CGameSprite* pKilled)
{
    if (pKilled == nullptr)
        return;
    const uint32_t nValue = pKilled->GetDerivedStats().m_xpValue;
    ++m_firstTallyCount;
    ++m_secondTallyCount;
    m_firstTallyExperience += nValue;
    m_secondTallyExperience += nValue;
    // The first of equally valued kills stays the best one, and a kill worth 0 never becomes it.
    if (nValue > m_bestKillValue) {
        m_bestKillValue = nValue;
        // m_baseStats begins at BASE_STATS_OFFSET, so that is taken off OFS_NAME to get the index
        // within the array.
        m_bestKillName = ReadLE32(pKilled->m_baseStats + (CGameSprite::OFS_NAME - CGameSprite::BASE_STATS_OFFSET));
    }
}

DWORD CGameStatsSprite::GetBestKill() const
{
    return m_bestKillName;
}

void CGameStatsSprite::StartPartyTime()
{
    // Without this check a second start would move m_joinTime forward and lose the time already
    // run.
    if (m_inParty != 0)
        return;
    m_joinTime = GameTime();
    m_inParty = 1;
}

void CGameStatsSprite::StopPartyTime()
{
    if (m_inParty == 0)
        return;
    // Folds the finished stint into the total. Clearing the flag next keeps a second stop from
    // adding it again; m_joinTime may stay stale, as it counts only while the flag is set.
    m_partyTime += GameTime() - m_joinTime;
    m_inParty = 0;
}

uint32_t CGameStatsSprite::GetTimeInParty() const
{
    return m_inParty != 0 ? m_partyTime + (GameTime() - m_joinTime) : m_partyTime;
}

// A minute is 900 ticks, an hour 4500 (five minutes) and a day 108000 (24 hours). For 250000 ticks
// the days are 2 with 34000 left, which gives 7 hours; 250000 % 4500 is 2500, which gives 2
// minutes.
void CGameStatsSprite::SplitTimeInParty(uint16_t& nDays, uint8_t& nHours, uint8_t& nMinutes) const
{
    const uint32_t nTime = GetTimeInParty();
    nDays = static_cast<uint16_t>(nTime / 108000);
    nHours = static_cast<uint8_t>((nTime % 108000) / 15 / 60 / 5);
    nMinutes = static_cast<uint8_t>((nTime % 4500) / 15 / 60);
}

void CGameStatsSprite::AddSpellUse(const CResourceName& name)
{
    AddUse(m_favouriteSpells, name);
}

void CGameStatsSprite::AddWeaponUse(const CResourceName& name)
{
    AddUse(m_favouriteWeapons, name);
}

CResourceName CGameStatsSprite::GetFavouriteSpell() const
{
    return Favourite(m_favouriteSpells);
}

CResourceName CGameStatsSprite::GetFavouriteWeapon() const
{
    return Favourite(m_favouriteWeapons);
}

void CGameStatsSprite::ResetFirstTally()
{
    m_firstTallyExperience = 0;
    m_firstTallyCount = 0;
}

void CGameStatsSprite::ResetSecondTally()
{
    m_secondTallyExperience = 0;
    m_secondTallyCount = 0;
}

// Needs room for SAVED_SIZE bytes at pBlock. A running stint is stored as its start time and flag,
// not folded into the total.
void CGameStatsSprite::Marshal(BYTE* pBlock) const
{
    WriteLE32(pBlock + BestKillNameAt, m_bestKillName);
    WriteLE32(pBlock + BestKillValueAt, m_bestKillValue);
    WriteLE32(pBlock + PartyTimeAt, m_partyTime);
    WriteLE32(pBlock + JoinTimeAt, m_joinTime);
    WriteLE32(pBlock + InPartyAt, static_cast<uint32_t>(m_inParty));
    WriteLE32(pBlock + FirstExperienceAt, m_firstTallyExperience);
    WriteLE32(pBlock + FirstCountAt, m_firstTallyCount);
    WriteLE32(pBlock + SecondExperienceAt, m_secondTallyExperience);
    WriteLE32(pBlock + SecondCountAt, m_secondTallyCount);
    for (int32_t i = 0; i < FAVOURITES; ++i) {
        m_favouriteSpells[i].m_resourceName.CopyTo(pBlock + SpellNamesAt + 8 * i);
        WriteLE16(pBlock + SpellCountsAt + 2 * i, static_cast<uint16_t>(m_favouriteSpells[i].m_useCount));
        m_favouriteWeapons[i].m_resourceName.CopyTo(pBlock + WeaponNamesAt + 8 * i);
        WriteLE16(pBlock + WeaponCountsAt + 2 * i, static_cast<uint16_t>(m_favouriteWeapons[i].m_useCount));
    }
}

BOOL CGameStatsSprite::Unmarshal(const BYTE* pBlock, uint32_t nSize)
{
    // Checked before any field is assigned, so a refused block leaves the record as it was. A
    // longer block is accepted and its extra bytes are ignored.
    if (pBlock == nullptr || nSize < static_cast<uint32_t>(SAVED_SIZE))
        return FALSE;
    m_bestKillName = ReadLE32(pBlock + BestKillNameAt);
    m_bestKillValue = ReadLE32(pBlock + BestKillValueAt);
    m_partyTime = ReadLE32(pBlock + PartyTimeAt);
    // If the stint was running when saved it goes on from this time, so GetTimeInParty is right
    // only when GameTime continues the saved game's clock.
    m_joinTime = ReadLE32(pBlock + JoinTimeAt);
    m_inParty = static_cast<int32_t>(ReadLE32(pBlock + InPartyAt));
    m_firstTallyExperience = ReadLE32(pBlock + FirstExperienceAt);
    m_firstTallyCount = ReadLE32(pBlock + FirstCountAt);
    m_secondTallyExperience = ReadLE32(pBlock + SecondExperienceAt);
    m_secondTallyCount = ReadLE32(pBlock + SecondCountAt);
    for (int32_t i = 0; i < FAVOURITES; ++i) {
        m_favouriteSpells[i].m_resourceName.SetFromField(pBlock + SpellNamesAt + 8 * i);
        m_favouriteSpells[i].m_useCount = static_cast<int16_t>(ReadLE16(pBlock + SpellCountsAt + 2 * i));
        m_favouriteWeapons[i].m_resourceName.SetFromField(pBlock + WeaponNamesAt + 8 * i);
        m_favouriteWeapons[i].m_useCount = static_cast<int16_t>(ReadLE16(pBlock + WeaponCountsAt + 2 * i));
    }
    return TRUE;
}
