// A game in a folder of its own whose override folder holds the tile map
// "AR0100" (3 x 2 tiles: 192 x 128 pixels) and its tile set: tests write an
// area file with the area-file writer, load it into an area and save it
// again.
#pragma once

#include "area/CGameArea.h"
#include "area/CGameAreaFile.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/CGameObject.h"

#include "fixtures/AreaFileWriter.h"
#include "fixtures/BitmapWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/TileSetWriter.h"
#include "kelvor/OverrideFolderTest.h"
#include "util/ByteOrder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class AreaFileTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        m_dir.WriteFile("override/TILES.TIS", fixtures::TileSetWriter().AddPatternTiles(6).Bytes());
        // The search map: 12 x 11 cells of 16 x 12 pixels, all of ground type 1.
        fixtures::BitmapWriter search(12, 11, 4);
        for (int32_t y = 0; y < 11; ++y)
            for (int32_t x = 0; x < 12; ++x)
                search.SetPixel(x, y, 1);
        m_dir.WriteFile("override/AR0100SR.bmp", search.Bytes());
        // The area file itself, empty, for the tests that fetch it as a resource.
        m_dir.WriteFile("override/AR0100.ARE", fixtures::AreaFileWriter().Bytes());
        InstallFiles("WED", {{"AR0100", Wed().Bytes()}});
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
    }
    void TearDown() override
    {
        m_areas.clear();
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }
    // The tile map: one overlay of 3 x 2 tiles and the doors the tests name.
    virtual fixtures::WedWriter Wed()
    {
        return fixtures::WedWriter().AddOverlay(3, 2).AddDoor("DOOR01").AddDoor("TILED01");
    }
    // A new empty area.
    CGameArea& NewArea()
    {
        m_areas.push_back(std::make_unique<CGameArea>(static_cast<uint8_t>(m_areas.size())));
        return *m_areas.back();
    }
    // The area loaded from the bytes, its object lists refreshed.
    CGameArea& Load(const std::string& bytes, uint8_t showProgress = 0)
    {
        CGameArea& area = NewArea();
        area.Unmarshal(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                       showProgress, "AR0100");
        area.RefreshObjectLists();
        return area;
    }
    // The area's saved image.
    std::string Save(CGameArea& area, uint8_t showProgress = 0)
    {
        uint8_t* pData = nullptr;
        uint32_t size = 0;
        area.Marshal(&pData, &size, showProgress);
        std::string bytes(reinterpret_cast<const char*>(pData), size);
        delete[] pData;
        return bytes;
    }
    // The objects of the area's lists of one object type, in list order
    // (front, sorted, back).
    template <class T>
    std::vector<T*> Objects(CGameArea& area, uint8_t type)
    {
        std::vector<T*> found;
        for (CPtrList* pList : {&area.objectsFront, &area.objectsSorted, &area.objectsBack})
            for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
                const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(pList->GetNext(pos)));
                CGameObject* pObject = nullptr;
                if (m_game->m_objectRegistry.GetShareFast(id, &pObject) == CGameObjectRegistry::kDone &&
                    pObject->GetObjectType() == type)
                    found.push_back(static_cast<T*>(pObject));
            }
        return found;
    }
    static uint32_t U32(const std::string& bytes, size_t at) { return platform::ReadLE32(bytes.data() + at); }
    static uint16_t U16(const std::string& bytes, size_t at) { return platform::ReadLE16(bytes.data() + at); }

    std::unique_ptr<CVtxGame> m_game;
    std::vector<std::unique_ptr<CGameArea>> m_areas;
};
