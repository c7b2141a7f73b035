// The shared steps of the sequences: the fizzle's cell and sound, damage
// through an instant delivery that carries copies of the sequence's effects
// and its notification flag, the view borrowed and given back, the
// interface hidden and shown, the display corrections kept.
#include "visual/SequenceSkeleton.h"

#include "kelvor/visual/VisualHarness.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "projectile/CProjectile.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"

#include <gtest/gtest.h>

namespace skeletontest {

// Exercises the sequenceskeleton helpers one by one against a live test area, without running a
// whole sequence. The fixture supplies the cell files and a known followed id, and builds an
// unfired projectile whose effects the damage tests hand to a target. Tests of paired steps (view,
// interface, corrections) check the state after the first step and again after the second. Those
// that place cells or deliver damage look at the returned result, then at what the area, the
// target or the message queue now holds.
const POINT kCaster = {900, 600};
const POINT kTarget = {1000, 650};
constexpr int32_t kFollowed = 4242;
constexpr int16_t kTriggerHitBy = 32;
constexpr int16_t kTriggerAttackedBy = 2;

} // namespace skeletontest

class SequenceSkeletonTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"SE10FIZZ.BAM", projectiletest::CellFile(1, 4)}, {"S056FEXP.BAM", projectiletest::CellFile(1, 4)}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        // A known id, different from -1, lets the view test tell the borrowed state from the
        // restored one.
        World().m_followId = skeletontest::kFollowed;
    }
    // A sequence stand-in: a projectile carrying two glows, never fired.
    std::unique_ptr<CProjectile> Carrier(int32_t notify)
    {
        auto pCarrier = std::make_unique<CProjectile>();
        pCarrier->AddEffect(projectiletest::Glow());
        pCarrier->AddEffect(projectiletest::Glow());
        // The caster is read here, so a test must set m_caster before it calls Carrier; it starts
        // out null.
        pCarrier->m_sourceId = m_caster->GetId();
        // This flag decides whether a delivery queues triggers for its target: two with 1, none
        // with 0.
        pCarrier->m_sendHitTriggersFlag = notify;
        return pCarrier;
    }

    CGameSprite* m_caster = nullptr;
};

TEST_F(SequenceSkeletonTest, FizzleShowsItsCellWithItsSoundAtTheCasterOrThePoint)
{
    m_caster = &NewCreature(skeletontest::kCaster);
    m_caster->m_height = 7;
    CSpellVisualCell* pAtCaster = sequenceskeleton::Fizzle(m_pArea, m_caster->GetId());
    ASSERT_NE(pAtCaster, nullptr);
    EXPECT_EQ(pAtCaster->m_cell, CResourceName("SE10FIZZ"));
    EXPECT_EQ(pAtCaster->m_fireSound, CResourceName("MAGIC01"));
    EXPECT_EQ(pAtCaster->playMode, 1);
    // Only the luminance bit is compared, so the cell may carry other draw flags as well.
    EXPECT_EQ(pAtCaster->m_drawFlags & CSpellVisualCell::DRAW_LUMINANCE, CSpellVisualCell::DRAW_LUMINANCE);
    EXPECT_EQ(pAtCaster->m_pos.x, skeletontest::kCaster.x);
    EXPECT_EQ(pAtCaster->m_pos.y, skeletontest::kCaster.y);
    EXPECT_EQ(pAtCaster->m_height, 7);
    EXPECT_TRUE(Registered(pAtCaster->GetId()));

    // This overload takes the point and the height directly, so the height is the 0 passed in and
    // not the caster's 7.
    CSpellVisualCell* pAtPoint = sequenceskeleton::Fizzle(m_pArea, skeletontest::kTarget, 0);
    ASSERT_NE(pAtPoint, nullptr);
    EXPECT_EQ(pAtPoint->m_pos.x, skeletontest::kTarget.x);
    EXPECT_EQ(pAtPoint->m_height, 0);
    EXPECT_EQ(Fizzles(), 2);

    // A caster that is gone shows nothing.
    EXPECT_EQ(sequenceskeleton::Fizzle(m_pArea, 0x7FFF0000), nullptr);
    // Still two: the failed call left no cell behind in the area.
    EXPECT_EQ(Fizzles(), 2);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(SequenceSkeletonTest, DeliveryCarriesCopiesOfTheEffectsAndTheNotificationFlag)
{
    m_caster = &NewCreature(skeletontest::kCaster);
    struct Case {
        int32_t notify;
        size_t triggers;
    };
    for (const Case& c : {Case{1, 2}, Case{0, 0}}) {
        SCOPED_TRACE(c.notify);
        // A fresh target for each case, since a reused one would hold four effects after the
        // second delivery and fail the count of two.
        CGameSprite& target = NewCreature(skeletontest::kTarget, 200);
        std::unique_ptr<CProjectile> pCarrier = Carrier(c.notify);
        ASSERT_TRUE(sequenceskeleton::DeliverDamage(*pCarrier, m_pArea, target.GetId(), target.m_pos.x,
                                                    target.m_pos.y));
        const visualtest::Messages queued = visualtest::QueuedMessages(m_app->m_cMessageQueue);
        // Copies: the target holds two and the sequence keeps its own list whole.
        ASSERT_EQ(target.m_effects.GetCount(), 2);
        EXPECT_EQ(pCarrier->m_effectList.GetCount(), 2);
        // Compares pointers, two target effects against two of the carrier's. A match would mean
        // one effect object sitting in both lists.
        for (POSITION at = target.m_effects.GetHeadPosition(); at != nullptr;) {
            CGameEffect* pEffect = target.m_effects.GetNext(at);
            for (POSITION pos = pCarrier->m_effectList.GetHeadPosition(); pos != nullptr;)
                EXPECT_NE(pEffect, pCarrier->m_effectList.GetNext(pos));
        }
        // The id is looked up with count first because at() throws on a missing key, and with the
        // flag at 0 the target may have no entry.
        const size_t triggers =
            queued.triggers.count(target.GetId()) != 0 ? queued.triggers.at(target.GetId()).size() : 0;
        EXPECT_EQ(triggers, c.triggers);
        if (c.triggers != 0) {
            // The order counts too: hit-by is queued before attacked-by.
            EXPECT_EQ(queued.triggers.at(target.GetId())[0], skeletontest::kTriggerHitBy);
            EXPECT_EQ(queued.triggers.at(target.GetId())[1], skeletontest::kTriggerAttackedBy);
        }
    }
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(SequenceSkeletonTest, DeliverySkipsTheDeadOnlyWhenAskedAndTheGoneAlways)
{
    m_caster = &NewCreature(skeletontest::kCaster);
    CGameSprite& target = NewCreature(skeletontest::kTarget, 200);
    visualtest::Kill(target);
    std::unique_ptr<CProjectile> pCarrier = Carrier(0);
    // The last argument asks for dead targets to be skipped; the call then reports false and adds
    // no effects.
    EXPECT_FALSE(sequenceskeleton::DeliverDamage(*pCarrier, m_pArea, target.GetId(), 0, 0, true));
    EXPECT_EQ(target.m_effects.GetCount(), 0);
    // The same dead target now takes both effects. The point given is 0, 0, far from where it
    // stands, so the id picks the target and not the position.
    EXPECT_TRUE(sequenceskeleton::DeliverDamage(*pCarrier, m_pArea, target.GetId(), 0, 0, false));
    EXPECT_EQ(target.m_effects.GetCount(), 2);
    // An id that matches no creature fails even with the skip argument left out.
    EXPECT_FALSE(sequenceskeleton::DeliverDamage(*pCarrier, m_pArea, 0x7FFF0000, 0, 0));
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(SequenceSkeletonTest, ViewIsBorrowedAtThePointLessTheOffsetAndGivenBack)
{
    // BorrowView is given no area, so the viewport checks below mean something only if the test's
    // area is the visible one.
    ASSERT_EQ(m_game->GetVisibleArea(), m_pArea);
    // Speed 0 jumps: the view's corner is where the step put it.
    sequenceskeleton::BorrowView({150, 130}, {100, 80}, 0);
    // While the view is borrowed, no creature is followed.
    EXPECT_EQ(World().m_followId, -1);
    // The corner is the point less the offset: 150 - 100 = 50 across and 130 - 80 = 50 down.
    EXPECT_EQ(m_pArea->viewport.viewX, 50);
    EXPECT_EQ(m_pArea->viewport.viewY, 50);
    sequenceskeleton::ReturnView();
    // ReturnView takes no arguments, so the followed id has to be kept from the borrowing until
    // this call.
    EXPECT_EQ(World().m_followId, skeletontest::kFollowed);
}

TEST_F(SequenceSkeletonTest, InterfaceHiddenAndShown)
{
    if (m_app->m_pVtxCursor == nullptr)
        m_app->m_pVtxCursor = new CVtxCursor;
    CVtxCursor* pCursor = m_app->m_pVtxCursor;
    pCursor->m_bLoaded = TRUE;
    sequenceskeleton::HideInterface(m_pArea);
    // The area's flag and the pointer change together: 1 with the pointer hidden, 0 with it shown.
    EXPECT_EQ(m_pArea->sequenceFlag, 1);
    EXPECT_FALSE(sequenceskeleton::PointerShown());
    sequenceskeleton::ShowInterface(m_pArea);
    EXPECT_EQ(m_pArea->sequenceFlag, 0);
    EXPECT_TRUE(sequenceskeleton::PointerShown());
}

TEST_F(SequenceSkeletonTest, CorrectionsSavedAndWrittenBack)
{
    UseImageMode(32);
    // Fetched after the image mode is set, because the corrections are read from and written to
    // the current display mode.
    CDisplayMode* pMode = m_app->m_display.GetCurrentDisplayMode();
    ASSERT_NE(pMode, nullptr);
    // Two different values, so that gamma and brightness swapped by mistake would show.
    pMode->m_gammaCorrection = 3;
    pMode->m_brightnessCorrection = 5;
    uint8_t gamma = 0;
    uint8_t brightness = 0;
    sequenceskeleton::SaveCorrections(gamma, brightness);
    EXPECT_EQ(gamma, 3);
    EXPECT_EQ(brightness, 5);
    // Only gamma is changed: one differing value is enough for CorrectionsRestored to report
    // false, though brightness still matches.
    pMode->m_gammaCorrection = 9;
    EXPECT_FALSE(sequenceskeleton::CorrectionsRestored(gamma, brightness));
    sequenceskeleton::RestoreCorrections(gamma, brightness);
    EXPECT_EQ(pMode->m_gammaCorrection, 3);
    EXPECT_EQ(pMode->m_brightnessCorrection, 5);
    EXPECT_TRUE(sequenceskeleton::CorrectionsRestored(gamma, brightness));
}

TEST_F(SequenceSkeletonTest, ChildPlacedWithTheUsualValues)
{
    CSpellVisualCell* pChild =
        sequenceskeleton::PlaceChild(CResourceName("S056FEXP"), 2, m_pArea, skeletontest::kTarget);
    ASSERT_NE(pChild, nullptr);
    EXPECT_EQ(pChild->playMode, 2);
    EXPECT_EQ(pChild->m_height, 0);
    EXPECT_EQ(pChild->m_drawFlags & CSpellVisualCell::DRAW_LUMINANCE, CSpellVisualCell::DRAW_LUMINANCE);
    EXPECT_EQ(pChild->m_pos.x, skeletontest::kTarget.x);
    // Unlike the fizzle, a placed child has no fire sound.
    EXPECT_EQ(pChild->m_fireSound, CResourceName());
    EXPECT_TRUE(Registered(pChild->GetId()));
}
