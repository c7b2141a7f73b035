// The world screen's mouse and keyboard: every event goes to the panels
// first, then, while the game mode lets it, to the visible area; keys run the
// pop-up accelerators, the dialogue reply numbers, the scroll keys and the
// game's key map of 148 bindings (49 commands, then 99 quick spells).
#include "worldscreen/ZvVtxScreenWorld.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "game/StoryNames.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/WorldView.h"
#include "ui/VtxCursor.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/UIControlButtons.h"

#include <iterator>

namespace worldinput {

// The quick spells of bindings 49 to 147, in binding order.
constexpr const char* kQuickSpells[] = {
    "SPIN101", "SPIN102", "SPIN103", "SPIN104", "SPIN107", "SPIN108", "SPWI101", "SPWI102", "SPWI103", "SPWI104",
    "SPWI105", "SPWI107", "SPWI108", "SPWI111", "SPWI113", "SPWI114", "SPWI115", "SPWI116", "SPWI117", "SPWI118",
    "SPWI119", "SPWI120", "SPWI121", "SPWI201", "SPWI202", "SPWI203", "SPWI204", "SPWI205", "SPWI207", "SPWI209",
    "SPWI211", "SPWI212", "SPWI213", "SPWI214", "SPWI215", "SPWI216", "SPWI217", "SPWI218", "SPWI219", "SPWI301",
    "SPWI304", "SPWI305", "SPWI307", "SPWI308", "SPWI309", "SPWI310", "SPWI311", "SPWI312", "SPWI313", "SPWI314",
    "SPWI401", "SPWI402", "SPWI405", "SPWI406", "SPWI408", "SPWI409", "SPWI410", "SPWI501", "SPWI502", "SPWI504",
    "SPWI505", "SPWI506", "SPWI601", "SPWI602", "SPWI603", "SPWI604", "SPWI701", "SPWI702", "SPWI704", "SPWI705",
    "SPWI802", "SPWI803", "SPWI804", "SPWI805", "SPWI807", "SPWI901", "SPWI902", "SPWI905", "SPWI909", "SPWI912",
    "SPWI914", "SPPR101", "SPPR102", "SPPR103", "SPPR104", "SPPR105", "SPPR106", "SPPR201", "SPPR202", "SPPR204",
    "SPPR301", "SPPR302", "SPPR303", "SPPR304", "SPPR307", "SPPR401", "SPPR501", "SPPR502", "SPPR601",
};
// Binding minus 49 is the index into the spell table: binding 49 is entry 0, SPIN101, and binding
// 147 is entry 98, SPPR601.
constexpr int32_t kFirstQuickSpell = 49;
// The build stops when the table and the key map disagree in size, since a surplus binding would
// read past the table's end.
static_assert(std::size(kQuickSpells) == CVtxGame::kKeyMapSize - kFirstQuickSpell);

// The innate entries are the first six; each belongs to particular
// companions (by companion index: 0 the protagonist). One entry has a key
// but is never cast by it.
constexpr int32_t kInnateCount = 6;
// This is entry 10 of the table, reached by binding 59. The entry has to keep its place, because
// taking it out would shift the later spells onto other bindings.
constexpr const char* kNeverCast = "SPWI105";
bool InnateAllowed(int32_t nCompanion, int32_t nEntry)
{
    // Entries: 0 SPIN101, 1 SPIN102, 2 SPIN103, 3 SPIN104, 4 SPIN107, 5 SPIN108.
    switch (nCompanion) {
    // The numbers are positions in the spell table, so reordering its first six entries changes
    // who may cast what. Companion 3, for example, has entries 3 and 4, SPIN104 and SPIN107.
    case 0:
        return nEntry == 2 || nEntry == 3 || nEntry == 5;
    case 3:
        return nEntry == 3 || nEntry == 4;
    case 6:
        return nEntry == 0 || nEntry == 1;
    default:
        return false;
    }
}

// The message boxes' button texts that have accelerator keys.
constexpr DWORD kDoneText = 28641;    // Enter, Esc or D
constexpr DWORD kRestText = 4242;     // Enter or R
constexpr DWORD kYesText = 23787;     // Enter or Y
constexpr DWORD kCancelText = 4196;   // Esc or C
constexpr DWORD kNoText = 23789;      // Esc or N

// Scroll bits of the held keys.
constexpr int32_t kScrollUp = 0x1;
// The four values are separate bits, so a diagonal key sets two at once and several held keys add
// up.
constexpr int32_t kScrollDown = 0x2;
constexpr int32_t kScrollRight = 0x4;
constexpr int32_t kScrollLeft = 0x8;

// The area's scroll direction for the held bits: Down wins over Up, Right
// over Left. 0 none, 1 up, then clockwise to 8 up-left.
int32_t ScrollDirection(int32_t nBits)
{
    // Opposite keys do not cancel out; one of them is dropped before the direction is chosen. Up,
    // Down and Left together (0xB) count as Down and Left and give 6.
    const bool bDown = (nBits & kScrollDown) != 0;
    const bool bUp = !bDown && (nBits & kScrollUp) != 0;
    const bool bRight = (nBits & kScrollRight) != 0;
    const bool bLeft = !bRight && (nBits & kScrollLeft) != 0;
    if (bUp)
        return bLeft ? 8 : (bRight ? 2 : 1);
    if (bDown)
        return bLeft ? 6 : (bRight ? 4 : 5);
    if (bLeft)
        return 7;
    if (bRight)
        return 3;
    return 0;
}

// Game mode bit 0x1: mouse and keys reach the visible area.
bool AreaInputAllowed(CVtxGame* pGame)
{
    // A running dialogue sets the mode to 0x502, which has this bit clear, so during it clicks and
    // keys stay away from the area.
    return pGame != nullptr && (pGame->m_gameMode & 0x1) != 0;
}

// Game mode bit 0x2: keys are offered to the control holding the keyboard.
bool KeysToPanels(CVtxGame* pGame)
{
    // The dialogue mode 0x502 has this bit set, so a text field in a panel can still take keys
    // while the area gets none.
    return pGame != nullptr && (pGame->m_gameMode & 0x2) != 0;
}

// A shown pop-up that lies over the view (the container's does) takes the
// presses that land on it: a click on one of its slots is no order to walk
// there, which would end the looting at once.
bool PopupCovers(CZvVtxScreenWorld& world, LONG x, LONG y)
{
    // The pop-up's id alone does not decide: the panel must also exist, be enabled and lie under
    // the point. A press beside it still reaches the area.
    if (world.m_popupPanelId == CZvVtxScreenWorld::PanelNone)
        return false;
    CUILayoutPanel* pPanel = world.m_manager.GetPanel(static_cast<uint32_t>(world.m_popupPanelId));
    return pPanel != nullptr && pPanel->m_bEnabled && pPanel->ContainsScreenPoint(x, y);
}

// The message only reaches the other machines, so the sound is played here
// as well.
void PlayMenuSound(const char* szSound)
{
    CGameScreen::PlayInterfaceSound(szSound);
    auto* pMessage = new CMessagePlaySound(CResourceName(szSound), -1, -1);
    // The field is set before the post, because the message is handed over there and is not
    // touched again.
    pMessage->m_positional = 0;
    PostGameMessage(pMessage);
}

POINT PointerPosition()
{
    // Without the application object the origin stands in for the pointer, so callers get a valid
    // point either way.
    if (g_pDravek == nullptr)
        return POINT{0, 0};
    return POINT{g_pDravek->m_mouseX, g_pDravek->m_mouseY};
}

// A left click on a panel's push button, at a screen point.
void ClickControl(CUIManager& manager, uint32_t nPanel, uint32_t nControl, POINT pt)
{
    CUILayoutPanel* pPanel = manager.GetPanel(nPanel);
    if (pPanel == nullptr)
        return;
    // The button expects a point relative to its panel, so the panel's position is taken off: a
    // pointer at x 500 over a panel at 420 becomes 80. A missing control, or one that is no push
    // button, fails the cast and is ignored.
    if (auto* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(nControl)))
        pButton->OnLButtonClick(pt.x - pPanel->GetPosition().x, pt.y - pPanel->GetPosition().y);
}

// The action bar in a mode, then the command of the button showing a kind.
void ActionBarCommand(CVtxGame* pGame, int32_t nMode, int32_t nKind)
{
    // The bar is put back to mode 0 and laid out for the wanted mode before the activation, which
    // looks for a button showing the given kind in that layout.
    CZvVtxButtonArray& buttons = pGame->m_actionButtons;
    buttons.SetMode(0);
    buttons.UpdateButtons(1, nMode);
    buttons.ActivateButton(nKind, -1);
}

// A party member taken for reading on the game thread; null when it cannot
// be or is no creature.
class SharedCreature {
public:
    SharedCreature(CVtxGame* pGame, int32_t nId) : m_pGame(pGame), m_nId(nId)
    {
        CGameObject* pObject = nullptr;
        // An id of -1 stands for nobody and is not looked up.
        if (pGame == nullptr || nId == -1 || pGame->m_objectRegistry.GetShareFast(nId, &pObject) !=
                                                  CGameObjectRegistry::kDone)
            return;
        // The hold is noted before the type test, so an object that is no creature is still
        // released by the destructor although Get answers null.
        m_bHeld = true;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE)
            m_pCreature = static_cast<CGameSprite*>(pObject);
    }
    ~SharedCreature()
    {
        if (m_bHeld)
            m_pGame->m_objectRegistry.ReleaseShareFast(m_nId);
    }
    // A copy would release the same share a second time, so copying is ruled out.
    SharedCreature(const SharedCreature&) = delete;
    SharedCreature& operator=(const SharedCreature&) = delete;
    CGameSprite* Get() const { return m_pCreature; }

private:
    CVtxGame* m_pGame;
    int32_t m_nId;
    bool m_bHeld = false;
    CGameSprite* m_pCreature = nullptr;
};

// The same held exclusively.
class DeniedCreature {
public:
    DeniedCreature(CVtxGame* pGame, int32_t nId) : m_pGame(pGame), m_nId(nId)
    {
        CGameObject* pObject = nullptr;
        // Unlike the shared holder this one waits without a time limit, so the constructor does
        // not return while another holder keeps the object from it.
        if (pGame == nullptr || nId == -1 ||
            pGame->m_objectRegistry.GetDenyWait(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
                CGameObjectRegistry::kDone)
            return;
        m_bHeld = true;
        m_pObject = pObject;
    }
    ~DeniedCreature()
    {
        if (m_bHeld)
            m_pGame->m_objectRegistry.ReleaseDeny(m_nId, CGameObjectRegistry::kGameThread);
    }
    DeniedCreature(const DeniedCreature&) = delete;
    DeniedCreature& operator=(const DeniedCreature&) = delete;
    bool IsHeld() const { return m_bHeld; }
    // The object's type is not tested here; a caller that needs a creature or a scriptable object
    // has to check before it casts. Null means the object is not held.
    CGameObject* Get() const { return m_pObject; }

private:
    CVtxGame* m_pGame;
    int32_t m_nId;
    bool m_bHeld = false;
    CGameObject* m_pObject = nullptr;
};

// A global story variable read through an object; a missing one reads 0.
int32_t StoryValue(CGameAIBase& cObject, const char* szName)
{
    const CGameVariable* pVariable = cObject.GetScriptVariable("GLOBAL", szName);
    return pVariable != nullptr ? pVariable->m_intValue : 0;
}

// The reply digit of a key, 0 for none.
int32_t ReplyDigit(BYTE nKey)
{
    // '5' gives 5 and VK_NUMPAD7 gives 7. Zero on either block falls through to 0, which callers
    // read as no reply.
    if (nKey >= '1' && nKey <= '9')
        return nKey - '0';
    if (nKey >= VK_NUMPAD1 && nKey <= VK_NUMPAD9)
        return nKey - VK_NUMPAD0;
    return 0;
}

// The key commands that need more than a line; defined with the bindings.
void ChooseReply(CZvVtxScreenWorld& world, int32_t nNumber);
void RunBinding(CZvVtxScreenWorld& world, int32_t nBinding);
void CastQuickSpell(int32_t nEntry);
void QuickSave(CZvVtxScreenWorld& world);

} // namespace worldinput

// ---- Mouse --------------------------------------------------------------------------------

void CZvVtxScreenWorld::OnLButtonDown(LONG x, LONG y)
{
    CVtxGame* pGame = Game();
    CGameArea* pArea = VisibleArea();
    // An area that refuses input stops the press unless m_gameOverInput is set, which lets single
    // presses, releases and moves through.
    if (worldview::AreaRefusesInput(pArea) && m_gameOverInput == 0)
        return;
    // The kind of press is remembered until the release, so that the release goes to the matching
    // area handler even if Alt was let go in between.
    m_altPress = 0;
    CUILayoutPanel* pMenu = m_manager.GetPanel(PanelActionMenu);
    if (m_popupPanelId == PanelActionMenu && pMenu != nullptr && pMenu->ContainsScreenPoint(x, y)) {
        // A press inside the menu is the menu's; it closes only when the press
        // took it away from under the pointer.
        m_manager.OnLButtonDown(x, y);
        // The menu is tested again because handling the press may have disabled it or moved it
        // away from the point.
        if (!pMenu->m_bEnabled || !pMenu->ContainsScreenPoint(x, y)) {
            worldinput::PlayMenuSound("INT_04");
            CloseActionMenu();
        }
    } else {
        // The panels read the modifier keys from the manager, so the flags are copied there before
        // the press is delivered.
        m_manager.m_bShiftDown = static_cast<BYTE>(m_shiftDown != 0);
        m_manager.m_bCtrlDown = static_cast<BYTE>(m_ctrlDown != 0);
        m_manager.OnLButtonDown(x, y);
        // The panels have had the press by now. It also goes to the area when the mode allows it
        // and no pop-up lies under the point.
        if (pArea != nullptr && worldinput::AreaInputAllowed(pGame) && !worldinput::PopupCovers(*this, x, y)) {
            if (m_altDown) {
                m_altPress = 1;
                pArea->OnFormationButtonDown(POINT{x, y});
            } else {
                pArea->OnLButtonDown(POINT{x, y});
            }
        }
    }
    CVtxCursor::SetButtonHeld(TRUE);
}

void CZvVtxScreenWorld::OnLButtonUp(LONG x, LONG y)
{
    CVtxGame* pGame = Game();
    CGameArea* pArea = VisibleArea();
    if (worldview::AreaRefusesInput(pArea) && m_gameOverInput == 0)
        return;
    CUILayoutPanel* pMenu = m_manager.GetPanel(PanelActionMenu);
    if (m_popupPanelId == PanelActionMenu && m_altPress == 0 && pMenu != nullptr && pMenu->ContainsScreenPoint(x, y))
        m_manager.OnLButtonUp(x, y);
    m_manager.m_bShiftDown = static_cast<BYTE>(m_shiftDown != 0);
    m_manager.m_bCtrlDown = static_cast<BYTE>(m_ctrlDown != 0);
    m_manager.OnLButtonUp(x, y);
    // Pop-ups are not tested on release: a drag begun in the view must reach its end in the area
    // even when the button is let go over a panel.
    if (pArea != nullptr && worldinput::AreaInputAllowed(pGame)) {
        // The choice rests on the remembered press and not on Alt's present state, so a formation
        // drag ends as one.
        if (m_altPress)
            pArea->OnFormationButtonUp(POINT{x, y});
        else
            pArea->OnLButtonUp(POINT{x, y});
    }
    CVtxCursor::SetButtonHeld(FALSE);
    m_altPress = 0;
}

void CZvVtxScreenWorld::OnLButtonDblClk(LONG x, LONG y)
{
    CVtxGame* pGame = Game();
    CGameArea* pArea = VisibleArea();
    // The m_gameOverInput exception of the single press is absent here, so a refusing area drops
    // the double click in that state too.
    if (worldview::AreaRefusesInput(pArea))
        return;
    CUILayoutPanel* pMenu = m_manager.GetPanel(PanelActionMenu);
    // The panels get the double click in both branches; the menu test serves to keep a click
    // inside the menu away from the area.
    if (m_popupPanelId == PanelActionMenu && pMenu != nullptr && pMenu->ContainsScreenPoint(x, y)) {
        m_manager.OnLButtonDblClk(x, y);
    } else {
        m_manager.OnLButtonDblClk(x, y);
        if (pArea != nullptr && worldinput::AreaInputAllowed(pGame) && !worldinput::PopupCovers(*this, x, y))
            pArea->OnLButtonDblClk(POINT{x, y});
    }
    CVtxCursor::SetButtonHeld(TRUE);
}

void CZvVtxScreenWorld::OnMouseMove(LONG x, LONG y)
{
    CVtxGame* pGame = Game();
    CGameArea* pArea = VisibleArea();
    if (worldview::AreaRefusesInput(pArea) && m_gameOverInput == 0)
        return;
    m_manager.OnMouseMove(x, y);
    // Moves are passed on even over a pop-up, so the area keeps following the pointer there.
    if (pArea != nullptr && worldinput::AreaInputAllowed(pGame))
        pArea->OnMouseMove(POINT{x, y});
}

void CZvVtxScreenWorld::OnRButtonDown(LONG x, LONG y)
{
    CVtxGame* pGame = Game();
    if (worldview::AreaRefusesInput(VisibleArea()))
        return;
    // The right button works as a switch: with the menu open a press anywhere closes it, otherwise
    // the menu opens at the pointer unless a cut scene is running.
    if (m_popupPanelId == PanelActionMenu) {
        worldinput::PlayMenuSound("INT_04");
        CloseActionMenu();
    } else if (pGame == nullptr || pGame->cutSceneMode == 0) {
        OpenActionMenuAt(POINT{x, y});
    }
    CVtxCursor::SetButtonHeld(TRUE);
}

void CZvVtxScreenWorld::OnRButtonUp(LONG /*x*/, LONG /*y*/)
{
    if (worldview::AreaRefusesInput(VisibleArea()))
        return;
    CVtxCursor::SetButtonHeld(FALSE);
}

void CZvVtxScreenWorld::OnRButtonDblClk(LONG /*x*/, LONG /*y*/)
{
    if (worldview::AreaRefusesInput(VisibleArea()))
        return;
    // Windows sends this in place of the second button-down of a double click, so the held state
    // is set here again. The menu is left as the first press made it.
    CVtxCursor::SetButtonHeld(TRUE);
}

// Shared by the right button and the bindings that need the menu, so that the opening sound goes
// with each of these ways in.
void CZvVtxScreenWorld::OpenActionMenuAt(POINT pt)
{
    worldinput::PlayMenuSound("INT_03");
    OpenActionMenu(pt);
}

// ---- Keys ---------------------------------------------------------------------------------

void CZvVtxScreenWorld::OnKeysPressed(SHORT nKeys)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    // The count is limited to 0 through KeyCount because it bounds the reads of m_keyBuffer and
    // m_keyRepeat below.
    const int32_t nCount = nKeys < 0 ? 0 : (nKeys > KeyCount ? KeyCount : nKeys);
    // Without area input, as in a dialogue or a modal pop-up, this branch handles the whole batch
    // and returns; the scroll keys and the key map are not reached.
    if (!worldinput::AreaInputAllowed(pGame)) {
        for (int32_t i = 0; i < nCount; ++i) {
            const BYTE nKey = m_keyBuffer[i];
            // A key taken by the control with the keyboard goes no further, so typing a digit or
            // an R into a field chooses no reply and presses no button.
            if (worldinput::KeysToPanels(pGame) && m_manager.OnKeyDown(nKey))
                continue;
            if (nKey == VK_TAB)
                m_manager.ForceTooltip();
            if (nKey == VK_RETURN) {
                CUILayoutPanel* pDialogPanel = m_manager.GetPanel(static_cast<uint32_t>(GetDialogPanelId()));
                CUIControl* pMore = pDialogPanel != nullptr ? pDialogPanel->GetControl(0) : nullptr;
                // Enter presses control 0 of the dialogue panel while that button is active.
                // StartDialog switches it off, so Enter does nothing there until it is made active
                // again.
                if (auto* pButton = dynamic_cast<CUIControlPushButton*>(pMore); pButton != nullptr && pButton->m_bActive)
                    pButton->OnLButtonClick(0, 0);
            }
            // Pop-up accelerators.
            const bool bEnter = nKey == VK_RETURN;
            const bool bEsc = nKey == VK_ESCAPE;
            if (m_popupPanelId == PanelFormation || m_popupPanelId == PanelPartySelect) {
                if (m_popupPanelId == PanelPartySelect && nKey == 'R') {
                    worldinput::ClickControl(m_manager, PanelPartySelect, 15, worldinput::PointerPosition());
                    // Pressing a button may change or close the pop-up, so the remaining keys of
                    // this batch are dropped instead of being tried on whatever is shown next.
                    return;
                }
                if (bEnter || bEsc || nKey == 'D')
                    ClosePopupPanel();
            } else if (m_popupPanelId == GetDialogPanelId()) {
                // The dialogue panel's keys are its More button (Enter,
                // above) and the reply digits (below).
            } else if (m_popupPanelId == PanelMessageBox1) {
                // The shortcut depends on the text the button carries: a box whose single button
                // has another text ignores Enter, Esc and D here.
                if (m_partySelect.m_buttonTexts[0] == worldinput::kDoneText && (bEnter || bEsc || nKey == 'D')) {
                    worldinput::ClickControl(m_manager, PanelMessageBox1, 1, worldinput::PointerPosition());
                    return;
                }
            } else if (m_popupPanelId == PanelMessageBox2) {
                using namespace worldinput;
                const DWORD nFirst = m_partySelect.m_buttonTexts[0];
                const DWORD nSecond = m_partySelect.m_buttonTexts[1];
                // Control 1 carries the first text and control 2 the second. In a box with 23787
                // and 23789, Enter or Y presses control 1 and Esc or N presses control 2.
                if ((nFirst == kRestText && (bEnter || nKey == 'R')) || (nFirst == kYesText && (bEnter || nKey == 'Y'))) {
                    worldinput::ClickControl(m_manager, PanelMessageBox2, 1, worldinput::PointerPosition());
                    return;
                }
                if ((nSecond == kCancelText && (bEsc || nKey == 'C')) || (nSecond == kNoText && (bEsc || nKey == 'N'))) {
                    worldinput::ClickControl(m_manager, PanelMessageBox2, 2, worldinput::PointerPosition());
                    return;
                }
            }
            // Dialogue replies: only on the tick the key went down.
            const int32_t nDigit = worldinput::ReplyDigit(nKey);
            // A held key would otherwise answer the next state too as soon as it appeared, and run
            // through several replies.
            if (nDigit != 0 && m_keyRepeat[i] == 1)
                worldinput::ChooseReply(*this, nDigit);
        }
        return;
    }

    // The bits are built afresh from the keys of this call, so a key let go stops counting without
    // a key-up event.
    m_scrollBits = 0;
    for (int32_t i = 0; i < nCount; ++i) {
        const BYTE nKey = m_keyBuffer[i];
        if (worldinput::KeysToPanels(pGame) && m_manager.OnKeyDown(nKey))
            continue;
        // Keys the panels did not take are also reported to the selected group as a trigger
        // carrying the key code, whatever modifier is held.
        pGame->selectionGroup.AddTrigger(CScriptTrigger(33, nKey));
        // With Ctrl held just the screenshot key is looked at, and with Shift alone neither scroll
        // keys nor bindings run from here.
        if (m_ctrlDown)
            HandleScreenshotKey(i);
        else if (!m_shiftDown)
            UpdateScrollKeys(i);
    }
    // While m_followId names something, the arrow keys leave the area's scroll state alone.
    if (m_followId == -1) {
        if (CGameArea* pArea = pGame->GetVisibleArea()) {
            const int32_t nDirection = worldinput::ScrollDirection(m_scrollBits);
            // Direction 0 is written as well, which ends the scrolling once no scroll key is held.
            pArea->edgeScrollState = nDirection;
            if (nDirection >= 1 && nDirection <= 8)
                pArea->cursorFlags |= 1u;
        }
    }
}

void CZvVtxScreenWorld::HandleScreenshotKey(int32_t nKeyIndex)
{
    DK_ASSERT(nKeyIndex >= 0 && nKeyIndex < KeyCount);
    // The request goes to the video mode of the screen now current, which need not be this one.
    CEngineScreen* pCurrent = g_pDravek != nullptr ? g_pDravek->GetCurrentScreen() : nullptr;
    if (m_keyBuffer[nKeyIndex] == 'P' && pCurrent != nullptr && pCurrent->m_videoMode != nullptr)
        pCurrent->m_videoMode->RequestScreenshot();
}

void CZvVtxScreenWorld::UpdateScrollKeys(int32_t nKeyIndex)
{
    DK_ASSERT(nKeyIndex >= 0 && nKeyIndex < KeyCount);
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    using namespace worldinput;
    // Keys with a case of their own are used up here, so a binding placed on one of them is not
    // run from this switch. The rest go to the key map in the default case.
    switch (m_keyBuffer[nKeyIndex]) {
    case VK_TAB:
        // With Ctrl the key would flip the map notes' display, which this
        // screen does not keep: nothing opens or closes.
        if (!m_ctrlDown) {
            m_manager.ForceTooltip();
            // The object under the pointer becomes the hover target along with the forced tooltip.
            if (CGameArea* pArea = pGame->GetVisibleArea())
                pArea->hoverTargetId = pArea->hoverObjectId;
        }
        break;
    case VK_SNAPSHOT: {
        CEngineScreen* pCurrent = g_pDravek != nullptr ? g_pDravek->GetCurrentScreen() : nullptr;
        if (pCurrent != nullptr && pCurrent->m_videoMode != nullptr)
            pCurrent->m_videoMode->RequestScreenshot();
        break;
    }
    case VK_ESCAPE:
        // Esc acts on the first tick alone: a held key would close a pop-up and on the next tick
        // open the options screen.
        if (m_keyRepeat[nKeyIndex] != 1)
            break;
        if (m_popupPanelId == PanelNone) {
            // Esc undoes one layer at a time. A targeting mode in progress is cancelled first,
            // with its highlight, pointer and input resource; the options screen opens when there
            // is nothing to cancel.
            if (pGame->interactionMode != 0) {
                pGame->SetInteractionMode(0);
                pGame->m_actionButtons.m_highlightKind = CZvVtxButtonArray::NoKind;
                pGame->m_actionButtons.ReapplyMode();
                pGame->areaPointer = 4;
                pGame->targetKind = 4;
                pGame->m_inputResource = CResourceName();
            } else {
                SelectMenuScreen(7);
            }
        } else if (m_popupPanelId != GetDialogPanelId()) {
            // The dialogue's pop-up is left out because closing it would take away the panel while
            // the conversation is still running.
            ClosePopupPanel();
        }
        break;
    case VK_RETURN:
        if (m_popupPanelId != PanelNone && m_popupPanelId != GetDialogPanelId())
            ClosePopupPanel();
        break;
    case VK_SPACE:
        // With the action menu or a container open, Space does not toggle the pause.
        if (m_popupPanelId != PanelActionMenu && m_popupPanelId != PanelContainer)
            TogglePause(TRUE, 0, 0, CString());
        break;
    // The empty case keeps F1 from falling into the default and running a binding.
    case VK_F1:
        break;
    case VK_END:
    case VK_NUMPAD1:
        // End or numpad 1 sets 0x2 and 0x8, together 0xA, which ScrollDirection turns into 6,
        // down-left. Left and Down held as two keys give the same. Numpad 5 has no case and goes
        // to the key map.
        m_scrollBits |= kScrollDown | kScrollLeft;
        break;
    case VK_DOWN:
    case VK_NUMPAD2:
        m_scrollBits |= kScrollDown;
        break;
    case VK_NEXT:
    case VK_NUMPAD3:
        m_scrollBits |= kScrollDown | kScrollRight;
        break;
    case VK_LEFT:
    case VK_NUMPAD4:
        m_scrollBits |= kScrollLeft;
        break;
    case VK_RIGHT:
    case VK_NUMPAD6:
        m_scrollBits |= kScrollRight;
        break;
    case VK_HOME:
    case VK_NUMPAD7:
        m_scrollBits |= kScrollUp | kScrollLeft;
        break;
    case VK_UP:
    case VK_NUMPAD8:
        m_scrollBits |= kScrollUp;
        break;
    case VK_PRIOR:
    case VK_NUMPAD9:
        m_scrollBits |= kScrollUp | kScrollRight;
        break;
    default:
        RunKeyCommand(nKeyIndex);
        break;
    }
}

void CZvVtxScreenWorld::RunKeyCommand(int32_t nKeyIndex)
{
    DK_ASSERT(nKeyIndex >= 0 && nKeyIndex < KeyCount);
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    const BYTE nKey = m_keyBuffer[nKeyIndex];
    // The search does not stop at the first match, so a key given to several bindings runs them in
    // ascending order.
    for (int32_t nBinding = 0; nBinding < CVtxGame::kKeyMapSize; ++nBinding)
        if (pGame->m_keyMap[nBinding] == nKey)
            worldinput::RunBinding(*this, nBinding);
}

// ---- The bindings ---------------------------------------------------------------------------

namespace worldinput {

// Selects party members by index (all others first, unless Ctrl or Shift
// adds to the selection); the first with its selection sound.
void SelectMembers(CZvVtxScreenWorld& world, CVtxGame* pGame, int16_t nFirst, int16_t nCount)
{
    // A key for a place the party does not fill returns before the selection is cleared, so the
    // present selection survives.
    if (nFirst >= pGame->m_partyCount)
        return;
    if (!world.m_ctrlDown && !world.m_shiftDown)
        pGame->UnselectAll();
    // The range is cut at the party's size: in a party of five, a pair starting at index 4 selects
    // that one member.
    for (int16_t n = nFirst; n < nFirst + nCount && n < pGame->m_partyCount; ++n)
        pGame->SelectCharacter(pGame->GetCharacterId(n), n == nFirst ? TRUE : FALSE);
    // The action bar is brought up to date once, after the last member is added, so it reflects
    // the finished selection.
    pGame->UpdateActionBarForSelection();
}

// A party member in a targeting mode is targeted as if clicked.
void TargetMember(CVtxGame* pGame, int16_t nIndex)
{
    const int32_t nId = pGame->GetCharacterId(nIndex);
    CGameArea* pArea = pGame->GetVisibleArea();
    // The share lasts to the end of the function, so the creature stays held while its position is
    // read and the click is handled.
    SharedCreature member(pGame, nId);
    CGameSprite* pCreature = member.Get();
    // A member in another area cannot be targeted from this view, and its position would mean
    // nothing in the visible area.
    if (pCreature == nullptr || pArea == nullptr || pCreature->GetArea() != pArea)
        return;
    const POINT pos = pCreature->GetPos();
    // Mode 1 aims at a spot, so the ground under the member is clicked; the other modes pass the
    // click to the creature itself.
    if (pGame->interactionMode == 1)
        pArea->OnGroundClick(pos);
    else
        pCreature->OnClicked(pos);
}

// A reply the dialogue panel shows under that number becomes the chosen one.
void ChooseReply(CZvVtxScreenWorld& world, int32_t nNumber)
{
    // The digit counts while the dialogue panel is enabled and the message text area belongs to
    // it; otherwise the replies are not what the player is looking at.
    CUILayoutPanel* pDialogPanel = world.m_manager.GetPanel(static_cast<uint32_t>(world.GetDialogPanelId()));
    if (pDialogPanel == nullptr || !pDialogPanel->m_bEnabled || world.m_messageText == nullptr ||
        world.m_messageText->m_pPanel == nullptr ||
        world.m_messageText->m_pPanel->m_nID != static_cast<uint32_t>(world.GetDialogPanelId()) ||
        worldview::AreaRefusesInput(VisibleArea()))
        return;
    CGameDialogState* pState = world.m_dialog.GetState(world.m_dialog.m_currentState);
    if (pState == nullptr)
        return;
    for (int32_t i = 0; i < pState->GetSize(); ++i) {
        CGameDialogTransition* pReply = pState->GetAt(i);
        // The digit is compared with the reply's m_number, but the dialogue is given its m_index,
        // the same value a click on the reply line delivers. A digit without a reply changes
        // nothing.
        if (pReply != nullptr && pReply->m_number == nNumber) {
            world.m_dialog.m_chosen = pReply->m_index;
            world.m_messageText->ClearMarks();
            return;
        }
    }
}

void RunBinding(CZvVtxScreenWorld& world, int32_t nBinding)
{
    DK_ASSERT(nBinding >= 0 && nBinding < CVtxGame::kKeyMapSize);
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    // Spell bindings leave before the play-input test below, which guards just the commands that
    // ask for it.
    if (nBinding >= kFirstQuickSpell) {
        CastQuickSpell(nBinding - kFirstQuickSpell);
        return;
    }
    const bool bPlay = world.IsPlayInputAllowed() != FALSE;
    CZvVtxButtonArray& buttons = pGame->m_actionButtons;
    switch (nBinding) {
    case 0: case 1: case 2: case 3: case 4: case 5:
        // The six member keys select while no targeting is under way; otherwise they aim the
        // pending action at that member.
        if (pGame->interactionMode == 0)
            SelectMembers(world, pGame, static_cast<int16_t>(nBinding), 1);
        else
            TargetMember(pGame, static_cast<int16_t>(nBinding));
        break;
    case 6: case 7: case 8:
        // Bindings 6, 7 and 8 start at members 0, 2 and 4, which makes three pairs.
        SelectMembers(world, pGame, static_cast<int16_t>(2 * (nBinding - 6)), 2);
        break;
    case 9: case 10:
        // Bindings 9 and 10 start at members 0 and 3, which makes two halves of three.
        SelectMembers(world, pGame, static_cast<int16_t>(3 * (nBinding - 9)), 3);
        break;
    case 11:
        pGame->SelectAllCharacters(TRUE);
        break;
    case 12: world.SelectMenuScreen(3); break; // inventory
    case 13: world.SelectMenuScreen(2); break; // journal
    case 14: world.SelectMenuScreen(1); break; // map
    case 15: world.SelectMenuScreen(5); break; // mage spells
    case 16: world.SelectMenuScreen(6); break; // priest spells
    case 17: world.SelectMenuScreen(7); break; // options
    case 18: world.SelectMenuScreen(4); break; // character record
    case 19:
        ClickControl(world.m_manager, 2, 0, PointerPosition());
        break;
    case 20:
        QuickSave(world);
        break;
    case 21:
        world.SelectMenuScreen(0);
        break;
    case 22: {
        CGameArea* pArea = pGame->GetVisibleArea();
        if (pArea == nullptr)
            break;
        // The pointer is in screen pixels and has to pass through the viewport to give the
        // position in the area, however far the view is scrolled.
        const POINT at = pArea->viewport.ScreenToWorld(PointerPosition());
        CString sText;
        sText.Format("Mouse Position: x=%ld, y=%ld  ", static_cast<long>(at.x), static_cast<long>(at.y));
        sText += " Area: ";
        sText += pArea->resourceName.GetString();
        world.DisplayDialogText(CString(), sText, 0, 0xFFFFFF, -1, 0);
        break;
    }
    case 23:
        if (bPlay)
            ActionBarCommand(pGame, 6, 10);
        break;
    case 24:
        pGame->m_options.alwaysRun = pGame->m_options.alwaysRun != 0 ? 0 : 1;
        break;
    case 25:
        if (bPlay)
            ActionBarCommand(pGame, 5, 6);
        break;
    case 26: {
        if (!bPlay)
            break;
        bool bCaster = false;
        {
            // The inner block gives the share back before the menu is opened and clicked, so those
            // handlers do not run with the leader still held.
            SharedCreature leader(pGame, pGame->selectionGroup.GetLeaderId());
            if (CGameSprite* pLeader = leader.Get())
                bCaster = pLeader->GetAIType().IsOfClass(1, TRUE) || pLeader->GetAIType().IsOfClass(3, TRUE);
        }
        if (!bCaster)
            break;
        const POINT pt = PointerPosition();
        // A menu already open stays where it is; calling the opener again would repeat its sound.
        if (world.m_popupPanelId != CZvVtxScreenWorld::PanelActionMenu)
            world.OpenActionMenuAt(pt);
        ClickControl(world.m_manager, CZvVtxScreenWorld::PanelActionMenu, 3, pt);
        break;
    }
    case 27: case 28: case 29: case 30: {
        if (!bPlay)
            break;
        // The leader is held exclusively until the command is done. Without a leader to hold, the
        // bar is not touched.
        DeniedCreature leader(pGame, pGame->selectionGroup.GetLeaderId());
        if (!leader.IsHeld())
            break;
        buttons.SetMode(0);
        buttons.UpdateButtons(1, 2);
        // Targeting left over from an earlier command is dropped before the activation, so that
        // this step cannot undo a mode the new command sets.
        pGame->SetInteractionMode(0);
        // Bindings 27 to 30 activate kinds 0 to 3 in the bar's mode 2.
        buttons.ActivateButton(nBinding - 27, -1);
        break;
    }
    case 31:
        if (bPlay) {
            buttons.SetMode(0);
            buttons.UpdateButtons(1, 2);
            pGame->SetInteractionMode(0);
            buttons.ActivateButton(8, -1);
        }
        break;
    case 32:
        if (bPlay) {
            buttons.SetMode(0);
            buttons.UpdateButtons(1, 6);
            pGame->SetInteractionMode(0);
            buttons.ActivateButton(9, -1);
        }
        break;
    case 33:
        if (bPlay)
            ActionBarCommand(pGame, 5, 7);
        break;
    case 34:
        if (bPlay)
            ActionBarCommand(pGame, 5, 5);
        break;
    case 35:
        if (bPlay)
            ActionBarCommand(pGame, 6, 11);
        break;
    case 36:
    case 37: {
        if (!bPlay)
            break;
        const POINT pt = PointerPosition();
        if (world.m_popupPanelId != CZvVtxScreenWorld::PanelActionMenu)
            world.OpenActionMenuAt(pt);
        // Binding 36 presses control 5 of the action menu and binding 37 control 4.
        ClickControl(world.m_manager, CZvVtxScreenWorld::PanelActionMenu, nBinding == 36 ? 5 : 4, pt);
        break;
    }
    case 38: case 39: case 40: case 41: case 42:
        if (bPlay)
            ActionBarCommand(pGame, 4, nBinding - 38);
        break;
    case 43:
        ClickControl(world.m_manager, 2, 4, PointerPosition());
        break;
    case 44:
        ClickControl(world.m_manager, 0, 4, PointerPosition());
        break;
    case 45: {
        const POINT pt = PointerPosition();
        // Both halves of a right click are played, so the menu opens or closes as with the mouse
        // and the cursor does not stay in its held state.
        world.OnRButtonDown(pt.x, pt.y);
        world.OnRButtonUp(pt.x, pt.y);
        break;
    }
    case 46:
    case 47:
        // The tooltip is cleared first so that it does not stay over the menu the click acts on.
        world.m_manager.ClearTooltip(0);
        ClickControl(world.m_manager, CZvVtxScreenWorld::PanelActionMenu, nBinding == 46 ? 13 : 14, PointerPosition());
        break;
    case 48:
        ClickControl(world.m_manager, 2, 10, PointerPosition());
        break;
    default:
        break;
    }
}

// Entry i of the quick-spell table through the selection leader. The innate
// entries need a companion that may use them and a quick-spell button with
// uses left; one entry is never cast by its key.
void CastQuickSpell(int32_t nEntry)
{
    DK_ASSERT(nEntry >= 0 && nEntry < static_cast<int32_t>(std::size(kQuickSpells)));
    CVtxGame* pGame = Game();
    if (pGame == nullptr || CString(kQuickSpells[nEntry]) == kNeverCast)
        return;
    const CResourceName cSpell(kQuickSpells[nEntry]);
    const int32_t nLeader = pGame->selectionGroup.GetLeaderId();
    DeniedCreature held(pGame, nLeader);
    // A leader that could not be held gives null and ends here as well. The type must be tested
    // because DeniedCreature accepts any object.
    if (held.Get() == nullptr || held.Get()->GetObjectType() != CGameObject::TYPE_CREATURE)
        return;
    auto* pLeader = static_cast<CGameSprite*>(held.Get());
    // Entries 0 to 5 must pass both the companion table and the remaining uses; from entry 6 on
    // neither test is made here.
    if (nEntry < kInnateCount) {
        if (!InnateAllowed(GetCompanionIndex(CString(pLeader->GetScriptName())), nEntry))
            return;
        CActionButtonRecord record;
        pLeader->GetQuickSpellButton(cSpell, record);
        // The record comes from the leader's own quick-spell button, so an innate with no uses
        // left is refused before any mode is changed.
        if (record.m_count < 1)
            return;
    }
    // Pending targeting and the leader's modal state are ended before the cast, so neither carries
    // on beside it.
    pGame->SetInteractionMode(0);
    pLeader->SetModalState(0);
    pLeader->CastSpellByResRef(cSpell);
    pGame->areaPointer = 4;
    // An open action menu was laid out before the cast, so its buttons are built again.
    if (pGame->m_actionButtons.m_actionMenuOpen)
        pGame->m_actionButtons.RebuildButtons();
}

// The quick save: refused by the story gate (the message box) or by the
// game's own save check (its reason shown); otherwise the picture is taken
// and the game saved under the quick-save name.
void QuickSave(CZvVtxScreenWorld& world)
{
    constexpr int32_t kGateCounter = story::kStoryGateCounter;
    constexpr int32_t kGateVisited = 1;
    constexpr DWORD kGateButton = kDoneText;
    constexpr DWORD kGateMessage = 52400;
    constexpr DWORD kSavedText = 50461;
    constexpr DWORD kSaveTextColor = 0x0CFF3F;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    bool bGateClosed = false;
    {
        // The exclusive hold ends with this block, before the message box, the picture and the
        // save, so none of those runs while the protagonist is locked.
        DeniedCreature protagonist(pGame, pGame->GetFixedCharacterId(0));
        if (!protagonist.IsHeld())
            return;
        // Both values must fit for the gate to close. A variable not yet set reads 0, so a missing
        // visited flag differs from 1 and leaves the gate open.
        if (auto* pScriptable = dynamic_cast<CGameAIBase*>(protagonist.Get()))
            bGateClosed = StoryValue(*pScriptable, story::kStoryCounter) >= kGateCounter &&
                          StoryValue(*pScriptable, story::kMazeVisited) == kGateVisited;
    }
    if (bGateClosed) {
        // The manager's lock covers the button text, the message and the opening together, so no
        // other holder of that lock finds a half-filled box.
        CSingleLock lock(&world.m_manager.m_critSect, TRUE);
        // This text is also what OnKeysPressed compares before it lets Enter, Esc or D press the
        // box's button.
        world.SetMessageBoxButton(0, kGateButton);
        world.m_partySelect.m_messageText = kGateMessage;
        world.OpenMessageBox(1);
        return;
    }
    DWORD dwReason = 0;
    // On a refusal dwReason holds the string number of the reason, which is fetched and shown as
    // it is.
    if (!pGame->CanSaveGame(dwReason, FALSE, FALSE)) {
        world.DisplayDialogText(CString(), world.FetchString(dwReason), 0, kSaveTextColor, -1, 0);
        return;
    }
    // The name is set before the picture and the save, so both steps run with the quick-save name
    // in place.
    pGame->m_currentSaveName = "000000001-Quick-Save";
    CResource* pPicture = pGame->WriteSnapshot();
    if (pGame->SaveGame(TRUE, FALSE, FALSE) != 0)
        world.DisplayDialogText(CString(), world.FetchString(kSavedText), 0, kSaveTextColor, -1, 0);
    // The picture is released whether or not the save succeeded; the saved message depends on the
    // result, the release does not.
    CVtxGame::ReleaseSnapshot(pPicture);
}

} // namespace worldinput
