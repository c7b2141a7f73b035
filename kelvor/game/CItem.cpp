// An item instance: placeholder resolution, the readers of the item
// resource, usage counts, the dialogue of talking items, equipping looks and
// effects, and the swing sounds.
#include "game/CItem.h"

#include "animation/ObjAnimation.h"
#include "app/KvResTypes.h"
#include "app/KvUtil.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "util/ByteOrder.h"

using platform::ReadLE16;
using platform::ReadLE16s;
using platform::ReadLE32;
using platform::ReadLE32s;
using platform::WriteLE16;

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// The faction robe: its armour letter is 'd', and taking it off puts the
// selected weapon back in the hand.
const char* const FactionRobeItem = "CLCK06";

// The header fields read reach offset 128; a shorter resource counts as
// missing.
constexpr uint32_t ItemHeaderBytes = 128;

// Holds a demand on the item resource for one read. Data is null for an
// empty name or a resource too short for the fields read.
class CItemRead {
public:
    // The demand lasts as long as this object, so a pointer taken from Data() must not be used
    // after the enclosing scope ends unless something else holds a demand.
    explicit CItemRead(CItmResource* pResource) : m_pResource(pResource)
    {
        // An item with an empty name, or whose resource was not found, has no resource object.
        // Data() then stays null and the readers answer their defaults.
        if (m_pResource == nullptr)
            return;
        BYTE* pData = static_cast<BYTE*>(m_pResource->Demand());
        // Data that cannot be had at all is a fatal data error; a file that
        // is there but short or not an item counts as missing.
        DK_ASSERT_MSG(pData != nullptr || m_pResource->GetData() != nullptr, "CItem: item resource not loaded");
        // The last header field is the weapon colour at 126, 2 bytes long, so 128 bytes cover
        // every offset read from the header. Below that m_pData stays null although the demand was
        // made.
        if (pData != nullptr && m_pResource->GetSize() >= ItemHeaderBytes)
            m_pData = pData;
    }
    // Tests the resource and not m_pData: the demand is made for a short resource too and has to
    // be given back.
    ~CItemRead()
    {
        if (m_pResource != nullptr)
            m_pResource->Release();
    }
    // A copy would release the same demand a second time.
    CItemRead(const CItemRead&) = delete;
    CItemRead& operator=(const CItemRead&) = delete;

    const BYTE* Data() const { return m_pData; }
    CItmResource* Resource() const { return m_pResource; }
    // U16, U32 and Name do not test for null data; callers check Data() first.
    uint16_t U16(uint32_t offset) const { return ReadLE16(m_pData + offset); }
    uint32_t U32(uint32_t offset) const { return ReadLE32(m_pData + offset); }
    CResourceName Name(uint32_t offset) const { return CResourceName::FromField(m_pData + offset); }

private:
    CItmResource* m_pResource;
    const BYTE* m_pData = nullptr;
};

// The number at the start of text, as atoi reads it.
int32_t LeadingNumber(const CString& text)
{
    // atoi stops at the first character that is not a digit and gives 0 when there is no number,
    // so "20" gives 20 and an empty text gives 0.
    return std::atoi(static_cast<LPCSTR>(text));
}

// The level digit of a placeholder: "<prefix>0<digit>" with digit 1..max.
int32_t PlaceholderLevel(const CString& name, int32_t maxLevel)
{
    // The length is tested first so that characters 6 and 7 are only compared when they exist.
    // "RNDTRE03" with a maximum of 5 is valid and gives level 3, which callers turn into table row
    // 2.
    const bool bValid = name.GetLength() >= 8 && name[6] == '0' && name[7] >= '1' && name[7] <= '0' + maxLevel;
    DK_ASSERT_MSG(bValid, "CItem: placeholder with an invalid level");
    return name[7] - '0';
}

CRuleTables* RuleTables()
{
    // Without a game there are no rule tables; ResolveName then falls back to the fixed tables.
    if (Game() == nullptr)
        return nullptr;
    return &Game()->m_ruleTables;
}

// Resolves random treasure, random magic and random scroll placeholders,
// gold amounts and quantity suffixes; by name the fixed tables serve, by
// copy the rule tables.
CString ResolveName(const CString& sOriginal, int16_t& count, bool bByName)
{
    CString name = sOriginal;
    // The prefix tests below compare upper-case text. The table entries are written in mixed case,
    // which is why each pick is upper-cased again.
    name.MakeUpper();
    // The order of the steps matters, since one result can feed the next: "RNDTRE02" may pick
    // "RNDSCR01", which the scroll step resolves, or "cp4050", which the copper step turns into an
    // amount.
    if (name.Left(6) == "RNDTRE") {
        const int32_t nLevel = PlaceholderLevel(name, 5);
        // The caller's count is dropped for a random pick; a later copper or '*' step may still
        // replace this 1.
        count = 1;
        // The sum of two rolls must land in 0..18, the 19 columns of a row. Adding two rolls makes
        // the middle columns come up more often than the ends.
        const int32_t nRoll = GetRandomInRange(10, 0) + GetRandomInRange(10, 0);
        CRuleTables* pRules = RuleTables();
        // The fixed table is indexed by level and then roll, while GetAt takes the roll first and
        // the level row second.
        name = bByName || pRules == nullptr ? CString(CItem::RandomTreasureTable[nLevel - 1][nRoll])
                                            : pRules->RNDTREAS.GetAt(nRoll, nLevel - 1);
        name.MakeUpper();
    }
    if (name.Left(6) == "RNDMAG") {
        const int32_t nLevel = PlaceholderLevel(name, 2);
        count = 1;
        const int32_t nRoll = GetRandomInRange(10, 0) + GetRandomInRange(10, 0);
        CRuleTables* pRules = RuleTables();
        // Each entry of the fixed magic table is "234", so by name this step yields a digit string
        // that the amount step below turns into 234 "COPPER".
        name = bByName || pRules == nullptr ? CString(CItem::RandomMagicTable[nLevel - 1][nRoll])
                                            : pRules->RNDMAGIC.GetAt(nRoll, nLevel - 1);
        name.MakeUpper();
    }
    if (name.Left(6) == "RNDSCR") {
        const int32_t nLevel = PlaceholderLevel(name, 2);
        count = 1;
        // Scrolls come from the fixed table for copies as well. A single roll picks among the 20
        // columns, so repeated names in a row raise their chance.
        name = CItem::RandomScrollTable[nLevel - 1][GetRandomInRange(20, 0)];
        name.MakeUpper();
    }
    // A lone "*" stands for no item. Clearing it here keeps the count as it was; the '*' step at
    // the end would set it to 0.
    if (name == "*")
        name.Empty();
    // Three digits must follow "CP": two for the percentage and at least one for the maximum.
    // Names such as "CPX01" pass through unchanged.
    if (name.GetLength() > 4 && name.Left(2) == "CP" && std::isdigit(static_cast<unsigned char>(name[2])) &&
        std::isdigit(static_cast<unsigned char>(name[3])) && std::isdigit(static_cast<unsigned char>(name[4]))) {
        // Characters 2 and 3 are the lower bound as a percentage of the maximum that follows.
        // "CP50100" reads as 50 and 100: nLow is 50, the roll over 50 values adds 0..49, and the
        // final + 1 makes the count 51..100.
        const int32_t nPercent = LeadingNumber(name.Mid(2, 2));
        const int32_t nMaximum = LeadingNumber(name.Mid(4));
        const int32_t nLow = nMaximum * nPercent / 100;
        count = static_cast<int16_t>(GetRandomInRange(nMaximum - nLow, 0) + nLow + 1);
        name = "COPPER";
    }
    // A plain number is an amount of copper, kept to its low 8 bits: "234" gives 234, while "300"
    // would give 44.
    if (!name.IsEmpty() && std::isdigit(static_cast<unsigned char>(name[0]))) {
        count = static_cast<int16_t>(LeadingNumber(name) & 0xFF);
        name = "COPPER";
    }
    // Splits off a quantity: "ABC*20" becomes "ABC" with a count of 20. Coming last, it also
    // applies to a name picked from a rule table. The quantity too is kept to its low 8 bits.
    const int nStar = name.Find('*');
    if (nStar >= 0) {
        count = static_cast<int16_t>(LeadingNumber(name.Mid(nStar + 1)) & 0xFF);
        name = name.Left(nStar);
    }
    return name;
}

} // namespace

CItem::CItem(const CResourceName& resRef, int16_t usageCount1, int16_t usageCount2, int16_t usageCount3,
             uint16_t extraValue, uint32_t flags)
    : m_usageCount1(usageCount1), m_usageCount2(usageCount2), m_usageCount3(usageCount3), m_extraValue(extraValue),
      m_flags(flags)
{
    // The first count is passed by reference, so an amount found in the name overrides the
    // constructor argument. The other two counts are left alone.
    const CString sName = ResolveName(resRef.GetString(), m_usageCount1, true);
    SetResRef(CResourceName(sName), TRUE);
    // Has to follow SetResRef, because the stack amount is read from the resource. A missing
    // resource answers 0 and so counts as not stackable. A quantity of 0 taken from the name is
    // raised to 1 here.
    if (GetMaxStackAmount() > 1) {
        for (int16_t* pCount : {&m_usageCount1, &m_usageCount2, &m_usageCount3})
            if (*pCount < 2)
                *pCount = 1;
    }
    // Called for its side effect of filling m_abilityCount; the result is not needed.
    GetAbilityCount();
    LoadDialogInfo();
    // The name test keeps an empty item from being marked, since GetLoreValue also answers 0 when
    // there is no resource.
    if (!m_resRef.IsEmpty() && GetLoreValue() == 0)
        m_flags |= FlagIdentified;
}

// The resource pointer and demanded flag are not copied: SetResRef below gives the copy a demand
// of its own. The dialogue fields are taken from the other item and not read again, and the swing
// sounds start empty.
CItem::CItem(const CItem& other)
    : CObject(), m_usageCount1(other.m_usageCount1), m_usageCount2(other.m_usageCount2),
      m_usageCount3(other.m_usageCount3), m_extraValue(other.m_extraValue), m_flags(other.m_flags),
      m_dialogNameRef(other.m_dialogNameRef), m_dialogResRef(other.m_dialogResRef)
{
    const CString sName = ResolveName(other.m_resRef.GetString(), m_usageCount1, false);
    SetResRef(CResourceName(sName), TRUE);
    GetAbilityCount();
    // The flag is only ever added, so a copy of an identified item stays identified whatever its
    // lore value.
    if (!m_resRef.IsEmpty() && GetLoreValue() == 0)
        m_flags |= FlagIdentified;
}

CItem::~CItem()
{
    m_usageCount1 = 1;
    m_usageCount2 = 1;
    m_usageCount3 = 1;
    m_extraValue = 0;
    // Setting the empty name gives back the demand and the resource object. This relies on
    // m_resRef being empty only while no resource is held, which SetResRef maintains.
    SetResRef(CResourceName(), FALSE);
}

void CItem::SetResRef(const CResourceName& resRef, BOOL bDemand)
{
    // On an equal name bDemand is ignored as well, so this call cannot add a demand to a resource
    // that was looked up without one.
    if (resRef == m_resRef)
        return;
    if (m_pResource != nullptr) {
        // The demand is returned before the resource object itself, and only if this item made
        // one; m_demanded keeps the two calls paired.
        if (m_demanded)
            m_pResource->Release();
        if (g_pDravek != nullptr)
            g_pDravek->m_dimm.ReleaseResourceObject(m_pResource);
    }
    m_pResource = nullptr;
    m_demanded = 0;
    // The name is stored before the lookup, so it stays set even when no resource is found. Code
    // must therefore test the resource, not the name, before reading data.
    m_resRef = resRef;
    if (resRef.IsEmpty() || g_pDravek == nullptr)
        return;
    m_pResource = static_cast<CItmResource*>(g_pDravek->m_dimm.GetResourceObject(resRef, ResourceType));
    if (m_pResource != nullptr && bDemand) {
        // This demand stands until the name changes or the item is destroyed, on top of the short
        // ones each reader makes.
        m_pResource->Demand();
        m_demanded = 1;
    }
}

// ---- Readers -------------------------------------------------------------------------------

int32_t CItem::GetAbilityCount()
{
    CItemRead read(m_pResource);
    m_abilityCount = read.Data() != nullptr ? read.U16(AbilityCountOffset) : 0;
    return m_abilityCount;
}

int16_t CItem::GetUsageCount(int32_t n)
{
    // GetAbilityCount reads the resource afresh, so an item without data has no valid n and
    // answers 0 throughout. With four abilities, n = 3 shares the first count.
    if (n < 0 || n >= GetAbilityCount())
        return 0;
    return n == 1 ? m_usageCount2 : (n == 2 ? m_usageCount3 : m_usageCount1);
}

int16_t CItem::GetMaxUsageCount(int32_t n)
{
    CItemRead read(m_pResource);
    // A stackable item uses its first count as a quantity, so it has no charge maximum.
    if (read.Data() == nullptr || read.U16(MaxStackAmountOffset) > 1)
        return 0;
    const BYTE* pAbility = read.Resource()->GetAbility(n);
    return pAbility != nullptr ? ReadLE16s(pAbility + AbilityDefaultChargesOffset) : 0;
}

// The result points to a record the caller does not own. The demand made here ends on return, so
// the pointer depends on the standing demand made by SetResRef.
BYTE* CItem::GetAbility(int32_t n)
{
    CItemRead read(m_pResource);
    if (read.Data() == nullptr)
        return nullptr;
    return read.Resource()->GetAbility(n);
}

// Decodes the stored record and has the factory build an effect from it. The answer is null for
// missing data, a record that is not there or an effect the factory does not build, so callers
// must test it. Unlike BuildEquipEffect it leaves sourceId as the factory set it.
CGameEffect* CItem::GetAbilityEffect(int32_t ability, int32_t n)
{
    CItemRead read(m_pResource);
    if (read.Data() == nullptr)
        return nullptr;
    const BYTE* pRecord = read.Resource()->GetAbilityEffect(ability, n);
    if (pRecord == nullptr)
        return nullptr;
    CGameEffectRecord record;
    ReadEffectRecord(pRecord, record);
    return CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1});
}

// As in the other plain number readers, 0 also stands for a missing resource, so a caller cannot
// tell the two apart from the result.
uint16_t CItem::GetItemType()
{
    CItemRead read(m_pResource);
    return read.Data() != nullptr ? read.U16(ItemTypeOffset) : 0;
}

uint32_t CItem::GetItemFlags()
{
    CItemRead read(m_pResource);
    return read.Data() != nullptr ? read.U32(ItemFlagsOffset) : 0;
}

uint32_t CItem::GetUsability()
{
    CItemRead read(m_pResource);
    return read.Data() != nullptr ? read.U32(UsabilityOffset) : 0;
}

uint32_t CItem::GetBaseValue()
{
    CItemRead read(m_pResource);
    return read.Data() != nullptr ? read.U32(BaseValueOffset) : 0;
}

uint16_t CItem::GetMaxStackAmount()
{
    CItemRead read(m_pResource);
    return read.Data() != nullptr ? read.U16(MaxStackAmountOffset) : 0;
}

uint16_t CItem::GetLoreValue()
{
    CItemRead read(m_pResource);
    return read.Data() != nullptr ? read.U16(LoreValueOffset) : 0;
}

uint32_t CItem::GetWeight()
{
    CItemRead read(m_pResource);
    if (read.Data() == nullptr)
        return 0;
    const uint32_t nWeight = read.U32(WeightOffset);
    // A stack weighs its unit weight times the quantity: weight 2 with a count of 20 gives 40. A
    // count of 0 still weighs one unit.
    if (read.U16(MaxStackAmountOffset) > 1 && m_usageCount1 != 0)
        return nWeight * static_cast<uint32_t>(m_usageCount1);
    return nWeight;
}

DWORD CItem::GetName()
{
    CItemRead read(m_pResource);
    // The default for missing data is 0 here but 0xFFFFFFFF in GetDescription, which matters to
    // callers testing the result.
    if (read.Data() == nullptr)
        return 0;
    const DWORD identified = read.U32(IdentifiedNameOffset);
    if ((m_flags & FlagIdentified) != 0 && identified != 0xFFFFFFFF)
        return identified;
    return read.U32(GeneralNameOffset);
}

DWORD CItem::GetDescription()
{
    CItemRead read(m_pResource);
    if (read.Data() == nullptr)
        return 0xFFFFFFFF;
    const DWORD identified = read.U32(IdentifiedDescriptionOffset);
    if ((m_flags & FlagIdentified) != 0 && identified != 0xFFFFFFFF)
        return identified;
    return read.U32(GeneralDescriptionOffset);
}

CResourceName CItem::GetIcon()
{
    CItemRead read(m_pResource);
    return read.Data() != nullptr ? read.Name(IconOffset) : CResourceName();
}

// The item resource names no pick-up sound of its own: the empty name makes
// a pick-up play the fixed sound of the item's type.
CResourceName CItem::GetPickUpSound()
{
    return CResourceName();
}

CResourceName CItem::GetDescriptionIcon()
{
    CItemRead read(m_pResource);
    return read.Data() != nullptr ? read.Name(DescriptionIconOffset) : CResourceName();
}

CResourceName CItem::GetUsedUpItem()
{
    CItemRead read(m_pResource);
    return read.Data() != nullptr ? read.Name(UsedUpItemOffset) : CResourceName();
}

CResourceName CItem::GetGroundIcon()
{
    CItemRead read(m_pResource);
    CResourceName icon = read.Data() != nullptr ? read.Name(GroundIconOffset) : CResourceName();
    // Covers both a blank field and a missing resource, so the ground icon is never empty.
    if (icon.IsEmpty())
        icon = CResourceName("wmtrezr");
    return icon;
}

void CItem::GetInfo(uint16_t& itemType, uint32_t& itemFlags, uint32_t& zero, uint32_t& value)
{
    CItemRead read(m_pResource);
    itemType = read.Data() != nullptr ? read.U16(ItemTypeOffset) : 0;
    itemFlags = read.Data() != nullptr ? read.U32(ItemFlagsOffset) : 0;
    zero = 0;
    value = read.Data() != nullptr ? read.U32(InfoValueOffset) : 0;
}

void CItem::SetUsageCount(int32_t n, int16_t value)
{
    // The same range test and mapping as GetUsageCount, so a value set for n is the one read back
    // for n. Out of range, nothing is stored.
    if (n < 0 || n >= GetAbilityCount())
        return;
    (n == 1 ? m_usageCount2 : (n == 2 ? m_usageCount3 : m_usageCount1)) = value;
}

void CItem::LoadDialogInfo()
{
    CItemRead read(m_pResource);
    if (read.Data() == nullptr) {
        m_dialogNameRef = 0xFFFFFFFF;
        m_dialogResRef = CResourceName();
        return;
    }
    m_dialogNameRef = read.U32(DialogNameRefOffset);
    m_dialogResRef = read.Name(DialogResRefOffset);
}

// ---- Equipping -----------------------------------------------------------------------------

namespace {

// The creature's seven colour values (creature-file offset 0x2C).
const uint8_t* CreatureColors(CGameSprite* pSprite)
{
    // m_baseStats begins at BASE_STATS_OFFSET of the creature file, so subtracting it turns a file
    // offset into an array index. The pointer refers to the sprite's own data, not to a copy.
    return pSprite->m_baseStats + (CGameSprite::OFS_COLORS - CGameSprite::BASE_STATS_OFFSET);
}

uint16_t CreatureAnimationId(CGameSprite* pSprite)
{
    return ReadLE16(pSprite->m_baseStats + (CGameSprite::OFS_ANIMATION_ID - CGameSprite::BASE_STATS_OFFSET));
}

// Weapons whose appearance is their look code (24 and 28 have none).
bool IsWeaponType(uint16_t type)
{
    return (type >= 15 && type <= 23) || (type >= 25 && type <= 27) || type == 29 || type == 30;
}

// Whether an effect lasts while its item is equipped (the dispellable flag
// ignored).
bool IsWhileEquipped(const CGameEffect& effect)
{
    // Equip uses this test to choose how an effect is added and Unequip to choose which ones to
    // take back, so both must go through it.
    return static_cast<uint16_t>(effect.timing & ~CGameEffect::TIMING_DISPELLABLE) ==
           CGameEffect::TIMING_WHILE_EQUIPPED;
}

// Equipping effect n of the item, made for the creature; null when its
// record lies outside the resource or names an opcode the factory does not
// build.
CGameEffect* BuildEquipEffect(CItmResource* pResource, int32_t n, CGameSprite* pSprite)
{
    // Equip and Unequip both build through here, so the effect passed to RemoveEffect has the same
    // record values and source id as the one added earlier. The caller owns the result.
    const BYTE* pRecord = pResource->GetEquipEffect(n);
    if (pRecord == nullptr)
        return nullptr;
    CGameEffectRecord record;
    ReadEffectRecord(pRecord, record);
    CGameEffect* pEffect = CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1});
    if (pEffect != nullptr)
        pEffect->sourceId = pSprite->GetId();
    return pEffect;
}

} // namespace

int32_t CItem::GetLook(CString& sCode, CGameSprite* pSprite)
{
    sCode.Empty();
    CItemRead read(m_pResource);
    if (read.Data() == nullptr)
        return LookNone;
    const uint16_t type = read.U16(ItemTypeOffset);
    DK_ASSERT_MSG(type != 35 && type <= 41, "CItem: item type that cannot be equipped");
    // The field is two characters without a terminator; the added 0 makes it usable as a string.
    const char appearance[3] = {static_cast<char>(read.Data()[AppearanceOffset]),
                                static_cast<char>(read.Data()[AppearanceOffset + 1]), 0};
    int32_t nKind = LookNone;
    if (type == 2) {
        nKind = LookArmor;
        // Takes the third hex digit from the right of the animation id: 0x6210 gives 0x200. A 'W'
        // look fits only 0x200 and other looks fit only the rest, so "4W" gives "4" on 0x6210 but
        // falls back to "1" on 0x6110. The robe is tested first and skips this rule.
        const uint16_t subKind = CreatureAnimationId(pSprite) & 0xF00;
        if (m_resRef == CResourceName(FactionRobeItem))
            sCode = "d";
        else if ((appearance[1] == 'W' && subKind != 0x200) || (appearance[1] != 'W' && subKind == 0x200))
            sCode = "1";
        else
            sCode = CString(appearance[0]);
    } else if (type == 7) {
        nKind = LookHelmet;
        sCode = appearance;
    } else if (type == 12) {
        nKind = LookShield;
        sCode = appearance;
    } else if (type == 24 || type == 28) {
        // The code stays empty but the kind is still a weapon, so Equip goes on to set its attack
        // motions and colour.
        nKind = LookWeapon;
    } else if (IsWeaponType(type)) {
        nKind = LookWeapon;
        sCode = appearance;
    }
    // Blank padding is removed, so an appearance of two spaces gives an empty code, which Equip
    // turns into '1' for armour.
    sCode.TrimLeft();
    sCode.TrimRight();
    return nKind;
}

void CItem::Equip(CGameSprite* pSprite, BOOL bNoEffects)
{
    // Held for the whole method, so that the ability record passed to EquipWeapon stays demanded
    // while it is used.
    CItemRead read(m_pResource);
    if (read.Data() == nullptr)
        return;
    CString sCode;
    const int32_t nLook = GetLook(sCode, pSprite);
    const uint8_t* pColors = CreatureColors(pSprite);
    CGameAnimation& animation = pSprite->GetAnimation();
    switch (nLook) {
    case LookArmor:
        animation.EquipArmor(sCode.IsEmpty() ? '1' : sCode[0], pColors);
        break;
    case LookHelmet:
        animation.EquipHelmet(sCode, pColors);
        break;
    case LookShield:
        animation.EquipShield(sCode, pColors);
        break;
    case LookWeapon: {
        // The attack motions come from the creature's selected ability, so m_selectedAbility must
        // be set before the weapon is equipped.
        const BYTE* pAbility = read.Resource()->GetAbility(pSprite->m_equipment.m_selectedAbility);
        DK_ASSERT_MSG(pAbility != nullptr, "CItem: weapon without its selected ability");
        const uint32_t dwFlags = read.U32(ItemFlagsOffset);
        animation.EquipWeapon(sCode, pColors, dwFlags, pAbility + AbilityAttackMotionOffset);
        // The weapon colour goes to the animation's weapon colour range,
        // marked item-coloured when the item says so.
        const int32_t nRange = animation.GetWeaponColorRange();
        CColorSetup* pSetup = animation.GetColorSetupForChange();
        // There are seven colour ranges; an index outside 0..6 or a missing colour setup leaves
        // the colours as they are.
        if (pSetup != nullptr && nRange >= 0 && nRange < 7) {
            pSetup->m_rangeColors[nRange] = read.U16(WeaponColorOffset);
            pSetup->m_rangeFlags[nRange] = (dwFlags & 0x1000) != 0 ? 1 : 0;
        }
        break;
    }
    default:
        break;
    }
    if (bNoEffects)
        return;
    // Equipping effects outside the resource are skipped.
    const int32_t nEffects = read.U16(EquipEffectCountOffset);
    for (int32_t i = 0; i < nEffects; ++i) {
        CGameEffect* pEffect = BuildEquipEffect(read.Resource(), i, pSprite);
        // The effect is handed over to the creature and not deleted here, unlike the temporary
        // ones in Unequip.
        if (pEffect != nullptr)
            pSprite->AddEffect(pEffect, IsWhileEquipped(*pEffect) ? 2 : 1, 1);
    }
}

void CItem::Unequip(CGameSprite* pSprite, BOOL bRefresh, BOOL bNoEffects)
{
    int32_t nLook = LookNone;
    {
        // The block limits the demand to the part that reads the resource; after it only the look
        // kind is needed.
        CItemRead read(m_pResource);
        if (read.Data() == nullptr)
            return;
        if (!bNoEffects) {
            const int32_t nEffects = read.U16(EquipEffectCountOffset);
            for (int32_t i = 0; i < nEffects; ++i) {
                CGameEffect* pEffect = BuildEquipEffect(read.Resource(), i, pSprite);
                // The rebuilt effect serves as a pattern for what to remove. Effects with another
                // timing are not taken back by unequipping.
                if (pEffect != nullptr && IsWhileEquipped(*pEffect))
                    pSprite->m_equippedEffects.RemoveEffect(pEffect);
                // The pattern still belongs to this loop after RemoveEffect, so it is deleted on
                // every path; deleting null does nothing.
                delete pEffect;
            }
            if (nEffects > 0) {
                pSprite->m_effectsDirty = TRUE;
                // While the clock stands the creature's state pass does not
                // run: the whole re-evaluation runs now, as for an effect
                // added then (the effect lists alone leave out what the pass
                // adds to the statistics, the armour class among them).
                CVtxGame* pGame = Game();
                if (bRefresh && pGame != nullptr && pGame->m_clock.m_running == 0)
                    pSprite->ProcessStateChanges();
            }
        }
        CString sCode;
        // Called for the kind alone; the code it fills in is not used, since the look is being
        // reset.
        nLook = GetLook(sCode, pSprite);
    }
    const uint8_t* pColors = CreatureColors(pSprite);
    CGameAnimation& animation = pSprite->GetAnimation();
    // The attack motions of an empty hand, in the layout of the ability field.
    static const uint8_t EmptyHanded[12] = {34, 0, 33, 0, 33, 0};
    switch (nLook) {
    case LookArmor:
        // '1' is the same look Equip uses for armour with an empty code.
        animation.EquipArmor('1', pColors);
        break;
    case LookHelmet:
        animation.EquipHelmet(CString(), pColors);
        break;
    case LookShield:
        animation.EquipShield(CString(), pColors);
        break;
    case LookWeapon:
        // EmptyHanded holds three 16-bit little-endian percentages, 34, 33 and 33, which add up to
        // 100.
        animation.EquipWeapon(CString(), nullptr, 0, EmptyHanded);
        break;
    default:
        break;
    }
    // Taking the robe off puts the selected weapon back in the hand.
    if (m_resRef == CResourceName(FactionRobeItem)) {
        CItem* pWeapon = pSprite->m_equipment.m_items[pSprite->m_equipment.m_selectedWeapon];
        if (pWeapon != nullptr)
            pWeapon->Equip(pSprite, FALSE);
    }
}

// ---- Facilities nothing calls ---------------------------------------------------------------

int16_t CItem::GetDefaultCharges()
{
    // Reads ability 0 only and, unlike GetMaxUsageCount, does not answer 0 for a stackable item.
    CItemRead read(m_pResource);
    if (read.Data() == nullptr)
        return 0;
    const BYTE* pAbility = read.Resource()->GetAbility(0);
    return pAbility != nullptr ? ReadLE16s(pAbility + AbilityDefaultChargesOffset) : 0;
}

// Both look characters in one value, the first in the low byte: "4W" reads as 0x5734.
WORD CItem::GetAppearance()
{
    CItemRead read(m_pResource);
    return read.Data() != nullptr ? read.U16(AppearanceOffset) : 0;
}

void CItem::SetAppearance(WORD appearance)
{
    CItemRead read(m_pResource);
    // Changes the resource data and not this instance, so whatever else reads the same data sees
    // the new look.
    if (read.Data() != nullptr)
        WriteLE16(const_cast<BYTE*>(read.Data()) + AppearanceOffset, appearance);
}

void CItem::LoadSwingSounds()
{
    struct CSwing {
        const char* first;
        const char* second;
    };
    // A missing resource gives type 0, which ends in the default branch with no sounds.
    const uint16_t type = GetItemType();
    CSwing swing{nullptr, nullptr};
    switch (type) {
    case 5: case 15: swing = {"SWI_02A", "SWI_02B"}; break;
    case 14: case 18: case 24: swing = {"SWI_05A", "SWI_05B"}; break;
    case 16: case 17: case 19: case 21: case 25: case 28: swing = {"SWI_01A", "SWI_01B"}; break;
    case 20: case 26: case 30: swing = {"SWI_04A", "SWI_04B"}; break;
    case 22: case 23: swing = {"SWI_07A", "SWI_07B"}; break;
    case 27: case 31: swing = {"SWI_03A", "SWI_03B"}; break;
    case 29: swing = {"SWI_06A", "SWI_06B"}; break;
    // The one type with a single sound; it returns early because the code after the switch sets
    // two.
    case 9:
        m_swingSounds[0].SetResRef(CResourceName("ACT_02"));
        m_swingSoundCount = 1;
        return;
    default:
        // Type 13 and types from 32 up keep whatever sounds and count were set before, while the
        // remaining types reset the count to 0.
        if (type == 13 || type >= 32)
            return;
        m_swingSoundCount = 0;
        return;
    }
    // Reached only from cases that set both names, so neither pointer is null here.
    m_swingSounds[0].SetResRef(CResourceName(swing.first));
    m_swingSounds[1].SetResRef(CResourceName(swing.second));
    m_swingSoundCount = 2;
}
