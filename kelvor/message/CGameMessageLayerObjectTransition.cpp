// Object transitions of the party ("b"): the party moves through a travel
// region on the host, which saves first and orders every client to follow.
#include "message/CGameMessageLayer.h"

#include "message/CGameMessageLayerSession.h"

#include <algorithm>
#include <vector>

namespace {

BOOL PutNetworkPair(int32_t nObjectId, BYTE* p)
{
    uint32_t nOwner = 0;
    uint32_t nRemoteId = 0;
    if (!layer::GetNetworkPair(nObjectId, nOwner, nRemoteId))
        return FALSE;
    layer::PutU32(p, nOwner);
    layer::PutU32(p + 4, nRemoteId);
    return TRUE;
}

// The object record: both pairs, then the counted name.
BOOL BuildObjectRecord(int32_t nFirstId, int32_t nSecondId, const CString& sName, std::vector<BYTE>& record)
{
    const int nLength = std::min(sName.GetLength(), 255);
    record.assign(17 + static_cast<size_t>(nLength), 0);
    if (!PutNetworkPair(nFirstId, &record[0]) || !PutNetworkPair(nSecondId, &record[8]))
        return FALSE;
    record[16] = static_cast<BYTE>(nLength);
    std::copy(static_cast<LPCSTR>(sName), static_cast<LPCSTR>(sName) + nLength, record.begin() + 17);
    return TRUE;
}

} // namespace

BOOL CGameMessageLayer::SendObjectTransition(int32_t nFirstId, int32_t nSecondId, const CString& sName)
{
    std::vector<BYTE> record;
    if (!BuildObjectRecord(nFirstId, nSecondId, sName, record)) {
        m_bObjectTransitionPending = 0;
        return FALSE;
    }
    return SendToAll(layer::kObjectTransition, layer::kObjectTransitionOrder, record.data(),
                     static_cast<DWORD>(record.size()));
}
