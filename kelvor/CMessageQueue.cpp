/*
 * Counts the calls that run messages and service the session; network data is ignored and answered
 * with 0.
 */
#include "CMessage.h"

CMessageQueue::CMessageQueue() = default;

CMessageQueue::~CMessageQueue() = default;

void CMessageQueue::RunMessages()
{
    ++m_nRunCount;
}

void CMessageQueue::ServiceSession()
{
    ++m_nServiceCount;
}

int32_t CMessageQueue::AcceptNetworkData(const uint8_t* /*pData*/, uint32_t /*nSize*/)
{
    return 0;
}
