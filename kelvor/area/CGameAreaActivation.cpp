// The area's activation, time of day and drawing.
#include "area/CGameArea.h"

#include "frame/Dravek.h"

namespace {

constexpr int32_t FogCellSize = 32;

} // namespace

// Places the sound listener at the view's centre when the party has explored
// the centre's fog cell, or any cell on the view's middle row or column;
// otherwise there is no listener in the area.
void CGameArea::UpdateListenPosition()
{
    const RECT& rect = viewport.viewRect;
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    const POINT c = {viewport.viewX + (width >> 1), viewport.viewY + (height >> 1)};
    auto explored = [this](int32_t x, int32_t y) {
        return (visibility.GetCell(x / FogCellSize, y / FogCellSize) & CVisibility::ExploredBit) != 0;
    };
    BOOL heard = explored(c.x, c.y);
    for (int32_t k = 0; !heard && k < width / FogCellSize; ++k)
        heard = explored(viewport.viewX + 16 + FogCellSize * k, c.y);
    for (int32_t k = 0; !heard && k < height / FogCellSize; ++k)
        heard = explored(c.x, viewport.viewY + 16 + FogCellSize * k);
    if (g_pDravek == nullptr)
        return;
    if (heard)
        g_pDravek->m_audioMixer.SetListenPosition(c.x, c.y, 0);
    else
        g_pDravek->m_audioMixer.SetListenPosition(-1, -1, 0);
}

// Least bodies until the area's activation is built: the view, the music and
// the ambient sounds of the area shown are started and stopped with it.
void CGameArea::OnActivate() {}

void CGameArea::OnDeactivate() {}
