// The world screen in play: the layout "GUIWORLD" with its cells and font,
// the fog of war's cells,
// a talk table with the screen's texts, a visible area of 2560 x 1440 seen
// through the 1280 x 727 view, the clock running and a game in progress,
// and the game started on the screen (OnGameStart). Party members stand in
// the visible area and are controllable.
//
// A test that needs a layout without panel 2 or 3 overrides LayoutOptions().
#pragma once

#include "kelvor/area/AreaGameTest.h"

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

class WorldRigTest : public AreaGameTest {
protected:
    // The area's size in search-map cells of 16 x 12 pixels.
    static constexpr int32_t kCellsX = 160;
    static constexpr int32_t kCellsY = 120;
    static constexpr RECT kViewRect = {0, 0, 1280, 727};
    static constexpr uint32_t kStartTime = 1000;

    virtual fixtures::WorldLayoutOptions LayoutOptions() { return {}; }

    void SetUp() override
    {
        AreaGameTest::SetUp();
        m_world = m_app->m_pScreenWorld;
        InstallTalkTable();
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
        AreaGameTest::TearDown();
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
    void InstallTalkTable()
    {
        const auto& texts = fixtures::WorldTexts();
        const auto& sounds = fixtures::WorldTextSounds();
        fixtures::TalkTableWriter tlk;
        const uint32_t last = texts.rbegin()->first;
        for (uint32_t n = 0; n <= last; ++n) {
            const auto text = texts.find(n);
            const auto sound = sounds.find(n);
            if (sound != sounds.end())
                tlk.AddEntry(fixtures::TalkTableWriter::HasText | fixtures::TalkTableWriter::HasSound, sound->second,
                             0, 0, text->second);
            else
                tlk.AddEntry(text != texts.end() ? text->second : std::string());
        }
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
        for (const auto& sound : sounds)
            m_dir.WriteFile("override/" + sound.second + ".WAV",
                            fixtures::RiffWaveWriter()
                                .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                .AddChunk("data", std::string(2000, '\x11'))
                                .Bytes());
    }
    void InstallLayout()
    {
        m_dir.WriteFile("override/GUIWORLD.chu", fixtures::WorldLayoutBytes(LayoutOptions()));
        auto cells = fixtures::WorldLayoutCells();
        cells.emplace_back("FOGOWAR", fixtures::FogOfWarCells());
        InstallFiles("BAM", cells);
    }
    // A search map and fog map over the whole area, seen everywhere.
    void SetUpArea()
    {
        CSearchBitmap& map = m_area->searchMap;
        map.width = kCellsX;
        map.height = kCellsY;
        map.cellFlags = new uint8_t[kCellsX * kCellsY]();
        m_area->occupancy = new uint8_t[kCellsX * kCellsY / 2]();
        m_area->viewport.worldWidth = kCellsX * CSelectionGroup::CellWidth;
        m_area->viewport.worldHeight = kCellsY * CSelectionGroup::CellHeight;
        m_area->viewport.viewRect = kViewRect;
        m_area->visibility.Init(m_area);
        m_area->markerObject = CGameItemList::Create();
        ASSERT_NE(m_area->markerObject, nullptr);
    }
};
