// A test with an override folder and a game-state object installed, whose
// object registry is emptied before the game goes: what creature tests build
// creatures in.
#pragma once

#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"

#include "kelvor/OverrideFolderTest.h"

#include <memory>

class CreatureGameTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
    }
    void TearDown() override
    {
        m_game->m_objectRegistry.Clear();
        m_game.reset();
        m_app->m_pVtxGame = nullptr;
    }

    std::unique_ptr<CVtxGame> m_game;
};
