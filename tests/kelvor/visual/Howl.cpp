// The howl: the factory's arguments and the side it aims at, the stun and
// confusion it carries, the wait for the spell-visual mode and the end on a
// cut-scene change or the protagonist's death, the darkening sent to the
// caster unless the screen is dark already, and the swarm of homing
// missiles for one, twelve and no creatures.
#include "kelvor/visual/VisualHarness.h"

#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace howltest {

// The point, out of reach of the demo area's own party member.
const POINT kPoint = {1100, 720};
const POINT kCaster = {1350, 790};
const POINT kViewOrigin = {900, 500};
constexpr int kViewWidth = 320;
constexpr int kViewHeight = 240;
constexpr uint8_t kCasterSide = 200;
constexpr uint8_t kPartySide = 2;
constexpr int32_t kOtherOwner = 9999;
constexpr int16_t kLevel = 9;

// The updates that run before the swarm: it flies on the 51st.
constexpr int kUpdatesBeforeSwarm = 50;

} // namespace howltest

class HowlTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S055PSKL.BAM", projectiletest::CellFile(16, 4)}, {"S055CAST.BAM", projectiletest::CellFile(1, 4)}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        UseImageMode(32, howltest::kViewOrigin, howltest::kViewWidth, howltest::kViewHeight);
        ASSERT_NE(g_pSpellVisualMode, nullptr);
        ASSERT_NE(m_app->m_pScreenWorld, nullptr);
    }
    void TearDown() override
    {
        m_app->m_cMessageQueue.RemoveAll();
        ProjectileTest::TearDown();
    }

    CSpellVisualHowl* MakeHowl(CGameObject* source)
    {
        return visualtest::MadeAs<CSpellVisualHowl>(231, source, howltest::kLevel);
    }
    CSpellVisualHowl* FireHowl(CGameSprite& caster)
    {
        CSpellVisualHowl* pHowl = MakeHowl(&caster);
        if (pHowl != nullptr)
            EXPECT_TRUE(pHowl->Fire(m_pArea, caster.GetId(), -1, howltest::kPoint.x, howltest::kPoint.y, 0, 0));
        return pHowl;
    }
    // One game tick with the frame counter set so that the object of the id
    // is due whatever its update mask.
    void UpdateOf(int32_t id, int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            m_app->m_tickCount = static_cast<DWORD>(id - 1);
            Tick();
        }
    }
    std::vector<CSpellVisualMmiss*> Missiles()
    {
        m_pArea->RefreshObjectLists();
        std::vector<CSpellVisualMmiss*> found;
        for (CProjectile* pProjectile : Projectiles())
            if (auto* pMissile = dynamic_cast<CSpellVisualMmiss*>(pProjectile))
                found.push_back(pMissile);
        return found;
    }
    static std::vector<uint16_t> Opcodes(CProjectile& projectile)
    {
        std::vector<uint16_t> opcodes;
        for (POSITION pos = projectile.m_effectList.GetHeadPosition(); pos != nullptr;)
            opcodes.push_back(projectile.m_effectList.GetNext(pos)->opcode);
        return opcodes;
    }
    // The darkening effects queued for the object.
    std::vector<CGameEffect*> DarkeningsFor(int32_t id)
    {
        std::vector<CGameEffect*> found;
        const visualtest::Messages queued = visualtest::QueuedMessages(m_app->m_cMessageQueue);
        if (queued.effects.count(id) == 0)
            return found;
        for (CGameEffect* pEffect : queued.effects.at(id))
            if (pEffect != nullptr && pEffect->opcode == CGameEffect::OPCODE_SCREEN_TINT)
                found.push_back(pEffect);
        return found;
    }
    // Creatures of the party's side standing round the point.
    std::vector<CGameSprite*> PartyRoundThePoint(int count)
    {
        std::vector<CGameSprite*> party;
        for (int i = 0; i < count; ++i) {
            const double angle = 2 * 3.14159265358979 * i / count;
            const POINT at = {howltest::kPoint.x + static_cast<LONG>(120 * std::cos(angle)),
                              howltest::kPoint.y + static_cast<LONG>(90 * std::sin(angle))};
            party.push_back(&NewCreature(at, howltest::kPartySide));
        }
        return party;
    }
    void CheckSwarm(int creatures, size_t missileCount);
};

// The factory hands the howl the value as the level, the caster's
// allegiance (0 without a caster) and the missiles' cell; the howl aims at
// allegiance 30 for a caster above 30, else at 31.
TEST_F(HowlTest, FactoryPassesTheCastersAllegianceAndTheHowlAimsAtTheOtherSide)
{
    CGameSprite& hostile = NewCreature({300, 150}, 200);
    CGameSprite& border = NewCreature({350, 150}, 30);
    struct Case {
        CGameObject* source;
        uint8_t aimedAt;
    };
    const Case cases[] = {{&hostile, 30}, {&border, 31}, {nullptr, 31}};
    for (const Case& c : cases) {
        CSpellVisualHowl* pHowl = MakeHowl(c.source);
        ASSERT_NE(pHowl, nullptr);
        EXPECT_EQ(pHowl->GetProjectileIndex(), 230);
        EXPECT_EQ(pHowl->level, howltest::kLevel);
        EXPECT_EQ(pHowl->missileCell, CResourceName("S055PSKL"));
        EXPECT_EQ(pHowl->m_includeSelector.m_allegiance, c.aimedAt);
        EXPECT_EQ(pHowl->m_drawFlags, 0x40u);
        EXPECT_EQ(pHowl->countdown, 150);
        delete pHowl;
    }
}

// Fired, the howl keeps a stun and a confusion sharing one duration drawn
// from 50..300, stands at the point and asks for the mode.
TEST_F(HowlTest, FireKeepsAStunAndAConfusionOfOneDrawnDuration)
{
    CGameSprite& caster = NewCreature(howltest::kCaster, howltest::kCasterSide);
    crt::srand(17);
    const int32_t duration = crt::rand() % 251 + 50;
    crt::srand(17);
    CSpellVisualHowl* pHowl = FireHowl(caster);
    ASSERT_NE(pHowl, nullptr);
    EXPECT_EQ(Opcodes(*pHowl), (std::vector<uint16_t>{CGameEffect::OPCODE_STUN, CGameEffect::OPCODE_CONFUSION}));
    for (POSITION pos = pHowl->m_effectList.GetHeadPosition(); pos != nullptr;) {
        const CGameEffect* pEffect = pHowl->m_effectList.GetNext(pos);
        EXPECT_EQ(pEffect->target, 2);
        EXPECT_EQ(pEffect->timing, 0x100);
        EXPECT_EQ(pEffect->duration, static_cast<uint32_t>(duration));
        EXPECT_EQ(pEffect->saveType, 1);
        EXPECT_EQ(pEffect->sourceId, caster.GetId());
    }
    EXPECT_EQ(pHowl->m_pos.x, howltest::kPoint.x);
    EXPECT_EQ(pHowl->m_pos.y, howltest::kPoint.y);
    EXPECT_EQ(pHowl->m_listType, CGameObject::LIST_BACK);
    EXPECT_EQ(g_pSpellVisualMode->m_ownerId, pHowl->GetId());
}

// While another object holds the mode the howl waits with update mask 90,
// asking at every update; in a cut scene or at the cut-scene mode word it
// runs without the mode. A cut-scene change or the protagonist's death
// countdown ends it on that update: the mode left when it held it, the view
// following given back when it took it.
TEST_F(HowlTest, WaitsForTheModeAndEndsAtOnceOnACutSceneChangeOrDeath)
{
    using namespace howltest;
    CGameSprite& caster = NewCreature(kCaster, kCasterSide);
    struct Case {
        const char* name;
        int32_t cutScene;
        int32_t gameMode;
        bool byDeath;
    };
    const Case cases[] = {{"held by another, death", 0, CVtxGame::kGameModeNormal, true},
                          {"held by another, cut scene", 0, CVtxGame::kGameModeNormal, false},
                          {"cut scene", 1, CVtxGame::kGameModeNormal, false},
                          {"cut-scene mode word, death", 0, CVtxGame::kGameModeCutScene, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World().m_followId = caster.GetId();
        g_pSpellVisualMode->SetMode(m_pArea, 1, 0, kOtherOwner);
        m_game->cutSceneMode = c.cutScene;
        m_game->m_gameMode = c.gameMode;
        CSpellVisualHowl* pHowl = FireHowl(caster);
        ASSERT_NE(pHowl, nullptr);
        const int32_t id = pHowl->GetId();
        const bool bWaits = c.cutScene == 0 && c.gameMode != CVtxGame::kGameModeCutScene;
        UpdateOf(id);
        if (bWaits) {
            EXPECT_EQ(pHowl->started, 0);
            EXPECT_EQ(pHowl->m_updateMask, 90);
            UpdateOf(id);
            // Refused twice: the other holder keeps the mode.
            EXPECT_EQ(g_pSpellVisualMode->m_ownerId, kOtherOwner);
            EXPECT_EQ(pHowl->countdown, 150);
            g_pSpellVisualMode->SetMode(m_pArea, 0, 0, kOtherOwner);
            UpdateOf(id, 2);
            EXPECT_EQ(g_pSpellVisualMode->m_ownerId, id);
            // The camera is the caster's view no more.
            EXPECT_EQ(World().m_followId, -1);
        } else {
            EXPECT_EQ(g_pSpellVisualMode->m_ownerId, kOtherOwner);
        }
        EXPECT_EQ(pHowl->started, 1);
        EXPECT_EQ(pHowl->m_updateMask, 2);
        EXPECT_EQ(pHowl->countdown, 149);

        if (c.byDeath)
            m_game->m_countdownWords[0] = 10;
        else
            m_game->cutSceneMode = 1 - c.cutScene;
        UpdateOf(id);
        EXPECT_FALSE(Registered(id));
        EXPECT_EQ(World().m_followId, caster.GetId());
        if (bWaits) {
            EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
        } else {
            EXPECT_EQ(g_pSpellVisualMode->m_ownerId, kOtherOwner);
            g_pSpellVisualMode->SetMode(m_pArea, 0, 0, kOtherOwner);
        }
        m_game->m_countdownWords[0] = 0;
        m_game->cutSceneMode = 0;
        m_game->m_gameMode = CVtxGame::kGameModeNormal;
        m_app->m_cMessageQueue.RemoveAll();
    }
}

// The darkening goes to the caster as an effect it both causes and
// receives, unless the viewport's override colour is at most luminance
// 19284 already.
TEST_F(HowlTest, DarkensTheScreenThroughTheCasterUnlessItIsDarkAlready)
{
    using namespace howltest;
    CGameSprite& caster = NewCreature(kCaster, kCasterSide);
    struct Case {
        COLORREF overrideColour;
        bool darkens;
    };
    // 42 x 77 + 100 x 154 + 26 x 25 = 19284.
    const Case cases[] = {{CVantorix::NoLight, true}, {0x1A642A, false}, {0x1A642B, true}, {0x000000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overrideColour);
        m_app->m_cMessageQueue.RemoveAll();
        CSpellVisualHowl* pHowl = FireHowl(caster);
        ASSERT_NE(pHowl, nullptr);
        const int32_t id = pHowl->GetId();
        m_pArea->viewport.lightingOverride = c.overrideColour;
        UpdateOf(id);
        ASSERT_EQ(pHowl->started, 1);
        EXPECT_EQ(pHowl->darkened, 1);
        const std::vector<CGameEffect*> sent = DarkeningsFor(caster.GetId());
        ASSERT_EQ(sent.size(), c.darkens ? 1u : 0u);
        if (c.darkens) {
            const CGameEffect& dark = *sent[0];
            EXPECT_EQ(dark.sourceId, caster.GetId());
            EXPECT_EQ(dark.targetId, caster.GetId());
            EXPECT_EQ(dark.target, 4);
            EXPECT_EQ(dark.power, 6);
            EXPECT_EQ(dark.timing, 0);
            EXPECT_EQ(dark.duration, 10u);
            EXPECT_EQ(dark.param1, 0xB44040);
            EXPECT_EQ(dark.param2, 5);
            EXPECT_EQ(dark.diceCount, 16);
        }
        m_game->m_countdownWords[0] = 1;
        UpdateOf(id);
        EXPECT_FALSE(Registered(id));
        m_game->m_countdownWords[0] = 0;
        m_pArea->viewport.lightingOverride = CVantorix::NoLight;
    }
}

// Fifty updates after it starts the howl sends its missiles from the point:
// at least eight, going round the creatures found; only the first missile at
// each creature carries copies of the stun and the confusion. It ends 100
// updates after the swarm, or, with nobody found, on the next update.
void HowlTest::CheckSwarm(int creatures, size_t missileCount)
{
    using namespace howltest;
    CGameSprite& caster = NewCreature(kCaster, kCasterSide);
    World().m_followId = caster.GetId();
    const std::vector<CGameSprite*> party = PartyRoundThePoint(creatures);
    CSpellVisualHowl* pHowl = FireHowl(caster);
    ASSERT_NE(pHowl, nullptr);
    const int32_t id = pHowl->GetId();
    UpdateOf(id, kUpdatesBeforeSwarm);
    EXPECT_TRUE(Missiles().empty());
    UpdateOf(id);
    ASSERT_TRUE(Registered(id));
    const std::vector<CSpellVisualMmiss*> missiles = Missiles();
    ASSERT_EQ(missiles.size(), missileCount);
    std::set<int32_t> aimedAt;
    int carrying = 0;
    for (CSpellVisualMmiss* pMissile : missiles) {
        aimedAt.insert(pMissile->m_targetId);
        EXPECT_EQ(pMissile->m_sourceId, id);
        EXPECT_EQ(pMissile->sparkleTrail, 0);
        EXPECT_GE(pMissile->m_speed, 10);
        EXPECT_LE(pMissile->m_speed, 20);
        EXPECT_GE(pMissile->wobbleAmplitude, 1);
        EXPECT_LE(pMissile->wobbleAmplitude, 400);
        EXPECT_GE(pMissile->amplitudeDecay, 2);
        EXPECT_LE(pMissile->amplitudeDecay, 8);
        const std::vector<uint16_t> opcodes = Opcodes(*pMissile);
        if (!opcodes.empty()) {
            ++carrying;
            EXPECT_EQ(opcodes, (std::vector<uint16_t>{CGameEffect::OPCODE_STUN, CGameEffect::OPCODE_CONFUSION}));
        }
    }
    EXPECT_EQ(carrying, creatures);
    std::set<int32_t> partyIds;
    for (CGameSprite* pMember : party)
        partyIds.insert(pMember->GetId());
    EXPECT_EQ(aimedAt, partyIds);

    if (creatures == 0) {
        UpdateOf(id);
        EXPECT_FALSE(Registered(id));
    } else {
        UpdateOf(id, 99);
        EXPECT_TRUE(Registered(id));
        UpdateOf(id);
        EXPECT_FALSE(Registered(id));
    }
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(World().m_followId, caster.GetId());
}

TEST_F(HowlTest, OneCreatureGetsEightMissilesOnlyTheFirstCarrying)
{
    CheckSwarm(1, 8);
}

TEST_F(HowlTest, TwelveCreaturesGetOneCarryingMissileEach)
{
    CheckSwarm(12, 12);
}

TEST_F(HowlTest, NobodyInRangeGetsNoMissileAndTheHowlEndsOnTheNextUpdate)
{
    CheckSwarm(0, 0);
}
