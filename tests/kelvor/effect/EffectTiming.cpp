// The timing step of an effect, the test run when a creature is handed one,
// and the saving throw, through the creature's AddEffect.
#include "kelvor/effect/EffectHarness.h"

namespace {

class EffectTimingTest : public EffectHarness {};

// Which of the creature's two lists keeps an effect: the timed list only
// when asked for and the effect does not last while equipped.
TEST_F(EffectTimingTest, AddEffectSortsByListKindAndMode)
{
    struct Case {
        uint8_t listKind;
        uint16_t timing;
        bool timed;
    };
    const Case cases[] = {
        {1, CGameEffect::TIMING_PERMANENT, true},
        {1, CGameEffect::TIMING_PERMANENT | CGameEffect::TIMING_DISPELLABLE, true},
        {1, CGameEffect::TIMING_WHILE_EQUIPPED, false},
        {1, CGameEffect::TIMING_WHILE_EQUIPPED | CGameEffect::TIMING_DISPELLABLE, false},
        {2, CGameEffect::TIMING_PERMANENT, false},
        {0, CGameEffect::TIMING_PERMANENT, false},
        {2, CGameEffect::TIMING_WHILE_EQUIPPED, false},
    };
    SetClockRunning(true);
    for (const Case& c : cases) {
        CGameSprite* pCreature = NewCreature();
        ASSERT_NE(pCreature, nullptr);
        pCreature->AddEffect(MakeFunction(Record(200, 0, 0, c.timing)), c.listKind, 1);
        EXPECT_EQ(pCreature->m_effects.GetCount(), c.timed ? 1 : 0) << int(c.listKind) << " " << c.timing;
        EXPECT_EQ(pCreature->m_equippedEffects.GetCount(), c.timed ? 0 : 1) << int(c.listKind) << " " << c.timing;
    }
}

} // namespace
