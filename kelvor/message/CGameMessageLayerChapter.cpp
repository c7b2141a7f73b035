// Chapter texts ("F"): a chapter or dream text shows on every machine at
// once. A client's script asks the host; the host starts the chapter itself,
// which tells every client, or keeps it on the world screen until play is
// free. Also the addressing that the host-decided requests share.
#include "message/CGameMessageLayer.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"
#include "menuscreens/VtxScreenChapter.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <vector>

namespace {

// The chapter number and the text's name; a name longer than a resource
// name keeps its first eight characters.
BOOL ReadChapter(const BYTE* pMessage, DWORD nSize, uint8_t& nChapter, CResourceName& cTextName)
{
    CMessageReader reader(pMessage, nSize);
    CString sName;
    if (!reader.ReadU8(nChapter) || !layer::ReadCountedName(reader, sName))
        return FALSE;
    cTextName = CResourceName(sName);
    return TRUE;
}

// A text named by another machine is shown only when it gives strings here:
// the chapter screen takes a text without strings for a fault of the data.
// Without a chapter screen nothing is shown.
BOOL IsChapterTextHere(const CResourceName& cTextName)
{
    CVtxScreenChapter* pChapter = ChapterScreen();
    return pChapter == nullptr || pChapter->HasChapterText(cTextName);
}

std::vector<uint8_t> ChapterPayload(BYTE nChapter, const CResourceName& cTextName)
{
    CMessageWriter payload;
    payload.WriteU8(nChapter);
    payload.WriteResourceName(cTextName);
    return payload.m_bytes;
}

} // namespace

// ---------------------------------------------------------------------------
// What the host-decided requests share

BOOL CGameMessageLayer::SendClientRequest(BYTE nType, BYTE nSubtype, const BYTE* pPayload, DWORD nSize)
{
    if (!IsLayerSessionOpen() || IsHostMachine())
        return FALSE;
    return SendToHost(nType, nSubtype, pPayload, nSize);
}

BOOL CGameMessageLayer::SendHostOrder(BYTE nType, BYTE nSubtype, const BYTE* pPayload, DWORD nSize)
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    return SendToAll(nType, nSubtype, pPayload, nSize);
}

// Only the host sends orders; a client takes them from the host's slot
// alone.
BOOL CGameMessageLayer::IsOrderFromHost(int32_t nSlot)
{
    return IsLayerSessionOpen() && !IsHostMachine() && IsFromHost(nSlot);
}

// ---------------------------------------------------------------------------
// Chapter texts

BOOL CGameMessageLayer::RequestChapter(BYTE nChapter, const CResourceName& cTextName)
{
    const std::vector<uint8_t> payload = ChapterPayload(nChapter, cTextName);
    return SendClientRequest(layer::kChapter, layer::kChapterRequest, payload.data(),
                             static_cast<DWORD>(payload.size()));
}

BOOL CGameMessageLayer::OnChapterRequest(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    uint8_t nChapter = 0;
    CResourceName cTextName;
    if (!ReadChapter(pMessage, nSize, nChapter, cTextName))
        return FALSE;
    CVtxGame* pGame = Game();
    // The chapter count only goes up: the current or an earlier chapter is
    // not shown again.
    if (pGame == nullptr || pGame->GetCurrentChapter() >= nChapter)
        return TRUE;
    // Shown now or kept for later, the text is checked on arrival.
    if (!IsChapterTextHere(cTextName))
        return FALSE;
    if (IsFreeOfSequence()) {
        if (CVtxScreenChapter* pChapter = g_pKelvorDravek->m_pScreenChapter)
            pChapter->StartChapter(nChapter, cTextName);
    } else if (CZvVtxScreenWorld* pWorld = g_pKelvorDravek->m_pScreenWorld) {
        pWorld->SetPendingChapter(nChapter, cTextName);
    }
    return TRUE;
}

BOOL CGameMessageLayer::SendChapter(BYTE nChapter, const CResourceName& cTextName)
{
    const std::vector<uint8_t> payload = ChapterPayload(nChapter, cTextName);
    return SendHostOrder(layer::kChapter, layer::kChapterOrder, payload.data(), static_cast<DWORD>(payload.size()));
}

BOOL CGameMessageLayer::OnChapter(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!IsOrderFromHost(nSlot))
        return FALSE;
    uint8_t nChapter = 0;
    CResourceName cTextName;
    if (!ReadChapter(pMessage, nSize, nChapter, cTextName))
        return FALSE;
    // A text this machine lacks is refused whole: the client goes on without
    // the chapter screen, and its chapter stays as it was.
    if (!IsChapterTextHere(cTextName))
        return FALSE;
    if (CVtxGame* pGame = Game())
        pGame->SetCurrentChapter(nChapter);
    CVtxScreenChapter* pChapter = ChapterScreen();
    if (pChapter == nullptr)
        return TRUE;
    pChapter->LoadChapterText(cTextName);
    if (g_pKelvorDravek->GetCurrentScreen() != pChapter)
        g_pKelvorDravek->SelectEngine(pChapter);
    return TRUE;
}
