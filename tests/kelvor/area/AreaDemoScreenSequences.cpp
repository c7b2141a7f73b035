// The party member's globe and blinding burst, each built from its spell
// file and cast in the demo area with the bandit in range: the globe on the
// member itself, standing near the bandit, the burst at the bandit. The area runs
// tick by tick with every frame drawn through a window's display mode and
// taken from the backend. A visual that takes the screen asks for the
// global spell-visual mode, and the area's objects stand frozen while it
// holds it; whatever the spell sent ends, and the mode is left.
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
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"

#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace areademoscreensequences {

using fixtures::DemoArea;

constexpr int kWidth = 800, kHeight = 600;
// The party member stands this far west of the bandit: within the globe's
// reach of 120 pixels.
constexpr int kMemberToBandit = 90;
// Long enough for the globe to last its ten seconds at level 2 and for the
// burst to wait for the mode, hold hidden and play its cell.
constexpr int kMostTicks = 600;

// What one cast showed.
struct Cast {
    int ticks = 0;               // ticks while something the spell sent was in the area
    int framesDrawn = 0;
    bool ended = false;          // nothing it sent is left
    int ticksModeHeld = 0;       // ticks that ended with the spell-visual mode on
    bool banditFrozen = true;    // the bandit was among the frozen objects whenever the mode was on
    int modeActiveAfter = -1;    // the mode's active flag once everything ended
    int savedActionsAfter = -1;  // the mode's frozen objects once everything ended
};

class AreaDemoScreenSequencesTest : public DemoAreaTest {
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
        m_pMember->AddToArea(m_pArea, POINT{DemoArea::HostileX - kMemberToBandit, DemoArea::HostileY}, 0,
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
        ASSERT_TRUE(m_pArea->viewport.SetViewPosition(DemoArea::HostileX - kWidth / 2, DemoArea::HostileY - kHeight / 2,
                                                      TRUE));
        Draw();
        m_game->m_clock.m_running = 1;
        m_pArea->settleTicks = 0;
        ASSERT_NE(g_pSpellVisualMode, nullptr);
        ASSERT_EQ(g_pSpellVisualMode->m_activeFlag, 0);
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
    // about to enter them.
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

    // Whether the mode keeps the object among the frozen ones.
    static bool Frozen(int32_t id)
    {
        auto& saved = g_pSpellVisualMode->m_savedActions;
        for (POSITION pos = saved.GetHeadPosition(); pos != nullptr;)
            if (saved.GetNext(pos)->m_objectId == id)
                return true;
        return false;
    }

    static bool Carries(CGameSprite& creature, uint16_t opcode)
    {
        for (POSITION pos = creature.m_effects.GetHeadPosition(); pos != nullptr;)
            if (creature.m_effects.GetNext(pos)->opcode == opcode)
                return true;
        return false;
    }

    // The projectile of the spell's first ability, carrying the spell's
    // effect aimed at the target, as the casting hands it over.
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
            pEffect->source = m_pMember->GetPos();
            pEffect->sourceId = m_pMember->GetId();
            pEffect->targetPoint = target.GetPos();
            pEffect->sourceResource = CResourceName(name);
            pEffect->targetId = target.GetId();
            pProjectile->m_applyEffectsFlag = 1;
            pProjectile->AddEffect(pEffect);
        } else {
            delete pEffect;
        }
        spell.Release();
        return pProjectile;
    }

    // Fires the projectile from the party member at the target (a class
    // that arrives at once is gone after Fire), then ticks and draws until
    // nothing it sent is left, watching the spell-visual mode.
    Cast Fire(CProjectile* pProjectile, CGameSprite& target)
    {
        Cast cast;
        const POINT aim = target.GetPos();
        pProjectile->Fire(m_pArea, m_pMember->GetId(), target.GetId(), aim.x, aim.y,
                          pProjectile->GetLaunchHeight(m_pMember), 0);
        for (int t = 0; t < kMostTicks; ++t) {
            if (SentByMember() == 0 && t > 0)
                break;
            Tick();
            ++cast.ticks;
            if (g_pSpellVisualMode->m_activeFlag != 0) {
                ++cast.ticksModeHeld;
                cast.banditFrozen &= Frozen(m_pBandit->GetId());
            }
            const testhooks::Frame frame = Draw();
            cast.framesDrawn += frame.width >= kWidth && frame.height >= kHeight;
        }
        cast.ended = SentByMember() == 0;
        for (int t = 0; t < 2; ++t)
            Tick();
        cast.modeActiveAfter = g_pSpellVisualMode->m_activeFlag;
        cast.savedActionsAfter = static_cast<int>(g_pSpellVisualMode->m_savedActions.GetCount());
        return cast;
    }

    CGameSprite* m_pMember = nullptr;
    CGameSprite* m_pBandit = nullptr;
    CDisplayMode* m_pMode = nullptr;
};

// The party member knows and has memorised both spells, within its mage
// memorisation limit, and their cells have the frames the visuals play to.
TEST_F(AreaDemoScreenSequencesTest, ThePartyMemberHasBothSpellsReadyWithTheirCells)
{
    for (const char* name : {DemoArea::GlobeSpell, DemoArea::BlindingBurstSpell}) {
        SCOPED_TRACE(name);
        bool bKnown = false;
        auto& known = m_pMember->m_knownSpells[CGameSprite::KNOWN_LIST_FIRST_MAGE];
        for (POSITION pos = known.GetHeadPosition(); pos != nullptr;)
            bKnown |= known.GetNext(pos)->m_resRef == CResourceName(name);
        EXPECT_TRUE(bKnown);
        CSpell spell{CResourceName(name)};
        EXPECT_TRUE(spell.Demand());
        spell.Release();
    }
    // The globe sounds at frames 7, 38 and 60; the burst strikes at frame 15.
    const struct {
        const char* cell;
        int frames;
        int framesPast;
    } cells[] = {{DemoArea::GlobeCell, DemoArea::GlobeFrames, 60},
                 {DemoArea::BlindingBurstCell, DemoArea::BlindingBurstFrames, 15}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.cell);
        CCellImage image{CResourceName(c.cell)};
        ASSERT_NE(image.GetResourceObject(), nullptr);
        EXPECT_EQ(image.GetSequenceCount(), 1);
        EXPECT_EQ(image.GetSequenceLength(0), c.frames);
        EXPECT_GT(c.frames, c.framesPast + 1);
    }
    for (const char* sound : {DemoArea::GlobeSounds[0], DemoArea::GlobeSounds[1], DemoArea::GlobeSounds[2],
                              DemoArea::BlindingBurstFireSound, DemoArea::BlindingBurstArrivalSound}) {
        SCOPED_TRACE(sound);
        std::ifstream in(m_dir / (std::string("override/") + sound + ".WAV"), std::ios::binary);
        EXPECT_TRUE(in.good());
    }
}

// The globe on the party member gives the member and the bandit beside it
// the spell's magic resistance; the blinding burst at the bandit leaves it
// blind. Every frame is drawn, everything the spell sent ends, and a
// visual that took the spell-visual mode froze the bandit while it held it
// and left the mode at its end.
TEST_F(AreaDemoScreenSequencesTest, TheGlobeAndTheBlindingBurstPlayByTheBanditAndLeaveTheMode)
{
    struct Spell {
        const char* name;
        uint16_t type;
        uint16_t opcode;
        const char* cell;
        int16_t level;
        bool onSelf;        // cast on the party member, else at the bandit
        bool takesScreen;   // asks for the spell-visual mode
    };
    // The globe lasts five seconds (75 ticks) a level and, updating every
    // other tick, strikes at its 52nd update: at level 2 it strikes once.
    const Spell spells[] = {
        {DemoArea::GlobeSpell, DemoArea::GlobeProjectile, CGameEffect::OPCODE_RESISTMAGIC, DemoArea::GlobeCell, 2, true,
         false},
        {DemoArea::BlindingBurstSpell, DemoArea::BlindingBurstProjectile, CGameEffect::OPCODE_BLINDNESS,
         DemoArea::BlindingBurstCell, 1, false, true},
    };
    for (const Spell& spell : spells) {
        SCOPED_TRACE(spell.name);
        CGameSprite& target = spell.onSelf ? *m_pMember : *m_pBandit;
        CProjectile* pProjectile = FromSpell(spell.name, spell.type, spell.opcode, spell.level, target);
        ASSERT_NE(pProjectile, nullptr);
        // The visual classes play the spell's cell; a plain projectile
        // carries none.
        const auto* pVisual = dynamic_cast<CSpellVisualCell*>(pProjectile);
        if (pVisual != nullptr)
            EXPECT_EQ(pVisual->m_cell, CResourceName(spell.cell));
        const bool bVisual = pVisual != nullptr;
        const int nSetModeCalls = g_pSpellVisualMode->m_setModeCalls;
        const Cast cast = Fire(pProjectile, target);
        EXPECT_TRUE(cast.ended);
        EXPECT_EQ(cast.framesDrawn, cast.ticks);
        EXPECT_GE(cast.framesDrawn, 1);
        EXPECT_EQ(cast.modeActiveAfter, 0);
        EXPECT_EQ(cast.savedActionsAfter, 0);
        EXPECT_TRUE(cast.banditFrozen);
        if (bVisual && spell.takesScreen) {
            EXPECT_GT(cast.ticksModeHeld, 0);
            EXPECT_GT(g_pSpellVisualMode->m_setModeCalls, nSetModeCalls);
        }
        if (!spell.takesScreen)
            EXPECT_EQ(cast.ticksModeHeld, 0);
        // The target has the spell's effect; the globe's strike also
        // reaches the bandit beside its caster.
        EXPECT_TRUE(Carries(target, spell.opcode));
        if (bVisual && spell.onSelf)
            EXPECT_TRUE(Carries(*m_pBandit, spell.opcode));
    }
    // The burst's foe selector spares its caster.
    EXPECT_FALSE(Carries(*m_pMember, CGameEffect::OPCODE_BLINDNESS));
}

} // namespace areademoscreensequences
