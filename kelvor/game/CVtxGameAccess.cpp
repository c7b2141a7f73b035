/*
 * Gives access to the current game, its clock and its visible area, answering null or 0 when there
 * is no game; RequiredGame asserts one exists instead.
 */
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"

CVtxGame* Game()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
}

uint32_t GameTime()
{
    const CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->m_clock.m_gameTime : 0;
}

CGameArea* VisibleArea()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->GetVisibleArea() : nullptr;
}

CVtxGame& RequiredGame()
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    return *pGame;
}
