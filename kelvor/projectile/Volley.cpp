// The volleys: unseen launchers that fire one child projectile after
// another, each at an object near the previous target, pacing the shots by
// the children's reports of their arrival. Game tick only (registry thread
// 0); they draw nothing.
#include "projectile/CProjectile.h"

#include "area/CGameArea.h"
#include "area/CVisibility.h"
#include "game/CGameObjectRegistry.h"
#include "video/DkVidImage.h"

namespace projectilevolley {

// The terrain the nearest-object search looks across: codes 0, 10 and 13
// block, the others cost 5.
constexpr uint8_t kSearchTerrain[CProjectile::TERRAIN_TABLE_SIZE] = {255, 5, 5, 5,   5, 5, 5,   5,
                                                                     5,   5, 255, 5, 5, 255, 5, 5};
constexpr int16_t kSightCellSize = 32;

constexpr int32_t kGlowHalfWidth = 10;
constexpr int32_t kGlowHalfHeight = 7;
constexpr uint8_t kGlowLevel = 128;

constexpr uint16_t kSkyboltTypeIndex = 22;
constexpr int16_t kSkyboltInterval = 300;
constexpr uint8_t kSkyboltSide = 31;
constexpr uint16_t kMagicMissileTypeIndex = 36;
constexpr int16_t kMagicMissileInterval = 30;

// The include selector of the sky bolts: every field 0 but the allegiance.
CAIObjectType SkyboltSelector()
{
    CAIObjectType selector = CProjectile::allZeroSelector;
    selector.m_allegiance = kSkyboltSide;
    return selector;
}

} // namespace projectilevolley

CProjectileVolley::CProjectileVolley(uint16_t childTypeIndex, const CResourceName& cell, int16_t shots,
                                     int16_t interval, int32_t keepSource, const CAIObjectType& includeSelector)
    : CProjectileCell(cell), m_shotsLeft(shots), m_interval(interval), m_keepSource(keepSource),
      m_childTypeIndex(childTypeIndex)
{
    if (m_pMainCell != nullptr)
        m_pMainCell->SetSequence(0);
    m_armed = 0;
    m_includeSelector = includeSelector;
    m_pPendingChild = CProjectile::CreateProjectile(static_cast<uint16_t>(childTypeIndex + 1), nullptr, 1, nullptr);
    m_parentId = -1;
}

CProjectileVolley::~CProjectileVolley()
{
    delete m_pPendingChild;
    m_pPendingChild = nullptr;
}

void CProjectileVolley::SetUnseenLauncher()
{
    SetLitByArea(0);
    m_heightMapOffset = 0;
    SetGroundGlow(1);
    m_glowHalfWidth = projectilevolley::kGlowHalfWidth;
    m_glowHalfHeight = projectilevolley::kGlowHalfHeight;
    m_glowLevel = projectilevolley::kGlowLevel;
    m_secondCellFlag = 0;
    SetDirectionCount(1);
    SetFireSound(CResourceName());
    m_parentId = -1;
    m_searchFlag = 1;
}

CProjectile* CProjectileVolley::MakeChild()
{
    CProjectile* pChild =
        CProjectile::CreateProjectile(static_cast<uint16_t>(m_childTypeIndex + 1), nullptr, 1, nullptr);
    if (pChild != nullptr)
        pChild->AddEffects(m_effectList);
    return pChild;
}

// The first child leaves at once, at the target the volley is fired at; the
// volley stays at the aimed point to pace the others.
bool CProjectileVolley::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t height, int16_t extra)
{
    m_sourceId = sourceId;
    m_targetId = targetId;
    m_destination = {x, y};
    m_facing = 0;
    if (m_pPendingChild != nullptr)
        m_pPendingChild->AddEffects(m_effectList);
    if (g_pObjectRegistry == nullptr || g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    AddToArea(area, m_destination, height, LIST_SORTED);
    PlaySound(m_fireSound, m_fireSoundLooping, 0);
    m_area = area;
    m_childHeight = height;
    m_childExtra = extra;
    m_armed = 0;
    if (CProjectile* pChild = m_pPendingChild) {
        pChild->SetParentId(m_id);
        m_pPendingChild = nullptr;
        // A strike reports its arrival from inside its Fire, arming the
        // volley before the countdown is set below. From here on the child
        // is its area's, or gone; one that could not be fired never reports
        // and counts as arrived.
        if (!pChild->Fire(area, sourceId, targetId, x, y, height, extra))
            m_armed = 1;
    } else {
        // A child type without a class launches nothing: the shot is passed
        // over as though it had arrived.
        m_armed = 1;
    }
    m_pPendingChild = MakeChild();
    --m_shotsLeft;
    m_countdown = m_interval;
    return true;
}

void CProjectileVolley::Update()
{
    if (m_armed == 0)
        return;
    if (m_countdown > 0) {
        --m_countdown;
        return;
    }
    if (m_shotsLeft <= 0) {
        End();
        return;
    }
    if (m_pPendingChild != nullptr)
        m_pPendingChild->SetParentId(m_id);

    CGameObject* pTarget = nullptr;
    if (g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) != CGameObjectRegistry::kDone) {
        RemoveAndDelete();
        return;
    }
    if (pTarget->GetArea() != m_pArea || m_pArea == nullptr) {
        g_pObjectRegistry->ReleaseShareFast(m_targetId);
        RemoveAndDelete();
        return;
    }
    const auto nRange = static_cast<int16_t>(m_pArea->visibility.sightRange * projectilevolley::kSightCellSize);
    int32_t nNextId = -1;
    if (pTarget->GetListType() == LIST_SORTED)
        nNextId = m_pArea->GetNearestObject(m_targetId, m_includeSelector, nRange, projectilevolley::kSearchTerrain,
                                            m_searchFlag, TRUE, FALSE);
    else
        nNextId = m_pArea->GetNearestObjectToPoint(pTarget->m_pos, m_includeSelector, nRange,
                                                   projectilevolley::kSearchTerrain, m_searchFlag, TRUE, -1);
    g_pObjectRegistry->ReleaseShareFast(m_targetId);
    if (nNextId == -1) {
        End();
        return;
    }

    if (m_keepSource == 0)
        m_sourceId = m_targetId;
    m_targetId = nNextId;
    CGameObject* pNext = nullptr;
    // The next update searches again, from this object.
    if (g_pObjectRegistry->GetShareFast(m_targetId, &pNext) != CGameObjectRegistry::kDone)
        return;
    m_destination = pNext->m_pos;
    g_pObjectRegistry->ReleaseShareFast(m_targetId);

    m_armed = 0;
    if (CProjectile* pChild = m_pPendingChild) {
        m_pPendingChild = nullptr;
        if (!pChild->Fire(m_area, m_sourceId, m_targetId, m_destination.x, m_destination.y, m_childHeight,
                          m_childExtra))
            m_armed = 1;
    } else {
        m_armed = 1;
    }
    m_pPendingChild = MakeChild();
    --m_shotsLeft;
    m_countdown = m_interval;
}

// A parent that is busy is asked again on the next update. One whose id
// names nothing any more never comes back, so the volley leaves without
// telling it rather than staying for ever.
bool CProjectileVolley::End()
{
    if (!NotifyParent())
        return false;
    RemoveFromArea();
    CGameObject* pSelf = nullptr;
    if (g_pObjectRegistry->Delete(m_id, CGameObjectRegistry::kGameThread, &pSelf, INFINITE) ==
        CGameObjectRegistry::kDone)
        delete this;
    return true;
}

CProjectileVolleySkybolt::CProjectileVolleySkybolt(int16_t shots, int16_t /*unused*/)
    : CProjectileVolley(projectilevolley::kSkyboltTypeIndex, CResourceName("MAGMISS"), shots,
                        projectilevolley::kSkyboltInterval, 1, CProjectile::allZeroSelector)
{
    SetUnseenLauncher();
    m_includeSelector = projectilevolley::SkyboltSelector();
}

CProjectileVolleyMagmiss::CProjectileVolleyMagmiss(int16_t shots, int16_t /*unused*/)
    : CProjectileVolley(projectilevolley::kMagicMissileTypeIndex, CResourceName("MAGMISS"), shots,
                        projectilevolley::kMagicMissileInterval, 1, CProjectile::allZeroSelector)
{
    SetUnseenLauncher();
}
