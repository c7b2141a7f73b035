// The screen opcodes: the shake, flash and tint each start one viewport
// effect in the visible area and end; the tint's kinds, modes, colours and
// steps from its options, the one running tint and its reversal, and how
// long the shake and tint last.
#include "kelvor/effect/EffectHarness.h"

#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"

#include <memory>
#include <vector>

namespace screentest {

constexpr COLORREF kLighting = 0x404040;
constexpr COLORREF kWhite = 0xFFFFFF;

} // namespace screentest

class ScreenEffectsTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        m_area->viewport.lightingOverride = screentest::kLighting;
        m_creature = NewCreatureAt({300, 200});
        ASSERT_NE(m_creature, nullptr);
        m_creature->m_height = 12;
        SetClock(1000);
    }

    // The effect as the factory makes it, applied once; it always ends.
    std::unique_ptr<CGameEffect> Apply(uint16_t opcode, int32_t param1, int32_t param2,
                                       uint16_t timing = CGameEffect::TIMING_DURATION, int32_t diceCount = 1,
                                       CGameSprite* pTarget = nullptr)
    {
        CGameEffectRecord record = Record(opcode, param1, param2, timing);
        record.diceCount = diceCount;
        record.target = 2;
        CResourceName("SHAKESND").CopyTo(record.resource);
        std::unique_ptr<CGameEffect> pEffect(Make(record));
        EXPECT_NE(pEffect, nullptr);
        if (pEffect == nullptr)
            return pEffect;
        EXPECT_EQ(pEffect->HasProperty(), 1);
        pEffect->duration = 1500;
        pEffect->sourceId = 41;
        pEffect->targetId = 42;
        EXPECT_EQ(pEffect->ApplyEffect(pTarget != nullptr ? pTarget : m_creature), 1);
        EXPECT_EQ(pEffect->done, 1);
        EXPECT_EQ(pEffect->firstApply, 0);
        return pEffect;
    }

    template <class T>
    std::vector<T*> InList(CGameArea* pArea, uint8_t nList = CGameObject::LIST_FRONT)
    {
        std::vector<T*> found;
        CPtrList& pending = pArea->pendingAdd[nList];
        for (POSITION pos = pending.GetHeadPosition(); pos != nullptr;) {
            const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(pending.GetNext(pos)));
            CGameObject* pObject = nullptr;
            if (Game().m_objectRegistry.GetShareFast(nId, &pObject) == CGameObjectRegistry::kDone) {
                if (auto* p = dynamic_cast<T*>(pObject))
                    found.push_back(p);
                Game().m_objectRegistry.ReleaseShareFast(nId);
            }
        }
        return found;
    }
    static CGameScreenTint* Running() { return g_pSpellVisualMode->activeTint; }

    CGameSprite* m_creature = nullptr;
};

// Kinds and modes from the option bits, the colours between which the tint
// runs and its steps: a sudden tint steps by the whole colour between black
// and white, a gradual one divides the way from the current lighting to the
// colour, ordered by brightness; fading to the colour holds it throughout.
TEST_F(ScreenEffectsTest, TintOptionsGiveKindModeColoursAndSteps)
{
    using screentest::kLighting;
    using screentest::kWhite;
    struct Case {
        const char* what;
        int32_t param1;
        int32_t param2;
        uint16_t timing;
        int32_t diceCount;
        int32_t kind;
        int32_t mode;
        COLORREF current;
        COLORREF darker;
        COLORREF lighter;
        int32_t steps[3];
    };
    constexpr uint16_t kTimed = CGameEffect::TIMING_DURATION;
    constexpr uint16_t kPermanent = CGameEffect::TIMING_PERMANENT;
    const Case cases[] = {
        {"sudden", 0x40, 8, kTimed, 1, 0, 1, kLighting, 0, kWhite, {64, 0, 0}},
        {"sudden, negative", 0x40, 9, kTimed, 1, 0, 1, kLighting, 0, kWhite, {-64, 0, 0}},
        {"sudden, all channels", 0x302010, 8, kTimed, 1, 0, 1, kLighting, 0, kWhite, {16, 32, 48}},
        {"kind 1 timed", 0x40, 2 | 8, kTimed, 1, 1, 2, kLighting, 0, kWhite, {64, 0, 0}},
        {"kind 2 timed", 0x40, 4 | 8, kTimed, 1, 2, 1, kLighting, 0, kWhite, {64, 0, 0}},
        {"kind 2 permanent", 0x40, 4 | 8, kPermanent, 1, 2, 2, kLighting, 0, kWhite, {64, 0, 0}},
        {"kind 4", 0x40, 6 | 8, kTimed, 1, 4, 1, kLighting, 0, kWhite, {64, 0, 0}},
        {"gradual, brighter", 0xFFFFFF, 0, kTimed, 4, 0, 1, kLighting, kLighting, kWhite, {47, 47, 47}},
        {"gradual, darker", 0x000000, 0, kTimed, 2, 0, 1, kLighting, 0, kLighting, {-32, -32, -32}},
        // Red alone is darker than the grey by luminance though its red
        // channel is higher.
        {"gradual, by luminance", 0x0000C0, 0, kTimed, 2, 0, 1, kLighting, 0x0000C0, kLighting, {64, -32, -32}},
        {"gradual, no step count", 0x000050, 0, kTimed, 0, 0, 1, kLighting, 0x000050, kLighting, {16, -64, -64}},
        {"fade to the colour", 0x000030, 100, kTimed, 2, 0, 1, 0x000030, 0x000030, 0x000030, {-8, -32, -32}},
        {"fade, no step count", 0x000030, 100, kTimed, 0, 0, 1, 0x000030, 0x000030, 0x000030, {-16, -64, -64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Apply(CGameEffect::OPCODE_SCREEN_TINT, c.param1, c.param2, c.timing, c.diceCount);
        const auto tints = InList<CGameScreenTint>(m_area, CGameObject::LIST_BACK);
        ASSERT_EQ(tints.size(), 1u);
        CGameScreenTint* pTint = tints[0];
        EXPECT_EQ(Running(), pTint);
        EXPECT_EQ(pTint->mode, c.kind);
        EXPECT_EQ(pTint->count, c.mode);
        EXPECT_EQ(static_cast<COLORREF>(pTint->currentR | pTint->currentG << 8 | pTint->currentB << 16), c.current);
        EXPECT_EQ(pTint->colourLow, c.darker);
        EXPECT_EQ(pTint->colourHigh, c.lighter);
        EXPECT_EQ(pTint->stepR, c.steps[0]);
        EXPECT_EQ(pTint->stepG, c.steps[1]);
        EXPECT_EQ(pTint->stepB, c.steps[2]);
        EXPECT_EQ(pTint->endTime, c.timing == kPermanent ? 0u : 1500u);
        EXPECT_EQ(pTint->ownerId, 41);
        EXPECT_EQ(pTint->exemptKind, 2);
        // Gone at once: the next case starts afresh.
        pTint->RemoveFromArea();
        EXPECT_EQ(Running(), nullptr);
        EXPECT_TRUE(InList<CGameScreenTint>(m_area, CGameObject::LIST_BACK).empty());
    }
}

// While one tint runs a second does nothing; 200 turns the running one back
// and makes none; with none running 200 does nothing at all.
TEST_F(ScreenEffectsTest, OnlyOneTintRunsAndTwoHundredReversesIt)
{
    Apply(CGameEffect::OPCODE_SCREEN_TINT, 0x40, 200);
    EXPECT_TRUE(InList<CGameScreenTint>(m_area, CGameObject::LIST_BACK).empty());
    EXPECT_EQ(Running(), nullptr);

    Apply(CGameEffect::OPCODE_SCREEN_TINT, 0x40, 8);
    CGameScreenTint* pFirst = Running();
    ASSERT_NE(pFirst, nullptr);
    Apply(CGameEffect::OPCODE_SCREEN_TINT, 0x80, 9);
    Apply(CGameEffect::OPCODE_SCREEN_TINT, 0x80, 100);
    ASSERT_EQ(InList<CGameScreenTint>(m_area, CGameObject::LIST_BACK).size(), 1u);
    EXPECT_EQ(Running(), pFirst);
    EXPECT_EQ(pFirst->stepR, 64);
    EXPECT_EQ(pFirst->endTime, 1500u);

    // Reversed: it walks back to the light it found, with no end time.
    Apply(CGameEffect::OPCODE_SCREEN_TINT, 0x80, 200);
    EXPECT_EQ(pFirst->endTime, 0u);
    EXPECT_EQ(pFirst->count, 1);
    EXPECT_EQ(InList<CGameScreenTint>(m_area, CGameObject::LIST_BACK).size(), 1u);
}

// An effect that has done its one piece of work does nothing more.
TEST_F(ScreenEffectsTest, EachOpcodeWorksOnlyOnItsFirstPass)
{
    for (uint16_t opcode :
         {CGameEffect::OPCODE_SCREEN_SHAKE, CGameEffect::OPCODE_SCREEN_FLASH, CGameEffect::OPCODE_SCREEN_TINT}) {
        std::unique_ptr<CGameEffect> pEffect(Make(Record(opcode, 0x40, 8)));
        ASSERT_NE(pEffect, nullptr);
        pEffect->firstApply = 0;
        EXPECT_EQ(pEffect->ApplyEffect(m_creature), 1);
        EXPECT_EQ(pEffect->done, 1);
    }
    EXPECT_TRUE(InList<CGameScreenShake>(m_area, CGameObject::LIST_BACK).empty());
    EXPECT_TRUE(InList<CGameScreenFlash>(m_area).empty());
    EXPECT_TRUE(InList<CGameScreenTint>(m_area, CGameObject::LIST_BACK).empty());
    EXPECT_EQ(Running(), nullptr);
}

// The target standing in another loaded area still shakes, flashes and
// tints the visible one; the shake is at the target's position and height.
TEST_F(ScreenEffectsTest, ViewEffectsGoToTheVisibleAreaWhereverTheTargetStands)
{
    // The view shows another loaded area than the creature's.
    CGameArea* pOther = AddArea(1, "AR0200");
    ASSERT_NE(pOther, nullptr);
    Game().m_visibleAreaIndex = 1;
    ASSERT_EQ(m_creature->GetArea(), m_area);
    m_creature->m_pos = POINT{250, 180};

    Apply(CGameEffect::OPCODE_SCREEN_SHAKE, 9, 0);
    Apply(CGameEffect::OPCODE_SCREEN_FLASH, 0x332211, 0);
    Apply(CGameEffect::OPCODE_SCREEN_TINT, 0x40, 8);

    const auto shakes = InList<CGameScreenShake>(pOther, CGameObject::LIST_BACK);
    ASSERT_EQ(shakes.size(), 1u);
    EXPECT_EQ(shakes[0]->GetArea(), pOther);
    EXPECT_EQ(shakes[0]->magnitude, 9);
    EXPECT_EQ(shakes[0]->GetPos().x, 250);
    EXPECT_EQ(shakes[0]->GetPos().y, 180);
    EXPECT_EQ(shakes[0]->GetPosZ(), 12);
    EXPECT_EQ(shakes[0]->endTime, 1500u);
    EXPECT_EQ(shakes[0]->storedValue, 0);

    const auto flashes = InList<CGameScreenFlash>(pOther);
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0]->viewRect, &pOther->viewport.viewRect);
    EXPECT_EQ(flashes[0]->drawn, 0);

    EXPECT_EQ(InList<CGameScreenTint>(pOther, CGameObject::LIST_BACK).size(), 1u);
    for (uint8_t nList = 0; nList < 3; ++nList) {
        EXPECT_TRUE(InList<CGameScreenShake>(m_area, nList).empty());
        EXPECT_TRUE(InList<CGameScreenFlash>(m_area, nList).empty());
        EXPECT_TRUE(InList<CGameScreenTint>(m_area, nList).empty());
    }
}

// A timed shake or tint lives on after its effect until the effect's expiry
// tick (the tint then walks back to the light it found); a permanent shake
// runs down by its magnitude, one drawn frame at a time.
TEST_F(ScreenEffectsTest, TimedShakeAndTintLastUntilTheEffectsExpiry)
{
    constexpr uint8_t kBack = CGameObject::LIST_BACK;
    Apply(CGameEffect::OPCODE_SCREEN_SHAKE, 3, 0);
    Apply(CGameEffect::OPCODE_SCREEN_TINT, 0x40, 8);
    CGameScreenShake* pShake = InList<CGameScreenShake>(m_area, kBack).at(0);
    CGameScreenTint* pTint = Running();
    ASSERT_NE(pTint, nullptr);
    auto frame = [&](CGameScreenShake* p) {
        p->Render(m_area, nullptr, 0);
        p->Update();
    };
    for (int i = 0; i < 5; ++i) {
        frame(pShake);
        pTint->Update();
    }
    SetClock(1499);
    frame(pShake);
    pTint->Update();
    EXPECT_EQ(InList<CGameScreenShake>(m_area, kBack).size(), 1u);
    EXPECT_EQ(Running(), pTint);
    SetClock(1500);
    frame(pShake);
    EXPECT_TRUE(InList<CGameScreenShake>(m_area, kBack).empty());
    for (int i = 0; i < 10 && Running() != nullptr; ++i)
        pTint->Update();
    EXPECT_TRUE(InList<CGameScreenTint>(m_area, kBack).empty());
    EXPECT_EQ(Running(), nullptr);
    EXPECT_EQ(m_area->viewport.lightingOverride, screentest::kLighting);

    Apply(CGameEffect::OPCODE_SCREEN_SHAKE, 2, 0, CGameEffect::TIMING_PERMANENT);
    pShake = InList<CGameScreenShake>(m_area, kBack).at(0);
    EXPECT_EQ(pShake->endTime, 0u);
    frame(pShake);
    frame(pShake);
    EXPECT_EQ(InList<CGameScreenShake>(m_area, kBack).size(), 1u);
    frame(pShake);
    EXPECT_TRUE(InList<CGameScreenShake>(m_area, kBack).empty());
}

// The mode's own flash goes to the front of the visible area.
TEST_F(ScreenEffectsTest, TheModeMakesAFlashInTheVisibleArea)
{
    CGameScreenFlash* pFlash = g_pSpellVisualMode->MakeScreenFlash(0, 10, 20, 30);
    ASSERT_NE(pFlash, nullptr);
    const auto flashes = InList<CGameScreenFlash>(m_area);
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0], pFlash);
    // Not drawn yet: it stays.
    pFlash->Update();
    EXPECT_EQ(InList<CGameScreenFlash>(m_area).size(), 1u);
}
