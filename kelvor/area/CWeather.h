// The game's one weather (a member of the world screen): rain or snow episodes
// that build up in three steps, hold a peak and fade in three steps, measured
// in game ticks, with a particle set per kind that the viewport draws.
#pragma once

#include "mfc/Afx.h"
#include "projectile/CParticle.h"
#include "win32/Win32.h"

#include <cstdint>

class CDisplayMode;
class CGameArea;

// A rain drop and a snow flake: plain particles; the weather uses their
// position and, for the flakes, their colour and drawing.
class CWeatherRaindrop : public CParticle {};
class CWeatherSnowflake : public CParticle {};

// The 250 rain drops of a rain episode, scattered over the view when it
// starts. Threads: Init and activeCount writes on the game tick without the
// lock (Init only on an empty set); Clear holds `lock`.
class CWeatherRain {
public:
    static constexpr int ParticleCount = 250;

    CWeatherRain() = default;
    ~CWeatherRain();
    CWeatherRain(const CWeatherRain&) = delete;
    CWeatherRain& operator=(const CWeatherRain&) = delete;

    void Init(POINT viewPosition, const RECT& viewRect);
    void Clear();

    CWeatherRaindrop* particles = nullptr;  // ParticleCount drops, owned; none while empty
    uint16_t activeCount = 0;               // active particles, from the first
    CCriticalSection lock;
};

// The 250 snow flakes of a snow episode. Threads: Draw runs on the main
// thread and Clear on the game tick, both under `lock`; Init and activeCount
// writes take no lock.
class CWeatherSnow {
public:
    static constexpr int ParticleCount = 250;

    CWeatherSnow() = default;
    ~CWeatherSnow();
    CWeatherSnow(const CWeatherSnow&) = delete;
    CWeatherSnow& operator=(const CWeatherSnow&) = delete;

    void Init(POINT viewPosition, const RECT& viewRect);
    void Clear();
    // Draws the active flakes into surface surfaceIndex; worldRect is the
    // world rectangle the view shows, colour 0x00BBGGRR.
    void Draw(CDisplayMode* pDisplayMode, int32_t surfaceIndex, const RECT& worldRect, COLORREF colour);

    CWeatherSnowflake* particles = nullptr; // ParticleCount flakes, owned; none while empty
    uint16_t activeCount = 0;
    CCriticalSection lock;
};

// Threads: the weather state changes only on the game tick (world screen
// update, script actions, console, message layer).
class CWeather {
public:
    // Kinds and intensity steps; step 12 is the peak.
    enum : uint16_t { KindNone = 0, KindRain = 1, KindSnow = 2 };
    static constexpr uint32_t StepLength = 150;
    static constexpr uint32_t ShortestPeak = 5400;
    static constexpr uint32_t PeakLimit = 6300;     // exclusive
    static constexpr uint32_t PeakCheckPeriod = 4500;
    static constexpr COLORREF ClearColour = 0xFFFFFF;

    CWeather() = default;
    CWeather(const CWeather&) = delete;
    CWeather& operator=(const CWeather&) = delete;

    void SetWeather(CGameArea* pArea, uint32_t time, uint16_t kind);
    void ResetWeather(CGameArea* pArea, uint32_t time);
    void Update();
    void ResynchronizeWeather();
    void SetStepFromTime(uint32_t now);
    void StopOnAreaLoad(CGameArea* pArea);
    void ReceiveWeather(CGameArea* pArea, uint16_t packedState);
    uint16_t GetPackedState();
    void SetPackedState(uint16_t packedState);
    uint8_t GetAmbientVolumePercent();
    void RefreshSounds(BOOL flag);

    uint16_t lightningLevel = 0;    // 0, 64, 128 or 192
    uint16_t weatherKind = KindNone;
    uint16_t intensityStep = 0;     // 0, 4, 8 or 12
    uint32_t endTime = 0;           // game time the episode ends
    uint32_t stepEndTime = 0;
    uint32_t peakDuration = 0;      // 5400 to 6299 ticks
    uint32_t lastUpdateTime = 0;
    COLORREF weatherColour = ClearColour;   // grey, 0xB4B4B4 at its darkest
    uint32_t stepElapsed = 0;       // ticks spent in the current step
    CWeatherSnow m_snowParticleSystem;
    CWeatherRain m_rainParticleSystem;
    uint8_t rising = 0;             // building up or at the peak

private:
    // 5400 plus up to 899 ticks; exactly 5400 in a network session.
    uint32_t DrawPeakDuration();
    // The active count of the running kind's particle set, null for none.
    uint16_t* ActiveCount();
    void Tick(uint16_t& count);
    void MaybeProlongPeak(CGameArea* pMaster, uint32_t now);
};
