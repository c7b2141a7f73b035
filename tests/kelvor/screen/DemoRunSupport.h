// What the headless runs of the demo's screens share: the loose resources
// and the talk table read from the run's folder, and (kelvor/DemoRunHooks.h)
// frame waits answered at once and a drive that never runs out of room.
#pragma once

#include "kelvor/DemoRunHooks.h"

#include "app/CKelvorDravek.h"
#include "resource/DkDimm.h"
#include "resource/DkTlkTbl.h"
#include "menuscreens/VtxScreenStart.h"

#include "backend/TestHooks.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace demorun {

// The key table written into the folder and read with its override files,
// and the texts as the talk table "dialog.tlk".
inline void LoadResources(const fixtures::TempFolder& dir, const fixtures::KeyFileWriter& key, CKelvorDravek& app,
                          const std::map<uint32_t, std::string>& texts)
{
    ASSERT_TRUE(key.WriteTo(dir / "Dravek.key"));
    ASSERT_TRUE(app.m_dimm.AddIndexedFolder(".\\override\\", FALSE));
    ASSERT_TRUE(app.m_dimm.LoadKeyTable(".\\Dravek.key"));
    app.m_dimm.SetMemoryBudget(100000000);

    fixtures::TalkTableWriter tlk;
    tlk.AddTexts(texts);
    ASSERT_TRUE(tlk.WriteTo(dir / "dialog.tlk"));
    ASSERT_TRUE(app.m_cTlkTable.AddFile(".\\dialog.tlk", 0, MaleTalkGender, TRUE));
}

} // namespace demorun
