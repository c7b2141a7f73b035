#include "screen/VtxScreenWorldMap.h"

#include "frame/Dravek.h"
#include "ui/DkUIControls.h"

CVtxScreenWorldMap::CVtxScreenWorldMap()
{
    SelectVideoMode(0);
}

CVtxScreenWorldMap::~CVtxScreenWorldMap() = default;

void CVtxScreenWorldMap::ResetChatCount()
{
    ++m_nChatResets;
}

void CVtxScreenWorldMap::TakeOverTravel()
{
    m_travelTakenOver = TRUE;
    if (g_pDravek != nullptr)
        m_travelPlayerId = g_pDravek->m_network.GetHostPlayerId();
    m_manager.InvalidateAll();
}

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenWorldMap::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenWorldMap::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenWorldMap::OnGameStart() { CGameScreen::OnGameStart(); }
void CVtxScreenWorldMap::OnGameEnd() { CGameScreen::OnGameEnd(); }
void CVtxScreenWorldMap::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
BOOL CVtxScreenWorldMap::GetCtrlKey() { return CGameScreen::GetCtrlKey(); }
void CVtxScreenWorldMap::SetShiftKey(BOOL bDown) { CGameScreen::SetShiftKey(bDown); }
BOOL CVtxScreenWorldMap::GetShiftKey() { return CGameScreen::GetShiftKey(); }
void CVtxScreenWorldMap::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenWorldMap::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenWorldMap::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenWorldMap::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenWorldMap::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenWorldMap::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
SHORT CVtxScreenWorldMap::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenWorldMap::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenWorldMap::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenWorldMap::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenWorldMap::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenWorldMap::Render() { CGameScreen::Render(); }

// The screen's own controls, built by the control factory by label: each
// label builds its base kind from (panel, control record) until the
// screen's own control classes replace it.
CUIControl* CVtxScreenWorldMap::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 2:
        return MakeSized<CUIControlRepeatButtonIdle>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 4:
        return MakeSized<CUIControlTextEntry>(nAvailable, pPanel, pRecord, TRUE);
    default:
        return nullptr;
    }
}
