// The journal: adding entries to chapters without duplicates, showing a
// chapter in a text area, and the 12-byte saved-game records.
#include "game/CGameJournal.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "resource/DkTlkTbl.h"
#include "ui/controls/TextArea.h"
#include "util/ByteOrder.h"

#include <new>

namespace {

// The word shown before the day number of an entry.
constexpr DWORD DayWordStrRef = 19310;
// The feedback category of a new journal entry.
constexpr int16_t JournalFeedbackCategory = 9;
// The saved game counts the records in 16 bits.
constexpr int32_t MaxEntries = 0xFFFF;

int32_t ClampChapter(int32_t chapter)
{
    if (chapter < 0)
        return 0;
    return chapter > CGameJournal::ChapterCount - 1 ? CGameJournal::ChapterCount - 1 : chapter;
}

CString FetchText(DWORD strRef)
{
    CTalkEntry entry;
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.Fetch(strRef, entry);
    return entry.m_text;
}

} // namespace

// ---------------------------------------------------------------------------
// CGameJournalEntry

void CGameJournalEntry::AddToTextArea(CUIControlTextArea* pTextArea)
{
    DK_ASSERT(pTextArea != nullptr);
    const uint32_t nDay = static_cast<uint16_t>(m_time / 108000) + 1u;
    CString sLine;
    sLine.Format("%s %d : ", static_cast<LPCSTR>(FetchText(DayWordStrRef)), static_cast<int>(nDay));
    sLine += FetchText(m_strRef);
    pTextArea->AddString(CString(), sLine, pTextArea->m_rgbLabel, pTextArea->m_rgbText, -1, FALSE);
    pTextArea->AddString(CString(), CString(), pTextArea->m_rgbLabel, pTextArea->m_rgbText, -1, FALSE);
}

// ---------------------------------------------------------------------------
// CGameJournal

CGameJournal::CGameJournal()
{
    SetSize(ChapterCount);
    for (int32_t nChapter = 0; nChapter < ChapterCount; nChapter++)
        SetAt(nChapter, new CGameJournalEntryList(10));
}

CGameJournal::~CGameJournal()
{
    RemoveAll();
    for (int32_t nChapter = 0; nChapter < ChapterCount; nChapter++)
        delete static_cast<CGameJournalEntryList*>(GetAt(nChapter));
}

// The list of a chapter; every chapter has one from construction on.
static CGameJournalEntryList* ChapterList(CGameJournal& journal, int32_t chapter)
{
    CGameJournalEntryList* pList = static_cast<CGameJournalEntryList*>(journal.GetAt(chapter));
    DK_ASSERT(pList != nullptr);
    return pList;
}

int32_t CGameJournal::AddEntry(DWORD strRef)
{
    CVtxGame* pGame = Game();
    const int32_t nChapter = pGame != nullptr ? pGame->GetCurrentChapter() : 0;
    const uint32_t nTime = GameTime();
    return AddEntryToChapter(strRef, ClampChapter(nChapter), nTime);
}

int32_t CGameJournal::AddEntryToChapter(DWORD strRef, int32_t chapter, uint32_t time)
{
    chapter = ClampChapter(chapter);
    // In a network session a client sends the entry to the host (unless it
    // is applying one the host sent), and the host passes it on.
    bool bShowFeedback = true;
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive()) {
        CGameMessageLayer* pLayer = g_pKelvorDravek->GetMessageLayer();
        if (!g_pKelvorDravek->m_network.IsHost()) {
            if (!pLayer->m_bApplyingJournal) {
                pLayer->RequestJournalEntry(strRef, chapter, time);
                return 1;
            }
            bShowFeedback = false;
        } else {
            pLayer->SendJournalEntry(strRef, chapter, time);
        }
    }
    for (int32_t nChapter = 0; nChapter < ChapterCount; nChapter++) {
        CGameJournalEntryList* pList = ChapterList(*this, nChapter);
        for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
            if (pList->GetNext(pos)->m_strRef == strRef)
                return 1;
    }
    // The saved game counts the records in 16 bits: nothing is added beyond
    // that, so the count always matches the block written.
    if (GetCount() >= MaxEntries)
        return 1;
    CGameJournalEntry* pEntry = new CGameJournalEntry;
    pEntry->m_strRef = strRef;
    pEntry->m_time = time;
    ChapterList(*this, chapter)->AddTail(pEntry);
    CVtxGame* pGame = Game();
    if (bShowFeedback && pGame != nullptr)
        pGame->DisplayFeedback(JournalFeedbackCategory, pGame->GetCharacterId(0));
    return 1;
}

void CGameJournal::ShowChapter(int32_t chapter, CUIControlTextArea* pTextArea)
{
    DK_ASSERT(pTextArea != nullptr);
    CGameJournalEntryList* pList = ChapterList(*this, ClampChapter(chapter));
    pTextArea->RemoveAll();
    for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
        pList->GetNext(pos)->AddToTextArea(pTextArea);
    if (pList->GetCount() == 1)
        pTextArea->ScrollToIndex(0);
    else
        pTextArea->ScrollToBottom();
}

void CGameJournal::RemoveAll()
{
    for (int32_t nChapter = 0; nChapter < ChapterCount; nChapter++) {
        CGameJournalEntryList* pList = ChapterList(*this, nChapter);
        while (!pList->IsEmpty())
            delete pList->RemoveHead();
    }
}

uint16_t CGameJournal::GetCount()
{
    int32_t nCount = 0;
    for (int32_t nChapter = 0; nChapter < ChapterCount; nChapter++)
        nCount += ChapterList(*this, nChapter)->GetCount();
    return static_cast<uint16_t>(nCount);
}

void CGameJournal::Marshal(BYTE* pRecords)
{
    BYTE* pOut = pRecords;
    for (int32_t nChapter = 0; nChapter < ChapterCount; nChapter++) {
        CGameJournalEntryList* pList = ChapterList(*this, nChapter);
        for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
            const CGameJournalEntry* pEntry = pList->GetNext(pos);
            platform::WriteLE32(pOut + 0, pEntry->m_strRef);
            platform::WriteLE32(pOut + 4, pEntry->m_time);
            platform::WriteLE32(pOut + 8, static_cast<uint32_t>(nChapter));
            pOut += RecordSize;
        }
    }
}

void CGameJournal::Unmarshal(const BYTE* pRecords, int32_t nRecords)
{
    for (int32_t i = 0; i < nRecords; i++) {
        const BYTE* pRecord = pRecords + static_cast<size_t>(i) * RecordSize;
        CGameJournalEntry* pEntry = new (std::nothrow) CGameJournalEntry;
        DK_ASSERT(pEntry != nullptr);
        pEntry->m_strRef = platform::ReadLE32(pRecord + 0);
        pEntry->m_time = platform::ReadLE32(pRecord + 4);
        // A stored chapter outside 0..7 is clamped as every other operation
        // clamps it.
        const int32_t nChapter = ClampChapter(platform::ReadLE32s(pRecord + 8));
        ChapterList(*this, nChapter)->AddTail(pEntry);
    }
}
