// The store screen's controls (bodies in VtxScreenStoreControls.cpp): the
// portraits, the function bar, the function panels' buttons, rows and
// scroll bars, the donation controls and the pop-ups' buttons. Every class
// reaches the store screen through GetStoreScreen().
#pragma once

#include "charscreens/VtxScreenInventoryControls.h"
#include "resource/DkDataTypes.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/Scroller.h"
#include "ui/controls/TextEntry.h"
#include "ui/controls/UIControlButtons.h"

#include <cstdint>

class CItem;
class CVtxScreenStore;

// The store screen object, or null before the application made it.
CVtxScreenStore* GetStoreScreen();

// ---- panel 1 ----

// A trader's portrait: a left click chooses the trader. The shared
// portrait's drawing with the member's state over it.
class CUIControlButtonStorePortrait : public CUIControlButtonPortrait {
public:
    CUIControlButtonStorePortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord);
};

// ---- panel 3: the function bar ----

class CUIControlButtonStoreDone : public CUIControlPushButton {
public:
    CUIControlButtonStoreDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Function buttons 0 to 6 (controls 1 to 7).
class CUIControlButtonStoreFunction : public CUIControlToggleButton {
public:
    CUIControlButtonStoreFunction(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
    void Render(BOOL bForce) override;
    void HideTooltip() override;
};

// ---- the action buttons of the function panels ----

class CUIControlButtonStoreBuy : public CUIControlPushButton {
public:
    CUIControlButtonStoreBuy(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonStoreSell : public CUIControlPushButton {
public:
    CUIControlButtonStoreSell(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonStoreIdentify : public CUIControlPushButton {
public:
    CUIControlButtonStoreIdentify(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonStoreSteal : public CUIControlPushButton {
public:
    CUIControlButtonStoreSteal(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonStoreBuyHealing : public CUIControlPushButton {
public:
    CUIControlButtonStoreBuyHealing(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonStoreRent : public CUIControlPushButton {
public:
    CUIControlButtonStoreRent(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonStoreDonate : public CUIControlPushButton {
public:
    CUIControlButtonStoreDonate(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// ---- rows ----

// A store list row (panels 4 and 7): the item's icon with its count, tinted
// with "STORTINT" when the style word is 0. The row is the button and the
// caption that shows its text: a press on the text is a press on the row
// (where the layout records the caption before the button).
class CUIControlButtonStoreItem : public CUIControlToggleButton {
public:
    CUIControlButtonStoreItem(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    BOOL IsOver(const POINT& pt) override;
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnRButtonClick(int32_t x, int32_t y) override;
    void Render(BOOL bForce) override;
    // Redraws only when the item changes.
    void SetItem(CItem* pItem);
    // The store row this button shows (by panel and first row); -1 on a
    // panel without store rows.
    int32_t GetStoreRowIndex(CVtxScreenStore& screen);

    CItem* m_pItem = nullptr;   // not owned
};

// A party list row (panels 4 and 7) or an identify row (panel 5); drawn as
// a store row.
class CUIControlButtonStorePartyItem : public CUIControlButtonStoreItem {
public:
    CUIControlButtonStorePartyItem(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnRButtonClick(int32_t x, int32_t y) override;
};

// A healing row (panel 6): the spell's icon; a press on its text is a press
// on the row, as for the item rows.
class CUIControlButtonStoreHealing : public CUIControlToggleButton {
public:
    CUIControlButtonStoreHealing(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    BOOL IsOver(const POINT& pt) override;
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnRButtonClick(int32_t x, int32_t y) override;
    void Render(BOOL bForce) override;
    // Redraws only when the spell changes.
    void SetSpell(const CResourceName& spell);
    // The healing row this button shows; -1 off the healing panel.
    int32_t GetHealingRowIndex(CVtxScreenStore& screen);

    CResourceName m_spell;
};

// ---- panel 8: rooms ----

// Room toggles 0 to 3 choose room types 1 to 4.
class CUIControlButtonStoreRoomSelect : public CUIControlToggleButton {
public:
    CUIControlButtonStoreRoomSelect(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Room pictures 4 to 7 choose room types 1 to 4.
class CUIControlButtonStoreRoomPicture : public CUIControlToggleButton {
public:
    CUIControlButtonStoreRoomPicture(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// ---- panel 9: drinks ----

class CUIControlButtonStoreDrink : public CUIControlPushButton {
public:
    CUIControlButtonStoreDrink(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// ---- panel 10: donation ----

// Control 4 raises the amount, control 5 lowers it, repeating while held.
class CUIControlButtonStoreDonationStep : public CUIControlRepeatButton {
public:
    CUIControlButtonStoreDonationStep(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnHeld() override;
};

// The typed donation amount: 1 to the party gold, anything else is ignored.
class CUIControlTextEntryStoreDonation : public CUIControlTextEntry {
public:
    CUIControlTextEntryStoreDonation(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void KillFocus() override;
};

// ---- pop-ups ----

// Buttons 0 and 1 of the message pop-ups (panels 11 and 12).
class CUIControlButtonStoreMessage : public CUIControlPushButton {
public:
    CUIControlButtonStoreMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Done of the information pop-ups (panels 13 and 14).
class CUIControlButtonStoreInfoDone : public CUIControlPushButton {
public:
    CUIControlButtonStoreInfoDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// ---- scroll bars ----

// A scroll bar bound to one of the screen's lists: n rows counted, v shown,
// the list's first row t. Each move that changes t refreshes the function
// panel and places the knob.
class CUIControlScrollerStore : public CUIControlScroller {
public:
    CUIControlScrollerStore(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnKnobMoved() override;
    void ScrollUp() override;
    void ScrollDown() override;
    void PageUp() override;
    void PageDown() override;
    // Places the knob for the list as it is now.
    void UpdateFromList();

protected:
    virtual int32_t GetRowCount(CVtxScreenStore& screen) = 0;
    virtual int32_t GetTop(CVtxScreenStore& screen) = 0;
    virtual void SetTop(CVtxScreenStore& screen, int32_t n) = 0;
    virtual int32_t GetVisibleRows() { return 4; }

private:
    // The highest first row, max(0, rows - visible rows).
    int32_t GetLastTop(CVtxScreenStore& screen);
    // Sets a new first row when it changed, refreshes the panel and places
    // the knob.
    void MoveTo(CVtxScreenStore& screen, int32_t nTop);
    // Refreshes the function panel and places the knob.
    void Refresh(CVtxScreenStore& screen);
};

class CUIControlScrollerStoreList : public CUIControlScrollerStore {
public:
    using CUIControlScrollerStore::CUIControlScrollerStore;

protected:
    int32_t GetRowCount(CVtxScreenStore& screen) override;
    int32_t GetTop(CVtxScreenStore& screen) override;
    void SetTop(CVtxScreenStore& screen, int32_t n) override;
};

class CUIControlScrollerStoreParty : public CUIControlScrollerStore {
public:
    using CUIControlScrollerStore::CUIControlScrollerStore;

protected:
    int32_t GetRowCount(CVtxScreenStore& screen) override;
    int32_t GetTop(CVtxScreenStore& screen) override;
    void SetTop(CVtxScreenStore& screen, int32_t n) override;
};

class CUIControlScrollerStoreIdentify : public CUIControlScrollerStore {
public:
    using CUIControlScrollerStore::CUIControlScrollerStore;

protected:
    int32_t GetRowCount(CVtxScreenStore& screen) override;
    int32_t GetTop(CVtxScreenStore& screen) override;
    void SetTop(CVtxScreenStore& screen, int32_t n) override;
};

class CUIControlScrollerStoreHealing : public CUIControlScrollerStore {
public:
    using CUIControlScrollerStore::CUIControlScrollerStore;

protected:
    int32_t GetRowCount(CVtxScreenStore& screen) override;
    int32_t GetTop(CVtxScreenStore& screen) override;
    void SetTop(CVtxScreenStore& screen, int32_t n) override;
};

class CUIControlScrollerStoreDrinks : public CUIControlScrollerStore {
public:
    using CUIControlScrollerStore::CUIControlScrollerStore;

protected:
    int32_t GetRowCount(CVtxScreenStore& screen) override;
    int32_t GetTop(CVtxScreenStore& screen) override;
    void SetTop(CVtxScreenStore& screen, int32_t n) override;
    int32_t GetVisibleRows() override { return 5; }
};
