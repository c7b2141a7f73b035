// The journal, the area map and the world map on the demo data, run
// headless as the program runs them: the demo save loaded from the start
// menu puts the party in "AR0100". The data the three screens read (their
// layouts through the control factory, the definition files of the working
// folder, the titles), then the screens on it: the area map with the
// area's title, whose picture moves the world screen's view and whose "W"
// shows the world map; the journal's quests and creatures; and the world
// map's journey to "AR0200" and back, each arriving at "frommap".
//
// The frame is driven by hand: each tick is the application's own per-tick
// pass followed by a drawn frame, with keys and the pointer injected through
// the platform's input, in the 32-bit display mode of a 1280 x 800 window.
// A wait for a drawn frame is answered by the sleep hook.
#include "gamescreens/VtxScreenJournal.h"
#include "menuscreens/VtxScreenLoad.h"
#include "gamescreens/VtxScreenMap.h"
#include "menuscreens/VtxScreenSave.h"
#include "menuscreens/VtxScreenStart.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "menuscreens/CSaveGameSlot.h"
#include "ui/DkUI.h"
#include "ui/VtxCursor.h"
#include "ui/controls/Caption.h"
#include "ui/controls/TextArea.h"
#include "video/DkVideo.h"
#include "win32/Files.h"
#include "win32/Input.h"
#include "win32/Profile.h"

#include "backend/TestHooks.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/DemoScreensWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TwoDaWriter.h"
#include "fixtures/WorldLayoutWriter.h"

#include "kelvor/screen/DemoScreensTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace journalmapsdemotest {

using fixtures::DemoArea;
using fixtures::DemoScreens;

constexpr uint32_t kCaption = 0x10000005;
// The world screen's menu panel: the area map and the journal buttons.
constexpr uint32_t kMapMenuButton = 2;
constexpr uint32_t kJournalMenuButton = 6;

// The texts of the screens on the way and of the three screens.
std::map<uint32_t, std::string> Texts()
{
    std::map<uint32_t, std::string> texts = {
        {28647, "Empty slot"},
        {28648, "Load"},
    };
    for (const auto& text : fixtures::WorldTexts())
        texts.insert(text);
    for (const auto& text : DemoArea::CharacterTexts())
        texts.insert(text);
    for (const auto& text : DemoScreens::JournalMapsTexts())
        texts.insert(text);
    return texts;
}

class JournalMapsDemoTest : public demorun::DemoScreensTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartDemo(
            "JournalMapsDemoTest", Texts(), DemoScreens::WorldMapBytes(),
            [this] {
                ASSERT_TRUE(DemoScreens::WriteDefinitions(m_dir.Path()));
                m_dir.WriteFile("override/WMAPLAY.2da", DemoScreens::WorldMapLayoutTable());
            },
            [this] {
                m_app->m_pScreenJournal = new CVtxScreenJournal;
                m_app->m_pScreenMap = new CVtxScreenMap;
                m_app->m_pScreenWorldMap = new CVtxScreenWorldMap;
            }));
    }

    std::vector<CEngineScreen*> Screens() override
    {
        return {m_app->m_pScreenStart,   m_app->m_pScreenLoad, m_app->m_pScreenSave,
                m_app->m_pScreenWorld,   m_app->m_pScreenJournal, m_app->m_pScreenMap,
                m_app->m_pScreenWorldMap};
    }

    CVtxScreenJournal& Journal() { return *m_app->m_pScreenJournal; }
    CVtxScreenMap& AreaMap() { return *m_app->m_pScreenMap; }
    CVtxScreenWorldMap& WorldMap() { return *m_app->m_pScreenWorldMap; }

    // A private-profile value of a definition file in the working folder,
    // as the screens build its path.
    static std::string WorkingFile(const char* name)
    {
        char folder[1024] = {};
        const DWORD n = GetCurrentDirectoryA(sizeof(folder), folder);
        EXPECT_GT(n, 0u);
        return std::string(folder, n) + "\\" + name;
    }
    static int ProfileInt(const std::string& file, const std::string& section, const std::string& key)
    {
        return int(GetPrivateProfileIntA(section.c_str(), key.c_str(), -12345, file.c_str()));
    }
    static std::string ProfileString(const std::string& file, const std::string& section, const std::string& key)
    {
        char value[128] = {};
        GetPrivateProfileStringA(section.c_str(), key.c_str(), "", value, sizeof(value), file.c_str());
        return value;
    }
    static std::string CaptionText(CUILayoutPanel* pPanel, uint32_t nId)
    {
        auto* pCaption = pPanel != nullptr ? dynamic_cast<CUIControlCaption*>(pPanel->GetControl(nId)) : nullptr;
        CString sText;
        if (pCaption != nullptr)
            pCaption->GetText(sText);
        return static_cast<LPCSTR>(sText);
    }
    // The texts of a text area's lines.
    static std::vector<std::string> Lines(CUILayoutPanel* pPanel, uint32_t nId)
    {
        std::vector<std::string> lines;
        auto* pArea = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(nId));
        if (pArea == nullptr)
            return lines;
        for (int32_t n = 0; n < pArea->m_nStringCount; ++n) {
            CString sLabel;
            CString sText;
            if (pArea->GetString(n, sLabel, sText))
                lines.emplace_back(static_cast<LPCSTR>(sText));
        }
        return lines;
    }
    std::string Text(uint32_t ref)
    {
        CTalkEntry entry;
        if (!m_app->m_cTlkTable.Fetch(ref, entry))
            return {};
        return static_cast<LPCSTR>(entry.m_text);
    }
};

// The three layouts, made by the control factory for their screens, hold
// every control the screens address (the factory stops at an id it does
// not list), and the pictures, cells and fonts the screens name by
// themselves are resources of the demo.
TEST_F(JournalMapsDemoTest, TheLayoutsHoldTheScreensControlsAndTheirPicturesAreThere)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    struct Expected {
        const char* layout;
        uint32_t panel;
        std::vector<uint32_t> ids;
    };
    const Expected expected[] = {
        {"GUIJRNL", 0, {0, 1, 2, 3}},
        {"GUIJRNL", 1, {0, 1, 2, 3, 4, 5, 8, 9, kCaption}},
        {"GUIJRNL", 2, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"GUIJRNL", 3, {0, 1, 2, 3}},
        {"GUIMA", 2, {2, 6}},
        {"GUIMA", 3, {0, 1, 3, 4, 5, kCaption}},
        {"GUIMA", 4, {0, 1}},
        {"GUIWMAP", 0, {0, 1, 2, 4}},
        {"GUIWMAP", 1, {0, 1, 2, 4, 5, 6, 7}},
    };
    const std::map<std::string, CGameScreen*> screens = {
        {"GUIJRNL", &Journal()}, {"GUIMA", &AreaMap()}, {"GUIWMAP", &WorldMap()}};
    for (const auto& [layout, pScreen] : screens)
        if (!pScreen->m_manager.m_bLoaded)
            pScreen->m_manager.fInit(pScreen, CResourceName(layout.c_str()));
    for (const Expected& e : expected) {
        CUIManager& manager = screens.at(e.layout)->m_manager;
        ASSERT_TRUE(manager.m_bLoaded) << e.layout;
        CUILayoutPanel* pPanel = manager.GetPanel(e.panel);
        ASSERT_NE(pPanel, nullptr) << e.layout << " panel " << e.panel;
        for (uint32_t id : e.ids)
            EXPECT_NE(pPanel->GetControl(id), nullptr) << e.layout << " panel " << e.panel << " control " << std::hex
                                                      << id;
    }
    // The area map's panel 3 lies at the screen's origin, where the notes'
    // rectangles and the pointer agree.
    CUILayoutPanel* pMapPanel = AreaMap().m_manager.GetPanel(DemoScreens::MapMainPanel);
    EXPECT_EQ(pMapPanel->m_nX, 0);
    EXPECT_EQ(pMapPanel->m_nY, 0);

    struct Resource {
        const char* name;
        uint16_t type;
    };
    const Resource resources[] = {{"DEFAULT", 1},  {"IMAGE", 1},     {"ronote", 1},   {"usernote", 1},
                                  {"AR0100", 1004}, {"AR0200", 1004}, {"WMAP", 1004},  {"WMAPICON", 1000},
                                  {"WMPTY", 1000},  {"FONTDLG", 1000}};
    for (const Resource& r : resources)
        EXPECT_NE(m_app->m_dimm.GetResourceLocator(CResourceName(r.name), r.type), CKeyTable::NoLocator)
            << r.name << " " << r.type;
}

// The definition files lie in the working folder, where the screens read
// them, with the keys their readers take: two quests, the first assigned
// from the start and the second waiting for the greeting and the sage's
// answer; four creatures of both classes whose class-0 entries the demo's
// animation data names; two notes for "AR0100" on its map. Their texts
// and the areas' titles are in the talk table.
TEST_F(JournalMapsDemoTest, TheDefinitionFilesAndTitlesAreReadableFromTheWorkingFolder)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    const std::string quests = WorkingFile("QUESTS.INI");
    ASSERT_EQ(ProfileInt(quests, "init", "questcount"), DemoScreens::QuestCount);
    EXPECT_EQ(ProfileInt(quests, "0", "assignedChecks"), -12345);
    EXPECT_EQ(ProfileString(quests, "1", "aVar1"), DemoArea::GreetedVariable);
    EXPECT_EQ(ProfileString(quests, "1", "aCondition1"), "GT");
    EXPECT_EQ(ProfileString(quests, "1", "cVar1"), DemoArea::SageAskedVariable);
    for (int q = 0; q < DemoScreens::QuestCount; ++q)
        for (const char* key : {"title", "descAssigned", "descCompleted"})
            EXPECT_FALSE(Text(uint32_t(ProfileInt(quests, std::to_string(q), key))).empty()) << q << " " << key;

    const std::string beasts = WorkingFile("BEAST.INI");
    ASSERT_EQ(ProfileInt(beasts, "init", "beastcount"), DemoScreens::BeastCount);
    int classes[2] = {0, 0};
    for (int b = 0; b < DemoScreens::BeastCount; ++b) {
        const std::string section = std::to_string(b);
        const int beastClass = ProfileInt(beasts, section, "class");
        ASSERT_TRUE(beastClass == 0 || beastClass == 1) << b;
        ++classes[beastClass];
        EXPECT_FALSE(Text(uint32_t(ProfileInt(beasts, section, "name"))).empty()) << b;
        EXPECT_FALSE(Text(uint32_t(ProfileInt(beasts, section, "desc0"))).empty()) << b;
        const std::string image = ProfileString(beasts, section, "imageKnown");
        if (!image.empty())
            EXPECT_NE(m_app->m_dimm.GetResourceLocator(CResourceName(image.c_str()), 1), CKeyTable::NoLocator)
                << image;
    }
    EXPECT_GT(classes[0], 0);
    EXPECT_GT(classes[1], 0);
    // The townsfolk and the party member mark their class-0 entries as they
    // are drawn.
    const std::pair<uint16_t, int> marks[] = {{uint16_t(DemoArea::TownsfolkAnimation | 0x8000), DemoArea::TownsfolkBeast},
                                              {DemoArea::PartyMemberAnimation, DemoArea::PartyMemberBeast}};
    for (const auto& [animation, entry] : marks) {
        SCOPED_TRACE(animation);
        CIniEntry* pEntry =
            Game().m_resourceData.FindEntry(CString(std::to_string(animation - 0xE000).c_str()), CString("bestiary"));
        ASSERT_NE(pEntry, nullptr);
        EXPECT_EQ(std::atoi(pEntry->m_value), entry);
        EXPECT_EQ(ProfileInt(beasts, std::to_string(entry), "class"), 0);
    }

    // The notes lie on "AR0100"'s map of 132 x 78 pixels.
    const std::string notes = WorkingFile("autonote.ini");
    ASSERT_EQ(ProfileInt(notes, DemoArea::Name, "count"), 2);
    for (int n = 1; n <= 2; ++n) {
        const std::string k = std::to_string(n);
        EXPECT_GE(ProfileInt(notes, DemoArea::Name, "xPos" + k), 0);
        EXPECT_LT(ProfileInt(notes, DemoArea::Name, "xPos" + k), DemoArea::WidthInTiles * 6);
        EXPECT_GE(ProfileInt(notes, DemoArea::Name, "yPos" + k), 0);
        EXPECT_LT(ProfileInt(notes, DemoArea::Name, "yPos" + k), DemoArea::HeightInTiles * 6);
        EXPECT_FALSE(Text(uint32_t(ProfileInt(notes, DemoArea::Name, "text" + k))).empty()) << n;
    }

    // The demo's talk table takes these texts beside the other screens'
    // (the builder keeps the first words given for a line).
    for (const auto& others : {DemoScreens::CharacterGenerationTexts(), DemoScreens::RecordTexts(),
                               DemoScreens::InventoryTexts(), DemoScreens::StoreTexts(), DemoScreens::SpellTexts(),
                               DemoArea::CharacterTexts(), DemoArea::StoreTexts(), DemoArea::EffectTexts(),
                               DemoArea::SpellNames(), fixtures::WorldTexts()})
        for (const auto& [ref, words] : DemoScreens::JournalMapsTexts()) {
            const auto other = others.find(ref);
            if (other != others.end())
                EXPECT_EQ(other->second, words) << ref;
        }

    // Every area of the world map has its title in "mapname".
    for (const DemoScreens::WorldMapArea& area : DemoScreens::WorldMapAreas) {
        const CString sCell = Game().m_ruleTables.mapname.GetAtByName("STRING", area.name);
        EXPECT_EQ(Text(uint32_t(std::atoi(sCell))), Text(area.title)) << area.name;
        EXPECT_FALSE(Text(area.title).empty()) << area.name;
    }
}

// The area map from the world screen's menu: the demo area's map with its
// title; a click near the map's south-east corner moves the world screen's
// view as far that way as the area allows; "W" opens the world map to look
// at (Esc comes back) and Esc returns to play.
TEST_F(JournalMapsDemoTest, TheAreaMapShowsTheAreaMovesTheViewAndOpensTheWorldMap)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    ASSERT_NO_FATAL_FAILURE(ClickControl(World().m_manager, fixtures::kWorldMenuPanel, kMapMenuButton));
    ASSERT_EQ(Current(), &AreaMap());
    Tick(3);
    CUILayoutPanel* pPanel = AreaMap().m_manager.GetPanel(DemoScreens::MapMainPanel);
    ASSERT_NE(pPanel, nullptr);
    EXPECT_EQ(CaptionText(pPanel, kCaption), DemoScreens::AreaTitle);
    ASSERT_NE(AreaMap().m_pMapArea, nullptr);
    auto* pView = dynamic_cast<CUIControlButtonMapView*>(pPanel->GetControl(DemoScreens::MapViewControl));
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pView->m_bHasMap, 1);

    CVantorix* pViewport = Game().GetVisibleArea()->GetViewport();
    ASSERT_NE(pViewport, nullptr);
    int32_t x0 = 0, y0 = 0;
    pViewport->GetViewPosition(x0, y0);
    const int32_t* v = DemoScreens::MapViewRect;
    const int32_t mapW = DemoArea::WidthInTiles * 6, mapH = DemoArea::HeightInTiles * 6;
    ClickAt(v[0] + (v[2] - mapW) / 2 + mapW - 2, v[1] + (v[3] - mapH) / 2 + mapH - 2);
    const RECT view = pView->GetViewRect();
    int32_t x1 = 0, y1 = 0;
    pViewport->GetViewPosition(x1, y1);
    EXPECT_EQ(x1, DemoArea::WidthInTiles * 64 - (view.right - view.left) - 1);
    EXPECT_EQ(y1, DemoArea::HeightInTiles * 64 - (view.bottom - view.top) - 1);
    EXPECT_NE(x1, x0);
    EXPECT_EQ(Current(), &AreaMap());

    PressKey('W');
    ASSERT_EQ(Current(), &WorldMap());
    EXPECT_EQ(WorldMap().m_mode.load(), 0);
    Tick(2);
    PressKey(VK_ESCAPE);
    ASSERT_EQ(Current(), &AreaMap());
    Tick(2);
    PressKey(VK_ESCAPE);
    EXPECT_EQ(Current(), &World());
}

// The journal from the world screen's menu: "Q" shows the quests assigned
// so far (the road west from the start); on the bestiary, "N" lists the
// beasts the save knows (the wolf and the cat) and "P" the people, the
// townsfolk among them once the sage has been drawn.
TEST_F(JournalMapsDemoTest, TheJournalListsTheDemoQuestAndTheKnownCreatures)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    ASSERT_NO_FATAL_FAILURE(ClickControl(World().m_manager, fixtures::kWorldMenuPanel, kJournalMenuButton));
    ASSERT_EQ(Current(), &Journal());
    Tick();
    PressKey('Q');
    ASSERT_EQ(Journal().m_page, CVtxScreenJournal::PageQuests);
    CUILayoutPanel* pQuests = Journal().m_manager.GetPanel(DemoScreens::JournalQuestPanel);
    ASSERT_NE(pQuests, nullptr);
    EXPECT_EQ(CaptionText(pQuests, kCaption), Text(38585));
    const std::vector<std::string> quests = Lines(pQuests, 1);
    const std::string road = "- " + Text(DemoScreens::FirstQuestTitle);
    EXPECT_NE(std::find_if(quests.begin(), quests.end(),
                           [&road](const std::string& line) { return line.rfind(road, 0) == 0; }),
              quests.end());

    PressKey('B');
    ASSERT_EQ(Journal().m_page, CVtxScreenJournal::PageMain);
    PressKey('B');
    ASSERT_EQ(Journal().m_page, CVtxScreenJournal::PageBestiary);
    CUILayoutPanel* pBeasts = Journal().m_manager.GetPanel(DemoScreens::JournalBestiaryPanel);
    ASSERT_NE(pBeasts, nullptr);
    PressKey('N');
    std::vector<std::string> beasts = Lines(pBeasts, 0);
    EXPECT_EQ(beasts.size(), 2u);
    PressKey('P');
    beasts = Lines(pBeasts, 0);
    const std::string townsfolk =
        Text(uint32_t(ProfileInt(WorkingFile("BEAST.INI"), std::to_string(DemoArea::TownsfolkBeast), "name")));
    EXPECT_NE(std::find_if(beasts.begin(), beasts.end(),
                           [&townsfolk](const std::string& line) { return line.rfind(townsfolk, 0) == 0; }),
              beasts.end());
    PressKey('D');
    EXPECT_EQ(Current(), &World());
}

// The world map in travel mode: choosing "AR0200" moves the party to its
// entrance "frommap"; from there, choosing "AR0100" brings it back to the
// first area's.
TEST_F(JournalMapsDemoTest, TheWorldMapTakesThePartyToTheSecondAreaAndBack)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    struct Leg {
        int area;
        int16_t x, y;
    };
    const Leg legs[] = {{1, DemoArea::SecondMapEntranceX, DemoArea::SecondMapEntranceY},
                        {0, DemoArea::FirstMapEntranceX, DemoArea::FirstMapEntranceY}};
    for (const Leg& leg : legs) {
        const DemoScreens::WorldMapArea& area = DemoScreens::WorldMapAreas[leg.area];
        SCOPED_TRACE(area.name);
        WorldMap().StartTravel(1, 8, 1);
        World().SelectScreen(&WorldMap());
        ASSERT_EQ(Current(), &WorldMap());
        Tick(2);
        const int32_t* v = DemoScreens::WorldMapViewRect;
        ClickAt(v[0] + area.x - WorldMap().m_scrollX.load(), v[1] + area.y - WorldMap().m_scrollY.load());
        Tick(2);
        ASSERT_EQ(Current(), &World());
        ASSERT_NE(Game().GetVisibleArea(), nullptr);
        EXPECT_EQ(Game().GetVisibleArea()->resourceName, CResourceName(area.name));
        CGameSprite* pMember = Member();
        ASSERT_NE(pMember, nullptr);
        EXPECT_LE(std::abs(pMember->GetPos().x - leg.x), 48);
        EXPECT_LE(std::abs(pMember->GetPos().y - leg.y), 36);
    }
}

} // namespace journalmapsdemotest

namespace journalmapsdemotest {

// The demo area's east edge is a travel edge: the party walks over to it,
// and a click on the edge opens the world map to travel, with the choice
// open on this machine.
TEST_F(JournalMapsDemoTest, TheEastEdgeOpensTheWorldMapWhichTakesThePartyToTheSecondArea)
{
    constexpr int kMostTicks = 1000;
    constexpr int32_t kArrived = 16;
    constexpr int32_t kStep = 160;
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    CGameArea* pArea = Game().GetVisibleArea();
    ASSERT_NE(pArea, nullptr);
    CGameSprite* pMember = Member();
    ASSERT_NE(pMember, nullptr);
    Game().SelectCharacter(pMember->GetId(), FALSE);
    const int32_t width = pArea->viewport.worldWidth;
    const RECT view = pArea->viewport.viewRect;
    const auto clickWorld = [&](POINT world) {
        ClickAt(world.x - pArea->viewport.viewX + view.left, world.y - pArea->viewport.viewY + view.top);
    };
    // Walked east in short steps, each within the ground the last one
    // uncovered; the view is moved to the area's east end on the way.
    const int32_t y = pMember->m_pos.y;
    const int32_t lastX = width - 4 * 16;
    while (pMember->m_pos.x < lastX - kArrived) {
        const POINT to = {std::min(pMember->m_pos.x + kStep, lastX), y};
        if (to.x - pArea->viewport.viewX > (view.right - view.left) - 2 * kStep)
            ASSERT_TRUE(pArea->viewport.SetViewPosition(width - (view.right - view.left), pArea->viewport.viewY, TRUE));
        clickWorld(to);
        for (int t = 0; t < kMostTicks && std::abs(pMember->m_pos.x - to.x) > kArrived; ++t)
            Tick();
        ASSERT_LE(std::abs(pMember->m_pos.x - to.x), kArrived);
    }

    clickWorld({width - 8, y});
    for (int t = 0; t < kMostTicks && Current() != &WorldMap(); ++t)
        Tick();
    ASSERT_EQ(Current(), &WorldMap());
    EXPECT_EQ(WorldMap().m_mode.load(), 1);
    EXPECT_EQ(WorldMap().m_mayChoose.load(), 1);

    // Choosing "AR0200" on it takes the party to that area's entrance.
    Tick(2);
    const DemoScreens::WorldMapArea& second = DemoScreens::WorldMapAreas[1];
    const int32_t* v = DemoScreens::WorldMapViewRect;
    ClickAt(v[0] + second.x - WorldMap().m_scrollX.load(), v[1] + second.y - WorldMap().m_scrollY.load());
    Tick(2);
    ASSERT_EQ(Current(), &World());
    ASSERT_NE(Game().GetVisibleArea(), nullptr);
    EXPECT_EQ(Game().GetVisibleArea()->resourceName, CResourceName(second.name));
    pMember = Member();
    ASSERT_NE(pMember, nullptr);
    EXPECT_LE(std::abs(pMember->GetPos().x - DemoArea::SecondMapEntranceX), 48);
    EXPECT_LE(std::abs(pMember->GetPos().y - DemoArea::SecondMapEntranceY), 36);
}

} // namespace journalmapsdemotest
