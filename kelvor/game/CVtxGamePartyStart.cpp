// The party's start, gold and the disposable items.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CVtxGameHolds.h"
#include "message/CMessage.h"
#include "util/ByteOrder.h"

void CVtxGame::AddDisposableItem(CObject* pObject)
{
    CSingleLock cLock(&m_disposableItemsLock, TRUE);
    m_disposableItems.AddTail(pObject);
}

// Objects taken out of play while the drawing side may still show them are
// deleted here, between two frames.
void CVtxGame::DestroyDisposableItems()
{
    if (m_disposableItems.IsEmpty())
        return;
    CSingleLock cLock(&m_disposableItemsLock, TRUE);
    while (!m_disposableItems.IsEmpty()) {
        CObject* pObject = m_disposableItems.RemoveHead();
        DK_ASSERT(pObject != nullptr);
        delete pObject;
    }
}

// The talk-table token "CHARNAME" shows the creature's name.
void CVtxGame::SetCharNameCreature(int32_t nObjectId)
{
    if (nObjectId == -1)
        return;
    CGameSprite* pCreature = vtxgame::ShareCreature(nObjectId);
    if (pCreature == nullptr)
        return;
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.m_tokens.SetAt("CHARNAME", pCreature->GetName());
    m_charNameCreature = nObjectId;
    vtxgame::ReleaseShare(nObjectId);
}

int32_t CVtxGame::GetPartyGold()
{
    return m_partyGold;
}

// In a session the other machines are told the new total (mode 0: set),
// never the difference.
void CVtxGame::SetPartyGold(int32_t nGold)
{
    m_partyGold = nGold;
    if (g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive() && g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessagePartyGold(nGold, 0, -1, -1), 0);
}

void CVtxGame::EnableAllPortraitButtons()
{
    for (int16_t i = 0; i < m_partyCount; ++i)
        EnablePortraitButton(static_cast<BYTE>(i), TRUE);
}

// The start area is loaded (a new game centres the view on the start
// point), and every character-slot creature without a position is put into
// it: at its "STARTPOS" point in a new game, near the settings' party point
// when it joins a network game. Creatures that stand somewhere stay.
void CVtxGame::PlacePartyInStartArea(BOOL bShowProgress, BYTE /*nSecond*/)
{
    CGameArea* pArea = nullptr;
    if (m_newGameFlag) {
        CResourceName cStartArea;
        POINT ptStart = {0, 0};
        m_ruleTables.GetStartArea(cStartArea, ptStart);
        pArea = LoadArea(cStartArea.GetString(), 255, 1, static_cast<BYTE>(bShowProgress));
        DK_ASSERT(pArea != nullptr);
        if (pArea == nullptr)
            return;
        const RECT& rView = pArea->viewport.viewRect;
        pArea->viewport.SetViewPosition(ptStart.x - (rView.right - rView.left) / 2,
                                        ptStart.y - (rView.bottom - rView.top) / 2, TRUE);
    } else {
        pArea = LoadArea(m_multiplayerSettings.GetAreaName(), 255, 0, static_cast<BYTE>(bShowProgress));
        DK_ASSERT(pArea != nullptr);
        if (pArea == nullptr)
            return;
    }
    const BOOL bSession = g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive();
    const BOOL bHost = bSession && g_pDravek->m_network.IsHost();
    for (int16_t nSlot = 0; nSlot < kCharacterSlotCount; ++nSlot) {
        const int32_t nId = m_fixedCharacterSlots[nSlot];
        if ((bHost && m_multiplayerSettings.GetCharacterStatus(nSlot) != 1) || nId == -1)
            continue;
        CGameSprite* pCreature = vtxgame::DenyCreature(nId);
        if (pCreature == nullptr)
            continue;
        if (nSlot == 0 && m_reputation / 10 < 0)
            SetReputation(m_ruleTables.GetStartingReputation(pCreature->m_typeAI.m_alignment), TRUE);
        platform::WriteLE32(pCreature->m_baseStats + (CGameSprite::OFS_GOLD - CGameSprite::BASE_STATS_OFFSET), 0);
        if (pCreature->m_pos.x == -1 && pCreature->m_pos.y == -1)
            PlaceStartingCreature(pCreature, pArea, nSlot, bSession);
        vtxgame::ReleaseDeny(nId);
    }
    if (m_fixedCharacterSlots[0] != -1)
        SetCharNameCreature(m_fixedCharacterSlots[0]);
}

void CVtxGame::PlaceStartingCreature(CGameSprite* pCreature, CGameArea* pArea, int16_t nSlot, BOOL bSession)
{
    POINT ptAt = {-1, -1};
    if (m_newGameFlag) {
        ptAt = m_ruleTables.GetStartPosition(nSlot);
    } else if (bSession) {
        const POINT ptCell = pArea->searchMap.GetNearestOpenSquare(
            m_multiplayerSettings.areaX / CSelectionGroup::CellWidth,
            m_multiplayerSettings.areaY / CSelectionGroup::CellHeight, pCreature->GetTerrainTable(),
            pCreature->GetAnimation().GetPersonalSpace(), -1);
        ptAt = {ptCell.x * CSelectionGroup::CellWidth, ptCell.y * CSelectionGroup::CellHeight};
    }
    m_buildingFlag = 1;
    if (pCreature->m_pArea != nullptr)
        pCreature->RemoveFromArea();
    pCreature->AddToArea(pArea, ptAt, 0, pCreature->GetPlacementList());
    m_worldMapPosition.m_currentArea = pArea->resourceName;
    m_worldMapPosition.m_currentAreaEntry = -1;
    m_buildingFlag = 0;
}
