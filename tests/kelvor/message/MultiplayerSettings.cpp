// The multiplayer settings: the readers and the reset, the host's changes
// and the record it sends, and a client's take-over of that record.
#include "message/CMultiplayerSettings.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "gamescreens/VtxScreenStore.h"
#include "gamescreens/VtxScreenWorldMap.h"

#include "kelvor/OverrideFolderTest.h"
#include "kelvor/message/LocalSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kHostId = localsession::kHostPlayer;
constexpr uint32_t kGuestId = localsession::kGuestPlayer;

// A host (player 101 in slot 0) with a guest (202 in slot 1), or no session.
class MultiplayerSettingsTest : public OverrideFolderTest {
protected:
    void BeHostWithGuest() { localsession::Join(m_app->m_network, true); }
    void TearDown() override
    {
        localsession::End(m_app->m_network);
        m_app->m_pVtxGame = nullptr;
    }
    static std::vector<uint8_t> Record(CMultiplayerSettings& settings)
    {
        uint8_t* pData = nullptr;
        uint32_t nSize = 0;
        settings.Marshal(&pData, &nSize);
        std::vector<uint8_t> bytes(pData, pData + nSize);
        delete[] pData;
        return bytes;
    }
    // The record as the host sends it: behind the three head bytes.
    static std::vector<uint8_t> Message(CMultiplayerSettings& settings)
    {
        std::vector<uint8_t> message = {0xFF, 'K', 'B'};
        const std::vector<uint8_t> record = Record(settings);
        message.insert(message.end(), record.begin(), record.end());
        return message;
    }
    int32_t Broadcasts() { return m_app->GetMessageLayer()->m_nSettingsSends; }
};

} // namespace

TEST_F(MultiplayerSettingsTest, OutsideASessionEveryChangeIsIgnored)
{
    CMultiplayerSettings settings;
    EXPECT_EQ(settings.GetPermission(-1, 7), 1);
    EXPECT_EQ(settings.GetPermission(-1, 0), 0);
    EXPECT_EQ(settings.GetPermission(0, 4), 0);   // no visible player: the defaults
    EXPECT_EQ(settings.GetPermission(6, 7), 0);   // outside -1..5
    EXPECT_EQ(settings.GetPermission(-1, 8), 0);
    const std::vector<uint8_t> before = Record(settings);

    settings.SetPermission(-1, 0, 1, TRUE);
    settings.SetPlayerReady(5, TRUE, TRUE);
    settings.SetCharacterControlledByPlayer(0, 0, TRUE, TRUE);
    settings.SetCharacterReady(1, TRUE, TRUE);
    settings.SignalCharacterStatus(2, 10, TRUE, TRUE);
    settings.SetImportCharacters(3);
    settings.SetRestrictStores(0);
    settings.SetSessionFlagA(0, TRUE);
    settings.SetSessionFlagB(1);
    settings.SetSessionFlagC(0);
    settings.SetAreaName("AR0100", 5, 6);
    settings.ResetPlayerPermissions(1, TRUE);
    EXPECT_EQ(Record(settings), before);
    EXPECT_EQ(Broadcasts(), 0);
}

TEST_F(MultiplayerSettingsTest, GrantingTheLeaderRightGrantsAllAndBuyingAlsoGrantsDialogue)
{
    BeHostWithGuest();
    // The broadcast sends the game's own settings record: a game must exist.
    CVtxGame game;
    m_app->m_pVtxGame = &game;
    CMultiplayerSettings settings;
    struct Step {
        int32_t index;
        uint8_t value;
        std::vector<uint8_t> expected;   // the guest's eight rights afterwards
    };
    const Step steps[] = {
        {6, 1, {1, 1, 1, 1, 1, 1, 1, 1}},
        {6, 0, {1, 1, 1, 1, 1, 1, 0, 1}},   // revoking 6 revokes only 6
        {2, 0, {1, 1, 0, 1, 1, 1, 0, 1}},
        {0, 0, {0, 1, 0, 1, 1, 1, 0, 1}},
        {0, 1, {1, 1, 1, 1, 1, 1, 0, 1}},   // granting 0 grants 2 too
    };
    for (const Step& step : steps) {
        settings.SetPermission(1, step.index, step.value, FALSE);
        for (int32_t n = 0; n < CGamePermission::PERMISSION_COUNT; ++n)
            EXPECT_EQ(settings.GetPermission(1, n), step.expected[size_t(n)]) << step.index << " " << n;
    }
    EXPECT_EQ(Broadcasts(), 0);
    settings.SetPermission(1, 3, 0, TRUE);
    EXPECT_EQ(Broadcasts(), 1);

    // The host keeps every right in the table; its own set takes the value.
    game.m_permissions.SetAllPermissions(1);
    settings.SetPermission(0, 4, 0, FALSE);
    EXPECT_EQ(settings.GetPermission(0, 4), 1);
    EXPECT_EQ(game.m_permissions.GetPermission(4), 0);
}

TEST_F(MultiplayerSettingsTest, ReadyPlayersBroadcastOnlyWhatChanged)
{
    BeHostWithGuest();
    CVtxGame game;
    m_app->m_pVtxGame = &game;
    CMultiplayerSettings settings;
    settings.SetPlayerReady(kGuestId, TRUE, TRUE);
    EXPECT_TRUE(settings.GetPlayerReady(1));
    EXPECT_FALSE(settings.GetPlayerReady(0));
    EXPECT_FALSE(settings.GetPlayerReady(4));   // no player there
    EXPECT_EQ(Broadcasts(), 1);
    settings.SetPlayerReady(kGuestId, TRUE, TRUE);   // already ready
    settings.SetPlayerReady(999, FALSE, TRUE);       // never ready
    EXPECT_EQ(Broadcasts(), 1);
    settings.SetPlayerReady(kGuestId, FALSE, TRUE);
    EXPECT_FALSE(settings.GetPlayerReady(1));
    EXPECT_EQ(Broadcasts(), 2);
}

TEST_F(MultiplayerSettingsTest, TheHostHandsCharacterSlotsToVisiblePlayersOnly)
{
    BeHostWithGuest();
    CMultiplayerSettings settings;
    EXPECT_EQ(settings.GetCharacterControlledByPlayer(3), 0);   // the host's slot after the reset
    settings.SetCharacterControlledByPlayer(3, 1, FALSE, FALSE);
    EXPECT_EQ(settings.GetCharacterControlledByPlayer(3), 1);
    EXPECT_EQ(settings.characterController[3], kGuestId);
    settings.SetCharacterControlledByPlayer(3, 4, FALSE, FALSE);   // nobody in slot 4
    settings.SetCharacterControlledByPlayer(3, -1, FALSE, FALSE);
    EXPECT_EQ(settings.characterController[3], kGuestId);
    settings.characterStatus[2] = 2;   // a slot being changed is held
    settings.SetCharacterControlledByPlayer(2, 1, FALSE, FALSE);
    EXPECT_EQ(settings.characterController[2], kHostId);

    // Status signals: the host's own slot becomes present at once; the ready
    // flag is cleared by every signal.
    settings.characterReady[0] = 1;
    settings.SignalCharacterStatus(0, 11, FALSE, FALSE);
    EXPECT_EQ(settings.GetCharacterStatus(0), 1);
    EXPECT_EQ(settings.GetCharacterReady(0), 0);
    settings.SignalCharacterStatus(3, 10, FALSE, FALSE);   // the guest's: asked for, not yet present
    EXPECT_EQ(settings.GetCharacterStatus(3), 0);
    settings.SignalCharacterStatus(3, 10, TRUE, FALSE);
    EXPECT_EQ(settings.GetCharacterStatus(3), 1);
    settings.SignalCharacterStatus(0, 8, FALSE, FALSE);
    EXPECT_EQ(settings.GetCharacterStatus(0), 2);
    settings.SignalCharacterStatus(0, 9, FALSE, FALSE);
    EXPECT_EQ(settings.GetCharacterStatus(0), 0);
    settings.SignalCharacterStatus(3, 13, FALSE, FALSE);   // no such signal
    EXPECT_EQ(settings.GetCharacterStatus(3), 1);

    // A departing player's slots go back to the host.
    settings.SetPlayerReady(kGuestId, TRUE, FALSE);
    settings.RemovePlayer(kGuestId);
    EXPECT_EQ(settings.characterController[3], kHostId);
    EXPECT_EQ(settings.GetCharacterStatus(3), 0);   // present, but no creature in the game's slot
    EXPECT_FALSE(settings.GetPlayerReady(1));
}

TEST_F(MultiplayerSettingsTest, TheHostTakesOverTheConversationStoreAndTravelOfADepartedPlayer)
{
    BeHostWithGuest();
    auto store = std::make_unique<CVtxScreenStore>();
    auto worldMap = std::make_unique<CVtxScreenWorldMap>();
    m_app->m_pScreenStore = store.get();
    m_app->m_pScreenWorldMap = worldMap.get();
    CMultiplayerSettings settings;
    settings.dialogueOwner = kGuestId;
    settings.dialogueOwnerActive = 1;
    settings.dialogueOwnerExtra = 5;
    settings.storeOwner = kGuestId;
    settings.storeOwnerActive = 1;
    worldMap->m_travelPlayerId = kGuestId;

    // The store is only taken over while it shows; the travel likewise.
    m_app->m_pCurrentScreen.store(store.get());
    settings.RemovePlayer(kGuestId);
    EXPECT_EQ(settings.dialogueOwner, kHostId);
    EXPECT_EQ(settings.dialogueOwnerExtra, 0u);
    EXPECT_EQ(settings.storeOwner, kHostId);
    EXPECT_EQ(worldMap->m_mayChoose.load(), 0);
    EXPECT_EQ(worldMap->m_travelPlayerId, kGuestId);

    // Another player leaving does not touch the travel screen.
    m_app->m_pCurrentScreen.store(worldMap.get());
    settings.RemovePlayer(303);
    EXPECT_EQ(worldMap->m_mayChoose.load(), 0);
    settings.RemovePlayer(kGuestId);
    EXPECT_EQ(worldMap->m_mayChoose.load(), 1);
    EXPECT_EQ(worldMap->m_travelPlayerId, kHostId);

    m_app->m_pCurrentScreen.store(nullptr);
    m_app->m_pScreenStore = nullptr;
    m_app->m_pScreenWorldMap = nullptr;
}

TEST_F(MultiplayerSettingsTest, TheRecordIs199BytesAndCarriesTheClearingOnce)
{
    BeHostWithGuest();
    CMultiplayerSettings settings;
    settings.SetAreaName("AR0100ABCDEF", 300, -4);
    settings.SetPlayerReady(kGuestId, TRUE, FALSE);
    settings.charactersCleared = 1;
    std::vector<uint8_t> record = Record(settings);
    ASSERT_EQ(record.size(), 199u);
    EXPECT_EQ(record[0], 0);   // option B
    EXPECT_EQ(record[1], 1);   // option C
    EXPECT_EQ(record[30], kGuestId & 0xFF);              // slot 1's player id
    EXPECT_EQ(record[22], kGuestId & 0xFF);              // the first ready entry
    EXPECT_EQ(record[130], 1);
    EXPECT_EQ(record[167], 7);
    EXPECT_EQ(record[170], 300 & 0xFF);
    EXPECT_EQ(record[174], 0xFC);
    EXPECT_EQ(record[190], 8);
    EXPECT_EQ(std::string(record.begin() + 191, record.end()), "AR0100AB");
    record = Record(settings);
    EXPECT_EQ(record[130], 0);

    settings.SetAreaName("AR1", 0, 0);
    record = Record(settings);
    ASSERT_EQ(record.size(), 199u);
    EXPECT_EQ(record[190], 3);
    EXPECT_EQ(record[194], 0);
}

TEST_F(MultiplayerSettingsTest, AClientTakesTheHostsRecord)
{
    BeHostWithGuest();
    CMultiplayerSettings host;
    host.SetPermission(1, 6, 1, FALSE);   // the guest leads
    host.SetPermission(-1, 3, 1, FALSE);
    host.SetImportCharacters(3);
    host.SetCharacterControlledByPlayer(4, 1, FALSE, FALSE);
    host.SetAreaName("AR0200", 11, 12);
    const std::vector<uint8_t> message = Message(host);

    // The guest's machine sees only the host: the guest's record there is
    // unknown, so slot 1 keeps the defaults.
    m_app->m_network.playerVisible[1] = 0;
    m_app->m_network.m_isHost = FALSE;
    CMultiplayerSettings client;
    EXPECT_TRUE(client.Unmarshal(message.data(), static_cast<uint32_t>(message.size())));
    EXPECT_EQ(client.GetPermission(-1, 3), 1);
    for (int32_t n = 0; n < CGamePermission::PERMISSION_COUNT; ++n)
        EXPECT_EQ(client.playerPermissions[1].GetPermission(n), client.defaultPermissions.GetPermission(n)) << n;
    EXPECT_EQ(client.GetPermission(0, 0), 1);   // the host's record: all eight
    EXPECT_EQ(client.importCharacters, 3);
    EXPECT_EQ(client.characterController[4], kGuestId);
    EXPECT_EQ(client.areaX, 11);
    EXPECT_STREQ(static_cast<LPCSTR>(client.areaName), "AR0200");
}

// The record comes from another machine: one of another size, or whose
// area name is longer than a resource name, is refused, and nothing of it
// is taken.
TEST_F(MultiplayerSettingsTest, ABadRecordIsRefusedWhole)
{
    BeHostWithGuest();
    CMultiplayerSettings host;
    host.SetImportCharacters(3);
    host.SetAreaName("AR0200", 11, 12);
    const std::vector<uint8_t> good = Message(host);
    const size_t nLengthAt = 3 + 190;
    ASSERT_EQ(good[nLengthAt], 6);
    const struct Case {
        const char* what;
        std::vector<uint8_t> message;
    } cases[] = {
        {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"one byte more", [&] { auto m = good; m.push_back(0); return m; }()},
        {"area name length 9", [&] { auto m = good; m[nLengthAt] = 9; return m; }()},
        {"area name length 255", [&] { auto m = good; m[nLengthAt] = 255; return m; }()},
    };
    for (const Case& c : cases) {
        CMultiplayerSettings client;
        EXPECT_FALSE(client.Unmarshal(c.message.data(), static_cast<uint32_t>(c.message.size()))) << c.what;
        EXPECT_EQ(client.importCharacters, 7) << c.what;
        EXPECT_EQ(client.areaX, 0) << c.what;
        EXPECT_TRUE(client.areaName.IsEmpty()) << c.what;
    }
    EXPECT_FALSE(CMultiplayerSettings().Unmarshal(nullptr, static_cast<uint32_t>(good.size())));
    // The longest name a record carries is taken.
    auto eight = good;
    eight[nLengthAt] = 8;
    std::copy_n("AR0200XY", 8, eight.begin() + nLengthAt + 1);
    CMultiplayerSettings client;
    EXPECT_TRUE(client.Unmarshal(eight.data(), static_cast<uint32_t>(eight.size())));
    EXPECT_STREQ(static_cast<LPCSTR>(client.areaName), "AR0200XY");
}
