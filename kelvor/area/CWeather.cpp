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
