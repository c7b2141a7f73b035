// The journal screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list.
// Its own members and most operations come with the screen's own code; for
// now the replaced operations keep the game-screen behaviour: the screen
// does nothing with its input and draws nothing.
#pragma once

#include "screen/CGameScreen.h"

#include <cstdint>

class CVtxScreenJournal : public CGameScreen {
public:
    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    CVtxScreenJournal();
    ~CVtxScreenJournal() override;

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

    // The 256 bestiary "known" flags, one byte each, for the saved game.
    void WriteBeastKnown(uint8_t* pBuffer);
    void ReadBeastKnown(const uint8_t* pBuffer);
    void ClearBeastKnown();
    // Marks one entry as known (drawing an animation that names it); an
    // index outside 0..255 marks nothing.
    void SetBeastKnown(int32_t nIndex);

    // The chapter to show (0 to 7); the menu buttons set it before they
    // switch here.
    int32_t m_chapter = 0;

    static constexpr int kBeastCount = 256;
    // Per bestiary entry: 1 once the party knows the creature.
    uint8_t m_beastKnown[kBeastCount] = {};
};
