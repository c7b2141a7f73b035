// The option panels of the options screen: their tables, the refresh of
// their controls from the settings, and the storing of a changed toggle or
// slider. Runs on the frame's timer thread, inside the controls' input
// handling; only the display mode's corrections are changed under the panel
// manager's lock, since the main thread draws every frame with them.
#include "menuscreens/VtxScreenOptionsPanels.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "message/CMessage.h"
#include "menuscreens/VtxScreenOptions.h"
#include "sound/AudioMixer.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/ValueSlider.h"
#include "video/DkVideo.h"

#include <algorithm>

namespace optionpanels {

namespace {

using K = ControlKind;
using S = Setting;
using M = SliderMapping;
using E = Effect;

// control, kind, setting, mapping, scale, bit, takes effect, help, label, label text, needs memory access
constexpr ControlRow kGraphicsRows[] = {
    {1, K::Slider, S::Brightness, M::Scaled, 40, 0, E::AtOnceDisplay, 31431, 10, 31234, false},
    {2, K::Slider, S::Gamma, M::Scaled, 5, 0, E::AtOnceDisplay, 31459, 11, 31429, false},
    // Bound to no setting: a click flips it and shows its help.
    {3, K::Toggle, S::None, M::None, 0, 0, E::None, 31215, 12, 29726, false},
    {4, K::Toggle, S::SoftMirrorBlt, M::None, 0, 0, E::OnDone, 31216, 13, 30896, false},
    {5, K::Toggle, S::SoftSrcKeyBlt, M::None, 0, 0, E::OnDone, 31220, 14, 30897, false},
    {6, K::Toggle, S::SoftBlt, M::None, 0, 0, E::OnDone, 31221, 15, 30898, false},
};

// Controls and labels share one id space within a panel, so the label ids (10 to 15, 17 and 19)
// must stay clear of the control ids. Rows are found by id, so their order carries no meaning.
constexpr ControlRow kSoundRows[] = {
    {1, K::Slider, S::AmbientVolume, M::Scaled, 100, 0, E::AtOnceVolumes, 31227, 10, 31460, false},
    {2, K::Slider, S::SoundEffectVolume, M::Scaled, 100, 0, E::AtOnceVolumes, 31228, 11, 31466, false},
    {3, K::Slider, S::VoiceVolume, M::Scaled, 100, 0, E::AtOnceVolumes, 31226, 12, 31467, false},
    {4, K::Slider, S::MusicVolume, M::Scaled, 100, 0, E::AtOnceVolumes, 31225, 13, 31468, false},
    // The application hands the movie volume to the movie player itself.
    {5, K::Slider, S::MovieVolume, M::Scaled, 100, 0, E::Stored, 31229, 14, 31469, false},
    // Enabled only while the mixer offers environmental reverb.
    {6, K::Toggle, S::EnvironmentalAudio, M::None, 0, 0, E::Stored, 31224, 15, 30900, false},
    {16, K::Toggle, S::SoundProcessing, M::None, 0, 0, E::AtOnceSound, 63244, 17, 63242, false},
    {18, K::Toggle, S::MusicProcessing, M::None, 0, 0, E::AtOnceMusic, 63247, 19, 63243, false},
};

// The memory level is the one row that depends on memory access, and UpdateGamePanel handles it
// and the difficulty slider separately. The two rows that open further panels store no value; they
// are here so that the buttons and their labels have help and text.
constexpr ControlRow kGameRows[] = {
    {1, K::Slider, S::TooltipDelay, M::Tooltip, 100, 0, E::Stored, 31232, 13, 31481, false},
    {2, K::Slider, S::MouseScrollSpeed, M::ScrollSpeed, 0, 0, E::Stored, 31230, 14, 31482, false},
    {3, K::Slider, S::KeyboardScrollSpeed, M::ScrollSpeed, 0, 0, E::Stored, 31231, 15, 31480, false},
    {4, K::Slider, S::Difficulty, M::Difficulty, 0, 0, E::Announced, 31233, 16, 31479, false},
    {5, K::Toggle, S::AlwaysDither, M::None, 0, 0, E::Stored, 31222, 17, 31217, false},
    {6, K::Toggle, S::MemoryLevel, M::None, 0, 0, E::Stored, 31223, 18, 31218, true},
    // Bound to nothing: only empties the help area.
    {7, K::Toggle, S::None, M::None, 0, 0, E::None, -1, -1, -1, false},
    {22, K::Toggle, S::AlwaysRun, M::None, 0, 0, E::Stored, 62419, 23, 62418, false},
    {8, K::PanelButton, S::FeedbackPanel, M::None, 0, 0, E::OpensPanel, 31213, 20, 31478, false},
    {9, K::PanelButton, S::AutoPausePanel, M::None, 0, 0, E::OpensPanel, 31214, 21, 31470, false},
    // A label without text: pointing at it empties the help area.
    {19, K::LoneLabel, S::None, M::None, 0, 0, E::None, -1, 19, -1, false},
};

// The five toggles share one field, each owning one bit from 0x01 to 0x10, so with all of them on
// the field reads 0x1F. The four sliders store a level that starts at 1, not at 0.
constexpr ControlRow kFeedbackRows[] = {
    {1, K::Slider, S::GuiFeedbackLevel, M::Level, 0, 0, E::Stored, 37411, 10, 37463, false},
    {2, K::Slider, S::LocatorFeedbackLevel, M::Level, 0, 0, E::Stored, 37447, 11, 37586, false},
    {20, K::Slider, S::SelectionSoundsFrequency, M::Level, 0, 0, E::Stored, 54878, 21, 54879, false},
    {22, K::Slider, S::CommandSoundsFrequency, M::Level, 0, 0, E::Stored, 54880, 23, 55012, false},
    {3, K::Toggle, S::EffectTextBit, M::None, 0, 0x01, E::Stored, 37453, 12, 37588, false},
    {4, K::Toggle, S::EffectTextBit, M::None, 0, 0x02, E::Stored, 37457, 13, 37590, false},
    {5, K::Toggle, S::EffectTextBit, M::None, 0, 0x04, E::Stored, 37458, 14, 37592, false},
    {6, K::Toggle, S::EffectTextBit, M::None, 0, 0x08, E::Stored, 37460, 15, 37594, false},
    {17, K::Toggle, S::EffectTextBit, M::None, 0, 0x10, E::Stored, 37462, 19, 37596, false},
};

// Seven bits of one field, not in the order of the controls: toggle 6 owns 0x01 and toggle 5 owns
// 0x02. Each bit may appear in one row only, or two toggles would switch together.
constexpr ControlRow kAutoPauseRows[] = {
    {2, K::Toggle, S::AutoPauseBit, M::None, 0, 0x04, E::Stored, 37688, 9, 37598, false},
    {3, K::Toggle, S::AutoPauseBit, M::None, 0, 0x08, E::Stored, 37689, 10, 37681, false},
    {4, K::Toggle, S::AutoPauseBit, M::None, 0, 0x10, E::Stored, 37690, 11, 37682, false},
    {5, K::Toggle, S::AutoPauseBit, M::None, 0, 0x02, E::Stored, 37691, 12, 37683, false},
    {6, K::Toggle, S::AutoPauseBit, M::None, 0, 0x01, E::Stored, 37692, 13, 37684, false},
    {7, K::Toggle, S::AutoPauseBit, M::None, 0, 0x20, E::Stored, 37693, 14, 37685, false},
    {8, K::Toggle, S::AutoPauseBit, M::None, 0, 0x40, E::Stored, 37694, 15, 37686, false},
};

// Takes the array by reference so that its length is deduced: a row added to a table is counted
// without further edits, and a plain pointer does not compile.
template <size_t N>
constexpr int32_t RowCount(const ControlRow (&)[N])
{
    return static_cast<int32_t>(N);
}

// Each entry gives the panel id, the id of its help area, the help it starts with and its rows. A
// panel that is not listed has no rows, help area 0 and default help -1.
constexpr PanelTable kPanels[] = {
    {1, 9, 31052, kGraphicsRows, RowCount(kGraphicsRows)},
    {5, 9, 31210, kSoundRows, RowCount(kSoundRows)},
    {6, 12, 31212, kGameRows, RowCount(kGameRows)},
    {8, 9, 37410, kFeedbackRows, RowCount(kFeedbackRows)},
    {9, 1, 37687, kAutoPauseRows, RowCount(kAutoPauseRows)},
};

// Indexed by level minus 1, so level 3 is the neutral 0. The values must stay distinct, because
// DifficultyLevelOf searches them to get back from a modifier to its level.
constexpr int32_t kDifficultyModifiers[kHighestLevel] = {-50, -25, 0, 50, 100};

// The divisor of the value-from-position rules: n - 1, or 1 for a slider of
// one position or none, whose only position then gives the minimum.
int32_t PositionDivisor(int32_t nPositions)
{
    return nPositions > 1 ? nPositions - 1 : 1;
}

// The position comes in as 64 bits so that a large unsigned 32-bit quotient stays positive and is
// cut to the last position instead of turning negative. A slider without positions gives 0.
// Narrowing to 16 bits follows the cut, so the number of positions must itself fit.
int16_t ClampPosition(int64_t nPosition, int32_t nPositions)
{
    if (nPositions < 1 || nPosition < 0)
        return 0;
    return static_cast<int16_t>(std::min<int64_t>(nPosition, nPositions - 1));
}

} // namespace

// Null is an ordinary result for a panel without a table; the lookups below pass it on or replace
// it with their own default.
const PanelTable* FindPanel(uint32_t nPanel)
{
    for (const PanelTable& table : kPanels)
        if (table.m_panel == nPanel)
            return &table;
    return nullptr;
}

const ControlRow* FindControl(uint32_t nPanel, uint32_t nControl)
{
    const PanelTable* pTable = FindPanel(nPanel);
    if (pTable == nullptr)
        return nullptr;
    for (int32_t i = 0; i < pTable->m_rowCount; ++i) {
        const ControlRow& row = pTable->m_rows[i];
        // A lone label's row carries the label's id as its control id too, so it is passed over
        // here and can be found through FindLabel only.
        if (row.m_control == nControl && row.m_kind != ControlKind::LoneLabel)
            return &row;
    }
    return nullptr;
}

const ControlRow* FindLabel(uint32_t nPanel, uint32_t nLabel)
{
    const PanelTable* pTable = FindPanel(nPanel);
    if (pTable == nullptr)
        return nullptr;
    for (int32_t i = 0; i < pTable->m_rowCount; ++i) {
        const ControlRow& row = pTable->m_rows[i];
        // The sign is tested before the cast: a row without a label holds -1, which would become
        // 0xFFFFFFFF and could match an id of that value.
        if (row.m_label >= 0 && static_cast<uint32_t>(row.m_label) == nLabel)
            return &row;
    }
    return nullptr;
}

uint32_t HelpArea(uint32_t nPanel)
{
    const PanelTable* pTable = FindPanel(nPanel);
    return pTable != nullptr ? pTable->m_helpArea : 0;
}

int32_t DefaultHelp(uint32_t nPanel)
{
    const PanelTable* pTable = FindPanel(nPanel);
    // The same -1 that a row uses for having no help.
    return pTable != nullptr ? pTable->m_defaultHelp : -1;
}

int32_t LabelText(uint32_t nPanel, uint32_t nLabel)
{
    const ControlRow* pRow = FindLabel(nPanel, nLabel);
    DK_ASSERT(pRow != nullptr);
    return pRow != nullptr ? pRow->m_labelText : -1;
}

// Turns a slider position, counted from 0, into the value to store. PositionFromValue is its
// counterpart, and a change to one rule has to be made in both.
int32_t ValueFromPosition(SliderMapping eMapping, int32_t nScale, int32_t nPosition, int32_t nPositions)
{
    const int32_t nDivisor = PositionDivisor(nPositions);
    switch (eMapping) {
    case SliderMapping::Scaled:
        // Multiplied before dividing, since the integer quotient drops its fraction. Position 3 of
        // 11 at scale 40 gives 3 * 40 / 10 = 12; dividing first would give 0.
        return nPosition * nScale / nDivisor;
    case SliderMapping::Tooltip:
        // The last position turns tool-tips off.
        if (nPosition + 1 == nPositions)
            return kTooltipsOff;
        // The last position has already returned, so the delay stays below 100: with 11 positions,
        // position 9 gives 90 and position 10 turns the tool-tips off.
        return nPosition * 100 / nDivisor;
    case SliderMapping::ScrollSpeed:
        // Spreads the positions over 6 to 50. With 11 positions, position 5 gives 5 * 44 / 10 + 6
        // = 28.
        return nPosition * 44 / nDivisor + 6;
    case SliderMapping::Difficulty:
        // A slider of more than five positions still gives a level of the
        // modifier table.
        return std::min(nPosition + 1, kHighestLevel);
    case SliderMapping::Level:
        // Not capped, unlike the difficulty. The slider's length has to keep the level in range,
        // which OnSliderChanged asserts.
        return nPosition + 1;
    case SliderMapping::None:
        break;
    }
    return 0;
}

// Finds the position that shows a stored value. The divisions round up because ValueFromPosition
// rounds down: at scale 100 with 8 positions, position 3 stores 300 / 7 = 42, and (42 * 7 + 99) /
// 100 gives 3 again, where plain division would give 2. This holds as long as the slider has no
// more steps than the scale has units.
int16_t PositionFromValue(SliderMapping eMapping, int32_t nScale, int32_t nValue, int32_t nPositions)
{
    // The unsigned rules wrap as 32-bit values before they are clamped.
    const uint32_t nSteps = static_cast<uint32_t>(nPositions) - 1u;
    // With no positions the step count above wraps to 0xFFFFFFFF, but ClampPosition then returns 0
    // whatever the quotient is.
    const uint32_t nUnsigned = static_cast<uint32_t>(nValue);
    switch (eMapping) {
    case SliderMapping::Scaled:
        return ClampPosition((nUnsigned * nSteps + static_cast<uint32_t>(nScale - 1)) / static_cast<uint32_t>(nScale),
                             nPositions);
    case SliderMapping::Tooltip:
        // Tested before the arithmetic, because this value is a marker and not a delay on the
        // scale. It belongs to the last position.
        if (nValue == kTooltipsOff)
            return ClampPosition(static_cast<int64_t>(nPositions) - 1, nPositions);
        return ClampPosition((nUnsigned * nSteps + 99u) / 100u, nPositions);
    case SliderMapping::ScrollSpeed:
        // Takes off the offset of 6 before scaling, so the value is expected to be at least 6, the
        // lowest one the slider stores. With 11 positions, 28 gives (22 * 10 + 43) / 44 = 5.
        return ClampPosition(((nUnsigned - 6u) * nSteps + 43u) / 44u, nPositions);
    case SliderMapping::Difficulty:
        // Signed 64-bit arithmetic, so a level below 1 ends at position 0 instead of wrapping.
        // With 5 positions level 3 gives (2 * 4 + 4) / 5 = 2 and level 5 gives (4 * 4 + 4) / 5 =
        // 4, the positions that stored them.
        return ClampPosition(((static_cast<int64_t>(nValue) - 1) * (static_cast<int64_t>(nPositions) - 1) + 4) / 5,
                             nPositions);
    case SliderMapping::Level:
        return ClampPosition(static_cast<int64_t>(nValue) - 1, nPositions);
    case SliderMapping::None:
        break;
    }
    return 0;
}

int32_t DifficultyModifier(int32_t nLevel)
{
    DK_ASSERT(nLevel >= 1 && nLevel <= kHighestLevel);
    // The clamp stays in force where the assertion is compiled out, so a level out of range cannot
    // index outside the table: 0 gives -50 and 9 gives 100.
    return kDifficultyModifiers[std::clamp(nLevel, 1, kHighestLevel) - 1];
}

// The reverse of DifficultyModifier by search: 50 gives level 4. A modifier that is not in the
// table gives level 1.
int32_t DifficultyLevelOf(int32_t nModifier)
{
    for (int32_t i = 0; i < kHighestLevel; ++i)
        if (kDifficultyModifiers[i] == nModifier)
            return i + 1;
    return 1;
}

} // namespace optionpanels

// The file's helpers; named for the file, since the layer is compiled in
// unity batches.
namespace panelwork {

using optionpanels::ControlKind;
using optionpanels::ControlRow;
using optionpanels::Effect;
using optionpanels::Setting;

BOOL IsSessionOpen()
{
    // No application object counts as no session.
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive();
}

BOOL IsSessionHost()
{
    // The session test comes first because it also checks the application pointer that the second
    // half uses.
    return IsSessionOpen() && g_pDravek->m_network.IsHost();
}

// A control of one of the screen's panels; its absence is a layout error.
template <class T>
T& RequireControl(CVtxScreenOptions& screen, uint32_t nPanel, uint32_t nControl)
{
    CUILayoutPanel* pPanel = screen.m_manager.GetPanel(nPanel);
    DK_ASSERT(pPanel != nullptr);
    // The checked cast catches a layout that puts another kind of control under this id. The
    // options screen's own sliders and toggles derive from the library classes asked for here, so
    // they pass. The caller gets a reference and has no failure to handle, so the id must exist in
    // the layout.
    T* pControl = dynamic_cast<T*>(pPanel->GetControl(nControl));
    DK_ASSERT(pControl != nullptr);
    return *pControl;
}

// The options-record field of a whole-value setting, or null.
int32_t* OptionField(CGameOptions& o, Setting eSetting)
{
    // Brightness, gamma and the blit switches live outside the record and end in the null default,
    // as do the unbound settings. For the two bit settings the whole field is returned, and the
    // caller has to apply the row's bit.
    switch (eSetting) {
    case Setting::AmbientVolume: return &o.m_ambientVolume;
    case Setting::SoundEffectVolume: return &o.m_soundEffectVolume;
    case Setting::VoiceVolume: return &o.m_voiceVolume;
    case Setting::MusicVolume: return &o.m_musicVolume;
    case Setting::MovieVolume: return &o.m_movieVolume;
    case Setting::EnvironmentalAudio: return &o.m_environmentalAudio;
    case Setting::SoundProcessing: return &o.m_soundProcessing;
    case Setting::MusicProcessing: return &o.m_musicProcessing;
    case Setting::TooltipDelay: return &o.m_tooltips;
    case Setting::MouseScrollSpeed: return &o.m_mouseScrollSpeed;
    case Setting::KeyboardScrollSpeed: return &o.m_keyboardScrollSpeed;
    case Setting::Difficulty: return &o.m_difficultyLevel;
    case Setting::AlwaysDither: return &o.m_alwaysDither;
    case Setting::MemoryLevel: return &o.m_memoryLevel;
    case Setting::AlwaysRun: return &o.alwaysRun;
    case Setting::GuiFeedbackLevel: return &o.m_guiFeedbackLevel;
    case Setting::LocatorFeedbackLevel: return &o.m_locatorFeedbackLevel;
    case Setting::SelectionSoundsFrequency: return &o.m_selectionSoundsFrequency;
    case Setting::CommandSoundsFrequency: return &o.m_commandSoundsFrequency;
    case Setting::EffectTextBit: return &o.effectTextLevel;
    case Setting::AutoPauseBit: return &o.m_autoPauseState;
    default: return nullptr;
    }
}

// Any new setting whose rows share one field must be named here. Otherwise StoreSetting would
// replace the whole field with 0 or 1 and lose the other rows' bits.
BOOL IsBitSetting(Setting eSetting)
{
    return eSetting == Setting::EffectTextBit || eSetting == Setting::AutoPauseBit;
}

// The current value of a row's setting (a bit or a switch pair as 0 or 1).
int32_t ReadSetting(const ControlRow& row, CGameOptions& o)
{
    // Settings held by the display mode and the blitter are answered first and read as 0 while
    // their owner is absent. The rest come from the options record.
    const CDisplayMode* pMode = CurrentDisplayMode();
    const CSoftwareBlitter* pBlitter = g_pDravek != nullptr ? &g_pDravek->m_display.m_softwareBlitter : nullptr;
    switch (row.m_setting) {
    case Setting::Brightness: return pMode != nullptr ? pMode->m_brightnessCorrection : 0;
    case Setting::Gamma: return pMode != nullptr ? pMode->m_gammaCorrection : 0;
    case Setting::SoftMirrorBlt: return pBlitter != nullptr && pBlitter->m_softMirrorBlt != 0;
    case Setting::SoftSrcKeyBlt:
        // Two switches stand behind one toggle, which counts as on when either is set.
        // ApplyBlitSettings later writes both together.
        return pBlitter != nullptr && (pBlitter->m_softSrcKeyBltFast != 0 || pBlitter->m_softSrcKeyBlt != 0);
    case Setting::SoftBlt: return pBlitter != nullptr && (pBlitter->m_softBltFast != 0 || pBlitter->m_softBlt != 0);
    default: break;
    }
    const int32_t* pField = OptionField(o, row.m_setting);
    if (pField == nullptr)
        return 0;
    // The bit is reduced to 0 or 1: 0x14 with bit 0x10 reads as 1, not as 0x10. Other fields are
    // returned as they are.
    return IsBitSetting(row.m_setting) ? (*pField & row.m_bit) != 0 : *pField;
}

// Stores a value into the options record: a bit setting sets or clears only
// its own bit.
void StoreSetting(const ControlRow& row, CGameOptions& o, int32_t nValue)
{
    int32_t* pField = OptionField(o, row.m_setting);
    if (pField == nullptr)
        return;
    // With the field at 0x05, switching bit 0x02 on gives 0x07, and switching bit 0x04 off gives
    // 0x01.
    if (IsBitSetting(row.m_setting))
        *pField = nValue != 0 ? (*pField | row.m_bit) : (*pField & ~row.m_bit);
    else
        *pField = nValue;
}

BOOL HasMemoryAccess(const CGameOptions& o)
{
    return o.m_memoryAccess != 0;
}

// The help a row shows: none for a control that needs memory access while
// there is none.
int32_t RowHelp(const ControlRow& row, const CGameOptions& o)
{
    return row.m_needsMemoryAccess && !HasMemoryAccess(o) ? -1 : row.m_help;
}

void SetSliderValue(CUIControlValueSlider& slider, const ControlRow& row, int32_t nValue)
{
    // Writes the position directly and does not go through OnPositionChanged. That handler stores
    // the value and refreshes the panel, so calling it from a refresh would start the cycle again.
    slider.m_nPosition = optionpanels::PositionFromValue(row.m_mapping, row.m_scale, nValue, slider.m_nStepCount);
    slider.Invalidate();
}

void SetSliderEnabled(CUIControlValueSlider& slider, BOOL bEnabled)
{
    slider.m_bEnabled = bEnabled ? 1 : 0;
    slider.Invalidate();
}

// Turns the visible area's ambient sounds off and on again.
void RestartVisibleAmbients(CVtxGame& game)
{
    // Without a visible area there is nothing to restart.
    if (CGameArea* pArea = game.GetVisibleArea())
        pArea->RestartAmbientSounds();
}

// Refreshes a panel's sliders and toggles from the settings, row by row.
// The difficulty slider, the graphics panel's blit toggles and the controls
// that need memory access are left to the panel's own refresh.
void RefreshRows(CVtxScreenOptions& screen, uint32_t nPanel, CGameOptions& o)
{
    const optionpanels::PanelTable* pTable = optionpanels::FindPanel(nPanel);
    DK_ASSERT(pTable != nullptr);
    for (int32_t i = 0; i < pTable->m_rowCount; ++i) {
        const ControlRow& row = pTable->m_rows[i];
        // An unbound row must be skipped: ReadSetting would give 0 for it, and the refresh after a
        // click would switch the toggle off again. The blit toggles are skipped since their clicks
        // are not stored before Done, and reading the switches would undo them.
        if (row.m_setting == Setting::None || row.m_setting == Setting::Difficulty || row.m_effect == Effect::OnDone ||
            row.m_needsMemoryAccess)
            continue;
        // The buttons that open panels get past the filter above, but they are neither slider nor
        // toggle and so nothing is done for them.
        if (row.m_kind == ControlKind::Slider)
            SetSliderValue(RequireControl<CUIControlValueSlider>(screen, nPanel, row.m_control), row,
                           ReadSetting(row, o));
        else if (row.m_kind == ControlKind::Toggle)
            RequireControl<CUIControlToggleButton>(screen, nPanel, row.m_control)
                .SetSelected(ReadSetting(row, o) != 0);
    }
}

// The graphics panel's blit toggles from the switches.
void RefreshBlitToggles(CVtxScreenOptions& screen, CGameOptions& o)
{
    const optionpanels::PanelTable* pTable = optionpanels::FindPanel(CVtxScreenOptions::GraphicsPanel);
    for (int32_t i = 0; i < pTable->m_rowCount; ++i) {
        const ControlRow& row = pTable->m_rows[i];
        // The effect picks out the rows that RefreshRows leaves alone, so a further toggle applied
        // by Done is filled in here without more code, provided ReadSetting knows its setting.
        if (row.m_effect == Effect::OnDone)
            RequireControl<CUIControlToggleButton>(screen, CVtxScreenOptions::GraphicsPanel, row.m_control)
                .SetSelected(ReadSetting(row, o) != 0);
    }
}

// A new difficulty level: its modifier, announced to the session by its
// host when it changed, and the multiplayer settings sent again.
void ChangeDifficulty(CGameOptions& o, int32_t nLevel)
{
    constexpr DWORD kAnnounceColor = 0xBED7D7;
    // Level and percentage are stored as a pair, so that the record does not hold the level of one
    // and the modifier of another.
    o.m_difficultyLevel = nLevel;
    o.difficultyDamagePercent = optionpanels::DifficultyModifier(nLevel);
    // The copy holds the modifier last applied. A drag calls this again and again, and the
    // comparison keeps a repeated level from being announced twice: moving from level 3 to 4
    // compares 50 with 0 and announces, while another step at level 4 compares 50 with 50 and does
    // not.
    if (o.difficultyDamagePercent != o.m_difficultyModifierCopy) {
        if (IsSessionHost())
            PostGameMessage(
                new CMessageDisplayText(0xFFFFFFFF, 0xFFFFFFFF, kAnnounceColor, kAnnounceColor, -1, 0, -1, -1));
        // Updated outside a session too, so the next comparison is made against the current
        // modifier.
        o.m_difficultyModifierCopy = o.difficultyDamagePercent;
    }
    // Outside the comparison on purpose of order: the host sends the settings on each call, even
    // when the modifier stayed the same.
    if (IsSessionHost())
        g_pKelvorDravek->GetMessageLayer()->SendMultiplayerSettings(CString());
}

} // namespace panelwork

void CVtxScreenOptions::UpdatePopup(uint32_t nPanel, BOOL bFirstTime)
{
    // Panels without settings to show, such as the main panel, fall to the default and need no
    // refresh. The first-time flag matters to the graphics panel only.
    switch (nPanel) {
    case GraphicsPanel:
        UpdateGraphicsPanel(bFirstTime);
        break;
    case SoundPanel:
        UpdateSoundPanel();
        break;
    case GamePanel:
        UpdateGamePanel();
        break;
    case FeedbackPanel:
        UpdateFeedbackPanel();
        break;
    case AutoPausePanel:
        UpdateAutoPausePanel();
        break;
    default:
        break;
    }
}

void CVtxScreenOptions::UpdateGraphicsPanel(BOOL bFirstTime)
{
    CGameOptions& o = RequiredGame().m_options;
    // Runs on each refresh, first or not, because brightness and gamma take effect at once and the
    // sliders have to show the current corrections.
    panelwork::RefreshRows(*this, GraphicsPanel, o);
    if (bFirstTime) {
        // Kept for Cancel. The blit toggles follow only the player's clicks
        // from here until Done applies them.
        if (const CDisplayMode* pMode = CurrentDisplayMode()) {
            // The corrections belong to the display mode and not to the options record, so putting
            // back an older record would not restore them. They are saved on the first refresh
            // only; saving later would overwrite the old values with ones the player has just
            // tried.
            m_savedBrightness = pMode->m_brightnessCorrection;
            m_savedGamma = pMode->m_gammaCorrection;
        }
        panelwork::RefreshBlitToggles(*this, o);
    }
    m_manager.InvalidateAll();
}

void CVtxScreenOptions::UpdateSoundPanel()
{
    panelwork::RefreshRows(*this, SoundPanel, RequiredGame().m_options);
    // Only the toggle's use depends on the mixer. Its state was already set from the record, so a
    // disabled toggle still shows the stored choice.
    const BOOL bReverb = g_pDravek != nullptr && g_pDravek->m_audioMixer.m_reverbFlags != 0;
    panelwork::RequireControl<CUIControlToggleButton>(*this, SoundPanel, 6).SetEnabled(bReverb);
}

void CVtxScreenOptions::UpdateGamePanel()
{
    constexpr uint32_t kDifficultySlider = 4;
    constexpr uint32_t kMemoryToggle = 6;
    CGameOptions& o = RequiredGame().m_options;
    panelwork::RefreshRows(*this, GamePanel, o);

    // A client shows the difficulty its host last applied and cannot change it.
    CUIControlValueSlider& difficulty =
        panelwork::RequireControl<CUIControlValueSlider>(*this, GamePanel, kDifficultySlider);
    // True outside a session and for the host, which leaves the client of an open session as the
    // one case that is locked.
    const BOOL bOwnDifficulty = !panelwork::IsSessionOpen() || panelwork::IsSessionHost();
    // Goes from the modifier back to a level: a copy of 50 shows as level 4. The field is written
    // directly and not through ChangeDifficulty, so nothing is announced or sent.
    if (!bOwnDifficulty)
        o.m_difficultyLevel = optionpanels::DifficultyLevelOf(o.m_difficultyModifierCopy);
    panelwork::SetSliderEnabled(difficulty, bOwnDifficulty);
    // Set only after the level is settled above, or a client's slider would show the old one.
    // RefreshRows skips this slider, so this is the place that positions it.
    panelwork::SetSliderValue(difficulty, *optionpanels::FindControl(GamePanel, kDifficultySlider),
                              o.m_difficultyLevel);

    const optionpanels::ControlRow& memory = *optionpanels::FindControl(GamePanel, kMemoryToggle);
    CUIControlToggleButton& memoryToggle =
        panelwork::RequireControl<CUIControlToggleButton>(*this, GamePanel, kMemoryToggle);
    if (panelwork::HasMemoryAccess(o)) {
        memoryToggle.SetSelected(panelwork::ReadSetting(memory, o) != 0);
    } else {
        // Neither drawn nor usable, nor its label.
        CUIControl& label =
            panelwork::RequireControl<CUIControl>(*this, GamePanel, static_cast<uint32_t>(memory.m_label));
        // The toggle is cast to the common base because both entries of the braced list must have
        // one type.
        for (CUIControl* pControl : {static_cast<CUIControl*>(&memoryToggle), &label}) {
            pControl->SetActive(FALSE);
            pControl->SetInactiveRender(FALSE);
        }
    }
}

void CVtxScreenOptions::UpdateFeedbackPanel()
{
    // Every slider and toggle of this panel is bound directly to the record, so the common refresh
    // is enough.
    panelwork::RefreshRows(*this, FeedbackPanel, RequiredGame().m_options);
}

void CVtxScreenOptions::UpdateAutoPausePanel()
{
    panelwork::RefreshRows(*this, AutoPausePanel, RequiredGame().m_options);
}

void CVtxScreenOptions::OnToggleChanged(uint32_t nPanel, uint32_t nControl, BOOL bSelected)
{
    const optionpanels::ControlRow* pRow = optionpanels::FindControl(nPanel, nControl);
    // The control must have a toggle row in its panel's table; the row decides whether the click
    // is stored and whether it also acts at once.
    DK_ASSERT(pRow != nullptr && pRow->m_kind == optionpanels::ControlKind::Toggle);
    CVtxGame& game = RequiredGame();
    CGameOptions& o = game.m_options;
    // The graphics panel's Done applies the blit toggles; unbound toggles
    // store nothing.
    if (pRow->m_effect == optionpanels::Effect::None || pRow->m_effect == optionpanels::Effect::OnDone)
        return;
    // Without access the stored memory level stays as it is.
    if (pRow->m_needsMemoryAccess && !panelwork::HasMemoryAccess(o))
        return;
    // Reduced to 1 or 0, since a whole-value field receives it unchanged.
    const BOOL bOn = bSelected ? TRUE : FALSE;
    panelwork::StoreSetting(*pRow, o, bOn);
    if (pRow->m_effect == optionpanels::Effect::AtOnceSound) {
        // The mixer follows the record, which has already been written. Only switching on restarts
        // the ambient sounds; after switching off there is nothing to start.
        g_pDravek->m_audioMixer.EnableSound(bOn);
        if (bOn)
            panelwork::RestartVisibleAmbients(game);
    } else if (pRow->m_effect == optionpanels::Effect::AtOnceMusic) {
        g_pDravek->m_audioMixer.EnableMusic(bOn);
    }
}

void CVtxScreenOptions::OnSliderChanged(uint32_t nPanel, uint32_t nControl, int32_t nPosition)
{
    const optionpanels::ControlRow* pRow = optionpanels::FindControl(nPanel, nControl);
    DK_ASSERT(pRow != nullptr && pRow->m_kind == optionpanels::ControlKind::Slider);
    // Needed for its number of positions only; the position itself comes from the caller. The
    // value depends on both: position 5 means 50 at scale 100 with 11 positions, but 25 with 21.
    const CUIControlValueSlider& slider = panelwork::RequireControl<CUIControlValueSlider>(*this, nPanel, nControl);
    const int32_t nValue =
        optionpanels::ValueFromPosition(pRow->m_mapping, pRow->m_scale, nPosition, slider.m_nStepCount);
    CVtxGame& game = RequiredGame();
    switch (pRow->m_effect) {
    case optionpanels::Effect::AtOnceDisplay: {
        // The main thread draws every frame with these values.
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        if (CDisplayMode* pMode = CurrentDisplayMode()) {
            const BOOL bBrightness = pRow->m_setting == optionpanels::Setting::Brightness;
            // Brightness and gamma are the two rows with this effect, so whatever is not
            // brightness is gamma. A third such row would need its own case here.
            BYTE& nCorrection = bBrightness ? pMode->m_brightnessCorrection : pMode->m_gammaCorrection;
            // The scales of 40 and 5 keep the value well within a byte.
            nCorrection = static_cast<BYTE>(nValue);
        }
        // Still under the lock, so the new correction and the request to redraw reach the drawing
        // thread together.
        m_manager.InvalidateAll();
        break;
    }
    case optionpanels::Effect::Announced:
        panelwork::ChangeDifficulty(game.m_options, nValue);
        break;
    default:
        // A level slider with more positions than there are levels would store a level that is too
        // high; the assertion points to the layout that caused it.
        if (pRow->m_mapping == optionpanels::SliderMapping::Level)
            DK_ASSERT(nValue <= optionpanels::kHighestLevel);
        panelwork::StoreSetting(*pRow, game.m_options, nValue);
        // The record is written first, since the volumes are applied from the game and not passed
        // along. The movie volume has another effect and ends with the store.
        if (pRow->m_effect == optionpanels::Effect::AtOnceVolumes)
            game.ApplyVolumeSettings();
        break;
    }
}

void CVtxScreenOptions::ShowControlHelp(uint32_t nPanel, uint32_t nControl)
{
    const optionpanels::ControlRow* pRow = optionpanels::FindControl(nPanel, nControl);
    DK_ASSERT(pRow != nullptr);
    // May be -1, for a row without help or one that lacks memory access. It is passed on all the
    // same, which empties the help area instead of leaving the last control's text there.
    const int32_t nHelp = panelwork::RowHelp(*pRow, RequiredGame().m_options);
    ShowHelpText(nPanel, optionpanels::HelpArea(nPanel), nHelp);
    MarkHelpShown();
}

void CVtxScreenOptions::ShowLabelHelp(uint32_t nPanel, uint32_t nLabel)
{
    // Searches by label id, unlike ShowControlHelp. Pointing at a label and at its control thus
    // ends at the same row and shows the same help.
    const optionpanels::ControlRow* pRow = optionpanels::FindLabel(nPanel, nLabel);
    DK_ASSERT(pRow != nullptr);
    // The memory level's label is mute without memory access.
    if (pRow->m_needsMemoryAccess && !panelwork::HasMemoryAccess(RequiredGame().m_options))
        return;
    // A lone label passes -1 here and empties the area. The early return above differs from this:
    // it leaves the text already shown.
    ShowHelpText(nPanel, optionpanels::HelpArea(nPanel), pRow->m_help);
    MarkHelpShown();
}

void CVtxScreenOptions::SaveBlitSettings()
{
    const CSoftwareBlitter& blitter = g_pDravek->m_display.m_softwareBlitter;
    // Records the switches as the toggles show them, one state for each pair. ApplyBlitSettings
    // compares against these, so they must be taken before the player can change a toggle.
    m_blitStates[0] = blitter.m_softMirrorBlt != 0;
    m_blitStates[1] = blitter.m_softSrcKeyBlt != 0 || blitter.m_softSrcKeyBltFast != 0;
    m_blitStates[2] = blitter.m_softBlt != 0 || blitter.m_softBltFast != 0;
}

void CVtxScreenOptions::ApplyBlitSettings()
{
    constexpr uint32_t kMirrorToggle = 4;
    constexpr uint32_t kSrcKeyToggle = 5;
    constexpr uint32_t kBltToggle = 6;
    CKelvorDravek* pApp = g_pKelvorDravek;
    DK_ASSERT(pApp != nullptr);
    // Each setter also marks the blit settings changed and writes its key.
    const auto changed = [this](uint32_t nToggle, int32_t nIndex, BOOL& bState) {
        // Does two things: it hands the toggle's present state out through bState and then reports
        // whether that differs from the saved one. The setters below rely on bState having been
        // filled by the test just before them.
        bState = panelwork::RequireControl<CUIControlToggleButton>(*this, GraphicsPanel, nToggle).m_bSelected != 0;
        return bState != (m_blitStates[nIndex] != 0);
    };
    BOOL bState = FALSE;
    if (changed(kMirrorToggle, 0, bState))
        pApp->SetSoftMirrorBlt(bState, TRUE);
    // A pair is written only after its toggle changed. If just one switch of the pair was set, the
    // toggle showed on; leaving it alone keeps the pair as it was, while switching it off clears
    // both.
    if (changed(kSrcKeyToggle, 1, bState)) {
        pApp->SetSoftSrcKeyBltFast(bState, TRUE);
        pApp->SetSoftSrcKeyBlt(bState, TRUE);
    }
    if (changed(kBltToggle, 2, bState)) {
        pApp->SetSoftBltFast(bState, TRUE);
        pApp->SetSoftBlt(bState, TRUE);
    }
}

// Call it after the older record is back in the game: the game's options are taken as the restored
// state, and the argument is the record that was given up.
void CVtxScreenOptions::ApplyRestoredSound(const CGameOptions& cCancelled)
{
    CVtxGame& game = RequiredGame();
    const CGameOptions& o = game.m_options;
    // Done without a comparison, because each volume slider but the movie's was already applied
    // while it moved.
    game.ApplyVolumeSettings();
    // A switch the cancelled panel had changed is switched back, as its
    // toggle would.
    if ((o.m_soundProcessing != 0) != (cCancelled.m_soundProcessing != 0)) {
        // Both sides are compared as on or off, so two different nonzero values do not count as a
        // change and leave the mixer alone.
        g_pDravek->m_audioMixer.EnableSound(o.m_soundProcessing != 0);
        if (o.m_soundProcessing != 0)
            panelwork::RestartVisibleAmbients(game);
    }
    // Music has no ambient sounds to bring back, so switching the mixer is all that is needed.
    if ((o.m_musicProcessing != 0) != (cCancelled.m_musicProcessing != 0))
        g_pDravek->m_audioMixer.EnableMusic(o.m_musicProcessing != 0);
}
