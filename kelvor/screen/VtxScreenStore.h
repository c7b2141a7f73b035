// The store screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list.
// Its own members and most operations come with the screen's own code; for
// now the replaced operations keep the game-screen behaviour: the screen
// does nothing with its input and draws nothing.
#pragma once

#include "screen/CGameScreen.h"

#include <cstdint>

class CAIObjectType;

class CVtxScreenStore : public CGameScreen {
public:
    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    // The screen's portrait of shared panel 1 (ids 0 to 5).
    static CUIControl* CreatePortraitControl(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable);
    CVtxScreenStore();
    ~CVtxScreenStore() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override {}
    void OnStartup() override {}
    void OnGameStart() override;
    void OnGameEnd() override;
    BOOL WantsCtrlKey() override { return 1; }
    void SetCtrlKey(BOOL bDown) override;
    BOOL GetCtrlKey() override;
    BOOL WantsShiftKey() override { return 1; }
    void SetShiftKey(BOOL bDown) override;
    BOOL GetShiftKey() override;
    BOOL WantsToggleKey() override { return 1; }
    void SetToggleKey(BOOL bToggled) override;
    BOOL GetToggleKey() override;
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
    void OnLeave() override;
    void OnPartyGoldChanged() override;
    void GetHandOver(CString& /*sText*/, int32_t& /*nValue*/) override {}
    void ReceiveHandOver(const CString& /*sText*/, int32_t /*nValue*/) override {}

    // Loads the store for the owner and the customer and chooses the trader.
    void OpenStore(const CAIObjectType& cOwner, const CAIObjectType& cCustomer, const CResourceName& cStore);
    // Panel id of function button 0..6, -1 none.
    int32_t GetFunctionPanel(int32_t nIndex);
    void SelectStoreFunction(int32_t nPanelId);
    // Writes the store back and frees it.
    void CloseStore();
    // The host finishes the store session of a departed player.
    void TakeOverStore();

    // The store the screen holds (empty: none), the panel ids of the seven
    // function buttons (-1 an empty button) and the function panel shown.
    CResourceName m_storeName;
    int32_t m_functionPanels[7] = {-1, -1, -1, -1, -1, -1, -1};
    int32_t m_shownFunctionPanel = -1;
};
