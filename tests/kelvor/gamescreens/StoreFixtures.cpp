// The store's and the spell screens' test layouts and rigs: "GUISTORE",
// "GUIPR" and "GUIMG" load through the layout reader and build every
// control with the class its screen expects; every control id the control
// factory builds for these layouts is in them, and none it refuses; no two
// controls of a panel overlap (tests click by point); the rigs' members,
// spells, store resource, texts and tables come out as described.
#include "kelvor/screen/LayoutExpectations.h"
#include "StoreRig.h"

#include "game/CSpell.h"
#include "message/CMultiplayerSettings.h"
#include "script/CCompiledScript.h"
#include "script/CScriptAction.h"
#include "script/CScriptCompiler.h"
#include "ui/DkUIControls.h"
#include "ui/controls/Scroller.h"
#include "ui/controls/TextEntry.h"
#include "ui/controls/UIControlButtons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace storefixturestest {

using namespace fixtures;

using namespace layoutexpectations;

// Every control of panels 3 to 14 of "GUISTORE" and the portraits.
const std::vector<Expected>& StoreExpected()
{
    // The table is built on the first call and shared by later ones, so the returned reference
    // stays valid for the whole run. Range includes both ends: Range(0, 5) stands for the six
    // portraits. An id must stand in one row of its panel and no other, because CheckClasses
    // compares plain totals and an id listed twice would be counted twice.
    static const std::vector<Expected> table = {
        {kStorePortraitPanel, Range(0, 5), "portrait", Is<CUIControlButtonStorePortrait>()},
        {kStoreFunctionBar, {kStoreDone}, "done", Is<CUIControlButtonStoreDone>()},
        {kStoreFunctionBar, Range(1, 7), "function", Is<CUIControlButtonStoreFunction>()},
        {kStoreFunctionBar, {kStoreBarPicture}, "picture", IsExactly<CUIControlPictureButton>()},
        {kStoreBuySellPanel, {kStoreBuy}, "buy", Is<CUIControlButtonStoreBuy>()},
        {kStoreBuySellPanel, {kStoreSell}, "sell", Is<CUIControlButtonStoreSell>()},
        {kStoreBuySellPanel, {7}, "store list bar", Is<CUIControlScrollerStoreList>()},
        {kStoreBuySellPanel, Range(8, 11), "store row", IsExactly<CUIControlButtonStoreItem>()},
        {kStoreBuySellPanel, {16}, "party list bar", Is<CUIControlScrollerStoreParty>()},
        {kStoreBuySellPanel, Range(17, 20), "party row", Is<CUIControlButtonStorePartyItem>()},
        {kStoreBuySellPanel, {25}, "weight", Is<CUIControlEncumbranceButton>()},
        {kStoreBuySellPanel, {0x10000001, 0x10000002, 0x10000003, 0x10000004, 0x10000005}, "caption",
         Is<CUIControlCaption>()},
        {kStoreBuySellPanel, Range(0x1000000B, 0x1000000E), "caption", Is<CUIControlCaption>()},
        {kStoreBuySellPanel, Range(0x10000014, 0x10000017), "caption", Is<CUIControlCaption>()},
        {kStoreIdentifyPanel, {4}, "identify", Is<CUIControlButtonStoreIdentify>()},
        {kStoreIdentifyPanel, {5}, "identify bar", Is<CUIControlScrollerStoreIdentify>()},
        {kStoreIdentifyPanel, Range(6, 9), "identify row", Is<CUIControlButtonStorePartyItem>()},
        {kStoreIdentifyPanel, {14}, "identify text", IsExactly<CUIControlTextArea>()},
        {kStoreIdentifyPanel, {15}, "identify text bar", IsExactly<CUIControlScroller>()},
        {kStoreIdentifyPanel, Range(0x0FFFFFFF, 0x10000002), "caption", Is<CUIControlCaption>()},
        {kStoreIdentifyPanel, Range(0x10000009, 0x1000000C), "caption", Is<CUIControlCaption>()},
        {kStoreHealingPanel, {3}, "buy healing", Is<CUIControlButtonStoreBuyHealing>()},
        {kStoreHealingPanel, {4}, "healing bar", Is<CUIControlScrollerStoreHealing>()},
        {kStoreHealingPanel, Range(5, 8), "healing row", Is<CUIControlButtonStoreHealing>()},
        {kStoreHealingPanel, {13}, "healing text", IsExactly<CUIControlTextArea>()},
        {kStoreHealingPanel, {14}, "healing text bar", IsExactly<CUIControlScroller>()},
        {kStoreHealingPanel, Range(0x0FFFFFFF, 0x10000001), "caption", Is<CUIControlCaption>()},
        {kStoreHealingPanel, Range(0x10000008, 0x1000000B), "caption", Is<CUIControlCaption>()},
        {kStoreHealingPanel, {0x1000000E}, "caption", Is<CUIControlCaption>()},
        {kStoreStealPanel, {0}, "steal", Is<CUIControlButtonStoreSteal>()},
        {kStoreStealPanel, {4}, "store list bar", Is<CUIControlScrollerStoreList>()},
        {kStoreStealPanel, Range(5, 8), "store row", IsExactly<CUIControlButtonStoreItem>()},
        {kStoreStealPanel, {13}, "party list bar", Is<CUIControlScrollerStoreParty>()},
        {kStoreStealPanel, Range(14, 17), "party row", Is<CUIControlButtonStorePartyItem>()},
        {kStoreStealPanel, {22}, "weight", Is<CUIControlEncumbranceButton>()},
        {kStoreStealPanel, Range(0x10000000, 0x10000002), "caption", Is<CUIControlCaption>()},
        {kStoreStealPanel, Range(0x10000008, 0x1000000B), "caption", Is<CUIControlCaption>()},
        {kStoreStealPanel, Range(0x10000011, 0x10000014), "caption", Is<CUIControlCaption>()},
        {kStoreRoomsPanel, Range(0, 3), "room toggle", Is<CUIControlButtonStoreRoomSelect>()},
        {kStoreRoomsPanel, Range(4, 7), "room picture", Is<CUIControlButtonStoreRoomPicture>()},
        {kStoreRoomsPanel, {8}, "rent", Is<CUIControlButtonStoreRent>()},
        {kStoreRoomsPanel, {9}, "rooms text", IsExactly<CUIControlTextArea>()},
        {kStoreRoomsPanel, {10}, "rooms text bar", IsExactly<CUIControlScroller>()},
        {kStoreRoomsPanel, Range(0x1000000A, 0x1000000C), "caption", Is<CUIControlCaption>()},
        {kStoreDrinksPanel, Range(0, 4), "drink", Is<CUIControlButtonStoreDrink>()},
        {kStoreDrinksPanel, {5}, "drinks bar", Is<CUIControlScrollerStoreDrinks>()},
        {kStoreDrinksPanel, {13, 15}, "drinks text", IsExactly<CUIControlTextArea>()},
        {kStoreDrinksPanel, {14}, "drinks picture", IsExactly<CUIControlPictureButton>()},
        {kStoreDrinksPanel, {16}, "drinks text bar", IsExactly<CUIControlScroller>()},
        {kStoreDrinksPanel, Range(0x10000005, 0x1000000B), "caption", Is<CUIControlCaption>()},
        {kStoreDonatePanel, {0}, "donation text", IsExactly<CUIControlTextArea>()},
        {kStoreDonatePanel, {1}, "donation text bar", IsExactly<CUIControlScroller>()},
        {kStoreDonatePanel, {2}, "donate", Is<CUIControlButtonStoreDonate>()},
        {kStoreDonatePanel, {3}, "amount", Is<CUIControlTextEntryStoreDonation>()},
        {kStoreDonatePanel, {4, 5}, "step", Is<CUIControlButtonStoreDonationStep>()},
        {kStoreDonatePanel, {8}, "animation", IsExactly<CUIControlAnimatedButton>()},
        {kStoreDonatePanel, {0x10000005, 0x10000006}, "caption", Is<CUIControlCaption>()},
        {kStoreMessage1Panel, {0}, "message button", Is<CUIControlButtonStoreMessage>()},
        {kStoreMessage2Panel, {0, 1}, "message button", Is<CUIControlButtonStoreMessage>()},
        {kStoreMessage1Panel, {3}, "message text", IsExactly<CUIControlTextArea>()},
        {kStoreMessage2Panel, {3}, "message text", IsExactly<CUIControlTextArea>()},
        {kStoreItemInfoPanel, {2}, "item icon", Is<CUIControlButtonInventoryInfoIcon>()},
        {kStoreItemInfoPanel, {3}, "item done", Is<CUIControlButtonStoreInfoDone>()},
        {kStoreItemInfoPanel, {4}, "item text", IsExactly<CUIControlTextArea>()},
        {kStoreItemInfoPanel, {5}, "item text bar", IsExactly<CUIControlScroller>()},
        {kStoreItemInfoPanel, {6}, "item picture", Is<CUIControlButtonInventoryInfoPicture>()},
        {kStoreItemInfoPanel, {0x0FFFFFFF, 0x10000000}, "caption", Is<CUIControlCaption>()},
        {kStoreSpellInfoPanel, {1}, "spell icon", Is<CUIControlButtonWizSpellInfoIcon>()},
        {kStoreSpellInfoPanel, {2}, "spell text", IsExactly<CUIControlTextArea>()},
        {kStoreSpellInfoPanel, {3}, "spell text bar", IsExactly<CUIControlScroller>()},
        {kStoreSpellInfoPanel, {4}, "spell done", Is<CUIControlButtonStoreInfoDone>()},
        {kStoreSpellInfoPanel, {5}, "spell picture", Is<CUIControlButtonWizSpellInfoPicture>()},
        {kStoreSpellInfoPanel, {0x0FFFFFFF}, "caption", Is<CUIControlCaption>()},
    };
    return table;
}

// Every control of panels 3 to 6 of a spell layout and the portraits, with
// the classes of the priest or the mage screen.
template <class LevelDown, class LevelUp, class Slot, class InfoIcon, class InfoDone, class InfoPicture, class Message>
std::vector<Expected> SpellExpected()
{
    // The priest and mage layouts use the same panels and ids, so the rows are written once and
    // the seven template classes fill in what differs. Portraits, captions, text areas and
    // scrollers have the same class in both. The classes are passed by position, so a caller must
    // keep the order of the template parameters.
    return {
        {kSpellPortraitPanel, Range(0, 5), "portrait", Is<CUIControlButtonPortrait>()},
        {kSpellMainPanel, {kSpellLevelDown}, "level down", Is<LevelDown>()},
        {kSpellMainPanel, {kSpellLevelUp}, "level up", Is<LevelUp>()},
        {kSpellMainPanel, Range(kSpellFirstMemorized, kSpellLastKnown), "spell", Is<Slot>()},
        {kSpellMainPanel, Range(0x10000026, 0x10000028), "caption", Is<CUIControlCaption>()},
        {kSpellInfoPanel, {kSpellInfoIcon}, "info icon", Is<InfoIcon>()},
        {kSpellInfoPanel, {kSpellInfoText}, "info text", IsExactly<CUIControlTextArea>()},
        {kSpellInfoPanel, {kSpellInfoScroller}, "info text bar", IsExactly<CUIControlScroller>()},
        {kSpellInfoPanel, {kSpellInfoDone}, "info done", Is<InfoDone>()},
        {kSpellInfoPanel, {kSpellInfoPicture}, "info picture", Is<InfoPicture>()},
        {kSpellInfoPanel, {kSpellInfoName}, "caption", Is<CUIControlCaption>()},
        {kSpellMessage1Panel, {0}, "message button", Is<Message>()},
        {kSpellMessage2Panel, {0, 1}, "message button", Is<Message>()},
        {kSpellMessage1Panel, {kSpellMessageText}, "message text", IsExactly<CUIControlTextArea>()},
        {kSpellMessage2Panel, {kSpellMessageText}, "message text", IsExactly<CUIControlTextArea>()},
    };
}

// Tells whether two rectangles, each given as x, y, width and height, share at least one pixel.
// Both must be in the same coordinate system; the layout test passes panel-relative ones.
bool Overlap(int32_t ax, int32_t ay, int32_t aw, int32_t ah, int32_t bx, int32_t by, int32_t bw, int32_t bh)
{
    // The comparisons are strict, so controls that merely touch do not count as overlapping. With
    // x 0, width 10 against x 10, width 5, the first test 0 < 15 holds but the second, 10 < 10,
    // fails, and the result is false.
    return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

// Checks one loaded layout against its table: each expected control is
// there with its class, and the table covers every control the layout lists
// on panels 3 and up.
template <class PanelOf>
void CheckClasses(const std::vector<Expected>& table, PanelOf panelOf, uint32_t lastPanel,
                  const std::function<std::vector<uint32_t>(uint32_t)>& listed)
{
    // Counts ids, not table rows: a row with Range(8, 11) adds four. The total is compared with
    // the layout's own lists at the end.
    size_t expected = 0;
    // An ASSERT in this loop ends CheckClasses alone, not the test that called it, so the caller
    // still goes on to its next check. A wrong class is an EXPECT, so one run reports every
    // mismatch up to the first missing control.
    for (const Expected& e : table)
        for (uint32_t id : e.ids) {
            ++expected;
            CUILayoutPanel* pPanel = panelOf(e.panel);
            // The panel has to be checked before GetControl is called through the pointer. A
            // missing panel would otherwise crash the test program instead of failing the test.
            ASSERT_NE(pPanel, nullptr) << "panel " << e.panel;
            CUIControl* pControl = pPanel->GetControl(id);
            ASSERT_NE(pControl, nullptr) << "panel " << e.panel << " control " << std::hex << id;
            // The row's text goes into the message, because ids are reused between panels and a
            // number by itself says little about which control is wrong.
            EXPECT_TRUE(e.isOfClass(pControl)) << e.what << ": panel " << e.panel << " control " << std::hex << id;
        }
    // This is the reverse direction. The loop above proved that each expected control is loaded;
    // the totals now show whether the layout lists one that has no row in the table.
    size_t count = 0;
    for (uint32_t panel = 3; panel <= lastPanel; ++panel)
        count += listed(panel).size();
    // The sum starts at panel 3 while the table also holds the portraits, hence the 6. If a layout
    // gained one control without a table row, the left side would be one larger and the test would
    // fail, though without naming the control. New controls therefore need a row in the table.
    EXPECT_EQ(count + 6, expected); // + the six portraits of panel 1
}

// Every id from 0 to 63 of panels 3 and up that the factory builds as a
// control for the layout is in the layout, and every id the layout holds
// below the caption ids is one the factory builds. The one-button pop-ups
// hold only their button 0, as their screens use them: the factory's line
// shared with the two-button pop-up also covers a button 1 there.
void CheckDispatchCovered(const char* layout, uint32_t lastPanel,
                          const std::function<std::vector<uint32_t>(uint32_t)>& listed,
                          const std::vector<std::pair<uint32_t, uint32_t>>& leftOut)
{
    // Compares two sources for each panel: the ids the layout lists and the outcome the control
    // factory's dispatch table gives for the same layout name, panel and id.
    for (uint32_t panel = 3; panel <= lastPanel; ++panel) {
        const std::vector<uint32_t> ids = listed(panel);
        // Probing stops at 63, so captions, whose ids start at 0x0FFFFFFF in the tables, are not
        // looked at here. A layout with an ordinary control numbered 64 or higher would need a
        // larger limit, or that control would go unchecked.
        for (uint32_t id = 0; id < 64; ++id) {
            // The lookup has to yield an entry even for ids that no control uses; such ids are
            // told apart by the entry's outcome, not by a null pointer.
            const UIControlDispatchEntry* pEntry = FindControlDispatchEntry(CResourceName(layout), panel, id);
            ASSERT_NE(pEntry, nullptr) << layout << " " << panel << " " << id;
            // Two outcomes count as not building a control: None and Assertion. Any other outcome
            // means the factory makes something for this id, so a new refusing outcome would have
            // to be added here.
            const bool builds = pEntry->eOutcome != UIControlOutcome::None &&
                                pEntry->eOutcome != UIControlOutcome::Assertion;
            const bool held = std::find(ids.begin(), ids.end(), id) != ids.end();
            // A left-out pair excuses one direction only: the factory may build the id although
            // the layout lacks it. If the layout did hold that id, the second check below would
            // still require the factory to build it.
            const bool skipped = std::find(leftOut.begin(), leftOut.end(), std::make_pair(panel, id)) != leftOut.end();
            // Fails when the factory knows a control that the test layout forgot, which would
            // leave that control's class untested.
            if (builds && !skipped)
                EXPECT_TRUE(held) << layout << ": panel " << panel << " control " << id << " missing";
            // Fails when the layout holds an id the factory refuses, since loading such a layout
            // would not give a usable control.
            if (held)
                EXPECT_TRUE(builds) << layout << ": panel " << panel << " control " << id << " is refused";
        }
    }
}

// Adds nothing to the rig; it gives these tests a suite name of their own.
class StoreFixturesTest : public StoreRigTest {};

// A store list bar without a track and a letter font of the test's own.
class StoreFixturesOptionsTest : public StoreRigTest {
protected:
    // Replaces the rig's default options for this suite. The test also calls it directly to write
    // the layout bytes a second time, so it must return the same values on every call.
    StoreLayoutOptions StoreOptions() override
    {
        StoreLayoutOptions options;
        // With no track the bar consists of its arrows, which the test sees as a loaded height of
        // 40 rows.
        options.storeListTrack = 0;
        // The name must not occur anywhere in the default layout, because the test proves the
        // option's effect by searching the written bytes for it.
        options.letterFont = "ZEROFONT";
        return options;
    }
};
// As with the store suite, this only names the suite; the priest and mage screens come from the
// rig.
class SpellFixturesTest : public SpellRigTest {};

// Checks the store layout from both sides: first the loaded controls against the expected classes,
// then the layout's id lists against what the factory can build.
TEST_F(StoreFixturesTest, StoreLayoutBuildsEveryControlWithTheScreensClass)
{
    // The lambda lets CheckClasses reach panels without knowing the rig, which is how the same
    // helper also serves the two spell managers.
    CheckClasses(StoreExpected(), [this](uint32_t panel) { return Panel(panel); }, kStoreLastPanel,
                 StorePanelControls);
    // The shared panels are there too.
    for (uint32_t panel = 0; panel <= 2; ++panel)
        EXPECT_NE(Panel(panel), nullptr) << panel;
    // Button 1 of the one-button pop-up is the single pair excused here. The two-button pop-up is
    // not in the list, so its buttons 0 and 1 must both be present.
    CheckDispatchCovered("GUISTORE", kStoreLastPanel, StorePanelControls, {{kStoreMessage1Panel, 1}});
}

// Runs the same two checks for both spell layouts. The id lists are shared, while the classes, the
// panel manager and the layout name differ.
TEST_F(SpellFixturesTest, SpellLayoutsBuildEveryControlWithTheirScreensClasses)
{
    {
        // Both blocks call the same helpers with the same panel and control numbers, so the trace
        // is what tells in a failure message which layout was at fault.
        SCOPED_TRACE("GUIPR");
        CheckClasses(SpellExpected<CUIControlButtonPriestSpellLevelDown, CUIControlButtonPriestSpellLevelUp,
                                   CUIControlButtonPriestSpellSlot, CUIControlButtonPriestSpellInfoIcon,
                                   CUIControlButtonPriestSpellInfoDone, CUIControlButtonPriestSpellInfoPicture,
                                   CUIControlButtonPriestSpellMessage>(),
                     [this](uint32_t panel) { return m_priest->m_manager.GetPanel(panel); }, kSpellMessage2Panel,
                     SpellPanelControls);
        CheckDispatchCovered("GUIPR", kSpellMessage2Panel, SpellPanelControls, {{kSpellMessage1Panel, 1}});
    }
    {
        SCOPED_TRACE("GUIMG");
        // The arguments stand in the order of SpellExpected's parameters: level down, level up,
        // slot, info icon, info done, info picture, message. Swapping two would still compile and
        // then fail on the class checks.
        CheckClasses(SpellExpected<CUIControlButtonWizSpellLevelDown, CUIControlButtonWizSpellLevelUp,
                                   CUIControlButtonWizSpellSlot, CUIControlButtonWizSpellInfoIcon,
                                   CUIControlButtonWizSpellInfoDone, CUIControlButtonWizSpellInfoPicture,
                                   CUIControlButtonWizSpellMessage>(),
                     [this](uint32_t panel) { return m_mage->m_manager.GetPanel(panel); }, kSpellMessage2Panel,
                     SpellPanelControls);
        CheckDispatchCovered("GUIMG", kSpellMessage2Panel, SpellPanelControls, {{kSpellMessage1Panel, 1}});
    }
}

// Each control lies inside its panel, no two of a panel overlap, and the
// loaded panels sit where the writers say, so that centres hit.
TEST_F(StoreFixturesTest, NoTwoControlsOfAPanelOverlapAndEachLiesInItsPanel)
{
    // The two writers return different rectangle types, StoreRect and SpellRect. Turning both into
    // {x, y, w, h} vectors lets one loop check them all; index 0 is x, 1 is y, 2 the width and 3
    // the height.
    struct Layout {
        const char* name;
        uint32_t last;
        std::function<std::vector<int32_t>(uint32_t)> panelRect;
        std::function<std::vector<int32_t>(uint32_t, uint32_t)> controlRect;
        std::function<std::vector<uint32_t>(uint32_t)> controls;
    };
    // Two entries cover three layouts, since the priest and mage layouts take their rectangles and
    // id lists from the same functions.
    const Layout layouts[] = {
        {"GUISTORE", kStoreLastPanel,
         [](uint32_t p) { const StoreRect r = StorePanelRect(p); return std::vector<int32_t>{r.x, r.y, r.w, r.h}; },
         [](uint32_t p, uint32_t c) {
             const StoreRect r = StoreControlRect(p, c);
             return std::vector<int32_t>{r.x, r.y, r.w, r.h};
         },
         StorePanelControls},
        {"GUIPR/GUIMG", kSpellMessage2Panel,
         [](uint32_t p) { const SpellRect r = SpellPanelRect(p); return std::vector<int32_t>{r.x, r.y, r.w, r.h}; },
         [](uint32_t p, uint32_t c) {
             const SpellRect r = SpellControlRect(p, c);
             return std::vector<int32_t>{r.x, r.y, r.w, r.h};
         },
         SpellPanelControls},
    };
    // These checks use the writers' numbers, not the loaded controls. The loop starts at panel 0,
    // so the shared panels and the portraits are covered as well.
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        for (uint32_t panel = 0; panel <= layout.last; ++panel) {
            const std::vector<int32_t> p = layout.panelRect(panel);
            // Panel rectangles are in screen coordinates and must fit the 1280 by 800 screen. A
            // panel may end exactly at the edge: x 0 with width 1280 passes.
            EXPECT_TRUE(p[0] >= 0 && p[1] >= 0 && p[0] + p[2] <= 1280 && p[1] + p[3] <= 800) << panel;
            const std::vector<uint32_t> ids = layout.controls(panel);
            // An empty list would let the loops below pass without checking a single control.
            ASSERT_FALSE(ids.empty()) << panel;
            for (size_t i = 0; i < ids.size(); ++i) {
                const std::vector<int32_t> a = layout.controlRect(panel, ids[i]);
                // Control rectangles are relative to their panel, so they are held against its
                // width and height and not against its position. A zero width or height is refused
                // too, as such a control could not be hit by a click.
                EXPECT_TRUE(a[2] > 0 && a[3] > 0 && a[0] >= 0 && a[1] >= 0 && a[0] + a[2] <= p[2] &&
                            a[1] + a[3] <= p[3])
                    << "panel " << panel << " control " << std::hex << ids[i];
                // Starting at i + 1 compares each pair once and keeps a control from being
                // compared with itself, which would count as an overlap. Four controls give six
                // comparisons.
                for (size_t j = i + 1; j < ids.size(); ++j) {
                    const std::vector<int32_t> b = layout.controlRect(panel, ids[j]);
                    EXPECT_FALSE(Overlap(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]))
                        << "panel " << panel << ": " << std::hex << ids[i] << " and " << ids[j];
                }
            }
        }
    }
    // The loaded store row sits at the writer's place.
    auto* pRow = Control<CUIControlPushButton>(kStoreBuySellPanel, kStoreBuyFirstStoreRow + 2);
    ASSERT_NE(pRow, nullptr);
    // The loaded control reports screen coordinates, so this also covers adding the panel's
    // position to the control's. It ties the writer's numbers checked above to the layout the
    // screen really uses.
    const RECT r = pRow->GetScreenRect();
    const StorePoint centre = StoreControlCentre(kStoreBuySellPanel, kStoreBuyFirstStoreRow + 2);
    // Clicks in these tests are aimed at a control's centre, so the centre is what has to agree.
    // Both halves use integer division, which means StoreControlCentre has to round the same way.
    EXPECT_EQ((r.left + r.right) / 2, centre.x);
    EXPECT_EQ((r.top + r.bottom) / 2, centre.y);
}

// The tables as the rule tables read them, with the values of the store's
// examples: the price percentage 120 at reputation 12 and charisma 16 is
// 126; "IntoxCON" 20 and 50; "Reputati" threshold 40; "DONARUMR" 3;
// "RaisDead" by level; "SpelDesc" descriptions and sounds.
TEST_F(StoreFixturesTest, TablesHoldTheValuesOfTheStoresExamples)
{
    CRuleTables& rules = m_game->m_ruleTables;
    // The percentage is changed in place: it goes in as 120 and comes out as 126, which is 105
    // percent of it.
    uint32_t percent = 120;
    rules.ApplyStorePriceModifiers(16, 12, percent);
    EXPECT_EQ(percent, 126u);
    // The three values are filled in by the call. The middle one is needed for the argument list
    // but not checked.
    int32_t increment = 0, second = 0, maximum = 0;
    rules.GetIntoxicationValues(15, increment, second, maximum);
    EXPECT_EQ(increment, 20);
    EXPECT_EQ(maximum, 50);
    // The division is an integer one: 125 / 10 is 12, and less 1 gives the zero-based index 11 for
    // reputation 12.
    EXPECT_EQ(rules.Reputati.GetAtInt(8, 125 / 10 - 1), 40);
    EXPECT_EQ(rules.Reputati.GetAtInt(4, 125 / 10 - 1), 1);
    // The results fit three times the argument with a ceiling of 100: 20 gives 60, while 34 would
    // give 102 and is held at 100. 33 would still be below the ceiling with 99, so 34 is the
    // smallest value that shows it.
    EXPECT_EQ(rules.GetDonationFactor(20), 60);
    EXPECT_EQ(rules.GetDonationFactor(34), 100);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(rules.GetSpellDescription(CResourceName("SPPR102")))),
              "About SPPR102");
    EXPECT_EQ(std::string(static_cast<LPCSTR>(rules.GetSpellSoundEffect(CResourceName("SPPR502")))), "HEAL04");

    // A test's own values replace a table.
    SetTable("DONARUMR", DonaRumrTable(2));
    // 30 times the new value 2 is 60; with the old 3 it would be 90. So the rule tables, reached
    // through the same reference as before, read the replaced table.
    EXPECT_EQ(rules.GetDonationFactor(30), 60);
    SetTable("Reputati", ReputatiTable(0));
    EXPECT_EQ(rules.Reputati.GetAtInt(8, 4), 0);
    SetTable("REPMODST", RepModStTable({{11, 100}}));
    // The earlier call left 126 in the variable, so it has to be set back before the modifiers are
    // applied again.
    percent = 100;
    rules.ApplyStorePriceModifiers(16, 12, percent);
    EXPECT_EQ(percent, 115u);

    // The raise-dead price of a level-3 fighter: row 2.
    Member fighter;
    // Rows count from 0 and levels from 1, so level 3 is read from row 2.
    fighter.level = 3;
    // AddMember returns -1 when the member could not be added; going on would make PartyMember(0)
    // meaningless.
    ASSERT_NE(AddMember(fighter), -1);
    CGameSprite* pFighter = PartyMember(0);
    ASSERT_NE(pFighter, nullptr);
    EXPECT_EQ(rules.GetRaiseDeadCost(pFighter->m_typeAI, pFighter->GetDerivedStats()), 300);
}

// Members carry the fields the store reads; the store resource holds what
// the writer was given; texts are in the talk table.
TEST_F(StoreFixturesTest, MembersStoreAndTextsAreInPlace)
{
    Member thief;
    thief.classId = 4;
    thief.pickPockets = 90;
    thief.intoxication = 40;
    thief.abilities[5] = 12; // constitution
    thief.abilities[6] = 16; // charisma
    thief.hitPoints = 3;
    thief.maxHitPoints = 12;
    ASSERT_NE(AddMember(thief), -1);
    Member dead;
    // This bit must come out as STATE_DEAD in the derived stats, which is checked below. Hit
    // points of 0 are set along with it.
    dead.stateFlags = 0x800;
    dead.hitPoints = 0;
    ASSERT_NE(AddMember(dead), -1);
    // The argument is the place in the party, so this moves the dead member, added second, and
    // leaves the thief in the main area.
    PlaceInOtherArea(1);

    CGameSprite* pThief = PartyMember(0);
    ASSERT_NE(pThief, nullptr);
    const CComputedStats& stats = pThief->GetDerivedStats();
    EXPECT_EQ(pThief->m_typeAI.GetClass(), 4);
    // The derived skill may end up above the 90 that was given, so this is a lower bound, while
    // the other fields must match exactly.
    EXPECT_GE(stats.m_pickPockets, 90);
    EXPECT_EQ(stats.m_intoxication, 40);
    EXPECT_EQ(stats.m_constitution, 12);
    EXPECT_EQ(stats.m_charisma, 16);
    EXPECT_EQ(pThief->GetArea(), m_area);
    CGameSprite* pDead = PartyMember(1);
    ASSERT_NE(pDead, nullptr);
    EXPECT_NE(pDead->GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD, 0u);
    EXPECT_EQ(pDead->GetArea(), OtherArea());
    // A third member whose slot cannot be read.
    ASSERT_NE(AddMember(), -1);
    // The member was added successfully, yet its slot now yields null. This is how a test gets a
    // party place that is filled but has no readable creature. The owner must stay readable, as
    // the next check shows.
    MakeUnreadable(2);
    EXPECT_EQ(PartyMember(2), nullptr);
    ASSERT_NE(Creature(m_ownerId), nullptr);
    EXPECT_EQ(Creature(m_ownerId)->GetArea(), m_area);

    // Backpack items.
    ItemDesc helmet;
    helmet.name = "HELM01";
    helmet.type = 7;
    CItem* pHelmet = PutBackpack(0, 3, helmet);
    ASSERT_NE(pHelmet, nullptr);
    // The slot must hold the very object that PutBackpack returned, not an equal copy, so tests
    // can keep the pointer and compare it later.
    EXPECT_EQ(BackpackItem(0, 3), pHelmet);

    // The store resource.
    ItemDesc bolts;
    bolts.name = "BOLT01";
    bolts.maxStack = 40;
    bolts.usage = {20, 0, 0};
    // These lines only fill in the writer's description. A CStore sees them once WriteStore has
    // put the file in place, so all changes must come before that call.
    StoreFile().storeType = 3;
    StoreFile().flags = 0x34;
    StoreFile().identifyPrice = 30;
    StoreFile().sales.push_back(StockItem(helmet, 2));
    auto conditional = StockItem(bolts);
    // The condition is a text reference, not the text itself. The text behind it is compiled and
    // evaluated further down.
    conditional.condition = kConditionHolds;
    StoreFile().sales.push_back(conditional);
    StoreFile().drinks = {{kDrinkNameRef, 5, 0}, {kDrinkNameRef + 1, 9, 100}};
    StoreFile().spells = {{"SPPR102", 40}, {"SPPR502", 500}};
    StoreFile().roomFlags = 0x5;
    // The array counts from 0, while GetRoomPrice(3) below gives this same price.
    StoreFile().roomPrices[2] = 45;
    StoreFile().drinkDialog = "RUMTAV";
    WriteRumourDialog("RUMTAV", {kRumourRef, kRumourRef + 1});
    WriteStore();
    CStore store{CResourceName(kStoreName)};
    EXPECT_EQ(store.GetStoreFlags(), 0x34u);
    EXPECT_EQ(store.GetStoreName(), kStoreNameRef);
    // No test line sets the markup; 120 is the writer's default, the same percentage the price
    // example starts from.
    EXPECT_EQ(store.GetSellMarkup(), 120u);
    EXPECT_EQ(store.GetIdentifyPrice(), 30u);
    // Entries are counted, not pieces: the helmet has a stock of 2 but is one entry, and the bolts
    // are the second.
    ASSERT_EQ(store.GetSaleCount(), 2);
    EXPECT_EQ(store.GetSaleEntry(1)->GetCondition(), kConditionHolds);
    EXPECT_EQ(store.GetSaleEntry(1)->GetUsageCount(0), 20);
    EXPECT_EQ(store.GetDrinkCount(), 2u);
    EXPECT_EQ(store.GetSpellCount(), 2u);
    EXPECT_EQ(store.GetRoomPrice(3), 45u);
    EXPECT_TRUE(store.GetDrinkDialog() == CResourceName("RUMTAV"));
    // The type is the 32 bits at offset 8.
    const std::string bytes = StoreFile().Bytes();
    EXPECT_EQ(platform::ReadLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + 8), 3u);
    CItem item;
    // Starting at 0 makes the later check meaningful: an entry without a condition reports
    // 0xFFFFFFFF, so the call must have written the value.
    DWORD condition = 0;
    ASSERT_TRUE(store.GetItem(0, item, &condition));
    EXPECT_TRUE(item.m_resRef == CResourceName("HELM01"));
    EXPECT_EQ(condition, 0xFFFFFFFFu);

    // The condition texts compile as trigger lines: one holds, one fails.
    {
        CScriptCompiler compiler;
        // Testing one text that holds and one that fails shows that the result comes from
        // evaluating the trigger; a condition that was true by default would fail the second
        // round.
        for (const auto& [ref, holds] : {std::pair<uint32_t, bool>{kConditionHolds, true}, {kConditionFails, false}}) {
            CScriptCondition* pCondition = compiler.CompileConditionText(CGameScreen::FetchString(ref));
            ASSERT_NE(pCondition, nullptr) << ref;
            EXPECT_EQ(pCondition->m_triggers.GetCount(), 1) << ref;
            CScriptTriggerList pending;
            // Evaluate returns a BOOL, and the comparison with FALSE turns any nonzero result into
            // true before it is compared with holds.
            EXPECT_EQ(pCondition->Evaluate(pending, pThief) != FALSE, holds) << ref;
        }
    }

    // Texts, with the caught line's sound.
    for (uint32_t ref : {50081u, 68468u, kStoreNameRef, kDrinkNameRef + 2, kRumourRef + 1, 37071u})
        EXPECT_EQ(std::string(static_cast<LPCSTR>(CGameScreen::FetchString(ref))), Text(ref)) << ref;
    // The priced row's text takes its two tokens.
    m_app->m_cTlkTable.m_tokens.SetAt("ITEMNAME", "Helmet");
    m_app->m_cTlkTable.m_tokens.SetAt("ITEMCOST", "315");
    // The tokens are put in when the text is fetched, so both have to be set before this call.
    EXPECT_EQ(std::string(static_cast<LPCSTR>(CGameScreen::FetchString(45374))), "T45374 Helmet for 315");
    EXPECT_EQ(Text(kStoreNameRef), "Harbour Shop");
    EXPECT_EQ(m_game->GetStrrefByName(CString(COMPANION_SCRIPT_NAMES[0]), 50), 37071u);
    AddTexts({{9001, "A test's own text"}});
    EXPECT_EQ(std::string(static_cast<LPCSTR>(CGameScreen::FetchString(9001))), "A test's own text");
    // Adding a text must not drop the ones already there, so an older reference is fetched once
    // more.
    EXPECT_EQ(std::string(static_cast<LPCSTR>(CGameScreen::FetchString(45303))), Text(45303));
}

TEST_F(StoreFixturesOptionsTest, TheOptionsShapeTheLayout)
{
    auto* pBar = Control<CUIControlScrollerStoreList>(kStoreBuySellPanel, kStoreBuyListScroller);
    ASSERT_NE(pBar, nullptr);
    // The rectangle function knows nothing of the options and still gives 320. The loaded bar
    // below is 40 high, so the option shows in the written layout but not in this function.
    EXPECT_EQ(StoreControlRect(kStoreBuySellPanel, kStoreBuyListScroller).h, 320); // the writer's default
    // m_nLastRow is the index of the last pixel row, counted from 0; adding 1 gives the height.
    EXPECT_EQ(pBar->m_nLastRow + 1, 40); // the two arrows alone
    EXPECT_NE(Control<CUIControlTextArea>(kStoreDrinksPanel, kStoreDrinksLetterText), nullptr);
    // The layout is written twice, with the options and without. The font name has to be in the
    // first result and absent from the second, which shows that it comes from the option.
    const std::string bytes = StoreLayoutBytes(StoreOptions());
    EXPECT_NE(bytes.find("ZEROFONT"), std::string::npos);
    EXPECT_EQ(StoreLayoutBytes().find("ZEROFONT"), std::string::npos);
}

// A store written back into the temporary folder is the one read next.
TEST_F(StoreFixturesTest, AStoreWrittenIntoTheTemporaryFolderIsTheOneReadNext)
{
    ItemDesc gem;
    gem.name = "GEM01";
    // Three pieces in stock with a base value of 50. Both numbers are read back at the end, the
    // first reduced by the piece taken.
    StoreFile().sales.push_back(StockItem(gem, 3, 50));
    WriteStore();
    {
        // The block ends this store's life before the same name is opened again, so the second
        // store cannot simply share the first one's state.
        CStore store{CResourceName(kStoreName)};
        // Takes one piece of the first entry, leaving 2 of 3. The difference is what tells the
        // written-back store from the original file.
        ASSERT_TRUE(store.TakeItem(0));
        store.Marshal(m_game->m_temporaryFolder);
    }
    EXPECT_TRUE(std::filesystem::exists(m_dir / "temp/STORE01.STO"));
    CStore again{CResourceName(kStoreName)};
    ASSERT_EQ(again.GetSaleCount(), 1);
    // A stock of 3 here would mean that the original file was read instead of the one in the
    // temporary folder.
    EXPECT_EQ(again.GetSaleEntry(0)->GetStock(), 2u);
    // The item's base value is the one given.
    CItem item;
    ASSERT_TRUE(again.GetItem(0, item));
    EXPECT_EQ(item.GetBaseValue(), 50u);
}

// The store opens through the rig and is the current screen.
TEST_F(StoreFixturesTest, StoreOpensAsTheCurrentScreenAndTakesInput)
{
    ASSERT_NE(AddMember(), -1);
    // Gold, member and stock are set before the store opens. The amount is read again afterwards
    // to show that opening costs nothing.
    SetGold(700);
    StoreFile().sales.push_back(StockItem(ItemDesc{}));
    OpenStore();
    EXPECT_EQ(m_app->m_pCurrentScreen.load(), m_store);
    EXPECT_EQ(m_world->m_storeOpen, 1);
    EXPECT_EQ(Gold(), 700);
    // The screen gets two ticks before any input is sent to it.
    Tick(2);
    MoveTo(kStoreBuySellPanel, kStoreBuyFirstStoreRow);
    Click(kStoreBuySellPanel, kStoreBuyFirstStoreRow);
    // Selecting a row must not close the store or switch to another screen.
    EXPECT_EQ(m_app->m_pCurrentScreen.load(), m_store);
    AttachDisplay(*m_store);
    // Nothing is compared after drawing; the test passes if a whole frame can be drawn on the
    // attached display.
    RenderFrame();
}

// The world screen's way in makes the store current too.
TEST_F(StoreFixturesTest, StartStoreThroughTheWorldScreen)
{
    ASSERT_NE(AddMember(), -1);
    // Must lead to the same two results as opening through the rig: the store is the current
    // screen and the world screen marks it as open.
    EXPECT_EQ(StartStore(0), 1);
    EXPECT_EQ(m_app->m_pCurrentScreen.load(), m_store);
    EXPECT_EQ(m_world->m_storeOpen, 1);
}

// The session the take-over is tested in: the guest holds the store shown,
// and leaves.
TEST_F(StoreFixturesTest, ASessionWithAGuestWhoHoldsTheStore)
{
    ASSERT_NE(AddMember(), -1);
    // The store is opened in single play first and the session begins around it, so the host is
    // already showing the store when the guest becomes its owner.
    OpenStore();
    BeHostWithGuest();
    EXPECT_TRUE(m_app->m_network.IsSessionActive());
    EXPECT_TRUE(m_app->m_network.IsHost());
    SetHolder(false);
    CMultiplayerSettings& settings = m_game->m_multiplayerSettings;
    // The owner is written straight into the settings, with no message from the guest, so the
    // state before the guest leaves is exactly known.
    settings.storeOwner = kGuestPlayer;
    settings.storeOwnerActive = 1;
    settings.RemovePlayer(kGuestPlayer);
    // When the player who owns the store is removed, ownership goes to the host and does not stay
    // with a player who has left.
    EXPECT_EQ(settings.storeOwner, kHostPlayer);
}

// Spells: files with icons and large pictures; members with known and
// memorised spells, their ready flags and the levels' slot counts.
TEST_F(SpellFixturesTest, MembersCarryTheirSpellsAndSlotCounts)
{
    SpellDesc sleep;
    sleep.name = "SPWI110";
    sleep.nameRef = kMemberNameRef + 5;
    WriteSpell(sleep);
    // The picture name is SPL followed by the spell name without its first two letters, cut to
    // eight characters. SPWI110 becomes SPLWI110, which just fits; SPPR207X would become SPLPR207X
    // with nine, so its last letter falls away.
    EXPECT_EQ(SpellPictureName("SPWI110"), "SPLWI110");
    EXPECT_EQ(SpellPictureName("SPPR207X"), "SPLPR207");
    CSpell spell;
    spell.SetResRef(CResourceName("SPWI110"), FALSE);
    // The spell's data must be loaded before the icon is asked for, and Release below gives back
    // what Demand took.
    ASSERT_TRUE(spell.Demand());
    CResourceName icon;
    EXPECT_TRUE(spell.GetIcon(icon));
    EXPECT_TRUE(icon == CResourceName("SPWI110"));
    spell.Release();

    Member mage;
    mage.classId = 1;
    // The second value is the spell level counted from 0, so two spells are known on level 0 and
    // one on level 1.
    mage.knownMageSpells = {{"SPWI110", 0}, {"SPWI111", 0}, {"SPWI201", 1}};
    mage.mageLevels[0] = SpellLevel{2, {{"SPWI110", true}}};
    // A level record with no slots is not the same as no record: this level gets an object, while
    // level 2, which is not described, stays null. Both report 0 slots.
    mage.mageLevels[1] = SpellLevel{0, {}};
    Member cleric;
    cleric.classId = 3;
    cleric.knownPriestSpells = {{"SPPR102", 0}};
    cleric.priestLevels[0] = SpellLevel{3, {{"SPPR102", false}, {"SPPR102", true}}};
    ASSERT_NE(AddMember(mage), -1);
    ASSERT_NE(AddMember(cleric), -1);

    CGameSprite* pMage = PartyMember(0);
    ASSERT_NE(pMage, nullptr);
    ASSERT_NE(pMage->GetKnownMageSpell(0, 1), nullptr);
    EXPECT_TRUE(pMage->GetKnownMageSpell(0, 1)->m_resRef == CResourceName("SPWI111"));
    // The third known spell belongs to level 1, so position 2 on level 0 must be empty.
    EXPECT_EQ(pMage->GetKnownMageSpell(0, 2), nullptr);
    ASSERT_NE(pMage->GetMemorizedMageSpell(0, 0), nullptr);
    // Bit 0 of the flags marks a memorised spell as ready, matching the true given in the
    // description.
    EXPECT_EQ(pMage->GetMemorizedMageSpell(0, 0)->m_flags & 1u, 1u);
    EXPECT_EQ(m_mage->GetParams().GetSlotCount(*pMage, 0), 2);
    EXPECT_EQ(m_mage->GetParams().GetSlotCount(*pMage, 1), 0);
    EXPECT_EQ(m_mage->GetParams().GetSlotCount(*pMage, 2), 0);
    EXPECT_EQ(pMage->m_memorizationMage[2], nullptr);
    EXPECT_NE(pMage->m_memorizationMage[1], nullptr);

    CGameSprite* pCleric = PartyMember(1);
    ASSERT_NE(pCleric, nullptr);
    ASSERT_NE(pCleric->GetMemorizedPriestSpell(0, 1), nullptr);
    // The same spell is memorised twice, once used up and once ready, so the two copies must keep
    // separate flags and their order.
    EXPECT_EQ(pCleric->GetMemorizedPriestSpell(0, 0)->m_flags & 1u, 0u);
    EXPECT_EQ(pCleric->GetMemorizedPriestSpell(0, 1)->m_flags & 1u, 1u);
    // The count may come out above the three given, so only the lower bound is checked.
    EXPECT_GE(m_priest->GetParams().GetSlotCount(*pCleric, 0), 3);
    EXPECT_TRUE(pCleric->GetKnownPriestSpell(0, 0)->m_resRef == CResourceName("SPPR102"));
}

// Both spell screens are made with their layouts; the one shown is current
// and takes input and draws on the rig's display.
TEST_F(SpellFixturesTest, ScreensAreCurrentAndDrawOnTheRigsDisplay)
{
    Member mage;
    mage.classId = 1;
    ASSERT_NE(AddMember(mage), -1);
    // Show sets m_spell to the screen it displays. The mage comes last, so that is the screen the
    // drawing steps after the loop use.
    for (bool priest : {true, false}) {
        SCOPED_TRACE(priest ? "priest" : "mage");
        Show(priest);
        EXPECT_EQ(m_app->m_pCurrentScreen.load(), m_spell);
        EXPECT_TRUE(m_spell->m_manager.m_bLoaded);
        Open(0);
        Tick(2);
        MoveTo(kSpellMainPanel, kSpellFirstKnown);
        Click(kSpellFirstKnown);
        RightClick(kSpellFirstKnown);
        EXPECT_NE(Slot(kSpellFirstKnown), nullptr);
    }
    AttachDisplay(*m_spell);
    ClearBack(0x0000FF);
    // The pixel is read back before the frame is drawn, as the screen would paint over it. Rgb
    // puts the colour into the form Pixel returns for this display.
    EXPECT_EQ(Pixel(5, 5), Rgb(0x0000FF));
    RenderFrame();
    AttachDisplay(*m_spell, false);
    ClearBack(0xFF0000);
    // This is the last pixel of a 1280 by 800 surface, so the clear must reach the far corner.
    EXPECT_EQ(Pixel(1279, 799), Rgb(0xFF0000));
    RenderFrame();
    AttachDisplay(*m_spell, true, 32);
    ClearBack(0x123456);
    // At 32 bits the pixel holds the colour unchanged, so it is compared without Rgb. The colour
    // has three different parts, so mixed-up channels would show.
    EXPECT_EQ(Pixel(640, 400), 0x123456u);
    RenderFrame();
    // A sound that was not played counts as 0 and is not an error.
    EXPECT_EQ(SoundCount("NOSUCH"), 0);
}

} // namespace storefixturestest
