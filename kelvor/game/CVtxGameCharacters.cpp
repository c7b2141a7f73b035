// The game state's party members and characters.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CItem.h"
#include "game/CVtxGameHolds.h"
#include "message/CMessage.h"

// The object id of a party member; -1 at or past the party count.
int32_t CVtxGame::GetCharacterId(int16_t nIndex)
{
    if (nIndex < 0 || nIndex >= m_partyCount || nIndex >= kCharacterSlotCount)
        return -1;
    return m_partyIds[nIndex];
}

namespace {

// The classes whose levels a listing shows, for each class 1..18 (0 ends a
// list): the combinations list their components.
const uint8_t* ListedClasses(uint8_t nClass)
{
    static const uint8_t kCombinations[][4] = {
        {7, 2, 1, 0},  {8, 2, 3, 0},  {9, 2, 4, 0},  {10, 2, 1, 4}, {13, 1, 4, 0},
        {14, 3, 1, 0}, {15, 3, 4, 0}, {16, 2, 11, 0}, {17, 2, 1, 3}, {18, 3, 12, 0},
    };
    for (const uint8_t* pEntry : kCombinations)
        if (pEntry[0] == nClass)
            return pEntry + 1;
    return nullptr;
}

} // namespace

// The protagonist's animation takes the appearance; a weapon is put on the
// changed animation again unless the appearance is 1 or 2.
BYTE CVtxGame::SetProtagonistAppearance(int32_t nA, int32_t nB)
{
    CGameObject* pObject = nullptr;
    const int32_t nId = GetCharacterId(0);
    const BYTE nResult = m_objectRegistry.GetShareFast(nId, &pObject);
    if (nResult != CGameObjectRegistry::kDone)
        return nResult;
    CGameSprite* pCreature = static_cast<CGameSprite*>(pObject);
    pCreature->GetAnimation().GetAnimationType()->SetAppearance(nA, nB, TRUE);
    if (nA <= 0 || nA > 2) {
        if (CItem* pWeapon = pCreature->m_equipment.m_items[pCreature->m_equipment.m_selectedWeapon]) {
            pWeapon->Unequip(pCreature, TRUE, FALSE);
            pWeapon->Equip(pCreature, FALSE);
        }
    }
    m_objectRegistry.ReleaseShareFast(nId);
    return FALSE;
}

// The global variable "Appearance"; 0 when there is none.
int32_t CVtxGame::GetAppearance()
{
    const CGameVariable* pVariable = m_globalVariables.FindVariable("Appearance");
    return pVariable != nullptr ? pVariable->m_intValue : 0;
}

// The leader's pointer resource is emptied so that it shows the mode's own.
void CVtxGame::SetInteractionMode(int16_t nMode)
{
    interactionMode = nMode;
    if (selectionGroup.IsEmpty())
        return;
    const int32_t nLeader = selectionGroup.GetLeaderId();
    if (CGameSprite* pLeader = vtxgame::ShareCreature(nLeader)) {
        pLeader->m_cursorResRef = CResourceName();
        vtxgame::ReleaseShare(nLeader);
    }
}

// The settings advertise the area of the first character that can be read.
void CVtxGame::UpdateSettingsAreaName()
{
    for (int32_t nId : m_fixedCharacterSlots) {
        CGameSprite* pCreature = vtxgame::ShareCreature(nId);
        if (pCreature == nullptr)
            continue;
        const CString sArea = pCreature->m_pArea != nullptr ? pCreature->m_pArea->resourceName.GetString() : CString();
        m_multiplayerSettings.SetAreaName(sArea, pCreature->m_pos.x, pCreature->m_pos.y);
        vtxgame::ReleaseShare(nId);
        return;
    }
}

BOOL CVtxGame::GetListingCharacterInfo(int16_t nSlot, CString& sName, CString& sRace, CString& sClass,
                                       CString& sLevel)
{
    const int32_t nId = GetFixedCharacterId(nSlot);
    CGameSprite* pCreature = vtxgame::DenyCreature(nId);
    if (pCreature == nullptr)
        return FALSE;
    const CAIObjectType& cType = pCreature->m_typeAI;
    sName = pCreature->GetName();
    m_ruleTables.GetRaceText(cType.m_race, sRace);
    m_ruleTables.GetClassNameText(cType.m_class, sClass);

    uint8_t nFirst = 0;
    uint8_t nSecond = 0;
    cType.GetClassPair(nFirst, nSecond);
    uint8_t listed[3] = {};
    int nListed = 0;
    if (nFirst != nSecond) {
        listed[nListed++] = nFirst;
        listed[nListed++] = nSecond;
    } else if (const uint8_t* pClasses = ListedClasses(cType.m_class)) {
        for (int i = 0; i < 3 && pClasses[i] != 0; ++i)
            listed[nListed++] = pClasses[i];
    } else if (cType.m_class >= 1 && cType.m_class <= 18) {
        listed[nListed++] = cType.m_class;
    }
    sLevel.Empty();
    for (int i = 0; i < nListed; ++i) {
        CString sPart;
        sPart.Format(i == 0 ? "%d" : "/%d", pCreature->GetDerivedStats().GetClassLevel(cType.m_class, listed[i]));
        sLevel += sPart;
    }
    vtxgame::ReleaseDeny(nId);
    return TRUE;
}

// A quest-critical item held on the pointer goes into the creature's
// inventory (slots 22..35): the highest empty slot, else in place of the
// highest item that is not critical; otherwise, and for any other item, it
// is discarded.
void CVtxGame::KeepCriticalItem(CItem* pItem, int32_t nCreatureId)
{
    constexpr uint32_t kCritical = 0x1;
    if ((pItem->GetItemFlags() & kCritical) == 0) {
        AddDisposableItem(pItem);
        return;
    }
    CGameSprite* pCreature = vtxgame::ShareCreature(nCreatureId);
    if (pCreature == nullptr)
        return;
    CItem** pSlots = pCreature->m_equipment.m_items;
    int nEmpty = -1;
    int nReplaceable = -1;
    for (int nSlot = 22; nSlot <= 35; ++nSlot) {
        if (pSlots[nSlot] == nullptr)
            nEmpty = nSlot;
        else if ((pSlots[nSlot]->GetItemFlags() & kCritical) == 0)
            nReplaceable = nSlot;
    }
    const int nSlot = nEmpty != -1 ? nEmpty : nReplaceable;
    if (nSlot == -1) {
        AddDisposableItem(pItem);
    } else {
        if (pSlots[nSlot] != nullptr)
            AddDisposableItem(pSlots[nSlot]);
        pSlots[nSlot] = pItem;
        if (g_pKelvorDravek != nullptr)
            g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageSetInventory(pCreature, nCreatureId, nCreatureId), 0);
    }
    vtxgame::ReleaseShare(nCreatureId);
}

// Only one item that "itemexcl" marks may be worn at a time.
BOOL CVtxGame::IsExclusiveItemEquipped(CGameSprite* pCreature, int16_t nSlot, CItem* pItem, int32_t& nValue)
{
    nValue = -1;
    if (pItem == nullptr || m_ruleTables.GetItemExclusion(pItem) == 0)
        return FALSE;
    for (int16_t i = 0; i <= 9; ++i) {
        CItem* pWorn = pCreature->m_equipment.m_items[i];
        if (i != nSlot && pWorn != nullptr && m_ruleTables.GetItemExclusion(pWorn) != 0)
            return TRUE;
    }
    return FALSE;
}
