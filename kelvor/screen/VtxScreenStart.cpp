#include "screen/VtxScreenStart.h"

#include "app/CKelvorDravek.h"
#include "message/CGameMessageLayer.h"
#include "ui/DkUIControls.h"
#include "video/DkVideo.h"

CVtxScreenStart::CVtxScreenStart()
{
    SelectVideoMode(0);
}

CVtxScreenStart::~CVtxScreenStart() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
// The start menu's layout is loaded once, at start-up, and kept.
void CVtxScreenStart::OnStartup()
{
    CGameScreen::OnStartup();
    m_manager.fInit(this, CResourceName("START"));
}

void CVtxScreenStart::OnActivate()
{
    CGameScreen::OnActivate();
    m_manager.InvalidateAll();
}

// Until the start screen's own code is built its panels take the pointer
// and the left button, and drawing shows them.
void CVtxScreenStart::OnMouseMove(LONG x, LONG y)
{
    m_manager.OnMouseMove(x, y);
}

void CVtxScreenStart::OnLButtonDown(LONG x, LONG y)
{
    m_manager.OnLButtonDown(x, y);
}

void CVtxScreenStart::OnLButtonUp(LONG x, LONG y)
{
    m_manager.OnLButtonUp(x, y);
}

void CVtxScreenStart::Render()
{
    if (m_videoMode == nullptr)
        return;
    m_manager.Render();
    m_videoMode->Present();
}
void CVtxScreenStart::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenStart::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
SHORT CVtxScreenStart::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenStart::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenStart::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
DWORD* CVtxScreenStart::GetKeyRepeatBuffer() { return CGameScreen::GetKeyRepeatBuffer(); }
void CVtxScreenStart::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenStart::UpdateAsync() { CGameScreen::UpdateAsync(); }

// The screen's own controls, built by the control factory by label: each
// label builds its base kind from (panel, control record) until the
// screen's own control classes replace it.
CUIControl* CVtxScreenStart::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlShapedButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 2:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    default:
        return nullptr;
    }
}

// Least body until the start screen's menus are built: the page is kept
// (0 is the first menu page).
void CVtxScreenStart::SetMenuMode(int32_t nMode)
{
    m_menuMode = nMode;
}

// Least body until the screen's own code comes: it records the panel it
// would open, the version notice (4) after a version mismatch, else 2.
void CVtxScreenStart::ShowStartPanels()
{
    CGameMessageLayer* pLayer = g_pKelvorDravek != nullptr ? g_pKelvorDravek->GetMessageLayer() : nullptr;
    if (pLayer != nullptr && pLayer->m_bVersionMismatch == 1) {
        pLayer->m_bVersionMismatch = 0;
        m_shownPanel = 4;
    } else {
        m_shownPanel = 2;
    }
}
