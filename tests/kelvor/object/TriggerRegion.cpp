// Trigger regions: loading and saving, the entry scan of proximity regions,
// clicks on info and travel regions, pointers, effects, drawing and the
// portal.
#include "AreaObjectTest.h"

#include "effect/CGameEffect.h"
#include "creature/CFloatMessage.h"
#include "fixtures/TalkTableWriter.h"
#include "object/CGameTrigger.h"
#include "projectile/CParticle.h"
#include "projectile/NewSpellEffects.h"

#include <cstring>

namespace {

using Writer = fixtures::AreaFileWriter;

// Each test writes an area file in memory, loads it and drives the resulting region by hand: a
// scan stands for one turn, OnClicked for the mouse. Actions meant for creatures are read either
// from the message queue (Handed) or from the creature's own queue (QueueOf), and which of the two
// holds an action is part of what the tests check.
class TriggerRegionTest : public AreaObjectTest {
protected:
    // A proximity region over the box (inclusive) without an outline.
    static Writer::Region Proximity(Writer::Box box = {32, 24, 127, 95})
    {
        Writer::Region region;
        region.name = "Trap01";
        region.type = CGameTrigger::TYPE_PROXIMITY;
        region.box = box;
        return region;
    }
    // Covers the same box as Proximity. The pointer is written as 30 and expected as 42 once
    // loaded, a value the load test and the pointer table both rely on.
    static Writer::Region Travel(const char* area, const char* entrance)
    {
        Writer::Region region = Proximity();
        region.name = "Exit01";
        region.type = CGameTrigger::TYPE_TRAVEL;
        region.pointer = 30;
        region.destinationArea = area;
        region.destinationEntrance = entrance;
        return region;
    }
    // Sends the record through the file format instead of setting members, so whatever loading
    // changes shows in the tests too. Each call moves m_pArea on to the new area.
    CGameTrigger& LoadRegion(const Writer::Region& region)
    {
        Writer writer;
        writer.regions.push_back(region);
        m_pArea = &Load(writer.Bytes());
        auto regions = Objects<CGameTrigger>(*m_pArea, CGameObject::TYPE_TRIGGER_REGION);
        EXPECT_EQ(regions.size(), 1u);
        return *regions.front();
    }
    // One entry scan: the region's turn with the clock running.
    static BOOL Scan(CGameTrigger& region)
    {
        // The region's own id serves as the clock value, so the call falls on its turn whichever
        // id the registry gave it.
        return region.IsUpdateDue(TRUE, static_cast<uint32_t>(region.GetId()));
    }
    // The triggers the scan raised since the last call.
    static std::vector<int16_t> Raised(CGameTrigger& region)
    {
        // Copied before the clearing, which would empty the list. A test can therefore compare
        // what a single scan raised.
        std::vector<int16_t> ids = Triggers(region);
        region.ClearTriggers();
        return ids;
    }
    // The actions handed to a creature through the queue, in order.
    std::vector<int16_t> Handed(int32_t id)
    {
        std::vector<int16_t> actions;
        // Walks the queue without taking anything out, so it can be asked about several creatures
        // after one click. The subtype is tested before the static_cast, which does not check the
        // type itself.
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;) {
            CMessage* pMessage = m_app->m_cMessageQueue.m_list.GetNext(pos);
            if (pMessage->GetMsgSubType() == 'A' && pMessage->m_targetId == id)
                actions.push_back(static_cast<CMessageInsertAction*>(pMessage)->m_action.m_id);
        }
        return actions;
    }
    static std::vector<int16_t> QueueOf(CGameAIBase& object)
    {
        // An action found here reached the object without waiting in the message queue, which is
        // how the travel of a lone protagonist differs from that of the whole party.
        std::vector<int16_t> actions;
        for (POSITION pos = object.m_actionQueue.GetHeadPosition(); pos != nullptr;)
            actions.push_back(object.m_actionQueue.GetNext(pos)->m_id);
        return actions;
    }
    using Ids = std::vector<int16_t>;
};

TEST_F(TriggerRegionTest, TheRecordLoadsAndSavesWithItsPointerSoundAndDialogue)
{
    Writer::Region record = Travel("AR0200", "FromAR0100");
    record.sound = "EFF_P01";
    record.alternativePoint = {70, 80};
    record.speakerName = 55;
    record.dialog = "DEXIT";
    record.flags = CGameTrigger::FLAG_ALTERNATIVE_POINT;
    // The first three points lie on one line at y 24, so {80, 24} adds no corner. Loading drops
    // it, which leaves 4 of the 5 points.
    record.outline = {{32, 24}, {80, 24}, {127, 24}, {127, 95}, {32, 95}};
    CGameTrigger& region = LoadRegion(record);
    EXPECT_EQ(region.m_pointer, 42);
    EXPECT_EQ(region.m_outline.size(), 4u);
    // The position is the middle of the box, rounded down: (32 + 127) / 2 = 79 and (24 + 95) / 2 =
    // 59.
    EXPECT_EQ(region.GetPos().x, 79);
    EXPECT_EQ(region.GetPos().y, 59);
    EXPECT_EQ(region.m_listType, CGameObject::LIST_BACK);
    POINT travel;
    // With FLAG_ALTERNATIVE_POINT set, the travel point is the record's own {70, 80} and not the
    // middle of the box at x 79.
    EXPECT_EQ(region.GetTravelPoint(travel).x, 70);
    // sqrt(47^2 + 47^2) + 50
    EXPECT_EQ(region.m_radius, 116);

    const std::string saved = Save(*m_pArea);
    // The area holds a single region, so its record starts right at this offset, and the numbers
    // added below are positions inside that record.
    const size_t at = U32(saved, areafile::RegionsOffset);
    // The converted pointer goes to the file, not the 30 that was read.
    EXPECT_EQ(U32(saved, at + 52), 42u);
    EXPECT_EQ(saved.substr(at + 172, 7), "EFF_P01");
    EXPECT_EQ(U16(saved, at + 180), 70);
    EXPECT_EQ(U32(saved, at + 184), 55u);
    EXPECT_EQ(saved.substr(at + 188, 5), "DEXIT");
    // The outline count is written after the needless point was dropped, so it must agree with the
    // 4 points in memory.
    EXPECT_EQ(U16(saved, at + 42), 4);
    EXPECT_EQ(U16(saved, at + 38), 127);
}

TEST_F(TriggerRegionTest, APartyMemberRaisesTheEntryTriggerOncePerEntry)
{
    CGameTrigger& region = LoadRegion(Proximity());
    EXPECT_EQ(region.m_listType, CGameObject::LIST_SORTED);
    CGameSprite& member = Creature({20, 50}, true);
    CGameSprite& stranger = Creature({22, 52}, false);
    region.ClearTriggers();
    EXPECT_TRUE(Scan(region));
    EXPECT_EQ(Raised(region), Ids{});

    member.m_pos = {60, 50};
    // Both walk in, yet one 159 comes back: without FLAG_EVERY_CREATURE, a creature outside the
    // party does not count.
    stranger.m_pos = {62, 52};
    Scan(region);
    EXPECT_EQ(Raised(region), Ids{159});
    // m_insideTrigger is the creature's memory of the region it stands in. While it holds this id
    // a scan raises nothing for the creature, as the move to {64, 50} shows. Leaving sets it back
    // to -1, and the next entry counts again.
    EXPECT_EQ(member.m_insideTrigger, region.GetId());
    member.m_pos = {64, 50};
    Scan(region);
    EXPECT_EQ(Raised(region), Ids{});
    member.m_pos = {20, 50};
    Scan(region);
    EXPECT_EQ(member.m_insideTrigger, -1);
    member.m_pos = {60, 50};
    Scan(region);
    EXPECT_EQ(Raised(region), Ids{159});

    // Every creature counts with flag 0x40.
    region.m_triggerFlags = CGameTrigger::FLAG_EVERY_CREATURE;
    // The stranger has been standing inside unrecorded, so the flag makes this scan its entry. The
    // member is already recorded, which is why one 159 comes and not two.
    Scan(region);
    EXPECT_EQ(Raised(region), Ids{159});
    EXPECT_EQ(stranger.m_insideTrigger, region.GetId());

    // After a reset the members inside enter again.
    region.ResetOccupants();
    EXPECT_EQ(member.m_lastTriggerPoint.x, -1);
    Scan(region);
    EXPECT_EQ(Raised(region), (Ids{159, 159}));
}

// Entering an armed trap raises 76 in place of 159. Without FLAG_RESET_TRAP the first entry
// disarms it, so the second is an ordinary entry with 159; with the flag m_trapped stays 1 and 76
// comes again.
TEST_F(TriggerRegionTest, ATrapFiresOnEntryAndStaysArmedOnlyWithResetTrap)
{
    struct Case {
        uint32_t flags;
        Ids second;
        uint16_t trappedAfter;
    } cases[] = {
        {0, Ids{159}, 0},
        {CGameTrigger::FLAG_RESET_TRAP, Ids{76}, 1},
        // Its own, empty, entry sound: the trap fires silently.
        {CGameTrigger::FLAG_OWN_TRAP_SOUND, Ids{159}, 0},
    };
    for (const Case& c : cases) {
        Writer::Region record = Proximity();
        record.trapped = 1;
        record.flags = c.flags;
        CGameTrigger& region = LoadRegion(record);
        // Each pass creates a party member of its own. Setting the count back to 0 keeps those of
        // earlier passes out of the party.
        m_game->m_partyCount = 0;
        CGameSprite& member = Creature({20, 50}, true);
        region.ClearTriggers();
        member.m_pos = {60, 50};
        Scan(region);
        EXPECT_EQ(Raised(region), Ids{76}) << c.flags;
        EXPECT_EQ(region.m_trapped, c.trappedAfter) << c.flags;
        member.m_pos = {20, 50};
        // This scan notes that the member has left. Without it the return to {60, 50} would look
        // like staying inside and raise nothing.
        Scan(region);
        member.m_pos = {60, 50};
        Scan(region);
        EXPECT_EQ(Raised(region), c.second) << c.flags;
    }
}

TEST_F(TriggerRegionTest, ATutorialRegionSleepsWhileTheTutorialIsOff)
{
    Writer::Region record = Proximity();
    record.flags = CGameTrigger::FLAG_TUTORIAL_ONLY;
    CGameTrigger& region = LoadRegion(record);
    CGameSprite& member = Creature({60, 50}, true);
    region.ClearTriggers();
    m_game->m_options.m_tutorialState = 0;
    EXPECT_FALSE(Scan(region));
    EXPECT_EQ(Raised(region), Ids{});
    // The sleeping region does not record the member, although it stands inside. Once the tutorial
    // is on, the same position therefore counts as an entry and gives 159.
    EXPECT_EQ(member.m_insideTrigger, -1);
    m_game->m_options.m_tutorialState = 1;
    EXPECT_TRUE(Scan(region));
    EXPECT_EQ(Raised(region), Ids{159});
    // A deactivated region does nothing at all.
    region.m_triggerFlags |= CGameTrigger::FLAG_DEACTIVATED;
    // The scan before recorded the member. Forgetting that makes it a new arrival again, so the
    // silence that follows comes from the flag and not from the member being known.
    member.m_insideTrigger = -1;
    EXPECT_FALSE(Scan(region));
    EXPECT_EQ(Raised(region), Ids{});
}

TEST_F(TriggerRegionTest, AnInfoClickRaisesTrigger121AndShowsItsTextUnlessFlagged)
{
    Writer::Region record = Proximity();
    record.type = CGameTrigger::TYPE_INFORMATION;
    record.infoText = 5;
    record.flags = CGameTrigger::FLAG_NO_TEXT;
    fixtures::TalkTableWriter tlk;
    // Entries are numbered from 0 in the order they are added, so the sixth text gets number 5,
    // the one in record.infoText.
    for (const char* text : {"", "a", "b", "c", "d", "A weathered sign"})
        tlk.AddEntry(text);
    ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
    ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    CGameTrigger& region = LoadRegion(record);
    m_game->m_areaSlots[0] = m_pArea;
    m_game->m_visibleAreaIndex = 0;
    CGameSprite& leader = Creature({20, 50}, true, true);
    region.ClearTriggers();
    m_app->m_cMessageQueue.RemoveAll();
    region.OnClicked({60, 50});
    // The click puts 112 on the region at once, with the leader as its source, while 121 travels
    // as a message. The region's own list therefore shows just 112 here.
    EXPECT_EQ(Triggers(region), Ids{112});
    EXPECT_EQ(region.m_pendingTriggers.GetHead()->m_selector.m_instanceId, leader.GetId());
    // This must stop the test on failure, because the next line reads the queued message as a
    // CMessageAddTrigger.
    ASSERT_EQ(Queued(), "1");
    EXPECT_EQ(QueuedMessage<CMessageAddTrigger>('1')->m_trigger.m_id, 121);
    EXPECT_EQ(m_pArea->floatingTexts.GetCount(), 0);

    m_app->m_cMessageQueue.RemoveAll();
    region.m_triggerFlags = 0;
    region.OnClicked({60, 50});
    EXPECT_EQ(Queued(), "1");
    ASSERT_EQ(m_pArea->floatingTexts.GetCount(), 1);
    EXPECT_EQ(m_pArea->floatingTexts.GetHead()->GetText(), "A weathered sign");
}

TEST_F(TriggerRegionTest, ATravelClickSendsTheProtagonistAloneToAR1800)
{
    CGameTrigger& region = LoadRegion(Travel("ar1800", "fr1700"));
    CGameSprite& protagonist = Creature({20, 50}, true, true);
    CGameSprite& companion = Creature({30, 50}, true, true);
    region.OnClicked({60, 50});
    // The protagonist's travel, 93, goes straight into its own queue and names the region in
    // m_int1. Both characters get the move, 23, by message, but the companion is given no travel.
    EXPECT_EQ(QueueOf(protagonist), Ids{93});
    EXPECT_EQ(protagonist.m_actionQueue.GetHead()->m_int1, region.GetId());
    EXPECT_EQ(QueueOf(companion), Ids{});
    EXPECT_EQ(Handed(protagonist.GetId()), Ids{23});
    EXPECT_EQ(Handed(companion.GetId()), Ids{23});
    EXPECT_EQ(protagonist.m_travelRegionId, region.GetId());
    EXPECT_EQ(companion.m_travelRegionId, region.GetId());
}

// Past the story's turn (counter above 49) and before the city was visited,
// a listed exit of the area ("to0101" of AR0100) takes the protagonist
// alone; any other exit, or the counter at 49, or a visit, takes everyone.
TEST_F(TriggerRegionTest, AListedExitTakesTheProtagonistAloneOnceTheStoryHasTurned)
{
    Writer writer;
    writer.regions = {Travel("AR0101", "FR0100"), Travel("AR0200", "FR0100")};
    // Upper case here, while the listed name is "to0101": the exit has to be recognised whatever
    // its case.
    writer.regions[0].name = "TO0101";
    writer.regions[1].name = "to0102";
    m_pArea = &Load(writer.Bytes());
    // The exit is listed for AR0100, so the loaded area must carry that name.
    m_pArea->resourceName = "AR0100";
    CGameTrigger* pListed = nullptr;
    CGameTrigger* pUnlisted = nullptr;
    // Told apart by name, so the test does not depend on the order of loading. The conditional
    // yields one of the two pointer variables itself, and the assignment fills it.
    for (CGameTrigger* pRegion : Objects<CGameTrigger>(*m_pArea, CGameObject::TYPE_TRIGGER_REGION))
        (CString(pRegion->GetScriptName()).CompareNoCase("to0101") == 0 ? pListed : pUnlisted) = pRegion;
    ASSERT_NE(pListed, nullptr);
    ASSERT_NE(pUnlisted, nullptr);
    CGameSprite& protagonist = Creature({20, 50}, true, true);
    CGameSprite& companion = Creature({30, 50}, true, true);

    // The first row meets all conditions for travelling alone. Each later row changes one thing
    // against it: the counter just below the limit, a visit, an unlisted exit, and a counter far
    // above the limit.
    const struct {
        int32_t counter, visited;
        bool listed, alone;
    } cases[] = {
        {50, 0, true, true},
        {49, 0, true, false},
        {50, 1, true, false},
        {50, 0, false, false},
        {1000, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.counter << " " << c.visited << " " << c.listed);
        SetGlobal(story::kStoryCounter, c.counter);
        SetGlobal(story::kMazeVisited, c.visited);
        // A lone travel leaves 93 in the protagonist's own queue. Both queues are emptied so that
        // each row sees the result of its own click.
        protagonist.ClearQueuedActions();
        m_app->m_cMessageQueue.RemoveAll();
        (c.listed ? pListed : pUnlisted)->OnClicked({60, 50});
        if (c.alone) {
            EXPECT_EQ(QueueOf(protagonist), Ids{93});
            EXPECT_EQ(Handed(protagonist.GetId()), Ids{23});
            EXPECT_EQ(Handed(companion.GetId()), Ids{23});
        } else {
            // When everyone goes, the protagonist's travel also comes by message, so its own queue
            // stays empty.
            EXPECT_EQ(QueueOf(protagonist), Ids{});
            EXPECT_EQ(Handed(protagonist.GetId()), (Ids{93, 23}));
            EXPECT_EQ(Handed(companion.GetId()), (Ids{93, 23}));
        }
    }
}

TEST_F(TriggerRegionTest, ATravelClickElsewhereSendsEveryCharacter)
{
    CGameTrigger& region = LoadRegion(Travel("AR0200", "FR0100"));
    CGameSprite& protagonist = Creature({20, 50}, true, true);
    CGameSprite& companion = Creature({30, 50}, true, true);
    // An inserted action goes to the front, so 93 handed out first and 23 second run the other way
    // round: the character moves to the exit and then travels.
    region.OnClicked({60, 50});
    // The travel first, then the move in front of it.
    EXPECT_EQ(Handed(protagonist.GetId()), (Ids{93, 23}));
    EXPECT_EQ(Handed(companion.GetId()), (Ids{93, 23}));
}

TEST_F(TriggerRegionTest, APortalTakesClicksOnlyWhileActiveAndSparklesWhileDrawn)
{
    Writer::Region record = Travel("AR0200", "FR0100");
    record.pointer = CGameTrigger::POINTER_PORTAL;
    CGameTrigger& region = LoadRegion(record);
    CGameSprite& protagonist = Creature({20, 50}, true, true);
    // The point lies inside the box, but a hidden portal does not answer to the mouse.
    EXPECT_FALSE(region.IsOver({60, 50}));
    region.SetPortalShown(1);
    EXPECT_TRUE(region.IsOver({60, 50}));
    region.OnClicked({60, 50});
    EXPECT_EQ(Queued(), "");
    EXPECT_EQ(QueueOf(protagonist), Ids{});

    region.SetPortalActive(1);
    region.SetPortalShown(0);
    // A portal keeps its state in m_trapped, with shown and active held apart. Hiding it after
    // activating it leaves exactly PORTAL_ACTIVE, so neither setter may overwrite the other's
    // part.
    EXPECT_EQ(region.m_trapped, CGameTrigger::PORTAL_ACTIVE);
    region.SetPortalShown(1);
    region.OnClicked({60, 50});
    EXPECT_EQ(Handed(protagonist.GetId()), (Ids{93, 23}));
    EXPECT_EQ(static_cast<CMessageInsertAction*>(m_app->m_cMessageQueue.m_list.GetHead())->m_action.m_int2, 1);

    // Drawn at counter 0 it asks for a sparkle and the visual; the tick
    // places the sparkle at the region (it has no outline).
    PrepareDrawing();
    region.Render(m_pArea, &m_mode, 0);
    // Render places nothing itself. It raises two requests, and the region's next turn places the
    // objects and sets the requests back to 0.
    EXPECT_EQ(region.m_particleRequest.load(), 1);
    EXPECT_EQ(region.m_visualRequest.load(), 1);
    EXPECT_EQ(region.m_animationCounter, 1);
    // The lists may already hold objects waiting to be added, so the lengths are taken first and
    // the test looks for growth by one.
    const INT_PTR pending = m_pArea->pendingAdd[CGameObject::LIST_FRONT].GetCount();
    const INT_PTR pendingBack = m_pArea->pendingAdd[CGameObject::LIST_BACK].GetCount();
    EXPECT_FALSE(Scan(region));
    EXPECT_EQ(region.m_particleRequest.load(), 0);
    EXPECT_EQ(region.m_visualRequest.load(), 0);
    // The sparkle in front, the spell visual in the back list.
    ASSERT_EQ(m_pArea->pendingAdd[CGameObject::LIST_FRONT].GetCount(), pending + 1);
    ASSERT_EQ(m_pArea->pendingAdd[CGameObject::LIST_BACK].GetCount(), pendingBack + 1);
    CGameSparkleVariant* pSparkle = nullptr;
    for (POSITION pos = m_pArea->pendingAdd[CGameObject::LIST_FRONT].GetHeadPosition(); pos != nullptr;) {
        // The pending list stores object ids in pointer-sized entries, so the value is turned back
        // into a number and looked up, not dereferenced. Each share taken is given back, or the
        // object would stay locked.
        const auto id =
            static_cast<int32_t>(reinterpret_cast<intptr_t>(m_pArea->pendingAdd[CGameObject::LIST_FRONT].GetNext(pos)));
        CGameObject* pObject = nullptr;
        if (m_game->m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            continue;
        m_game->m_objectRegistry.ReleaseShareFast(id);
        if (auto* pFound = dynamic_cast<CGameSparkleVariant*>(pObject))
            pSparkle = pFound;
    }
    ASSERT_NE(pSparkle, nullptr);
    EXPECT_EQ(pSparkle->GetPos().x, region.GetPos().x);
    EXPECT_EQ(pSparkle->GetPosZ(), 30);
    DWORD strRef = 0;
    EXPECT_TRUE(pSparkle->CanSaveGame(strRef));
    EXPECT_EQ(pSparkle->m_count, 30);
    // The counter runs from 0 to 29.
    for (int n = 1; n < 30; ++n)
        region.Render(m_pArea, &m_mode, 0);
    EXPECT_EQ(region.m_animationCounter, 0);
}

TEST_F(TriggerRegionTest, PointersFollowTheModeTypeAndTrap)
{
    CGameTrigger& region = LoadRegion(Travel("AR0200", "FR0100"));
    CGameSprite& member = Creature({20, 50}, true);
    // In mode 0 a travel region shows its own pointer, 42, or 0 with nobody selected, and a
    // proximity region shows 4. In mode 2 the cursor value passes through, except that 36 over a
    // detected trap becomes 38. Mode 3 gives 16.
    struct Case {
        uint16_t type;
        int16_t mode;
        uint8_t cursor;
        bool members;
        uint16_t trapped;
        int32_t pointer;
    } cases[] = {
        {CGameTrigger::TYPE_TRAVEL, 0, 255, true, 0, 42},
        {CGameTrigger::TYPE_TRAVEL, 0, 255, false, 0, 0},
        {CGameTrigger::TYPE_PROXIMITY, 0, 255, true, 0, 4},
        {CGameTrigger::TYPE_PROXIMITY, 2, 36, true, 1, 38},
        {CGameTrigger::TYPE_PROXIMITY, 2, 36, true, 0, 36},
        {CGameTrigger::TYPE_TRAVEL, 3, 255, true, 0, 16},
        {CGameTrigger::TYPE_TRAVEL, 2, 46, true, 0, 46},
    };
    for (const Case& c : cases) {
        m_game->selectionGroup.Clear();
        if (c.members)
            m_game->selectionGroup.AddMember(&member);
        region.m_regionType = c.type;
        region.m_trapped = c.trapped;
        region.m_trapDetected = c.trapped;
        m_game->interactionMode = c.mode;
        m_game->targetKind = c.cursor;
        // Wipes the pointer of the previous row, so a row passes by what SetCursor sets now and
        // not by a leftover.
        m_app->m_pVtxCursor->m_nCurrentPointer = -1;
        region.SetCursor(0);
        EXPECT_EQ(m_app->m_pVtxCursor->m_nCurrentPointer, c.pointer) << c.type << "/" << c.mode;
    }
}

TEST_F(TriggerRegionTest, FindTrapsDetectsATrappedRegionAndHighlightsIt)
{
    Writer::Region record = Proximity();
    record.trapped = 1;
    record.outline = {{32, 24}, {127, 24}, {127, 95}, {32, 95}};
    CGameTrigger& region = LoadRegion(record);
    CGameEffectRecord effect;
    InitEffectRecord(effect, 150);
    // The effect takes hold inside AddEffect: the detection, the countdown of 204 and the queued
    // trigger message are there straight after, without a turn of the region.
    region.AddEffect(CGameEffect::CreateEffect(effect, POINT{}, -1, POINT{}), 0, 0);
    EXPECT_EQ(region.m_trapDetected, 1);
    EXPECT_EQ(region.m_highlightTicks, 204);
    EXPECT_EQ(Queued(), "1");

    // Drawn in the highlight colour while the countdown runs.
    PrepareDrawing();
    region.Render(m_pArea, &m_mode, 0);
    EXPECT_TRUE(TintedWith(60, 50, 0x0000FF));
    // Skipped time shortens a proximity region's highlight.
    region.SkipTime(1000);
    // The 1000 skipped exceed the 204 left, and the countdown stops at 0 instead of going
    // negative.
    EXPECT_EQ(region.m_highlightTicks, 0);
}

// The portal's visual, placed while the portal shows, lets the game be
// saved, as the portal's sparkle does.
TEST_F(TriggerRegionTest, AShownPortalDoesNotRefuseASave)
{
    Writer::Region record = Travel("AR0200", "FR0100");
    record.pointer = CGameTrigger::POINTER_PORTAL;
    CGameTrigger& region = LoadRegion(record);
    region.SetPortalActive(1);
    region.SetPortalShown(1);
    PrepareDrawing();
    // The order matters: Render asks for the visual and the scan places it. Without the drawing,
    // the search below would find nothing.
    region.Render(m_pArea, &m_mode, 0);
    EXPECT_FALSE(Scan(region));

    int visuals = 0;
    for (POSITION pos = m_pArea->pendingAdd[CGameObject::LIST_BACK].GetHeadPosition(); pos != nullptr;) {
        const auto id =
            static_cast<int32_t>(reinterpret_cast<intptr_t>(m_pArea->pendingAdd[CGameObject::LIST_BACK].GetNext(pos)));
        CGameObject* pObject = nullptr;
        if (m_game->m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            continue;
        m_game->m_objectRegistry.ReleaseShareFast(id);
        if (dynamic_cast<CSpellVisualCell*>(pObject) == nullptr)
            continue;
        ++visuals;
        // Starts at 0, so the -1 expected below shows that CanSaveGame wrote it: saving is allowed
        // and no message text is given.
        DWORD strRef = 0;
        EXPECT_TRUE(pObject->CanSaveGame(strRef));
        EXPECT_EQ(strRef, static_cast<DWORD>(-1));
    }
    // Without this count the test would pass even if no visual had been placed, since the checks
    // sit inside the loop.
    EXPECT_EQ(visuals, 1);
}

} // namespace
