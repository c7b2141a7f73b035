// The connection screen itself: the entry with its wait popup and the
// providers listed in the second drawn frame, the popup stack, the message
// popups and their buttons, the keys (Esc and Enter before any entry, the
// other keys to an entry holding the keyboard), a waiting network step that
// stops input, per-tick work and drawing until its display switch is made,
// and leaving the screen with popups open.
#include "ConnectionRig.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using connectionrig::ConnectionRigTest;
using Screen = CVtxScreenConnection;

class ConnectionScreenTest : public ConnectionRigTest {};

// ---- Entry -------------------------------------------------------------------------------

TEST_F(ConnectionScreenTest, EntryShowsTheWaitPopupForTwoFramesThenRestoresTheLastProtocol)
{
    SetIni("Last Protocol Used", "2");
    ASSERT_NO_FATAL_FAILURE(Show(/*bEntry=*/true));

    // The wait popup is up, the pointer hidden, nothing listed yet.
    EXPECT_EQ(Stack(), std::vector<uint32_t>{Screen::WaitPanel});
    EXPECT_EQ(m_screen->m_messageReason, Screen::ReasonStartup);
    EXPECT_FALSE(m_mode.m_pointerEnabled.load());
    EXPECT_FALSE(Enabled(0, fixtures::kConnCreateButton));
    EXPECT_EQ(m_screen->m_releasePending.load(), 1);

    // A second activation of the same entry opens nothing more.
    m_screen->OnActivate();
    EXPECT_EQ(Stack(), std::vector<uint32_t>{Screen::WaitPanel});

    // First frame: the old connection object goes; the listing waits.
    m_screen->Render();
    EXPECT_EQ(m_screen->m_releasePending.load(), 0);
    EXPECT_EQ(m_screen->m_startupCountdown, 1);
    EXPECT_FALSE(Net().providersListed);

    // Second frame: the providers are listed, on the drawing thread.
    m_screen->Render();
    EXPECT_EQ(m_screen->m_startupCountdown, 0);
    EXPECT_TRUE(Net().providersListed);
    EXPECT_FALSE(Net().providerSelected);
    EXPECT_EQ(Top(), Screen::WaitPanel);

    // The next tick closes the popup, shows the pointer and chooses TCP/IP.
    m_screen->UpdateAsync();
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(m_screen->m_startupCountdown, -1);
    EXPECT_TRUE(m_mode.m_pointerEnabled.load());
    EXPECT_EQ(SelectedKind(), CNetwork::PROVIDER_TCPIP);
    EXPECT_EQ(m_screen->m_protocol, Screen::ProtocolTcpIp);
    EXPECT_TRUE(Enabled(0, fixtures::kConnCreateButton));
    EXPECT_TRUE(Enabled(0, fixtures::kConnJoinButton));

    // Later frames list nothing again.
    const int32_t before = Net().selectedProvider;
    m_screen->Render();
    m_screen->UpdateAsync();
    EXPECT_EQ(Net().selectedProvider, before);
}

TEST_F(ConnectionScreenTest, EntryStoresTheApplicationIdentifierAndALobbyCheckHoldsInputBack)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_EQ(std::memcmp(&Net().applicationGuid, &CKelvorDravek::kApplicationGuid, sizeof(GUID)), 0);
    EXPECT_EQ(Net().lobbyCheckEnabled, 1);

    m_app->m_bStartFlag = 1;
    m_screen->PrepareEntry(0);
    EXPECT_EQ(m_screen->m_inputEnabled, 0);
    m_app->m_bStartFlag = 0;
    m_screen->PrepareEntry(0);
    EXPECT_EQ(m_screen->m_inputEnabled, 1);
    EXPECT_EQ(m_screen->m_protocol, Screen::ProtocolNone);

    // Entered with a lobby-made session: no countdown, the resume waits for
    // the next tick.
    m_screen->m_startupCountdown = -1;
    m_screen->PrepareEntry(1);
    EXPECT_EQ(m_screen->m_lobbyResume, 1);
    EXPECT_EQ(m_screen->m_startupCountdown, -1);
}

// ---- The popup stack ---------------------------------------------------------------------

TEST_F(ConnectionScreenTest, OnlyTheTopPopupIsActiveAndClosingTheLastReactivatesTheMainPanel)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    ListProviders();
    Click(0, fixtures::kConnProtocolButton);
    ASSERT_EQ(Stack(), std::vector<uint32_t>{Screen::ProtocolPanel});
    EXPECT_FALSE(Panel(0)->m_bActive);
    EXPECT_TRUE(Panel(1)->m_bActive);
    EXPECT_EQ(Sounds().back(), "INT_03");

    // The serial protocol has a settings popup above the protocol popup.
    Click(1, fixtures::kConnProtocolToggle + 3);
    EXPECT_EQ(m_screen->m_protocol, Screen::ProtocolSerial);
    Click(1, fixtures::kConnSettingsButton);
    ASSERT_EQ(Stack(), (std::vector<uint32_t>{Screen::ProtocolPanel, Screen::SerialPanel}));
    EXPECT_FALSE(Panel(1)->m_bActive);
    EXPECT_TRUE(Panel(4)->m_bActive);

    Sounds().clear();
    Click(4, fixtures::ConnectionCancelButton(Screen::SerialPanel));
    ASSERT_EQ(Stack(), std::vector<uint32_t>{Screen::ProtocolPanel});
    EXPECT_TRUE(Panel(1)->m_bActive);
    EXPECT_FALSE(Panel(4)->m_bEnabled);

    Click(1, fixtures::ConnectionCancelButton(Screen::ProtocolPanel));
    EXPECT_TRUE(Stack().empty());
    EXPECT_TRUE(Panel(0)->m_bActive);
    EXPECT_EQ(Sounds().back(), "INT_04");
}

// ---- Message popups ----------------------------------------------------------------------

// Every notice has one button labelled Done that closes it.
TEST_F(ConnectionScreenTest, EachNoticeReasonClosesWithItsOnlyButton)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    const std::string done = fixtures::ConnectionTexts().at(Screen::kDoneText);
    for (int32_t reason : {Screen::ReasonWrongPassword, Screen::ReasonJoinFailed, Screen::ReasonPlayerFailed,
                           Screen::ReasonNoTcpIp, Screen::ReasonBadAddress}) {
        SCOPED_TRACE(reason);
        m_screen->m_messageStrref = 7;
        m_screen->ShowNotice(reason);
        ASSERT_EQ(Top(), Screen::NoticePanel);
        EXPECT_EQ(m_screen->m_messageReason, reason);
        EXPECT_EQ(m_screen->m_messageStrref, -1);
        EXPECT_EQ(m_screen->m_messageButtonCount, 1);
        EXPECT_EQ(Label(20, fixtures::kConnMessageButton), done);
        EXPECT_EQ(ListText(20, fixtures::kConnMessageText), "");
        // The button that is not there does nothing.
        m_screen->OnMessageButtonClick(1);
        EXPECT_EQ(Top(), Screen::NoticePanel);
        Click(20, fixtures::kConnMessageButton);
        EXPECT_EQ(Top(), -1);
    }
}

TEST_F(ConnectionScreenTest, TheJoinConfirmationCancelsWithItsSecondButtonAndGoesOnWithItsFirst)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    ListProviders();
    ChooseProvider(CNetwork::PROVIDER_IPX);
    m_screen->UpdateMainPanel();

    Click(0, fixtures::kConnJoinButton);
    ASSERT_EQ(Top(), Screen::ConfirmPanel);
    EXPECT_EQ(m_screen->m_messageReason, Screen::ReasonConfirmJoin);
    EXPECT_EQ(m_screen->m_messageButtonCount, 2);
    EXPECT_EQ(Label(22, fixtures::kConnMessageButton), "");
    EXPECT_EQ(Label(22, fixtures::kConnMessageButton + 1), fixtures::ConnectionTexts().at(Screen::kBackText));
    Click(22, fixtures::kConnMessageButton + 1);
    EXPECT_EQ(Top(), -1);

    // The first button closes the confirmation before the way to a session
    // starts.
    Click(0, fixtures::kConnJoinButton);
    Click(22, fixtures::kConnMessageButton);
    for (uint32_t id : Stack())
        EXPECT_NE(id, Screen::ConfirmPanel);
}

TEST_F(ConnectionScreenTest, TheWaitPopupHasNoButtonsAndIgnoresTheirIndexes)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    for (int32_t reason : {Screen::ReasonDialling, Screen::ReasonConnecting, Screen::ReasonStartup}) {
        SCOPED_TRACE(reason);
        {
            CSingleLock lock(&m_screen->m_manager.m_critSect, TRUE);
            m_screen->m_messageReason = reason;
            m_screen->OpenPopup(Screen::WaitPanel);
        }
        EXPECT_EQ(m_screen->m_messageButtonCount, 0);
        m_screen->OnMessageButtonClick(0);
        m_screen->OnMessageButtonClick(1);
        m_screen->OnDone();
        m_screen->OnCancel();
        EXPECT_EQ(Top(), Screen::WaitPanel);
        CSingleLock lock(&m_screen->m_manager.m_critSect, TRUE);
        m_screen->ClosePopup();
    }
}

TEST_F(ConnectionScreenTest, AMessageButtonIndexOtherThanZeroOrOneIsAnAssertion)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_EXIT(m_screen->OnMessageButtonClick(2), ::testing::ExitedWithCode(3), "");
}

// The wait for a drawn frame shows the popup and sleeps in 25 ms steps until
// the frame has been drawn.
TEST_F(ConnectionScreenTest, TheWaitForAFrameShowsTheWaitPopupAndSleepsUntilTheFrameIsDrawn)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    std::vector<DWORD> sleeps;
    testhooks::SetSleepHook([&](DWORD ms) {
        sleeps.push_back(ms);
        // The draw thread is still busy during the first step.
        if (sleeps.size() >= 2) {
            m_app->m_frameDue.store(0);
            m_app->m_inDraw.store(0);
        }
    });
    m_screen->ShowWaitAndWaitForFrame(Screen::ReasonConnecting);
    EXPECT_EQ(sleeps, (std::vector<DWORD>{25, 25}));
    EXPECT_EQ(Top(), Screen::WaitPanel);
    EXPECT_EQ(m_screen->m_messageReason, Screen::ReasonConnecting);
    EXPECT_FALSE(m_mode.m_pointerEnabled.load());
}

// ---- Keys --------------------------------------------------------------------------------

TEST_F(ConnectionScreenTest, EnterAndEscDoNothingWithoutAPopupOrOnTheWaitAndLobbyHostPopups)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    Press({VK_RETURN, VK_ESCAPE});
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(m_start->m_activations, 0);

    for (uint32_t panel : {Screen::WaitPanel, Screen::LobbyHostPanel}) {
        SCOPED_TRACE(panel);
        m_screen->m_messageReason = Screen::ReasonConnecting;
        Open(panel);
        Press({VK_RETURN, VK_ESCAPE, VK_RETURN});
        EXPECT_EQ(Stack(), std::vector<uint32_t>{panel});
        CSingleLock lock(&m_screen->m_manager.m_critSect, TRUE);
        m_screen->ClosePopup();
    }
}

// The address entry holds the keyboard on its popup: Enter and Esc are the
// screen's, every other key (Tab and Print Screen too) is the entry's.
TEST_F(ConnectionScreenTest, EscAndEnterReachTheScreenBeforeAnEntryAndOtherKeysGoToIt)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    Open(Screen::AddressPanel);
    auto* pEntry = Control<CUIControlTextEntry>(5, fixtures::kConnAddressEntry);
    ASSERT_NE(pEntry, nullptr);
    ASSERT_EQ(m_screen->m_manager.GetCaptureControl(), pEntry);

    Press({'1', VK_OEM_PERIOD, '2', VK_TAB, VK_SNAPSHOT});
    EXPECT_EQ(EntryText(5, fixtures::kConnAddressEntry), "1.2");
    EXPECT_FALSE(m_screen->m_manager.m_bForceTooltip);
    EXPECT_FALSE(m_mode.m_screenshotRequested);

    // "1.2" is no address: Enter is the popup's Done, which shows the notice.
    Press({VK_RETURN});
    EXPECT_EQ(Stack(), (std::vector<uint32_t>{Screen::AddressPanel, Screen::NoticePanel}));
    EXPECT_EQ(m_screen->m_messageReason, Screen::ReasonBadAddress);
    EXPECT_EQ(EntryText(5, fixtures::kConnAddressEntry), "1.2");
    Press({VK_RETURN});
    EXPECT_EQ(Top(), Screen::AddressPanel);

    // With the keyboard free, Tab and Print Screen are the screen's; Esc
    // closes the popup.
    Press({VK_ESCAPE});
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(m_screen->m_manager.GetCaptureControl(), nullptr);
    Press({VK_TAB, VK_SNAPSHOT});
    EXPECT_TRUE(m_screen->m_manager.m_bForceTooltip);
    EXPECT_TRUE(m_mode.m_screenshotRequested);
}

// ---- A waiting network step ----------------------------------------------------------------

TEST_F(ConnectionScreenTest, AWaitingStepStopsInputAndTickWorkAndItsFirstFrameOnlySwitchesTheDisplay)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    HostElsewhere("Far");
    ListProviders();
    ChooseProvider(CNetwork::PROVIDER_IPX);
    Open(Screen::SessionListPanel);
    m_screen->m_lastRefreshTick = GetTickCount();
    testhooks::AdvanceClock(6000);
    // A host step whose creation failed: its second phase ends at once.
    m_screen->m_startupCountdown = 2;
    m_screen->m_releasePending.store(1);
    m_screen->m_stepArmed.store(0);
    m_screen->m_exclusiveModeWanted.store(0);
    m_screen->m_stepPending.store(1);
    m_screen->m_stepKind.store(Screen::StepHostNew);
    m_screen->m_stepPhase.store(2);

    // Mouse and keys are ignored.
    Click(11, fixtures::ConnectionCancelButton(Screen::SessionListPanel));
    Press({VK_ESCAPE, VK_TAB});
    EXPECT_EQ(Stack(), std::vector<uint32_t>{Screen::SessionListPanel});
    EXPECT_FALSE(m_screen->m_manager.m_bForceTooltip);

    // Ticks before the switch end at once: the due refresh waits.
    m_screen->UpdateAsync();
    m_screen->UpdateAsync();
    EXPECT_EQ(m_screen->m_stepPending.load(), 1);
    EXPECT_EQ(m_screen->m_asyncEnumStarted, 0);
    EXPECT_EQ(ListText(11, fixtures::kConnSessionList), "");

    // The frame switches the display and arms the step, drawing nothing:
    // the release and the countdown wait.
    m_screen->Render();
    EXPECT_EQ(m_screen->m_stepArmed.load(), 1);
    EXPECT_EQ(m_screen->m_releasePending.load(), 1);
    EXPECT_EQ(m_screen->m_startupCountdown, 2);

    // The tick after it runs the step and ends; the next one refreshes.
    m_screen->UpdateAsync();
    EXPECT_EQ(m_screen->m_stepPending.load(), 0);
    EXPECT_EQ(ListText(11, fixtures::kConnSessionList), "");
    m_screen->UpdateAsync();
    EXPECT_EQ(ListText(11, fixtures::kConnSessionList), "Far");
    m_screen->Render();
    EXPECT_EQ(m_screen->m_releasePending.load(), 0);
    EXPECT_EQ(m_screen->m_startupCountdown, 1);
    // Input counts again.
    Press({VK_ESCAPE});
    EXPECT_EQ(Top(), -1);
}

// ---- Leaving -----------------------------------------------------------------------------

TEST_F(ConnectionScreenTest, LeavingClosesEveryPopupTheWaitPopupDirectlyAndThePasswordPopupAsItsCancel)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    ListProviders();
    Open(Screen::ProtocolPanel);
    Open(Screen::PasswordPanel);
    Open(Screen::WaitPanel);
    m_screen->m_sessionIndex = 3;
    m_screen->m_releasePending.store(0);

    m_screen->OnLeave();
    EXPECT_TRUE(Stack().empty());
    EXPECT_TRUE(Panel(0)->m_bActive);
    // The password popup's Cancel forgot the session and frees the
    // connection object at the next frame.
    EXPECT_EQ(m_screen->m_sessionIndex, -1);
    EXPECT_EQ(m_screen->m_releasePending.load(), 1);
}

// The player-name popup is open once the session was joined: leaving the
// screen then leaves the session.
TEST_F(ConnectionScreenTest, LeavingWithThePlayerNamePopupOpenLeavesTheSession)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    HostElsewhere("Far");
    ListProviders();
    ChooseProvider(CNetwork::PROVIDER_TCPIP);
    ASSERT_TRUE(Net().SelectServiceProvider(FALSE));
    ASSERT_TRUE(Net().EnumerateSessions(FALSE, FALSE));
    ASSERT_TRUE(Net().SelectSession(0));
    int error = -1;
    ASSERT_TRUE(Net().JoinSession(error));
    ASSERT_TRUE(Net().IsSessionActive());
    Open(Screen::PlayerNamePanel);
    m_screen->m_releasePending.store(0);

    m_start->m_videoMode = &m_mode;
    m_screen->SelectScreen(m_start);
    EXPECT_TRUE(Stack().empty());
    EXPECT_FALSE(Net().IsSessionActive());
    EXPECT_EQ(m_screen->m_releasePending.load(), 1);
}

} // namespace
