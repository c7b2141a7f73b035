#include "area/CGameArea.h"

#include "app/CKelvorDravek.h"
#include "creature/CFloatMessage.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "object/CGameObject.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

// Object ids travel through the pointer lists as pointer-sized values.
void* IdToItem(int32_t id)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

int32_t ItemToId(void* pItem)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(pItem));
}

} // namespace

// ---------------------------------------------------------------------------
// CGameArea

CGameArea::CGameArea(uint8_t nAreaSlot)
{
    areaSlot = nAreaSlot;
    viewport.area = this;
}

CGameArea::~CGameArea()
{
    // Frees what a load built, also after a load that stopped early (the
    // unload deletes the spawn list too); the critical sections and the
    // other members destroy themselves. The floating texts are the area's
    // own.
    Unload();
    while (!floatingTexts.IsEmpty())
        delete floatingTexts.RemoveHead();
}

// The owning game-state object: the one the load recorded, else the
// application's.
CVtxGame* CGameArea::GetGame() const
{
    if (game != nullptr)
        return game;
    return Game();
}

// ---------------------------------------------------------------------------
// Party count

void CGameArea::IncrementPartyCount()
{
    partyCount = partyCount == PartyNotCounted ? 1 : static_cast<uint8_t>(partyCount + 1);
}

void CGameArea::DecrementPartyCount()
{
    if (partyCount != PartyNotCounted)
        partyCount = static_cast<uint8_t>(partyCount - 1);    // 0 becomes 255
}

// ---------------------------------------------------------------------------
// Object lists

void CGameArea::AddObject(int32_t id, uint8_t listType)
{
    DK_ASSERT(listType < ListTypeCount);
    pendingAdd[listType].AddTail(IdToItem(id));
}

void CGameArea::RemoveObject(POSITION listPosition, uint8_t listType, int32_t id)
{
    DK_ASSERT(listType < ListTypeCount);
    // In a session an object may leave before its addition was applied: the
    // addition is cancelled instead.
    if (g_pDravek != nullptr && g_pDravek->m_network.m_sessionActive.load()) {
        if (POSITION pos = pendingAdd[listType].Find(IdToItem(id))) {
            pendingAdd[listType].RemoveAt(pos);
            return;
        }
    }
    pendingRemove[listType].AddTail(listPosition);
}

// The object of a queued id on the game-tick thread; null when the id went
// stale, any other failure is fatal.
static CGameObject* LookUpQueued(CGameObjectRegistry& registry, int32_t id, BOOL staleAllowed)
{
    CGameObject* pObject = nullptr;
    const BYTE result = registry.GetShareFast(id, &pObject);
    if (result == CGameObjectRegistry::kStaleId && staleAllowed)
        return nullptr;
    DK_ASSERT(result == CGameObjectRegistry::kDone);
    return pObject;
}

// Applies the queued removals and additions of objectsBack or objectsFront.
// A new entry goes just before the list's last one, so that the entry that
// was last stays last.
void CGameArea::ApplyPendingFlatList(CGameObjectRegistry& registry, uint8_t listType, CPtrList& list)
{
    while (!pendingRemove[listType].IsEmpty())
        list.RemoveAt(static_cast<POSITION>(pendingRemove[listType].RemoveHead()));
    while (!pendingAdd[listType].IsEmpty()) {
        const int32_t id = ItemToId(pendingAdd[listType].RemoveHead());
        CGameObject* pObject = LookUpQueued(registry, id, TRUE);
        if (pObject == nullptr)
            continue;
        POSITION pos = list.IsEmpty() ? list.AddTail(IdToItem(id))
                                      : list.InsertBefore(list.GetTailPosition(), IdToItem(id));
        pObject->SetListPosition(pos);
    }
}

void CGameArea::RefreshObjectLists()
{
    CVtxGame* pGame = GetGame();
    DK_ASSERT(pGame != nullptr);
    CGameObjectRegistry& registry = pGame->m_objectRegistry;

    const int32_t remaining =
        static_cast<int32_t>(objectsSorted.GetCount()) - static_cast<int32_t>(pendingRemove[LIST_SORTED].GetCount());
    int32_t added = static_cast<int32_t>(pendingAdd[LIST_SORTED].GetCount());
    const BOOL resortDue = added != 0 || (settleTicks == 0 && pGame->m_clock.m_gameTime % 5 == 0 &&
                                          pGame->GetVisibleArea() == this);

    std::unique_ptr<CGameObject*[]> objects;
    if (resortDue && remaining + added != 0) {
        objects.reset(new (std::nothrow) CGameObject*[remaining + added]);
        if (!objects)
            return;    // every queued change waits for the next call
    }

    // The additions to the sorted list, kept in ascending y: each before the
    // first entry whose y is not smaller, so among equal y the later one is
    // first.
    if (added != 0) {
        int32_t count = 0;
        while (!pendingAdd[LIST_SORTED].IsEmpty()) {
            CGameObject* pObject = LookUpQueued(registry, ItemToId(pendingAdd[LIST_SORTED].RemoveHead()), TRUE);
            if (pObject == nullptr)
                continue;
            CGameObject** at = std::lower_bound(objects.get(), objects.get() + count, pObject->m_pos.y,
                                                [](const CGameObject* p, LONG y) { return p->m_pos.y < y; });
            std::move_backward(at, objects.get() + count, objects.get() + count + 1);
            *at = pObject;
            ++count;
        }
        added = count;
    }

    CSingleLock listLock(&objectListLock, TRUE);
    ApplyPendingFlatList(registry, LIST_BACK, objectsBack);
    ApplyPendingFlatList(registry, LIST_FRONT, objectsFront);
    while (!pendingRemove[LIST_SORTED].IsEmpty())
        objectsSorted.RemoveAt(static_cast<POSITION>(pendingRemove[LIST_SORTED].RemoveHead()));

    if (objects)
        ResortObjects(registry, objects.get(), added, remaining);
}

namespace {

// A stable sort by y. Between two re-sorts only the objects that moved are
// out of place, and not by far: an insertion sort handles that in one pass.
// Where it would move too much the library's merge sort takes over.
void SortByY(CGameObject** objects, int32_t count)
{
    int64_t budget = int64_t{count} * 8;
    for (int32_t i = 1; i < count; ++i) {
        CGameObject* pObject = objects[i];
        const LONG y = pObject->m_pos.y;
        int32_t j = i;
        while (j > 0 && objects[j - 1]->m_pos.y > y) {
            objects[j] = objects[j - 1];
            --j;
        }
        objects[j] = pObject;
        budget -= i - j;
        if (budget < 0) {
            std::stable_sort(objects, objects + count,
                             [](const CGameObject* a, const CGameObject* b) { return a->m_pos.y < b->m_pos.y; });
            return;
        }
    }
}

} // namespace

// Orders objectsSorted by y with the added objects (sorted, the first
// `added` of the array) among them, the added object first on equal y;
// objects of equal y keep their order. Most objects stand still between two
// calls, so the list is usually still in order: the additions are then
// linked in where they belong and nothing else is touched.
void CGameArea::ResortObjects(CGameObjectRegistry& registry, CGameObject** objects, int32_t added, int32_t remaining)
{
    CGameObject** existing = objects + added;
    int32_t count = 0;
    bool inOrder = true;
    for (POSITION pos = objectsSorted.GetHeadPosition(); pos != nullptr;) {
        CGameObject* pObject = LookUpQueued(registry, ItemToId(objectsSorted.GetNext(pos)), FALSE);
        DK_ASSERT(count < remaining);
        inOrder = inOrder && (count == 0 || existing[count - 1]->m_pos.y <= pObject->m_pos.y);
        existing[count++] = pObject;
    }
    DK_ASSERT(count == remaining);

    if (inOrder) {
        POSITION pos = objectsSorted.GetHeadPosition();
        int32_t e = 0;
        for (int32_t a = 0; a < added; ++a) {
            const LONG y = objects[a]->m_pos.y;
            while (e < remaining && existing[e]->m_pos.y < y) {
                objectsSorted.GetNext(pos);
                ++e;
            }
            void* pItem = IdToItem(objects[a]->GetId());
            objects[a]->SetListPosition(pos != nullptr ? objectsSorted.InsertBefore(pos, pItem)
                                                       : objectsSorted.AddTail(pItem));
        }
        return;
    }

    SortByY(existing, remaining);
    objectsSorted.RemoveAll();
    int32_t a = 0;
    int32_t e = 0;
    while (a < added || e < remaining) {
        CGameObject* pObject;
        if (a == added || (e < remaining && existing[e]->m_pos.y < objects[a]->m_pos.y))
            pObject = existing[e++];
        else
            pObject = objects[a++];
        pObject->SetListPosition(objectsSorted.AddTail(IdToItem(pObject->GetId())));
    }
}
