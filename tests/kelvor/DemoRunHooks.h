// The hooks every headless run of the demo sets on the application, without
// any test framework (the play-through benchmark uses them too): a drive
// that never runs out of room, and frame waits answered at once.
#pragma once

#include "app/CKelvorDravek.h"
#include "resource/DkDimm.h"
#include "menuscreens/VtxScreenStart.h"

#include "backend/TestHooks.h"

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
