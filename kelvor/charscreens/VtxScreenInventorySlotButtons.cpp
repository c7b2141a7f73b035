// The inventory screen's panel 3 controls: the slot buttons, the figure and
// the ground slots' scroll bar.
//
// Input and the per-tick highlight run on the timer thread; Render runs on
// the main thread under the panel manager's lock. The slot buttons read the
// selected member through the screen's item queries; the figure holds the
// member with the drawing thread's share while it reads the animation.
#include "charscreens/VtxScreenInventoryControls.h"
#include "screen/VtxScreenInventoryData.h"

#include "charscreens/VtxScreenInventory.h"

#include "animation/zvanimation.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CIcon.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "screen/VtxScreenCharacterData.h"
#include "ui/DkUI.h"
#include "video/DkVidBitmap.h"
#include "video/DkVidImage.h"

#include <algorithm>
#include <cstring>

namespace invslotbuttons {

// The control ids of panel 3, by what they stand for.
constexpr uint32_t kLastEquipment = 9;
constexpr uint32_t kFirstWeapon = 10;
constexpr uint32_t kLastWeapon = 13;
constexpr uint32_t kFirstQuickItem = 14;
constexpr uint32_t kLastQuickItem = 18;
constexpr uint32_t kFirstQuiver = 19;
constexpr uint32_t kLastQuiver = 23;
constexpr uint32_t kFirstBackpack = 24;
constexpr uint32_t kLastBackpack = 43;
constexpr uint32_t kFirstGround = CVtxScreenInventory::FirstGroundControl;
constexpr uint32_t kLastGround = CVtxScreenInventory::LastGroundControl;

// Creature slots the weapon highlight looks at.
constexpr int32_t kFistSlot = 10;
constexpr int32_t kFirstWeaponSlot = 43;
constexpr int32_t kLastWeaponSlot = 46;

// Highlight frames of a slot button.
constexpr uint16_t kFrameNone = 0;
constexpr uint16_t kFrameFits = 1;
constexpr uint16_t kFrameFitsUnder = 2;
constexpr uint16_t kFrameSelected = 3;

// The ground slots: five rows of two.
constexpr int32_t kGroundColumns = 2;
constexpr int32_t kGroundRows = 5;
constexpr int32_t kGroundPage = kGroundColumns * kGroundRows;

// The plain slot frame and the tint over an item the member cannot use.
const char kPlainSlot[] = "IVSLOT";
const char kUnusableTint[] = "STORTINT";
constexpr DWORD kUnusableTintFlags = CellFlagTranslucent;
constexpr int kUnusableTintLevel = 192;
// The figure's bitmap: this prefix and letters 5 to 7 of the cell's name.
const char kFigurePrefix[] = "IVP";
constexpr int kFigureLettersFrom = 4;
constexpr int kFigureLetterCount = 3;

bool IsMemberControl(uint32_t nId) { return nId <= kLastBackpack; }
bool IsGroundControl(uint32_t nId) { return nId >= kFirstGround && nId <= kLastGround; }

// The creature slot a member control stands for; the first weapon control
// is read as the first weapon slot.
int32_t SlotOf(CVtxScreenInventory& screen, uint32_t nId)
{
    return nId == kFirstWeapon ? kFirstWeaponSlot : screen.GetControlSlot(static_cast<int32_t>(nId));
}

// Whether the pointer (the screen's last mouse point) lies over a control.
bool IsPointerOver(CVtxScreenInventory& screen, CUIControl& control)
{
    if (control.m_pPanel == nullptr)
        return false;
    const POINT pt{screen.m_lastMousePoint.x - control.m_pPanel->m_nX,
                   screen.m_lastMousePoint.y - control.m_pPanel->m_nY};
    return control.IsOver(pt) != FALSE;
}

// Whether the cursor item may go into the member's slot.
bool CursorItemFits(CVtxScreenInventory& screen, CVtxGame& game, int32_t nSlot)
{
    if (nSlot < 0)
        return false;
    DWORD dwReason = 0;
    return game.CanPlaceItemInSlot(static_cast<int16_t>(screen.m_selectedMember), static_cast<int16_t>(nSlot),
                                   screen.m_pCursorItem, dwReason) != FALSE;
}

// Equipment and quick items: 2 or 1 for a carried item that fits, else 0.
uint16_t FitFrame(CVtxScreenInventory& screen, CVtxGame& game, int32_t nSlot, bool bOver)
{
    if (screen.m_pCursorItem == nullptr || !CursorItemFits(screen, game, nSlot))
        return kFrameNone;
    return bOver ? kFrameFitsUnder : kFrameFits;
}

// What the weapon highlight needs of the member, read under one hold.
struct WeaponSelection {
    int32_t nSelected = -1;     // the selected weapon slot, the fist read as 43 while 43 is empty
    int32_t nLauncher = -1;     // the launcher slot of the selected ability, -1 none
    bool bFistWhileArmed = false;   // the fist is selected while a weapon slot holds an item
};

bool ReadWeaponSelection(CVtxScreenInventory& screen, WeaponSelection& out)
{
    return inventorydata::WithMemberShared(screen.GetSelectedMemberId(), [&](CGameSprite& member) {
        CItem* const* items = member.m_equipment.m_items;
        bool bArmed = false;
        for (int32_t s = kFirstWeaponSlot; s <= kLastWeaponSlot; ++s)
            bArmed = bArmed || items[s] != nullptr;
        const int32_t nSelected = member.m_equipment.m_selectedWeapon;
        out.bFistWhileArmed = nSelected == kFistSlot && bArmed;
        out.nSelected = nSelected == kFistSlot && items[kFirstWeaponSlot] == nullptr ? kFirstWeaponSlot : nSelected;
        CItem* pWeapon = out.nSelected >= 0 && out.nSelected < CGameSpriteEquipment::NUM_SLOTS
                             ? items[out.nSelected]
                             : nullptr;
        CItem* pLauncher =
            pWeapon != nullptr ? member.GetLauncherItem(pWeapon->GetAbility(member.m_equipment.m_selectedAbility))
                               : nullptr;
        if (pLauncher != nullptr) {
            for (int32_t s = kFirstWeaponSlot; s <= kLastWeaponSlot && out.nLauncher == -1; ++s)
                if (items[s] == pLauncher)
                    out.nLauncher = s;
            if (out.nLauncher == -1 && items[kFistSlot] == pLauncher)
                out.nLauncher = bArmed ? kFistSlot : kFirstWeaponSlot;
        }
    });
}

// Weapons and quiver: the selected weapon and its launcher show 3 with an
// empty cursor; with a carried item they show the fit (3 when it does not
// fit). Every other slot follows the fit rule.
uint16_t WeaponFrame(CVtxScreenInventory& screen, CVtxGame& game, int32_t nSlot, bool bOver)
{
    WeaponSelection selection;
    if (!ReadWeaponSelection(screen, selection))
        return FitFrame(screen, game, nSlot, bOver);
    if (nSlot < 0 || (nSlot != selection.nSelected && nSlot != selection.nLauncher))
        return FitFrame(screen, game, nSlot, bOver);
    if (screen.m_pCursorItem != nullptr) {
        if (!CursorItemFits(screen, game, nSlot))
            return kFrameSelected;
        return bOver ? kFrameFitsUnder : kFrameFits;
    }
    return selection.bFistWhileArmed ? kFrameNone : kFrameSelected;
}

// The ground pile of the selected member and its entry count rounded down
// to an even number; false when the member has no pile.
struct GroundView {
    CVtxScreenInventory* pScreen = nullptr;
    CVtxGame* pGame = nullptr;
    int32_t nPile = -1;
    int32_t nEven = 0;
};

bool ReadGround(GroundView& view)
{
    view.pScreen = GetInventoryScreen();
    view.pGame = Game();
    if (view.pScreen == nullptr || view.pGame == nullptr)
        return false;
    view.nPile = view.pScreen->GetGroundPile(view.pScreen->m_selectedMember, FALSE);
    if (view.nPile == -1)
        return false;
    view.nEven = std::max(view.pGame->GetContainerItemCount(view.nPile), 0) & ~1;
    return true;
}

// Draws the tint over a rectangle of the screen; nothing without the
// resource or a display.
void DrawUnusableTint(const RECT& rect)
{
    CCellImage tint;
    tint.SetResource(CResourceName(kUnusableTint));
    if (tint.GetResourceObject() == nullptr)
        return;
    POINT centre{0, 0};
    if (!tint.GetFrameCenter(centre, FALSE))
        return;
    tint.RenderToSurface(0, rect.left + centre.x, rect.top + centre.y, rect, nullptr, 0, kUnusableTintFlags,
                         kUnusableTintLevel);
}

// "IVP" and letters 5 to 7 of a cell-animation name (fewer when it is
// shorter).
CResourceName FigureBitmapName(const CResourceName& cell)
{
    char szCell[12] = {};
    cell.CopyTerminated(szCell);
    char szName[12] = {};
    std::strcpy(szName, kFigurePrefix);
    const size_t nLength = std::strlen(szCell);
    size_t nOut = std::strlen(szName);
    for (size_t i = kFigureLettersFrom; i < nLength && i < size_t(kFigureLettersFrom + kFigureLetterCount); ++i)
        szName[nOut++] = szCell[i];
    return CResourceName(szName);
}

} // namespace invslotbuttons

// ---- CUIControlButtonInventorySlot ----

CUIControlButtonInventorySlot::CUIControlButtonInventorySlot(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft | CUIControlPushButton::MouseRight, FALSE)
{
    EnableMouseTracking();
}

void CUIControlButtonInventorySlot::OnMouseMove(int32_t x, int32_t y)
{
    if (m_bDragging && !IsOver(POINT{x, y}))
        m_bLeft = TRUE;
}

// A press moves at once: it picks the slot's item up or puts the carried
// item down. The button takes the capture without the push button's sound
// and pressed frame, which would hide the highlight.
void CUIControlButtonInventorySlot::OnLButtonDown(int32_t /*x*/, int32_t /*y*/)
{
    if (!m_bActive || (m_nMouseButtons & MouseLeft) == 0)
        return;
    CVtxScreenInventory* pScreen = GetInventoryScreen();
    m_bPressed = 1;
    CUIManager* pManager = m_pPanel != nullptr ? m_pPanel->m_pManager : nullptr;
    if (pManager != nullptr)
        pManager->SetCapture(this, CUIManager::CaptureLeft);
    Invalidate();
    if (pManager != nullptr)
        pManager->HoldBackTooltip(static_cast<int32_t>(m_nID));
    if (pScreen != nullptr)
        pScreen->SwapWithSlot(static_cast<int32_t>(m_nID), TRUE, CVtxScreenInventory::kWholeStack);
    m_bDragging = TRUE;
    m_bLeft = FALSE;
}

// The release ends a drag: over this button the item stays on the cursor
// (or goes back when the pointer went away and came back); elsewhere it
// goes to the slot, the figure or the portrait under the pointer, and back
// to this slot when that refuses it.
void CUIControlButtonInventorySlot::OnLButtonUp(int32_t x, int32_t y)
{
    CVtxScreenInventory* pScreen = GetInventoryScreen();
    if (m_bDragging && pScreen != nullptr) {
        const int32_t nSelf = static_cast<int32_t>(m_nID);
        const uint16_t nAll = CVtxScreenInventory::kWholeStack;
        if (IsOver(POINT{x, y})) {
            if (m_bLeft)
                pScreen->SwapWithSlot(nSelf, TRUE, nAll);
        } else {
            const int32_t nPanelX = m_pPanel != nullptr ? m_pPanel->m_nX : 0;
            const int32_t nPanelY = m_pPanel != nullptr ? m_pPanel->m_nY : 0;
            const POINT ptScreen{x + nPanelX, y + nPanelY};
            const int32_t nTarget = pScreen->GetSlotControlAt(ptScreen);
            if (nTarget == -1) {
                const int32_t nPortrait = pScreen->GetPortraitAt(ptScreen);
                if (nPortrait != -1)
                    pScreen->GiveCursorItemToMember(nPortrait, TRUE);
                else
                    pScreen->SwapWithSlot(nSelf, TRUE, nAll);
            } else if (nTarget == static_cast<int32_t>(CVtxScreenInventory::ControlFigure)) {
                if (!pScreen->EquipCursorItem())
                    pScreen->SwapWithSlot(nSelf, FALSE, nAll);
            } else if (!pScreen->SwapWithSlot(nTarget, TRUE, nAll)) {
                // Silent, so that the refusal of the target stays on the
                // message line.
                pScreen->SwapWithSlot(nSelf, FALSE, nAll);
            }
        }
    }
    m_bDragging = FALSE;
    CUIControlPushButton::OnLButtonUp(x, y);
}

// The first press of a double click picked the slot's item up; this one
// puts it back. A stack put back this way opens the split pop-up on it.
void CUIControlButtonInventorySlot::OnLButtonDblClk(int32_t x, int32_t y)
{
    if (!m_bActive || (m_nMouseButtons & MouseLeft) == 0)
        return;
    CVtxScreenInventory* pScreen = GetInventoryScreen();
    if (pScreen == nullptr)
        return;
    CItem* pCarried = pScreen->m_pCursorItem;
    const bool bStack = pCarried != nullptr && pCarried->GetMaxStackAmount() > 1 &&
                        static_cast<uint16_t>(pCarried->GetUsageCount(0)) > 1;
    pScreen->SwapWithSlot(static_cast<int32_t>(m_nID), TRUE, CVtxScreenInventory::kWholeStack);
    if (IsOver(POINT{x, y}) && !m_bLeft && bStack && pScreen->m_pCursorItem == nullptr) {
        CSingleLock lock(&pScreen->GetUIManager()->m_critSect, TRUE);
        pScreen->m_popupSlot = static_cast<int32_t>(m_nID);
        pScreen->m_splitAmount = 1;
        pScreen->PushPopup(CVtxScreenInventory::PanelSplit);
    }
}

void CUIControlButtonInventorySlot::UpdateTooltip(BOOL bOver)
{
    CUIControlPushButton::UpdateTooltip(bOver);
    if (!m_bActive && !m_bInactiveRender)
        return;
    CVtxScreenInventory* pScreen = GetInventoryScreen();
    CVtxGame* pGame = Game();
    if (pScreen == nullptr || pGame == nullptr || m_pPanel == nullptr)
        return;
    if (!m_pPanel->m_bEnabled || !pScreen->m_popupStack.IsEmpty()) {
        SetHighlight(invslotbuttons::kFrameNone);
        return;
    }
    using namespace invslotbuttons;
    const bool bOverNow = IsPointerOver(*pScreen, *this);
    const bool bCarrying = pScreen->m_pCursorItem != nullptr;
    uint16_t nFrame = kFrameNone;
    if (m_nID <= kLastEquipment || (m_nID >= kFirstQuickItem && m_nID <= kLastQuickItem))
        nFrame = FitFrame(*pScreen, *pGame, SlotOf(*pScreen, m_nID), bOverNow);
    else if (m_nID >= kFirstBackpack && m_nID <= kLastBackpack)
        nFrame = bCarrying && bOverNow ? kFrameFitsUnder : kFrameNone;
    else if (IsGroundControl(m_nID))
        nFrame = !bCarrying ? kFrameNone : (bOverNow ? kFrameFitsUnder : kFrameFits);
    else if ((m_nID >= kFirstWeapon && m_nID <= kLastWeapon) || (m_nID >= kFirstQuiver && m_nID <= kLastQuiver))
        nFrame = WeaponFrame(*pScreen, *pGame, SlotOf(*pScreen, m_nID), bOverNow);
    SetHighlight(nFrame);
}

void CUIControlButtonInventorySlot::HideTooltip()
{
    CUIControlPushButton::HideTooltip();
    // The tooltip was drawn over the panel.
    if (m_pPanel != nullptr)
        m_pPanel->InvalidateRect(nullptr);
}

BOOL CUIControlButtonInventorySlot::ReadLook(Look& look, BOOL bDrawing)
{
    using namespace invslotbuttons;
    look = Look();
    CVtxScreenInventory* pScreen = GetInventoryScreen();
    CVtxGame* pGame = Game();
    if (pScreen == nullptr || pGame == nullptr)
        return FALSE;
    const int32_t nId = static_cast<int32_t>(m_nID);
    if (!pScreen->IsSlotUsable(nId, bDrawing))
        return FALSE;

    CResourceName emptyPicture;
    CVtxScreenInventory::GetEmptySlotLook(nId, pScreen->GetSelectedCompanionIndex(bDrawing), emptyPicture,
                                          look.dwTooltip);
    CItem* pItem = nullptr;
    DWORD dwName = 0xFFFFFFFF;
    CResourceName itemName;
    pScreen->GetControlItemInfo(nId, pItem, dwName, look.icon, itemName, look.nCount, bDrawing);
    if (IsMemberControl(m_nID)) {
        if (pItem == nullptr || pScreen->m_memberControllable.load() == 0) {
            look.icon = emptyPicture;
            look.nCount = 0;
            pItem = nullptr;
        } else {
            look.dwTooltip = dwName;
        }
    } else if (!look.icon.IsEmpty()) {
        look.dwTooltip = dwName;
    } else {
        pItem = nullptr;
    }

    // The empty-slot picture while the slot shows no item, else the plain
    // slot frame.
    const bool bShowsNoItem = look.icon == emptyPicture || look.icon.IsEmpty() || look.icon == kPlainSlot;
    look.background = !emptyPicture.IsEmpty() && bShowsNoItem ? emptyPicture : CResourceName(kPlainSlot);
    if (bShowsNoItem) {
        look.icon = CResourceName();
        look.nCount = 0;
    } else if (IsMemberControl(m_nID) && pItem != nullptr) {
        DWORD dwReason = 0;
        look.bUnusable = !pGame->CheckItemUsable(static_cast<int16_t>(pScreen->m_selectedMember), pItem, dwReason,
                                                 bDrawing ? FALSE : TRUE);
    }
    return TRUE;
}

void CUIControlButtonInventorySlot::Render(BOOL bForce)
{
    const BOOL bDue = m_bVisible && (m_bActive || m_bInactiveRender) && (bForce || m_nRedrawCountdown.load() > 0);
    if (!bDue)
        return;
    Look look;
    if (!ReadLook(look, TRUE)) {
        if (m_nRedrawCountdown.load() > 0)
            m_nRedrawCountdown.fetch_sub(1);
        SetTooltipRef(-1);
        return;
    }
    if (m_cellImage.GetResourceName() != look.background)
        m_cellImage.SetResource(look.background);

    CUIControlPushButton::Render(bForce);

    if (!look.icon.IsEmpty() && GetScreenMode() != nullptr) {
        const RECT rect = GetScreenRect();
        CIcon::RenderIcon(rect, look.icon, m_bEnabled ? 0u : 2u, look.nCount, 0, 0);
        if (look.bUnusable)
            invslotbuttons::DrawUnusableTint(rect);
    }
    SetTooltipRef(static_cast<int32_t>(look.dwTooltip));
}

void CUIControlButtonInventorySlot::OnRButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenInventory* pScreen = GetInventoryScreen();
    CVtxGame* pGame = Game();
    if (pScreen == nullptr || pGame == nullptr)
        return;
    CSingleLock lock(&pScreen->GetUIManager()->m_critSect, TRUE);
    if (!inventorydata::MemberHold(pScreen->GetSelectedMemberId(), inventorydata::Hold::Shared).IsHeld())
        return;
    CItem* pItem = nullptr;
    DWORD dwName = 0xFFFFFFFF;
    CResourceName icon;
    CResourceName itemName;
    uint16_t nCount = 0;
    pScreen->GetControlItemInfo(static_cast<int32_t>(m_nID), pItem, dwName, icon, itemName, nCount);
    if (pItem == nullptr)
        return;
    pScreen->m_popupSlot = static_cast<int32_t>(m_nID);
    pScreen->PushPopup(CVtxScreenInventory::PanelInfo);
}

void CUIControlButtonInventorySlot::SetHighlight(uint16_t nFrame)
{
    if (m_cellImage.GetFrame() == static_cast<int16_t>(nFrame))
        return;
    m_cellImage.SetFrame(static_cast<int16_t>(nFrame));
    Invalidate();
}

// ---- CUIControlButtonInventoryFigure ----

CUIControlButtonInventoryFigure::CUIControlButtonInventoryFigure(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonInventoryFigure::OnMouseMove(int32_t /*x*/, int32_t /*y*/)
{
}

// A press equips the carried item; with an empty cursor nothing happens.
void CUIControlButtonInventoryFigure::OnLButtonDown(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenInventory* pScreen = GetInventoryScreen())
        pScreen->EquipCursorItem();
}

void CUIControlButtonInventoryFigure::Render(BOOL bForce)
{
    if (!m_bVisible || (!m_bActive && !m_bInactiveRender))
        return;
    const int16_t nCountdown = m_nRedrawCountdown.load();
    if (nCountdown == 0 && !bForce)
        return;
    if (nCountdown > 0)
        m_nRedrawCountdown.fetch_sub(1);
    const CResourceName name = GetFigureBitmap(TRUE);
    if (name.IsEmpty() || GetScreenMode() == nullptr)
        return;
    CBitmapImage bitmap(name);
    const RECT rect = GetScreenRect();
    bitmap.RenderToSurface(0, rect.left, rect.top, rect, 0, FALSE);
}

CResourceName CUIControlButtonInventoryFigure::GetFigureBitmap(BOOL bDrawing)
{
    CVtxScreenInventory* pScreen = GetInventoryScreen();
    CVtxGame* pGame = Game();
    if (pScreen == nullptr || pGame == nullptr)
        return CResourceName();
    CResourceName name;
    inventorydata::WithMember(pScreen->GetSelectedMemberId(),
                              bDrawing ? inventorydata::Hold::Drawing : inventorydata::Hold::Shared,
                              [&](CGameSprite& member) {
                                  auto* pType = dynamic_cast<CGameAnimationTypeZorvanthelCharacter*>(
                                      member.GetAnimation().GetAnimationType());
                                  CCellImage* pCell = pType != nullptr ? pType->GetCurrentCell() : nullptr;
                                  if (pCell != nullptr)
                                      name = invslotbuttons::FigureBitmapName(pCell->GetResourceName());
                              });
    return name;
}

// ---- CUIControlScrollerInventoryGround ----

CUIControlScrollerInventoryGround::CUIControlScrollerInventoryGround(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlScroller(pPanel, pRecord)
{
}

// The offset follows the knob; a track of no length (a layout can make
// one) shows the top of the pile.
void CUIControlScrollerInventoryGround::OnKnobMoved()
{
    invslotbuttons::GroundView view;
    if (!invslotbuttons::ReadGround(view))
        return;
    int32_t nOffset = 0;
    if (m_nTrackLength > 0)
        nOffset = view.nEven * static_cast<int32_t>(m_nKnobPosition) / static_cast<int32_t>(m_nTrackLength);
    view.pScreen->m_groundOffset = std::max(nOffset, 0) & ~1;
    InvalidateGroundSlots();
    UpdateKnobFromOffset();
}

void CUIControlScrollerInventoryGround::ScrollUp()
{
    invslotbuttons::GroundView view;
    if (!invslotbuttons::ReadGround(view))
        return;
    int32_t& nOffset = view.pScreen->m_groundOffset;
    if (nOffset > 0)
        nOffset = std::max(nOffset - invslotbuttons::kGroundColumns, 0);
    InvalidateGroundSlots();
    UpdateKnobFromOffset();
}

void CUIControlScrollerInventoryGround::ScrollDown()
{
    invslotbuttons::GroundView view;
    if (!invslotbuttons::ReadGround(view))
        return;
    int32_t& nOffset = view.pScreen->m_groundOffset;
    if (nOffset < view.nEven)
        nOffset += invslotbuttons::kGroundColumns;
    InvalidateGroundSlots();
    UpdateKnobFromOffset();
}

void CUIControlScrollerInventoryGround::PageUp()
{
    invslotbuttons::GroundView view;
    if (!invslotbuttons::ReadGround(view))
        return;
    int32_t& nOffset = view.pScreen->m_groundOffset;
    const int32_t nNew = std::max(nOffset - invslotbuttons::kGroundPage, 0);
    if (nNew == nOffset)
        return;
    nOffset = nNew;
    InvalidateGroundSlots();
    UpdateKnobFromOffset();
}

void CUIControlScrollerInventoryGround::PageDown()
{
    invslotbuttons::GroundView view;
    if (!invslotbuttons::ReadGround(view))
        return;
    int32_t& nOffset = view.pScreen->m_groundOffset;
    const int32_t nNew = std::max(std::min(nOffset + invslotbuttons::kGroundPage, view.nEven), 0);
    if (nNew == nOffset)
        return;
    nOffset = nNew;
    InvalidateGroundSlots();
    UpdateKnobFromOffset();
}

void CUIControlScrollerInventoryGround::InvalidateGroundSlots()
{
    if (m_pPanel == nullptr)
        return;
    for (uint32_t nId = invslotbuttons::kFirstGround; nId <= invslotbuttons::kLastGround; ++nId)
        if (CUIControl* pSlot = m_pPanel->GetControl(nId))
            pSlot->Invalidate();
}

void CUIControlScrollerInventoryGround::UpdateKnobFromOffset()
{
    invslotbuttons::GroundView view;
    if (!invslotbuttons::ReadGround(view))
        return;
    UpdateKnob(static_cast<int16_t>(view.pScreen->m_groundOffset / invslotbuttons::kGroundColumns),
               static_cast<int16_t>((view.nEven + invslotbuttons::kGroundPage) / invslotbuttons::kGroundColumns),
               static_cast<int16_t>(invslotbuttons::kGroundRows));
}
