// The demo road's visits to the game's screens, each seen as a person sees
// it (RoadSight.h): its panels holding their pictures 30 ticks after it
// opened, its texts drawn in their fonts' glyphs. Each is captured
// ("NN-<screen>.bmp") once it has held.
//
// VisitScreens, from play on the world screen: the bar's menu buttons open
// the inventory, the character record, the mage's and the priest's spell
// screens (the priest's shaded for the demo's mage, as the screen shows a
// book its character cannot use), each left through the bar's world
// button; the journal opens on its main page, whose Quests button shows the
// quests, left with their Done; the map button opens the area map (its
// notes' pins drawn without their key colour), whose World map button opens the world map (its area captions read in the map's
// label font), whose Done leads back to the area map and its world button
// to play.
//
// VisitStore: the merchant "DEMOMRCH", reached by two walks, is clicked;
// his greeting's first reply opens his store on buy and sell, which is
// seen and captured; a click on the first row's text chooses the row and a
// second gives it back; the store is left with Done.
#pragma once

#include "kelvor/app/PlayThroughRoad.h"
#include "kelvor/app/RoadSight.h"
#include "kelvor/app/RoadTravel.h"

#include "screen/CGameScreen.h"
#include "charscreens/VtxScreenCharacter.h"
#include "charscreens/VtxScreenInventory.h"
#include "gamescreens/VtxScreenJournal.h"
#include "gamescreens/VtxScreenMap.h"
#include "gamescreens/VtxScreenPriestSpell.h"
#include "gamescreens/VtxScreenStore.h"
#include "gamescreens/VtxScreenWizSpell.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/DemoAreaWriter.h"
#include "fixtures/DemoScreensWriter.h"
#include "fixtures/JournalLayoutWriter.h"
#include "fixtures/MapLayoutWriter.h"
#include "fixtures/WorldLayoutWriter.h"
#include "fixtures/WorldMapLayoutWriter.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace playthrough {

namespace roadscreens {

// The world screen's menu buttons (panel 2) and the bar's world button
// (panel 0) that the other screens share.
constexpr uint32_t kInventoryButton = 1;
constexpr uint32_t kMapButton = 2;
constexpr uint32_t kMageSpellButton = 3;
constexpr uint32_t kRecordButton = 5;
constexpr uint32_t kJournalButton = 6;
constexpr uint32_t kPriestSpellButton = 7;
constexpr uint32_t kWorldButton = 2;
// The store's function bar and its Done.
constexpr uint32_t kStoreBar = 3;
constexpr uint32_t kStoreDone = 0;

// The caption beside the buy panel's first store row, which shows its item
// and price.
constexpr uint32_t kFirstStoreRowText = 0x1000000B;

// Every shown note's pin on the area map leaves out its key colour (pure
// green), so that the map shows round the pin: the only pure green under a
// pin is the view rectangle's outline, drawn in that colour; "" or what
// went wrong.
inline std::string PinsKeyed(CVtxScreenMap& map)
{
    CUIControlButtonMapView* pView = map.GetMapView();
    if (pView == nullptr || pView->m_pPanel == nullptr)
        return "the area map has no picture";
    const POINT image = pView->GetImageOffset();
    const POINT origin = {pView->m_pPanel->m_nX + pView->m_nX + image.x, pView->m_pPanel->m_nY + pView->m_nY + image.y};
    const RECT view = pView->GetViewRect();
    const RECT outline = {origin.x + view.left * 3 / 32, origin.y + view.top * 3 / 32,
                          origin.x + view.right * 3 / 32, origin.y + view.bottom * 3 / 32};
    const auto onOutline = [&](LONG x, LONG y) {
        return ((x == outline.left || x == outline.right) && y >= outline.top && y <= outline.bottom) ||
               ((y == outline.top || y == outline.bottom) && x >= outline.left && x <= outline.right);
    };
    const testhooks::Frame frame = testhooks::CapturedFrame();
    int shown = 0;
    for (int32_t n = 0; n < map.m_nNotes; ++n) {
        const RECT r = map.m_notes[n].marker;
        if (r.left == -1)
            continue;
        ++shown;
        for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, frame.height); ++y)
            for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, frame.width); ++x)
                if ((frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)] & 0xFFFFFF) == 0x00FF00 &&
                    !onOutline(x, y))
                    return "note " + std::to_string(n) + "'s pin shows its key colour at " + At(POINT{x, y});
    }
    return shown > 0 ? "" : "the area map shows no note";
}

} // namespace roadscreens

// A click on a control that must switch the road to the screen; "" or what
// went wrong.
inline std::string SwitchByClick(Road& road, CUIManager& manager, uint32_t panel, uint32_t control,
                                 CEngineScreen* pTarget, const std::string& what)
{
    if (!road.ClickControl(manager, panel, control))
        return "there is no " + what;
    if (!road.TickUntil([&] { return road.Current() == pTarget; }, Road::kMostSwitchTicks))
        return "the " + what + " did not switch the screen";
    road.Tick();
    return "";
}

// One screen opened by a world menu button, held, read and captured, left
// by a click; "" or what went wrong.
inline std::string VisitByMenu(Road& road, uint32_t button, CGameScreen* pScreen,
                               std::initializer_list<uint32_t> panels, const char* step, uint32_t exitPanel,
                               uint32_t exitControl)
{
    using namespace roadscreens;
    CZvVtxScreenWorld* pWorld = &road.World();
    if (pScreen == nullptr)
        return std::string("the application has no ") + step + " screen";
    if (std::string error = SwitchByClick(road, pWorld->m_manager, fixtures::kWorldMenuPanel, button, pScreen,
                                          std::string(step) + " menu button");
        !error.empty())
        return error;
    if (std::string error = ScreenHolds(road, pScreen->m_manager, panels, step); !error.empty())
        return error;
    if (std::string error = LabelsLegible(road, pScreen->m_manager, panels, step); !error.empty())
        return error;
    road.CaptureDrawn(step, RECT{0, 0, 1, 1});
    return SwitchByClick(road, pScreen->m_manager, exitPanel, exitControl, pWorld,
                         std::string(step) + " screen's way back to play");
}

// The bar's screens, the journal and the two maps, each visited from play.
inline std::string VisitScreens(Road& road)
{
    using namespace roadscreens;
    CKelvorDravek& app = road.App();
    if (road.Current() != &road.World())
        return "the world screen is not current";
    if (std::string error = VisitByMenu(road, kInventoryButton, app.m_pScreenInventory, {3}, "inventory", 0, kWorldButton);
        !error.empty())
        return error;
    if (std::string error = VisitByMenu(road, kRecordButton, app.m_pScreenCharacter, {3}, "record", 0, kWorldButton);
        !error.empty())
        return error;
    if (std::string error = VisitByMenu(road, kMageSpellButton, app.m_pScreenWizSpell, {3}, "mage-spells", 0, kWorldButton);
        !error.empty())
        return error;
    if (std::string error = VisitByMenu(road, kPriestSpellButton, app.m_pScreenPriestSpell, {3}, "priest-spells", 0, kWorldButton);
        !error.empty())
        return error;
    // The journal opens on its main page; its Quests button shows the
    // quests, whose Done leads back to play.
    CVtxScreenJournal* pJournal = app.m_pScreenJournal;
    if (std::string error = SwitchByClick(road, road.World().m_manager, fixtures::kWorldMenuPanel, kJournalButton,
                                          pJournal, "journal menu button");
        !error.empty())
        return error;
    if (std::string error = ScreenHolds(road, pJournal->m_manager, {fixtures::kJournalMainPanel}, "journal");
        !error.empty())
        return error;
    road.CaptureDrawn("journal", RECT{0, 0, 1, 1});
    if (!road.ClickControl(pJournal->m_manager, fixtures::kJournalMainPanel, fixtures::kJournalQuestsButton))
        return "the journal has no Quests button";
    road.Tick(2);
    if (std::string error = ScreenHolds(road, pJournal->m_manager, {fixtures::kJournalQuestPanel}, "quests");
        !error.empty())
        return error;
    if (std::string error = LabelsLegible(road, pJournal->m_manager, {fixtures::kJournalQuestPanel}, "quests");
        !error.empty())
        return error;
    road.CaptureDrawn("quests", RECT{0, 0, 1, 1});
    if (std::string error = SwitchByClick(road, pJournal->m_manager, fixtures::kJournalQuestPanel,
                                          fixtures::kJournalQuestDone, &road.World(), "quests' Done");
        !error.empty())
        return error;

    // The area map, the world map from it and back.
    CVtxScreenMap* pMap = app.m_pScreenMap;
    CVtxScreenWorldMap* pWorldMap = app.m_pScreenWorldMap;
    if (std::string error = SwitchByClick(road, road.World().m_manager, fixtures::kWorldMenuPanel, kMapButton, pMap,
                                          "map menu button");
        !error.empty())
        return error;
    if (std::string error = ScreenHolds(road, pMap->m_manager, {fixtures::kMapMainPanel}, "area-map"); !error.empty())
        return error;
    if (std::string error = LabelsLegible(road, pMap->m_manager, {fixtures::kMapMainPanel}, "area-map");
        !error.empty())
        return error;
    if (std::string error = PinsKeyed(*pMap); !error.empty())
        return error;
    road.CaptureDrawn("area-map", RECT{0, 0, 1, 1});
    if (std::string error = SwitchByClick(road, pMap->m_manager, fixtures::kMapMainPanel,
                                          fixtures::kMapWorldMapButton, pWorldMap, "area map's World map button");
        !error.empty())
        return error;
    if (std::string error = ScreenHolds(road, pWorldMap->m_manager, {fixtures::kWorldMapMainPanel}, "world-map");
        !error.empty())
        return error;
    // The map names the areas under their icons.
    if (std::string error = FontTextLegible(road, pWorldMap->m_manager, fixtures::kWorldMapMainPanel,
                                            fixtures::kWorldMapView, fixtures::kWorldMapLabelFont,
                                            fixtures::DemoScreens::AreaTitle, "world-map");
        !error.empty())
        return error;
    road.CaptureDrawn("world-map", RECT{0, 0, 1, 1});
    if (std::string error = SwitchByClick(road, pWorldMap->m_manager, fixtures::kWorldMapMainPanel,
                                          fixtures::kWorldMapDone, pMap, "world map's Done");
        !error.empty())
        return error;
    return SwitchByClick(road, pMap->m_manager, 0, kWorldButton, &road.World(), "area map's way back to play");
}

// The merchant's store, opened through his greeting's first reply.
inline std::string VisitStore(Road& road)
{
    using namespace roadscreens;
    using fixtures::DemoArea;
    CGameSprite* pHero = nullptr;
    if (std::string error = road.SelectProtagonist(pHero); !error.empty())
        return error;
    CGameSprite* pMerchant = road.AreaCreature(DemoArea::Merchant);
    if (pMerchant == nullptr)
        return std::string("the merchant ") + DemoArea::Merchant + " is not in the visible area";
    // Unseen, he is ground to a click: the protagonist walks halfway to a
    // figure's height south of him, then there, until it sees him.
    const POINT near = {DemoArea::MerchantX, DemoArea::MerchantY + DemoArea::PartyMemberFrameHeight};
    for (const POINT to : {POINT{(near.x + pHero->m_pos.x) / 2, (near.y + pHero->m_pos.y) / 2}, near}) {
        if (std::string error = roadtravel::ScrollUntilShown(road, to); !error.empty())
            return error;
        if (std::string error = road.WalkTo(to); !error.empty())
            return error;
    }
    if (!road.TickUntil([&] { return pMerchant->m_visibleCountdown > 0; }, 16))
        return "the protagonist at " + At(pHero->m_pos) + " does not see the merchant";
    if (std::string error = road.ClickCreature(*pMerchant, "the merchant"); !error.empty())
        return error;
    CZvVtxScreenWorld& world = road.World();
    if (!road.TickUntil([&] { return world.m_popupPanelId == int32_t(fixtures::kDialogPanel); }, 1000))
        return "a click on the merchant did not open his dialogue";
    road.Tick(2);
    road.PressKey('1');
    CVtxScreenStore* pStore = road.App().m_pScreenStore;
    if (!road.TickUntil([&] { return road.Current() == pStore; }, 100))
        return "the merchant's first reply did not open his store";
    road.Tick(2);
    if (pStore->m_shownFunctionPanel != int32_t(CVtxScreenStore::PanelBuySell))
        return "the store did not open on buy and sell";
    if (std::string error =
            ScreenHolds(road, pStore->m_manager, {kStoreBar, uint32_t(CVtxScreenStore::PanelBuySell)}, "store");
        !error.empty())
        return error;
    if (std::string error =
            LabelsLegible(road, pStore->m_manager, {kStoreBar, uint32_t(CVtxScreenStore::PanelBuySell)}, "store");
        !error.empty())
        return error;
    road.CaptureDrawn("store", RECT{0, 0, 1, 1});
    // A click on the first row's text chooses the row, as one on its icon
    // does; a second click gives the choice back.
    if (pStore->GetStoreRowCount() < 1)
        return "the store lists nothing";
    for (const bool chosen : {true, false}) {
        if (!road.ClickControl(pStore->m_manager, CVtxScreenStore::PanelBuySell, kFirstStoreRowText))
            return "the store has no text beside its first row";
        road.Tick();
        if ((pStore->GetStoreRow(pStore->m_storeTop).m_bSelected != FALSE) != chosen)
            return std::string("a click on the first row's text did not ") + (chosen ? "choose" : "give back") +
                   " the row";
    }
    return SwitchByClick(road, pStore->m_manager, kStoreBar, kStoreDone, &world, "store's Done");
}

} // namespace playthrough
