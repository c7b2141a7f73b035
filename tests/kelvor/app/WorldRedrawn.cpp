// ctest: keeps artefacts
// The world screen drawn again after the other screens of the demo road,
// on the real application object (PlayThroughRoad.h): the fog of war looks
// as it did before the inventory and the priest spell screen were opened
// and closed (explored ground out of sight is a half dither, not black),
// after a save the bar is the world screen's own again, nothing of the save
// screen left in it, and around the second area, smaller than the view, the
// view is black. The frames looked at are kept as artefacts ("NN-step.bmp",
// in a folder of the test's name).
#include "kelvor/app/PlayThroughRoad.h"
#include "kelvor/app/RoadSaveLoad.h"
#include "kelvor/app/RoadStart.h"
#include "kelvor/app/RoadTravel.h"

#include "area/CVisibility.h"
#include "charscreens/VtxScreenInventory.h"
#include "gamescreens/VtxScreenPriestSpell.h"
#include "ui/controls/UIControlButtons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

using playthrough::Road;

// The pointer rests here while frames are compared: the middle of the view,
// which the fog comparison leaves out.
constexpr int kRestX = 640;
constexpr int kRestY = 360;
constexpr int kPointerBox = 64;

// A rectangle's pixels of a frame (clipped), row by row.
std::vector<uint32_t> Pixels(const testhooks::Frame& frame, RECT rect)
{
    std::vector<uint32_t> pixels;
    for (LONG y = std::max<LONG>(rect.top, 0); y < std::min<LONG>(rect.bottom, frame.height); ++y)
        for (LONG x = std::max<LONG>(rect.left, 0); x < std::min<LONG>(rect.right, frame.width); ++x)
            pixels.push_back(frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)] & 0xFFFFFF);
    return pixels;
}

class WorldRedrawnTest : public playthrough::WalkedToPointTest {
protected:
    void SetUp() override
    {
        playthrough::WalkedToPointTest::SetUp();
        if (HasFatalFailure())
            return;
        // The protagonist at rest, so that what it sees no longer changes.
        CGameSprite* pHero = m_road.Member();
        ASSERT_NE(pHero, nullptr);
        POINT last = pHero->m_pos;
        int still = 0;
        for (int i = 0; i < 300 && still < 10; ++i) {
            m_road.Tick();
            still = pHero->m_pos.x == last.x && pHero->m_pos.y == last.y ? still + 1 : 0;
            last = pHero->m_pos;
        }
        Rest();
    }

    // The pointer in the middle of the view, and a few frames drawn.
    void Rest()
    {
        m_road.MovePointer(kRestX, kRestY);
        m_road.Tick(3);
    }

    // The fog cell under a screen point of the view; false outside the grid.
    bool FogAt(POINT screen, uint8_t& cell)
    {
        CGameArea* pArea = m_road.Visible();
        if (pArea == nullptr)
            return false;
        const RECT view = pArea->viewport.viewRect;
        const int32_t x = (screen.x - view.left + pArea->viewport.viewX) / 32;
        const int32_t y = (screen.y - view.top + pArea->viewport.viewY) / 32;
        const CVisibility& fog = pArea->visibility;
        if (x < 0 || y < 0 || x >= fog.width || y >= fog.height)
            return false;
        cell = fog.cells[y * fog.width + x];
        return true;
    }

    // The view's pixels where no viewer sees the ground (explored or not),
    // away from the resting pointer; the share of black ones among the
    // explored is counted too.
    struct FogPixels {
        std::vector<uint32_t> pixels;
        size_t explored = 0;
        size_t exploredBlack = 0;
    };
    FogPixels ReadFog()
    {
        FogPixels out;
        const testhooks::Frame frame = testhooks::CapturedFrame();
        const RECT view = m_road.ViewRect();
        for (LONG y = view.top; y < std::min<LONG>(view.bottom, frame.height); ++y)
            for (LONG x = view.left; x < std::min<LONG>(view.right, frame.width); ++x) {
                if (std::abs(x - kRestX) < kPointerBox && std::abs(y - kRestY) < kPointerBox)
                    continue;
                uint8_t cell = 0;
                if (!FogAt({x, y}, cell) || (cell & CVisibility::ViewerBits) != 0)
                    continue;
                const uint32_t pixel = frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)] & 0xFFFFFF;
                out.pixels.push_back(pixel);
                if (cell & CVisibility::ExploredBit) {
                    ++out.explored;
                    out.exploredBlack += pixel == 0;
                }
            }
        return out;
    }

    // A control of type T on a screen, its panel's id given back; null when
    // the screen has none.
    template <class T> static T* FindControl(CGameScreen& screen, uint32_t& panel)
    {
        for (POSITION p = screen.m_manager.m_lPanels.GetHeadPosition(); p != nullptr;) {
            CUILayoutPanel* pPanel = screen.m_manager.m_lPanels.GetNext(p);
            for (POSITION c = pPanel->m_lControls.GetHeadPosition(); c != nullptr;)
                if (auto* pControl = dynamic_cast<T*>(pPanel->m_lControls.GetNext(c))) {
                    panel = pPanel->m_nID;
                    return pControl;
                }
        }
        return nullptr;
    }
    // Clicks the menu button of type T on the current screen; false when it
    // has none.
    template <class T> bool ClickMenuButton()
    {
        auto* pScreen = dynamic_cast<CGameScreen*>(m_road.Current());
        uint32_t panel = 0;
        T* pButton = pScreen != nullptr ? FindControl<T>(*pScreen, panel) : nullptr;
        return pButton != nullptr && m_road.ClickControl(pScreen->m_manager, panel, pButton->m_nID);
    }
    // Opens a screen with its menu button of type T on the world screen's
    // bar and goes back to play with the same button on that screen, as a
    // player toggles it; "" or what went wrong.
    template <class T> std::string VisitByMenuButton(CGameScreen* pScreen, const char* what)
    {
        CZvVtxScreenWorld& world = m_road.World();
        if (!ClickMenuButton<T>())
            return std::string("the world screen has no menu button for the ") + what;
        if (!m_road.TickUntil([&] { return m_road.Current() == pScreen; }, Road::kMostSwitchTicks))
            return std::string("the menu button did not open the ") + what;
        m_road.Tick(3);
        if (!ClickMenuButton<T>())
            return std::string("the ") + what + " has no menu button of its own";
        if (!m_road.TickUntil([&] { return m_road.Current() == &world; }, Road::kMostSwitchTicks))
            return std::string("the menu button did not leave the ") + what;
        Rest();
        // Once more with the pointer outside the window, left with Esc: the
        // screen's own last draw, not the pointer's, is the one before the
        // world screen's first frame.
        if (!ClickMenuButton<T>())
            return std::string("the world screen has no menu button for the ") + what;
        if (!m_road.TickUntil([&] { return m_road.Current() == pScreen; }, Road::kMostSwitchTicks))
            return std::string("the menu button did not open the ") + what;
        testhooks::InjectPointer(m_road.App().m_clientRect.right + 20, m_road.App().m_clientRect.bottom + 20);
        m_road.Tick(3);
        m_road.PressKey(VK_ESCAPE);
        if (!m_road.TickUntil([&] { return m_road.Current() == &world; }, Road::kMostSwitchTicks))
            return std::string("Esc did not leave the ") + what;
        Rest();
        return "";
    }
};

TEST_F(WorldRedrawnTest, TheFogIsDrawnAsBeforeAfterTheInventoryAndThePriestSpellScreen)
{
    // Paused, nothing moves while frames are compared.
    m_road.PressKey(VK_SPACE);
    ASSERT_TRUE(m_road.World().m_paused);
    Rest();
    const FogPixels before = ReadFog();
    m_road.CaptureDrawn("fog-before", m_road.ViewRect());
    ASSERT_GT(before.explored, 0u) << "the walk left no explored ground out of sight in the view";
    // Out of sight, explored ground shows through the dither.
    EXPECT_LT(before.exploredBlack * 4, before.explored * 3)
        << before.exploredBlack << " of " << before.explored << " pixels black";

    ASSERT_EQ(VisitByMenuButton<CUIControlMenuButtonInventory>(m_road.App().m_pScreenInventory, "inventory"), "");
    m_road.CaptureDrawn("fog-after-inventory", m_road.ViewRect());
    EXPECT_TRUE(ReadFog().pixels == before.pixels) << "after the inventory";

    ASSERT_EQ(
        VisitByMenuButton<CUIControlMenuButtonPriestSpell>(m_road.App().m_pScreenPriestSpell, "priest spell screen"),
        "");
    m_road.CaptureDrawn("fog-after-priest-spells", m_road.ViewRect());
    EXPECT_TRUE(ReadFog().pixels == before.pixels) << "after the priest spell screen";
}

TEST_F(WorldRedrawnTest, AfterASaveTheBarIsDrawnAsBefore)
{
    const RECT bar = {0, fixtures::kBarTop, 1280, fixtures::kBarTop + fixtures::kBarHeight};
    // Until the sage's ward has played the game cannot be saved.
    ASSERT_TRUE(m_road.TickUntil(
        [&] {
            DWORD reason = 0;
            return m_road.Game().CanSaveGame(reason, FALSE, FALSE) != FALSE;
        },
        1000));
    Rest();
    m_road.CaptureDrawn("bar-before-save", bar);
    const std::vector<uint32_t> before = Pixels(testhooks::CapturedFrame(), bar);
    playthrough::roadsave::GameState saved;
    std::string folder;
    ASSERT_EQ(playthrough::SaveToSlot(m_road, saved, folder), "");
    Rest();
    m_road.CaptureDrawn("bar-after-save", bar);
    const std::vector<uint32_t> after = Pixels(testhooks::CapturedFrame(), bar);
    ASSERT_EQ(after.size(), before.size());
    // The clock's face turns with the game time and the portraits blink at
    // random; the rest of the bar is as it was before the save.
    std::vector<RECT> moving(1);
    ASSERT_TRUE(Road::ControlRect(m_road.World().m_manager, fixtures::kWorldBarPanel, 0, moving[0]));
    RECT portrait{};
    for (uint32_t slot = 0; Road::ControlRect(m_road.World().m_manager, fixtures::kWorldPortraitPanel, slot, portrait) && slot < 6; ++slot)
        moving.push_back(portrait);
    ASSERT_GT(moving.size(), 1u) << "the bar shows no portrait";
    size_t differing = 0;
    RECT where = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (size_t i = 0; i < after.size(); ++i) {
        const POINT at = {LONG(i % 1280), bar.top + LONG(i / 1280)};
        if (after[i] == before[i] ||
            std::any_of(moving.begin(), moving.end(), [&](const RECT& r) { return PtInRect(&r, at) != FALSE; }))
            continue;
        ++differing;
        where = {std::min(where.left, at.x), std::min(where.top, at.y), std::max(where.right, at.x + 1),
                 std::max(where.bottom, at.y + 1)};
    }
    EXPECT_EQ(differing, 0u) << "within (" << where.left << ", " << where.top << ")-(" << where.right << ", "
                             << where.bottom << ")";
}

TEST_F(WorldRedrawnTest, AroundAnAreaSmallerThanTheViewTheViewIsBlack)
{
    using fixtures::DemoArea;
    ASSERT_EQ(playthrough::roadtravel::TakeRegion(m_road, DemoArea::TravelRegion, DemoArea::SecondArea,
                                                  DemoArea::SecondEntrance, DemoArea::SecondEntranceX,
                                                  DemoArea::SecondEntranceY),
              "");
    // The pointer over the area itself.
    m_road.MovePointer(DemoArea::SecondWidthInTiles * 32, DemoArea::SecondHeightInTiles * 32);
    m_road.Tick(3);
    const RECT view = m_road.ViewRect();
    const POINT end = m_road.OnScreen(DemoArea::SecondWidthInTiles * 64, DemoArea::SecondHeightInTiles * 64);
    ASSERT_LT(end.x, view.right);
    ASSERT_LT(end.y, view.bottom);
    m_road.CaptureDrawn("small-area", view);
    const testhooks::Frame frame = testhooks::CapturedFrame();
    for (const RECT& outside : {RECT{end.x, view.top, view.right, view.bottom}, RECT{view.left, end.y, end.x, view.bottom}}) {
        const std::vector<uint32_t> pixels = Pixels(frame, outside);
        ASSERT_FALSE(pixels.empty());
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0u), std::ptrdiff_t(pixels.size()))
            << "outside the area at (" << outside.left << ", " << outside.top << ")-(" << outside.right << ", "
            << outside.bottom << ")";
    }
}

} // namespace
