// The inventory's pop-up and portrait controls and the shared panel's
// default portrait: what a portrait click does with and without a carried
// item, the drop highlight, the default portrait's clicks on the screens it
// serves, the ability buttons, the fixed button texts and the controls that
// forward to the screen.
//
// The controls stand on panels of their own in the inventory screen's panel
// manager; where a click goes to "the current screen", that screen is a
// probe recording what it was asked.
#include "kelvor/screen/InventoryRig.h"
#include "kelvor/screen/WorldRig.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CItem.h"
#include "charscreens/VtxScreenInventory.h"
#include "charscreens/VtxScreenInventoryControls.h"
#include "gamescreens/VtxScreenMap.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/LayoutWriter.h"
#include "kelvor/ui/UITestSupport.h"
#include "platform/DDrawFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace inventorycontrolstest {

constexpr uint32_t kPortraitPanel = 1;
constexpr uint32_t kSplitPanel = 4;
constexpr uint32_t kAbilityPanel = 6;
constexpr uint32_t kMessagePanel = 9;
// Panel 1 at (0, 600); portrait i at (10 + 60 i, 5), 40 x 40.
constexpr int32_t kPortraitPanelX = 0;
constexpr int32_t kPortraitPanelY = 600;

std::string ButtonRecord(uint32_t id, uint16_t x, uint16_t y)
{
    fixtures::PushButtonRecord r(id, x, y, 40, 40);
    return r.Bytes();
}

// The cells "CPIC": sequence 0 one 20 x 10 frame of kPictureColour,
// sequence 1 one 20 x 10 frame of kIconColour, both centred at (0, 0).
constexpr uint32_t kPictureColour = 0xC08040;
constexpr uint32_t kIconColour = 0x2060A0;
std::string PictureCells()
{
    fixtures::CellAnimWriter a;
    std::vector<uint32_t> palette(256, 0);
    palette[10] = kPictureColour;
    palette[11] = kIconColour;
    a.SetPalette(palette);
    a.AddCycle({uint16_t(a.AddFrame(20, 10, 0, 0, std::vector<uint8_t>(200, 10), false))});
    a.AddCycle({uint16_t(a.AddFrame(20, 10, 0, 0, std::vector<uint8_t>(200, 11), false))});
    return a.Bytes();
}

// A one-handed item of its own name whose icon is "CPIC".
std::string ItemFile()
{
    fixtures::AbilityFileWriter item = fixtures::AbilityFileWriter::Item();
    item.SetHeader32(8, 903).SetHeader32(12, 0xFFFFFFFF).SetHeader16(28, 20).SetHeader16(56, 1);
    item.SetHeaderName(58, "CPIC").SetHeader32(76, 1);
    item.AddAbility(0, 0);
    return item.Bytes();
}

// A screen that records the members it is asked to select.
class ProbeScreen : public CGameScreen {
public:
    ProbeScreen() { SelectVideoMode(0); }
    void SelectPartyMember(int32_t nIndex) override { selected.push_back(nIndex); }
    std::vector<int32_t> selected;
};

// The area map screen with its portrait double-click hook recorded.
class ProbeMapScreen : public CVtxScreenMap {
public:
    void SpareHook(int32_t nValue1, int32_t nValue2) override { hooks.emplace_back(nValue1, nValue2); }
    std::vector<std::pair<int32_t, int32_t>> hooks;
};

class InventoryControlsTest : public WorldRigTest {
protected:
    void SetUp() override
    {
        WorldRigTest::SetUp();
        if (HasFatalFailure())
            return;
        m_dir.WriteFile("items/SWORD.ITM", ItemFile());
        m_dir.WriteFile("items/CPIC.BAM", PictureCells());
        ASSERT_TRUE(m_app->m_dimm.AddIndexedFolder(".\\items\\", TRUE));
        for (int i = 0; i < 3; ++i)
            m_members.push_back(AddPartyMember({300 + 40 * i, 300}));

        m_inventory = new CVtxScreenInventory;
        m_app->m_pScreenInventory = m_inventory;
        CUIManager& manager = m_inventory->m_manager;
        manager.m_pOwner = m_inventory;
        manager.m_bLoaded = TRUE;
        m_portraits = AddPanel(kPortraitPanel, kPortraitPanelX, kPortraitPanelY);
        for (uint32_t id = 0; id < 3; ++id)
            Add<CUIControlButtonInventoryPortrait>(m_portraits, id, uint16_t(10 + 60 * id), 5);
        m_abilities = AddPanel(kAbilityPanel, 400, 100);
        for (uint32_t id = 1; id <= 3; ++id)
            Add<CUIControlButtonInventoryAbility>(m_abilities, id, uint16_t(50 * id), 10);

        m_probe = new ProbeScreen;
        m_app->m_pCurrentScreen.store(m_probe);
    }
    void TearDown() override
    {
        m_app->m_pCurrentScreen.store(nullptr);
        delete m_probe;
        WorldRigTest::TearDown();
    }

    CUILayoutPanel* AddPanel(uint32_t id, uint16_t x, uint16_t y)
    {
        const std::string bytes = fixtures::LayoutPanel(id, x, y, 300, 60).Bytes(0, 0);
        auto* pPanel = new CUILayoutPanel(&m_inventory->m_manager, reinterpret_cast<const uint8_t*>(bytes.data()));
        m_inventory->m_manager.AddPanel(pPanel);
        pPanel->SetVisible(TRUE);
        return pPanel;
    }
    template <class T>
    T* Add(CUILayoutPanel* pPanel, uint32_t id, uint16_t x, uint16_t y)
    {
        const std::string rec = ButtonRecord(id, x, y);
        T* p = new T(pPanel, reinterpret_cast<const uint8_t*>(rec.data()));
        pPanel->AppendControl(p);
        p->m_bVisible = 1;
        p->SetActive(TRUE);
        return p;
    }
    CUIControlButtonInventoryPortrait* Portrait(uint32_t id)
    {
        return dynamic_cast<CUIControlButtonInventoryPortrait*>(m_portraits->GetControl(id));
    }
    CUIControlButtonInventoryAbility* Ability(uint32_t id)
    {
        return dynamic_cast<CUIControlButtonInventoryAbility*>(m_abilities->GetControl(id));
    }
    // The screen point at the centre of portrait id.
    static POINT PortraitCentre(uint32_t id)
    {
        return POINT{kPortraitPanelX + 10 + 60 * LONG(id) + 20, kPortraitPanelY + 5 + 20};
    }
    static CItem* NewItem() { return new CItem(CResourceName("SWORD"), 1, 0, 0, 0, CItem::FlagIdentified); }
    static CActionButtonRecord Record(const char* icon, int16_t count, DWORD tooltip)
    {
        CActionButtonRecord r;
        r.m_icon = CResourceName(icon);
        r.m_count = count;
        r.m_key.m_tooltip = tooltip;
        return r;
    }

    std::vector<int32_t> m_members;
    CVtxScreenInventory* m_inventory = nullptr;
    ProbeScreen* m_probe = nullptr;
    CUILayoutPanel* m_portraits = nullptr;
    CUILayoutPanel* m_abilities = nullptr;
};

} // namespace inventorycontrolstest

using namespace inventorycontrolstest;

// ---- The inventory's portraits ----

// Without a carried item a click selects the portrait's member; with one it
// hands the item over and selects nobody.
TEST_F(InventoryControlsTest, APortraitClickSelectsWithoutACarriedItemAndGivesWithOne)
{
    CUIControlButtonInventoryPortrait* pPortrait = Portrait(1);
    ASSERT_NE(pPortrait, nullptr);

    pPortrait->OnLButtonClick(0, 0);
    EXPECT_EQ(m_probe->selected, std::vector<int32_t>{1});
    EXPECT_FALSE(pPortrait->m_bGave);

    m_probe->selected.clear();
    m_inventory->m_pCursorItem = NewItem();
    pPortrait->OnLButtonClick(0, 0);
    EXPECT_TRUE(m_probe->selected.empty()) << "a hand-over selects nobody";
    EXPECT_TRUE(pPortrait->m_bGave);
}

// A double click after a hand-over is one more click: once the item has
// gone, it selects the member. Without a hand-over it is the base's double
// click, which selects nobody on this screen.
TEST_F(InventoryControlsTest, ADoubleClickAfterAHandOverIsAnotherClick)
{
    CUIControlButtonInventoryPortrait* pPortrait = Portrait(2);
    ASSERT_NE(pPortrait, nullptr);
    m_inventory->m_pCursorItem = NewItem();
    pPortrait->OnLButtonClick(0, 0);
    ASSERT_TRUE(pPortrait->m_bGave);
    // The item went to the member.
    delete m_inventory->m_pCursorItem;
    m_inventory->m_pCursorItem = nullptr;
    pPortrait->OnLButtonDoubleClick(0, 0);
    EXPECT_EQ(m_probe->selected, std::vector<int32_t>{2});
    EXPECT_FALSE(pPortrait->m_bGave);

    m_probe->selected.clear();
    pPortrait->OnLButtonDoubleClick(0, 0);
    EXPECT_TRUE(m_probe->selected.empty());
}

// The drop highlight is on only while an item is carried, the panel is
// enabled and the last mouse point lies on the portrait; a change redraws.
TEST_F(InventoryControlsTest, TheDropHighlightFollowsTheCarriedItemAndThePointer)
{
    CUIControlButtonInventoryPortrait* pPortrait = Portrait(0);
    ASSERT_NE(pPortrait, nullptr);
    struct Case {
        const char* what;
        bool carried;
        POINT point;
        bool panelEnabled;
        bool active;
        BOOL expected;
    };
    const POINT on = PortraitCentre(0);
    const POINT onOther = PortraitCentre(1);
    const Case cases[] = {
        {"carried, over", true, on, true, true, TRUE},
        {"nothing carried", false, on, true, true, FALSE},
        {"over another portrait", true, onOther, true, true, FALSE},
        {"outside the panel", true, POINT{5, 5}, true, true, FALSE},
        {"panel disabled", true, on, false, true, FALSE},
        {"inactive, not drawn", true, on, true, false, FALSE},
        {"carried, over again", true, on, true, true, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delete m_inventory->m_pCursorItem;
        m_inventory->m_pCursorItem = c.carried ? NewItem() : nullptr;
        m_inventory->m_lastMousePoint = c.point;
        m_portraits->m_bEnabled = c.panelEnabled ? 1 : 0;
        pPortrait->SetActive(c.active);
        pPortrait->m_bInactiveRender = 0;
        pPortrait->UpdateTooltip(FALSE);
        EXPECT_EQ(pPortrait->m_bDropHighlight, c.expected);
    }

    // Drawn while inactive counts as shown.
    pPortrait->SetActive(FALSE);
    pPortrait->m_bInactiveRender = 1;
    m_portraits->m_bEnabled = 1;
    m_inventory->m_lastMousePoint = on;
    pPortrait->UpdateTooltip(FALSE);
    EXPECT_TRUE(pPortrait->m_bDropHighlight);

    // Only a change redraws.
    pPortrait->SetActive(TRUE);
    pPortrait->m_nRedrawCountdown.store(0);
    pPortrait->SetDropHighlight(TRUE);
    EXPECT_EQ(pPortrait->m_nRedrawCountdown.load(), 0);
    pPortrait->SetDropHighlight(FALSE);
    EXPECT_GT(pPortrait->m_nRedrawCountdown.load(), 0);
}

// ---- The default portrait of the shared panel ----

// Built with the left button only; a click selects on the current screen; a
// double click reaches the area map's hook with that screen's selected
// member and nothing elsewhere.
TEST_F(InventoryControlsTest, TheDefaultPortraitSelectsOnClickAndCallsTheMapHookOnADoubleClick)
{
    const std::string rec = ButtonRecord(4, 250, 5);
    auto* pPortrait = new CUIControlButtonPortrait(m_portraits, reinterpret_cast<const uint8_t*>(rec.data()),
                                                   CUIControlPushButton::MouseLeft);
    m_portraits->AppendControl(pPortrait);
    EXPECT_EQ(pPortrait->m_nMouseButtons, CUIControlPushButton::MouseLeft);

    pPortrait->OnLButtonClick(0, 0);
    EXPECT_EQ(m_probe->selected, std::vector<int32_t>{4});

    auto* pMap = new ProbeMapScreen;
    m_app->m_pScreenMap = pMap;
    pMap->m_selectedMember = 2;
    // Not current: nothing.
    pPortrait->OnLButtonDoubleClick(0, 0);
    EXPECT_TRUE(pMap->hooks.empty());
    m_app->m_pCurrentScreen.store(pMap);
    pPortrait->OnLButtonDoubleClick(0, 0);
    ASSERT_EQ(pMap->hooks.size(), 1u);
    EXPECT_EQ(pMap->hooks[0].first, 2);
    m_app->m_pCurrentScreen.store(m_probe);
}

// A right click goes back to the world screen: the world screen takes the
// current screen's selected member, the portrait's member is selected in
// the world and the current screen becomes the world screen.
TEST_F(InventoryControlsTest, ARightClickOnAPortraitReturnsToTheWorldScreenWithThatMemberSelected)
{
    CUIControlButtonInventoryPortrait* pPortrait = Portrait(2);
    ASSERT_NE(pPortrait, nullptr);
    EXPECT_EQ(pPortrait->m_nMouseButtons, CUIControlPushButton::MouseLeft | CUIControlPushButton::MouseRight);
    m_probe->m_selectedMember = 1;
    m_world->m_selectedMember = 0;

    pPortrait->OnRButtonClick(0, 0);
    EXPECT_EQ(m_world->m_selectedMember, 1);
    EXPECT_TRUE(Creature(m_members[2])->m_selected);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_world);
}

// ---- Ability buttons ----

TEST_F(InventoryControlsTest, AbilityButtonsStandForAbilitiesZeroToTwo)
{
    for (uint32_t id = 1; id <= 3; ++id) {
        ASSERT_NE(Ability(id), nullptr) << id;
        EXPECT_EQ(Ability(id)->GetAbilityIndex(), int32_t(id - 1));
    }
    EXPECT_DEATH(Add<CUIControlButtonInventoryAbility>(m_abilities, 4, 0, 30)->GetAbilityIndex(), "Assertion failed");
}

// A record with the held icon changes nothing; another icon copies every
// field and redraws.
TEST_F(InventoryControlsTest, AnAbilityButtonTakesARecordOnlyWhenItsIconDiffers)
{
    CUIControlButtonInventoryAbility* pButton = Ability(1);
    ASSERT_NE(pButton, nullptr);
    EXPECT_TRUE(pButton->m_record.m_icon.IsEmpty());
    EXPECT_EQ(pButton->m_record.m_name, 0xFFFFFFFFu);

    pButton->SetRecord(Record("IARROW", 5, 4001));
    EXPECT_EQ(pButton->m_record.m_icon, CResourceName("IARROW"));
    EXPECT_EQ(pButton->m_record.m_count, 5);
    EXPECT_EQ(pButton->m_record.m_key.m_tooltip, 4001u);

    pButton->m_nRedrawCountdown.store(0);
    pButton->SetRecord(Record("IARROW", 9, 4002));
    EXPECT_EQ(pButton->m_record.m_count, 5) << "same icon: kept";
    EXPECT_EQ(pButton->m_record.m_key.m_tooltip, 4001u);
    EXPECT_EQ(pButton->m_nRedrawCountdown.load(), 0);

    pButton->SetRecord(Record("IBOLT", 9, 4002));
    EXPECT_EQ(pButton->m_record.m_count, 9);
    EXPECT_EQ(pButton->m_record.m_key.m_tooltip, 4002u);
    EXPECT_GT(pButton->m_nRedrawCountdown.load(), 0);
}

// A button without an ability is never clicked.
TEST_F(InventoryControlsTest, ClickingAnAbilityButtonWithoutAnAbilityIsAnAssertion)
{
    auto* pEmpty = Add<CUIControlButtonInventoryAbility>(m_abilities, 3, 0, 30);
    EXPECT_DEATH(pEmpty->OnLButtonClick(0, 0), "Assertion failed");
}

// ---- Fixed texts and the forwarding buttons ----

TEST_F(InventoryControlsTest, DoneAndCancelButtonsCarryTheirTextsFromTheTalkTable)
{
    CUILayoutPanel* pSplit = AddPanel(kSplitPanel, 100, 100);
    struct Case {
        const char* what;
        CUIControlPushButton* button;
        const char* text;
    };
    const Case cases[] = {
        {"split cancel", Add<CUIControlButtonInventorySplitCancel>(pSplit, 1, 0, 0), "Cancel"},
        {"split done", Add<CUIControlButtonInventorySplitDone>(pSplit, 2, 50, 0), "Done"},
        {"information done", Add<CUIControlButtonInventoryDone>(pSplit, 7, 100, 0), "Done"},
        {"ability cancel", Add<CUIControlButtonInventoryAbilityCancel>(pSplit, 10, 150, 0), "Cancel"},
        {"message option", Add<CUIControlButtonInventoryMessage>(pSplit, 0, 200, 0), ""},
        {"split icon", Add<CUIControlButtonInventorySplitIcon>(pSplit, 0, 250, 0), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(static_cast<LPCSTR>(c.button->GetText())), c.text) << c.what;
    // The picture takes no clicks at all.
    auto* pPicture = Add<CUIControlButtonInventoryInfoPicture>(pSplit, 8, 0, 20);
    EXPECT_EQ(pPicture->m_nMouseButtons, 0);
}

// The icon, picture and item setters redraw only for a new value.
TEST_F(InventoryControlsTest, TheIconAndPictureSettersRedrawOnlyForANewValue)
{
    CUILayoutPanel* pInfo = AddPanel(kMessagePanel, 100, 200);
    auto* pIcon = Add<CUIControlButtonInventorySplitIcon>(pInfo, 0, 0, 0);
    auto* pPicture = Add<CUIControlButtonInventoryInfoPicture>(pInfo, 7, 50, 0);
    auto* pItemIcon = Add<CUIControlButtonInventoryInfoIcon>(pInfo, 2, 100, 0);
    CItem* pItem = NewItem();

    const std::vector<std::pair<const char*, std::function<void()>>> setters = {
        {"split icon", [&] { pIcon->SetIcon(CResourceName("ISWORD")); }},
        {"picture", [&] { pPicture->SetPicture(CResourceName("CSWORD")); }},
        {"item icon", [&] { pItemIcon->SetItem(pItem); }},
    };
    for (const auto& [what, set] : setters) {
        SCOPED_TRACE(what);
        for (CUIControlPushButton* p : {static_cast<CUIControlPushButton*>(pIcon), static_cast<CUIControlPushButton*>(pPicture),
                                        static_cast<CUIControlPushButton*>(pItemIcon)})
            p->m_nRedrawCountdown.store(0);
        set();
        const int16_t first = pIcon->m_nRedrawCountdown.load() + pPicture->m_nRedrawCountdown.load()
                              + pItemIcon->m_nRedrawCountdown.load();
        EXPECT_GT(first, 0);
        for (CUIControlPushButton* p : {static_cast<CUIControlPushButton*>(pIcon), static_cast<CUIControlPushButton*>(pPicture),
                                        static_cast<CUIControlPushButton*>(pItemIcon)})
            p->m_nRedrawCountdown.store(0);
        set();
        EXPECT_EQ(pIcon->m_nRedrawCountdown.load() + pPicture->m_nRedrawCountdown.load()
                      + pItemIcon->m_nRedrawCountdown.load(),
                  0);
    }
    EXPECT_EQ(pItemIcon->m_pItem, pItem);
    pItemIcon->SetItem(nullptr);
    delete pItem;
}

// ---- Drawing ----

class InventoryControlDrawing : public InventoryControlsTest {
protected:
    static constexpr int kW = 1280;
    static constexpr int kH = 800;

    void SetUp() override
    {
        InventoryControlsTest::SetUp();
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
        m_savedMode = m_probe->m_videoMode;
        m_probe->m_videoMode = &m_mode;
        // Panel at (100, 300); controls at (10, 5), 40 x 40: screen (110, 305)
        // to (149, 344).
        m_panel = AddPanel(kSplitPanel, 100, 300);
    }
    void TearDown() override
    {
        if (m_probe != nullptr)
            m_probe->m_videoMode = m_savedMode;
        uitest::ReleaseDirectDraw(m_dd, {m_back, m_scratch});
        InventoryControlsTest::TearDown();
    }
    void Clear() { ddtest::WritePixels(m_back, [](int, int) { return DWORD{0}; }); }
    DWORD Pixel(LONG x, LONG y) { return ddtest::ReadPixels(m_back)[size_t(y * kW + x)]; }
    static DWORD Rgb(uint32_t rgb) { return ddtest::Pack(ddtest::k565, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
    // Pixels of the control's rectangle that are not black.
    int Drawn(const RECT& r)
    {
        const std::vector<DWORD> px = ddtest::ReadPixels(m_back);
        int n = 0;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                n += px[size_t(y * kW + x)] != 0 ? 1 : 0;
        return n;
    }

    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
    IDirectDrawSurface* m_scratch = nullptr;
    uitest::TableMode<2, 1> m_mode;
    CDisplayMode* m_savedMode = nullptr;
    CUILayoutPanel* m_panel = nullptr;
};

// The large picture: frame 0 of sequence 0 centred in the control; no name
// or a name without a resource draws nothing.
TEST_F(InventoryControlDrawing, ThePictureDrawsItsFirstFrameCentredAndNothingWithoutAResource)
{
    auto* pPicture = Add<CUIControlButtonInventoryInfoPicture>(m_panel, 7, 10, 5);
    const RECT r = pPicture->GetScreenRect();
    for (const char* name : {"", "NOSUCH"}) {
        SCOPED_TRACE(name);
        Clear();
        pPicture->SetPicture(CResourceName(name));
        pPicture->Render(TRUE);
        EXPECT_EQ(Drawn(r), 0);
    }
    Clear();
    pPicture->SetPicture(CResourceName("CPIC"));
    pPicture->Render(TRUE);
    EXPECT_EQ(Drawn(r), 20 * 10);
    // 10 and 15 pixels in from the control's corner.
    EXPECT_EQ(Pixel(r.left + 10, r.top + 15), Rgb(kPictureColour));
    EXPECT_EQ(Pixel(r.left + 29, r.top + 24), Rgb(kPictureColour));
    EXPECT_EQ(Pixel(r.left + 9, r.top + 15), DWORD{0});
}

// The split icon: frame 0 of sequence 1 placed as an item icon; a name
// without a resource is a programming error.
TEST_F(InventoryControlDrawing, TheSplitIconDrawsItsIconFrameAndAMissingOneIsAnAssertion)
{
    auto* pIcon = Add<CUIControlButtonInventorySplitIcon>(m_panel, 0, 10, 5);
    const RECT r = pIcon->GetScreenRect();
    Clear();
    pIcon->Render(TRUE);
    EXPECT_EQ(Drawn(r), 0) << "no name, nothing";
    pIcon->SetIcon(CResourceName("CPIC"));
    pIcon->Render(TRUE);
    EXPECT_EQ(Drawn(r), 20 * 10);
    // Half the 8 pixels over 32 plus half of the frame's room.
    EXPECT_EQ(Pixel(r.left + 4 + 10, r.top + 4 + 15), Rgb(kIconColour));
    pIcon->SetIcon(CResourceName("NOSUCH"));
    EXPECT_DEATH(pIcon->Render(TRUE), "Assertion failed");
}

// The described item's icon and an ability button's icon, dimmed while the
// button is disabled.
TEST_F(InventoryControlDrawing, ItemAndAbilityIconsDrawAndAreDimmedWhileDisabled)
{
    auto* pItemIcon = Add<CUIControlButtonInventoryInfoIcon>(m_panel, 2, 10, 5);
    auto* pAbility = Add<CUIControlButtonInventoryAbility>(m_panel, 1, 60, 5);
    CItem* pItem = NewItem();
    pItemIcon->SetItem(pItem);
    CActionButtonRecord record;
    record.m_icon = CResourceName("CPIC");
    pAbility->SetRecord(record);
    for (CUIControlPushButton* pButton : {static_cast<CUIControlPushButton*>(pItemIcon),
                                          static_cast<CUIControlPushButton*>(pAbility)}) {
        const RECT r = pButton->GetScreenRect();
        const POINT inside{r.left + 14, r.top + 19};
        pButton->SetEnabled(TRUE);
        Clear();
        pButton->Render(TRUE);
        EXPECT_EQ(Pixel(inside.x, inside.y), Rgb(kIconColour)) << pButton->m_nID;
        pButton->SetEnabled(FALSE);
        Clear();
        pButton->Render(TRUE);
        const DWORD dimmed = Pixel(inside.x, inside.y);
        EXPECT_NE(dimmed, Rgb(kIconColour)) << pButton->m_nID;
        EXPECT_NE(dimmed, DWORD{0}) << pButton->m_nID;
    }
    pItemIcon->SetItem(nullptr);
    delete pItem;
}

// ---- On the inventory's own layout ----

namespace inventorycontrolstest {

class InventoryLayoutControlsTest : public InventoryRigTest {
protected:
    // 12 arrows of stack 40 in quiver slot 11 (control 19) of member 0, and
    // a second member.
    void SetUp() override
    {
        InventoryRigTest::SetUp();
        if (HasFatalFailure())
            return;
        AddMember();
        AddMember();
        ItemDesc arrows;
        arrows.name = "ARROWS";
        arrows.type = 5;
        arrows.maxStack = 40;
        arrows.usage = {12, 0, 0};
        m_arrows = PutItem(0, 11, arrows);
        Open(0);
    }
    // The split pop-up open on control 19 at an amount.
    void OpenSplit(int32_t amount)
    {
        Screen().m_popupSlot = 19;
        Screen().m_splitAmount = amount;
        Screen().PushPopup(CVtxScreenInventory::PanelSplit);
    }
    CUIControlButtonInventorySplitStep* Step(uint32_t id)
    {
        return Control<CUIControlButtonInventorySplitStep>(fixtures::kInvSplitPanel, id);
    }
    CUIControlTextEntryInventorySplitAmount* Amount()
    {
        return Control<CUIControlTextEntryInventorySplitAmount>(fixtures::kInvSplitPanel, 6);
    }
    // Types a text into the amount entry and ends the editing; answers what
    // the entry then shows.
    std::string Type(const char* text)
    {
        CUIControlTextEntryInventorySplitAmount* pAmount = Amount();
        if (pAmount == nullptr)
            return "<no entry>";
        pAmount->SetText(CString(text));
        pAmount->KillFocus();
        return static_cast<LPCSTR>(pAmount->GetText());
    }

    CItem* m_arrows = nullptr;
};

} // namespace inventorycontrolstest

// The factory builds these classes for the layout, with their texts.
TEST_F(InventoryLayoutControlsTest, TheLayoutsPopupAndPortraitControlsAreTheseClassesWithTheirTexts)
{
    for (uint32_t id = 0; id < 6; ++id)
        EXPECT_NE((Control<CUIControlButtonInventoryPortrait>(fixtures::kInvPortraitPanel, id)), nullptr) << id;
    struct Case {
        uint32_t panel;
        uint32_t id;
        int64_t text;   // a string reference; 0 no text; -1 not checked
        bool (*isClass)(CUIControl*);
    };
    const Case cases[] = {
        {4, 0, 0, [](CUIControl* p) { return dynamic_cast<CUIControlButtonInventorySplitIcon*>(p) != nullptr; }},
        {4, 1, 4196, [](CUIControl* p) { return dynamic_cast<CUIControlButtonInventorySplitCancel*>(p) != nullptr; }},
        {4, 2, 28641, [](CUIControl* p) { return dynamic_cast<CUIControlButtonInventorySplitDone*>(p) != nullptr; }},
        {4, 3, 0, [](CUIControl* p) { return dynamic_cast<CUIControlButtonInventorySplitStep*>(p) != nullptr; }},
        {4, 4, 0, [](CUIControl* p) { return dynamic_cast<CUIControlButtonInventorySplitStep*>(p) != nullptr; }},
        {4, 6, -1, [](CUIControl* p) { return dynamic_cast<CUIControlTextEntryInventorySplitAmount*>(p) != nullptr; }},
        {5, 2, 0, [](CUIControl* p) { return dynamic_cast<CUIControlButtonInventoryInfoIcon*>(p) != nullptr; }},
        {5, 4, 28641, [](CUIControl* p) { return dynamic_cast<CUIControlButtonInventoryDone*>(p) != nullptr; }},
        {5, 7, 0, [](CUIControl* p) { return dynamic_cast<CUIControlButtonInventoryInfoPicture*>(p) != nullptr; }},
        {5, 13, 0, [](CUIControl* p) { return dynamic_cast<CUIControlButtonInventoryInfoBrowse*>(p) != nullptr; }},
        {5, 14, 0, [](CUIControl* p) { return dynamic_cast<CUIControlButtonInventoryInfoBrowse*>(p) != nullptr; }},
        {6, 1, 0, [](CUIControl* p) { return dynamic_cast<CUIControlButtonInventoryAbility*>(p) != nullptr; }},
        {6, 7, 28641, [](CUIControl* p) { return dynamic_cast<CUIControlButtonInventoryDone*>(p) != nullptr; }},
        {6, 10, 4196, [](CUIControl* p) { return dynamic_cast<CUIControlButtonInventoryAbilityCancel*>(p) != nullptr; }},
        {9, 2, -1, [](CUIControl* p) { return dynamic_cast<CUIControlButtonInventoryMessage*>(p) != nullptr; }},
    };
    for (const Case& c : cases) {
        CUIControl* pControl = Control(c.panel, c.id);
        EXPECT_TRUE(c.isClass(pControl)) << c.panel << "/" << c.id;
        auto* pButton = dynamic_cast<CUIControlPushButton*>(pControl);
        if (c.text >= 0 && pButton != nullptr)
            EXPECT_EQ(std::string(static_cast<LPCSTR>(pButton->GetText())), c.text == 0 ? "" : Text(uint32_t(c.text)))
                << c.panel << "/" << c.id;
    }
    // The picture takes no clicks; the portraits take both buttons.
    auto* pPicture = Control<CUIControlButtonInventoryInfoPicture>(5, 7);
    ASSERT_NE(pPicture, nullptr);
    EXPECT_EQ(pPicture->m_nMouseButtons, 0);
}

// Holding "more" stops at the stack's count, holding "fewer" at 1.
TEST_F(InventoryLayoutControlsTest, HoldingTheStepButtonsKeepsTheAmountBetweenOneAndTheStack)
{
    OpenSplit(1);
    ASSERT_NE(Step(3), nullptr);
    ASSERT_NE(Step(4), nullptr);
    for (int i = 0; i < 15; ++i)
        Step(3)->OnHeld();
    EXPECT_EQ(Screen().m_splitAmount, 12);
    for (int i = 0; i < 15; ++i)
        Step(4)->OnHeld();
    EXPECT_EQ(Screen().m_splitAmount, 1);
    EXPECT_EQ(Screen().GetTopPopup(), Panel(fixtures::kInvSplitPanel));
}

// A typed amount is taken when it is 1 to the stack's count; anything else
// is ignored, and the entry shows the amount either way.
TEST_F(InventoryLayoutControlsTest, ATypedAmountOutsideOneToTheStackIsIgnoredAndTheEntryRewritten)
{
    OpenSplit(1);
    ASSERT_NE(Amount(), nullptr);
    struct Case {
        const char* typed;
        int32_t amount;
    };
    const Case cases[] = {
        {"5", 5}, {"0", 5}, {"-3", 5}, {"13", 5}, {"12", 12}, {"x", 12},
        {"99999999999", 12}, {"1", 1}, {"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Type(c.typed), std::to_string(c.amount));
        EXPECT_EQ(Screen().m_splitAmount, c.amount);
    }
}

// A step after the stack left its slot ends the press, closes the pop-up
// and shows 4257.
TEST_F(InventoryLayoutControlsTest, AStepAfterTheStackLeftItsSlotClosesTheSplit)
{
    OpenSplit(3);
    delete SlotItem(0, 11);
    SlotItem(0, 11) = nullptr;
    CUIControlButtonInventorySplitStep* pStep = Step(3);
    ASSERT_NE(pStep, nullptr);
    Press(fixtures::kInvSplitPanel, 3);
    EXPECT_EQ(pStep->m_nHoldCounter, 0);
    EXPECT_EQ(pStep->m_bPressed, 0);
    EXPECT_EQ(Screen().GetTopPopup(), nullptr);
    EXPECT_EQ(Screen().m_splitAmount, 3);
    EXPECT_EQ(MessageLine(), Text(4257));
}

// An item with two abilities: buttons 1 and 2 carry them and button 3 is
// empty and disabled. A click chooses its ability without flipping itself;
// the screen's refresh then selects the chosen button alone.
TEST_F(InventoryLayoutControlsTest, AnAbilityClickChoosesItsAbilityAndTheRefreshSelectsIt)
{
    auto* pList = new CAbilityButtonList;
    const char* icons[] = {"IARROW", "IBOLT"};
    for (int i = 0; i < 2; ++i) {
        auto* pRecord = new CActionButtonRecord;
        pRecord->m_icon = CResourceName(icons[i]);
        pRecord->m_key.m_tooltip = 4196;
        pList->AddTail(pRecord);
    }
    Screen().m_pAbilityList = pList;
    Screen().m_popupSlot = 19;
    Screen().m_abilityChoice = -1;
    Screen().RefreshAbilityPanel();
    auto* pButton1 = Control<CUIControlButtonInventoryAbility>(fixtures::kInvAbilityPanel, 1);
    auto* pButton2 = Control<CUIControlButtonInventoryAbility>(fixtures::kInvAbilityPanel, 2);
    auto* pButton3 = Control<CUIControlButtonInventoryAbility>(fixtures::kInvAbilityPanel, 3);
    ASSERT_NE(pButton1, nullptr);
    ASSERT_NE(pButton2, nullptr);
    ASSERT_NE(pButton3, nullptr);
    EXPECT_EQ(pButton1->m_record.m_icon, CResourceName("IARROW"));
    EXPECT_FALSE(pButton1->m_bSelected);
    EXPECT_FALSE(pButton2->m_bSelected);
    EXPECT_TRUE(pButton3->m_record.m_icon.IsEmpty());
    EXPECT_FALSE(pButton3->m_bEnabled);

    pButton2->OnLButtonClick(0, 0);
    EXPECT_EQ(Screen().m_abilityChoice, 1);
    EXPECT_FALSE(pButton1->m_bSelected);
    EXPECT_TRUE(pButton2->m_bSelected);
    pButton1->OnLButtonClick(0, 0);
    EXPECT_EQ(Screen().m_abilityChoice, 0);
    EXPECT_TRUE(pButton1->m_bSelected);
    EXPECT_FALSE(pButton2->m_bSelected);
    EXPECT_TRUE(pButton1->m_bEnabled && pButton2->m_bEnabled);
    EXPECT_FALSE(pButton3->m_bEnabled);
}

// With an item on the cursor a portrait click gives it to that member and
// leaves the selection alone; without one it selects the member.
TEST_F(InventoryLayoutControlsTest, APortraitClickGivesTheCarriedItemOrSelectsTheMember)
{
    ItemDesc ring;
    ring.name = "RING";
    ring.type = 10;
    CItem* pRing = MakeItem(ring);
    Screen().m_pCursorItem = pRing;
    Click(fixtures::kInvPortraitPanel, 1);
    EXPECT_EQ(Screen().m_pCursorItem, nullptr);
    EXPECT_EQ(Screen().GetSelectedMember(), 0);
    bool found = false;
    for (int32_t slot = 22; slot <= 41; ++slot)
        found = found || SlotItem(1, slot) == pRing;
    EXPECT_TRUE(found);
    Click(fixtures::kInvPortraitPanel, 1);
    EXPECT_EQ(Screen().GetSelectedMember(), 1);
}
