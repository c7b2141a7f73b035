// Image state and palettes: the live-state count and the shared blend table,
// palette types and entries, range mixtures and realisation into screen
// pixel values.
#include "video/DkVidPal.h"

#include "frame/DkAssert.h"
#include "frame/DkEngineScreen.h"
#include "video/DkVidBitmap.h"
#include "video/DkVideo.h"
#include "frame/Dravek.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

// Converts 256-entry palettes into pixel values for a display mode, and keeps the blend table that
// 16-bit translucent drawing looks up. A caller points a palette at its entries, then realises it
// into an output array such as the one declared here. Realisation takes the plain path, the
// effects path or the range path, depending on the palette type, the flags and the mode's
// corrections. The effects are first reduced to integer multipliers with shifts, then applied to
// entries as tint, lighten and brighten in that order. The blend table is shared by the whole
// process and lives as long as at least one image state does.
DWORD g_convertedPalette[256];
DWORD g_secondConvertedPalette[256];

namespace {

// Guards s_instanceCount and the creation, freeing and rebuilding of the
// blend table. The table pointer is atomic so that drawing code can read it
// without the lock.
std::mutex s_imageStateLock;
// The step from 0 to 1 builds the blend table and the step back to 0 frees it, so the count may
// change only under s_imageStateLock.
LONG s_instanceCount = 0;
std::atomic<BYTE*> s_pBlendTable{nullptr};

// Makes the table when absent; s_imageStateLock is held.
BOOL BuildBlendTableLocked()
{
    // A second call is harmless: an existing table is kept, so pointers already handed out stay
    // valid.
    if (s_pBlendTable.load() != nullptr)
        return TRUE;
    // A failed allocation leaves the shared pointer null instead of throwing, so EnsureBlendTable
    // can try again at a later draw.
    BYTE* pTable = new (std::nothrow) BYTE[ImageBlendTableSize];
    if (pTable == nullptr)
        return FALSE;
    BYTE* p = pTable;
    // The value for (k, j, i) lands at k * 2048 + j * 32 + i, the index RenderBlockTranslucent16
    // forms from surface channel, new channel and level. Weight i runs in steps of 2/64, so i = 0
    // gives j exactly, while i = 31 still leaves 2/64 of j: k = 63, j = 0 gives 3906 >> 6 = 61.
    for (uint32_t k = 0; k < 64; ++k)
        for (uint32_t j = 0; j < 64; ++j)
            for (uint32_t i = 0; i < 32; ++i)
                *p++ = static_cast<BYTE>((k * 2 * i + j * (64 - 2 * i)) >> 6);
    // Published only once it is filled, because drawing code loads the pointer without the lock
    // and would otherwise read unfinished values.
    s_pBlendTable.store(pTable);
    return TRUE;
}

inline uint32_t Channel(COLORREF rgb, int c)
{
    // A COLORREF holds red in its low byte, so c = 0 is red, 1 green and 2 blue.
    return (rgb >> (8 * c)) & 0xFF;
}

// An entry's channel c (0 red, 1 green, 2 blue).
inline uint32_t EntryChannel(const BYTE* pEntry, int c)
{
    // Entries store their bytes in the reverse order of a COLORREF, so the offset counts down from
    // red as c goes up.
    return pEntry[CColorPalette::EntryRed - c];
}

// Where a pulse of an effect stands: its position and period, steady effects
// standing at 1 of 1.
struct CPulse {
    // The default, 0 of 1, is what FadePulse keeps for an absent effect, and FadeTint takes it as
    // no fade.
    uint32_t m_pos = 0;
    uint32_t m_period = 1;
};

// A pulsing or steady effect's position. With bZeroIsOff a period of 0
// stands at position 0 (a lighten effect of period 0 does not fade the
// tint); otherwise period 0 counts as steady.
CPulse EffectPulse(BYTE nPeriod, DWORD dwPhase, bool bZeroIsOff)
{
    CPulse pulse;
    if (nPeriod == 0) {
        pulse.m_pos = bZeroIsOff ? 0 : 1;
        return pulse;
    }
    // Period 1 must not reach GetPulsePosition, which would flip between 0 and 1 on successive
    // ticks instead of holding steady.
    if (nPeriod == 1) {
        pulse.m_pos = 1;
        return pulse;
    }
    pulse.m_period = nPeriod;
    pulse.m_pos = CColorPalette::GetPulsePosition(dwPhase, nPeriod);
    return pulse;
}

// Effect strength of channel value c: tint runs from white (pos 0) to c (pos
// p); lighten and brighten from 0 to c. Steady effects (period 0 or 1) use c.
uint32_t TintValue(uint32_t c, BYTE nPeriod, DWORD dwPhase)
{
    if (nPeriod <= 1)
        return c;
    uint32_t pos = CColorPalette::GetPulsePosition(dwPhase, nPeriod);
    // With c = 100 and a pulse at 5 of 10 this gives 255 - 155 * 5 / 10 = 178, halfway between
    // white and the tint. White is the neutral end because a tint is multiplied in.
    return 255 - (255 - c) * pos / nPeriod;
}

uint32_t RiseValue(uint32_t c, BYTE nPeriod, DWORD dwPhase)
{
    if (nPeriod <= 1)
        return c;
    uint32_t pos = CColorPalette::GetPulsePosition(dwPhase, nPeriod);
    // With c = 100 and a pulse at 5 of 10 this gives 50. Black is the neutral end here, since
    // lighten and brighten amounts at 0 change nothing.
    return c * pos / nPeriod;
}

// The fade of a slot's tint: the larger of the lighten and brighten
// positions (the lighten one on a tie) with its period; zero position when
// neither effect stands above 0.
CPulse FadePulse(const CImageEffects& effects, int nSlot, DWORD dwPhase)
{
    CPulse lighten, brighten;
    if (effects.m_lightenEffects[nSlot] != nullptr)
        lighten = EffectPulse(effects.m_lightenPeriods[nSlot], dwPhase, true);
    if (effects.m_brightenEffects[nSlot] != nullptr)
        brighten = EffectPulse(effects.m_brightenPeriods[nSlot], dwPhase, false);
    // The positions are compared as raw counts, not as fractions of their periods. At phase 15 a
    // lighten of period 5 stands at 5 of 5 and a brighten of period 20 at 15 of 20, and the
    // brighten is taken.
    return brighten.m_pos > lighten.m_pos ? brighten : lighten;
}

// The display-wide part of the factors (tint from the flags, lighten from the
// flag and the brightness correction, brighten from the gamma correction and
// the flag), without any effect.
void ComputeGlobalFactors(DWORD dwFlags, const CImageEffects* pEffects, const CDisplayMode& mode,
                          CEffectFactors& f)
{
    f = CEffectFactors();
    const bool bTint = (dwFlags & ImageFlagTint) != 0;
    const bool bDisplayTint = (dwFlags & ImageFlagDisplayTint) != 0;
    const bool bLighten = (dwFlags & ImageFlagLighten) != 0;
    const bool bBrighten = (dwFlags & ImageFlagBrighten) != 0;
    // The tint, lighten and brighten flags read their colours through pEffects below, so a null
    // block is acceptable only when none of the three is set. The display tint comes from the mode
    // and needs no block.
    DK_ASSERT_MSG(pEffects != nullptr || !(bTint || bLighten || bBrighten),
                  "Palette effects need the image's effect block");

    for (int c = 0; c < 3; ++c) {
        const uint32_t light = Channel(mode.m_tintColor, c);
        if (bTint && bDisplayTint) {
            f.m_tint[c] = uint64_t(Channel(pEffects->m_tintColor, c)) * light;
        } else if (bTint) {
            f.m_tint[c] = Channel(pEffects->m_tintColor, c);
        } else if (bDisplayTint) {
            f.m_tint[c] = light;
        }
    }
    // Two 8-bit tints multiplied together need a shift of 16, and their largest product is 255 *
    // 255 = 65025. Image tint 128 with display tint 200 gives 25600, which turns a channel of 255
    // into 255 * 25600 >> 16 = 99.
    if (bTint && bDisplayTint) {
        f.m_tintShift = 16;
        f.m_tintFull = 65025;
        f.m_tintOn = true;
    } else if (bTint || bDisplayTint) {
        f.m_tintShift = 8;
        f.m_tintFull = 255;
        f.m_tintOn = true;
    }

    const uint32_t b = mode.m_brightnessCorrection;
    // The lighten multiplier scales a channel's distance from white, so a smaller value means a
    // lighter result. A correction of 55 without the flag gives 200, and a channel of 100 becomes
    // 255 - (155 * 200 >> 8) = 134. With neither in use the value is still 255 at shift 8, ready
    // for ComputeEffectFactors to multiply an effect into it.
    for (int c = 0; c < 3; ++c) {
        if (bLighten) {
            const uint32_t l = 255 - Channel(pEffects->m_lightenColor, c);
            f.m_lighten[c] = b != 0 ? (255 - b) * l : l;
        } else {
            f.m_lighten[c] = 255 - b;
        }
    }
    f.m_lightenShift = bLighten && b != 0 ? 16 : 8;
    f.m_lightenOn = bLighten || b != 0;

    for (int c = 0; c < 3; ++c) {
        // Brighten contributions are added onto one multiplier, so unlike tint and lighten they
        // never change the shift.
        f.m_brighten[c] = ImageBrightenUnit + mode.m_gammaCorrection;
        if (bBrighten)
            f.m_brighten[c] += Channel(pEffects->m_brightenColor, c);
    }
    f.m_brightenOn = mode.m_gammaCorrection != 0 || bBrighten;
}

// Moves the tint multipliers toward their full value by pos / period.
void FadeTint(CEffectFactors& f, const CPulse& pulse)
{
    if (pulse.m_pos == 0)
        return;
    // The tint moves toward m_tintFull, the value that leaves colours nearly unchanged. A tint of
    // 100 with full 255 and a pulse at 5 of 10 becomes 100 + 155 * 5 / 10 = 177, and at 10 of 10
    // it reaches 255.
    for (int c = 0; c < 3; ++c)
        f.m_tint[c] += (f.m_tintFull - f.m_tint[c]) * pulse.m_pos / pulse.m_period;
}

inline void StoreSlot(DWORD* pOut, int nSlot, DWORD value, int nDepth)
{
    // At 16 bits and below only the low half of the slot is replaced: 0x1234ABCD storing 0x07E0
    // becomes 0x123407E0. Readers therefore have to mask with 0xFFFF, as RenderBlockTranslucent16
    // does.
    if (nDepth <= 16)
        pOut[nSlot] = (pOut[nSlot] & 0xFFFF0000u) | (value & 0xFFFFu);
    else
        pOut[nSlot] = value;
}

// ConvertRGB and StoreSlot for one display mode, with the depth and the
// channel shifts read once, so that a realisation's loop over its entries
// makes no calls.
class CSlotPacker {
public:
    // The mode's values are copied here, so a packer serves one realisation and does not follow a
    // later change of mode.
    explicit CSlotPacker(const CDisplayMode& mode)
        : m_narrow(mode.GetBitDepth() <= 16), m_redLoss(mode.m_redLoss), m_greenLoss(mode.m_greenLoss),
          m_blueLoss(mode.m_blueLoss), m_redPosition(mode.m_redPosition), m_greenPosition(mode.m_greenPosition),
          m_bluePosition(mode.m_bluePosition)
    {
    }
    // Slot i of pOut set to the colour, as StoreSlot(pOut, i, ConvertRGB(r, g, b, mode), depth).
    void Store(DWORD* pOut, int i, uint32_t r, uint32_t g, uint32_t b) const
    {
        // The losses drop low bits to fit narrow channels: with a red loss of 3 and position 11,
        // red 200 becomes 25 << 11 = 51200. Wide modes ignore the losses and place the full 8
        // bits, so channels must not exceed 255 or they would spill into their neighbours.
        if (m_narrow) {
            const DWORD value = ((r >> m_redLoss) << m_redPosition) | ((g >> m_greenLoss) << m_greenPosition) |
                                ((b >> m_blueLoss) << m_bluePosition);
            pOut[i] = (pOut[i] & 0xFFFF0000u) | (value & 0xFFFFu);
        } else {
            pOut[i] = (r << m_redPosition) | (g << m_greenPosition) | (b << m_bluePosition);
        }
    }
    // The same for a palette entry (bytes blue, green, red).
    void StoreEntry(DWORD* pOut, int i, const BYTE* pEntry) const
    {
        Store(pOut, i, pEntry[CColorPalette::EntryRed], pEntry[CColorPalette::EntryGreen],
              pEntry[CColorPalette::EntryBlue]);
    }
    // A wide pixel with red, green and blue in bits 16, 8 and 0 is a palette
    // entry's blue, green and red bytes read as a little-endian word, its
    // fourth byte cleared: the entries convert as one straight copy.
    bool EntriesAreSlots() const
    {
        return !m_narrow && m_redPosition == 16 && m_greenPosition == 8 && m_bluePosition == 0;
    }

private:
    bool m_narrow;
    DWORD m_redLoss, m_greenLoss, m_blueLoss;
    DWORD m_redPosition, m_greenPosition, m_bluePosition;
};

// The number of entries a realisation converts: the count modulo 256, a
// count of 256 (or of 0) converting all 256.
inline int ConvertedCount(int32_t nCount)
{
    const int n = nCount & 0xFF;
    return n == 0 ? 256 : n;
}

}  // namespace

// ---- CEffectFactors ------------------------------------------------------------

uint32_t CEffectFactors::Apply(int c, uint32_t x) const
{
    // The order matters because each step works on the result of the one before: a tint applied
    // after the lighten would darken it again. The caps in the later steps keep the value within 0
    // to 255, and the lighten cap also keeps the subtraction from wrapping.
    if (m_tintOn)
        x = static_cast<uint32_t>((uint64_t(x) * m_tint[c]) >> m_tintShift);
    if (m_lightenOn) {
        const uint64_t darkened = (uint64_t(255 - std::min<uint32_t>(x, 255)) * m_lighten[c]) >> m_lightenShift;
        x = 255 - static_cast<uint32_t>(std::min<uint64_t>(darkened, 255));
    }
    if (m_brightenOn)
        x = std::min<uint32_t>(255, (x * m_brighten[c]) >> ImageBrightenShift);
    return x;
}

// ---- CColorPalette ---------------------------------------------------------------

CColorPalette::CColorPalette(uint16_t nType)
    : m_pEntries(nullptr), m_count(-1), m_tintColor(0xFFFFFF), m_type(0), m_mixturesValid(0), m_owned(0),
      m_pAuxiliary(nullptr), m_spare(1)
{
    // SetType reads m_type and m_owned to decide whether to free a block, so the initialisers
    // above must have cleared them first.
    SetType(nType);
    m_tintColor = 0xFFFFFF;
    m_pAuxiliary = nullptr;
    m_spare = 1;
}

CColorPalette::~CColorPalette()
{
    // Both tests are needed. SetType sets m_owned for type 0 as well, whose entries belong to
    // someone else, and a type 1 palette may be using borrowed or shared entries.
    if (m_type == 1 && m_owned)
        delete[] m_pEntries;
    m_pEntries = nullptr;
    delete[] m_pAuxiliary;
    m_pAuxiliary = nullptr;
}

void CColorPalette::SetType(uint16_t nType)
{
    DK_ASSERT_MSG(nType == 0 || nType == 1, "Unknown palette type");
    // An owned block from an earlier range palette is given back first.
    if (m_type == 1 && m_owned) {
        delete[] m_pEntries;
        m_pEntries = nullptr;
    }
    m_type = nType;
    m_mixturesValid = 0;
    m_owned = 1;
    // Type 0 starts without entries, and the count of -1 makes the entry accessors refuse until
    // SetEntries or ShareEntries supplies some.
    if (nType == 0) {
        m_pEntries = nullptr;
        m_count = -1;
        return;
    }
    m_count = 256;
    m_pEntries = new BYTE[256 * EntrySize]();
    CDisplayMode* pMode = GetCurrentDisplayMode();
    // Entry 0 of a new range palette is the colour key, taken from the current mode when there is
    // one, so a palette can also be made before any display mode exists.
    const COLORREF key = pMode != nullptr ? pMode->GetColorKeyRGB() : ImageColorKeyRGB;
    m_pEntries[EntryBlue] = static_cast<BYTE>(Channel(key, 2));
    m_pEntries[EntryGreen] = static_cast<BYTE>(Channel(key, 1));
    m_pEntries[EntryRed] = static_cast<BYTE>(Channel(key, 0));
    m_pEntries[EntrySpare] = 0;
    std::memset(m_pEntries + EntrySize, 0, 3 * EntrySize);
}

void CColorPalette::ShareEntries(const CColorPalette& other)
{
    // Sharing with itself would only clear m_owned, and the block would then never be freed.
    if (&other == this)
        return;
    if (m_type == 1 && m_owned && m_pEntries != other.m_pEntries)
        delete[] m_pEntries;
    m_pEntries = other.m_pEntries;
    m_count = other.m_count;
    m_type = other.m_type;
    // The other palette keeps ownership, so its block must outlive every use made of it through
    // this one.
    m_owned = 0;
}

void CColorPalette::SetEntries(BYTE* pEntries, int32_t nCount, uint16_t nType)
{
    // A block this palette made stays its own only while it is the one in
    // use: pointed elsewhere, the block is freed, and the borrowed entries
    // are never freed by this palette.
    if (m_type == 1 && m_owned && m_pEntries != nullptr && m_pEntries != pEntries) {
        delete[] m_pEntries;
        m_owned = 0;
    } else if (m_pEntries != pEntries) {
        m_owned = 0;
    }
    // Only the pointer is stored. The entries must stay in memory until Realize has read them,
    // which is why the mosaic's block routines call the two back to back while the resource is
    // held.
    m_pEntries = pEntries;
    m_count = nCount;
    m_type = nType;
}

BOOL CColorPalette::SetEntry(uint16_t nIndex, COLORREF rgb, DWORD* pPrevious)
{
    // The negative count is tested before the cast, since -1 as an unsigned value would let any
    // index through.
    if (m_pEntries == nullptr || m_count < 0 || nIndex >= static_cast<uint32_t>(m_count))
        return FALSE;
    BYTE* p = m_pEntries + nIndex * EntrySize;
    if (pPrevious != nullptr)
        *pPrevious = GetEntryValue(nIndex);
    // The write goes straight into the entries in use, so borrowed or shared ones change for their
    // other users too. The spare byte is left alone.
    p[EntryRed] = static_cast<BYTE>(Channel(rgb, 0));
    p[EntryGreen] = static_cast<BYTE>(Channel(rgb, 1));
    p[EntryBlue] = static_cast<BYTE>(Channel(rgb, 2));
    return TRUE;
}

DWORD CColorPalette::SetEntryValue(uint16_t nIndex, DWORD value)
{
    // A refused write returns 0, which looks the same as having stored 0. An accepted value goes
    // in low byte first: 0x00112233 becomes bytes 33, 22, 11, 00.
    if (m_pEntries == nullptr || m_count < 0 || nIndex >= static_cast<uint32_t>(m_count))
        return 0;
    BYTE* p = m_pEntries + nIndex * EntrySize;
    for (int i = 0; i < EntrySize; ++i)
        p[i] = static_cast<BYTE>(value >> (8 * i));
    return value;
}

DWORD CColorPalette::GetEntryValue(uint16_t nIndex) const
{
    if (m_pEntries == nullptr || m_count < 0 || nIndex >= static_cast<uint32_t>(m_count))
        return 0;
    const BYTE* p = m_pEntries + nIndex * EntrySize;
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

void CColorPalette::BuildBlendEntries()
{
    DK_ASSERT_MSG(m_pEntries != nullptr && m_count >= 256, "Range mixtures need a 256-entry palette");
    BYTE* pOut = m_pEntries + ImageMixtureFirstEntry * EntrySize;
    // Unordered pairs of ranges are visited as (0,1), (0,2) and so on, and the output pointer
    // simply runs on, so this order fixes where a pair's mixtures lie. For (0,1) the first mixture
    // averages entries 6 and 18, rounding down: 100 and 51 give 75.
    for (int a = 0; a < ImageRangeCount - 1; ++a) {
        for (int b = a + 1; b < ImageRangeCount; ++b) {
            const BYTE* pA = m_pEntries + (6 + 12 * a) * EntrySize;
            const BYTE* pB = m_pEntries + (6 + 12 * b) * EntrySize;
            for (int k = 0; k < ImageMixtureSize; ++k) {
                for (int ch = 0; ch < 3; ++ch)
                    pOut[ch] = static_cast<BYTE>((pA[k * EntrySize + ch] + pB[k * EntrySize + ch]) >> 1);
                pOut[EntrySpare] = 0;
                pOut += EntrySize;
            }
        }
    }
    m_mixturesValid = 1;
}

BOOL CColorPalette::SetRangeFromBitmap(int nRange, int nRow, CBitmapImage& bitmap)
{
    DK_ASSERT_MSG(m_type == 1, "Colour ranges need a range palette");
    // A range outside the seven would write past the range block.
    if (nRange < 0 || nRange >= ImageRangeCount || m_pEntries == nullptr || m_count < 256)
        return FALSE;
    if (bitmap.GetResource() == nullptr)
        return FALSE;
    // The shades are read into a local array first, so a failed read leaves the palette's range as
    // it was. The release below runs on both outcomes, pairing with the demand.
    BOOL bRead = bitmap.DemandResource() != nullptr;
    DWORD colors[ImageRangeShades] = {};
    for (int i = 0; bRead && i < ImageRangeShades; ++i)
        bRead = bitmap.GetPixelColor(colors[i], i, nRow, TRUE);
    bitmap.ReleaseResource();
    if (!bRead)
        return FALSE;
    BYTE* p = m_pEntries + (ImageRangeFirstEntry + ImageRangeShades * nRange) * EntrySize;
    for (int i = 0; i < ImageRangeShades; ++i, p += EntrySize) {
        p[EntryBlue] = static_cast<BYTE>(colors[i]);
        p[EntryGreen] = static_cast<BYTE>(colors[i] >> 8);
        p[EntryRed] = static_cast<BYTE>(colors[i] >> 16);
    }
    // The stored mixtures still average the old shades, so RealizeRanges must build fresh ones
    // until BuildBlendEntries has run again.
    m_mixturesValid = 0;
    return TRUE;
}

CDisplayMode* CColorPalette::GetCurrentDisplayMode()
{
    CDravek* pFrame = g_pDravek;
    if (pFrame == nullptr)
        return nullptr;
    // The current screen's own mode takes precedence over the display's, so palettes convert for
    // the surface format that screen draws with.
    if (CEngineScreen* pScreen = pFrame->GetCurrentScreen()) {
        if (pScreen->m_videoMode != nullptr)
            return pScreen->m_videoMode;
    }
    return pFrame->m_display.GetCurrentDisplayMode();
}

DWORD CColorPalette::GetFrameTick()
{
    CDravek* pFrame = g_pDravek;
    return pFrame != nullptr ? pFrame->m_tickCount.load() : 0;
}

uint32_t CColorPalette::GetPulsePosition(DWORD dwPhase, uint32_t nPeriod)
{
    if (nPeriod == 0)
        return 0;
    // The position climbs to the period and back down. Period 4 gives 0, 1, 2, 3, 4, 3, 2, 1 over
    // eight ticks, so a full pulse lasts twice the period.
    uint32_t pos = dwPhase % (2 * nPeriod);
    if (pos > nPeriod)
        pos = 2 * nPeriod - pos;
    return pos;
}

DWORD CColorPalette::ConvertRGB(uint32_t r, uint32_t g, uint32_t b, const CDisplayMode& mode)
{
    if (mode.GetBitDepth() <= 16) {
        return (((r >> mode.m_redLoss) << mode.m_redPosition) | ((g >> mode.m_greenLoss) << mode.m_greenPosition) |
                ((b >> mode.m_blueLoss) << mode.m_bluePosition)) &
               0xFFFF;
    }
    return (r << mode.m_redPosition) | (g << mode.m_greenPosition) | (b << mode.m_bluePosition);
}

DWORD CColorPalette::ConvertEntry(const BYTE* pEntry, const CDisplayMode& mode)
{
    return ConvertRGB(pEntry[EntryRed], pEntry[EntryGreen], pEntry[EntryBlue], mode);
}

void CColorPalette::ComputeEffectFactors(DWORD dwFlags, const CImageEffects* pEffects, const CDisplayMode& mode,
                                         DWORD dwPhase, CEffectFactors& f)
{
    // The global factors come first because the effects below multiply or add into them, and the
    // fade comes last because it needs the final tint and its final full value.
    ComputeGlobalFactors(dwFlags, pEffects, mode, f);
    if (pEffects == nullptr)
        return;
    const CImageEffects& e = *pEffects;

    // A type 0 palette uses effect slot 0 alone. Multiplying in another 8-bit tint adds 8 to the
    // shift and a factor of 255 to the full value, keeping them in step: 128 at shift 8 times 200
    // becomes 25600 at shift 16, full 65025.
    if (const COLORREF* pTint = e.m_tintEffects[0]) {
        for (int c = 0; c < 3; ++c)
            f.m_tint[c] *= TintValue(Channel(*pTint, c), e.m_tintPeriods[0], dwPhase);
        f.m_tintShift += 8;
        f.m_tintFull *= 255;
        f.m_tintOn = true;
    }
    if (const COLORREF* pLighten = e.m_lightenEffects[0]) {
        for (int c = 0; c < 3; ++c)
            f.m_lighten[c] *= 255 - RiseValue(Channel(*pLighten, c), e.m_lightenPeriods[0], dwPhase);
        f.m_lightenShift += 8;
        f.m_lightenOn = true;
    }
    if (const COLORREF* pBrighten = e.m_brightenEffects[0]) {
        for (int c = 0; c < 3; ++c)
            f.m_brighten[c] += RiseValue(Channel(*pBrighten, c), e.m_brightenPeriods[0], dwPhase);
        f.m_brightenOn = true;
    }
    if (e.m_fadeMask & 1)
        FadeTint(f, FadePulse(e, 0, dwPhase));
}

BOOL CColorPalette::Realize(DWORD* pOut, DWORD dwFlags, const CImageEffects* pEffects, CDisplayMode* pMode)
{
    CDisplayMode* mode = pMode != nullptr ? pMode : GetCurrentDisplayMode();
    if (mode == nullptr || pOut == nullptr)
        return FALSE;
    switch (m_type) {
    case 0:
        // With no flags and no corrections the effect block is not looked at, even if it holds
        // slot effects.
        if (dwFlags == 0 && mode->m_brightnessCorrection == 0 && mode->m_gammaCorrection == 0)
            RealizePlain(pOut, *mode);
        else
            RealizeWithEffects(pOut, dwFlags, pEffects, *mode);
        return TRUE;
    case 1:
        RealizeRanges(pOut, dwFlags, pEffects, *mode);
        return TRUE;
    default:
        DK_ASSERT_MSG(false, "Unknown palette type");
        return FALSE;
    }
}

void CColorPalette::RealizePlain(DWORD* pOut, CDisplayMode& mode)
{
    DK_ASSERT_MSG(m_pEntries != nullptr, "Realising a palette without entries");
    const CSlotPacker packer(mode);
    // Slots from this count up keep whatever an earlier realisation left in them.
    const int n = ConvertedCount(m_count);
    if (packer.EntriesAreSlots()) {
        for (int i = 0; i < n; ++i)
            pOut[i] = platform::ReadLE32(m_pEntries + i * EntrySize) & 0x00FFFFFFu;
        return;
    }
    for (int i = 0; i < n; ++i)
        packer.StoreEntry(pOut, i, m_pEntries + i * EntrySize);
}

void CColorPalette::RealizeWithEffects(DWORD* pOut, DWORD dwFlags, const CImageEffects* pEffects,
                                       CDisplayMode& mode)
{
    m_tintColor = mode.m_tintColor;
    DK_ASSERT_MSG(m_pEntries != nullptr, "Realising a palette without entries");
    const int n = ConvertedCount(m_count);

    // Protected entries convert without effects. By default these are entries 0 and 1; under
    // ImageFlagProtectKeyOnly it is entry 0 alone, and only if it is pure green with a zero spare
    // byte. A tinted key would no longer equal the green mask that the translucent block routines
    // compare against.
    int nProtected = 2;
    if (dwFlags & ImageFlagProtectKeyOnly) {
        const BYTE* p = m_pEntries;
        nProtected = (p[EntryBlue] == 0 && p[EntryGreen] == 255 && p[EntryRed] == 0 && p[EntrySpare] == 0) ? 1 : 0;
    }
    nProtected = std::min(nProtected, n);
    const CSlotPacker packer(mode);
    for (int i = 0; i < nProtected; ++i)
        packer.StoreEntry(pOut, i, m_pEntries + i * EntrySize);

    CEffectFactors f;
    // Adding the entries' address makes palettes at different addresses pulse out of step, while
    // the frame tick moves them on.
    const DWORD dwPhase = GetFrameTick() + static_cast<DWORD>(reinterpret_cast<uintptr_t>(m_pEntries));
    ComputeEffectFactors(dwFlags, pEffects, mode, dwPhase, f);

    const bool bGrey = (dwFlags & ImageFlagGrey) != 0;
    // Flags that change no colour (a tile's protected key alone): every
    // entry converts as the plain realisation converts it.
    if (!bGrey && !f.m_tintOn && !f.m_lightenOn && !f.m_brightenOn) {
        RealizePlain(pOut, mode);
        return;
    }
    for (int i = nProtected; i < n; ++i) {
        const BYTE* p = m_pEntries + i * EntrySize;
        uint32_t r = p[EntryRed], g = p[EntryGreen], b = p[EntryBlue];
        // Grey is taken before the factors, so a tint colours the grey picture instead of being
        // averaged away.
        if (bGrey)
            r = g = b = (r + g + b) / 3;
        packer.Store(pOut, i, f.Apply(0, r), f.Apply(1, g), f.Apply(2, b));
    }
}

void CColorPalette::RealizeRanges(DWORD* pOut, DWORD dwFlags, const CImageEffects* pEffects, CDisplayMode& mode)
{
    // The altered shades go into a temporary palette with its own block, so the source entries
    // stay intact for the next realisation, and the block is freed on return.
    CColorPalette temp(1);
    m_tintColor = mode.m_tintColor;
    DK_ASSERT_MSG(m_pEntries != nullptr && m_count >= 256, "Realising a range palette without its entries");
    const int depth = mode.GetBitDepth();

    CEffectFactors global;
    ComputeGlobalFactors(dwFlags, pEffects, mode, global);

    for (int i = 0; i < ImageRangeFirstEntry; ++i)
        StoreSlot(pOut, i, ConvertEntry(m_pEntries + i * EntrySize, mode), depth);

    const bool bGrey = (dwFlags & ImageFlagGrey) != 0;
    const DWORD dwBase = GetFrameTick() + static_cast<DWORD>(reinterpret_cast<uintptr_t>(m_pEntries));
    for (int r = 0; r < ImageRangeCount; ++r) {
        // The offsets 1, 2, 4 and so on shift the ranges against each other, so effects of equal
        // period need not pulse together.
        const DWORD dwPhase = dwBase + (DWORD(1) << r);
        bool bTint = false, bLighten = false, bBrighten = false;
        uint32_t tint[3] = {}, lighten[3] = {}, brighten[3] = {};
        // Each range starts from a fresh copy, because FadeTint changes the tint in place and one
        // range's fade would otherwise carry into the next.
        CEffectFactors f = global;
        if (pEffects != nullptr) {
            const CImageEffects& e = *pEffects;
            if (const COLORREF* p = e.m_tintEffects[r]) {
                bTint = true;
                for (int c = 0; c < 3; ++c)
                    tint[c] = TintValue(Channel(*p, c), e.m_tintPeriods[r], dwPhase);
            }
            if (const COLORREF* p = e.m_lightenEffects[r]) {
                bLighten = true;
                for (int c = 0; c < 3; ++c)
                    lighten[c] = 255 - RiseValue(Channel(*p, c), e.m_lightenPeriods[r], dwPhase);
            }
            if (const COLORREF* p = e.m_brightenEffects[r]) {
                bBrighten = true;
                const BYTE nPeriod = e.m_brightenPeriods[r];
                for (int c = 0; c < 3; ++c) {
                    const uint32_t v = Channel(*p, c);
                    brighten[c] = nPeriod <= 1 ? v : ImageBrightenUnit + RiseValue(v, nPeriod, dwPhase);
                }
            }
            if (e.m_fadeMask & (1u << r))
                FadeTint(f, FadePulse(e, r, dwPhase));
        }

        for (int s = 0; s < ImageRangeShades; ++s) {
            const int index = ImageRangeFirstEntry + ImageRangeShades * r + s;
            const BYTE* pIn = m_pEntries + index * EntrySize;
            uint32_t x[3] = {pIn[EntryRed], pIn[EntryGreen], pIn[EntryBlue]};
            if (bGrey)
                x[0] = x[1] = x[2] = (x[0] + x[1] + x[2]) / 3;
            // The range's own effects are applied first at 8-bit scale, then the display-wide
            // factors. A channel of 200 under a range tint of 128 becomes 200 * 128 >> 8 = 100
            // before any display tint sees it.
            for (int c = 0; c < 3; ++c) {
                uint32_t v = x[c];
                if (bTint)
                    v = (v * tint[c]) >> 8;
                if (bLighten)
                    v = 255 - (((255 - v) * lighten[c]) >> 8);
                if (bBrighten)
                    v = std::min<uint32_t>(255, (v * brighten[c]) >> ImageBrightenShift);
                if (f.m_tintOn)
                    v = static_cast<uint32_t>((uint64_t(v) * f.m_tint[c]) >> f.m_tintShift);
                if (f.m_lightenOn) {
                    const uint64_t darkened = (uint64_t(255 - std::min<uint32_t>(v, 255)) * f.m_lighten[c]) >>
                                              f.m_lightenShift;
                    v = 255 - static_cast<uint32_t>(std::min<uint64_t>(darkened, 255));
                }
                // Green stops at 250 in this step. With a six-bit green, 250 >> 2 is 62 while 255
                // >> 2 is 63, so a brightened shade stays off the full green mask that translucent
                // drawing skips as the key.
                if (f.m_brightenOn)
                    v = std::min<uint32_t>(c == 1 ? 250 : 255, (v * f.m_brighten[c]) >> ImageBrightenShift);
                x[c] = v;
            }
            BYTE* pDst = temp.m_pEntries + index * EntrySize;
            pDst[EntryRed] = static_cast<BYTE>(x[0]);
            pDst[EntryGreen] = static_cast<BYTE>(x[1]);
            pDst[EntryBlue] = static_cast<BYTE>(x[2]);
            pDst[EntrySpare] = pIn[EntrySpare];
        }
    }

    // Stored mixtures average the unaltered shades, so they are reused only without effect flags
    // in the upper 16 bits and while still valid. Otherwise they are averaged anew from the shades
    // just written to temp.
    if ((dwFlags & 0xFFFF0000u) == 0 && m_mixturesValid)
        std::memcpy(temp.m_pEntries + ImageMixtureFirstEntry * EntrySize,
                    m_pEntries + ImageMixtureFirstEntry * EntrySize, (256 - ImageMixtureFirstEntry) * EntrySize);
    else
        temp.BuildBlendEntries();

    for (int i = ImageRangeFirstEntry; i < 256; ++i)
        StoreSlot(pOut, i, ConvertEntry(temp.m_pEntries + i * EntrySize, mode), depth);
}

// ---- CImageState -----------------------------------------------------------------

CImageState::CImageState() : m_scratchSurface(-1), m_palette(0)
{
    std::lock_guard<std::mutex> guard(s_imageStateLock);
    // A table that cannot be made does not fail the construction; drawing code finds out through
    // EnsureBlendTable.
    if (s_instanceCount++ == 0)
        BuildBlendTableLocked();
}

CImageState::~CImageState()
{
    std::lock_guard<std::mutex> guard(s_imageStateLock);
    if (--s_instanceCount == 0) {
        // The pointer is cleared before the memory goes, so later loads see null. A pointer
        // fetched earlier dangles from here on, so it may be used only while an image state
        // exists.
        delete[] s_pBlendTable.exchange(nullptr);
    }
}

void CImageState::SetBrightenColor(BYTE red, BYTE green, BYTE blue)
{
    m_effects.m_brightenColor = COLORREF(red) | COLORREF(green) << 8 | COLORREF(blue) << 16;
}

void CImageState::AdjustLightenColor(int16_t dRed, int16_t dGreen, int16_t dBlue)
{
    const int delta[3] = {dRed, dGreen, dBlue};
    COLORREF rgb = 0;
    for (int c = 0; c < 3; ++c) {
        // The sum is clamped as a signed int, so 250 + 10 stops at 255 and 5 - 20 at 0, and no
        // channel carries into its neighbour when packed.
        const int v = std::clamp(static_cast<int>(Channel(m_effects.m_lightenColor, c)) + delta[c], 0, 255);
        rgb |= COLORREF(v) << (8 * c);
    }
    m_effects.m_lightenColor = rgb;
}

BOOL CImageState::BuildBlendTable()
{
    // The mutex is not recursive, so code already holding it, like the constructor, has to call
    // BuildBlendTableLocked instead.
    std::lock_guard<std::mutex> guard(s_imageStateLock);
    return BuildBlendTableLocked();
}

const BYTE* CImageState::GetBlendTable()
{
    return s_pBlendTable.load();
}

const BYTE* CImageState::EnsureBlendTable()
{
    // Block routines come here for every block, so the usual case is one atomic load, and the lock
    // is taken only when the table is absent.
    if (const BYTE* p = s_pBlendTable.load())
        return p;
    return BuildBlendTable() ? s_pBlendTable.load() : nullptr;
}

LONG CImageState::GetInstanceCount()
{
    std::lock_guard<std::mutex> guard(s_imageStateLock);
    return s_instanceCount;
}
