/*
 * Connects the options screen to the common game-screen behaviour and chooses the control type for
 * each label in its layout. Events, key tables, updates and drawing pass straight to CGameScreen
 * with their arguments and results unchanged. Layout building takes a separate path:
 * CreateLayoutControl receives a label, a panel and a raw record, and hands back a new control or
 * null.
 */
#include "screen/VtxScreenOptions.h"

#include "ui/DkUIControls.h"

CVtxScreenOptions::CVtxScreenOptions()
{
    SelectVideoMode(0);
}

CVtxScreenOptions::~CVtxScreenOptions() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenOptions::OnActivate() { CGameScreen::OnActivate(); }
// The CGameScreen:: qualifier is needed in each of these forwards: a plain OnDeactivate() would
// pick this same override and recurse without end.
void CVtxScreenOptions::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenOptions::OnGameStart() { CGameScreen::OnGameStart(); }
void CVtxScreenOptions::OnGameEnd() { CGameScreen::OnGameEnd(); }
void CVtxScreenOptions::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
void CVtxScreenOptions::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenOptions::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenOptions::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenOptions::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenOptions::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenOptions::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
// The key count, key map and both key buffers all come from the base class and so describe one set
// of keys. Replace them together, since a count that is larger than the map would send a reader
// past its end.
SHORT CVtxScreenOptions::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenOptions::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenOptions::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
DWORD* CVtxScreenOptions::GetKeyRepeatBuffer() { return CGameScreen::GetKeyRepeatBuffer(); }
void CVtxScreenOptions::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenOptions::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenOptions::Render() { CGameScreen::Render(); }
void CVtxScreenOptions::OnLeave() { CGameScreen::OnLeave(); }

// The screen's own controls, built by the control factory by label: each
// label builds its base kind from (panel, control record) until the
// screen's own control classes replace it.
CUIControl* CVtxScreenOptions::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 2:
        // The slider is built from the panel and record alone; it takes neither the mouse-button
        // mask nor the flag that the button types need. Label 2 therefore gives a slider, while
        // label 3 gives a toggle button limited to MouseLeft.
        return MakeSized<CUIControlValueSlider>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlToggleButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 4:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 5:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 6:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 7:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    default:
        // Labels outside 1 to 7, such as 0 or 8, build nothing, so the caller must accept null.
        return nullptr;
    }
}
