// The area-object state actions run through the dispatch: doors opened and
// closed by a script, tiled objects put into a state, regions deactivated
// and reactivated with their trap, the text colour, and statics and
// containers switched by name.
#include "DoorTestSupport.h"

#include "object/CGameContainer.h"
#include "object/CGameStatic.h"
#include "object/CGameTiledObject.h"
#include "object/CGameTrigger.h"

namespace {

using fixtures::AreaFileWriter;

// Loads a small written area, places a script runner in it and executes single actions on that
// runner, then reads the state of the area's objects. LoadArea has to come first, because Run uses
// the runner and Only searches the loaded area. Most effects are checked straight after Run; the
// trap state changes only when the message queue is run. A result of -1 also covers actions that
// found nothing to change, so the tests check the object as well as the result.
class ObjectStateActionsTest : public DoorTest {
protected:
    // Loads the area and puts a script runner into it as the actor.
    void LoadArea(const AreaFileWriter& w)
    {
        m_pArea = &Load(w.Bytes());
        m_runner = CGameAreaScriptRunner::Create();
        ASSERT_NE(m_runner, nullptr);
        m_runner->AddToArea(m_pArea, {10, 10}, 0, CGameObject::LIST_SORTED);
        m_pArea->RefreshObjectLists();
    }
    // Runs the action with the object (or none) as T.
    int16_t Run(int16_t id, const CGameObject* target, int32_t int1 = 0, const char* string1 = "")
    {
        CScriptAction action;
        action.m_id = id;
        action.m_int1 = int1;
        action.m_string1 = string1;
        // Only the instance id is filled in. With no target the selector still carries an id, but
        // one that belongs to no object here, so the lookup fails.
        action.m_selector2 = CAIObjectType(0, 0, 0, 0, 0, 0, 0, target != nullptr ? target->GetId() : 0x7FFF0000);
        m_runner->m_curAction = action;
        return m_runner->ExecuteAction();
    }
    template <class T>
    T& Only(uint8_t type)
    {
        auto objects = Objects<T>(*m_pArea, type);
        EXPECT_EQ(objects.size(), 1u);
        // If the area holds no such object, at() throws and the test fails, where plain indexing
        // would read past the end.
        return *objects.at(0);
    }

    CGameAreaScriptRunner* m_runner = nullptr;
};

TEST_F(ObjectStateActionsTest, DoorsAreWorkedOnlyWhenNotAlreadyInTheWantedState)
{
    AreaFileWriter w;
    w.doors.push_back(TestDoor(/*open=*/true));
    LoadArea(w);
    CGameDoor& door = Only<CGameDoor>(CGameObject::TYPE_DOOR);

    // The door is already open, so 143 succeeds without working it: no trigger is left and no
    // sound is chosen.
    EXPECT_EQ(Run(143, &door), -1);
    EXPECT_TRUE(door.IsOpen());
    EXPECT_TRUE(Triggers(door).empty());
    EXPECT_TRUE(door.m_doorSound.GetResRef().IsEmpty());

    EXPECT_EQ(Run(144, &door), -1);
    EXPECT_FALSE(door.IsOpen());
    EXPECT_EQ(Triggers(door), std::vector<int16_t>{158});
    EXPECT_EQ(door.m_doorSound.GetResRef(), CResourceName("DOORSHUT"));
    // The actor's selector travels with the trigger.
    EXPECT_EQ(door.m_pendingTriggers.GetTail()->m_selector.m_instanceId, m_runner->GetId());

    EXPECT_EQ(Run(143, &door), -1);
    EXPECT_TRUE(door.IsOpen());

    // Both a target that cannot be found and one of the wrong type give -2, unlike a door already
    // in the wanted state.
    EXPECT_EQ(Run(143, nullptr), -2);
    EXPECT_EQ(Run(144, m_runner), -2);    // T is not a door
}

TEST_F(ObjectStateActionsTest, ATiledObjectEndsInTheStateTheIntegerAsks)
{
    AreaFileWriter w;
    // The object starts in its second state. Cell (3, 4) is blocked in the first state and cell
    // (6, 7) in the second.
    w.tiledObjects.push_back({"Bridge", "TILED01", 1, {{3, 4}}, {{6, 7}}});
    LoadArea(w);
    CGameTiledObject& tiled = Only<CGameTiledObject>(CGameObject::TYPE_TILED_OBJECT);

    // Zero asks for the second state and any other value tried asks for the first. The calls 0, 5,
    // 1, 0 therefore stay, switch, stay and switch back.
    EXPECT_EQ(Run(172, &tiled, 0), -1);    // already in its second state
    EXPECT_TRUE(tiled.IsSecondState());
    EXPECT_TRUE(Blocked(6, 7));
    EXPECT_EQ(Run(172, &tiled, 5), -1);
    EXPECT_FALSE(tiled.IsSecondState());
    EXPECT_TRUE(Blocked(3, 4));
    EXPECT_EQ(Run(172, &tiled, 1), -1);
    EXPECT_FALSE(tiled.IsSecondState());
    EXPECT_EQ(Run(172, &tiled, 0), -1);
    EXPECT_TRUE(tiled.IsSecondState());
    EXPECT_EQ(Run(172, nullptr, 0), -2);
}

TEST_F(ObjectStateActionsTest, DeactivatingATrappedRegionDisarmsItOnceItsMessageRuns)
{
    AreaFileWriter w;
    AreaFileWriter::Region region;
    region.name = "Pit";
    region.type = CGameTrigger::TYPE_PROXIMITY;
    region.box = {20, 20, 60, 60};
    region.trapped = 1;
    w.regions.push_back(region);
    LoadArea(w);
    CGameTrigger& trigger = Only<CGameTrigger>(CGameObject::TYPE_TRIGGER_REGION);

    // The deactivated flag is set during the action itself, while the trap waits for a message.
    // Between the two the region is off but still trapped.
    EXPECT_EQ(Run(177, &trigger, 0), -1);
    EXPECT_TRUE(trigger.m_triggerFlags & CGameTrigger::FLAG_DEACTIVATED);
    EXPECT_EQ(trigger.m_trapped, 1);    // until the message runs
    ASSERT_EQ(Queued<CMessageSetTrapState>().size(), 1u);
    m_app->m_cMessageQueue.RunMessages();
    EXPECT_EQ(trigger.m_trapped, 0);
    EXPECT_TRUE(trigger.m_triggerFlags & CGameTrigger::FLAG_DEACTIVATED);

    EXPECT_EQ(Run(177, &trigger, 1), -1);
    // The queue runs again so that a message arming the trap, had one been sent, would show in the
    // check below.
    m_app->m_cMessageQueue.RunMessages();
    EXPECT_FALSE(trigger.m_triggerFlags & CGameTrigger::FLAG_DEACTIVATED);
    EXPECT_EQ(trigger.m_trapped, 0);    // not armed again
    EXPECT_EQ(Run(177, nullptr, 1), -2);
}

TEST_F(ObjectStateActionsTest, TheTextColourIsSetAndFollowsTheAllegianceAgainWithMinusOne)
{
    LoadArea(AreaFileWriter());
    // The action colours the actor itself, so it succeeds without a target.
    EXPECT_EQ(Run(209, nullptr, 0x00FF00), -1);
    EXPECT_EQ(m_runner->m_textColor, 0x00FF00u);
    EXPECT_EQ(Run(209, nullptr, -1), -1);
    // Minus one lands in the unsigned field as 0xFFFFFFFF.
    EXPECT_EQ(m_runner->m_textColor, 0xFFFFFFFFu);
}

TEST_F(ObjectStateActionsTest, ANameSwitchesOnlyTheFirstObjectFoundSortedListFirst)
{
    AreaFileWriter w;
    AreaFileWriter::Static statue;
    statue.name = "Thing";
    statue.x = 30;
    statue.y = 40;
    w.statics.push_back(statue);
    AreaFileWriter::Container thing;
    thing.name = "Thing";
    thing.x = 50;
    thing.y = 50;
    thing.box = {40, 40, 60, 60};
    // The copy keeps the position and box, so the name alone tells the two containers apart.
    AreaFileWriter::Container chest = thing;
    chest.name = "Chest";
    w.containers = {thing, chest};
    LoadArea(w);
    CGameStatic& stat = Only<CGameStatic>(CGameObject::TYPE_STATIC_ANIMATION);
    auto containers = Objects<CGameContainer>(*m_pArea, CGameObject::TYPE_CONTAINER);
    ASSERT_EQ(containers.size(), 2u);
    // The order in which the containers come back is not assumed; the script name decides which is
    // which.
    CGameContainer& sameName = *containers[std::strncmp(containers[0]->GetScriptName(), "Thing", 5) == 0 ? 0 : 1];
    CGameContainer& other = &sameName == containers[0] ? *containers[1] : *containers[0];

    // The name matches whatever its case. The static is found first and switched off, and the
    // container of the same name must stay untouched.
    EXPECT_EQ(Run(286, nullptr, 0, "THING"), -1);
    EXPECT_FALSE(stat.GetFlags() & CGameStatic::FLAG_ENABLED);
    EXPECT_FALSE(sameName.m_flags & 0x80);

    EXPECT_EQ(Run(286, nullptr, 0, "chest"), -1);
    // The flag works the other way round from a static's: 0 sets 0x80 on a container, while 0
    // clears FLAG_ENABLED on a static.
    EXPECT_TRUE(other.m_flags & 0x80);
    EXPECT_EQ(Run(286, nullptr, 1, "Chest"), -1);
    EXPECT_FALSE(other.m_flags & 0x80);
    EXPECT_EQ(Run(286, nullptr, 1, "thing"), -1);
    EXPECT_TRUE(stat.GetFlags() & CGameStatic::FLAG_ENABLED);
    // A name that matches nothing still gives -1, so the result does not tell whether anything was
    // switched.
    EXPECT_EQ(Run(286, nullptr, 1, "NOBODY"), -1);
}

} // namespace
