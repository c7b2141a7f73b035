// An area for the visual objects (chunks, moving animations, explosion
// rings): a search map drawn from text rows ('.' terrain 1, '#' terrain 0,
// which stops them, a digit that terrain), and what a test counts of the
// registered objects.
#pragma once

#include "area/CGameArea.h"
#include "area/CSearchBitmap.h"
#include "game/CGameObjectRegistry.h"

#include "kelvor/area/AreaGameTest.h"
#include "kelvor/area/PathSearchTest.h"
#include "kelvor/creature/TestAnimationType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class VisualObjectTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        LoadMap(MapRows());
    }

    // The search map of the area: 40 x 30 cells of open ground unless a
    // fixture draws another.
    virtual std::vector<std::string> MapRows() { return std::vector<std::string>(30, std::string(40, '.')); }

    void LoadMap(std::vector<std::string> rows)
    {
        for (std::string& row : rows)
            for (char& c : row)
                if (c == '#')
                    c = '0';
        InstallFiles("bmp", {{"VISUALSR", pathtest::SearchBitmap(rows)}});
        m_area->searchMap.Load(m_area, "VISUALSR");
        m_area->viewport.worldWidth = static_cast<int32_t>(rows[0].size()) * 16;
        m_area->viewport.worldHeight = static_cast<int32_t>(rows.size()) * 12;
        m_area->viewport.viewRect = {0, 0, 320, 200};
    }

    // The registered objects of a class, in slot order.
    template <class T>
    std::vector<T*> Registered()
    {
        std::vector<T*> found;
        CGameObjectRegistry& registry = Game().m_objectRegistry;
        for (int32_t i = 0; i <= registry.m_highestIndex; ++i) {
            const CGameObjectRegistry::CEntry& entry = registry.m_entries[i];
            if (entry.m_check == -1)
                continue;
            if (T* pObject = dynamic_cast<T*>(entry.m_object))
                found.push_back(pObject);
        }
        return found;
    }
    bool IsRegistered(int32_t id)
    {
        CGameObject* pObject = nullptr;
        return Game().m_objectRegistry.GetShareFast(id, &pObject) == CGameObjectRegistry::kDone;
    }
    // Gives an object's animation holder the test animation type.
    static creaturetest::TestAnimationType* UseTestAnimation(CGameAnimation& animation)
    {
        delete animation.m_animationType;
        auto* pType = new creaturetest::TestAnimationType;
        animation.m_animationType = pType;
        return pType;
    }
    // The registry refuses every new object from now on.
    void FillRegistry() { Game().m_objectRegistry.m_checkCounter = CGameObjectRegistry::kMaxCheck; }

    static constexpr uint8_t kColors[7] = {1, 2, 3, 4, 5, 6, 7};
};
