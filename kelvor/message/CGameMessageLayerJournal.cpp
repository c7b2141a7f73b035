// Journal entries ("G"): the journal of a network game is the same on every
// machine. The journal's AddEntry is the one way in: on the host it adds the
// entry and broadcasts it; a client only asks the host and adds the entry
// when the host's broadcast comes back, with the journal guard set so that
// it does not ask again.
#include "message/CGameMessageLayer.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"

namespace {

constexpr DWORD kEntrySize = 12;

// Text reference, chapter index, time stamp.
void WriteEntry(BYTE* p, DWORD strRef, int32_t chapter, uint32_t time)
{
    layer::PutU32(p, strRef);
    layer::PutU32(p + 4, static_cast<uint32_t>(chapter));
    layer::PutU32(p + 8, time);
}

struct JournalEntry {
    uint32_t strRef = 0;
    int32_t chapter = 0;
    uint32_t time = 0;
};

// The journal shows the entry's text later: a reference this machine's talk
// table cannot fetch refuses the entry now.
BOOL ReadEntry(const BYTE* pMessage, DWORD nSize, JournalEntry& entry)
{
    CMessageReader reader(pMessage, nSize);
    return reader.ReadStringReference(entry.strRef) && reader.ReadI32(entry.chapter) && reader.ReadU32(entry.time);
}

} // namespace

BOOL CGameMessageLayer::SendJournalEntry(DWORD strRef, int32_t chapter, uint32_t time)
{
    BYTE payload[kEntrySize];
    WriteEntry(payload, strRef, chapter, time);
    return SendHostOrder(layer::kJournal, layer::kJournalEntry, payload, kEntrySize);
}

BOOL CGameMessageLayer::RequestJournalEntry(DWORD strRef, int32_t chapter, uint32_t time)
{
    BYTE payload[kEntrySize];
    WriteEntry(payload, strRef, chapter, time);
    return SendClientRequest(layer::kJournal, layer::kJournalRequest, payload, kEntrySize);
}

// Any player may ask; the journal decides what the entry does on this
// machine (on the host: added and passed on).
BOOL CGameMessageLayer::OnJournalEntryRequest(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    JournalEntry entry;
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || pGame == nullptr || !ReadEntry(pMessage, nSize, entry))
        return FALSE;
    pGame->m_journal.AddEntryToChapter(entry.strRef, entry.chapter, entry.time);
    return TRUE;
}

BOOL CGameMessageLayer::OnJournalEntry(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    JournalEntry entry;
    CVtxGame* pGame = Game();
    if (!IsOrderFromHost(nSlot) || pGame == nullptr || !ReadEntry(pMessage, nSize, entry))
        return FALSE;
    m_bApplyingJournal = 1;
    pGame->m_journal.AddEntryToChapter(entry.strRef, entry.chapter, entry.time);
    m_bApplyingJournal = 0;
    return TRUE;
}
