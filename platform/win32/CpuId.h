// The processor's identification through the CPUID instruction.
//
// Only the standard leaves 0 to 2 are offered, as the code reads them; the
// MMX bit (leaf 1, EDX bit 23) can be hidden by tests (testhooks::HideMmx) to
// exercise the plain routines on any machine.
#pragma once

#include "win32/WinTypes.h"

#include <string>

namespace platform {

constexpr unsigned kCpuIdMaxLeaf = 2;
constexpr unsigned kCpuFeatureMmx = 1u << 23;

// True when the processor has the CPUID instruction (every x86-64 one does;
// other architectures answer false).
bool HasCpuId();

// Runs CPUID for leaf (0, 1 or 2) into regs as EAX, EBX, ECX, EDX. Answers
// false, with regs zeroed, for a leaf above 2 or above the processor's
// highest standard leaf, or without CPUID. Leaf 0's EAX is the processor's own
// highest leaf, which may be above 2.
bool CpuId(unsigned leaf, unsigned regs[4]);

// The facts the code reads, gathered from leaves 0 and 1.
struct CpuFacts {
    bool hasCpuId = false;
    std::string vendor;        // the 12 characters of EBX, EDX, ECX of leaf 0; empty without CPUID
    unsigned highestLeaf = 0;  // EAX of leaf 0
    unsigned signature = 0;    // EAX of leaf 1 (0 without it)
    unsigned features = 0;     // EDX of leaf 1 (0 without it)
    unsigned stepping = 0;     // signature bits 0-3
    unsigned model = 0;        // signature bits 4-7
    unsigned family = 0;       // signature bits 8-11
    bool HasMmx() const { return (features & kCpuFeatureMmx) != 0; }
};
CpuFacts ReadCpuFacts();

} // namespace platform
