// A test on the demo data set: the demo's files written into the override
// folder, the game object, the world screen with probe portraits, and the
// demo area loaded as the game loads it (its actors from their creature
// files), shown as the visible area.
#pragma once

#include "kelvor/OverrideFolderTest.h"
#include "kelvor/game/VtxGamePartyTestSupport.h"

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "fixtures/DemoAreaWriter.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

class DemoAreaTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixtures::DemoArea::Write(m_dir.Path()));
        ASSERT_TRUE(fixtures::DemoArea::WriteAnimationData(m_dir.Path()));
        InstallFiles("ARE", {});
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        // The character animations read their stems from here.
        m_game->m_resourceData.LoadFromResource("resdata");
        m_portraits = InstallWorldScreen(*m_app);
        m_pArea = m_game->LoadArea(fixtures::DemoArea::Name, 0, 0, 0);
        ASSERT_NE(m_pArea, nullptr);
        ASSERT_EQ(m_pArea->loaded, 1);
        m_pArea->RefreshObjectLists();
        m_game->m_visibleAreaIndex = m_pArea->areaSlot;
    }
    void TearDown() override
    {
        CloseWindow();
        m_app->m_pCurrentScreen.store(nullptr);
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        if (m_app->m_pScreenWorld != nullptr)
            m_app->m_pScreenWorld->m_videoMode = nullptr;
        m_app->m_cMessageQueue.RemoveAll();
        // The objects leave their areas before the areas go.
        m_game->m_objectRegistry.Clear();
        for (CGameArea*& pArea : m_game->m_areaSlots) {
            if (pArea != nullptr)
                pArea->loaded = 0;
            delete pArea;
            pArea = nullptr;
        }
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }

    // The area's objects of one type, in list order (front, sorted, back).
    template <class T>
    std::vector<T*> Objects(uint8_t type)
    {
        std::vector<T*> found;
        for (CPtrList* pList : {&m_pArea->objectsFront, &m_pArea->objectsSorted, &m_pArea->objectsBack})
            for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
                const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(pList->GetNext(pos)));
                CGameObject* pObject = nullptr;
                if (m_game->m_objectRegistry.GetShareFast(id, &pObject) == CGameObjectRegistry::kDone &&
                    pObject->GetObjectType() == type)
                    found.push_back(static_cast<T*>(pObject));
            }
        return found;
    }
    // The area's creature made from the creature resource, or null.
    CGameSprite* AreaCreature(const char* resource)
    {
        for (CGameSprite* pCreature : Objects<CGameSprite>(CGameObject::TYPE_CREATURE))
            if (pCreature->m_resRef == resource)
                return pCreature;
        return nullptr;
    }

    // A 1280 x 800 window with the program's 32-bit display mode, made
    // current and handed to the world screen and to the area's view, which
    // shows width x height of it: what the mode presents is the backend's
    // captured frame. Null when the window or the mode cannot be made. The
    // window goes at tear-down.
    CDisplayMode* ShowInWindow(int width, int height)
    {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = "DemoAreaTest";
            if (RegisterClassA(&wc) == 0)
                return nullptr;
            registered = true;
        }
        testhooks::SetDesktopDepth(32);
        m_window = CreateWindowExA(0, "DemoAreaTest", "test", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 800, nullptr,
                                   nullptr, nullptr, nullptr);
        CDisplay& display = m_app->m_display;
        if (m_window == nullptr || !display.StartDirectDraw(m_window, FALSE))
            return nullptr;
        CDisplayMode* pMode = display.GetDisplayMode(0);
        if (pMode == nullptr || !pMode->Activate(nullptr, m_window, FALSE))
            return nullptr;
        display.SetCurrentDisplayMode(pMode);
        m_app->m_pScreenWorld->m_videoMode = pMode;
        m_pArea->viewport.displayMode = pMode;
        if (!m_pArea->viewport.InitViewport({0, 0, width, height}))
            return nullptr;
        return pMode;
    }
    void CloseWindow()
    {
        if (m_window == nullptr)
            return;
        if (m_pArea != nullptr)
            m_pArea->viewport.displayMode = nullptr;
        if (m_app->m_pScreenWorld != nullptr)
            m_app->m_pScreenWorld->m_videoMode = nullptr;
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        m_app->m_display.ReleaseDirectDraw();
        DestroyWindow(m_window);
        m_window = nullptr;
    }

    std::unique_ptr<CVtxGame> m_game;
    HWND m_window = nullptr;
    std::vector<PortraitProbe*> m_portraits;
    CGameArea* m_pArea = nullptr;
};
