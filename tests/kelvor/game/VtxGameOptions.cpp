// The game options, the [Multiplayer] settings and the key map.
#include "game/CVtxGame.h"

#include "fixtures/IniWriter.h"
#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks how CVtxGame moves its options, multiplayer settings and key map between ini files and
// memory. A test writes a small file into the override folder, calls a read method and compares
// the fields, or calls a write method and reads the file back. The game is published through the
// application object, which also holds the client timeout after a read. Key bindings live in
// Keymap.ini, the other settings in the application's ini file.
class VtxGameOptions : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
    }
    void TearDown() override
    {
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }
    void WriteSettings(const fixtures::IniWriter& cIni)
    {
        ASSERT_TRUE(cIni.WriteTo(m_dir / static_cast<LPCSTR>(IniName())));
    }
    CString IniName()
    {
        CString sName = m_app->GetIniFileName();
        // A leading ".\" is dropped to join the name to m_dir. ReadSetting keeps it, because the
        // Windows profile calls look up a bare file name in the Windows directory.
        sName.Replace(".\\", "");
        return sName;
    }
    std::string ReadSetting(const char* szSection, const char* szKey)
    {
        char szValue[64] = {};
        GetPrivateProfileStringA(szSection, szKey, "<none>", szValue, sizeof(szValue), m_app->GetIniFileName());
        return szValue;
    }
    std::unique_ptr<CVtxGame> m_game;
};

} // namespace

TEST_F(VtxGameOptions, ValuesOutsideTheirRangeReadAsTheirDefaultsOrBounds)
{
    struct Case {
        int32_t scroll, difficulty, bored;
        int32_t readScroll, readDifficulty, modifier, readBored;
    };
    // Three written values, then the four expected ones. A scroll speed of 0 falls back to 6 while
    // 99 is cut to 50; a difficulty of 0 falls back to 3, and levels 1, 3 and 5 give a damage
    // modifier of -50, 0 and 100.
    const Case cases[] = {{0, 0, 0, 6, 3, 0, 3000}, {99, 5, 7, 50, 5, 100, 7}, {20, 1, 1, 20, 1, -50, 1}};
    for (const Case& c : cases) {
        WriteSettings(fixtures::IniWriter()
                          .Section("Game Options")
                          .Set("Mouse Scroll Speed", c.scroll)
                          .Set("Difficulty Level", c.difficulty)
                          .Set("Bored Timeout", c.bored));
        m_game->ReadGameOptions();
        const CGameOptions& o = m_game->m_options;
        EXPECT_EQ(o.m_mouseScrollSpeed, c.readScroll) << c.scroll;
        EXPECT_EQ(o.m_difficultyLevel, c.readDifficulty);
        EXPECT_EQ(o.difficultyDamagePercent, c.modifier);
        EXPECT_EQ(o.m_difficultyModifierCopy, c.modifier);
        EXPECT_EQ(o.m_boredTimeout, c.readBored);
    }
}

// The memory level counts only with memory access: without it the level is
// 0 whatever the file says.
TEST_F(VtxGameOptions, MemoryLevelIsReadOnlyWithMemoryAccess)
{
    struct Case {
        const char* access; // nullptr: no key
        const char* level;
        int32_t read;
    };
    // A missing access key counts like "0". With access granted, a missing level reads as 1, yet a
    // written 0 stays 0.
    const Case cases[] = {{nullptr, nullptr, 0}, {nullptr, "1", 0}, {"0", "1", 0}, {"0", "3", 0},
                          {"1", nullptr, 1},     {"1", "0", 0},     {"1", "3", 3}};
    for (const Case& c : cases) {
        fixtures::IniWriter cIni;
        cIni.Section("Game Options");
        if (c.access != nullptr)
            cIni.Set("Memory Access", c.access);
        if (c.level != nullptr)
            cIni.Set("Memory Level", c.level);
        WriteSettings(cIni);
        m_game->ReadGameOptions();
        EXPECT_EQ(m_game->m_options.m_memoryLevel, c.read)
            << (c.access ? c.access : "-") << " " << (c.level ? c.level : "-");
    }
}

TEST_F(VtxGameOptions, WritingNeverWritesTheReadOnlyKeys)
{
    // Only Subtitles is in the file at the start, so a read-only key found after the write could
    // come only from WriteGameOptions.
    WriteSettings(fixtures::IniWriter().Section("Game Options").Set("Subtitles", 1));
    m_game->m_options.m_footsteps = 0;
    m_game->WriteGameOptions();
    EXPECT_EQ(ReadSetting("Game Options", "Footsteps"), "0");
    EXPECT_EQ(ReadSetting("Game Options", "Health Bar Settings"), "0");
    for (const char* szKey : {"Cheats", "Memory Access", "Infravision", "Weather", "Tutorial State", "Memory Level"})
        EXPECT_EQ(ReadSetting("Game Options", szKey), "<none>") << szKey;
}

TEST_F(VtxGameOptions, TheKeyMapTakesTheFirstCharacterAndGivesARepeatedKeyToTheEarlierRow)
{
    // No file: the defaults of rows 0..24 and nothing else.
    m_game->ReadKeyMap();
    EXPECT_EQ(m_game->m_keyMap[0], '1');
    // The table holds Windows virtual-key codes, which equal the character for digits and capital
    // letters but not for punctuation.
    EXPECT_EQ(m_game->m_keyMap[10], 189);   // "-"
    EXPECT_EQ(m_game->m_keyMap[20], 'Q');
    for (int i = 25; i < CVtxGame::kKeyMapSize; ++i)
        EXPECT_EQ(m_game->m_keyMap[i], 0) << i;

    ASSERT_TRUE(fixtures::IniWriter()
                    .Section("Keymap")
                    .Set("Inventory", "i")
                    .Set("Journal", "I")
                    .Set("Thieving", ";")
                    .Set("Stop", "!")
                    .WriteTo(m_dir / "Keymap.ini"));
    m_game->ReadKeyMap();
    // Row 12 is Inventory: "i" is stored as 73, the capital 'I'. Journal, row 13, asks for the
    // same key and ends with 0.
    EXPECT_EQ(m_game->m_keyMap[12], 73);
    EXPECT_EQ(m_game->m_keyMap[13], 0);
    EXPECT_EQ(m_game->m_keyMap[25], 186);
    EXPECT_EQ(m_game->m_keyMap[34], 0);   // "!" has no key

    m_game->SetKey(148, 'Z');   // outside the table: nothing
    m_game->SetKey(25, 'K');
    EXPECT_EQ(m_game->m_keyMap[25], 'K');
    char szValue[8] = {};
    GetPrivateProfileStringA("Keymap", "Thieving", "", szValue, sizeof(szValue), ".\\Keymap.ini");
    // SetKey saves the new key at once; no separate write call stands between it and this read.
    EXPECT_STREQ(szValue, "K");
    EXPECT_EQ(m_game->GetDefaultKey(11), 187);   // "="
    // Row 30 lies in the table but past the 25 rows with defaults, so it answers 0 instead of
    // ending the process as row 148 does.
    EXPECT_EQ(m_game->GetDefaultKey(30), 0);
    EXPECT_EQ(m_game->KeyToChar(222), '\'');
    EXPECT_EQ(m_game->KeyToChar(1), -1);
}

TEST_F(VtxGameOptions, GetDefaultKeyOutsideTheTableIsFatal)
{
    EXPECT_EXIT(m_game->GetDefaultKey(148), ::testing::ExitedWithCode(3), "");
}

TEST_F(VtxGameOptions, TheClientTimeoutAcceptsOnly31To9999Seconds)
{
    struct Case {
        const char* value;
        uint32_t timeout;
    };
    // Both limits are tried from either side. A value outside them becomes 150, not the nearest
    // limit: 10000 reads as 150, not as 9999.
    for (const Case& c : {Case{"30", 150}, Case{"31", 31}, Case{"9999", 9999}, Case{"10000", 150}, Case{nullptr, 150}}) {
        fixtures::IniWriter cIni;
        cIni.Section("Multiplayer");
        if (c.value != nullptr)
            cIni.Set("Client Timeout", c.value);
        WriteSettings(cIni);
        m_game->ReadGameOptions();
        EXPECT_EQ(m_app->GetMessageLayer()->m_clientTimeout, c.timeout) << (c.value ? c.value : "missing");
    }
}

TEST_F(VtxGameOptions, TheHostReadsDefaultPermissionsOfExactlyEightCharacters)
{
    m_app->m_network.m_sessionActive = TRUE;
    m_app->m_network.m_isHost = TRUE;
    CMultiplayerSettings& cSettings = m_game->m_multiplayerSettings;
    // Starting from all zeros, a seven-character string of ones that was taken over even in part
    // would show up in the loop below.
    cSettings.defaultPermissions.SetAllPermissions(0);
    WriteSettings(fixtures::IniWriter().Section("Multiplayer").Set("Default Permissions", "1111111"));
    m_game->ReadMultiplayerOptions();
    for (int32_t n = 0; n < CGamePermission::PERMISSION_COUNT; ++n)
        EXPECT_EQ(cSettings.GetPermission(-1, n), 0) << n;

    WriteSettings(fixtures::IniWriter()
                      .Section("Multiplayer")
                      .Set("Default Permissions", "10000001")
                      .Set("Restrict Stores", 0)
                      .Set("Import Character", 3));
    m_game->ReadMultiplayerOptions();
    // Character n of the string sets permission n, so "10000001" grants 0 and 7 alone.
    for (int32_t n = 0; n < CGamePermission::PERMISSION_COUNT; ++n)
        EXPECT_EQ(cSettings.GetPermission(-1, n), n == 0 || n == 7 ? 1 : 0) << n;
    EXPECT_EQ(cSettings.restrictStores, 0);
    EXPECT_EQ(cSettings.importCharacters, 3);

    m_game->WriteMultiplayerOptions();
    EXPECT_EQ(ReadSetting("Multiplayer", "Default Permissions"), "10000001");
    m_app->m_network.m_sessionActive = FALSE;
    m_app->m_network.m_isHost = FALSE;
}
