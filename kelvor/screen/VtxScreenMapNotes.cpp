// The area map screen's notes: the note table and the map area's note list,
// the automatic notes of "autonote.ini", placing, editing and deleting user
// notes, the hover display, the markers, and the note text field.
#include "screen/VtxScreenMap.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CVisibility.h"
#include "game/CVtxGame.h"
#include "screen/VtxScreenCharacterData.h"
#include "screen/VtxScreenMapAssert.h"
#include "screen/WorkingFolder.h"
#include "video/DkVideo.h"
#include "win32/Files.h"
#include "win32/Profile.h"

#include <algorithm>
#include <string>
#include <vector>

namespace mapnotes {

constexpr char kAutoNoteFile[] = "autonote.ini";
constexpr char kAutoMarker[] = "ronote";
constexpr char kUserMarker[] = "usernote";
constexpr int32_t kAutoColour = 255;
constexpr int32_t kUserColour = 0xFFFFFF;
// The screen the markers are clipped to (the display's full size).
constexpr RECT kScreenRect = {0, 0, ScreenWidth, ScreenHeight};
constexpr RECT kHidden = {-1, -1, -1, -1};

bool IsHidden(const RECT& r)
{
    return r.left == -1 && r.top == -1 && r.right == -1 && r.bottom == -1;
}

bool Holds(const RECT& r, LONG x, LONG y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A note's text never runs past the 499 characters its record holds.
CString CutText(const CString& sText)
{
    return sText.GetLength() > CVtxScreenMap::kMaxNoteText ? sText.Left(CVtxScreenMap::kMaxNoteText) : sText;
}

// An automatic note shows only where its own fog cell and the four next to
// it are explored. A point outside the fog map is never looked up there and
// stays hidden.
bool IsAutoNoteShown(CVisibility& fog, int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || fog.cells == nullptr)
        return false;
    const int32_t nColumn = x / 3;
    const int32_t nRow = y / 3;
    if (nColumn >= fog.width || nRow >= fog.height)
        return false;
    CSingleLock lock(&fog.lock, TRUE);
    return (fog.GetCellPattern(nRow * fog.width + nColumn) & 0x0F) == 0;
}

} // namespace mapnotes

// ---- The table and the area ----------------------------------------------------------

// The map area keeps its notes once its map has been seen; only an area
// whose list is empty reads its section of the file.
void CVtxScreenMap::LoadNotes(const CString& sAreaName)
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    m_nNotes = 0;
    if (m_pMapArea != nullptr && !m_pMapArea->automapNotes.IsEmpty()) {
        for (POSITION pos = m_pMapArea->automapNotes.GetHeadPosition(); pos != nullptr && m_nNotes < kMaxNotes;)
            m_notes[m_nNotes++] = *m_pMapArea->automapNotes.GetNext(pos);
        return;
    }
    m_nNotes = ReadAutoNotes(GetAutoNoteFileName(), sAreaName, m_notes, kMaxNotes);
}

// An empty table is stored too, so that a deleted last note stays deleted.
void CVtxScreenMap::StoreNotes()
{
    if (m_pMapArea == nullptr)
        return;
    CTypedPtrList<CPtrList, CMapNote*>& list = m_pMapArea->automapNotes;
    while (!list.IsEmpty())
        delete list.RemoveHead();
    for (int32_t n = 0; n < m_nNotes; ++n)
        list.AddTail(new CMapNote(m_notes[n]));
}

int32_t CVtxScreenMap::ReadAutoNotes(LPCSTR szFileName, LPCSTR szArea, CMapNote* pNotes, int32_t nMax)
{
    if (pNotes == nullptr || nMax <= 0)
        return 0;
    const int32_t nCount = static_cast<int32_t>(GetPrivateProfileIntA(szArea, "count", 0, szFileName));
    const int32_t nRead = std::clamp(nCount, 0, nMax);
    for (int32_t n = 0; n < nRead; ++n) {
        const std::string sNumber = std::to_string(n + 1);
        CMapNote& note = pNotes[n];
        note.x = static_cast<int32_t>(GetPrivateProfileIntA(szArea, ("xPos" + sNumber).c_str(), 0, szFileName));
        note.y = static_cast<int32_t>(GetPrivateProfileIntA(szArea, ("yPos" + sNumber).c_str(), 0, szFileName));
        const UINT nText = GetPrivateProfileIntA(szArea, ("text" + sNumber).c_str(), 0, szFileName);
        note.text = mapnotes::CutText(FetchString(static_cast<DWORD>(nText)));
        note.kind = 1;
        note.colour = mapnotes::kAutoColour;
        note.marker = mapnotes::kHidden;
    }
    return nRead;
}

// The folder is asked for its length first, so that no depth is too deep.
CString CVtxScreenMap::GetAutoNoteFileName()
{
    const CString sPath = GetWorkingFolderFile(mapnotes::kAutoNoteFile);
    MAP_ASSERT(!sPath.IsEmpty(), "the working folder cannot be read");
    return sPath.IsEmpty() ? CString("\\") + mapnotes::kAutoNoteFile : sPath;
}

// ---- Placing, editing, deleting -------------------------------------------------------

void CVtxScreenMap::StartAddingNote()
{
    if (m_nNotes >= kMaxNotes)
        return;
    m_bPlacing = 1;
    if (CVtxGame* pGame = characterdata::Game())
        pGame->areaPointer = kPlacingPointer;
}

void CVtxScreenMap::StopAddingNote()
{
    m_bPlacing = 0;
    if (CVtxGame* pGame = characterdata::Game())
        pGame->areaPointer = kDefaultPointer;
}

void CVtxScreenMap::AddNote(int32_t x, int32_t y)
{
    {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        if (m_nNotes >= kMaxNotes)
            return;
        CMapNote& note = m_notes[m_nNotes];
        note.x = x;
        note.y = y;
        note.text.Empty();
        note.kind = 0;
        note.colour = mapnotes::kUserColour;
        note.marker = RECT{x, y - kMarkerHeight, x + kMarkerWidth, y};
        m_nEditedNote = m_nNotes;
        ++m_nNotes;
        m_bEditing = 1;
    }
    if (CUIControlTextEntryMapNote* pField = GetNoteField()) {
        pField->SetActive(TRUE);
        pField->SetText(CString());
        pField->SetFocus();
    }
    SetEditedNoteText(CString());
}

void CVtxScreenMap::SetEditedNoteText(const CString& sText)
{
    {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        if (m_nEditedNote >= 0 && m_nEditedNote < m_nNotes)
            m_notes[m_nEditedNote].text = mapnotes::CutText(sText);
    }
    InvalidateScreen();
}

void CVtxScreenMap::DeleteEditedNote()
{
    DeleteNote(m_nEditedNote);
    InvalidateScreen();
}

void CVtxScreenMap::EndNoteEdit()
{
    m_bEditing = 0;
    InvalidateScreen();
}

void CVtxScreenMap::DeleteNote(int32_t nIndex)
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    if (nIndex < 0 || nIndex >= m_nNotes)
        return;
    for (int32_t n = nIndex; n + 1 < m_nNotes; ++n)
        m_notes[n] = m_notes[n + 1];
    --m_nNotes;
}

void CVtxScreenMap::InvalidateScreen()
{
    m_manager.InvalidateAll();
}

// ---- Hover and click ------------------------------------------------------------------

int32_t CVtxScreenMap::FindNoteAt(LONG x, LONG y) const
{
    for (int32_t n = 0; n < m_nNotes; ++n) {
        const RECT& r = m_notes[n].marker;
        if (!mapnotes::IsHidden(r) && mapnotes::Holds(r, x, y))
            return n;
    }
    return -1;
}

// While neither a note is typed nor the map dragged, the field shows the
// text of the note under the pointer; with no note found (a drag finds
// none) and no note typed, the field is hidden and emptied.
void CVtxScreenMap::ShowNoteUnder(LONG x, LONG y)
{
    CUIControlTextEntryMapNote* pField = GetNoteField();
    CUIControlButtonMapView* pMap = GetMapView();
    if (pField == nullptr)
        return;
    CString sText;
    int32_t nNote = -1;
    if (!m_bEditing && (pMap == nullptr || !pMap->IsDragging())) {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        nNote = FindNoteAt(x, y);
        if (nNote >= 0)
            sText = m_notes[nNote].text;
    }
    if (nNote >= 0) {
        if (!pField->m_bActive)
            pField->SetActive(TRUE);
        pField->SetText(sText);
        return;
    }
    if (m_bEditing)
        return;
    if (pField->m_bActive) {
        pField->SetActive(FALSE);
        if (CUILayoutPanel* pPanel = m_manager.GetPanel(PanelMain))
            pPanel->InvalidateRect(nullptr);
    }
    pField->SetText(CString());
}

// The text to edit is the one the field shows: the hover put the note's
// text there.
BOOL CVtxScreenMap::EditNoteAt(LONG x, LONG y)
{
    const int32_t nNote = FindNoteAt(x, y);
    if (nNote < 0 || m_notes[nNote].kind != 0)
        return FALSE;
    m_nEditedNote = nNote;
    m_bEditing = 1;
    if (CUIControlTextEntryMapNote* pField = GetNoteField())
        m_manager.SetCapture(pField, CUIManager::CaptureKeyboard);
    return TRUE;
}

// ---- Markers ---------------------------------------------------------------------------

void CVtxScreenMap::RenderNotes()
{
    const CResourceName autoName(mapnotes::kAutoMarker);
    const CResourceName userName(mapnotes::kUserMarker);
    if (!(m_autoMarker.GetResRef() == autoName))
        m_autoMarker.SetResRef(autoName);
    if (!(m_userMarker.GetResRef() == userName))
        m_userMarker.SetResRef(userName);
    CUIControlButtonMapView* pMap = GetMapView();
    if (pMap == nullptr)
        return;
    const POINT ptImage = pMap->GetImageOffset();
    const int32_t nOriginX = pMap->m_nX + ptImage.x;
    const int32_t nOriginY = pMap->m_nY + ptImage.y;

    CSingleLock lock(&m_manager.m_critSect, TRUE);
    for (int32_t n = 0; n < m_nNotes; ++n) {
        CMapNote& note = m_notes[n];
        const bool bAuto = note.kind != 0;
        if (bAuto && (m_pMapArea == nullptr || !mapnotes::IsAutoNoteShown(m_pMapArea->visibility, note.x, note.y))) {
            note.marker = mapnotes::kHidden;
            continue;
        }
        const POINT pt = bAuto ? POINT{nOriginX + note.x, nOriginY + note.y} : POINT{note.x, note.y};
        note.marker = RECT{pt.x, pt.y - kMarkerHeight, pt.x + kMarkerWidth, pt.y};
        CBitmapImage& marker = bAuto ? m_autoMarker : m_userMarker;
        if (marker.GetResource() != nullptr)
            marker.RenderToSurface(0, pt.x, pt.y - kMarkerHeight, mapnotes::kScreenRect, 0, FALSE);
    }
}

// ---- The note text field ----------------------------------------------------------------

CUIControlTextEntryMapNote::CUIControlTextEntryMapNote(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextEntry(pPanel, pRecord, TRUE)
{
}

void CUIControlTextEntryMapNote::OnTextEntered(CString sText)
{
    CUIManager* pManager = m_pPanel != nullptr ? m_pPanel->m_pManager : nullptr;
    if (pManager != nullptr) {
        if (CUIControl* pHolder = pManager->GetCaptureControl()) {
            pHolder->KillFocus();
            pManager->ReleaseCapture();
        }
    }
    KillFocus();
    CVtxScreenMap* pScreen = GetMapScreenOf(*this);
    if (pScreen == nullptr)
        return;
    if (!sText.IsEmpty())
        pScreen->SetEditedNoteText(sText);
    else
        pScreen->DeleteEditedNote();
    pScreen->EndNoteEdit();
}
