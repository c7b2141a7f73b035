// The creature's render: whether it is drawn (visibility rule, fog, the
// invisible), dimming and translucency, the light and the infravision glow,
// the blur trail, mirror images, and the animation's drawing flag.
#include "creature/ObjCreature.h"

#include "video/DkVideo.h"

#include "kelvor/area/AreaGameTest.h"
#include "kelvor/area/PathSearchTest.h"
#include "kelvor/creature/TestAnimationType.h"
#include "fixtures/BitmapWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The test animation, recording each draw: where, with which flags, light,
// dimming and translucency, and the drawing flag seen during the draw. Its
// frame lands at the position less the centre.
class DrawnAnimationType : public creaturetest::TestAnimationType {
public:
    struct Draw {
        POINT at;
        DWORD flags;
        COLORREF light;
        uint8_t dither;
        BOOL dimmed;
        uint8_t translucency;
        int32_t drawingFlag;
    };

    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t /*nHeight*/,
                            int32_t nWidth, int32_t nHeight) override
    {
        rFrame = RECT{ptPosition.x - ptCentre.x, ptPosition.y - ptCentre.y, ptPosition.x - ptCentre.x + nWidth,
                      ptPosition.y - ptCentre.y + nHeight};
    }
    void Render(CVantorix* /*pViewport*/, CDisplayMode* /*pTarget*/, int32_t /*nSurface*/, const RECT& /*rFrame*/,
                const POINT& ptPosition, const POINT& /*ptCentre*/, DWORD dwFlags, COLORREF rgbTint,
                const RECT& /*rScreen*/, uint8_t nPolygon, BOOL bOutline, int32_t /*nVerticalOffset*/,
                uint8_t nTranslucent) override
    {
        draws.push_back(Draw{ptPosition, dwFlags, rgbTint, nPolygon, bOutline, nTranslucent, m_drawingFlag.load()});
    }

    std::vector<Draw> draws;
};

std::vector<LONG> Xs(const std::vector<DrawnAnimationType::Draw>& draws)
{
    std::vector<LONG> xs;
    for (const auto& d : draws)
        xs.push_back(d.at.x);
    return xs;
}

// A 640 x 480 area seen whole, explored everywhere and seen by a party
// member at the creature, with open ground, a light map of two greys (dark
// on the left half, bright on the right) and a creature at (320, 240).
class CreatureRenderTest : public AreaGameTest {
protected:
    static constexpr uint32_t kDark = 0x202020;
    static constexpr uint32_t kBright = 0xC0C0C0;

    void SetUp() override
    {
        AreaGameTest::SetUp();
        fixtures::BitmapWriter light(40, 40, 8);
        light.SetPalette({kDark, kBright});
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 20; x < 40; ++x)
                light.SetPixel(x, y, 1);
        std::vector<std::string> rows(40, std::string(40, '.'));
        rows[20][27] = '8';                         // x 432..447: impassable for a creature
        rows[20][17] = static_cast<char>('0' + 14); // x 272..287: terrain 14
        InstallFiles("bmp", {{"RNDRSR", pathtest::SearchBitmap(rows)}, {"RNDRLM", light.Bytes()}});
        m_area->searchMap.Load(m_area, "RNDRSR");
        m_area->lightMap.SetResRef(CResourceName("RNDRLM"));
        CVantorix& view = m_area->viewport;
        view.worldWidth = 640;
        view.worldHeight = 480;
        view.viewRect = RECT{0, 0, 640, 480};
        m_area->visibility.Init(m_area);
        m_area->visibility.ExploreAll();
        *m_area->visibility.CellAt(10, 7) |= 1; // a party member sees the creature's cell

        m_creature = Creature(MakeCreature());
        delete m_creature->m_animation.m_animationType;
        m_anim = new DrawnAnimationType;
        m_creature->m_animation.m_animationType = m_anim;
        m_creature->m_pArea = m_area;
        m_creature->m_pos = {320, 240};
        m_creature->m_motionAnchor = m_creature->m_pos;
        m_creature->m_scheduleActive = TRUE;
        m_creature->m_visibleCountdown = 20;
        m_creature->GetAIType().m_allegiance = 2;
        Game().m_options.m_alwaysDither = 0;
    }
    void TearDown() override
    {
        m_area->visibility.Free();
        AreaGameTest::TearDown();
    }
    const std::vector<DrawnAnimationType::Draw>& Render()
    {
        m_anim->draws.clear();
        m_creature->Render(m_area, &m_mode, 0);
        return m_anim->draws;
    }

    CEmptyDisplayMode m_mode;
    CGameSprite* m_creature = nullptr;
    DrawnAnimationType* m_anim = nullptr;
};

// Whether the creature is drawn and dimmed under the visibility rule, the
// fog and invisibility.
TEST_F(CreatureRenderTest, WhoIsDrawnAndDimmed)
{
    struct Row {
        const char* what;
        uint8_t allegiance;
        uint8_t invisible;
        int32_t rule;
        int16_t countdown;
        bool dead;
        BOOL alwaysVisible;
        bool unseenCell;
        bool drawn;
        BOOL dimmed;
    };
    const Row rows[] = {
        {"seen", 2, 0, 1, 20, false, FALSE, false, true, FALSE},
        {"seen lately", 2, 0, 1, 7, false, FALSE, false, true, TRUE},
        {"countdown 8", 2, 0, 1, 8, false, FALSE, false, true, FALSE},
        {"no party member sees the cell", 2, 0, 1, 20, false, FALSE, true, true, TRUE},
        {"unseen", 2, 0, 1, 0, false, FALSE, false, false, FALSE},
        {"unseen but dead", 2, 0, 1, 0, true, FALSE, false, true, TRUE},
        {"unseen but always visible", 2, 0, 1, 0, false, TRUE, false, true, TRUE},
        {"unseen with the rule off", 2, 0, 0, 0, false, FALSE, true, true, FALSE},
        {"invisible enemy", 255, 1, 1, 20, false, FALSE, false, false, FALSE},
        {"invisible ally", 30, 1, 1, 20, false, FALSE, false, true, FALSE},
        {"visible enemy", 255, 0, 1, 20, false, FALSE, false, true, FALSE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_creature->GetAIType().m_allegiance = row.allegiance;
        m_creature->m_invisible = row.invisible;
        Game().m_displaySwitch = row.rule;
        m_creature->m_visibleCountdown = row.countdown;
        m_creature->m_alwaysVisible = row.alwaysVisible;
        uint32_t& state = m_creature->GetDerivedStats().m_stateFlags;
        state = row.dead ? (state | CComputedStats::STATE_DEAD) : (state & ~CComputedStats::STATE_DEAD);
        uint8_t* pCell = m_area->visibility.CellAt(10, 7);
        *pCell = static_cast<uint8_t>(row.unseenCell ? CVisibility::ExploredBit : (CVisibility::ExploredBit | 1));
        const auto& draws = Render();
        ASSERT_EQ(draws.size(), row.drawn ? 1u : 0u);
        if (row.drawn) {
            EXPECT_EQ(draws[0].dimmed, row.dimmed);
            EXPECT_EQ(draws[0].at.x, 320);
            EXPECT_EQ(draws[0].at.y, 240);
        }
    }
    // Unexplored ground hides the creature while the rule is on.
    Game().m_displaySwitch = 1;
    m_creature->m_alwaysVisible = TRUE;
    *m_area->visibility.CellAt(10, 7) = 0;
    EXPECT_TRUE(Render().empty());
}

// Translucency: 180 blurred; an invisible ally pulses between 102 and 204
// with the application's ticks; the computed statistics' value wins when
// larger.
TEST_F(CreatureRenderTest, Translucency)
{
    struct Row {
        uint8_t blurred;
        uint8_t invisible;
        uint32_t tick;
        uint8_t stats;
        uint8_t translucency;
    };
    const Row rows[] = {
        {0, 0, 0, 0, 0},     {1, 0, 0, 0, 180},   {0, 1, 0, 0, 204},  {0, 1, 40, 0, 102},
        {0, 1, 60, 0, 153},  {1, 1, 120, 0, 102}, {0, 0, 0, 90, 90},  {0, 1, 40, 150, 150},
        {0, 1, 0, 150, 204},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "blurred " << int{row.blurred} << ", invisible " << int{row.invisible}
                                        << ", tick " << row.tick << ", statistics " << int{row.stats});
        m_creature->m_blurred = row.blurred;
        m_creature->m_invisible = row.invisible;
        m_app->m_tickCount.store(row.tick);
        m_creature->GetDerivedStats().m_translucency = row.stats;
        const auto& draws = Render();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].translucency, row.translucency);
    }
}

// The light: unlit, the view's tint, the area's light, and the infravision
// glow of an alive creature standing in the dark while the area counts
// creatures in darkness.
TEST_F(CreatureRenderTest, LightAndInfravisionGlow)
{
    struct Row {
        const char* what;
        LONG x;
        BOOL lit;
        COLORREF viewTint;
        uint8_t darkCount;
        bool dead;
        uint16_t areaFlags;
        DWORD flags;
        COLORREF light;
    };
    const COLORREF kNone = CVantorix::NoLight;
    const Row rows[] = {
        {"in the dark", 100, TRUE, kNone, 1, false, 0, 0x20000, 0x6464FF},
        {"in the dark with the display tint", 100, TRUE, kNone, 1, false, 0x400, 0x20000, 0x6464FF},
        {"nobody counted in the dark", 100, TRUE, kNone, 0, false, 0, 0x20000, 0x202020},
        {"dead in the dark", 100, TRUE, kNone, 1, true, 0x400, 0x30000, 0x202020},
        {"in the light", 500, TRUE, kNone, 1, false, 0x400, 0x30000, 0xC0C0C0},
        {"under the view's tint", 100, TRUE, 0x405060, 1, false, 0, 0x20000, 0x405060},
        {"unlit", 100, FALSE, kNone, 1, false, 0x400, 0, 0},
    };
    *m_area->visibility.CellAt(3, 7) |= 1;
    *m_area->visibility.CellAt(15, 7) |= 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_creature->m_pos = {row.x, 240};
        m_creature->m_motionAnchor = m_creature->m_pos;
        m_creature->m_lit = row.lit;
        m_area->viewport.lightingOverride = row.viewTint;
        m_area->viewport.areaTypeFlags = row.areaFlags;
        m_area->darkCreatureCount = row.darkCount;
        uint32_t& state = m_creature->GetDerivedStats().m_stateFlags;
        state = row.dead ? (state | CComputedStats::STATE_DEAD) : (state & ~CComputedStats::STATE_DEAD);
        const auto& draws = Render();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].flags, row.flags);
        EXPECT_EQ(draws[0].light, row.light);
    }
}

// Mirror images stand 48 pixels apart around the creature, skipping its own
// place, on ground a creature may enter or of terrain 14.
TEST_F(CreatureRenderTest, MirrorImages)
{
    struct Row {
        uint8_t images;
        LONG x;
        std::vector<LONG> drawn; // the creature first
    };
    const Row rows[] = {
        {1, 320, {320, 368}},
        {2, 320, {320, 272, 368}},
        {3, 320, {320, 272, 368, 416}}, // x - 48 = 272 lies on terrain 14
        {3, 336, {336, 288, 384}},      // x + 96 = 432 lies on impassable ground
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int{row.images} << " images at x " << row.x);
        m_creature->m_mirrorImageCount = row.images;
        m_creature->m_pos = {row.x, 240};
        m_creature->m_motionAnchor = m_creature->m_pos;
        const auto& draws = Render();
        EXPECT_EQ(Xs(draws), row.drawn);
        for (size_t i = 1; i < draws.size(); ++i) {
            EXPECT_EQ(draws[i].at.y, 240);
            EXPECT_EQ(draws[i].translucency, 0);
        }
    }
    // Nor on unexplored ground.
    m_creature->m_mirrorImageCount = 1;
    m_creature->m_pos = {320, 240};
    *m_area->visibility.CellAt(368 / 32, 7) = 0;
    EXPECT_EQ(Xs(Render()), (std::vector<LONG>{320}));
}

// A blurred creature that moved since its trail was reset is drawn four
// times back along half its move; one that did not move, once.
TEST_F(CreatureRenderTest, BlurTrail)
{
    m_creature->m_blurred = 1;
    EXPECT_EQ(Xs(Render()), (std::vector<LONG>{320}));
    m_creature->m_motionAnchor = {300, 250};
    const auto& draws = Render();
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(Xs(draws), (std::vector<LONG>{320, 310, 300, 290}));
    EXPECT_EQ(draws[3].at.y, 240 + 3 * 5);
    for (const auto& d : draws)
        EXPECT_EQ(d.translucency, 180);
    // A copy off the view is not drawn: the frame (64 high, centre 60 above
    // the foot) at y -120 lies above it.
    m_creature->m_motionAnchor = {320, 0};
    EXPECT_EQ(Render().size(), 3u);
}

// The drawing flag is 1 while the animation draws and 0 after every way
// out, the early ones included.
TEST_F(CreatureRenderTest, DrawingFlagHeldOnlyDuringTheRender)
{
    ASSERT_EQ(Render().size(), 1u);
    EXPECT_EQ(m_anim->draws[0].drawingFlag, 1);
    EXPECT_EQ(m_anim->m_drawingFlag.load(), 0);

    m_anim->m_rebuildingFlag.store(1);
    EXPECT_TRUE(Render().empty());
    EXPECT_EQ(m_anim->m_drawingFlag.load(), 0);
    m_anim->m_rebuildingFlag.store(0);

    m_creature->m_visibleCountdown = 0;
    EXPECT_TRUE(Render().empty());
    EXPECT_EQ(m_anim->m_drawingFlag.load(), 0);
    m_creature->m_visibleCountdown = 20;

    // Drawn into another area: nothing, and the flag is down again.
    CGameArea* pOther = AddArea(1, "AR0200");
    m_anim->draws.clear();
    m_creature->Render(pOther, &m_mode, 0);
    EXPECT_TRUE(m_anim->draws.empty());
    EXPECT_EQ(m_anim->m_drawingFlag.load(), 0);

    // An inactive or unscheduled creature never touches the flag.
    m_anim->m_drawingFlag.store(5);
    m_creature->m_scheduleActive = FALSE;
    EXPECT_TRUE(Render().empty());
    EXPECT_EQ(m_anim->m_drawingFlag.load(), 5);
}

} // namespace
