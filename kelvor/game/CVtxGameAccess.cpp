#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"

CVtxGame* Game()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
}

CGameArea* VisibleArea()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->GetVisibleArea() : nullptr;
}
