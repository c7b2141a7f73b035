// The party member's chain lightning and point strike, each built from its
// spell file and cast in the demo area: the chain at the bandit, which takes
// the spell-visual mode and the view while it runs and gives both back, the
// point strike at a point beside the bandit, which hurts whatever stands
// near that point, its caster included. The area runs tick by tick with
// every frame drawn through a window's display mode and taken from the
// backend. The base creature "CHARBASE" has both spells ready.
#include "kelvor/OverrideFolderTest.h"
#include "kelvor/area/DemoCastingTest.h"

#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "projectile/CProjectile.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"
#include "visual/SpellVisualSequences.h"

#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace areademochain {

using fixtures::DemoArea;

// Long enough for the chain to wait for the mode, lead in, light its nine
// glows, strike and let the light come back (some 300 of its updates, one
// every other tick).
constexpr int kChainTicks = 1500;
// The point strike shows after one update and strikes on its sixth frame.
constexpr int kPointStrikeTicks = 200;
constexpr int16_t kLevel = 1;
// The point strike lands this far east of the bandit; the party member
// stands this far west of it: both within the strike's 120 pixels.
constexpr int32_t kStrikeEastOfBandit = 50;
constexpr int32_t kMemberWestOfBandit = 50;

class AreaDemoChainTest : public DemoCastingTest {
protected:
    void SetUp() override
    {
        DemoCastingTest::SetUp();
        if (HasFatalFailure())
            return;
        // The strikes' saving throws and damage show the effects' lines, and
        // the spells are named: the talk table gets those beside the area's.
        fixtures::TalkTableWriter tlk;
        std::map<uint32_t, std::string> texts = DemoArea::EffectTexts();
        for (const auto& name : DemoArea::SpellNames())
            texts.insert(name);
        texts.insert({{DemoArea::GreetingStrRef, DemoArea::GreetingText},
                      {DemoArea::InfoStrRef, DemoArea::InfoText},
                      {DemoArea::TrapStrRef, DemoArea::TrapText}});
        tlk.AddTexts(texts);
        ASSERT_TRUE(tlk.WriteTo(m_dir / "chain.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "chain.tlk").c_str()), 0, MaleTalkGender, TRUE));
    }

    // Whether the sequence holds the spell-visual mode.
    static bool Holds(int32_t id) { return g_pSpellVisualMode->m_modeValue != 0 && g_pSpellVisualMode->m_ownerId == id; }

    CZvVtxScreenWorld& World() { return *m_app->m_pScreenWorld; }

    // The demo file's creature, registered (the registry deletes it at the
    // end) but in no area; null when the file gives none.
    CGameSprite* FromFile(const char* name)
    {
        std::ifstream in(m_dir / (std::string("override/") + name + ".CRE"), std::ios::binary);
        const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return CGameSprite::Create(reinterpret_cast<const BYTE*>(file.data()), static_cast<uint32_t>(file.size()));
    }
};

// The party member knows both spells and has each ready; the base creature
// is a human mage with the same two ready. Each spell is named in the talk
// table's lines the demo builder writes, has its icon, and launches its
// projectile type.
TEST_F(AreaDemoChainTest, ThePartyMemberAndTheBaseCreatureHaveBothSpellsReady)
{
    ASSERT_NO_FATAL_FAILURE(StageCast());
    for (const char* name : {DemoArea::ChainSpell, DemoArea::PointStrikeSpell}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(KnowsMageSpell(name));
    }

    CGameSprite* pBase = FromFile(DemoArea::CharacterBase);
    ASSERT_NE(pBase, nullptr);
    EXPECT_EQ(pBase->m_typeAI.m_race, 1);    // human
    EXPECT_EQ(pBase->m_typeAI.m_class, 1);   // mage
    for (CGameSprite* pCreature : {m_pMember, pBase}) {
        int ready = 0;
        for (int32_t n = 0;; ++n) {
            CMemorizedSpell* pSpell = pCreature->GetMemorizedMageSpell(0, n);
            if (pSpell == nullptr)
                break;
            if ((pSpell->m_flags & CMemorizedSpell::FLAG_READY) != 0 &&
                (pSpell->m_resRef == CResourceName(DemoArea::ChainSpell) ||
                 pSpell->m_resRef == CResourceName(DemoArea::PointStrikeSpell)))
                ++ready;
        }
        EXPECT_EQ(ready, 2);
    }

    const struct {
        const char* name;
        uint32_t nameRef;
        const char* icon;
        uint16_t type;
    } spells[] = {{DemoArea::ChainSpell, DemoArea::ChainNameStrRef, DemoArea::ChainIcon, DemoArea::ChainProjectile},
                  {DemoArea::PointStrikeSpell, DemoArea::PointStrikeNameStrRef, DemoArea::PointStrikeIcon,
                   DemoArea::PointStrikeProjectile}};
    for (const auto& expected : spells) {
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(DemoArea::SpellNames().count(expected.nameRef), 1u);
        CSpell spell{CResourceName(expected.name)};
        ASSERT_TRUE(spell.Demand());
        CResourceName icon;
        EXPECT_TRUE(spell.GetIcon(icon));
        EXPECT_EQ(icon, CResourceName(expected.icon));
        const BYTE* pAbility = spell.GetAbility(0);
        ASSERT_NE(pAbility, nullptr);
        EXPECT_EQ(platform::ReadLE16(pAbility + CSpell::AbilityProjectileOffset), expected.type);
        spell.Release();
    }
}

// The chain cast at the bandit asks for the mode (nothing else holds it) and
// takes it, the game mode word 0 while it holds it, with the view; the frame while its bolt
// and glows show differs from the one before the cast. At its end the mode
// is free, the view follows the party member again and the bandit has lost
// the spell's damage.
TEST_F(AreaDemoChainTest, TheChainTakesTheModeAndTheViewHurtsTheBanditAndGivesThemBack)
{
    ASSERT_NO_FATAL_FAILURE(StageCast());
    ASSERT_NE(g_pSpellVisualMode, nullptr);
    ASSERT_EQ(m_game->m_gameMode, CVtxGame::kGameModeNormal);
    ASSERT_EQ(m_game->cutSceneMode, 0);
    World().m_followId = m_pMember->GetId();

    CProjectile* pProjectile =
        FromSpell(DemoArea::ChainSpell, DemoArea::ChainProjectile, CGameEffect::OPCODE_DAMAGE, kLevel, *m_pBandit);
    ASSERT_NE(pProjectile, nullptr);
    const CProjectile& made = *pProjectile;
    ASSERT_EQ(std::type_index(typeid(made)), std::type_index(typeid(CSpellVisualChain)));
    auto* pChain = static_cast<CSpellVisualChain*>(pProjectile);
    const int16_t nHitPoints = m_pBandit->GetBaseHitPoints();

    bool glowsChecked = false;
    bool streaksChecked = false;

    int32_t chainId = -1;
    int ticksHeld = 0;
    bool followLeftWhileHeld = true;
    bool gameModeWordZero = true;
    bool lit = false;
    bool frameChanged = false;
    const Cast cast = CastAt(pProjectile, *m_pBandit, kChainTicks, [&] {
        if (chainId == -1 && Registered(pChain->GetId()))
            chainId = pChain->GetId();
        if (chainId == -1 || !Registered(chainId))
            return;
        // The cells the demo writes are the ones the chain shows: the ring's
        // glows choose between two sequences, the centre's has one, and each
        // streak has a start, a loop and an end phase.
        if (!glowsChecked) {
            glowsChecked = true;
            for (int32_t i = 0; i < CSpellVisualChain::GLOW_COUNT; ++i) {
                SCOPED_TRACE(i);
                ASSERT_NE(pChain->glows[i], nullptr);
                EXPECT_EQ(pChain->glows[i]->m_pMainCell->GetSequenceCount(),
                          i == CSpellVisualChain::CENTRE_GLOW ? 1 : 2);
                EXPECT_EQ(pChain->glows[i]->m_pMainCell->GetSequenceLength(0), DemoArea::ChainGlowFrames);
            }
        }
        if (!streaksChecked && pChain->state == 1) {
            streaksChecked = true;
            for (CSpellVisualCell* pStreak : {pChain->upperStreak, pChain->lowerStreak}) {
                ASSERT_NE(pStreak, nullptr);
                EXPECT_EQ(pStreak->m_pMainCell->GetSequenceCount(), 3);
                EXPECT_EQ(pStreak->phaseLength, 1);
            }
        }
        if (!Holds(chainId))
            return;
        ++ticksHeld;
        // The mode may come on a tick before the chain's update finds it.
        if (pChain->state >= 1)
            followLeftWhileHeld &= World().m_followId == -1;
        gameModeWordZero &= m_game->m_gameMode == 0;
        // Once a glow is lit in the bolt's state the frame shows it.
        if (pChain->state == 2 && pChain->glowsLit >= 1 && !frameChanged) {
            lit = true;
            frameChanged = Draw().pixels != m_before.pixels;
        }
    });
    EXPECT_TRUE(cast.ended);
    EXPECT_TRUE(glowsChecked);
    EXPECT_TRUE(streaksChecked);
    EXPECT_GE(ticksHeld, 1);
    EXPECT_TRUE(followLeftWhileHeld);
    EXPECT_TRUE(gameModeWordZero);
    EXPECT_TRUE(lit);
    EXPECT_TRUE(frameChanged);

    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(m_game->m_gameMode, CVtxGame::kGameModeNormal);
    EXPECT_EQ(World().m_followId, m_pMember->GetId());
    const int32_t nLost = nHitPoints - m_pBandit->GetBaseHitPoints();
    EXPECT_GE(nLost, DemoArea::ChainDamage + 1);
    EXPECT_LE(nLost, DemoArea::ChainDamage + 6);
}

// The point strike cast at a point beside the bandit hurts the bandit and
// the party member, both within its 120 pixels, and leaves the sage, far
// off, as it was; it ends by itself.
TEST_F(AreaDemoChainTest, ThePointStrikeHurtsEveryCreatureNearItsPointCasterIncluded)
{
    ASSERT_NO_FATAL_FAILURE(StageCast(POINT{DemoArea::HostileX - kMemberWestOfBandit, DemoArea::HostileY},
                                      DemoArea::HostileX - kWidth / 2, DemoArea::HostileY - kHeight / 2));
    CGameSprite* pSage = AreaCreature(DemoArea::Neutral);
    ASSERT_NE(pSage, nullptr);

    CSpell spell{CResourceName(DemoArea::PointStrikeSpell)};
    ASSERT_TRUE(spell.Demand());
    CProjectile* pProjectile =
        CProjectile::CreateProjectile(DemoArea::PointStrikeProjectile, m_pMember, kLevel, &spell);
    spell.Release();
    ASSERT_NE(pProjectile, nullptr);
    const CProjectile& made = *pProjectile;
    ASSERT_EQ(std::type_index(typeid(made)), std::type_index(typeid(CSpellVisualCalll)));
    // Its cell plays past the frame it strikes on.
    const int nFrames = static_cast<CSpellVisualCalll*>(pProjectile)->m_pMainCell->GetSequenceLength(0);
    EXPECT_EQ(nFrames, DemoArea::PointStrikeFrames);
    EXPECT_GT(nFrames, CSpellVisualCalll::STRIKE_FRAME + 1);

    const int16_t before[3] = {m_pBandit->GetBaseHitPoints(), m_pMember->GetBaseHitPoints(),
                               pSage->GetBaseHitPoints()};
    const POINT point = {DemoArea::HostileX + kStrikeEastOfBandit, DemoArea::HostileY};
    ASSERT_TRUE(pProjectile->Fire(m_pArea, m_pMember->GetId(), -1, point.x, point.y, 0, 0));
    int ticks = 0;
    for (; ticks < kPointStrikeTicks && SentByMember() > 0; ++ticks) {
        Tick();
        Draw();
    }
    EXPECT_LT(ticks, kPointStrikeTicks);
    Tick();
    Tick();

    EXPECT_LT(m_pBandit->GetBaseHitPoints(), before[0]);
    EXPECT_LT(m_pMember->GetBaseHitPoints(), before[1]);
    EXPECT_EQ(pSage->GetBaseHitPoints(), before[2]);
}

} // namespace areademochain
