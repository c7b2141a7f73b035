// The control factory: every control of every layout is made here from the
// layout's name, the panel id and the control id; the record's kind byte
// plays no part. The shared-panel factory builds panels 0 to 2 that the game
// screens share.
#include "ui/controls/UIControlButtons.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "ui/CDkuiResource.h"
#include "ui/DkUIControls.h"
#include "menuscreens/VtxScreenChapter.h"
#include "menuscreens/VtxScreenConnection.h"
#include "charscreens/VtxScreenCharacter.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "charscreens/VtxScreenInventory.h"
#include "charscreens/VtxScreenInventoryControls.h"
#include "gamescreens/VtxScreenJournal.h"
#include "menuscreens/VtxScreenKeyMaps.h"
#include "menuscreens/VtxScreenLoad.h"
#include "gamescreens/VtxScreenMap.h"
#include "menuscreens/VtxScreenMovies.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "menuscreens/VtxScreenOptions.h"
#include "gamescreens/VtxScreenPriestSpell.h"
#include "menuscreens/VtxScreenSave.h"
#include "menuscreens/VtxScreenStart.h"
#include "gamescreens/VtxScreenStore.h"
#include "gamescreens/VtxScreenWizSpell.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

#include <iterator>

namespace {

// The assertions of the factory name this source.
constexpr const char* kSourceName = "UIControlButtons";
// Range bounds are inclusive at both ends, so {0, 0} names one id and {n, kEndless} runs to the
// highest 32-bit value. Closing a list with such a range means no id falls off its end.
// CreateControl takes the caption ids out before it looks anything up, but a direct call of
// FindControlDispatchEntry with a caption id lands in this closing range.
constexpr uint32_t kEndless = 0xFFFFFFFFu;

// The table, one resource per known layout in the order the names are
// compared; each line covers every panel id and control id below the caption
// threshold.
// clang-format off
const UIControlDispatchEntry kSTART_0[] = {
    {{{0, 3}}, UIControlOutcome::Label, UIControlBaseKind::ShapedButton, &CVtxScreenStart::CreateLayoutControl, 1},
    {{{4, kEndless}}, UIControlOutcome::None},
};
// Panels 1 to 3 share these rows, so label 2 alone does not say which of the three panels asked.
// The creating function is handed the panel pointer as well and has to look there if it matters.
const UIControlDispatchEntry kSTART_1[] = {
    {{{0, 0}}, UIControlOutcome::TextArea},
    {{{1, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStart::CreateLayoutControl, 2},
    {{{3, kEndless}}, UIControlOutcome::None},
};
// Panel 4 has one button where the panels before it have two, so None starts at id 2 here and at
// id 3 there.
const UIControlDispatchEntry kSTART_2[] = {
    {{{0, 0}}, UIControlOutcome::TextArea},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStart::CreateLayoutControl, 3},
    {{{2, kEndless}}, UIControlOutcome::None},
};
// None makes CreateControl return a null pointer and carry on, while Assertion ends the program.
// From panel 5 on, a control in START is therefore dropped quietly.
const UIControlDispatchEntry kSTART_3[] = {
    {{{0, kEndless}}, UIControlOutcome::None},
};
// Lines are tried from the top and the first that holds the panel id decides. Panel 2, control 1
// takes the second line, then the second row of kSTART_1, and ends in
// CVtxScreenStart::CreateLayoutControl with label 2. The counts come from std::size, so rows can
// be added to an entry list without touching this array.
const UIControlDispatchLine kSTARTLines[] = {
    {{{0, 0}}, kSTART_0, std::size(kSTART_0)},
    {{{1, 3}}, kSTART_1, std::size(kSTART_1)},
    {{{4, 4}}, kSTART_2, std::size(kSTART_2)},
    {{{5, kEndless}}, kSTART_3, std::size(kSTART_3)},
};
// Control 0 is a text area with its own label, so the movie screen builds it itself; the scroller
// beside it has no creating function and is built in place by CreateListedControl. Label numbers
// mean something only to the class named in the same row: label 1 here has nothing to do with
// label 1 of START.
const UIControlDispatchEntry kGUIMOVIE_0[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::TextArea, &CVtxScreenMovies::CreateLayoutControl, 1},
    {{{1, 1}}, UIControlOutcome::Scroller},
    {{{2, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMovies::CreateLayoutControl, 2},
    {{{3, 3}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMovies::CreateLayoutControl, 3},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMovies::CreateLayoutControl, 4},
    {{{5, kEndless}}, UIControlOutcome::Assertion},
};
// A control on any panel from 1 up stops the program, unless its id reaches the caption threshold,
// because captions are made before the table is asked.
const UIControlDispatchEntry kGUIMOVIE_1[] = {
    {{{0, kEndless}}, UIControlOutcome::Assertion},
};
// Two lines are enough to cover all panels: panel 0 has real rows, and the second line catches
// every other id so that the lookup still finds an entry to assert on.
const UIControlDispatchLine kGUIMOVIELines[] = {
    {{{0, 0}}, kGUIMOVIE_0, std::size(kGUIMOVIE_0)},
    {{{1, kEndless}}, kGUIMOVIE_1, std::size(kGUIMOVIE_1)},
};
// One row may hold several separate ranges: ids 0 and 47 upward share the first row. No two rows
// overlap, so their order does not change the result. Ids 22 to 45 are 24 controls with the one
// label 5; the creating function can tell them apart only by the id at the start of the record.
const UIControlDispatchEntry kGUILOAD_0[] = {
    {{{0, 0}, {47, kEndless}}, UIControlOutcome::Assertion},
    {{{1, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenLoad::CreateLayoutControl, 1},
    {{{5, 12}}, UIControlOutcome::Assertion},
    {{{13, 13}}, UIControlOutcome::Label, UIControlBaseKind::ScrollBar, &CVtxScreenLoad::CreateLayoutControl, 2},
    {{{14, 17}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenLoad::CreateLayoutControl, 3},
    {{{18, 21}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenLoad::CreateLayoutControl, 4},
    {{{22, 45}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenLoad::CreateLayoutControl, 5},
    {{{46, 46}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenLoad::CreateLayoutControl, 6},
};
// Labels are numbered per screen class and not per panel, so the buttons of this panel go on with
// 7 after the six labels of panel 0. Starting again at 1 would build the buttons of the other
// panel.
const UIControlDispatchEntry kGUILOAD_1[] = {
    {{{0, 0}}, UIControlOutcome::TextArea},
    {{{1, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenLoad::CreateLayoutControl, 7},
    {{{3, kEndless}}, UIControlOutcome::Assertion},
};
// Panels 2 and up are rejected loudly; compare START, where the same case gives no control and no
// report.
const UIControlDispatchEntry kGUILOAD_2[] = {
    {{{0, kEndless}}, UIControlOutcome::Assertion},
};
// Panel 1, control 2 goes to the second line and from there to label 7. Panel 2 already belongs to
// the open range, so a new panel needs its own line and that range must start one higher.
const UIControlDispatchLine kGUILOADLines[] = {
    {{{0, 0}}, kGUILOAD_0, std::size(kGUILOAD_0)},
    {{{1, 1}}, kGUILOAD_1, std::size(kGUILOAD_1)},
    {{{2, kEndless}}, kGUILOAD_2, std::size(kGUILOAD_2)},
};
// The ids and labels run exactly as in kGUILOAD_0, but another class reads them. A change to the
// id layout of one of the two screens has to be made by hand in the other list if both are to stay
// alike.
const UIControlDispatchEntry kGUISAVE_0[] = {
    {{{0, 0}, {47, kEndless}}, UIControlOutcome::Assertion},
    {{{1, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenSave::CreateLayoutControl, 1},
    {{{5, 12}}, UIControlOutcome::Assertion},
    {{{13, 13}}, UIControlOutcome::Label, UIControlBaseKind::ScrollBar, &CVtxScreenSave::CreateLayoutControl, 2},
    {{{14, 17}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenSave::CreateLayoutControl, 3},
    {{{18, 21}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenSave::CreateLayoutControl, 4},
    {{{22, 45}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenSave::CreateLayoutControl, 5},
    {{{46, 46}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenSave::CreateLayoutControl, 6},
};
// Control 0 reuses label 1 of panel 0, so the same branch of the creating function serves both
// panels. Ids 6 to 11 are tolerated and give no control, while their neighbours 2, 3 and 12 upward
// assert: id 7 returns null, id 12 ends the program.
const UIControlDispatchEntry kGUISAVE_1[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenSave::CreateLayoutControl, 1},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::TextEntry, &CVtxScreenSave::CreateLayoutControl, 7},
    {{{2, 3}}, UIControlOutcome::Assertion},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenSave::CreateLayoutControl, 8},
    {{{5, 5}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenSave::CreateLayoutControl, 9},
    {{{6, 11}}, UIControlOutcome::None},
    {{{12, kEndless}}, UIControlOutcome::Assertion},
};
// Panels 2 and 3 share the list and the label 10 for both buttons, so panel and control id must be
// read from the arguments to tell the four buttons apart.
const UIControlDispatchEntry kGUISAVE_2[] = {
    {{{0, 0}}, UIControlOutcome::TextArea},
    {{{1, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenSave::CreateLayoutControl, 10},
    {{{3, kEndless}}, UIControlOutcome::Assertion},
};
// All controls from panel 4 on are refused by an assertion rather than skipped.
const UIControlDispatchEntry kGUISAVE_3[] = {
    {{{0, kEndless}}, UIControlOutcome::Assertion},
};
// Panels 2 and 3 point to one entry list, which is why the list numbers and the panel ids part
// ways here: panel 4 already uses kGUISAVE_3.
const UIControlDispatchLine kGUISAVELines[] = {
    {{{0, 0}}, kGUISAVE_0, std::size(kGUISAVE_0)},
    {{{1, 1}}, kGUISAVE_1, std::size(kGUISAVE_1)},
    {{{2, 3}}, kGUISAVE_2, std::size(kGUISAVE_2)},
    {{{4, kEndless}}, kGUISAVE_3, std::size(kGUISAVE_3)},
};
// Shared hands the record to CreateSharedControl, which knows panels 0 to 2. The same list also
// serves panels 15 and up, and for those that function returns null. An unlisted panel is thus
// ignored in the store, while an unlisted control on panels 3 to 14 asserts.
const UIControlDispatchEntry kGUISTORE_0[] = {
    {{{0, kEndless}}, UIControlOutcome::Shared},
};
// The seven toggles 1 to 7 share label 2, whereas the picture button at id 8 needs no label
// because CreateListedControl builds its class directly.
const UIControlDispatchEntry kGUISTORE_1[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 1},
    {{{1, 7}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenStore::CreateLayoutControl, 2},
    {{{8, 8}}, UIControlOutcome::PictureButton},
    {{{9, kEndless}}, UIControlOutcome::Assertion},
};
// The gaps 2 to 6, 12 to 15 and 21 to 24 are gathered in one row; the open end from 26 has a row
// of its own. Each scroll bar comes just before its four toggles: 7 with 8 to 11, and 16 with 17
// to 20. Labels 5 to 8 are used again in kGUISTORE_5.
const UIControlDispatchEntry kGUISTORE_2[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 3},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 4},
    {{{2, 6}, {12, 15}, {21, 24}}, UIControlOutcome::Assertion},
    {{{7, 7}}, UIControlOutcome::Label, UIControlBaseKind::ScrollBar, &CVtxScreenStore::CreateLayoutControl, 5},
    {{{8, 11}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenStore::CreateLayoutControl, 6},
    {{{16, 16}}, UIControlOutcome::Label, UIControlBaseKind::ScrollBar, &CVtxScreenStore::CreateLayoutControl, 7},
    {{{17, 20}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenStore::CreateLayoutControl, 8},
    {{{25, 25}}, UIControlOutcome::Encumbrance},
    {{{26, kEndless}}, UIControlOutcome::Assertion},
};
// The toggles 6 to 9 use label 8, the same as toggles 17 to 20 of panel 4, but the scroll bar has
// label 10 of its own. A change to label 8 in the store's creating function therefore reaches
// panels 4, 5 and 7.
const UIControlDispatchEntry kGUISTORE_3[] = {
    {{{0, 3}, {16, kEndless}}, UIControlOutcome::Assertion},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 9},
    {{{5, 5}}, UIControlOutcome::Label, UIControlBaseKind::ScrollBar, &CVtxScreenStore::CreateLayoutControl, 10},
    {{{6, 9}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenStore::CreateLayoutControl, 8},
    {{{10, 13}}, UIControlOutcome::Assertion},
    {{{14, 14}}, UIControlOutcome::TextArea},
    {{{15, 15}}, UIControlOutcome::Scroller},
};
// The arrangement is that of kGUISTORE_3 moved down by one id: the button from 4 to 3, the scroll
// bar from 5 to 4, the toggles from 6 to 9 to 5 to 8. The labels 11 to 13 are separate, so the two
// panels do not share their controls' behaviour through them.
const UIControlDispatchEntry kGUISTORE_4[] = {
    {{{0, 2}, {15, kEndless}}, UIControlOutcome::Assertion},
    {{{3, 3}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 11},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::ScrollBar, &CVtxScreenStore::CreateLayoutControl, 12},
    {{{5, 8}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenStore::CreateLayoutControl, 13},
    {{{9, 12}}, UIControlOutcome::Assertion},
    {{{13, 13}}, UIControlOutcome::TextArea},
    {{{14, 14}}, UIControlOutcome::Scroller},
};
// Scroll bars, toggles and the encumbrance control sit three ids lower than on panel 4 and keep
// their labels: 7 becomes 4, 16 becomes 13 and 25 becomes 22. Code that is shared through labels 5
// to 8 must not assume fixed control ids.
const UIControlDispatchEntry kGUISTORE_5[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 14},
    {{{1, 3}, {9, 12}, {18, 21}}, UIControlOutcome::Assertion},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::ScrollBar, &CVtxScreenStore::CreateLayoutControl, 5},
    {{{5, 8}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenStore::CreateLayoutControl, 6},
    {{{13, 13}}, UIControlOutcome::Label, UIControlBaseKind::ScrollBar, &CVtxScreenStore::CreateLayoutControl, 7},
    {{{14, 17}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenStore::CreateLayoutControl, 8},
    {{{22, 22}}, UIControlOutcome::Encumbrance},
    {{{23, kEndless}}, UIControlOutcome::Assertion},
};
// Two blocks of four toggles lie side by side but carry labels 15 and 16, so the boundary between
// ids 3 and 4 decides which kind is made.
const UIControlDispatchEntry kGUISTORE_6[] = {
    {{{0, 3}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenStore::CreateLayoutControl, 15},
    {{{4, 7}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenStore::CreateLayoutControl, 16},
    {{{8, 8}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 17},
    {{{9, 9}}, UIControlOutcome::TextArea},
    {{{10, 10}}, UIControlOutcome::Scroller},
    {{{11, kEndless}}, UIControlOutcome::Assertion},
};
// The text areas 13 and 15 are plain ones built in place, with a picture button between them at
// 14. Ids 6 to 12 assert, so the list has a gap in the middle as well as an open end.
const UIControlDispatchEntry kGUISTORE_7[] = {
    {{{0, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 18},
    {{{5, 5}}, UIControlOutcome::Label, UIControlBaseKind::ScrollBar, &CVtxScreenStore::CreateLayoutControl, 19},
    {{{6, 12}}, UIControlOutcome::Assertion},
    {{{13, 13}}, UIControlOutcome::TextArea},
    {{{14, 14}}, UIControlOutcome::PictureButton},
    {{{15, 15}}, UIControlOutcome::TextArea},
    {{{16, 16}}, UIControlOutcome::Scroller},
    {{{17, kEndless}}, UIControlOutcome::Assertion},
};
// This is the single place in the table that yields an AnimatedButton, at id 8. The ids 4 and 5
// are repeat buttons with one label, so the creating function has to tell the two apart by the
// record's id.
const UIControlDispatchEntry kGUISTORE_8[] = {
    {{{0, 0}}, UIControlOutcome::TextArea},
    {{{1, 1}}, UIControlOutcome::Scroller},
    {{{2, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 20},
    {{{3, 3}}, UIControlOutcome::Label, UIControlBaseKind::TextEntry, &CVtxScreenStore::CreateLayoutControl, 21},
    {{{4, 5}}, UIControlOutcome::Label, UIControlBaseKind::RepeatButton, &CVtxScreenStore::CreateLayoutControl, 22},
    {{{6, 7}}, UIControlOutcome::Assertion},
    {{{8, 8}}, UIControlOutcome::AnimatedButton},
    {{{9, kEndless}}, UIControlOutcome::Assertion},
};
// Panels 11 and 12 both come here. The asserting row holds id 2 and everything from 4, leaving id
// 3 for the text area in the row after it.
const UIControlDispatchEntry kGUISTORE_9[] = {
    {{{0, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 23},
    {{{2, 2}, {4, kEndless}}, UIControlOutcome::Assertion},
    {{{3, 3}}, UIControlOutcome::TextArea},
};
// Labels 24 and 26 are also requested by the inventory layout in kGUIINV_3, and label 25 by
// kGUISTORE_11. Renumbering them in the store screen means changing those rows too.
const UIControlDispatchEntry kGUISTORE_10[] = {
    {{{0, 1}, {7, kEndless}}, UIControlOutcome::Assertion},
    {{{2, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 24},
    {{{3, 3}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 25},
    {{{4, 4}}, UIControlOutcome::TextArea},
    {{{5, 5}}, UIControlOutcome::Scroller},
    {{{6, 6}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 26},
};
// Labels 27 and 28 are borrowed by the GUIMG layout in kGUIMG_2, so their controls must also work
// on a panel that does not belong to the store layout.
const UIControlDispatchEntry kGUISTORE_11[] = {
    {{{0, 0}, {6, kEndless}}, UIControlOutcome::Assertion},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 27},
    {{{2, 2}}, UIControlOutcome::TextArea},
    {{{3, 3}}, UIControlOutcome::Scroller},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 25},
    {{{5, 5}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 28},
};
// Panel 12 takes the line for 11 and 12, panel 13 the next. The first line joins both ends of the
// panel range, 0 to 2 and 15 upward, because both have the outcome Shared.
const UIControlDispatchLine kGUISTORELines[] = {
    {{{0, 2}, {15, kEndless}}, kGUISTORE_0, std::size(kGUISTORE_0)},
    {{{3, 3}}, kGUISTORE_1, std::size(kGUISTORE_1)},
    {{{4, 4}}, kGUISTORE_2, std::size(kGUISTORE_2)},
    {{{5, 5}}, kGUISTORE_3, std::size(kGUISTORE_3)},
    {{{6, 6}}, kGUISTORE_4, std::size(kGUISTORE_4)},
    {{{7, 7}}, kGUISTORE_5, std::size(kGUISTORE_5)},
    {{{8, 8}}, kGUISTORE_6, std::size(kGUISTORE_6)},
    {{{9, 9}}, kGUISTORE_7, std::size(kGUISTORE_7)},
    {{{10, 10}}, kGUISTORE_8, std::size(kGUISTORE_8)},
    {{{11, 12}}, kGUISTORE_9, std::size(kGUISTORE_9)},
    {{{13, 13}}, kGUISTORE_10, std::size(kGUISTORE_10)},
    {{{14, 14}}, kGUISTORE_11, std::size(kGUISTORE_11)},
};
// Id 8 is a hole between the buttons 0 to 7 and 9. It asserts together with the ids from 10,
// though the button after it is valid.
const UIControlDispatchEntry kGUIOPT_0[] = {
    {{{0, 7}, {9, 9}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenOptions::CreateLayoutControl, 1},
    {{{8, 8}, {10, kEndless}}, UIControlOutcome::Assertion},
};
// Labels 2 to 6 come back on the other option panels with different ids. The label says which
// class is made, and the id in the record has to say which setting is meant together with the
// panel.
const UIControlDispatchEntry kGUIOPT_1[] = {
    {{{0, 0}, {16, kEndless}}, UIControlOutcome::Assertion},
    {{{1, 2}}, UIControlOutcome::Label, UIControlBaseKind::ValueSlider, &CVtxScreenOptions::CreateLayoutControl, 2},
    {{{3, 6}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenOptions::CreateLayoutControl, 3},
    {{{7, 7}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenOptions::CreateLayoutControl, 4},
    {{{8, 8}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenOptions::CreateLayoutControl, 5},
    {{{9, 9}}, UIControlOutcome::TextArea},
    {{{10, 15}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenOptions::CreateLayoutControl, 6},
};
// Panels 2, 3 and 4 use the same three buttons and the text area. Label 7 occurs in no other
// option list.
const UIControlDispatchEntry kGUIOPT_2[] = {
    {{{0, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenOptions::CreateLayoutControl, 7},
    {{{3, 3}}, UIControlOutcome::TextArea},
    {{{4, kEndless}}, UIControlOutcome::Assertion},
};
// After the block 10 to 15 the kinds alternate: 16 and 18 are toggles, 17 and 19 are buttons. Two
// rows with several ranges express this; merging them into 16 to 19 would build the wrong class
// for half of the ids.
const UIControlDispatchEntry kGUIOPT_3[] = {
    {{{0, 0}, {20, kEndless}}, UIControlOutcome::Assertion},
    {{{1, 5}}, UIControlOutcome::Label, UIControlBaseKind::ValueSlider, &CVtxScreenOptions::CreateLayoutControl, 2},
    {{{6, 6}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenOptions::CreateLayoutControl, 3},
    {{{7, 7}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenOptions::CreateLayoutControl, 4},
    {{{8, 8}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenOptions::CreateLayoutControl, 5},
    {{{9, 9}}, UIControlOutcome::TextArea},
    {{{10, 15}, {17, 17}, {19, 19}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenOptions::CreateLayoutControl, 6},
    {{{16, 16}, {18, 18}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenOptions::CreateLayoutControl, 3},
};
// Buttons 8 and 9 go back to label 1, the label of the main option buttons on panel 0. Toggle 22
// stands inside a run of label 6 buttons, so that run is written as 13 to 21 and 23.
const UIControlDispatchEntry kGUIOPT_4[] = {
    {{{0, 0}, {24, kEndless}}, UIControlOutcome::Assertion},
    {{{1, 4}}, UIControlOutcome::Label, UIControlBaseKind::ValueSlider, &CVtxScreenOptions::CreateLayoutControl, 2},
    {{{5, 7}, {22, 22}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenOptions::CreateLayoutControl, 3},
    {{{8, 9}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenOptions::CreateLayoutControl, 1},
    {{{10, 10}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenOptions::CreateLayoutControl, 4},
    {{{11, 11}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenOptions::CreateLayoutControl, 5},
    {{{12, 12}}, UIControlOutcome::TextArea},
    {{{13, 21}, {23, 23}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenOptions::CreateLayoutControl, 6},
};
// Panel 7 lies between two panels that do have controls, and needs this list so that the lookup
// finds an entry to assert on.
const UIControlDispatchEntry kGUIOPT_5[] = {
    {{{0, kEndless}}, UIControlOutcome::Assertion},
};
// Ids 16 and 18 assert here although panel 5 builds toggles for them, so rows cannot be copied
// from one option panel to another unchecked. From 19 on, buttons and sliders alternate: 19, 21
// and 23 are buttons, 20 and 22 sliders.
const UIControlDispatchEntry kGUIOPT_6[] = {
    {{{0, 0}, {24, kEndless}}, UIControlOutcome::Assertion},
    {{{1, 2}, {20, 20}, {22, 22}}, UIControlOutcome::Label, UIControlBaseKind::ValueSlider, &CVtxScreenOptions::CreateLayoutControl, 2},
    {{{3, 6}, {17, 17}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenOptions::CreateLayoutControl, 3},
    {{{7, 7}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenOptions::CreateLayoutControl, 4},
    {{{8, 8}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenOptions::CreateLayoutControl, 5},
    {{{9, 9}}, UIControlOutcome::TextArea},
    {{{10, 15}, {19, 19}, {21, 21}, {23, 23}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenOptions::CreateLayoutControl, 6},
    {{{16, 16}, {18, 18}}, UIControlOutcome::Assertion},
};
// Labels 4 and 5 move with the panel: ids 7 and 8 on panels 1, 5 and 8, ids 10 and 11 on panel 6,
// and ids 16 and 17 here. Their code cannot rely on a fixed id.
const UIControlDispatchEntry kGUIOPT_7[] = {
    {{{0, 0}, {18, kEndless}}, UIControlOutcome::Assertion},
    {{{1, 1}}, UIControlOutcome::TextArea},
    {{{2, 8}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenOptions::CreateLayoutControl, 3},
    {{{9, 15}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenOptions::CreateLayoutControl, 6},
    {{{16, 16}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenOptions::CreateLayoutControl, 4},
    {{{17, 17}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenOptions::CreateLayoutControl, 5},
};
// This closes the option layout from panel 10 on. It has the same content as kGUIOPT_5 but stands
// for the open end and not for the gap at panel 7.
const UIControlDispatchEntry kGUIOPT_8[] = {
    {{{0, kEndless}}, UIControlOutcome::Assertion},
};
// Panel 8, control 20 passes seven lines, reaches kGUIOPT_6, and the second row's middle range
// picks a value slider with label 2.
const UIControlDispatchLine kGUIOPTLines[] = {
    {{{0, 0}}, kGUIOPT_0, std::size(kGUIOPT_0)},
    {{{1, 1}}, kGUIOPT_1, std::size(kGUIOPT_1)},
    {{{2, 4}}, kGUIOPT_2, std::size(kGUIOPT_2)},
    {{{5, 5}}, kGUIOPT_3, std::size(kGUIOPT_3)},
    {{{6, 6}}, kGUIOPT_4, std::size(kGUIOPT_4)},
    {{{7, 7}}, kGUIOPT_5, std::size(kGUIOPT_5)},
    {{{8, 8}}, kGUIOPT_6, std::size(kGUIOPT_6)},
    {{{9, 9}}, kGUIOPT_7, std::size(kGUIOPT_7)},
    {{{10, kEndless}}, kGUIOPT_8, std::size(kGUIOPT_8)},
};
// The journal keeps panels 0 to 2 for itself. It has no Shared row, so CreateSharedControl is not
// reached from this layout.
const UIControlDispatchEntry kGUIJRNL_0[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenJournal::CreateLayoutControl, 1},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenJournal::CreateLayoutControl, 2},
    {{{2, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenJournal::CreateLayoutControl, 3},
    {{{3, 3}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenJournal::CreateLayoutControl, 4},
    {{{4, kEndless}}, UIControlOutcome::Assertion},
};
// The text areas at 1 and 3 differ: 1 has label 5 and is made by the journal screen, 3 is the
// plain class built in place. Label 4, seen on panel 0 at id 3, sits at id 0 here.
const UIControlDispatchEntry kGUIJRNL_1[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenJournal::CreateLayoutControl, 4},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::TextArea, &CVtxScreenJournal::CreateLayoutControl, 5},
    {{{2, 2}, {4, 4}}, UIControlOutcome::Scroller},
    {{{3, 3}}, UIControlOutcome::TextArea},
    {{{5, 5}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenJournal::CreateLayoutControl, 6},
    {{{6, 7}}, UIControlOutcome::Assertion},
    {{{8, 8}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenJournal::CreateLayoutControl, 7},
    {{{9, 9}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenJournal::CreateLayoutControl, 8},
    {{{10, kEndless}}, UIControlOutcome::Assertion},
};
// Labels 4 and 6 are taken from the panels before, while labels 9 to 11 belong to this panel
// alone. Control 0 is a labelled text area again, so exchanging it with the plain one at id 2
// would swap their classes.
const UIControlDispatchEntry kGUIJRNL_2[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::TextArea, &CVtxScreenJournal::CreateLayoutControl, 9},
    {{{1, 1}}, UIControlOutcome::Scroller},
    {{{2, 2}}, UIControlOutcome::TextArea},
    {{{3, 3}}, UIControlOutcome::Scroller},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenJournal::CreateLayoutControl, 4},
    {{{5, 5}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenJournal::CreateLayoutControl, 10},
    {{{6, 6}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenJournal::CreateLayoutControl, 11},
    {{{7, 7}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenJournal::CreateLayoutControl, 6},
    {{{8, kEndless}}, UIControlOutcome::Assertion},
};
// Both buttons reuse labels 4 and 6, and the text parts are built in place, so this panel adds no
// label of its own to the journal screen.
const UIControlDispatchEntry kGUIJRNL_3[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenJournal::CreateLayoutControl, 4},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenJournal::CreateLayoutControl, 6},
    {{{2, 2}}, UIControlOutcome::TextArea},
    {{{3, 3}}, UIControlOutcome::Scroller},
    {{{4, kEndless}}, UIControlOutcome::Assertion},
};
// Panels from 4 on assert, which makes an extra panel in the layout show up at its first ordinary
// control.
const UIControlDispatchEntry kGUIJRNL_4[] = {
    {{{0, kEndless}}, UIControlOutcome::Assertion},
};
// The list numbers equal the panel ids here, which does not hold for layouts where one list serves
// several panels.
const UIControlDispatchLine kGUIJRNLLines[] = {
    {{{0, 0}}, kGUIJRNL_0, std::size(kGUIJRNL_0)},
    {{{1, 1}}, kGUIJRNL_1, std::size(kGUIJRNL_1)},
    {{{2, 2}}, kGUIJRNL_2, std::size(kGUIJRNL_2)},
    {{{3, 3}}, kGUIJRNL_3, std::size(kGUIJRNL_3)},
    {{{4, kEndless}}, kGUIJRNL_4, std::size(kGUIJRNL_4)},
};
// On panel 1 the shared factory compares the layout name and lets CVtxScreenInventory make the
// portraits for ids 0 to 5. Panels from 10 on also take this list and get null.
const UIControlDispatchEntry kGUIINV_0[] = {
    {{{0, kEndless}}, UIControlOutcome::Shared},
};
// One label covers 54 buttons: ids 0 to 43 and 47 to 56. The button 44, the scroll bar 45 and the
// encumbrance control 46 cut the run in two, so the count of a control within the run is not
// simply its id.
const UIControlDispatchEntry kGUIINV_1[] = {
    {{{0, 43}, {47, 56}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenInventory::CreateLayoutControl, 1},
    {{{44, 44}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenInventory::CreateLayoutControl, 2},
    {{{45, 45}}, UIControlOutcome::Label, UIControlBaseKind::ScrollBar, &CVtxScreenInventory::CreateLayoutControl, 3},
    {{{46, 46}}, UIControlOutcome::Encumbrance},
    {{{57, kEndless}}, UIControlOutcome::None},
};
// Id 5 is skipped without an assertion between the repeat buttons 3 and 4 and the text entry 6.
// None of the inventory's rows asserts, so a wrong id in this layout shows itself only as a
// control that does not appear.
const UIControlDispatchEntry kGUIINV_2[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenInventory::CreateLayoutControl, 4},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenInventory::CreateLayoutControl, 5},
    {{{2, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenInventory::CreateLayoutControl, 6},
    {{{3, 4}}, UIControlOutcome::Label, UIControlBaseKind::RepeatButton, &CVtxScreenInventory::CreateLayoutControl, 7},
    {{{5, 5}}, UIControlOutcome::None},
    {{{6, 6}}, UIControlOutcome::Label, UIControlBaseKind::TextEntry, &CVtxScreenInventory::CreateLayoutControl, 8},
    {{{7, kEndless}}, UIControlOutcome::None},
};
// Controls 2 and 7 are made by the store screen with its labels 24 and 26, the rest by the
// inventory screen. The function pointer and the label in a row belong together: label 26 passed
// to the inventory function would mean something else.
const UIControlDispatchEntry kGUIINV_3[] = {
    {{{0, 1}, {15, kEndless}}, UIControlOutcome::None},
    {{{2, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 24},
    {{{3, 3}, {10, 12}}, UIControlOutcome::None},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenInventory::CreateLayoutControl, 9},
    {{{5, 5}}, UIControlOutcome::TextArea},
    {{{6, 6}}, UIControlOutcome::Scroller},
    {{{7, 7}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 26},
    {{{8, 8}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenInventory::CreateLayoutControl, 10},
    {{{9, 9}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenInventory::CreateLayoutControl, 11},
    {{{13, 14}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenInventory::CreateLayoutControl, 12},
};
// Label 9 stands at id 7 here and at id 4 on panel 5, for the same kind of button. Ids 4 to 6 lead
// to None and split the toggles from it.
const UIControlDispatchEntry kGUIINV_4[] = {
    {{{0, 0}, {11, kEndless}}, UIControlOutcome::None},
    {{{1, 3}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenInventory::CreateLayoutControl, 13},
    {{{4, 6}}, UIControlOutcome::None},
    {{{7, 7}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenInventory::CreateLayoutControl, 9},
    {{{8, 8}}, UIControlOutcome::TextArea},
    {{{9, 9}}, UIControlOutcome::Scroller},
    {{{10, 10}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenInventory::CreateLayoutControl, 14},
};
// Panels 7 to 9 share one list in which all three buttons have label 15, so nine combinations of
// panel and id arrive under the same label.
const UIControlDispatchEntry kGUIINV_5[] = {
    {{{0, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenInventory::CreateLayoutControl, 15},
    {{{3, 3}}, UIControlOutcome::TextArea},
    {{{4, kEndless}}, UIControlOutcome::None},
};
// Panel 8, control 1 takes the last line and gives a button with label 15. Panel 12 is caught by
// the first line, goes to the shared factory and comes back as null.
const UIControlDispatchLine kGUIINVLines[] = {
    {{{0, 2}, {10, kEndless}}, kGUIINV_0, std::size(kGUIINV_0)},
    {{{3, 3}}, kGUIINV_1, std::size(kGUIINV_1)},
    {{{4, 4}}, kGUIINV_2, std::size(kGUIINV_2)},
    {{{5, 5}}, kGUIINV_3, std::size(kGUIINV_3)},
    {{{6, 6}}, kGUIINV_4, std::size(kGUIINV_4)},
    {{{7, 9}}, kGUIINV_5, std::size(kGUIINV_5)},
};
// CreateSharedControl has no case for this layout's name, so its portraits on panel 1 are the
// default class with the left mouse button. Panels from 18 on also pass through here and give no
// control.
const UIControlDispatchEntry kGUIREC_0[] = {
    {{{0, kEndless}}, UIControlOutcome::Shared},
};
// Ids 2 to 9 have a label each, one less than the id, while the eight buttons 31 to 38 share label
// 10. The wide gap 10 to 29 asserts.
const UIControlDispatchEntry kGUIREC_1[] = {
    {{{0, 0}}, UIControlOutcome::TextArea},
    {{{1, 1}}, UIControlOutcome::Scroller},
    {{{2, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 1},
    {{{3, 3}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 2},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 3},
    {{{5, 5}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 4},
    {{{6, 6}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 5},
    {{{7, 7}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 6},
    {{{8, 8}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 7},
    {{{9, 9}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 8},
    {{{10, 29}}, UIControlOutcome::Assertion},
    {{{30, 30}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 9},
    {{{31, 38}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 10},
    {{{39, kEndless}}, UIControlOutcome::Assertion},
};
// The eight repeat buttons start at 16 and share label 12, so their place in the group is the id
// minus 16: id 19 is the fourth.
const UIControlDispatchEntry kGUIREC_2[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 11},
    {{{1, 2}, {5, 15}}, UIControlOutcome::Assertion},
    {{{3, 3}}, UIControlOutcome::TextArea},
    {{{4, 4}}, UIControlOutcome::Scroller},
    {{{16, 23}}, UIControlOutcome::Label, UIControlBaseKind::RepeatButton, &CVtxScreenCharacter::CreateLayoutControl, 12},
    {{{24, kEndless}}, UIControlOutcome::Assertion},
};
// Panel 5 consists of two separately labelled buttons; any further ordinary control asserts from
// id 2.
const UIControlDispatchEntry kGUIREC_3[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 13},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 14},
    {{{2, kEndless}}, UIControlOutcome::Assertion},
};
// Labels 15 and 16 first appear here and run through most of the panels after it. On panels 6 to 9
// label 15 has the lower id, on panels 13 to 17 label 16 has it, so the pair must be checked when
// a list is copied.
const UIControlDispatchEntry kGUIREC_4[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 15},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 16},
    {{{2, 3}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 17},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 18},
    {{{5, 5}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 19},
    {{{6, 6}}, UIControlOutcome::TextArea},
    {{{7, 7}}, UIControlOutcome::Scroller},
    {{{8, kEndless}}, UIControlOutcome::Assertion},
};
// Id 1 asserts in the middle of the toggles, which are 0, 2 and 3. Code that walks these toggles
// by id must step over the gap.
const UIControlDispatchEntry kGUIREC_5[] = {
    {{{0, 0}, {2, 3}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenCharacter::CreateLayoutControl, 20},
    {{{1, 1}}, UIControlOutcome::Assertion},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 21},
    {{{5, 5}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 15},
    {{{6, 6}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 16},
    {{{7, 7}}, UIControlOutcome::TextArea},
    {{{8, 8}}, UIControlOutcome::Scroller},
    {{{9, kEndless}}, UIControlOutcome::Assertion},
};
// The eight repeat buttons 4 to 11 belong to label 23; the four push buttons before them share
// label 22 and must be told apart by id.
const UIControlDispatchEntry kGUIREC_6[] = {
    {{{0, 3}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 22},
    {{{4, 11}}, UIControlOutcome::Label, UIControlBaseKind::RepeatButton, &CVtxScreenCharacter::CreateLayoutControl, 23},
    {{{12, 12}}, UIControlOutcome::TextArea},
    {{{13, 13}}, UIControlOutcome::Scroller},
    {{{14, 14}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 15},
    {{{15, 15}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 16},
    {{{16, kEndless}}, UIControlOutcome::Assertion},
};
// All 24 toggles use label 24; the equal number is chance, since the control with id 24 is the
// text area.
const UIControlDispatchEntry kGUIREC_7[] = {
    {{{0, 23}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenCharacter::CreateLayoutControl, 24},
    {{{24, 24}}, UIControlOutcome::TextArea},
    {{{25, 25}}, UIControlOutcome::Scroller},
    {{{26, 26}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 15},
    {{{27, 27}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 16},
    {{{28, kEndless}}, UIControlOutcome::Assertion},
};
// Panels 10 and 11 share this list, which shifts the numbering of the lists after it by one
// against the panel ids.
const UIControlDispatchEntry kGUIREC_8[] = {
    {{{0, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 25},
    {{{2, 2}, {4, kEndless}}, UIControlOutcome::Assertion},
    {{{3, 3}}, UIControlOutcome::TextArea},
};
// Panel 12 has the button with label 16 but none with label 15, unlike the other panels that use
// the pair.
const UIControlDispatchEntry kGUIREC_9[] = {
    {{{0, 0}}, UIControlOutcome::TextArea},
    {{{1, 1}}, UIControlOutcome::Scroller},
    {{{2, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 16},
    {{{3, kEndless}}, UIControlOutcome::Assertion},
};
// The order turns here: label 16 is at id 10 and label 15 at id 11. Panel 6 has them the other way
// round at 1 and 0.
const UIControlDispatchEntry kGUIREC_10[] = {
    {{{0, 7}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenCharacter::CreateLayoutControl, 26},
    {{{8, 8}}, UIControlOutcome::TextArea},
    {{{9, 9}}, UIControlOutcome::Scroller},
    {{{10, 10}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 16},
    {{{11, 11}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 15},
    {{{12, kEndless}}, UIControlOutcome::Assertion},
};
// Three kinds of grouped controls follow each other: 2 to 4, 5 to 10 and 11 to 25 with labels 27,
// 28 and 29. Id 26 asserts before the text area, so the fifteen buttons end at 25.
const UIControlDispatchEntry kGUIREC_11[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 16},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 15},
    {{{2, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 27},
    {{{5, 10}}, UIControlOutcome::Label, UIControlBaseKind::RepeatButton, &CVtxScreenCharacter::CreateLayoutControl, 28},
    {{{11, 25}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 29},
    {{{26, 26}}, UIControlOutcome::Assertion},
    {{{27, 27}}, UIControlOutcome::TextArea},
    {{{28, 28}}, UIControlOutcome::Scroller},
    {{{29, kEndless}}, UIControlOutcome::Assertion},
};
// Label 30 serves both buttons 0 and 1, and the text pair and the two common buttons follow
// directly, leaving no gap before the open end at 6.
const UIControlDispatchEntry kGUIREC_12[] = {
    {{{0, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 30},
    {{{2, 2}}, UIControlOutcome::TextArea},
    {{{3, 3}}, UIControlOutcome::Scroller},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 16},
    {{{5, 5}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 15},
    {{{6, kEndless}}, UIControlOutcome::Assertion},
};
// Two text areas share the panel: 3 is the plain class, 5 comes from the character screen with
// label 32. Their scrollers at 4 and 6 are the same plain class and share a row.
const UIControlDispatchEntry kGUIREC_13[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 16},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 15},
    {{{2, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 31},
    {{{3, 3}}, UIControlOutcome::TextArea},
    {{{4, 4}, {6, 6}}, UIControlOutcome::Scroller},
    {{{5, 5}}, UIControlOutcome::Label, UIControlBaseKind::TextArea, &CVtxScreenCharacter::CreateLayoutControl, 32},
    {{{7, kEndless}}, UIControlOutcome::Assertion},
};
// The labelled text area comes first here, at id 0 with label 33, and the plain one second at id
// 2, the reverse of panel 16.
const UIControlDispatchEntry kGUIREC_14[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::TextArea, &CVtxScreenCharacter::CreateLayoutControl, 33},
    {{{1, 1}}, UIControlOutcome::Scroller},
    {{{2, 2}}, UIControlOutcome::TextArea},
    {{{3, 3}}, UIControlOutcome::Scroller},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 16},
    {{{5, 5}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCharacter::CreateLayoutControl, 15},
    {{{6, kEndless}}, UIControlOutcome::Assertion},
};
// Up to panel 9 the list number is the panel id minus 2, so panel 9 uses kGUIREC_7. Because panels
// 10 and 11 share kGUIREC_8, the difference is 3 from there on: panel 12 uses kGUIREC_9 and panel
// 17 uses kGUIREC_14.
const UIControlDispatchLine kGUIRECLines[] = {
    {{{0, 2}, {18, kEndless}}, kGUIREC_0, std::size(kGUIREC_0)},
    {{{3, 3}}, kGUIREC_1, std::size(kGUIREC_1)},
    {{{4, 4}}, kGUIREC_2, std::size(kGUIREC_2)},
    {{{5, 5}}, kGUIREC_3, std::size(kGUIREC_3)},
    {{{6, 6}}, kGUIREC_4, std::size(kGUIREC_4)},
    {{{7, 7}}, kGUIREC_5, std::size(kGUIREC_5)},
    {{{8, 8}}, kGUIREC_6, std::size(kGUIREC_6)},
    {{{9, 9}}, kGUIREC_7, std::size(kGUIREC_7)},
    {{{10, 11}}, kGUIREC_8, std::size(kGUIREC_8)},
    {{{12, 12}}, kGUIREC_9, std::size(kGUIREC_9)},
    {{{13, 13}}, kGUIREC_10, std::size(kGUIREC_10)},
    {{{14, 14}}, kGUIREC_11, std::size(kGUIREC_11)},
    {{{15, 15}}, kGUIREC_12, std::size(kGUIREC_12)},
    {{{16, 16}}, kGUIREC_13, std::size(kGUIREC_13)},
    {{{17, 17}}, kGUIREC_14, std::size(kGUIREC_14)},
};
// Panels 0 to 2 get the shared controls, with default portraits on panel 1. Panels from 7 on take
// the same road and end in null.
const UIControlDispatchEntry kGUIMG_0[] = {
    {{{0, kEndless}}, UIControlOutcome::Shared},
};
// Ids 2 to 33 are 32 buttons under label 3, so the index within the group is the id minus 2. Ids
// from 34 give no control and no assertion.
const UIControlDispatchEntry kGUIMG_1[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenWizSpell::CreateLayoutControl, 1},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenWizSpell::CreateLayoutControl, 2},
    {{{2, 33}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenWizSpell::CreateLayoutControl, 3},
    {{{34, kEndless}}, UIControlOutcome::None},
};
// The ids match kGUISTORE_11, and controls 1 and 5 even use the store's function with labels 27
// and 28. Only the button at id 4 is the wizard screen's own, and stray ids are skipped instead of
// asserting.
const UIControlDispatchEntry kGUIMG_2[] = {
    {{{0, 0}, {6, kEndless}}, UIControlOutcome::None},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 27},
    {{{2, 2}}, UIControlOutcome::TextArea},
    {{{3, 3}}, UIControlOutcome::Scroller},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenWizSpell::CreateLayoutControl, 4},
    {{{5, 5}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenStore::CreateLayoutControl, 28},
};
// Both buttons share label 5 on two panels, so four buttons reach the same branch of the creating
// function.
const UIControlDispatchEntry kGUIMG_3[] = {
    {{{0, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenWizSpell::CreateLayoutControl, 5},
    {{{2, 2}}, UIControlOutcome::TextArea},
    {{{3, kEndless}}, UIControlOutcome::None},
};
// Panel 6, control 2 uses the list of panels 5 and 6 and yields a plain text area. None of these
// lists asserts.
const UIControlDispatchLine kGUIMGLines[] = {
    {{{0, 2}, {7, kEndless}}, kGUIMG_0, std::size(kGUIMG_0)},
    {{{3, 3}}, kGUIMG_1, std::size(kGUIMG_1)},
    {{{4, 4}}, kGUIMG_2, std::size(kGUIMG_2)},
    {{{5, 6}}, kGUIMG_3, std::size(kGUIMG_3)},
};
// As the name GUIPR has no case of its own in the shared factory, the default portrait is used on
// panel 1.
const UIControlDispatchEntry kGUIPR_0[] = {
    {{{0, kEndless}}, UIControlOutcome::Shared},
};
// The id ranges equal those of kGUIMG_1, including the 32 buttons from id 2, but the priest screen
// reads the labels.
const UIControlDispatchEntry kGUIPR_1[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenPriestSpell::CreateLayoutControl, 1},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenPriestSpell::CreateLayoutControl, 2},
    {{{2, 33}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenPriestSpell::CreateLayoutControl, 3},
    {{{34, kEndless}}, UIControlOutcome::None},
};
// Controls 1 and 5 have the screen's own labels 4 and 6, where the wizard layout borrows the
// store's buttons for the same ids. A change to the store's labels 27 and 28 therefore does not
// reach this panel.
const UIControlDispatchEntry kGUIPR_2[] = {
    {{{0, 0}, {6, kEndless}}, UIControlOutcome::None},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenPriestSpell::CreateLayoutControl, 4},
    {{{2, 2}}, UIControlOutcome::TextArea},
    {{{3, 3}}, UIControlOutcome::Scroller},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenPriestSpell::CreateLayoutControl, 5},
    {{{5, 5}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenPriestSpell::CreateLayoutControl, 6},
};
// Label 7 is the last label the priest layout uses; the wizard layout needs two fewer because it
// takes two from the store.
const UIControlDispatchEntry kGUIPR_3[] = {
    {{{0, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenPriestSpell::CreateLayoutControl, 7},
    {{{2, 2}}, UIControlOutcome::TextArea},
    {{{3, kEndless}}, UIControlOutcome::None},
};
// The panel ranges are the same as for GUIMG: 3, 4, then 5 and 6 together, with the rest passed on
// to the shared factory.
const UIControlDispatchLine kGUIPRLines[] = {
    {{{0, 2}, {7, kEndless}}, kGUIPR_0, std::size(kGUIPR_0)},
    {{{3, 3}}, kGUIPR_1, std::size(kGUIPR_1)},
    {{{4, 4}}, kGUIPR_2, std::size(kGUIPR_2)},
    {{{5, 6}}, kGUIPR_3, std::size(kGUIPR_3)},
};
// The map layout also takes the default portraits. From panel 5 on the result is null, although a
// stray control on panels 3 and 4 asserts.
const UIControlDispatchEntry kGUIMA_0[] = {
    {{{0, kEndless}}, UIControlOutcome::Shared},
};
// Id 2 asserts between working buttons. Control 4 is a labelled text entry made by the map screen
// and not the plain one that the outcome TextEntry would build.
const UIControlDispatchEntry kGUIMA_1[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMap::CreateLayoutControl, 1},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMap::CreateLayoutControl, 2},
    {{{2, 2}}, UIControlOutcome::Assertion},
    {{{3, 3}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMap::CreateLayoutControl, 3},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::TextEntry, &CVtxScreenMap::CreateLayoutControl, 4},
    {{{5, 5}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMap::CreateLayoutControl, 5},
    {{{6, kEndless}}, UIControlOutcome::Assertion},
};
// This panel has one button and its text, and label 6 goes on from the five labels of panel 3.
const UIControlDispatchEntry kGUIMA_2[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMap::CreateLayoutControl, 6},
    {{{1, 1}}, UIControlOutcome::TextArea},
    {{{2, kEndless}}, UIControlOutcome::Assertion},
};
// Panel 4, control 0 reaches label 6; panel 0, control 0 goes to the shared factory and becomes
// the world clock button.
const UIControlDispatchLine kGUIMALines[] = {
    {{{0, 2}, {5, kEndless}}, kGUIMA_0, std::size(kGUIMA_0)},
    {{{3, 3}}, kGUIMA_1, std::size(kGUIMA_1)},
    {{{4, 4}}, kGUIMA_2, std::size(kGUIMA_2)},
};
// The two repeat buttons 1 and 2 share label 2, so only the record's id tells which of them is
// being made. Id 3 asserts.
const UIControlDispatchEntry kGUIWMAP_0[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenWorldMap::CreateLayoutControl, 1},
    {{{1, 2}}, UIControlOutcome::Label, UIControlBaseKind::RepeatButton, &CVtxScreenWorldMap::CreateLayoutControl, 2},
    {{{3, 3}}, UIControlOutcome::Assertion},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenWorldMap::CreateLayoutControl, 3},
    {{{5, kEndless}}, UIControlOutcome::Assertion},
};
// Ids 0 to 4 repeat panel 0 with the same labels, and 5 to 7 add a text area, its scroller and a
// text entry. A change to the common part has to be made in both lists.
const UIControlDispatchEntry kGUIWMAP_1[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenWorldMap::CreateLayoutControl, 1},
    {{{1, 2}}, UIControlOutcome::Label, UIControlBaseKind::RepeatButton, &CVtxScreenWorldMap::CreateLayoutControl, 2},
    {{{3, 3}}, UIControlOutcome::Assertion},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenWorldMap::CreateLayoutControl, 3},
    {{{5, 5}}, UIControlOutcome::TextArea},
    {{{6, 6}}, UIControlOutcome::Scroller},
    {{{7, 7}}, UIControlOutcome::Label, UIControlBaseKind::TextEntry, &CVtxScreenWorldMap::CreateLayoutControl, 4},
    {{{8, kEndless}}, UIControlOutcome::Assertion},
};
// A third panel does not pass silently: each ordinary control from panel 2 on asserts.
const UIControlDispatchEntry kGUIWMAP_2[] = {
    {{{0, kEndless}}, UIControlOutcome::Assertion},
};
// Panels 0 and 1 are the layout's own, so no panel of the world map is sent to the shared factory.
const UIControlDispatchLine kGUIWMAPLines[] = {
    {{{0, 0}}, kGUIWMAP_0, std::size(kGUIWMAP_0)},
    {{{1, 1}}, kGUIWMAP_1, std::size(kGUIWMAP_1)},
    {{{2, kEndless}}, kGUIWMAP_2, std::size(kGUIWMAP_2)},
};
// Label 3 covers nine buttons, 2 to 10, and label 4 twelve repeat buttons, 11 to 22. Ids 24 to 34
// give no control, yet 35 is a real button again, so the first None range must not be widened to
// the end.
const UIControlDispatchEntry kGUICG_0[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCreateChar::CreateLayoutControl, 1},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCreateChar::CreateLayoutControl, 2},
    {{{2, 10}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCreateChar::CreateLayoutControl, 3},
    {{{11, 22}}, UIControlOutcome::Label, UIControlBaseKind::RepeatButton, &CVtxScreenCreateChar::CreateLayoutControl, 4},
    {{{23, 23}}, UIControlOutcome::TextArea},
    {{{24, 34}}, UIControlOutcome::None},
    {{{35, 35}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCreateChar::CreateLayoutControl, 5},
    {{{36, kEndless}}, UIControlOutcome::None},
};
// Both buttons share label 6. Ids from 3 are ignored, as everywhere in this layout.
const UIControlDispatchEntry kGUICG_1[] = {
    {{{0, 0}}, UIControlOutcome::TextArea},
    {{{1, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenCreateChar::CreateLayoutControl, 6},
    {{{3, kEndless}}, UIControlOutcome::None},
};
// Further panels of this layout stay without table controls and raise no assertion.
const UIControlDispatchEntry kGUICG_2[] = {
    {{{0, kEndless}}, UIControlOutcome::None},
};
// Panel 0, control 35 skips the None range 24 to 34 and gives label 5, while control 30 of the
// same panel returns null.
const UIControlDispatchLine kGUICGLines[] = {
    {{{0, 0}}, kGUICG_0, std::size(kGUICG_0)},
    {{{1, 1}}, kGUICG_1, std::size(kGUICG_1)},
    {{{2, kEndless}}, kGUICG_2, std::size(kGUICG_2)},
};
// For this layout the shared factory builds CUIControlPortraitButton on panel 1, in place of the
// default portrait class.
const UIControlDispatchEntry kGUIWORLD_0[] = {
    {{{0, kEndless}}, UIControlOutcome::Shared},
};
// No row has a creating function: the classes of this panel are built in place by
// CreateListedControl. Pages 1 to 5 and buttons 6 to 10 are two blocks of five, and the drag and
// scroll controls come in pairs.
const UIControlDispatchEntry kGUIWORLD_1[] = {
    {{{0, 0}}, UIControlOutcome::PartyCycle},
    {{{1, 5}}, UIControlOutcome::ActionPage},
    {{{6, 10}}, UIControlOutcome::ActionButton},
    {{{11, 12}}, UIControlOutcome::PanelDrag},
    {{{13, 14}}, UIControlOutcome::ActionScroll},
    {{{15, kEndless}}, UIControlOutcome::None},
};
// The panels that use this list are all above 2, so the shared factory returns null for each of
// their controls. The effect is that of None, reached by another path.
const UIControlDispatchEntry kGUIWORLD_2[] = {
    {{{0, kEndless}}, UIControlOutcome::Shared},
};
// Control 1 is the dialog text area. Creating it also marks the panel for mouse movement, a side
// effect that the plain TextArea outcome does not have.
const UIControlDispatchEntry kGUIWORLD_3[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CZvVtxScreenWorld::CreateLayoutControl, 1},
    {{{1, 1}}, UIControlOutcome::DialogTextArea},
    {{{2, 2}}, UIControlOutcome::Scroller},
    {{{3, kEndless}}, UIControlOutcome::None},
};
// Ids 0 to 5 and 10 to 13 are ten buttons with one label; the ids between and those from 14 to 49
// are skipped. The two scroll bars 52 and 53 share label 5.
const UIControlDispatchEntry kGUIWORLD_4[] = {
    {{{0, 5}, {10, 13}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CZvVtxScreenWorld::CreateLayoutControl, 2},
    {{{6, 9}, {14, 49}}, UIControlOutcome::None},
    {{{50, 50}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CZvVtxScreenWorld::CreateLayoutControl, 3},
    {{{51, 51}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CZvVtxScreenWorld::CreateLayoutControl, 4},
    {{{52, 53}}, UIControlOutcome::Label, UIControlBaseKind::ScrollBar, &CZvVtxScreenWorld::CreateLayoutControl, 5},
    {{{54, 54}}, UIControlOutcome::Encumbrance},
    {{{55, kEndless}}, UIControlOutcome::None},
};
// This is the first list of the world layout that asserts: id 0 and all ids from 3 are refused,
// leaving two buttons.
const UIControlDispatchEntry kGUIWORLD_5[] = {
    {{{0, 0}, {3, kEndless}}, UIControlOutcome::Assertion},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CZvVtxScreenWorld::CreateLayoutControl, 6},
    {{{2, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CZvVtxScreenWorld::CreateLayoutControl, 7},
};
// Seven toggles, then single buttons at 8 and 15 with an asserting gap around each. Id 9, right
// after a valid button, already ends the program.
const UIControlDispatchEntry kGUIWORLD_6[] = {
    {{{0, 6}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CZvVtxScreenWorld::CreateLayoutControl, 8},
    {{{7, 7}, {9, 14}}, UIControlOutcome::Assertion},
    {{{8, 8}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CZvVtxScreenWorld::CreateLayoutControl, 9},
    {{{15, 15}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CZvVtxScreenWorld::CreateLayoutControl, 10},
    {{{16, kEndless}}, UIControlOutcome::Assertion},
};
// Panels 25 and 26 share the list, and the buttons 1 and 2 share label 11, so both panel and id
// are needed to tell the four apart.
const UIControlDispatchEntry kGUIWORLD_7[] = {
    {{{0, 0}}, UIControlOutcome::Assertion},
    {{{1, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CZvVtxScreenWorld::CreateLayoutControl, 11},
    {{{3, kEndless}}, UIControlOutcome::Assertion},
};
// Thirteen buttons have label 12 and the one at id 13 has label 13; from 14 on the panel asserts.
const UIControlDispatchEntry kGUIWORLD_8[] = {
    {{{0, 12}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CZvVtxScreenWorld::CreateLayoutControl, 12},
    {{{13, 13}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CZvVtxScreenWorld::CreateLayoutControl, 13},
    {{{14, kEndless}}, UIControlOutcome::Assertion},
};
// This range fills the space between the last ordinary panel and the console panel 1234. The
// result is null, as the shared factory stops at panel 2.
const UIControlDispatchEntry kGUIWORLD_9[] = {
    {{{0, kEndless}}, UIControlOutcome::Shared},
};
// Control 0 of panel 1234 becomes the console edit, whose constructor loads the history and puts
// the first line into the field if it is not empty. It has its own outcome because it is not the
// plain text entry.
const UIControlDispatchEntry kGUIWORLD_10[] = {
    {{{0, 0}}, UIControlOutcome::ConsoleEdit},
    {{{1, kEndless}}, UIControlOutcome::None},
};
// Panel 1235 gives no control through None directly, unlike its neighbours above, which take the
// detour through Shared.
const UIControlDispatchEntry kGUIWORLD_11[] = {
    {{{0, kEndless}}, UIControlOutcome::None},
};
// The ids on both sides of panel 5678 use this list and end in null.
const UIControlDispatchEntry kGUIWORLD_12[] = {
    {{{0, kEndless}}, UIControlOutcome::Shared},
};
// The travel button at id 2 fetches controls 0 and 1 from its panel, area first and entry point
// second, and casts both to CUIControlTextEntry. If these ids or classes change, the cast gives
// null and the click returns without doing anything.
const UIControlDispatchEntry kGUIWORLD_13[] = {
    {{{0, 1}}, UIControlOutcome::TextEntry},
    {{{2, 2}}, UIControlOutcome::Travel},
    {{{3, 6}}, UIControlOutcome::Inert},
    {{{7, kEndless}}, UIControlOutcome::None},
};
// Panel 1234 is found before the wide range 1236 to 5677, and 5678 is cut out of the range around
// it, so no panel id sits in two lines. Panel 5678, control 2 goes to the last line and becomes
// the travel button.
const UIControlDispatchLine kGUIWORLDLines[] = {
    {{{0, 2}}, kGUIWORLD_0, std::size(kGUIWORLD_0)},
    {{{3, 3}}, kGUIWORLD_1, std::size(kGUIWORLD_1)},
    {{{4, 6}, {9, 16}, {18, 23}}, kGUIWORLD_2, std::size(kGUIWORLD_2)},
    {{{7, 7}}, kGUIWORLD_3, std::size(kGUIWORLD_3)},
    {{{8, 8}}, kGUIWORLD_4, std::size(kGUIWORLD_4)},
    {{{17, 17}}, kGUIWORLD_5, std::size(kGUIWORLD_5)},
    {{{24, 24}}, kGUIWORLD_6, std::size(kGUIWORLD_6)},
    {{{25, 26}}, kGUIWORLD_7, std::size(kGUIWORLD_7)},
    {{{27, 27}}, kGUIWORLD_8, std::size(kGUIWORLD_8)},
    {{{28, 1233}}, kGUIWORLD_9, std::size(kGUIWORLD_9)},
    {{{1234, 1234}}, kGUIWORLD_10, std::size(kGUIWORLD_10)},
    {{{1235, 1235}}, kGUIWORLD_11, std::size(kGUIWORLD_11)},
    {{{1236, 5677}, {5679, kEndless}}, kGUIWORLD_12, std::size(kGUIWORLD_12)},
    {{{5678, 5678}}, kGUIWORLD_13, std::size(kGUIWORLD_13)},
};
// Five buttons share label 1: 0, 1 and 3 to 5. Id 2 asserts, so the group cannot be written as one
// range.
const UIControlDispatchEntry kGUIKEYS_0[] = {
    {{{0, 1}, {3, 5}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenKeyMaps::CreateLayoutControl, 1},
    {{{2, 2}, {6, kEndless}}, UIControlOutcome::Assertion},
};
// The same label 1 as on panel 0 is used for two more buttons. A stray id is ignored here but
// asserts on panel 0.
const UIControlDispatchEntry kGUIKEYS_1[] = {
    {{{0, 0}}, UIControlOutcome::TextArea},
    {{{1, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenKeyMaps::CreateLayoutControl, 1},
    {{{3, kEndless}}, UIControlOutcome::None},
};
// Controls on panels from 2 on are left out without a report.
const UIControlDispatchEntry kGUIKEYS_2[] = {
    {{{0, kEndless}}, UIControlOutcome::None},
};
// Panel 0, control 2 ends the program, panel 1, control 2 is a button, and panel 2, control 2
// gives null: the three lists answer the same id in three ways.
const UIControlDispatchLine kGUIKEYSLines[] = {
    {{{0, 0}}, kGUIKEYS_0, std::size(kGUIKEYS_0)},
    {{{1, 1}}, kGUIKEYS_1, std::size(kGUIKEYS_1)},
    {{{2, kEndless}}, kGUIKEYS_2, std::size(kGUIKEYS_2)},
};
// Every text panel (chapters 0 to 9, dreams 50 on, the closing text 100)
// holds the text area, Done and Replay.
const UIControlDispatchEntry kGUICHAP_0[] = {
    {{{0, 1}}, UIControlOutcome::Assertion},
    {{{2, 2}}, UIControlOutcome::Label, UIControlBaseKind::TextArea, &CVtxScreenChapter::CreateLayoutControl, 1},
    {{{3, 3}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenChapter::CreateLayoutControl, 2},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenChapter::CreateLayoutControl, 3},
    {{{5, kEndless}}, UIControlOutcome::Assertion},
};
// This list serves the stretch between the two panel ranges that hold text, 10 to 49, and refuses
// all of its controls.
const UIControlDispatchEntry kGUICHAP_1[] = {
    {{{0, kEndless}}, UIControlOutcome::Assertion},
};
// Panel 9 and panel 50 get the same rows, while 10 and 49 assert. The second range is open, so an
// id such as 75 is accepted too.
const UIControlDispatchLine kGUICHAPLines[] = {
    {{{0, 9}, {50, kEndless}}, kGUICHAP_0, std::size(kGUICHAP_0)},
    {{{10, 49}}, kGUICHAP_1, std::size(kGUICHAP_1)},
};
// From here on the labels are named constants of the screen class and not bare numbers. The rows
// follow a renumbering there by themselves, while the layouts above need both sides changed.
const UIControlDispatchEntry kGUICONN_0[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelProtocol},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelBack},
    {{{2, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelCreate},
    {{{3, 3}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelJoin},
    {{{4, kEndless}}, UIControlOutcome::Assertion},
};
// The four protocol toggles share one label. LabelDone and LabelCancel return on many connection
// panels with other ids, so their code needs the panel to know what it confirms.
const UIControlDispatchEntry kGUICONN_1[] = {
    {{{0, 3}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelProtocolChoice},
    {{{4, 5}, {10, kEndless}}, UIControlOutcome::Assertion},
    {{{6, 6}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelDone},
    {{{7, 7}}, UIControlOutcome::TextArea},
    {{{8, 8}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelCancel},
    {{{9, 9}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelSettings},
};
// Done, text area and Cancel keep the ids 6, 7 and 8 of panel 1. The list at id 2 is a text area
// made by the connection screen, unlike the plain one at 7.
const UIControlDispatchEntry kGUICONN_3[] = {
    {{{0, 1}, {3, 5}, {9, kEndless}}, UIControlOutcome::Assertion},
    {{{2, 2}}, UIControlOutcome::Label, UIControlBaseKind::TextArea, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelModems},
    {{{6, 6}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelDone},
    {{{7, 7}}, UIControlOutcome::TextArea},
    {{{8, 8}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelCancel},
};
// Two toggle groups lie directly next to each other: 0 to 3 take LabelPort and 4 to 11 LabelBaud.
// Moving the boundary at 4 would build a control of the other group.
const UIControlDispatchEntry kGUICONN_4[] = {
    {{{0, 3}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelPort},
    {{{4, 11}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelBaud},
    {{{12, 14}, {17, kEndless}}, UIControlOutcome::Assertion},
    {{{15, 15}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelDone},
    {{{16, 16}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelCancel},
};
// The asserting ids 0, 2 and 5 are scattered between the real controls, so a single closing range
// would not be enough; the row lists them with the open end from 7.
const UIControlDispatchEntry kGUICONN_5[] = {
    {{{0, 0}, {2, 2}, {5, 5}, {7, kEndless}}, UIControlOutcome::Assertion},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::TextEntry, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelAddressEntry},
    {{{3, 3}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelDone},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelCancel},
    {{{6, 6}}, UIControlOutcome::Label, UIControlBaseKind::TextArea, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelAddressSessions},
};
// Three text entries have three different labels: 0 for the session name, 1 for the player name
// and 4 for the plain entry. They may look alike on the panel but are not interchangeable.
const UIControlDispatchEntry kGUICONN_6[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::TextEntry, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelSessionNameEntry},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::TextEntry, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelPlayerNameEntry},
    {{{2, 3}, {5, 9}, {14, kEndless}}, UIControlOutcome::Assertion},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::TextEntry, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelPlainEntry},
    {{{10, 10}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelNewGame},
    {{{11, 11}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelLoadGame},
    {{{12, 12}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelCancel},
    {{{13, 13}}, UIControlOutcome::TextArea},
};
// LabelPlainEntry is shared with control 4 of panel 6, so its code must cope with two panels.
const UIControlDispatchEntry kGUICONN_7[] = {
    {{{0, 0}, {4, kEndless}}, UIControlOutcome::Assertion},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelDone},
    {{{2, 2}}, UIControlOutcome::Label, UIControlBaseKind::TextEntry, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelPlainEntry},
    {{{3, 3}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelCancel},
};
// The player name entry at id 5 uses the label of control 1 on panel 6; the asserting ids 4 and 6
// lie on either side of it.
const UIControlDispatchEntry kGUICONN_8[] = {
    {{{0, 2}, {4, 4}, {6, 6}, {9, kEndless}}, UIControlOutcome::Assertion},
    {{{3, 3}}, UIControlOutcome::TextArea},
    {{{5, 5}}, UIControlOutcome::Label, UIControlBaseKind::TextEntry, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelPlayerNameEntry},
    {{{7, 7}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelDone},
    {{{8, 8}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelCancel},
};
// The session list at 1 is a labelled text area, the one at 5 is plain. LabelSessions differs from
// LabelAddressSessions on panel 5, so the two lists are made separately.
const UIControlDispatchEntry kGUICONN_11[] = {
    {{{0, 0}, {2, 3}, {7, kEndless}}, UIControlOutcome::Assertion},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::TextArea, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelSessions},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelDone},
    {{{5, 5}}, UIControlOutcome::TextArea},
    {{{6, 6}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelCancel},
};
// Done and Cancel sit at 3 and 4 as on panel 5, and the entry at 1 has a label of its own,
// LabelPhoneEntry.
const UIControlDispatchEntry kGUICONN_12[] = {
    {{{0, 0}, {2, 2}, {5, kEndless}}, UIControlOutcome::Assertion},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::TextEntry, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelPhoneEntry},
    {{{3, 3}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelDone},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelCancel},
};
// A panel with text and no button: nothing on it made from the table can answer a choice.
const UIControlDispatchEntry kGUICONN_19[] = {
    {{{0, 0}}, UIControlOutcome::TextArea},
    {{{1, kEndless}}, UIControlOutcome::Assertion},
};
// LabelMessage is used for one button here and for two on panel 22, so its code has to look at the
// panel and the id.
const UIControlDispatchEntry kGUICONN_20[] = {
    {{{0, 0}}, UIControlOutcome::TextArea},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelMessage},
    {{{2, kEndless}}, UIControlOutcome::Assertion},
};
// The three buttons 1 to 3 share LabelLobbyHost although each has its own id, and id 0 asserts
// instead of holding the text.
const UIControlDispatchEntry kGUICONN_21[] = {
    {{{0, 0}, {5, kEndless}}, UIControlOutcome::Assertion},
    {{{1, 3}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelLobbyHost},
    {{{4, 4}}, UIControlOutcome::TextArea},
};
// The text is at 0 as on panel 20, followed by two buttons under LabelMessage, which moves the
// asserting range up to 3.
const UIControlDispatchEntry kGUICONN_22[] = {
    {{{0, 0}}, UIControlOutcome::TextArea},
    {{{1, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelMessage},
    {{{3, kEndless}}, UIControlOutcome::Assertion},
};
// Panels the layout does not hold.
const UIControlDispatchEntry kGUICONN_None[] = {
    {{{0, kEndless}}, UIControlOutcome::Assertion},
};
// The number in a list's name is its panel id. The ids without a panel point to one common list in
// two lines, first the gaps 2, 9 to 10 and 13 to 18, then the open end from 23. Panel 9, control 0
// therefore asserts rather than returning null for lack of a line.
const UIControlDispatchLine kGUICONNLines[] = {
    {{{0, 0}}, kGUICONN_0, std::size(kGUICONN_0)},
    {{{1, 1}}, kGUICONN_1, std::size(kGUICONN_1)},
    {{{3, 3}}, kGUICONN_3, std::size(kGUICONN_3)},
    {{{4, 4}}, kGUICONN_4, std::size(kGUICONN_4)},
    {{{5, 5}}, kGUICONN_5, std::size(kGUICONN_5)},
    {{{6, 6}}, kGUICONN_6, std::size(kGUICONN_6)},
    {{{7, 7}}, kGUICONN_7, std::size(kGUICONN_7)},
    {{{8, 8}}, kGUICONN_8, std::size(kGUICONN_8)},
    {{{11, 11}}, kGUICONN_11, std::size(kGUICONN_11)},
    {{{12, 12}}, kGUICONN_12, std::size(kGUICONN_12)},
    {{{19, 19}}, kGUICONN_19, std::size(kGUICONN_19)},
    {{{20, 20}}, kGUICONN_20, std::size(kGUICONN_20)},
    {{{21, 21}}, kGUICONN_21, std::size(kGUICONN_21)},
    {{{22, 22}}, kGUICONN_22, std::size(kGUICONN_22)},
    {{{2, 2}, {9, 10}, {13, 18}}, kGUICONN_None, std::size(kGUICONN_None)},
    {{{23, kEndless}}, kGUICONN_None, std::size(kGUICONN_None)},
};
// The ids 0 to 23 form four groups of six, and the place in a group is the id minus the group's
// start: id 20 is the third control of the LabelCharacter group. Button 43 stands alone behind the
// asserting gap 32 to 42.
const UIControlDispatchEntry kGUIMP_0[] = {
    {{{0, 5}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelReady},
    {{{6, 11}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelPortrait},
    {{{12, 17}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelPlayer},
    {{{18, 23}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelCharacter},
    {{{24, 24}, {26, 26}, {32, 42}, {44, kEndless}}, UIControlOutcome::Assertion},
    {{{25, 25}}, UIControlOutcome::TextArea},
    {{{27, 27}}, UIControlOutcome::Label, UIControlBaseKind::TextEntry, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelChatEntry},
    {{{28, 28}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelDone},
    {{{29, 29}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelPermissions},
    {{{30, 30}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelOptions},
    {{{31, 31}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelLeave},
    {{{43, 43}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelPartySetup},
};
// LabelPermission covers 42 toggles in two runs, 13 to 42 and 49 to 60. The ids 43 to 48 between
// them assert, so an index computed from the id must take off six more in the second run.
const UIControlDispatchEntry kGUIMP_1[] = {
    {{{0, 5}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelKick},
    {{{6, 12}, {43, 48}, {62, 71}, {73, 73}}, UIControlOutcome::Assertion},
    {{{13, 42}, {49, 60}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelPermission},
    {{{61, 61}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelFlagA},
    {{{72, 72}}, UIControlOutcome::TextArea},
    {{{74, 74}}, UIControlOutcome::Label, UIControlBaseKind::TextEntry, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelChatEntry},
    {{{75, 75}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelAccept},
    {{{76, 76}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelCancel},
    {{{77, kEndless}}, UIControlOutcome::Assertion},
};
// The three import toggles share a label, and toggle 18 has its own. Accept and Cancel use the
// labels of panel 1 at the ids 19 and 20.
const UIControlDispatchEntry kGUIMP_2[] = {
    {{{0, 1}, {5, 13}, {15, 17}, {21, kEndless}}, UIControlOutcome::Assertion},
    {{{2, 4}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelImport},
    {{{14, 14}}, UIControlOutcome::TextArea},
    {{{18, 18}}, UIControlOutcome::Label, UIControlBaseKind::ToggleButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelRestrictStores},
    {{{19, 19}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelAccept},
    {{{20, 20}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelCancel},
};
// Create and Delete are at 0 and 3 with an asserting gap between them; Cancel uses the same label
// as on the panels before.
const UIControlDispatchEntry kGUIMP_3[] = {
    {{{0, 0}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelCreate},
    {{{1, 2}, {5, kEndless}}, UIControlOutcome::Assertion},
    {{{3, 3}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelDelete},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelCancel},
};
// Six buttons share LabelChoosePlayer, told apart by ids 0 to 5, and id 6 is Cancel.
const UIControlDispatchEntry kGUIMP_4[] = {
    {{{0, 5}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelChoosePlayer},
    {{{6, 6}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelCancel},
    {{{7, kEndless}}, UIControlOutcome::Assertion},
};
// One message button follows the text; the label is the same as for the two buttons of panel 7.
const UIControlDispatchEntry kGUIMP_5[] = {
    {{{0, 0}}, UIControlOutcome::TextArea},
    {{{1, 1}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelMessage},
    {{{2, kEndless}}, UIControlOutcome::Assertion},
};
// Text without a button, so a button added to this panel in the layout would assert at id 1.
const UIControlDispatchEntry kGUIMP_6[] = {
    {{{0, 0}}, UIControlOutcome::TextArea},
    {{{1, kEndless}}, UIControlOutcome::Assertion},
};
// Ids 1 and 2 both use LabelMessage; the number of buttons is the only difference from panel 5.
const UIControlDispatchEntry kGUIMP_7[] = {
    {{{0, 0}}, UIControlOutcome::TextArea},
    {{{1, 2}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelMessage},
    {{{3, kEndless}}, UIControlOutcome::Assertion},
};
// Two plain text areas share one row, and the button has its own label, LabelSummaryDone, instead
// of LabelDone.
const UIControlDispatchEntry kGUIMP_8[] = {
    {{{0, 1}, {5, kEndless}}, UIControlOutcome::Assertion},
    {{{2, 3}}, UIControlOutcome::TextArea},
    {{{4, 4}}, UIControlOutcome::Label, UIControlBaseKind::PushButton, &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelSummaryDone},
};
// Panels from 9 on have no controls in this layout, and one that turns up asserts.
const UIControlDispatchEntry kGUIMP_9[] = {
    {{{0, kEndless}}, UIControlOutcome::Assertion},
};
// Panels 0 to 8 have a list each with the same number, so a new panel 9 needs its own list and an
// open end that starts at 10.
const UIControlDispatchLine kGUIMPLines[] = {
    {{{0, 0}}, kGUIMP_0, std::size(kGUIMP_0)},
    {{{1, 1}}, kGUIMP_1, std::size(kGUIMP_1)},
    {{{2, 2}}, kGUIMP_2, std::size(kGUIMP_2)},
    {{{3, 3}}, kGUIMP_3, std::size(kGUIMP_3)},
    {{{4, 4}}, kGUIMP_4, std::size(kGUIMP_4)},
    {{{5, 5}}, kGUIMP_5, std::size(kGUIMP_5)},
    {{{6, 6}}, kGUIMP_6, std::size(kGUIMP_6)},
    {{{7, 7}}, kGUIMP_7, std::size(kGUIMP_7)},
    {{{8, 8}}, kGUIMP_8, std::size(kGUIMP_8)},
    {{{9, kEndless}}, kGUIMP_9, std::size(kGUIMP_9)},
};
// A layout has to be listed here to be known: CreateControl asserts for a name that matches no
// row, before any panel or control id is looked at. The lookup stops at the first row with the
// name, so a second row for the same layout would have no effect. Captions are the exception, as
// they are made before the name is compared.
const UIControlDispatchResource kDispatchTable[] = {
    {"START", kSTARTLines, std::size(kSTARTLines)},
    {"GUIMOVIE", kGUIMOVIELines, std::size(kGUIMOVIELines)},
    {"GUILOAD", kGUILOADLines, std::size(kGUILOADLines)},
    {"GUISAVE", kGUISAVELines, std::size(kGUISAVELines)},
    {"GUISTORE", kGUISTORELines, std::size(kGUISTORELines)},
    {"GUIOPT", kGUIOPTLines, std::size(kGUIOPTLines)},
    {"GUIJRNL", kGUIJRNLLines, std::size(kGUIJRNLLines)},
    {"GUIINV", kGUIINVLines, std::size(kGUIINVLines)},
    {"GUIREC", kGUIRECLines, std::size(kGUIRECLines)},
    {"GUIMG", kGUIMGLines, std::size(kGUIMGLines)},
    {"GUIPR", kGUIPRLines, std::size(kGUIPRLines)},
    {"GUIMA", kGUIMALines, std::size(kGUIMALines)},
    {"GUIWMAP", kGUIWMAPLines, std::size(kGUIWMAPLines)},
    {"GUICG", kGUICGLines, std::size(kGUICGLines)},
    {"GUIWORLD", kGUIWORLDLines, std::size(kGUIWORLDLines)},
    {"GUIKEYS", kGUIKEYSLines, std::size(kGUIKEYSLines)},
    {"GUICHAP", kGUICHAPLines, std::size(kGUICHAPLines)},
    {"GUICONN", kGUICONNLines, std::size(kGUICONNLines)},
    {"GUIMP", kGUIMPLines, std::size(kGUIMPLines)},
};
// clang-format on

[[noreturn]] void FactoryAssertion(int nLine)
{
    // The line number is the caller's, passed in through __LINE__, so the report tells an unknown
    // layout apart from a refused control. Moving code in CreateControl changes the numbers that
    // are reported.
    ReportAssertionFailure(nLine, kSourceName, nullptr);
    // The function promises not to return, and CreateControl relies on it. The abort keeps that
    // promise even if the report call comes back.
    std::abort();
}

// A control of a class built in place from the table's outcome.
CUIControl* CreateListedControl(UIControlOutcome eOutcome, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                uint32_t nAvailable)
{
    const BYTE nLeft = CUIControlPushButton::MouseLeft;
    // CreateControl has already dealt with None, Assertion, Shared and Label when it calls this
    // function. Here remain the outcomes whose class is fixed, so no creating function or label is
    // needed. A new in-place class needs a case here as well as its outcome in the table; without
    // the case, its controls come back as null.
    switch (eOutcome) {
    case UIControlOutcome::TextArea:
        return MakeSized<CUIControlTextArea>(nAvailable, pPanel, pRecord, BYTE{1});
    case UIControlOutcome::Scroller:
        return MakeSized<CUIControlScroller>(nAvailable, pPanel, pRecord);
    case UIControlOutcome::PictureButton:
        return MakeSized<CUIControlPictureButton>(nAvailable, pPanel, pRecord);
    case UIControlOutcome::AnimatedButton:
        return MakeSized<CUIControlAnimatedButton>(nAvailable, pPanel, pRecord);
    // The plain entry passes FALSE as its last argument, whereas CUIControlConsoleEdit passes TRUE
    // to the same base class from its own constructor.
    case UIControlOutcome::TextEntry:
        return MakeSized<CUIControlTextEntry>(nAvailable, pPanel, pRecord, FALSE);
    case UIControlOutcome::PartyCycle:
        return MakeSized<CUIControlButtonPartyCycle>(nAvailable, pPanel, pRecord);
    case UIControlOutcome::ActionPage:
        return MakeSized<CUIControlButtonActionPage>(nAvailable, pPanel, pRecord);
    case UIControlOutcome::ActionButton:
        return MakeSized<CUIControlActionButton>(nAvailable, pPanel, pRecord);
    case UIControlOutcome::PanelDrag:
        return MakeSized<CUIControlButtonPanelDrag>(nAvailable, pPanel, pRecord);
    case UIControlOutcome::ActionScroll:
        return MakeSized<CUIControlButtonActionScroll>(nAvailable, pPanel, pRecord);
    case UIControlOutcome::DialogTextArea: {
        CUIControl* pControl = MakeSized<CUIControlDialogTextArea>(nAvailable, pPanel, pRecord);
        // The pointer is tested because MakeSized may give null, and the flags must be set only
        // for a control that exists.
        if (pControl != nullptr) {
            pControl->m_bWantsMouseMove = 1;
            // The control's own flag is matched by one on the panel, and both are set together.
            // Setting one alone would leave control and panel in disagreement about mouse
            // movement.
            pPanel->m_bHasMouseMove = 1;
        }
        return pControl;
    }
    // Creating this control is more than allocation: its constructor reads the history section, so
    // the settings must be readable by the time the panel is built.
    case UIControlOutcome::ConsoleEdit:
        return MakeSized<CUIControlConsoleEdit>(nAvailable, pPanel, pRecord);
    case UIControlOutcome::Travel:
        return MakeSized<CUIControlButtonTravel>(nAvailable, pPanel, pRecord);
    case UIControlOutcome::Inert:
        return MakeSized<CUIControlButtonInert>(nAvailable, pPanel, pRecord);
    case UIControlOutcome::Encumbrance:
        return MakeSized<CUIControlEncumbranceButton>(nAvailable, pPanel, pRecord);
    // Outcomes that CreateControl handles itself also end here if they are passed in by mistake,
    // and give no control.
    default:
        (void)nLeft;
        return nullptr;
    }
}

} // namespace

// The ranges of a row are alternatives, and one match is enough. For the row {0, 0}, {47,
// kEndless}, id 50 fails the first range and passes the second, while id 20 fails both and the
// search goes on to the next row.
bool UIControlDispatchEntry::Contains(uint32_t n) const
{
    for (const UIControlIdRange& r : aIds)
        if (r.Contains(n))
            return true;
    return false;
}

// Works on panel ids as the entry's test does on control ids. The two are kept apart so that a
// line is chosen by panel first and its entries are searched only after that.
bool UIControlDispatchLine::Contains(uint32_t nPanel) const
{
    for (const UIControlIdRange& r : aPanels)
        if (r.Contains(nPanel))
            return true;
    return false;
}

// Hands out the table with its length, since a bare pointer does not carry the count. The array
// has static storage, so the pointer stays valid and the caller must not free it.
std::pair<const UIControlDispatchResource*, size_t> GetControlDispatchTable()
{
    return {kDispatchTable, std::size(kDispatchTable)};
}

// Narrows the search in three steps, layout, panel, control, and stops at the first match in each.
// Example: GUISTORE, panel 7, control 15 finds the fifth resource, then the line for 7, then the
// row 14 to 17 with label 8. It creates nothing and does not assert, so it can be asked about any
// id; null means that no row applies.
const UIControlDispatchEntry* FindControlDispatchEntry(const CResourceName& cLayout, uint32_t nPanel,
                                                       uint32_t nControl)
{
    for (const UIControlDispatchResource& resource : kDispatchTable) {
        // The name from the table is turned into a CResourceName first, so that both sides are
        // compared by the rules of that type and not as raw text.
        if (!(cLayout == CResourceName(resource.szName)))
            continue;
        for (size_t i = 0; i < resource.nLines; ++i) {
            const UIControlDispatchLine& line = resource.pLines[i];
            if (!line.Contains(nPanel))
                continue;
            for (size_t j = 0; j < line.nEntries; ++j)
                if (line.pEntries[j].Contains(nControl))
                    return &line.pEntries[j];
            // The first line holding the panel id is final. If none of its rows has the control
            // id, later lines are not tried, so a panel's rows must not be spread over two lines.
            return nullptr;
        }
        // The layout was found but has no line for the panel. Other resources are not searched,
        // because a name counts once.
        return nullptr;
    }
    return nullptr;
}

// Turns one control record into an object, or returns null where the panel should go without it.
// The order is fixed: length check, caption test, layout check, table lookup, then the outcome.
// The caller has to accept null, since None, a short record and some shared ids all lead to it.
CUIControl* CUILayoutPanel::CreateControl(const uint8_t* pRecord, uint32_t nAvailable)
{
    // The id is read from the start of the record, so the common part must be there in full first.
    // Without this test a cut-off record would be read past its end.
    if (pRecord == nullptr || nAvailable < CDkuiResource::ControlCommonSize)
        return nullptr;
    const uint32_t nControl = platform::ReadLE32(pRecord);
    // Captions depend on the id alone and work in any layout, even one the table does not list.
    // This test must stay ahead of the layout check, or a caption in an unlisted layout would
    // assert.
    if (nControl >= kCaptionIdBase)
        return MakeSized<CUIControlCaption>(nAvailable, this, pRecord);

    // A panel without a manager gets a default-constructed name, which avoids following a null
    // pointer and is then checked against the table like any other.
    const CResourceName cLayout = m_pManager != nullptr ? m_pManager->m_cResName : CResourceName();
    BOOL bKnown = FALSE;
    // The table is walked once just for the name, because FindControlDispatchEntry returns null
    // both for an unknown layout and for an id without a row. Only the first of these is to
    // assert.
    for (const UIControlDispatchResource& resource : kDispatchTable)
        if (cLayout == CResourceName(resource.szName))
            bKnown = TRUE;
    if (!bKnown)
        FactoryAssertion(__LINE__);

    const UIControlDispatchEntry* pEntry = FindControlDispatchEntry(cLayout, m_nID, nControl);
    // A known layout without a row for this id gives no control. The ranges close with kEndless,
    // so this matters mainly after an edit that leaves a hole in them.
    if (pEntry == nullptr)
        return nullptr;
    switch (pEntry->eOutcome) {
    case UIControlOutcome::None:
        return nullptr;
    // No break is needed, since FactoryAssertion does not return. If it ever did, control would
    // run on into the Shared case.
    case UIControlOutcome::Assertion:
        FactoryAssertion(__LINE__);
    // Passes the layout name along because the portraits on panel 1 depend on it. The panel id is
    // not passed, as the callee is a method of the same panel and reads m_nID itself.
    case UIControlOutcome::Shared:
        return CreateSharedControl(pRecord, cLayout, nAvailable);
    // Label rows are the ones that carry a function pointer; it is called without a test, so a
    // Label row must name its function. The base kind in the row is not consulted here.
    case UIControlOutcome::Label:
        return pEntry->pfnCreate(pEntry->nLabel, this, pRecord, nAvailable);
    default:
        return CreateListedControl(pEntry->eOutcome, this, pRecord, nAvailable);
    }
}

// Chooses by panel id, then control id; only panel 1 looks at the layout name as well. Seven
// layouts lead here: GUISTORE, GUIINV, GUIREC, GUIMG, GUIPR, GUIMA and GUIWORLD. Unknown ids
// return null and do not assert, so rows marked Shared are lenient for all panels.
CUIControl* CUILayoutPanel::CreateSharedControl(const uint8_t* pRecord, CResourceName cLayout, uint32_t nAvailable)
{
    // Reads the id again from the record without a length test. This relies on CreateControl
    // having checked the common size before it calls.
    const uint32_t nControl = platform::ReadLE32(pRecord);
    switch (m_nID) {
    case 0:
        switch (nControl) {
        // The clock button comes from a free function that takes the length last, while MakeSized
        // takes it first; the arguments must not be copied from one form to the other.
        case 0:
            return CreateUIControlButtonWorldClock(this, pRecord, nAvailable);
        case 1:
            return MakeSized<CUIControlButtonSelectAll>(nAvailable, this, pRecord);
        case 2:
            return MakeSized<CUIControlMenuButtonWorld>(nAvailable, this, pRecord);
        case 3:
            return MakeSized<CUIControlButtonStop>(nAvailable, this, pRecord);
        case 4:
            // The same command button class also serves control 9 of panel 2. The number passed
            // last is what sets the two apart.
            return MakeSized<CUIControlButtonCommand>(nAvailable, this, pRecord, int32_t{44945});
        default:
            return nullptr;
        }
    case 1:
        // The lower test has to come first, since ids 0 to 5 also satisfy the test against 11
        // below. Id 5 is still a portrait, id 6 is the first hit point bar. The id is unsigned, so
        // no lower bound is needed.
        if (nControl <= 5) {
            // The world, inventory and store layouts have portraits of their own. GUIREC, GUIMG,
            // GUIPR and GUIMA match none of the three names and fall through to the default
            // portrait, and so would a new layout that uses the shared panels.
            if (cLayout == CResourceName("GUIWORLD"))
                return MakeSized<CUIControlPortraitButton>(nAvailable, this, pRecord);
            if (cLayout == CResourceName("GUIINV"))
                return CVtxScreenInventory::CreatePortraitControl(this, pRecord, nAvailable);
            if (cLayout == CResourceName("GUISTORE"))
                return CVtxScreenStore::CreatePortraitControl(this, pRecord, nAvailable);
            // The default portrait answers the left button only: its right
            // click acts on the inventory alone.
            return MakeSized<CUIControlButtonPortrait>(nAvailable, this, pRecord, CUIControlPushButton::MouseLeft);
        }
        // Six bars with ids 6 to 11 follow the six portraits, and their class is the same in every
        // layout that comes here. From id 12 on there is no control.
        if (nControl <= 11)
            return MakeSized<CUIControlHitPointBar>(nAvailable, this, pRecord);
        return nullptr;
    case 2:
        // Most of these eleven ids have a class of their own, so the id alone fixes what is made,
        // and the layout name plays no part on this panel.
        switch (nControl) {
        case 0:
            return MakeSized<CUIControlButtonFollow>(nAvailable, this, pRecord);
        case 1:
            return MakeSized<CUIControlMenuButtonInventory>(nAvailable, this, pRecord);
        case 2:
            return MakeSized<CUIControlMenuButtonMap>(nAvailable, this, pRecord);
        case 3:
            return MakeSized<CUIControlMenuButtonWizSpell>(nAvailable, this, pRecord);
        case 4:
            return MakeSized<CUIControlButtonPartyAI>(nAvailable, this, pRecord);
        case 5:
            return MakeSized<CUIControlMenuButtonCharacter>(nAvailable, this, pRecord);
        case 6:
            return MakeSized<CUIControlMenuButtonJournal>(nAvailable, this, pRecord);
        case 7:
            return MakeSized<CUIControlMenuButtonPriestSpell>(nAvailable, this, pRecord);
        case 8:
            return MakeSized<CUIControlMenuButtonOptions>(nAvailable, this, pRecord);
        case 9:
            return MakeSized<CUIControlButtonCommand>(nAvailable, this, pRecord, int32_t{41628});
        case 10:
            return MakeSized<CUIControlButtonLogSize>(nAvailable, this, pRecord);
        default:
            return nullptr;
        }
    // Reached by rows marked Shared on higher panels, such as panel 15 of GUISTORE or panel 4 of
    // GUIWORLD. Returning null lets those panels load without the control.
    default:
        return nullptr;
    }
}
