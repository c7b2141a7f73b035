// The world screen's tick and draw. The tick runs on the timer thread
// without the screen's lock; only the area release it calls takes m_lock.
// The draw runs on the main thread and holds m_lock while the area and the
// panels draw.
#include "worldscreen/ZvVtxScreenWorld.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "game/StoryNames.h"
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"
#include "menuscreens/VtxScreenStart.h"
#include "screen/ckelvorprojector.h"
#include "script/CScriptAction.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "ui/controls/TextArea.h"
#include "util/ByteOrder.h"

namespace worldupdate {

constexpr int32_t kLoadCounter = 0;
constexpr uint32_t kInNoAreaUpdated = 0x800;   // creature flag: updated while it stands in no area
constexpr int16_t kVacantTrigger = 148;
constexpr uint8_t kBoredSoundEntry = 9;
constexpr int32_t kGameOverLoadControl = 1;
constexpr int32_t kGameOverQuitControl = 2;
constexpr int32_t kDebugPanels[2] = {1234, 5678};
constexpr const char* kFogImage = "FOGOWAR";
constexpr const char* kFinaleMovie = "FINALE";
constexpr const char* kCreditsMovie = "CREDITS";

// The movie an end variable's value chooses; values outside the table choose
// none, as 0 does.
CResourceName EndMovieFor(int32_t nValue)
{
    switch (nValue) {
    case 1:
        return CResourceName(story::kEndingMovie1);
    case 2:
        return CResourceName(story::kEndingMovie2);
    case 3:
        return CResourceName(kFinaleMovie);
    default:
        return CResourceName();
    }
}

BOOL InSession()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive();
}

BOOL IsSessionHost()
{
    return InSession() && g_pKelvorDravek->m_network.IsHost();
}

DWORD Now()
{
    return GetTickCount();
}

uint32_t CreatureFlags(CGameSprite* pCreature)
{
    return platform::ReadLE32(pCreature->m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET));
}

CGameSprite* AsCreature(CGameObject* pObject)
{
    return pObject != nullptr && pObject->GetObjectType() == CGameObject::TYPE_CREATURE
               ? static_cast<CGameSprite*>(pObject)
               : nullptr;
}

// The area the protagonist belongs to: the one it stands in, or the one it
// was recorded in while it stands in none. An unreadable protagonist keeps
// every area (nothing is released on a guess).
BOOL IsProtagonistArea(CVtxGame& game, CGameArea* pArea)
{
    const int32_t nId = game.m_fixedCharacterSlots[0];
    if (nId == -1)
        return FALSE;
    CGameObject* pObject = nullptr;
    if (game.m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
        return TRUE;
    BOOL bIs = pObject->GetArea() == pArea;
    if (!bIs && pObject->GetArea() == nullptr)
        if (CGameSprite* pCreature = AsCreature(pObject))
            bIs = pCreature->m_savedAreaName == pArea->resourceName;
    game.m_objectRegistry.ReleaseShareFast(nId);
    return bIs;
}

// The pointer position the frame last reported, in screen pixels; (-1, -1)
// outside the window or without a frame.
POINT PointerPosition()
{
    POINT pt{-1, -1};
    if (g_pKelvorDravek == nullptr)
        return pt;
    CSingleLock lock(&g_pKelvorDravek->m_mousePositionLock, TRUE);
    pt.x = g_pKelvorDravek->m_mouseX;
    pt.y = g_pKelvorDravek->m_mouseY;
    return pt;
}

// A pointer over a party member's portrait makes that member the area's
// hovered object, as if the pointer stood on the creature itself, so that
// the area marks it. The flag is cleared every tick first: the area keeps a
// hover only while something sets it again.
void TakePortraitHover(CVtxGame& game, CGameArea& area, CUIManager& manager)
{
    constexpr uint32_t kPortraitPanel = 1;
    area.hoverFound = 0;
    CUILayoutPanel* pPanel = manager.GetPanel(kPortraitPanel);
    if (pPanel == nullptr || !pPanel->m_bVisible || !pPanel->m_bHasMouseTracking)
        return;
    const POINT pointer = PointerPosition();
    if (!pPanel->ContainsScreenPoint(pointer.x, pointer.y))
        return;
    const POINT inPanel{pointer.x - pPanel->m_nX, pointer.y - pPanel->m_nY};
    for (int16_t i = 0; i < game.m_partyCount && i < CVtxGame::kCharacterSlotCount; ++i) {
        CUIControl* pControl = pPanel->GetControl(static_cast<uint32_t>(i));
        if (pControl == nullptr || !pControl->IsOver(inPanel))
            continue;
        const int32_t nId = game.m_partyIds[i];
        CGameObject* pObject = nullptr;
        if (game.m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            return;
        CGameSprite* pCreature = AsCreature(pObject);
        if (pCreature != nullptr &&
            (pCreature->GetArea() == &area || (CreatureFlags(pCreature) & kInNoAreaUpdated) != 0)) {
            area.hoverObjectId = nId;
            if (pCreature->IsControllable(0))
                area.hoverTargetId = pCreature->GetTargetId();
            area.hoverTicks = 0;
            area.hoverFound = 1;
        }
        game.m_objectRegistry.ReleaseShareFast(nId);
        return;
    }
}

} // namespace worldupdate

void CZvVtxScreenWorld::UpdateAsync()
{
    UpdateWorld(1);
}

void CZvVtxScreenWorld::UpdateWorld(BOOL bScheduleObjects)
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    CVtxGame& game = *pGame;
    CProfileCounter& counter = g_pKelvorDravek->m_profileCounters[worldupdate::kLoadCounter];
    const DWORD nStart = worldupdate::Now();
    counter.m_accumulator1 += nStart - counter.m_startMark;
    counter.m_startMark = nStart;

    if (m_endGamePending && PlayEndGameMovies(game))
        return;
    if (m_quitToStartRequested)
        ReturnToStartScreen(game);
    if (game.m_gameInProgress.load() == 0)
        return;
    // The screen ticks again once the movie PlayMovieForAll started is over.
    if (m_movieHoldPending) {
        m_movieHoldPending = 0;
        ResumeAfterSavePause();
    }

    OfferPartySelection(game);
    if (m_partySelectDelay > 0)
        --m_partySelectDelay;
    game.m_clock.Tick(0);
    if (bScheduleObjects)
        UpdatePanelsByMode(game);
    ApplyTimeJump(game, bScheduleObjects);
    UpdateMembersOutsideAreas(game);
    for (int nSlot = 0; nSlot < CVtxGame::kAreaSlotCount; ++nSlot) {
        CGameArea* pArea = game.m_areaSlots[nSlot];
        if (pArea == nullptr)
            continue;
        if (bScheduleObjects && pArea == game.GetVisibleArea() && pArea->loaded)
            worldupdate::TakePortraitHover(game, *pArea, m_manager);
        UpdateLoadedArea(game, pArea);
    }
    if (m_viewRectTicks > 0)
        --m_viewRectTicks;
    if (worldupdate::IsSessionHost())
        QueryVacantAreas();
    if (bScheduleObjects) {
        if (g_pKelvorDravek->m_pVtxCursor != nullptr)
            g_pKelvorDravek->m_pVtxCursor->UpdatePointer(m_videoMode);
        UpdateBoredRemarks(game);
    }
    FollowViewTarget(game);
    TakeChosenResponse();
    m_dialog.Update();
    UpdateMessageLog();
    RunStoryChecks(game);
    RunDeathCountdown(game);
    RunAutoPause(game);
    UpdateGameOverPanel();
    m_weather.Update();
    RunDeathCheck(game);
    if (m_soundSetDelay > 0)
        --m_soundSetDelay;

    const DWORD nEnd = worldupdate::Now();
    counter.m_accumulator2 += nEnd - counter.m_startMark;
    counter.m_startMark = nEnd;
    CountDownCutSceneLeave(game);
}

// The end variables are read through the protagonist, which is held
// exclusively meanwhile; without it the next tick tries again.
BOOL CZvVtxScreenWorld::PlayEndGameMovies(CVtxGame& game)
{
    const int32_t nId = game.m_fixedCharacterSlots[0];
    CGameObject* pObject = nullptr;
    if (game.m_objectRegistry.GetDenyWait(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return TRUE;
    auto* pProtagonist = static_cast<CGameAIBase*>(pObject);
    pProtagonist->ClearAreaActions();
    g_pKelvorDravek->m_cMessageQueue.RemoveAll();
    game.m_clock.Stop();
    game.areaPointer = 0;

    CResourceName movies[3];
    for (int i = 0; i < 3; ++i) {
        const CGameVariable* pVariable = pProtagonist->GetScriptVariable("GLOBAL", story::kEndMovies[i]);
        movies[i] = worldupdate::EndMovieFor(pVariable != nullptr ? pVariable->m_intValue : 0);
    }
    if (CKelvorProjector* pProjector = g_pKelvorDravek->m_pKelvorProjector) {
        if (!(movies[0] == CResourceName()))
            pProjector->PlayMovie(movies[0], 1, 1, 1);
        for (int i = 1; i < 3; ++i)
            if (!(movies[i] == CResourceName()))
                pProjector->QueueMovie(movies[i], 1, 1);
        pProjector->QueueMovie(CResourceName(worldupdate::kCreditsMovie), 1, 1);
    }
    m_endGamePending = 0;
    game.m_objectRegistry.ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
    return TRUE;
}

void CZvVtxScreenWorld::ReturnToStartScreen(CVtxGame& game)
{
    if (CVtxScreenStart* pStart = g_pKelvorDravek->m_pScreenStart) {
        pStart->SetMenuMode(0);
        SelectScreen(pStart);
    }
    game.DestroyGame(1, 0);
}

void CZvVtxScreenWorld::OfferPartySelection(CVtxGame& game)
{
    // The game keeps no count of party-selection requests apart from the
    // waiting characters, so a waiting character is the request.
    if (!game.m_clock.m_running || m_popupPanelId == GetPartySelectPanelId() || m_partySelectDelay > 0 ||
        game.waitingList.GetSize() <= 0)
        return;
    if (!worldupdate::InSession()) {
        m_pausedBeforePartySelect = m_paused;
        OpenPartySelectPanel();
    } else if (worldupdate::IsSessionHost()) {
        SetPartySelectPending();
    }
}

void CZvVtxScreenWorld::UpdatePanelsByMode(CVtxGame& game)
{
    SetPanelActiveByMode(PanelContainer, 0x200);
    SetPanelActiveByMode(PanelGameOver, 0x1000);
    SetPanelActiveByMode(GetPartySelectPanelId(), 0x800);
    SetPanelActiveByMode(PanelMessageBox1, 0x8000);
    SetPanelActiveByMode(PanelMessageBox2, 0x8000);
    const BOOL bHidePortraits = game.cutSceneMode != 0 && game.m_countdownWords[0] <= 0;
    RefreshPortraits(1, bHidePortraits ? 1 : 0);
    m_manager.UpdateHoverTime();
}

void CZvVtxScreenWorld::ApplyTimeJump(CVtxGame& game, BOOL bScheduleObjects)
{
    if (m_skipTicks == 0)
        return;
    for (CGameArea* pArea : game.m_areaSlots)
        if (pArea != nullptr)
            pArea->SkipTime(static_cast<int32_t>(m_skipTicks));
    if (bScheduleObjects)
        if (CGameArea* pVisible = game.GetVisibleArea())
            pVisible->RefreshObjectLists();
    m_skipTicks = 0;
    m_weather.ResynchronizeWeather();
}

// Party members that stand in no area but are marked to go on living there
// get their AI update here, as the areas' updates do not reach them.
void CZvVtxScreenWorld::UpdateMembersOutsideAreas(CVtxGame& game)
{
    CGameObjectRegistry& registry = game.m_objectRegistry;
    for (int16_t i = 0; i < game.m_partyCount; ++i) {
        const int32_t nId = game.m_partyIds[i];
        CGameObject* pObject = nullptr;
        if (registry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        CGameSprite* pCreature = worldupdate::AsCreature(pObject);
        const BOOL bDue = pCreature != nullptr && pCreature->GetArea() == nullptr &&
                          (worldupdate::CreatureFlags(pCreature) & worldupdate::kInNoAreaUpdated) != 0 &&
                          pCreature->IsUpdateDue(game.m_clock.m_running, game.m_clock.m_gameTime);
        registry.ReleaseShareFast(nId);
        if (!bDue)
            continue;
        if (registry.GetDenyWait(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
            continue;
        static_cast<CGameSprite*>(pObject)->AIUpdate();
        registry.ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
    }
}

void CZvVtxScreenWorld::UpdateLoadedArea(CVtxGame& game, CGameArea* pArea)
{
    pArea->Update();
    // The party has left the protagonist's area for good (nobody is still on
    // the way out): the game records where the protagonist is now.
    if (pArea->partyCount == 0 && pArea == game.m_masterArea && pArea->departureFlag != 0 &&
        !game.IsAnyCharacterTravelPending())
        game.RefreshProtagonistArea();
    // In a session the host asks the other machines first (QueryVacantAreas).
    // The recorded area stays as well: the game and the weather point to it.
    if (pArea->partyCount == 0 && !worldupdate::InSession() && pArea != game.m_masterArea &&
        !worldupdate::IsProtagonistArea(game, pArea)) {
        ReleaseVacantArea(game, pArea);
        return;
    }
    if (m_viewRectTicks > 0)
        ApplyWantedViewRect(pArea);
}

// The area's script hears that the party has gone, the area's leave steps
// run, and the area is written away and freed.
void CZvVtxScreenWorld::ReleaseVacantArea(CVtxGame& game, CGameArea* pArea)
{
    const int32_t nScriptId = pArea->areaScriptObjectId;
    CGameObject* pObject = nullptr;
    if (nScriptId != -1 && game.m_objectRegistry.GetDenyWait(nScriptId, CGameObjectRegistry::kGameThread, &pObject,
                                                             INFINITE) == CGameObjectRegistry::kDone) {
        auto* pScript = static_cast<CGameAIBase*>(pObject);
        pScript->AddTrigger(CScriptTrigger(worldupdate::kVacantTrigger, 0));
        pScript->ClearQueuedActions();
        pScript->m_firstForceFlag = 1;
        pScript->m_secondForceFlag = 1;
        pScript->AIUpdate();
        game.m_objectRegistry.ReleaseDeny(nScriptId, CGameObjectRegistry::kGameThread);
    }
    pArea->RunExitSpawns();
    pArea->ResetDoors();
    pArea->ApplyLocals();
    ReleaseArea(pArea);
}

void CZvVtxScreenWorld::ApplyWantedViewRect(CGameArea* pArea)
{
    CSingleLock lock(&pArea->mainLock, TRUE);
    CVantorix& viewport = pArea->viewport;
    if (!EqualRect(&viewport.viewRect, &m_wantedViewRect)) {
        int32_t x = 0;
        int32_t y = 0;
        viewport.GetViewPosition(x, y);
        viewport.SetViewRect(m_wantedViewRect);
        viewport.SetViewPosition(x, y, 1);
    }
    CUILayoutPanel* pPanel = nullptr;
    if (m_messageText != nullptr)
        pPanel = m_messageText->m_pPanel;
    if (m_popupPanelId != PanelNone && (pPanel == nullptr || static_cast<int32_t>(pPanel->m_nID) != m_popupPanelId))
        pPanel = m_manager.GetPanel(static_cast<uint32_t>(m_popupPanelId));
    if (pPanel != nullptr)
        pPanel->InvalidateRect(nullptr);
}

// A party left standing too long grumbles: one controllable member, drawn at
// random, says its bored line, and the next one comes a quarter of the
// timeout later.
void CZvVtxScreenWorld::UpdateBoredRemarks(CVtxGame& game)
{
    if (m_banterStarted == 0) {
        m_banterTicks = 0;
        m_banterStarted = 1;
        return;
    }
    if (!game.m_clock.m_running)
        return;
    const int32_t nTimeout = game.m_options.m_boredTimeout;
    if (++m_banterTicks <= nTimeout)
        return;
    if (game.cutSceneMode != 0) {
        m_banterTicks = 0;
        m_banterStarted = 1;
        return;
    }
    const int32_t nCount = game.m_partyCount;
    for (int32_t nAttempt = 0; nAttempt < 2 * nCount && m_banterTicks > nTimeout; ++nAttempt) {
        const int32_t nIndex = GetRandomInRange(nCount, 0);
        const int32_t nId = game.m_partyIds[nIndex];
        CGameObject* pObject = nullptr;
        if (game.m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            break;
        CGameSprite* pCreature = worldupdate::AsCreature(pObject);
        if (pCreature != nullptr && pCreature->IsControllable(0)) {
            g_pKelvorDravek->m_cMessageQueue.AddMessage(
                new CMessagePlaySoundSetEntry(worldupdate::kBoredSoundEntry, 1, 1, -1, nId, nId), 0);
            m_banterTicks = nTimeout - nTimeout / 4;
        }
        game.m_objectRegistry.ReleaseShareFast(nId);
    }
}

// A dialogue may hold the view where it is for a while.
void CZvVtxScreenWorld::FollowViewTarget(CVtxGame& game)
{
    if (m_followId == -1 || m_dialog.m_viewHoldCount >= 1)
        return;
    CGameObject* pObject = nullptr;
    if (game.m_objectRegistry.GetShareFast(m_followId, &pObject) != CGameObjectRegistry::kDone)
        return;
    CGameArea* pVisible = game.GetVisibleArea();
    if (pVisible != nullptr && pObject->GetArea() == pVisible) {
        const RECT& view = pVisible->viewport.viewRect;
        const POINT pos = pObject->GetPos();
        int32_t nHeight = 0;
        if (CGameSprite* pCreature = worldupdate::AsCreature(pObject))
            nHeight = pCreature->GetAnimation().GetValueB();
        ScrollViewTo(pos.x - (view.right - view.left) / 2, pos.y - ((view.bottom - view.top) / 2 + nHeight), 0);
    }
    game.m_objectRegistry.ReleaseShareFast(m_followId);
}

void CZvVtxScreenWorld::UpdateMessageLog()
{
    if (m_messageText == nullptr || m_messageText->m_pPanel == nullptr)
        return;
    const int32_t nPanelId = static_cast<int32_t>(m_messageText->m_pPanel->m_nID);
    CUIControlTextArea* pTarget = nullptr;
    switch (nPanelId) {
    case 7:
    case 18:
    case 22:
        pTarget = m_messageText;
        break;
    case 13:
    case 14:
    case 19:
    case 21: {
        CUIControl* pControl = m_messageText->m_pPanel->GetControl(3);
        DK_ASSERT(pControl != nullptr && pControl == m_messageText2);
        pTarget = m_messageText2;
        break;
    }
    default:
        DK_ASSERT(nPanelId < 8 || nPanelId > 22);
        return;
    }
    if (pTarget != nullptr)
        m_chatLinesShown = g_pKelvorDravek->m_cMessageLayer.m_chatBuffer.UpdateTextDisplay(pTarget, m_chatLinesShown);
}

void CZvVtxScreenWorld::RunStoryChecks(CVtxGame& game)
{
    const BOOL bRunning = game.m_clock.m_running != 0;
    if (game.cutSceneMode == 0 && bRunning) {
        CheckGameOver();
        UpdateBanter();
        MakeAreaComment();
        UpdateProtagonistAlignment();
    } else {
        m_banterSpeakerId = -1;
        m_banterPartnerId = -1;
        m_banterReplyTick = 0;
    }
    if (bRunning)
        PlayReactionQueue();
}

void CZvVtxScreenWorld::RunDeathCountdown(CVtxGame& game)
{
    int32_t& nCountdown = game.m_countdownWords[0];
    if (nCountdown <= 0)
        return;
    game.RaiseDeathTrigger();
    if (--nCountdown <= 0)
        game.OnDeathCountdownExpired();
}

// The event's creature pauses play (unless play already stands) and the
// view goes to its party member either way.
void CZvVtxScreenWorld::RunAutoPause(CVtxGame& game)
{
    if (m_autoPauseId == -1)
        return;
    const int32_t nId = m_autoPauseId;
    m_autoPauseId = -1;
    if (game.cutSceneMode == 0 && !m_paused) {
        CGameObject* pObject = nullptr;
        if (game.m_objectRegistry.GetShareFast(nId, &pObject) == CGameObjectRegistry::kDone) {
            CString sName;
            if (CGameSprite* pCreature = worldupdate::AsCreature(pObject))
                sName = pCreature->GetName();
            CString sText;
            CTalkEntry entry;
            if (g_pKelvorDravek->m_cTlkTable.Fetch(m_autoPauseText, entry))
                sText = entry.m_text;
            const BOOL bBlank = m_autoPauseText == 42518 || m_autoPauseText == 43156 || m_autoPauseText == 43158 ||
                                m_autoPauseText == 43159;
            CString sReason;
            sReason.Format(bBlank ? "%s %s" : "%s%s", static_cast<LPCSTR>(sName), static_cast<LPCSTR>(sText));
            TogglePause(0, 1, 0, sReason);
            game.m_objectRegistry.ReleaseShareFast(nId);
        }
    }
    const int16_t nIndex = game.GetCharacterIndex(nId);
    if (nIndex != -1)
        game.CenterViewOnCharacter(nIndex);
}

void CZvVtxScreenWorld::UpdateGameOverPanel()
{
    if (m_popupPanelId != PanelGameOver)
        return;
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelGameOver);
    if (pPanel == nullptr)
        return;
    const BOOL bEnabled = m_resting != 1;
    for (int32_t nControl : {worldupdate::kGameOverLoadControl, worldupdate::kGameOverQuitControl}) {
        CUIControl* pControl = pPanel->GetControl(static_cast<uint32_t>(nControl));
        if (pControl == nullptr)
            continue;
        BOOL bOn = bEnabled;
        if (nControl == worldupdate::kGameOverLoadControl && worldupdate::InSession() &&
            !worldupdate::IsSessionHost())
            bOn = FALSE;
        pControl->SetActive(bOn);
    }
}

void CZvVtxScreenWorld::RunDeathCheck(CVtxGame& game)
{
    if (!m_deathCheckPending || !(m_movieName == CResourceName()))
        return;
    CGameArea* pVisible = game.GetVisibleArea();
    if (pVisible != nullptr && pVisible->fadeOutActive.load() != 0)
        return;
    m_deathCheckPending = 0;
    if (!CheckGameOver())
        HandleProtagonistDeath();
}

void CZvVtxScreenWorld::CountDownCutSceneLeave(CVtxGame& game)
{
    if (m_cutSceneLeaveTicks <= 0)
        return;
    if (--m_cutSceneLeaveTicks == 0 && game.m_gameMode != CVtxGame::kGameModeCutScene) {
        const int32_t nId = game.m_fixedCharacterSlots[0];
        g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageCutSceneMode(0, nId, nId), 0);
    }
}

// The area has just drawn over its whole view, so every shown panel that
// lies over the view (a pop-up, a message box, the container) is drawn again
// in full; otherwise it would show for one frame and then be painted over.
void CZvVtxScreenWorld::KeepPanelsOverView(const RECT& rView)
{
    POSITION pos = m_manager.m_lPanels.GetHeadPosition();
    while (pos != nullptr) {
        CUILayoutPanel* pPanel = m_manager.m_lPanels.GetNext(pos);
        if (!pPanel->m_bVisible || !(pPanel->m_bEnabled || pPanel->m_bInactiveRender))
            continue;
        const RECT rPanel{pPanel->m_nX, pPanel->m_nY, pPanel->m_nX + pPanel->GetWidth(),
                          pPanel->m_nY + pPanel->GetHeight()};
        RECT rOverlap;
        if (IntersectRect(&rOverlap, &rPanel, &rView))
            pPanel->InvalidateRect(nullptr);
    }
}

void CZvVtxScreenWorld::Render()
{
    CVtxGame* pGame = Game();
    if (m_firstRenderAfterActivate) {
        if (m_videoMode != nullptr)
            m_videoMode->SetFogImage(worldupdate::kFogImage);
        m_firstRenderAfterActivate = 0;
    }
    if (pGame == nullptr)
        return;
    pGame->DestroyDisposableItems();
    CGameArea* pVisible = pGame->GetVisibleArea();
    if (pVisible != nullptr && !pVisible->loaded)
        return;

    m_lock.Lock();
    if (pVisible != nullptr) {
        pVisible->Render(m_videoMode, 0);
        RECT rView;
        {
            CSingleLock areaLock(&pVisible->mainLock, TRUE);
            rView = pVisible->viewport.viewRect;
        }
        KeepPanelsOverView(rView);
    }
    if (m_popupPanelId == PanelActionMenu)
        if (CUILayoutPanel* pMenu = m_manager.GetPanel(PanelActionMenu))
            pMenu->InvalidateRect(nullptr);
    m_manager.Render();
    for (int32_t nId : worldupdate::kDebugPanels) {
        CUILayoutPanel* pPanel = m_manager.GetPanel(static_cast<uint32_t>(nId));
        if (pPanel != nullptr && pPanel->m_bEnabled && pPanel->m_bVisible) {
            pPanel->InvalidateRect(nullptr);
            pPanel->Render();
        }
    }
    m_lock.Unlock();
    if (m_videoMode != nullptr)
        m_videoMode->Present();
}
