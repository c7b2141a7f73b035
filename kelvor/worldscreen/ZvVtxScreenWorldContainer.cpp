// The container pop-up's controls: the item slots of both sides, the
// container's picture, Done and the two scroll bars.
#include "worldscreen/ZvVtxScreenWorld.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "frame/Dravek.h"
#include "ui/VtxCursor.h"
#include "frame/DkAssert.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "menuscreens/VtxScreenChapter.h"
#include "charscreens/VtxScreenInventory.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "worldscreen/WorldView.h"
#include "screen/ckelvorprojector.h"
#include "ui/DkUIControls.h"

#include "script/CScriptAction.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/UIControlButtons.h"
#include "util/ByteOrder.h"
#include "game/CIcon.h"
#include "game/CItem.h"
#include "game/CRuleTables.h"
#include "ui/controls/Caption.h"
#include "video/DkVideo.h"
#include "worldscreen/ZvVtxScreenWorldControls.h"

#include <algorithm>
#include <cstring>

namespace worldcontainer {

// Moves items between a looted container and the character looting it, and keeps the pop-up that
// shows both sides up to date. The click, tooltip and scroll handlers start with Require, which
// gathers the world screen, the game and the two ids. A click on a slot then runs TakeItem or
// GiveItem, which carry the item in a hand pointer that must be empty again at the end. Both sides
// share the view offsets m_containerRow and m_containerPartyRow: the scroll bars and the moves
// write them, and the slots turn them into item indexes. The slots draw from a cached icon and
// count that UpdateTooltip refreshes.
constexpr uint32_t kContainerPanel = CZvVtxScreenWorld::PanelContainer;
constexpr uint32_t kGoldCaption = 0x10000036;
constexpr uint32_t kWeightButton = 54;
constexpr uint32_t kContainerScrollBar = 52;
constexpr uint32_t kCharacterScrollBar = 53;
// The character side: personal slots 22..41, two a row, two rows shown.
constexpr int16_t kFirstPersonalSlot = 22;
constexpr int16_t kLastPersonalSlot = 41;
// Slots 22 to 41 are 20 slots, which at two a row make ten rows; a change to the slot range has to
// change this as well.
constexpr int32_t kCharacterRows = 10;
// Both sides show two rows, which gives the slot controls their ids: 0 to 5 for the container (two
// rows of three) and 10 to 13 for the character (two rows of two).
constexpr int32_t kShownRows = 2;
constexpr int32_t kContainerColumns = 3;
constexpr int32_t kCharacterColumns = 2;
// A container slot past the last item: the container appends.
constexpr int16_t kFirstFreeSlot = 0x7FFF;
// The whole stack (taken as unsigned).
constexpr int16_t kWholeStack = -1;

// A snapshot taken at the start of an operation and passed down by reference; -1 in an id means
// there is no container or no looter.
struct Looting {
    CZvVtxScreenWorld* pWorld = nullptr;
    CVtxGame* pGame = nullptr;
    int32_t nContainerId = -1;
    int32_t nUserId = -1;
};

// What every operation of the panel needs: the world screen, the game and a
// container being looted.
Looting Require()
{
    // The result can still hold null pointers or an id of -1, so the callers test what they use
    // before going on.
    Looting l;
    l.pWorld = WorldScreen();
    l.pGame = Game();
    DK_ASSERT(l.pWorld != nullptr);
    DK_ASSERT(l.pGame != nullptr);
    if (l.pGame != nullptr) {
        l.nContainerId = l.pGame->m_containerId;
        l.nUserId = l.pGame->m_containerUserId;
    }
    DK_ASSERT(l.nContainerId != -1);
    return l;
}

// The container's rows of three; the side scrolls until its last row is
// the first one shown.
int32_t ContainerRows(CVtxGame& game, int32_t nContainerId)
{
    // Rounds up, so a partly filled row counts: 7 items give (7 + 2) / 3 = 3 rows, 6 give 2, and
    // an empty container gives 0.
    return (game.GetContainerItemCount(nContainerId) + kContainerColumns - 1) / kContainerColumns;
}

// Runs fn on the looting character held under a share of the game thread;
// false when it can not be held.
template <class Fn> bool WithLooter(CVtxGame& game, int32_t nId, Fn fn)
{
    // The creature is held only while fn runs, so fn must copy out what it needs and not keep the
    // reference.
    CGameObject* pObject = nullptr;
    if (nId == -1 || game.m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
        return false;
    auto* pCreature = dynamic_cast<CGameSprite*>(pObject);
    if (pCreature != nullptr)
        fn(*pCreature);
    // Also reached when the object is not a CGameSprite: the share was taken before its kind was
    // known and has to be given back either way.
    game.m_objectRegistry.ReleaseShareFast(nId);
    // True says only that fn ran on a held creature, not that fn achieved anything; callers pass
    // results out through captured variables.
    return pCreature != nullptr;
}

CUILayoutPanel* Panel(CZvVtxScreenWorld& world)
{
    return world.m_manager.GetPanel(kContainerPanel);
}

// Places the knob of a side's scroll bar on its view offset.
void PlaceKnob(CZvVtxScreenWorld& world, CVtxGame& game, int32_t nContainerId, uint32_t nBar)
{
    // A missing panel, a missing control and a control of another class all end as a null bar, and
    // the call then does nothing.
    CUILayoutPanel* pPanel = Panel(world);
    auto* pBar = pPanel != nullptr ? dynamic_cast<CUIControlScroller*>(pPanel->GetControl(nBar)) : nullptr;
    if (pBar == nullptr)
        return;
    // The row total less the rows shown has to match nMax in SideOf. For 7 items the total is 3 +
    // 2 = 5 and 5 - 2 leaves offsets 0 to 3; the character side has 10 - 2 = 8.
    if (nBar == kContainerScrollBar)
        pBar->UpdateKnob(static_cast<int16_t>(world.m_containerRow),
                         static_cast<int16_t>(std::max(ContainerRows(game, nContainerId), 0) + kShownRows),
                         static_cast<int16_t>(kShownRows));
    else
        pBar->UpdateKnob(static_cast<int16_t>(world.m_containerPartyRow), static_cast<int16_t>(kCharacterRows),
                         static_cast<int16_t>(kShownRows));
}

void RedrawPanel(CZvVtxScreenWorld& world)
{
    if (CUILayoutPanel* pPanel = Panel(world))
        pPanel->InvalidateRect(nullptr);
}

// The weight button and the gold caption after a move.
void RefreshWeightAndGold(CZvVtxScreenWorld& world, CVtxGame& game, int32_t nUserId)
{
    CUILayoutPanel* pPanel = Panel(world);
    if (pPanel == nullptr)
        return;
    auto* pWeight = dynamic_cast<CUIControlEncumbranceButton*>(pPanel->GetControl(kWeightButton));
    // The creature's numbers are read while it is held. A panel without the weight button still
    // counts as held, so the gold caption below is updated all the same.
    const bool bHeld = WithLooter(game, nUserId, [&](CGameSprite& creature) {
        if (pWeight == nullptr)
            return;
        int32_t nUsed = 0;
        int32_t nTotal = 0;
        creature.CountInventoryItems(nUsed, nTotal);
        pWeight->SetSlots(nUsed, nTotal);
        const CComputedStats& stats = creature.m_derivedStats;
        // The weight limit is the sum of two table entries, one looked up by strength and one by
        // the extra strength; both come from the derived stats, not the base ones.
        const int32_t nLimit = game.m_ruleTables.STRMOD.GetAtInt(3, stats.m_strength) +
                               game.m_ruleTables.STRMODEX.GetAtInt(3, stats.m_strengthExtra);
        pWeight->SetWeight(static_cast<uint32_t>(creature.GetTotalItemWeight()), static_cast<uint32_t>(nLimit));
    });
    if (!bHeld)
        return;
    if (auto* pGold = dynamic_cast<CUIControlCaption*>(pPanel->GetControl(kGoldCaption))) {
        CString sGold;
        // This is the gold of the whole party, the same purse TakeItem pays money into, not that
        // of the looting character.
        sGold.Format("%d", game.GetPartyGold());
        pGold->SetText(sGold);
    }
}

// An item that found no place on the character goes back into the
// container: its own slot, else the container's end; only when neither
// takes it does the game keep it on the character or discard it.
void ReturnToContainer(CVtxGame& game, int32_t nContainerId, int32_t nUserId, int16_t nSlot, CItem*& pHand)
{
    // The hand is a reference and is null on every way out, so the caller must not use the item
    // after this call.
    DWORD dwCode = 0;
    // Success alone is not enough: the swap may leave another item in the hand, and that one still
    // needs a place, so it goes on to the next attempt.
    if (game.SwapItemWithContainer(nContainerId, nSlot, pHand, dwCode, kWholeStack, 0) && pHand == nullptr)
        return;
    if (game.SwapItemWithContainer(nContainerId, kFirstFreeSlot, pHand, dwCode, kWholeStack, 0) && pHand == nullptr)
        return;
    if (pHand != nullptr)
        game.KeepCriticalItem(pHand, nUserId);
    pHand = nullptr;
}

// The personal slot an item goes to: a stack of the same item with room
// for it all, else the first empty slot; -1 when there is none.
int16_t FindPersonalSlot(CVtxGame& game, int32_t nUserId, CItem* pItem)
{
    // Stays -1 also when the looter can not be held, so TakeItem treats that case like a full
    // inventory.
    int16_t nSlot = -1;
    WithLooter(game, nUserId, [&](CGameSprite& creature) {
        CItem** items = creature.m_equipment.m_items;
        const int32_t nMaxStack = pItem->GetMaxStackAmount();
        // Only a stack that takes the whole amount will do, as items are not split here: with a
        // maximum of 20, a stack of 15 accepts 5 more but not 6.
        if (nMaxStack > 1) {
            const int32_t nCount = pItem->GetUsageCount(0);
            for (int16_t t = kFirstPersonalSlot; t <= kLastPersonalSlot && nSlot == -1; ++t)
                if (items[t] != nullptr && items[t]->m_resRef == pItem->m_resRef &&
                    items[t]->GetUsageCount(0) + nCount <= nMaxStack)
                    nSlot = t;
        }
        // Skipped when a stack was found, because nSlot is then no longer -1. An item with an
        // empty icon name counts as an empty slot, the same test the tooltip and the container
        // search use.
        for (int16_t t = kFirstPersonalSlot; t <= kLastPersonalSlot && nSlot == -1; ++t)
            if (items[t] == nullptr || items[t]->GetIcon() == CResourceName())
                nSlot = t;
    });
    return nSlot;
}

void TakeItem(const Looting& l, int32_t nId)
{
    CZvVtxScreenWorld& world = *l.pWorld;
    CVtxGame& game = *l.pGame;
    const int16_t nIndex = game.GetCharacterIndex(l.nUserId);
    // Control id to container index: with the view on row 2, control 4 is item 2 * 3 + 4 = 10.
    const int16_t s = static_cast<int16_t>(world.m_containerRow * kContainerColumns + nId);
    // The swap goes in with an empty hand, so it can only take out; a hand still empty afterwards
    // means the slot had nothing, and only weight and gold are refreshed.
    CItem* pHand = nullptr;
    DWORD dwCode = 0;
    if (game.SwapItemWithContainer(l.nContainerId, s, pHand, dwCode, kWholeStack, 0) && pHand != nullptr) {
        // Read while the hand surely holds the item: money and merged stacks
        // go to the disposable list below.
        const CInventoryItemSound pickedUp = CVtxScreenInventory::ReadItemSound(pHand, FALSE);
        // Money needs no personal slot, so this comes before the slot search and works with a full
        // inventory too.
        if (pHand->m_resRef == CResourceName("COPPER")) {
            // Money goes into the party's purse.
            game.SetPartyGold(game.GetPartyGold() + pHand->GetUsageCount(0));
            // The item goes to the disposable list instead of being deleted here, and the hand is
            // cleared because the item is no longer ours.
            game.AddDisposableItem(pHand);
            pHand = nullptr;
        } else {
            const int16_t t = FindPersonalSlot(game, l.nUserId, pHand);
            // No room: the item goes back to the slot it came from if that takes it, and no sound
            // is played.
            if (t == -1) {
                ReturnToContainer(game, l.nContainerId, l.nUserId, s, pHand);
                RedrawPanel(world);
                RefreshWeightAndGold(world, game, l.nUserId);
                return;
            }
            const int32_t nShown = t - kFirstPersonalSlot;
            const int32_t nFirst = world.m_containerPartyRow * kCharacterColumns;
            // The view follows the item only if its slot is out of sight. On row 0 the positions 0
            // to 3 are visible; slot 31 is position 9, so the view moves to row 4.
            if (nShown < nFirst || nShown > nFirst + kShownRows * kCharacterColumns - 1) {
                // The limit of 8 keeps two full rows in view: slot 41 is position 19 in row 9, but
                // the view stops at row 8 and shows rows 8 and 9.
                const int32_t nRow = std::min(nShown / kCharacterColumns, kCharacterRows - kShownRows);
                if (nRow != world.m_containerPartyRow) {
                    world.m_containerPartyRow = nRow;
                    PlaceKnob(world, game, l.nContainerId, kCharacterScrollBar);
                }
            }
            DWORD dwReason = 0;
            // An item left in the hand counts as a failure even if the call succeeded, since
            // whatever is in it would otherwise be lost; it goes to the container instead.
            if (!game.AddItemToCharacter(nIndex, pHand, t, dwReason, kWholeStack, 0) || pHand != nullptr) {
                ReturnToContainer(game, l.nContainerId, l.nUserId, s, pHand);
                RedrawPanel(world);
                RefreshWeightAndGold(world, game, l.nUserId);
                return;
            }
        }
        CVtxScreenInventory::PlayItemSound(CInventoryItemSound(), pickedUp);
        if (CUIManager* pManager = &world.m_manager; pManager->GetTooltipControl() != nullptr)
            pManager->GetTooltipControl()->HideTooltip();
        RedrawPanel(world);
    }
    RefreshWeightAndGold(world, game, l.nUserId);
}

// The first container slot without an item; the count when every slot is
// full.
int16_t FirstEmptyContainerSlot(CVtxGame& game, int32_t nContainerId)
{
    const int32_t nCount = game.GetContainerItemCount(nContainerId);
    for (int16_t j = 0; j < nCount; ++j) {
        CItem* pItem = nullptr;
        DWORD dwName = 0;
        // Declared inside the loop so that each slot starts with an empty name and can not inherit
        // the icon of the one before.
        CResourceName cIcon;
        CResourceName cResRef;
        int16_t nItems = 0;
        game.GetContainerItemInfo(nContainerId, j, pItem, dwName, cIcon, cResRef, nItems);
        if (cIcon == CResourceName())
            return j;
    }
    return static_cast<int16_t>(nCount);
}

void GiveItem(const Looting& l, int32_t nId)
{
    CZvVtxScreenWorld& world = *l.pWorld;
    CVtxGame& game = *l.pGame;
    const int16_t nIndex = game.GetCharacterIndex(l.nUserId);
    // Control ids 10 to 13 become personal slots: on row 0, 10 + 0 + 12 = 22 up to 25; on row 8,
    // 38 up to 41.
    const int16_t t = static_cast<int16_t>(nId + world.m_containerPartyRow * kCharacterColumns + 12);
    CItem* pHand = nullptr;
    DWORD dwReason = 0;
    // Called with an empty hand, this takes the item off the character; a hand still null means
    // the slot was empty.
    if (game.AddItemToCharacter(nIndex, pHand, t, dwReason, kWholeStack, 0) && pHand != nullptr) {
        const int16_t j = FirstEmptyContainerSlot(game, l.nContainerId);
        const int32_t nFirst = world.m_containerRow * kContainerColumns;
        // Six container slots are in view. On row 0 these are 0 to 5, so a free slot 7 moves the
        // view to row 7 / 3 = 2, which shows 6 to 11.
        if (j < nFirst || j > nFirst + kShownRows * kContainerColumns - 1) {
            world.m_containerRow = j / kContainerColumns;
            PlaceKnob(world, game, l.nContainerId, kContainerScrollBar);
        }
        DWORD dwCode = 0;
        // Read before the container takes the item: a merge there hands it to
        // the disposable list.
        const CInventoryItemSound putDown = CVtxScreenInventory::ReadItemSound(pHand, TRUE);
        // The order matters: the free slot, then the container's end, then back to the character's
        // own slot. Each attempt is made only if the one before failed or left something in the
        // hand.
        const bool bPlaced =
            (game.SwapItemWithContainer(l.nContainerId, j, pHand, dwCode, kWholeStack, 0) && pHand == nullptr) ||
            (game.SwapItemWithContainer(l.nContainerId, kFirstFreeSlot, pHand, dwCode, kWholeStack, 0) &&
             pHand == nullptr) ||
            (game.AddItemToCharacter(nIndex, pHand, t, dwReason, kWholeStack, 0) && pHand == nullptr);
        if (bPlaced) {
            // Also played when the item ended up back on the character, as that counts as placed
            // too.
            CVtxScreenInventory::PlayItemSound(putDown, CInventoryItemSound());
        } else {
            // The last resort when all three attempts failed; the hand is cleared afterwards
            // because the item now belongs to the game.
            if (pHand != nullptr)
                game.KeepCriticalItem(pHand, l.nUserId);
            pHand = nullptr;
        }
        RedrawPanel(world);
    }
    RefreshWeightAndGold(world, game, l.nUserId);
}

} // namespace worldcontainer

// ---- Item slots --------------------------------------------------------------------------------

CUIControlButtonWorldContainerSlot::CUIControlButtonWorldContainerSlot(CUILayoutPanel* pPanel,
                                                                       const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    EnableMouseTracking();
}

// Only shows the pressed frame and takes the capture; the item itself moves in OnLButtonClick.
void CUIControlButtonWorldContainerSlot::OnLButtonDown(int32_t /*x*/, int32_t /*y*/)
{
    if (!m_bActive || !m_bEnabled)
        return;
    m_cellImage.SetFrame(static_cast<int16_t>(m_nPressedFrame));
    m_bPressed = 1;
    if (m_pPanel != nullptr && m_pPanel->m_pManager != nullptr)
        m_pPanel->m_pManager->SetCapture(this, CUIManager::CaptureLeft);
    Invalidate();
}

// Also refreshes the icon, count and item flag that Render draws from, so a scrolled or changed
// slot shows its new item only after this has run.
void CUIControlButtonWorldContainerSlot::UpdateTooltip(BOOL bOver)
{
    CUIControlPushButton::UpdateTooltip(bOver);
    if (!m_bVisible)
        return;
    const worldcontainer::Looting l = worldcontainer::Require();
    if (l.pWorld == nullptr || l.pGame == nullptr)
        return;
    CItem* pItem = nullptr;
    DWORD dwName = 0;
    CResourceName cIcon;
    CResourceName cResRef;
    int16_t nCount = 0;
    if (IsContainerSide())
        l.pGame->GetContainerItemInfo(l.nContainerId,
                                      static_cast<int16_t>(l.pWorld->m_containerRow * 3 + static_cast<int32_t>(m_nID)),
                                      pItem, dwName, cIcon, cResRef, nCount);
    else
        l.pGame->GetCharacterItemInfo(
            l.pGame->GetCharacterIndex(l.nUserId),
            static_cast<int16_t>(static_cast<int32_t>(m_nID) + l.pWorld->m_containerPartyRow * 2 + 12), pItem, dwName,
            cIcon, cResRef, nCount);
    // An empty icon name is the sign of an empty slot; it then gets the fixed text of its side
    // instead of an item name.
    if (cIcon == CResourceName()) {
        m_nFlags &= ~static_cast<uint32_t>(FlagHasItem);
        m_nTooltipRef = IsContainerSide() ? kEmptyContainerTooltip : kEmptyCharacterTooltip;
    } else {
        m_nFlags |= FlagHasItem;
        m_nTooltipRef = static_cast<int32_t>(dwName);
    }
    // Redraws only on a real change, so repeated calls cost no drawing. The tooltip text was set
    // above already, which covers two different items with the same icon and count.
    if (!(cIcon == m_cIcon) || nCount != m_nCount) {
        m_cIcon = cIcon;
        m_nCount = nCount;
        Invalidate();
        l.pWorld->m_manager.ClearTooltip(4);
    }
}

void CUIControlButtonWorldContainerSlot::HideTooltip()
{
    CUIControlPushButton::HideTooltip();
    if (m_pPanel != nullptr)
        m_pPanel->InvalidateRect(nullptr);
}

void CUIControlButtonWorldContainerSlot::Render(BOOL bForce)
{
    // Worked out before the base class draws, so that nothing the base call does to the countdown
    // can suppress the icon; the icon has to come second to lie on top of the button.
    const BOOL bDue = m_bVisible && (m_bActive || m_bInactiveRender) && (bForce || m_nRedrawCountdown.load() > 0);
    CUIControlPushButton::Render(bForce);
    if (bDue && (m_nFlags & FlagHasItem) != 0)
        CIcon::RenderIcon(GetScreenRect(), m_cIcon, 0, static_cast<uint16_t>(m_nCount), 0, 0);
}

void CUIControlButtonWorldContainerSlot::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    const worldcontainer::Looting l = worldcontainer::Require();
    if (l.pWorld == nullptr || l.pGame == nullptr || l.nContainerId == -1)
        return;
    // Ids 6 to 9 belong to neither side; the index sums in TakeItem and GiveItem hold only for the
    // two ranges named here.
    DK_ASSERT(m_nID <= 5 || (m_nID >= 10 && m_nID <= 13));
    // Nothing moves for a looter that can not be read.
    if (!worldcontainer::WithLooter(*l.pGame, l.nUserId, [](CGameSprite&) {}))
        return;
    if (IsContainerSide())
        worldcontainer::TakeItem(l, static_cast<int32_t>(m_nID));
    else
        worldcontainer::GiveItem(l, static_cast<int32_t>(m_nID));
}

// ---- Scroll bars -------------------------------------------------------------------------------

CUIControlScrollBarWorldContainer::CUIControlScrollBarWorldContainer(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlScroller(pPanel, pRecord)
{
}

namespace worldcontainer {

// The side's view offset and its last first row.
struct ScrollSide {
    // Null means there is no side to scroll, and the callers stop on it.
    int32_t* pOffset = nullptr;
    // Inclusive: an offset equal to nMax is allowed.
    int32_t nMax = 0;
};

ScrollSide SideOf(const Looting& l, uint32_t nBar)
{
    ScrollSide side;
    DK_ASSERT(nBar == kContainerScrollBar || nBar == kCharacterScrollBar);
    if (l.pWorld == nullptr || l.pGame == nullptr)
        return side;
    if (nBar == kContainerScrollBar) {
        side.pOffset = &l.pWorld->m_containerRow;
        // For 7 items the offset runs from 0 to 3. The lower bound of 0 matters to Step, since
        // std::clamp must not get an upper limit below its lower one.
        side.nMax = std::max(ContainerRows(*l.pGame, l.nContainerId), 0);
    } else if (nBar == kCharacterScrollBar) {
        side.pOffset = &l.pWorld->m_containerPartyRow;
        side.nMax = kCharacterRows - kShownRows;
    }
    return side;
}

// Redraws the side's slots and places the knob.
void AfterScroll(const Looting& l, uint32_t nBar)
{
    // The world and game pointers are used untested: callers come here only with a non-null
    // pOffset, which SideOf gives only when both exist.
    CUILayoutPanel* pPanel = Panel(*l.pWorld);
    if (pPanel != nullptr) {
        const uint32_t nFirst = nBar == kContainerScrollBar ? 0 : 10;
        const uint32_t nLast = nBar == kContainerScrollBar ? 5 : 13;
        for (uint32_t n = nFirst; n <= nLast; ++n)
            if (CUIControl* pSlot = pPanel->GetControl(n))
                pSlot->Invalidate();
    }
    PlaceKnob(*l.pWorld, *l.pGame, l.nContainerId, nBar);
}

void Step(uint32_t nBar, int32_t nDelta)
{
    const Looting l = Require();
    const ScrollSide side = SideOf(l, nBar);
    if (side.pOffset == nullptr)
        return;
    // A page down from row 7 of the character side gives 9 and is cut to 8. An offset left too
    // high after items were taken out is pulled back here as well.
    const int32_t nNew = std::clamp(*side.pOffset + nDelta, 0, side.nMax);
    // At either end nothing moves, so neither slots nor knob are redrawn.
    if (nNew == *side.pOffset)
        return;
    *side.pOffset = nNew;
    AfterScroll(l, nBar);
}

} // namespace worldcontainer

// Turns the knob's place on the track into a row, rounding down: with nMax 8 and a track of 100,
// position 50 gives row 4, 99 gives row 7 and only 100 gives row 8.
void CUIControlScrollBarWorldContainer::OnKnobMoved()
{
    const worldcontainer::Looting l = worldcontainer::Require();
    const worldcontainer::ScrollSide side = worldcontainer::SideOf(l, m_nID);
    if (side.pOffset == nullptr)
        return;
    // A bar whose arrows leave it no track has no knob to move.
    if (m_nTrackLength <= 0)
        return;
    *side.pOffset = side.nMax * m_nKnobPosition / m_nTrackLength;
    // Places the knob again from the rounded row, so it rests on a whole row and not where it was
    // dropped.
    worldcontainer::AfterScroll(l, m_nID);
}

void CUIControlScrollBarWorldContainer::ScrollUp()
{
    worldcontainer::Step(m_nID, -1);
}

void CUIControlScrollBarWorldContainer::ScrollDown()
{
    worldcontainer::Step(m_nID, 1);
}

// A page is the two rows shown, so this step and the one in PageDown have to follow kShownRows.
void CUIControlScrollBarWorldContainer::PageUp()
{
    worldcontainer::Step(m_nID, -2);
}

void CUIControlScrollBarWorldContainer::PageDown()
{
    worldcontainer::Step(m_nID, 2);
}

// ---- Picture and Done --------------------------------------------------------------------------

CUIControlButtonWorldContainerPicture::CUIControlButtonWorldContainerPicture(CUILayoutPanel* pPanel,
                                                                             const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

// An empty name takes the picture away: Render then draws nothing.
void CUIControlButtonWorldContainerPicture::SetPicture(const CResourceName& cName)
{
    m_cPicture = cName;
    Invalidate();
}

// Does not call the base class, so no button face is drawn, only the picture.
void CUIControlButtonWorldContainerPicture::Render(BOOL bForce)
{
    if (m_cPicture == CResourceName() || !BeginRender(bForce))
        return;
    CDisplayMode* pMode = GetScreenMode();
    if (pMode == nullptr)
        return;
    CCellImage cPicture(m_cPicture);
    SIZE size{0, 0};
    // A picture without a usable frame is dropped before the surface is locked.
    if (!cPicture.GetFrameSize(size, FALSE) || size.cx <= 0 || size.cy <= 0)
        return;
    const RECT rScreen = GetScreenRect();
    // The locked area has the size of the picture, not of the control, and starts at the control's
    // top left corner.
    RECT rLock{rScreen.left, rScreen.top, rScreen.left + size.cx, rScreen.top + size.cy};
    DDSURFACEDESC desc;
    if (!LockScreenSurface(pMode, rLock, desc))
        return;
    POINT ptCenter{0, 0};
    cPicture.GetFrameCenter(ptCenter, FALSE);
    // Starts at 0,0 and not at the screen position, because the drawing works inside the locked
    // rectangle.
    const RECT rClip{0, 0, size.cx, size.cy};
    DrawCellFrame(cPicture, desc.lpSurface, desc.lPitch, ptCenter.x, ptCenter.y, rClip, 0);
    // Every way past a successful lock has to come through here, so no early return may be added
    // between the two.
    pMode->UnlockSurface(0, desc.lpSurface);
}

CUIControlButtonWorldContainerDone::CUIControlButtonWorldContainerDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(FetchWorldButtonText(28641));
}

void CUIControlButtonWorldContainerDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    const worldcontainer::Looting l = worldcontainer::Require();
    if (l.pWorld == nullptr)
        return;
    // The manager's lock is held while the panel closes and is given back when this function
    // returns. Only the world screen is needed, so Done works even without a valid container id.
    CSingleLock lock(&l.pWorld->m_manager.m_critSect, TRUE);
    l.pWorld->CloseContainerPanel();
}

// ---- Creators ----------------------------------------------------------------------------------

CUIControl* CreateUIControlButtonWorldContainerSlot(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    // The four creators differ only in the class they build; what MakeSized returns, null
    // included, goes straight to the caller.
    return MakeSized<CUIControlButtonWorldContainerSlot>(nAvailable, pPanel, pRecord);
}

CUIControl* CreateUIControlButtonWorldContainerPicture(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlButtonWorldContainerPicture>(nAvailable, pPanel, pRecord);
}

CUIControl* CreateUIControlButtonWorldContainerDone(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlButtonWorldContainerDone>(nAvailable, pPanel, pRecord);
}

CUIControl* CreateUIControlScrollBarWorldContainer(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlScrollBarWorldContainer>(nAvailable, pPanel, pRecord);
}
