// Creation of the DirectPlay objects: there is no session layer, so both
// creations fail and hand out nothing.
#include "dplay/DPlay.h"

HRESULT DirectPlayCreate(LPGUID, LPDIRECTPLAY* object, IUnknown*)
{
    if (object == nullptr)
        return DPERR_INVALIDPARAMS;
    *object = nullptr;
    return DPERR_UNAVAILABLE;
}

HRESULT DirectPlayLobbyCreateA(LPGUID, LPDIRECTPLAYLOBBYA* object, IUnknown*, LPVOID, DWORD)
{
    if (object == nullptr)
        return DPERR_INVALIDPARAMS;
    *object = nullptr;
    return DPERR_UNAVAILABLE;
}
