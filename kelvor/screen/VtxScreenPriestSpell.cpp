/*
 * Gives the priest spell screen the common game-screen behaviour and builds the push buttons of
 * its layout. Input, party selection, rest requests, portrait invalidation and drawing all go to
 * CGameScreen, so this code keeps no state of its own between calls. CreateLayoutControl works
 * apart from those forwards and uses only its arguments to choose how a button is constructed.
 */
#include "screen/VtxScreenPriestSpell.h"

#include "ui/DkUIControls.h"

CVtxScreenPriestSpell::CVtxScreenPriestSpell()
{
    // The CGameScreen part is fully constructed before this body runs, so a base operation can be
    // called here. Video mode 0 is selected before anyone else can use the screen.
    SelectVideoMode(0);
}

CVtxScreenPriestSpell::~CVtxScreenPriestSpell() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenPriestSpell::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenPriestSpell::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenPriestSpell::OnGameStart() { CGameScreen::OnGameStart(); }
void CVtxScreenPriestSpell::OnGameEnd() { CGameScreen::OnGameEnd(); }
void CVtxScreenPriestSpell::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
void CVtxScreenPriestSpell::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenPriestSpell::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenPriestSpell::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenPriestSpell::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenPriestSpell::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenPriestSpell::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
// Count, map and buffer are taken from the same base object. An override that supplies its own map
// has to supply the matching count as well, because the map is returned as a bare pointer that
// carries no length.
SHORT CVtxScreenPriestSpell::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenPriestSpell::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenPriestSpell::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenPriestSpell::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenPriestSpell::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenPriestSpell::Render() { CGameScreen::Render(); }
// The index goes on unchecked; any range test on nIndex is left to the base operation.
void CVtxScreenPriestSpell::SelectPartyMember(int32_t nIndex) { CGameScreen::SelectPartyMember(nIndex); }
void CVtxScreenPriestSpell::RequestRest() { CGameScreen::RequestRest(); }
void CVtxScreenPriestSpell::OnLeave() { CGameScreen::OnLeave(); }
void CVtxScreenPriestSpell::InvalidatePortrait(int32_t nObjectId) { CGameScreen::InvalidatePortrait(nObjectId); }

// The screen's own controls, built by the control factory by label: each
// label builds its base kind from (panel, control record) until the
// screen's own control classes replace it.
CUIControl* CVtxScreenPriestSpell::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    // Every known label gives a CUIControlPushButton that reacts to MouseLeft, so the label
    // decides only the final constructor flag. Labels 1 and 2 pass TRUE and labels 3 to 7 pass
    // FALSE: label 2 yields a TRUE button, label 5 a FALSE one, and label 8 falls through to null.
    // Keep that split when merging or renumbering cases.
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, TRUE);
    case 2:
        return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, TRUE);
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
