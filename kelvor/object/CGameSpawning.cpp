/*
 * Makes groups of creatures at a point when the party is close but has no view of it. IsUpdateDue
 * runs the tests in order: the m_spawned latch, then schedule and chance, then the party scan,
 * which also yields the level sum and the point to face. MakeEncounter turns the level sum into an
 * experience budget, builds creatures one by one through BuildCreature and places them around the
 * point until the budget or the creature limit is reached. It also grows the interval inside the
 * record, so Marshal passes the longer interval on.
 */
#include "object/CGameSpawning.h"

#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CGameAreaFile.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSelectionGroup.h"
#include "game/CVtxGame.h"
#include "object/AreaObjectOutline.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>

using platform::ReadLE16;
using platform::ReadLE32;
using platform::WriteLE16;

namespace {

constexpr uint32_t kPosition = 32;
constexpr uint32_t kNames = 36;
constexpr uint32_t kNameCount = 116;
constexpr uint32_t kDifficulty = 118;
constexpr uint32_t kInterval = 120;
constexpr uint32_t kFlags = 122;
constexpr uint32_t kTimeLimit = 124;
constexpr uint32_t kFirstValue = 128;
constexpr uint32_t kSecondValue = 130;
constexpr uint32_t kMaxCreatures = 132;
constexpr uint32_t kEnabled = 134;
constexpr uint32_t kHours = 136;
constexpr uint32_t kDayChance = 140;
constexpr uint32_t kNightChance = 142;

constexpr int32_t kTicksPerSecond = 15;
constexpr int64_t kNearSquared = 640000;   // 800 pixels
constexpr int kFormationSlots = 6;

} // namespace

CGameSpawning::CGameSpawning(const uint8_t* pRecord) : CGameSpawning()
{
    DK_ASSERT(pRecord != nullptr);
    std::memcpy(m_record, pRecord, RecordSize);
    for (uint32_t chance : {kDayChance, kNightChance})
        if (ReadLE16(m_record + chance) == 0)
            WriteLE16(m_record + chance, 100);
    // The tables differ at codes 8, 12 and 14, which cost 255 for placing a creature but only 5
    // for sight.
    for (int code = 0; code < 16; ++code) {
        m_placementTerrain[code] = (code == 0 || code == 8 || code == 10 || (code >= 12 && code <= 14)) ? 255 : 5;
        m_sightTerrain[code] = (code == 0 || code == 10 || code == 13) ? 255 : 5;
    }
}

CGameSpawning* CGameSpawning::Create(CGameArea* pArea, const uint8_t* pRecord)
{
    DK_ASSERT(pArea != nullptr && pRecord != nullptr);
    auto* pSpawn = static_cast<CGameSpawning*>(areaobject::Register(new CGameSpawning(pRecord)));
    if (pSpawn != nullptr)
        pSpawn->AddToArea(pArea, POINT{ReadLE16(pRecord + kPosition), ReadLE16(pRecord + kPosition + 2)}, 0,
                          LIST_BACK);
    return pSpawn;
}

void CGameSpawning::Marshal(areafile::CAreaObjectRecord& out)
{
    out.objectType = TYPE_SPAWN_POINT;
    out.record.assign(m_record, m_record + RecordSize);
}

uint16_t CGameSpawning::GetNameCount() const
{
    return std::min<uint16_t>(ReadLE16(m_record + kNameCount), MaxNames);
}

uint16_t CGameSpawning::GetDayChance() const
{
    return ReadLE16(m_record + kDayChance);
}

uint16_t CGameSpawning::GetNightChance() const
{
    return ReadLE16(m_record + kNightChance);
}

uint16_t CGameSpawning::GetInterval() const
{
    return ReadLE16(m_record + kInterval);
}

BOOL CGameSpawning::IsUpdateDue(BOOL clockRunning, uint32_t tickCounter)
{
    CVtxGame* pGame = Game();
    if (!CGameObject::IsUpdateDue(clockRunning, tickCounter) || pGame == nullptr || m_pArea == nullptr)
        return FALSE;
    // After an encounter the point rests: for good with FLAG_ONCE, otherwise until the count of
    // spawned creatures is 0. That count is the area's, not this point's own.
    if (m_spawned) {
        if ((ReadLE16(m_record + kFlags) & FLAG_ONCE) || m_pArea->spawnedCreatureCount != 0)
            return FALSE;
        m_spawned = 0;
    }
    const uint32_t time = pGame->m_clock.m_gameTime;
    // The schedule and the dice go first because the party scan takes registry shares and tests
    // lines of sight.
    if (!IsChanceDue(time))
        return FALSE;
    uint8_t levelSum = 0;
    POINT facingTarget = m_pos;
    if (!IsPartyNearUnseen(levelSum, facingTarget))
        return FALSE;
    MakeEncounter(time, levelSum, facingTarget);
    return FALSE;
}

bool CGameSpawning::IsNight(uint32_t time)
{
    const uint32_t timeOfDay = time % CTimerWorld::kTicksPerDay;
    // The night spans midnight, so the two bounds are joined by "or": 23:00 passes the first,
    // 03:00 the second.
    return timeOfDay >= CTimerWorld::kNightStart || timeOfDay < CTimerWorld::kDawnStart;
}

bool CGameSpawning::IsChanceDue(uint32_t time)
{
    const uint32_t timeOfDay = time % CTimerWorld::kTicksPerDay;
    if (!((ReadLE32(m_record + kHours) >> (timeOfDay / CTimerWorld::kTicksPerHour)) & 1) ||
        ReadLE16(m_record + kEnabled) == 0)
        return false;
    // Without names nothing can be made, and an interval of 0 is never due
    // (the phase test divides by it).
    const uint32_t period = uint32_t(GetInterval()) * kTicksPerSecond;
    if (ReadLE16(m_record + kNameCount) == 0 || period == 0)
        return false;
    // A phase match on game time, not a countdown; the id offsets it so that points with equal
    // intervals need not fall due together. Interval 10 makes a period of 150 ticks, and id 307
    // then matches at 7, 157, 307 and so on.
    if (time % period != static_cast<uint32_t>(m_id) % period)
        return false;
    // The draw runs from 0 to 99, so a chance of 100 always succeeds.
    return GetRandomInRange(100, 0) < (IsNight(time) ? GetNightChance() : GetDayChance());
}

bool CGameSpawning::IsPartyNearUnseen(uint8_t& levelSum, POINT& facingTarget)
{
    CVtxGame* pGame = Game();
    bool near = false;
    for (int16_t n = 0;; ++n) {
        const int32_t id = pGame->GetCharacterId(n);
        if (id == -1)
            break;
        CGameObject* pObject = nullptr;
        // Each share obtained here must be released on every way out of the loop body, including
        // the early return below; a member that cannot be shared is skipped.
        if (g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            continue;
        if (pObject->GetObjectType() != TYPE_CREATURE) {
            g_pObjectRegistry->ReleaseShareFast(id);
            continue;
        }
        auto* pMember = static_cast<CGameSprite*>(pObject);
        const POINT at = pMember->GetPos();
        if (pMember->GetArea() == m_pArea && pMember->IsAlive() &&
            m_pArea->CheckLOS(m_pos, at, m_sightTerrain, TRUE)) {
            g_pObjectRegistry->ReleaseShareFast(id);
            return false;
        }
        CComputedStats& stats = pMember->GetDerivedStats();
        levelSum = static_cast<uint8_t>(levelSum + stats.GetAverageLevel(pMember->GetAIType().m_class));
        const int64_t dx = at.x - m_pos.x;
        const int64_t dy = at.y - m_pos.y;
        // Vertical distance counts 4/3 as much, like the 16 by 12 pixel search cells, so the limit
        // is an ellipse: just under 800 pixels sideways but just under 600 up or down.
        if (dx * dx + dy * dy * 16 / 9 < kNearSquared)
            near = true;
        // Overwritten by each member scanned, so the last one decides where the group faces.
        facingTarget = at;
        g_pObjectRegistry->ReleaseShareFast(id);
    }
    return near;
}

// A creature file that is missing or refused makes no creature: the
// refusal goes to the error log and the encounter goes on without it.
CGameSprite* CGameSpawning::BuildCreature(int32_t r, uint32_t time)
{
    const CResourceName name = CResourceName::FromField(m_record + kNames + 8 * r);
    CCreatureResourceHolder holder(name);
    const BYTE* pData = holder.Demand();
    CGameSprite* pCreature = nullptr;
    if (pData != nullptr) {
        // The record's limit is in seconds: 60 puts the expiry 900 ticks after the encounter.
        const uint32_t expiry = time + ReadLE32(m_record + kTimeLimit) * kTicksPerSecond;
        pCreature = CGameSprite::Create(pData, holder.GetDataSize(), 1, expiry, ReadLE16(m_record + kFirstValue),
                                        ReadLE16(m_record + kSecondValue), 0x7FFFFFFF, m_pos.x, m_pos.y, 0);
        holder.Release();
    }
    if (pCreature == nullptr) {
        WriteToLogFileFormat(GetErrorFile(), "Spawn point: the creature %s could not be built\n",
                             name.GetString());
        return nullptr;
    }
    pCreature->SetResourceName(name);
    return pCreature;
}

void CGameSpawning::MakeEncounter(uint32_t time, uint8_t levelSum, POINT facingTarget)
{
    // One growth per encounter: 10 seconds become 16, then 25.
    const uint16_t interval = GetInterval();
    // Integer arithmetic; the largest value that still grows, 4368, becomes 6553 and then stays.
    // The growth happens even if no creature can be built afterwards.
    if (interval < MaxGrowingInterval)
        WriteLE16(m_record + kInterval, static_cast<uint16_t>(interval * 15 / 10 + 1));

    const POINT spawnCell = {m_pos.x / 16, m_pos.y / 12};
    const int32_t count = std::min<uint16_t>(ReadLE16(m_record + kNameCount), MaxNames);
    // One name is drawn for the whole encounter, so the group is of a single kind.
    int32_t r = GetRandomInRange(count, 0);
    // The experience budget: difficulty 20 and level sum 12 allow 240. Creatures worth 65 each
    // total 65, 130 and 195; the fourth would make 260, so it is deleted and three remain.
    const uint64_t limit = uint64_t(ReadLE16(m_record + kDifficulty)) * levelSum;
    const int32_t maxCreatures = ReadLE16(m_record + kMaxCreatures);
    uint64_t total = 0;
    POINT* pFormation = nullptr;
    CVtxGame* pGame = Game();
    for (int32_t i = 0; i < maxCreatures; ++i) {
        CGameSprite* pCreature = BuildCreature(r, time);
        // A failed build still uses up one of the maxCreatures passes, which keeps the loop
        // finite.
        if (pCreature == nullptr)
            continue;
        CComputedStats& stats = pCreature->GetDerivedStats();
        total += *stats.GetExperiencePtr(pCreature->GetAIType().m_class);
        if (!(i == 0 && r == 0) && total > limit) {
            CGameObject* pDeleted = nullptr;
            if (g_pObjectRegistry->Delete(pCreature->GetId(), CGameObjectRegistry::kGameThread, &pDeleted,
                                          INFINITE) == CGameObjectRegistry::kDone)
                delete pCreature;
            else
                DK_ASSERT(!"the registry refused to delete a spawned creature");
            // Going over the budget later in the group ends it. If the very first creature is too
            // costly, the loop restarts at 0 with name 0, which the test above exempts, so this
            // restart cannot repeat.
            if (i != 0)
                break;
            // The first creature of name 0 is always placed.
            i = -1;
            r = 0;
            total = 0;
            continue;
        }
        if (i == 0) {
            delete[] pFormation;
            // The group faces the party as seen from the spawn point.
            const int16_t direction = CGameSprite::DirectionFromTo(m_pos, facingTarget, 0);
            // Converts sixteenths of a turn to degrees: direction 4 becomes 90.
            const auto facing = static_cast<int16_t>((direction * 360 / 16) % 360);
            pFormation = pGame->selectionGroup.GetFormationPoints(static_cast<int16_t>(GetRandomInRange(9, 0) + 1),
                                                                   facing, TRUE);
        }
        POINT cell = spawnCell;
        // The formation is missing if the first build failed; creatures then start from the spawn
        // cell. Otherwise six slots are reused in turn, the seventh creature taking slot 0 again,
        // and a slot x of 2500 shifts the cell by 2.
        if (pFormation != nullptr) {
            cell.x += pFormation[i % kFormationSlots].x / 1000;
            cell.y += pFormation[i % kFormationSlots].y / 1000;
        }
        const uint8_t space = pCreature->m_animation.m_animationType != nullptr
                                  ? pCreature->GetAnimation().GetPersonalSpace()
                                  : 1;
        const POINT open = m_pArea->searchMap.GetNearestOpenSquare(cell.x, cell.y, m_placementTerrain, space, -1);
        const uint8_t listType = pCreature->m_animation.m_animationType != nullptr
                                     ? pCreature->GetAnimation().GetMovementKind()
                                     : LIST_SORTED;
        // Back from cells to pixels, at the cell's centre: cell (10, 5) becomes (168, 66).
        pCreature->AddToArea(m_pArea, POINT{open.x * 16 + 8, open.y * 12 + 6}, 0, listType);
        // Done after placing, so that each creature turns from its own cell and not from the spawn
        // point.
        pCreature->SetDirection(pCreature->GetDirectionTo(facingTarget));
        if (total == limit)
            break;
    }
    delete[] pFormation;
    // Latched even when nothing was placed; without FLAG_ONCE, a later turn clears it once the
    // area's count is 0.
    m_spawned = 1;
}

void CGameSpawning::RemoveFromArea()
{
    CGameObject::RemoveFromArea();
    CGameObject* pObject = nullptr;
    // Unregistering precedes the delete so that the id never leads to freed memory; after a
    // successful call the caller must not use the object.
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Delete(m_id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone) {
        DK_ASSERT(!"the registry refused to delete a spawn point");
        return;
    }
    delete this;
}
