// Selecting and unselecting a creature (the selection group and the ring on
// the creature it targets) and the overhead text under the pointer.
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "game/CSelectionGroup.h"
#include "util/ByteOrder.h"

#include "kelvor/creature/CreatureAreaTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks what selecting a creature changes outside the creature itself, and which text
// ShowOverheadText leaves in the area. Select and Unselect are followed from the m_selected flag
// to the game's selection group and on to the marker of the creature named by m_target. The text
// tests read the area's list of floating texts, which they share, so it is cleared between cases.
class SelectionTest : public CreatureAreaTest {
protected:
    CGameSprite* NamedCreature(int16_t nHitPoints, uint16_t nMaximum)
    {
        CGameSprite* pCreature = NewCreature();
        pCreature->m_name = "Kestrel";
        // Current hit points are stored as little-endian bytes in the base block, the maximum in
        // the derived stats. The cast keeps the bits of a negative value: -3 is written as 0xFFFD
        // and must be shown as -3 again.
        platform::WriteLE16(pCreature->m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET),
                            static_cast<uint16_t>(nHitPoints));
        pCreature->m_derivedStats.m_maxHitPoints = nMaximum;
        return pCreature;
    }
    std::vector<CFloatMessage*> Texts()
    {
        std::vector<CFloatMessage*> texts;
        for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;)
            texts.push_back(m_area->floatingTexts.GetNext(pos));
        return texts;
    }
    static uint8_t Mode(CTargetMarker& marker)
    {
        // The marker's own lock is held just long enough to copy the mode.
        std::lock_guard<std::mutex> hold(marker.m_lock);
        return marker.m_mode;
    }
};

TEST_F(SelectionTest, OverheadTextShowsTheNameAndAPartyMembersHitPoints)
{
    struct Case {
        bool party;
        int16_t hitPoints;
        const char* text;
    };
    const Case cases[] = {{true, 7, "Kestrel: 7/20"}, {false, 7, "Kestrel"}, {true, -3, "Kestrel: -3/20"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CGameSprite* pCreature = NamedCreature(c.hitPoints, 20);
        if (c.party)
            MakePartyMember(pCreature);
        m_area->floatingTexts.RemoveAll();
        pCreature->ShowOverheadText(0);
        const std::vector<CFloatMessage*> texts = Texts();
        // This must stop the test on a wrong count, because the next line indexes the vector.
        ASSERT_EQ(texts.size(), 1u);
        CFloatMessage& text = *texts[0];
        EXPECT_EQ(text.GetText(), CString(c.text));
        EXPECT_EQ(text.GetColour(), 0xFFFFFFu);
        EXPECT_EQ(text.GetKind(), CFloatMessage::KIND_POINTER);
        EXPECT_EQ(text.GetObjectId(), pCreature->GetId());
        EXPECT_EQ(text.m_flags, 0);
        EXPECT_EQ(text.m_pendingFontName, CString("VSHRFONT"));
        // The list still holds this pointer until RemoveAll runs in the next case or after the
        // loop, so nothing may follow it in between.
        delete texts[0];
    }
    m_area->floatingTexts.RemoveAll();
}

TEST_F(SelectionTest, ShowingTheOverheadTextAgainKeepsOneText)
{
    CGameSprite* pCreature = NamedCreature(7, 20);
    MakePartyMember(pCreature);
    pCreature->ShowOverheadText(0);
    // The hit points change from 7 to 5 between the calls, so the one text left must be the new
    // one and not the first one kept.
    platform::WriteLE16(pCreature->m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET), 5);
    pCreature->ShowOverheadText(0);
    const std::vector<CFloatMessage*> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->GetText(), CString("Kestrel: 5/20"));
}

TEST_F(SelectionTest, SelectingJoinsTheGroupAndPulsesTheTargetsRing)
{
    CGameSprite* pCreature = NewCreature();
    MakePartyMember(pCreature);
    CGameSprite* pTarget = NewCreature();
    // The target's ring drawn as an ellipse (state 1).
    pTarget->m_marker.SetState(CTargetMarker::MODE_PULSING_ELLIPSE, FALSE);
    // A new marker is in MODE_IMAGE, which selecting leaves alone. It is taken to the plain
    // ellipse so that Select has a ring it can set pulsing.
    pTarget->m_marker.SetState(CTargetMarker::MODE_ELLIPSE, FALSE);
    pCreature->m_target.m_id = pTarget->GetId();

    pCreature->Select();
    EXPECT_TRUE(pCreature->m_selected);
    EXPECT_TRUE(Game().GetSelectionGroup()->IsMember(pCreature->GetId()));
    EXPECT_EQ(Mode(pTarget->m_marker), CTargetMarker::MODE_PULSING_ELLIPSE);
    // Select adds one hold on the pulse and Unselect gives it back; at 0 the ring returns to the
    // plain ellipse.
    EXPECT_EQ(pTarget->m_marker.m_pulseHoldCount, 1);

    pCreature->Unselect();
    EXPECT_FALSE(pCreature->m_selected);
    EXPECT_FALSE(Game().GetSelectionGroup()->IsMember(pCreature->GetId()));
    EXPECT_EQ(Mode(pTarget->m_marker), CTargetMarker::MODE_ELLIPSE);
    EXPECT_EQ(pTarget->m_marker.m_pulseHoldCount, 0);
}

TEST_F(SelectionTest, SelectingLeavesAnImageRingAndTheRingsOfNoTargetAlone)
{
    CGameSprite* pCreature = NewCreature();
    MakePartyMember(pCreature);
    CGameSprite* pTarget = NewCreature();
    ASSERT_EQ(Mode(pTarget->m_marker), CTargetMarker::MODE_IMAGE);

    // No target: no ring anywhere changes.
    pCreature->Select();
    pCreature->Unselect();
    EXPECT_EQ(Mode(pTarget->m_marker), CTargetMarker::MODE_IMAGE);
    EXPECT_EQ(pTarget->m_marker.m_pulseHoldCount, 0);

    // A target whose ring shows the image (state 2) keeps it.
    pCreature->m_target.m_id = pTarget->GetId();
    // The ring is left alone and no hold is counted, but the creature still joins the group:
    // joining does not depend on the target's ring.
    pCreature->Select();
    EXPECT_EQ(Mode(pTarget->m_marker), CTargetMarker::MODE_IMAGE);
    EXPECT_EQ(pTarget->m_marker.m_pulseHoldCount, 0);
    EXPECT_TRUE(Game().GetSelectionGroup()->IsMember(pCreature->GetId()));
}

} // namespace
