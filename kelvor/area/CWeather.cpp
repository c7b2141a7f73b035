// The game's one weather: rain or snow episodes that build up in three
// steps, hold a peak, fade in three steps and stop, counted in game ticks
// against the master area; the packed state the saved game and the host
// hand on.
#include "area/CWeather.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"

#include "crt/Crt.h"

#include <cstring>

namespace {

// Equals Grey(180), the shade at which the first step's darkening from 255 ends, so the colour
// does not jump when step 4 begins.
constexpr COLORREF kDarkest = 0xB4B4B4;
constexpr int32_t kFullCount = 250;

CGameArea* MasterArea()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->m_masterArea : nullptr;
}

// Without a game object weather counts as allowed; only an option value of 0 forbids it.
BOOL WeatherAllowed()
{
    CVtxGame* pGame = Game();
    return pGame == nullptr || pGame->m_options.m_weather != 0;
}

BOOL InSession()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive();
}

BOOL IsSessionHost()
{
    return InSession() && g_pDravek->m_network.IsHost();
}

// The area header's 16-bit percentages (area file bytes 74 and 80).
uint16_t RainProbability(const CGameArea* pArea)
{
    // The low byte comes first. Indices into header run 8 below the area file's offsets, so index
    // 66 is file byte 74.
    return static_cast<uint16_t>(pArea->header[66] | (pArea->header[67] << 8));
}

uint16_t LightningProbability(const CGameArea* pArea)
{
    return static_cast<uint16_t>(pArea->header[72] | (pArea->header[73] << 8));
}

// The results already sit in bits 6-7, so the state word can take them by a plain OR. A
// probability of 40, for example, gives 128.
uint16_t LightningLevel(uint16_t probability)
{
    if (probability == 0)
        return 0;
    if (probability <= 32)
        return 64;
    if (probability <= 65)
        return 128;
    return 192;
}

// Level v in each of the three channels, modulo 256.
COLORREF Grey(int32_t v)
{
    const COLORREF c = static_cast<COLORREF>(v) & 0xFF;
    return c | (c << 8) | (c << 16);
}

// Does nothing outside a session or on a client, so callers need not check who they are.
void SendPackedState(uint16_t packedState)
{
    if (IsSessionHost() && g_pKelvorDravek != nullptr)
        g_pKelvorDravek->GetMessageLayer()->SendWeather(packedState);
}

} // namespace

uint32_t CWeather::DrawPeakDuration()
{
    // In a session the peak has a fixed length, as the packed state carries no duration. Otherwise
    // the length is random, from ShortestPeak up to but not including PeakLimit.
    return InSession() ? ShortestPeak : ShortestPeak + static_cast<uint32_t>(crt::rand()) % (PeakLimit - ShortestPeak);
}

// Points into the particle system of the current kind, so a write through it changes the number of
// active particles. Null for any other kind.
uint16_t* CWeather::ActiveCount()
{
    if (weatherKind == KindRain)
        return &m_rainParticleSystem.activeCount;
    if (weatherKind == KindSnow)
        return &m_snowParticleSystem.activeCount;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Starting and stopping

void CWeather::SetWeather(CGameArea* pArea, uint32_t time, uint16_t kind)
{
    // A client in a session does not start or stop weather here; its state comes through
    // ReceiveWeather.
    if (InSession() && !IsSessionHost())
        return;
    // This runs before the option check, so a request for KindNone stops the weather even when the
    // option is off. Running weather is also cleared before a new episode of the same kind.
    if (weatherKind != KindNone || kind == KindNone)
        ResetWeather(pArea, time);
    if (!WeatherAllowed())
        return;
    POINT viewPosition = {0, 0};
    if (pArea != nullptr) {
        int32_t x = 0, y = 0;
        pArea->viewport.GetViewPosition(x, y);
        viewPosition = {x, y};
    }
    const RECT defaultView = {0, 0, 1280, 727};
    if (kind == KindRain) {
        lightningLevel = pArea != nullptr ? LightningLevel(LightningProbability(pArea)) : 0;
        m_rainParticleSystem.Init(viewPosition, defaultView);
    } else if (kind == KindSnow) {
        m_snowParticleSystem.Init(viewPosition, defaultView);
    } else {
        return;
    }
    weatherKind = kind;
    intensityStep = 0;
    rising = 1;
    stepEndTime = time + StepLength;
    peakDuration = DrawPeakDuration();
    // Three steps to build up and three to fade surround the peak. SetStepFromTime relies on this
    // sum to work back to the start.
    endTime = time + peakDuration + 6 * StepLength;
    stepElapsed = 0;
    weatherColour = ClearColour;
    // The word is built from the fields, so it can be sent only once they are all set.
    SendPackedState(GetPackedState());
    if (pArea != nullptr)
        pArea->viewport.SetWeather(weatherColour, static_cast<int16_t>(weatherKind), intensityStep, 0);
    lastUpdateTime = time;
}

// Clears the particles of the running kind, which must happen while weatherKind still names it.
// With a null area the state is still cleared, but nothing is sent and lastUpdateTime stays. The
// rising flag is not touched, so the word of stopped weather may still have bit 8 set.
void CWeather::ResetWeather(CGameArea* pArea, uint32_t time)
{
    if (weatherKind == KindRain) {
        m_rainParticleSystem.Clear();
        weatherColour = ClearColour;
        weatherKind = KindNone;
        lightningLevel = 0;
    } else if (weatherKind == KindSnow) {
        m_snowParticleSystem.Clear();
        weatherColour = ClearColour;
        weatherKind = KindNone;
    }
    intensityStep = 0;
    if (pArea != nullptr) {
        lastUpdateTime = time;
        SendPackedState(GetPackedState());
    }
}

void CWeather::StopOnAreaLoad(CGameArea* pArea)
{
    if (weatherKind != KindNone && pArea != nullptr && pArea == MasterArea())
        ResetWeather(pArea, GameTime());
}

void CWeather::ReceiveWeather(CGameArea* pArea, uint16_t packedState)
{
    if (IsSessionHost())
        return;
    // Comes before the option check, so old weather goes even where new weather is not allowed.
    ResetWeather(pArea, GameTime());
    if (WeatherAllowed()) {
        SetPackedState(packedState);
        StopOnAreaLoad(pArea);
    }
}

// ---------------------------------------------------------------------------
// The tick

void CWeather::Update()
{
    // Also guards the dereference below: ActiveCount returns null for any kind but these two.
    if (weatherKind != KindRain && weatherKind != KindSnow)
        return;
    if (!WeatherAllowed()) {
        ResetWeather(VisibleArea(), GameTime());
        return;
    }
    Tick(*ActiveCount());
}

void CWeather::Tick(uint16_t& count)
{
    CGameArea* pMaster = MasterArea();
    const uint32_t now = GameTime();
    // Acts at most once per game tick, and makes sure the unsigned subtraction below cannot wrap.
    if (pMaster == nullptr || now <= lastUpdateTime)
        return;
    // Long past the end (a stalled timer, say): stop at once; the stopped
    // state has no steps left to run.
    if (now > endTime + 1) {
        ResetWeather(pMaster, now);
        return;
    }
    const uint32_t passed = now - lastUpdateTime;
    const bool stepOver = now >= stepEndTime;
    switch (intensityStep) {
    case 0:
        if (!stepOver) {
            // The colour is taken before the elapsed time is added. At 75 elapsed ticks, 75 * 75 /
            // 150 gives 37, so the level is 218 while rising and 217 while fading.
            weatherColour = rising ? Grey(255 - int32_t(stepElapsed) * 75 / 150)
                                   : Grey(180 + int32_t(stepElapsed) * 75 / 150);
            stepElapsed += passed;
        } else if (rising) {
            intensityStep = 4;
            weatherColour = kDarkest;
            // Counted from now, not from the planned end: a late tick moves the following steps
            // back, while endTime stays put.
            stepEndTime = now + StepLength;
            stepElapsed = 0;
        } else {
            ResetWeather(pMaster, now);
        }
        break;
    case 4:
        if (!stepOver) {
            stepElapsed += passed;
            // Runs from 0 to 50 while rising and back while fading; halfway, at 75 ticks, both
            // give 25.
            count = static_cast<uint16_t>(rising ? stepElapsed * 50 / 150 : 50 - stepElapsed * 50 / 150);
        } else {
            intensityStep = rising ? 8 : 0;
            stepEndTime = now + StepLength;
            stepElapsed = 0;
        }
        break;
    case 8:
        if (!stepOver) {
            stepElapsed += passed;
            // Continues from step 4's 50 up to 150, or back down; at 75 ticks both give 100.
            count = static_cast<uint16_t>(rising ? 50 + stepElapsed * 100 / 150 : 150 - stepElapsed * 100 / 150);
        } else if (rising) {
            intensityStep = 12;
            count = kFullCount;
            stepEndTime = now + peakDuration;
            stepElapsed = 0;
        } else {
            intensityStep = 4;
            count = 50;
            stepEndTime = now + StepLength;
            stepElapsed = 0;
        }
        break;
    case 12:
        if (!stepOver) {
            MaybeProlongPeak(pMaster, now);
        } else {
            // The only place in the tick where the weather turns to fading. The steps are then
            // walked back 8, 4, 0, with the count dropping from 250 to 150 at once.
            intensityStep = 8;
            rising = 0;
            count = 150;
            stepEndTime = now + StepLength;
            stepElapsed = 0;
        }
        break;
    default: break;
    }
    lastUpdateTime = now;
}

// At every whole game hour of the peak, outside a network session, the
// master area's rain probability may renew the peak.
void CWeather::MaybeProlongPeak(CGameArea* pMaster, uint32_t now)
{
    // Only a tick that lands exactly on a multiple of the period makes the check.
    if (now % PeakCheckPeriod != 0 || InSession())
        return;
    const uint16_t r = RainProbability(pMaster);
    // The draw is 0 to 99, so a probability of 30 renews the peak in about 30 of 100 checks, and
    // 100 or more always does.
    if (r == 0 || crt::rand() % 100 >= r)
        return;
    peakDuration = DrawPeakDuration();
    stepEndTime = now + peakDuration;
    // Only the three fading steps remain after the renewed peak.
    endTime = stepEndTime + 3 * StepLength;
}

// ---------------------------------------------------------------------------
// Time skips

void CWeather::ResynchronizeWeather()
{
    if (weatherKind == KindNone)
        return;
    const uint32_t now = GameTime();
    if (endTime < now) {
        ResetWeather(MasterArea(), now);
        return;
    }
    SetStepFromTime(now);
}

void CWeather::SetStepFromTime(uint32_t now)
{
    CGameArea* pMaster = MasterArea();
    // Time since the start, worked back from endTime. After a renewed peak the implied start
    // shifts too, so that t stands at three steps, the beginning of the peak, at the moment of
    // renewal.
    const uint32_t t = now - (endTime - 6 * StepLength - peakDuration);
    int32_t count = 0;
    stepEndTime = now + StepLength;
    stepElapsed = 0;
    if (t < 450 + peakDuration) {
        // Building up or at the peak: a new peak from here.
        rising = 1;
        intensityStep = t < 150 ? 0 : t < 300 ? 4 : t < 450 ? 8 : 12;
        // Must follow the comparisons with t, which need the old duration; the end times below use
        // the new one.
        peakDuration = DrawPeakDuration();
        weatherColour = intensityStep == 0 ? ClearColour : kDarkest;
        switch (intensityStep) {
        // The added time is what is left besides the peak: six steps of 150 from step 0, five from
        // step 4, four from step 8.
        case 0: endTime = now + peakDuration + 900; break;
        case 4: endTime = now + peakDuration + 750; break;
        case 8:
            endTime = now + peakDuration + 600;
            count = 50;
            break;
        default:
            stepEndTime = now + peakDuration;
            endTime = stepEndTime + 450;
            count = kFullCount;
            break;
        }
    } else if (t < 900 + peakDuration) {
        rising = 0;
        weatherColour = kDarkest;
        // With a peak of 1000, t = 1700 lies between 1600 and 1750: step 4 while fading, 300 ticks
        // left, 50 particles.
        if (t < 600 + peakDuration) {
            intensityStep = 8;
            endTime = now + 450;
            count = 150;
        } else if (t < 750 + peakDuration) {
            intensityStep = 4;
            endTime = now + 300;
            count = 50;
        } else {
            intensityStep = 0;
            endTime = stepEndTime;
        }
    } else {
        // Reached when now equals endTime, which the caller's check lets through.
        ResetWeather(pMaster, now);
        return;
    }
    if (uint16_t* pCount = ActiveCount())
        *pCount = static_cast<uint16_t>(count);
    if (pMaster != nullptr)
        pMaster->viewport.SetWeather(weatherColour, static_cast<int16_t>(weatherKind), intensityStep, 0);
    lastUpdateTime = now;
}

// ---------------------------------------------------------------------------
// State word and sounds

// The saved game's weather word: kind (bits 0-1), intensity step (bits 2-3),
// lightning level (bits 6-7) and the rising flag (bit 8).
uint16_t CWeather::GetPackedState()
{
    // The fields are combined without shifts because their values already occupy separate bits;
    // this is why the steps are numbered 0, 4, 8, 12. Step 8, lightning level 128 and rising give
    // 0x188 plus the kind.
    return static_cast<uint16_t>(weatherKind | intensityStep | lightningLevel | (rising ? 0x100 : 0));
}

// Splits the word back; times and particles are left alone.
void CWeather::SetPackedState(uint16_t packedState)
{
    lightningLevel = packedState & 0xC0;
    weatherKind = packedState & 0x3;
    intensityStep = packedState & 0xC;
    rising = (packedState & 0x100) != 0 ? 1 : 0;
}

uint8_t CWeather::GetAmbientVolumePercent()
{
    return 100;
}

// The weather plays no sound of its own: nothing to restart.
void CWeather::RefreshSounds(BOOL /*flag*/) {}
