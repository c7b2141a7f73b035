// The game's own controls: the shaped button's hit test and marker, the menu
// and command buttons of the shared panels, the portraits and hit-point
// bars, the console edit and travel panel, the encumbrance colours and the
// dialogue text area.
#include "ui/controls/UIControlButtons.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "object/CGameAIBase.h"
#include "charscreens/VtxScreenInventory.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUIControls.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "util/ByteOrder.h"

#include "kelvor/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Index 0 fills the pixels left undrawn, so the ink may be any other palette index. The hit tests
// below rely on 0 counting as transparent.
constexpr uint8_t kInk = 5;

// A 10 x 10 frame whose left half is transparent, and a 6 x 4 frame whose
// last column alone is drawn.
std::string ShapeBytes()
{
    // Pixels are laid out row by row, so a pixel's index is y * width + x. Each frame gets a cycle
    // of its own, which lets the cycle number in a button record choose the frame: cycle 0 is the
    // 10 x 10 frame, cycle 1 the 6 x 4 one.
    fixtures::CellAnimWriter a;
    std::vector<uint32_t> palette(256, 0);
    palette[kInk] = 0xC08040;
    a.SetPalette(palette);
    std::vector<uint8_t> half(100, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 5; x < 10; ++x)
            half[size_t(y * 10 + x)] = kInk;
    // 24 is 6 x 4. The loop inks the indices 5, 11, 17 and 23, the last pixel of each of the four
    // rows.
    std::vector<uint8_t> column(24, 0);
    for (int y = 0; y < 4; ++y)
        column[size_t(y * 6 + 5)] = kInk;
    const int f0 = a.AddFrame(10, 10, 0, 0, half, true);
    const int f1 = a.AddFrame(6, 4, 0, 0, column, true);
    a.AddCycle({uint16_t(f0)});
    a.AddCycle({uint16_t(f1)});
    return a.Bytes();
}

// A 32-byte push-button record of the cell "SHAPE", cycle nCycle.
std::string ButtonRecord(uint32_t id, int w, int h, uint16_t nCycle = 0)
{
    // The record starts as all zeros, and what isn't written below stays that way: the position at
    // offsets 4 and 6 is (0, 0), and the cell name needs no terminator of its own because the
    // bytes after its five letters are already zero.
    std::string r(CUIControlPushButton::kRecordSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(r.data());
    platform::WriteLE32(p, id);
    platform::WriteLE16(p + 8, uint16_t(w));
    platform::WriteLE16(p + 10, uint16_t(h));
    std::memcpy(p + 0x0E, "SHAPE", 5);
    platform::WriteLE16(p + 0x16, nCycle);
    return r;
}

// Gives each test an application with a game, a world screen and an inventory screen, the world
// screen being current. No layout file is loaded: a test builds the panels it needs with AddPanel
// and fills them from hand-made records with Add. The panel and control ids therefore matter,
// because they decide which control class a record turns into.
class GameControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper only leaves that helper. The wrapper makes SetUp stop as
        // well, so the lines below don't go on with an application that failed to start.
        ASSERT_NO_FATAL_FAILURE(uitest::StartApp(m_dir, m_app));
        ASSERT_NO_FATAL_FAILURE(
            uitest::LoadLooseResources(m_dir, *m_app, {{"SHAPE", 1000, "shape.bam", ShapeBytes()}}));
        m_app->m_pVtxGame = new CVtxGame;
        m_app->m_pScreenWorld = new CZvVtxScreenWorld;
        m_app->m_pScreenInventory = new CVtxScreenInventory;
        m_app->m_pCurrentScreen.store(m_app->m_pScreenWorld);
    }
    void TearDown() override
    {
        // The current screen is unset before the application goes, so no screen is still current
        // while it is being destroyed.
        m_app->m_pCurrentScreen.store(nullptr);
        m_app.reset();
    }
    // A panel of the screen's manager, with the layout's name.
    CUILayoutPanel& AddPanel(CGameScreen& screen, uint32_t id, const char* szLayout = "GUIWORLD")
    {
        // Stands in for loading a layout: the manager is marked as loaded and given the layout's
        // name by hand. The name has to fit the screen, which is why the inventory test passes
        // "GUIINV" instead of the default.
        screen.m_manager.m_bLoaded = TRUE;
        screen.m_manager.m_cResName = CResourceName(szLayout);
        // The panel sits at (0, 0), so panel coordinates and screen coordinates are the same
        // numbers in these tests.
        const std::string record = fixtures::LayoutPanel(id, 0, 0, 400, 200).Bytes(0, 0);
        auto* panel = new CUILayoutPanel(&screen.m_manager, reinterpret_cast<const uint8_t*>(record.data()));
        screen.m_manager.AddPanel(panel);
        return *panel;
    }
    // T doesn't choose the class that is built. CreateControl decides that from the panel and the
    // record, and T only states what the caller expects, possibly a base class. If the control is
    // of another class the result is null, though the control has already been appended to the
    // panel; hence the null checks in the callers.
    template <class T> T* Add(CUILayoutPanel& panel, const std::string& record)
    {
        CUIControl* control = panel.CreateControl(reinterpret_cast<const uint8_t*>(record.data()),
                                                  static_cast<uint32_t>(record.size()));
        panel.AppendControl(control);
        return dynamic_cast<T*>(control);
    }
    CVtxGame& Game() { return *m_app->m_pVtxGame; }
    CZvVtxScreenWorld& World() { return *m_app->m_pScreenWorld; }

    // Entering the folder makes it the current directory, which the console test needs for its
    // relative ".\Vesharn.ini". It is declared before m_app, so the folder is destroyed after the
    // application.
    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
};

TEST_F(GameControls, ShapedHitTestFollowsTheDrawnPixelsAtEveryDepth)
{
    for (uint16_t depth : {16, 24, 32}) {
        SCOPED_TRACE(depth);
        // The depth is set before the panel and its buttons are created, and the screen is new on
        // each pass, so nothing built for one depth is reused at the next.
        m_app->m_display.SetBitDepth(depth, FALSE);
        CGameScreen screen;
        CUILayoutPanel& panel = AddPanel(screen, 3);
        // Control and frame are both 10 x 10, so a point maps straight to a pixel: column 2 lies
        // in the blank half (0 to 4), column 7 in the inked half (5 to 9).
        auto* big = Add<CUIControlShapedButton>(panel, ButtonRecord(6, 10, 10));
        ASSERT_NE(big, nullptr);
        EXPECT_FALSE(big->HitTest(POINT{2, 5}));   // transparent half
        EXPECT_TRUE(big->HitTest(POINT{7, 5}));
        // A frame smaller than the control: right of it and below it the
        // last column and row count.
        auto* small = Add<CUIControlShapedButton>(panel, ButtonRecord(7, 20, 20, 1));
        ASSERT_NE(small, nullptr);
        // The frame is 6 x 4 in a 20 x 20 control. (15, 2) is held to column 5 and (15, 18) to
        // column 5, row 3, both inked. (2, 18) is held only in y, giving column 2 of row 3, which
        // is blank.
        EXPECT_TRUE(small->HitTest(POINT{15, 2}));
        EXPECT_TRUE(small->HitTest(POINT{15, 18}));
        EXPECT_FALSE(small->HitTest(POINT{2, 18}));
    }
    // The shared scratch buffer grew to the largest frame tested.
    EXPECT_GE(Game().m_actionButtons.m_scratchPixels.size(), 10u * 10u * 4u);
}

TEST_F(GameControls, SetMarkerRedrawsThePanelOnlyOnAChange)
{
    CGameScreen screen;
    CUILayoutPanel& panel = AddPanel(screen, 3);
    auto* button = Add<CUIControlShapedButton>(panel, ButtonRecord(6, 10, 10));
    ASSERT_NE(button, nullptr);
    // Clears any redraw already requested while the panel was being built, so the counter shows
    // only what SetMarker does. A new button's marker is 0, which makes SetMarker(0) the case
    // without a change.
    panel.m_nRedrawCountdown.store(0);
    button->SetMarker(0);
    EXPECT_EQ(panel.m_nRedrawCountdown.load(), 0);
    button->SetMarker(3);
    EXPECT_GT(panel.m_nRedrawCountdown.load(), 0);
    EXPECT_EQ(button->GetMarker(), 3);
}

TEST_F(GameControls, MenuButtonsToggleBetweenTheirScreenAndTheWorld)
{
    CUILayoutPanel& worldPanel0 = AddPanel(World(), 0);
    auto* worldButton = Add<CUIControlMenuButton>(worldPanel0, ButtonRecord(2, 10, 10));
    ASSERT_NE(worldButton, nullptr);
    // Enabling the main panels refreshes the button that stands for the screen already shown: it
    // takes frame 2, becomes inactive and loses its tooltip (-1).
    World().EnableMainPanels(TRUE);
    EXPECT_EQ(worldButton->m_nNormalFrame, 2);
    EXPECT_EQ(worldButton->m_bActive, 0);
    EXPECT_EQ(worldButton->m_nTooltipRef, -1);

    CVtxScreenInventory& inventory = *m_app->m_pScreenInventory;
    CUILayoutPanel& invPanel2 = AddPanel(inventory, 2, "GUIINV");
    auto* invButton = Add<CUIControlMenuButton>(invPanel2, ButtonRecord(1, 10, 10));
    ASSERT_NE(invButton, nullptr);
    // The target is settled when the control is created. A click then compares it with the current
    // screen, so the same button both opens the inventory and leaves it.
    EXPECT_EQ(invButton->m_pTarget, &inventory);
    // On the world screen it opens the inventory with the selected member;
    // on the inventory it returns to the world screen.
    World().SetSelectedMember(0);
    invButton->OnLButtonClick(0, 0);
    EXPECT_EQ(m_app->GetCurrentScreen(), &inventory);
    invButton->OnLButtonClick(0, 0);
    EXPECT_EQ(m_app->GetCurrentScreen(), &World());
}

TEST_F(GameControls, FollowTogglesWithTheSameLeader)
{
    CUILayoutPanel& panel = AddPanel(World(), 2);
    auto* follow = Add<CUIControlButtonFollow>(panel, ButtonRecord(0, 10, 10));
    ASSERT_NE(follow, nullptr);
    // The member list holds ids in its pointer-sized entries, not addresses. 77 is a made-up id
    // with no object behind it.
    Game().GetSelectionGroup()->m_memberList.AddTail(reinterpret_cast<void*>(intptr_t{77}));
    follow->OnLButtonClick(0, 0);
    EXPECT_EQ(World().m_followId, 77);
    EXPECT_EQ(follow->m_nTooltipRef, 41648);
    EXPECT_EQ(follow->m_nNormalFrame, 2);
    // The leader is still 77, the id already being followed, so this click cancels: the id goes
    // back to -1 and the frame and tooltip return to their idle values.
    follow->OnLButtonClick(0, 0);
    EXPECT_EQ(World().m_followId, -1);
    EXPECT_EQ(follow->m_nTooltipRef, 41647);
    EXPECT_EQ(follow->m_nNormalFrame, 0);
    // The made-up id is removed before teardown, because no object is registered under it.
    Game().GetSelectionGroup()->m_memberList.RemoveAll();
}

TEST_F(GameControls, PartyScriptsTwoClicksRestoreFlagAndVariable)
{
    CUILayoutPanel& panel = AddPanel(World(), 2);
    auto* partyAI = Add<CUIControlButtonPartyAI>(panel, ButtonRecord(4, 10, 10));
    ASSERT_NE(partyAI, nullptr);

    // Without the global script object nothing is written and the refresh
    // leaves the flag as the click set it.
    partyAI->OnLButtonClick(0, 0);
    EXPECT_EQ(Game().m_partyScriptsSwitch, 1);
    partyAI->OnLButtonClick(0, 0);
    EXPECT_EQ(Game().m_partyScriptsSwitch, 0);

    auto* script = new CGameAIBase;
    int32_t id = -1;
    // Add returns 0 on success and hands the new id back through its first argument. The game
    // finds the global script by that id, so the object must be registered before m_globalScriptId
    // is set.
    ASSERT_EQ(Game().m_objectRegistry.Add(&id, script, INFINITE), 0);
    Game().m_globalScriptId = id;
    CGameVariable variable;
    variable.SetName("PartyScriptsActive");
    variable.m_intValue = 0;
    Game().GetVariables()->AddVariable(variable);
    // This is the entry in the game's own table, not the local variable above. The clicks write to
    // the table, so only this pointer shows their effect.
    CGameVariable* stored = Game().GetVariables()->FindVariable("PartyScriptsActive");
    ASSERT_NE(stored, nullptr);

    // With the script object present, flag and variable move together: 0 to 1 on the first click,
    // back to 0 on the second, with the tooltip following from 41631 to 41646.
    partyAI->OnLButtonClick(0, 0);
    EXPECT_EQ(Game().m_partyScriptsSwitch, 1);
    EXPECT_EQ(stored->m_intValue, 1);
    EXPECT_EQ(partyAI->m_nTooltipRef, 41631);
    partyAI->OnLButtonClick(0, 0);
    EXPECT_EQ(Game().m_partyScriptsSwitch, 0);
    EXPECT_EQ(stored->m_intValue, 0);
    EXPECT_EQ(partyAI->m_nTooltipRef, 41646);
}

TEST_F(GameControls, LogSizeOpensAndClosesTheDialoguePanel)
{
    CUILayoutPanel& panel = AddPanel(World(), 2);
    // This button is appended before the controls 0 to 9, so it is first in the panel although its
    // id is 10. The GetControl calls below look controls up by id, not by position.
    auto* logSize = Add<CUIControlButtonLogSize>(panel, ButtonRecord(10, 10, 10));
    ASSERT_NE(logSize, nullptr);
    // The rest of the shared panels, which closing the panel refreshes.
    for (uint32_t id = 0; id < 10; ++id)
        Add<CUIControl>(panel, ButtonRecord(id, 10, 10));
    Add<CUIControl>(AddPanel(World(), 0), ButtonRecord(2, 10, 10));
    CUILayoutPanel& portraits = AddPanel(World(), 1);
    for (uint32_t id = 0; id < 12; ++id)
        Add<CUIControl>(portraits, ButtonRecord(id, 10, 10));
    CUILayoutPanel& dialog = AddPanel(World(), 7);
    // The dialogue panel has to start disabled for the first click to count as opening it.
    dialog.SetEnabled(FALSE);
    Game().m_clock.m_running = 1;
    Game().m_clock.m_gameTime = 100;

    logSize->OnLButtonClick(0, 0);
    // The open panel takes 119 rows from the view: the bottom edge is 608 here and 727 once the
    // panel is closed again.
    const RECT opened{0, 0, 1280, 608};
    EXPECT_TRUE(EqualRect(&World().m_wantedViewRect, &opened));
    EXPECT_EQ(World().m_viewRectTicks, 2);
    EXPECT_EQ(logSize->m_nTooltipRef, 41661);
    // Opening the panel pauses the game and also sets the clock back by one, from 100 to 99.
    EXPECT_EQ(Game().m_clock.m_running, 0);
    EXPECT_EQ(Game().m_clock.m_gameTime, 99u);
    EXPECT_EQ(World().m_dialogPanelMode, 1);
    EXPECT_EQ(World().m_popupPanelId, CZvVtxScreenWorld::PanelDialog);
    // The main panels are disabled, but the button's own panel still takes
    // the click that makes the log small again, and only on that button.
    EXPECT_FALSE(World().m_manager.GetPanel(0)->m_bEnabled);
    EXPECT_FALSE(portraits.m_bEnabled);
    EXPECT_TRUE(panel.m_bEnabled);
    EXPECT_TRUE(logSize->m_bActive);
    for (uint32_t id = 0; id < 10; ++id)
        EXPECT_FALSE(panel.GetControl(id)->m_bActive) << id;

    logSize->OnLButtonClick(0, 0);
    const RECT closed{0, 0, 1280, 727};
    EXPECT_TRUE(EqualRect(&World().m_wantedViewRect, &closed));
    EXPECT_EQ(logSize->m_nTooltipRef, 41660);
    EXPECT_EQ(Game().m_clock.m_running, 1);
    EXPECT_EQ(Game().m_dialogDisplayValue, -1);
    // No pop-up is left recorded as open, so a later pause can be lifted.
    EXPECT_EQ(World().m_popupPanelId, CZvVtxScreenWorld::PanelNone);
    for (uint32_t id = 0; id <= 10; ++id)
        EXPECT_TRUE(panel.GetControl(id)->m_bActive) << id;
}

TEST_F(GameControls, PortraitsAndBarsRefreshOnAlternateTicksForPresentMembers)
{
    CUILayoutPanel& panel = AddPanel(World(), 1);
    std::vector<CUIControlTrackingButton*> portraits;
    for (uint32_t id = 0; id < 6; ++id)
        portraits.push_back(Add<CUIControlTrackingButton>(panel, ButtonRecord(id, 10, 10)));
    // A slot counts as present only below m_partyCount, so three registered sprites cover slots 0
    // to 2 and leave 3 to 5 empty.
    for (int i = 0; i < 3; ++i) {
        auto* sprite = new CGameSprite(nullptr, 0);
        int32_t id = -1;
        ASSERT_EQ(Game().m_objectRegistry.Add(&id, sprite, INFINITE), 0);
        Game().m_partyIds[i] = id;
    }
    Game().m_partyCount = 3;
    for (DWORD tick : {0u, 1u, 2u, 3u}) {
        // The tick is set by hand so that each step is exact. UpdateTooltip is the periodic call
        // that also refreshes the portrait, which is why it is called here once per tick.
        m_app->m_tickCount.store(tick);
        for (auto* p : portraits)
            p->UpdateTooltip(FALSE);
    }
    // Ids 0 and 1 refresh on ticks 0 and 1, id 2 on ticks 2 and 3; slots 3 to
    // 5 of a three-member party never.
    EXPECT_EQ(portraits[0]->m_nPortraitRedraws, 2);
    EXPECT_EQ(portraits[1]->m_nPortraitRedraws, 2);
    EXPECT_EQ(portraits[2]->m_nPortraitRedraws, 2);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(portraits[i]->m_nPortraitRedraws, 0) << i;
    // The five results fit one rule: bit 1 of both arguments must agree. For 0 and 4 it is clear
    // in both, for 2 and 3 set in both, while for 2 and 8 it is set only in the first. Bars have
    // the ids 6 to 11, so 8 belongs to slot 2.
    EXPECT_TRUE(IsPortraitRefreshTick(0, 4));
    EXPECT_TRUE(IsPortraitRefreshTick(1, 5));
    EXPECT_FALSE(IsPortraitRefreshTick(0, 2));
    EXPECT_TRUE(IsPortraitRefreshTick(2, 3));
    EXPECT_FALSE(IsPortraitRefreshTick(2, 8));   // bar of slot 2
}

TEST_F(GameControls, HitPointBarColoursAndSaturation)
{
    CUILayoutPanel& panel = AddPanel(World(), 1);
    auto* bar = Add<CUIControlHitPointBar>(panel, ButtonRecord(6, 40, 10));
    ASSERT_NE(bar, nullptr);
    // Without a "FILLBAR" the width is 0: an empty bar, no division.
    EXPECT_EQ(bar->m_nFullWidth, 0);
    EXPECT_EQ(bar->m_nColorStep, 0);
    bar->m_nFullWidth = 51;
    // The step is the colour change per pixel of width. 510 is twice 255, enough for green to rise
    // fully over one half of the bar and red to fall over the other; 510 / 51 gives 10.
    bar->m_nColorStep = 510 / 51;

    bar->SetHitPoints(0, 20);
    EXPECT_EQ(bar->m_nFilledWidth, 0);
    // A COLORREF holds red in its lowest byte, then green, then blue, so 0x0000FF is red.
    EXPECT_EQ(bar->m_rgbText, 0x0000FFu);   // pure red
    EXPECT_STREQ(static_cast<LPCSTR>(bar->GetText()), "0 / 20");
    bar->SetHitPoints(-4, 20);
    EXPECT_EQ(bar->m_nCurrent, 0);
    bar->SetHitPoints(20, 20);
    EXPECT_EQ(bar->m_nFilledWidth, 51);
    EXPECT_EQ(bar->m_rgbText, 0x00FF00u);   // pure green
    // 51 x 10 / 20 is 25 in whole numbers, so 25 pixels are filled and 26 are empty. Those two
    // counts times the step of 10 give the colour below.
    bar->SetHitPoints(10, 20);
    EXPECT_EQ(bar->m_rgbText, 0x00FAFFu);   // half: red 26 x 10 capped at 255, green 250
    // Above the maximum the bar is full; no maximum gives an empty bar.
    bar->SetHitPoints(90, 20);
    EXPECT_EQ(bar->m_nFilledWidth, 51);
    EXPECT_EQ(bar->m_rgbText, 0x00FF00u);
    // A maximum of 0 must be caught before the width is computed, since it would be the divisor.
    bar->SetHitPoints(5, 0);
    EXPECT_EQ(bar->m_nFilledWidth, 0);

    // A click toggles the slot's display bit.
    bar->OnLButtonClick(0, 0);
    // Control 6 is the bar of slot 0, so its bit is bit 0 and the settings become 1. The right
    // button toggles the same bit and clears it again.
    EXPECT_EQ(Game().m_options.m_healthBarSettings, 1);
    bar->OnRButtonClick(0, 0);
    EXPECT_EQ(Game().m_options.m_healthBarSettings, 0);
}

TEST_F(GameControls, DroppingAPortraitOnTheFirstSlotSwapsNothing)
{
    CUILayoutPanel& panel = AddPanel(World(), 1);
    std::vector<CUIControlPortraitButton*> portraits;
    for (uint32_t id = 0; id < 3; ++id) {
        std::string record = ButtonRecord(id, 10, 10);
        // Offset 4 is the x position. The portraits start at 0, 20 and 40 and are 10 wide, so the
        // drop points (2, 2) and (22, 2) fall on slots 0 and 1.
        platform::WriteLE16(reinterpret_cast<uint8_t*>(record.data()) + 4, uint16_t(20 * id));
        portraits.push_back(Add<CUIControlPortraitButton>(panel, record));
    }
    Game().m_partyCount = 3;
    for (int i = 0; i < 3; ++i)
        Game().m_partyIds[i] = 100 + i;
    // The refusal's text, string 28080.
    fixtures::TalkTableWriter tlk;
    // A string's number is its place in the table, so 28080 empty entries have to come first to
    // put the text at 28080.
    for (int i = 0; i < 28080; ++i)
        tlk.AddEntry("");
    tlk.AddEntry("The first stays first.");
    ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
    ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    EXPECT_STREQ(static_cast<LPCSTR>(CGameScreen::FetchString(28080)), "The first stays first.");

    portraits[2]->DropOn(2, 2);    // onto slot 0
    EXPECT_EQ(Game().m_partyIds[0], 100);
    EXPECT_EQ(Game().m_partyIds[2], 102);
    // Away from slot 0 the two members change places: 101 and 102 swap, and slot 0 keeps 100.
    portraits[2]->DropOn(22, 2);   // onto slot 1
    EXPECT_EQ(Game().m_partyIds[1], 102);
    EXPECT_EQ(Game().m_partyIds[2], 101);
}

TEST_F(GameControls, EncumbranceColoursAndRedraws)
{
    struct Case {
        uint32_t weight, limit;
        COLORREF colour;
    };
    // With a limit of 100 the weight reads as a percentage: white up to 80, yellow from 81 to 100,
    // red from 101 to 120. A limit of 0 gives white whatever the weight, as 500 / 0 shows.
    for (const Case& c : {Case{80, 100, 0xFFFFFF}, Case{81, 100, 0x00FFFF}, Case{100, 100, 0x00FFFF},
                          Case{101, 100, 0x0000FF}, Case{120, 100, 0x0000FF}, Case{500, 0, 0xFFFFFF},
                          Case{0, 0, 0xFFFFFF}})
        EXPECT_EQ(CUIControlEncumbranceButton::GetWeightColor(c.weight, c.limit, 0x40), c.colour)
            << c.weight << "/" << c.limit;
    // 121 and above blink: a rise and fall every 512 ms.
    EXPECT_EQ(CUIControlEncumbranceButton::GetWeightColor(121, 100, 0x40), 0x40u);
    // 0x140 is 320 ms, 64 ms into the falling half that starts at 256, so the red value is 255 -
    // 64 = 191.
    EXPECT_EQ(CUIControlEncumbranceButton::GetWeightColor(121, 100, 0x140), 255u - 0x40u);

    CUILayoutPanel& panel = AddPanel(World(), 8);
    auto* button = Add<CUIControlEncumbranceButton>(panel, ButtonRecord(54, 40, 30));
    ASSERT_NE(button, nullptr);
    // The first call only stores the pair, and the counter is cleared after it. Repeating 50 / 100
    // must then request nothing, while 51 / 100 must request a redraw.
    button->SetWeight(50, 100);
    button->m_nRedrawCountdown.store(0);
    button->SetWeight(50, 100);
    EXPECT_EQ(button->m_nRedrawCountdown.load(), 0);
    button->SetWeight(51, 100);
    EXPECT_GT(button->m_nRedrawCountdown.load(), 0);
}

TEST_F(GameControls, ConsoleHistoryIsWrittenOnEveryEnterAndCutWhenRead)
{
    fixtures::IniWriter ini;
    ini.Section("Program Options").Set("Full Screen", 0);
    ini.Section("Lua Edit").Set("String0", std::string(200, 'a')).Set("String3", "three");
    // The file must be in place before the control is created, because the history is read during
    // construction. The 200 letters of "String0" come back as 127.
    ASSERT_TRUE(ini.WriteTo(m_dir / "Vesharn.ini"));

    CUILayoutPanel& panel = AddPanel(World(), 1234);
    std::string record(CUIControlTextEntry::kRecordSize, '\0');
    // The offset works out to 0, where the id is stored, so this is control 0 of the panel.
    platform::WriteLE32(reinterpret_cast<uint8_t*>(record.data()) + 0x64 - 0x64, 0);
    auto* console = Add<CUIControlConsoleEdit>(panel, record);
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->m_sHistory[0].GetLength(), 127);
    EXPECT_STREQ(static_cast<LPCSTR>(console->m_sHistory[3]), "three");
    EXPECT_EQ(console->m_nObjectId, -1);

    console->m_sHistory[0] = "";
    // Even an empty entry makes the control save its history, and all ten keys are written, the
    // empty ones included.
    console->OnTextEntered("");
    char buffer[64];
    for (int i = 0; i < 10; ++i) {
        const std::string key = "String" + std::to_string(i);
        EXPECT_EQ(GetPrivateProfileStringA("Lua Edit", key.c_str(), "<none>", buffer, sizeof buffer,
                                           ".\\Vesharn.ini") > 0 || std::string(buffer).empty(),
                  true)
            << key;
        EXPECT_STRNE(buffer, "<none>") << key;
    }
}

TEST_F(GameControls, TravelNormalisesBothFieldsAndNeedsAnArea)
{
    // Both modes trim blanks and tabs and change to capitals. TRUE marks the area field, which
    // also gets "AR" in front unless it is already there: "0200" becomes "AR0200", while "ar0100"
    // gains nothing.
    EXPECT_STREQ(static_cast<LPCSTR>(CUIControlButtonTravel::NormalizeField("  ar0100 ", TRUE)), "AR0100");
    EXPECT_STREQ(static_cast<LPCSTR>(CUIControlButtonTravel::NormalizeField("0200", TRUE)), "AR0200");
    EXPECT_STREQ(static_cast<LPCSTR>(CUIControlButtonTravel::NormalizeField(" exit1\t", FALSE)), "EXIT1");

    CUILayoutPanel& panel = AddPanel(World(), 5678);
    std::string entry(CUIControlTextEntry::kRecordSize, '\0');
    auto* area = Add<CUIControlTextEntry>(panel, entry);
    // The same buffer is reused with id 1 for the second field. The button reads control 0 as the
    // area and control 1 as the entry point.
    platform::WriteLE32(reinterpret_cast<uint8_t*>(entry.data()), 1);
    auto* point = Add<CUIControlTextEntry>(panel, entry);
    auto* travel = Add<CUIControlButtonTravel>(panel, ButtonRecord(2, 10, 10));
    ASSERT_NE(area, nullptr);
    ASSERT_NE(point, nullptr);
    ASSERT_NE(travel, nullptr);
    area->SetText(" shape ");
    point->SetText("north");
    travel->OnLButtonClick(0, 0);
    // The click writes the normalised text back into both fields even though the travel itself is
    // then refused.
    EXPECT_STREQ(static_cast<LPCSTR>(area->GetText()), "ARSHAPE");
    EXPECT_STREQ(static_cast<LPCSTR>(point->GetText()), "NORTH");
    // No area resource of that name: no travel.
    EXPECT_TRUE(World().m_travelArea.IsEmpty());
}

TEST_F(GameControls, DialogueTextAreaTakesClicksOnlyInDialoguePanelMode)
{
    CUILayoutPanel& panel = AddPanel(World(), 7);
    fixtures::TextAreaRecord record(1, 0, 0, 200, 100);
    // A text area asserts on an empty font name, so a name is given even though no such font has
    // been loaded.
    record.font = "NOFONT";
    auto* area = Add<CUIControlDialogTextArea>(panel, record.Bytes());
    ASSERT_NE(area, nullptr);
    World().m_dialogPanelMode = 0;
    // 4 differs from the clicked value 2, so an ignored click can be told from one that was
    // stored.
    World().m_chosenResponse = 4;
    area->OnStringClicked(2);
    EXPECT_EQ(World().m_chosenResponse, 4);
    World().m_dialogPanelMode = 1;
    area->OnStringClicked(2);
    EXPECT_EQ(World().m_chosenResponse, 2);
}

} // namespace
