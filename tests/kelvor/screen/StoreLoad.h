// Gives a test's store screen what opening a store reads: the store
// resources it names (each a store that sells and buys, type 0) and the
// layout "GUISTORE" with the cells it names, written into the override
// folder of the test's folder (the current folder), where the resource
// manager finds them; the screen's game start then loads the layout. Rigs
// that index the override folder themselves (InstallFiles, worldlayout::Load)
// call it after that. A test whose talk table stops short of the store's
// texts installs them with InstallTexts first.
#pragma once

#include "app/CKelvorDravek.h"
#include "resource/DkDimm.h"
#include "gamescreens/VtxScreenStore.h"
#include "ui/DkUI.h"

#include "fixtures/KeyFileWriter.h"
#include "fixtures/StoreLayoutWriter.h"
#include "fixtures/StoreWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>

namespace storeload {

// A plain store: it sells and buys, so buying and selling is its first
// function.
inline fixtures::StoreWriter PlainStore()
{
    fixtures::StoreWriter store;
    store.storeType = 0;
    store.flags = 0x3;
    return store;
}

// The talk table "store.tlk" in place of the test's: the store's texts and
// the test's own it keeps.
inline void InstallTexts(CKelvorDravek& app, const fixtures::TempFolder& dir,
                         const std::map<uint32_t, std::string>& kept = {})
{
    std::map<uint32_t, std::string> texts = fixtures::StoreTexts();
    for (const auto& [ref, text] : kept)
        texts[ref] = text;
    fixtures::TalkTableWriter tlk;
    tlk.AddTexts(texts);
    ASSERT_TRUE(tlk.WriteTo(dir / "store.tlk"));
    ASSERT_TRUE(app.m_cTlkTable.AddFile(CString((dir / "store.tlk").c_str()), 0, MaleTalkGender, TRUE));
}

inline void Load(CKelvorDravek& app, CVtxScreenStore& screen, const fixtures::TempFolder& dir,
                 std::initializer_list<const char*> stores)
{
    for (const char* szStore : stores)
        dir.WriteFile(std::string("override/") + szStore + ".STO", PlainStore().Bytes());
    dir.WriteFile("override/GUISTORE.chu", fixtures::StoreLayoutBytes());
    for (const auto& [name, bytes] : fixtures::StoreLayoutCells())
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
    screen.OnGameStart();
    ASSERT_TRUE(screen.m_manager.m_bLoaded);
}

// The open store's rows and items go while the game is there, and the
// panels before the resource manager that holds their cells.
inline void Unload(CVtxScreenStore& screen)
{
    if (screen.m_pStore != nullptr)
        screen.ReleaseStore();
    screen.m_manager.Uninit();
}

} // namespace storeload
