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
#include "worldscreen/ZvVtxScreenWorldControls.h"

CZvVtxScreenWorld* WorldScreen()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenWorld : nullptr;
}

bool IsWorldPaused()
{
    const CZvVtxScreenWorld* pWorld = WorldScreen();
    return pWorld != nullptr && pWorld->m_paused != 0;
}

namespace worldkeys {

// The watched keys in index order: virtual key, repeat delay, repeat rate
// (255 and 0: no repeat; 0 and 0: the frame's default; 1 and 1: fast).
void FillKeyTable(CKeyInfo* pKeys)
{
    int n = 0;
    auto add = [&](BYTE key, BYTE delay, BYTE rate) { pKeys[n++] = CKeyInfo(key, delay, rate); };
    add(VK_ESCAPE, 255, 0);
    for (BYTE c = '1'; c <= '9'; ++c)
        add(c, 0, 0);
    add(VK_SPACE, 255, 0);
    for (BYTE c = 'A'; c <= 'Z'; ++c)
        add(c, 0, 0);
    add('0', 0, 0);
    add(VK_BACK, 0, 0);
    add(VK_END, 255, 0);
    add(VK_HOME, 255, 0);
    add(VK_LEFT, 1, 1);
    add(VK_UP, 1, 1);
    add(VK_RIGHT, 1, 1);
    add(VK_DOWN, 1, 1);
    add(0x2A, 255, 0); // Print
    add(VK_INSERT, 255, 0);
    add(VK_DELETE, 0, 0);
    add(VK_NUMPAD0, 255, 0);
    for (BYTE k = VK_NUMPAD1; k <= VK_NUMPAD4; ++k)
        add(k, 1, 1);
    add(VK_NUMPAD5, 255, 0);
    for (BYTE k = VK_NUMPAD6; k <= VK_NUMPAD9; ++k)
        add(k, 1, 1);
    for (BYTE k = VK_MULTIPLY; k <= VK_DIVIDE; ++k) // * + separator - . /
        add(k, 255, 0);
    for (BYTE k = VK_F1; k <= VK_F12; ++k)
        add(k, 255, 0);
    add(0x2C, 255, 0); // Print Screen
    add(VK_RETURN, 255, 0);
    for (BYTE k : {0xC0, 0xBD, 0xBB, 0xDB, 0xDD, 0xDC, 0xBA, 0xDE, 0xBC, 0xBE, 0xBF}) // ` - = [ ] \ ; ' , . /
        add(k, 0, 0);
    add(VK_TAB, 255, 0);
    add(VK_NEXT, 255, 0);
    add(VK_PRIOR, 255, 0);
}

} // namespace worldkeys

namespace worldview {

// A fading or black area takes no input.
bool AreaRefusesInput(CGameArea* pArea)
{
    return pArea != nullptr && (pArea->fadeOutActive == 1 || pArea->fadedToBlack == 1 || pArea->fadeInActive == 1);
}

// Stopping play: the clock's stop step and the screen's paused byte.
void StopPlay(uint8_t& bPaused)
{
    if (CVtxGame* pGame = Game())
        pGame->m_clock.Stop();
    bPaused = 1;
}

// Resuming play also clears the game's paused flag: nothing here keeps the
// two apart.
void ResumePlay(uint8_t& bPaused)
{
    if (CVtxGame* pGame = Game()) {
        pGame->m_clock.m_running = 1;
        pGame->m_pauseFlag = 0;
    }
    bPaused = 0;
}

// The movies that change the light on the next activation; none is set up
// here, and an empty name matches no movie.
constexpr const char* kDayBreakMovie = "";
constexpr const char* kNightFallMovie = "";
constexpr const char* kDeathMovie = "DEATHAND";

// A targeting command of the action bar is on: a targeting interaction mode
// with its pointer number. A toggled-off command leaves its number behind
// in mode 0, 255 stands for the item pointer and 0 for none, so none of
// these counts.
bool HasTargetingPointer(const CVtxGame& game)
{
    constexpr uint8_t kItemPointer = 255;
    return game.interactionMode != 0 && game.targetKind != 0 && game.targetKind != kItemPointer;
}

bool IsLightMovie(const CResourceName& cName, const char* szMovie)
{
    return szMovie[0] != '\0' && cName == CResourceName(szMovie);
}

} // namespace worldview

namespace worldstart {

// The panel the frame-rate display and object counts use; it starts hidden
// like the console.
constexpr int32_t kDebugPanel = 1234;
// The dialogue panel's text area, which holds the message log.
constexpr uint32_t kMessageLogControl = 1;

void DisablePanel(CUIManager& manager, int32_t nId)
{
    if (CUILayoutPanel* pPanel = manager.GetPanel(static_cast<uint32_t>(nId)))
        pPanel->SetEnabled(FALSE);
}

// The pop-ups' texts are white on a dark red; a control without a font of
// its own keeps its look.
void SetTextColours(CUIControl* pControl)
{
    constexpr COLORREF kText = 0xFFFFFF;
    constexpr COLORREF kBack = 0x8C2828;
    if (auto* pButton = dynamic_cast<CUIControlPushButton*>(pControl))
        pButton->m_font.SetColors(kText, kBack);
    else if (auto* pCaption = dynamic_cast<CUIControlCaption*>(pControl))
        pCaption->m_cFont.SetColors(kText, kBack);
    else if (auto* pEntry = dynamic_cast<CUIControlTextEntry*>(pControl))
        pEntry->m_font.SetColors(kText, kBack);
    else if (auto* pArea = dynamic_cast<CUIControlTextArea*>(pControl))
        pArea->m_cTextFont.SetColors(kText, kBack);
}

} // namespace worldstart

CZvVtxScreenWorld::CZvVtxScreenWorld()
{
    SelectVideoMode(0);
    worldkeys::FillKeyTable(m_keyMap);
    m_dialog.Clear();
    ResetPlayState();
}

// The per-game state the screen starts each game with; the members, the
// key table and the fetched texts are left alone.
void CZvVtxScreenWorld::ResetPlayState()
{
    m_banterTicks = 0;
    m_banterStarted = 0;
    m_quitToStartRequested = 0;
    m_shiftDown = 0;
    m_altDown = 0;
    m_ctrlDown = 0;
    m_toggleKeyDown = 0;
    m_paused = 0;
    m_resting = 0;
    m_pauseShown = 0;
    m_pausedBeforePartySelect = 0;
    m_altPress = 0;
    m_popupPanelId = PanelNone;
    m_messageText = nullptr;
    m_messageText2 = nullptr;
    m_dialogControl2 = nullptr;
    m_wantedViewRect = RECT{0, 0, 1, 1};
    m_viewRectTicks = 0;
    m_containerByte = 0;
    m_containerRow = 0;
    m_containerPartyRow = 0;
    m_pauseMirrorSwitch = 0;
    m_followId = -1;
    m_savedFollowId = -1;
    m_dialogResponseIndex = -1;
    m_dialogHoldFlag = -1;
    m_banterSpeakerId = -1;
    m_banterPartnerId = -1;
    m_banterStep = 0;
    m_banterForce = 0;
    m_banterReplyTick = 0;
    m_lastBanterSpeaker = -1;
    m_banterIndex = 0;
    m_nightFallPending = 0;
    m_dayBreakPending = 0;
    m_banterDelay = 0;
    m_skipTicks = 0;
    m_chatLinesShown = 0;
    m_movieName = CResourceName();
    m_dialogActive = 0;
    m_dialogPartner = 0;
    m_dialogPanelMode = 0;
    m_chosenResponse = -1;
    m_storeOpen = 0;
    m_deathCheckPending = 0;
    m_autoPauseId = -1;
    m_autoPauseText = 0xFFFFFFFF;
    m_autoPauseColor = 0;
    m_autoPauseSound = 0;
    m_kept = 0;
    m_partySelect = CPartySelectRecord();
    m_restRequest = 0;
    m_restKeptSessionFlag = 0;
    m_restKeptPaused = 0;
    m_restRequestValue1 = 0;
    m_chapterKeptSessionFlag = 0;
    m_chapterKeptPaused = 0;
    m_restRequestValue2 = 0;
    m_soundSetDelay = 0;
    m_feedbackFlag = 0;
    m_dialogPending = 0;
    m_partySelectDelay = 0;
    m_endGamePending = 0;
    m_firstRenderAfterActivate = 0;
    m_partySelectPending = 0;
    m_messageLayerFlag = 0;
    m_messageLayerId = -1;
    m_keptId1 = 0;
    m_keptId2 = 0;
    m_keptId3 = 0;
    m_areaCommentForce = 0;
    m_lastAreaCommenter = -1;
    m_cutSceneLeaveTicks = 0;
    m_forceSync = 0;
    m_keptValue = 1;
    m_scrollBits = 0;
    m_gameOverInput = 0;
}

CZvVtxScreenWorld::~CZvVtxScreenWorld()
{
    while (!m_reactionQueue.IsEmpty()) {
        CReactionRecord* pRecord = m_reactionQueue.RemoveHead();
        delete pRecord->m_trigger;
        delete pRecord;
    }
}

// Each pop-up closes through its own close step. The dialogue is not ended
// here: its continue button (control 0) gets a click instead. The game-over
// panel has no close of its own here and stays the open pop-up.
void CZvVtxScreenWorld::ClosePopupPanel()
{
    switch (m_popupPanelId) {
    case PanelNone:
        return;
    case PanelActionMenu:
        CloseActionMenu();
        break;
    case PanelDialog:
    case 13:
    case 14:
    case 18:
    case 19:
    case 21:
    case 22:
        if (CUILayoutPanel* pPanel = m_manager.GetPanel(static_cast<uint32_t>(m_popupPanelId)))
            if (auto* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(0)))
                pButton->OnLButtonClick(0, 0);
        break;
    case PanelContainer:
        CloseContainerPanel();
        break;
    case 10:
    case 15:
        EndStore();
        break;
    case PanelPartySelectSession:
    case PanelPartySelect:
        ClosePartySelectPanel();
        break;
    case PanelGameOver:
        return;
    case PanelMessageBox1:
    case PanelMessageBox2:
        CloseMessageBox();
        return;
    case PanelFormation:
        CloseFormationPanel();
        break;
    case PanelConsole:
        CloseConsolePanel();
        m_manager.InvalidateAll();
        break;
    default:
        DK_ASSERT(FALSE);
        break;
    }
    m_popupPanelId = PanelNone;
}

// Closing the menu always gives play back. A targeting pointer the menu
// chose stays on, with the menu's selection, so that the target can be
// picked; otherwise the selection the menu took over is restored.
void CZvVtxScreenWorld::CloseActionMenu()
{
    CVtxGame* pGame = Game();
    if (pGame != nullptr)
        pGame->m_actionButtons.m_actionMenuOpen = 0;
    if (CUILayoutPanel* pPanel = m_manager.GetPanel(PanelActionMenu))
        pPanel->SetEnabled(FALSE);
    m_popupPanelId = PanelNone;
    worldview::ResumePlay(m_paused);
    if (pGame != nullptr) {
        if (worldview::HasTargetingPointer(*pGame)) {
            if (CVtxCursor* pCursor = g_pKelvorDravek->m_pVtxCursor) {
                pCursor->SetCursor(pGame->targetKind, 0, -1);
                pCursor->UpdatePointer(m_videoMode);
            }
        } else {
            pGame->SetInteractionMode(0);
            UpdateCursor();
            pGame->m_actionButtons.RestoreSavedSelection();
        }
    }
    m_manager.InvalidateAll();
}

void CZvVtxScreenWorld::OpenFormationPanel()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || pGame->selectionGroup.IsEmpty() || m_popupPanelId == GetDialogPanelId())
        return;
    if (worldview::AreaRefusesInput(pGame->GetVisibleArea()))
        return;
    ClosePopupPanel();
    m_popupPanelId = PanelFormation;
    pGame->m_gameMode = 0;
    worldview::StopPlay(m_paused);
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelFormation);
    DK_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    pPanel->SetEnabled(TRUE);
    pPanel->InvalidateRect(nullptr);
    EnableMainPanels(FALSE);
}

void CZvVtxScreenWorld::CloseFormationPanel()
{
    worldstart::DisablePanel(m_manager, PanelFormation);
    if (CVtxGame* pGame = Game())
        pGame->m_gameMode = CVtxGame::kGameModeNormal;
    m_popupPanelId = PanelNone;
    worldview::ResumePlay(m_paused);
    EnableMainPanels(TRUE);
}

void CZvVtxScreenWorld::SetPopupPanel(int32_t nPanelId)
{
    m_popupPanelId = nPanelId;
}

void CZvVtxScreenWorld::ClearPopupPanel()
{
    m_popupPanelId = PanelNone;
}

// A panel that is not shown keeps its state.
void CZvVtxScreenWorld::SetPanelActiveByMode(int32_t nPanelId, int32_t nModeBit)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(static_cast<uint32_t>(nPanelId));
    DK_ASSERT(pPanel != nullptr);
    CVtxGame* pGame = Game();
    if (pPanel == nullptr || pGame == nullptr || !pPanel->m_bEnabled)
        return;
    pPanel->SetActive((pGame->m_gameMode & nModeBit) != 0);
}

BOOL CZvVtxScreenWorld::IsPlayInputAllowed()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && !worldview::AreaRefusesInput(pGame->GetVisibleArea()) && pGame->cutSceneMode == 0;
}

int32_t CZvVtxScreenWorld::GetSelectedMember()
{
    CVtxGame* pGame = Game();
    int32_t nIndex = 0;
    if (pGame != nullptr) {
        const int32_t nLeader = pGame->selectionGroup.IsEmpty() ? -1 : pGame->selectionGroup.GetLeaderId();
        const int16_t nLeaderIndex = nLeader != -1 ? pGame->GetCharacterIndex(nLeader) : -1;
        if (nLeaderIndex >= 0) {
            nIndex = nLeaderIndex;
        } else {
            for (int16_t i = 0; i < CVtxGame::kCharacterSlotCount; ++i) {
                const int32_t nId = pGame->GetCharacterId(i);
                CGameObject* pObject = nullptr;
                if (pGame->m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
                    continue;
                pGame->m_objectRegistry.ReleaseShareFast(nId);
                nIndex = i;
                break;
            }
        }
    }
    m_selectedMember = nIndex;
    return nIndex;
}

// The container pop-up shows three items a row from m_containerRow; only
// the six buttons on show are redrawn, and only for the container being
// looted.
void CZvVtxScreenWorld::InvalidateItemSlot(int32_t nContainerId, int32_t nItem)
{
    constexpr int32_t kItemButtons = 6;
    constexpr int32_t kItemsPerRow = 3;
    CVtxGame* pGame = Game();
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelContainer);
    if (pGame == nullptr || pPanel == nullptr || !pPanel->m_bEnabled || nContainerId != pGame->m_containerId)
        return;
    const auto redraw = [pPanel](int32_t nControl) {
        CUIControl* pControl = pPanel->GetControl(static_cast<uint32_t>(nControl));
        DK_ASSERT(pControl != nullptr);
        if (pControl != nullptr)
            pControl->Invalidate();
    };
    if (nItem == -1) {
        for (int32_t i = 0; i < kItemButtons; ++i)
            redraw(i);
        return;
    }
    const int32_t nControl = nItem - kItemsPerRow * m_containerRow;
    if (nControl >= 0 && nControl < kItemButtons)
        redraw(nControl);
}

// Back on the world screen: the game's world steps, the pointer, portraits
// and menu buttons while a game runs, the light a movie changed, and the
// chat lines that came meanwhile.
void CZvVtxScreenWorld::OnActivate()
{
    CVtxGame* pGame = Game();
    if (!m_manager.m_lPanels.IsEmpty()) {
        if (pGame != nullptr && pGame->m_gameInProgress == 1) {
            g_pKelvorDravek->m_inGame = 1;
            pGame->ActivateWorld(m_videoMode);
            m_firstRenderAfterActivate = 1;
            if (g_pKelvorDravek->m_pVtxCursor != nullptr)
                g_pKelvorDravek->m_pVtxCursor->SetCursor(0, 1, -1);
            RefreshPortraits(1, 0);
            RefreshMenuButtons();
            m_manager.InvalidateAll();
        }
        CGameArea* pArea = pGame != nullptr ? pGame->GetVisibleArea() : nullptr;
        if (m_nightFallPending) {
            if (pArea != nullptr)
                pArea->SetNight();
            m_nightFallPending = 0;
        }
        if (m_dayBreakPending) {
            constexpr uint8_t kDawnLevel = 128;
            if (pArea != nullptr) {
                pArea->SetDay();
                pArea->SetDawnLevel(kDawnLevel, FALSE);
            }
            m_dayBreakPending = 0;
        }
    }
    CUIControlTextArea* pText = m_messageText2 != nullptr ? m_messageText2 : m_messageText;
    if (pText != nullptr && g_pKelvorDravek != nullptr)
        m_chatLinesShown = g_pKelvorDravek->GetMessageLayer()->m_chatBuffer.UpdateTextDisplay(pText, m_chatLinesShown);
    if (pGame != nullptr)
        pGame->UpdateScreenButtons();
}

// Leaving the world screen stops the clock unless the player paused it or a
// session runs it for everybody.
void CZvVtxScreenWorld::OnDeactivate()
{
    m_manager.EndKeyboardCapture();
    CVtxGame* pGame = Game();
    if (pGame == nullptr || pGame->m_gameInProgress != 1)
        return;
    if (!m_paused && !g_pKelvorDravek->m_network.IsSessionActive())
        pGame->m_clock.Stop();
    pGame->DeactivateWorld();
    g_pKelvorDravek->m_inGame = 0;
}

// ---- The action menu and the services the messages call ----

// The right-click menu opens centred on the point, kept whole inside the
// play view (the screen above the bottom panel); it takes over the selection,
// which closing it gives back.
void CZvVtxScreenWorld::OpenActionMenu(POINT pt)
{
    constexpr int32_t kScreenWidth = 1280;
    constexpr int32_t kScreenHeight = 800;
    constexpr int32_t kViewBottom = 727;
    CVtxGame* pGame = Game();
    if (pGame == nullptr || pGame->selectionGroup.IsEmpty() || m_popupPanelId == GetDialogPanelId() ||
        worldview::AreaRefusesInput(pGame->GetVisibleArea()) || m_mainPanelsEnabled == 0)
        return;
    ClosePopupPanel();
    m_popupPanelId = PanelActionMenu;
    worldview::StopPlay(m_paused);

    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelActionMenu);
    DK_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    const int32_t nHalfWidth = (pPanel->GetWidth() + 1) / 2;
    const int32_t nHalfHeight = (pPanel->GetHeight() + 1) / 2;
    POINT centre = pt;
    if (pt.x - nHalfWidth < 0)
        centre.x = nHalfWidth;
    else if (pt.x + nHalfWidth >= kScreenWidth)
        centre.x = kScreenWidth - 1 - nHalfWidth;
    if (pt.y - nHalfHeight < 0)
        centre.y = nHalfHeight;
    else if (pt.y + nHalfHeight >= kViewBottom)
        centre.y = kViewBottom - nHalfHeight;
    pPanel->SetMoveBounds(RECT{0, 0, kScreenWidth, kScreenHeight});
    pPanel->MoveCentreTo(centre);
    pPanel->SetEnabled(TRUE);
    const int32_t nMember = GetSelectedMember();
    for (uint32_t nControl : {0u, 1u}) {
        auto* pButton = dynamic_cast<CUIControlShapedButton*>(pPanel->GetControl(nControl));
        if (pButton == nullptr)
            continue;
        pButton->SetSelected(2);
        pButton->ShowFrame(0);
        if (nControl == 0)
            SetPortraitButtonPartyMember(pButton, static_cast<int16_t>(nMember));
    }

    CZvVtxButtonArray& buttons = pGame->m_actionButtons;
    delete[] buttons.m_savedSelection;
    buttons.m_savedSelectionCount = pGame->selectionGroup.GetCount();
    buttons.m_savedSelection = pGame->selectionGroup.GetMemberIds();
    buttons.m_actionMenuOpen = 1;
    pGame->UpdateActionBarForSelection();
    buttons.UpdateButtons(1, 0);
    if (g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->SetCursor(0, 0, -1);
    pGame->areaPointer = 4;
    pGame->targetKind = 0;
    pGame->m_inputResource = CResourceName();
    if (CGameArea* pArea = pGame->GetVisibleArea()) {
        pArea->pressCountdown = 0;
        pArea->pressObjectId = -1;
    }
}

// The end of the game: every party member whose creature flags have bit
// 0x800 is written as a character file, "CHAR1", "CHAR2" and so on in party
// order. A client stops there; otherwise the other machines are told and the
// next tick plays the end-game movies.
BOOL CZvVtxScreenWorld::EndGame()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    constexpr uint32_t kExportable = 0x800;
    int32_t nNumber = 1;
    for (int16_t nIndex = 0; nIndex < CVtxGame::kCharacterSlotCount; ++nIndex) {
        const int32_t nId = pGame->GetCharacterId(nIndex);
        CGameObject* pObject = nullptr;
        if (pGame->m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        BOOL bExport = FALSE;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
            const uint8_t* pFlags = static_cast<CGameSprite*>(pObject)->m_baseStats +
                                    (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET);
            bExport = (platform::ReadLE32(pFlags) & kExportable) != 0;
        }
        pGame->m_objectRegistry.ReleaseShareFast(nId);
        if (bExport) {
            CString sName;
            sName.Format("CHAR%d", nNumber++);
            pGame->ExportCharacter(nId, sName);
        }
    }
    const CNetwork& network = g_pKelvorDravek->m_network;
    if (network.IsSessionActive() && !network.IsHost())
        return FALSE;
    g_pKelvorDravek->GetMessageLayer()->SendHostSignal('A');
    m_endGamePending = 1;
    return TRUE;
}

// Speeds are given for 24 frames a second. The view takes its first step
// now and the view's draw goes on towards the target; speed 0 jumps at once
// (and keeps the view there).
void CZvVtxScreenWorld::ScrollViewTo(int32_t x, int32_t y, int32_t nSpeed)
{
    CVtxGame* pGame = Game();
    CGameArea* pArea = pGame != nullptr ? pGame->GetVisibleArea() : nullptr;
    if (pArea == nullptr)
        return;
    const int32_t nScaled = static_cast<int32_t>(static_cast<int64_t>(nSpeed) * g_dwFrameRate / 24);
    CVantorix& viewport = pArea->viewport;
    viewport.autoScrollTarget = POINT{x, y};
    viewport.autoScrollSpeed = static_cast<int16_t>(nScaled);
    viewport.ScrollTo(x, y, viewport.autoScrollSpeed);
}

// In a session a client asks the host for the movie unless the host sent
// it, and the host plays it on every machine; neither starts it here.
// Otherwise the projector plays it now, or after the movie it is showing.
BOOL CZvVtxScreenWorld::PlayMovie(const CResourceName& cName, BOOL bFromHost, int32_t nValue1, int32_t nValue2)
{
    if (g_pKelvorDravek == nullptr)
        return FALSE;
    const CNetwork& network = g_pKelvorDravek->m_network;
    if (network.IsSessionActive() && !network.IsHost() && !bFromHost) {
        g_pKelvorDravek->GetMessageLayer()->RequestMovie(cName);
        return FALSE;
    }
    if (network.IsSessionActive() && network.IsHost()) {
        PlayMovieForAll(cName);
        return FALSE;
    }
    m_movieName = cName;
    const bool bLightMovie = worldview::IsLightMovie(cName, worldview::kDayBreakMovie) ||
                             worldview::IsLightMovie(cName, worldview::kNightFallMovie);
    if (bLightMovie || cName == CResourceName(worldview::kDeathMovie))
        if (CKelvorProjector* pProjector = g_pKelvorDravek->m_pKelvorProjector)
            pProjector->m_returnToWorld = 1;
    if (bFromHost == 1) {
        if (worldview::IsLightMovie(cName, worldview::kDayBreakMovie))
            m_dayBreakPending = 1;
        else if (worldview::IsLightMovie(cName, worldview::kNightFallMovie))
            m_nightFallPending = 1;
        else if (cName == CResourceName(worldview::kDeathMovie)) {
            SelectScreen(this);
            m_deathCheckPending = 1;
        }
    }
    if (g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->m_nCurrentPointer = 0;
    if (CKelvorProjector* pProjector = g_pKelvorDravek->m_pKelvorProjector) {
        if (g_pKelvorDravek->GetCurrentScreen() == pProjector)
            pProjector->QueueMovie(cName, nValue1, nValue2);
        else
            pProjector->PlayMovie(cName, nValue1, FALSE, nValue2);
    }
    return TRUE;
}

// Pauses or resumes play and shows why. Play never resumes here while the
// game-over panel or the dialogue is the open pop-up.
int32_t CZvVtxScreenWorld::TogglePause(BOOL bPlayerPause, int32_t, int32_t, const CString& sReason)
{
    constexpr DWORD kPausedText = 39436;
    constexpr DWORD kPauseColor = 0x00FF00;
    CString sText;
    if (m_paused) {
        if (m_popupPanelId != PanelGameOver && m_popupPanelId != GetDialogPanelId()) {
            worldview::ResumePlay(m_paused);
            m_pauseShown = 0;
        }
    } else {
        worldview::StopPlay(m_paused);
        m_pauseShown = static_cast<uint8_t>(bPlayerPause);
        if (CVtxGame* pGame = Game())
            pGame->m_pauseFlag = 1;
        if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_cTlkTable.IsFetchable(kPausedText))
            sText = FetchString(kPausedText);
    }
    if (!sReason.IsEmpty())
        sText += " - " + sReason;
    ShowCenteredText(sText, kPauseColor, 1);
    return 1;
}

// The host tells the clients its pause state: whether no sequence holds
// play, the pause flag and the host's own id.
int32_t CZvVtxScreenWorld::SendPauseState()
{
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive() &&
        g_pKelvorDravek->m_network.IsHost())
        g_pKelvorDravek->GetMessageLayer()->SendPauseState(m_resting ? 0 : 1, m_paused,
                                                           g_pKelvorDravek->m_network.GetLocalPlayerId());
    return 1;
}

CUIControl* CZvVtxScreenWorld::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    switch (nLabel) {
    case 1:
        return CreateUIControlButtonWorldDialogMore(pPanel, pRecord, nAvailable);
    case 2:
        return CreateUIControlButtonWorldContainerSlot(pPanel, pRecord, nAvailable);
    case 3:
        return CreateUIControlButtonWorldContainerPicture(pPanel, pRecord, nAvailable);
    case 4:
        return CreateUIControlButtonWorldContainerDone(pPanel, pRecord, nAvailable);
    case 5:
        return CreateUIControlScrollBarWorldContainer(pPanel, pRecord, nAvailable);
    case 6:
        return CreateUIControlButtonWorldGameOverLoad(pPanel, pRecord, nAvailable);
    case 7:
        return CreateUIControlButtonWorldGameOverQuit(pPanel, pRecord, nAvailable);
    case 8:
        return CreateUIControlButtonWorldPartyPortrait(pPanel, pRecord, nAvailable);
    case 9:
        return CreateUIControlButtonWorldPartyDone(pPanel, pRecord, nAvailable);
    case 10:
        return CreateUIControlButtonWorldPartyRemove(pPanel, pRecord, nAvailable);
    case 11:
        return CreateUIControlButtonWorldMessageBoxButton(pPanel, pRecord, nAvailable);
    case 12:
        return CreateUIControlButtonWorldFormation(pPanel, pRecord, nAvailable);
    case 13:
        return CreateUIControlButtonWorldFormationDone(pPanel, pRecord, nAvailable);
    default:
        return nullptr;
    }
}

// A game start or load: the screen's state as constructed, the world layout
// loaded with its pop-ups closed, and the texts of the floating hit-point
// numbers fetched with their sounds. Any spell-visual mode of the game
// before is forgotten first.
void CZvVtxScreenWorld::OnGameStart()
{
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->Reset();
    CVtxGame* pGame = Game();
    if (pGame != nullptr)
        pGame->m_pauseFlag = 0;
    ResetPlayState();
    m_manager.fInit(this, CResourceName("GUIWORLD"));
    for (int32_t nId : std::initializer_list<int32_t>{PanelActionMenu, PanelContainer, PanelGameOver, PanelPartySelect,
                                                      PanelMessageBox1, PanelMessageBox2})
        worldstart::DisablePanel(m_manager, nId);
    constexpr std::pair<int32_t, uint32_t> kColouredTexts[] = {
        {PanelMessageBox1, 1}, {PanelMessageBox2, 1}, {PanelMessageBox2, 2}, {PanelPartySelect, 8},
        {PanelPartySelect, 15}, {PanelFormation, 13}, {PanelDialog, 0}, {PanelContainer, 51},
    };
    for (const auto& [nPanel, nControl] : kColouredTexts)
        if (CUILayoutPanel* pPanel = m_manager.GetPanel(static_cast<uint32_t>(nPanel)))
            worldstart::SetTextColours(pPanel->GetControl(nControl));
    for (int32_t nId : std::initializer_list<int32_t>{PanelMessageBox1, PanelDialog, worldstart::kDebugPanel,
                                                      PanelConsole, PanelFormation})
        worldstart::DisablePanel(m_manager, nId);
    // The dialogue panel's text area is the message log from the start: what
    // play shows in the text display is kept there while the panel is down,
    // and the log button brings it up.
    if (CUILayoutPanel* pDialog = m_manager.GetPanel(static_cast<uint32_t>(PanelDialog)))
        m_messageText = dynamic_cast<CUIControlTextArea*>(pDialog->GetControl(worldstart::kMessageLogControl));
    while (!m_reactionQueue.IsEmpty()) {
        CReactionRecord* pRecord = m_reactionQueue.RemoveHead();
        delete pRecord->m_trigger;
        delete pRecord;
    }
    // A layout that did not load has no panels at all; one that loaded
    // without the menu buttons is broken.
    if (m_manager.m_bLoaded)
        DK_ASSERT(m_manager.GetPanel(2) != nullptr);
    SetMainPanelsActive(TRUE);
    EnableMainPanels(TRUE);
    if (pGame != nullptr)
        pGame->m_actionButtons.SetMode(0);
    if (g_pKelvorDravek == nullptr)
        return;
    // A talk table without the lines leaves the texts empty.
    const auto fetch = [](DWORD nStrref, CTextRecord& record) {
        CTalkEntry entry;
        if (!g_pKelvorDravek->m_cTlkTable.IsFetchable(nStrref) || !g_pKelvorDravek->m_cTlkTable.Fetch(nStrref, entry))
            return;
        record.m_text = entry.m_text;
        record.m_sound.SetResRef(entry.m_sound.GetResRef());
    };
    fetch(kHitPointGainTextRef, m_hitPointGainText);
    fetch(kHitPointLossTextRef, m_hitPointLossText);
}

void CZvVtxScreenWorld::OnGameEnd()
{
    m_manager.Uninit();
}
