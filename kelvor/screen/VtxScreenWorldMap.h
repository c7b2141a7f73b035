// The world map and travel screen.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list.
// Its own members and most operations come with the screen's own code; for
// now the replaced operations keep the game-screen behaviour: the screen
// does nothing with its input and draws nothing.
#pragma once

#include "screen/CGameScreen.h"

#include <cstdint>

class CVtxScreenWorldMap : public CGameScreen {
public:
    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    CVtxScreenWorldMap();
    ~CVtxScreenWorldMap() override;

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
    void OnLeave() override {}
    void GetHandOver(CString& /*sText*/, int32_t& /*nValue*/) override {}
    void ReceiveHandOver(const CString& /*sText*/, int32_t /*nValue*/) override {}

    // Prepares the travel screen; the caller then selects it.
    void StartTravel(int32_t nMode, int32_t nDirection, int32_t nLocalFlag);
    void EndTravel(BOOL bTravelled);
    // The host takes over the travel choice of a departed player: the
    // screen is marked, the host's id takes the player's place and every
    // panel is drawn again.
    void TakeOverTravel();
    // Nothing; called when the world-map choice passes to the local player.
    void OnMultiplayerChange();
    // The count of chat lines shown := 0 (the application's ResetChat).
    void ResetChatCount();

    // Counts ResetChatCount calls; stands in for the chat line count until
    // the screen's own members exist.
    int32_t m_nChatResets = 0;

    // The travel choice: its mode (1 travel, 0 view only), the direction it
    // was started with (kept, not read), the party's world-map position at
    // the start, and whether this machine may choose the destination (the
    // choice is open) or waits for the host's journey.
    int32_t m_mode = 0;
    int32_t m_direction = 0;
    CResourceName m_startArea;
    int32_t m_startLink = -1;
    uint8_t m_mayChoose = 0;
    uint8_t m_requestPending = 0;
    // The player the travel was opened for (the world screen records it);
    // the host takes its place when that player leaves the session.
    uint32_t m_travelPlayerId = 0;
    BOOL m_travelTakenOver = FALSE;

    // ---- The journey (VtxScreenWorldMapTravel.cpp) ------------------------------
    // The destination chosen on the map (the point is not used): prices the
    // route from the party's world-map position, picks the facing, saves
    // automatically when the area left allows it, then makes the journey
    // (or, on a client, asks the host for it) and closes the map. Does
    // nothing while the choice is closed, when the party's first member
    // cannot be held, for a destination that is not visible and reachable,
    // or when the party's start is not on the world map.
    void TravelToArea(int32_t nAreaIndex, POINT pt);
    // Moves the party to the area, at the entrance, the facing's edge or (with
    // an encounter) the middle, after the travel time: the area loads behind
    // the progress display, the members are placed in formation, the clock
    // advances and the time since rest grows up to its cap. FALSE when the
    // area could not be loaded or the party's first member not held; the
    // party then stays where it was.
    BOOL ExecuteTravel(const CResourceName& cName, const CString& sEntrance, int16_t nFacing, BYTE nEncounter,
                       DWORD nTicks);
};
