// ctest: keeps artefacts
// What a person reads on the demo's screens, played on the real application
// object and the whole demo data set (PlayThroughRoad.h) by input alone:
// the new character's portrait on the bar, the container pop-up's weight
// numbers whole inside their button, a quick item's icon inside its action
// button, the message log's key, the key bindings' row that shows it, and
// the priest screen's reason for a mage who has no priest spells, the
// record's class, title, to-hit base and saving throws. Each
// screen's frame is kept as an artefact ("NN-step.bmp").
#include "kelvor/app/PlayThroughRoad.h"
#include "kelvor/app/RoadStart.h"
#include "kelvor/app/RoadTalk.h"

#include "object/CGameContainer.h"
#include "menuscreens/VtxScreenKeyMaps.h"
#include "menuscreens/VtxScreenOptions.h"
#include "gamescreens/VtxScreenPriestSpell.h"
#include "charscreens/VtxScreenCharacter.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/Caption.h"

#include "fixtures/CharacterLayoutWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/KeyMapsLayoutWriter.h"
#include "fixtures/SpellLayoutWriter.h"
#include "fixtures/WorldLayoutWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using playthrough::Road;

// The key binding of the message log's button, its row on the first page
// of the key bindings, and the demo's key for it.
constexpr int32_t kLogBinding = 48;
constexpr uint32_t kLogRow = 16;
constexpr BYTE kLogKey = 'D';
// The action menu's quick-item tab and its first action button.
constexpr uint32_t kQuickItemTab = 4;
constexpr uint32_t kFirstActionButton = 6;
constexpr int32_t kActionButtonCell = 32;
// The record's class and title captions.
constexpr uint32_t kRecordClassCaption = 0x10000016;
constexpr uint32_t kRecordTitleCaption = 0x10000014;

uint32_t At(const testhooks::Frame& frame, int32_t x, int32_t y)
{
    return frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)] & 0xFFFFFF;
}

// The rows of a rectangle of the frame that hold a light pixel (each channel
// above 0xA0): the weight numbers' ink on the dark pop-up.
std::vector<int32_t> InkRows(const testhooks::Frame& frame, const RECT& rect)
{
    std::vector<int32_t> rows;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x) {
            const uint32_t p = At(frame, x, y);
            if ((p >> 16 & 0xFF) > 0xA0 && (p >> 8 & 0xFF) > 0xA0 && (p & 0xFF) > 0xA0) {
                rows.push_back(y - rect.top);
                break;
            }
        }
    return rows;
}

std::string CaptionOf(CUIManager& manager, uint32_t panel, uint32_t id)
{
    CUILayoutPanel* pPanel = manager.GetPanel(panel);
    auto* pCaption = pPanel != nullptr ? dynamic_cast<CUIControlCaption*>(pPanel->GetControl(id)) : nullptr;
    if (pCaption == nullptr)
        return "<no caption>";
    CString text;
    pCaption->GetText(text);
    return static_cast<LPCSTR>(text);
}

class DemoReadableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_road.Start(error)) << error;
        ASSERT_EQ(playthrough::NewCharacter(m_road), "");
        m_road.Tick(5);
    }
    void TearDown() override { m_road.Stop(); }

    Road m_road;
};

// The new character shows the demo's face on the bar; the chest's pop-up
// shows the weight and its limit as two whole rows of digits inside the
// weight button (the lower row used to hang out of it); a quick item's icon
// sits in its action button, over the button's middle.
TEST_F(DemoReadableTest, ThePortraitTheWeightAndAQuickItemShowWhole)
{
    Road& road = m_road;
    CGameSprite* pHero = nullptr;
    ASSERT_EQ(road.SelectProtagonist(pHero), "");
    EXPECT_TRUE(pHero->m_portraitImage.GetResourceName() == CResourceName(fixtures::DemoArea::LargePortrait));
    EXPECT_TRUE(road.CaptureDrawn("portrait", road.ViewRect()));

    CGameContainer* pChest = road.AreaObject<CGameContainer>(fixtures::DemoArea::Chest);
    ASSERT_NE(pChest, nullptr);
    ASSERT_EQ(playthrough::roadtalk::OpenByClick(road, *pChest, "the chest"), "");
    road.Tick(3);
    EXPECT_EQ(playthrough::roadtalk::CaptureContainer(road, "container"), "");
    RECT weight{};
    ASSERT_TRUE(
        Road::ControlRect(road.World().m_manager, fixtures::kContainerPanel, fixtures::kContainerWeight, weight));
    const std::vector<int32_t> rows = InkRows(testhooks::CapturedFrame(), weight);
    const int32_t height = weight.bottom - weight.top;
    int32_t upper = 0, lower = 0;
    for (int32_t y : rows)
        ++(y < height / 2 ? upper : lower);
    EXPECT_GT(upper, 0);
    EXPECT_EQ(lower, upper) << "the lower row of digits is cut off";
    EXPECT_TRUE(rows.empty() || rows.back() < height - 1) << "the lower row of digits reaches the button's edge";
    ASSERT_EQ(playthrough::roadtalk::CloseContainer(road), "");

    // The quick-item page with the first quick slot empty, then holding the
    // coins: what changes lies round the button's middle.
    road.ClickAt(640, 300, VK_RBUTTON);
    road.Tick(3);
    ASSERT_TRUE(road.ClickControl(road.World().m_manager, fixtures::kActionMenuPanel, kQuickItemTab));
    road.Tick(3);
    RECT button{};
    ASSERT_TRUE(Road::ControlRect(road.World().m_manager, fixtures::kActionMenuPanel, kFirstActionButton, button));
    const testhooks::Frame empty = testhooks::CapturedFrame();
    pHero->m_quickItems[0].m_icon = CResourceName(fixtures::DemoArea::CopperIcon);
    ASSERT_TRUE(road.ClickControl(road.World().m_manager, fixtures::kActionMenuPanel, kQuickItemTab));
    road.Tick(3);
    EXPECT_TRUE(road.CaptureDrawn("quick-item", road.ViewRect()));
    const testhooks::Frame shown = testhooks::CapturedFrame();
    RECT changed{button.right, button.bottom, button.left, button.top};
    for (int32_t y = button.top - kActionButtonCell; y < button.bottom + kActionButtonCell; ++y)
        for (int32_t x = button.left - kActionButtonCell; x < button.right + kActionButtonCell; ++x)
            if (At(empty, x, y) != At(shown, x, y)) {
                changed.left = std::min<LONG>(changed.left, x);
                changed.top = std::min<LONG>(changed.top, y);
                changed.right = std::max<LONG>(changed.right, x + 1);
                changed.bottom = std::max<LONG>(changed.bottom, y + 1);
            }
    ASSERT_LT(changed.left, changed.right) << "the quick item's icon is not drawn";
    EXPECT_GE(changed.left, button.left);
    EXPECT_GE(changed.top, button.top);
    EXPECT_LE(changed.right, button.left + kActionButtonCell);
    EXPECT_LE(changed.bottom, button.top + kActionButtonCell);
    EXPECT_LT(changed.left, button.left + kActionButtonCell / 2);
    EXPECT_GT(changed.right, button.left + kActionButtonCell / 2);
    road.ClickAt(640, 300, VK_RBUTTON);
    road.Tick(3);
}

// The demo's key map gives the message log's button its key: in play it
// enlarges the log and shrinks it again, and the key bindings show it on
// the log's row. The priest screen, shown for the mage, says why it holds
// nothing.
TEST_F(DemoReadableTest, TheLogKeyAndThePriestScreensReasonAreShown)
{
    Road& road = m_road;
    EXPECT_EQ(road.Game().m_keyMap[kLogBinding], kLogKey);
    CUILayoutPanel* pDialog = road.World().m_manager.GetPanel(CZvVtxScreenWorld::PanelDialog);
    ASSERT_NE(pDialog, nullptr);
    road.PressKey(kLogKey);
    road.Tick(3);
    EXPECT_TRUE(pDialog->m_bEnabled) << "the log's key did not enlarge the log";
    EXPECT_TRUE(road.CaptureDrawn("log", RECT{0, fixtures::kDialogPanelTop, 1280, fixtures::kBarTop}));
    road.PressKey(kLogKey);
    road.Tick(3);
    EXPECT_FALSE(pDialog->m_bEnabled) << "the log's key did not shrink the log again";

    road.PressKey('P');
    ASSERT_TRUE(road.TickUntil([&] { return road.Current() == road.App().m_pScreenPriestSpell; },
                               Road::kMostSwitchTicks));
    road.Tick(3);
    CVtxScreenPriestSpell& priest = *road.App().m_pScreenPriestSpell;
    EXPECT_FALSE(priest.m_manager.GetPanel(fixtures::kSpellMainPanel)->m_bActive);
    EXPECT_EQ(CaptionOf(priest.m_manager, fixtures::kSpellMainPanel, fixtures::kSpellExtraCaption),
              "Cannot cast priest spells");
    RECT reason{};
    ASSERT_TRUE(Road::ControlRect(priest.m_manager, fixtures::kSpellMainPanel, fixtures::kSpellExtraCaption, reason));
    EXPECT_TRUE(road.CaptureDrawn("priest", reason));
    road.PressKey(VK_ESCAPE);
    road.Tick(3);

    road.PressKey('O');
    ASSERT_TRUE(road.TickUntil([&] { return road.Current() == road.App().m_pScreenOptions; }, Road::kMostSwitchTicks));
    road.PressKey('K');
    ASSERT_TRUE(road.TickUntil([&] { return road.Current() == road.App().m_pScreenKeyMaps; }, Road::kMostSwitchTicks));
    road.Tick(3);
    CUIManager& keys = road.App().m_pScreenKeyMaps->m_manager;
    EXPECT_EQ(CaptionOf(keys, fixtures::kKeyMapsMainPanel, fixtures::kKeyMapsKeyCaption + kLogRow), "D");
    RECT row{};
    ASSERT_TRUE(Road::ControlRect(keys, fixtures::kKeyMapsMainPanel, fixtures::kKeyMapsKeyCaption + kLogRow, row));
    EXPECT_TRUE(road.CaptureDrawn("key-bindings", row));
}

// The record of the new mage names its class and its title, and its
// information gives the to-hit base and the saving throws of a first-level
// mage, each under its own label.
TEST_F(DemoReadableTest, TheRecordShowsTheClassTitleAndValues)
{
    Road& road = m_road;
    road.PressKey('S');
    ASSERT_TRUE(road.TickUntil([&] { return road.Current() == road.App().m_pScreenCharacter; },
                               Road::kMostSwitchTicks));
    road.Tick(3);
    CUIManager& record = road.App().m_pScreenCharacter->m_manager;
    EXPECT_EQ(CaptionOf(record, fixtures::kRecMainPanel, kRecordClassCaption), "Mage");
    EXPECT_EQ(CaptionOf(record, fixtures::kRecMainPanel, kRecordTitleCaption), "Human");
    auto* pArea = dynamic_cast<CUIControlTextArea*>(
        record.GetPanel(fixtures::kRecMainPanel)->GetControl(fixtures::kRecInfoText));
    ASSERT_NE(pArea, nullptr);
    std::vector<std::string> lines;
    CString label, text;
    for (int32_t n = 0; pArea->GetString(n, label, text); ++n) {
        std::string line = static_cast<LPCSTR>(text);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        lines.push_back(line);
    }
    auto shown = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(shown("To-hit base: 20"));
    EXPECT_TRUE(shown("Death: 14"));
    EXPECT_TRUE(shown("Spells: 18"));
    EXPECT_FALSE(shown("Combat: 0"));
    EXPECT_TRUE(road.CaptureDrawn("record", RECT{0, 0, 1280, fixtures::kBarTop}));
    road.PressKey(VK_ESCAPE);
    road.Tick(3);
}

} // namespace
