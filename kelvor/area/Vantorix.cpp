// The area viewport: view rectangle and position, coordinates, scrolling,
// ambient light, lightning and thunder, picture mode and the per-tick update.
#include "area/Vantorix.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "video/DkVideo.h"

#include "crt/Crt.h"

#include <algorithm>

namespace {

// Three thunder claps; one is picked at random for every strike.
const char* const kThunderSounds[3] = {"Amb_E13a", "Amb_E13b", "Amb_E13f"};

// Each tint keeps one channel per byte, lowest first: night is 100, 100 and 200, against 255 in
// every channel for NoLight.
constexpr COLORREF kNightLight = 0xC86464;
constexpr COLORREF kDawnLight = 0xFFC8B4;
constexpr COLORREF kDuskLight = 0xC8C8FF;
// Without this bit in areaTypeFlags, SetDay, SetNight and both twilight calls return early and
// leave dayNightLight as it was.
constexpr uint16_t kDayNightFlag = 0x400;

// Per channel a + ((b - a) * t >> 8).
COLORREF Lerp(COLORREF a, COLORREF b, int32_t t)
{
    COLORREF result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // Signed channels let the difference go negative when b is darker than a. With t below 256
        // a rising channel stops just short of b.
        const int32_t ca = (a >> shift) & 0xFF;
        const int32_t cb = (b >> shift) & 0xFF;
        result |= static_cast<COLORREF>((ca + (((cb - ca) * t) >> 8)) & 0xFF) << shift;
    }
    return result;
}

// Milliseconds since the last scroll step (the tick count may have wrapped);
// the step's time becomes the new last one.
uint32_t ScrollElapsed(uint32_t& lastTick)
{
    const uint32_t now = GetTickCount();
    const uint32_t dt = now < lastTick ? 0xFFFFFFFFu - lastTick + now : now - lastTick;
    // KeyScroll and ScrollTo share this timestamp, so time spent by one is not counted again by
    // the other.
    lastTick = now;
    return dt;
}

// dt x rate / 50, unsigned as the step arithmetic is.
int32_t ScrollStep(uint32_t dt, int32_t rate)
{
    // The rate is in accumulator units per 50 ms: speed 10 gives a rate of 100000, and 20 ms of it
    // gives 40000, or 4 pixels. The unsigned cast would turn a negative rate into a huge step, so
    // callers pass magnitudes.
    return static_cast<int32_t>(static_cast<uint32_t>(dt * static_cast<uint32_t>(rate)) / 50u);
}

} // namespace

CResourceName CVantorix::s_nightFallMovie;
CResourceName CVantorix::s_dayBreakMovie;

// ---------------------------------------------------------------------------
// Construction

CVantorix::CVantorix()
{
    // Starting from the current tick keeps the first scroll step from measuring its time from zero
    // and jumping.
    lastScrollTick = GetTickCount();
    if (CDisplayMode* pMode = CurrentDisplayMode())
        pMode->m_tintColor = globalLighting;
}

CVantorix::~CVantorix()
{
    if (mapLoaded)
        Unload();
    viewX = viewY = 0;
    renderX = renderY = 0;
}

// ---------------------------------------------------------------------------
// View and coordinates

BOOL CVantorix::SetViewRect(const RECT& rect)
{
    DK_ASSERT(mapLoaded);
    const RECT old = viewRect;
    viewRect = rect;
    // The view moves in the world by as much as its corner moves on the screen, so the laid-out
    // picture stays put: left going from 0 to 64 with renderX 1000 asks for x 1064. viewRect is
    // already the new one, because the clamping needs the new size.
    SetViewPosition(rect.left + renderX - old.left, rect.top + renderY - old.top, TRUE);
    forceRelayout = 1;
    return TRUE;
}

// Clamps the position to the world and publishes it under viewLock. Without resetScroll the
// accumulators keep their fraction of a pixel, except on an axis that hit a bound, where the
// accumulator is set to that bound so that no overshoot has to be scrolled back first.
BOOL CVantorix::SetViewPosition(int32_t x, int32_t y, BOOL resetScroll)
{
    // A world narrower or lower than the view keeps position 0 on that axis:
    // the upper bound is applied first, the lower one last.
    const int32_t maxX = worldWidth - (viewRect.right - viewRect.left);
    const int32_t maxY = worldHeight - (viewRect.bottom - viewRect.top);
    if (x > maxX) {
        x = maxX;
        scrollXFixed = x * ScrollScale;
    }
    if (x < 0) {
        x = 0;
        scrollXFixed = 0;
    }
    if (y > maxY) {
        y = maxY;
        scrollYFixed = y * ScrollScale;
    }
    if (y < 0) {
        y = 0;
        scrollYFixed = 0;
    }
    CSingleLock cLock(&viewLock, TRUE);
    viewX = x;
    viewY = y;
    if (resetScroll) {
        scrollXFixed = x * ScrollScale;
        scrollYFixed = y * ScrollScale;
    }
    // The next Update sees this flag and moves the listening position along with the view.
    viewMoved = 1;
    return TRUE;
}

void CVantorix::GetViewPosition(int32_t& x, int32_t& y)
{
    x = viewX;
    y = viewY;
}

RECT CVantorix::GetWorldViewRect() const
{
    return RECT{viewX, viewY, viewX + (viewRect.right - viewRect.left), viewY + (viewRect.bottom - viewRect.top)};
}

// Returns (-1, -1) for a point outside the view. SetViewPosition never lets the position go below
// 0, so that pair cannot be a point inside it. The right and bottom edges count as inside.
POINT CVantorix::ScreenToWorld(POINT screenPoint)
{
    if (screenPoint.x < viewRect.left || screenPoint.x > viewRect.right || screenPoint.y < viewRect.top ||
        screenPoint.y > viewRect.bottom)
        return {-1, -1};
    return {screenPoint.x - viewRect.left + viewX, screenPoint.y - viewRect.top + viewY};
}

// Uses the position the tiles were last laid out for, not viewX and viewY as ScreenToWorld does,
// so results match the drawn picture; between a move and the next layout the two conversions can
// differ.
POINT CVantorix::WorldToScreen(POINT worldPoint)
{
    const POINT s = {worldPoint.x - renderX + viewRect.left, worldPoint.y - renderY + viewRect.top};
    if (s.x < viewRect.left || s.x > viewRect.right || s.y < viewRect.top || s.y > viewRect.bottom)
        return {-1, -1};
    return s;
}

// ---------------------------------------------------------------------------
// Scrolling

BOOL CVantorix::KeyScroll(int32_t direction, BOOL fromKeyboard)
{
    CVtxGame* pGame = Game();
    int32_t speed = 0;
    if (pGame != nullptr)
        speed = fromKeyboard ? pGame->m_options.m_keyboardScrollSpeed : pGame->m_options.m_mouseScrollSpeed;
    // Eases pointer scrolling in as Update counts scrollEaseTicks down: at 15 the speed is 0, and
    // at 5 a speed of 30 becomes 20.
    if (scrollEaseTicks != 0 && !fromKeyboard)
        speed = (15 - scrollEaseTicks) * speed / 15;
    // The time is taken before the early return, so idle calls use it up and the next real scroll
    // does not start with a leap.
    const uint32_t dt = ScrollElapsed(lastScrollTick);
    if (dt == 0 || direction == 0 || direction == 9)
        return FALSE;
    // A manual scroll cancels any automatic one in progress.
    autoScrollTarget = {-1, -1};

    const int32_t full = speed * ScrollScale;
    const int32_t threeQuarter = speed * ScrollScale * 3 / 4;
    const int32_t half = speed * ScrollScale / 2;
    int32_t rateX = 0;
    int32_t rateY = 0;
    // Directions run clockwise from 1, up, to 8, up and left. Vertical and diagonal moves are
    // slower than horizontal ones: speed 20 gives 200000 sideways, 150000 up or down, and 150000
    // by 100000 diagonally.
    switch (direction) {
    case 1: rateY = -threeQuarter; break;
    case 2: rateX = threeQuarter; rateY = -half; break;
    case 3: rateX = full; break;
    case 4: rateX = threeQuarter; rateY = half; break;
    case 5: rateY = threeQuarter; break;
    case 6: rateX = -threeQuarter; rateY = half; break;
    case 7: rateX = -full; break;
    case 8: rateX = -threeQuarter; rateY = -half; break;
    default: DK_ASSERT(FALSE); break;
    }
    // Each rate moves by its magnitude, then takes its sign.
    scrollXFixed += rateX < 0 ? -ScrollStep(dt, -rateX) : ScrollStep(dt, rateX);
    scrollYFixed += rateY < 0 ? -ScrollStep(dt, -rateY) : ScrollStep(dt, rateY);
    // FALSE keeps the remainder for later steps: an accumulator of 123456 shows pixel 12 and
    // carries 3456 on. Slow scrolling on short frames would otherwise stall.
    SetViewPosition(scrollXFixed / ScrollScale, scrollYFixed / ScrollScale, FALSE);
    return TRUE;
}

void CVantorix::ScrollTo(int32_t x, int32_t y, int16_t speed)
{
    // The target (another machine's, too) is held to the positions the view
    // can take, as SetViewPosition holds it, before it is scaled: far
    // outside the world, x * 10000 would wrap and turn the scroll around.
    x = std::max(std::min(x, worldWidth - (viewRect.right - viewRect.left)), 0);
    y = std::max(std::min(y, worldHeight - (viewRect.bottom - viewRect.top)), 0);
    // Distances are measured from the accumulators, so fractions of a pixel count. With at most
    // 512 tiles of 64 pixels, a scaled target stays within 327680000 and fits 32 bits.
    const int32_t dx = x * ScrollScale - scrollXFixed;
    const int32_t dy = y * ScrollScale - scrollYFixed;
    const uint32_t dt = ScrollElapsed(lastScrollTick);
    const int32_t stepX = ScrollStep(dt, speed * ScrollScale);
    const int32_t stepY = ScrollStep(dt, speed * ScrollScale * 3 / 4);
    const int32_t diagonalX = ScrollStep(dt, speed * ScrollScale * 3 / 4);
    const int32_t diagonalY = ScrollStep(dt, speed * ScrollScale / 2);
    if (speed == 0) {
        SetViewPosition(x, y, TRUE);    // the target stays: the view is pinned to it
        return;
    }
    // Within one step on both axes the view lands exactly on the target and the target is cleared;
    // stepping on would overshoot and swing back.
    if (-stepX <= dx && dx <= stepX && -stepY <= dy && dy <= stepY) {
        scrollXFixed = x * ScrollScale;
        scrollYFixed = y * ScrollScale;
        SetViewPosition(x, y, FALSE);
        autoScrollTarget = {-1, -1};
        return;
    }
    const BOOL xArrived = -stepX <= dx && dx <= stepX;
    const BOOL yLevel = -stepY <= dy && dy <= 6;
    if (xArrived && dy > 0) {
        scrollYFixed += stepY;
        scrollXFixed = x * ScrollScale;
    } else if (xArrived && dy < 0) {
        scrollYFixed -= stepY;
        scrollXFixed = x * ScrollScale;
    } else if (dx > 0 && yLevel) {
        scrollXFixed += stepX;
        scrollYFixed = y * ScrollScale;
    } else if (dx < 0 && yLevel) {
        scrollXFixed -= stepX;
        scrollYFixed = y * ScrollScale;
    } else if (dx != 0 && dy != 0) {
        // With both axes still far off, the view moves diagonally at fixed rates, not straight at
        // the target; once one axis arrives, the branches above finish the other.
        scrollXFixed += dx > 0 ? diagonalX : -diagonalX;
        scrollYFixed += dy > 0 ? diagonalY : -diagonalY;
    }
    SetViewPosition(scrollXFixed / ScrollScale, scrollYFixed / ScrollScale, FALSE);
}

// ---------------------------------------------------------------------------
// Light

COLORREF CVantorix::GetGlobalLighting()
{
    // NoLight doubles as the mark for no override, so full light cannot be forced through this
    // field.
    if (lightingOverride != NoLight)
        return lightingOverride;
    COLORREF result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // Takes the darker of weather and time of day in each channel, then adds the flash, capped
        // at 255: weather 180, night 100 and flash 50 give 150.
        const uint32_t cap = std::min((weatherLight >> shift) & 0xFF, (dayNightLight >> shift) & 0xFF);
        const uint32_t sum = cap + ((flashLight >> shift) & 0xFF);
        result |= (sum > 254 ? 255u : sum) << shift;
    }
    return result;
}

void CVantorix::ApplyGlobalLighting()
{
    // The result is cached in globalLighting, so a change to any of the light fields has no effect
    // on the tint until this runs again.
    globalLighting = GetGlobalLighting();
    if (CDisplayMode* pMode = CurrentDisplayMode())
        pMode->m_tintColor = globalLighting;
}

void CVantorix::SetDay()
{
    if (!(areaTypeFlags & kDayNightFlag))
        return;
    dayNightState = 1;
    dayNightBlend = 255;
    dayNightLight = NoLight;
}

void CVantorix::SetNight()
{
    if (!(areaTypeFlags & kDayNightFlag))
        return;
    dayNightState = 2;
    dayNightBlend = 0;
    dayNightLight = kNightLight;
}

// Dawn and dusk: from night to the twilight colour over the first half of
// the level, from there to full light over the second.
void CVantorix::SetTwilightLight(uint8_t level, COLORREF twilight)
{
    if (!(areaTypeFlags & kDayNightFlag))
        return;
    // Level 0 is night and 255 nearly full light for dawn and dusk alike, so a dusk has to count
    // the level down. At dawn level 64, t is 128 and the channels, lowest first, are 140, 150 and
    // 227. dayNightState is left alone; SetDay and SetNight change it.
    dayNightLight =
        level >= 128 ? Lerp(twilight, NoLight, 2 * level - 256) : Lerp(kNightLight, twilight, 2 * level);
    dayNightBlend = level;
}

void CVantorix::SetDawnLight(uint8_t level)
{
    SetTwilightLight(level, kDawnLight);
}

void CVantorix::SetDuskLight(uint8_t level)
{
    SetTwilightLight(level, kDuskLight);
}

void CVantorix::OnDawn() {}

void CVantorix::OnDusk() {}

// ---------------------------------------------------------------------------
// Weather and lightning

void CVantorix::SetWeather(COLORREF weatherColour, int16_t kind, int32_t level, int32_t strength)
{
    // The light is taken over for every kind, even one the switch does not handle.
    weatherLight = weatherColour;
    switch (kind) {
    case 0:
        lightningFrequency = 0;
        ticksToStrike = -1;
        thunderLevel = level;
        break;
    case 1:
        if (strength == 0) {
            // The flash is not cut here: flashEnding makes the next running Update put it out and
            // reset the countdown.
            lightningFrequency = 0;
            flashEnding = 1;
        } else {
            lightningFrequency = strength;
            // A countdown of 0 makes the next running Update strike at once; later waits are drawn
            // at random there.
            ticksToStrike = 0;
        }
        thunderLevel = level;
        break;
    case 2:
        drawSnow = level;
        break;
    default:
        break;
    }
}

// Shows a bolt for 30 running ticks and forces a strike on the next one, whatever
// lightningFrequency is.
void CVantorix::StartLightning(int32_t x, int32_t y)
{
    strikePending = 1;
    boltVisible = 1;
    boltPoint = {x, y};
    boltTicks = 30;
}

// One strike: a flash of random strength and a thunder clap whose volume
// follows the thunder level.
void CVantorix::Strike()
{
    strikePending = 0;
    const int32_t v = GetRandomInRange(155, 0);
    // The same value in all three channels makes the flash grey, so it brightens without tinting.
    flashLight = static_cast<COLORREF>(v | (v << 8) | (v << 16));
    thunderSound.SetResRef(CResourceName(kThunderSounds[rand() % 3]));
    thunderSound.SetChannel(1, nullptr);
    // Volumes run from 40 to 49 at level 0 up to 90 to 99 at level 12; another level keeps the
    // volume last set.
    switch (thunderLevel) {
    case 0: thunderSound.SetVolume(40 + rand() % 10); break;
    case 4: thunderSound.SetVolume(50 + rand() % 10); break;
    case 8: thunderSound.SetVolume(80 + rand() % 10); break;
    case 12: thunderSound.SetVolume(90 + rand() % 10); break;
    default: break;
    }
    thunderSound.Play(FALSE);
    flashTicks = GetRandomInRange(15, 0) + 1;
}

// Picture expiry, scroll easing and the listening position go on while the game clock is stopped;
// bolts, flashes and strikes wait for it to run.
void CVantorix::Update()
{
    if (pictureMode && pictureEndTick != 0xFFFFFFFF && pictureEndTick < GetTickCount())
        ClearPicture();
    if (scrollEaseTicks > 0)
        --scrollEaseTicks;
    if (viewMoved) {
        viewMoved = 0;
        if (area != nullptr)
            area->UpdateListenPosition();
    }
    CVtxGame* pGame = Game();
    if (pGame == nullptr || !pGame->m_clock.m_running)
        return;

    // Counted down before Strike can set it, so a new flash loses no tick on the tick it starts.
    if (flashTicks > 0 && --flashTicks <= 0) {
        flashTicks = 0;
        flashEnding = 1;
        ticksToStrike = -1;
    }
    // -1 means no bolt is timed.
    if (boltTicks >= 0 && --boltTicks <= 0) {
        boltTicks = -1;
        boltVisible = 0;
    }
    // -1 means no wait has been drawn. With frequency 0 it stays -1 and no strike comes by itself;
    // higher frequencies draw shorter waits.
    if (ticksToStrike == -1) {
        switch (lightningFrequency) {
        case 64: ticksToStrike = GetRandomInRange(1000, 0) + 150; break;
        case 128: ticksToStrike = GetRandomInRange(700, 0) + 100; break;
        case 192: ticksToStrike = GetRandomInRange(200, 0) + 45; break;
        default: break;
        }
    } else if (--ticksToStrike <= 0) {
        ticksToStrike = -1;
        strikePending = 1;
    }
    if (strikePending)
        Strike();
    // Resetting the countdown discards a wait drawn during the flash, so the next wait starts
    // after the flash has ended.
    if (flashEnding) {
        flashEnding = 0;
        flashLight = 0;
        ticksToStrike = -1;
    }
}

// ---------------------------------------------------------------------------
// Picture mode

void CVantorix::ShowPicture(const CResourceName& name, DWORD textRef, int32_t duration)
{
    // A new name gives up the old bitmap; a known one is requested once for
    // the image.
    if (!(name == pictureImage.GetResRef()))
        pictureImage.SetResRef(name);
    if (CResource* pResource = pictureImage.GetResource())
        pResource->Request();
    // Counts the requests to give back: showing the same image twice from a cleared state leaves
    // 2, and ClearPicture cancels twice.
    ++pictureDemands;
    pictureText = static_cast<int32_t>(textRef);
    // A duration is in milliseconds of system time, so it also runs out while the game is paused;
    // -1 keeps the picture until ClearPicture.
    pictureEndTick = duration == -1 ? 0xFFFFFFFFu : GetTickCount() + static_cast<uint32_t>(duration);
    pictureMode = 1;
}

void CVantorix::ClearPicture()
{
    pictureMode = 0;
    pictureEndTick = 0xFFFFFFFF;
    if (CResource* pResource = pictureImage.GetResource())
        for (uint16_t i = 0; i < pictureDemands; ++i)
            pResource->CancelRequest();
    pictureDemands = 0;
}
