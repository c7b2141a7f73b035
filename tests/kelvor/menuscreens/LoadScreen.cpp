// The load screen on its "GUILOAD" layout: the rows on entry and while
// scrolling, the delete confirmation and its keys, loading in each entry
// mode (a damaged save included), and where Cancel leads.
//
// The application holds the load, start, world and multiplayer screens; the
// load screen draws into the rig's display mode, the others have none, so a
// switch to them activates no display. The world screen holds only the
// portrait panel that a loaded game refreshes. A wait for a drawn frame is answered
// by the sleep hook, which clears the frame flags as a draw would.
#include "menuscreens/VtxScreenLoad.h"

#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "message/CMultiplayerSettings.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "menuscreens/VtxScreenStart.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUIControls.h"

#include "backend/TestHooks.h"
#include "fixtures/GameFileWriter.h"
#include "fixtures/SaveArchiveWriter.h"
#include "fixtures/WorldMapWriter.h"

#include "kelvor/game/VtxGamePartyTestSupport.h"
#include "kelvor/menuscreens/MusicRig.h"
#include "kelvor/screen/SaveSlotRig.h"
#include "fixtures/CreatureWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_sounds;
void RecordSound(const char* szSound) { g_sounds.emplace_back(szSound); }

class LoadScreenTest : public slotrig::SaveSlotRig {
protected:
    void SetUp() override
    {
        // Back on the start menu without a game, an empty game is started,
        // which loads the world map (the override folder is read when the
        // rig indexes it).
        const std::string worldMap = fixtures::WorldMapWriter::OneArea("AR0100");
        m_dir.WriteFile("override/WORLDMAP.WMP", worldMap);
        ASSERT_NO_FATAL_FAILURE(SaveSlotRig::SetUp());
        testhooks::SetSleepHook([this](DWORD) {
            if (m_app->m_pScreenLoad != nullptr)
                m_loadingSeen.push_back(m_app->m_pScreenLoad->m_loading);
            m_app->m_frameDue.store(0);
            m_app->m_inDraw.store(0);
        });
        m_app->m_pScreenStart = new CVtxScreenStart;
        m_app->m_pScreenStart->m_videoMode = nullptr;
        // The start menu the screen returns to, past its first showing (no
        // disc check, no opening movies).
        m_app->m_pScreenStart->OnStartup();
        m_app->m_pScreenStart->m_firstShowingPending = 0;
        // The world screen with the portrait panel a loaded game refreshes.
        InstallWorldScreen(*m_app);
        m_app->m_pScreenMultiPlayer = new CVtxScreenMultiPlayer;
        for (CEngineScreen* p : {static_cast<CEngineScreen*>(m_app->m_pScreenStart),
                                 static_cast<CEngineScreen*>(m_app->m_pScreenWorld),
                                 static_cast<CEngineScreen*>(m_app->m_pScreenMultiPlayer)})
            p->m_videoMode = nullptr;
        m_app->m_pScreenLoad = new CVtxScreenLoad;
        Load().m_videoMode = &m_mode;
        Load().OnStartup();
        ASSERT_NE(Load().m_manager.GetPanel(0), nullptr);
        ASSERT_NE(Load().m_manager.GetPanel(1), nullptr);
        g_sounds.clear();
        g_pfnInterfaceSoundListener.store(&RecordSound);
    }
    void TearDown() override
    {
        g_pfnInterfaceSoundListener.store(nullptr);
        testhooks::SetSleepHook(nullptr);
        SaveSlotRig::TearDown();
    }

    CVtxScreenLoad& Load() { return *m_app->m_pScreenLoad; }
    // Opens the screen in the mode as another screen does.
    void Enter(int32_t nMode)
    {
        Load().SetMode(nMode);
        m_app->m_pCurrentScreen.store(&Load());
        Load().OnActivate();
        g_sounds.clear();
    }
    void Keys(std::initializer_list<BYTE> keys)
    {
        SHORT n = 0;
        for (BYTE k : keys)
            Load().m_keyBuffer[n++] = k;
        Load().OnKeysPressed(n);
    }
    CUILayoutPanel& Panel(uint32_t n) { return *Load().m_manager.GetPanel(n); }
    CUIControlPushButton* Button(uint32_t panel, uint32_t id)
    {
        return dynamic_cast<CUIControlPushButton*>(Panel(panel).GetControl(id));
    }
    void Click(uint32_t panel, uint32_t id) { Button(panel, id)->OnLButtonClick(0, 0); }
    std::string Caption(uint32_t id)
    {
        CString s;
        dynamic_cast<CUIControlCaption*>(Panel(0).GetControl(id))->GetText(s);
        return static_cast<LPCSTR>(s);
    }
    CEngineScreen* Current() { return m_app->m_pCurrentScreen.load(); }
    bool Exists(const std::string& save) { return fs::exists(m_dir / ("save/" + save + "/VESHARN.GAM")); }

    // A save that loads: an empty party standing in "AR0100", whose area
    // file is in the archive.
    static fixtures::SaveFolderWriter LoadableSave(int32_t gold)
    {
        fixtures::GameFileWriter game;
        game.partyGold = gold;
        game.visibleArea = "AR0100";
        fixtures::SaveFolderWriter save;
        save.gameFile = game.Bytes();
        save.archive = fixtures::SaveArchiveWriter().AddFile("AR0100.ARE", "AREAV1.0").Bytes();
        const std::string worldMap = fixtures::WorldMapWriter::OneArea("AR0100");
        save.worldMap = worldMap;
        return save;
    }

    std::vector<int32_t> m_loadingSeen;
};

} // namespace

TEST_F(LoadScreenTest, StartupLoadsThePanelsWithThePopupOffAndNamesOnOneLine)
{
    EXPECT_FALSE(Panel(1).m_bEnabled);
    EXPECT_TRUE(Panel(0).m_bEnabled);
    for (uint32_t r = 0; r < 4; ++r) {
        auto* pName = dynamic_cast<CUIControlCaption*>(Panel(0).GetControl(0x10000004 + r));
        ASSERT_NE(pName, nullptr);
        EXPECT_EQ(pName->m_wFlags & 0x100, 0);
        // The information lines keep their wrapping.
        auto* pInformation = dynamic_cast<CUIControlCaption*>(Panel(0).GetControl(0x10000008 + r));
        EXPECT_NE(pInformation->m_wFlags & 0x100, 0);
    }
    EXPECT_STREQ(static_cast<LPCSTR>(Button(0, 14)->GetText()), "Load");
    EXPECT_STREQ(static_cast<LPCSTR>(Button(0, 21)->GetText()), "Delete");
    EXPECT_STREQ(static_cast<LPCSTR>(Button(0, 46)->GetText()), "Cancel");
}

TEST_F(LoadScreenTest, ScrollBarMovesTheRowsOnlyWhenTheTopSlotChanges)
{
    for (int i = 0; i < 6; ++i)
        WriteSave("00000000" + std::to_string(i) + "-Save" + std::to_string(i));
    Enter(0);
    auto* pBar = dynamic_cast<CUIControlScroller*>(Panel(0).GetControl(13));
    ASSERT_NE(pBar, nullptr);
    EXPECT_EQ(Caption(0x10000004), "Save2");
    pBar->PageUp();
    EXPECT_EQ(Caption(0x10000004), "Save0");
    EXPECT_EQ(Caption(0x10000007), "Save3");
    pBar->PageDown();
    EXPECT_EQ(Caption(0x10000004), "Save2");
    // At the end a step changes nothing and refreshes nothing.
    Load().SetLabelText(&Panel(0), 0x10000004, "stale");
    pBar->PageDown();
    pBar->ScrollDown();
    EXPECT_EQ(Caption(0x10000004), "stale");
    // The knob always refreshes.
    pBar->m_nKnobPosition = 0;
    pBar->OnKnobMoved();
    EXPECT_EQ(Caption(0x10000004), "Save0");
    EXPECT_EQ(Load().m_slotList.GetTopSlot(), 0);
}

TEST_F(LoadScreenTest, ThreeSavesShowFromTheFirstAndNoStepMovesThem)
{
    for (int i = 0; i < 3; ++i)
        WriteSave("00000000" + std::to_string(i) + "-Save" + std::to_string(i));
    Enter(0);
    EXPECT_EQ(Caption(0x10000004), "Save0");
    EXPECT_EQ(Caption(0x10000007), "");
    EXPECT_FALSE(Button(0, 17)->m_bEnabled);
    auto* pBar = dynamic_cast<CUIControlScroller*>(Panel(0).GetControl(13));
    Load().SetLabelText(&Panel(0), 0x10000004, "stale");
    pBar->ScrollUp();
    pBar->ScrollDown();
    pBar->PageUp();
    pBar->PageDown();
    EXPECT_EQ(Caption(0x10000004), "stale");
    pBar->OnKnobMoved();
    EXPECT_EQ(Caption(0x10000004), "Save0");
}

TEST_F(LoadScreenTest, KeysWithoutThePopupDoNothingButCancel)
{
    WriteSave("000000000-Auto-Save");
    Enter(0);
    Keys({13});
    Keys({'D'});
    EXPECT_TRUE(Load().m_popupStack.IsEmpty());
    EXPECT_TRUE(Exists("000000000-Auto-Save"));
    EXPECT_EQ(Current(), &Load());

    // C leaves as Cancel does: to the start menu in menu mode 1.
    Keys({'C'});
    EXPECT_EQ(Current(), m_app->m_pScreenStart);
    EXPECT_EQ(m_app->m_pScreenStart->m_menuMode, 1);
    EXPECT_EQ(Load().m_slotList.GetSlotCount(), 0);
}

TEST_F(LoadScreenTest, ConfirmationDeletesOnceAndEscOnlyClosesIt)
{
    WriteSave("000000000-Auto-Save");
    WriteSave("000000001-Quick-Save");
    Enter(0);
    Click(0, 19);
    ASSERT_FALSE(Load().m_popupStack.IsEmpty());
    EXPECT_TRUE(Panel(1).m_bEnabled);
    EXPECT_FALSE(Panel(0).m_bActive);
    EXPECT_EQ(g_sounds, std::vector<std::string>{"INT_03"});
    EXPECT_EQ(Load().m_message, 28639u);
    EXPECT_STREQ(static_cast<LPCSTR>(Button(1, 1)->GetText()), "Delete");
    EXPECT_STREQ(static_cast<LPCSTR>(Button(1, 2)->GetText()), "Cancel");

    // Esc with the popup only closes it.
    Keys({27});
    EXPECT_TRUE(Load().m_popupStack.IsEmpty());
    EXPECT_TRUE(Panel(0).m_bActive);
    EXPECT_FALSE(Panel(1).m_bEnabled);
    EXPECT_EQ(g_sounds, (std::vector<std::string>{"INT_03", "INT_04"}));
    EXPECT_TRUE(Exists("000000001-Quick-Save"));
    EXPECT_EQ(Current(), &Load());

    // C answers keep.
    Click(0, 19);
    Keys({'C'});
    EXPECT_TRUE(Load().m_popupStack.IsEmpty());
    EXPECT_TRUE(Exists("000000001-Quick-Save"));
    EXPECT_EQ(Current(), &Load());

    // Enter and D in one tick: Enter deletes and ends the tick's keys.
    Click(0, 19);
    Keys({13, 'D'});
    EXPECT_FALSE(Exists("000000001-Quick-Save"));
    EXPECT_TRUE(Exists("000000000-Auto-Save"));
    EXPECT_TRUE(Load().m_popupStack.IsEmpty());
    EXPECT_EQ(Load().m_slotList.GetSlotCount(), 1);
    EXPECT_EQ(Caption(0x10000005), "");
}

TEST_F(LoadScreenTest, DeletingTheOnlySaveLeavesFourEmptyDisabledRows)
{
    WriteSave("000000000-Auto-Save");
    Enter(0);
    Click(0, 18);
    Keys({'D'});
    EXPECT_FALSE(Exists("000000000-Auto-Save"));
    EXPECT_EQ(Load().m_slotList.GetSlotCount(), 0);
    for (uint32_t r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Caption(0x10000004 + r), "");
        EXPECT_EQ(Caption(0x10000008 + r), "");
        EXPECT_FALSE(Button(0, 14 + r)->m_bEnabled);
        EXPECT_FALSE(Button(0, 18 + r)->m_bEnabled);
    }
    // The empty rows ignore their buttons.
    Click(0, 18);
    EXPECT_TRUE(Load().m_popupStack.IsEmpty());
}

TEST_F(LoadScreenTest, LoadingDuringPlayEndsTheRunningGameAndHoldsTheLoadingFlag)
{
    WriteSave("000000000-Auto-Save", LoadableSave(321));
    Enter(2);
    m_game->m_gameInProgress.store(1);
    m_game->m_partyGold = 5;
    Click(0, 14);
    EXPECT_EQ(Current(), m_app->m_pScreenWorld);
    EXPECT_EQ(m_game->m_partyGold, 321);
    EXPECT_STREQ(static_cast<LPCSTR>(m_game->m_currentSaveName), "000000000-Auto-Save");
    EXPECT_EQ(Load().m_loading, 0);
    ASSERT_FALSE(m_loadingSeen.empty());
    for (int32_t n : m_loadingSeen)
        EXPECT_EQ(n, 1);
    EXPECT_EQ(Load().m_slotList.GetSlotCount(), 0);
}

TEST_F(LoadScreenTest, DamagedSaveKeepsTheScreenAndItsList)
{
    WriteSave("000000000-Auto-Save", LoadableSave(321));
    fixtures::SaveFolderWriter damaged = LoadableSave(5);
    damaged.gameFile = fixtures::GameFileWriter().Bytes().substr(0, 300);
    WriteSave("000000001-Damaged", damaged);
    Enter(0);
    Click(0, 15);
    EXPECT_EQ(Current(), &Load());
    EXPECT_EQ(m_game->m_gameInProgress.load(), 0);
    EXPECT_EQ(Load().m_slotList.GetSlotCount(), 2);
    EXPECT_EQ(Caption(0x10000005), "Damaged");
    EXPECT_TRUE(Button(0, 14)->m_bEnabled);

    // A save whose game file went since the scan is not loaded at all.
    fs::remove(m_dir / "save/000000000-Auto-Save/VESHARN.GAM");
    Click(0, 14);
    EXPECT_EQ(Current(), &Load());
    EXPECT_STREQ(static_cast<LPCSTR>(m_game->m_currentSaveName), "000000001-Damaged");

    // Cancel still leads on as in the mode.
    Click(0, 46);
    EXPECT_EQ(Current(), m_app->m_pScreenStart);
}

TEST_F(LoadScreenTest, CancelLeadsToTheStartMenuByEntryMode)
{
    struct Case {
        int32_t mode;
        int32_t menuMode;
        int16_t partyAfter;
    };
    // The game in progress has a party of one; the start menu begins an
    // empty game (no party) when the game was ended.
    const Case cases[] = {{0, 1, 0}, {2, 1, 0}, {1, 0, 1}, {3, 0, 1}};
    WriteSave("000000000-Auto-Save");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        m_app->m_pScreenStart->m_menuMode = 7;
        m_game->m_gameInProgress.store(0);
        Enter(c.mode);
        // A game in progress is ended only when leaving single play.
        m_game->m_gameInProgress.store(1);
        if (m_game->m_partyCount == 0) {
            static const std::string kImage = fixtures::CreatureWriter().Bytes();
            CGameSprite* pMember = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                       static_cast<uint32_t>(kImage.size()));
            ASSERT_NE(pMember, nullptr);
            ASSERT_TRUE(m_game->AddCharacterToParty(pMember->GetId(), -1));
        }
        Click(0, 46);
        EXPECT_EQ(Current(), m_app->m_pScreenStart);
        EXPECT_EQ(m_app->m_pScreenStart->m_menuMode, c.menuMode);
        EXPECT_EQ(m_game->m_partyCount, c.partyAfter);
        EXPECT_EQ(Load().m_slotList.GetSlotCount(), 0);
    }
}

// The start menu's song: entered from the start menu (mode 0) or the session
// screen (mode 1) the screen queues song 1 after the current one; entered
// from play (modes 2 and 3) it leaves the music alone.
TEST_F(LoadScreenTest, OnlyTheMenuModesQueueTheMenuSong)
{
    CAudioMixer& mixer = m_app->m_audioMixer;
    ASSERT_NO_FATAL_FAILURE(musicrig::StartMusic(m_dir, mixer, 3));

    WriteSave("000000000-Auto-Save");
    for (int32_t nMode : {0, 1, 2, 3}) {
        SCOPED_TRACE(nMode);
        mixer.StartSong(2, 1);
        ASSERT_EQ(mixer.GetRequestedSong(), 2);
        Enter(nMode);
        EXPECT_EQ(mixer.GetRequestedSong(), nMode <= 1 ? 1 : 2);
        m_app->m_pCurrentScreen.store(nullptr);
    }
    musicrig::StopMusic(mixer);
}
