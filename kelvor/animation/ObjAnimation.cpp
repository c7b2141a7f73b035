// The animation-type root class CGameAnimationType (its operations that are
// not inline in the header) and the factory that picks an animation type's
// class by the animation id. The holder CGameAnimation is in
// CGameAnimation.cpp.
#include "animation/ObjAnimation.h"

#include "animation/zvanimation.h"
#include "frame/Dravek.h"

#include <cstdio>

std::atomic<int32_t> g_bSpriteMirror{1};

namespace {

// The lookup tables behind GetRandomBaseValue: 52 columns by 11 rows.
constexpr uint8_t kLookupRows = 11;
constexpr uint8_t kLookupColumns = 52;
// The answer for a column past the table's right edge.
constexpr uint8_t kPastLastColumn = 15;
// PickSequenceSound gives up avoiding the last pick after this many re-picks.
constexpr int32_t kMaxSoundRepicks = 3;

} // namespace

// ---------------------------------------------------------------------------
// CGameAnimationType

// The lookup bitmaps are only named here: each image looks its resource up
// and queues it for a background load, and nothing waits for the load.
CGameAnimationType::CGameAnimationType() : m_animationId(0)
{
    for (int32_t i = 0; i < SEQUENCE_SOUNDS; ++i)
        m_sequenceSounds[i] = CResourceName(EMPTY_NAME);
    m_lastSequenceSound = CResourceName(FIRST_LAST_SOUND);
    for (int32_t i = 0; i < LOOKUP_BITMAPS; ++i) {
        char szName[9];
        std::snprintf(szName, sizeof(szName), "RNDBASE%d", i + 1);
        m_lookupBitmaps[i].SetResRef(CResourceName(szName));
    }
}

CDirectionOffset CGameAnimationType::GetDirectionOffset(int16_t nDirection)
{
    const int32_t nPair = (nDirection & 0xF) / 2;
    return m_directionOffsets[nPair];
}

void CGameAnimationType::SetDirectionOffsets(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                                             int16_t x3, int16_t y3, int16_t x4, int16_t y4, int16_t x5, int16_t y5,
                                             int16_t x6, int16_t y6, int16_t x7, int16_t y7)
{
    const int16_t values[DIRECTION_PAIRS][2] = {{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3},
                                                {x4, y4}, {x5, y5}, {x6, y6}, {x7, y7}};
    for (int32_t i = 0; i < DIRECTION_PAIRS; ++i)
        m_directionOffsets[i] = CDirectionOffset{values[i][0], values[i][1]};
}

// A cell of one of the five lookup tables: the palette index of pixel
// (column, row) of bitmap nTable. Outside the tables the answer is fixed: 0
// for an unknown table or a row past the bottom, 15 for a column past the
// right edge. A bitmap that cannot be loaded answers 0 for every cell.
uint8_t CGameAnimationType::GetRandomBaseValue(uint8_t nTable, uint8_t nRow, uint8_t nColumn)
{
    // Table 0 names no bitmap; it is answered as the tables past 5 are.
    if (nTable < 1 || nTable > LOOKUP_BITMAPS || nRow >= kLookupRows)
        return 0;
    if (nColumn >= kLookupColumns)
        return kPastLastColumn;
    return m_lookupBitmaps[nTable - 1].GetPixelIndex(nColumn, nRow, FALSE);
}

// The personal space is odd: 0 stands for the default 3 and an even size is
// raised by one. Without a rectangle the ellipse grows with the space, 16 by
// 12 pixels per step beyond the centre cell.
void CGameAnimationType::SetSize(uint8_t nSize, const RECT* pEllipse)
{
    if (nSize == 0)
        nSize = 3;
    else if ((nSize & 1) == 0)
        ++nSize;
    m_personalSpace = nSize;

    if (pEllipse != nullptr) {
        m_ellipseRect = *pEllipse;
        return;
    }
    const LONG r = (m_personalSpace - 1) / 2;
    m_ellipseRect = RECT{-16 * r, -12 * r, 16 * r, 12 * r};
}

// One of the current sequence's sounds at random. With two or more names the
// last pick is avoided, but only for three re-picks, so that a run of bad
// rolls cannot hold the tick. Without names the first slot is answered as it
// stands.
CResourceName CGameAnimationType::PickSequenceSound()
{
    int32_t nIndex = GetRandomInRange(m_sequenceSoundCount, 0);
    for (int32_t nRepicks = 0; m_sequenceSoundCount > 1 && nRepicks < kMaxSoundRepicks &&
                               m_sequenceSounds[nIndex] == m_lastSequenceSound;
         ++nRepicks)
        nIndex = GetRandomInRange(m_sequenceSoundCount, 0);
    m_lastSequenceSound = m_sequenceSounds[nIndex];
    return m_sequenceSounds[nIndex];
}

void CGameAnimationType::SetSequenceSounds(const CResourceName* pNames, int32_t nCount)
{
    m_sequenceSoundCount = nCount < 0 ? 0 : (nCount > SEQUENCE_SOUNDS ? SEQUENCE_SOUNDS : nCount);
    for (int32_t i = 0; i < m_sequenceSoundCount; ++i)
        m_sequenceSounds[i] = pNames[i];
}

BOOL CGameAnimationType::IsDrawing() const
{
    return m_drawingFlag.load() != 0;
}

BOOL CGameAnimationType::IsProtagonistId(uint16_t nAnimationId)
{
    const uint16_t nClass = nAnimationId & 0xF000;
    if (nClass != 0xE000 && nClass != 0x6000)
        return FALSE;
    switch (nAnimationId & 0x0FFF) {
    case 47:
    case 48:
    case 49:
    case 50:
    case 51:
    case 81:
    case 82:
    case 93:
        return TRUE;
    default:
        return FALSE;
    }
}

// ---------------------------------------------------------------------------
// The factory

// The class comes from the top four bits of the id. Classes whose type is not
// built yet get a bare root that keeps the id, so that the creature's
// appearance still reads back; the 0xD ids are meant to be bare roots and
// leave the id unset.
CGameAnimationType* CGameAnimationType::Create(uint16_t nAnimationId, const uint8_t* pColors, uint16_t nFacing,
                                               const CColorSetup* pColorSetup)
{
    OBJANIMATION_ASSERT(pColors != nullptr);
    nFacing %= 16;

    switch (nAnimationId & 0xF000) {
    case 0x0000:
        return new CGameAnimationTypeEffect(nAnimationId, pColors, nFacing);
    case 0x1000:
        return new CGameAnimationTypeSplitMonster(nAnimationId, pColors, nFacing);
    case 0x2000:
        return new CGameAnimationTypeGearScenery(nAnimationId, pColors, nFacing);
    case 0x3000:
        return new CGameAnimationTypeHeadScenery(nAnimationId, pColors, nFacing);
    case 0x4000:
        return new CGameAnimationTypeFixedFacing(nAnimationId, pColors, nFacing);
    case 0x5000:
    case 0xE000:
        // The character class ignores the colour bytes and never writes
        // through them.
        return new CGameAnimationTypeZorvanthelCharacter(nAnimationId, const_cast<BYTE*>(pColors), nFacing);
    case 0x6000:
        // The character part is a virtual base: the root part's address is
        // not the clown's.
        return static_cast<CGameAnimationType*>(
            new CGameAnimationTypeClown(nAnimationId, pColors, nFacing, pColorSetup));
    case 0x7000:
        return new CGameAnimationTypeMonster(nAnimationId, pColors, nFacing);
    case 0x8000:
        return new CGameAnimationTypeArmedMonster(nAnimationId, pColors, nFacing);
    case 0x9000:
        return new CGameAnimationTypeThreeSheetMonster(nAnimationId, pColors, nFacing);
    case 0xA000:
        return new CGameAnimationTypeLargeMonster(nAnimationId, pColors, nFacing);
    case 0xB000:
        return new CGameAnimationTypeStanding(nAnimationId, pColors, nFacing);
    case 0xC000:
        return new CGameAnimationTypeAmbient(nAnimationId, pColors, nFacing);
    case 0xD000:
        return new CGameAnimationType;
    case 0xF000:
        return new CGameAnimationTypeLargeScenery(nAnimationId, pColors, nFacing);
    default: {
        CGameAnimationType* pType = new CGameAnimationType;
        pType->m_animationId = nAnimationId;
        return pType;
    }
    }
}
