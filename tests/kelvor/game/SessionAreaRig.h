// A network session whose game has a world screen, a temporary folder and a
// one-tile map, for tests that load, travel between and save areas as host
// or client.
#pragma once

#include "VtxGamePartyTestSupport.h"

#include "kelvor/message/LayerSessionRig.h"

#include "area/CGameArea.h"

#include "fixtures/GameFormatWriter.h"
#include "fixtures/TileSetWriter.h"

#include <filesystem>

namespace layertest {

class SessionAreaTest : public LayerSessionTest {
protected:
    // The tile set "TILES" and the map "MAP" that area files name, and the
    // temporary folder on disc.
    void InstallTileMap()
    {
        m_dir.WriteFile("override/TILES.TIS", fixtures::TileSetWriter().AddPatternTiles(1).Bytes());
        m_dir.WriteFile("override/MAP.WED", fixtures::WedWriter().AddOverlay(1, 1).Bytes());
        std::filesystem::create_directories(std::filesystem::path(m_dir.Path()) / "temp");
    }
    void SetUp() override
    {
        LayerSessionTest::SetUp();
        InstallWorldScreen(*m_app);
        Game().m_temporaryFolder = ".\\temp\\";
    }
    void TearDown() override
    {
        m_app->m_pCurrentScreen.store(nullptr);
        for (CGameArea*& pArea : Game().m_areaSlots) {
            delete pArea;
            pArea = nullptr;
        }
        delete m_app->m_pScreenWorld;
        m_app->m_pScreenWorld = nullptr;
        LayerSessionTest::TearDown();
    }
};

} // namespace layertest
