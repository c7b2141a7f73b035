// The burst visual with a second cell and the missile visual with an area
// strike. Game tick only (registry thread 0); the burst is never drawn and
// the missile draws as any spell visual, inside the area's draw.
#include "projectile/NewSpellEffects.h"

#include <cstdint>

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/ZvGlobals.h"

namespace burstvisuals {

constexpr int32_t kSoundChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr int32_t kChildHeight = 45;
constexpr int32_t kSecondCellDrop = 90;    // the left-behind cell stands this far below the arrival
constexpr uint16_t kChildType = 1;         // the instant projectile
constexpr int32_t kBaseAttackValue = 13;
constexpr int32_t kDifficultyPerPoint = 25;

int32_t SquaredDistance(const POINT& a, const POINT& b)
{
    const int64_t dx = a.x - b.x;
    const int64_t dy = a.y - b.y;
    const int64_t d = dx * dx + dy * dy;
    // Far points saturate instead of wrapping: 50000 pixels on one axis square to 2500000000,
    // which is above INT32_MAX.
    return d > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d);
}

bool IsDead(CGameObject* pObject)
{
    // The type test comes first because the cast holds for creatures alone; an object of another
    // type counts as not dead.
    return pObject->GetObjectType() == CGameObject::TYPE_CREATURE &&
           (static_cast<CGameSprite*>(pObject)->GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) != 0;
}

// The attack value of the roll: harder on higher difficulties.
int8_t AttackValue()
{
    // A modifier of 50 gives 13 - 2 = 11 and 0 gives 13. Whole steps of 25 count, so 30 lowers the
    // value by 1. Without a game the modifier is 0.
    const CVtxGame* pGame = Game();
    const int32_t nModifier = pGame != nullptr ? pGame->m_options.difficultyDamagePercent : 0;
    return static_cast<int8_t>(kBaseAttackValue - nModifier / kDifficultyPerPoint);
}

} // namespace burstvisuals

// The companion exists only when a second cell is named, and the burst owns it until Fire hands it
// over. m_sparkleColour carries the list type here; Fire reads it back for both objects.
CSpellVisualDualCell::CSpellVisualDualCell(const CResourceName& secondCell, uint32_t drawFlags, int32_t blendValue,
                                           uint8_t listType)
    : CSpellVisualLargeCellGroup(CResourceName("TRAVEL"), drawFlags, blendValue)
{
    m_childType = 0;
    m_sparkleColour = listType;
    if (!secondCell.IsEmpty())
        companion = new CSpellVisualCell(secondCell, 0, static_cast<int32_t>(drawFlags), 0, blendValue, 1);
}

CSpellVisualDualCell::~CSpellVisualDualCell()
{
    // Reaches a companion that was never handed over. After a successful launch the pointer is
    // null and the delete does nothing.
    delete companion;
}

// The burst draws nothing; what can be seen comes from the companion.
void CSpellVisualDualCell::Render(CGameArea* /*area*/, CDisplayMode* /*mode*/, int32_t /*surface*/) {}

bool CSpellVisualDualCell::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                int32_t /*height*/, int16_t /*extra*/)
{
    // With a companion the sound is heard from it, not from the burst.
    const CResourceName sound = m_fireSound;
    if (companion != nullptr)
        SetFireSound(CResourceName());
    // Gone (with the companion it still held) when the launch failed.
    if (!CProjectileCellGroup::Fire(area, sourceId, targetId, x, y, 0, m_sparkleColour))
        return false;
    // Set after the base launch so that the burst stands on its destination from the start and has
    // no way to travel.
    m_destination = {x, y};
    m_pos = {x, y};
    m_fixedPosition = ToFixedPoint(m_pos);
    if (companion == nullptr)
        return true;
    CSpellVisualCell* pCompanion = companion;
    // Placed or deleted from here on, it is no longer the burst's.
    companion = nullptr;
    // A delayed burst passes its delay on and hides the companion, so that it does not show before
    // its time.
    if (m_burstDelay != 0) {
        pCompanion->startDelay = static_cast<uint32_t>(m_burstDelay);
        pCompanion->SetVisible(0);
    }
    pCompanion->PlaceInArea(area, POINT{x, y}, 0, static_cast<uint8_t>(m_sparkleColour & 0xFF), sound,
                            burstvisuals::kSoundChannel, 0, 1);
    return true;
}

CSpellVisualAreaMissile::CSpellVisualAreaMissile(const CResourceName& cell, const CResourceName& secondCell,
                                                 int32_t nAtOnce, int16_t radiusUnits, int32_t drawFlags,
                                                 int32_t blendValue)
    : CSpellVisualCell(cell.IsEmpty() ? CResourceName("TRAVEL") : cell, 1, drawFlags, 0, blendValue, 2),
      atOnce(nAtOnce), radius(static_cast<int16_t>(radiusUnits * PIXELS_PER_RADIUS_UNIT)), secondCellName(secondCell)
{
    m_fireSoundLooping = 0;
    m_arrivalSound = CResourceName();
    m_litByArea = 0;
    m_heightMapOffset = 0;
    m_groundGlow = 0;
    m_secondCellFlag = 0;
}

bool CSpellVisualAreaMissile::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                   int32_t /*height*/, int16_t /*extra*/)
{
    using namespace burstvisuals;
    // The fields set here are those OnArrival reads. It delivers and then deletes the object, so
    // false does not mean that nothing happened, and the caller must not use the pointer again.
    if (atOnce != 0) {
        // Never registered nor placed: the arrival ends it here.
        m_targetId = targetId;
        m_sourceId = sourceId;
        m_area = area;
        m_pos = {x, y};
        m_visible = 0;
        OnArrival();
        return false;
    }

    // A speed from 30 to 90, drawn anew for each missile.
    m_speed = static_cast<int16_t>(30 + crt::rand() % 61);

    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone) {
        // Not yet registered or placed, so a plain delete is enough here and on the refusals
        // below.
        delete this;
        return false;
    }
    POINT start = pSource->m_pos;
    int32_t nStartHeight = pSource->m_height;
    const bool bRegion = pSource->GetObjectType() == CGameObject::TYPE_TRIGGER_REGION;
    g_pObjectRegistry->ReleaseShareFast(sourceId);
    // A trigger region takes its start from GetObjectPosition and a height of 0 instead of its own
    // fields.
    if (bRegion) {
        CProjectile::GetObjectPosition(sourceId, &start, 0);
        nStartHeight = 0;
    }

    POINT end = {x, y};
    int32_t nEndHeight = 0;
    // An id of 0 or more aims at the object where it stands now and overrides x and y; a negative
    // id keeps the ground point.
    if (targetId >= 0) {
        CGameObject* pTarget = nullptr;
        if (g_pObjectRegistry->GetShareFast(targetId, &pTarget) != CGameObjectRegistry::kDone) {
            delete this;
            return false;
        }
        end = pTarget->m_pos;
        nEndHeight = pTarget->m_height;
        // Read before the share is released. A dead creature, or a target that is no creature,
        // refuses the launch.
        const bool bLivingCreature = pTarget->GetObjectType() == CGameObject::TYPE_CREATURE && !IsDead(pTarget);
        g_pObjectRegistry->ReleaseShareFast(targetId);
        if (!bLivingCreature) {
            delete this;
            return false;
        }
    }

    SetDrift(POINT{0, 0}, 0);
    m_driftingFlag = 1;
    // Measured between the true end points, before the cell's own offset is added for placing.
    const int32_t nStartDistance = SquaredDistance(end, start);
    const int32_t nHeight = nEndHeight - nStartHeight;

    // No delete on this path: a visual that cannot be placed has already deleted itself.
    if (!PlaceInArea(area, POINT{start.x, start.y + offsetY}, offsetHeight, 0, CResourceName(), kSoundChannel, 0, 1))
        return false;
    // Placing starts every visual level; the flight keeps its arc.
    m_startDistanceSquared = nStartDistance;
    // Target height minus start height, so it is negative when the target is lower: from 50 to 10
    // gives -40.
    m_launchHeight = static_cast<int16_t>(nHeight);
    m_remainingHeight = static_cast<int16_t>(nHeight);
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_area = m_pArea;
    if (startDelay == 0)
        PlaySound(m_fireSound, m_fireSoundLooping, 0, kSoundChannel, 1, kSoundRange);
    m_fixedPosition = ToFixedPoint(m_pos);
    m_destination = end;
    // The direction is taken from m_pos, so this has to follow the placing.
    SetFacing(GetDirection(end.x, end.y));
    return true;
}

// Leaves the second cell behind, plays the sound, then strikes in one of two ways: a roll against
// the single target, or a child projectile for each object in the radius when there is no target
// id. The object is gone afterwards.
void CSpellVisualAreaMissile::OnArrival()
{
    using namespace burstvisuals;
    if (!secondCellName.IsEmpty()) {
        auto* pLeft = new CSpellVisualCell(secondCellName, 1, static_cast<int32_t>(m_drawFlags), 0, m_blendValue, 1);
        // Placed, it belongs to its area; otherwise it has deleted itself.
        pLeft->PlaceInArea(m_area, POINT{m_pos.x, m_pos.y + kSecondCellDrop}, 0, LIST_FRONT, CResourceName(),
                           kSoundChannel, 0, 1);
    }
    PlaySound(m_fireSound, m_fireSoundLooping, 0, kSoundChannel, 1, kSoundRange);

    if (m_targetId >= 0) {
        int32_t nCritical = 0;
        // A failed roll sends no triggers and delivers no effects, but the cell and the sound
        // above have already happened.
        if (CProjectile::RollToHitById(m_sourceId, m_targetId, &nCritical, 0, AttackValue()) != 0) {
            if (g_pSpellVisualMode != nullptr)
                g_pSpellVisualMode->SendSourceTriggers(m_sourceId, m_targetId, 0);
            DeliverEffects();
        }
    } else if (m_area != nullptr && g_pObjectRegistry != nullptr) {
        CPtrList ids;
        m_area->GetAllInRange(m_pos, m_includeSelector, radius, m_terrainTable, ids, TRUE, FALSE);
        for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
            const auto nObjectId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
            CGameObject* pObject = nullptr;
            if (g_pObjectRegistry->GetShareFast(nObjectId, &pObject) != CGameObjectRegistry::kDone)
                continue;
            // Dead creatures are passed over; objects of other types in range are struck.
            if (!IsDead(pObject)) {
                if (CProjectile* pChild = CProjectile::CreateProjectile(kChildType, pObject, 1, nullptr)) {
                    pChild->AddEffects(m_effectList);
                    pChild->m_sendHitTriggersFlag = m_sendHitTriggersFlag;
                    // The instant child hands over what it carries.
                    pChild->m_applyEffectsFlag = 1;
                    // It ends inside its own launch.
                    pChild->Fire(m_area, m_sourceId, nObjectId, pObject->m_pos.x, pObject->m_pos.y, kChildHeight,
                                 0);
                }
            }
            // Held until the child has been fired, since the object is handed to CreateProjectile
            // and its position is read for the launch.
            g_pObjectRegistry->ReleaseShareFast(nObjectId);
        }
    }

    // An at-once missile was never registered or placed, so there is nothing to take back before
    // the delete.
    if (atOnce != 0)
        delete this;
    else
        RemoveAndDelete();
}
