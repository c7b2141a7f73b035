// The animation holder CGameAnimation: owns one animation type and forwards
// the operations the rest of the game asks of it, each after checking that a
// type is held.
#include "animation/ObjAnimation.h"

// The type goes through its virtual destructor, so a class's own cells and
// images are freed with it.
CGameAnimation::~CGameAnimation()
{
    // Deleting a null pointer does nothing, so a holder that never received a type is destroyed
    // without a special case.
    delete m_animationType;
    m_animationType = nullptr;
}

// A draw that took the old type before the swap still has its drawing flag
// up; the old type goes only when the flag is down.
void CGameAnimation::ReplaceAnimationType(CGameAnimationType* pNew)
{
    // Milliseconds between two looks at the drawing flag.
    constexpr DWORD kDrawWaitStep = 15;
    // Declared outside the locked block because the old type is waited for and freed after the
    // lock is released.
    CGameAnimationType* pOld = nullptr;
    {
        // The lock covers only the exchange of pointers; holding it through the wait below would
        // block other users of the lock for as long as a draw lasts.
        CSingleLock lock(&m_swapLock, TRUE);
        pOld = m_animationType;
        // The holder owns pNew from here on. It must not be the type already held, since the
        // delete below would then free the object just stored. Nothing is copied from the old
        // type, so direction, sequence, colours and run mode have to be set again on the new one.
        m_animationType = pNew;
    }
    // The flag is tested before the first sleep, so a type that is not being drawn is replaced
    // without delay, and a null old type skips the wait. The caller must not be inside a draw of
    // the old type itself, or the flag it waits for could not go down.
    while (pOld != nullptr && pOld->IsDrawing())
        Sleep(kDrawWaitStep);
    delete pOld;
}

void CGameAnimation::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                        int32_t nVerticalOffset, int32_t nWidth, int32_t nHeight)
{
    GetAnimationType()->CalculateFrameRect(rFrame, ptPosition, ptCentre, nVerticalOffset, nWidth, nHeight);
}

// No check: the creature loader and the appearance changes call this right
// after storing a type.
void CGameAnimation::SetSize(uint8_t nSize, const RECT* pEllipse)
{
    // Reads the member directly and so bypasses the assertion in GetAnimationType; a type must
    // already be stored.
    m_animationType->SetSize(nSize, pEllipse);
}

// The pointer is borrowed: the holder keeps ownership, and ReplaceAnimationType frees the object,
// so callers must not keep it across a replacement.
CGameAnimationType* CGameAnimation::GetAnimationType()
{
    OBJANIMATION_ASSERT(m_animationType != nullptr);
    return m_animationType;
}

// ---- Forwarders, in the type's slot order -----------------------------------------------

void CGameAnimation::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight)
{
    // The bird type leaves both outputs unchanged when it has no current cell, so callers should
    // initialise them.
    GetAnimationType()->GetCurrentFrameBounds(rFrame, ptCentre, nHeight);
}

BOOL CGameAnimation::GetFrameSizeAndCentre(SIZE& size, POINT& ptCentre)
{
    return GetAnimationType()->GetFrameSizeAndCentre(size, ptCentre);
}

// The direction is passed on as given, and folding is left to the type. The bird type turns 12
// into stored direction 16 - 12 = 4 and draws it mirrored.
void CGameAnimation::SetDirection(int16_t nDirection)
{
    GetAnimationType()->SetDirection(nDirection);
}

void CGameAnimation::EquipArmor(char cCode, const uint8_t* pColors)
{
    GetAnimationType()->EquipArmor(cCode, pColors);
}

void CGameAnimation::EquipHelmet(const CString& sCode, const uint8_t* pColors)
{
    GetAnimationType()->EquipHelmet(sCode, pColors);
}

void CGameAnimation::EquipShield(const CString& sCode, const uint8_t* pColors)
{
    GetAnimationType()->EquipShield(sCode, pColors);
}

void CGameAnimation::EquipWeapon(const CString& sCode, const uint8_t* pColors, uint32_t dwItemFlags,
                                 const uint8_t* pAnimationValues)
{
    GetAnimationType()->EquipWeapon(sCode, pColors, dwItemFlags, pAnimationValues);
}

// Can be null: the ambient type returns null for parts it lacks, and for the body when it has no
// colour ranges. Otherwise its result points into the type itself and is valid only as long as
// that type.
CColorPalette* CGameAnimation::GetColorRangePalette(uint8_t nLocation)
{
    return GetAnimationType()->GetColorRangePalette(nLocation);
}

void CGameAnimation::GetPartResourceName(CString& sName, uint8_t nLocation)
{
    GetAnimationType()->GetPartResourceName(sName, nLocation);
}

BOOL CGameAnimation::CanMoveToBackList()
{
    return GetAnimationType()->CanMoveToBackList();
}

BOOL CGameAnimation::UsesAreaTint()
{
    return GetAnimationType()->UsesAreaTint();
}

uint8_t CGameAnimation::GetMovementKind()
{
    return GetAnimationType()->GetMovementKind();
}

// This is the current scale, held apart from the base scale; the ambient types start with both
// equal, 8.0 each for a bird.
double CGameAnimation::GetMoveScale()
{
    return GetAnimationType()->GetMoveScale();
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

RECT* CGameAnimation::GetEllipseRect()
{
    return GetAnimationType()->GetEllipseRect();
}

BOOL CGameAnimation::CanWalk()
{
    return GetAnimationType()->CanWalk();
}

uint8_t CGameAnimation::GetPersonalSpace()
{
    return GetAnimationType()->GetPersonalSpace();
}

char* CGameAnimation::GetSequenceSound()
{
    return GetAnimationType()->GetSequenceSound();
}

// Callers must handle null as well as an empty name: an ambient animal answers with the empty
// name, while some townsfolk give null for a terrain outside their table.
char* CGameAnimation::GetWalkingSound(int16_t nTerrainKind)
{
    return GetAnimationType()->GetWalkingSound(nTerrainKind);
}

BOOL CGameAnimation::CanRecolor()
{
    return GetAnimationType()->CanRecolor();
}

int32_t CGameAnimation::GetEffectFlag()
{
    return GetAnimationType()->GetEffectFlag();
}

BOOL CGameAnimation::IsMirrored()
{
    return GetAnimationType()->IsMirrored();
}

// For the bird type this means frame 0, so it holds right after SetSequence, which rewinds the
// cell.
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

void CGameAnimation::NextFrame()
{
    GetAnimationType()->NextFrame();
}

void CGameAnimation::PrevFrame()
{
    GetAnimationType()->PrevFrame();
}

// The translucency is a request that the type may override; the bird type ignores it and always
// draws half transparent.
void CGameAnimation::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                            const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint,
                            const RECT& rScreen, uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset,
                            uint8_t nTranslucent)
{
    GetAnimationType()->Render(pViewport, pTarget, nSurface, rFrame, ptPosition, ptCentre, dwFlags, rgbTint, rScreen,
                                nPolygon, bOutline, nVerticalOffset, nTranslucent);
}

void CGameAnimation::ResetColorEffects()
{
    GetAnimationType()->ResetColorEffects();
}

// The location picks the part, and a type may ignore one it lacks: the bird type changes its whole
// image for a body location and nothing for the others.
void CGameAnimation::SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod)
{
    GetAnimationType()->SetColorEffect(nKind, nLocation, dwColor, nPeriod);
}

void CGameAnimation::SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod)
{
    GetAnimationType()->SetColorEffectAll(nKind, dwColor, nPeriod);
}

void CGameAnimation::UpdateColorRange(uint8_t nRange, uint16_t nValue)
{
    GetAnimationType()->UpdateColorRange(nRange, nValue);
}

void CGameAnimation::SetColorRange(uint8_t nLocation, uint8_t nValue)
{
    GetAnimationType()->SetColorRange(nLocation, nValue);
}

void CGameAnimation::SetColorRangeAll(uint8_t nValue)
{
    GetAnimationType()->SetColorRangeAll(nValue);
}

// The code asked for is kept before the type answers with the code in
// effect, which the creature keeps as its own.
int16_t CGameAnimation::SetSequence(int16_t nCode, int32_t nObjectId)
{
    // The stored code and the returned one can differ. Asked for 5, the bird type returns 8, while
    // 5 stays here.
    m_sequenceCode = nCode;
    return GetAnimationType()->SetSequence(nCode, nObjectId);
}

uint8_t CGameAnimation::GetRandomBaseValue(uint8_t nTable, uint8_t nRow, uint8_t nColumn)
{
    return GetAnimationType()->GetRandomBaseValue(nTable, nRow, nColumn);
}

int16_t CGameAnimation::GetValueB()
{
    return GetAnimationType()->GetValueB();
}

// Unlike the sequence code, the run mode is not recorded in the holder; it is only handed to the
// type held now.
void CGameAnimation::SetRunMode(int32_t nRun, BOOL bAllowAppearanceChange)
{
    GetAnimationType()->SetRunMode(nRun, bAllowAppearanceChange);
}

BOOL CGameAnimation::IsRunning()
{
    return GetAnimationType()->IsRunning();
}

CColorSetup* CGameAnimation::GetColorSetupForChange()
{
    return GetAnimationType()->GetColorSetupForChange();
}

BOOL CGameAnimation::HasRangePalette()
{
    return GetAnimationType()->HasRangePalette();
}

int32_t CGameAnimation::GetWeaponColorRange()
{
    return GetAnimationType()->GetWeaponColorRange();
}

BOOL CGameAnimation::IsRebuilding()
{
    return GetAnimationType()->IsRebuilding();
}

// Nothing is cached here, so the answer can change once ReplaceAnimationType has stored another
// type.
uint8_t CGameAnimation::GetDirectionKind()
{
    return GetAnimationType()->GetDirectionKind();
}
