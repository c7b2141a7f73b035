/*
 * Passes control from start-up to the start menu: the start-up hook loads the cursor pointers, and
 * activation switches screens. Both reach their objects through g_pKelvorDravek and do nothing
 * when one is null.
 */
#include "app/CMasterEngineScreen.h"

#include "video/DkVideo.h"
#include "ui/VtxCursor.h"
#include "menuscreens/VtxScreenStart.h"

CMasterEngineScreen::CMasterEngineScreen()
{
    SelectVideoMode(0);
}

CMasterEngineScreen::~CMasterEngineScreen() = default;

void CMasterEngineScreen::OnActivate()
{
    CKelvorDravek* app = g_pKelvorDravek;
    if (app == nullptr || app->m_pScreenStart == nullptr) {
        // No start screen was built: stay here rather than switch to nothing.
        return;
    }
    // The mode is set first, so the start screen already has it when the switch makes it current.
    app->m_pScreenStart->SetMenuMode(0);
    SelectScreen(app->m_pScreenStart);
}

void CMasterEngineScreen::OnDeactivate() {}

void CMasterEngineScreen::OnShutdown() {}

void CMasterEngineScreen::OnStartup()
{
    CKelvorDravek* app = g_pKelvorDravek;
    if (app != nullptr && app->m_pVtxCursor != nullptr) {
        app->m_pVtxCursor->LoadPointers();
    }
}

void CMasterEngineScreen::UpdateAsync() {}

void CMasterEngineScreen::Render()
{
    if (m_videoMode == nullptr) {
        return;
    }
    // The fill must precede the text, which it would otherwise wipe.
    m_videoMode->FillSurface(0, 0);
    m_videoMode->DrawText(0, "Revazi Daviva", 30, 30, 0xFFFFFF);
    m_videoMode->Present();
}
