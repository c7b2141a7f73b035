// Party travel in a network game: the host moves the party into another
// area (to a point, or through a travel region to its entrance), orders every
// client to do the same, and all machines meet before play goes on. Each
// operation keeps the game thread for the whole change; the main thread
// draws the progress display whenever the frame flag is set here.
#include "game/CVtxGamePartyTravel.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CSearchBitmap.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGameHolds.h"
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"
#include "object/CGameTrigger.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CScriptAction.h"

#include <cstdlib>

namespace partytravel {

namespace {

// Only the host of a journey through a region adds this to its progress total, since it saves the
// game before it loads.
constexpr DWORD kAutoSaveWork = 5000000;
// Each round sleeps kPassMs, so the 40 rounds of ServeBeforeLoad take at least 40 * 60 = 2400 ms.
constexpr int kServeRounds = 40;
// Replaces each machine's own formation setting in a session, so that every machine works from the
// same set of points.
constexpr int16_t kTravelFormation = 6;
// Formation points are divided by this to become cell offsets; the division drops the remainder
// toward zero, so 2500 gives 2 cells and -2500 gives -2.
constexpr int32_t kFormationScale = 1000;
// Counted in seconds left before the client time-out.
constexpr uint32_t kLatePlayerMark = 10;
constexpr DWORD kPassMs = 60;
constexpr int16_t kTravelActionId = 110;
constexpr DWORD kTravelDisplayKind = 6;
constexpr BYTE kNamedTravel = 5;
constexpr BYTE kRandomTravel = 255;
constexpr DWORD kAreaType = 1010;
// Gives 12, an index into CGameArea::header and not into the whole area file.
constexpr uint32_t kAreaFlagsOffset = 20 - 8;   // the area flags in the area's header
constexpr const char* kAutoSaveName = "000000000-Auto-Save";
// The subtype letter of the creature update ("C","6").
constexpr BYTE kCreatureUpdateLetter = '6';
// The rendezvous: every client signals "D","G" once it has arrived, the host
// answers with "C","H" when everybody has.
constexpr uint8_t kArrivedKind = 'D';
constexpr uint8_t kArrivedCode = 'G';
constexpr uint8_t kGoOnKind = 'C';
constexpr uint8_t kGoOnCode = 'H';

} // namespace

// Needs g_pKelvorDravek and its message layer to exist; neither is checked here, so the operations
// test InSession first.
static CGameMessageLayer& Layer()
{
    return *g_pKelvorDravek->GetMessageLayer();
}

BOOL InSession()
{
    return IsLayerSessionOpen();
}

BOOL OnHost()
{
    return InSession() && LayerNetwork().IsHost();
}

static CProgressStatus& Status()
{
    return g_pDravek->m_progressStatus;
}

// One pass of a waiting loop: a frame is due, then the thread sleeps.
void Pass()
{
    g_pDravek->m_frameDue.store(1);
    Sleep(kPassMs);
}

// Every waiting message of that kind, from whichever player, to a handler.
template <class Handler>
static void TakeEach(BYTE nType, BYTE nSubtype, Handler handle)
{
    // Runs until no message of the kind is left. The buffer is freed as soon as the handler
    // returns, so a handler must not keep the pointer.
    for (;;) {
        int32_t nSlot = -1;
        DWORD nSize = 0;
        BYTE* pMessage = Layer().FetchMessageFromAnyPlayer(nType, nSubtype, nSlot, nSize);
        if (pMessage == nullptr)
            return;
        handle(nSlot, pMessage, nSize);
        LayerNetwork().FreeMessage(pMessage);
    }
}

void ServeDemands()
{
    TakeEach(layer::kResources, layer::kResourceDemand,
             [](int32_t nSlot, BYTE* pMessage, DWORD nSize) { Layer().SendDemandedResource(nSlot, pMessage, nSize); });
}

void ApplyProgressRecords()
{
    TakeEach(layer::kProgress, layer::kProgressReport, [](int32_t nSlot, BYTE* pMessage, DWORD nSize) {
        Layer().ApplyProgress(static_cast<int16_t>(nSlot), pMessage, nSize);
    });
}

// Creature updates of the destination area, as the other machines post them.
void ApplyCreatureUpdates(const CString& sArea)
{
    TakeEach(CMessage::MSG_TYPE, kCreatureUpdateLetter, [&sArea](int32_t, BYTE* pMessage, DWORD nSize) {
        // Starts as an empty update that UnmarshalMessage fills. An update for another area, or
        // one that does not parse, is still taken from the layer and dropped.
        CMessageUpdateCreature update(nullptr, -1, -1);
        if (update.UnmarshalMessage(pMessage, nSize) && update.IsForArea(sArea))
            update.Run();
    });
}

// Counts this machine's own slot too, which is why ServeBeforeLoad compares with one less.
static int CountPlayers()
{
    int nPlayers = 0;
    for (int nSlot = 0; nSlot < CGameMessageLayer::kPlayerSlots; ++nSlot)
        if (LayerNetwork().GetPlayerIdOfSlot(nSlot) != 0)
            ++nPlayers;
    return nPlayers;
}

// The host answers resource demands before it loads, so that clients can
// fetch what they ask for; with other players present it always spends the
// full rounds.
void ServeBeforeLoad()
{
    CProgressStatus& status = Status();
    status.m_value3 = static_cast<DWORD>(-1);
    status.m_byte1 = 1;
    int nPlayers = CountPlayers();
    int nRounds = kServeRounds;
    int nServed = 0;
    // Takes at most one demand per round and aims at one for each other player: with three players
    // it stops after two demands or 40 rounds. The players are counted again every round, so one
    // who leaves lowers the goal. A host that is alone skips both loops.
    while (nRounds > 0 && nServed < nPlayers - 1) {
        int32_t nSlot = -1;
        DWORD nSize = 0;
        if (BYTE* pMessage =
                Layer().FetchMessageFromAnyPlayer(layer::kResources, layer::kResourceDemand, nSlot, nSize)) {
            Layer().SendDemandedResource(nSlot, pMessage, nSize);
            LayerNetwork().FreeMessage(pMessage);
            ++nServed;
        }
        Pass();
        --nRounds;
        nPlayers = CountPlayers();
    }
    // Spends what is left of the rounds without fetching. With all demands served in 5 rounds, 35
    // more follow, about 2.1 seconds; a demand that arrives now waits for ServeDemands in
    // HostRendezvous.
    while (nPlayers > 1 && nRounds > 0) {
        Pass();
        --nRounds;
    }
    status.m_byte1 = 0;
    g_pKelvorDravek->m_cProgressDisplay.Reset();
}

static void OpenDisplay(DWORD nAmount, int32_t nPicture)
{
    // The picture goes before the amount here, the reverse of this function's own parameters. A
    // picture of -1 is passed on as the largest DWORD.
    loadingscreen::Open(kTravelDisplayKind, static_cast<DWORD>(nPicture), nAmount);
}

void CloseDisplay()
{
    loadingscreen::Close();
}

static void SendOwnProgress()
{
    // m_waitByte and m_value4 carry the rendezvous countdown, so the other machines receive it
    // along with the load progress.
    const CProgressStatus& status = Status();
    Layer().SendProgress(status.m_progress, status.m_total, status.m_byte1, status.m_value3, status.m_waitByte,
                         status.m_value4);
}

// The sound of the old area stops for the change.
void SilenceArea()
{
    // The mixer loses its area before the sound restarts; ResumeSound later hands it the area to
    // play.
    g_pDravek->m_audioMixer.SetCurrentArea(CAudioMixer::NoAreaMarker());
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->m_weather.RefreshSounds(TRUE);
    g_pDravek->RestartSound();
}

static void ResumeSound(CGameArea* pArea)
{
    g_pDravek->m_audioMixer.SetCurrentArea(pArea);
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->m_weather.RefreshSounds(FALSE);
}

static void LeaveAreaMap()
{
    // Acts only when the map is the screen in front and there is a world screen to go to; any
    // other screen stays up during the journey.
    CEngineScreen* pCurrent = g_pDravek->GetCurrentScreen();
    if (pCurrent != nullptr && pCurrent == reinterpret_cast<CEngineScreen*>(g_pKelvorDravek->m_pScreenMap) &&
        WorldScreen() != nullptr)
        pCurrent->SelectScreen(WorldScreen());
}

BOOL IsSaveExcluded(CGameArea* pArea)
{
    // Bit 0 of the flags marks an area whose state is not written out when the party leaves it.
    const uint8_t* p = pArea->header + kAreaFlagsOffset;
    return (p[0] & 1) != 0;
}

// A living character-slot creature of this machine's concern that stands in
// an area other than the destination.
static BOOL StandsElsewhere(CGameSprite* pCreature, const CString& sDestination)
{
    // A dead creature, or one in no area, counts as not elsewhere, so it can neither hold up the
    // rendezvous nor get its player removed. The area names are compared without regard to case.
    return pCreature->IsAlive() && pCreature->m_pArea != nullptr &&
           pCreature->m_pArea->resourceName.GetString().CompareNoCase(sDestination) != 0;
}

// ---------------------------------------------------------------------------
// The steps both operations share, working on the game object handed to them.

// Writes the area a creature leaves into the temporary folder, once per call
// and only from the machine that owns the game's areas.
static void WriteAreaLeftBehind(CVtxGame& game, CGameSprite* pCreature, BOOL& bWritten, CResource*& pResource)
{
    // The area is read from the creature, so this must run before the creature is taken out of it.
    // Outside a session the machine writes its own areas; in a session only the host does.
    CGameArea* pArea = pCreature->m_pArea;
    if (pArea == nullptr || bWritten || (InSession() && !LayerNetwork().IsHost()))
        return;
    // Neither case sets bWritten, so a later party member standing in another area can still have
    // that one written.
    if (IsSaveExcluded(pArea) || pArea->imageStored != 0)
        return;
    uint8_t* pImage = nullptr;
    uint32_t nSize = 0;
    // Marshal allocates the image, and this function frees it with delete[] once it has been
    // written.
    pArea->Marshal(&pImage, &nSize, 1);
    if (pImage == nullptr)
        return;
    // The resource stays requested after the write. The caller must pass it to
    // ReleaseWrittenResource, which undoes both the request and the lookup.
    pResource = g_pDravek->m_dimm.GetResourceObject(pArea->resourceName, kAreaType);
    if (pResource != nullptr) {
        pResource->Request();
        pResource->WriteToFolder(game.m_temporaryFolder, pImage, nSize);
    }
    // Marks the stored image as current, so the next creature to leave this area does not write it
    // again.
    pArea->imageStored = 1;
    pArea->imageStoredTime = game.m_clock.m_gameTime;
    delete[] pImage;
    bWritten = TRUE;
}

static void ReleaseWrittenResource(CResource*& pResource)
{
    // Accepts null and leaves null behind, so it can be called after every member whether or not
    // an area was written.
    if (pResource == nullptr)
        return;
    pResource->CancelRequest();
    g_pDravek->m_dimm.ReleaseResourceObject(pResource);
    pResource = nullptr;
}

static POINT CellCentre(POINT cell)
{
    // Turns a cell into world coordinates by adding half a cell to its corner: for a cell width of
    // 16, column 3 gives 3 * 16 + 8 = 56.
    return {cell.x * CSelectionGroup::CellWidth + CSelectionGroup::CellWidth / 2,
            cell.y * CSelectionGroup::CellHeight + CSelectionGroup::CellHeight / 2};
}

// What decides a placed creature's cell: the target cell, the facing the
// search is given, the cell of the creature placed before (x -1 for none)
// and the cell searched around last.
struct CellChoice {
    POINT target = {0, 0};
    // Stays -1 for a party move; only MovePartyToArea hands the search a facing.
    int16_t nFacing = -1;
    // Only x is tested, so x -1 alone turns the sight test off.
    POINT previous = {-1, -1};
    // Used only when a previous cell is set and both earlier searches ended out of its sight.
    POINT fallback = {0, 0};
};

// Where a creature placed in the destination stands: the open cell nearest
// the target cell. With a previous creature's cell the cell must be in its
// sight, so that a wall never parts the party; else the search starts again
// around the previous cell and, failing that, around the fallback cell. The
// sight test ignores the fog: the party has not seen the area yet.
static POINT ChooseOpenCell(CGameSprite* pCreature, CGameArea* pDestination, const CellChoice& choice)
{
    CSearchBitmap& map = pDestination->searchMap;
    const uint8_t* pTerrain = pCreature->GetTerrainTable();
    const uint8_t nSize = pCreature->GetAnimation().GetPersonalSpace();
    auto nearest = [&](POINT around) {
        return map.GetNearestOpenSquare(around.x, around.y, pTerrain, nSize, choice.nFacing);
    };
    POINT cell = nearest(choice.target);
    // The first creature placed has nobody to stay in sight of, so its nearest open cell is taken
    // as it is.
    if (choice.previous.x == -1)
        return cell;
    // Sight is tested between cell centres in world coordinates, while the searches work in cells.
    auto inSight = [&](POINT c) {
        return pDestination->CheckLOS(CellCentre(choice.previous), CellCentre(c), pTerrain, FALSE);
    };
    if (!inSight(cell)) {
        cell = nearest(choice.previous);
        // The last result is not tested for sight again: a creature is put near the fallback cell
        // even if the previous one cannot see it.
        if (!inSight(cell))
            cell = nearest(choice.fallback);
    }
    return cell;
}

// Takes the creature out of its area and puts it down on the chosen open
// cell of the destination. A creature in no area is not placed (the cell
// stays (-1, -1)).
static POINT PlaceCreature(CGameSprite* pCreature, CGameArea* pDestination, const CellChoice& choice, uint8_t nList,
                           BOOL bRestoreClearFlag, POINT& placedAt)
{
    // Set before the early return, so that FollowCreature can tell from x -1 that nothing was
    // placed.
    placedAt = {-1, -1};
    if (pCreature->m_pArea == nullptr)
        return {-1, -1};
    pCreature->RemoveFromArea();
    // MovePartyToArea switches the flag off so that this one removal keeps the creature's actions.
    // It has to come back on right after the removal, or later removals would keep them as well.
    if (bRestoreClearFlag)
        pCreature->m_clearActionsOnRemove = TRUE;
    const POINT open = ChooseOpenCell(pCreature, pDestination, choice);
    // The caller gets both forms: the centre in world coordinates through placedAt, and the cell
    // as the result, which MovePartyMembers uses as the next member's previous cell.
    placedAt = CellCentre(open);
    pCreature->AddToArea(pDestination, placedAt, 0, nList);
    return open;
}

// The view moves to a creature placed into an area that is not shown.
static void FollowCreature(CVtxGame& game, CGameArea* pDestination, POINT at)
{
    CGameArea* pVisible = game.GetVisibleArea();
    // Nothing moves when no area is shown, when the destination is already on screen, or when the
    // creature was not placed.
    if (pVisible == nullptr || pVisible == pDestination || at.x == -1)
        return;
    const RECT& shown = pVisible->viewport.viewRect;
    const RECT& other = pDestination->viewport.viewRect;
    if (shown.left != other.left || shown.top != other.top || shown.right != other.right ||
        shown.bottom != other.bottom) {
        // Hands the old view rectangle to the world screen, held for two ticks, when the
        // destination's view differs in place or size.
        if (CZvVtxScreenWorld* pWorld = WorldScreen()) {
            pWorld->m_wantedViewRect = shown;
            pWorld->m_viewRectTicks = 2;
        }
    }
    // The size comes from the area on screen and not from the destination's own view. With a width
    // of 800 and a creature at x 1000, the left edge lands at 600.
    const int32_t nWidth = shown.right - shown.left;
    const int32_t nHeight = shown.bottom - shown.top;
    pDestination->viewport.SetViewPosition(at.x - nWidth / 2, at.y - nHeight / 2, TRUE);
    // Callers must select the creature after this call, since the whole selection is dropped here.
    game.UnselectAll();
}

void PostCreatureUpdate(CGameSprite* pCreature)
{
    // Skipped only when the creature has neither a position nor an area; having one of the two is
    // enough for an update.
    if ((pCreature->m_pos.x == -1 && pCreature->m_pos.y == -1) && pCreature->m_pArea == nullptr)
        return;
    const int32_t nId = pCreature->GetId();
    g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageUpdateCreature(pCreature, nId, nId), 0);
}

// Sends a creature that stayed behind after the party: the travel action to
// the destination, run at once.
static void GiveTravelAction(CVtxGame& game, int32_t nId, const CString& sDestination, POINT entrance)
{
    CGameSprite* pCreature = vtxgame::DenyCreature(nId);
    if (pCreature == nullptr)
        return;
    CScriptAction action;
    action.m_id = kTravelActionId;
    action.m_string1 = sDestination;
    action.m_point = entrance;
    action.m_int1 = 0;
    action.m_int2 = 1;
    // Old orders go first, so that nothing queued earlier runs after the travel action.
    pCreature->ClearQueuedActions();
    pCreature->m_orderGiven = 1;
    pCreature->SetCurrentAction(action);
    pCreature->ExecuteAction();
    CGameArea* pVisible = game.GetVisibleArea();
    // Executing the action may have moved the last party member out of the shown area. The display
    // then changes to the creature's area, which is read again here because the action can change
    // it.
    if (pVisible != nullptr && pVisible->partyCount == 0 && pCreature->m_pArea != nullptr) {
        game.UnselectAll();
        pVisible->hoverObjectId = -1;
        pVisible->hoverFound = 0;
        pVisible->hoverTicks = 0;
        // The old area is deactivated while it is still the visible one; only then does the index
        // change and the new area become active.
        pVisible->OnDeactivate();
        game.m_visibleAreaIndex = pCreature->m_pArea->areaSlot;
        pCreature->m_pArea->OnActivate();
    }
    vtxgame::ReleaseDeny(nId);
}

void SendStragglers(CVtxGame& game, const CString& sDestination, POINT entrance, Stragglers which)
{
    // Own takes the characters this machine controls. Unowned takes those with controller -1 and
    // first assigns them to this machine. Stragglers::All passes both tests and takes every living
    // character outside the destination.
    const int nLocalSlot = LayerNetwork().GetLocalSlot();
    for (int16_t nSlot = 0; nSlot < CVtxGame::kCharacterSlotCount; ++nSlot) {
        const int32_t nId = game.m_fixedCharacterSlots[nSlot];
        CGameSprite* pCreature = vtxgame::ShareCreature(nId);
        if (pCreature == nullptr)
            continue;
        const BOOL bElsewhere = StandsElsewhere(pCreature, sDestination);
        // The share is given back before GiveTravelAction asks for the exclusive hold on the same
        // creature. That function looks the creature up again and does nothing if it is gone.
        vtxgame::ReleaseShare(nId);
        if (!bElsewhere)
            continue;
        const int32_t nController = game.m_multiplayerSettings.GetCharacterControlledByPlayer(nSlot);
        if (which == Stragglers::Own && nController != nLocalSlot)
            continue;
        if (which == Stragglers::Unowned) {
            if (nController != -1)
                continue;
            game.m_multiplayerSettings.SetCharacterControlledByPlayer(nSlot, nLocalSlot, TRUE, FALSE);
        }
        GiveTravelAction(game, nId, sDestination, entrance);
    }
}

static BOOL AnyCharacterElsewhere(CVtxGame& game, const CString& sDestination)
{
    // Looks at all character slots, whoever controls them, so a client waits until no living
    // character of any player stands in another area.
    for (int16_t nSlot = 0; nSlot < CVtxGame::kCharacterSlotCount; ++nSlot) {
        const int32_t nId = game.m_fixedCharacterSlots[nSlot];
        CGameSprite* pCreature = vtxgame::ShareCreature(nId);
        if (pCreature == nullptr)
            continue;
        const BOOL bElsewhere = StandsElsewhere(pCreature, sDestination);
        vtxgame::ReleaseShare(nId);
        if (bElsewhere)
            return TRUE;
    }
    return FALSE;
}

// In an object transition, when the count first reaches the mark the host
// removes the players whose living characters stayed outside.
static void RemoveLatePlayers(CVtxGame& game, const CString& sDestination)
{
    const int nLocalSlot = LayerNetwork().GetLocalSlot();
    for (int16_t nSlot = 0; nSlot < CVtxGame::kCharacterSlotCount; ++nSlot) {
        const int32_t nId = game.m_fixedCharacterSlots[nSlot];
        CGameSprite* pCreature = vtxgame::ShareCreature(nId);
        if (pCreature == nullptr)
            continue;
        const BOOL bElsewhere = StandsElsewhere(pCreature, sDestination);
        vtxgame::ReleaseShare(nId);
        if (!bElsewhere)
            continue;
        const int32_t nPlayerSlot = game.m_multiplayerSettings.GetCharacterControlledByPlayer(nSlot);
        // The host's own characters and those without a controller are passed over, as there is no
        // remote player to remove for them.
        if (nPlayerSlot == nLocalSlot || nPlayerSlot == -1)
            continue;
        const DWORD dwPlayer = LayerNetwork().GetPlayerIdOfSlot(nPlayerSlot);
        if (dwPlayer != 0)
            LayerNetwork().KickPlayer(dwPlayer, TRUE);
    }
}

// The host waits for every client's arrival, bounded by the client time-out,
// counting the seconds down on the progress display.
void HostRendezvous(CVtxGame& game, BOOL bWholeParty, const CString& sDestination, POINT entrance)
{
    CGameMessageLayer& messageLayer = Layer();
    CProgressStatus& status = Status();
    status.m_waitByte = 1;
    // The time-out is in seconds, and m_value4 holds the seconds last shown, which the tests below
    // compare with the new count.
    status.m_value4 = messageLayer.m_clientTimeout;
    const DWORD dwStart = GetTickCount();
    for (;;) {
        if (messageLayer.CheckSignal(kArrivedKind, kArrivedCode))
            break;
        // An unsigned difference of tick counts stays right when the counter wraps. With a
        // time-out of 60 and 12500 ms gone, 60 - 12 = 48 seconds are left.
        const DWORD dwElapsed = GetTickCount() - dwStart;
        uint32_t nLeft = 0;
        // Running out of time does not end the loop by itself: the silent players are removed, and
        // CheckSignal on a later pass lets the host go on.
        if (dwElapsed >= messageLayer.m_clientTimeout * 1000)
            messageLayer.KickPlayersWithoutSignal(kArrivedKind, kArrivedCode);
        else
            nLeft = messageLayer.m_clientTimeout - dwElapsed / 1000;
        // Must run before m_value4 is updated, as it compares the old count with the new. Going
        // from 11 to 10 fires it, and from then on the old count is no longer above 10, so it
        // happens once. A time-out of 10 seconds or less never fires it.
        if (bWholeParty && nLeft <= kLatePlayerMark && status.m_value4 > kLatePlayerMark)
            RemoveLatePlayers(game, sDestination);
        // The count changes about once a second, so the other machines get a report then and not
        // on every pass.
        if (nLeft != status.m_value4) {
            status.m_value4 = nLeft;
            SendOwnProgress();
        }
        ServeDemands();
        ApplyProgressRecords();
        // The host's own characters are sent after the party on every pass, which also catches one
        // that only now turns out to be elsewhere.
        if (bWholeParty) {
            ApplyCreatureUpdates(sDestination);
            SendStragglers(game, sDestination, entrance, Stragglers::Own);
        }
        Pass();
    }
    // Takes in updates that arrived after the last pass, so the host's picture is current before
    // it lets the clients go on.
    if (bWholeParty)
        ApplyCreatureUpdates(sDestination);
    messageLayer.SendSignal(kGoOnKind, kGoOnCode);
}

void ClientRendezvous(CVtxGame& game, BOOL bWholeParty, const CString& sDestination)
{
    CGameMessageLayer& messageLayer = Layer();
    if (bWholeParty) {
        // A client signals only once its own party stands in the destination.
        while (InSession()) {
            // Updates from the other machines are what move their characters here, so the test
            // below can only succeed if they are applied on every pass.
            ApplyProgressRecords();
            ApplyCreatureUpdates(sDestination);
            Pass();
            if (!AnyCharacterElsewhere(game, sDestination))
                break;
        }
    }
    // The session may have closed during the wait above; then there is no host left to signal.
    if (!InSession())
        return;
    messageLayer.SendSignal(kArrivedKind, kArrivedCode);
    // Progress reports are still applied while waiting, so the host's countdown keeps reaching
    // this machine.
    while (!messageLayer.CheckSignal(kGoOnKind, kGoOnCode)) {
        ApplyProgressRecords();
        Pass();
    }
}

void Closing::GiveBackTraveller()
{
    if (bDenied)
        vtxgame::ReleaseDeny(nTravellerId);
    // Clearing the flag makes a second call harmless, so EndEarly can be used whether or not the
    // traveller was already given back.
    bDenied = FALSE;
}

void Closing::RestoreSessionFlag(CVtxGame& game)
{
    // Only the host saved and changed the flag in Open, so only the host may write it back.
    if (bHost)
        game.m_multiplayerSettings.SetSessionFlagA(nAcceptNewPlayers, FALSE);
}

void Closing::EndEarly(CVtxGame& game)
{
    // The common way out of a failed journey, with no rendezvous; the caller must return right
    // after it.
    CloseDisplay();
    GiveBackTraveller();
    RestoreSessionFlag(game);
}

void Open(CVtxGame& game, Closing& closing, DWORD nAmount, int32_t nPicture)
{
    // The role is fixed here for the whole journey. The later choice of rendezvous and the
    // restoring of the flag follow this value, even if the session has closed since.
    closing.bHost = OnHost();
    loadingscreen::WaitForFrameWithoutEngine(kFrameWaitMs, FALSE);
    OpenDisplay(nAmount, nPicture);
    if (closing.bHost) {
        // Saved before the flag is set to 0; in the other order RestoreSessionFlag would write the
        // 0 back.
        closing.nAcceptNewPlayers = game.m_multiplayerSettings.acceptNewPlayers;
        game.m_multiplayerSettings.SetSessionFlagA(0, FALSE);
    }
}

void FinishLoad()
{
    CProgressStatus& status = Status();
    // One short of the total until a frame has been drawn; only then is the full amount set and,
    // in a session, reported.
    status.m_progress = status.m_total - 1;
    loadingscreen::WaitForDrawnFrameWithoutEngine(kClosingWaitMs, FALSE);
    status.m_progress = status.m_total;
    if (InSession())
        SendOwnProgress();
}

void CloseAfterRendezvous()
{
    CProgressStatus& status = Status();
    // Ends the countdown that HostRendezvous switched on, and one more frame is drawn with the
    // full bar before the display goes away.
    status.m_waitByte = 0;
    status.m_progress = status.m_total;
    loadingscreen::WaitForDrawnFrameWithoutEngine(kClosingWaitMs, TRUE);
    CloseDisplay();
}

BOOL MovePartyMembers(CVtxGame& game, CGameArea* pDestination, POINT entranceCell, int16_t nFacing,
                      BOOL bKeepInSight)
{
    const BOOL bSession = InSession();
    const int16_t nFormation = bSession ? kTravelFormation : game.formation;
    // The array of points belongs to this function and is freed after the loop, also when the loop
    // breaks off.
    POINT* pPoints = game.selectionGroup.GetFormationPoints(nFormation, GetFormationAngle(nFacing), TRUE);
    // No formation points is fatal.
    DK_ASSERT(pPoints != nullptr);
    int32_t members[CVtxGame::kCharacterSlotCount];
    int16_t pointIndex[CVtxGame::kCharacterSlotCount];
    int nMembers = 0;
    if (bSession) {
        for (int16_t nSlot = 0; nSlot < CVtxGame::kCharacterSlotCount; ++nSlot)
            if (game.m_fixedCharacterSlots[nSlot] != -1) {
                members[nMembers] = game.m_fixedCharacterSlots[nSlot];
                // The slot itself picks the formation point, so an empty slot leaves its point
                // free: slots 0, 2 and 3 take points 0, 2 and 3 on every machine.
                pointIndex[nMembers++] = nSlot;
            }
    } else {
        for (int16_t i = 0; i < game.m_partyCount && i < CVtxGame::kCharacterSlotCount; ++i) {
            members[nMembers] = game.m_partyIds[i];
            // -1 stands for the next unused point, counted by nPlaced, so outside a session the
            // party closes up without gaps.
            pointIndex[nMembers++] = -1;
        }
    }
    BOOL bWritten = FALSE;
    CResource* pWritten = nullptr;
    int16_t nPlaced = 0;
    POINT previousCell = {-1, -1};
    BOOL bAll = TRUE;
    // Stays set for the whole loop and is cleared below, also after an early break.
    game.m_movingFlag = 1;
    for (int i = 0; i < nMembers; ++i) {
        CGameSprite* pMember = vtxgame::DenyCreature(members[i]);
        if (pMember == nullptr) {
            // Members already moved stay in the destination; the FALSE result makes the caller end
            // the journey early.
            bAll = FALSE;
            break;
        }
        // Old orders and a pending travel region belong to the area being left and must not carry
        // on in the new one.
        pMember->m_travelRegionId = -1;
        pMember->ClearQueuedActions();
        // Has to come before PlaceCreature, which changes the member's area.
        WriteAreaLeftBehind(game, pMember, bWritten, pWritten);
        ReleaseWrittenResource(pWritten);
        if (pMember->m_pArea != nullptr) {
            const POINT offset = pPoints[pointIndex[i] >= 0 ? pointIndex[i] : nPlaced];
            CellChoice choice;
            // With an entrance column of 40 and an offset of -2500, the target column is 40 - 2 =
            // 38.
            choice.target = {entranceCell.x + offset.x / kFormationScale, entranceCell.y + offset.y / kFormationScale};
            // Without bKeepInSight each member is searched for on its own, with no sight test and
            // no fallback.
            choice.previous = bKeepInSight ? previousCell : POINT{-1, -1};
            choice.fallback = entranceCell;
            // A dead member goes to the back list only if its animation allows it. It then gets no
            // new facing, does not draw the view and is not selected; any other dead member is
            // treated like a standing one.
            const BOOL bLying = !pMember->IsAlive() && pMember->GetAnimation().CanMoveToBackList();
            POINT at = {-1, -1};
            previousCell = PlaceCreature(pMember, pDestination, choice,
                                         bLying ? CGameArea::LIST_BACK : CGameArea::LIST_SORTED, FALSE, at);
            // Counts only members that were in an area, so one without an area does not use up a
            // point outside a session.
            ++nPlaced;
            if (!bLying) {
                pMember->SetDirection(nFacing);
                FollowCreature(game, pDestination, at);
                // Comes after FollowCreature, which may clear the selection.
                game.SelectCharacter(members[i], 0);
            }
        }
        // Sent while the member is still held, after its new area, place and facing are set.
        PostCreatureUpdate(pMember);
        vtxgame::ReleaseDeny(members[i]);
    }
    game.m_movingFlag = 0;
    delete[] pPoints;
    game.UpdateActionBarForSelection();
    return bAll;
}

int16_t GetFormationAngle(int16_t nFacing)
{
    // Turns one of 16 facings into degrees, half a circle round: 0 gives 180, 4 gives 270, 8 gives
    // 0, and 1 gives 202 because the half degree is dropped.
    return static_cast<int16_t>((((nFacing + 8) * 360) / 16) % 360);
}

// The one automatic save of every journey.
void AutoSave(CVtxGame& game)
{
    game.m_currentSaveName = kAutoSaveName;
    // The snapshot is written before the save, and its resource is released only once SaveGame has
    // returned.
    CResource* pPicture = game.WriteSnapshot();
    game.SaveGame(TRUE, FALSE, FALSE);
    CVtxGame::ReleaseSnapshot(pPicture);
}

} // namespace partytravel

// Moves one creature to a point, in a session only. Each machine loads the area, places the
// creature, and then meets the others; the host sends the order before it loads, so the clients
// can start on the same change.
void CVtxGame::MovePartyToArea(int32_t nObjectId, int32_t nX, int32_t nY, int16_t nFacing, CString sAreaName,
                               CString sSecondName)
{
    using namespace partytravel;
    DK_ASSERT(Game() != nullptr);
    if (!InSession())
        return;
    LeaveAreaMap();
    SilenceArea();
    const BOOL bHost = OnHost();
    if (bHost)
        Layer().SendAreaTransition(nObjectId, nX, nY, nFacing, sAreaName, sSecondName);
    const BOOL bNamed = !sSecondName.IsEmpty();
    if (bNamed) {
        m_travelNumber = kNamedTravel;
        m_travelArea = CResourceName(sSecondName);
    } else {
        // A number from 0 to 4, drawn separately on each machine; 5 is kept for a journey with a
        // second name.
        m_travelNumber = static_cast<uint8_t>(rand() % 5);
    }
    Closing closing;
    Open(*this, closing, kTravelWork, GetAreaLoadingScreen(sSecondName));
    if (closing.bHost)
        ServeBeforeLoad();

    CGameArea* pDestination = LoadArea(sAreaName, bNamed ? kNamedTravel : kRandomTravel, 0, 1);
    CGameSprite* pTraveller = vtxgame::DenyCreature(nObjectId);
    closing.nTravellerId = nObjectId;
    // Recorded before the test for a failed load, so that EndEarly gives the creature back on that
    // path too.
    closing.bDenied = pTraveller != nullptr;
    if (pDestination == nullptr) {
        closing.EndEarly(*this);
        return;
    }
    if (pTraveller != nullptr) {
        BOOL bWritten = FALSE;
        CResource* pWritten = nullptr;
        const POINT cell = {nX / CSelectionGroup::CellWidth, nY / CSelectionGroup::CellHeight};
        // Keeps the creature's actions through its removal from the old area; PlaceCreature
        // switches the flag back on.
        pTraveller->m_clearActionsOnRemove = FALSE;
        WriteAreaLeftBehind(*this, pTraveller, bWritten, pWritten);
        m_movingFlag = 1;
        POINT at = {-1, -1};
        CellChoice choice;
        choice.target = cell;
        choice.nFacing = nFacing;
        PlaceCreature(pTraveller, pDestination, choice, CGameArea::LIST_SORTED, TRUE, at);
        m_movingFlag = 0;
        pTraveller->SetDirection(nFacing);
        FollowCreature(*this, pDestination, at);
        SelectCharacter(nObjectId, 0);
        UpdateActionBarForSelection();
        PostCreatureUpdate(pTraveller);
        ReleaseWrittenResource(pWritten);
        // Given back before the rendezvous, so that the creature is not held through the whole
        // wait.
        closing.GiveBackTraveller();
    }

    FinishLoad();
    if (closing.bHost) {
        // With bWholeParty FALSE neither the area name nor the point is used, so the zero point
        // has no effect; a client then signals its arrival without waiting for characters.
        HostRendezvous(*this, FALSE, sAreaName, {0, 0});
        closing.RestoreSessionFlag(*this);
    } else {
        ClientRendezvous(*this, FALSE, sAreaName);
    }
    CloseAfterRendezvous();
    ResumeSound(GetVisibleArea());
}

// Moves the whole party through a travel region in a session. The region supplies the area and the
// entrance, every member is placed around that entrance, and the rendezvous then also waits for
// the living characters still outside.
void CVtxGame::MovePartyThroughObjects(int32_t nObjectId, int32_t nRegionId, CString sName)
{
    using namespace partytravel;
    DK_ASSERT(Game() != nullptr);
    if (!InSession())
        return;
    LeaveAreaMap();
    SilenceArea();
    const BOOL bHost = OnHost();
    DWORD nAmount = kTravelWork;
    if (bHost) {
        // The save comes before the order to the clients and before any creature moves, so it
        // keeps the game as it was ahead of the journey.
        m_currentSaveName = kAutoSaveName;
        SaveGame(TRUE, FALSE, FALSE);
        Layer().SendObjectTransition(nObjectId, nRegionId, sName);
        nAmount += kAutoSaveWork;
    }
    m_travelNumber = static_cast<uint8_t>(rand() % 5);
    Closing closing;
    Open(*this, closing, nAmount, -1);

    CString sDestination;
    CString sEntrance;
    {
        CGameObject* pObject = nullptr;
        // The object type is read only when the share was granted. A granted share on something
        // other than a region still has to be released before leaving.
        if (g_pObjectRegistry->GetShareFast(nRegionId, &pObject) != CGameObjectRegistry::kDone ||
            pObject->GetObjectType() != CGameObject::TYPE_TRIGGER_REGION) {
            if (pObject != nullptr)
                g_pObjectRegistry->ReleaseShareFast(nRegionId);
            closing.EndEarly(*this);
            return;
        }
        const CGameTrigger* pRegion = static_cast<CGameTrigger*>(pObject);
        // Both names are copied while the share is held, because pRegion must not be used after
        // the release.
        sDestination = pRegion->m_destinationArea.GetString();
        // The field may be filled to its last byte with no terminator, so the length is bounded by
        // the size of the field.
        sEntrance = CString(pRegion->m_destinationEntrance,
                            static_cast<int>(strnlen(pRegion->m_destinationEntrance,
                                                     sizeof pRegion->m_destinationEntrance)));
        g_pObjectRegistry->ReleaseShareFast(nRegionId);
    }
    if (closing.bHost)
        ServeBeforeLoad();

    CGameArea* pDestination = LoadArea(sDestination, kRandomTravel, 0, 1);
    CGameSprite* pTraveller = vtxgame::DenyCreature(nObjectId);
    closing.nTravellerId = nObjectId;
    closing.bDenied = pTraveller != nullptr;
    POINT entrance = {0, 0};
    int16_t nEntranceFacing = 0;
    // An entrance name the destination does not know ends the journey before anyone is moved.
    if (pDestination == nullptr || !pDestination->GetEntrance(sEntrance, entrance, nEntranceFacing)) {
        closing.EndEarly(*this);
        return;
    }
    const POINT entranceCell = {entrance.x / CSelectionGroup::CellWidth, entrance.y / CSelectionGroup::CellHeight};
    // Without a traveller no member is moved here, yet the machine still goes on to the
    // rendezvous, so the others are not left waiting for its signal.
    if (pTraveller != nullptr && !MovePartyMembers(*this, pDestination, entranceCell, nEntranceFacing, FALSE)) {
        closing.EndEarly(*this);
        return;
    }
    if (pTraveller != nullptr) {
        PostCreatureUpdate(pTraveller);
        closing.GiveBackTraveller();
    }

    FinishLoad();
    // The corner of the entrance's cell, not the exact entrance: for a cell width of 16, x 100 is
    // column 6 and becomes 96.
    const POINT travelPoint = {entranceCell.x * CSelectionGroup::CellWidth,
                               entranceCell.y * CSelectionGroup::CellHeight};
    if (closing.bHost) {
        HostRendezvous(*this, TRUE, sDestination, travelPoint);
        closing.RestoreSessionFlag(*this);
    } else {
        ClientRendezvous(*this, TRUE, sDestination);
    }
    CloseAfterRendezvous();
    ResumeSound(pDestination);
    // The session is tested again because it may have closed during the wait. The host then sends
    // every living character still outside, whoever controls it.
    if (closing.bHost && InSession()) {
        DK_ASSERT(Game() != nullptr);
        SendStragglers(*this, sDestination, travelPoint, Stragglers::All);
    }
}

