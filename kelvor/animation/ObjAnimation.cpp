#include "animation/ObjAnimation.h"

#include "frame/DkAssert.h"

std::atomic<int32_t> g_bSpriteMirror{1};

// ---------------------------------------------------------------------------
// CGameAnimationType: least bodies of the root's operations that have none
// inline, so that a type can be built and held; the lookup bitmaps, sounds
// and the class factory are still to be written.

CGameAnimationType::CGameAnimationType() : m_animationId(0) {}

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

// Least body: the lookup bitmaps are not read yet.
uint8_t CGameAnimationType::GetRandomBaseValue(uint8_t /*nTable*/, uint8_t /*nRow*/, uint8_t /*nColumn*/)
{
    return 0;
}

// The personal space is odd and at least 1.
void CGameAnimationType::SetSize(uint8_t nSize, const RECT* pEllipse)
{
    m_personalSpace = static_cast<uint8_t>(nSize < 1 ? 1 : (nSize | 1));
    if (pEllipse != nullptr)
        m_ellipseRect = *pEllipse;
}

// Least body: no sequence sounds are picked yet.
CResourceName CGameAnimationType::PickSequenceSound()
{
    return CResourceName();
}

void CGameAnimationType::SetSequenceSounds(const CResourceName* pNames, int32_t nCount)
{
    m_sequenceSoundCount = nCount < 0 ? 0 : (nCount > SEQUENCE_SOUNDS ? SEQUENCE_SOUNDS : nCount);
    for (int32_t i = 0; i < m_sequenceSoundCount; ++i)
        m_sequenceSounds[i] = pNames[i];
}

// ---------------------------------------------------------------------------
// CGameAnimation: the holder and the forwarders the items and the selection
// group use; the other forwarders are still to be written.

CGameAnimation::~CGameAnimation()
{
    delete m_animationType;
    m_animationType = nullptr;
}

void CGameAnimation::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                        int32_t nVerticalOffset, int32_t nWidth, int32_t nHeight)
{
    GetAnimationType()->CalculateFrameRect(rFrame, ptPosition, ptCentre, nVerticalOffset, nWidth, nHeight);
}

void CGameAnimation::SetSize(uint8_t nSize, const RECT* pEllipse)
{
    m_animationType->SetSize(nSize, pEllipse);
}

CGameAnimationType* CGameAnimation::GetAnimationType()
{
    DK_ASSERT(m_animationType != nullptr);
    return m_animationType;
}

void CGameAnimation::EquipArmor(char cCode, const uint8_t* pColors)
{
    GetAnimationType()->EquipArmor(cCode, pColors);
}

void CGameAnimation::EquipHelmet(char cCode, const uint8_t* pColors)
{
    GetAnimationType()->EquipHelmet(cCode, pColors);
}

void CGameAnimation::EquipShield(char cCode, const uint8_t* pColors)
{
    GetAnimationType()->EquipShield(cCode, pColors);
}

void CGameAnimation::EquipWeapon(const CString& sCode, const uint8_t* pColors, uint32_t dwItemFlags,
                                 const uint8_t* pAnimationValues)
{
    GetAnimationType()->EquipWeapon(sCode, pColors, dwItemFlags, pAnimationValues);
}

uint8_t CGameAnimation::GetPersonalSpace()
{
    return GetAnimationType()->GetPersonalSpace();
}

RECT* CGameAnimation::GetEllipseRect()
{
    return GetAnimationType()->GetEllipseRect();
}

BOOL CGameAnimation::CanRecolor()
{
    return GetAnimationType()->CanRecolor();
}

BOOL CGameAnimation::CanMoveToBackList()
{
    return GetAnimationType()->CanMoveToBackList();
}

int16_t CGameAnimation::GetValueB()
{
    return GetAnimationType()->GetValueB();
}

int32_t CGameAnimation::GetWeaponColorRange()
{
    return GetAnimationType()->GetWeaponColorRange();
}

CColorSetup* CGameAnimation::GetColorSetupForChange()
{
    return GetAnimationType()->GetColorSetupForChange();
}

// The forwarders the creature messages use.

CColorPalette* CGameAnimation::GetColorRangePalette(uint8_t nLocation)
{
    return GetAnimationType()->GetColorRangePalette(nLocation);
}

void CGameAnimation::GetPartResourceName(CString& sName, uint8_t nLocation)
{
    GetAnimationType()->GetPartResourceName(sName, nLocation);
}

uint8_t CGameAnimation::GetMovementKind()
{
    return GetAnimationType()->GetMovementKind();
}

void CGameAnimation::ResetColorEffects()
{
    GetAnimationType()->ResetColorEffects();
}

void CGameAnimation::SetColorRange(uint8_t nLocation, uint8_t nValue)
{
    GetAnimationType()->SetColorRange(nLocation, nValue);
}

void CGameAnimation::SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod)
{
    GetAnimationType()->SetColorEffect(nKind, nLocation, dwColor, nPeriod);
}

void CGameAnimation::SetRunMode(int32_t nRun, BOOL bAllowAppearanceChange)
{
    GetAnimationType()->SetRunMode(nRun, bAllowAppearanceChange);
}

// The forwarders the animation command of the game state uses.

void CGameAnimation::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight)
{
    GetAnimationType()->GetCurrentFrameBounds(rFrame, ptCentre, nHeight);
}

void CGameAnimation::SetDirection(int16_t nDirection)
{
    GetAnimationType()->SetDirection(nDirection);
}

void CGameAnimation::NextFrame()
{
    GetAnimationType()->NextFrame();
}

int16_t CGameAnimation::SetSequence(int16_t nCode, int32_t nObjectId)
{
    m_sequenceCode = nCode;
    return GetAnimationType()->SetSequence(nCode, nObjectId);
}

// The forwarders the creature's facing, sequence switch and appearance use.

double CGameAnimation::GetMoveScale()
{
    return GetAnimationType()->GetMoveScale();
}

char* CGameAnimation::GetSequenceSound()
{
    return GetAnimationType()->GetSequenceSound();
}

BOOL CGameAnimation::HasRangePalette()
{
    return GetAnimationType()->HasRangePalette();
}

void CGameAnimation::UpdateColorRange(uint8_t nRange, uint16_t nValue)
{
    GetAnimationType()->UpdateColorRange(nRange, nValue);
}

void CGameAnimation::SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod)
{
    GetAnimationType()->SetColorEffectAll(nKind, dwColor, nPeriod);
}

// Least body: the class factory by the animation id's top bits is still to
// be written; every id gets a root type that keeps its id.
CGameAnimationType* CGameAnimationType::Create(uint16_t nAnimationId, const uint8_t* /*pColors*/,
                                               uint16_t /*nFacing*/, const CColorSetup* /*pColorSetup*/)
{
    CGameAnimationType* pType = new CGameAnimationType;
    pType->m_animationId = nAnimationId;
    return pType;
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

// The forwarder the creature's facing uses.
uint8_t CGameAnimation::GetDirectionKind()
{
    return GetAnimationType()->GetDirectionKind();
}

BOOL CGameAnimationType::IsDrawing() const
{
    return m_drawingFlag.load() != 0;
}

// The forwarders the creature's walking, sequence step and drawing use.

BOOL CGameAnimation::GetFrameSizeAndCentre(SIZE& size, POINT& ptCentre)
{
    return GetAnimationType()->GetFrameSizeAndCentre(size, ptCentre);
}

BOOL CGameAnimation::UsesAreaTint()
{
    return GetAnimationType()->UsesAreaTint();
}

void CGameAnimation::SetMoveScale(double fScale)
{
    GetAnimationType()->SetMoveScale(fScale);
}

void CGameAnimation::ResetMoveScale()
{
    GetAnimationType()->ResetMoveScale();
}

double CGameAnimation::GetBaseMoveScale()
{
    return GetAnimationType()->GetBaseMoveScale();
}

BOOL CGameAnimation::CanWalk()
{
    return GetAnimationType()->CanWalk();
}

char* CGameAnimation::GetWalkingSound(int16_t nTerrainKind)
{
    return GetAnimationType()->GetWalkingSound(nTerrainKind);
}

int32_t CGameAnimation::GetEffectFlag()
{
    return GetAnimationType()->GetEffectFlag();
}

BOOL CGameAnimation::IsMirrored()
{
    return GetAnimationType()->IsMirrored();
}

BOOL CGameAnimation::IsSequenceStart()
{
    return GetAnimationType()->IsSequenceStart();
}

BOOL CGameAnimation::IsSequenceEnd()
{
    return GetAnimationType()->IsSequenceEnd();
}

int16_t CGameAnimation::GetCurrentFrame()
{
    return GetAnimationType()->GetCurrentFrame();
}

void CGameAnimation::PrevFrame()
{
    GetAnimationType()->PrevFrame();
}

void CGameAnimation::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                            const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint,
                            const RECT& rScreen, uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset,
                            uint8_t nTranslucent)
{
    GetAnimationType()->Render(pViewport, pTarget, nSurface, rFrame, ptPosition, ptCentre, dwFlags, rgbTint, rScreen,
                                nPolygon, bOutline, nVerticalOffset, nTranslucent);
}

BOOL CGameAnimation::IsRunning()
{
    return GetAnimationType()->IsRunning();
}

BOOL CGameAnimation::IsRebuilding()
{
    return GetAnimationType()->IsRebuilding();
}
