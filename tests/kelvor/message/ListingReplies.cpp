// The game-listing service's four replies: exact texts from the session and
// the game, values with their backslashes turned into slashes.
#include "LayerSessionRig.h"

#include "fixtures/IniWriter.h"
#include "fixtures/TwoDaWriter.h"
#include "fixtures/CreatureWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace layertest;

// Checks the listing service's replies as whole strings of keys and values, each preceded by a
// backslash. The fixture installs the chapter, reputation and talk tables before the game exists;
// each test then sets state on the session, the game or the application, asks the layer for one
// reply and compares its text. As the backslash separates the fields, one inside a value would
// split that value in two, which is why session, build and player names here contain some. Str
// copies a reply into a std::string so that the expectations can compare and print it.
std::string Str(const CString& s)
{
    return std::string(static_cast<LPCSTR>(s));
}

class ListingRepliesTest : public LayerSessionTest {
protected:
    // Chapter 0's text table names string 1; reputation row 10 string 2.
    void BeforeGame() override
    {
        std::vector<std::string> rows;
        fixtures::TwoDaWriter reputation("0");
        reputation.Columns({"TEXT"});
        // Rows 0 to 9 all carry string 0, "nothing", and row 10 alone carries string 2, "Hero", so
        // a reply that used another row would show it.
        for (int i = 0; i <= 10; ++i)
            reputation.Row(std::to_string(i), {i == 10 ? "2" : "0"});
        // In column 0 the SWITCH row names the row DEFAULT, and DEFAULT holds 1 there, the talk
        // table's "The Sunken Chapter". No other chapter table is installed, which the status test
        // relies on for chapter 4.
        InstallFiles("2da", {{"CHPTXT0", fixtures::TwoDaWriter("*")
                                              .Columns({"0", "1"})
                                              .Row("SWITCH", {"DEFAULT", "NONE"})
                                              .Row("DEFAULT", {"1", "0"})
                                              .Text()},
                             {"REPTXT", reputation.Text()}});
        // A string's number is its position in this list, so inserting a text in front changes
        // what the tables above refer to.
        InstallTalkTable({"nothing", "The Sunken Chapter", "Hero"});
    }
    // A named creature in a character slot; bJoin makes it a party member.
    int32_t Character(int16_t slot, const char* name, bool bJoin = true)
    {
        // Named by its own text: no name reference to fetch instead.
        static const std::string kImage = fixtures::CreatureWriter().Set32(0x08, 0xFFFFFFFF).Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        pCreature->m_name = name;
        // Without joining, the creature only fills a character slot; the players' reply is tested
        // that way.
        if (bJoin) {
            EXPECT_TRUE(Game().AddCharacterToParty(pCreature->GetId(), -1));
        }
        // Written after the join, so the creature ends up in the slot the test asked for whatever
        // the join did to the slots.
        Game().m_fixedCharacterSlots[slot] = pCreature->GetId();
        return pCreature->GetId();
    }
    // May be called again within a test: the status test sets -3 and then 4, and expects the later
    // value to count.
    void SetChapter(int32_t value)
    {
        CGameVariable variable;
        variable.SetName("CHAPTER");
        variable.m_intValue = value;
        Game().m_globalVariables.AddVariable(variable);
    }
    std::string Info()
    {
        CString s;
        // A refused reply marks the test as failed but still returns the text, so the comparison
        // in the caller also reports what was there.
        EXPECT_TRUE(Layer().GetListingInfo(s));
        return Str(s);
    }
};

TEST_F(ListingRepliesTest, BackslashesBecomeSlashes)
{
    // Without the C++ escapes the input has one backslash after a and two after b. Each is
    // replaced by itself, so the pair gives two slashes, and the slash already there stays.
    CString s("a\\b\\\\c/");
    CGameMessageLayer::ReplaceBackslashes(s);
    EXPECT_EQ(Str(s), "a/b//c/");
}

TEST_F(ListingRepliesTest, TheBasicsNameTheGameItsBuildAndTheRegion)
{
    m_app->m_privateBuild = "build\\7";
    CString s;
    // No ini file has been written yet, so this is the reply with the region's default, 0.
    EXPECT_TRUE(Layer().GetListingBasics(s));
    EXPECT_EQ(Str(s), "\\gamename\\kolvr\\gamever\\build/7\\location\\0");

    fixtures::IniWriter ini;
    ini.Section("GameSpy");
    ini.Set("Region", "3");
    ASSERT_TRUE(ini.WriteTo(m_dir / "Vesharn.ini"));
    // The same string is passed again: the reply has to replace the earlier text, and the region
    // has to be read anew from the file just written.
    EXPECT_TRUE(Layer().GetListingBasics(s));
    EXPECT_EQ(Str(s), "\\gamename\\kolvr\\gamever\\build/7\\location\\3");
}

TEST_F(ListingRepliesTest, TheStatusCountsCharactersAndPlayersAndNamesTheChapter)
{
    HostOn(Net(), kLocalName);
    Net().newSessionName = "Back\\Room";
    // The host and Ann make the two players of the expected reply.
    AddPeer("Ann", true);
    Character(0, "Hero");
    Character(1, "Aide");
    // No CHAPTER variable has been set so far, and the reply names chapter 0. The session name's
    // backslash comes out as a slash, and a hosting machine reports openplaying.
    EXPECT_EQ(Info(), "\\hostname\\Back/Room\\hostport\\5123\\mapname\\The Sunken Chapter\\gametype\\cooperative"
                      "\\numcharacters\\2\\maxcharacters\\6\\numplayers\\2\\maxplayers\\6\\gamemode\\openplaying");

    // A negative chapter reports chapter 0; a chapter without a table
    // reports no name.
    SetChapter(-3);
    EXPECT_NE(Info().find("\\mapname\\The Sunken Chapter\\"), std::string::npos);
    SetChapter(4);
    // Two backslashes in a row are an empty value: the mapname key stays in the reply even when
    // there is no name for it.
    EXPECT_NE(Info().find("\\mapname\\\\gametype\\"), std::string::npos);
}

TEST_F(ListingRepliesTest, AClientsOrNoSessionsStatusIsClosed)
{
    Net().newSessionName = "Room";
    // Without a session the name still comes from newSessionName, and the counts of characters and
    // players are 0 while both maximums stay 6.
    EXPECT_EQ(Info(), "\\hostname\\Room\\hostport\\5123\\mapname\\The Sunken Chapter\\gametype\\cooperative"
                      "\\numcharacters\\0\\maxcharacters\\6\\numplayers\\0\\maxplayers\\6\\gamemode\\closedplaying");
    JoinHostedBy("Ho");
    // Ho and this machine are the two players. Being in a session is not enough for openplaying,
    // since this machine is not the host.
    EXPECT_NE(Info().find("\\numplayers\\2\\maxplayers\\6\\gamemode\\closedplaying"), std::string::npos);
}

TEST_F(ListingRepliesTest, TheRulesReportTheDefaultPermitsInTheirOrder)
{
    CGamePermission& defaults = Game().m_multiplayerSettings.defaultPermissions;
    // Clears permissions 0 to 7 first, so that each 1 in the reply comes from the loop below and
    // not from a default.
    for (int n = 0; n < 8; ++n)
        defaults.SetPermission(n, 0);
    // Set: 7 (first), 1 (third), 4 (sixth); 5 is never reported.
    for (int n : {7, 1, 4, 5})
        defaults.SetPermission(n, 1);
    Game().m_reputation = 105;   // row 10
    // The frame rate is a global that outlives this test. It is put back before the text is
    // compared, and the expectation in between does not leave the function on failure.
    const DWORD rate = g_dwFrameRate;
    g_dwFrameRate = 24;
    CString s;
    EXPECT_TRUE(Layer().GetListingRules(s));
    g_dwFrameRate = rate;
    // DifficultyLevel has an empty value here, so its closing backslash is followed directly by
    // the one that starts the first permit.
    EXPECT_EQ(Str(s), "\\PasswordProtection\\0\\FrameRate\\24\\PartyReputation\\Hero\\DifficultyLevel\\"
                      "\\Permit:ModifyCharacters\\1\\Permit:Buy&Sell\\0\\Permit:AreaTransition\\1\\Permit:Dialog\\0"
                      "\\Permit:ViewCharacters\\0\\Permit:Pausing\\1\\Permit:Leader\\0");

    Net().usePassword = 1;
    Net().password = "secret";
    EXPECT_TRUE(Layer().GetListingRules(s));
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix and leaves the rest of the reply open.
    EXPECT_EQ(Str(s).rfind("\\PasswordProtection\\1\\", 0), 0u);
}

TEST_F(ListingRepliesTest, WithoutCharactersThePlayersReplyIsNoGameLoaded)
{
    CString s;
    EXPECT_TRUE(Layer().GetListingPlayers(s));
    EXPECT_EQ(Str(s), "\\player_0\\No Game Loaded");
    // The second case has no game at all and has to give the same text as a game without
    // characters. The fixture's m_game keeps owning the object; only the application's pointer is
    // taken away.
    m_app->m_pVtxGame = nullptr;
    EXPECT_TRUE(Layer().GetListingPlayers(s));
    EXPECT_EQ(Str(s), "\\player_0\\No Game Loaded");
    // Put back so that the fixture's teardown finds the application as it was set up.
    m_app->m_pVtxGame = m_game.get();
}

// Three characters controlled by two players: entries 0, 1 and 2, numbered
// in slot order past an empty slot, each with its controlling player's name
// as team.
TEST_F(ListingRepliesTest, EachCharacterIsListedWithItsControllingPlayer)
{
    HostWith({"Ann\\B"});
    // Slot 1 stays empty. The characters in slots 0, 2 and 3 must still be numbered 0, 1 and 2, so
    // the entry number is a running count and not the slot.
    const int16_t slots[] = {0, 2, 3};
    const char* const names[] = {"Hero", "Aide", "Sage"};
    const char* const teams[] = {"Me", "Ann/B", "Ann/B"};
    // Controllers are given as player slots, looked up by the raw name with its backslash; the
    // slash appears only in the reply's team.
    const int32_t controllers[] = {Net().GetLocalSlot(), SlotOf("Ann\\B"), SlotOf("Ann\\B")};
    CMultiplayerSettings& settings = Game().m_multiplayerSettings;
    for (int n = 0; n < 3; ++n) {
        Character(slots[n], names[n], false);
        settings.SetCharacterControlledByPlayer(slots[n], controllers[n], FALSE, FALSE);
    }
    std::string expected;
    for (int n = 0; n < 3; ++n) {
        CString sName, sRace, sClass, sLevel;
        // Race, class and level are taken from the game itself, so this test fixes the order and
        // numbering of the fields and not the wording of these three.
        ASSERT_TRUE(Game().GetListingCharacterInfo(slots[n], sName, sRace, sClass, sLevel));
        const std::string i = std::to_string(n);
        expected += "\\player_" + i + "\\" + names[n] + "\\team_" + i + "\\" + teams[n] + "\\race_" + i + "\\" +
                    Str(sRace) + "\\class_" + i + "\\" + Str(sClass) + "\\level_" + i + "\\" + Str(sLevel);
    }
    CString s;
    EXPECT_TRUE(Layer().GetListingPlayers(s));
    EXPECT_EQ(Str(s), expected);
}

} // namespace
