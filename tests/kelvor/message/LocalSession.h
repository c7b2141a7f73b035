// A session of two players played on this machine without a transport: the
// host (kHostPlayer) and a guest (kGuestPlayer), both visible, this machine
// being either of them. End leaves the session again; the players stay
// listed.
#pragma once

#include "network/DkNetwork.h"

namespace localsession {

constexpr DWORD kHostPlayer = 101;
constexpr DWORD kGuestPlayer = 202;

// This machine joins as the host (bHost) or as the guest.
inline void Join(CNetwork& network, bool bHost)
{
    network.localPlayerId.store(bHost ? kHostPlayer : kGuestPlayer);
    network.AddPlayer(kHostPlayer, "Host", TRUE, TRUE);
    network.AddPlayer(kGuestPlayer, "Guest", FALSE, TRUE);
    network.m_sessionActive = TRUE;
    network.m_isHost = bHost ? TRUE : FALSE;
}

inline void End(CNetwork& network)
{
    network.m_sessionActive = FALSE;
    network.m_isHost = FALSE;
}

} // namespace localsession
