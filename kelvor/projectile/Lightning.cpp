// The lightning bolt and the chain it starts where it strikes, which
// rebounds off walls and hits what it passes over. Game tick only (registry
// thread 0); Render runs inside the area's draw.
#include "projectile/CProjectile.h"

#include <cmath>
#include <cstdint>

#include "area/CGameArea.h"
#include "area/CSearchBitmap.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "projectile/CParticle.h"
#include "video/DkVidImage.h"

namespace lightning {

constexpr int32_t kFixedShift = CProjectile::FIXED_SHIFT;
constexpr uint32_t kBoltDrawFlag = 8;
constexpr int32_t kSearchCellWidth = 16;
constexpr int32_t kSearchCellHeight = 12;
constexpr uint8_t kImpassable = 255;

// The bolt's and the chain's shared look.
void SetUpLook(CProjectileCell& bolt, int16_t speedTimes)
{
    if (bolt.m_pMainCell != nullptr)
        bolt.m_pMainCell->SetSequence(0);
    bolt.SetLitByArea(0);
    bolt.m_heightMapOffset = 0;
    bolt.m_secondCellFlag = 0;
    bolt.m_drawFlags |= kBoltDrawFlag;
    bolt.SetDirectionCount(16);
    bolt.m_speed = static_cast<int16_t>(bolt.m_speed * speedTimes);
    bolt.m_parentId = -1;
}

// The area y of a ground-plane y in fixed point.
int32_t AreaY(int64_t fixedY)
{
    return static_cast<int32_t>((fixedY * 3 / 4) >> kFixedShift);
}

int64_t RoundedDistance(int64_t dx, int64_t dy)
{
    return static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(dx * dx + dy * dy)) + 0.5));
}

void Unregister(CGameObject* object)
{
    CGameObject* pSelf = nullptr;
    if (g_pObjectRegistry->Delete(object->GetId(), CGameObjectRegistry::kGameThread, &pSelf, INFINITE) ==
        CGameObjectRegistry::kDone)
        delete object;
}

bool ProtectedFrom(CGameObject* object, uint16_t projectileIndex)
{
    if (object->GetObjectType() != CGameObject::TYPE_CREATURE)
        return false;
    CPtrList& protectedTypes = static_cast<CGameSprite*>(object)->GetDerivedStats().m_projectileImmunities;
    for (POSITION pos = protectedTypes.GetHeadPosition(); pos != nullptr;) {
        if (reinterpret_cast<uintptr_t>(protectedTypes.GetNext(pos)) == projectileIndex)
            return true;
    }
    return false;
}

} // namespace lightning

CProjectileLightning::CProjectileLightning() : CProjectileCell(CResourceName("SPLightB"))
{
    lightning::SetUpLook(*this, 3);
    m_fireSound = CResourceName();
}

// The chain starts one step ahead of where the bolt struck, with copies of
// the effects; then the bolt's own go to its target.
BYTE CProjectileLightning::DeliverEffects()
{
    auto* pChain = new CProjectileLightningChain;
    const auto x = static_cast<int32_t>((int64_t{m_fixedPosition.x} + m_step.x) >> lightning::kFixedShift);
    const int32_t y = lightning::AreaY(int64_t{m_fixedPosition.y} + m_step.y);
    for (POSITION pos = m_effectList.GetHeadPosition(); pos != nullptr;)
        pChain->AddEffect(m_effectList.GetNext(pos)->Copy());
    // The chain is no type of the factory's; it is protected against as the
    // bolt is.
    pChain->m_projectileIndex = m_projectileIndex;
    // The chain belongs to its area from here on, or is gone.
    pChain->Fire(m_area, m_id, m_sourceId, x, y, m_height, 0);
    return CProjectile::DeliverEffects();
}

CProjectileLightningChain::CProjectileLightningChain() : CProjectileCell(CResourceName("SPLightB"))
{
    lightning::SetUpLook(*this, 2);
    m_fireSound = CResourceName("TRA_09b");
}

// Every way out before it stands in the area deletes it: its maker has let
// go of it.
bool CProjectileLightningChain::Fire(CGameArea* area, int32_t fromId, int32_t sourceId, int32_t x, int32_t y,
                                     int32_t height, int16_t /*extra*/)
{
    using namespace lightning;
    m_targetId = -1;
    m_sourceId = sourceId;
    m_area = area;
    CGameObject* pFrom = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(fromId, &pFrom) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    POINT start = {0, 0};
    CProjectile::GetObjectPosition(fromId, &start, 1);
    g_pObjectRegistry->ReleaseShareFast(fromId);
    if (g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone) {
        // Registered but in no area, nothing would ever update or end it.
        Unregister(this);
        return false;
    }
    const POINT sourcePoint = {pSource->m_pos.x, pSource->m_pos.y * 4 / 3};
    g_pObjectRegistry->ReleaseShareFast(sourceId);

    m_lightningMark = 1;
    AddToArea(area, start, height, LIST_SORTED);
    PlaySound(m_fireSound, m_fireSoundLooping, 0);
    m_fixedPosition = ToFixedPoint(start);
    m_facing = GetDirection(x, y);

    const int64_t groundY = int64_t{y} * 4 / 3;
    int64_t dx = int64_t{x} - m_pos.x;
    int64_t dy = groundY - int64_t{m_pos.y} * 4 / 3;
    int64_t dist = RoundedDistance(dx, dy);
    if (dist == 0) {
        // Struck where it stood: aim from the source instead.
        dx = int64_t{x} - sourcePoint.x;
        dy = groundY - sourcePoint.y;
        dist = RoundedDistance(dx, dy);
        if (dist == 0) {
            m_life = 0;
            return true;
        }
    }
    m_step.x = static_cast<LONG>((dx << kFixedShift) * m_speed / dist);
    m_step.y = static_cast<LONG>((dy << kFixedShift) * m_speed / dist);
    return true;
}

void CProjectileLightningChain::Update()
{
    using namespace lightning;
    if (m_life == 0) {
        RemoveFromArea();
        Unregister(this);
        return;
    }
    --m_life;
    if (m_pMainCell != nullptr)
        m_pMainCell->NextFrame();

    const POINT oldCell = {m_pos.x / kSearchCellWidth, m_pos.y / kSearchCellHeight};
    m_fixedPosition.x += m_step.x;
    m_fixedPosition.y += m_step.y;
    m_pos.x = m_fixedPosition.x >> kFixedShift;
    m_pos.y = AreaY(m_fixedPosition.y);
    CGameArea* pArea = m_pArea;
    if (pArea == nullptr || m_pos.x < 0 || m_pos.y < 0 || m_pos.x >= pArea->viewport.worldWidth ||
        m_pos.y >= pArea->viewport.worldHeight) {
        RemoveFromArea();
        Unregister(this);
        return;
    }
    const POINT newCell = {m_pos.x / kSearchCellWidth, m_pos.y / kSearchCellHeight};
    if ((newCell.x != oldCell.x || newCell.y != oldCell.y) &&
        pArea->searchMap.GetCost(newCell, m_terrainTable, nullptr, 0) == kImpassable) {
        if (newCell.x != oldCell.x) {
            m_fixedPosition.x -= 2 * m_step.x;
            m_step.x = -m_step.x;
            m_pos.x = m_fixedPosition.x >> kFixedShift;
        }
        if (newCell.y != oldCell.y) {
            m_fixedPosition.y -= 2 * m_step.y;
            m_step.y = -m_step.y;
            m_pos.y = AreaY(m_fixedPosition.y);
        }
        m_facing = GetDirection(static_cast<int32_t>((int64_t{m_fixedPosition.x} + m_step.x) >> kFixedShift),
                                AreaY(int64_t{m_fixedPosition.y} + m_step.y));
    }
    if (m_sparkleTrailFlag != 0) {
        auto* pSparkle = new CGameSparkle(static_cast<uint16_t>(m_sparkleColour), 1, 25, 15, 1000, 10, 10);
        // The sparkle deletes itself when the registry refuses it.
        pSparkle->AddToArea(pArea, m_pos, m_height, LIST_SORTED);
    }
    // It hits on even ticks only, and not on the first even tick of its life.
    if (g_pDravek == nullptr || (g_pDravek->m_tickCount.load() & 1) != 0)
        return;
    if (m_lightningMark > 0) {
        --m_lightningMark;
        return;
    }
    CPtrList ids;
    const auto range = static_cast<int16_t>(m_speed - 1);
    pArea->GetAllInRangeFromNode(GetListPosition(), m_pos, allZeroSelector, range, m_terrainTable, ids, TRUE, 0);
    pArea->GetAllInRangeBackList(m_pos, allZeroSelector, range, m_terrainTable, ids, TRUE, FALSE, 0);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const auto nObjectId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nObjectId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        const bool bHit = (pObject->GetObjectType() & 1) != 0 && !ProtectedFrom(pObject, m_projectileIndex);
        g_pObjectRegistry->ReleaseShareFast(nObjectId);
        if (!bHit)
            continue;
        // The chain keeps its own effects for the next hit.
        for (POSITION effectPos = m_effectList.GetHeadPosition(); effectPos != nullptr;) {
            CGameEffect* pCopy = m_effectList.GetNext(effectPos)->Copy();
            if (pCopy != nullptr)
                PostGameMessage(new CMessageAddEffect(pCopy, m_sourceId, nObjectId));
        }
    }
    m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
}
