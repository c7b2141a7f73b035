// The inventory screen: construction, keys, game start and end, activation,
// update, drawing, input, the selected member, the main panel and its
// message line, the notifications, and the factory's creators.
#include "charscreens/VtxScreenInventory.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CRuleTables.h"
#include "game/CVtxGame.h"
#include "screen/VtxScreenCharacterData.h"
#include "charscreens/VtxScreenInventoryAssert.h"
#include "charscreens/VtxScreenInventoryControls.h"
#include "screen/VtxScreenInventoryData.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "sound/AudioMixer.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "ui/controls/Caption.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/UIControlButtons.h"
#include "video/DkVideo.h"
#include "win32/Input.h"

#include <iterator>

// The frame's own constants and small helpers.
namespace invframe {

using characterdata::FindButton;

constexpr BYTE kDefaultDelay = 0;
constexpr BYTE kKeyEscape = 0x1B;
constexpr BYTE kKeyEnter = 0x0D;
constexpr BYTE kKeyTab = 0x09;

// The colours of the pop-ups' text buttons.
constexpr COLORREF kButtonText = 0xFFFFFF;
// COLORREF stores its bytes as 0x00BBGGRR, so 0x8C2828 is blue 0x8C with green and red at 0x28: a
// dark blue, not a dark red.
constexpr COLORREF kButtonShade = 0x8C2828;
// Names one push button by its panel id and its control id within that panel. OnGameStart resolves
// each pair through FindButton.
struct ButtonRef {
    uint32_t panel;
    uint32_t id;
};
// Each pair must name a push button in the layout. A pair that does not resolve trips the
// assertion in OnGameStart and is skipped, leaving that button with its own colours.
constexpr ButtonRef kTextButtons[] = {
    {5, 4}, {5, 8}, {5, 9}, {7, 0}, {8, 0}, {8, 1}, {9, 0}, {9, 1}, {9, 2}, {6, 7}, {6, 10}, {4, 2}, {4, 1},
};
// Captions of panel 3 that carry a tooltip of their own.
constexpr uint32_t kTooltipCaptions[] = {0x1000003A, 0x1000003B, 0x1000003C};
// Paired by index with kTooltipCaptions, so caption 0x1000003B gets text 4198. The loop in
// OnGameStart runs over the captions' count, so this table must never be the shorter of the two.
constexpr DWORD kTooltipTexts[] = {4197, 4198, 4199};

// Entries of the game's key map that switch to a menu screen, with the menu
// index each opens; entries 0 to 5 choose a member.
struct MenuBinding {
    // An index into CVtxGame::m_keyMap, not a key code. OnKeysPressed first turns the key into
    // this index and then looks for it here.
    int32_t binding;
    int32_t menu;
};
// Binding 12 opens menu 3 and binding 21 opens menu 0. Bindings above 5 that are not listed, such
// as 6 to 11, 19 and 20, do nothing on this screen.
constexpr MenuBinding kMenuBindings[] = {
    {12, 3}, {13, 2}, {14, 1}, {15, 5}, {16, 6}, {17, 7}, {18, 4}, {21, 0},
};
constexpr int32_t kLastMemberBinding = 5;

// The member's voice channels follow the interface's.
constexpr int32_t kFirstVoiceChannel = 8;
// The cursor kind under which the pointer carries the item.
constexpr uint8_t kPlainPointer = 4;
// Tested against m_stateFlags of the derived stats. IsWithinGiveRange refuses a receiving member
// with this bit set.
constexpr uint32_t kDeadState = 0x800;
// Squared distance (vertical distances weigh 16/9) within which members
// hand items to each other.
constexpr int64_t kGiveRangeSquared = 0x40000;
// Header block offsets (creature-file offset - 8).
constexpr uint32_t kHeaderName = 0x00;
// Offset 0x1C here is 0x24 in the creature file. The value is read as a signed 16-bit number, so
// hit points below zero stay negative.
constexpr uint32_t kHeaderHitPoints = 0x1C;
constexpr uint32_t kHeaderKit = 0x23E;
// The column read in both STRMOD and STRMODEX. RefreshMainPanel adds the two cells to get the
// weight allowance.
constexpr int kStrengthColumn = 3;

// Plays a sound on a channel when nothing plays there.
void PlayOnFreeChannel(const CResourceName& sound, int32_t nChannel)
{
    if (!sound.IsValid() || g_pDravek == nullptr)
        return;
    // A sound that finds its channel busy is dropped, not queued, so quick repeats do not pile up
    // or cut off the one that is playing.
    if (g_pDravek->m_audioMixer.IsChannelBusy(nChannel))
        return;
    const CString sName = sound.GetString();
    CGameScreen::PlaySound(sName, nChannel, nullptr);
}

} // namespace invframe

// Gives null while the application object does not exist, so callers must test the result.
CVtxScreenInventory* GetInventoryScreen()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenInventory : nullptr;
}

// Builds the key table and puts the screen into its idle state. No panel is touched here, because
// the layout is only initialised in OnGameStart. In the fields below -1 stands for "none": no
// slot, no split amount, no origin for the carried item.
CVtxScreenInventory::CVtxScreenInventory()
{
    // The common keys, then Page Down and Page Up. The split amount steps
    // while Add or Subtract is held, so those two repeat.
    int n = FillCommonKeyTable(m_keyMap, kKeyCount);
    // Replaces the two entries in place, so the count in n and the order of the table stay the
    // same.
    for (CKeyInfo& key : m_keyMap)
        if (key.m_virtualKey == VK_ADD || key.m_virtualKey == VK_SUBTRACT)
            key = CKeyInfo(key.m_virtualKey, invframe::kDefaultDelay, 0);
    // The test against kKeyCount keeps the appended keys inside the table.
    for (int nKey : {VK_NEXT, VK_PRIOR})
        if (n < kKeyCount)
            m_keyMap[n++] = CKeyInfo(static_cast<BYTE>(nKey), invframe::kDefaultDelay, 0);
    // The table must be filled exactly, since GetKeyMapCount reports kKeyCount whatever was
    // written. When FillCommonKeyTable gains or loses a key, kKeyCount has to change with it.
    INVENTORY_ASSERT(n == kKeyCount);

    m_popupStack.RemoveAll();
    m_pendingSpell = CResourceName();
    m_pCursorItem = nullptr;
    m_ctrlKey = 0;
    m_popupSlot = -1;
    m_splitAmount = -1;
    m_abilityChoice = 0;
    m_pAbilityList = nullptr;
    m_pauseWarning = 0;
    m_cursorOriginMember = -1;
    m_cursorOriginControl = -1;
    m_pendingSpellCountdown = 0;
    m_clearMessageOnActivate = 0;
    m_refreshMainPanel = 0;
    m_groundRefreshCount = 0;
    SelectVideoMode(0);
}

// The pop-up list only points at the manager's panels; the manager goes
// with the base.
CVtxScreenInventory::~CVtxScreenInventory()
{
    // The screen owns the item on the pointer, so it is deleted here and again whenever a new game
    // starts. Code that hands the item on must clear m_pCursorItem, or the item would be deleted
    // twice.
    delete m_pCursorItem;
    m_pCursorItem = nullptr;
    SetAbilityList(nullptr);
    m_popupStack.RemoveAll();
}

// ---- Game start and end -----------------------------------------------------------------

void CVtxScreenInventory::OnGameStart()
{
    // The layout is initialised before any panel is looked up. If it does not load, m_bLoaded
    // stays false: the state below is still reset, but the panel setup is skipped.
    m_manager.fInit(this, CResourceName("GUIINV"));

    delete m_pCursorItem;
    m_pCursorItem = nullptr;
    // This is a position in the party, not an object id. GetSelectedMemberId does the conversion.
    m_selectedMember = 0;
    // The panels of a previous game are gone with its layout.
    m_popupStack.RemoveAll();
    m_popupSlot = -1;
    m_splitAmount = -1;
    m_abilityChoice = 0;
    SetAbilityList(nullptr);
    m_pauseWarning = 0;
    m_cursorOriginMember = -1;
    m_cursorOriginControl = -1;
    m_pendingSpellCountdown = 0;
    m_pendingSpell = CResourceName();
    m_clearMessageOnActivate = 0;

    if (m_manager.m_bLoaded) {
        // All pop-ups start disabled. The loop relies on their panel ids being consecutive from
        // PanelSplit to PanelMessage3, so a new pop-up must get an id inside that range to be
        // covered.
        for (uint32_t nPanel = PanelSplit; nPanel <= PanelMessage3; ++nPanel) {
            CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
            INVENTORY_ASSERT(pPanel != nullptr);
            if (pPanel != nullptr)
                pPanel->SetEnabled(FALSE);
        }
        for (const invframe::ButtonRef& ref : invframe::kTextButtons) {
            CUIControlPushButton* pButton = invframe::FindButton(m_manager, ref.panel, ref.id);
            INVENTORY_ASSERT(pButton != nullptr);
            if (pButton != nullptr)
                pButton->m_font.SetColors(invframe::kButtonText, invframe::kButtonShade);
        }
        CUILayoutPanel* pMain = m_manager.GetPanel(PanelInventory);
        INVENTORY_ASSERT(pMain != nullptr);
        // The null test sits in the loop condition, so a missing main panel skips the whole loop.
        for (size_t i = 0; pMain != nullptr && i < std::size(invframe::kTooltipCaptions); ++i) {
            CUIControl* pCaption = pMain->GetControl(invframe::kTooltipCaptions[i]);
            INVENTORY_ASSERT(pCaption != nullptr);
            if (pCaption != nullptr)
                pCaption->SetTooltipRef(static_cast<int32_t>(invframe::kTooltipTexts[i]));
        }
    }

    // Without the engine object the name falls back to a path relative to the current directory.
    const CString sIni = g_pDravek != nullptr ? g_pDravek->GetIniFileName() : CString(".\\Vesharn.ini");
    // Replaces the zero set earlier with the player's setting. A missing file or key gives the
    // default 0, which leaves the warning off.
    m_pauseWarning = static_cast<BYTE>(GetPrivateProfileIntA("Game Options", "Inventory Pause Warning", 0, sIni));

    m_abilitiesButtonMode = -1;
    m_actionButtonMode = -1;
    m_cursorOriginMember = -1;
    m_cursorOriginControl = -1;
}

// The panels go with the layout; the stack must not keep pointers to them.
void CVtxScreenInventory::OnGameEnd()
{
    m_popupStack.RemoveAll();
    m_manager.Uninit();
}

// ---- Activation -------------------------------------------------------------------------

void CVtxScreenInventory::OnActivate()
{
    CVtxGame* pGame = Game();
    // The item rules check faction limits against cached memberships while
    // the inventory is current.
    if (pGame != nullptr) {
        // Switched on before the layout is tested, so it also happens when there is nothing to
        // show. OnDeactivate switches it off just as unconditionally, which keeps the two
        // balanced.
        pGame->SetUseCachedFactions(TRUE);
        pGame->CacheFactionMemberships();
    }
    // A layout without the inventory panel (a partial one) is treated as
    // not loaded: there is nothing to show.
    CUILayoutPanel* pMain = m_manager.m_bLoaded ? m_manager.GetPanel(PanelInventory) : nullptr;
    if (pMain == nullptr)
        return;
    if (pGame != nullptr)
        pGame->UpdateScreenButtons();
    // A pop-up may still be open from the last visit. It is then refreshed in place of the main
    // panel, whose refresh could make that panel active beneath the pop-up.
    if (CUILayoutPanel* pTop = GetTopPopup())
        RefreshPopup(pTop->m_nID);
    else
        RefreshMainPanel(FALSE);
    // A one-time request: the reference 0xFFFFFFFF empties the message line without a sound, and
    // the flag is then dropped so that later activations keep their message.
    if (m_clearMessageOnActivate) {
        ShowMessage(0xFFFFFFFF, kWhite);
        m_clearMessageOnActivate = 0;
    }
    UpdateCursor();
    RefreshPortraits(PanelPortraits, 0);
    RefreshMenuButtons();
    // The ground list goes back to its start. This must come before the scroller's knob is updated
    // below, so that the knob and the slots agree with the new offset.
    m_groundOffset = 0;
    // Forgets what was marked as fetched on an earlier visit, since the ground may have changed
    // while another screen was current.
    for (BYTE& bFetched : m_groundPileFetched)
        bFetched = 0;
    auto* pScroller = dynamic_cast<CUIControlScrollerInventoryGround*>(pMain->GetControl(ControlGroundScroller));
    INVENTORY_ASSERT(pScroller != nullptr);
    if (pScroller != nullptr) {
        pScroller->UpdateKnobFromOffset();
        pScroller->InvalidateGroundSlots();
    }
    m_manager.InvalidateAll();
}

// Undoes what activation and use of the screen left in shared places: the faction cache switch,
// the mouse capture and the game's pointer kind. areaPointer belongs to the game, so a special
// kind chosen here would otherwise outlast the screen.
void CVtxScreenInventory::OnDeactivate()
{
    CVtxGame* pGame = Game();
    if (pGame != nullptr)
        pGame->SetUseCachedFactions(FALSE);
    m_manager.EndCapture();
    if (pGame != nullptr)
        pGame->areaPointer = invframe::kPlainPointer;
}

// ---- Tick and drawing -------------------------------------------------------------------

void CVtxScreenInventory::UpdateAsync()
{
    // Counts ticks still owed a ground refresh, one refresh per tick: a count of 2 redraws the
    // slots on this update and on the next. The count also falls when the scroller is missing, so
    // it always runs out.
    if (m_groundRefreshCount > 0) {
        CUILayoutPanel* pMain = m_manager.GetPanel(PanelInventory);
        INVENTORY_ASSERT(pMain != nullptr);
        auto* pScroller = pMain != nullptr
                              ? dynamic_cast<CUIControlScrollerInventoryGround*>(pMain->GetControl(ControlGroundScroller))
                              : nullptr;
        INVENTORY_ASSERT(pScroller != nullptr);
        if (pScroller != nullptr) {
            pScroller->UpdateKnobFromOffset();
            pScroller->InvalidateGroundSlots();
        }
        --m_groundRefreshCount;
    }
    // Several requests made between two ticks collapse into one refresh. The flag is cleared
    // before the call, so a request raised during the refresh survives to the next tick.
    if (m_refreshMainPanel) {
        m_refreshMainPanel = 0;
        RefreshMainPanel(FALSE);
    }
    // Runs before the pointer is updated, so a change it makes to the carried item or to the
    // pop-ups shows on the same tick.
    RunPendingSpellCheck();
    UpdateCursor();
    m_manager.UpdateHoverTime();
    if (CVtxCursor* pCursor = Cursor())
        pCursor->UpdatePointer(m_videoMode);
}

// Items handed to the disposable list on the tick are deleted here, before
// any control could draw them again.
void CVtxScreenInventory::Render()
{
    if (CVtxGame* pGame = Game())
        pGame->DestroyDisposableItems();
    // The panels draw first and the finished picture is presented after them; swapping the two
    // would show each change a frame late.
    m_manager.Render();
    if (m_videoMode != nullptr)
        m_videoMode->Present();
}

// ---- Input ------------------------------------------------------------------------------

void CVtxScreenInventory::SetCtrlKey(BOOL bDown)
{
    m_ctrlKey = static_cast<BYTE>(bDown ? 1 : 0);
}

void CVtxScreenInventory::OnMouseMove(LONG x, LONG y)
{
    // Every mouse handler stores the point before passing the event on, so code run by a control
    // finds the current position in m_lastMousePoint, not that of the previous event.
    m_lastMousePoint = POINT{x, y};
    m_manager.OnMouseMove(x, y);
}

void CVtxScreenInventory::OnLButtonDblClk(LONG x, LONG y)
{
    m_lastMousePoint = POINT{x, y};
    m_manager.OnLButtonDblClk(x, y);
}

void CVtxScreenInventory::OnLButtonDown(LONG x, LONG y)
{
    m_lastMousePoint = POINT{x, y};
    // The cursor's button state changes before the press is dispatched, and OnLButtonUp clears it
    // before dispatching the release. Controls that update the pointer while handling the event
    // therefore see the new state.
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnLButtonDown(x, y);
}

void CVtxScreenInventory::OnLButtonUp(LONG x, LONG y)
{
    m_lastMousePoint = POINT{x, y};
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnLButtonUp(x, y);
}

// A right press anywhere closes the item information while it is the
// active pop-up; under a message box the press goes to the panels.
void CVtxScreenInventory::OnRButtonDown(LONG x, LONG y)
{
    m_lastMousePoint = POINT{x, y};
    CUILayoutPanel* pTop = GetTopPopup();
    CUILayoutPanel* pInfo = m_manager.GetPanel(PanelInfo);
    // The null test on pTop matters: with no pop-up open and no information panel in the layout
    // both pointers are null and would compare equal.
    if (pTop != nullptr && pTop == pInfo && pInfo->m_bEnabled) {
        OnPopupConfirm();
        return;
    }
    m_manager.OnRButtonDown(x, y);
}

void CVtxScreenInventory::OnRButtonUp(LONG x, LONG y)
{
    m_lastMousePoint = POINT{x, y};
    m_manager.OnRButtonUp(x, y);
}

SHORT CVtxScreenInventory::GetKeyMapCount()
{
    // Also the upper limit that OnKeysPressed puts on the keys it reads in one tick.
    return kKeyCount;
}

CKeyInfo* CVtxScreenInventory::GetKeyMap()
{
    return m_keyMap;
}

BYTE* CVtxScreenInventory::GetKeyBuffer()
{
    return m_keyBuffer;
}

// The keys of one tick in order. A control holding the keyboard takes what
// it wants first; Enter and Esc work the top pop-up or leave; with a pop-up
// open its own keys apply, otherwise the game's key map chooses a member or
// a menu screen. A key that switched screens or clicked a pop-up control
// ends the tick's keys.
void CVtxScreenInventory::OnKeysPressed(SHORT nKeys)
{
    for (SHORT i = 0; i < nKeys && i < kKeyCount; ++i) {
        const BYTE nKey = m_keyBuffer[i];
        // A key taken by a control is finished with, but the keys after it in the buffer are still
        // handled.
        if (m_manager.OnKeyDown(nKey))
            continue;
        // Read again for every key, because an earlier key of the same tick may have closed the
        // pop-up or opened another one.
        CUILayoutPanel* pTop = GetTopPopup();
        if (nKey == invframe::kKeyTab) {
            m_manager.ForceTooltip();
        } else if (nKey == invframe::kKeyEnter || nKey == invframe::kKeyEscape) {
            // Enter confirms and Esc cancels the top pop-up. With none open both keys leave for
            // the world screen, and without a world screen they do nothing.
            if (pTop != nullptr) {
                if (nKey == invframe::kKeyEnter)
                    OnPopupConfirm();
                else
                    OnPopupCancel();
            } else if (CZvVtxScreenWorld* pWorld = WorldScreen()) {
                SelectScreen(pWorld);
                return;
            }
        } else if (nKey == VK_SNAPSHOT) {
            if (m_videoMode != nullptr)
                m_videoMode->RequestScreenshot();
        } else if (nKey == VK_ADD || nKey == VK_SUBTRACT) {
            // Add and Subtract only work the split pop-up. Elsewhere they are swallowed by this
            // branch, so neither another pop-up nor the game's key map sees them.
            if (pTop != nullptr && pTop->m_nID == PanelSplit) {
                if (nKey == VK_ADD)
                    IncreaseSplitCount();
                else
                    DecreaseSplitCount();
            }
        } else if (pTop != nullptr) {
            // A true result ends the tick, so keys typed ahead are not applied to whatever the
            // pop-up's click brought up.
            if (OnPopupKey(nKey))
                return;
        } else {
            CVtxGame* pGame = Game();
            if (pGame == nullptr)
                continue;
            int32_t nBinding = -1;
            // The first match wins: a key assigned to entries 2 and 14 chooses member 2 and never
            // opens the menu.
            for (int32_t n = 0; n < CVtxGame::kKeyMapSize; ++n) {
                if (pGame->m_keyMap[n] == nKey) {
                    nBinding = n;
                    break;
                }
            }
            if (nBinding < 0)
                continue;
            // Choosing a member keeps this screen, so the remaining keys of the tick still count;
            // opening a menu below ends the loop.
            if (nBinding <= invframe::kLastMemberBinding) {
                SelectPartyMember(nBinding);
                continue;
            }
            for (const invframe::MenuBinding& entry : invframe::kMenuBindings) {
                if (entry.binding == nBinding) {
                    SelectMenuScreen(entry.menu);
                    return;
                }
            }
        }
    }
}

// ---- The selected member ----------------------------------------------------------------

void CVtxScreenInventory::SelectPartyMember(int32_t nIndex)
{
    CVtxGame* pGame = Game();
    // The unsigned comparison rejects both ends at once: -1 becomes 4294967295, which is never
    // below the party count.
    if (pGame == nullptr || static_cast<uint32_t>(nIndex) >= static_cast<uint32_t>(pGame->m_partyCount))
        return;
    // One close per open pop-up: a close that fails to shrink the stack
    // cannot hold the tick here.
    for (INT_PTR n = m_popupStack.GetCount(); n > 0 && !m_popupStack.IsEmpty(); --n)
        PopPopup();
    const int32_t nPrevious = m_selectedMember;
    m_selectedMember = nIndex;
    // Must follow the change of member and precede RefreshMainPanel, which reads the stored flag
    // to decide whether to show or blank the figures.
    UpdateControllable();
    m_groundOffset = 0;
    if (!m_manager.m_bLoaded)
        return;
    CUILayoutPanel* pMain = m_manager.GetPanel(PanelInventory);
    INVENTORY_ASSERT(pMain != nullptr);
    auto* pScroller =
        pMain != nullptr ? dynamic_cast<CUIControlScrollerInventoryGround*>(pMain->GetControl(ControlGroundScroller))
                         : nullptr;
    INVENTORY_ASSERT(pScroller != nullptr);
    if (pScroller != nullptr)
        pScroller->UpdateKnobFromOffset();
    // With the pop-ups closed, the item held on the pointer becomes visible again.
    UpdateCursor();
    // Clears the message line too, since the message belonged to the member selected before.
    RefreshMainPanel(TRUE);
    if (pMain != nullptr)
        pMain->InvalidateRect(nullptr);
    if (CUILayoutPanel* pPortraits = m_manager.GetPanel(PanelPortraits)) {
        // Portrait control ids equal party positions. Both the old and the new portrait are
        // redrawn, so that the mark of the selection leaves one and appears on the other.
        for (int32_t nMember : {nPrevious, nIndex}) {
            CUIControl* pPortrait = nMember >= 0 ? pPortraits->GetControl(static_cast<uint32_t>(nMember)) : nullptr;
            if (pPortrait != nullptr)
                pPortrait->Invalidate();
        }
    }
}

// Turns the selected position into an object id. Without a game the result is -1, which callers
// that compare ids must rule out first.
int32_t CVtxScreenInventory::GetSelectedMemberId()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->GetCharacterId(static_cast<int16_t>(m_selectedMember)) : -1;
}

void CVtxScreenInventory::UpdateControllable()
{
    // The value stays TRUE if the member cannot be read and the callback does not run.
    BOOL bControllable = TRUE;
    inventorydata::WithMemberShared(GetSelectedMemberId(),
                               [&](CGameSprite& member) { bControllable = member.IsControllable(1) ? 1 : 0; });
    // The answer is stored so that RefreshMainPanel need not ask the member again. It is only as
    // fresh as the last call, so a change of control needs another one.
    m_memberControllable.store(bControllable ? 1 : 0);
}

// ---- Main panel and message line --------------------------------------------------------

void CVtxScreenInventory::RefreshMainPanel(BOOL bClearMessage)
{
    CVtxGame* pGame = Game();
    CUILayoutPanel* pMain = m_manager.m_bLoaded ? m_manager.GetPanel(PanelInventory) : nullptr;
    if (pGame == nullptr || pMain == nullptr)
        return;
    // All values are read inside the callback, while the member is held for shared access. Nothing
    // taken from the member by reference, such as the derived stats, may be kept beyond it.
    inventorydata::WithMemberShared(GetSelectedMemberId(), [&](CGameSprite& member) {
        using characterdata::Header16;
        using characterdata::Header32;
        using characterdata::HeaderSigned16;

        // A name reference of 0xFFFFFFFF means there is no string in the talk table, and the
        // member's own name is used.
        const DWORD nNameRef = Header32(member, invframe::kHeaderName);
        const CString sName = nNameRef != 0xFFFFFFFF ? FetchString(nNameRef) : member.GetName();
        // The name is passed as an argument to "%s", never as the format itself, so a percent sign
        // in it is shown as typed.
        SetLabelText(pMain, CaptionName, "%s", static_cast<LPCSTR>(sName));

        CString sClass;
        pGame->m_ruleTables.GetClassText(member.GetAIType().m_class, Header16(member, invframe::kHeaderKit),
                                         sClass);
        SetLabelText(pMain, CaptionClass, "%s", static_cast<LPCSTR>(sClass));
        SetLabelText(pMain, CaptionGold, "%d", pGame->GetPartyGold());
        if (bClearMessage)
            ShowMessage(0xFFFFFFFF, kWhite);

        const bool bControllable = m_memberControllable.load() != 0;
        const int16_t nHitPoints = HeaderSigned16(member, invframe::kHeaderHitPoints);
        const CComputedStats& stats = member.GetDerivedStats();
        // A member the player does not control shows blanks for armour class and hit points. The
        // weight and slot figures below then stay at zero.
        if (bControllable) {
            SetLabelText(pMain, CaptionStat, "%d", static_cast<int>(stats.m_armorClass));
            SetLabelText(pMain, CaptionHitPoints, "%d", static_cast<int>(nHitPoints));
            SetLabelText(pMain, CaptionMaxHitPoints, "%d", static_cast<int>(stats.m_maxHitPoints));
        } else {
            for (uint32_t nCaption : {CaptionStat, CaptionHitPoints, CaptionMaxHitPoints})
                SetLabelText(pMain, nCaption, "%s", "");
        }

        int32_t nWeight = 0;
        int32_t nAllowance = 0;
        int32_t nUsed = 0;
        int32_t nTotal = 0;
        if (bControllable) {
            nWeight = member.GetTotalItemWeight();
            // The allowance is the STRMOD cell for the strength score plus the STRMODEX cell for
            // the extra strength: cells holding 200 and 150 would give 350.
            nAllowance = pGame->m_ruleTables.STRMOD.GetAtInt(invframe::kStrengthColumn, stats.m_strength) +
                         pGame->m_ruleTables.STRMODEX.GetAtInt(invframe::kStrengthColumn, stats.m_strengthExtra);
            member.CountInventoryItems(nUsed, nTotal);
        }
        if (auto* pWeight = dynamic_cast<CUIControlEncumbranceButton*>(pMain->GetControl(ControlEncumbrance))) {
            pWeight->SetWeight(static_cast<uint32_t>(nWeight), static_cast<uint32_t>(nAllowance));
            pWeight->SetSlots(nUsed, nTotal);
        }
        // The main panel is active only for a controllable member with hit points above zero; 0 or
        // -3 makes it inactive. This overrides whatever state the panel had, which is why the
        // notifications avoid a main panel refresh while a pop-up is open.
        pMain->SetActive(nHitPoints > 0 && bControllable ? TRUE : FALSE);
    });
}

void CVtxScreenInventory::ShowMessage(DWORD nStrRef, DWORD nColor)
{
    // The empty resource name asks for the sound stored with the message's own talk table entry.
    ShowMessageWithSound(nStrRef, CResourceName(), nColor);
}

// The member's own voice channel carries the message's sound; a message
// arriving while that channel still plays shows silently.
void CVtxScreenInventory::ShowMessageWithSound(DWORD nStrRef, const CResourceName& sound, DWORD nColor)
{
    CUILayoutPanel* pMain = m_manager.m_bLoaded ? m_manager.GetPanel(PanelInventory) : nullptr;
    if (pMain == nullptr)
        return;
    auto* pLine = dynamic_cast<CUIControlCaption*>(pMain->GetControl(CaptionMessage));
    INVENTORY_ASSERT(pLine != nullptr);
    if (pLine == nullptr)
        return;
    CTalkEntry entry;
    if (nStrRef != 0xFFFFFFFF && g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.Fetch(nStrRef, entry);
    pLine->SetForeColor(nColor);
    // Reference 0xFFFFFFFF empties the line, and the return below it keeps that silent.
    pLine->SetText(nStrRef != 0xFFFFFFFF ? entry.m_text : CString());
    if (nStrRef == 0xFFFFFFFF)
        return;
    // The party position picks the channel: member 0 uses channel 8 and member 2 uses channel 10.
    const int32_t nChannel = invframe::kFirstVoiceChannel + m_selectedMember;
    // A sound given by the caller takes precedence over the one in the talk entry. If neither is
    // valid, only the text appears.
    invframe::PlayOnFreeChannel(sound.IsValid() ? sound : entry.m_sound.GetResRef(), nChannel);
}

void CVtxScreenInventory::SetTextAreaText(uint32_t nPanel, uint32_t nControl, DWORD nStrRef)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
    INVENTORY_ASSERT(pPanel != nullptr);
    auto* pArea = pPanel != nullptr ? dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(nControl)) : nullptr;
    INVENTORY_ASSERT(pArea != nullptr);
    if (pArea == nullptr)
        return;
    // The old lines are removed first, so the new text replaces them instead of being added below.
    pArea->RemoveAll();
    const CString sText = FetchString(nStrRef);
    DisplayText(pArea, "%s", static_cast<LPCSTR>(sText));
}

// The pointer carries the item's icon (and its count for a stack) under
// the plain pointer kind; under any other kind the count rides on that
// pointer. A pop-up hides the item.
void CVtxScreenInventory::UpdateCursor()
{
    CVtxGame* pGame = Game();
    CVtxCursor* pCursor = Cursor();
    if (pGame == nullptr || pCursor == nullptr)
        return;
    const bool bShowItem = m_pCursorItem != nullptr && m_popupStack.IsEmpty();
    // A count of -1 means no number is drawn.
    int32_t nCount = -1;
    // The test is on how many the item could stack to, not on how many there are, so a stack
    // reduced to one still shows its count.
    if (bShowItem && m_pCursorItem->GetMaxStackAmount() > 1)
        nCount = m_pCursorItem->GetUsageCount(0);
    const uint8_t nKind = pGame->areaPointer;
    if (nKind == invframe::kPlainPointer) {
        if (bShowItem)
            pCursor->SetItemCursor(m_pCursorItem->GetIcon().GetString(), 0, nCount);
        else
            pCursor->SetCursor(0, 0, -1);
    } else {
        // The special kind keeps its own picture and the item's icon is not drawn; only the count
        // tells that a stack is being carried.
        pCursor->SetCursor(nKind, 0, nCount);
    }
}

// Not the base's CGameScreen::EnableMainPanels (flag), which this screen
// never calls: the world screen's main panels and panel 3 follow the
// pop-up stack.
void CVtxScreenInventory::EnableMainPanels(BOOL bEnable)
{
    // The sound plays only when the panels come back, not when a pop-up disables them.
    if (bEnable)
        PlayInterfaceSound("INT_04");
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->SetMainPanelsActive(bEnable);
    CUILayoutPanel* pMain = m_manager.GetPanel(PanelInventory);
    INVENTORY_ASSERT(pMain != nullptr);
    // This sets the panel's state without looking at the member. RefreshMainPanel is what ties it
    // to hit points and control.
    if (pMain != nullptr)
        pMain->SetActive(bEnable);
    RefreshPortraits(PanelPortraits, 0);
    RefreshMenuButtons();
}

// ---- Notifications ----------------------------------------------------------------------

void CVtxScreenInventory::InvalidateItemSlot(int32_t nObjectId, int32_t nSlot)
{
    if (!m_manager.m_bLoaded)
        return;
    // With a pop-up open no slot is redrawn. The pop-ups from PanelSplit to PanelAbility are
    // refreshed because they can show the changed item; the others ignore the notice.
    if (CUILayoutPanel* pTop = GetTopPopup()) {
        if (pTop->m_nID >= PanelSplit && pTop->m_nID <= PanelAbility)
            RefreshPopup(pTop->m_nID);
        return;
    }
    // Past this point only the ground pile of the selected member counts; notices about other
    // objects are dropped.
    if (nObjectId == -1 || nObjectId != GetGroundPile(m_selectedMember, FALSE))
        return;
    CUILayoutPanel* pMain = m_manager.GetPanel(PanelInventory);
    if (pMain == nullptr)
        return;
    auto invalidate = [pMain](int32_t nId) {
        if (CUIControl* pControl = pMain->GetControl(static_cast<uint32_t>(nId)))
            pControl->Invalidate();
    };
    // Slot -1 stands for the whole pile, so every ground control is redrawn.
    if (nSlot == -1) {
        for (int32_t nId = FirstGroundControl; nId <= static_cast<int32_t>(LastGroundControl); ++nId)
            invalidate(nId);
        return;
    }
    // Turns a pile slot into the control showing it: with an offset of 10, slot 12 is on the third
    // control, FirstGroundControl + 2. Slots scrolled out of view fall outside the range tested
    // below. The sum is taken in 64 bits so that an extreme slot number cannot wrap into that
    // range.
    const int64_t nId = int64_t(FirstGroundControl) + nSlot - m_groundOffset;
    if (nId >= FirstGroundControl && nId <= LastGroundControl)
        invalidate(static_cast<int32_t>(nId));
}

void CVtxScreenInventory::RefreshCharacter(int32_t nObjectId)
{
    // The test for -1 is needed because GetSelectedMemberId also gives -1 when there is no game,
    // and the two would then match.
    if (!m_manager.m_bLoaded || nObjectId == -1 || nObjectId != GetSelectedMemberId())
        return;
    if (CUILayoutPanel* pTop = GetTopPopup()) {
        if (pTop->m_nID >= PanelSplit && pTop->m_nID <= PanelAbility)
            RefreshPopup(pTop->m_nID);
        return;
    }
    RefreshMainPanel(FALSE);
    if (CUILayoutPanel* pMain = m_manager.GetPanel(PanelInventory))
        pMain->InvalidateRect(nullptr);
}

void CVtxScreenInventory::InvalidatePortrait(int32_t nObjectId)
{
    CGameScreen::InvalidatePortrait(nObjectId);
    // The base has already dealt with the portrait; the main panel follows only for the selected
    // member and only with no pop-up open, since its refresh could make the panel active beneath
    // one.
    if (nObjectId != -1 && nObjectId == GetSelectedMemberId() && m_popupStack.IsEmpty())
        RefreshMainPanel(FALSE);
}

void CVtxScreenInventory::OnPartyGoldChanged()
{
    if (m_popupStack.IsEmpty())
        RefreshMainPanel(FALSE);
}

// ---- Give range -------------------------------------------------------------------------

// The squared distance is taken in 64 bits: members far apart in a large
// area would overflow 32.
BOOL CVtxScreenInventory::IsWithinGiveRange(int32_t nMember)
{
    // With no member recorded as the item's origin there is no distance to measure, and every
    // member qualifies.
    if (m_cursorOriginMember == -1)
        return TRUE;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    // Holds copies of what the test needs, so each member is accessed in turn and the two are
    // never held together.
    struct Place {
        CGameArea* area = nullptr;
        CResourceName areaName;
        POINT pos = {0, 0};
        bool dead = false;
    };
    auto read = [](int32_t nId, Place& place) {
        return inventorydata::WithMemberShared(nId, [&place](CGameSprite& member) {
            place.area = member.GetArea();
            if (place.area != nullptr)
                place.areaName = place.area->resourceName;
            place.pos = member.GetPos();
            place.dead = (member.GetDerivedStats().m_stateFlags & invframe::kDeadState) != 0;
        });
    };
    Place origin;
    Place target;
    if (!read(pGame->GetCharacterId(static_cast<int16_t>(m_cursorOriginMember)), origin) ||
        !read(pGame->GetCharacterId(static_cast<int16_t>(nMember)), target))
        return FALSE;
    // Areas are compared by resource name. A member outside any area can neither give nor receive,
    // and a dead one cannot receive.
    if (origin.area == nullptr || target.area == nullptr || target.dead || !(origin.areaName == target.areaName))
        return FALSE;
    const int64_t dx = int64_t(origin.pos.x) - target.pos.x;
    const int64_t dy = int64_t(origin.pos.y) - target.pos.y;
    // The limit 0x40000 is 512 squared, so members may be 512 apart horizontally but only 384
    // vertically: 384 * 384 * 16 / 9 is exactly 262144. The limit itself still counts as within
    // range.
    return dx * dx + (dy * dy * 16) / 9 <= invframe::kGiveRangeSquared ? TRUE : FALSE;
}

// ---- Hit tests --------------------------------------------------------------------------

// Slot controls first (0 to 43, then the ground's), then the figure; the
// point is a screen point.
int32_t CVtxScreenInventory::GetSlotControlAt(const POINT& pt)
{
    CUILayoutPanel* pMain = m_manager.GetPanel(PanelInventory);
    if (pMain == nullptr)
        return -1;
    // Controls are placed relative to their panel, so the panel's corner is subtracted: a screen x
    // of 100 on a panel at 80 becomes 20.
    const POINT local{pt.x - pMain->m_nX, pt.y - pMain->m_nY};
    auto over = [&](int32_t nId) {
        CUIControl* pControl = pMain->GetControl(static_cast<uint32_t>(nId));
        return pControl != nullptr && pControl->IsOver(local);
    };
    // The first hit wins, so a slot lying over the figure is found before the figure, which is
    // tested last.
    for (int32_t nId = 0; nId < static_cast<int32_t>(ControlFigure); ++nId)
        if (over(nId))
            return nId;
    for (int32_t nId = FirstGroundControl; nId <= static_cast<int32_t>(LastGroundControl); ++nId)
        if (over(nId))
            return nId;
    return over(ControlFigure) ? static_cast<int32_t>(ControlFigure) : -1;
}

int32_t CVtxScreenInventory::GetPortraitAt(const POINT& pt)
{
    CVtxGame* pGame = Game();
    CUILayoutPanel* pPortraits = m_manager.GetPanel(PanelPortraits);
    if (pGame == nullptr || pPortraits == nullptr)
        return -1;
    const POINT local{pt.x - pPortraits->m_nX, pt.y - pPortraits->m_nY};
    // Only portraits of present members are tested, so an empty place gives -1. The id returned is
    // also the party position that SelectPartyMember expects.
    for (int32_t nId = 0; nId < pGame->m_partyCount; ++nId) {
        CUIControl* pControl = pPortraits->GetControl(static_cast<uint32_t>(nId));
        if (pControl != nullptr && pControl->IsOver(local))
            return nId;
    }
    return -1;
}

// The screen's own controls, built by the control factory by label.
CUIControl* CVtxScreenInventory::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    // The labels are a contract with the control factory: renumbering a case here without changing
    // the factory would build the wrong class. MakeSized receives the bytes available along with
    // the record, so that the record's size can be checked against them.
    switch (nLabel) {
    case 1:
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
    // An unknown label gives null and no substitute control, so the caller has to handle null.
    default:
        return nullptr;
    }
}

CUIControl* CVtxScreenInventory::CreatePortraitControl(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    // Portraits have their own creator and carry no label; the record and its available size are
    // passed on in the same way.
    return MakeSized<CUIControlButtonInventoryPortrait>(nAvailable, pPanel, pRecord);
}

