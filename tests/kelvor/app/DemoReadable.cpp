// ctest: keeps artefacts
// What a person reads on the demo's screens, played on the real application
// object and the whole demo data set (PlayThroughRoad.h) by input alone:
// the new character's portrait on the bar, the container pop-up's weight
// numbers whole inside their button, a quick item's icon inside its action
// button, the message log's key, the key bindings' row that shows it, and
// the priest screen's reason for a mage who has no priest spells, the
// record's class, title, to-hit base and saving throws and the words of its
// Information pop-up, the key bindings' page buttons, the action menu's
// tabs with their words, its page buttons' arrows and its grip handles, and
// the hit points whole under the portrait. Each screen's frame is kept as an
// artefact ("NN-step.bmp", in a folder of the test's name).
#include "kelvor/app/PlayThroughRoad.h"
#include "kelvor/app/RoadStart.h"
#include "kelvor/app/RoadTalk.h"
#include "kelvor/screen/ScreenRig.h"

#include "object/CGameContainer.h"
#include "menuscreens/VtxScreenKeyMaps.h"
#include "menuscreens/VtxScreenOptions.h"
#include "gamescreens/VtxScreenPriestSpell.h"
#include "charscreens/VtxScreenCharacter.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/Caption.h"

#include "fixtures/CharacterLayoutWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/DemoScreensWriter.h"
#include "fixtures/FontRasteriser.h"
#include "fixtures/KeyMapsLayoutWriter.h"
#include "fixtures/SpellLayoutWriter.h"
#include "fixtures/WorldLayoutWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// The box of a frame's pixels for which ink(pixel) holds, and how many
// rows and columns hold one; empty (left >= right) when none does.
struct InkBox {
    RECT box{0, 0, 0, 0};
    int32_t rows = 0;
    int32_t columns = 0;
};
template <class Ink>
InkBox FindInk(const testhooks::Frame& frame, const RECT& rect, Ink ink)
{
    InkBox found;
    found.box = RECT{rect.right, rect.bottom, rect.left, rect.top};
    std::vector<bool> column(size_t(rect.right - rect.left), false);
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        bool row = false;
        for (int32_t x = rect.left; x < rect.right; ++x) {
            if (!ink(At(frame, x, y)))
                continue;
            row = true;
            column[size_t(x - rect.left)] = true;
            found.box.left = std::min<LONG>(found.box.left, x);
            found.box.top = std::min<LONG>(found.box.top, y);
            found.box.right = std::max<LONG>(found.box.right, x + 1);
            found.box.bottom = std::max<LONG>(found.box.bottom, y + 1);
        }
        found.rows += row ? 1 : 0;
    }
    found.columns = int32_t(std::count(column.begin(), column.end(), true));
    return found;
}

// Each channel above the level.
bool Light(uint32_t p, uint32_t level)
{
    return (p >> 16 & 0xFF) > level && (p >> 8 & 0xFF) > level && (p & 0xFF) > level;
}

// Each channel within 8 of the other colour's (a frame's 16-bit pixels
// keep the top bits of a colour only).
bool Near(uint32_t a, uint32_t b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8)
            return false;
    return true;
}

// The rows and columns of a word as the typeface sets it that its solid
// ink (coverage of half or more) reaches.
InkBox WordInk(fixtures::Typeface face, int size, const std::string& word)
{
    const fixtures::TextCoverage line = fixtures::RasteriseLine(face, size, word);
    testhooks::Frame frame{line.width, line.height, {}};
    for (uint8_t v : line.pixels)
        frame.pixels.push_back(v >= 128 ? 0xFFFFFF : 0);
    return FindInk(frame, RECT{0, 0, line.width, line.height}, [](uint32_t p) { return p != 0; });
}

// A caption's text on a screen ("<no caption>" when it is missing).
std::string CaptionOf(CGameScreen& screen, uint32_t panel, uint32_t id)
{
    return screenrig::CaptionText(screenrig::ControlOf<CUIControlCaption>(screen, panel, id));
}

class DemoReadableTest : public playthrough::NewCharacterTest {
protected:
    void SetUp() override
    {
        playthrough::NewCharacterTest::SetUp();
        if (HasFatalFailure())
            return;
        m_road.Tick(5);
    }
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

// The hit points under the portrait show whole in the box the bar gives
// them (it used to be 6 pixels high, with black numbers cut in half), in
// the full-health green on a plate dark enough to read them on. The action
// menu's five tabs carry their words (they were blank blocks), its drag
// handles are grip strips down its sides, and once the spell list runs
// past a page the page buttons show arrows that point the way they turn.
TEST_F(DemoReadableTest, TheHitPointsAndTheActionMenuRead)
{
    Road& road = m_road;
    CUIManager& manager = road.World().m_manager;
    road.Tick(4);
    EXPECT_TRUE(road.CaptureDrawn("hit-points", road.ViewRect()));
    testhooks::Frame frame = testhooks::CapturedFrame();

    CUILayoutPanel* pBar = manager.GetPanel(fixtures::kWorldPortraitPanel);
    auto* pHitPoints = pBar != nullptr ? dynamic_cast<CUIControlPushButton*>(pBar->GetControl(6)) : nullptr;
    ASSERT_NE(pHitPoints, nullptr);
    const std::string text = static_cast<LPCSTR>(pHitPoints->m_sText);
    ASSERT_FALSE(text.empty());
    RECT box{};
    ASSERT_TRUE(Road::ControlRect(manager, fixtures::kWorldPortraitPanel, 6, box));
    const uint32_t plate = At(frame, (box.left + box.right) / 2, box.top + 1);
    const InkBox numbers = FindInk(frame, box, [](uint32_t p) { return (p >> 8 & 0xFF) > 0xA0 && (p >> 16) < 0x80; });
    const InkBox expected = WordInk(fixtures::Typeface::SansBold, fixtures::DemoScreens::ButtonFontSize, text);
    EXPECT_GE(numbers.rows, expected.rows - 1) << "\"" << text << "\" is cut off";
    EXPECT_GE(numbers.columns, expected.columns - 2) << "\"" << text << "\" is cut off";
    EXPECT_GT(numbers.box.top, box.top) << "the numbers reach the box's top";
    EXPECT_LT(numbers.box.bottom, box.bottom) << "the numbers reach the box's bottom";
    EXPECT_FALSE(Light(plate, 0x60)) << "the numbers' plate is too light for them";
    // They read in the glyphs of the button's font.
    EXPECT_EQ(playthrough::TextLegible(manager, fixtures::kWorldPortraitPanel, 6, text, "hit points"), "");

    // The menu as it opens: each tab its word, whole inside the tab and
    // read in the glyphs it is painted in.
    road.ClickAt(640, 300, VK_RBUTTON);
    road.Tick(3);
    ASSERT_EQ(road.World().m_popupPanelId, int32_t(fixtures::kActionMenuPanel));
    EXPECT_TRUE(road.CaptureDrawn("action-menu", road.ViewRect()));
    frame = testhooks::CapturedFrame();
    for (uint32_t i = 0; i < fixtures::kActionTabs; ++i) {
        const std::string word = fixtures::kActionTabWords[i];
        RECT tab{};
        ASSERT_TRUE(Road::ControlRect(manager, fixtures::kActionMenuPanel, 1 + i, tab));
        const InkBox ink = FindInk(frame, tab, [](uint32_t p) { return Light(p, 0xB8); });
        const InkBox set = WordInk(fixtures::Typeface::SansBold, fixtures::kActionTabFontSize, word);
        EXPECT_NEAR(ink.box.right - ink.box.left, set.box.right - set.box.left, 2) << word;
        EXPECT_NEAR(ink.rows, set.rows, 2) << word;
        EXPECT_GT(ink.box.left, tab.left) << word;
        EXPECT_LT(ink.box.right, tab.right) << word;
        EXPECT_EQ(playthrough::PaintedLabelLegible(road, manager, fixtures::kActionMenuPanel, 1 + i, word,
                                                   fixtures::Typeface::SansBold, fixtures::kActionTabFontSize,
                                                   "action menu tab"),
                  "");
    }
    // The first page's five buttons (map, journal, inventory, record,
    // spells) each show a word, not a block of one colour.
    for (uint32_t i = 0; i < CZvVtxButtonArray::ButtonCount; ++i) {
        RECT button{};
        ASSERT_TRUE(Road::ControlRect(manager, fixtures::kActionMenuPanel, kFirstActionButton + i, button));
        const InkBox word = FindInk(frame, button, [](uint32_t p) { return Light(p, 0xB8); });
        EXPECT_GE(word.rows, 5) << "action button " << i;
        EXPECT_GE(word.columns, 8) << "action button " << i;
    }
    // The handles: drawn over their whole strip, lighter dots on a plate.
    for (uint32_t id : {11u, 12u}) {
        RECT handle{};
        ASSERT_TRUE(Road::ControlRect(manager, fixtures::kActionMenuPanel, id, handle));
        const CUILayoutPanel* pMenu = manager.GetPanel(fixtures::kActionMenuPanel);
        int32_t background = 0;
        for (int32_t y = handle.top; y < handle.bottom; ++y)
            for (int32_t x = handle.left; x < handle.right; ++x)
                background += Near(At(frame, x, y), fixtures::WorldPanelBackgroundColour(
                                                        fixtures::kActionMenuPanel, x - pMenu->m_nX, y - pMenu->m_nY))
                                  ? 1
                                  : 0;
        EXPECT_EQ(background, 0) << "handle " << id;
        EXPECT_GT(FindInk(frame, handle, [](uint32_t p) { return Light(p, 0x70); }).rows, 10) << "handle " << id;
    }

    // The spell tab, the hero given more ready spells than a page holds:
    // the next page's button shows; on the second page the previous page's
    // does.
    CGameSprite* pHero = nullptr;
    ASSERT_EQ(road.SelectProtagonist(pHero), "");
    using fixtures::DemoArea;
    for (const char* spell : {DemoArea::ChainSpell, DemoArea::FireballSpell, DemoArea::BurstSpell,
                              DemoArea::HomingMissileSpell, DemoArea::BallRingSpell, DemoArea::GlobeSpell,
                              DemoArea::BlindingBurstSpell}) {
        auto* pCopy = new CMemorizedSpell;
        pCopy->m_resRef = CResourceName(spell);
        pCopy->m_flags = CMemorizedSpell::FLAG_READY;
        pHero->m_memorizedMage[0].AddTail(pCopy);
    }
    ASSERT_TRUE(road.ClickControl(manager, fixtures::kActionMenuPanel, 3));
    road.Tick(3);
    CUILayoutPanel* pMenu = manager.GetPanel(fixtures::kActionMenuPanel);
    CUIControl* pNext = pMenu->GetControl(14);
    CUIControl* pPrevious = pMenu->GetControl(13);
    ASSERT_NE(pNext, nullptr);
    ASSERT_NE(pPrevious, nullptr);
    ASSERT_TRUE(pNext->m_bActive) << "the spell list fits one page ("
                                  << road.Game().m_actionButtons.m_spellButtonList->GetCount() << " spells)";
    // An arrow's widest column is its base, on the side away from its point;
    // the frame is taken with the pointer away from the button.
    auto baseColumn = [&](uint32_t id, const char* step) {
        road.MovePointer(640, 500);
        road.Tick(3);
        EXPECT_TRUE(road.CaptureDrawn(step, road.ViewRect()));
        const testhooks::Frame shown = testhooks::CapturedFrame();
        RECT r{};
        EXPECT_TRUE(Road::ControlRect(manager, fixtures::kActionMenuPanel, id, r));
        int32_t best = -1, most = 0;
        for (int32_t x = r.left + 2; x < r.right - 2; ++x) {
            int32_t n = 0;
            for (int32_t y = r.top + 2; y < r.bottom - 2; ++y)
                n += Light(At(shown, x, y), 0xA0) ? 1 : 0;
            if (n > most) {
                most = n;
                best = x - r.left;
            }
        }
        EXPECT_GT(most, 4) << "no arrow on page button " << id;
        return best;
    };
    EXPECT_LT(baseColumn(14, "next-page"), fixtures::kActionPageWidth / 2)
        << "the next page's arrow does not point right";
    ASSERT_TRUE(road.ClickControl(manager, fixtures::kActionMenuPanel, 14));
    road.Tick(3);
    ASSERT_TRUE(pPrevious->m_bActive);
    EXPECT_GT(baseColumn(13, "previous-page"), fixtures::kActionPageWidth / 2)
        << "the previous page's arrow does not point left";
    road.ClickAt(640, 300, VK_RBUTTON);
    road.Tick(3);
}

// The demo's key map gives the message log's button its key: in play it
// enlarges the log and shrinks it again, and the key bindings show it on
// the log's row, their page buttons worded. The priest screen, shown for the mage, says why it holds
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
    EXPECT_EQ(CaptionOf(priest, fixtures::kSpellMainPanel, fixtures::kSpellExtraCaption),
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
    CVtxScreenKeyMaps& keyMaps = *road.App().m_pScreenKeyMaps;
    CUIManager& keys = keyMaps.m_manager;
    EXPECT_EQ(CaptionOf(keyMaps, fixtures::kKeyMapsMainPanel, fixtures::kKeyMapsKeyCaption + kLogRow), "D");
    RECT row{};
    ASSERT_TRUE(Road::ControlRect(keys, fixtures::kKeyMapsMainPanel, fixtures::kKeyMapsKeyCaption + kLogRow, row));
    EXPECT_TRUE(road.CaptureDrawn("key-bindings", row));
    // The page buttons carry their words (they were blank).
    for (uint32_t button : {fixtures::kKeyMapsPreviousButton, fixtures::kKeyMapsNextButton})
        EXPECT_EQ(playthrough::PaintedLabelLegible(road, keys, fixtures::kKeyMapsMainPanel, button,
                                                   fixtures::kKeyMapsPageWords[button], fixtures::Typeface::SansBold,
                                                   fixtures::DemoScreens::ButtonFontSize, "key bindings"),
                  "");
}

// The record of the new mage names its class and its title, and its
// information gives the to-hit base and the saving throws of a first-level
// mage, each under its own label; the Information pop-up names each of its
// values (it listed ten values without a word).
TEST_F(DemoReadableTest, TheRecordShowsTheClassTitleAndValues)
{
    Road& road = m_road;
    road.PressKey('S');
    ASSERT_TRUE(road.TickUntil([&] { return road.Current() == road.App().m_pScreenCharacter; },
                               Road::kMostSwitchTicks));
    road.Tick(3);
    CVtxScreenCharacter& record = *road.App().m_pScreenCharacter;
    EXPECT_EQ(CaptionOf(record, fixtures::kRecMainPanel, kRecordClassCaption), "Mage");
    EXPECT_EQ(CaptionOf(record, fixtures::kRecMainPanel, kRecordTitleCaption), "Human");
    auto* pArea = screenrig::ControlOf<CUIControlTextArea>(record, fixtures::kRecMainPanel, fixtures::kRecInfoText);
    ASSERT_NE(pArea, nullptr);
    // The area's strings, one a line, joined by '|'.
    std::vector<std::string> lines;
    const std::string text = screenrig::AreaText(pArea);
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find('|', at), text.size());
        lines.push_back(playthrough::TrimmedLine(text.substr(at, end - at)));
        at = end + 1;
    }
    auto shown = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(shown("To-hit base: 20"));
    EXPECT_TRUE(shown("Death: 14"));
    EXPECT_TRUE(shown("Spells: 18"));
    EXPECT_FALSE(shown("Combat: 0"));
    EXPECT_TRUE(road.CaptureDrawn("record", RECT{0, 0, 1280, fixtures::kBarTop}));

    // The Information pop-up names each of its ten values: the words stand
    // on its picture at the left of the captions, which read too. (Its
    // button answers once a member has been chosen on the bar.)
    ASSERT_TRUE(road.ClickControl(record.m_manager, fixtures::kRecPortraitPanel, 0));
    road.Tick(3);
    ASSERT_TRUE(road.ClickControl(record.m_manager, fixtures::kRecMainPanel, fixtures::kRecDetails));
    road.Tick(3);
    CUILayoutPanel* pDetails = record.m_manager.GetPanel(fixtures::kRecDetailsPanel);
    ASSERT_NE(pDetails, nullptr);
    ASSERT_TRUE(pDetails->m_bEnabled) << "the Information button did not open its pop-up";
    EXPECT_EQ(playthrough::ScreenHolds(road, record.m_manager, {fixtures::kRecDetailsPanel}, "information"), "");
    EXPECT_EQ(playthrough::LabelsLegible(road, record.m_manager, {fixtures::kRecDetailsPanel}, "information"), "");
    EXPECT_TRUE(road.CaptureDrawn("information", RECT{0, 0, 1280, fixtures::kBarTop}));
    const testhooks::Frame frame = testhooks::CapturedFrame();
    for (uint32_t caption = 0x10000001; caption <= 0x1000000A; ++caption) {
        const std::string label = fixtures::CharacterDetailsLabel(caption);
        const fixtures::RecRect r = fixtures::CharacterDetailsLabelRect(caption);
        RECT where{pDetails->m_nX + r.x, pDetails->m_nY + r.y, pDetails->m_nX + r.x + r.w,
                   pDetails->m_nY + r.y + r.h};
        InflateRect(&where, 4, 4);
        glyphink::Found found;
        EXPECT_TRUE(glyphink::FindText(
            frame, where,
            glyphink::PaintedInk(fixtures::Typeface::SansBold, fixtures::DemoScreens::ButtonFontSize, label), found))
            << "the Information pop-up does not name its value " << std::hex << caption << " \"" << label << "\"";
    }
    ASSERT_TRUE(road.ClickControl(record.m_manager, fixtures::kRecDetailsPanel, 0));
    road.Tick(3);
    EXPECT_FALSE(pDetails->m_bEnabled) << "Done did not close the Information pop-up";
    road.PressKey(VK_ESCAPE);
    road.Tick(3);
}

} // namespace
