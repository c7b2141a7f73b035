/*
 * Queries the processor's CPUID leaves once, at construction, and answers later questions from the
 * saved copy. The constructor takes its two query routines from a Source, and Identify fills the
 * leaf table before deriving the vendor, signature, features and cache descriptor from it. GetLeaf
 * and the Intel classification then only read those members. GetSystemInfo hands out one shared
 * object.
 */
#include "frame/DkCpuInfo.h"

#include "crt/Crt.h"

#include <cstring>

const char* const g_szVendorIntel = "GenuineIntel";
const char* const g_szVendorAmd = "AuthenticAmd";
const char* const g_szVendorCyrix = "CyrixInstead";

CCpuInfo::Source CCpuInfo::ProcessorSource()
{
    return Source{&platform::HasCpuId, &platform::CpuId};
}

CCpuInfo::CCpuInfo() : CCpuInfo(ProcessorSource()) {}

CCpuInfo::CCpuInfo(const Source& source)
    : m_vendor("unknown"),
      m_hasCpuId(0),
      m_highestLeaf(0),
      m_leafCount(0),
      m_features(0),
      m_signature(0),
      m_cacheDescriptor(0),
      m_leafTable(nullptr)
{
    // If either routine is null or CPUID is absent, the defaults stay: vendor "unknown", no table,
    // and every query answers 0.
    if (source.hasCpuId != nullptr && source.cpuId != nullptr && source.hasCpuId())
        Identify(source);
}

CCpuInfo::~CCpuInfo()
{
    if (m_leafTable != nullptr) {
        for (DWORD i = 0; i < m_leafCount; ++i)
            delete[] m_leafTable[i];
        delete[] m_leafTable;
        m_leafTable = nullptr;
    }
}

void CCpuInfo::Identify(const Source& source)
{
    unsigned regs[4] = {0, 0, 0, 0};
    if (!source.cpuId(0, regs))
        return;
    m_hasCpuId = 1;
    // EAX of leaf 0 is the highest standard leaf, so a value of 2 gives three rows, 0 to 2.
    m_highestLeaf = regs[0];
    // A processor reports a few standard leaves; a table sized by a wild
    // highest-leaf value would be enormous, so the count is held to 256.
    m_leafCount = m_highestLeaf < 256 ? m_highestLeaf + 1 : 256;

    m_leafTable = new DWORD*[m_leafCount];
    for (DWORD i = 0; i < m_leafCount; ++i) {
        // Rows start zeroed, so a skipped or failed leaf reads as four zeros.
        m_leafTable[i] = new DWORD[4]{0, 0, 0, 0};
        if (i == 3)
            continue; // leaf 3 (the serial number) is never asked
        unsigned leaf[4] = {0, 0, 0, 0};
        if (source.cpuId(i, leaf)) {
            for (int r = 0; r < 4; ++r)
                m_leafTable[i][r] = leaf[r];
        }
    }

    char vendor[12];
    // CPUID spells the vendor across EBX, EDX, ECX, hence columns 1, 3, 2; the 12 characters carry
    // no NUL, so the length is passed.
    std::memcpy(vendor, &m_leafTable[0][1], 4);
    std::memcpy(vendor + 4, &m_leafTable[0][3], 4);
    std::memcpy(vendor + 8, &m_leafTable[0][2], 4);
    m_vendor = CString(vendor, 12);

    if (m_highestLeaf >= 1) {
        m_signature = m_leafTable[1][0];
        m_features = m_leafTable[1][3];
    }

    m_cacheDescriptor = 0;
    if (m_highestLeaf >= 2) {
        for (int r = 0; r < 4; ++r) {
            DWORD value = m_leafTable[2][r];
            for (int b = 0; b < 4; ++b) {
                DWORD byte = (value >> (8 * b)) & 0xFF;
                // The last byte with bit 6 set wins, scanning EAX to EDX, low byte first:
                // 0x00430040 leaves 0x43.
                if ((byte & 0x40) != 0)
                    m_cacheDescriptor = byte;
            }
        }
    }
}

DWORD CCpuInfo::GetLeaf(DWORD nIndex, DWORD& eax, DWORD& ebx, DWORD& ecx, DWORD& edx) const
{
    eax = ebx = ecx = edx = 0;
    // A return of 0 may also be a genuine EAX of 0.
    if (!m_hasCpuId || m_leafTable == nullptr || nIndex >= m_leafCount)
        return 0;
    eax = m_leafTable[nIndex][0];
    ebx = m_leafTable[nIndex][1];
    ecx = m_leafTable[nIndex][2];
    edx = m_leafTable[nIndex][3];
    return eax;
}

DWORD CCpuInfo::ClassifyIntel(DWORD model6Answer) const
{
    if (_stricmp(m_vendor, g_szVendorIntel) != 0)
        return 0;
    // A signature of 0x0652 gives family 6, model 5.
    DWORD family = (m_signature >> 8) & 0xF;
    DWORD model = (m_signature >> 4) & 0xF;
    if (family != 6)
        return 0;
    if (model == 6)
        return model6Answer;
    if (model == 5) {
        // Model 5 is split by descriptor: exactly 0x40 gives 0x2001, another such as 0x43 gives
        // 0x4001, none gives 0.
        if (m_cacheDescriptor == 0x40)
            return 0x2001;
        return m_cacheDescriptor != 0 ? 0x4001 : 0;
    }
    return 0;
}

DWORD CCpuInfo::GetIntelModelClass() const { return ClassifyIntel(1); }

DWORD CCpuInfo::GetIntelModelFlags() const { return ClassifyIntel(0x1001); }

CSystemInfo& GetSystemInfo()
{
    // Built on the first call, so initialisers in other files can use it whatever their order.
    static CSystemInfo info;
    return info;
}

namespace {

// Asks the processor at program start, before main and so before the
// application object, whenever this file is part of the program.
[[maybe_unused]] CSystemInfo& g_systemInfoAtStart = GetSystemInfo();

} // namespace
