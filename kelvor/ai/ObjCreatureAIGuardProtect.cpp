// Holding a post and fighting from it: guarding a point (27), where the
// creature keeps within a radius of the post and attacks the nearest enemy
// that comes near, and protecting an object (87), where it keeps near the
// object and attacks whoever last attacked it, or the creature itself.
//
// Both run once per tick while current and never finish by themselves: they
// answer 1 (running, so an order can replace them) or put themselves back
// into the queue behind a move.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "app/KvUtil.h"
#include "area/CGameArea.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "message/CMessage.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstdlib>

// Named rather than anonymous: the folder is compiled in unity batches.
namespace guardprotect {

constexpr int16_t kDone = CGameAIBase::ACTION_DONE;
constexpr int16_t kFailed = CGameAIBase::ACTION_ERROR;
constexpr int16_t kRunning = 1;

constexpr int32_t kCellWidth = 16;
constexpr int32_t kCellHeight = 12;

// A guard with no enemy in sight stands within this many cells of its post.
constexpr int32_t kPostSlack = 2;
// Action 87 without a radius, and the distance it keeps from the object
// while nobody is to be fought.
constexpr int32_t kUnlimitedRadius = 5000;
constexpr int32_t kProtectDistance = 6;

// The item ability record: its type, range in cells, charges and what
// happens when they are used up.
constexpr uint32_t kOfsAbilityType = 0;
constexpr uint32_t kOfsAbilityRange = 14;
constexpr uint32_t kOfsAbilityCharges = 34;
constexpr uint32_t kOfsAbilityChargeBehaviour = 36;
constexpr uint8_t kAbilityMissile = 2;
constexpr uint8_t kAbilityLauncher = 4;
constexpr uint16_t kChargesKeptWhenUsedUp = 3;

// The alignments that defend themselves first, and those that pick one of
// the two attackers at random each tick.
bool DefendsSelf(uint8_t nAlignment)
{
    return nAlignment == 0x13 || nAlignment == 0x23 || nAlignment == 0x33;
}

bool PicksAtRandom(uint8_t nAlignment)
{
    return nAlignment == 0x12 || nAlignment == 0x22 || nAlignment == 0x32;
}

POINT GuardCellOf(const POINT& point)
{
    return {point.x / kCellWidth, point.y / kCellHeight};
}

int64_t SquaredCellDistance(const POINT& a, const POINT& b)
{
    const POINT ca = GuardCellOf(a);
    const POINT cb = GuardCellOf(b);
    const int64_t dx = ca.x - cb.x;
    const int64_t dy = ca.y - cb.y;
    return dx * dx + dy * dy;
}

int32_t ChebyshevCellDistance(const POINT& a, const POINT& b)
{
    return GetChebyshevDistance(GuardCellOf(a), GuardCellOf(b));
}

// The weapon in hand as the fight reads it.
struct Weapon {
    uint8_t type = 0;
    int32_t range = 0; // cells
};

// The weapon check both handlers start with: true with the weapon when the
// creature can fight with it. A creature with nothing in hand takes up its
// best melee weapon and waits for the next tick.
bool CheckWeapon(CGameSprite& self, Weapon& weapon)
{
    CGameSpriteEquipment& equipment = self.m_equipment;
    CItem* pItem = equipment.m_items[equipment.m_selectedWeapon];
    if (pItem == nullptr) {
        self.SelectBestMeleeWeapon();
        return false;
    }
    const BYTE* pRecord = pItem->GetAbility(equipment.m_selectedAbility);
    if (pRecord == nullptr)
        return false;
    weapon.type = pRecord[kOfsAbilityType];
    if (weapon.type == kAbilityLauncher)
        return false;
    const uint16_t nCharges = platform::ReadLE16(pRecord + kOfsAbilityCharges);
    const uint16_t nBehaviour = platform::ReadLE16(pRecord + kOfsAbilityChargeBehaviour);
    if (nBehaviour == kChargesKeptWhenUsedUp && pItem->GetUsageCount(equipment.m_selectedAbility) == 0 &&
        nCharges != 0)
        return false;
    weapon.range = platform::ReadLE16(pRecord + kOfsAbilityRange);
    return true;
}

// A move answer as the guard reports it: a finished or failed approach
// leaves the guard running.
int16_t AsRunning(int16_t nMove)
{
    return nMove == kDone || nMove == kFailed ? kRunning : nMove;
}

// Strikes at the enemy in reach, approaches one in the ring beyond it
// (r cells wide), and leaves alone one farther out. A missile weapon's
// reach is round (squared cell distance); any other counts a diagonal step
// like a straight one.
int16_t Fight(CGameSprite& self, CGameSprite& enemy, const Weapon& weapon, int32_t nSizeTerm, int32_t r)
{
    const int64_t nReachRoot = static_cast<int64_t>(weapon.range) + nSizeTerm + 1;
    const int64_t nOuterRoot = nReachRoot + r;
    const int64_t nReach = nReachRoot * nReachRoot;
    const int64_t nOuter = nOuterRoot * nOuterRoot;
    int64_t d = 0;
    if (weapon.type == kAbilityMissile) {
        d = SquaredCellDistance(enemy.m_pos, self.m_pos);
    } else {
        const int64_t nSteps = ChebyshevCellDistance(enemy.m_pos, self.m_pos);
        d = nSteps * nSteps;
    }
    if (d > nOuter)
        return kRunning;
    if (d > nReach)
        return AsRunning(self.MoveToObject(&enemy));
    if (self.m_path != nullptr)
        PostGameMessage(new CMessageClearPath(self.GetId(), self.GetId()));
    if (self.m_attackStep == -2)
        self.m_attackStep = -1;
    return self.AttackStep(&enemy);
}

// Puts the guard action back and, in front of it, the walk to the post.
int16_t ReturnToPost(CGameSprite& self)
{
    self.InsertAction(self.m_curAction);
    CScriptAction back(creatureai::kActionMoveToPoint, self.m_curAction.m_point, 0, -1);
    back.m_int3 = 1;
    self.InsertAction(back);
    return kDone;
}

bool IsNoSelector(const CAIObjectType& selector)
{
    return selector == CAIObjectType::NOTHING || selector == CAIObjectType::UNSET;
}

// The creature a recorded selector names, held; none for the nobody and
// the invalid selector.
CGameSprite* RecordedCreature(CGameSprite& self, const CAIObjectType& selector)
{
    if (IsNoSelector(selector))
        return nullptr;
    return static_cast<CGameSprite*>(selector.FindObjectOfType(&self, CGameObject::TYPE_CREATURE, FALSE));
}

void Release(CGameSprite* pCreature)
{
    if (pCreature != nullptr && g_pObjectRegistry != nullptr)
        g_pObjectRegistry->ReleaseShare(pCreature->GetId(), CGameObjectRegistry::kGameThread, INFINITE);
}

} // namespace guardprotect

// Action 27: the post is the action's point, the radius int1 pixels.
int16_t CGameSprite::GuardPoint()
{
    using namespace guardprotect;
    const int32_t r = m_curAction.m_int1 / kCellWidth;
    const CAIObjectType enemySelector = m_typeAI.GetEnemySelector();
    Weapon weapon;
    if (!CheckWeapon(*this, weapon))
        return kRunning;
    const POINT post = m_curAction.m_point;
    if (SquaredCellDistance(m_pos, post) > static_cast<int64_t>(r) * r)
        return ReturnToPost(*this);
    if (m_pArea == nullptr)
        return kRunning;

    const int32_t nEnemyId =
        m_pArea->GetNearestObject(m_id, enemySelector, GetSightRange(), m_sightTerrainTable, 1, 0, 0);
    if (nEnemyId == -1) {
        if (ChebyshevCellDistance(m_pos, post) > kPostSlack)
            return ReturnToPost(*this);
        return kRunning;
    }
    CGameObject* pEnemy = nullptr;
    if (g_pObjectRegistry == nullptr || g_pObjectRegistry->GetShareFast(nEnemyId, &pEnemy) != CGameObjectRegistry::kDone)
        return kRunning;
    int16_t nResult = kRunning;
    if (pEnemy->GetObjectType() == TYPE_CREATURE) {
        // Only the guard's own size counts here. Kept signed: a personal
        // space of 0 would wrap to 255 in a byte and put every enemy in reach.
        const int32_t nSizeTerm = std::max((m_animation.GetPersonalSpace() - 1) >> 1, 0);
        nResult = Fight(*this, *static_cast<CGameSprite*>(pEnemy), weapon, nSizeTerm, r);
    }
    g_pObjectRegistry->ReleaseShareFast(nEnemyId);
    return nResult;
}

// Action 87: the protected object comes from the executor; the radius is
// int1 pixels, unlimited when that is under one cell.
int16_t CGameSprite::ProtectObject(CGameObject* target)
{
    using namespace guardprotect;
    int32_t r = m_curAction.m_int1 / kCellWidth;
    if (r == 0)
        r = kUnlimitedRadius;
    if (target == nullptr)
        return kFailed;
    Weapon weapon;
    if (!CheckWeapon(*this, weapon))
        return kRunning;

    // Who attacked the protected object last, and who attacked the guard.
    const CAIObjectType nobody = CAIObjectType::NOTHING;
    const CAIObjectType& theirs =
        (target->GetObjectType() & CGameObject::TYPE_AIBASE) != 0
            ? static_cast<CGameAIBase*>(target)->m_recordedObjects[0]
            : nobody;
    const CAIObjectType& own = m_recordedObjects[0];
    CGameSprite* pTheirs = nullptr;
    CGameSprite* pOwn = nullptr;
    CGameSprite* pEnemy = nullptr;
    if (IsNoSelector(theirs)) {
        pOwn = RecordedCreature(*this, own);
        pEnemy = pOwn;
    } else {
        pTheirs = RecordedCreature(*this, theirs);
        pOwn = RecordedCreature(*this, own);
        if (pTheirs == nullptr)
            pEnemy = pOwn;
        else if (pOwn == nullptr)
            pEnemy = pTheirs;
        else if (DefendsSelf(m_typeAI.m_alignment))
            pEnemy = pOwn;
        else if (PicksAtRandom(m_typeAI.m_alignment))
            pEnemy = GetRandomInRange(2, 0) == 0 ? pOwn : pTheirs;
        else
            pEnemy = pTheirs;
    }

    int16_t nResult = kRunning;
    if (pEnemy != nullptr && pEnemy != this) {
        const int32_t nSizeTerm =
            creatureai::GetReachSizeTerm(m_animation.GetPersonalSpace(), pEnemy->m_animation.GetPersonalSpace());
        nResult = Fight(*this, *pEnemy, weapon, nSizeTerm, r);
    } else if (ChebyshevCellDistance(m_pos, target->m_pos) > std::min(r, kProtectDistance)) {
        nResult = AsRunning(MoveToObject(target));
    }
    Release(pTheirs);
    Release(pOwn);
    return nResult;
}
