// The creature's AI: its per-tick pass, notifications, the action runner and
// executor, movement, casting, travel, dialogue and item actions. Only the
// operations the messages call are here yet.
#include "creature/ObjCreature.h"

#include "game/CItem.h"
#include "game/CSpell.h"
#include "message/CMessage.h"

// Least body: the first weapon slot that holds an item, else the default
// weapon; the comparison of the weapons comes with the creature AI.
int16_t CGameSprite::SelectBestMeleeWeapon()
{
    CGameSpriteEquipment& equipment = m_equipment;
    equipment.m_selectedWeapon = CGameSpriteEquipment::SLOT_DEFAULT_WEAPON;
    for (uint8_t nSlot = CGameSpriteEquipment::SLOT_FIRST_WEAPON; nSlot <= CGameSpriteEquipment::SLOT_LAST_WEAPON;
         ++nSlot) {
        if (equipment.m_items[nSlot] != nullptr) {
            equipment.m_selectedWeapon = nSlot;
            break;
        }
    }
    equipment.m_selectedAbility = 0;
    return 1;
}

// Least body: the quiver slot whose first ability is ranged, fits the
// launcher and has the most uses becomes the weapon in use (ability 0), and
// the launcher's quick weapon button shows that slot's first weapon button.
// Without such a slot the best melee weapon is chosen and the answer is -1.
int16_t CGameSprite::SelectLauncherFor(CItem* pLauncher)
{
    int32_t nBest = -1;
    int16_t nBestCount = 0;
    for (int32_t nSlot = CGameSpriteEquipment::SLOT_FIRST_QUIVER; nSlot <= CGameSpriteEquipment::SLOT_LAST_QUIVER;
         ++nSlot) {
        CItem* pItem = m_equipment.m_items[nSlot];
        const BYTE* pAbility = pItem != nullptr ? pItem->GetAbility(0) : nullptr;
        if (pAbility == nullptr || pAbility[0] != 2 || !HasLauncher(pAbility, pLauncher))
            continue;
        const int16_t nCount = pItem->GetUsageCount(0);
        if (nBest < 0 || nCount > nBestCount) {
            nBest = nSlot;
            nBestCount = nCount;
        }
    }
    if (nBest < 0) {
        SelectBestMeleeWeapon();
        return -1;
    }
    m_equipment.m_selectedWeapon = static_cast<uint8_t>(nBest);
    m_equipment.m_selectedAbility = 0;
    for (int32_t nSlot = CGameSpriteEquipment::SLOT_FIRST_WEAPON; nSlot <= CGameSpriteEquipment::SLOT_LAST_WEAPON;
         ++nSlot) {
        if (pLauncher == nullptr || m_equipment.m_items[nSlot] != pLauncher)
            continue;
        CAbilityButtonList* pButtons = BuildItemAbilityButtonList(nBest, 1, -1);
        if (pButtons == nullptr)
            break;
        if (!pButtons->IsEmpty())
            m_quickWeapons[nSlot - CGameSpriteEquipment::SLOT_FIRST_WEAPON] = *pButtons->GetHead();
        while (!pButtons->IsEmpty())
            delete pButtons->RemoveHead();
        delete pButtons;
        break;
    }
    return static_cast<int16_t>(nBest);
}

// Least body: stands for playing a sound resource at the creature; the name
// is only kept in m_lastSoundResource.
void CGameSprite::PlaySoundResource(const CResourceName& sound)
{
    m_lastSoundResource = sound;
}

// Least body: stands for applying the pending state changes; there are none
// to apply.
BOOL CGameSprite::ProcessStateChanges()
{
    return TRUE;
}

// Least body: the class-granted abilities are refreshed with the creature
// AI's spell code.
void CGameSprite::UpdateClassInnateAbilities() {}

// Least body: the creature's level for the spell's kind (mage, priest, or
// the average level for any other), as the computed statistics give it; the
// low 8 bits count. 1 without a spell.
int32_t CGameSprite::GetCasterLevel(CSpell* spell)
{
    if (spell == nullptr)
        return 1;
    const uint8_t nClass = m_typeAI.GetClass();
    switch (spell->GetSpellType()) {
    case 1:
        return m_derivedStats.GetWizardCasterLevel(nClass);
    case 2:
        return m_derivedStats.GetPriestCasterLevel(nClass);
    default:
        return m_derivedStats.GetAverageLevel(nClass);
    }
}

// The level of the proficiency slot that the item's weapon kind (its item
// type) falls under; 0 for an item of no weapon kind.
int32_t CGameSprite::GetWeaponProficiency(CItem* item)
{
    if (item == nullptr)
        return 0;
    int32_t nSlot = -1;
    switch (item->GetItemType()) {
    case 15:
    case 27:
        nSlot = 5;
        break;
    case 16:
    case 19:
    case 20:
        nSlot = 1;
        break;
    case 17:
    case 26:
        nSlot = 4;
        break;
    case 21:
        nSlot = 2;
        break;
    case 25:
        nSlot = 3;
        break;
    case 28:
    case 41:
        nSlot = 0;
        break;
    default:
        return 0;
    }
    return GetProficiency(nSlot);
}

// Least body: stands for the AI's own step at the end of joining an area;
// it has nothing to do yet.
void CGameSprite::EnterAreaStep() {}
