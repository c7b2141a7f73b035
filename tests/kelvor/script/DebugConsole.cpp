// The debug console: which typed lines run which command, the argument
// lists, the replies in the message panel, and what the commands change in
// the game (items, creatures, variables, the clock, statistics, selectors).
#include "script/CDebugConsole.h"

#include "animation/zvanimation.h"
#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "game/CItem.h"
#include "game/CVariableHash.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "sound/AudioMixer.h"

#include "dsound/Mixer.h"

#include "fixtures/CreatureWriter.h"
#include "util/ByteOrder.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/SoundResourceWriter.h"
#include "kelvor/WorldMessageLog.h"
#include "kelvor/object/ScriptObjectTest.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// The variable display ends in this run of blanks, so the expected texts need it to match exactly.
constexpr const char* kSpaces18 = "                  ";

// Runs typed lines against a small game: one area, a message log that can be read back, and
// creatures added on demand. Commands report in two places, the message panel (Lines) and texts
// floating in the area (Floating), and a test has to look at the one its command uses.
class DebugConsoleTest : public ScriptObjectTest {
protected:
    // The resource files are written before the base SetUp, and what needs the game, its clock and
    // the log comes after it.
    void SetUp() override
    {
        fixtures::AbilityFileWriter item = fixtures::AbilityFileWriter::Item();
        // A stack limit of 1 keeps created potions apart, so each createitem fills a slot of its
        // own.
        item.SetHeader16(CItem::MaxStackAmountOffset, 1).SetHeader16(CItem::LoreValueOffset, 0);
        item.AddAbility(0, 0);
        m_dir.WriteFile("override/POTN08.itm", item.Bytes());
        fixtures::CreatureWriter golem;
        // The script name differs from the file name GOLEMXYZ, so a test can tell whether a
        // creature was found by the one or loaded by the other.
        golem.scriptName = "GOLEM";
        m_dir.WriteFile("override/GOLEMXYZ.cre", golem.Bytes());
        // Sixteen zero bytes are enough, as shazam is only checked for finding the area's name and
        // noting it as the destination.
        m_dir.WriteFile("override/AR0100.are", std::string(16, '\0'));
        for (const char* sound : {"override/VOICELNG.wav", "override/TRA076.wav"})
            m_dir.WriteFile(sound, fixtures::RiffWaveWriter()
                                       .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                       .AddChunk("data", std::string(4000, '\x11'))
                                       .Bytes());
        m_dir.WriteFile(std::string("override/") + worldlog::kFontName + ".BAM", worldlog::FontBytes());
        InstallFiles("txt", {});
        ScriptObjectTest::SetUp();
        // The area has to know its game before commands that work through the area run.
        m_area->game = m_game.get();
        // A start value above 108000, the ticks of one day, so that taking a day off does not by
        // itself drop below zero.
        m_game->m_clock.m_gameTime = 200000;
        m_log.Show(*m_app->m_pScreenWorld, *m_game);
    }

    // Taken down in reverse: the mixer and the log still need the application and the game, which
    // the base class puts away last.
    void TearDown() override
    {
        // Only the sound test starts the mixer. The hold on the callback is set through a free
        // function and not kept in the fixture, so it is lifted here for the tests that follow.
        if (m_mixerStarted) {
            m_app->m_audioMixer.ShutDown();
            platform::HoldAudioCallback(false);
        }
        m_log.Hide(*m_game);
        ScriptObjectTest::TearDown();
    }

    // Takes the same entry as a line typed in the console, so the search for the name and the
    // splitting of the arguments are part of what each test covers.
    void Run(const char* line) { ExecuteConsoleLine(CString(line)); }

    // The mixer started with its callback held, so that a played sound keeps
    // its voice in the playing list; the listener in the middle of the view.
    void StartMixer()
    {
        // The callback is held before the mixer starts. Otherwise a voice could run out and leave
        // the playing list before the test looks at it.
        platform::HoldAudioCallback(true);
        // Set before the check below, so that TearDown shuts the mixer down and lifts the hold
        // even when the check fails.
        m_mixerStarted = true;
        CAudioMixer& mixer = m_app->m_audioMixer;
        mixer.StartUp(nullptr, 12, 21);
        ASSERT_TRUE(mixer.IsAvailable());
        mixer.SetListenPosition(320, 150, 0);
        mixer.SetCurrentArea(m_area.get());
    }
    // The channels of the playing voices.
    std::vector<int32_t> PlayingChannels()
    {
        // GetNext returns the current entry and moves the position on, so the position must not be
        // advanced a second time in the loop.
        std::vector<int32_t> channels;
        CAudioMixer& mixer = m_app->m_audioMixer;
        for (POSITION pos = mixer.m_playing.GetHeadPosition(); pos != nullptr;)
            channels.push_back(static_cast<CSoundVoice*>(mixer.m_playing.GetNext(pos))->m_channel);
        return channels;
    }
    bool m_mixerStarted = false;

    // The lines the message log shows so far, as (speaker, text).
    using Line = worldlog::Line;
    std::vector<Line> Lines() { return m_log.Lines(); }
    // The lines as the log lays them out: words joined by single blanks.
    static std::vector<Line> Shown(std::vector<Line> lines)
    {
        // Only the text is laid out anew; the speaker stays as given. The list is taken by value,
        // so the caller's lines do not change.
        for (Line& line : lines)
            line.second = worldlog::Words(line.second);
        return lines;
    }
    worldlog::MessageLog m_log;

    // A creature in the area; a party member (next party index and character
    // slot) when asked.
    CGameSprite& NewCreature(bool member, const char* scriptName = "", uint8_t listType = CGameObject::LIST_SORTED)
    {
        // Built once and shared by later calls; a creature is made from these bytes, and the tests
        // then change the creature, not the image.
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        // An ASSERT cannot be used in a function that returns a value, so a failed creation is
        // only recorded here.
        EXPECT_NE(pCreature, nullptr);
        // The first value is the allegiance, 2 for members and 128 for others; the fourth is the
        // class, here 2. The last is the object's own id.
        pCreature->m_typeAI = CAIObjectType(member ? 2 : 128, 1, 1, 2, 0, 1, 0, pCreature->GetId());
        pCreature->m_typeAI.m_name = scriptName;
        pCreature->AddToArea(m_area.get(), {60, 60}, 0, listType);
        // Brings the area's lists up to date, so that commands which walk them find the creature
        // at once.
        m_area->RefreshObjectLists();
        if (member) {
            // Both arrays take the entry at the old count, and the count goes up only in the
            // second line. Swapping the two lines would leave a gap in the character slots.
            m_game->m_fixedCharacterSlots[m_game->m_partyCount] = pCreature->GetId();
            m_game->m_partyIds[m_game->m_partyCount++] = pCreature->GetId();
        }
        // The area's name table maps a script name to the object's id. Without this entry a
        // creature has its name but is missing from the table.
        if (scriptName[0] != '\0') {
            CGameVariable entry;
            entry.SetName(scriptName);
            entry.m_intValue = pCreature->GetId();
            m_area->nameTable.AddVariable(entry);
        }
        return *pCreature;
    }
    // Turns an offset within the creature file into an index of m_baseStats. It returns a
    // reference, so the tests both read and set single bytes; a value of several bytes has to be
    // put together by the caller.
    static uint8_t& Base(CGameSprite& creature, uint32_t offset)
    {
        return creature.m_baseStats[offset - CGameSprite::BASE_STATS_OFFSET];
    }
    // The texts floating in the visible area, oldest first.
    std::vector<CFloatMessage*> Floating()
    {
        std::vector<CFloatMessage*> texts;
        for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;)
            texts.push_back(m_area->floatingTexts.GetNext(pos));
        return texts;
    }
    // Gives an empty string when nothing floats, which is different from "Invalid variable" and
    // from a shown value.
    std::string LastFloating()
    {
        const auto texts = Floating();
        return texts.empty() ? std::string() : std::string(static_cast<LPCSTR>(texts.back()->GetText()));
    }
    // Adds the variable to the game directly, because setvar refuses a name that does not exist
    // yet.
    void SetGlobal(const char* name, int32_t value)
    {
        CGameVariable variable;
        variable.SetName(name);
        variable.m_intValue = value;
        m_game->m_globalVariables.AddVariable(variable);
    }
    // The name must be present, since the result of the lookup is used without a check.
    int32_t Global(const char* name) { return m_game->m_globalVariables.FindVariable(name)->m_intValue; }
};

// ---- Lines and arguments ----

TEST_F(DebugConsoleTest, TheMarkerTheBracketAndTheCaseDecideWhetherALineRuns)
{
    // givepartygold serves as the probe: its argument differs from row to row, so the change in
    // gold shows which line ran.
    struct Case {
        const char* line;
        int32_t goldAdded;   // givepartygold shows whether the line ran
        bool notRecognized;  // the one reply of an unknown name
    };
    // A line needs an opening bracket to count as a command; the closing one may be left out. The
    // marker may stand after other text, may be missing, and is matched in either case. A blank
    // between marker and name, or inside the name, makes it an unknown name and brings the one
    // reply. Without the bracket, or with cpuid, there is neither effect nor reply.
    const Case cases[] = {
        {"CONSOLE:givepartygold(5)", 5, false},
        {"say console:GivePartyGold(6)", 6, false},
        {"GIVEPARTYGOLD(7)", 7, false},
        {"givepartygold(100", 100, false},
        {"CONSOLE: givepartygold(5)", 0, true},
        {"give partygold(5)", 0, true},
        {"xyzzy()", 0, true},
        {"givepartygold", 0, false},
        {"givepartygold=5", 0, false},
        {"(givepartygold)", 0, false},
        {"", 0, false},
        {"CONSOLE:", 0, false},
        {"cpuid()", 0, false},
        {"CPUID()", 0, false},
        {"setvar=1", 0, false},
    };
    for (const Case& c : cases) {
        m_log.Clear();
        // The gold adds up over the rows, so only the difference is compared.
        const int32_t before = m_game->m_partyGold;
        Run(c.line);
        EXPECT_EQ(m_game->m_partyGold - before, c.goldAdded) << c.line;
        if (c.notRecognized)
            EXPECT_EQ(Lines(), Shown({{"Lua", "Command not recognized"}})) << c.line;
        else
            EXPECT_TRUE(Lines().empty()) << c.line;
    }
    // Without the dialogue panel up, the replies also float in the middle
    // of the view in the default text's green; nothing else floats.
    for (const CFloatMessage* pText : Floating()) {
        EXPECT_EQ(std::string(static_cast<LPCSTR>(pText->GetText())), "Command not recognized");
        // A COLORREF holds blue, green and red from high to low, so 0x20D764 is red 0x64, green
        // 0xD7 and blue 0x20.
        EXPECT_EQ(pText->GetColour(), COLORREF(0x20D764));
    }
}

// Strings and integers go to separate lists, so their order relative to each other is lost. That
// is why a command can take its name before or after its counts.
TEST_F(DebugConsoleTest, ArgumentsGoToTwoListsUntilABareWord)
{
    struct Case {
        const char* text;
        std::vector<std::string> strings;
        std::vector<int32_t> integers;
    };
    // Blanks, commas and closing brackets separate tokens, and empty ones are skipped. A quoted
    // token loses its first and last character whatever the last one is: "abcd without its closing
    // quote gives abc. A token that starts with neither a quote, a digit nor a minus ends the
    // reading, so 1,protagonist,300 gives only 1. A comma splits even inside quotes: from "a,b"
    // the first part leaves an empty string, and b" then stops the rest. Numbers wrap to 32 bits,
    // so 4294967297, which is 2^32 + 1, gives 1.
    const Case cases[] = {
        {"\"potn08\",2,1)", {"potn08"}, {2, 1}},
        {"3,\"potn08\")", {"potn08"}, {3}},
        {")", {}, {}},
        {"  ", {}, {}},
        {" 7 ,, -3 ) 9", {}, {7, -3, 9}},
        {"12abc,-,-x)", {}, {12, 0, 0}},
        {"\"abcd)", {"abc"}, {}},
        {"\"a,b\",4)", {""}, {}},
        {"\"\",5)", {""}, {5}},
        {"1,protagonist,300)", {}, {1}},
        {"+5,6)", {}, {}},
        {"\",6)", {}, {}},
        {"4294967297,-2147483648)", {}, {1, INT32_MIN}},
    };
    for (const Case& c : cases) {
        // Fresh lists for every row, so nothing read from an earlier text is counted again.
        CStringList strings;
        CConsoleIntegerList integers;
        ParseConsoleArguments(c.text, strings, integers);
        std::vector<std::string> gotStrings;
        for (POSITION pos = strings.GetHeadPosition(); pos != nullptr;)
            gotStrings.emplace_back(static_cast<LPCSTR>(strings.GetNext(pos)));
        std::vector<int32_t> gotIntegers;
        for (POSITION pos = integers.GetHeadPosition(); pos != nullptr;)
            gotIntegers.push_back(integers.GetNext(pos));
        EXPECT_EQ(gotStrings, c.strings) << c.text;
        EXPECT_EQ(gotIntegers, c.integers) << c.text;
    }
}

TEST_F(DebugConsoleTest, CommandsThatCountTheirArgumentsRefuseShortLines)
{
    CGameSprite& member = NewCreature(true);
    // Values other than zero, so that a refused command which still cleared the field would be
    // noticed.
    Base(member, CGameSprite::OFS_MORALE) = 9;
    Base(member, 0x06A) = 20;
    Run("setmorale(5)");
    // Without quotes the word ends the reading, so neither a string nor the 5 arrives, and the
    // command is refused just like the other two.
    Run("setmorale(protagonist,5)");
    Run("setmorale(\"protagonist\")");
    Run("changestats(10,10,10,10,10)");
    Run("setpickpockets()");
    // Used both as speaker and as text: this reply gives the same words for the two.
    const std::string morale = "ERROR: Need string and int param";
    const std::string stats = "ERROR: 6 params needed";
    EXPECT_EQ(Lines(), Shown({{morale, morale},
                                           {morale, morale},
                                           {morale, morale},
                                           {stats, stats},
                                           {"", "ERROR: Missing param"}}));
    EXPECT_EQ(Base(member, CGameSprite::OFS_MORALE), 9);
    EXPECT_EQ(Base(member, 0x06A), 20);
    EXPECT_EQ(Base(member, CGameSprite::OFS_STRENGTH), 0);
}

// ---- World commands ----

TEST_F(DebugConsoleTest, CreateItemTakesTheCountsInAnyOrderIntoTheFirstMemberWithRoom)
{
    // Two members, because the second one is needed once the first has no room left.
    CGameSprite& first = NewCreature(true);
    CGameSprite& second = NewCreature(true);
    Run("createitem(\"potn08\",2,1)");
    Run("createitem(\"potn08\")");
    // The count stands before the name and still becomes the first usage count, as the two
    // arguments arrive in different lists.
    Run("createitem(3,\"potn08\")");
    CItem** slots = first.m_equipment.m_items;
    ASSERT_NE(slots[22], nullptr);
    EXPECT_TRUE(slots[22]->m_resRef == CResourceName("POTN08"));
    // One row per command, in the order they ran. Counts that are not given are 0, not 1.
    const int16_t expected[3][3] = {{2, 1, 0}, {0, 0, 0}, {3, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(slots[22 + i], nullptr);
        EXPECT_EQ(slots[22 + i]->m_usageCount1, expected[i][0]) << i;
        EXPECT_EQ(slots[22 + i]->m_usageCount2, expected[i][1]) << i;
        EXPECT_EQ(slots[22 + i]->m_usageCount3, expected[i][2]) << i;
    }
    EXPECT_EQ(Lines().size(), 3u);
    EXPECT_EQ(Lines()[0], Line("", "Look, something shiny....."));

    // The first member's inventory full: the second member's first empty slot.
    for (int slot = 25; slot <= 41; ++slot)
        slots[slot] = new CItem(CResourceName("POTN08"), 1, 0, 0, 0, 0);
    // With 22 taken the item has to land in 23, which shows that the command looks for an empty
    // slot and does not write to a fixed one.
    second.m_equipment.m_items[22] = new CItem(CResourceName("POTN08"), 1, 0, 0, 0, 0);
    Run("createitem(\"potn08\",4)");
    ASSERT_NE(second.m_equipment.m_items[23], nullptr);
    EXPECT_EQ(second.m_equipment.m_items[23]->m_usageCount1, 4);
    EXPECT_EQ(second.m_equipment.m_items[24], nullptr);
    // Commands borrow creatures from the object registry; a count other than 0 would mean that one
    // was not given back.
    EXPECT_EQ(SharesHeld(), 0);

    // A name the key table does not list: the reply, then the error line.
    m_log.Clear();
    Run("createitem(\"nosuch\",1)");
    EXPECT_EQ(Lines(), Shown({{"", "Look, something shiny....."},
                                           {"", "Error File nosuch does not exist\n"}}));
}

TEST_F(DebugConsoleTest, CreateCreatureRepliesFirstAndTakesTheFirstEightCharacters)
{
    // The area may already hold objects, so the count is compared with its value before the
    // commands.
    const int before = m_area->objectsSorted.GetCount();
    Run("createcreature(\"nosuch\")");
    EXPECT_EQ(Lines(), Shown({{"", "It's ALIVE!!!!"}, {"", "Error File nosuch does not exist\n"}}));
    // Cut to eight characters the name is golemxyz, which finds the file GOLEMXYZ.
    Run("createcreature(\"golemxyz-and-more\")");
    // The new creature counts in the sorted list only after the lists are refreshed.
    m_area->RefreshObjectLists();
    EXPECT_EQ(Lines().size(), 3u);
    EXPECT_EQ(Lines().back(), Line("", "It's ALIVE!!!!"));
    ASSERT_EQ(m_area->objectsSorted.GetCount(), before + 1);
    // The creature is looked up by the script name from its file, so this also shows that creation
    // entered it in the name table.
    CGameVariable* pEntry = m_area->nameTable.FindVariable("GOLEM");
    ASSERT_NE(pEntry, nullptr);
    CGameObject* pObject = nullptr;
    ASSERT_EQ(Registry().GetShareFast(pEntry->m_intValue, &pObject), CGameObjectRegistry::kDone);
    // The share is given back at once, as only the pointer from the lookup is needed for the check
    // below.
    Registry().ReleaseShareFast(pEntry->m_intValue);
    EXPECT_TRUE(static_cast<CGameSprite*>(pObject)->m_resRef == CResourceName("GOLEMXYZ"));
}

TEST_F(DebugConsoleTest, ShazamTravelsToAListedAreaWithMMAsTheDefaultEntrance)
{
    CZvVtxScreenWorld& world = *m_app->m_pScreenWorld;
    Run("shazam(\"ar0100\")");
    // The travel is only noted in the world screen; the test reads the noted area and entrance and
    // does not wait for the area to load.
    EXPECT_EQ(world.m_travelArea, CString("AR0100"));
    EXPECT_EQ(world.m_travelLocation, CString("MM"));
    Run("shazam(\"ar0100\",\"10.20\")");
    EXPECT_EQ(world.m_travelLocation, CString("10.20"));
    // A comma ends the token even inside quotes.
    Run("shazam(\"ar0100\",\"10,20\")");
    // The token ends at the comma as "10, and the removal of its first and last character leaves
    // only 1.
    EXPECT_EQ(world.m_travelLocation, CString("1"));
    // Emptied so that a refused command which still set the area would be seen.
    world.m_travelArea.Empty();
    Run("shazam()");
    Run("shazam(\"ar9999\",\"x\")");
    EXPECT_TRUE(world.m_travelArea.IsEmpty());
    const std::string go = "Lua Lua, we gotta go now....";
    // The reply comes before the area is looked up, so the failing commands show it too, followed
    // by the error with the name as typed; without an argument that name is empty.
    EXPECT_EQ(Lines(), Shown({{"", go},
                                           {"", go},
                                           {"", go},
                                           {"", go},
                                           {"", "Error File  does not exist\n"},
                                           {"", go},
                                           {"", "Error File ar9999 does not exist\n"}}));
}

TEST_F(DebugConsoleTest, VariablesAreSetAndShownAsFloatingTextAtTheCorner)
{
    // The variable has to exist first: setting an unknown one, as with "bar" below, only shows
    // "Invalid variable".
    SetGlobal("FOO", 1);
    // The names are given in lower case but shown in capitals, and the value lands in the existing
    // FOO.
    Run("setvar(\"foo\",\"global\",3)");
    EXPECT_EQ(Global("FOO"), 3);
    const auto texts = Floating();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(texts[0]->GetText())), std::string("GLOBAL::FOO == 3") + kSpaces18);
    EXPECT_EQ(texts[0]->m_x, 0);
    EXPECT_EQ(texts[0]->m_y, 0);
    EXPECT_EQ(texts[0]->GetObjectId(), -1);
    // As a COLORREF this is full blue and green without red, which is cyan.
    EXPECT_EQ(texts[0]->GetColour(), 0xFFFF00u);
    EXPECT_EQ(texts[0]->GetKind(), 1);
    EXPECT_EQ(texts[0]->GetFlags(), 0);

    Run("checkvar(\"global::foo\")");
    // The scope and the name are shown as typed, unlike in setvar. An empty scope before the two
    // colons stands for GLOBAL.
    EXPECT_EQ(LastFloating(), std::string("global::foo == 3") + kSpaces18);
    Run("checkvar(\"GLOBAL::foo\")");
    EXPECT_EQ(LastFloating(), std::string("GLOBAL::foo == 3") + kSpaces18);
    Run("checkvar(\"::foo\")");
    EXPECT_EQ(LastFloating(), std::string("GLOBAL::foo == 3") + kSpaces18);
    Run("checkvar(\"foo\",\"GLOBAL\")");
    EXPECT_EQ(LastFloating(), std::string("GLOBAL::foo == 3") + kSpaces18);

    Run("setglobal(\"bar\",\"GLOBAL\",4)");
    EXPECT_EQ(LastFloating(), "Invalid variable");
    Run("checkvar(\"foo\")");
    // A bare name without a scope is refused, although FOO exists as a global variable.
    EXPECT_EQ(LastFloating(), "Invalid variable");
    EXPECT_TRUE(Lines().empty());
}

// One day is 108000 ticks and one hour 4500, so 24 hours make a day. Missing arguments count as 0.
TEST_F(DebugConsoleTest, AddTimeMovesTheClockAndWrapsAround32Bits)
{
    struct Case {
        const char* line;
        uint32_t added;
    };
    // 30000 days are 3240000000 ticks, above the signed limit of 2147483647 but still below 2^32,
    // so the sum has to be unsigned. In the last row 2^31 times 112500 is a multiple of 2^32, so
    // nothing is added.
    const Case cases[] = {
        {"addtime(0,1,0,0)", 4500},
        {"addtime(-1,0,0,0)", 0u - 108000u},
        {"addtime(0,0,1,1)", 915},
        {"addtime(1)", 108000},
        {"addtime()", 0},
        // 30000 days are more ticks than a signed 32-bit sum holds.
        {"addtime(30000,0,0,0)", static_cast<uint32_t>(30000ull * 108000ull)},
        {"addtime(-2147483648,-2147483648,0,0)", static_cast<uint32_t>(0x80000000ull * (108000ull + 4500ull))},
    };
    for (const Case& c : cases) {
        // The difference is taken in unsigned arithmetic, so it is right even when the clock
        // passes zero; a negative step appears as its value modulo 2^32.
        const uint32_t before = m_game->m_clock.m_gameTime;
        Run(c.line);
        EXPECT_EQ(m_game->m_clock.m_gameTime - before, c.added) << c.line;
    }
}

TEST_F(DebugConsoleTest, ExploreCommandsMarkTheFogOfWarOfTheVisibleArea)
{
    // A fog grid of 8 x 8 cells of 32 pixels.
    CVisibility& fog = m_area->visibility;
    fog.width = 8;
    fog.height = 8;
    // The brackets at the end set the cells to zero, so the grid starts wholly unexplored.
    fog.cells = new uint8_t[64]();
    // Counts the cells with the explored bit set and ignores other bits a cell may carry.
    auto explored = [&] {
        int n = 0;
        for (int i = 0; i < 64; ++i)
            n += (fog.cells[i] & CVisibility::ExploredBit) != 0;
        return n;
    };
    Run("explorearea()");
    EXPECT_EQ(explored(), 64);
    // Takes a point, a radius and a switch; 1 hides the circle again. The point 128,128 lies in
    // cell 4,4, as 128 / 32 = 4. Cell 0,0 is farther away than 64 pixels and stays explored.
    Run("exploremapchunk(128,128,64,1)");
    EXPECT_EQ(fog.GetCell(4, 4) & CVisibility::ExploredBit, 0);
    EXPECT_NE(fog.GetCell(0, 0) & CVisibility::ExploredBit, 0);
    Run("unexplorearea()");
    EXPECT_EQ(explored(), 0);
    // Without the fourth argument the circle is explored, the same as with 0.
    Run("exploremapchunk(128,128,64)");
    EXPECT_NE(fog.GetCell(4, 4) & CVisibility::ExploredBit, 0);
    EXPECT_EQ(fog.GetCell(0, 0) & CVisibility::ExploredBit, 0);
    // Points and radii at the ends of 32 bits reach the grid's edges at most.
    Run("unexplorearea()");
    // A point far outside with the largest radius, then a radius below zero. Neither may mark a
    // cell, and sums of such values do not fit in 32 bits.
    Run("exploremapchunk(-2147483648,-2147483648,2147483647,0)");
    Run("exploremapchunk(0,0,-2147483648,0)");
    EXPECT_EQ(explored(), 0);
    // Hides instead of exploring, from the opposite end of the range; here it only matters that
    // the command comes back.
    Run("exploremapchunk(2147483647,2147483647,2147483647,1)");
    // Only the two commands for the whole area reply; the circle commands stay silent.
    EXPECT_EQ(Lines(), Shown({{"", "Magellan would have wept to see it all at once."},
                                           {"", "Holy $%@!, I can't see!"},
                                           {"", "Holy $%@!, I can't see!"}}));
}

// One object for each case that decides who dies: the first member, another member, a stranger,
// one creature in the back list, one in the front list, and a script runner, which is no creature.
TEST_F(DebugConsoleTest, ArmageddonKillsEveryCreatureButTheFirstMemberOutsideTheFrontList)
{
    CGameSprite& first = NewCreature(true);
    CGameSprite& second = NewCreature(true);
    CGameSprite& stranger = NewCreature(false);
    CGameSprite& lying = NewCreature(false, "", CGameObject::LIST_BACK);
    CGameSprite& front = NewCreature(false, "", CGameObject::LIST_FRONT);
    CGameAreaScriptRunner& runner = NewRunner();
    Run("armageddon()");
    EXPECT_EQ(Lines(), Shown({{"", "World ends at 10:00,  Film at 11:00"}}));
    std::vector<int32_t> targets;
    // The deaths are queued as effects and not carried out by the command, so the messages can be
    // read before anything has died.
    for (CMessageAddEffect* pMessage : Queued<CMessageAddEffect>()) {
        targets.push_back(pMessage->m_targetId);
        EXPECT_EQ(pMessage->m_pEffect->opcode, 13);
        EXPECT_EQ(pMessage->m_pEffect->param2, 4);
        // Every victim is named as the source of its own effect, which the check of the triggers
        // further down relies on.
        EXPECT_EQ(pMessage->m_pEffect->sourceId, pMessage->m_targetId);
        EXPECT_EQ(pMessage->m_pEffect->targetId, pMessage->m_targetId);
    }
    // The main list first (in its depth order), then the back list.
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[2], lying.GetId());
    // The creatures stand at the same point, so the order of the first two is not fixed and both
    // sides are sorted before they are compared.
    std::sort(targets.begin(), targets.begin() + 2);
    std::vector<int32_t> expected{second.GetId(), stranger.GetId()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(std::vector<int32_t>(targets.begin(), targets.begin() + 2), expected);

    // Each death, run, tells its creature that it was killed (trigger 75):
    // the creature is the death's source.
    for (CMessageAddEffect* pMessage : Queued<CMessageAddEffect>())
        pMessage->Run();
    // Other triggers may be queued as well, so only number 75 with the creature itself as caller
    // is collected.
    std::vector<int32_t> killed;
    for (CMessageAddTrigger* pMessage : Queued<CMessageAddTrigger>())
        if (pMessage->m_trigger.m_id == 75 && pMessage->m_callerId == pMessage->m_targetId)
            killed.push_back(pMessage->m_targetId);
    std::sort(killed.begin(), killed.end());
    std::vector<int32_t> victims = targets;
    std::sort(victims.begin(), victims.end());
    EXPECT_EQ(killed, victims);
    // These three are not used again; that they are in the area and are missing from the targets
    // is the point.
    static_cast<void>(first);
    static_cast<void>(front);
    static_cast<void>(runner);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(DebugConsoleTest, WalkAndRunScalesLeaveEverythingButTheCharacterClassAlone)
{
    // A creature whose animation is not of the character class.
    CGameSprite& creature = NewCreature(false);
    // The creature owns its animation type, so the old one is deleted before another takes its
    // place. The plain base class stands for an animation without walk and run scales.
    delete creature.m_animation.m_animationType;
    creature.m_animation.m_animationType = new CGameAnimationType;
    m_area->hoverObjectId = creature.GetId();
    // The scale is passed in quotes as a string, since unquoted numbers become integers and would
    // lose their fraction.
    Run("setwalkscale(\"1.5\")");
    Run("setrunscale(\"2.5\")");
    EXPECT_EQ(creature.GetAnimation().GetMoveScale(), 0.0);
    // With -1 there is no object under the pointer, and the command has to return without a lookup
    // that fails.
    m_area->hoverObjectId = -1;
    Run("setwalkscale(\"1.5\")");
    // A character under the pointer is taken and given back.
    CGameSprite& character = NewCreature(false);
    delete character.m_animation.m_animationType;
    const BYTE colors[7] = {};
    auto* pCharacter = new CGameAnimationTypeZorvanthelCharacter(0xE032, colors, 0);
    character.m_animation.m_animationType = pCharacter;
    // The commands act on the object under the pointer, not on the selected creatures.
    m_area->hoverObjectId = character.GetId();
    Run("setrunscale(\"0.5\")");
    Run("setwalkscale(\"1.25\")");
    EXPECT_DOUBLE_EQ(pCharacter->m_runScale, 0.5);
    EXPECT_DOUBLE_EQ(pCharacter->m_walkScale, 1.25);
    // Covers the three ways through the commands: another animation, no object, and a character
    // that is changed.
    EXPECT_EQ(SharesHeld(), 0);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(DebugConsoleTest, SoundsPlayTheFirstEightCharactersOfTheirNames)
{
    // The voices stay in the playing list only while the mixer's callback is held, so the first
    // sound is still there when the second is checked.
    StartMixer();
    // Cut to eight characters this is voicelng, one of the two sound files written in SetUp.
    Run("playsound(\"voicelngextra\",50,22050)");
    EXPECT_EQ(PlayingChannels(), (std::vector<int32_t>{0}));
    Run("movetopoint()");
    auto channels = PlayingChannels();
    std::sort(channels.begin(), channels.end());
    // The command adds a voice on channel 5 beside the earlier one on channel 0. The channels are
    // sorted first, so the order of the list does not matter.
    EXPECT_EQ(channels, (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(Lines(), Shown({{"", "No matter where you go, there you are..."}}));
}

// These methods are called directly on a console object, since no typed command leads to them.
TEST_F(DebugConsoleTest, HandlersNoCommandReachesWorkWhenCalled)
{
    CGameSprite& selected = NewCreature(true);
    CGameSprite& other = NewCreature(true);
    // Only one of the two members is selected, so a handler that went through the whole party
    // would show on the other.
    m_game->selectionGroup.AddMember(&selected);
    CDebugConsole console;

    m_game->m_partyGold = 10;
    console.AddFiveHundredGold();
    console.AddPartyGold(-20);
    // 10 + 500 - 20 = 490; a negative amount takes gold away.
    EXPECT_EQ(m_game->m_partyGold, 490);

    console.SetSelectedExperience(1234);
    // Experience fills four bytes, kept in the byte order of the file, so it is read as a
    // little-endian value and not through a cast.
    EXPECT_EQ(platform::ReadLE32(&Base(selected, CGameSprite::OFS_EXPERIENCE)), 1234u);
    EXPECT_EQ(platform::ReadLE32(&Base(other, CGameSprite::OFS_EXPERIENCE)), 0u);

    // Of the three test items only "potn08" is listed; the others report.
    console.GiveTestPotions();
    ASSERT_NE(selected.m_equipment.m_items[22], nullptr);
    EXPECT_EQ(selected.m_equipment.m_items[22]->m_usageCount1, 5);
    EXPECT_EQ(selected.m_equipment.m_items[23], nullptr);
    EXPECT_EQ(Lines(), Shown({{"", "Error File potn20 does not exist\n"},
                                           {"", "Error File scrlpet does not exist\n"}}));

    m_area->viewport.viewRect = {0, 0, 640, 400};
    m_area->pointerPos = {100, 50};
    // Clears what the earlier handlers left in the queue, so that the single order found below
    // comes from this call.
    m_app->m_cMessageQueue.RemoveAll();
    console.OrderSelectedToPointer();
    const auto orders = Queued<CMessageInsertAction>();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]->m_targetId, selected.GetId());
    EXPECT_EQ(orders[0]->m_action.m_id, 48);

    m_log.Clear();
    console.ChangeProtagonistStat(1, 3, 5);
    // The change's own line (its talk-table text, none here) comes first.
    EXPECT_EQ(Lines(), Shown({{"", ""}, {"", "Don't you go messin' with my Stats!"}}));
    EXPECT_EQ(ScriptEngineInit(), 1);
    EXPECT_EQ(ScriptEngineUninit(), 1);
    EXPECT_EQ(SharesHeld(), 0);
}

// ---- Creature commands ----

TEST_F(DebugConsoleTest, ChangeStatsKeepsLowArgumentsAndLimitsTheRest)
{
    CGameSprite& member = NewCreature(true);
    Base(member, CGameSprite::OFS_STRENGTH) = 17;
    Base(member, CGameSprite::OFS_STRENGTH_EXTRA) = 50;
    // Arguments below 3 keep the current value, so strength stays 17, and those above 25 are cut,
    // so 30 becomes 25. The exceptional strength next to it is cleared even though strength itself
    // is kept.
    Run("changestats(2,30,10,10,10,10)");
    EXPECT_EQ(Base(member, 0x238), 17);
    EXPECT_EQ(Base(member, 0x239), 0);
    EXPECT_EQ(Base(member, 0x23D), 25);
    for (uint32_t offset : {0x23Au, 0x23Bu, 0x23Cu, 0x23Eu})
        EXPECT_EQ(Base(member, offset), 10) << offset;
    // The computed values change along with the base ones, so the new abilities count at once.
    EXPECT_EQ(member.m_derivedStats.m_constitution, 25);
    EXPECT_EQ(member.m_derivedStats.m_strength, 17);
    EXPECT_EQ(Lines(), Shown({{"", "Hero's abilities are now 17 25 10 10 10 10"}}));

    // A current value below 3 is raised to 3.
    Base(member, CGameSprite::OFS_STRENGTH) = 1;
    // The second argument sets the value at 0x23D, where -5 keeps the earlier 25. 26 is cut to 25,
    // 3 is just high enough to be stored, and 2 and 1 keep the 10 from before.
    Run("changestats(0,-5,26,3,2,1)");
    EXPECT_EQ(Base(member, 0x238), 3);
    EXPECT_EQ(Base(member, 0x23D), 25);
    EXPECT_EQ(Base(member, 0x23C), 25);
    EXPECT_EQ(Base(member, 0x23A), 3);
    EXPECT_EQ(Base(member, 0x23B), 10);
    EXPECT_EQ(Base(member, 0x23E), 10);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(DebugConsoleTest, PickPocketsIsLimitedAndLeavesTheComputedSkill)
{
    CGameSprite& member = NewCreature(true);
    // Kept to show that only the base value changes, unlike with changestats, which sets both.
    const int8_t computed = member.m_derivedStats.m_pickPockets;
    Run("setpickpockets(150)");
    EXPECT_EQ(Base(member, 0x06A), 100);
    Run("setpickpockets(-5)");
    EXPECT_EQ(Base(member, 0x06A), 0);
    EXPECT_EQ(member.m_derivedStats.m_pickPockets, computed);
    EXPECT_EQ(Lines(), Shown({{"", "Hero's pick pockets is now 100"}, {"", "Hero's pick pockets is now 0"}}));
}

TEST_F(DebugConsoleTest, MoraleFindsTheProtagonistOrAScriptNameButNoBracketedName)
{
    CGameSprite& member = NewCreature(true, "HERO");
    CGameSprite& guard = NewCreature(false, "GUARD");
    Run("setmorale(\"PrOtAgOnIsT\",300)");
    // The field is a single byte, so 300 is stored as 300 - 256 = 44, while the reply still names
    // 300.
    EXPECT_EQ(Base(member, CGameSprite::OFS_MORALE), 44);
    Run("setmorale(\"guard\",7)");
    EXPECT_EQ(Base(guard, CGameSprite::OFS_MORALE), 7);
    // A selector in brackets is taken as a plain name and matches no creature, even with a
    // protagonist in the party.
    Run("setmorale(\"[PC]\",9)");
    Run("setmorale(\"nobody\",9)");
    EXPECT_EQ(Lines(), Shown({{"", "HERO motrale set to 300"},
                                           {"", "GUARD motrale set to 7"},
                                           {"", "No creatures found matching [PC]"},
                                           {"", "No creatures found matching nobody"}}));
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(DebugConsoleTest, ClassChangeSetsTheThreeSelectorsOrRefusesOtherClasses)
{
    // Without a protagonist nothing changes and nothing is said.
    Run("heroclass(2)");
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(Queued<CMessageUpdateCreature>().empty());

    CGameSprite& hero = NewCreature(true);
    // The three selectors start with different classes, 2, 4 and 1, so that a refused change shows
    // each one left alone.
    hero.m_baseTypeAI = CAIObjectType(2, 1, 1, 4, 0, 1);
    hero.m_startTypeAI = CAIObjectType(2, 1, 1, 1, 0, 1);
    // 3 is not among the accepted values 1, 2 and 4, so the reply is the refusal and no class
    // changes.
    Run("heroclass(3)");
    EXPECT_EQ(hero.m_typeAI.m_class, 2);
    EXPECT_EQ(hero.m_baseTypeAI.m_class, 4);
    EXPECT_EQ(hero.m_startTypeAI.m_class, 1);
    Run("heroclass(2)");
    EXPECT_EQ(hero.m_typeAI.m_class, 2);
    EXPECT_EQ(hero.m_typeAI.m_allegiance, 2);
    EXPECT_EQ(hero.m_baseTypeAI.m_class, 2);
    EXPECT_EQ(hero.m_startTypeAI.m_class, 2);
    // The start selector takes the kept one's other values.
    EXPECT_EQ(hero.m_startTypeAI.m_race, 1);
    Run("heroclass(1)");
    EXPECT_EQ(hero.m_typeAI.m_class, 1);
    // The first half of these messages goes in the speaker's place and the second in the text.
    EXPECT_EQ(Lines(), Shown({{"Invalid class.", "Only Mage (1), Fighter (2), or Thief (4)."},
                                           {"Class Changed.", "Have a nice day."},
                                           {"Class Changed.", "Have a nice day."}}));
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(DebugConsoleTest, CompanionCommandAlternatesTheDialogue)
{
    CGameSprite& companion = NewCreature(false, "ALDRIC");
    // Any dialogue other than DALDRIC leads to DALDRIC first; only from there does the command go
    // on to DALDRIC1.
    companion.m_dialog = CResourceName("OTHER");
    Run("aldrictalk()");
    EXPECT_TRUE(companion.m_dialog == CResourceName("DALDRIC"));
    // The name of the command is matched without regard to case here too.
    Run("AldricTalk()");
    EXPECT_TRUE(companion.m_dialog == CResourceName("DALDRIC1"));
    Run("aldrictalk()");
    EXPECT_TRUE(companion.m_dialog == CResourceName("DALDRIC"));
    ASSERT_EQ(Lines().size(), 3u);
    // The reply names the dialogue after the change, not the one before it.
    EXPECT_EQ(Lines()[1], Line("", "Aldric now talks with DALDRIC1"));
}

} // namespace
