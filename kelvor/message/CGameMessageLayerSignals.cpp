// The rendezvous service: signals ("U") that the machines send each other at
// fixed points, the list of signals received but not yet consumed, and the
// client time-out that bounds the host's waits.
#include "message/CGameMessageLayer.h"

#include "frame/Dravek.h"
#include "message/CGameMessageLayerSession.h"

namespace {

// The answer of the check and the removal without a session: a rendezvous
// passes, but it is not the 1 of every player having signalled, on which a
// save pause ends.
constexpr BOOL kNoSessionSignal = 0xFF;

} // namespace

void CGameMessageLayer::ReadClientTimeout()
{
    const CString sIni = g_pDravek != nullptr ? g_pDravek->GetIniFileName() : CString(".\\Vesharn.ini");
    const uint32_t nValue =
        static_cast<uint32_t>(GetPrivateProfileIntA("Multiplayer", "Client Timeout", kDefaultClientTimeout, sIni));
    // Valid time-outs are 31 to 9999 seconds.
    m_clientTimeout = nValue <= 30 || nValue > 9999 ? kDefaultClientTimeout : nValue;
}

BOOL CGameMessageLayer::SendHostSignal(uint8_t nCode)
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    const BYTE payload[1] = {nCode};
    return SendToAll(layer::kSignals, layer::kSignalHost, payload, sizeof(payload));
}

// A signal to the host while no host is known goes nowhere and still counts
// as sent.
BOOL CGameMessageLayer::SendSignal(uint8_t nKind, uint8_t nCode)
{
    if (!IsLayerSessionOpen())
        return FALSE;
    const BYTE payload[2] = {nKind, nCode};
    if (nKind == layer::kSignalKindHost) {
        const CString sHost = GetHostName();
        if (!sHost.IsEmpty())
            SendToPlayer(sHost, layer::kSignals, layer::kSignalClient, payload, sizeof(payload));
        return TRUE;
    }
    return SendToAll(layer::kSignals, layer::kSignalClient, payload, sizeof(payload));
}

// A flag per player slot: 1 when that player has signalled or is not asked.
// Kind "D" asks every player but the host; any other kind only the host.
// An unknown host slot counts as slot 0.
void CGameMessageLayer::InitSignalFlags(uint8_t nKind, BYTE flags[kPlayerSlots])
{
    int nHostSlot = LayerNetwork().GetHostSlot();
    if (nHostSlot < 0 || nHostSlot >= kPlayerSlots)
        nHostSlot = 0;
    const BOOL bToHost = nKind == layer::kSignalKindHost;
    for (int i = 0; i < kPlayerSlots; ++i)
        flags[i] = bToHost ? 0 : 1;
    flags[nHostSlot] = bToHost ? 1 : 0;
}

void CGameMessageLayer::MarkSignals(uint8_t nKind, uint8_t nCode, BYTE flags[kPlayerSlots]) const
{
    for (int i = m_signalRead; i != m_signalWrite; i = (i + 1) % m_signalListSize)
        if (m_signalKind[i] == nKind && m_signalCode[i] == nCode && m_signalSlot[i] < kPlayerSlots)
            flags[m_signalSlot[i]] = 1;
}

// Only slots with a player in them count.
int32_t CGameMessageLayer::FindMissingPlayer(const BYTE flags[kPlayerSlots], CString& sName)
{
    CNetwork& net = LayerNetwork();
    for (int i = 0; i < kPlayerSlots; ++i)
        if (net.GetPlayerIdOfSlot(i) != 0 && flags[i] == 0) {
            net.GetPlayerNameOfSlot(i, sName);
            return i;
        }
    return -1;
}

BOOL CGameMessageLayer::FileWaitingSignal(const CString& sName)
{
    CNetwork& net = LayerNetwork();
    if (!net.IsSpecificMessageWaiting(sName, layer::kSignals, layer::kSignalClient))
        return FALSE;
    DWORD nSize = 0;
    BYTE* pMessage = net.FetchSpecificMessage(sName, layer::kSignals, layer::kSignalClient, nSize);
    if (pMessage == nullptr)
        return FALSE;
    FileSignal(net.GetSlotOfPlayerName(sName, FALSE), pMessage, nSize);
    net.FreeMessage(pMessage);
    return TRUE;
}

BOOL CGameMessageLayer::CheckSignal(uint8_t nKind, uint8_t nCode)
{
    if (!IsLayerSessionOpen())
        return kNoSessionSignal;
    BYTE flags[kPlayerSlots];
    InitSignalFlags(nKind, flags);
    MarkSignals(nKind, nCode, flags);
    CString sMissing;
    if (FindMissingPlayer(flags, sMissing) < 0) {
        ConsumeSignal(nKind, nCode);
        return TRUE;
    }
    // One message, from the first missing player, whatever it carries.
    FileWaitingSignal(sMissing);
    return FALSE;
}

BOOL CGameMessageLayer::WaitForSignal(uint8_t nKind, uint8_t nCode)
{
    if (!IsLayerSessionOpen())
        return FALSE;
    BYTE flags[kPlayerSlots];
    InitSignalFlags(nKind, flags);
    for (;;) {
        MarkSignals(nKind, nCode, flags);
        CString sMissing;
        if (FindMissingPlayer(flags, sMissing) < 0)
            break;
        if (!FileWaitingSignal(sMissing)) {
            g_pDravek->m_frameDue.store(1);
            g_pDravek->m_audioMixer.UpdateMusic();
            Sleep(kWaitStepMs);
        }
        if (!IsLayerSessionOpen())
            return FALSE;
    }
    ConsumeSignal(nKind, nCode);
    return TRUE;
}

BOOL CGameMessageLayer::KickPlayersWithoutSignal(uint8_t nKind, uint8_t nCode)
{
    if (!IsLayerSessionOpen())
        return kNoSessionSignal;
    BYTE flags[kPlayerSlots];
    InitSignalFlags(nKind, flags);
    MarkSignals(nKind, nCode, flags);
    CString sMissing;
    if (FindMissingPlayer(flags, sMissing) >= 0)
        KickPlayer(sMissing);
    return TRUE;
}

// Only the host sends host signals, so another sender is refused.
BOOL CGameMessageLayer::OnHostSignal(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || !IsFromHost(nSlot) || nSize < kHeaderSize + 1)
        return FALSE;
    return SendSignal(layer::kSignalKindHost, pMessage[kHeaderSize]);
}

// A full list drops its oldest entry, so that the newest signals still
// count.
BOOL CGameMessageLayer::FileSignal(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (nSlot < 0 || nSlot >= kPlayerSlots || nSize < kHeaderSize + 2)
        return TRUE;
    m_signalSlot[m_signalWrite] = static_cast<uint8_t>(nSlot);
    m_signalKind[m_signalWrite] = pMessage[kHeaderSize];
    m_signalCode[m_signalWrite] = pMessage[kHeaderSize + 1];
    m_signalWrite = static_cast<uint8_t>((m_signalWrite + 1) % m_signalListSize);
    if (m_signalWrite == m_signalRead) {
        m_signalSlot[m_signalRead] = 255;
        m_signalKind[m_signalRead] = 0;
        m_signalCode[m_signalRead] = 0;
        m_signalRead = static_cast<uint8_t>((m_signalRead + 1) % m_signalListSize);
    }
    return TRUE;
}

// The entries are walked from the read position, which is index order
// unless a full list has dropped its oldest entry; the kept ones are packed
// from index 0 in that order.
BOOL CGameMessageLayer::ConsumeSignal(uint8_t nKind, uint8_t nCode)
{
    uint8_t slot[kSignalListSize];
    uint8_t kind[kSignalListSize];
    uint8_t code[kSignalListSize];
    int nPacked = 0;
    for (int n = 0; n < m_signalListSize; ++n) {
        const int i = (m_signalRead + n) % m_signalListSize;
        if (m_signalSlot[i] == 255 || (m_signalKind[i] == nKind && m_signalCode[i] == nCode))
            continue;
        slot[nPacked] = m_signalSlot[i];
        kind[nPacked] = m_signalKind[i];
        code[nPacked] = m_signalCode[i];
        ++nPacked;
    }
    for (int i = 0; i < m_signalListSize; ++i) {
        const bool bKept = i < nPacked;
        m_signalSlot[i] = bKept ? slot[i] : 255;
        m_signalKind[i] = bKept ? kind[i] : 0;
        m_signalCode[i] = bKept ? code[i] : 0;
    }
    m_signalRead = 0;
    m_signalWrite = static_cast<uint8_t>(nPacked);
    return TRUE;
}
