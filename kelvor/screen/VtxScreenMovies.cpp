#include "screen/VtxScreenMovies.h"

#include "ui/DkUIControls.h"

CVtxScreenMovies::CVtxScreenMovies()
{
    SelectVideoMode(0);
}

CVtxScreenMovies::~CVtxScreenMovies() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenMovies::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenMovies::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenMovies::OnStartup() { CGameScreen::OnStartup(); }
void CVtxScreenMovies::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenMovies::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenMovies::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
SHORT CVtxScreenMovies::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenMovies::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenMovies::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenMovies::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenMovies::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenMovies::Render() { CGameScreen::Render(); }

// The screen's own controls, built by the control factory by label: each
// label builds its base kind from (panel, control record) until the
// screen's own control classes replace it.
CUIControl* CVtxScreenMovies::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlTextArea>(nAvailable, pPanel, pRecord, BYTE{1});
    case 2:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 3:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 4:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    default:
        return nullptr;
    }
}
