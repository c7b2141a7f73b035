/*
 * Runs the character record screen: its start and end with a game, its keys and mouse, the choice
 * of party member and the stack of pop-up panels. Input goes to the panel manager's controls or to
 * the top pop-up. OpenPopup and ClosePopup change the stack and hand activity from one panel to
 * the next, while the init, refresh, Done and Cancel dispatchers switch on the panel id. Done and
 * Cancel act on the selected member's creature inside WithMemberAccess. OnGameStart has to load
 * the layout before OnActivate does its work, and a new pop-up id has to be added to those
 * switches, whose default asserts.
 */
#include "charscreens/VtxScreenCharacter.h"
#include "screen/VtxScreenCharacterData.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "message/CMultiplayerSettings.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "ui/controls/PushButtons.h"
#include "video/DkVideo.h"
#include "win32/Input.h"

#include <iterator>

// The record screen's own constants and small helpers.
namespace recscreen {

using characterdata::FindButton;
using characterdata::InSession;

constexpr BYTE kKeyEscape = 27;
constexpr BYTE kKeyEnter = 13;
constexpr BYTE kKeyTab = 9;
constexpr BYTE kArrowDelay = 4;

// The shared bar: panel 1 holds one portrait button per party slot.
constexpr uint32_t kPortraitPanel = 1;
// Panel 3's buttons that the keyboard presses.
constexpr uint32_t kDetailsButton = 7;
constexpr uint32_t kPartySelectButton = 8;
constexpr uint32_t kLevelUpButton = 9;
// Pop-up 5's biography button.
constexpr uint32_t kBiographyButton = 1;
constexpr COLORREF kButtonText = 0xFFFFFF;
// A COLORREF is laid out as 0x00BBGGRR, so this is red 0x37, green 0x34 and blue 0x94: a blue, not
// a brown. It goes to buttons of panel 3; kPopupShade goes to buttons of the pop-ups.
constexpr COLORREF kRecordShade = 0x00943437;
constexpr COLORREF kPopupShade = 0x008C2828;
// Labels of panel 3 that carry a tooltip of their own.
constexpr uint32_t kTooltipLabels[] = {0x1000000B, 0x1000000C, 0x1000000D};
// Paired by position with kTooltipLabels: label 0x1000000B gets text 4197, 0x1000000D gets 4199.
// OnGameStart walks both arrays with one index bounded by the size of the label array, so a new
// label needs a text at the same place here.
constexpr DWORD kTooltipTexts[] = {4197, 4198, 4199};
// The mage-school bits a school pop-up may choose, and the "no school" bit.
constexpr uint16_t kFirstSchoolBit = 64;
// The range is eight single bits, 1 << 6 to 1 << 13. CVtxScreenCharacter::kNoSchool is the next
// bit up, 0x4000, and so falls outside it.
constexpr uint16_t kLastSchoolBit = 8192;
// Permission index of choosing the party.
constexpr int32_t kPartyPermission = 6;

// Entries of the game's key map that switch to a menu screen, with the menu
// index each opens.
struct MenuBinding {
    // Index into the game's m_keyMap, not a key code: OnKeysPressed reads the key at that index on
    // each press, so a changed key assignment needs no change here.
    int32_t binding;
    int32_t menu;
};
// The table is searched from the front and the first match ends the search, so the order matters
// only when two entries of the game's key map hold the same key.
constexpr MenuBinding kMenuBindings[] = {
    {12, 3}, {13, 2}, {14, 1}, {15, 5}, {16, 6}, {17, 7}, {18, 4}, {21, 0},
};

// Without an application object there is no network to ask, and the answer is that this machine is
// not the host.
BOOL IsHost()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsHost();
}

void SetButtonColours(CUIManager& manager, uint32_t nPanel, uint32_t nId, COLORREF rgbBack)
{
    CUIControlPushButton* pButton = FindButton(manager, nPanel, nId);
    // The assertion is followed by the same test as a plain condition, here and throughout the
    // screen, so that a missing button or panel is skipped should the run go on past the
    // assertion.
    DK_ASSERT(pButton != nullptr);
    if (pButton != nullptr)
        pButton->m_font.SetColors(kButtonText, rgbBack);
}

// A keyboard press of a button, as a click at its centre; false when the
// panel has no such button.
bool ClickButton(CUIManager& manager, uint32_t nPanel, uint32_t nId)
{
    CUIControlPushButton* pButton = FindButton(manager, nPanel, nId);
    if (pButton == nullptr)
        return false;
    // The click handler is called directly, without a button-down or button-up before it, and
    // nothing here looks at whether the button is enabled. A handler therefore has to check its
    // own condition, as OnPartySelectButton does with CanSelectParty.
    pButton->OnLButtonClick(pButton->m_nX + pButton->GetWidth() / 2, pButton->m_nY + pButton->GetHeight() / 2);
    return true;
}

// Equality with one bit at a time rejects zero and combinations: 128 passes on the second turn of
// the loop, while 192 (64 and 128 together) matches no turn and fails.
bool IsSchoolBit(uint16_t nBit)
{
    for (uint32_t n = kFirstSchoolBit; n <= kLastSchoolBit; n <<= 1)
        if (nBit == n)
            return true;
    return false;
}

} // namespace recscreen

CVtxScreenCharacter::CVtxScreenCharacter()
{
    // The common keys, but the arrows repeat after a delay of their own.
    const int nFilled = FillCommonKeyTable(m_keyMap, kKeyCount);
    DK_ASSERT(nFilled == kKeyCount);
    (void)nFilled;
    // VK_LEFT, VK_UP, VK_RIGHT and VK_DOWN are consecutive codes (0x25 to 0x28), so the range test
    // picks exactly the arrows. Each entry is rebuilt in place with its own virtual key, which
    // leaves the table's order and length as they were.
    for (CKeyInfo& key : m_keyMap)
        if (key.m_virtualKey >= VK_LEFT && key.m_virtualKey <= VK_DOWN)
            key = CKeyInfo(key.m_virtualKey, recscreen::kArrowDelay, 0);
    SelectVideoMode(0);
}

// The snapshots go first (unique pointers, but in the order the record
// keeps them), then the owned lists; the panels belong to the manager.
CVtxScreenCharacter::~CVtxScreenCharacter()
{
    m_headerSnapshot.reset();
    m_statsSnapshot.reset();
    m_popupStack.RemoveAll();
    delete m_scriptList;
    delete m_soundSetList;
    delete m_nameList;
}

// ---- Screen operations ------------------------------------------------------------------

void CVtxScreenCharacter::OnActivate()
{
    if (!m_manager.m_bLoaded)
        return;
    m_factionPage = 0;
    m_factionCount = 0;
    // A pop-up still on the stack from before the screen was left stays up; the record's
    // information is rebuilt only when no pop-up is open.
    if (GetTopPopup() == nullptr)
        UpdateInformation(FALSE);
    UpdateCursor();
    for (uint32_t nId : {recscreen::kDetailsButton, recscreen::kPartySelectButton, recscreen::kLevelUpButton})
        recscreen::SetButtonColours(m_manager, PanelRecord, nId, recscreen::kRecordShade);
    RefreshPortraits(static_cast<int32_t>(recscreen::kPortraitPanel), 0);
    RefreshMenuButtons();
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->SetCursor(0, FALSE, -1);
    m_manager.InvalidateAll();
    if (CVtxGame* pGame = Game())
        pGame->UpdateScreenButtons();
    m_proficiencyPointsToAssign = 0;
}

void CVtxScreenCharacter::OnDeactivate()
{
    // Ends a press that is still in progress, so that no control of this screen keeps hold of the
    // mouse after the screen is left.
    m_manager.EndCapture();
    m_proficiencyPointsToAssign = 0;
}

void CVtxScreenCharacter::OnGameStart()
{
    m_manager.fInit(this, CResourceName("GUIREC"));
    m_selectedMember = 0;
    // The lists of a previous game are the screen's own: they go now rather
    // than being forgotten.
    delete m_scriptList;
    // Null after the delete, because the destructor and the next OnGameStart delete the same
    // pointer again; deleting null does nothing. The other two lists follow the same rule.
    m_scriptList = nullptr;
    m_selectedScript = -1;
    delete m_nameList;
    m_nameList = nullptr;
    delete m_soundSetList;
    m_soundSetList = nullptr;
    m_headerSnapshot.reset();
    m_statsSnapshot.reset();
    m_conBonusSnapshot = 0;
    m_popupStack.RemoveAll();
    // Without its layout (a start-up without the record screen's data) the
    // screen has nothing to set up; a loaded layout must hold every panel.
    if (!m_manager.m_bLoaded)
        return;
    // Relies on the pop-up ids running without a gap from 4 to 17; a panel given an id outside
    // that range would not be disabled at the start of a game.
    for (uint32_t nPanel = PanelLevelUp; nPanel <= PanelScript; ++nPanel) {
        CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
        DK_ASSERT(pPanel != nullptr);
        if (pPanel != nullptr)
            pPanel->SetEnabled(FALSE);
    }
    recscreen::SetButtonColours(m_manager, PanelLevelUp, 0, recscreen::kPopupShade);
    recscreen::SetButtonColours(m_manager, PanelDetails, 0, recscreen::kPopupShade);
    recscreen::SetButtonColours(m_manager, PanelDetails, 1, recscreen::kPopupShade);
    recscreen::SetButtonColours(m_manager, PanelBiography, 2, recscreen::kPopupShade);
    CUILayoutPanel* pRecord = m_manager.GetPanel(PanelRecord);
    DK_ASSERT(pRecord != nullptr);
    if (pRecord == nullptr)
        return;
    for (size_t i = 0; i < std::size(recscreen::kTooltipLabels); ++i) {
        CUIControl* pLabel = pRecord->GetControl(recscreen::kTooltipLabels[i]);
        DK_ASSERT(pLabel != nullptr);
        if (pLabel != nullptr)
            pLabel->SetTooltipRef(static_cast<int32_t>(recscreen::kTooltipTexts[i]));
    }
}

// The panels go with the layout; the stack must not keep pointers to them.
void CVtxScreenCharacter::OnGameEnd()
{
    m_popupStack.RemoveAll();
    m_manager.Uninit();
}

void CVtxScreenCharacter::SetCtrlKey(BOOL bDown)
{
    m_ctrlKey = static_cast<BYTE>(bDown ? 1 : 0);
}

// A hover control that shows its description marks it during the move; a
// move that left every such control brings the information text back once.
void CVtxScreenCharacter::OnMouseMove(LONG x, LONG y)
{
    // Cleared before the move is handed on, because the controls set it through SetHoverTextShown
    // during that call. Clearing it afterwards would lose the mark.
    m_hoverTextShown = 0;
    m_manager.OnMouseMove(x, y);
    // Over a describing control the flags are shown 1, current 0. The first move off it finds 0
    // and 0, rebuilds the text and sets current to 1; further moves find 0 and 1 and do nothing,
    // so the text is not rebuilt on each move.
    if (!m_hoverTextShown && !m_informationCurrent) {
        UpdateInformation(FALSE);
        m_informationCurrent = 1;
    }
}

void CVtxScreenCharacter::OnLButtonDblClk(LONG x, LONG y)
{
    m_manager.OnLButtonDblClk(x, y);
}

void CVtxScreenCharacter::OnLButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnLButtonDown(x, y);
}

void CVtxScreenCharacter::OnLButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnLButtonUp(x, y);
}

void CVtxScreenCharacter::OnRButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnRButtonDown(x, y);
}

void CVtxScreenCharacter::OnRButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnRButtonUp(x, y);
}

SHORT CVtxScreenCharacter::GetKeyMapCount()
{
    return kKeyCount;
}

CKeyInfo* CVtxScreenCharacter::GetKeyMap()
{
    return m_keyMap;
}

BYTE* CVtxScreenCharacter::GetKeyBuffer()
{
    return m_keyBuffer;
}

// The keys of one tick in order. Escape and Enter work the top pop-up (the
// level-up is never cancelled by Escape) or leave for the world screen; a
// focused control takes what it wants; then the pop-ups' and the record's
// letters, the general keys and, with no pop-up up, the game's menu keys.
void CVtxScreenCharacter::OnKeysPressed(SHORT nKeys)
{
    // The second bound keeps the index inside m_keyBuffer, which has kKeyCount entries, should the
    // count passed in be larger.
    for (SHORT i = 0; i < nKeys && i < kKeyCount; ++i) {
        const BYTE nKey = m_keyBuffer[i];
        // Read afresh for each key, since an earlier key of the same tick may have opened or
        // closed a pop-up. Within one key it keeps the value from before the key acted, and the
        // later tests depend on that.
        CUILayoutPanel* pTop = GetTopPopup();
        if (nKey == recscreen::kKeyEscape) {
            if (pTop == nullptr) {
                if (CZvVtxScreenWorld* pWorld = WorldScreen())
                    SelectScreen(pWorld);
                // The screen is being left, so the remaining keys of this tick are dropped instead
                // of acting on the record.
                return;
            }
            if (pTop->m_nID != PanelLevelUp)
                OnPopupCancel();
            continue;
        }
        if (nKey == recscreen::kKeyEnter) {
            if (pTop != nullptr)
                OnPopupDone();
            else if (CZvVtxScreenWorld* pWorld = WorldScreen())
                SelectScreen(pWorld);
            continue;
        }
        // A key taken by a control goes no further, so a letter meant for that control does not
        // also press a shortcut. Escape and Enter are handled above and never get here.
        if (m_manager.OnKeyDown(nKey))
            continue;

        if (pTop != nullptr) {
            if (pTop->m_nID == PanelDetails && nKey == 'B') {
                recscreen::ClickButton(m_manager, PanelDetails, recscreen::kBiographyButton);
                return;
            }
            if ((pTop->m_nID == PanelDetails || pTop->m_nID == PanelBiography) && nKey == 'D')
                OnPopupCancel();
        } else {
            uint32_t nButton = 0;
            if (nKey == 'I')
                nButton = recscreen::kDetailsButton;
            else if (nKey == 'L')
                nButton = recscreen::kLevelUpButton;
            else if (nKey == 'R')
                nButton = recscreen::kPartySelectButton;
            // A successful press ends the tick's keys. When the panel has no such button the
            // letter falls through and can still match a menu key below.
            if (nButton != 0 && recscreen::ClickButton(m_manager, PanelRecord, nButton))
                return;
        }

        if (nKey == recscreen::kKeyTab) {
            m_manager.ForceTooltip();
        } else if (nKey == VK_SNAPSHOT) {
            if (m_videoMode != nullptr)
                m_videoMode->RequestScreenshot();
        } else if (nKey >= '1' && nKey <= '6') {
            // Digits count from one and members from zero, so '3' selects member 2;
            // SelectPartyMember refuses an index beyond the party. With a pop-up open the digit is
            // used up without effect.
            if (pTop == nullptr)
                SelectPartyMember(nKey - '1');
        } else if (pTop == nullptr) {
            // A key with a pop-up up that closed it this tick is not also a
            // menu key.
            CVtxGame* pGame = Game();
            if (pGame == nullptr)
                continue;
            for (const recscreen::MenuBinding& entry : recscreen::kMenuBindings) {
                if (pGame->m_keyMap[entry.binding] == nKey) {
                    SelectMenuScreen(entry.menu);
                    return;
                }
            }
        }
    }
}

void CVtxScreenCharacter::UpdateAsync()
{
    UpdateCursor();
    m_manager.UpdateHoverTime();
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->UpdatePointer(m_videoMode);
}

void CVtxScreenCharacter::Render()
{
    if (CVtxGame* pGame = Game())
        pGame->DestroyDisposableItems();
    m_manager.Render();
    if (m_videoMode != nullptr)
        m_videoMode->Present();
}

// ---- Selection --------------------------------------------------------------------------

void CVtxScreenCharacter::SelectPartyMember(int32_t nIndex)
{
    CVtxGame* pGame = Game();
    // The member stays fixed while a pop-up is open: Done and Cancel look the creature up again
    // through m_selectedMember, so a switch in between would apply one member's choices to
    // another.
    if (!m_popupStack.IsEmpty() || pGame == nullptr || nIndex < 0 || nIndex >= pGame->m_partyCount)
        return;
    const int32_t nPrevious = m_selectedMember;
    m_selectedMember = nIndex;
    if (recscreen::InSession() && g_pKelvorDravek != nullptr) {
        // The message takes a character slot, which is not the position in the party, so the index
        // is turned into an object id and the id into its slot.
        const int16_t nSlot = pGame->GetCharacterSlotOfId(pGame->GetCharacterId(static_cast<int16_t>(nIndex)));
        g_pKelvorDravek->GetMessageLayer()->DemandCharacters(0, nSlot, 0);
    }
    // Set before the refreshes below, because the first flag gates buttons of the record and they
    // should be judged with the new selection in place.
    SetMemberSelected();
    UpdateCursor();
    UpdateInformation(TRUE);
    if (CUILayoutPanel* pPortraits = m_manager.GetPanel(recscreen::kPortraitPanel)) {
        // The old and the new portrait both need redrawing, one to lose its mark and one to gain
        // it. A negative index has no control and is skipped.
        for (int32_t nMember : {nPrevious, nIndex}) {
            CUIControl* pPortrait =
                nMember >= 0 ? pPortraits->GetControl(static_cast<uint32_t>(nMember)) : nullptr;
            if (pPortrait != nullptr)
                pPortrait->Invalidate();
        }
    }
    m_manager.InvalidateAll();
}

void CVtxScreenCharacter::SetMemberSelected()
{
    m_memberSelected[0] = 1;
    m_memberSelected[1] = 1;
}

void CVtxScreenCharacter::SetHoverTextShown()
{
    m_hoverTextShown = 1;
    m_informationCurrent = 0;
}

// ---- Pop-up stack -----------------------------------------------------------------------

CUILayoutPanel* CVtxScreenCharacter::GetTopPopup()
{
    if (m_popupStack.IsEmpty())
        return nullptr;
    CUILayoutPanel* pTop = m_popupStack.GetTail();
    DK_ASSERT(pTop != nullptr);
    return pTop;
}

void CVtxScreenCharacter::OpenPopup(uint32_t nPanelId, CGameSprite* pCreature)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanelId);
    DK_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    // A panel is on the stack at most once.
    DK_ASSERT(m_popupStack.Find(pPanel) == nullptr);
    // Checked before anything is changed, so a refused second opening leaves the stack and the
    // active panels as they were.
    if (m_popupStack.Find(pPanel) != nullptr)
        return;
    m_manager.EndCapture();
    // Only the panel directly beneath is made inactive; it stays shown and stays on the stack. The
    // main panels are switched off only by the first pop-up, since for later ones they are off
    // already.
    if (CUILayoutPanel* pTop = GetTopPopup())
        SetPopupActive(pTop->m_nID, FALSE);
    else
        SetMainPanelsEnabled(FALSE);
    // The panel is on the stack before its init and refresh run, so GetTopPopup called from either
    // of them gives the new panel and not the one beneath.
    m_popupStack.AddTail(pPanel);
    InitPopup(nPanelId, pCreature);
    ShowPopupPanel(nPanelId, TRUE);
    SetPopupActive(nPanelId, TRUE);
    RefreshPopup(nPanelId, pCreature);
}

void CVtxScreenCharacter::ClosePopup(CGameSprite* pCreature)
{
    m_manager.EndCapture();
    DK_ASSERT(!m_popupStack.IsEmpty());
    if (m_popupStack.IsEmpty())
        return;
    // Taken off before anything is refreshed, so that GetTopPopup below gives the panel coming
    // back. With 6, 7 and 13 stacked, closing 13 shows, activates and refreshes 7; closing the
    // last one brings the record back instead.
    CUILayoutPanel* pClosed = m_popupStack.RemoveTail();
    DK_ASSERT(pClosed != nullptr);
    if (pClosed != nullptr)
        ShowPopupPanel(pClosed->m_nID, FALSE);
    if (CUILayoutPanel* pTop = GetTopPopup()) {
        ShowPopupPanel(pTop->m_nID, TRUE);
        SetPopupActive(pTop->m_nID, TRUE);
        RefreshPopup(pTop->m_nID, pCreature);
    } else {
        SetMainPanelsEnabled(TRUE);
        UpdateInformation(FALSE);
    }
}

// Hiding a pop-up leaves a hole in the record panel under it.
void CVtxScreenCharacter::ShowPopupPanel(uint32_t nPanelId, BOOL bShow)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanelId);
    DK_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    CGameScreen::ShowPopupPanel(pPanel, bShow, m_manager.GetPanel(PanelRecord));
}

void CVtxScreenCharacter::SetPopupActive(uint32_t nPanelId, BOOL bActive)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanelId);
    DK_ASSERT(pPanel != nullptr);
    if (pPanel != nullptr)
        pPanel->SetActive(bActive);
}

// The shared bar comes back active with the record; while a pop-up is up
// only the record panel is made inactive, and the bar's buttons stay as
// they were.
void CVtxScreenCharacter::SetMainPanelsEnabled(BOOL bOn)
{
    if (bOn) {
        PlayInterfaceSound("INT_04");
        SetMainPanelsActive(TRUE);
        if (CZvVtxScreenWorld* pWorld = WorldScreen())
            pWorld->SetMainPanelsActive(TRUE);
    }
    CUILayoutPanel* pRecord = m_manager.GetPanel(PanelRecord);
    DK_ASSERT(pRecord != nullptr);
    if (pRecord != nullptr)
        pRecord->SetActive(bOn);
    RefreshPortraits(static_cast<int32_t>(recscreen::kPortraitPanel), 0);
    RefreshMenuButtons();
}

// ---- Dispatch by pop-up -----------------------------------------------------------------

void CVtxScreenCharacter::InitPopup(uint32_t nPanelId, CGameSprite* pCreature)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanelId);
    switch (nPanelId) {
    case PanelLevelUp:
        InitLevelUp(pCreature);
        break;
    // Nothing to prepare: RefreshDetailsPopup, which OpenPopup reaches right after this, fills the
    // panel.
    case PanelDetails:
        break;
    case PanelClassChange:
        InitClassChangePopup(pCreature);
        break;
    case PanelNewClass:
        InitNewClassPopup(pCreature);
        break;
    case PanelThiefSkills:
        InitThiefSkillsPopup(pCreature);
        break;
    case PanelSpellChoice:
        InitSpellChoicePopup(pCreature);
        break;
    case PanelMessage:
    case PanelQuestion:
        InitMessagePopup(pPanel);
        break;
    case PanelBiography:
        InitBiographyPopup(pCreature);
        break;
    case PanelMageSchool:
        InitMageSchoolPopup(pCreature);
        break;
    case PanelProficiency:
        InitProficiencyPopup(pCreature);
        break;
    case PanelCustomize:
        InitCustomizePopup(pPanel);
        break;
    case PanelSoundSet:
        InitSoundSetPopup(pPanel, pCreature);
        break;
    case PanelScript:
        InitScriptPopup(pPanel);
        break;
    default:
        DK_ASSERT(FALSE);
        break;
    }
}

void CVtxScreenCharacter::RefreshPopup(uint32_t nPanelId, CGameSprite* pCreature)
{
    switch (nPanelId) {
    case PanelLevelUp:
        RefreshLevelUpPopup(pCreature);
        break;
    case PanelDetails:
        RefreshDetailsPopup(pCreature);
        break;
    case PanelClassChange:
        RefreshClassChangePopup(pCreature);
        break;
    case PanelNewClass:
        RefreshNewClassPopup(pCreature);
        break;
    case PanelThiefSkills:
        RefreshThiefSkillsPopup(pCreature);
        break;
    case PanelSpellChoice:
        RefreshSpellChoicePopup(pCreature);
        break;
    case PanelMessage:
    case PanelQuestion:
    case PanelBiography:
    case PanelProficiency:
        break;
    case PanelMageSchool:
        RefreshMageSchoolPopup(pCreature);
        break;
    case PanelCustomize:
        RefreshCustomizePopup(pCreature);
        break;
    case PanelSoundSet:
        RefreshSoundSetPopup(pCreature);
        break;
    case PanelScript:
        RefreshScriptPopup(pCreature);
        break;
    default:
        DK_ASSERT(FALSE);
        break;
    }
}

// Decides from the state of the top pop-up, mostly that nothing is left to spend or that something
// has been chosen. OnPopupDone asks it again before acting, so Enter on an unfinished pop-up does
// nothing.
BOOL CVtxScreenCharacter::IsPopupDoneEnabled(CGameSprite* pCreature)
{
    CUILayoutPanel* pTop = GetTopPopup();
    DK_ASSERT(pTop != nullptr);
    if (pTop == nullptr)
        return FALSE;
    switch (pTop->m_nID) {
    case PanelLevelUp:
        return IsLevelUpDoneEnabled(pCreature);
    case PanelDetails:
    case PanelBiography:
    case PanelCustomize:
        return TRUE;
    case PanelClassChange:
        // The step runs from 0 to 2, so only the last one lets the class change be finished.
        return m_classChangeStep > 1;
    case PanelNewClass:
        return m_newClass != 0;
    case PanelThiefSkills:
        return m_thiefSkillPoints == 0;
    case PanelSpellChoice:
        return m_spellsToChoose == 0;
    case PanelMageSchool:
        // Both 0 and kNoSchool mean that no school is chosen. They are sorted out first, so the
        // assertion below fires only for a value that is neither empty nor a single school bit.
        if (m_mageSchool == 0 || m_mageSchool == kNoSchool)
            return FALSE;
        DK_ASSERT(recscreen::IsSchoolBit(m_mageSchool));
        return recscreen::IsSchoolBit(m_mageSchool) ? TRUE : FALSE;
    case PanelProficiency:
        return m_proficiencyPointsToAssign == 0;
    case PanelSoundSet:
        return IsSoundSetSelected();
    case PanelScript:
        return m_selectedScript != -1;
    default:
        // The message pop-ups have no Done to enable.
        DK_ASSERT(FALSE);
        return FALSE;
    }
}

void CVtxScreenCharacter::OnPopupDone()
{
    CUILayoutPanel* pTop = GetTopPopup();
    if (pTop == nullptr)
        return;
    // The message pop-ups are answered by their first button and leave before IsPopupDoneEnabled,
    // which has no case for them and would assert.
    if (pTop->m_nID == PanelMessage || pTop->m_nID == PanelQuestion) {
        OnMessageButton(0);
        return;
    }
    WithMemberAccess([this](CGameSprite* pCreature) {
        // Looked up again because the first look was made before the lock was taken; the switch
        // must act on the panel that is on top now.
        CUILayoutPanel* pPanel = GetTopPopup();
        if (pPanel == nullptr || !IsPopupDoneEnabled(pCreature))
            return;
        switch (pPanel->m_nID) {
        case PanelLevelUp:
            OnLevelUpDone(pCreature);
            break;
        case PanelDetails:
        case PanelBiography:
            ClosePopup(pCreature);
            break;
        case PanelClassChange:
            OnClassChangeDone(pCreature);
            break;
        case PanelNewClass:
        case PanelThiefSkills:
        case PanelSpellChoice:
            // The step moves on before the pop-up closes, because ClosePopup refreshes the panel
            // beneath and that refresh should see the new step.
            NextClassChangeStep();
            ClosePopup(pCreature);
            break;
        case PanelMageSchool:
            // The school closes the new-class pop-up under it as well.
            NextClassChangeStep();
            // With 6, 7 and 13 stacked, the first call closes 13 and the second closes 7, which
            // leaves the class-change pop-up on top. The step has gone up only once for the two.
            ClosePopup(pCreature);
            ClosePopup(pCreature);
            break;
        case PanelProficiency:
            OnProficiencyDone(pCreature);
            break;
        case PanelCustomize:
            OnCustomizeDone(pCreature);
            break;
        case PanelSoundSet:
            OnSoundSetDone(pCreature);
            break;
        case PanelScript:
            OnScriptDone(pCreature);
            break;
        default:
            DK_ASSERT(FALSE);
            break;
        }
    });
}

void CVtxScreenCharacter::OnPopupCancel()
{
    CUILayoutPanel* pTop = GetTopPopup();
    DK_ASSERT(pTop != nullptr);
    if (pTop == nullptr)
        return;
    WithMemberAccess([this](CGameSprite* pCreature) {
        CUILayoutPanel* pPanel = GetTopPopup();
        if (pPanel == nullptr)
            return;
        switch (pPanel->m_nID) {
        case PanelLevelUp:
            OnLevelUpCancel(pCreature);
            break;
        case PanelClassChange:
            // Undone while the pop-up is still open, so that the information rebuilt by ClosePopup
            // shows the member without the abandoned class.
            PrepareClassChange(pCreature, 0);
            ClosePopup(pCreature);
            break;
        case PanelDetails:
        case PanelNewClass:
        case PanelThiefSkills:
        case PanelSpellChoice:
        case PanelMessage:
        case PanelQuestion:
        case PanelBiography:
        case PanelMageSchool:
        case PanelProficiency:
            ClosePopup(pCreature);
            break;
        case PanelCustomize:
            OnCustomizeCancel(pCreature);
            break;
        case PanelSoundSet:
            OnSoundSetCancel(pCreature);
            break;
        case PanelScript:
            OnScriptCancel(pCreature);
            break;
        default:
            DK_ASSERT(FALSE);
            break;
        }
    });
    m_manager.InvalidateAll();
}

// ---- Party selection --------------------------------------------------------------------

// The maze rooms keep the party together; elsewhere the button waits for
// a first selection, and in a session for the right to choose the party.
BOOL CVtxScreenCharacter::CanSelectParty()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    if (CGameArea* pArea = pGame->GetVisibleArea()) {
        // The name is copied and put in capitals because CString::Find is case-sensitive: "ar1301"
        // becomes "AR1301" and matches. A match at any position counts. This test comes before the
        // session tests, so it binds the host as well.
        CString sName = pArea->resourceName.GetString();
        sName.MakeUpper();
        if (sName.Find("AR13") >= 0)
            return FALSE;
    }
    if (!m_memberSelected[0])
        return FALSE;
    if (!recscreen::InSession() || recscreen::IsHost())
        return TRUE;
    const int nPlayerSlot = g_pDravek->m_network.GetSlotOfPlayer(g_pDravek->m_network.GetLocalPlayerId(), FALSE);
    return pGame->GetMultiplayerSettings()->GetPermission(nPlayerSlot, recscreen::kPartyPermission) != 0;
}

void CVtxScreenCharacter::OnPartySelectButton()
{
    if (!CanSelectParty())
        return;
    CVtxGame* pGame = Game();
    CZvVtxScreenWorld* pWorld = WorldScreen();
    DK_ASSERT(pGame != nullptr && pWorld != nullptr);
    if (pGame == nullptr || pWorld == nullptr)
        return;
    if (!recscreen::InSession()) {
        // Saved before the panel opens, so that the stored value is the pause state from before
        // the party selection.
        pWorld->m_pausedBeforePartySelect = pWorld->m_paused;
        pWorld->OpenPartySelectPanel();
        SelectScreen(pWorld);
        return;
    }
    if (recscreen::IsHost()) {
        // The host goes to the party selection at once only outside dialogue, with no dialogue
        // owner active and nobody resting; otherwise the request is left pending on the world
        // screen.
        const bool bFree = pGame->m_gameMode != CVtxGame::kGameModeDialog &&
                           pGame->m_gameMode != CVtxGame::kGameModeDialogLocked &&
                           pGame->GetMultiplayerSettings()->dialogueOwnerActive == 0 && pWorld->m_resting == 0;
        if (bFree)
            pWorld->ReturnToPartySelect();
        else
            pWorld->SetPartySelectPending();
        return;
    }
    // A player who is not the host changes nothing here and only sends the request.
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->GetMessageLayer()->RequestPartySelect();
}

// ---- the selected member ----
int32_t CVtxScreenCharacter::GetSelectedMemberId()
{
    CVtxGame& game = RequiredGame();
    return game.GetCharacterId(static_cast<int16_t>(m_selectedMember));
}

bool CVtxScreenCharacter::WithMemberHold(const std::function<void(CGameSprite*)>& fn)
{
    CVtxGame& game = RequiredGame();
    const int32_t nId = GetSelectedMemberId();
    CGameObject* pObject = nullptr;
    // Waits without a time limit. When the hold is refused, fn has not run and there is nothing to
    // release, hence the early return.
    if (game.m_objectRegistry.GetDenyWait(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return false;
    // A slot holding something else than a creature is no member to change.
    if (pObject != nullptr && pObject->GetObjectType() == CGameObject::TYPE_CREATURE)
        fn(static_cast<CGameSprite*>(pObject));
    // Reached whether or not fn ran, so that a slot holding another kind of object is released
    // too. The creature pointer is meant for use inside fn only, while the hold lasts.
    game.m_objectRegistry.ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
    return pObject != nullptr && pObject->GetObjectType() == CGameObject::TYPE_CREATURE;
}

// The panel manager's lock comes first: the render thread takes it and
// then reads the members, never the other way round.
bool CVtxScreenCharacter::WithMemberAccess(const std::function<void(CGameSprite*)>& fn)
{
    // The lock is taken in the constructor and given back when this object goes out of scope,
    // after WithMemberHold has released the registry hold. Code that already has the registry hold
    // must not call this, as it would take the two in the opposite order.
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    return WithMemberHold(fn);
}
