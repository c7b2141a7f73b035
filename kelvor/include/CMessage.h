// The queue of game-state messages. No message kind exists yet, so the queue
// is always empty; its run and service calls are the points where the frame's
// tick drives it.
#pragma once

#include "mfc/Afx.h"

#include <cstdint>

class CMessageQueue {
public:
    CMessageQueue();
    ~CMessageQueue();
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    // Runs and deletes every queued message in order (timer thread).
    void RunMessages();
    // The per-tick network-session service; there is never a session.
    void ServiceSession();
    // Answers 1 and takes the data when it is one of the queue's message
    // kinds (0xFF, 'C', a kind letter); no kind is known yet, so 0.
    int32_t AcceptNetworkData(const uint8_t* pData, uint32_t nSize);

    int32_t m_nRunCount = 0;       // ticks in which RunMessages ran
    int32_t m_nServiceCount = 0;   // ticks in which ServiceSession ran
};
