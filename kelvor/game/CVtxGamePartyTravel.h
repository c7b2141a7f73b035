// Party travel between areas: the network game's moves
// (CVtxGame::MovePartyToArea and CVtxGame::MovePartyThroughObjects) and the
// world map's journey (CVtxScreenWorldMap::ExecuteTravel) share the steps
// declared here: the waits for the main thread's frame, the service of the
// other machines' messages, the progress display, the placement of the
// party at an entrance and the meeting of the machines afterwards.
// Everything here runs on the game thread and keeps it for the whole move;
// the main thread draws the progress display whenever a frame is marked due.
#pragma once

#include "game/CVtxGame.h"
#include "game/LoadingScreen.h"

class CGameArea;
class CGameSprite;

namespace partytravel {

// The progress total of an area change.
constexpr DWORD kTravelWork = 25000000 + 3000000;
constexpr DWORD kFrameWaitMs = 25;
constexpr DWORD kClosingWaitMs = 50;

// The formation heading, in degrees, for a party entering through an
// entrance with that facing (0..15): the party looks into the area.
int16_t GetFormationAngle(int16_t nFacing);

BOOL InSession();
BOOL OnHost();

// One pass of a waiting loop: a frame is marked due, then the thread sleeps
// 60 ms.
void Pass();
// Answers every waiting resource demand ("S","A") from any player.
void ServeDemands();
// Applies every waiting progress record ("B","A") from any player.
void ApplyProgressRecords();
// Runs every waiting creature update ("C","6") that is for that area (or for
// no area).
void ApplyCreatureUpdates(const CString& sArea);
// The host answers resource demands before it loads, so that clients can
// fetch what they ask for; with other players present it always spends the
// full 40 passes.
void ServeBeforeLoad();

// An area whose first flag bit is set is never saved nor written into the
// temporary folder.
BOOL IsSaveExcluded(CGameArea* pArea);

// The sound of the area left stops for the change: the mixer's current area
// becomes none, the weather restarts its sounds and the application its
// sound.
void SilenceArea();
// The automatic save before a journey: the save name becomes
// "000000000-Auto-Save", the save picture is written (CVtxGame::
// WriteSnapshot) and the game saved with its progress display.
void AutoSave(CVtxGame& game);

// What every ending of a move shares, early or not: the display closes, the
// travelling creature's hold is given back and the host reopens its session
// to new players.
struct Closing {
    int32_t nTravellerId = -1;
    BOOL bDenied = FALSE;
    BOOL bHost = FALSE;
    uint8_t nAcceptNewPlayers = 0;

    void GiveBackTraveller();
    void RestoreSessionFlag(CVtxGame& game);
    void EndEarly(CVtxGame& game);
};

// The opening of a move: the role is noted, the frame waited for, the
// progress display opened (kind 6, that total and loading picture) and, on
// the host, the session closed to new players while the area loads.
void Open(CVtxGame& game, Closing& closing, DWORD nAmount, int32_t nPicture);
// Hides the progress display.
void CloseDisplay();
// The load is drawn complete (one short of the total, then the total; sent
// to the other machines in a session).
void FinishLoad();
// The display shows the whole work once more, then closes.
void CloseAfterRendezvous();

// Queues the creature's update message for the other machines when the
// creature has a position or stands in an area.
void PostCreatureUpdate(CGameSprite* pCreature);

// Moves the party in formation to the entrance cell (the game's formation,
// formation 6 in a session, turned to face into the area): each member
// leaves its area (the first area left is written into the temporary folder
// once), stands on the open cell nearest its formation cell and, unless it
// lies dead, gets the facing and is selected, which brings the view over.
// With bKeepInSight a member's cell must be in sight of the member placed
// before it, else the cell is searched again around that member and then
// around the entrance. FALSE when a member cannot be held; those already
// moved stay in the destination.
BOOL MovePartyMembers(CVtxGame& game, CGameArea* pDestination, POINT entranceCell, int16_t nFacing,
                      BOOL bKeepInSight);

// Which of the creatures left outside the destination get the travel action.
enum class Stragglers {
    Own,       // those this machine's player controls
    All,       // every one
    Unowned,   // those no player controls, which this machine's player takes over
};
// Character slots whose living creature stands outside the destination get
// the travel action (id 110) to the destination and that point, run at once.
void SendStragglers(CVtxGame& game, const CString& sDestination, POINT entrance, Stragglers which);

// The machines meet after a move: the host waits for every client's arrival
// signal, bounded by the client time-out (counted down on the progress
// display), serving the clients meanwhile; a client signals and waits for
// the host's answer. bWholeParty: the party travelled as a whole, so the
// host removes players whose characters stayed behind and both sides apply
// creature updates and send stragglers.
void HostRendezvous(CVtxGame& game, BOOL bWholeParty, const CString& sDestination, POINT entrance);
void ClientRendezvous(CVtxGame& game, BOOL bWholeParty, const CString& sDestination);

} // namespace partytravel
