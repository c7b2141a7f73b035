// The game's own controls beside the generic families: the control
// factory's dispatch table, the shaped button and the buttons of the shared
// panels (menu, command, follow, party scripts, log size), the world action
// panel, the party portraits and hit-point bars, the console edit field and
// area-travel panel, the encumbrance button and the world dialogue text area.
//
// Threads: input and the per-tick hover pass run on the timer thread,
// drawing on the main thread under the panel manager's lock; the shaped
// buttons' hit test takes that lock too while it uses the shared scratch
// buffer.
#pragma once

#include "ui/DkUI.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/TextEntry.h"
#include "video/DkVidFont.h"
#include "video/DkVidImage.h"

#include <cstdint>
#include <utility>
#include <vector>

class CGameScreen;

// ---- Control factory -----------------------------------------------------------------------------

// What the factory does for one key of (layout, panel, control id).
enum class UIControlOutcome : uint8_t {
    None,        // the panel simply lacks that control
    Assertion,   // a control the code does not know: the program stops
    Shared,      // handed to the shared-panel factory
    Label,       // one of a screen's own controls, built by its creator
    TextArea,
    Scroller,
    PictureButton,
    AnimatedButton,
    TextEntry,   // a plain text entry (revert flag 0)
    PartyCycle,
    ActionPage,
    ActionButton,
    PanelDrag,
    ActionScroll,
    DialogTextArea,
    ConsoleEdit,
    Travel,
    Inert,
    Encumbrance,
};

// The generic kind a screen's own control class derives from.
enum class UIControlBaseKind : uint8_t {
    None,
    PushButton,
    ToggleButton,
    RepeatButton,
    TextArea,
    TextEntry,
    ScrollBar,
    ValueSlider,
    ShapedButton,
};

// Builds a screen's own control by its label number (1, 2, ... in order of
// first appearance in the screen's layout); null for an unknown label or a
// record shorter than its class reads (nAvailable bytes from the record to
// the layout's end).
using UILabelCreator = CUIControl* (*)(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                        uint32_t nAvailable);

// An inclusive range of ids; a range whose first id is above its last is
// unused.
struct UIControlIdRange {
    uint32_t nFirst = 1;
    uint32_t nLast = 0;
    bool Contains(uint32_t n) const { return n >= nFirst && n <= nLast; }
};

struct UIControlDispatchEntry {
    UIControlIdRange aIds[4];
    UIControlOutcome eOutcome = UIControlOutcome::None;
    UIControlBaseKind eBaseKind = UIControlBaseKind::None;
    UILabelCreator pfnCreate = nullptr;
    int32_t nLabel = 0;
    bool Contains(uint32_t n) const;
};

struct UIControlDispatchLine {
    UIControlIdRange aPanels[3];
    const UIControlDispatchEntry* pEntries;
    size_t nEntries;
    bool Contains(uint32_t nPanel) const;
};

struct UIControlDispatchResource {
    const char* szName;
    const UIControlDispatchLine* pLines;
    size_t nLines;
};

// The dispatch table: one resource per layout the factory knows, in the
// order the names are compared.
std::pair<const UIControlDispatchResource*, size_t> GetControlDispatchTable();
// The entry for a key, or null when the layout is not in the table (or no
// line or entry covers the ids, which the table never leaves).
const UIControlDispatchEntry* FindControlDispatchEntry(const CResourceName& cLayout, uint32_t nPanel,
                                                       uint32_t nControl);

// A new control of class T, or null when fewer than T's record size bytes
// are available from the record on: a record running past the end of the
// layout is absent, as a null record is.
template <class T, class... Args>
CUIControl* MakeSized(uint32_t nAvailable, CUILayoutPanel* pPanel, const uint8_t* pRecord, Args... args)
{
    if (pRecord == nullptr || nAvailable < static_cast<uint32_t>(T::kRecordSize))
        return nullptr;
    return new T(pPanel, pRecord, args...);
}

// ---- Shaped button -------------------------------------------------------------------------------

// A push button drawn from a cell-animation frame whose clickable area is the
// drawn part of the frame: a point over a transparent pixel is not a hit.
class CUIControlShapedButton : public CUIControlPushButton {
public:
    // The pixel value the hit test fills the scratch buffer with.
    static constexpr DWORD kSentinel = 0xFF00;

    CUIControlShapedButton(CUILayoutPanel* pPanel, const uint8_t* pRecord, BYTE nMouseButtons,
                           BOOL bBackgroundRedraw);
    ~CUIControlShapedButton() override;

    BOOL IsOver(const POINT& pt) override;
    BOOL HitTest(const POINT& pt) override;
    void HideTooltip() override;
    void Render(BOOL bForce) override;

    // 25 to 35
    virtual void SetCellResource(const CResourceName& cName);
    virtual BOOL ResetFrame();
    virtual void SetSelected(int32_t nValue);
    virtual void ClearFrameReset() { m_bFrameReset = 0; }
    virtual void SetEnabledFlag(int32_t nValue) { m_bEnabled = nValue; }
    virtual void SetValue(int32_t nValue) { m_nValue = nValue; }
    virtual int32_t GetSelected() { return m_nSelected; }
    virtual int32_t GetMarker() { return m_nMarker; }
    virtual void SetMirrored(BYTE bMirrored) { m_bMirrored = bMirrored; }
    virtual BYTE IsMirrored() { return m_bMirrored; }
    virtual void SetMarker(int32_t nValue);

    // The push button's drawing, for the subclasses that draw as one.
    void RenderAsPushButton(BOOL bForce) { CUIControlPushButton::Render(bForce); }
    // Makes a frame the normal frame and shows it.
    void ShowFrame(uint16_t nFrame);

    // ---- Members after the push button's, in order ------------------------------
    BYTE m_bMirrored;
    int32_t m_nMarker;
    int32_t m_nSelected;
    int32_t m_bFrameReset;
    int32_t m_nValue;
};

// The pixel value under a point of the current frame of a cell image drawn
// into the scratch buffer at the given depth (2, 3 or 4 bytes a pixel); the
// buffer grows to the frame's size. Any other depth reads 0.
DWORD ReadShapedPixel(CCellImage& cImage, int32_t nBytesPerPixel, POINT pt, std::vector<uint8_t>& scratch);

// ---- Shared panels -------------------------------------------------------------------------------

// A shaped button of the shared frame drawn as a push button, grey while
// inactive.
class CUIControlFrameButton : public CUIControlShapedButton {
public:
    CUIControlFrameButton(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void Render(BOOL bForce) override;
    // A click hands the inverted selected value to an empty hook.
    void OnLButtonClick(int32_t x, int32_t y) override;
    virtual void OnSelect(int32_t /*nSelected*/) {}

    uint16_t m_nFrameA;
    uint16_t m_nFrameB;
};

// A menu button: switches between its target screen and the world screen,
// taking the selected party member along.
class CUIControlMenuButton : public CUIControlFrameButton {
public:
    CUIControlMenuButton(CUILayoutPanel* pPanel, const uint8_t* pRecord, CGameScreen* pTarget, int32_t nTooltip);
    void OnLButtonClick(int32_t x, int32_t y) override;
    void SetMarker(int32_t nValue) override { m_nMarker = nValue; }
    // On the world menu button: inactive with frame 2 while the world screen
    // is current, else active with frame 0 and its tooltip.
    void UpdateWorldButton();

    CGameScreen* m_pTarget;
};

class CUIControlMenuButtonWorld : public CUIControlMenuButton {
public:
    CUIControlMenuButtonWorld(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    // A plain push button, not greyed while inactive.
    void Render(BOOL bForce) override { RenderAsPushButton(bForce); }
};
class CUIControlMenuButtonInventory : public CUIControlMenuButton {
public:
    CUIControlMenuButtonInventory(CUILayoutPanel* pPanel, const uint8_t* pRecord);
};
class CUIControlMenuButtonMap : public CUIControlMenuButton {
public:
    CUIControlMenuButtonMap(CUILayoutPanel* pPanel, const uint8_t* pRecord);
};
// The two spell-screen buttons draw tinted grey unless hovered.
class CUIControlMenuButtonSpells : public CUIControlMenuButton {
public:
    CUIControlMenuButtonSpells(CUILayoutPanel* pPanel, const uint8_t* pRecord, CGameScreen* pTarget,
                               int32_t nTooltip);
    void UpdateTooltip(BOOL bOver) override;
    void Render(BOOL bForce) override { CUIControlShapedButton::Render(bForce); }
    int32_t m_bHovered = 0;
};
class CUIControlMenuButtonWizSpell : public CUIControlMenuButtonSpells {
public:
    CUIControlMenuButtonWizSpell(CUILayoutPanel* pPanel, const uint8_t* pRecord);
};
class CUIControlMenuButtonPriestSpell : public CUIControlMenuButtonSpells {
public:
    CUIControlMenuButtonPriestSpell(CUILayoutPanel* pPanel, const uint8_t* pRecord);
};
class CUIControlMenuButtonCharacter : public CUIControlMenuButton {
public:
    CUIControlMenuButtonCharacter(CUILayoutPanel* pPanel, const uint8_t* pRecord);
};
class CUIControlMenuButtonJournal : public CUIControlMenuButton {
public:
    CUIControlMenuButtonJournal(CUILayoutPanel* pPanel, const uint8_t* pRecord);
};
class CUIControlMenuButtonOptions : public CUIControlMenuButton {
public:
    CUIControlMenuButtonOptions(CUILayoutPanel* pPanel, const uint8_t* pRecord);
};

// Command buttons: shaped buttons drawn as plain push buttons whose marker
// is stored without a redraw.
class CUIControlCommandButtonBase : public CUIControlShapedButton {
public:
    CUIControlCommandButtonBase(CUILayoutPanel* pPanel, const uint8_t* pRecord, int32_t nTooltip);
    void Render(BOOL bForce) override { RenderAsPushButton(bForce); }
    void SetMarker(int32_t nValue) override { m_nMarker = nValue; }
};

class CUIControlButtonSelectAll : public CUIControlCommandButtonBase {
public:
    CUIControlButtonSelectAll(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonStop : public CUIControlCommandButtonBase {
public:
    CUIControlButtonStop(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Shared panel 0 id 4 (tooltip 44945) opens the world screen's formation
// panel; shared panel 2 id 9 (tooltip 41628) calls the screen's rest hook.
class CUIControlButtonCommand : public CUIControlCommandButtonBase {
public:
    CUIControlButtonCommand(CUILayoutPanel* pPanel, const uint8_t* pRecord, int32_t nTooltip);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonFollow : public CUIControlCommandButtonBase {
public:
    CUIControlButtonFollow(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonPartyAI : public CUIControlCommandButtonBase {
public:
    CUIControlButtonPartyAI(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
    // Reads "PartyScriptsActive" into the game's flag and shows it.
    void Refresh();
};

class CUIControlButtonLogSize : public CUIControlCommandButtonBase {
public:
    CUIControlButtonLogSize(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The follow button of a screen's shared panel 2 shows whether the world
// screen follows a creature.
void UpdateFollowButton(CUILayoutPanel* pPanel);

// ---- World action panel --------------------------------------------------------------------------

class CUIControlButtonPartyCycle : public CUIControlShapedButton {
public:
    CUIControlButtonPartyCycle(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    BOOL ShowTooltip() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnLButtonDoubleClick(int32_t x, int32_t y) override;
};

class CUIControlButtonActionPage : public CUIControlShapedButton {
public:
    CUIControlButtonActionPage(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlActionButton : public CUIControlShapedButton {
public:
    CUIControlActionButton(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void Render(BOOL bForce) override;
    void OnLButtonClick(int32_t x, int32_t y) override;
    int32_t m_nButtonIndex;
};

class CUIControlButtonPanelDrag : public CUIControlShapedButton {
public:
    CUIControlButtonPanelDrag(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    POINT m_ptPress;
    POINT m_ptPanelAtPress;
};

class CUIControlButtonActionScroll : public CUIControlShapedButton {
public:
    CUIControlButtonActionScroll(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void UpdateTooltip(BOOL bOver) override;
    void OnLButtonClick(int32_t x, int32_t y) override;
    int32_t m_bHovered;

private:
    void UpdateHover(BOOL bOver, int32_t x, int32_t y);
};

// Shows the party member's portrait on a portrait button; 0 when the member
// cannot be held.
BOOL SetPortraitButtonPartyMember(CUIControlShapedButton* pButton, int16_t nIndex);

// ---- Portraits and hit-point bars ----------------------------------------------------------------

// A portrait of shared panel 1 (its party slot is its control id).
class CUIControlTrackingButton : public CUIControlPushButton {
public:
    CUIControlTrackingButton(CUILayoutPanel* pPanel, const uint8_t* pRecord, BYTE nMouseButtons);
    void UpdateTooltip(BOOL bOver) override;
    void HideTooltip() override;
    BOOL ShowTooltip() override;
    // Counts the refreshes that found a changed portrait, for checks.
    int32_t m_nPortraitRedraws = 0;
};

class CUIControlPortraitButton : public CUIControlTrackingButton {
public:
    CUIControlPortraitButton(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void Render(BOOL bForce) override;
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnLButtonDoubleClick(int32_t x, int32_t y) override;
    void OnRButtonClick(int32_t x, int32_t y) override;
    // A portrait let go over another portrait of the panel.
    void DropOn(int32_t x, int32_t y);
    int32_t m_bDraggedOut;
};

class CUIControlHitPointBar : public CUIControlPushButton {
public:
    CUIControlHitPointBar(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void UpdateTooltip(BOOL bOver) override;
    void Render(BOOL bForce) override;
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnRButtonClick(int32_t x, int32_t y) override;
    // Takes new hit points: the filled width and, for the numbers, the text
    // and its colour from red (none) through yellow to green (full).
    void SetHitPoints(int32_t nCurrent, int32_t nMaximum);

    uint8_t m_nFullWidth;
    uint8_t m_nFilledWidth;
    CCellImage m_barImage;
    int32_t m_nSlotMask;
    int16_t m_nCurrent;
    int16_t m_nMaximum;
    int16_t m_nColorStep;
    int32_t m_nIndex;
    COLORREF m_rgbText = 0xFFFFFF;

private:
    void ToggleDisplay();
};

// Whether a portrait or bar refreshes on this tick: bit 1 of the tick count
// equals bit 1 of the control id.
BOOL IsPortraitRefreshTick(DWORD nTick, uint32_t nControlId);

// ---- Console edit and area travel ----------------------------------------------------------------

class CUIControlConsoleEdit : public CUIControlTextEntry {
public:
    CUIControlConsoleEdit(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnTextEntered(CString sText) override;
    BYTE m_nObjectMode;
    int32_t m_nObjectId;
};

class CUIControlButtonTravel : public CUIControlPushButton {
public:
    CUIControlButtonTravel(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
    // Trims and upper-cases a field; the area name gets its "AR" prefix.
    static CString NormalizeField(const CString& sText, BOOL bAreaName);
};

// The four push buttons of the travel panel whose click does nothing.
class CUIControlButtonInert : public CUIControlPushButton {
public:
    CUIControlButtonInert(CUILayoutPanel* pPanel, const uint8_t* pRecord);
};

// ---- Encumbrance ----------------------------------------------------------------------------------

class CUIControlEncumbranceButton : public CUIControlPushButton {
public:
    CUIControlEncumbranceButton(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void UpdateTooltip(BOOL bOver) override;
    void Render(BOOL bForce) override;
    void SetWeight(uint32_t nWeight, uint32_t nLimit);
    void SetSlots(int32_t nUsed, int32_t nTotal);
    // The numbers' colour for a weight and limit at tick count t.
    static COLORREF GetWeightColor(uint32_t nWeight, uint32_t nLimit, DWORD t);

    CCellFont m_digits;
    uint32_t m_nWeight;
    uint32_t m_nLimit;
    int32_t m_nUsedSlots;
    int32_t m_nTotalSlots;
};

// ---- World dialogue text area --------------------------------------------------------------------

class CUIControlDialogTextArea : public CUIControlTextArea {
public:
    CUIControlDialogTextArea(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void SetHighlight(POSITION posFirst) override;
    void ClearHighlight() override;
    POSITION AddString(const CString& sLabel, const CString& sText, COLORREF rgbLabel, COLORREF rgbText,
                       int32_t nData, BOOL bScrollTo) override;
    void OnStringClicked(int32_t nData) override;
};
