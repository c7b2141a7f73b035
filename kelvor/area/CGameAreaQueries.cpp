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
#include "util/ByteOrder.h"

#include <functional>
#include <initializer_list>

namespace {

constexpr BYTE kGameThread = 0;
// Offset of the area flags in the area's header (file offset 20).
constexpr uint32_t kAreaFlagsOffset = 20 - 8;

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

// A creature counts by either of its dialogue names; a match strictly
// nearer than the best wins.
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
        CGameSprite* pSprite = AsCreature(pObject);
        if (pSprite == nullptr || !pSprite->IsPresent() ||
            !(pSprite->m_dialog == dialog || pSprite->m_partyDialog == dialog))
            return stop;
        nearest.Offer(id, origin, at);
        return stop;
    });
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

BOOL CGameArea::CanSaveGame(DWORD& strRef)
{
    if (fadeOutActive.load() == 1 || fadedToBlack.load() == 1 || fadeInActive.load() == 1) {
        strRef = 34597;
        return FALSE;
    }
    if (platform::ReadLE32(header + kAreaFlagsOffset) & 1) {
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
