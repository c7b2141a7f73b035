// The raising visual. Least body: the launch is recorded, then the visual is
// placed on the target's point as any spell visual (deleted when it cannot
// be).
#include "visual/SpellVisualSequences.h"

std::vector<CSpellVisualLaunch>& SpellVisualLaunches()
{
    static std::vector<CSpellVisualLaunch> launches;
    return launches;
}

CSpellVisualBless::CSpellVisualBless(const CResourceName& cell) : CSpellVisualCell(cell, 0, 0x40, 0, 0, 1) {}

bool CSpellVisualBless::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t height, int16_t extra)
{
    SpellVisualLaunches().push_back({m_cell, 0, 0, area, sourceId, targetId, {x, y}, height, extra});
    return CSpellVisualCell::Fire(area, sourceId, targetId, x, y, height, extra);
}
