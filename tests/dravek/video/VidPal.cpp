// Image state and palettes: plain and effect realisation, protected entries,
// clamping, pulsing effects driven by the frame's tick, range palettes and
// their mixtures, colour ranges read from a bitmap, and the shared blend
// table's life.
#include "dravek/DravekTestFrame.h"
#include "dravek/TestDisplayMode.h"

#include "resource/DkDataTypes.h"
#include "resource/DkDimm.h"
#include "resource/DkKeyTable.h"
#include "video/DkVidBitmap.h"
#include "video/DkVidPal.h"
#include "video/DkVideo.h"

#include "fixtures/BitmapWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace {

using dravektest::TestFrame;

// A base display mode on its own display: 5-6-5 at 16 bits, red in the high
// byte at 24 and 32.
class Mode : public dravektest::TestDisplayMode {
public:
    // The defaults of 0 mean no correction. Both fields are inherited, so they are assigned in the
    // body; an initialiser list cannot name members of a base.
    explicit Mode(int depth, BYTE brightness = 0, BYTE gamma = 0) : TestDisplayMode(depth)
    {
        m_brightnessCorrection = brightness;
        m_gammaCorrection = gamma;
    }
};

// 256 entries (blue, green, red, 0) of distinct colours.
std::vector<BYTE> DistinctEntries()
{
    // Entry i is blue 255 - i, green i * 7 mod 256, red i; entry 3 is (252, 21, 3). Red alone
    // already tells the entries apart, and the three formulas show up swapped channels.
    std::vector<BYTE> e(1024);
    for (int i = 0; i < 256; ++i) {
        e[size_t(i) * 4 + 0] = BYTE(255 - i);
        e[size_t(i) * 4 + 1] = BYTE((i * 7) & 0xFF);
        e[size_t(i) * 4 + 2] = BYTE(i);
        e[size_t(i) * 4 + 3] = 0;
    }
    return e;
}

// Takes red, green, blue but stores blue, green, red, 0, the byte order of a palette entry. The
// vector must already hold at least i * 4 + 4 bytes.
void SetEntry(std::vector<BYTE>& e, int i, int r, int g, int b)
{
    e[size_t(i) * 4 + 0] = BYTE(b);
    e[size_t(i) * 4 + 1] = BYTE(g);
    e[size_t(i) * 4 + 2] = BYTE(r);
    e[size_t(i) * 4 + 3] = 0;
}

// The expected pixel of r, g, b written independently of the code.
DWORD Pixel(int depth, int r, int g, int b)
{
    // The low 3, 2 and 3 bits are cut off, not rounded: 162 in each channel becomes 20, 40, 20 and
    // packs to 0xA514.
    if (depth == 16)
        return DWORD((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    return DWORD(r << 16 | g << 8 | b);
}

// These three read pixels of 24 and 32 bits; a 5-6-5 pixel has its channels elsewhere.
int R24(DWORD p) { return int(p >> 16) & 0xFF; }
int G24(DWORD p) { return int(p >> 8) & 0xFF; }
int B24(DWORD p) { return int(p) & 0xFF; }

class VidPalTest : public ::testing::Test {
protected:
    // Realises the state's palette into out for the mode.
    void Realize(CImageState& state, Mode& mode, DWORD flags)
    {
        // A fatal failure in here leaves this helper but not the test that called it, which then
        // goes on with the old contents of m_out.
        ASSERT_TRUE(state.m_palette.Realize(m_out, flags, &state.m_effects, &mode));
    }
    TestFrame m_frame;
    // Zeroed once for each test, not between realisations. Tests that look for unwritten slots
    // fill in a marker of their own first.
    DWORD m_out[256] = {};
};

// ---- Plain conversion -------------------------------------------------------------------

// Also with the key-only flag, which changes no colour, and whatever the
// entries' fourth bytes hold.
TEST_F(VidPalTest, NoFlagsAndNoCorrectionsConvertEveryEntryUnchanged)
{
    std::vector<BYTE> entries = DistinctEntries();
    // Gives a third of the entries a nonzero fourth byte, which must not show up in any pixel.
    for (int i = 0; i < 256; i += 3)
        entries[size_t(i) * 4 + 3] = BYTE(0x80 | i);
    for (DWORD flags : {DWORD(0), DWORD(0x400000)}) {
        for (int depth : {16, 24, 32}) {
            SCOPED_TRACE(testing::Message() << depth << " bits, flags " << flags);
            Mode mode(depth);
            CImageState state;
            state.m_palette.SetEntries(entries.data(), 256, 0);
            // The marker's high half shows how much of a slot is written: it must survive at 16
            // bits and be gone at 24 and 32.
            for (DWORD& slot : m_out)
                slot = 0xABCD0000u;
            Realize(state, mode, flags);
            for (int i = 0; i < 256; ++i) {
                const DWORD expected = Pixel(depth, i, (i * 7) & 0xFF, 255 - i);
                // At 16 bits the high half of a slot is not written.
                ASSERT_EQ(m_out[i], depth == 16 ? (0xABCD0000u | expected) : expected) << i;
            }
        }
    }
}

TEST_F(VidPalTest, PlainConversionStopsAtTheEntryCount)
{
    std::vector<BYTE> entries = DistinctEntries();
    Mode mode(32);
    CImageState state;
    // The buffer holds 256 entries but the count says 16, so reading on would find valid colours.
    // Slot 16 keeping its marker shows that the count is the limit.
    state.m_palette.SetEntries(entries.data(), 16, 0);
    for (DWORD& slot : m_out)
        slot = 0x12345678u;
    Realize(state, mode, 0);
    EXPECT_EQ(m_out[15], Pixel(32, 15, (15 * 7) & 0xFF, 240));
    EXPECT_EQ(m_out[16], 0x12345678u);
}

TEST_F(VidPalTest, RealizeWithoutADisplayModeWritesNothing)
{
    std::vector<BYTE> entries = DistinctEntries();
    CImageState state;
    state.m_palette.SetEntries(entries.data(), 256, 0);
    m_out[3] = 77;
    // No mode is passed and no screen is current, so there is no pixel format to convert to. The
    // call has to fail before it touches the output.
    EXPECT_FALSE(state.m_palette.Realize(m_out, 0, &state.m_effects));
    EXPECT_EQ(m_out[3], 77u);

    // With a current screen, its display mode is the one converted for.
    Mode mode(24);
    dravektest::RecordingScreen screen;
    screen.m_videoMode = &mode;
    m_frame.m_pCurrentScreen.store(&screen);
    EXPECT_TRUE(state.m_palette.Realize(m_out, 0, &state.m_effects));
    EXPECT_EQ(m_out[3], Pixel(24, 3, 21, 252));
    // The screen is a local of this test and dies before the frame, so the frame must not keep its
    // address.
    m_frame.m_pCurrentScreen.store(nullptr);
}

// ---- Effects ------------------------------------------------------------------------------

// Which of entries 0 and 1 take the effects (here the gamma correction).
TEST_F(VidPalTest, ProtectedEntries)
{
    struct Case {
        const char* name;
        DWORD flags;
        bool greenKey;
        bool entry0Changes;
        bool entry1Changes;
    } cases[] = {
        {"normally the key and the shadow", 0, true, false, false},
        {"key-only flag with a green key", 0x400000, true, false, true},
        {"key-only flag without a green key", 0x400000, false, true, true},
    };
    Mode mode(24, 0, 5);  // brighten multiplier 13
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> entries(1024, 0);
        // A uniform grey makes the effect easy to see: an entry that takes the correction reads
        // 65, a protected one 40.
        for (int i = 0; i < 256; ++i)
            SetEntry(entries, i, 40, 40, 40);
        if (c.greenKey)
            SetEntry(entries, 0, 0, 255, 0);
        CImageState state;
        state.m_palette.SetEntries(entries.data(), 256, 0);
        Realize(state, mode, c.flags);
        const DWORD plain0 = c.greenKey ? Pixel(24, 0, 255, 0) : Pixel(24, 40, 40, 40);
        // Pure green looks the same brightened or not, as 0 stays 0 and 255 is already the limit.
        // The two expectations for a green key are therefore equal.
        const DWORD bright0 = c.greenKey ? Pixel(24, 0, 255, 0) : Pixel(24, 65, 65, 65);
        EXPECT_EQ(m_out[0], c.entry0Changes ? bright0 : plain0);
        EXPECT_EQ(m_out[1], c.entry1Changes ? Pixel(24, 65, 65, 65) : Pixel(24, 40, 40, 40));
        EXPECT_EQ(m_out[2], Pixel(24, 65, 65, 65));  // 40 * 13 >> 3
    }
}

// One entry (200, 100, 50) through a table of flags, colours and display
// corrections, at 24 bits.
TEST_F(VidPalTest, EffectSteps)
{
    // Each row sets all colours and corrections, also those its flags do not select. The last row
    // relies on that: black tints, white lighten and strong brighten must change nothing without
    // their own flags.
    struct Case {
        const char* name;
        DWORD flags;
        // A COLORREF has red in its low byte. The tint 0x0000FF80 is red 128, green 255, blue 0,
        // and x * tint >> 8 turns (200, 100, 50) into (100, 99, 0). Lighten gives 255 - ((255 - x)
        // * (255 - c) >> 8), so red 200 with c = 0 becomes 201.
        COLORREF tint, lighten;
        // In eighths on top of a base of 8: red 8 gives 200 * 16 >> 3 = 400, clamped to 255, while
        // 0 leaves green and blue at 100 and 50.
        BYTE br, bg, bb;
        COLORREF displayTint;
        // Brightness 20 acts like a lighten of 20 in each channel: 255 - (55 * 235 >> 8) = 205 for
        // red. Gamma 2 multiplies by 10 eighths, so 200 becomes 250.
        BYTE brightness, gamma;
        // Worked out by hand for entry (200, 100, 50). With lighten and brightness together one
        // shift by 16 follows both products: 55 * 127 * 235 >> 16 = 25, so red is 230. Shifting by
        // 8 twice would give 231.
        int r, g, b;
    } cases[] = {
        {"image tint", 0x20000, 0x0000FF80, 0, 8, 8, 8, 0xFFFFFF, 0, 0, 100, 99, 0},
        {"display tint", 0x10000, 0xFFFFFF, 0, 8, 8, 8, 0x00FF0080, 0, 0, 100, 0, 49},
        {"both tints multiply", 0x30000, 0x00808080, 0, 8, 8, 8, 0x00FF0080, 0, 0, 50, 0, 24},
        {"lighten", 0x40000, 0xFFFFFF, 0x0080FF00, 8, 8, 8, 0xFFFFFF, 0, 0, 201, 255, 154},
        {"brightness correction", 0x800000, 0xFFFFFF, 0, 8, 8, 8, 0xFFFFFF, 20, 0, 205, 113, 67},
        {"lighten with brightness", 0x40000, 0xFFFFFF, 0x00808080, 8, 8, 8, 0xFFFFFF, 20, 0, 230, 185, 162},
        {"grey", 0x80000, 0xFFFFFF, 0, 8, 8, 8, 0xFFFFFF, 0, 0, 116, 116, 116},
        {"brighten clamps one channel", 0x200000, 0xFFFFFF, 0, 8, 0, 0, 0xFFFFFF, 0, 0, 255, 100, 50},
        {"gamma", 0x800000, 0xFFFFFF, 0, 8, 8, 8, 0xFFFFFF, 0, 2, 250, 125, 62},
        {"no effect flag alone", 0x800000, 0, 0xFFFFFF, 200, 200, 200, 0, 0, 0, 200, 100, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mode mode(24, c.brightness, c.gamma);
        mode.m_tintColor = c.displayTint;
        std::vector<BYTE> entries(1024, 0);
        // Entry 2 is the first one that takes effects in all cases; entries 0 and 1 can be
        // protected.
        SetEntry(entries, 2, 200, 100, 50);
        CImageState state;
        state.SetTintColor(c.tint);
        state.SetLightenColor(c.lighten);
        state.SetBrightenColor(c.br, c.bg, c.bb);
        state.m_palette.SetEntries(entries.data(), 256, 0);
        Realize(state, mode, c.flags);
        EXPECT_EQ(R24(m_out[2]), c.r);
        EXPECT_EQ(G24(m_out[2]), c.g);
        EXPECT_EQ(B24(m_out[2]), c.b);
        // Every effect realisation takes the display's tint into the palette.
        EXPECT_EQ(state.m_palette.m_tintColor, c.displayTint);
    }
}

TEST_F(VidPalTest, EffectsAt16BitsKeepTheLosses)
{
    Mode mode(16, 0, 5);
    std::vector<BYTE> entries(1024, 0);
    SetEntry(entries, 2, 100, 100, 100);
    CImageState state;
    state.m_palette.SetEntries(entries.data(), 256, 0);
    Realize(state, mode, 0);
    // The correction is applied at 8 bits and packed afterwards: 100 * 13 >> 3 = 162, which is 20
    // in five bits. Reducing first would give 12 * 13 >> 3 = 19. The mask drops the high half,
    // which is not written at 16 bits.
    EXPECT_EQ(m_out[2] & 0xFFFF, Pixel(16, 162, 162, 162));
}

TEST_F(VidPalTest, PulsingTintRepeatsEveryTwoPeriodsAndPeaksAtTheSteadyTint)
{
    Mode mode(24);
    std::vector<BYTE> entries(1024, 0);
    SetEntry(entries, 2, 200, 200, 200);
    CImageState state;
    state.m_palette.SetEntries(entries.data(), 256, 0);
    COLORREF effect = 0x0040FFFF;  // white but for blue 64
    // The effects hold a pointer, so the colour must stay alive through the realisations. Slot 0
    // serves the whole of a plain palette.
    state.m_effects.m_tintEffects[0] = &effect;

    // Period 1 means steady, with the full tint on each tick: 200 * 64 >> 8 = 50 in blue and 200 *
    // 255 >> 8 = 199 in the others.
    state.m_effects.m_tintPeriods[0] = 1;
    Realize(state, mode, 0x800000);
    const DWORD steady = m_out[2];
    EXPECT_EQ(steady, Pixel(24, 199, 199, 50));

    state.m_effects.m_tintPeriods[0] = 4;
    std::vector<DWORD> seen;
    // Sixteen ticks are two full cycles of 2 x 4. The tick is set by hand, so the phase does not
    // depend on real time.
    for (DWORD tick = 1000; tick < 1016; ++tick) {
        m_frame.m_tickCount = tick;
        Realize(state, mode, 0x800000);
        seen.push_back(m_out[2]);
    }
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(seen[i], seen[i + 8]) << i;
    // Over one cycle: white once (x * 255 >> 8), the steady tint once, and
    // a distinct blue at each position in between, each twice.
    EXPECT_EQ(std::count(seen.begin(), seen.begin() + 8, steady), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.begin() + 8, Pixel(24, 199, 199, 199)), 1);
    std::vector<DWORD> cycle(seen.begin(), seen.begin() + 8);
    std::sort(cycle.begin(), cycle.end());
    // Eight ticks with white once, the steady tint once and three steps between them twice each
    // make five distinct values. std::unique removes neighbouring duplicates alone, hence the sort
    // before it.
    EXPECT_EQ(std::unique(cycle.begin(), cycle.end()) - cycle.begin(), 5);
}

TEST_F(VidPalTest, SteadyLightenFadesOutTheTintUnderTheFadeMask)
{
    Mode mode(24);
    std::vector<BYTE> entries(1024, 0);
    SetEntry(entries, 2, 100, 100, 100);
    COLORREF tint = 0x00000000;     // black
    COLORREF lighten = 0x00808080;  // half way to white
    struct Case {
        // A mask of 1 switches the fade on for slot 0, the slot that holds both effects here.
        BYTE fadeMask;
        BYTE lightenPeriod;
        // With the black tint in force the channel is 0 and the lighten gives 255 - 126 = 129.
        // With the tint faded to white it is 100 * 255 >> 8 = 99, and 255 - (156 * 255 * 127 >>
        // 16) = 178.
        int value;
    } cases[] = {
        {0, 1, 129},  // tint to 0, then lightened: 255 - (255 * 255 * 127 >> 16)
        {1, 1, 178},  // tint faded out (99), then lightened
        {1, 0, 129},  // a lighten of period 0 lightens steadily but does not fade
    };
    for (const auto& c : cases) {
        CImageState state;
        state.m_palette.SetEntries(entries.data(), 256, 0);
        state.m_effects.m_tintEffects[0] = &tint;
        state.m_effects.m_tintPeriods[0] = 1;
        state.m_effects.m_lightenEffects[0] = &lighten;
        state.m_effects.m_lightenPeriods[0] = c.lightenPeriod;
        state.m_effects.m_fadeMask = c.fadeMask;
        Realize(state, mode, 0x800000);
        // The entry and both effect colours are grey, so red stands for all three channels.
        EXPECT_EQ(R24(m_out[2]), c.value) << int(c.fadeMask) << "/" << int(c.lightenPeriod);
    }
}

// ---- Range palettes ------------------------------------------------------------------------

TEST_F(VidPalTest, RangePaletteLayoutAndOwnership)
{
    CColorPalette palette(1);
    ASSERT_NE(palette.m_pEntries, nullptr);
    EXPECT_EQ(palette.m_count, 256);
    EXPECT_EQ(palette.m_owned, 1);
    EXPECT_EQ(palette.m_spare, 1);
    // The bytes blue, green, red, 0 read as a little-endian number give 0x00RRGGBB. Entry 0 of a
    // new range palette is thus pure green, the colour key.
    EXPECT_EQ(palette.GetEntryValue(0), 0x0000FF00u);  // B 0, G 255, R 0
    for (uint16_t i = 1; i < 4; ++i)
        EXPECT_EQ(palette.GetEntryValue(i), 0u);

    // Starts at 1 so that the old value 0 can be seen to have been written back.
    DWORD previous = 1;
    // Takes a COLORREF, red lowest, and stores it the other way round: 0x00112233 is read back as
    // 0x00332211. SetEntryValue below stores its number as it is, high byte included.
    EXPECT_TRUE(palette.SetEntry(5, 0x00112233, &previous));
    EXPECT_EQ(previous, 0u);
    EXPECT_EQ(palette.GetEntryValue(5), 0x00332211u);
    EXPECT_EQ(palette.SetEntryValue(6, 0xAABBCCDD), 0xAABBCCDDu);
    EXPECT_FALSE(palette.SetEntry(256, 0));

    CColorPalette borrowed;
    // A count of -1 marks a palette without entries, so even index 0 is refused.
    EXPECT_EQ(borrowed.m_count, -1);
    EXPECT_FALSE(borrowed.SetEntry(0, 0));
    // Shares the block without owning it, so the lender has to live longer. Here it does, as
    // locals are destroyed in reverse order.
    borrowed.ShareEntries(palette);
    EXPECT_EQ(borrowed.m_pEntries, palette.m_pEntries);
    EXPECT_EQ(borrowed.m_type, 1);
    EXPECT_EQ(borrowed.m_owned, 0);
    // Pointing a range palette at borrowed entries gives its block back and
    // never frees the borrowed one (the sanitizer checks both).
    std::vector<BYTE> foreign(1024, 0);
    CColorPalette other(1);
    other.SetEntries(foreign.data(), 256, 1);
    EXPECT_EQ(other.m_owned, 0);
}

TEST_F(VidPalTest, MixturesAverageTheMiddleShadesOfEachPair)
{
    // Entries 4 to 87 are seven ranges of twelve shades. The 21 pairs of ranges follow with eight
    // mixtures each, 88 + 21 * 8 = 256.
    CColorPalette palette(1);
    for (int r = 0; r < 7; ++r)
        for (int s = 0; s < 12; ++s)
            palette.SetEntry(uint16_t(4 + 12 * r + s), RGB(r * 30 + s, 200 - r * 20 - s, s * 10 + r));
    palette.BuildBlendEntries();
    EXPECT_EQ(palette.m_mixturesValid, 1);
    int next = 88;
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 7; ++b)
            for (int k = 0; k < 8; ++k, ++next) {
                // Of the twelve shades, numbers 2 to 9 are mixed, each with the same shade of the
                // other range. Entry 88 mixes shade 2 of ranges 0 and 1: red (2 + 32) >> 1 = 17,
                // green (198 + 178) >> 1 = 188, blue (20 + 21) >> 1 = 20.
                const int sa = 2 + k, sb = 2 + k;
                const DWORD v = palette.GetEntryValue(uint16_t(next));
                ASSERT_EQ(int(v >> 16 & 0xFF), (a * 30 + sa + b * 30 + sb) >> 1);
                ASSERT_EQ(int(v >> 8 & 0xFF), (200 - a * 20 - sa + 200 - b * 20 - sb) >> 1);
                ASSERT_EQ(int(v & 0xFF), (sa * 10 + a + sb * 10 + b) >> 1);
            }
    EXPECT_EQ(next, 256);
}

TEST_F(VidPalTest, RangeRealisationCopiesValidMixturesOnlyWithoutEffectFlags)
{
    Mode mode(24);
    CImageState state;
    state.m_palette.SetType(1);
    for (int i = 4; i < 88; ++i)
        state.m_palette.SetEntry(uint16_t(i), RGB(i, 2 * i, 255 - i));
    state.m_palette.BuildBlendEntries();
    const DWORD built = state.m_palette.GetEntryValue(88);
    // Planted so that a copied mixture can be told from a recalculated one, which would come out
    // as the value saved in built.
    state.m_palette.SetEntryValue(88, 0x00010203);  // a mixture the shades do not give

    Realize(state, mode, 0);
    EXPECT_EQ(m_out[88], Pixel(24, 1, 2, 3));
    EXPECT_EQ(m_out[0], Pixel(24, 0, 255, 0));
    EXPECT_EQ(m_out[4], Pixel(24, 4, 8, 251));

    // An effect flag makes the mixtures be worked out again from the shades, even though the
    // stored ones are marked valid.
    Realize(state, mode, 0x800000);
    EXPECT_EQ(m_out[88], Pixel(24, int(built >> 16 & 0xFF), int(built >> 8 & 0xFF), int(built & 0xFF)));

    // With the mark cleared, the stored mixture may not be used even without flags. It is planted
    // again so the check does not depend on what the last realisation left there.
    state.m_palette.m_mixturesValid = 0;
    state.m_palette.SetEntryValue(88, 0x00010203);
    Realize(state, mode, 0);
    EXPECT_NE(m_out[88], Pixel(24, 1, 2, 3));
}

TEST_F(VidPalTest, RangeGammaClampsGreenAt250)
{
    Mode mode(24, 0, 5);
    CImageState state;
    state.m_palette.SetType(1);
    for (int i = 4; i < 88; ++i)
        state.m_palette.SetEntry(uint16_t(i), RGB(240, 240, 240));
    Realize(state, mode, 0);
    // First, middle and last shade, then first and last mixture. 240 * 13 >> 3 = 390 goes over the
    // limit in each channel, and the average of two clamped shades stays at 255, 250, 255.
    for (int i : {4, 50, 87, 88, 255}) {
        EXPECT_EQ(R24(m_out[i]), 255) << i;
        EXPECT_EQ(G24(m_out[i]), 250) << i;
        EXPECT_EQ(B24(m_out[i]), 255) << i;
    }
}

TEST_F(VidPalTest, RangeEffectsApplyToTheirOwnRangeOnly)
{
    Mode mode(24);
    CImageState state;
    state.m_palette.SetType(1);
    for (int i = 4; i < 88; ++i)
        state.m_palette.SetEntry(uint16_t(i), RGB(100, 100, 100));
    COLORREF halfTint = 0x00808080;
    COLORREF doubleBrighten = 0x00101010;
    // In a range palette the slot number is the range: slot 2 covers entries 28 to 39, slot 5
    // entries 64 to 75.
    state.m_effects.m_tintEffects[2] = &halfTint;
    state.m_effects.m_tintPeriods[2] = 1;
    state.m_effects.m_brightenEffects[5] = &doubleBrighten;
    state.m_effects.m_brightenPeriods[5] = 1;  // steady: the colour itself is the multiplier
    Realize(state, mode, 0);
    EXPECT_EQ(m_out[4 + 12 * 2], Pixel(24, 50, 50, 50));
    EXPECT_EQ(m_out[4 + 12 * 5 + 11], Pixel(24, 200, 200, 200));
    EXPECT_EQ(m_out[4 + 12 * 3], Pixel(24, 100, 100, 100));
    // Mixture (2, 5), entry 0: the average of the effect-applied shades.
    EXPECT_EQ(m_out[88 + 8 * 13], Pixel(24, 125, 125, 125));

    // Pulsing: 8 + c * pos / p, so every brightness from 1.0 to 3.0 over
    // four ticks of period 2, and the same again four ticks later.
    state.m_effects.m_brightenPeriods[5] = 2;
    // With colour 16 and period 2 the positions 0, 1, 2, 1 give multipliers 8, 16, 24, 16. Shade
    // 100 becomes 100, 200, 300 clamped to 255, and 200 again, which is what the counts below
    // expect.
    std::vector<DWORD> seen;
    for (DWORD tick = 0; tick < 8; ++tick) {
        m_frame.m_tickCount = tick;
        Realize(state, mode, 0);
        seen.push_back(m_out[4 + 12 * 5]);
    }
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(seen[i], seen[i + 4]);
    EXPECT_EQ(std::count(seen.begin(), seen.begin() + 4, Pixel(24, 100, 100, 100)), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.begin() + 4, Pixel(24, 255, 255, 255)), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.begin() + 4, Pixel(24, 200, 200, 200)), 2);
}

class VidPalBitmapTest : public VidPalTest {
protected:
    // The path is relative, so it depends on the folder that m_dir enters. That member is
    // constructed before SetUp runs.
    void SetUp() override { ASSERT_TRUE(m_frame.m_dimm.AddIndexedFolder(".\\override\\", FALSE)); }
    // Writes the bytes as a loose override file and ties the resource to its key entry by hand.
    // There is one entry and one resource, so a second call replaces the first bitmap.
    CBmpResource& Loose(const std::string& bytes)
    {
        m_entry.m_name = "ranges";
        m_entry.m_type = 1;
        m_entry.m_locator = 0xFFF00000u;
        m_dir.WriteFile("override/ranges.bmp", bytes);
        m_resource.m_pKeyEntry = &m_entry;
        m_resource.m_locator = m_entry.m_locator;
        return m_resource;
    }
    fixtures::TempFolder m_dir{/*enter=*/true};
    CKeyEntry m_entry;
    CBmpResource m_resource;
};

TEST_F(VidPalBitmapTest, ColourRangeFromABitmapRow)
{
    // Twelve pixels wide, one for each shade of a range. Green is 50 times the row number, so the
    // result shows which row was read.
    fixtures::BitmapWriter writer(12, 3, 24);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 12; ++x)
            writer.SetPixel(x, y, uint32_t(x * 20) << 16 | uint32_t(y * 50) << 8 | 7u);
    CBitmapImage bitmap;
    bitmap.SetResource(&Loose(writer.Bytes()));

    CColorPalette palette(1);
    // Sets the valid mark, so that the 0 checked below must come from SetRangeFromBitmap: new
    // shades make the old mixtures out of date.
    palette.BuildBlendEntries();
    ASSERT_TRUE(palette.SetRangeFromBitmap(3, 2, bitmap));
    EXPECT_EQ(palette.m_mixturesValid, 0);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(palette.GetEntryValue(uint16_t(4 + 36 + i)), uint32_t(i * 20) << 16 | 100u << 8 | 7u) << i;

    // A row or range outside leaves the entries as they were.
    const DWORD before = palette.GetEntryValue(40);
    // Row 3 and range 7 are each one past the end, so these calls test the exact limits.
    EXPECT_FALSE(palette.SetRangeFromBitmap(3, 3, bitmap));
    EXPECT_FALSE(palette.SetRangeFromBitmap(7, 0, bitmap));
    EXPECT_FALSE(palette.SetRangeFromBitmap(-1, 0, bitmap));
    EXPECT_EQ(palette.GetEntryValue(40), before);
}

// ---- Image state ---------------------------------------------------------------------------

TEST_F(VidPalTest, ImageStateInitialValues)
{
    CImageState state;
    EXPECT_EQ(state.m_scratchSurface, -1);
    EXPECT_EQ(state.m_palette.m_type, 0);
    EXPECT_EQ(state.m_palette.m_count, -1);
    EXPECT_EQ(state.GetTintColor(), 0xFFFFFFu);
    EXPECT_EQ(state.GetLightenColor(), 0u);
    EXPECT_EQ(state.GetBrightenColor(), 0x080808u);
    state.SetBrightenColor(1, 2, 3);
    EXPECT_EQ(state.GetBrightenColor(), 0x030201u);
    state.SetLightenColor(0x00F00510);
    // Signed steps for red, green and blue, each clamped: 16 + 300 stops at 255, 5 - 10 at 0, and
    // 240 + 5 = 245 is 0xF5.
    state.AdjustLightenColor(300, -10, 5);
    EXPECT_EQ(state.GetLightenColor(), 0x00F500FFu);
}

TEST_F(VidPalTest, BlendTableValuesAndLife)
{
    // The count is shared by the whole process, so this test needs every earlier state to be gone.
    // The fixture itself holds none.
    ASSERT_EQ(CImageState::GetInstanceCount(), 0);
    EXPECT_EQ(CImageState::GetBlendTable(), nullptr);
    {
        CImageState first;
        const BYTE* table = CImageState::GetBlendTable();
        ASSERT_NE(table, nullptr);
        // The index is first * 2048 + second * 32 + level. The weights 2 * level and 64 - 2 *
        // level add up to 64, and the top level is 31, so the first value reaches at most 62 / 64:
        // 63 * 62 >> 6 = 61.
        EXPECT_EQ(table[63 * 2048 + 0 * 32 + 31], 61);
        for (int k = 0; k < 64; ++k)
            for (int j = 0; j < 64; ++j)
                for (int i = 0; i < 32; ++i)
                    ASSERT_EQ(table[k * 2048 + j * 32 + i], (k * 2 * i + j * (64 - 2 * i)) >> 6);
        {
            CImageState second;
            EXPECT_EQ(CImageState::GetInstanceCount(), 2);
        }
        // The end of the second state must not free the table, since the first still counts.
        EXPECT_EQ(CImageState::GetBlendTable(), table);
    }
    EXPECT_EQ(CImageState::GetBlendTable(), nullptr);

    // Rebuilt on demand by a drawing routine, and again by a new state.
    ASSERT_NE(CImageState::EnsureBlendTable(), nullptr);
    {
        CImageState state;
        EXPECT_NE(CImageState::GetBlendTable(), nullptr);
    }
    // The table was first built with no state alive, yet it goes with the last state like any
    // other.
    EXPECT_EQ(CImageState::GetBlendTable(), nullptr);
    {
        CImageState state;
        EXPECT_NE(CImageState::GetBlendTable(), nullptr);
    }
}

TEST_F(VidPalTest, ImageStatesComeAndGoOnManyThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int n = 0; n < 200; ++n) {
                CImageState state;
                // The local state keeps the count above zero, so other threads ending theirs
                // cannot free this table while it is read.
                const BYTE* table = CImageState::EnsureBlendTable();
                ASSERT_NE(table, nullptr);
                ASSERT_EQ(table[63 * 2048 + 31], 61);
            }
        });
    // All threads must be joined before the final counts mean anything, and destroying a joinable
    // std::thread would end the program.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(CImageState::GetInstanceCount(), 0);
    EXPECT_EQ(CImageState::GetBlendTable(), nullptr);
}

// ---- Assertions ----------------------------------------------------------------------------

TEST(VidPalDeathTest, RefusedUses)
{
    Mode mode(16);
    DWORD out[256];
    // Types 0 and 1 are the ones used elsewhere in these tests; 2 is refused. The empty pattern
    // accepts whatever is printed, so the exit code decides.
    EXPECT_EXIT(
        {
            CColorPalette palette;
            palette.SetType(2);
        },
        ::testing::ExitedWithCode(3), "");
    // This palette was never given entries, so there is nothing to realise from.
    EXPECT_EXIT(
        {
            CColorPalette palette;
            palette.Realize(out, 0, nullptr, &mode);
        },
        ::testing::ExitedWithCode(3), "");
    // Here the entries are present, but flag 0x20000 asks for the image tint while the effects
    // pointer is null.
    EXPECT_EXIT(
        {
            std::vector<BYTE> entries(1024);
            CColorPalette palette;
            palette.SetEntries(entries.data(), 256, 0);
            palette.Realize(out, 0x20000, nullptr, &mode);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(
        {
            CColorPalette palette;
            CBitmapImage bitmap;
            palette.SetRangeFromBitmap(0, 0, bitmap);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
