// CSpareBuffers: freed resource buffers kept for the next one of about their
// length, always handed out cleared.
#include "resource/DkSpareBuffers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Long enough to be kept when given back, which the byte counts below depend on.
constexpr size_t kLength = 64 * 1024;

TEST(SpareBuffers, AReusedBufferComesBackCleared)
{
    CSpareBuffers spares;
    BYTE* pFirst = spares.Take(kLength);
    ASSERT_NE(pFirst, nullptr);
    // A non-zero fill, so that a buffer reused without clearing would show.
    std::memset(pFirst, 0xAB, kLength);
    spares.Give(pFirst);
    EXPECT_EQ(spares.GetSpareBytes(), kLength);

    // A little shorter still fits the kept buffer.
    BYTE* pSecond = spares.Take(kLength - 100);
    EXPECT_EQ(pSecond, pFirst);
    // The whole buffer leaves the count, although the request was 100 bytes shorter.
    EXPECT_EQ(spares.GetSpareBytes(), 0u);
    for (size_t i = 0; i < kLength - 100; ++i)
        ASSERT_EQ(pSecond[i], 0) << "at " << i;
    spares.Give(pSecond);
}

TEST(SpareBuffers, ABufferMuchLargerThanTheRequestIsNotHandedOut)
{
    CSpareBuffers spares;
    BYTE* pLarge = spares.Take(4 * kLength);
    spares.Give(pLarge);
    BYTE* pSmall = spares.Take(kLength);
    // The spares still hold pLarge, so the allocator cannot hand out the same address by chance.
    EXPECT_NE(pSmall, pLarge);
    EXPECT_EQ(spares.GetSpareBytes(), 4 * kLength);
    // Nor one that is too short.
    BYTE* pLonger = spares.Take(5 * kLength);
    EXPECT_NE(pLonger, pLarge);
    spares.Give(pSmall);
    spares.Give(pLonger);
}

TEST(SpareBuffers, KeepsNeitherShortBuffersNorMoreThanItsLimit)
{
    CSpareBuffers spares;
    spares.Give(spares.Take(CSpareBuffers::kMinSpareLength - 1));
    EXPECT_EQ(spares.GetSpareBytes(), 0u);

    const size_t nHalf = CSpareBuffers::kMaxSpareBytes / 2;
    // All three are taken before the first is given back; otherwise a later Take could reuse an
    // earlier buffer. Two halves fill the limit exactly, so the third finds no room and the count
    // stays at the limit.
    BYTE* pA = spares.Take(nHalf);
    BYTE* pB = spares.Take(nHalf);
    BYTE* pC = spares.Take(nHalf);
    spares.Give(pA);
    spares.Give(pB);
    spares.Give(pC);
    EXPECT_EQ(spares.GetSpareBytes(), CSpareBuffers::kMaxSpareBytes);
    spares.Clear();
    EXPECT_EQ(spares.GetSpareBytes(), 0u);
}

TEST(SpareBuffers, ABufferItDidNotMakeIsFreed)
{
    CSpareBuffers spares;
    // By length alone this buffer would be kept, so a count of zero shows that its origin decides.
    // Giving null leaves the count unchanged too.
    spares.Give(new BYTE[kLength]);
    spares.Give(nullptr);
    EXPECT_EQ(spares.GetSpareBytes(), 0u);
}

} // namespace
