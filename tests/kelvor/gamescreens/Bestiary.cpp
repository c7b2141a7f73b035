// The bestiary: reading "BEAST.INI" (clamps, image names), the sorted list
// of known creatures of the current class, choosing a creature (its
// description and picture), the class buttons, story knowledge, and the
// known flags of the saved game.
#include "kelvor/gamescreens/JournalRig.h"

#include "resource/DkDimm.h"

#include "fixtures/IniWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fixtures::BeastDesc;
using fixtures::kJournalBeastList;
using fixtures::kJournalBeastPanel;
using fixtures::kJournalBeastText;
using fixtures::kJournalClassFirst;
using fixtures::kJournalClassSecond;

class Bestiary : public JournalRigTest {
protected:
    // Starts a game on the creatures, marks the given entries known and
    // opens the bestiary page.
    void OpenBestiary(const std::vector<BeastDesc>& beasts, std::initializer_list<int32_t> known)
    {
        WriteBeasts(beasts);
        StartGame();
        for (int32_t n : known)
            Journal().SetBeastKnown(n);
        Open();
        PressKey('B');
    }
    std::string List() { return AreaText(kJournalBeastPanel, kJournalBeastList); }
    std::string Description() { return AreaText(kJournalBeastPanel, kJournalBeastText); }
    std::vector<CBeastEntry> Read(const std::string& text, int32_t& count)
    {
        WriteBeastsText(text);
        std::array<CBeastEntry, CBeastEntry::kMaxBeasts> entries;
        count = CBeastEntry::ReadDefinitions(CVtxScreenJournal::GetDefinitionPath("BEAST.INI"), entries);
        return std::vector<CBeastEntry>(entries.begin(), entries.end());
    }
    // A creature with descriptions 800 + 10 * n + d and a picture.
    static BeastDesc Described(uint32_t name, const std::string& global, const std::string& image = "")
    {
        BeastDesc beast = Beast(name);
        for (uint32_t d = 0; d < 10; ++d)
            beast.desc.push_back(800 + d);
        beast.global = global;
        beast.imageKnown = image;
        return beast;
    }
};

// A to Z fold to a to z, other bytes count by value, a prefix sorts first.
TEST_F(Bestiary, KnownNamesSortWithoutRegardToCase)
{
    AddTexts({{900, "zeta"}, {901, "Eta"}, {902, "_theta"}, {903, "eta3"}, {904, "Beta"}, {905, "alpha"}});
    OpenBestiary({Beast(900), Beast(901), Beast(902), Beast(903), Beast(904), Beast(905)}, {0, 1, 2, 3});
    EXPECT_EQ(List(), "_theta|Eta|eta3|zeta");
    // The line ids are display positions: the sorted known entries first.
    EXPECT_EQ(LineIds(kJournalBeastPanel, kJournalBeastList), (std::vector<int32_t>{0, 1, 2, 3}));
    Journal().SetBeastKnown(4);
    Journal().SetBeastKnown(5);
    Open();
    EXPECT_EQ(List(), "_theta|alpha|Beta|Eta|eta3|zeta");
}

// Only known entries of the current class are listed; class 2 never.
TEST_F(Bestiary, TheListHoldsTheKnownCreaturesOfTheClassShown)
{
    AddTexts({{900, "Gull"}, {901, "Wraith"}, {902, "Adder"}, {903, "Golem"}, {904, "Shade"}});
    OpenBestiary({Beast(900, 0), Beast(901, 1), Beast(902, 0), Beast(903, 2), Beast(904, 1)}, {0, 1, 3, 4});
    EXPECT_EQ(List(), "Gull");
    Click(kJournalBeastPanel, kJournalClassSecond);
    EXPECT_EQ(Journal().m_beastClass, 1);
    EXPECT_EQ(List(), "Shade|Wraith");
    PressKey('P');
    EXPECT_EQ(List(), "Gull");
    EXPECT_EQ(Journal().m_beastClass, 0);
}

// No creature of the class: the single line 3594; choosing it shows 3595
// and "IMAGE"; before any choice the picture is "DEFAULT".
TEST_F(Bestiary, WithoutKnownCreaturesThePlaceholderLineShowsImage)
{
    AddTexts({{900, "Gull"}});
    OpenBestiary({Beast(900, 1)}, {0});
    AttachDisplay(Journal(), false);
    EXPECT_EQ(List(), "T3594 No creature known");
    EXPECT_EQ(LineIds(kJournalBeastPanel, kJournalBeastList), (std::vector<int32_t>{20067}));
    RenderFrame();
    EXPECT_EQ(PictureName(), "DEFAULT");
    ClickLine(kJournalBeastPanel, kJournalBeastList, 0);
    EXPECT_EQ(Description(), "T3595 Nothing to tell");
    RenderFrame();
    EXPECT_EQ(PictureName(), "IMAGE");
    EXPECT_EQ(Pixel(339, 179), Rgb(fixtures::kJournalImageColour));
}

// A chosen creature shows its picture; the button of the class shown does
// nothing (the picture stays), the other asks for "DEFAULT".
TEST_F(Bestiary, ChoosingACreatureShowsItsPictureAndTheShownClassButtonDoesNothing)
{
    AddTexts({{900, "Gull"}, {800, "A sea bird"}});
    WritePicture("GULLPIC", 0x10A020);
    OpenBestiary({Described(900, "XXXXXXXX", "gullpic")}, {0});
    AttachDisplay(Journal(), false);
    RenderFrame();
    ClickLine(kJournalBeastPanel, kJournalBeastList, 0);
    EXPECT_EQ(Description(), "A sea bird");
    RenderFrame();
    EXPECT_EQ(PictureName(), "GULLPIC");
    EXPECT_EQ(Pixel(339, 179), Rgb(0x10A020));

    Click(kJournalBeastPanel, kJournalClassFirst);
    EXPECT_EQ(Description(), "A sea bird");
    EXPECT_EQ(Journal().m_pendingPicture.load(), CVtxScreenJournal::kNoPicture);
    RenderFrame();
    EXPECT_EQ(PictureName(), "GULLPIC");
    Click(kJournalBeastPanel, kJournalClassSecond);
    RenderFrame();
    EXPECT_EQ(PictureName(), "DEFAULT");
}

// The description a creature's global variable picks.
TEST_F(Bestiary, TheGlobalVariablePicksTheDescription)
{
    std::map<uint32_t, std::string> texts = {{900, "Gull"}};
    for (uint32_t d = 0; d < 10; ++d)
        texts[800 + d] = "desc" + std::to_string(d);
    AddTexts(texts);
    const struct {
        const char* global;
        bool set;
        int32_t value;
        const char* shown;
    } cases[] = {
        {"XXXXXXXX", true, 3, "desc0"},   // none, even when a variable of that name holds 3
        {"GULL_LORE", true, 3, "desc3"},  {"GULL_LORE", true, 9, "desc9"},
        {"GULL_LORE", true, 10, "desc0"}, {"GULL_LORE", true, -1, "desc0"},
        {"NO_SUCH_VAR", false, 0, "desc0"},
        // Only "XXXXXXXX" itself means none: in lower case it names the
        // variable, which the table finds without regard to case.
        {"xxxxxxxx", false, 0, "desc3"},
    };
    for (const auto& c : cases) {
        if (c.set)
            SetGlobal(c.global, c.value);
        WriteBeasts({Described(900, c.global)});
        Journal().OnGameEnd();
        StartGame();
        Journal().SetBeastKnown(0);
        Open();
        PressKey('B');
        ClickLine(kJournalBeastPanel, kJournalBeastList, 0);
        EXPECT_EQ(Description(), c.shown) << c.global << " " << c.value;
        PressKey(VK_ESCAPE);
    }
}

TEST_F(Bestiary, TheStoryVariableMarksEntry38KnownForGood)
{
    WriteBeasts(std::vector<BeastDesc>(40, Beast(900)));
    StartGame();
    Open();
    EXPECT_EQ(Journal().GetBeastKnown(38), 0);
    SetGlobal(CVtxScreenJournal::kStoryVariable, 1);
    Open();
    EXPECT_EQ(Journal().GetBeastKnown(38), 1);
    SetGlobal(CVtxScreenJournal::kStoryVariable, 0);
    Open();
    EXPECT_EQ(Journal().GetBeastKnown(38), 1);
    EXPECT_EQ(Journal().GetBeastKnown(37), 0);
}

// Reading: the count held to 0..256, image names cut to 8 characters,
// the defaults, and the known flags of the entries read cleared (those
// beyond the count kept).
TEST_F(Bestiary, ReadingHoldsTheCountAndCutsImageNames)
{
    int32_t count = 0;
    Read(fixtures::IniWriter().Section("init").Set("beastcount", 300).Text(), count);
    EXPECT_EQ(count, 256);
    Read(fixtures::IniWriter().Section("init").Set("beastcount", -4).Text(), count);
    EXPECT_EQ(count, 0);
    const std::vector<CBeastEntry> entries = Read(fixtures::IniWriter()
                                                      .Section("init").Set("beastcount", 2)
                                                      .Section("0")
                                                      .Set("name", 900).Set("desc9", 809)
                                                      .Set("imageKnown", "longpicturename")
                                                      .Set("imageUnknown", "other").Set("class", 65536 + 2)
                                                      .Set("global", "LORE").Set("killvar", "KILLS")
                                                      .Text(),
                                                  count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(entries[0].m_name, 900u);
    EXPECT_EQ(entries[0].m_desc[9], 809u);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(entries[0].m_imageKnown.GetString())), "LONGPICT");
    EXPECT_EQ(std::string(static_cast<LPCSTR>(entries[0].m_imageUnknown.GetString())), "OTHER");
    EXPECT_EQ(entries[0].m_class, 2);
    EXPECT_STREQ(entries[0].m_global, "LORE");
    EXPECT_STREQ(entries[0].m_killvar, "KILLS");
    EXPECT_EQ(entries[1].m_class, 1);
    EXPECT_TRUE(entries[1].m_imageKnown.IsEmpty());
    EXPECT_STREQ(entries[1].m_global, "XXXXXXXX");
    EXPECT_STREQ(entries[1].m_killvar, "XXXXXXXX");

    Journal().SetBeastKnown(1);
    Journal().SetBeastKnown(200);
    WriteBeasts({Beast(900), Beast(901)});
    StartGame();
    EXPECT_EQ(Journal().GetBeastKnown(1), 0);
    EXPECT_EQ(Journal().GetBeastKnown(200), 1);
}

// "imageUnknown" and "killvar" show nothing; an "imageKnown" that names no
// bitmap leaves the picture empty; binding the held name again changes
// nothing, and another name hands the old bitmap back.
TEST_F(Bestiary, PicturesComeFromImageKnownOnly)
{
    AddTexts({{900, "Gull"}, {901, "Ghost"}, {800, "A sea bird"}});
    WritePicture("GULLPIC", 0x10A020);
    BeastDesc gull = Described(900, "XXXXXXXX", "GULLPIC");
    gull.imageUnknown = "IMAGE";
    gull.killvar = "GULL_KILLS";
    BeastDesc ghost = Described(901, "XXXXXXXX", "NOSUCH");
    ghost.imageUnknown = "GULLPIC";
    OpenBestiary({gull, ghost}, {0, 1});
    AttachDisplay(Journal(), false);
    SetGlobal("GULL_KILLS", 5);
    ClickLine(kJournalBeastPanel, kJournalBeastList, 1);   // "Gull" sorts after "Ghost"
    EXPECT_EQ(Description(), "A sea bird");
    RenderFrame();
    EXPECT_EQ(PictureName(), "GULLPIC");
    CResource* pGull = Journal().m_picture.GetResource();
    ASSERT_NE(pGull, nullptr);
    CKeyEntry* pEntry = m_app->m_dimm.m_keyTable.FindEntry(CResourceName("GULLPIC"), 1);
    ASSERT_NE(pEntry, nullptr);
    const auto holders = pEntry->m_holderCount;
    Journal().LoadPicture(CResourceName("GULLPIC"));
    EXPECT_EQ(Journal().m_picture.GetResource(), pGull);
    EXPECT_EQ(pEntry->m_holderCount, holders);

    ClickLine(kJournalBeastPanel, kJournalBeastList, 0);
    RenderFrame();
    EXPECT_TRUE(Journal().m_picture.GetResRef().IsEmpty());
    EXPECT_EQ(Journal().m_picture.GetResource(), nullptr);
    EXPECT_EQ(pEntry->m_holderCount, holders - 1);
}

// The 256 flags by file index, whatever the entry count.
TEST_F(Bestiary, TheSavedBlockHoldsAllFlagsByFileIndex)
{
    WriteBeasts({Beast(900), Beast(901)});
    StartGame();
    uint8_t block[256] = {};
    block[1] = 1;
    block[2] = 1;
    block[255] = 1;
    Journal().ClearBeastKnown();
    Journal().ReadBeastKnown(block);
    for (int32_t n : {-1, 256, 1000})
        Journal().SetBeastKnown(n);
    Journal().SetBeastKnown(7);
    uint8_t saved[256];
    Journal().WriteBeastKnown(saved);
    for (int n = 0; n < 256; ++n)
        EXPECT_EQ(saved[n], n == 1 || n == 2 || n == 7 || n == 255 ? 1 : 0) << n;
    Journal().ClearBeastKnown();
    Journal().WriteBeastKnown(saved);
    for (uint8_t flag : saved)
        EXPECT_EQ(flag, 0);
}

} // namespace
