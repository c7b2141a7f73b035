// The projectiles without a flight of their own: the instant one, which
// arrives where it is fired, and the cell that sinks onto its target.
#include "projectile/CProjectile.h"

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/CParticle.h"
#include "video/DkVidImage.h"

namespace instantprojectiles {

constexpr uint16_t kTrailMode = CGameSparkle::ModeShower;
constexpr uint16_t kTrailBursts = 25;
constexpr uint8_t kTrailCount = 15;
constexpr uint16_t kTrailSpeed = 1000;
constexpr int16_t kTrailSpread = 10;

} // namespace instantprojectiles

// Nothing registers or places it, so the end of the arrival leaves it alive:
// it deletes itself here.
bool CProjectileInstant::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                              int32_t /*height*/, int16_t /*extra*/)
{
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_area = area;
    m_parentId = -1;
    m_pos = {x, y};
    OnArrival();
    delete this;
    return false;
}

bool CProjectileDescending::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t /*x*/, int32_t /*y*/,
                                 int32_t /*height*/, int16_t /*extra*/)
{
    using namespace instantprojectiles;
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_area = area;
    CGameObject* pTarget = nullptr;
    if (area == nullptr || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(targetId, &pTarget) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    const POINT targetPoint = pTarget->m_pos;
    g_pObjectRegistry->ReleaseShareFast(targetId);
    const RECT& view = area->viewport.viewRect;
    const int32_t nStartHeight = view.bottom - view.top;
    if (g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    AddToArea(area, targetPoint, nStartHeight, LIST_SORTED);
    PlaySound(m_fireSound, m_fireSoundLooping, 0);
    m_fixedPosition = ToFixedPoint(targetPoint);
    m_destination = targetPoint;
    m_facing = 0;
    return true;
}

void CProjectileDescending::Update()
{
    using namespace instantprojectiles;
    if (m_pMainCell != nullptr)
        m_pMainCell->NextFrame();
    if (m_speed >= m_height) {
        OnArrival();
        return;
    }
    if (m_targetId != -1) {
        CGameObject* pTarget = nullptr;
        if (g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) != CGameObjectRegistry::kDone) {
            RemoveAndDelete();
            return;
        }
        if (pTarget->GetArea() != m_area) {
            g_pObjectRegistry->ReleaseShareFast(m_targetId);
            RemoveAndDelete();
            return;
        }
        m_pos = pTarget->m_pos;
        g_pObjectRegistry->ReleaseShareFast(m_targetId);
    }
    m_height -= m_speed;
    if (m_sparkleTrailFlag != 0) {
        auto* pSparkle = new CGameSparkle(static_cast<uint16_t>(m_sparkleColour), kTrailMode, kTrailBursts,
                                          kTrailCount, kTrailSpeed, kTrailSpread, kTrailSpread);
        // The sparkle deletes itself when the registry refuses it.
        pSparkle->AddToArea(m_area, m_pos, m_height, LIST_SORTED);
    }
    m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
}
