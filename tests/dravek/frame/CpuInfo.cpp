// Processor identification over scripted processors, and once over the real one.
#include "frame/DkCpuInfo.h"

#include "backend/TestHooks.h"
#include "win32/CpuId.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// A scripted processor: its leaves, which leaves were asked, and whether it
// has the instruction at all.
struct FakeProcessor {
    bool hasCpuId = true;
    // Indexed by leaf, then by register in the order EAX, EBX, ECX, EDX.
    unsigned leaves[8][4] = {};
    std::set<unsigned> asked;

    // The vendor text is spread over EBX, EDX and ECX in that order, not in the order of the
    // array: "GenuineIntel" puts "Genu" in slot 1, "ineI" in slot 3 and "ntel" in slot 2. The
    // highest leaf goes in EAX.
    void SetVendor(const char* twelve, unsigned highest)
    {
        leaves[0][0] = highest;
        std::memcpy(&leaves[0][1], twelve, 4);
        std::memcpy(&leaves[0][3], twelve + 4, 4);
        std::memcpy(&leaves[0][2], twelve + 8, 4);
    }
    // Family 6, model 2 gives 0x600 | 0x20 | 3 = 0x623; the low 3 is a fixed stepping.
    void SetSignature(unsigned family, unsigned model) { leaves[1][0] = (family << 8) | (model << 4) | 3; }
};

// Global because CCpuInfo::Source holds plain function pointers, which cannot carry an object with
// them.
FakeProcessor g_fake;

bool FakeHasCpuId() { return g_fake.hasCpuId; }

bool FakeCpuId(unsigned leaf, unsigned regs[4])
{
    // Noted before the range check, so that a request for a leaf that is refused is recorded as
    // well.
    g_fake.asked.insert(leaf);
    // The first test keeps the index inside the array; the second acts as a processor that knows
    // no leaf above its highest.
    if (leaf >= 8 || leaf > g_fake.leaves[0][0]) {
        regs[0] = regs[1] = regs[2] = regs[3] = 0;
        return false;
    }
    std::memcpy(regs, g_fake.leaves[leaf], sizeof g_fake.leaves[leaf]);
    return true;
}

const CCpuInfo::Source kFake{&FakeHasCpuId, &FakeCpuId};

class CpuInfoTest : public ::testing::Test {
protected:
    // Starts each test from an empty processor, with no leaves and no requests left from the one
    // before.
    void SetUp() override { g_fake = FakeProcessor{}; }
};

// Also checks that the return value repeats EAX. The four variables start uninitialised, so
// GetLeaf has to set them all, even for a leaf it does not hold.
std::string LeafOf(const CCpuInfo& info, DWORD index)
{
    DWORD a, b, c, d;
    DWORD result = info.GetLeaf(index, a, b, c, d);
    EXPECT_EQ(result, a);
    return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d);
}

} // namespace

TEST_F(CpuInfoTest, WithoutCpuIdEverythingIsUnknownOrZero)
{
    g_fake.hasCpuId = false;
    // Vendor and features are filled in although the instruction is missing, so any use of them
    // would show in the checks below.
    g_fake.SetVendor("GenuineIntel", 2);
    g_fake.leaves[1][3] = CPU_FEATURE_MMX;
    CCpuInfo info(kFake);
    EXPECT_STREQ(info.m_vendor, "unknown");
    EXPECT_EQ(info.m_hasCpuId, 0u);
    EXPECT_EQ(info.m_features, 0u);
    EXPECT_FALSE(info.HasMmx());
    EXPECT_EQ(info.m_leafCount, 0u);
    EXPECT_EQ(info.m_leafTable, nullptr);
    EXPECT_EQ(LeafOf(info, 0), "0,0,0,0");
    EXPECT_EQ(info.GetIntelModelClass(), 0u);
    EXPECT_TRUE(g_fake.asked.empty());
}

TEST_F(CpuInfoTest, ReadsVendorFeaturesAndLeavesButNeverLeafThree)
{
    g_fake.SetVendor("AuthenticAMD", 3);
    g_fake.SetSignature(6, 2);
    g_fake.leaves[1][3] = CPU_FEATURE_MMX | 1;
    g_fake.leaves[3][0] = 0x1111;
    g_fake.leaves[3][3] = 0x2222;
    CCpuInfo info(kFake);
    EXPECT_EQ(info.m_hasCpuId, 1u);
    EXPECT_STREQ(info.m_vendor, "AuthenticAMD");
    EXPECT_EQ(info.m_highestLeaf, 3u);
    EXPECT_EQ(info.m_leafCount, 4u);
    EXPECT_EQ(info.m_features, CPU_FEATURE_MMX | 1);
    EXPECT_TRUE(info.HasMmx());
    EXPECT_EQ(info.m_signature, 0x623u);
    // Leaf 3 keeps its place in the table (highest leaf 3, so four entries) but stays zero,
    // although the fake holds values for it.
    EXPECT_EQ(LeafOf(info, 3), "0,0,0,0");
    EXPECT_EQ(LeafOf(info, 1), std::to_string(0x623) + ",0,0," + std::to_string(CPU_FEATURE_MMX | 1));
    EXPECT_EQ(LeafOf(info, 4), "0,0,0,0");
    EXPECT_EQ(g_fake.asked.count(3), 0u);
    EXPECT_EQ(info.GetIntelModelClass(), 0u) << "not Intel";
}

TEST_F(CpuInfoTest, HighestLeafOneLeavesTheCacheDescriptorZero)
{
    g_fake.SetVendor("GenuineIntel", 1);
    g_fake.SetSignature(6, 5);
    g_fake.leaves[2][0] = 0x40404040; // present in the fake, but beyond the highest leaf
    CCpuInfo info(kFake);
    EXPECT_EQ(info.m_leafCount, 2u);
    EXPECT_EQ(info.m_cacheDescriptor, 0u);
    EXPECT_EQ(LeafOf(info, 2), "0,0,0,0");
    EXPECT_EQ(info.GetIntelModelClass(), 0u) << "model 5 without a descriptor";
}

TEST_F(CpuInfoTest, TheLastCacheByteWithBit6Wins)
{
    g_fake.SetVendor("GenuineIntel", 2);
    // Bytes low first: EAX 01 43 00 00, EBX 00 00 00 00, ECX 7f 00 00 00, EDX 00 41 00 02.
    g_fake.leaves[2][0] = 0x00004301;
    g_fake.leaves[2][2] = 0x0000007F;
    g_fake.leaves[2][3] = 0x02004100;
    CCpuInfo info(kFake);
    // The registers are searched in the order EAX, EBX, ECX, EDX. Bit 6 (0x40) is set in 0x43,
    // 0x7F and 0x41 but not in 0x02, so 0x41 is the last to count.
    EXPECT_EQ(info.m_cacheDescriptor, 0x41u);

    // Without EDX the last byte with bit 6 is the 0x7F in ECX.
    g_fake.leaves[2][3] = 0;
    CCpuInfo second(kFake);
    EXPECT_EQ(second.m_cacheDescriptor, 0x7Fu);
}

TEST_F(CpuInfoTest, IntelModelClassifications)
{
    // Model 6 is classified without a cache byte, while model 5 depends on it: 0x40 and 0x44 give
    // different classes and no byte gives 0. The other rows break one condition each: model,
    // family or vendor.
    struct Case {
        const char* vendor;
        unsigned family, model, cacheByte;
        DWORD first, second;
    } cases[] = {
        {"GenuineIntel", 6, 6, 0, 1, 0x1001},
        {"GENUINEintel", 6, 6, 0, 1, 0x1001}, // the vendor is compared without case
        {"GenuineIntel", 6, 5, 0x40, 0x2001, 0x2001},
        {"GenuineIntel", 6, 5, 0x44, 0x4001, 0x4001},
        {"GenuineIntel", 6, 5, 0, 0, 0},
        {"GenuineIntel", 6, 7, 0x40, 0, 0},
        {"GenuineIntel", 5, 6, 0, 0, 0},
        {"CyrixInstead", 6, 6, 0, 0, 0},
    };
    for (const Case& c : cases) {
        g_fake = FakeProcessor{};
        g_fake.SetVendor(c.vendor, 2);
        g_fake.SetSignature(c.family, c.model);
        // Puts the byte second in EAX: 0x44 becomes 0x4400.
        g_fake.leaves[2][0] = c.cacheByte << 8;
        CCpuInfo info(kFake);
        EXPECT_EQ(info.GetIntelModelClass(), c.first) << c.vendor << " " << c.family << "/" << c.model;
        EXPECT_EQ(info.GetIntelModelFlags(), c.second) << c.vendor << " " << c.family << "/" << c.model;
    }
}

TEST(CpuInfoReal, AgreesWithTheProcessor)
{
    platform::CpuFacts facts = platform::ReadCpuFacts();
    const CCpuInfo& info = GetSystemInfo().m_cpuInfo;
    EXPECT_EQ(info.m_hasCpuId != 0, facts.hasCpuId);
    if (facts.hasCpuId) {
        EXPECT_EQ(std::string(static_cast<LPCSTR>(info.m_vendor)), facts.vendor);
        EXPECT_EQ(info.m_features, facts.features);
        EXPECT_EQ(info.m_highestLeaf, facts.highestLeaf);
    } else {
        EXPECT_STREQ(info.m_vendor, "unknown");
    }

    testhooks::HideMmx(true);
    CCpuInfo hidden;
    EXPECT_FALSE(hidden.HasMmx());
    // Switched back so that processors read by later tests are not affected.
    testhooks::HideMmx(false);
}
