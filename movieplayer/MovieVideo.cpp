// Movie video: the video set-up record, the two frame buffers, the colour
// conversion tables of high-colour movies, and the decoders of the three
// video codings (block words, block words with a change mask, and the block
// coding with sixteen kinds per 8 × 8 block), in 8-bit and high colour, with
// the half-height variant of the block coding for line-doubled screens.
//
// Every decoder checks its coded data: a block word, motion offset or run
// that reaches outside the frame buffers, a map that does not cover the
// updated area, or data that ends early makes the record bad (MOVIE_ERR_INVALID).
// Pattern kinds are expanded through a local 8 × 8 block that is then stored
// line by line.
//
// Runs on the caller's thread only (see MoviePlayer.h).
#include "MovieInternal.h"

#include "util/ByteOrder.h"

#include <bit>
#include <cstring>

namespace movieplayer {

namespace {

// VideoSetupRecord holds both the pixel width and the line count to this, so a line takes at most
// 32768 bytes and the int line arithmetic in the decoders stays small.
constexpr DWORD kMaxSide = 16384; // the largest surface side the display offers

// ---- Frame buffers -------------------------------------------------------------

bool CreateSurface(MoviePlayerState& st, const DDPIXELFORMAT& format, LPDIRECTDRAWSURFACE& out)
{
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(st.width);
    desc.dwHeight = static_cast<DWORD>(st.lines);
    // The decoders read the buffers back as motion sources as well as writing them, so the
    // surfaces live in system memory, where the processor reads quickly.
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.ddpfPixelFormat = format;
    out = nullptr;
    return st.directDraw->CreateSurface(&desc, &out, nullptr) == DD_OK && out != nullptr;
}

// Fills both entries of st.buffers, as plain memory or as surfaces; format matters only for
// surfaces. A failure on the second buffer leaves the first one in place, so the caller has to run
// ReleaseFrameBuffers after a false result.
bool CreateFrameBuffers(MoviePlayerState& st, const DDPIXELFORMAT& format)
{
    // Multiplied in 64 bits so that the comparison with the given size is made on the full
    // product.
    const uint64_t bytes = static_cast<uint64_t>(st.lineLength) * static_cast<uint64_t>(st.lines);
    if (st.memoryBuffers) {
        uint8_t* given[2] = {st.givenBufferA, st.givenBufferB};
        for (int i = 0; i < 2; ++i) {
            MovieFrameBuffer& fb = st.buffers[i];
            // The choice is made per buffer: one may be the caller's memory while the other is
            // allocated. The single givenBufferSize applies to both.
            if (given[i] != nullptr && st.givenBufferSize >= bytes) {
                fb.memory = given[i];
                // Keeps ReleaseFrameBuffers from handing the caller's memory to st.release.
                fb.ownsMemory = false;
            } else {
                if (st.allocate == nullptr)
                    return false;
                fb.memory = static_cast<uint8_t*>(st.allocate(static_cast<size_t>(bytes)));
                if (fb.memory == nullptr)
                    return false;
                fb.ownsMemory = true;
            }
            // The first picture may leave blocks unchanged or copy them from the reference, so the
            // memory needs a defined content before decoding starts.
            std::memset(fb.memory, 0, static_cast<size_t>(bytes));
        }
        return true;
    }
    return CreateSurface(st, format, st.buffers[0].surface) && CreateSurface(st, format, st.buffers[1].surface);
}

// The 5-bit component v placed under a screen mask.
uint16_t Component(DWORD mask, unsigned v)
{
    if (mask == 0)
        return 0;
    // The shift that puts bit 4 of v on the mask's top bit. Mask 0xF800 has top bit 15, so s is 11
    // and v = 31 gives 0xF800; mask 0x07E0 gives s = 6 and 0x07C0, the sixth green bit staying 0.
    // It is negative for a mask that ends below bit 4, and v then loses its low bits.
    const int s = (31 - std::countl_zero(static_cast<uint32_t>(mask))) - 4;
    const uint32_t placed = s >= 0 ? (v << s) : (v >> -s);
    return static_cast<uint16_t>(placed & mask);
}

// A stored colour has blue in bits 0 to 4, green in 5 to 9 and red in 10 to 14. Each byte gets its
// own table, and the OR of the two entries is the screen pixel. This works although green
// straddles the bytes, because Component only shifts and masks. On a 5-6-5 screen 0x7FFF becomes
// 0x01DF from the low byte and 0xFE00 from the high byte, together 0xFFDF.
void BuildColourTables(MoviePlayerState& st, const DDPIXELFORMAT& format)
{
    for (unsigned g = 0; g < 8; ++g)
        for (unsigned b = 0; b < 32; ++b)
            st.lowTable[g * 32 + b] = Component(format.dwGBitMask, g) | Component(format.dwBBitMask, b);
    // k holds the top two bits of the 5-bit green, hence the factor 8; the low three come from
    // lowTable.
    for (unsigned r = 0; r < 32; ++r)
        for (unsigned k = 0; k < 4; ++k)
            st.highTable[r * 4 + k] = Component(format.dwRBitMask, r) | Component(format.dwGBitMask, k * 8);
    // Bit 15 of a stored colour selects a block layout and is no part of the colour, so both
    // halves of the table must give the same pixels.
    for (unsigned i = 128; i < 256; ++i)
        st.highTable[i] = st.highTable[i - 128];
}

// ---- Decoding context ---------------------------------------------------------------

struct Frame {
    // Written by the decoders and also read by them, since some motion copies take their source
    // from the picture being built.
    uint8_t* target = nullptr;
    // The other buffer of the pair, only read while decoding. It shares pitch with the target,
    // which VideoRecord checks.
    uint8_t* reference = nullptr;
    int32_t pitch = 0; // bytes between lines
    int width = 0;     // pixels
    int lines = 0;
    // Block rows start 8 * fields lines apart (4 * fields at half height). The older codings also
    // interleave their blocks this many ways.
    int fields = 1;
    bool half = false;
    const uint16_t* low = nullptr;
    const uint16_t* high = nullptr;
};

// A bounded byte stream.
struct Stream {
    const uint8_t* p = nullptr;
    uint32_t length = 0;
    uint32_t pos = 0;
    // The subtraction cannot wrap as long as pos stays within length, which holds when each Take
    // follows a successful Has for at least as many bytes.
    bool Has(uint32_t n) const { return length - pos >= n; }
    // Makes no check of its own; the caller must have asked Has first.
    const uint8_t* Take(uint32_t n)
    {
        const uint8_t* at = p + pos;
        pos += n;
        return at;
    }
};

// The change map's flags: up to 15 per word from the top bit down, the
// lowest set bit ending the word (a word of 0 gives 16 clear flags).
struct ChangeFlags {
    const uint8_t* p = nullptr;
    uint32_t length = 0;
    uint32_t pos = 0;
    uint16_t word = 0;
    int left = 0;
    // -1 when the map has run out.
    int Next()
    {
        // A new word is fetched only when the flags of the last one are used up. 0xA000 has its
        // lowest set bit at 13, so it gives 15 - 13 = 2 flags, 1 then 0, and the stop bit itself
        // is never returned.
        if (left == 0) {
            if (length - pos < 2)
                return -1;
            word = platform::ReadLE16(p + pos);
            pos += 2;
            // A zero word has no stop bit and countr_zero would return 16, making the count -1, so
            // it needs its own case.
            left = word == 0 ? 16 : 15 - std::countr_zero(word);
            if (left == 0)
                return Next(); // a word holding only its stop bit
        }
        const int flag = (word >> 15) & 1;
        word = static_cast<uint16_t>(word << 1);
        --left;
        return flag;
    }
};

// ---- Older codings (record types 6 and 16) -------------------------------------------

// Copies 8 pixels between linear pixel positions (lines W pixels apart), as
// the linear layout would, a run crossing a line end continuing on the next.
bool CopyLinear(const Frame& f, int bpp, uint8_t* dstBuf, int64_t dst, const uint8_t* srcBuf, int64_t src)
{
    // Positions are counted in pixels as if lines followed each other without padding. They are
    // split into line and column below because the real pitch may be larger than the picture's
    // width.
    const int64_t total = static_cast<int64_t>(f.width) * f.lines;
    if (src < 0 || src + 8 > total || dst < 0 || dst + 8 > total)
        return false;
    const int64_t sl = src / f.width;
    const int64_t sc = src % f.width;
    const int64_t dl = dst / f.width;
    const int64_t dc = dst % f.width;
    if (sc + 8 <= f.width && dc + 8 <= f.width) {
        // Source and destination can overlap when the offset is shorter than the run, which memcpy
        // does not allow.
        std::memmove(dstBuf + dl * f.pitch + dc * bpp, srcBuf + sl * f.pitch + sc * bpp, 8 * static_cast<size_t>(bpp));
        return true;
    }
    // At least one of the two runs crosses a line end, so each pixel finds its own line.
    for (int i = 0; i < 8; ++i) {
        const int64_t s = src + i;
        const int64_t d = dst + i;
        std::memmove(dstBuf + (d / f.width) * f.pitch + (d % f.width) * bpp,
                     srcBuf + (s / f.width) * f.pitch + (s % f.width) * bpp, static_cast<size_t>(bpp));
    }
    return true;
}

// The updated rectangle in block units. VideoRecord has checked it against the picture before a
// decoder sees it, and the block writes rely on that.
struct Area {
    int x = 0; // blocks
    int y = 0;
    int w = 0;
    int h = 0;
};

// Types 6 and 16. words: the block words (type 6: in the record; type 16:
// the coding map, one per changed block); flags: the change map (type 16).
int DecodeBlockWords(const Frame& f, int bpp, const Area& a, Stream& words, Stream& pixels, const uint8_t* changeMap,
                     uint32_t changeLength)
{
    const int c = f.fields;
    const int lineBytes = 8 * bpp;
    // The first pass draws the blocks stored as pixels (word 0), the second does the motion
    // copies. A copy can therefore take its source from a stored block that comes later in the
    // order; in a single pass it would find that block's old content.
    for (int pass = 0; pass < 2; ++pass) {
        // Words and flags restart from copies so that both passes walk the same sequence. The
        // pixel stream is shared, as only the first pass takes from it.
        Stream w = words;
        ChangeFlags flags{changeMap, changeLength};
        for (int field = 0; field < c; ++field) {
            for (int by = a.y; by < a.y + a.h; ++by) {
                for (int bx = a.x; bx < a.x + a.w; ++bx) {
                    if (changeMap != nullptr) {
                        const int flag = flags.Next();
                        if (flag < 0)
                            return MOVIE_ERR_INVALID;
                        // An unchanged block has no word in the coding map, so the word stream
                        // must not advance here.
                        if (flag == 0)
                            continue;
                    }
                    if (!w.Has(2))
                        return MOVIE_ERR_INVALID;
                    const uint16_t v = platform::ReadLE16(w.Take(2));
                    const int firstLine = 8 * c * by + field;
                    if (pass == 0) {
                        if (v != 0)
                            continue;
                        if (!pixels.Has(64 * static_cast<uint32_t>(bpp)))
                            return MOVIE_ERR_INVALID;
                        const uint8_t* src = pixels.Take(64 * static_cast<uint32_t>(bpp));
                        for (int k = 0; k < 8; ++k)
                            std::memcpy(f.target + static_cast<int64_t>(firstLine + k * c) * f.pitch + 8 * bx * bpp,
                                        src + k * lineBytes, static_cast<size_t>(lineBytes));
                    } else {
                        if (v == 0)
                            continue;
                        const int64_t dst = static_cast<int64_t>(firstLine) * f.width + 8 * bx;
                        const bool fromTarget = v < 0x8000;
                        // Both ranges are signed pixel offsets around their middle: 0x4001 is one
                        // pixel further on in the target, 0xC000 the same place in the reference.
                        // In a picture 320 pixels wide, an offset of -320 is one line up. Word 0
                        // is already taken by the stored blocks.
                        const int64_t offset = fromTarget ? static_cast<int64_t>(v) - 0x4000 : static_cast<int64_t>(v) - 0xC000;
                        const uint8_t* srcBuf = fromTarget ? f.target : f.reference;
                        const int64_t step = static_cast<int64_t>(c) * f.width;
                        for (int k = 0; k < 8; ++k)
                            if (!CopyLinear(f, bpp, f.target, dst + k * step, srcBuf, dst + offset + k * step))
                                return MOVIE_ERR_INVALID;
                    }
                }
            }
        }
    }
    return 0;
}

// ---- Block coding (record type 17) ---------------------------------------------------

// Near and far motion tables.
void NearOffset(uint8_t b, int& dx, int& dy)
{
    // The first 56 codes cover 8 to 14 pixels right and 0 to 7 lines down; the rest cover -14 to
    // 14 across and 8 to 14 down. Code 0 is (8, 0), 55 is (14, 7), 56 is (-14, 8) and 255 is (11,
    // 14). One of the two distances is at least 8 throughout, so the source never overlaps the
    // block being written.
    if (b < 56) {
        dx = 8 + b % 7;
        dy = b / 7;
    } else {
        dx = -14 + (b - 56) % 29;
        dy = 8 + (b - 56) / 29;
    }
}

// Each nibble is a distance from -8 to 7, the low one across and the high one down: 0x88 means no
// movement, 0x0F is 7 right and 8 up.
void FarOffset(uint8_t b, int& dx, int& dy)
{
    dx = (b & 15) - 8;
    dy = (b >> 4) - 8;
}

// Paints the region in cells of cw by ch pixels, left to right and then down, taking the colour
// indices from the lowest bits of a byte upwards. The cell count runs on across rows without
// realigning: in a region 4 cells wide with 1-bit indices, one byte serves two rows. With 2-bit
// indices, cell 5 is bits 2 and 3 of the second byte. The caller provides enough pattern bytes and
// cells that divide the region.
template <class P>
void FillRegion(P* blk, int rx, int ry, int rw, int rh, int cw, int ch, const P* colours, const uint8_t* pattern, int bits)
{
    int cell = 0;
    for (int cy = ry; cy < ry + rh; cy += ch) {
        for (int cx = rx; cx < rx + rw; cx += cw, ++cell) {
            const int index = bits == 1 ? (pattern[cell >> 3] >> (cell & 7)) & 1 : (pattern[cell >> 2] >> ((cell & 3) * 2)) & 3;
            const P v = colours[index];
            for (int yy = cy; yy < cy + ch; ++yy)
                for (int xx = cx; xx < cx + cw; ++xx)
                    blk[yy * 8 + xx] = v;
        }
    }
}

// Reads colours of one depth: raw values for the layout choices, converted
// values for the pixels.
template <class P>
struct Colours;

template <>
struct Colours<uint8_t> {
    static constexpr uint32_t kSize = 1;
    static uint16_t Raw(const uint8_t* at) { return at[0]; }
    static uint8_t Convert(const Frame&, uint16_t raw) { return static_cast<uint8_t>(raw); }
    // Whether the pair picks the first layout.
    static bool First(const uint8_t* at) { return at[0] <= at[1]; }
};

template <>
struct Colours<uint16_t> {
    static constexpr uint32_t kSize = 2;
    static uint16_t Raw(const uint8_t* at) { return platform::ReadLE16(at); }
    static uint16_t Convert(const Frame& f, uint16_t raw) { return f.low[raw & 0xFF] | f.high[raw >> 8]; }
    // Colours use only 15 bits here, so the top bit of the pair's first colour is free to carry
    // the choice; the second colour is not looked at.
    static bool First(const uint8_t* at) { return (platform::ReadLE16(at) & 0x8000) == 0; }
};

// The caller has already taken n * kSize bytes from a stream, so nothing is checked here.
template <class P>
void ReadColours(const Frame& f, const uint8_t* at, int n, P* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = Colours<P>::Convert(f, Colours<P>::Raw(at + i * Colours<P>::kSize));
}

// Expands one block per call. The streams are held by reference and move on with each block, so
// the blocks must be decoded in the order of the coding map; skipping one that has data would
// misread the ones after it.
template <class P>
class BlockDecoder {
public:
    BlockDecoder(const Frame& f, Stream& main, Stream& second) : m_f(f), m_main(main), m_second(second) {}

    // One block at pixel px, line rowLine. 0, or MOVIE_ERR_INVALID.
    int Block(int kind, int px, int rowLine)
    {
        using C = Colours<P>;
        constexpr uint32_t cs = C::kSize;
        constexpr bool hc = sizeof(P) == 2;
        P blk[64];
        P col[16];
        switch (kind) {
        case 0:
            // Same place, no movement: the block is taken over from the other buffer.
            return Copy(m_f.reference, px, rowLine, 0, 0) ? 0 : MOVIE_ERR_INVALID;
        case 1:
            // Nothing is written, so the block keeps what this buffer held before, which after a
            // buffer swap is not the picture drawn last.
            return 0;
        case 2:
        case 3:
        case 4: {
            // High-colour records keep these one-byte motion codes in the second stream, apart
            // from the colours. Kinds 5 and 6 read their two bytes from the main stream at both
            // depths.
            Stream& s = hc ? m_second : m_main;
            if (!s.Has(1))
                return MOVIE_ERR_INVALID;
            const uint8_t b = *s.Take(1);
            int dx = 0;
            int dy = 0;
            if (kind == 4) {
                FarOffset(b, dx, dy);
                return Copy(m_f.reference, px, rowLine, dx, dy) ? 0 : MOVIE_ERR_INVALID;
            }
            NearOffset(b, dx, dy);
            // Kind 3 mirrors the table to the left and above, where blocks of this picture are
            // already drawn: code 0 becomes (-8, 0), the left neighbour in the same row.
            if (kind == 3) {
                dx = -dx;
                dy = -dy;
            }
            return Copy(m_f.target, px, rowLine, dx, dy) ? 0 : MOVIE_ERR_INVALID;
        }
        case 5:
        case 6: {
            if (!m_main.Has(2))
                return MOVIE_ERR_INVALID;
            const uint8_t* d = m_main.Take(2);
            // Signed bytes, giving -128 to 127 pixels or lines; Copy refuses a source that leaves
            // the buffer.
            const int dx = static_cast<int8_t>(d[0]);
            const int dy = static_cast<int8_t>(d[1]);
            return Copy(kind == 5 ? m_f.reference : m_f.target, px, rowLine, dx, dy) ? 0 : MOVIE_ERR_INVALID;
        }
        case 7: {
            if (!m_main.Has(2 * cs))
                return MOVIE_ERR_INVALID;
            // The colours are looked at before anything is taken, because they decide how long the
            // block's data are.
            const bool full = C::First(m_main.p + m_main.pos);
            // One bit per pixel needs 8 bytes, one bit per 2 × 2 cell needs 2. In 8-bit colour the
            // block thus takes 10 or 4 bytes.
            const uint32_t size = 2 * cs + (full ? 8 : 2);
            if (!m_main.Has(size))
                return MOVIE_ERR_INVALID;
            const uint8_t* d = m_main.Take(size);
            ReadColours(m_f, d, 2, col);
            if (full)
                FillRegion(blk, 0, 0, 8, 8, 1, 1, col, d + 2 * cs, 1);
            else
                FillRegion(blk, 0, 0, 8, 8, 2, 2, col, d + 2 * cs, 1);
            break;
        }
        case 8:
            if (!SplitBlock<2>(blk, col))
                return MOVIE_ERR_INVALID;
            break;
        case 9: {
            if (!m_main.Has(4 * cs))
                return MOVIE_ERR_INVALID;
            const uint8_t* d0 = m_main.p + m_main.pos;
            const bool a = C::First(d0);
            const bool b = C::First(d0 + 2 * cs);
            // Two bits per cell: 64 single pixels take 16 bytes, 16 cells of 2 × 2 take 4, and 32
            // cells take 8, being 2 × 1 when only the second pair picks its first layout and 1 × 2
            // when neither does.
            const uint32_t patternBytes = a && b ? 16 : (a ? 4 : 8);
            if (!m_main.Has(4 * cs + patternBytes))
                return MOVIE_ERR_INVALID;
            const uint8_t* d = m_main.Take(4 * cs + patternBytes);
            ReadColours(m_f, d, 4, col);
            const uint8_t* pat = d + 4 * cs;
            if (a && b)
                FillRegion(blk, 0, 0, 8, 8, 1, 1, col, pat, 2);
            else if (a)
                FillRegion(blk, 0, 0, 8, 8, 2, 2, col, pat, 2);
            else if (b)
                FillRegion(blk, 0, 0, 8, 8, 2, 1, col, pat, 2);
            else
                FillRegion(blk, 0, 0, 8, 8, 1, 2, col, pat, 2);
            break;
        }
        case 10:
            if (!SplitBlock<4>(blk, col))
                return MOVIE_ERR_INVALID;
            break;
        case 11: {
            if (!m_main.Has(64 * cs))
                return MOVIE_ERR_INVALID;
            const uint8_t* d = m_main.Take(64 * cs);
            if constexpr (hc)
                ReadColours(m_f, d, 64, blk);
            else
                std::memcpy(blk, d, 64);
            break;
        }
        case 12: {
            if (!m_main.Has(16 * cs))
                return MOVIE_ERR_INVALID;
            const uint8_t* d = m_main.Take(16 * cs);
            ReadColours(m_f, d, 16, col);
            for (int yy = 0; yy < 8; ++yy)
                for (int xx = 0; xx < 8; ++xx)
                    blk[yy * 8 + xx] = col[(yy / 2) * 4 + xx / 2];
            break;
        }
        case 13: {
            if (!m_main.Has(4 * cs))
                return MOVIE_ERR_INVALID;
            ReadColours(m_f, m_main.Take(4 * cs), 4, col);
            // The four colours run across and then down, unlike the quadrants of SplitBlock, which
            // go down the left side first.
            for (int yy = 0; yy < 8; ++yy)
                for (int xx = 0; xx < 8; ++xx)
                    blk[yy * 8 + xx] = col[(yy / 4) * 2 + xx / 4];
            break;
        }
        case 14: {
            if (!m_main.Has(cs))
                return MOVIE_ERR_INVALID;
            ReadColours(m_f, m_main.Take(cs), 1, col);
            for (P& v : blk)
                v = col[0];
            break;
        }
        case 15: {
            if (!m_main.Has(2 * cs))
                return MOVIE_ERR_INVALID;
            ReadColours(m_f, m_main.Take(2 * cs), 2, col);
            for (int yy = 0; yy < 8; ++yy)
                for (int xx = 0; xx < 8; ++xx)
                    blk[yy * 8 + xx] = col[(xx + yy) & 1];
            break;
        }
        default:
            return MOVIE_ERR_INVALID;
        }
        // Only the pattern kinds get here; the motion kinds have written straight to the target
        // and returned.
        Store(px, rowLine, blk);
        return 0;
    }

private:
    // Kinds 8 (N = 2 colours, 1-bit pattern) and 10 (N = 4 colours, 2-bit
    // pattern): four 4 × 4 quadrants, or two halves side by side or one above
    // the other, each with its own colours and pattern. False when the data
    // end early.
    template <int N>
    bool SplitBlock(P* blk, P* col)
    {
        using C = Colours<P>;
        constexpr uint32_t cs = C::kSize;
        // Two colours need a 1-bit index, four need 2 bits.
        constexpr int bits = N / 2;
        constexpr uint32_t colourBytes = N * cs;
        if (!m_main.Has(2 * cs))
            return false;
        if (C::First(m_main.p + m_main.pos)) {
            // One quadrant's colours and its 16 indices. In 8-bit colour that is 4 bytes for N = 2
            // and 8 for N = 4, so the four take 16 or 32 bytes.
            constexpr uint32_t q = colourBytes + 16 * bits / 8;
            if (!m_main.Has(4 * q))
                return false;
            const uint8_t* d = m_main.Take(4 * q);
            static constexpr int kQx[4] = {0, 0, 4, 4};
            static constexpr int kQy[4] = {0, 4, 0, 4};
            for (int i = 0; i < 4; ++i) {
                ReadColours(m_f, d + i * q, N, col);
                FillRegion(blk, kQx[i], kQy[i], 4, 4, 1, 1, col, d + i * q + colourBytes, bits);
            }
            return true;
        }
        // Half a block has 32 indices: 6 bytes in 8-bit colour for N = 2 and 12 for N = 4, so this
        // layout is shorter than the quadrants.
        constexpr uint32_t half = colourBytes + 32 * bits / 8;
        if (!m_main.Has(2 * half))
            return false;
        const uint8_t* d = m_main.Take(2 * half);
        // The first pair has already chosen halves over quadrants, so the second half's pair
        // chooses how the halves lie. It may be read only after the length check above.
        const bool leftRight = C::First(d + half);
        for (int i = 0; i < 2; ++i) {
            ReadColours(m_f, d + i * half, N, col);
            if (leftRight)
                FillRegion(blk, 4 * i, 0, 4, 8, 1, 1, col, d + i * half + colourBytes, bits);
            else
                FillRegion(blk, 0, 4 * i, 8, 4, 1, 1, col, d + i * half + colourBytes, bits);
        }
        return true;
    }

    int BlockLines() const { return m_f.half ? 4 : 8; }

    // Copies the block at (px + dx, rowLine + dy) of src onto the target's
    // block, line by line from the top; false when the source leaves the buffer.
    bool Copy(const uint8_t* src, int px, int rowLine, int dx, int dy) const
    {
        // Coded distances count full-height lines, but the buffer holds half of them: 5 becomes 2
        // and -5 becomes -2.
        if (m_f.half)
            dy /= 2; // towards zero
        const int sx = px + dx;
        const int sy = rowLine + dy;
        const int n = BlockLines();
        // Only the source is tested. The destination lies in the picture because the area was
        // checked against the block counts.
        if (sx < 0 || sx + 8 > m_f.width || sy < 0 || sy + n > m_f.lines)
            return false;
        constexpr size_t bytes = 8 * sizeof(P);
        // Within a line the two may overlap, hence memmove. Between lines the order matters: at
        // full height, a target copy with dx = 0 and dy = -1 reads the line just written, so the
        // line above the block is repeated over all 8 lines.
        for (int i = 0; i < n; ++i)
            std::memmove(m_f.target + static_cast<int64_t>(rowLine + i) * m_f.pitch + px * sizeof(P),
                         src + static_cast<int64_t>(sy + i) * m_f.pitch + sx * sizeof(P), bytes);
        return true;
    }

    // Writes the block: all 8 lines, or lines 0, 2, 4 and 6 in the half-height variant.
    void Store(int px, int rowLine, const P* blk) const
    {
        const int n = BlockLines();
        const int step = m_f.half ? 2 : 1;
        for (int i = 0; i < n; ++i)
            std::memcpy(m_f.target + static_cast<int64_t>(rowLine + i) * m_f.pitch + px * sizeof(P), blk + i * step * 8,
                        8 * sizeof(P));
    }

    // Held by reference, so the frame and both streams must outlive the decoder.
    const Frame& m_f;
    Stream& m_main;
    Stream& m_second;
};

template <class P>
int DecodeBlockCoding(const Frame& f, const Area& a, Stream& main, Stream& second, const uint8_t* map, uint32_t mapLength)
{
    constexpr bool hc = sizeof(P) == 2;
    // A map byte holds two blocks side by side and runs count in pairs, so an odd width would
    // split a pair across two rows.
    if (!hc && (a.w & 1) != 0)
        return MOVIE_ERR_INVALID; // blocks come in pairs
    BlockDecoder<P> decoder(f, main, second);
    const int64_t total = static_cast<int64_t>(a.w) * a.h;
    // Keeps the last row inside the buffer, whose line count was formed from the same factors in
    // VideoSetupRecord.
    const int rowStep = (f.half ? 4 : 8) * f.fields;
    int64_t block = 0;
    uint64_t nibble = 0;
    while (block < total) {
        if (nibble / 2 >= mapLength)
            return MOVIE_ERR_INVALID;
        // The low nibble is the first block of the pair, the high nibble the second.
        int kind = (map[nibble / 2] >> ((nibble & 1) * 4)) & 15;
        if (!hc && kind == 6) {
            if ((nibble & 1) == 0) {
                // A run: this pair and the next n + 1 pairs stay unchanged.
                const int n = map[nibble / 2] >> 4;
                // The run's own byte and one map byte per skipped pair are passed over, so the map
                // stays in step with the blocks. Byte 0x36 has n = 3: five pairs, which is 10
                // blocks and 10 nibbles. A run that passes the end of the area just ends the loop.
                block += 2 * static_cast<int64_t>(n) + 4;
                nibble += 2 * (static_cast<uint64_t>(n) + 2);
                continue;
            }
            kind = 1; // as a second kind it has no effect of its own
        }
        if (hc && kind == 15) {
            // The nibble is used up without a block, so a high-colour map can hold more nibbles
            // than the area has blocks. The loop still ends, as the map length is checked on each
            // turn.
            ++nibble; // draws nothing and stays on this block
            continue;
        }
        const int bx = a.x + static_cast<int>(block % a.w);
        const int by = a.y + static_cast<int>(block / a.w);
        const int result = decoder.Block(kind, 8 * bx, rowStep * by);
        if (result != 0)
            return result;
        ++nibble;
        ++block;
    }
    return 0;
}

// Makes bits and pitch valid for either kind of buffer. Plain memory has no padding, so its pitch
// is the line length; a surface reports its own, which may be larger.
bool LockBuffer(MovieFrameBuffer& fb, int lineLength)
{
    if (fb.surface == nullptr) {
        fb.bits = fb.memory;
        fb.pitch = lineLength;
        return fb.bits != nullptr;
    }
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    if (fb.surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
        return false;
    fb.bits = static_cast<uint8_t*>(desc.lpSurface);
    fb.pitch = desc.lPitch;
    return true;
}

// A null bits marks a buffer that is not locked. Clearing it here lets VideoRecord call this for a
// reference whose lock has just failed.
void UnlockBuffer(MovieFrameBuffer& fb)
{
    if (fb.surface != nullptr && fb.bits != nullptr)
        fb.surface->Unlock(fb.bits);
    fb.bits = nullptr;
}

} // namespace

void ReleaseFrameBuffers(MoviePlayerState& st)
{
    for (MovieFrameBuffer& fb : st.buffers) {
        if (fb.surface != nullptr)
            fb.surface->Release();
        if (fb.ownsMemory && fb.memory != nullptr && st.release != nullptr)
            st.release(fb.memory);
        fb = MovieFrameBuffer{};
    }
    // With videoReady cleared, VideoRecord and DrawFrame refuse to work until a new set-up
    // succeeds.
    st.targetIndex = 0;
    st.videoReady = false;
}

int DisplayWidth(const MoviePlayerState& st)
{
    const int bytes = st.lineLength * 4 / st.bytesPerPixelFactor;
    // The largest byte count not above the scaled line that leaves 12 when divided by 16. A
    // 640-byte line with a factor of 4 gives 628 rounded down to 624, plus 12, so 636.
    return ((bytes - 12) & ~15) + 12;
}

// A negative st.x or st.y asks for centring. The x returned is in bytes, rounded down to a
// multiple of 4. For an 8-bit picture with 320-byte lines, a factor of 4 and a 640-pixel screen,
// the display width is 316, the middle 162 and the result 160.
void DrawPosition(const MoviePlayerState& st, int& x, int& y)
{
    x = st.x;
    if (x < 0) {
        const int width = st.highColour ? DisplayWidth(st) / 2 : DisplayWidth(st);
        x = (st.screenWidth - width) / 2;
    }
    if (st.highColour)
        x *= 2;
    x &= ~3;
    y = st.y;
    // With mode bit 4 each stored line covers two on the screen, so the doubled height is centred
    // and y is then halved: 200 lines on a 480-line screen give 40, then 20. A y set by the caller
    // is halved too.
    if (y < 0)
        y = (st.screenHeight - ((st.modeFlags & 4) != 0 ? 2 * st.lines : st.lines)) / 2;
    if ((st.modeFlags & 4) != 0)
        y /= 2;
}

int VideoSetupRecord(MoviePlayerState& st, int version, const uint8_t* data, uint32_t length)
{
    const uint32_t needed = version == 0 ? 4 : (version == 1 ? 6 : 8);
    if (length < needed)
        return MOVIE_ERR_INVALID;
    // Comes after the length check, so a record that is too short leaves the old buffers usable,
    // while a later failure leaves the movie without video until the next set-up.
    ReleaseFrameBuffers(st);
    const int w = platform::ReadLE16(data);
    const int h = platform::ReadLE16(data + 2);
    // Fields that an older record version does not carry get defaults: one field, 8-bit colour.
    const int c = version >= 1 ? platform::ReadLE16(data + 4) : 1;
    const bool hc = version >= 2 && platform::ReadLE16(data + 6) != 0;
    st.blocksWide = w;
    st.blocksHigh = h;
    st.fields = c;
    st.highColour = hc;
    // Only the low two mode bits select the half-height buffers and decoder,
    // so that buffers and decoding always agree.
    st.halfHeight = (st.modeFlags & 3) != 0;
    st.width = 8 * w;
    st.lineLength = hc ? 2 * st.width : st.width;
    // Taken in 64 bits: 8 x h x c of two 16-bit fields does not fit an int.
    const int64_t lines = static_cast<int64_t>(st.halfHeight ? 4 : 8) * h * c;
    // Tested before anything is allocated. A zero count would also make the decoders divide by a
    // zero width.
    if (w == 0 || h == 0 || c == 0 || static_cast<DWORD>(st.width) > kMaxSide || lines > kMaxSide)
        return MOVIE_ERR_VIDEO;
    st.lines = static_cast<int>(lines);

    DDPIXELFORMAT format{};
    format.dwSize = sizeof(format);
    if (hc) {
        if (st.memoryBuffers) {
            format = st.storedFormat;
        } else {
            if (st.screenSurface == nullptr || st.screenSurface->GetPixelFormat(&format) != DD_OK)
                return MOVIE_ERR_VIDEO;
        }
        // Pixels are written as 16-bit values built from the colour masks, so another depth or a
        // palette cannot be served.
        if ((format.dwFlags & DDPF_RGB) == 0 || (format.dwFlags & DDPF_PALETTEINDEXED8) != 0 || format.dwRGBBitCount != 16)
            return MOVIE_ERR_VIDEO;
        format.dwSize = sizeof(format);
        BuildColourTables(st, format);
    } else {
        format.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
        format.dwRGBBitCount = 8;
    }
    if (!st.memoryBuffers && st.directDraw == nullptr)
        return MOVIE_ERR_VIDEO;
    if (!CreateFrameBuffers(st, format)) {
        ReleaseFrameBuffers(st);
        return MOVIE_ERR_VIDEO;
    }
    st.videoReady = true;

    // The screen must hold the picture.
    int width = (st.lineLength * 4 / st.bytesPerPixelFactor) & ~15;
    if (hc)
        width /= 2;
    // A negative position means centring and takes no room of its own. The buffers stay ready when
    // only this check fails.
    if (width + (st.x > 0 ? st.x : 0) > st.screenWidth || st.lines + (st.y > 0 ? st.y : 0) > st.screenHeight)
        return MOVIE_ERR_SCREEN;
    if (hc && !st.directColour)
        return MOVIE_ERR_SCREEN;
    return 0;
}

int VideoRecord(MoviePlayerState& st, int type, int version, const uint8_t* data, uint32_t length)
{
    if (!st.videoReady || length < 14)
        return MOVIE_ERR_INVALID;
    if (type == 17 && (version < 3 || (st.highColour && st.modeFlags != 0)))
        return MOVIE_ERR_INVALID;
    // The older codings write full-height blocks: they cannot meet halved buffers.
    if (type != 17 && st.halfHeight)
        return MOVIE_ERR_INVALID;
    Area a;
    a.x = platform::ReadLE16(data + 4);
    a.y = platform::ReadLE16(data + 6);
    a.w = platform::ReadLE16(data + 8);
    a.h = platform::ReadLE16(data + 10);
    // The four values are 16-bit, so the sums cannot overflow an int.
    if (a.x + a.w > st.blocksWide || a.y + a.h > st.blocksHigh)
        return MOVIE_ERR_INVALID;
    if (type == 16 && (st.changeMap == nullptr || st.codingMap == nullptr))
        return MOVIE_ERR_INVALID;
    if (type == 17 && st.codingMap == nullptr)
        return MOVIE_ERR_INVALID;
    // Done only once the record has passed the checks above, so a refused record does not swap.
    // After a swap, the picture drawn last is the reference; without one, the record adds to the
    // same picture.
    if ((data[12] & 1) != 0)
        st.targetIndex ^= 1;

    MovieFrameBuffer& target = st.buffers[st.targetIndex];
    MovieFrameBuffer& reference = st.buffers[st.targetIndex ^ 1];
    if (!LockBuffer(target, st.lineLength))
        return MOVIE_ERR_LOCK;
    // One pitch serves both buffers in the decoders, so unequal pitches cannot be handled.
    if (!LockBuffer(reference, st.lineLength) || reference.pitch != target.pitch) {
        UnlockBuffer(reference);
        UnlockBuffer(target);
        return MOVIE_ERR_LOCK;
    }

    const int bpp = st.highColour ? 2 : 1;
    // Kept in bytes across and in lines down, as DrawFrame passes them on.
    st.updatedX = 8 * a.x * bpp;
    st.updatedWidth = 8 * a.w * bpp;
    // Within the picture's lines, which the set-up bounded.
    st.updatedY = static_cast<int>(static_cast<int64_t>(st.halfHeight ? 4 : 8) * a.y * st.fields);
    st.updatedHeight = static_cast<int>(static_cast<int64_t>(st.halfHeight ? 4 : 8) * a.h * st.fields);

    Frame f;
    f.target = target.bits;
    f.reference = reference.bits;
    f.pitch = target.pitch;
    f.width = st.width;
    f.lines = st.lines;
    f.fields = st.fields;
    f.half = st.halfHeight;
    f.low = st.lowTable;
    f.high = st.highTable;

    Stream coded{data + 14, length - 14, 0};
    int result = 0;
    if (type == 6) {
        // One 16-bit word for each block of each field, computed in 64 bits because the area and
        // the field count come from the data.
        const uint64_t mapBytes = 2ull * a.w * a.h * st.fields;
        if (mapBytes > coded.length) {
            result = MOVIE_ERR_INVALID;
        } else {
            Stream words{coded.p, static_cast<uint32_t>(mapBytes), 0};
            Stream pixels{coded.p + mapBytes, coded.length - static_cast<uint32_t>(mapBytes), 0};
            result = DecodeBlockWords(f, bpp, a, words, pixels, nullptr, 0);
        }
    } else if (type == 16) {
        Stream words{st.codingMap, st.codingMapLength, 0};
        result = DecodeBlockWords(f, bpp, a, words, coded, st.changeMap, st.changeMapLength);
    } else if (!st.highColour) {
        // In 8-bit colour the motion codes sit in the main stream, so the second stream stays
        // empty and unread.
        Stream none;
        result = DecodeBlockCoding<uint8_t>(f, a, coded, none, st.codingMap, st.codingMapLength);
    } else {
        if (coded.length < 2) {
            result = MOVIE_ERR_INVALID;
        } else {
            const uint32_t split = platform::ReadLE16(coded.p);
            // The split counts from the start of the coded data and includes its own two bytes,
            // hence the minimum of 2. A split of 50 gives a main stream of 48 bytes from byte 2
            // and a second stream from byte 50 on.
            if (split < 2 || split > coded.length) {
                result = MOVIE_ERR_INVALID;
            } else {
                Stream main{coded.p + 2, split - 2, 0};
                Stream second{coded.p + split, coded.length - split, 0};
                result = DecodeBlockCoding<uint16_t>(f, a, main, second, st.codingMap, st.codingMapLength);
            }
        }
    }
    // Reached with a bad result as well, so no buffer stays locked. Blocks drawn before the error
    // remain in the target.
    UnlockBuffer(reference);
    UnlockBuffer(target);
    return result;
}

void DrawFrame(MoviePlayerState& st, int fieldSelector)
{
    // A non-zero selector asks for the player's own screen routine, which
    // needs a directly addressed frame buffer this platform never gives.
    if (fieldSelector != 0 || !st.videoReady || st.draw == nullptr)
        return;
    MovieFrameBuffer& target = st.buffers[st.targetIndex];
    // The draw callback gets either a surface or plain memory through the same pointer, so it has
    // to know which kind the player was set up with.
    void* frameBuffer = target.surface != nullptr ? static_cast<void*>(target.surface) : static_cast<void*>(target.memory);
    int x = 0;
    int y = 0;
    DrawPosition(st, x, y);
    // At this factor the stored width and the display width differ, so the update is drawn over
    // the full display width from 0; only its lines are limited to the updated ones.
    if (st.bytesPerPixelFactor == 3)
        st.draw(frameBuffer, st.lineLength, st.lines, 0, st.updatedY, DisplayWidth(st), st.updatedHeight, x, y,
                st.highColour ? 1 : 0);
    else
        st.draw(frameBuffer, st.lineLength, st.lines, st.updatedX, st.updatedY, st.updatedWidth, st.updatedHeight, x, y,
                st.highColour ? 1 : 0);
}

} // namespace movieplayer
