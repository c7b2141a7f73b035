// The journal's construction and destruction. Adding, showing, saving and
// loading entries come with the journal's own work.
#include "game/CGameJournal.h"

#include "frame/DkAssert.h"

CGameJournal::CGameJournal()
{
    SetSize(ChapterCount);
    for (int32_t nChapter = 0; nChapter < ChapterCount; nChapter++)
        SetAt(nChapter, new CGameJournalEntryList(10));
}

CGameJournal::~CGameJournal()
{
    for (int32_t nChapter = 0; nChapter < ChapterCount; nChapter++) {
        CGameJournalEntryList* pList = static_cast<CGameJournalEntryList*>(GetAt(nChapter));
        DK_ASSERT(pList != nullptr);
        POSITION pos = pList->GetHeadPosition();
        while (pos != nullptr)
            delete pList->GetNext(pos);
        delete pList;
    }
}

void CGameJournal::RemoveAll()
{
    for (int32_t nChapter = 0; nChapter < ChapterCount; nChapter++) {
        CGameJournalEntryList* pList = static_cast<CGameJournalEntryList*>(GetAt(nChapter));
        while (!pList->IsEmpty())
            delete pList->RemoveHead();
    }
}
