// The party's start, gold and the disposable items.
#include "game/CVtxGame.h"

#include "frame/DkAssert.h"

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
