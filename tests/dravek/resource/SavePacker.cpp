// The saved-game archive's compressor: its streams are compress2's at level
// 1 byte for byte, run after run through the one kept compressor, and its
// check value is zlib's, at the lengths and byte values where the sums it
// keeps in lanes are largest or change their step.
#include "resource/DkSavePacker.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(size_t n, int kind)
{
    std::vector<uint8_t> bytes(n);
    uint32_t x = 0x9E3779B9u + static_cast<uint32_t>(kind);
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        switch (kind) {
        case 0: // incompressible
            bytes[i] = static_cast<uint8_t>(x >> 24);
            break;
        case 1: // the largest sums
            bytes[i] = 0xFF;
            break;
        default: // runs of records, as an area's state
            bytes[i] = static_cast<uint8_t>((i % 56 < 8) ? (i / 56) : (i % 7) * 3);
            break;
        }
    }
    return bytes;
}

std::vector<uint8_t> Compress2(const std::vector<uint8_t>& raw)
{
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(length);
    EXPECT_EQ(compress2(packed.data(), &length, raw.data(), static_cast<uLong>(raw.size()), 1), Z_OK);
    packed.resize(length);
    return packed;
}

const size_t kLengths[] = {0, 1, 15, 16, 17, 5551, 5552, 5553, 5568, 65535, 65536, 100003, 1u << 20};

} // namespace

TEST(SavePacker, StreamsAreCompress2sAtLevelOneRunAfterRun)
{
    CSavePacker packer;
    ASSERT_TRUE(packer.IsReady());
    // Large runs first, so that later ones follow a compressor that was used.
    for (int kind : {0, 1, 2}) {
        for (auto it = std::rbegin(kLengths); it != std::rend(kLengths); ++it) {
            const std::vector<uint8_t> raw = Bytes(*it, kind);
            std::vector<uint8_t> out(CSavePacker::Bound(static_cast<uint32_t>(raw.size())));
            uint32_t packed = 0;
            ASSERT_TRUE(packer.Pack(raw.data(), static_cast<uint32_t>(raw.size()), out.data(), out.size(), packed))
                << *it << " kind " << kind;
            out.resize(packed);
            EXPECT_EQ(out, Compress2(raw)) << *it << " kind " << kind;
        }
    }
}

TEST(SavePacker, TooLittleRoomFailsAndTheNextRunIsStillRight)
{
    CSavePacker packer;
    const std::vector<uint8_t> raw = Bytes(70000, 0);
    std::vector<uint8_t> out(CSavePacker::Bound(70000));
    uint32_t packed = 0;
    EXPECT_FALSE(packer.Pack(raw.data(), 70000, out.data(), 5, packed));
    EXPECT_FALSE(packer.Pack(raw.data(), 70000, out.data(), 60000, packed));
    ASSERT_TRUE(packer.Pack(raw.data(), 70000, out.data(), out.size(), packed));
    out.resize(packed);
    EXPECT_EQ(out, Compress2(raw));
}

TEST(SavePacker, CheckValueIsZlibsFromAnyStart)
{
    for (int kind : {0, 1, 2}) {
        for (size_t n : kLengths) {
            const std::vector<uint8_t> bytes = Bytes(n, kind);
            // Starts as a check value can be: both halves below 65521.
            for (uint32_t start : {1u, 0xFFF0FFF0u, 0x12345678u}) {
                // zlib answers 1 for no buffer at all; no bytes leave any start.
                const uint32_t expected = n == 0 ? start : static_cast<uint32_t>(adler32_z(start, bytes.data(), n));
                EXPECT_EQ(CSavePacker::Adler32(start, bytes.data(), n), expected)
                    << n << " kind " << kind << " start " << start;
            }
            // Unaligned.
            if (n > 3) {
                EXPECT_EQ(CSavePacker::Adler32(1, bytes.data() + 3, n - 3),
                          static_cast<uint32_t>(adler32_z(1, bytes.data() + 3, n - 3)));
            }
        }
    }
}
