// The game state's options, the [Multiplayer] settings and the key map.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "message/CGameMessageLayer.h"

#include <cstring>

namespace {

const char kGameOptions[] = "Game Options";
const char kMultiplayer[] = "Multiplayer";
const char kKeymapFile[] = ".\\Keymap.ini";
const char kKeymapSection[] = "Keymap";

// The key map's command names, rows 0..48; rows 0..24 have a default key.
const char* const kNamedRows[] = {
    "Select Character 1", "Select Character 2", "Select Character 3", "Select Character 4",
    "Select Character 5", "Select Character 6", "Multiselect 1-2", "Multiselect 3-4", "Multiselect 5-6",
    "Multiselect 1-3", "Multiselect 4-6", "Multiselect All", "Inventory", "Journal", "Map", "Mage Spells",
    "Priest Spells", "Options", "Character Stats", "Center Character", "Quick Save", "Return To Game",
    "Location", "Attack", "Toggle Always Run", "Thieving", "Cast Spell", "Quick Weapon Slot1",
    "Quick Weapon Slot2", "Quick Weapon Slot3", "Quick Weapon Slot4", "Guard / Protect", "Dialog", "Stealth",
    "Trap Detection", "Stop", "Special Abilities", "Use Item", "Quick Item Slot1", "Quick Item Slot2",
    "Quick Item Slot3", "Quick Item Slot4", "Quick Item Slot5", "Toggle AI", "Formations", "Action Menu",
    "Action Menu - Previous", "Action Menu - Next", "Open Dialogue Window"};
// Counts 49 names. KeyName starts the ability rows at this number, so a name added to the table
// moves the ability rows up by one. It also shifts the pairing with kDefaultKeys, which goes by
// position: row 12, "Inventory", takes the character at index 12, 'I'.
constexpr int kNamedRowCount = sizeof(kNamedRows) / sizeof(kNamedRows[0]);
const char kDefaultKeys[] = "1234567890-=IJMWPOSCQGLAR";   // rows 0..24

// The ability rows: 6 special abilities, 75 mage and 18 priest spells, in the
// order of the game's lists. Their names are the game's content; here each
// takes its number in its list.
constexpr int kSpecialAbilityRows = 6;
// With the 49 named rows and the 6 special abilities before them, the mage spells take rows
// 55..129 and the priest spells the last 18 rows, 130..147.
constexpr int kMageSpellRows = 75;

// The eleven punctuation keys and their virtual-key codes.
const char kPunctuation[] = ";=,-./`[\\]'";
// Runs parallel to kPunctuation: index 3 pairs '-' with 189. Both lookups stop at the size of this
// array, so the text's closing zero is not compared and the two tables must keep the same order
// and length.
const BYTE kPunctuationKeys[] = {186, 187, 188, 189, 190, 191, 192, 219, 220, 221, 222};

// Works before the application object exists, by falling back to a fixed name in the current
// directory.
CString IniFileName()
{
    return g_pDravek != nullptr ? g_pDravek->GetIniFileName() : CString(".\\Vesharn.ini");
}

// A key that is absent from the file gives nDefault. The API returns an unsigned number and the
// cast brings it back to signed; range checks are left to the caller.
int32_t ReadOption(LPCSTR szKey, int32_t nDefault)
{
    return static_cast<int32_t>(GetPrivateProfileIntA(kGameOptions, szKey, nDefault, IniFileName()));
}

void WriteOption(LPCSTR szKey, int32_t nValue)
{
    CString sValue;
    sValue.Format("%d", nValue);
    WritePrivateProfileStringA(kGameOptions, szKey, sValue, IniFileName());
}

// An unsigned value outside low..high becomes the fallback.
int32_t InRangeOr(int32_t nValue, uint32_t nLow, uint32_t nHigh, int32_t nFallback)
{
    // A negative value turns into a huge unsigned one and so fails the upper bound: -1 with 1..5
    // and fallback 3 gives 3, and so does 0 through the lower bound.
    const uint32_t n = static_cast<uint32_t>(nValue);
    return n < nLow || n > nHigh ? nFallback : nValue;
}

// An unsigned value clamped into low..high.
int32_t Clamp(int32_t nValue, uint32_t nLow, uint32_t nHigh)
{
    // A negative value ends at the upper bound, not the lower: with 6..50, 3 becomes 6, 80 becomes
    // 50 and -1 becomes 50 as well.
    const uint32_t n = static_cast<uint32_t>(nValue);
    return static_cast<int32_t>(n < nLow ? nLow : n > nHigh ? nHigh : n);
}

// False outside a session too, so single play neither reads nor writes the [Multiplayer] section.
BOOL IsSessionHost()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive() && g_pDravek->m_network.IsHost();
}

// The key name of a row 0..147.
CString KeyName(int32_t nRow)
{
    // The row number is reduced step by step to a number counted from 1 in its own list. Row 49
    // gives "Special Ability: 1", row 55 "Cast Mage Spell: 1", row 130 "Cast Priest Spell: 1" and
    // row 147 "Cast Priest Spell: 18". These texts are the keys in the key map file, so changing
    // one orphans the entries players have saved. The row is not checked here; callers stay within
    // the map.
    if (nRow < kNamedRowCount)
        return CString(kNamedRows[nRow]);
    CString sName;
    const int32_t nAbility = nRow - kNamedRowCount;
    if (nAbility < kSpecialAbilityRows)
        sName.Format("Special Ability: %d", nAbility + 1);
    else if (nAbility < kSpecialAbilityRows + kMageSpellRows)
        sName.Format("Cast Mage Spell: %d", nAbility - kSpecialAbilityRows + 1);
    else
        sName.Format("Cast Priest Spell: %d", nAbility - kSpecialAbilityRows - kMageSpellRows + 1);
    return sName;
}

} // namespace

// Loads the options one key at a time, and a missing key takes the default written beside it. Some
// values are repaired on the way in, and the two audio switches go straight to the mixer, so a
// call changes the running game as well as m_options.
void CVtxGame::ReadGameOptions()
{
    CGameOptions& o = m_options;
    o.m_environmentalAudio = ReadOption("Environmental Audio", 1);
    o.m_soundProcessing = ReadOption("Sound Processing", 1);
    if (g_pDravek != nullptr)
        g_pDravek->m_audioMixer.EnableSound(o.m_soundProcessing);
    o.m_musicProcessing = ReadOption("Music Processing", 1);
    if (g_pDravek != nullptr)
        g_pDravek->m_audioMixer.EnableMusic(o.m_musicProcessing);
    o.m_cheats = ReadOption("Cheats", 0);
    // Must be read before the memory level, which depends on it.
    o.m_memoryAccess = ReadOption("Memory Access", 0);
    // Without memory access the level is not read at all: it stays 0.
    o.m_memoryLevel = o.m_memoryAccess != 0 ? ReadOption("Memory Level", 1) : 0;
    o.m_footsteps = ReadOption("Footsteps", 1);
    // The scroll speeds are pulled to the nearest bound, while the feedback levels below fall back
    // to their default: a speed of 60 becomes 50, but a feedback level of 9 becomes the default.
    o.m_mouseScrollSpeed = Clamp(ReadOption("Mouse Scroll Speed", 12), 6, 50);
    o.m_guiFeedbackLevel = InRangeOr(ReadOption("GUI Feedback Level", 5), 1, 5, 5);
    o.m_locatorFeedbackLevel = InRangeOr(ReadOption("Locator Feedback Level", 3), 1, 5, 3);
    o.m_boredTimeout = ReadOption("Bored Timeout", 3000);
    // A stored 0 counts as not set and takes the same value as a missing key.
    if (o.m_boredTimeout == 0)
        o.m_boredTimeout = 3000;
    o.m_alwaysDither = ReadOption("Always Dither", 1);
    o.m_subtitles = ReadOption("Subtitles", 0);
    o.m_keyboardScrollSpeed = Clamp(ReadOption("Keyboard Scroll Speed", 12), 6, 50);
    o.m_commandSoundsFrequency = InRangeOr(ReadOption("Command Sounds Frequency", 3), 1, 5, 3);
    o.m_selectionSoundsFrequency = InRangeOr(ReadOption("Selection Sounds Frequency", 3), 1, 5, 3);
    o.effectTextLevel = ReadOption("Effect Text Level", 62);
    o.m_infravision = ReadOption("Infravision", 0);
    o.m_weather = ReadOption("Weather", 1);
    // Clamping to 0..1 turns a number into a switch: 2 becomes 1, and so does -1, through the
    // unsigned comparison.
    o.m_tutorialState = Clamp(ReadOption("Tutorial State", 1), 0, 1);
    o.m_attackSounds = Clamp(ReadOption("Attack Sounds", 1), 0, 1);
    o.m_autoPauseState = ReadOption("Auto Pause State", 0);
    // The difficulty is tested as a signed value.
    o.m_difficultyLevel = ReadOption("Difficulty Level", 3);
    // This check is also what keeps the table index below within 0..4.
    if (o.m_difficultyLevel < 1 || o.m_difficultyLevel > 5)
        o.m_difficultyLevel = 3;
    static constexpr int32_t kDifficultyModifiers[] = {-50, -25, 0, 50, 100};
    // Level 1 takes index 0 and gives -50, level 3 gives 0 and level 5 gives 100. The percentage
    // is derived on each read; only the level itself is saved.
    o.difficultyDamagePercent = kDifficultyModifiers[o.m_difficultyLevel - 1];
    o.m_difficultyModifierCopy = o.difficultyDamagePercent;
    o.m_quickItemMapping = Clamp(ReadOption("Quick Item Mapping", 1), 0, 1);
    o.alwaysRun = ReadOption("Always Run", 0);
    // Only the low eight bits are kept, so 257 in the file is held as 1.
    o.m_healthBarSettings = static_cast<uint8_t>(ReadOption("Health Bar Settings", 0));
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->GetMessageLayer()->ReadClientTimeout();
}

// Saves a part of what ReadGameOptions loads. Keys that are not named here, such as Cheats and
// Memory Access, keep whatever the file holds.
void CVtxGame::WriteGameOptions()
{
    const CGameOptions& o = m_options;
    WriteOption("Footsteps", o.m_footsteps);
    // Without memory access the level in m_options is a forced 0, and writing it would overwrite
    // the player's stored level.
    if (g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive() && o.m_memoryAccess != 0)
        WriteOption("Memory Level", o.m_memoryLevel);
    WriteOption("Mouse Scroll Speed", o.m_mouseScrollSpeed);
    WriteOption("GUI Feedback Level", o.m_guiFeedbackLevel);
    WriteOption("Locator Feedback Level", o.m_locatorFeedbackLevel);
    WriteOption("Bored Timeout", o.m_boredTimeout);
    WriteOption("Always Dither", o.m_alwaysDither);
    WriteOption("Subtitles", o.m_subtitles);
    WriteOption("Keyboard Scroll Speed", o.m_keyboardScrollSpeed);
    WriteOption("Command Sounds Frequency", o.m_commandSoundsFrequency);
    WriteOption("Selection Sounds Frequency", o.m_selectionSoundsFrequency);
    WriteOption("Effect Text Level", o.effectTextLevel);
    WriteOption("Attack Sounds", o.m_attackSounds);
    WriteOption("Auto Pause State", o.m_autoPauseState);
    WriteOption("Difficulty Level", o.m_difficultyLevel);
    WriteOption("Quick Item Mapping", o.m_quickItemMapping);
    WriteOption("Environmental Audio", o.m_environmentalAudio);
    WriteOption("Sound Processing", o.m_soundProcessing);
    WriteOption("Music Processing", o.m_musicProcessing);
    WriteOption("Always Run", o.alwaysRun);
    WriteOption("Health Bar Settings", o.m_healthBarSettings);
}

void CVtxGame::ReadMultiplayerOptions()
{
    if (!IsSessionHost())
        return;
    // The buffer is larger than the eight characters needed so that an overlong text still shows
    // its wrong length; a buffer cut to size would make it look valid. A missing key gives an
    // empty text, and the permissions then stay as they are.
    char szPermissions[32] = {};
    GetPrivateProfileStringA(kMultiplayer, "Default Permissions", "", szPermissions, sizeof(szPermissions),
                             IniFileName());
    // Only a text of exactly eight characters counts.
    if (std::strlen(szPermissions) == CGamePermission::PERMISSION_COUNT)
        for (int32_t i = 0; i < CGamePermission::PERMISSION_COUNT; ++i)
            m_multiplayerSettings.SetPermission(-1, i, szPermissions[i] == '1' ? 1 : 0, TRUE);
    // Any number but 0 switches the restriction on; a missing key does so too, by its default of
    // 1.
    m_multiplayerSettings.SetRestrictStores(
        GetPrivateProfileIntA(kMultiplayer, "Restrict Stores", 1, IniFileName()) != 0 ? 1 : 0);
    m_multiplayerSettings.SetImportCharacters(
        static_cast<uint8_t>(GetPrivateProfileIntA(kMultiplayer, "Import Character", 7, IniFileName())));
}

void CVtxGame::WriteMultiplayerOptions()
{
    if (!IsSessionHost())
        return;
    // Starts with eight zeros and turns granted ones to '1', so the text has the exact length
    // ReadMultiplayerOptions insists on. Granting the first and third gives "10100000". The
    // literal has to grow with PERMISSION_COUNT, or zero bytes would cut the text short.
    char szPermissions[CGamePermission::PERMISSION_COUNT + 1] = "00000000";
    for (int32_t i = 0; i < CGamePermission::PERMISSION_COUNT; ++i)
        if (m_multiplayerSettings.GetPermission(-1, i))
            szPermissions[i] = '1';
    WritePrivateProfileStringA(kMultiplayer, "Default Permissions", szPermissions, IniFileName());
    CString sValue;
    sValue.Format("%d", m_multiplayerSettings.restrictStores);
    WritePrivateProfileStringA(kMultiplayer, "Restrict Stores", sValue, IniFileName());
    sValue.Format("%d", m_multiplayerSettings.importCharacters);
    WritePrivateProfileStringA(kMultiplayer, "Import Character", sValue, IniFileName());
}

// Fills the map from row 0 upward, with 0 meaning that a row has no key. The upward order matters,
// because it decides which row wins when two name the same key.
void CVtxGame::ReadKeyMap()
{
    std::memset(m_keyMap, 0, sizeof(m_keyMap));
    for (int32_t i = 0; i < kKeyMapSize; ++i) {
        // Rows past the defaults get an empty default text and stay without a key unless the file
        // names one.
        char szDefault[2] = {i < kKeyRowsWithDefault ? kDefaultKeys[i] : '\0', '\0'};
        char szText[129] = {};
        GetPrivateProfileStringA(kKeymapSection, KeyName(i), szDefault, szText, sizeof(szText), kKeymapFile);
        // An entry that is present but empty gives an empty text instead of the default, so a
        // player can take a key away from a command for good.
        if (szText[0] == '\0')
            continue;
        // Only the first character counts, and a character outside the supported keys leaves the
        // row at 0.
        const int32_t nCode = CharToKey(szText[0]);
        if (nCode <= 0)
            continue;
        // Of two rows naming one key the earlier keeps it.
        bool bTaken = false;
        for (int32_t j = 0; j < i && !bTaken; ++j)
            bTaken = m_keyMap[j] == nCode;
        if (!bTaken)
            m_keyMap[i] = static_cast<uint8_t>(nCode);
    }
}

// Changes the map and saves the entry at once. Other rows with the same key are left alone here;
// the next ReadKeyMap keeps the earliest of them.
void CVtxGame::SetKey(int32_t nRow, BYTE nKeyCode)
{
    if (nRow < 0 || nRow >= kKeyMapSize)
        return;
    m_keyMap[nRow] = nKeyCode;
    CString sText;
    // The file holds the character, not the code, because ReadKeyMap translates characters: code
    // 189 is saved as "-" and comes back as 189.
    sText.Format("%c", KeyToChar(nKeyCode));
    WritePrivateProfileStringA(kKeymapSection, KeyName(nRow), sText, kKeymapFile);
}

BYTE CVtxGame::GetDefaultKey(int16_t nRow)
{
    DK_ASSERT(nRow >= 0 && nRow < kKeyMapSize);
    // Rows in the map but past the defaults are valid and answer 0, the map's mark for no key. Row
    // 10 gives '-' and so 189.
    if (nRow < 0 || nRow >= kKeyRowsWithDefault)
        return 0;
    const int32_t nCode = CharToKey(kDefaultKeys[nRow]);
    return nCode < 0 ? 0 : static_cast<BYTE>(nCode);
}

int32_t CVtxGame::KeyToChar(BYTE nKeyCode)
{
    // Letter and digit virtual-key codes equal their upper-case ASCII characters. Lower-case
    // values must not pass here: as key codes they mean numpad and function keys.
    if ((nKeyCode >= 'A' && nKeyCode <= 'Z') || (nKeyCode >= '0' && nKeyCode <= '9'))
        return nKeyCode;
    for (size_t i = 0; i < sizeof(kPunctuationKeys); ++i)
        if (kPunctuationKeys[i] == nKeyCode)
            return kPunctuation[i];
    return -1;
}

int32_t CVtxGame::CharToKey(char cCharacter)
{
    // Folded first, so that "i" and "I" in the file both give 73.
    if (cCharacter >= 'a' && cCharacter <= 'z')
        cCharacter = static_cast<char>(cCharacter - 'a' + 'A');
    if ((cCharacter >= 'A' && cCharacter <= 'Z') || (cCharacter >= '0' && cCharacter <= '9'))
        return static_cast<uint8_t>(cCharacter);
    for (size_t i = 0; i < sizeof(kPunctuationKeys); ++i)
        if (kPunctuation[i] == cCharacter)
            return kPunctuationKeys[i];
    return -1;
}

void CVtxGame::ApplyVolumeSettings()
{
    if (g_pDravek == nullptr)
        return;
    CAudioMixer& cMixer = g_pDravek->m_audioMixer;
    // Music has its own volume on the mixer; the three tables below divide the channels 0..20
    // among the other settings, each channel in exactly one table. A new channel has to be added
    // to one of them or its volume is not set here.
    cMixer.SetMusicVolume(m_options.m_musicVolume);

    // Which of the three sound settings each of the 21 channels follows.
    static constexpr int kVoices[] = {0, 6, 8, 9, 10, 11, 12, 13};
    static constexpr int kAmbients[] = {1, 16, 17};
    static constexpr int kEffects[] = {2, 3, 4, 5, 7, 14, 15, 18, 19, 20};
    auto setVolume = [&cMixer](int nChannel, int32_t nVolume) {
        // A channel the mixer does not have is skipped.
        if (CSoundChannel* pChannel = cMixer.GetChannel(nChannel))
            pChannel->SetVolume(nVolume);
    };
    for (int nChannel : kVoices)
        setVolume(nChannel, m_options.m_voiceVolume);
    for (int nChannel : kAmbients)
        setVolume(nChannel, m_options.m_ambientVolume);
    for (int nChannel : kEffects)
        setVolume(nChannel, m_options.m_soundEffectVolume);
    // Comes last, once the new volumes are set on the channels.
    cMixer.UpdatePlayingSounds();
}
