// The buttons of the shared panels 0 and 2: the frame button under the
// clock, the menu buttons that switch screens, and the command buttons
// (select all, stop, command, follow, party scripts, log size).
#include "ui/controls/UIControlButtons.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "object/CGameAIBase.h"
#include "charscreens/VtxScreenCharacter.h"
#include "charscreens/VtxScreenInventory.h"
#include "gamescreens/VtxScreenJournal.h"
#include "gamescreens/VtxScreenMap.h"
#include "menuscreens/VtxScreenOptions.h"
#include "gamescreens/VtxScreenPriestSpell.h"
#include "gamescreens/VtxScreenWizSpell.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/VtxCursor.h"

namespace {

constexpr BYTE kLeft = CUIControlPushButton::MouseLeft;

// The application's screen of a kind, read when a menu button is made.
template <class Screen> CGameScreen* AppScreen(Screen* CKelvorDravek::*pMember)
{
    // The pointer is copied at that moment, so the application's screen members have to be filled
    // before the buttons are built. A null result is allowed: the click handler then does nothing.
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->*pMember : nullptr;
}

} // namespace

// ---- Frame button --------------------------------------------------------------------------------

CUIControlFrameButton::CUIControlFrameButton(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlShapedButton(pPanel, pRecord, kLeft, FALSE), m_nFrameA(m_nNormalFrame), m_nFrameB(m_nNormalFrame)
{
}

// The grey flag is worked out again on each draw from the active state, so code that changes the
// state needs no extra step beyond causing a redraw.
void CUIControlFrameButton::Render(BOOL bForce)
{
    // An inactive button is drawn in grey.
    m_bGreyscale = m_bActive ? 0 : 1;
    RenderAsPushButton(bForce);
}

// Passes OnSelect the opposite of the present selection, so repeated clicks alternate between 1
// and 0. The menu buttons replace this with a screen switch.
void CUIControlFrameButton::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    OnSelect(m_nSelected ? 0 : 1);
}

// ---- Menu buttons --------------------------------------------------------------------------------

CUIControlMenuButton::CUIControlMenuButton(CUILayoutPanel* pPanel, const uint8_t* pRecord, CGameScreen* pTarget,
                                           int32_t nTooltip)
    : CUIControlFrameButton(pPanel, pRecord), m_pTarget(pTarget)
{
    // Keeps the button drawn while it is inactive, the state in which the frame button's Render
    // turns it grey.
    m_bInactiveRender = 1;
    m_bEnabled = 1;
    m_nTooltipRef = nTooltip;
}

// Reads the current screen at click time, while the target was fixed at construction. With the map
// screen open, for example, the map button leads to the world screen and the inventory button to
// the inventory.
void CUIControlMenuButton::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CGameScreen* pCurrent = CurrentGameScreen();
    if (m_pTarget == nullptr || pCurrent == nullptr)
        return;
    // The new screen shows the same character.
    m_pTarget->SelectPartyMember(pCurrent->GetSelectedMember());
    // A menu button toggles between its screen and the world screen.
    CGameScreen* pNext = m_pTarget == pCurrent ? static_cast<CGameScreen*>(WorldScreen()) : m_pTarget;
    // Null here means the button's own screen is showing and there is no world screen to go back
    // to; the current screen then stays.
    if (pNext != nullptr)
        pCurrent->SelectScreen(pNext);
}

// Brings the button in line with the current screen. On the world screen it gets frame 2, takes no
// clicks and has -1 as its tooltip reference; elsewhere it gets frame 0 and works again. Call it
// after a change of screen, since nothing here watches for one.
void CUIControlMenuButton::UpdateWorldButton()
{
    // The null test comes first: a missing world screen counts as not being on it, and g_pDravek
    // is then not read at all.
    const BOOL bOnWorld = WorldScreen() != nullptr && g_pDravek->GetCurrentScreen() == WorldScreen();
    m_nNormalFrame = bOnWorld ? 2 : 0;
    m_bEnabled = bOnWorld ? 0 : 1;
    SetActive(bOnWorld ? FALSE : TRUE);
    m_nTooltipRef = bOnWorld ? -1 : 41627;
    m_nFrameA = m_nNormalFrame;
    m_nFrameB = m_nNormalFrame;
    // The disabled frame follows the normal one, because the button is disabled exactly when frame
    // 2 has to show.
    m_nDisabledFrame = m_nNormalFrame;
    // A button held down during the update keeps its pressed frame; the new normal frame then
    // waits in m_nNormalFrame.
    m_cellImage.SetFrame(static_cast<int16_t>(m_bPressed ? m_nPressedFrame : m_nNormalFrame));
}

CUIControlMenuButtonWorld::CUIControlMenuButtonWorld(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlMenuButton(pPanel, pRecord, AppScreen(&CKelvorDravek::m_pScreenWorld), 41627)
{
}

CUIControlMenuButtonInventory::CUIControlMenuButtonInventory(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlMenuButton(pPanel, pRecord, AppScreen(&CKelvorDravek::m_pScreenInventory), 41601)
{
}

CUIControlMenuButtonMap::CUIControlMenuButtonMap(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlMenuButton(pPanel, pRecord, AppScreen(&CKelvorDravek::m_pScreenMap), 41625)
{
}

CUIControlMenuButtonSpells::CUIControlMenuButtonSpells(CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                                       CGameScreen* pTarget, int32_t nTooltip)
    : CUIControlMenuButton(pPanel, pRecord, pTarget, nTooltip)
{
    // The hover look is kept up by UpdateTooltip, so the button asks for mouse tracking and starts
    // with the plain style.
    EnableMouseTracking();
    m_nStyleWord = 0;
}

// Adds a hover look to the base tooltip handling. The caller's bOver is not enough: the button
// must also be active and shown, and the mouse is tested again against its area and its shape.
// With bOver FALSE the result is FALSE, which removes the look when the mouse leaves.
void CUIControlMenuButtonSpells::UpdateTooltip(BOOL bOver)
{
    CUIControl::UpdateTooltip(bOver);
    BOOL bHovered = FALSE;
    if (bOver && m_bActive && m_bInactiveRender && m_pPanel != nullptr && g_pDravek != nullptr) {
        // Controls are placed relative to their panel, so the panel's origin is taken off the
        // screen position: mouse x 700 over a panel at x 600 gives 100.
        const POINT pt{g_pDravek->m_mouseX - m_pPanel->m_nX, g_pDravek->m_mouseY - m_pPanel->m_nY};
        bHovered = IsOver(pt) && HitTest(pt);
    }
    // The && above yields exactly 0 or 1, so this comparison finds real changes, and a mouse
    // resting on the button causes no redraw at each poll.
    if (bHovered != m_bHovered) {
        m_bHovered = bHovered;
        m_nStyleWord = bHovered;
        Invalidate();
    }
}

CUIControlMenuButtonWizSpell::CUIControlMenuButtonWizSpell(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlMenuButtonSpells(pPanel, pRecord, AppScreen(&CKelvorDravek::m_pScreenWizSpell), 41624)
{
}

CUIControlMenuButtonPriestSpell::CUIControlMenuButtonPriestSpell(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlMenuButtonSpells(pPanel, pRecord, AppScreen(&CKelvorDravek::m_pScreenPriestSpell), 4709)
{
}

CUIControlMenuButtonCharacter::CUIControlMenuButtonCharacter(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlMenuButton(pPanel, pRecord, AppScreen(&CKelvorDravek::m_pScreenCharacter), 4707)
{
}

CUIControlMenuButtonJournal::CUIControlMenuButtonJournal(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlMenuButton(pPanel, pRecord, AppScreen(&CKelvorDravek::m_pScreenJournal), 41623)
{
}

CUIControlMenuButtonOptions::CUIControlMenuButtonOptions(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlMenuButton(pPanel, pRecord, AppScreen(&CKelvorDravek::m_pScreenOptions), 41626)
{
}

// ---- Command buttons -----------------------------------------------------------------------------

CUIControlCommandButtonBase::CUIControlCommandButtonBase(CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                                         int32_t nTooltip)
    : CUIControlShapedButton(pPanel, pRecord, kLeft, FALSE)
{
    m_nTooltipRef = nTooltip;
}

CUIControlButtonSelectAll::CUIControlButtonSelectAll(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlCommandButtonBase(pPanel, pRecord, 41659)
{
}

void CUIControlButtonSelectAll::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxGame* pGame = Game())
        pGame->SelectAllCharacters(1);
}

CUIControlButtonStop::CUIControlButtonStop(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlCommandButtonBase(pPanel, pRecord, 41655)
{
}

void CUIControlButtonStop::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxGame* pGame = Game())
        pGame->GetSelectionGroup()->StopMembers();
}

CUIControlButtonCommand::CUIControlButtonCommand(CUILayoutPanel* pPanel, const uint8_t* pRecord, int32_t nTooltip)
    : CUIControlCommandButtonBase(pPanel, pRecord, nTooltip)
{
}

// The tooltip number also selects the action: 44945 opens the formation panel, and any other
// number asks the current screen for a rest. Giving a button a new tooltip can therefore change
// what it does.
void CUIControlButtonCommand::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (m_nTooltipRef == 44945) {
        // The formation panel opens only on the world screen.
        CZvVtxScreenWorld* pWorld = WorldScreen();
        if (pWorld == nullptr || g_pDravek->GetCurrentScreen() != pWorld)
            return;
        // Any open pop-up is closed first, so that the formation panel does not open on top of it.
        pWorld->ClosePopupPanel();
        pWorld->OpenFormationPanel();
        return;
    }
    if (CGameScreen* pScreen = CurrentGameScreen())
        pScreen->RequestRest();
}

// ---- Follow --------------------------------------------------------------------------------------

CUIControlButtonFollow::CUIControlButtonFollow(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlCommandButtonBase(pPanel, pRecord, 41647)
{
    // Frame 0 is the idle look, 1 the pressed one, and 2 is shown while following is on.
    m_nNormalFrame = 0;
    m_nPressedFrame = 1;
    m_cellImage.SetFrame(0);
}

// Compares the followed id with the leader of the selection, so a click is not a plain on/off
// switch. While 7 is followed, a click with 7 leading stops following, but a click with 9 leading
// moves on to 9 and the button stays lit.
void CUIControlButtonFollow::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxGame* pGame = Game();
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pGame == nullptr || pWorld == nullptr)
        return;
    const int32_t nLeader = pGame->GetSelectionGroup()->GetLeaderId();
    if (pWorld->m_followId == nLeader) {
        pWorld->m_followId = -1;
        m_nTooltipRef = 41647;
        m_nNormalFrame = 0;
    } else {
        pWorld->m_followId = nLeader;
        m_nTooltipRef = 41648;
        m_nNormalFrame = 2;
        if (CGameArea* pArea = pGame->GetVisibleArea())
            pArea->edgeScrollState = 0;
    }
    m_cellImage.SetFrame(static_cast<int16_t>(m_nNormalFrame));
    Invalidate();
}

// Redraws the button from m_followId, for use when that id changes by some way other than a click.
// The cast makes it harmless to pass a panel whose control 0 is of another kind: nothing happens
// then.
void UpdateFollowButton(CUILayoutPanel* pPanel)
{
    CUIControlButtonFollow* pButton =
        pPanel != nullptr ? dynamic_cast<CUIControlButtonFollow*>(pPanel->GetControl(0)) : nullptr;
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pButton == nullptr || pWorld == nullptr)
        return;
    const BOOL bFollowing = pWorld->m_followId != -1;
    pButton->m_nTooltipRef = bFollowing ? 41648 : 41647;
    pButton->ShowFrame(bFollowing ? 2 : 0);
    pButton->Invalidate();
}

// ---- Party scripts -------------------------------------------------------------------------------

namespace {

// The game's global script object held exclusively, and its variable
// "PartyScriptsActive"; the hold is given back by the destructor.
class CPartyScriptsVariable {
public:
    // Leaves m_pVariable null when there is no game, the hold is refused, the held object is not a
    // script object or the variable is not found. Callers have to test it before use.
    CPartyScriptsVariable()
    {
        CVtxGame* pGame = Game();
        if (pGame == nullptr)
            return;
        // A game without a global script object keeps its GLOBAL variables
        // all the same, and there is no object to hold.
        if (pGame->m_globalScriptId == -1) {
            m_pVariable = CGameAIBase::FindScriptVariable("GLOBAL", "PartyScriptsActive", nullptr);
            return;
        }
        CGameObject* pObject = nullptr;
        // Any result but 0 means the object was not obtained, so m_nHeldId stays -1 and the
        // destructor has nothing to give back.
        if (pGame->m_objectRegistry.GetDenyWait(pGame->m_globalScriptId, 0, &pObject, INFINITE) != 0)
            return;
        // Recorded before the cast: the object is held whatever its type, and must be released
        // even if the cast fails.
        m_nHeldId = pGame->m_globalScriptId;
        if (CGameAIBase* pScript = dynamic_cast<CGameAIBase*>(pObject))
            m_pVariable = pScript->GetScriptVariable("GLOBAL", "PartyScriptsActive");
    }
    // Uses Game() without a test, so the game must outlive this object. Keep instances local and
    // short-lived, as the hold lasts as long as they do.
    ~CPartyScriptsVariable()
    {
        if (m_nHeldId != -1)
            Game()->m_objectRegistry.ReleaseDeny(m_nHeldId, 0);
    }
    // A copy would carry the same held id and release one hold twice.
    CPartyScriptsVariable(const CPartyScriptsVariable&) = delete;
    CPartyScriptsVariable& operator=(const CPartyScriptsVariable&) = delete;

    CGameVariable* m_pVariable = nullptr;

private:
    // The id to release, or -1 when nothing is held, which includes the case of a variable found
    // without a global script object.
    int32_t m_nHeldId = -1;
};

} // namespace

CUIControlButtonPartyAI::CUIControlButtonPartyAI(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlCommandButtonBase(pPanel, pRecord, 41646)
{
    m_nNormalFrame = 0;
    m_nPressedFrame = 1;
    m_cellImage.SetFrame(0);
}

// Flips the game's switch, copies it to the script variable and lets Refresh update the look. The
// inner braces end the first hold before Refresh takes its own.
void CUIControlButtonPartyAI::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    pGame->m_partyScriptsSwitch = pGame->m_partyScriptsSwitch ? 0 : 1;
    {
        // Without the hold or the variable nothing is written.
        CPartyScriptsVariable cVariable;
        if (cVariable.m_pVariable != nullptr)
            cVariable.m_pVariable->m_intValue = pGame->m_partyScriptsSwitch ? 1 : 0;
    }
    Refresh();
}

// The script variable decides here, not the game's switch: a script that set it to 5 gives a
// switch of 1, frame 2 and tooltip 41631. Without the variable, switch and button stay as they
// are.
void CUIControlButtonPartyAI::Refresh()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    CPartyScriptsVariable cVariable;
    if (cVariable.m_pVariable == nullptr)
        return;
    pGame->m_partyScriptsSwitch = cVariable.m_pVariable->m_intValue != 0 ? 1 : 0;
    m_nTooltipRef = pGame->m_partyScriptsSwitch ? 41631 : 41646;
    ShowFrame(pGame->m_partyScriptsSwitch ? 2 : 0);
    Invalidate();
}

// ---- Log size ------------------------------------------------------------------------------------

namespace {

constexpr uint32_t kMenuPanel = 2;
constexpr uint32_t kLogSizeControl = 10;

// The world screen hands the view rectangle to the loaded areas in the next
// two ticks.
void SetWorldViewRect(CZvVtxScreenWorld* pWorld, const RECT& rect)
{
    pWorld->m_wantedViewRect = rect;
    pWorld->m_viewRectTicks = 2;
}

// While the log is large the main panels are disabled, yet the button that
// makes it small again must still take its click: the world screen's menu
// panel keeps taking input, with every control in it but that button left
// inactive (SetEnabled would make all of them active again) and drawn as
// before, so that the bar looks the same.
void KeepLogSizeButtonUsable(CZvVtxScreenWorld& world)
{
    CUILayoutPanel* pPanel = world.m_manager.GetPanel(kMenuPanel);
    CUIControl* pButton = pPanel != nullptr ? pPanel->GetControl(kLogSizeControl) : nullptr;
    if (pButton == nullptr)
        return;
    pPanel->m_bEnabled = 1;
    // GetNext returns the control at pos and moves pos on, which is why the loop has no step of
    // its own.
    for (POSITION pos = pPanel->m_lControls.GetHeadPosition(); pos != nullptr;)
        pPanel->m_lControls.GetNext(pos)->SetInactiveRender(TRUE);
    pButton->SetActive(TRUE);
    pPanel->InvalidateRect(nullptr);
}

} // namespace

CUIControlButtonLogSize::CUIControlButtonLogSize(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlCommandButtonBase(pPanel, pRecord, 41660)
{
}

// Whether the dialogue panel is enabled is the only record of the log's size: enabled means
// reduce, otherwise enlarge. The two branches mirror each other in the main panels, the clock,
// m_dialogActive and the display value, so a change to one usually needs its counterpart in the
// other.
void CUIControlButtonLogSize::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxGame* pGame = Game();
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pGame == nullptr || pWorld == nullptr)
        return;
    CUILayoutPanel* pDialog = pWorld->m_manager.GetPanel(CZvVtxScreenWorld::PanelDialog);
    if (pDialog != nullptr && pDialog->m_bEnabled) {
        // Reduce: the view takes the whole screen above the main panels.
        pDialog->SetEnabled(FALSE);
        // The view is 727 rows high here against 608 with the large log, a gain of 119.
        SetWorldViewRect(pWorld, RECT{0, 0, 1280, 727});
        CUIControlPushButton* pMore = dynamic_cast<CUIControlPushButton*>(pDialog->GetControl(0));
        // The dialogue is ended unless control 0 is a push button that is held down at this
        // moment; a missing button counts as not pressed.
        if (pMore == nullptr || !pMore->m_bPressed)
            pWorld->m_dialog.EndDialog();
        pWorld->EnableMainPanels(TRUE);
        pWorld->RefreshPortraits(1, 0);
        pWorld->RefreshMenuButtons();
        m_nTooltipRef = 41660;
        pGame->m_clock.m_running = 1;
        pWorld->m_dialogActive = 0;
        pGame->m_dialogDisplayValue = -1;
        // The panel is closed: left recorded as the open pop-up, it would
        // keep a later pause from ever being resumed.
        if (pWorld->m_popupPanelId == CZvVtxScreenWorld::PanelDialog && !pWorld->m_dialog.m_active)
            pWorld->m_popupPanelId = CZvVtxScreenWorld::PanelNone;
    } else {
        // Enlarge: the dialogue panel shows the message log.
        CGameScreen* pCurrent = CurrentGameScreen();
        // The dialogue panel belongs to the world screen, so a click made on another screen goes
        // there first.
        if (pCurrent != pWorld && pCurrent != nullptr)
            pCurrent->SelectScreen(pWorld);
        // This has to come before the dialogue panel is recorded as the open pop-up, or the call
        // would find that panel instead of the earlier one.
        pWorld->ClosePopupPanel();
        pWorld->m_popupPanelId = CZvVtxScreenWorld::PanelDialog;
        // While this is set, the dialogue text area accepts highlighting and clicks on its
        // strings.
        pWorld->m_dialogPanelMode = 1;
        if (g_pKelvorDravek->m_pVtxCursor != nullptr)
            g_pKelvorDravek->m_pVtxCursor->SetCursor(0, FALSE, -1);
        pGame->areaPointer = 4;
        if (pDialog != nullptr) {
            pDialog->SetEnabled(TRUE);
            if (CUIControlPushButton* pMore = dynamic_cast<CUIControlPushButton*>(pDialog->GetControl(0))) {
                pMore->SetText(CGameScreen::FetchString(28082));
                pMore->SetEnabled(TRUE);
            }
            // The world screen's message text moves to this area; if control 1 is no text area,
            // the former one stays in use.
            if (CUIControlTextArea* pText = dynamic_cast<CUIControlTextArea*>(pDialog->GetControl(1)))
                pWorld->m_messageText = pText;
            pDialog->InvalidateRect(nullptr);
        }
        pWorld->EnableMainPanels(FALSE);
        // Must follow EnableMainPanels(FALSE), which would otherwise disable the menu panel again
        // and leave no way to click the log small.
        KeepLogSizeButtonUsable(*pWorld);
        SetWorldViewRect(pWorld, RECT{0, 0, 1280, 608});
        m_nTooltipRef = 41661;
        pGame->m_clock.Stop();
        pWorld->m_dialogActive = 1;
        pGame->m_dialogDisplayValue = 0;
    }
    // The current screen is fetched afresh, because enlarging may have switched to the world
    // screen.
    if (CGameScreen* pScreen = CurrentGameScreen())
        pScreen->OnPartyGoldChanged();
}
