// The globe: placed on its target (or gone when the target is), its strikes
// on the 52nd update and every 52 after at what stands within 120 pixels,
// its three sounds during the single play of its cell, and its end at the
// end time with its last cell.
#include "visual/SpellVisualSequences.h"

#include "kelvor/visual/VisualHarness.h"

#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "dsound/Mixer.h"
#include "fixtures/SoundResourceWriter.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "sound/AudioMixer.h"
#include "video/DkVidImage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace globetest {

const POINT kTarget = {1000, 650};
const POINT kCaster = {1400, 650};
constexpr uint8_t kEnemy = 255;
constexpr int kCellFrames = 70;

} // namespace globetest

using globetest::kTarget;

class GlobeTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S062GLOB.BAM", projectiletest::CellFile(1, globetest::kCellFrames)},
                {"S034DSPR.BAM", projectiletest::CellFile(1, 3)},
                {"GLOBE03.WAV", visualtest::Wave()},
                {"GLOBE04.WAV", visualtest::Wave()},
                {"GLOBE05.WAV", visualtest::Wave()}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        // The demo area's own actors keep out of the strikes.
        for (CGameSprite* pCreature : Objects<CGameSprite>(CGameObject::TYPE_CREATURE)) {
            visualtest::Kill(*pCreature);
            Registry().ReleaseShareFast(pCreature->GetId());
        }
        m_caster = &NewCreature(globetest::kCaster, 2);
        m_target = &NewCreature(kTarget, globetest::kEnemy);
    }
    void TearDown() override
    {
        StopMixer();
        ProjectileTest::TearDown();
    }
    // A globe of the level that the target casts on itself (as the spell
    // does), carrying a glow to count its strikes by.
    CSpellVisualGlobe* FireGlobe(int16_t level)
    {
        auto* pGlobe = new CSpellVisualGlobe(level, CResourceName("S062GLOB"));
        pGlobe->AddEffect(projectiletest::Glow());
        EXPECT_TRUE(pGlobe->Fire(m_pArea, m_target->GetId(), m_target->GetId(), 0, 0, 0, 0));
        m_pArea->RefreshObjectLists();
        return pGlobe;
    }

    CGameSprite* m_caster = nullptr;
    CGameSprite* m_target = nullptr;
};

// Placed on its target in the front list, it strikes on its 52nd update
// pass and every 52 after, at everything within 120 pixels only.
TEST_F(GlobeTest, ItStrikesOnItsFiftySecondPassAndEveryFiftyTwoAfter)
{
    CGameSprite& near = NewCreature({kTarget.x + 100, kTarget.y}, globetest::kEnemy);
    CGameSprite& far = NewCreature({kTarget.x + 150, kTarget.y}, globetest::kEnemy);
    CSpellVisualGlobe* pGlobe = FireGlobe(100);
    EXPECT_EQ(pGlobe->m_pos.x, kTarget.x);
    EXPECT_EQ(pGlobe->m_pos.y, kTarget.y);
    EXPECT_EQ(pGlobe->pulseCountdown, CSpellVisualGlobe::PULSE_UPDATES);
    std::vector<int> strikePasses;
    int struck = 0;
    for (int pass = 1; pass <= 160; ++pass) {
        pGlobe->Update();
        const int now = static_cast<int>(m_target->m_effects.GetCount());
        if (now != struck)
            strikePasses.push_back(pass);
        struck = now;
    }
    EXPECT_EQ(strikePasses, (std::vector<int>{52, 104, 156}));
    EXPECT_EQ(near.m_effects.GetCount(), 3);
    EXPECT_EQ(far.m_effects.GetCount(), 0);
    EXPECT_EQ(m_caster->m_effects.GetCount(), 0);
    // The globe keeps what it carries for the next strike.
    EXPECT_EQ(pGlobe->m_effectList.GetCount(), 1);
    EXPECT_EQ(SharesHeld(), 0);
}

// "GLOBE03", "GLOBE04" and "GLOBE05" sound once each, at frames 7, 38 and
// 60 of the single play; the cell then holds its last frame in silence.
TEST_F(GlobeTest, ItSoundsItsThreeSoundsOnceEachDuringItsSinglePlay)
{
    StartMixer(kTarget);
    CSpellVisualGlobe* pGlobe = FireGlobe(100);
    std::vector<int> soundPasses;
    for (int pass = 1; pass <= 200; ++pass) {
        const std::set<CSoundVoice*> before = VoicesOnChannel(3);
        pGlobe->Update();
        for (CSoundVoice* pVoice : VoicesOnChannel(3))
            if (before.count(pVoice) == 0) {
                soundPasses.push_back(pass);
                if (pass == 38)
                    EXPECT_NE(pVoice->m_pSound, &pGlobe->m_sound);
            }
        if (pass == 7)
            EXPECT_EQ(pGlobe->m_sound.GetResRef(), CResourceName("GLOBE03"));
        if (pass == 60)
            EXPECT_EQ(pGlobe->m_sound.GetResRef(), CResourceName("GLOBE05"));
    }
    EXPECT_EQ(soundPasses, (std::vector<int>{7, 38, 60}));
    EXPECT_EQ(pGlobe->animating, 0);
    EXPECT_EQ(pGlobe->m_pMainCell->GetFrame(), globetest::kCellFrames - 1);
}

// Five seconds of game time per level: it ends on the first pass at its end
// time, leaving its last cell with its sound where it stood; level 0 ends
// on its first pass.
TEST_F(GlobeTest, ItEndsAtItsEndTimeLeavingItsLastCell)
{
    struct Case {
        int16_t level;
        uint32_t lastPassBefore;     // game ticks after the firing
    };
    for (const Case& c : {Case{1, 74}, Case{0, 0}, Case{3, 224}}) {
        SCOPED_TRACE(c.level);
        const uint32_t start = m_game->m_clock.m_gameTime;
        CSpellVisualGlobe* pGlobe = FireGlobe(c.level);
        const int32_t id = pGlobe->GetId();
        EXPECT_EQ(pGlobe->endTime, start + static_cast<uint32_t>(c.level) * 75);
        if (c.level != 0) {
            m_game->m_clock.m_gameTime = start + c.lastPassBefore;
            pGlobe->Update();
            ASSERT_TRUE(Registered(id));
        }
        m_game->m_clock.m_gameTime = start + static_cast<uint32_t>(c.level) * 75;
        pGlobe->Update();
        EXPECT_FALSE(Registered(id));
        m_pArea->RefreshObjectLists();
        int lastCells = 0;
        for (CProjectile* pProjectile : Projectiles())
            if (auto* pCell = dynamic_cast<CSpellVisualCell*>(pProjectile);
                pCell != nullptr && pCell->m_cell == CResourceName("S034DSPR")) {
                ++lastCells;
                EXPECT_EQ(pCell->m_pos.x, kTarget.x);
                EXPECT_EQ(pCell->m_pos.y, kTarget.y);
                EXPECT_EQ(pCell->m_fireSound, CResourceName("SHIEL06"));
                EXPECT_EQ(pCell->playMode, 1);
                pCell->RemoveAndDelete();
            }
        EXPECT_EQ(lastCells, 1);
        m_pArea->RefreshObjectLists();
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// A globe whose target is gone when it is fired is deleted unplaced.
TEST_F(GlobeTest, AGlobeWhoseTargetIsGoneIsDeletedUnplaced)
{
    const size_t before = Projectiles().size();
    auto* pGlobe = new CSpellVisualGlobe(2, CResourceName("S062GLOB"));
    EXPECT_FALSE(pGlobe->Fire(m_pArea, m_caster->GetId(), 0x7FFF0000, kTarget.x, kTarget.y, 0, 0));
    m_pArea->RefreshObjectLists();
    EXPECT_EQ(Projectiles().size(), before);
    EXPECT_EQ(SharesHeld(), 0);
}
