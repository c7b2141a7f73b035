// The world screen's input: the right-click menu and its sounds, mouse
// input dropped while the area fades, the scroll keys, Esc and Space, the
// key map's bindings and quick spells, and the quick save.
#include "kelvor/screen/SaveSlotRig.h"
#include "kelvor/screen/WorldRig.h"

#include "area/Vantorix.h"
#include "frame/Dravek.h"
#include "screen/CGameScreen.h"
#include "creature/ObjCreature.h"
#include "game/CGameDialog.h"
#include "object/CGameContainer.h"
#include "menuscreens/VtxScreenOptions.h"
#include "ui/VtxCursor.h"
#include "ui/controls/TextArea.h"
#include "game/CVariableHash.h"
#include "game/StoryNames.h"

#include "backend/TestHooks.h"

#include "fixtures/LayoutWriter.h"
#include "fixtures/WorldMapWriter.h"
#include "fixtures/GameFormatWriter.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <string>
#include <vector>

namespace worldinputtest {

std::vector<std::string>& Sounds()
{
    static std::vector<std::string> sounds;
    return sounds;
}

void RecordSound(const char* szSound)
{
    Sounds().push_back(szSound);
}

class WorldInputTest : public WorldRigTest {
protected:
    void SetUp() override
    {
        WorldRigTest::SetUp();
        Sounds().clear();
        g_pfnInterfaceSoundListener.store(&RecordSound);
    }
    void TearDown() override
    {
        g_pfnInterfaceSoundListener.store(nullptr);
        WorldRigTest::TearDown();
    }

    // The keys as pressed this tick (each on its first tick unless given).
    void PressKeys(std::initializer_list<BYTE> keys, DWORD nHeld = 1)
    {
        SHORT n = 0;
        for (BYTE key : keys) {
            m_world->m_keyBuffer[n] = key;
            m_world->m_keyRepeat[n] = nHeld;
            ++n;
        }
        m_world->OnKeysPressed(n);
    }
};

// ---- Mouse ----

TEST_F(WorldInputTest, ARightClickWithNobodySelectedPlaysTheSoundAndOpensNothing)
{
    m_world->OnRButtonDown(640, 300);
    m_world->OnRButtonUp(640, 300);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"INT_03"});
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone);
    EXPECT_EQ(m_game->m_actionButtons.m_actionMenuOpen, 0);
    EXPECT_EQ(m_world->m_paused, 0);
    EXPECT_EQ(m_game->m_clock.m_running, 1);
}

// The centre of panel 3 where it stands now.
POINT MenuCentre(CUILayoutPanel& panel)
{
    const POINT pos = panel.GetPosition();
    return POINT{pos.x + (panel.m_nLastColumn >> 1), pos.y + (panel.m_nLastRow >> 1)};
}

struct MenuCase {
    POINT click;
    POINT centre;
};

// The 301 x 150 menu stays whole inside the 1280 x 727 view.
TEST_F(WorldInputTest, ARightClickOpensTheMenuCentredInsideTheViewAndPausesPlay)
{
    const int32_t nMember = AddPartyMember(POINT{400, 300});
    const MenuCase cases[] = {
        {{1250, 700}, {1128, 652}},
        {{100, 40}, {151, 75}},
        {{640, 300}, {640, 300}},
    };
    for (const MenuCase& c : cases) {
        Select(nMember);
        Sounds().clear();
        m_world->OnRButtonDown(c.click.x, c.click.y);
        m_world->OnRButtonUp(c.click.x, c.click.y);
        CUILayoutPanel* pMenu = Panel(CZvVtxScreenWorld::PanelActionMenu);
        ASSERT_NE(pMenu, nullptr);
        const POINT centre = MenuCentre(*pMenu);
        EXPECT_EQ(centre.x, c.centre.x) << c.click.x;
        EXPECT_EQ(centre.y, c.centre.y) << c.click.x;
        EXPECT_TRUE(pMenu->m_bEnabled) << c.click.x;
        EXPECT_EQ(Sounds(), std::vector<std::string>{"INT_03"}) << c.click.x;
        EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelActionMenu);
        EXPECT_EQ(m_world->m_paused, 1);
        EXPECT_EQ(m_game->m_clock.m_running, 0);
        const CZvVtxButtonArray& buttons = m_game->m_actionButtons;
        EXPECT_EQ(buttons.m_actionMenuOpen, 1);
        ASSERT_EQ(buttons.m_savedSelectionCount, 1);
        ASSERT_NE(buttons.m_savedSelection, nullptr);
        EXPECT_EQ(buttons.m_savedSelection[0], nMember);
        EXPECT_EQ(m_game->areaPointer, 4);

        // A second right click closes it and gives play and the selection back.
        Sounds().clear();
        m_world->OnRButtonDown(c.click.x, c.click.y);
        EXPECT_EQ(Sounds(), std::vector<std::string>{"INT_04"});
        EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone);
        EXPECT_FALSE(pMenu->m_bEnabled);
        EXPECT_EQ(m_world->m_paused, 0);
        EXPECT_EQ(m_game->m_clock.m_running, 1);
        EXPECT_EQ(buttons.m_actionMenuOpen, 0);
        EXPECT_EQ(buttons.m_savedSelection, nullptr);
        EXPECT_TRUE(m_game->GetSelectionGroup()->IsMember(nMember));
    }
}

// A control that takes the menu away when it is pressed.
class ClosingControl : public CUIControl {
public:
    explicit ClosingControl(CUILayoutPanel* pPanel) : CUIControl(pPanel, nullptr, FALSE)
    {
        m_nID = 99;
        m_nX = 130;
        m_nY = 95;
        m_nLastColumn = 29;
        m_nLastRow = 9;
        m_bActive = 1;
        m_bVisible = 1;
    }
    void OnLButtonDown(int32_t, int32_t) override
    {
        ++m_presses;
        m_pPanel->SetEnabled(FALSE);
    }
    void Invalidate() override {}
    void Render(BOOL) override {}
    int m_presses = 0;
};

// A press inside the open menu is the menu's alone; the menu closes only
// when the press took it away.
TEST_F(WorldInputTest, ALeftPressInsideTheMenuStaysWithTheMenu)
{
    const int32_t nMember = AddPartyMember(POINT{400, 300});
    Select(nMember);
    m_world->OnRButtonDown(640, 300);
    CUILayoutPanel* pMenu = Panel(CZvVtxScreenWorld::PanelActionMenu);
    ASSERT_NE(pMenu, nullptr);
    const POINT pos = pMenu->GetPosition();

    // An empty spot of the menu: nothing closes, the area sees nothing.
    Sounds().clear();
    m_world->OnLButtonDown(pos.x + 200, pos.y + 100);
    m_world->OnLButtonUp(pos.x + 200, pos.y + 100);
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelActionMenu);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(m_area->dragRect.left, -1);

    auto* pCloser = new ClosingControl(pMenu);
    pMenu->AppendControl(pCloser);
    m_world->OnLButtonDown(pos.x + 140, pos.y + 100);
    EXPECT_EQ(pCloser->m_presses, 1);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"INT_04"});
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone);
    EXPECT_EQ(m_world->m_paused, 0);
    EXPECT_EQ(m_area->dragRect.left, -1);

    // With the menu gone the same press reaches the area.
    m_world->OnLButtonDown(pos.x + 140, pos.y + 100);
    EXPECT_NE(m_area->dragRect.left, -1);
}

// The container pop-up lies over the view: a press and a double click on it
// are the pop-up's (a click on a slot is no order to walk under it, which
// would end the looting), while the view around it still takes them.
TEST_F(WorldInputTest, APressOnTheContainerPopupNeverReachesTheAreaUnderIt)
{
    m_game->m_containerId = AddContainer({400, 400}).GetId();
    m_world->OpenContainerPanel();
    CUILayoutPanel* pLoot = Panel(CZvVtxScreenWorld::PanelContainer);
    ASSERT_NE(pLoot, nullptr);
    ASSERT_TRUE(pLoot->m_bEnabled);
    const POINT pos = pLoot->GetPosition();
    const POINT on = {pos.x + pLoot->GetWidth() / 2, pos.y + pLoot->GetHeight() / 2};
    const RECT view = m_area->viewport.viewRect;
    const auto inView = [&view](POINT p) {
        return p.x >= view.left && p.x < view.right && p.y >= view.top && p.y < view.bottom;
    };
    ASSERT_TRUE(inView(on));
    const POINT off = {pos.x > 20 ? pos.x - 10 : pos.x + pLoot->GetWidth() + 10, on.y};
    ASSERT_TRUE(inView(off));
    ASSERT_FALSE(pLoot->ContainsScreenPoint(off.x, off.y));

    m_world->OnLButtonDown(on.x, on.y);
    EXPECT_EQ(m_area->dragRect.left, -1);
    m_world->OnLButtonUp(on.x, on.y);
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelContainer);
    int32_t viewX = 0;
    int32_t viewY = 0;
    m_area->viewport.GetViewPosition(viewX, viewY);
    m_world->OnLButtonDblClk(on.x, on.y);
    int32_t afterX = 0;
    int32_t afterY = 0;
    m_area->viewport.GetViewPosition(afterX, afterY);
    EXPECT_EQ(afterX, viewX);
    EXPECT_EQ(afterY, viewY);

    m_world->OnLButtonDown(off.x, off.y);
    EXPECT_NE(m_area->dragRect.left, -1);
    m_world->OnLButtonUp(off.x, off.y);

    // Closed, the same press reaches the area again.
    m_world->CloseContainerPanel();
    m_area->dragRect.left = -1;
    m_world->OnLButtonDown(on.x, on.y);
    EXPECT_NE(m_area->dragRect.left, -1);
    m_world->OnLButtonUp(on.x, on.y);
}

// Closing the menu keeps a targeting command the menu turned on, with its
// pointer, and the menu's selection (the target is still to be picked);
// otherwise the interaction mode returns to 0 and the selection the menu
// took over comes back. A command toggled off leaves its pointer number
// behind in mode 0, and 255 stands for the item pointer: neither keeps the
// mode.
TEST_F(WorldInputTest, ClosingTheMenuKeepsATargetingCommandItChose)
{
    struct Case {
        int16_t mode;
        uint8_t pointer;
        bool kept;
    };
    const Case cases[] = {
        {2, 12, true},    // attack
        {3, 16, true},    // guard
        {2, 18, true},    // talk
        {0, 12, false},   // attack toggled off again
        {2, 255, false},
        {0, 0, false},
    };
    m_app->m_pVtxCursor = new CVtxCursor;
    const int32_t nFirst = AddPartyMember(POINT{400, 300});
    const int32_t nSecond = AddPartyMember(POINT{500, 300});
    for (const Case& c : cases) {
        Select(nFirst);
        m_world->OnRButtonDown(640, 300);
        ASSERT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelActionMenu);
        // What the menu's command did meanwhile: the mode, its pointer and
        // another member selected.
        m_game->interactionMode = c.mode;
        m_game->targetKind = c.pointer;
        Select(nSecond);
        m_app->m_pVtxCursor->m_nCurrentPointer = 0;

        m_world->CloseActionMenu();

        const int pointer = static_cast<int>(c.pointer);
        EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone) << pointer;
        EXPECT_EQ(m_world->m_paused, 0) << pointer;
        EXPECT_EQ(m_game->m_actionButtons.m_actionMenuOpen, 0) << pointer;
        if (c.kept) {
            EXPECT_EQ(m_game->interactionMode, c.mode) << pointer;
            EXPECT_EQ(m_app->m_pVtxCursor->m_nCurrentPointer, pointer);
            EXPECT_TRUE(m_game->GetSelectionGroup()->IsMember(nSecond)) << pointer;
            EXPECT_FALSE(m_game->GetSelectionGroup()->IsMember(nFirst)) << pointer;
        } else {
            EXPECT_EQ(m_game->interactionMode, 0) << pointer;
            EXPECT_TRUE(m_game->GetSelectionGroup()->IsMember(nFirst)) << pointer;
            EXPECT_FALSE(m_game->GetSelectionGroup()->IsMember(nSecond)) << pointer;
        }
        m_game->m_actionButtons.RestoreSavedSelection();
        m_game->SetInteractionMode(0);
    }
    delete m_app->m_pVtxCursor;
    m_app->m_pVtxCursor = nullptr;
}

// The panels learn the modifier keys with each press and release they get.
TEST_F(WorldInputTest, ThePanelsGetTheModifierKeysWithEachButton)
{
    struct Case {
        int32_t shift;
        int32_t ctrl;
    };
    for (const Case c : {Case{1, 0}, Case{0, 1}, Case{1, 1}, Case{0, 0}}) {
        m_world->m_shiftDown = c.shift;
        m_world->m_ctrlDown = c.ctrl;
        m_world->m_manager.m_bShiftDown = 7;
        m_world->m_manager.m_bCtrlDown = 7;
        m_world->OnLButtonDown(640, 300);
        EXPECT_EQ(m_world->m_manager.m_bShiftDown, c.shift);
        EXPECT_EQ(m_world->m_manager.m_bCtrlDown, c.ctrl);
        m_world->m_manager.m_bShiftDown = 7;
        m_world->m_manager.m_bCtrlDown = 7;
        m_world->OnLButtonUp(640, 300);
        EXPECT_EQ(m_world->m_manager.m_bShiftDown, c.shift);
        EXPECT_EQ(m_world->m_manager.m_bCtrlDown, c.ctrl);
    }
    m_world->m_shiftDown = 0;
    m_world->m_ctrlDown = 0;
}

// While the area fades every handler returns at once; the game-over panel's
// input still takes the press and the release.
TEST_F(WorldInputTest, AFadingAreaDropsTheMouseUnlessTheGameIsOver)
{
    m_area->fadedToBlack = 1;
    m_world->m_altPress = 1;
    m_world->OnLButtonDown(100, 100);
    EXPECT_EQ(m_world->m_altPress, 1);
    m_world->OnRButtonDown(100, 100);
    EXPECT_TRUE(Sounds().empty());

    m_world->m_gameOverInput = 1;
    m_world->OnLButtonDown(100, 100);
    EXPECT_EQ(m_world->m_altPress, 0);
    m_world->m_altPress = 1;
    m_world->OnLButtonUp(100, 100);
    EXPECT_EQ(m_world->m_altPress, 0);
    // The right button has no such exception.
    m_world->OnRButtonDown(100, 100);
    EXPECT_TRUE(Sounds().empty());
}

// ---- Scroll keys ----

struct ScrollCase {
    const char* name;
    std::vector<BYTE> keys;
    int32_t direction;
};

TEST_F(WorldInputTest, HeldScrollKeysGiveTheAreaOneDirection)
{
    const ScrollCase cases[] = {
        {"up and down", {VK_UP, VK_DOWN}, 5},
        {"left and right", {VK_LEFT, VK_RIGHT}, 3},
        {"up and left", {VK_UP, VK_LEFT}, 8},
        {"home and page down", {VK_HOME, VK_NEXT}, 4},
        {"pad 7", {VK_NUMPAD7}, 8},
        {"pad 3", {VK_NUMPAD3}, 4},
        {"end", {VK_END}, 6},
        {"page up", {VK_PRIOR}, 2},
        {"left", {VK_LEFT}, 7},
    };
    for (const ScrollCase& c : cases) {
        m_area->edgeScrollState = 0;
        m_area->cursorFlags = 0;
        SHORT n = 0;
        for (BYTE key : c.keys) {
            m_world->m_keyBuffer[n] = key;
            m_world->m_keyRepeat[n++] = 1;
        }
        m_world->OnKeysPressed(n);
        EXPECT_EQ(m_area->edgeScrollState, c.direction) << c.name;
        EXPECT_EQ(m_area->cursorFlags & 1u, 1u) << c.name;
    }

    // Keys without a direction clear it, and no keyboard scroll is marked.
    m_area->cursorFlags = 0;
    PressKeys({'Q'});
    EXPECT_EQ(m_area->edgeScrollState, 0);
    EXPECT_EQ(m_area->cursorFlags & 1u, 0u);
}

TEST_F(WorldInputTest, AFollowedCreatureKeepsTheScrollKeysFromTheArea)
{
    m_world->m_followId = 77;
    m_area->edgeScrollState = 0;
    m_area->cursorFlags = 0;
    PressKeys({VK_UP, VK_LEFT});
    EXPECT_EQ(m_area->edgeScrollState, 0);
    EXPECT_EQ(m_area->cursorFlags & 1u, 0u);
}

// Without area input (a dialogue, a pop-up) the keys do not scroll.
TEST_F(WorldInputTest, WithoutAreaInputTheKeysDoNotScroll)
{
    m_game->m_gameMode = 0x502;
    m_area->edgeScrollState = 0;
    PressKeys({VK_DOWN});
    EXPECT_EQ(m_area->edgeScrollState, 0);
    EXPECT_EQ(m_area->cursorFlags & 1u, 0u);
}

// ---- Esc and Space ----

TEST_F(WorldInputTest, EscInATargetingModeOnlyCancelsTheMode)
{
    m_game->interactionMode = 1;
    m_game->m_actionButtons.m_highlightKind = 5;
    m_game->m_inputResource = "SPWI101";
    m_game->areaPointer = 20;
    PressKeys({VK_ESCAPE});
    EXPECT_EQ(m_game->interactionMode, 0);
    EXPECT_EQ(m_game->m_actionButtons.m_highlightKind, CZvVtxButtonArray::NoKind);
    EXPECT_EQ(m_game->areaPointer, 4);
    EXPECT_TRUE(m_game->m_inputResource.IsEmpty());
    EXPECT_EQ(m_app->GetCurrentScreen(), m_world);

    // A held Esc does nothing more.
    m_game->interactionMode = 2;
    PressKeys({VK_ESCAPE}, 5);
    EXPECT_EQ(m_game->interactionMode, 2);
}

// An open pop-up is closed; the dialogue keeps its own key step.
TEST_F(WorldInputTest, EscClosesTheOpenPopupButNotTheDialogue)
{
    m_game->m_containerId = AddContainer({400, 400}).GetId();
    m_world->OpenContainerPanel();
    ASSERT_TRUE(Panel(CZvVtxScreenWorld::PanelContainer)->m_bEnabled);
    PressKeys({VK_ESCAPE});
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone);
    EXPECT_FALSE(Panel(CZvVtxScreenWorld::PanelContainer)->m_bEnabled);
    EXPECT_EQ(m_world->m_paused, 0);

    m_world->m_popupPanelId = m_world->GetDialogPanelId();
    PressKeys({VK_ESCAPE});
    EXPECT_EQ(m_world->m_popupPanelId, m_world->GetDialogPanelId());
}

TEST_F(WorldInputTest, SpacePausesAndResumesExceptUnderTheMenuOrTheContainer)
{
    PressKeys({VK_SPACE});
    EXPECT_EQ(m_world->m_paused, 1);
    EXPECT_EQ(m_world->m_pauseShown, 1);
    EXPECT_EQ(m_game->m_clock.m_running, 0);
    PressKeys({VK_SPACE});
    EXPECT_EQ(m_world->m_paused, 0);
    EXPECT_EQ(m_game->m_clock.m_running, 1);

    for (int32_t nPanel : {int32_t(CZvVtxScreenWorld::PanelActionMenu), int32_t(CZvVtxScreenWorld::PanelContainer)}) {
        m_world->m_popupPanelId = nPanel;
        PressKeys({VK_SPACE});
        EXPECT_EQ(m_world->m_paused, 0) << nPanel;
        EXPECT_EQ(m_game->m_clock.m_running, 1) << nPanel;
    }
}

// ---- Bindings ----

// Binding 24 flips "Always Run": two keys bound to it flip it once each.
TEST_F(WorldInputTest, AKeyRunsItsBindingAndOnlyItsOwn)
{
    m_game->m_keyMap[24] = 'J';
    m_game->m_options.alwaysRun = 0;
    PressKeys({'J'});
    EXPECT_EQ(m_game->m_options.alwaysRun, 1);
    PressKeys({'K'});
    EXPECT_EQ(m_game->m_options.alwaysRun, 1);
    PressKeys({'J'});
    EXPECT_EQ(m_game->m_options.alwaysRun, 0);
    // With Shift held no binding runs.
    m_world->m_shiftDown = 1;
    PressKeys({'J'});
    EXPECT_EQ(m_game->m_options.alwaysRun, 0);
}

// Bindings run in index order: member 1 is selected after member 0, and the
// third binding on the key runs too.
TEST_F(WorldInputTest, TwoBindingsOnOneKeyBothRunTheLowerFirst)
{
    const int32_t nFirst = AddPartyMember(POINT{400, 300});
    const int32_t nSecond = AddPartyMember(POINT{500, 300});
    for (int32_t nBinding : {0, 1, 24})
        m_game->m_keyMap[nBinding] = 'J';
    m_game->m_options.alwaysRun = 0;
    PressKeys({'J'});
    CSelectionGroup* pGroup = m_game->GetSelectionGroup();
    EXPECT_FALSE(pGroup->IsMember(nFirst));
    EXPECT_TRUE(pGroup->IsMember(nSecond));
    EXPECT_EQ(m_game->m_options.alwaysRun, 1);
}

TEST_F(WorldInputTest, EscInNormalPlayOpensTheOptionsScreen)
{
    auto* pOptions = new CVtxScreenOptions;
    m_app->m_pScreenOptions = pOptions;
    PressKeys({VK_ESCAPE});
    EXPECT_EQ(m_app->GetCurrentScreen(), pOptions);
}

// ---- Dialogue replies ----

// A state offering replies numbered 1 and 2 (transitions 4 and 7).
TEST_F(WorldInputTest, AReplyKeyChoosesOnlyOnTheTickItWentDown)
{
    CUILayoutPanel* pDialog = Panel(m_world->GetDialogPanelId());
    ASSERT_NE(pDialog, nullptr);
    pDialog->SetEnabled(TRUE);
    m_world->m_messageText = dynamic_cast<CUIControlTextArea*>(pDialog->GetControl(1));
    ASSERT_NE(m_world->m_messageText, nullptr);
    auto* pState = new CGameDialogState;
    for (int32_t n : {1, 2}) {
        auto* pReply = new CGameDialogTransition;
        pReply->m_number = static_cast<BYTE>(n);
        pReply->m_index = n == 1 ? 4 : 7;
        pState->Add(pReply);
    }
    m_world->m_dialog.m_states.Add(pState);
    m_world->m_dialog.m_currentState = 0;
    m_game->m_gameMode = CVtxGame::kGameModeDialogLocked;
    m_world->m_popupPanelId = m_world->GetDialogPanelId();

    struct ReplyCase {
        BYTE key;
        DWORD held;
        int32_t chosen;
    };
    const ReplyCase cases[] = {
        {'2', 1, 7}, {VK_NUMPAD1, 1, 4}, {'2', 4, -1}, {'3', 1, -1}, {VK_NUMPAD2, 2, -1},
    };
    for (const ReplyCase& c : cases) {
        m_world->m_dialog.m_chosen = -1;
        PressKeys({c.key}, c.held);
        EXPECT_EQ(m_world->m_dialog.m_chosen, c.chosen) << int(c.key) << " held " << c.held;
    }
}

// ---- Quick spells ----

// An innate spell with one ability cast among the innate abilities.
std::string InnateSpell(const char* szIcon)
{
    fixtures::AbilityFileWriter spell = fixtures::AbilityFileWriter::Spell();
    fixtures::AbilityFileWriter::SpellHeader header;
    header.spellType = 4;
    spell.SetSpellHeader(header);
    fixtures::AbilityFileWriter::SpellAbility ability;
    ability.location = 4;
    ability.icon = szIcon;
    ability.minLevel = 0;
    spell.AddSpellAbility(ability);
    return spell.Bytes();
}

struct QuickSpellCase {
    const char* scriptName;   // the companion index comes from it
    int32_t binding;          // 49 + the entry
    bool readyCopy;           // a ready innate copy gives the button a count of 1
    bool casts;
};

// The leader's modal state shows the cast: casting returns it to 0 first.
TEST_F(WorldInputTest, QuickSpellKeysFollowTheCompanionRules)
{
    m_dir.WriteFile("override/SPIN103.SPL", InnateSpell("SPIN103A"));
    m_dir.WriteFile("override/SPIN104.SPL", InnateSpell("SPIN104A"));
    ASSERT_TRUE(m_app->m_dimm.m_keyTable.Reload());
    const QuickSpellCase cases[] = {
        {"HERO", 51, true, true},      // "SPIN103": the protagonist with a use left
        {"HERO", 51, false, false},    // no use left
        {"CAEL", 51, true, false},     // companion 3 may not
        {"HERO", 52, true, true},      // "SPIN104": companions 0 and 3
        {"CAEL", 52, true, true},
        {"FAYE", 52, true, false},
        {"STRANGER", 52, true, false},
        {"STRANGER", 55, false, true}, // "SPWI101": any leader
        {"HERO", 59, false, false},    // "SPWI105" never
        {"STRANGER", 147, false, true}, // "SPPR601": the last binding
    };
    for (const QuickSpellCase& c : cases) {
        const int32_t nId = MakeCreature();
        CGameSprite* pLeader = Creature(nId);
        ASSERT_NE(pLeader, nullptr);
        std::strncpy(pLeader->m_scriptName, c.scriptName, sizeof(pLeader->m_scriptName) - 1);
        if (c.readyCopy) {
            auto* pCopy = new CMemorizedSpell;
            pCopy->m_resRef = c.binding == 51 ? "SPIN103" : "SPIN104";
            pCopy->m_flags = CMemorizedSpell::FLAG_READY;
            pLeader->m_memorizedInnate.AddTail(pCopy);
        }
        pLeader->m_modalState = 1;
        m_game->selectionGroup.Clear();
        m_game->selectionGroup.AddMember(pLeader);
        m_game->interactionMode = 2;
        std::memset(m_game->m_keyMap, 0, sizeof(m_game->m_keyMap));
        m_game->m_keyMap[c.binding] = 'Q';

        PressKeys({'Q'});
        const std::string what = std::string(c.scriptName) + " " + std::to_string(c.binding);
        EXPECT_EQ(pLeader->m_modalState, c.casts ? 0 : 1) << what;
        if (c.casts)
            EXPECT_EQ(m_game->areaPointer, 4) << what;
        else
            EXPECT_EQ(m_game->interactionMode, 2) << what;
        while (!pLeader->m_memorizedInnate.IsEmpty())
            delete pLeader->m_memorizedInnate.RemoveHead();
        m_game->selectionGroup.Clear();
    }
}

// ---- The quick save ----

BOOL PlentyOfSpace(LPCSTR, LPDWORD pSectorsPerCluster, LPDWORD pBytesPerSector, LPDWORD pFreeClusters,
                   LPDWORD pClusters)
{
    *pSectorsPerCluster = 8;
    *pBytesPerSector = 512;
    *pFreeClusters = 1000000;
    *pClusters = 1000000;
    return TRUE;
}

using QuickSaveWorld = slotrig::WorldLines;
using slotrig::CaptureMode;

constexpr DWORD kSaveColor = 0x0CFF3F;
constexpr BYTE kQuickSaveKey = 'S';

class QuickSaveTest : public slotrig::SaveSlotRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SaveSlotRig::SetUp());
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts({{50461, "Game saved"}, {34594, "Not while resting"}, {28641, "Done"}, {52400, "Not now"}});
        ASSERT_TRUE(tlk.WriteTo(m_dir / "quick.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "quick.tlk").c_str()), 0, MaleTalkGender, TRUE));
        m_world = new QuickSaveWorld;
        ASSERT_NO_FATAL_FAILURE(PrepareSaveWorld(m_world, m_capture));
        m_app->m_pCurrentScreen.store(m_world);

        m_game->m_pfnFreeSpace = PlentyOfSpace;
        m_game->NewGame(FALSE, FALSE);
        // A new game starts in its opening cut-scene; play has begun here.
        m_game->m_gameMode = CVtxGame::kGameModeNormal;
        m_game->cutSceneMode = 0;
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pProtagonist = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                        static_cast<uint32_t>(kImage.size()));
        ASSERT_NE(pProtagonist, nullptr);
        m_game->m_fixedCharacterSlots[0] = pProtagonist->GetId();
        m_game->m_partyIds[m_game->m_partyCount++] = pProtagonist->GetId();
        m_game->m_keyMap[20] = kQuickSaveKey;
    }
    void TearDown() override
    {
        testhooks::SetSleepHook(nullptr);
        SaveSlotRig::TearDown();
    }
    void SetGlobal(const char* szName, int32_t nValue)
    {
        CGameVariable variable;
        variable.SetName(szName);
        variable.m_intValue = nValue;
        m_game->m_globalVariables.AddVariable(variable);
    }
    void PressQuickSave()
    {
        m_world->m_keyBuffer[0] = kQuickSaveKey;
        m_world->m_keyRepeat[0] = 1;
        m_world->OnKeysPressed(1);
    }
    bool Saved() const { return std::filesystem::exists(m_dir / "save/000000001-Quick-Save/VESHARN.GAM"); }
    std::string ReadFile(const std::string& name) const
    {
        std::ifstream file(m_dir / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    CaptureMode m_capture;
    QuickSaveWorld* m_world = nullptr;
};

TEST_F(QuickSaveTest, TheKeySavesUnderTheQuickNameWithThePicture)
{
    PressQuickSave();
    EXPECT_EQ(m_game->m_currentSaveName, CString("000000001-Quick-Save"));
    EXPECT_TRUE(Saved());
    // The top of the view, captured into the working folder, goes with the save.
    EXPECT_EQ(m_capture.m_rect.left, 0);
    EXPECT_EQ(m_capture.m_rect.top, 0);
    EXPECT_EQ(m_capture.m_rect.right, 640);
    EXPECT_EQ(m_capture.m_rect.bottom, 405);
    EXPECT_TRUE(ReadFile("save/000000001-Quick-Save/VESHARN.BMP") == m_capture.m_picture);
    ASSERT_EQ(m_world->m_lines.size(), 1u);
    EXPECT_EQ(m_world->m_lines[0].name, "");
    EXPECT_EQ(m_world->m_lines[0].text, "Game saved");
    EXPECT_EQ(m_world->m_lines[0].textColor, kSaveColor);
}

TEST_F(QuickSaveTest, ARefusedSaveShowsItsReasonTheSameWay)
{
    m_world->m_resting = 1;
    PressQuickSave();
    EXPECT_FALSE(Saved());
    ASSERT_EQ(m_world->m_lines.size(), 1u);
    EXPECT_EQ(m_world->m_lines[0].text, "Not while resting");
    EXPECT_EQ(m_world->m_lines[0].textColor, kSaveColor);
}

// The story gate closes at a counter of 50 with the maze visited; a
// variable that does not exist reads 0 and closes nothing.
TEST_F(QuickSaveTest, TheStoryGateRefusesWithTheMessageBoxAndMissingVariablesReadZero)
{
    SetGlobal(story::kStoryCounter, 50);
    PressQuickSave();
    EXPECT_TRUE(Saved());

    std::filesystem::remove_all(m_dir / "save");
    m_world->m_lines.clear();
    SetGlobal(story::kMazeVisited, 1);
    PressQuickSave();
    EXPECT_FALSE(Saved());
    EXPECT_TRUE(m_world->m_lines.empty());
    EXPECT_EQ(m_world->m_partySelect.m_messageText, 52400u);
    EXPECT_EQ(m_world->m_partySelect.m_buttonTexts[0], 28641u);
}

} // namespace worldinputtest
