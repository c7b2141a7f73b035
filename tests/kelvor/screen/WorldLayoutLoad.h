// Gives a rig's world screen the layout "GUIWORLD" the way a game start
// does: the layout and the cells it names are written into the override
// folder of the test's folder (the current folder), the resource manager
// finds them there, and the screen's game start loads the layout with its
// pop-ups closed. Rigs that call InstallFiles of their own call it before
// this (the override folder is indexed once).
#pragma once

#include "app/CKelvorDravek.h"
#include "resource/DkDimm.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUI.h"

#include "fixtures/KeyFileWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/WorldLayoutWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace worldlayout {

inline void Load(CKelvorDravek& app, CZvVtxScreenWorld& world, const fixtures::TempFolder& dir,
                 const fixtures::WorldLayoutOptions& options = {})
{
    dir.WriteFile("override/GUIWORLD.chu", fixtures::WorldLayoutBytes(options));
    for (const auto& [name, bytes] : fixtures::WorldLayoutCells())
        dir.WriteFile("override/" + name + ".BAM", bytes);
    CDimm& dimm = app.m_dimm;
    const CString folder(".\\override\\");
    if (!dimm.m_keyTable.IsLoaded()) {
        dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                        .AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0))
                                        .Bytes());
        ASSERT_TRUE(dimm.AddIndexedFolder(folder, FALSE));
        ASSERT_TRUE(dimm.LoadKeyTable(".\\Dravek.key"));
        dimm.SetMemoryBudget(100000000);
    } else if (dimm.GetIndexedFolderIndex(folder) == CDimm::NoFolder) {
        ASSERT_TRUE(dimm.AddIndexedFolder(folder, TRUE));
    } else {
        ASSERT_TRUE(dimm.m_keyTable.Reload());
    }
    world.OnGameStart();
    ASSERT_TRUE(world.m_manager.m_bLoaded);
}

// The application's own world screen.
inline void Load(CKelvorDravek& app, const fixtures::TempFolder& dir, const fixtures::WorldLayoutOptions& options = {})
{
    ASSERT_NE(app.m_pScreenWorld, nullptr);
    Load(app, *app.m_pScreenWorld, dir, options);
}

// The party selection of a network session is panel 16, on which the
// control factory builds nothing of the layout's: a session rig gives it the
// controls of panel 24 (the seven portraits, Done and Remove) through the
// world screen's own creators.
inline void FillSessionPartySelect(CZvVtxScreenWorld& world)
{
    CUILayoutPanel* pPanel = world.m_manager.GetPanel(CZvVtxScreenWorld::PanelPartySelectSession);
    ASSERT_NE(pPanel, nullptr);
    using Creator = CUIControl* (*)(CUILayoutPanel*, const uint8_t*, uint32_t);
    const auto add = [pPanel](Creator create, uint32_t nId) {
        if (pPanel->GetControl(nId) != nullptr)
            return;
        const std::string record = fixtures::PushButtonRecord(nId, 0, 0, 100, 30).Bytes();
        CUIControl* pControl = create(pPanel, reinterpret_cast<const uint8_t*>(record.data()),
                                      static_cast<uint32_t>(record.size()));
        ASSERT_NE(pControl, nullptr);
        pPanel->AppendControl(pControl);
    };
    for (uint32_t i = 0; i < fixtures::kPartySelectPortraits; ++i)
        add(&CreateUIControlButtonWorldPartyPortrait, i);
    add(&CreateUIControlButtonWorldPartyDone, fixtures::kPartySelectDone);
    add(&CreateUIControlButtonWorldPartyRemove, fixtures::kPartySelectRemove);
}

// The panels go before the resource manager that holds their cells.
inline void Unload(CZvVtxScreenWorld& world)
{
    world.m_manager.Uninit();
    world.m_messageText = nullptr;
}

} // namespace worldlayout
