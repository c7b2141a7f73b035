// The item and money actions of the scriptable object.
#include "object/CGameAIBase.h"

#include "app/CKelvorDravek.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"

// Least body: the item leaves the object; until ground piles come it goes
// to the game's disposable items (deleted when there is no game).
void CGameAIBase::DropItemOnGround(CItem* item)
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    if (pGame != nullptr)
        pGame->AddDisposableItem(item);
    else
        delete item;
}
