// A game application whose override folder holds one area's tile map and
// tile sets: tests demand the tile map through the resource manager and set
// a viewport up on it.
#pragma once

#include "app/KvResTypes.h"
#include "area/Vantorix.h"

#include "fixtures/GameFormatWriter.h"
#include "fixtures/TileSetWriter.h"
#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

class AreaMapTest : public OverrideFolderTest {
protected:
    void TearDown() override
    {
        m_view.reset();
        if (m_wed != nullptr)
            m_app->m_dimm.ReleaseResourceObject(m_wed);
        m_wed = nullptr;
    }
    // Writes the tile sets (name, tile count) and the tile map "AR0100", loads
    // the key table and demands nothing yet.
    void Install(const fixtures::WedWriter& wed, const std::vector<std::pair<std::string, uint32_t>>& tileSets)
    {
        for (const auto& set : tileSets)
            m_dir.WriteFile("override/" + set.first + ".TIS",
                            fixtures::TileSetWriter().AddPatternTiles(set.second).Bytes());
        InstallFiles("WED", {{"AR0100", wed.Bytes()}});
        m_wed = static_cast<CWedResource*>(m_app->m_dimm.GetResourceObject(CResourceName("AR0100"), 1001));
        ASSERT_NE(m_wed, nullptr);
    }
    // The viewport on the installed tile map.
    CVantorix& Init()
    {
        EXPECT_TRUE(m_view->FInit(m_wed, 0, 0));
        return *m_view;
    }

    CWedResource* m_wed = nullptr;
    std::unique_ptr<CVantorix> m_view = std::make_unique<CVantorix>();
};
