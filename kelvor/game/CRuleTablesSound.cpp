// Rule lookups: the reverb use of sound channels and the reverb presets.
#include "game/CRuleTables.h"

#include "sound/Reverb.h"

int32_t CRuleTables::GetChannelReverbFlag(int32_t channel)
{
    return CellInt(SNDCHANN, 1, channel);
}

float CRuleTables::GetChannelReverbMix(int32_t channel, int32_t preset)
{
    return static_cast<float>(CellReal(SNDCHANN, 2, channel) * CellReal(REVERB, 4, preset));
}

int32_t CRuleTables::GetReverbPreset(CReverbPreset& preset, int32_t presetNumber)
{
    const int32_t nRows = REVERB.GetHeight();
    // Without rows there is nothing to wrap into.
    if (nRows == 0)
        return 0;
    int32_t nRow = presetNumber % nRows;
    if (nRow < 0)
        nRow += nRows;
    preset.m_volume = static_cast<float>(CellReal(REVERB, 1, nRow));
    preset.m_decayTime = static_cast<float>(CellReal(REVERB, 2, nRow));
    preset.m_damping = static_cast<float>(CellReal(REVERB, 3, nRow));
    const CIdsSymbol* pSymbol = EAXENVIR.FindByName(REVERB.GetAt(0, nRow), TRUE);
    if (pSymbol != nullptr)
        preset.m_environment = static_cast<DWORD>(pSymbol->m_id);
    return nRow;
}
