// The store and the mage spell screen on the demo data, run headless as the
// program runs them: the demo save loaded from the start menu, the
// merchant's store opened for the party member through the world screen,
// a sword bought and the store left, then the mage screen opened from the
// menu panel, where a known spell is memorised with the flash.
//
// The frame is driven by hand: each tick is the application's own per-tick
// pass followed by a drawn frame, with keys and the pointer injected through
// the platform's input, in the 32-bit display mode of a 1280 x 800 window.
// A wait for a drawn frame is answered by the sleep hook.
#include "menuscreens/VtxScreenLoad.h"
#include "gamescreens/VtxScreenPriestSpell.h"
#include "menuscreens/VtxScreenSave.h"
#include "gamescreens/VtxScreenSpell.h"
#include "menuscreens/VtxScreenStart.h"
#include "gamescreens/VtxScreenStore.h"
#include "gamescreens/VtxScreenWizSpell.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameDialog.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CSpell.h"
#include "game/CStore.h"
#include "game/CVtxGame.h"
#include "menuscreens/CSaveGameSlot.h"
#include "ui/DkUI.h"
#include "ui/VtxCursor.h"
#include "ui/controls/Caption.h"
#include "video/DkVideo.h"
#include "win32/Input.h"

#include "backend/TestHooks.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/DemoScreensWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/SpellLayoutWriter.h"
#include "fixtures/StoreLayoutWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TwoDaWriter.h"
#include "fixtures/WorldLayoutWriter.h"
#include "fixtures/WorldMapWriter.h"

#include "kelvor/AreaObjects.h"
#include "kelvor/screen/DemoScreensTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace storespellsdemotest {

using fixtures::DemoArea;
using fixtures::DemoScreens;

// The store's buy and sell panel: Buy, the first store row, the gold.
constexpr uint32_t kBuyButton = 0;
constexpr uint32_t kFirstStoreRow = 8;
constexpr uint32_t kFirstStoreRowText = 0x1000000B;
constexpr uint32_t kGoldCaption = 0x10000002;
// The function bar's Done button.
constexpr uint32_t kDoneButton = 0;
// The menu panel's mage spell button.
constexpr uint32_t kMageMenuButton = 3;
// The flash runs a frame a drawn frame, twice; a failure ends the wait.
constexpr int kMostFlashTicks = 4 * int(fixtures::kSpellFlashFrames) + 10;

// The texts of the screens on the way and of the store and spell screens.
std::map<uint32_t, std::string> Texts()
{
    std::map<uint32_t, std::string> texts = {
        {28647, "Empty slot"},
        {28648, "Load"},
        {DemoScreens::AreaTitleRef, DemoScreens::AreaTitle},
    };
    for (const auto& text : fixtures::WorldTexts())
        texts.insert(text);
    for (const auto& text : DemoArea::SpellNames())
        texts.insert(text);
    for (const auto& text : DemoArea::CharacterTexts())
        texts.insert(text);
    for (const auto& text : DemoScreens::InventoryTexts())
        texts.insert(text);
    for (const auto& text : DemoArea::StoreTexts())
        texts.insert(text);
    for (const auto& text : DemoScreens::StoreTexts())
        texts.insert(text);
    for (const auto& text : DemoScreens::SpellTexts())
        texts.insert(text);
    return texts;
}

class StoreSpellsDemoTest : public demorun::DemoScreensTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartDemo(
            "StoreSpellsDemoTest", Texts(), fixtures::WorldMapWriter::OneArea(DemoArea::Name), [] {},
            [this] {
                m_app->m_pScreenStore = new CVtxScreenStore;
                m_app->m_pScreenWizSpell = new CVtxScreenWizSpell;
                m_app->m_pScreenPriestSpell = new CVtxScreenPriestSpell;
            }));
    }

    std::vector<CEngineScreen*> Screens() override
    {
        return {m_app->m_pScreenStart,  m_app->m_pScreenLoad,     m_app->m_pScreenSave,
                m_app->m_pScreenWorld,  m_app->m_pScreenStore,    m_app->m_pScreenWizSpell,
                m_app->m_pScreenPriestSpell};
    }

    CVtxScreenStore& Store() { return *m_app->m_pScreenStore; }
    CVtxScreenWizSpell& MageSpells() { return *m_app->m_pScreenWizSpell; }

    // The visible area's creature made from the resource, or null.
    CGameSprite* AreaCreature(const char* resource)
    {
        CGameArea* pArea = Game().GetVisibleArea();
        return areaobjects::CreatureOf(Game().m_objectRegistry, *pArea, resource);
    }
    static std::string CaptionText(CUILayoutPanel* pPanel, uint32_t nId)
    {
        auto* pCaption = pPanel != nullptr ? dynamic_cast<CUIControlCaption*>(pPanel->GetControl(nId)) : nullptr;
        CString sText;
        if (pCaption != nullptr)
            pCaption->GetText(sText);
        return static_cast<LPCSTR>(sText);
    }
    // The member's backpack slot (22 to 41) holding an item of the name, or -1.
    static int32_t BackpackSlotOf(CGameSprite& member, const char* name)
    {
        for (int32_t slot = 22; slot <= 41; ++slot) {
            CItem* pItem = member.m_equipment.m_items[slot];
            if (pItem != nullptr && pItem->m_resRef == CResourceName(name))
                return slot;
        }
        return -1;
    }
};

// What the demo holds for the store and the spell screens, read as the game
// reads it: the merchant in the area with his dialogue, whose first reply
// opens his store; the store with all seven functions, two rooms, two
// drinks, the two healing spells, its stock with one conditional entry and
// the two rumour dialogues; the tables' price modifiers; the spells' icons
// and their large pictures.
TEST_F(StoreSpellsDemoTest, TheDemoHoldsTheMerchantHisStoreAndTheSpellPictures)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    CGameSprite* pMerchant = AreaCreature(DemoArea::Merchant);
    ASSERT_NE(pMerchant, nullptr);
    ASSERT_TRUE(pMerchant->m_dialog == CResourceName(DemoArea::MerchantDialog));
    {
        CGameDialog dialog;
        dialog.LoadDialog(CResourceName(DemoArea::MerchantDialog), Member()->GetId(), pMerchant->GetId());
        ASSERT_EQ(dialog.m_states.GetSize(), 1);
        ASSERT_EQ(dialog.GetState(0)->GetSize(), 2);
        CGameDialogTransition* pTrade = dialog.GetState(0)->GetTransition(0);
        EXPECT_NE(pTrade->m_flags & CGameDialogTransition::FlagHasAction, 0u);
        EXPECT_NE(pTrade->m_flags & CGameDialogTransition::FlagEndsDialog, 0u);
        // The reply's action compiles with the demo's symbol lists.
        EXPECT_TRUE(pTrade->GetResponse().HasAction(150));
        EXPECT_TRUE(dialog.FindStartingState(pMerchant));
    }

    CStore store{CResourceName(DemoArea::Store)};
    EXPECT_EQ(store.GetStoreFlags(), 0x7Fu);
    EXPECT_EQ(store.GetRoomFlags(), DemoArea::StoreRoomFlags);
    EXPECT_EQ(store.GetRoomPrice(1), DemoArea::RoomPrices[0]);
    EXPECT_EQ(store.GetRoomPrice(2), DemoArea::RoomPrices[1]);
    EXPECT_EQ(store.GetDrinkCount(), 2u);
    ASSERT_EQ(store.GetSpellCount(), 2u);
    for (int32_t n = 0; n < 2; ++n) {
        CResourceName spell;
        uint32_t price = 0;
        ASSERT_TRUE(store.GetSpell(n, spell, price));
        EXPECT_EQ(spell, CResourceName(DemoArea::HealingSpells[n]));
        EXPECT_EQ(price, DemoArea::HealingPrices[n]);
    }
    ASSERT_EQ(store.GetSaleCount(), int32_t(std::size(DemoArea::StoreStock)));
    int conditional = 0;
    for (int32_t n = 0; n < store.GetSaleCount(); ++n) {
        SCOPED_TRACE(n);
        CItem item;
        DWORD condition = 0xFFFFFFFF;
        ASSERT_TRUE(store.GetItem(n, item, &condition));
        EXPECT_EQ(item.m_resRef, CResourceName(DemoArea::StoreStock[n].name));
        if (condition != 0xFFFFFFFF) {
            ++conditional;
            CTalkEntry text;
            ASSERT_TRUE(m_app->m_cTlkTable.Fetch(condition, text));
            EXPECT_STREQ(static_cast<LPCSTR>(text.m_text), DemoArea::StoreConditionText);
        }
    }
    EXPECT_EQ(conditional, 1);
    for (const char* rumours : {DemoArea::TavernRumours, DemoArea::TempleRumours}) {
        CGameDialog dialog;
        dialog.LoadDialog(CResourceName(rumours), Member()->GetId(), pMerchant->GetId());
        EXPECT_EQ(dialog.m_states.GetSize(), 3) << rumours;
    }
    EXPECT_TRUE(store.GetDrinkDialog() == CResourceName(DemoArea::TavernRumours));
    EXPECT_TRUE(store.GetDonationDialog() == CResourceName(DemoArea::TempleRumours));

    // The tables: no change at reputation level 10 and charisma 12; the
    // raise-dead price of level 1; the healing spells' descriptions.
    uint32_t percent = 100;
    Game().m_ruleTables.ApplyStorePriceModifiers(12, 10, percent);
    EXPECT_EQ(percent, 100u);
    EXPECT_EQ(Game().m_ruleTables.GetSpellSoundEffect(CResourceName(DemoArea::HealingSpells[0])),
              CString(DemoArea::HealingSounds[0]));
    EXPECT_EQ(Game().m_ruleTables.GetSpellDescription(CResourceName(DemoArea::HealingSpells[1])),
              CString(DemoArea::StoreTexts().at(DemoArea::HealingDescriptionStrRefs[1]).c_str()));

    // Every spell the screens show has its icon and the icon's large picture.
    for (const char* name : {DemoArea::ChainSpell, DemoArea::PointStrikeSpell, DemoArea::SecondLevelSpell,
                             DemoArea::HealingSpells[0], DemoArea::HealingSpells[1]}) {
        SCOPED_TRACE(name);
        CSpell spell{CResourceName(name)};
        ASSERT_TRUE(spell.Demand());
        CResourceName icon;
        EXPECT_TRUE(spell.GetIcon(icon));
        spell.Release();
        EXPECT_NE(m_app->m_dimm.GetResourceLocator(icon, 1000), CKeyTable::NoLocator);
        const CString sIcon = icon.GetString();
        const CResourceName picture(fixtures::SpellPictureName(static_cast<LPCSTR>(sIcon)).c_str());
        EXPECT_NE(m_app->m_dimm.GetResourceLocator(picture, 1000), CKeyTable::NoLocator);
    }
}

// The demo's layouts give the store and both spell screens every control
// the screens address. The screens load them when a game starts; a screen
// that has not is given its layout here, so that the data is what is checked.
TEST_F(StoreSpellsDemoTest, TheDemoLayoutsHoldEveryControlOfTheScreens)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    if (!Store().m_manager.m_bLoaded)
        Store().m_manager.fInit(&Store(), CResourceName("GUISTORE"));
    ASSERT_TRUE(Store().m_manager.m_bLoaded);
    for (uint32_t panel = fixtures::kStoreFunctionBar; panel <= fixtures::kStoreLastPanel; ++panel) {
        CUILayoutPanel* pPanel = Store().m_manager.GetPanel(panel);
        ASSERT_NE(pPanel, nullptr) << "store panel " << panel;
        for (uint32_t id : fixtures::StorePanelControls(panel))
            EXPECT_NE(pPanel->GetControl(id), nullptr) << "store panel " << panel << " control " << std::hex << id;
    }
    for (CVtxScreenSpell* pScreen : {static_cast<CVtxScreenSpell*>(m_app->m_pScreenWizSpell),
                                     static_cast<CVtxScreenSpell*>(m_app->m_pScreenPriestSpell)}) {
        if (!pScreen->m_manager.m_bLoaded)
            pScreen->m_manager.fInit(pScreen, CResourceName(pScreen->GetParams().szPanelSet));
        ASSERT_TRUE(pScreen->m_manager.m_bLoaded) << pScreen->GetParams().szPanelSet;
        for (uint32_t panel = CVtxScreenSpell::PanelSpells; panel <= CVtxScreenSpell::PanelMessage2; ++panel) {
            CUILayoutPanel* pPanel = pScreen->m_manager.GetPanel(panel);
            ASSERT_NE(pPanel, nullptr) << pScreen->GetParams().szPanelSet << " panel " << panel;
            for (uint32_t id : fixtures::SpellPanelControls(panel))
                EXPECT_NE(pPanel->GetControl(id), nullptr)
                    << pScreen->GetParams().szPanelSet << " panel " << panel << " control " << std::hex << id;
        }
    }
}

// The demo's store as its merchant opens it for the party member: current on
// buy and sell, its first function; a sword bought off the first panel goes
// into the member's backpack and its price off the gold the panel shows;
// Done returns to play. Then the menu panel's mage button shows the mage
// screen, where the spark shower of level 2 (the page after the first) is
// memorised: the flash runs over the known spell and then over its new
// memorised slot, control 2.
TEST_F(StoreSpellsDemoTest, TheMerchantsStoreSellsASwordAndTheMageScreenMemorisesASpell)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    CGameSprite* pMember = Member();
    ASSERT_NE(pMember, nullptr);
    CGameSprite* pMerchant = AreaCreature(DemoArea::Merchant);
    ASSERT_NE(pMerchant, nullptr);
    ASSERT_EQ(Game().GetPartyGold(), DemoScreens::SaveGold);

    // The store opens on its first function, buy and sell.
    ASSERT_EQ(World().StartStore(pMerchant->m_typeAI, pMember->m_typeAI, CResourceName(DemoArea::Store), 1), 1);
    ASSERT_EQ(Current(), &Store());
    Tick(2);
    ASSERT_EQ(Store().GetFunctionPanel(0), int32_t(CVtxScreenStore::PanelBuySell));
    ASSERT_EQ(Store().m_shownFunctionPanel, int32_t(CVtxScreenStore::PanelBuySell));
    for (int32_t n = 0; n < CVtxScreenStore::kFunctionCount; ++n)
        EXPECT_NE(Store().GetFunctionPanel(n), -1) << n;
    CUILayoutPanel* pPanel = Store().m_manager.GetPanel(CVtxScreenStore::PanelBuySell);
    ASSERT_NE(pPanel, nullptr);
    EXPECT_EQ(std::atoi(CaptionText(pPanel, kGoldCaption).c_str()), DemoScreens::SaveGold);

    // The sword's row, selected and bought. Its price is
    // the item's value at the store's markup and the tables' modifiers for
    // reputation level 10 and charisma 12.
    int32_t row = -1;
    for (int32_t n = 0; n < Store().GetStoreRowCount(); ++n) {
        const CStoreListEntry entry = Store().GetStoreRow(n);
        if (entry.m_pItem != nullptr && entry.m_pItem->m_resRef == CResourceName("SWORD01"))
            row = n;
    }
    ASSERT_GE(row, 0);
    const uint32_t price = Store().GetStoreRow(row).m_nPrice;
    const uint32_t percent = DemoArea::StoreSellMarkup *
                             uint32_t(DemoArea::ReputationPriceModifier(DemoScreens::SaveReputation / 10) +
                                      DemoArea::CharismaPriceModifier(12)) /
                             100;
    EXPECT_EQ(price, 100 * percent / 100);
    // The stock is short: the row is on the first page.
    ASSERT_EQ(Store().m_storeTop, 0);
    ASSERT_LT(row, CVtxScreenStore::kVisibleRows);
    // The row names the sword with its price, and every row of the stock
    // names its item.
    EXPECT_EQ(CaptionText(pPanel, kFirstStoreRowText + uint32_t(row)), "Long Sword for " + std::to_string(price));
    for (int32_t n = 0; n < std::min(Store().GetStoreRowCount(), int32_t(CVtxScreenStore::kVisibleRows)); ++n)
        EXPECT_NE(CaptionText(pPanel, kFirstStoreRowText + uint32_t(n)).rfind("for ", 0), 0u) << n;
    ASSERT_NO_FATAL_FAILURE(
        ClickControl(Store().m_manager, CVtxScreenStore::PanelBuySell, kFirstStoreRow + uint32_t(row)));
    ASSERT_TRUE(Store().GetStoreRow(row).m_bSelected);
    ASSERT_NO_FATAL_FAILURE(ClickControl(Store().m_manager, CVtxScreenStore::PanelBuySell, kBuyButton));
    Tick();
    EXPECT_GE(BackpackSlotOf(*pMember, "SWORD01"), 22);
    EXPECT_EQ(Game().GetPartyGold(), DemoScreens::SaveGold - int32_t(price));
    EXPECT_EQ(std::atoi(CaptionText(pPanel, kGoldCaption).c_str()), DemoScreens::SaveGold - int32_t(price));

    // Done: back to play, the store closed.
    ASSERT_NO_FATAL_FAILURE(ClickControl(Store().m_manager, CVtxScreenStore::PanelFunctionBar, kDoneButton));
    ASSERT_EQ(Current(), &World());
    EXPECT_EQ(Store().m_pStore, nullptr);
    Tick();

    // The mage screen from the menu panel, on the member's first level.
    ASSERT_NO_FATAL_FAILURE(ClickControl(World().m_manager, fixtures::kWorldMenuPanel, kMageMenuButton));
    ASSERT_EQ(Current(), &MageSpells());
    Tick();
    ASSERT_EQ(MageSpells().m_nLevel, 0);
    PressKey(VK_NEXT);
    ASSERT_EQ(MageSpells().m_nLevel, 1);
    CUILayoutPanel* pSpells = MageSpells().m_manager.GetPanel(CVtxScreenSpell::PanelSpells);
    ASSERT_NE(pSpells, nullptr);
    auto* pKnown = dynamic_cast<CUIControlButtonSpellSlot*>(pSpells->GetControl(CVtxScreenSpell::FirstKnownControl));
    auto* pSlot = dynamic_cast<CUIControlButtonSpellSlot*>(pSpells->GetControl(CVtxScreenSpell::FirstMemorizedControl));
    ASSERT_NE(pKnown, nullptr);
    ASSERT_NE(pSlot, nullptr);
    ASSERT_EQ(pKnown->m_spell, CResourceName(DemoArea::SecondLevelSpell));
    EXPECT_TRUE(pSlot->m_spell.IsEmpty());
    EXPECT_EQ(pSlot->m_bSlotShown, 1);

    ASSERT_NO_FATAL_FAILURE(ClickControl(MageSpells().m_manager, CVtxScreenSpell::PanelSpells,
                                         CVtxScreenSpell::FirstKnownControl));
    int ticks = 0;
    while ((MageSpells().m_bFlashRunning != 0 || MageSpells().m_bMemorizeFlash != 0) && ticks < kMostFlashTicks) {
        Tick();
        ++ticks;
    }
    ASSERT_EQ(MageSpells().m_bFlashRunning, 0) << "after " << ticks << " ticks";
    ASSERT_EQ(MageSpells().m_bMemorizeFlash, 0);
    // The panel shows the new spell once the next tick has refreshed it.
    Tick();
    CMemorizedSpell* pMemorized = pMember->GetMemorizedMageSpell(1, 0);
    ASSERT_NE(pMemorized, nullptr);
    EXPECT_EQ(pMemorized->m_resRef, CResourceName(DemoArea::SecondLevelSpell));
    EXPECT_EQ(pSlot->m_spell, CResourceName(DemoArea::SecondLevelSpell));
}

} // namespace storespellsdemotest
