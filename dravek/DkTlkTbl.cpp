/*
 * Keeps a map from a table number and a gender to talk files, and opens or closes those files on
 * demand. AddFile registers a path and can open it at once, OpenFile reads and checks the header,
 * and CloseFile gives up the handle while the entry stays registered. The table owns the file
 * objects, and m_open in each of them records whether the handle is in use. Fetch answers without
 * touching the files.
 */
#include "DkTlkTbl.h"

#include "DkAssert.h"

#include <cstring>

BYTE MaleTalkGender = 0;
BYTE FemaleTalkGender = 1;

// ---- CTalkFile ----------------------------------------------------------------------

CTalkFile::CTalkFile(const CString& sPath) : m_open(0), m_path(sPath)
{
    std::memset(m_header, 0, sizeof(m_header));
}

CTalkFile::~CTalkFile()
{
    // Abort closes the handle without throwing, which Close may do and a destructor must not.
    if (m_open) {
        Abort();
        m_open = 0;
    }
}

// ---- CTalkTable ---------------------------------------------------------------------

CTalkTable::CTalkTable() : m_currentGender(MaleTalkGender) {}

CTalkTable::~CTalkTable()
{
    POSITION pos = GetStartPosition();
    while (pos != nullptr) {
        WORD key = 0;
        void* value = nullptr;
        // GetNextAssoc moves pos on before the file is deleted, so the walk does not depend on the
        // deleted object.
        GetNextAssoc(pos, key, value);
        CTalkFile* file = static_cast<CTalkFile*>(value);
        if (file != nullptr) {
            if (file->m_open) {
                file->Abort();
                file->m_open = 0;
            }
            delete file;
        }
    }
    RemoveAll();
    m_tokens.RemoveAll();
}

CTalkFile* CTalkTable::GetFile(BYTE nTable, BYTE nGender) const
{
    void* value = nullptr;
    if (!Lookup(MakeKey(nTable, nGender), value))
        return nullptr;
    return static_cast<CTalkFile*>(value);
}

BOOL CTalkTable::AddFile(const CString& sPath, BYTE nTable, BYTE nGender, BOOL bOpen)
{
    WORD key = MakeKey(nTable, nGender);
    // Each key is registered once; a second registration replaces the first
    // so that no file is leaked.
    CTalkFile* old = GetFile(nTable, nGender);
    if (old != nullptr) {
        // The key goes first, so the map never points to a deleted file.
        RemoveKey(key);
        delete old;
    }
    CTalkFile* file = new CTalkFile(sPath);
    SetAt(key, file);
    // A failed open leaves the entry registered, so OpenFile can be tried again later.
    if (bOpen)
        return OpenFile(nTable, nGender);
    return TRUE;
}

BOOL CTalkTable::OpenFile(BYTE nTable, BYTE nGender)
{
    CTalkFile* file = GetFile(nTable, nGender);
    if (file == nullptr)
        return FALSE;
    if (file->m_open)
        return TRUE;
    if (!file->Open(file->GetPath(), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return FALSE;

    UINT got = 0;
    // A read error ends up as got = 0 and takes the same path as a file that is too short.
    try {
        file->Seek(0, CFile::begin);
        got = file->Read(file->m_header, CTalkFile::HeaderSize);
    } catch (CFileException* e) {
        e->Delete();
        got = 0;
    }
    // The signature is compared only after a full header was read; on failure m_open stays 0 and
    // the handle is closed.
    if (got < CTalkFile::HeaderSize || std::memcmp(file->m_header, "TLK ", 4) != 0) {
        file->Abort();
        DK_ASSERT_MSG(got >= CTalkFile::HeaderSize, "Talk table header could not be read");
        DK_ASSERT_MSG(FALSE, "Talk table signature is not TLK");
        return FALSE;
    }
    file->m_open = 1;
    return TRUE;
}

BOOL CTalkTable::CloseFile(BYTE nTable, BYTE nGender)
{
    CTalkFile* file = GetFile(nTable, nGender);
    if (file == nullptr)
        return FALSE;
    if (!file->m_open)
        return TRUE;
    file->Abort();
    file->m_open = 0;
    return TRUE;
}

BOOL CTalkTable::Fetch(DWORD /*strRef*/, CTalkEntry& entry)
{
    CSingleLock lock(&m_lock, TRUE);
    // The entries are read with the talk-table code; until then every line
    // is empty and silent.
    entry.m_text.Empty();
    entry.m_sound.Clear();
    return TRUE;
}
