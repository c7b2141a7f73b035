// How much of a screen's panel a frame shows: the share of the panel's pixels
// outside its controls that are the colour of the panel's picture there. The
// picture is the test's own, never read from the engine that draws it, so a
// panel the engine covers, clears or draws wrongly shows little of it: the
// mosaic the panel names, read from the demo's own files (as
// fixtures::DemoScreens writes it), or the world screen's framed plates
// (WorldPanelShown.h). A panel without a picture shows nothing.
#pragma once

#include "ui/DkUI.h"

#include "backend/TestHooks.h"
#include "fixtures/DemoScreensWriter.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

namespace panelshown {

// A decoded picture: width x height colours 0x00RRGGBB, top row first.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> colours;
};

// An uncompressed mosaic ("MOS V1  ": the header, a palette per block, the
// blocks' offsets, the blocks' pixels); false for anything else or a file
// too short for what its header says.
inline bool DecodeMosaic(const std::string& bytes, Picture& picture)
{
    if (bytes.size() < 24 || bytes.compare(0, 8, "MOS V1  ") != 0)
        return false;
    const char* data = bytes.data();
    const int32_t width = int32_t(platform::ReadLE16(data + 8));
    const int32_t height = int32_t(platform::ReadLE16(data + 10));
    const uint32_t columns = platform::ReadLE16(data + 12);
    const uint32_t rows = platform::ReadLE16(data + 14);
    const uint32_t block = platform::ReadLE32(data + 16) & 0xFFFF;
    const size_t palettes = platform::ReadLE32(data + 20);
    if (block == 0 || columns * block < uint32_t(width) || rows * block < uint32_t(height))
        return false;
    const size_t offsets = palettes + size_t(columns) * rows * 1024;
    const size_t pixels = offsets + size_t(columns) * rows * 4;
    // The palettes and the blocks' offsets lie before the pixels.
    if (pixels > bytes.size())
        return false;
    picture.width = width;
    picture.height = height;
    picture.colours.assign(size_t(width) * size_t(height), 0);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) {
            const uint32_t n = r * columns + c;
            const int32_t bw = std::min<int32_t>(int32_t(block), width - int32_t(c * block));
            const int32_t bh = std::min<int32_t>(int32_t(block), height - int32_t(r * block));
            const size_t start = pixels + platform::ReadLE32(data + offsets + size_t(n) * 4);
            if (start + size_t(bw) * size_t(bh) > bytes.size())
                return false;
            for (int32_t y = 0; y < bh; ++y)
                for (int32_t x = 0; x < bw; ++x) {
                    const uint8_t index = uint8_t(bytes[start + size_t(y) * size_t(bw) + size_t(x)]);
                    const uint32_t colour =
                        platform::ReadLE32(data + palettes + size_t(n) * 1024 + size_t(index) * 4);
                    picture.colours[size_t(r * block + uint32_t(y)) * size_t(width) + c * block + uint32_t(x)] =
                        colour & 0xFFFFFF;
                }
        }
    return true;
}

// The demo's mosaic of that name, decoded once for the process; null when
// the demo has none of the name or it cannot be read.
inline const Picture* DemoPicture(const std::string& name)
{
    static std::map<std::string, Picture> decoded;
    std::string key = name;
    for (char& c : key)
        c = char(toupper(static_cast<unsigned char>(c)));
    if (auto it = decoded.find(key); it != decoded.end())
        return &it->second;
    for (const fixtures::DemoScreens::File& file : fixtures::DemoScreens::Files()) {
        if (file.type != CUILayoutPanel::BackgroundResourceType || strcasecmp(file.name.c_str(), name.c_str()) != 0)
            continue;
        Picture picture;
        if (!DecodeMosaic(file.bytes, picture))
            return nullptr;
        return &decoded.emplace(key, std::move(picture)).first->second;
    }
    return nullptr;
}

// The demo's picture of a panel, the mosaic it names; null when it names
// none or the demo has none of the name.
inline const Picture* DemoPanelPicture(const CUILayoutPanel& panel)
{
    const std::string name = static_cast<LPCSTR>(panel.m_background.GetResRef().GetString());
    return name.empty() ? nullptr : DemoPicture(name);
}

// The shares (0 to 1) of the panel's pixels on the screen, outside its
// controls and inside its picture, that the frame shows in the colour of the
// picture; black passes too in pictureOrBlack, as an inactive panel is
// drawn under a black stipple. Both 0 without a picture.
struct Shares {
    double picture = 0.0;
    double pictureOrBlack = 0.0;
};
inline Shares BackgroundShown(const CUILayoutPanel& panel, const testhooks::Frame& frame, const Picture* pPicture)
{
    if (pPicture == nullptr)
        return Shares{};
    std::vector<RECT> controls;
    for (POSITION pos = panel.m_lControls.GetHeadPosition(); pos != nullptr;) {
        const CUIControl* pControl = panel.m_lControls.GetNext(pos);
        controls.push_back(RECT{pControl->m_nX, pControl->m_nY, pControl->m_nX + pControl->GetWidth(),
                                pControl->m_nY + pControl->GetHeight()});
    }
    long shown = 0;
    long black = 0;
    long counted = 0;
    for (int32_t y = 0; y < panel.GetHeight() && y < pPicture->height; ++y)
        for (int32_t x = 0; x < panel.GetWidth() && x < pPicture->width; ++x) {
            bool inControl = false;
            for (const RECT& r : controls)
                inControl = inControl || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            const int32_t sx = panel.m_nX + x, sy = panel.m_nY + y;
            if (inControl || sx < 0 || sy < 0 || sx >= frame.width || sy >= frame.height)
                continue;
            ++counted;
            const uint32_t pixel = frame.pixels[size_t(sy) * size_t(frame.width) + size_t(sx)] & 0xFFFFFF;
            const uint32_t colour = pPicture->colours[size_t(y) * size_t(pPicture->width) + size_t(x)];
            if (pixel == colour)
                ++shown;
            else if (pixel == 0)
                ++black;
        }
    if (counted == 0)
        return Shares{};
    return Shares{double(shown) / double(counted), double(shown + black) / double(counted)};
}

} // namespace panelshown
