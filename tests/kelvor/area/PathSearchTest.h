// A search map drawn from text rows ('.' terrain 1, '#' terrain 2, a digit
// that terrain) in an override folder, with the snapshot of terrain 1
// costing 5 and terrain 2 impassable, for an allegiance that ignores the fog
// of war; and the helpers that turn cells into path keys and back.
#pragma once

#include "area/CGameArea.h"
#include "area/CPathSearch.h"
#include "area/CSearchBitmap.h"

#include "fixtures/BitmapWriter.h"
#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pathtest {

inline int32_t Key(int32_t x, int32_t y)
{
    return x + (319 - y) * 320;
}

inline std::vector<int32_t> Keys(const std::vector<POINT>& cells)
{
    std::vector<int32_t> keys;
    for (const POINT& c : cells)
        keys.push_back(Key(c.x, c.y));
    return keys;
}

// The 4-bit search bitmap of the rows.
inline std::string SearchBitmap(const std::vector<std::string>& rows)
{
    const int32_t h = static_cast<int32_t>(rows.size());
    const int32_t w = static_cast<int32_t>(rows[0].size());
    fixtures::BitmapWriter bmp(w, h, 4);
    bmp.SetPalette(std::vector<uint32_t>(16, 0));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const char c = rows[y][x];
            bmp.SetPixel(x, y, c == '.' ? 1u : c == '#' ? 2u : static_cast<uint32_t>(c - '0'));
        }
    return bmp.Bytes();
}

} // namespace pathtest

class PathMapTest : public OverrideFolderTest {
protected:
    // Loads the rows as the area's search map "TESTSR"; further bitmaps are
    // installed beside it.
    CSearchBitmap& Load(const std::vector<std::string>& rows,
                        std::vector<std::pair<std::string, std::string>> bitmaps = {})
    {
        bitmaps.emplace_back("TESTSR", pathtest::SearchBitmap(rows));
        InstallFiles("bmp", bitmaps);
        m_area->searchMap.Load(m_area.get(), "TESTSR");
        return m_area->searchMap;
    }
    // Loads the rows and takes the snapshot for an object of size 1.
    CSearchBitmap& Snapshot(const std::vector<std::string>& rows)
    {
        CSearchBitmap& map = Load(rows);
        map.TakeSnapshot(m_table, m_snapshot.data(), 31, 1);
        return map;
    }

    uint8_t m_table[16] = {255, 5, 255, 2, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    std::vector<uint8_t> m_snapshot = std::vector<uint8_t>(CPathSearch::NodeTableSize);
    std::unique_ptr<CGameArea> m_area = std::make_unique<CGameArea>(0);
};
