// What the character sprite and layered character tests share: cell
// resources made for layered drawing and the files a character names.
//
// A layer's cells (LayerCell) have 64 cycles (eight blocks of eight) whose
// frames are transparent but for one row through the hot spot. On that row a
// layer paints the probe pixels of the pairs it belongs to (PairColumn) and
// one pixel of its own (SoloColumn), each in the layer's colour, so after a
// draw the pixel of a pair shows which of the two layers was drawn later and
// the own pixel shows how the layer alone was drawn. Frame sizes and hot
// spots differ by layer and frame. The frames are run-length coded, so that
// their index 0 is transparent.
#pragma once

#include "SheetAnimationTest.h"

#include "fixtures/CellAnimWriter.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace layeredcells {

// The layers, and the tag shift of the east ("E" or "X") files.
enum Layer { kShadow = 0, kBody, kWeapon, kShield, kHelmet, kLayers };
constexpr int kEastTag = kLayers;
constexpr int kCycles = 64;

inline int CentreX(int tag) { return 2 + tag; }
inline int CentreY(int tag, int frame) { return 3 + tag + frame; }
inline int Width(int tag) { return CentreX(tag) + 17 + tag; }
inline int Height(int tag, int frame) { return CentreY(tag, frame) + 3 + tag; }
inline uint32_t Colour(int tag)
{
    static const uint32_t colours[2 * kLayers] = {0x202020, 0x3060A0, 0xA03030, 0x30A030, 0xA0A030,
                                                  0x404040, 0x2050F0, 0xF02020, 0x20F020, 0xF0F020};
    return colours[tag % (2 * kLayers)];
}
// The probe column of a pair of layers (right of the hot spot) and a layer's
// own column.
inline int PairColumn(int a, int b)
{
    if (a > b)
        std::swap(a, b);
    int n = 0;
    for (int i = 0; i < kLayers; ++i)
        for (int j = i + 1; j < kLayers; ++j, ++n)
            if (i == a && j == b)
                return 1 + n;
    return 0;
}
inline int SoloColumn(int layer) { return 11 + layer; }
// A colour of the cells (0x00RRGGBB) as a palette entry (0x00BBGGRR).
inline COLORREF Entry(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

inline std::string LayerCell(int tag, int frames = 1)
{
    const int layer = tag % kLayers;
    fixtures::CellAnimWriter writer;
    writer.SetPalette({0x0000FF00, 0x00000000, Colour(tag)});
    for (int c = 0; c < kCycles; ++c) {
        std::vector<uint16_t> cycle;
        for (int f = 0; f < frames; ++f) {
            const int w = Width(tag), h = Height(tag, f), cx = CentreX(tag), cy = CentreY(tag, f);
            std::vector<uint8_t> pixels(size_t(w) * size_t(h), 0);
            auto paint = [&](int dx) { pixels[size_t(cy) * size_t(w) + size_t(cx + dx)] = 2; };
            for (int other = 0; other < kLayers; ++other)
                if (other != layer)
                    paint(PairColumn(layer, other));
            paint(SoloColumn(layer));
            cycle.push_back(uint16_t(writer.AddFrame(uint16_t(w), uint16_t(h), int16_t(cx), int16_t(cy), pixels, true)));
        }
        writer.AddCycle(cycle);
    }
    return writer.Bytes();
}

} // namespace layeredcells

class LayeredCharacterTest : public SheetAnimationTest {
protected:
    // The files prefix + suffix (plain) and prefix + suffix + second letter
    // ("E", and for the shadow "X" too) of one layer.
    static void AddLayerFiles(Files& files, const std::string& prefix, int layer,
                              std::initializer_list<const char*> suffixes, int frames = 1,
                              std::initializer_list<const char*> seconds = {"E"})
    {
        for (const char* suffix : suffixes) {
            files.emplace_back(prefix + suffix, layeredcells::LayerCell(layer, frames));
            for (const char* second : seconds)
                files.emplace_back(prefix + suffix + second,
                                   layeredcells::LayerCell(layer + layeredcells::kEastTag, frames));
        }
    }
    // Every file group a layer may load.
    static std::initializer_list<const char*> AllGroups()
    {
        static const std::initializer_list<const char*> groups = {"G1", "W2", "CA", "A1", "A2", "A3",
                                                                  "A4", "A5", "A6", "SA", "SX"};
        return groups;
    }
    // A character's body files at the given armour levels, the shadow's,
    // and the weapon, shield and helmet files of the codes given.
    void InstallCharacter(const std::string& body, const std::string& levels = "1", const std::string& weapon = "",
                          const std::string& shield = "", const std::string& helmet = "", int frames = 1,
                          const std::string& shadow = "CSHD")
    {
        Files files;
        for (char level : levels)
            AddLayerFiles(files, body + level, layeredcells::kBody, AllGroups(), frames);
        AddLayerFiles(files, shadow, layeredcells::kShadow, AllGroups(), frames, {"E", "X"});
        if (!weapon.empty())
            AddLayerFiles(files, weapon, layeredcells::kWeapon, AllGroups(), frames);
        if (!shield.empty())
            AddLayerFiles(files, shield, layeredcells::kShield, AllGroups(), frames);
        if (!helmet.empty())
            AddLayerFiles(files, helmet, layeredcells::kHelmet, AllGroups(), frames);
        Install(files);
    }

    static std::string NameOf(const CCellImage& image)
    {
        return std::string(static_cast<LPCSTR>(image.GetResourceName().GetString()));
    }
    static std::string NameOf(const CCellImage* pImage) { return pImage != nullptr ? NameOf(*pImage) : ""; }
    // Named and asked for a background load.
    static bool IsRequested(const CCellImage& image)
    {
        return image.GetResourceObject() != nullptr && image.m_resource.m_requested != 0;
    }

    // The colour of a pair's probe pixel, or of a layer's own pixel, after a
    // draw at kPosition (unmirrored).
    DWORD PairPixel(int a, int b) { return m_mode.Pixel(kPosition.x + layeredcells::PairColumn(a, b), kPosition.y); }
    DWORD SoloPixel(int layer) { return m_mode.Pixel(kPosition.x + layeredcells::SoloColumn(layer), kPosition.y); }
};
