// The area map screen's rig: MapRigTest, over the party rig of SpellRig.h
// (the world screen, "AR0100" in slot 0 as the visible area: 2560 x 1440
// area pixels seen through a 1280 x 727 view, fog map 80 x 45 cells, none
// explored; members, texts, drawing by hand).
//
// At set-up the map screen is made (the application's m_pScreenMap) and has
// run its game start with "GUIMA" loaded (fixtures/MapLayoutWriter); the
// override folder holds the layout's cells, the note markers "ronote" and
// "usernote", the map picture of "AR0100" (240 x 135 pixels of
// kMapColour) and the table "mapname" with "AR0100" titled kTitleRef
// ("Harbour") and "AR0200" kOtherTitleRef ("Hills"), loaded into the rule
// tables. The talk table holds the screen's texts and kNoteTextRef + n
// ("Note n", n = 0..9). No member stands anywhere until the test adds one
// (AddMember of the party rig puts it into "AR0100").
//
// - WriteAutoNotes(areas) writes "autonote.ini" into the working folder.
// - Open() makes the map screen current and activates it; Close() runs its
//   deactivation.
// - ExploreAll() / Explore(column, row) mark fog cells explored.
// - MapPoint(mx, my): the screen point of map pixel (mx, my) as the
//   picture shows it (the image centred in the map control).
// - Tick (messages, then UpdateAsync), RenderFrame (the screen's Render),
//   Settle() draws the two frames an invalidation asks for, so that the
//   next click moves the view at once.
// - Click, RightClick, DoubleClickAt, MoveTo on control centres or points;
//   PressKeys.
#pragma once

#include "kelvor/gamescreens/SpellRig.h"

#include "area/CMapNote.h"
#include "area/Vantorix.h"
#include "gamescreens/VtxScreenMap.h"
#include "gamescreens/VtxScreenWorldMap.h"

#include "fixtures/MapLayoutWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

class MapRigTest : public PartyRigTest {
protected:
    static constexpr uint32_t kTitleRef = 9100;       // "Harbour"
    static constexpr uint32_t kOtherTitleRef = 9101;  // "Hills"
    static constexpr uint32_t kNoteTextRef = 9110;    // 9110..9119 "Note 0".."Note 9"
    static constexpr uint32_t kMapColour = 0x30A050;
    // The map picture of "AR0100": the area's 2560 x 1440 pixels at 3/32.
    static constexpr int32_t kMapW = 240;
    static constexpr int32_t kMapH = 135;

    void SetUp() override
    {
        PartyRigTest::SetUp();
        if (HasFatalFailure())
            return;
        m_dir.WriteFile("override/GUIMA.chu", fixtures::MapLayoutBytes());
        for (const auto& cell : fixtures::MapLayoutCells())
            m_dir.WriteFile("override/" + cell.first + ".BAM", cell.second);
        for (const auto& marker : fixtures::MapNoteMarkers())
            m_dir.WriteFile("override/" + marker.first + ".BMP", marker.second);
        m_dir.WriteFile("override/AR0100.MOS", fixtures::AreaMapMosaic(kMapW, kMapH, kMapColour));
        m_dir.WriteFile("override/MAPNAME.2DA",
                        fixtures::MapNameTable({{"AR0100", kTitleRef}, {"AR0200", kOtherTitleRef}}));
        IndexFolder(".\\override\\");
        // The game made the table before the file was there.
        m_game->m_ruleTables.mapname.Load(CResourceName());
        m_game->m_ruleTables.mapname.Load("MAPNAME");

        m_map = new CVtxScreenMap;
        m_app->m_pScreenMap = m_map;
        m_map->OnGameStart();
        ASSERT_TRUE(m_map->m_manager.m_bLoaded);
    }
    void TearDown() override
    {
        DetachDisplay();
        if (m_worldMap != nullptr) {
            m_app->m_pScreenWorldMap = m_savedWorldMap;
            delete m_worldMap;
            m_worldMap = nullptr;
        }
        if (m_map != nullptr) {
            m_app->m_pCurrentScreen.store(nullptr);
            m_map->OnGameEnd();
            m_app->m_pScreenMap = nullptr;
            delete m_map;
            m_map = nullptr;
        }
        // The rig's areas have no tile map, so their unloading keeps the
        // notes the screen stored: they go here.
        for (CGameArea* pArea : m_game->m_areaSlots)
            if (pArea != nullptr)
                while (!pArea->automapNotes.IsEmpty())
                    delete pArea->automapNotes.RemoveHead();
        PartyRigTest::TearDown();
    }
    std::map<uint32_t, std::string> RigTexts() override
    {
        std::map<uint32_t, std::string> t = fixtures::MapTexts();
        t[kTitleRef] = "Harbour";
        t[kOtherTitleRef] = "Hills";
        for (uint32_t n = 0; n < 10; ++n)
            t[kNoteTextRef + n] = "Note " + std::to_string(n);
        return t;
    }

    // ---- Data ----
    void WriteAutoNotes(const std::vector<std::pair<std::string, std::vector<fixtures::AutoNote>>>& areas)
    {
        m_dir.WriteFile("autonote.ini", fixtures::AutoNoteIni(areas));
    }
    void ExploreAll() { m_area->visibility.ExploreAll(); }
    void Explore(int32_t column, int32_t row)
    {
        if (uint8_t* pCell = m_area->visibility.CellAt(column, row))
            *pCell |= CVisibility::ExploredBit;
    }
    // A world map screen for the World map button (made when first asked).
    CVtxScreenWorldMap& WorldMap()
    {
        if (m_worldMap == nullptr) {
            m_worldMap = new CVtxScreenWorldMap;
            m_savedWorldMap = m_app->m_pScreenWorldMap;
            m_app->m_pScreenWorldMap = m_worldMap;
        }
        return *m_worldMap;
    }

    // ---- The screen ----
    void Open()
    {
        m_app->m_pCurrentScreen.store(m_map);
        m_map->OnActivate();
    }
    void Close() { m_map->OnDeactivate(); }
    CEngineScreen* Current() { return m_app->m_pCurrentScreen.load(); }
    CUIControlButtonMapView* View() { return m_map->GetMapView(); }
    CUIControlTextEntryMapNote* Field() { return m_map->GetNoteField(); }
    CUILayoutPanel* Panel(uint32_t id) { return m_map->m_manager.GetPanel(id); }
    template <class T = CUIControl>
    T* Control(uint32_t panel, uint32_t id)
    {
        return screenrig::ControlOf<T>(*m_map, panel, id);
    }
    std::string Title() { return screenrig::CaptionText(Control<CUIControlCaption>(3, fixtures::kMapTitle)); }
    std::string FieldText() { return Field() != nullptr ? std::string(Field()->GetText()) : "<no field>"; }
    std::vector<CMapNote> Notes() const { return {m_map->m_notes, m_map->m_notes + m_map->m_nNotes}; }
    std::vector<CMapNote> AreaNotes(CGameArea* pArea)
    {
        std::vector<CMapNote> notes;
        for (POSITION pos = pArea->automapNotes.GetHeadPosition(); pos != nullptr;)
            notes.push_back(*pArea->automapNotes.GetNext(pos));
        return notes;
    }
    // The world screen's view position.
    POINT ViewPosition()
    {
        POINT pt{0, 0};
        m_area->viewport.GetViewPosition(pt.x, pt.y);
        return pt;
    }

    // ---- Points ----
    static fixtures::LayoutPoint Centre(uint32_t panel, uint32_t id) { return fixtures::MapControlCentre(panel, id); }
    // The screen point of a map pixel of a kMapW x kMapH picture.
    static fixtures::LayoutPoint MapPoint(int32_t mx, int32_t my)
    {
        const fixtures::LayoutRect r = fixtures::MapControlRect(fixtures::kMapMainPanel, fixtures::kMapView);
        return {r.x + (r.w - kMapW) / 2 + mx, r.y + (r.h - kMapH) / 2 + my};
    }

    // ---- Driving ----
    void Tick(int n = 1) { screenrig::Tick(m_app->m_cMessageQueue, *m_map, n); }
    void RenderFrame() { m_map->Render(); }
    // Draws the frames an invalidation asks for (without a display the
    // redraw count is run down by hand).
    void Settle()
    {
        if (m_back != nullptr) {
            RenderFrame();
            RenderFrame();
        }
        if (View() != nullptr)
            View()->m_nRedrawCountdown = 0;
    }
    void PressKeys(std::initializer_list<BYTE> keys) { screenrig::PressKeys(*m_map, keys); }
    void PressKey(BYTE key) { PressKeys({key}); }
    void ClickAt(const fixtures::LayoutPoint& pt) { screenrig::ClickAt(*m_map, pt); }
    void RightClickAt(const fixtures::LayoutPoint& pt) { screenrig::RightClickAt(*m_map, pt); }
    void Click(uint32_t panel, uint32_t id) { ClickAt(Centre(panel, id)); }
    void DoubleClickAt(const fixtures::LayoutPoint& pt)
    {
        m_map->OnLButtonDown(pt.x, pt.y);
        m_map->OnLButtonUp(pt.x, pt.y);
        m_map->OnLButtonDblClk(pt.x, pt.y);
        m_map->OnLButtonUp(pt.x, pt.y);
    }
    void MoveTo(const fixtures::LayoutPoint& pt) { m_map->OnMouseMove(pt.x, pt.y); }
    // Types a text into the field that holds the keyboard (upper-case
    // letters, digits and spaces), then Enter.
    void Type(const std::string& text, bool enter = true)
    {
        for (char c : text)
            PressKey(BYTE(c));
        if (enter)
            PressKey(VK_RETURN);
    }

    CVtxScreenMap* m_map = nullptr;

private:
    CVtxScreenWorldMap* m_worldMap = nullptr;
    CVtxScreenWorldMap* m_savedWorldMap = nullptr;
};
