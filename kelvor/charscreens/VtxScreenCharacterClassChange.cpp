// The class change of a single-class member: who may take up a second
// class, whether the member's equipment allows it, the change itself and the
// equipment check that moves out what the member may no longer use.
#include "charscreens/VtxScreenCharacter.h"
#include "screen/VtxScreenCharacterData.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CRuleTables.h"
#include "game/CVtxGame.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace classchange {

// Creature-file offsets of the header fields the change touches.
constexpr uint32_t kOfsThac0 = 0x052;
// All four skills sit in consecutive bytes, 0x067 to 0x06A, which is why PrepareClassChange can
// clear them with a single memset.
constexpr uint32_t kOfsFirstSkill = 0x067; // open locks, stealth, find traps, pick pockets
constexpr uint32_t kSkillCount = 4;
constexpr uint32_t kOfsWisdom = 0x23B;
constexpr uint32_t kOfsDexterity = 0x23C;
constexpr uint32_t kOfsConstitution = 0x23D;
constexpr uint32_t kOfsRacialEnemy = 0x241;
constexpr uint32_t kOfsKit = 0x246;

constexpr uint8_t kNoEnemy = 255;
constexpr uint8_t kHuman = 1;

// Class ids of the selectors.
constexpr BYTE kMage = 1;
constexpr BYTE kFighter = 2;
constexpr BYTE kCleric = 3;
constexpr BYTE kThief = 4;
constexpr BYTE kBard = 5;
constexpr BYTE kPaladin = 6;
constexpr BYTE kDruid = 11;
constexpr BYTE kRanger = 12;

constexpr int32_t kProficiencySlots = 6;
constexpr int32_t kPriestLevels = 6;
constexpr int32_t kMageLevels = 9;

// Quick-weapon slots come first: they are the ones a class change empties
// most often, and a later slot may take what they give up.
constexpr int16_t kSlotOrder[] = {43, 44, 45, 46, 11, 12, 13, 14, 15, 5, 1, 6,
                                  0,  2,  7,  9,  3,  4,  8,  17, 18, 19, 20, 21};
// Both ends belong to the range. The position within it, slot minus 43, is compared with the
// number of quick-weapon slots the member has.
constexpr int16_t kFirstQuickWeaponSlot = 43;
constexpr int16_t kLastQuickWeaponSlot = 46;
constexpr int16_t kFirstFreeSlot = 0x7FFF;
constexpr int16_t kWholeStack = -1;

// The two bits work in opposite senses: an item is stuck when the cursed bit is set or when the
// droppable bit is clear.
constexpr uint32_t kItemCursed = 0x10;
constexpr uint32_t kItemDroppable = 0x4;

constexpr DWORD kTextMovedToPack = 65514;
constexpr DWORD kTextDropped = 65515;
// A COLORREF holds red in the low byte, then green, then blue, so this is red 215, green 215, blue
// 190.
constexpr COLORREF kFloatColour = 215 | (215 << 8) | (190 << 16);
constexpr int32_t kFloatFlags = CFloatMessage::FLAG_FADE_IN | CFloatMessage::FLAG_FADE_OUT | CFloatMessage::FLAG_STACK;
constexpr int32_t kFloatDuration = 52;

// The order is part of the data layout: entry i is looked up for the byte at OFS_SAVE_VS_DEATH +
// i, so reordering the names would store saving throws in each other's bytes.
const char* const kSaveNames[5] = {CRuleTables::DEATH, CRuleTables::WANDS, CRuleTables::POLY, CRuleTables::BREATH,
                                   CRuleTables::SPELL};

// A field of the stored header by creature-file offset.
inline uint8_t* Field(CGameSprite& creature, uint32_t nFileOffset)
{
    // The pointer leads into the record itself, so a write through it changes the creature at
    // once. Fields wider than a byte go through the platform::ReadLE and WriteLE helpers.
    return &characterdata::RecordByte(creature, nFileOffset);
}

bool IsOneOf(BYTE nClass, std::initializer_list<BYTE> classes)
{
    for (BYTE n : classes)
        if (n == nClass)
            return true;
    return false;
}

bool IsQuickWeaponSlot(int16_t nSlot)
{
    return nSlot >= kFirstQuickWeaponSlot && nSlot <= kLastQuickWeaponSlot;
}

// The header flag that remembers the class given up; 0 for a class that
// cannot be given up.
uint32_t OldClassFlag(BYTE nClass)
{
    // Each class has a bit of its own, so the result can be ORed into the header flags. Bard and
    // paladin fall to the default, and ORing 0 leaves the flags as they were.
    switch (nClass) {
    case kMage: return 0x10;
    case kFighter: return 0x08;
    case kCleric: return 0x20;
    case kThief: return 0x40;
    case kDruid: return 0x80;
    case kRanger: return 0x100;
    default: return 0;
    }
}

// The creature's six base abilities reach the six minimums (strength,
// dexterity, constitution, intelligence, wisdom, charisma).
bool ReachesMinimums(CGameSprite& creature, const int32_t (&minimums)[6])
{
    // The offsets must stay in the same order as the minimums, since the loop pairs them by index
    // alone.
    const uint32_t kOffsets[6] = {CGameSprite::OFS_STRENGTH, kOfsDexterity, kOfsConstitution,
                                  CGameSprite::OFS_INTELLIGENCE, kOfsWisdom, CGameSprite::OFS_CHARISMA};
    // Reaching the minimum exactly is enough: with a minimum of 15, an ability of 15 passes and 14
    // fails. A minimum of 0 can't fail, because the stored abilities are unsigned bytes.
    for (int i = 0; i < 6; ++i)
        if (*Field(creature, kOffsets[i]) < minimums[i])
            return false;
    return true;
}

void ShowFloatingText(CVtxGame& game, int32_t nObjectId, DWORD nText)
{
    // An empty text ends the call before anything is allocated, so no blank message is shown.
    const CString sText = CGameScreen::FetchString(nText);
    if (sText.IsEmpty())
        return;
    auto* pText = new CFloatMessage(sText, -1, -1, nObjectId, kFloatColour, 0, 0);
    pText->SetFontName(CFloatMessage::DEFAULT_FONT);
    pText->SetFlags(kFloatFlags);
    pText->SetDuration(kFloatDuration);
    // The message is handed to the visible area; with no such area there is nobody to pass it to,
    // so it is deleted here.
    if (CGameArea* pArea = game.GetVisibleArea())
        pArea->AddFloatingText(pText, FALSE);
    else
        delete pText;
}

} // namespace classchange

// The creature reaches the minimums of its row of "AbDCScRq" (or, for the
// class taken up, of "AbDCDsRq").
bool CVtxScreenCharacter::MeetsClassChangeMinimums(CGameSprite& creature, bool bTarget, BYTE nClass, uint16_t nKit)
{
    using namespace classchange;
    // Starting from zero means that a minimum the lookup leaves untouched excludes nobody.
    int32_t m[6] = {};
    CRuleTables& rules = RequiredGame().m_ruleTables;
    if (bTarget)
        rules.GetDualClassTargetRequirements(nClass, nKit, m[0], m[1], m[2], m[3], m[4], m[5]);
    else
        rules.GetDualClassRequirements(nClass, nKit, m[0], m[1], m[2], m[3], m[4], m[5]);
    return ReachesMinimums(creature, m);
}

// Judges only the class being given up, against its own row of minimums. The class to be taken up
// isn't known here; its minimums are what MeetsClassChangeMinimums tests when bTarget is true.
BOOL CVtxScreenCharacter::CanChangeClass(CGameSprite* pCreature)
{
    using namespace classchange;
    if (m_memberSelected[0] == 0 || pCreature == nullptr)
        return FALSE;
    const CAIObjectType& live = pCreature->GetAIType();
    // The first level byte must be at least 2, so a level 1 member is refused. Combined classes
    // are refused too, because their ids are not in the list.
    if (*Field(*pCreature, CGameSprite::OFS_LEVEL1) <= 1 || live.m_race != kHuman ||
        !IsOneOf(live.m_class, {kMage, kFighter, kCleric, kThief, kDruid, kRanger}))
        return FALSE;
    const uint16_t nKit = platform::ReadLE16(Field(*pCreature, kOfsKit));
    return MeetsClassChangeMinimums(*pCreature, false, live.m_class, nKit) ? TRUE : FALSE;
}

void CVtxScreenCharacter::OpenClassChangePopup()
{
    WithMemberAccess([this](CGameSprite* pCreature) {
        // The conditions are tested on the creature that WithMemberAccess supplies, and
        // CanChangeClass also turns away a null one, so the pop-up opens only for a member who
        // qualifies.
        if (CanChangeClass(pCreature))
            OpenPopup(PanelClassChange, pCreature);
    });
}

// Gives the worst answer of all slots: 0 when nothing has to move, 1 when some item must leave its
// slot, 2 when such an item is cursed or can't be dropped. Slot results of 0, 1, 2 and 0 give 2.
// It only asks and moves nothing; CheckEquipment does the moving.
int32_t CVtxScreenCharacter::GetClassChangeEquipmentStatus(BYTE nCombination, BYTE nNewClass, BYTE nOldClass,
                                                           BOOL bFlag)
{
    int32_t nStatus = 0;
    for (int16_t nSlot : classchange::kSlotOrder)
        nStatus = std::max(nStatus, GetSlotClassChangeStatus(nSlot, nCombination, nNewClass, nOldClass, bFlag));
    return nStatus;
}

int32_t CVtxScreenCharacter::GetSlotClassChangeStatus(int32_t nSlot, BYTE nCombination, BYTE nNewClass,
                                                      BYTE nOldClass, BOOL bFlag)
{
    using namespace classchange;
    CVtxGame& game = RequiredGame();
    const int16_t nIndex = static_cast<int16_t>(m_selectedMember);
    CItem* pItem = nullptr;
    DWORD dwName = 0;
    CResourceName cIcon, cResRef;
    int16_t nCount = 0;
    // An empty slot and a failed lookup both count as 0, so neither stands in the way of the
    // change.
    if (game.GetCharacterItemInfo(nIndex, static_cast<int16_t>(nSlot), pItem, dwName, cIcon, cResRef, nCount) !=
            CGameObjectRegistry::kDone ||
        pItem == nullptr)
        return 0;
    int32_t nStatus = 0;
    if (IsQuickWeaponSlot(static_cast<int16_t>(nSlot))) {
        // With two quick-weapon slots, slot 44 gives 1 and stays, while slot 45 gives 2, which is
        // not below the count, and its item must go.
        if (nSlot - kFirstQuickWeaponSlot >= game.GetCharacterQuickWeaponSlotCount(nIndex))
            nStatus = 1;
    } else {
        DWORD dwReason = 0;
        if (!game.CanClassUseItem(pItem, nCombination, nNewClass, nOldClass, bFlag, dwReason))
            nStatus = 1;
    }
    if (nStatus == 1) {
        // Only an item that has to move is tested here, so a cursed item the new class may use
        // keeps status 0. For an item that must go, flags 0x4 leave status 1, while 0x14 and 0
        // both raise it to 2.
        const uint32_t nFlags = pItem->GetItemFlags();
        if ((nFlags & kItemCursed) != 0 || (nFlags & kItemDroppable) == 0)
            nStatus = 2;
    }
    return nStatus;
}

// Strips what neither the old nor the new class has a use for. It reads the old class from the
// creature, so it belongs before ApplyClassChange, which replaces that class.
void CVtxScreenCharacter::PrepareClassChange(CGameSprite* pCreature, BYTE nNewClass)
{
    using namespace classchange;
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return;
    const BYTE nOld = pCreature->GetAIType().m_class;
    // Something is kept if either class calls for it. A fighter turning thief keeps the thief
    // skills but loses the priest spells, and the racial enemy is reset to 255.
    auto either = [&](std::initializer_list<BYTE> classes) { return IsOneOf(nNewClass, classes) || IsOneOf(nOld, classes); };
    // A creature whose level bytes are its fighter, mage and thief levels
    // keeps its mage spells whatever it takes up.
    if (!either({kMage, kBard}) && pCreature->m_derivedStats.m_perClassProgress == 0)
        pCreature->ForgetAllMageSpells();
    if (!either({kCleric, kPaladin, kDruid, kRanger}))
        pCreature->ForgetAllPriestSpells();
    if (!either({kThief}))
        std::memset(Field(*pCreature, kOfsFirstSkill), 0, kSkillCount);
    if (!either({kRanger}))
        *Field(*pCreature, kOfsRacialEnemy) = kNoEnemy;
    // Class 0 matches none of the class ids tested above, so in that case the old class alone
    // decided what was kept.
    if (nNewClass == 0)
        for (int32_t nSlot = 0; nSlot < kProficiencySlots; ++nSlot)
            pCreature->SetSavedProficiency(nSlot, 0);
}

// Works in a fixed order: class and levels first, then the spells, combat values and saving throws
// computed from them, and the equipment last. The creature passed in must be the selected member,
// because CheckEquipment goes by m_selectedMember and not by this pointer.
void CVtxScreenCharacter::ApplyClassChange(CGameSprite* pCreature, BYTE nNewClass)
{
    using namespace classchange;
    DK_ASSERT(pCreature != nullptr);
    CVtxGame& game = RequiredGame();
    if (pCreature == nullptr)
        return;
    CRuleTables& rules = game.m_ruleTables;
    CComputedStats& stats = pCreature->m_derivedStats;

    // The change is made on a local copy, which the rule lookups below also use; the creature gets
    // it through SetSelectors and m_baseTypeAI.
    CAIObjectType copy = pCreature->m_baseTypeAI;
    const BYTE nOld = copy.m_class;
    // Must be read before the levels are set for the combination, while the old class is still the
    // creature's whole class.
    const uint8_t nLevel = stats.GetClassLevel(nOld, nOld);
    platform::WriteLE32(Field(*pCreature, CGameSprite::OFS_EXPERIENCE), 0);

    uint8_t* pFlags = Field(*pCreature, CGameSprite::OFS_FLAGS);
    // ORing keeps the other header flags: 0x01 on a fighter becomes 0x09.
    platform::WriteLE32(pFlags, platform::ReadLE32(pFlags) | OldClassFlag(nOld));
    uint8_t nCombination = 0;
    // A level 7 fighter taking up mage ends with fighter level 7 and mage level 1 under the
    // combined class. If the table has no combination for the pair, class and levels stay as they
    // are.
    if (rules.GetMultiClass(nOld, nNewClass, nCombination)) {
        copy.m_class = nCombination;
        stats.SetClassLevel(nCombination, nOld, nLevel);
        stats.SetClassLevel(nCombination, nNewClass, 1);
    }
    // Has to come before the mage spell counts are worked out, since they read the kit back from
    // the header.
    if (nNewClass == kMage)
        platform::WriteLE16(Field(*pCreature, kOfsKit), m_mageSchool);
    *Field(*pCreature, CGameSprite::OFS_LEVEL1) = stats.m_level1;
    *Field(*pCreature, CGameSprite::OFS_LEVEL2) = stats.m_level2;
    *Field(*pCreature, CGameSprite::OFS_LEVEL3) = stats.m_level3;

    // The live selectors and the base type both receive the new class, so that they agree from
    // here on.
    pCreature->SetSelectors(copy, TRUE, TRUE);
    pCreature->m_baseTypeAI = copy;
    pCreature->UnmemorizeAllMageSpells();
    pCreature->UnmemorizeAllPriestSpells();

    if (IsOneOf(nNewClass, {kCleric, kDruid, kRanger, kPaladin})) {
        // A new priest class learns the level 1 spells of the table straight away. The table
        // counts spell levels from 1, while the creature's memorization counts are indexed from 0.
        const int32_t nCount = rules.GetPriestSpellCount(1);
        for (int32_t i = 0; i < nCount; ++i)
            pCreature->AddKnownPriestSpell(rules.GetPriestSpellResRef(1, i), 0);
        for (int32_t nSpellLevel = 1; nSpellLevel <= kPriestLevels; ++nSpellLevel) {
            int32_t nWisdomBonus = 0;
            pCreature->SetPriestMemorizationCount(
                nSpellLevel - 1, static_cast<uint16_t>(rules.GetMaxPriestSpells(copy, stats, nSpellLevel, nWisdomBonus)));
        }
    }
    if (IsOneOf(nNewClass, {kMage, kBard})) {
        const uint16_t nKit = platform::ReadLE16(Field(*pCreature, kOfsKit));
        for (int32_t nSpellLevel = 1; nSpellLevel <= kMageLevels; ++nSpellLevel)
            pCreature->SetMageMemorizationCount(nSpellLevel - 1,
                                                static_cast<uint16_t>(rules.GetMaxMageSpells(copy, stats, nKit, nSpellLevel)));
    }

    *Field(*pCreature, kOfsThac0) = static_cast<uint8_t>(rules.GetThac0(copy, stats));
    stats.m_backstabMultiplier = static_cast<int16_t>(rules.GetBackstabMultiplier(copy, stats));
    *Field(*pCreature, CGameSprite::OFS_LORE) = static_cast<uint8_t>(rules.GetLore(copy, stats));
    const int32_t nConstitution = *Field(*pCreature, kOfsConstitution);
    uint8_t* pSaves = Field(*pCreature, CGameSprite::OFS_SAVE_VS_DEATH);
    for (int i = 0; i < 5; ++i)
        pSaves[i] = static_cast<uint8_t>(rules.GetSavingThrow(copy, stats, nConstitution, CString(kSaveNames[i])));

    const char* szScript = pCreature->GetScriptName();
    // The name may fill its whole field without a terminator, so its length is capped at the size
    // of the field.
    const CString sScript(szScript, static_cast<int>(strnlen(szScript, sizeof pCreature->m_scriptName)));
    // Kinds the table gives as 0 are cleared before RecomputeProficiencies runs.
    for (int32_t nSlot = 0; nSlot < kProficiencySlots; ++nSlot)
        if (rules.GetWeaponKindAllowed(sScript, nSlot) == 0)
            pCreature->SetProficiency(nSlot, 0);

    // The levels assigned on the proficiency pop-up become the current ones.
    pCreature->RecomputeProficiencies();
    // Set before ProcessStateChanges so that the pass finds the effects marked as out of date.
    pCreature->m_effectsDirty = TRUE;
    pCreature->ProcessStateChanges();
    pCreature->LearnClassPriestSpells();
    // Comes after the class is in place, because usability is now judged for the changed member.
    CheckEquipment();
    pCreature->UpdateClassInnateAbilities();
    game.UpdateActionBarForSelection();
}

void CVtxScreenCharacter::CheckEquipment()
{
    for (int16_t nSlot : classchange::kSlotOrder)
        CheckEquipmentSlot(nSlot);
}

// Takes an item the member may no longer use out of its slot and tries the pack, then the ground,
// then the slot it came from. An empty slot or a usable item ends the call without any change.
void CVtxScreenCharacter::CheckEquipmentSlot(int32_t nSlot)
{
    using namespace classchange;
    CVtxGame& game = RequiredGame();
    const int16_t nIndex = static_cast<int16_t>(m_selectedMember);
    CItem* pItem = nullptr;
    DWORD dwName = 0;
    CResourceName cIcon, cResRef;
    int16_t nCount = 0;
    if (game.GetCharacterItemInfo(nIndex, static_cast<int16_t>(nSlot), pItem, dwName, cIcon, cResRef, nCount) !=
            CGameObjectRegistry::kDone ||
        pItem == nullptr)
        return;
    DWORD dwReason = 0;
    // A weapon beyond the member's last quick slot must go even if the class could use it; one
    // within the count still has to pass the usability check.
    const bool bBeyondQuickSlots = IsQuickWeaponSlot(static_cast<int16_t>(nSlot)) &&
                                   nSlot - kFirstQuickWeaponSlot >= game.GetCharacterQuickWeaponSlotCount(nIndex);
    if (!bBeyondQuickSlots && game.CheckItemUsable(nIndex, pItem, dwReason, TRUE))
        return;

    const int32_t nId = game.GetCharacterId(nIndex);
    CGameObject* pObject = nullptr;
    // From here on the share is held, and every way out below must release it; a failed request
    // leaves nothing to release.
    if (game.m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
        return;
    // The cast to CGameSprite further down relies on this type test.
    if (pObject->GetObjectType() != CGameObject::TYPE_CREATURE) {
        game.m_objectRegistry.ReleaseShareFast(nId);
        return;
    }
    // The swap is given a null item, so the slot is emptied and its item comes back in pMoved.
    // Each branch below then has to pass that item on, or it would be lost.
    CItem* pMoved = nullptr;
    if (game.SwapItemWithCharacter(nIndex, static_cast<int16_t>(nSlot), pMoved, dwReason, kWholeStack, 0) &&
        pMoved != nullptr) {
        if (game.AddItemToCharacter(nIndex, pMoved, kFirstFreeSlot, dwReason, kWholeStack, 0)) {
            ShowFloatingText(game, nId, kTextMovedToPack);
        } else {
            // No room in the pack: the item goes to the ground rather than
            // being lost. The container exchange queues the pile's copy and
            // takes the item over.
            const int32_t nPile = game.GetGroundPileAtObject(nId);
            if (nPile != -1 && game.SwapItemWithContainer(nPile, kFirstFreeSlot, pMoved, dwReason, kWholeStack, 0)) {
                ShowFloatingText(game, nId, kTextDropped);
            } else {
                // Nowhere to put it (the member stands in no area): it stays
                // in the slot it came from.
                CItem*& pSlot = static_cast<CGameSprite*>(pObject)->m_equipment.m_items[nSlot];
                // Being a reference into the equipment array, pSlot puts the item back directly.
                // If the slot has been filled meanwhile, its occupant stays and the moved item
                // goes to the disposable list.
                if (pSlot == nullptr)
                    pSlot = pMoved;
                else
                    game.AddDisposableItem(pMoved);
            }
        }
    }
    // Released only now, since the fallback above still reaches the equipment through pObject.
    game.m_objectRegistry.ReleaseShareFast(nId);
}
