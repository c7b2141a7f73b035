// Chunks: landing, bouncing and resting, walls, the swallowing terrain, the
// save answer, a refused registration; and the creature's burst that throws
// them.
#include "creature/CGameChunk.h"
#include "creature/ObjCreature.h"
#include "projectile/NewSpellEffects.h"
#include "util/ByteOrder.h"

#include "kelvor/creature/VisualObjectTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

namespace {

using creaturetest::TestAnimationType;

// A chunk's position is in map points, and a terrain cell is 16 points wide and 12 high, so point
// (88, 66) lies in cell (5, 5). Heights are negative above the ground and 0 on it. Tests step
// chunks by calling Update themselves, one call per tick.
class ChunkTest : public VisualObjectTest {
protected:
    // Open ground with terrain 12 in cell (5, 5) and a wall in cell (10, 10).
    std::vector<std::string> MapRows() override
    {
        std::vector<std::string> rows(30, std::string(40, '.'));
        // The terrain number is stored as an offset from '0', so 12 gives the character '<', past
        // the digits. The first index is the row and the second the column.
        rows[5][5] = static_cast<char>('0' + CGameChunk::SWALLOWING_TERRAIN);
        rows[10][10] = '#';
        return rows;
    }
    // Only the values a test varies are parameters. The chunk comes back registered in the area,
    // or null if it was refused.
    CGameChunk* NewChunk(POINT at, int32_t vx, int32_t vy, int32_t height, int32_t speed, uint8_t restTicks = 128)
    {
        CGameChunk* pChunk =
            CGameChunk::Create(0x100, kColors, CResourceName(), m_area, at, vx, vy, height, speed, restTicks, 32);
        // A fatal ASSERT can't be used in a function that returns a value, so a null is reported
        // here, skipped below and checked again by each caller.
        EXPECT_NE(pChunk, nullptr);
        if (pChunk != nullptr)
            UseTestAnimation(pChunk->m_animation);
        return pChunk;
    }
};

TEST_F(ChunkTest, ACreatedChunkStandsInTheAreaAndMaySaveTheGame)
{
    CGameChunk* pChunk = NewChunk({100, 50}, 1, -1, -20, 4);
    ASSERT_NE(pChunk, nullptr);
    EXPECT_TRUE(IsRegistered(pChunk->GetId()));
    EXPECT_EQ(pChunk->GetArea(), m_area);
    EXPECT_EQ(pChunk->m_pos.x, 100);
    EXPECT_EQ(pChunk->m_pos.y, 50);
    EXPECT_EQ(pChunk->m_height, -20);
    EXPECT_EQ(pChunk->m_bouncesLeft, 3);
    EXPECT_TRUE(pChunk->m_moving);
    // Starting from 0 shows that CanSaveGame writes the string number itself, even though it
    // answers TRUE.
    DWORD strRef = 0;
    EXPECT_TRUE(pChunk->CanSaveGame(strRef));
    EXPECT_EQ(strRef, 34597u);
}

TEST_F(ChunkTest, ARefusedRegistrationAnswersNullAndLeavesNothing)
{
    FillRegistry();
    // Counted after the registry is filled, so the later comparison shows whether the refused
    // chunk left an entry behind.
    const size_t nBefore = Registered<CGameObject>().size();
    EXPECT_EQ(CGameChunk::Create(0x100, kColors, CResourceName(), m_area, {100, 50}, 0, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(Registered<CGameObject>().size(), nBefore);
}

// Landing on terrain 12 ends the chunk on that tick; elsewhere it bounces.
TEST_F(ChunkTest, LandingOnTerrainTwelveEndsTheChunkWithoutABounce)
{
    // Both points are cell centres in row 5: (88, 66) is in the terrain 12 cell and (120, 66) is
    // in open cell (7, 5).
    struct Case {
        POINT at;
        bool swallowed;
    } cases[] = {{{5 * 16 + 8, 5 * 12 + 6}, true}, {{7 * 16 + 8, 5 * 12 + 6}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swallowed);
        // With height and speed both 0 the chunk is already at the ground, so the first Update is
        // its landing.
        CGameChunk* pChunk = NewChunk(c.at, 0, 0, 0, 0);
        ASSERT_NE(pChunk, nullptr);
        // The id is taken before Update because a swallowed chunk is gone afterwards; the pointer
        // is read again only in the case where the chunk survives.
        const int32_t id = pChunk->GetId();
        pChunk->Update();
        EXPECT_EQ(IsRegistered(id), !c.swallowed);
        if (!c.swallowed) {
            EXPECT_EQ(pChunk->m_bouncesLeft, 2);
            // The new speed is the three bounces left before the landing times 1 to 3, so 3 is the
            // lowest possible value.
            EXPECT_GE(pChunk->m_verticalSpeed, 3);
        }
    }
}

// A burst's chunks rise at 3, 6 or 9, bounce at bounces x (1..3) with the
// bounces left 3, 2 and 1, and then rest.
TEST_F(ChunkTest, BurstChunksRiseBounceThreeTimesWithShrinkingSpeedsAndRest)
{
    // One set for each bounce: 3, 2 and 1 bounces left, each times 1, 2 or 3. The first set also
    // serves for the speeds at which chunks are thrown.
    const std::set<int32_t> expected[] = {{3, 6, 9}, {2, 4, 6}, {1, 2, 3}};
    std::set<int32_t> seen[3];
    std::set<int32_t> rising;
    // Each burst gives at least 10 chunks, so eight seeds give at least 80, enough for each
    // expected speed to turn up in the final set comparisons.
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::srand(seed);
        CGameSprite* pCreature = Creature(MakeCreature());
        auto* pType = UseTestAnimation(pCreature->m_animation);
        // The hot spot's height decides where chunks start: 60 / 5 = 12, with up to 35 more, gives
        // heights from -12 down to -47.
        pType->frameCentre = {16, 60};
        pCreature->m_pArea = m_area;
        pCreature->m_pos = {320, 180};
        pCreature->Burst(1);
        std::vector<CGameChunk*> chunks = Registered<CGameChunk>();
        ASSERT_GE(chunks.size(), 10u);
        for (CGameChunk* pChunk : chunks) {
            UseTestAnimation(pChunk->m_animation);
            rising.insert(pChunk->m_verticalSpeed);
            EXPECT_LE(pChunk->m_height, -12);    // at least a fifth of the hot spot's 60 up
            EXPECT_GE(pChunk->m_height, -12 - 35);
            int32_t nBounces = 0;
            // The limit of 200 ticks ends the loop if a chunk never comes to rest; the check on
            // m_moving after it then fails.
            for (int32_t tick = 0; tick < 200 && pChunk->m_moving; ++tick) {
                // Update doesn't report a bounce, so one is recognised by the count of bounces
                // left changing across the call.
                const uint8_t nLeft = pChunk->m_bouncesLeft;
                pChunk->Update();
                if (pChunk->m_bouncesLeft != nLeft) {
                    // This must be fatal, because nBounces indexes arrays of three just below.
                    ASSERT_LT(nBounces, 3);
                    EXPECT_EQ(expected[nBounces].count(pChunk->m_verticalSpeed), 1u)
                        << "bounce " << nBounces << " speed " << pChunk->m_verticalSpeed;
                    seen[nBounces].insert(pChunk->m_verticalSpeed);
                    ++nBounces;
                }
            }
            EXPECT_EQ(nBounces, 3);
            EXPECT_FALSE(pChunk->m_moving);
            // A resting chunk would stay registered and be counted among the next seed's chunks.
            pChunk->RemoveFromArea();
        }
        pCreature->m_pArea = nullptr;
    }
    EXPECT_EQ(rising, expected[0]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(seen[i], expected[i]) << "bounce " << i;
}

// Once it stops moving the chunk stays its rest ticks; 0 wraps to 256.
TEST_F(ChunkTest, ARestingChunkStaysItsRestTicksAndZeroMeansTwoHundredFiftySix)
{
    struct Case {
        uint8_t restTicks;
        int32_t lasts;
    } cases[] = {{0, 256}, {1, 1}, {128, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.restTicks));
        CGameChunk* pChunk = NewChunk({100, 100}, 0, 0, 0, 0, c.restTicks);
        ASSERT_NE(pChunk, nullptr);
        const int32_t id = pChunk->GetId();
        // With no bounces left the first landing stops the chunk, so the count of rest ticks
        // starts from a known point.
        pChunk->m_bouncesLeft = 0;
        pChunk->Update();   // lands and stops
        ASSERT_FALSE(pChunk->m_moving);
        int32_t nTicks = 0;
        // The loop asks by id because the chunk removes itself when its time is up. The limit of
        // 300 lies above the longest expected rest, 256.
        while (IsRegistered(id) && nTicks < 300) {
            pChunk->Update();
            ++nTicks;
        }
        EXPECT_EQ(nTicks, c.lasts);
    }
}

// Entering an impassable cell sends the chunk back along each axis whose
// cell index changed.
TEST_F(ChunkTest, EnteringAWallReversesTheAxesWhoseCellChanged)
{
    // The wall cell covers x 160 to 175 and y 120 to 131. From (159, 119) a step of (2, 2) would
    // reach (161, 121), changing column and row, so both speeds turn and the chunk moves to (157,
    // 117) in the same tick. From (165, 119) only the row changes, so x still advances to 166.
    struct Case {
        const char* name;
        POINT at;
        int32_t vx, vy;
        POINT after;
        int32_t vxAfter, vyAfter;
    } cases[] = {
        {"diagonally", {159, 119}, 2, 2, {157, 117}, -2, -2},
        {"across a row boundary", {165, 119}, 1, 2, {166, 117}, 1, -2},
        {"across a column boundary", {159, 125}, 2, 1, {157, 126}, -2, 1},
        {"into open ground", {175, 119}, 2, 2, {177, 121}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A height of -100 with no vertical speed keeps the chunk off the ground, so no landing or
        // bounce mixes with the wall check.
        CGameChunk* pChunk = NewChunk(c.at, c.vx, c.vy, -100, 0);
        ASSERT_NE(pChunk, nullptr);
        pChunk->Update();
        EXPECT_EQ(pChunk->m_pos.x, c.after.x);
        EXPECT_EQ(pChunk->m_pos.y, c.after.y);
        EXPECT_EQ(pChunk->m_velocityX, c.vxAfter);
        EXPECT_EQ(pChunk->m_velocityY, c.vyAfter);
        EXPECT_EQ(pChunk->m_height, -100);
        pChunk->RemoveFromArea();
    }
}

// ---- The creature's burst ----

class BurstTest : public ChunkTest {
protected:
    // The hot spot height of 61 is odd on purpose: half of it is 30.5, which shows how the lift is
    // rounded. The creature's area is set directly here, so TearDown has to clear it again.
    void SetUp() override
    {
        ChunkTest::SetUp();
        m_creature = Creature(MakeCreature());
        ASSERT_NE(m_creature, nullptr);
        m_anim = UseTestAnimation(m_creature->m_animation);
        m_anim->frameCentre = {16, 61};
        m_creature->m_pArea = m_area;
        m_creature->m_pos = {320, 180};
    }
    // The area pointer is cleared before the base class tears down, while the creature is still
    // there to be changed.
    void TearDown() override
    {
        m_creature->m_pArea = nullptr;
        ChunkTest::TearDown();
    }
    // Takes an offset within the whole creature record and turns it into an index into
    // m_baseStats, so the offset must not be below BASE_STATS_OFFSET.
    uint8_t BaseByte(uint32_t offset) const { return m_creature->m_baseStats[offset - CGameSprite::BASE_STATS_OFFSET]; }

    CGameSprite* m_creature = nullptr;
    // Belongs to the creature's animation and goes stale once a burst gives the creature a new
    // animation type.
    TestAnimationType* m_anim = nullptr;
};

TEST_F(BurstTest, VariantsZeroAndOneRecolourTheCreatureAndThrowTenToTwentyFiveChunks)
{
    struct Case {
        uint8_t variant;
        uint8_t color;
    } cases[] = {{0, 71}, {1, 72}};
    std::set<size_t> counts;
    // Forty seeds with two variants make 80 bursts, and their chunk counts are gathered in one
    // set.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " variant " << int(c.variant));
            std::srand(seed);
            // Chunks of the round before must go first, or they would be counted with this burst's
            // 10 to 25.
            for (CGameChunk* pChunk : Registered<CGameChunk>())
                pChunk->RemoveFromArea();
            // Height and animation flag are reset so that each round shows the burst setting them,
            // not a value left from the last one.
            m_creature->m_height = 0;
            m_creature->m_animationRunning = FALSE;
            m_creature->Burst(c.variant);
            EXPECT_EQ(m_creature->m_height, -30);   // half the hot spot's 61, toward zero
            EXPECT_TRUE(m_creature->m_animationRunning);
            const std::set<int32_t> tossSpeeds = {3, 6, 9};
            EXPECT_EQ(tossSpeeds.count(m_creature->m_tossSpeed), 1u);
            // The animation number is read from the raw base statistics, where it is stored low
            // byte first, so the change is seen in the record as well as in the animation object.
            EXPECT_EQ(platform::ReadLE16(m_creature->m_baseStats +
                                         (CGameSprite::OFS_ANIMATION_ID - CGameSprite::BASE_STATS_OFFSET)),
                      0x100);
            for (uint32_t i = 0; i < 7; ++i)
                EXPECT_EQ(BaseByte(CGameSprite::OFS_COLORS + i), c.color);
            EXPECT_NE(m_creature->m_animation.m_animationType, nullptr);
            const std::vector<CGameChunk*> chunks = Registered<CGameChunk>();
            EXPECT_GE(chunks.size(), 10u);
            EXPECT_LE(chunks.size(), 25u);
            counts.insert(chunks.size());
            for (CGameChunk* pChunk : chunks) {
                EXPECT_EQ(pChunk->m_pos.x, 320);
                EXPECT_EQ(pChunk->m_pos.y, 180);
                EXPECT_EQ(pChunk->m_restTicks, 128);
                EXPECT_EQ(pChunk->m_fadeThreshold, 32);
                EXPECT_GE(pChunk->m_velocityX, -3);
                EXPECT_LE(pChunk->m_velocityX, 3);
                EXPECT_GE(pChunk->m_velocityY, -3);
                EXPECT_LE(pChunk->m_velocityY, 3);
            }
            // Replaced by the burst's animation type on the next round.
            m_anim = nullptr;
            // The new animation type needs the same hot spot again, or the next burst would not
            // give a height of -30.
            UseTestAnimation(m_creature->m_animation)->frameCentre = {16, 61};
        }
    }
    // The count spreads over its range rather than sitting at one value.
    EXPECT_GT(counts.size(), 3u);
}

// This variant lifts the creature by the same half of the hot spot, but throws no chunks: it stops
// drawing the creature and puts a single visual in the front list of the creature's area.
TEST_F(BurstTest, VariantTwoHidesTheCreatureInAnExplosionWithLargeBlood)
{
    Game().m_options.m_memoryLevel = 1;
    m_creature->Burst(2);
    EXPECT_FALSE(m_creature->m_renderActive);
    EXPECT_EQ(m_creature->m_height, -30);
    EXPECT_TRUE(Registered<CGameChunk>().empty());
    std::vector<CSpellVisualCell*> visuals = Registered<CSpellVisualCell>();
    ASSERT_EQ(visuals.size(), 1u);
    EXPECT_EQ(visuals[0]->m_cell, CResourceName("S099EXPL"));
    EXPECT_EQ(visuals[0]->GetArea(), m_area);
    EXPECT_EQ(visuals[0]->GetListType(), CGameObject::LIST_FRONT);
    EXPECT_EQ(m_creature->m_hitOverlayKind, 8);
}

} // namespace
