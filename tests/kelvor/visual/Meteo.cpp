// The meteor as it is built and launched: its 40 to 60 rocks, each with its
// own speed and sequence (sequence 0 when the rock's cell is missing), the
// display corrections and cut-scene flag it keeps, its selector from the
// caster's, the launch point and view origin, and the rocks it deletes when
// it goes before firing them.
#include "visual/SpellVisualSequences.h"

#include "kelvor/projectile/ProjectileHarness.h"

#include "area/CGameArea.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "video/DkVidImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace meteotest {

std::vector<CSpellVisualMeteoRock*> Rocks(CSpellVisualMeteo& meteo)
{
    std::vector<CSpellVisualMeteoRock*> rocks;
    for (POSITION pos = meteo.rocks.GetHeadPosition(); pos != nullptr;)
        rocks.push_back(static_cast<CSpellVisualMeteoRock*>(meteo.rocks.GetNext(pos)));
    return rocks;
}

CAIObjectType Selector(uint8_t allegiance, uint8_t cls)
{
    CAIObjectType selector(CProjectile::allZeroSelector);
    selector.m_allegiance = allegiance;
    selector.m_class = cls;
    return selector;
}

constexpr int kRockSequences = 3;

} // namespace meteotest

using meteotest::Rocks;

class MeteoTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S061ROCK.BAM", projectiletest::CellFile(meteotest::kRockSequences, 2)}};
    }
};

// The draws in order: the count, then each rock's speed and sequence; the
// count stays within 40..60 and every rock is the meteor's.
TEST_F(MeteoTest, ItHoldsItsDrawnCountOfRocksEachWithItsOwnSpeedAndSequence)
{
    for (unsigned seed : {1u, 2u, 7u, 99u, 12345u}) {
        SCOPED_TRACE(seed);
        crt::srand(seed);
        const int nCount = crt::rand() % 21 + 40;
        std::vector<int> speeds;
        std::vector<int> sequences;
        for (int i = 0; i < nCount; ++i) {
            speeds.push_back(30 + crt::rand() % 61);
            sequences.push_back(crt::rand() % meteotest::kRockSequences);
        }
        const int nNext = crt::rand();

        crt::srand(seed);
        CSpellVisualMeteo meteo(CProjectile::allZeroSelector);
        EXPECT_EQ(crt::rand(), nNext);
        ASSERT_EQ(meteo.rockCount, nCount);
        EXPECT_GE(meteo.rockCount, 40);
        EXPECT_LE(meteo.rockCount, 60);
        const std::vector<CSpellVisualMeteoRock*> rocks = Rocks(meteo);
        ASSERT_EQ(rocks.size(), static_cast<size_t>(nCount));
        for (int i = 0; i < nCount; ++i) {
            EXPECT_EQ(rocks[i]->meteo, &meteo);
            EXPECT_EQ(rocks[i]->m_speed, speeds[i]) << i;
            EXPECT_EQ(rocks[i]->m_pMainCell->GetSequence(), sequences[i]) << i;
            EXPECT_EQ(rocks[i]->m_pMainCell->GetResourceName(), CResourceName("S061ROCK"));
            EXPECT_EQ(rocks[i]->GetDrawFlags(), CSpellVisualLargeCell::DRAW_LUMINANCE);
            EXPECT_TRUE(rocks[i]->m_fireSound.IsEmpty());
            EXPECT_TRUE(rocks[i]->m_arrivalSound.IsEmpty());
        }
        EXPECT_EQ(meteo.state, 0);
        EXPECT_EQ(meteo.phaseTicks, 0);
        EXPECT_EQ(meteo.rocksLanded, 0);
        EXPECT_EQ(meteo.beam, nullptr);
    }
}

// A rock whose cell cannot be had still makes its sequence draw (the draws
// after it stay in step) and shows sequence 0 instead of dividing by zero.
TEST_F(MeteoTest, ARockWithoutItsCellTakesSequenceZeroAfterTheSameDraws)
{
    crt::srand(5);
    crt::rand();
    crt::rand();
    const int nNext = crt::rand();
    crt::srand(5);
    CSpellVisualMeteoRock rock(nullptr, CResourceName("NOSUCHRK"));
    EXPECT_EQ(rock.m_pMainCell->GetSequence(), 0);
    EXPECT_EQ(crt::rand(), nNext);
}

// The display corrections and the cut-scene flag of the moment it is built,
// and the display mode each rock records.
TEST_F(MeteoTest, ItKeepsTheDisplayCorrectionsAndCutSceneFlagOfItsConstruction)
{
    dravektest::ImageMode& mode = UseImageMode(32);
    mode.m_gammaCorrection = 17;
    mode.m_brightnessCorrection = 23;
    m_game->cutSceneMode = 1;
    CSpellVisualMeteo meteo(CProjectile::allZeroSelector);
    m_game->cutSceneMode = 0;
    mode.m_gammaCorrection = 0;
    EXPECT_EQ(meteo.savedGamma, 17);
    EXPECT_EQ(meteo.savedBrightness, 23);
    EXPECT_EQ(meteo.cutSceneAtStart, 1);
    EXPECT_EQ(Rocks(meteo).front()->displayMode, &mode);
}

// Made without a caster (the all-zero selector) it aims at the enemies of
// that selector, EA 200; from a selector of EA 128 and class 255 at
// everything; otherwise at the caster's enemies.
TEST_F(MeteoTest, ItsSelectorComesFromTheCastersSelector)
{
    struct Case {
        CAIObjectType caster;
        CAIObjectType expected;
    };
    const Case cases[] = {
        {CProjectile::allZeroSelector, meteotest::Selector(200, 0)},
        {meteotest::Selector(128, 255), CProjectile::allZeroSelector},
        {meteotest::Selector(128, 0), meteotest::Selector(128, 0).GetEnemySelector()},
        {meteotest::Selector(2, 255), meteotest::Selector(2, 255).GetEnemySelector()},
    };
    for (const Case& c : cases) {
        CSpellVisualMeteo meteo(c.caster);
        EXPECT_TRUE(meteo.m_includeSelector == c.expected)
            << int(c.caster.m_allegiance) << " " << int(meteo.m_includeSelector.m_allegiance);
    }
    EXPECT_EQ(CSpellVisualMeteo(CProjectile::allZeroSelector).m_includeSelector.m_allegiance, 200);
}

// Fired, it stands at the point at height 0 with the ids, the area's
// viewport and the view origin that centres the point; its rocks wait.
TEST_F(MeteoTest, FiredItStandsAtThePointWithTheViewOriginThatCentresIt)
{
    auto* pMeteo = new CSpellVisualMeteo(CProjectile::allZeroSelector);
    ASSERT_TRUE(pMeteo->Fire(m_pArea, 41, 42, 900, 700, 33, 2));
    EXPECT_TRUE(Registered(pMeteo->GetId()));
    EXPECT_EQ(pMeteo->GetArea(), m_pArea);
    EXPECT_EQ(pMeteo->m_area, m_pArea);
    EXPECT_EQ(pMeteo->m_pos.x, 900);
    EXPECT_EQ(pMeteo->m_pos.y, 700);
    EXPECT_EQ(pMeteo->GetPosZ(), 0);
    EXPECT_EQ(pMeteo->m_sourceId, 41);
    EXPECT_EQ(pMeteo->m_targetId, 42);
    EXPECT_EQ(pMeteo->m_destination.x, 900 - 640);
    EXPECT_EQ(pMeteo->m_destination.y, 700 - 364);
    EXPECT_EQ(pMeteo->viewport, &m_pArea->viewport);
    for (CSpellVisualMeteoRock* pRock : Rocks(*pMeteo)) {
        EXPECT_EQ(pRock->GetId(), -1);
        EXPECT_EQ(pRock->GetArea(), nullptr);
    }
    m_pArea->RefreshObjectLists();
    const std::vector<CProjectile*> inArea = Projectiles();
    EXPECT_NE(std::find(inArea.begin(), inArea.end(), pMeteo), inArea.end());
    EXPECT_EQ(SharesHeld(), 0);
    // Gone before its update fired them, it takes its rocks with it (the
    // leak check of the sanitizer build sees any left behind).
    pMeteo->RemoveAndDelete();
}

// A rock already in its area is the area's: the meteor's end leaves it
// there, while the rocks never fired go with the meteor.
TEST_F(MeteoTest, DeletedItLeavesAFiredRockToItsAreaAndDeletesTheOthers)
{
    auto meteo = std::make_unique<CSpellVisualMeteo>(CProjectile::allZeroSelector);
    CSpellVisualMeteoRock* pFired = Rocks(*meteo).front();
    ASSERT_EQ(Registry().Add(&pFired->m_id, pFired, INFINITE), CGameObjectRegistry::kDone);
    pFired->AddToArea(m_pArea, POINT{500, 400}, 0, 0);
    const int32_t nId = pFired->GetId();
    meteo.reset();
    EXPECT_TRUE(Registered(nId));
    EXPECT_EQ(pFired->GetArea(), m_pArea);
    pFired->meteo = nullptr;
    pFired->RemoveAndDelete();
    EXPECT_FALSE(Registered(nId));
}
