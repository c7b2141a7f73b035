/*
 * Holds the connection screen's calls for hosting, joining, passwords, player names and the lobby.
 * They change no state and switch to no other screen, so the order in which they are called makes
 * no difference. The two that return a value answer 0.
 */
#include "screen/VtxScreenConnection.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"

// Stand-in bodies: each is replaced by the screen's own code.
void CVtxScreenConnection::InitCreatePanel() {}
void CVtxScreenConnection::UpdateCreatePanel() {}
void CVtxScreenConnection::HostNewGame() {}
void CVtxScreenConnection::HostLoadGame() {}
// Answers 0, so a caller that tests the result goes no further with hosting.
BOOL CVtxScreenConnection::PrepareHosting() { return 0; }
void CVtxScreenConnection::BecomeHost(uint8_t /*nKind*/, BOOL /*bMusic*/) {}
// Records neither the kind nor the phase, so no step is left waiting for RunDeferredStep.
void CVtxScreenConnection::ScheduleStep(uint8_t /*nKind*/, uint8_t /*nPhase*/) {}
void CVtxScreenConnection::RunDeferredStep(uint8_t /*nKind*/, uint8_t /*nPhase*/) {}
void CVtxScreenConnection::StartJoin() {}
void CVtxScreenConnection::JoinSelectedSession() {}
void CVtxScreenConnection::InitPasswordPanel() {}
void CVtxScreenConnection::UpdatePasswordPanel() {}
void CVtxScreenConnection::OnPasswordDone() {}
void CVtxScreenConnection::InitPlayerNamePanel() {}
void CVtxScreenConnection::UpdatePlayerNamePanel() {}
void CVtxScreenConnection::OnPlayerNameDone() {}
// Answers 0 without touching the chosen protocol.
BOOL CVtxScreenConnection::ChooseTcpIpForLobby() { return 0; }
void CVtxScreenConnection::StartLobbyHost() {}
void CVtxScreenConnection::StartLobbyJoin() {}
void CVtxScreenConnection::ResumeFromLobby() {}
void CVtxScreenConnection::InitLobbyHostPanel() {}
void CVtxScreenConnection::LobbyHostNewGame() {}
void CVtxScreenConnection::LobbyHostLoadGame() {}
void CVtxScreenConnection::LobbyHostCancel() {}
void CVtxScreenConnection::OnLobbyHostButton(uint32_t /*nControl*/) {}
void CVtxScreenConnection::ShowLoadScreen() {}
void CVtxScreenConnection::ShowMultiPlayerScreen() {}
void CVtxScreenConnection::ShowStartScreen(int32_t /*nMenuMode*/) {}
// Returns at once whatever the step count, so it gives no delay to rely on.
void CVtxScreenConnection::WaitWithMusic(int32_t /*nSteps*/) {}
