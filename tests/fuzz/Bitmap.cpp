// Bitmaps (resource type 1): the parse and the pixel and colour accessors of a
// bitmap demanded through the resource manager.
#include "FuzzResources.h"

#include "fixtures/BitmapWriter.h"

#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench::Get().WithResource<CBmpResource>(1, fuzz::Bytes(data, size), [](CBmpResource& bmp) {
        // A failed demand leaves before the accessors and before Release, which pairs only with a
        // demand that succeeded.
        if (bmp.Demand() == nullptr)
            return;
        int32_t width = 0, height = 0;
        bmp.GetSize(width, height);
        bmp.GetBitCount();
        bmp.GetColorCount();
        bmp.GetRowBytes();
        // Both end corners, the centre and two points outside. A 5 by 3 bitmap is asked for (4,
        // 2), (2, 1), (-1, 0) and (5, 3); the results are dropped, since only the accessors'
        // handling of the coordinates is exercised.
        const std::pair<int32_t, int32_t> points[] = {
            {0, 0}, {width - 1, height - 1}, {width / 2, height / 2}, {-1, 0}, {width, height}};
        for (const auto& xy : points) {
            uint32_t colour = 0;
            bmp.GetPixelIndex(xy.first, xy.second);
            bmp.GetPixelColor(xy.first, xy.second, colour);
        }
        bmp.Release();
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    std::vector<uint32_t> palette(16);
    // Sixteen even greys, from 0x000000 through 0x777777 at index 7 to 0xFFFFFF at index 15.
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = uint32_t(i) * 0x111111u;
    seeds.push_back(fixtures::BitmapWriter(5, 3, 4).SetPalette(palette).SetPixel(1, 1, 7).Bytes());
    seeds.push_back(fixtures::BitmapWriter(3, 2, 8).SetPalette(palette).SetColorsUsed(0).Bytes());
    seeds.push_back(fixtures::BitmapWriter(2, 2, 24).SetPixel(0, 0, 0x123456).Bytes());
}
