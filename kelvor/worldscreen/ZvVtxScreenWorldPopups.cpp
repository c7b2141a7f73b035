// The world screen's pop-up services.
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
#include "gamescreens/VtxScreenStore.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "worldscreen/WorldView.h"
#include "screen/ckelvorprojector.h"
#include "ui/DkUIControls.h"

#include "script/CScriptAction.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/UIControlButtons.h"
#include "util/ByteOrder.h"
#include "network/DkNetwork.h"
#include "game/CSelectionGroup.h"
#include "ui/controls/Caption.h"
#include "ui/controls/PushButtons.h"

#include <algorithm>


// One drawing of the visible area into the whole play view, for the picture
// a save keeps; the view the player sees is put back afterwards.
void CZvVtxScreenWorld::RenderAreaSnapshot()
{
    CVtxGame* pGame = Game();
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

namespace worldpopups {

// Message-box texts the dispatch knows.
constexpr DWORD kRestQuestion = 4241;
constexpr DWORD kRestYes = 4242;
constexpr DWORD kRestNo = 4196;
constexpr DWORD kSendAwayQuestion = 28071;
constexpr DWORD kSendAwayYes = 23787;
constexpr DWORD kSendAwayNo = 23789;
constexpr DWORD kDoneButton = 28641;
// Notices: the first button closes the box. 55013 is the refusal to rest
// when the game's permission to rest is withdrawn; RequestRest shows it like
// the other refusals, so it closes like them.
constexpr DWORD kNotices[] = {34599, 34600, 34601, 38586, 38587, 52400, 55013, 55021};
// The endings of the game: any button plays the death movie.
constexpr DWORD kEndings[] = {41656, 44963, 48153, 48154, 48155, 67295};

constexpr DWORD kMessageCaption = 0x0FFFFFFF;
constexpr DWORD kPartySelectCountCaption = 0x1000000F;
constexpr DWORD kContainerGoldCaption = 0x10000036;
constexpr uint32_t kPartySelectDone = 8;
constexpr uint32_t kPartySelectRemove = 15;
constexpr uint32_t kPartySelectPortraits = 7;
constexpr uint32_t kContainerScrollBar = 52;
constexpr uint32_t kContainerPartyScrollBar = 53;
constexpr uint32_t kContainerWeight = 54;
constexpr int32_t kContainerPartyRows = 10;
constexpr int32_t kDebugPanel = 1234;
constexpr int16_t kScriptActionLeaveParty = 21;
constexpr int16_t kScriptActionTravel = 110;
constexpr int32_t kGameModePartySelect = 0x802;
constexpr int32_t kGameModeMessageBox = 0x8000;
constexpr uint8_t kPointerNormal = 4;

// The farewells of the seven companions (companion index 1 to 7), played
// when a companion is sent away and can speak.
struct Farewell {
    int32_t count;
    const char* names[5];
};
constexpr Farewell kFarewells[7] = {
    {3, {"CMPF1A", "CMPF1B", "CMPF1C"}},
    {2, {"CMPF2A", "CMPF2B"}},
    {1, {"CMPF3A"}},
    {5, {"CMPF4A", "CMPF4B", "CMPF4C", "CMPF4D", "CMPF4E"}},
    {2, {"CMPF5A", "CMPF5B"}},
    {1, {"CMPF6A"}},
    {4, {"CMPF7A", "CMPF7B", "CMPF7C", "CMPF7D"}},
};

bool IsListed(DWORD nRef, const DWORD* pFirst, const DWORD* pLast)
{
    return std::find(pFirst, pLast, nRef) != pLast;
}

// The pop-up's panel: every pop-up the screen opens is part of its layout,
// so a missing one is a broken layout.
CUILayoutPanel* PopupPanel(CUIManager& manager, int32_t nId)
{
    CUILayoutPanel* pPanel = manager.GetPanel(static_cast<uint32_t>(nId));
    DK_ASSERT_MSG(pPanel != nullptr, "ZvVtxScreenWorld: missing pop-up panel");
    return pPanel;
}

// The portraits (and the menu buttons) of the bar after a pop-up closed.
void RefreshBar(CZvVtxScreenWorld& world, BOOL bMenuButtons)
{
    world.RefreshPortraits(1, 0);
    if (bMenuButtons)
        world.RefreshMenuButtons();
}

// A control of a shown pop-up panel that the pop-up cannot do without.
CUIControl* PopupControl(CUILayoutPanel* pPanel, uint32_t nId)
{
    CUIControl* pControl = pPanel->GetControl(nId);
    DK_ASSERT(pControl != nullptr);
    return pControl;
}

void ShowPanel(CUILayoutPanel* pPanel, BOOL bShow)
{
    if (pPanel == nullptr)
        return;
    pPanel->SetEnabled(bShow);
    if (bShow)
        pPanel->InvalidateRect(nullptr);
}

// A button's enabled state with its input: a disabled one takes no clicks.
void EnableButton(CUIControl* pControl, BOOL bEnable)
{
    if (pControl == nullptr)
        return;
    if (auto* pButton = dynamic_cast<CUIControlPushButton*>(pControl))
        pButton->SetEnabled(bEnable);
    pControl->SetActive(bEnable);
    pControl->Invalidate();
}

void SetCaption(CUILayoutPanel* pPanel, DWORD nId, const CString& sText)
{
    if (pPanel == nullptr)
        return;
    if (auto* pCaption = dynamic_cast<CUIControlCaption*>(pPanel->GetControl(nId)))
        pCaption->SetText(sText);
}

CString Number(int32_t n)
{
    CString s;
    s.Format("%d", n);
    return s;
}

void SetPointer(int32_t nPointer)
{
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->SetCursor(nPointer, 0, -1);
}

// The candidates: every party member in party order but the protagonist,
// then every waiting character. The record has room for MaxCandidates ids
// (the panel shows seven); the rest are left out.
void FillCandidates(CVtxGame& game, CPartySelectRecord& record)
{
    record.m_candidateCount = 0;
    auto add = [&](int32_t nId) {
        if (nId != -1 && record.m_candidateCount < CPartySelectRecord::MaxCandidates)
            record.m_candidateIds[record.m_candidateCount++] = nId;
    };
    const int32_t nProtagonist = game.GetFixedCharacterId(0);
    for (int16_t i = 0; i < game.m_partyCount; ++i)
        if (game.GetCharacterId(i) != nProtagonist)
            add(game.GetCharacterId(i));
    for (INT_PTR k = 0; k < game.waitingList.GetSize(); ++k)
        add(static_cast<int32_t>(game.waitingList[k]));
}

// The looter's carried weight against what its strength allows, and its
// used and total inventory slots, on the container panel's weight button.
void RefreshContainerWeight(CVtxGame& game, CUILayoutPanel* pPanel)
{
    auto* pWeight = pPanel != nullptr ? dynamic_cast<CUIControlEncumbranceButton*>(pPanel->GetControl(kContainerWeight))
                                      : nullptr;
    if (pWeight == nullptr)
        return;
    const int32_t nLooter = game.m_containerUserId;
    CGameObject* pObject = nullptr;
    if (game.m_objectRegistry.GetShareFast(nLooter, &pObject) != CGameObjectRegistry::kDone)
        return;
    if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
        auto* pLooter = static_cast<CGameSprite*>(pObject);
        const CComputedStats& stats = pLooter->m_derivedStats;
        const int32_t nLimit = game.m_ruleTables.STRMOD.GetAtInt(3, stats.m_strength) +
                               game.m_ruleTables.STRMODEX.GetAtInt(3, stats.m_strengthExtra);
        pWeight->SetWeight(static_cast<uint32_t>(pLooter->GetTotalItemWeight()), static_cast<uint32_t>(nLimit));
        int32_t nUsed = 0;
        int32_t nTotal = 0;
        pLooter->CountInventoryItems(nUsed, nTotal);
        pWeight->SetSlots(nUsed, nTotal);
    }
    game.m_objectRegistry.ReleaseShareFast(nLooter);
}

// A knob at the top of its track, for a list shown from its first row.
void ResetScrollBar(CUILayoutPanel* pPanel, uint32_t nId, int16_t nTotal)
{
    if (pPanel == nullptr)
        return;
    if (auto* pBar = dynamic_cast<CUIControlScroller*>(pPanel->GetControl(nId)))
        pBar->UpdateKnob(0, nTotal, 2);
}

} // namespace worldpopups

// ---- Pop-up bookkeeping ----

// The rest button: the confirmation when the party may rest, else the game's
// reason with one button.
void CZvVtxScreenWorld::RequestRest()
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    DWORD dwReason = 0;
    if (pGame->CanRest(dwReason, 0)) {
        m_partySelect.m_messageText = worldpopups::kRestQuestion;
        SetMessageBoxButton(0, worldpopups::kRestYes);
        SetMessageBoxButton(1, worldpopups::kRestNo);
        OpenMessageBox(2);
    } else {
        m_partySelect.m_messageText = dwReason;
        SetMessageBoxButton(0, worldpopups::kDoneButton);
        OpenMessageBox(1);
    }
}

// A dialogue survives the switch to another screen; every other pop-up is
// closed.
void CZvVtxScreenWorld::OnLeave()
{
    switch (m_popupPanelId) {
    case PanelActionMenu:
        CloseActionMenu();
        break;
    case PanelContainer:
        CloseContainerPanel();
        break;
    case PanelPartySelectSession:
    case PanelPartySelect:
        ClosePartySelectPanel();
        break;
    case PanelGameOver:
        CloseGameOverPanel();
        break;
    case PanelMessageBox1:
    case PanelMessageBox2:
        CloseMessageBox();
        break;
    case PanelFormation:
        CloseFormationPanel();
        break;
    case PanelDialog:
    case 13:
    case 14:
    case 18:
    case 19:
    case 21:
    case 22:
    case PanelNone:
        return;
    default:
        DK_ASSERT(FALSE);
        return;
    }
    m_popupPanelId = PanelNone;
}

// ---- Container ----

void CZvVtxScreenWorld::OpenContainerPanel()
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    ClosePopupPanel();
    m_popupPanelId = PanelContainer;
    worldview::StopPlay(m_paused);
    EnableMainPanels(FALSE);
    CUILayoutPanel* pPanel = worldpopups::PopupPanel(m_manager, PanelContainer);
    worldpopups::ShowPanel(pPanel, TRUE);
    m_containerRow = 0;
    worldpopups::ResetScrollBar(pPanel, worldpopups::kContainerScrollBar,
                                static_cast<int16_t>(GetInventoryRows(pGame->m_containerId) + 2));
    m_containerPartyRow = 0;
    worldpopups::ResetScrollBar(pPanel, worldpopups::kContainerPartyScrollBar,
                                static_cast<int16_t>(worldpopups::kContainerPartyRows));
    if (pPanel != nullptr)
        for (uint32_t nSlot : {0u, 1u, 2u, 3u, 4u, 5u, 10u, 11u, 12u, 13u})
            if (CUIControl* pSlot = pPanel->GetControl(nSlot))
                pSlot->Invalidate();
    worldpopups::RefreshContainerWeight(*pGame, pPanel);
    worldpopups::SetCaption(pPanel, worldpopups::kContainerGoldCaption, worldpopups::Number(pGame->GetPartyGold()));
}

// The container's items are compacted once the panel closes: the gaps the
// player left are closed up.
void CZvVtxScreenWorld::CloseContainerPanel()
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    worldpopups::ShowPanel(worldpopups::PopupPanel(m_manager, PanelContainer), FALSE);
    EnableMainPanels(TRUE);
    worldpopups::RefreshBar(*this, FALSE);
    DK_ASSERT_MSG(pGame->m_containerId != -1, "ZvVtxScreenWorld: container panel without a container");
    worldview::ResumePlay(m_paused);
    pGame->CompactContainer(pGame->m_containerId);
    m_popupPanelId = PanelNone;
}

// The container side's rows of three.
int32_t CZvVtxScreenWorld::GetInventoryRows(int32_t nObjectId)
{
    CVtxGame* pGame = Game();
    const int32_t nEntries = pGame != nullptr ? pGame->GetContainerItemCount(nObjectId) : 0;
    return (nEntries + 2) / 3;
}

// The character side's rows of two over the twenty personal slots.
int32_t CZvVtxScreenWorld::GetInventoryPageHalf()
{
    return (20 + 1) / 2;
}

// ---- Store ----

int32_t CZvVtxScreenWorld::StartStore(const CAIObjectType& cOwner, const CAIObjectType& cCustomer,
                                      const CResourceName& cStore, uint8_t bAnnounce)
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr && g_pKelvorDravek != nullptr);
    if (pGame == nullptr || g_pKelvorDravek == nullptr)
        return 0;
    CNetwork& network = g_pKelvorDravek->m_network;
    CMultiplayerSettings& settings = pGame->m_multiplayerSettings;
    // A refusal in a session: the reason, or an empty text when the player
    // may not use stores.
    auto refuse = [&](DWORD dwReason) {
        PostGameMessage(new CMessageDisplayText(0xFFFFFFFF, dwReason, 0xFF, 0xFF, -1, 0, -1, -1));
        if (network.IsHost()) {
            settings.storeOwnerActive = 0;
            settings.storeOwner = 0;
        }
        return 0;
    };
    if (!network.IsSessionActive()) {
        m_storeOpen = 1;
    } else {
        const int32_t nCustomer = cCustomer.m_instanceId;
        CGameObject* pObject = nullptr;
        if (pGame->m_objectRegistry.GetShareFast(nCustomer, &pObject) != CGameObjectRegistry::kDone) {
            m_storeOpen = 0;
            if (bAnnounce)
                return refuse(0xFFFFFFFF);
        } else {
            pGame->m_objectRegistry.ReleaseShareFast(nCustomer);
            const int16_t nSlot = pGame->GetCharacterSlotOfId(nCustomer);
            const DWORD dwPlayer = nSlot >= 0 && nSlot < CMultiplayerSettings::SLOT_COUNT
                                       ? settings.characterController[nSlot]
                                       : 0;
            m_storeOpen = dwPlayer != 0 && dwPlayer == network.GetLocalPlayerId() ? 1 : 0;
            if (bAnnounce) {
                const int nPlayerSlot = network.GetSlotOfPlayer(dwPlayer, TRUE);
                if (nPlayerSlot < 0 || !settings.GetPermission(nPlayerSlot, 0))
                    return refuse(0xFFFFFFFF);
                DWORD dwReason = 0;
                if (settings.restrictStores && !pGame->CheckPartyGathered(dwReason))
                    return refuse(dwReason);
                if (network.IsHost()) {
                    settings.storeOwnerActive = 1;
                    settings.storeOwner = dwPlayer;
                }
            }
        }
    }
    if (bAnnounce)
        PostGameMessage(new CMessageStartStore(cOwner, cCustomer, cStore, cCustomer.m_instanceId,
                                               cCustomer.m_instanceId));
    worldview::StopPlay(m_paused);
    CVtxScreenStore* pStore = g_pKelvorDravek->m_pScreenStore;
    DK_ASSERT_MSG(pStore != nullptr, "ZvVtxScreenWorld: no store screen");
    const BOOL bSession = network.IsSessionActive();
    pStore->OpenStore(cOwner, cCustomer, cStore);
    // A client whose store could not be fetched has left the session.
    if (network.IsSessionActive() != bSession)
        return 0;
    EnableMainPanels(FALSE);
    SelectScreen(pStore);
    const int32_t nPanel = pStore->GetFunctionPanel(0);
    DK_ASSERT(nPanel != -1);
    pStore->SelectStoreFunction(nPanel);
    return 1;
}

// Leaves the store; when this machine held it the others are told, with the
// party's gold in a session.
int16_t CZvVtxScreenWorld::EndStore()
{
    CVtxGame* pGame = Game();
    const BOOL bSession = g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive();
    if (m_storeOpen == 1) {
        PostGameMessage(new CMessageEndStore(-1, -1));
        if (pGame != nullptr && bSession && g_pKelvorDravek->m_network.IsHost()) {
            pGame->m_multiplayerSettings.storeOwnerActive = 0;
            pGame->m_multiplayerSettings.storeOwner = 0;
        }
    }
    worldview::ResumePlay(m_paused);
    m_wantedViewRect = RECT{0, 0, 1280, 727};
    m_viewRectTicks = 2;
    EnableMainPanels(TRUE);
    worldpopups::RefreshBar(*this, FALSE);
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pScreenStore != nullptr)
        g_pKelvorDravek->m_pScreenStore->CloseStore();
    if (pGame != nullptr && bSession && m_storeOpen == 1)
        PostGameMessage(new CMessagePartyGold(pGame->GetPartyGold(), 0, -1, -1));
    m_storeOpen = 0;
    return 0;
}

// ---- Party selection ----

int32_t CZvVtxScreenWorld::GetPartySelectPanelId()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive() ? 16 : 24;
}

void CZvVtxScreenWorld::OpenPartySelectPanel()
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    pGame->areaPointer = worldpopups::kPointerNormal;
    worldpopups::SetPointer(0);
    ClosePopupPanel();
    m_popupPanelId = GetPartySelectPanelId();
    worldview::StopPlay(m_paused);
    pGame->m_gameMode = worldpopups::kGameModePartySelect;
    EnableMainPanels(FALSE);
    if (CUILayoutPanel* pPanel = worldpopups::PopupPanel(m_manager, m_popupPanelId)) {
        pPanel->SetEnabled(TRUE);
        worldpopups::EnableButton(worldpopups::PopupControl(pPanel, worldpopups::kPartySelectDone), FALSE);
        worldpopups::EnableButton(worldpopups::PopupControl(pPanel, worldpopups::kPartySelectRemove), FALSE);
    }
    BuildPartySelectList();
}

void CZvVtxScreenWorld::BuildPartySelectList()
{
    CVtxGame* pGame = Game();
    if (pGame != nullptr && m_partySelect.m_candidateCount < 0)
        worldpopups::FillCandidates(*pGame, m_partySelect);
    m_partySelect.m_selectedId = -1;
    RefreshPartySelectPanel();
    if (CUILayoutPanel* pPanel = m_manager.GetPanel(static_cast<uint32_t>(GetPartySelectPanelId())))
        pPanel->InvalidateRect(nullptr);
}

// Shows the candidates on the seven portraits, the count still to leave and
// the two buttons' states. A list not built yet (count -1) is built first:
// the party may have changed under the open pop-up.
void CZvVtxScreenWorld::RefreshPartySelectPanel()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    if (m_partySelect.m_candidateCount < 0)
        worldpopups::FillCandidates(*pGame, m_partySelect);
    CUILayoutPanel* pPanel = worldpopups::PopupPanel(m_manager, GetPartySelectPanelId());
    if (pPanel == nullptr)
        return;
    for (uint32_t i = 0; i < worldpopups::kPartySelectPortraits; ++i) {
        CUIControl* pPortrait = worldpopups::PopupControl(pPanel, i);
        if (pPortrait == nullptr)
            continue;
        const BOOL bCandidate = GetPartySelectCandidate(static_cast<int32_t>(i)) != -1;
        worldpopups::EnableButton(pPortrait, bCandidate);
        pPortrait->SetInactiveRender(!bCandidate);
    }
    worldpopups::SetCaption(pPanel, worldpopups::kPartySelectCountCaption,
                            worldpopups::Number(pGame->m_arrangementWord));
    worldpopups::EnableButton(worldpopups::PopupControl(pPanel, worldpopups::kPartySelectRemove), HasPartySelection());
    worldpopups::EnableButton(worldpopups::PopupControl(pPanel, worldpopups::kPartySelectDone), CanFinishPartySelect());
}

BOOL CZvVtxScreenWorld::HasPartySelection()
{
    return m_partySelect.m_selectedId != -1;
}

// Done is allowed once nobody more must leave.
BOOL CZvVtxScreenWorld::CanFinishPartySelect()
{
    CVtxGame* pGame = Game();
    return pGame == nullptr || pGame->m_arrangementWord == 0;
}

int32_t CZvVtxScreenWorld::GetPartySelectCandidate(int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= m_partySelect.m_candidateCount || nIndex >= CPartySelectRecord::MaxCandidates)
        return -1;
    return m_partySelect.m_candidateIds[nIndex];
}

void CZvVtxScreenWorld::RemovePartySelectCandidate(int32_t nId)
{
    int32_t nKept = 0;
    const int32_t nCount = std::min<int32_t>(m_partySelect.m_candidateCount, CPartySelectRecord::MaxCandidates);
    for (int32_t i = 0; i < nCount; ++i)
        if (m_partySelect.m_candidateIds[i] != nId)
            m_partySelect.m_candidateIds[nKept++] = m_partySelect.m_candidateIds[i];
    for (int32_t i = nKept; i < nCount; ++i)
        m_partySelect.m_candidateIds[i] = 0;
    if (m_partySelect.m_candidateCount >= 0)
        m_partySelect.m_candidateCount = nKept;
}

// A portrait click selects its candidate, or unselects it when it was the
// selected one.
void CZvVtxScreenWorld::OnPartySelectPortrait(int32_t nIndex)
{
    const int32_t nId = GetPartySelectCandidate(nIndex);
    if (nId == -1)
        return;
    m_partySelect.m_selectedId = m_partySelect.m_selectedId == nId ? -1 : nId;
    RefreshPartySelectPanel();
}

// Remove asks first; the box's answer comes back through OnMessageBoxButton.
void CZvVtxScreenWorld::OnPartySelectRemove()
{
    if (!HasPartySelection())
        return;
    worldpopups::ShowPanel(m_manager.GetPanel(static_cast<uint32_t>(GetPartySelectPanelId())), FALSE);
    m_popupPanelId = PanelNone;
    m_partySelect.m_messageText = worldpopups::kSendAwayQuestion;
    SetMessageBoxButton(0, worldpopups::kSendAwayYes);
    SetMessageBoxButton(1, worldpopups::kSendAwayNo);
    OpenMessageBox(2);
}

// The selected member leaves the party (script action 21); a companion that
// can speak says goodbye.
void CZvVtxScreenWorld::RemoveSelectedMember()
{
    CVtxGame* pGame = Game();
    const int32_t nId = m_partySelect.m_selectedId;
    if (pGame == nullptr || nId == -1)
        return;
    PostGameMessage(new CMessageInsertAction(
        CScriptAction(worldpopups::kScriptActionLeaveParty, POINT{-1, -1}, -1, 0), nId, nId));
    if (pGame->m_arrangementWord > 0)
        --pGame->m_arrangementWord;
    RemovePartySelectCandidate(nId);
    m_partySelect.m_selectedId = -1;

    CGameObject* pObject = nullptr;
    if (pGame->m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
        return;
    int32_t nCompanion = -1;
    if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
        auto* pCreature = static_cast<CGameSprite*>(pObject);
        if (pCreature->CanSpeak(FALSE))
            nCompanion = GetCompanionIndex(CString(pCreature->GetScriptName()));
    }
    pGame->m_objectRegistry.ReleaseShareFast(nId);
    if (nCompanion < 1 || nCompanion > 7)
        return;
    const worldpopups::Farewell& farewell = worldpopups::kFarewells[nCompanion - 1];
    const int32_t nPick = GetRandomInRange(farewell.count, 0);
    if (nPick >= 0 && nPick < farewell.count)
        PlaySound(farewell.names[nPick], pGame->GetCharacterIndex(nId) + 8, nullptr);
}

// After Done play always runs: the close step restarts the clock whatever
// the pause state was before the selection.
void CZvVtxScreenWorld::OnPartySelectDone()
{
    if (!CanFinishPartySelect())
        return;
    m_partySelect.m_candidateCount = -1;
    if (m_pausedBeforePartySelect == 0)
        worldview::ResumePlay(m_paused);
    ClosePopupPanel();
    EnableMainPanels(TRUE);
    worldpopups::RefreshBar(*this, TRUE);
}

void CZvVtxScreenWorld::ClosePartySelectPanel()
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    pGame->areaPointer = worldpopups::kPointerNormal;
    worldview::ResumePlay(m_paused);
    pGame->m_gameMode = CVtxGame::kGameModeNormal;
    worldpopups::ShowPanel(m_manager.GetPanel(static_cast<uint32_t>(GetPartySelectPanelId())), FALSE);
    EnableMainPanels(TRUE);
    worldpopups::RefreshBar(*this, FALSE);
    m_popupPanelId = PanelNone;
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

// ---- Message box ----

int32_t CZvVtxScreenWorld::GetMessageBoxPanelId(int32_t nButtons)
{
    return 24 + nButtons;
}

void CZvVtxScreenWorld::SetMessageBoxButton(int32_t nIndex, DWORD nStrRef)
{
    DK_ASSERT(nIndex >= 0 && nIndex < 3);
    if (nIndex >= 0 && nIndex < 3)
        m_partySelect.m_buttonTexts[nIndex] = nStrRef;
}

DWORD CZvVtxScreenWorld::GetMessageBoxButton(int32_t nIndex)
{
    DK_ASSERT(nIndex >= 0 && nIndex < 3);
    return nIndex >= 0 && nIndex < 3 ? m_partySelect.m_buttonTexts[nIndex] : 0xFFFFFFFF;
}

// The texts are set before: the message in the party-selection record's
// message reference, the buttons with SetMessageBoxButton.
void CZvVtxScreenWorld::OpenMessageBox(int32_t nButtons)
{
    CVtxGame* pGame = Game();
    DK_ASSERT(nButtons >= 0 && nButtons <= 2 && pGame != nullptr);
    if (nButtons < 0 || nButtons > 2 || pGame == nullptr)
        return;
    ClosePopupPanel();
    m_popupPanelId = GetMessageBoxPanelId(nButtons);
    worldview::StopPlay(m_paused);
    pGame->m_gameMode = worldpopups::kGameModeMessageBox;
    if (CUILayoutPanel* pPanel = worldpopups::PopupPanel(m_manager, m_popupPanelId)) {
        worldpopups::ShowPanel(pPanel, TRUE);
        worldpopups::SetCaption(pPanel, worldpopups::kMessageCaption, FetchString(m_partySelect.m_messageText));
        for (int32_t i = 0; i < nButtons; ++i)
            if (auto* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(static_cast<uint32_t>(i + 1))))
                pButton->SetText(FetchString(m_partySelect.m_buttonTexts[i]));
    }
    EnableMainPanels(FALSE);
}

// The button's meaning depends on the question the box asks.
void CZvVtxScreenWorld::OnMessageBoxButton(int32_t nButton)
{
    const DWORD nMessage = m_partySelect.m_messageText;
    if (nMessage == worldpopups::kRestQuestion) {
        if (nButton == 0) {
            CloseMessageBox();
            if (CVtxGame* pGame = Game())
                pGame->RestParty(255, 10, 0);
        } else if (nButton == 1) {
            CloseMessageBox();
        }
    } else if (nMessage == worldpopups::kSendAwayQuestion) {
        DK_ASSERT(nButton == 0 || nButton == 1);
        if (nButton == 0)
            RemoveSelectedMember();
        if (nButton == 0 || nButton == 1) {
            CloseMessageBox();
            OpenPartySelectPanel();
        }
    } else if (worldpopups::IsListed(nMessage, std::begin(worldpopups::kNotices), std::end(worldpopups::kNotices))) {
        if (nButton == 0)
            CloseMessageBox();
    } else if (worldpopups::IsListed(nMessage, std::begin(worldpopups::kEndings), std::end(worldpopups::kEndings))) {
        if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
            g_pKelvorDravek->m_pVtxCursor->m_nCurrentPointer = 0;
        if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pKelvorProjector != nullptr)
            g_pKelvorDravek->m_pKelvorProjector->PlayMovie(CResourceName("DEATH"), 1, 1, 1);
    } else {
        DK_ASSERT(FALSE);
    }
}

void CZvVtxScreenWorld::CloseMessageBox()
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    pGame->areaPointer = worldpopups::kPointerNormal;
    EnableMainPanels(TRUE);
    worldpopups::RefreshBar(*this, FALSE);
    worldview::ResumePlay(m_paused);
    pGame->m_gameMode = CVtxGame::kGameModeNormal;
    if (m_popupPanelId == PanelMessageBox1 || m_popupPanelId == PanelMessageBox2)
        worldpopups::ShowPanel(m_manager.GetPanel(static_cast<uint32_t>(m_popupPanelId)), FALSE);
    m_popupPanelId = PanelNone;
}

// ---- Rest ----

// The host keeps a rest asked for while play was not free; nothing reads it
// back yet.
void CZvVtxScreenWorld::SetRestRequest(int32_t nValue1, int32_t nValue2)
{
    m_restRequest = 1;
    m_restRequestValue1 = nValue1;
    m_restRequestValue2 = nValue2;
}

// The rest holds the world screen and pauses play; the session stops taking
// players meanwhile. A rest that finished at once gives both back.
void CZvVtxScreenWorld::RestParty(int32_t nHours, uint8_t bFlag)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    const uint8_t bKeptFlag = pGame->m_multiplayerSettings.acceptNewPlayers;
    pGame->m_multiplayerSettings.SetSessionFlagA(0, TRUE);
    m_restKeptSessionFlag = bKeptFlag;
    m_restKeptPaused = m_paused;
    m_resting = 1;
    if (!m_paused) {
        PostGameMessage(new CMessageDisplayText(0xFFFFFFFF, 0xFFFFFFFF, 0xFF, 0xFF, -1, 0, -1, -1));
        TogglePause(FALSE, 0, 0, CString());
    }
    if (pGame->Rest(255, nHours, bFlag) == 1 && bFlag == 1) {
        m_resting = 0;
        pGame->m_multiplayerSettings.SetSessionFlagA(bKeptFlag, TRUE);
    }
}

// ---- Console and game over ----

void CZvVtxScreenWorld::OpenConsolePanel()
{
    worldview::StopPlay(m_paused);
    ClosePopupPanel();
    m_popupPanelId = PanelConsole;
    worldpopups::ShowPanel(m_manager.GetPanel(worldpopups::kDebugPanel), FALSE);
    CUILayoutPanel* pPanel = worldpopups::PopupPanel(m_manager, PanelConsole);
    if (pPanel == nullptr)
        return;
    pPanel->SetEnabled(TRUE);
    if (CUIControl* pLine = pPanel->GetControl(0))
        m_manager.SetCapture(pLine, CUIManager::CaptureKeyboard);
    pPanel->InvalidateRect(nullptr);
}

void CZvVtxScreenWorld::CloseConsolePanel()
{
    m_consoleShown = 0;
    m_manager.EndCapture();
    worldpopups::ShowPanel(m_manager.GetPanel(PanelConsole), FALSE);
    worldpopups::ShowPanel(m_manager.GetPanel(worldpopups::kDebugPanel), FALSE);
    m_manager.InvalidateAll();
    m_popupPanelId = PanelNone;
    worldview::ResumePlay(m_paused);
}

void CZvVtxScreenWorld::CloseGameOverPanel()
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    pGame->areaPointer = worldpopups::kPointerNormal;
    worldview::ResumePlay(m_paused);
    pGame->m_gameMode = CVtxGame::kGameModeNormal;
    worldpopups::ShowPanel(m_manager.GetPanel(PanelGameOver), FALSE);
    EnableMainPanels(TRUE);
    worldpopups::RefreshBar(*this, FALSE);
    m_popupPanelId = PanelNone;
    m_manager.EndCapture();
}

// ---- Services ----

// Script action 110 for every selected member. The location is "x,y" or
// "x.y" (either separator gives the same point), or an entrance name: a text
// without a separator after its first character goes whole into the
// action's second string with the point (-1, -1).
void CZvVtxScreenWorld::MovePartyToArea(const CString& sAreaName, const char* szLocation)
{
    m_travelArea = sAreaName;
    m_travelLocation = szLocation;
    CScriptAction action(worldpopups::kScriptActionTravel, sAreaName, 0, 0, 0);
    action.m_point = POINT{0, 0};
    if (szLocation != nullptr) {
        const std::string sLocation(szLocation);
        const size_t nSeparator = sLocation.find_first_of(",.");
        if (nSeparator != std::string::npos && nSeparator > 0) {
            const std::string sX = sLocation.substr(0, nSeparator);
            const std::string sY = sLocation.substr(nSeparator + 1);
            if (!sX.empty() || !sY.empty())
                action.m_point = POINT{atoi(sX.c_str()), atoi(sY.c_str())};
        } else {
            action.m_point = POINT{-1, -1};
            action.m_string2 = sLocation.c_str();
        }
    }
    if (CVtxGame* pGame = Game())
        pGame->GetSelectionGroup()->AddAction(action, 1, nullptr);
}

// Every selected member gets the experience and re-evaluates its effects.
void CZvVtxScreenWorld::SetSelectedExperience(int32_t nValue)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    CSelectionGroup* pGroup = pGame->GetSelectionGroup();
    const int32_t nCount = pGroup->GetCount();
    int32_t* pIds = pGroup->GetMemberIds();
    for (int32_t i = 0; i < nCount; ++i) {
        const int32_t nId = pIds[i];
        CGameObject* pObject = nullptr;
        if (pGame->m_objectRegistry.GetDenyWait(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
            continue;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
            auto* pCreature = static_cast<CGameSprite*>(pObject);
            if (uint32_t* pExperience = pCreature->GetExperiencePtr())
                *pExperience = static_cast<uint32_t>(nValue);
            pCreature->m_effectsDirty = TRUE;
        }
        pGame->m_objectRegistry.ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
    }
    delete[] pIds;
}

void CZvVtxScreenWorld::AddPartyGold(int32_t nGold)
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame != nullptr)
        pGame->SetPartyGold(static_cast<int32_t>(static_cast<uint32_t>(pGame->GetPartyGold()) +
                                                 static_cast<uint32_t>(nGold)));
}

// 1: the chapter text screen with "CHPTXT1"; 0: the multiplayer screen in
// entry mode 2; any other command nothing.
void CZvVtxScreenWorld::ShowScreenForCommand(int32_t nCommand)
{
    if (g_pKelvorDravek == nullptr)
        return;
    if (nCommand == 1) {
        DK_ASSERT(g_pKelvorDravek->m_pScreenChapter != nullptr);
        g_pKelvorDravek->m_pScreenChapter->LoadChapterText(CResourceName("CHPTXT1"));
        SelectScreen(g_pKelvorDravek->m_pScreenChapter);
    } else if (nCommand == 0) {
        DK_ASSERT(g_pKelvorDravek->m_pScreenMultiPlayer != nullptr);
        g_pKelvorDravek->m_pScreenMultiPlayer->m_entryMode = 2;
        g_pKelvorDravek->m_pScreenMultiPlayer->InitMode(2);
        SelectScreen(g_pKelvorDravek->m_pScreenMultiPlayer);
    }
}

// ---- Requests of the old message layer ----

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

// The message layer's scheduled transition: the record is kept; the due time
// and its flag are the layer's pair, which the caller sets.
void CZvVtxScreenWorld::SetPendingTransition(int32_t nValue1, int32_t nValue2, int16_t nValue3,
                                             const CString& sFirstName, const CString& sSecondName)
{
    m_pendingTransitionValue1 = nValue1;
    m_pendingTransitionValue2 = nValue2;
    m_pendingTransitionValue3 = nValue3;
    m_pendingTransitionFirstName = sFirstName;
    m_pendingTransitionSecondName = sSecondName;
}
