#include "resource/DkDataTypes.h"

#include "resource/DkDimm.h"
#include "frame/Dravek.h"

#include <cstring>

namespace {

uint8_t UpperLetter(uint8_t c)
{
    // Only a to z change; no locale is consulted.
    return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

uint8_t LowerLetter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c - 'A' + 'a') : c;
}

} // namespace

CResourceName::CResourceName()
{
    std::memset(m_name, 0, sizeof(m_name));
}

CResourceName::CResourceName(const CString& s) : CResourceName()
{
    *this = s;
}

CResourceName::CResourceName(LPCSTR sz) : CResourceName()
{
    *this = sz;
}

void CResourceName::SetText(const char* text, size_t length)
{
    std::memset(m_name, 0, sizeof(m_name));
    for (size_t i = 0; i < length && i < sizeof(m_name); ++i)
        m_name[i] = UpperLetter(static_cast<uint8_t>(text[i]));
}

CResourceName& CResourceName::operator=(const CString& s)
{
    // The first eight characters, fewer when shorter.
    SetText(static_cast<LPCSTR>(s), static_cast<size_t>(s.GetLength()));
    return *this;
}

CResourceName& CResourceName::operator=(LPCSTR sz)
{
    if (sz == nullptr) {
        std::memset(m_name, 0, sizeof(m_name));
        return *this;
    }
    // Names from files and from other machines may be longer: like the
    // string-object form, the first eight characters are kept.
    SetText(sz, strnlen(sz, sizeof(m_name)));
    return *this;
}

void CResourceName::SetFromField(const uint8_t* field)
{
    bool ended = false;
    for (size_t i = 0; i < sizeof(m_name); ++i) {
        if (field[i] == 0)
            ended = true;
        m_name[i] = ended ? 0 : UpperLetter(field[i]);
    }
}

CResourceName CResourceName::FromField(const uint8_t* field)
{
    CResourceName name;
    name.SetFromField(field);
    return name;
}

CString CResourceName::GetString() const
{
    char text[9];
    std::memcpy(text, m_name, sizeof(m_name));
    text[8] = 0;
    return CString(text);
}

void CResourceName::CopyTerminated(char* out) const
{
    std::memcpy(out, m_name, sizeof(m_name));
    std::memset(out + sizeof(m_name), 0, 4);
}

void CResourceName::CopyTo(uint8_t* field) const
{
    std::memcpy(field, m_name, sizeof(m_name));
}

bool CResourceName::operator==(const CResourceName& other) const
{
    return std::memcmp(m_name, other.m_name, sizeof(m_name)) == 0;
}

bool CResourceName::operator==(LPCSTR sz) const
{
    if (sz == nullptr)
        return IsEmpty();
    // Position by position, up to eight characters or the text's terminator
    // (which is compared too, so "AB" differs from "ABC").
    for (size_t i = 0; i < sizeof(m_name); ++i) {
        uint8_t c = static_cast<uint8_t>(sz[i]);
        if (LowerLetter(m_name[i]) != LowerLetter(c))
            return false;
        if (c == 0)
            break;
    }
    return true;
}

bool CResourceName::operator==(const CString& s) const
{
    size_t length = static_cast<size_t>(s.GetLength());
    size_t count = length + 1 < sizeof(m_name) ? length + 1 : sizeof(m_name);
    return std::memcmp(m_name, static_cast<LPCSTR>(s), count) == 0;
}

void CResourceName::Append(LPCSTR sz)
{
    CString text = GetString();
    if (sz != nullptr)
        text += sz;
    // Assignment from a string object keeps the first eight characters and
    // upper-cases them.
    *this = text;
}

void CResourceName::ClearNonGraphic()
{
    for (uint8_t& c : m_name)
        if (c <= 0x20 || c >= 0x7F)
            c = 0;
}

// ---- CResource --------------------------------------------------------------------

namespace {

CDimm* Dimm()
{
    return g_pDravek != nullptr ? &g_pDravek->m_dimm : nullptr;
}

} // namespace

constexpr uint8_t CResource::EndMarker[4];

CResource::CResource()
    : m_flags(0), m_pData(nullptr), m_pList(nullptr), m_pKeyEntry(nullptr), m_size(0), m_demandCount(0),
      m_requestCount(0), m_listPosition(nullptr), m_locator(0)
{
}

CResource::CResource(uint32_t locator) : CResource()
{
    m_locator = locator;
}

CResource::~CResource()
{
    Unload(TRUE);
}

bool CResource::IsDeletedOnPurge()
{
    return false;
}

void CResource::OnLoaded() {}

int32_t CResource::GetTileSize()
{
    return -1;
}

int32_t CResource::GetFileHeaderSize()
{
    return 0;
}

CResourceName CResource::GetResourceName()
{
    return m_pKeyEntry != nullptr ? m_pKeyEntry->m_name : CResourceName();
}

uint16_t CResource::GetType()
{
    return m_pKeyEntry != nullptr ? m_pKeyEntry->m_type : NoType;
}

void* CResource::Demand()
{
    CDimm* pDimm = Dimm();
    return pDimm != nullptr ? pDimm->Demand(this) : nullptr;
}

int CResource::Release()
{
    if (CDimm* pDimm = Dimm())
        pDimm->Release(this);
    return 0;
}

int CResource::Request()
{
    if (CDimm* pDimm = Dimm())
        pDimm->Request(this);
    return 0;
}

int CResource::CancelRequest()
{
    if (CDimm* pDimm = Dimm())
        pDimm->CancelRequest(this);
    return 0;
}

int CResource::Unload(BOOL bForce)
{
    if (CDimm* pDimm = Dimm())
        pDimm->Unload(this, bForce, FALSE);
    return 0;
}

void CResource::SetPriority(int nPriority)
{
    if (CDimm* pDimm = Dimm())
        pDimm->SetPriority(this, nPriority);
    else
        m_flags = (m_flags & ~PriorityMask) | static_cast<uint32_t>(nPriority == 1 || nPriority == 2 ? nPriority : 0);
}

void CResource::SetLocator(uint32_t locator)
{
    // Locator 0 is taken as "no locator yet": nothing can have been loaded.
    if (m_locator != 0)
        Unload(FALSE);
    m_locator = locator;
}

BOOL CResource::WriteToFolder(const CString& sFolder, const void* pData, uint32_t nSize)
{
    CDimm* pDimm = Dimm();
    if (pDimm == nullptr)
        return FALSE;
    return pDimm->WriteResourceToFolder(sFolder, this, pData, nSize);
}

BOOL CResource::WriteToFolder(const CString& sFolder)
{
    void* pData = Demand();
    if (pData == nullptr) {
        // The demand stays counted; balance it.
        Release();
        return FALSE;
    }
    BOOL bWritten = WriteToFolder(sFolder, pData, m_size);
    Release();
    return bWritten;
}

bool CResource::IsSliceResource() const
{
    if (g_pDravek == nullptr)
        return false;
    EnterCriticalSection(&g_pDravek->m_readProgressLock);
    bool bSlice = g_pDravek->m_dimm.m_pSliceResource == this;
    LeaveCriticalSection(&g_pDravek->m_readProgressLock);
    return bSlice;
}

bool CResource::HasEndMarker() const
{
    // Buffers under four bytes carry no marker: their bytes are all data.
    if (m_pData == nullptr || m_size < sizeof(EndMarker))
        return false;
    return std::memcmp(m_pData + m_size - sizeof(EndMarker), EndMarker, sizeof(EndMarker)) == 0;
}

void* CResource::GuardedDemandData(BOOL& bParsed, BOOL bReady, BOOL& bParse)
{
    bParse = FALSE;
    void* pData = Demand();

    // Wait out the service thread's slice read of this object: reload it here
    // instead. Each pass keeps the demand count where it was.
    for (int pass = 0; IsSliceResource(); ++pass) {
        if (pass == GuardedPasses) {
            bParsed = FALSE;
            return nullptr;
        }
        Release();
        Unload(TRUE);
        pData = Demand();
    }
    if (pData == nullptr)
        return nullptr;
    if (bParsed && bReady && m_demandCount > 1)
        return pData;

    // Data that still ends in the marker was not read to its end.
    for (int pass = 0; HasEndMarker(); ++pass) {
        if (pass == GuardedPasses) {
            bParsed = FALSE;
            return nullptr;
        }
        Release();
        Unload(TRUE);
        pData = Demand();
        if (pData == nullptr)
            return nullptr;
    }
    bParse = TRUE;
    return pData;
}

// ---- CResourceHolder ----------------------------------------------------------------

CResource* BindResourceByName(CResource* pHeld, CResourceName& heldName, BOOL& bRequested, uint16_t nType,
                              const CResourceName& name, BOOL bRequest, BOOL (*pAccept)(CResource*))
{
    if (name == heldName)
        return pHeld;
    // Only an object taken by name carries this holder's hold.
    // Without the engine (after shut-down) the objects are gone with it.
    CResource* pOld = heldName.IsEmpty() || g_pDravek == nullptr ? nullptr : pHeld;
    if (pOld != nullptr && bRequested)
        pOld->CancelRequest();
    heldName = CResourceName();
    bRequested = FALSE;

    CResource* pNew = nullptr;
    if (!name.IsEmpty() && g_pDravek != nullptr)
        pNew = g_pDravek->m_dimm.GetResourceObject(name, nType);
    if (pNew != nullptr && pAccept != nullptr && !pAccept(pNew)) {
        g_pDravek->m_dimm.ReleaseResourceObject(pNew);
        pNew = nullptr;
    }
    if (pNew != nullptr) {
        heldName = name;
        if (bRequest) {
            bRequested = TRUE;
            pNew->Request();
        }
    }
    // The old hold goes last: a name that finds the same object (another
    // spelling of it) then keeps it loaded instead of deleting and remaking it.
    if (pOld != nullptr && g_pDravek != nullptr)
        g_pDravek->m_dimm.ReleaseResourceObject(pOld);
    return pNew;
}

CResourceHolder::~CResourceHolder()
{
    BindResourceByName(m_pResource, m_name, m_requested, m_type, CResourceName(), FALSE);
    m_pResource = nullptr;
}

void CResourceHolder::SetResourceName(const CResourceName& name)
{
    m_pResource = BindResourceByName(m_pResource, m_name, m_requested, m_type, name, TRUE);
}

CScopedResourceHolder::CScopedResourceHolder(uint16_t nType, const CResourceName& name) : CResourceHolder(nType)
{
    SetResourceName(name);
}

