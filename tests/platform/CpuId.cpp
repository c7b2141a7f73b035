/*
 * Checks the raw CPUID query against the facts read from it, on whatever processor runs the tests.
 * Expected values therefore come from the query's own registers, not from fixed numbers. The tests
 * also cover the switch that hides MMX, which affects both ways of asking.
 */
#include "backend/TestHooks.h"
#include "win32/CpuId.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

class Processor : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!platform::HasCpuId())
            GTEST_SKIP() << "no CPUID on this processor";
    }
    // Also runs after a failed assertion, so a hidden MMX bit does not reach later tests.
    void TearDown() override { testhooks::HideMmx(false); }
};

TEST_F(Processor, LeavesZeroToTwoOnlyAndTheFactsAgreeWithThem)
{
    unsigned regs[4];
    ASSERT_TRUE(platform::CpuId(0, regs));
    unsigned highest = regs[0];
    EXPECT_GE(highest, 1u);

    platform::CpuFacts facts = platform::ReadCpuFacts();
    EXPECT_TRUE(facts.hasCpuId);
    EXPECT_EQ(facts.highestLeaf, highest);
    ASSERT_EQ(facts.vendor.size(), 12u);
    for (char c : facts.vendor)
        EXPECT_TRUE(std::isprint(static_cast<unsigned char>(c))) << facts.vendor;

    ASSERT_TRUE(platform::CpuId(1, regs));
    EXPECT_EQ(facts.signature, regs[0]);
    EXPECT_EQ(facts.features, regs[3]);
    // A signature of 0x543 gives stepping 3, model 4 and family 5.
    EXPECT_EQ(facts.stepping, regs[0] & 0xF);
    EXPECT_EQ(facts.model, (regs[0] >> 4) & 0xF);
    EXPECT_EQ(facts.family, (regs[0] >> 8) & 0xF);

    // Filled with nonzero values so that the zeros below prove the refused call cleared them.
    unsigned beyond[4] = {1, 2, 3, 4};
    EXPECT_FALSE(platform::CpuId(3, beyond));
    EXPECT_EQ(beyond[0] | beyond[1] | beyond[2] | beyond[3], 0u);
}

TEST_F(Processor, HideMmxClearsOnlyBit23OfLeafOne)
{
    unsigned shown[4], hidden[4];
    ASSERT_TRUE(platform::CpuId(1, shown));
    testhooks::HideMmx(true);
    ASSERT_TRUE(platform::CpuId(1, hidden));
    EXPECT_EQ(hidden[3] & platform::kCpuFeatureMmx, 0u);
    EXPECT_EQ(hidden[3], shown[3] & ~platform::kCpuFeatureMmx);
    EXPECT_EQ(hidden[0], shown[0]);
    EXPECT_FALSE(platform::ReadCpuFacts().HasMmx());

    testhooks::HideMmx(false);
    unsigned again[4];
    ASSERT_TRUE(platform::CpuId(1, again));
    EXPECT_EQ(again[3], shown[3]);
    EXPECT_EQ(platform::ReadCpuFacts().HasMmx(), (shown[3] & platform::kCpuFeatureMmx) != 0);
}

} // namespace
