// The interface layout resource: header and table checks, indexed access to
// panel and control records. Every offset is checked against the data's size
// in 64 bits before a pointer is formed from it.
#include "ui/CDkuiResource.h"

#include "util/ByteOrder.h"

using platform::ReadLE16;
using platform::ReadLE32;

namespace {

// The signature and version as the two little-endian words they are compared
// as.
constexpr uint32_t Word(const char (&four)[5])
{
    return uint32_t(uint8_t(four[0])) | uint32_t(uint8_t(four[1])) << 8 | uint32_t(uint8_t(four[2])) << 16 |
           uint32_t(uint8_t(four[3])) << 24;
}
constexpr uint32_t SignatureWord = Word("DKUI");
constexpr uint32_t VersionWord = Word("V1  ");

// Whether nBytes from offset lie inside a buffer of nSize bytes.
bool Fits(uint32_t nSize, uint64_t offset, uint64_t nBytes)
{
    return offset <= nSize && nBytes <= nSize - offset;
}

} // namespace

CDkuiResource::CDkuiResource()
{
    Clear();
}

CDkuiResource::CDkuiResource(uint32_t locator) : CResource(locator)
{
    Clear();
}

CDkuiResource::~CDkuiResource()
{
    Clear();
}

void CDkuiResource::Clear()
{
    m_pLayoutData = nullptr;
    m_pPanelTable = nullptr;
    m_pControlTable = nullptr;
    m_bParsed = FALSE;
}

void* CDkuiResource::Demand()
{
    return TypedDemand(m_bParsed, [this] { Parse(m_pData); });
}

int CDkuiResource::Release()
{
    TypedRelease([this] { Clear(); });
    return 0;
}

BOOL CDkuiResource::Parse(void* pData)
{
    if (pData == nullptr)
        return m_bParsed;
    // Nothing of an earlier parse survives a failed one: the data may have
    // been read again.
    Clear();
    BYTE* p = static_cast<BYTE*>(pData);
    m_pLayoutData = p;
    // The size is the base's only when pData is the base's data.
    const uint32_t nSize = (p == m_pData) ? m_size : 0;
    if (!Fits(nSize, 0, HeaderSize) || ReadLE32(p) != SignatureWord || ReadLE32(p + 4) != VersionWord)
        return FALSE;

    const uint32_t nPanels = ReadLE32(p + HeaderPanelCount);
    const uint32_t controlTable = ReadLE32(p + HeaderControlTable);
    const uint32_t panelTable = ReadLE32(p + HeaderPanelTable);
    // An empty panel table is never read, whatever its offset says.
    if (nPanels != 0 && !Fits(nSize, panelTable, uint64_t(nPanels) * PanelRecordSize))
        return FALSE;
    // Each panel's run of control-table entries lies inside the data.
    for (uint32_t i = 0; i < nPanels; ++i) {
        const BYTE* pPanel = p + panelTable + uint64_t(i) * PanelRecordSize;
        const uint32_t nControls = ReadLE16(pPanel + PanelControlCount);
        if (nControls == 0)
            continue;
        const uint64_t first = ReadLE32(pPanel + PanelFirstControl);
        if (!Fits(nSize, controlTable + first * ControlEntrySize, uint64_t(nControls) * ControlEntrySize))
            return FALSE;
    }

    // A table offset past the end is only ever that of an empty table.
    m_pPanelTable = panelTable <= nSize ? p + panelTable : nullptr;
    m_pControlTable = controlTable <= nSize ? p + controlTable : nullptr;
    m_bParsed = TRUE;
    return TRUE;
}

uint32_t CDkuiResource::GetPanelCount() const
{
    if (!m_bParsed || m_pLayoutData == nullptr)
        return 0;
    return ReadLE32(m_pLayoutData + HeaderPanelCount);
}

BYTE* CDkuiResource::GetPanel(uint32_t i) const
{
    if (i >= GetPanelCount() || m_pPanelTable == nullptr)
        return nullptr;
    return m_pPanelTable + uint64_t(i) * PanelRecordSize;
}

uint32_t CDkuiResource::GetControlCount(uint32_t i) const
{
    const BYTE* pPanel = GetPanel(i);
    return pPanel != nullptr ? ReadLE16(pPanel + PanelControlCount) : 0;
}

BYTE* CDkuiResource::GetControl(uint32_t i, uint32_t j, uint32_t nMinSize) const
{
    const BYTE* pPanel = GetPanel(i);
    if (pPanel == nullptr || j >= ReadLE16(pPanel + PanelControlCount) || m_pControlTable == nullptr)
        return nullptr;
    // The parse checked the panel's run of entries against the data.
    const uint64_t index = uint64_t(ReadLE32(pPanel + PanelFirstControl)) + j;
    const uint32_t offset = ReadLE32(m_pControlTable + index * ControlEntrySize);
    const uint32_t nBytes = nMinSize < ControlCommonSize ? ControlCommonSize : nMinSize;
    if (!Fits(m_size, offset, nBytes))
        return nullptr;
    return m_pLayoutData + offset;
}

uint32_t CDkuiResource::GetBytesAfter(const void* p) const
{
    if (m_pLayoutData == nullptr || p == nullptr)
        return 0;
    const uintptr_t start = reinterpret_cast<uintptr_t>(m_pLayoutData);
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    if (at < start || at - start >= m_size)
        return 0;
    return m_size - static_cast<uint32_t>(at - start);
}
