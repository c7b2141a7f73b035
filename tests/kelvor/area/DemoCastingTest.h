// A cast on the demo data set: the demo area with its talk table, explored
// and in sight everywhere, the party member from its creature file and the
// bandit, shown through a window's display mode whose frames the backend
// captures, and the area run tick by tick. No path-search thread runs here:
// the creatures' queued requests are withdrawn before the area goes.
#pragma once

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
#include "util/ByteOrder.h"

#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// What one cast showed.
struct DemoCast {
    int ticks = 0;           // ticks while something the spell sent was in the area
    int mostInArea = 0;      // the most of its projectiles in the area at once
    int framesDrawn = 0;
    bool ended = false;      // nothing it sent is left
};

class DemoCastingTest : public DemoAreaTest {
protected:
    using Cast = DemoCast;
    static constexpr int kWidth = 800, kHeight = 600;

    void SetUp() override
    {
        DemoAreaTest::SetUp();
        if (HasFatalFailure())
            return;
        // The area's script and the creatures read the demo's talk table.
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts({{fixtures::DemoArea::GreetingStrRef, fixtures::DemoArea::GreetingText},
                      {fixtures::DemoArea::InfoStrRef, fixtures::DemoArea::InfoText},
                      {fixtures::DemoArea::TrapStrRef, fixtures::DemoArea::TrapText}});
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
        // Everything is explored and in sight (the sight pass is not run
        // here), so that whatever a cast shows is drawn.
        for (int32_t y = 0; y < m_pArea->visibility.height; ++y)
            for (int32_t x = 0; x < m_pArea->visibility.width; ++x)
                *m_pArea->visibility.CellAt(x, y) = 0xFF;
        m_pArea->hoverObjectId = -1;
        crt::srand(1);
    }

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
                    // One its creature has withdrawn belongs to the thread.
                    if (!bHeld)
                        delete pRequest;
                }
        DemoAreaTest::TearDown();
    }

    // The demo's party member from its creature file, standing at the
    // point, in party slot 0; null when the file gives no creature.
    CGameSprite* PartyMember(POINT at)
    {
        std::ifstream in(m_dir / (std::string("override/") + fixtures::DemoArea::PartyMember + ".CRE"),
                         std::ios::binary);
        const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(file.data()), static_cast<uint32_t>(file.size()));
        if (pCreature == nullptr)
            return nullptr;
        pCreature->AddToArea(m_pArea, at, 0, CGameObject::LIST_SORTED);
        m_pArea->RefreshObjectLists();
        m_game->m_partyIds[0] = pCreature->GetId();
        m_game->m_partyCount = 1;
        m_game->m_fixedCharacterSlots[0] = pCreature->GetId();
        return pCreature;
    }

    // The party member at the point and the bandit, both shown, in a
    // kWidth x kHeight view whose top left is (viewX, viewY); the frame
    // before the cast is drawn (which also lets the visible area's update go
    // on) and the clock runs.
    void StageCast(POINT memberAt, int32_t viewX, int32_t viewY)
    {
        m_pMember = PartyMember(memberAt);
        ASSERT_NE(m_pMember, nullptr);
        m_pBandit = AreaCreature(fixtures::DemoArea::Hostile);
        ASSERT_NE(m_pBandit, nullptr);
        for (CGameSprite* pCreature : {m_pMember, m_pBandit})
            pCreature->m_visibleCountdown = 10;
        m_pMode = ShowInWindow(kWidth, kHeight);
        ASSERT_NE(m_pMode, nullptr);
        ASSERT_TRUE(m_pArea->viewport.SetViewPosition(viewX, viewY, TRUE));
        m_before = Draw();
        m_game->m_clock.m_running = 1;
        m_pArea->settleTicks = 0;
    }
    // The party member where the demo puts it, and a view with both ends of
    // a flight from it to the bandit.
    void StageCast()
    {
        StageCast(POINT{fixtures::DemoArea::PartyMemberX, fixtures::DemoArea::PartyMemberY},
                  fixtures::DemoArea::PartyMemberX - 100, fixtures::DemoArea::HostileY - 200);
    }

    // Whether the party member knows the spell among its mage spells.
    bool KnowsMageSpell(const char* name)
    {
        bool bKnown = false;
        auto& known = m_pMember->m_knownSpells[CGameSprite::KNOWN_LIST_FIRST_MAGE];
        for (POSITION pos = known.GetHeadPosition(); pos != nullptr;)
            bKnown |= known.GetNext(pos)->m_resRef == CResourceName(name);
        return bKnown;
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

    bool Registered(int32_t id)
    {
        CGameObject* pObject = nullptr;
        if (m_game->m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            return false;
        m_game->m_objectRegistry.ReleaseShareFast(id);
        return true;
    }

    // The objects in the area's lists or about to enter them (a burst's
    // children wait for the next update) that the test counts.
    int CountInArea(const std::function<bool(CGameObject&)>& counts)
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
                found += counts(*pObject);
                m_game->m_objectRegistry.ReleaseShareFast(id);
            }
        return found;
    }

    // The projectiles the party member sent that are in the area or about
    // to enter it.
    int SentByMember()
    {
        return CountInArea([&](CGameObject& object) {
            auto* pProjectile = dynamic_cast<CProjectile*>(&object);
            return pProjectile != nullptr && pProjectile->m_sourceId == m_pMember->GetId();
        });
    }

    // Hands the projectile the effect, sent by the party member and aimed
    // at the target, as the casting and the item use do.
    void Arm(CProjectile& projectile, CGameEffect* pEffect, const char* source, CGameSprite& target)
    {
        ASSERT_NE(pEffect, nullptr);
        pEffect->source = m_pMember->GetPos();
        pEffect->sourceId = m_pMember->GetId();
        pEffect->targetPoint = target.GetPos();
        pEffect->sourceResource = CResourceName(source);
        pEffect->targetId = target.GetId();
        projectile.m_applyEffectsFlag = 1;
        projectile.AddEffect(pEffect);
    }

    // The projectile of the spell's first ability at the level, carrying
    // the spell's first effect aimed at the target, as the casting hands it
    // over.
    CProjectile* FromSpell(const char* name, uint16_t expectedType, uint16_t expectedOpcode, int16_t level,
                           CGameSprite& target)
    {
        CSpell spell{CResourceName(name)};
        EXPECT_TRUE(spell.Demand());
        const BYTE* pAbility = spell.GetAbility(0);
        EXPECT_NE(pAbility, nullptr);
        if (pAbility == nullptr)
            return nullptr;
        const uint16_t type = platform::ReadLE16(pAbility + CSpell::AbilityProjectileOffset);
        EXPECT_EQ(type, expectedType);
        CProjectile* pProjectile = CProjectile::CreateProjectile(type, m_pMember, level, &spell);
        EXPECT_NE(pProjectile, nullptr);
        CGameEffect* pEffect = spell.GetAbilityEffect(0, 0);
        EXPECT_NE(pEffect, nullptr);
        if (pProjectile != nullptr && pEffect != nullptr) {
            EXPECT_EQ(pEffect->opcode, expectedOpcode);
            Arm(*pProjectile, pEffect, name, target);
        } else {
            delete pEffect;
        }
        spell.Release();
        return pProjectile;
    }

    // Fires the projectile from the party member at the target (a class
    // that only launches others, or arrives at once, is gone after Fire),
    // then ticks and draws, at most mostTicks times, until nothing it sent
    // is left, calling afterTick after each tick, and ticks twice more.
    Cast CastAt(CProjectile* pProjectile, CGameSprite& target, int mostTicks,
                const std::function<void()>& afterTick = {})
    {
        Cast cast;
        const POINT aim = target.GetPos();
        pProjectile->Fire(m_pArea, m_pMember->GetId(), target.GetId(), aim.x, aim.y,
                          pProjectile->GetLaunchHeight(m_pMember), 0);
        for (int t = 0; t < mostTicks; ++t) {
            const int nInArea = SentByMember();
            cast.mostInArea = std::max(cast.mostInArea, nInArea);
            if (nInArea == 0 && t > 0)
                break;
            Tick();
            ++cast.ticks;
            if (afterTick)
                afterTick();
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
    testhooks::Frame m_before;   // the frame before the cast
};
