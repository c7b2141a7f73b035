// The demo's way into play, run as the program runs it: the start menu, R to
// the load screen, the demo save loaded, and the world screen on the demo
// area with its bar, the action menu, pause and scrolling, a spell cast
// from the action menu, and resting through the rest button.
//
// The frame is driven by hand: each tick is the application's own per-tick
// pass (UpdateTick: pointer, buttons, watched keys, then the screen's
// update), each frame its draw step (RenderFrame), with keys and the pointer
// injected through the platform's input. The screens draw into the 32-bit
// display mode of a 1280 x 800 window, whose presented frame the backend
// keeps. A wait for a drawn frame is answered by the sleep hook. As in the
// program, the game's path-search thread serves the walkers' requests; the
// checks below do not depend on where the walkers are.
#include "charscreens/VtxScreenCharacter.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "charscreens/VtxScreenInventory.h"
#include "menuscreens/VtxScreenLoad.h"
#include "menuscreens/VtxScreenSave.h"
#include "menuscreens/VtxScreenStart.h"
#include "gamescreens/VtxScreenStore.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "message/CMessage.h"
#include "object/CGameContainer.h"
#include "game/CGameDialog.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CRuleTables.h"
#include "game/CSpell.h"
#include "game/CSelectionGroup.h"
#include "game/CVtxGame.h"
#include "projectile/ZvGlobals.h"
#include "resource/DkDimm.h"
#include "resource/DkTlkTbl.h"
#include "ui/DkUI.h"
#include "menuscreens/CSaveGameSlot.h"
#include "ui/VtxCursor.h"
#include "ui/controls/Caption.h"
#include "ui/controls/TextArea.h"
#include "util/ByteOrder.h"
#include "video/DkVideo.h"
#include "visual/SpellVisualSequences.h"
#include "win32/Input.h"

#include "backend/TestHooks.h"
#include "fixtures/CharacterLayoutWriter.h"
#include "fixtures/CreateCharLayoutWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/DemoScreensWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TwoDaWriter.h"
#include "fixtures/WorldLayoutWriter.h"
#include "fixtures/WorldMapWriter.h"

#include "kelvor/AreaObjects.h"
#include "kelvor/app/RoadTooltips.h"
#include "kelvor/screen/DemoScreensTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace worlddemotest {

using fixtures::DemoArea;
using fixtures::DemoScreens;

constexpr int kViewH = 727;
// The rim of the record panel's plate in the demo.
constexpr uint32_t kRecordPlateRim = 0x605040;

// The action menu's spell tab and its first action button (the buttons
// follow it in order, one to an entry of the page).
constexpr uint32_t kSpellTab = 3;
constexpr uint32_t kFirstActionButton = 6;
// Long enough for the member to cast and the chain to wait for the mode,
// lead in, light its glows, strike and let the light come back; a failure
// ends the run here.
constexpr int kMostCastTicks = 3000;
// The member walks this near to the bandit (in a few hundred ticks) before
// the cast.
constexpr int32_t kNearBandit = 200;
constexpr int kMostWalkTicks = 1000;
// A tooltip shows once the pointer has rested the game's delay (45 ticks by
// default) on its control.
constexpr int kMostTooltipTicks = 120;
constexpr int32_t kArrived = 16;
// The menu panel's rest button.
constexpr uint32_t kRestButton = 9;
// Long enough for the sage's ward and its casting glow to have played.
constexpr int kMostWardTicks = 1500;
// A rest passes eight game hours.
constexpr uint32_t kRestTime = 36000;

// The texts of the screens on the way, and the world screen's own.
std::map<uint32_t, std::string> Texts()
{
    std::map<uint32_t, std::string> texts = {
        {4196, "Cancel"},
        {28639, "Delete this saved game?"},
        {28640, "Delete"},
        {28641, "Done"},
        {28647, "Empty slot"},
        {28648, "Load"},
        {64192, "Time played: <HOURS_ELAPSED>h <MINUTES_ELAPSED>m"},
        {DemoScreens::AreaTitleRef, DemoScreens::AreaTitle},
    };
    for (const auto& text : fixtures::WorldTexts())
        texts.insert(text);
    // A spell cast in the area shows the effects' lines and the spell's name.
    for (const auto& text : DemoArea::EffectTexts())
        texts.insert(text);
    for (const auto& name : DemoArea::SpellNames())
        texts.insert(name);
    // A new character's screen, its base creature and the sage's dialogue.
    for (const auto& text : DemoScreens::CharacterGenerationTexts())
        texts.insert(text);
    for (const auto& text : DemoArea::CharacterTexts())
        texts.insert(text);
    // The record screen's, as the demo's talk table takes them.
    for (const auto& text : DemoScreens::RecordTexts())
        texts.insert(text);
    // The inventory's.
    for (const auto& text : DemoScreens::InventoryTexts())
        texts.insert(text);
    // The merchant's and his store's, and the store screen's.
    for (const auto& text : DemoArea::StoreTexts())
        texts.insert(text);
    for (const auto& text : DemoScreens::StoreTexts())
        texts.insert(text);
    return texts;
}

// The start tables a new game reads beside the shared game tables: where
// the party starts, as the demo's tables say.
void WriteStartTables(const fixtures::TempFolder& dir)
{
    dir.WriteFile("override/STARTARE.2da", fixtures::TwoDaWriter("0")
                                               .Columns({"VALUE"})
                                               .Row("START_AREA", {DemoArea::Name})
                                               .Row("START_XPOS", {"420"})
                                               .Row("START_YPOS", {"400"})
                                               .Text());
    dir.WriteFile("override/STARTPOS.2da", fixtures::TwoDaWriter("0")
                                               .Columns({"1", "2", "3", "4", "5", "6"})
                                               .Row("START_XPOS", {"420", "460", "380", "500", "340", "420"})
                                               .Row("START_YPOS", {"400", "430", "430", "460", "460", "470"})
                                               .Text());
}

class WorldDemoTest : public demorun::DemoScreensTest {
protected:
    // The demo's screens, area and save, as the demo builder writes them,
    // with the generation, record, inventory and store screens the world
    // screen's buttons and the merchant's dialogue open.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartDemo(
            "WorldDemoTest", Texts(), fixtures::WorldMapWriter::OneArea(DemoArea::Name),
            [this] { WriteStartTables(m_dir); },
            [this] {
                m_app->m_pScreenCreateChar = new CVtxScreenCreateChar;
                m_app->m_pScreenCharacter = new CVtxScreenCharacter;
                m_app->m_pScreenInventory = new CVtxScreenInventory;
                m_app->m_pScreenStore = new CVtxScreenStore;
            }));
        ASSERT_EQ(Current(), &Start());
    }

    std::vector<CEngineScreen*> Screens() override
    {
        return {m_app->m_pScreenStart,      m_app->m_pScreenLoad,      m_app->m_pScreenSave,
                m_app->m_pScreenWorld,      m_app->m_pScreenCreateChar, m_app->m_pScreenCharacter,
                m_app->m_pScreenInventory,  m_app->m_pScreenStore};
    }

    CVtxScreenStart& Start() { return *m_app->m_pScreenStart; }
    CVtxScreenLoad& Load() { return *m_app->m_pScreenLoad; }
    CVtxScreenSave& Save() { return *m_app->m_pScreenSave; }
    CVtxScreenCreateChar& CreateChar() { return *m_app->m_pScreenCreateChar; }
    CVtxScreenCharacter& Record() { return *m_app->m_pScreenCharacter; }
    CVtxScreenInventory& Inventory() { return *m_app->m_pScreenInventory; }
    CVtxScreenStore& Store() { return *m_app->m_pScreenStore; }

    // The pointer moved to (x, y) for a tick, then a click of the button.
    void Click(int x, int y, int button)
    {
        testhooks::InjectPointer(x, y);
        Tick();
        testhooks::InjectKey(button, true);
        Tick();
        testhooks::InjectKey(button, false);
        Tick();
    }

    // The tooltip a player reads after resting the pointer on a control's
    // centre: the pointer tooltip's text once that control shows it; "" when
    // it shows none within kMostTooltipTicks.
    std::string HoverTooltip(CUIManager& manager, uint32_t nPanel, uint32_t nId)
    {
        CUILayoutPanel* pPanel = manager.GetPanel(nPanel);
        CUIControl* pControl = pPanel != nullptr ? pPanel->GetControl(nId) : nullptr;
        if (pControl == nullptr)
            return "(no control " + std::to_string(nId) + " on panel " + std::to_string(nPanel) + ")";
        // From the middle of the view, so that a tooltip still up from an
        // earlier rest goes first.
        testhooks::InjectPointer(640, 300);
        Tick();
        testhooks::InjectPointer(pPanel->m_nX + pControl->m_nX + pControl->GetWidth() / 2,
                                 pPanel->m_nY + pControl->m_nY + pControl->GetHeight() / 2);
        CVtxCursor* pCursor = m_app->m_pVtxCursor;
        for (int ticks = 0; ticks < kMostTooltipTicks; ++ticks) {
            Tick();
            if (pControl->m_bTooltipShown && pCursor->m_pTooltipOwner == pControl)
                return static_cast<LPCSTR>(pCursor->m_tooltip.m_sFirstLine);
        }
        return "";
    }

    // Centre of a control of the load screen's main panel.
    POINT LoadControlCentre(uint32_t nId)
    {
        CUIControl* pControl = Load().m_manager.GetPanel(0)->GetControl(nId);
        return {pControl->m_nX + pControl->GetWidth() / 2, pControl->m_nY + pControl->GetHeight() / 2};
    }

    // Centre of a control of the start menu's main panel.
    POINT StartControlCentre(uint32_t nId)
    {
        CUILayoutPanel* pPanel = Start().m_manager.GetPanel(0);
        CUIControl* pControl = pPanel->GetControl(nId);
        return {pPanel->m_nX + pControl->m_nX + pControl->GetWidth() / 2,
                pPanel->m_nY + pControl->m_nY + pControl->GetHeight() / 2};
    }

    // From the start menu through the load screen into play.
    void EnterPlay()
    {
        Tick();
        ASSERT_EQ(Current(), &Start());
        PressKey('R');
        ASSERT_EQ(Current(), &Load());
        ASSERT_EQ(Load().m_slotList.GetSlotCount(), 1);
        const POINT load = LoadControlCentre(CSaveGameSlotList::kActionId);
        Click(load.x, load.y, VK_LBUTTON);
        ASSERT_EQ(Current(), &World());
        ASSERT_EQ(Game().m_gameInProgress.load(), 1);
        Tick();
    }

    CGameArea* Visible() { return Game().GetVisibleArea(); }
    // The member's place on the screen.
    POINT MemberOnScreen()
    {
        CGameSprite* pMember = Member();
        const RECT view = Visible()->viewport.viewRect;
        return {pMember->m_pos.x - Visible()->viewport.viewX + view.left,
                pMember->m_pos.y - Visible()->viewport.viewY + view.top};
    }

    // The area's creature made from the resource, or null.
    CGameSprite* AreaCreature(const char* resource)
    {
        CGameArea* pArea = Visible();
        return areaobjects::CreatureOf(Game().m_objectRegistry, *pArea, resource);
    }
    // The demo's crate: the one container that is neither a pile nor has
    // a lock; or null.
    CGameContainer* Crate()
    {
        CGameArea* pArea = Visible();
        for (CPtrList* pList : {&pArea->objectsFront, &pArea->objectsSorted, &pArea->objectsBack})
            for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
                const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(pList->GetNext(pos)));
                CGameObject* pObject = nullptr;
                if (Game().m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
                    continue;
                Game().m_objectRegistry.ReleaseShareFast(id);
                auto* pContainer = dynamic_cast<CGameContainer*>(pObject);
                if (pContainer != nullptr && !pContainer->IsPile() && pContainer->m_lockDifficulty == 0)
                    return pContainer;
            }
        return nullptr;
    }
    // The creature's place on the screen.
    POINT OnScreen(const CGameSprite& creature)
    {
        const RECT view = Visible()->viewport.viewRect;
        return {creature.m_pos.x - Visible()->viewport.viewX + view.left,
                creature.m_pos.y - Visible()->viewport.viewY + view.top};
    }
    // A left click on a figure's body, a quarter of its height above the
    // feet at this screen point.
    void ClickOnBody(POINT feet) { Click(feet.x, feet.y - DemoArea::PartyMemberFrameHeight / 4, VK_LBUTTON); }
    // The party member selected by a click on it.
    void SelectMemberByClick()
    {
        ClickOnBody(MemberOnScreen());
        ASSERT_TRUE(Member()->m_selected);
    }
    // The member, sent to someone to talk, walks there until the dialogue
    // pop-up is up (within kMostWalkTicks); then the two ticks in which the
    // talk begins.
    void AwaitDialogue()
    {
        int ticks = 0;
        while (World().m_popupPanelId != fixtures::kDialogPanel && ticks < kMostWalkTicks) {
            Tick();
            ++ticks;
        }
        ASSERT_EQ(World().m_popupPanelId, fixtures::kDialogPanel) << "after " << ticks << " ticks";
        Tick(2);
    }
    // The chain that holds the spell-visual mode, or null.
    CSpellVisualChain* ChainHoldingTheMode()
    {
        if (g_pSpellVisualMode == nullptr || g_pSpellVisualMode->m_modeValue == 0)
            return nullptr;
        const int32_t id = g_pSpellVisualMode->m_ownerId;
        CGameObject* pObject = nullptr;
        if (Game().m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            return nullptr;
        Game().m_objectRegistry.ReleaseShareFast(id);
        return dynamic_cast<CSpellVisualChain*>(pObject);
    }
    // Centre of a control of the action menu, on the screen.
    POINT MenuControlCentre(uint32_t nId)
    {
        CUILayoutPanel* pMenu = World().m_manager.GetPanel(fixtures::kActionMenuPanel);
        CUIControl* pControl = pMenu->GetControl(nId);
        return {pMenu->m_nX + pControl->m_nX + pControl->GetWidth() / 2,
                pMenu->m_nY + pControl->m_nY + pControl->GetHeight() / 2};
    }

    // A new game from the start menu: the generation screen's raise
    // buttons spend the 21 points from strength on, and Enter starts play.
    void StartNewGame()
    {
        using namespace fixtures;
        Tick();
        ASSERT_EQ(Current(), &Start());
        const POINT newGame = StartControlCentre(0);
        Click(newGame.x, newGame.y, VK_LBUTTON);
        ASSERT_EQ(Current(), &CreateChar());
        Tick();
        CUILayoutPanel* pMain = CreateChar().m_manager.GetPanel(kCreateCharMainPanel);
        ASSERT_NE(pMain, nullptr);
        for (uint32_t raise : {11u, 13u, 15u, 17u, 19u, 21u}) {
            const CgRect r = CreateCharControlRect(kCreateCharMainPanel, raise);
            for (int n = 0; n < 21 && CreateChar().m_abilityPoints > 0; ++n) {
                const int32_t pool = CreateChar().m_abilityPoints;
                Tick(static_cast<int>(m_app->m_doubleClickInterval));
                Click(pMain->m_nX + r.x + r.w / 2, pMain->m_nY + r.y + r.h / 2, VK_LBUTTON);
                if (CreateChar().m_abilityPoints == pool)
                    break; // at the top
            }
        }
        ASSERT_EQ(CreateChar().m_abilityPoints, 0);
        PressKey(VK_RETURN);
        ASSERT_EQ(Current(), &World());
        Tick();
        ASSERT_GE(Game().m_partyCount, 1);
        ASSERT_NE(Member(), nullptr);
    }

    // The texts of a text area's lines, in order.
    static std::vector<std::string> Lines(CUIControlTextArea* pArea)
    {
        std::vector<std::string> lines;
        for (int32_t n = 0; pArea != nullptr && n < pArea->m_nStringCount; ++n) {
            CString sLabel;
            CString sText;
            if (pArea->GetString(n, sLabel, sText))
                lines.emplace_back(static_cast<LPCSTR>(sText));
        }
        return lines;
    }
    // A caption's text, or "" when the panel has no such caption.
    static std::string CaptionText(CUILayoutPanel* pPanel, uint32_t nId)
    {
        auto* pCaption = pPanel != nullptr ? dynamic_cast<CUIControlCaption*>(pPanel->GetControl(nId)) : nullptr;
        CString sText;
        if (pCaption != nullptr)
            pCaption->GetText(sText);
        return static_cast<LPCSTR>(sText);
    }
    // The creature header's 16-bit word at a file offset.
    static int32_t HeaderWord(const CGameSprite& creature, uint32_t nOffset)
    {
        const uint8_t* p = creature.m_baseStats + (nOffset - CGameSprite::BASE_STATS_OFFSET);
        return int32_t(uint16_t(p[0] | (p[1] << 8)));
    }
    static uint32_t HeaderLong(const CGameSprite& creature, uint32_t nOffset)
    {
        const uint8_t* p = creature.m_baseStats + (nOffset - CGameSprite::BASE_STATS_OFFSET);
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }

    static uint32_t At(const testhooks::Frame& frame, int x, int y)
    {
        return frame.pixels[size_t(y * frame.width + x)] & 0xFFFFFF;
    }
};

TEST_F(WorldDemoTest, LoadingTheDemoSaveShowsTheDemoAreaOnTheWorldScreen)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    CGameArea* pArea = Visible();
    ASSERT_NE(pArea, nullptr);
    EXPECT_EQ(pArea->resourceName, CResourceName(DemoArea::Name));
    EXPECT_TRUE(World().IsPlayInputAllowed());
    ASSERT_EQ(Game().m_partyCount, 1);
    ASSERT_NE(Member(), nullptr);
    EXPECT_EQ(Member()->m_pos.x, DemoArea::GreetingX);
    EXPECT_EQ(Member()->m_pos.y, DemoArea::GreetingY + 60);
    // The clock runs: the save's time moves on with the ticks.
    const uint32_t before = Game().m_clock.m_gameTime;
    Tick(3);
    EXPECT_GT(Game().m_clock.m_gameTime, before);

    // The frame shows the area in the view and the bar's panels under it.
    const testhooks::Frame frame = testhooks::CapturedFrame();
    ASSERT_EQ(frame.width, kScreenW);
    ASSERT_EQ(frame.height, kScreenH);
    int nonBlack = 0;
    for (int y = 0; y < kViewH; y += 16)
        for (int x = 0; x < kScreenW; x += 16)
            nonBlack += At(frame, x, y) != 0 ? 1 : 0;
    EXPECT_GT(nonBlack, (kViewH / 16) * (kScreenW / 16) / 4);
    // The rim of each bar panel's plate.
    EXPECT_EQ(At(frame, 1, fixtures::kBarTop + 1), 0x907050u);
    EXPECT_EQ(At(frame, fixtures::kMenuPanelX + fixtures::kMenuPanelWidth - 2, fixtures::kBarTop + 1), 0x907050u);
}

TEST_F(WorldDemoTest, ClicksSelectTheMemberAndOpenAndCloseTheActionMenu)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    CGameSprite* pMember = Member();
    ASSERT_NE(pMember, nullptr);
    if (pMember->m_selected)
        pMember->Unselect();
    Game().GetSelectionGroup()->Clear();
    ASSERT_TRUE(Game().GetSelectionGroup()->IsEmpty());

    // A left click on the member selects it; the pointer rests on its body.
    ClickOnBody(MemberOnScreen());
    EXPECT_TRUE(pMember->m_selected);
    EXPECT_EQ(Game().GetSelectionGroup()->GetCount(), 1);
    // Selected where it stands: the click was no order to walk.
    EXPECT_EQ(pMember->m_pathRequest, nullptr);

    // A right click near the view's bottom right corner opens the menu
    // there, pulled inside the view, and stops play.
    Click(1250, 700, VK_RBUTTON);
    EXPECT_EQ(World().m_popupPanelId, fixtures::kActionMenuPanel);
    EXPECT_EQ(Game().m_clock.m_running, 0);
    EXPECT_TRUE(Game().m_actionButtons.m_actionMenuOpen);
    EXPECT_EQ(Game().m_actionButtons.m_savedSelectionCount, 1);
    CUILayoutPanel* pMenu = World().m_manager.GetPanel(fixtures::kActionMenuPanel);
    ASSERT_NE(pMenu, nullptr);
    EXPECT_TRUE(pMenu->m_bEnabled);
    EXPECT_EQ(pMenu->m_nX + (pMenu->GetWidth() - 1) / 2, 1128);
    EXPECT_EQ(pMenu->m_nY + (pMenu->GetHeight() - 1) / 2, 652);
    // The frame shows the menu's plate: its rim at the corners, and the
    // area's pixels give way to it.
    Tick();
    const testhooks::Frame frame = testhooks::CapturedFrame();
    const int left = pMenu->m_nX, top = pMenu->m_nY;
    const int right = left + pMenu->GetWidth() - 1, bottom = top + pMenu->GetHeight() - 1;
    EXPECT_EQ(At(frame, left + 1, top + 1), 0x5070A0u);
    EXPECT_EQ(At(frame, right - 1, top + 1), 0x5070A0u);
    EXPECT_EQ(At(frame, left + 1, bottom - 1), 0x5070A0u);
    EXPECT_EQ(At(frame, right - 1, bottom - 1), 0x5070A0u);
    // Outside it the area stays.
    EXPECT_NE(At(frame, left - 4, top + 1), 0x5070A0u);

    // Esc closes it and play runs again.
    PressKey(VK_ESCAPE);
    EXPECT_EQ(World().m_popupPanelId, -1);
    EXPECT_FALSE(pMenu->m_bEnabled);
    EXPECT_FALSE(Game().m_actionButtons.m_actionMenuOpen);
    EXPECT_EQ(Game().m_clock.m_running, 1);
    EXPECT_EQ(Current(), &World());
    Tick();
    EXPECT_NE(At(testhooks::CapturedFrame(), left + 1, top + 1), 0x5070A0u);

    // A right click opens it again, where the pointer is, and the next one
    // closes it.
    Click(400, 300, VK_RBUTTON);
    ASSERT_EQ(World().m_popupPanelId, fixtures::kActionMenuPanel);
    EXPECT_EQ(pMenu->m_nX + (pMenu->GetWidth() - 1) / 2, 400);
    EXPECT_EQ(pMenu->m_nY + (pMenu->GetHeight() - 1) / 2, 300);
    Click(100, 100, VK_RBUTTON);
    EXPECT_EQ(World().m_popupPanelId, -1);
    EXPECT_EQ(Game().m_clock.m_running, 1);
}

TEST_F(WorldDemoTest, SpaceStopsTheClockWithThePauseTextAndASecondSpaceRunsIt)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    Tick();
    const testhooks::Frame running = testhooks::CapturedFrame();

    PressKey(VK_SPACE);
    EXPECT_EQ(Game().m_clock.m_running, 0);
    EXPECT_TRUE(World().m_paused);
    EXPECT_TRUE(Game().m_pauseFlag);
    const uint32_t stopped = Game().m_clock.m_gameTime;
    bool bText = false;
    for (POSITION pos = Visible()->floatingTexts.GetHeadPosition(); pos != nullptr;)
        bText |= Visible()->floatingTexts.GetNext(pos)->m_text == CString("Paused");
    EXPECT_TRUE(bText);
    // The text stands over the view's centre in its green (the display
    // keeps six bits of it): the frame changed there to that colour.
    Tick();
    const testhooks::Frame paused = testhooks::CapturedFrame();
    const RECT view = Visible()->viewport.viewRect;
    const int cx = (view.left + view.right) / 2, cy = (view.top + view.bottom) / 2;
    const auto isTextGreen = [](uint32_t c) { return (c & 0xFF00FFu) == 0 && (c >> 8) >= 0xF0; };
    int textPixels = 0;
    int greenBefore = 0;
    for (int y = cy - 20; y <= cy + 20; ++y)
        for (int x = cx - 60; x <= cx + 60; ++x) {
            textPixels += At(paused, x, y) != At(running, x, y) && isTextGreen(At(paused, x, y)) ? 1 : 0;
            greenBefore += isTextGreen(At(running, x, y)) ? 1 : 0;
        }
    EXPECT_GT(textPixels, 20);
    EXPECT_EQ(greenBefore, 0);
    Tick(5);
    EXPECT_EQ(Game().m_clock.m_gameTime, stopped);

    PressKey(VK_SPACE);
    EXPECT_EQ(Game().m_clock.m_running, 1);
    EXPECT_FALSE(World().m_paused);
    EXPECT_FALSE(Game().m_pauseFlag);
    Tick(4);
    EXPECT_GT(Game().m_clock.m_gameTime, stopped);
}

TEST_F(WorldDemoTest, HeldArrowKeysScrollTheView)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    CVantorix& viewport = Visible()->viewport;
    // Up to the area's top first, then ten ticks of Down.
    testhooks::InjectKey(VK_UP, true);
    Tick(40);
    testhooks::InjectKey(VK_UP, false);
    Tick(2);
    const int32_t top = viewport.viewY;
    EXPECT_EQ(top, 0);
    const int32_t x = viewport.viewX;

    testhooks::InjectKey(VK_DOWN, true);
    Tick(10);
    testhooks::InjectKey(VK_DOWN, false);
    EXPECT_GT(viewport.viewY, top);
    EXPECT_EQ(viewport.viewX, x);
    // Let go, it stays.
    Tick(2);
    const int32_t stopped = viewport.viewY;
    Tick(5);
    EXPECT_EQ(viewport.viewY, stopped);
}

// The chain lightning cast as a player casts it: a click on the ground walks
// the member within sight of the bandit, a right click opens the action
// menu, the spell tab shows the member's memorised spells, the chain
// lightning's button readies it and a left click on the bandit orders the
// cast; a right click closes the menu and play runs on. The chain takes the
// spell-visual mode (the game mode word 0 while it holds it) and the view;
// the frame while its glows are lit differs from the one before the cast; at
// its end the mode is free, the view follows the member again and the bandit
// has lost the spell's damage.
TEST_F(WorldDemoTest, TheChainLightningCastThroughTheActionMenuHurtsTheBandit)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    CGameSprite* pMember = Member();
    ASSERT_NE(pMember, nullptr);
    CGameSprite* pBandit = AreaCreature(DemoArea::Hostile);
    ASSERT_NE(pBandit, nullptr);
    ASSERT_NE(g_pSpellVisualMode, nullptr);
    ASSERT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    // A click selects the member; from then on the view follows it.
    if (pMember->m_selected)
        pMember->Unselect();
    Game().GetSelectionGroup()->Clear();
    ClickOnBody(MemberOnScreen());
    ASSERT_TRUE(pMember->m_selected);
    World().m_followId = pMember->GetId();
    Tick();
    const int16_t nHitPoints = pBandit->GetBaseHitPoints();

    const POINT near = {DemoArea::HostileX - kNearBandit, DemoArea::HostileY + kNearBandit / 2};
    {
        const RECT view = Visible()->viewport.viewRect;
        Click(near.x - Visible()->viewport.viewX + view.left, near.y - Visible()->viewport.viewY + view.top,
                    VK_LBUTTON);
    }
    for (int w = 0; w < kMostWalkTicks && (std::abs(pMember->m_pos.x - near.x) > kArrived ||
                                           std::abs(pMember->m_pos.y - near.y) > kArrived);
         ++w)
        Tick();
    ASSERT_LE(std::abs(pMember->m_pos.x - near.x), kArrived);
    ASSERT_LE(std::abs(pMember->m_pos.y - near.y), kArrived);
    EXPECT_GT(pBandit->m_visibleCountdown, 0);

    // The menu opens at the view's left, away from both creatures.
    Click(200, 400, VK_RBUTTON);
    ASSERT_EQ(World().m_popupPanelId, fixtures::kActionMenuPanel);
    const POINT tab = MenuControlCentre(kSpellTab);
    Click(tab.x, tab.y, VK_LBUTTON);
    CZvVtxButtonArray& buttons = Game().m_actionButtons;
    EXPECT_EQ(buttons.m_mode, 3);
    ASSERT_NE(buttons.m_spellButtonList, nullptr);
    int32_t nChain = -1;
    int32_t n = 0;
    for (POSITION pos = buttons.m_spellButtonList->GetHeadPosition(); pos != nullptr; ++n)
        if (buttons.m_spellButtonList->GetNext(pos)->m_key.m_resRef == CResourceName(DemoArea::ChainSpell))
            nChain = n;
    ASSERT_GE(nChain, 0);
    ASSERT_LT(nChain, CZvVtxButtonArray::ButtonCount);
    const POINT button = MenuControlCentre(kFirstActionButton + static_cast<uint32_t>(nChain));
    Click(button.x, button.y, VK_LBUTTON);
    EXPECT_EQ(pMember->m_pendingButton.m_key.m_resRef, CResourceName(DemoArea::ChainSpell));

    ClickOnBody(OnScreen(*pBandit));
    // The order is given while play stands still; a right click closes the
    // menu and play runs on.
    EXPECT_EQ(World().m_popupPanelId, fixtures::kActionMenuPanel);
    Click(100, 100, VK_RBUTTON);
    EXPECT_EQ(World().m_popupPanelId, -1);
    EXPECT_EQ(Game().m_clock.m_running, 1);
    ASSERT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    const testhooks::Frame before = testhooks::CapturedFrame();

    int32_t chainId = -1;
    bool gameModeWordZero = true;
    bool followLeftWhileHeld = true;
    bool lit = false;
    bool frameChanged = false;
    int t = 0;
    for (; t < kMostCastTicks; ++t) {
        Tick();
        CSpellVisualChain* pChain = ChainHoldingTheMode();
        if (pChain == nullptr) {
            if (chainId != -1 && g_pSpellVisualMode->m_modeValue == 0)
                break;
            continue;
        }
        chainId = pChain->GetId();
        gameModeWordZero &= Game().m_gameMode == 0;
        // The mode may come on a tick before the chain's update finds it.
        if (pChain->state >= 1)
            followLeftWhileHeld &= World().m_followId == -1;
        if (pChain->state == 2 && pChain->glowsLit >= 1 && !lit) {
            lit = true;
            frameChanged = testhooks::CapturedFrame().pixels != before.pixels;
        }
    }
    EXPECT_LT(t, kMostCastTicks);
    EXPECT_NE(chainId, -1);
    EXPECT_TRUE(gameModeWordZero);
    EXPECT_TRUE(followLeftWhileHeld);
    EXPECT_TRUE(lit);
    EXPECT_TRUE(frameChanged);
    Tick(4);
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(Game().m_gameMode, CVtxGame::kGameModeNormal);
    EXPECT_EQ(World().m_followId, pMember->GetId());
    const int32_t nLost = nHitPoints - pBandit->GetBaseHitPoints();
    EXPECT_GE(nLost, DemoArea::ChainDamage + 1);
    EXPECT_LE(nLost, DemoArea::ChainDamage + 6);
}

// Every control the world screen addresses in its pop-ups is built from the
// demo's layout (an id the factory passes over would leave a hole).
TEST_F(WorldDemoTest, EveryPopupOfTheDemoWorldLayoutHasItsControls)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    using namespace fixtures;
    const struct {
        uint32_t panel;
        std::vector<uint32_t> controls;
    } popups[] = {
        {kDialogPanel, {kDialogMore, kDialogText, kDialogScroller, kDialogGoldCaption}},
        {kContainerPanel, {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, kContainerPicture, kContainerDone, kContainerScroller,
                           kCharacterScroller, kContainerWeight, kContainerGoldCaption}},
        {kGameOverPanel, {kPopupTextCaption, kGameOverLoad, kGameOverQuit}},
        {kPartySelectPanel, {0, 1, 2, 3, 4, 5, 6, kPartySelectDone, kPartySelectRemove, kPartySelectCountCaption}},
        {kMessageBoxPanel, {kPopupTextCaption, 1}},
        {kMessageBox2Panel, {kPopupTextCaption, 1, 2}},
        {kFormationPanel, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, kFormationDone}},
    };
    for (const auto& popup : popups) {
        CUILayoutPanel* pPanel = World().m_manager.GetPanel(popup.panel);
        ASSERT_NE(pPanel, nullptr) << popup.panel;
        for (uint32_t id : popup.controls)
            EXPECT_NE(pPanel->GetControl(id), nullptr) << popup.panel << " control 0x" << std::hex << id;
    }
}

// What a new game of the demo needs beside the screens: the base creature
// leaves room for the 21 points within the limits 9 to 18, casts its spells
// and fights with its sword, and names a picture the generation screen
// finds; the bandit is worth experience; the sage's dialogue starts; the
// crate is open and holds a stack and the coins.
TEST_F(WorldDemoTest, TheDemoCarriesTheNewCharacterTheSagesDialogueAndTheCrate)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());

    std::ifstream in(m_dir / (std::string("override/") + DemoArea::CharacterBase + ".CRE"), std::ios::binary);
    const std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    CGameSprite* pBase = CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()), uint32_t(image.size()));
    ASSERT_NE(pBase, nullptr);
    int32_t room = 0;
    for (uint32_t offset : {0x238u, 0x23Au, 0x23Bu, 0x23Cu, 0x23Du, 0x23Eu}) {
        const uint8_t value = pBase->m_baseStats[offset - CGameSprite::BASE_STATS_OFFSET];
        EXPECT_GE(value, 9) << std::hex << offset;
        EXPECT_LE(value, 18) << std::hex << offset;
        room += 18 - value;
    }
    EXPECT_GE(room, 21);
    // A mage, whose action menu has the spell tab; its mage level (the
    // protagonist keeps one for each class) reaches both spells' abilities.
    EXPECT_EQ(pBase->m_typeAI.m_class, 1);
    for (const char* name : {DemoArea::ChainSpell, DemoArea::PointStrikeSpell}) {
        CSpell spell{CResourceName(name)};
        ASSERT_TRUE(spell.Demand()) << name;
        const BYTE* pAbility = nullptr;
        EXPECT_EQ(pBase->ChooseSpellAbility(spell, pAbility), 0) << name;
        spell.Release();
    }
    // It fights with its sword: a to-hit base, an attack a round and a point
    // in swords (proficiency slot 1), as the generation screen keeps them.
    EXPECT_EQ(pBase->m_baseStats[0x52 - CGameSprite::BASE_STATS_OFFSET], DemoArea::CharacterThac0);
    EXPECT_EQ(pBase->m_derivedStats.m_numberOfAttacks, DemoArea::AttacksPerRound);
    EXPECT_GE(pBase->GetProficiency(1), 1);
    // The bandit it meets wears no armour and is worth experience.
    CGameSprite* pBandit = AreaCreature(DemoArea::Hostile);
    ASSERT_NE(pBandit, nullptr);
    EXPECT_EQ(pBandit->m_derivedStats.m_xpValue, DemoArea::HostileExperience);
    EXPECT_EQ(pBandit->m_derivedStats.m_armorClass, DemoArea::HostileArmourClass);
    // The picture is "STP" and the fifth to seventh letters of the cell the
    // animation shows.
    CString sCell;
    pBase->GetAnimation().GetPartResourceName(sCell, 0);
    ASSERT_GE(sCell.GetLength(), 7) << static_cast<LPCSTR>(sCell);
    const CString sPicture = "STP" + sCell.Mid(4, 3);
    EXPECT_NE(m_app->m_dimm.GetResourceLocator(CResourceName(sPicture), 1), CKeyTable::NoLocator)
        << static_cast<LPCSTR>(sPicture);
    CTalkEntry name;
    ASSERT_TRUE(m_app->m_cTlkTable.Fetch(DemoArea::CharacterNameStrRef, name));
    EXPECT_STREQ(static_cast<LPCSTR>(name.m_text), DemoArea::CharacterName);

    // The sage's greeting holds for it (its trigger compiles with the demo's
    // symbol lists); a reply ends the talk, the other leads to the second
    // state.
    CGameSprite* pSage = AreaCreature(DemoArea::Neutral);
    ASSERT_NE(pSage, nullptr);
    EXPECT_TRUE(pSage->m_dialog == CResourceName(DemoArea::SageDialog));
    ASSERT_NE(Member(), nullptr);
    CGameDialog dialog;
    dialog.LoadDialog(CResourceName(DemoArea::SageDialog), Member()->GetId(), pSage->GetId());
    ASSERT_EQ(dialog.m_states.GetSize(), 2);
    ASSERT_EQ(dialog.GetState(0)->GetSize(), 2);
    EXPECT_NE(dialog.GetState(0)->GetTransition(0)->m_flags & CGameDialogTransition::FlagEndsDialog, 0u);
    EXPECT_EQ(dialog.GetState(0)->GetTransition(1)->m_nextState, 1);
    EXPECT_TRUE(dialog.FindStartingState(pSage));

    // The new character's tables as the rules read them: the hit points and
    // the constitution bonus of its constitution, the neutral start's
    // reputation, a reaction list and a banter cell that differs from the
    // default.
    CRuleTables& rules = Game().m_ruleTables;
    const CString sConstitution = "12";
    EXPECT_EQ(rules.HPInit.GetAtByName("HP", sConstitution), CString("8"));
    EXPECT_EQ(rules.HPCONBon.GetAtByName("OTHER", sConstitution), CString("0"));
    EXPECT_EQ(rules.HPCONBon.GetAtByName("WARRIOR", "17"), CString("3"));
    EXPECT_EQ(rules.GetStartingReputation(DemoArea::CharacterAlignment), 10);
    const CString sProtagonist = COMPANION_SCRIPT_NAMES[0];
    EXPECT_EQ(rules.Death.GetAtByName("DEMOBANDIT", sProtagonist), CString("DMPC33,DMPC34"));
    EXPECT_EQ(rules.INTERACT.GetAtByName(sProtagonist, "DEMOHERO"), CString("i1c1*"));
    EXPECT_NE(rules.INTERACT.GetAtByName("DEMOHERO", sProtagonist), rules.INTERACT.GetDefault());

    // The crate: no lock, the potions (which stack) and the coins.
    CGameContainer* pCrate = Crate();
    ASSERT_NE(pCrate, nullptr);
    EXPECT_EQ(pCrate->m_flags & CGameContainer::FLAG_LOCKED, 0u);
    ASSERT_EQ(pCrate->m_items.GetSize(), 2);
    EXPECT_TRUE(pCrate->m_items[0]->m_resRef == CResourceName(DemoArea::ChestItems[1]));
    EXPECT_EQ(pCrate->m_items[0]->GetUsageCount(0), DemoArea::CratePotions);
    EXPECT_GT(pCrate->m_items[0]->GetMaxStackAmount(), DemoArea::CratePotions);
    EXPECT_TRUE(pCrate->m_items[1]->m_resRef == CResourceName(DemoArea::Copper));
    EXPECT_EQ(pCrate->m_items[1]->GetUsageCount(0), DemoArea::CrateCopper);
}

// A click on the crate walks the member there and opens it for looting in
// the container pop-up.
TEST_F(WorldDemoTest, AClickOnTheCrateWalksTheMemberThereAndOpensIt)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    CGameContainer* pCrate = Crate();
    ASSERT_NE(pCrate, nullptr);
    ASSERT_NE(Member(), nullptr);
    const int32_t crateId = pCrate->GetId();
    // The member selected by a click on it, then a click on the crate.
    ASSERT_NO_FATAL_FAILURE(SelectMemberByClick());
    const RECT view = Visible()->viewport.viewRect;
    const POINT crate = {DemoArea::CrateX - Visible()->viewport.viewX + view.left,
                         DemoArea::CrateY - Visible()->viewport.viewY + view.top};
    ASSERT_GT(crate.y, 0);
    ASSERT_LT(crate.y, kViewH);
    Click(crate.x, crate.y, VK_LBUTTON);
    int ticks = 0;
    while (Game().m_containerId != crateId && ticks < kMostWalkTicks) {
        Tick();
        ++ticks;
    }
    ASSERT_EQ(Game().m_containerId, crateId) << "after " << ticks << " ticks";
    EXPECT_EQ(Game().m_containerUserId, Member()->GetId());
    const int32_t dx = Member()->m_pos.x - DemoArea::CrateX, dy = Member()->m_pos.y - DemoArea::CrateY;
    EXPECT_LT(dx * dx + dy * dy, 100 * 100);
    // The container pop-up is up with the party's gold, and play stands.
    Tick();
    EXPECT_EQ(World().m_popupPanelId, fixtures::kContainerPanel);
    CUILayoutPanel* pPanel = World().m_manager.GetPanel(fixtures::kContainerPanel);
    ASSERT_NE(pPanel, nullptr);
    EXPECT_TRUE(pPanel->m_bEnabled);
    EXPECT_EQ(Game().m_clock.m_running, 0);
    auto* pGold = dynamic_cast<CUIControlCaption*>(pPanel->GetControl(fixtures::kContainerGoldCaption));
    ASSERT_NE(pGold, nullptr);
    CString sGold;
    pGold->GetText(sGold);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(sGold)), std::to_string(Game().GetPartyGold()));
}

// A click on the sage walks the member to it and opens the dialogue pop-up
// with the sage's greeting; the reply key '1' ends the talk and gives the
// bar back.
TEST_F(WorldDemoTest, AClickOnTheSageOpensItsDialogueAndReplyOneEndsIt)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    CGameSprite* pSage = AreaCreature(DemoArea::Neutral);
    ASSERT_NE(pSage, nullptr);
    ASSERT_NO_FATAL_FAILURE(SelectMemberByClick());

    ClickOnBody(OnScreen(*pSage));
    ASSERT_NO_FATAL_FAILURE(AwaitDialogue());
    EXPECT_EQ(World().m_dialog.m_active, 1);
    EXPECT_EQ(Game().m_clock.m_running, 0);
    CUILayoutPanel* pPanel = World().m_manager.GetPanel(fixtures::kDialogPanel);
    ASSERT_NE(pPanel, nullptr);
    EXPECT_TRUE(pPanel->m_bEnabled);
    EXPECT_FALSE(World().m_manager.GetPanel(fixtures::kWorldBarPanel)->m_bVisible);
    // The greeting is among the text area's strings (which end in a space).
    auto* pText = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(fixtures::kDialogText));
    ASSERT_NE(pText, nullptr);
    const std::string greeting = DemoArea::CharacterTexts().at(DemoArea::SageDialogStrRefs[0]);
    bool shown = false;
    for (int32_t n = 0; n < pText->m_nStringCount; ++n) {
        CString sLabel;
        CString sText;
        if (pText->GetString(n, sLabel, sText) &&
            std::string(static_cast<LPCSTR>(sText)).find(greeting) != std::string::npos)
            shown = true;
    }
    EXPECT_TRUE(shown);

    PressKey('1');
    Tick(3);
    EXPECT_EQ(World().m_dialog.m_active, 0);
    EXPECT_NE(World().m_popupPanelId, fixtures::kDialogPanel);
    EXPECT_FALSE(pPanel->m_bEnabled);
    for (uint32_t id : {fixtures::kWorldBarPanel, fixtures::kWorldPortraitPanel, fixtures::kWorldMenuPanel,
                        fixtures::kActionMenuPanel})
        EXPECT_TRUE(World().m_manager.GetPanel(id)->m_bVisible) << id;
    EXPECT_NE(Game().m_clock.m_running, 0);
}

// Each of the bar's buttons, rested on as a player rests the pointer on it,
// shows a tooltip that names what it does; the world's own button shows none
// on the world screen and one that names the way back on another screen.
TEST_F(WorldDemoTest, EveryBarButtonsTooltipNamesWhatItDoes)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    const std::string partyAI = Game().m_partyScriptsSwitch ? "Turn party AI off" : "Turn party AI on";
    for (const playthrough::roadtooltips::BarButton& c :
         playthrough::roadtooltips::BarButtons("Follow the party leader", partyAI))
        EXPECT_EQ(HoverTooltip(World().m_manager, c.panel, c.id), c.tooltip) << "panel " << c.panel << " button " << c.id;

    // The two switches, clicked, name the way back.
    ASSERT_NO_FATAL_FAILURE(SelectMemberByClick());
    ClickControl(World().m_manager, fixtures::kWorldMenuPanel, 0);
    EXPECT_NE(World().m_followId, -1);
    EXPECT_EQ(HoverTooltip(World().m_manager, fixtures::kWorldMenuPanel, 0), "Stop following the party leader");
    ClickControl(World().m_manager, fixtures::kWorldMenuPanel, 4);
    EXPECT_EQ(HoverTooltip(World().m_manager, fixtures::kWorldMenuPanel, 4),
              Game().m_partyScriptsSwitch ? "Turn party AI off" : "Turn party AI on");
    EXPECT_NE(HoverTooltip(World().m_manager, fixtures::kWorldMenuPanel, 4), partyAI);

    ClickControl(World().m_manager, fixtures::kWorldMenuPanel, 1);
    ASSERT_EQ(Current(), &Inventory());
    EXPECT_EQ(HoverTooltip(Inventory().m_manager, fixtures::kWorldBarPanel, 2), "Return to game");
}

// A reply is chosen by a click on its text as by its number key. The sage's
// greeting shows its name and numbers its two replies; its second reply,
// taken by key 2 in one talk and by a click on its line in the next, runs
// its action (the variable, reset before each talk, is set) and leads to
// the same answer; a click on what the sage says chooses nothing.
TEST_F(WorldDemoTest, AClickOnTheSagesSecondReplyGoesWhereKeyTwoGoes)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    CGameSprite* pSage = AreaCreature(DemoArea::Neutral);
    ASSERT_NE(pSage, nullptr);
    ASSERT_NO_FATAL_FAILURE(SelectMemberByClick());
    CUILayoutPanel* pPanel = World().m_manager.GetPanel(fixtures::kDialogPanel);
    ASSERT_NE(pPanel, nullptr);
    auto* pText = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(fixtures::kDialogText));
    ASSERT_NE(pText, nullptr);
    const std::map<uint32_t, std::string> texts = DemoArea::CharacterTexts();
    const std::string answer = texts.at(DemoArea::SageDialogStrRefs[3]);
    CGameVariable* pAsked = Game().GetVariables()->FindVariable(DemoArea::SageAskedVariable);
    ASSERT_NE(pAsked, nullptr);

    std::vector<int32_t> reached;
    for (const bool byClick : {false, true}) {
        SCOPED_TRACE(byClick ? "a click on reply 2" : "key 2");
        pAsked->m_intValue = 0;
        const POINT sage = OnScreen(*pSage);
        ClickAt(sage.x, sage.y - DemoArea::PartyMemberFrameHeight / 4);
        ASSERT_NO_FATAL_FAILURE(AwaitDialogue());
        ASSERT_EQ(World().m_dialog.m_active, 1);
        const int32_t greeting = World().m_dialog.m_currentState;
        CGameDialogState* pState = World().m_dialog.GetState(greeting);
        ASSERT_NE(pState, nullptr);
        ASSERT_NE(pState->m_textLine, nullptr);
        // A line's label keeps the area's separator after it.
        auto labelOf = [&](POSITION pos) { return std::string(static_cast<LPCSTR>(pText->m_pLines->GetAt(pos)->m_sLabel)); };
        const std::string name = texts.at(DemoArea::SageNameStrRef) + " -";
        EXPECT_EQ(labelOf(pState->m_textLine).rfind(name, 0), 0u) << labelOf(pState->m_textLine);
        const CGameDialogTransition* pSecond = nullptr;
        for (int32_t i = 0; i < pState->GetSize(); ++i)
            if (pState->GetAt(i)->m_number == 2)
                pSecond = pState->GetAt(i);
        ASSERT_NE(pSecond, nullptr);
        ASSERT_NE(pSecond->m_textLine, nullptr);
        EXPECT_EQ(labelOf(pSecond->m_textLine).rfind("    2.", 0), 0u) << labelOf(pSecond->m_textLine);

        if (byClick) {
            // The line of the reply where the text area shows it, once its
            // scrolling has come to rest.
            for (int ticks = 0; (pText->m_nPixelOffset != 0 || pText->m_nScrollDownLines != 0) && ticks < 60; ++ticks)
                Tick();
            auto clickLine = [&](POSITION pos) {
                const int32_t line = pText->GetLineIndex(pos) - pText->GetTopLineIndex();
                ASSERT_GE(line, 0);
                ASSERT_LT(line, pText->GetVisibleLines());
                ClickAt(pPanel->m_nX + pText->m_nX + pText->GetWidth() / 4,
                        pPanel->m_nY + pText->m_nY + line * pText->m_nLinePitch + pText->m_nLinePitch / 2);
            };
            // A click on what the sage says chooses nothing.
            ASSERT_NO_FATAL_FAILURE(clickLine(pState->m_textLine));
            Tick(3);
            EXPECT_EQ(World().m_dialog.m_currentState, greeting);
            EXPECT_EQ(World().m_dialog.m_active, 1);
            EXPECT_EQ(pAsked->m_intValue, 0);
            ASSERT_NO_FATAL_FAILURE(clickLine(pSecond->m_textLine));
        } else {
            PressKey('2');
        }
        Tick(3);
        EXPECT_NE(World().m_dialog.m_currentState, greeting);
        reached.push_back(World().m_dialog.m_currentState);
        EXPECT_EQ(pAsked->m_intValue, 1);
        bool answered = false;
        for (const std::string& text : Lines(pText))
            answered = answered || text.find(answer) != std::string::npos;
        EXPECT_TRUE(answered);

        PressKey('1');
        Tick(3);
        ASSERT_EQ(World().m_dialog.m_active, 0);
        // The view scrolls back to where the talk began.
        Tick(60);
    }
    ASSERT_EQ(reached.size(), 2u);
    EXPECT_EQ(reached[1], reached[0]);
}

// A new game as the player starts one: New game on the start menu shows the
// generation screen; the raise buttons spend the 21 points; Enter starts the
// game in the demo area with the new character as protagonist. In the same
// run the protagonist loots the crate and talks to the sage.
TEST_F(WorldDemoTest, ANewGameRunsThroughCharacterGenerationIntoLootingAndTalking)
{
    using namespace fixtures;
    Tick();
    ASSERT_EQ(Current(), &Start());
    const POINT newGame = StartControlCentre(0);
    Click(newGame.x, newGame.y, VK_LBUTTON);
    ASSERT_EQ(Current(), &CreateChar());
    EXPECT_EQ(Game().m_gameInProgress.load(), 1);
    Tick();

    // Panel 0 is drawn on its picture, and the help area holds the general
    // help, drawn in the font's colour over the picture.
    CUILayoutPanel* pMain = CreateChar().m_manager.GetPanel(kCreateCharMainPanel);
    ASSERT_NE(pMain, nullptr);
    EXPECT_TRUE(pMain->m_bEnabled);
    auto* pHelp = dynamic_cast<CUIControlTextArea*>(pMain->GetControl(kCgHelpArea));
    ASSERT_NE(pHelp, nullptr);
    const std::string help = DemoScreens::CharacterGenerationTexts().at(18495);
    bool helpShown = false;
    for (int32_t n = 0; n < pHelp->m_nStringCount; ++n) {
        CString sLabel;
        CString sText;
        // The area breaks the text into lines: the first begins it.
        const std::string line = pHelp->GetString(n, sLabel, sText) ? std::string(static_cast<LPCSTR>(sText)) : "";
        helpShown |= line.size() >= 20 && help.compare(0, 20, line, 0, 20) == 0;
    }
    EXPECT_TRUE(helpShown);
    {
        const testhooks::Frame frame = testhooks::CapturedFrame();
        ASSERT_EQ(frame.width, kScreenW);
        const CgRect area = CreateCharControlRect(kCreateCharMainPanel, kCgHelpArea);
        std::map<uint32_t, int> colours;
        for (int y = area.y; y < area.y + area.h; ++y)
            for (int x = area.x; x < area.x + area.w; ++x)
                ++colours[At(frame, pMain->m_nX + x, pMain->m_nY + y)];
        // The picture's colour and the letters'.
        EXPECT_GE(colours.size(), 2u);
        const CgRect accept = CreateCharControlRect(kCreateCharMainPanel, kCgAccept);
        const CgRect outside = {accept.x + accept.w + 4, accept.y + accept.h / 2, 1, 1};
        EXPECT_NE(At(frame, pMain->m_nX + outside.x, pMain->m_nY + outside.y), 0u);
    }

    // Raise each ability in turn to the top (18) until the points are
    // spent; every click spends one point and the captions follow it.
    const auto caption = [&](uint32_t id) {
        auto* pCaption = dynamic_cast<CUIControlCaption*>(pMain->GetControl(id));
        CString sText;
        if (pCaption != nullptr)
            pCaption->GetText(sText);
        return std::string(static_cast<LPCSTR>(sText));
    };
    const uint32_t kPointsCaption = 0x10000020;
    // Raise button and value caption: strength, intelligence, wisdom,
    // dexterity, constitution, charisma.
    const struct {
        uint32_t raise;
        uint32_t caption;
    } raises[] = {{11, 0x10000018}, {13, 0x10000019}, {15, 0x1000001A},
                  {17, 0x1000001B}, {19, 0x1000001C}, {21, 0x1000001D}};
    EXPECT_EQ(caption(kPointsCaption), "21");
    int clicks = 0;
    for (const auto& raise : raises) {
        const CgRect r = CreateCharControlRect(kCreateCharMainPanel, raise.raise);
        while (CreateChar().m_abilityPoints > 0 && std::atoi(caption(raise.caption).c_str()) < 18 && clicks < 40) {
            const int before = std::atoi(caption(raise.caption).c_str());
            const int32_t pool = CreateChar().m_abilityPoints;
            // Slower than a double click.
            Tick(static_cast<int>(m_app->m_doubleClickInterval));
            Click(pMain->m_nX + r.x + r.w / 2, pMain->m_nY + r.y + r.h / 2, VK_LBUTTON);
            ++clicks;
            ASSERT_EQ(CreateChar().m_abilityPoints, pool - 1) << raise.raise;
            ASSERT_EQ(std::atoi(caption(raise.caption).c_str()), before + 1) << raise.raise;
            EXPECT_EQ(caption(kPointsCaption), std::to_string(pool - 1));
        }
    }
    EXPECT_EQ(clicks, 21);
    EXPECT_EQ(CreateChar().m_abilityPoints, 0);
    EXPECT_EQ(caption(kPointsCaption), "0");
    const int32_t heroId = CreateChar().GetCreatureId();

    PressKey(VK_RETURN);
    ASSERT_EQ(Current(), &World());
    Tick();
    ASSERT_NE(Visible(), nullptr);
    EXPECT_EQ(Visible()->resourceName, CResourceName(DemoArea::Name));
    ASSERT_GE(Game().m_partyCount, 1);
    EXPECT_EQ(Game().m_partyIds[0], heroId);
    ASSERT_NE(Member(), nullptr);
    EXPECT_EQ(Member()->m_pArea, Visible());
    CString sName;
    ASSERT_TRUE(m_app->m_cTlkTable.m_tokens.Lookup("CHARNAME", sName));
    EXPECT_STREQ(static_cast<LPCSTR>(sName), DemoArea::CharacterName);
    const int32_t goldBefore = Game().GetPartyGold();

    // The crate: the protagonist walks there and the container pop-up opens.
    CGameContainer* pCrate = Crate();
    ASSERT_NE(pCrate, nullptr);
    const int32_t crateId = pCrate->GetId();
    if (!Member()->m_selected)
        ClickOnBody(MemberOnScreen());
    ASSERT_TRUE(Member()->m_selected);
    {
        const RECT view = Visible()->viewport.viewRect;
        const POINT crate = {DemoArea::CrateX - Visible()->viewport.viewX + view.left,
                             DemoArea::CrateY - Visible()->viewport.viewY + view.top};
        ASSERT_GT(crate.y, 0);
        ASSERT_LT(crate.y, kViewH);
        Click(crate.x, crate.y, VK_LBUTTON);
    }
    for (int t = 0; t < kMostWalkTicks && World().m_popupPanelId != kContainerPanel; ++t)
        Tick();
    ASSERT_EQ(World().m_popupPanelId, kContainerPanel) << "member at " << Member()->m_pos.x << "," << Member()->m_pos.y << " crate " << DemoArea::CrateX << "," << DemoArea::CrateY << " view " << Visible()->viewport.viewX << "," << Visible()->viewport.viewY << " container " << Game().m_containerId << " sel " << int(Game().GetSelectionGroup()->GetCount()) << " mode " << Game().m_gameMode << " input " << World().IsPlayInputAllowed() << " clock " << int(Game().m_clock.m_running) << " cs " << int(Game().cutSceneMode) << " path " << (Member()->m_pathRequest != nullptr);
    EXPECT_EQ(Game().m_containerId, crateId);
    EXPECT_EQ(Game().m_clock.m_running, 0);
    CUILayoutPanel* pLoot = World().m_manager.GetPanel(kContainerPanel);
    ASSERT_NE(pLoot, nullptr);

    // Container slot 0 holds the potions: a click moves them into the
    // protagonist's pack.
    ASSERT_NE(pCrate->GetItem(0), nullptr);
    const CResourceName potion = pCrate->GetItem(0)->m_resRef;
    const auto control = [](CUILayoutPanel* pPanel, uint32_t id) {
        CUIControl* pControl = pPanel->GetControl(id);
        return POINT{pPanel->m_nX + pControl->m_nX + pControl->GetWidth() / 2,
                     pPanel->m_nY + pControl->m_nY + pControl->GetHeight() / 2};
    };
    const POINT slot0 = control(pLoot, 0);
    Click(slot0.x, slot0.y, VK_LBUTTON);
    int potions = 0;
    for (int slot = 22; slot <= 41; ++slot) {
        CItem* pItem = Member()->m_equipment.m_items[slot];
        if (pItem != nullptr && pItem->m_resRef == potion)
            potions += pItem->GetUsageCount(0);
    }
    EXPECT_EQ(potions, DemoArea::CratePotions);
    EXPECT_TRUE(pCrate->GetItem(0) == nullptr || !(pCrate->GetItem(0)->m_resRef == potion));
    EXPECT_EQ(Game().GetPartyGold(), goldBefore);
    // The click was the pop-up's alone: it stays up for the next item.
    Tick(2);
    EXPECT_EQ(World().m_popupPanelId, kContainerPanel);

    // Done closes the pop-up and the clock runs again.
    const POINT done = control(pLoot, kContainerDone);
    Click(done.x, done.y, VK_LBUTTON);
    Tick();
    EXPECT_NE(World().m_popupPanelId, kContainerPanel);
    EXPECT_FALSE(pLoot->m_bEnabled);
    EXPECT_EQ(Game().m_clock.m_running, 1);
    const uint32_t runningFrom = Game().m_clock.m_gameTime;
    Tick(3);
    EXPECT_GT(Game().m_clock.m_gameTime, runningFrom);

    // The sage: pop-up 7 with its greeting; '1' ends the talk and the bar's
    // panels come back.
    CGameSprite* pSage = AreaCreature(DemoArea::Neutral);
    ASSERT_NE(pSage, nullptr);
    ClickOnBody(OnScreen(*pSage));
    ASSERT_NO_FATAL_FAILURE(AwaitDialogue());
    EXPECT_EQ(World().m_dialog.m_active, 1);
    CUILayoutPanel* pTalk = World().m_manager.GetPanel(kDialogPanel);
    ASSERT_NE(pTalk, nullptr);
    auto* pText = dynamic_cast<CUIControlTextArea*>(pTalk->GetControl(kDialogText));
    ASSERT_NE(pText, nullptr);
    const std::string greeting = DemoArea::CharacterTexts().at(DemoArea::SageDialogStrRefs[0]);
    bool shown = false;
    for (int32_t n = 0; n < pText->m_nStringCount; ++n) {
        CString sLabel;
        CString sText;
        if (pText->GetString(n, sLabel, sText) &&
            std::string(static_cast<LPCSTR>(sText)).find(greeting) != std::string::npos)
            shown = true;
    }
    EXPECT_TRUE(shown);
    PressKey('1');
    Tick(3);
    EXPECT_EQ(World().m_dialog.m_active, 0);
    EXPECT_NE(World().m_popupPanelId, kDialogPanel);
    for (uint32_t id : {kWorldBarPanel, kWorldPortraitPanel, kWorldMenuPanel, kActionMenuPanel})
        EXPECT_TRUE(World().m_manager.GetPanel(id)->m_bVisible) << id;
    EXPECT_NE(Game().m_clock.m_running, 0);
}

// The record screen in the demo, as the player reaches it: after a new game
// the world screen's record button shows the protagonist's record; with the
// experience of level 2 (a new mage starts with none of its own, so the test
// gives it that much, as a kill or a quest would) it offers a level-up,
// whose Done raises the hit points and, with the ability point gained, sends
// the protagonist to the generation screen to spend it; back on the record,
// the details show the protagonist's (empty) kills and Escape returns to
// play.
TEST_F(WorldDemoTest, TheRecordButtonShowsTheRecordALevelUpAndTheDetails)
{
    using namespace fixtures;
    ASSERT_NO_FATAL_FAILURE(StartNewGame());
    CGameSprite* pHero = Member();
    ASSERT_NE(pHero, nullptr);
    // Character generation keeps the base creature's experience in the
    // header's first pool and empties the mage's, the protagonist's own.
    EXPECT_EQ(HeaderLong(*pHero, CGameSprite::OFS_EXPERIENCE), DemoScreens::RecordLevelTwoExperience);
    ASSERT_EQ(HeaderLong(*pHero, CGameSprite::OFS_EXPERIENCE_MAGE), 0u);
    ASSERT_EQ(pHero->GetExperiencePtr(),
              reinterpret_cast<uint32_t*>(pHero->m_baseStats + (CGameSprite::OFS_EXPERIENCE_MAGE -
                                                                CGameSprite::BASE_STATS_OFFSET)));
    platform::WriteLE32(reinterpret_cast<uint8_t*>(pHero->GetExperiencePtr()), DemoScreens::RecordLevelTwoExperience);
    pHero->m_effectsDirty = TRUE;
    Tick(2);
    const std::map<uint32_t, std::string> texts = Texts();

    // The record button: the record screen with panel 3 and its text.
    CUILayoutPanel* pMenu = World().m_manager.GetPanel(kWorldMenuPanel);
    ASSERT_NE(pMenu, nullptr);
    CUIControl* pRecordButton = pMenu->GetControl(5);
    ASSERT_NE(pRecordButton, nullptr);
    Click(pMenu->m_nX + pRecordButton->m_nX + pRecordButton->GetWidth() / 2,
          pMenu->m_nY + pRecordButton->m_nY + pRecordButton->GetHeight() / 2, VK_LBUTTON);
    ASSERT_EQ(Current(), &Record());
    Tick();
    CUILayoutPanel* pRecord = Record().m_manager.GetPanel(kRecMainPanel);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_TRUE(pRecord->m_bEnabled);
    auto* pInfo = dynamic_cast<CUIControlTextArea*>(pRecord->GetControl(kRecInfoText));
    ASSERT_NE(pInfo, nullptr);
    EXPECT_FALSE(Lines(pInfo).empty());
    {
        // The record's plate where the world's view was (its rim in the
        // plate's full colour), and letters over it in the text area: the
        // plate is one colour along each line, a line of text is not.
        const testhooks::Frame frame = testhooks::CapturedFrame();
        ASSERT_EQ(frame.width, kScreenW);
        const RecRect panel = CharacterPanelRect(kRecMainPanel);
        EXPECT_EQ(At(frame, panel.x + 1, panel.y + 1), kRecordPlateRim);
        const RecRect area = CharacterControlRect(kRecMainPanel, kRecInfoText);
        int linesWithLetters = 0;
        for (int y = area.y; y < area.y + area.h; ++y) {
            std::set<uint32_t> colours;
            for (int x = area.x; x < area.x + area.w; ++x)
                colours.insert(At(frame, panel.x + x, panel.y + y));
            linesWithLetters += colours.size() > 1 ? 1 : 0;
        }
        EXPECT_GT(linesWithLetters, 0);
    }

    // '1' selects the protagonist; 'L' opens the level-up with its
    // hit-point line.
    PressKey('1');
    EXPECT_EQ(Record().GetSelectedMember(), 0);
    const int32_t maxBefore = HeaderWord(*pHero, CGameSprite::OFS_MAX_HIT_POINTS);
    PressKey('L');
    ASSERT_EQ(Record().GetTopPopup(), Record().m_manager.GetPanel(kRecLevelUpPanel));
    const std::string hitPointsLabel = texts.at(38713);
    CUILayoutPanel* pLevelUp = Record().m_manager.GetPanel(kRecLevelUpPanel);
    std::string hitPointLine;
    // The line is "<gain> <label>"; the demo's texts give other level-up
    // lines (a mage's new spell slots among them) the same label without a
    // number.
    for (const std::string& line : Lines(dynamic_cast<CUIControlTextArea*>(pLevelUp->GetControl(3))))
        if (line.find(hitPointsLabel) != std::string::npos && !line.empty() && std::isdigit(uint8_t(line[0])) != 0)
            hitPointLine = line;
    EXPECT_FALSE(hitPointLine.empty());

    // Enter is its Done: the stored maximum grows by the line's gain, and
    // the ability point gained takes the protagonist to the generation
    // screen.
    PressKey(VK_RETURN);
    const int32_t gain = HeaderWord(*pHero, CGameSprite::OFS_MAX_HIT_POINTS) - maxBefore;
    EXPECT_GE(gain, 1);
    EXPECT_EQ(hitPointLine.rfind(std::to_string(gain) + " ", 0), 0u) << hitPointLine;
    EXPECT_EQ(Record().GetTopPopup(), nullptr);
    ASSERT_EQ(Current(), &CreateChar());
    EXPECT_EQ(CreateChar().m_mode, 5);
    ASSERT_EQ(CreateChar().m_abilityPoints, 1);
    Tick();

    // A raise of charisma spends it, and Enter takes the protagonist back.
    CUILayoutPanel* pMain = CreateChar().m_manager.GetPanel(kCreateCharMainPanel);
    ASSERT_NE(pMain, nullptr);
    const int32_t charisma = pHero->m_baseStats[CGameSprite::OFS_CHARISMA - CGameSprite::BASE_STATS_OFFSET];
    const CgRect raise = CreateCharControlRect(kCreateCharMainPanel, 21);
    Tick(static_cast<int>(m_app->m_doubleClickInterval));
    Click(pMain->m_nX + raise.x + raise.w / 2, pMain->m_nY + raise.y + raise.h / 2, VK_LBUTTON);
    EXPECT_EQ(CreateChar().m_abilityPoints, 0);
    PressKey(VK_RETURN);
    ASSERT_EQ(Current(), &Record());
    EXPECT_EQ(pHero->m_baseStats[CGameSprite::OFS_CHARISMA - CGameSprite::BASE_STATS_OFFSET], charisma + 1);
    EXPECT_EQ(pHero->m_unallocatedPoints, 0);
    Tick();

    // 'I': the details, with nothing killed yet; Enter closes them.
    PressKey('I');
    CUILayoutPanel* pDetails = Record().m_manager.GetPanel(kRecDetailsPanel);
    ASSERT_NE(pDetails, nullptr);
    ASSERT_EQ(Record().GetTopPopup(), pDetails);
    EXPECT_TRUE(pDetails->m_bEnabled);
    EXPECT_EQ(CaptionText(pDetails, 0x10000002), texts.at(41275));
    EXPECT_EQ(CaptionText(pDetails, 0x10000009), "0");
    EXPECT_EQ(CaptionText(pDetails, 0x10000007), "0%");
    // The time in the party, on the demo's calendar: every clock token set.
    const std::string time = CaptionText(pDetails, 0x10000003);
    EXPECT_FALSE(time.empty());
    EXPECT_EQ(time.find('<'), std::string::npos) << time;
    PressKey(VK_RETURN);
    EXPECT_EQ(Record().GetTopPopup(), nullptr);
    EXPECT_FALSE(pDetails->m_bEnabled);
    EXPECT_EQ(Current(), &Record());

    // Escape: back to play.
    PressKey(VK_ESCAPE);
    EXPECT_EQ(Current(), &World());
    Tick();
}

// The inventory in the demo, as the player reaches it: after a new game the
// inventory button of the menu panel shows the protagonist's inventory over
// the world's view; the ring dragged from the backpack onto the figure goes
// onto the first ring slot, a press on the coins adds them to the party's
// gold, and Escape returns to play with an item still on the pointer put
// back where it came from.
TEST_F(WorldDemoTest, TheInventoryButtonOpensTheInventoryWhereTheRingIsWornAndTheCoinsSpent)
{
    using namespace fixtures;
    ASSERT_NO_FATAL_FAILURE(StartNewGame());
    CGameSprite* pHero = Member();
    ASSERT_NE(pHero, nullptr);
    // The protagonist is the story's: it uses the equipment slots.
    EXPECT_EQ(GetCompanionIndexById(Game().m_partyIds[0]), 0);
    // Backpack controls 24 to 43 stand for slots 22 to 41; control 2 for
    // the first ring slot, 6.
    const auto backpackControl = [](int32_t slot) { return uint32_t(slot - 22 + 24); };
    constexpr int32_t kRingSlot = 6;
    constexpr uint32_t kRingControl = 2;
    const DemoArea::CarriedItem* pBand = nullptr;
    const DemoArea::CarriedItem* pCoins = nullptr;
    const DemoArea::CarriedItem* pScroll = nullptr;
    for (const DemoArea::CarriedItem& item : DemoArea::CharacterItems) {
        const std::string name = item.name;
        pBand = name == DemoArea::BandItem ? &item : pBand;
        pCoins = name == DemoArea::Copper ? &item : pCoins;
        pScroll = name == DemoArea::IdentifyScroll ? &item : pScroll;
    }
    ASSERT_TRUE(pBand != nullptr && pCoins != nullptr && pScroll != nullptr);
    ASSERT_NE(pHero->m_equipment.m_items[pBand->slot], nullptr);
    ASSERT_EQ(pHero->m_equipment.m_items[kRingSlot], nullptr);
    const testhooks::Frame worldFrame = testhooks::CapturedFrame();
    ASSERT_EQ(worldFrame.width, kScreenW);

    // The inventory button (menu panel, control 1): the inventory is
    // current with panel 3 drawn where the world's view was.
    CUILayoutPanel* pMenu = World().m_manager.GetPanel(kWorldMenuPanel);
    ASSERT_NE(pMenu, nullptr);
    CUIControl* pInventoryButton = pMenu->GetControl(1);
    ASSERT_NE(pInventoryButton, nullptr);
    Click(pMenu->m_nX + pInventoryButton->m_nX + pInventoryButton->GetWidth() / 2,
          pMenu->m_nY + pInventoryButton->m_nY + pInventoryButton->GetHeight() / 2, VK_LBUTTON);
    ASSERT_EQ(Current(), &Inventory());
    Tick(2);
    CUILayoutPanel* pPanel = Inventory().m_manager.GetPanel(CVtxScreenInventory::PanelInventory);
    ASSERT_NE(pPanel, nullptr);
    EXPECT_TRUE(pPanel->m_bEnabled);
    {
        const testhooks::Frame frame = testhooks::CapturedFrame();
        ASSERT_EQ(frame.width, kScreenW);
        std::set<uint32_t> colours;
        int changed = 0;
        int lit = 0;
        const int w = std::min(pPanel->GetWidth(), kScreenW - pPanel->m_nX);
        const int h = std::min(pPanel->GetHeight(), kScreenH - pPanel->m_nY);
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        for (int y = pPanel->m_nY; y < pPanel->m_nY + h; ++y)
            for (int x = pPanel->m_nX; x < pPanel->m_nX + w; ++x) {
                colours.insert(At(frame, x, y));
                changed += At(frame, x, y) != At(worldFrame, x, y) ? 1 : 0;
                lit += At(frame, x, y) != 0 ? 1 : 0;
            }
        // The panel's picture with its slots and captions over it, not the
        // world's view.
        EXPECT_GE(colours.size(), 3u);
        EXPECT_GT(lit, w * h / 2);
        EXPECT_GT(changed, w * h / 4);
    }
    const auto centre = [pPanel](uint32_t id) {
        CUIControl* pControl = pPanel->GetControl(id);
        return POINT{pPanel->m_nX + pControl->m_nX + pControl->GetWidth() / 2,
                     pPanel->m_nY + pControl->m_nY + pControl->GetHeight() / 2};
    };
    const auto press = [this](POINT at) {
        // Slower than a double click after the last press.
        Tick(static_cast<int>(m_app->m_doubleClickInterval));
        testhooks::InjectPointer(at.x, at.y);
        Tick();
        testhooks::InjectKey(VK_LBUTTON, true);
        Tick();
    };
    const auto release = [this](POINT at) {
        testhooks::InjectPointer(at.x, at.y);
        Tick();
        testhooks::InjectKey(VK_LBUTTON, false);
        Tick();
    };

    // The ring: pressed in the backpack, let go on the figure.
    CItem* pRing = pHero->m_equipment.m_items[pBand->slot];
    press(centre(backpackControl(pBand->slot)));
    EXPECT_EQ(Inventory().m_pCursorItem, pRing);
    release(centre(CVtxScreenInventory::ControlFigure));
    EXPECT_EQ(Inventory().m_pCursorItem, nullptr);
    EXPECT_EQ(pHero->m_equipment.m_items[kRingSlot], pRing);
    EXPECT_EQ(pHero->m_equipment.m_items[pBand->slot], nullptr);
    EXPECT_EQ(Inventory().GetControlSlot(int32_t(kRingControl)), kRingSlot);

    // The coins: a press on their slot adds the stack to the gold.
    const auto gold = [&]() { return std::atoi(CaptionText(pPanel, CVtxScreenInventory::CaptionGold).c_str()); };
    const int32_t goldBefore = Game().GetPartyGold();
    ASSERT_EQ(gold(), goldBefore);
    const POINT coins = centre(backpackControl(pCoins->slot));
    press(coins);
    release(coins);
    Tick();
    EXPECT_EQ(Game().GetPartyGold(), goldBefore + pCoins->count);
    EXPECT_EQ(gold(), goldBefore + pCoins->count);
    EXPECT_EQ(pHero->m_equipment.m_items[pCoins->slot], nullptr);
    EXPECT_EQ(Inventory().m_pCursorItem, nullptr);

    // The scroll picked up and kept on the pointer; Escape puts it back and
    // returns to play.
    CItem* pScrollItem = pHero->m_equipment.m_items[pScroll->slot];
    ASSERT_NE(pScrollItem, nullptr);
    const POINT scroll = centre(backpackControl(pScroll->slot));
    press(scroll);
    release(scroll);
    ASSERT_EQ(Inventory().m_pCursorItem, pScrollItem);
    EXPECT_EQ(pHero->m_equipment.m_items[pScroll->slot], nullptr);
    PressKey(VK_ESCAPE);
    ASSERT_EQ(Current(), &World());
    EXPECT_EQ(Inventory().m_pCursorItem, nullptr);
    EXPECT_EQ(pHero->m_equipment.m_items[pScroll->slot], pScrollItem);
    EXPECT_EQ(pHero->m_equipment.m_items[kRingSlot], pRing);
    Tick();
}

// The merchant's way to his store: he stands beyond what the member sees
// from the start, so the member first walks towards him; a click on him then
// walks the member there and opens his dialogue; the first reply, '1', runs
// the open-store action on him, which asks the world screen for his store
// with him as owner and the member as customer, and the store screen shows
// it on buy and sell, its first function. Done returns to play.
TEST_F(WorldDemoTest, TheMerchantsFirstReplyOpensHisStore)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    CGameSprite* pMerchant = AreaCreature(DemoArea::Merchant);
    ASSERT_NE(pMerchant, nullptr);
    EXPECT_TRUE(pMerchant->m_dialog == CResourceName(DemoArea::MerchantDialog));
    ASSERT_NO_FATAL_FAILURE(SelectMemberByClick());

    // Unseen, he is ground to a click, and only explored ground takes one:
    // the member walks halfway to him, then to a figure's height south of
    // him, north of the door, and the ticks run until the member sees him
    // (each creature checks its sight one tick in eight).
    const auto walkTo = [this](POINT to) {
        const RECT view = Visible()->viewport.viewRect;
        Click(to.x - Visible()->viewport.viewX + view.left, to.y - Visible()->viewport.viewY + view.top,
              VK_LBUTTON);
        for (int w = 0; w < kMostWalkTicks && (std::abs(Member()->m_pos.x - to.x) > kArrived ||
                                               std::abs(Member()->m_pos.y - to.y) > kArrived);
             ++w)
            Tick();
        ASSERT_LE(std::abs(Member()->m_pos.x - to.x), kArrived) << to.x << "," << to.y;
        ASSERT_LE(std::abs(Member()->m_pos.y - to.y), kArrived) << to.x << "," << to.y;
    };
    const POINT near = {DemoArea::MerchantX, DemoArea::MerchantY + DemoArea::PartyMemberFrameHeight};
    ASSERT_NO_FATAL_FAILURE(walkTo(POINT{(near.x + Member()->m_pos.x) / 2, (near.y + Member()->m_pos.y) / 2}));
    ASSERT_NO_FATAL_FAILURE(walkTo(near));
    for (int t = 0; t < 16 && pMerchant->m_visibleCountdown == 0; ++t)
        Tick();
    ASSERT_GT(pMerchant->m_visibleCountdown, 0);

    ClickOnBody(OnScreen(*pMerchant));
    ASSERT_NO_FATAL_FAILURE(AwaitDialogue());
    ASSERT_EQ(World().m_dialog.m_active, 1);
    ASSERT_NE(Current(), &Store());

    PressKey('1');
    int ticks = 0;
    while (Current() != &Store() && ticks < kMostWalkTicks) {
        Tick();
        ++ticks;
    }
    ASSERT_EQ(Current(), &Store()) << "after " << ticks << " ticks";
    EXPECT_TRUE(Store().m_storeName == CResourceName(DemoArea::Store));
    EXPECT_EQ(Store().m_storeOwner.m_instanceId, pMerchant->GetId());
    EXPECT_EQ(Store().m_customer.m_instanceId, Game().m_partyIds[0]);
    Tick(2);
    EXPECT_EQ(Store().m_shownFunctionPanel, int32_t(CVtxScreenStore::PanelBuySell));
    EXPECT_GT(Store().GetStoreRowCount(), 0);

    CUILayoutPanel* pBar = Store().m_manager.GetPanel(CVtxScreenStore::PanelFunctionBar);
    ASSERT_NE(pBar, nullptr);
    CUIControl* pDone = pBar->GetControl(0);
    ASSERT_NE(pDone, nullptr);
    Tick(static_cast<int>(m_app->m_doubleClickInterval));
    Click(pBar->m_nX + pDone->m_nX + pDone->GetWidth() / 2, pBar->m_nY + pDone->m_nY + pDone->GetHeight() / 2,
          VK_LBUTTON);
    ASSERT_EQ(Current(), &World());
    EXPECT_EQ(Store().m_pStore, nullptr);
    Tick(2);
    EXPECT_NE(Game().m_clock.m_running, 0);
}

// Resting in the demo area as the player rests: the menu's rest button asks
// "Rest until healed?" and R answers it; eight hours pass and the party is
// healed. Just after the new game the sage's ward is cast, and while its
// casting glow stands in the area the button's answer is the refusal, which
// Enter closes. (The shield-drop visual where the ward falls once kept the
// area from being saved for good.)
TEST_F(WorldDemoTest, TheRestButtonRestsANewPartyOnceTheSagesWardHasPlayed)
{
    ASSERT_NO_FATAL_FAILURE(StartNewGame());
    Tick(30);
    DWORD reason = 0;
    ASSERT_FALSE(Game().CanRest(reason, 0));
    ClickControl(World().m_manager, fixtures::kWorldMenuPanel, kRestButton);
    ASSERT_EQ(World().m_popupPanelId, fixtures::kMessageBoxPanel);
    EXPECT_EQ(World().m_partySelect.m_messageText, 34601u);
    // (The box's caption wraps its lines where it drops a space.)
    const auto words = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        return text;
    };
    EXPECT_EQ(words(CaptionText(World().m_manager.GetPanel(fixtures::kMessageBoxPanel), fixtures::kPopupTextCaption)),
              words(fixtures::WorldTexts().at(34601)));
    PressKey(VK_RETURN);
    EXPECT_EQ(World().m_popupPanelId, -1);

    int ticks = 0;
    for (; ticks < kMostWardTicks && !Game().CanRest(reason, 0); ++ticks)
        Tick();
    ASSERT_LT(ticks, kMostWardTicks) << "rest still refused: " << reason;
    DWORD saveReason = 0;
    EXPECT_TRUE(Game().CanSaveGame(saveReason, FALSE, FALSE)) << saveReason;

    // Hurt as a fight would leave it.
    CGameSprite* pMember = Member();
    const int32_t full = pMember->m_previousStats.m_maxHitPoints;
    ASSERT_GT(full, 1);
    uint8_t* pHitPoints = pMember->m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET);
    pHitPoints[0] = 1;
    pHitPoints[1] = 0;
    const uint32_t before = Game().m_clock.m_gameTime;
    ClickControl(World().m_manager, fixtures::kWorldMenuPanel, kRestButton);
    ASSERT_EQ(World().m_popupPanelId, fixtures::kMessageBox2Panel);
    EXPECT_EQ(World().m_partySelect.m_messageText, 4241u);
    PressKey('R');
    EXPECT_EQ(World().m_popupPanelId, -1);
    Tick(5);
    EXPECT_GE(Game().m_clock.m_gameTime, before + kRestTime);
    EXPECT_LT(Game().m_clock.m_gameTime, before + kRestTime + 100);
    EXPECT_EQ(HeaderWord(*pMember, CGameSprite::OFS_HIT_POINTS), full);
    EXPECT_EQ(Current(), &World());
    EXPECT_TRUE(World().IsPlayInputAllowed());
    EXPECT_NE(Game().m_clock.m_running, 0);
}

// A hostile in sight keeps the party from resting: near the bandit the rest
// button gives "enemies in sight"; once the bandit is dead the question
// comes, and Escape declines it with no time passed.
TEST_F(WorldDemoTest, TheBanditInSightKeepsThePartyFromRestingUntilItIsDead)
{
    ASSERT_NO_FATAL_FAILURE(EnterPlay());
    CGameSprite* pMember = Member();
    CGameSprite* pBandit = AreaCreature(DemoArea::Hostile);
    ASSERT_NE(pBandit, nullptr);
    DWORD reason = 0;
    int ticks = 0;
    for (; ticks < kMostWardTicks && !Game().CanRest(reason, 0); ++ticks)
        Tick();
    ASSERT_LT(ticks, kMostWardTicks) << "rest still refused: " << reason;
    // The bandit lives, out of sight: the party may rest.
    EXPECT_EQ(pBandit->m_visibleCountdown, 0);

    if (pMember->m_selected)
        pMember->Unselect();
    Game().GetSelectionGroup()->Clear();
    ClickOnBody(MemberOnScreen());
    ASSERT_TRUE(pMember->m_selected);
    World().m_followId = pMember->GetId();
    Tick(static_cast<int>(m_app->m_doubleClickInterval));
    const POINT near = {DemoArea::HostileX - kNearBandit, DemoArea::HostileY + kNearBandit / 2};
    {
        const RECT view = Visible()->viewport.viewRect;
        Click(near.x - Visible()->viewport.viewX + view.left, near.y - Visible()->viewport.viewY + view.top,
              VK_LBUTTON);
    }
    for (int w = 0; w < kMostWalkTicks && (std::abs(pMember->m_pos.x - near.x) > kArrived ||
                                           std::abs(pMember->m_pos.y - near.y) > kArrived);
         ++w)
        Tick();
    ASSERT_LE(std::abs(pMember->m_pos.x - near.x), kArrived);
    ASSERT_GT(pBandit->m_visibleCountdown, 0);
    ClickControl(World().m_manager, fixtures::kWorldMenuPanel, kRestButton);
    ASSERT_EQ(World().m_popupPanelId, fixtures::kMessageBoxPanel);
    EXPECT_EQ(World().m_partySelect.m_messageText, 34600u);
    PressKey(VK_RETURN);
    EXPECT_EQ(World().m_popupPanelId, -1);

    // The fight is another test's: here a death effect ends the bandit.
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_DEATH);
    PostGameMessage(new CMessageAddEffect(CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1}),
                                          pBandit->GetId(), pBandit->GetId()));
    for (ticks = 0; ticks < kMostWardTicks && !Game().CanRest(reason, 0); ++ticks)
        Tick();
    ASSERT_LT(ticks, kMostWardTicks) << "rest still refused: " << reason;
    EXPECT_FALSE(pBandit->IsAlive());
    ClickControl(World().m_manager, fixtures::kWorldMenuPanel, kRestButton);
    ASSERT_EQ(World().m_popupPanelId, fixtures::kMessageBox2Panel);
    const uint32_t before = Game().m_clock.m_gameTime;
    PressKey(VK_ESCAPE);
    EXPECT_EQ(World().m_popupPanelId, -1);
    EXPECT_LT(Game().m_clock.m_gameTime, before + 10);
}

} // namespace worlddemotest
