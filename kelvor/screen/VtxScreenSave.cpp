/*
 * Runs the save screen on the common game-screen behaviour and builds its buttons, scroller and
 * text entry from layout records. Start-up, shutdown, modifier keys, mouse input and drawing are
 * all passed to CGameScreen, which also holds whatever state they need. CreateLayoutControl
 * depends on none of that: the label alone selects the type, and the panel, record and available
 * size are handed on to MakeSized.
 */
#include "screen/VtxScreenSave.h"

#include "ui/DkUIControls.h"

CVtxScreenSave::CVtxScreenSave()
{
    SelectVideoMode(0);
}

CVtxScreenSave::~CVtxScreenSave() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenSave::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenSave::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenSave::OnShutdown() { CGameScreen::OnShutdown(); }
void CVtxScreenSave::OnStartup() { CGameScreen::OnStartup(); }
void CVtxScreenSave::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
// The setter and getter of each modifier key both go to the base class, so a value is read from
// the same place it was written. Overriding just one of a pair with a local field would make the
// two disagree.
BOOL CVtxScreenSave::GetCtrlKey() { return CGameScreen::GetCtrlKey(); }
void CVtxScreenSave::SetShiftKey(BOOL bDown) { CGameScreen::SetShiftKey(bDown); }
BOOL CVtxScreenSave::GetShiftKey() { return CGameScreen::GetShiftKey(); }
void CVtxScreenSave::SetToggleKey(BOOL bToggled) { CGameScreen::SetToggleKey(bToggled); }
BOOL CVtxScreenSave::GetToggleKey() { return CGameScreen::GetToggleKey(); }
void CVtxScreenSave::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenSave::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenSave::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenSave::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenSave::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenSave::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
// These three results belong together: the count gives the number of entries that may be read from
// the map. Change the source of one only along with the others.
SHORT CVtxScreenSave::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenSave::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenSave::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenSave::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenSave::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenSave::Render() { CGameScreen::Render(); }
void CVtxScreenSave::OnLeave() { CGameScreen::OnLeave(); }

// The screen's own controls, built by the control factory by label: each
// label builds its base kind from (panel, control record) until the
// screen's own control classes replace it.
CUIControl* CVtxScreenSave::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    // The label numbers are a contract with the layout data and have meaning for this screen only.
    // Label 2 is a scroller here, for example, while the options screen builds a slider for the
    // same number.
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 2:
        // A scroller needs no mouse-button mask, so only the panel and record follow the size.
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
        // TRUE is the text entry's own third constructor argument, not the flag that ends the
        // push-button calls; no mouse mask comes before it.
        return MakeSized<CUIControlTextEntry>(nAvailable, pPanel, pRecord, TRUE);
    case 8:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 9:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 10:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    default:
        // Label 10 is the last one known, so 11 gives null, as does 0 or a negative label.
        return nullptr;
    }
}
