// The character sprite animation type: pre-composed body images by race,
// sex, class and armour level, a shadow under them and a helmet over them.
// Also the character tables the layered character shares: the sprite code
// and size codes of an id, the armour sound and the union of several
// layers' frames.
#include "animation/ObjAnimation.h"

#include "area/Vantorix.h"
#include "frame/Dravek.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <cstring>

namespace charactersprite {

// Shows a character as three images kept in step: a shadow, a body that already includes its
// armour, and a helmet. The animation id is decoded into name parts, from which the constructor
// and the Equip methods build resource names. SetSequence picks a cycle group in
// m_resourceSequence, and SetDirection turns it and the facing into a cycle number for the current
// images, passing the body's frame to the other layers. Each layer has a base, an east and a
// current pointer, and a null current helmet means that none is worn. The static helpers at the
// top need no object.
constexpr int32_t kCyclesPerSequence = 8;
constexpr int32_t kDirections = 16;
constexpr int16_t kFirstCode = 1;
constexpr int16_t kLastCode = 16;
// In a location byte the high four bits name the part and the low four bits the colour range, so
// 0x34 is range 4 of the helmet.
constexpr uint8_t kLocationBody = 0x00;
constexpr uint8_t kLocationWeapon = 0x10;
constexpr uint8_t kLocationShield = 0x20;
constexpr uint8_t kLocationHelmet = 0x30;
constexpr uint8_t kLocationLast = 0x3F;
constexpr DWORD kMirrorX = 4;
constexpr DWORD kPrepareFromScreen = 1;
// Armour sounds: "ARM_00 " with the level in the sixth place and a letter in
// the seventh, of seven letters the last of which stands for none.
constexpr char kArmorBase[] = "ARM_00 ";
// Places count from zero. Level '3' with letter 'b' turns the base into ARM_03b, and with no
// letter the name ends early as ARM_03.
constexpr int32_t kArmorLevelAt = 5;
constexpr int32_t kArmorLetterAt = 6;
constexpr int32_t kArmorLetters = 7;
// Seven characters and the closing zero, the exact size of kArmorBase, which MakeArmorSound copies
// whole into a buffer of this size.
constexpr int32_t kSoundNameBytes = 8;

bool SpriteMirrorOn()
{
    return g_bSpriteMirror.load() != 0;
}

// The letters of the sprite code by race (id & 0x000F) and class
// ((id & 0x0F00) >> 8).
constexpr char kRaceLetters[] = {'H', 'E', 'D', 'I'};
// Both letter tables are indexed straight from the id, so their order is part of the id's layout,
// and their lengths are the limits GetSpriteKind checks.
constexpr char kClassLetters[] = {'C', 'F', 'W', 'T'};

} // namespace charactersprite

// ---- Shared character tables ---------------------------------------------------------------

BOOL CGameAnimationTypeCharacterSprite::GetSpriteKind(uint16_t nAnimationId, CSpriteKind& kind)
{
    // The lowest hex digit is the race, the next the sex, where any value but 0 means female, and
    // the third the class. For 0x0110 that is race 0, female, class 1, which makes the code CHFF.
    const int32_t nRace = nAnimationId & 0x000F;
    const bool bFemale = (nAnimationId & 0x00F0) != 0;
    const int32_t nClass = (nAnimationId & 0x0F00) >> 8;
    // The list has no mage halfling.
    if (nRace >= int32_t(std::size(charactersprite::kRaceLetters)) ||
        nClass >= int32_t(std::size(charactersprite::kClassLetters)) || (nClass == 2 && nRace == 3)) {
        // A refused id returns before anything is written to kind, so the caller must not use it
        // after FALSE.
        OBJANIMATION_ASSERT(FALSE);
        return FALSE;
    }
    const char cRace = charactersprite::kRaceLetters[nRace];
    // Dwarves have one body for both sexes.
    const char cSex = bFemale && cRace != 'D' ? 'F' : 'M';
    const char szCode[] = {'C', cRace, cSex, charactersprite::kClassLetters[nClass], '\0'};
    kind.spriteCode = szCode;

    switch (cRace) {
    case 'H':
        // Only race H has a size that varies: women of every class but 1 take WPM, and the rest of
        // that race WPL.
        kind.firstSizeCode = bFemale && nClass != 1 ? "WPM" : "WPL";
        break;
    case 'E':
        kind.firstSizeCode = "WPM";
        break;
    default:
        kind.firstSizeCode = "WPS";
        break;
    }
    kind.secondSizeCode = cRace == 'I' ? "WPT" : kind.firstSizeCode;
    // Class 3 stops at armour level '2' and has no helmet layer. The level is a character because
    // it goes into resource names as it is.
    kind.highestArmor = nClass == 3 ? '2' : '4';
    kind.helmetEnabled = nClass == 3 ? FALSE : TRUE;
    kind.classValue = nRace <= 1 ? 5 : 4;
    // Null tells the constructor to keep the fall sound already set.
    kind.fallSound = nRace <= 1 ? nullptr : "FAL_01B";
    return TRUE;
}

char* CGameAnimationTypeCharacterSprite::MakeArmorSound(char cArmorLevel)
{
    // A new array on each call, handed to the caller; nothing here keeps a pointer to it.
    char* pName = new char[charactersprite::kSoundNameBytes];
    std::memcpy(pName, charactersprite::kArmorBase, sizeof(charactersprite::kArmorBase));
    pName[charactersprite::kArmorLevelAt] = cArmorLevel;
    // Draws 0 to 5 become the letters a to f; 6 writes a zero byte in the letter's place and so
    // cuts the name short.
    const int32_t nLetter = GetRandomInRange(charactersprite::kArmorLetters, 0);
    pName[charactersprite::kArmorLetterAt] =
        nLetter == charactersprite::kArmorLetters - 1 ? '\0' : static_cast<char>('a' + nLetter);
    return pName;
}

void CGameAnimationTypeCharacterSprite::UniteFrames(CCellImage* const* ppImages, int32_t nImages, RECT& rFrame,
                                                    POINT& ptCentre)
{
    // Room for eight layers; further entries are ignored by the clamp below.
    SIZE sizes[8] = {};
    POINT centres[8] = {};
    nImages = std::min<int32_t>(nImages, int32_t(std::size(sizes)));
    ptCentre = POINT{0, 0};
    for (int32_t i = 0; i < nImages; ++i) {
        // A null entry is a layer that is not drawn. It keeps its place in the arrays, so sizes
        // and centres still match the images by index.
        if (ppImages[i] == nullptr)
            continue;
        ppImages[i]->GetFrameSize(sizes[i], FALSE);
        ppImages[i]->GetFrameCenter(centres[i], FALSE);
        // The first image sets the starting centre, so a negative centre there is not lifted to
        // zero by the maximum.
        ptCentre.x = i == 0 ? centres[i].x : std::max(ptCentre.x, centres[i].x);
        ptCentre.y = i == 0 ? centres[i].y : std::max(ptCentre.y, centres[i].y);
    }
    rFrame = RECT{0, 0, 0, 0};
    for (int32_t i = 0; i < nImages; ++i) {
        if (ppImages[i] == nullptr)
            continue;
        // Needs a second pass, because the shared centre is final only after all images are read.
        // Example: 30x50 with centre (15,45) and 40x20 with centre (10,10) share (15,45). They
        // reach 30x50 and 45x55, so the frame is 45x55.
        rFrame.right = std::max<LONG>(rFrame.right, ptCentre.x + sizes[i].cx - centres[i].x);
        rFrame.bottom = std::max<LONG>(rFrame.bottom, ptCentre.y + sizes[i].cy - centres[i].y);
    }
}

// ---- Construction --------------------------------------------------------------------------

CGameAnimationTypeCharacterSprite::CGameAnimationTypeCharacterSprite(uint16_t nAnimationId, const uint8_t* pColors,
                                                                     uint16_t nFacing)
{
    m_animationId = nAnimationId;
    m_helmetEnabled = 1;
    m_shadowStem = "CSHD";
    m_baseMoveScale = m_currentMoveScale = 6.0;
    m_helmetShown = 1;
    m_hasColorRanges = 1;
    // Must be set before the body's name is built below. Level '1' is also the one for which
    // GetSequenceSound has no sound.
    m_armorLevel = '1';

    CSpriteKind kind;
    // When the id is refused, the values set above stand and the name parts are left as they were.
    if (GetSpriteKind(nAnimationId, kind)) {
        m_bodyStem = kind.spriteCode;
        m_firstSizeCode = kind.firstSizeCode;
        m_secondSizeCode = kind.secondSizeCode;
        m_highestArmorLevel = kind.highestArmor;
        m_helmetEnabled = kind.helmetEnabled;
        m_attributeC = kind.classValue;
        if (kind.fallSound != nullptr)
            m_fallSound = kind.fallSound;
    }
    CSheetFamily::SetFamilyDirectionOffsets(*this);

    const bool bMirror = charactersprite::SpriteMirrorOn();
    // For CHMF at level '1' this is CHMF1G1, with CHMF1G1E for the east directions.
    const CString sBody = m_bodyStem + CString(m_armorLevel) + "G1";
    m_bodyImage.SetResource(CResourceName(sBody));
    if (!bMirror)
        m_bodyEastImage.SetResource(CResourceName(sBody + "E"));
    m_shadowImage.SetResource(CResourceName(m_shadowStem + "G1"));
    // The shadow's second image is loaded under either setting, only from a different resource.
    // That is why SetDirection can use it without asking about Sprite Mirror.
    m_shadowEastImage.SetResource(CResourceName(m_shadowStem + (bMirror ? "G1X" : "G1E")));

    m_baseBody = &m_bodyImage;
    if (pColors != nullptr)
        if (CBitmapImage* pGradient = CSheetFamily::GradientImage())
            for (int32_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
                m_bodyPalette.SetRangeFromBitmap(r, pColors[r], *pGradient);
    ForEachBodyImage([this](CCellImage& image) { image.SetPalette(m_bodyPalette); });
    m_eastBody = &m_bodyEastImage;
    // SetDirection gives up when the current body is null and uses the shadow pointers without a
    // test, so all of these are set before it is called at the end.
    m_currentBody = m_baseBody;

    // The helmet images get their palette before any helmet is worn; EquipHelmet only changes the
    // colours in it.
    ForEachHelmetImage([this](CCellImage& image) { image.SetPalette(m_helmetPalette); });

    m_baseShadow = &m_shadowImage;
    m_eastShadow = &m_shadowEastImage;
    m_currentShadow = m_baseShadow;

    // Cycle group 2 is the one SetSequence uses for code 7. Both this and the last stored
    // direction must be set before SetDirection, which works out the image and cycle from them.
    m_resourceSequence = 2;
    m_lastStoredDirection = 9;
    SetDirection(static_cast<int16_t>(nFacing));
}

template <class TVisit>
void CGameAnimationTypeCharacterSprite::ForEachBodyImage(TVisit&& visit)
{
    // The east image is left out while Sprite Mirror is on, because the base image then serves
    // every direction.
    visit(m_bodyImage);
    if (!charactersprite::SpriteMirrorOn())
        visit(m_bodyEastImage);
}

template <class TVisit>
void CGameAnimationTypeCharacterSprite::ForEachHelmetImage(TVisit&& visit)
{
    visit(m_helmetImage);
    if (!charactersprite::SpriteMirrorOn())
        visit(m_helmetEastImage);
}

// ---- Facing and frames ---------------------------------------------------------------------

// With Sprite Mirror on the east directions show the west pair across the
// axis between directions 8 and 9, drawn mirrored.
int32_t CGameAnimationTypeCharacterSprite::BodyCycle() const
{
    // Two neighbouring directions share one cycle, so directions 0 to 15 give pairs 0 to 7.
    int32_t nPair = m_direction / 2;
    // Reflecting d to 17 - d takes 10 and 11 to pair 3, 12 and 13 to pair 2, and 14 and 15 to pair
    // 1.
    if (charactersprite::SpriteMirrorOn() && m_direction > m_lastStoredDirection)
        nPair = ((17 - m_direction) % charactersprite::kDirections + charactersprite::kDirections) %
                charactersprite::kDirections / 2;
    // In cycle group 2, direction 12 gives 2 * 8 + 6 = 22, or 2 * 8 + 2 = 18 when it is reflected.
    return m_resourceSequence * charactersprite::kCyclesPerSequence + nPair;
}

void CGameAnimationTypeCharacterSprite::SetDirection(int16_t nDirection)
{
    OBJANIMATION_ASSERT(m_currentBody != nullptr && m_baseBody != nullptr);
    if (m_currentBody == nullptr || m_baseBody == nullptr)
        return;
    // Read before the current image changes, so that a turn in mid-sequence carries on at the same
    // frame in every layer.
    const int16_t nFrame = m_currentBody->GetFrame();
    // Stored before the cycles are chosen, because BodyCycle and FaceHelmet read the member and
    // not the argument.
    m_direction = nDirection;
    const bool bEast = nDirection > m_lastStoredDirection;

    m_currentBody = !charactersprite::SpriteMirrorOn() && bEast ? m_eastBody : m_baseBody;
    m_currentBody->SetSequence(static_cast<uint16_t>(BodyCycle()));
    m_currentBody->SetFrame(nFrame);

    // The shadow's second image holds the east pairs whatever the setting.
    m_currentShadow = bEast ? m_eastShadow : m_baseShadow;
    // Unlike the body, the shadow's pair is never reflected: direction 12 in group 2 is cycle 22
    // under both settings.
    m_currentShadow->SetSequence(
        static_cast<uint16_t>(m_resourceSequence * charactersprite::kCyclesPerSequence + nDirection / 2));
    m_currentShadow->SetFrame(nFrame);

    FaceHelmet(nFrame);
}

void CGameAnimationTypeCharacterSprite::FaceHelmet(int16_t nFrame)
{
    // Null means that no helmet is worn, and turning must not put one on.
    if (m_currentHelmet == nullptr)
        return;
    const bool bEast = !charactersprite::SpriteMirrorOn() && m_direction > m_lastStoredDirection;
    m_currentHelmet = bEast ? m_eastHelmet : m_baseHelmet;
    // The helmet images are laid out in the same cycles as the body, so the body's cycle number
    // serves for both.
    m_currentHelmet->SetSequence(static_cast<uint16_t>(BodyCycle()));
    m_currentHelmet->SetFrame(nFrame);
}

BOOL CGameAnimationTypeCharacterSprite::IsMirrored()
{
    return charactersprite::SpriteMirrorOn() && m_direction > m_lastStoredDirection;
}

BOOL CGameAnimationTypeCharacterSprite::IsSequenceStart()
{
    OBJANIMATION_ASSERT(m_currentBody != nullptr);
    // The body alone decides where a sequence starts and ends; the shadow and helmet are taken to
    // be in step.
    return m_currentBody != nullptr && m_currentBody->GetFrame() == 0;
}

BOOL CGameAnimationTypeCharacterSprite::IsSequenceEnd()
{
    OBJANIMATION_ASSERT(m_currentBody != nullptr);
    return m_currentBody != nullptr && m_currentBody->IsLastFrame(FALSE);
}

void CGameAnimationTypeCharacterSprite::NextFrame()
{
    OBJANIMATION_ASSERT(m_currentBody != nullptr);
    if (m_currentBody == nullptr)
        return;
    // Each layer advances by itself. They are set to a common frame again by the next SetDirection
    // or SetSequence. The helmet steps even while it is hidden, so it is in time when it shows
    // again.
    m_currentBody->NextFrame();
    m_currentShadow->NextFrame();
    if (m_currentHelmet != nullptr)
        m_currentHelmet->NextFrame();
}

void CGameAnimationTypeCharacterSprite::PrevFrame()
{
    OBJANIMATION_ASSERT(m_currentBody != nullptr);
    if (m_currentBody == nullptr)
        return;
    m_currentBody->PrevFrame();
    m_currentShadow->PrevFrame();
    if (m_currentHelmet != nullptr)
        m_currentHelmet->PrevFrame();
}

// Every sequence but walking faces one of the eight even directions.
int16_t CGameAnimationTypeCharacterSprite::SetSequence(int16_t nCode, int32_t /*nObjectId*/)
{
    OBJANIMATION_ASSERT(nCode >= charactersprite::kFirstCode && nCode <= charactersprite::kLastCode);
    if (nCode < charactersprite::kFirstCode || nCode > charactersprite::kLastCode)
        return nCode;
    // Clearing the lowest bit turns 13 into 12. Only code 11 keeps an odd direction.
    const int16_t nDirection = nCode == 11 ? m_direction : static_cast<int16_t>(m_direction & ~1);
    // Codes 1, 6 and 10 clear this again below, so a hidden helmet returns with the next other
    // code.
    m_helmetShown = 1;
    int16_t nInEffect = nCode;
    switch (nCode) {
    case 1:
    case 6:
        m_resourceSequence = 6;
        m_helmetShown = 0;
        break;
    case 4:
        m_resourceSequence = 5;
        break;
    case 5:
        m_resourceSequence = 4;
        break;
    case 7:
        m_resourceSequence = 2;
        break;
    case 10:
        m_resourceSequence = 7;
        m_helmetShown = 0;
        break;
    case 11:
        m_resourceSequence = 0;
        break;
    // Codes 2, 3, 9 and 12 to 16 also end here. The method returns 8 for them, so the caller
    // learns which sequence is really playing.
    default: // 8, and the sequences without a cycle of their own
        m_resourceSequence = 1;
        nInEffect = 8;
        break;
    }
    if (nCode != 11) {
        m_baseBody = &m_bodyImage;
        m_eastBody = &m_bodyEastImage;
        m_baseShadow = &m_shadowImage;
        m_eastShadow = &m_shadowEastImage;
        if (IsHelmetDrawn()) {
            m_baseHelmet = &m_helmetImage;
            m_eastHelmet = &m_helmetEastImage;
        }
    }
    // Must follow the switch, since the cycle number is built from m_resourceSequence. It carries
    // over the old frame number, which the lines below replace.
    SetDirection(nDirection);

    // The frame count is read after the turn, when the image already stands on its new cycle.
    // Codes that fell back to 8 get a random start too, as the code in effect is tested.
    const int16_t nStart = nInEffect == 7 || nInEffect == 8
                               ? static_cast<int16_t>(GetRandomInRange(m_currentBody->GetFrameCount(), 0))
                               : int16_t(0);
    // All layers must get the same number; a separate random draw for each would put them out of
    // step.
    m_currentBody->SetFrame(nStart);
    m_currentShadow->SetFrame(nStart);
    if (IsHelmetDrawn())
        m_currentHelmet->SetFrame(nStart);
    // Codes 1 and 6 share one cycle group, but only code 1 takes this single step back from frame
    // 0, in all layers at once.
    if (nInEffect == 1)
        PrevFrame();
    return nInEffect;
}

// ---- Equipment -----------------------------------------------------------------------------

void CGameAnimationTypeCharacterSprite::EquipArmor(char cCode, const uint8_t* pColors)
{
    OBJANIMATION_ASSERT(cCode >= '1' && pColors != nullptr);
    // Levels compare as characters, so with a highest level of '2' a request for '3' is ignored
    // and the armour, colours and effects stay as they were.
    if (cCode < '1' || pColors == nullptr || cCode > m_highestArmorLevel)
        return;
    // These are the same three ranges that get new colours below; effects on the other ranges
    // carry on.
    ResetColorEffect(5);
    ResetColorEffect(4);
    ResetColorEffect(0);
    m_armorLevel = cCode;
    const CString sBody = m_bodyStem + CString(m_armorLevel) + "G1";
    // The image objects stay the same and only their resource changes, so the body pointers,
    // facing and frame need no new set-up.
    m_bodyImage.SetResource(CResourceName(sBody));
    if (!charactersprite::SpriteMirrorOn())
        m_bodyEastImage.SetResource(CResourceName(sBody + "E"));
    // Only ranges 4, 5 and 0 are taken from the armour. The other ranges keep the colours given at
    // construction or by SetColorRange.
    if (CBitmapImage* pGradient = CSheetFamily::GradientImage())
        for (int32_t r : {4, 5, 0})
            m_bodyPalette.SetRangeFromBitmap(r, pColors[r], *pGradient);
}

void CGameAnimationTypeCharacterSprite::EquipHelmet(const CString& sCode, const uint8_t* pColors)
{
    // Kinds without a helmet layer leave here, before the code is stored, so their helmet pointers
    // are never set by this method.
    if (m_helmetEnabled == 0)
        return;
    // Clears effects of the former helmet, and also runs when the helmet is only being taken off.
    ResetColorEffect(charactersprite::kLocationHelmet | 5);
    ResetColorEffect(charactersprite::kLocationHelmet | 4);
    ResetColorEffect(charactersprite::kLocationHelmet | 0);
    m_helmetCode = sCode;
    const bool bMirror = charactersprite::SpriteMirrorOn();
    if (sCode.IsEmpty()) {
        // The pointers are cleared before the resources are released, so that no layer still
        // refers to an image without one.
        m_currentHelmet = m_baseHelmet = m_eastHelmet = nullptr;
        m_helmetImage.m_resource.Release();
        if (!bMirror)
            m_helmetEastImage.m_resource.Release();
        return;
    }
    OBJANIMATION_ASSERT(pColors != nullptr);
    if (pColors == nullptr)
        return;
    m_baseHelmet = &m_helmetImage;
    m_eastHelmet = &m_helmetEastImage;
    // A code of H1 with size WPM would give WPMH1G1, and WPMH1G1E for the east.
    const CString sName = m_secondSizeCode + sCode + "G1";
    m_helmetImage.SetResource(CResourceName(sName));
    if (!bMirror)
        m_helmetEastImage.SetResource(CResourceName(sName + "E"));
    if (CBitmapImage* pGradient = CSheetFamily::GradientImage())
        for (int32_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
            m_helmetPalette.SetRangeFromBitmap(r, pColors[r], *pGradient);
    // FaceHelmet does nothing on a null pointer, so the base image is set first. The call then
    // moves to the east image if needed and takes over the body's cycle and frame.
    m_currentHelmet = m_baseHelmet;
    FaceHelmet(m_currentBody != nullptr ? m_currentBody->GetFrame() : int16_t(0));
}

CColorPalette* CGameAnimationTypeCharacterSprite::GetColorRangePalette(uint8_t nLocation)
{
    // Compares the whole byte, so the caller must pass a bare part value. A location with a colour
    // range in it, such as 0x05, falls to the default and yields null.
    switch (nLocation) {
    case charactersprite::kLocationBody:
        OBJANIMATION_ASSERT(m_currentBody != nullptr);
        return &m_bodyPalette;
    case charactersprite::kLocationWeapon:
    case charactersprite::kLocationShield:
        return nullptr;
    case charactersprite::kLocationHelmet:
        return m_helmetEnabled != 0 && m_currentHelmet != nullptr ? &m_helmetPalette : nullptr;
    default:
        OBJANIMATION_ASSERT(FALSE);
        return nullptr;
    }
}

void CGameAnimationTypeCharacterSprite::GetPartResourceName(CString& sName, uint8_t nLocation)
{
    // Emptied first, so a part this type does not draw, or a helmet not worn, gives an empty name.
    sName.Empty();
    switch (nLocation) {
    case charactersprite::kLocationBody:
        OBJANIMATION_ASSERT(m_currentBody != nullptr);
        // The name without the sheet suffix, such as CHMF1 for the resource CHMF1G1.
        sName = m_bodyStem + CString(m_armorLevel);
        break;
    case charactersprite::kLocationWeapon:
    case charactersprite::kLocationShield:
        break;
    case charactersprite::kLocationHelmet:
        // Named by the first size code, though its files use the second.
        if (m_helmetEnabled != 0 && m_currentHelmet != nullptr)
            sName = m_firstSizeCode + m_helmetCode;
        break;
    default:
        OBJANIMATION_ASSERT(FALSE);
        break;
    }
}

// ---- Sounds --------------------------------------------------------------------------------

char* CGameAnimationTypeCharacterSprite::GetSequenceSound()
{
    // Level '1' returns the shared empty name, while higher levels return a newly allocated one.
    return m_armorLevel == '1' ? s_emptySoundName : MakeArmorSound(m_armorLevel);
}

char* CGameAnimationTypeCharacterSprite::GetWalkingSound(int16_t nTerrainKind)
{
    return MakeTerrainWalkingSound(nTerrainKind);
}

// ---- Drawing -------------------------------------------------------------------------------

void CGameAnimationTypeCharacterSprite::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t /*nHeight*/)
{
    OBJANIMATION_ASSERT(m_currentBody != nullptr);
    // The body comes first because UniteFrames starts the common centre from entry 0. A null
    // helmet entry is skipped there, so a hidden helmet does not enlarge the frame.
    CCellImage* const images[] = {m_currentBody, m_currentShadow, IsHelmetDrawn() ? m_currentHelmet : nullptr};
    UniteFrames(images, int32_t(std::size(images)), rFrame, ptCentre);
    m_frameSize = SIZE{rFrame.right, rFrame.bottom};
    m_frameCentre = ptCentre;
}

void CGameAnimationTypeCharacterSprite::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition,
                                                           const POINT& ptCentre, int32_t nVerticalOffset,
                                                           int32_t nWidth, int32_t nHeight)
{
    CSheetFamily::CalculateFrameRect(rFrame, ptPosition, ptCentre, nVerticalOffset, nWidth, nHeight, IsMirrored());
}

// The shadow first, then the body and the helmet; the caller's tint stays in
// the images after the draw.
void CGameAnimationTypeCharacterSprite::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                               const RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                               DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                                               uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset,
                                               uint8_t nTranslucent)
{
    OBJANIMATION_ASSERT(pViewport != nullptr);
    OBJANIMATION_ASSERT(pTarget != nullptr);
    OBJANIMATION_ASSERT(m_currentBody != nullptr);
    if (pViewport == nullptr || pTarget == nullptr || m_currentBody == nullptr)
        return;
    // The drawing position includes the vertical offset, while DrawPolygon below gets the plain
    // position and the offset apart.
    const POINT ptDraw = {ptPosition.x, ptPosition.y + nVerticalOffset};
    const DWORD dwMirror = IsMirrored() ? charactersprite::kMirrorX : 0;
    pViewport->DrawCell(rFrame, dwMirror | charactersprite::kPrepareFromScreen, nSurface, ptDraw, ptCentre);
    // The buffer has to be locked before any cell is rendered into it. A failed lock ends the draw
    // before the tints are changed, and there is nothing to unlock.
    if (!pViewport->LockBackBuffer(rFrame))
        return;

    // Decided once, so that the tint and the draw agree on whether there is a helmet.
    CCellImage* const pHelmet = IsHelmetDrawn() ? m_currentHelmet : nullptr;
    for (CCellImage* pImage : {m_currentBody, m_currentShadow, pHelmet})
        if (pImage != nullptr)
            pImage->m_imageState.SetTintColor(rgbTint);

    // An image whose resource does not exist draws nothing.
    auto draw = [&](CCellImage* pImage, DWORD dwCellFlags, int32_t nLevel) {
        if (pImage != nullptr && pImage->GetResourceObject() != nullptr)
            pViewport->RenderIntoBackBuffer(pImage, ptCentre.x, ptCentre.y, dwCellFlags, nLevel);
    };
    // The shadow has its own translucency flag and level 0 on every draw; nTranslucent affects
    // only the body and the helmet.
    draw(m_currentShadow, dwFlags | CellFlagTranslucentShadow, 0);
    const DWORD dwLayerFlags = nTranslucent != 0 ? dwFlags | CellFlagTranslucent : dwFlags;
    draw(m_currentBody, dwLayerFlags, nTranslucent);
    draw(pHelmet, dwLayerFlags, nTranslucent);

    // The screen rectangle moves against the offset: with an offset of -20 a top of 100 becomes
    // 120. This matches the polygon's position, which is passed without the offset.
    const RECT rRaised = {rScreen.left, rScreen.top - nVerticalOffset, rScreen.right,
                          rScreen.bottom - nVerticalOffset};
    pViewport->DrawPolygon(ptPosition.x, ptPosition.y, nVerticalOffset, ptCentre, rRaised, nPolygon, dwMirror);
    // The frame rectangle and centre point go to the unlock only for an outline; otherwise it gets
    // null and a zero point. Either branch ends the lock taken above.
    if (bOutline)
        pViewport->UnlockBackBuffer(&rFrame, POINT{ptDraw.x + ptCentre.x, ptDraw.y + ptCentre.y});
    else
        pViewport->UnlockBackBuffer(nullptr, POINT{0, 0});
    // The layers were rendered without the mirror flag, and the finished surface is mirrored as a
    // whole here. It has to come after the unlock.
    pViewport->DrawSurface(nSurface, rFrame, ptDraw.x, ptDraw.y, ptCentre.x, ptCentre.y, dwMirror);
}

// ---- Colours -------------------------------------------------------------------------------
// Locations 0x00 to 0x0F reach the body, 0x30 to 0x3F the helmet (while the
// kind shows one) and 0x10 to 0x2F nothing; the shadow takes no colours.

void CGameAnimationTypeCharacterSprite::ResetColorEffect(uint8_t nLocation)
{
    OBJANIMATION_ASSERT(m_currentBody != nullptr);
    OBJANIMATION_ASSERT(nLocation <= charactersprite::kLocationLast);
    const int32_t nRange = nLocation & 0x0F;
    const uint8_t nPart = nLocation & 0xF0;
    // The helmet branch asks only whether the kind has a helmet layer, not whether one is worn, so
    // EquipHelmet can clear old effects before it sets the pointers.
    if (nPart == charactersprite::kLocationBody)
        ForEachBodyImage([nRange](CCellImage& image) { CSheetFamily::ResetImageColorEffect(image, TRUE, nRange); });
    else if (nPart == charactersprite::kLocationHelmet && m_helmetEnabled != 0)
        ForEachHelmetImage([nRange](CCellImage& image) { CSheetFamily::ResetImageColorEffect(image, TRUE, nRange); });
}

void CGameAnimationTypeCharacterSprite::ResetColorEffects()
{
    OBJANIMATION_ASSERT(m_currentBody != nullptr);
    for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
        ResetColorEffect(r);
    if (m_helmetEnabled != 0)
        for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
            ResetColorEffect(charactersprite::kLocationHelmet | r);
}

void CGameAnimationTypeCharacterSprite::SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor,
                                                       uint8_t nPeriod)
{
    OBJANIMATION_ASSERT(m_currentBody != nullptr);
    OBJANIMATION_ASSERT(nLocation <= charactersprite::kLocationLast);
    const int32_t nRange = nLocation & 0x0F;
    const uint8_t nPart = nLocation & 0xF0;
    // One visitor serves both parts, so the body and the helmet get an effect with the same kind,
    // colour and period.
    auto set = [&](CCellImage& image) {
        CSheetFamily::SetImageColorEffect(image, TRUE, nRange, nKind, dwColor, nPeriod);
    };
    // Base and east images are both changed, so the effect stays when the character turns. A
    // helmet must be worn here, unlike in ResetColorEffect.
    if (nPart == charactersprite::kLocationBody)
        ForEachBodyImage(set);
    else if (nPart == charactersprite::kLocationHelmet && m_helmetEnabled != 0 && m_currentHelmet != nullptr)
        ForEachHelmetImage(set);
}

void CGameAnimationTypeCharacterSprite::SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod)
{
    OBJANIMATION_ASSERT(m_currentBody != nullptr);
    for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
        SetColorEffect(nKind, r, dwColor, nPeriod);
    // Skips the helmet's ranges when none is worn; a helmet put on later does not take up this
    // effect.
    if (m_currentHelmet != nullptr)
        for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
            SetColorEffect(nKind, charactersprite::kLocationHelmet | r, dwColor, nPeriod);
}

void CGameAnimationTypeCharacterSprite::SetColorRange(uint8_t nLocation, uint8_t nValue)
{
    OBJANIMATION_ASSERT(nLocation <= charactersprite::kLocationLast);
    const uint8_t nPart = nLocation & 0xF0;
    // Stays null for the weapon and shield parts and for a helmet not worn, and then nothing is
    // changed.
    CColorPalette* pPalette = nullptr;
    if (nPart == charactersprite::kLocationBody) {
        OBJANIMATION_ASSERT(m_currentBody != nullptr);
        pPalette = &m_bodyPalette;
    } else if (nPart == charactersprite::kLocationHelmet && m_helmetEnabled != 0 && m_currentHelmet != nullptr) {
        pPalette = &m_helmetPalette;
    }
    if (pPalette != nullptr)
        if (CBitmapImage* pGradient = CSheetFamily::GradientImage())
            pPalette->SetRangeFromBitmap(nLocation & 0x0F, nValue, *pGradient);
}

void CGameAnimationTypeCharacterSprite::SetColorRangeAll(uint8_t nValue)
{
    OBJANIMATION_ASSERT(m_currentBody != nullptr);
    for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
        SetColorRange(r, nValue);
    // The body's ranges are set in any case and the helmet's only while one is worn. EquipHelmet
    // later fills the helmet palette from its own colours, which replaces this value.
    if (m_currentHelmet != nullptr)
        for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
            SetColorRange(charactersprite::kLocationHelmet | r, nValue);
}
