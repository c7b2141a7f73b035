// What several benchmarks share: a base display mode with off-screen surfaces
// instead of a window, and a frame for the resource manager that starts no
// threads.
#pragma once

#include "video/DkVidImage.h"
#include "video/DkVideo.h"
#include "frame/Dravek.h"
#include "dravek/TestDisplayMode.h"

#include <string>
#include <vector>

namespace benchsupport {

// A display mode with a screen-sized back buffer (0), a 64 x 64 tile surface
// (1, only when asked for) and a colour-keyed 160 x 160 scratch surface (2,
// the FX surface of the mosaic renderer).
class BenchMode : public dravektest::TestDisplayMode {
public:
    BenchMode(int depth, bool withTileSurface) : TestDisplayMode(depth)
    {
        if (DirectDrawCreate(nullptr, &m_dd, nullptr) != DD_OK)
            return;
        m_table[0] = Make(depth, ScreenWidth, ScreenHeight);
        if (withTileSurface)
            m_table[1] = Make(depth, 64, 64);
        m_table[2] = Make(depth, 160, 160);
        if (m_table[2] != nullptr) {
            DDCOLORKEY key{m_greenMask, m_greenMask};
            m_table[2]->SetColorKey(DDCKEY_SRCBLT, &key);
        }
        m_surfaceCount = 3;
        m_surfaces = m_table;
        m_ok = m_table[0] != nullptr && (!withTileSurface || m_table[1] != nullptr) && m_table[2] != nullptr;
    }
    ~BenchMode() override
    {
        m_surfaces = nullptr;
        m_surfaceCount = 0;
        for (LPDIRECTDRAWSURFACE s : m_table)
            if (s != nullptr)
                s->Release();
        if (m_dd != nullptr)
            m_dd->Release();
    }
    BOOL GetFXSurfaceIndex(int& nIndex) override
    {
        nIndex = 2;
        return m_table[2] != nullptr;
    }

    LPDIRECTDRAWSURFACE m_table[3] = {};
    bool m_ok = false;

private:
    LPDIRECTDRAWSURFACE Make(int depth, int width, int height)
    {
        DDSURFACEDESC desc = dravektest::OffscreenSurfaceDesc(dravektest::RgbFormat(depth), width, height);
        LPDIRECTDRAWSURFACE s = nullptr;
        return m_dd->CreateSurface(&desc, &s, nullptr) == DD_OK ? s : nullptr;
    }

    LPDIRECTDRAW m_dd = nullptr;
};

// A frame for the resource manager; no threads are started.
class BenchFrame : public CDravek {
public:
    BenchFrame() { g_pDravek = this; }
    ~BenchFrame() override { g_pDravek = nullptr; }
    void NetworkThreadMain() override {}
    void ResourceThreadMain() override {}
};

// A cell image on a parsed cell animation in a display mode of the depth,
// without a resource manager: the bytes are the resource's data. Cache
// points the image at frame 0.
class CellScene {
public:
    CellScene(int depth, const std::string& bytes)
    {
        m_display.SetBitDepth(depth, FALSE);
        m_mode.ReadPixelFormat(dravektest::RgbFormat(depth));
        m_mode.m_pDisplay = &m_display;
        m_display.SetCurrentDisplayMode(&m_mode);
        m_bytes.assign(bytes.begin(), bytes.end());
        m_res.m_pData = m_bytes.data();
        m_res.m_size = static_cast<uint32_t>(m_bytes.size());
        m_res.Parse();
        m_image.SetResourceObject(&m_res);
        m_image.m_pDisplay = &m_display;
    }
    ~CellScene()
    {
        m_image.m_pFrameEntry = nullptr;
        m_image.SetResourceObject(nullptr);
        m_res.m_pData = nullptr;
        m_res.m_size = 0;
        m_display.SetCurrentDisplayMode(nullptr);
    }
    CellScene(const CellScene&) = delete;
    CellScene& operator=(const CellScene&) = delete;

    void Cache() { m_image.m_pFrameEntry = m_res.GetFrameEntry(0); }

private:
    CDisplay m_display;
    CDisplayMode m_mode;
    std::vector<BYTE> m_bytes;
    CBamResource m_res;

public:
    CCellImage m_image;
};

} // namespace benchsupport
