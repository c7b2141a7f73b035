// The weather's particle sets: 250 rain drops or snow flakes scattered over
// the part of the world the view shows when an episode starts, and the
// drawing of the snow flakes.
#include "area/CWeather.h"

#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "video/DkVideo.h"

#include "crt/Crt.h"

#include <new>

namespace {

// Places every particle: d pixels above the ground (0 to 99), its ground y
// in the box's height x 4/3 below the box top's ground line shifted by d,
// its x across the box.
template <class TParticle>
TParticle* ScatterParticles(POINT viewPosition, const RECT& viewRect, int count)
{
    TParticle* particles = new (std::nothrow) TParticle[count];
    if (particles == nullptr)
        return nullptr;
    const int32_t w = viewRect.right - viewRect.left;
    const int32_t h = viewRect.bottom - viewRect.top;
    const int32_t groundHeight = h * 4 / 3;
    for (int i = 0; i < count; ++i) {
        const int32_t d = crt::rand() % 100;
        const int32_t second = crt::rand();
        const int32_t y = viewPosition.y * 4 / 3 + d + (groundHeight > 0 ? second % groundHeight : 0);
        const int32_t third = crt::rand();
        const int32_t x = viewPosition.x + (w > 0 ? third % w : 0);
        particles[i].SetPosition(x * CParticle::FixedOne, y * CParticle::FixedOne, d * CParticle::FixedOne);
    }
    return particles;
}

// Each channel x 230 / 256: the flakes are a little darker than the light.
COLORREF FlakeColour(COLORREF colour)
{
    COLORREF result = 0;
    for (int shift = 0; shift < 24; shift += 8)
        result |= ((((colour >> shift) & 0xFF) * 230) >> 8) << shift;
    return result;
}

// The visible area's view rectangle, the part of the surface the flakes go
// into; the whole default view without one.
RECT VisibleViewRect()
{
    CGameArea* pArea = VisibleArea();
    if (pArea != nullptr)
        return pArea->viewport.viewRect;
    return {0, 0, 1280, 727};
}

} // namespace

// ---------------------------------------------------------------------------
// CWeatherRain

CWeatherRain::~CWeatherRain()
{
    delete[] particles;
}

void CWeatherRain::Init(POINT viewPosition, const RECT& viewRect)
{
    particles = ScatterParticles<CWeatherRaindrop>(viewPosition, viewRect, ParticleCount);
}

void CWeatherRain::Clear()
{
    CSingleLock guard(&lock, TRUE);
    delete[] particles;
    particles = nullptr;
    activeCount = 0;
}

// ---------------------------------------------------------------------------
// CWeatherSnow

CWeatherSnow::~CWeatherSnow()
{
    delete[] particles;
}

void CWeatherSnow::Init(POINT viewPosition, const RECT& viewRect)
{
    particles = ScatterParticles<CWeatherSnowflake>(viewPosition, viewRect, ParticleCount);
}

void CWeatherSnow::Clear()
{
    CSingleLock guard(&lock, TRUE);
    delete[] particles;
    particles = nullptr;
    activeCount = 0;
}

void CWeatherSnow::Draw(CDisplayMode* pDisplayMode, int32_t surfaceIndex, const RECT& worldRect, COLORREF colour)
{
    CSingleLock guard(&lock, TRUE);
    if (particles == nullptr || pDisplayMode == nullptr) {
        guard.Unlock();
        return;
    }
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    RECT screen = VisibleViewRect();
    if (pDisplayMode->LockSurface(surfaceIndex, &desc, &screen)) {
        DK_ASSERT(desc.lpSurface != nullptr);
        const COLORREF flake = FlakeColour(colour);
        for (uint16_t i = 0; i < activeCount && i < ParticleCount; ++i) {
            particles[i].SetColor(flake);
            particles[i].Render(desc.lpSurface, desc.lPitch, worldRect, CParticle::ModePoint, 5);
        }
        guard.Unlock();
        pDisplayMode->UnlockSurface(surfaceIndex, desc.lpSurface);
    }
    guard.Unlock();
}
