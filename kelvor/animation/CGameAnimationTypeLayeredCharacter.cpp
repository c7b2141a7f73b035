// The layered character animation type: construction from the animation id,
// facing, sequences, frame steps and footstep sounds. Equipment and the
// names of the layers' files are in CGameAnimationTypeLayeredCharacterEquip,
// drawing and colours in CGameAnimationTypeLayeredCharacterRender.
#include "animation/ObjAnimation.h"

#include "frame/Dravek.h"

namespace layeredcharacter {

// A block holds one cycle for each even direction, so the place within it is the direction divided
// by 2.
constexpr int32_t kCyclesPerGroup = 8;
constexpr int16_t kFirstCode = 1;
constexpr int16_t kLastCode = 16;
// This is compared with the id masked by 0x0F00: 0x6403 gives 0x400 and so belongs to this class.
constexpr uint16_t kClassUnique = 0x400;
constexpr int32_t kUniqueKindCount = 6;
// The one id whose footsteps are its own, whatever the terrain.
constexpr uint16_t kOwnFootstepsId = 0x6403;
constexpr int32_t kOwnFootstepVariants = 5;

// The setting is read anew on each call, so a change shows in the images and cycles from the next
// SetDirection on.
bool SpriteMirrorOn()
{
    return g_bSpriteMirror.load() != 0;
}

// The fixed kinds of class 0x400, by the race nibble.
struct UniqueKind {
    const char* bodyStem;
    // A fixed kind has one size code, which ApplyUniqueKind copies to both the first and the
    // second.
    const char* sizeCode;
    const char* shadowStem;
    int32_t usesColorRanges;
    int32_t helmetAllowed;
    uint8_t fixedFacing;
    int32_t attributeA; // -1: the root's
    int32_t attributeB; // -1: the root's
    uint8_t darkLight;
    uint8_t backList;
    // This ends up in m_attributeC and replaces the value that the constructor chose from the low
    // digit of the id.
    int32_t classValue;
};
constexpr UniqueKind kUniqueKinds[kUniqueKindCount] = {
    {CGameAnimationTypeLayeredCharacter::UNIQUE_STEM_FIRST, "WPM", "CSHD", 1, 1, 0, -1, -1, 1, 1, 5},
    {CGameAnimationTypeLayeredCharacter::UNIQUE_STEM_SECOND, "WPL", "CSHD", 0, 0, 1, -1, -1, 1, 1, 4},
    {"CMNK", "WPM", "CSHD", 1, 0, 0, -1, -1, 1, 1, 5},
    {"MSKL", "WPM", "CSHD", 1, 1, 0, 37, 255, 0, 1, 5},
    {CGameAnimationTypeLayeredCharacter::UNIQUE_STEM_THIRD, "WPL", "SSHD", 0, 0, 0, -1, 255, 1, 0, 5},
    {"MDGU", "WPL", "CSHD", 1, 1, 0, 34, 255, 0, 1, 5},
};

} // namespace layeredcharacter

// ---- Construction --------------------------------------------------------------------------

CGameAnimationTypeLayeredCharacter::CGameAnimationTypeLayeredCharacter(uint16_t nAnimationId,
                                                                       const uint8_t* pColors, uint16_t nFacing)
{
    m_animationId = nAnimationId;
    // These are defaults that ApplyKind may replace, so they have to be written before it runs.
    // The ordinary kinds keep the shadow stem and the colour ranges given here.
    m_usesColorRanges = 1;
    m_shadowStem = "CSHD";
    m_baseMoveScale = m_currentMoveScale = 6.0;
    m_weaponShieldVisible = m_helmetVisible = m_helmetAllowed = 1;
    m_weaponOrderSwapped = 0;
    m_armorLevel = '1';
    m_darkLight = 1;
    m_fixedFacing = 0;
    m_backList = 1;

    m_attributeC = 5;
    // For 0x6403 the low digit is 3, so m_attributeC becomes 4 and the fall sound changes.
    // ApplyKind then raises m_attributeC to 5 from the table, but the fall sound stays.
    if ((nAnimationId & 0x000F) > 1) {
        m_attributeC = 4;
        m_fallSound = "FAL_01B";
    }
    if (!ApplyKind())
        OBJANIMATION_ASSERT(FALSE);
    CSheetFamily::SetFamilyDirectionOffsets(*this);

    // The index in this list is the group number passed to LoadPair, so the order must match the
    // GROUP_ constants and there must be a name for each of the GROUPS.
    static const char* const kBodyFiles[] = {"G1", "W2", "CA", "A1", "A3", "A5"};
    for (int32_t g = 0; g < CLayeredCharacterLayer::GROUPS; ++g) {
        LoadPair(CLayerKind::Body, g, CString(), kBodyFiles[g]);
        LoadPair(CLayerKind::Shadow, g, CString(), kBodyFiles[g]);
    }

    m_body.m_plain = &m_body.Plain(GROUP_G1);
    if (m_usesColorRanges != 0) {
        // Without colours the palette is not filled here, but it is still handed to the body's
        // images below.
        if (pColors != nullptr)
            FillPalette(m_body.m_palette, pColors);
        ForEachLayerImage(m_body, [this](CCellImage& image) { image.SetPalette(m_body.m_palette); });
    }
    m_body.m_east = &m_body.East(GROUP_G1);
    m_body.m_current = m_body.m_plain;

    m_attackStyle = STYLE_ONE_HANDED;
    for (CLayeredCharacterLayer* pLayer : {&m_weapon, &m_shield, &m_helmet}) {
        ForEachLayerImage(*pLayer, [pLayer](CCellImage& image) { image.SetPalette(pLayer->m_palette); });
        // A null current image is the sign that a layer is not worn. The facing, frame and
        // sequence methods all test for it before they touch the weapon, shield or helmet.
        pLayer->m_current = pLayer->m_plain = pLayer->m_east = nullptr;
    }

    m_shadow.SelectGroup(GROUP_G1);
    m_shadow.m_current = m_shadow.m_plain;

    // Group G1 with block 2 is what sequence 7 selects, so a new character starts out in that
    // sequence. The block and the last stored direction must be set before SetDirection, which
    // reads both.
    m_frameGroup = 2;
    m_lastStoredDirection = 9;
    SetDirection(static_cast<int16_t>(nFacing));
}

BOOL CGameAnimationTypeLayeredCharacter::ApplyKind()
{
    // For 0x6403 the class matches and the low digit 3 picks the fourth row of the table. Other
    // classes take their stem, size codes and armour limit from GetSpriteKind, and nothing is
    // written if that fails.
    if ((m_animationId & 0x0F00) == layeredcharacter::kClassUnique)
        return ApplyUniqueKind(m_animationId & 0x000F);
    CGameAnimationTypeCharacterSprite::CSpriteKind kind;
    if (!CGameAnimationTypeCharacterSprite::GetSpriteKind(m_animationId, kind))
        return FALSE;
    m_bodyStem = kind.spriteCode;
    m_firstSizeCode = kind.firstSizeCode;
    m_secondSizeCode = kind.secondSizeCode;
    m_highestArmorLevel = kind.highestArmor;
    m_helmetAllowed = kind.helmetEnabled;
    return TRUE;
}

BOOL CGameAnimationTypeLayeredCharacter::ApplyUniqueKind(int32_t nIndex)
{
    // The index is the low digit of the id and can reach 15, while the table has six rows, so 6 to
    // 15 are refused before the table is read.
    if (nIndex >= layeredcharacter::kUniqueKindCount)
        return FALSE;
    const layeredcharacter::UniqueKind& kind = layeredcharacter::kUniqueKinds[nIndex];
    m_highestArmorLevel = '1';
    m_bodyStem = kind.bodyStem;
    m_firstSizeCode = m_secondSizeCode = kind.sizeCode;
    m_shadowStem = kind.shadowStem;
    m_usesColorRanges = kind.usesColorRanges;
    m_helmetAllowed = kind.helmetAllowed;
    m_fixedFacing = kind.fixedFacing;
    // A value of -1 leaves the attribute as it was. The test must come before the cast, which
    // would turn -1 into 255.
    if (kind.attributeA >= 0)
        m_attributeA = static_cast<uint8_t>(kind.attributeA);
    if (kind.attributeB >= 0)
        m_attributeB = static_cast<uint8_t>(kind.attributeB);
    m_darkLight = kind.darkLight;
    m_backList = kind.backList;
    m_attributeC = kind.classValue;
    return TRUE;
}

// ---- Facing --------------------------------------------------------------------------------

BOOL CGameAnimationTypeLayeredCharacter::IsStandingOrWalking() const
{
    // Block 0 of G1 holds the even directions and W2 the odd ones. SetDirection moves between the
    // two files as the character turns, so either one must count as the same sequence here.
    return (m_body.IsAtGroup(GROUP_G1) && m_frameGroup == 0) || m_body.IsAtGroup(GROUP_W2);
}

// With Sprite Mirror on the east directions show a west index drawn
// mirrored; the standing and walking files are mirrored across another axis
// than the others.
int32_t CGameAnimationTypeLayeredCharacter::BodyCycle() const
{
    // Direction 11 with Sprite Mirror on gives (16 - 11) / 2 = 2 for standing and walking, but (17
    // - 11) / 2 = 3 elsewhere. Even directions agree on both axes: 12 gives 2 either way. With
    // block 2 that is cycle 8 * 2 + 2 = 18. With Sprite Mirror off the index is simply half the
    // direction.
    int32_t nIndex = m_direction / 2;
    if (layeredcharacter::SpriteMirrorOn() && m_direction > m_lastStoredDirection)
        nIndex = ((IsStandingOrWalking() ? 16 : 17) - m_direction) / 2;
    return layeredcharacter::kCyclesPerGroup * m_frameGroup + nIndex;
}

void CGameAnimationTypeLayeredCharacter::SetDirection(int16_t nDirection)
{
    OBJANIMATION_ASSERT(m_body.m_current != nullptr && m_body.m_plain != nullptr);
    if (m_body.m_current == nullptr || m_body.m_plain == nullptr)
        return;
    // The frame is read before any layer changes its image and is then put on the new images, so
    // that turning in mid-step does not restart the movement.
    const int16_t nFrame = m_body.m_current->GetFrame();
    m_direction = nDirection;

    // Only standing and walking tell the odd directions apart.
    if (IsStandingOrWalking()) {
        const int32_t nGroup = (nDirection & 1) != 0 ? GROUP_W2 : GROUP_G1;
        m_body.SelectGroup(nGroup);
        m_shadow.SelectGroup(nGroup);
        // A layer that is not worn must keep its null current image, so it is passed over.
        for (CLayeredCharacterLayer* pLayer : {&m_weapon, &m_shield, &m_helmet})
            if (pLayer->m_current != nullptr)
                pLayer->SelectGroup(nGroup);
    }

    const bool bEast = nDirection > m_lastStoredDirection;
    // The east image is needed only when Sprite Mirror is off. BodyCycle makes the same
    // distinction, so image and cycle have to be chosen by the same rule.
    m_body.m_current = layeredcharacter::SpriteMirrorOn() || !bEast ? m_body.m_plain : m_body.m_east;
    m_body.m_current->SetSequence(static_cast<uint16_t>(BodyCycle()));
    m_body.m_current->SetFrame(nFrame);

    // The shadow's second images hold the east pairs whatever the setting.
    m_shadow.m_current = bEast ? m_shadow.m_east : m_shadow.m_plain;
    // The shadow uses the true direction even when the body is mirrored: for direction 12 it takes
    // index 6 of its east images, while the mirrored body shows index 2 of its plain ones.
    m_shadow.m_current->SetSequence(
        static_cast<uint16_t>(layeredcharacter::kCyclesPerGroup * m_frameGroup + nDirection / 2));
    m_shadow.m_current->SetFrame(nFrame);

    for (CLayeredCharacterLayer* pLayer : {&m_weapon, &m_shield, &m_helmet})
        if (pLayer->m_current != nullptr)
            FaceLayer(*pLayer, nFrame);
}

void CGameAnimationTypeLayeredCharacter::FaceLayer(CLayeredCharacterLayer& layer, int16_t nFrame)
{
    // The layer follows the body's choice of image side and takes its cycle from BodyCycle, which
    // keeps equipment aligned with the hand or head that it belongs to. It reads m_direction, so
    // SetDirection stores that first.
    const bool bEast = !layeredcharacter::SpriteMirrorOn() && m_direction > m_lastStoredDirection;
    layer.m_current = bEast ? layer.m_east : layer.m_plain;
    if (layer.m_current == nullptr)
        return;
    layer.m_current->SetSequence(static_cast<uint16_t>(BodyCycle()));
    layer.m_current->SetFrame(nFrame);
}

BOOL CGameAnimationTypeLayeredCharacter::IsMirrored()
{
    // With Sprite Mirror off the east directions have images of their own, so they are not
    // reported as mirrored.
    return layeredcharacter::SpriteMirrorOn() && m_direction > m_lastStoredDirection;
}

// ---- Frames --------------------------------------------------------------------------------

BOOL CGameAnimationTypeLayeredCharacter::IsSequenceStart()
{
    OBJANIMATION_ASSERT(m_body.m_current != nullptr);
    // The body alone sets the time for the character. The other layers are stepped along with it
    // and are not asked.
    return m_body.m_current != nullptr && m_body.m_current->GetFrame() == 0;
}

BOOL CGameAnimationTypeLayeredCharacter::IsSequenceEnd()
{
    OBJANIMATION_ASSERT(m_body.m_current != nullptr);
    return m_body.m_current != nullptr && m_body.m_current->IsLastFrame(FALSE);
}

// Hidden layers step too, so that they are in time when they show again.
void CGameAnimationTypeLayeredCharacter::NextFrame()
{
    OBJANIMATION_ASSERT(m_body.m_current != nullptr);
    for (CLayeredCharacterLayer* pLayer : {&m_body, &m_shadow, &m_weapon, &m_shield, &m_helmet})
        if (pLayer->m_current != nullptr)
            pLayer->m_current->NextFrame();
}

void CGameAnimationTypeLayeredCharacter::PrevFrame()
{
    OBJANIMATION_ASSERT(m_body.m_current != nullptr);
    for (CLayeredCharacterLayer* pLayer : {&m_body, &m_shadow, &m_weapon, &m_shield, &m_helmet})
        if (pLayer->m_current != nullptr)
            pLayer->m_current->PrevFrame();
}

// ---- Sequences -----------------------------------------------------------------------------

// Each sequence points the layers at a file group and picks a block of eight
// cycles (the frame group); the weapon, shield and helmet move only while
// worn. Every sequence but walking faces one of the eight even directions.
int16_t CGameAnimationTypeLayeredCharacter::SetSequence(int16_t nCode, int32_t /*nObjectId*/)
{
    OBJANIMATION_ASSERT(nCode >= layeredcharacter::kFirstCode && nCode <= layeredcharacter::kLastCode);
    if (nCode < layeredcharacter::kFirstCode || nCode > layeredcharacter::kLastCode)
        return nCode;
    // Clearing the lowest bit turns direction 11 into 10. Walking keeps the odd directions because
    // W2 has cycles for them.
    const int16_t nDirection = nCode == 11 ? m_direction : static_cast<int16_t>(m_direction & ~1);
    m_weaponShieldVisible = 1;
    m_helmetVisible = 1;

    // Points the body and shadow, and the worn layers asked for, at a group.
    auto select = [this](int32_t nGroup, bool bWeapon, bool bShield, bool bHelmet) {
        m_body.SelectGroup(nGroup);
        m_shadow.SelectGroup(nGroup);
        if (bWeapon && m_weapon.m_current != nullptr)
            m_weapon.SelectGroup(nGroup);
        if (bShield && m_shield.m_current != nullptr)
            m_shield.SelectGroup(nGroup);
        if (bHelmet && m_helmet.m_current != nullptr)
            m_helmet.SelectGroup(nGroup);
    };
    const bool bTwoHanded = (m_attackStyle & STYLE_TWO_HANDED) != 0;
    int16_t nInEffect = nCode;
    switch (nCode) {
    case 1:
    case 6:
        // The equipment is not moved to this group, and the flags below hide it for as long as the
        // sequence lasts.
        select(GROUP_G1, false, false, false);
        m_frameGroup = 6;
        m_weaponShieldVisible = m_helmetVisible = 0;
        break;
    case 2:
    case 3: {
        select(GROUP_CA, false, false, true);
        const int16_t nRoll = static_cast<int16_t>(GetRandomInRange(4, 0));
        // Code 2 uses the odd blocks of "CA" and code 3 the even ones: a roll of 3 gives block 7
        // for code 2 and block 6 for code 3. The helmet goes along, while weapon and shield are
        // hidden.
        m_frameGroup = static_cast<int16_t>(2 * nRoll + (nCode == 2 ? 1 : 0));
        m_weaponShieldVisible = 0;
        break;
    }
    case 4:
        select(GROUP_G1, true, true, true);
        m_frameGroup = 5;
        break;
    case 5:
        select(GROUP_G1, true, true, true);
        m_frameGroup = 4;
        break;
    case 7:
        select(GROUP_G1, true, true, true);
        m_frameGroup = 2;
        break;
    case 8:
    case 15:
    case 16:
        // A two-handed weapon leaves no hand for a shield.
        OBJANIMATION_ASSERT(!(bTwoHanded && m_shield.m_current != nullptr));
        select(GROUP_G1, true, !bTwoHanded, true);
        // The grip decides the block, 3 for a two-handed weapon and 1 for anything else. Codes 15
        // and 16 look the same as code 8 and are reported as 8.
        m_frameGroup = bTwoHanded ? 3 : 1;
        nInEffect = 8;
        break;
    case 9:
        // The missile attack: no melee bits, and a shield only with a sling.
        if ((m_attackStyle & STYLE_ONE_HANDED) != 0)
            ReportAssertionFailure(__LINE__, "ObjAnimation", "Weapon probabilities wrong");
        if (bTwoHanded)
            ReportAssertionFailure(__LINE__, "ObjAnimation", "Weapon probabilities wrong");
        if (m_shield.m_current != nullptr && m_attackStyle != STYLE_SLING)
            ReportAssertionFailure(__LINE__, "ObjAnimation", "Shield with non sling style weapon");
        select(GROUP_ATTACK1, true, false, true);
        // A sling has its own block in the first attack file; the other missile styles share block
        // 0.
        m_frameGroup = m_attackStyle == STYLE_SLING ? 1 : 0;
        break;
    case 10:
        select(GROUP_G1, false, false, false);
        m_frameGroup = 7;
        m_weaponShieldVisible = m_helmetVisible = 0;
        break;
    case 11:
        // SetDirection picks "G1" or "W2" for every layer by the direction.
        m_body.m_plain = &m_body.Plain(GROUP_G1);
        // Block 0 together with G1 is what makes IsStandingOrWalking true, and only then does
        // SetDirection choose between the two walking files.
        m_frameGroup = 0;
        break;
    case 12:
    case 13:
    case 14:
        // Codes 12, 13 and 14 use consecutive groups, so the three attack files must stay next to
        // each other in the group order.
        select(GROUP_ATTACK1 + (nCode - 12), true, true, true);
        m_frameGroup = 0;
        nInEffect = 0;
        break;
    }
    // The group and block must be settled by now, because the cycle is worked out from them. The
    // frame count below is then asked of the image that is now current.
    SetDirection(nDirection);

    // Sequences 7 and 8 begin at a random frame, and the rest at frame 0. The number is drawn once
    // and shared, so that the body, shadow and equipment stay in step.
    const int16_t nStart = nInEffect == 7 || nInEffect == 8
                               ? static_cast<int16_t>(GetRandomInRange(m_body.m_current->GetFrameCount(), 0))
                               : int16_t(0);
    m_body.m_current->SetFrame(nStart);
    m_shadow.m_current->SetFrame(nStart);
    // A hidden weapon or shield is not given the new start frame. The helmet has a separate flag
    // because codes 2 and 3 hide the hands' equipment but not the helmet.
    if (m_weaponShieldVisible != 0) {
        if (m_weapon.m_current != nullptr)
            m_weapon.m_current->SetFrame(nStart);
        if (m_shield.m_current != nullptr)
            m_shield.m_current->SetFrame(nStart);
    }
    if (m_helmetVisible != 0 && m_helmet.m_current != nullptr)
        m_helmet.m_current->SetFrame(nStart);
    // Codes 1 and 6 use the same block; code 1 takes one step back from frame 0, for all layers at
    // once.
    if (nCode == 1)
        PrevFrame();
    // The caller gets the code in effect, which is 8 for codes 15 and 16 and 0 for the attacks 12
    // to 14.
    return nInEffect;
}

// ---- Footsteps -----------------------------------------------------------------------------

char* CGameAnimationTypeLayeredCharacter::GetWalkingSound(int16_t nTerrainKind)
{
    // The whole id is compared, so other ids of the same class still get a sound that depends on
    // the terrain.
    if (m_animationId == layeredcharacter::kOwnFootstepsId)
        return CSheetFamily::MakeWalkingSound("WAL_19 ", layeredcharacter::kOwnFootstepVariants);
    return MakeTerrainWalkingSound(nTerrainKind);
}
