// The party's start, gold and the disposable items.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "game/CVtxGameHolds.h"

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
