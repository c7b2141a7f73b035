// Scrambling and unscrambling of text resources in place, and agreement of
// the engine's routines with the fixture writer's scrambled text.
#include "resource/DkScramble.h"

#include "fixtures/TextResourceWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The vector is the text followed by spare bytes of 0xEE, room for a routine that lengthens the
// text in place. The text's own length travels separately, so the spare bytes never count as text.
std::vector<uint8_t> Bytes(const std::string& s, size_t spare = 0)
{
    std::vector<uint8_t> v(s.begin(), s.end());
    v.resize(s.size() + spare, 0xEE);
    return v;
}

// Only the first length bytes are read, so length must not exceed the vector's size.
std::string Text(const std::vector<uint8_t>& v, uint32_t length) { return std::string(v.begin(), v.begin() + length); }

TEST(Scramble, UnscrambleLeavesShortAndUnmarkedBuffersAlone)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"one marker byte", std::string("\xFF", 1)},
        {"plain text", "2DA V1.0"},
        {"half a marker", std::string("\xFF\x41xyz", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For the empty case the vector has no elements, so data() may be null and the routine is
        // called with length 0.
        std::vector<uint8_t> buffer = Bytes(c.bytes);
        uint32_t length = uint32_t(c.bytes.size());
        EXPECT_EQ(UnscrambleText(buffer.data(), length), 0);
        EXPECT_EQ(length, c.bytes.size());
        EXPECT_EQ(Text(buffer, length), c.bytes);
    }
}

TEST(Scramble, MarkerAloneUnscramblesToNothing)
{
    // The count of 2 is given because the marker is raw bytes, with no terminator to rely on.
    std::vector<uint8_t> buffer = Bytes(std::string(reinterpret_cast<const char*>(scramble::Marker()), 2));
    uint32_t length = 2;
    EXPECT_EQ(UnscrambleText(buffer.data(), length), 1);
    EXPECT_EQ(length, 0u);
}

TEST(Scramble, RoundTripOverTheKeyLengthAndAgreementWithTheWriter)
{
    // 150 bytes: the key repeats more than twice.
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += char('A' + i % 26);
    // The two spare bytes take the marker: 150 characters become 152.
    std::vector<uint8_t> buffer = Bytes(text, 2);
    uint32_t length = uint32_t(text.size());
    ASSERT_EQ(ScrambleText(buffer.data(), length), 1);
    EXPECT_EQ(length, text.size() + 2);
    EXPECT_EQ(Text(buffer, length), fixtures::ScrambledText(text));
    // Skipping the two marker bytes shows that the text itself was changed, not merely prefixed.
    EXPECT_NE(Text(buffer, length).substr(2), text);

    // Scrambling twice is refused.
    EXPECT_EQ(ScrambleText(buffer.data(), length), 0);
    EXPECT_EQ(length, text.size() + 2);

    ASSERT_EQ(UnscrambleText(buffer.data(), length), 1);
    EXPECT_EQ(length, text.size());
    EXPECT_EQ(Text(buffer, length), text);
}

TEST(Scramble, TextThatBeginsWithTheMarkerCountsAsScrambled)
{
    // The literal is split because a, b and c are hex digits and would otherwise be read as part
    // of the escape.
    const std::string text = std::string("\xFF\xFF", 2) + "abc";
    std::vector<uint8_t> buffer = Bytes(text, 2);
    uint32_t length = uint32_t(text.size());
    EXPECT_EQ(ScrambleText(buffer.data(), length), 0);
    // Just the length is checked, 5 - 2 = 3: the letters were never scrambled, so what
    // unscrambling makes of them has no meaning.
    EXPECT_EQ(UnscrambleText(buffer.data(), length), 1);
    EXPECT_EQ(length, 3u);
}

TEST(Scramble, EmptyTextScramblesToTheMarker)
{
    std::vector<uint8_t> buffer(2, 0);
    uint32_t length = 0;
    ASSERT_EQ(ScrambleText(buffer.data(), length), 1);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(buffer[0], scramble::Marker()[0]);
    EXPECT_EQ(buffer[1], scramble::Marker()[1]);
}

} // namespace
