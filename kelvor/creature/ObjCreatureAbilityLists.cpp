// The creature's ability button lists: the buttons of the spells, innate
// abilities and usable items it offers, and those of one item's abilities.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "effect/CGameEffect.h"
#include "game/CItem.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxButtonArray.h"
#include "util/ByteOrder.h"

namespace {

// Categories, which are also the locations an ability is offered at.
constexpr int16_t kLocationWeapon = 1;
constexpr int16_t kCategorySpells = 2;
constexpr int16_t kCategoryItems = 3;
constexpr int16_t kCategoryInnate = 4;

// Fields of an item or spell ability record.
constexpr uint32_t kAbilityLocation = 2;
constexpr uint32_t kAbilityIcon = 4;
constexpr uint32_t kAbilityTarget = 12;

// Ability types of the record's first byte, and the bits of its first word
// that offer it only on identified or only on unidentified items.
constexpr uint8_t kAbilityRanged = 2;
constexpr uint8_t kAbilityLauncher = 4;
constexpr uint16_t kAbilityIdentifiedOnly = 0x100;
constexpr uint16_t kAbilityUnidentifiedOnly = 0x200;

// An item of this type offers only its first ability; a scroll's ability
// whose first effect is the learning opcode is not used from the bar.
constexpr uint16_t kItemTypeScroll = 11;
constexpr uint16_t kOpcodeLearnSpell = CGameEffect::OPCODE_LEARN_SPELL;

constexpr int16_t kKeySpell = 1;
constexpr int16_t kKeyItem = 2;

// The disabled-spell-type entries of the computed statistics.
constexpr int kDisabledMage = 0;
constexpr int kDisabledPriest = 1;
constexpr int kDisabledInnate = 2;

// The bar never casts this spell.
constexpr char kAlwaysDisabledSpell[] = "SPWI105";

constexpr int kListBlockSize = 10;

uint16_t AbilityLocation(const BYTE* pAbility)
{
    return platform::ReadLE16(pAbility + kAbilityLocation);
}

// The identified bits of the ability against the item's identified flag.
bool IsOfferedFor(CItem* pItem, const BYTE* pAbility)
{
    const uint16_t nWord = platform::ReadLE16(pAbility);
    const bool bIdentified = (pItem->m_flags & CItem::FlagIdentified) != 0;
    if ((nWord & kAbilityIdentifiedOnly) != 0 && !bIdentified)
        return false;
    if ((nWord & kAbilityUnidentifiedOnly) != 0 && bIdentified)
        return false;
    return true;
}

bool IsLearnScrollAbility(CItem* pItem, int32_t nAbility)
{
    if (pItem->GetItemType() != kItemTypeScroll)
        return false;
    CGameEffect* pEffect = pItem->GetAbilityEffect(nAbility, 0);
    const bool bLearn = pEffect != nullptr && pEffect->opcode == kOpcodeLearnSpell;
    delete pEffect;
    return bLearn;
}

CActionButtonRecord* FindSpellRecord(CAbilityButtonList& list, const CResourceName& spell)
{
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        CActionButtonRecord* pRecord = list.GetNext(pos);
        if (pRecord->m_key.m_type == kKeySpell && pRecord->m_key.m_resRef == spell)
            return pRecord;
    }
    return nullptr;
}

// The usable-items page: the worn and quiver slots, the quick items and the
// weapon slots; under "Quick Item Mapping" the last three quick items have
// keys of their own and stay off the page.
void AddUsableItemButtons(CGameSprite& creature, CAbilityButtonList& list, BOOL bFirstOnly)
{
    const CVtxGame* pGame = Game();
    const bool bQuickItemMapping = pGame != nullptr && pGame->m_options.m_quickItemMapping != 0;
    for (int32_t nSlot = 0; nSlot <= CGameSpriteEquipment::SLOT_LAST_WEAPON; ++nSlot) {
        if (nSlot >= 20 && nSlot < CGameSpriteEquipment::SLOT_FIRST_WEAPON)
            continue;
        if (bQuickItemMapping && nSlot >= 17 && nSlot <= 19)
            continue;
        CItem* pItem = creature.m_equipment.m_items[nSlot];
        if (pItem == nullptr)
            continue;
        const int32_t nCount = pItem->GetAbilityCount();
        for (int32_t n = 0; n < nCount; ++n) {
            if (IsLearnScrollAbility(pItem, n))
                continue;
            const BYTE* pAbility = pItem->GetAbility(n);
            if (pAbility == nullptr || !IsOfferedFor(pItem, pAbility) || AbilityLocation(pAbility) != kCategoryItems)
                continue;
            if (pAbility[0] == kAbilityLauncher ||
                (pAbility[0] == kAbilityRanged && !creature.HasLauncher(pAbility, nullptr)))
                continue;
            CActionButtonRecord* pRecord = new CActionButtonRecord;
            creature.FillItemAbilityButton(pItem, nSlot, n, pAbility, *pRecord);
            list.AddTail(pRecord);
            if (bFirstOnly)
                return;
        }
    }
}

// One record per spell, counting its ready copies that the bar may offer.
// Returns true once the page test (first only) has its record.
bool AddSpellButtons(CGameSprite& creature, CAbilityButtonList& list,
                     CTypedPtrList<CPtrList, CMemorizedSpell*>& copies, int nDisabledType, int16_t nCategory,
                     BOOL bFirstOnly)
{
    for (POSITION pos = copies.GetHeadPosition(); pos != nullptr;) {
        const CMemorizedSpell* pCopy = copies.GetNext(pos);
        const bool bReady = (pCopy->m_flags & CMemorizedSpell::FLAG_READY) != 0;
        if (!bReady || (pCopy->m_flags & CMemorizedSpell::FLAG_DISABLED) != 0)
            continue;
        CSpell spell(pCopy->m_resRef);
        spell.Demand();
        const BYTE* pAbility = nullptr;
        if (creature.ChooseSpellAbility(spell, pAbility) != -1) {
            if (CActionButtonRecord* pSame = FindSpellRecord(list, pCopy->m_resRef)) {
                ++pSame->m_count;
            } else if (AbilityLocation(pAbility) == nCategory) {
                CActionButtonRecord* pRecord = new CActionButtonRecord;
                pRecord->m_icon = CResourceName::FromField(pAbility + kAbilityIcon);
                pRecord->m_name = spell.GetName();
                pRecord->m_key.m_tooltip = pRecord->m_name;
                pRecord->m_key.m_type = kKeySpell;
                pRecord->m_key.m_resRef = pCopy->m_resRef;
                pRecord->m_key.m_target = static_cast<int16_t>(platform::ReadLE16(pAbility + kAbilityTarget));
                pRecord->m_count = 1;
                pRecord->m_disabled = creature.m_derivedStats.m_disabledSpellTypes[nDisabledType] != 0 ||
                                      pCopy->m_resRef == CResourceName(kAlwaysDisabledSpell);
                list.AddTail(pRecord);
            }
        }
        spell.Release();
        if (bFirstOnly && !list.IsEmpty())
            return true;
    }
    return false;
}

} // namespace

CAbilityButtonList* CGameSprite::BuildAbilityButtonList(int16_t nCategory, BOOL bFirstOnly)
{
    CAbilityButtonList* pList = new CAbilityButtonList(kListBlockSize);
    if (nCategory == kCategoryItems) {
        AddUsableItemButtons(*this, *pList, bFirstOnly);
    } else if (nCategory == kCategorySpells) {
        for (int32_t nLevel = 0; nLevel < NUM_PRIEST_LEVELS; ++nLevel) {
            if (AddSpellButtons(*this, *pList, m_memorizedPriest[nLevel], kDisabledPriest, nCategory, bFirstOnly))
                return pList;
        }
        for (int32_t nLevel = 0; nLevel < NUM_MAGE_LEVELS; ++nLevel) {
            if (AddSpellButtons(*this, *pList, m_memorizedMage[nLevel], kDisabledMage, nCategory, bFirstOnly))
                return pList;
        }
    } else if (nCategory == kCategoryInnate) {
        AddSpellButtons(*this, *pList, m_memorizedInnate, kDisabledInnate, nCategory, bFirstOnly);
    }
    return pList;
}

// The override weapon stands for all four weapon slots, and an empty weapon
// slot for the default weapon. A launcher's ability lists what it can shoot
// from the quiver instead of itself.
CAbilityButtonList* CGameSprite::BuildItemAbilityButtonList(int32_t nSlot, int16_t nLocation, int32_t nAbility)
{
    if (nSlot < 0 || nSlot >= CGameSpriteEquipment::NUM_SLOTS)
        return new CAbilityButtonList(kListBlockSize);
    CItem* const* items = m_equipment.m_items;
    if (nLocation == kLocationWeapon && items[CGameSpriteEquipment::SLOT_OVERRIDE_WEAPON] != nullptr &&
        nSlot >= CGameSpriteEquipment::SLOT_FIRST_WEAPON) {
        if (nSlot == CGameSpriteEquipment::SLOT_FIRST_WEAPON)
            return BuildItemAbilityButtonList(CGameSpriteEquipment::SLOT_OVERRIDE_WEAPON, kLocationWeapon, -1);
        return new CAbilityButtonList(kListBlockSize);
    }
    CItem* pItem = items[nSlot];
    if (pItem == nullptr) {
        if (nLocation == kLocationWeapon && nSlot != CGameSpriteEquipment::SLOT_DEFAULT_WEAPON)
            return BuildItemAbilityButtonList(CGameSpriteEquipment::SLOT_DEFAULT_WEAPON, kLocationWeapon, -1);
        return new CAbilityButtonList(kListBlockSize);
    }

    CAbilityButtonList* pList = new CAbilityButtonList(kListBlockSize);
    int32_t nFirst = nAbility;
    int32_t nLast = nAbility;
    if (nAbility == -1) {
        nFirst = 0;
        nLast = pItem->GetAbilityCount() - 1;
    }
    if (pItem->GetItemType() == kItemTypeScroll)
        nLast = nFirst == 0 ? 0 : -1;
    for (int32_t n = nFirst; n <= nLast; ++n) {
        const BYTE* pAbility = pItem->GetAbility(n);
        if (pAbility == nullptr || !IsOfferedFor(pItem, pAbility))
            continue;
        if (pAbility[0] != kAbilityLauncher) {
            if (AbilityLocation(pAbility) != nLocation ||
                (pAbility[0] == kAbilityRanged && !HasLauncher(pAbility, nullptr)))
                continue;
            CActionButtonRecord* pRecord = new CActionButtonRecord;
            FillItemAbilityButton(pItem, nSlot, n, pAbility, *pRecord);
            pRecord->m_isDefaultWeapon = nSlot == CGameSpriteEquipment::SLOT_DEFAULT_WEAPON;
            pList->AddTail(pRecord);
            continue;
        }
        for (int32_t nQuiver = CGameSpriteEquipment::SLOT_FIRST_QUIVER;
             nQuiver <= CGameSpriteEquipment::SLOT_LAST_QUIVER; ++nQuiver) {
            CItem* pAmmunition = items[nQuiver];
            if (pAmmunition == nullptr)
                continue;
            const int32_t nAmmoLast = nAbility == -1 ? pAmmunition->GetAbilityCount() - 1 : nAbility;
            for (int32_t a = nFirst; a <= nAmmoLast; ++a) {
                const BYTE* pAmmoAbility = pAmmunition->GetAbility(a);
                if (pAmmoAbility == nullptr || AbilityLocation(pAmmoAbility) != nLocation ||
                    pAmmoAbility[0] == kAbilityLauncher || !HasLauncher(pAmmoAbility, pItem))
                    continue;
                CActionButtonRecord* pRecord = new CActionButtonRecord;
                pRecord->m_icon = CResourceName::FromField(pAmmoAbility + kAbilityIcon);
                pRecord->m_name = pAmmunition->GetName();
                pRecord->m_key.m_type = kKeyItem;
                pRecord->m_key.m_slot = static_cast<int16_t>(nQuiver);
                pRecord->m_key.m_ability = static_cast<int16_t>(a);
                pRecord->m_key.m_target = static_cast<int16_t>(platform::ReadLE16(pAmmoAbility + kAbilityTarget));
                pRecord->m_key.m_tooltip = GetItemAbilityTooltip(pAmmunition, a);
                pRecord->m_count = pAmmunition->GetUsageCount(a);
                pRecord->m_secondIcon = pItem->GetIcon();
                pRecord->m_secondName = pItem->GetName();
                pList->AddTail(pRecord);
            }
        }
    }
    return pList;
}
