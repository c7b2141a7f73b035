// The ambient bird animation type: its kinds and their resource, the two
// flight sequences and the mirrored directions, the sequence step, the
// always half-transparent draw with the shaded bird's tint and wall pass,
// and the colour operations a bird ignores.
#include "SheetAnimationTest.h"

#include "app/KvResTypes.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/TileSetWriter.h"

#include <memory>
#include <string>

namespace {

using fixtures::CellSheet;

constexpr int kTag = 1;
const uint32_t kBody = CellSheet::Body(kTag);

class AmbientBirdTest : public SheetAnimationTest {
protected:
    // The birds' resources: 18 cycles (two flight sequences of nine
    // directions) of `frames` frames each.
    void InstallBirds(int frames = 1)
    {
        Files cells;
        for (const char* stem : {"AEAG", "AGUL", "AVUL", "ABIR"})
            cells.emplace_back(std::string(stem) + "G1", CellSheet(18, frames, kTag).Bytes());
        Install(cells);
    }
    std::unique_ptr<CGameAnimationTypeAmbientBird> Bird(uint16_t nAnimationId, uint16_t nFacing = 0)
    {
        return std::make_unique<CGameAnimationTypeAmbientBird>(nAnimationId, m_colors, nFacing);
    }
    static int Cycle(CGameAnimationTypeAmbientBird& bird) { return bird.m_currentCell->m_sequence; }
    // Draws as the creature's draw does with its light on (the images' tint
    // applies): the frame's screen rectangle.
    RECT DrawLit(CGameAnimationType& anim, COLORREF rgbLight)
    {
        RECT rFrame{};
        POINT ptCentre{};
        anim.GetCurrentFrameBounds(rFrame, ptCentre, 0);
        RECT rScreen{};
        anim.CalculateFrameRect(rScreen, kPosition, ptCentre, 0, rFrame.right, rFrame.bottom);
        anim.Render(&m_view, &m_mode, 0, rFrame, kPosition, ptCentre, ImageFlagTint, rgbLight, rScreen, 0, FALSE, 0,
                    0);
        return rScreen;
    }
    // The pixel one right of the drawn centre: inside every frame.
    DWORD CentrePixel() { return m_mode.Pixel(kPosition.x + 1, kPosition.y); }
};

// Every kind draws from stem + "G1"; 0xD300 and 0xD400 share ABIRG1. The
// constants do not depend on the kind.
TEST_F(AmbientBirdTest, EachKindLoadsItsStemAndSharesTheConstants)
{
    InstallBirds();
    const struct {
        uint16_t id;
        const char* name;
    } cases[] = {{0xD000, "AEAGG1"}, {0xD100, "AGULG1"}, {0xD2FF, "AVULG1"}, {0xD300, "ABIRG1"}, {0xD400, "ABIRG1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bird = Bird(c.id);
        EXPECT_TRUE(bird->m_bodyCell.GetResourceName() == c.name);
        EXPECT_TRUE(bird->m_bodyCell.m_resource.m_requested);
        EXPECT_EQ(bird->m_currentCell, &bird->m_bodyCell);
        EXPECT_EQ(bird->m_flightSequence, 1);
        EXPECT_DOUBLE_EQ(bird->GetMoveScale(), 8.0);
        EXPECT_DOUBLE_EQ(bird->GetBaseMoveScale(), 8.0);
        EXPECT_EQ(bird->GetAttributeB(), 255);
        EXPECT_STREQ(bird->GetFallSound(), "");
        EXPECT_EQ(bird->GetPersonalSpace(), 3);
        EXPECT_EQ(bird->GetDirectionOffset(2).x, -10);
        EXPECT_EQ(bird->GetDirectionOffset(2).y, 10);
        EXPECT_FALSE(bird->CanMoveToBackList());
        EXPECT_FALSE(bird->UsesAreaTint());
        EXPECT_FALSE(bird->CanRecolor());
        EXPECT_EQ(bird->GetMovementKind(), 2);
        EXPECT_EQ(bird->m_bodyCell.m_drawShadow, 0);
    }
    EXPECT_EXIT(Bird(0xD500), ::testing::ExitedWithCode(3), "ObjAnimation");
}

// cycle = flight sequence * 9 + direction, the directions above 8 taken
// across the axis (12 shows 4) and mirrored; the frame's width tells the
// cycle.
TEST_F(AmbientBirdTest, TheDirectionAndFlightSequencePickTheCycleAndMirror)
{
    InstallBirds();
    const struct {
        int16_t direction;
        int16_t flight;
        int cycle;
        bool mirrored;
    } cases[] = {{12, 0, 4, true}, {12, 1, 13, true}, {8, 0, 8, false}, {8, 1, 17, false},
                 {9, 0, 7, true},  {15, 1, 10, true}, {0, 1, 9, false}};
    auto bird = Bird(0xD300);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "direction " << c.direction << " flight " << c.flight);
        bird->m_flightSequence = c.flight;
        bird->SetDirection(c.direction);
        EXPECT_EQ(Cycle(*bird), c.cycle);
        EXPECT_EQ(FrameSize(*bird).cx, CellSheet::Width(c.cycle, 0));
        EXPECT_EQ(bool(bird->IsMirrored()), c.mirrored);
    }
}

// Mirrored, the frame's edge column lands on the right of its rectangle,
// which CalculateFrameRect places from the far side of the centre.
TEST_F(AmbientBirdTest, AMirroredDirectionIsDrawnMirrored)
{
    InstallBirds();
    for (uint16_t facing : {8, 12}) {
        SCOPED_TRACE(facing);
        m_mode.Fill([](int, int) { return kBack; });
        auto bird = Bird(0xD000, facing);
        const bool bMirrored = facing == 12;
        const RECT r = Draw(*bird);
        const int cycle = bMirrored ? 13 : 17;
        const LONG nCentre = CellSheet::CentreX(cycle, 0);
        EXPECT_EQ(r.left, bMirrored ? kPosition.x + nCentre - CellSheet::Width(cycle, 0) : kPosition.x - nCentre);
        const DWORD edge = Blend(CellSheet::Edge, kBack, 128);
        EXPECT_EQ(m_mode.Pixel(bMirrored ? r.right - 1 : r.left, r.top + 1), edge);
        EXPECT_EQ(m_mode.Pixel(bMirrored ? r.left : r.right - 1, r.top + 1), Blend(kBody, kBack, 128));
    }
}

// A walking start rolls the kind's odds (GetRandomInRange(n, 0) == 0 flies
// sequence 0); the plain bird 0xD400 always flies sequence 1.
TEST_F(AmbientBirdTest, AWalkingStartRollsTheKindsOddsForTheFlightSequence)
{
    InstallBirds();
    const struct {
        uint16_t id;
        int odds;
    } kinds[] = {{0xD000, 3}, {0xD100, 5}, {0xD200, 4}, {0xD300, 6}, {0xD400, 0}};
    for (const auto& k : kinds) {
        auto bird = Bird(k.id, 2);
        int zeros = 0;
        for (unsigned seed = 1; seed <= 40; ++seed) {
            crt::srand(seed);
            const int roll = k.odds != 0 ? (crt::rand() / 100) % k.odds : 1;
            crt::srand(seed);
            EXPECT_EQ(bird->SetSequence(11, 0), 11);
            EXPECT_EQ(bird->m_flightSequence, roll == 0 ? 0 : 1) << std::hex << k.id << " seed " << seed;
            EXPECT_EQ(Cycle(*bird), 9 * bird->m_flightSequence + 2);
            zeros += bird->m_flightSequence == 0;
        }
        if (k.odds == 0)
            EXPECT_EQ(zeros, 0);
        else
            EXPECT_GT(zeros, 0) << std::hex << k.id;
    }
}

// Every other code stands for 8, keeps the flight sequence and starts the
// cycle again; codes outside 1 to 16 are refused.
TEST_F(AmbientBirdTest, OtherCodesStandForEightAndRestartTheCycle)
{
    InstallBirds(4);
    auto bird = Bird(0xD000, 5);
    bird->m_flightSequence = 0;
    bird->SetDirection(5);
    bird->NextFrame();
    bird->NextFrame();
    ASSERT_EQ(bird->m_currentCell->GetFrame(), 2);
    EXPECT_FALSE(bird->IsSequenceStart());
    for (int16_t code : {3, 8, 16, 1}) {
        SCOPED_TRACE(code);
        bird->NextFrame();
        EXPECT_EQ(bird->SetSequence(code, 0), 8);
        EXPECT_EQ(bird->m_currentCell->GetFrame(), 0);
        EXPECT_TRUE(bird->IsSequenceStart());
        EXPECT_EQ(Cycle(*bird), 5);
    }
    bird->NextFrame();
    bird->NextFrame();
    bird->NextFrame();
    EXPECT_TRUE(bird->IsSequenceEnd());
    bird->PrevFrame();
    EXPECT_FALSE(bird->IsSequenceEnd());
    for (int16_t code : {0, 17, -1}) {
        SCOPED_TRACE(code);
        EXPECT_EXIT(bird->SetSequence(code, 0), ::testing::ExitedWithCode(3), "ObjAnimation");
    }
}

// Whatever translucency the caller gives, 0 and 255 included, the bird is
// drawn half transparent.
TEST_F(AmbientBirdTest, EveryTranslucencyDrawsAtHalf)
{
    InstallBirds();
    for (uint8_t translucent : {0, 1, 128, 255}) {
        SCOPED_TRACE(int(translucent));
        m_mode.Fill([](int, int) { return kBack; });
        auto bird = Bird(0xD100, 4);
        Draw(*bird, translucent);
        EXPECT_EQ(CentrePixel(), Blend(kBody, kBack, 128));
    }
}

// Only 0xD400 darkens its tint by the light colour (channel by channel the
// tint less 255 - light, at least 0), for the draw alone.
TEST_F(AmbientBirdTest, OnlyTheShadedBirdIsDarkenedByTheLight)
{
    InstallBirds();
    const COLORREF light = RGB(0x80, 0xFF, 0x20);
    const COLORREF ownTint = RGB(0xFF, 0x40, 0x10);
    for (uint16_t id : {0xD300, 0xD400}) {
        SCOPED_TRACE(std::to_string(id));
        m_mode.Fill([](int, int) { return kBack; });
        auto bird = Bird(id, 4);
        bird->m_bodyCell.m_imageState.SetTintColor(ownTint);
        DrawLit(*bird, light);
        // Tint (0x80, 0x40, 0x00) on the darkened bird, the own tint on the other.
        const COLORREF drawnTint = id == 0xD400 ? RGB(0x80, 0x40, 0x00) : ownTint;
        auto channel = [](uint32_t colour, COLORREF tint, int shift, int tintShift) {
            return (((colour >> shift) & 0xFF) * ((tint >> tintShift) & 0xFF)) / 255;
        };
        EXPECT_EQ(bird->m_bodyCell.m_imageState.GetTintColor(), ownTint);
        // The pixel is the tinted body blended half and half with the back.
        const DWORD pixel = CentrePixel();
        const DWORD tinted = (channel(kBody, drawnTint, 16, 0) << 16) | (channel(kBody, drawnTint, 8, 8) << 8) |
                             channel(kBody, drawnTint, 0, 16);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(double((pixel >> shift) & 0xFF), double((Blend(tinted, kBack, 128) >> shift) & 0xFF), 2.0)
                << "channel " << shift;
    }
}

// The wall pass: with a wall in front of the bird's foot point, 0xD400 is
// hidden behind it while 0xD300 is drawn over it.
TEST_F(AmbientBirdTest, OnlyTheShadedBirdIsHiddenByAWallInFront)
{
    // A wall whose base line (y 300) lies below the bird's foot point, so it
    // stands in front of the bird; its box covers the whole view.
    fixtures::WedWriter wed;
    wed.AddOverlay(10, 8, "TILES");
    wed.AddWallGroup(0, 1).AddWallGroup(1, 1).AddPolygonIndex(0).AddPolygonIndex(0);
    for (POINT v : {POINT{0, 300}, POINT{640, 300}, POINT{640, 0}, POINT{0, 0}})
        wed.AddVertex(static_cast<int16_t>(v.x), static_cast<int16_t>(v.y));
    wed.AddPolygon(fixtures::WedWriter::Polygon(0, 4, 1, 0, 0, 640, 0, 300));
    m_dir.WriteFile("override/TILES.TIS", fixtures::TileSetWriter().AddPatternTiles(80).Bytes());
    m_dir.WriteFile("override/AR0100.WED", wed.Bytes());
    InstallBirds();
    auto* pWed = static_cast<CWedResource*>(m_app->m_dimm.GetResourceObject(CResourceName("AR0100"), 1001));
    ASSERT_NE(pWed, nullptr);
    ASSERT_NE(pWed->Demand(), nullptr);
    m_view.wed = pWed;

    for (uint16_t id : {0xD300, 0xD400}) {
        SCOPED_TRACE(std::to_string(id));
        m_mode.Fill([](int, int) { return kBack; });
        auto bird = Bird(id, 4);
        Draw(*bird);
        EXPECT_EQ(CentrePixel(), id == 0xD400 ? kBack : Blend(kBody, kBack, 128));
    }
    m_view.wed = nullptr;
    pWed->Release();
    m_app->m_dimm.ReleaseResourceObject(pWed);
}

// A bird's colour effects are on the whole image, for body locations 0x00
// to 0x0F only; its ranges never change, and a location above 0x3F is
// refused.
TEST_F(AmbientBirdTest, OnlyBodyColourEffectsChangeTheBird)
{
    InstallBirds();
    auto bird = Bird(0xD000);
    CImageState& state = bird->m_bodyCell.m_imageState;
    const DWORD rangeEntry = state.m_palette.GetEntryValue(4 + 12 * 2);
    bird->SetColorRange(0x02, 9);
    bird->SetColorRangeAll(9);
    bird->SetColorEffect(0, 0x25, 0x102030, 0);
    bird->SetColorEffect(1, 0x25, 0x102030, 4);
    bird->SetColorEffect(1, 0x10, 0x102030, 4);
    EXPECT_EQ(state.GetTintColor(), 0xFFFFFFu);
    EXPECT_EQ(state.m_effects.m_fadeMask, 0);
    EXPECT_EQ(state.m_palette.GetEntryValue(4 + 12 * 2), rangeEntry);

    bird->SetColorEffect(0, 0x0C, 0x102030, 0);
    EXPECT_EQ(state.GetTintColor(), 0x102030u);
    bird->SetColorEffect(2, 0x03, 0x405060, 4);
    EXPECT_EQ(state.m_effects.m_fadeMask, 1);
    bird->ResetColorEffect(0x30);
    EXPECT_EQ(state.GetTintColor(), 0x102030u);
    bird->ResetColorEffect(0x0F);
    EXPECT_EQ(state.GetTintColor(), 0xFFFFFFu);
    EXPECT_EQ(state.m_effects.m_fadeMask, 0);

    bird->SetColorEffectAll(1, 0x405060, 4);
    EXPECT_EQ(state.m_effects.m_fadeMask, 1);
    bird->ResetColorEffects();
    EXPECT_EQ(state.m_effects.m_fadeMask, 0);
    EXPECT_EXIT(bird->SetColorEffect(0, 0x40, 0, 0), ::testing::ExitedWithCode(3), "ObjAnimation");
    EXPECT_EXIT(bird->ResetColorEffect(0x45), ::testing::ExitedWithCode(3), "ObjAnimation");
}

} // namespace
