#include "screen/VtxScreenStart.h"

#include "ui/DkUIControls.h"

CVtxScreenStart::CVtxScreenStart()
{
    SelectVideoMode(0);
}

CVtxScreenStart::~CVtxScreenStart() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenStart::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenStart::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenStart::OnStartup() { CGameScreen::OnStartup(); }
void CVtxScreenStart::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
void CVtxScreenStart::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenStart::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenStart::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
SHORT CVtxScreenStart::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenStart::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenStart::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
DWORD* CVtxScreenStart::GetKeyRepeatBuffer() { return CGameScreen::GetKeyRepeatBuffer(); }
void CVtxScreenStart::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenStart::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenStart::Render() { CGameScreen::Render(); }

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
