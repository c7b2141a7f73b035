#include "message/CMessage.h"

CMessageQueue::~CMessageQueue()
{
    RemoveAll();
}

int16_t CMessageQueue::Queue(CMessage* message)
{
    if (m_bRunAtOnce) {
        message->Run();
        delete message;
    } else {
        m_list.AddTail(message);
    }
    return 0;
}

void CMessageQueue::RunMessages()
{
    // A message queued by a run is appended and runs in this same pass.
    while (!m_list.IsEmpty()) {
        CMessage* message = m_list.RemoveHead();
        message->Run();
        delete message;
    }
}

void CMessageQueue::RemoveAll()
{
    while (!m_list.IsEmpty())
        delete m_list.RemoveHead();
}

void CMessageQueue::UpdateSession()
{
    // Stands in until the session service comes: only counts its calls.
    ++m_nServiceCount;
}

BOOL CMessageQueue::IsPersistentMessage(const BYTE* /*data*/, DWORD /*size*/)
{
    // Stands in until the message classes come: no letter is kept yet.
    return FALSE;
}
