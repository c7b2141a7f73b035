#include "screen/VtxScreenLoad.h"

#include "ui/DkUIControls.h"

CVtxScreenLoad::CVtxScreenLoad()
{
    SelectVideoMode(0);
}

CVtxScreenLoad::~CVtxScreenLoad() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenLoad::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenLoad::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenLoad::OnShutdown() { CGameScreen::OnShutdown(); }
void CVtxScreenLoad::OnStartup() { CGameScreen::OnStartup(); }
void CVtxScreenLoad::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenLoad::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenLoad::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenLoad::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenLoad::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenLoad::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
SHORT CVtxScreenLoad::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenLoad::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenLoad::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenLoad::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenLoad::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenLoad::Render() { CGameScreen::Render(); }
void CVtxScreenLoad::OnLeave() { CGameScreen::OnLeave(); }

// The screen's own controls, built by the control factory by label: each
// label builds its base kind from (panel, control record) until the
// screen's own control classes replace it.
CUIControl* CVtxScreenLoad::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 2:
        return MakeSized<CUIControlScroller>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 4:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 5:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 6:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 7:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    default:
        return nullptr;
    }
}

// Least body until the screen's own code is built: the entry mode is kept.
void CVtxScreenLoad::SetMode(int32_t nMode)
{
    m_entryMode = nMode;
}
