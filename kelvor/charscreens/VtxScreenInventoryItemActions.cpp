// The inventory screen: identifying, copying, using and talking to items
// from the item information pop-up, and the check after a copied spell.
#include "charscreens/VtxScreenInventory.h"

#include "app/CKelvorDravek.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CRuleTables.h"
#include "game/CSelectionGroup.h"
#include "game/CSpell.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameAIBase.h"
#include "screen/VtxScreenCharacterData.h"
#include "charscreens/VtxScreenInventoryAssert.h"
#include "charscreens/VtxScreenInventoryControls.h"
#include "screen/VtxScreenInventoryData.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CScriptAction.h"
#include "util/ByteOrder.h"

#include <cstdint>

namespace inventoryactions {


// The identify spell and the identify scroll share one resource name.
const CResourceName kIdentifySpell("SPWI105");
constexpr const char* kLearntSound = "GAM_44";
constexpr const char* kNotLearntSound = "EFF_M10";

constexpr DWORD kTextItemGone = 4257;
constexpr DWORD kTextSpellLearnt = 4249;
constexpr DWORD kTextSpellNotLearnt = 4250;
constexpr DWORD kTextSpellTooHigh = 50449;
constexpr DWORD kTextSpellKnown = 50394;
constexpr DWORD kTextSpellLevelFull = 50395;
constexpr DWORD kTextOk = 28641;

// Item resource flag: the item can be used from the inventory.
constexpr uint32_t kItemUsableHere = 0x800;
// Item ability record: the identify-required bit of the byte at offset 1,
// the charges field and the depletion kind.
constexpr uint32_t kAbilityFlagsByte = 0x01;
constexpr uint8_t kAbilityNeedsIdentify = 0x01;
constexpr uint32_t kAbilityCharges = 0x22;
constexpr uint32_t kAbilityDepletion = 0x24;
constexpr uint16_t kDepletionKeepsSpent = 3;

// Stored creature header fields (offsets within the header block).
constexpr uint32_t kHeaderKit = 0x23E;
constexpr uint32_t kHeaderDialogStart = 0x2D4;

// Classes that may copy scrolls; the first also identifies by spell.
constexpr uint8_t kClassMage = 1;
constexpr uint8_t kClassBard = 5;

constexpr int16_t kActionNone = 0;
constexpr int16_t kActionUseItem = 34;
constexpr int16_t kActionItemDialog = 139;
// What an item conversation hands the world screen besides the talker.
constexpr int32_t kItemDialogValue = 10;

// The highest mage spell level index.
constexpr int32_t kLastSpellLevel = 8;
// A use that has not ended after this many steps is given up: a member that
// runs no action (lying asleep, say) never ends it inside one click.
constexpr int32_t kMaxUseSteps = 1000;
// Bit of the member's AI flags while one of its items is used from here
// (the low bit is the queue hold; the others are the creature's own).
constexpr uint32_t kFlagUsingFromInventory = 0x2;

// Both bounds are inclusive. A ground control stands for an entry of a pile rather than a creature
// slot, so callers test for it before they ask GetControlSlot, which asserts on anything outside 0
// to 43.
bool IsGroundControl(int32_t nControl)
{
    return nControl >= static_cast<int32_t>(CVtxScreenInventory::FirstGroundControl) &&
           nControl <= static_cast<int32_t>(CVtxScreenInventory::LastGroundControl);
}

bool IsIdentified(const CItem& item)
{
    return (item.m_flags & CItem::FlagIdentified) != 0;
}

// An ability whose depletion kind keeps the spent item, with no charge left
// of a charged ability, cannot be used.
bool IsSpent(CItem& item, const BYTE* pAbility)
{
    // A null ability counts as not spent, and a charges field of 0 marks an ability without
    // charges. With depletion kind 3, a charges field of 5 and a count of 0 the item is spent;
    // with a charges field of 0 it is not. The count read is that of index 0 even when the caller
    // passes ability 1, which matches CopySpellScroll lowering count 0.
    return pAbility != nullptr && platform::ReadLE16(pAbility + kAbilityDepletion) == kDepletionKeepsSpent &&
           item.GetUsageCount(0) == 0 && platform::ReadLE16(pAbility + kAbilityCharges) != 0;
}

bool IsUsableBy(int32_t nMember, CItem* pItem)
{
    // Without a game nothing is usable. The reason filled in by the check is dropped here, since
    // callers need just the yes or no.
    CVtxGame* pGame = Game();
    DWORD nReason = 0xFFFFFFFF;
    return pGame != nullptr && pGame->CheckItemUsable(static_cast<int16_t>(nMember), pItem, nReason, TRUE);
}

// A scroll's teaching effect: effect 0 of ability 1 when it has the learn
// opcode (owned by the caller), else null.
CGameEffect* TakeLearnEffect(CItem& item)
{
    CGameEffect* pEffect = item.GetAbilityEffect(1, 0);
    if (pEffect != nullptr && pEffect->opcode != CGameEffect::OPCODE_LEARN_SPELL) {
        // GetAbilityEffect hands over an effect that must be freed, so one with another opcode is
        // deleted here rather than returned.
        delete pEffect;
        pEffect = nullptr;
    }
    return pEffect;
}

// The level index (level - 1) of a spell and its usability flags; -1 when
// the spell cannot be demanded.
int32_t SpellLevelIndex(const CResourceName& name, uint32_t* pUsability = nullptr)
{
    if (name.IsEmpty())
        return -1;
    CSpell spell(name);
    if (!spell.Demand())
        return -1;
    // A level 1 spell gives index 0 and a level 9 spell gives index 8, the value of
    // kLastSpellLevel. Level and flags are read between Demand and Release, while the resource is
    // held.
    const int32_t nIndex = static_cast<int32_t>(spell.GetLevel()) - 1;
    if (pUsability != nullptr)
        *pUsability = spell.GetUsabilityFlags();
    spell.Release();
    return nIndex;
}

bool KnowsMageSpell(CGameSprite& member, int32_t nLevel, const CResourceName& name)
{
    // The list of known spells has no count; a null entry marks its end. The caller has to pass a
    // level index that is already checked to be 0 to 8.
    for (int32_t i = 0;; ++i) {
        CKnownSpell* pKnown = member.GetKnownMageSpell(nLevel, i);
        if (pKnown == nullptr)
            return false;
        if (pKnown->m_resRef == name)
            return true;
    }
}

bool IsUseEnabled(int32_t nMember, CItem& item)
{
    if ((item.GetItemFlags() & kItemUsableHere) == 0)
        return false;
    const BYTE* pAbility = item.GetAbility(0);
    // An unidentified item is refused only if its first ability carries the identify bit. An item
    // without any ability passes this test and the charge test below, and then depends on the
    // usable flag and the member.
    if (pAbility != nullptr && (pAbility[kAbilityFlagsByte] & kAbilityNeedsIdentify) != 0 && !IsIdentified(item))
        return false;
    if (!IsUsableBy(nMember, &item))
        return false;
    return !IsSpent(item, pAbility);
}

bool IsCopyEnabled(int32_t nMember, int32_t nMemberId, CItem& item)
{
    if (!IsIdentified(item))
        return false;
    CGameEffect* pEffect = TakeLearnEffect(item);
    if (pEffect == nullptr)
        return false;
    // Starts as false so that a member who cannot be held, or who is neither of the two classes,
    // ends as a refusal.
    bool bSpellFits = false;
    inventorydata::WithMemberShared(nMemberId, [&](CGameSprite& member) {
        const CAIObjectType& type = member.GetAIType();
        if (!type.IsOfClass(kClassMage, TRUE) && !type.IsOfClass(kClassBard, TRUE))
            return;
        uint32_t nUsability = 0;
        const int32_t nLevel = SpellLevelIndex(pEffect->resource, &nUsability);
        // One bit set in both the spell's usability flags and the member's kit field is enough to
        // rule the spell out. The -1 of a spell that could not be demanded fails the range test.
        bSpellFits = nLevel >= 0 && nLevel <= kLastSpellLevel &&
                     (nUsability & characterdata::Header16(member, kHeaderKit)) == 0;
    });
    // The effect belongs to this function and is freed before the remaining tests, so that none of
    // their returns can leak it.
    delete pEffect;
    if (!bSpellFits || !IsUsableBy(nMember, &item))
        return false;
    return !IsSpent(item, item.GetAbility(1));
}

bool IsTalkEnabled(CItem& item)
{
    // Usability is asked for party member 0, not for the selected member. OnActionButton likewise
    // compares the selected member's area with that of the first character before it starts the
    // talk.
    return !item.m_dialogResRef.IsEmpty() && IsIdentified(item) && IsUsableBy(0, &item);
}

// The quick slots of a used-up charge: every one showing the item in the
// slot loses one use.
void LowerQuickSlotCounts(CGameSprite& member, int32_t nSlot)
{
    // The key names the item by type and slot, with an empty resource name, and the -1 passed with
    // it is the change to the count.
    CAbilityKey key;
    key.m_type = 2;
    key.m_slot = static_cast<int16_t>(nSlot);
    key.m_ability = 0;
    key.m_resRef = CResourceName();
    member.UpdateQuickSlots(key, -1, FALSE);
}

// What the end of a use from the inventory puts back, whether the use ran
// to its end or was given up.
void FinishUse(CGameSprite& member, const CScriptAction& saved, CMessageQueue& queue)
{
    // Runs while the caller still has the member held exclusively. The interrupted action goes
    // back first, then the queue flag that UseItemNow raised is lowered, and a creature's derived
    // stats are rebuilt from its base stats so that the effects of the used item show at once.
    member.SetCurrentAction(saved);
    queue.m_bRunAtOnce = 0;
    if (member.GetObjectType() == CGameObject::TYPE_CREATURE) {
        member.m_derivedStats.Reload(member.m_baseStats, member.m_memorizationMage, member.m_memorizationPriest);
        member.RecalculateLevelStats();
        member.m_forceStateEvaluation = 1;
        member.ProcessStateChanges();
    }
}

} // namespace inventoryactions

BOOL CVtxScreenInventory::IsActionButtonEnabled()
{
    using namespace inventoryactions;
    // An item lying on the ground can be described in the pop-up, but none of the button's modes
    // work on it; it has to be picked up first.
    if (IsGroundControl(m_popupSlot))
        return FALSE;
    CItem* pItem = GetControlItem(m_popupSlot);
    if (pItem == nullptr)
        return FALSE;
    switch (m_actionButtonMode) {
    case UseMode:
        return IsUseEnabled(m_selectedMember, *pItem);
    case CopyMode:
        return IsCopyEnabled(m_selectedMember, GetSelectedMemberId(), *pItem);
    case TalkMode:
    case TalkAsUseMode:
        return IsTalkEnabled(*pItem);
    default:
        return FALSE;
    }
}

void CVtxScreenInventory::OnActionButton()
{
    using namespace inventoryactions;
    CItem* pItem = GetControlItem(m_popupSlot);
    if (pItem == nullptr) {
        // The item can vanish between the opening of the pop-up and the click. The pop-up is then
        // closed before the message is shown, both under the manager's lock.
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        PopPopup();
        ShowMessage(kTextItemGone, kWhite);
        return;
    }
    if (!IsActionButtonEnabled())
        return;

    switch (m_actionButtonMode) {
    case UseMode: {
        // The use runs to its end while the pop-up is still open, because UseItemNow finds its
        // item through m_popupSlot. The lock is taken afterwards, just for closing the pop-up.
        UseItemNow();
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        PopPopup();
        break;
    }
    case CopyMode: {
        CGameEffect* pEffect = TakeLearnEffect(*pItem);
        if (pEffect == nullptr)
            return;
        // The name is copied out because the effect that holds it is deleted on the next line.
        const CResourceName spell = pEffect->resource;
        delete pEffect;
        // Read under the hold, acted on after it: the copy takes its own
        // exclusive hold.
        enum class Verdict { None, TooHigh, Known, LevelFull, Copy } verdict = Verdict::None;
        CVtxGame& game = RequiredGame();
        inventorydata::WithMemberShared(GetSelectedMemberId(), [&](CGameSprite& member) {
            const int32_t nLevel = SpellLevelIndex(spell);
            // The level index is compared, not the level: with a modifier of 4, indices 0 to 4
            // pass, which are spell levels 1 to 5, and index 5 is refused. IsActionButtonEnabled
            // has already required an index of 0 to 8.
            if (nLevel > game.m_ruleTables.GetIntelligenceModifier1(member.m_derivedStats)) {
                verdict = Verdict::TooHigh;
                return;
            }
            // One walk does two jobs: it looks for the spell and counts the known ones of the
            // level. A match ends it early, so a spell already known is reported as such even when
            // the level is full. With a limit of 3, two known spells allow the copy and three
            // refuse it.
            int32_t nKnown = 0;
            for (CKnownSpell* pKnown = member.GetKnownMageSpell(nLevel, 0); pKnown != nullptr;
                 pKnown = member.GetKnownMageSpell(nLevel, ++nKnown)) {
                if (pKnown->m_resRef == spell) {
                    verdict = Verdict::Known;
                    return;
                }
            }
            verdict = nKnown < game.m_ruleTables.GetIntelligenceModifier2(member.m_derivedStats) ? Verdict::Copy
                                                                                                  : Verdict::LevelFull;
        });
        DWORD nRefusal = 0xFFFFFFFF;
        switch (verdict) {
        // The verdict is unchanged only when the member could not be held. Nothing is spent or
        // shown then, and the pop-up stays open.
        case Verdict::None:
            return;
        case Verdict::Copy: {
            CopySpellScroll();
            CSingleLock lock(&m_manager.m_critSect, TRUE);
            PopPopup();
            return;
        }
        case Verdict::TooHigh:
            nRefusal = kTextSpellTooHigh;
            break;
        case Verdict::Known:
            nRefusal = kTextSpellKnown;
            break;
        case Verdict::LevelFull:
            nRefusal = kTextSpellLevelFull;
            break;
        }
        // A refusal leaves the scroll untouched and puts the message panel on top of the item
        // pop-up without closing that first.
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        m_messageKind = MessageCopyRefused;
        m_messageText = nRefusal;
        SetOptionText(0, kTextOk);
        PushPopup(PanelMessage1);
        break;
    }
    case TalkMode:
    case TalkAsUseMode: {
        // The values handed over are read before the panel closes.
        const CResourceName dialog = pItem->m_dialogResRef;
        const DWORD nDialogName = pItem->m_dialogNameRef;
        {
            CSingleLock lock(&m_manager.m_critSect, TRUE);
            PopPopup();
        }
        CVtxGame& game = RequiredGame();
        CGameArea* pTalkerArea = nullptr;
        // The pointer stays null if the first character cannot be held, which makes the area
        // comparison below fail. It is compared and not followed once the hold has ended.
        inventorydata::WithMemberShared(game.GetCharacterId(0), [&](CGameSprite& first) { pTalkerArea = first.GetArea(); });
        CPendingDialogRecord record;
        bool bSameArea = false;
        const int32_t nMemberId = GetSelectedMemberId();
        inventorydata::WithMemberShared(nMemberId, [&](CGameSprite& member) {
            bSameArea = pTalkerArea != nullptr && member.GetArea() == pTalkerArea;
            record.m_speakerName = nDialogName;
            record.m_objectId = member.GetId();
            record.m_position = member.GetPos();
            record.m_selector = member.GetAIType();
            record.m_dialog = dialog;
            record.m_startKind = characterdata::HeaderByte(member, kHeaderDialogStart);
            record.m_value = kItemDialogValue;
        });
        // Reached with false too when the selected member could not be held, so a record that was
        // not filled in goes no further.
        if (!bSameArea)
            return;
        CZvVtxScreenWorld* pWorld = WorldScreen();
        if (pWorld != nullptr)
            pWorld->m_pendingDialog = record;
        // Counts the item conversations begun, where the global variable exists; a missing one is
        // skipped.
        if (CGameVariable* pVariable = CGameAIBase::FindScriptVariable("GLOBAL", "DIALOG_WITH_ITEMS", nullptr))
            ++pVariable->m_intValue;
        // The pending record is stored before the talk action is queued and the screen changes, so
        // the world screen already has the talker's name, position and dialog when either takes
        // effect.
        CScriptAction talk(kActionItemDialog, record.m_selector, 0, 0, 0);
        game.GetSelectionGroup()->AddAction(CScriptAction(kActionNone, POINT{-1, -1}, 0, 0), TRUE, &talk);
        if (pWorld != nullptr)
            SelectScreen(pWorld);
        break;
    }
    default:
        break;
    }
}

BOOL CVtxScreenInventory::IsIdentifyOptionEnabled(int32_t nIndex)
{
    using namespace inventoryactions;
    bool bEnabled = false;
    // Option 0 is the memorised spell, 1 the scroll, and 2 is enabled for any member who can be
    // held. The first two also need an item in the pop-up that is not yet identified.
    const bool bHeld = inventorydata::WithMemberShared(GetSelectedMemberId(), [&](CGameSprite& member) {
        if (nIndex == 2) {
            bEnabled = true;
            return;
        }
        CItem* pItem = GetControlItem(m_popupSlot);
        if (pItem == nullptr || IsIdentified(*pItem))
            return;
        if (nIndex == 0) {
            // Having the spell memorised is not enough: the member must also be of the first
            // class. The bard, who may copy scrolls, is not offered this option.
            bEnabled = member.HasMemorisedSpell(kIdentifySpell) != 0 && member.GetAIType().IsOfClass(kClassMage, TRUE);
        } else if (nIndex == 1) {
            const int32_t nSlot = member.FindItemSlot(kIdentifySpell, 0);
            CItem* pScroll = nSlot >= 0 ? member.m_equipment.m_items[nSlot] : nullptr;
            bEnabled = pScroll != nullptr && IsUsableBy(m_selectedMember, pScroll);
        }
    });
    return bHeld && bEnabled ? TRUE : FALSE;
}

void CVtxScreenInventory::IdentifyBySpell()
{
    using namespace inventoryactions;
    // Spending the spell and setting the flag happen under one exclusive hold. The pop-up is
    // redrawn after it, and only if the hold was granted, so that it shows the identified text.
    const bool bHeld = inventorydata::WithMemberDenied(GetSelectedMemberId(), [&](CGameSprite& member) {
        member.ExpendMemorizedSpell(kIdentifySpell.GetString());
        if (CItem* pItem = GetControlItem(m_popupSlot))
            pItem->m_flags |= CItem::FlagIdentified;
    });
    if (bHeld)
        RefreshPopup(PanelInfo);
}

void CVtxScreenInventory::IdentifyByScroll()
{
    using namespace inventoryactions;
    const bool bHeld = inventorydata::WithMemberDenied(GetSelectedMemberId(), [&](CGameSprite& member) {
        const int32_t nSlot = member.FindItemSlot(kIdentifySpell, 0);
        CItem* pScroll = nSlot >= 0 ? member.m_equipment.m_items[nSlot] : nullptr;
        INVENTORY_ASSERT(pScroll != nullptr);
        if (pScroll == nullptr)
            return;
        // The charge is taken off before CheckItemUse, which works from the lowered count and may
        // remove a scroll that has run out. The scroll pointer is not used after that call.
        pScroll->SetUsageCount(0, static_cast<int16_t>(pScroll->GetUsageCount(0) - 1));
        member.CheckItemUse(static_cast<int16_t>(nSlot), 0);
        // Looked up again: the spent scroll may have been the described item.
        if (CItem* pItem = GetControlItem(m_popupSlot))
            pItem->m_flags |= CItem::FlagIdentified;
    });
    if (bHeld)
        RefreshPopup(PanelInfo);
}

void CVtxScreenInventory::CopySpellScroll()
{
    using namespace inventoryactions;
    CItem* pItem = GetControlItem(m_popupSlot);
    if (pItem == nullptr)
        return;
    // The effect is taken out before the charge is spent, because CheckItemUse below may remove
    // the scroll that carries it.
    CGameEffect* pEffect = TakeLearnEffect(*pItem);
    if (pEffect == nullptr)
        return;
    pItem->SetUsageCount(0, static_cast<int16_t>(pItem->GetUsageCount(0) - 1));

    const int32_t nSlot = IsGroundControl(m_popupSlot) ? -1 : GetControlSlot(m_popupSlot);
    const int32_t nMemberId = GetSelectedMemberId();
    POINT memberPos = {-1, -1};
    const bool bHeld = inventorydata::WithMemberDenied(nMemberId, [&](CGameSprite& member) {
        if (nSlot >= 0) {
            member.CheckItemUse(static_cast<int16_t>(nSlot), 0);
            LowerQuickSlotCounts(member, nSlot);
        }
        memberPos = member.GetPos();
    });
    // The effect has no other owner at this point, so giving up has to free it here.
    if (!bHeld) {
        delete pEffect;
        return;
    }
    // Copied now, since the message owns the effect once it is queued and the name is still needed
    // for the check that follows.
    const CResourceName spell = pEffect->resource;
    pEffect->source = memberPos;
    pEffect->targetPoint = memberPos;
    // The message stamps the member in as the effect's source and target id
    // and owns the effect from here on.
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageAddEffect(pEffect, nMemberId, nMemberId), 0);
    else
        delete pEffect;
    SetPendingSpellCheck(spell);
}

void CVtxScreenInventory::UseItemNow()
{
    using namespace inventoryactions;
    CItem* pItem = GetControlItem(m_popupSlot);
    if (pItem == nullptr || (pItem->GetItemFlags() & kItemUsableHere) == 0 || IsGroundControl(m_popupSlot))
        return;
    const int32_t nSlot = GetControlSlot(m_popupSlot);
    if (nSlot < 0 || g_pKelvorDravek == nullptr)
        return;
    CMessageQueue& queue = g_pKelvorDravek->m_cMessageQueue;
    inventorydata::WithMemberDenied(GetSelectedMemberId(), [&](CGameSprite& member) {
        if ((member.GetObjectType() & 1) == 0)
            return;
        CScriptAction use(kActionUseItem, POINT{-1, -1}, nSlot, 0);
        use.m_selector2 = member.GetAIType();

        // Raised for the whole use and cleared at the end of the lambda, also when the member
        // refuses to drop its current action.
        member.m_flags |= kFlagUsingFromInventory;
        const CScriptAction saved = member.m_curAction;
        member.SetCurrentAction(CScriptAction());
        // Setting the empty action may leave another one in place. The item is used only when the
        // member really is idle, so a running action is not overwritten.
        if (member.m_curAction.m_id == kActionNone) {
            // Raised before the use action is set, so that it covers all of the loop below;
            // FinishUse lowers it again.
            queue.m_bRunAtOnce = 1;
            member.SetCurrentAction(use);
            // Set after the action change, which clears it.
            member.m_orderGiven = 1;
            const bool bCreature = member.GetObjectType() == CGameObject::TYPE_CREATURE;
            // Steps the action here, within the click, until the member's action is no longer the
            // use or the step limit is reached. Both endings go through FinishUse.
            for (int32_t nStep = 0; member.m_curAction.m_id == kActionUseItem && nStep < kMaxUseSteps; ++nStep) {
                if (bCreature)
                    member.RunActionStep(1);
                else
                    member.ProcessCurrentAction();
            }
            FinishUse(member, saved, queue);
            m_refreshMainPanel = 1;
        }
        member.m_flags &= ~kFlagUsingFromInventory;
    });
}

void CVtxScreenInventory::SetPendingSpellCheck(const CResourceName& spell)
{
    m_pendingSpell = spell;
    // With 1 the first RunPendingSpellCheck only counts down to 0, and the second does the check
    // and leaves -1, which means idle. The delay gives the queued effect message time to be
    // handled before the member's spells are searched.
    m_pendingSpellCountdown = 1;
}

void CVtxScreenInventory::RunPendingSpellCheck()
{
    using namespace inventoryactions;
    if (m_pendingSpellCountdown < 0)
        return;
    if (m_pendingSpellCountdown == 0) {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        int32_t nLevel = -1;
        bool bLearnt = false;
        inventorydata::WithMemberDenied(GetSelectedMemberId(), [&](CGameSprite& member) {
            nLevel = SpellLevelIndex(m_pendingSpell);
            if (nLevel >= 0 && nLevel <= kLastSpellLevel)
                bLearnt = KnowsMageSpell(member, nLevel, m_pendingSpell);
        });
        // A spell that cannot be demanded, or a member who cannot be held, leaves the level at -1.
        // The check then ends without message or sound.
        if (nLevel >= 0 && nLevel <= kLastSpellLevel) {
            m_messageKind = MessageCopyResult;
            m_messageText = bLearnt ? kTextSpellLearnt : kTextSpellNotLearnt;
            PlayInterfaceSound(bLearnt ? kLearntSound : kNotLearntSound);
            SetOptionText(0, kTextOk);
            PushPopup(PanelMessage1);
        }
    }
    // Lowered after the check as well, so each copied spell is reported once.
    --m_pendingSpellCountdown;
}
