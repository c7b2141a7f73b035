#include "area/CPathSearch.h"

#include "frame/Dravek.h"
#include "game/CVtxGame.h"

// The path-search thread: registers with the frame, then waits on the game
// state's search semaphore. One release per submitted request; the quit
// member with one release ends it, and it closes the semaphore and zeroes
// the member on its way out. Serving the requests comes with the path
// search's own work; until then a release with the quit member clear has
// nothing to take.
DWORD PathSearchThreadProc(LPVOID pParameter)
{
    CVtxGame* pGame = static_cast<CVtxGame*>(pParameter);
    if (g_pDravek != nullptr)
        g_pDravek->RegisterThread();
    for (;;) {
        WaitForSingleObject(pGame->pathSearchSemaphore.load(), INFINITE);
        if (pGame->pathThreadStop.load() != 0)
            break;
    }
    HANDLE hSemaphore = pGame->pathSearchSemaphore.exchange(nullptr);
    if (hSemaphore != nullptr)
        CloseHandle(hSemaphore);
    return 0;
}
