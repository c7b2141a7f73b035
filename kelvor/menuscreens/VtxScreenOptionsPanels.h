// The option panels of the options screen: for every control of the
// graphics (1), sound (5), game-options (6), feedback (8) and auto-pause (9)
// panels, the setting it edits, how a slider's position maps to the stored
// value and back, when a change takes effect, its help text and its label.
// One constant table per panel, read by the screen's refresh and store
// operations (CVtxScreenOptions, VtxScreenOptionsPanels.cpp) and by the
// option controls.
//
// Slider mappings: n is the slider's number of positions (its layout
// record's step count), p its knob position 0..n-1. Values come from
// positions by integer division by n - 1, taken as 1 when n <= 1; positions
// come back from values clamped to 0..n-1 (0 when n < 1).
#pragma once

#include <cstdint>

namespace optionpanels {

// What a row of a panel's table is.
enum class ControlKind : uint8_t {
    Slider,
    Toggle,
    PanelButton,   // opens another option panel
    LoneLabel,     // a label that names no control
};

// What a control edits.
enum class Setting : uint8_t {
    None,
    // The current display mode.
    Brightness,
    Gamma,
    // The application's software-blit switches (a pair reads as set when
    // either is set).
    SoftMirrorBlt,
    SoftSrcKeyBlt,   // SoftSrcKeyBltFast and SoftSrcKeyBlt
    SoftBlt,         // SoftBltFast and SoftBlt
    // The options record.
    AmbientVolume,
    SoundEffectVolume,
    VoiceVolume,
    MusicVolume,
    MovieVolume,
    EnvironmentalAudio,
    SoundProcessing,
    MusicProcessing,
    TooltipDelay,
    MouseScrollSpeed,
    KeyboardScrollSpeed,
    Difficulty,      // level and modifier
    AlwaysDither,
    MemoryLevel,
    AlwaysRun,
    GuiFeedbackLevel,
    LocatorFeedbackLevel,
    SelectionSoundsFrequency,
    CommandSoundsFrequency,
    EffectTextBit,   // one bit of the effect text flags
    AutoPauseBit,    // one bit of the auto-pause flags
    // Panel buttons.
    FeedbackPanel,
    AutoPausePanel,
};

// How a slider's knob position maps to its stored value and back.
enum class SliderMapping : uint8_t {
    None,          // not a slider
    Scaled,        // p*scale/(n-1); back (v*(n-1)+scale-1)/scale, unsigned
    Tooltip,       // as Scaled by 100, but the last position is "no tool-tips"
    ScrollSpeed,   // p*44/(n-1)+6; back ((v-6)*(n-1)+43)/44, unsigned
    Difficulty,    // level p+1 (at most 5); back ((level-1)*(n-1)+4)/5
    Level,         // p+1; back v-1
};

// When a change takes effect.
enum class Effect : uint8_t {
    None,            // nothing is stored
    Stored,          // kept in the options record for its readers
    AtOnceDisplay,   // into the display mode under the panel lock; every panel redrawn
    AtOnceVolumes,   // CVtxGame::ApplyVolumeSettings
    AtOnceSound,     // CAudioMixer::EnableSound; turned on, the visible area's ambient sounds restart
    AtOnceMusic,     // CAudioMixer::EnableMusic
    OnDone,          // the graphics panel's Done (ApplyBlitSettings)
    Announced,       // stored; announced to the session by its host
    OpensPanel,      // a panel button
};

// The tool-tip delay that turns tool-tips off.
constexpr int32_t kTooltipsOff = 0x7FFFFFFF;
// The feedback sliders store 1..5.
constexpr int32_t kHighestLevel = 5;

struct ControlRow {
    uint32_t m_control;
    ControlKind m_kind;
    Setting m_setting;
    SliderMapping m_mapping;
    int32_t m_scale;        // Scaled: the value of the last position
    int32_t m_bit;          // EffectTextBit, AutoPauseBit: the bit
    Effect m_effect;
    int32_t m_help;         // string reference; -1 empties the help area
    int32_t m_label;        // the label control that names it; -1 none
    int32_t m_labelText;    // the label's text; -1 none
    bool m_needsMemoryAccess;   // without memory access: hidden, help empty, label mute
};

struct PanelTable {
    uint32_t m_panel;
    uint32_t m_helpArea;    // the text area of the help texts
    int32_t m_defaultHelp;
    const ControlRow* m_rows;
    int32_t m_rowCount;
};

// The table of an option panel, or null for any other panel.
const PanelTable* FindPanel(uint32_t nPanel);
// The row of a slider, toggle or panel button, or null when the panel's
// table does not list it.
const ControlRow* FindControl(uint32_t nPanel, uint32_t nControl);
// The row that a label names, or null when the panel's table has no such
// label.
const ControlRow* FindLabel(uint32_t nPanel, uint32_t nLabel);

// The text-area id of an option panel's help area, and its default help
// (0 and -1 for a panel that is not an option panel).
uint32_t HelpArea(uint32_t nPanel);
int32_t DefaultHelp(uint32_t nPanel);
// The text of an option label of a panel (-1 when it has none); a label
// that the panel's table does not list is an assertion failure.
int32_t LabelText(uint32_t nPanel, uint32_t nLabel);

// A slider's value at position p of n positions; scale serves Scaled.
int32_t ValueFromPosition(SliderMapping eMapping, int32_t nScale, int32_t nPosition, int32_t nPositions);
// The knob position of a value, clamped to 0..n-1 (0 when n < 1).
int16_t PositionFromValue(SliderMapping eMapping, int32_t nScale, int32_t nValue, int32_t nPositions);

// The difficulty modifier of a level 1..5 (-50, -25, 0, 50, 100), and the
// level of a modifier (1 for a modifier not in that list).
int32_t DifficultyModifier(int32_t nLevel);
int32_t DifficultyLevelOf(int32_t nModifier);

} // namespace optionpanels
