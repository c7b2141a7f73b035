/*
 * Runs the wizard spell screen on plain game-screen behaviour and builds its controls.
 * Construction selects video mode 0; after that, input, key-map, update and drawing calls pass
 * straight to CGameScreen with their arguments and results unchanged. Layout labels are served
 * separately by a static factory that needs no screen object.
 */
#include "screen/VtxScreenWizSpell.h"

#include "ui/DkUIControls.h"

CVtxScreenWizSpell::CVtxScreenWizSpell()
{
    SelectVideoMode(0);
}

CVtxScreenWizSpell::~CVtxScreenWizSpell() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenWizSpell::OnActivate() { CGameScreen::OnActivate(); }
// The CGameScreen qualifier is essential here and in the other forwarders: an unqualified call
// would dispatch to this override again and recurse without end.
void CVtxScreenWizSpell::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenWizSpell::OnGameStart() { CGameScreen::OnGameStart(); }
void CVtxScreenWizSpell::OnGameEnd() { CGameScreen::OnGameEnd(); }
void CVtxScreenWizSpell::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
void CVtxScreenWizSpell::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenWizSpell::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenWizSpell::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenWizSpell::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenWizSpell::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenWizSpell::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
// The count and the array from GetKeyMap both come from the base and so describe the same map.
// Replace the two together, or a reader may run past the array.
SHORT CVtxScreenWizSpell::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenWizSpell::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenWizSpell::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenWizSpell::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenWizSpell::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenWizSpell::Render() { CGameScreen::Render(); }
void CVtxScreenWizSpell::SelectPartyMember(int32_t nIndex) { CGameScreen::SelectPartyMember(nIndex); }
void CVtxScreenWizSpell::RequestRest() { CGameScreen::RequestRest(); }
void CVtxScreenWizSpell::OnLeave() { CGameScreen::OnLeave(); }
void CVtxScreenWizSpell::InvalidatePortrait(int32_t nObjectId) { CGameScreen::InvalidatePortrait(nObjectId); }

// The screen's own controls, built by the control factory by label: each
// label builds its base kind from (panel, control record) until the
// screen's own control classes replace it.
CUIControl* CVtxScreenWizSpell::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    // Labels 1 to 5 all build left-button push buttons; 0 or 6 gives null.
    switch (nLabel) {
    case 1:
        // Labels 1 and 2 pass TRUE as the last argument, labels 3 to 5 pass FALSE. Keep that
        // difference when merging cases.
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, TRUE);
    case 2:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, TRUE);
    case 3:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 4:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    case 5:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
    default:
        return nullptr;
    }
}
