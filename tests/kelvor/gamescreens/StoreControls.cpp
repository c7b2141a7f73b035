// The store screen's controls: what each class is built with (captions and
// frames, through the screen's creators by label), how the item and healing
// rows draw (icon, count, greying, the press offset and the "STORTINT"
// tint), and, on the store's own layout, what the clicks, the repeat
// buttons, the donation entry and the scroll bars do to the screen.
//
// The construction and drawing tests stand the controls on panels of their
// own in the store screen's panel manager; the behaviour tests run on the
// store rig with a store open.
#include "kelvor/screen/ScreenRig.h"
#include "kelvor/gamescreens/StoreRig.h"

#include "app/CKelvorDravek.h"
#include "game/CItem.h"
#include "gamescreens/VtxScreenStore.h"
#include "gamescreens/VtxScreenStoreControls.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/LayoutWriter.h"
#include "kelvor/ui/UITestSupport.h"
#include "platform/DDrawFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace storecontrolstest {

// The captions' texts.
const std::map<uint32_t, std::string>& CaptionTexts()
{
    static const std::map<uint32_t, std::string> texts = {
        {4256, "Identify"},      {28641, "Done"},         {45303, "Purchase"},      {45304, "Sell"},
        {45305, "Steal"},        {45306, "Rent"},         {45307, "Donate"},        {45308, "Peasant Room"},
        {45310, "Merchant Room"}, {45313, "Noble Room"},  {45316, "Royal Suite"},
    };
    return texts;
}

// The icons and the tint, each a single colour:
// "STICON" (item icon) sequence 1 one 20 x 10 frame of kIconColour;
// "SPICON" (spell icon) sequence 0 one 40 x 40 frame of kSpellColour;
// "STORTINT" one 40 x 40 frame of kTintColour;
// "NUMBER" frame d of sequence 0 a 5 x 8 digit of DigitColour(d).
// All centred at (0, 0).
constexpr uint32_t kIconColour = 0x2060A0;
constexpr uint32_t kSpellColour = 0x40C020;
constexpr uint32_t kTintColour = 0xF0F0F0;
uint32_t DigitColour(int d) { return 0x100000u * uint32_t(d + 1) + 0x0808u; }

std::string SingleColourCells(uint16_t width, uint16_t height, uint32_t colour, int sequences)
{
    fixtures::CellAnimWriter a;
    std::vector<uint32_t> palette(256, 0);
    palette[10] = colour;
    a.SetPalette(palette);
    const uint16_t frame = uint16_t(a.AddFrame(width, height, 0, 0, std::vector<uint8_t>(width * height, 10), false));
    for (int s = 0; s < sequences; ++s)
        a.AddCycle({frame});
    return a.Bytes();
}

std::string NumberCells()
{
    fixtures::CellAnimWriter a;
    std::vector<uint32_t> palette(256, 0);
    std::vector<uint16_t> frames;
    for (int d = 0; d < 10; ++d) {
        palette[size_t(20 + d)] = DigitColour(d);
        frames.push_back(uint16_t(a.AddFrame(5, 8, 0, 0, std::vector<uint8_t>(40, uint8_t(20 + d)), false)));
    }
    a.SetPalette(palette);
    a.AddCycle(frames);
    return a.Bytes();
}

// An item whose icon is "STICON" and whose stack holds maxStack.
std::string ItemFile(uint16_t maxStack)
{
    fixtures::AbilityFileWriter item = fixtures::AbilityFileWriter::Item();
    item.SetHeader32(8, 0xFFFFFFFF).SetHeader32(12, 0xFFFFFFFF).SetHeader16(28, 20).SetHeader16(56, maxStack);
    item.SetHeaderName(58, "STICON").SetHeader32(76, 1);
    item.AddAbility(0, 0);
    return item.Bytes();
}

// A spell whose icon is named.
std::string SpellFile(const std::string& icon)
{
    fixtures::AbilityFileWriter spell = fixtures::AbilityFileWriter::Spell();
    spell.SetHeader32(8, 0xFFFFFFFF).SetHeaderName(58, icon);
    return spell.Bytes();
}

std::string ButtonRecord(uint32_t id, uint16_t x, uint16_t y, uint16_t normalFrame = 0)
{
    fixtures::PushButtonRecord r(id, x, y, 40, 40);
    r.normalFrame = normalFrame;
    return r.Bytes();
}

// The store screen with panels of the test's making, current, over a game
// with the caption texts, the cells, two items ("STACK" of 20, "SINGLE")
// and two spells ("SPHEAL" with its icon, "SPNOICON" naming a missing one).
class StoreControlParts : public ScreenRigTest {
protected:
    void SetUp() override
    {
        ScreenRigTest::SetUp();
        InstallTalkTable(CaptionTexts());
        if (HasFatalFailure())
            return;
        m_dir.WriteFile("override/STACK.ITM", ItemFile(20));
        m_dir.WriteFile("override/SINGLE.ITM", ItemFile(1));
        m_dir.WriteFile("override/SPHEAL.SPL", SpellFile("SPICON"));
        m_dir.WriteFile("override/SPNOICON.SPL", SpellFile("NOSUCH"));
        InstallFiles("BAM", {{"STICON", SingleColourCells(20, 10, kIconColour, 2)},
                             {"SPICON", SingleColourCells(40, 40, kSpellColour, 1)},
                             {"STORTINT", SingleColourCells(40, 40, kTintColour, 1)},
                             {"NUMBER", NumberCells()}});
        if (HasFatalFailure())
            return;
        m_store = new CVtxScreenStore;
        m_app->m_pScreenStore = m_store;
        m_store->m_manager.m_pOwner = m_store;
        m_store->m_manager.m_bLoaded = TRUE;
        m_app->m_pCurrentScreen.store(m_store);
    }
    void TearDown() override
    {
        m_app->m_pCurrentScreen.store(nullptr);
        for (CItem* pItem : m_items)
            delete pItem;
        ScreenRigTest::TearDown();
    }

    CUILayoutPanel* AddPanel(uint32_t id, uint16_t x, uint16_t y)
    {
        const std::string bytes = fixtures::LayoutPanel(id, x, y, 300, 60).Bytes(0, 0);
        auto* pPanel = new CUILayoutPanel(&m_store->m_manager, reinterpret_cast<const uint8_t*>(bytes.data()));
        m_store->m_manager.AddPanel(pPanel);
        pPanel->SetVisible(TRUE);
        return pPanel;
    }
    // The control the screen's creator of a label builds from a button
    // record, appended to the panel.
    CUIControl* Create(int32_t label, CUILayoutPanel* pPanel, uint32_t id, uint16_t x = 10, uint16_t y = 5,
                       uint16_t normalFrame = 0)
    {
        const std::string rec = ButtonRecord(id, x, y, normalFrame);
        CUIControl* p = CVtxScreenStore::CreateLayoutControl(label, pPanel, reinterpret_cast<const uint8_t*>(rec.data()),
                                                             CUILayoutPanel::kSizeUnknown);
        if (p != nullptr) {
            pPanel->AppendControl(p);
            p->m_bVisible = 1;
            p->SetActive(TRUE);
        }
        return p;
    }
    template <class T>
    T* CreateAs(int32_t label, CUILayoutPanel* pPanel, uint32_t id, uint16_t x = 10, uint16_t y = 5)
    {
        return dynamic_cast<T*>(Create(label, pPanel, id, x, y));
    }
    CItem* NewItem(const char* name, int16_t count)
    {
        m_items.push_back(new CItem(CResourceName(name), count, 0, 0, 0, CItem::FlagIdentified));
        return m_items.back();
    }

    CVtxScreenStore* m_store = nullptr;
    std::vector<CItem*> m_items;
};

} // namespace storecontrolstest

using namespace storecontrolstest;

// ---- Construction ----

// Each text button's creator builds its class with its caption; the room
// pictures take theirs by control id.
TEST_F(StoreControlParts, EachTextButtonIsBuiltWithItsClassAndCaption)
{
    struct Case {
        int32_t label;
        uint32_t panel;
        uint32_t id;
        std::type_index type;
        uint32_t strref;
    };
    const std::vector<Case> cases = {
        {1, 3, 0, typeid(CUIControlButtonStoreDone), 28641},
        {3, 4, 0, typeid(CUIControlButtonStoreBuy), 45303},
        {4, 4, 1, typeid(CUIControlButtonStoreSell), 45304},
        {9, 5, 4, typeid(CUIControlButtonStoreIdentify), 4256},
        {11, 6, 3, typeid(CUIControlButtonStoreBuyHealing), 45303},
        {14, 7, 0, typeid(CUIControlButtonStoreSteal), 45305},
        {16, 8, 4, typeid(CUIControlButtonStoreRoomPicture), 45308},
        {16, 8, 5, typeid(CUIControlButtonStoreRoomPicture), 45310},
        {16, 8, 6, typeid(CUIControlButtonStoreRoomPicture), 45313},
        {16, 8, 7, typeid(CUIControlButtonStoreRoomPicture), 45316},
        {17, 8, 8, typeid(CUIControlButtonStoreRent), 45306},
        {20, 10, 2, typeid(CUIControlButtonStoreDonate), 45307},
        {23, 11, 0, typeid(CUIControlButtonStoreMessage), 28641},
        {23, 12, 1, typeid(CUIControlButtonStoreMessage), 28641},
        {25, 13, 3, typeid(CUIControlButtonStoreInfoDone), 28641},
        {25, 14, 4, typeid(CUIControlButtonStoreInfoDone), 28641},
    };
    std::map<uint32_t, CUILayoutPanel*> panels;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "label " << c.label << ", panel " << c.panel << ", control " << c.id);
        if (panels.count(c.panel) == 0)
            panels[c.panel] = AddPanel(c.panel, 0, 0);
        auto* pButton = dynamic_cast<CUIControlPushButton*>(Create(c.label, panels[c.panel], c.id));
        ASSERT_NE(pButton, nullptr);
        EXPECT_EQ(std::type_index(typeid(*pButton)), c.type);
        EXPECT_STREQ(static_cast<const char*>(pButton->GetText()), CaptionTexts().at(c.strref).c_str());
    }
}

// The toggles' frames: rows and function buttons show frame 2 when
// selected (a function button's unselected frame is its normal frame); the
// room toggles and room pictures have frames of their own.
TEST_F(StoreControlParts, TheTogglesCarryTheirFrames)
{
    struct Case {
        int32_t label;
        uint32_t panel;
        uint32_t id;
        uint16_t selected, unselected, pressed, disabled;
    };
    // The records give normal frame 5, pressed 0, disabled 0.
    const std::vector<Case> cases = {
        {2, 3, 1, 2, 5, 0, 0},   // function button
        {6, 4, 8, 2, 5, 0, 0},   // store row
        {8, 4, 17, 2, 5, 0, 0},  // party row
        {8, 5, 6, 2, 5, 0, 0},   // identify row
        {13, 6, 5, 2, 5, 0, 0},  // healing row
        {15, 8, 0, 2, 0, 1, 3},  // room toggle
        {16, 8, 4, 1, 0, 2, 3},  // room picture
    };
    std::map<uint32_t, CUILayoutPanel*> panels;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "label " << c.label << ", control " << c.id);
        if (panels.count(c.panel) == 0)
            panels[c.panel] = AddPanel(c.panel, 0, 0);
        auto* pToggle = dynamic_cast<CUIControlToggleButton*>(Create(c.label, panels[c.panel], c.id, 10, 5, 5));
        ASSERT_NE(pToggle, nullptr);
        EXPECT_EQ(pToggle->m_nSelectedFrame, c.selected);
        EXPECT_EQ(pToggle->m_nUnselectedFrame, c.unselected);
        EXPECT_EQ(pToggle->m_nPressedFrame, c.pressed);
        EXPECT_EQ(pToggle->m_nDisabledFrame, c.disabled);
        EXPECT_FALSE(pToggle->m_bSelected);
        EXPECT_EQ(pToggle->m_nStyleWord, 1);
    }
}

// A room picture outside controls 4 to 7 has no room type: an assertion.
TEST_F(StoreControlParts, ARoomPictureOutsideFourToSevenIsAnAssertion)
{
    CUILayoutPanel* pPanel = AddPanel(8, 0, 0);
    EXPECT_DEATH(Create(16, pPanel, 8), "Assertion failed");
}

// Setting a row's item or spell redraws only on a change.
TEST_F(StoreControlParts, ARowRedrawsOnlyWhenItsItemOrSpellChanges)
{
    CUILayoutPanel* pPanel = AddPanel(6, 0, 0);
    auto* pItemRow = CreateAs<CUIControlButtonStoreItem>(6, AddPanel(4, 0, 0), 8);
    auto* pHealing = CreateAs<CUIControlButtonStoreHealing>(13, pPanel, 5);
    ASSERT_NE(pItemRow, nullptr);
    ASSERT_NE(pHealing, nullptr);
    CItem* pItem = NewItem("SINGLE", 1);
    const std::vector<std::pair<CUIControlPushButton*, std::function<void()>>> setters = {
        {pItemRow, [&] { pItemRow->SetItem(pItem); }},
        {pHealing, [&] { pHealing->SetSpell(CResourceName("SPHEAL")); }},
    };
    for (const auto& [pButton, set] : setters) {
        pButton->m_nRedrawCountdown.store(0);
        set();
        EXPECT_GT(pButton->m_nRedrawCountdown.load(), 0) << pButton->m_nID;
        pButton->m_nRedrawCountdown.store(0);
        set();
        EXPECT_EQ(pButton->m_nRedrawCountdown.load(), 0) << pButton->m_nID;
    }
    EXPECT_EQ(pItemRow->m_pItem, pItem);
    EXPECT_EQ(pHealing->m_spell, CResourceName("SPHEAL"));
}

// A function button's tooltip lies over its neighbours: hiding it redraws
// the whole bar.
TEST_F(StoreControlParts, HidingAFunctionTooltipRedrawsTheWholeBar)
{
    CUILayoutPanel* pBar = AddPanel(3, 0, 0);
    auto* pFunction = CreateAs<CUIControlButtonStoreFunction>(2, pBar, 1);
    ASSERT_NE(pFunction, nullptr);
    pBar->m_nRedrawCountdown.store(0);
    pBar->m_rDirty = RECT{0, 0, 0, 0};
    pFunction->m_bTooltipShown = 1;
    pFunction->HideTooltip();
    EXPECT_EQ(pFunction->m_bTooltipShown, 0);
    EXPECT_EQ(pBar->m_rDirty.right, pBar->m_nLastColumn);
    EXPECT_EQ(pBar->m_rDirty.bottom, pBar->m_nLastRow);
    EXPECT_GT(pBar->m_nRedrawCountdown.load(), 0);
}

// ---- Drawing ----

class StoreRowDrawing : public StoreControlParts {
protected:
    static constexpr int kW = 640;
    static constexpr int kH = 480;

    void SetUp() override
    {
        StoreControlParts::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(uitest::OpenDirectDraw(m_dd));
        m_back = ddtest::MakeSurface(m_dd, kW, kH, ddtest::k565);
        ASSERT_NE(m_back, nullptr);
        // The keyed scratch surface the cell renderer draws through.
        m_scratch = ddtest::MakeSurface(m_dd, 160, 160, ddtest::k565);
        ASSERT_NE(m_scratch, nullptr);
        DDCOLORKEY colorKey{0x07E0, 0x07E0};
        ASSERT_EQ(m_scratch->SetColorKey(DDCKEY_SRCBLT, &colorKey), DD_OK);
        m_mode.m_table[0] = m_back;
        m_mode.m_table[1] = m_scratch;
        m_mode.ReadPixelFormat(ddtest::PixelFormatOf(ddtest::k565));
        m_savedMode = m_store->m_videoMode;
        m_store->m_videoMode = &m_mode;
        // Panels at (100, 200); controls at (10, 5), 40 x 40: screen
        // (110, 205) to (149, 244).
        m_rows = AddPanel(4, 100, 200);
        m_healingPanel = AddPanel(6, 100, 200);
    }
    void TearDown() override
    {
        if (m_store != nullptr)
            m_store->m_videoMode = m_savedMode;
        uitest::ReleaseDirectDraw(m_dd, {m_back, m_scratch});
        StoreControlParts::TearDown();
    }
    void Clear() { ddtest::WritePixels(m_back, [](int, int) { return DWORD{0}; }); }
    DWORD Pixel(LONG x, LONG y) { return ddtest::ReadPixels(m_back)[size_t(y * kW + x)]; }
    static DWORD Rgb(uint32_t rgb) { return ddtest::Pack(ddtest::k565, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
    // Pixels of a rectangle of one colour.
    int CountOf(const RECT& r, DWORD colour)
    {
        const std::vector<DWORD> px = ddtest::ReadPixels(m_back);
        int n = 0;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                n += px[size_t(y * kW + x)] == colour ? 1 : 0;
        return n;
    }
    void Draw(CUIControlPushButton& button)
    {
        Clear();
        button.Render(TRUE);
    }

    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
    IDirectDrawSurface* m_scratch = nullptr;
    uitest::TableMode<2, 1> m_mode;
    CDisplayMode* m_savedMode = nullptr;
    CUILayoutPanel* m_rows = nullptr;
    CUILayoutPanel* m_healingPanel = nullptr;
};

// An item row draws the item's icon; a stack (maximum 2 or more) shows its
// count, a single item none. The icon of a 40 x 40 button lies at (14, 19)
// to (33, 28) from its corner; the count's ones digit at (25, 25), its tens
// at (20, 25), over the icon.
TEST_F(StoreRowDrawing, AnItemRowDrawsTheIconWithTheCountOfAStackOnly)
{
    auto* pRow = CreateAs<CUIControlButtonStoreItem>(6, m_rows, 8);
    ASSERT_NE(pRow, nullptr);
    const RECT r = pRow->GetScreenRect();
    Draw(*pRow);
    EXPECT_EQ(CountOf(r, 0), 40 * 40) << "no item, nothing";

    pRow->SetItem(NewItem("STACK", 15));
    Draw(*pRow);
    EXPECT_EQ(Pixel(r.left + 14, r.top + 19), Rgb(kIconColour));
    EXPECT_EQ(Pixel(r.left + 25, r.top + 26), Rgb(DigitColour(5)));
    EXPECT_EQ(Pixel(r.left + 20, r.top + 26), Rgb(DigitColour(1)));

    pRow->SetItem(NewItem("SINGLE", 15));
    Draw(*pRow);
    EXPECT_EQ(Pixel(r.left + 25, r.top + 26), Rgb(kIconColour)) << "a single item shows no count";
    EXPECT_EQ(CountOf(r, Rgb(kIconColour)), 20 * 10);
}

// The icon moves by the press offset while pressed and is greyed while
// the button is inactive; both kinds of item row draw alike.
TEST_F(StoreRowDrawing, TheIconFollowsThePressAndIsGreyedWhileInactive)
{
    auto* pStoreRow = CreateAs<CUIControlButtonStoreItem>(6, m_rows, 8, 10, 5);
    auto* pPartyRow = CreateAs<CUIControlButtonStorePartyItem>(8, m_rows, 17, 60, 5);
    for (CUIControlButtonStoreItem* pRow : {pStoreRow, static_cast<CUIControlButtonStoreItem*>(pPartyRow)}) {
        ASSERT_NE(pRow, nullptr);
        SCOPED_TRACE(pRow->m_nID);
        const RECT r = pRow->GetScreenRect();
        pRow->SetItem(NewItem("SINGLE", 1));
        pRow->m_nPressedTextOffsetX = 2;
        pRow->m_nPressedTextOffsetY = 3;
        pRow->m_bPressed = 1;
        Draw(*pRow);
        EXPECT_EQ(Pixel(r.left + 14, r.top + 19), DWORD{0});
        EXPECT_EQ(Pixel(r.left + 16, r.top + 22), Rgb(kIconColour));
        pRow->m_bPressed = 0;

        pRow->SetEnabled(FALSE);
        Draw(*pRow);
        const DWORD greyed = Pixel(r.left + 14, r.top + 19);
        EXPECT_NE(greyed, Rgb(kIconColour));
        EXPECT_NE(greyed, DWORD{0});
        pRow->SetEnabled(TRUE);
    }
}

// Style word 0 (the trader cannot use the thing) lays "STORTINT" over the
// whole button, icon and all; style word 1 does not.
TEST_F(StoreRowDrawing, StyleWordZeroTintsTheWholeRow)
{
    auto* pRow = CreateAs<CUIControlButtonStoreItem>(6, m_rows, 8, 10, 5);
    auto* pHealing = CreateAs<CUIControlButtonStoreHealing>(13, m_healingPanel, 5, 60, 5);
    ASSERT_NE(pRow, nullptr);
    ASSERT_NE(pHealing, nullptr);
    pRow->SetItem(NewItem("SINGLE", 1));
    pHealing->SetSpell(CResourceName("SPHEAL"));
    for (CUIControlPushButton* pButton : {static_cast<CUIControlPushButton*>(pRow),
                                          static_cast<CUIControlPushButton*>(pHealing)}) {
        SCOPED_TRACE(pButton->m_nID);
        const RECT r = pButton->GetScreenRect();
        pButton->SetStyleWord(1);
        Draw(*pButton);
        EXPECT_EQ(Pixel(r.left, r.top), DWORD{0});
        pButton->SetStyleWord(0);
        Draw(*pButton);
        EXPECT_NE(Pixel(r.left, r.top), DWORD{0}) << "the corner is tinted";
        EXPECT_NE(Pixel(r.left + 20, r.top + 20), Rgb(kIconColour)) << "so is the icon";
        EXPECT_NE(Pixel(r.left + 20, r.top + 20), Rgb(kSpellColour)) << "so is the icon";
    }
}

// A healing row draws frame 0 of its spell's icon from the button's corner,
// inside a border of 2 pixels at the left and top and 3 at the right and
// bottom; a press moves the picture and the clip's left and top edges.
TEST_F(StoreRowDrawing, AHealingRowDrawsTheSpellIconInsideItsBorder)
{
    auto* pHealing = CreateAs<CUIControlButtonStoreHealing>(13, m_healingPanel, 5);
    ASSERT_NE(pHealing, nullptr);
    const RECT r = pHealing->GetScreenRect();
    Draw(*pHealing);
    EXPECT_EQ(CountOf(r, 0), 40 * 40) << "no spell, nothing";

    pHealing->SetSpell(CResourceName("SPHEAL"));
    Draw(*pHealing);
    EXPECT_EQ(CountOf(r, Rgb(kSpellColour)), 35 * 35);
    EXPECT_EQ(Pixel(r.left + 2, r.top + 2), Rgb(kSpellColour));
    EXPECT_EQ(Pixel(r.left + 1, r.top + 2), DWORD{0});
    EXPECT_EQ(Pixel(r.right - 4, r.bottom - 4), Rgb(kSpellColour));
    EXPECT_EQ(Pixel(r.right - 3, r.bottom - 4), DWORD{0});

    pHealing->m_nPressedTextOffsetX = 2;
    pHealing->m_nPressedTextOffsetY = 3;
    pHealing->m_bPressed = 1;
    Draw(*pHealing);
    EXPECT_EQ(CountOf(r, Rgb(kSpellColour)), (40 - 4 - 3) * (40 - 5 - 3));
    EXPECT_EQ(Pixel(r.left + 4, r.top + 5), Rgb(kSpellColour));
    EXPECT_EQ(Pixel(r.left + 3, r.top + 5), DWORD{0});
}

// A spell whose icon cannot be drawn is a programming error.
TEST_F(StoreRowDrawing, AHealingIconThatCannotBeDrawnIsAnAssertion)
{
    auto* pHealing = CreateAs<CUIControlButtonStoreHealing>(13, m_healingPanel, 5);
    ASSERT_NE(pHealing, nullptr);
    pHealing->SetSpell(CResourceName("SPNOICON"));
    EXPECT_DEATH(pHealing->Render(TRUE), "Assertion failed");
}

// ---- On the store's own layout ----

namespace storecontrolstest {

using fixtures::kStoreBuySellPanel;
using fixtures::kStoreDonatePanel;
using fixtures::kStoreDrinksPanel;
using fixtures::kStoreFunctionBar;
using fixtures::kStoreHealingPanel;
using fixtures::kStoreIdentifyPanel;
using fixtures::kStoreRoomsPanel;
using fixtures::kStoreStealPanel;

// A store of every function over a party of one thief with gold; the
// store sells three items of type 20 and buys that type, and the thief
// carries two unidentified ones it may sell or have identified.
class StoreControlsTest : public StoreRigTest {
protected:
    static constexpr uint16_t kItemType = 20;

    void SetUp() override
    {
        StoreRigTest::SetUp();
        if (HasFatalFailure())
            return;
        Member thief;
        thief.classId = 4;
        thief.pickPockets = 90;
        ASSERT_NE(AddMember(thief), -1);
        SetGold(1000);
        SetReputation(100);
        fixtures::StoreWriter& store = StoreFile();
        store.flags = 0x7F;
        store.roomFlags = 0xF;
        store.roomPrices[0] = store.roomPrices[1] = store.roomPrices[2] = store.roomPrices[3] = 5;
        store.identifyPrice = 10;
        store.lore = 100;
        store.boughtTypes = {kItemType};
        for (const char* name : {"WARE0", "WARE1", "WARE2"})
            store.sales.push_back(StockItem(Ware(name), 5));
        store.spells = {{"SPPR102", 10}, {"SPPR307", 20}};
        for (int n = 0; n < 3; ++n)
            store.drinks.push_back({kDrinkNameRef + uint32_t(n), 2, 0});
        for (int p = 0; p < 2; ++p) {
            ItemDesc carried = Ware(p == 0 ? "CARRY0" : "CARRY1");
            carried.instanceFlags = 0;
            ASSERT_NE(PutBackpack(0, p, carried, 40), nullptr);
        }
    }
    static ItemDesc Ware(const char* name)
    {
        ItemDesc d;
        d.name = name;
        d.type = kItemType;
        return d;
    }
    // A text area's text without the blank its lines end in.
    std::string ShownText(uint32_t panel, uint32_t id)
    {
        std::string text = AreaText(panel, id);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }
    std::vector<int32_t> SelectedStoreRows()
    {
        std::vector<int32_t> rows;
        for (int32_t n = 0; n < Store().GetStoreRowCount(); ++n)
            if (Store().GetStoreRow(n).m_bSelected)
                rows.push_back(n);
        return rows;
    }
    std::vector<int32_t> SelectedHealingRows()
    {
        std::vector<int32_t> rows;
        for (int32_t n = 0; n < Store().GetHealingRowCount(); ++n)
            if (Store().GetHealingRow(n).m_bSelected)
                rows.push_back(n);
        return rows;
    }
};

} // namespace storecontrolstest

// On the steal panel one store row at most is chosen: a click on a second
// row drops the first, a click on the chosen row leaves none.
TEST_F(StoreControlsTest, TheStealPanelKeepsAtMostOneStoreRowChosen)
{
    OpenStore(kStoreStealPanel);
    ASSERT_EQ(Store().GetStoreRowCount(), 3);
    const uint32_t first = fixtures::kStoreStealFirstStoreRow;
    Click(kStoreStealPanel, first);
    EXPECT_EQ(SelectedStoreRows(), std::vector<int32_t>{0});
    Click(kStoreStealPanel, first + 1);
    EXPECT_EQ(SelectedStoreRows(), std::vector<int32_t>{1});
    auto* pRow = Control<CUIControlButtonStoreItem>(kStoreStealPanel, first + 1);
    ASSERT_NE(pRow, nullptr);
    EXPECT_TRUE(pRow->m_bSelected) << "the refresh shows the choice";
    Click(kStoreStealPanel, first + 1);
    EXPECT_TRUE(SelectedStoreRows().empty());
    EXPECT_FALSE(pRow->m_bSelected);
}

// Store and party rows change only while this machine holds the store;
// identify rows change for anyone. (Without the store the panels disable
// the rows, so the clicks go to the controls directly.)
TEST_F(StoreControlsTest, OnlyTheHolderChangesStoreAndPartyRowsButAnyoneIdentifyRows)
{
    struct Case {
        uint32_t panel;
        uint32_t control;
        bool holder;
        bool selectedAfter;
    };
    const std::vector<Case> cases = {
        {kStoreBuySellPanel, fixtures::kStoreBuyFirstStoreRow, true, true},
        {kStoreBuySellPanel, fixtures::kStoreBuyFirstStoreRow, false, false},
        {kStoreBuySellPanel, fixtures::kStoreBuyFirstPartyRow, true, true},
        {kStoreBuySellPanel, fixtures::kStoreBuyFirstPartyRow, false, false},
        {kStoreIdentifyPanel, fixtures::kStoreIdentifyFirstRow, true, true},
        {kStoreIdentifyPanel, fixtures::kStoreIdentifyFirstRow, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "panel " << c.panel << ", control " << c.control << ", holder " << c.holder);
        OpenStore(int32_t(c.panel));
        SetHolder(c.holder);
        auto* pRow = Control<CUIControlButtonStoreItem>(c.panel, c.control);
        ASSERT_NE(pRow, nullptr);
        pRow->OnLButtonClick(0, 0);
        CStoreListEntry row;
        if (c.panel == kStoreIdentifyPanel)
            row = Store().GetIdentifyRow(0);
        else if (c.control == fixtures::kStoreBuyFirstStoreRow)
            row = Store().GetStoreRow(0);
        else
            row = Store().GetPartyRow(0);
        ASSERT_NE(row.m_pItem, nullptr);
        EXPECT_EQ(row.m_bSelected != 0, c.selectedAfter);
        // The totals follow the choice.
        if (c.panel == kStoreIdentifyPanel)
            EXPECT_EQ(Store().m_identifyTotal, c.selectedAfter ? 10u : 0u);
        else if (c.control == fixtures::kStoreBuyFirstStoreRow)
            EXPECT_EQ(Store().m_buyTotal, c.selectedAfter ? row.m_nPrice : 0u);
        else
            EXPECT_EQ(Store().m_sellTotal, c.selectedAfter ? row.m_nPrice : 0u);
    }
}

// A healing row chosen by the holder is the only one chosen; holder or not,
// the click shows the spell's "SpelDesc" description on the panel.
TEST_F(StoreControlsTest, AHealingRowIsChosenAloneAndShowsItsDescription)
{
    OpenStore(kStoreHealingPanel);
    ASSERT_EQ(Store().GetHealingRowCount(), 2);
    const uint32_t first = fixtures::kStoreHealingFirstRow;
    Click(kStoreHealingPanel, first);
    Click(kStoreHealingPanel, first + 1);
    EXPECT_EQ(SelectedHealingRows(), std::vector<int32_t>{1});
    EXPECT_EQ(Store().m_healingTotal, 20u);
    EXPECT_EQ(ShownText(kStoreHealingPanel, fixtures::kStoreHealingText), "About SPPR307");

    SetHolder(false);
    Store().UpdateMainPanel();
    auto* pRow = Control<CUIControlButtonStoreHealing>(kStoreHealingPanel, first);
    ASSERT_NE(pRow, nullptr);
    pRow->OnLButtonClick(0, 0);
    EXPECT_EQ(SelectedHealingRows(), std::vector<int32_t>{1}) << "the choice stays";
    EXPECT_EQ(ShownText(kStoreHealingPanel, fixtures::kStoreHealingText), "About SPPR102");
}

// A right click on a row with an item or a spell opens its information
// pop-up; on a row past the end of its list it does nothing.
TEST_F(StoreControlsTest, ARightClickOnARowOpensItsInformation)
{
    OpenStore(kStoreBuySellPanel);
    RightClick(kStoreBuySellPanel, fixtures::kStoreBuyFirstStoreRow + 3);
    EXPECT_EQ(Store().GetTopPopup(), nullptr) << "row 3 of 3";
    RightClick(kStoreBuySellPanel, fixtures::kStoreBuyFirstPartyRow + 1);
    ASSERT_NE(Store().GetTopPopup(), nullptr);
    EXPECT_EQ(Store().GetTopPopup()->m_nID, uint32_t(CVtxScreenStore::PanelItemInfo));
    EXPECT_EQ(Store().m_pInfoItem, BackpackItem(0, 1));
    Click(fixtures::kStoreItemInfoPanel, fixtures::kStoreItemInfoDone);
    EXPECT_EQ(Store().GetTopPopup(), nullptr) << "Done closes it";

    Store().SelectStoreFunction(kStoreHealingPanel);
    RightClick(kStoreHealingPanel, fixtures::kStoreHealingFirstRow + 1);
    ASSERT_NE(Store().GetTopPopup(), nullptr);
    EXPECT_EQ(Store().GetTopPopup()->m_nID, uint32_t(CVtxScreenStore::PanelSpellInfo));
    EXPECT_EQ(Store().m_infoSpell, CResourceName("SPPR307"));
}

// Room toggle n and room picture n + 4 both choose room type n + 1, whose
// description the panel shows; with no room chosen it keeps the last one.
TEST_F(StoreControlsTest, ARoomToggleAndItsPictureChooseTheSameRoom)
{
    OpenStore(kStoreRoomsPanel);
    const std::vector<std::pair<uint32_t, int32_t>> cases = {{4, 1}, {0, 1}, {1, 2}, {5, 2},
                                                             {6, 3}, {2, 3}, {3, 4}, {7, 4}};
    for (const auto& [control, room] : cases) {
        SCOPED_TRACE(control);
        Store().m_selectedRoom = 0;
        auto* pButton = Control<CUIControlPushButton>(kStoreRoomsPanel, control);
        ASSERT_NE(pButton, nullptr);
        pButton->OnLButtonClick(0, 0);
        EXPECT_EQ(Store().m_selectedRoom, room);
    }
    Click(kStoreRoomsPanel, 4);
    EXPECT_EQ(ShownText(kStoreRoomsPanel, fixtures::kStoreRoomsText), Text(66865));
    Click(kStoreRoomsPanel, 3);
    EXPECT_EQ(ShownText(kStoreRoomsPanel, fixtures::kStoreRoomsText), Text(66868));
    auto* pPicture = Control<CUIControlButtonStoreRoomPicture>(kStoreRoomsPanel, 7);
    ASSERT_NE(pPicture, nullptr);
    EXPECT_TRUE(pPicture->m_bSelected) << "the picture of the same room shows the choice";
    Store().m_selectedRoom = 0;
    Store().UpdateMainPanel();
    EXPECT_EQ(ShownText(kStoreRoomsPanel, fixtures::kStoreRoomsText), Text(66868));
}

// The donation amount's buttons step once at the press and, from the 20th
// hover update on, once per update while held; raising stops at the party's
// gold, lowering at 0.
TEST_F(StoreControlsTest, TheDonationButtonsRepeatWhileHeldAndStopAtTheGoldAndAtZero)
{
    SetGold(3);
    OpenStore(kStoreDonatePanel);
    auto* pRaise = Control<CUIControlButtonStoreDonationStep>(kStoreDonatePanel, fixtures::kStoreDonationRaise);
    auto* pLower = Control<CUIControlButtonStoreDonationStep>(kStoreDonatePanel, fixtures::kStoreDonationLower);
    ASSERT_NE(pRaise, nullptr);
    ASSERT_NE(pLower, nullptr);
    auto hold = [&](CUIControlButtonStoreDonationStep& button, int updates) {
        button.OnLButtonDown(0, 0);
        for (int i = 0; i < updates; ++i)
            button.UpdateTooltip(FALSE);
    };
    Store().m_donationAmount = 0;
    hold(*pRaise, 0);
    EXPECT_EQ(Store().m_donationAmount, 1u) << "the press";
    for (int i = 0; i < 19; ++i)
        pRaise->UpdateTooltip(FALSE);
    EXPECT_EQ(Store().m_donationAmount, 1u) << "the delay";
    pRaise->UpdateTooltip(FALSE);
    EXPECT_EQ(Store().m_donationAmount, 2u) << "the first repeat";
    for (int i = 0; i < 10; ++i)
        pRaise->UpdateTooltip(FALSE);
    EXPECT_EQ(Store().m_donationAmount, 3u) << "the party's gold";
    pRaise->OnLButtonUp(0, 0);

    hold(*pLower, 40);
    EXPECT_EQ(Store().m_donationAmount, 0u);
    pLower->OnLButtonUp(0, 0);
    hold(*pLower, 0);
    EXPECT_EQ(Store().m_donationAmount, 0u) << "never below 0";
    pLower->OnLButtonUp(0, 0);

    hold(*pRaise, 0);
    pRaise->OnLButtonUp(0, 0);
    auto* pEntry = Control<CUIControlTextEntryStoreDonation>(kStoreDonatePanel, fixtures::kStoreDonationEntry);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_STREQ(static_cast<const char*>(pEntry->GetText()), "1");
}

// The typed donation is taken only from 1 to the party's gold; anything
// else (0, more than the gold, a negative number, no number) leaves the
// amount as it was.
TEST_F(StoreControlsTest, TheDonationEntryTakesOnlyOneToThePartysGold)
{
    SetGold(100);
    OpenStore(kStoreDonatePanel);
    auto* pEntry = Control<CUIControlTextEntryStoreDonation>(kStoreDonatePanel, fixtures::kStoreDonationEntry);
    ASSERT_NE(pEntry, nullptr);
    const std::vector<std::pair<const char*, uint32_t>> cases = {
        {"50", 50},          {"100", 100},       {"1", 1},     {" 42", 42},   {"42 gold", 42},
        {"0", 7},            {"101", 7},         {"-5", 7},    {"-4294967246", 7},
        {"4294967346", 7},   {"99999999999999999999", 7},      {"gold", 7},   {"", 7},
    };
    for (const auto& [typed, amount] : cases) {
        SCOPED_TRACE(typed);
        Store().m_donationAmount = 7;
        pEntry->SetText(CString(typed));
        pEntry->KillFocus();
        EXPECT_EQ(Store().m_donationAmount, amount);
        EXPECT_STREQ(static_cast<const char*>(pEntry->GetText()), std::to_string(amount).c_str())
            << "the refresh writes the amount back";
    }
}

// The drinks' scroll bar shows five of them: seven drinks scroll to first
// drink 2 at most, and page down from 0 goes straight there; three never
// scroll.
TEST_F(StoreControlsTest, TheDrinksScrollWithinTheirCount)
{
    struct Step {
        const char* what;
        void (CUIControlScroller::*op)();
        int32_t topWithSeven;
    };
    const std::vector<Step> steps = {
        {"page down", &CUIControlScroller::PageDown, 2}, {"scroll down", &CUIControlScroller::ScrollDown, 2},
        {"page up", &CUIControlScroller::PageUp, 0},     {"scroll up", &CUIControlScroller::ScrollUp, 0},
        {"scroll down", &CUIControlScroller::ScrollDown, 1}, {"page down", &CUIControlScroller::PageDown, 2},
    };
    for (int drinks : {7, 3}) {
        SCOPED_TRACE(drinks);
        StoreFile().drinks.clear();
        for (int n = 0; n < drinks; ++n)
            StoreFile().drinks.push_back({kDrinkNameRef + uint32_t(n % 3), 2, 0});
        if (Store().m_pStore != nullptr)
            Store().ReleaseStore();
        OpenStore(kStoreDrinksPanel);
        auto* pScroller = Control<CUIControlScrollerStoreDrinks>(kStoreDrinksPanel, fixtures::kStoreDrinksScroller);
        ASSERT_NE(pScroller, nullptr);
        ASSERT_EQ(Store().m_drinkTop, 0);
        for (const Step& step : steps) {
            (pScroller->*step.op)();
            EXPECT_EQ(Store().m_drinkTop, drinks == 7 ? step.topWithSeven : 0) << step.what;
        }
    }
}

// The knob sets the first row at last row x knob position / track length;
// a track of no length (or less) gives the first row instead of a
// division by zero.
TEST_F(StoreControlsTest, TheKnobOfATrackWithoutLengthShowsTheFirstRow)
{
    for (const char* name : {"WARE3", "WARE4", "WARE5"})
        StoreFile().sales.push_back(StockItem(Ware(name), 5));
    OpenStore(kStoreBuySellPanel);
    auto* pScroller = Control<CUIControlScrollerStoreList>(kStoreBuySellPanel, fixtures::kStoreBuyListScroller);
    ASSERT_NE(pScroller, nullptr);
    struct Case {
        int16_t track;
        int16_t knob;
        int32_t top;
    };
    // Six rows, four shown: the last first row is 2.
    const std::vector<Case> cases = {{0, 5, 0}, {-3, 5, 0}, {40, 0, 0}, {40, 20, 1}, {40, 40, 2}, {0, 0, 0}};
    std::vector<int32_t> tops;
    for (const Case& c : cases) {
        Store().m_storeTop = 2;
        pScroller->m_nTrackLength = c.track;
        pScroller->m_nKnobPosition = c.knob;
        pScroller->OnKnobMoved();
        tops.push_back(Store().m_storeTop);
    }
    ASSERT_EQ(Store().GetStoreRowCount(), 6);
    for (size_t n = 0; n < cases.size(); ++n)
        EXPECT_EQ(tops[n], cases[n].top) << "track " << cases[n].track << ", knob " << cases[n].knob;
}

// A function button shows its function; an empty one has none to show.
TEST_F(StoreControlsTest, AFunctionButtonSelectsItsFunctionAndAnEmptyOneIsAnAssertion)
{
    OpenStore();
    int32_t healingButton = -1;
    for (int32_t n = 0; n < CVtxScreenStore::kFunctionCount; ++n)
        if (Store().GetFunctionPanel(n) == int32_t(kStoreHealingPanel))
            healingButton = n;
    ASSERT_NE(healingButton, -1);
    auto* pHealing = Control<CUIControlButtonStoreFunction>(kStoreFunctionBar, uint32_t(1 + healingButton));
    ASSERT_NE(pHealing, nullptr);
    pHealing->OnLButtonClick(0, 0);
    EXPECT_EQ(Store().m_shownFunctionPanel, int32_t(kStoreHealingPanel));
    EXPECT_TRUE(pHealing->m_bSelected);

    StoreFile().flags = 0x3;
    StoreFile().roomFlags = 0;
    Store().ReleaseStore();
    OpenStore();
    auto* pSecond = Control<CUIControlButtonStoreFunction>(kStoreFunctionBar, 2);
    ASSERT_NE(pSecond, nullptr);
    ASSERT_EQ(Store().GetFunctionPanel(1), -1);
    EXPECT_DEATH(pSecond->OnLButtonClick(0, 0), "Assertion failed");
}

// Done leaves the store for the world screen.
TEST_F(StoreControlsTest, DoneLeavesTheStore)
{
    OpenStore(kStoreBuySellPanel);
    Click(kStoreFunctionBar, fixtures::kStoreDone);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_world);
}
