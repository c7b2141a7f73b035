// The world screen in play: the layout "GUIWORLD" with its cells and font,
// the fog of war's cells,
// a talk table with the screen's texts, a visible area of 2560 x 1440 seen
// through the 1280 x 727 view, the clock running and a game in progress,
// and the game started on the screen (OnGameStart). Party members stand in
// the visible area and are controllable.
//
// A test that needs a layout without panel 2 or 3 overrides LayoutOptions().
#pragma once

#include "kelvor/screen/ScreenRig.h"

#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSelectionGroup.h"
#include "object/CGameContainer.h"
#include "object/CGameItemList.h"
#include "ui/DkUI.h"

#include "fixtures/SoundResourceWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/WorldLayoutWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class WorldRigTest : public ScreenRigTest {
protected:
    static constexpr uint32_t kStartTime = 1000;

    virtual fixtures::WorldLayoutOptions LayoutOptions() { return {}; }

    void SetUp() override
    {
        ScreenRigTest::SetUp();
        m_world = m_app->m_pScreenWorld;
        InstallTalkTable(fixtures::WorldTexts());
        InstallLayout();
        if (HasFatalFailure())
            return;
        SetUpArea();

        m_game->m_clock.m_gameTime = kStartTime;
        m_game->m_clock.m_running = 1;
        m_game->m_gameInProgress.store(1);
        m_world->OnGameStart();
    }
    void TearDown() override
    {
        m_world->m_manager.Uninit();
        m_world->m_messageText = nullptr;
        ScreenRigTest::TearDown();
    }

    // A registered creature of the party, controllable, standing at pos in
    // the visible area; answers its id.
    int32_t AddPartyMember(POINT pos)
    {
        const int32_t id = MakeCreature();
        CGameSprite* pCreature = Creature(id);
        if (pCreature == nullptr)
            return -1;
        pCreature->m_typeAI.m_allegiance = 2;
        pCreature->m_inParty = 1;
        pCreature->AddToArea(m_area, pos, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        const int16_t slot = m_game->m_partyCount;
        m_game->m_partyIds[slot] = id;
        m_game->m_fixedCharacterSlots[slot] = id;
        ++m_game->m_partyCount;
        return id;
    }
    // A registered container standing at pos in the visible area.
    CGameContainer& AddContainer(POINT pos)
    {
        auto* pContainer = new CGameContainer;
        pContainer->m_objectType = CGameObject::TYPE_CONTAINER;
        EXPECT_EQ(m_game->m_objectRegistry.Add(&pContainer->m_id, pContainer, INFINITE), CGameObjectRegistry::kDone);
        pContainer->AddToArea(m_area, pos, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        return *pContainer;
    }
    // Makes the creature the only selected one.
    void Select(int32_t id)
    {
        CSelectionGroup* pGroup = m_game->GetSelectionGroup();
        for (int16_t i = 0; i < m_game->m_partyCount; ++i)
            if (CGameSprite* pMember = Creature(m_game->m_partyIds[i]); pMember != nullptr && pMember->m_selected)
                pMember->Unselect();
        pGroup->Clear();
        if (CGameSprite* pCreature = Creature(id))
            pCreature->Select();
    }
    // n game ticks of the screen.
    void Tick(int n)
    {
        for (int i = 0; i < n; ++i)
            m_world->UpdateWorld(1);
    }
    CUILayoutPanel* Panel(int id) { return m_world->m_manager.GetPanel(static_cast<uint32_t>(id)); }

    CZvVtxScreenWorld* m_world = nullptr;

private:
    void InstallLayout()
    {
        m_dir.WriteFile("override/GUIWORLD.chu", fixtures::WorldLayoutBytes(LayoutOptions()));
        auto cells = fixtures::WorldLayoutCells();
        cells.emplace_back("FOGOWAR", fixtures::FogOfWarCells());
        InstallFiles("BAM", cells);
    }
};
