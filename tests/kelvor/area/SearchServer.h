// Plays the path-search thread's part on the game tick, for tests that walk
// creatures without the thread, and clears what is left queued.
#pragma once

#include "area/CPathSearch.h"
#include "area/CSearchBitmap.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"

#include <gtest/gtest.h>

#include <vector>

namespace pathtest {

// Serves every queued request as the thread does it: the search map's
// snapshot without the walker's own footprint, the search from its start
// cell to the first goal point's cell (else the first goal object's), and
// the path handed back in state 3.
// Cancelled requests are deleted.
inline void ServeSearchRequests(CVtxGame& game, CPathSearch& search, std::vector<uint8_t>& snapshot)
{
    CSingleLock lock(&game.searchLock, TRUE);
    while (!game.priorityRequests.IsEmpty() || !game.normalRequests.IsEmpty()) {
        CSearchRequest* pRequest =
            !game.priorityRequests.IsEmpty() ? game.priorityRequests.RemoveHead() : game.normalRequests.RemoveHead();
        if (pRequest->state == CSearchRequest::StateCancelled) {
            delete pRequest;
            continue;
        }
        CGameObject* pSource = nullptr;
        ASSERT_EQ(game.m_objectRegistry.GetShareFast(pRequest->sourceId, &pSource), CGameObjectRegistry::kDone);
        CSearchBitmap* pMap = pRequest->searchMap;
        ASSERT_NE(pMap, nullptr);
        ASSERT_GT(pRequest->goalPointCount + pRequest->goalObjectCount, 0);
        const uint8_t size = static_cast<CGameSprite*>(pSource)->GetAnimation().GetPersonalSpace();
        const POINT here = {pSource->GetPos().x / 16, pSource->GetPos().y / 12};
        pMap->TakeSnapshot(pRequest->terrainTable, snapshot.data(), pRequest->allegiance, size);
        pMap->RemoveSnapshotObject(here, size);
        const POINT start = pRequest->priority != 0 ? here : POINT{pRequest->start[0], pRequest->start[1]};
        // The first goal point, else the first goal object, whose own
        // footprint does not block its square.
        POINT goal = {-1, -1};
        if (pRequest->goalPointCount > 0) {
            goal = {pRequest->goalPoints[0].x / 16, pRequest->goalPoints[0].y / 12};
        } else {
            CGameObject* pGoal = nullptr;
            ASSERT_EQ(game.m_objectRegistry.GetShareFast(pRequest->goalObjectIds[0], &pGoal),
                      CGameObjectRegistry::kDone);
            goal = {pGoal->GetPos().x / 16, pGoal->GetPos().y / 12};
            if (pGoal->GetObjectType() == CGameObject::TYPE_CREATURE)
                pMap->RemoveSnapshotObject(goal, static_cast<CGameSprite*>(pGoal)->GetAnimation().GetPersonalSpace());
        }
        const RECT bounds = {0, 0, pMap->width - 1, pMap->height - 1};
        pRequest->result = search.Search(start, &goal, 1, 4000, 4000, pMap, pRequest, &bounds);
        delete[] pRequest->path;
        pRequest->path = search.TakePath(pRequest->pathLength);
        pRequest->state = CSearchRequest::StateDone;
    }
}

// Requests still queued at a test's end belong to the lists unless one of
// the creatures holds them: those the creatures do not hold are deleted.
inline void DropQueuedRequests(CVtxGame& game, const std::vector<CGameSprite*>& creatures)
{
    CSingleLock lock(&game.searchLock, TRUE);
    for (auto* pList : {&game.priorityRequests, &game.normalRequests})
        while (!pList->IsEmpty()) {
            CSearchRequest* pRequest = pList->RemoveHead();
            bool bHeld = false;
            for (CGameSprite* pCreature : creatures)
                bHeld = bHeld || pCreature->m_pathRequest == pRequest;
            if (!bHeld)
                delete pRequest;
        }
}

} // namespace pathtest
