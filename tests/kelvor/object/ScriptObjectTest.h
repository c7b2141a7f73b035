// A game for the scriptable-object tests: the application in a temporary
// folder with its game-state object and world screen, an area, and
// scriptable objects built through the area script runner's creation
// function or registered by hand. Turns are driven one call at a time.
#pragma once

#include "area/CGameArea.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameAIBase.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CCompiledScript.h"

#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class ScriptObjectTest : public OverrideFolderTest {
protected:
    // Rule files (name with extension, text) the rule tables find when the
    // game is built.
    virtual std::vector<std::pair<std::string, std::string>> RuleFiles() { return {}; }

    void SetUp() override
    {
        const auto files = RuleFiles();
        for (const auto& file : files)
            m_dir.WriteFile("override/" + file.first, file.second);
        if (!files.empty())
            InstallFiles("ids", {});
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_app->m_pScreenWorld = new CZvVtxScreenWorld;
        m_area = std::make_unique<CGameArea>(0);
        m_game->m_areaSlots[0] = m_area.get();
    }
    void TearDown() override
    {
        m_app->m_cMessageQueue.RemoveAll();
        m_game->m_areaSlots[0] = nullptr;
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
        m_area.reset();
    }

    // A runner in the area with its addition applied.
    CGameAreaScriptRunner& NewRunner()
    {
        CGameAreaScriptRunner* pRunner = CGameAreaScriptRunner::Create();
        EXPECT_NE(pRunner, nullptr);
        pRunner->AddToArea(m_area.get(), {100, 100}, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        return *pRunner;
    }
    // A registered object of any kind, placed in the area.
    template <class T>
    T& Register(T* object, uint8_t type, POINT point = {50, 50})
    {
        object->m_objectType = type;
        EXPECT_EQ(Registry().Add(&object->m_id, object, INFINITE), CGameObjectRegistry::kDone);
        object->AddToArea(m_area.get(), point, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        return *object;
    }
    // An action with an id and its first integer.
    static CScriptAction Action(int16_t id, int32_t int1)
    {
        CScriptAction action;
        action.m_id = id;
        action.m_int1 = int1;
        return action;
    }
    // The selector bound to one object.
    static CAIObjectType Bound(const CGameObject& object)
    {
        return CAIObjectType(0, 0, 0, 0, 0, 0, 0, object.GetId());
    }

    // Shares still counted for any object by any thread.
    int SharesHeld()
    {
        int nHeld = 0;
        for (int i = 0; i <= Registry().m_highestIndex; ++i) {
            for (int t = 0; t < CGameObjectRegistry::kThreadCount; ++t)
                nHeld += Registry().m_entries[i].m_shareCounts[t] + Registry().m_entries[i].m_denyCounts[t];
        }
        return nHeld;
    }
    // The queued messages of one class.
    template <class M>
    std::vector<M*> Queued()
    {
        std::vector<M*> found;
        auto& list = m_app->m_cMessageQueue.m_list;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            if (M* pMessage = dynamic_cast<M*>(static_cast<CMessage*>(list.GetNext(pos))))
                found.push_back(pMessage);
        }
        return found;
    }

    CGameObjectRegistry& Registry() { return m_game->m_objectRegistry; }

    std::unique_ptr<CVtxGame> m_game;
    std::unique_ptr<CGameArea> m_area;
};
