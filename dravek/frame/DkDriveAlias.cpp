/*
 * Turns definitions such as "hd0:=.\;d:\data" into aliases and uses them to build real paths. Each
 * alias parses itself on construction, and the list takes over just those that parsed as valid.
 * Resolving takes the first alias in list order whose name occurs in the file name and puts the
 * head of its path list in front of the rest. Relative bases and names are completed from the
 * current folder at the time of the call, so the same name can resolve differently after a folder
 * change.
 */
#include "frame/DkDriveAlias.h"

namespace {

// The current folder as GetCurrentDirectoryA answers it ("C:\..."), or FALSE
// when it cannot be read into the 260-character buffer.
BOOL ReadCurrentFolder(CString& sFolder)
{
    char buffer[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
    // A buffer that is too small makes the call answer the size it needs, so a length of MAX_PATH
    // or more means nothing usable was written.
    if (length == 0 || length >= MAX_PATH)
        return FALSE;
    sFolder = CString(buffer, static_cast<int>(length));
    return TRUE;
}

bool EndsInSeparator(const CString& s)
{
    int length = s.GetLength();
    return length > 0 && (s[length - 1] == '\\' || s[length - 1] == '/');
}

} // namespace

CDriveAlias::CDriveAlias(const CString& sDefinition) : m_valid(FALSE), m_paths(10)
{
    if (!sDefinition.IsEmpty())
        Parse(sDefinition);
}

void CDriveAlias::Parse(const CString& sDefinition)
{
    int assign = sDefinition.Find(":=");
    // Rejects a definition without ":=" (-1) and one with an empty name (0).
    if (assign <= 0)
        return;
    m_name = sDefinition.Left(assign + 1) + "\\";
    CString rest = sDefinition.Mid(assign + 2);
    if (rest.IsEmpty())
        return;
    m_valid = TRUE;

    int start = 0;
    // With "a;b" the pieces start at 0 and 2, then start becomes 4 and passes the length 3. A
    // definition of ";" is valid yet has no paths.
    while (start <= rest.GetLength()) {
        int end = rest.Find(';', start);
        if (end < 0)
            end = rest.GetLength();
        CString piece = rest.Mid(start, end - start);
        // An empty piece (";;", a leading or a trailing ";") names no folder.
        if (!piece.IsEmpty()) {
            if (piece[piece.GetLength() - 1] != '\\')
                piece += '\\';
            m_paths.AddTail(piece);
        }
        start = end + 1;
    }
}

CDriveAliasList::~CDriveAliasList() { DeleteAll(); }

BOOL CDriveAliasList::Add(CDriveAlias* pAlias)
{
    if (pAlias == nullptr)
        return FALSE;
    if (pAlias->m_valid)
        AddTail(pAlias);
    return pAlias->m_valid;
}

void CDriveAliasList::DeleteAll()
{
    // Each alias leaves the list before it is deleted, so the list never holds a freed pointer.
    while (!IsEmpty())
        delete static_cast<CDriveAlias*>(RemoveHead());
}

BOOL CDriveAliasList::ResolveFileName(const CString& sFileName, CString& sResult) const
{
    const CDriveAlias* pChosen = nullptr;
    POSITION pos = GetHeadPosition();
    while (pos != nullptr) {
        const CDriveAlias* pAlias = static_cast<const CDriveAlias*>(GetNext(pos));
        if (sFileName.Find(pAlias->m_name) >= 0) {
            pChosen = pAlias;
            break;
        }
    }

    if (pChosen != nullptr && !pChosen->m_paths.IsEmpty()) {
        CString base = pChosen->m_paths.GetHead();
        // Tested before the single dot, which would match too. In "C:\games\dravek" the base
        // "..\data\" becomes "C:\games\data\".
        if (base.Left(2) == "..") {
            CString folder;
            if (!ReadCurrentFolder(folder))
                return FALSE;
            int cut = folder.ReverseFind('\\');
            base = folder.Left(cut < 0 ? 0 : cut) + base.Mid(2);
        } else if (base.Left(1) == ".") {
            CString folder;
            if (!ReadCurrentFolder(folder))
                return FALSE;
            // Under a drive root the folder already ends in its separator.
            base = folder + base.Mid(EndsInSeparator(folder) && base.Mid(1).Left(1) == "\\" ? 2 : 1);
        }
        // For "hd0:\dialog.tlk" the first 5 characters go and "dialog.tlk" follows the base.
        sResult = base + sFileName.Mid(pChosen->m_name.GetLength());
        return TRUE;
    }

    if (sFileName.Left(1) == "." && sFileName.Left(2) != "..") {
        CString folder;
        if (!ReadCurrentFolder(folder))
            return FALSE;
        sResult = folder + sFileName.Mid(EndsInSeparator(folder) ? 2 : 1);
        return TRUE;
    }
    return FALSE;
}
