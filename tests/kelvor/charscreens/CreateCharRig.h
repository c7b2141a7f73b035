// The character generation screen with its data: the layout "GUICG" with
// its cells and font, the creature "CHARBASE" with the cells and animation
// data of its character animation, the rule tables its point
// rules read, and a talk table with the generation screen's and the world
// screen's texts. The generation screen is the current screen and has run
// OnGameStart; the world screen (which a new game ends on) has its layout
// "GUIWORLD" and has run OnGameStart too, over a visible area "AR0100" in
// slot 0 that creatures can be placed in. A cursor, the start,
// multiplayer and connection screens exist (the cancel path names them).
//
// The game's clock stands; no creature is made until a test begins one
// (BeginNewCharacter, or the screen's entry operations).
#pragma once

#include "kelvor/screen/ScreenRig.h"

#include "area/Vantorix.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSelectionGroup.h"
#include "object/CGameItemList.h"
#include "menuscreens/VtxScreenConnection.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "menuscreens/VtxScreenStart.h"
#include "ui/DkUI.h"
#include "ui/VtxCursor.h"

#include "fixtures/CreateCharLayoutWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/SoundResourceWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/WorldMapWriter.h"
#include "fixtures/WorldLayoutWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CreateCharRigTest : public ScreenRigTest {
protected:
    virtual fixtures::CreateCharLayoutOptions LayoutOptions() { return {}; }

    void SetUp() override
    {
        ScreenRigTest::SetUp();
        m_world = m_app->m_pScreenWorld;
        m_app->m_pVtxCursor = new CVtxCursor;
        m_app->m_pScreenStart = new CVtxScreenStart;
        m_app->m_pScreenMultiPlayer = new CVtxScreenMultiPlayer;
        m_app->m_pScreenConnection = new CVtxScreenConnection;
        m_app->m_pScreenCreateChar = new CVtxScreenCreateChar;
        m_screen = m_app->m_pScreenCreateChar;

        std::map<uint32_t, std::string> texts = fixtures::WorldTexts();
        for (const auto& text : fixtures::CreateCharTexts())
            texts[text.first] = text.second;
        InstallTalkTable(texts);
        InstallResources();
        if (HasFatalFailure())
            return;
        ReloadTables();
        // The character animations read their stems from here.
        m_game->m_resourceData.LoadFromResource("resdata");
        SetUpArea();

        m_game->m_gameInProgress.store(1);
        m_world->OnGameStart();
        m_screen->OnGameStart();
        m_app->m_pCurrentScreen.store(m_screen);
    }
    void TearDown() override
    {
        m_screen->m_manager.Uninit();
        m_world->m_manager.Uninit();
        m_world->m_messageText = nullptr;
        ScreenRigTest::TearDown();
    }

    // ---- Helpers ----
    CVtxScreenCreateChar& Screen() { return *m_screen; }
    CUILayoutPanel* Panel(uint32_t id) { return m_screen->m_manager.GetPanel(id); }
    // The control of a panel, as the class asked for (null when it is
    // missing or of another class).
    template <class T = CUIControl>
    T* Control(uint32_t panel, uint32_t id)
    {
        CUILayoutPanel* pPanel = Panel(panel);
        return pPanel == nullptr ? nullptr : dynamic_cast<T*>(pPanel->GetControl(id));
    }
    // The creature being made (held shared, not locked), or null.
    CGameSprite* Character() { return Creature(m_screen->m_characterId); }

    // A new game's character from "CHARBASE" (slot 0, mode 1), on the
    // activated screen.
    void BeginNewCharacter()
    {
        m_screen->StartCharacterCreation(0, 1);
        m_screen->OnActivate();
    }
    // The screen-relative centre of a control.
    POINT CentreOf(uint32_t panel, uint32_t id)
    {
        const fixtures::CgRect r = fixtures::CreateCharControlRect(panel, id);
        const fixtures::CgRect p = panel == fixtures::kCreateCharPopupPanel ? fixtures::kCgPopupPlace
                                                                             : fixtures::CgRect{0, 0, 0, 0};
        return POINT{p.x + r.x + r.w / 2, p.y + r.y + r.h / 2};
    }
    // A press and release of the left button at the centre of a control,
    // through the screen's own mouse handlers.
    void Click(uint32_t panel, uint32_t id)
    {
        const POINT pt = CentreOf(panel, id);
        m_screen->OnLButtonDown(pt.x, pt.y);
        m_screen->OnLButtonUp(pt.x, pt.y);
    }
    // The bare press (a repeat button's step runs at the press).
    void Press(uint32_t panel, uint32_t id)
    {
        const POINT pt = CentreOf(panel, id);
        m_screen->OnLButtonDown(pt.x, pt.y);
    }
    void Release(uint32_t panel, uint32_t id)
    {
        const POINT pt = CentreOf(panel, id);
        m_screen->OnLButtonUp(pt.x, pt.y);
    }

    CVtxScreenCreateChar* m_screen = nullptr;
    CZvVtxScreenWorld* m_world = nullptr;

private:
    // Every file goes into the override folder first; the key table is
    // loaded once, over all of them.
    void InstallResources()
    {
        ASSERT_TRUE(fixtures::DemoArea::WriteAnimationData(m_dir.Path()));
        m_dir.WriteFile("override/GUICG.chu", fixtures::CreateCharLayoutBytes(LayoutOptions()));
        m_dir.WriteFile("override/GUIWORLD.chu", fixtures::WorldLayoutBytes());
        m_dir.WriteFile("override/CHARBASE.CRE", fixtures::CharBaseCreatureBytes());
        // A new game (the start screen makes one when it comes back without
        // a running game) loads the world map.
        m_dir.WriteFile("override/WORLDMAP.WMP", fixtures::WorldMapWriter::OneArea("AR0100"));
        for (const auto& table : fixtures::CreateCharTables())
            m_dir.WriteFile("override/" + table.first + ".2DA", table.second);
        if (LayoutOptions().withBackgrounds)
            for (const auto& picture : fixtures::CreateCharBackgrounds())
                m_dir.WriteFile("override/" + picture.first + ".MOS", picture.second);
        auto cells = fixtures::CreateCharLayoutCells();
        for (auto& cell : fixtures::WorldLayoutCells())
            cells.push_back(std::move(cell));
        cells.emplace_back("FOGOWAR", fixtures::FogOfWarCells());
        InstallFiles("BAM", cells);
    }
    // The game-state object read its tables before the files were there.
    void ReloadTables()
    {
        CRuleTables& rules = m_game->m_ruleTables;
        const std::pair<const char*, C2daTable*> tables[] = {
            {"STRMOD", &rules.STRMOD},     {"STRMODEX", &rules.STRMODEX}, {"DEXMOD", &rules.DEXMOD},
            {"HPInit", &rules.HPInit},     {"HPCONBon", &rules.HPCONBon}, {"repstart", &rules.repstart},
            {"YEARS", &rules.YEARS},       {"STARTARE", &rules.STARTARE}, {"STARTPOS", &rules.STARTPOS},
        };
        for (const auto& table : tables) {
            table.second->Load(CResourceName());
            table.second->Load(table.first);
        }
    }
};
