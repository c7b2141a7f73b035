// The inventory screen: construction, keys, game start and end, activation,
// update, drawing, input, the selected member, the main panel and its
// message line, the notifications, and the factory's creators.
#include "screen/VtxScreenInventory.h"

#include "app/CKelvorDravek.h"
#include "game/CItem.h"
#include "screen/VtxScreenCharacterData.h"
#include "screen/VtxScreenInventoryControls.h"
#include "ui/DkUIControls.h"

// Gives other code the inventory screen without needing to know whether the application object
// exists yet.
CVtxScreenInventory* GetInventoryScreen()
{
    // The test guards the member access, which would otherwise go through a null pointer. The
    // result can be null in two ways, with no application object or with its screen pointer still
    // null, so callers must check it.
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenInventory : nullptr;
}

CVtxScreenInventory::CVtxScreenInventory()
{
    // Mode 0 is chosen in the constructor, before any activation.
    SelectVideoMode(0);
}

CVtxScreenInventory::~CVtxScreenInventory() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenInventory::OnActivate() { CGameScreen::OnActivate(); }
// Qualified so that it reaches the base version; a plain OnDeactivate() would call this override
// again without end.
void CVtxScreenInventory::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenInventory::OnGameStart() { CGameScreen::OnGameStart(); }
void CVtxScreenInventory::OnGameEnd() { CGameScreen::OnGameEnd(); }
void CVtxScreenInventory::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
void CVtxScreenInventory::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenInventory::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenInventory::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenInventory::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenInventory::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenInventory::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
// The count and the map must come from the same class, since the count bounds the map.
SHORT CVtxScreenInventory::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenInventory::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenInventory::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenInventory::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenInventory::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenInventory::Render() { CGameScreen::Render(); }
// The index is passed on unchecked, and m_selectedMember is not set here, although
// GetSelectedMemberId reads it.
void CVtxScreenInventory::SelectPartyMember(int32_t nIndex) { CGameScreen::SelectPartyMember(nIndex); }
void CVtxScreenInventory::InvalidateItemSlot(int32_t nObjectId, int32_t nSlot) { CGameScreen::InvalidateItemSlot(nObjectId, nSlot); }
void CVtxScreenInventory::RefreshCharacter(int32_t nObjectId) { CGameScreen::RefreshCharacter(nObjectId); }
void CVtxScreenInventory::UpdateCursor() { CGameScreen::UpdateCursor(); }
void CVtxScreenInventory::InvalidatePortrait(int32_t nObjectId) { CGameScreen::InvalidatePortrait(nObjectId); }
void CVtxScreenInventory::OnPartyGoldChanged() { CGameScreen::OnPartyGoldChanged(); }

// Answers -1, meaning no control, for any point. 0 would not do for this, as it could be a real
// id.
int32_t CVtxScreenInventory::GetSlotControlAt(const POINT& /*pt*/)
{
    return -1;
}

// Answers -1 for any point, so a caller must test for it before using the result as an index.
int32_t CVtxScreenInventory::GetPortraitAt(const POINT& /*pt*/)
{
    return -1;
}

void CVtxScreenInventory::ShowMessage(DWORD /*nStrRef*/, DWORD /*nColor*/)
{
}

void CVtxScreenInventory::ShowMessageWithSound(DWORD /*nStrRef*/, const CResourceName& /*sound*/, DWORD /*nColor*/)
{
}

void CVtxScreenInventory::RefreshMainPanel(BOOL /*bClearMessage*/)
{
}

void CVtxScreenInventory::UpdateControllable()
{
}

// Refuses for any member index, valid or not.
BOOL CVtxScreenInventory::IsWithinGiveRange(int32_t /*nMember*/)
{
    return FALSE;
}

void CVtxScreenInventory::SetTextAreaText(uint32_t /*nPanel*/, uint32_t /*nControl*/, DWORD /*nStrRef*/)
{
}

void CVtxScreenInventory::EnableMainPanels(BOOL /*bEnable*/)
{
}

// Turns the selected position in the party into a character id, or gives -1 when there is no game.
int32_t CVtxScreenInventory::GetSelectedMemberId()
{
    // Fetched once and kept, so the null test and the call use the same pointer.
    CVtxGame* pGame = characterdata::Game();
    // The selection is narrowed to 16 bits before the lookup, so it must fit in int16_t; a larger
    // value would pick another member. It is not checked here against the party's size.
    return pGame != nullptr ? pGame->GetCharacterId(static_cast<int16_t>(m_selectedMember)) : -1;
}

// The screen's own controls, built by the control factory by label.
CUIControl* CVtxScreenInventory::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    // The labels are a contract with whoever asks for controls: renumbering a case builds a
    // different class for the same label. For example, label 7 gives the split step button, and
    // label 16 falls through to null.
    switch (nLabel) {
    case 1:
        // The template argument picks the class. nAvailable goes first, and the panel and record
        // follow in the order the control constructors take them.
        return MakeSized<CUIControlButtonInventorySlot>(nAvailable, pPanel, pRecord);
    case 2:
        return MakeSized<CUIControlButtonInventoryFigure>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlScrollerInventoryGround>(nAvailable, pPanel, pRecord);
    case 4:
        return MakeSized<CUIControlButtonInventorySplitIcon>(nAvailable, pPanel, pRecord);
    case 5:
        return MakeSized<CUIControlButtonInventorySplitCancel>(nAvailable, pPanel, pRecord);
    case 6:
        return MakeSized<CUIControlButtonInventorySplitDone>(nAvailable, pPanel, pRecord);
    case 7:
        // One class serves this label, derived from the repeat button and not the push button like
        // its split neighbours.
        return MakeSized<CUIControlButtonInventorySplitStep>(nAvailable, pPanel, pRecord);
    case 8:
        return MakeSized<CUIControlTextEntryInventorySplitAmount>(nAvailable, pPanel, pRecord);
    case 9:
        return MakeSized<CUIControlButtonInventoryDone>(nAvailable, pPanel, pRecord);
    case 10:
        return MakeSized<CUIControlButtonInventoryInfoIdentify>(nAvailable, pPanel, pRecord);
    case 11:
        return MakeSized<CUIControlButtonInventoryInfoUse>(nAvailable, pPanel, pRecord);
    case 12:
        return MakeSized<CUIControlButtonInventoryInfoBrowse>(nAvailable, pPanel, pRecord);
    case 13:
        return MakeSized<CUIControlButtonInventoryAbility>(nAvailable, pPanel, pRecord);
    case 14:
        return MakeSized<CUIControlButtonInventoryAbilityCancel>(nAvailable, pPanel, pRecord);
    case 15:
        return MakeSized<CUIControlButtonInventoryMessage>(nAvailable, pPanel, pRecord);
    default:
        // An unknown label, 0 and negative ones included, gives null and not an error, so the
        // caller must handle a missing control.
        return nullptr;
    }
}

// Portraits have their own creator because CreateLayoutControl has no label for them.
CUIControl* CVtxScreenInventory::CreatePortraitControl(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    // Builds the inventory's portrait class and not its base CUIControlButtonPortrait, whose
    // constructor also needs a mouse mask.
    return MakeSized<CUIControlButtonInventoryPortrait>(nAvailable, pPanel, pRecord);
}
