// The creature's item queries: finding items by name and by dialogue, the
// weight and count of what it carries, and its quick weapons.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "effect/CGameEffect.h"
#include "frame/DkAssert.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/CProjectile.h"
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"

using Equipment = CGameSpriteEquipment;

namespace {

// The effect count of an item ability record.
constexpr uint32_t kQueryAbilityEffectCount = 30;

// Quick weapon buttons by companion index 0..7.
constexpr int32_t kCompanionQuickWeapons[8] = {4, 2, 2, 2, 4, 4, 2, 1};
// Quick weapon buttons by class 0..18; a creature of no class has four.
constexpr int32_t kClassQuickWeapons[19] = {4, 1, 4, 1, 2, 1, 3, 2, 2, 2, 1, 1, 3, 1, 1, 1, 2, 2, 1};

// The name as the slots keep item names: upper case.
CResourceName UpperCased(const CResourceName& name)
{
    CString text = name.GetString();
    text.MakeUpper();
    return CResourceName(text);
}

// Frees every record of a button list and the list.
void FreeButtonList(CAbilityButtonList* pList)
{
    if (pList == nullptr)
        return;
    while (!pList->IsEmpty())
        delete pList->RemoveHead();
    delete pList;
}

// The first record of a list, copied into the record; false when the list
// is empty. The list is freed either way.
bool TakeFirstButton(CAbilityButtonList* pList, CActionButtonRecord& record)
{
    const bool bFound = pList != nullptr && !pList->IsEmpty();
    if (bFound)
        record = *pList->GetHead();
    FreeButtonList(pList);
    return bFound;
}

// An add-effect message from the creature to the target.
void QueueEffect(CGameEffect* pEffect, int32_t nCallerId, int32_t nTargetId)
{
    g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageAddEffect(pEffect, nCallerId, nTargetId), FALSE);
}

} // namespace

int32_t CGameSprite::FindItemSlot(const CResourceName& name, int32_t n)
{
    const CResourceName wanted = UpperCased(name);
    for (int32_t nSlot = 0; nSlot < Equipment::NUM_SLOTS; ++nSlot) {
        const CItem* pItem = m_equipment.m_items[nSlot];
        if (pItem != nullptr && pItem->m_resRef == wanted && n-- == 0)
            return nSlot;
    }
    return -1;
}

int32_t CGameSprite::FindItemSlotFromEnd(const CResourceName& name, int32_t n)
{
    const CResourceName wanted = UpperCased(name);
    for (int32_t nSlot = Equipment::NUM_SLOTS - 1; nSlot >= 0; --nSlot) {
        const CItem* pItem = m_equipment.m_items[nSlot];
        if (pItem != nullptr && pItem->m_resRef == wanted && n-- == 0)
            return nSlot;
    }
    return -1;
}

int32_t CGameSprite::FindItemWithDialog(const CResourceName& dialog, DWORD* pNameRef)
{
    const CResourceName wanted = UpperCased(dialog);
    for (int32_t nSlot = 0; nSlot < Equipment::NUM_SLOTS; ++nSlot) {
        const CItem* pItem = m_equipment.m_items[nSlot];
        if (pItem == nullptr || pItem->m_dialogResRef != wanted)
            continue;
        if (pNameRef != nullptr)
            *pNameRef = pItem->m_dialogNameRef;
        return nSlot;
    }
    return -1;
}

int32_t CGameSprite::GetTotalItemWeight()
{
    int32_t nWeight = 0;
    for (CItem* pItem : m_equipment.m_items)
        if (pItem != nullptr)
            nWeight += static_cast<int32_t>(pItem->GetWeight());
    return nWeight;
}

void CGameSprite::CountInventoryItems(int32_t& nCount, int32_t& nCapacity)
{
    nCapacity = Equipment::SLOT_LAST_INVENTORY - Equipment::SLOT_FIRST_INVENTORY + 1;
    nCount = 0;
    for (int32_t nSlot = Equipment::SLOT_FIRST_INVENTORY; nSlot <= Equipment::SLOT_LAST_INVENTORY; ++nSlot)
        if (m_equipment.m_items[nSlot] != nullptr)
            ++nCount;
}

// A companion's count is its own; any other creature's follows its class.
int32_t CGameSprite::GetQuickWeaponSlotCount()
{
    const int32_t nCompanion = GetCompanionIndex(CString(GetScriptName()));
    if (nCompanion >= 0 && nCompanion < 8)
        return kCompanionQuickWeapons[nCompanion];
    const uint8_t nClass = m_typeAI.m_class;
    return nClass < 19 ? kClassQuickWeapons[nClass] : NUM_QUICK_WEAPONS;
}

// An item in the override weapon slot shows its first ability on every
// quick weapon button; a button that names no slot shows the default
// weapon's first ability and keeps it.
void CGameSprite::GetQuickWeaponButton(int32_t nIndex, CActionButtonRecord& record)
{
    if (nIndex < 0 || nIndex > 3)
        ReportAssertionFailure(__LINE__, "ObjCreature", "Trying to access illegal duick weapon slot");
    if (m_equipment.m_items[Equipment::SLOT_OVERRIDE_WEAPON] != nullptr &&
        TakeFirstButton(BuildItemAbilityButtonList(Equipment::SLOT_OVERRIDE_WEAPON, 1, -1), record))
        return;
    record = m_quickWeapons[nIndex];
    if (record.m_key.m_slot != -1)
        return;
    if (TakeFirstButton(BuildItemAbilityButtonList(Equipment::SLOT_DEFAULT_WEAPON, 1, -1), record))
        m_quickWeapons[nIndex] = record;
}

// Delivers the effects of an item ability, then those of its launcher's
// first ability, each by its target byte.
void CGameSprite::ApplyItemAbilityEffects(CProjectile* pProjectile, CItem* pItem, int32_t nAbility,
                                          const POINT& ptTarget)
{
    if (pItem == nullptr)
        return;
    const BYTE* pAbility = pItem->GetAbility(nAbility);
    if (pAbility == nullptr)
        return;
    DeliverAbilityEffects(pProjectile, pItem, nAbility, ptTarget);
    if (CItem* pLauncher = GetLauncherItem(pAbility))
        DeliverAbilityEffects(pProjectile, pLauncher, 0, ptTarget);
}

void CGameSprite::DeliverAbilityEffects(CProjectile* pProjectile, CItem* pItem, int32_t nAbility,
                                        const POINT& ptTarget)
{
    const BYTE* pAbility = pItem->GetAbility(nAbility);
    if (pAbility == nullptr)
        return;
    CVtxGame* pGame = Game();
    const int32_t nEffects = platform::ReadLE16(pAbility + kQueryAbilityEffectCount);
    for (int32_t i = 0; i < nEffects; ++i) {
        CGameEffect* pEffect = pItem->GetAbilityEffect(nAbility, i);
        if (pEffect == nullptr)
            continue;
        pEffect->source = m_pos;
        pEffect->sourceId = m_id;
        pEffect->targetPoint = ptTarget;
        switch (pEffect->target) {
        case 1:
            QueueEffect(pEffect->Copy(), m_id, m_id);
            delete pEffect;
            break;
        case 2:
            if (pProjectile != nullptr)
                pProjectile->AddEffect(pEffect);
            else
                delete pEffect;
            break;
        case 3:
            for (int16_t n = 0; pGame != nullptr && n < pGame->m_partyCount; ++n) {
                const int32_t nMember = pGame->GetCharacterId(n);
                if (nMember != -1)
                    QueueEffect(pEffect->Copy(), m_id, nMember);
            }
            delete pEffect;
            break;
        case 4:
        case 5:
            if (GetArea() != nullptr)
                GetArea()->ApplyEffectToAll(pEffect, pEffect->target == 5);
            delete pEffect;
            break;
        default:
            delete pEffect;
            ReportAssertionFailure(__LINE__, "ObjCreature", "ApplyItemAbilityEffects: bad effect target");
            break;
        }
    }
}

void CGameSprite::ResolveAttackKind(uint8_t& nKind)
{
    if (nKind != 0 && nKind != 9)
        return;
    CItem* pWeapon = m_equipment.m_selectedWeapon < Equipment::NUM_SLOTS
                         ? m_equipment.m_items[m_equipment.m_selectedWeapon]
                         : nullptr;
    const BOOL bHasAbility = pWeapon != nullptr && pWeapon->GetAbility(m_equipment.m_selectedAbility) != nullptr;
    nKind = bHasAbility ? 0 : 8;
}
