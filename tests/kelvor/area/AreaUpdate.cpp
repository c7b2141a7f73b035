// The area's per-tick update: settling after a load, the party's arrival,
// the area script on even ticks, the pointer over the visible area, the
// music between day and night and battle, the protagonist's death, and the
// small operations around the update.
#include "creature/CFloatMessage.h"
#include "object/CGameAIBase.h"
#include "ui/VtxCursor.h"

#include "AreaGameTest.h"
#include "fixtures/IniWriter.h"

namespace {

// An object that counts its updates and pointer choices; it is over the
// pointer when asked to be.
class UpdateProbe : public CGameObject {
public:
    explicit UpdateProbe(uint8_t type) { m_objectType = type; }
    void Update() override { ++updates; }
    // Being due on every call makes the count show exactly which lists an update went through.
    BOOL IsUpdateDue(BOOL, uint32_t) override { return TRUE; }
    BOOL IsOver(const POINT&) override { return over; }
    void SetCursor(int32_t) override { ++cursorChoices; }
    int updates = 0;
    int cursorChoices = 0;
    BOOL over = FALSE;
};

// The area's script object, counting its AI updates.
class ScriptProbe : public CGameAIBase {
public:
    void AIUpdate() override { ++aiUpdates; }
    int aiUpdates = 0;
};

// The fixture gives the area a view, a world size and a visibility map, and registers probes that
// count what Update does to them. Tests that need an area other than the visible one add a second
// area and update that instead.
class AreaUpdate : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        m_app->m_pVtxCursor = new CVtxCursor;
        m_area->viewport.viewRect = {0, 0, 1280, 727};
        m_area->viewport.worldWidth = 2560;
        m_area->viewport.worldHeight = 2048;
        m_area->visibility.width = 80;
        m_area->visibility.height = 64;
        // The parentheses zero the cells, so the whole map starts unexplored. 80 by 64 cells over
        // a world of 2560 by 2048 make each cell 32 pixels square.
        m_area->visibility.cells = new uint8_t[80 * 64]();
        // Battle music counts down only while the clock runs, so a test that wants it held must
        // stop the clock itself.
        Game().m_clock.m_running = 1;
    }
    template <class T>
    T* Register(T* pObject)
    {
        int32_t id = -1;
        // Add writes the new id through the pointer. The object must carry that id too, because
        // the helpers below pass on GetId.
        EXPECT_EQ(Game().m_objectRegistry.Add(&id, pObject, INFINITE), 0);
        pObject->m_id = id;
        return pObject;
    }
    UpdateProbe* AddProbe(CPtrList& list, uint8_t type = CGameObject::TYPE_DOOR)
    {
        UpdateProbe* pProbe = Register(new UpdateProbe(type));
        pProbe->m_pArea = m_area;
        // The area's lists hold object ids, not object addresses. The id is widened to pointer
        // size before the cast.
        list.AddTail(reinterpret_cast<void*>(static_cast<intptr_t>(pProbe->GetId())));
        return pProbe;
    }
    ScriptProbe* AddScript()
    {
        ScriptProbe* pScript = Register(new ScriptProbe);
        // The area reaches its script through this id. The script is not put in any of the object
        // lists.
        m_area->areaScriptObjectId = pScript->GetId();
        return pScript;
    }
    void Updates(int n)
    {
        for (int i = 0; i < n; ++i)
            m_area->Update();
    }
    CVtxCursor& Cursor() { return *m_app->m_pVtxCursor; }
    // One creature in the selection group.
    void SelectOne()
    {
        Game().selectionGroup.AddMember(Creature(MakeCreature()));
    }
};

TEST_F(AreaUpdate, AnAreaSettlesAfterEightUpdatesButTheVisibleOneWaitsForItsFirstFrame)
{
    CGameArea* pOther = AddArea(1, "AR0200");
    pOther->loaded = 1;
    pOther->settleTicks = 8;
    m_area->settleTicks = 8;
    for (int i = 1; i <= 8; ++i) {
        pOther->Update();
        m_area->Update();
        EXPECT_EQ(pOther->settleTicks, 8 - i);
        // The visible area counts 7, 6, 5, 4, 3, 2, 1 and then stays at 1, while the other area
        // goes on to 0 on the eighth update.
        EXPECT_EQ(m_area->settleTicks, i < 7 ? 8 - i : 1);
    }
    // The visible area stops after the first-visit checks until drawn.
    m_area->pressCountdown = 5;
    Updates(3);
    EXPECT_EQ(m_area->pressCountdown, 5);
    EXPECT_EQ(m_area->settleTicks, 1);
    m_area->settleTicks = 0;
    m_area->Update();
    EXPECT_EQ(m_area->pressCountdown, 4);
}

TEST_F(AreaUpdate, WhileThePartyArrivesOnlyItsCreaturesInTheSortedListUpdate)
{
    UpdateProbe* pFront = AddProbe(m_area->objectsFront);
    UpdateProbe* pBack = AddProbe(m_area->objectsBack);
    UpdateProbe* pOther = AddProbe(m_area->objectsSorted);
    // Two things set this probe apart from pOther in the same list: its creature type and its id
    // in the party.
    UpdateProbe* pParty = AddProbe(m_area->objectsSorted, CGameObject::TYPE_CREATURE);
    Game().m_partyIds[0] = pParty->GetId();
    Game().m_partyCount = 1;
    const int32_t protagonist = MakeProtagonist(/*dead=*/false);    // in no area: the party has not arrived
    ScriptProbe* pScript = AddScript();
    m_area->AddFloatingText(new CFloatMessage(CString("gone"), 0, 0, -1, 0, 0, 1), FALSE);
    // With no time left the text would go in a full update, so its staying shows that the texts
    // were passed over.
    m_area->floatingTexts.GetHead()->SetDuration(0);
    m_area->waitingForParty = 1;
    // An even tick, so that the waiting and not the tick is what keeps the script from running.
    m_app->m_tickCount = 2;
    m_area->songType = 0;
    m_area->musicDelay = 5;

    m_area->Update();
    EXPECT_EQ(pParty->updates, 1);
    EXPECT_EQ(pFront->updates + pBack->updates + pOther->updates, 0);
    EXPECT_EQ(pScript->aiUpdates, 0);
    EXPECT_EQ(m_area->floatingTexts.GetCount(), 1);
    EXPECT_EQ(m_area->musicDelay, 5u);

    // The protagonist's death is still seen.
    Creature(protagonist)->GetDerivedStats().m_stateFlags |= CComputedStats::STATE_DEAD;
    Game().m_clock.m_gameTime = 100000;      // night
    m_area->Update();
    // The death replaces the delay of 5 with 10 and picks song 1, the night song, although the
    // area is still waiting.
    EXPECT_EQ(m_area->musicDelay, 10u);
    EXPECT_EQ(m_area->songType, 1);
    // The flag is cleared so that the next update does not meet a dead protagonist again.
    Creature(protagonist)->GetDerivedStats().m_stateFlags = 0;

    // Once every character-slot creature stands here the wait ends.
    Creature(protagonist)->m_pArea = m_area;
    // The wait ends and the full update follows within the same call, so the front and back probes
    // stand at 1 after it.
    m_area->Update();
    EXPECT_EQ(m_area->waitingForParty, 0);
    EXPECT_EQ(pFront->updates, 1);
    EXPECT_EQ(pBack->updates, 1);
    EXPECT_EQ(pOther->updates, 1);
    EXPECT_EQ(pScript->aiUpdates, 1);
    EXPECT_EQ(m_area->floatingTexts.GetCount(), 0);
    // The protagonist was given the area by hand and never entered its lists, so the link is taken
    // back by hand too.
    Creature(protagonist)->m_pArea = nullptr;
}

TEST_F(AreaUpdate, TheAreaScriptRunsOnEvenEngineTicksOnly)
{
    ScriptProbe* pScript = AddScript();
    for (DWORD tick : {3u, 4u, 5u, 6u}) {
        m_app->m_tickCount = tick;
        m_area->Update();
    }
    EXPECT_EQ(pScript->aiUpdates, 2);
}

TEST_F(AreaUpdate, AtTheWorldsEdgeTheScrollPointerIsBlocked)
{
    // With an empty selection group the pointer would not show as blocked, as the test of the
    // unexplored cell checks.
    SelectOne();
    m_area->viewport.viewX = 0;
    m_area->viewport.viewY = 300;
    m_area->pointerPos = {0, 400};
    m_area->edgeScrollState = 7;
    m_area->Update();
    EXPECT_EQ(Cursor().m_nCurrentPointer, 6);
    EXPECT_EQ(Cursor().m_nScrollDirection, 6);
    EXPECT_EQ(m_area->edgeScrollState, 9);

    // A state that does not go that way keeps its pointer; an unmoved view
    // is not looked at again.
    m_area->viewport.viewX = 10;
    // This update takes note of the view at 10, so that going back to 0 counts as a move and the
    // edge is looked at again.
    m_area->Update();
    m_area->viewport.viewX = 0;
    m_area->edgeScrollState = 3;
    // Cleared so that the 6 left by the first part cannot be taken for a new block.
    Cursor().m_nScrollDirection = 0;
    m_area->Update();
    EXPECT_EQ(m_area->edgeScrollState, 3);
    EXPECT_EQ(Cursor().m_nScrollDirection, 0);

    // While the area settles the scroll stops instead.
    m_area->viewport.viewX = 20;
    m_area->settleTicks = 3;
    m_area->edgeScrollState = 7;
    m_area->Update();
    EXPECT_EQ(m_area->edgeScrollState, 0);
}

TEST_F(AreaUpdate, OverAnUnexploredCellTheBlockedPointerShowsAndTheHoveredObjectIsIgnored)
{
    UpdateProbe* pDoor = AddProbe(m_area->objectsSorted);
    pDoor->over = TRUE;
    Game().selectionGroup.m_changed = 0;
    m_area->lastViewPos = {0, 0};
    m_area->pointerPos = {100, 100};
    m_area->Update();
    // The hover is recorded even over an unexplored cell. What is held back is the object's choice
    // of pointer.
    EXPECT_EQ(m_area->hoverObjectId, pDoor->GetId());
    EXPECT_EQ(m_area->hoverFound, 1);
    m_area->hoverFound = 0;
    m_area->Update();
    EXPECT_EQ(pDoor->cursorChoices, 0);
    EXPECT_EQ(Cursor().m_nCurrentPointer, 0);   // an empty selection group
    SelectOne();
    m_area->hoverFound = 0;
    m_area->Update();
    EXPECT_EQ(pDoor->cursorChoices, 0);
    EXPECT_EQ(Cursor().m_nCurrentPointer, 6);   // blocked
    // This member is static and so shared by all areas. Hovering over the unexplored cell must
    // leave it unset.
    EXPECT_EQ(CGameArea::objectTooltipDue, 0);

    // Explored, the object chooses its pointer.
    *m_area->visibility.CellAt(3, 3) |= CVisibility::ExploredBit;
    m_area->hoverFound = 0;
    m_area->Update();
    EXPECT_EQ(pDoor->cursorChoices, 1);
}

TEST_F(AreaUpdate, ADaySongPlayingIntoTheNightSwitchesAfterAPause)
{
    CGameArea* pOther = AddArea(1, "AR0200");
    pOther->loaded = 1;
    struct Case {
        uint32_t t;
        int16_t before;
        int16_t after;
        uint32_t delay;
    };
    // Song 0 is the day's and song 1 the night's. At 100000 the day song gives way and at 40000
    // the night song does, each with a pause of 600. At 28000 either song may go on, and at 96000
    // the day song still holds.
    const Case cases[] = {{100000, 0, 1, 600}, {40000, 1, 0, 600}, {28000, 1, 1, 0}, {28000, 0, 0, 0},
                          {96000, 0, 0, 0}};
    for (const Case& c : cases) {
        Game().m_clock.m_gameTime = c.t;
        pOther->songType = c.before;
        pOther->musicStarted = 1;
        pOther->musicDelay = 0;
        pOther->Update();
        EXPECT_EQ(pOther->songType, c.after) << c.t;
        EXPECT_EQ(pOther->musicDelay, c.delay) << c.t;
        // A switch also clears musicStarted, so the new song counts as not yet started during its
        // pause.
        EXPECT_EQ(pOther->musicStarted, c.delay == 0 ? 1 : 0) << c.t;
    }
    // The new song starts after the pause.
    Game().m_clock.m_gameTime = 100000;
    pOther->songType = 0;
    pOther->Update();
    // The update above sets the delay to 600. After 599 more one tick is left, and the next update
    // starts the song.
    for (int i = 0; i < 599; ++i)
        pOther->Update();
    EXPECT_EQ(pOther->musicStarted, 0);
    pOther->Update();
    EXPECT_EQ(pOther->musicStarted, 1);
    EXPECT_EQ(pOther->songType, 1);
}

TEST_F(AreaUpdate, BattleMusicEndsInTheSongOfTheTimeOfDay)
{
    CGameArea* pOther = AddArea(1, "AR0200");
    pOther->loaded = 1;
    pOther->musicStarted = 1;
    pOther->musicDelay = 0;
    pOther->PlaySong(3, 0);
    EXPECT_EQ(pOther->battleMusicTicks, 250);
    Game().m_clock.m_gameTime = 96000;      // dusk counts as day here
    // PlaySong sets 250 ticks, so 249 updates leave one and song 3 is still on. The 250th ends it.
    for (int i = 0; i < 249; ++i)
        pOther->Update();
    EXPECT_EQ(pOther->songType, 3);
    pOther->Update();
    EXPECT_EQ(pOther->songType, 0);
    EXPECT_EQ(pOther->battleMusicTicks, 0);

    // With the clock stopped battle music holds.
    pOther->PlaySong(3, 0);
    Game().m_clock.m_running = 0;
    // 300 updates are more than the 250 that would end the battle music on a running clock.
    for (int i = 0; i < 300; ++i)
        pOther->Update();
    EXPECT_EQ(pOther->battleMusicTicks, 250);
}

TEST_F(AreaUpdate, LocalsSetOnlyExistingGlobals)
{
    InstallFiles("INI", {{"AR0100", fixtures::IniWriter()
                                         .Section("locals")
                                         .Set("KNOWN", "42")
                                         .Set("UNKNOWN", "7")
                                         .Set("Negative", "-3")
                                         .Text()}});
    ASSERT_TRUE(m_area->iniFile.LoadFromResource("AR0100"));
    CGameVariable known;
    std::snprintf(known.m_name, sizeof known.m_name, "KNOWN");
    // The same variable is renamed and added again below, which works only because the table keeps
    // its own copy of each.
    Game().m_globalVariables.AddVariable(known);
    std::snprintf(known.m_name, sizeof known.m_name, "NEGATIVE");
    Game().m_globalVariables.AddVariable(known);
    m_area->ApplyLocals();
    EXPECT_EQ(Game().m_globalVariables.FindVariable("KNOWN")->m_intValue, 42);
    // The file spells the key "Negative" and the global is NEGATIVE, so the lookup must not depend
    // on letter case.
    EXPECT_EQ(Game().m_globalVariables.FindVariable("NEGATIVE")->m_intValue, -3);
    EXPECT_EQ(Game().m_globalVariables.FindVariable("UNKNOWN"), nullptr);
}

TEST_F(AreaUpdate, CancelDragForgetsTheDragAndTheHover)
{
    m_area->hoverObjectId = 5;
    m_area->hoverTicks = 9;
    m_area->formationDrag = 1;
    m_area->dragRect = {1, 2, 3, 4};
    Game().areaPointer = 8;
    m_area->CancelDrag();
    EXPECT_EQ(m_area->hoverObjectId, -1);
    EXPECT_EQ(m_area->hoverTicks, 0u);
    EXPECT_EQ(m_area->formationDrag, 0);
    // A left edge of -1 marks that there is no drag rectangle.
    EXPECT_EQ(m_area->dragRect.left, -1);
    // The pointer is kept in the game object, so cancelling a drag in one area changes state
    // outside that area.
    EXPECT_EQ(Game().areaPointer, 4);
}

} // namespace
