// Set-up shared by the interface tests: a display mode over a table of
// surfaces, a windowed application at 16 bits, loose resources found through
// a key file, DirectDraw and the current screen. Helpers that check use
// gtest's fatal assertions: call them inside ASSERT_NO_FATAL_FAILURE.
#pragma once

#include "app/CKelvorDravek.h"
#include "ui/DkUI.h"
#include "video/DkVideo.h"

#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

// A display mode over N surfaces that the test fills in. With FxIndex at 0
// or more, that surface is the keyed scratch surface the cell renderer draws
// through.
template <int N, int FxIndex = -1>
class TableMode : public CDisplayMode {
public:
    TableMode()
    {
        m_surfaces = m_table;
        m_surfaceCount = N;
    }
    ~TableMode() override
    {
        m_surfaces = nullptr;
        m_surfaceCount = 0;
    }
    BOOL GetFXSurfaceIndex(int& nIndex) override
    {
        if constexpr (FxIndex < 0) {
            return CDisplayMode::GetFXSurfaceIndex(nIndex);
        } else {
            nIndex = FxIndex;
            return TRUE;
        }
    }
    LPDIRECTDRAWSURFACE m_table[N] = {};
};

// Writes a windowed Vesharn.ini into the folder, then makes the application
// at 16 bits.
inline void StartApp(const fixtures::TempFolder& dir, std::unique_ptr<CKelvorDravek>& app)
{
    fixtures::IniWriter ini;
    ini.Section("Program Options").Set("Full Screen", 0);
    ASSERT_TRUE(ini.WriteTo(dir / "Vesharn.ini"));
    app = std::make_unique<CKelvorDravek>();
    app->m_display.SetBitDepth(16, FALSE);
}

// A resource as a loose file under override/.
struct LooseResource {
    const char* name;
    uint16_t type;
    std::string file;   // under override/
    std::string bytes;
};

// Writes the files, a key file naming them and loads it into the
// application's resource manager with a large memory budget.
inline void LoadLooseResources(const fixtures::TempFolder& dir, CKelvorDravek& app,
                               const std::vector<LooseResource>& resources)
{
    fixtures::KeyFileWriter key;
    for (const LooseResource& r : resources) {
        key.AddResource(r.name, r.type, fixtures::KeyFileWriter::FolderLocator(0));
        dir.WriteFile("override/" + r.file, r.bytes);
    }
    dir.WriteFile("Dravek.key", key.Bytes());
    ASSERT_TRUE(app.m_dimm.AddIndexedFolder(".\\override\\", FALSE));
    ASSERT_TRUE(app.m_dimm.LoadKeyTable(".\\Dravek.key"));
    app.m_dimm.SetMemoryBudget(100000000);
}

// DirectDraw at the normal cooperative level.
inline void OpenDirectDraw(IDirectDraw*& dd)
{
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
}

// Releases the surfaces that were made, then DirectDraw.
inline void ReleaseDirectDraw(IDirectDraw* dd, std::initializer_list<IDirectDrawSurface*> surfaces)
{
    for (IDirectDrawSurface* s : surfaces)
        if (s != nullptr)
            s->Release();
    if (dd != nullptr)
        dd->Release();
}

// A new screen over the mode, made the application's current screen.
template <class Screen>
void ShowScreen(CKelvorDravek& app, CDisplayMode& mode, std::unique_ptr<Screen>& screen)
{
    screen = std::make_unique<Screen>();
    screen->m_videoMode = &mode;
    app.m_pCurrentScreen.store(screen.get());
}

} // namespace uitest
