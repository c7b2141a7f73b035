// What the headless runs of the demo's screens share: the loose resources
// and the talk table read from the run's folder, frame waits answered at
// once, and a drive that never runs out of room.
#pragma once

#include "app/CKelvorDravek.h"
#include "resource/DkDimm.h"
#include "resource/DkTlkTbl.h"
#include "screen/VtxScreenStart.h"

#include "backend/TestHooks.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace demorun {

// Plenty of room on the drive, for the start menu's disc check and the disc
// cache's.
inline BOOL RoomyDrive(LPCSTR, LPDWORD pSectorsPerCluster, LPDWORD pBytesPerSector, LPDWORD pFreeClusters,
                       LPDWORD pClusters)
{
    *pSectorsPerCluster = 8;
    *pBytesPerSector = 512;
    *pFreeClusters = 0x01000000;
    *pClusters = 0x01000000;
    return TRUE;
}

// The start menu's disc check and the disc cache both see the roomy drive.
inline void UseRoomyDrive(CKelvorDravek& app)
{
    app.m_pScreenStart->m_pfnFreeSpace = &RoomyDrive;
    app.m_dimm.m_discCache.m_pfnFreeSpace = &RoomyDrive;
}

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

// A wait for a drawn frame ends at once, as if the frame had been drawn.
// The application outlives the hook: the fixture's tear-down clears it.
inline void AnswerFrameWaits(CKelvorDravek* pApp)
{
    testhooks::SetSleepHook([pApp](DWORD) {
        pApp->m_frameDue.store(0);
        pApp->m_inDraw.store(0);
    });
}

} // namespace demorun
