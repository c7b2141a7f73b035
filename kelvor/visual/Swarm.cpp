// The insect swarm: the cloud that flies to its point, stings the creatures
// of the other side around it and disperses, and the small swarms it sends
// between them. Game tick only (registry thread 0); the cloud never draws
// itself once it has arrived.
#include "visual/SpellVisualSequences.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/EffectOpcodes.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/ZvGlobals.h"
#include "video/DkVidImage.h"
#include "visual/SequenceSupport.h"

namespace insectswarm {

constexpr uint16_t kSwarmProjectileType = 219;
constexpr int32_t kSoundChannel = 3;
constexpr uint8_t kAllegianceLimit = 30;     // casters of 30 or below sting 31, the others 30
constexpr uint8_t kGoodSide = 30;
constexpr uint8_t kEvilSide = 31;
constexpr uint32_t kStateDead = 0x800;
constexpr int16_t kDeadHitPoints = -10;
// The game's standard view, the size of the playing view.
constexpr int32_t kViewWidth = 1280;
constexpr int32_t kViewHeight = 727;
constexpr uint8_t kSoundTurns = 4;

// The damage of a sting: level / 3 plus one four-sided die, magic, no
// half damage for a saved throw.
constexpr int32_t kDamageKind = CGameEffectDamage::KIND_MAGIC;
constexpr uint16_t kDamageTiming = 0x101;

int32_t Id(void* entry)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(entry));
}

void* Entry(int32_t id)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

using sequencesupport::Held;

// Whether the id still names a registered object: an update that may have
// ended the object tells so.
bool StillRegistered(int32_t id)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
        return false;
    g_pObjectRegistry->ReleaseShareFast(id);
    return true;
}

// The burst left where the swarm arrives and where it leaves a victim.
void PlaceBurst(CGameArea* area, const POINT& at)
{
    auto* pBurst = new CSpellVisualCell(CResourceName("S030SWEX"), 1, 1, 0, 0, 1);
    // It deletes itself when it cannot be placed.
    pBurst->PlaceInArea(area, at, 0, CGameObject::LIST_FRONT, CResourceName(), kSoundChannel, 0, 1);
}

// The projectile moves up and left by the centre (or a shifted share of it)
// of its main cell's frame.
void ShiftByFrameCentre(CProjectileCell& projectile, int32_t shift)
{
    POINT centre = {0, 0};
    if (projectile.m_pMainCell != nullptr)
        projectile.m_pMainCell->GetFrameCenter(centre, FALSE);
    projectile.m_pos.x -= centre.x >> shift;
    projectile.m_pos.y -= centre.y >> shift;
    projectile.m_fixedPosition = CProjectile::ToFixedPoint(projectile.m_pos);
}

double ViewCosine(int32_t angle)
{
    if (g_pSpellVisualMode != nullptr)
        return g_pSpellVisualMode->m_cosineTable[angle];
    return std::cos(angle * 3.14159265358979323846 / 180.0);
}

double ViewScaledSine(int32_t angle)
{
    if (g_pSpellVisualMode != nullptr)
        return g_pSpellVisualMode->m_scaledSineTable[angle];
    return 0.75 * std::sin(angle * 3.14159265358979323846 / 180.0);
}

} // namespace insectswarm

uint8_t CSpellVisualSwpr::swarmSoundTurn = 0;

CSpellVisualSwarm::CSpellVisualSwarm(const CResourceName& cell, int16_t level, CGameObject* caster)
    : CProjectileCellGroup(cell)
{
    using namespace insectswarm;
    m_visible = 1;
    SetDirectionCount(16);
    m_mirrorFlag = 1;
    m_matchUntypedFlag = 0;
    m_sparkleTrailFlag = 0;
    m_speed = 0;
    m_drift = {0, 0};
    m_driftingFlag = 1;
    m_launchFromHeightFlag = 1;
    m_parentId = -1;
    SetFireSound(CResourceName("SWARM04"));
    SetArrivalSound(CResourceName("SWARM05"));
    m_burstsLeft = DURATION;
    m_countdown = 0;
    m_burstRadius = static_cast<int16_t>(std::min<int32_t>(level, RADIUS_LEVELS) * RADIUS_PER_LEVEL);
    deadSeen = 0;

    // Without a caster the swarm takes the side a caster of allegiance 0
    // would.
    const uint8_t nCasterSide = caster != nullptr ? caster->GetAIType().m_allegiance : 0;
    CAIObjectType selector = m_includeSelector;
    selector.m_allegiance = nCasterSide <= kAllegianceLimit ? kEvilSide : kGoodSide;
    SetIncludeSelector(selector);

    const POINT source = caster != nullptr ? caster->m_pos : POINT{-1, -1};
    const int32_t nSourceId = caster != nullptr ? caster->GetId() : -1;
    // The damage class adds the source spell's boost itself.
    damageEffect = new CGameEffectDamage(level / 3, kDamageKind, kDamageTiming, 0, source, nSourceId, 2, 100, 2,
                                         CResourceName("NEG"), 1, 4, 1, 0, 0);
}

CSpellVisualSwarm::~CSpellVisualSwarm()
{
    delete damageEffect;
}

bool CSpellVisualSwarm::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t extra)
{
    if (!CProjectileCellGroup::Fire(area, sourceId, targetId, x, y, 0, extra))
        return false;
    insectswarm::ShiftByFrameCentre(*this, 1);
    return true;
}

void CSpellVisualSwarm::Update()
{
    if (m_exploded == 0) {
        if (m_pMainCell != nullptr)
            m_pMainCell->NextFrame();
        ++m_speed;
        const int64_t dx = int64_t{m_destination.x} - m_pos.x;
        const int64_t dy = int64_t{m_destination.y} - m_pos.y;
        const int64_t reach = int64_t{m_speed} + 1;
        if (dx * dx + dy * dy > reach * reach) {
            MoveTowards(m_destination.x, m_destination.y);
            m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
            return;
        }
        Arrive();
        return;
    }

    if (m_countdown != 0) {
        --m_countdown;
        return;
    }
    if (m_burstsLeft > 0) {
        --m_burstsLeft;
        if (!victims.IsEmpty() && m_burstsLeft % STING_INTERVAL == 0)
            Sting();
    }
    if (m_burstsLeft <= 0)
        Disperse();
}

// The burst at the point, the victims around it nearest first, and the
// chain of small swarms from the point to each victim in turn.
void CSpellVisualSwarm::Arrive()
{
    using namespace insectswarm;
    const POINT arrival = m_pos;
    OnArrival();
    // A parent that is busy keeps the cloud in flight for another update.
    if (m_exploded == 0)
        return;
    PlaceBurst(m_pArea, arrival);

    CPtrList found;
    if (m_pArea != nullptr && GetListPosition() != nullptr)
        m_pArea->GetAllInRangeFromNode(GetListPosition(), arrival, m_includeSelector, m_burstRadius,
                                       m_terrainTable, found, TRUE, m_matchUntypedFlag);
    if (found.IsEmpty()) {
        m_countdown = 0;
        m_burstsLeft = -1;
        return;
    }

    std::vector<std::pair<int32_t, int64_t>> sorted;    // id, distance
    for (POSITION pos = found.GetHeadPosition(); pos != nullptr;) {
        const int32_t nId = Id(found.GetNext(pos));
        const Held held(nId);
        if (held.Creature() == nullptr)
            continue;
        const POINT at = held.Get()->m_pos;
        const int64_t nDistance = std::abs(int64_t{at.x} - arrival.x) + std::abs(int64_t{at.y} - arrival.y);
        const auto before = std::find_if(sorted.begin(), sorted.end(),
                                         [nDistance](const auto& victim) { return victim.second >= nDistance; });
        sorted.insert(before, {nId, nDistance});
    }
    for (const auto& victim : sorted)
        victims.AddTail(Entry(victim.first));

    const auto n = static_cast<int32_t>(sorted.size());
    POINT chain = arrival;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t nVictimId = sorted[static_cast<size_t>(i)].first;
        const Held held(nVictimId);
        if (held.Get() == nullptr)
            continue;
        const POINT victimAt = held.Get()->m_pos;
        CProjectile* pChild = CProjectile::CreateProjectile(kSwarmProjectileType, held.Get(), 1, nullptr);
        auto* pSwarm = dynamic_cast<CProjectileCell*>(pChild);
        bool bFlying = false;
        int16_t nSpeed = 0;
        if (pSwarm == nullptr) {
            delete pChild;
        } else {
            pSwarm->AddEffectsByTargetMask(m_effectList, 4);
            nSpeed = static_cast<int16_t>(((n - i) / n) << 5);
            pSwarm->SetSpeed(nSpeed);
            pSwarm->SetVisible(0);
            bFlying = pSwarm->Fire(m_pArea, m_sourceId, nVictimId, chain.x, chain.y, 0, 1);
            if (bFlying) {
                pSwarm->m_pos = chain;
                pSwarm->m_fixedPosition = ToFixedPoint(chain);
                pSwarm->SetVisible(1);
            }
        }

        // The sideways drift of a volley's child, spread i + 1, along the
        // line from the chain point to the victim at the child's own speed.
        // Its two numbers are drawn whether or not the child still flies.
        const int64_t dx = int64_t{victimAt.x} - chain.x;
        const int64_t dy = int64_t{victimAt.y} * 4 / 3 - int64_t{chain.y} * 4 / 3;
        const auto d = static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(dx * dx + dy * dy)) + 0.5));
        int64_t vx = 1;
        int64_t vy = 1;
        if (d != 0) {
            vx = (dx << FIXED_SHIFT) * nSpeed / d;
            vy = (dy << FIXED_SHIFT) * nSpeed / d;
        }
        const auto v = static_cast<int64_t>(std::sqrt(static_cast<double>(vx * vx + vy * vy)));
        const int32_t s = i + 1;
        const int32_t r1 = crt::rand() % (2 * s + 1) - s;
        const int32_t r2 = crt::rand() % (2 * s + 1) - s;
        if (bFlying)
            pSwarm->SetDrift(POINT{static_cast<LONG>(vy * r2), static_cast<LONG>(-vx * r1)},
                             static_cast<uint16_t>(s * v >> 5));
        chain = victimAt;
    }
}

// Every victim that can be reached is told who hit it and takes a copy of
// the damage; the stinging stops once every victim has been found dead at
// one sting.
void CSpellVisualSwarm::Sting()
{
    using namespace insectswarm;
    PlaySound(m_arrivalSound, m_arrivalSoundLooping, 1);
    const auto nVictims = static_cast<uint16_t>(victims.GetCount());
    for (POSITION pos = victims.GetHeadPosition(); pos != nullptr;) {
        const int32_t nId = Id(victims.GetNext(pos));
        const Held held(nId);
        // Only creatures become victims.
        CGameSprite* pCreature = held.Creature();
        if (pCreature == nullptr)
            continue;
        if (g_pSpellVisualMode != nullptr)
            g_pSpellVisualMode->SendSourceTriggers(m_sourceId, nId, 0);
        if (damageEffect != nullptr)
            pCreature->AddEffect(damageEffect->Copy(), 1, 1);
        if (pCreature->GetBaseHitPoints() <= kDeadHitPoints ||
            (pCreature->GetDerivedStats().m_stateFlags & kStateDead) != 0) {
            if (++deadSeen == nVictims)
                m_burstsLeft = 0;
        }
    }
    CGameScreenFlash::Create(130, 89, 0, CGameObject::LIST_FRONT, CResourceName(), 0, 100);
}

// A small swarm flies from each victim to a random point a view away, the
// dispersal sound plays and the cloud is gone.
void CSpellVisualSwarm::Disperse()
{
    using namespace insectswarm;
    const int32_t nWidth = m_pArea != nullptr ? m_pArea->viewport.worldWidth : 0;
    const int32_t nHeight = m_pArea != nullptr ? m_pArea->viewport.worldHeight : 0;
    for (POSITION pos = victims.GetHeadPosition(); pos != nullptr;) {
        const int32_t nId = Id(victims.GetNext(pos));
        const Held held(nId);
        if (held.Get() == nullptr)
            continue;
        const int32_t nAngle = crt::rand() % 360;
        POINT point = {m_pos.x + static_cast<int32_t>(kViewWidth * ViewCosine(nAngle)),
                       m_pos.y + static_cast<int32_t>(kViewHeight * ViewScaledSine(nAngle))};
        point.x = std::clamp<int32_t>(point.x, 0, std::max(nWidth, 0));
        point.y = std::clamp<int32_t>(point.y, 0, std::max(nHeight, 0));
        if (CProjectile* pSwarm = CProjectile::CreateProjectile(kSwarmProjectileType, held.Get(), 1, nullptr))
            pSwarm->Fire(m_pArea, nId, -1, point.x, point.y, 0, 0);
        PlaceBurst(m_pArea, held.Get()->m_pos);
    }
    PlaySound(CResourceName("SWARM03"), 0, 1);
    delete damageEffect;
    damageEffect = nullptr;
    victims.RemoveAll();
    RemoveAndDelete();
}

CSpellVisualSwpr::CSpellVisualSwpr(const CResourceName& cell) : CSpellVisualCell(cell, 1, 1, 1, 0, 2)
{
    SetDirectionCount(16);
    m_mirrorFlag = 1;
    m_sparkleTrailFlag = 0;
    SetDrift(POINT{1, 1}, 1);
    m_speed = 0;
    m_launchFromHeightFlag = 1;
    followTarget = 0;
}

void CSpellVisualSwpr::Update()
{
    // The flight may end it (arrival or a lost target).
    const int32_t nId = m_id;
    CProjectileCell::Update();
    if (insectswarm::StillRegistered(nId))
        ++m_speed;
}

bool CSpellVisualSwpr::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                            int32_t /*height*/, int16_t listType)
{
    using namespace insectswarm;
    m_arrivalSoundLooping = listType;
    if (swarmSoundTurn == 0) {
        SetFireSound(CResourceName("SWARM04"));
        SetArrivalSound(CResourceName("SWARM05"));
    } else {
        SetFireSound(CResourceName());
        SetArrivalSound(CResourceName());
    }
    if (!CSpellVisualCell::Fire(area, sourceId, targetId, x, y, 0, CGameObject::LIST_FRONT))
        return false;
    ShiftByFrameCentre(*this, 0);
    swarmSoundTurn = static_cast<uint8_t>((swarmSoundTurn + 1) % kSoundTurns);
    return true;
}
