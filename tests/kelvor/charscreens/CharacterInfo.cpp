// The record panel of the character record screen: the ability captions,
// the information text's sections and lines, the class blocks, the
// alignment, gender and faction pictures and the panel's state.
#include "kelvor/charscreens/CharacterRig.h"

#include "game/CVariableHash.h"
#include "projectile/ZvGlobals.h"
#include "ui/controls/PushButtons.h"

#include <algorithm>
#include <string>
#include <vector>

namespace characterinfotest {

// Control ids of captions on the main record panel, for use with CaptionText and CaptionColour.
constexpr uint32_t kStrengthCaption = 0x1000000E;
constexpr uint32_t kIntelligenceCaption = 0x1000000F;
constexpr uint32_t kTitleCaption = 0x10000014;
constexpr uint32_t kGenderCaption = 0x10000015;
constexpr uint32_t kNameCaption = 0x1000000A;

// Fixture for the record panel. Show adds a member, selects it and builds the panel; a test may
// then change the creature's data and call Rebuild to see the effect. The text helpers all read
// through Lines, which drops trailing blanks, so expected entries are written without them.
class CharacterInfoTest : public CharacterRigTest {
protected:
    // Adds the member, selects it and builds the record.
    CGameSprite& Show(const Member& m = {})
    {
        const int32_t id = AddMember(m);
        // An EXPECT is used because the fatal assertions need a function that returns void.
        EXPECT_GE(id, 0);
        // The new member takes the last slot, so its index is the party count less one. Calling
        // Show again moves the selection to the newer member.
        Screen().m_selectedMember = m_game->m_partyCount - 1;
        Screen().UpdateInformation(1);
        return *PartyMember(static_cast<int16_t>(m_game->m_partyCount - 1));
    }
    // Needed after each direct change to the creature, since the panel shows what it read at the
    // last build. The argument 1 also moves the text back to its top.
    void Rebuild() { Screen().UpdateInformation(1); }
    // The entries of the information text; the area ends a wrapped entry
    // with a blank, which is left out here.
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines = AreaStrings(fixtures::kRecMainPanel, fixtures::kRecInfoText);
        // An entry made only of blanks becomes an empty string, which is how the tests recognise a
        // spacer.
        for (std::string& line : lines)
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
        return lines;
    }
    // The lines that start with a label's text and ": ".
    std::vector<std::string> LinesOf(uint32_t ref)
    {
        const std::string prefix = Fetch(ref) + ":";
        std::vector<std::string> out;
        for (const std::string& line : Lines())
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        return out;
    }
    // The line right after a heading ("<none>" when the heading is missing).
    std::string After(uint32_t heading)
    {
        const std::vector<std::string> lines = Lines();
        const auto it = std::find(lines.begin(), lines.end(), Fetch(heading));
        if (it == lines.end() || it + 1 == lines.end())
            return "<none>";
        return *(it + 1);
    }
    // Matches a whole entry, not a part of one, so the value and its sign must be right as well.
    bool Has(const std::string& line)
    {
        const std::vector<std::string> lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static std::string Fetch(uint32_t ref) { return static_cast<LPCSTR>(CGameScreen::FetchString(ref)); }
    CUIControlTextArea* Area()
    {
        return Control<CUIControlTextArea>(fixtures::kRecMainPanel, fixtures::kRecInfoText);
    }
    uint32_t CaptionColour(uint32_t id)
    {
        auto* pCaption = Control<CUIControlCaption>(fixtures::kRecMainPanel, id);
        // The fallback equals none of the colours the tests expect, so a missing caption shows up
        // as a failed comparison and not as a crash.
        return pCaption != nullptr ? pCaption->m_cFont.m_rgbFirst : 0xDEADBEEF;
    }
    // Must run before the panel is built, because the faction pages are worked out then. The
    // assertion ends only this helper, not the test that calls it.
    void SetGlobal(const char* szName, int32_t nValue)
    {
        CGameVariable variable;
        variable.SetName(szName);
        variable.m_intValue = nValue;
        ASSERT_TRUE(m_game->GetVariables()->AddVariable(variable));
    }
    CUIControlButtonCharacterFaction* Faction()
    {
        return Control<CUIControlButtonCharacterFaction>(fixtures::kRecMainPanel, fixtures::kRecFaction);
    }
};

TEST_F(CharacterInfoTest, StrengthShowsItsBonusOnlyAtEighteen)
{
    CGameSprite& c = Show();
    // The bonus is shown only with strength 18, in two digits. A bonus of 100 reads "18/00", a
    // bonus of 0 shows no slash, and 17 with bonus 50 is plain "17".
    const struct {
        uint8_t strength, bonus;
        const char* shown;
    } cases[] = {{18, 0, "18"}, {18, 100, "18/00"}, {18, 76, "18/76"}, {17, 50, "17"}, {3, 0, "3"}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.shown);
        // Base and derived values are set alike. If they differed, the caption would turn red and
        // the colour check below would fail.
        Header8(c, CGameSprite::OFS_STRENGTH) = t.strength;
        Header8(c, CGameSprite::OFS_STRENGTH_EXTRA) = t.bonus;
        c.GetDerivedStats().m_strength = static_cast<int8_t>(t.strength);
        c.GetDerivedStats().m_strengthExtra = static_cast<int8_t>(t.bonus);
        Rebuild();
        EXPECT_EQ(CaptionText(fixtures::kRecMainPanel, kStrengthCaption), t.shown);
        EXPECT_EQ(CaptionColour(kStrengthCaption), 0xFFFFFFu);
    }
}

TEST_F(CharacterInfoTest, AnAbilityThatDiffersFromTheBaseIsRed)
{
    CGameSprite& c = Show();
    EXPECT_EQ(CaptionColour(kIntelligenceCaption), 0xFFFFFFu);
    c.GetDerivedStats().m_intelligence = 15; // base 12
    c.GetDerivedStats().m_strengthExtra = 10; // base 0: strength counts its bonus
    Rebuild();
    EXPECT_EQ(CaptionText(fixtures::kRecMainPanel, kIntelligenceCaption), "15");
    // A COLORREF keeps red in its lowest byte, so 255 is pure red.
    EXPECT_EQ(CaptionColour(kIntelligenceCaption), 255u);
    // The strength number itself did not change; the bonus alone is enough to colour the caption.
    EXPECT_EQ(CaptionColour(kStrengthCaption), 255u);
    // Going back to the base values must restore white, so the colour is set on every build and
    // does not stick.
    c.GetDerivedStats().m_intelligence = 12;
    c.GetDerivedStats().m_strengthExtra = 0;
    Rebuild();
    EXPECT_EQ(CaptionColour(kIntelligenceCaption), 0xFFFFFFu);
    EXPECT_EQ(CaptionColour(kStrengthCaption), 0xFFFFFFu);
}

TEST_F(CharacterInfoTest, AttacksCountHalvesFromSix)
{
    CGameSprite& c = Show();
    // Character 189 is the one-half sign in the Windows Latin code page. It is built from its
    // number to keep the source free of that byte.
    const std::string half(1, static_cast<char>(189));
    // Values up to 5 are whole attacks. From 6 on the value stands for n - 6 attacks and a half: 6
    // is a half, 7 is one and a half, 9 is three and a half.
    const struct {
        uint8_t attacks;
        std::string shown;
    } cases[] = {{1, "1"}, {5, "5"}, {6, half}, {7, "1" + half}, {9, "3" + half}};
    for (const auto& t : cases) {
        SCOPED_TRACE(int(t.attacks));
        c.GetDerivedStats().m_numberOfAttacks = t.attacks;
        Rebuild();
        // Comparing the whole list also proves that the line appears exactly once.
        EXPECT_EQ(LinesOf(4209), std::vector<std::string>{Fetch(4209) + ": " + t.shown});
    }
}

TEST_F(CharacterInfoTest, LineBuildersFormatTheirValues)
{
    Show();
    CUIControlTextArea* pArea = Area();
    ASSERT_NE(pArea, nullptr);
    const std::string label = Fetch(33642);
    const struct {
        // Kind 0 takes base a and current b and adds the difference if there is one: 10 and 12
        // give "12 (+2)". Kind 1 puts a plus sign before positive values only. Kind 2 draws one
        // plus sign per level from 1 to 19 and adds no line outside that range.
        int kind; // 0 compared, 1 modifier, 2 proficiency
        int32_t a, b;
        std::vector<std::string> shown;
    } cases[] = {
        {0, 10, 10, {label + ": 10"}},
        {0, 10, 12, {label + ": 12 (+2)"}},
        {0, 12, 10, {label + ": 10 (-2)"}},
        {1, 0, 0, {label + ": 0"}},
        {1, 3, 0, {label + ": +3"}},
        {1, -2, 0, {label + ": -2"}},
        {2, 0, 0, {}},
        {2, -1, 0, {}},
        {2, 1, 0, {label + " +"}},
        {2, 3, 0, {label + " +++"}},
        {2, 19, 0, {label + " " + std::string(19, '+')}},
        {2, 20, 0, {}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << t.kind << " " << t.a << " " << t.b);
        // Each case starts from an empty area, so a builder that adds nothing is seen as an empty
        // list.
        pArea->RemoveAll();
        if (t.kind == 0)
            Screen().AddComparedLine(pArea, 33642, t.a, t.b);
        else if (t.kind == 1)
            Screen().AddModifierLine(pArea, t.a, 33642);
        else
            Screen().AddProficiencyLine(pArea, t.a, 33642);
        std::vector<std::string> shown;
        if (pArea->GetLineCount() > 0)
            shown = Lines();
        EXPECT_EQ(shown, t.shown);
    }

    CUILayoutPanel* pPanel = Panel(fixtures::kRecMainPanel);
    // The caption version follows the same rule as the compared line: 7 and 4 give "4 (-3)". The
    // gender caption only serves as a label to write to.
    Screen().SetComparedLabel(pPanel, kGenderCaption, 7, 7);
    EXPECT_EQ(CaptionText(fixtures::kRecMainPanel, kGenderCaption), "7");
    Screen().SetComparedLabel(pPanel, kGenderCaption, 7, 4);
    EXPECT_EQ(CaptionText(fixtures::kRecMainPanel, kGenderCaption), "4 (-3)");
}

TEST_F(CharacterInfoTest, ProficiencySectionShowsTheSlotsWithALevel)
{
    Member m;
    // Each pair is a header offset and the byte to store there. Slot 0 at level 3 belongs to text
    // 33642, slot 3 at level 1 to text 19897.
    m.raw = {{CGameSprite::OFS_PROFICIENCIES + 0, 3}, {CGameSprite::OFS_PROFICIENCIES + 3, 1}};
    Show(m);
    EXPECT_TRUE(Has(Fetch(33642) + " +++"));
    EXPECT_TRUE(Has(Fetch(19897) + " +"));
    EXPECT_EQ(LinesOf(33649).size() + LinesOf(33651).size() + LinesOf(33653).size() + LinesOf(33655).size(), 0u);
}

TEST_F(CharacterInfoTest, MainCharacterShowsUnspentPointsAndUsesTheWarriorBonus)
{
    // The rig's members are drawn with a main-character animation.
    Member main;
    main.classId = 1;
    // The sixth value is constitution, 17 here. It gives +3 with the warrior bonus and +2 without
    // it, so this score tells the two rules apart.
    main.abilities = {12, 0, 16, 12, 14, 17, 11};
    main.raw = {{CGameSprite::OFS_PROFICIENCY_POINTS, 4}};
    Show(main);
    EXPECT_EQ(LinesOf(55011), std::vector<std::string>{Fetch(55011) + ": 4"});
    EXPECT_TRUE(Has(Fetch(4236) + ": +3"));

    // Only the animation differs from the first member. It alone must remove the unspent points
    // and lower the hit point bonus from +3 to +2.
    Member other = main;
    other.animationId = fixtures::DemoArea::TownsfolkAnimation;
    Show(other);
    EXPECT_TRUE(LinesOf(55011).empty());
    EXPECT_TRUE(Has(Fetch(4236) + ": +2"));
}

TEST_F(CharacterInfoTest, ClassBlocksFollowTheClassOrItsDualSplit)
{
    // The same class 7 appears with and without flag 0x8, which turns the multi heading into the
    // dual one. Class 15 with flag 0x40 shows two blocks under the dual heading.
    const struct {
        uint8_t classId;
        uint32_t flags;
        int32_t heading; // 19416 dual, 19414 multi, 0 none
        size_t blocks;
    } cases[] = {
        {2, 0, 0, 1}, {7, 0, 19414, 2}, {7, 0x8, 19416, 2}, {10, 0, 19414, 3}, {17, 0, 19414, 3}, {15, 0x40, 19416, 2},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << int(t.classId) << " flags " << t.flags);
        Member m;
        m.classId = t.classId;
        m.flags = t.flags;
        // Each case adds one more member, so the six cases fill slots 0 to 5. More cases would
        // need more room in the party.
        Show(m);
        const std::vector<std::string> lines = Lines();
        ASSERT_FALSE(lines.empty());
        if (t.heading != 0) {
            EXPECT_EQ(lines[0], Fetch(uint32_t(t.heading)));
            // A heading is followed by an empty entry before the first block.
            EXPECT_EQ(lines[1], "");
        } else {
            EXPECT_NE(lines[0], Fetch(19416));
            EXPECT_NE(lines[0], Fetch(19414));
        }
        // Every block has one level, one experience and one next-level line, so all three counts
        // must equal the number of blocks.
        EXPECT_EQ(LinesOf(48156).size(), t.blocks);
        EXPECT_EQ(LinesOf(19673).size(), t.blocks);
        EXPECT_EQ(LinesOf(19674).size(), t.blocks);
    }
}

TEST_F(CharacterInfoTest, ClassBlockShowsLevelExperienceAndTheNextLevel)
{
    Member m;
    m.levels = {3, 0, 0};
    m.experience = 2500;
    Show(m);
    EXPECT_EQ(LinesOf(48156), std::vector<std::string>{Fetch(48156) + ": 3"});
    EXPECT_EQ(LinesOf(19673), std::vector<std::string>{Fetch(19673) + ": 2500"});
    // Level 4 needs 1000 * 3 in the fixture's table.
    EXPECT_EQ(LinesOf(19674), std::vector<std::string>{Fetch(19674) + ": 3000"});

    // The class's name in its colour, the headings in theirs.
    const std::vector<std::string> lines = Lines();
    // The level line serves as an anchor: the class name is the entry right before it.
    const auto level = std::find(lines.begin(), lines.end(), Fetch(48156) + ": 3");
    // If the level line came first, the index of the entry before it would be -1.
    ASSERT_NE(level, lines.begin());
    ASSERT_NE(level, lines.end());
    COLORREF colour = 0;
    ASSERT_TRUE(Area()->GetStringColor(static_cast<int32_t>(level - lines.begin() - 1), colour));
    EXPECT_EQ(colour, 0x1EC8C8u);
    const auto heading = std::find(lines.begin(), lines.end(), Fetch(59856));
    ASSERT_NE(heading, lines.end());
    // Colours are read by entry number, so the iterator is turned into its distance from the
    // start.
    ASSERT_TRUE(Area()->GetStringColor(static_cast<int32_t>(heading - lines.begin()), colour));
    EXPECT_EQ(colour, 0xFAFAFAu);
}

TEST_F(CharacterInfoTest, EmptySectionsSayNothingApplies)
{
    CGameSprite& c = Show();
    // Without effects each of the three sections still has its heading, followed by one filler:
    // text 67220 for the states and 41275 for the other two.
    EXPECT_EQ(After(59856), Fetch(67220));
    EXPECT_EQ(After(67049), Fetch(41275));
    EXPECT_EQ(After(67208), Fetch(41275));

    CComputedStats& s = c.GetDerivedStats();
    // Three bits are set but only two lines are expected, 59824 first under the heading and 59834
    // as well.
    s.m_stateFlags = 0x1 | 0x40 | 0x1000; // bit 6 has no line
    // Armour class modifiers are shown with the sign turned round: -2 appears as "+2" and 3 as
    // "-3". Resistances keep their value and get a percent sign.
    s.m_acSlashingMod = -2;
    s.m_acMissileMod = 3;
    s.m_resistMagicCold = 25;
    Rebuild();
    EXPECT_EQ(After(59856), Fetch(59824));
    EXPECT_TRUE(Has(Fetch(59834)));
    EXPECT_FALSE(Has(Fetch(67220)));
    EXPECT_EQ(After(67049), Fetch(67204) + ": +2");
    EXPECT_TRUE(Has(Fetch(67207) + ": -3"));
    EXPECT_EQ(After(67208), Fetch(67212) + ": 25%");
    // Both sections that used this filler now have an entry, so it must be gone from the text
    // altogether.
    EXPECT_FALSE(Has(Fetch(41275)));
}

TEST_F(CharacterInfoTest, AbilityTableLinesComeFromTheTables)
{
    Member m;
    m.abilities = {18, 100, 12, 12, 17, 16, 15}; // str 18/00, dex 17, con 16, cha 15
    CGameSprite& c = Show(m);
    EXPECT_TRUE(Has(Fetch(4229) + ": +4"));  // 2 + 100 / 50
    EXPECT_TRUE(Has(Fetch(4230) + ": +7"));  // 3 + 100 / 25
    EXPECT_TRUE(Has(Fetch(4231) + ": 28"));  // 18 + 100 / 10
    EXPECT_TRUE(Has(Fetch(4232) + ": 280")); // 180 + 100
    // The next two lines come from dexterity 17, which the tables give as -3 and +2.
    EXPECT_TRUE(Has(Fetch(4233) + ": -3"));
    EXPECT_TRUE(Has(Fetch(4234) + ": +2"));
    EXPECT_TRUE(Has(Fetch(4236) + ": +2")); // a warrior at 16
    EXPECT_TRUE(Has(Fetch(4240) + ": +2"));
    // A fighter has no priest spells.
    EXPECT_FALSE(Has(Fetch(4238)));

    // The statistics modifiers' THAC0 counts against the to-hit line.
    c.m_bonusStats.m_thac0 = 3;
    Rebuild();
    // The table's +4 less the modifier of 3 leaves +1.
    EXPECT_TRUE(Has(Fetch(4229) + ": +1"));
}

TEST_F(CharacterInfoTest, APriestListsItsSpellSlotsByLevel)
{
    Member m;
    m.classId = 3;
    m.levels = {3, 0, 0};
    // This animation keeps the priest from counting as a main character.
    m.animationId = fixtures::DemoArea::TownsfolkAnimation;
    Show(m);
    const std::vector<std::string> lines = Lines();
    const auto it = std::find(lines.begin(), lines.end(), Fetch(4238));
    ASSERT_NE(it, lines.end());
    // The heading is set off from the section before it by an empty entry.
    EXPECT_EQ(*(it - 1), "");
    // Level 3: two first-level slots, one second-level slot, then none.
    std::vector<std::string> expected;
    for (const char* level : {"1", "2"}) {
        // Text 4239 takes the spell level from this token, so it has to be set before each Fetch.
        // The expected entries differ both in that level and in the slot count.
        m_app->m_cTlkTable.m_tokens.SetAt("SPELLLEVEL", level);
        expected.push_back(Fetch(4239) + (level[0] == '1' ? ": +2" : ": +1"));
    }
    // Compares everything after the heading up to the end. This proves that no third level is
    // listed and that nothing follows the spell slots.
    EXPECT_EQ(std::vector<std::string>(it + 1, lines.end()), expected);
}

TEST_F(CharacterInfoTest, ThiefSkillsShowForThievesOnly)
{
    Member m;
    m.classId = 4;
    // The four skills fill texts 4211 to 4214 in this order. The distinct values would reveal any
    // that were swapped.
    m.skills = {30, 25, 20, 15};
    Show(m);
    EXPECT_EQ(LinesOf(4211), std::vector<std::string>{Fetch(4211) + ": 30%"});
    EXPECT_EQ(LinesOf(4212), std::vector<std::string>{Fetch(4212) + ": 25%"});
    EXPECT_EQ(LinesOf(4213), std::vector<std::string>{Fetch(4213) + ": 20%"});
    EXPECT_EQ(LinesOf(4214), std::vector<std::string>{Fetch(4214) + ": 15%"});
    EXPECT_EQ(LinesOf(4219).size(), 1u);

    Member fighter;
    // The thief stays in the party, but the text is rebuilt for the fighter, so no thief line may
    // be left over.
    Show(fighter);
    EXPECT_TRUE(LinesOf(4211).empty());
    EXPECT_TRUE(LinesOf(4219).empty());
}

TEST_F(CharacterInfoTest, RebuildingKeepsOrResetsTheTopLine)
{
    Show();
    CUIControlTextArea* pArea = Area();
    ASSERT_NE(pArea, nullptr);
    ASSERT_GT(pArea->GetLineCount(), 6);
    // SetTopLine wants a position and not an index, so the index goes through GetLinePosition
    // first.
    pArea->SetTopLine(pArea->GetLinePosition(5));
    ASSERT_EQ(pArea->GetTopLineIndex(), 5);
    Screen().UpdateInformation(0);
    EXPECT_EQ(pArea->GetTopLineIndex(), 5);
    Screen().UpdateInformation(1);
    EXPECT_EQ(pArea->GetTopLineIndex(), 0);
}

TEST_F(CharacterInfoTest, PanelIsInactiveWithoutHitPoints)
{
    Member m;
    m.hitPoints = 0;
    CGameSprite& c = Show(m);
    CUILayoutPanel* pPanel = Panel(fixtures::kRecMainPanel);
    EXPECT_FALSE(pPanel->m_bActive);
    // The hit points are written to the creature's header, and the panel becomes active only at
    // the next build.
    Header8(c, CGameSprite::OFS_HIT_POINTS) = 4;
    Rebuild();
    EXPECT_TRUE(pPanel->m_bActive);
    EXPECT_EQ(Screen().m_informationCurrent, 1);
}

TEST_F(CharacterInfoTest, NameTitleAndGender)
{
    Member m;
    // The title depends on the script name: entry 3 of the companion names gives text 3135.
    m.scriptName = COMPANION_SCRIPT_NAMES[3];
    m.gender = 2;
    Show(m);
    EXPECT_EQ(CaptionText(fixtures::kRecMainPanel, kNameCaption), Fetch(fixtures::kRecMemberNameRef));
    EXPECT_EQ(CaptionText(fixtures::kRecMainPanel, kTitleCaption), Fetch(3135));
    EXPECT_EQ(CaptionText(fixtures::kRecMainPanel, kGenderCaption), Fetch(4191));

    // Anyone else leaves the title as it was.
    Member other;
    // Gender 4 has its own text, 19863, so the gender caption changes even though the title does
    // not.
    other.gender = 4;
    Show(other);
    EXPECT_EQ(CaptionText(fixtures::kRecMainPanel, kTitleCaption), Fetch(3135));
    EXPECT_EQ(CaptionText(fixtures::kRecMainPanel, kGenderCaption), Fetch(19863));
}

TEST_F(CharacterInfoTest, DetailsButtonFollowsTheMemberSelectedFlag)
{
    Show();
    auto* pDetails = Control<CUIControlPushButton>(fixtures::kRecMainPanel, fixtures::kRecDetails);
    ASSERT_NE(pDetails, nullptr);
    // Index 0 is the slot of the only member. The flag alone does nothing to the button until the
    // panel is rebuilt.
    Screen().m_memberSelected[0] = 0;
    Rebuild();
    EXPECT_FALSE(pDetails->m_bEnabled);
    Screen().m_memberSelected[0] = 1;
    Rebuild();
    EXPECT_TRUE(pDetails->m_bEnabled);
}

TEST_F(CharacterInfoTest, AlignmentPictureFramesAndAnUnknownValue)
{
    Member m;
    m.alignment = 0x33;
    Show(m);
    auto* pPicture = Control<CUIControlPushButton>(fixtures::kRecMainPanel, fixtures::kRecAlignment);
    ASSERT_NE(pPicture, nullptr);
    // Show has already set the picture for 0x33, the last of the nine frames.
    EXPECT_EQ(pPicture->m_nNormalFrame, 8);
    CUILayoutPanel* pPanel = Panel(fixtures::kRecMainPanel);
    // The frames count from 0 in this order. With digits h and l the frame is (h - 1) * 3 + (l -
    // 1), so 0x21 gives 3 and 0x33 gives 8.
    const uint8_t alignments[9] = {0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0x31, 0x32, 0x33};
    for (uint16_t frame = 0; frame < 9; ++frame) {
        Screen().UpdateAlignmentPicture(pPanel, alignments[frame]);
        EXPECT_EQ(pPicture->m_nNormalFrame, frame);
    }
    // Moves the picture to frame 3 first, away from the last frame of the loop, so the check below
    // proves that the two unknown values changed nothing.
    Screen().UpdateAlignmentPicture(pPanel, 0x21);
    // Outside the nine: the picture stays as it was.
    Screen().UpdateAlignmentPicture(pPanel, 0x44);
    Screen().UpdateAlignmentPicture(pPanel, 0);
    EXPECT_EQ(pPicture->m_nNormalFrame, 3);
}

TEST_F(CharacterInfoTest, FactionPictureOfAnyOtherMemberIsItsSelectorFaction)
{
    Show();
    CGameSprite* pCreature = PartyMember(0);
    // Frames do not follow the faction numbers, so each pair is listed. Faction 12 must stay last,
    // because the check after the loop expects its frame 1 and text 34586 to remain.
    const struct {
        uint8_t faction;
        uint16_t frame;
        DWORD description;
    } cases[] = {{0, 0, 34584}, {2, 3, 34588}, {3, 7, 34585}, {4, 2, 34587},
                 {5, 4, 34589}, {8, 5, 34590}, {9, 6, 3789},  {12, 1, 34586}};
    for (const auto& t : cases) {
        SCOPED_TRACE(int(t.faction));
        // The faction is changed on m_typeAI, and the rebuild reads it from there.
        pCreature->m_typeAI.m_faction = t.faction;
        Rebuild();
        EXPECT_EQ(Faction()->m_nFactionFrame, t.frame);
        EXPECT_EQ(Screen().m_factionDescription, t.description);
    }
    // A faction without a picture changes neither.
    pCreature->m_typeAI.m_faction = 7;
    Rebuild();
    EXPECT_EQ(Faction()->m_nFactionFrame, 1);
    EXPECT_EQ(Screen().m_factionDescription, 34586u);
    // The last argument picks between two descriptions of the same faction: 8 has text 34590 in
    // the table above and 34591 with 1.
    Screen().UpdateFactionPicture(Panel(fixtures::kRecMainPanel), 8, 1);
    EXPECT_EQ(Screen().m_factionDescription, 34591u);
}

TEST_F(CharacterInfoTest, ProtagonistWithoutMembershipsShowsNoFactionAndCreatesNoVariable)
{
    Member m;
    // Entry 0 of the companion names marks the protagonist, whose factions come from the global
    // variables and not from the creature's own faction.
    m.scriptName = COMPANION_SCRIPT_NAMES[0];
    m.alignment = 0x11;
    Show(m);
    EXPECT_EQ(Screen().m_factionCount, 0);
    EXPECT_EQ(Screen().GetFactionIndex(), 0);
    EXPECT_EQ(Faction()->m_nFactionFrame, 0);
    EXPECT_EQ(Screen().m_factionDescription, 34584u);
    EXPECT_FALSE(Faction()->m_bPressable);
    // Reading the memberships must only look the variables up. A lookup that created missing ones
    // would leave entries behind in the game's variables.
    for (const char* szName : {"Join_Orthans", "Join_Quillens", "Join_Morvals", "Join_Brennics", "Join_Velkirs"})
        EXPECT_EQ(m_game->GetVariables()->FindVariable(szName), nullptr) << szName;
}

TEST_F(CharacterInfoTest, ProtagonistWithOneFactionShowsItWithoutCycling)
{
    // Both variables are set to 1, but only this one counts as a membership at that value, so a
    // single page results.
    SetGlobal("Join_Quillens", 1);
    SetGlobal("Join_Orthans", 1); // membership of this one is 6
    Member m;
    m.scriptName = COMPANION_SCRIPT_NAMES[0];
    Show(m);
    EXPECT_EQ(Screen().m_factionCount, 1);
    EXPECT_EQ(Faction()->m_nFactionFrame, 2);
    EXPECT_EQ(Screen().m_factionDescription, 34587u);
    // With one page there is nothing to cycle through, so the button cannot be pressed and has no
    // tooltip, given as -1.
    EXPECT_FALSE(Faction()->m_bPressable);
    EXPECT_EQ(Faction()->GetTooltipRef(), -1);
}

TEST_F(CharacterInfoTest, ProtagonistFactionPagesCycleAndWrap)
{
    // Must be set before Show, which builds the pages. Each value is one that counts as
    // membership, so there are two pages.
    SetGlobal("Join_Orthans", 6);
    SetGlobal("Join_Velkirs", 3);
    Member m;
    m.scriptName = COMPANION_SCRIPT_NAMES[0];
    CGameSprite& c = Show(m);
    EXPECT_EQ(Screen().m_factionCount, 2);
    EXPECT_TRUE(Faction()->m_bPressable);
    EXPECT_FALSE(Faction()->m_bPressed);
    EXPECT_EQ(Faction()->GetTooltipRef(), 67048);
    // Pages: (3, 0) then (8, 1), then back to the first.
    const struct {
        // The first page comes up again as the third entry, which proves the wrap after the last
        // page.
        uint16_t frame;
        DWORD description;
    } pages[] = {{7, 34585}, {5, 34591}, {7, 34585}};
    for (const auto& page : pages) {
        EXPECT_EQ(Faction()->m_nFactionFrame, page.frame);
        EXPECT_EQ(Screen().m_factionDescription, page.description);
        // Setting the index does not redraw anything; the call after it brings the picture and the
        // description up to date.
        Screen().SetFactionIndex(Screen().GetFactionIndex() + 1);
        Screen().UpdateFactionDisplay(&c);
    }
    // The loop has left the index past the first page, so 0 here means that a negative value was
    // turned into 0 and not just ignored.
    Screen().SetFactionIndex(-3);
    EXPECT_EQ(Screen().GetFactionIndex(), 0);

    // Only party member 0 may cycle.
    Member second;
    // The second member has the same script name and reads the same variables, so it also gets two
    // pages. Only its slot keeps the button from being pressed.
    second.scriptName = COMPANION_SCRIPT_NAMES[0];
    Show(second);
    EXPECT_EQ(Screen().m_factionCount, 2);
    EXPECT_FALSE(Faction()->m_bPressable);
    EXPECT_EQ(Faction()->GetTooltipRef(), -1);
}

} // namespace characterinfotest
