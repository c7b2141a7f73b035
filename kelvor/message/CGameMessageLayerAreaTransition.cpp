// Area transitions of the party ("a"): the host decides and moves the party
// into another area; every client follows the host's order.
#include "message/CGameMessageLayer.h"

#include "message/CGameMessageLayerSession.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

void PutName(std::vector<BYTE>& record, const CString& sName)
{
    const int nLength = std::min(sName.GetLength(), 255);
    record.push_back(static_cast<BYTE>(nLength));
    record.insert(record.end(), static_cast<LPCSTR>(sName), static_cast<LPCSTR>(sName) + nLength);
}

// The transition record: the pair, the point, the facing, then the second
// name before the area name.
BOOL BuildTransitionRecord(int32_t nObjectId, int32_t nX, int32_t nY, int16_t nFacing, const CString& sAreaName,
                           const CString& sSecondName, std::vector<BYTE>& record)
{
    uint32_t nOwner = 0;
    uint32_t nRemoteId = 0;
    if (!layer::GetNetworkPair(nObjectId, nOwner, nRemoteId))
        return FALSE;
    record.assign(18, 0);
    layer::PutU32(&record[0], nOwner);
    layer::PutU32(&record[4], nRemoteId);
    layer::PutU32(&record[8], static_cast<uint32_t>(nX));
    layer::PutU32(&record[12], static_cast<uint32_t>(nY));
    layer::PutU16(&record[16], static_cast<uint16_t>(nFacing));
    PutName(record, sSecondName);
    PutName(record, sAreaName);
    return TRUE;
}

} // namespace

BOOL CGameMessageLayer::SendAreaTransition(int32_t nObjectId, int32_t nX, int32_t nY, int16_t nFacing,
                                           const CString& sAreaName, const CString& sSecondName)
{
    std::vector<BYTE> record;
    if (!BuildTransitionRecord(nObjectId, nX, nY, nFacing, sAreaName, sSecondName, record))
        return FALSE;
    return SendToAll(layer::kAreaTransition, layer::kAreaTransitionOrder, record.data(),
                     static_cast<DWORD>(record.size()));
}
