// Chat lines: plain messages without type letters, a length byte and then
// the formatted line.
#include "message/CGameMessageLayer.h"

#include "message/CGameMessageLayerSession.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// A line is cut to this length, so that its length byte is never 0xFF and
// it never looks like a lettered message.
constexpr int kMaxChatLine = 254;

} // namespace

BOOL CGameMessageLayer::SendChatLine(const CString& sText)
{
    if (!IsLayerSessionOpen()) {
        m_chatBuffer.AddLine(CString("You talking to me?"));
        return TRUE;
    }
    CNetwork& net = LayerNetwork();
    const CString sLocal = net.localPlayerName;
    CString sTarget;
    CString sLine;
    const int nColon = sText.Find(':');
    if (nColon >= 0 && net.GetPlayerIdByName(sText.Left(nColon), FALSE) != 0) {
        sTarget = sText.Left(nColon);
        sLine = "[" + sLocal + "->" + sTarget + "]:  " + sText.Mid(nColon + 1);
    } else {
        sLine = "[" + sLocal + "]:  " + sText;
    }
    if (sLine.GetLength() > kMaxChatLine)
        sLine = sLine.Left(kMaxChatLine);
    m_chatBuffer.AddLine(sLine);

    const DWORD nSize = static_cast<DWORD>(sLine.GetLength()) + 1;
    std::unique_ptr<BYTE[]> message(new (std::nothrow) BYTE[nSize]);
    if (!message)
        return FALSE;
    message[0] = static_cast<BYTE>(sLine.GetLength());
    std::memcpy(&message[1], static_cast<LPCSTR>(sLine), nSize - 1);
    net.SendMessageToPlayers(sTarget, sTarget.IsEmpty() ? layer::kToEveryone : layer::kToOne, message.get(), nSize);
    return TRUE;
}

// The line is taken from the message size; the length byte is not used.
BOOL CGameMessageLayer::OnChatLine(uint32_t /*nSenderId*/, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || nSize < 1)
        return FALSE;
    m_chatBuffer.AddLine(CString(reinterpret_cast<const char*>(pMessage + 1), static_cast<int>(nSize - 1)));
    return TRUE;
}
