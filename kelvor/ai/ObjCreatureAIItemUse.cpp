// The creature's item-use actions: an ability of a carried item used on an
// object (34) or at a point (97). The user finds the item, comes into reach
// and sight, waits a short delay, and then hands out the ability's effects,
// fires its projectile and lowers the item's usage count, all on one tick.
// There is no casting glow, sequence, memorised copy or fizzle roll. Runs on
// the game tick; other objects are changed through messages.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "area/CGameArea.h"
#include "effect/CGameEffect.h"
#include "game/CItem.h"
#include "message/CMessage.h"
#include "projectile/CProjectile.h"
#include "util/ByteOrder.h"

#include <algorithm>

// File-local pieces live in a named namespace: the folder is compiled in
// unity batches, where unnamed namespaces of neighbouring files meet.
namespace itemuse {

using creatureai::kStateInvisible;
// With item flag 0x40 this state spoils the use as a fizzle.
constexpr uint32_t kStateSpoilsMagic = 0x10000000;
constexpr uint32_t kItemFlagMagical = 0x40;
// Items used at once, without the delay.
constexpr uint32_t kItemFlagQuickUse = 0x800;
// The picked button's target kind that uses an item at once: on the user.
constexpr int16_t kButtonTargetSelf = 5;

constexpr int16_t kTriggerItemSpent = 9;
constexpr int32_t kStatusDone = 64;
constexpr int16_t kUseDelayTicks = 10;
constexpr int16_t kDepletionKeepsSpent = 3;

// Ability flag: the projectile tells its target who hit it.
constexpr uint16_t kAbilityHitTriggers = 0x400;
constexpr uint8_t kToCaster = 1;

// Item ability record fields read here, by offset.
constexpr uint32_t kAbilityFlagsOffset = 0;       // 2: type byte and flag byte
constexpr uint32_t kAbilityRangeOffset = 14;      // 2
constexpr uint32_t kAbilityChargesOffset = 34;    // 2: tested for non-zero
constexpr uint32_t kAbilityDepletionOffset = 36;  // 2
constexpr uint32_t kAbilityProjectileOffset = 42; // 2

// Search-map cells are 16 by 12 pixels.
constexpr int32_t kCellWidth = 16;
constexpr int32_t kCellHeight = 12;

// The ability record int2 names on the item, or null.
const BYTE* AbilityOf(CItem* pItem, int32_t nAbility)
{
    return pItem != nullptr ? pItem->GetAbility(nAbility) : nullptr;
}

// Finds the item the action names: the item in slot int1 when the first
// string is empty, else the first slot from 0 upwards whose item has that
// name. The item, its slot and the ability int2 are stored; -2 when the
// slot lies outside the 47 slots or is empty, or when the ability is
// missing; 0 otherwise, also when no slot matched the name (the item then
// stays unset).
int16_t FindItem(CGameSprite& self, const BYTE*& pAbility)
{
    const CScriptAction& action = self.m_curAction;
    pAbility = nullptr;
    if (action.m_string1.IsEmpty()) {
        if (action.m_int1 < 0 || action.m_int1 >= CGameSpriteEquipment::NUM_SLOTS)
            return CGameAIBase::ACTION_ERROR;
        self.m_useItem = self.m_equipment.m_items[action.m_int1];
        self.m_useItemSlot = static_cast<int16_t>(action.m_int1);
        if (self.m_useItem == nullptr)
            return CGameAIBase::ACTION_ERROR;
    } else {
        for (int16_t nSlot = 0; nSlot < CGameSpriteEquipment::NUM_SLOTS; ++nSlot) {
            CItem* pItem = self.m_equipment.m_items[nSlot];
            if (pItem != nullptr && pItem->m_resRef == action.m_string1) {
                self.m_useItem = pItem;
                self.m_useItemSlot = nSlot;
                break;
            }
        }
        if (self.m_useItem == nullptr)
            return 0;
    }
    pAbility = AbilityOf(self.m_useItem, action.m_int2);
    self.m_useAbilityIndex = static_cast<int16_t>(action.m_int2);
    return pAbility != nullptr ? 0 : CGameAIBase::ACTION_ERROR;
}

// The item and ability of this tick (steps shared by both handlers): the
// item is forgotten on the first tick and found when unset. -2 when it
// cannot be found or lacks the ability, else 0.
int16_t TakeItem(CGameSprite& self, const BYTE*& pAbility)
{
    if (self.m_actionTicks == 0)
        self.m_useItem = nullptr;
    pAbility = nullptr;
    if (self.m_useItem == nullptr) {
        const int16_t nFound = FindItem(self, pAbility);
        if (nFound != 0)
            return nFound;
        if (self.m_useItem == nullptr)
            return CGameAIBase::ACTION_ERROR;
    }
    if (pAbility == nullptr)
        pAbility = AbilityOf(self.m_useItem, self.m_curAction.m_int2);
    if (pAbility == nullptr)
        return CGameAIBase::ACTION_ERROR;
    self.m_useAbilityIndex = static_cast<int16_t>(self.m_curAction.m_int2);
    return 0;
}

// A spent ability (depletion kind 3, no uses left, a charge field) tells
// the user's script which item is spent.
BOOL IsSpent(CGameSprite& self, const BYTE* pAbility)
{
    if (platform::ReadLE16(pAbility + kAbilityDepletionOffset) != kDepletionKeepsSpent ||
        self.m_useItem->GetUsageCount(self.m_useAbilityIndex) != 0 ||
        platform::ReadLE16(pAbility + kAbilityChargesOffset) == 0)
        return FALSE;
    CScriptTrigger trigger(kTriggerItemSpent, 0);
    trigger.m_string1 = self.m_useItem->m_resRef.GetString();
    PostGameMessage(new CMessageAddTrigger(trigger, self.GetId(), self.GetId()));
    return TRUE;
}

int32_t CellDistanceSquared(const POINT& a, const POINT& b)
{
    const int32_t dx = a.x / kCellWidth - b.x / kCellWidth;
    const int32_t dy = a.y / kCellHeight - b.y / kCellHeight;
    return dx * dx + dy * dy;
}

// Whether the point lies beyond the ability's reach: its range and a cell,
// the size term, and one more cell once the target has been in reach.
BOOL IsBeyondReach(CGameSprite& self, const BYTE* pAbility, const POINT& point, int32_t nSizeTerm)
{
    const int32_t nDistance = CellDistanceSquared(self.m_pos, point);
    const int32_t nReach = platform::ReadLE16(pAbility + kAbilityRangeOffset) + 1 + nSizeTerm;
    if (self.m_useInReach == 0 && nReach * nReach < nDistance)
        return TRUE;
    return (nReach + 1) * (nReach + 1) < nDistance;
}

// The reach the user's own size adds, for targets that are not creatures
// and points: half its personal space less one.
int32_t OwnSizeTerm(CGameSprite& self)
{
    return std::max<int32_t>((self.GetAnimation().GetPersonalSpace() - 1) >> 1, 0);
}

// The arming of the counter and the delay before the use: 1 while waiting,
// 0 when the use is due. The counter belongs to this use only when the use
// armed it; one still running from an earlier cast or use holds it back.
int16_t WaitForUse(CGameSprite& self, int16_t nDelay)
{
    if (self.m_actionTicks == 0 && self.m_castTicks != -1)
        self.m_castStarted = 0;
    if (self.m_castTicks == -1) {
        self.m_castTicks = 0;
        self.m_castStarted = 1;
    }
    if (self.m_actionTicks < nDelay || self.m_castStarted == 0)
        return 1;
    return 0;
}

// Where a use goes: the target's point and id, or for a use at a point the
// point, the user as the effects' target and no object for the projectile.
struct Aim {
    POINT point;
    int32_t effectTargetId;
    int32_t projectileTargetId;
};

// The use itself: the effects handed out, the projectile fired, one use of
// the ability counted. bShowSelf: an invisible user shows itself. -2 for a
// projectile type without a projectile class (before anything changes) and
// for a use that fizzles; 0 otherwise.
int16_t Use(CGameSprite& self, const BYTE* pAbility, const Aim& aim, BOOL bShowSelf)
{
    const uint16_t nEffectCount = platform::ReadLE16(pAbility + CItem::AbilityEffectCountOffset);
    if (nEffectCount == 0)
        return 0;
    CProjectile* pProjectile = CProjectile::CreateProjectile(
        platform::ReadLE16(pAbility + kAbilityProjectileOffset), &self, 1, nullptr);
    if (pProjectile == nullptr)
        return CGameAIBase::ACTION_ERROR;
    if (bShowSelf && (self.m_derivedStats.m_stateFlags & kStateInvisible) != 0)
        creatureai::ShowCasterVisible(self);
    if ((self.m_derivedStats.m_stateFlags & kStateSpoilsMagic) != 0 &&
        (self.m_useItem->GetItemFlags() & kItemFlagMagical) != 0) {
        delete pProjectile;
        creatureai::ShowFizzleVisual(self);
        return CGameAIBase::ACTION_ERROR;
    }
    self.m_castProjectile = pProjectile;
    pProjectile->m_sendHitTriggersFlag =
        (platform::ReadLE16(pAbility + kAbilityFlagsOffset) & kAbilityHitTriggers) != 0 ? 1 : 0;

    for (int32_t j = 0; j < nEffectCount; ++j) {
        CGameEffect* pEffect = self.m_useItem->GetAbilityEffect(self.m_useAbilityIndex, j);
        if (pEffect == nullptr)
            continue;
        pEffect->source = self.m_pos;
        pEffect->sourceId = self.GetId();
        pEffect->targetPoint = aim.point;
        pEffect->targetId = aim.effectTargetId;
        if (pEffect->target == kToCaster)
            PostGameMessage(new CMessageAddEffect(pEffect, self.GetId(), self.GetId()));
        else
            creatureai::HandOutByTargetKind(self, pEffect, *pProjectile);
    }

    const int32_t nHeight = pProjectile->GetLaunchHeight(&self);
    PostGameMessage(new CMessagePointEvent(static_cast<int16_t>(pProjectile->GetProjectileIndex()),
                                           aim.projectileTargetId, aim.point, nHeight, self.GetId(), self.GetId()));
    self.m_castProjectile = nullptr;
    pProjectile->Fire(self.m_pArea, self.GetId(), aim.projectileTargetId, aim.point.x, aim.point.y, nHeight, 0);

    CItem& item = *self.m_useItem;
    const int16_t nAbility = self.m_useAbilityIndex;
    const int16_t nSlot = self.m_useItemSlot;
    item.SetUsageCount(nAbility, static_cast<int16_t>(item.GetUsageCount(nAbility) - 1));
    // The last charge can make the item vanish, and the ability record with
    // it: read it before the depletion rule runs.
    const bool bCharged = platform::ReadLE16(pAbility + kAbilityChargesOffset) != 0;
    self.CheckItemUse(nSlot, nAbility);
    if (bCharged) {
        CAbilityKey key;
        key.m_type = 2;
        key.m_slot = nSlot;
        key.m_ability = nAbility;
        key.m_target = -1;
        self.UpdateQuickSlots(key, -1, FALSE);
    }
    return 0;
}

} // namespace itemuse

int16_t CGameSprite::UseItem(CGameObject* target)
{
    m_pendingButton.m_key.m_resRef = CResourceName();
    if (target == nullptr)
        return ACTION_ERROR;
    const BYTE* pAbility = nullptr;
    if (itemuse::TakeItem(*this, pAbility) != 0)
        return ACTION_ERROR;
    if (itemuse::IsSpent(*this, pAbility))
        return ACTION_ERROR;

    const POINT targetPos = target->GetPos();
    CGameSprite* pCreature =
        target->GetObjectType() == TYPE_CREATURE ? static_cast<CGameSprite*>(target) : nullptr;
    const BOOL bDeadCreature =
        pCreature != nullptr && (pCreature->m_derivedStats.m_stateFlags & CComputedStats::STATE_DEAD) != 0;
    // A dead creature is used on from wherever the user stands.
    if (!bDeadCreature) {
        const int32_t nSizeTerm =
            pCreature != nullptr
                ? creatureai::GetReachSizeTerm(GetAnimation().GetPersonalSpace(),
                                               pCreature->GetAnimation().GetPersonalSpace())
                : itemuse::OwnSizeTerm(*this);
        BOOL bBeyond = itemuse::IsBeyondReach(*this, pAbility, targetPos, nSizeTerm);
        if (!bBeyond && pCreature != nullptr)
            bBeyond = m_pArea == nullptr ||
                      !m_pArea->CheckLOS(targetPos, m_pos, m_sightTerrainTable, pCreature->IsControllable(0));
        if (bBeyond) {
            const int16_t nMove = MoveToObject(target);
            return nMove == ACTION_DONE ? 1 : nMove;
        }
        if (m_path != nullptr)
            PostGameMessage(new CMessageClearPath(m_id, m_id));
    }
    m_useInReach = 1;

    const BOOL bAtOnce = (m_useItem->GetItemFlags() & itemuse::kItemFlagQuickUse) != 0 ||
                         m_pendingButton.m_key.m_target == itemuse::kButtonTargetSelf;
    if (itemuse::WaitForUse(*this, bAtOnce ? 0 : itemuse::kUseDelayTicks) != 0)
        return 1;
    // The item may have moved while the user waited.
    m_useItem = nullptr;
    if (itemuse::TakeItem(*this, pAbility) != 0)
        return ACTION_ERROR;
    if (itemuse::Use(*this, pAbility, {targetPos, target->GetId(), target->GetId()}, target != this) != 0)
        return ACTION_ERROR;
    ShowStatusFeedback(itemuse::kStatusDone);
    return ACTION_DONE;
}

int16_t CGameSprite::UseItemAtPoint()
{
    const BYTE* pAbility = nullptr;
    if (itemuse::TakeItem(*this, pAbility) != 0)
        return ACTION_ERROR;
    if (itemuse::IsSpent(*this, pAbility))
        return ACTION_ERROR;

    const POINT point = m_curAction.m_point;
    const BOOL bBeyond = itemuse::IsBeyondReach(*this, pAbility, point, itemuse::OwnSizeTerm(*this)) ||
                         m_pArea == nullptr || !m_pArea->CheckLOS(point, m_pos, m_sightTerrainTable, 0);
    if (bBeyond) {
        const int16_t nMove = WalkToPoint(point);
        return nMove == ACTION_DONE ? 1 : nMove;
    }
    m_useInReach = 1;
    if (m_direction != GetDirectionTo(point)) {
        PostGameMessage(new CMessageTurnTowards(point, m_id, m_id));
        return 0;
    }
    if (m_path != nullptr)
        PostGameMessage(new CMessageClearPath(m_id, m_id));

    if (itemuse::WaitForUse(*this, itemuse::kUseDelayTicks) != 0)
        return 1;
    if (itemuse::Use(*this, pAbility, {point, m_id, -1}, TRUE) != 0)
        return ACTION_ERROR;
    ShowStatusFeedback(itemuse::kStatusDone);
    return ACTION_DONE;
}
