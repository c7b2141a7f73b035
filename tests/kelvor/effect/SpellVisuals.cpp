// The spell visual opcodes: how the cell's sequence count decides the play
// mode and the facings, the colour modes, attaching against placing, the
// object lists of one and two layers, the visual with after-images, the
// random point of the frame, and the end of a timed effect's visual.
#include "kelvor/effect/EffectHarness.h"

#include "projectile/NewSpellEffects.h"
#include "video/DkVidImage.h"

#include "fixtures/CellAnimWriter.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A cell of n sequences of one 4 x 4 frame each.
std::string CellOf(int nSequences)
{
    fixtures::CellAnimWriter cell;
    const int nFrame = cell.AddFrame(4, 4, 2, 2, std::vector<uint8_t>(16, 5), false);
    for (int i = 0; i < nSequences; ++i)
        cell.AddCycle({static_cast<uint16_t>(nFrame)});
    return cell.Bytes();
}

// The opcode-188 options.
constexpr int32_t kRandomOffset = 0x1;
constexpr int32_t kWallOcclusion = 0x10;
constexpr int32_t kAfterImages = 0x100;
constexpr int32_t kAttached = 0x1000;
constexpr int32_t kLayerBack = 0x10000;
constexpr int32_t kLayerFront = 0x20000;
constexpr int32_t kTwoLayers = 0x30000;
constexpr int32_t ColourMode(int32_t n) { return n << 20; }

constexpr COLORREF kWhite = 0xFFFFFF;

class SpellVisualsTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        std::vector<std::pair<std::string, std::string>> cells;
        for (int n : {5, 8, 9, 10, 15, 16, 18, 32})
            cells.emplace_back("SEQ" + std::to_string(n), CellOf(n));
        InstallFiles("BAM", cells);
        m_creature = NewCreatureAt({200, 150});
        ASSERT_NE(m_creature, nullptr);
        m_creature->m_direction = 11;
    }

    // The effect as the factory makes it, applied once to the creature.
    std::unique_ptr<CGameEffect> Apply(uint16_t opcode, const char* cell, int32_t param1, int32_t param2,
                                       uint16_t timing = CGameEffect::TIMING_DURATION, int32_t diceSides = 0)
    {
        CGameEffectRecord record = Record(opcode, param1, param2, timing);
        CResourceName(cell).CopyTo(record.resource);
        record.diceSides = diceSides;
        std::unique_ptr<CGameEffect> pEffect(Make(record));
        EXPECT_NE(pEffect, nullptr);
        if (pEffect != nullptr) {
            pEffect->duration = 2000;
            EXPECT_EQ(pEffect->ApplyEffect(m_creature), 1);
            EXPECT_EQ(pEffect->done, 1);
        }
        return pEffect;
    }

    void ClearAttached()
    {
        for (int32_t i = 0; i < m_creature->m_attachedEffectCount; ++i) {
            delete m_creature->m_attachedEffects[i];
            m_creature->m_attachedEffects[i] = nullptr;
        }
        m_creature->m_attachedEffectCount = 0;
        m_creature->m_attachedEffectsMarked = 0;
    }
    std::vector<CSpellVisualCellOffset*> Attached()
    {
        std::vector<CSpellVisualCellOffset*> found;
        for (int32_t i = 0; i < m_creature->m_attachedEffectCount; ++i)
            found.push_back(dynamic_cast<CSpellVisualCellOffset*>(m_creature->m_attachedEffects[i]));
        return found;
    }
    // The visuals placed in the area, in the order they were made.
    std::vector<CSpellVisualCell*> Placed()
    {
        std::vector<CSpellVisualCell*> found;
        CGameObjectRegistry& registry = Game().m_objectRegistry;
        for (int i = 0; i <= registry.m_highestIndex; ++i)
            if (auto* pVisual = dynamic_cast<CSpellVisualCell*>(registry.m_entries[i].m_object))
                found.push_back(pVisual);
        return found;
    }
    static bool Tinted(CSpellVisualCell& visual)
    {
        return visual.m_pMainCell->m_imageState.GetTintColor() != kWhite ||
               visual.m_pMainCell->m_imageState.m_effects.m_tintEffects[0] != nullptr;
    }

    CGameSprite* m_creature = nullptr;
};

TEST_F(SpellVisualsTest, EveryOpcodeBuildsItsClassAndKeepsItsNumber)
{
    for (uint16_t opcode = CGameEffect::OPCODE_SPELL_VISUAL; opcode <= CGameEffect::OPCODE_SPELL_VISUAL_FLAGS_LAST;
         ++opcode) {
        SCOPED_TRACE(opcode);
        std::unique_ptr<CGameEffect> pEffect(Make(Record(opcode)));
        ASSERT_NE(pEffect, nullptr);
        std::unique_ptr<CGameEffect> pCopy(pEffect->Copy());
        if (opcode == CGameEffect::OPCODE_SPELL_VISUAL) {
            EXPECT_NE(dynamic_cast<CGameEffectSpellVisual*>(pCopy.get()), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<CGameEffectSpellVisualFlags*>(pEffect.get()), nullptr);
            EXPECT_NE(dynamic_cast<CGameEffectSpellVisualFlags*>(pCopy.get()), nullptr);
        }
        EXPECT_EQ(pCopy->opcode, opcode);
        EXPECT_EQ(pEffect->HasProperty(), 1);
    }
}

// The cell's sequences (halved for a cell of two layers) choose the play
// mode and the facings; the visual looks the way the creature faces.
TEST_F(SpellVisualsTest, TheSequenceCountChoosesPlayModeAndFacings)
{
    struct Case {
        const char* cell;
        bool twoLayers;
        int32_t playMode;
        uint32_t loopTicks;
        int16_t facings;
        int32_t mirrored;
    };
    const Case cases[] = {
        {"SEQ15", false, 3, 45, 1, 0}, {"SEQ15", true, 2, 0, 1, 0},  {"SEQ9", false, 3, 45, 16, 1},
        {"SEQ5", false, 2, 0, 8, 1},   {"SEQ8", false, 2, 0, 8, 0},  {"SEQ16", false, 2, 0, 16, 0},
        {"SEQ10", true, 2, 0, 8, 1},   {"SEQ16", true, 2, 0, 8, 0},  {"SEQ18", true, 3, 45, 16, 1},
        {"SEQ32", true, 2, 0, 16, 0},
        // A cell that cannot be read counts no sequences: a multiple of three.
        {"NOCELL", false, 3, 45, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + (c.twoLayers ? " two layers" : ""));
        Apply(CGameEffect::OPCODE_SPELL_VISUAL, c.cell, 0, c.twoLayers ? 0x1 : 0);
        ASSERT_EQ(m_creature->m_attachedEffectCount, 1);
        CSpellVisualCellOffset* pVisual = Attached()[0];
        ASSERT_NE(pVisual, nullptr);
        EXPECT_EQ(pVisual->playMode, c.playMode);
        EXPECT_EQ(pVisual->loopTicks, c.loopTicks);
        EXPECT_EQ(pVisual->m_directionCount, c.facings);
        EXPECT_EQ(pVisual->m_mirrorFlag, c.mirrored);
        EXPECT_EQ(pVisual->m_facing, 11);
        EXPECT_EQ(pVisual->twoLayers, c.twoLayers ? 1 : 0);
        EXPECT_EQ(pVisual->kind, CSpellVisualCellOffset::NO_KIND);
        EXPECT_EQ(pVisual->GetDrawFlags(), 0x40u);
        EXPECT_EQ(pVisual->endTime, 2000u);
        ClearAttached();
    }
}

// Each colour mode's cell flags, tint, transparency and fade, the same for
// all four opcodes; param1 0 tints nothing.
TEST_F(SpellVisualsTest, ColourModesOfTheFlagOpcodes)
{
    struct Case {
        uint16_t opcode;
        int32_t colourMode;
        int32_t param1;
        uint32_t drawFlags;
        bool tinted;
        int32_t blend;
        uint8_t fadeStep;
    };
    const Case cases[] = {
        {188, 1, 128, 0x2, false, 128, 4},   {189, 0, 0x00408020, 0x1, true, 0, 0},
        {190, 2, 0x00408020, 0x8, true, 0, 0}, {191, 3, 0x00408020, 0x40, true, 0, 0},
        {188, 0, 0, 0x1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opcode * 10 + c.colourMode);
        const size_t nBefore = Placed().size();
        Apply(c.opcode, "SEQ5", c.param1, ColourMode(c.colourMode), CGameEffect::TIMING_DURATION, 0x104);
        std::vector<CSpellVisualCell*> placed = Placed();
        ASSERT_EQ(placed.size(), nBefore + 1);
        CSpellVisualCell& visual = *placed.back();
        EXPECT_EQ(visual.GetDrawFlags(), c.drawFlags);
        EXPECT_EQ(visual.GetBlendValue(), c.blend);
        EXPECT_EQ(visual.fadeStep, c.fadeStep);
        EXPECT_EQ(Tinted(visual), c.tinted);
        if (c.tinted) {
            EXPECT_EQ(visual.m_pMainCell->m_imageState.GetTintColor(), COLORREF(c.param1));
            ASSERT_NE(visual.m_pMainCell->m_imageState.m_effects.m_tintEffects[0], nullptr);
            EXPECT_EQ(*visual.m_pMainCell->m_imageState.m_effects.m_tintEffects[0], COLORREF(c.param1));
            EXPECT_EQ(visual.m_pMainCell->m_imageState.m_effects.m_tintPeriods[0], 1);
        }
        EXPECT_EQ(visual.blitFlags, 1);
    }
}

// The list bits put one visual into the sorted, back or front list; three
// mean two layers: sequence 0 in front of the creature, sequence 1 behind.
// Both stand at the creature's position and height, without a sound.
TEST_F(SpellVisualsTest, ObjectListsOfOneAndTwoLayers)
{
    m_creature->m_height = 7;
    struct Case {
        int32_t layerBits;
        std::vector<uint8_t> lists;
    };
    const Case cases[] = {
        {0, {CGameObject::LIST_SORTED}},
        {kLayerBack, {CGameObject::LIST_BACK}},
        {kLayerFront, {CGameObject::LIST_FRONT}},
        {kTwoLayers, {CGameObject::LIST_FRONT, CGameObject::LIST_BACK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layerBits);
        const size_t nBefore = Placed().size();
        Apply(CGameEffect::OPCODE_SPELL_VISUAL_FLAGS_FIRST + 2, "SEQ32", 0, c.layerBits);
        std::vector<CSpellVisualCell*> placed = Placed();
        ASSERT_EQ(placed.size(), nBefore + c.lists.size());
        for (size_t i = 0; i < c.lists.size(); ++i) {
            CSpellVisualCell& visual = *placed[nBefore + i];
            EXPECT_EQ(visual.GetListType(), c.lists[i]);
            EXPECT_EQ(visual.GetArea(), m_area);
            EXPECT_EQ(visual.m_pos.x, 200);
            EXPECT_EQ(visual.m_pos.y, 150);
            EXPECT_EQ(visual.m_height, 7);
            EXPECT_TRUE(visual.m_fireSound.IsEmpty());
            if (c.lists.size() == 2) {
                EXPECT_EQ(visual.m_pMainCell->GetSequence(), i);
                EXPECT_EQ(visual.m_directionCount, 16);
            } else {
                EXPECT_EQ(visual.m_pMainCell->GetSequence(), 0);
            }
        }
    }
    EXPECT_EQ(m_creature->m_attachedEffectCount, 0);
}

// Opcode 187 places a front and a back visual of a two-layer cell, both at
// the same random point; the flag opcodes' attach bit attaches one visual
// that draws both layers.
TEST_F(SpellVisualsTest, PlacingAgainstAttachingTwoLayers)
{
    std::srand(11);
    Apply(CGameEffect::OPCODE_SPELL_VISUAL, "SEQ18", 0x00102030, 0x1 | 0x2);
    std::vector<CSpellVisualCell*> placed = Placed();
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0]->GetListType(), CGameObject::LIST_FRONT);
    EXPECT_EQ(placed[1]->GetListType(), CGameObject::LIST_BACK);
    EXPECT_EQ(placed[0]->m_pMainCell->GetSequence(), 0);
    EXPECT_EQ(placed[1]->m_pMainCell->GetSequence(), 1);
    EXPECT_EQ(placed[0]->m_pos.x, placed[1]->m_pos.x);
    EXPECT_EQ(placed[0]->m_pos.y, placed[1]->m_pos.y);
    for (CSpellVisualCell* pVisual : placed) {
        EXPECT_EQ(pVisual->wallOcclusion, 1);
        EXPECT_EQ(pVisual->GetDrawFlags(), 0x40u);
        EXPECT_EQ(pVisual->m_pMainCell->m_imageState.GetTintColor(), 0x00102030u);
        EXPECT_EQ(pVisual->playMode, 3);
    }
    EXPECT_EQ(m_creature->m_attachedEffectCount, 0);

    Apply(CGameEffect::OPCODE_SPELL_VISUAL_FLAGS_LAST, "SEQ18", 0, kAttached | kTwoLayers | ColourMode(3));
    EXPECT_EQ(Placed().size(), 2u);
    ASSERT_EQ(m_creature->m_attachedEffectCount, 1);
    CSpellVisualCellOffset* pAttached = Attached()[0];
    ASSERT_NE(pAttached, nullptr);
    EXPECT_EQ(pAttached->twoLayers, 1);
    EXPECT_EQ(pAttached->kind, CSpellVisualCellOffset::NO_KIND);
    EXPECT_EQ(pAttached->GetDrawFlags(), 0x40u);
    EXPECT_EQ(pAttached->m_directionCount, 16);
    EXPECT_EQ(pAttached->m_mirrorFlag, 1);
    EXPECT_FALSE(Tinted(*pAttached));
}

// The after-image bit makes the visual with after-images, with the values
// these opcodes give; the wall bit turns on wall occlusion.
TEST_F(SpellVisualsTest, AfterImagesAndWallOcclusion)
{
    Apply(CGameEffect::OPCODE_SPELL_VISUAL_FLAGS_FIRST + 1, "SEQ8", 0, kAfterImages | kWallOcclusion | kLayerFront);
    Apply(CGameEffect::OPCODE_SPELL_VISUAL_FLAGS_FIRST + 1, "SEQ8", 0, kLayerFront);
    std::vector<CSpellVisualCell*> placed = Placed();
    ASSERT_EQ(placed.size(), 2u);
    auto* pPulse = dynamic_cast<CSpellVisualCellPulse*>(placed[0]);
    ASSERT_NE(pPulse, nullptr);
    EXPECT_EQ(pPulse->maxImages, 1);
    EXPECT_EQ(pPulse->spacingShift, 2);
    EXPECT_EQ(pPulse->levelStep, 16);
    EXPECT_EQ(pPulse->levelBase, 250);
    EXPECT_EQ(pPulse->wallOcclusion, 1);
    EXPECT_EQ(pPulse->m_directionCount, 8);
    EXPECT_EQ(dynamic_cast<CSpellVisualCellPulse*>(placed[1]), nullptr);
    EXPECT_EQ(placed[1]->wallOcclusion, 0);
}

// A random point of the creature's frame: across its width, up to its
// height above its position. A frame of no height gives no vertical offset
// instead of a division by zero.
TEST_F(SpellVisualsTest, TheRandomPointOfTheFrame)
{
    auto& animation = static_cast<creaturetest::TestAnimationType&>(*m_creature->m_animation.m_animationType);
    struct Case {
        SIZE frame;
        unsigned seed;
    };
    const Case cases[] = {{{32, 64}, 3}, {{32, 64}, 99}, {{31, 0}, 5}, {{0, 0}, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        animation.frameSize = c.frame;
        std::srand(c.seed);
        const int32_t nHalf = c.frame.cx / 2;
        const int32_t x = std::rand() % (2 * nHalf + 1) - nHalf;
        const int32_t y = c.frame.cy > 0 ? -(std::rand() % c.frame.cy) : 0;
        std::srand(c.seed);
        const size_t nBefore = Placed().size();
        Apply(CGameEffect::OPCODE_SPELL_VISUAL_FLAGS_FIRST, "SEQ8", 0, kRandomOffset | kLayerFront);
        std::vector<CSpellVisualCell*> placed = Placed();
        ASSERT_EQ(placed.size(), nBefore + 1);
        EXPECT_EQ(placed.back()->m_pos.x, 200 + x);
        EXPECT_EQ(placed.back()->m_pos.y, 150 + y);
        EXPECT_LE(std::abs(placed.back()->m_pos.x - 200), nHalf);
        EXPECT_LE(150 - placed.back()->m_pos.y, c.frame.cy > 0 ? c.frame.cy - 1 : 0);
    }
    // Without the bit the visual stands at the creature's position.
    Apply(CGameEffect::OPCODE_SPELL_VISUAL_FLAGS_FIRST, "SEQ8", 0, kLayerFront);
    EXPECT_EQ(Placed().back()->m_pos.x, 200);
    EXPECT_EQ(Placed().back()->m_pos.y, 150);
}

// Through the creature's list: a timed effect ends at once, and its visual
// ends at the tick the effect would have expired; a permanent effect's
// visual plays once and has no end time.
TEST_F(SpellVisualsTest, ATimedEffectsVisualEndsAtTheEffectsExpiry)
{
    SetClock(1000);
    CGameEffectRecord timed = Record(CGameEffect::OPCODE_SPELL_VISUAL, 0, 0, CGameEffect::TIMING_DURATION, 6);
    CResourceName("SEQ8").CopyTo(timed.resource);
    m_creature->AddEffect(Make(timed), 1, 1);
    m_creature->ApplyEffects();
    EXPECT_EQ(m_creature->m_effects.GetCount(), 0);
    ASSERT_EQ(m_creature->m_attachedEffectCount, 1);
    EXPECT_EQ(Attached()[0]->endTime, 1000u + 6 * 15);
    EXPECT_EQ(Attached()[0]->playMode, 2);

    CGameEffectRecord permanent = Record(CGameEffectSpellVisualFlags::OPCODE, 0, kAttached,
                                         CGameEffect::TIMING_PERMANENT | CGameEffect::TIMING_DISPELLABLE);
    CResourceName("SEQ8").CopyTo(permanent.resource);
    m_creature->AddEffect(Make(permanent), 1, 1);
    m_creature->ApplyEffects();
    EXPECT_EQ(m_creature->m_effects.GetCount(), 0);
    ASSERT_EQ(m_creature->m_attachedEffectCount, 2);
    EXPECT_EQ(Attached()[1]->endTime, 0u);
    EXPECT_EQ(Attached()[1]->playMode, 1);
}

// No visual for a dead creature, one at -10 hit points or below, or an
// effect that has already worked; the effect ends all the same.
TEST_F(SpellVisualsTest, NoVisualForTheDeadOrASecondTime)
{
    struct Case {
        int16_t hitPoints;
        uint32_t state;
        int32_t firstApply;
        bool shown;
    };
    const Case cases[] = {
        {10, 0, 1, true}, {-9, 0, 1, true}, {-10, 0, 1, false}, {10, 0x800, 1, false}, {10, 0, 0, false},
    };
    for (uint16_t opcode : {CGameEffectSpellVisual::OPCODE, CGameEffectSpellVisualFlags::OPCODE}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(opcode) + " " + std::to_string(c.hitPoints) + " " +
                         std::to_string(c.state) + " " + std::to_string(c.firstApply));
            SetBase16(m_creature, CGameSprite::OFS_HIT_POINTS, static_cast<uint16_t>(c.hitPoints));
            SetBase32(m_creature, CGameSprite::OFS_STATE_FLAGS, c.state);
            const int32_t nBefore = m_creature->m_attachedEffectCount;
            CGameEffectRecord record = Record(opcode, 0, kAttached);
            CResourceName("SEQ8").CopyTo(record.resource);
            std::unique_ptr<CGameEffect> pEffect(Make(record));
            pEffect->firstApply = c.firstApply;
            EXPECT_EQ(pEffect->ApplyEffect(m_creature), 1);
            EXPECT_EQ(pEffect->done, 1);
            EXPECT_EQ(pEffect->firstApply, 0);
            EXPECT_EQ(m_creature->m_attachedEffectCount - nBefore, c.shown ? 1 : 0);
        }
    }
    EXPECT_TRUE(Placed().empty());
}

} // namespace
