// The message queue's per-tick session service and the persistent letters
// of a reset message window.

#include "LayerSessionRig.h"

#include "menuscreens/VtxScreenLoad.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "menuscreens/VtxScreenStart.h"

#include "fixtures/DemoScreensWriter.h"
#include "fixtures/TalkTableWriter.h"

#include <gtest/gtest.h>

namespace {

using namespace layertest;

// Tries all 256 values of the third byte. A message is persistent when it starts with 0xFF and 'C'
// and its third byte is one of the listed letters, which are case-sensitive: 'S' and 's' are both
// kept, 'A' is kept but 'a' is not.
TEST(PersistentMessages, OnlyTheKeptLettersOfTheMessageFamilyAreKept)
{
    CMessageQueue queue;
    for (int c = 0; c < 256; ++c) {
        const BYTE family[] = {0xFF, 'C', static_cast<BYTE>(c)};
        const bool kept = c != 0 && std::string("ABFIMSbcnost167").find(static_cast<char>(c)) != std::string::npos;
        EXPECT_EQ(queue.IsPersistentMessage(family, 3), kept ? 1 : 0) << c;
        const BYTE other[] = {0xFE, 'C', static_cast<BYTE>(c)};
        EXPECT_EQ(queue.IsPersistentMessage(other, 3), 0);
        // The third byte 'A' is a kept letter, so only the second byte can cause the refusal. 'C'
        // itself is replaced by 'D' because it would make the message persistent.
        const BYTE layer[] = {0xFF, static_cast<BYTE>(c == 'C' ? 'D' : c), 'A'};
        EXPECT_EQ(queue.IsPersistentMessage(layer, 3), 0);
    }
}

// Gives the application real load, multiplayer and start screens, so that a tick can switch
// between them and the tests can compare the current screen with the fixture's members.
class SessionServiceTest : public LayerSessionTest {
protected:
    void SetUp() override
    {
        LayerSessionTest::SetUp();
        m_app->m_pScreenLoad = &m_load;
        m_app->m_pScreenMultiPlayer = &m_multi;
        m_app->m_pScreenStart = &m_start;
        // No display here: the screens switch without a video mode.
        m_multi.m_videoMode = nullptr;
        m_start.m_videoMode = nullptr;
        // The start screen on its layout, past its first showing and its
        // lobby check.
        for (const fixtures::DemoScreens::File& file : fixtures::DemoScreens::StartFiles())
            m_dir.WriteFile("override/" + file.file, file.bytes);
        InstallFiles("chu", {});
        fixtures::TalkTableWriter tlk;
        // The work is done in the condition: empty entries are added until AddEntry returns 28641.
        // The table has to be written and registered before OnStartup runs below.
        while (tlk.AddEntry("") < 28641) {
        }
        m_dir.WriteFile("dialog.tlk", tlk.Bytes());
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(".\\dialog.tlk", 0, MaleTalkGender, TRUE));
        m_start.OnStartup();
        m_start.m_firstShowingPending = 0;
        m_app->m_bStartFlag = 0;
    }
    // The id of the newest message panel of the start screen, -1 none.
    int64_t NewestStartPanel()
    {
        // GetTail needs a list that is not empty, hence the check first.
        return m_start.m_openPanels.IsEmpty() ? -1 : int64_t{m_start.m_openPanels.GetTail()->m_nID};
    }
    // The screens are members of this fixture, so the application's pointers to them are cleared
    // before the base class tears down and before the members are destroyed.
    void TearDown() override
    {
        m_app->m_pCurrentScreen.store(nullptr);
        m_app->m_pScreenLoad = nullptr;
        m_app->m_pScreenMultiPlayer = nullptr;
        m_app->m_pScreenStart = nullptr;
        LayerSessionTest::TearDown();
    }
    // One service pass. Session events only leave flags behind; the tests raise them first and
    // call this to see them acted on.
    void Tick() { m_app->m_cMessageQueue.UpdateSession(); }

    CVtxScreenLoad m_load;
    CVtxScreenMultiPlayer m_multi;
    CVtxScreenStart m_start;
};

TEST_F(SessionServiceTest, WithoutFlagsOnlyTheSecondSessionFlagIsCopied)
{
    // There is no session here, so the raised flag is copied but switches no screen. The copy
    // follows the setting in both directions, 0 to 1 and back.
    Game().m_multiplayerSettings.optionB = 1;
    Tick();
    EXPECT_EQ(m_app->m_cMessageQueue.m_bLastPartySetupFlag, 1);
    Game().m_multiplayerSettings.optionB = 0;
    Tick();
    EXPECT_EQ(m_app->m_cMessageQueue.m_bLastPartySetupFlag, 0);
    EXPECT_EQ(m_app->GetCurrentScreen(), nullptr);
}

TEST_F(SessionServiceTest, AJoinOnTheLoadScreenSendsTheSettingsButKeepsTheScreen)
{
    HostWith({});
    m_app->m_pCurrentScreen.store(&m_load);
    // The peer is added as not yet present. Joining raises the pending flag, and the next tick
    // clears it and sends the settings.
    AddPeer("Cy", false);
    EXPECT_EQ(Game().m_startPendingFlag.load(), 1);
    Tick();
    EXPECT_EQ(Game().m_startPendingFlag.load(), 0);
    EXPECT_EQ(m_app->GetCurrentScreen(), &m_load);
    // Entry mode 0 shows that the multiplayer screen was not entered behind the load screen.
    EXPECT_EQ(m_multi.m_entryMode, 0);
    // The settings go to players not yet present too.
    EXPECT_EQ(Sent("Cy", 'K', 'B').size(), 1u);
}

TEST_F(SessionServiceTest, ARaisedSetUpFlagSwitchesToTheMultiplayerScreenOnce)
{
    HostWith({"Cy"});
    // Adding Cy counts as a join. Its flag is cleared and any settings already sent are taken out,
    // so that what the tick does comes from optionB alone.
    Game().m_startPendingFlag.store(0);
    Sent("Cy", 'K', 'B');
    Game().m_multiplayerSettings.optionB = 1;
    Tick();
    EXPECT_EQ(m_app->GetCurrentScreen(), &m_multi);
    EXPECT_EQ(m_multi.m_entryMode, 1);
    EXPECT_EQ(Game().areaPointer, 4);
    EXPECT_EQ(m_app->m_cMessageQueue.m_bLastPartySetupFlag, 1);
    // No player joined: no settings go out.
    EXPECT_TRUE(Sent("Cy", 'K', 'B').empty());
    // The setting is still 1 but now equals the copy kept by the queue, so this tick finds no
    // newly raised flag.
    Tick();
    EXPECT_EQ(m_app->GetCurrentScreen(), &m_multi);
}

TEST_F(SessionServiceTest, ALeaveRequestIsActedOnAtTheNextTick)
{
    HostWith({"Cy"});
    m_app->OnSessionLeft();
    // OnSessionLeft only records the request. The session stays active until the tick leaves it
    // and resets the flag.
    EXPECT_TRUE(Net().IsSessionActive());
    Tick();
    EXPECT_FALSE(Net().IsSessionActive());
    EXPECT_EQ(Layer().m_bSessionLeft.load(), 0);
}

TEST_F(SessionServiceTest, AClosedSessionWithoutAGameIsOnlyLeft)
{
    JoinHostedBy("Ho");
    m_app->OnSessionClosing();
    Tick();
    EXPECT_FALSE(Net().IsSessionActive());
    // No game is in progress, so the player is neither moved to the start screen nor shown a
    // panel. The next test sets m_gameInProgress and gets both.
    EXPECT_EQ(m_app->GetCurrentScreen(), nullptr);
    EXPECT_EQ(NewestStartPanel(), -1);
    EXPECT_EQ(Layer().m_bSessionClosing.load(), 0);
}

TEST_F(SessionServiceTest, AClosedSessionWithAGameReturnsToTheStartScreenAndEndsTheGame)
{
    JoinHostedBy("Ho");
    Game().m_gameInProgress.store(1);
    // Menu mode and version mismatch get nonzero values so that their reset to 0 can be seen.
    m_start.m_menuMode = 2;
    Layer().m_bVersionMismatch = 1;
    m_app->OnSessionClosing();
    Tick();
    EXPECT_EQ(m_app->GetCurrentScreen(), &m_start);
    EXPECT_EQ(m_start.m_menuMode, 0);
    EXPECT_EQ(NewestStartPanel(), 4);
    // One panel, number 4, is opened for the whole event.
    EXPECT_EQ(m_start.m_openPanels.GetCount(), 1);
    EXPECT_EQ(Layer().m_bVersionMismatch, 0);
    EXPECT_EQ(Game().m_gameInProgress.load(), 0);
    EXPECT_FALSE(Net().IsSessionActive());
}

} // namespace
