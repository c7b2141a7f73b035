// Movies ("M"): a movie plays on every machine of a network game at once. The
// world screen's PlayMovie is the entry: a client asks the host instead of
// playing; the host plays the movie as a sequence for every machine, or keeps
// it for later while play is not free; a client plays the host's movie
// through the same entry, marked as coming from the host.
#include "message/CGameMessageLayer.h"

#include "app/CKelvorDravek.h"
#include "area/Vantorix.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"

namespace {

// A name longer than a resource name keeps its first eight characters.
BOOL ReadMovieName(const BYTE* pMessage, DWORD nSize, CResourceName& cName)
{
    CMessageReader reader(pMessage, nSize);
    CString sName;
    if (!layer::ReadCountedName(reader, sName))
        return FALSE;
    cName = CResourceName(sName);
    return TRUE;
}

// Every machine plays the time-of-day movies itself; an empty one is no
// movie.
BOOL IsTimeOfDayMovie(const CResourceName& cName)
{
    return (!CVantorix::s_nightFallMovie.IsEmpty() && cName == CVantorix::s_nightFallMovie) ||
           (!CVantorix::s_dayBreakMovie.IsEmpty() && cName == CVantorix::s_dayBreakMovie);
}

} // namespace

BOOL CGameMessageLayer::IsSequenceRunning()
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    return pWorld != nullptr && pWorld->m_resting != 0;
}

BOOL CGameMessageLayer::RequestMovie(const CResourceName& cName)
{
    CMessageWriter payload;
    payload.WriteResourceName(cName);
    return SendClientRequest(layer::kMovie, layer::kMovieRequest, payload.m_bytes.data(),
                             static_cast<DWORD>(payload.m_bytes.size()));
}

BOOL CGameMessageLayer::OnMovieRequest(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    CResourceName cName;
    if (!ReadMovieName(pMessage, nSize, cName))
        return FALSE;
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (IsTimeOfDayMovie(cName) || pWorld == nullptr)
        return TRUE;
    if (IsFreeOfSequence())
        pWorld->PlayMovieForAll(cName);
    else
        pWorld->SetPendingMovie(cName);
    return TRUE;
}

BOOL CGameMessageLayer::SendMovie(const CResourceName& cName)
{
    CMessageWriter payload;
    payload.WriteResourceName(cName);
    return SendHostOrder(layer::kMovie, layer::kMovieOrder, payload.m_bytes.data(),
                         static_cast<DWORD>(payload.m_bytes.size()));
}

BOOL CGameMessageLayer::OnMovie(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!IsOrderFromHost(nSlot))
        return FALSE;
    CResourceName cName;
    if (!ReadMovieName(pMessage, nSize, cName))
        return FALSE;
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->PlayMovie(cName, TRUE, 1, 0);
    return TRUE;
}
