// The record screen's own pop-ups: descriptions, the rest question and its
// answers, the level-up's entry and end, and the customisation of a
// member's voice and script, with what Cancel and leaving the screen give
// back.
#include "kelvor/charscreens/CharacterRig.h"

#include "creature/CComputedStats.h"
#include "script/CCompiledScript.h"
#include "ui/controls/PushButtons.h"

#include "fixtures/SoundResourceWriter.h"

#include <algorithm>
#include <memory>

namespace characterpopupstest {

// Talk-table texts the tests add: a second text with numbers (and what
// printf would have read as conversions), a long one and an empty one.
constexpr DWORD kNumbersText = 60001;
constexpr DWORD kLongText = 60002;
constexpr DWORD kEmptyText = 60003;
constexpr DWORD kPlainText = 60004;
constexpr const char* kNumbersSource = "Gains %d of %+d, 100%% %s %n %d";

// The voice flag of the header and the sound-set field (file offsets).
constexpr uint32_t kVoiceFlag = 0x800;

// Text-area strings as shown: the area keeps a blank after each word, so
// blanks are folded and dropped at the ends of lines before comparing.
std::string Folded(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n'))
            continue;
        if (c == '\n' && !out.empty() && out.back() == ' ')
            out.pop_back();
        out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

class CharacterPopupsTest : public CharacterRigTest {
protected:
    void SetUp() override
    {
        // The key table is read once over the override folder: the samples
        // go there first.
        for (const char* sample : {"VOXC", "ALMA"})
            m_dir.WriteFile(std::string("override/") + sample + ".WAV", Wave());
        CharacterRigTest::SetUp();
        if (HasFatalFailure())
            return;
        // The rig's texts and a few of our own; the catch-all script row's
        // description is emptied so that a script without a row of its own
        // counts as undescribed.
        std::map<uint32_t, std::string> texts = fixtures::WorldTexts();
        for (const auto& text : fixtures::CreateCharTexts())
            texts[text.first] = text.second;
        for (const auto& text : fixtures::CharacterTexts())
            texts[text.first] = text.second;
        texts[fixtures::kRecScriptTextRef + 5] = "";
        texts[kNumbersText] = kNumbersSource;
        texts[kLongText] = std::string(1500, 'x') + "%d";
        texts[kEmptyText] = "";
        texts[kPlainText] = "Plain %d words";
        m_app->m_cTlkTable.RemoveFile(0, MaleTalkGender);
        InstallTalkTable(texts);
    }

    // A member that the screen shows, selected as a portrait click would.
    int32_t AddSelected(const Member& m = {})
    {
        const int32_t id = AddMember(m);
        Screen().m_selectedMember = m_game->m_partyCount - 1;
        Screen().m_memberSelected[0] = Screen().m_memberSelected[1] = 1;
        return id;
    }
    CGameSprite& Selected() { return *PartyMember(int16_t(Screen().m_selectedMember)); }
    int32_t Top()
    {
        CUILayoutPanel* pTop = Screen().GetTopPopup();
        return pTop == nullptr ? -1 : int32_t(pTop->m_nID);
    }
    // The area's display lines, folded, one per line: a blank line between
    // two texts shows as "\n\n".
    std::string Folded(uint32_t panel, uint32_t id)
    {
        auto* pArea = Control<CUIControlTextArea>(panel, id);
        if (pArea == nullptr)
            return "<no area>";
        std::string out;
        for (int32_t n = 0; n < pArea->GetLineCount(); ++n) {
            CString line;
            pArea->GetLineText(n, line);
            out += (n == 0 ? "" : "\n") + characterpopupstest::Folded(static_cast<LPCSTR>(line));
        }
        return out;
    }
    // A button's text without blanks (the button wraps it to its width).
    std::string ButtonText(uint32_t panel, uint32_t id)
    {
        auto* pButton = Control<CUIControlPushButton>(panel, id);
        return pButton == nullptr ? "<no button>" : NoBlanks(static_cast<LPCSTR>(pButton->GetText()));
    }
    static std::string NoBlanks(std::string s)
    {
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
        return s;
    }
    bool ButtonEnabled(uint32_t panel, uint32_t id)
    {
        auto* pButton = Control<CUIControlPushButton>(panel, id);
        return pButton != nullptr && pButton->m_bEnabled != 0;
    }
    static std::string Plain(DWORD ref) { return static_cast<LPCSTR>(CGameScreen::FetchString(ref)); }

    // The member's sound-set name and level-4 script name.
    std::string SoundSet(CGameSprite& creature)
    {
        return static_cast<LPCSTR>(creature.m_voiceSet.GetString());
    }
    void SetSoundSet(CGameSprite& creature, const char* szName)
    {
        creature.m_voiceSet = CResourceName(szName);
    }
    static std::string Script(CGameSprite& creature)
    {
        CCompiledScript* pScript = creature.m_scripts[3];
        return pScript == nullptr ? "<none>" : std::string(static_cast<LPCSTR>(pScript->m_resourceName.GetString()));
    }
    static void SetScript(CGameSprite& creature, const char* szName)
    {
        auto* pScript = new CCompiledScript;
        pScript->m_resourceName = CResourceName(szName);
        creature.SetScript(4, pScript);
    }
    // Script files as the script folder lists them.
    void WriteScripts(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            m_dir.WriteFile(std::string("scripts/") + name + ".BS", "SC\nSC\n");
    }
    static std::string Wave()
    {
        return fixtures::RiffWaveWriter()
            .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
            .AddChunk("data", std::string(200, '\x11'))
            .Bytes();
    }
    // A sample's file in the sound-set folder (the playable ones are in the
    // override folder from the start).
    void WriteSample(const std::string& name) { m_dir.WriteFile("sounds/" + name + ".wav", Wave()); }
};

// ---- descriptions ----

TEST_F(CharacterPopupsTest, AlignmentDescriptionEndsWithTheMembersAlignment)
{
    Member m;
    m.alignment = 0x22;
    AddSelected(m);
    Screen().ShowDescription(3, 0, 20105, 0xFFFFFFFF, 0, 0);
    EXPECT_EQ(Folded(3, 0), characterpopupstest::Folded(Plain(20105) + "\n\n" + Plain(33033) + " " + Plain(33948)));
    ASSERT_EQ(AreaStrings(3, 0).size(), 1u);
}

// The second text: after a blank line, formatted only for texts other
// than 20106, nothing at all when it is empty; what printf would take for
// a conversion stays as it is.
TEST_F(CharacterPopupsTest, SecondTextIsFilledWithTheTwoNumbersOnly)
{
    AddSelected();
    struct Case {
        DWORD text, second;
        std::string expected;
    };
    const std::string nonFormatted = Plain(kNumbersText);
    const Case cases[] = {
        {kPlainText, kNumbersText, Plain(kPlainText) + "\n\nGains 3 of -7, 100% %s %n %d"},
        {20106, kNumbersText, Plain(20106) + "\n\n" + nonFormatted},
        {kPlainText, kEmptyText, Plain(kPlainText)},
        {20106, kEmptyText, Plain(20106)},
        {kPlainText, 0xFFFFFFFF, Plain(kPlainText)},
    };
    for (const Case& c : cases) {
        Screen().ShowDescription(3, 0, c.text, c.second, 3, -7);
        EXPECT_EQ(Folded(3, 0), characterpopupstest::Folded(c.expected)) << c.text << " " << c.second;
    }
}

TEST_F(CharacterPopupsTest, LongSecondTextIsCut)
{
    AddSelected();
    Screen().ShowDescription(3, 0, kPlainText, kLongText, 1, 2);
    const std::string shown = AreaText(3, 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 'x'), 1023);
    // The cut came before the conversion, which is not filled.
    EXPECT_EQ(shown.find('1'), std::string::npos);
    EXPECT_EQ(shown.find('2'), std::string::npos);
}

// While a pop-up covers the record its description stays; the pop-up's
// own area is cleared and written.
TEST_F(CharacterPopupsTest, PopupWritesItsOwnAreaAndLeavesTheRecord)
{
    AddSelected();
    Screen().ShowDescription(3, 0, kPlainText, 0xFFFFFFFF, 0, 0);
    const std::string record = AreaText(3, 0);
    Screen().OpenCustomizePopup();
    ASSERT_EQ(Top(), 15);
    EXPECT_EQ(AreaText(15, 2), "");

    Screen().ShowDescription(3, 0, 20106, 0xFFFFFFFF, 0, 0);
    EXPECT_EQ(AreaText(3, 0), record);
    Screen().ShowDescription(15, 2, 20106, kNumbersText, 0, 0);
    EXPECT_EQ(Folded(15, 2), characterpopupstest::Folded(Plain(20106) + "\n\n" + Plain(kNumbersText)));
    Screen().ShowDescription(15, 2, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0);
    EXPECT_EQ(AreaText(15, 2), "");
}

// ---- rest ----

TEST_F(CharacterPopupsTest, RestQuestionAndItsAnswers)
{
    AddSelected();
    DWORD reason = 0;
    ASSERT_TRUE(m_game->CanRest(reason, 0));
    for (int32_t answer : {1, 0}) {
        const uint32_t before = m_game->m_clock.m_gameTime;
        m_app->m_pCurrentScreen.store(m_screen);
        Screen().RequestRest();
        ASSERT_EQ(Top(), 11);
        EXPECT_EQ(Folded(11, 3), characterpopupstest::Folded(Text(4241)));
        EXPECT_EQ(ButtonText(11, 0), NoBlanks(Text(4242)));
        EXPECT_EQ(ButtonText(11, 1), NoBlanks(Text(4196)));
        Screen().OnMessageButton(answer);
        EXPECT_EQ(Top(), -1);
        // Resting takes eight hours of game time; No takes none.
        if (answer == 0)
            EXPECT_GT(m_game->m_clock.m_gameTime - before, 30000u);
        else
            EXPECT_EQ(m_game->m_clock.m_gameTime, before);
    }
}

TEST_F(CharacterPopupsTest, RefusedRestShowsTheReasonWithOneButton)
{
    Member m;
    m.stateFlags = CComputedStats::STATE_DEAD;
    m.hitPoints = 0;
    AddSelected(m);
    DWORD reason = 0;
    ASSERT_FALSE(m_game->CanRest(reason, 0));
    const uint32_t before = m_game->m_clock.m_gameTime;
    Screen().RequestRest();
    ASSERT_EQ(Top(), 10);
    EXPECT_EQ(Screen().m_messageText, reason);
    EXPECT_EQ(Folded(10, 3), characterpopupstest::Folded(Plain(reason)));
    EXPECT_EQ(ButtonText(10, 0), NoBlanks(Text(28641)));
    // Enter on a message pop-up presses its first button.
    Screen().OnPopupDone();
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(m_game->m_clock.m_gameTime, before);
}

// The class change's questions: Yes (button 0) of the moving-items
// question closes it and the class-change pop-up under it; Cancel only the
// question; the refusal's one button only itself.
TEST_F(CharacterPopupsTest, ClassChangeQuestionsCloseWhatTheyAnswer)
{
    AddSelected();
    struct Case {
        int32_t kind;
        uint32_t panel;
        int32_t button;
        int32_t topAfter;
    };
    const Case cases[] = {
        {CVtxScreenCharacter::MessageMoveItems, 11, 1, 6},
        {CVtxScreenCharacter::MessageMoveItems, 11, 0, -1},
        {CVtxScreenCharacter::MessageCannotRemove, 10, 0, 6},
    };
    for (const Case& c : cases) {
        Screen().WithMemberAccess([&](CGameSprite* pMember) {
            Screen().OpenPopup(6, pMember);
            Screen().m_messageKind = c.kind;
            Screen().m_messageText = 0xFFFFFFFF;
            Screen().SetMessageButtonText(0, 19347);
            Screen().SetMessageButtonText(1, 4196);
            Screen().OpenPopup(c.panel, pMember);
        });
        ASSERT_EQ(Top(), int32_t(c.panel));
        EXPECT_EQ(ButtonText(c.panel, 0), NoBlanks(Plain(19347)));
        EXPECT_EQ(AreaText(c.panel, 3), "");
        Screen().OnMessageButton(c.button);
        EXPECT_EQ(Top(), c.topAfter) << c.kind << " " << c.button;
        while (Top() != -1)
            Screen().OnPopupCancel();
    }
}

// ---- level-up entry and end ----

TEST_F(CharacterPopupsTest, LevelUpIsDueOnlyForALivingSelectedMember)
{
    struct Case {
        uint32_t experience;
        uint32_t stateFlags;
        bool selected;
        bool due;
    };
    const Case cases[] = {
        {1000, 0, true, true},
        {999, 0, true, false},
        {1000, CComputedStats::STATE_DEAD, true, false},
        {1000, 0, false, false},
    };
    for (const Case& c : cases) {
        Member m;
        m.experience = c.experience;
        m.stateFlags = c.stateFlags;
        AddSelected(m);
        Screen().m_memberSelected[0] = c.selected ? 1 : 0;
        EXPECT_EQ(Screen().CanLevelUp(&Selected()) != 0, c.due) << c.experience << " " << c.stateFlags;
    }
}

// The main character follows one class at a time: its fighter, mage and
// thief levels are the three level bytes, and only the class it follows now
// can be due.
TEST_F(CharacterPopupsTest, MainCharacterLevelIsDueOnlyInItsCurrentClass)
{
    for (uint8_t classId : {uint8_t(4), uint8_t(2)}) {
        Member m;
        m.classId = classId;
        m.levels = {1, 1, 1};
        AddSelected(m);
        CComputedStats& stats = Selected().m_derivedStats;
        stats.m_perClassProgress = 1;
        stats.m_level1 = stats.m_level2 = stats.m_level3 = 1;
        stats.m_experienceThief = 1000;
        EXPECT_EQ(Screen().CanLevelUp(&Selected()) != 0, classId == 4) << int(classId);
    }
}

TEST_F(CharacterPopupsTest, StartLevelUpStopsTheMemberAndOpensTheLevelUp)
{
    Member m;
    m.experience = 1000;
    const int32_t id = AddSelected(m);
    ASSERT_NE(id, -1);
    Selected().m_destination = {900, 500};
    Screen().StartLevelUp();
    EXPECT_EQ(Top(), 4);
    EXPECT_EQ(Selected().m_destination.x, -1);
    EXPECT_EQ(Selected().m_destination.y, -1);
}

TEST_F(CharacterPopupsTest, NoLevelUpWithoutTheExperience)
{
    AddSelected();
    Screen().StartLevelUp();
    EXPECT_EQ(Top(), -1);
}

TEST_F(CharacterPopupsTest, FinishLevelUpDropsTheSnapshotsAndCloses)
{
    Member m;
    m.experience = 1000;
    AddSelected(m);
    Screen().StartLevelUp();
    ASSERT_EQ(Top(), 4);
    if (Screen().m_headerSnapshot == nullptr) {
        Screen().m_headerSnapshot.reset(new uint8_t[CGameSprite::BASE_STATS_SIZE]());
        Screen().m_statsSnapshot = std::make_unique<CComputedStats>();
    }
    Screen().FinishLevelUp(&Selected());
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(Screen().m_headerSnapshot, nullptr);
    EXPECT_EQ(Screen().m_statsSnapshot, nullptr);
    EXPECT_EQ(Screen().m_conBonusSnapshot, 0);
}

// ---- customisation ----

TEST_F(CharacterPopupsTest, SoundSetButtonFollowsTheVoiceFlag)
{
    for (uint32_t flags : {0u, kVoiceFlag}) {
        Member m;
        m.flags = flags;
        AddSelected(m);
        Screen().OpenCustomizePopup();
        ASSERT_EQ(Top(), 15);
        EXPECT_EQ(ButtonEnabled(15, 0), flags != 0) << flags;
        Screen().OnPopupCancel();
        EXPECT_EQ(Top(), -1);
    }
}

// Described scripts in byte order, then the undescribed ones, "None" first
// when the folder offers it; entry n is line 2n.
TEST_F(CharacterPopupsTest, ScriptListOrdersDescribedScriptsFirst)
{
    WriteScripts({"none", "CAUTIOUS", "ZED", "BRAVE", "AAA"});
    Member m;
    m.flags = kVoiceFlag;
    AddSelected(m);
    Screen().OpenCustomizePopup();
    Screen().OpenScriptPopup();
    ASSERT_EQ(Top(), 17);
    const auto strings = AreaStrings(17, 0);
    const std::string brave = Text(fixtures::kRecScriptTextRef) + " " + Text(fixtures::kRecScriptTextRef + 1);
    const std::string cautious = Text(fixtures::kRecScriptTextRef + 2) + " " + Text(fixtures::kRecScriptTextRef + 3);
    const std::string custom = Text(fixtures::kRecScriptTextRef + 4) + " ";
    const std::vector<std::string> expected = {"None", brave, cautious, custom, custom};
    ASSERT_EQ(strings.size(), 2 * expected.size());
    for (size_t n = 0; n < expected.size(); ++n) {
        EXPECT_EQ(characterpopupstest::Folded(strings[2 * n]), characterpopupstest::Folded(expected[n])) << n;
        EXPECT_EQ(strings[2 * n + 1], "") << n;
    }
    ASSERT_NE(Screen().m_scriptList, nullptr);
    std::vector<std::string> names;
    for (POSITION pos = Screen().m_scriptList->GetHeadPosition(); pos != nullptr;)
        names.emplace_back(static_cast<LPCSTR>(Screen().m_scriptList->GetNext(pos)));
    EXPECT_EQ(names, (std::vector<std::string>{"None", "BRAVE", "CAUTIOUS", "AAA", "ZED"}));
    // The member has no script yet.
    EXPECT_EQ(Folded(17, 2), "None");
    EXPECT_FALSE(ButtonEnabled(17, 4));
}

TEST_F(CharacterPopupsTest, SelectingAScriptLine)
{
    WriteScripts({"BRAVE", "CAUTIOUS"});
    AddSelected();
    Screen().OpenScriptPopup();
    ASSERT_EQ(Top(), 17);
    auto* pList = Control<CUIControlTextArea>(17, 0);
    ASSERT_NE(pList, nullptr);
    const COLORREF normal = pList->m_rgbText;

    Screen().SelectScript(1);
    EXPECT_EQ(Screen().m_selectedScript, 1);
    COLORREF colour = 0;
    ASSERT_TRUE(pList->GetStringColor(2, colour));
    EXPECT_EQ(colour, 0x66FFu);
    EXPECT_TRUE(ButtonEnabled(17, 4));
    const std::string described = AreaText(17, 2);

    // The same line again and a blank line change nothing.
    Screen().ShowDescription(17, 2, kPlainText, 0xFFFFFFFF, 0, 0);
    Screen().SelectScript(1);
    Screen().SelectScript(-1);
    EXPECT_EQ(Screen().m_selectedScript, 1);
    EXPECT_EQ(Folded(17, 2), characterpopupstest::Folded(Plain(kPlainText)));

    Screen().SelectScript(0);
    ASSERT_TRUE(pList->GetStringColor(2, colour));
    EXPECT_EQ(colour, normal);
    ASSERT_TRUE(pList->GetStringColor(0, colour));
    EXPECT_EQ(colour, 0x66FFu);
    EXPECT_NE(AreaText(17, 2), described);
}

TEST_F(CharacterPopupsTest, SoundSetListStartsWithDefault)
{
    WriteSample("VOXc");
    WriteSample("ALMa");
    AddSelected();
    Screen().OpenSoundSetPopup();
    ASSERT_EQ(Top(), 16);
    std::vector<std::string> rows;
    for (const std::string& row : AreaStrings(16, 5))
        rows.push_back(characterpopupstest::Folded(row));
    EXPECT_EQ(rows, (std::vector<std::string>{"Default", "ALM", "VOX"}));
    EXPECT_EQ(Screen().m_selectedSoundSet, -1);
    EXPECT_FALSE(ButtonEnabled(16, 0));
    EXPECT_FALSE(ButtonEnabled(16, 2));
    Screen().SelectSoundSet(2);
    EXPECT_TRUE(ButtonEnabled(16, 0));
    EXPECT_TRUE(ButtonEnabled(16, 2));
    Screen().OnPopupCancel();
    EXPECT_EQ(Screen().m_soundSetList, nullptr);
}

// Each press plays the next sample that exists and moves past it.
TEST_F(CharacterPopupsTest, SamplesWalkThroughTheLetters)
{
    WriteSample("VOXc");
    AddSelected();
    Screen().OpenSoundSetPopup();
    ASSERT_EQ(Top(), 16);

    // "Default": 'n' to 'w' have no line; the round wraps to 'a' (line 9).
    Screen().SelectSoundSet(0);
    Screen().m_soundSampleLetter = 'n';
    Screen().PlaySoundSample();
    EXPECT_EQ(Screen().m_soundSampleLetter, 'b');

    // "VOX" has only 'c'; selecting the row starts at 'a'.
    Screen().SelectSoundSet(1);
    EXPECT_EQ(Screen().m_soundSampleLetter, 'a');
    Screen().PlaySoundSample();
    EXPECT_EQ(Screen().m_soundSampleLetter, 'd');
    // A full round finds it again and stops right after it.
    Screen().PlaySoundSample();
    EXPECT_EQ(Screen().m_soundSampleLetter, 'd');
}

TEST_F(CharacterPopupsTest, DefaultSoundSetLeavesAnEmptyName)
{
    Member m;
    m.flags = kVoiceFlag;
    AddSelected(m);
    SetSoundSet(Selected(), "OLD");
    // The name is the creature's own; its sound-set lines stay as they are.
    uint8_t lines[16];
    memset(Selected().m_baseStats + (CGameSprite::OFS_SOUND_SET - CGameSprite::BASE_STATS_OFFSET), 0x11, sizeof lines);
    memcpy(lines, Selected().m_baseStats + (CGameSprite::OFS_SOUND_SET - CGameSprite::BASE_STATS_OFFSET), sizeof lines);
    Screen().OpenCustomizePopup();
    Screen().OpenSoundSetPopup();
    Screen().SelectSoundSet(0);
    Screen().OnPopupDone();
    EXPECT_EQ(Top(), 15);
    EXPECT_EQ(SoundSet(Selected()), "");
    EXPECT_EQ(memcmp(lines, Selected().m_baseStats + (CGameSprite::OFS_SOUND_SET - CGameSprite::BASE_STATS_OFFSET),
                     sizeof lines),
              0);
    EXPECT_EQ(Screen().m_soundSetList, nullptr);
    Screen().OnPopupDone();
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(SoundSet(Selected()), "");
}

// Done in the sound-set and script pop-ups changes the member at once;
// the customise pop-up's Cancel gives both back, and so does leaving the
// screen with the pop-ups still open.
TEST_F(CharacterPopupsTest, CustomiseCancelRestoresVoiceAndScript)
{
    WriteSample("VOXa");
    WriteScripts({"BRAVE", "CAUTIOUS"});
    for (bool bLeave : {false, true}) {
        Member m;
        m.flags = kVoiceFlag;
        AddSelected(m);
        SetSoundSet(Selected(), "OLD");
        SetScript(Selected(), "CAUTIOUS");
        m_app->m_pCurrentScreen.store(m_screen);

        Screen().OpenCustomizePopup();
        Screen().OpenSoundSetPopup();
        Screen().SelectSoundSet(1);
        Screen().OnPopupDone();
        EXPECT_EQ(SoundSet(Selected()), "VOX");
        Screen().OpenScriptPopup();
        Screen().SelectScript(0);
        Screen().OnPopupDone();
        EXPECT_EQ(Script(Selected()), "BRAVE");
        EXPECT_EQ(Screen().m_scriptList, nullptr);
        ASSERT_EQ(Top(), 15);

        if (bLeave) {
            Screen().OpenScriptPopup();
            Screen().SelectScript(1);
            ASSERT_EQ(Top(), 17);
            Screen().SelectScreen(m_world);
        } else {
            Screen().OnPopupCancel();
        }
        EXPECT_EQ(Top(), -1) << bLeave;
        EXPECT_EQ(SoundSet(Selected()), "OLD") << bLeave;
        EXPECT_EQ(Script(Selected()), "CAUTIOUS") << bLeave;
        EXPECT_EQ(Screen().m_scriptList, nullptr) << bLeave;
    }
}

TEST_F(CharacterPopupsTest, CustomiseDoneKeepsTheChanges)
{
    WriteScripts({"BRAVE"});
    Member m;
    m.flags = kVoiceFlag;
    AddSelected(m);
    Screen().OpenCustomizePopup();
    Screen().OpenScriptPopup();
    Screen().SelectScript(0);
    Screen().OnPopupDone();
    Screen().OnPopupDone();
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(Script(Selected()), "BRAVE");
}

// A member without a script is remembered as "NONE".
TEST_F(CharacterPopupsTest, MemberWithoutAScriptIsRememberedAsNone)
{
    AddSelected();
    Screen().SaveScript(&Selected());
    EXPECT_EQ(std::string(static_cast<LPCSTR>(Screen().m_savedScriptName)), "NONE");
    SetScript(Selected(), "brave");
    Screen().SaveScript(&Selected());
    EXPECT_EQ(std::string(static_cast<LPCSTR>(Screen().m_savedScriptName)), "BRAVE");
}

} // namespace characterpopupstest
