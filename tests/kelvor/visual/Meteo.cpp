// The meteor as it is built and launched: its 40 to 60 rocks, each with its
// own speed and sequence (sequence 0 when the rock's cell is missing), the
// display corrections and cut-scene flag it keeps, its selector from the
// caster's, the launch point and view origin, and the rocks it deletes when
// it goes before firing them; then its run: the beam at the caster or the
// point, the ring of the rain, the strike 33 updates after it, the landings
// and the flash that brings the corrections back, the rocks the registry
// refuses, and the abort.
#include "visual/SpellVisualSequences.h"

#include "kelvor/visual/VisualHarness.h"

#include "area/CGameArea.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "video/DkVidImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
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

// ---- The run -------------------------------------------------------------------------------------

namespace meteotest {

const POINT kPoint = {1000, 600};
const POINT kCasterAt = {1350, 150};         // beyond the strike's reach
constexpr uint16_t kMeteorType = 249;
constexpr uint8_t kCasterSide = 2;
constexpr uint8_t kEnemySide = 255;
constexpr uint8_t kGamma = 30;
constexpr uint8_t kBrightness = 40;

} // namespace meteotest

class MeteoRunTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S061ROCK.BAM", projectiletest::CellFile(meteotest::kRockSequences, 2)},
                {"S061BEAM.BAM", projectiletest::CellFile(3, 2)},
                {"S061SMLB.BAM", projectiletest::CellFile(1, 2)},
                {"METEO02.WAV", visualtest::Wave()}};
    }
    void SetUp() override
    {
        VisualTest::SetUp();
        UseImageMode(32, {700, 400});
        m_mode->m_gammaCorrection = meteotest::kGamma;
        m_mode->m_brightnessCorrection = meteotest::kBrightness;
        // The demo area's own actors keep out of the strike.
        for (CGameSprite* pCreature : Objects<CGameSprite>(CGameObject::TYPE_CREATURE)) {
            visualtest::Kill(*pCreature);
            Registry().ReleaseShareFast(pCreature->GetId());
        }
        m_caster = &NewCreature(meteotest::kCasterAt, meteotest::kCasterSide);
    }
    void TearDown() override
    {
        m_game->m_countdownWords[0] = 0;
        StopMixer();
        VisualTest::TearDown();
    }

    // A meteor of the caster (or of none) with the rock count of the draw
    // given, carrying a glow, fired at the point.
    CSpellVisualMeteo* Fired(CGameObject* caster, POINT at = meteotest::kPoint, int countDraw = -1)
    {
        if (countDraw >= 0)
            crt::srand(visualtest::SeedFor(21, countDraw));
        auto* pMeteo = visualtest::MadeAs<CSpellVisualMeteo>(meteotest::kMeteorType, caster, 1);
        if (pMeteo == nullptr)
            return nullptr;
        pMeteo->AddEffect(projectiletest::Glow());
        EXPECT_TRUE(pMeteo->Fire(m_pArea, caster != nullptr ? caster->GetId() : -1, -1, at.x, at.y, 0, 0));
        m_pArea->RefreshObjectLists();
        m_id = pMeteo->GetId();
        return pMeteo;
    }
    // The update that lets the rocks fall (the light has been back 45
    // updates).
    void Rain(CSpellVisualMeteo& meteo)
    {
        meteo.state = 4;
        meteo.phaseTicks = 45;
        meteo.Update();
        ASSERT_EQ(meteo.state, 5);
    }
    // Ends the meteor by its abort, which takes its rocks with it.
    void AbortAndCheck()
    {
        ASSERT_TRUE(Registered(m_id));
        auto* pMeteo = static_cast<CSpellVisualMeteo*>(All<CSpellVisualMeteo>().front());
        m_game->m_countdownWords[0] = 1;
        pMeteo->Update();
        m_game->m_countdownWords[0] = 0;
        EXPECT_FALSE(Registered(m_id));
        EXPECT_TRUE(All<CSpellVisualMeteoRock>().empty());
    }

    CGameSprite* m_caster = nullptr;
    int32_t m_id = -1;
};

// The rocks fall onto a widening ring round the point: with 60 rocks every
// rock 8 further out than the one before, with 40 by 8 to 12; a rock whose
// ring point lies outside the area lands on its border. Each falls from two
// view sizes up and to the right of where it lands.
TEST_F(MeteoRunTest, TheRainWidensItsRingByTheSpacingOfItsCountAndKeepsInsideTheArea)
{
    struct Case {
        int countDraw;
        POINT at;
        int rocks;
        int32_t leastSpacing;
        int32_t mostSpacing;
    };
    const Case cases[] = {{20, meteotest::kPoint, 60, 8, 8},
                          {0, meteotest::kPoint, 40, 8, 12},
                          {20, {30, 20}, 60, 8, 8}};
    const CVantorix& view = m_pArea->viewport;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rocks);
        CSpellVisualMeteo* pMeteo = Fired(m_caster, c.at, c.countDraw);
        ASSERT_NE(pMeteo, nullptr);
        ASSERT_EQ(pMeteo->rockCount, c.rocks);
        const std::vector<CSpellVisualMeteoRock*> rocks = Rocks(*pMeteo);

        crt::srand(31);
        std::vector<int32_t> angles;
        std::vector<int32_t> radii;
        int32_t radius = 0;
        for (int i = 0; i < c.rocks; ++i) {
            angles.push_back(crt::rand() % 360);
            crt::rand();   // the rock's list
            radii.push_back(radius);
            radius += 8 + crt::rand() % (480 / c.rocks - 7);
        }
        const RECT viewRect = view.viewRect;
        const int32_t viewWidth = viewRect.right - viewRect.left;
        const int32_t viewHeight = viewRect.bottom - viewRect.top;
        crt::srand(31);
        Rain(*pMeteo);

        int clamped = 0;
        bool spread = false;
        for (int i = 0; i < c.rocks; ++i) {
            SCOPED_TRACE(i);
            if (i > 0) {
                const int32_t spacing = radii[i] - radii[i - 1];
                EXPECT_GE(spacing, c.leastSpacing);
                EXPECT_LE(spacing, c.mostSpacing);
                spread |= spacing != radii[1] - radii[0];
            }
            const double r = radii[i];
            const int64_t x = c.at.x + 2 * static_cast<int64_t>(r * g_pSpellVisualMode->m_cosineTable[angles[i]]);
            const int64_t y = c.at.y + static_cast<int64_t>(r * g_pSpellVisualMode->m_scaledSineTable[angles[i]]);
            const int64_t cx = std::clamp<int64_t>(x, 0, view.worldWidth - 1);
            const int64_t cy = std::clamp<int64_t>(y, 0, view.worldHeight - 1);
            clamped += (cx != x || cy != y) ? 1 : 0;
            CSpellVisualMeteoRock* pRock = rocks[i];
            EXPECT_TRUE(Registered(pRock->GetId()));
            EXPECT_EQ(pRock->m_destination.x, cx);
            EXPECT_EQ(pRock->m_destination.y, cy);
            EXPECT_EQ(pRock->m_pos.x, cx + 2 * viewWidth);
            EXPECT_EQ(pRock->m_pos.y, cy - 2 * viewHeight);
            EXPECT_EQ(pRock->m_sourceId, m_caster->GetId());
            EXPECT_EQ(pRock->m_targetId, -1);
        }
        EXPECT_EQ(spread, c.leastSpacing != c.mostSpacing);
        if (c.at.x < 100)
            EXPECT_GT(clamped, c.rocks / 2);
        EXPECT_EQ(pMeteo->rocksLanded, 0);
        AbortAndCheck();
    }
}

// Every living creature the selector matches within 400 pixels is struck
// once, 33 updates after the rain began, though no rock has landed.
TEST_F(MeteoRunTest, TheStrikeComesThirtyThreeUpdatesAfterTheRainBeforeAnyRockLands)
{
    CGameSprite& near = NewCreature({meteotest::kPoint.x + 300, meteotest::kPoint.y}, meteotest::kEnemySide);
    CGameSprite& dead = NewCreature({meteotest::kPoint.x + 100, meteotest::kPoint.y}, meteotest::kEnemySide);
    visualtest::Kill(dead);
    CGameSprite& friendly = NewCreature({meteotest::kPoint.x - 50, meteotest::kPoint.y}, meteotest::kCasterSide);
    CGameSprite& far = NewCreature({meteotest::kPoint.x, meteotest::kPoint.y + 450}, meteotest::kEnemySide);
    CSpellVisualMeteo* pMeteo = Fired(m_caster);
    ASSERT_NE(pMeteo, nullptr);
    Rain(*pMeteo);
    auto effectsFor = [](const CGameSprite& creature) {
        return static_cast<int>(creature.m_effects.GetCount());
    };
    for (int i = 0; i < 32; ++i)
        pMeteo->Update();
    EXPECT_EQ(pMeteo->state, 5);
    EXPECT_EQ(effectsFor(near), 0);
    pMeteo->Update();
    EXPECT_EQ(pMeteo->state, 6);
    EXPECT_EQ(pMeteo->m_updateMask, 0);
    EXPECT_EQ(pMeteo->rocksLanded, 0);
    for (int i = 0; i < 20; ++i)
        pMeteo->Update();
    EXPECT_EQ(pMeteo->state, 6);
    EXPECT_EQ(effectsFor(near), 1);
    EXPECT_EQ(effectsFor(dead), 0);
    EXPECT_EQ(effectsFor(friendly), 0);
    EXPECT_EQ(effectsFor(far), 0);
    EXPECT_EQ(SharesHeld(), 0);
    AbortAndCheck();
}

// A landing: a shake of 5 and a splash where the rock lands and, on an odd
// draw, the gamma one higher (never past 255); the rock then hides and
// waits, and passing over its point again counts nothing. After the last
// landing the rocks go, the big shake and the two pulses start, and the
// meteor ends once the corrections are back, or after 226 updates.
TEST_F(MeteoRunTest, LandingsShakeAndBrightenThenTheFlashBringsTheCorrectionsBack)
{
    for (const bool comesBack : {true, false}) {
        SCOPED_TRACE(comesBack);
        m_mode->m_gammaCorrection = meteotest::kGamma;
        CSpellVisualMeteo* pMeteo = Fired(m_caster);
        ASSERT_NE(pMeteo, nullptr);
        Rain(*pMeteo);
        const std::vector<CSpellVisualMeteoRock*> rocks = Rocks(*pMeteo);
        const size_t shakesBefore = All<CGameScreenShake>().size();

        struct Landing {
            int draw;          // rand() & 1
            uint8_t gammaBefore;
            uint8_t gammaAfter;
        };
        const Landing landings[] = {{1, meteotest::kGamma, meteotest::kGamma + 1},
                                    {0, meteotest::kGamma + 1, meteotest::kGamma + 1},
                                    {1, 255, 255}};
        for (size_t i = 0; i < std::size(landings); ++i) {
            const Landing& l = landings[i];
            SCOPED_TRACE(i);
            CSpellVisualMeteoRock* pRock = rocks[i];
            m_mode->m_gammaCorrection = l.gammaBefore;
            crt::srand(visualtest::SeedFor(2, l.draw));
            pRock->m_pos = pRock->m_destination;   // where its flight ends
            pRock->OnArrival();
            EXPECT_EQ(m_mode->m_gammaCorrection, l.gammaAfter);
            EXPECT_EQ(pMeteo->rocksLanded, i + 1);
            EXPECT_EQ(pRock->m_visible, 0);
            EXPECT_EQ(pRock->m_updateMask, 255);
            EXPECT_EQ(pRock->m_speed, 0);
            EXPECT_TRUE(Registered(pRock->GetId()));
            const std::vector<CGameScreenShake*> shakes = All<CGameScreenShake>();
            ASSERT_EQ(shakes.size(), shakesBefore + i + 1);
            pRock->OnArrival();
            EXPECT_EQ(pMeteo->rocksLanded, i + 1);
            EXPECT_EQ(All<CGameScreenShake>().size(), shakesBefore + i + 1);
        }
        const std::vector<CSpellVisualCell*> splashes = visualtest::CellsNamed(Registry(), "S061SMLB");
        ASSERT_EQ(splashes.size(), 3u);
        for (size_t i = 0; i < std::size(landings); ++i)
            EXPECT_TRUE(std::any_of(splashes.begin(), splashes.end(), [&](const CSpellVisualCell* pSplash) {
                return pSplash->m_pos.x == rocks[i]->m_pos.x && pSplash->m_pos.y == rocks[i]->m_pos.y;
            })) << i;
        for (CGameScreenShake* pShake : All<CGameScreenShake>())
            EXPECT_EQ(pShake->magnitude, 5);
        m_mode->m_gammaCorrection = meteotest::kGamma + 6;

        // The rest land; the strike passes.
        for (size_t i = 3; i < rocks.size(); ++i)
            rocks[i]->OnArrival();
        for (int i = 0; i < 33; ++i)
            pMeteo->Update();
        ASSERT_EQ(pMeteo->state, 6);
        const uint8_t raised = m_mode->m_gammaCorrection;
        EXPECT_GE(raised, meteotest::kGamma + 6);
        std::vector<int32_t> rockIds;
        for (CSpellVisualMeteoRock* pRock : rocks)
            rockIds.push_back(pRock->GetId());
        pMeteo->Update();
        ASSERT_EQ(pMeteo->state, 7);
        for (int32_t id : rockIds)
            EXPECT_FALSE(Registered(id));
        EXPECT_TRUE(pMeteo->rocks.IsEmpty());
        int bigShakes = 0;
        for (CGameScreenShake* pShake : All<CGameScreenShake>())
            bigShakes += pShake->magnitude == 100 ? 1 : 0;
        EXPECT_EQ(bigShakes, 1);
        const std::vector<CGameScreenBrightnessPulse*> brightness = All<CGameScreenBrightnessPulse>();
        ASSERT_EQ(brightness.size(), 1u);
        EXPECT_EQ(brightness[0]->mode, 2);
        EXPECT_EQ(brightness[0]->count, 2);
        EXPECT_EQ(brightness[0]->lowLimit, meteotest::kBrightness);
        EXPECT_EQ(brightness[0]->highLimit, 255);
        EXPECT_EQ(brightness[0]->step, 8);
        const std::vector<CGameScreenPulse*> gamma = All<CGameScreenPulse>();
        ASSERT_EQ(gamma.size(), 1u);
        EXPECT_EQ(gamma[0]->mode, 0);
        EXPECT_EQ(gamma[0]->count, 1);
        EXPECT_EQ(gamma[0]->lowLimit, meteotest::kGamma);
        EXPECT_EQ(gamma[0]->highLimit, raised);
        EXPECT_EQ(gamma[0]->step, -8);

        // The pulses run with the area's ticks, which this test makes
        // none of: the corrections come back by hand, or never.
        m_pArea->sequenceFlag = 1;
        int passes = 0;
        for (; Registered(m_id) && passes < 400; ++passes) {
            if (comesBack && passes == 10)
                m_mode->m_gammaCorrection = meteotest::kGamma;
            pMeteo->Update();
        }
        EXPECT_EQ(passes, comesBack ? 11 : 226);
        EXPECT_EQ(m_pArea->sequenceFlag, 0);
        EXPECT_EQ(m_pArea->viewport.viewRect.right, 1280);
        EXPECT_EQ(m_pArea->viewport.viewRect.bottom, 727);
        for (CGameObject* pObject : All<CGameScreenColour>())
            pObject->RemoveFromArea();
        for (CGameScreenShake* pShake : All<CGameScreenShake>())
            pShake->RemoveFromArea();
        for (CSpellVisualCell* pCell : All<CSpellVisualCell>())
            pCell->RemoveAndDelete();
        EXPECT_EQ(SharesHeld(), 0);
    }
}

// Rocks the registry refuses count as landed and leave the list: the
// meteor goes on to its end instead of waiting for them.
TEST_F(MeteoRunTest, RocksTheRegistryRefusesCountAsLanded)
{
    CSpellVisualMeteo* pMeteo = Fired(m_caster);
    ASSERT_NE(pMeteo, nullptr);
    const auto kept = Registry().m_checkCounter;
    Registry().m_checkCounter = CGameObjectRegistry::kMaxCheck;
    Rain(*pMeteo);
    Registry().m_checkCounter = kept;
    EXPECT_EQ(pMeteo->rocksLanded, pMeteo->rockCount);
    EXPECT_TRUE(pMeteo->rocks.IsEmpty());
    for (int i = 0; i < 34; ++i)
        pMeteo->Update();
    EXPECT_EQ(pMeteo->state, 7);
    for (CGameObject* pObject : All<CGameScreenColour>())
        pObject->RemoveFromArea();
    AbortAndCheck();
}

// The start: the mode taken, the interface hidden, the screen darkening
// and the beam rising at the caster, with "METEO02" there; without a
// caster the beam rises at the point and no sound plays.
TEST_F(MeteoRunTest, TheBeamRisesAtTheCasterOrWithoutOneAtThePoint)
{
    StartMixer(meteotest::kPoint);
    for (const bool withCaster : {true, false}) {
        SCOPED_TRACE(withCaster);
        CSpellVisualMeteo* pMeteo = Fired(withCaster ? m_caster : nullptr);
        ASSERT_NE(pMeteo, nullptr);
        const std::set<CSoundVoice*> before = VoicesOnChannel(3);
        pMeteo->Update();   // the mode granted
        pMeteo->Update();
        ASSERT_EQ(pMeteo->state, 1);
        EXPECT_EQ(pMeteo->m_updateMask, 2);
        EXPECT_EQ(m_pArea->sequenceFlag, 1);
        EXPECT_NE(g_pSpellVisualMode->activeTint, nullptr);
        int newVoices = 0;
        for (CSoundVoice* pVoice : VoicesOnChannel(3))
            newVoices += before.count(pVoice) == 0 ? 1 : 0;
        EXPECT_EQ(newVoices, withCaster ? 1 : 0);
        ASSERT_NE(pMeteo->beam, nullptr);
        const POINT at = withCaster ? meteotest::kCasterAt : meteotest::kPoint;
        EXPECT_EQ(pMeteo->beam->m_pos.x, at.x);
        EXPECT_EQ(pMeteo->beam->m_pos.y, at.y);
        EXPECT_EQ(pMeteo->beam->startDelay, 45u);
        EXPECT_EQ(pMeteo->beam->repeatCount, 10u);
        EXPECT_EQ(pMeteo->beam->phaseLength, 1);
        EXPECT_EQ(pMeteo->beam->m_visible, 0);

        // The abort gives the screen, the view rectangle and the mode back.
        AbortAndCheck();
        EXPECT_EQ(m_pArea->sequenceFlag, 0);
        EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
        EXPECT_EQ(m_mode->m_gammaCorrection, meteotest::kGamma);
        for (CGameObject* pObject : All<CGameScreenColour>())
            pObject->RemoveFromArea();
        for (CSpellVisualCell* pCell : All<CSpellVisualCell>())
            pCell->RemoveAndDelete();
    }
}
