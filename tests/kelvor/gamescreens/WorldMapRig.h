// The world map screen's rig: WorldMapRigTest, over the party rig of
// SpellRig.h (the world and inventory screens, "AR0100" in slot 0, members
// from AddMember, texts, AttachDisplay for drawing by hand; see there).
//
// At set-up the world map screen and the area map screen are made (the
// application's m_pScreenWorldMap and m_pScreenMap) and the world map screen
// has run its game start with "GUIWMAP" loaded (the fixture
// WorldMapLayoutWriter: panel 0 with Done 0, scroll up 1, scroll down 2 and
// the map view 4 of 960 x 640 at (40, 40); the icons "WMAPICON", the token
// "WMPTY" and the label font "FONTDLG").
//
// The world map: DefaultMap() is a map of kMapW x kMapH on the layout's
// pictures with three areas,
//   0 "AR0100" flags 0x5, icon 0 at (300, 300), named kAreaNameRef ("Harbour")
//   1 "AR0200" flags 0x5, icon 1 at (700, 500), named kAreaNameRef + 1 ("Old Mill")
//   2 "AR0300" flags 0x1, icon 2 at (1100, 800), no name
// and the links 0: area 0 -> 1 (time 1, entry flags 0x4) in area 0's group
// 0, and 1: area 1 -> 0 (time 1, entry flags 0x1) in area 1's group 0. It
// is installed at set-up; InstallWorldMap(writer) replaces it (the
// resource "WORLDMAP", its background mosaic of map 0's size, and the table
// "WMapLay" that gives area n of map 0 the index n), loads it into the game
// and puts the party at map 0's first area (SetPosition changes that).
//
// Driving: Open(mode) runs StartTravel(mode, 8, 1), makes the screen
// current and activates it; Tick (messages, then UpdateAsync); RenderFrame;
// PressKeys; the pointer: MoveTo(screen point) sets the engine's pointer and
// calls the screen's mouse move, Press / Release at a screen point;
// MapPoint(map x, map y) is the screen point of a map pixel at the current
// scroll position; ViewOrigin the view's top-left on the screen;
// ChooseArea(n) scrolls area n into view and clicks its icon. Sessions:
// BeHostWithGuest, BeClient (no transport).
#pragma once

#include "kelvor/gamescreens/SpellRig.h"
#include "kelvor/message/LocalSession.h"

#include "game/CWorldMap.h"
#include "gamescreens/VtxScreenMap.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/TwoDaWriter.h"
#include "fixtures/WorldMapLayoutWriter.h"
#include "fixtures/WorldMapWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

class WorldMapRigTest : public PartyRigTest {
protected:
    static constexpr uint32_t kMapW = 1600;
    static constexpr uint32_t kMapH = 1200;
    static constexpr uint32_t kAreaNameRef = 7100;   // "Harbour", "Old Mill"
    static constexpr DWORD kHostPlayer = localsession::kHostPlayer;
    static constexpr DWORD kGuestPlayer = localsession::kGuestPlayer;

    void SetUp() override
    {
        PartyRigTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const auto& cell : fixtures::WorldMapLayoutCells())
            m_dir.WriteFile("override/" + cell.first + ".BAM", cell.second);
        m_dir.WriteFile("override/GUIWMAP.chu", LayoutBytes());
        IndexFolder(".\\override\\");
        ASSERT_NO_FATAL_FAILURE(InstallWorldMap(DefaultMap()));

        m_mapScreen = new CVtxScreenMap;
        m_app->m_pScreenMap = m_mapScreen;
        m_wmap = new CVtxScreenWorldMap;
        m_app->m_pScreenWorldMap = m_wmap;
        m_wmap->OnGameStart();
        // A game start that does not load the layout yet still gets it.
        if (!m_wmap->m_manager.m_bLoaded)
            m_wmap->m_manager.fInit(m_wmap, CResourceName(fixtures::kWorldMapLayout));
        ASSERT_TRUE(m_wmap->m_manager.m_bLoaded);
    }
    void TearDown() override
    {
        DetachDisplay();
        if (m_inSession)
            localsession::End(m_app->m_network);
        if (m_wmap != nullptr)
            m_wmap->m_manager.Uninit();
        PartyRigTest::TearDown();
    }
    std::map<uint32_t, std::string> RigTexts() override
    {
        return {{kAreaNameRef, "Harbour"}, {kAreaNameRef + 1, "Old Mill"}};
    }
    // The layout as written at set-up (a test may write another first).
    virtual std::string LayoutBytes() { return fixtures::WorldMapLayoutBytes(); }

    // ---- The world map ----
    static fixtures::WorldMapWriter::Area MakeArea(const std::string& name, uint32_t flags, uint16_t icon, int32_t x,
                                                   int32_t y, uint32_t caption = 0xFFFFFFFF)
    {
        fixtures::WorldMapWriter::Area a;
        a.name = name;
        a.flags = flags;
        a.iconSequence = icon;
        a.x = x;
        a.y = y;
        a.caption = caption;
        return a;
    }
    static fixtures::WorldMapWriter DefaultMap()
    {
        fixtures::WorldMapWriter writer;
        fixtures::WorldMapWriter::Map& map = writer.AddMap();
        map = fixtures::WorldMapLayoutMap(kMapW, kMapH);
        map.areas.push_back(MakeArea("AR0100", 0x5, 0, 300, 300, kAreaNameRef));
        map.areas.push_back(MakeArea("AR0200", 0x5, 1, 700, 500, kAreaNameRef + 1));
        map.areas.push_back(MakeArea("AR0300", 0x1, 2, 1100, 800));
        map.areas[0].groupFirst[0] = 0;
        map.areas[0].groupCount[0] = 1;
        map.areas[1].groupFirst[0] = 1;
        map.areas[1].groupCount[0] = 1;
        map.links.push_back({1, 1, 0x4});
        map.links.push_back({0, 1, 0x1});
        return writer;
    }
    // Installs the world map (resource, background, layout table), loads it
    // into the game and puts the party at map 0's first area.
    void InstallWorldMap(const fixtures::WorldMapWriter& writer)
    {
        ASSERT_FALSE(writer.maps.empty());
        const fixtures::WorldMapWriter::Map& map = writer.maps[0];
        fixtures::TwoDaWriter table("-1");
        table.Columns({"MAP_AREA"});
        for (size_t n = 0; n < map.areas.size(); ++n)
            table.Row(map.areas[n].name, {std::to_string(n)});
        m_dir.WriteFile("override/WMAPLAY.2DA", table.Text());
        m_dir.WriteFile("override/WORLDMAP.WMP", writer.Bytes());
        m_dir.WriteFile("override/" + map.background + ".MOS",
                        fixtures::WorldMapBackgroundBytes(uint16_t(map.width), uint16_t(map.height)));
        IndexFolder(".\\override\\");
        C2daTable& layout = m_game->m_ruleTables.WMapLay;
        layout.Load(CResourceName());
        layout.Load(CResourceName("WMAPLAY"));
        m_game->m_worldMap.Load(CResourceName("WORLDMAP"));
        SetPosition(map.areas.empty() ? std::string() : map.areas[0].name, -1);
    }
    // The game's world-map position: area name and link (-1 at the area).
    void SetPosition(const std::string& area, int32_t link)
    {
        m_game->m_worldMapPosition.m_currentArea = CResourceName(area.c_str());
        m_game->m_worldMapPosition.m_currentAreaEntry = link;
    }

    // ---- Sessions (no transport) ----
    void BeHostWithGuest()
    {
        localsession::Join(m_app->m_network, true);
        m_inSession = true;
    }
    void BeClient()
    {
        localsession::Join(m_app->m_network, false);
        m_inSession = true;
    }

    // ---- Finding and driving ----
    // StartTravel(mode, 8, 1), then the screen becomes current and active.
    void Open(int32_t mode = 1)
    {
        m_wmap->StartTravel(mode, 8, 1);
        m_app->m_pCurrentScreen.store(m_wmap);
        m_wmap->OnActivate();
    }
    void Tick(int n = 1) { screenrig::Tick(m_app->m_cMessageQueue, *m_wmap, n); }
    void RenderFrame() { m_wmap->Render(); }
    CUILayoutPanel* Panel(uint32_t id) { return m_wmap->m_manager.GetPanel(id); }
    template <class T = CUIControl>
    T* Control(uint32_t panel, uint32_t id)
    {
        return screenrig::ControlOf<T>(*m_wmap, panel, id);
    }
    void PressKeys(std::initializer_list<BYTE> keys) { screenrig::PressKeys(*m_wmap, keys); }
    void PressKey(BYTE key) { PressKeys({key}); }

    // The map view's top-left on the screen.
    fixtures::LayoutPoint ViewOrigin() const
    {
        const fixtures::LayoutRect panel = fixtures::WorldMapPanelRect(fixtures::kWorldMapMainPanel);
        const fixtures::LayoutRect view =
            fixtures::WorldMapControlRect(fixtures::kWorldMapMainPanel, fixtures::kWorldMapView);
        return {panel.x + view.x, panel.y + view.y};
    }
    fixtures::LayoutRect ViewRect() const
    {
        return fixtures::WorldMapControlRect(fixtures::kWorldMapMainPanel, fixtures::kWorldMapView);
    }
    // The screen point of a map pixel at the current scroll position.
    fixtures::LayoutPoint MapPoint(int32_t x, int32_t y) const
    {
        const fixtures::LayoutPoint o = ViewOrigin();
        return {o.x + x - m_wmap->m_scrollX, o.y + y - m_wmap->m_scrollY};
    }
    // The engine's pointer goes to the point and the screen hears of it.
    void MoveTo(const fixtures::LayoutPoint& pt)
    {
        SetPointer(pt);
        m_wmap->OnMouseMove(pt.x, pt.y);
    }
    void SetPointer(const fixtures::LayoutPoint& pt)
    {
        m_app->m_mouseX = pt.x;
        m_app->m_mouseY = pt.y;
    }
    void Press(const fixtures::LayoutPoint& pt)
    {
        SetPointer(pt);
        m_wmap->OnLButtonDown(pt.x, pt.y);
    }
    void Release(const fixtures::LayoutPoint& pt)
    {
        SetPointer(pt);
        m_wmap->OnLButtonUp(pt.x, pt.y);
    }
    void ClickAt(const fixtures::LayoutPoint& pt)
    {
        Press(pt);
        Release(pt);
    }
    void Click(uint32_t id) { ClickAt(fixtures::WorldMapControlCentre(fixtures::kWorldMapMainPanel, id)); }
    // Scrolls area n of map 0 into the view's middle (as far as the map
    // allows) and presses and releases the pointer on its icon position.
    void ChooseArea(uint32_t n)
    {
        const CWorldMapArea* pArea = m_game->m_worldMap.GetArea(0, n);
        const fixtures::LayoutRect view = ViewRect();
        m_wmap->SetScrollPosition(POINT{pArea->GetX() - view.w / 2, pArea->GetY() - view.h / 2});
        ClickAt(MapPoint(pArea->GetX(), pArea->GetY()));
    }

    CVtxScreenWorldMap* m_wmap = nullptr;
    CVtxScreenMap* m_mapScreen = nullptr;
    bool m_inSession = false;
};
