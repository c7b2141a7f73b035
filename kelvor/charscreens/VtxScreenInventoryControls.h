// The inventory screen's controls: the slot buttons, the figure and the
// ground scroll bar of panel 3 (VtxScreenInventorySlotButtons.cpp), the
// controls of the pop-ups and the portraits (VtxScreenInventoryControls.cpp),
// and the default portrait of the shared panel, which every screen without a
// portrait class of its own shows. The store's information pop-up uses the
// two information controls too.
#pragma once

#include "worldscreen/ZvVtxButtonArray.h"
#include "resource/DkDataTypes.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/Scroller.h"
#include "ui/controls/TextEntry.h"
#include "ui/controls/UIControlButtons.h"

#include <cstdint>

class CItem;
class CVtxScreenInventory;

// The inventory screen object, or null before the application made it.
CVtxScreenInventory* GetInventoryScreen();

// ---- panel 3 ----

// A member slot (controls 0 to 43) or a ground slot (47 to 56). Its frame is
// the highlight: 0 nothing, 1 the carried item fits, 2 it fits and the
// pointer is over the button, 3 the selected weapon or its launcher.
class CUIControlButtonInventorySlot : public CUIControlPushButton {
public:
    CUIControlButtonInventorySlot(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnLButtonDblClk(int32_t x, int32_t y) override;
    void UpdateTooltip(BOOL bOver) override;
    void HideTooltip() override;
    void Render(BOOL bForce) override;
    void OnRButtonClick(int32_t x, int32_t y) override;
    // Redraws only when the frame changes.
    void SetHighlight(uint16_t nFrame);

    // What the button shows of its slot: the icon and count (none when the
    // slot shows no item), the background cells, the tooltip, and whether
    // the member cannot use the item shown (drawn tinted).
    struct Look {
        CResourceName icon;
        uint16_t nCount = 0;
        CResourceName background;
        DWORD dwTooltip = 0xFFFFFFFF;
        BOOL bUnusable = FALSE;
    };
    // False for a control the member cannot use, which shows nothing.
    // bDrawing: read by the drawing thread.
    BOOL ReadLook(Look& look, BOOL bDrawing);

    BOOL m_bDragging = FALSE;  // a press here started a move not yet finished
    BOOL m_bLeft = FALSE;      // the pointer left the button while dragging
};

// The member's figure (control 44): a drop target that equips.
class CUIControlButtonInventoryFigure : public CUIControlPushButton {
public:
    CUIControlButtonInventoryFigure(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void Render(BOOL bForce) override;
    // The bitmap the figure draws for the selected member: "IVP" and letters
    // 5 to 7 of its character animation's current cell; empty when there is
    // no current cell. bDrawing: read by the drawing thread.
    static CResourceName GetFigureBitmap(BOOL bDrawing);
};

// The ground slots' scroll bar (control 45): the ground pile in 5 rows of 2.
class CUIControlScrollerInventoryGround : public CUIControlScroller {
public:
    CUIControlScrollerInventoryGround(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnKnobMoved() override;
    void ScrollUp() override;
    void ScrollDown() override;
    void PageUp() override;
    void PageDown() override;
    // Redraws ground controls 47 to 56.
    void InvalidateGroundSlots();
    void UpdateKnobFromOffset();
};

// ---- panels 1 and 4 to 9 ----

// The default portrait of shared panel 1: party index = control id.
class CUIControlButtonPortrait : public CUIControlTrackingButton {
public:
    CUIControlButtonPortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord, BYTE nMouseButtons);
    void UpdateTooltip(BOOL bOver) override;
    void HideTooltip() override;
    BOOL ShowTooltip() override;
    void Render(BOOL bForce) override;
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnLButtonDoubleClick(int32_t x, int32_t y) override;
    void OnRButtonClick(int32_t x, int32_t y) override;
};

// The inventory's portrait: a drop target for the cursor item.
class CUIControlButtonInventoryPortrait : public CUIControlButtonPortrait {
public:
    CUIControlButtonInventoryPortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void UpdateTooltip(BOOL bOver) override;
    void Render(BOOL bForce) override;
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnLButtonDoubleClick(int32_t x, int32_t y) override;
    void SetDropHighlight(BOOL bOn);

    BOOL m_bGave = FALSE;            // the last click handed the cursor item over
    BOOL m_bDropHighlight = FALSE;
};

class CUIControlButtonInventorySplitIcon : public CUIControlPushButton {
public:
    CUIControlButtonInventorySplitIcon(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void Render(BOOL bForce) override;
    void SetIcon(const CResourceName& icon);

    CResourceName m_icon;
};

class CUIControlButtonInventorySplitCancel : public CUIControlPushButton {
public:
    CUIControlButtonInventorySplitCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

class CUIControlButtonInventorySplitDone : public CUIControlPushButton {
public:
    CUIControlButtonInventorySplitDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Controls 3 (more) and 4 (fewer) of the split pop-up.
class CUIControlButtonInventorySplitStep : public CUIControlRepeatButton {
public:
    CUIControlButtonInventorySplitStep(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnHeld() override;
};

class CUIControlTextEntryInventorySplitAmount : public CUIControlTextEntry {
public:
    CUIControlTextEntryInventorySplitAmount(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    // Takes a typed amount between 1 and the stack's count; else rewrites
    // the current amount.
    void KillFocus() override;
};

// The described item's icon (the inventory's and the store's information
// pop-ups).
class CUIControlButtonInventoryInfoIcon : public CUIControlPushButton {
public:
    CUIControlButtonInventoryInfoIcon(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void Render(BOOL bForce) override;
    void SetItem(CItem* pItem);

    CItem* m_pItem = nullptr;   // not owned
};

// Done of the information and ability pop-ups.
class CUIControlButtonInventoryDone : public CUIControlPushButton {
public:
    CUIControlButtonInventoryDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The described item's large picture (takes no clicks).
class CUIControlButtonInventoryInfoPicture : public CUIControlPushButton {
public:
    CUIControlButtonInventoryInfoPicture(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void Render(BOOL bForce) override;
    void SetPicture(const CResourceName& picture);

    CResourceName m_picture;
};

// Control 8 of the information pop-up: abilities or identify.
class CUIControlButtonInventoryInfoIdentify : public CUIControlPushButton {
public:
    CUIControlButtonInventoryInfoIdentify(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Control 9 of the information pop-up: use, copy or talk.
class CUIControlButtonInventoryInfoUse : public CUIControlPushButton {
public:
    CUIControlButtonInventoryInfoUse(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Controls 13 (previous) and 14 (next) of the information pop-up.
class CUIControlButtonInventoryInfoBrowse : public CUIControlPushButton {
public:
    CUIControlButtonInventoryInfoBrowse(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Controls 1 to 3 of the ability pop-up: abilities 0 to 2 of the item.
class CUIControlButtonInventoryAbility : public CUIControlToggleButton {
public:
    CUIControlButtonInventoryAbility(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void Render(BOOL bForce) override;
    void OnLButtonClick(int32_t x, int32_t y) override;
    // Copies every field unless the icon names are equal.
    void SetRecord(const CActionButtonRecord& record);
    int32_t GetAbilityIndex();

    CActionButtonRecord m_record;
};

class CUIControlButtonInventoryAbilityCancel : public CUIControlPushButton {
public:
    CUIControlButtonInventoryAbilityCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Option buttons 0 to 2 of the message pop-ups.
class CUIControlButtonInventoryMessage : public CUIControlPushButton {
public:
    CUIControlButtonInventoryMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};
