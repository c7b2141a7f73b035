// The world screen's pop-up services.
#include "screen/ZvVtxScreenWorld.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "game/CVtxGame.h"

// One drawing of the visible area into the whole play view, for the picture
// a save keeps; the view the player sees is put back afterwards.
void CZvVtxScreenWorld::RenderAreaSnapshot()
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    CGameArea* pArea = pGame != nullptr ? pGame->GetVisibleArea() : nullptr;
    if (pArea == nullptr)
        return;
    CVantorix& viewport = pArea->viewport;
    int32_t x = 0;
    int32_t y = 0;
    viewport.GetViewPosition(x, y);
    const RECT savedRect = viewport.viewRect;
    // The tiles are laid out again for each size of view.
    viewport.viewRect = RECT{0, 0, 1280, 727};
    viewport.forceRelayout = 1;
    pArea->Render(m_videoMode, 0);
    viewport.viewRect = savedRect;
    viewport.forceRelayout = 1;
    viewport.SetViewPosition(x, y, TRUE);
}
