// The message layer's journal forwarding. No session is ever opened, so
// there is nobody to send an entry to; the sending itself comes with the
// message layer's session work.
#include "message/CGameMessageLayer.h"

#include "frame/Dravek.h"

namespace {

BOOL InSession()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive();
}

} // namespace

BOOL CGameMessageLayer::SendJournalEntry(DWORD /*strRef*/, int32_t /*chapter*/, uint32_t /*time*/)
{
    return InSession();
}

BOOL CGameMessageLayer::RequestJournalEntry(DWORD /*strRef*/, int32_t /*chapter*/, uint32_t /*time*/)
{
    return InSession();
}
