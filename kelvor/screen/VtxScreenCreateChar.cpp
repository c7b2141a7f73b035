/*
 * Defines the character creation screen in two halves. Life cycle, input, key and drawing calls go
 * straight to CGameScreen with their arguments and results unchanged. The creation calls for
 * pop-ups, panels and the character itself do nothing, so they may come in any order. The shift
 * and toggle queries read the screen's flag fields directly.
 */
#include "screen/VtxScreenCreateChar.h"

#include "ui/DkUIControls.h"

CVtxScreenCreateChar::CVtxScreenCreateChar()
{
    // Selects mode 0 on construction, as the connection and inventory screens do, so the screen
    // has a mode before its first activation.
    SelectVideoMode(0);
}

// Adds no clean-up of its own; members and base classes are destroyed in the usual C++ order.
CVtxScreenCreateChar::~CVtxScreenCreateChar() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenCreateChar::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenCreateChar::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenCreateChar::OnShutdown() { CGameScreen::OnShutdown(); }
void CVtxScreenCreateChar::OnGameStart() { CGameScreen::OnGameStart(); }
// The flag is handed to CGameScreen and not stored here, so any record of it is the base class's
// affair.
void CVtxScreenCreateChar::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
void CVtxScreenCreateChar::SetShiftKey(BOOL bDown) { CGameScreen::SetShiftKey(bDown); }
void CVtxScreenCreateChar::SetToggleKey(BOOL bToggled) { CGameScreen::SetToggleKey(bToggled); }
void CVtxScreenCreateChar::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenCreateChar::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenCreateChar::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenCreateChar::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenCreateChar::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenCreateChar::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
// Count, map and buffer all come from CGameScreen; override them together, or the count may no
// longer match the map it describes.
SHORT CVtxScreenCreateChar::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenCreateChar::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenCreateChar::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenCreateChar::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenCreateChar::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenCreateChar::Render() { CGameScreen::Render(); }
void CVtxScreenCreateChar::OnLeave() { CGameScreen::OnLeave(); }

// Least body until the generation screen is built: it will prepare a new
// character from "CHARBASE" for the slot.
void CVtxScreenCreateChar::StartCharacterCreation(int32_t /*nSlot*/, int32_t /*nMode*/) {}

// Returns the field itself, without going through CGameScreen as SetShiftKey does.
BOOL CVtxScreenCreateChar::GetShiftKey() { return m_shiftKey; }
BOOL CVtxScreenCreateChar::GetToggleKey() { return m_toggleKey; }
void CVtxScreenCreateChar::ShowHelpText(DWORD, DWORD, int32_t, int32_t) {}
void CVtxScreenCreateChar::SetControlHelpShown() {}
void CVtxScreenCreateChar::RefreshValues(uint32_t, CGameSprite*) {}
void CVtxScreenCreateChar::OpenPopup(uint32_t) {}
// The creature pointer is not used, so null does no harm here.
void CVtxScreenCreateChar::ClosePopup(CGameSprite*) {}
void CVtxScreenCreateChar::CancelPopup() {}
// Null even after OpenPopup, which records no panel.
CUILayoutPanel* CVtxScreenCreateChar::GetTopPopup() { return nullptr; }
void CVtxScreenCreateChar::SetMainPanelActive(BOOL) {}
void CVtxScreenCreateChar::ShowPanel(CUILayoutPanel*, BOOL) {}
void CVtxScreenCreateChar::SetPanelActive(CUILayoutPanel*, BOOL) {}
void CVtxScreenCreateChar::FillPopup(CUILayoutPanel*, CGameSprite*) {}
void CVtxScreenCreateChar::SetPopupButtonEnabled(int32_t, BOOL) {}
void CVtxScreenCreateChar::OnAcceptClick(LONG, LONG) {}
void CVtxScreenCreateChar::OnCancelClick(LONG, LONG) {}
// Does not call AbandonCharacter, EndCreation or DeleteCharacter; none of these four triggers
// another.
void CVtxScreenCreateChar::CancelCreation() {}
void CVtxScreenCreateChar::AbandonCharacter() {}
void CVtxScreenCreateChar::EndCreation() {}
void CVtxScreenCreateChar::DeleteCharacter() {}
void CVtxScreenCreateChar::RestoreAbilities() {}
