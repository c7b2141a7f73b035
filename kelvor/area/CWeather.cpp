#include "area/CWeather.h"

// ---------------------------------------------------------------------------
// CWeatherRain, CWeatherSnow

CWeatherRain::~CWeatherRain()
{
    // Stands in until the particle sets are built: before then Init never
    // makes particles, so there are none to free.
}

CWeatherSnow::~CWeatherSnow()
{
    // Stands in until the particle sets are built: before then Init never
    // makes particles, so there are none to free.
}

// Least body until the weather is built: with no weather there is no rain
// sound to restart.
void CWeather::RefreshSounds(BOOL /*flag*/) {}

// Least body until the weather is built: there is no weather to end.
void CWeather::ResetWeather(CGameArea* /*pArea*/, uint32_t /*time*/) {}
