// ui/: the interface framework: layout resource, panels and panel manager,
// controls (ui/controls/), cursor, range and luminance cells, disc prompt.
//
// The interface framework's core: the draw-mode record, the control base
// class, the layout panel and the panel manager of a screen.
//
// A screen's CUIManager loads the screen's interface layout (resource type
// 1002) into CUILayoutPanel objects, one per panel record, each holding the
// controls made from its control records. The manager draws its panels once
// per frame under its lock, routes mouse and keyboard input to the topmost
// panel and control under the pointer, keeps the mouse and keyboard capture
// and times the tooltips.
//
// Coordinates: panels are placed in screen pixels; controls, and the points
// handed to controls, are relative to their panel's top-left corner;
// rectangles hold inclusive extents (last column = width - 1).
//
// Threads: input routing and the per-tick hover pass run on the timer thread,
// drawing (CUIManager::Render) on the main thread under the manager's lock
// m_critSect. The panels and controls have no lock of their own; the flags
// both threads read are whole 32-bit (or smaller) values, the redraw
// countdown that both threads change is atomic, and an invalidation stores
// the countdown after the dirty rectangle, so that the draw step reads the
// rectangle only once the countdown announces it.
#pragma once

#include "resource/DkDataTypes.h"
#include "video/DkVidMosaic.h"
#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <atomic>
#include <cstdint>

class CUIManager;
class CUILayoutPanel;
class CGameScreen;
class CCellImage;

// Demands the cell resource of an image or font for a measurement or a draw;
// FALSE, with nothing held, when there is none or it cannot be loaded (the
// failed demand was counted and is given back).
BOOL DemandCellResource(CCellImage& cImage);
// Gives back one demand of the cell resource, when there is one.
void ReleaseCellResource(CCellImage& cImage);

// The draw-mode record of controls and panels: an internal bit set (bit 0
// plain drawing, bit 1 translucent with the alpha) and the alpha.
class CUIDrawMode {
public:
    enum : int32_t { ModePlain = 1, ModeTranslucent = 2 };

    // From the caller's mode (1 -> 2, 2 -> 1, 3 -> 3, other -> 0); the alpha
    // is stored as given.
    explicit CUIDrawMode(int32_t nCallerMode = 2, int32_t nAlpha = -1);
    // From an internal mode; the alpha is clamped by that mode.
    static CUIDrawMode FromInternal(int32_t nInternalMode, int32_t nAlpha);

    // The caller's mode values mapped onto the internal bits.
    static int32_t MapMode(int32_t nCallerMode);
    // Stores the caller's mode, mapped; the alpha is left as it is.
    void SetMode(int32_t nCallerMode) { m_nMode = MapMode(nCallerMode); }
    // Stores the alpha clamped to 0..255 when the mode has bit 1, else -1.
    // Returns the value stored.
    int32_t SetAlpha(int32_t nAlpha);
    void ClampAlpha() { SetAlpha(m_nAlpha); }

    int32_t m_nMode;
    int32_t m_nAlpha;
};

// Base of every control a layout panel holds. The panel owns its controls and
// deletes them through the virtual destructor. The base draws nothing.
//
// Control record, common part (14 bytes, little-endian): 0 u32 id, 4 u16 x,
// 6 u16 y, 8 u16 width, 10 u16 height, 12 u8 kind (not read), 13 u8 flags
// (bit 0: mouse tracking).
class CUIControl {
public:
    static constexpr int kCommonRecordSize = 14;

    // Copies id, position and size from the record's common part. A null
    // record gives a control of id 0 at (0, 0), 1 x 1 pixel, without flags.
    // With the record's mouse-tracking flag set, also marks the panel as
    // holding a mouse-tracking control.
    CUIControl(CUILayoutPanel* pPanel, const uint8_t* pRecord, BOOL bBackgroundRedraw);
    CUIControl(const CUIControl&) = delete;
    CUIControl& operator=(const CUIControl&) = delete;

    // ---- Virtual operations, in slot order --------------------------------------
    // 0
    virtual ~CUIControl();
    // 1: true when visible and the panel-relative point lies in the rectangle.
    virtual BOOL IsOver(const POINT& pt);
    // 2: stores the active byte.
    virtual void SetActive(BOOL bActive);
    // 3: true; shaped controls refine the rectangle test here.
    virtual BOOL HitTest(const POINT& pt);
    // 4: the control lost the capture. 5: the control gained it.
    virtual void KillFocus();
    virtual void SetFocus();
    // 6 to 11: mouse events; x, y relative to the panel's top-left corner.
    virtual void OnMouseMove(int32_t x, int32_t y);
    virtual void OnLButtonDown(int32_t x, int32_t y);
    virtual void OnLButtonUp(int32_t x, int32_t y);
    virtual void OnLButtonDblClk(int32_t x, int32_t y);
    virtual void OnRButtonDown(int32_t x, int32_t y);
    virtual void OnRButtonUp(int32_t x, int32_t y);
    // 12: a 16-bit virtual-key code.
    virtual void OnKeyDown(uint16_t nKey);
    // 13: the per-tick hover update and tooltip timing; bOver says whether
    // the pointer is inside the control's rectangle.
    virtual void UpdateTooltip(BOOL bOver);
    // 14 to 16: the tooltip's string reference (-1 none) and shown flag.
    virtual int32_t GetTooltipRef();
    virtual void HideTooltip();
    virtual void SetTooltipRef(int32_t nRef);
    // 17: asks the pointer to show this control's tooltip; whether shown.
    virtual BOOL ShowTooltip();
    // 18: marks the control for drawing.
    virtual void Invalidate() = 0;
    // 19: draws the control; bForce is true when the panel redrew its dirty
    // background earlier in the same draw.
    virtual void Render(BOOL bForce) = 0;
    // 20: true while the control has its own drawing pending.
    virtual BOOL NeedsRender();

    // ---- Non-virtual operations ------------------------------------------------
    void SetInactiveRender(BOOL bValue) { m_bInactiveRender = bValue; }
    // The panel hands over the screen clip rectangle right before Render.
    void SetClipRect(const RECT& r) { m_rClip = r; }
    // Sets the control's mouse-tracking byte and its panel's matching flag.
    void EnableMouseTracking();

    int32_t GetWidth() const { return m_nLastColumn + 1; }
    int32_t GetHeight() const { return m_nLastRow + 1; }

    // ---- Members, in order -------------------------------------------------------
    CUIDrawMode m_drawMode;        // caller's mode 2, alpha -1
    CUILayoutPanel* m_pPanel;      // the owning panel; not owned
    uint32_t m_nID;
    int32_t m_nX;                  // panel-relative top-left
    int32_t m_nY;
    int32_t m_nLastColumn;         // width - 1
    int32_t m_nLastRow;            // height - 1
    BYTE m_bActive;                // takes input and draws normally
    BYTE m_bMouseTracking;         // gets the hover update every tick
    BYTE m_bWantsMouseMove;        // gets mouse moves from its panel
    RECT m_rClip;                  // screen clip handed over before each draw
    int32_t m_bInactiveRender;     // draws even when not active
    int32_t m_bBackgroundRedraw;   // the panel redraws its background under it first
    int32_t m_bTooltipShown;
    int32_t m_nTooltipRef;         // -1: no tooltip
    int32_t m_bVisible;            // follows the panel's visibility
};

// One panel of a screen's layout. Owns its controls (in record order, which
// is the drawing order) and its background mosaic.
//
// Panel record (28 bytes, little-endian): 0 u32 id, 4 u16 x, 6 u16 y,
// 8 u16 width, 10 u16 height, 12 u16 background flag (1: has a background),
// 14 u16 control count, 16 8 bytes background mosaic name, 24 u32 index of
// the first control-table entry.
//
// Threads: no lock of its own; drawn on the main thread under the manager's
// lock, input and hover passes on the timer thread.
class CUILayoutPanel {
public:
    static constexpr int kRecordSize = 28;
    enum : uint16_t { BackgroundResourceType = 1004 };
    // The control id from which the panel makes a caption by itself.
    static constexpr uint32_t kCaptionIdBase = 0x0FFFFFFF;

    // Copies id, position and size from the record (null: an empty 0 x 0
    // panel at (0, 0) without background) and binds the background mosaic
    // when the background flag is 1 and the name is not empty. Visible,
    // enabled and active.
    CUILayoutPanel(CUIManager* pManager, const uint8_t* pRecord);
    // Deletes every control, then releases the background.
    ~CUILayoutPanel();
    CUILayoutPanel(const CUILayoutPanel&) = delete;
    CUILayoutPanel& operator=(const CUILayoutPanel&) = delete;

    // Makes a control from a control record (CreateControl) and appends it;
    // a null record or no control leaves no entry. nAvailable: the bytes of
    // the layout from the record on (kSizeUnknown: the caller vouches for a
    // whole record).
    static constexpr uint32_t kSizeUnknown = 0xFFFFFFFFu;
    void AddControl(const uint8_t* pRecord, uint32_t nAvailable = kSizeUnknown);
    // Appends a control made elsewhere; the panel then owns it. Null is
    // ignored.
    void AppendControl(CUIControl* pControl);
    // The control factory (ui/controls/ControlFactory.cpp): the control for a
    // record, chosen by the manager's layout name, this panel's id and the
    // control id; a caption for ids from kCaptionIdBase up. A record shorter
    // than the class's layout (fewer than its size available) makes no
    // control. An unknown layout, or a key the table marks, fails an
    // assertion.
    CUIControl* CreateControl(const uint8_t* pRecord, uint32_t nAvailable = kSizeUnknown);
    // The shared-panel factory: the clock, command and menu buttons and the
    // portraits with their hit-point bars of panels 0 to 2.
    CUIControl* CreateSharedControl(const uint8_t* pRecord, CResourceName cLayout, uint32_t nAvailable);
    // The first control in list order with that id, or null.
    CUIControl* GetControl(uint32_t nID);

    // Visibility of the panel and all its controls; returns the old value.
    BOOL SetVisible(BOOL bVisible);
    // Enabled flag and every control's SetActive; disabling a control that
    // shows its tooltip clears the manager's tooltip.
    void SetEnabled(BOOL bEnabled);
    void SetInactiveRender(BOOL bValue);
    // Active = enabled and drawn normally; inactive = disabled, drawn while
    // inactive and shaded. Nothing when unchanged; else redraws the panel.
    void SetActive(BOOL bActive);

    // Marks a panel-relative rectangle (null: the whole panel) for redrawing
    // in the next two frames (five for panel 1 of the world screen). A
    // rectangle outside the panel is an assertion failure.
    void InvalidateRect(const RECT* pRect);
    // Draws the panel (main thread, under the manager's lock).
    void Render();
    // The per-tick hover pass: the id of the last control under the pointer
    // that got a tooltip update, or -1.
    int32_t UpdateTooltips();

    // Input with screen points: handed to the topmost control under it.
    void OnLButtonDown(const POINT& pt);
    void OnLButtonDblClk(const POINT& pt);
    void OnRButtonDown(const POINT& pt);
    void OnMouseMove(const POINT& pt);

    // which: 0 the panel's own, 1 the controls', -1 both.
    void SetDrawMode(int32_t nWhich, int32_t nCallerMode);
    CUIDrawMode GetDrawMode(int32_t nWhich) const;
    int32_t SetAlpha(int32_t nWhich, int32_t nAlpha);
    int32_t GetAlpha(int32_t nWhich) const;

    // Moving within bounds.
    void SetMoveBounds(const RECT& r);
    RECT GetMoveBounds() const { return m_rMoveBounds; }
    // 0 when the panel lies inside the move bounds, else clamps and gives 1.
    BOOL MoveTo(const POINT& pt);
    BOOL MoveCentreTo(const POINT& pt);
    POINT GetPosition() const { return POINT{m_nX, m_nY}; }

    int32_t GetWidth() const { return m_nLastColumn + 1; }
    int32_t GetHeight() const { return m_nLastRow + 1; }
    // Whether the screen point lies in the panel's rectangle (inclusive).
    BOOL ContainsScreenPoint(int32_t x, int32_t y) const;
    // Whether a background mosaic is bound.
    BOOL HasBackground() const { return m_background.GetResource() != nullptr; }
    // Whether this is panel 1 of the world screen's manager.
    BOOL IsWorldPanelOne() const;

    // ---- Members, in order -------------------------------------------------------
    CUIDrawMode m_drawMode;           // the background's mode bits
    CUIDrawMode m_controlsDrawMode;   // the value last handed to the controls
    CUIManager* m_pManager;           // not owned; may be null
    CTypedPtrList<CPtrList, CUIControl*> m_lControls;   // owned, drawing order
    uint32_t m_nID;
    int32_t m_nX;                     // screen position of the top-left corner
    int32_t m_nY;
    int32_t m_nLastColumn;            // width - 1
    int32_t m_nLastRow;               // height - 1
    CMosaicImage m_background;        // type 1004; no resource without one
    std::atomic<int16_t> m_nRedrawCountdown;   // frames left to draw the dirty part
    int32_t m_bEnabled;
    RECT m_rDirty;                    // panel-relative
    BYTE m_bHasMouseTracking;         // holds a mouse-tracking control
    BYTE m_bHasMouseMove;             // holds a control that wants mouse moves
    int32_t m_bInactiveRender;
    int32_t m_bActive;
    int32_t m_bVisible;
    RECT m_rMoveBounds;
    RECT m_rGivenBounds;

private:
    // Hands a mouse event at a screen point to the topmost control under it
    // (with bMoves, of those that want mouse moves), when visible and enabled.
    void ForwardMouse(const POINT& ptScreen, BOOL bMoves, void (CUIControl::*pfnEvent)(int32_t, int32_t));
};

// A screen's panel manager. Owns its panels (and through them the controls).
// Lock: m_critSect is taken by Render on the main thread; input and the
// per-tick pass run on the timer thread without it. The cursor's tooltip
// text and box are changed under the world screen's manager lock.
class CUIManager {
public:
    enum : BYTE { CaptureLeft = 0, CaptureRight = 1, CaptureKeyboard = 2 };
    enum : uint16_t { LayoutResourceType = 1002 };
    static constexpr int32_t kTooltipsOff = 2147483647;

    CUIManager();
    ~CUIManager();
    CUIManager(const CUIManager&) = delete;
    CUIManager& operator=(const CUIManager&) = delete;

    // Loads the layout into panels; nothing when already loaded. A layout
    // that cannot be demanded, or a panel record missing, leaves the
    // manager unloaded without panels.
    void fInit(CGameScreen* pOwner, const CResourceName& cName);
    // Deletes every panel; unloaded.
    void Uninit();

    // Null when not loaded; else the first panel with that id, or null.
    CUILayoutPanel* GetPanel(uint32_t nID);
    // Hands the capture to a control (not null) of a kind.
    void SetCapture(CUIControl* pControl, BYTE nKind);
    // Ends the capture without telling the holder (the keyboard holder calls
    // its own KillFocus first).
    void ReleaseCapture() { m_pCaptureControl = nullptr; }
    // The control holding the keyboard capture loses its focus and the
    // capture ends; nothing while no control holds the keyboard.
    void EndKeyboardCapture();
    // The control holding the capture, of any kind, loses its focus and the
    // capture ends: a pressed button or a dragged slider lets go too, so
    // that its release later finds no holder. Nothing without a holder.
    void EndCapture();
    CUIControl* GetCaptureControl() const { return m_pCaptureControl; }

    // Resets the hover count and hides the shown tooltip; pointer 101
    // becomes nPointer.
    void ClearTooltip(int32_t nPointer);
    CUIControl* GetTooltipControl() const { return m_pTooltipControl; }
    void SetTooltipControl(CUIControl* pControl) { m_pTooltipControl = pControl; }
    // Shows the tooltip under the pointer at the next tick, even with
    // tooltips off.
    void ForceTooltip();
    // The per-tick pass.
    void UpdateHoverTime();
    // A pressed button holds its tooltip back: counting 0, held-back id,
    // hover counter 0.
    void HoldBackTooltip(int32_t nControlId);

    // Input with screen coordinates.
    void OnMouseMove(int32_t x, int32_t y);
    void OnLButtonDown(int32_t x, int32_t y);
    void OnLButtonUp(int32_t x, int32_t y);
    void OnLButtonDblClk(int32_t x, int32_t y);
    void OnRButtonDown(int32_t x, int32_t y);
    void OnRButtonUp(int32_t x, int32_t y);
    // 1 when a control holding the keyboard capture took the key, else 0.
    BOOL OnKeyDown(uint16_t nKey);

    // Draws every panel under the lock.
    void Render();
    // Invalidates every panel whole (loaded and enabled only).
    void InvalidateAll();
    // Screen rectangle, or null for all enabled panels whole.
    void InvalidateRect(const RECT* pRect);
    void SetEnabled(BOOL bEnabled);

    // Appends a panel made elsewhere; the manager then owns it. Null is
    // ignored.
    void AddPanel(CUILayoutPanel* pPanel);

    // The "Tooltips" delay of the game state (kTooltipsOff without one).
    static int32_t GetTooltipDelay();

    // ---- Members, in order -------------------------------------------------------
    BOOL m_bLoaded;
    CResourceName m_cResName;          // the screen's layout
    CGameScreen* m_pOwner;             // set by fInit
    CUIControl* m_pCaptureControl;     // the capture holder, or null
    BOOL m_bEnabled;                   // disabled: draws nothing, ignores presses
    int32_t m_nHoverCounter;           // ticks since the pointer last moved
    int32_t m_nUnused1;
    int32_t m_nUnused2;
    int32_t m_nUnused3;
    BYTE m_nCaptureKind;               // CaptureLeft, CaptureRight, CaptureKeyboard
    BYTE m_bCounting;                  // 0 while a pressed control's tooltip is held back
    int32_t m_nHeldBackId;             // -1 none
    CCriticalSection m_critSect;       // taken by Render
    BOOL m_bForceTooltip;
    CTypedPtrList<CPtrList, CUILayoutPanel*> m_lPanels;   // owned, record order
    CUIControl* m_pTooltipControl;     // the control whose tooltip is shown
    // The modifier keys as the screen saw them when it routed the last
    // button press or release.
    BYTE m_bShiftDown = 0;
    BYTE m_bCtrlDown = 0;

private:
    enum PressKind { PressLeft, PressRight, PressDouble };
    // Button-down and double-click routing; button-up routing of a kind.
    void RoutePress(int32_t x, int32_t y, PressKind eKind);
    void RouteRelease(int32_t x, int32_t y, BYTE nKind);
    // Deletes every panel; first ends a tooltip or capture one of their
    // controls holds, so that nothing keeps a pointer to a deleted control.
    void DeletePanels();
};
