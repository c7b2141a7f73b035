// The party's area of creatures ("AR0100", open ground) made ready for a
// journey into other areas: the drawing side keeps up with every sleep of
// the tick thread, two search maps are installed (open ground and a walled
// box), and helpers add loaded areas and party members (the entrances come
// from loadedarea::AddEntrance).
#pragma once

#include "area/CGameArea.h"

#include "backend/TestHooks.h"
#include "kelvor/area/LoadedArea.h"
#include "kelvor/area/PathSearchTest.h"
#include "kelvor/creature/CreatureAreaTest.h"

#include <string>
#include <vector>

class TravelAreaTest : public CreatureAreaTest {
protected:
    static constexpr const char* kOpenMap = "TRAVOPSR";     // open ground
    static constexpr const char* kWalledMap = "TRAVWASR";   // open ground around a closed box of wall
    static constexpr uint32_t kAreaFlagsOffset = 20 - 8;   // the area header's flags word
    static constexpr uint32_t kAreaNeverSaved = 1;         // bit 0 of the flags word

    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        // Every sleep of the tick thread sees a frame drawn.
        g_pDravek->m_frameDue.store(0);
        g_pDravek->m_inDraw.store(0);
        m_app->m_engineActive.store(1);
        testhooks::SetSleepHook([this](DWORD ms) {
            Slept(ms);
            m_app->m_frameDue.store(0);
            m_app->m_inDraw.store(0);
        });
        WriteFiles();
        const std::vector<std::string> open(kMapCellsY, std::string(kMapCellsX, '.'));
        InstallFiles("bmp", {{kOpenMap, pathtest::SearchBitmap(open)}, {kWalledMap, pathtest::SearchBitmap(Walled())}});
        m_area->searchMap.Load(m_area, kOpenMap);
    }
    void TearDown() override
    {
        testhooks::SetSleepHook(nullptr);
        m_app->m_engineActive.store(0);
        CreatureAreaTest::TearDown();
    }

    // Writes what else a fixture keeps in the override folder, before the
    // folder is indexed.
    virtual void WriteFiles() {}
    // Called on each sleep of the tick thread, before the frame is drawn.
    virtual void Slept(DWORD /*ms*/) {}
    // Called on each member NewMember adds, once it stands in its area.
    virtual void Joined(CGameSprite* /*pMember*/) {}

    static POINT Centre(int32_t x, int32_t y) { return {x * 16 + 8, y * 12 + 6}; }
    static POINT CellOf(POINT at) { return {at.x / 16, at.y / 12}; }

    // Open ground with a closed box of wall (terrain 0, blocking walk and
    // sight) around cells (24..28, 10..14), open inside.
    static std::vector<std::string> Walled()
    {
        std::vector<std::string> rows(kMapCellsY, std::string(kMapCellsX, '.'));
        for (int y = 9; y <= 15; ++y)
            for (int x = 23; x <= 29; ++x)
                if (y == 9 || y == 15 || x == 23 || x == 29)
                    rows[y][x] = '0';
        return rows;
    }

    // A loaded area in the slot on the search map, with the party's view.
    CGameArea* NewLoadedArea(uint8_t nSlot, const char* szName, const char* szMap = kOpenMap)
    {
        return loadedarea::NewArea(Game(), nSlot, szName, szMap, {0, 0, 320, 200});
    }
    static void NeverSave(CGameArea* pArea) { pArea->header[kAreaFlagsOffset] |= kAreaNeverSaved; }

    // A controllable party member standing in the area (the party's own
    // area by default).
    CGameSprite* NewMember(POINT at, CGameArea* pArea = nullptr)
    {
        CGameSprite* pCreature = NewCreature();
        pCreature->m_typeAI.m_allegiance = 2;
        pCreature->AddToArea(pArea != nullptr ? pArea : m_area, at, 0, CGameObject::LIST_SORTED);
        MakePartyMember(pCreature);
        Game().m_fixedCharacterSlots[Game().m_partyCount - 1] = pCreature->GetId();
        Joined(pCreature);
        return pCreature;
    }
    // Members in a row along cell row 20, three cells apart.
    std::vector<CGameSprite*> NewParty(int nMembers)
    {
        std::vector<CGameSprite*> party;
        for (int i = 0; i < nMembers; ++i)
            party.push_back(NewMember(Centre(5 + 3 * i, 20)));
        return party;
    }
    // The next case starts from an empty party.
    void EmptyParty()
    {
        for (int16_t i = 0; i < Game().m_partyCount; ++i)
            if (CGameSprite* pMember = Creature(Game().m_partyIds[i]); pMember->m_pArea != nullptr)
                pMember->RemoveFromArea();
        Game().m_partyCount = 0;
        for (int i = 0; i < CVtxGame::kCharacterSlotCount; ++i)
            Game().m_partyIds[i] = Game().m_fixedCharacterSlots[i] = -1;
    }
};
