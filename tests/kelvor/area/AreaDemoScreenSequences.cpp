// The party member's globe and blinding burst, each built from its spell
// file and cast in the demo area with the bandit in range: the globe on the
// member itself, standing near the bandit, the burst at the bandit. The area runs
// tick by tick with every frame drawn through a window's display mode and
// taken from the backend. A visual that takes the screen asks for the
// global spell-visual mode, and the area's objects stand frozen while it
// holds it; whatever the spell sent ends, and the mode is left.
#include "kelvor/OverrideFolderTest.h"
#include "kelvor/area/DemoCastingTest.h"

#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "fixtures/DemoAreaWriter.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"

#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace areademoscreensequences {

using fixtures::DemoArea;

// The party member stands this far west of the bandit: within the globe's
// reach of 120 pixels.
constexpr int kMemberToBandit = 90;
// Long enough for the globe to last its ten seconds at level 2 and for the
// burst to wait for the mode, hold hidden and play its cell.
constexpr int kMostTicks = 600;

// What one cast showed, with the spell-visual mode watched.
struct ScreenCast : DemoCast {
    int ticksModeHeld = 0;       // ticks that ended with the spell-visual mode on
    bool banditFrozen = true;    // the bandit was among the frozen objects whenever the mode was on
    int modeActiveAfter = -1;    // the mode's active flag once everything ended
    int savedActionsAfter = -1;  // the mode's frozen objects once everything ended
};

class AreaDemoScreenSequencesTest : public DemoCastingTest {
protected:
    void SetUp() override
    {
        DemoCastingTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(StageCast(POINT{DemoArea::HostileX - kMemberToBandit, DemoArea::HostileY},
                                          DemoArea::HostileX - kWidth / 2, DemoArea::HostileY - kHeight / 2));
        ASSERT_NE(g_pSpellVisualMode, nullptr);
        ASSERT_EQ(g_pSpellVisualMode->m_activeFlag, 0);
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

    // Fires the projectile from the party member at the target (a class
    // that arrives at once is gone after Fire), then ticks and draws until
    // nothing it sent is left, watching the spell-visual mode.
    ScreenCast Fire(CProjectile* pProjectile, CGameSprite& target)
    {
        ScreenCast watched;
        static_cast<DemoCast&>(watched) = CastAt(pProjectile, target, kMostTicks, [&]() {
            if (g_pSpellVisualMode->m_activeFlag != 0) {
                ++watched.ticksModeHeld;
                watched.banditFrozen &= Frozen(m_pBandit->GetId());
            }
        });
        watched.modeActiveAfter = g_pSpellVisualMode->m_activeFlag;
        watched.savedActionsAfter = static_cast<int>(g_pSpellVisualMode->m_savedActions.GetCount());
        return watched;
    }
};

// The party member knows and has memorised both spells, within its mage
// memorisation limit, and their cells have the frames the visuals play to.
TEST_F(AreaDemoScreenSequencesTest, ThePartyMemberHasBothSpellsReadyWithTheirCells)
{
    for (const char* name : {DemoArea::GlobeSpell, DemoArea::BlindingBurstSpell}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(KnowsMageSpell(name));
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
        const ScreenCast cast = Fire(pProjectile, target);
        EXPECT_TRUE(cast.ended);
        EXPECT_EQ(cast.framesDrawn, cast.ticks);
        EXPECT_GE(cast.framesDrawn, 1);
        EXPECT_EQ(cast.modeActiveAfter, 0);
        EXPECT_EQ(cast.savedActionsAfter, 0);
        EXPECT_TRUE(cast.banditFrozen);
        // A visual that takes the screen holds the mode for a while and has
        // left it by its end.
        if (bVisual && spell.takesScreen)
            EXPECT_GT(cast.ticksModeHeld, 0);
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
