// The particle stain, the lightning bolt and the ripple image.
#include "ProjectileHarness.h"

#include "projectile/CParticle.h"
#include "projectile/ZvGlobals.h"
#include "frame/DkEngineScreen.h"
#include "frame/Dravek.h"
#include "video/DkVidPal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace lesserparticles {

// A 24-bit picture in storage order (blue, green, red; each row padded to 4
// bytes) whose every pixel names its own place: its column in red, its row
// in green (both x 8, so they survive a 16-bit pack), blue 0x80. The padding
// is 0xFF, a colour no pixel has.
struct Picture {
    int w;
    int h;
    int pad;
    std::vector<BYTE> bytes;
};

Picture Coded(int w, int h)
{
    Picture p{w, h, (4 - (w * 3) % 4) % 4, {}};
    const int stride = w * 3 + p.pad;
    p.bytes.assign(static_cast<size_t>(stride) * h, 0xFF);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            BYTE* px = &p.bytes[static_cast<size_t>(i) * stride + j * 3];
            px[0] = 0x80;
            px[1] = static_cast<BYTE>(i * 8);
            px[2] = static_cast<BYTE>(j * 8);
        }
    return p;
}

struct Place {
    int row;
    int col;
    int blue;
};

Place Decode(const CDisplayMode& m, uint16_t v)
{
    auto channel = [&](DWORD position, DWORD loss) {
        return static_cast<int>(((v >> position) & (0xFFu >> loss)) << loss);
    };
    return {channel(m.m_greenPosition, m.m_greenLoss) / 8, channel(m.m_redPosition, m.m_redLoss) / 8,
            channel(m.m_bluePosition, m.m_blueLoss)};
}

// Exactly w x h 16-bit pixels, so a write past the picture is caught.
std::vector<uint16_t> Copy(CBitmapImage& image, const Picture& p, DWORD flags, bool base = false)
{
    std::vector<uint16_t> out(static_cast<size_t>(p.w) * p.h, 0);
    auto* pDest = reinterpret_cast<BYTE*>(out.data());
    if (base)
        image.CBitmapImage::Render24To16Effects(pDest, p.w * 2, p.bytes.data(), p.w, p.h, p.pad, flags);
    else
        EXPECT_TRUE(image.Render24To16Effects(pDest, p.w * 2, p.bytes.data(), p.w, p.h, p.pad, flags));
    return out;
}

void ResetRipple(int32_t amplitude, int8_t step, int32_t phase = 0)
{
    CBitmapImageRipple::s_amplitude = amplitude;
    CBitmapImageRipple::s_step = step;
    CBitmapImageRipple::s_phase = phase;
}

} // namespace lesserparticles

class LesserParticlesTest : public ProjectileTest {
protected:
    void TearDown() override
    {
        lesserparticles::ResetRipple(0, 0);
        if (m_pScreen != nullptr)
            m_pScreen->m_videoMode = m_keptVideoMode;
        ProjectileTest::TearDown();
    }

    // A 16-bit image mode that the bitmap routines take as the current one
    // (the current screen's mode comes first there).
    void Use16BitMode()
    {
        UseImageMode(16);
        m_pScreen = g_pDravek->GetCurrentScreen();
        if (m_pScreen != nullptr) {
            m_keptVideoMode = m_pScreen->m_videoMode;
            m_pScreen->m_videoMode = m_mode.get();
        }
        ASSERT_EQ(CColorPalette::GetCurrentDisplayMode(), m_mode.get());
    }

    // A particle at area pixel (x, y) on the ground, of the colour.
    static CParticle Dot(int32_t x, int32_t y, COLORREF colour)
    {
        CParticle p(x << 10, ((y * 4) / 3) << 10, 0, 0, 0, 0, colour, 0, 0, CParticle::FlagConstantFall);
        return p;
    }

    CEngineScreen* m_pScreen = nullptr;
    CDisplayMode* m_keptVideoMode = nullptr;
};

// ---- The stain -------------------------------------------------------------

TEST_F(LesserParticlesTest, AStainWithMoreRemovalsThanParticlesEmptiesItsListAndStays)
{
    CGameParticleStain* pStain = CGameParticleStain::Create(m_pArea, 300, 300, 4, 5, 0);
    ASSERT_NE(pStain, nullptr);
    const int32_t id = pStain->m_id;
    EXPECT_TRUE(Registered(id));
    EXPECT_EQ(pStain->m_pos.x, 300);
    EXPECT_EQ(pStain->m_listType, CGameObject::LIST_BACK);
    for (int i = 0; i < 3; ++i)
        pStain->AddParticle(Dot(300 + i, 300, 0x0000FF));
    // The dots hold their size for 50 updates and shrink for 4 before the
    // first goes; the object updates every other tick.
    Tick(2 * 50);
    EXPECT_EQ(pStain->m_dotSize, 5);
    EXPECT_EQ(pStain->m_particles.GetCount(), 3);
    Tick(2 * 4);
    EXPECT_EQ(pStain->m_dotSize, 1);
    EXPECT_EQ(pStain->m_particles.GetCount(), 3);
    Tick(2 * 3);
    ASSERT_TRUE(Registered(id));
    EXPECT_EQ(pStain->m_particles.GetCount(), 0);
    EXPECT_EQ(pStain->m_remaining, 2);
    Tick(200);
    EXPECT_TRUE(Registered(id));
    EXPECT_EQ(pStain->m_remaining, 2);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(LesserParticlesTest, AStainEndsAtItsLastRemovalAndFreesWhatItStillHolds)
{
    CGameParticleStain* pStain = CGameParticleStain::Create(m_pArea, 300, 300, 0, 2, 0);
    ASSERT_NE(pStain, nullptr);
    const int32_t id = pStain->m_id;
    for (int i = 0; i < 4; ++i)
        pStain->AddParticle(Dot(300 + i, 300, 0x0000FF));
    Tick(2 * 55);
    ASSERT_TRUE(Registered(id));
    EXPECT_EQ(pStain->m_particles.GetCount(), 3);
    // The second removal ends it with two particles left, which die with it
    // (the sanitizer's leak check sees them otherwise).
    Tick(2);
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(LesserParticlesTest, TheStainsRectangleLiesByItsDirection)
{
    struct Case {
        uint16_t direction;
        RECT rect;
        POINT origin;
    };
    const SIZE work = {160, 160};
    const Case cases[] = {
        {0, {260, 300, 340, 340}, {260, 300}},   {2, {250, 280, 310, 340}, {250, 280}},
        {4, {250, 270, 300, 330}, {250, 270}},   {8, {270, 260, 340, 300}, {270, 260}},
        {12, {300, 260, 355, 340}, {300, 260}},  {15, {290, 280, 350, 340}, {290, 280}},
        {16, {300 - work.cx / 2, 300 - work.cy / 2, 300 + work.cx / 2, 300 + work.cy / 2},
         {300 - work.cx / 2, 300 - work.cy / 2}},
    };
    UseImageMode(32);
    for (const Case& c : cases) {
        CGameParticleStain* pStain = CGameParticleStain::Create(m_pArea, 300, 300, c.direction, 1, 0);
        ASSERT_NE(pStain, nullptr);
        EXPECT_EQ(pStain->m_drawRect.left, c.rect.left) << c.direction;
        EXPECT_EQ(pStain->m_drawRect.top, c.rect.top) << c.direction;
        EXPECT_EQ(pStain->m_drawRect.right, c.rect.right) << c.direction;
        EXPECT_EQ(pStain->m_drawRect.bottom, c.rect.bottom) << c.direction;
        EXPECT_EQ(pStain->m_originX, c.origin.x) << c.direction;
        EXPECT_EQ(pStain->m_originY, c.origin.y) << c.direction;
    }
    // Near the area's corner the rectangle stops at 0, the origin does not.
    CGameParticleStain* pCorner = CGameParticleStain::Create(m_pArea, 20, 10, 4, 1, 0);
    ASSERT_NE(pCorner, nullptr);
    EXPECT_EQ(pCorner->m_drawRect.left, 0);
    EXPECT_EQ(pCorner->m_drawRect.top, 0);
    EXPECT_EQ(pCorner->m_originX, -30);
    EXPECT_EQ(pCorner->m_originY, -20);
}

TEST_F(LesserParticlesTest, AStainDrawsPlusDotsThatShrinkToOnePixel)
{
    UseImageMode(32, {0, 0}, 320, 240);
    CGameParticleStain* pStain = CGameParticleStain::Create(m_pArea, 150, 120, 4, 1, 0);
    ASSERT_NE(pStain, nullptr);
    const CParticle dot = Dot(140, 120, 0x0000FF);
    pStain->AddParticle(dot);
    const std::vector<DWORD> blank = ScreenPixels();
    pStain->Render(m_pArea, m_mode.get(), 0);
    EXPECT_EQ(ScreenPixel(140, 120), dot.pixel32);
    EXPECT_EQ(ScreenPixel(141, 120), dot.pixel32);
    EXPECT_EQ(ScreenPixel(140, 121), dot.pixel32);
    // Shrunk to one pixel after holding and shrinking.
    for (int i = 0; i < 54; ++i)
        pStain->Update();
    ASSERT_EQ(pStain->m_dotSize, 1);
    UseImageMode(32, {0, 0}, 320, 240);
    ASSERT_EQ(ScreenPixels(), blank);
    pStain->Render(m_pArea, m_mode.get(), 0);
    EXPECT_EQ(ScreenPixel(140, 120), dot.pixel32);
    EXPECT_EQ(ScreenPixel(141, 120), blank[120 * 320 + 141]);
    EXPECT_EQ(ScreenPixel(140, 121), blank[121 * 320 + 140]);
}

TEST_F(LesserParticlesTest, AStainOrBoltTheRegistryRefusesIsGoneAndSaysSo)
{
    CGameObject& source = NewPlainObject({100, 100});
    CGameObject& target = NewPlainObject({200, 200});
    const auto kept = Registry().m_checkCounter;
    Registry().m_checkCounter = CGameObjectRegistry::kMaxCheck;
    // Nothing is left to leak: the sanitizer's leak check sees any.
    EXPECT_EQ(CGameParticleStain::Create(m_pArea, 150, 120, 4, 1, 0), nullptr);
    const int32_t duration = 5;
    EXPECT_FALSE((new CGameLightningBolt)->Launch(m_pArea, &source, &target, &duration, 0, 0));
    Registry().m_checkCounter = kept;
    EXPECT_EQ(SharesHeld(), 0);
}

// ---- The lightning bolt ------------------------------------------------------

TEST_F(LesserParticlesTest, ABoltStartsOffTheSourceTowardTheTargetAndEndsAfterItsDuration)
{
    CGameObject& source = NewPlainObject({400, 300});
    CGameObject& target = NewPlainObject({300, 360});
    const int32_t duration = 6;
    auto* pBolt = new CGameLightningBolt;
    ASSERT_TRUE(pBolt->Launch(m_pArea, &source, &target, &duration, 20, 0));
    const int32_t id = pBolt->m_id;
    EXPECT_EQ(pBolt->m_duration, 6);
    EXPECT_EQ(pBolt->m_startX, 385);
    EXPECT_EQ(pBolt->m_startY, 311);
    EXPECT_EQ(pBolt->m_targetX, 300);
    EXPECT_EQ(pBolt->m_pos.x, 300 - 385);
    EXPECT_EQ(pBolt->m_pos.y, 360 - 311);
    EXPECT_EQ(pBolt->m_height, 20);
    // Six updates count the duration down, the seventh ends it.
    for (int i = 0; i < 6; ++i) {
        pBolt->Update();
        ASSERT_TRUE(Registered(id));
    }
    EXPECT_EQ(pBolt->m_duration, 0);
    pBolt->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(LesserParticlesTest, ABoltWhoseTargetCannotBeReachedKeepsItsDelayAndIsNeverDrawn)
{
    UseImageMode(32, {0, 0}, 320, 240);
    CGameObject& source = NewPlainObject({60, 60});
    CGameObject& target = NewPlainObject({200, 160});
    const int32_t duration = 50;
    auto* pBolt = new CGameLightningBolt;
    ASSERT_TRUE(pBolt->Launch(m_pArea, &source, &target, &duration, 0, 0));

    // Shown at once, it draws (this proves the check below can see it).
    const std::vector<DWORD> blank = ScreenPixels();
    pBolt->Render(m_pArea, m_mode.get(), 0);
    EXPECT_NE(ScreenPixels(), blank);

    // Give the screen back its blank state.
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(m_mode->GetSurface(0)->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            std::memcpy(static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch, &blank[y * desc.dwWidth],
                        desc.dwWidth * 4);
        m_mode->GetSurface(0)->Unlock(nullptr);
    }
    ASSERT_EQ(ScreenPixels(), blank);

    // The target leaves the registry; a delay running out then finds nothing.
    CGameObject* pTaken = nullptr;
    const int32_t targetId = target.m_id;
    target.RemoveFromArea();
    ASSERT_EQ(Registry().Delete(targetId, CGameObjectRegistry::kGameThread, &pTaken, INFINITE),
              CGameObjectRegistry::kDone);
    delete pTaken;
    pBolt->m_delay = 2;
    for (int i = 0; i < 5; ++i) {
        pBolt->Update();
        EXPECT_EQ(pBolt->m_delay, 1);
        EXPECT_EQ(pBolt->m_duration, 50);
        pBolt->Render(m_pArea, m_mode.get(), 0);
    }
    EXPECT_EQ(ScreenPixels(), blank);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(LesserParticlesTest, ABoltTakesItsTargetsNewPointWhenItsDelayRunsOut)
{
    CGameObject& source = NewPlainObject({100, 100});
    CGameObject& target = NewPlainObject({200, 200});
    const int32_t duration = 3;
    auto* pBolt = new CGameLightningBolt;
    ASSERT_TRUE(pBolt->Launch(m_pArea, &source, &target, &duration, 0, 0));
    pBolt->m_delay = 2;
    target.m_pos = {250, 180};
    pBolt->Update();
    EXPECT_EQ(pBolt->m_targetX, 200);
    pBolt->Update();
    EXPECT_EQ(pBolt->m_delay, 0);
    EXPECT_EQ(pBolt->m_targetX, 250);
    EXPECT_EQ(pBolt->m_targetY, 180);
    EXPECT_EQ(pBolt->m_pos.x, 250 - 115);
    EXPECT_EQ(pBolt->m_pos.y, 180 - 111);
    EXPECT_EQ(pBolt->m_duration, 3);
    EXPECT_EQ(SharesHeld(), 0);
}

// ---- The ripple image --------------------------------------------------------

TEST_F(LesserParticlesTest, TheRippleSwingsByItsStepAndTurnsAtTen)
{
    using lesserparticles::Coded;
    Use16BitMode();
    const lesserparticles::Picture picture = Coded(4, 3);
    CBitmapImageRipple image(CResourceName("RIPPLE"));
    struct Case {
        int8_t step;
        int32_t low;
        int32_t high;
    };
    for (const Case& c : {Case{1, -10, 10}, Case{2, -10, 10}, Case{3, -12, 12}, Case{4, -12, 12}}) {
        lesserparticles::ResetRipple(0, c.step);
        std::vector<int32_t> seen = {0};
        for (int i = 0; i < 80; ++i) {
            lesserparticles::Copy(image, picture, 0);
            seen.push_back(CBitmapImageRipple::s_amplitude);
        }
        EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), c.low) << int(c.step);
        EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), c.high) << int(c.step);
        // 0, s, 2s, ... up to the turn.
        for (int k = 0; k * c.step < 10; ++k)
            EXPECT_EQ(seen[static_cast<size_t>(k)], k * c.step) << int(c.step);
    }
    // The first copy since start picks the step from rand.
    for (unsigned seed : {1u, 2u, 3u, 7u}) {
        lesserparticles::ResetRipple(0, 0);
        crt::srand(seed);
        const int expected = 1 + crt::rand() % 4;
        crt::srand(seed);
        lesserparticles::Copy(image, picture, 0);
        EXPECT_EQ(CBitmapImageRipple::s_step, expected);
        EXPECT_EQ(CBitmapImageRipple::s_amplitude, expected);
    }
}

TEST_F(LesserParticlesTest, ARippleCopyAtAmplitudeZeroEqualsTheBaseCopy)
{
    Use16BitMode();
    const lesserparticles::Picture picture = lesserparticles::Coded(7, 5);
    CBitmapImageRipple image(CResourceName("RIPPLE"));
    for (DWORD flags : {DWORD{0}, DWORD{ImageFlagGrey}, DWORD{ImageFlagTint | ImageFlagGrey}}) {
        lesserparticles::ResetRipple(0, 2, 123);
        const std::vector<uint16_t> base = lesserparticles::Copy(image, picture, flags, true);
        const std::vector<uint16_t> rippled = lesserparticles::Copy(image, picture, flags);
        EXPECT_EQ(rippled, base) << flags;
        EXPECT_NE(std::count(base.begin(), base.end(), uint16_t{0}), static_cast<long>(base.size()));
        // The phase moved on by one degree a pixel.
        EXPECT_EQ(CBitmapImageRipple::s_phase, (123 + 7 * 5) % 360);
    }
}

TEST_F(LesserParticlesTest, ARippledPixelShowsItsDisplacedPixelOrItsOwnNeverAForeignOne)
{
    Use16BitMode();
    const CDisplayMode& mode = *m_mode;
    ASSERT_NE(g_pSpellVisualMode, nullptr);
    // A width whose rows are padded, so a read past a row's end would show
    // the padding's colour.
    for (int32_t amplitude : {12, -12, 7}) {
        const lesserparticles::Picture picture = lesserparticles::Coded(22, 18);
        CBitmapImageRipple image(CResourceName("RIPPLE"));
        const int32_t phase0 = 350;
        lesserparticles::ResetRipple(amplitude, 1, phase0);
        const std::vector<uint16_t> out = lesserparticles::Copy(image, picture, 0);
        int displaced = 0, kept = 0;
        for (int i = 0; i < picture.h; ++i)
            for (int j = 0; j < picture.w; ++j) {
                // The first stored row is written to the bottom row.
                const uint16_t v = out[static_cast<size_t>(picture.h - 1 - i) * picture.w + j];
                const lesserparticles::Place shown = lesserparticles::Decode(mode, v);
                ASSERT_EQ(shown.blue, 0x80) << i << "," << j;
                const int phase = (phase0 + i * picture.w + j) % 360;
                const int dx = static_cast<int>(amplitude * g_pSpellVisualMode->m_cosineTable[phase]);
                const int dy = static_cast<int>(amplitude * g_pSpellVisualMode->m_scaledSineTable[phase]);
                const bool inside = j + dx >= 0 && j + dx < picture.w && i + dy >= 0 && i + dy < picture.h;
                if (inside) {
                    EXPECT_EQ(shown.row, i + dy) << i << "," << j;
                    EXPECT_EQ(shown.col, j + dx) << i << "," << j;
                    displaced += dx != 0 || dy != 0;
                } else {
                    EXPECT_EQ(shown.row, i) << i << "," << j;
                    EXPECT_EQ(shown.col, j) << i << "," << j;
                    ++kept;
                }
            }
        // Both kinds occur, so the check above means something.
        EXPECT_GT(displaced, 0) << amplitude;
        EXPECT_GT(kept, 0) << amplitude;
    }
}
