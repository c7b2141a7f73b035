// The cell blit routines' decoders against a plain byte-by-byte reading of
// the frame data, on random run-length coded streams and plain frames at 16,
// 24 and 32 bits: stretches of every length (the decoders write eight pixels
// a step and search for the next run eight bytes a step, so lengths and
// positions around multiples of eight matter), runs next to each other and
// across row ends, and data that ends anywhere, including between a run's
// marker and its count. Unclipped draws (palette realised by the routine) and
// clipped draws at random points and clips (palette prepared by the test).
//
// The frame data lie at the end of a heap block of exactly the file's size, so
// a decoder reading past them is caught by AddressSanitizer.
#include "dravek/video/PixelCompare.h"

#include "resource/DkDataTypes.h"
#include "video/DkVidImage.h"
#include "video/DkVidPal.h"
#include "video/DkVideo.h"

#include "fixtures/CellAnimWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using pixelcompare::PixelBuffer;

struct Lcg {
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

// A byte of a stream that is not the key.
uint8_t PixelByte(Lcg& rng, uint8_t key)
{
    const uint8_t b = static_cast<uint8_t>(rng.Below(256));
    return b == key ? static_cast<uint8_t>(b + 1) : b;
}

// A run-length coded stream of about the bytes a w x h frame needs, often
// cut short: stretches of 1 to 40 pixels, runs of 1 to 256 (mostly short),
// sometimes two runs in a row; the stream may end on a lone marker.
std::string RandomStream(Lcg& rng, uint8_t key, int w, int h)
{
    std::string s;
    const size_t pixels = size_t(w) * h;
    size_t covered = 0;
    while (covered < pixels) {
        if (rng.Below(3) == 0) {
            const uint32_t count = rng.Below(8) == 0 ? rng.Below(256) : rng.Below(12);
            s += char(key);
            s += char(count);
            covered += count + 1;
        } else {
            const uint32_t n = 1 + (rng.Below(4) == 0 ? rng.Below(40) : rng.Below(17));
            for (uint32_t i = 0; i < n && covered < pixels; ++i, ++covered)
                s += char(PixelByte(rng, key));
        }
    }
    switch (rng.Below(4)) {
    case 0: // cut anywhere
        s.resize(rng.Below(static_cast<uint32_t>(s.size()) + 1));
        break;
    case 1: // a lone marker at the end of a shortened stream
        s.resize(rng.Below(static_cast<uint32_t>(s.size()) + 1));
        s += char(key);
        break;
    default: // whole
        break;
    }
    return s;
}

// What a plain reader makes of the frame data: per pixel (row-major) its
// index, -1 for transparent, -2 for not reached before the data ended.
std::vector<int> ReadFrame(const CCellImage::FrameInfo& f)
{
    const size_t pixels = size_t(f.nWidth) * f.nHeight;
    std::vector<int> out(pixels, -2);
    if (!f.bCompressed) {
        // Only whole rows are drawn.
        const size_t rows = std::min<size_t>(f.nDataSize / std::max<uint32_t>(f.nWidth, 1), f.nHeight);
        for (size_t i = 0; i < rows * f.nWidth; ++i)
            out[i] = f.pData[i];
        return out;
    }
    size_t at = 0;
    for (size_t i = 0; at < pixels && i < f.nDataSize; ++i) {
        const BYTE b = f.pData[i];
        if (b != f.nCompressedColor) {
            out[at++] = b;
            continue;
        }
        if (i + 1 >= f.nDataSize)
            break;
        const size_t run = size_t(f.pData[++i]) + 1;
        for (size_t k = 0; k < run && at < pixels; ++k)
            out[at++] = -1;
    }
    return out;
}

// The frame read as above, drawn with its top-left at (x, y), only pixels
// inside the clip; plainKeyed leaves plain pixels of the key unwritten.
PixelBuffer Expected(const CCellImage::FrameInfo& f, const std::vector<int>& read, const PixelBuffer& before,
                     int x, int y, const RECT& clip, bool plainKeyed)
{
    PixelBuffer out = before;
    for (int r = 0; r < int(f.nHeight); ++r)
        for (int c = 0; c < int(f.nWidth); ++c) {
            const int i = read[size_t(r) * f.nWidth + c];
            const int bx = x + c, by = y + r;
            if (i < 0 || (plainKeyed && !f.bCompressed && i == f.nCompressedColor))
                continue;
            if (bx < clip.left || bx >= clip.right || by < clip.top || by >= clip.bottom)
                continue;
            out.Set(bx, by, g_convertedPalette[i]);
        }
    return out;
}

// Whether the rows up to (not including) row `rows` were all read.
bool RowsRead(const CCellImage::FrameInfo& f, const std::vector<int>& read, size_t rows)
{
    const size_t n = rows * f.nWidth;
    return n == 0 || read[n - 1] != -2;
}

struct DepthForms {
    int depth;
    DWORD masks[3];
    BOOL (CCellImage::*draw)(void*, LONG, DWORD);
    BOOL (CCellImage::*clipped)(void*, LONG, POINT, const RECT&, DWORD);
};

const DepthForms kDepths[] = {
    {16, {0xF800, 0x07E0, 0x001F}, &CCellImage::Draw16, &CCellImage::DrawClipped16},
    {24, {0xFF0000, 0x00FF00, 0x0000FF}, &CCellImage::Draw24, &CCellImage::DrawClipped24},
    {32, {0xFF0000, 0x00FF00, 0x0000FF}, &CCellImage::Draw32, &CCellImage::DrawClipped32},
};

// One frame's file in a block of exactly its size, parsed, held by an image
// of the display.
class LoadedFrame {
public:
    LoadedFrame(const std::string& bytes, CDisplay& display)
        : m_size(bytes.size()), m_block(new BYTE[bytes.size()])
    {
        std::memcpy(m_block.get(), bytes.data(), bytes.size());
        m_res.m_pData = m_block.get();
        m_res.m_size = static_cast<uint32_t>(m_size);
        m_parsed = m_res.Parse() != FALSE;
        m_image.m_pDisplay = &display;
        m_image.SetResourceObject(&m_res);
    }
    ~LoadedFrame()
    {
        m_image.m_pFrameEntry = nullptr;
        m_image.m_resource.m_pResource = nullptr;
        m_res.m_pData = nullptr;
        m_res.m_size = 0;
    }
    bool Parsed() const { return m_parsed; }
    CCellImage& Image()
    {
        m_image.m_pFrameEntry = m_res.GetFrameEntry(0);
        return m_image;
    }

private:
    size_t m_size;
    std::unique_ptr<BYTE[]> m_block;
    CBamResource m_res;
    bool m_parsed = false;
    CCellImage m_image;
};

class CellBlitStreams : public ::testing::Test {
protected:
    void TearDown() override { display.SetCurrentDisplayMode(nullptr); }

    void UseDepth(const DepthForms& d)
    {
        display.SetCurrentDisplayMode(nullptr);
        display.SetBitDepth(d.depth, FALSE);
        mode = std::make_unique<CDisplayMode>();
        mode->m_pDisplay = &display;
        DDPIXELFORMAT format{};
        format.dwSize = sizeof(format);
        format.dwFlags = DDPF_RGB;
        format.dwRGBBitCount = static_cast<DWORD>(d.depth);
        format.dwRBitMask = d.masks[0];
        format.dwGBitMask = d.masks[1];
        format.dwBBitMask = d.masks[2];
        mode->ReadPixelFormat(format);
        display.SetCurrentDisplayMode(mode.get());
    }

    CDisplay display;
    std::unique_ptr<CDisplayMode> mode;
};

std::vector<uint32_t> RandomPalette(Lcg& rng)
{
    std::vector<uint32_t> p(256);
    for (uint32_t& c : p)
        c = rng.Next() & 0xFFFFFF;
    return p;
}

// The caller-prepared palette of the clipped routines: random slots of the
// depth's width.
void PrepareRandomPalette(Lcg& rng, int depth)
{
    for (DWORD& slot : g_convertedPalette)
        slot = depth == 16 ? (rng.Next() & 0xFFFF) : depth == 24 ? (rng.Next() & 0xFFFFFF) : (rng.Next() ^ (rng.Next() << 24));
}

TEST_F(CellBlitStreams, EveryStreamDrawsAsAPlainReadingOfIt)
{
    const int widths[] = {1, 3, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 33, 64, 71};
    Lcg rng{20240611u};
    for (const DepthForms& d : kDepths) {
        UseDepth(d);
        for (int round = 0; round < 300; ++round) {
            const int w = widths[rng.Below(std::size(widths))];
            const int h = 1 + int(rng.Below(6));
            const uint8_t key = rng.Below(2) == 0 ? 0 : uint8_t(1 + rng.Below(255));
            const bool runLength = rng.Below(5) != 0;

            fixtures::CellAnimWriter writer;
            writer.SetCompressedColor(key).SetPalette(RandomPalette(rng));
            std::string bytes;
            if (runLength) {
                writer.AddFrameCoded(uint16_t(w), uint16_t(h), 0, 0, RandomStream(rng, key, w, h));
                writer.AddCycle({0});
                bytes = writer.Bytes();
            } else {
                std::vector<uint8_t> pixels(size_t(w) * h);
                for (uint8_t& p : pixels)
                    p = rng.Below(4) == 0 ? key : uint8_t(rng.Below(256));
                writer.AddFrame(uint16_t(w), uint16_t(h), 0, 0, pixels, false);
                writer.AddCycle({0});
                bytes = writer.Bytes();
                bytes.resize(bytes.size() - rng.Below(uint32_t(w) * 2 + 1) % (pixels.size() + 1));
            }
            LoadedFrame frame(bytes, display);
            ASSERT_TRUE(frame.Parsed());
            // Without its data (a plain frame cut short, a coded one without
            // a byte) the frame is not drawn at all.
            CCellImage::FrameInfo info;
            const bool hasData = frame.Image().GetCachedFrameInfo(info) != FALSE;
            if (!hasData) {
                info.nWidth = uint32_t(w);
                info.nHeight = uint32_t(h);
                info.bCompressed = runLength;
            }
            const std::vector<int> read = hasData ? ReadFrame(info) : std::vector<int>(size_t(w) * h, -2);
            SCOPED_TRACE(testing::Message() << d.depth << " bits, round " << round << ": " << w << " x " << h
                                            << (runLength ? " coded" : " plain") << ", key " << int(key)
                                            << ", " << info.nDataSize << " data bytes");

            // Unclipped, the palette realised by the routine.
            PixelBuffer whole(w, h, d.depth);
            whole.Fill(0x5A5A5A5A);
            const PixelBuffer wholeBefore = whole;
            const BOOL drawn = (frame.Image().*d.draw)(whole.Data(), whole.Pitch(), 0);
            EXPECT_EQ(drawn != FALSE, RowsRead(info, read, size_t(h)));
            EXPECT_TRUE(pixelcompare::Equal(
                whole, Expected(info, read, wholeBefore, 0, 0, RECT{0, 0, w, h}, /*plainKeyed=*/false)));

            // Clipped at a point, inside a buffer with room around the frame.
            PrepareRandomPalette(rng, d.depth);
            const int bw = w + 12, bh = h + 4;
            PixelBuffer clipped(bw, bh, d.depth);
            clipped.Fill(0x3C3C3C3C);
            const PixelBuffer clippedBefore = clipped;
            const POINT at{int(rng.Below(uint32_t(bw) + 8)) - 8, int(rng.Below(uint32_t(bh) + 4)) - 4};
            const int left = int(rng.Below(uint32_t(bw))), top = int(rng.Below(uint32_t(bh)));
            const RECT clip{left, top, left + 1 + int(rng.Below(uint32_t(bw - left))),
                            top + 1 + int(rng.Below(uint32_t(bh - top)))};
            const BOOL clippedDrawn = (frame.Image().*d.clipped)(clipped.Data(), clipped.Pitch(), at, clip, 0);
            const int r0 = std::max<int>(clip.top - at.y, 0), r1 = std::min<int>(clip.bottom - at.y, h);
            const int c0 = std::max<int>(clip.left - at.x, 0), c1 = std::min<int>(clip.right - at.x, w);
            const bool nothingVisible = r0 >= r1 || c0 >= c1;
            EXPECT_EQ(clippedDrawn != FALSE, hasData && (nothingVisible || RowsRead(info, read, size_t(r1))))
                << "at " << at.x << ", " << at.y << " clip " << clip.left << ", " << clip.top << ", " << clip.right
                << ", " << clip.bottom;
            // The 16-bit routine writes plain frames' key pixels; the others
            // leave them.
            EXPECT_TRUE(pixelcompare::Equal(clipped, Expected(info, read, clippedBefore, at.x, at.y, clip,
                                                              /*plainKeyed=*/d.depth != 16)))
                << "at " << at.x << ", " << at.y << " clip " << clip.left << ", " << clip.top << ", " << clip.right
                << ", " << clip.bottom;
        }
    }
}

} // namespace
