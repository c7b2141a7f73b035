// The projectile base: the carried effects and their delivery, the end of a
// flight, the projectile's sound, the facing toward a point, the launch point
// and launch height of any object, and the attack roll. All on the game-tick
// thread (registry thread 0).
#include "projectile/CProjectile.h"

#include <cmath>
#include <cstdio>

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/CGameAIBase.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"
#include "object/CGameTrigger.h"
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"
#include "video/DkVidImage.h"

namespace projectilebase {

constexpr int32_t kNonCreatureLaunchHeight = 32;

// Tangents of 11.25, 33.75, 56.25 and 78.75 degrees: the borders of the
// sixteen facings.
constexpr double kSectorBorders[4] = {0.1989123673797, 0.6681786379193, 1.496605762665, 5.027339492126};

// The facing steps of a creature's edge point (see GetObjectPosition). The
// squared extents are kept to 16 bits as the animation gives them; where
// their sum is 0 (an animation without extent) or the quotient comes out
// negative (extents past 181 wrap), the diagonal step is 0 and the other
// steps stay.
void MoveToCreatureEdge(CGameSprite& creature, POINT& point)
{
    const RECT* pExtent = creature.GetAnimation().GetEllipseRect();
    const int32_t a = pExtent->right;
    const int32_t b = pExtent->bottom;
    const int32_t nA = static_cast<int16_t>(static_cast<int64_t>(a) * a);
    const int32_t nB = static_cast<int16_t>(static_cast<int64_t>(b) * b);
    int32_t v = 0;
    if (nA + nB != 0) {
        const int32_t nQuotient = nA * nB / (nA + nB);
        if (nQuotient > 0)
            v = static_cast<int16_t>(static_cast<int32_t>(std::sqrt(static_cast<double>(nQuotient))));
    }
    switch ((creature.m_direction & 0xF) >> 1) {
    case 0: point.y += b >> 1; break;
    case 1: point.x -= 2 * v; point.y += 2 * v; break;
    case 2: point.x -= 2 * a; point.y += 1; break;
    case 3: point.x -= 2 * v; point.y -= 2 * v; break;
    case 4: point.y -= 2 * b; break;
    case 5: point.x += 2 * v; point.y -= 2 * v; break;
    case 6: point.x += 2 * a; point.y += 1; break;
    default: point.x += 2 * v; point.y += 2 * v; break;
    }
}

// A number of a rule-table cell, read as "%d" reads it; 0 when the cell
// holds none.
int32_t RuleNumber(const C2daTable& table, int32_t column, int32_t row)
{
    const CString sCell = table.GetAt(column, row);
    int nValue = 0;
    if (std::sscanf(static_cast<LPCSTR>(sCell), "%d", &nValue) != 1)
        return 0;
    return nValue;
}

} // namespace projectilebase

const CAIObjectType CProjectile::allZeroSelector{0, 0, 0, 0, 0, 0, 0, -1, 0, 0};
const CAIObjectType CProjectile::all255Selector{255, 255, 255, 255, 255, 255, 255, -1, 255, 255};

CProjectile::CProjectile() = default;

// The effects still carried die with the projectile; a fire-and-forget
// sound keeps playing.
CProjectile::~CProjectile()
{
    m_effectList.Clear();
}

void CProjectile::ClearEffects()
{
    m_effectList.Clear();
}

void CProjectile::SetDrift(const POINT& drift, uint16_t decay)
{
    m_drift = drift;
    m_driftDecay = decay;
    m_driftingFlag = (drift.x != 0 || drift.y != 0) ? 1 : 0;
}

void CProjectile::AddEffects(CEffectList& effects)
{
    for (POSITION pos = effects.GetHeadPosition(); pos != nullptr;) {
        if (CGameEffect* pCopy = effects.GetNext(pos)->Copy())
            m_effectList.AddTail(pCopy);
    }
}

void CProjectile::AddEffect(CGameEffect* effect)
{
    if (effect != nullptr)
        m_effectList.AddTail(effect);
}

void CProjectile::AddEffectsByTargetMask(CEffectList& effects, int32_t mask)
{
    for (POSITION pos = effects.GetHeadPosition(); pos != nullptr;) {
        CGameEffect* pEffect = effects.GetNext(pos);
        if ((static_cast<uint32_t>(mask) >> (pEffect->target % 32)) & 1) {
            if (CGameEffect* pCopy = pEffect->Copy())
                m_effectList.AddTail(pCopy);
        }
    }
}

// The base has no flight: the flying classes launch themselves. Nothing is
// registered, so the object stays its creator's.
bool CProjectile::Fire(CGameArea* /*area*/, int32_t /*sourceId*/, int32_t /*targetId*/, int32_t /*x*/,
                       int32_t /*y*/, int32_t /*height*/, int16_t /*extra*/)
{
    return true;
}

// A parent that is busy is asked again on the next call (a flying class
// calls this every tick until it goes through). A parent whose id no longer
// names anything never comes back, so the projectile goes on without
// telling it rather than waiting for ever.
bool CProjectile::NotifyParent()
{
    if (m_parentId == -1)
        return true;
    CGameObject* pParent = nullptr;
    const BYTE nResult =
        g_pObjectRegistry->GetDenyWait(m_parentId, CGameObjectRegistry::kGameThread, &pParent, INFINITE);
    if (nResult == CGameObjectRegistry::kStaleId || nResult == CGameObjectRegistry::kBadId)
        return true;
    if (nResult != CGameObjectRegistry::kDone)
        return false;
    if (auto* pParentProjectile = dynamic_cast<CProjectile*>(pParent))
        pParentProjectile->OnChildArrived();
    g_pObjectRegistry->ReleaseDeny(m_parentId, CGameObjectRegistry::kGameThread);
    return true;
}

void CProjectile::OnArrival()
{
    if (!NotifyParent())
        return;
    PlaySound(m_arrivalSound, m_arrivalSoundLooping, 1);
    DeliverEffects();
    RemoveFromArea();
    CGameObject* pSelf = nullptr;
    if (g_pObjectRegistry->Delete(m_id, CGameObjectRegistry::kGameThread, &pSelf, INFINITE) ==
        CGameObjectRegistry::kDone)
        delete this;
}

// A registry that refuses to let the projectile go leaves it out of its
// area but alive.
void CProjectile::RemoveAndDelete()
{
    RemoveFromArea();
    CGameObject* pSelf = nullptr;
    if (g_pObjectRegistry->Delete(m_id, CGameObjectRegistry::kGameThread, &pSelf, INFINITE) ==
        CGameObjectRegistry::kDone)
        delete this;
}

// The effects go to a scriptable target that the two selectors let through
// and that is not protected from this projectile type; otherwise they are
// deleted. A target that takes them is first told who hit it. The list is
// empty afterwards either way, unless the target could not be taken.
BYTE CProjectile::DeliverEffects()
{
    CGameObject* pTarget = nullptr;
    const BYTE nResult = g_pObjectRegistry->GetShareFast(m_targetId, &pTarget);
    if (nResult != CGameObjectRegistry::kDone)
        return nResult;
    BOOL bDeliver = (pTarget->GetObjectType() & 1) != 0;
    if (bDeliver && pTarget->GetObjectType() == CGameObject::TYPE_CREATURE) {
        CPtrList& protectedTypes = static_cast<CGameSprite*>(pTarget)->GetDerivedStats().m_projectileImmunities;
        for (POSITION pos = protectedTypes.GetHeadPosition(); pos != nullptr;) {
            if (reinterpret_cast<uintptr_t>(protectedTypes.GetNext(pos)) == m_projectileIndex)
                bDeliver = FALSE;
        }
    }
    if (bDeliver) {
        const CAIObjectType& selector = pTarget->GetAIType();
        if (!selector.MatchSelector(m_includeSelector, m_matchUntypedFlag, !m_matchUntypedFlag) ||
            selector.MatchSelector(m_excludeSelector, m_matchUntypedFlag, !m_matchUntypedFlag))
            bDeliver = FALSE;
    }
    if (bDeliver && m_sendHitTriggersFlag != 0 && g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->SendSourceTriggers(m_sourceId, m_targetId, 0);
    while (!m_effectList.IsEmpty()) {
        CGameEffect* pEffect = m_effectList.RemoveHead();
        if (bDeliver)
            static_cast<CGameAIBase*>(pTarget)->AddEffect(pEffect, 1, 0);
        else
            delete pEffect;
    }
    return g_pObjectRegistry->ReleaseShareFast(m_targetId);
}

int16_t CProjectile::GetDirection(int32_t x, int32_t y)
{
    const double dx = static_cast<double>(x - m_pos.x);
    const double dy = static_cast<double>(m_pos.y * 4 / 3 - y * 4 / 3);
    if (dx == 0)
        return dy < 0 ? 0 : 8;
    const double t = dy / dx;
    int16_t nDirection = 0;
    if (dy <= 0 && dx > 0) {
        nDirection = 12;
        for (double border : projectilebase::kSectorBorders)
            nDirection = t < -border ? static_cast<int16_t>((nDirection + 1) & 0xF) : nDirection;
    } else if (dy <= 0) {
        nDirection = 4;
        for (double border : projectilebase::kSectorBorders)
            nDirection = t > border ? static_cast<int16_t>(nDirection - 1) : nDirection;
    } else if (dx > 0) {
        nDirection = 12;
        for (double border : projectilebase::kSectorBorders)
            nDirection = t > border ? static_cast<int16_t>(nDirection - 1) : nDirection;
    } else {
        nDirection = 4;
        for (double border : projectilebase::kSectorBorders)
            nDirection = t < -border ? static_cast<int16_t>(nDirection + 1) : nDirection;
    }
    return nDirection;
}

// The one sound object plays the fire and the arrival sounds. Set to
// fire-and-forget it keeps playing after the projectile is gone.
void CProjectile::PlaySound(CResourceName name, int32_t looping, int32_t fireAndForget)
{
    constexpr int kProjectileChannel = 3;
    m_sound.Stop();
    if (name.IsEmpty())
        return;
    // A name the resource manager does not know leaves the sound empty;
    // nothing plays then.
    m_sound.SetResRef(name);
    if (looping != 0)
        m_sound.SetLooping(TRUE);
    if (fireAndForget != 0)
        m_sound.SetFireAndForget(TRUE);
    m_sound.SetChannel(kProjectileChannel, m_area);
    m_sound.PlayAt(m_pos.x, m_pos.y, 0, FALSE);
}

// A creature launches from the height its animation gives; any other object
// from a fixed height.
int32_t CProjectile::GetLaunchHeight(CGameObject* source)
{
    if (m_launchFromHeightFlag == 0)
        return 0;
    if (source == nullptr || source->GetObjectType() != CGameObject::TYPE_CREATURE)
        return projectilebase::kNonCreatureLaunchHeight;
    return static_cast<int16_t>(static_cast<CGameSprite*>(source)->GetAnimation().GetValueB());
}

BYTE CProjectile::GetObjectPosition(int32_t objectId, POINT* point, uint8_t edge)
{
    if (g_pObjectRegistry == nullptr)
        return CGameObjectRegistry::kBadId;
    CGameObject* pObject = nullptr;
    const BYTE nResult = g_pObjectRegistry->GetShareFast(objectId, &pObject);
    if (nResult != CGameObjectRegistry::kDone)
        return nResult;
    switch (pObject->GetObjectType()) {
    case CGameObject::TYPE_CONTAINER:
        *point = static_cast<CGameContainer*>(pObject)->m_trapLaunchPoint;
        break;
    case CGameObject::TYPE_DOOR: {
        const auto* pDoor = static_cast<CGameDoor*>(pObject);
        *point = {static_cast<uint16_t>(pDoor->m_trapLaunchX), static_cast<uint16_t>(pDoor->m_trapLaunchY)};
        break;
    }
    case CGameObject::TYPE_TRIGGER_REGION:
        *point = static_cast<CGameTrigger*>(pObject)->m_trapLaunchPoint;
        break;
    case CGameObject::TYPE_TILED_OBJECT:
        // A tiled object has no point of its own: its position serves.
    default:
        *point = pObject->m_pos;
        break;
    }
    if (edge != 0 && pObject->GetObjectType() == CGameObject::TYPE_CREATURE)
        projectilebase::MoveToCreatureEdge(*static_cast<CGameSprite*>(pObject), *point);
    return g_pObjectRegistry->ReleaseShareFast(objectId);
}

// The die is drawn before anything else is looked at, so that every call
// draws one number. A target that is no creature has no statistics to roll
// against: a miss, with the critical flag left as it was.
int32_t CProjectile::RollToHit(CGameObject* source, CGameSprite* target, int32_t* critical, int32_t bonus,
                               int8_t attackValue)
{
    constexpr uint32_t kStateBlessed = 0x2;
    constexpr uint32_t kStateAlwaysHit = 0x20;
    constexpr uint32_t kStateNoCritical = 0x8000;
    constexpr int8_t kNoAttackValue = -127;
    constexpr int32_t kGuardedCompanion = 5;
    constexpr int kGuardSlot = 7;

    const auto nRoll = static_cast<int16_t>(static_cast<int64_t>(crt::rand() % 20) + 1 + bonus);
    if (target == nullptr || target->GetObjectType() != CGameObject::TYPE_CREATURE)
        return 0;
    const CComputedStats& targetStats = target->GetDerivedStats();
    if ((targetStats.m_stateFlags & CComputedStats::STATE_DEAD) != 0) {
        if (critical != nullptr)
            *critical = 0;
        return 1;
    }
    int64_t nTotal = nRoll;
    int32_t nNeeded = 0;
    if (source != nullptr && source->GetObjectType() == CGameObject::TYPE_CREATURE) {
        const CComputedStats& sourceStats = static_cast<CGameSprite*>(source)->GetDerivedStats();
        const int32_t nAttack = attackValue > kNoAttackValue ? attackValue : sourceStats.m_thac0;
        nNeeded = nAttack - targetStats.m_armorClass;
        nTotal += static_cast<int8_t>(sourceStats.m_missileThac0Bonus);
        if ((sourceStats.m_stateFlags & kStateBlessed) != 0)
            nTotal += 2;
        if (CVtxGame* pGame = Game()) {
            nTotal += projectilebase::RuleNumber(pGame->m_ruleTables.STRMOD, 0, sourceStats.m_strength);
            nTotal += projectilebase::RuleNumber(pGame->m_ruleTables.DEXMOD, 1, sourceStats.m_dexterity);
        }
    } else if (attackValue == kNoAttackValue) {
        const CVtxGame* pGame = Game();
        const int32_t nDifficulty = pGame != nullptr ? pGame->m_options.difficultyDamagePercent : 0;
        nNeeded = 13 - nDifficulty / 25 - targetStats.m_armorClass;
    } else {
        nNeeded = attackValue - targetStats.m_armorClass;
    }
    int32_t nHit = (nTotal >= nNeeded || (targetStats.m_stateFlags & kStateAlwaysHit) != 0) ? 1 : 0;
    if (nRoll == 20) {
        nHit = 1;
        const bool bGuarded = GetCompanionIndex(CString(target->GetScriptName())) == kGuardedCompanion &&
                              target->m_equipment.m_items[kGuardSlot] != nullptr;
        if (critical != nullptr)
            *critical = ((targetStats.m_stateFlags & kStateNoCritical) != 0 || bGuarded) ? 0 : 1;
    } else if (nRoll == 1) {
        nHit = 0;
        if (critical != nullptr)
            *critical = 0;
    }
    return nHit;
}

// Both objects are held for reading while the roll looks at them.
int32_t CProjectile::RollToHitById(int32_t sourceId, int32_t targetId, int32_t* critical, int32_t bonus,
                                   int8_t attackValue)
{
    if (g_pObjectRegistry == nullptr)
        return 0;
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone)
        return 0;
    CGameObject* pTarget = nullptr;
    if (g_pObjectRegistry->GetShareFast(targetId, &pTarget) != CGameObjectRegistry::kDone) {
        g_pObjectRegistry->ReleaseShareFast(sourceId);
        return 0;
    }
    CGameSprite* pCreature =
        pTarget->GetObjectType() == CGameObject::TYPE_CREATURE ? static_cast<CGameSprite*>(pTarget) : nullptr;
    const int32_t nHit = RollToHit(pSource, pCreature, critical, bonus, attackValue);
    g_pObjectRegistry->ReleaseShareFast(targetId);
    g_pObjectRegistry->ReleaseShareFast(sourceId);
    return nHit;
}
