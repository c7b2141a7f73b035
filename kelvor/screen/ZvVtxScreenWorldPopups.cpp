// The world screen's pop-up services.
#include "screen/ZvVtxScreenWorld.h"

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
#include "screen/VtxScreenChapter.h"
#include "screen/VtxScreenMultiPlayer.h"
#include "screen/VtxScreenWorldMap.h"
#include "screen/WorldView.h"
#include "screen/ckelvorprojector.h"
#include "ui/DkUIControls.h"

#include "script/CScriptAction.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/UIControlButtons.h"
#include "util/ByteOrder.h"


// One drawing of the visible area into the whole play view, for the picture
// a save keeps; the view the player sees is put back afterwards.
void CZvVtxScreenWorld::RenderAreaSnapshot()
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    CGameArea* pArea = pGame != nullptr ? pGame->GetVisibleArea() : nullptr;
    if (pArea == nullptr)
        return;
    CVantorix& viewport = pArea->viewport;
    int32_t x = 0;
    int32_t y = 0;
    viewport.GetViewPosition(x, y);
    const RECT savedRect = viewport.viewRect;
    // The tiles are laid out again for each size of view.
    viewport.viewRect = RECT{0, 0, 1280, 727};
    viewport.forceRelayout = 1;
    pArea->Render(m_videoMode, 0);
    viewport.viewRect = savedRect;
    viewport.forceRelayout = 1;
    viewport.SetViewPosition(x, y, TRUE);
}

void CZvVtxScreenWorld::ResetChatLines()
{
    m_chatLinesShown = 0;
}

// These virtual operations stand in until the rest, the pop-ups and the
// gold caption are built: each keeps the game-screen behaviour.
void CZvVtxScreenWorld::RequestRest() { CGameScreen::RequestRest(); }

void CZvVtxScreenWorld::OnLeave() { CGameScreen::OnLeave(); }

// Least body until the party-selection pop-up is built: the list of
// selectable characters is made anew (the party members but the one in
// character slot 0, then the familiar list); nothing is drawn yet.
void CZvVtxScreenWorld::RefreshPartySelectPanel()
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    m_partySelect.m_candidateCount = 0;
    if (pGame == nullptr)
        return;
    auto add = [&](int32_t nId) {
        if (nId != -1 && m_partySelect.m_candidateCount < CPartySelectRecord::MaxCandidates)
            m_partySelect.m_candidateIds[m_partySelect.m_candidateCount++] = nId;
    };
    const int32_t nProtagonist = pGame->GetCharacterSlot(0);
    for (int16_t i = 0; i < pGame->m_partyCount; ++i)
        if (pGame->GetCharacterId(i) != nProtagonist)
            add(pGame->GetCharacterId(i));
    for (INT_PTR k = 0; k < pGame->waitingList.GetSize(); ++k)
        add(static_cast<int32_t>(pGame->waitingList[k]));
}

void CZvVtxScreenWorld::CloseContainerPanel()
{
    if (m_popupPanelId == PanelContainer)
        m_popupPanelId = PanelNone;
}

// Least body until the party's travel is built: the order is kept for it.
void CZvVtxScreenWorld::MovePartyToArea(const CString& sAreaName, const char* szLocation)
{
    m_travelArea = sAreaName;
    m_travelLocation = szLocation;
}

// Least bodies of the debug operations until the world screen's own code is
// built. Every selected party member gets the experience.
void CZvVtxScreenWorld::SetSelectedExperience(int32_t nValue)
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    if (pGame == nullptr)
        return;
    for (int16_t i = 0; i < pGame->m_partyCount; ++i) {
        const int32_t nId = pGame->GetCharacterId(i);
        CGameObject* pObject = nullptr;
        if (!pGame->selectionGroup.IsMember(nId) ||
            pGame->m_objectRegistry.GetDenyWait(nId, 0, &pObject, INFINITE) != CGameObjectRegistry::kDone)
            continue;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE)
            platform::WriteLE32(static_cast<CGameSprite*>(pObject)->m_baseStats + CGameSprite::OFS_EXPERIENCE -
                                    CGameSprite::BASE_STATS_OFFSET,
                                static_cast<uint32_t>(nValue));
        pGame->m_objectRegistry.ReleaseDeny(nId, 0);
    }
}

void CZvVtxScreenWorld::AddPartyGold(int32_t nGold)
{
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxGame != nullptr) {
        CVtxGame* pGame = g_pKelvorDravek->m_pVtxGame;
        pGame->SetPartyGold(static_cast<int32_t>(static_cast<uint32_t>(pGame->GetPartyGold()) +
                                                 static_cast<uint32_t>(nGold)));
    }
}

// 1: the chapter text screen with "CHPTXT1"; 0: the multiplayer screen in
// entry mode 2; any other command nothing.
void CZvVtxScreenWorld::ShowScreenForCommand(int32_t nCommand)
{
    if (g_pKelvorDravek == nullptr)
        return;
    if (nCommand == 1 && g_pKelvorDravek->m_pScreenChapter != nullptr) {
        g_pKelvorDravek->m_pScreenChapter->LoadChapterText(CResourceName("CHPTXT1"));
        SelectScreen(g_pKelvorDravek->m_pScreenChapter);
    } else if (nCommand == 0 && g_pKelvorDravek->m_pScreenMultiPlayer != nullptr) {
        g_pKelvorDravek->m_pScreenMultiPlayer->m_entryMode = 2;
        g_pKelvorDravek->m_pScreenMultiPlayer->InitMode(2);
        SelectScreen(g_pKelvorDravek->m_pScreenMultiPlayer);
    }
}

// Leaves the store; when this machine opened it the others are told, with
// the party's gold in a session.
int16_t CZvVtxScreenWorld::EndStore()
{
    if (m_storeOpen == 1) {
        PostGameMessage(new CMessageEndStore(-1, -1));
        CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
        if (pGame != nullptr && g_pKelvorDravek->m_network.IsSessionActive())
            PostGameMessage(new CMessagePartyGold(pGame->m_partyGold, 0, -1, -1));
    }
    m_storeOpen = 0;
    return 0;
}

// Least body: no store screen opens yet; the request is recorded.
int32_t CZvVtxScreenWorld::StartStore(const CAIObjectType& cOwner, const CAIObjectType& cCustomer,
                                      const CResourceName& cStore, uint8_t bAnnounce)
{
    m_startStoreCalls.push_back({cOwner, cCustomer, cStore, bAnnounce});
    return 0;
}

// Least body: counts the opening; the container panel does not show yet.
void CZvVtxScreenWorld::OpenContainerPanel()
{
    ++m_containerPanelOpens;
}

int32_t CZvVtxScreenWorld::GetPartySelectPanelId()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive() ? 16 : 24;
}

// Least bodies of the host's rest (only reached in a session): the rest is
// kept for later, or carried out at once; pausing play around it and the
// rest request's own record come with the world screen's own work.
void CZvVtxScreenWorld::SetRestRequest(int32_t nValue1, int32_t nValue2)
{
    m_restRequest = 1;
    m_restRequestValue1 = nValue1;
    m_restRequestValue2 = nValue2;
}

// Requests another machine made while play was not free; the tick carries
// them out once it is.
void CZvVtxScreenWorld::SetPendingChapter(int32_t nChapter, const CResourceName& cTextName)
{
    if (nChapter >= 9) {
        m_pendingChapter = -1;
        m_pendingChapterText = CResourceName();
        return;
    }
    m_pendingChapter = nChapter;
    m_pendingChapterText = cTextName;
}

void CZvVtxScreenWorld::SetPendingMovie(const CResourceName& cName)
{
    m_pendingMovie = cName;
}

void CZvVtxScreenWorld::SetWorldMapPending(int32_t nPlayerId, int32_t nValue)
{
    m_worldMapPending = 1;
    m_worldMapPlayerId = nPlayerId;
    m_worldMapValue = nValue;
}

void CZvVtxScreenWorld::SetPartySelectPending()
{
    m_partySelectPending = 1;
}

// The host returns every machine to the party-selection pop-up: the clients
// are told first, then this machine shows the world screen with the pop-up,
// keeping the pause state to go back to.
void CZvVtxScreenWorld::ReturnToPartySelect()
{
    if (g_pKelvorDravek != nullptr && IsLayerSessionOpen() && LayerNetwork().IsHost())
        g_pKelvorDravek->GetMessageLayer()->SendPartySelect();
    m_pausedBeforePartySelect = m_paused;
    layer::ShowScreen(this);
    OpenPartySelectPanel();
}

// Least body until the pop-up panels are built: play is paused and the
// party-selection panel counts as the open pop-up.
void CZvVtxScreenWorld::OpenPartySelectPanel()
{
    ClosePopupPanel();
    m_popupPanelId = GetPartySelectPanelId();
    m_paused = 1;
}

// The host opens the travel screen for a player on every machine and makes
// it the current screen.
void CZvVtxScreenWorld::OpenWorldMapFor(int32_t nPlayerId, int32_t nValue)
{
    m_worldMapPending = 0;
    m_worldMapPlayerId = nPlayerId;
    m_worldMapValue = nValue;
    CVtxScreenWorldMap* pMap = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenWorldMap : nullptr;
    if (pMap == nullptr)
        return;
    // The travel screen keeps whom it was opened for: the host takes that
    // player's place when the player leaves.
    pMap->m_travelPlayerId = static_cast<uint32_t>(nPlayerId);
    g_pKelvorDravek->GetMessageLayer()->SendWorldMapStatus(1, static_cast<uint32_t>(nPlayerId),
                                                           static_cast<uint32_t>(nValue));
    const BOOL bLocal = IsLayerSessionOpen() && LayerNetwork().GetLocalPlayerId() == static_cast<DWORD>(nPlayerId);
    pMap->StartTravel(1, nValue, bLocal);
    layer::ShowScreen(pMap);
}

// Least body of the message layer's scheduled transition: the record is
// kept; the due time and its flag are the layer's pair, which the caller
// sets. Carrying it out comes with the world screen's tick.
void CZvVtxScreenWorld::SetPendingTransition(int32_t nValue1, int32_t nValue2, int16_t nValue3,
                                             const CString& sFirstName, const CString& sSecondName)
{
    m_pendingTransitionValue1 = nValue1;
    m_pendingTransitionValue2 = nValue2;
    m_pendingTransitionValue3 = nValue3;
    m_pendingTransitionFirstName = sFirstName;
    m_pendingTransitionSecondName = sSecondName;
}

void CZvVtxScreenWorld::RestParty(int32_t nHours, uint8_t bFlag)
{
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxGame != nullptr)
        g_pKelvorDravek->m_pVtxGame->Rest(255, nHours, bFlag);
}
