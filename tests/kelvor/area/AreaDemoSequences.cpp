// The party member's homing missile and ball ring, each built from its
// spell file and cast at the bandit in the demo area, and the mote its
// creature file keeps circling it. The area runs tick by tick with every
// frame drawn through a window's display mode and taken from the backend;
// whatever the spell sent ends, and the bandit is hurt.
#include "kelvor/OverrideFolderTest.h"
#include "kelvor/area/DemoAreaTest.h"

#include "area/CPathSearch.h"
#include "area/Vantorix.h"
#include "crt/Crt.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "util/ByteOrder.h"
#include "visual/SpellVisualSequences.h"

#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace areademosequences {

using fixtures::DemoArea;

constexpr int kWidth = 800, kHeight = 600;
// Long enough for a ball to hover, be released and fly the width of the
// view, or for a missile to wind its way there.
constexpr int kMostTicks = 600;

// What one cast showed.
struct Cast {
    int ticks = 0;           // ticks while something the spell sent was in the area
    int mostInArea = 0;      // the most of its projectiles in the area at once
    int framesDrawn = 0;
    bool ended = false;      // nothing it sent is left
};

class AreaDemoSequencesTest : public DemoAreaTest {
protected:
    void SetUp() override
    {
        DemoAreaTest::SetUp();
        if (HasFatalFailure())
            return;
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts({{DemoArea::GreetingStrRef, DemoArea::GreetingText},
                      {DemoArea::InfoStrRef, DemoArea::InfoText},
                      {DemoArea::TrapStrRef, DemoArea::TrapText}});
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
        for (int32_t y = 0; y < m_pArea->visibility.height; ++y)
            for (int32_t x = 0; x < m_pArea->visibility.width; ++x)
                *m_pArea->visibility.CellAt(x, y) = 0xFF;
        m_pArea->hoverObjectId = -1;
        crt::srand(1);

        std::ifstream in(m_dir / (std::string("override/") + DemoArea::PartyMember + ".CRE"), std::ios::binary);
        const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        m_pMember = CGameSprite::Create(reinterpret_cast<const BYTE*>(file.data()), static_cast<uint32_t>(file.size()));
        ASSERT_NE(m_pMember, nullptr);
        m_pMember->AddToArea(m_pArea, POINT{DemoArea::PartyMemberX, DemoArea::PartyMemberY}, 0,
                             CGameObject::LIST_SORTED);
        m_pArea->RefreshObjectLists();
        m_game->m_partyIds[0] = m_pMember->GetId();
        m_game->m_partyCount = 1;
        m_game->m_fixedCharacterSlots[0] = m_pMember->GetId();
        m_pBandit = AreaCreature(DemoArea::Hostile);
        ASSERT_NE(m_pBandit, nullptr);
        for (CGameSprite* pCreature : {m_pMember, m_pBandit})
            pCreature->m_visibleCountdown = 10;
        m_pMode = ShowInWindow(kWidth, kHeight);
        ASSERT_NE(m_pMode, nullptr);
        ASSERT_TRUE(m_pArea->viewport.SetViewPosition(DemoArea::PartyMemberX - 100, DemoArea::HostileY - 200, TRUE));
        Draw();
        m_game->m_clock.m_running = 1;
        m_pArea->settleTicks = 0;
    }

    // No path-search thread runs here: the creatures' queued requests are
    // withdrawn before the area goes.
    void TearDown() override
    {
        if (m_game != nullptr)
            for (auto* pList : {&m_game->normalRequests, &m_game->priorityRequests})
                while (!pList->IsEmpty()) {
                    CSearchRequest* pRequest = pList->RemoveHead();
                    pRequest->delay = 1;   // out of the thread's reach
                    const int32_t nSourceId = pRequest->sourceId;
                    bool bHeld = false;
                    CGameObject* pObject = nullptr;
                    if (m_game->m_objectRegistry.GetShareFast(nSourceId, &pObject) ==
                        CGameObjectRegistry::kDone) {
                        if (auto* pCreature = dynamic_cast<CGameSprite*>(pObject);
                            pCreature != nullptr && pCreature->m_pathRequest == pRequest) {
                            bHeld = true;
                            pCreature->CancelPathSearch();
                        }
                        m_game->m_objectRegistry.ReleaseShareFast(nSourceId);
                    }
                    if (!bHeld)
                        delete pRequest;
                }
        DemoAreaTest::TearDown();
    }

    testhooks::Frame Draw()
    {
        m_pArea->Render(m_pMode, 0);
        EXPECT_TRUE(m_pMode->Present());
        return testhooks::CapturedFrame();
    }

    void Tick()
    {
        ++m_app->m_tickCount;
        ++m_game->m_clock.m_gameTime;
        m_pArea->Update();
        m_app->m_cMessageQueue.RunMessages();
    }

    // The projectiles the party member sent that are in the area's lists or
    // about to enter them (a ring's balls, a missile, whatever a class
    // leaves behind that still counts the member as its source).
    int SentByMember()
    {
        int found = 0;
        std::vector<CPtrList*> lists = {&m_pArea->objectsFront, &m_pArea->objectsSorted, &m_pArea->objectsBack};
        for (CPtrList& pending : m_pArea->pendingAdd)
            lists.push_back(&pending);
        for (CPtrList* pList : lists)
            for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
                const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(pList->GetNext(pos)));
                CGameObject* pObject = nullptr;
                if (m_game->m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
                    continue;
                auto* pProjectile = dynamic_cast<CProjectile*>(pObject);
                found += pProjectile != nullptr && pProjectile->m_sourceId == m_pMember->GetId();
                m_game->m_objectRegistry.ReleaseShareFast(id);
            }
        return found;
    }

    // The projectile of the spell's first ability, carrying the spell's
    // effect aimed at the bandit, as the casting hands it over.
    CProjectile* FromSpell(const char* name, uint16_t expectedType)
    {
        CSpell spell{CResourceName(name)};
        EXPECT_TRUE(spell.Demand());
        const BYTE* pAbility = spell.GetAbility(0);
        EXPECT_NE(pAbility, nullptr);
        if (pAbility == nullptr)
            return nullptr;
        const uint16_t type = platform::ReadLE16(pAbility + CSpell::AbilityProjectileOffset);
        EXPECT_EQ(type, expectedType);
        CProjectile* pProjectile = CProjectile::CreateProjectile(type, m_pMember, 1, &spell);
        EXPECT_NE(pProjectile, nullptr);
        CGameEffect* pEffect = spell.GetAbilityEffect(0, 0);
        EXPECT_NE(pEffect, nullptr);
        if (pProjectile != nullptr && pEffect != nullptr) {
            EXPECT_EQ(pEffect->opcode, CGameEffect::OPCODE_DAMAGE);
            pEffect->source = m_pMember->GetPos();
            pEffect->sourceId = m_pMember->GetId();
            pEffect->targetPoint = m_pBandit->GetPos();
            pEffect->sourceResource = CResourceName(name);
            pEffect->targetId = m_pBandit->GetId();
            pProjectile->m_applyEffectsFlag = 1;
            pProjectile->AddEffect(pEffect);
        } else {
            delete pEffect;
        }
        spell.Release();
        return pProjectile;
    }

    // Fires the projectile from the party member at the bandit (a class
    // that only launches others, or arrives at once, is gone after Fire),
    // then ticks and draws until nothing it sent is left.
    Cast Fire(CProjectile* pProjectile)
    {
        Cast cast;
        const POINT aim = m_pBandit->GetPos();
        pProjectile->Fire(m_pArea, m_pMember->GetId(), m_pBandit->GetId(), aim.x, aim.y,
                          pProjectile->GetLaunchHeight(m_pMember), 0);
        for (int t = 0; t < kMostTicks; ++t) {
            const int nInArea = SentByMember();
            cast.mostInArea = std::max(cast.mostInArea, nInArea);
            if (nInArea == 0 && t > 0)
                break;
            Tick();
            ++cast.ticks;
            const testhooks::Frame frame = Draw();
            cast.framesDrawn += frame.width >= kWidth && frame.height >= kHeight;
        }
        cast.ended = SentByMember() == 0;
        for (int t = 0; t < 2; ++t)
            Tick();
        return cast;
    }

    CGameSprite* m_pMember = nullptr;
    CGameSprite* m_pBandit = nullptr;
    CDisplayMode* m_pMode = nullptr;
};

// The party member knows and has memorised both spells.
TEST_F(AreaDemoSequencesTest, ThePartyMemberHasBothSpellsReady)
{
    for (const char* name : {DemoArea::HomingMissileSpell, DemoArea::BallRingSpell}) {
        SCOPED_TRACE(name);
        bool bKnown = false;
        auto& known = m_pMember->m_knownSpells[CGameSprite::KNOWN_LIST_FIRST_MAGE];
        for (POSITION pos = known.GetHeadPosition(); pos != nullptr;)
            bKnown |= known.GetNext(pos)->m_resRef == CResourceName(name);
        EXPECT_TRUE(bKnown);
    }
}

// Each spell's projectile (the homing missile, the ring launcher) flies or
// launches at the bandit, every frame is drawn, everything it sent ends, and
// the bandit loses the spell's damage at least once.
TEST_F(AreaDemoSequencesTest, TheHomingMissileAndTheBallRingReachTheBanditAndHurtIt)
{
    struct Spell {
        const char* name;
        uint16_t type;
        int32_t damage;
        std::type_index cls;
    };
    const Spell spells[] = {
        {DemoArea::HomingMissileSpell, DemoArea::HomingMissileProjectile, DemoArea::HomingMissileDamage,
         typeid(CSpellVisualMmiss)},
        {DemoArea::BallRingSpell, DemoArea::BallRingProjectile, DemoArea::BallRingDamage,
         typeid(CSpellVisualBalllRing)},
    };
    for (const Spell& spell : spells) {
        SCOPED_TRACE(spell.name);
        CProjectile* pProjectile = FromSpell(spell.name, spell.type);
        ASSERT_NE(pProjectile, nullptr);
        const CProjectile& made = *pProjectile;
        EXPECT_EQ(std::type_index(typeid(made)), spell.cls);
        if (auto* pCell = dynamic_cast<CProjectileCell*>(pProjectile))
            EXPECT_NE(pCell->m_pMainCell, nullptr);
        const int16_t nHitPoints = m_pBandit->GetBaseHitPoints();
        const Cast cast = Fire(pProjectile);
        EXPECT_TRUE(cast.ended);
        EXPECT_EQ(cast.framesDrawn, cast.ticks);
        EXPECT_GE(cast.framesDrawn, 1);
        // Every ball of a ring, or the one missile, carries the damage.
        const int32_t nLost = nHitPoints - m_pBandit->GetBaseHitPoints();
        EXPECT_GE(nLost, spell.damage + 1);
        EXPECT_LE(nLost, std::max(cast.mostInArea, 1) * (spell.damage + 4));
    }
}

// The creature file's one attached visual comes back as the circling mote.
TEST_F(AreaDemoSequencesTest, ThePartyMemberCarriesItsCirclingMote)
{
    ASSERT_EQ(m_pMember->m_attachedEffectCount, 1);
    auto* pMote = dynamic_cast<CSpellVisualCellOffset*>(m_pMember->m_attachedEffects[0]);
    ASSERT_NE(pMote, nullptr);
    EXPECT_EQ(pMote->kind, DemoArea::OrbitKind);
    EXPECT_EQ(pMote->playMode, DemoArea::OrbitPlayMode);
    EXPECT_EQ(pMote->m_sparkleColour, DemoArea::OrbitRadius);
    EXPECT_EQ(pMote->endTime, 0u);
    EXPECT_EQ(pMote->m_cell, CResourceName(DemoArea::OrbitCell));
    // It stays with its creature while the area runs and draws.
    for (int t = 0; t < 10; ++t) {
        Tick();
        Draw();
    }
    EXPECT_EQ(m_pMember->m_attachedEffectCount, 1);
    EXPECT_EQ(m_pMember->m_attachedEffects[0], pMote);
}

} // namespace areademosequences
