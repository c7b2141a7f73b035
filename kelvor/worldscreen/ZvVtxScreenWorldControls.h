// The world screen's own control classes, built by the control factory
// through the screen's layout-control creators.
#pragma once

#include "ui/DkUIControls.h"
#include "ui/controls/UIControlButtons.h"

#include <cstdint>

// ---- world screen controls (ZvVtxScreenWorldControls.cpp) ----

// The text of a world screen button, fetched once at construction; empty
// for a reference the talk table can not give.
CString FetchWorldButtonText(DWORD nStrRef);

// The clock of shared panel 0 (every screen's bar has it): steps its
// animation while the game clock runs, shows the time of day in its tooltip
// and pauses or resumes play when clicked on the world screen.
class CUIControlButtonWorldClock : public CUIControlFrameButton {
public:
    static constexpr int32_t kTooltip = 65027;
    // Game ticks in an hour and a minute of the clock face; the start time
    // of the "YEARS" table counts in seconds of 15 ticks.
    static constexpr uint32_t kTicksPerDay = 108000;
    static constexpr uint32_t kTicksPerHour = 4500;
    static constexpr uint32_t kTicksPerMinute = 75;
    static constexpr uint32_t kTicksPerSecond = 15;

    CUIControlButtonWorldClock(CUILayoutPanel* pPanel, const uint8_t* pRecord);

    void UpdateTooltip(BOOL bOver) override;
    void Render(BOOL bForce) override;
    void OnLButtonClick(int32_t x, int32_t y) override;

    // The hour (0..23) and minute of the game time with the start time of
    // the "YEARS" table, put into the talk table's tokens "CLOCK_HOUR" (12-
    // hour value), "CLOCK_MINUTE" and "CLOCK_AMPM".
    static void SetTimeTokens(int32_t& nHour, int32_t& nMinute);

    int32_t m_bClockRan = 1;      // the game clock ran at the last update
    int32_t m_nShownHour = -1;    // the time last put into the tooltip
    int32_t m_nShownMinute = -1;
};

// The dialogue panel's More button: goes on to the next page of a long text,
// or takes the click as the choice of the response.
class CUIControlButtonWorldDialogMore : public CUIControlPushButton {
public:
    CUIControlButtonWorldDialogMore(CUILayoutPanel* pPanel, const uint8_t* pRecord);

    // A forced state wins over the state asked for.
    void SetActive(BOOL bActive) override;
    // An active button draws on every frame.
    void Render(BOOL bForce) override;
    BOOL NeedsRender() override;
    void OnLButtonClick(int32_t x, int32_t y) override;

    void SetForcedState(uint8_t bForced, uint8_t bValue);

    // Set by the dialogue while its text runs past the shown lines.
    uint8_t m_bContinue = 0;
    uint8_t m_bForced = 0;
    uint8_t m_bForcedValue = 0;
};

// The game-over panel's Load and Quit buttons.
class CUIControlButtonWorldGameOverLoad : public CUIControlPushButton {
public:
    CUIControlButtonWorldGameOverLoad(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonWorldGameOverQuit : public CUIControlPushButton {
public:
    CUIControlButtonWorldGameOverQuit(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// A candidate's portrait of the party-selection panel (control id n shows
// candidate n).
class CUIControlButtonWorldPartyPortrait : public CUIControlToggleButton {
public:
    static constexpr COLORREF kSelectedFrameColour = 0x00FF00;
    static constexpr COLORREF kDeadTint = 0xB4B4B4;

    CUIControlButtonWorldPartyPortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord);

    // The candidate's overhead text, once until a portrait without a
    // candidate is hovered.
    BOOL ShowTooltip() override;
    void Render(BOOL bForce) override;
    void OnLButtonClick(int32_t x, int32_t y) override;

    // Shared by every portrait for the program's run.
    static uint8_t s_bOverheadShown;
};

class CUIControlButtonWorldPartyDone : public CUIControlPushButton {
public:
    CUIControlButtonWorldPartyDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonWorldPartyRemove : public CUIControlPushButton {
public:
    CUIControlButtonWorldPartyRemove(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The answer buttons 1 and 2 of the message boxes.
class CUIControlButtonWorldMessageBoxButton : public CUIControlPushButton {
public:
    CUIControlButtonWorldMessageBoxButton(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// One of the thirteen formations; the chosen one shows frame 2.
class CUIControlButtonWorldFormation : public CUIControlPushButton {
public:
    static constexpr uint32_t kCount = 13;
    static constexpr uint16_t kChosenFrame = 2;

    CUIControlButtonWorldFormation(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void HideTooltip() override;
    void OnLButtonClick(int32_t x, int32_t y) override;

    // The normal frame from the game's formation.
    void RefreshFrame();
};

class CUIControlButtonWorldFormationDone : public CUIControlPushButton {
public:
    CUIControlButtonWorldFormationDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void HideTooltip() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// (end of world screen controls)

// ---- container panel controls (ZvVtxScreenWorldContainer.cpp) ----

// An item slot of the container panel: ids 0..5 show the container's slots
// (3 a row), ids 10..13 the looting character's personal slots 22..41 (2 a
// row). A click moves the item to the other side.
class CUIControlButtonWorldContainerSlot : public CUIControlPushButton {
public:
    static constexpr int32_t kEmptyContainerTooltip = 4273;
    static constexpr int32_t kEmptyCharacterTooltip = 4275;
    enum : uint32_t { FlagHasItem = 0x1 };

    CUIControlButtonWorldContainerSlot(CUILayoutPanel* pPanel, const uint8_t* pRecord);

    // A press without the click sound.
    void OnLButtonDown(int32_t x, int32_t y) override;
    // Reads the shown slot into the icon, count and tooltip.
    void UpdateTooltip(BOOL bOver) override;
    void HideTooltip() override;
    void Render(BOOL bForce) override;
    void OnLButtonClick(int32_t x, int32_t y) override;

    BOOL IsContainerSide() const { return m_nID <= 5; }

    uint32_t m_nFlags = 0;
    CResourceName m_cIcon;
    int16_t m_nCount = 0;
};

// The scroll bars of the container panel: 52 the container side, 53 the
// character side.
class CUIControlScrollBarWorldContainer : public CUIControlScroller {
public:
    CUIControlScrollBarWorldContainer(CUILayoutPanel* pPanel, const uint8_t* pRecord);

    void OnKnobMoved() override;
    void ScrollUp() override;
    void ScrollDown() override;
    void PageUp() override;
    void PageDown() override;
};

// The container's picture: a cell animation named by SetPicture.
class CUIControlButtonWorldContainerPicture : public CUIControlPushButton {
public:
    CUIControlButtonWorldContainerPicture(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void Render(BOOL bForce) override;
    void SetPicture(const CResourceName& cName);

    CResourceName m_cPicture;
};

class CUIControlButtonWorldContainerDone : public CUIControlPushButton {
public:
    CUIControlButtonWorldContainerDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// (end of container panel controls)
