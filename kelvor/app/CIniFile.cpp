// The INI text reader and writer.
#include "app/CIniFile.h"

#include "resource/DkDimm.h"
#include "frame/Dravek.h"
#include "app/KvResTypes.h"
#include "crt/Crt.h"

namespace {

// Parses INI text from a game resource or a text file into a list of sections holding key=value
// entries, looks values up and writes the list out again. Both loaders clear the list, split their
// source into lines and hand each one to ParseLine, which carries the current section from line to
// line. Lookups and edits share one cached section pointer; a successful FindSection moves it, and
// a completed load points it at the first section. Names are compared with _mbsicmp, which ignores
// case.
bool SameName(const CString& a, const CString& b)
{
    return _mbsicmp(static_cast<LPCSTR>(a), static_cast<LPCSTR>(b)) == 0;
}

} // namespace

// ---- CIniSection ---------------------------------------------------------------------

CIniSection::~CIniSection()
{
    RemoveEntries();
}

void CIniSection::RemoveEntries()
{
    POSITION pos = GetHeadPosition();
    while (pos != nullptr)
        delete static_cast<CIniEntry*>(GetNext(pos));
    // The list holds plain pointers and RemoveAll frees only its own nodes, so the entries have to
    // be deleted before it runs.
    RemoveAll();
}

CIniEntry* CIniSection::FindEntry(const CString& sKey) const
{
    POSITION pos = GetHeadPosition();
    while (pos != nullptr) {
        CIniEntry* pEntry = static_cast<CIniEntry*>(GetNext(pos));
        if (SameName(pEntry->m_key, sKey))
            return pEntry;
    }
    return nullptr;
}

// A repeated key keeps its first place and spelling and takes the latest value: a=1 followed by
// A=2 leaves one entry, a=2.
void CIniSection::SetValue(const CString& sKey, const CString& sValue)
{
    if (CIniEntry* pEntry = FindEntry(sKey)) {
        pEntry->m_value = sValue;
        return;
    }
    AddTail(new CIniEntry(sKey, sValue));
}

// ---- CIniFile --------------------------------------------------------------------------

CIniFile::~CIniFile()
{
    Clear();
}

void CIniFile::Clear()
{
    POSITION pos = GetHeadPosition();
    while (pos != nullptr)
        delete static_cast<CIniSection*>(GetNext(pos));
    RemoveAll();
    // The cached section has just been deleted, and GetValue and SetValue read its name before
    // anything else, so the pointer must go with the list.
    m_pCachedSection = nullptr;
}

CIniSection* CIniFile::FindSection(const CString& sName)
{
    POSITION pos = GetHeadPosition();
    while (pos != nullptr) {
        CIniSection* pSection = static_cast<CIniSection*>(GetNext(pos));
        if (SameName(pSection->m_name, sName)) {
            m_pCachedSection = pSection;
            return pSection;
        }
    }
    return nullptr;
}

CIniEntry* CIniFile::FindEntry(const CString& sSection, const CString& sKey)
{
    CIniSection* pSection = FindSection(sSection);
    return pSection != nullptr ? pSection->FindEntry(sKey) : nullptr;
}

CIniEntry* CIniFile::GetValue(const CString& sSection, const CString& sKey)
{
    // On a miss the search goes through FindSection, which moves the cache, so a run of lookups in
    // one section searches the list once.
    if (m_pCachedSection != nullptr && SameName(m_pCachedSection->m_name, sSection))
        return m_pCachedSection->FindEntry(sKey);
    return FindEntry(sSection, sKey);
}

void CIniFile::SetValue(const CString& sSection, const CString& sKey, const CString& sValue)
{
    CIniSection* pSection = nullptr;
    if (m_pCachedSection != nullptr && SameName(m_pCachedSection->m_name, sSection))
        pSection = m_pCachedSection;
    else
        pSection = FindSection(sSection);
    if (pSection == nullptr) {
        pSection = new CIniSection(sSection);
        // As a plain pointer: a section is itself a list, and the list
        // overload of AddTail would append its (no) entries instead.
        AddTail(static_cast<void*>(pSection));
    }
    pSection->SetValue(sKey, sValue);
}

bool CIniFile::ParseLine(const CString& sRawLine, CIniSection*& pCurrent)
{
    CString sLine = sRawLine;
    sLine.TrimLeft();
    sLine.TrimRight();
    const int nLength = sLine.GetLength();
    // An entry needs at least three characters, as in a=1. An empty "[]" is dropped here too and
    // leaves the current section as it was.
    if (nLength < 3)
        return false;

    if (sLine[0] == '[') {
        const int nClose = sLine.Find(']');
        // Index 0 is the opening bracket, so a result below 1 means there is no closing one. The
        // line is dropped and the keys after it still go to the section before.
        if (nClose < 1)
            return false;
        CString sName = sLine.Mid(1, nClose - 1);
        sName.TrimLeft();
        sName.TrimRight();
        // A section name that comes up again reopens the earlier section, so its keys are merged
        // there and names stay unique in the list.
        pCurrent = FindSection(sName);
        if (pCurrent == nullptr) {
            pCurrent = new CIniSection(sName);
            AddTail(static_cast<void*>(pCurrent));
        }
        return false;
    }
    if (sLine[0] == ';' || sLine[0] == '/')
        return false;

    const int nEquals = sLine.Find('=');
    // Both sides need a character: "a=1" has nLength 3 and nEquals 1 and passes, while "ab=" has
    // nEquals 2, which is not below nLength - 1, and is dropped. So is an entry that comes before
    // the first section header.
    if (nEquals < 1 || nEquals >= nLength - 1 || pCurrent == nullptr)
        return false;
    CString sKey = sLine.Left(nEquals);
    sKey.TrimRight();
    // Only the first equals sign splits the line: a=b=c gives the key a and the value b=c.
    CString sValue = sLine.Mid(nEquals + 1);
    sValue.TrimLeft();
    pCurrent->SetValue(sKey, sValue);
    return true;
}

int CIniFile::LoadFromResource(const CResourceName& name)
{
    Clear();
    if (name.IsEmpty() || g_pDravek == nullptr)
        return 0;
    auto* pResource = static_cast<CIniResource*>(g_pDravek->m_dimm.GetResourceObject(name, ResourceType));
    if (pResource == nullptr)
        return 0;
    pResource->Request();

    int nStored = 0;
    const auto* pData = static_cast<const char*>(pResource->Demand());
    if (pData != nullptr) {
        // Lines end at every line feed and carriage return; runs of them are
        // skipped. The parse never reads past the resource's size.
        const uint32_t nSize = pResource->GetSize();
        CIniSection* pCurrent = nullptr;
        uint32_t i = 0;
        while (i < nSize) {
            while (i < nSize && (pData[i] == '\n' || pData[i] == '\r'))
                ++i;
            const uint32_t nStart = i;
            while (i < nSize && pData[i] != '\n' && pData[i] != '\r')
                ++i;
            // For "[a]\r\nb=1" the first pass takes characters 0 to 2, and the second skips two
            // breaks and takes 5 to 7. Breaks at the very end leave i equal to nStart, and nothing
            // is parsed. Lines are counted, not entries, so a key given twice counts twice.
            if (i > nStart && ParseLine(CString(pData + nStart, static_cast<int>(i - nStart)), pCurrent))
                ++nStored;
        }
    }
    // Each line was copied into a CString, so no entry points into the resource's data when it is
    // given back.
    pResource->Release();
    pResource->CancelRequest();
    g_pDravek->m_dimm.ReleaseResourceObject(pResource);

    // The FindSection calls of the parse may have left the cache on a later section; a load always
    // ends at the first.
    m_pCachedSection = IsEmpty() ? nullptr : static_cast<CIniSection*>(GetHead());
    return nStored;
}

int CIniFile::LoadFromFile(const CString& sPath)
{
    Clear();
    CStdioFile file;
    if (!file.Open(sPath, CFile::modeRead | CFile::typeText))
        return 0;
    int nStored = 0;
    CIniSection* pCurrent = nullptr;
    try {
        CString sLine;
        while (file.ReadString(sLine))
            if (ParseLine(sLine, pCurrent))
                ++nStored;
    } catch (CFileException* e) {
        // A read error ends the file where it happened.
        e->Delete();
    }
    // Abort closes the file without throwing, and a file opened for reading has no pending output
    // to lose.
    file.Abort();

    m_pCachedSection = IsEmpty() ? nullptr : static_cast<CIniSection*>(GetHead());
    return nStored;
}

BOOL CIniFile::WriteToFile(const CString& sPath)
{
    CStdioFile file;
    if (!file.Open(sPath, CFile::modeCreate | CFile::modeWrite | CFile::typeText))
        return FALSE;
    try {
        POSITION pos = GetHeadPosition();
        while (pos != nullptr) {
            const CIniSection* pSection = static_cast<const CIniSection*>(GetNext(pos));
            CString sLine;
            sLine.Format("[%s]\n", pSection->m_name);
            file.WriteString(sLine);
            POSITION entryPos = pSection->GetHeadPosition();
            while (entryPos != nullptr) {
                const CIniEntry* pEntry = static_cast<const CIniEntry*>(pSection->GetNext(entryPos));
                sLine.Format("%s=%s\n", pEntry->m_key, pEntry->m_value);
                file.WriteString(sLine);
            }
            file.WriteString("\n");
        }
        // Close writes out what is still buffered and throws if that fails, so it belongs inside
        // the try: a full disc may show only here.
        file.Close();
    } catch (CFileException* e) {
        // A write that fails (a full disc) is a failed write, not a success.
        e->Delete();
        file.Abort();
        return FALSE;
    }
    return TRUE;
}
