// Action 25: the creature walks up to its victim, rolls against its
// pick-pockets skill and takes one item that is not worn or in hand, or
// gives the party a few coins, or alerts the victim. The victim's loss, the
// alert and the coins go through messages; the thief holds its copy at once.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "animation/ObjAnimation.h"
#include "app/KvUtil.h"
#include "area/CGameArea.h"
#include "effect/CGameEffect.h"
#include "frame/Dravek.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "script/CScriptAction.h"

#include <array>

namespace pickpockets {

constexpr int16_t kFeedbackBarred = 30;
constexpr int16_t kFeedbackHostile = 31;
constexpr int16_t kFeedbackNoticed = 32;
constexpr int16_t kFeedbackNothingToTake = 33;
constexpr int16_t kFeedbackNoRoom = 34;
constexpr int16_t kFeedbackTaken = 35;
constexpr int16_t kTriggerNoticedThief = 2;
constexpr int32_t kPickPocketsButton = 1;
constexpr uint32_t kSlotNotStealable = 0x2;    // the item's own flag word
constexpr uint32_t kItemStealable = 0x4;       // the item resource's flag word
constexpr uint8_t kGoldAdd = 1;

void Feedback(CGameSprite& thief, int16_t code)
{
    thief.ShowEventFeedback(code, 0, 0, 0, 0xFFFFFFFF);
}

// Reach: two cells both ways, three for a victim of personal space 4 or
// more.
bool InReach(CGameSprite& thief, CGameSprite& victim)
{
    const int32_t d = GetChebyshevDistance(creatureai::SearchCellOf(thief.m_pos), creatureai::SearchCellOf(victim.m_pos));
    const int32_t nReach = victim.GetAnimation().GetPersonalSpace() >= 4 ? 9 : 4;
    return d * d <= nReach;
}

bool InSight(CGameSprite& thief, CGameSprite& victim)
{
    return thief.m_pArea != nullptr &&
           thief.m_pArea->CheckLOS(victim.m_pos, thief.m_pos, thief.GetVisibleTerrainTable(),
                                   victim.IsControllable(0)) != 0;
}

// An invisible thief at work is shown.
void ShowThief(CGameSprite& thief)
{
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_FORCE_VISIBLE);
    record.timing = CGameEffect::TIMING_PERMANENT;
    CGameEffect* pEffect = CGameEffect::CreateEffect(record, thief.m_pos, thief.GetId(), POINT{-1, -1});
    if (pEffect == nullptr)
        return;
    pEffect->sourceId = thief.GetId();
    pEffect->targetId = thief.GetId();
    PostGameMessage(new CMessageAddEffect(pEffect, thief.GetId(), thief.GetId()));
}

// The slots a theft never touches: the worn ones and the fist, the
// victim's weapon in hand and the launcher it needs.
std::array<bool, CGameSpriteEquipment::NUM_SLOTS> Untouchable(CGameSprite& victim)
{
    std::array<bool, CGameSpriteEquipment::NUM_SLOTS> marked{};
    for (int32_t nSlot = 0; nSlot <= CGameSpriteEquipment::SLOT_DEFAULT_WEAPON; ++nSlot)
        marked[nSlot] = true;
    const int32_t nSelected = victim.m_equipment.m_selectedWeapon;
    if (nSelected >= 0 && nSelected < CGameSpriteEquipment::NUM_SLOTS)
        marked[nSelected] = true;
    const int32_t nLauncher = victim.GetLauncherSlot(nSelected, victim.m_equipment.m_selectedAbility);
    if (nLauncher >= 0 && nLauncher < CGameSpriteEquipment::NUM_SLOTS)
        marked[nLauncher] = true;
    return marked;
}

// From a random start, upward when it is even (46 wraps to 0) and downward
// when odd (0 wraps to 46), every slot once: the first that may be taken.
int32_t FindStealableSlot(CGameSprite& victim)
{
    const auto marked = Untouchable(victim);
    const int32_t nSlots = CGameSpriteEquipment::NUM_SLOTS;
    const int32_t nStart = GetRandomInRange(nSlots, 0);
    const int32_t nStep = (nStart % 2 == 0) ? 1 : nSlots - 1;
    for (int32_t i = 0, nSlot = nStart; i < nSlots; ++i, nSlot = (nSlot + nStep) % nSlots) {
        CItem* pItem = victim.m_equipment.m_items[nSlot];
        if (marked[nSlot] || pItem == nullptr || (pItem->m_flags & kSlotNotStealable) != 0 ||
            (pItem->GetItemFlags() & kItemStealable) == 0)
            continue;
        return nSlot;
    }
    return -1;
}

// The first empty slot of the backpack for a party member, of the quick
// items to the override slot for anyone else; -1 none.
int32_t FindRoom(CGameSprite& thief, bool bPartyMember)
{
    const int32_t nFirst = bPartyMember ? CGameSpriteEquipment::SLOT_FIRST_INVENTORY
                                        : CGameSpriteEquipment::SLOT_FIRST_QUICK_ITEM;
    const int32_t nLast = bPartyMember ? CGameSpriteEquipment::SLOT_LAST_INVENTORY
                                       : CGameSpriteEquipment::SLOT_OVERRIDE_WEAPON;
    for (int32_t nSlot = nFirst; nSlot <= nLast; ++nSlot)
        if (thief.m_equipment.m_items[nSlot] == nullptr)
            return nSlot;
    return -1;
}

} // namespace pickpockets

int16_t CGameSprite::PickPockets(CGameSprite* victim)
{
    using namespace pickpockets;
    if (victim == nullptr)
        return ACTION_ERROR;
    if (m_derivedStats.m_disabledButtons[kPickPocketsButton] != 0) {
        Feedback(*this, kFeedbackBarred);
        return ACTION_ERROR;
    }
    if (victim->GetAIType().MatchSelector(m_typeAI.GetEnemySelector(), FALSE, FALSE)) {
        Feedback(*this, kFeedbackHostile);
        return ACTION_ERROR;
    }
    if (!InReach(*this, *victim) || !InSight(*this, *victim)) {
        const int16_t nResult = MoveToObject(victim);
        return nResult == ACTION_DONE ? ACTION_INTERRUPTABLE : nResult;
    }
    if ((m_derivedStats.m_stateFlags & creatureai::kStateInvisible) != 0)
        ShowThief(*this);

    const int32_t nRoll = GetRandomInRange(100, 0) + 1;
    if (nRoll == 100 || nRoll >= m_derivedStats.m_pickPockets) {
        Feedback(*this, kFeedbackNoticed);
        PostGameMessage(new CMessageAddTrigger(CScriptTrigger(kTriggerNoticedThief, m_typeAI, 0), GetId(),
                                               victim->GetId()));
        return ACTION_DONE;
    }

    const int32_t nSlot = FindStealableSlot(*victim);
    if (nSlot < 0) {
        Feedback(*this, kFeedbackNothingToTake);
        return ACTION_DONE;
    }
    CVtxGame* pGame = Game();
    const bool bPartyMember = pGame != nullptr && pGame->GetCharacterIndex(GetId()) != -1;
    if (GetRandomInRange(10, 0) == 0 && !bPartyMember) {
        const int32_t nAmount = GetRandomInRange(5, 0) + 1;
        PostGameMessage(new CMessagePartyGold(nAmount, kGoldAdd, GetId(), GetId()));
        Feedback(*this, kFeedbackTaken);
        return ACTION_DONE;
    }
    const int32_t nRoom = FindRoom(*this, bPartyMember);
    if (nRoom < 0) {
        Feedback(*this, kFeedbackNoRoom);
        return ACTION_ERROR;
    }
    m_equipment.m_items[nRoom] = new CItem(*victim->m_equipment.m_items[nSlot]);
    PostGameMessage(new CMessageDestroyItem(static_cast<int16_t>(nSlot), GetId(), victim->GetId()));
    Feedback(*this, kFeedbackTaken);
    return ACTION_DONE;
}
