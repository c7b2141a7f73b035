// The layered character's drawing and colours: the composed frame, the
// order of the layers by direction, mirroring, translucency and the colour
// ranges and effects of each layer.
#include "LayeredCharacterTest.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace layeredcells;
using Layered = CGameAnimationTypeLayeredCharacter;

constexpr uint8_t kOneAttack[12] = {1, 0};

class LayeredCharacterRenderTest : public LayeredCharacterTest {
protected:
    // A human cleric with the weapon "SW", the shield "D1" and the helmet
    // "H1" at hand; the layers' palettes give entry 2 the layer's colour.
    std::unique_ptr<Layered> MakeCleric(uint16_t nFacing, bool bWeapon, bool bShield, bool bHelmet,
                                        uint32_t dwWeaponFlags = 0)
    {
        auto anim = std::make_unique<Layered>(0x0000, m_colors, nFacing);
        if (bWeapon)
            anim->EquipWeapon(CString("SW"), m_colors, dwWeaponFlags, kOneAttack);
        if (bShield)
            anim->EquipShield(CString("D1"), m_colors);
        if (bHelmet)
            anim->EquipHelmet(CString("H1"), m_colors);
        anim->m_body.m_palette.SetEntry(2, Entry(Colour(kBody)));
        anim->m_weapon.m_palette.SetEntry(2, Entry(Colour(kWeapon)));
        anim->m_shield.m_palette.SetEntry(2, Entry(Colour(kShield)));
        anim->m_helmet.m_palette.SetEntry(2, Entry(Colour(kHelmet)));
        return anim;
    }
    void InstallCleric() { InstallCharacter("CHMC", "1", "WPLSW", "WPLD1", "WPLH1"); }

    // The screen column of a probe dx right of the hot spot; a mirrored
    // frame shows it left of the position, the hot spot's column there
    // being the one left of the position.
    static LONG ProbeX(int dx, bool bMirrored) { return bMirrored ? kPosition.x - 1 - dx : kPosition.x + dx; }
    DWORD PairAt(int a, int b, bool bMirrored) { return m_mode.Pixel(ProbeX(PairColumn(a, b), bMirrored), kPosition.y); }
    DWORD SoloAt(int layer, bool bMirrored) { return m_mode.Pixel(ProbeX(SoloColumn(layer), bMirrored), kPosition.y); }
};

// The frame is the union of the drawn layers placed on a common hot spot.
TEST_F(LayeredCharacterRenderTest, TheFrameCoversTheDrawnLayers)
{
    InstallCleric();
    auto anim = MakeCleric(4, true, false, false);
    anim->SetSequence(1, 0);
    ASSERT_FALSE(anim->m_weaponShieldVisible);
    RECT rFrame{};
    POINT ptCentre{};
    anim->GetCurrentFrameBounds(rFrame, ptCentre, 0);
    // Body and shadow only: the hidden weapon does not count.
    EXPECT_EQ(ptCentre.x, CentreX(kBody));
    EXPECT_EQ(ptCentre.y, CentreY(kBody, 0));
    EXPECT_EQ(rFrame.left, 0);
    EXPECT_EQ(rFrame.right, std::max(Width(kBody), CentreX(kBody) + Width(kShadow) - CentreX(kShadow)));
    EXPECT_EQ(rFrame.bottom, Height(kBody, 0));

    anim->EquipHelmet(CString("H1"), m_colors);
    anim->SetSequence(7, 0);
    anim->GetCurrentFrameBounds(rFrame, ptCentre, 0);
    EXPECT_EQ(ptCentre.x, CentreX(kHelmet));
    EXPECT_EQ(ptCentre.y, CentreY(kHelmet, 0));
    EXPECT_EQ(rFrame.right, Width(kHelmet));
    EXPECT_EQ(rFrame.bottom, Height(kHelmet, 0));
    EXPECT_EQ(anim->m_frameSize.cx, Width(kHelmet));
}

// A bare character draws its shadow, then its body; nothing else.
TEST_F(LayeredCharacterRenderTest, ABareCharacterDrawsTheShadowThenTheBody)
{
    InstallCleric();
    auto anim = MakeCleric(4, false, false, false);
    anim->SetSequence(7, 0);
    Draw(*anim);
    EXPECT_EQ(PairPixel(kShadow, kBody), Colour(kBody));
    EXPECT_EQ(SoloPixel(kShadow), Colour(kShadow));
    EXPECT_EQ(SoloPixel(kBody), Colour(kBody));
    for (int layer : {kWeapon, kShield, kHelmet})
        EXPECT_EQ(SoloPixel(layer), kBack) << layer;
}

// The drawing order by the order key (the direction, or 16 less it when
// drawn mirrored) and the weapon's side; the shadow is always under all.
TEST_F(LayeredCharacterRenderTest, TheDirectionAndTheWeaponsSideChooseTheOrder)
{
    InstallCleric();
    struct Case {
        int mirror;
        uint16_t facing;
        bool swapped;
        std::vector<int> order; // first drawn first
    };
    const Case cases[] = {
        {1, 0, false, {kBody, kHelmet, kShield, kWeapon}}, {1, 2, true, {kBody, kHelmet, kShield, kWeapon}},
        {1, 4, false, {kWeapon, kBody, kHelmet, kShield}}, {1, 4, true, {kBody, kHelmet, kShield, kWeapon}},
        {1, 8, false, {kShield, kWeapon, kBody, kHelmet}}, {0, 8, true, {kShield, kWeapon, kBody, kHelmet}},
        {0, 10, false, {kShield, kBody, kHelmet, kWeapon}}, {0, 12, true, {kShield, kWeapon, kBody, kHelmet}},
        {0, 12, false, {kShield, kBody, kHelmet, kWeapon}}, {1, 12, true, {kBody, kHelmet, kShield, kWeapon}},
        {1, 12, false, {kWeapon, kBody, kHelmet, kShield}}, {1, 14, false, {kBody, kHelmet, kShield, kWeapon}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mirror " << c.mirror << " facing " << c.facing << " swapped "
                                          << c.swapped);
        g_bSpriteMirror.store(c.mirror);
        m_mode.Fill(kBack);
        auto anim = MakeCleric(c.facing, true, true, true, c.swapped ? 0x80 : 0);
        anim->SetSequence(7, 0);
        const bool bMirrored = anim->IsMirrored() != 0;
        EXPECT_EQ(bMirrored, c.mirror == 1 && c.facing > 9);
        Draw(*anim);
        for (size_t i = 0; i < c.order.size(); ++i) {
            EXPECT_EQ(PairAt(c.order[i], kShadow, bMirrored), Colour(c.order[i])) << i;
            for (size_t j = i + 1; j < c.order.size(); ++j)
                EXPECT_EQ(PairAt(c.order[i], c.order[j], bMirrored), Colour(c.order[j])) << i << " under " << j;
        }
        // The shadow's east files stand in for the directions past 9.
        EXPECT_EQ(SoloAt(kShadow, bMirrored), Colour(c.facing > 9 ? kShadow + kEastTag : kShadow));
    }
}

// Drawn mirrored, the frame's screen rectangle lies across the position.
TEST_F(LayeredCharacterRenderTest, AMirroredFrameIsPlacedAcrossThePosition)
{
    InstallCleric();
    auto anim = MakeCleric(12, false, false, false);
    ASSERT_TRUE(anim->IsMirrored());
    RECT rScreen{};
    anim->CalculateFrameRect(rScreen, POINT{100, 50}, POINT{5, 7}, 3, 30, 20);
    EXPECT_EQ(rScreen.left, 100 + 5 - 30);
    EXPECT_EQ(rScreen.top, 50 - 7 + 3);
    EXPECT_EQ(rScreen.right, rScreen.left + 30);
    EXPECT_EQ(rScreen.bottom, rScreen.top + 20);
    anim->SetDirection(4);
    anim->CalculateFrameRect(rScreen, POINT{100, 50}, POINT{5, 7}, 3, 30, 20);
    EXPECT_EQ(rScreen.left, 100 - 5);
}

// A translucency level draws every layer but the shadow blended at that
// level; 0 draws them opaque. The caller's tint goes to every drawn layer.
TEST_F(LayeredCharacterRenderTest, TranslucencySparesTheShadow)
{
    InstallCleric();
    for (uint8_t level : {uint8_t(128), uint8_t(0)}) {
        SCOPED_TRACE(int(level));
        m_mode.Fill(kBack);
        auto anim = MakeCleric(4, true, true, true);
        anim->SetSequence(7, 0);
        Draw(*anim, level, 0xC0C0C0);
        EXPECT_EQ(SoloPixel(kShadow), Colour(kShadow));
        for (int layer : {kBody, kWeapon, kShield, kHelmet})
            EXPECT_EQ(SoloPixel(layer), level != 0 ? Blend(Colour(layer), kBack, level) : Colour(layer)) << layer;
        for (CCellImage* pImage : {anim->m_body.m_current, anim->m_shadow.m_current, anim->m_weapon.m_current,
                                   anim->m_shield.m_current, anim->m_helmet.m_current})
            EXPECT_EQ(pImage->m_imageState.GetTintColor(), 0xC0C0C0u);
    }
}

// A weapon whose files do not exist is worn but draws nothing.
TEST_F(LayeredCharacterRenderTest, ALayerWithoutFilesDrawsNothing)
{
    InstallCleric();
    auto anim = MakeCleric(4, false, false, false);
    anim->EquipWeapon(CString("ZZ"), m_colors, 0, kOneAttack);
    ASSERT_NE(anim->m_weapon.m_current, nullptr);
    EXPECT_EQ(anim->m_weapon.m_current->GetResourceObject(), nullptr);
    anim->SetSequence(7, 0);
    Draw(*anim);
    EXPECT_EQ(SoloPixel(kBody), Colour(kBody));
    EXPECT_EQ(PairPixel(kBody, kWeapon), Colour(kBody));
}

// Without a work surface to lock nothing is drawn.
TEST_F(LayeredCharacterRenderTest, NothingIsDrawnWhenTheWorkSurfaceCannotBeLocked)
{
    InstallCleric();
    dravektest::ImageMode bare(32, 640, 480, /*withScratch=*/false);
    bare.Fill(kBack);
    m_view.displayMode = &bare;
    auto anim = MakeCleric(4, true, false, false);
    anim->SetSequence(7, 0);
    RECT rFrame{};
    POINT ptCentre{};
    anim->GetCurrentFrameBounds(rFrame, ptCentre, 0);
    anim->Render(&m_view, &bare, 0, rFrame, kPosition, ptCentre, 0, 0x808080, RECT{}, 0, FALSE, 0, 0);
    for (int layer : {kShadow, kBody, kWeapon})
        EXPECT_EQ(bare.Pixel(kPosition.x + SoloColumn(layer), kPosition.y), kBack);
    // The tint is set only once the surface is locked.
    EXPECT_EQ(anim->m_body.m_current->m_imageState.GetTintColor(), 0xFFFFFFu);
    m_view.displayMode = &m_mode;
}

// Ranges reach a layer's palette only while it is worn; a location past the
// helmet is refused.
TEST_F(LayeredCharacterRenderTest, ColourRangesReachTheWornLayers)
{
    InstallCleric();
    auto anim = MakeCleric(4, false, false, false);
    const DWORD weaponEntry = anim->m_weapon.m_palette.GetEntryValue(4 + 12 * 2);
    anim->SetColorRange(0x12, 3);
    anim->SetColorRangeAll(5);
    EXPECT_EQ(anim->m_weapon.m_palette.GetEntryValue(4 + 12 * 2), weaponEntry);
    EXPECT_EQ(anim->m_body.m_palette.GetEntryValue(4 + 12 * 2) & 0xFFFFFFu, Gradients().Pixel(0, 5));

    anim->EquipWeapon(CString("SW"), m_colors, 0, kOneAttack);
    anim->EquipHelmet(CString("H1"), m_colors);
    anim->SetColorRange(0x12, 3);
    EXPECT_EQ(anim->m_weapon.m_palette.GetEntryValue(4 + 12 * 2) & 0xFFFFFFu, Gradients().Pixel(0, 3));
    anim->SetColorRangeAll(9);
    EXPECT_EQ(anim->m_helmet.m_palette.GetEntryValue(4 + 12 * 6) & 0xFFFFFFu, Gradients().Pixel(0, 9));
    EXPECT_EQ(anim->GetColorRangePalette(0x20), nullptr);
    EXPECT_EQ(anim->GetColorRangePalette(0x30), &anim->m_helmet.m_palette);
    EXPECT_EXIT(anim->SetColorRange(0x45, 3), ::testing::ExitedWithCode(3), "ObjAnimation");
    EXPECT_EXIT(anim->GetColorRangePalette(0x50), ::testing::ExitedWithCode(3), "ObjAnimation");
}

// With colour ranges an effect marks its range in every image of the layer;
// a kind without them tints or lights its whole body.
TEST_F(LayeredCharacterRenderTest, ColourEffectsByRangeOrOnTheWholeBody)
{
    InstallCleric();
    auto anim = MakeCleric(4, true, false, false);
    anim->SetColorEffect(1, 0x03, 0x0000FF, 4);
    for (int g = 0; g < CLayeredCharacterLayer::GROUPS; ++g)
        EXPECT_EQ(anim->m_body.Plain(g).m_imageState.m_effects.m_fadeMask, 1u << 3) << g;
    EXPECT_EQ(anim->m_shadow.Plain(0).m_imageState.m_effects.m_fadeMask, 0u);
    // Not worn: the shield takes no effect; worn: the weapon does.
    anim->SetColorEffect(1, 0x23, 0x0000FF, 4);
    EXPECT_EQ(anim->m_shield.Plain(0).m_imageState.m_effects.m_fadeMask, 0u);
    anim->SetColorEffectAll(2, 0x00FF00, 2);
    EXPECT_EQ(anim->m_weapon.Plain(0).m_imageState.m_effects.m_fadeMask, 0x7Fu);
    anim->ResetColorEffect(0x03);
    EXPECT_EQ(anim->m_body.Plain(0).m_imageState.m_effects.m_fadeMask, 0x77u);
    anim->ResetColorEffects();
    EXPECT_EQ(anim->m_body.Plain(0).m_imageState.m_effects.m_fadeMask, 0u);
    EXPECT_EQ(anim->m_weapon.Plain(0).m_imageState.m_effects.m_fadeMask, 0u);
    EXPECT_EXIT(anim->SetColorEffect(1, 0x43, 0x0000FF, 4), ::testing::ExitedWithCode(3), "ObjAnimation");

    // Kind 0x401 has no colour ranges: type 0 tints every body image.
    auto plain = std::make_unique<Layered>(0x0401, m_colors, 0);
    ASSERT_FALSE(plain->CanRecolor());
    EXPECT_EQ(plain->GetColorRangePalette(0x00), nullptr);
    plain->SetColorEffect(0, 0x02, 0x00336699, 5);
    for (int g = 0; g < CLayeredCharacterLayer::GROUPS; ++g)
        EXPECT_EQ(plain->m_body.Plain(g).m_imageState.GetTintColor(), 0x00336699u) << g;
    plain->SetColorEffect(1, 0x05, 0x0000FF, 5);
    EXPECT_EQ(plain->m_body.Plain(0).m_imageState.m_effects.m_fadeMask, 1u);
    plain->ResetColorEffect(0x04);
    EXPECT_EQ(plain->m_body.Plain(0).m_imageState.GetTintColor(), 0xFFFFFFu);
    EXPECT_EQ(plain->m_body.Plain(0).m_imageState.m_effects.m_fadeMask, 0u);
    // Its body ranges change nothing.
    const DWORD bodyEntry = plain->m_body.m_palette.GetEntryValue(4);
    plain->SetColorRange(0x00, 9);
    EXPECT_EQ(plain->m_body.m_palette.GetEntryValue(4), bodyEntry);
}

} // namespace
