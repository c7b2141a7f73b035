/*
 * Runs the CPUID instruction on x86 builds and reports zeros on others. ReadCpuFacts takes its
 * data through CpuId, so the switch that hides the MMX bit affects both.
 */
#include "win32/CpuId.h"

#include "backend/TestHooks.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define VESHARN_HAS_CPUID 1
#else
#define VESHARN_HAS_CPUID 0
#endif

namespace {

std::atomic<bool> g_hideMmx{false};

} // namespace

namespace platform {

bool HasCpuId() { return VESHARN_HAS_CPUID != 0; }

bool CpuId(unsigned leaf, unsigned regs[4])
{
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
#if VESHARN_HAS_CPUID
    // The processor's own limit is checked too, because a leaf beyond it does not return
    // meaningful registers.
    if (leaf > kCpuIdMaxLeaf || leaf > static_cast<unsigned>(__get_cpuid_max(0, nullptr)))
        return false;
    __cpuid(leaf, regs[0], regs[1], regs[2], regs[3]);
    if (leaf == 1 && g_hideMmx.load())
        regs[3] &= ~kCpuFeatureMmx;
    return true;
#else
    (void)leaf;
    return false;
#endif
}

CpuFacts ReadCpuFacts()
{
    CpuFacts facts;
    unsigned regs[4];
    if (!CpuId(0, regs))
        return facts;
    facts.hasCpuId = true;
    facts.highestLeaf = regs[0];
    char vendor[12];
    // The vendor text lies in EBX, EDX, ECX, hence the register order 1, 3, 2.
    std::memcpy(vendor, &regs[1], 4);
    std::memcpy(vendor + 4, &regs[3], 4);
    std::memcpy(vendor + 8, &regs[2], 4);
    facts.vendor.assign(vendor, sizeof vendor);
    if (CpuId(1, regs)) {
        facts.signature = regs[0];
        facts.features = regs[3];
        // A signature of 0x652 gives stepping 2, model 5 and family 6.
        facts.stepping = regs[0] & 0xF;
        facts.model = (regs[0] >> 4) & 0xF;
        facts.family = (regs[0] >> 8) & 0xF;
    }
    return facts;
}

} // namespace platform

namespace testhooks {

void HideMmx(bool hide) { g_hideMmx.store(hide); }

} // namespace testhooks
