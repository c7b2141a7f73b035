// The sliding window: a selective-repeat protocol with 16-bit sequence
// numbers, 32 frames in flight each way, piggybacked acknowledgements,
// negative acknowledgements, a retransmission timer per frame, an idle
// keep-alive and a silence time-out.
//
// Frame header (big-endian): kind (1 byte), sequence number (2), the
// acknowledgement frameExpected - 1 (2). Everything here runs under the
// transport's queue lock; FrameSend takes the session lock inside it.
#include "network/DkNetwork.h"

#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// One byte of kind, two of sequence number and two of acknowledgement. ACK and NAK frames consist
// of nothing else; in a data frame these bytes overlay the start of the piece header, ahead of the
// signature at offset 6.
constexpr DWORD kFrameHeader = 5;

// Reads a "JM" block's stated data length.
DWORD StatedLength(const BYTE* pBlock)
{
    // Reads bytes 10 and 11, so callers first make sure that a whole 12-byte header is there.
    return platform::ReadBE16(pBlock + 10);
}

BOOL IsJm(const BYTE* pFrame, DWORD dwSize)
{
    // The size test comes first, so the signature bytes are read only when they exist.
    return dwSize >= CNetwork::PIECE_HEADER_JM && pFrame[6] == 'J' && pFrame[7] == 'M';
}

} // namespace

// A new window is inactive until Init. Deadlines of 0xFFFFFFFF mean never, as no tick count is
// greater.
CNetworkWindow::CNetworkWindow()
    : m_pNetwork(nullptr), active(0), playerNumber(0), ackExpected(0), nextFrameToSend(0), frameExpected(0),
      tooFar(WINDOW_SIZE), nBuffered(0), noNak(1), timeout(WINDOW_TIMEOUT), ackDeadline(0), ackTimerRunning(0),
      activity(0), nextDue(0xFFFFFFFFu), silenceDeadline(0xFFFFFFFFu), idleDeadline(0xFFFFFFFFu)
{
    for (int i = 0; i < WINDOW_SIZE; ++i) {
        timerRunning[i] = 0;
        timerDeadline[i] = 0;
        arrived[i] = 0;
    }
}

CNetworkWindow::~CNetworkWindow()
{
    active = 0;
    for (int i = 0; i < WINDOW_SIZE; ++i) {
        // No frame is freed twice: a delivered frame moves to receivedList and its inBuffer slot
        // is blanked in the same step.
        delete[] outBuffer[i].frame;
        delete[] inBuffer[i].frame;
    }
    FreeList(receivedList);
    FreeList(outgoingList);
}

void CNetworkWindow::FreeList(std::list<CNetworkRecord>& list)
{
    for (CNetworkRecord& record : list)
        delete[] record.frame;
    list.clear();
}

DWORD CNetworkWindow::TimerDeadline(DWORD dwNow, DWORD dwDelay)
{
    const uint64_t due = static_cast<uint64_t>(dwNow) + dwDelay;
    // A deadline near the end of the tick counter becomes 0, which counts as already due, so the
    // timer fires early and not far too late. At tick 0xFFFFFB00 a delay of 1000 gives 0xFFFFFEE8,
    // which is over the limit, so 0 is returned.
    return due > 0xFFFFFBFFu ? 0 : static_cast<DWORD>(due);
}

DWORD CNetworkWindow::WatchDeadline(DWORD dwNow, DWORD dwDelay)
{
    const uint64_t due = static_cast<uint64_t>(dwNow) + dwDelay;
    // Saturates where TimerDeadline goes to 0: an early retransmission does little harm, but an
    // early silence deadline would drop a live player. The capped value never passes in the strict
    // comparisons.
    return due > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(due);
}

BOOL CNetworkWindow::Between(WORD a, WORD b, WORD c)
{
    // Tests whether b lies in the circular range from a up to but not including c. With a = 65530
    // and c = 26, b = 2 is inside by the third term and b = 30 is outside. When a equals c the
    // range is empty.
    return (a <= b && b < c) || (c < a && a <= b) || (b < c && c < a);
}

// The window's player by its slot's id, visible or not: frames of a window
// reach only that player, also before the player is published.
DWORD CNetworkWindow::GetPeerId() const
{
    if (m_pNetwork == nullptr || playerNumber >= CNetwork::MAX_PLAYERS)
        return 0;
    return m_pNetwork->GetRawPlayerId(playerNumber);
}

BOOL CNetworkWindow::IsLocalPeer() const
{
    const DWORD dwPeer = GetPeerId();
    // The test for 0 keeps an empty slot from matching a local id that is not set yet.
    return dwPeer != 0 && m_pNetwork != nullptr && dwPeer == m_pNetwork->localPlayerId.load();
}

// Overwrites the buffer records without freeing their frames, so Init calls Clear first when the
// window is active.
void CNetworkWindow::ResetCounters()
{
    ackExpected = 0;
    nextFrameToSend = 0;
    frameExpected = 0;
    nBuffered = 0;
    tooFar = WINDOW_SIZE;
    noNak = 1;
    timeout = WINDOW_TIMEOUT;
    ackTimerRunning = 0;
    ackDeadline = 0;
    activity = 0;
    nextDue = 0xFFFFFFFFu;
    const DWORD dwNow = GetTickCount();
    // Both watches start now, so a new player gets the full silence time before its first frame
    // must arrive.
    silenceDeadline = WatchDeadline(dwNow, SILENCE_TIMEOUT);
    idleDeadline = WatchDeadline(dwNow, IDLE_INTERVAL);
    for (int i = 0; i < WINDOW_SIZE; ++i) {
        outBuffer[i] = CNetworkRecord{};
        inBuffer[i] = CNetworkRecord{};
        timerRunning[i] = 0;
        timerDeadline[i] = 0;
        arrived[i] = 0;
    }
}

void CNetworkWindow::Init(int nPlayerNumber)
{
    // The lock is held through a pointer because a window without a transport has none to take.
    // Clear takes the same lock again, so the queue lock must allow nested holds by one thread.
    std::unique_ptr<CNetworkLockHold> hold;
    if (m_pNetwork != nullptr)
        hold = std::make_unique<CNetworkLockHold>(&m_pNetwork->queueLock);
    if (active)
        Clear();
    playerNumber = static_cast<BYTE>(nPlayerNumber);
    ResetCounters();
    active = 1;
}

// Frees every frame the window owns and leaves it inactive. The sequence counters keep their
// values; only Init sets them back to 0.
void CNetworkWindow::Clear()
{
    std::unique_ptr<CNetworkLockHold> hold;
    if (m_pNetwork != nullptr)
        hold = std::make_unique<CNetworkLockHold>(&m_pNetwork->queueLock);
    for (int i = 0; i < WINDOW_SIZE; ++i) {
        delete[] outBuffer[i].frame;
        outBuffer[i] = CNetworkRecord{};
        delete[] inBuffer[i].frame;
        inBuffer[i] = CNetworkRecord{};
        timerRunning[i] = 0;
        arrived[i] = 0;
    }
    nBuffered = 0;
    FreeList(receivedList);
    FreeList(outgoingList);
    active = 0;
}

// The window takes over the frame. FlushToHost passes FALSE for bTakeLock because it already holds
// the lock.
void CNetworkWindow::AddOutgoing(DWORD dwSender, DWORD dwReceiver, BYTE* pFrame, DWORD dwSize, BOOL bTakeLock)
{
    std::unique_ptr<CNetworkLockHold> hold;
    if (bTakeLock && m_pNetwork != nullptr)
        hold = std::make_unique<CNetworkLockHold>(&m_pNetwork->queueLock);
    outgoingList.push_back(CNetworkRecord{dwSender, dwReceiver, pFrame, dwSize});
}

// Cuts a packed frame into blocks of 12 + the stated length, each a record
// of its own; a trailing fragment shorter than a header or than its header
// claims is dropped.
void CNetworkWindow::UnpackInto(std::list<CNetworkRecord>& list, const CNetworkRecord& record)
{
    DWORD dwOffset = 0;
    // dwOffset never passes the size, so the unsigned difference cannot wrap. In a record of 70
    // bytes whose blocks state 20 and 18, the cuts are 32 and 30 bytes, and the last 8 are too
    // short for a header.
    while (record.size - dwOffset >= static_cast<DWORD>(CNetwork::PIECE_HEADER_JM)) {
        const BYTE* pBlock = record.frame + dwOffset;
        const DWORD dwBlock = CNetwork::PIECE_HEADER_JM + StatedLength(pBlock);
        if (dwBlock > record.size - dwOffset)
            break;
        BYTE* pCopy = new (std::nothrow) BYTE[dwBlock];
        if (pCopy == nullptr) {
            ReportAssertionFailure(__LINE__, __FILE__, nullptr);
            break;
        }
        std::memcpy(pCopy, pBlock, dwBlock);
        list.push_back(CNetworkRecord{record.senderId, record.receiverId, pCopy, dwBlock});
        dwOffset += dwBlock;
    }
}

// Takes over the frame and expects the caller to hold the queue lock.
void CNetworkWindow::AddReceived(DWORD dwSender, DWORD dwReceiver, BYTE* pFrame, DWORD dwSize)
{
    CNetworkRecord record{dwSender, dwReceiver, pFrame, dwSize};
    // A frame longer than its first block states was packed by SendCall. It is cut into copies, so
    // the original is freed here.
    if (pFrame != nullptr && IsJm(pFrame, dwSize) && dwSize > CNetwork::PIECE_HEADER_JM + StatedLength(pFrame)) {
        UnpackInto(receivedList, record);
        delete[] pFrame;
        return;
    }
    receivedList.push_back(record);
}

void CNetworkWindow::SendCall()
{
    // Starts a new round of the activity mark, which tells ServiceTimers whether the thread should
    // run again at once.
    activity = 0;
    // With all 32 slots awaiting acknowledgement nothing more is sent. The rest waits in
    // outgoingList until ReceiveFrame frees slots.
    if (nBuffered >= WINDOW_SIZE || m_pNetwork == nullptr)
        return;
    CNetworkLockHold hold(&m_pNetwork->queueLock);
    const BOOL bLocal = IsLocalPeer();
    while (!outgoingList.empty() && nBuffered < WINDOW_SIZE) {
        CNetworkRecord record = outgoingList.front();
        outgoingList.pop_front();
        if (record.frame == nullptr || record.size == 0) {
            ReportAssertionFailure(__LINE__, __FILE__, "CNetworkWindow::SendCall: Null message being sent!");
            return;
        }
        // Traffic to the local player is delivered here and never numbered.
        if (bLocal) {
            AddReceived(record.senderId, record.receiverId, record.frame, record.size);
            continue;
        }
        ++nBuffered;
        activity = 1;
        // Sequence number 33 uses slot 1. As 65536 is a multiple of 32, the slots continue in
        // order when the number wraps.
        CNetworkRecord& slot = outBuffer[nextFrameToSend % WINDOW_SIZE];
        slot = record;
        // Small one-piece messages to the same player share one frame.
        if (IsJm(slot.frame, slot.size) && GetPieceCount(slot) == 1 && slot.size > CNetwork::PIECE_HEADER_JM &&
            slot.size < CNetwork::MAX_PIECE_DATA) {
            while (!outgoingList.empty()) {
                const CNetworkRecord& next = outgoingList.front();
                // Keeps the joined size below MAX_PIECE_DATA, so the subtraction stays positive as
                // the frame grows. The first message that does not fit ends the packing, which
                // preserves the order.
                if (next.frame == nullptr || !IsJm(next.frame, next.size) || GetPieceCount(next) != 1 ||
                    next.size <= CNetwork::PIECE_HEADER_JM || next.size >= CNetwork::MAX_PIECE_DATA - slot.size)
                    break;
                BYTE* pJoined = new (std::nothrow) BYTE[slot.size + next.size];
                if (pJoined == nullptr) {
                    ReportAssertionFailure(__LINE__, __FILE__, nullptr);
                    return;
                }
                std::memcpy(pJoined, slot.frame, slot.size);
                std::memcpy(pJoined + slot.size, next.frame, next.size);
                delete[] slot.frame;
                delete[] next.frame;
                slot.frame = pJoined;
                slot.size += next.size;
                outgoingList.pop_front();
            }
        }
        // The frame stays in its slot after sending, for retransmission, until the peer
        // acknowledges it.
        FrameSend(FRAME_DATA, nextFrameToSend);
        ++nextFrameToSend;
    }
}

// Sends a stored data frame, first time or repeated, or a bare ACK or NAK. It is called with the
// queue lock already held in ReceiveFrame and ServiceTimers.
void CNetworkWindow::FrameSend(BYTE nKind, WORD nSequence)
{
    if (m_pNetwork == nullptr)
        return;
    CNetworkLockHold hold(&m_pNetwork->queueLock);
    BYTE header[kFrameHeader];
    BYTE* pFrame;
    DWORD dwSize;
    if (nKind == FRAME_DATA) {
        pFrame = outBuffer[nSequence % WINDOW_SIZE].frame;
        dwSize = outBuffer[nSequence % WINDOW_SIZE].size;
        if (pFrame == nullptr || dwSize < kFrameHeader) {
            ReportAssertionFailure(__LINE__, __FILE__, "FrameSend:: Null Message!\n");
            return;
        }
    } else {
        pFrame = header;
        dwSize = kFrameHeader;
    }
    pFrame[0] = nKind;
    platform::WriteBE16(pFrame + 1, nSequence);
    // Written anew on every send, so a repeated frame carries the current acknowledgement. Before
    // anything has arrived it is 65535, which lies outside the peer's unacknowledged range and
    // frees nothing.
    platform::WriteBE16(pFrame + 3, static_cast<WORD>(frameExpected - 1));
    // One NAK per gap: no other goes out until a frame has been delivered in order and sets noNak
    // again.
    if (nKind == FRAME_NAK)
        noNak = 0;

    const DWORD dwTo = GetPeerId();
    const DWORD dwFrom = m_pNetwork->localPlayerId.load();
    {
        CNetworkLockHold sessionHold(&m_pNetwork->sessionLock);
        // The session object may have been released meanwhile.
        if (m_pNetwork->m_pSession != nullptr)
            m_pNetwork->m_pSession->Send(dwFrom, dwTo, 0, pFrame, dwSize);
    }
    const DWORD dwNow = GetTickCount();
    if (nKind == FRAME_DATA) {
        timerRunning[nSequence % WINDOW_SIZE] = 1;
        timerDeadline[nSequence % WINDOW_SIZE] = TimerDeadline(dwNow, timeout);
    }
    // Every frame carries the acknowledgement, so a separate ACK is no longer due and the
    // keep-alive interval starts again.
    ackTimerRunning = 0;
    idleDeadline = WatchDeadline(dwNow, IDLE_INTERVAL);
}

// Owns pFrame from the call on: it is either kept in the window or freed before returning.
void CNetworkWindow::ReceiveFrame(BYTE* pFrame, DWORD dwSize)
{
    if (m_pNetwork == nullptr) {
        delete[] pFrame;
        return;
    }
    // Datagrams are outside data: a frame too short for its header, a data
    // frame too short for a piece's signature or a "JM" frame shorter than
    // its header never enters the window.
    if (pFrame == nullptr)
        return;
    const BOOL bCarriesPiece = dwSize >= kFrameHeader && (pFrame[0] == FRAME_DATA || pFrame[0] == FRAME_UNSEQUENCED);
    if (dwSize < kFrameHeader ||
        (bCarriesPiece && (dwSize < CNetwork::PIECE_HEADER_JB ||
                           (pFrame[6] == 'J' && pFrame[7] == 'M' && dwSize < CNetwork::PIECE_HEADER_JM)))) {
        delete[] pFrame;
        return;
    }
    BOOL bKept = FALSE;
    {
        CNetworkLockHold hold(&m_pNetwork->queueLock);
        activity = 1;
        const DWORD dwPeer = GetPeerId();
        const DWORD dwLocal = m_pNetwork->localPlayerId.load();
        const BYTE nKind = pFrame[0];
        // Unsequenced frames go straight to the received list. Their header takes no part in
        // numbering or acknowledgement.
        if (nKind == FRAME_UNSEQUENCED) {
            AddReceived(dwPeer, dwLocal, pFrame, dwSize);
            bKept = TRUE;
        } else {
            const WORD s = platform::ReadBE16(pFrame + 1);
            const WORD a = platform::ReadBE16(pFrame + 3);
            if (nKind == FRAME_DATA) {
                // A frame other than the expected one suggests a loss. The NAK carries
                // frameExpected - 1, from which the peer works out the number to repeat.
                if (s != frameExpected && noNak)
                    FrameSend(FRAME_NAK, 0);
                // Takes frames inside the receive window, in any order, once each. With
                // frameExpected 5 and tooFar 37, frame 7 is stored and waits.
                if (Between(frameExpected, s, tooFar) && !arrived[s % WINDOW_SIZE]) {
                    inBuffer[s % WINDOW_SIZE] = CNetworkRecord{dwPeer, dwLocal, pFrame, dwSize};
                    arrived[s % WINDOW_SIZE] = 1;
                    bKept = TRUE;
                    // Delivers the unbroken run only. If 7 is stored and 5 arrives, only 5 goes
                    // out; when 6 arrives, 6 and 7 follow and frameExpected becomes 8.
                    while (arrived[frameExpected % WINDOW_SIZE]) {
                        CNetworkRecord& slot = inBuffer[frameExpected % WINDOW_SIZE];
                        AddReceived(slot.senderId, slot.receiverId, slot.frame, slot.size);
                        slot = CNetworkRecord{};
                        noNak = 1;
                        arrived[frameExpected % WINDOW_SIZE] = 0;
                        ++frameExpected;
                        ++tooFar;
                        // The ACK is delayed so that a data frame sent meanwhile can carry it.
                        // ServiceTimers sends a bare one if none does.
                        ackTimerRunning = 1;
                        ackDeadline = TimerDeadline(GetTickCount(), timeout);
                    }
                }
            }
            // A NAK with acknowledgement 4 asks for frame 5, which is repeated only if it is still
            // unacknowledged.
            if (nKind == FRAME_NAK && Between(ackExpected, static_cast<WORD>(a + 1), nextFrameToSend))
                FrameSend(FRAME_DATA, static_cast<WORD>(a + 1));
            // One acknowledgement covers all frames up to it. With ackExpected 3, nextFrameToSend
            // 8 and a = 5, frames 3, 4 and 5 are freed and ackExpected becomes 6. An old
            // acknowledgement falls outside the range and changes nothing.
            while (Between(ackExpected, a, nextFrameToSend)) {
                --nBuffered;
                timerRunning[ackExpected % WINDOW_SIZE] = 0;
                delete[] outBuffer[ackExpected % WINDOW_SIZE].frame;
                outBuffer[ackExpected % WINDOW_SIZE] = CNetworkRecord{};
                ++ackExpected;
            }
        }
        silenceDeadline = WatchDeadline(GetTickCount(), SILENCE_TIMEOUT);
    }
    if (!bKept)
        delete[] pFrame;
}

void CNetworkWindow::ServiceTimers()
{
    if (m_pNetwork == nullptr)
        return;
    CNetworkLockHold hold(&m_pNetwork->queueLock);
    const DWORD dwNow = GetTickCount();
    int nDue = -1;
    // Picks only the timer that ran out first, so one call repeats at most one data frame.
    for (int i = 0; i < WINDOW_SIZE; ++i)
        if (timerRunning[i] && timerDeadline[i] < dwNow && (nDue < 0 || timerDeadline[i] < timerDeadline[nDue]))
            nDue = i;
    if (nDue >= 0 && outBuffer[nDue].frame != nullptr) {
        // The slot index gives the sequence number only modulo 32, so the full number is read back
        // from the header that FrameSend wrote.
        FrameSend(FRAME_DATA, platform::ReadBE16(outBuffer[nDue].frame + 1));
        activity = 1;
    }
    if (ackTimerRunning && dwNow >= ackDeadline) {
        FrameSend(FRAME_ACK, 0);
        activity = 1;
    }
    // An ACK sent just above has already moved this deadline, so the keep-alive does not follow it
    // in the same call.
    if (dwNow > idleDeadline) {
        if (!IsLocalPeer()) {
            FrameSend(FRAME_ACK, 0);
            activity = 1;
        }
        idleDeadline = WatchDeadline(dwNow, IDLE_INTERVAL);
    }
    if (activity) {
        // Due now makes ThreadTick return 0, so a busy window is served again without a wait.
        nextDue = dwNow;
        return;
    }
    nextDue = 0xFFFFFFFFu;
    // Idle and silence deadlines are left out here; ThreadTick waits 10 ms at most, so they are
    // still checked soon enough.
    if (ackTimerRunning)
        nextDue = ackDeadline;
    for (int i = 0; i < WINDOW_SIZE; ++i)
        if (timerRunning[i] && timerDeadline[i] < nextDue)
            nextDue = timerDeadline[i];
}

BOOL CNetworkWindow::IsPeerSilent() const
{
    return GetTickCount() > silenceDeadline;
}

// What was still on its way to a departing player goes to the host when the
// frame's forwarding slot accepts it. A message of several pieces goes whole
// (all its pieces, in order) when its first piece is accepted and every piece
// is at hand; otherwise all of its pieces are dropped.
void CNetworkWindow::FlushToHost()
{
    if (m_pNetwork == nullptr)
        return;
    CNetworkLockHold hold(&m_pNetwork->queueLock);
    const int nHostSlot = m_pNetwork->GetHostSlot();
    const DWORD dwHost = nHostSlot >= 0 ? m_pNetwork->GetRawPlayerId(nHostSlot) : 0;
    const DWORD dwLocal = m_pNetwork->localPlayerId.load();
    if (dwHost == 0 || dwLocal == 0) {
        ReportAssertionFailure(__LINE__, __FILE__, nullptr);
        return;
    }

    // Every piece still held, in sending order, packed frames cut apart.
    std::list<CNetworkRecord> pieces;
    // Walks the frames sent but not acknowledged, oldest first. The WORD counter wraps just as the
    // sequence numbers do.
    for (WORD seq = ackExpected; seq != nextFrameToSend; ++seq) {
        CNetworkRecord& slot = outBuffer[seq % WINDOW_SIZE];
        if (slot.frame == nullptr)
            continue;
        if (IsJm(slot.frame, slot.size) && slot.size > CNetwork::PIECE_HEADER_JM + StatedLength(slot.frame)) {
            UnpackInto(pieces, slot);
            // UnpackInto made copies, so the packed frame is freed. In the other branch the frame
            // itself moves to the list.
            delete[] slot.frame;
        } else {
            pieces.push_back(slot);
        }
        // Blanked so that Clear below does not free a frame that now belongs to pieces.
        slot = CNetworkRecord{};
        timerRunning[seq % WINDOW_SIZE] = 0;
    }
    nBuffered = 0;
    for (CNetworkRecord& record : outgoingList)
        pieces.push_back(record);
    outgoingList.clear();

    CNetworkWindow& host = m_pNetwork->window[nHostSlot];
    CDravek* pFrame = m_pNetwork->m_pFrame;
    while (!pieces.empty()) {
        CNetworkRecord first = pieces.front();
        const int nSignature = GetSignature(first);
        size_t nCount = 1;
        BOOL bForward = FALSE;
        if (nSignature == SIGNATURE_JM) {
            nCount = GetPieceCount(first) == 0 ? 1 : GetPieceCount(first);
            // A message of 3 pieces with only 2 left is not whole, so the frame is not asked and
            // both are dropped.
            BOOL bWhole = nCount <= pieces.size();
            auto it = pieces.begin();
            for (size_t i = 1; bWhole && i < nCount; ++i)
                bWhole = GetSignature(*++it) == SIGNATURE_JB;
            bForward = bWhole && pFrame != nullptr &&
                       pFrame->OnNetworkMessage(first.frame + CNetwork::PIECE_HEADER_JM,
                                                first.size - CNetwork::PIECE_HEADER_JM);
        } else if (nSignature == SIGNATURE_MG) {
            bForward = pFrame != nullptr && pFrame->OnNetworkMessage(first.frame + CNetwork::PIECE_HEADER_JB,
                                                                      first.size - CNetwork::PIECE_HEADER_JB);
        }
        // Limits the count to what is left, since the loop below must not take from an empty list.
        nCount = std::min(nCount, pieces.size());
        for (size_t i = 0; i < nCount; ++i) {
            CNetworkRecord piece = pieces.front();
            pieces.pop_front();
            // Accepted pieces join the host window's outgoing list and get new sequence numbers
            // when its SendCall runs.
            if (bForward)
                host.AddOutgoing(dwLocal, dwHost, piece.frame, piece.size, FALSE);
            else
                delete[] piece.frame;
        }
    }
    Clear();
    // Makes the window active again with numbering from 0. The slot itself is emptied afterwards
    // by RemovePlayer.
    Init(playerNumber);
}
