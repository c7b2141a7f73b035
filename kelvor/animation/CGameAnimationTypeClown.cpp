// The clown animation: the character animation with colour ranges. Its cells
// are range cells that all draw through one range palette; the palette's low
// entries follow the current sequence's cell palette and its top entries the
// ranges, which cycle or pulse as the frames advance.
#include "animation/zvanimation.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "ui/Tvideo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace clownanimation {

constexpr uint8_t kRangeUsed = 0x08;
constexpr uint8_t kRangeCycles = 0x01;
constexpr uint8_t kRangePulses = 0x02;
constexpr int32_t kPulseStep = 4;
constexpr int32_t kPulseTop = 100;
constexpr int32_t kPulseFloor = 50;
constexpr DWORD kRebuildPollMs = 15;
constexpr const char* kSectionFormat = "%u";
constexpr int32_t kSectionBase = 0xE000;

bool IsAnimated(uint8_t nFlags)
{
    return (nFlags & kRangeUsed) != 0 && (nFlags & (kRangeCycles | kRangePulses)) != 0;
}

// Red, green and blue of an entry scaled by nPercent / 100.
uint32_t ScaleColor(uint32_t nColor, int32_t nPercent)
{
    uint32_t nOut = 0;
    for (int nShift : {0, 8, 16}) {
        const uint32_t c = (nColor >> nShift) & 0xFF;
        nOut |= (c * uint32_t(nPercent) / 100) << nShift;
    }
    return nOut;
}

} // namespace clownanimation

using namespace clownanimation;

CGameAnimationTypeClown::CGameAnimationTypeClown(uint16_t nAnimationId, const BYTE* pColors, uint16_t nFacing,
                                                 const CColorSetup* pColorSetup)
    : CGameAnimationTypeZorvanthelCharacter(static_cast<uint16_t>(nAnimationId + 0x8000), pColors, nFacing,
                                            kSectionFormat, kSectionBase)
{
    m_colorSetup.Init(pColorSetup);
    m_lastPaletteSequence = -1;
    InitAnimStateData(m_animationId, kSectionFormat, kSectionBase);

    // Levels compare unsigned: a negative level is a huge one, and Reset
    // refuses a length that is not positive as an int.
    m_tableLength = std::max(static_cast<uint32_t>(m_colorSetup.m_levelA), static_cast<uint32_t>(m_colorSetup.m_levelB));
    m_rangeColorTables.Reset(static_cast<int32_t>(m_tableLength));
    for (int32_t r = 0; r < RANGES; ++r) {
        m_cyclePositions[r] = 0;
        m_pulseValues[r] = 0;
        if ((m_colorSetup.m_rangeFlags[r] & kRangeUsed) == 0)
            continue;
        if (m_rangeColorTables.AllocateSlot(r) == nullptr)
            continue;
        FillTable(r, GradientOf(r), m_colorSetup.m_rangeColors[r]);
    }
    for (int32_t r = 0; r < RANGES; ++r)
        m_rangePalette.SetRangeEntries(r, reinterpret_cast<const uint32_t*>(m_rangeColorTables.m_arrays[r]));
    CountAnimatedRanges();
}

// The character part frees its cells itself; they are freed here first so
// that none outlives the range palette it draws through.
CGameAnimationTypeClown::~CGameAnimationTypeClown()
{
    CGameAnimationTypeZorvanthelCharacter::FreeCells();
}

CBitmapImage* CGameAnimationTypeClown::GradientOf(int32_t nRange)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return nullptr;
    if ((m_colorSetup.m_rangeFlags[nRange] & kRangeCycles) != 0)
        return pGame->GetColorRangeSource(m_colorSetup.m_levelB, 1);
    return pGame->GetColorRangeSource(m_colorSetup.m_levelA, 0);
}

// A gradient wider than the table fills only the table: the arrays were made
// for the larger level, not for the bitmap.
void CGameAnimationTypeClown::FillTable(int32_t nRange, CBitmapImage* pGradient, int32_t nRow)
{
    int32_t* pTable = m_rangeColorTables.m_arrays[nRange];
    if (pTable == nullptr || pGradient == nullptr || pGradient->GetResource() == nullptr)
        return;
    pGradient->DemandResource();
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    if (pGradient->GetSize(nWidth, nHeight, TRUE)) {
        const int64_t nCount = std::min<int64_t>(nWidth, m_rangeColorTables.m_length);
        for (int32_t j = 0; j < nCount; ++j) {
            DWORD dwColor = 0;
            if (pGradient->GetPixelColor(dwColor, j, nRow, TRUE))
                pTable[j] = static_cast<int32_t>(dwColor);
        }
    }
    pGradient->ReleaseResource();
}

void CGameAnimationTypeClown::CountAnimatedRanges()
{
    m_animatedRangeCount = 0;
    for (int32_t r = 0; r < RANGES; ++r)
        if (IsAnimated(m_colorSetup.m_rangeFlags[r]))
            ++m_animatedRangeCount;
}

// ---------------------------------------------------------------------------
// The root's operations

void CGameAnimationTypeClown::SetDirection(int16_t nDirection)
{
    CGameAnimationTypeZorvanthelCharacter::SetDirection(nDirection);
    RefreshRangePalette();
}

void CGameAnimationTypeClown::NextFrame()
{
    CGameAnimationTypeZorvanthelCharacter::NextFrame();
    AnimateColorRanges();
}

void CGameAnimationTypeClown::PrevFrame()
{
    CGameAnimationTypeZorvanthelCharacter::PrevFrame();
    AnimateColorRanges();
}

void CGameAnimationTypeClown::UpdateColorRange(uint8_t nRange, uint16_t nValue)
{
    const int32_t r = nRange & 0x0F;
    if (r >= RANGES || (m_colorSetup.m_rangeFlags[r] & kRangeUsed) == 0 || m_rangePalette.m_rangeStart[r] == -1)
        return;
    FillTable(r, GradientOf(r), nValue);
    m_rangePalette.SetRangeEntries(r, reinterpret_cast<const uint32_t*>(m_rangeColorTables.m_arrays[r]));
}

int16_t CGameAnimationTypeClown::SetSequence(int16_t nCode, int32_t nObjectId)
{
    const int16_t nResult = CGameAnimationTypeZorvanthelCharacter::SetSequence(nCode, nObjectId);
    RefreshRangePalette();
    return nResult;
}

CColorSetup* CGameAnimationTypeClown::GetColorSetupForChange()
{
    m_recountWanted = 1;
    return &m_colorSetup;
}

// ---------------------------------------------------------------------------
// The character class's operations

void CGameAnimationTypeClown::FreeCells()
{
    CGameAnimationTypeZorvanthelCharacter::FreeCells();
    m_lastPaletteSequence = -1;
}

void CGameAnimationTypeClown::ClearCells()
{
    CGameAnimationTypeZorvanthelCharacter::ClearCells();
    m_lastPaletteSequence = -1;
}

void CGameAnimationTypeClown::InitAnimStateData(uint16_t /*nAnimationId*/, const char* /*szSectionFormat*/,
                                                int32_t /*nBase*/)
{
    CRangePaletteDescriptor descriptor;
    descriptor.m_rangeSize = m_colorSetup.m_levelA;
    descriptor.m_unused = m_colorSetup.m_levelB;
    descriptor.m_mixtureSize = m_colorSetup.m_levelC;
    std::memcpy(descriptor.m_ranges, m_colorSetup.m_rangeFlags, sizeof(descriptor.m_ranges));
    // The layout gives the palette a new block of entries: the cells share
    // it only afterwards, or they would keep the freed one.
    m_rangePalette.Layout(descriptor);
    for (int32_t s = 0; s < SEQUENCE_COUNT; ++s) {
        if (m_cells[s] != nullptr)
            m_cells[s]->SetPalette(m_rangePalette);
        if (m_eastCells[s] != nullptr)
            m_eastCells[s]->SetPalette(m_rangePalette);
    }
    RefreshRangePalette();
}

CCellImage* CGameAnimationTypeClown::CreateCell(const CResourceName& name)
{
    return new CRangeCell(name);
}

CCellImage* CGameAnimationTypeClown::CreateLuminanceCell(const CResourceName& name)
{
    return new CRangeCell(name);
}

// Only the low twelve bits of the new id count: the animation is always
// rebuilt as 0xExxx. See the character class for the hand-over with the
// drawing thread.
void CGameAnimationTypeClown::SetNewAnimation(uint16_t nAnimationId)
{
    if ((m_appearanceBusy & 1u) != 0)
        return;
    m_rebuildingFlag.store(1);
    while (m_drawingFlag.load() != 0)
        Sleep(kRebuildPollMs);
    m_animationId = static_cast<uint16_t>((nAnimationId & 0x0FFF) | 0xE000);
    FreeCells();
    CGameAnimationTypeZorvanthelCharacter::InitAnimStateData(m_animationId, kSectionFormat, kSectionBase);
    m_currentCell = m_cells[m_currentSequence];
    InitAnimStateData(m_animationId, kSectionFormat, kSectionBase);
    ReadScalesAndPose(SectionName(kSectionFormat, kSectionBase));
    m_rebuildingFlag.store(0);
}

// ---------------------------------------------------------------------------
// Own operations

void CGameAnimationTypeClown::SetAllColorRanges(uint16_t nValue)
{
    for (int32_t r = 0; r < RANGES; ++r)
        UpdateColorRange(static_cast<uint8_t>(r), nValue);
}

void CGameAnimationTypeClown::RefreshRangePalette()
{
    if (!m_rangePalette.HasRanges() || m_currentSequence == m_lastPaletteSequence)
        return;
    CCellImage* pCell = m_currentCell;
    CBamResource* pResource = pCell != nullptr ? pCell->GetResourceObject() : nullptr;
    if (pResource == nullptr)
        return;
    m_lastPaletteSequence = m_currentSequence;
    int64_t nReserved = int64_t(m_rangePalette.m_rangeCount) * m_rangePalette.m_rangeSize;
    if (m_rangePalette.m_mixturesEnabled != 0)
        nReserved += int64_t(m_rangePalette.m_pairCount) * m_colorSetup.m_levelC;
    const int64_t nBase = CRangePalette::EntryCount - nReserved;
    pResource->Demand();
    if (pResource->m_bParsed && pResource->m_pPalette != nullptr && nBase > 0)
        m_rangePalette.SetEntries(pResource->m_pPalette, static_cast<int32_t>(nBase), 0);
    pResource->Release();
}

void CGameAnimationTypeClown::AnimateColorRanges()
{
    if (m_recountWanted != 0) {
        m_recountWanted = 0;
        CountAnimatedRanges();
    }
    if (m_animatedRangeCount == 0)
        return;
    const int32_t n = m_rangePalette.m_rangeSize;
    const int32_t nLength = m_rangeColorTables.m_length;
    if (n <= 0 || nLength <= 0)
        return;
    uint32_t shown[CRangePalette::EntryCount] = {};
    const int32_t nShown = std::min<int32_t>(n, CRangePalette::EntryCount);
    for (int32_t r = 0; r < RANGES; ++r) {
        const uint8_t nFlags = m_colorSetup.m_rangeFlags[r];
        const int32_t* pTable = m_rangeColorTables.m_arrays[r];
        if ((nFlags & kRangeUsed) == 0 || pTable == nullptr)
            continue;
        if ((nFlags & kRangeCycles) != 0) {
            if (++m_cyclePositions[r] >= nLength)
                m_cyclePositions[r] = 0;
            // The window wraps round the table; a table shorter than the
            // range repeats.
            for (int32_t i = 0; i < nShown; ++i)
                shown[i] = static_cast<uint32_t>(pTable[(m_cyclePositions[r] + i) % nLength]);
        } else if ((nFlags & kRangePulses) != 0) {
            m_pulseValues[r] += kPulseStep;
            if (m_pulseValues[r] >= kPulseTop)
                m_pulseValues[r] = -kPulseTop;
            if (std::abs(m_pulseValues[r]) < kPulseFloor)
                m_pulseValues[r] = kPulseFloor;
            const int32_t m = std::clamp(std::abs(m_pulseValues[r]), 1, 100);
            for (int32_t i = 0; i < nShown; ++i)
                shown[i] = i < nLength ? ScaleColor(static_cast<uint32_t>(pTable[i]), m) : 0;
        } else {
            continue;
        }
        m_rangePalette.SetRangeEntries(r, shown);
    }
}
