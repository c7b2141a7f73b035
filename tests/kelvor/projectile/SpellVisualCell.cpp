// The spell visual cell: its start delay, placing and clamping, the play
// modes and their phases, fading, the end time, the update mask, following a
// target, the tiled drawing of large frames, whether it keeps the game from
// being saved, and what becomes of a visual that cannot be placed.
#include "projectile/NewSpellEffects.h"

#include "kelvor/projectile/ProjectileHarness.h"

#include "video/DkVidImage.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace spellvisualcelltest {

// A cell of one sequence per entry, each of that many frames of w x h
// pixels that are drawn, centred.
std::string Cell(const std::vector<int>& frames, uint16_t w = 8, uint16_t h = 8)
{
    return projectiletest::CellFile(frames, w, h);
}

// The frame measured from the cell image alone (no glow, no second cell),
// so that the draw does not depend on the flight code's own measuring.
class MeasuredVisual : public CSpellVisualCell {
public:
    using CSpellVisualCell::CSpellVisualCell;
    void GetCellFrameRect(RECT* frame, POINT* centre, CCellImage* image) override
    {
        CCellImage* pImage = image != nullptr ? image : m_pMainCell;
        SIZE size = {0, 0};
        pImage->GetFrameCenter(*centre, FALSE);
        pImage->GetFrameSize(size, FALSE);
        *frame = RECT{0, 0, size.cx, size.cy};
    }
};

} // namespace spellvisualcelltest

using spellvisualcelltest::Cell;
using spellvisualcelltest::MeasuredVisual;

class SpellVisualCellTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"SVFIVE.BAM", Cell({5})},
                {"SVONE.BAM", Cell({1})},
                {"SVPHASE.BAM", Cell({1, 3, 2})},
                {"SVWIDE.BAM", Cell({1}, 161, 100)},
                {"SVHUGE.BAM", Cell({1}, 320, 320)}};
    }

    // A visual of the cell placed at the point; null when it was not placed.
    template <class T = CSpellVisualCell>
    T* Place(const char* cell, int32_t playMode, POINT at = {300, 300}, uint32_t delay = 0,
             const char* sound = "")
    {
        auto* pVisual = new T(CResourceName(cell), 0, 0, 0, 0, playMode);
        pVisual->startDelay = delay;
        if (!pVisual->PlaceInArea(m_pArea, at, 0, CGameObject::LIST_FRONT, CResourceName(sound), 3, 0, 1))
            return nullptr;
        return pVisual;
    }
    // Updates the visual until it is gone; the number of updates it took,
    // or -1 when it is still there after `limit`.
    int UpdatesUntilGone(CSpellVisualCell* pVisual, int limit)
    {
        const int32_t id = pVisual->m_id;
        for (int n = 1; n <= limit; ++n) {
            pVisual->Update();
            if (!Registered(id))
                return n;
        }
        return -1;
    }
    uint32_t GameTime() { return m_game->m_clock.m_gameTime; }
};

TEST_F(SpellVisualCellTest, AStartDelayCountsDownThenShowsPlaysAndAnimates)
{
    CSpellVisualCell* pVisual = Place("SVFIVE", 1, {300, 300}, 3, "MAGIC01");
    ASSERT_NE(pVisual, nullptr);
    const int32_t id = pVisual->m_id;
    // Makers that want it unseen while it waits hide it themselves.
    pVisual->SetVisible(0);
    // The waiting visual keeps its fire sound for later.
    EXPECT_EQ(pVisual->m_fireSound, CResourceName("MAGIC01"));
    EXPECT_EQ(pVisual->m_sound.GetChannel(), 0);

    pVisual->Update();
    pVisual->Update();
    EXPECT_EQ(pVisual->startDelay, 1u);
    EXPECT_EQ(pVisual->m_visible, 0);
    EXPECT_EQ(pVisual->m_sound.GetChannel(), 0);

    pVisual->Update();
    EXPECT_EQ(pVisual->m_visible, 1);
    EXPECT_EQ(pVisual->m_sound.GetChannel(), 3);
    EXPECT_EQ(pVisual->m_pMainCell->GetFrame(), 0);

    pVisual->Update();
    EXPECT_EQ(pVisual->m_pMainCell->GetFrame(), 1);
    pVisual->Update();
    pVisual->Update();
    EXPECT_TRUE(Registered(id));
    // The seventh update reaches the fifth frame: play mode 1 ends there.
    pVisual->Update();
    EXPECT_FALSE(Registered(id));
}

TEST_F(SpellVisualCellTest, PlacingClampsThePointAndFillsThePlacedState)
{
    const int32_t w = m_pArea->viewport.worldWidth;
    const int32_t h = m_pArea->viewport.worldHeight;
    ASSERT_GT(w, 0);
    struct Case {
        POINT at;
        POINT placed;
    } cases[] = {{{-5, 40}, {0, 40}}, {{40, -1}, {40, 0}}, {{w + 50, h}, {w - 1, h - 1}}, {{w - 1, 7}, {w - 1, 7}}};
    for (const Case& c : cases) {
        CSpellVisualCell* pVisual = Place("SVONE", 0, c.at);
        ASSERT_NE(pVisual, nullptr);
        EXPECT_EQ(pVisual->m_pos.x, c.placed.x) << c.at.x << "," << c.at.y;
        EXPECT_EQ(pVisual->m_pos.y, c.placed.y) << c.at.x << "," << c.at.y;
        EXPECT_EQ(pVisual->m_destination.x, c.placed.x);
        EXPECT_EQ(pVisual->m_destination.y, c.placed.y);
        EXPECT_EQ(pVisual->m_fixedPosition.x, c.placed.x << 10);
        EXPECT_EQ(pVisual->m_fixedPosition.y, ((c.placed.y << 10) * 4) / 3);
        EXPECT_EQ(pVisual->viewport, &m_pArea->viewport);
        EXPECT_EQ(pVisual->m_area, m_pArea);
        EXPECT_EQ(pVisual->m_sourceId, -1);
        EXPECT_EQ(pVisual->m_targetId, -1);
    }
    // No area given: the visible one.
    auto* pVisual = new CSpellVisualCell(CResourceName("SVONE"), 0, 0, 0, 0, 0);
    ASSERT_TRUE(pVisual->PlaceInArea(nullptr, {10, 10}, 0, CGameObject::LIST_BACK, CResourceName(), 3, 0, 1));
    EXPECT_EQ(pVisual->GetArea(), m_pArea);
}

// Without an area and without a visible one the visual deletes itself (the
// leak check sees one that does not); so does one launched from or at an
// id that no longer names an object.
TEST_F(SpellVisualCellTest, AVisualThatCannotBePlacedIsGone)
{
    CGameSprite& creature = NewCreature({200, 200});
    const auto before = Projectiles().size();

    auto* pStale = new CSpellVisualCell(CResourceName("SVONE"), 0, 0, 0, 0, 1);
    EXPECT_FALSE(pStale->Fire(m_pArea, 0x7FFF1234, creature.GetId(), 0, 0, 0, CGameObject::LIST_FRONT));
    auto* pNoTarget = new CSpellVisualCell(CResourceName("SVONE"), 0, 0, 0, 0, 1);
    EXPECT_FALSE(pNoTarget->Fire(m_pArea, creature.GetId(), 0x7FFF1234, 0, 0, 0, CGameObject::LIST_FRONT));
    auto* pBetween = new CSpellVisualCell(CResourceName("SVONE"), 0, 0, 0, 0, 1);
    EXPECT_FALSE(pBetween->FireBetween(m_pArea, 0x7FFF1234, 0, 0, -1, 50, 50, 0, CGameObject::LIST_FRONT));

    m_game->m_visibleAreaIndex = static_cast<uint8_t>(m_pArea->areaSlot + 1);
    ASSERT_EQ(m_game->GetVisibleArea(), nullptr);
    auto* pNowhere = new CSpellVisualCell(CResourceName("SVONE"), 0, 0, 0, 0, 1);
    EXPECT_FALSE(pNowhere->PlaceInArea(nullptr, {10, 10}, 0, CGameObject::LIST_FRONT, CResourceName(), 3, 0, 1));
    m_game->m_visibleAreaIndex = m_pArea->areaSlot;

    m_pArea->RefreshObjectLists();
    EXPECT_EQ(Projectiles().size(), before);
}

TEST_F(SpellVisualCellTest, PhasedPlayRunsItsStartLoopAndEndSequences)
{
    // Loop ticks 0 and no repeats: straight to the end phase.
    CSpellVisualCell* pDirect = Place("SVPHASE", 3);
    ASSERT_NE(pDirect, nullptr);
    EXPECT_EQ(pDirect->phaseLength, 1);
    pDirect->Update();
    EXPECT_EQ(pDirect->m_pMainCell->GetSequence(), 2);
    EXPECT_EQ(pDirect->m_pMainCell->GetFrame(), 0);
    EXPECT_EQ(UpdatesUntilGone(pDirect, 10), 2);

    // Loop ticks 5: the update that selects the loop phase, four on it, then
    // the end phase, which ends at its last frame.
    CSpellVisualCell* pLooped = Place("SVPHASE", 3);
    ASSERT_NE(pLooped, nullptr);
    pLooped->loopTicks = 5;
    pLooped->Update();
    EXPECT_EQ(pLooped->m_pMainCell->GetSequence(), 1);
    for (uint32_t left = 4; left >= 1; --left) {
        pLooped->Update();
        EXPECT_EQ(pLooped->m_pMainCell->GetSequence(), 1);
        EXPECT_EQ(pLooped->loopTicks, left);
    }
    pLooped->Update();
    EXPECT_EQ(pLooped->m_pMainCell->GetSequence(), 2);
    EXPECT_EQ(UpdatesUntilGone(pLooped, 10), 2);

    // Repeats: the start phase once, the loop phase twice (three frames
    // each), then the end phase.
    CSpellVisualCell* pRepeated = Place("SVPHASE", 3);
    ASSERT_NE(pRepeated, nullptr);
    pRepeated->repeatCount = 2;
    std::vector<int> sequences;
    const int32_t id = pRepeated->m_id;
    for (int n = 0; n < 20 && Registered(id); ++n) {
        sequences.push_back(pRepeated->m_pMainCell->GetSequence());
        pRepeated->Update();
    }
    // (The loop phase is selected a third time and left at the next update.)
    EXPECT_EQ(sequences, (std::vector<int>{0, 1, 1, 1, 1, 1, 1, 1, 2, 2}));
}

TEST_F(SpellVisualCellTest, OtherPlayModesHoldHideRepeatOrEnd)
{
    // Mode 0 holds the last frame, mode 4 hides there; neither ends.
    CSpellVisualCell* pHold = Place("SVFIVE", 0);
    CSpellVisualCell* pHide = Place("SVFIVE", 4);
    ASSERT_NE(pHold, nullptr);
    ASSERT_NE(pHide, nullptr);
    for (int n = 0; n < 6; ++n) {
        pHold->Update();
        pHide->Update();
    }
    EXPECT_EQ(pHold->m_pMainCell->GetFrame(), 4);
    EXPECT_EQ(pHold->animating, 0);
    EXPECT_EQ(pHold->m_visible, 1);
    EXPECT_EQ(pHide->animating, 0);
    EXPECT_EQ(pHide->m_visible, 0);
    EXPECT_TRUE(Registered(pHold->m_id));
    EXPECT_TRUE(Registered(pHide->m_id));

    // Mode 2 with three plays: four updates each, the third play's last
    // frame ends it.
    CSpellVisualCell* pThrice = Place("SVFIVE", 2);
    ASSERT_NE(pThrice, nullptr);
    pThrice->repeatCount = 3;
    EXPECT_EQ(UpdatesUntilGone(pThrice, 40), 12);
    // With no count it repeats for ever.
    CSpellVisualCell* pEver = Place("SVFIVE", 2);
    ASSERT_NE(pEver, nullptr);
    EXPECT_EQ(UpdatesUntilGone(pEver, 40), -1);
}

// A visual whose cell cannot be read has no frames to play: played once it
// ends at its first update (it would otherwise stay in the area for ever and
// keep the game from being saved), held it stops animating, and in phases it
// ends once its loop has run; the same visual of a cell that exists plays on.
TEST_F(SpellVisualCellTest, AVisualWithoutFramesPlaysToItsEndAtOnce)
{
    const struct {
        const char* cell;
        int32_t playMode;
        uint32_t loopTicks;
        int gone;   // updates until it is gone, -1 still there after 20
    } cases[] = {
        {"SVNONE", 1, 0, 1},  {"SVNONE", 3, 0, 1}, {"SVNONE", 3, 4, 4},
        {"SVNONE", 0, 0, -1}, {"SVFIVE", 1, 0, 4}, {"SVNONE", 2, 0, -1},
    };
    for (const auto& c : cases) {
        CSpellVisualCell* pVisual = Place(c.cell, c.playMode);
        ASSERT_NE(pVisual, nullptr) << c.cell << " " << c.playMode;
        pVisual->loopTicks = c.loopTicks;
        const int32_t id = pVisual->m_id;
        EXPECT_EQ(UpdatesUntilGone(pVisual, 20), c.gone) << c.cell << " " << c.playMode << " " << c.loopTicks;
        if (c.gone < 0) {
            if (c.playMode == 0)
                EXPECT_EQ(pVisual->animating, 0);
            pVisual->RemoveAndDelete();
        }
        EXPECT_TRUE(c.gone < 0 || !Registered(id));
    }
    DWORD strRef = 0;
    EXPECT_TRUE(m_pArea->CanSaveGame(strRef));
}

// Fading raises the blend value by the step per update and removes the
// visual once it reaches 255; without a step the end is at once.
TEST_F(SpellVisualCellTest, AFadeStepOf64TakesFourFadingUpdates)
{
    CSpellVisualCell* pAtOnce = Place("SVONE", 1);
    ASSERT_NE(pAtOnce, nullptr);
    EXPECT_EQ(UpdatesUntilGone(pAtOnce, 10), 1);

    CSpellVisualCell* pFading = Place("SVONE", 1);
    ASSERT_NE(pFading, nullptr);
    pFading->fadeStep = 64;
    pFading->Update();
    EXPECT_EQ(pFading->fading, 1);
    EXPECT_NE(pFading->m_drawFlags & 2u, 0u);
    // Mode 1 with a fade step lights the visual by the area as it goes.
    EXPECT_EQ(pFading->m_litByArea, 1);
    std::vector<int32_t> blends;
    const int32_t id = pFading->m_id;
    for (int n = 0; n < 3; ++n) {
        pFading->Update();
        blends.push_back(pFading->m_blendValue);
    }
    EXPECT_EQ(blends, (std::vector<int32_t>{64, 128, 192}));
    EXPECT_TRUE(Registered(id));
    pFading->Update();
    EXPECT_FALSE(Registered(id));

    // The end time ends a visual that would otherwise hold for ever; with a
    // fade step it fades first.
    CSpellVisualCell* pTimed = Place("SVFIVE", 0);
    ASSERT_NE(pTimed, nullptr);
    pTimed->endTime = GameTime() + 2;
    pTimed->fadeStep = 128;
    const int32_t timedId = pTimed->m_id;
    pTimed->Update();
    EXPECT_EQ(pTimed->fading, 0);
    m_game->m_clock.m_gameTime += 2;
    pTimed->Update();
    EXPECT_EQ(pTimed->fading, 1);
    pTimed->Update();
    EXPECT_TRUE(Registered(timedId));
    pTimed->Update();
    EXPECT_FALSE(Registered(timedId));
}

// Every visual with mask 2 updates on frame counters 2 and 3 of every four,
// whatever its id; an inactive area updates none.
TEST_F(SpellVisualCellTest, TheUpdateMaskIsComparedWithItself)
{
    for (int n = 0; n < 4; ++n) {
        CSpellVisualCell* pVisual = Place("SVONE", 0);
        ASSERT_NE(pVisual, nullptr);
        EXPECT_EQ(pVisual->m_updateMask, 2);
        std::vector<uint32_t> due;
        for (uint32_t counter = 0; counter < 8; ++counter)
            if (pVisual->IsUpdateDue(TRUE, counter))
                due.push_back(counter);
        EXPECT_EQ(due, (std::vector<uint32_t>{2, 3, 6, 7})) << "id " << pVisual->m_id;
        EXPECT_FALSE(pVisual->IsUpdateDue(FALSE, 2));
    }
}

// A visual fired at a creature with the follow flag starts on it and goes
// where it goes, offset; one whose creature is gone stays where it was.
TEST_F(SpellVisualCellTest, AFollowingVisualMovesWithItsTarget)
{
    CGameSprite& caster = NewCreature({100, 100});
    CGameSprite& target = NewCreature({400, 300});
    auto* pVisual = new CSpellVisualCell(CResourceName("SVFIVE"), 0, 0, 0, 0, 0);
    pVisual->followTarget = 1;
    pVisual->offsetY = 5;
    pVisual->offsetHeight = 7;
    ASSERT_TRUE(pVisual->Fire(m_pArea, caster.GetId(), target.GetId(), 0, 0, 0, CGameObject::LIST_FRONT));
    EXPECT_EQ(pVisual->m_pos.x, 400);
    EXPECT_EQ(pVisual->m_pos.y, 305);
    EXPECT_EQ(pVisual->m_height, 7);
    EXPECT_EQ(pVisual->m_sourceId, caster.GetId());
    EXPECT_EQ(pVisual->m_targetId, target.GetId());
    EXPECT_EQ(pVisual->m_destination.x, 400);
    EXPECT_EQ(pVisual->m_destination.y, 300);

    target.m_pos = {420, 330};
    target.m_height = 10;
    pVisual->Update();
    EXPECT_EQ(pVisual->m_pos.x, 420);
    EXPECT_EQ(pVisual->m_pos.y, 335);
    EXPECT_EQ(pVisual->m_height, 17);
    EXPECT_EQ(pVisual->m_fixedPosition.x, 420 << 10);
    // Following does not stop the animation.
    EXPECT_EQ(pVisual->m_pMainCell->GetFrame(), 1);

    target.m_pos = {500, 330};
    pVisual->m_targetId = 0x7FFF1234;
    pVisual->Update();
    EXPECT_EQ(pVisual->m_pos.x, 420);
    EXPECT_EQ(pVisual->m_pMainCell->GetFrame(), 2);
}

// Frames up to 160 pixels draw in one piece; larger ones in equal tiles of
// at most 160 x 160, so that a 161-pixel frame loses its last column.
TEST_F(SpellVisualCellTest, LargeFramesAreDrawnInTiles)
{
    struct Case {
        const char* cell;
        POINT at;          // the frame is centred here
        int32_t drawnWidth;
        int32_t height;
    } cases[] = {{"SVONE", {200, 200}, 8, 8}, {"SVWIDE", {200, 150}, 160, 100}, {"SVHUGE", {200, 200}, 320, 320}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        UseImageMode(32, {0, 0}, 400, 400);
        auto* pVisual = new MeasuredVisual(CResourceName(c.cell), 0, 0, 0, 0, 0);
        ASSERT_TRUE(pVisual->PlaceInArea(m_pArea, c.at, 0, CGameObject::LIST_FRONT, CResourceName(), 3, 0, 1));
        RECT frame;
        POINT centre;
        pVisual->GetCellFrameRect(&frame, &centre, nullptr);
        const int32_t left = c.at.x - centre.x;
        const int32_t top = c.at.y - centre.y;
        const DWORD background = ScreenPixel(left, top);
        pVisual->Render(m_pArea, m_mode.get(), 0);
        const DWORD drawn = ScreenPixel(left, top);
        EXPECT_NE(drawn, background);
        // Every tile's corners, and nothing beyond the drawn width.
        for (int32_t x : {left, left + c.drawnWidth / 2 - 1, left + c.drawnWidth / 2, left + c.drawnWidth - 1})
            for (int32_t y : {top, top + c.height / 2 - 1, top + c.height / 2, top + c.height - 1})
                EXPECT_EQ(ScreenPixel(x, y), drawn) << x << "," << y;
        EXPECT_EQ(ScreenPixel(left + c.drawnWidth, top), background);
        EXPECT_EQ(ScreenPixel(left + c.drawnWidth, top + c.height - 1), background);
        EXPECT_EQ(ScreenPixel(left, top + c.height), background);
        pVisual->RemoveAndDelete();
    }
}

// A plain visual in an area keeps the game from being saved; the variant,
// which trigger regions and scenery use, does not.
TEST_F(SpellVisualCellTest, OnlyThePlainVisualBlocksSaving)
{
    DWORD strRef = 0;
    auto* pVariant = Place<CSpellVisualCellVariant>("SVONE", 1);
    ASSERT_NE(pVariant, nullptr);
    EXPECT_TRUE(pVariant->CanSaveGame(strRef));
    EXPECT_EQ(strRef, static_cast<DWORD>(-1));

    CSpellVisualCell* pPlain = Place("SVONE", 1);
    ASSERT_NE(pPlain, nullptr);
    EXPECT_FALSE(pPlain->CanSaveGame(strRef));
    EXPECT_EQ(strRef, 34597u);
}

// Launching: from the source's edge toward another creature, facing it;
// from a creature at itself, in the creature's own facing; between two
// objects, rising from the source's height to the target's.
TEST_F(SpellVisualCellTest, LaunchesStartFromTheSourceAndFaceTheEnd)
{
    CGameSprite& caster = NewCreature({100, 100});
    CGameSprite& target = NewCreature({400, 100});
    caster.m_direction = 0;

    auto* pAtOther = new CSpellVisualCell(CResourceName("SVONE"), 0, 0, 0, 0, 0);
    ASSERT_TRUE(pAtOther->Fire(m_pArea, caster.GetId(), target.GetId(), 0, 0, 0, CGameObject::LIST_FRONT));
    POINT edge = {0, 0};
    ASSERT_EQ(CProjectile::GetObjectPosition(caster.GetId(), &edge, 1), CGameObjectRegistry::kDone);
    EXPECT_EQ(pAtOther->m_pos.x, edge.x);
    EXPECT_EQ(pAtOther->m_pos.y, edge.y);
    EXPECT_EQ(pAtOther->m_facing, pAtOther->GetDirection(400, 100));
    EXPECT_EQ(pAtOther->m_destination.x, 400);
    EXPECT_EQ(pAtOther->m_startDistanceSquared,
              (400 - edge.x) * (400 - edge.x) + (100 - edge.y) * (100 - edge.y));

    // Facing 1 puts the edge point 6 pixels down, in the caster's own
    // search cell: the visual starts at the caster's position then.
    caster.m_direction = 1;
    ASSERT_EQ(CProjectile::GetObjectPosition(caster.GetId(), &edge, 1), CGameObjectRegistry::kDone);
    ASSERT_EQ(edge.y, 106);
    auto* pAtSelf = new CSpellVisualCell(CResourceName("SVONE"), 0, 0, 0, 0, 0);
    ASSERT_TRUE(pAtSelf->Fire(m_pArea, caster.GetId(), caster.GetId(), 0, 0, 0, CGameObject::LIST_FRONT));
    EXPECT_EQ(pAtSelf->m_pos.x, 100);
    EXPECT_EQ(pAtSelf->m_pos.y, 100);
    EXPECT_EQ(pAtSelf->m_facing, 1);

    caster.m_height = 10;
    target.m_height = 30;
    auto* pBetween = new CSpellVisualCell(CResourceName("SVONE"), 0, 0, 0, 0, 0);
    pBetween->SetDrift(POINT{3, 4}, 2);
    pBetween->offsetHeight = 1;
    ASSERT_TRUE(pBetween->FireBetween(m_pArea, caster.GetId(), 0, 0, target.GetId(), 0, 0, 0,
                                      CGameObject::LIST_FRONT));
    EXPECT_EQ(pBetween->m_pos.x, 100);
    EXPECT_EQ(pBetween->m_height, 21);
    EXPECT_EQ(pBetween->m_launchHeight, 20);
    EXPECT_EQ(pBetween->m_startDistanceSquared, 300 * 300);
    EXPECT_EQ(pBetween->m_driftingFlag, 0);
    EXPECT_EQ(pBetween->m_facing, 12);
    EXPECT_EQ(pBetween->m_sourceId, caster.GetId());
    EXPECT_EQ(pBetween->m_targetId, target.GetId());

    // Between two points: no objects to read.
    auto* pPoints = new CSpellVisualCell(CResourceName("SVONE"), 0, 0, 0, 0, 0);
    ASSERT_TRUE(pPoints->FireBetween(m_pArea, -1, 50, 60, -1, 50, 160, 0, CGameObject::LIST_FRONT));
    EXPECT_EQ(pPoints->m_pos.x, 50);
    EXPECT_EQ(pPoints->m_pos.y, 60);
    EXPECT_EQ(pPoints->m_facing, 0);
}

// A visual given a speed travels to its target as a cell projectile does:
// an end time long past and a play mode that ends at the last frame end the
// same visual standing still at its first update, but a travelling one
// only by arriving, where it delivers what it carries.
TEST_F(SpellVisualCellTest, ATravellingVisualIgnoresItsEndTimeAndPlayMode)
{
    CGameSprite& caster = NewCreature({100, 300});
    CGameSprite& target = NewCreature({400, 300});
    struct Case {
        int16_t speed;
        bool travels;
    };
    for (const Case& c : {Case{0, false}, Case{10, true}}) {
        SCOPED_TRACE(c.speed);
        auto* pVisual = new CSpellVisualCell(CResourceName("SVONE"), 0, 0, 0, 0, 1);
        pVisual->endTime = GameTime() + 1;
        pVisual->SetSpeed(c.speed);
        pVisual->AddEffect(projectiletest::Glow());
        ASSERT_TRUE(pVisual->Fire(m_pArea, caster.GetId(), target.GetId(), 0, 0, 0, CGameObject::LIST_FRONT));
        m_game->m_clock.m_gameTime += 10;
        const int32_t id = pVisual->m_id;
        int32_t lastX = pVisual->m_pos.x;
        int updates = 0;
        while (Registered(id) && updates < 100) {
            pVisual->Update();
            ++updates;
            if (Registered(id)) {
                EXPECT_GT(pVisual->m_pos.x, lastX) << updates;
                lastX = pVisual->m_pos.x;
            }
        }
        EXPECT_FALSE(Registered(id));
        if (c.travels) {
            // Some 300 pixels at 10 an update, gone once within reach.
            EXPECT_GT(updates, 20);
            EXPECT_GE(lastX, 400 - 11);
            EXPECT_EQ(target.m_effects.GetCount(), 1);
        } else {
            EXPECT_EQ(updates, 1);
            EXPECT_EQ(target.m_effects.GetCount(), 0);
        }
    }
}
