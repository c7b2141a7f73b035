// The layered character's equipment: the names of every layer's files, the
// armour, helmet, shield and weapon layers, the attack style that decides
// which attack files all layers hold, and the layer name and armour sound
// queries.
#include "animation/ObjAnimation.h"

namespace layeredequip {

// The low nibble of each location is left at zero so that a colour range can be or-ed in: 0x30 | 5
// gives 0x35, range 5 of the helmet.
constexpr uint8_t kLocationBody = 0x00;
constexpr uint8_t kLocationWeapon = 0x10;
constexpr uint8_t kLocationShield = 0x20;
constexpr uint8_t kLocationHelmet = 0x30;
constexpr int32_t kAttackSlots = 3;
// EquipWeapon reads values 0 to 2 as the melee slots, 3 and 4 as the two launchers and 5 as the
// sling. At two bytes each, the caller must supply twelve bytes.
constexpr int32_t kAnimationValues = 6;
// Item flags of a weapon.
constexpr uint32_t kItemTwoHanded = 0x2;
constexpr uint32_t kItemOtherSide = 0x80;
// Attack-style bits of the one-handed and two-handed attack in each slot.
constexpr uint8_t kOneHandedBit = 0x04;
// Both bits are shifted left by the slot number, so one-handed attacks take 0x04, 0x08 and 0x10,
// and two-handed ones 0x20, 0x40 and 0x80. That fills the byte and leaves the two lowest bits for
// the launcher values.
constexpr uint8_t kTwoHandedBit = 0x20;
constexpr uint8_t kMissileOne = 1;
constexpr uint8_t kMissileTwo = 2;
// The index is the attack slot, and both tables feed the same groups: A3 and A4 each land in
// GROUP_ATTACK1 + 1, so a slot holds one or the other.
constexpr const char* kOneHandedFiles[kAttackSlots] = {"A1", "A3", "A5"};
constexpr const char* kTwoHandedFiles[kAttackSlots] = {"A2", "A4", "A6"};
constexpr uint16_t kClassMage = 0x200;
constexpr uint16_t kClassUnique = 0x400;
constexpr uint16_t kUniqueWithNames = 0x402;

bool SpriteMirrorOn()
{
    return g_bSpriteMirror.load() != 0;
}

// Value i of the six little-endian 16-bit animation values.
uint16_t AnimationValue(const uint8_t* pValues, int32_t i)
{
    // The bytes are promoted to int before the shift, so no high bits are lost: 0x2C followed by
    // 0x01 gives 0x2C | 0x100 = 300.
    return static_cast<uint16_t>(pValues[2 * i] | (pValues[2 * i + 1] << 8));
}

// A file name: the text upper-cased and cut to eight characters.
CResourceName FileName(const CString& sText)
{
    CResourceName name;
    name.Append(sText);
    return name;
}

} // namespace layeredequip

// ---- Names and loading ---------------------------------------------------------------------

CLayeredCharacterLayer& CGameAnimationTypeLayeredCharacter::Layer(CLayerKind kind)
{
    // The helmet is returned after the switch, which gives the function a result on each path; a
    // value outside the listed kinds would end there too.
    switch (kind) {
    case CLayerKind::Body:
        return m_body;
    case CLayerKind::Shadow:
        return m_shadow;
    case CLayerKind::Weapon:
        return m_weapon;
    case CLayerKind::Shield:
        return m_shield;
    case CLayerKind::Helmet:
        break;
    }
    return m_helmet;
}

// The code matters only to the weapon, shield and helmet. The body is named by the current armour
// level and the shadow by its stem alone, which is why callers pass an empty string for those two.
CString CGameAnimationTypeLayeredCharacter::LayerStem(CLayerKind kind, const CString& sCode) const
{
    switch (kind) {
    case CLayerKind::Body:
        return m_bodyStem + CString(m_armorLevel);
    case CLayerKind::Shadow:
        return m_shadowStem;
    case CLayerKind::Weapon:
    case CLayerKind::Shield:
        return m_firstSizeCode + sCode;
    case CLayerKind::Helmet:
        break;
    }
    return m_secondSizeCode + sCode;
}

// While Sprite Mirror is on the east files are never asked for, but the
// shadow holds its "X" files in their place.
void CGameAnimationTypeLayeredCharacter::LoadPair(CLayerKind kind, int32_t nGroup, const CString& sCode,
                                                  LPCSTR szSuffix)
{
    CLayeredCharacterLayer& layer = Layer(kind);
    // FileName cuts at eight characters and the east letter comes last, so stem and suffix
    // together must stay within seven; otherwise the plain and east names would become the same.
    const CString sName = LayerStem(kind, sCode) + szSuffix;
    const bool bMirror = layeredequip::SpriteMirrorOn();
    layer.Plain(nGroup).SetResource(layeredequip::FileName(sName));
    if (kind == CLayerKind::Shadow)
        layer.East(nGroup).SetResource(layeredequip::FileName(sName + (bMirror ? "X" : "E")));
    else if (!bMirror)
        layer.East(nGroup).SetResource(layeredequip::FileName(sName + "E"));
}

void CGameAnimationTypeLayeredCharacter::ReleasePair(CLayeredCharacterLayer& layer, int32_t nGroup, BOOL bBoth)
{
    // With bBoth false and Sprite Mirror on, the east half is left alone. Passing TRUE matters
    // most for the shadow, whose east half holds files even while mirroring.
    layer.Plain(nGroup).m_resource.Release();
    if (bBoth || !layeredequip::SpriteMirrorOn())
        layer.East(nGroup).m_resource.Release();
}

// The shield takes only the one-handed files: it is never worn with a
// two-handed weapon or a launcher.
void CGameAnimationTypeLayeredCharacter::LoadAttackFiles(CLayerKind kind)
{
    // The code is taken from the layer itself, so a caller must store the new m_code before
    // calling, as EquipWornLayer does.
    const CString sCode = Layer(kind).m_code;
    const uint8_t nStyle = m_attackStyle;
    // A style of 0x0C, for example, passes the tests for 0x04 and 0x08 and fails the one for 0x10,
    // so A1 goes to the first attack group, A3 to the second, and the third is not touched.
    for (int32_t s = 0; s < layeredequip::kAttackSlots; ++s)
        if ((nStyle & (layeredequip::kOneHandedBit << s)) != 0)
            LoadPair(kind, GROUP_ATTACK1 + s, sCode, layeredequip::kOneHandedFiles[s]);
    if (kind != CLayerKind::Shield) {
        for (int32_t s = 0; s < layeredequip::kAttackSlots; ++s)
            if ((nStyle & (layeredequip::kTwoHandedBit << s)) != 0)
                LoadPair(kind, GROUP_ATTACK1 + s, sCode, layeredequip::kTwoHandedFiles[s]);
        // The masked field is compared as a whole instead of bit by bit, because the launchers and
        // the sling are different values of the same field.
        if ((nStyle & STYLE_MISSILE_MASK) == layeredequip::kMissileOne)
            LoadPair(kind, GROUP_ATTACK1, sCode, "SA");
        if ((nStyle & STYLE_MISSILE_MASK) == layeredequip::kMissileTwo)
            LoadPair(kind, GROUP_ATTACK1, sCode, "SX");
    }
    // This test stands outside the shield check because a shield may be worn with a sling and then
    // needs its A1 file as well.
    if ((nStyle & STYLE_MISSILE_MASK) == STYLE_SLING)
        LoadPair(kind, GROUP_ATTACK1, sCode, "A1");
}

void CGameAnimationTypeLayeredCharacter::FollowBodyGroup(CLayeredCharacterLayer& layer)
{
    // Any body group other than W2 leads to G1, so an item put on during an attack starts from G1.
    layer.SelectGroup(m_body.IsAtGroup(GROUP_W2) ? GROUP_W2 : GROUP_G1);
}

// The caller must pass one colour for each of the COLOR_RANGES ranges. When there is no gradient
// image, the palette keeps its former contents.
void CGameAnimationTypeLayeredCharacter::FillPalette(CColorPalette& palette, const uint8_t* pColors)
{
    if (CBitmapImage* pGradient = CSheetFamily::GradientImage())
        for (int32_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
            palette.SetRangeFromBitmap(r, pColors[r], *pGradient);
}

// ---- Armour, helmet and shield -------------------------------------------------------------

void CGameAnimationTypeLayeredCharacter::EquipArmor(char cCode, const uint8_t* pColors)
{
    // Armour codes are compared as characters, from '1' up to the highest level this character
    // has. A rejected code leaves the armour, files and colours as they were.
    OBJANIMATION_ASSERT(cCode >= '1' && pColors != nullptr);
    if (cCode < '1' || pColors == nullptr || cCode > m_highestArmorLevel)
        return;
    // These are the ranges that get new colours at the end. On a body with colour ranges, the
    // remaining ranges keep both their colours and their effects.
    ResetColorEffect(layeredequip::kLocationBody | 5);
    ResetColorEffect(layeredequip::kLocationBody | 4);
    ResetColorEffect(layeredequip::kLocationBody | 0);
    // The level must be set before the loads below, since LayerStem builds the body's file names
    // from it. The shadow's names do not depend on it, so its files are not reloaded.
    m_armorLevel = cCode;
    LoadPair(CLayerKind::Body, GROUP_G1, CString(), "G1");
    LoadPair(CLayerKind::Body, GROUP_W2, CString(), "W2");
    LoadPair(CLayerKind::Body, GROUP_CA, CString(), "CA");
    // The attack style last set by EquipWeapon is reused, so changing armour keeps the attacks
    // that belong to the weapon in hand.
    LoadAttackFiles(CLayerKind::Body);
    // Also for a body without colour ranges: its palette is kept ready.
    if (CBitmapImage* pGradient = CSheetFamily::GradientImage())
        for (int32_t r : {4, 5, 0})
            m_body.m_palette.SetRangeFromBitmap(r, pColors[r], *pGradient);
}

void CGameAnimationTypeLayeredCharacter::EquipHelmet(const CString& sCode, const uint8_t* pColors)
{
    if (m_helmetAllowed == 0)
        return;
    EquipWornLayer(CLayerKind::Helmet, sCode, pColors);
}

void CGameAnimationTypeLayeredCharacter::EquipShield(const CString& sCode, const uint8_t* pColors)
{
    EquipWornLayer(CLayerKind::Shield, sCode, pColors);
}

void CGameAnimationTypeLayeredCharacter::EquipWornLayer(CLayerKind kind, const CString& sCode,
                                                        const uint8_t* pColors)
{
    CLayeredCharacterLayer& layer = Layer(kind);
    const uint8_t nLocation = kind == CLayerKind::Helmet ? layeredequip::kLocationHelmet : layeredequip::kLocationShield;
    ResetColorEffect(nLocation | 5);
    ResetColorEffect(nLocation | 4);
    ResetColorEffect(nLocation | 0);
    // Stored ahead of both branches: LoadAttackFiles reads it further down, and LoadWeaponSlot
    // uses it later when a new weapon makes the worn layers change their attack files.
    layer.m_code = sCode;

    // An empty code takes the item off.
    if (sCode.IsEmpty()) {
        const bool bMirror = layeredequip::SpriteMirrorOn();
        // LoadWeaponSlot takes a non-null m_plain as the sign that the item is worn, so clearing
        // it stops later weapon changes from loading files for this layer.
        layer.m_plain = nullptr;
        if (!bMirror)
            layer.m_east = nullptr;
        for (int32_t g = 0; g < CLayeredCharacterLayer::GROUPS; ++g)
            ReleasePair(layer, g, FALSE);
        // Drawing, colour changes and name queries all go by m_current, so the item disappears
        // from them at this point.
        layer.m_current = nullptr;
        return;
    }
    OBJANIMATION_ASSERT(pColors != nullptr);
    if (pColors == nullptr)
        return;
    FollowBodyGroup(layer);
    LoadPair(kind, GROUP_G1, sCode, "G1");
    LoadPair(kind, GROUP_W2, sCode, "W2");
    // Of the worn layers only the helmet has CA files; neither the shield nor the weapon loads
    // that group.
    if (kind == CLayerKind::Helmet)
        LoadPair(kind, GROUP_CA, sCode, "CA");
    LoadAttackFiles(kind);
    FillPalette(layer.m_palette, pColors);
    // Passing the body's present frame number lets the new layer join the animation in step.
    // Without a body image it begins at frame 0.
    FaceLayer(layer, m_body.m_current != nullptr ? m_body.m_current->GetFrame() : int16_t(0));
}

// ---- Weapon --------------------------------------------------------------------------------

void CGameAnimationTypeLayeredCharacter::LoadWeaponSlot(int32_t nSlot, LPCSTR szSuffix, const CString& sCode,
                                                        BOOL bShield)
{
    // Fills one attack group across the layers. The weapon's code comes in as an argument because
    // EquipWeapon calls this while m_weapon.m_code still names the previous weapon.
    const int32_t nGroup = GROUP_ATTACK1 + nSlot;
    LoadPair(CLayerKind::Body, nGroup, CString(), szSuffix);
    LoadPair(CLayerKind::Shadow, nGroup, CString(), szSuffix);
    // An empty code means an attack without a weapon item: body and shadow still get their files,
    // and the weapon layer gives up what it held in this group.
    if (!sCode.IsEmpty())
        LoadPair(CLayerKind::Weapon, nGroup, sCode, szSuffix);
    else
        ReleasePair(m_weapon, nGroup, FALSE);
    if (bShield && m_shield.m_plain != nullptr)
        LoadPair(CLayerKind::Shield, nGroup, m_shield.m_code, szSuffix);
    if (m_helmet.m_plain != nullptr)
        LoadPair(CLayerKind::Helmet, nGroup, m_helmet.m_code, szSuffix);
}

// The weapon's animation values choose the attack style: melee attacks in
// up to three slots, or one of the two launchers, or the sling. Every layer
// holds the files of the slots in use and gives up the others.
void CGameAnimationTypeLayeredCharacter::EquipWeapon(const CString& sCode, const uint8_t* pColors,
                                                     uint32_t dwItemFlags, const uint8_t* pAnimationValues)
{
    OBJANIMATION_ASSERT(pAnimationValues != nullptr);
    if (pAnimationValues == nullptr)
        return;
    uint16_t values[layeredequip::kAnimationValues];
    for (int32_t i = 0; i < layeredequip::kAnimationValues; ++i)
        values[i] = layeredequip::AnimationValue(pAnimationValues, i);
    // The style is built up by or-ing bits in the loop, so it has to start from zero or attacks of
    // the previous weapon would remain.
    m_attackStyle = 0;
    bool loaded[layeredequip::kAttackSlots] = {};
    const bool bTwoHanded = (dwItemFlags & layeredequip::kItemTwoHanded) != 0;

    for (int32_t s = 0; s < layeredequip::kAttackSlots; ++s) {
        if (values[s] == 0)
            continue;
        loaded[s] = true;
        // A two-handed weapon with values in slots 0 and 2 ends with 0x20 | 0x80 = 0xA0 and loads
        // A2 and A6; slot 1 stays unmarked and is released below.
        m_attackStyle |= static_cast<uint8_t>((bTwoHanded ? layeredequip::kTwoHandedBit : layeredequip::kOneHandedBit)
                                              << s);
        LoadWeaponSlot(s, bTwoHanded ? layeredequip::kTwoHandedFiles[s] : layeredequip::kOneHandedFiles[s], sCode,
                       !bTwoHanded);
    }
    // The launcher number also finds its value: 1 reads values[3] and 2 reads values[4].
    for (uint8_t nMissile : {layeredequip::kMissileOne, layeredequip::kMissileTwo}) {
        if (values[2 + nMissile] == 0)
            continue;
        // A launcher is a two-handed weapon of its own.
        OBJANIMATION_ASSERT(!loaded[0] && !loaded[1] && !loaded[2]);
        OBJANIMATION_ASSERT(bTwoHanded && !sCode.IsEmpty());
        // Assigned, not or-ed, since a launcher excludes melee attacks. It uses the first slot
        // alone, so the other two are released below.
        m_attackStyle = nMissile;
        loaded[0] = true;
        LoadWeaponSlot(0, nMissile == layeredequip::kMissileOne ? "SA" : "SX", sCode, FALSE);
    }
    // The sling shares the file A1 with the first one-handed attack but has its own style. It must
    // not be two-handed, and the shield is loaded along with it.
    if (values[5] != 0) {
        OBJANIMATION_ASSERT(!loaded[0] && !loaded[1] && !loaded[2]);
        OBJANIMATION_ASSERT(!bTwoHanded);
        m_attackStyle = STYLE_SLING;
        loaded[0] = true;
        LoadWeaponSlot(0, "A1", sCode, TRUE);
    }
    // At least one of the six values must be nonzero, or the loop below would empty all three
    // attack groups in all five layers.
    OBJANIMATION_ASSERT(loaded[0] || loaded[1] || loaded[2]);
    // TRUE releases the east halves even under Sprite Mirror, so the shadow does not keep the
    // mirror files of an attack that is gone.
    for (int32_t s = 0; s < layeredequip::kAttackSlots; ++s)
        if (!loaded[s])
            for (CLayeredCharacterLayer* pLayer : {&m_body, &m_shadow, &m_weapon, &m_shield, &m_helmet})
                ReleasePair(*pLayer, GROUP_ATTACK1 + s, TRUE);

    ResetColorEffect(layeredequip::kLocationWeapon | 5);
    ResetColorEffect(layeredequip::kLocationWeapon | 4);
    ResetColorEffect(layeredequip::kLocationWeapon | 0);
    // Render reads this to decide whether the weapon is drawn before or after the body in the side
    // directions.
    m_weaponOrderSwapped = (dwItemFlags & layeredequip::kItemOtherSide) != 0 ? 1 : 0;
    m_weapon.m_code = sCode;

    // The attack groups were already dealt with slot by slot, so G1 and W2 are what remains to be
    // released.
    if (sCode.IsEmpty()) {
        ReleasePair(m_weapon, GROUP_G1, FALSE);
        ReleasePair(m_weapon, GROUP_W2, FALSE);
        m_weapon.m_plain = m_weapon.m_east = m_weapon.m_current = nullptr;
        return;
    }
    FollowBodyGroup(m_weapon);
    LoadPair(CLayerKind::Weapon, GROUP_G1, sCode, "G1");
    LoadPair(CLayerKind::Weapon, GROUP_W2, sCode, "W2");
    OBJANIMATION_ASSERT(pColors != nullptr);
    if (pColors != nullptr)
        FillPalette(m_weapon.m_palette, pColors);
    FaceLayer(m_weapon, m_body.m_current != nullptr ? m_body.m_current->GetFrame() : int16_t(0));
}

// ---- Queries -------------------------------------------------------------------------------

CColorPalette* CGameAnimationTypeLayeredCharacter::GetColorRangePalette(uint8_t nLocation)
{
    // The match is on the full byte, so a location with a range number, such as 0x35, falls to the
    // default; ColorLayer, in contrast, ignores the low nibble.
    switch (nLocation) {
    case layeredequip::kLocationBody:
        OBJANIMATION_ASSERT(m_body.m_current != nullptr);
        // A body without colour ranges reports no palette, although EquipArmor still fills one for
        // it.
        return m_usesColorRanges != 0 ? &m_body.m_palette : nullptr;
    case layeredequip::kLocationWeapon:
        return m_weapon.m_current != nullptr ? &m_weapon.m_palette : nullptr;
    case layeredequip::kLocationShield:
        return m_shield.m_current != nullptr ? &m_shield.m_palette : nullptr;
    case layeredequip::kLocationHelmet:
        return m_helmetAllowed != 0 && m_helmet.m_current != nullptr ? &m_helmet.m_palette : nullptr;
    default:
        OBJANIMATION_ASSERT(FALSE);
        return nullptr;
    }
}

// The helmet is named by the first size code, though its files use the
// second.
void CGameAnimationTypeLayeredCharacter::GetPartResourceName(CString& sName, uint8_t nLocation)
{
    // Emptied first, so an item that is not worn and the early return below both leave an empty
    // name.
    sName.Empty();
    const bool bLocationKnown = nLocation == layeredequip::kLocationBody || nLocation == layeredequip::kLocationWeapon ||
                                nLocation == layeredequip::kLocationShield || nLocation == layeredequip::kLocationHelmet;
    OBJANIMATION_ASSERT(bLocationKnown);
    // The unique kinds have no names to give, but for the monk.
    if ((m_animationId & 0x0F00) == layeredequip::kClassUnique &&
        (m_animationId & 0x0FFF) != layeredequip::kUniqueWithNames)
        return;
    // An id ending in 0x402 gets this far, while one ending in 0x403 has already returned with an
    // empty name. The names built here are stems without a group suffix.
    switch (nLocation) {
    case layeredequip::kLocationBody:
        OBJANIMATION_ASSERT(m_body.m_current != nullptr);
        sName = m_bodyStem + CString(m_armorLevel);
        break;
    case layeredequip::kLocationWeapon:
        if (m_weapon.m_current != nullptr)
            sName = m_firstSizeCode + m_weapon.m_code;
        break;
    case layeredequip::kLocationShield:
        if (m_shield.m_current != nullptr)
            sName = m_firstSizeCode + m_shield.m_code;
        break;
    case layeredequip::kLocationHelmet:
        if (m_helmetAllowed != 0 && m_helmet.m_current != nullptr)
            sName = m_firstSizeCode + m_helmet.m_code;
        break;
    default:
        break;
    }
}

char* CGameAnimationTypeLayeredCharacter::GetSequenceSound()
{
    // Armour level '1' makes no sound, and ids of the 0x200 class make none at any level; both get
    // the shared empty name instead of a null pointer.
    if ((m_animationId & 0x0F00) == layeredequip::kClassMage || m_armorLevel == '1')
        return s_emptySoundName;
    return CGameAnimationTypeCharacterSprite::MakeArmorSound(m_armorLevel);
}
