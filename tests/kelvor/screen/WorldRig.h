// The world screen in play: the layout "GUIWORLD" with its cells and font,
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
#include "object/CGameItemList.h"
#include "ui/DkUI.h"

#include "fixtures/SoundResourceWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/WorldLayoutWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace worldrig {

// The texts the screen shows, by talk-table reference.
inline const std::map<uint32_t, std::string>& Texts()
{
    static const std::map<uint32_t, std::string> texts = {
        {4261, "Quick weapon"},
        {4274, "Quick item"},
        {4707, "Quick spell"},
        {4709, "Spells"},
        {22036, "Hit points lost"},
        {28641, "Done"},
        {28895, "Hit points gained"},
        {34593, "You cannot save right after a conversation."},
        {39436, "Paused"},
        {41601, "Use item"},
        {41623, "Cast spell"},
        {41624, "Mage spells"},
        {41625, "Priest spells"},
        {41649, "Map"},
        {41650, "Journal"},
        {41651, "Inventory"},
        {41652, "Record"},
        {41653, "Guard"},
        {41654, "Talk"},
        {41655, "Attack"},
        {41656, "Stop"},
        {41657, "Special abilities"},
        {41658, "Innate abilities"},
        {50461, "Game saved."},
        {52400, "The game could not be saved."},
    };
    return texts;
}

// The texts that come with a sound, and the sound's name.
inline const std::map<uint32_t, std::string>& TextSounds()
{
    static const std::map<uint32_t, std::string> sounds = {
        {22036, "HPLOSS"},
        {28895, "HPGAIN"},
    };
    return sounds;
}

} // namespace worldrig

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
        // Until the game start loads the layout itself.
        if (m_world->m_manager.m_lPanels.IsEmpty())
            m_world->m_manager.fInit(m_world, CResourceName("GUIWORLD"));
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
        const auto& texts = worldrig::Texts();
        const auto& sounds = worldrig::TextSounds();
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
        InstallFiles("BAM", fixtures::WorldLayoutCells());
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
