// The area's object queries (nearest object, all objects in range or in a
// polygon, counts, dialogue and item carriers, travel regions, ground piles)
// and its area-wide operations (time skip, an effect for all, restarting
// the ambient sounds, whether the party may save or rest, the occupied cells
// on a line). Everything here runs on the game tick and reads objects as
// thread 0.
#include "area/CGameArea.h"

#include "app/CKelvorDravek.h"
#include "area/CellLineWalk.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"
#include "object/CGameSound.h"
#include "object/CGameTrigger.h"
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"
#include "video/DkVidPoly.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace {

constexpr BYTE kGameThread = 0;
// Offset of the area flags in the area's header (file offset 20).
constexpr uint32_t kAreaFlagsOffset = 20 - 8;
// Creature state bits the queries look at.
constexpr uint32_t kStateBit0 = 0x1;
constexpr uint32_t kStateFlagged = 0x2000000;
// Bits 0 to 5 of a fog cell: one of the six viewers sees it now.
constexpr uint8_t kSeenMask = 0x3F;
// The region type of a travel region.
constexpr uint16_t kTravelRegion = 2;

int32_t ItemToId(void* pItem)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(pItem));
}

int32_t ScaledY(int32_t y)
{
    return y * 4 / 3;
}

// The query distance: y scaled by 4/3 on both points before subtracting.
int64_t Distance2(const POINT& a, const POINT& b)
{
    const int64_t dx = int64_t{a.x} - b.x;
    const int64_t dy = int64_t{ScaledY(a.y)} - ScaledY(b.y);
    return dx * dx + dy * dy;
}

int64_t Limit(int32_t range)
{
    return int64_t{range} * range;
}

POINT PositionOf(CGameObject* pObject)
{
    POINT at;
    return pObject->GetPosition(at);
}

POINT Scaled(const POINT& point)
{
    return {point.x, ScaledY(point.y)};
}

BOOL IsCreature(CGameObject* pObject)
{
    return pObject->GetObjectType() == CGameObject::TYPE_CREATURE;
}

CGameSprite* AsCreature(CGameObject* pObject)
{
    return IsCreature(pObject) ? static_cast<CGameSprite*>(pObject) : nullptr;
}

// One object held shared as the game-tick thread for the scope.
class CHeld {
public:
    explicit CHeld(int32_t id) : m_id(id)
    {
        m_ok = g_pObjectRegistry != nullptr &&
               g_pObjectRegistry->GetShareFast(id, &m_object) == CGameObjectRegistry::kDone;
    }
    ~CHeld()
    {
        if (m_ok)
            g_pObjectRegistry->ReleaseShareFast(m_id);
    }
    CHeld(const CHeld&) = delete;
    CHeld& operator=(const CHeld&) = delete;
    explicit operator bool() const { return m_ok; }
    CGameObject* operator->() const { return m_object; }
    CGameObject* Get() const { return m_object; }

private:
    int32_t m_id;
    CGameObject* m_object = nullptr;
    BOOL m_ok = FALSE;
};

// The outward walk over a list from two cursors: each pass steps the
// upward cursor (toward the head) once and then the downward one. The
// visitor answers whether its cursor stops after this object; an object the
// registry does not give ends the pass early.
void WalkOutward(CPtrList& list, POSITION up, POSITION down,
                 const std::function<BOOL(int32_t, CGameObject*)>& visit)
{
    while (up != nullptr || down != nullptr) {
        if (up != nullptr) {
            const int32_t id = ItemToId(list.GetPrev(up));
            CHeld object(id);
            if (!object)
                continue;
            if (visit(id, object.Get()))
                up = nullptr;
        }
        if (down != nullptr) {
            const int32_t id = ItemToId(list.GetNext(down));
            CHeld object(id);
            if (object && visit(id, object.Get()))
                down = nullptr;
        }
    }
}

// The two cursors next to a node of a list.
void CursorsAround(CPtrList& list, POSITION node, POSITION& up, POSITION& down)
{
    up = node;
    down = node;
    list.GetPrev(up);
    list.GetNext(down);
}

// The best candidate of an outward walk: a candidate strictly nearer than
// the best so far wins (the first of a tie stays); a cursor stops once the
// rows alone reach the best distance.
struct CNearest {
    explicit CNearest(int32_t range) : best(Limit(range) + 1) {}
    BOOL RowsReach(const POINT& origin, const POINT& at) const
    {
        const int64_t dy = int64_t{ScaledY(origin.y)} - ScaledY(at.y);
        return dy * dy >= best;
    }
    BOOL Offer(int32_t candidate, const POINT& origin, const POINT& at)
    {
        const int64_t d2 = Distance2(origin, at);
        if (d2 >= best)
            return FALSE;
        best = d2;
        id = candidate;
        return TRUE;
    }

    int64_t best;
    int32_t id = -1;
};

// Whether an id is one of the party's.
BOOL IsPartyMember(CVtxGame* pGame, int32_t id)
{
    if (pGame == nullptr)
        return FALSE;
    for (int16_t i = 0; i < pGame->m_partyCount; ++i)
        if (pGame->m_partyIds[i] == id)
            return TRUE;
    return FALSE;
}

// Every id of a list from its last entry to its first.
void ForEachFromTail(CPtrList& list, const std::function<BOOL(int32_t)>& visit)
{
    for (POSITION pos = list.GetTailPosition(); pos != nullptr;)
        if (!visit(ItemToId(list.GetPrev(pos))))
            return;
}

} // namespace

// ---------------------------------------------------------------------------
// Nearest objects

namespace {

// The start of a walk from a reference outside the sorted list: the first
// object below it, and the one after; the tail when there is none.
void CursorsForPoint(CPtrList& list, int32_t y, POSITION& up, POSITION& down)
{
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const POSITION here = pos;
        CHeld object(ItemToId(list.GetNext(pos)));
        if (object && PositionOf(object.Get()).y > y) {
            up = here;
            down = pos;
            return;
        }
    }
    up = list.GetTailPosition();
    down = nullptr;
}

// The cursors of a walk outward from a reference: its neighbours in the
// sorted list (or, with includeReference, the reference itself and the
// object after it); from the first object below it when the reference is in
// another list. FALSE when the registry does not give the reference.
BOOL StartAtReference(CPtrList& sorted, int32_t referenceId, BOOL includeReference, POINT& origin, POSITION& up,
                      POSITION& down)
{
    CHeld reference(referenceId);
    if (!reference)
        return FALSE;
    origin = PositionOf(reference.Get());
    const POSITION node = reference->GetListPosition();
    if (reference->GetListType() != CGameArea::LIST_SORTED || node == nullptr) {
        CursorsForPoint(sorted, origin.y, up, down);
    } else if (includeReference) {
        up = node;
        down = node;
        sorted.GetNext(down);
    } else {
        CursorsAround(sorted, node, up, down);
    }
    return TRUE;
}

} // namespace

namespace {

// The dialogue name of a non-creature object: doors, containers and regions
// keep one of their own; every other odd type answers an empty name and
// the even types take no part (null).
const CResourceName* OwnDialogName(CGameObject* pObject)
{
    static const CResourceName kNone;
    switch (pObject->GetObjectType()) {
    case CGameObject::TYPE_DOOR: return &static_cast<CGameDoor*>(pObject)->m_dialog;
    case CGameObject::TYPE_CONTAINER: return &static_cast<CGameContainer*>(pObject)->m_dialog;
    case CGameObject::TYPE_TRIGGER_REGION: return &static_cast<CGameTrigger*>(pObject)->m_dialog;
    default: return (pObject->GetObjectType() & 1) != 0 ? &kNone : nullptr;
    }
}

// A creature counts by either of its dialogue names when it is present.
BOOL HasDialog(CGameObject* pObject, const CResourceName& dialog)
{
    if (CGameSprite* pSprite = AsCreature(pObject))
        return pSprite->IsPresent() && (pSprite->m_dialog == dialog || pSprite->m_partyDialog == dialog);
    const CResourceName* pName = OwnDialogName(pObject);
    return pName != nullptr && *pName == dialog;
}

} // namespace

// Outward through the sorted list; when nothing there qualifies, the placed
// non-creature objects of the back list. A match strictly nearer than the
// best wins.
int32_t CGameArea::FindNearestObjectWithDialog(int32_t referenceId, const CResourceName& dialog, int16_t range)
{
    CNearest nearest(range);
    POINT origin;
    POSITION up = nullptr;
    POSITION down = nullptr;
    if (!StartAtReference(objectsSorted, referenceId, FALSE, origin, up, down))
        return -1;
    WalkOutward(objectsSorted, up, down, [&](int32_t id, CGameObject* pObject) {
        if (pObject->GetListPosition() == nullptr)
            return FALSE;
        const POINT at = PositionOf(pObject);
        const BOOL stop = nearest.RowsReach(origin, at);
        if (HasDialog(pObject, dialog))
            nearest.Offer(id, origin, at);
        return stop;
    });
    if (nearest.id != -1)
        return nearest.id;
    for (POSITION pos = objectsBack.GetHeadPosition(); pos != nullptr;) {
        const int32_t id = ItemToId(objectsBack.GetNext(pos));
        CHeld object(id);
        if (!object || IsCreature(object.Get()) || object->GetListPosition() == nullptr)
            continue;
        if (HasDialog(object.Get(), dialog))
            nearest.Offer(id, origin, PositionOf(object.Get()));
    }
    return nearest.id;
}

// The reference itself is examined first (a carrier at distance 0). The out
// value is the 32-bit flags word of the returned carrier's item.
int32_t CGameArea::FindNearestCreatureWithItem(int32_t referenceId, const CResourceName& item, int16_t range,
                                               int32_t& value)
{
    value = -1;
    CNearest nearest(range);
    POINT origin;
    POSITION up = nullptr;
    POSITION down = nullptr;
    if (!StartAtReference(objectsSorted, referenceId, TRUE, origin, up, down))
        return -1;
    WalkOutward(objectsSorted, up, down, [&](int32_t id, CGameObject* pObject) {
        CGameSprite* pSprite = AsCreature(pObject);
        if (pSprite == nullptr || !pSprite->IsPresent() || pObject->GetListPosition() == nullptr)
            return FALSE;
        const POINT at = PositionOf(pObject);
        const BOOL stop = nearest.RowsReach(origin, at);
        const int32_t slot = pSprite->FindItemSlot(item, 0);
        if (slot >= 0 && nearest.Offer(id, origin, at))
            value = static_cast<int32_t>(pSprite->m_equipment.m_items[slot]->m_flags);
        return stop;
    });
    return nearest.id;
}

namespace {

// What every query asks of a creature before it looks further: its three
// presence flags. Other objects always take part.
BOOL TakesPart(CGameObject* pObject)
{
    CGameSprite* pSprite = AsCreature(pObject);
    return pSprite == nullptr || pSprite->IsPresent();
}

uint32_t StateOf(CGameSprite* pSprite)
{
    return pSprite->GetDerivedStats().m_stateFlags;
}

// The walk over the sorted list that skips objects whose scaled y lies more
// than the range above the point's and ends at the first one more than the
// range below it. The visitor sees each object in range of rows.
void WalkRows(CPtrList& list, POINT point, int32_t range, const std::function<void(int32_t, CGameObject*)>& visit)
{
    const int64_t top = int64_t{ScaledY(point.y)} - range;
    const int64_t bottom = int64_t{ScaledY(point.y)} + range;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const int32_t id = ItemToId(list.GetNext(pos));
        CHeld object(id);
        if (!object)
            continue;
        const int64_t y = ScaledY(PositionOf(object.Get()).y);
        if (y < top)
            continue;
        if (y > bottom)
            return;
        visit(id, object.Get());
    }
}

void Append(CPtrList& ids, int32_t id)
{
    ids.AddTail(reinterpret_cast<void*>(static_cast<intptr_t>(id)));
}

// The party sees a reference when a party member stands on a fog cell one
// of the viewers sees now, or any other object on an explored cell.
BOOL IsSeenByParty(CGameArea& area, int32_t id, const POINT& at)
{
    const uint8_t fog = area.visibility.GetCell(at.x / 32, at.y / 32);
    return IsPartyMember(area.GetGame(), id) ? (fog & kSeenMask) != 0 : (fog & CVisibility::ExploredBit) != 0;
}

} // namespace

// Walks outward from the reference over the sorted list; of two candidates
// at the same distance the one met first stays.
int32_t CGameArea::GetNearestObject(int32_t referenceId, const CAIObjectType& selector, int16_t range,
                                    const uint8_t* terrainTable, BOOL checkLOS, BOOL flaggedCreatures, BOOL stateBit0)
{
    DK_ASSERT(terrainTable != nullptr);
    CAIObjectType referenceType;
    POINT origin;
    POSITION node = nullptr;
    {
        CHeld reference(referenceId);
        if (!reference)
            return -1;
        referenceType = reference->GetAIType();
        origin = PositionOf(reference.Get());
        if (reference->GetListType() != LIST_SORTED)
            return GetNearestObjectToPoint(origin, selector, range, terrainTable, checkLOS, flaggedCreatures,
                                           referenceId);
        node = reference->GetListPosition();
    }
    if (node == nullptr || terrainTable == nullptr)
        return -1;
    if (checkLOS && !IsSeenByParty(*this, referenceId, origin))
        return -1;

    CNearest nearest(range);
    POSITION up = nullptr;
    POSITION down = nullptr;
    CursorsAround(objectsSorted, node, up, down);
    WalkOutward(objectsSorted, up, down, [&](int32_t id, CGameObject* pObject) {
        if (pObject->GetListPosition() == nullptr)
            return FALSE;
        const POINT at = PositionOf(pObject);
        const BOOL stop = nearest.RowsReach(origin, at);
        if (!selector.IsPointInRegion(Scaled(at)) || !pObject->GetAIType().MatchSelector(selector, FALSE, FALSE))
            return stop;
        if (CGameSprite* pSprite = AsCreature(pObject)) {
            const uint32_t state = StateOf(pSprite);
            if ((stateBit0 && (state & kStateBit0) != 0) ||
                pSprite->GetDerivedStats().m_protectionSelectors.MatchesAny(referenceType) ||
                (!flaggedCreatures && (state & kStateFlagged) != 0) || !pSprite->IsPresent())
                return stop;
        }
        if (checkLOS && !CheckLOS(origin, at, terrainTable, TRUE))
            return stop;
        nearest.Offer(id, origin, at);
        return stop;
    });
    return nearest.id;
}

// Walks the sorted list from the head; of two candidates at the same
// distance the one met last wins. The limit is range squared plus one, so a
// candidate at exactly that distance is taken too.
int32_t CGameArea::GetNearestObjectToPoint(POINT point, const CAIObjectType& selector, int16_t range,
                                           const uint8_t* terrainTable, BOOL checkLOS, BOOL flaggedCreatures,
                                           int32_t /*referenceId*/)
{
    DK_ASSERT(terrainTable != nullptr);
    if (terrainTable == nullptr)
        return -1;
    int64_t best = Limit(range) + 1;
    int32_t bestId = -1;
    WalkRows(objectsSorted, point, range, [&](int32_t id, CGameObject* pObject) {
        const POINT at = PositionOf(pObject);
        if (!pObject->GetAIType().MatchSelector(selector, FALSE, FALSE) || !selector.IsPointInRegion(Scaled(at)))
            return;
        const int64_t d2 = Distance2(point, at);
        if (d2 > best)
            return;
        if (CGameSprite* pSprite = AsCreature(pObject))
            if (!pSprite->IsPresent() || (!flaggedCreatures && (StateOf(pSprite) & kStateFlagged) != 0))
                return;
        if (checkLOS && !CheckLOS(point, at, terrainTable, FALSE))
            return;
        best = d2;
        bestId = id;
    });
    return bestId;
}

// The nearest travel region of the back list; the first of a tie stays.
int32_t CGameArea::FindNearestTravelRegion(int32_t referenceId, int16_t range, const uint8_t* terrainTable,
                                           BOOL checkLOS)
{
    DK_ASSERT(terrainTable != nullptr);
    POINT origin;
    {
        CHeld reference(referenceId);
        if (!reference)
            return -1;
        DK_ASSERT(reference->GetListType() == LIST_SORTED);
        origin = PositionOf(reference.Get());
    }
    if (terrainTable == nullptr)
        return -1;
    if (checkLOS && !IsSeenByParty(*this, referenceId, origin))
        return -1;
    CNearest nearest(range);
    for (POSITION pos = objectsBack.GetHeadPosition(); pos != nullptr;) {
        const int32_t id = ItemToId(objectsBack.GetNext(pos));
        CHeld object(id);
        if (!object || object->GetObjectType() != CGameObject::TYPE_TRIGGER_REGION ||
            object->GetListPosition() == nullptr ||
            static_cast<CGameTrigger*>(object.Get())->m_regionType != kTravelRegion)
            continue;
        const POINT at = PositionOf(object.Get());
        if (Distance2(origin, at) >= nearest.best)
            continue;
        if (checkLOS && !CheckLOS(origin, at, terrainTable, TRUE))
            continue;
        nearest.Offer(id, origin, at);
    }
    return nearest.id;
}

// ---------------------------------------------------------------------------
// Every object in range, in a polygon, counts

// The outward walk from a node of the sorted list; the node itself is not
// examined.
void CGameArea::GetAllInRangeFromNode(POSITION node, POINT point, const CAIObjectType& selector, int16_t range,
                                      const uint8_t* terrainTable, CPtrList& ids, BOOL checkLOS, BOOL matchMode)
{
    DK_ASSERT(terrainTable != nullptr);
    if (terrainTable == nullptr || node == nullptr)
        return;
    const int64_t limit = Limit(range) + 1;
    POSITION up = nullptr;
    POSITION down = nullptr;
    CursorsAround(objectsSorted, node, up, down);
    WalkOutward(objectsSorted, up, down, [&](int32_t id, CGameObject* pObject) {
        const POINT at = PositionOf(pObject);
        const int64_t dy = int64_t{ScaledY(point.y)} - ScaledY(at.y);
        const BOOL stop = dy * dy >= limit;
        if (!pObject->IsPlaced() || !selector.IsPointInRegion(Scaled(at)) || Distance2(point, at) >= limit ||
            !pObject->GetAIType().MatchSelector(selector, matchMode, !matchMode) || !TakesPart(pObject))
            return stop;
        if (checkLOS && !CheckLOS(point, at, terrainTable, FALSE))
            return stop;
        Append(ids, id);
        return stop;
    });
}

// With a region in the selector the region replaces the distance and the
// sight test; the region is kept in search space, so the object's position
// is tested with its y scaled as well. The rows limit still holds.
void CGameArea::GetAllInRange(POINT point, const CAIObjectType& selector, int16_t range, const uint8_t* terrainTable,
                              CPtrList& ids, BOOL checkLOS, BOOL matchMode)
{
    DK_ASSERT(terrainTable != nullptr);
    if (terrainTable == nullptr)
        return;
    const BOOL region = selector.m_regionKind != CAIObjectType::REGION_NONE;
    WalkRows(objectsSorted, point, range, [&](int32_t id, CGameObject* pObject) {
        const POINT at = PositionOf(pObject);
        if (region) {
            if (!selector.IsPointInRegion(Scaled(at)))
                return;
        } else if (Distance2(point, at) > Limit(range)) {
            return;
        }
        if (!pObject->GetAIType().MatchSelector(selector, matchMode, !matchMode) || !TakesPart(pObject))
            return;
        if (!region && checkLOS && !CheckLOS(point, at, terrainTable, FALSE))
            return;
        Append(ids, id);
    });
}

// The back list is not sorted: the whole list is walked.
void CGameArea::GetAllInRangeBackList(POINT point, const CAIObjectType& selector, int16_t range,
                                      const uint8_t* terrainTable, CPtrList& ids, BOOL checkLOS, BOOL deadCreatures,
                                      BOOL matchMode)
{
    DK_ASSERT(terrainTable != nullptr);
    if (terrainTable == nullptr)
        return;
    for (POSITION pos = objectsBack.GetHeadPosition(); pos != nullptr;) {
        const int32_t id = ItemToId(objectsBack.GetNext(pos));
        CHeld object(id);
        if (!object)
            continue;
        const POINT at = PositionOf(object.Get());
        if (Distance2(point, at) > Limit(range) ||
            !object->GetAIType().MatchSelector(selector, matchMode, !matchMode) || !TakesPart(object.Get()))
            continue;
        if (CGameSprite* pSprite = AsCreature(object.Get()))
            if (!deadCreatures && (StateOf(pSprite) & CComputedStats::STATE_DEAD) != 0)
                continue;
        if (checkLOS && !CheckLOS(point, at, terrainTable, FALSE))
            continue;
        Append(ids, id);
    }
}

namespace {

BOOL InRect(const RECT& rect, const POINT& at)
{
    return at.x >= rect.left && at.x < rect.right && at.y >= rect.top && at.y < rect.bottom;
}

} // namespace

void CGameArea::GetAllInPolygon(const RECT& bounds, const POINT* pPoints, int32_t count,
                                const CAIObjectType& selector, const uint8_t* terrainTable, CPtrList& ids)
{
    DK_ASSERT(terrainTable != nullptr);
    if (pPoints == nullptr || count <= 0)
        return;
    const uint16_t vertices = static_cast<uint16_t>(std::min<int32_t>(count, 0xFFFF));
    for (POSITION pos = objectsSorted.GetHeadPosition(); pos != nullptr;) {
        const int32_t id = ItemToId(objectsSorted.GetNext(pos));
        CHeld object(id);
        if (!object)
            continue;
        const POINT at = PositionOf(object.Get());
        if (InRect(bounds, at) && IsPointInPolygon(pPoints, vertices, at) &&
            object->GetAIType().MatchSelector(selector, FALSE, TRUE) && TakesPart(object.Get()))
            Append(ids, id);
    }
}

// Counts creatures whatever their presence flags.
int32_t CGameArea::CountInCircle(POINT point, int32_t radius, const CAIObjectType& selector)
{
    const int64_t r = radius;
    int32_t count = 0;
    for (POSITION pos = objectsSorted.GetHeadPosition(); pos != nullptr;) {
        CHeld object(ItemToId(objectsSorted.GetNext(pos)));
        if (!object)
            continue;
        const POINT at = PositionOf(object.Get());
        const int64_t dx = int64_t{at.x} - point.x;
        const int64_t dy = int64_t{ScaledY(at.y)} - ScaledY(point.y);
        if ((dx < 0 ? -dx : dx) <= r && (dy < 0 ? -dy : dy) <= r && dx * dx + dy * dy <= r * r &&
            object->GetAIType().MatchSelector(selector, FALSE, FALSE))
            ++count;
    }
    return count;
}

int32_t CGameArea::CountInRect(const RECT& rect, const CAIObjectType& selector)
{
    int32_t count = 0;
    for (POSITION pos = objectsSorted.GetHeadPosition(); pos != nullptr;) {
        CHeld object(ItemToId(objectsSorted.GetNext(pos)));
        if (object && InRect(rect, PositionOf(object.Get())) &&
            object->GetAIType().MatchSelector(selector, FALSE, FALSE))
            ++count;
    }
    return count;
}

// The ground pile on the point's search cell: the back list first, then the
// pending back-list additions (a pile made this tick), each from its tail.
int32_t CGameArea::FindGroundPile(POINT point)
{
    const POINT cell = {point.x / 16, point.y / 12};
    int32_t found = -1;
    for (CPtrList* pList : {&objectsBack, &pendingAdd[LIST_BACK]}) {
        ForEachFromTail(*pList, [&](int32_t id) -> BOOL {
            CHeld object(id);
            if (!object || object->GetObjectType() != CGameObject::TYPE_CONTAINER ||
                static_cast<CGameContainer*>(object.Get())->m_containerType != CGameContainer::TYPE_PILE)
                return TRUE;
            const POINT at = PositionOf(object.Get());
            if (at.x / 16 == cell.x && at.y / 12 == cell.y)
                found = id;
            return found == -1;
        });
        if (found != -1)
            return found;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Area-wide operations

void CGameArea::SkipTime(int32_t ticks)
{
    for (CPtrList* pList : {&objectsFront, &objectsSorted, &objectsBack})
        ForEachFromTail(*pList, [&](int32_t id) {
            CGameObject* pObject = nullptr;
            if (g_pObjectRegistry->GetDenyWait(id, kGameThread, &pObject, INFINITE) == CGameObjectRegistry::kDone) {
                pObject->SkipTime(ticks);
                g_pObjectRegistry->ReleaseDeny(id, kGameThread);
            }
            return TRUE;
        });
}

// A copy of the effect for every object of the sorted list (party members
// left out when asked), each through an add-effect message.
void CGameArea::ApplyEffectToAll(CGameEffect* pEffect, BOOL skipParty)
{
    if (pEffect == nullptr || g_pKelvorDravek == nullptr)
        return;
    CVtxGame* pGame = GetGame();
    for (POSITION pos = objectsSorted.GetHeadPosition(); pos != nullptr;) {
        const int32_t id = ItemToId(objectsSorted.GetNext(pos));
        if (skipParty && IsPartyMember(pGame, id))
            continue;
        CGameEffect* pCopy = pEffect->Copy();
        if (pCopy == nullptr)
            continue;
        pCopy->sourceId = id;
        pCopy->targetId = id;
        g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageAddEffect(pCopy, id, id), FALSE);
    }
}

BOOL CGameArea::IsNeverSaved() const
{
    return (platform::ReadLE32(header + kAreaFlagsOffset) & 1) != 0;
}

BOOL CGameArea::CanSaveGame(DWORD& strRef)
{
    if (fadeOutActive.load() == 1 || fadedToBlack.load() == 1 || fadeInActive.load() == 1) {
        strRef = 34597;
        return FALSE;
    }
    if (IsNeverSaved()) {
        strRef = 34592;
        return FALSE;
    }
    CGameObject* pScript = nullptr;
    if (g_pObjectRegistry != nullptr && areaScriptObjectId != -1 &&
        g_pObjectRegistry->GetDenyWait(areaScriptObjectId, kGameThread, &pScript, INFINITE) ==
            CGameObjectRegistry::kDone) {
        CVtxGame* pGame = GetGame();
        const CGameVariable* pOver = pGame != nullptr ? pGame->GetVariables()->FindVariable("Game_Over") : nullptr;
        const BOOL over = pOver != nullptr && pOver->m_intValue != 0;
        g_pObjectRegistry->ReleaseDeny(areaScriptObjectId, kGameThread);
        if (over)
            return FALSE;
    }
    BOOL allowed = TRUE;
    for (CPtrList* pList : {&objectsFront, &objectsSorted, &objectsBack}) {
        ForEachFromTail(*pList, [&](int32_t id) {
            CHeld object(id);
            if (object && !object->CanSaveGame(strRef))
                allowed = FALSE;
            return allowed;
        });
        if (!allowed)
            return FALSE;
    }
    strRef = 0xFFFFFFFF;
    return TRUE;
}

// Switches every ambient sound of the three lists off and on again, each
// taken exclusively.
void CGameArea::RestartAmbientSounds()
{
    if (g_pObjectRegistry == nullptr)
        return;
    for (CPtrList* pList : {&objectsFront, &objectsSorted, &objectsBack})
        ForEachFromTail(*pList, [&](int32_t id) {
            CGameObject* pObject = nullptr;
            if (g_pObjectRegistry->GetDenyWait(id, kGameThread, &pObject, INFINITE) != CGameObjectRegistry::kDone)
                return TRUE;
            if (pObject->GetObjectType() == CGameObject::TYPE_AMBIENT_SOUND) {
                auto* pSound = static_cast<CGameSound*>(pObject);
                pSound->SetEnabled(FALSE);
                pSound->SetEnabled(TRUE);
            }
            g_pObjectRegistry->ReleaseDeny(id, kGameThread);
            return TRUE;
        });
}

// By bits 1 and 2 of the area flags. With both set the party may rest only
// while no living creature other than a living party member is about.
BOOL CGameArea::CanRest(DWORD& strRef)
{
    switch (platform::ReadLE32(header + kAreaFlagsOffset) & 6) {
    case 0:
        return TRUE;
    case 2:
        strRef = 34601;
        return FALSE;
    case 4:
        strRef = 38586;
        return FALSE;
    default:
        break;
    }
    BOOL disturbed = FALSE;
    for (CPtrList* pList : {&objectsSorted, &objectsBack, &objectsFront}) {
        ForEachFromTail(*pList, [&](int32_t id) -> BOOL {
            CAIObjectType selector;
            {
                CHeld object(id);
                CGameSprite* pSprite = object ? AsCreature(object.Get()) : nullptr;
                if (pSprite == nullptr || (StateOf(pSprite) & CComputedStats::STATE_DEAD) != 0)
                    return TRUE;
                selector = pSprite->GetAIType();
            }
            disturbed = !IsLivingPartyMember(selector);
            return !disturbed;
        });
        if (disturbed) {
            strRef = 38587;
            return FALSE;
        }
    }
    return TRUE;
}

// Counts the occupied search cells on the line from the first point's cell,
// that cell included and the last excluded.
int32_t CGameArea::CountOccupiedCellsOnLine(POINT from, POINT to)
{
    const POINT start = {from.x / 16, from.y / 12};
    const POINT target = {to.x / 16, to.y / 12};
    if (start.x == target.x && start.y == target.y)
        return 0;
    for (const POINT& cell : {start, target})
        if (cell.x < 0 || cell.y < 0 || cell.x > 319 || cell.y > 319)
            return 32767;
    int32_t count = 0;
    CCellLineWalk walk(start, target);
    for (int32_t step = 0; step < CCellLineWalk::MaxSteps; ++step, walk.Advance()) {
        const POINT cell = walk.Current();
        if (cell.x == target.x && cell.y == target.y)
            break;
        if (searchMap.cellFlags != nullptr && searchMap.InGrid(cell.x, cell.y) &&
            (searchMap.cellFlags[cell.y * searchMap.width + cell.x] & CSearchBitmap::ObjectCountMask) != 0)
            ++count;
    }
    return count;
}
