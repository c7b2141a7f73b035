#include "screen/VtxScreenMovies.h"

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
