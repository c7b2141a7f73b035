// Creation of the DirectPlay objects. There is no session layer: both
// creations fail and hand out nothing, unless a test has plugged in a factory
// of its own (a loopback).
#include "dplay/DPlay.h"

#include "backend/TestHooks.h"

#include <atomic>

namespace {

std::atomic<testhooks::DirectPlayFactory*> g_factory{nullptr};

} // namespace

namespace testhooks {

void SetDirectPlayFactory(DirectPlayFactory* factory)
{
    g_factory.store(factory);
}

} // namespace testhooks

HRESULT DirectPlayCreate(LPGUID, LPDIRECTPLAY* object, IUnknown*)
{
    if (object == nullptr)
        return DPERR_INVALIDPARAMS;
    *object = nullptr;
    if (testhooks::DirectPlayFactory* factory = g_factory.load())
        return factory->CreateSession(object);
    return DPERR_UNAVAILABLE;
}

HRESULT DirectPlayLobbyCreateA(LPGUID, LPDIRECTPLAYLOBBYA* object, IUnknown*, LPVOID, DWORD)
{
    if (object == nullptr)
        return DPERR_INVALIDPARAMS;
    *object = nullptr;
    if (testhooks::DirectPlayFactory* factory = g_factory.load())
        return factory->CreateLobby(object);
    return DPERR_UNAVAILABLE;
}
