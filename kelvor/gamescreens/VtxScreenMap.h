// The area map screen ("GUIMA"): a small picture of the area the first
// party member stands in, darkened where the party has not been, with the
// members' dots, the world screen's view as a green frame, and the map
// notes; a click or drag on the picture moves the world screen's view.
// A game screen built, owned and destroyed by the application object and
// kept in the frame's screen list.
//
// Threads: input, the per-tick update and every note operation run on the
// timer thread; Render runs on the main thread under the panel manager's
// lock (m_manager.m_critSect), which the note table's changes also take, so
// that the drawing of the notes never meets a half-changed table.
#pragma once

#include "area/CMapNote.h"
#include "screen/CGameScreen.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextEntry.h"
#include "video/DkVidBitmap.h"
#include "video/DkVidMosaic.h"

#include "mfc/Afx.h"

#include <cstdint>

class CGameArea;
class CUIControlButtonMapView;
class CUIControlTextEntryMapNote;

class CVtxScreenMap : public CGameScreen {
public:
    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    CVtxScreenMap();
    ~CVtxScreenMap() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override {}
    void OnStartup() override {}
    void OnGameStart() override;
    void OnGameEnd() override;
    BOOL WantsCtrlKey() override { return 1; }
    void SetCtrlKey(BOOL bDown) override;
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
    // The map always follows the member of index 0: a hand-over changes
    // nothing.
    void SelectPartyMember(int32_t /*nIndex*/) override {}
    void SpareHook(int32_t /*nValue1*/, int32_t /*nValue2*/) override {}
    void RequestRest() override {}
    void OnLeave() override;

    // Panel 3 holds the screen; panel 4 is a message pop-up nothing opens.
    enum : uint32_t { PanelMain = 3, PanelMessage = 4 };
    enum : uint32_t {
        ControlWorldMap = 0, ControlAddNote = 1, ControlMap = 3, ControlNoteText = 4, ControlDone = 5,
        CaptionTitle = 0x10000005,
    };
    static constexpr int kKeyCount = 90;
    static constexpr int32_t kMaxNotes = 256;
    static constexpr int kMaxNoteText = 499;
    // The game's pointer shape numbers while placing a note and otherwise.
    static constexpr uint8_t kPlacingPointer = 2;
    static constexpr uint8_t kDefaultPointer = 4;
    // A note marker: 18 x 20 pixels, its bottom-left corner on the note's
    // point.
    static constexpr int32_t kMarkerWidth = 18;
    static constexpr int32_t kMarkerHeight = 20;

    // ---- The screen (VtxScreenMap.cpp) ----
    void EnableMainPanel(BOOL bEnable);
    // Binds the map to the area of the selected member (or the visible area)
    // and sets the title.
    void UpdateMainPanel();
    // Panel 3's map picture and note text field, or null.
    CUIControlButtonMapView* GetMapView();
    CUIControlTextEntryMapNote* GetNoteField();

    // ---- The notes ----
    // Fills the table from the map area's note list, or from the area's
    // section of "autonote.ini" when that list is empty.
    void LoadNotes(const CString& sAreaName);
    // Replaces the map area's note list by the table, an empty one included.
    void StoreNotes();
    // Draws the markers (main thread, inside the map control's drawing).
    void RenderNotes();
    void StartAddingNote();
    void StopAddingNote();
    BOOL IsAddingNote() const { return m_bPlacing; }
    // A user note at a point of panel 3, edited at once.
    void AddNote(int32_t x, int32_t y);
    void SetEditedNoteText(const CString& sText);
    void DeleteEditedNote();
    void EndNoteEdit();
    void DeleteNote(int32_t nIndex);
    void InvalidateScreen();
    // The hover step of OnMouseMove: the text of the note under the pointer
    // shows in the note text field.
    void ShowNoteUnder(LONG x, LONG y);
    // The click step of OnLButtonDown in the normal mode: a click on a user
    // note starts editing it; whether an edit started.
    BOOL EditNoteAt(LONG x, LONG y);
    // The index of the first shown note whose marker holds the point, or -1.
    int32_t FindNoteAt(LONG x, LONG y) const;

    // The reader of the automatic notes: the section of an area in a
    // private-profile file ("count", then "xPos"n, "yPos"n, "text"n for n = 1
    // to count). Fills at most nMax records (count clamped to 0..nMax, texts
    // cut at 499 characters) and answers how many. Needs no screen.
    static int32_t ReadAutoNotes(LPCSTR szFileName, LPCSTR szArea, CMapNote* pNotes, int32_t nMax);
    // The working folder followed by "\autonote.ini", without a length limit.
    static CString GetAutoNoteFileName();

    CKeyInfo m_keyMap[kKeyCount];
    BYTE m_keyBuffer[kKeyCount] = {};
    BYTE m_bCtrlKey = 0;
    BYTE m_bShiftKey = 0;
    // Set by a double click on the picture, acted on at the release.
    BYTE m_bReturnToWorld = 0;

    // The note table: the first m_nNotes records are in use.
    CMapNote m_notes[kMaxNotes];
    int32_t m_nNotes = 0;
    // The area the map shows (not owned).
    CGameArea* m_pMapArea = nullptr;
    int32_t m_bPlacing = 0;
    int32_t m_bEditing = 0;
    int32_t m_nEditedNote = 0;
    // The two marker pictures, kept bound between frames (main thread).
    CBitmapImage m_autoMarker;
    CBitmapImage m_userMarker;
};

// ---- The buttons (VtxScreenMap.cpp) ----
// The map screen a control's layout belongs to, or null.
CVtxScreenMap* GetMapScreenOf(CUIControl& control);

// Panel 3, control 0: opens the world map to look at.
class CUIControlButtonMapWorldMap : public CUIControlPushButton {
public:
    CUIControlButtonMapWorldMap(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 3, control 1: the next left click on the map places a note.
class CUIControlButtonMapAddNote : public CUIControlPushButton {
public:
    CUIControlButtonMapAddNote(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 3, control 5: back to the world screen.
class CUIControlButtonMapDone : public CUIControlPushButton {
public:
    CUIControlButtonMapDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Panel 4, control 0: the message pop-up's button; no pop-up is ever open.
class CUIControlButtonMapPopupDone : public CUIControlPushButton {
public:
    CUIControlButtonMapPopupDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t /*x*/, int32_t /*y*/) override {}
};

// ---- The note text field ----
// Panel 3, control 4: shows the text of the note under the pointer and
// takes the text of the note being edited; the mouse does nothing to it.
class CUIControlTextEntryMapNote : public CUIControlTextEntry {
public:
    CUIControlTextEntryMapNote(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonDown(int32_t /*x*/, int32_t /*y*/) override {}
    void OnRButtonDown(int32_t /*x*/, int32_t /*y*/) override {}
    // Enter: stores the text into the edited note (an empty text deletes
    // it) and ends the edit.
    void OnTextEntered(CString sText) override;
};

// ---- The map picture ----
// Panel 3, control 3. One map pixel stands for 32/3 area pixels; the image
// is centred in the control when smaller and starts at its corner when
// larger. Threads: SetArea, MoveView and the mouse on the timer thread,
// Render on the main thread; m_lock guards the binding, the drawing state
// and the view moves.
class CUIControlButtonMapView : public CUIControlPushButton {
public:
    static constexpr int kMaxMarkers = 6;
    // Creatures with any of these base state bits have no dot.
    static constexpr uint32_t kNoDotStates = 0x40 | 0x80 | 0x200 | 0x800;
    static constexpr COLORREF kViewColour = 0x00FF00;

    CUIControlButtonMapView(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonMapView() override;

    void OnMouseMove(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override;
    void UpdateTooltip(BOOL bOver) override;
    void Render(BOOL bForce) override;
    BOOL NeedsRender() override;
    void OnLButtonClick(int32_t x, int32_t y) override;

    // Binds the control to an area (null: unbinds) and loads its notes.
    void SetArea(CGameArea* pArea);
    void InvalidateMap();
    // Moves the world screen's view to an area point (its top-left corner).
    void MoveView(POINT ptTarget);
    // The image's size; 0 x 0 without one.
    void GetMapSize(int32_t& nWidth, int32_t& nHeight);
    BOOL IsDragging() const { return m_bDragging; }
    // Whether a map picture is shown.
    BOOL HasMap() const;
    // The centring of the image in the control: where map point (0, 0) lies
    // from the control's corner.
    POINT GetImageOffset();
    // A panel point as an area point (Data model).
    POINT PanelToArea(int32_t x, int32_t y);
    RECT GetViewRect() const { return m_rView; }

    // The drawing steps, in map pixels, on memory locked over rRegion whose
    // first byte is rRegion's top-left pixel.
    void RenderFog(const DDSURFACEDESC& desc, const RECT& rRegion);
    void RenderPartyMarkers(const DDSURFACEDESC& desc, const RECT& rRegion);
    void RenderViewRect(const DDSURFACEDESC& desc, const RECT& rRegion, const RECT& rView);

    struct Marker {
        int32_t x;
        int32_t y;
        int32_t id;
    };

    CMosaicImage m_mapImage;
    CGameArea* m_pArea = nullptr;
    BYTE m_bHasMap = 0;
    RECT m_rDirty = {0, 0, 0, 0};
    BYTE m_bDragging = 0;
    BYTE m_bMoved = 0;
    int32_t m_nGrabX = 0;
    int32_t m_nGrabY = 0;
    RECT m_rView = {0, 0, 0, 0};
    CCriticalSection m_lock;
    POINT m_ptLastApplied = {0, 0};
    POINT m_ptPending = {0, 0};
    Marker m_markers[kMaxMarkers] = {};
    uint16_t m_nMarkers = 0;

private:
    // The view's size from the area's viewport.
    SIZE GetViewSize() const;
};
