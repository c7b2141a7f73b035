// The creature statistics record: kills, time in the party, favourites and
// the 116-byte saved block.
#include "game/CGameStatsSprite.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "util/ByteOrder.h"

#include "fixtures/GameRecordWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class StatsTest : public ::testing::Test {
protected:
    // The game object is needed because the record takes the current time from its clock. The
    // application holds it by raw pointer, and the fixture creates and deletes it.
    void SetUp() override { m_app->m_pVtxGame = new CVtxGame; }
    // Runs before the members are destroyed, so the application is still alive here. Clearing the
    // pointer keeps the application's destructor from meeting a deleted game.
    void TearDown() override
    {
        delete m_app->m_pVtxGame;
        m_app->m_pVtxGame = nullptr;
    }
    // Sets the clock directly; in these tests time moves only through this call.
    void SetTime(uint32_t time) { m_app->m_pVtxGame->m_clock.m_gameTime = time; }

    // A creature worth the experience, named by the string reference.
    static std::unique_ptr<CGameSprite> Creature(uint32_t xpValue, uint32_t nameRef)
    {
        auto sprite = std::make_unique<CGameSprite>(nullptr, 0);
        sprite->GetDerivedStats().m_xpValue = xpValue;
        // OFS_NAME counts from the start of the whole creature record, while m_baseStats begins at
        // BASE_STATS_OFFSET within it, so the difference is the index into the array. The
        // reference is stored in little-endian order.
        platform::WriteLE32(sprite->m_baseStats + (CGameSprite::OFS_NAME - CGameSprite::BASE_STATS_OFFSET), nameRef);
        return sprite;
    }
    // Copies the text into a std::string so that comparisons look at the characters and not at
    // pointers.
    static std::string Name(const CResourceName& name) { return static_cast<LPCSTR>(name.GetString()); }

    std::unique_ptr<CKelvorDravek> m_app = std::make_unique<CKelvorDravek>();
    CGameStatsSprite m_stats;
};

} // namespace

TEST_F(StatsTest, ANewRecordHasNoBestKillNoTimeAndNoFavourites)
{
    // The marker for no kill is -1 as an unsigned value. Zero cannot serve, since it is a string
    // reference a record may hold, as the round-trip test below shows.
    EXPECT_EQ(m_stats.GetBestKill(), 0xFFFFFFFFu);
    EXPECT_EQ(m_stats.GetTimeInParty(), 0u);
    EXPECT_TRUE(m_stats.GetFavouriteSpell().IsEmpty());
    EXPECT_TRUE(m_stats.GetFavouriteWeapon().IsEmpty());
}

TEST_F(StatsTest, KillsKeepTheFirstOfTheMostValuable)
{
    // A null creature must be ignored: the tallies below count 3 kills, not 4.
    m_stats.AddKill(nullptr);
    // b and c are worth the same, which tests the tie. A kill replaces the best one only if it is
    // worth more, so 22 stays when 33 arrives. The experience adds up to 300 + 500 + 500 = 1300.
    auto a = Creature(300, 11), b = Creature(500, 22), c = Creature(500, 33);
    m_stats.AddKill(a.get());
    m_stats.AddKill(b.get());
    m_stats.AddKill(c.get());
    EXPECT_EQ(m_stats.GetBestKill(), 22u);
    EXPECT_EQ(m_stats.m_bestKillValue, 500u);
    EXPECT_EQ(m_stats.m_firstTallyCount, 3u);
    EXPECT_EQ(m_stats.m_secondTallyCount, 3u);
    EXPECT_EQ(m_stats.m_firstTallyExperience, 1300u);
    EXPECT_EQ(m_stats.m_secondTallyExperience, 1300u);
    // The two tallies run in parallel but are reset separately, so the first must keep its 3.
    m_stats.ResetSecondTally();
    EXPECT_EQ(m_stats.m_secondTallyCount, 0u);
    EXPECT_EQ(m_stats.m_firstTallyCount, 3u);
}

TEST_F(StatsTest, ThePartyClockRunsOnlyBetweenJoiningAndLeaving)
{
    // The first stay lasts from 1000 to 5000 and banks 4000 ticks.
    SetTime(1000);
    m_stats.StartPartyTime();
    SetTime(5000);
    m_stats.StopPartyTime();
    m_stats.StopPartyTime(); // a second stop changes nothing
    SetTime(9000);
    m_stats.StartPartyTime();
    SetTime(9500);
    m_stats.StartPartyTime(); // nor a second start
    SetTime(10000);
    // Read while the clock is running: 4000 banked plus 10000 - 9000 = 1000. Had the second start
    // at 9500 taken effect, the result would be 4500.
    EXPECT_EQ(m_stats.GetTimeInParty(), 5000u);
    SetTime(12000);
    m_stats.StopPartyTime();
    SetTime(20000);
    // The stop at 12000 added 3000 to the 4000 banked. The time up to 20000 must not count, as the
    // creature has left.
    EXPECT_EQ(m_stats.GetTimeInParty(), 7000u);

    struct Case {
        uint32_t ticks;
        uint16_t days;
        uint8_t hours;
        uint8_t minutes;
    };
    // The expected values fit a day of 108000 ticks, an hour of 4500 and a minute of 900. 112500 -
    // 108000 is exactly one hour; one tick less leaves 4499, which is no full hour and 4 full
    // minutes.
    for (const Case& c : {Case{112500, 1, 1, 0}, Case{112499, 1, 0, 4}, Case{0, 0, 0, 0}}) {
        CGameStatsSprite stats;
        stats.m_partyTime = c.ticks;
        // The outputs start at 9 so that an expected 0 proves the value was written.
        uint16_t days = 9;
        uint8_t hours = 9, minutes = 9;
        stats.SplitTimeInParty(days, hours, minutes);
        EXPECT_EQ(days, c.days) << c.ticks;
        EXPECT_EQ(hours, c.hours) << c.ticks;
        EXPECT_EQ(minutes, c.minutes) << c.ticks;
    }
}

TEST_F(StatsTest, TheLeastUsedFavouriteGivesWay)
{
    // A to D fill the four entries. The lowercase "a" counts as a second use of A, so A has 2 and
    // the others 1. E then finds no free entry and takes over the first one with the lowest count,
    // B at index 1, with its count starting again at 1.
    for (const char* spell : {"A", "B", "C", "D", "a", "E"})
        m_stats.AddSpellUse(CResourceName(spell));
    EXPECT_EQ(Name(m_stats.m_favouriteSpells[0].m_resourceName), "A");
    EXPECT_EQ(m_stats.m_favouriteSpells[0].m_useCount, 2);
    EXPECT_EQ(Name(m_stats.m_favouriteSpells[1].m_resourceName), "E");
    EXPECT_EQ(m_stats.m_favouriteSpells[1].m_useCount, 1);
    EXPECT_EQ(Name(m_stats.GetFavouriteSpell()), "A");
    // Equal counts: the lower entry is the favourite.
    m_stats.AddWeaponUse(CResourceName("SW1"));
    m_stats.AddWeaponUse(CResourceName("SW2"));
    EXPECT_EQ(Name(m_stats.GetFavouriteWeapon()), "SW1");
}

TEST_F(StatsTest, TheSavedBlockRoundTripsFieldByField)
{
    fixtures::StatsBlock block;
    block.bestKillName = 0;
    block.bestKillValue = 650;
    block.partyTime = 7;
    block.joinTime = 8;
    block.inParty = 1;
    block.firstExperience = 10;
    block.firstCount = 2;
    block.secondExperience = 20;
    block.secondCount = 3;
    // Entries other than the first are filled, so a wrong entry size or array offset would put the
    // values in the wrong place.
    block.spells[1] = "SPWI101";
    block.spellCounts[1] = 5;
    block.weapons[3] = "SW1H01";
    // The largest unsigned 16-bit value; the field is signed, so it is read back as -1 below.
    block.weaponCounts[3] = 0xFFFF;
    const std::string bytes = block.Bytes();
    ASSERT_EQ(bytes.size(), size_t(CGameStatsSprite::SAVED_SIZE));

    // Too short a block is refused and leaves the record alone.
    EXPECT_FALSE(m_stats.Unmarshal(reinterpret_cast<const BYTE*>(bytes.data()), 115));
    EXPECT_EQ(m_stats.m_bestKillValue, 0u);

    ASSERT_TRUE(m_stats.Unmarshal(reinterpret_cast<const BYTE*>(bytes.data()), CGameStatsSprite::SAVED_SIZE));
    EXPECT_EQ(m_stats.GetBestKill(), 0u); // the party-record reader turns 0 into -1, not the block
    EXPECT_EQ(m_stats.m_bestKillValue, 650u);
    EXPECT_EQ(m_stats.m_inParty, 1);
    EXPECT_EQ(m_stats.m_secondTallyCount, 3u);
    EXPECT_EQ(Name(m_stats.m_favouriteSpells[1].m_resourceName), "SPWI101");
    EXPECT_EQ(m_stats.m_favouriteSpells[1].m_useCount, 5);
    EXPECT_EQ(m_stats.m_favouriteWeapons[3].m_useCount, -1);

    // The buffer is filled with 0xEE so that a byte Marshal fails to write shows up in the
    // comparison, unless the block holds that same value there.
    std::string out(CGameStatsSprite::SAVED_SIZE, '\xEE');
    m_stats.Marshal(reinterpret_cast<BYTE*>(out.data()));
    EXPECT_EQ(out, bytes);
}
