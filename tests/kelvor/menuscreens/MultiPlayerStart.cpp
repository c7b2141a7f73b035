// Starting a session's game from the multiplayer screen and joining a game
// in progress, in a loopback session whose peers play the other machines:
// Done in each mode, the host alone, the host's client time-out, a client
// that fetches, loads and reports, a client whose demand fails, and the
// download of the character slots with its give-ups.
//
// The rig's Sleep advances the tick clock, services the transports and the
// peers' scripts and clears the frame flags as a draw would; no test waits
// on wall-clock time. The screens have no display mode, so a switch
// activates none.
#include "menuscreens/VtxScreenMultiPlayer.h"

#include "kelvor/game/SessionAreaRig.h"

#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "message/CMultiplayerSettings.h"
#include "menuscreens/VtxScreenStart.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUIControls.h"

#include "fixtures/AreaFileWriter.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/DemoScreensWriter.h"
#include "fixtures/GameFileWriter.h"
#include "fixtures/MultiPlayerLayoutWriter.h"
#include "fixtures/PayloadBuilder.h"
#include "fixtures/WorldMapWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace layertest;
namespace fs = std::filesystem;

constexpr uint32_t kGameType = 1013;
constexpr uint32_t kWorldMapType = 1015;

BOOL PlentyOfSpace(LPCSTR, LPDWORD pSectorsPerCluster, LPDWORD pBytesPerSector, LPDWORD pFreeClusters,
                   LPDWORD pClusters)
{
    *pSectorsPerCluster = 8;
    *pBytesPerSector = 512;
    *pFreeClusters = 1000000;
    *pClusters = 1000000;
    return TRUE;
}

// A signal as it travels ("U","A"): kind and code.
std::string Signal(char kind, uint8_t code)
{
    return std::string(1, kind) + static_cast<char>(code);
}

class MultiPlayerStartTest : public SessionAreaTest {
protected:
    void BeforeGame() override
    {
        InstallTileMap();
        fixtures::AreaFileWriter area;
        area.tileMap = "MAP";
        m_area = area.Bytes();
        m_worldMap = fixtures::WorldMapWriter::OneArea("AR0100");
        m_dir.WriteFile("override/WORLDMAP.WMP", m_worldMap);
        for (const auto& file : fixtures::DemoScreens::StartFiles())
            m_dir.WriteFile("override/" + file.file, file.bytes);
        for (const auto& file : fixtures::MultiPlayerLayoutFiles())
            m_dir.WriteFile("override/" + file.file, file.bytes);
        InstallFiles("ARE", {{"AR0100", m_area}});
        m_app->m_dimm.AddIndexedFolder(".\\temp\\", FALSE);
        fixtures::GameFileWriter game;
        game.visibleArea = "AR0100";
        m_gameFile = game.Bytes();
    }
    void SetUp() override
    {
        SessionAreaTest::SetUp();
        Game().m_pfnFreeSpace = PlentyOfSpace;
        // The screens' labels read the talk table: the session screen's
        // texts, up to the start menu's Done.
        std::vector<std::string> texts(28642);
        for (const auto& [strref, text] : fixtures::MultiPlayerTexts())
            texts.at(strref) = text;
        ASSERT_NO_FATAL_FAILURE(InstallTalkTable(texts));
        m_app->m_pScreenStart = new CVtxScreenStart;
        m_app->m_pScreenStart->m_videoMode = nullptr;
        m_app->m_pScreenStart->OnStartup();
        m_app->m_pScreenStart->m_firstShowingPending = 0;
        m_app->m_pScreenMultiPlayer = new CVtxScreenMultiPlayer;
        Mp().m_videoMode = nullptr;
        Mp().OnStartup();
        ASSERT_NE(Mp().m_manager.GetPanel(CVtxScreenMultiPlayer::WaitPanel), nullptr);
        m_app->m_pScreenWorld->m_videoMode = nullptr;
        m_app->m_pCurrentScreen.store(&Mp());
    }
    void TearDown() override
    {
        m_app->m_pCurrentScreen.store(nullptr);
        delete m_app->m_pScreenMultiPlayer;
        m_app->m_pScreenMultiPlayer = nullptr;
        delete m_app->m_pScreenStart;
        m_app->m_pScreenStart = nullptr;
        SessionAreaTest::TearDown();
    }

    CVtxScreenMultiPlayer& Mp() { return *m_app->m_pScreenMultiPlayer; }
    CMultiplayerSettings& Settings() { return Game().m_multiplayerSettings; }
    CProgressStatus& Status() { return m_app->m_progressStatus; }
    CEngineScreen* Current() { return m_app->m_pCurrentScreen.load(); }
    bool InMpSave(const char* file) { return fs::exists(fs::path(m_dir.Path()) / "mpsave" / "default" / file); }

    // A ready character in a character slot, controlled by that player.
    int32_t Character(int16_t slot, DWORD controller)
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        const int32_t id = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                               static_cast<uint32_t>(kImage.size()))->GetId();
        Game().m_fixedCharacterSlots[slot] = id;
        Game().m_partyIds[Game().m_partyCount++] = id;
        Settings().characterController[slot] = controller;
        Settings().characterStatus[slot] = 1;
        Settings().characterReady[slot] = 1;
        return id;
    }
    // Everything Done asks of party set-up: the local player's ready
    // character in slot 0 and every player ready, standing in "AR0100".
    void ReadyToStart(const std::vector<DWORD>& players)
    {
        Character(0, Net().GetLocalPlayerId());
        for (size_t i = 0; i < players.size(); ++i)
            Settings().readyPlayers[i] = players[i];
        Settings().SetAreaName("AR0100", 10, 10);
        Game().m_newGameFlag = 0;
        Mp().m_entryMode = 1;
    }

    // The host's answer to a resource demand: the saved game, the world
    // map or the area by name, in the "S","B" record.
    Bytes ServeResource(const Bytes& request)
    {
        const uint32_t type = request[3] | request[4] << 8 | request[5] << 16 | static_cast<uint32_t>(request[6]) << 24;
        const std::string name(request.begin() + 7, request.end());
        const std::string data = name == "VESHARN" ? m_gameFile : name == "WORLDMAP" ? m_worldMap : m_area;
        fixtures::PayloadBuilder b;
        b.ResourceName(name).U32(type).U32(static_cast<uint32_t>(data.size())).Raw(data);
        const std::string bytes = b.Bytes();
        return Bytes(bytes.begin(), bytes.end());
    }
    // The demands a peer answered, as (name, type), in order.
    std::vector<std::pair<std::string, uint32_t>> Demands(const std::string& peer)
    {
        std::vector<std::pair<std::string, uint32_t>> out;
        for (const Bytes& request : P(peer).answered)
            if (request[1] == 'S' && request[2] == 'A')
                out.emplace_back(std::string(request.begin() + 7, request.end()),
                                 request[3] | request[4] << 8 | request[5] << 16);
        return out;
    }
    // Takes the character slots the application has asked the host for
    // ("O","C") so far; the requests are taken while the session lasts, since
    // leaving it drops what the host has not read.
    void TakeSlotDemands()
    {
        for (const Bytes& request : Sent("Host", 'O', 'C'))
            m_slotDemands.push_back(request[3] | request[4] << 8);
    }
    // Whether another thread (the drawing one) could take the screen's
    // panel-manager lock now.
    bool PanelLockFree()
    {
        bool bFree = false;
        std::thread other([&]() {
            CCriticalSection& lock = Mp().m_manager.m_critSect;
            bFree = lock.Lock(0) != 0;
            if (bFree)
                lock.Unlock();
        });
        other.join();
        return bFree;
    }
    BOOL Download()
    {
        CSingleLock lock(&Mp().m_manager.m_critSect, TRUE);
        return Mp().DownloadParty();
    }
    // The state every return to the start menu leaves.
    void ExpectBackOnTheStartMenu()
    {
        EXPECT_EQ(Current(), m_app->m_pScreenStart);
        EXPECT_EQ(m_app->m_pScreenStart->m_menuMode, 0);
        EXPECT_EQ(Game().m_gameInProgress.load(), 0);
        EXPECT_EQ(Game().GetCharacterSlot(0), -1);
    }

    std::string m_area;
    std::string m_worldMap;
    std::string m_gameFile;
    std::vector<int> m_slotDemands;
};

// ---- Done ----------------------------------------------------------------------------------

// Outside a session the settings ignore ready changes, so slot 0's character
// never becomes ready and Done starts nothing: no save name, no progress,
// no wait.
TEST_F(MultiPlayerStartTest, WithoutASessionDoneInSetUpStartsNoGame)
{
    Character(0, 0);
    Settings().characterReady[0] = 0;
    Settings().SetCharacterReady(0, TRUE, TRUE);
    Mp().m_entryMode = 1;

    Mp().OnDone();

    EXPECT_EQ(Settings().characterReady[0], 0);
    EXPECT_EQ(Current(), &Mp());
    EXPECT_TRUE(Game().m_currentSaveName.IsEmpty());
    EXPECT_EQ(Mp().m_bStartingGame, 0);
    EXPECT_EQ(Status().m_showing, 0);
    EXPECT_EQ(m_sleeps, 0);
}

// Over play, Done only goes back to the world, even in a session.
TEST_F(MultiPlayerStartTest, DoneOverPlayOnlySwitchesToTheWorld)
{
    HostWith({"Cy"});
    Game().m_currentSaveName = "running";
    Mp().m_entryMode = 2;

    Mp().OnDone();

    EXPECT_EQ(Current(), m_app->m_pScreenWorld);
    EXPECT_EQ(Game().m_currentSaveName, "running");
    EXPECT_TRUE(Sent("Cy", 'U', 'A').empty());
    EXPECT_EQ(Status().m_showing, 0);
    EXPECT_EQ(m_sleeps, 0);
}

// A host alone has nobody to serve: the serving loop ends at once and its
// passes are not slept out. The game is saved as "default", loaded again and
// played on the world screen, the session open to newcomers as before.
TEST_F(MultiPlayerStartTest, AHostAloneStartsWithoutServingOrSleepingOutThePasses)
{
    HostWith({});
    ReadyToStart({Net().GetLocalPlayerId()});
    Settings().optionB = 1;
    int servingSleeps = 0;
    int sleepsShowingProgress = 0;
    int sleepsLocked = 0;
    m_onSleep = [&]() {
        sleepsLocked += PanelLockFree() ? 0 : 1;
        servingSleeps += Status().m_byte1 == 1 && Status().m_value3 == static_cast<DWORD>(-1) ? 1 : 0;
        sleepsShowingProgress += Mp().m_bStartingGame == 1 && Status().m_showing == 1 ? 1 : 0;
    };

    Mp().OnDone();

    EXPECT_EQ(servingSleeps, 0);
    EXPECT_LT(m_sleeps, 20);
    EXPECT_EQ(sleepsLocked, 0);
    EXPECT_GT(sleepsShowingProgress, 0);
    EXPECT_EQ(Game().m_currentSaveName, "default");
    EXPECT_TRUE(InMpSave("VESHARN.GAM"));
    EXPECT_NE(Game().m_gameInProgress.load(), 0);
    EXPECT_LT(Game().m_travelNumber, 5);
    EXPECT_EQ(Current(), m_app->m_pScreenWorld);
    EXPECT_EQ(Settings().acceptNewPlayers, 1);
    EXPECT_EQ(Settings().optionB, 0);
    EXPECT_EQ(Mp().m_bStartingGame, 0);
    EXPECT_EQ(Mp().m_saving, 0);
    EXPECT_EQ(Status().m_showing, 0);
    EXPECT_EQ(Status().m_waitByte, 0);
    EXPECT_TRUE(Net().IsSessionActive());
}

// A client that never reports its load is removed once the client time-out
// has passed on the host's clock; the seconds left count down to 0 on the
// way, and the host goes on into play.
TEST_F(MultiPlayerStartTest, TheHostRemovesAClientThatHasNotLoadedWithinTheTimeOut)
{
    HostWith({"Cy"});
    const DWORD cy = Id("Cy");
    ReadyToStart({Net().GetLocalPlayerId(), cy});
    // The game's options, read again as the game loads, set the time-out.
    m_dir.WriteFile("Vesharn.ini", "[Multiplayer]\nClient Timeout=40\n");
    DWORD waitStart = 0;
    DWORD removedAt = 0;
    std::vector<DWORD> secondsLeft;
    m_onSleep = [&]() {
        if (Status().m_waitByte != 1)
            return;
        if (waitStart == 0)
            waitStart = GetTickCount();
        if (secondsLeft.empty() || secondsLeft.back() != Status().m_value4)
            secondsLeft.push_back(Status().m_value4);
        if (removedAt == 0 && Net().GetSlotOfPlayer(cy, TRUE) < 0)
            removedAt = GetTickCount();
    };

    Mp().OnDone();

    ASSERT_NE(removedAt, 0u);
    EXPECT_GE(removedAt - waitStart, 40000u);
    EXPECT_LT(removedAt - waitStart, 42000u);
    ASSERT_GE(secondsLeft.size(), 30u);
    EXPECT_EQ(secondsLeft.back(), 0u);
    for (size_t i = 1; i < secondsLeft.size(); ++i)
        EXPECT_EQ(secondsLeft[i], secondsLeft[i - 1] - 1) << i;
    EXPECT_TRUE(Net().IsSessionActive());
    EXPECT_EQ(Current(), m_app->m_pScreenWorld);
    EXPECT_EQ(Status().m_waitByte, 0);
}

// A client deletes what its multiplayer save folder held, fetches the
// host's saved game and world map once the host has saved, loads them,
// reports its load and plays once the host says so.
TEST_F(MultiPlayerStartTest, AClientFetchesLoadsAndReportsBeforePlayBegins)
{
    JoinHostedBy("Host");
    ReadyToStart({Net().GetLocalPlayerId(), Id("Host")});
    m_dir.WriteFile("mpsave/default/STALE.TXT", "old");
    // The resource manager takes the host's game file only under a name it
    // knows: an earlier game's file lies in the indexed temporary folder.
    m_dir.WriteFile("temp/VESHARN.GAM", "earlier");
    m_app->m_dimm.m_keyTable.Reload();
    Answer("Host", 'S', 'A', 'S', 'B', [this](const Bytes& request) { return ServeResource(request); }, -1);
    Answer("Host", 'U', 'A', 'U', 'A', [](const Bytes&) { return Bytes{'C', 0x42}; });
    Deliver("Host", 'U', 'A', Signal('C', 0x40));
    int sleepsLocked = 0;
    m_onSleep = [&]() { sleepsLocked += PanelLockFree() ? 0 : 1; };

    Mp().OnDone();

    EXPECT_GT(m_sleeps, 0);
    EXPECT_EQ(sleepsLocked, 0);
    const auto demands = Demands("Host");
    ASSERT_GE(demands.size(), 2u);
    EXPECT_EQ(demands[0], std::make_pair(std::string("VESHARN"), kGameType));
    EXPECT_EQ(demands[1], std::make_pair(std::string("WORLDMAP"), kWorldMapType));
    bool reported = false;
    for (const Bytes& request : P("Host").answered)
        reported = reported || request == Bytes{0xFF, 'U', 'A', 'D', 0x41};
    EXPECT_TRUE(reported);
    EXPECT_FALSE(InMpSave("STALE.TXT"));
    EXPECT_TRUE(InMpSave("VESHARN.GAM"));
    EXPECT_NE(Game().m_gameInProgress.load(), 0);
    EXPECT_EQ(Current(), m_app->m_pScreenWorld);
    EXPECT_EQ(Mp().m_bStartingGame, 0);
    EXPECT_EQ(Status().m_showing, 0);
    EXPECT_TRUE(Net().IsSessionActive());
}

// The host goes away while the client waits for the saved game: the client
// asks for nothing more, leaves the session and is back on the start menu
// without a game.
TEST_F(MultiPlayerStartTest, AClientWhoseDemandFailsLeavesTheSession)
{
    JoinHostedBy("Host");
    ReadyToStart({Net().GetLocalPlayerId(), Id("Host")});
    Deliver("Host", 'U', 'A', Signal('C', 0x40));
    m_onSleep = [this]() {
        if (P("Host").net.IsSpecificMessageWaiting(kLocalName, 'S', 'A'))
            Net().m_sessionActive = FALSE;
    };

    Mp().OnDone();

    const auto demands = Sent("Host", 'S', 'A');
    ASSERT_EQ(demands.size(), 1u);
    EXPECT_EQ(std::string(demands[0].begin() + 7, demands[0].end()), "VESHARN");
    EXPECT_FALSE(Net().IsSessionActive());
    ExpectBackOnTheStartMenu();
    EXPECT_EQ(Mp().m_bStartingGame, 0);
    EXPECT_EQ(Status().m_showing, 0);
    EXPECT_EQ(Status().m_byte1, 0);
}

// ---- Joining a game in progress -----------------------------------------------------------

// Each slot is asked for in turn and taken from the host's answer; then the
// wait message closes and the local player is marked ready.
TEST_F(MultiPlayerStartTest, AJoiningClientTakesEverySlotFromTheHostAndMarksItselfReady)
{
    JoinHostedBy("Host");
    Settings().joinedFlag = 1;
    Mp().m_entryMode = 1;
    Answer("Host", 'O', 'C', 'O', 'D', [](const Bytes& request) { return Bytes{request[3], request[4], 0}; }, -1);
    // The lock is free only while the wait message is drawn.
    CUILayoutPanel* pShownWhileWaiting = nullptr;
    std::vector<bool> lockFree;
    m_onSleep = [&]() {
        if (pShownWhileWaiting == nullptr)
            pShownWhileWaiting = Mp().GetTopPopupPanel();
        lockFree.push_back(PanelLockFree());
    };

    EXPECT_TRUE(Download());

    std::vector<int> slots;
    for (const Bytes& request : P("Host").answered)
        slots.push_back(request[3] | request[4] << 8);
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    ASSERT_GE(lockFree.size(), 7u);
    EXPECT_TRUE(lockFree[0]);
    EXPECT_EQ(std::count(lockFree.begin() + 1, lockFree.end(), true), 0);
    ASSERT_NE(pShownWhileWaiting, nullptr);
    EXPECT_EQ(pShownWhileWaiting->m_nID, CVtxScreenMultiPlayer::WaitPanel);
    EXPECT_EQ(Mp().GetTopPopupPanel(), nullptr);
    EXPECT_EQ(Settings().joinedFlag, 0);
    const auto ready = Sent("Host", 'K', 'D');
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_TRUE(Net().IsSessionActive());
    EXPECT_EQ(Current(), &Mp());
}

// The session closes during the first slot's wait: the download gives up at
// once, asks for no other slot and hands over to the start menu with the
// game destroyed.
TEST_F(MultiPlayerStartTest, JoiningAbortsAtOnceWhenTheSessionClosesDuringAWait)
{
    JoinHostedBy("Host");
    Character(0, Net().GetLocalPlayerId());
    Game().m_gameInProgress.store(1);
    Settings().joinedFlag = 1;
    Mp().m_entryMode = 1;
    const DWORD start = GetTickCount();
    int sleeps = 0;
    m_onSleep = [&]() {
        TakeSlotDemands();
        if (++sleeps == 3)
            Net().m_sessionActive = FALSE;
    };

    EXPECT_FALSE(Download());

    EXPECT_EQ(m_slotDemands, (std::vector<int>{0}));
    EXPECT_LT(GetTickCount() - start, 1000u);
    EXPECT_EQ(Mp().GetTopPopupPanel(), nullptr);
    ExpectBackOnTheStartMenu();
}

// A slot that stays unanswered is asked for three times, 5 seconds each;
// then the client leaves the session and returns to the start menu with the
// game destroyed.
TEST_F(MultiPlayerStartTest, ThreeUnansweredRequestsForOneSlotLeaveTheSession)
{
    JoinHostedBy("Host");
    Character(0, Net().GetLocalPlayerId());
    Game().m_gameInProgress.store(1);
    Settings().joinedFlag = 1;
    Mp().m_entryMode = 1;
    const DWORD start = GetTickCount();
    m_onSleep = [this]() { TakeSlotDemands(); };

    EXPECT_FALSE(Download());

    EXPECT_EQ(m_slotDemands, (std::vector<int>{0, 0, 0}));
    EXPECT_GE(GetTickCount() - start, 15000u);
    EXPECT_LT(GetTickCount() - start, 16000u);
    EXPECT_FALSE(Net().IsSessionActive());
    EXPECT_EQ(Mp().GetTopPopupPanel(), nullptr);
    ExpectBackOnTheStartMenu();
}

// ---- The party set-up request ---------------------------------------------------------------

// The host sets session flag B itself, which the settings send to everybody;
// a client asks the host to set it and changes nothing of its own.
TEST_F(MultiPlayerStartTest, TheHostSetsFlagBAndAClientAsksTheHostForIt)
{
    HostWith({"Cy"});
    Mp().RequestPartySetup();
    EXPECT_EQ(Settings().optionB, 1);
    EXPECT_EQ(Sent("Cy", 'K', 'J').size(), 1u);
    Net().LeaveSession(TRUE);
    m_peers.clear();
    Settings().optionB = 0;

    JoinHostedBy("Host");
    Mp().RequestPartySetup();
    EXPECT_EQ(Settings().optionB, 0);
    const auto requests = Sent("Host", 'K', 'L');
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (Bytes{0xFF, 'K', 'L', 1}));
}

} // namespace
