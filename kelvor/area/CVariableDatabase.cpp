#include "area/CVariableDatabase.h"

#include "frame/Dravek.h"

namespace {

// A zero-padded text field: up to its first zero byte, trailing blanks
// removed, upper case.
CString CleanText(const BYTE* pField, int nWidth)
{
    int nLength = 0;
    while (nLength < nWidth && pField[nLength] != 0)
        ++nLength;
    CString sText(reinterpret_cast<const char*>(pField), nLength);
    sText.TrimRight(' ');
    sText.MakeUpper();
    return sText;
}

} // namespace

BOOL CVariableDatabaseRecord::Read(CFile& cFile)
{
    BYTE aBytes[kSize];
    if (cFile.Read(aBytes, kSize) != kSize)
        return FALSE;
    scope = CleanText(aBytes, 8);
    name = CleanText(aBytes + 8, 32);
    value = static_cast<int32_t>(aBytes[40] | (aBytes[41] << 8) | (aBytes[42] << 16) |
                                 (static_cast<uint32_t>(aBytes[43]) << 24));
    return TRUE;
}

CVariableDatabase::CVariableDatabase(const CString& sFileName, const CString& sScope, BOOL bLoadNow)
    : fileName(sFileName), scope(sScope)
{
    SetSize(0, 16);
    if (bLoadNow)
        Load();
}

CVariableDatabase::~CVariableDatabase()
{
    Clear();
}

void CVariableDatabase::Clear()
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        delete GetRecord(i);
    RemoveAll();
}

void CVariableDatabase::Load(const CString& sNewScope)
{
    if (GetSize() != 0)
        Clear();
    if (!sNewScope.IsEmpty())
        scope = sNewScope;
    if (fileName.IsEmpty() || scope.IsEmpty())
        return;
    fileName.MakeUpper();
    scope.MakeUpper();
    CFile cFile;
    if (!cFile.Open(fileName, CFile::modeRead | CFile::shareDenyWrite))
        return;
    const BOOL bAll = scope == "ALL";
    CVariableDatabaseRecord cRecord;
    BOOL bRead;
    try {
        // Up to the first record of the scope. The database is read during
        // long operations: the streamed music is kept going.
        do {
            ServiceFrameMusic();
            bRead = cRecord.Read(cFile);
        } while (bRead && !bAll && cRecord.scope != scope);
        // Then the unbroken run of the scope.
        while (bRead && (bAll || cRecord.scope == scope)) {
            ServiceFrameMusic();
            CVariableDatabaseRecord* pCopy = new CVariableDatabaseRecord(cRecord);
            Add(pCopy);
            bRead = cRecord.Read(cFile);
        }
    } catch (CFileException* pException) {
        pException->Delete();
    }
    cFile.Close();
}
