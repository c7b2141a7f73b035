// Door interaction: the knock, find-traps and cast-at effects, the clicks of
// interaction modes 0 and 2, the pointer by mode and cursor number, the hit
// test, and the door's dialogue.
#include "DoorTestSupport.h"

#include "area/Vantorix.h"
#include "effect/CGameEffect.h"
#include "ui/VtxCursor.h"

#include "dravek/TestDisplayMode.h"

namespace {

using fixtures::AreaFileWriter;

// These are the effect opcodes that the tests hand to the door through AddEffect.
constexpr uint16_t kKnock = 125;
constexpr uint16_t kCastAt = 146;
constexpr uint16_t kFindTraps = 150;

class DoorInteractionTest : public DoorTest {
protected:
    void SetUp() override
    {
        DoorTest::SetUp();
        // The fixture owns the cursor and m_app only borrows it, so it must live until the pointer
        // is taken back in TearDown.
        m_cursor = std::make_unique<CVtxCursor>();
        m_app->m_pVtxCursor = m_cursor.get();
    }
    void TearDown() override
    {
        // The borrowed pointer is cleared before anything is torn down, and the cursor is freed
        // last, so m_app is not left pointing at a dead object.
        m_app->m_pVtxCursor = nullptr;
        DoorTest::TearDown();
        m_cursor.reset();
    }
    // Fills in just what the door tests vary and leaves the rest at fixed values. The tests pass
    // -1 as the source where no caster matters.
    static CGameEffect* Effect(uint16_t opcode, int32_t sourceId, int32_t param1 = 0, const char* resource = "")
    {
        return new CGameEffect(opcode, param1, 0, 0, 0, POINT{0, 0}, sourceId, 0, 100, 0, CResourceName(resource), 0,
                               0, 0, 0, 0);
    }
    // The flags are added to TestDoor's own, so the door starts shut. Pointer 30 is the door's own
    // pointer, which the cursor tests look for to tell it from the pointers of the modes. LoadDoor
    // also replaces m_pArea.
    CGameDoor& DoorWith(uint32_t flags, uint32_t lockDifficulty = 0, uint16_t trapped = 0, uint16_t detected = 0)
    {
        AreaFileWriter::Door record = TestDoor();
        record.flags |= flags;
        record.lockDifficulty = lockDifficulty;
        record.trapped = trapped;
        record.trapDetected = detected;
        record.pointer = 30;
        return LoadDoor(record);
    }

    std::unique_ptr<CVtxCursor> m_cursor;
};

TEST_F(DoorInteractionTest, AKnockUnlocksBelowDifficulty100AndFailsInTheAreasWhereMagicFails)
{
    // Difficulty 100 or more: nothing at all.
    CGameDoor& hard = DoorWith(CGameDoor::FLAG_LOCKED, 100);
    hard.AddEffect(Effect(kKnock, -1), 0, 0);
    EXPECT_TRUE(hard.IsLocked());
    // A lock that is too hard gives no highlight either, unlike the warded door below, where the
    // knock fails but still lights the door up.
    EXPECT_EQ(hard.m_highlightTicks, 0);
    EXPECT_TRUE(Queued<CMessageSetDoorOpen>().empty());

    // 99 is the highest difficulty that a knock still overcomes.
    CGameDoor& door = DoorWith(CGameDoor::FLAG_LOCKED, 99);
    CGameSprite& caster = NewCreature({10, 10});
    door.AddEffect(Effect(kKnock, caster.GetId()), 0, 0);
    EXPECT_FALSE(door.IsLocked());
    EXPECT_EQ(door.m_highlightTicks, CGameDoor::HIGHLIGHT_KNOCK);
    // The lock is cleared at once, but the opening itself is left to a queued message.
    ASSERT_EQ(Queued<CMessageSetDoorOpen>().size(), 1u);
    EXPECT_EQ(Queued<CMessageSetDoorOpen>()[0]->m_open, 1);

    // The opening message of the previous door would make the empty check for the warded door
    // fail.
    m_app->m_cMessageQueue.RemoveAll();
    CGameDoor& warded = DoorWith(CGameDoor::FLAG_LOCKED, 50);
    // The name is set after DoorWith, because loading the door puts a new area into m_pArea and a
    // name set earlier would be lost with the old one.
    m_pArea->resourceName = CResourceName("AR0900");
    CGameSprite& wardedCaster = NewCreature({10, 10});
    warded.AddEffect(Effect(kKnock, wardedCaster.GetId()), 0, 0);
    EXPECT_TRUE(warded.IsLocked());
    EXPECT_EQ(warded.m_highlightTicks, CGameDoor::HIGHLIGHT_KNOCK);
    EXPECT_TRUE(Queued<CMessageSetDoorOpen>().empty());
    ASSERT_EQ(Queued<CMessagePlaySound>().size(), 1u);
    EXPECT_EQ(Queued<CMessagePlaySound>()[0]->m_name, CResourceName("MAGIC02"));
}

TEST_F(DoorInteractionTest, FindTrapsDetectsOnceHighlightsAgainAndLeavesAnUntrappedDoorAlone)
{
    CGameDoor& plain = DoorWith(0);
    plain.AddEffect(Effect(kFindTraps, -1), 0, 0);
    // The trap itself decides, not the detected flag: with m_trapped at 0 the effect must do
    // nothing even when the flag is set.
    plain.m_trapDetected = 1;     // a flag left over without a trap
    plain.AddEffect(Effect(kFindTraps, -1), 0, 0);
    EXPECT_EQ(plain.m_highlightTicks, 0);
    EXPECT_TRUE(Queued<CMessageAddTrigger>().empty());

    CGameDoor& trapped = DoorWith(0, 0, 1, 0);
    trapped.AddEffect(Effect(kFindTraps, -1), 0, 0);
    EXPECT_EQ(trapped.m_trapDetected, 1);
    EXPECT_EQ(trapped.m_highlightTicks, CGameDoor::HIGHLIGHT_FOUND);
    // The first detection queues trigger 84 as a message rather than adding it to the door
    // directly, and sends the new state along.
    ASSERT_EQ(Queued<CMessageAddTrigger>().size(), 1u);
    EXPECT_EQ(Queued<CMessageAddTrigger>()[0]->m_trigger.m_id, 84);
    EXPECT_EQ(Queued<CMessageDoorStatus>().size(), 1u);
    // The status goes out after the trigger.
    EXPECT_TRUE(dynamic_cast<CMessageDoorStatus*>(static_cast<CMessage*>(m_app->m_cMessageQueue.m_list.GetTail())));

    m_app->m_cMessageQueue.RemoveAll();
    // A value below the full count shows that the highlight is started afresh. As the trap is
    // already known, neither the trigger nor the status is repeated.
    trapped.m_highlightTicks = 3;
    trapped.AddEffect(Effect(kFindTraps, -1), 0, 0);
    EXPECT_EQ(trapped.m_highlightTicks, CGameDoor::HIGHLIGHT_FOUND);
    EXPECT_TRUE(Queued<CMessageAddTrigger>().empty());
    EXPECT_TRUE(Queued<CMessageDoorStatus>().empty());
}

TEST_F(DoorInteractionTest, CastingAtTheDoorMakesTheSourceCastTheResourceAtIt)
{
    CGameDoor& door = DoorWith(0);
    CGameSprite& caster = NewCreature({10, 10});
    // The door casts nothing itself. It sends action 113 to the source, with the effect's first
    // parameter as the number, the resource as the string and the door's own id as the target.
    door.AddEffect(Effect(kCastAt, caster.GetId(), 7, "SPWI101"), 0, 0);
    const auto added = Queued<CMessageAddAction>();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->m_targetId, caster.GetId());
    EXPECT_EQ(added[0]->m_action.m_id, 113);
    EXPECT_EQ(added[0]->m_action.m_int1, 7);
    EXPECT_EQ(added[0]->m_action.m_string1, "SPWI101");
    EXPECT_EQ(added[0]->m_action.m_selector2.m_instanceId, door.GetId());
}

TEST_F(DoorInteractionTest, AModeZeroClickWalksToAUsePointOnlyWhenNobodyStandsAtOne)
{
    struct Case {
        POINT member;
        size_t actions;
    };
    // Use point (120, 150): 64 pixels across is in reach, and 48 down (weighing
    // 64), but not 49 down.
    const Case cases[] = {{{184, 150}, 1}, {{120, 198}, 1}, {{120, 199}, 2}, {{185, 150}, 2}};
    for (const Case& c : cases) {
        m_app->m_cMessageQueue.RemoveAll();
        // Selection and party outlive the loaded area, so both are emptied before the next door;
        // otherwise earlier members would receive actions too.
        m_game->GetSelectionGroup()->Clear();
        m_game->m_partyCount = 0;
        CGameDoor& door = DoorWith(0);
        NewMember(c.member);
        // A point other than the expected one is set first, so that -1 afterwards proves the click
        // cleared it.
        m_game->targetPoint = {5, 5};
        door.OnClicked({110, 110});
        EXPECT_EQ(m_game->targetPoint.x, -1);
        const auto actions = Handed();
        ASSERT_EQ(actions.size(), c.actions) << c.member.x << "," << c.member.y;
        // The action for the door is handed out in both situations and comes first in the queue;
        // the walk, action 23, is added behind it when the member is out of reach.
        EXPECT_EQ(actions[0].m_id, 142);
        EXPECT_EQ(actions[0].m_int1, door.GetId());
        if (c.actions == 2) {
            EXPECT_EQ(actions[1].m_id, 23);
            EXPECT_EQ(actions[1].m_point.x, 120);
            EXPECT_EQ(actions[1].m_point.y, 150);
        }
    }
}

TEST_F(DoorInteractionTest, AHiddenSecretDoorPassesTheClickOnAndShowsTheBasePointer)
{
    CGameDoor& door = DoorWith(CGameDoor::FLAG_SECRET);
    NewMember({10, 10});
    m_game->targetPoint = {5, 5};
    door.OnClicked({110, 110});
    // The click still clears the target point although the hidden door gives no orders.
    EXPECT_EQ(m_game->targetPoint.x, -1);
    EXPECT_TRUE(Handed().empty());
    door.SetCursor(0);
    EXPECT_EQ(m_cursor->m_nCurrentPointer, 4);    // the move pointer of the ground
    // FLAG_SECRET stays set; the found flag beside it is what makes the door show its own pointer.
    door.m_flags |= CGameDoor::FLAG_SECRET_FOUND;
    door.SetCursor(0);
    EXPECT_EQ(m_cursor->m_nCurrentPointer, 30);
}

TEST_F(DoorInteractionTest, ThePointerFollowsTheModeTheCursorNumberAndTheDoor)
{
    struct Case {
        int16_t mode;
        uint8_t cursor;
        uint32_t flags;
        uint16_t trapped, detected;
        bool selection;
        int32_t pointer;
    };
    // In mode 0 the door's pointer 30 needs a selected creature. In mode 2 cursor 36 turns into 38
    // for a detected trap and into 26 for a lock; the fourth case has a trap that is not yet
    // detected, so the lock decides and the pointer gives nothing away.
    const Case cases[] = {
        {0, 255, 0, 0, 0, true, 30},
        {0, 255, 0, 0, 0, false, 0},
        {2, 36, 0, 1, 1, true, 38},
        {2, 36, CGameDoor::FLAG_LOCKED, 1, 0, true, 26},
        {2, 36, 0, 0, 0, true, 36},                        // the base pointer of mode 2
        {2, 12, CGameDoor::FLAG_LOCKED, 0, 0, true, 12},
        {2, 20, 0, 0, 0, true, 20},
        {2, 77, 0, 0, 0, true, 77},                        // a cursor the door has no use for
        {1, 255, 0, 0, 0, true, 20},
        {3, 255, 0, 0, 0, true, 16},
    };
    for (const Case& c : cases) {
        m_game->GetSelectionGroup()->Clear();
        m_game->m_partyCount = 0;
        CGameDoor& door = DoorWith(c.flags, 0, c.trapped, c.detected);
        // The member joins the party in each case, and c.selection only decides whether it is also
        // selected.
        NewMember({10, 10}, c.selection);
        m_game->interactionMode = c.mode;
        m_game->targetKind = c.cursor;
        // The impossible value -1 makes sure that the pointer read afterwards was set by this
        // call.
        m_cursor->m_nCurrentPointer = -1;
        door.SetCursor(0);
        EXPECT_EQ(m_cursor->m_nCurrentPointer, c.pointer) << c.mode << "/" << int(c.cursor);
    }
}

TEST_F(DoorInteractionTest, TheDisarmAndForceCursorsOrderTheirActionsAndEndTheMode)
{
    struct Case {
        uint8_t cursor;
        uint32_t flags;
        uint16_t trapped, detected;
        int16_t action;     // the main action (or first member's, for force); 0 none
    };
    // Cursor 36 disarms a detected trap with action 28 and picks a lock with action 145. An
    // undetected trap on an unlocked door yields no order, which keeps the trap hidden from the
    // player. Cursor 12 forces a locked door with action 148 and has nothing to do on an unlocked
    // one.
    const Case cases[] = {
        {36, 0, 1, 1, 28},
        {36, CGameDoor::FLAG_LOCKED, 0, 0, 145},
        {36, 0, 1, 0, 0},
        {12, CGameDoor::FLAG_LOCKED, 0, 0, 148},
        {12, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        m_app->m_cMessageQueue.RemoveAll();
        m_game->GetSelectionGroup()->Clear();
        m_game->m_partyCount = 0;
        CGameDoor& door = DoorWith(c.flags, 0, c.trapped, c.detected);
        NewMember({10, 10});
        // Mode and cursor are set anew in each round, because a click that gives an order puts the
        // mode back to 0.
        m_game->interactionMode = 2;
        m_game->targetKind = c.cursor;
        door.OnClicked({110, 110});
        const auto actions = Handed();
        if (c.action == 0) {
            EXPECT_TRUE(actions.empty()) << int(c.cursor);
            continue;
        }
        ASSERT_EQ(actions.size(), 1u) << int(c.cursor);
        EXPECT_EQ(actions[0].m_id, c.action);
        // These actions name the door through their second selector, whereas action 142 of a mode
        // 0 click carries its id as a number.
        EXPECT_EQ(actions[0].m_selector2.m_instanceId, door.GetId());
        EXPECT_EQ(m_game->interactionMode, 0);
    }
}

TEST_F(DoorInteractionTest, TheHitTestUsesTheCurrentStatesBoxAndOutlineForAPartyLeader)
{
    CGameDoor& door = DoorWith(0);
    // Even a point inside the closed box misses while the party is empty.
    EXPECT_FALSE(door.IsOver({110, 110}));    // no party leader
    NewMember({10, 10});
    EXPECT_TRUE(door.IsOver({110, 110}));
    EXPECT_TRUE(door.IsOver({140, 110}));     // the file's right is inclusive
    EXPECT_FALSE(door.IsOver({141, 110}));
    EXPECT_FALSE(door.IsOver({70, 120}));     // the open box
    // Opening swaps the box that is tested, so the two points change their answers.
    door.ToggleOpen(door.GetAIType());
    EXPECT_TRUE(door.IsOver({70, 120}));
    EXPECT_FALSE(door.IsOver({110, 110}));
}

// The pixel (x, y) of surface 0 of a 32-bit mode.
DWORD ScreenPixel(dravektest::ImageMode& mode, int x, int y)
{
    DDSURFACEDESC desc{};
    // DirectDraw requires the size of the structure to be filled in before Lock.
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(mode.GetSurface(0)->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    DWORD value = 0;
    // Rows are lPitch bytes apart, which can be more than the visible width, and a pixel takes 4
    // bytes; this is why the helper works for 32-bit modes only.
    std::memcpy(&value, static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
    mode.GetSurface(0)->Unlock(nullptr);
    return value;
}

TEST_F(DoorInteractionTest, TheOutlineIsFilledUnderThePointerOrWhileHighlightedButNotForASecretDoor)
{
    constexpr DWORD kGround = 0x010203;
    CGameDoor& door = DoorWith(0);
    NewMember({10, 10});
    dravektest::ImageMode mode(32, 320, 240);
    m_app->m_display.m_currentBitDepth = 32;
    CVantorix& view = m_pArea->viewport;
    view.displayMode = &mode;
    // With the view at the origin, world and screen coordinates agree. Pixel (120, 115) then lies
    // inside the closed outline, which spans 100 to 140 across and 100 to 130 down, and (90, 115)
    // lies 10 pixels to its left.
    view.viewRect = {0, 0, 320, 240};
    // The pixel inside the closed outline and one beside it after a draw.
    auto draw = [&]() {
        // The ground is repainted before each draw, so a fill from the previous call cannot be
        // taken for a new one.
        mode.Fill([](int, int) { return kGround; });
        door.Render(m_pArea, &mode, 0);
        return std::make_pair(ScreenPixel(mode, 120, 115), ScreenPixel(mode, 90, 115));
    };
    m_pArea->hoverObjectId = door.GetId();
    EXPECT_EQ(draw(), std::make_pair(mode.RGBToPixel(0xFFFF00), kGround));
    // Even a found secret door gets no fill from the pointer resting on it.
    door.m_flags |= CGameDoor::FLAG_SECRET | CGameDoor::FLAG_SECRET_FOUND;
    EXPECT_EQ(draw(), std::make_pair(kGround, kGround));
    // One remaining tick is enough to fill the outline. The highlight has its own colour and shows
    // on the secret door too, so the secret flag suppresses only the fill under the pointer.
    door.m_highlightTicks = 1;
    EXPECT_EQ(draw(), std::make_pair(mode.RGBToPixel(0x0000FF), kGround));
    m_pArea->hoverObjectId = -1;
    door.m_highlightTicks = 0;
    EXPECT_EQ(draw(), std::make_pair(kGround, kGround));
}

class DoorDialogTest : public DoorInteractionTest {
protected:
    // The speaker name 77 and the dialogue name are there to be found again in the pending record;
    // DoorWith makes the counterpart without a dialogue.
    CGameDoor& TalkingDoor()
    {
        AreaFileWriter::Door record = TestDoor();
        record.dialog = "DOORDLG";
        record.speakerName = 77;
        return LoadDoor(record);
    }
};

// The use point (120, 150) lies in cell (7, 12).
TEST_F(DoorDialogTest, TheProtagonistTalksFromTwelveCellsAwayAndNoOtherMember)
{
    struct Case {
        POINT protagonist;
        bool talker;     // the protagonist talks, not a second member
        int16_t result;
        int32_t useY;    // the use point the record takes
    };
    // Distance is counted in cells of 16 by 12 pixels. For the first case x is 304, which is cell
    // 19, and 19 - 7 = 12 is still allowed; x 320 is cell 20, 13 away, and gives -2. In the last
    // case the point is 30 from the use point at y 80 and 40 from the one at y 150, so the record
    // takes 80.
    const Case cases[] = {
        {{7 * 16 + 12 * 16, 150}, true, -1, 150},    // 12 cells across
        {{120, 150 + 12 * 12}, true, -1, 150},         // 12 cells down
        {{7 * 16 + 13 * 16, 150}, true, -2, 0},
        {{120, 150}, false, -2, 0},
        {{110, 110}, true, -1, 80},                    // inside the box, nearer the other use point
    };
    for (const Case& c : cases) {
        m_app->m_cMessageQueue.RemoveAll();
        // With the count back at 0 the next member takes slot 0 and is the protagonist.
        m_game->m_partyCount = 0;
        CGameDoor& door = TalkingDoor();
        CGameSprite& protagonist = NewMember(c.protagonist);
        // The other member stands right at the use point, so a refusal cannot come from the
        // distance.
        CGameSprite& other = NewMember({120, 150});
        // A fresh record has the object id -1, which lets the refused cases show that nothing was
        // written.
        m_world->m_pendingDialog = CPendingDialogRecord();
        // Global creates the variable when it does not exist yet, and comparing with the value
        // before keeps the check independent of earlier rounds.
        const int32_t before = Global("DIALOG_WITH_DOORS")->m_intValue;
        EXPECT_EQ(door.StartDialog(c.talker ? &protagonist : &other), c.result)
            << c.protagonist.x << "," << c.protagonist.y;
        if (c.result != -1) {
            EXPECT_EQ(m_world->m_pendingDialog.m_objectId, -1);
            continue;
        }
        const CPendingDialogRecord& record = m_world->m_pendingDialog;
        EXPECT_EQ(record.m_objectId, door.GetId());
        EXPECT_EQ(record.m_speakerName, 77u);
        EXPECT_EQ(record.m_position.x, 120);
        EXPECT_EQ(record.m_position.y, c.useY);
        EXPECT_EQ(record.m_dialog, CResourceName("DOORDLG"));
        EXPECT_EQ(record.m_startKind, 15);
        EXPECT_EQ(record.m_value, 5);
        EXPECT_EQ(Global("DIALOG_WITH_DOORS")->m_intValue, before + 1);
        bool talkHanded = false;
        // The talk action, 139, is searched for among the handed actions, so its place in the
        // queue does not matter.
        for (const CScriptAction& action : Handed())
            talkHanded |= action.m_id == 139 && action.m_selector2.m_instanceId == door.GetId();
        EXPECT_TRUE(talkHanded);
    }
}

TEST_F(DoorDialogTest, ADoorWithoutADialogueSendsTheTalkerToAUsePoint)
{
    CGameDoor& door = DoorWith(0);
    // The leader stands 20 above the use point at y 80 and 90 above the one at y 150.
    NewMember({120, 60});
    const int32_t before = Global("DIALOG_ONE_SIDED")->m_intValue;
    CScriptAction action;
    // The result is 0 with and without a dialogue; the action filled in is what tells the two
    // apart, 23 for the walk and 139 for the talk.
    EXPECT_EQ(door.GetDialogAction(action), 0);
    EXPECT_EQ(action.m_id, 23);
    EXPECT_EQ(action.m_point.y, 80);    // the use point nearer the leader
    EXPECT_EQ(Global("DIALOG_ONE_SIDED")->m_intValue, before + 1);

    CGameDoor& talking = TalkingDoor();
    EXPECT_EQ(talking.GetDialogAction(action), 0);
    EXPECT_EQ(action.m_id, 139);
    // Asking for the talk action already fills the pending record, without a call of StartDialog.
    EXPECT_EQ(m_world->m_pendingDialog.m_objectId, talking.GetId());
    EXPECT_EQ(m_world->m_pendingDialog.m_position.x, talking.GetPos().x);
}

} // namespace
