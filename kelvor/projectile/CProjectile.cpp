// The projectile base: the carried effects and their delivery, the end of a
// flight, the facing toward a point and the launch point of any object.
#include "projectile/CProjectile.h"

#include <cmath>

#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "object/CGameAIBase.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"
#include "object/CGameTrigger.h"
#include "util/ByteOrder.h"
#include "video/DkVidImage.h"

namespace {

constexpr int32_t kNonCreatureLaunchHeight = 32;

// Tangents of 11.25, 33.75, 56.25 and 78.75 degrees: the borders of the
// sixteen facings.
constexpr double kSectorBorders[4] = {0.1989123673797, 0.6681786379193, 1.496605762665, 5.027339492126};

// The facing steps of a creature's edge point (see GetObjectPosition).
void MoveToCreatureEdge(CGameSprite& creature, POINT& point)
{
    const RECT* pExtent = creature.GetAnimation().GetEllipseRect();
    const int32_t a = pExtent->right;
    const int32_t b = pExtent->bottom;
    const int32_t nA = static_cast<int16_t>(a * a);
    const int32_t nB = static_cast<int16_t>(b * b);
    // An animation without extent has no edge; the point stays.
    if (nA + nB == 0)
        return;
    const int32_t v = static_cast<int16_t>(std::sqrt(static_cast<double>(nA * nB / (nA + nB))));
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

} // namespace

const CAIObjectType CProjectile::allZeroSelector{0, 0, 0, 0, 0, 0, 0, -1, 0, 0};
const CAIObjectType CProjectile::all255Selector{255, 255, 255, 255, 255, 255, 255, -1, 255, 255};

CProjectile::CProjectile() = default;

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

// Least body until the flying classes come: there is no flight, so the
// projectile arrives at once. It takes the ids, area and point it was given,
// hands its effects to the target when told to apply them, and deletes
// itself (a fired projectile belongs to no caller; an unregistered one has
// no area or registry entry to end it later).
bool CProjectile::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                       int32_t /*height*/, int16_t /*extra*/)
{
    m_area = area;
    m_sourceId = sourceId;
    m_targetId = targetId;
    m_destination = {x, y};
    if (m_applyEffectsFlag != 0)
        DeliverEffects();
    delete this;
    return false;
}

void CProjectile::OnArrival()
{
    if (m_parentId != -1) {
        CGameObject* pParent = nullptr;
        if (g_pObjectRegistry->GetDenyWait(m_parentId, CGameObjectRegistry::kGameThread, &pParent, INFINITE) !=
            CGameObjectRegistry::kDone)
            return;
        static_cast<CProjectile*>(pParent)->OnChildArrived();
        g_pObjectRegistry->ReleaseDeny(m_parentId, CGameObjectRegistry::kGameThread);
    }
    PlaySound(m_arrivalSound, m_arrivalSoundLooping, 1);
    DeliverEffects();
    RemoveAndDelete();
}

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
// deleted. The list is empty afterwards either way. The hit triggers the
// target is first told about come with the spell visuals.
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
    const CAIObjectType& selector = pTarget->GetAIType();
    if (bDeliver && !selector.MatchSelector(m_includeSelector, m_matchUntypedFlag, !m_matchUntypedFlag))
        bDeliver = FALSE;
    if (bDeliver && selector.MatchSelector(m_excludeSelector, m_matchUntypedFlag, !m_matchUntypedFlag))
        bDeliver = FALSE;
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
        for (double border : kSectorBorders)
            nDirection = t < -border ? static_cast<int16_t>((nDirection + 1) & 0xF) : nDirection;
    } else if (dy <= 0) {
        nDirection = 4;
        for (double border : kSectorBorders)
            nDirection = t > border ? static_cast<int16_t>(nDirection - 1) : nDirection;
    } else if (dx > 0) {
        nDirection = 12;
        for (double border : kSectorBorders)
            nDirection = t > border ? static_cast<int16_t>(nDirection - 1) : nDirection;
    } else {
        nDirection = 4;
        for (double border : kSectorBorders)
            nDirection = t < -border ? static_cast<int16_t>(nDirection + 1) : nDirection;
    }
    return nDirection;
}

// Least body: the projectile's sounds come with the projectile classes.
void CProjectile::PlaySound(CResourceName /*name*/, int32_t /*looping*/, int32_t /*fireAndForget*/) {}

// A creature launches from the height its animation gives; any other object
// from a fixed height.
int32_t CProjectile::GetLaunchHeight(CGameObject* source)
{
    if (m_launchFromHeightFlag == 0)
        return 0;
    if (source == nullptr || source->GetObjectType() != CGameObject::TYPE_CREATURE)
        return kNonCreatureLaunchHeight;
    return static_cast<CGameSprite*>(source)->GetAnimation().GetValueB();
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
        MoveToCreatureEdge(*static_cast<CGameSprite*>(pObject), *point);
    return g_pObjectRegistry->ReleaseShareFast(objectId);
}
