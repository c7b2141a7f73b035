// The creature's walking: asking the path-search thread for a path and
// following the path it hands back, cell by cell.
#include "creature/ObjCreature.h"

#include "area/CPathSearch.h"

// Least body: stands for the walking step; the creature stays where it is.
void CGameSprite::FollowPath() {}

// Least body: stands for handing the request to the path-search thread; the
// request is taken and deleted, and no path comes of it.
void CGameSprite::RequestPathSearch(CSearchRequest* pRequest, BOOL /*bRetry*/, BOOL /*bFresh*/)
{
    delete pRequest;
}
