// The world screen's own controls: the clock, the dialogue's More button,
// the game-over, party-selection, message-box and formation buttons.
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
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "worldscreen/WorldView.h"
#include "screen/ckelvorprojector.h"
#include "ui/DkUIControls.h"

#include "script/CScriptAction.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/UIControlButtons.h"
#include "util/ByteOrder.h"
#include "menuscreens/VtxScreenLoad.h"
#include "menuscreens/VtxScreenStart.h"
#include "message/CMultiplayerSettings.h"
#include "app/C2daTable.h"
#include "video/DkVidPoly.h"
#include "video/DkVideo.h"
#include "worldscreen/ZvVtxScreenWorldControls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace worldcontrols {

// The world screen and the game, both of which a click needs.
CZvVtxScreenWorld* RequireWorld()
{
    // Both asserts state what a click handler expects, but the pointer is returned as it stands,
    // so handlers that use the world still test it for null before calling into it.
    CZvVtxScreenWorld* pWorld = WorldScreen();
    DK_ASSERT(pWorld != nullptr);
    DK_ASSERT(Game() != nullptr);
    return pWorld;
}

// Compares the screen on display with the given world screen. A null world or a missing
// application counts as not current, so the result of RequireWorld can be passed in unchecked.
BOOL WorldIsCurrent(CZvVtxScreenWorld* pWorld)
{
    return g_pDravek != nullptr && pWorld != nullptr && g_pDravek->GetCurrentScreen() == pWorld;
}

// With no application object there is no network either, and the answer is FALSE rather than a
// null dereference.
BOOL SessionOpen()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive();
}

// Creature-file offsets of the small portrait's name and the current hit
// points.
constexpr int kSmallPortraitAt = 0x034;
constexpr int kHitPointsAt = 0x024;

} // namespace worldcontrols

// A button's text; a reference the talk table does not hold gives no text
// (a fetch of it would stop the program).
CString FetchWorldButtonText(DWORD nStrRef)
{
    if (g_pKelvorDravek == nullptr || !g_pKelvorDravek->m_cTlkTable.IsFetchable(nStrRef))
        return CString();
    return CGameScreen::FetchString(nStrRef);
}

// The gold caption of the pop-up that shows the party's gold.
void CZvVtxScreenWorld::OnPartyGoldChanged()
{
    // The gold caption has a different control id in each of the two pop-ups. With any other
    // pop-up, or none, the method returns before it looks up a panel, so it can be called whenever
    // the gold changes.
    uint32_t nCaption = 0;
    if (m_popupPanelId == PanelDialog)
        nCaption = 0x10000003;
    else if (m_popupPanelId == PanelContainer)
        nCaption = 0x10000036;
    else
        return;
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    CUILayoutPanel* pPanel = m_manager.GetPanel(static_cast<uint32_t>(m_popupPanelId));
    DK_ASSERT(pPanel != nullptr);
    if (pGame == nullptr || pPanel == nullptr)
        return;
    // The cast guards against a panel whose control of that id is missing or of another class; the
    // text is then left alone.
    if (auto* pCaption = dynamic_cast<CUIControlCaption*>(pPanel->GetControl(nCaption))) {
        CString sGold;
        sGold.Format("%d", pGame->GetPartyGold());
        pCaption->SetText(sGold);
    }
}

// Zero parks the followed id in m_savedFollowId and sets m_followId to -1; any other value brings
// it back. Following 7, a call with 0 leaves followed -1 and saved 7, and a call with 1 restores 7
// and clears the saved id. Calls have to be paired: a second suspend would save the -1 over the
// real id, while a second resume finds -1 saved and changes nothing.
int32_t CZvVtxScreenWorld::SuspendViewFollow(int32_t nResume)
{
    if (nResume == 0) {
        m_savedFollowId = m_followId;
        m_followId = -1;
    } else if (m_savedFollowId != -1) {
        // Works on a copy so that the saved id can be replaced. With 7 saved but no longer in the
        // party and slot 0 holding 3, the view goes on with 3.
        int32_t nId = m_savedFollowId;
        CVtxGame* pGame = Game();
        // The followed creature may have left the party meanwhile: the
        // protagonist's is followed then. Without one the view keeps what it
        // followed rather than following nobody.
        if (pGame != nullptr && pGame->GetCharacterIndex(nId) == -1 && pGame->GetCharacterSlot(0) != -1)
            nId = pGame->GetCharacterSlot(0);
        m_followId = nId;
        m_savedFollowId = -1;
    }
    // The ids have already changed by this point. A return of 0 means only that the follow button
    // was not there to be updated, not that the suspend or resume failed.
    CUILayoutPanel* pPanel = m_manager.GetPanel(2);
    if (pPanel == nullptr || pPanel->GetControl(0) == nullptr)
        return 0;
    UpdateFollowButton(pPanel);
    return 1;
}

// ---- Clock -------------------------------------------------------------------------------------

CUIControlButtonWorldClock::CUIControlButtonWorldClock(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlFrameButton(pPanel, pRecord)
{
    m_nTooltipRef = kTooltip;
    // The face turns on every tick, under the pointer or not.
    EnableMouseTracking();
}

// Gives the time twice: as numbers to the caller and as text in the talk table's tokens. Without a
// game or application the numbers are 0 and 0 and the tokens keep their earlier values.
void CUIControlButtonWorldClock::SetTimeTokens(int32_t& nHour, int32_t& nMinute)
{
    nHour = 0;
    nMinute = 0;
    CVtxGame* pGame = Game();
    if (pGame == nullptr || g_pKelvorDravek == nullptr)
        return;
    int32_t nStart = 0;
    const CString sStart = pGame->m_ruleTables.YEARS.GetAtByName(CString("VALUE"), CString("STARTTIME"));
    // An empty or non-numeric table entry converts nothing, and the start time then counts as 0.
    if (std::sscanf(static_cast<LPCSTR>(sStart), "%d", &nStart) != 1)
        nStart = 0;
    // The start time is in seconds, so it is turned into ticks before it is added. With a sum of
    // 60000 ticks, 60000 / 4500 gives hour 13, the remaining 1500 / 75 gives minute 20, and the
    // tokens read 1, 20 and PM. The remainder by kTicksPerDay drops whole days.
    const uint32_t t = pGame->m_clock.m_gameTime + kTicksPerSecond * static_cast<uint32_t>(nStart);
    nHour = static_cast<int32_t>((t % kTicksPerDay) / kTicksPerHour);
    nMinute = static_cast<int32_t>((t % kTicksPerHour) / kTicksPerMinute);
    // Hours 0 and 12 both leave remainder 0 and must read as 12 on a 12-hour face; 13 becomes 1.
    const int32_t nHour12 = nHour % 12 == 0 ? 12 : nHour % 12;
    CMapStringToString& cTokens = g_pKelvorDravek->m_cTlkTable.m_tokens;
    CString s;
    s.Format("%d", nHour12);
    cTokens.SetAt("CLOCK_HOUR", s);
    // Two digits, so that five past is 05 and not 5.
    s.Format("%02d", nMinute);
    cTokens.SetAt("CLOCK_MINUTE", s);
    cTokens.SetAt("CLOCK_AMPM", nHour > 11 ? "PM" : "AM");
}

// Does two separate jobs: it keeps the tooltip in step with the game time while the pointer is
// here, then advances the face. The second part must stay outside the pointer test, or the clock
// would turn only while hovered.
void CUIControlButtonWorldClock::UpdateTooltip(BOOL bOver)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    CUIManager* pManager = m_pPanel != nullptr ? m_pPanel->m_pManager : nullptr;
    BOOL bPointerHere = FALSE;
    // Besides the control's own state, the panel must be active too; otherwise a clock on an
    // inactive panel could claim the tooltip.
    if (m_bActive && m_bVisible && bOver && pManager != nullptr && m_pPanel->m_bActive) {
        const POINT mouse = CGameScreen::GetPointerPosition();
        // The pointer position is made relative to the panel's corner before the hit test: a
        // pointer at x 110 over a panel at x 100 is tested as 10.
        bPointerHere = IsOver(POINT{mouse.x - m_pPanel->m_nX, mouse.y - m_pPanel->m_nY});
    }
    if (bPointerHere) {
        const int32_t nDelay = CUIManager::GetTooltipDelay();
        // Once some tooltip is up, or one is forced, this one is due without waiting. Otherwise
        // the hover counter must reach the delay, and kTooltipsOff rules out that waiting route
        // alone.
        const BOOL bDue = pManager->GetTooltipControl() != nullptr || pManager->m_bForceTooltip ||
                          (nDelay != CUIManager::kTooltipsOff && pManager->m_nHoverCounter >= nDelay);
        // The manager tracks one tooltip control, so another control's tooltip is hidden before
        // this one takes its place.
        if (!m_bTooltipShown && bDue) {
            CUIControl* pShown = pManager->GetTooltipControl();
            if (pShown != nullptr && pShown != this)
                pShown->HideTooltip();
        }
        int32_t nHour = 0;
        int32_t nMinute = 0;
        // The tokens are renewed before either SetTooltip call below, so that text built from them
        // carries the present time.
        SetTimeTokens(nHour, nMinute);
        CVtxCursor* pCursor = Cursor();
        const int32_t nRef = kTooltip;
        if (m_bTooltipShown) {
            // The time moved on under the pointer: the tooltip is built again.
            if ((nHour != m_nShownHour || nMinute != m_nShownMinute) && pCursor != nullptr)
                pCursor->SetTooltip(nRef, this, CString(), FALSE);
            // Remembering the shown time limits rebuilding to a change of hour or minute. Going
            // from 13:20 to 13:21 builds the tooltip once, and the updates in between leave it
            // alone.
            m_nShownHour = nHour;
            m_nShownMinute = nMinute;
        } else if (bDue && pCursor != nullptr && pCursor->SetTooltip(nRef, this, CString(), TRUE)) {
            // The flag, the manager's entry and the shown time are set only after SetTooltip has
            // succeeded. After a failure they stay as they were, and the next update tries again.
            m_bTooltipShown = 1;
            pManager->SetTooltipControl(this);
            m_nShownHour = nHour;
            m_nShownMinute = nMinute;
        }
    }

    // The face turns while the game clock runs; a stop is drawn once.
    const BOOL bRuns = pGame->m_clock.m_running != 0;
    // After the last frame the animation starts over at frame 0. Each step needs an Invalidate, or
    // the new frame would not be asked for on screen.
    if (bRuns) {
        if (m_cellImage.IsLastFrame(FALSE))
            m_cellImage.SetFrame(0);
        else
            m_cellImage.NextFrame();
        Invalidate();
    } else if (m_bClockRan) {
        // The clock ran at the last update and has now stopped. This one redraw lets Render put on
        // the grey look; later updates find m_bClockRan at 0 and ask for nothing.
        Invalidate();
    }
    m_bClockRan = bRuns ? 1 : 0;
}

// The control's area of the screen is locked, so the drawing below uses coordinates from the
// control's own corner, starting at 0, 0.
void CUIControlButtonWorldClock::Render(BOOL bForce)
{
    if (!BeginRender(bForce))
        return;
    CDisplayMode* pMode = GetScreenMode();
    if (pMode == nullptr)
        return;
    DDSURFACEDESC desc;
    if (!LockScreenSurface(pMode, GetScreenRect(), desc))
        return;
    const RECT rClip{0, 0, GetWidth(), GetHeight()};
    DWORD dwFlags = 0;
    // The tint colour has an effect only through DrawFlagTint, so a colour left over from an
    // earlier press does no harm. Pressed and paused can hold together, in which case both flags
    // are passed.
    if (m_bPressed) {
        m_cellImage.m_imageState.SetTintColor(0x808080);
        dwFlags |= DrawFlagTint;
    }
    CVtxGame* pGame = Game();
    if (pGame != nullptr && pGame->m_clock.m_running == 0)
        dwFlags |= DrawFlagGrey;
    DrawCellFrame(m_cellImage, desc.lpSurface, desc.lPitch, 0, 0, rClip, dwFlags);
    // Once the lock has succeeded, every path must reach this unlock; an early return added
    // between the two would leave the surface locked.
    pMode->UnlockSurface(0, desc.lpSurface);
}

// The clock appears on other screens too, so a click toggles the pause only while the world screen
// is the current one. An open action menu also blocks it.
void CUIControlButtonWorldClock::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CZvVtxScreenWorld* pWorld = worldcontrols::RequireWorld();
    if (pWorld == nullptr || pWorld->m_popupPanelId == CZvVtxScreenWorld::PanelActionMenu)
        return;
    if (worldcontrols::WorldIsCurrent(pWorld))
        pWorld->TogglePause(TRUE, 1, 0, CString());
}

// ---- Dialogue More -----------------------------------------------------------------------------

CUIControlButtonWorldDialogMore::CUIControlButtonWorldDialogMore(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    m_nTextFlags |= TextFlagWrap;
}

// While m_bForced is set the argument is ignored: forced with value 0, SetActive(TRUE) still
// leaves the button off. Only switching on asks for a redraw, so whoever switches it off must
// repaint the area, as OnLButtonClick does through the panel.
void CUIControlButtonWorldDialogMore::SetActive(BOOL bActive)
{
    m_bActive = static_cast<BYTE>((m_bForced ? m_bForcedValue : bActive) ? 1 : 0);
    if (m_bActive)
        Invalidate();
}

// Both fields must be stored before SetActive, which reads them. With bForced at 0 the value acts
// as an ordinary request and later calls are free to change the state.
void CUIControlButtonWorldDialogMore::SetForcedState(uint8_t bForced, uint8_t bValue)
{
    m_bForced = bForced;
    m_bForcedValue = bValue;
    SetActive(bValue);
}

void CUIControlButtonWorldDialogMore::Render(BOOL bForce)
{
    CUIControlPushButton::Render(bForce || m_bActive);
}

BOOL CUIControlButtonWorldDialogMore::NeedsRender()
{
    return m_bActive;
}

// One button serves two purposes, chosen by m_bContinue: either the text area's current mark is
// cleared so that the long text can go on, or the click goes to the world screen as the response.
void CUIControlButtonWorldDialogMore::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CZvVtxScreenWorld* pWorld = worldcontrols::RequireWorld();
    if (pWorld == nullptr)
        return;
    if (m_bContinue) {
        // The dialogue text is expected as control 1 of the same panel; a control of another class
        // there is passed over.
        if (auto* pText = dynamic_cast<CUIControlTextArea*>(m_pPanel->GetControl(1)))
            pText->ClearCurrentMark();
    } else {
        pWorld->ChooseDialogResponse();
    }
    // A forced state still wins here, so a button forced on stays active after the click.
    SetActive(FALSE);
    // SetActive does not invalidate when switching off, so the panel is redrawn to remove the
    // button's last image.
    m_pPanel->InvalidateRect(nullptr);
}

// ---- Game over ---------------------------------------------------------------------------------

CUIControlButtonWorldGameOverLoad::CUIControlButtonWorldGameOverLoad(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(FetchWorldButtonText(0xFFFFFFFF));
}

// The order matters: the panel is closed and the load screen selected first, then control of the
// characters is settled, and the game is destroyed last because its settings and character ids are
// read until then.
void CUIControlButtonWorldGameOverLoad::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CZvVtxScreenWorld* pWorld = worldcontrols::RequireWorld();
    CVtxGame* pGame = Game();
    if (pWorld == nullptr || pGame == nullptr)
        return;
    pWorld->CloseGameOverPanel();
    // Read once, so that the load screen's mode and the takeover below rest on the same answer.
    const BOOL bSession = worldcontrols::SessionOpen();
    if (CVtxScreenLoad* pLoad = g_pKelvorDravek->m_pScreenLoad) {
        pLoad->SetMode(bSession ? 3 : 2);
        pWorld->SelectScreen(pLoad);
    }
    CMultiplayerSettings* pSettings = pGame->GetMultiplayerSettings();
    if (bSession && pSettings->optionB == 0) {
        // The loading machine takes every character over before the game
        // goes.
        CGameMessageLayer* pLayer = g_pKelvorDravek->GetMessageLayer();
        // Goes through the six fixed character slots, skipping empty ones marked -1. The requests
        // are made one by one, and a single SendControlChanges follows after the loop.
        for (int16_t nSlot = 0; nSlot < 6; ++nSlot) {
            const int32_t nId = pGame->GetFixedCharacterId(nSlot);
            if (nId != -1)
                pLayer->RequestControl(nId);
        }
        pLayer->SendControlChanges();
        pSettings->SetSessionFlagC(0);
        pSettings->SetSessionFlagB(1);
    }
    pGame->DestroyGame(TRUE, FALSE);
}

CUIControlButtonWorldGameOverQuit::CUIControlButtonWorldGameOverQuit(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(FetchWorldButtonText(2595));
}

// Selects the start screen before the game is torn down, so that the world screen is no longer the
// chosen one by then. An open session is left before DestroyGame, and without a start screen the
// session and the game are still ended.
void CUIControlButtonWorldGameOverQuit::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CZvVtxScreenWorld* pWorld = worldcontrols::RequireWorld();
    CVtxGame* pGame = Game();
    if (pWorld == nullptr || pGame == nullptr)
        return;
    pWorld->CloseGameOverPanel();
    CVtxScreenStart* pStart = g_pKelvorDravek->m_pScreenStart;
    if (pStart != nullptr) {
        pStart->SetMenuMode(0);
        pWorld->SelectScreen(pStart);
    }
    if (worldcontrols::SessionOpen()) {
        if (pStart != nullptr)
            pStart->ShowStartPanels();
        g_pKelvorDravek->m_network.LeaveSession(TRUE);
    }
    pGame->DestroyGame(TRUE, FALSE);
}

// ---- Party selection ---------------------------------------------------------------------------

uint8_t CUIControlButtonWorldPartyPortrait::s_bOverheadShown = 0;

CUIControlButtonWorldPartyPortrait::CUIControlButtonWorldPartyPortrait(CUILayoutPanel* pPanel,
                                                                       const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

// The control id is the candidate's index. The shared flag keeps the text from being raised again
// as the pointer moves from one candidate to the next; hovering a portrait without a candidate
// clears it, and the next candidate can speak again.
BOOL CUIControlButtonWorldPartyPortrait::ShowTooltip()
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    CVtxGame* pGame = Game();
    if (pWorld == nullptr || pGame == nullptr)
        return FALSE;
    const int32_t nId = pWorld->GetPartySelectCandidate(static_cast<int32_t>(m_nID));
    if (nId == -1) {
        s_bOverheadShown = 0;
        return FALSE;
    }
    if (s_bOverheadShown)
        return FALSE;
    CGameObject* pObject = nullptr;
    // Only a kDone result grants a share, and each grant needs the matching ReleaseShareFast
    // below. A failure therefore returns without a release and leaves the flag unset.
    if (pGame->m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
        return FALSE;
    if (auto* pCreature = dynamic_cast<CGameSprite*>(pObject))
        pCreature->ShowOverheadText(0);
    pGame->m_objectRegistry.ReleaseShareFast(nId);
    s_bOverheadShown = 1;
    return TRUE;
}

void CUIControlButtonWorldPartyPortrait::Render(BOOL bForce)
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    CVtxGame* pGame = Game();
    const int32_t nId =
        pWorld != nullptr && pGame != nullptr ? pWorld->GetPartySelectCandidate(static_cast<int32_t>(m_nID)) : -1;
    // With no candidate behind the portrait the plain toggle button is drawn, which does its own
    // BeginRender and locking.
    if (nId == -1) {
        CUIControlToggleButton::Render(bForce);
        return;
    }
    if (!BeginRender(bForce))
        return;
    CDisplayMode* pMode = GetScreenMode();
    if (pMode == nullptr)
        return;
    DDSURFACEDESC desc;
    if (!LockScreenSurface(pMode, GetScreenRect(), desc))
        return;
    DK_ASSERT(desc.lpSurface != nullptr);
    const RECT rClip{0, 0, GetWidth(), GetHeight()};
    CGameObject* pObject = nullptr;
    // The share is held for as long as the creature's stats are read. If it is refused nothing is
    // drawn, but the surface is still unlocked at the end.
    if (pGame->m_objectRegistry.GetShareFast(nId, &pObject) == CGameObjectRegistry::kDone) {
        if (auto* pCreature = dynamic_cast<CGameSprite*>(pObject)) {
            // The name field is eight bytes and may fill them all without a terminator; the ninth
            // byte stays zero and ends the string.
            char szName[9] = {};
            // The offset constants count from the start of the creature file, while m_baseStats
            // begins at BASE_STATS_OFFSET, hence the subtraction.
            std::memcpy(szName, pCreature->m_baseStats + (worldcontrols::kSmallPortraitAt - CGameSprite::BASE_STATS_OFFSET),
                        8);
            // Replaces the first three letters and copies no terminator, so the rest of the name
            // survives: ABCDEFGH becomes PPPDEFGH.
            std::memcpy(szName, "PPP", 3);
            // The cast to a signed value matters: stored bytes FB FF read as -5, which the test
            // below takes as dead, and not as 65531.
            const int16_t nHitPoints = static_cast<int16_t>(platform::ReadLE16(
                pCreature->m_baseStats + (worldcontrols::kHitPointsAt - CGameSprite::BASE_STATS_OFFSET)));
            CCellImage cPortrait{CResourceName(szName)};
            cPortrait.SetSequence(0);
            cPortrait.SetFrame(m_bPressed ? 1 : 0);
            DWORD dwFlags = 0;
            if (nHitPoints <= 0) {
                cPortrait.m_imageState.SetTintColor(kDeadTint);
                dwFlags = 0xA0000;
            }
            DrawCellFrame(cPortrait, desc.lpSurface, desc.lPitch, 0, 0, rClip, dwFlags);
            // The last column and row inside the clip are one less than its right and bottom, so a
            // 42 pixel wide portrait has its right-hand line at 41.
            const int32_t w = rClip.right - 1;
            const int32_t h = rClip.bottom - 1;
            // Drawn after the portrait so that the frame lies on top of it.
            if (m_bSelected) {
                const COLORREF rgb = kSelectedFrameColour;
                pMode->DrawLineLocked(0, 0, w, 0, desc, rClip, rgb, TRUE);
                pMode->DrawLineLocked(w, 0, w, h, desc, rClip, rgb, TRUE);
                pMode->DrawLineLocked(w, h, 0, h, desc, rClip, rgb, TRUE);
                pMode->DrawLineLocked(0, h, 0, 0, desc, rClip, rgb, TRUE);
            }
            // The shade comes last and so covers the selection frame as well. The size test keeps
            // an area without width or height from reaching the polygon fill.
            if (!m_bEnabled && w > 0 && h > 0) {
                const CPolygonVertex vertices[4] = {
                    {0, 0},
                    {static_cast<uint16_t>(w), 0},
                    {static_cast<uint16_t>(w), static_cast<uint16_t>(h)},
                    {0, static_cast<uint16_t>(h)},
                };
                CScreenPolygon cShade;
                cShade.SetVertices(vertices, 4);
                cShade.Fill(desc.lpSurface, desc.lPitch, rClip, 0, PolygonFillNoCache, POINT{0, 0});
            }
        }
        pGame->m_objectRegistry.ReleaseShareFast(nId);
    }
    pMode->UnlockSurface(0, desc.lpSurface);
}

// Passes the control id on as the candidate index; the handler changes no selection state of its
// own, so the rules for choosing stay with the world screen.
void CUIControlButtonWorldPartyPortrait::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CZvVtxScreenWorld* pWorld = worldcontrols::RequireWorld())
        pWorld->OnPartySelectPortrait(static_cast<int32_t>(m_nID));
}

CUIControlButtonWorldPartyDone::CUIControlButtonWorldPartyDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(FetchWorldButtonText(28641));
}

void CUIControlButtonWorldPartyDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CZvVtxScreenWorld* pWorld = worldcontrols::RequireWorld())
        pWorld->OnPartySelectDone();
}

CUIControlButtonWorldPartyRemove::CUIControlButtonWorldPartyRemove(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(FetchWorldButtonText(42514));
}

void CUIControlButtonWorldPartyRemove::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CZvVtxScreenWorld* pWorld = worldcontrols::RequireWorld())
        pWorld->OnPartySelectRemove();
}

// ---- Message boxes -----------------------------------------------------------------------------

CUIControlButtonWorldMessageBoxButton::CUIControlButtonWorldMessageBoxButton(CUILayoutPanel* pPanel,
                                                                             const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

// The answer buttons have ids 1 and 2, while the world screen receives indices 0 and 1.
void CUIControlButtonWorldMessageBoxButton::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CZvVtxScreenWorld* pWorld = worldcontrols::RequireWorld())
        pWorld->OnMessageBoxButton(static_cast<int32_t>(m_nID) - 1);
}

// ---- Formation ---------------------------------------------------------------------------------

namespace worldcontrols {

// Indexed by control id, and that same id is stored as the game's formation. The order here must
// therefore follow the formation numbers, 0 to 12.
constexpr DWORD kFormationTexts[CUIControlButtonWorldFormation::kCount] = {
    44957, 44958, 44959, 44960, 44961, 44962, 48152, 44964, 44965, 44966, 44967, 44968, 44969};

} // namespace worldcontrols

CUIControlButtonWorldFormation::CUIControlButtonWorldFormation(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    m_nPressedFrame = 1;
    // An id outside the table gets no text instead of reading past its end.
    if (m_nID < kCount)
        SetText(FetchWorldButtonText(worldcontrols::kFormationTexts[m_nID]));
    // Takes up the game's present formation at once, so the chosen button is marked without
    // waiting for a click.
    RefreshFrame();
}

// The frame is worked out afresh from the game each time, and no button keeps a chosen state of
// its own. With formation 3, button 3 gets frame 2 and button 4 gets frame 0; without a game they
// all get 0.
void CUIControlButtonWorldFormation::RefreshFrame()
{
    CVtxGame* pGame = Game();
    const BOOL bChosen = pGame != nullptr && pGame->formation == static_cast<int16_t>(m_nID);
    m_nNormalFrame = bChosen ? kChosenFrame : 0;
    // The displayed cell is set along with the normal frame; changing m_nNormalFrame alone would
    // leave the current image as it was.
    m_cellImage.SetFrame(static_cast<int16_t>(m_nNormalFrame));
    Invalidate();
}

void CUIControlButtonWorldFormation::HideTooltip()
{
    CUIControlPushButton::HideTooltip();
    // The whole panel is marked for redraw, not just this button.
    m_pPanel->InvalidateRect(nullptr);
}

void CUIControlButtonWorldFormation::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // Called for its asserts alone; the rest of the handler needs only the game and the panel.
    worldcontrols::RequireWorld();
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    // Must come before the loop, because RefreshFrame compares against this value. All the buttons
    // are refreshed, not just the clicked one, so that the one chosen before drops its mark.
    pGame->formation = static_cast<int16_t>(m_nID);
    for (uint32_t n = 0; n < kCount; ++n)
        if (auto* pButton = dynamic_cast<CUIControlButtonWorldFormation*>(m_pPanel->GetControl(n)))
            pButton->RefreshFrame();
}

CUIControlButtonWorldFormationDone::CUIControlButtonWorldFormationDone(CUILayoutPanel* pPanel,
                                                                       const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(FetchWorldButtonText(28641));
}

void CUIControlButtonWorldFormationDone::HideTooltip()
{
    CUIControlPushButton::HideTooltip();
    m_pPanel->InvalidateRect(nullptr);
}

void CUIControlButtonWorldFormationDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CZvVtxScreenWorld* pWorld = worldcontrols::RequireWorld();
    // WorldIsCurrent also covers a null world, so the pointer needs no test of its own before the
    // call.
    if (worldcontrols::WorldIsCurrent(pWorld))
        pWorld->CloseFormationPanel();
}

// ---- Creators ----------------------------------------------------------------------------------

CUIControl* CreateUIControlButtonWorldDialogMore(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlButtonWorldDialogMore>(nAvailable, pPanel, pRecord);
}

CUIControl* CreateUIControlButtonWorldGameOverLoad(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlButtonWorldGameOverLoad>(nAvailable, pPanel, pRecord);
}

CUIControl* CreateUIControlButtonWorldGameOverQuit(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlButtonWorldGameOverQuit>(nAvailable, pPanel, pRecord);
}

CUIControl* CreateUIControlButtonWorldPartyPortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlButtonWorldPartyPortrait>(nAvailable, pPanel, pRecord);
}

CUIControl* CreateUIControlButtonWorldPartyDone(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlButtonWorldPartyDone>(nAvailable, pPanel, pRecord);
}

CUIControl* CreateUIControlButtonWorldPartyRemove(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlButtonWorldPartyRemove>(nAvailable, pPanel, pRecord);
}

// One class serves both answer buttons; the control id tells them apart when clicked.
CUIControl* CreateUIControlButtonWorldMessageBoxButton(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlButtonWorldMessageBoxButton>(nAvailable, pPanel, pRecord);
}

CUIControl* CreateUIControlButtonWorldFormation(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlButtonWorldFormation>(nAvailable, pPanel, pRecord);
}

CUIControl* CreateUIControlButtonWorldFormationDone(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlButtonWorldFormationDone>(nAvailable, pPanel, pRecord);
}

CUIControl* CreateUIControlButtonWorldClock(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlButtonWorldClock>(nAvailable, pPanel, pRecord);
}
