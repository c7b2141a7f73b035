// The creature's button records and quick slots: the quick weapon, spell
// and item buttons, their counts, and the selection of a quick weapon.
#include "creature/ObjCreature.h"

#include "frame/DkAssert.h"
#include "game/CItem.h"
#include "game/CRuleTables.h"
#include "game/CSelectionGroup.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUI.h"
#include "util/ByteOrder.h"

#include <cstdlib>

namespace {

// Fields of an item or spell ability record.
constexpr uint32_t kAbilityIcon = 4;
constexpr uint32_t kAbilityTarget = 12;

// Ability key types.
constexpr int16_t kKeySpell = 1;
constexpr int16_t kKeyItem = 2;

// Ability types of the record's first byte.
constexpr uint8_t kAbilityRanged = 2;
constexpr uint8_t kAbilityLauncher = 4;

// The world screen's panel that shows the quick buttons.
constexpr uint32_t kActionBarPanel = 3;

// The interaction cursor of a weapon that is clicked again: attack.
constexpr uint8_t kCursorAttack = 12;
constexpr int16_t kInteractionPickCreature = 2;

// Ready copies of the name in a kind's lists; bExists notes any copy.
int16_t CountReadyCopies(CTypedPtrList<CPtrList, CMemorizedSpell*>* pLists, int32_t nLists,
                         const CResourceName& name, bool& bExists)
{
    int16_t nReady = 0;
    for (int32_t nLevel = 0; nLevel < nLists; ++nLevel) {
        for (POSITION pos = pLists[nLevel].GetHeadPosition(); pos != nullptr;) {
            const CMemorizedSpell* pCopy = pLists[nLevel].GetNext(pos);
            if (pCopy->m_resRef != name)
                continue;
            bExists = true;
            if ((pCopy->m_flags & CMemorizedSpell::FLAG_READY) != 0)
                ++nReady;
        }
    }
    return nReady;
}

// A 2DA cell as a decimal number; -1 when it does not read as one.
DWORD ParseStringRef(const CString& sCell)
{
    const char* pText = static_cast<LPCSTR>(sCell);
    char* pEnd = nullptr;
    const long long nValue = std::strtoll(pText, &pEnd, 10);
    if (pEnd == pText)
        return 0xFFFFFFFF;
    return static_cast<DWORD>(static_cast<uint64_t>(nValue));
}

} // namespace

// ---- Shared pieces of the button records ----

DWORD CGameSprite::GetItemAbilityTooltip(CItem* pItem, int32_t nAbility)
{
    DWORD nTooltip = 0xFFFFFFFF;
    if (CVtxGame* pGame = Game()) {
        CString sColumn;
        sColumn.Format("%d", nAbility + 1);
        nTooltip = ParseStringRef(pGame->m_ruleTables.TOOLTIP.GetAtByName(sColumn, pItem->m_resRef.GetString()));
    }
    return nTooltip == 0xFFFFFFFF ? pItem->GetName() : nTooltip;
}

// An item that stacks counts its stack; an ability with charges of its own
// counts them but does not show the number.
void CGameSprite::FillItemAbilityButton(CItem* pItem, int32_t nSlot, int32_t nAbility, const BYTE* pAbility,
                                        CActionButtonRecord& record)
{
    record.m_icon = CResourceName::FromField(pAbility + kAbilityIcon);
    record.m_name = pItem->GetName();
    record.m_key.m_type = kKeyItem;
    record.m_key.m_slot = static_cast<int16_t>(nSlot);
    record.m_key.m_ability = static_cast<int16_t>(nAbility);
    record.m_key.m_target = static_cast<int16_t>(platform::ReadLE16(pAbility + kAbilityTarget));
    record.m_key.m_tooltip = GetItemAbilityTooltip(pItem, nAbility);
    const bool bOwnCharges = pItem->GetMaxUsageCount(nAbility) > 0;
    record.m_count = 0;
    if (pItem->GetMaxStackAmount() > 1 || bOwnCharges)
        record.m_count = pItem->GetUsageCount(nAbility);
    if (bOwnCharges)
        record.m_showCount = 0;
    if (CItem* pLauncher = GetLauncherItem(pAbility)) {
        record.m_secondIcon = pLauncher->GetIcon();
        record.m_secondName = pLauncher->GetName();
    }
}

int32_t CGameSprite::ChooseSpellAbility(CSpell& spell, const BYTE*& pAbility)
{
    pAbility = nullptr;
    int32_t nChosen = -1;
    const int32_t nLevel = GetCasterLevel(&spell);
    const int32_t nCount = spell.GetAbilityCount();
    for (int32_t n = 0; n < nCount; ++n) {
        const BYTE* pRecord = spell.GetAbility(n);
        if (pRecord == nullptr || platform::ReadLE16(pRecord + CSpell::AbilityMinLevelOffset) > nLevel)
            break;
        pAbility = pRecord;
        nChosen = n;
    }
    return nChosen;
}

// ---- Filling quick buttons ----

// Priest copies are counted first; the mage copies only when no priest copy
// is ready, the innate ones only when no mage copy is either. Only the
// named fields change.
void CGameSprite::GetQuickSpellButton(const CResourceName& spell, CActionButtonRecord& record)
{
    if (spell.IsEmpty())
        return;
    bool bExists = false;
    int16_t nReady = CountReadyCopies(m_memorizedPriest, NUM_PRIEST_LEVELS, spell, bExists);
    if (nReady == 0)
        nReady = CountReadyCopies(m_memorizedMage, NUM_MAGE_LEVELS, spell, bExists);
    if (nReady == 0)
        nReady = CountReadyCopies(&m_memorizedInnate, 1, spell, bExists);
    if (!bExists)
        return;
    CSpell cSpell(spell);
    cSpell.Demand();
    const BYTE* pAbility = nullptr;
    if (ChooseSpellAbility(cSpell, pAbility) != -1) {
        record.m_icon = CResourceName::FromField(pAbility + kAbilityIcon);
        record.m_name = cSpell.GetName();
        record.m_key.m_tooltip = record.m_name;
        record.m_key.m_type = kKeySpell;
        record.m_key.m_resRef = spell;
        record.m_key.m_target = static_cast<int16_t>(platform::ReadLE16(pAbility + kAbilityTarget));
        record.m_count = nReady;
    }
    cSpell.Release();
}

// Nothing for an empty slot, a missing ability, a launcher's own ability or
// a ranged one without its launcher. Only the named fields change.
void CGameSprite::GetQuickItemButton(int32_t nSlot, int32_t nAbility, CActionButtonRecord& record)
{
    if (nSlot < 0 || nAbility < 0 || nSlot >= CGameSpriteEquipment::NUM_SLOTS)
        return;
    CItem* pItem = m_equipment.m_items[nSlot];
    if (pItem == nullptr)
        return;
    const BYTE* pAbility = pItem->GetAbility(nAbility);
    if (pAbility == nullptr || pAbility[0] == kAbilityLauncher)
        return;
    if (pAbility[0] == kAbilityRanged && !HasLauncher(pAbility, nullptr))
        return;
    FillItemAbilityButton(pItem, nSlot, nAbility, pAbility, record);
}

// The shown weapon; the default weapon's key while the slot holds nothing
// with that ability.
void CGameSprite::GetSelectedWeaponButton(CActionButtonRecord& record)
{
    record = CActionButtonRecord();
    record.m_icon = CResourceName("NOICON");
    record.m_count = 0;
    record.m_key.m_type = kKeyItem;
    record.m_key.m_slot = CGameSpriteEquipment::SLOT_DEFAULT_WEAPON;
    record.m_key.m_ability = 1;
    record.m_key.m_tooltip = 0xFFFFFFFF;
    if (m_shownWeaponSlot >= CGameSpriteEquipment::NUM_SLOTS)
        return;
    CItem* pItem = m_equipment.m_items[m_shownWeaponSlot];
    const BYTE* pAbility = pItem != nullptr ? pItem->GetAbility(m_shownWeaponAbility) : nullptr;
    if (pAbility == nullptr)
        return;
    record.m_icon = CResourceName::FromField(pAbility + kAbilityIcon);
    record.m_key.m_slot = m_shownWeaponSlot;
    record.m_key.m_ability = m_shownWeaponAbility;
    record.m_key.m_tooltip = GetItemAbilityTooltip(pItem, m_shownWeaponAbility);
    if (pItem->GetMaxStackAmount() > 1)
        record.m_count = pItem->GetUsageCount(m_shownWeaponAbility);
}

// ---- Quick weapon selection ----

// Choosing the weapon that is already in use (or any while the override
// weapon is held) means attacking with it: the next click picks a creature.
void CGameSprite::SelectQuickWeapon(int32_t n)
{
    const uint8_t nWasSelected = m_equipment.m_selectedWeapon;
    const bool bOverride = m_equipment.m_items[CGameSpriteEquipment::SLOT_OVERRIDE_WEAPON] != nullptr;
    int32_t nChosen = -1;
    if (n < 0) {
        nChosen = CGameSpriteEquipment::SLOT_DEFAULT_WEAPON;
        m_shownWeaponSlot = CGameSpriteEquipment::SLOT_DEFAULT_WEAPON;
        m_shownWeaponAbility = 0;
        SelectWeaponAbility(CGameSpriteEquipment::SLOT_DEFAULT_WEAPON, 0, 1, 1);
        m_orderGiven = 1;
    } else if (!bOverride) {
        if (n >= NUM_QUICK_WEAPONS)
            ReportAssertionFailure(__LINE__, "ObjCreature.cpp", nullptr);
        const CAbilityKey& key = m_quickWeapons[n].m_key;
        if (key.m_slot == -1 || key.m_ability == -1)
            return;
        nChosen = key.m_slot;
        m_shownWeaponSlot = static_cast<uint8_t>(key.m_slot);
        m_shownWeaponAbility = static_cast<uint8_t>(key.m_ability);
        SelectWeaponAbility(static_cast<uint8_t>(key.m_slot), static_cast<uint8_t>(key.m_ability), 1, 1);
        m_orderGiven = 1;
    }
    if (nChosen != nWasSelected && !bOverride)
        return;
    if (CVtxGame* pGame = Game()) {
        pGame->targetKind = kCursorAttack;
        pGame->m_inputResource = CResourceName();
        pGame->SetInteractionMode(kInteractionPickCreature);
    }
}

// ---- Counts and refreshes ----

// Weapon and item buttons change at their first match only, spell buttons
// at every match; then the action bar shows the new counts.
void CGameSprite::UpdateQuickSlots(const CAbilityKey& key, int32_t nChange, BOOL bForceEmpty)
{
    if (!m_inParty)
        return;
    auto update = [&](CActionButtonRecord* buttons, int32_t nCount, bool bFirstOnly) {
        for (int32_t i = 0; i < nCount; ++i) {
            CActionButtonRecord& button = buttons[i];
            if (!(button.m_key == key))
                continue;
            button.m_count = static_cast<int16_t>(button.m_count + nChange);
            if (bForceEmpty || button.m_count <= 0)
                button = CActionButtonRecord();
            if (bFirstOnly)
                return;
        }
    };
    update(m_quickWeapons, NUM_QUICK_WEAPONS, true);
    update(m_quickSpells, NUM_QUICK_SPELLS, false);
    update(m_quickItems, NUM_QUICK_ITEMS, true);

    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    pGame->m_actionButtons.RestorePreviousMode();
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (CUILayoutPanel* pPanel = pWorld != nullptr ? pWorld->m_manager.GetPanel(kActionBarPanel) : nullptr)
        pPanel->InvalidateRect(nullptr);
}

// An item identified since the button was made shows its true name.
void CGameSprite::RefreshQuickItemSlot(int32_t n)
{
    if (n < 0 || n >= NUM_QUICK_ITEMS)
        return;
    CActionButtonRecord& button = m_quickItems[n];
    if (button.m_key.m_slot < 0 || button.m_key.m_slot >= CGameSpriteEquipment::NUM_SLOTS)
        return;
    if (CItem* pItem = m_equipment.m_items[button.m_key.m_slot]) {
        button.m_name = pItem->GetName();
        button.m_key.m_tooltip = button.m_name;
    }
}

void CGameSprite::RefreshQuickWeaponSlot(int32_t n)
{
    if (n < 0 || n >= NUM_QUICK_WEAPONS)
        return;
    CActionButtonRecord& button = m_quickWeapons[n];
    if (button.m_key.m_slot < 0 || button.m_key.m_slot >= CGameSpriteEquipment::NUM_SLOTS)
        return;
    if (CItem* pItem = m_equipment.m_items[button.m_key.m_slot]) {
        button.m_name = pItem->GetName();
        button.m_key.m_tooltip = button.m_name;
    }
}

// Only for a creature that is selected alone.
void CGameSprite::RemoveQuickSpell(const CString& sName, BOOL bSubstring)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    CSelectionGroup* pGroup = pGame->GetSelectionGroup();
    if (pGroup->GetCount() != 1 || pGroup->GetLeaderId() != m_id)
        return;
    for (CActionButtonRecord& button : m_quickSpells) {
        const CString sSpell = button.m_key.m_resRef.GetString();
        const bool bMatch = bSubstring ? sSpell.Find(static_cast<LPCSTR>(sName)) >= 0 : sSpell == sName;
        if (bMatch)
            button = CActionButtonRecord();
    }
}
