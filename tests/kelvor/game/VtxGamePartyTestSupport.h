// A game with a world screen whose portrait panel holds twelve recording
// controls (the six portraits and their companions), and creatures built
// from a bare creature image.
#pragma once

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUI.h"

#include "fixtures/LayoutWriter.h"
#include "util/ByteOrder.h"
#include "fixtures/CreatureWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A portrait control that records its tooltip and its redraws.
class PortraitProbe : public CUIControl {
public:
    PortraitProbe(CUILayoutPanel* pPanel, uint32_t nId) : CUIControl(pPanel, nullptr, FALSE) { m_nID = nId; }
    void Invalidate() override { ++m_invalidations; }
    void Render(BOOL) override {}
    void SetTooltipRef(int32_t nRef) override { m_tooltip = nRef; }
    int32_t m_tooltip = -1;
    int m_invalidations = 0;
};

// A control of the bar that draws nothing.
class BarStandIn : public CUIControl {
public:
    BarStandIn(CUILayoutPanel* pPanel, uint32_t nId) : CUIControl(pPanel, nullptr, FALSE) { m_nID = nId; }
    void Invalidate() override {}
    void Render(BOOL) override {}
};

// Adds a panel of the bar to a world screen's panel manager; returns it.
inline CUILayoutPanel* AddBarPanel(CUIManager& manager, uint32_t nId)
{
    const std::string record = fixtures::LayoutPanel(nId, 0, 0, 400, 100).Bytes(0, 0);
    auto* pPanel = new CUILayoutPanel(&manager, reinterpret_cast<const uint8_t*>(record.data()));
    manager.AddPanel(pPanel);
    manager.m_bLoaded = TRUE;
    return pPanel;
}

// Gives a world screen the bar of its layout: panel 1 with twelve recording
// portraits, and panels 0 and 2 with silent stand-ins for the clock and the
// menu buttons (controls 0 to 10).
inline std::vector<PortraitProbe*> AddWorldBar(CZvVtxScreenWorld& world)
{
    std::vector<PortraitProbe*> portraits;
    CUILayoutPanel* pPortraits = AddBarPanel(world.m_manager, 1);
    for (uint32_t i = 0; i < 12; ++i) {
        portraits.push_back(new PortraitProbe(pPortraits, i));
        pPortraits->AppendControl(portraits.back());
    }
    for (uint32_t nPanel : {0u, 2u}) {
        CUILayoutPanel* pPanel = AddBarPanel(world.m_manager, nPanel);
        for (uint32_t i = 0; i <= 10; ++i)
            pPanel->AppendControl(new BarStandIn(pPanel, i));
    }
    return portraits;
}

// Gives the application a world screen with its bar and makes it the
// current screen.
inline std::vector<PortraitProbe*> InstallWorldScreen(CKelvorDravek& app)
{
    app.m_pScreenWorld = new CZvVtxScreenWorld;
    std::vector<PortraitProbe*> portraits = AddWorldBar(*app.m_pScreenWorld);
    app.m_pCurrentScreen.store(app.m_pScreenWorld);
    return portraits;
}

class PartyGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_portraits = InstallWorldScreen(*m_app);
    }
    void TearDown() override
    {
        m_app->m_pCurrentScreen.store(nullptr);
        m_app->m_cMessageQueue.RemoveAll();
        for (CGameArea*& pArea : m_game->m_areaSlots) {
            delete pArea;
            pArea = nullptr;
        }
        m_game.reset();
        m_app->m_pVtxGame = nullptr;
    }
    CVtxGame& Game() { return *m_game; }

    // A registered creature whose name reference is nName.
    int32_t MakeCreature(uint32_t nName, const char* szScriptName = "")
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        platform::WriteLE32(pCreature->m_baseStats, nName);
        std::snprintf(pCreature->m_scriptName, sizeof pCreature->m_scriptName, "%s", szScriptName);
        return pCreature->GetId();
    }
    CGameSprite* Creature(int32_t nId)
    {
        CGameObject* pObject = nullptr;
        g_pObjectRegistry->GetShareFast(nId, &pObject);
        return static_cast<CGameSprite*>(pObject);
    }
    // Each creature joins at the end of the party.
    std::vector<int32_t> MakeParty(int nCount)
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < nCount; ++i) {
            ids.push_back(MakeCreature(1000 + i));
            EXPECT_TRUE(Game().AddCharacterToParty(ids.back(), -1));
        }
        return ids;
    }
    std::vector<int32_t> PartyIds()
    {
        return std::vector<int32_t>(Game().m_partyIds, Game().m_partyIds + CVtxGame::kCharacterSlotCount);
    }
    std::vector<int32_t> CharacterSlots()
    {
        return std::vector<int32_t>(Game().m_fixedCharacterSlots,
                                    Game().m_fixedCharacterSlots + CVtxGame::kCharacterSlotCount);
    }
    // A loaded area in a slot.
    CGameArea* AddArea(uint8_t nSlot, const char* szName)
    {
        CGameArea* pArea = new CGameArea(nSlot);
        pArea->resourceName = szName;
        Game().m_areaSlots[nSlot] = pArea;
        return pArea;
    }
    void Place(int32_t nId, CGameArea* pArea)
    {
        Creature(nId)->m_pArea = pArea;
        Creature(nId)->m_pos = {100, 100};
    }

    std::unique_ptr<CKelvorDravek> m_app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> m_game;
    std::vector<PortraitProbe*> m_portraits;
};
