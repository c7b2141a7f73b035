// The first steps of the demo road: a new character made on the generation
// screen enters the demo area, and walks to a point of open ground.
//
// NewCharacter, from the start menu: the menu is drawn; Esc asks whether to
// quit, on the message panel's plate with its words read, and N answers no;
// a click on its New
// game button (control 0 of panel 0) leads to the generation screen, which
// is drawn with its help text. Enter accepts as the Accept button does; the
// screen takes a character only once its 21 ability points are placed, so a
// first Enter with the defaults shows the points-left notice (its text and
// its one button, Done, read: the button it disables is not shown beside
// it), which Enter closes, and the raise buttons place the points from strength on as a
// player would. Enter then starts the game: the world screen shows the demo
// area "AR0100" with the protagonist, the party's only member, at the start
// tables' first start point, selected.
//
// WalkToPoint: a left click on open ground south-east of the start point
// sends the selected protagonist there; within Road::kMostWalkTicks it
// stands within Road::kArrived of the point, and the area's view and the
// bottom bar are drawn.
#pragma once

#include "kelvor/app/PlayThroughRoad.h"
#include "kelvor/app/RoadSight.h"

#include "charscreens/VtxScreenCreateChar.h"
#include "menuscreens/VtxScreenStart.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/CreateCharLayoutWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/WorldLayoutWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace playthrough {

namespace roadstart {

// The start menu's New game button.
constexpr uint32_t kNewGameButton = 0;
// The start menu's question panel with two buttons.
constexpr uint32_t kQuestionPanel = 3;
// A place for the pointer where it covers no text.
constexpr int kAsideX = 20;
constexpr int kAsideY = 790;
constexpr uint32_t kLoadGameButton = 2;
// The size of the words painted on the menu's plates.
constexpr int kPlateLabelSize = 24;
// The start tables' first start point (STARTARE, STARTPOS column 1).
constexpr int32_t kStartX = 420;
constexpr int32_t kStartY = 400;
// The open ground the protagonist walks to.
constexpr int32_t kWalkX = 700;
constexpr int32_t kWalkY = 600;

} // namespace roadstart

// Step 1: a new character with the generation screen's defaults (its points
// placed, as the screen demands) into the demo area at the start point.
inline std::string NewCharacter(Road& road)
{
    using namespace roadstart;
    CKelvorDravek& app = road.App();
    CVtxScreenStart* pStart = app.m_pScreenStart;
    if (road.Current() != pStart)
        return "the start menu is not current";
    road.Tick();
    RECT menu{};
    if (!Road::ControlRect(pStart->m_manager, 0, kNewGameButton, menu))
        return "the start menu has no New game button";
    if (!Road::Drawn(menu))
        return "the start menu's New game button is not drawn";
    if (std::string error = ScreenHolds(road, pStart->m_manager, {0}, "start-menu"); !error.empty())
        return error;
    // The menu's plates carry their words in bold, two fifths of their height.
    for (const auto& [button, label] : {std::pair<uint32_t, const char*>{kNewGameButton, "New Game"},
                                        std::pair<uint32_t, const char*>{kLoadGameButton, "Load Game"}})
        if (std::string error = PaintedLabelLegible(road, pStart->m_manager, 0, button, label,
                                                    fixtures::Typeface::SansBold, kPlateLabelSize, "start-menu");
            !error.empty())
            return error;
    // Esc asks whether to quit (a first Esc may only take the menu back to
    // its first mode); the question stands on its plate; N keeps playing.
    for (int n = 0; n < 2 && pStart->m_openPanels.IsEmpty(); ++n)
        road.PressKey(VK_ESCAPE);
    if (pStart->m_openPanels.IsEmpty() || pStart->m_openPanels.GetTail()->m_nID != kQuestionPanel)
        return "Esc on the start menu did not ask whether to quit";
    if (std::string error = ScreenHolds(road, pStart->m_manager, {kQuestionPanel}, "start-quit-question");
        !error.empty())
        return error;
    if (std::string error = LabelsLegible(road, pStart->m_manager, {kQuestionPanel}, "start-quit-question");
        !error.empty())
        return error;
    road.PressKey('N');
    if (!pStart->m_openPanels.IsEmpty() || road.QuitAsked())
        return "N did not close the start menu's quit question";
    road.ClickControl(pStart->m_manager, 0, kNewGameButton);
    CVtxScreenCreateChar* pCreate = app.m_pScreenCreateChar;
    if (!road.TickUntil([&] { return road.Current() == pCreate; }, Road::kMostSwitchTicks))
        return "New game did not lead to the character generation screen";
    road.Tick();
    RECT help{};
    if (!Road::ControlRect(pCreate->m_manager, fixtures::kCreateCharMainPanel, fixtures::kCgHelpArea, help) ||
        !Road::Drawn(help))
        return "the generation screen's help area is not drawn";
    if (std::string error = ScreenHolds(road, pCreate->m_manager, {fixtures::kCreateCharMainPanel}, "generation");
        !error.empty())
        return error;
    if (std::string error = LabelsLegible(road, pCreate->m_manager, {fixtures::kCreateCharMainPanel}, "generation");
        !error.empty())
        return error;
    const int32_t heroId = pCreate->GetCreatureId();

    // The defaults as they stand: the screen refuses while points are left.
    road.PressKey(VK_RETURN);
    if (road.Current() == pCreate) {
        CUILayoutPanel* pTop = pCreate->GetTopPopup();
        if (pTop == nullptr || pTop->m_nID != fixtures::kCreateCharPopupPanel ||
            pCreate->m_popupKind != CVtxScreenCreateChar::PopupNotice)
            return "Enter with the defaults neither started the game nor showed the points-left notice";
        if (pCreate->m_abilityPoints <= 0)
            return "the points-left notice showed with no points left";
        // Read with the pointer out of the way, then back where it was.
        road.MovePointer(kAsideX, kAsideY);
        road.Tick();
        const std::string unread =
            LabelsLegible(road, pCreate->m_manager, {fixtures::kCreateCharPopupPanel}, "points-left notice");
        road.MovePointer(ScreenWidth / 2, ScreenHeight / 2);
        if (!unread.empty())
            return unread;
        CUILayoutPanel* pNotice = pCreate->m_manager.GetPanel(fixtures::kCreateCharPopupPanel);
        int shown = 0;
        for (uint32_t id : {fixtures::kCgPopupButton1, fixtures::kCgPopupButton2})
            if (CUIControl* pButton = pNotice->GetControl(id); pButton != nullptr && pButton->m_bVisible)
                ++shown;
        if (shown != 1)
            return "the points-left notice shows " + std::to_string(shown) + " buttons, not the one that closes it";
        road.PressKey(VK_RETURN);
        if (pCreate->GetTopPopup() != nullptr)
            return "Enter did not close the points-left notice";
        // Each raise button (odd ids from 11: strength, intelligence, wisdom,
        // dexterity, constitution, charisma) until its ability is at the top.
        for (uint32_t raise = fixtures::kCgFirstAdjust; raise <= fixtures::kCgLastAdjust && pCreate->m_abilityPoints > 0;
             raise += 2) {
            for (int n = 0; n < 21 && pCreate->m_abilityPoints > 0; ++n) {
                const int32_t pool = pCreate->m_abilityPoints;
                if (!road.ClickControl(pCreate->m_manager, fixtures::kCreateCharMainPanel, raise))
                    return "the generation screen has no raise button " + std::to_string(raise);
                if (pCreate->m_abilityPoints == pool)
                    break; // at the top
            }
        }
        if (pCreate->m_abilityPoints != 0)
            return std::to_string(pCreate->m_abilityPoints) + " ability points could not be placed";
        road.PressKey(VK_RETURN);
    }
    CZvVtxScreenWorld* pWorld = app.m_pScreenWorld;
    if (!road.TickUntil([&] { return road.Current() == pWorld; }, Road::kMostSwitchTicks))
        return "accepting the character did not lead to the world screen";
    road.Tick();

    CGameArea* pArea = road.Visible();
    if (pArea == nullptr)
        return "no area is visible";
    if (!(pArea->resourceName == CResourceName(fixtures::DemoArea::Name)))
        return "the visible area is " + NameOf(pArea->resourceName) + ", not " + fixtures::DemoArea::Name;
    if (road.Game().m_partyCount != 1 || road.Game().m_partyIds[0] != heroId)
        return "the party is not the new character alone (" + std::to_string(road.Game().m_partyCount) + " members)";
    CGameSprite* pHero = road.Member();
    if (pHero == nullptr || pHero->m_pArea != pArea)
        return "the protagonist is not in the visible area";
    if (pHero->m_pos.x != kStartX || pHero->m_pos.y != kStartY)
        return "the protagonist stands at " + At(pHero->m_pos) + ", not at the start point " +
               At(POINT{kStartX, kStartY});
    if (!pHero->m_selected)
        return "the protagonist is not selected";
    return "";
}

// Step 2: the selected protagonist walks to a clicked point of open ground.
inline std::string WalkToPoint(Road& road)
{
    using namespace roadstart;
    CGameSprite* pHero = nullptr;
    if (std::string error = road.SelectProtagonist(pHero); !error.empty())
        return error;
    if (std::string error = road.WalkTo(POINT{kWalkX, kWalkY}); !error.empty())
        return error;
    road.Tick();
    if (!Road::Drawn(road.ViewRect()))
        return "the area's view is not drawn";
    RECT bar{};
    if (!Road::PanelRect(road.World().m_manager, fixtures::kWorldBarPanel, bar) || !Road::Drawn(bar))
        return "the world screen's bar is not drawn";
    return "";
}

// A test that plays from the road's first step: before each test the road
// starts and a new character enters the demo area; after it the road stops.
// Each test keeps its frames in a folder of its own, named after it. A
// fixture that goes on in its own SetUp returns when this one failed.
class NewCharacterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_road.Start(error)) << error;
        ASSERT_EQ(NewCharacter(m_road), "");
    }
    void TearDown() override { m_road.Stop(); }

    Road m_road{TestArtefactFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())};
};

// The same, the protagonist then walked to the point of open ground.
class WalkedToPointTest : public NewCharacterTest {
protected:
    void SetUp() override
    {
        NewCharacterTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(WalkToPoint(m_road), "");
    }
};

} // namespace playthrough
