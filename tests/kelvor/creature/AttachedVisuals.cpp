// The spell visuals a creature carries: replacement by group, room for a
// marked visual, the full list, the finish request and the 36-byte records.
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "projectile/NewSpellEffects.h"
#include "util/ByteOrder.h"

#include "fixtures/CreatureWriter.h"
#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::CreatureWriter;

class AttachedVisualsTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_creature = std::make_unique<CGameSprite>(nullptr, 0);
        m_creature->m_id = 42;
        m_creature->m_pos = {100, 300};
    }
    void TearDown() override
    {
        // The visuals are the creature's; taken here so that the test owns
        // what it checks whichever way the creature ends.
        for (int i = 0; i < CGameSprite::MAX_ATTACHED_EFFECTS; ++i) {
            delete m_creature->m_attachedEffects[i];
            m_creature->m_attachedEffects[i] = nullptr;
        }
        m_creature->m_attachedEffectCount = 0;
        m_creature.reset();
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }

    // A visual of the group and play mode; marked unless hidden, with an
    // expiry when endTime is not 0.
    static CSpellVisualCellOffset* Visual(uint8_t group, int32_t playMode = 1, uint32_t endTime = 0,
                                          bool marked = true)
    {
        auto* pVisual = new CSpellVisualCellOffset(CResourceName("SPGLOW"), 0x40, 0, playMode, group, 0);
        pVisual->endTime = endTime;
        pVisual->SetVisible(marked ? 1 : 0);
        return pVisual;
    }
    CSpellVisualCellOffset* At(int i)
    {
        return static_cast<CSpellVisualCellOffset*>(m_creature->m_attachedEffects[i]);
    }
    int VisibleAmong(int first, int count)
    {
        int visible = 0;
        for (int i = first; i < first + count; ++i)
            visible += At(i)->m_visible != 0 ? 1 : 0;
        return visible;
    }
    std::string Marshal()
    {
        BYTE* pBuffer = nullptr;
        const uint32_t nSize = m_creature->MarshalAttachedVisualEffects(&pBuffer);
        std::string bytes(reinterpret_cast<const char*>(pBuffer), nSize);
        delete[] pBuffer;
        return bytes;
    }
    void Unmarshal(const std::string& records)
    {
        m_creature->UnmarshalAttachedVisualEffects(reinterpret_cast<const BYTE*>(records.data()),
                                                   static_cast<uint32_t>(records.size()));
    }

    std::unique_ptr<CVtxGame> m_game;
    std::unique_ptr<CGameSprite> m_creature;
};

TEST_F(AttachedVisualsTest, AVisualIsPlacedOnItsCreature)
{
    CSpellVisualCellOffset* pVisual = Visual(3);
    EXPECT_EQ(m_creature->AttachVisualEffect(pVisual), 0);
    EXPECT_EQ(pVisual->m_targetId, 42);
    EXPECT_EQ(pVisual->m_pos.x, 100);
    EXPECT_EQ(pVisual->m_pos.y, 300);
    EXPECT_EQ(pVisual->m_fixedPosition.x, 100 << 10);
    EXPECT_EQ(pVisual->m_fixedPosition.y, (300 << 10) * 4 / 3);
    EXPECT_EQ(m_creature->m_attachedEffectCount, 1);
    EXPECT_EQ(m_creature->m_attachedEffectsMarked, 1);
}

TEST_F(AttachedVisualsTest, AGroupReplacesItsOwnVisualButNoGroupReplacesNothing)
{
    EXPECT_EQ(m_creature->AttachVisualEffect(Visual(255)), 0);
    EXPECT_EQ(m_creature->AttachVisualEffect(Visual(4)), 1);
    EXPECT_EQ(m_creature->AttachVisualEffect(Visual(2)), 2);
    CSpellVisualCellOffset* pNew = Visual(4);
    EXPECT_EQ(m_creature->AttachVisualEffect(pNew), 1);
    EXPECT_EQ(At(1), pNew);
    EXPECT_EQ(m_creature->AttachVisualEffect(Visual(255)), 3);
    EXPECT_EQ(m_creature->AttachVisualEffect(Visual(255)), 4);
    EXPECT_EQ(m_creature->m_attachedEffectCount, 5);
}

TEST_F(AttachedVisualsTest, ASixthMarkedVisualThatEndsByItselfHidesAnother)
{
    struct Case {
        const char* what;
        int32_t playMode;
        uint32_t endTime;
        int visibleBefore;   // among the first five afterwards
    };
    const Case cases[] = {
        {"expiry", 1, 900, 4},
        {"mode 2", 2, 0, 4},
        {"mode 3", 3, 0, 4},
        {"mode 1 without expiry", 1, 0, 5},
    };
    // Each case several times over, the hidden one being chosen at random.
    for (int round = 0; round < 32; ++round) {
        const Case& c = cases[round % 4];
        TearDown();
        SetUp();
        for (int i = 0; i < 5; ++i)
            m_creature->AttachVisualEffect(Visual(255));
        ASSERT_EQ(m_creature->m_attachedEffectsMarked, 5);
        EXPECT_EQ(m_creature->AttachVisualEffect(Visual(255, c.playMode, c.endTime)), 5) << c.what;
        EXPECT_EQ(VisibleAmong(0, 5), c.visibleBefore) << c.what;
        EXPECT_EQ(At(5)->m_visible, 1) << c.what;
        EXPECT_EQ(m_creature->m_attachedEffectsMarked, c.visibleBefore + 1) << c.what;
    }
}

TEST_F(AttachedVisualsTest, AFullListGivesUpAVisualThatWouldLastOrDropsTheNewOne)
{
    // Ten visuals that end by themselves, but for the one at index 6.
    for (int i = 0; i < 10; ++i)
        m_creature->AttachVisualEffect(i == 6 ? Visual(255, 1, 0) : Visual(255, i % 2 == 0 ? 2 : 3, 500));
    CSpellVisualCellOffset* pNew = Visual(9, 3, 700);
    EXPECT_EQ(m_creature->AttachVisualEffect(pNew), 6);
    EXPECT_EQ(At(6), pNew);

    // Now every place ends by itself: the new visual finds none and is
    // deleted (ASan sees it leak otherwise), and nothing moves.
    std::vector<CSpellVisualCell*> before(m_creature->m_attachedEffects, m_creature->m_attachedEffects + 10);
    EXPECT_EQ(m_creature->AttachVisualEffect(Visual(255, 2, 800)), -1);
    EXPECT_EQ(m_creature->m_attachedEffectCount, 10);
    EXPECT_EQ(std::vector<CSpellVisualCell*>(m_creature->m_attachedEffects, m_creature->m_attachedEffects + 10),
              before);
}

TEST_F(AttachedVisualsTest, EndingAGroupAsksItsVisualsToFinish)
{
    m_creature->AttachVisualEffect(Visual(3));
    m_creature->AttachVisualEffect(Visual(5));
    CSpellVisualCellOffset* pFading = Visual(255);
    pFading->fadeStep = 16;
    m_creature->AttachVisualEffect(pFading);

    m_creature->EndAttachedVisualEffects(3);
    EXPECT_EQ(At(0)->finished, 1);
    EXPECT_EQ(At(1)->finished, 0);
    EXPECT_EQ(At(2)->fading, 0);

    m_creature->EndAttachedVisualEffects(-1);
    EXPECT_EQ(At(1)->finished, 1);
    EXPECT_EQ(At(2)->fading, 1);
    EXPECT_EQ(At(2)->finished, 0);
}

TEST_F(AttachedVisualsTest, NothingAttachedMarshalsToNothing)
{
    BYTE* pBuffer = reinterpret_cast<BYTE*>(1);
    EXPECT_EQ(m_creature->MarshalAttachedVisualEffects(&pBuffer), 0u);
    EXPECT_EQ(pBuffer, nullptr);
}

TEST_F(AttachedVisualsTest, StoredVisualsComeBackWithTheirExpiryRelativeToTheGameTime)
{
    const std::string glow = CreatureWriter::VisualRecord("SPGLOW", 0x40, 128, 3, 4, 1, 300, 0, 12, 0xFFFFFF, 5, 40);
    const std::string ring =
        CreatureWriter::VisualRecord("SPRING", 0x42, 0, 2, 255, 0, 0, 25, 0, 0x102030, 0xFFFF, 0);
    m_game->m_clock.m_gameTime = 5000;
    Unmarshal(glow + ring + std::string(35, '\x7F'));   // a part record is not read
    ASSERT_EQ(m_creature->m_attachedEffectCount, 2);

    CSpellVisualCellOffset& first = *At(0);
    EXPECT_EQ(first.m_cell, CResourceName("SPGLOW"));
    EXPECT_EQ(first.GetDrawFlags(), 0x40u);
    EXPECT_EQ(first.GetBlendValue(), 128);
    EXPECT_EQ(first.playMode, 3);
    EXPECT_EQ(first.kind, 4);
    EXPECT_EQ(first.twoLayers, 1);
    EXPECT_EQ(first.endTime, 5300u);
    EXPECT_EQ(first.startDelay, 0u);
    EXPECT_EQ(first.loopTicks, 12u);
    EXPECT_EQ(first.m_pMainCell->m_imageState.GetTintColor(), CSpellVisualCell::NO_COLOUR);
    EXPECT_EQ(first.m_shownFacing, 5);
    EXPECT_EQ(first.m_sparkleColour, 40);
    EXPECT_EQ(first.m_visible, 1);
    EXPECT_EQ(first.m_targetId, 42);

    // A start delay keeps the visual unmarked until it shows.
    CSpellVisualCellOffset& second = *At(1);
    EXPECT_EQ(second.endTime, 0u);
    EXPECT_EQ(second.startDelay, 25u);
    EXPECT_EQ(second.m_visible, 0);
    EXPECT_EQ(second.m_pMainCell->m_imageState.GetTintColor(), 0x102030u);
    EXPECT_EQ(second.m_shownFacing, -1);
    EXPECT_EQ(m_creature->m_attachedEffectsMarked, 1);

    // Written at the same time, the records are those read.
    EXPECT_EQ(Marshal(), glow + ring);
    // Later, less time remains.
    m_game->m_clock.m_gameTime = 5100;
    EXPECT_EQ(Marshal().substr(16, 4), std::string("\xC8\0\0\0", 4));
}

// The cell draw takes a visual translucent or lightened, never both: a
// record asking for both is read lightened, the rest of it as it stands.
TEST_F(AttachedVisualsTest, ARecordAskingForTranslucentAndLightenedIsReadLightened)
{
    const struct Case {
        uint32_t stored;
        uint32_t read;
    } cases[] = {
        {0x0A, 0x08},
        {0x4A, 0x48},          // a luminance cell
        {0x1003A, 0x10038},    // mirrored, with a palette effect
        {0x02, 0x02},
        {0x08, 0x08},
        {0x06, 0x06},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        m_game->m_clock.m_gameTime = 100;
        Unmarshal(CreatureWriter::VisualRecord("SPGLOW", c.stored, 90, 3, 4, 1, 300, 0, 12, 0xFFFFFF, 5, 40));
        ASSERT_EQ(m_creature->m_attachedEffectCount, 1) << std::hex << c.stored;
        CSpellVisualCellOffset& visual = *At(0);
        EXPECT_EQ(visual.GetDrawFlags(), c.read) << std::hex << c.stored;
        EXPECT_EQ(visual.GetBlendValue(), 90);
        EXPECT_EQ(visual.kind, 4);
        EXPECT_EQ(visual.endTime, 400u);
        EXPECT_EQ(platform::ReadLE32(Marshal().data() + 8), c.read) << std::hex << c.stored;
    }
}

TEST_F(AttachedVisualsTest, AVisualOfTheEndedGroupIsReadEnded)
{
    Unmarshal(CreatureWriter::VisualRecord("SPGONE", 0, 0, 1, 7, 0, 0, 0, 0, 0xFFFFFF, 0, 0));
    ASSERT_EQ(m_creature->m_attachedEffectCount, 1);
    EXPECT_EQ(At(0)->m_visible, 0);
    EXPECT_EQ(At(0)->animating, 0);
    EXPECT_EQ(m_creature->m_attachedEffectsMarked, 0);
}

} // namespace
