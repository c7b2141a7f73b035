// The connection screen's hosting and joining on its "GUICONN" layout: the
// creation popup with each kind of provider (at once, or over the deferred
// steps driven frame by frame and tick by tick), the password and player-name
// popups against a peer's session, the deferred join (TCP/IP with its waits,
// and modem), the lobby launches, and the same paths without a session
// layer, as the program runs them.
//
// The application's own transport meets peers in the loopback session layer.
// The platform's Sleep moves the test clock, services the transports and
// clears the frame flags as a draw would; every sleep also checks that the
// panel manager's lock is free for the drawing thread. The load, start and
// multiplayer screens are probes that count their activations.
#include "menuscreens/VtxScreenConnection.h"

#include "game/CVtxGame.h"
#include "message/CMultiplayerSettings.h"
#include "network/DkNetwork.h"
#include "menuscreens/VtxScreenLoad.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "menuscreens/VtxScreenStart.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/TextEntry.h"

#include "Music.h"
#include "Sound.h"
#include "backend/TestHooks.h"
#include "dsound/Mixer.h"
#include "fixtures/ConnectionLayoutWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/WorldMapWriter.h"

#include "kelvor/message/LayerSessionRig.h"
#include "kelvor/menuscreens/MusicRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace layertest;

constexpr BYTE kEnter = 13;
constexpr BYTE kEscape = 27;
constexpr int kSongs = 14;
constexpr int kEarlierSong = 3;
constexpr const char* kHostName = "Host";
// A session of another program: listed only to its own identifier, but
// open to a join by its instance.
constexpr GUID kOtherGame = {0x0BADF00D, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};

// Screens the connection screen hands over to: each counts its activations
// and needs no layout.
template <class Screen>
class HostJoinProbe : public Screen {
public:
    void OnActivate() override { ++m_activations; }
    void OnDeactivate() override {}
    void OnLeave() override {}
    int m_activations = 0;
};

class HostJoinTest : public LayerSessionTest {
protected:
    void SetUp() override
    {
        LayerSessionTest::SetUp();
        if (HasFatalFailure())
            return;
        m_app->m_fullScreen = FALSE;
        for (const auto& f : fixtures::ConnectionLayoutFiles())
            m_dir.WriteFile("override/" + f.file, f.bytes);
        InstallFiles("WMP", {{"WORLDMAP", fixtures::WorldMapWriter::OneArea("AR0100")}});
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts(fixtures::ConnectionTexts());
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));

        m_start = std::make_unique<HostJoinProbe<CVtxScreenStart>>();
        m_load = std::make_unique<HostJoinProbe<CVtxScreenLoad>>();
        m_multi = std::make_unique<HostJoinProbe<CVtxScreenMultiPlayer>>();
        m_app->m_pScreenStart = m_start.get();
        m_app->m_pScreenLoad = m_load.get();
        m_app->m_pScreenMultiPlayer = m_multi.get();
        m_conn = std::make_unique<CVtxScreenConnection>();
        m_app->m_pScreenConnection = m_conn.get();
        m_conn->OnStartup();
        ASSERT_TRUE(m_conn->m_manager.m_bLoaded);
        m_app->m_pCurrentScreen.store(m_conn.get());
        m_app->m_bStartFlag = 0;
        Conn().m_inputEnabled = 1;
        m_onSleep = [this] { ProbeLock(); };
    }
    void TearDown() override
    {
        EXPECT_EQ(m_lockedSleeps, 0) << "a wait held the panel manager's lock";
        m_onSleep = nullptr;
        if (m_music)
            musicrig::StopMusic(m_app->m_audioMixer);
        m_app->m_pCurrentScreen.store(nullptr);
        if (m_conn != nullptr)
            m_conn->OnShutdown();
        m_app->m_pScreenConnection = nullptr;
        m_app->m_pScreenStart = nullptr;
        m_app->m_pScreenLoad = nullptr;
        m_app->m_pScreenMultiPlayer = nullptr;
        LayerSessionTest::TearDown();
        m_conn.reset();
        m_start.reset();
        m_load.reset();
        m_multi.reset();
    }

    CVtxScreenConnection& Conn() { return *m_conn; }
    CMultiplayerSettings& Settings() { return *m_game->GetMultiplayerSettings(); }
    CEngineScreen* Current() { return m_app->m_pCurrentScreen.load(); }

    // The drawing thread tries the lock while the tick thread sleeps.
    void ProbeLock()
    {
        bool taken = false;
        std::thread drawing([&] {
            CSingleLock lock(&Conn().m_manager.m_critSect);
            taken = lock.Lock(0) != FALSE;
        });
        drawing.join();
        m_lockedSleeps += taken ? 0 : 1;
    }
    void StartMusic()
    {
        ASSERT_NO_FATAL_FAILURE(musicrig::StartMusic(m_dir, m_app->m_audioMixer, kSongs));
        m_music = true;
        m_app->m_audioMixer.StartSong(kEarlierSong, 1);
    }

    // The providers listed and the one of that kind chosen (with a modem,
    // set by hand, for the modem provider: the listing needs the system's
    // modem registry).
    void Choose(int kind)
    {
        Net().applicationGuid = CKelvorDravek::kApplicationGuid;
        ASSERT_TRUE(Net().EnumerateServiceProviders());
        ASSERT_TRUE(Net().SetServiceProviderIndex(nettest::ProviderIndex(Net(), kind)));
        if (kind == CNetwork::PROVIDER_MODEM) {
            Net().modemsListed = 1;
            Net().modemCount = 1;
            Net().modemName[0] = "Loop Modem";
            ASSERT_TRUE(Net().SelectModem(0));
        }
    }
    // A peer hosts a session of this program (or another), with a password
    // when one is given.
    Peer& PeerHosts(const char* password = "", const GUID& application = CKelvorDravek::kApplicationGuid)
    {
        auto peer = std::make_unique<Peer>();
        peer->name = kHostName;
        CNetwork& net = peer->net;
        nettest::Connect(net, TRUE);
        net.applicationGuid = application;
        net.newSessionName = "Peer Game";
        net.sessionNameSet = 1;
        net.password = password;
        net.usePassword = password[0] != 0 ? 1 : 0;
        EXPECT_TRUE(net.HostSession());
        nettest::CreateLocal(net, kHostName);
        m_peers.push_back(std::move(peer));
        return *m_peers.back();
    }

    int32_t Top()
    {
        CUILayoutPanel* pTop = Conn().GetTopPopup();
        return pTop == nullptr ? -1 : static_cast<int32_t>(pTop->m_nID);
    }
    std::vector<int32_t> Stack()
    {
        std::vector<int32_t> ids;
        for (POSITION pos = Conn().m_popupStack.GetHeadPosition(); pos != nullptr;)
            ids.push_back(static_cast<int32_t>(Conn().m_popupStack.GetNext(pos)->m_nID));
        return ids;
    }
    void Open(uint32_t panel)
    {
        CSingleLock lock(&Conn().m_manager.m_critSect, TRUE);
        Conn().OpenPopup(panel);
    }
    CUIControlTextEntry* Entry(uint32_t panel, uint32_t id)
    {
        CUILayoutPanel* pPanel = Conn().m_manager.GetPanel(panel);
        return pPanel == nullptr ? nullptr : dynamic_cast<CUIControlTextEntry*>(pPanel->GetControl(id));
    }
    void Type(uint32_t panel, uint32_t id, const char* text)
    {
        CUIControlTextEntry* pEntry = Entry(panel, id);
        ASSERT_NE(pEntry, nullptr);
        pEntry->SetText(text);
        Conn().UpdatePopup(panel);
    }
    CUIControlPushButton* Button(uint32_t panel, uint32_t id)
    {
        CUILayoutPanel* pPanel = Conn().m_manager.GetPanel(panel);
        return pPanel == nullptr ? nullptr : dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(id));
    }
    void Click(uint32_t panel, uint32_t id)
    {
        CUIControlPushButton* pButton = Button(panel, id);
        ASSERT_NE(pButton, nullptr);
        pButton->OnLButtonClick(0, 0);
    }
    void Keys(std::initializer_list<BYTE> keys)
    {
        SHORT n = 0;
        for (BYTE key : keys)
            Conn().m_keyBuffer[n++] = key;
        Conn().OnKeysPressed(n);
    }
    // The creation popup filled in.
    void FillCreate(const char* session, const char* player, const char* password)
    {
        Open(fixtures::kConnCreatePanel);
        Type(fixtures::kConnCreatePanel, fixtures::kConnSessionNameEntry, session);
        Type(fixtures::kConnCreatePanel, fixtures::kConnCreatePlayerNameEntry, player);
        Type(fixtures::kConnCreatePanel, fixtures::kConnCreatePasswordEntry, password);
    }
    // One drawn frame, then one tick.
    void FrameThenTick()
    {
        Conn().Render();
        Conn().UpdateAsync();
    }
    static std::string Setting(const char* key)
    {
        char value[128] = {};
        GetPrivateProfileStringA("Multiplayer", key, "<none>", value, sizeof(value), ".\\Vesharn.ini");
        return value;
    }
    // The lines of the player-name popup's list (as laid out, without the
    // blank the layout leaves after a word).
    std::vector<std::string> PlayerList()
    {
        std::vector<std::string> lines;
        CUILayoutPanel* pPanel = Conn().m_manager.GetPanel(fixtures::kConnPlayerNamePanel);
        auto* pList = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(fixtures::kConnPlayerList));
        CString label, text;
        for (int32_t n = 0; pList != nullptr && pList->GetString(n, label, text); ++n) {
            text.TrimRight();
            lines.emplace_back(static_cast<LPCSTR>(text));
        }
        return lines;
    }
    // The host's state after New Game: every character slot given to player
    // slot 0 and the local player ready.
    void ExpectHostSettings()
    {
        for (int32_t slot = 0; slot < 6; ++slot)
            EXPECT_EQ(Settings().GetCharacterControlledByPlayer(slot), 0) << "character slot " << slot;
        EXPECT_TRUE(LocalReady());
    }
    bool LocalReady()
    {
        const int slot = Net().GetSlotOfPlayer(Net().GetLocalPlayerId(), FALSE);
        return slot >= 0 && Settings().GetPlayerReady(slot) != FALSE;
    }

    std::unique_ptr<CVtxScreenConnection> m_conn;
    std::unique_ptr<HostJoinProbe<CVtxScreenStart>> m_start;
    std::unique_ptr<HostJoinProbe<CVtxScreenLoad>> m_load;
    std::unique_ptr<HostJoinProbe<CVtxScreenMultiPlayer>> m_multi;
    int m_lockedSleeps = 0;
    bool m_music = false;
};

// ---- Hosting ------------------------------------------------------------------------------

struct HostCase {
    const char* name;
    int provider;
    uint32_t button;   // New Game or Load Game
};

class HostAtOnceTest : public HostJoinTest, public ::testing::WithParamInterface<HostCase> {};

// IPX and serial create the session and the local player at once. The names
// are remembered; the password only goes to the transport.
TEST_P(HostAtOnceTest, CreatesTheSessionAndHandsOver)
{
    const HostCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartMusic());
    ASSERT_NO_FATAL_FAILURE(Choose(c.provider));
    FillCreate("  Our Game ", " Me ", " secret ");
    Click(fixtures::kConnCreatePanel, c.button);

    EXPECT_TRUE(Net().IsSessionActive());
    EXPECT_TRUE(Net().IsHost());
    EXPECT_EQ(Net().newSessionName, CString("Our Game"));
    EXPECT_EQ(Net().localPlayerName, CString("Me"));
    EXPECT_EQ(Net().password, CString("secret"));
    EXPECT_EQ(Net().usePassword, 1);
    EXPECT_NE(Net().GetLocalPlayerId(), 0u);
    EXPECT_EQ(Setting("Session Name"), "Our Game");
    EXPECT_EQ(Setting("Player Name"), "Me");
    EXPECT_EQ(Setting("Session Password"), "<none>");
    EXPECT_EQ(Top(), -1);
    ExpectHostSettings();
    EXPECT_EQ(Settings().optionB, 1);
    EXPECT_EQ(m_app->m_audioMixer.GetRequestedSong(), 12);
    if (c.button == fixtures::kConnNewGameButton) {
        EXPECT_EQ(Current(), m_multi.get());
        EXPECT_EQ(m_multi->m_entryMode, 1);
        EXPECT_EQ(m_game->m_currentSaveName, CString("default"));
    } else {
        EXPECT_EQ(Current(), m_load.get());
        EXPECT_EQ(m_load->m_entryMode, 1);
        EXPECT_EQ(Settings().optionC, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Providers, HostAtOnceTest,
                         ::testing::Values(HostCase{"IpxNew", CNetwork::PROVIDER_IPX, fixtures::kConnNewGameButton},
                                           HostCase{"IpxLoad", CNetwork::PROVIDER_IPX, fixtures::kConnLoadGameButton},
                                           HostCase{"SerialNew", CNetwork::PROVIDER_SERIAL,
                                                    fixtures::kConnNewGameButton},
                                           HostCase{"SerialLoad", CNetwork::PROVIDER_SERIAL,
                                                    fixtures::kConnLoadGameButton}),
                         [](const auto& info) { return std::string(info.param.name); });

class HostDeferredTest : public HostJoinTest, public ::testing::WithParamInterface<HostCase> {};

// A modem or TCP/IP provider returns at once: the session is made on the
// tick after the next frame, the host's steps on the tick after the frame
// that asks for exclusive mode again. Ticks before a frame do nothing.
TEST_P(HostDeferredTest, CreatesOverTwoFramesAndTheirTicks)
{
    const HostCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartMusic());
    ASSERT_NO_FATAL_FAILURE(Choose(c.provider));
    FillCreate("Our Game", "Me", "");
    const uint8_t kind = c.button == fixtures::kConnNewGameButton ? CVtxScreenConnection::StepHostNew
                                                                   : CVtxScreenConnection::StepHostLoad;
    Click(fixtures::kConnCreatePanel, c.button);
    EXPECT_FALSE(Net().IsSessionActive());
    EXPECT_EQ(Net().usePassword, 0);
    EXPECT_EQ(m_app->m_audioMixer.GetRequestedSong(), -1);
    EXPECT_EQ(Conn().m_stepPending.load(), 1);
    EXPECT_EQ(Conn().m_stepKind.load(), kind);
    EXPECT_EQ(Conn().m_stepPhase.load(), 1);
    EXPECT_EQ(Conn().m_exclusiveModeWanted.load(), 0);

    Conn().UpdateAsync();
    EXPECT_FALSE(Net().IsSessionActive());
    FrameThenTick();
    EXPECT_TRUE(Net().IsHost());
    EXPECT_EQ(Net().maxPlayers, 6);
    EXPECT_EQ(Net().localPlayerCreated, 0);
    EXPECT_EQ(Top(), static_cast<int32_t>(fixtures::kConnCreatePanel));
    EXPECT_EQ(Conn().m_stepPending.load(), 1);
    EXPECT_EQ(Conn().m_stepPhase.load(), 2);
    EXPECT_EQ(Conn().m_exclusiveModeWanted.load(), 1);

    Conn().UpdateAsync();
    EXPECT_EQ(Net().localPlayerCreated, 0);
    FrameThenTick();
    EXPECT_EQ(Net().localPlayerCreated, 1);
    EXPECT_EQ(Conn().m_stepPending.load(), 0);
    EXPECT_EQ(Top(), -1);
    ExpectHostSettings();
    EXPECT_EQ(Settings().optionB, 1);
    EXPECT_EQ(m_app->m_audioMixer.GetRequestedSong(), 12);
    EXPECT_EQ(Current(), c.button == fixtures::kConnNewGameButton ? static_cast<CEngineScreen*>(m_multi.get())
                                                                  : static_cast<CEngineScreen*>(m_load.get()));
}

INSTANTIATE_TEST_SUITE_P(Providers, HostDeferredTest,
                         ::testing::Values(HostCase{"TcpIpNew", CNetwork::PROVIDER_TCPIP, fixtures::kConnNewGameButton},
                                           HostCase{"TcpIpLoad", CNetwork::PROVIDER_TCPIP,
                                                    fixtures::kConnLoadGameButton},
                                           HostCase{"ModemNew", CNetwork::PROVIDER_MODEM,
                                                    fixtures::kConnNewGameButton}),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused create (here: the transport counts itself in a session already)
// keeps the creation popup and releases the connection at the next frame.
TEST_F(HostJoinTest, AFailedCreateOrPlayerKeepsTheCreationPopup)
{
    ASSERT_NO_FATAL_FAILURE(Choose(CNetwork::PROVIDER_IPX));
    FillCreate("Our Game", "Me", "");
    // The session is already open on this machine: the create is refused.
    Net().m_sessionActive = TRUE;
    Click(fixtures::kConnCreatePanel, fixtures::kConnNewGameButton);
    Net().m_sessionActive = FALSE;
    EXPECT_EQ(Top(), static_cast<int32_t>(fixtures::kConnCreatePanel));
    EXPECT_EQ(Conn().m_releasePending.load(), 1);
    EXPECT_EQ(Current(), m_conn.get());
    Conn().Render();
    EXPECT_EQ(Conn().m_releasePending.load(), 0);
    EXPECT_EQ(Net().m_pSession, nullptr);
}

// ---- Joining: the password and the player name ----------------------------------------------

// The peer's session asks for a password. A wrong one keeps the password
// popup under the notice of reason 0; the right one opens the player-name
// popup, which lists the peer. A name in use gives reason 2; a free one
// starts the game on the multiplayer screen. The password never reaches the
// settings file.
TEST_F(HostJoinTest, PasswordThenPlayerNameJoinTheSession)
{
    PeerHosts("sesame");
    ASSERT_NO_FATAL_FAILURE(Choose(CNetwork::PROVIDER_IPX));
    ASSERT_TRUE(Net().SelectServiceProvider(FALSE));
    ASSERT_TRUE(Net().EnumerateSessions(FALSE, FALSE));
    ASSERT_EQ(Net().sessionCount, 1);
    Conn().m_sessionIndex = 0;
    Conn().JoinSelectedSession();
    EXPECT_EQ(Stack(), std::vector<int32_t>({7}));
    EXPECT_FALSE(Net().IsSessionActive());

    Type(fixtures::kConnPasswordPanel, fixtures::kConnPasswordEntry, "guess");
    Keys({kEnter});
    EXPECT_EQ(Stack(), std::vector<int32_t>({7, 20}));
    EXPECT_EQ(Conn().m_messageReason, CVtxScreenConnection::ReasonWrongPassword);
    EXPECT_FALSE(Net().IsSessionActive());
    Keys({kEnter});
    EXPECT_EQ(Stack(), std::vector<int32_t>({7}));

    Type(fixtures::kConnPasswordPanel, fixtures::kConnPasswordEntry, " sesame ");
    Keys({kEnter});
    EXPECT_TRUE(Net().IsSessionActive());
    EXPECT_FALSE(Net().IsHost());
    EXPECT_EQ(Stack(), std::vector<int32_t>({8}));
    EXPECT_EQ(PlayerList(), std::vector<std::string>({kHostName}));
    EXPECT_EQ(Setting("Session Password"), "<none>");

    Type(fixtures::kConnPlayerNamePanel, fixtures::kConnPlayerNameEntry, kHostName);
    Keys({kEnter});
    EXPECT_EQ(Stack(), std::vector<int32_t>({8, 20}));
    EXPECT_EQ(Conn().m_messageReason, CVtxScreenConnection::ReasonPlayerFailed);
    Keys({kEnter});
    Type(fixtures::kConnPlayerNamePanel, fixtures::kConnPlayerNameEntry, " Me ");
    Keys({kEnter});
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(Net().localPlayerName, CString("Me"));
    EXPECT_EQ(Setting("Player Name"), "Me");
    EXPECT_EQ(Settings().joinedFlag, 1);
    EXPECT_FALSE(LocalReady());
    EXPECT_EQ(m_game->m_currentSaveName, CString("default"));
    EXPECT_EQ(Current(), m_multi.get());
    EXPECT_EQ(m_multi->m_entryMode, 1);
    EXPECT_EQ(m_multi->m_activations, 1);
}

// Cancel of the password popup forgets the chosen session and releases the
// connection object at the next frame, not before.
TEST_F(HostJoinTest, CancellingThePasswordReleasesAtTheNextFrame)
{
    PeerHosts("sesame");
    ASSERT_NO_FATAL_FAILURE(Choose(CNetwork::PROVIDER_IPX));
    ASSERT_TRUE(Net().SelectServiceProvider(FALSE));
    ASSERT_TRUE(Net().EnumerateSessions(FALSE, FALSE));
    Conn().m_sessionIndex = 0;
    Conn().JoinSelectedSession();
    ASSERT_EQ(Top(), 7);
    Keys({kEscape});
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(Conn().m_sessionIndex, -1);
    EXPECT_NE(Net().m_pSession, nullptr);
    Conn().Render();
    EXPECT_EQ(Net().m_pSession, nullptr);
}

// The host ends its session while the player-name popup is open: the local
// player finds no connection, which is the notice of reason 1, and the
// popup stays under it.
TEST_F(HostJoinTest, APlayerWithoutAConnectionGivesReasonOne)
{
    Peer& host = PeerHosts();
    ASSERT_NO_FATAL_FAILURE(Choose(CNetwork::PROVIDER_IPX));
    ASSERT_TRUE(Net().SelectServiceProvider(FALSE));
    ASSERT_TRUE(Net().EnumerateSessions(FALSE, FALSE));
    Conn().m_sessionIndex = 0;
    Conn().JoinSelectedSession();
    ASSERT_EQ(Stack(), std::vector<int32_t>({8}));
    host.net.LeaveSession(TRUE);
    Type(fixtures::kConnPlayerNamePanel, fixtures::kConnPlayerNameEntry, "Me");
    Keys({kEnter});
    EXPECT_EQ(Stack(), std::vector<int32_t>({8, 20}));
    EXPECT_EQ(Conn().m_messageReason, CVtxScreenConnection::ReasonJoinFailed);
    EXPECT_EQ(Current(), m_conn.get());
}

// With the lobby-check flag and a lobby-supplied player name, a join goes
// straight on to the multiplayer screen and the flag is cleared.
TEST_F(HostJoinTest, ALobbyPlayerNameIsAcceptedAtOnce)
{
    PeerHosts();
    ASSERT_NO_FATAL_FAILURE(Choose(CNetwork::PROVIDER_IPX));
    ASSERT_TRUE(Net().SelectServiceProvider(FALSE));
    ASSERT_TRUE(Net().EnumerateSessions(FALSE, FALSE));
    m_app->m_bStartFlag = 1;
    m_app->m_lobbyPlayerName = "Lobbyist";
    Conn().m_sessionIndex = 0;
    Conn().JoinSelectedSession();
    EXPECT_EQ(Net().localPlayerName, CString("Lobbyist"));
    EXPECT_EQ(m_app->m_bStartFlag, 0);
    EXPECT_EQ(Current(), m_multi.get());
    EXPECT_EQ(Settings().joinedFlag, 1);
}

// ---- The deferred join ----------------------------------------------------------------------

struct DeferredJoinCase {
    const char* name;
    int provider;
    bool peerHosts;
    int waits;   // 500 ms steps
};

class DeferredJoinTest : public HostJoinTest, public ::testing::WithParamInterface<DeferredJoinCase> {};

// An address confirmed on the address popup (TCP/IP) or a number on the
// phone popup (modem): the wait popup, then on the tick after the next frame
// the listing, for TCP/IP with its waits, each 500 ms step after a music
// update. A listed session is joined (the player-name popup) on the tick
// after the following frame; with none listed, the join fails with the
// notice of reason 1, the transport forgets its session and the connection
// goes at the next frame.
TEST_P(DeferredJoinTest, WaitsThenJoinsOrFails)
{
    const DeferredJoinCase& c = GetParam();
    if (c.peerHosts)
        PeerHosts();
    ASSERT_NO_FATAL_FAILURE(Choose(c.provider));
    if (c.provider == CNetwork::PROVIDER_TCPIP) {
        Open(fixtures::kConnAddressPanel);
        Type(fixtures::kConnAddressPanel, fixtures::kConnAddressEntry, " 127.0.0.1");
    } else {
        Open(fixtures::kConnPhonePanel);
        Type(fixtures::kConnPhonePanel, fixtures::kConnPhoneEntry, " 555 0100 ");
    }
    Keys({kEnter});
    EXPECT_EQ(Top(), static_cast<int32_t>(fixtures::kConnWaitPanel));
    if (c.provider == CNetwork::PROVIDER_TCPIP)
        EXPECT_EQ(Net().ipAddress, CString("127.0.0.1"));
    else
        EXPECT_EQ(Net().phoneNumber, CString("555 0100"));
    ASSERT_EQ(Conn().m_stepPending.load(), 1);
    EXPECT_EQ(Conn().m_stepKind.load(), CVtxScreenConnection::StepJoin);

    // Each 500 ms sleep notes whether the music was serviced since the one
    // before: the sound library counts the frames played (a few after each
    // sleep) only when it services the stream.
    ASSERT_NO_FATAL_FAILURE(StartMusic());
    ASSERT_NE(MusGetStream(), nullptr);
    const auto playFrames = [] {
        std::vector<int16_t> out(2 * 64);
        platform::MixFrames(out.data(), 64);
    };
    std::vector<bool> servicedBefore;
    int lastCounted = SndStreamGetPosition(MusGetStream());
    playFrames();
    testhooks::SetSleepHook([&, this](DWORD ms) {
        if (ms == 500) {
            const int counted = SndStreamGetPosition(MusGetStream());
            servicedBefore.push_back(counted > lastCounted);
            lastCounted = counted;
            playFrames();
        }
        ProbeLock();
        testhooks::AdvanceClock(ms);
        Pump(2);
    });
    FrameThenTick();
    testhooks::SetSleepHook([this](DWORD ms) {
        testhooks::AdvanceClock(ms);
        m_app->m_frameDue.store(0);
        m_app->m_inDraw.store(0);
    });
    EXPECT_EQ(servicedBefore, std::vector<bool>(static_cast<size_t>(c.waits), true));
    EXPECT_EQ(Conn().m_stepPhase.load(), 2);
    EXPECT_EQ(Top(), static_cast<int32_t>(fixtures::kConnWaitPanel));

    FrameThenTick();
    EXPECT_EQ(Conn().m_sessionIndex, -1);
    if (c.peerHosts) {
        EXPECT_TRUE(Net().IsSessionActive());
        EXPECT_EQ(Stack(), std::vector<int32_t>({8}));
        EXPECT_EQ(Conn().m_releasePending.load(), 0);
    } else {
        EXPECT_FALSE(Net().IsSessionActive());
        EXPECT_EQ(Net().sessionSelected, 0);
        EXPECT_EQ(Stack(), std::vector<int32_t>({20}));
        EXPECT_EQ(Conn().m_messageReason, CVtxScreenConnection::ReasonJoinFailed);
        EXPECT_EQ(Conn().m_releasePending.load(), 1);
        Keys({kEnter});
        EXPECT_EQ(Top(), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Listing, DeferredJoinTest,
    ::testing::Values(DeferredJoinCase{"TcpIpSessionFound", CNetwork::PROVIDER_TCPIP, true, 10},
                      DeferredJoinCase{"TcpIpNoneFound", CNetwork::PROVIDER_TCPIP, false, 20},
                      DeferredJoinCase{"ModemSessionFound", CNetwork::PROVIDER_MODEM, true, 0},
                      DeferredJoinCase{"ModemNoneFound", CNetwork::PROVIDER_MODEM, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A listing that finds nothing never falls back on the session the
// transport chose before (here one of another program, which the join by
// instance would enter): the join fails as a refused one does.
TEST_F(HostJoinTest, AnEmptyListingNeverJoinsTheEarlierChoice)
{
    PeerHosts("", kOtherGame);
    ASSERT_NO_FATAL_FAILURE(Choose(CNetwork::PROVIDER_TCPIP));
    ASSERT_TRUE(Net().SelectServiceProvider(FALSE));
    Net().applicationGuid = kOtherGame;
    ASSERT_TRUE(Net().EnumerateSessions(FALSE, FALSE));
    ASSERT_TRUE(Net().SelectSession(0));
    Net().applicationGuid = CKelvorDravek::kApplicationGuid;
    // The join's listing found nothing.
    Net().sessionCount = 0;

    Conn().RunDeferredStep(CVtxScreenConnection::StepJoin, 2);
    EXPECT_FALSE(Net().IsSessionActive());
    EXPECT_EQ(Net().sessionSelected, 0);
    EXPECT_EQ(Net().m_pSession, nullptr);   // the enumeration was stopped
    EXPECT_EQ(Conn().m_releasePending.load(), 1);
    EXPECT_EQ(Top(), static_cast<int32_t>(fixtures::kConnNoticePanel));
    EXPECT_EQ(Conn().m_messageReason, CVtxScreenConnection::ReasonJoinFailed);
}

// ---- The lobby launches ---------------------------------------------------------------------

// A lobby's host request chooses TCP/IP and opens the creation popup with
// the lobby's session name; the flag is cleared and input enabled.
TEST_F(HostJoinTest, LobbyHostOpensTheCreationPopupWithItsName)
{
    ASSERT_NO_FATAL_FAILURE(Choose(CNetwork::PROVIDER_IPX));
    m_app->m_bStartFlag = 1;
    m_app->m_lobbySessionName = "Lobby Game";
    Conn().m_inputEnabled = 0;
    Conn().StartLobbyHost();
    EXPECT_EQ(Top(), static_cast<int32_t>(fixtures::kConnCreatePanel));
    EXPECT_EQ(Entry(fixtures::kConnCreatePanel, fixtures::kConnSessionNameEntry)->GetText(), CString("Lobby Game"));
    EXPECT_EQ(Conn().m_protocol, CVtxScreenConnection::ProtocolTcpIp);
    EXPECT_EQ(Setting("Last Protocol Used"), "2");
    EXPECT_EQ(m_app->m_bStartFlag, 0);
    EXPECT_EQ(Conn().m_inputEnabled, 1);
}

// A lobby's join request connects to the lobby's address and schedules the
// deferred join, which ends in the player-name popup.
TEST_F(HostJoinTest, LobbyJoinGoesToTheLobbyAddress)
{
    PeerHosts();
    ASSERT_NO_FATAL_FAILURE(Choose(CNetwork::PROVIDER_IPX));
    m_app->m_bStartFlag = 1;
    m_app->m_lobbyAddress = " 127.0.0.1 ";
    Conn().StartLobbyJoin();
    EXPECT_EQ(m_app->m_bStartFlag, 0);
    EXPECT_EQ(Conn().m_inputEnabled, 1);
    EXPECT_EQ(Top(), static_cast<int32_t>(fixtures::kConnWaitPanel));
    EXPECT_EQ(Net().ipAddress, CString("127.0.0.1"));
    EXPECT_EQ(Setting("TCP/IP Address"), "127.0.0.1");
    EXPECT_EQ(Conn().m_stepPending.load(), 1);
    FrameThenTick();
    FrameThenTick();
    EXPECT_EQ(Stack(), std::vector<int32_t>({8}));
    EXPECT_TRUE(Net().IsSessionActive());
}

// A session the lobby made: the host waits for players on popup 21, whose
// buttons start a new game, load one (neither touches the music) or leave.
struct LobbyButtonCase {
    const char* name;
    uint32_t button;
};

class LobbyHostButtonTest : public HostJoinTest, public ::testing::WithParamInterface<LobbyButtonCase> {};

TEST_P(LobbyHostButtonTest, ResumedHostChoosesFromTheLobbyPopup)
{
    ASSERT_NO_FATAL_FAILURE(StartMusic());
    HostOn(Net(), kLocalName);
    m_app->m_bStartFlag = 1;
    Conn().PrepareEntry(1);
    Conn().UpdateAsync();
    EXPECT_EQ(Top(), static_cast<int32_t>(fixtures::kConnLobbyHostPanel));
    EXPECT_EQ(Conn().m_inputEnabled, 1);
    EXPECT_EQ(m_app->m_bStartFlag, 0);
    EXPECT_EQ(Conn().m_lobbyResume, 0);

    Click(fixtures::kConnLobbyHostPanel, GetParam().button);
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(m_app->m_audioMixer.GetRequestedSong(), kEarlierSong);
    switch (GetParam().button) {
    case 1:
        EXPECT_EQ(Current(), m_multi.get());
        ExpectHostSettings();
        EXPECT_EQ(Settings().optionB, 1);
        break;
    case 2:
        EXPECT_EQ(Current(), m_load.get());
        EXPECT_EQ(m_load->m_entryMode, 1);
        EXPECT_EQ(Settings().optionC, 0);
        break;
    default:
        EXPECT_FALSE(Net().IsSessionActive());
        EXPECT_EQ(Current(), m_start.get());
        EXPECT_EQ(m_start->m_menuMode, 0);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, LobbyHostButtonTest,
                         ::testing::Values(LobbyButtonCase{"NewGame", 1}, LobbyButtonCase{"LoadGame", 2},
                                           LobbyButtonCase{"Cancel", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// A client in a session the lobby made goes on to the multiplayer screen,
// joined and not ready, after the wait popup was drawn.
TEST_F(HostJoinTest, ResumedClientGoesToTheMultiplayerScreen)
{
    JoinHostedBy(kHostName);
    m_app->m_bStartFlag = 1;
    Conn().PrepareEntry(1);
    Conn().UpdateAsync();
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(Current(), m_multi.get());
    EXPECT_EQ(m_multi->m_entryMode, 1);
    EXPECT_EQ(Settings().joinedFlag, 1);
    EXPECT_FALSE(LocalReady());
    EXPECT_EQ(m_app->m_bStartFlag, 0);
}

// ---- Without a session layer ------------------------------------------------------------------

// As in the program: no session object can be made. The providers are set
// by hand (the listing itself needs one). Hosting leaves the creation popup
// open with nothing shown; the serial join does nothing; the address join
// waits out both listings and ends in the notice of reason 1; a lobby launch
// without a TCP/IP provider shows reason 6. Nothing blocks.
TEST_F(HostJoinTest, WithoutASessionLayerEveryPathEndsOnAPopup)
{
    testhooks::SetDirectPlayFactory(nullptr);
    auto provide = [this](const GUID& provider) {
        Net().providersListed = 1;
        Net().providerCount = 1;
        Net().providerGuid[0] = provider;
        ASSERT_TRUE(Net().SetServiceProviderIndex(0));
    };
    ASSERT_NO_FATAL_FAILURE(provide(DPSPGUID_IPX));
    FillCreate("Our Game", "Me", "secret");
    Click(fixtures::kConnCreatePanel, fixtures::kConnNewGameButton);
    EXPECT_EQ(Top(), static_cast<int32_t>(fixtures::kConnCreatePanel));
    EXPECT_FALSE(Net().IsSessionActive());
    EXPECT_EQ(Conn().m_stepPending.load(), 0);
    Keys({kEscape});

    ASSERT_NO_FATAL_FAILURE(provide(DPSPGUID_SERIAL));
    Conn().StartJoin();
    EXPECT_EQ(Top(), -1);
    EXPECT_FALSE(Net().IsSessionActive());

    ASSERT_NO_FATAL_FAILURE(provide(DPSPGUID_TCPIP));
    Conn().StartJoin();
    ASSERT_EQ(Top(), static_cast<int32_t>(fixtures::kConnAddressPanel));
    Type(fixtures::kConnAddressPanel, fixtures::kConnAddressEntry, "127.0.0.2");
    Keys({kEnter});
    m_sleeps = 0;
    FrameThenTick();
    FrameThenTick();
    EXPECT_GE(m_sleeps, 20);
    EXPECT_EQ(Stack(), std::vector<int32_t>({20}));
    EXPECT_EQ(Conn().m_messageReason, CVtxScreenConnection::ReasonJoinFailed);
    Keys({kEnter});

    ASSERT_NO_FATAL_FAILURE(provide(DPSPGUID_IPX));
    m_app->m_bStartFlag = 1;
    Conn().StartLobbyJoin();
    EXPECT_EQ(Stack(), std::vector<int32_t>({20}));
    EXPECT_EQ(Conn().m_messageReason, CVtxScreenConnection::ReasonNoTcpIp);
    EXPECT_EQ(m_app->m_bStartFlag, 0);
    EXPECT_EQ(Current(), m_conn.get());
}

} // namespace
