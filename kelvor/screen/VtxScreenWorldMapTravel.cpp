// The world map's travel: the price of the chosen route, the automatic save
// and the journey that moves the party into the destination area. Runs on
// the timer thread inside one tick; the waits let the main thread draw the
// progress display meanwhile.
#include "screen/VtxScreenWorldMap.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "game/CVtxGameHolds.h"
#include "game/CVtxGamePartyTravel.h"
#include "game/CWorldMap.h"
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"
#include "screen/VtxScreenWorldMapAssert.h"
#include "screen/ZvVtxScreenWorld.h"

#include <algorithm>


namespace worldmapjourney {
namespace {

constexpr uint32_t kWorldMap = 0;
// A link's travel time counts in units of four hours of game ticks.
constexpr DWORD kTicksPerTimeUnit = 15 * 4 * 60 * 5;
// Travel never pushes a creature's time since rest beyond 30 hours.
constexpr int64_t kRestCap = 4500 * 30;
constexpr const char* kMapEntrance = "frommap";
// The fall-back entry point lies this far from the edge the party enters by.
constexpr int32_t kEdgeDistanceX = 2 * 16 * 5;
constexpr int32_t kEdgeDistanceY = 2 * 12 * 5;
constexpr int kLoadVariants = 5;
constexpr int16_t kTravelFeedback = 6;

CVtxGame* Game()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
}

// Whether the party's first member can be held now (the hold is given back
// at once).
BOOL CanHoldLeader(CVtxGame& game)
{
    const int32_t nId = game.GetCharacterId(0);
    if (vtxgame::DenyCreature(nId) == nullptr)
        return FALSE;
    vtxgame::ReleaseDeny(nId);
    return TRUE;
}

// Where the party sets out from: the world-map area, the link it stands on
// (-1 at the area), the link back to the area it left when it turns round
// on that link (-1 none), and the half link's travel time already counted.
struct Departure {
    uint32_t nArea = 0;
    int32_t nLink = -1;
    int32_t nBackLink = -1;
    DWORD nTicks = 0;
};

// FALSE when the start is not on the world map (an empty or unknown area
// name, a link of no area): the choice then does nothing.
BOOL FindDeparture(CWorldMap& map, const CResourceName& cStartArea, int32_t nStartLink, uint32_t nDestination,
                   Departure& departure)
{
    if (nStartLink == -1) {
        const CString sStart = cStartArea.GetString();
        return !sStart.IsEmpty() && map.FindArea(kWorldMap, sStart, departure.nArea);
    }
    const int32_t nSource = map.FindAreaOfLink(kWorldMap, static_cast<uint32_t>(nStartLink));
    if (nSource < 0)
        return FALSE;
    const CWorldMapLink* pLink = map.GetLink(kWorldMap, static_cast<uint32_t>(nStartLink));
    departure.nArea = static_cast<uint32_t>(nSource);
    departure.nLink = nStartLink;
    // Going back to the area the link leaves from: the way starts at the
    // link's target and turns round on the link back.
    if (departure.nArea == nDestination) {
        departure.nArea = pLink->GetTargetArea();
        departure.nBackLink = map.FindLinkTo(kWorldMap, departure.nArea, nDestination);
    }
    departure.nTicks = (pLink->GetDistance() * kTicksPerTimeUnit) / 2;
    return TRUE;
}

// The facing the party arrives with, from the side the last link enters by.
int16_t FacingOfEntryFlags(uint32_t nFlags)
{
    if (nFlags & 0x1)
        return 0;
    if (nFlags & 0x4)
        return 8;
    if (nFlags & 0x8)
        return 12;
    if (nFlags & 0x2)
        return 4;
    WMAP_ASSERT(FALSE, "route without an entry side");
    return 10;
}

// Without a route, the facing follows the direction from the start's icon to
// the destination's, the differences taken as unsigned 32-bit values.
int16_t FacingOfPositions(const CWorldMapArea& start, const CWorldMapArea& destination)
{
    const uint32_t sx = static_cast<uint32_t>(start.GetX());
    const uint32_t sy = static_cast<uint32_t>(start.GetY());
    const uint32_t dx = static_cast<uint32_t>(destination.GetX());
    const uint32_t dy = static_cast<uint32_t>(destination.GetY());
    const bool a = sx - dx >= sy - dy;
    const bool b = dx - sx >= sy - dy;
    if (a && b)
        return 8;
    if (a)
        return 4;
    if (b)
        return 12;
    return 0;
}

// Adds the time of every link of the route but the one the party stands on
// and the one it turns round on (their half is counted already) and answers
// the facing of the last link. The list is deleted.
int16_t PriceRoute(CWorldMap& map, CWorldMapLinkList* pRoute, const Departure& departure, DWORD& nTicks)
{
    uint32_t nLastFlags = 0;
    for (POSITION pos = pRoute->GetHeadPosition(); pos != nullptr;) {
        const int32_t nLink = pRoute->GetNext(pos);
        const CWorldMapLink* pLink = map.GetLink(kWorldMap, static_cast<uint32_t>(nLink));
        if (nLink != departure.nLink && nLink != departure.nBackLink)
            nTicks += pLink->GetDistance() * kTicksPerTimeUnit;
        nLastFlags = pLink->GetEntranceFlags();
    }
    delete pRoute;
    return FacingOfEntryFlags(nLastFlags);
}

// The journey would leave the visible area: the automatic save, except from
// an area never saved and on a client of a session.
void SaveBeforeLeaving(CVtxGame& game)
{
    CGameArea* pVisible = game.GetVisibleArea();
    if (pVisible == nullptr || partytravel::IsSaveExcluded(pVisible))
        return;
    if (partytravel::InSession() && !partytravel::OnHost())
        return;
    partytravel::AutoSave(game);
}

// The point a facing enters by when no entrance names it: the middle of the
// edge the party comes from, kept off the edge itself.
POINT EdgePoint(int32_t nWidth, int32_t nHeight, int16_t nFacing)
{
    switch (nFacing) {
    case 0: return {nWidth / 2, kEdgeDistanceY};
    case 4: return {nWidth - 1 - kEdgeDistanceX, nHeight / 2};
    case 8: return {nWidth / 2, nHeight - 1 - kEdgeDistanceY};
    case 12: return {kEdgeDistanceX, nHeight / 2};
    default: break;
    }
    WMAP_ASSERT(FALSE, "no entry point for that facing");
    return {nWidth / 2, nHeight / 2};
}

// The entry point in area pixels: the middle with an encounter, else the
// named entrance (whose facing then holds), else the edge of the facing. An
// entrance the area does not have counts as none.
POINT FindEntryPoint(CGameArea& area, const CString& sEntrance, BYTE nEncounter, int16_t& nFacing)
{
    const int32_t nWidth = area.viewport.worldWidth;
    const int32_t nHeight = area.viewport.worldHeight;
    if (nEncounter != 0)
        return {nWidth / 2, nHeight / 2};
    if (!sEntrance.IsEmpty()) {
        POINT at = {0, 0};
        int16_t nEntranceFacing = 0;
        if (area.GetEntrance(sEntrance, at, nEntranceFacing)) {
            nFacing = nEntranceFacing;
            return at;
        }
    }
    return EdgePoint(nWidth, nHeight, nFacing);
}

// The time since rest (game time less the rest time) grows by the travel
// only up to the cap; a member already beyond it keeps what it has. Signed
// 64-bit, so that a member who rested recently (a negative excess) gains the
// whole travel.
uint32_t CapRestTime(uint32_t nRestTime, uint32_t nGameTime, DWORD nTicks)
{
    const int64_t nExcess = int64_t{nTicks} - kRestCap + int64_t{nGameTime} - int64_t{nRestTime};
    return nRestTime + static_cast<uint32_t>(std::clamp<int64_t>(nExcess, 0, int64_t{nTicks}));
}

// The travel time passes for the party. FALSE when a member cannot be held,
// which ends the journey there.
BOOL SpendTravelTime(CVtxGame& game, DWORD nTicks)
{
    for (int16_t i = 0; i < game.m_partyCount; ++i) {
        const int32_t nId = game.GetCharacterId(i);
        CGameSprite* pMember = vtxgame::DenyCreature(nId);
        if (pMember == nullptr)
            return FALSE;
        pMember->m_restTime = CapRestTime(pMember->m_restTime, game.m_clock.m_gameTime, nTicks);
        vtxgame::ReleaseDeny(nId);
    }
    if (!partytravel::InSession() || partytravel::OnHost()) {
        game.m_clock.AddTime(nTicks, 1);
        game.DisplayFeedback(kTravelFeedback, static_cast<int32_t>(nTicks));
    }
    return TRUE;
}

void ShowWorldScreen()
{
    layer::ShowScreen(g_pKelvorDravek->m_pScreenWorld);
}

} // namespace
} // namespace worldmapjourney

void CVtxScreenWorldMap::TravelToArea(int32_t nAreaIndex, POINT /*pt*/)
{
    using namespace worldmapjourney;
    CVtxGame* pGame = Game();
    if (pGame == nullptr || nAreaIndex < 0 || !CanHoldLeader(*pGame))
        return;
    if (m_mode != 1 || m_mayChoose == 0 || m_requestPending != 0)
        return;
    CVtxGame& game = *pGame;
    CWorldMap& map = game.m_worldMap;
    const uint32_t nDestination = static_cast<uint32_t>(nAreaIndex);
    Departure departure;
    if (!FindDeparture(map, m_startArea, m_startLink, nDestination, departure))
        return;
    const CWorldMapArea& destination = *map.GetArea(kWorldMap, nDestination);
    const uint32_t nWanted = CWorldMapArea::FlagShown | CWorldMapArea::FlagReachable;
    if ((destination.GetFlags() & nWanted) != nWanted)
        return;
    if (departure.nArea == nDestination) {
        EndTravel(FALSE);
        ShowWorldScreen();
        return;
    }

    DWORD nTicks = departure.nTicks;
    int16_t nFacing = 0;
    if (CWorldMapLinkList* pRoute = map.FindRoute(kWorldMap, departure.nArea, nDestination))
        nFacing = PriceRoute(map, pRoute, departure, nTicks);
    else
        nFacing = FacingOfPositions(*map.GetArea(kWorldMap, departure.nArea), destination);
    const CResourceName cName = destination.GetAreaName();

    partytravel::SilenceArea();
    SaveBeforeLeaving(game);
    const CWorldMapPosition left = game.m_worldMapPosition;
    game.m_worldMapPosition.m_currentArea = cName;
    game.m_worldMapPosition.m_currentAreaEntry = -1;
    if (partytravel::InSession() && !partytravel::OnHost()) {
        g_pKelvorDravek->GetMessageLayer()->SendTravelRequest(cName.GetString(), -1, kMapEntrance, nFacing, 0,
                                                             nTicks);
        m_requestPending = 1;
        return;
    }
    // A journey that did not happen leaves the party where the map says.
    if (!ExecuteTravel(cName, kMapEntrance, nFacing, 0, nTicks))
        game.m_worldMapPosition = left;
    EndTravel(TRUE);
    ShowWorldScreen();
}

BOOL CVtxScreenWorldMap::ExecuteTravel(const CResourceName& cName, const CString& sEntrance, int16_t nFacing,
                                       BYTE nEncounter, DWORD nTicks)
{
    using namespace worldmapjourney;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    CVtxGame& game = *pGame;
    const CString sName = cName.GetString();
    if (partytravel::OnHost())
        g_pKelvorDravek->GetMessageLayer()->SendTravel(sName, game.GetWorldMapPosition().m_currentAreaEntry,
                                                      sEntrance, nFacing, nEncounter, nTicks);
    partytravel::Closing closing;
    game.m_travelNumber = static_cast<uint8_t>(crt::rand() % kLoadVariants);
    partytravel::Open(game, closing, partytravel::kTravelWork, -1);
    g_pDravek->m_progressStatus.m_waitByte = 0;
    if (closing.bHost)
        partytravel::ServeBeforeLoad();

    CGameArea* pArea = game.LoadArea(sName, 255, 0, 1);
    const int32_t nLeaderId = game.GetCharacterId(0);
    CGameSprite* pLeader = vtxgame::DenyCreature(nLeaderId);
    closing.nTravellerId = nLeaderId;
    closing.bDenied = pLeader != nullptr;
    if (pLeader == nullptr || pArea == nullptr) {
        if (partytravel::InSession())
            g_pDravek->m_network.LeaveSession(TRUE);
        closing.EndEarly(game);
        return FALSE;
    }

    const POINT entry = FindEntryPoint(*pArea, sEntrance, nEncounter, nFacing);
    const POINT entryCell = {entry.x / CSelectionGroup::CellWidth, entry.y / CSelectionGroup::CellHeight};
    if (!partytravel::MovePartyMembers(game, pArea, entryCell, nFacing, TRUE)) {
        WMAP_ASSERT(FALSE, "party member lost on the journey");
        closing.EndEarly(game);
        return FALSE;
    }
    partytravel::PostCreatureUpdate(pLeader);
    closing.GiveBackTraveller();

    partytravel::FinishLoad();
    const POINT travelPoint = {entryCell.x * CSelectionGroup::CellWidth, entryCell.y * CSelectionGroup::CellHeight};
    if (closing.bHost) {
        partytravel::HostRendezvous(game, TRUE, sName, travelPoint);
        closing.RestoreSessionFlag(game);
    } else {
        partytravel::ClientRendezvous(game, TRUE, sName);
    }
    partytravel::CloseAfterRendezvous();
    if (nTicks > 0 && !SpendTravelTime(game, nTicks))
        return TRUE;
    if (closing.bHost && partytravel::InSession())
        partytravel::SendStragglers(game, sName, travelPoint, partytravel::Stragglers::Unowned);
    return TRUE;
}
