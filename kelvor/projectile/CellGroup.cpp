// The area burst: a cell projectile that flies to a point and turns into a
// stationary burst there, firing child projectiles at what stands in its
// radius. Game tick only (registry thread 0); Render runs inside the area's
// draw.
#include "projectile/CProjectile.h"

#include <cmath>
#include <cstdint>
#include <iterator>

#include "area/CGameArea.h"
#include "area/CSearchBitmap.h"
#include "area/CVisibility.h"
#include "area/Vantorix.h"
#include "creature/CGameExplosionRing.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/CParticle.h"
#include "video/DkVidImage.h"

namespace cellgroup {

constexpr int32_t kFixedShift = CProjectile::FIXED_SHIFT;
constexpr int32_t kChildHeight = 45;         // launch height handed to every child
constexpr int32_t kSparkleHeight = 45;
constexpr int32_t kColourBurstHeight = 30;
constexpr uint8_t kAreaVisualWallRule = 1;   // the wave front stops at walls
constexpr int32_t kWorkSurfaceSide = 160;    // frames are drawn through the 160 x 160 work surface
constexpr int32_t kSightCell = 32;
constexpr int32_t kSearchCellWidth = 16;
constexpr int32_t kSearchCellHeight = 12;
constexpr uint8_t kFootprintSize = 3;
constexpr uint8_t kImpassable = 255;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr DWORD kLitByAreaFlag = 0x10000;
constexpr DWORD kSecondCellFlag = 4;
constexpr DWORD kMirrorFlag = 4;
constexpr int32_t kExplosionBlend = 128;

// The area visual of each kind: its colour, whether it lasts as long as the
// bursts still to come (else one burst delay), and whether a fresh one is
// made at every burst.
struct CAreaVisual {
    uint8_t colour;
    bool lastsAllBursts;
    bool everyBurst;
};
constexpr CAreaVisual kAreaVisuals[] = {
    {67, true, false}, {53, true, false}, {49, true, false},
    {71, true, false}, {66, false, true}, {65, false, true},
};
constexpr uint8_t kLastAreaVisualKind = 5;

// The projectile type of the coloured burst, by sparkle colour 1..12.
constexpr uint16_t kColourBurstTypes[] = {196, 197, 200, 198, 199, 201, 202, 202, 196, 196, 200, 203};

int64_t Square(int64_t value)
{
    return value * value;
}

// The ground plane's y (area y x 4/3, truncated toward zero).
int32_t GroundY(int32_t y)
{
    return y * 4 / 3;
}

// Draws the two explosion images where the main cell would be drawn: the
// frame and centre of the main cell, the second explosion image in the place
// of the second cell (on the ground, the first lifted by the height above
// it), the first with blend value 128 (half translucent under draw flag 2).
void RenderExplosion(CProjectileCellGroup& burst, CGameArea* area, int32_t surface)
{
    const POINT at = burst.m_pos;
    if ((area->visibility.GetCell(at.x / kSightCell, at.y / kSightCell) & CVisibility::ViewerBits) == 0)
        return;
    const POINT searchCell = {at.x / kSearchCellWidth, at.y / kSearchCellHeight};
    if (area->searchMap.GetFootprintCost(searchCell, burst.m_terrainTable, kFootprintSize) == kImpassable)
        return;
    DWORD flags = burst.GetDrawFlags();
    COLORREF light = kWhite;
    DWORD mirror = 0;
    if (burst.m_litByArea != 0)
        flags |= kLitByAreaFlag;
    const bool onGround = burst.m_secondExplosionCellFlag != 0;
    if (onGround)
        flags |= kSecondCellFlag;

    CVantorix& view = area->viewport;
    const RECT viewRect = view.GetWorldViewRect();
    RECT frame = {};
    POINT centre = {};
    burst.GetCellFrameRect(&frame, &centre, nullptr);
    if (frame.right > kWorkSurfaceSide)
        frame.right = kWorkSurfaceSide;
    if (frame.bottom > kWorkSurfaceSide)
        frame.bottom = kWorkSurfaceSide;

    const int32_t lift = onGround ? burst.m_height : 0;
    POINT anchor = {at.x, onGround ? at.y : at.y - burst.m_height};
    if (burst.m_heightMapOffset != 0)
        anchor.y += area->GetHeightOffset(at, burst.m_listType);

    const bool mirrored = burst.m_mirrorFlag != 0 && burst.m_shownFacing > 8;
    const int32_t width = frame.right - frame.left;
    const int32_t height = frame.bottom - frame.top;
    const int32_t left = mirrored ? anchor.x - (width - centre.x) : anchor.x - centre.x;
    const RECT screenRect = {left, anchor.y - centre.y, left + width, anchor.y - centre.y + height};
    if (screenRect.right <= viewRect.left || screenRect.left >= viewRect.right ||
        screenRect.bottom <= viewRect.top || screenRect.top >= viewRect.bottom)
        return;
    if (burst.m_litByArea != 0)
        light = area->GetLightColor(anchor, burst.m_listType);
    if (mirrored)
        mirror = kMirrorFlag;

    if (!view.DrawCell(frame, mirror | 1, surface, anchor, centre) || !view.LockBackBuffer(frame))
        return;
    if (burst.m_litByArea != 0)
        burst.m_pExplosionCell->m_imageState.SetTintColor(light);
    if (onGround)
        view.RenderIntoBackBufferClipped(burst.m_pSecondExplosionCell, frame, centre.x, centre.y, flags, 0);
    // The explosion images are placed in the flight image's frame, which
    // they may outgrow.
    view.RenderIntoBackBufferClipped(burst.m_pExplosionCell, frame, centre.x, centre.y - lift, flags,
                                     kExplosionBlend);
    view.DrawPolygon(anchor.x, anchor.y, 0, centre, screenRect, FALSE, mirror);
    view.UnlockBackBuffer(nullptr, POINT{0, 0});
    view.DrawSurface(surface, frame, anchor.x, anchor.y, centre.x, centre.y, mirror);
}

} // namespace cellgroup

CProjectileCellGroup::CProjectileCellGroup(const CResourceName& cell)
    : CProjectileCell(cell), m_pExplosionCell(new CCellImage), m_pSecondExplosionCell(new CCellImage)
{
    m_parentId = -1;
    m_litByArea = 0;
}

CProjectileCellGroup::~CProjectileCellGroup()
{
    delete m_pSecondExplosionCell;
    delete m_pExplosionCell;
}

// Flies to the point it is given, from the launch point of its source; the
// target is only kept. A burst fired at its own position explodes here.
bool CProjectileCellGroup::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                int32_t /*height*/, int16_t /*extra*/)
{
    m_sourceId = sourceId;
    m_targetId = targetId;
    m_area = area;
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone) {
        // Fired, it belongs to nobody: without a launch it ends here.
        delete this;
        return false;
    }
    POINT start = {0, 0};
    CProjectile::GetObjectPosition(sourceId, &start, 1);
    if (g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        g_pObjectRegistry->ReleaseShareFast(sourceId);
        delete this;
        return false;
    }
    AddToArea(area, start, GetLaunchHeight(pSource), LIST_SORTED);
    PlaySound(m_fireSound, m_fireSoundLooping, m_fireSoundLooping == 0 ? 1 : 0);
    m_fixedPosition = ToFixedPoint(start);
    m_destination = {x, y};

    const int64_t dx = int64_t{x} - start.x;
    const int64_t dy = int64_t{cellgroup::GroundY(y)} - cellgroup::GroundY(start.y);
    const auto dist = static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(dx * dx + dy * dy)) + 0.5));
    // The source is given back before an arrival can end the projectile.
    g_pObjectRegistry->ReleaseShareFast(sourceId);
    if (dist == 0) {
        OnArrival();
        return true;
    }
    m_step.x = static_cast<int32_t>((dx << cellgroup::kFixedShift) * m_speed / dist);
    m_step.y = static_cast<int32_t>((dy << cellgroup::kFixedShift) * m_speed / dist);
    m_facing = GetDirection(x, y);
    return true;
}

// The parent is told as for any projectile; one that is gone for good is
// skipped, since waiting for it would keep the burst in flight forever.
void CProjectileCellGroup::OnArrival()
{
    if (!NotifyParent())
        return;
    m_exploded = 1;
    m_visible = 0;
    PlaySound(m_arrivalSound, m_arrivalSoundLooping, 1);
}

void CProjectileCellGroup::Update()
{
    if (m_exploded == 0) {
        if (m_pMainCell != nullptr)
            m_pMainCell->NextFrame();
        const int64_t reach = int64_t{m_speed} + 1;
        if (cellgroup::Square(int64_t{m_destination.x} - m_pos.x) +
                cellgroup::Square(int64_t{m_destination.y} - m_pos.y) <=
            reach * reach) {
            OnArrival();
            return;
        }
        MoveTowards(m_destination.x, m_destination.y);
        if (m_sparkleTrailFlag != 0) {
            auto* pSparkle = new CGameSparkle(static_cast<uint16_t>(m_sparkleColour), 1, 25, 15, 1000, 10, 10);
            // The sparkle deletes itself when the registry refuses it.
            pSparkle->AddToArea(m_pArea, m_pos, cellgroup::kSparkleHeight, LIST_SORTED);
        }
        m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
        return;
    }

    if (m_explosionCellFlag != 0)
        m_pExplosionCell->NextFrame();
    if (m_secondExplosionCellFlag != 0)
        m_pSecondExplosionCell->NextFrame();
    if (m_countdown != 0) {
        Burst(true);
        --m_countdown;
        return;
    }
    m_countdown = m_burstDelay;
    if (Burst(false))
        --m_burstsLeft;
    if (m_burstsLeft <= 0) {
        RemoveFromArea();
        CGameObject* pSelf = nullptr;
        if (g_pObjectRegistry->Delete(m_id, CGameObjectRegistry::kGameThread, &pSelf, INFINITE) ==
            CGameObjectRegistry::kDone)
            delete this;
        return;
    }
    if (m_areaVisualOn == 0)
        return;
    if (m_areaVisualKind == NO_AREA_VISUAL) {
        m_areaVisualOn = 0;
        return;
    }
    DK_ASSERT(m_areaVisualKind <= cellgroup::kLastAreaVisualKind);
    if (m_areaVisualKind > cellgroup::kLastAreaVisualKind) {
        m_areaVisualOn = 0;
        return;
    }
    const cellgroup::CAreaVisual& visual = cellgroup::kAreaVisuals[m_areaVisualKind];
    uint8_t colours[CGameExplosionRing::COLOR_COUNT];
    for (uint8_t& colour : colours)
        colour = visual.colour;
    const int32_t nMultiplier = visual.lastsAllBursts ? m_burstsLeft : 1;
    CGameExplosionRing::Create(m_areaVisualKind, colours, m_pArea, m_pos, m_burstRadius,
                               static_cast<uint8_t>(m_speed), cellgroup::kAreaVisualWallRule,
                               static_cast<int16_t>(m_burstDelay * nMultiplier));
    if (!visual.everyBurst)
        m_areaVisualOn = 0;
}

// One burst over the objects in the burst radius; between the scheduled
// bursts only over those that have come into it since they were last fired
// at. Answers whether the burst went ahead.
bool CProjectileCellGroup::Burst(bool newcomersOnly)
{
    CGameArea* pArea = m_pArea;
    bool bWentAhead = true;
    bool bFired = true;
    CPtrList ids;
    if (m_triggerOnly != 0) {
        if (pArea != nullptr) {
            pArea->GetAllInRangeFromNode(GetListPosition(), m_pos, m_includeSelector, m_triggerRadius,
                                         m_terrainTable, ids, TRUE, m_matchUntypedFlag);
            pArea->GetAllInRangeBackList(m_pos, m_includeSelector, m_triggerRadius, m_terrainTable, ids, TRUE,
                                         FALSE, m_matchUntypedFlag);
        }
        bWentAhead = !ids.IsEmpty();
        bFired = false;
        if (!bWentAhead)
            return false;
    }
    ids.RemoveAll();
    if (pArea != nullptr) {
        pArea->GetAllInRangeFromNode(GetListPosition(), m_pos, m_includeSelector, m_burstRadius, m_terrainTable,
                                     ids, TRUE, m_matchUntypedFlag);
        pArea->GetAllInRangeBackList(m_pos, m_includeSelector, m_burstRadius, m_terrainTable, ids, TRUE, FALSE,
                                     m_matchUntypedFlag);
    }
    const int64_t radiusSquared = cellgroup::Square(m_burstRadius);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const auto nObjectId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nObjectId, &pObject) != CGameObjectRegistry::kDone)
            return bWentAhead;
        if ((pObject->GetObjectType() & 1) == 0) {
            g_pObjectRegistry->ReleaseShareFast(nObjectId);
            continue;
        }
        CGameSprite* pCreature = pObject->GetObjectType() == CGameObject::TYPE_CREATURE
                                     ? static_cast<CGameSprite*>(pObject)
                                     : nullptr;
        const POINT reference = pCreature != nullptr ? pCreature->m_lastNotedPosition : pObject->m_pos;
        bool bCovered = false;
        if (newcomersOnly) {
            const int64_t nDistance = cellgroup::Square(int64_t{reference.x} - m_pos.x) +
                                      cellgroup::Square(int64_t{reference.y} - m_pos.y) * 16 / 9;
            bCovered = nDistance <= radiusSquared && pArea->CheckLOS(m_pos, reference, m_terrainTable, FALSE);
        }
        if (!bCovered) {
            if (pCreature != nullptr)
                pCreature->m_lastNotedPosition = pCreature->m_pos;
            bFired = true;
            // A child type without a class gives no child: the object is
            // passed over but still counts against the child limit.
            CProjectile* pChild = CProjectile::CreateProjectile(static_cast<uint16_t>(m_childType + 1), nullptr, 1,
                                                                nullptr);
            if (pChild != nullptr) {
                pChild->SetFireSound(CResourceName());
                pChild->AddEffects(m_effectList);
                pChild->m_sendHitTriggersFlag = m_sendHitTriggersFlag;
                pChild->SetIncludeSelector(m_includeSelector);
                pChild->SetExcludeSelector(m_excludeSelector);
                pChild->SetMatchUntyped(m_matchUntypedFlag);
                // The child belongs to its area from here on, or is gone.
                pChild->Fire(pArea, m_sourceId < 0 ? m_id : m_sourceId, nObjectId, pObject->m_pos.x,
                             pObject->m_pos.y, cellgroup::kChildHeight, 0);
            }
        }
        g_pObjectRegistry->ReleaseShareFast(nObjectId);
        if (m_childLimit < NO_CHILD_LIMIT) {
            ++m_objectsHandled;
            if (m_objectsHandled > m_childLimit)
                break;
        }
    }
    if (bFired)
        OnBurst();
    return bWentAhead;
}

// The flight image, then the explosion images once it has burst. Nothing is
// drawn while it is hidden, as it is from its arrival on unless a subclass
// shows it again.
void CProjectileCellGroup::Render(CGameArea* area, CDisplayMode* mode, int32_t surface)
{
    DK_ASSERT(mode != nullptr);
    if (m_visible == 0)
        return;
    CProjectileCell::Render(area, mode, surface);
    if (m_exploded != 0 && m_explosionCellFlag != 0 && area != nullptr)
        cellgroup::RenderExplosion(*this, area, surface);
}

void CProjectileCellGroup::SetExplosionCell(const CResourceName& name)
{
    m_pExplosionCell->SetResource(name);
    m_explosionCellFlag = name.IsEmpty() ? 0 : 1;
}

void CProjectileCellGroup::SetSecondExplosionCell(const CResourceName& name)
{
    m_pSecondExplosionCell->SetResource(name);
    m_secondExplosionCellFlag = name.IsEmpty() ? 0 : 1;
}

// The coloured burst that some bursts fire at their target after bursting;
// a sparkle colour outside 1..12 fires nothing.
void CProjectileCellGroup::FireColourBurst()
{
    if (m_sparkleColour < 1 || m_sparkleColour > static_cast<int16_t>(std::size(cellgroup::kColourBurstTypes)))
        return;
    CProjectile* pBurst =
        CProjectile::CreateProjectile(cellgroup::kColourBurstTypes[m_sparkleColour - 1], nullptr, 1, nullptr);
    if (pBurst == nullptr)
        return;
    pBurst->Fire(m_area, m_sourceId, m_targetId, m_destination.x, m_destination.y, cellgroup::kColourBurstHeight,
                 m_sparkleColour);
}
