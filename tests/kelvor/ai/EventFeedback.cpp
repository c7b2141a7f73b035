// The creature's event feedback: which codes show which line under which
// option bit, the hit-roll and casting lines, the lines held back once per
// action, the creatures that have no lines, and the floating text and voice
// a line becomes.
//
// The talk table gives the protagonist's ("HERO") line of each category the
// text "hero <category>"; the line of category 32 is voiced.
#include "creature/ObjCreature.h"

#include "creature/CFloatMessage.h"
#include "screen/CGameScreen.h"

#include "kelvor/area/AreaGameTest.h"

#include "fixtures/SoundResourceWriter.h"
#include "fixtures/TalkTableWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr DWORD kSpellName = 500;
constexpr int32_t kVoicedCategory = 32;
constexpr int32_t kAllOptions = 0xFF;
constexpr int32_t kDefaultOptions = 62;
constexpr uint32_t kSecondFlagsOffset = 0x2E0;

class CreatureEventFeedbackTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        std::map<uint32_t, std::string> texts = {
            {kSpellName, "Fireball"}, {19275, "Roll "}, {19276, "hit"},     {19277, "miss"},
            {19278, "Casting"},       {19279, " on"},   {19280, " off"},    {37097, "changed back"},
            {40388, "changed"},
        };
        for (int32_t category = 0; category <= 66; category = category == 55 ? 66 : category + 1) {
            const DWORD ref = Game().GetStrrefByName("HERO", category);
            if (ref != 0xFFFFFFFF)
                texts[ref] = "hero " + std::to_string(category);
        }
        const DWORD voiced = Game().GetStrrefByName("HERO", kVoicedCategory);
        fixtures::TalkTableWriter tlk;
        for (uint32_t ref = 0; ref <= texts.rbegin()->first; ++ref) {
            const auto found = texts.find(ref);
            const std::string text = found != texts.end() ? found->second : "";
            if (ref == voiced)
                tlk.AddEntry(fixtures::TalkTableWriter::HasText | fixtures::TalkTableWriter::HasSound, "VOICE", 0, 0,
                             text);
            else
                tlk.AddEntry(text);
        }
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
        m_dir.WriteFile("override/VOICE.WAV", fixtures::RiffWaveWriter()
                                                  .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                                  .AddChunk("data", std::string(2000, '\x11'))
                                                  .Bytes());
        InstallFiles("IDS", {});

        m_hero = Creature(MakeCreature());
        Name(*m_hero, "HERO");
        m_hero->m_pArea = m_area;
        m_hero->m_pos = {400, 300};
        Game().m_options.effectTextLevel = kAllOptions;
        Game().m_clock.m_gameTime = 1000;
    }
    void TearDown() override
    {
        if (m_mixerStarted) {
            Mixer().ShutDown();
            platform::HoldAudioCallback(false);
        }
        AreaGameTest::TearDown();
    }

    static void Name(CGameSprite& creature, const char* name)
    {
        std::memset(creature.m_scriptName, 0, sizeof creature.m_scriptName);
        std::memcpy(creature.m_scriptName, name, std::strlen(name));
    }
    // The texts floating in the visible area, oldest first; the list is
    // emptied.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> out;
        while (!m_area->floatingTexts.IsEmpty()) {
            CFloatMessage* pText = m_area->floatingTexts.RemoveHead();
            out.push_back(static_cast<LPCSTR>(pText->m_text));
            delete pText;
        }
        return out;
    }
    // The one text a feedback call shows, "" for none.
    std::string ShownBy(int16_t code, int16_t value = 0, int16_t flag = 0, int16_t value2 = 0,
                        DWORD strRef = 0xFFFFFFFF)
    {
        m_hero->ShowEventFeedback(code, value, flag, value2, strRef);
        const std::vector<std::string> shown = Shown();
        EXPECT_LE(shown.size(), 1u) << code;
        return shown.empty() ? "" : shown.front();
    }
    void StartMixer()
    {
        platform::HoldAudioCallback(true);
        m_mixerStarted = true;
        Mixer().StartUp(nullptr, 12, 21);
        ASSERT_TRUE(Mixer().IsAvailable());
        Mixer().SetListenPosition(400, 300, 0);
        Mixer().SetCurrentArea(m_area);
    }

    CGameSprite* m_hero = nullptr;
    bool m_mixerStarted = false;
};

TEST_F(CreatureEventFeedbackTest, NothingShowsOffTheWorldScreenAndSixCodesNeverShow)
{
    for (int16_t code : {6, 16, 29, 30, 38, 40, 0, 42, -1})
        EXPECT_EQ(ShownBy(code, 1, 1, 1, kSpellName), "") << code;
    EXPECT_EQ(ShownBy(8), "hero 32");

    CGameScreen other;
    m_app->m_pCurrentScreen.store(&other);
    for (int16_t code : {4, 5, 8, 14, 21, 36, 41})
        EXPECT_EQ(ShownBy(code, 1, 1, 1, kSpellName), "") << code;
    m_app->m_pCurrentScreen.store(m_app->m_pScreenWorld);
    // The once-held line was not spent while nothing could show.
    EXPECT_EQ(ShownBy(14), "hero 40");
}

// A code's line and the option bit that lets it through; codes 21, 22 and
// 36 show whatever the option says.
TEST_F(CreatureEventFeedbackTest, EachCodeShowsItsLineUnderItsOptionBit)
{
    struct Case {
        int16_t code;
        int16_t value;
        int32_t bit;   // 0: shown under every option value
        const char* text;
    } cases[] = {
        {2, 0, 2, "hero 22"},   {3, 0, 2, "hero 23"},   {8, 0, 16, "hero 32"},  {9, 0, 16, "hero 33"},
        {10, 0, 16, "hero 34"}, {11, 0, 16, "hero 36"}, {12, 0, 16, "hero 15"}, {13, 0, 16, "hero 37"},
        {17, 0, 16, "hero 38"}, {18, 0, 16, "hero 42"}, {19, 0, 16, "hero 43"}, {20, 0, 16, "hero 44"},
        {21, 0, 0, "hero 39"},  {22, 0, 0, "hero 24"},  {23, 0, 16, "hero 45"}, {24, 0, 16, "hero 46"},
        {25, 0, 16, "hero 47"}, {26, 0, 16, "hero 46"}, {27, 0, 16, "hero 47"}, {28, 0, 2, "hero 48"},
        {31, 0, 16, "hero 49"}, {32, 0, 16, "hero 50"}, {33, 0, 16, "hero 51"}, {34, 0, 16, "hero 52"},
        {35, 0, 16, "hero 66"}, {36, 0, 0, "hero 53"},  {37, 0, 2, "hero 55"},  {39, 0, 16, "hero 35"},
        {41, 1, 16, "changed"}, {41, 0, 16, "changed back"},
    };
    for (const Case& c : cases) {
        Game().m_options.effectTextLevel = kAllOptions;
        EXPECT_EQ(ShownBy(c.code, c.value), c.text) << c.code;
        Game().m_options.effectTextLevel = kAllOptions & ~c.bit;
        EXPECT_EQ(ShownBy(c.code, c.value), c.bit == 0 ? c.text : "") << c.code << " without bit " << c.bit;
    }
}

// Code 1 speaks the line of its backstab multiplier, 2 to 6.
TEST_F(CreatureEventFeedbackTest, TheBackstabLineFollowsTheMultiplier)
{
    const std::map<int16_t, std::string> expected = {{1, ""},        {2, "hero 27"}, {3, "hero 28"}, {4, "hero 29"},
                                                     {5, "hero 30"}, {6, "hero 31"}, {7, ""},        {0, ""}};
    for (const auto& [multiplier, text] : expected) {
        m_hero->GetDerivedStats().m_backstabMultiplier = multiplier;
        EXPECT_EQ(ShownBy(1), text) << multiplier;
    }
    Game().m_options.effectTextLevel = kAllOptions & ~2;
    m_hero->GetDerivedStats().m_backstabMultiplier = 4;
    EXPECT_EQ(ShownBy(1), "");
}

// Value: the total; second value: the die roll; flag: a hit.
TEST_F(CreatureEventFeedbackTest, TheHitRollLineShowsRollBonusAndTotal)
{
    Game().m_options.effectTextLevel = 1;
    EXPECT_EQ(ShownBy(4, 15, 1, 12), "Roll 12 + 3 = 15 : hit");
    EXPECT_EQ(ShownBy(4, 10, 0, 12), "Roll 12 - 2 = 10 : miss");
    EXPECT_EQ(ShownBy(4, 12, 5, 12), "Roll 12 + 0 = 12 : hit");
    Game().m_options.effectTextLevel = kDefaultOptions;
    EXPECT_EQ(ShownBy(4, 15, 1, 12), "");
}

// The casting word only for a value other than 0, then the spell's name
// after a blank; the state-pair line joins its text and the on or off word.
TEST_F(CreatureEventFeedbackTest, CastingAndStatePairLines)
{
    Game().m_options.effectTextLevel = 4;
    EXPECT_EQ(ShownBy(5, 1, 0, 0, kSpellName), "Casting Fireball");
    EXPECT_EQ(ShownBy(5, 0, 0, 0, kSpellName), " Fireball");
    EXPECT_EQ(ShownBy(5, 1, 0, 0, 0xFFFFFFFF), "Casting");
    EXPECT_EQ(ShownBy(5, 0, 0, 0, 0xFFFFFFFF), "");
    EXPECT_EQ(ShownBy(7, 1, 0, 0, kSpellName), "Fireball on");
    EXPECT_EQ(ShownBy(7, 0, 0, 0, kSpellName), "Fireball off");
    Game().m_options.effectTextLevel = kAllOptions & ~4;
    EXPECT_EQ(ShownBy(5, 1, 0, 0, kSpellName), "");
    EXPECT_EQ(ShownBy(7, 1, 0, 0, kSpellName), "");
}

// The encumbered (14) and overloaded (15) lines show once until a new
// action clears their flags; a caller passing 1 shows them every time.
TEST_F(CreatureEventFeedbackTest, LoadLinesShowOncePerActionUnlessTheValueIsOne)
{
    EXPECT_EQ(ShownBy(14), "hero 40");
    EXPECT_EQ(ShownBy(14), "");
    EXPECT_EQ(ShownBy(14, 2), "");
    EXPECT_EQ(ShownBy(15), "hero 41");
    EXPECT_EQ(ShownBy(15), "");
    EXPECT_EQ(ShownBy(14, 1), "hero 40");
    EXPECT_EQ(ShownBy(15, 1), "hero 41");
    EXPECT_EQ(ShownBy(15, 1), "hero 41");

    m_hero->m_encumberedLineShown = 0;
    m_hero->m_overloadedLineShown = 0;
    EXPECT_EQ(ShownBy(15), "hero 41");
    EXPECT_EQ(ShownBy(14), "hero 40");
}

// Bit 0x800 of the second flag word silences line 21 alone.
TEST_F(CreatureEventFeedbackTest, TheSecondFlagWordSilencesTheLevelLine)
{
    BYTE* pFlags = m_hero->m_baseStats + (kSecondFlagsOffset - CGameSprite::BASE_STATS_OFFSET);
    platform::WriteLE32(pFlags, platform::ReadLE32(pFlags) | 0x800);
    EXPECT_EQ(ShownBy(21), "");
    EXPECT_EQ(ShownBy(22), "hero 24");
}

// The line floats over its creature in the visible area; the same line
// twice gives two texts. A voiced line plays on the creature's channel (the
// second waits there behind the first) and runs on by itself.
TEST_F(CreatureEventFeedbackTest, ALineFloatsOverTheCreatureWithItsVoice)
{
    StartMixer();
    // Lines without a voice play nothing.
    m_hero->ShowEventFeedback(12, 0, 0, 0, 0xFFFFFFFF);
    m_hero->ShowEventFeedback(4, 15, 1, 12, 0xFFFFFFFF);
    EXPECT_EQ(Mixer().GetPlayingCount(), 0);
    EXPECT_EQ(Shown().size(), 2u);

    m_hero->ShowEventFeedback(8, 0, 0, 0, 0xFFFFFFFF);
    m_hero->ShowEventFeedback(8, 0, 0, 0, 0xFFFFFFFF);
    ASSERT_EQ(m_area->floatingTexts.GetCount(), 2);
    const CFloatMessage* pText = m_area->floatingTexts.GetHead();
    EXPECT_EQ(pText->m_text, "hero 32");
    EXPECT_EQ(pText->m_x, -1);
    EXPECT_EQ(pText->m_y, -1);
    EXPECT_EQ(pText->m_objectId, m_hero->GetId());
    EXPECT_EQ(pText->m_colour, static_cast<COLORREF>(RGB(215, 215, 190)));
    EXPECT_EQ(pText->m_pendingFontName, "VSHRFONT");
    EXPECT_EQ(pText->m_flags, 7);
    EXPECT_EQ(pText->m_expiryTime, 1052u);

    ASSERT_EQ(Mixer().GetPlayingCount(), 1);
    const auto* pVoice = static_cast<CSoundVoice*>(Mixer().m_playing.GetHead());
    EXPECT_EQ(pVoice->m_channel, m_hero->GetSoundChannel());
}

// A script name that is no party character's has no line of these
// categories: no text and no voice.
TEST_F(CreatureEventFeedbackTest, ACreatureOutsideThePartyCastHasNoLines)
{
    StartMixer();
    Name(*m_hero, "ORC");
    for (int16_t code : {8, 9, 10, 12, 14, 15, 31, 35})
        EXPECT_EQ(ShownBy(code, 1), "") << code;
    EXPECT_EQ(Mixer().GetPlayingCount(), 0);
    // The fixed lines are anyone's.
    EXPECT_EQ(ShownBy(41, 1), "changed");
}

} // namespace
