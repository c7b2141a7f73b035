/*
 * Turns numbered layout labels into the store screen's controls and fixes which mouse buttons each
 * of them accepts. A factory picks the class by label and hands the panel, the record and the byte
 * count left to MakeSized; the constructor it runs passes panel and record down to its base kind.
 * Click, hold and scroll handlers here have empty bodies, so input that reaches them leaves the
 * screen as it was, while the drawing, tooltip and focus overrides go on to the base class. The
 * row hooks of the scrollers receive the screen by reference and answer with constants.
 */
#include "screen/VtxScreenStoreControls.h"

#include "app/CKelvorDravek.h"
#include "screen/VtxScreenInventoryControls.h"
#include "screen/VtxScreenStore.h"
#include "screen/VtxScreenStoreAssert.h"
#include "screen/VtxScreenWizSpell.h"
#include "ui/DkUIControls.h"

// Gives null while the application object is absent as well as while its screen pointer is null,
// so a caller must test the result before it dereferences it or binds it to the reference the
// scroller hooks take.
CVtxScreenStore* GetStoreScreen()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenStore : nullptr;
}

// The screen's own controls, built by the control factory by label.
CUIControl* CVtxScreenStore::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    // Labels 1 to 28 each have a case; 0, 29 or a negative label falls to the default and yields
    // null. The numbers must agree with those the control factory passes for this screen, since
    // renumbering a case builds a different class for an existing layout entry.
    switch (nLabel) {
    case 1:
        // The byte count goes to MakeSized alone and the constructor sees only panel and record.
        // No constructor here can therefore notice a short record; it has to be rejected before
        // construction.
        return MakeSized<CUIControlButtonStoreDone>(nAvailable, pPanel, pRecord);
    case 2:
        return MakeSized<CUIControlButtonStoreFunction>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlButtonStoreBuy>(nAvailable, pPanel, pRecord);
    case 4:
        return MakeSized<CUIControlButtonStoreSell>(nAvailable, pPanel, pRecord);
    case 5:
        return MakeSized<CUIControlScrollerStoreList>(nAvailable, pPanel, pRecord);
    case 6:
        return MakeSized<CUIControlButtonStoreItem>(nAvailable, pPanel, pRecord);
    case 7:
        return MakeSized<CUIControlScrollerStoreParty>(nAvailable, pPanel, pRecord);
    case 8:
        // Party rows reuse the store row's constructor, so labels 6 and 8 accept the same mouse
        // buttons but run different click handlers.
        return MakeSized<CUIControlButtonStorePartyItem>(nAvailable, pPanel, pRecord);
    case 9:
        return MakeSized<CUIControlButtonStoreIdentify>(nAvailable, pPanel, pRecord);
    case 10:
        return MakeSized<CUIControlScrollerStoreIdentify>(nAvailable, pPanel, pRecord);
    case 11:
        return MakeSized<CUIControlButtonStoreBuyHealing>(nAvailable, pPanel, pRecord);
    case 12:
        return MakeSized<CUIControlScrollerStoreHealing>(nAvailable, pPanel, pRecord);
    case 13:
        return MakeSized<CUIControlButtonStoreHealing>(nAvailable, pPanel, pRecord);
    case 14:
        return MakeSized<CUIControlButtonStoreSteal>(nAvailable, pPanel, pRecord);
    case 15:
        return MakeSized<CUIControlButtonStoreRoomSelect>(nAvailable, pPanel, pRecord);
    case 16:
        return MakeSized<CUIControlButtonStoreRoomPicture>(nAvailable, pPanel, pRecord);
    case 17:
        return MakeSized<CUIControlButtonStoreRent>(nAvailable, pPanel, pRecord);
    case 18:
        return MakeSized<CUIControlButtonStoreDrink>(nAvailable, pPanel, pRecord);
    case 19:
        return MakeSized<CUIControlScrollerStoreDrinks>(nAvailable, pPanel, pRecord);
    case 20:
        return MakeSized<CUIControlButtonStoreDonate>(nAvailable, pPanel, pRecord);
    case 21:
        return MakeSized<CUIControlTextEntryStoreDonation>(nAvailable, pPanel, pRecord);
    case 22:
        return MakeSized<CUIControlButtonStoreDonationStep>(nAvailable, pPanel, pRecord);
    case 23:
        return MakeSized<CUIControlButtonStoreMessage>(nAvailable, pPanel, pRecord);
    case 24:
        // Labels 24, 26, 27 and 28 build inventory and spell information controls rather than
        // store ones, so a change to one of those classes reaches this screen too.
        return MakeSized<CUIControlButtonInventoryInfoIcon>(nAvailable, pPanel, pRecord);
    case 25:
        return MakeSized<CUIControlButtonStoreInfoDone>(nAvailable, pPanel, pRecord);
    case 26:
        return MakeSized<CUIControlButtonInventoryInfoPicture>(nAvailable, pPanel, pRecord);
    case 27:
        return MakeSized<CUIControlButtonWizSpellInfoIcon>(nAvailable, pPanel, pRecord);
    case 28:
        return MakeSized<CUIControlButtonWizSpellInfoPicture>(nAvailable, pPanel, pRecord);
    default:
        return nullptr;
    }
}

// Takes no label and reads no id: the caller must already have decided that the record describes a
// portrait.
CUIControl* CVtxScreenStore::CreatePortraitControl(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlButtonStorePortrait>(nAvailable, pPanel, pRecord);
}

// Fixes the mask to the left button; the panel and record pass through unread.
CUIControlButtonStorePortrait::CUIControlButtonStorePortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlButtonPortrait(pPanel, pRecord, CUIControlPushButton::MouseLeft)
{
}

// The mask holds only MouseLeft, which matches the single click handler this class defines. A
// right-click action would need the flag here as well as a handler.
CUIControlButtonStoreDone::CUIControlButtonStoreDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonStoreDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

// Rests on the toggle base, and Render and HideTooltip below name that base explicitly. Changing
// the base class means changing those calls with it.
CUIControlButtonStoreFunction::CUIControlButtonStoreFunction(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonStoreFunction::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

// Hands bForce on unchanged, so the base alone decides what a forced or an ordinary draw does.
void CUIControlButtonStoreFunction::Render(BOOL bForce)
{
    CUIControlToggleButton::Render(bForce);
}

// The override replaces the base version, so this call has to stay when work is added; without it
// the base's own tooltip handling would not run.
void CUIControlButtonStoreFunction::HideTooltip()
{
    CUIControlToggleButton::HideTooltip();
}

// Sell, Identify, Steal, BuyHealing, Rent and Donate below repeat these constructor arguments, so
// a change meant for the whole group has to be made in each.
CUIControlButtonStoreBuy::CUIControlButtonStoreBuy(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonStoreBuy::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

CUIControlButtonStoreSell::CUIControlButtonStoreSell(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonStoreSell::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

CUIControlButtonStoreIdentify::CUIControlButtonStoreIdentify(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonStoreIdentify::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

CUIControlButtonStoreSteal::CUIControlButtonStoreSteal(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonStoreSteal::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

CUIControlButtonStoreBuyHealing::CUIControlButtonStoreBuyHealing(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonStoreBuyHealing::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

CUIControlButtonStoreRent::CUIControlButtonStoreRent(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonStoreRent::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

CUIControlButtonStoreDonate::CUIControlButtonStoreDonate(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonStoreDonate::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

// ORs two flags into one mask, so left and right clicks are both requested and each has its own
// handler below. Dropping MouseRight would withdraw the request for the clicks OnRButtonClick
// takes.
CUIControlButtonStoreItem::CUIControlButtonStoreItem(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft | CUIControlPushButton::MouseRight, FALSE)
{
}

void CUIControlButtonStoreItem::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

void CUIControlButtonStoreItem::OnRButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

void CUIControlButtonStoreItem::Render(BOOL bForce)
{
    CUIControlToggleButton::Render(bForce);
}

// Neither keeps nor frees the pointer: ownership stays with the caller, and null is treated like
// any other value.
void CUIControlButtonStoreItem::SetItem(CItem* /*pItem*/)
{
}

// Gets its two-button mask from the StoreItem constructor, so a change to the mask there reaches
// party rows as well.
CUIControlButtonStorePartyItem::CUIControlButtonStorePartyItem(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlButtonStoreItem(pPanel, pRecord)
{
}

// Does not call the StoreItem handler, so behaviour added to a store row's click does not reach
// party rows by itself.
void CUIControlButtonStorePartyItem::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

void CUIControlButtonStorePartyItem::OnRButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

// Uses the same two-button mask as StoreItem but derives from the toggle base directly, so changes
// to StoreItem do not carry over.
CUIControlButtonStoreHealing::CUIControlButtonStoreHealing(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft | CUIControlPushButton::MouseRight, FALSE)
{
}

void CUIControlButtonStoreHealing::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

void CUIControlButtonStoreHealing::OnRButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

void CUIControlButtonStoreHealing::Render(BOOL bForce)
{
    CUIControlToggleButton::Render(bForce);
}

// The name is not kept, so the caller's object need not outlive the call.
void CUIControlButtonStoreHealing::SetSpell(const CResourceName& /*spell*/)
{
}

// Room selection and the room picture below are both toggles with a left-only mask, unlike the
// item and healing rows, which also take the right button.
CUIControlButtonStoreRoomSelect::CUIControlButtonStoreRoomSelect(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonStoreRoomSelect::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

CUIControlButtonStoreRoomPicture::CUIControlButtonStoreRoomPicture(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonStoreRoomPicture::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

// A push button, not a toggle like the item, healing and room controls.
CUIControlButtonStoreDrink::CUIControlButtonStoreDrink(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonStoreDrink::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

// The repeat base takes no mouse mask, and the class acts through OnHeld instead of a click
// handler.
CUIControlButtonStoreDonationStep::CUIControlButtonStoreDonationStep(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlRepeatButton(pPanel, pRecord)
{
}

void CUIControlButtonStoreDonationStep::OnHeld()
{
}

// TRUE is fixed here, so the argument does not depend on the layout record.
CUIControlTextEntryStoreDonation::CUIControlTextEntryStoreDonation(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextEntry(pPanel, pRecord, TRUE)
{
}

// Keeps the base call so that the text entry still does its own work when focus is lost; code
// added here must not replace it.
void CUIControlTextEntryStoreDonation::KillFocus()
{
    CUIControlTextEntry::KillFocus();
}

CUIControlButtonStoreMessage::CUIControlButtonStoreMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonStoreMessage::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

CUIControlButtonStoreInfoDone::CUIControlButtonStoreInfoDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonStoreInfoDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
}

CUIControlScrollerStore::CUIControlScrollerStore(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlScroller(pPanel, pRecord)
{
}

void CUIControlScrollerStore::OnKnobMoved()
{
}

void CUIControlScrollerStore::ScrollUp()
{
}

void CUIControlScrollerStore::ScrollDown()
{
}

void CUIControlScrollerStore::PageUp()
{
}

void CUIControlScrollerStore::PageDown()
{
}

void CUIControlScrollerStore::UpdateFromList()
{
}

// Ignores the requested row, negative ones included, and calls no SetTop hook.
void CUIControlScrollerStore::MoveTo(int32_t /*nTop*/)
{
}

// Gives -1 for every screen, which is no usable size: compared as signed, a loop from 0 runs zero
// times, but converted to uint32_t it becomes 4294967295.
int32_t CUIControlScrollerStoreList::GetRowCount(CVtxScreenStore& /*screen*/)
{
    return -1;
}

int32_t CUIControlScrollerStoreList::GetTop(CVtxScreenStore& /*screen*/)
{
    return -1;
}

// Discards n, so GetTop still answers -1 after any call.
void CUIControlScrollerStoreList::SetTop(CVtxScreenStore& /*screen*/, int32_t /*n*/)
{
}

// This constant and the screen's GetPartyRowCount are both -1 but independent; changing one does
// not change the other.
int32_t CUIControlScrollerStoreParty::GetRowCount(CVtxScreenStore& /*screen*/)
{
    return -1;
}

int32_t CUIControlScrollerStoreParty::GetTop(CVtxScreenStore& /*screen*/)
{
    return -1;
}

void CUIControlScrollerStoreParty::SetTop(CVtxScreenStore& /*screen*/, int32_t /*n*/)
{
}

int32_t CUIControlScrollerStoreIdentify::GetRowCount(CVtxScreenStore& /*screen*/)
{
    return -1;
}

int32_t CUIControlScrollerStoreIdentify::GetTop(CVtxScreenStore& /*screen*/)
{
    return -1;
}

void CUIControlScrollerStoreIdentify::SetTop(CVtxScreenStore& /*screen*/, int32_t /*n*/)
{
}

int32_t CUIControlScrollerStoreHealing::GetRowCount(CVtxScreenStore& /*screen*/)
{
    return -1;
}

int32_t CUIControlScrollerStoreHealing::GetTop(CVtxScreenStore& /*screen*/)
{
    return -1;
}

void CUIControlScrollerStoreHealing::SetTop(CVtxScreenStore& /*screen*/, int32_t /*n*/)
{
}

// Does not consult the screen's GetDrinkCount, although both give -1.
int32_t CUIControlScrollerStoreDrinks::GetRowCount(CVtxScreenStore& /*screen*/)
{
    return -1;
}

int32_t CUIControlScrollerStoreDrinks::GetTop(CVtxScreenStore& /*screen*/)
{
    return -1;
}

void CUIControlScrollerStoreDrinks::SetTop(CVtxScreenStore& /*screen*/, int32_t /*n*/)
{
}
