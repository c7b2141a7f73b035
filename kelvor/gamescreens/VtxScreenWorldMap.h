// The world map and travel screen: the world map picture with the areas'
// icons and names and the party's token, scrolled with keys, the two arrow
// buttons or by dragging. Mode 0 only shows the map (it returns to the area
// map screen); mode 1 lets this machine choose a visible, reachable area to
// travel to (it returns to the world screen).
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list.
//
// Threads: input, the per-tick update, StartTravel, EndTravel and the journey
// run on the timer thread; Render, and so RenderMap through the map view,
// on the main thread. m_areaLock, which the draw holds throughout, guards
// the area rectangles, and StartTravel sets the pictures, the panel and view
// pointers and the party's start under it; the view state that drawing
// reads (mode, scroll position, hover, press, drag, the choice flags) is
// atomic.
#pragma once

#include "screen/CGameScreen.h"
#include "ui/controls/PushButtons.h"
#include "video/DkVidFont.h"
#include "video/DkVidImage.h"
#include "video/DkVidMosaic.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CUIControlButtonWorldMapView;

class CVtxScreenWorldMap : public CGameScreen {
public:
    static constexpr int kKeyCount = 92;
    // The map view is control 4 of panel 0.
    static constexpr uint32_t kMainPanel = 0;
    static constexpr uint32_t kViewControl = 4;
    static constexpr uint32_t kDoneControl = 0;
    // The pointer shape over the map when no area can be chosen there.
    static constexpr uint8_t kMapPointer = 44;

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
    void OnLeave() override {}
    void GetHandOver(CString& /*sText*/, int32_t& /*nValue*/) override {}
    void ReceiveHandOver(const CString& /*sText*/, int32_t /*nValue*/) override {}

    // Prepares the map for a mode (0 view, 1 travel) and opens the choice;
    // the caller then selects the screen. The direction is kept unread and
    // the local flag ignored.
    void StartTravel(int32_t nMode, int32_t nDirection, int32_t nLocalFlag);
    // Closes the map: an open choice closed without a journey is announced
    // to the other machines; the visible area's members are selected and
    // stopped; the area rectangles go, panel 0 is disabled and the choice
    // closes.
    void EndTravel(BOOL bTravelled);
    // The host takes over the travel choice of a departed player (the
    // multiplayer settings call it while the map is current): this machine
    // may choose, and its player holds the choice.
    void TakeOverTravel();
    // Nothing; called when the world-map choice passes to the local player.
    void OnMultiplayerChange();
    // The count of chat lines shown := 0 (the application's ResetChat).
    void ResetChatCount();
    // Leave the map: in mode 0 to the area map screen; in mode 1, only while
    // the choice is open, to the world screen. Any other mode asserts.
    void OnDone();
    void OnCancel();

    // ---- The map ----------------------------------------------------------------
    // The rectangle (map pixels, right and bottom exclusive) of area i of a
    // map: its icon frame around its position, widened and lengthened for
    // its name when it has one.
    RECT ComputeAreaRect(uint32_t nMap, uint32_t nArea);
    // The first area whose rectangle holds the view point (relative to the
    // view's top-left), -1 when none. Flags are not looked at.
    int32_t GetAreaAt(const POINT& ptView);
    // Whether an area of map 0 may be hovered, pressed and chosen (visible
    // and reachable).
    BOOL IsChoosable(int32_t nArea);
    // Whether this machine may choose now: mode 1, may choose, no request
    // waiting for the host.
    BOOL IsChoiceOpen() const;
    // The scroll position, kept inside the map (0 on an axis where the map is
    // smaller than the view); a change redraws the view.
    void SetScrollPosition(POINT pt);
    // Unless dragging.
    void ScrollVertically(int32_t dy);
    void ScrollHorizontally(int32_t dx);
    void CenterOnPartyToken();
    // The token's map point: the top middle of the party's area, or halfway
    // along the link it stands on.
    POINT GetPartyTokenPosition();
    // The per-tick hover, press highlight and pointer shape.
    void UpdateHover();
    // The map view's mouse, with points relative to the main panel.
    void OnMapButtonDown(const POINT& pt);
    void OnMapMouseMove(const POINT& pt);
    void OnMapButtonUp(const POINT& pt);
    // Draws the part of the view that rRedraw (view-relative, right and
    // bottom exclusive) covers: map picture, icons, labels and token.
    void RenderMap(const RECT& rRedraw);
    // Rebuilds the icon tint palette when the colour changes (COLORREF,
    // red in the low byte).
    void SetIconTint(COLORREF rgb);
    // The hover pulse of a colour, and the pressed colour (white).
    COLORREF GetHoverColor(COLORREF rgb);
    COLORREF GetPressedColor(COLORREF rgb);
    // Redraws the part of the view that area i covers.
    void InvalidateArea(int32_t nArea);

    // ---- Members, in order ------------------------------------------------------
    CKeyInfo m_keyMap[kKeyCount];
    BYTE m_keyBuffer[kKeyCount] = {};
    uint8_t m_bCtrlKey = 0;
    uint8_t m_bShiftKey = 0;
    int32_t m_bToggleKey = 0;
    // 0 viewing, 1 travel.
    std::atomic<int32_t> m_mode{0};
    // The map pixel shown at the view's top-left.
    std::atomic<int32_t> m_scrollX{0};
    std::atomic<int32_t> m_scrollY{0};
    // Control 4 of panel 0; owned by the panel.
    CUIControlButtonWorldMapView* m_pMapView = nullptr;
    CMosaicImage m_mapImage;
    CCellImage m_iconImage;
    CCellImage m_tokenImage;
    CCellFont m_labelFont;
    // The icon tint palette (blue, green, red, reserved) built from
    // m_tintColor; entry 0 is never written.
    uint8_t m_iconTint[256][4] = {};
    COLORREF m_tintColor = 0xFFFFFF;
    // -1 none.
    std::atomic<int32_t> m_hoveredArea{-1};
    std::atomic<int32_t> m_pressedArea{-1};
    std::atomic<int32_t> m_overPressed{0};
    POINT m_pressPoint = {0, 0};
    POINT m_pressScroll = {0, 0};
    std::atomic<int32_t> m_buttonDown{0};
    std::atomic<int32_t> m_dragging{0};
    // Kept from StartTravel, not read.
    int32_t m_direction = 0;
    // The party's world-map position when the map opened.
    int32_t m_startLink = -1;
    CResourceName m_startArea;
    // One rectangle per area of map 0, in map pixels (right and bottom
    // exclusive); guarded by m_areaLock.
    std::vector<RECT> m_areaRects;
    // Each area's name text (empty without a name), fetched with its
    // rectangle so that drawing reads no talk table; guarded by m_areaLock.
    std::vector<CString> m_areaLabels;
    CCriticalSection m_areaLock;
    // Panel 0; owned by the manager.
    CUILayoutPanel* m_pMainPanel = nullptr;
    // The world map shows no chat; the count is kept for ResetChatCount.
    int32_t m_nChatLines = 0;
    // This machine may choose the destination.
    std::atomic<uint8_t> m_mayChoose{0};
    // A client has sent its travel request and waits for the host.
    std::atomic<uint8_t> m_requestPending{0};
    // The player the travel was opened for (the world screen records it);
    // the host takes its place when that player leaves the session.
    uint32_t m_travelPlayerId = 0;

    // ---- The journey -------------------------------------------------------------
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

// GUIWMAP control 0: Done runs OnDone under the panel manager's lock.
class CUIControlButtonWorldMapDone : public CUIControlPushButton {
public:
    CUIControlButtonWorldMapDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// GUIWMAP controls 1 and 2: scroll the map up or down 20 pixels a repeat.
class CUIControlButtonWorldMapScroll : public CUIControlRepeatButton {
public:
    CUIControlButtonWorldMapScroll(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    // Any other id asserts.
    void OnHeld() override;
};

// GUIWMAP control 4: the map view. It hands its mouse to the screen and
// draws through RenderMap; a click does nothing.
class CUIControlButtonWorldMapView : public CUIControlPushButton {
public:
    CUIControlButtonWorldMapView(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnMouseMove(int32_t x, int32_t y) override;
    // While enabled and taking left clicks: takes the left-button capture,
    // then the screen's press.
    void OnLButtonDown(int32_t x, int32_t y) override;
    // Hands the capture back first (the holder's focus loss), then the
    // screen's release.
    void OnLButtonUp(int32_t x, int32_t y) override;
    void Render(BOOL bForce) override;
};
