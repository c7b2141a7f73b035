// The character animation type: construction, the animation data, the cells,
// facing, frame geometry, the change of id in place, run mode, the scales of
// the debug console, the colour effects, and the sequences, sounds and
// appearance changes a creature asks for. Drawing is in
// zvanimationRender.cpp.
#include "animation/zvanimation.h"

#include "app/CIniFile.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "ui/Tvideo.h"
#include "video/DkVidImage.h"

#include "crt/Crt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

// The INI keys of sequences 0 to 43: the cell stem, its sounds and the frame
// at which they play.
struct CharacterSequenceKeys {
    const char* stem;
    const char* sound;
    const char* frame;
};

const CharacterSequenceKeys kCharacterSequenceKeys[CGameAnimationTypeZorvanthelCharacter::NAMED_SEQUENCES] = {
    {"attack1", "at1sound", "at1frame"},       {"attack2", "at2sound", "at2frame"},
    {"attack3", "at3sound", "at3frame"},       {"gethit", "hitsound", "hitframe"},
    {"run", "runsound", "runframe"},           {"walk", "wlksound", "wlkframe"},
    {"spell1", "sp1sound", "sp1frame"},        {"spell2", "sp2sound", "sp2frame"},
    {"spell3", "sp3sound", "sp3frame"},        {"getup", "gupsound", "gupframe"},
    {"dieforward", "dffsound", "dffframe"},    {"diebackward", "dfbsound", "dfbframe"},
    {"diecollapse", "dclsound", "dclframe"},   {"talk1", "tk1sound", "tk1frame"},
    {"talk2", "tk2sound", "tk2frame"},         {"talk3", "tk3sound", "tk3frame"},
    {"standfidget1", "sf1sound", "sf1frame"},  {"standfidget2", "sf2sound", "sf2frame"},
    {"stancefidget1", "cf1sound", "cf1frame"}, {"stancefidget2", "cf2sound", "cf2frame"},
    {"stand", "stdsound", "stdframe"},         {"stance", "stcsound", "stcframe"},
    {"stance2stand", "c2ssound", "c2sframe"},  {"stand2stance", "s2csound", "s2cframe"},
    {"misc1", "ms1sound", "ms1frame"},         {"misc2", "ms2sound", "ms2frame"},
    {"misc3", "ms3sound", "ms3frame"},         {"misc4", "ms4sound", "ms4frame"},
    {"misc5", "ms5sound", "ms5frame"},         {"misc6", "ms6sound", "ms6frame"},
    {"misc7", "ms7sound", "ms7frame"},         {"misc8", "ms8sound", "ms8frame"},
    {"misc9", "ms9sound", "ms9frame"},         {"misc10", "ms10sound", "ms10frame"},
    {"misc11", "ms11sound", "ms11frame"},      {"misc12", "ms12sound", "ms12frame"},
    {"misc13", "ms13sound", "ms13frame"},      {"misc14", "ms14sound", "ms14frame"},
    {"misc15", "ms15sound", "ms15frame"},      {"misc16", "ms16sound", "ms16frame"},
    {"misc17", "ms17sound", "ms17frame"},      {"misc18", "ms18sound", "ms18frame"},
    {"misc19", "ms19sound", "ms19frame"},      {"misc20", "ms20sound", "ms20frame"},
};

const char kCharacterSectionFormat[] = "%d";
constexpr int32_t kCharacterMaxStem = 7;   // the stem and one letter make a resource name
constexpr double kCharacterWalkScale = 6.0;
constexpr double kCharacterRunScale = 8.0;
constexpr DWORD kCharacterRebuildPollMs = 15;

// The loaded animation data, or null without a game.
CIniFile* CharacterAnimationData()
{
    if (Game() == nullptr)
        return nullptr;
    return &Game()->m_resourceData;
}

// The value of a key of the section, or null when the data, the section or
// the key is missing.
const char* CharacterIniValue(const CString& sSection, const char* szKey)
{
    CIniFile* pData = CharacterAnimationData();
    if (pData == nullptr)
        return nullptr;
    CIniEntry* pEntry = pData->GetValue(sSection, CString(szKey));
    return pEntry != nullptr ? static_cast<LPCSTR>(pEntry->m_value) : nullptr;
}

int32_t CharacterIniInt(const CString& sSection, const char* szKey, int32_t nDefault)
{
    const char* szValue = CharacterIniValue(sSection, szKey);
    return szValue != nullptr ? std::atoi(szValue) : nDefault;
}

double CharacterIniDouble(const CString& sSection, const char* szKey, double fDefault)
{
    const char* szValue = CharacterIniValue(sSection, szKey);
    return szValue != nullptr ? std::strtod(szValue, nullptr) : fDefault;
}

bool IsEmptyCharacterName(const char* szValue)
{
    return _stricmp(szValue, CGameAnimationType::EMPTY_NAME) == 0;
}

bool IsCharacterSoundSeparator(char c)
{
    return c == ',' || c == ';' || c == ' ' || c == '\t';
}

// Splits a sound value into at most four names; a token that begins with
// "//" ends the list.
void SplitCharacterSoundNames(const char* szValue, CGameAnimationTypeZorvanthelCharacter::CSequenceSoundRecord& record)
{
    record.m_nameCount = 0;
    const char* p = szValue;
    while (record.m_nameCount < CGameAnimationType::SEQUENCE_SOUNDS) {
        while (*p != '\0' && IsCharacterSoundSeparator(*p))
            ++p;
        if (*p == '\0' || (p[0] == '/' && p[1] == '/'))
            break;
        const char* pStart = p;
        while (*p != '\0' && !IsCharacterSoundSeparator(*p))
            ++p;
        record.m_names[record.m_nameCount++] = CResourceName(CString(pStart, static_cast<int>(p - pStart)));
    }
}

// Low 12 bits of the ids whose weapon takes colour range 0 by default.
bool HasDefaultCharacterWeaponRange(uint16_t nAnimationId)
{
    const uint16_t nLow = nAnimationId & 0x0FFF;
    return nLow == 2 || nLow == 13 || nLow == 71;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

CGameAnimationTypeZorvanthelCharacter::CGameAnimationTypeZorvanthelCharacter(uint16_t nAnimationId,
                                                                             const BYTE* /*pColors*/,
                                                                             uint16_t nFacing,
                                                                             const char* szSectionFormat,
                                                                             int32_t nBase)
{
    m_appearanceBusy &= ~1u;
    m_rebuildingFlag.store(1);
    m_weaponColorRange = -1;
    ClearCells();
    m_animationId = nAnimationId;
    m_walkScale = kCharacterWalkScale;
    m_runScale = kCharacterRunScale;
    // Direction 0 faces down the screen; the numbers run clockwise.
    SetDirectionOffsets(0, 10, -10, 10, -10, 0, -10, -10, 0, -10, 10, -10, 10, 0, 10, 10);
    const char* szFormat = szSectionFormat != nullptr ? szSectionFormat : kCharacterSectionFormat;
    InitAnimStateData(nAnimationId, szFormat, nBase);
    const CString sSection = SectionName(szFormat, nBase);
    ReadScalesAndPose(sSection);
    m_bestiaryIndex = CharacterIniInt(sSection, "bestiary", -1);
    for (int32_t i = 0; i < FOOTSTEPS; ++i) {
        char szKey[16];
        std::snprintf(szKey, sizeof(szKey), "foot%dwalk", i + 1);
        m_footstepWalkFrames[i] = CharacterIniInt(sSection, szKey, -1);
        std::snprintf(szKey, sizeof(szKey), "foot%drun", i + 1);
        m_footstepRunFrames[i] = CharacterIniInt(sSection, szKey, -1);
    }
    m_firstMirroredDirection = 9;
    SetDirection(static_cast<int16_t>(nFacing));
    m_rebuildingFlag.store(0);
}

CGameAnimationTypeZorvanthelCharacter::~CGameAnimationTypeZorvanthelCharacter()
{
    m_rebuildingFlag.store(1);
    FreeCells();
}

// The section of the stored id; a negative difference gives a negative name.
CString CGameAnimationTypeZorvanthelCharacter::SectionName(const char* szSectionFormat, int32_t nBase) const
{
    CString sSection;
    sSection.Format(szSectionFormat, static_cast<int32_t>(m_animationId) - nBase);
    return sSection;
}

// Scales, stance and the idle pose the animation starts in: "stand" when it
// has a cell, else "stance".
void CGameAnimationTypeZorvanthelCharacter::ReadScalesAndPose(const CString& sSection)
{
    m_walkScale = CharacterIniDouble(sSection, "walkscale", kCharacterWalkScale);
    m_runScale = CharacterIniDouble(sSection, "runscale", kCharacterRunScale);
    m_baseMoveScale = m_walkScale;
    m_currentMoveScale = m_walkScale;
    m_combatStance = 0;
    if (m_cells[SEQUENCE_STAND] != nullptr) {
        m_currentSequence = SEQUENCE_STAND;
        m_lastIdleWasStance = 0;
        m_lastIdleWasStand = 1;
    } else {
        m_currentSequence = SEQUENCE_STANCE;
        m_lastIdleWasStance = 1;
        m_lastIdleWasStand = 0;
    }
    m_currentCell = m_cells[m_currentSequence];
}

// ---------------------------------------------------------------------------
// Cells and the animation data

void CGameAnimationTypeZorvanthelCharacter::FreeCells()
{
    for (int32_t s = 0; s < SEQUENCE_COUNT; ++s) {
        delete m_cells[s];
        m_cells[s] = nullptr;
        delete m_eastCells[s];
        m_eastCells[s] = nullptr;
    }
    m_currentCell = nullptr;
}

void CGameAnimationTypeZorvanthelCharacter::ClearCells()
{
    for (int32_t s = 0; s < SEQUENCE_COUNT; ++s) {
        m_cells[s] = nullptr;
        m_eastCells[s] = nullptr;
    }
    m_currentCell = nullptr;
}

BOOL CGameAnimationTypeZorvanthelCharacter::IsBaseSequence(int32_t nSequence)
{
    return nSequence >= 0 && nSequence < BASE_SEQUENCES;
}

BOOL CGameAnimationTypeZorvanthelCharacter::IsLuminanceId(uint16_t nAnimationId)
{
    return (nAnimationId & LUMINANCE_BIT) != 0;
}

CCellImage* CGameAnimationTypeZorvanthelCharacter::CreateCell(const CResourceName& name)
{
    return new CCellImage(name);
}

CCellImage* CGameAnimationTypeZorvanthelCharacter::CreateLuminanceCell(const CResourceName& name)
{
    auto* pCell = new LuminanceCell(name);
    if (CBamResource* pResource = pCell->GetResourceObject(); pResource != nullptr) {
        pResource->Demand();
        pResource->Release();
    }
    return pCell;
}

// The cell is requested by its constructor; one demand and release parse
// the resource now, and the request keeps it.
CCellImage* CGameAnimationTypeZorvanthelCharacter::MakeCell(const char* szStem, char cSuffix)
{
    char szName[kCharacterMaxStem + 2];
    std::snprintf(szName, sizeof(szName), "%s%c", szStem, cSuffix);
    const CResourceName name(szName);
    CCellImage* pCell = nullptr;
    switch (m_cellClass) {
    case CellClass::Luminance:
        return CreateLuminanceCell(name);
    case CellClass::Range:
        pCell = new CRangeCell(name);
        break;
    case CellClass::RangeLuminance:
        pCell = new CRangeLuminanceCell(name);
        break;
    case CellClass::Plain:
        pCell = CreateCell(name);
        break;
    }
    if (CBamResource* pResource = pCell->GetResourceObject(); pResource != nullptr) {
        pResource->Demand();
        pResource->Release();
    }
    return pCell;
}

void CGameAnimationTypeZorvanthelCharacter::InitAnimStateData(uint16_t nAnimationId, const char* szSectionFormat,
                                                              int32_t nBase)
{
    const BOOL bLuminance = IsLuminanceId(m_animationId);
    m_animationId = static_cast<uint16_t>(m_animationId & ~LUMINANCE_BIT);
    FreeCells();
    ClearCells();
    if (_stricmp(szSectionFormat, kCharacterSectionFormat) == 0)
        m_cellClass = bLuminance ? CellClass::Luminance : CellClass::Plain;
    else
        m_cellClass = bLuminance ? CellClass::RangeLuminance : CellClass::Range;
    const CString sSection = SectionName(szSectionFormat, nBase);

    // Unclamped here; SetWeaponColorRange clamps.
    const char* szRange = CharacterIniValue(sSection, "weapon_clown_range");
    if (szRange != nullptr)
        m_weaponColorRange = std::atoi(szRange);
    else
        m_weaponColorRange = HasDefaultCharacterWeaponRange(nAnimationId) ? 0 : -1;

    // A stem and its letter make the cell's resource name: a longer stem is
    // bad data, reported before any cell is built.
    for (const CharacterSequenceKeys& keys : kCharacterSequenceKeys) {
        const char* szStem = CharacterIniValue(sSection, keys.stem);
        DK_ASSERT_MSG(szStem == nullptr || IsEmptyCharacterName(szStem) ||
                          std::strlen(szStem) <= static_cast<size_t>(kCharacterMaxStem),
                      "cell stem longer than 7");
    }

    const BOOL bMirror = g_bSpriteMirror.load() != 0;
    for (int32_t s = 0; s < NAMED_SEQUENCES; ++s) {
        const BOOL bBase = IsBaseSequence(s);
        const int32_t nCopy = s + NAMED_SEQUENCES;
        const CharacterSequenceKeys& keys = kCharacterSequenceKeys[s];

        const char* szStem = CharacterIniValue(sSection, keys.stem);
        if (szStem != nullptr && !IsEmptyCharacterName(szStem)) {
            m_cells[s] = MakeCell(szStem, 'b');
            if (bBase)
                m_cells[nCopy] = MakeCell(szStem, 'b');
            if (!bMirror) {
                m_eastCells[s] = MakeCell(szStem, 'e');
                if (bBase)
                    m_eastCells[nCopy] = MakeCell(szStem, 'e');
            }
        }

        const char* szSound = CharacterIniValue(sSection, keys.sound);
        if (szSound == nullptr)
            szSound = EMPTY_NAME;
        CSequenceSoundRecord& record = m_sequenceSoundRecords[s];
        record.m_hasSound = IsEmptyCharacterName(szSound) ? 0 : 1;
        SplitCharacterSoundNames(szSound, record);
        record.m_soundFrame = CharacterIniInt(sSection, keys.frame, 0);
        if (bBase)
            m_sequenceSoundRecords[nCopy] = record;
    }
}

int32_t CGameAnimationTypeZorvanthelCharacter::GetDirectionCount(int32_t nSequence)
{
    const int32_t nNamed = nSequence >= NAMED_SEQUENCES ? nSequence - NAMED_SEQUENCES : nSequence;
    return nNamed == 4 || nNamed == 5 ? 16 : 8;   // run and walk
}

// ---------------------------------------------------------------------------
// Facing and frames

// A west image holds the cycles of directions 0 to 8 (0, 2, 4, 6, 8 for an
// 8-direction sequence) and an east image those of 9 to 15. With Sprite
// Mirror on, directions 9 to 15 show west cycles 7 to 1 (or 3 to 0), drawn
// flipped.
void CGameAnimationTypeZorvanthelCharacter::SetDirection(int16_t nDirection)
{
    if (m_currentCell == nullptr)
        return;
    const int16_t nFrame = m_currentCell->GetFrame();
    const int32_t s = m_currentSequence;
    const bool bEight = GetDirectionCount(s) == 8;
    const int32_t d = nDirection;
    int32_t nCycle = 0;
    CCellImage* pCell = nullptr;
    if (g_bSpriteMirror.load() != 0) {
        pCell = m_cells[s];
        if (pCell == nullptr) {
            m_currentCell = m_cells[SEQUENCE_STAND];
            return;
        }
        nCycle = d < 9 ? d : 16 - d;
        if (bEight)
            nCycle /= 2;
    } else if (d < 9) {
        pCell = m_cells[s] != nullptr ? m_cells[s] : m_cells[SEQUENCE_STAND];
        nCycle = bEight ? d / 2 : d;
    } else {
        pCell = m_eastCells[s];
        if (pCell == nullptr) {
            m_currentCell = m_eastCells[SEQUENCE_STAND];
            return;
        }
        nCycle = bEight ? (d - 10) / 2 : d - 9;
    }
    m_currentCell = pCell;
    if (pCell == nullptr)
        return;
    m_currentDirection = nDirection;
    pCell->SetSequence(static_cast<uint16_t>(nCycle));
    pCell->SetFrame(nFrame);
}

void CGameAnimationTypeZorvanthelCharacter::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t /*nHeight*/)
{
    DK_ASSERT(m_currentCell != nullptr);
    POINT ptCenter = {};
    SIZE size = {};
    m_currentCell->GetFrameCenter(ptCenter, FALSE);
    m_currentCell->GetFrameSize(size, FALSE);
    m_frameCentre = ptCenter;
    m_frameSize = size;
    ptCentre = ptCenter;
    rFrame = RECT{0, 0, size.cx, size.cy};
}

BOOL CGameAnimationTypeZorvanthelCharacter::GetFrameSizeAndCentre(SIZE& size, POINT& ptCentre)
{
    size = m_frameSize;
    ptCentre = m_frameCentre;
    return TRUE;
}

// A mirrored frame is flipped about its centre: its left edge lies the
// centre's distance from the right.
void CGameAnimationTypeZorvanthelCharacter::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition,
                                                               const POINT& ptCentre, int32_t nVerticalOffset,
                                                               int32_t nWidth, int32_t nHeight)
{
    const bool bMirrored = g_bSpriteMirror.load() != 0 && m_currentDirection >= m_firstMirroredDirection;
    rFrame.left = bMirrored ? ptPosition.x + ptCentre.x - nWidth : ptPosition.x - ptCentre.x;
    rFrame.top = nVerticalOffset + ptPosition.y - ptCentre.y;
    rFrame.right = rFrame.left + nWidth;
    rFrame.bottom = rFrame.top + nHeight;
}

BOOL CGameAnimationTypeZorvanthelCharacter::IsMirrored()
{
    return g_bSpriteMirror.load() != 0 && m_currentDirection >= 9;
}

BOOL CGameAnimationTypeZorvanthelCharacter::IsSequenceStart()
{
    DK_ASSERT(m_currentCell != nullptr);
    return m_currentCell->GetFrame() == 0;
}

BOOL CGameAnimationTypeZorvanthelCharacter::IsSequenceEnd()
{
    DK_ASSERT(m_currentCell != nullptr);
    return m_currentCell->IsLastFrame(FALSE);
}

int16_t CGameAnimationTypeZorvanthelCharacter::GetCurrentFrame()
{
    DK_ASSERT(m_currentCell != nullptr);
    return m_currentCell->GetFrame();
}

void CGameAnimationTypeZorvanthelCharacter::NextFrame()
{
    DK_ASSERT(m_currentCell != nullptr);
    m_currentCell->NextFrame();
}

void CGameAnimationTypeZorvanthelCharacter::PrevFrame()
{
    DK_ASSERT(m_currentCell != nullptr);
    m_currentCell->PrevFrame();
}

void CGameAnimationTypeZorvanthelCharacter::GetPartResourceName(CString& sName, uint8_t /*nLocation*/)
{
    DK_ASSERT(m_currentCell != nullptr);
    sName = m_currentCell->GetResourceName().GetString();
}

int16_t CGameAnimationTypeZorvanthelCharacter::GetCurrentSequence()
{
    return m_currentSequence;
}

CCellImage* CGameAnimationTypeZorvanthelCharacter::GetCurrentCell()
{
    return m_currentCell;
}

// ---------------------------------------------------------------------------
// Changing the id in place

// The tick thread and the drawing thread share the cells without a lock. The
// drawing side stores its drawing flag and then loads this rebuilding flag;
// this side stores the rebuilding flag and then loads the drawing flag. Both
// flags are std::atomic with sequentially consistent loads and stores, so at
// least one side sees the other's flag: the draw skips the animation, or
// this side waits for the draw to end. Weaker orders would let both pass.
// Rebuilding stays set until the new cells are in place.
void CGameAnimationTypeZorvanthelCharacter::SetNewAnimation(uint16_t nAnimationId)
{
    m_rebuildingFlag.store(1);
    while (m_drawingFlag.load() != 0)
        Sleep(kCharacterRebuildPollMs);
    m_animationId = nAnimationId;
    FreeCells();
    InitAnimStateData(nAnimationId, kCharacterSectionFormat, 0xE000);
    ReadScalesAndPose(SectionName(kCharacterSectionFormat, 0xE000));
    // The direction is not set again: the new cell keeps its own cycle.
    m_rebuildingFlag.store(0);
}

// ---------------------------------------------------------------------------
// Run mode, weapon colour range, stance

void CGameAnimationTypeZorvanthelCharacter::SetRunMode(int32_t nRun, BOOL bAllowAppearanceChange)
{
    m_runFlag = nRun;
    if (nRun == 1) {
        CVtxGame* pGame = Game();
        if (bAllowAppearanceChange && IsProtagonistId(m_animationId) && pGame != nullptr &&
            pGame->GetAppearance() == 1)
            SetAppearance(0, TRUE, TRUE);
        m_baseMoveScale = m_runScale;
        m_currentMoveScale = m_runScale;
    } else {
        m_baseMoveScale = m_walkScale;
        m_currentMoveScale = m_walkScale;
    }
}

void CGameAnimationTypeZorvanthelCharacter::SetWeaponColorRange(int32_t nRange)
{
    m_weaponColorRange = nRange < -1 ? -1 : (nRange > 5 ? 6 : nRange);
}

void CGameAnimationTypeZorvanthelCharacter::SetCombatStance(int32_t nStance)
{
    m_combatStance = nStance;
}

int32_t CGameAnimationTypeZorvanthelCharacter::IsInCombatStance()
{
    return m_combatStance;
}

// ---------------------------------------------------------------------------
// The debug console's scales

void CGameAnimationTypeZorvanthelCharacter::SetWalkScale(const CString& sScale)
{
    m_walkScale = std::strtod(static_cast<LPCSTR>(sScale), nullptr);
    WriteScale("walkscale", sScale);
}

void CGameAnimationTypeZorvanthelCharacter::SetRunScale(const CString& sScale)
{
    m_runScale = std::strtod(static_cast<LPCSTR>(sScale), nullptr);
    WriteScale("runscale", sScale);
}

// The section is the id less 0x6000 or 0xE000; ids of other classes have no
// section and write nothing. The file is the one in the program's folder.
void CGameAnimationTypeZorvanthelCharacter::WriteScale(const char* szKey, const CString& sScale)
{
    int32_t nBase = 0;
    switch (m_animationId & 0xF000) {
    case 0x6000:
        nBase = 0x6000;
        break;
    case 0xE000:
        nBase = 0xE000;
        break;
    default:
        return;
    }
    const CString sSection = SectionName(kCharacterSectionFormat, nBase);
    WritePrivateProfileStringA(sSection, szKey, sScale, SCALE_FILE);
    if (CIniFile* pData = CharacterAnimationData(); pData != nullptr) {
        if (CIniSection* pSection = pData->FindSection(sSection); pSection != nullptr)
            pSection->SetValue(CString(szKey), sScale);
    }
}

// ---------------------------------------------------------------------------
// Colour effects: every cell takes them, shown or not

template <class TVisit>
void CGameAnimationTypeZorvanthelCharacter::ForEachShownCell(TVisit&& visit)
{
    const BOOL bEast = g_bSpriteMirror.load() == 0;
    for (int32_t s = 0; s < SEQUENCE_COUNT; ++s) {
        if (m_cells[s] != nullptr)
            visit(*m_cells[s]);
        if (bEast && m_eastCells[s] != nullptr)
            visit(*m_eastCells[s]);
    }
}

void CGameAnimationTypeZorvanthelCharacter::ResetColorEffect(uint8_t /*nLocation*/)
{
    ResetColorEffects();
}

void CGameAnimationTypeZorvanthelCharacter::ResetColorEffects()
{
    ForEachShownCell([](CCellImage& cell) {
        cell.m_imageState.SetTintColor(RGB(255, 255, 255));
        cell.ClearEffects();
    });
}

void CGameAnimationTypeZorvanthelCharacter::SetColorEffect(uint8_t nKind, uint8_t /*nLocation*/, uint32_t dwColor,
                                                           uint8_t nPeriod)
{
    SetColorEffectAll(nKind, dwColor, nPeriod);
}

void CGameAnimationTypeZorvanthelCharacter::SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod)
{
    ForEachShownCell([&](CCellImage& cell) {
        if (nKind == 0) {
            cell.m_imageState.SetTintColor(dwColor);
        } else {
            cell.SetEffect(nKind, dwColor, nPeriod);
            cell.SetFadeBit(0);
        }
    });
}

// ---------------------------------------------------------------------------
// Sequences

namespace charseq {

// The sequences the code table names.
constexpr int16_t kZvSeqGetHit = 3;
constexpr int16_t kZvSeqRun = 4;
constexpr int16_t kZvSeqWalk = 5;
constexpr int16_t kZvSeqSpell1 = 6;
constexpr int16_t kZvSeqSpell2 = 7;
constexpr int16_t kZvSeqSpell3 = 8;
constexpr int16_t kZvSeqGetUp = 9;
constexpr int16_t kZvSeqDieForward = 10;
constexpr int16_t kZvSeqDieBackward = 11;
constexpr int16_t kZvSeqDieCollapse = 12;
constexpr int16_t kZvSeqStandFidget1 = 16;
constexpr int16_t kZvSeqStanceToStand = 22;
constexpr int16_t kZvSeqStandToStance = 23;

// Codes with a rule of their own.
constexpr int16_t kZvCodeAttack = 0;
constexpr int16_t kZvCodeCast = 2;
constexpr int16_t kZvCodeConjure = 3;
constexpr int16_t kZvCodeHit = 4;
constexpr int16_t kZvCodeDie = 6;
constexpr int16_t kZvCodeReady = 8;
constexpr int16_t kZvCodeWalk = 11;
constexpr int16_t kZvCodeToStance = 27;
constexpr int16_t kZvCodeToStand = 28;
constexpr int16_t kZvCodeGetUp = 35;
constexpr int16_t kZvCodeLieDown = 66;

// Sound of a sequence queued at once: channel and positional flag of the
// message.
constexpr uint8_t kZvImmediateSoundChannel = 15;
constexpr uint8_t kZvImmediateSoundPositional = 1;
// An object whose flags word has this bit never has the sound queued.
constexpr uint32_t kZvNoImmediateSoundFlag = 0x800;

// A sequence and the code it answers, for the "first existing of" rules.
struct CharacterSequenceChoice {
    int16_t sequence;
    int16_t code;
};

} // namespace charseq

using namespace charseq;

void CGameAnimationTypeZorvanthelCharacter::TakeStancePose()
{
    m_combatStance = 1;
    m_lastIdleWasStand = 0;
    m_lastIdleWasStance = 1;
}

// Sequences 22, 23 and 16 to 19 are transitions and fidgets: they run to the
// end of their cycle before the idle pose is chosen again.
int16_t CGameAnimationTypeZorvanthelCharacter::ChooseIdleSequence(int16_t nCode, int16_t& nSequence, bool& bRestart)
{
    static constexpr int16_t kOngoingCodes[8] = {23, 24, 25, 26, -1, -1, 28, 27};   // sequences 16..23
    const int16_t s = nSequence;
    const bool bOngoing = s == kZvSeqStanceToStand || s == kZvSeqStandToStance || (s >= 16 && s <= 19);
    if (bOngoing && m_currentCell != nullptr && !m_currentCell->IsLastFrame(FALSE)) {
        bRestart = false;
        return kOngoingCodes[s - kZvSeqStandFidget1];
    }
    auto has = [this](int16_t n) { return m_cells[n] != nullptr; };
    int16_t nCodeOut = nCode;
    // Going to a sequence restarts it only when it is not the one shown.
    auto goTo = [&](int16_t n) {
        if (nSequence == n) {
            bRestart = false;
        } else {
            nSequence = n;
            nCodeOut = kZvCodeReady;
        }
    };
    if ((m_combatStance == 1 && has(SEQUENCE_STANCE)) || !has(SEQUENCE_STAND)) {
        if (m_lastIdleWasStand == 1) {
            if (has(kZvSeqStandToStance)) {
                nSequence = kZvSeqStandToStance;
                nCodeOut = kZvCodeToStance;
            } else {
                goTo(has(SEQUENCE_STANCE) ? SEQUENCE_STANCE : SEQUENCE_STAND);
            }
            m_lastIdleWasStand = 0;
            m_lastIdleWasStance = 1;
        } else {
            goTo(SEQUENCE_STANCE);
        }
    } else if (m_lastIdleWasStance == 1) {
        if (has(kZvSeqStanceToStand)) {
            nSequence = kZvSeqStanceToStand;
            nCodeOut = kZvCodeToStand;
        } else {
            goTo(has(SEQUENCE_STAND) ? SEQUENCE_STAND : SEQUENCE_STANCE);
        }
        m_lastIdleWasStance = 0;
        m_lastIdleWasStand = 1;
    } else {
        goTo(SEQUENCE_STAND);
    }
    return nCodeOut;
}

// A code whose sequences do not exist leaves the sequence shown and still
// runs the common steps.
int16_t CGameAnimationTypeZorvanthelCharacter::SetSequence(int16_t nCode, int32_t nObjectId)
{
    int16_t s = m_currentSequence;
    int16_t nEffect = nCode;
    bool bRestart = true;
    bool bQuiet = false;
    bool bReverse = false;
    auto has = [this](int32_t n) { return n >= 0 && n < SEQUENCE_COUNT && m_cells[n] != nullptr; };
    // The first existing sequence of a list takes its code.
    auto firstOf = [&](std::initializer_list<CharacterSequenceChoice> choices) {
        for (const CharacterSequenceChoice& choice : choices) {
            if (has(choice.sequence)) {
                s = choice.sequence;
                nEffect = choice.code;
                return;
            }
        }
    };
    auto dying = [&] {
        s = has(kZvSeqDieForward) ? kZvSeqDieForward : (has(kZvSeqDieBackward) ? kZvSeqDieBackward : kZvSeqDieCollapse);
        nEffect = kZvCodeDie;
    };

    switch (nCode) {
    case 0: case 9: case 12: case 13: case 14:
        // From the pick downwards, the first attack that exists.
        for (int16_t n = static_cast<int16_t>(GetRandomInRange(3, 0)); n >= 0; --n) {
            if (has(n)) {
                s = n;
                nEffect = kZvCodeAttack;
                TakeStancePose();
                break;
            }
        }
        break;
    case 29: case 30: case 31:
        if (has(nCode - 29)) {
            s = static_cast<int16_t>(nCode - 29);
            nEffect = kZvCodeAttack;
        }
        TakeStancePose();
        break;
    case 2: case 32:
        s = kZvSeqSpell2;
        nEffect = kZvCodeCast;
        break;
    case 33:
        s = kZvSeqSpell2;
        nEffect = kZvCodeConjure;
        break;
    case 34:
        s = kZvSeqSpell3;
        nEffect = kZvCodeConjure;
        break;
    case 3:
        s = kZvSeqSpell1;
        nEffect = kZvCodeConjure;
        break;
    case 4:
        s = kZvSeqGetHit;
        nEffect = kZvCodeHit;
        TakeStancePose();
        break;
    case 5:
        nEffect = kZvCodeReady;
        if (has(SEQUENCE_STANCE)) {
            s = SEQUENCE_STANCE;
            TakeStancePose();
        } else {
            s = SEQUENCE_STAND;
            m_combatStance = 0;
            m_lastIdleWasStand = 1;
            m_lastIdleWasStance = 0;
        }
        break;
    case 1: case 6:
        dying();
        break;
    case 10:
        // Lying down at once: the last frame of the death, without its sound.
        dying();
        bQuiet = true;
        bReverse = true;
        break;
    case 7: case 8:
        nEffect = ChooseIdleSequence(nCode, s, bRestart);
        break;
    case 15: case 16:
        s = (m_combatStance == 1 && has(SEQUENCE_STANCE)) || !has(SEQUENCE_STAND) ? SEQUENCE_STANCE : SEQUENCE_STAND;
        nEffect = kZvCodeReady;
        break;
    case 11: {
        const bool bRunning = m_runFlag != 0;
        s = bRunning && has(kZvSeqRun) ? kZvSeqRun : kZvSeqWalk;
        nEffect = kZvCodeWalk;
        m_baseMoveScale = bRunning ? m_runScale : m_walkScale;
        m_currentMoveScale = m_baseMoveScale;
        break;
    }
    case 20: firstOf({{13, 20}}); break;
    case 21: firstOf({{14, 21}, {13, 20}}); break;
    case 22: firstOf({{15, 22}, {14, 21}, {13, 20}}); break;
    case 23: firstOf({{16, 23}, {18, 25}}); break;
    case 24: firstOf({{17, 24}, {16, 23}, {19, 26}, {18, 25}}); break;
    case 25: firstOf({{18, 25}}); break;
    case 26: firstOf({{19, 26}, {18, 25}}); break;
    case 27:
        if (has(kZvSeqStandToStance)) {
            s = kZvSeqStandToStance;
            nEffect = kZvCodeToStance;
        } else {
            s = has(SEQUENCE_STANCE) ? SEQUENCE_STANCE : SEQUENCE_STAND;
            nEffect = kZvCodeReady;
        }
        break;
    case 28:
        if (has(kZvSeqStanceToStand)) {
            s = kZvSeqStanceToStand;
            nEffect = kZvCodeToStand;
        } else {
            s = has(SEQUENCE_STAND) ? SEQUENCE_STAND : SEQUENCE_STANCE;
            nEffect = kZvCodeReady;
        }
        break;
    case kZvCodeGetUp:
        firstOf({{kZvSeqGetUp, kZvCodeGetUp}});
        break;
    case kZvCodeLieDown:
        firstOf({{56, kZvCodeLieDown}, {55, kZvCodeLieDown}, {54, kZvCodeLieDown}});
        break;
    default:
        // 36 to 65 show sequences 24 to 53, 67 to 77 sequences 57 to 67; the
        // code stays. Other codes change nothing here.
        if (nCode >= 36 && nCode <= 65 && has(nCode - 12))
            s = static_cast<int16_t>(nCode - 12);
        else if (nCode >= 67 && nCode <= 77 && has(nCode - 10))
            s = static_cast<int16_t>(nCode - 10);
        break;
    }
    ApplySequence(s, nEffect, nObjectId, bRestart, bQuiet, bReverse);
    return nEffect;
}

void CGameAnimationTypeZorvanthelCharacter::ApplySequence(int16_t nSequence, int16_t nCode, int32_t nObjectId,
                                                          bool bRestart, bool bQuiet, bool bReverse)
{
    m_currentSequence = nSequence;
    SetDirection(m_currentDirection);

    const CSequenceSoundRecord& record = m_sequenceSoundRecords[nSequence];
    if (record.m_hasSound != 0) {
        if (record.m_soundFrame == 0 && !bQuiet && nCode != kZvCodeLieDown)
            QueueImmediateSound(record, nObjectId);
        SetSoundPending(1);
        SetSequenceSounds(record.m_names, record.m_nameCount);
    } else {
        SetSoundPending(0);
        SetSequenceSounds(nullptr, 0);
    }
    SetSoundFrame(record.m_soundFrame);

    if (bRestart && m_currentCell != nullptr) {
        m_currentCell->SetFrame(0);
        // A cycle without frames stays at frame 0.
        if (bReverse && m_currentCell->GetFrameCount() > 0)
            m_currentCell->SetFrame(static_cast<int16_t>(m_currentCell->GetFrameCount() - 1));
    }
}

// A sound list whose first token was a comment has no name to play.
void CGameAnimationTypeZorvanthelCharacter::QueueImmediateSound(const CSequenceSoundRecord& record,
                                                                int32_t nObjectId)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || record.m_nameCount <= 0)
        return;
    CGameObjectRegistry& registry = pGame->m_objectRegistry;
    CGameObject* pObject = nullptr;
    if (registry.GetShareFast(nObjectId, &pObject) != CGameObjectRegistry::kDone)
        return;
    // Only scriptable objects (odd type codes) have a flags word.
    const bool bHasFlags = (pObject->GetObjectType() & CGameObject::TYPE_AIBASE) != 0;
    const uint32_t dwFlags = bHasFlags ? static_cast<CGameAIBase*>(pObject)->m_flags : 0;
    if ((dwFlags & kZvNoImmediateSoundFlag) == 0) {
        const int32_t nPick = GetRandomInRange(record.m_nameCount, 0);
        auto* pMessage = new CMessagePlaySound(record.m_names[nPick], nObjectId, nObjectId);
        pMessage->m_channel = kZvImmediateSoundChannel;
        pMessage->m_positional = kZvImmediateSoundPositional;
        g_pKelvorDravek->m_cMessageQueue.AddMessage(pMessage, TRUE);
    }
    registry.ReleaseShareFast(nObjectId);
}

BOOL CGameAnimationTypeZorvanthelCharacter::IsFootstepFrame(BOOL bRunning)
{
    if (m_currentCell == nullptr)
        return FALSE;
    const int16_t nFrame = m_currentCell->GetFrame();
    const int32_t* pFrames = bRunning == 1 ? m_footstepRunFrames : m_footstepWalkFrames;
    for (int32_t i = 0; i < FOOTSTEPS; ++i) {
        if (pFrames[i] == nFrame)
            return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Walking sounds

char* CGameAnimationTypeZorvanthelCharacter::GetWalkingSound(int16_t nTerrainKind)
{
    const char* szStem = nullptr;
    int32_t nChoices = 4;
    if (m_animationId == 0x6403) {
        szStem = "WAL_19";
        nChoices = 5;
    } else {
        switch (nTerrainKind) {
        case 1: case 15: szStem = "WAL_04"; break;
        case 2: case 6: szStem = "WAL_01"; break;
        case 3: case 9: szStem = "WAL_02"; break;
        case 4: szStem = "WAL_05"; break;
        case 5: szStem = "WAL_06"; break;
        case 7: szStem = "WAL_03"; break;
        default: return nullptr;
        }
    }
    char* pName = new (std::nothrow) char[8];
    DK_ASSERT(pName != nullptr);
    std::memset(pName, 0, 8);
    std::memcpy(pName, szStem, 6);
    // The last pick of the range stands for the stem alone.
    const int32_t nPick = GetRandomInRange(nChoices, 0);
    if (nPick != nChoices - 1)
        pName[6] = static_cast<char>('a' + nPick);
    return pName;
}

// ---------------------------------------------------------------------------
// Items and appearance

namespace charlook {

// The protagonist's looks by weapon code; other codes give 0x6032.
constexpr uint16_t kZvProtagonistAxe = 0x602F;
constexpr uint16_t kZvProtagonistClub = 0x6030;
constexpr uint16_t kZvProtagonistDagger = 0x6031;
constexpr uint16_t kZvProtagonistPlain = 0x6032;
constexpr uint16_t kZvProtagonistHammer = 0x6033;
// A current id with this low byte keeps its look for other codes.
constexpr uint8_t kZvProtagonistKeepsLook = 0x51;
// The two special looks.
constexpr uint16_t kZvAppearanceFirst = 0xE052;
constexpr uint16_t kZvAppearanceSecond = 0xE05D;
// The sequence code the second look cannot show, and the one it shows
// instead.
constexpr int16_t kZvHeldSequenceCode = 36;
constexpr int16_t kZvReadySequenceCode = 8;

constexpr const char* kZvAppearanceVariable = "Appearance";
constexpr int16_t kZvEventAppearance = 41;
// The faction robe's item and the worn slot it takes.
constexpr const char* kZvFactionRobe = "CLCK06";
constexpr int16_t kZvRobeSlot = 8;

CGameVariable* ZvAppearanceVariable(CVtxGame& game)
{
    return game.GetVariables()->FindVariable(kZvAppearanceVariable);
}

void ZvSetAppearanceVariable(CGameVariable* pVariable, int32_t nValue)
{
    if (pVariable != nullptr)
        pVariable->m_intValue = nValue;
}

} // namespace charlook

using namespace charlook;

void CGameAnimationTypeZorvanthelCharacter::EquipArmor(char cCode, const uint8_t* /*pColors*/)
{
    if (!IsProtagonistId(m_animationId))
        return;
    const int32_t nKind = cCode == 'z' ? 1 : (cCode == 'd' ? 2 : 0);
    SetAppearance(nKind, TRUE, FALSE);
}

void CGameAnimationTypeZorvanthelCharacter::EquipWeapon(const CString& sCode, const uint8_t* /*pColors*/,
                                                        uint32_t /*dwItemFlags*/,
                                                        const uint8_t* /*pAnimationValues*/)
{
    if (!IsProtagonistId(m_animationId))
        return;
    uint16_t nNewId = kZvProtagonistPlain;
    if (sCode == "AX")
        nNewId = kZvProtagonistAxe;
    else if (sCode == "CL")
        nNewId = kZvProtagonistClub;
    else if (sCode == "DD")
        nNewId = kZvProtagonistDagger;
    else if (sCode == "WH")
        nNewId = kZvProtagonistHammer;
    else if ((m_animationId & 0xFF) == kZvProtagonistKeepsLook)
        nNewId = m_animationId;
    if ((nNewId & 0x0FFF) == (m_animationId & 0x0FFF))
        return;
    // A special look ends before the weapon shows.
    if (CVtxGame* pGame = Game(); pGame != nullptr) {
        const CGameVariable* pVariable = ZvAppearanceVariable(*pGame);
        if (pVariable != nullptr && pVariable->m_intValue != 0)
            SetAppearance(0, TRUE, TRUE);
    }
    SetNewAnimation(nNewId);
}

// The variable is set to 0 before the equipment calls, so that the
// EquipWeapon they cause starts no second change; the busy bit keeps the
// robe's own armour change out while the robe is moved.
void CGameAnimationTypeZorvanthelCharacter::SetAppearance(int32_t nKind, BOOL bWithMessage, BOOL bWithRobeCheck)
{
    CVtxGame* pGame = Game();
    if ((m_appearanceBusy & 1) != 0 || pGame == nullptr || pGame->m_blockingFlag != 0 ||
        !IsProtagonistId(m_animationId))
        return;
    const int32_t nProtagonistId = pGame->GetCharacterId(0);
    CGameObject* pObject = nullptr;
    if (pGame->m_objectRegistry.GetShareFast(nProtagonistId, &pObject) != CGameObjectRegistry::kDone)
        return;
    if (pObject->GetObjectType() != CGameObject::TYPE_CREATURE) {
        pGame->m_objectRegistry.ReleaseShareFast(nProtagonistId);
        return;
    }
    auto* pCreature = static_cast<CGameSprite*>(pObject);
    if ((nKind == 1 || nKind == 2) &&
        (pCreature->GetArea() == nullptr ||
         !IsAreaGroupAr0201(pCreature->GetArea()->resourceName))) {
        pGame->m_objectRegistry.ReleaseShareFast(nProtagonistId);
        return;
    }

    CGameVariable* pVariable = ZvAppearanceVariable(*pGame);
    CGameSpriteEquipment& equipment = pCreature->m_equipment;
    CGameAnimation& holder = pCreature->GetAnimation();
    bool bChanged = false;
    bool bRobeCheck = false;
    if (nKind == 1) {
        ZvSetAppearanceVariable(pVariable, 0);
        if (CItem* pWeapon = equipment.m_items[equipment.m_selectedWeapon]; pWeapon != nullptr)
            pWeapon->Unequip(pCreature, TRUE, FALSE);
        if (CItem* pDefault = equipment.m_items[CGameSpriteEquipment::SLOT_DEFAULT_WEAPON]; pDefault != nullptr)
            pDefault->Equip(pCreature, FALSE);
        equipment.m_selectedWeapon = CGameSpriteEquipment::SLOT_DEFAULT_WEAPON;
        equipment.m_selectedAbility = 0;
        ZvSetAppearanceVariable(pVariable, 1);
        SetNewAnimation(kZvAppearanceFirst);
        holder.SetSequence(pCreature->m_sequence, nProtagonistId);
        bChanged = true;
        bRobeCheck = true;
    } else if (nKind == 2) {
        ZvSetAppearanceVariable(pVariable, 2);
        if (pCreature->m_sequence == kZvHeldSequenceCode) {
            pCreature->m_sequence = kZvReadySequenceCode;
            holder.SetSequence(kZvReadySequenceCode, nProtagonistId);
        }
        SetNewAnimation(kZvAppearanceSecond);
        holder.SetSequence(pCreature->m_sequence, nProtagonistId);
        bChanged = true;
    } else if (nKind == 0 && pVariable != nullptr && pVariable->m_intValue != 0) {
        ZvSetAppearanceVariable(pVariable, 0);
        if (CItem* pWeapon = equipment.m_items[equipment.m_selectedWeapon]; pWeapon != nullptr)
            pWeapon->Equip(pCreature, FALSE);
        ZvSetAppearanceVariable(pVariable, 0);
        SetNewAnimation(m_animationId);
        holder.SetSequence(pCreature->m_sequence, nProtagonistId);
        pCreature->ShowEventFeedback(kZvEventAppearance, 0, 0, 0, 0xFFFFFFFF);
        bChanged = true;
        bRobeCheck = true;
    }

    // Making the message stops the protagonist at once.
    if (bChanged && bWithMessage)
        g_pKelvorDravek->m_cMessageQueue.AddMessage(
            new CMessageStopActions(pCreature, nProtagonistId, nProtagonistId), FALSE);
    if (bRobeCheck && bWithRobeCheck) {
        m_appearanceBusy |= 1;
        MoveRobeToInventory(pCreature);
        m_appearanceBusy &= ~1u;
    }
    pGame->m_objectRegistry.ReleaseShareFast(nProtagonistId);
}

// The robe goes from the armour slot into a free inventory slot of the
// protagonist; when that fails the protagonist drops it and the feedback
// says so.
void CGameAnimationTypeZorvanthelCharacter::MoveRobeToInventory(CGameSprite* pCreature)
{
    CItem* pArmour = pCreature->m_equipment.m_items[kZvRobeSlot];
    if (pArmour == nullptr || pArmour->m_resRef != CResourceName(kZvFactionRobe))
        return;
    CVtxGame* pGame = Game();
    const int16_t nFree = pGame->FindEmptyInventorySlot(0);
    bool bMoved = false;
    if (nFree >= 0) {
        CItem* pCursor = nullptr;
        DWORD dwReason = 0;
        if (pGame->SwapItemWithCharacter(0, kZvRobeSlot, pCursor, dwReason, 1, FALSE) && pCursor != nullptr) {
            bMoved = pGame->AddItemToCharacter(0, pCursor, nFree, dwReason, 1, FALSE) != FALSE;
            // Refused: back into the slot it came from.
            if (!bMoved && pCursor != nullptr && pCreature->m_equipment.m_items[kZvRobeSlot] == nullptr)
                pCreature->m_equipment.m_items[kZvRobeSlot] = pCursor;
        }
    }
    if (!bMoved) {
        pCreature->DropItemSlot(kZvRobeSlot);
        pCreature->ShowEventFeedback(kZvEventAppearance, 1, 0, 0, 0xFFFFFFFF);
    }
}

// ---------------------------------------------------------------------------
// The variant

CGameAnimationTypeCharacterVariant::CGameAnimationTypeCharacterVariant(uint16_t nAnimationId, const BYTE* pColors,
                                                                       uint16_t nFacing)
    : CGameAnimationTypeZorvanthelCharacter(static_cast<uint16_t>(nAnimationId + 0x91F4), pColors, nFacing)
{
    if (m_animationId == 0x503A) {
        m_ellipseRect = RECT{-32, -24, 32, 24};
        m_personalSpace = 5;
    }
}
