// The processor's vendor and feature flags, asked once at start-up through
// CPUID. The renderers read the feature word (bit 23 MMX) to pick their
// routines. Read-only after construction, so shared without a lock.
#pragma once

#include "mfc/Afx.h"

extern const char* const g_szVendorIntel; // "GenuineIntel"
extern const char* const g_szVendorAmd;   // "AuthenticAmd"
extern const char* const g_szVendorCyrix; // "CyrixInstead"

constexpr DWORD CPU_FEATURE_MMX = 1u << 23;

class CCpuInfo {
public:
    // Where the answers come from: the real instruction by default; tests
    // give a processor of their own.
    struct Source {
        bool (*hasCpuId)();
        // Fills regs (EAX, EBX, ECX, EDX) for the leaf; false when it cannot.
        bool (*cpuId)(unsigned leaf, unsigned regs[4]);
    };
    static Source ProcessorSource();

    CCpuInfo();
    explicit CCpuInfo(const Source& source);
    virtual ~CCpuInfo();
    CCpuInfo(const CCpuInfo&) = delete;
    CCpuInfo& operator=(const CCpuInfo&) = delete;

    // The stored registers of the leaf; all 0 without CPUID or past the table.
    DWORD GetLeaf(DWORD nIndex, DWORD& eax, DWORD& ebx, DWORD& ecx, DWORD& edx) const;

    // Intel family-6 classifications: 1 (first) or 0x1001 (second) for model
    // 6; for model 5, 0x2001 when the cache descriptor is 0x40, 0x4001 when it
    // is another non-zero value, 0 when it is 0; 0 otherwise.
    DWORD GetIntelModelClass() const;
    DWORD GetIntelModelFlags() const;

    BOOL HasMmx() const { return (m_features & CPU_FEATURE_MMX) != 0; }

    CString m_vendor;
    DWORD m_hasCpuId;
    DWORD m_highestLeaf;
    DWORD m_leafCount;
    DWORD m_features;
    DWORD m_signature;
    DWORD m_cacheDescriptor;
    DWORD** m_leafTable;

private:
    void Identify(const Source& source);
    DWORD ClassifyIntel(DWORD model6Answer) const;
};

// The process-wide system-information object; it holds the processor facts.
class CSystemInfo {
public:
    CSystemInfo() = default;
    ~CSystemInfo() = default;

    CCpuInfo m_cpuInfo;
};

// Built at program start (before main, so before the application object)
// or on first use, whichever comes first; destroyed at process exit.
CSystemInfo& GetSystemInfo();
