// The character record screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list.
// Its own members and most operations come with the screen's own code; for
// now the replaced operations keep the game-screen behaviour: the screen
// does nothing with its input and draws nothing.
#pragma once

#include "screen/CGameScreen.h"
#include "ui/DkUIControls.h"

#include <cstdint>

class CVtxScreenCharacter : public CGameScreen {
public:
    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    CVtxScreenCharacter();
    ~CVtxScreenCharacter() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override {}
    void OnStartup() override {}
    void OnGameStart() override;
    void OnGameEnd() override;
    BOOL WantsCtrlKey() override { return 1; }
    void SetCtrlKey(BOOL bDown) override;
    BOOL WantsMouseMove() override { return 1; }
    void OnMouseMove(LONG x, LONG y) override;
    BOOL WantsLeftButton() override { return 1; }
    void OnLButtonDblClk(LONG x, LONG y) override;
    void OnLButtonDown(LONG x, LONG y) override;
    void OnLButtonUp(LONG x, LONG y) override;
    BOOL WantsRightButton() override { return 1; }
    void OnRButtonDown(LONG x, LONG y) override;
    void OnRButtonUp(LONG x, LONG y) override;
    SHORT GetKeyMapCount() override;
    CKeyInfo* GetKeyMap() override;
    BYTE* GetKeyBuffer() override;
    void OnKeysPressed(SHORT nKeys) override;
    void UpdateAsync() override;
    void Render() override;
    void SelectPartyMember(int32_t nIndex) override;
    void RequestRest() override;
    void OnLeave() override;
    void InvalidatePortrait(int32_t nObjectId) override;

    // Re-checks the selected member's equipment and quick-item slots and moves
    // out the items the member may no longer use.
    void CheckEquipment();
};

// A push button that describes something while the pointer is over it: it
// receives mouse moves, and a move over it or a press runs its hover
// operation. It draws nothing itself; a release does nothing; hiding its
// tooltip forgets the tooltip and redraws the whole panel. The record and
// generation screens derive their description labels from it.
class CUIControlHoverButton : public CUIControlPushButton {
public:
    CUIControlHoverButton(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlHoverButton() override;

    void OnMouseMove(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void HideTooltip() override;
    void Render(BOOL bForce) override;

    // What the button describes; nothing here.
    virtual void OnHover();
};
