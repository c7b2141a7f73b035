// The network message format and the transport's send and receive
// operations: specific messages (0xFF, type, subtype, payload), their two
// compressed forms, pieces ("JM" first piece, "JB" following piece, "MG"
// local notice) and the reading of a window's received list.
//
// Piece frame: bytes 0 to 4 belong to the window; byte 5 the compressed flag;
// bytes 6 and 7 the signature; a "JM" piece then has its piece count and its
// own data length (big-endian 16-bit each) and its data from byte 12, the
// others their data from byte 8.
//
// Received frames come from another machine: every read is checked against
// the frame's size, and a record that cannot be where it is stops the
// program with the misordering report.
#include "network/DkNetwork.h"

#include "frame/DkAssert.h"
#include "util/ByteOrder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {

constexpr DWORD kHead = 3;          // 0xFF, type, subtype
constexpr DWORD kSpecificHeader = 7; // the head and the stated length
constexpr DWORD kPlainHeader = 4;    // the stated length

// The data begins with the head of that specific message.
BOOL IsSpecificHead(const BYTE* pData, DWORD dwSize, BYTE nType, BYTE nSubtype)
{
    // The size test comes first, so data shorter than the head is refused before its bytes are
    // read. Data of exactly three bytes is a valid specific message with an empty payload.
    return dwSize >= kHead && pData[0] == 0xFF && pData[1] == nType && pData[2] == nSubtype;
}

void ReportUncompressFailure(int nError)
{
    CString sMessage;
    sMessage.Format("Uncompress in network layer failed.  Error code %d.\n"
                    "Please report this error and look at kelvor.log file, too!",
                    nError);
    ReportAssertionFailure(__LINE__, __FILE__, sMessage);
}

// Compresses n bytes at level 7 behind nHeader bytes of a new buffer sized
// for the worst case; answers the buffer and the compressed size.
BYTE* CompressBehind(const BYTE* pData, DWORD dwLength, DWORD dwHeader, DWORD& dwPacked)
{
    // compressBound gives the largest size that zlib can produce for this input, so the output
    // space cannot run out even when the data does not shrink.
    const uLong bound = compressBound(dwLength);
    BYTE* pOut = new (std::nothrow) BYTE[dwHeader + bound];
    if (pOut == nullptr) {
        ReportAssertionFailure(__LINE__, __FILE__, nullptr);
        return nullptr;
    }
    // zlib reads this variable as the space available and overwrites it with the bytes produced,
    // so it must be set before the call. The size handed back leaves the header out, and callers
    // add it themselves.
    uLongf dwOut = bound;
    if (compress2(pOut + dwHeader, &dwOut, pData, dwLength, 7) != Z_OK) {
        delete[] pOut;
        ReportAssertionFailure(__LINE__, __FILE__, nullptr);
        return nullptr;
    }
    dwPacked = static_cast<DWORD>(dwOut);
    return pOut;
}

} // namespace

// ---------------------------------------------------------------------------
// Sending

BOOL CNetwork::SendSpecificMessage(const CString& sTo, DWORD dwFlags, BYTE nType, BYTE nSubtype,
                                   const BYTE* pPayload, DWORD dwLength)
{
    // A null payload is accepted only with length 0, which sends the three head bytes alone.
    if (dwLength > 0 && pPayload == nullptr) {
        ReportAssertionFailure(__LINE__, __FILE__,
                               "CNetwork::SendSpecificMessage:  Data size != 0, message = NULL.");
        return FALSE;
    }
    BYTE* pMessage = new (std::nothrow) BYTE[kHead + dwLength];
    if (pMessage == nullptr)
        return FALSE;
    pMessage[0] = 0xFF;
    pMessage[1] = nType;
    pMessage[2] = nSubtype;
    BOOL bResult = FALSE;
    // The caller's SEND_COMPRESSED means that the payload is already in its compressed form, so it
    // goes out as it is behind the head. The head counts towards the threshold: with a threshold
    // of 128, a payload of 124 bytes stays plain and one of 125 is compressed.
    if ((dwFlags & SEND_COMPRESSED) != 0 || kHead + dwLength < COMPRESS_THRESHOLD) {
        if (dwLength > 0)
            std::memcpy(pMessage + kHead, pPayload, dwLength);
        bResult = SendMessageToPlayers(sTo, dwFlags | SEND_SPECIFIC, pMessage, kHead + dwLength);
    } else {
        // The head stays readable so that a receiver can pick by type.
        DWORD dwPacked = 0;
        // Only the payload is compressed. The result is the head, the payload's length in
        // big-endian order, then the zlib data, so the zlib data starts at byte 7.
        BYTE* pPacked = CompressBehind(pPayload, dwLength, kSpecificHeader, dwPacked);
        if (pPacked != nullptr) {
            std::memcpy(pPacked, pMessage, kHead);
            platform::WriteBE32(pPacked + kHead, dwLength);
            // Setting SEND_COMPRESSED here also keeps SendMessageToPlayers from compressing the
            // buffer a second time, which would bury the head.
            bResult = SendMessageToPlayers(sTo, dwFlags | SEND_SPECIFIC | SEND_COMPRESSED, pPacked,
                                           kSpecificHeader + dwPacked);
            delete[] pPacked;
        }
    }
    delete[] pMessage;
    return bResult;
}

// Resolves the receiver, compresses a large message that is still plain, and queues it in one
// window or in the window of each other player. The caller keeps its buffer; from here on only the
// local compressed copy is allocated and released.
BOOL CNetwork::SendMessageToPlayers(const CString& sTo, DWORD dwFlags, const BYTE* pData, DWORD dwLength)
{
    DWORD dwDestination = 0;
    if ((dwFlags & SEND_TO_ALL) == 0) {
        dwDestination = GetPlayerIdByName(sTo, (dwFlags & SEND_INVISIBLE) != 0);
        // An unknown name must stop here, because a destination of 0 means every player further
        // down and the message would go to all of them.
        if (dwDestination == 0)
            return FALSE;
    }
    BYTE* pPacked = nullptr;
    if ((dwFlags & SEND_COMPRESSED) == 0 && dwLength >= COMPRESS_THRESHOLD) {
        DWORD dwPacked = 0;
        // The plain form has no head, only the stated length in front. UncompressMessage tells the
        // two forms apart by the first byte, which is 0 here for any length under 16 MB and 0xFF
        // in a specific message.
        pPacked = CompressBehind(pData, dwLength, kPlainHeader, dwPacked);
        if (pPacked == nullptr)
            return FALSE;
        platform::WriteBE32(pPacked, dwLength);
        pData = pPacked;
        dwLength = kPlainHeader + dwPacked;
        dwFlags |= SEND_COMPRESSED;
    }
    BOOL bHaveSession;
    {
        // The lock covers only the look at the pointer and is released before the player and queue
        // locks are taken, so none of these three is held together with another here.
        CNetworkLockHold hold(&sessionLock);
        bHaveSession = m_pSession != nullptr;
    }
    const DWORD dwLocal = localPlayerId.load();
    // A message addressed to the local player is refused, and a message to all skips the local
    // player in the loop below. The compressed copy has to be released on this exit as well.
    if (!bHaveSession || (dwDestination != 0 && dwDestination == dwLocal)) {
        delete[] pPacked;
        return FALSE;
    }
    if (dwDestination == 0) {
        for (int nSlot = 0; nSlot < MAX_PLAYERS; ++nSlot) {
            DWORD dwId;
            {
                CNetworkLockHold hold(&playerLock);
                // Invisible players are reached only when SEND_INVISIBLE is set. The lock is held
                // just long enough to copy the id, since AddMessageToWindow takes the same lock
                // itself.
                dwId = ((dwFlags & SEND_INVISIBLE) != 0 || playerVisible[nSlot]) ? playerId[nSlot] : 0;
            }
            if (dwId != 0 && dwId != dwLocal)
                AddMessageToWindow(dwId, dwFlags, pData, dwLength);
        }
    } else {
        AddMessageToWindow(dwDestination, dwFlags, pData, dwLength);
    }
    delete[] pPacked;
    return TRUE;
}

// Cuts the message into frames and queues them in the player's window. The answer is the number of
// pieces queued: 0 for an invalid id, and fewer than needed when a frame could not be allocated.
int CNetwork::AddMessageToWindow(DWORD dwPlayerId, DWORD dwFlags, const BYTE* pData, DWORD dwLength)
{
    int nSlot = -1;
    {
        CNetworkLockHold hold(&playerLock);
        for (int i = 0; i < MAX_PLAYERS; ++i)
            if (playerId[i] == dwPlayerId)
                nSlot = i;
    }
    // Id 0 stands for no player, so it is refused even when a slot holding 0 matched in the
    // search.
    if (nSlot < 0 || dwPlayerId == 0) {
        ReportAssertionFailure(__LINE__, __FILE__, "CNetwork::AddMessageToWindow: Invalid SendTo ID.");
        return 0;
    }
    // 1024-byte pieces; a last piece under 128 bytes joins the one before.
    uint64_t nPieces = 1;
    // The sum is made in 64 bits so that a length near the 32-bit limit cannot wrap round to a
    // small value and pass as a single piece.
    if (static_cast<uint64_t>(dwLength) + PIECE_HEADER_JM >= MAX_PIECE_DATA) {
        nPieces = dwLength / MAX_PIECE_DATA + 1;
        // For 2100 bytes the division gives 3 pieces, but the third would hold only 52 bytes, so
        // the count drops to 2 and the pieces carry 1024 and 1076 bytes. An exact multiple such as
        // 2048 also starts one too high, with an empty last piece, and is brought back to 2 here.
        while (nPieces >= 2 && dwLength - (nPieces - 1) * MAX_PIECE_DATA < COMPRESS_THRESHOLD)
            --nPieces;
    }
    const BYTE bCompressed = (dwFlags & SEND_COMPRESSED) != 0 ? 1 : 0;
    const DWORD dwLocal = localPlayerId.load();
    // The lock is held over the whole loop so that the pieces of two messages cannot mix in one
    // window. The receiver depends on this: it takes the records that directly follow a "JM" as
    // the rest of that message.
    CNetworkLockHold hold(&queueLock);
    DWORD dwOffset = 0;
    for (uint64_t j = 0; j < nPieces; ++j) {
        // The last piece takes all that remains, so it can be longer than MAX_PIECE_DATA when a
        // short rest was joined to it.
        const DWORD dwPiece = (j + 1 == nPieces) ? dwLength - dwOffset : static_cast<DWORD>(MAX_PIECE_DATA);
        // The count travels in the first piece only. The 0 given for the others is what makes
        // CreateCopyMessage write a "JB" header.
        const WORD nCount = j == 0 ? static_cast<WORD>(nPieces) : 0;
        BYTE* pFrame = CreateCopyMessage(pData + dwOffset, dwPiece, bCompressed, TRUE, nCount);
        if (pFrame == nullptr)
            return static_cast<int>(j);
        // This must be the same header size that CreateCopyMessage chose from the count, because
        // the receiver works out the data length from the frame's size.
        const DWORD dwHeader = j == 0 ? PIECE_HEADER_JM : PIECE_HEADER_JB;
        window[nSlot].AddOutgoing(dwLocal, dwPlayerId, pFrame, dwHeader + dwPiece, FALSE);
        dwOffset += dwPiece;
    }
    return static_cast<int>(nPieces);
}

// Builds one frame in a new buffer, with the kind chosen by two arguments: windowed with a count
// gives "JM", windowed with count 0 gives "JB", and not windowed gives "MG" whatever the count is.
// The caller gets null when the allocation fails.
BYTE* CNetwork::CreateCopyMessage(const BYTE* pData, DWORD dwLength, BYTE bCompressed, BOOL bWindowed,
                                  WORD nPieces)
{
    const BOOL bFirst = bWindowed && nPieces != 0;
    const DWORD dwHeader = bFirst ? PIECE_HEADER_JM : PIECE_HEADER_JB;
    BYTE* pFrame = new (std::nothrow) BYTE[dwHeader + dwLength];
    if (pFrame == nullptr) {
        // A local notice that cannot be made is simply not made.
        if (bWindowed)
            ReportAssertionFailure(__LINE__, __FILE__, "CNetwork::CreateCopyMessage: new failed.");
        return nullptr;
    }
    // Clears the whole header first, so the bytes that belong to the window start as 0 and only
    // the known fields need to be written.
    std::memset(pFrame, 0, dwHeader);
    pFrame[5] = bCompressed;
    if (bFirst) {
        pFrame[6] = 'J';
        pFrame[7] = 'M';
        platform::WriteBE16(pFrame + 8, nPieces);
        // The joining code below does not read this field; it takes each piece's length from the
        // record's size.
        platform::WriteBE16(pFrame + 10, static_cast<WORD>(dwLength));
    } else if (bWindowed) {
        pFrame[6] = 'J';
        pFrame[7] = 'B';
    } else {
        // A local notice does not pass through the sending window, so the bytes that are left at 0
        // in the other two kinds are filled in here.
        pFrame[0] = CNetworkWindow::FRAME_UNSEQUENCED;
        pFrame[1] = 3;
        pFrame[2] = 3;
        pFrame[6] = 'M';
        pFrame[7] = 'G';
    }
    if (dwLength > 0)
        std::memcpy(pFrame + dwHeader, pData, dwLength);
    return pFrame;
}

// ---------------------------------------------------------------------------
// Receiving

BYTE* CNetwork::FetchSpecificMessage(const CString& sFrom, BYTE nType, BYTE nSubtype, DWORD& dwLength)
{
    // Cleared before anything can fail, so a null answer comes with length 0.
    dwLength = 0;
    const int nSlot = GetSlotOfPlayerName(sFrom, FALSE);
    if (nSlot < 0)
        return nullptr;
    BYTE bCompressed = 0;
    DWORD dwJoined = 0;
    BYTE* pData;
    {
        // The lock covers only the removal from the list. Once taken, the joined buffer belongs to
        // this call, and the slower decompression runs without holding up the queue.
        CNetworkLockHold hold(&queueLock);
        if (!window[nSlot].active)
            return nullptr;
        pData = window[nSlot].TakeSpecific(nType, nSubtype, bCompressed, dwJoined);
    }
    if (pData != nullptr && bCompressed == 1) {
        // UncompressMessage changes dwJoined from the received size to the plain size. Both routes
        // therefore end in the same layout, the three head bytes and then the payload: a 500-byte
        // payload that was compressed comes back as 503 bytes. The caller owns the buffer and
        // releases it with FreeMessage.
        BYTE* pPlain = UncompressMessage(pData, dwJoined);
        delete[] pData;
        pData = pPlain;
    }
    if (pData != nullptr)
        dwLength = dwJoined;
    return pData;
}

BOOL CNetwork::IsSpecificMessageWaiting(const CString& sFrom, BYTE nType, BYTE nSubtype)
{
    const int nSlot = GetSlotOfPlayerName(sFrom, FALSE);
    if (nSlot < 0)
        return FALSE;
    CNetworkLockHold hold(&queueLock);
    // Nothing is removed or decompressed here, so a message reported as waiting can still fail to
    // decompress when it is fetched.
    return window[nSlot].active && window[nSlot].IsSpecificComplete(nType, nSubtype);
}

BYTE* CNetwork::FetchMessage(int& nSenderSlot, int& nLocalSlot, DWORD& dwLength)
{
    dwLength = 0;
    nLocalSlot = GetLocalSlot();
    BYTE bCompressed = 0;
    DWORD dwJoined = 0;
    BYTE* pData = nullptr;
    {
        CNetworkLockHold hold(&queueLock);
        // Position -1 is the notice window, so local notices are delivered before players'
        // messages, and nSenderSlot is then -1. After it the slots are tried in rising order, and
        // the loop ends with the first message taken. nSenderSlot has meaning only when a buffer
        // is returned.
        for (int n = -1; n < MAX_PLAYERS && pData == nullptr; ++n) {
            CNetworkWindow& w = n < 0 ? noticeWindow : window[n];
            if (!w.active || !w.IsHeadComplete())
                continue;
            DWORD dwSender = 0;
            DWORD dwReceiver = 0;
            pData = w.TakeHead(dwSender, dwReceiver, bCompressed, dwJoined);
            nSenderSlot = n;
        }
    }
    if (pData != nullptr && bCompressed == 1) {
        BYTE* pPlain = UncompressMessage(pData, dwJoined);
        delete[] pData;
        pData = pPlain;
    }
    if (pData != nullptr)
        dwLength = dwJoined;
    return pData;
}

BOOL CNetwork::IsMessageWaiting()
{
    // With no active session the answer is FALSE even if complete messages are still in the lists.
    if (!m_sessionActive.load())
        return FALSE;
    CNetworkLockHold hold(&queueLock);
    if (noticeWindow.active && noticeWindow.IsHeadComplete())
        return TRUE;
    for (CNetworkWindow& w : window)
        if (w.active && w.IsHeadComplete())
            return TRUE;
    return FALSE;
}

BOOL CNetwork::FreeMessage(BYTE* pBuffer)
{
    if (pBuffer == nullptr)
        return FALSE;
    // Matches the new[] with which the fetch methods' buffers are made; the caller must not use
    // the pointer afterwards.
    delete[] pBuffer;
    return TRUE;
}

// The specific form keeps its three head bytes; the plain form is all data.
// The stated length comes from another machine: a buffer shorter than its
// header or a length of 16 MB or more is a failed decompression, found
// before anything is allocated.
BYTE* CNetwork::UncompressMessage(const BYTE* pBuffer, DWORD& dwLength)
{
    // The first byte decides the form: 0xFF is a specific head, while the plain form begins with
    // the top byte of its length, which is 0 for every length accepted below.
    const BOOL bSpecific = pBuffer != nullptr && dwLength >= 1 && pBuffer[0] == 0xFF;
    const DWORD dwHeader = bSpecific ? kSpecificHeader : kPlainHeader;
    const DWORD dwPrefix = bSpecific ? kHead : 0;
    if (pBuffer == nullptr || dwLength < dwHeader) {
        ReportUncompressFailure(Z_DATA_ERROR);
        return nullptr;
    }
    // In the specific form the length stands behind the head, at bytes 3 to 6; in the plain form
    // it is bytes 0 to 3.
    const DWORD dwStated = platform::ReadBE32(pBuffer + dwPrefix);
    if (dwStated >= MAX_UNCOMPRESSED) {
        ReportUncompressFailure(Z_DATA_ERROR);
        return nullptr;
    }
    // The second pass, with twice the space, is reached only when zlib reports that the output did
    // not fit. As the stated length is under 16 MB, doubling it cannot overflow 32 bits.
    for (int nTry = 0; nTry < 2; ++nTry) {
        const DWORD dwSpace = nTry == 0 ? dwStated : dwStated * 2;
        BYTE* pOut = new (std::nothrow) BYTE[dwPrefix + dwSpace];
        if (pOut == nullptr) {
            ReportUncompressFailure(Z_MEM_ERROR);
            return nullptr;
        }
        std::memcpy(pOut, pBuffer, dwPrefix);
        uLongf dwOut = dwSpace;
        const int nResult = uncompress(pOut + dwPrefix, &dwOut, pBuffer + dwHeader, dwLength - dwHeader);
        if (nResult == Z_OK) {
            // The size comes from what zlib really produced, not from the stated length, and
            // includes the copied head. The parameter is changed only on success.
            dwLength = dwPrefix + static_cast<DWORD>(dwOut);
            return pOut;
        }
        delete[] pOut;
        if (nResult != Z_BUF_ERROR || nTry == 1) {
            ReportUncompressFailure(nResult);
            return nullptr;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Reading a window's received list (queue lock held by the caller)

int CNetworkWindow::GetSignature(const CNetworkRecord& record)
{
    // Any answer other than SIGNATURE_NONE guarantees a frame at least as long as its kind's
    // header. The methods below rely on this when they subtract the header from the record's size,
    // which would otherwise wrap round.
    if (record.frame == nullptr || record.size < CNetwork::PIECE_HEADER_JB)
        return SIGNATURE_NONE;
    const BYTE a = record.frame[6];
    const BYTE b = record.frame[7];
    // A "JM" record too short for its 12-byte header falls through to SIGNATURE_NONE, so its count
    // is not trusted.
    if (a == 'J' && b == 'M' && record.size >= CNetwork::PIECE_HEADER_JM)
        return SIGNATURE_JM;
    if (a == 'J' && b == 'B')
        return SIGNATURE_JB;
    if (a == 'M' && b == 'G')
        return SIGNATURE_MG;
    return SIGNATURE_NONE;
}

WORD CNetworkWindow::GetPieceCount(const CNetworkRecord& record)
{
    if (record.frame == nullptr || record.size < CNetwork::PIECE_HEADER_JM)
        return 0;
    return platform::ReadBE16(record.frame + 8);
}

void CNetworkWindow::ReportMisordering(const CNetworkRecord& record) const
{
    BYTE prefix[8] = {};
    // At most eight bytes are copied and the rest stay 0, so a null or very short frame can be
    // reported too.
    if (record.frame != nullptr)
        std::memcpy(prefix, record.frame, std::min<DWORD>(record.size, 8));
    CString sParameters;
    sParameters.Format("Communication Parameters: PN:%d FTS:%d TF:%d AE:%d NB:%d FE:%d\n", playerNumber,
                       nextFrameToSend, tooFar, ackExpected, nBuffered, frameExpected);
    CString sPrefix;
    sPrefix.Format("Message Prefix: %x %x %x %x %x %x %x %x\n", prefix[0], prefix[1], prefix[2], prefix[3],
                   prefix[4], prefix[5], prefix[6], prefix[7]);
    CString sMessage;
    sMessage.Format("%s %s %s %s", "Messages have been misordered.  Please report this bug to Quorvelle.\n",
                    "It is very important that the numbers below are recorded correctly.\n", sParameters, sPrefix);
    ReportAssertionFailure(__LINE__, __FILE__, sMessage);
}

// Tells whether the message at the head of the list can be taken now. A "JB" record at the head
// has lost its first piece, so it is reported as misordering like an unknown signature.
BOOL CNetworkWindow::IsHeadComplete() const
{
    if (receivedList.empty())
        return FALSE;
    const CNetworkRecord& head = receivedList.front();
    switch (GetSignature(head)) {
    case SIGNATURE_MG:
        return TRUE;
    case SIGNATURE_JM: {
        // A count of 0 is never written by a sender.
        const WORD nCount = GetPieceCount(head);
        if (nCount == 0) {
            ReportMisordering(head);
            return FALSE;
        }
        // Only the number of records is compared: a count of 3 needs three records, the "JM"
        // itself included. Whether the followers really are "JB" pieces is checked in
        // TakeMessageAt.
        return receivedList.size() >= nCount;
    }
    default:
        ReportMisordering(head);
        return FALSE;
    }
}

// Joins nRecords records into one new buffer in two passes: the first checks and measures, the
// second copies and removes. A failure before the second pass leaves the list as it was. The
// caller must make sure that so many records exist from this position, since the walk does not
// test for the end.
BYTE* CNetworkWindow::TakeMessageAt(std::list<CNetworkRecord>::iterator it, int nRecords, DWORD& dwLength)
{
    const DWORD dwFirstHeader =
        GetSignature(*it) == SIGNATURE_JM ? CNetwork::PIECE_HEADER_JM : CNetwork::PIECE_HEADER_JB;
    // Summed in 64 bits so that the total can be compared with the 32-bit limit before it is
    // narrowed. A 2100-byte message in frames of 1036 and 1084 bytes gives 1024 + 1076 = 2100.
    uint64_t nTotal = it->size - dwFirstHeader;
    auto walk = it;
    for (int i = 1; i < nRecords; ++i) {
        ++walk;
        if (GetSignature(*walk) != SIGNATURE_JB) {
            ReportMisordering(*walk);
            return nullptr;
        }
        nTotal += walk->size - CNetwork::PIECE_HEADER_JB;
    }
    if (nTotal > 0xFFFFFFFFu)
        return nullptr;
    // A message without data still gets a buffer, with length 0, so null is left to mean failure.
    BYTE* pData = new (std::nothrow) BYTE[nTotal == 0 ? 1 : nTotal];
    if (pData == nullptr)
        return nullptr;
    DWORD dwOffset = 0;
    for (int i = 0; i < nRecords; ++i) {
        const DWORD dwHeader = i == 0 ? dwFirstHeader : static_cast<DWORD>(CNetwork::PIECE_HEADER_JB);
        std::memcpy(pData + dwOffset, it->frame + dwHeader, it->size - dwHeader);
        dwOffset += it->size - dwHeader;
        delete[] it->frame;
        // The erase answers the next record, which is why the loop has no step of its own. The
        // frame must be freed first, because its pointer goes with the record.
        it = receivedList.erase(it);
    }
    dwLength = static_cast<DWORD>(nTotal);
    return pData;
}

BYTE* CNetworkWindow::TakeHead(DWORD& dwSender, DWORD& dwReceiver, BYTE& bCompressed, DWORD& dwLength)
{
    if (!IsHeadComplete())
        return nullptr;
    const CNetworkRecord head = receivedList.front();
    dwSender = head.senderId;
    dwReceiver = head.receiverId;
    // The flag of the first piece speaks for the whole message, as the sender writes the same flag
    // into each piece. It has to be read before TakeMessageAt frees the frame.
    bCompressed = head.frame[5];
    const int nRecords = GetSignature(head) == SIGNATURE_JM ? GetPieceCount(head) : 1;
    return TakeMessageAt(receivedList.begin(), nRecords, dwLength);
}

// Walks the list from the head, classifying each record once: an "MG"
// record matches by its data; a "JM" record by the data behind its header,
// and then needs all its pieces (fewer present: nothing is found); a "JM"
// record that does not match is passed over with its pieces; other records
// one by one.
BOOL CNetworkWindow::FindSpecific(BYTE nType, BYTE nSubtype, std::list<CNetworkRecord>::const_iterator& at,
                                  int& nRecords) const
{
    auto it = receivedList.cbegin();
    // Counts the records from the current one to the end, so a piece count can be checked before
    // the iterator is advanced by it. With an "MG" followed by a "JM" of 3 pieces, the count goes
    // from 4 to 3 and the message just fits.
    size_t nLeft = receivedList.size();
    while (it != receivedList.cend()) {
        const int nSignature = GetSignature(*it);
        if (nSignature == SIGNATURE_MG) {
            if (IsSpecificHead(it->frame + CNetwork::PIECE_HEADER_JB, it->size - CNetwork::PIECE_HEADER_JB, nType,
                               nSubtype)) {
                at = it;
                nRecords = 1;
                return TRUE;
            }
        } else if (nSignature == SIGNATURE_JM) {
            const WORD nCount = GetPieceCount(*it);
            if (nCount == 0) {
                ReportMisordering(*it);
                return FALSE;
            }
            // An incomplete message reaches past the end of the list, so no record of a later
            // message can stand behind it and the search is over.
            if (nLeft < nCount)
                return FALSE;
            // The head is looked for only in the first piece, which holds it even when the payload
            // is compressed. A compressed plain message cannot match by chance, since its first
            // byte is the top byte of a length and not 0xFF.
            if (IsSpecificHead(it->frame + CNetwork::PIECE_HEADER_JM, it->size - CNetwork::PIECE_HEADER_JM, nType,
                               nSubtype)) {
                at = it;
                nRecords = nCount;
                return TRUE;
            }
            std::advance(it, nCount);
            nLeft -= nCount;
            continue;
        }
        // Reached by an "MG" that did not match and by stray records, which are stepped over here
        // without the report that IsHeadComplete would make.
        ++it;
        --nLeft;
    }
    return FALSE;
}

BOOL CNetworkWindow::IsSpecificComplete(BYTE nType, BYTE nSubtype) const
{
    std::list<CNetworkRecord>::const_iterator at;
    int nRecords = 0;
    // Uses the same search as TakeSpecific, so the two agree as long as the queue lock is held
    // between them.
    return FindSpecific(nType, nSubtype, at, nRecords);
}

BYTE* CNetworkWindow::TakeSpecific(BYTE nType, BYTE nSubtype, BYTE& bCompressed, DWORD& dwLength)
{
    std::list<CNetworkRecord>::const_iterator at;
    int nRecords = 0;
    if (!FindSpecific(nType, nSubtype, at, nRecords))
        return nullptr;
    // Read before the take, which frees this frame.
    bCompressed = at->frame[5];
    // An empty erase turns the walk's position into a changeable one.
    return TakeMessageAt(receivedList.erase(at, at), nRecords, dwLength);
}
