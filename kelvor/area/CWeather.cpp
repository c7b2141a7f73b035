#include "area/CWeather.h"

// Least body until the weather is built: with no weather there is no rain
// sound to restart.
void CWeather::RefreshSounds(BOOL /*flag*/) {}

// Least body until the weather is built: there is no weather to end.
void CWeather::ResetWeather(CGameArea* /*pArea*/, uint32_t /*time*/) {}

// The saved game's weather word: kind (bits 0-1), intensity step (bits 2-3),
// lightning level (bits 6-7) and the rising flag (bit 8).
uint16_t CWeather::GetPackedState()
{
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
