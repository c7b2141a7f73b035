// The world screen's tick and draw: time and areas, the end of the game, the
// bored remarks, the dialogue view rectangle, the auto-pause, the cut-scene
// exit and what one frame draws.
#include "kelvor/screen/WorldRig.h"

#include "creature/CFloatMessage.h"
#include "game/CGameDialog.h"
#include "game/CVariableHash.h"
#include "game/StoryNames.h"
#include "message/CMessage.h"
#include "screen/ckelvorprojector.h"
#include "util/ByteOrder.h"
#include "video/DkVideo.h"

#include "crt/Crt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace worldupdatetest {

using screenrig::QueuedOf;

// How many values were drawn from the generator since it was seeded: the
// next two values are looked up in the seeded sequence.
int DrawsSinceSeed(unsigned seed)
{
    const int first = crt::rand();
    const int second = crt::rand();
    crt::srand(seed);
    int previous = crt::rand();
    for (int n = 0; n < 100000; ++n) {
        const int next = crt::rand();
        if (previous == first && next == second)
            return n;
        previous = next;
    }
    return -1;
}

} // namespace worldupdatetest

class WorldUpdateTest : public WorldRigTest {
protected:
    void SetUp() override
    {
        WorldRigTest::SetUp();
        if (HasFatalFailure())
            return;
        m_member = AddPartyMember(POINT{600, 400});
        ASSERT_NE(m_member, -1);
        // Already of the alignment that the missing "LAW" and "GOOD" give:
        // the tick's alignment check leaves the protagonist alone.
        Creature(m_member)->m_typeAI.m_alignment = 0x22;
    }
    void SetGlobal(const char* szName, int32_t nValue)
    {
        CGameVariable variable;
        variable.SetName(szName);
        variable.m_intValue = nValue;
        ASSERT_TRUE(m_game->GetVariables()->AddVariable(variable));
    }
    CKelvorProjector& Projector()
    {
        if (m_app->m_pKelvorProjector == nullptr)
            m_app->m_pKelvorProjector = new CKelvorProjector;
        return *m_app->m_pKelvorProjector;
    }
    std::vector<std::string> QueuedMovies()
    {
        std::vector<std::string> names;
        for (POSITION pos = Projector().m_queue.GetHeadPosition(); pos != nullptr;)
            names.push_back(static_cast<LPCSTR>(Projector().m_queue.GetNext(pos)->m_name.GetString()));
        return names;
    }
    std::vector<std::string> FloatingTexts()
    {
        std::vector<std::string> texts;
        for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;)
            texts.push_back(static_cast<LPCSTR>(m_area->floatingTexts.GetNext(pos)->m_text));
        return texts;
    }

    int32_t m_member = -1;
};

TEST_F(WorldUpdateTest, OneTickAdvancesTimeAndUpdatesEveryLoadedAreaAndReleasesVacantOnes)
{
    CGameArea* pOccupied = AddArea(4, "AR0400");
    pOccupied->partyCount = 1;
    CGameArea* pVacant = AddArea(7, "AR0700");
    pVacant->partyCount = 0;
    m_area->fadeHoldTicks = 5;
    pOccupied->fadeHoldTicks = 5;

    Tick(1);

    EXPECT_EQ(m_game->m_clock.m_gameTime, kStartTime + 1);
    EXPECT_EQ(m_area->fadeHoldTicks, 4u);
    EXPECT_EQ(pOccupied->fadeHoldTicks, 4u);
    // Nobody of the party is there and the protagonist does not belong
    // there: it is written away and freed in the same tick.
    EXPECT_EQ(m_game->m_areaSlots[7], nullptr);
    EXPECT_EQ(m_game->m_areaSlots[4], pOccupied);
    EXPECT_EQ(m_game->m_areaSlots[0], m_area);
}

TEST_F(WorldUpdateTest, WithoutAGameInProgressTheTickStopsBeforeTheClock)
{
    m_game->m_gameInProgress.store(0);
    m_world->m_partySelectDelay = 3;
    m_area->fadeHoldTicks = 5;

    Tick(1);

    EXPECT_EQ(m_game->m_clock.m_gameTime, kStartTime);
    EXPECT_EQ(m_world->m_partySelectDelay, 3);
    EXPECT_EQ(m_area->fadeHoldTicks, 5u);
}

// The three end variables choose the movies: the first plays at once, the
// other two and then the credits are queued. Values outside the movie table
// and missing variables choose none.
TEST_F(WorldUpdateTest, EndOfTheGamePlaysTheChosenMoviesThenTheCredits)
{
    struct Case {
        const char* name;
        bool present;
        int32_t values[3];
        bool playsFirst;
        std::vector<std::string> queued;
    };
    const Case cases[] = {
        {"2,0,3", true, {2, 0, 3}, true, {"FINALE", "CREDITS"}},
        {"0,0,0", true, {0, 0, 0}, false, {"CREDITS"}},
        {"0,1,2", true, {0, 1, 2}, false, {story::kEndingMovie1, story::kEndingMovie2, "CREDITS"}},
        {"outside the table", true, {9, -1, 4}, false, {"CREDITS"}},
        {"missing", false, {0, 0, 0}, false, {"CREDITS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_game->GetVariables()->Clear();
        if (c.present)
            for (int i = 0; i < 3; ++i)
                SetGlobal(story::kEndMovies[i], c.values[i]);
        Projector().m_endsGame = FALSE;
        m_game->m_clock.m_running = 1;
        m_game->m_clock.m_gameTime = kStartTime;
        m_app->m_cMessageQueue.m_list.AddTail(new CMessageCutSceneMode(1, m_member, m_member));
        m_world->m_endGamePending = 1;

        Tick(1);

        EXPECT_EQ(Projector().m_endsGame, c.playsFirst ? TRUE : FALSE);
        EXPECT_EQ(QueuedMovies(), c.queued);
        EXPECT_TRUE(m_app->m_cMessageQueue.m_list.IsEmpty());
        EXPECT_EQ(m_game->m_clock.m_running, 0);
        // Every stop step moves time one tick back, and the screen giving
        // way to a movie stops the clock once more.
        EXPECT_LE(m_game->m_clock.m_gameTime, kStartTime - 1);
        EXPECT_EQ(m_world->m_endGamePending, 0);
        while (!Projector().m_queue.IsEmpty())
            delete Projector().m_queue.RemoveHead();
    }
}

TEST_F(WorldUpdateTest, EndOfTheGameWaitsForAProtagonistThatCanBeTaken)
{
    SetGlobal(story::kEndMovies[2], 3);
    Projector();
    m_game->m_fixedCharacterSlots[0] = -1;
    m_app->m_cMessageQueue.m_list.AddTail(new CMessageCutSceneMode(1, m_member, m_member));
    m_world->m_endGamePending = 1;

    Tick(1);

    EXPECT_EQ(m_world->m_endGamePending, 1);
    EXPECT_EQ(m_app->m_cMessageQueue.m_list.GetCount(), 1);
    EXPECT_TRUE(QueuedMovies().empty());
    EXPECT_EQ(m_game->m_clock.m_running, 1);
    EXPECT_EQ(m_game->m_clock.m_gameTime, kStartTime);

    m_game->m_fixedCharacterSlots[0] = m_member;
    Tick(1);

    EXPECT_EQ(m_world->m_endGamePending, 0);
    EXPECT_EQ(QueuedMovies(), (std::vector<std::string>{"FINALE", "CREDITS"}));
    while (!Projector().m_queue.IsEmpty())
        delete Projector().m_queue.RemoveHead();
}

TEST_F(WorldUpdateTest, BoredRemarkComesAfterTheTimeoutAndAQuarterOfItLater)
{
    m_game->m_options.m_boredTimeout = 3000;
    Tick(1);   // starts the counter
    std::vector<int> remarkTicks;
    for (int tick = 1; tick <= 3001 + 751 + 10; ++tick) {
        // Off the hour: no area comment or banter resets the idle counter.
        if (m_game->m_clock.m_gameTime % 600 == 599)
            ++m_game->m_clock.m_gameTime;
        Tick(1);
        for (CMessagePlaySoundSetEntry* pRemark :
             worldupdatetest::QueuedOf<CMessagePlaySoundSetEntry>(m_app->m_cMessageQueue)) {
            remarkTicks.push_back(tick);
            EXPECT_EQ(pRemark->GetMsgType(), 'C');
            EXPECT_EQ(pRemark->GetMsgSubType(), 'g');
            EXPECT_EQ(pRemark->m_entry, 9);
            EXPECT_EQ(pRemark->m_firstFlag, 1);
            EXPECT_EQ(pRemark->m_secondFlag, 1);
            EXPECT_EQ(pRemark->m_extra, -1);
            EXPECT_EQ(pRemark->m_callerId, m_member);
            EXPECT_EQ(pRemark->m_targetId, m_member);
        }
        m_app->m_cMessageQueue.RemoveAll();
    }
    EXPECT_EQ(remarkTicks, (std::vector<int>{3001, 3001 + 751}));
}

// Members nobody controls are drawn twice the party's size per tick, every
// tick, and none speaks. The two stand in no area, so nothing else of the
// tick draws from the generator.
TEST_F(WorldUpdateTest, BoredRemarkWithNoControllableMemberDrawsAtMostTwicePerMember)
{
    m_game->m_objectRegistry.Clear();
    m_game->m_partyCount = 0;
    for (int i = 0; i < 2; ++i) {
        const int32_t id = MakeCreature();
        Creature(id)->m_typeAI.m_allegiance = 255;
        m_game->m_partyIds[m_game->m_partyCount++] = id;
    }
    m_game->m_fixedCharacterSlots[0] = m_game->m_partyIds[0];
    Creature(m_game->m_partyIds[0])->m_typeAI.m_alignment = 0x22;
    m_area->partyCount = 1;
    m_game->m_options.m_boredTimeout = 3000;
    m_world->m_banterStarted = 1;

    m_world->m_banterTicks = 0;
    crt::srand(77);
    Tick(1);
    const int quiet = worldupdatetest::DrawsSinceSeed(77);

    for (int round = 0; round < 2; ++round) {
        m_world->m_banterTicks = 5000;
        crt::srand(77);
        Tick(1);
        EXPECT_EQ(worldupdatetest::DrawsSinceSeed(77) - quiet, 4);
        EXPECT_GT(m_world->m_banterTicks, 3000);
    }
    EXPECT_TRUE(worldupdatetest::QueuedOf<CMessagePlaySoundSetEntry>(m_app->m_cMessageQueue).empty());
}

TEST_F(WorldUpdateTest, TheWantedViewRectangleIsAppliedOnExactlyTwoTicks)
{
    const RECT wanted = {0, 0, 1279, 608};
    m_world->m_wantedViewRect = wanted;
    m_world->m_viewRectTicks = 2;
    // The viewport takes a rectangle only over a loaded tile map; nothing is
    // loaded here, so the flag goes back before the area is destroyed.
    m_area->viewport.mapLoaded = 1;
    std::vector<bool> applied;
    for (int i = 0; i < 4; ++i) {
        m_area->viewport.viewRect = kViewRect;
        Tick(1);
        applied.push_back(EqualRect(&m_area->viewport.viewRect, &wanted) != 0);
    }
    m_area->viewport.mapLoaded = 0;
    EXPECT_EQ(applied, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(m_world->m_viewRectTicks, 0);
}

// The reason is the creature's name and the event's text, joined with a
// blank for four events; the pause text comes first.
TEST_F(WorldUpdateTest, AutoPauseShowsTheReasonAndCentresTheView)
{
    // The creature's name is a talk-table line of the rig: "Guard".
    CGameSprite* pMember = Creature(m_member);
    platform::WriteLE32(pMember->m_baseStats + (CGameSprite::OFS_NAME - CGameSprite::BASE_STATS_OFFSET), 41652);
    struct Case {
        DWORD ref;
        const char* shown;
    };
    const Case cases[] = {
        {39436, "Paused - GuardPaused"},
        {42518, "Paused - Guard "},
        {43156, "Paused - Guard "},
        {43158, "Paused - Guard "},
        {43159, "Paused - Guard "},
        {43157, "Paused - Guard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        while (!m_area->floatingTexts.IsEmpty())
            delete m_area->floatingTexts.RemoveHead();
        m_world->m_paused = 0;
        m_game->m_clock.m_running = 1;
        m_world->m_autoPauseId = m_member;
        m_world->m_autoPauseText = c.ref;

        Tick(1);

        EXPECT_EQ(FloatingTexts(), std::vector<std::string>{c.shown});
        EXPECT_EQ(m_world->m_paused, 1);
        EXPECT_EQ(m_world->m_autoPauseId, -1);
    }
}

TEST_F(WorldUpdateTest, AutoPauseWhilePausedShowsNothingButStillCentresTheView)
{
    const int32_t nFar = AddPartyMember(POINT{1800, 900});
    CGameSprite* pMember = Creature(nFar);
    m_world->m_paused = 1;
    m_game->m_clock.m_running = 0;
    m_area->viewport.SetViewPosition(0, 0, TRUE);
    m_world->m_autoPauseId = nFar;
    m_world->m_autoPauseText = 39436;

    Tick(1);

    EXPECT_TRUE(FloatingTexts().empty());
    EXPECT_EQ(m_world->m_autoPauseId, -1);
    int32_t x = 0;
    int32_t y = 0;
    m_area->viewport.GetViewPosition(x, y);
    EXPECT_EQ(x, pMember->m_pos.x - 640);
    EXPECT_NE(y, 0);
}

TEST_F(WorldUpdateTest, CutSceneExitIsSentWhenTheCountdownRunsOut)
{
    for (const int32_t mode : {CVtxGame::kGameModeNormal, CVtxGame::kGameModeCutScene}) {
        SCOPED_TRACE(mode);
        m_game->m_gameMode = mode;
        m_world->m_cutSceneLeaveTicks = 2;
        Tick(1);
        EXPECT_EQ(m_world->m_cutSceneLeaveTicks, 1);
        EXPECT_TRUE(worldupdatetest::QueuedOf<CMessageCutSceneMode>(m_app->m_cMessageQueue).empty());
        Tick(1);
        EXPECT_EQ(m_world->m_cutSceneLeaveTicks, 0);
        const auto sent = worldupdatetest::QueuedOf<CMessageCutSceneMode>(m_app->m_cMessageQueue);
        if (mode == CVtxGame::kGameModeCutScene) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0]->GetMsgSubType(), 'P');
            EXPECT_EQ(sent[0]->m_enter, 0);
            EXPECT_EQ(sent[0]->m_targetId, m_member);
        }
        m_app->m_cMessageQueue.RemoveAll();
        Tick(1);
        EXPECT_EQ(m_world->m_cutSceneLeaveTicks, 0);
        EXPECT_TRUE(m_app->m_cMessageQueue.m_list.IsEmpty());
    }
}

TEST_F(WorldUpdateTest, FirstFrameAfterActivationSetsTheFogImage)
{
    auto* pMode = dynamic_cast<CMainDisplayMode*>(m_world->m_videoMode);
    if (pMode == nullptr)
        GTEST_SKIP() << "no main display mode";
    m_area->loaded = 0;
    m_world->m_firstRenderAfterActivate = 1;
    m_world->Render();
    EXPECT_EQ(pMode->m_fogImageName, CString("FOGOWAR"));
    EXPECT_EQ(m_world->m_firstRenderAfterActivate, 0);
}

// The open action menu is invalidated on every frame; an area that is not
// ready stops the frame before anything under the lock.
TEST_F(WorldUpdateTest, ActionMenuIsRedrawnOnEveryFrameUnlessTheAreaIsNotReady)
{
    CUILayoutPanel* pMenu = Panel(CZvVtxScreenWorld::PanelActionMenu);
    ASSERT_NE(pMenu, nullptr);
    // The screen has no surfaces to draw into here: only the menu's redraw
    // marks are looked at, so the bottom bar stays out of the frame.
    m_world->EnableMainPanels(FALSE);
    pMenu->SetEnabled(TRUE);
    m_world->m_popupPanelId = CZvVtxScreenWorld::PanelActionMenu;

    m_area->loaded = 0;
    pMenu->m_nRedrawCountdown = 0;
    m_world->Render();
    EXPECT_EQ(pMenu->m_nRedrawCountdown.load(), 0);

    m_area->loaded = 1;
    for (int frame = 0; frame < 3; ++frame) {
        m_world->Render();
        EXPECT_GT(pMenu->m_nRedrawCountdown.load(), 0) << frame;
    }
    // Closed, its panel disabled, it is marked for drawing no more.
    m_world->m_popupPanelId = CZvVtxScreenWorld::PanelNone;
    pMenu->SetEnabled(FALSE);
    pMenu->m_nRedrawCountdown = 0;
    m_world->Render();
    m_world->Render();
    EXPECT_EQ(pMenu->m_nRedrawCountdown.load(), 0);
}

// A pointer over a portrait makes that member the visible area's hovered
// object; the hover is taken afresh every tick, so it ends when the pointer
// leaves the portraits, and a member standing elsewhere is not hovered.
TEST_F(WorldUpdateTest, APortraitUnderThePointerIsTheAreasHoveredObject)
{
    CGameArea* pElsewhere = AddArea(5, "AR0500");
    pElsewhere->partyCount = 1;
    const int32_t nAway = AddPartyMember(POINT{700, 400});
    ASSERT_NE(nAway, -1);
    Creature(nAway)->RemoveFromArea();
    CUILayoutPanel* pPortraits = Panel(1);
    ASSERT_NE(pPortraits, nullptr);
    ASSERT_TRUE(pPortraits->m_bHasMouseTracking);
    const POINT corner = pPortraits->GetPosition();
    auto pointAt = [&](int32_t x, int32_t y) {
        m_app->m_mouseX = x;
        m_app->m_mouseY = y;
    };

    // Portrait 0 (controls start at x 10, y 2 of the panel, 110 apart).
    pointAt(corner.x + 40, corner.y + 20);
    m_area->hoverTargetId = 77;
    m_area->hoverTicks = 50;
    Tick(1);
    EXPECT_EQ(m_area->hoverFound, 1);
    EXPECT_EQ(m_area->hoverObjectId, m_member);
    EXPECT_EQ(m_area->hoverTargetId, Creature(m_member)->GetTargetId());
    // Reset, then counted once by the area's own tick.
    EXPECT_EQ(m_area->hoverTicks, 1u);

    // Portrait 1 belongs to a member in no area, without the flag that
    // keeps it living there: nothing is hovered.
    pointAt(corner.x + 150, corner.y + 20);
    Tick(1);
    EXPECT_EQ(m_area->hoverFound, 0);
    EXPECT_EQ(m_area->hoverObjectId, -1);

    // With that flag it is.
    CGameSprite* pAway = Creature(nAway);
    const uint32_t flags =
        platform::ReadLE32(pAway->m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET));
    platform::WriteLE32(pAway->m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET),
                        flags | 0x800);
    Tick(1);
    EXPECT_EQ(m_area->hoverFound, 1);
    EXPECT_EQ(m_area->hoverObjectId, nAway);

    // Off the portraits the hover ends on the next tick.
    pointAt(corner.x + 40, corner.y - 100);
    Tick(1);
    EXPECT_EQ(m_area->hoverFound, 0);
    EXPECT_EQ(m_area->hoverObjectId, -1);
}

// When the party has left the protagonist's recorded area and nobody is on
// the way any more, the game records the area the protagonist stands in;
// the recorded area is never released while it is recorded.
TEST_F(WorldUpdateTest, LeftRecordedAreaIsReplacedByTheProtagonistsArea)
{
    struct Case {
        uint8_t departed;
        bool moved;
    };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        CGameArea* pLeft = AddArea(5, "AR0500");
        pLeft->partyCount = 0;
        pLeft->departureFlag = c.departed;
        m_game->m_masterArea = pLeft;

        Tick(1);

        if (c.moved) {
            EXPECT_EQ(m_game->m_masterArea, m_area);
            // No longer recorded, and empty: released in the same tick.
            EXPECT_EQ(m_game->m_areaSlots[5], nullptr);
        } else {
            EXPECT_EQ(m_game->m_masterArea, pLeft);
            EXPECT_EQ(m_game->m_areaSlots[5], pLeft);
            m_game->m_masterArea = m_area;
            delete pLeft;
            m_game->m_areaSlots[5] = nullptr;
        }
    }
}

// A dialogue holding the view keeps it from following its creature.
TEST_F(WorldUpdateTest, TheViewFollowsItsCreatureUnlessADialogueHoldsIt)
{
    m_world->m_followId = m_member;
    for (const int32_t hold : {1, 0}) {
        m_world->ScrollViewTo(1000, 600, 0);
        m_world->m_dialog.m_viewHoldCount = hold;
        Tick(1);
        int32_t x = -1;
        int32_t y = -1;
        m_area->viewport.GetViewPosition(x, y);
        if (hold > 0)
            EXPECT_EQ(x, 1000);
        else
            EXPECT_LT(x, 1000);
    }
    m_world->m_followId = -1;
}

// The light movies and the protagonist's death must be watched through: the
// world screen marks them, a click or a key then does not end them, and the
// mark goes when the last movie has ended, or at once when the movie cannot
// be shown.
TEST_F(WorldUpdateTest, TheDeathMovieCannotBeSkippedAndOthersCan)
{
    CKelvorProjector& projector = Projector();
    struct Case {
        const char* movie;
        BYTE marked;
    };
    for (const Case c : {Case{"DEATHAND", 1}, Case{"RUNE", 0}}) {
        projector.m_returnToWorld = 0;
        // The movie file is missing: it never shows and the mark goes again.
        EXPECT_TRUE(m_world->PlayMovie(CResourceName(c.movie), FALSE, 1, 1)) << c.movie;
        EXPECT_EQ(projector.m_returnToWorld, 0) << c.movie;

        // While a movie shows the new one is queued behind it, marked the
        // same way.
        m_app->m_pCurrentScreen.store(&projector);
        m_world->PlayMovie(CResourceName(c.movie), FALSE, 1, 1);
        EXPECT_EQ(projector.m_returnToWorld, c.marked) << c.movie;
        projector.m_endRequested = FALSE;
        projector.OnLButtonDown(10, 10);
        projector.m_keyBuffer[0] = VK_ESCAPE;
        projector.m_keyRepeat[0] = 1;
        projector.OnKeysPressed(1);
        EXPECT_EQ(projector.m_endRequested.load(), c.marked == 0) << c.movie;

        // The queued movie is taken away unplayed; the end of the last
        // movie clears the mark.
        while (!projector.m_queue.IsEmpty())
            delete projector.m_queue.RemoveHead();
        projector.m_finished = TRUE;
        projector.UpdateAsync();
        EXPECT_EQ(projector.m_returnToWorld, 0) << c.movie;
        m_app->m_pCurrentScreen.store(m_world);
    }
}
