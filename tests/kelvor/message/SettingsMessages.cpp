// The multiplayer settings messages ("K"): requests, rights and sizes.

#include "LayerSessionRig.h"

#include "menuscreens/VtxScreenLoad.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "menuscreens/VtxScreenStart.h"

#include <gtest/gtest.h>

namespace {

using namespace layertest;

using Half = BOOL (CGameMessageLayer::*)(int32_t, const BYTE*, DWORD);

// Calls the receiving halves of the "K" messages directly, with the sender's slot given by the
// test. This lets a test pose as any player and check the BOOL that says whether the message was
// accepted.
class SettingsMessagesTest : public LayerSessionTest {
protected:
    CMultiplayerSettings& Settings() { return Game().m_multiplayerSettings; }
    BOOL Receive(Half half, int slot, char subtype, const std::string& payload)
    {
        // A frame is the three-byte head, 0xFF, 'K' and the subtype, followed by the payload. The
        // size passed on covers both.
        const std::string frame = Head('K', subtype) + payload;
        auto message = Copy(frame);
        return (Layer().*half)(slot, message.get(), static_cast<DWORD>(frame.size()));
    }
    void GrantSettingsRight(const std::string& peer)
    {
        // LEADER is the permission that the host looks up in the sender's slot before it lets a
        // client change settings. HostWith does not grant it.
        Settings().playerPermissions[SlotOf(peer)].SetPermission(CGamePermission::LEADER, 1);
    }
    // Nine bytes: player id, permission index and the new value. Id 0 addresses the default
    // permissions instead of a player.
    static std::string Permission(uint32_t id, uint32_t index, uint8_t value)
    {
        fixtures::PayloadBuilder b;
        b.U32(id).U32(index).U8(value);
        return b.Bytes();
    }
};

TEST_F(SettingsMessagesTest, OutsideASessionNothingIsSentOrApplied)
{
    // No session has been hosted or joined, so there is nobody to send to and the calls must fail.
    EXPECT_FALSE(Layer().RequestMultiplayerSettings(1));
    EXPECT_FALSE(Layer().SendRestrictStoresRequest(0));
    EXPECT_FALSE(Layer().SendSessionFlagB(1));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnRestrictStoresRequest, 0, 'N', "\x00"));
    EXPECT_EQ(Settings().restrictStores, 1);
}

TEST_F(SettingsMessagesTest, ARestrictStoresRequestNeedsTheSettingsRight)
{
    HostWith({"Cy", "Di"});
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnRestrictStoresRequest, SlotOf("Cy"), 'N', std::string(1, '\0')));
    // restrictStores starts at 1, so the requested 0 would be visible if it had been applied.
    EXPECT_EQ(Settings().restrictStores, 1);
    EXPECT_TRUE(Sent("Cy", 'K', 'B').empty());

    GrantSettingsRight("Cy");
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnRestrictStoresRequest, SlotOf("Cy"), 'N', std::string(1, '\0')));
    EXPECT_EQ(Settings().restrictStores, 0);
    // An accepted change sends the new settings to every client, the one that asked included. The
    // refused request above sent nothing.
    EXPECT_FALSE(Sent("Cy", 'K', 'B').empty());
    EXPECT_FALSE(Sent("Di", 'K', 'B').empty());
}

TEST_F(SettingsMessagesTest, PermissionRequestsChangeTheDefaultsOrTheHostsOwnSet)
{
    HostWith({"Cy"});
    GrantSettingsRight("Cy");
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnPermissionRequest, SlotOf("Cy"), 'C', Permission(0, 3, 1)));
    EXPECT_EQ(Settings().defaultPermissions.GetPermission(3), 1);
    // Set to 1 first, so that the requested 0 is a real change. The local player id is the host's
    // own, which selects Game().m_permissions and not the defaults.
    Game().m_permissions.SetPermission(4, 1);
    EXPECT_TRUE(
        Receive(&CGameMessageLayer::OnPermissionRequest, SlotOf("Cy"), 'C', Permission(Net().GetLocalPlayerId(), 4, 0)));
    EXPECT_EQ(Game().m_permissions.GetPermission(4), 0);
    // An index outside the eight permissions is refused.
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnPermissionRequest, SlotOf("Cy"), 'C', Permission(0, 8, 1)));
}

TEST_F(SettingsMessagesTest, AFixedSizeMessageOneByteShortOrLongIsRefused)
{
    HostWith({"Cy"});
    // With the right granted, a refusal below can't come from missing permission and must come
    // from the size.
    GrantSettingsRight("Cy");
    struct Case {
        Half half;
        char subtype;
        std::string payload;
    };
    // Each payload has the exact length its handler accepts: 9, 5, 10, 1, 1 and 1 bytes. A changed
    // message layout needs its entry changed here as well.
    const Case cases[] = {
        {&CGameMessageLayer::OnPermissionRequest, 'C', Permission(0, 3, 1)},
        {&CGameMessageLayer::OnPlayerReadyRequest, 'D', std::string(5, '\0')},
        {&CGameMessageLayer::OnCharacterControllerRequest, 'F', std::string(10, '\0')},
        {&CGameMessageLayer::OnImportCharactersRequest, 'G', std::string(1, '\x03')},
        {&CGameMessageLayer::OnSessionFlagARequest, 'H', std::string(1, '\0')},
        {&CGameMessageLayer::OnRestrictStoresRequest, 'N', std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype);
        // For the one-byte payloads this leaves an empty string, so the frame is just the head.
        const std::string shorter = c.payload.substr(0, c.payload.size() - 1);
        EXPECT_FALSE(Receive(c.half, SlotOf("Cy"), c.subtype, shorter));
        EXPECT_FALSE(Receive(c.half, SlotOf("Cy"), c.subtype, c.payload + "x"));
        // The exact size goes last and must pass, which proves that the two refusals were about
        // length and not about the content.
        EXPECT_TRUE(Receive(c.half, SlotOf("Cy"), c.subtype, c.payload));
    }
}

TEST_F(SettingsMessagesTest, AClientsRequestGoesToTheHost)
{
    JoinHostedBy("Ho", {"Cy"});
    EXPECT_TRUE(Layer().SendRestrictStoresRequest(0));
    EXPECT_TRUE(Layer().SendCharacterStatusRequest(2, 9));
    EXPECT_FALSE(Layer().SendSessionFlagB(1));   // host only
    EXPECT_EQ(Sent("Ho", 'K', 'N'), (std::vector<Bytes>{Bytes{0xFF, 'K', 'N', 0}}));
    // The arguments 2 and 9 travel as the three bytes 2, 0, 9 after the head.
    EXPECT_EQ(Sent("Ho", 'K', 'I'), (std::vector<Bytes>{Bytes{0xFF, 'K', 'I', 2, 0, 9}}));
    EXPECT_TRUE(Sent("Cy", 'K', 'N').empty());
}

TEST_F(SettingsMessagesTest, AClientWaitsForTheSettingsItAskedFor)
{
    JoinHostedBy("Ho");
    CMultiplayerSettings hostSettings;
    // Differs from the client's starting value of 1, so a 0 at the end can only have come from the
    // answer.
    hostSettings.restrictStores = 0;
    uint8_t* record = nullptr;
    uint32_t size = 0;
    hostSettings.Marshal(&record, &size);
    // Marshal allocates the buffer and leaves it to the caller, so the bytes are copied before
    // delete[] frees it.
    const Bytes bytes(record, record + size);
    delete[] record;
    // The answer has to be set up before the request, because the request waits for it inside the
    // call. The lambda refers to bytes, which must therefore outlive the request.
    Answer("Ho", 'K', 'A', 'K', 'B', [&](const Bytes&) { return bytes; });
    EXPECT_TRUE(Layer().RequestMultiplayerSettings(1));
    EXPECT_EQ(Settings().restrictStores, 0);
}

// Adds the screens that the session flag message deals with. The load screen must be registered so
// that the handler can recognize it as the current one.
class SessionFlagTest : public SettingsMessagesTest {
protected:
    void SetUp() override
    {
        SettingsMessagesTest::SetUp();
        m_app->m_pScreenLoad = &m_load;
        m_app->m_pScreenMultiPlayer = &m_multi;
        m_multi.m_videoMode = nullptr;
    }
    void TearDown() override
    {
        // The application must not keep pointers to screens that are destroyed together with this
        // fixture.
        m_app->m_pCurrentScreen.store(nullptr);
        m_app->m_pScreenLoad = nullptr;
        m_app->m_pScreenMultiPlayer = nullptr;
        SettingsMessagesTest::TearDown();
    }
    CVtxScreenLoad m_load;
    CVtxScreenMultiPlayer m_multi;
    CVtxScreenStart m_world;   // stands for any other screen
};

TEST_F(SessionFlagTest, TheSetUpFlagMovesAClientToTheMultiplayerScreenUnlessItLoads)
{
    JoinHostedBy("Ho", {"Cy"});
    m_app->m_pCurrentScreen.store(&m_load);
    // On the load screen the setting is still taken over; only the switch of screens is left out.
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnSessionFlagB, SlotOf("Ho"), 'J', std::string(1, '\x01')));
    EXPECT_EQ(Settings().optionB, 1);
    EXPECT_EQ(m_app->GetCurrentScreen(), &m_load);

    m_app->m_pCurrentScreen.store(&m_world);
    // Cy is in the session but is not the host, so the same message is refused and the screen
    // stays.
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnSessionFlagB, SlotOf("Cy"), 'J', std::string(1, '\x01')));
    EXPECT_EQ(m_app->GetCurrentScreen(), &m_world);
    // optionB is already 1 from the first message, yet the host's message still switches the
    // screen. The handler acts on each accepted message and does not wait for a change of value.
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnSessionFlagB, SlotOf("Ho"), 'J', std::string(1, '\x01')));
    EXPECT_EQ(m_app->GetCurrentScreen(), &m_multi);
    EXPECT_EQ(m_multi.m_entryMode, 1);
}

TEST_F(SettingsMessagesTest, TheHostsMemoryOptionsOnlyGoDown)
{
    HostWith({"Cy"});
    Game().m_options.m_memoryLevel = 2;
    Game().m_options.m_memoryAccess = 2;
    fixtures::PayloadBuilder higher;
    // Level 3 and access 5 both exceed the host's 2 and 2. The message is accepted, but neither
    // option rises.
    higher.U32(3).U32(5);
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnMemoryLevel, SlotOf("Cy"), 'M', higher.Bytes()));
    EXPECT_EQ(Game().m_options.m_memoryLevel, 2);
    EXPECT_EQ(Game().m_options.m_memoryAccess, 2);
    // Called for its effect: messages taken out here are not counted by the checks that follow.
    Sent("Cy", 'K', 'B');   // what the join sent
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnMemoryLevel, SlotOf("Cy"), 'M', higher.Bytes()));
    EXPECT_TRUE(Sent("Cy", 'K', 'B').empty());
    fixtures::PayloadBuilder lower;
    // Level 1 is below the host's 2 while access 2 equals it. One lowered option is enough for the
    // settings to be sent again, once.
    lower.U32(1).U32(2);
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnMemoryLevel, SlotOf("Cy"), 'M', lower.Bytes()));
    EXPECT_EQ(Game().m_options.m_memoryLevel, 1);
    EXPECT_EQ(Sent("Cy", 'K', 'B').size(), 1u);
}

} // namespace

// The ready list has one entry per player: an id that is no player of the
// session would fill it and end the host, so it is refused.
TEST_F(SettingsMessagesTest, OnlyAPlayerOfTheSessionCanBeMadeReady)
{
    HostWith({"Cy"});
    auto Ready = [](uint32_t id, uint8_t value) {
        fixtures::PayloadBuilder b;
        b.U32(id).U8(value);
        return b.Bytes();
    };
    // Tries one more id than there are slots, each of them different, so that accepted strangers
    // would overrun the list.
    for (uint32_t stranger = 900001; stranger < 900001 + CMultiplayerSettings::SLOT_COUNT + 1; ++stranger)
        EXPECT_FALSE(Receive(&CGameMessageLayer::OnPlayerReadyRequest, SlotOf("Cy"), 'D', Ready(stranger, 1)));
    // Cy was not given the settings right, so a player can be made ready at his own request
    // without it.
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnPlayerReadyRequest, SlotOf("Cy"), 'D', Ready(Id("Cy"), 1)));
    EXPECT_TRUE(Settings().GetPlayerReady(SlotOf("Cy")));
}

// The import setting knows 1, 3 and 7; any other value from a peer is refused.
TEST_F(SettingsMessagesTest, AnImportRequestOutsideTheThreeValuesIsRefused)
{
    HostWith({"Cy"});
    GrantSettingsRight("Cy");
    // Includes 0, the largest byte value, and neighbours of the valid numbers. The setting starts
    // at 7 and must still be 7 after all five.
    for (uint8_t value : {0, 2, 4, 8, 255})
        EXPECT_FALSE(Receive(&CGameMessageLayer::OnImportCharactersRequest, SlotOf("Cy"), 'E',
                             std::string(1, static_cast<char>(value))))
            << int(value);
    EXPECT_EQ(Settings().importCharacters, 7);
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnImportCharactersRequest, SlotOf("Cy"), 'E', std::string(1, '\3')));
    EXPECT_EQ(Settings().importCharacters, 3);
}
