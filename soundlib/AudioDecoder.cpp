// Decoder of compressed audio streams; see AudioDecoder.h for the format in
// brief. Everything here reads through one least-significant-bit-first bit
// reader that takes one byte at a time from a 512-byte input buffer.
#include "AudioDecoder.h"

#include "util/ByteOrder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kInputBufferSize = 512;
constexpr uint32_t kSignature = 0x032897;
constexpr int kVersion = 1;
constexpr int kValueTableSize = 65536; // entries addressed from -32768 to 32767

// Digit tables of the grouped codes (methods 19, 22 and 29): each entry packs
// the base-3, base-5 or base-11 digits of its index, the lowest digit lowest;
// the reserved tail entries stay 0, so an out-of-range code decodes as the
// lowest value for every digit.
struct CodeTables {
    uint8_t base3[32];   // d0 | d1 << 2 | d2 << 4 for index d0 + 3 d1 + 9 d2
    uint16_t base5[128]; // d0 | d1 << 3 | d2 << 6 for index d0 + 5 d1 + 25 d2
    uint8_t base11[128]; // d0 | d1 << 4 for index d0 + 11 d1
};

// A grouped code: `digits` base-`base` digits of `digitBits` bits each in a
// code of `codeBits` bits.
struct GroupedCode {
    int base;
    int digits;
    int digitBits;
    int codeBits;
};

constexpr GroupedCode kBase3{3, 3, 2, 5};
constexpr GroupedCode kBase5{5, 3, 3, 7};
constexpr GroupedCode kBase11{11, 2, 4, 7};

template <typename E, size_t N>
void FillDigits(E (&table)[N], GroupedCode g)
{
    int count = 1;
    for (int k = 0; k < g.digits; ++k)
        count *= g.base;
    for (int i = 0; i < count; ++i) {
        unsigned packed = 0;
        int rest = i;
        for (int k = 0; k < g.digits; ++k, rest /= g.base)
            packed |= static_cast<unsigned>(rest % g.base) << (k * g.digitBits);
        table[i] = static_cast<E>(packed);
    }
}

CodeTables BuildCodeTables()
{
    CodeTables t{};
    FillDigits(t.base3, kBase3);
    FillDigits(t.base5, kBase5);
    FillDigits(t.base11, kBase11);
    return t;
}

// Built on first use, once, whatever thread gets there first; read-only after.
const CodeTables& SharedCodeTables()
{
    static const CodeTables tables = BuildCodeTables();
    return tables;
}

} // namespace

// One open stream. Used by one thread at a time; no lock.
struct AudioDecoder {
    AudioReadCallback read = nullptr;
    void* user = nullptr;

    std::unique_ptr<uint8_t[]> input; // kInputBufferSize bytes
    int inputPos = 0;
    int inputLeft = 0;

    uint32_t bits = 0; // the bit reader: unread bits, the next one lowest
    int bitCount = 0;

    int levels = 0;
    int columns = 0;
    int rows = 0;
    uint32_t blockSize = 0;
    int keptRows = 0; // the rows of a block that are stored (see AudioDecoderOpen)
    int chunkRows = 0;
    int synthesisedRows = 0; // rows of the current block already through the filter

    // Synthesis filter memory: the first stage's columns/2 pairs of 16-bit
    // values, then for each further stage of width W its W pairs of 32-bit
    // values (columns - 2 words for all of them). Absent with 0 levels.
    std::unique_ptr<int16_t[]> firstHistory;
    std::unique_ptr<int32_t[]> stageHistory;

    std::unique_ptr<int32_t[]> block; // keptRows x columns working values

    // This decoder's value table; `table` points at its middle (index 0).
    std::unique_ptr<int16_t[]> valueTable;
    int16_t* table = nullptr;

    const CodeTables* codes = nullptr;

    int channels = 0;
    int sampleRate = 0;
    uint32_t valuesLeft = 0; // values of the stream not yet decoded into a block
    uint32_t blockPos = 0;   // next readable value of the block
    uint32_t blockLeft = 0;  // readable values left in the block
};

namespace {

// ---------------------------------------------------------------------------
// Bit reader

void RefillInput(AudioDecoder* d)
{
    int got = d->read ? d->read(d->user, d->input.get(), kInputBufferSize) : 0;
    if (got <= 0) {
        // End of the input: the rest of the stream decodes from zero bits.
        std::memset(d->input.get(), 0, kInputBufferSize);
        got = kInputBufferSize;
    } else if (got > kInputBufferSize) {
        got = kInputBufferSize;
    }
    d->inputPos = 0;
    d->inputLeft = got;
}

// Makes sure at least n bits (n <= 24) are held.
inline void NeedBits(AudioDecoder* d, int n)
{
    while (d->bitCount < n) {
        if (d->inputLeft == 0)
            RefillInput(d);
        --d->inputLeft;
        d->bits |= static_cast<uint32_t>(d->input[d->inputPos++]) << d->bitCount;
        d->bitCount += 8;
    }
}

inline void DropBits(AudioDecoder* d, int n)
{
    d->bits >>= n;
    d->bitCount -= n;
}

inline uint32_t TakeBits(AudioDecoder* d, int n)
{
    NeedBits(d, n);
    const uint32_t v = d->bits & ((1u << n) - 1);
    DropBits(d, n);
    return v;
}

// ---------------------------------------------------------------------------
// Unpacking methods. Each fills one column: positions column, column + C, ...
// down all rows of the block (codes of rows past the kept ones are read and
// dropped). Values are value-table entries; entry 0 is
// always 0, so the zeros of the codes read it too.

using UnpackMethod = bool (*)(AudioDecoder* d, int column);

struct ColumnCursor {
    int32_t* at;
    int step;
    int left; // values of the column still to read
    int keep; // of them, the ones stored
    void Put(int32_t v)
    {
        if (keep > 0) {
            *at = v;
            at += step;
            --keep;
        }
        --left;
    }
};

inline ColumnCursor Column(AudioDecoder* d, int column)
{
    return ColumnCursor{d->block.get() + column, d->columns, d->rows, d->keptRows};
}

bool UnpackInvalid(AudioDecoder*, int) { return false; }

bool UnpackZero(AudioDecoder* d, int column)
{
    // No bits: the rows that are not kept need no reading.
    for (ColumnCursor c = Column(d, column); c.keep > 0;)
        c.Put(0);
    return true;
}

template <int M>
bool UnpackLinear(AudioDecoder* d, int column)
{
    const int16_t* t = d->table;
    constexpr int bias = 1 << (M - 1);
    for (ColumnCursor c = Column(d, column); c.left > 0;) {
        NeedBits(d, M);
        const int u = static_cast<int>(d->bits & ((1u << M) - 1));
        DropBits(d, M);
        c.Put(t[u - bias]);
    }
    return true;
}

// Prefix-coded methods, read first bit first. A 0 is a zero, or with zero
// pairs two zeros (only one when the column has one row left); with zero
// pairs 10 is a single zero. The rest, 1 (11 with zero pairs), is followed by
// a tail that codes a non-zero entry.
enum class Tail {
    Sign,        // s: -1 or 1
    Two,         // xx: kTwoLevels
    SignOrThree, // 0s: -1 or 1; 1xx: kThreeLevels
    Four,        // xxx: kFourLevels
};

constexpr int kSigns[2] = {-1, 1};
constexpr int kTwoLevels[4] = {-2, -1, 1, 2};
constexpr int kThreeLevels[4] = {-3, -2, 2, 3};
constexpr int kFourLevels[8] = {-4, -3, -2, -1, 1, 2, 3, 4};

// One code: the entry it stands for, its length in bits, and whether a
// second zero follows.
struct PrefixCode {
    int8_t entry;
    uint8_t length;
    bool zeroPair;
};

constexpr int TailBits(Tail tail) { return tail == Tail::Sign ? 1 : tail == Tail::Two ? 2 : 3; }

// The code of a tail whose bits, the first one lowest, are b.
constexpr PrefixCode TailCode(Tail tail, uint32_t b)
{
    switch (tail) {
    case Tail::Sign:
        return {static_cast<int8_t>(kSigns[b & 1]), 1, false};
    case Tail::Two:
        return {static_cast<int8_t>(kTwoLevels[b & 3]), 2, false};
    case Tail::SignOrThree:
        if (!(b & 1))
            return {static_cast<int8_t>(kSigns[(b >> 1) & 1]), 2, false};
        return {static_cast<int8_t>(kThreeLevels[(b >> 1) & 3]), 3, false};
    case Tail::Four:
        break;
    }
    return {static_cast<int8_t>(kFourLevels[b & 7]), 3, false};
}

// Every code of a method, indexed by its longest code's worth of bits.
template <bool ZeroPairs, Tail T>
struct PrefixCodeTable {
    static constexpr int kPrefixBits = ZeroPairs ? 2 : 1;
    static constexpr int kBits = kPrefixBits + TailBits(T);
    PrefixCode codes[1 << kBits];

    constexpr PrefixCodeTable() : codes{}
    {
        for (uint32_t b = 0; b < (1u << kBits); ++b) {
            if (!(b & 1)) {
                codes[b] = {0, 1, ZeroPairs};
            } else if (ZeroPairs && !(b & 2)) {
                codes[b] = {0, 2, false};
            } else {
                PrefixCode code = TailCode(T, b >> kPrefixBits);
                code.length = static_cast<uint8_t>(code.length + kPrefixBits);
                codes[b] = code;
            }
        }
    }
};

template <bool ZeroPairs, Tail T>
bool UnpackPrefixCoded(AudioDecoder* d, int column)
{
    using Table = PrefixCodeTable<ZeroPairs, T>;
    static constexpr Table table;
    const int16_t* t = d->table;
    for (ColumnCursor c = Column(d, column); c.left > 0;) {
        NeedBits(d, Table::kBits);
        const PrefixCode code = table.codes[d->bits & ((1u << Table::kBits) - 1)];
        DropBits(d, code.length);
        c.Put(t[code.entry]);
        if constexpr (ZeroPairs) {
            if (code.zeroPair && c.left > 0)
                c.Put(0);
        }
    }
    return true;
}

// Grouped methods: each code of G.codeBits bits looks up its digits in the
// shared table `Codes`, and every digit stands for the entry digit - base/2;
// a group cut short by the column's end drops its last digits.
template <auto Codes, GroupedCode G>
bool UnpackGrouped(AudioDecoder* d, int column)
{
    const int16_t* t = d->table;
    const auto& codes = d->codes->*Codes;
    constexpr unsigned digitMask = (1u << G.digitBits) - 1;
    constexpr int offset = G.base / 2;
    for (ColumnCursor c = Column(d, column); c.left > 0;) {
        NeedBits(d, G.codeBits);
        const unsigned e = codes[d->bits & ((1u << G.codeBits) - 1)];
        DropBits(d, G.codeBits);
        c.Put(t[static_cast<int>(e & digitMask) - offset]);
        for (int k = 1; k < G.digits && c.left > 0; ++k)
            c.Put(t[static_cast<int>((e >> (k * G.digitBits)) & digitMask) - offset]);
    }
    return true;
}

constexpr UnpackMethod Unpack17 = UnpackPrefixCoded<true, Tail::Sign>;
constexpr UnpackMethod Unpack18 = UnpackPrefixCoded<false, Tail::Sign>;
constexpr UnpackMethod Unpack19 = UnpackGrouped<&CodeTables::base3, kBase3>;
constexpr UnpackMethod Unpack20 = UnpackPrefixCoded<true, Tail::Two>;
constexpr UnpackMethod Unpack21 = UnpackPrefixCoded<false, Tail::Two>;
constexpr UnpackMethod Unpack22 = UnpackGrouped<&CodeTables::base5, kBase5>;
constexpr UnpackMethod Unpack23 = UnpackPrefixCoded<true, Tail::SignOrThree>;
constexpr UnpackMethod Unpack24 = UnpackPrefixCoded<false, Tail::SignOrThree>;
constexpr UnpackMethod Unpack26 = UnpackPrefixCoded<true, Tail::Four>;
constexpr UnpackMethod Unpack27 = UnpackPrefixCoded<false, Tail::Four>;
constexpr UnpackMethod Unpack29 = UnpackGrouped<&CodeTables::base11, kBase11>;

// One routine per 5-bit method index.
constexpr UnpackMethod kMethods[32] = {
    UnpackZero,       UnpackInvalid,    UnpackInvalid,    UnpackLinear<3>,  UnpackLinear<4>,  UnpackLinear<5>,
    UnpackLinear<6>,  UnpackLinear<7>,  UnpackLinear<8>,  UnpackLinear<9>,  UnpackLinear<10>, UnpackLinear<11>,
    UnpackLinear<12>, UnpackLinear<13>, UnpackLinear<14>, UnpackLinear<15>, UnpackLinear<16>, Unpack17,
    Unpack18,         Unpack19,         Unpack20,         Unpack21,         Unpack22,         Unpack23,
    Unpack24,         UnpackInvalid,    Unpack26,         Unpack27,         UnpackInvalid,    Unpack29,
    UnpackInvalid,    UnpackInvalid,
};

bool UnpackBlock(AudioDecoder* d)
{
    const int exponent = static_cast<int>(TakeBits(d, 4));
    const int step = static_cast<int16_t>(static_cast<uint16_t>(TakeBits(d, 16)));

    // The entries this block can reach: k * step for -2^P <= k < 2^P, kept as
    // 16-bit values (the products wrap).
    int16_t* t = d->table;
    const int reach = 1 << exponent;
    for (int k = 0; k < reach; ++k)
        t[k] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(k) * static_cast<uint32_t>(step)));
    for (int k = 1; k <= reach; ++k)
        t[-k] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(-k) * static_cast<uint32_t>(step)));

    d->codes = &SharedCodeTables();

    for (int column = 0; column < d->columns; ++column) {
        const uint32_t method = TakeBits(d, 5);
        if (!kMethods[method](d, column))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Synthesis filter. All arithmetic wraps on 32 bits.

inline int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

// The pair filter over `pairRows` pairs of rows of a view `width` values wide,
// every column with its own history pair (h[2j], h[2j + 1]).
template <typename H>
void PairFilter(int32_t* data, int width, int pairRows, H* history)
{
    for (int r = 0; r < pairRows; ++r) {
        int32_t* row0 = data + static_cast<size_t>(2 * r) * width;
        int32_t* row1 = row0 + width;
        for (int j = 0; j < width; ++j) {
            const uint32_t h0 = static_cast<uint32_t>(static_cast<int32_t>(history[2 * j]));
            const uint32_t h1 = static_cast<uint32_t>(static_cast<int32_t>(history[2 * j + 1]));
            const int32_t x = row0[j];
            const int32_t y = row1[j];
            const uint32_t ux = static_cast<uint32_t>(x);
            const uint32_t uy = static_cast<uint32_t>(y);
            row0[j] = Wrap(h0 + 2 * h1 + ux);
            row1[j] = Wrap(2 * ux - h1 - uy);
            // The first stage keeps 16-bit history: truncated on store.
            history[2 * j] = static_cast<H>(x);
            history[2 * j + 1] = static_cast<H>(y);
        }
    }
}

// Runs the filter over the block's next chunks of rows until at least
// `rows` rows are done. A chunk needs only the rows before it, so the block
// is synthesised as far as it is read out: a huge block of which a caller
// reads a few values costs a few chunks, not the whole block.
void SynthesiseRows(AudioDecoder* d, int rows)
{
    const int columns = d->columns;
    int rowsDone = d->synthesisedRows;
    while (rowsDone < rows && rowsDone < d->keptRows) {
        const int q = std::min(d->chunkRows, d->keptRows - rowsDone);
        int32_t* chunk = d->block.get() + static_cast<size_t>(rowsDone) * columns;

        // Stage 1: 2Q rows of C/2 values.
        int width = columns / 2;
        PairFilter<int16_t>(chunk, width, q, d->firstHistory.get());
        for (int r = 0; r < 2 * q; ++r) {
            int32_t& v = chunk[static_cast<size_t>(r) * width];
            v = Wrap(static_cast<uint32_t>(v) + 1);
        }

        // Further stages: halve the width and double the rows down to one column.
        int32_t* history = d->stageHistory.get();
        int pairRows = 2 * q;
        for (width = columns / 4; width >= 1; width /= 2) {
            PairFilter<int32_t>(chunk, width, pairRows, history);
            history += 2 * width;
            pairRows *= 2;
        }
        rowsDone += q;
    }
    d->synthesisedRows = rowsDone;
}

bool DecodeBlock(AudioDecoder* d)
{
    if (!UnpackBlock(d))
        return false;
    // Without levels the unpacked values are the output.
    d->synthesisedRows = d->levels > 0 ? 0 : d->keptRows;
    d->blockPos = 0;
    if (d->valuesLeft >= d->blockSize) {
        d->blockLeft = d->blockSize;
        d->valuesLeft -= d->blockSize;
    } else {
        d->blockLeft = d->valuesLeft;
        d->valuesLeft = 0;
    }
    return true;
}

// Sets each output that is not null.
void Report(int* channels, int* sampleRate, uint32_t* totalValues, int c, int s, uint32_t t)
{
    if (channels)
        *channels = c;
    if (sampleRate)
        *sampleRate = s;
    if (totalValues)
        *totalValues = t;
}

// Allocates n zeroed values; false when the allocation failed.
template <typename T>
bool Allocate(std::unique_ptr<T[]>& p, size_t n)
{
    p.reset(new (std::nothrow) T[n]());
    return p != nullptr;
}

} // namespace

AudioDecoder* AudioDecoderOpen(AudioReadCallback read, void* user, int* channels, int* sampleRate,
                               uint32_t* totalValues)
{
    Report(channels, sampleRate, totalValues, 0, 0, 0);

    std::unique_ptr<AudioDecoder> d(new (std::nothrow) AudioDecoder);
    if (!d)
        return nullptr;
    d->read = read;
    d->user = user;
    if (!Allocate(d->input, kInputBufferSize))
        return nullptr;

    if (TakeBits(d.get(), 24) != kSignature)
        return nullptr;
    if (TakeBits(d.get(), 8) != kVersion)
        return nullptr;
    const uint32_t low = TakeBits(d.get(), 16);
    const uint32_t high = TakeBits(d.get(), 16);
    const uint32_t total = low | (high << 16);
    d->channels = static_cast<int>(TakeBits(d.get(), 16));
    d->sampleRate = static_cast<int>(TakeBits(d.get(), 16));
    d->levels = static_cast<int>(TakeBits(d.get(), 4));
    d->rows = static_cast<int>(TakeBits(d.get(), 12));

    // Blocks without rows hold no values: reading could never make progress.
    if (d->rows == 0 && total > 0)
        return nullptr;

    d->columns = 1 << d->levels;
    d->blockSize = static_cast<uint32_t>(d->columns) * static_cast<uint32_t>(d->rows);
    // A block larger than the whole stream keeps only the rows that hold the
    // stream's values (the total rounded up to whole rows): the rest are never
    // read out, and the filter makes each row from its own and earlier rows
    // alone, so a small stream never allocates more than it can decode.
    d->keptRows = d->rows;
    if (d->blockSize > total)
        d->keptRows = static_cast<int>((static_cast<uint64_t>(total) + d->columns - 1) / d->columns);
    const size_t keptValues = static_cast<size_t>(d->keptRows) * static_cast<size_t>(d->columns);
    const int perChunk = 2048 / d->columns;
    d->chunkRows = perChunk < 3 ? 1 : perChunk - 2;

    if (d->levels > 0) {
        if (!Allocate(d->firstHistory, static_cast<size_t>(d->columns)))
            return nullptr;
        if (d->columns > 2 && !Allocate(d->stageHistory, static_cast<size_t>(d->columns - 2)))
            return nullptr;
    }
    if (keptValues > 0 && !Allocate(d->block, keptValues))
        return nullptr;
    if (!Allocate(d->valueTable, kValueTableSize))
        return nullptr;
    d->table = d->valueTable.get() + kValueTableSize / 2;
    d->valuesLeft = total;

    Report(channels, sampleRate, totalValues, d->channels, d->sampleRate, total);
    return d.release();
}

int AudioDecoderRead(AudioDecoder* d, void* buffer, int bytes)
{
    if (!d || !buffer || bytes <= 0)
        return 0;
    const int wanted = bytes & ~1;
    auto* out = static_cast<uint8_t*>(buffer);
    int written = 0;
    const int shift = d->levels;
    while (written < wanted) {
        if (d->blockLeft == 0) {
            if (d->valuesLeft == 0)
                break;
            if (!DecodeBlock(d))
                break;
            continue;
        }
        const uint32_t room = static_cast<uint32_t>(wanted - written) / 2;
        const uint32_t n = std::min(d->blockLeft, room);
        const uint64_t endRow = (static_cast<uint64_t>(d->blockPos) + n + d->columns - 1) / d->columns;
        if (endRow > static_cast<uint64_t>(d->synthesisedRows))
            SynthesiseRows(d, static_cast<int>(endRow));
        const int32_t* from = d->block.get() + d->blockPos;
        for (uint32_t i = 0; i < n; ++i) {
            platform::WriteLE16(out + written, static_cast<uint16_t>(from[i] >> shift));
            written += 2;
        }
        d->blockPos += n;
        d->blockLeft -= n;
    }
    return written;
}

void AudioDecoderClose(AudioDecoder* d)
{
    delete d;
}
