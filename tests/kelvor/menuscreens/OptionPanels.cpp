// The option panels of the options screen: the slider mappings, the
// refresh of each panel from the settings, the storing of a changed toggle
// or slider and when it takes effect, the help texts of controls and
// labels, the blit switches at Done and the sound restored by Cancel.
#include "menuscreens/VtxScreenOptions.h"
#include "menuscreens/VtxScreenOptionsPanels.h"

#include "kelvor/area/AreaGameTest.h"
#include "kelvor/message/LayerSessionRig.h"
#include "kelvor/screen/ScreenRig.h"
#include "kelvor/ui/UITestSupport.h"

#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"
#include "object/CGameSound.h"
#include "sound/AudioMixer.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/ValueSlider.h"

#include "fixtures/KeyFileWriter.h"
#include "fixtures/OptionsLayoutWriter.h"
#include "fixtures/TalkTableWriter.h"

#include "dsound/Mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using optionpanels::SliderMapping;
using Steps = fixtures::OptionsSliderSteps;

constexpr uint32_t kGraphics = CVtxScreenOptions::GraphicsPanel;
constexpr uint32_t kSound = CVtxScreenOptions::SoundPanel;
constexpr uint32_t kGame = CVtxScreenOptions::GamePanel;
constexpr uint32_t kFeedback = CVtxScreenOptions::FeedbackPanel;
constexpr uint32_t kAutoPause = CVtxScreenOptions::AutoPausePanel;
constexpr uint32_t kOptionPanels[] = {kGraphics, kSound, kGame, kFeedback, kAutoPause};

// ---- The mappings alone ---------------------------------------------------------------------

struct MappingCase {
    const char* what;
    SliderMapping mapping;
    int32_t scale;
    int32_t position;
    int32_t positions;
    int32_t value;
};

TEST(OptionPanelMappings, ValueFromPosition)
{
    const MappingCase cases[] = {
        {"tool-tip first", SliderMapping::Tooltip, 100, 0, 5, 0},
        {"tool-tip inner", SliderMapping::Tooltip, 100, 3, 5, 75},
        {"tool-tip last is off", SliderMapping::Tooltip, 100, 4, 5, 0x7FFFFFFF},
        {"tool-tip of one position is off", SliderMapping::Tooltip, 100, 0, 1, 0x7FFFFFFF},
        {"scroll first", SliderMapping::ScrollSpeed, 0, 0, 5, 6},
        {"scroll inner", SliderMapping::ScrollSpeed, 0, 2, 5, 28},
        {"scroll last", SliderMapping::ScrollSpeed, 0, 4, 5, 50},
        {"scroll of one position", SliderMapping::ScrollSpeed, 0, 0, 1, 6},
        {"difficulty first", SliderMapping::Difficulty, 0, 0, 5, 1},
        {"difficulty last", SliderMapping::Difficulty, 0, 4, 5, 5},
        {"difficulty past five positions", SliderMapping::Difficulty, 0, 8, 9, 5},
        {"brightness first", SliderMapping::Scaled, 40, 0, 5, 0},
        {"brightness inner", SliderMapping::Scaled, 40, 1, 5, 10},
        {"brightness last", SliderMapping::Scaled, 40, 4, 5, 40},
        {"brightness of one position", SliderMapping::Scaled, 40, 0, 1, 0},
        {"brightness of no position", SliderMapping::Scaled, 40, 0, 0, 0},
        {"gamma inner", SliderMapping::Scaled, 5, 2, 6, 2},
        {"gamma last", SliderMapping::Scaled, 5, 3, 4, 5},
        {"volume inner", SliderMapping::Scaled, 100, 3, 11, 30},
        {"volume last", SliderMapping::Scaled, 100, 10, 11, 100},
        {"level first", SliderMapping::Level, 0, 0, 5, 1},
        {"level last", SliderMapping::Level, 0, 4, 5, 5},
    };
    for (const MappingCase& c : cases)
        EXPECT_EQ(optionpanels::ValueFromPosition(c.mapping, c.scale, c.position, c.positions), c.value) << c.what;
}

TEST(OptionPanelMappings, PositionFromValue)
{
    const MappingCase cases[] = {
        {"tool-tip off is the last position", SliderMapping::Tooltip, 100, 4, 5, 0x7FFFFFFF},
        {"tool-tip off of one position", SliderMapping::Tooltip, 100, 0, 1, 0x7FFFFFFF},
        {"tool-tip off of no position", SliderMapping::Tooltip, 100, 0, 0, 0x7FFFFFFF},
        {"tool-tip rounds up", SliderMapping::Tooltip, 100, 2, 5, 45},
        {"tool-tip zero", SliderMapping::Tooltip, 100, 0, 5, 0},
        {"scroll slowest", SliderMapping::ScrollSpeed, 0, 0, 5, 6},
        {"scroll default", SliderMapping::ScrollSpeed, 0, 1, 5, 12},
        {"scroll fastest", SliderMapping::ScrollSpeed, 0, 4, 5, 50},
        {"difficulty 1", SliderMapping::Difficulty, 0, 0, 5, 1},
        {"difficulty 3", SliderMapping::Difficulty, 0, 2, 5, 3},
        {"difficulty 5", SliderMapping::Difficulty, 0, 4, 5, 5},
        {"difficulty 5 of nine positions", SliderMapping::Difficulty, 0, 7, 9, 5},
        {"brightness 0", SliderMapping::Scaled, 40, 0, 5, 0},
        {"brightness rounds up", SliderMapping::Scaled, 40, 2, 5, 11},
        {"brightness 40", SliderMapping::Scaled, 40, 4, 5, 40},
        {"brightness above 40 is clamped", SliderMapping::Scaled, 40, 4, 5, 1000},
        {"brightness of one position", SliderMapping::Scaled, 40, 0, 1, 40},
        {"brightness of no position", SliderMapping::Scaled, 40, 0, 0, 40},
        {"gamma of four positions", SliderMapping::Scaled, 5, 3, 4, 5},
        {"gamma rounds up", SliderMapping::Scaled, 5, 2, 4, 2},
        {"volume rounds up", SliderMapping::Scaled, 100, 4, 11, 31},
        {"level 1", SliderMapping::Level, 0, 0, 5, 1},
        {"level 5", SliderMapping::Level, 0, 4, 5, 5},
        {"level above the last", SliderMapping::Level, 0, 4, 5, 7},
        {"level 0", SliderMapping::Level, 0, 0, 5, 0},
    };
    for (const MappingCase& c : cases)
        EXPECT_EQ(optionpanels::PositionFromValue(c.mapping, c.scale, c.value, c.positions), c.position) << c.what;
}

// Every position comes back from the value it stores, on sliders whose
// positions the setting's range can tell apart.
TEST(OptionPanelMappings, PositionsComeBackFromTheirValues)
{
    struct Mapping {
        SliderMapping mapping;
        int32_t scale;
    } mappings[] = {{SliderMapping::Scaled, 40},     {SliderMapping::Scaled, 5},     {SliderMapping::Scaled, 100},
                    {SliderMapping::Tooltip, 100},   {SliderMapping::ScrollSpeed, 0}, {SliderMapping::Difficulty, 0},
                    {SliderMapping::Level, 0}};
    for (const Mapping& m : mappings)
        for (int32_t n : {2, 5})
            for (int32_t p = 0; p < n; ++p) {
                const int32_t value = optionpanels::ValueFromPosition(m.mapping, m.scale, p, n);
                EXPECT_EQ(optionpanels::PositionFromValue(m.mapping, m.scale, value, n), p)
                    << int(m.mapping) << " scale " << m.scale << " n " << n << " p " << p;
            }
}

TEST(OptionPanelMappings, DifficultyLevelsAndModifiers)
{
    const int32_t modifiers[] = {-50, -25, 0, 50, 100};
    for (int32_t level = 1; level <= 5; ++level) {
        EXPECT_EQ(optionpanels::DifficultyModifier(level), modifiers[level - 1]) << level;
        EXPECT_EQ(optionpanels::DifficultyLevelOf(modifiers[level - 1]), level) << level;
    }
    for (int32_t unlisted : {7, -49, 99, 1000})
        EXPECT_EQ(optionpanels::DifficultyLevelOf(unlisted), 1) << unlisted;
}

// Every slider, toggle, panel button and label that the layout gives an
// option panel has its row, of the same kind.
TEST(OptionPanelTables, ListEveryControlOfTheLayout)
{
    using Kind = fixtures::OptionsControlKind;
    for (uint32_t panel : kOptionPanels) {
        for (uint32_t id : fixtures::OptionsControlIds(panel, Kind::Slider)) {
            const optionpanels::ControlRow* pRow = optionpanels::FindControl(panel, id);
            ASSERT_NE(pRow, nullptr) << panel << "/" << id;
            EXPECT_EQ(pRow->m_kind, optionpanels::ControlKind::Slider) << panel << "/" << id;
        }
        for (uint32_t id : fixtures::OptionsControlIds(panel, Kind::Toggle)) {
            const optionpanels::ControlRow* pRow = optionpanels::FindControl(panel, id);
            ASSERT_NE(pRow, nullptr) << panel << "/" << id;
            EXPECT_EQ(pRow->m_kind, optionpanels::ControlKind::Toggle) << panel << "/" << id;
        }
        for (uint32_t id : fixtures::OptionsControlIds(panel, Kind::Label))
            EXPECT_NE(optionpanels::FindLabel(panel, id), nullptr) << panel << "/" << id;
        EXPECT_EQ(optionpanels::HelpArea(panel), fixtures::OptionsHelpArea(panel)) << panel;
    }
    for (uint32_t id : fixtures::OptionsControlIds(kGame, Kind::MenuButton))
        EXPECT_EQ(optionpanels::FindControl(kGame, id)->m_kind, optionpanels::ControlKind::PanelButton) << id;
    EXPECT_EQ(optionpanels::LabelText(kGame, 19), -1);
    EXPECT_EQ(optionpanels::LabelText(kSound, 17), 63242);
}

TEST(OptionPanelTablesDeathTest, AnUnlistedLabelFails)
{
    EXPECT_EXIT(optionpanels::LabelText(kGame, 24), ::testing::ExitedWithCode(3), "Assertion");
    EXPECT_EXIT(optionpanels::LabelText(kFeedback, 16), ::testing::ExitedWithCode(3), "Assertion");
}

// ---- The panels on the screen ------------------------------------------------------------------

// Gives the application an options screen holding "GUIOPT" (sliders of the
// positions given), with the screen's texts in the talk table and a current
// display mode. The layout's files are loose resources in the override
// folder.
void LoadOptionsScreen(CKelvorDravek& app, const fixtures::TempFolder& dir, CDisplayMode& mode, const Steps& steps)
{
    fixtures::KeyFileWriter key;
    for (const fixtures::DemoScreens::File& f : fixtures::OptionsLayoutFiles(steps)) {
        key.AddResource(f.name, f.type, fixtures::KeyFileWriter::FolderLocator(0));
        dir.WriteFile("override/" + f.file, f.bytes);
    }
    dir.WriteFile("Dravek.key", key.Bytes());
    ASSERT_TRUE(app.m_dimm.AddIndexedFolder(".\\override\\", FALSE));
    ASSERT_TRUE(app.m_dimm.LoadKeyTable(".\\Dravek.key"));
    app.m_dimm.SetMemoryBudget(100000000);

    fixtures::TalkTableWriter tlk;
    tlk.AddTexts(fixtures::OptionsTexts());
    ASSERT_TRUE(tlk.WriteTo(dir / "dialog.tlk"));
    ASSERT_TRUE(app.m_cTlkTable.AddFile(CString((dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));

    app.m_display.SetCurrentDisplayMode(&mode);
    app.m_pScreenOptions = new CVtxScreenOptions;
    app.m_pScreenOptions->m_videoMode = &mode;
    app.m_pScreenOptions->OnGameStart();
    if (!app.m_pScreenOptions->m_manager.m_bLoaded)
        app.m_pScreenOptions->m_manager.fInit(app.m_pScreenOptions, CResourceName(fixtures::kOptionsLayout));
    ASSERT_TRUE(app.m_pScreenOptions->m_manager.m_bLoaded);
}

class OptionPanelsTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        m_steps = SliderSteps();
        ASSERT_NO_FATAL_FAILURE(LoadOptionsScreen(*m_app, m_dir, m_mode, m_steps));
    }
    void TearDown() override
    {
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        if (m_mixerStarted) {
            Mixer().ShutDown();
            platform::HoldAudioCallback(false);
        }
        AreaGameTest::TearDown();
    }
    // The sliders' positions where they differ from the layout's usual.
    virtual Steps SliderSteps() const { return {}; }
    void StartMixer()
    {
        platform::HoldAudioCallback(true);
        m_mixerStarted = true;
        Mixer().StartUp(nullptr, 12, 21);
        ASSERT_TRUE(Mixer().IsAvailable());
    }

    CVtxScreenOptions& Screen() { return *m_app->m_pScreenOptions; }
    CGameOptions& Options() { return m_game->m_options; }
    CUIControlValueSlider* Slider(uint32_t panel, uint32_t id)
    {
        return screenrig::ControlOf<CUIControlValueSlider>(Screen(), panel, id);
    }
    CUIControlToggleButton* Toggle(uint32_t panel, uint32_t id)
    {
        return screenrig::ControlOf<CUIControlToggleButton>(Screen(), panel, id);
    }
    int32_t StepsOf(uint32_t panel, uint32_t id) { return fixtures::OptionsStepsOf(m_steps, panel, id); }
    // The help area's text, without the blank its wrapping leaves at the end.
    std::string HelpText(uint32_t panel)
    {
        std::string text = screenrig::AreaText(
            screenrig::ControlOf<CUIControlTextArea>(Screen(), panel, fixtures::OptionsHelpArea(panel)));
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }
    static std::string Text(uint32_t ref) { return fixtures::OptionsTexts().at(ref); }
    // A registered ambient sound of the visible area, switched off.
    CGameSound* AddAmbientSound()
    {
        auto* pSound = new CGameSound;
        int32_t id = -1;
        EXPECT_EQ(m_game->m_objectRegistry.Add(&id, pSound, INFINITE), CGameObjectRegistry::kDone);
        pSound->m_id = id;
        pSound->m_pArea = m_area;
        pSound->m_listType = CGameArea::LIST_FRONT;
        m_area->AddObject(id, CGameArea::LIST_FRONT);
        m_area->RefreshObjectLists();
        return pSound;
    }
    static bool IsOn(CGameSound* pSound) { return (pSound->GetFlags() & CGameSound::FLAG_ACTIVE) != 0; }
    std::string IniText()
    {
        std::ifstream in(m_dir / "Vesharn.ini");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    uitest::TableMode<1> m_mode;
    Steps m_steps;
    bool m_mixerStarted = false;
};

// Each slider stores the value of its position, first and last, and the
// refresh puts the knob back where the value says.
TEST_F(OptionPanelsTest, SlidersStoreTheirSettingsAtBothEnds)
{
    struct Case {
        uint32_t panel, slider;
        int32_t CGameOptions::*field;
        int32_t first, last;
    } cases[] = {
        {kSound, 1, &CGameOptions::m_ambientVolume, 0, 100},
        {kSound, 2, &CGameOptions::m_soundEffectVolume, 0, 100},
        {kSound, 3, &CGameOptions::m_voiceVolume, 0, 100},
        {kSound, 4, &CGameOptions::m_musicVolume, 0, 100},
        {kSound, 5, &CGameOptions::m_movieVolume, 0, 100},
        {kGame, 1, &CGameOptions::m_tooltips, 0, 0x7FFFFFFF},
        {kGame, 2, &CGameOptions::m_mouseScrollSpeed, 6, 50},
        {kGame, 3, &CGameOptions::m_keyboardScrollSpeed, 6, 50},
        {kGame, 4, &CGameOptions::m_difficultyLevel, 1, 5},
        {kFeedback, 1, &CGameOptions::m_guiFeedbackLevel, 1, 5},
        {kFeedback, 2, &CGameOptions::m_locatorFeedbackLevel, 1, 5},
        {kFeedback, 20, &CGameOptions::m_selectionSoundsFrequency, 1, 5},
        {kFeedback, 22, &CGameOptions::m_commandSoundsFrequency, 1, 5},
    };
    for (const Case& c : cases) {
        const int32_t last = StepsOf(c.panel, c.slider) - 1;
        Screen().OnSliderChanged(c.panel, c.slider, 0);
        EXPECT_EQ(Options().*c.field, c.first) << c.panel << "/" << c.slider;
        Screen().OnSliderChanged(c.panel, c.slider, last);
        EXPECT_EQ(Options().*c.field, c.last) << c.panel << "/" << c.slider;
        Slider(c.panel, c.slider)->m_nPosition = 0;
        Screen().UpdatePopup(c.panel, FALSE);
        EXPECT_EQ(Slider(c.panel, c.slider)->m_nPosition, last) << c.panel << "/" << c.slider;
    }
}

TEST_F(OptionPanelsTest, StoredNoTooltipsPutsTheKnobLast)
{
    Options().m_tooltips = 0x7FFFFFFF;
    Screen().UpdatePopup(kGame, TRUE);
    EXPECT_EQ(Slider(kGame, 1)->m_nPosition, StepsOf(kGame, 1) - 1);
    Options().m_tooltips = 45;
    Screen().UpdatePopup(kGame, FALSE);
    EXPECT_EQ(Slider(kGame, 1)->m_nPosition, (45 * (StepsOf(kGame, 1) - 1) + 99) / 100);
}

// A slider of one position stores the setting's minimum (the tool-tip
// slider: no tool-tips) and shows it at position 0; a difficulty slider of
// nine positions stops at level 5.
class OddSlidersTest : public OptionPanelsTest {
protected:
    Steps SliderSteps() const override
    {
        return {{{kGraphics, 1}, 1}, {{kGame, 1}, 1}, {{kGame, 2}, 1}, {{kGame, 4}, 9}, {{kFeedback, 2}, 7}};
    }
};

TEST_F(OddSlidersTest, SlidersOfOddPositionCountsStayInRange)
{
    Screen().OnSliderChanged(kGraphics, 1, 0);
    EXPECT_EQ(m_mode.m_brightnessCorrection, 0);
    Screen().OnSliderChanged(kGame, 1, 0);
    EXPECT_EQ(Options().m_tooltips, 0x7FFFFFFF);
    Screen().OnSliderChanged(kGame, 2, 0);
    EXPECT_EQ(Options().m_mouseScrollSpeed, 6);
    Screen().OnSliderChanged(kGame, 4, 8);
    EXPECT_EQ(Options().m_difficultyLevel, 5);
    EXPECT_EQ(Options().difficultyDamagePercent, 100);
    Screen().OnSliderChanged(kGame, 4, 5);
    EXPECT_EQ(Options().m_difficultyLevel, 5);

    Options().m_mouseScrollSpeed = 50;
    m_mode.m_brightnessCorrection = 40;
    Screen().UpdatePopup(kGraphics, TRUE);
    Screen().UpdatePopup(kGame, FALSE);
    EXPECT_EQ(Slider(kGraphics, 1)->m_nPosition, 0);
    EXPECT_EQ(Slider(kGame, 1)->m_nPosition, 0);
    EXPECT_EQ(Slider(kGame, 2)->m_nPosition, 0);
    EXPECT_EQ(Slider(kGame, 4)->m_nPosition, 7);
}

TEST_F(OptionPanelsTest, DifficultySetsItsModifier)
{
    const int32_t modifiers[] = {-50, -25, 0, 50, 100};
    for (int32_t p = 0; p < 5; ++p) {
        Screen().OnSliderChanged(kGame, 4, p);
        EXPECT_EQ(Options().m_difficultyLevel, p + 1);
        EXPECT_EQ(Options().difficultyDamagePercent, modifiers[p]);
        EXPECT_EQ(Options().m_difficultyModifierCopy, modifiers[p]);
    }
    // Alone, nothing is announced.
    EXPECT_TRUE(screenrig::QueuedOf<CMessageDisplayText>(m_app->m_cMessageQueue).empty());
    EXPECT_EQ(Slider(kGame, 4)->m_bEnabled, 1);
}

TEST_F(OptionPanelsTest, BrightnessAndGammaChangeTheDisplayAtOnce)
{
    const int32_t n = StepsOf(kGraphics, 1);
    const int32_t g = StepsOf(kGraphics, 2);
    m_mode.m_brightnessCorrection = 20;
    m_mode.m_gammaCorrection = 3;
    Screen().UpdatePopup(kGraphics, TRUE);
    EXPECT_EQ(Screen().m_savedBrightness, 20);
    EXPECT_EQ(Screen().m_savedGamma, 3);
    EXPECT_EQ(Slider(kGraphics, 1)->m_nPosition, (20 * (n - 1) + 39) / 40);
    EXPECT_EQ(Slider(kGraphics, 2)->m_nPosition, (3 * (g - 1) + 4) / 5);

    Screen().OnSliderChanged(kGraphics, 1, n - 1);
    Screen().OnSliderChanged(kGraphics, 2, 1);
    EXPECT_EQ(m_mode.m_brightnessCorrection, 40);
    EXPECT_EQ(m_mode.m_gammaCorrection, 5 / (g - 1));
    // Later refreshes keep what the panel saved when it opened.
    Screen().UpdatePopup(kGraphics, FALSE);
    EXPECT_EQ(Screen().m_savedBrightness, 20);
    EXPECT_EQ(Screen().m_savedGamma, 3);
}

// The volumes reach the mixer at every step of the slider.
TEST_F(OptionPanelsTest, VolumeSlidersReachTheMixerAtEveryStep)
{
    ASSERT_NO_FATAL_FAILURE(StartMixer());
    constexpr int kAmbientChannel = 1;
    constexpr int kEffectChannel = 2;
    constexpr int kVoiceChannel = 0;
    const int32_t n = StepsOf(kSound, 1);
    for (int32_t p = 0; p < n; ++p) {
        const int32_t volume = p * 100 / (n - 1);
        Screen().OnSliderChanged(kSound, 1, p);
        EXPECT_EQ(Mixer().GetChannel(kAmbientChannel)->GetVolume(), volume) << p;
        Screen().OnSliderChanged(kSound, 2, p);
        EXPECT_EQ(Mixer().GetChannel(kEffectChannel)->GetVolume(), volume) << p;
        Screen().OnSliderChanged(kSound, 3, p);
        EXPECT_EQ(Mixer().GetChannel(kVoiceChannel)->GetVolume(), volume) << p;
    }
    // The music slider applies every volume again: a voice channel turned
    // down by hand gets the voices' setting back.
    const int32_t voices = Options().m_voiceVolume;
    Mixer().GetChannel(kVoiceChannel)->SetVolume(7);
    Screen().OnSliderChanged(kSound, 4, 2);
    EXPECT_EQ(Mixer().GetChannel(kVoiceChannel)->GetVolume(), voices);
    // The movie volume is only stored.
    Mixer().GetChannel(kVoiceChannel)->SetVolume(7);
    Screen().OnSliderChanged(kSound, 5, 2);
    EXPECT_EQ(Options().m_movieVolume, 2 * 100 / (n - 1));
    EXPECT_EQ(Mixer().GetChannel(kVoiceChannel)->GetVolume(), 7);
}

TEST_F(OptionPanelsTest, FeedbackToggleChangesOnlyItsOwnBit)
{
    const struct {
        uint32_t toggle;
        int32_t bit;
    } toggles[] = {{3, 0x01}, {4, 0x02}, {5, 0x04}, {6, 0x08}, {17, 0x10}};
    for (int32_t start : {0, 0x7F, 0x20 | 0x05}) {
        for (const auto& t : toggles) {
            Options().effectTextLevel = start;
            Screen().OnToggleChanged(kFeedback, t.toggle, (start & t.bit) == 0);
            EXPECT_EQ(Options().effectTextLevel, start ^ t.bit) << start << "/" << t.toggle;
            Screen().UpdatePopup(kFeedback, FALSE);
            for (const auto& other : toggles)
                EXPECT_EQ(Toggle(kFeedback, other.toggle)->m_bSelected, ((start ^ t.bit) & other.bit) != 0)
                    << start << "/" << t.toggle << "/" << other.toggle;
        }
    }
}

TEST_F(OptionPanelsTest, AutoPauseTogglesMapToTheirBits)
{
    const struct {
        uint32_t toggle;
        int32_t bit;
    } toggles[] = {{2, 0x04}, {3, 0x08}, {4, 0x10}, {5, 0x02}, {6, 0x01}, {7, 0x20}, {8, 0x40}};
    for (const auto& t : toggles) {
        Options().m_autoPauseState = 0;
        Screen().OnToggleChanged(kAutoPause, t.toggle, TRUE);
        EXPECT_EQ(Options().m_autoPauseState, t.bit) << t.toggle;
        Screen().UpdatePopup(kAutoPause, FALSE);
        for (const auto& other : toggles)
            EXPECT_EQ(Toggle(kAutoPause, other.toggle)->m_bSelected, other.toggle == t.toggle ? 1 : 0)
                << t.toggle << "/" << other.toggle;
        Options().m_autoPauseState = 0x7F;
        Screen().OnToggleChanged(kAutoPause, t.toggle, FALSE);
        EXPECT_EQ(Options().m_autoPauseState, 0x7F & ~t.bit) << t.toggle;
    }
}

TEST_F(OptionPanelsTest, GameTogglesStoreTheirSettings)
{
    Options().m_alwaysDither = 0;
    Options().alwaysRun = 1;
    Screen().UpdatePopup(kGame, TRUE);
    EXPECT_EQ(Toggle(kGame, 5)->m_bSelected, 0);
    EXPECT_EQ(Toggle(kGame, 22)->m_bSelected, 1);
    Screen().OnToggleChanged(kGame, 5, TRUE);
    Screen().OnToggleChanged(kGame, 22, FALSE);
    EXPECT_EQ(Options().m_alwaysDither, 1);
    EXPECT_EQ(Options().alwaysRun, 0);
    // Toggle 7 is bound to nothing.
    Screen().OnToggleChanged(kGame, 7, FALSE);
    EXPECT_EQ(Options().m_alwaysDither, 1);
    EXPECT_EQ(Options().m_memoryLevel, 0);
}

// Without memory access the memory toggle and its label are neither drawn
// nor usable, and pointing at them shows nothing of theirs; with it the
// toggle shows and stores the memory level.
TEST_F(OptionPanelsTest, MemoryToggleNeedsMemoryAccess)
{
    CUIControl* pLabel = screenrig::ControlOf<CUIControl>(Screen(), kGame, 18);
    ASSERT_NE(pLabel, nullptr);
    Options().m_memoryAccess = 0;
    Options().m_memoryLevel = 0;
    Screen().UpdatePopup(kGame, TRUE);
    for (CUIControl* pControl : {static_cast<CUIControl*>(Toggle(kGame, 6)), pLabel}) {
        EXPECT_EQ(pControl->m_bActive, 0);
        EXPECT_EQ(pControl->m_bInactiveRender, 0);
    }
    EXPECT_FALSE(Toggle(kGame, 6)->NeedsRender());
    Screen().OnToggleChanged(kGame, 6, TRUE);
    EXPECT_EQ(Options().m_memoryLevel, 0);

    Options().m_memoryAccess = 1;
    Options().m_memoryLevel = 1;
    Screen().UpdatePopup(kGame, FALSE);
    EXPECT_EQ(Toggle(kGame, 6)->m_bSelected, 1);
    Screen().OnToggleChanged(kGame, 6, FALSE);
    EXPECT_EQ(Options().m_memoryLevel, 0);
}

TEST_F(OptionPanelsTest, MemoryHelpNeedsMemoryAccess)
{
    Options().m_memoryAccess = 0;
    Screen().ShowControlHelp(kGame, 5);
    ASSERT_EQ(HelpText(kGame), Text(31222));
    // The mute label leaves the help as it is; the toggle empties it.
    Screen().ShowLabelHelp(kGame, 18);
    EXPECT_EQ(HelpText(kGame), Text(31222));
    Screen().ShowControlHelp(kGame, 6);
    EXPECT_EQ(HelpText(kGame), "");
    Options().m_memoryAccess = 1;
    Screen().ShowLabelHelp(kGame, 18);
    EXPECT_EQ(HelpText(kGame), Text(31223));
    // Toggle 7 and label 19 only empty the help area.
    Screen().ShowControlHelp(kGame, 7);
    EXPECT_EQ(HelpText(kGame), "");
    Screen().ShowControlHelp(kGame, 8);
    EXPECT_EQ(HelpText(kGame), Text(31213));
    Screen().ShowLabelHelp(kGame, 19);
    EXPECT_EQ(HelpText(kGame), "");
    Screen().ShowControlHelp(kGame, 9);
    EXPECT_EQ(HelpText(kGame), Text(31214));
}

// Every label shows the help of the control it names, as pointing at the
// control does, and marks the help as shown.
TEST_F(OptionPanelsTest, LabelsShowTheHelpOfTheirControls)
{
    Options().m_memoryAccess = 1;
    for (uint32_t panel : kOptionPanels)
        for (uint32_t label : fixtures::OptionsControlIds(panel, fixtures::OptionsControlKind::Label)) {
            const optionpanels::ControlRow* pRow = optionpanels::FindLabel(panel, label);
            ASSERT_NE(pRow, nullptr);
            Screen().m_helpSet = 0;
            Screen().m_defaultHelpShown = 1;
            Screen().ShowLabelHelp(panel, label);
            const std::string fromLabel = HelpText(panel);
            EXPECT_EQ(Screen().m_helpSet, 1) << panel << "/" << label;
            EXPECT_EQ(Screen().m_defaultHelpShown, 0) << panel << "/" << label;
            if (pRow->m_kind == optionpanels::ControlKind::LoneLabel) {
                EXPECT_EQ(fromLabel, "") << panel << "/" << label;
                continue;
            }
            Screen().ShowHelpText(panel, fixtures::OptionsHelpArea(panel), -1);
            Screen().ShowControlHelp(panel, pRow->m_control);
            EXPECT_EQ(HelpText(panel), fromLabel) << panel << "/" << label;
            EXPECT_EQ(fromLabel, pRow->m_help < 0 ? "" : Text(uint32_t(pRow->m_help))) << panel << "/" << label;
        }
}

TEST_F(OptionPanelsTest, SoundProcessingSwitchesTheMixerAndRestartsAmbients)
{
    CGameSound* pSound = AddAmbientSound();
    ASSERT_FALSE(IsOn(pSound));
    Mixer().EnableSound(TRUE);
    Screen().OnToggleChanged(kSound, 16, FALSE);
    EXPECT_EQ(Options().m_soundProcessing, 0);
    EXPECT_FALSE(Mixer().IsSoundEnabled());
    EXPECT_FALSE(IsOn(pSound));
    Screen().OnToggleChanged(kSound, 16, TRUE);
    EXPECT_EQ(Options().m_soundProcessing, 1);
    EXPECT_TRUE(Mixer().IsSoundEnabled());
    EXPECT_TRUE(IsOn(pSound));

    Screen().OnToggleChanged(kSound, 18, FALSE);
    EXPECT_EQ(Options().m_musicProcessing, 0);
    EXPECT_FALSE(Mixer().IsMusicEnabled());
    Screen().OnToggleChanged(kSound, 18, TRUE);
    EXPECT_EQ(Options().m_musicProcessing, 1);
    EXPECT_TRUE(Mixer().IsMusicEnabled());

    Options().m_soundProcessing = 0;
    Options().m_musicProcessing = 1;
    Screen().UpdatePopup(kSound, FALSE);
    EXPECT_EQ(Toggle(kSound, 16)->m_bSelected, 0);
    EXPECT_EQ(Toggle(kSound, 18)->m_bSelected, 1);
}

// The platform's sound device offers no reverb; the flags are set by hand.
TEST_F(OptionPanelsTest, EnvironmentalAudioNeedsReverb)
{
    Options().m_environmentalAudio = 1;
    Mixer().m_reverbFlags = 0;
    Screen().UpdatePopup(kSound, TRUE);
    EXPECT_EQ(Toggle(kSound, 6)->m_bSelected, 1);
    EXPECT_EQ(Toggle(kSound, 6)->m_bEnabled, 0);
    EXPECT_EQ(Toggle(kSound, 6)->m_bActive, 0);
    Mixer().m_reverbFlags = SOUND_REVERB_LISTENER;
    Screen().UpdatePopup(kSound, FALSE);
    EXPECT_EQ(Toggle(kSound, 6)->m_bEnabled, 1);
    EXPECT_EQ(Toggle(kSound, 6)->m_bActive, 1);
    Screen().OnToggleChanged(kSound, 6, FALSE);
    EXPECT_EQ(Options().m_environmentalAudio, 0);
    Mixer().m_reverbFlags = 0;
}

// The blit toggles follow the switches when the panel opens, then only the
// clicks: a refresh while it stays open does not reset them.
TEST_F(OptionPanelsTest, BlitTogglesFollowTheSwitchesOnlyWhenThePanelOpens)
{
    CSoftwareBlitter& blitter = m_app->m_display.m_softwareBlitter;
    blitter.m_softMirrorBlt = 0;
    blitter.m_softSrcKeyBltFast = 1;
    blitter.m_softSrcKeyBlt = 0;
    blitter.m_softBltFast = 0;
    blitter.m_softBlt = 1;
    Screen().SaveBlitSettings();
    EXPECT_EQ(Screen().m_blitStates[0], 0);
    EXPECT_EQ(Screen().m_blitStates[1], 1);
    EXPECT_EQ(Screen().m_blitStates[2], 1);
    Screen().UpdatePopup(kGraphics, TRUE);
    EXPECT_EQ(Toggle(kGraphics, 4)->m_bSelected, 0);
    EXPECT_EQ(Toggle(kGraphics, 5)->m_bSelected, 1);
    EXPECT_EQ(Toggle(kGraphics, 6)->m_bSelected, 1);
    Toggle(kGraphics, 4)->SetSelected(TRUE);
    Screen().OnToggleChanged(kGraphics, 4, TRUE);
    Screen().UpdatePopup(kGraphics, FALSE);
    EXPECT_EQ(Toggle(kGraphics, 4)->m_bSelected, 1);
    EXPECT_EQ(blitter.m_softMirrorBlt, 0);
    // Done with nothing changed sets nothing.
    Toggle(kGraphics, 4)->SetSelected(FALSE);
    Screen().ApplyBlitSettings();
    EXPECT_EQ(IniText().find("Soft"), std::string::npos);
}

// After Cancel restored the record, the restored volumes and switches reach
// the mixer again; a switch left alone is not touched.
TEST_F(OptionPanelsTest, RestoredSoundReachesTheMixer)
{
    ASSERT_NO_FATAL_FAILURE(StartMixer());
    CGameSound* pSound = AddAmbientSound();
    Mixer().EnableSound(FALSE);
    Mixer().EnableMusic(FALSE);
    CGameOptions cancelled = Options();
    cancelled.m_ambientVolume = 90;
    cancelled.m_soundProcessing = 0;
    cancelled.m_musicProcessing = 0;
    Options().m_ambientVolume = 40;
    Options().m_soundProcessing = 1;
    Options().m_musicProcessing = 0;
    Screen().ApplyRestoredSound(cancelled);
    EXPECT_EQ(Mixer().GetChannel(1)->GetVolume(), 40);
    EXPECT_TRUE(Mixer().IsSoundEnabled());
    EXPECT_TRUE(IsOn(pSound));
    EXPECT_FALSE(Mixer().IsMusicEnabled());

    cancelled = Options();
    Options().m_soundProcessing = 0;
    Options().m_musicProcessing = 1;
    Screen().ApplyRestoredSound(cancelled);
    EXPECT_FALSE(Mixer().IsSoundEnabled());
    EXPECT_TRUE(Mixer().IsMusicEnabled());
}

// ---- Through the controls -------------------------------------------------------------------

// The pointer and the left button as the frame hands them to the screen.
class OptionControlsTest : public OptionPanelsTest {
protected:
    void MoveTo(const fixtures::LayoutPoint& pt)
    {
        m_app->m_mouseX = pt.x;
        m_app->m_mouseY = pt.y;
        Screen().OnMouseMove(pt.x, pt.y);
    }
    void Press(const fixtures::LayoutPoint& pt)
    {
        MoveTo(pt);
        Screen().OnLButtonDown(pt.x, pt.y);
    }
    void Release(const fixtures::LayoutPoint& pt) { Screen().OnLButtonUp(pt.x, pt.y); }
    void Click(uint32_t panel, uint32_t control)
    {
        const fixtures::LayoutPoint pt = fixtures::OptionsControlCentre(panel, control);
        Press(pt);
        Release(pt);
    }
    fixtures::LayoutPoint Knob(uint32_t panel, uint32_t slider, int32_t position)
    {
        return fixtures::OptionsKnobCentre(panel, slider, position, uint16_t(StepsOf(panel, slider)));
    }
    // The game-options panel, then its feedback or auto-pause panel above it.
    void OpenAbove(uint32_t panel)
    {
        Screen().OnMenuButtonClick(fixtures::kOptionsGameButton);
        Click(kGame, panel == kFeedback ? fixtures::kOptionsFeedbackButton : fixtures::kOptionsAutoPauseButton);
        ASSERT_NE(Screen().GetTopPopup(), nullptr);
        ASSERT_EQ(Screen().GetTopPopup()->m_nID, panel);
    }
};

// A drag applies the volume at every step, not only at the release.
TEST_F(OptionControlsTest, DraggingAVolumeSliderAppliesEveryStep)
{
    ASSERT_NO_FATAL_FAILURE(StartMixer());
    constexpr int kAmbientChannel = 1;
    Options().m_ambientVolume = 0;
    Screen().OnMenuButtonClick(fixtures::kOptionsSoundButton);
    const int32_t n = StepsOf(kSound, 1);
    ASSERT_EQ(Slider(kSound, 1)->m_nPosition, 0);
    Press(Knob(kSound, 1, 0));
    for (int32_t p = 1; p < n; ++p) {
        MoveTo(Knob(kSound, 1, p));
        EXPECT_EQ(Slider(kSound, 1)->m_nPosition, p);
        EXPECT_EQ(Options().m_ambientVolume, p * 100 / (n - 1)) << p;
        EXPECT_EQ(Mixer().GetChannel(kAmbientChannel)->GetVolume(), p * 100 / (n - 1)) << p;
    }
    Release(Knob(kSound, 1, n - 1));
    EXPECT_EQ(Options().m_ambientVolume, 100);
    EXPECT_EQ(HelpText(kSound), Text(31227));
}

// A click on a feedback toggle flips only its bit, and the panel shows the
// record again.
TEST_F(OptionControlsTest, FeedbackToggleClicksChangeOnlyTheirBits)
{
    Options().effectTextLevel = 0x20 | 0x02;
    ASSERT_NO_FATAL_FAILURE(OpenAbove(kFeedback));
    EXPECT_EQ(Toggle(kFeedback, 4)->m_bSelected, 1);
    Click(kFeedback, 3);
    EXPECT_EQ(Options().effectTextLevel, 0x20 | 0x02 | 0x01);
    EXPECT_EQ(Toggle(kFeedback, 3)->m_bSelected, 1);
    Click(kFeedback, 4);
    EXPECT_EQ(Options().effectTextLevel, 0x20 | 0x01);
    EXPECT_EQ(Toggle(kFeedback, 4)->m_bSelected, 0);
    EXPECT_EQ(HelpText(kFeedback), Text(37457));
    // Cancel gives the record back as panel 8 found it.
    Screen().OnPopupCancel();
    EXPECT_EQ(Options().effectTextLevel, 0x20 | 0x02);
}

TEST_F(OptionControlsTest, AutoPauseToggleClicksSetTheirBits)
{
    Options().m_autoPauseState = 0;
    ASSERT_NO_FATAL_FAILURE(OpenAbove(kAutoPause));
    Click(kAutoPause, 5);
    EXPECT_EQ(Options().m_autoPauseState, 0x02);
    Click(kAutoPause, 8);
    EXPECT_EQ(Options().m_autoPauseState, 0x42);
    EXPECT_EQ(HelpText(kAutoPause), Text(37694));
}

// Pressing a label shows what pointing at its control shows; the label
// changes nothing.
TEST_F(OptionControlsTest, PressingALabelShowsItsControlsHelp)
{
    Screen().OnMenuButtonClick(fixtures::kOptionsGameButton);
    MoveTo(fixtures::OptionsControlCentre(kGame, 22));
    const std::string pointed = HelpText(kGame);
    EXPECT_EQ(pointed, Text(62419));
    MoveTo(fixtures::OptionsBlankPoint(kGame));
    EXPECT_EQ(HelpText(kGame), Text(31212));
    // The press alone, the pointer still away from the controls.
    const int32_t run = Options().alwaysRun;
    const fixtures::LayoutPoint label = fixtures::OptionsControlCentre(kGame, 23);
    Screen().OnLButtonDown(label.x, label.y);
    EXPECT_EQ(HelpText(kGame), pointed);
    Release(label);
    EXPECT_EQ(Options().alwaysRun, run);
}

// Without memory access the memory toggle takes no click and its label
// shows nothing of its own.
TEST_F(OptionControlsTest, MemoryToggleIsNotUsableWithoutAccess)
{
    Options().m_memoryAccess = 0;
    Options().m_memoryLevel = 0;
    Screen().OnMenuButtonClick(fixtures::kOptionsGameButton);
    Click(kGame, 6);
    EXPECT_EQ(Toggle(kGame, 6)->m_bSelected, 0);
    EXPECT_EQ(Options().m_memoryLevel, 0);
    MoveTo(fixtures::OptionsControlCentre(kGame, 18));
    EXPECT_NE(HelpText(kGame), Text(31223));
    MoveTo(fixtures::OptionsControlCentre(kGame, 7));
    EXPECT_EQ(HelpText(kGame), "");
}

// Cancel of the sound panel gives the mixer back the volumes and switches
// the panel found.
TEST_F(OptionControlsTest, SoundCancelRestoresTheMixer)
{
    ASSERT_NO_FATAL_FAILURE(StartMixer());
    constexpr int kAmbientChannel = 1;
    CGameSound* pSound = AddAmbientSound();
    Options().m_ambientVolume = 40;
    Options().m_soundProcessing = 1;
    Options().m_musicProcessing = 1;
    Mixer().EnableSound(TRUE);
    Mixer().EnableMusic(TRUE);
    m_game->ApplyVolumeSettings();
    Screen().OnMenuButtonClick(fixtures::kOptionsSoundButton);

    const int32_t n = StepsOf(kSound, 1);
    Press(Knob(kSound, 1, Slider(kSound, 1)->m_nPosition));
    MoveTo(Knob(kSound, 1, n - 1));
    Release(Knob(kSound, 1, n - 1));
    Click(kSound, 16);
    Click(kSound, 18);
    ASSERT_EQ(Mixer().GetChannel(kAmbientChannel)->GetVolume(), 100);
    ASSERT_FALSE(Mixer().IsSoundEnabled());
    ASSERT_FALSE(Mixer().IsMusicEnabled());
    ASSERT_FALSE(IsOn(pSound));

    Click(kSound, fixtures::OptionsCancelButton(kSound));
    EXPECT_EQ(Screen().GetTopPopup(), nullptr);
    EXPECT_EQ(Options().m_ambientVolume, 40);
    EXPECT_EQ(Options().m_soundProcessing, 1);
    EXPECT_EQ(Mixer().GetChannel(kAmbientChannel)->GetVolume(), 40);
    EXPECT_TRUE(Mixer().IsSoundEnabled());
    EXPECT_TRUE(Mixer().IsMusicEnabled());
    EXPECT_TRUE(IsOn(pSound));
}

// Done of the graphics panel sets only the switches whose toggle changed,
// each pair fast one first.
TEST_F(OptionControlsTest, GraphicsDoneWritesOnlyChangedBlitKeys)
{
    CSoftwareBlitter& blitter = m_app->m_display.m_softwareBlitter;
    blitter.m_softMirrorBlt = 1;
    blitter.m_softSrcKeyBltFast = 0;
    blitter.m_softSrcKeyBlt = 1;
    blitter.m_softBltFast = 0;
    blitter.m_softBlt = 0;
    Screen().OnMenuButtonClick(fixtures::kOptionsGraphicsButton);
    EXPECT_EQ(Toggle(kGraphics, 4)->m_bSelected, 1);
    EXPECT_EQ(Toggle(kGraphics, 5)->m_bSelected, 1);
    EXPECT_EQ(Toggle(kGraphics, 6)->m_bSelected, 0);
    Click(kGraphics, 5);
    Click(kGraphics, 6);
    Click(kGraphics, 3);   // bound to nothing
    EXPECT_EQ(Toggle(kGraphics, 5)->m_bSelected, 0);
    EXPECT_EQ(blitter.m_softSrcKeyBlt, 1);   // nothing before Done

    Click(kGraphics, fixtures::OptionsDoneButton(kGraphics));
    EXPECT_EQ(Screen().GetTopPopup(), nullptr);
    EXPECT_EQ(blitter.m_softMirrorBlt, 1);
    EXPECT_EQ(blitter.m_softSrcKeyBltFast, 0);
    EXPECT_EQ(blitter.m_softSrcKeyBlt, 0);
    EXPECT_EQ(blitter.m_softBltFast, 1);
    EXPECT_EQ(blitter.m_softBlt, 1);
    const std::string ini = IniText();
    EXPECT_EQ(ini.find("SoftMirrorBlt"), std::string::npos) << ini;
    const size_t srcFast = ini.find("SoftSrcKeyBltFast=0");
    const size_t src = ini.find("SoftSrcKeyBlt=0");
    ASSERT_NE(srcFast, std::string::npos) << ini;
    ASSERT_NE(src, std::string::npos) << ini;
    EXPECT_LT(srcFast, src);
    const size_t bltFast = ini.find("SoftBltFast=1");
    const size_t blt = ini.find("SoftBlt=1");
    ASSERT_NE(bltFast, std::string::npos) << ini;
    ASSERT_NE(blt, std::string::npos) << ini;
    EXPECT_LT(bltFast, blt);
}

using OptionPanelsDeathTest = OptionPanelsTest;

TEST_F(OptionPanelsDeathTest, UnlistedControlsAndHighLevelsFail)
{
    EXPECT_EXIT(Screen().OnToggleChanged(kGame, 23, TRUE), ::testing::ExitedWithCode(3), "Assertion");
    EXPECT_EXIT(Screen().OnSliderChanged(kSound, 6, 0), ::testing::ExitedWithCode(3), "Assertion");
    EXPECT_EXIT(Screen().ShowControlHelp(kAutoPause, 9), ::testing::ExitedWithCode(3), "Assertion");
    EXPECT_EXIT(Screen().ShowLabelHelp(kFeedback, 16), ::testing::ExitedWithCode(3), "Assertion");
}

using OddSlidersDeathTest = OddSlidersTest;

TEST_F(OddSlidersDeathTest, AFeedbackLevelAboveFiveFails)
{
    Screen().OnSliderChanged(kFeedback, 2, 4);
    EXPECT_EQ(Options().m_locatorFeedbackLevel, 5);
    EXPECT_EXIT(Screen().OnSliderChanged(kFeedback, 2, 5), ::testing::ExitedWithCode(3), "Assertion");
}

// ---- In a network session -------------------------------------------------------------------

class OptionPanelsSessionTest : public layertest::LayerSessionTest {
protected:
    void SetUp() override
    {
        LayerSessionTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadOptionsScreen(*m_app, m_dir, m_mode, {}));
    }
    void TearDown() override
    {
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        LayerSessionTest::TearDown();
    }
    CVtxScreenOptions& Screen() { return *m_app->m_pScreenOptions; }
    CGameOptions& Options() { return m_game->m_options; }
    CUIControlValueSlider* Difficulty() { return screenrig::ControlOf<CUIControlValueSlider>(Screen(), kGame, 4); }

    uitest::TableMode<1> m_mode;
};

// A client shows the level of the modifier its host last applied, and the
// slider takes no input.
TEST_F(OptionPanelsSessionTest, ClientShowsTheLastAppliedDifficulty)
{
    JoinHostedBy("Host");
    ASSERT_TRUE(Net().IsSessionActive());
    ASSERT_FALSE(Net().IsHost());
    const struct {
        int32_t modifier;
        int32_t level;
    } cases[] = {{-50, 1}, {-25, 2}, {0, 3}, {50, 4}, {100, 5}, {7, 1}};
    for (const auto& c : cases) {
        Options().m_difficultyLevel = 3;
        Options().m_difficultyModifierCopy = c.modifier;
        Screen().UpdatePopup(kGame, TRUE);
        EXPECT_EQ(Options().m_difficultyLevel, c.level) << c.modifier;
        EXPECT_EQ(Difficulty()->m_nPosition, c.level - 1) << c.modifier;
        EXPECT_EQ(Difficulty()->m_bEnabled, 0) << c.modifier;
    }
}

// The host's change is announced once the modifier differs, and the
// multiplayer settings go to every player at each change.
TEST_F(OptionPanelsSessionTest, HostAnnouncesItsDifficulty)
{
    HostWith({"Ann"});
    Options().m_difficultyLevel = 3;
    Options().difficultyDamagePercent = 0;
    Options().m_difficultyModifierCopy = 0;
    Screen().UpdatePopup(kGame, TRUE);
    EXPECT_EQ(Difficulty()->m_bEnabled, 1);
    Sent("Ann", layer::kSettings, layer::kSettingsRecord);

    Screen().OnSliderChanged(kGame, 4, 4);
    auto texts = screenrig::QueuedOf<CMessageDisplayText>(m_app->m_cMessageQueue);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->m_textRef, 0xFFFFFFFFu);
    EXPECT_EQ(texts[0]->m_nameColor, 0xBED7D7u);
    EXPECT_EQ(texts[0]->m_textColor, 0xBED7D7u);
    EXPECT_EQ(Options().m_difficultyModifierCopy, 100);
    EXPECT_EQ(Sent("Ann", layer::kSettings, layer::kSettingsRecord).size(), 1u);

    // The same level again: sent, not announced.
    Screen().OnSliderChanged(kGame, 4, 4);
    EXPECT_EQ(screenrig::QueuedOf<CMessageDisplayText>(m_app->m_cMessageQueue).size(), 1u);
    EXPECT_EQ(Sent("Ann", layer::kSettings, layer::kSettingsRecord).size(), 1u);
}

} // namespace
