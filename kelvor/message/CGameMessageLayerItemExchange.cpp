// Item exchange ("E"): in a session only the machine that owns a container
// or a character changes it, so a player asks the owner to carry out the
// exchange and waits for the item that comes back.
#include "message/CGameMessageLayer.h"

#include "app/CKelvorDravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"

#include <memory>

namespace {

constexpr DWORD kNoResult = static_cast<DWORD>(-1);

// The request as read: the kind, the object's pair, slot, amount and the
// offered item (null when none follows).
struct ExchangeRequest {
    uint8_t kind = 0;
    uint32_t owner = 0;
    int32_t remoteId = 0;
    int16_t slot = 0;
    int16_t amount = 0;
    std::unique_ptr<CItem> item;
};

BOOL ReadRequest(const BYTE* pMessage, DWORD nSize, ExchangeRequest& request)
{
    CMessageReader reader(pMessage, nSize);
    uint8_t bItem = 0;
    if (!reader.ReadU8(request.kind) || !reader.ReadU32(request.owner) || !reader.ReadI32(request.remoteId) ||
        !reader.ReadI16(request.slot) || !reader.ReadI16(request.amount) || !reader.ReadU8(bItem))
        return FALSE;
    if (bItem == 1) {
        request.item = std::make_unique<CItem>();
        if (!reader.ReadItem(*request.item))
            return FALSE;
    }
    return TRUE;
}

// Runs the game's exchange of the kind on the local object; false when the
// character is not in the party or the kind is unknown.
BOOL CarryOut(const ExchangeRequest& request, int32_t nLocalId, CItem*& pItem, DWORD& dwResult, BYTE bFromHost)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    switch (request.kind) {
    case layer::kExchangeContainer:
        return pGame->SwapItemWithContainer(nLocalId, request.slot, pItem, dwResult, request.amount, bFromHost);
    case layer::kExchangeAddToCharacter:
    case layer::kExchangeWithCharacter: {
        const int16_t nIndex = pGame->GetCharacterIndex(nLocalId);
        if (nIndex == -1)
            return FALSE;
        if (request.kind == layer::kExchangeAddToCharacter)
            return pGame->AddItemToCharacter(nIndex, pItem, request.slot, dwResult, request.amount, bFromHost);
        return pGame->SwapItemWithCharacter(nIndex, request.slot, pItem, dwResult, request.amount, bFromHost);
    }
    default:
        return FALSE;
    }
}

} // namespace

BOOL CGameMessageLayer::RequestItemExchange(BYTE nKind, int32_t nObjectId, int16_t nSlot, CItem*& pItem,
                                            DWORD& dwResult, int16_t nAmount)
{
    if (!IsLayerSessionOpen())
        return FALSE;
    uint32_t nOwner = 0;
    uint32_t nRemoteId = 0;
    if (!layer::GetNetworkPair(nObjectId, nOwner, nRemoteId))
        return FALSE;
    CNetwork& net = LayerNetwork();
    const int nOwnerSlot = net.GetSlotOfPlayer(nOwner, FALSE);
    if (nOwnerSlot < 0 || nOwnerSlot == net.GetLocalSlot())
        return FALSE;
    CString sOwner;
    net.GetPlayerNameOfSlot(nOwnerSlot, sOwner);

    CMessageWriter request;
    request.WriteU8(nKind);
    request.WriteU32(nOwner);
    request.WriteU32(nRemoteId);
    request.WriteI16(nSlot);
    request.WriteI16(nAmount);
    request.WriteU8(pItem != nullptr ? 1 : 0);
    if (pItem != nullptr)
        request.WriteItem(*pItem);
    SendToPlayer(sOwner, layer::kExchange, layer::kExchangeRequest, request.m_bytes.data(),
                 static_cast<DWORD>(request.m_bytes.size()));

    DWORD nSize = 0;
    BYTE* pAnswer = WaitForMessage(sOwner, layer::kExchange, layer::kExchangeAnswer, TRUE, nSize);
    if (pAnswer == nullptr) {
        dwResult = kNoResult;
        return FALSE;
    }
    CItem* pOffered = pItem;
    const BOOL bOk = ReceiveItemExchangeAnswer(pAnswer, nSize, pItem, dwResult);
    net.FreeMessage(pAnswer);
    // The owner now holds its own copy of the offered item.
    if (bOk && pItem != pOffered)
        delete pOffered;
    return bOk;
}

BOOL CGameMessageLayer::AnswerItemExchange(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    ExchangeRequest request;
    if (!ReadRequest(pMessage, nSize, request))
        return FALSE;
    CVtxGame* pGame = Game();
    int32_t nLocalId = -1;
    BOOL bOk = pGame != nullptr && pGame->m_remoteObjectArray.Find(request.owner, request.remoteId, nLocalId);
    if (m_bInBlockingService)
        bOk = FALSE;
    const BYTE bFromHost = nSlot == LayerNetwork().GetHostSlot() ? 1 : 0;
    DWORD dwResult = kNoResult;
    CItem* pItem = request.item.release();
    if (bOk)
        bOk = CarryOut(request, nLocalId, pItem, dwResult, bFromHost);
    SendItemExchangeAnswer(nSlot, bOk ? 1 : 0, pItem, dwResult);
    // What the game handed back has been described to the requester, who
    // builds its own; a refused offer is not kept either.
    delete pItem;
    return TRUE;
}

BOOL CGameMessageLayer::SendItemExchangeAnswer(int32_t nSlot, BYTE nOk, CItem* pItem, DWORD dwResult)
{
    CString sTo;
    LayerNetwork().GetPlayerNameOfSlot(nSlot, sTo);
    CMessageWriter answer;
    answer.WriteU8(nOk);
    if (nOk == 1) {
        answer.WriteU8(pItem != nullptr ? 1 : 0);
        if (pItem != nullptr)
            answer.WriteItem(*pItem);
    }
    answer.WriteU32(dwResult);
    return SendToPlayer(sTo, layer::kExchange, layer::kExchangeAnswer, answer.m_bytes.data(),
                        static_cast<DWORD>(answer.m_bytes.size()));
}

BOOL CGameMessageLayer::ReceiveItemExchangeAnswer(const BYTE* pMessage, DWORD nSize, CItem*& pItem,
                                                  DWORD& dwResult)
{
    CMessageReader reader(pMessage, nSize);
    uint8_t nOk = 0;
    uint8_t bItem = 0;
    std::unique_ptr<CItem> pReturned;
    if (!reader.ReadU8(nOk))
        return FALSE;
    if (nOk == 1) {
        if (!reader.ReadU8(bItem))
            return FALSE;
        if (bItem == 1) {
            pReturned = std::make_unique<CItem>();
            if (!reader.ReadItem(*pReturned))
                return FALSE;
        }
    }
    uint32_t nResult = 0;
    if (!reader.ReadU32(nResult))
        return FALSE;
    dwResult = nResult;
    if (nOk != 1)
        return FALSE;
    pItem = pReturned.release();
    return TRUE;
}
