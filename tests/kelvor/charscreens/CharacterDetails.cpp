// The details pop-up of the character record screen (kills, favourites, the
// party's kill totals) and the biography pop-up.
#include "kelvor/charscreens/CharacterRig.h"

#include "projectile/ZvGlobals.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "ui/controls/PushButtons.h"

#include "fixtures/GameFormatWriter.h"
#include "fixtures/TwoDaWriter.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace characterdetailstest {

// Control ids of the captions on the details panel. Caption() looks them up there, so an id from
// another panel would not find the right control.
constexpr uint32_t kNameCaption = 0x10000001;
constexpr uint32_t kBestKillCaption = 0x10000002;
constexpr uint32_t kTimeCaption = 0x10000003;
constexpr uint32_t kSpellCaption = 0x10000004;
constexpr uint32_t kWeaponCaption = 0x10000005;
constexpr uint32_t kExperienceShareCaption = 0x10000006;
constexpr uint32_t kCountShareCaption = 0x10000007;
constexpr uint32_t kExperienceCaption = 0x10000008;
constexpr uint32_t kCountCaption = 0x10000009;

// Names of the spell and item written for the favourites, and the texts
// that name them.
constexpr const char* kSpell = "DETSPELL";
constexpr const char* kWeapon = "DETSWORD";
// String references written into the headers of the two files. The favourites test fetches the
// same numbers to get the captions it expects.
constexpr uint32_t kSpellName = 4190;
constexpr uint32_t kWeaponName = 4191;

// Fixture for both pop-ups. LayoutOptions writes the data files, SetUp loads the calendar once the
// rig stands, and Refresh selects a member and fills the details panel. Most tests then compare
// Caption, the text on the panel, with Fetch, the text straight from the string table, so no
// wording is hard-coded where a reference will do.
class CharacterDetailsTest : public CharacterRigTest {
protected:
    // The extra files go into the override folder before it is indexed:
    // the clock's calendar, one spell and one weapon.
    fixtures::CharacterLayoutOptions LayoutOptions() override
    {
        // The calendar has a single row, one month of 30 days, and SetUp loads it by the name
        // MONTHS.
        m_dir.WriteFile("override/MONTHS.2DA", fixtures::TwoDaWriter("0").Columns({"DAYS"}).Row("0", {"30"}).Text());
        fixtures::AbilityFileWriter spell = fixtures::AbilityFileWriter::Spell();
        fixtures::AbilityFileWriter::SpellHeader spellHeader;
        spellHeader.name = kSpellName;
        spellHeader.level = 1;
        spell.SetSpellHeader(spellHeader);
        m_dir.WriteFile(std::string("override/") + kSpell + ".SPL", spell.Bytes());
        fixtures::AbilityFileWriter weapon = fixtures::AbilityFileWriter::Item();
        fixtures::AbilityFileWriter::ItemHeader weaponHeader;
        weaponHeader.itemType = 20;
        weapon.SetItemHeader(weaponHeader);
        // Both header words get the same reference, so the expected name does not depend on which
        // of the two the screen reads.
        weapon.SetHeader32(8, kWeaponName).SetHeader32(12, kWeaponName);
        weapon.AddItemAbility(fixtures::AbilityFileWriter::ItemAbility{});
        m_dir.WriteFile(std::string("override/") + kWeapon + ".ITM", weapon.Bytes());
        // The default layout is kept. The override is used only because it runs early enough to
        // add files.
        return {};
    }
    void SetUp() override
    {
        CharacterRigTest::SetUp();
        // A fatal assertion in the base set-up leaves only that function. Without this check the
        // lines below would go on with a rig that is only half built.
        if (HasFatalFailure())
            return;
        // This needs m_game from the base set-up and the file from LayoutOptions, so it cannot
        // move ahead of either.
        m_game->m_ruleTables.MONTHS.Load(CResourceName());
        m_game->m_ruleTables.MONTHS.Load("MONTHS");
    }

    // Opens the details pop-up for the member, or refreshes it when it is
    // open already.
    void Refresh(int16_t slot)
    {
        // The selection is set first on both paths, so the screen and the member passed to it
        // agree.
        Screen().m_selectedMember = slot;
        // Any open pop-up is taken for the details one, so a test that calls Refresh must not have
        // a different pop-up open.
        if (Screen().GetTopPopup() == nullptr)
            Screen().OpenPopup(CVtxScreenCharacter::PanelDetails, PartyMember(slot));
        else
            Screen().RefreshDetailsPopup(PartyMember(slot));
    }
    std::string Caption(uint32_t id) { return CaptionText(fixtures::kRecDetailsPanel, id); }
    // Returns its own copy of the text, because the character pointer must not outlive the string
    // object it comes from.
    static std::string Fetch(uint32_t ref) { return static_cast<LPCSTR>(CGameScreen::FetchString(ref)); }
    // Sets only the two kill figures. Best kill and favourites keep the defaults of Member.
    Member Killer(uint32_t experience, uint32_t count)
    {
        Member m;
        m.killExperience = experience;
        m.killCount = count;
        return m;
    }
};

// With both members at zero the party's totals are zero as well, so the shares have no valid
// divisor and must come out as "0%". The best kill falls back to text 41275, while the favourites
// stay blank.
TEST_F(CharacterDetailsTest, AMemberWithoutKillsInAPartyWithoutKills)
{
    AddMember();
    AddMember();
    Refresh(0);
    EXPECT_EQ(Caption(kNameCaption), Fetch(fixtures::kRecMemberNameRef));
    EXPECT_EQ(Caption(kBestKillCaption), Fetch(41275));
    EXPECT_EQ(Caption(kExperienceCaption), "0");
    EXPECT_EQ(Caption(kCountCaption), "0");
    EXPECT_EQ(Caption(kExperienceShareCaption), "0%");
    EXPECT_EQ(Caption(kCountShareCaption), "0%");
    EXPECT_EQ(Caption(kSpellCaption), "");
    EXPECT_EQ(Caption(kWeaponCaption), "");
    // Only the presence of a time text is checked, not its wording.
    EXPECT_FALSE(Caption(kTimeCaption).empty());
    auto* pDone = Control<CUIControlPushButton>(fixtures::kRecDetailsPanel, 0);
    ASSERT_NE(pDone, nullptr);
    EXPECT_TRUE(pDone->m_bEnabled);
}

TEST_F(CharacterDetailsTest, SharesAreOfThePartysTotals)
{
    AddMember(Killer(300, 3));
    AddMember(Killer(100, 1));
    AddMember(Killer(0, 0));
    // The party's totals are 400 experience and 4 kills. Member 0 has 300 / 400 and 3 / 4, both
    // 75%, and member 2 shows that a zero share works beside totals that are not zero.
    const struct {
        int16_t slot;
        const char* experience;
        const char* count;
        const char* experienceShare;
        const char* countShare;
    } cases[] = {{0, "300", "3", "75%", "75%"}, {1, "100", "1", "25%", "25%"}, {2, "0", "0", "0%", "0%"}};
    // The first case opens the pop-up and the later ones refresh it, so both paths of Refresh are
    // covered.
    for (const auto& t : cases) {
        SCOPED_TRACE(t.slot);
        Refresh(t.slot);
        EXPECT_EQ(Caption(kExperienceCaption), t.experience);
        EXPECT_EQ(Caption(kCountCaption), t.count);
        EXPECT_EQ(Caption(kExperienceShareCaption), t.experienceShare);
        EXPECT_EQ(Caption(kCountShareCaption), t.countShare);
    }
}

TEST_F(CharacterDetailsTest, AMemberWithAllThePartysKillsHasEveryShare)
{
    Member m = Killer(1234, 7);
    // The best kill is held as a string reference, so the caption must equal the fetched text
    // 4197.
    m.bestKill = 4197;
    AddMember(m);
    AddMember();
    Refresh(0);
    EXPECT_EQ(Caption(kExperienceShareCaption), "100%");
    EXPECT_EQ(Caption(kCountShareCaption), "100%");
    EXPECT_EQ(Caption(kBestKillCaption), Fetch(4197));
}

TEST_F(CharacterDetailsTest, FavouriteSpellAndWeapon)
{
    Member known;
    known.favouriteSpell = kSpell;
    known.favouriteWeapon = kWeapon;
    AddMember(known);
    // Neither of these names has a file in the override folder, which exercises the failed
    // lookups.
    Member missing;
    missing.favouriteSpell = "NOSPELL";
    missing.favouriteWeapon = "NOSWORD";
    AddMember(missing);

    Refresh(0);
    EXPECT_EQ(Caption(kSpellCaption), Fetch(kSpellName));
    // Text 31219 takes the weapon's name from this token. Setting it here makes the expected text
    // resolve in the same way as the caption.
    m_app->m_cTlkTable.m_tokens.SetAt("WEAPONNAME", CGameScreen::FetchString(kWeaponName));
    EXPECT_EQ(Caption(kWeaponCaption), Fetch(31219));
    // Guards the comparison above, which would also hold if the name were absent from both texts.
    EXPECT_NE(Caption(kWeaponCaption).find(Fetch(kWeaponName)), std::string::npos);

    Refresh(1);
    // The two failures differ: a missing spell gives a fixed message, a missing weapon gives an
    // empty caption. The empty caption also shows that member 0's weapon text was replaced.
    EXPECT_EQ(Caption(kSpellCaption), "Bad spell resref");
    EXPECT_EQ(Caption(kWeaponCaption), "");
}

TEST_F(CharacterDetailsTest, PartyTotalsAddBothTalliesAndSkipWhatCannotBeRead)
{
    const int32_t first = AddMember(Killer(300, 3));
    const int32_t second = AddMember(Killer(50, 2));
    CGameSprite* pSecond = PartyMember(1);
    // Only the first tally of the second member is changed, so the tallies now differ: 70 and 5 in
    // the first, 50 and 2 in the second.
    pSecond->m_stats.m_firstTallyExperience = 70;
    pSecond->m_stats.m_firstTallyCount = 5;
    // A party slot whose object is gone.
    m_game->m_partyIds[2] = 0x7FFF0000;
    // The count must cover the dead slot, or the totals would never reach it.
    ++m_game->m_partyCount;

    // The start values are not zero, so the checks fail if the function adds to its outputs
    // without setting them first.
    uint32_t experienceA = 9, countA = 9, experienceB = 9, countB = 9;
    Screen().GetPartyStatTotals(&experienceA, &countA, &experienceB, &countB);
    // First tally: 300 + 70 experience and 3 + 5 kills. Second tally: 300 + 50 and 3 + 2. The dead
    // slot adds nothing to either.
    EXPECT_EQ(experienceA, 370u);
    EXPECT_EQ(countA, 8u);
    EXPECT_EQ(experienceB, 350u);
    EXPECT_EQ(countB, 5u);

    // Every read was given back: each member can be held exclusively.
    for (const int32_t id : {first, second}) {
        CGameObject* pObject = nullptr;
        EXPECT_EQ(m_game->m_objectRegistry.GetDeny(id, CGameObjectRegistry::kGameThread, &pObject, 0),
                  CGameObjectRegistry::kDone);
        // Given back at once, so the check itself leaves no member locked.
        m_game->m_objectRegistry.ReleaseDeny(id, CGameObjectRegistry::kGameThread);
    }
    // Takes the dead slot out of the party again before the rig is torn down.
    --m_game->m_partyCount;
}

TEST_F(CharacterDetailsTest, BiographyByCompanionIndexAndNoneForAnyoneElse)
{
    // Ordered like COMPANION_SCRIPT_NAMES, so both arrays must change together. The references do
    // not ascend with the index.
    const uint32_t biographies[8] = {38787, 39424, 39427, 39426, 39428, 39429, 39423, 39425};
    Member m;
    AddMember(m);
    CGameSprite* pCreature = PartyMember(0);
    for (int32_t index = 0; index < 8; ++index) {
        SCOPED_TRACE(index);
        // strncpy fills the rest of its range with zeros, so a shorter name leaves nothing of the
        // one before it. The last byte is not written and has to be zero already.
        strncpy(pCreature->m_scriptName, COMPANION_SCRIPT_NAMES[index], sizeof pCreature->m_scriptName - 1);
        Screen().InitBiographyPopup(pCreature);
        // One entry; the area ends a wrapped entry with a blank.
        std::vector<std::string> entries = AreaStrings(fixtures::kRecBiographyPanel, 0);
        ASSERT_EQ(entries.size(), 1u);
        while (!entries[0].empty() && entries[0].back() == ' ')
            entries[0].pop_back();
        EXPECT_EQ(entries[0], Fetch(biographies[index]));
    }
    // Anyone else: the area is only cleared.
    memset(pCreature->m_scriptName, 0, sizeof pCreature->m_scriptName);
    strncpy(pCreature->m_scriptName, "STRANGER", sizeof pCreature->m_scriptName - 1);
    Screen().InitBiographyPopup(pCreature);
    auto* pArea = Control<CUIControlTextArea>(fixtures::kRecBiographyPanel, 0);
    ASSERT_NE(pArea, nullptr);
    // The area still held the eighth biography before this call, so zero lines proves that it was
    // cleared.
    EXPECT_EQ(pArea->GetLineCount(), 0);
}

TEST_F(CharacterDetailsTest, TitleByTypeNameListAndStartProficiencies)
{
    AddMember();
    CUILayoutPanel* pRecord = Panel(fixtures::kRecMainPanel);
    for (int32_t type = 0; type <= 6; ++type) {
        SCOPED_TRACE(type);
        // Only type 1 has a title of its own. The other types from 0 to 6 give the text of
        // reference 0xFFFFFFFF.
        Screen().SetTitleLabelByType(pRecord, type);
        EXPECT_EQ(CaptionText(fixtures::kRecMainPanel, 0x10000014), type == 1 ? Fetch(19746) : Fetch(0xFFFFFFFF));
    }

    CStringList names;
    for (const char* szName : {"Ana", "Bo", "Cy"})
        names.AddTail(CString(szName));
    // The screen keeps a bare pointer to this local list, so it is reset right after the call and
    // cannot outlive the list.
    Screen().m_nameList = &names;
    // The last argument is the index of the chosen name. Entry 1, "Bo", is therefore the one
    // expected in another colour below.
    Screen().ShowNameList(Panel(fixtures::kRecBiographyPanel), 0, 1);
    Screen().m_nameList = nullptr;
    auto* pArea = Control<CUIControlTextArea>(fixtures::kRecBiographyPanel, 0);
    ASSERT_NE(pArea, nullptr);
    EXPECT_EQ(pArea->m_rgbHighlight, 0xB7FFu);
    EXPECT_EQ(pArea->m_nMaxStrings, 32767);
    EXPECT_EQ(pArea->GetTopLineIndex(), 0);
    const char* expected[3] = {"Ana", "Bo", "Cy"};
    for (int32_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        CString label, text;
        ASSERT_TRUE(pArea->GetString(n, label, text));
        // Only the start is compared, since the area may add a blank to an entry.
        EXPECT_EQ(std::string(static_cast<LPCSTR>(text)).substr(0, strlen(expected[n])), expected[n]);
        COLORREF colour = 0;
        ASSERT_TRUE(pArea->GetStringColor(n, colour));
        if (n == 1)
            EXPECT_EQ(colour, 0x66FFu);
        else
            EXPECT_EQ(colour, pArea->m_rgbText);
    }

    for (uint8_t i = 0; i < 20; ++i)
        Screen().m_startProficiencies[i] = static_cast<uint8_t>(i + 1);
    uint8_t copy[21] = {};
    // A marker just past the 20 proficiencies. It must survive, which proves that the copy stops
    // after 20 bytes.
    copy[20] = 0xAA;
    Screen().CopyStartProficiencies(copy);
    for (uint8_t i = 0; i < 20; ++i)
        EXPECT_EQ(copy[i], i + 1);
    EXPECT_EQ(copy[20], 0xAA);
}

TEST_F(CharacterDetailsTest, FixedSoundSetNamesCycleThroughTheGendersTable)
{
    Member woman;
    woman.gender = 2;
    AddMember();
    AddMember(woman);
    // Each pair is a party slot and the number of names for that member's gender: 20 for the
    // default one, 12 for gender 2.
    for (const auto& [slot, count] : {std::pair<int32_t, int32_t>{0, 20}, {1, 12}}) {
        SCOPED_TRACE(slot);
        CGameSprite* pMember = PartyMember(static_cast<int16_t>(slot));
        ASSERT_NE(pMember, nullptr);
        const uint8_t gender = pMember->m_baseTypeAI.m_gender;
        Screen().m_fixedSoundSetIndex = 0;
        // Stepping back from 0 must wrap to the last name, index 19 or 11. The step forward below
        // then wraps from there to 0.
        Screen().PreviousSoundSet(pMember);
        EXPECT_EQ(Screen().m_fixedSoundSetIndex, count - 1);
        EXPECT_EQ(Screen().GetSoundSetName(pMember), CVtxScreenCreateChar::GetPictureNameEntry(gender, count - 1));
        Screen().NextSoundSet(pMember);
        EXPECT_EQ(Screen().m_fixedSoundSetIndex, 0);
        EXPECT_FALSE(Screen().GetSoundSetName(pMember).IsEmpty());
    }
}

} // namespace characterdetailstest
