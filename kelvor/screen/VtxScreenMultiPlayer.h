// The multiplayer session screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list.
// Its own members and most operations come with the screen's own code; for
// now the replaced operations keep the game-screen behaviour: the screen
// does nothing with its input and draws nothing.
#pragma once

#include "screen/CGameScreen.h"
#include "ui/controls/TextEntry.h"

#include <cstdint>

class CVtxScreenMultiPlayer : public CGameScreen {
public:
    CVtxScreenMultiPlayer();
    ~CVtxScreenMultiPlayer() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override;
    void OnStartup() override {}
    void OnGameStart() override {}
    void OnGameEnd() override {}
    BOOL WantsCtrlKey() override { return 1; }
    void SetCtrlKey(BOOL bDown) override;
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
    void OnLeave() override;
    void GetHandOver(CString& sText, int32_t& nValue) override;
    void ReceiveHandOver(const CString& sText, int32_t nValue) override;

    // Prepares the screen for entry mode 1 or 2 before it is shown; callers
    // store the mode in m_entryMode first.
    void InitMode(int32_t nMode);
    // Empties the chat displays (the application's ResetChat).
    void ClearChatDisplays();

    // Counts ClearChatDisplays calls; stands in for the chat displays until
    // the screen's own members exist.
    int32_t m_nChatResets = 0;
    // The entry mode (1 or 2) the screen was last prepared for.
    int32_t m_entryMode = 0;
    // Set while this screen saves the game itself; the game's save then
    // leaves the characters and the waiting for the other players to it.
    uint8_t m_saving = 0;
    // 1 while the screen starts the game for every player.
    uint8_t m_bStartingGame = 0;
    // Set by the character generation screen when it returns here from a
    // session slot's character, made or given up.
    uint8_t m_reEntry = 0;
};

// The chat entry of the session screen; the world map's layout holds one in
// the panel it never shows. A plain text entry for now: sending the line is
// the session screen's.
class CUIControlEditMultiPlayerChat : public CUIControlTextEntry {
public:
    CUIControlEditMultiPlayerChat(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlEditMultiPlayerChat() override;
};
