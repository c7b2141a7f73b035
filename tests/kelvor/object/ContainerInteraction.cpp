// What a container does when pointed at, clicked, talked to, drawn, opened
// or hit by the knock, find-traps and cast-at effects.
#include "AreaObjectTest.h"

#include "effect/CGameEffect.h"
#include "message/CMessageHighlight.h"
#include "object/CGameContainer.h"

#include <cstring>

namespace {

using Writer = fixtures::AreaFileWriter;

constexpr uint16_t kKnock = 125;
constexpr uint16_t kCastSpell = 146;
constexpr uint16_t kDetectTraps = 150;

// Fixture for a single container loaded from a freshly written area file. The tests then poke its
// fields, call one entry point and read the outcome from the object, the message queue, the game
// globals or the canvas. Since messages stay queued until removed, a test that checks several
// steps clears the queue between them.
class ContainerInteractionTest : public AreaObjectTest {
protected:
    // A plain container whose box and outline span x 80 to 119 and y 40 to 79, so the point (100,
    // 60) used throughout lies inside and (60, 60) lies outside. Lock, trap and dialogue are left
    // unset here; tests add them before loading or on the loaded object.
    static Writer::Container Chest()
    {
        Writer::Container chest;
        chest.name = "Chest01";
        chest.x = 100;
        chest.y = 60;
        chest.type = 2;
        chest.box = {80, 40, 119, 79};
        chest.outline = {{80, 40}, {119, 40}, {119, 79}, {80, 79}};
        return chest;
    }
    // Fields set on the writer's container go through the area file and its loader, whereas
    // changes to the returned object bypass both. The reference points into the loaded area, which
    // m_pArea keeps for tests that rename it or set its hover object.
    CGameContainer& LoadContainer(const Writer::Container& container)
    {
        Writer writer;
        writer.containers.push_back(container);
        m_pArea = &Load(writer.Bytes());
        std::vector<CGameContainer*> found = Objects<CGameContainer>(*m_pArea, CGameObject::TYPE_CONTAINER);
        EXPECT_EQ(found.size(), 1u);
        return *found.front();
    }
    // An effect of the opcode from a source object.
    static CGameEffect* Effect(uint16_t opcode, int32_t sourceId, int32_t param1 = 0, const char* resource = "")
    {
        CGameEffectRecord record;
        InitEffectRecord(record, opcode);
        record.param1 = param1;
        // The name is copied without a terminator, so the field is zeroed first to pad short
        // names. The name has to fit in the field, because the copy length comes from the string
        // alone.
        std::memset(record.resource, 0, sizeof record.resource);
        std::memcpy(record.resource, resource, std::strlen(resource));
        return CGameEffect::CreateEffect(record, POINT{0, 0}, sourceId, POINT{0, 0});
    }
    // The actions handed to a creature through the queue, in order.
    std::vector<CScriptAction> Handed(int32_t id)
    {
        std::vector<CScriptAction> actions;
        // GetNext returns the current message and moves pos on, which is why the loop header has
        // no step. The queue is only read, so a second call sees the same messages again.
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;) {
            CMessage* pMessage = m_app->m_cMessageQueue.m_list.GetNext(pos);
            // The subtype is tested before the cast because the list mixes message kinds. Actions
            // sent as 'b' messages, as in the cast-at test, are not collected here.
            if (pMessage->GetMsgSubType() == 'A' && pMessage->m_targetId == id)
                actions.push_back(static_cast<CMessageInsertAction*>(pMessage)->m_action);
        }
        return actions;
    }
    int32_t Pointer() { return m_app->m_pVtxCursor->m_nCurrentPointer; }
};

TEST_F(ContainerInteractionTest, KnockOpensLocksBelowDifficulty100UnlessMagicFailsWhereTheSourceStands)
{
    Writer::Container chest = Chest();
    chest.flags = CGameContainer::FLAG_LOCKED;
    chest.lockDifficulty = 100;
    CGameContainer& container = LoadContainer(chest);
    CGameSprite& caster = Creature({40, 40}, true);

    // Difficulty 100 is the first value that knock leaves alone: no unlocking, no highlight and no
    // message.
    container.AddEffect(Effect(kKnock, caster.GetId()), 0, 0);
    EXPECT_EQ(container.m_flags, CGameContainer::FLAG_LOCKED);
    EXPECT_EQ(container.m_highlightTicks, 0);
    EXPECT_EQ(Queued(), "");

    container.m_lockDifficulty = 99;
    // At 99 the lock would give way, so only the area name can explain the failure that follows.
    // Renaming the area back further down makes the same effect succeed.
    m_pArea->resourceName = CResourceName("AR0901");
    container.AddEffect(Effect(kKnock, caster.GetId()), 0, 0);
    EXPECT_EQ(container.m_flags, CGameContainer::FLAG_LOCKED);
    EXPECT_EQ(container.m_highlightTicks, 0);
    ASSERT_EQ(Queued(), "h");
    EXPECT_TRUE(QueuedMessage<CMessagePlaySound>('h')->m_name == CResourceName("MAGIC02"));
    m_app->m_cMessageQueue.RemoveAll();

    m_pArea->resourceName = CResourceName("AR0100");
    container.AddEffect(Effect(kKnock, caster.GetId()), 0, 0);
    EXPECT_EQ(container.m_flags, 0u);
    EXPECT_EQ(container.m_highlightTicks, 51);
    ASSERT_EQ(Queued(), "O");
    // The status message carries the flags as they are after unlocking, not the locked value from
    // before.
    EXPECT_EQ(QueuedMessage<CMessageContainerStatus>('O')->m_flags, 0u);
}

TEST_F(ContainerInteractionTest, FindTrapsDetectsOnceAndHighlightsEveryTime)
{
    Writer::Container chest = Chest();
    CGameContainer& container = LoadContainer(chest);
    // Without a trap the effect does nothing, not even a highlight.
    container.AddEffect(Effect(kDetectTraps, -1), 0, 0);
    EXPECT_EQ(container.m_highlightTicks, 0);
    EXPECT_EQ(Queued(), "");

    container.m_trapped = 1;
    container.m_trapDetectionDifficulty = 100;
    container.AddEffect(Effect(kDetectTraps, -1), 0, 0);
    EXPECT_EQ(container.m_trapDetected, 0);
    EXPECT_EQ(Queued(), "");

    container.m_trapDetectionDifficulty = 50;
    container.AddEffect(Effect(kDetectTraps, -1), 0, 0);
    EXPECT_EQ(container.m_trapDetected, 1);
    EXPECT_EQ(container.m_highlightTicks, 204);
    // The trigger is queued ahead of the status message, and the string pins that order.
    ASSERT_EQ(Queued(), "1O");
    EXPECT_EQ(QueuedMessage<CMessageAddTrigger>('1')->m_trigger.m_id, 84);
    m_app->m_cMessageQueue.RemoveAll();

    // Found before: no trigger and no status, the highlight again.
    container.m_highlightTicks = 3;
    // The count was lowered to 3 first, so 204 shows that the highlight is restarted; adding to
    // the running count would give 207.
    container.AddEffect(Effect(kDetectTraps, -1), 0, 0);
    EXPECT_EQ(container.m_highlightTicks, 204);
    EXPECT_EQ(Queued(), "");
}

TEST_F(ContainerInteractionTest, CastAtTheContainerQueuesTheSpellOnTheSource)
{
    CGameContainer& container = LoadContainer(Chest());
    CGameSprite& caster = Creature({40, 40}, true);
    container.AddEffect(Effect(kCastSpell, caster.GetId(), 3, "SPWI101"), 0, 0);
    // The container itself does not cast: the action goes to the effect's source, with param1 as
    // its integer and the resource as its string.
    ASSERT_EQ(Queued(), "b");
    auto* pMessage = QueuedMessage<CMessageAddAction>('b');
    EXPECT_EQ(pMessage->m_targetId, caster.GetId());
    EXPECT_EQ(pMessage->m_action.m_id, 113);
    EXPECT_EQ(pMessage->m_action.m_int1, 3);
    EXPECT_EQ(pMessage->m_action.m_string1, "SPWI101");
}

TEST_F(ContainerInteractionTest, OpeningATrapFiresItOnceUnlessItResets)
{
    Writer::Container chest = Chest();
    chest.trapped = 1;
    CGameContainer& container = LoadContainer(chest);
    CAIObjectType opener;
    // Triggers and messages left from loading are dropped, so the exact lists below hold only what
    // the openings cause.
    container.ClearTriggers();
    m_app->m_cMessageQueue.RemoveAll();
    container.OnOpened(opener);
    EXPECT_EQ(Triggers(container), std::vector<int16_t>{82});
    EXPECT_EQ(container.m_trapped, 0);
    EXPECT_EQ(Queued(), "O");
    container.OnOpened(opener);
    // The triggers were not cleared in between: 82 is from the first opening, which sprang the
    // trap, and 157 from the second, which found it disarmed.
    EXPECT_EQ(Triggers(container), (std::vector<int16_t>{82, 157}));

    container.ClearTriggers();
    m_app->m_cMessageQueue.RemoveAll();
    container.m_trapped = 1;
    container.m_flags = CGameContainer::FLAG_RESET_TRAP;
    container.OnOpened(opener);
    container.OnOpened(opener);
    EXPECT_EQ(Triggers(container), (std::vector<int16_t>{82, 82}));
    EXPECT_EQ(container.m_trapped, 1);
    // With the reset flag the trap state never changes, and no status message is sent.
    EXPECT_EQ(Queued(), "");
}

TEST_F(ContainerInteractionTest, TalkingStartsWithinTwelveCellsOfTheProtagonistOnly)
{
    Writer::Container chest = Chest();
    chest.speakerName = 777;
    chest.dialog = "DCHEST";
    CGameContainer& container = LoadContainer(chest);
    CGameSprite& protagonist = Creature({40, 40}, true, true);
    CGameSprite& companion = Creature({50, 40}, true);
    // The container's cell is (6, 5).
    struct Case {
        CGameSprite* talker;
        POINT at;
        // The value StartDialog returns: -1 when the talk begins, -2 when it is refused.
        int16_t result;
    } cases[] = {
        {&protagonist, {6 * 16 + 12 * 16 + 3, 5 * 12}, -1},
        {&protagonist, {6 * 16, 5 * 12 - 12 * 12}, -1},
        {&protagonist, {6 * 16 + 13 * 16, 5 * 12}, -2},
        {&companion, {6 * 16, 5 * 12}, -2},
    };
    for (const Case& c : cases) {
        // Cells are 16 by 12 pixels. The first case has x = 96 + 192 + 3 = 291, cell 18, which is
        // 12 cells from 6 and still accepted; the third has x = 304, cell 19, which is 13 away and
        // refused. The companion is refused even on the container's own cell.
        c.talker->m_pos = c.at;
        // A fresh record per case keeps the object id of an earlier success from showing up after
        // a refusal.
        PendingDialog() = CPendingDialogRecord();
        EXPECT_EQ(container.StartDialog(c.talker), c.result) << c.at.x << "," << c.at.y;
        EXPECT_EQ(PendingDialog().m_objectId, c.result == -1 ? container.GetId() : -1);
    }
    // The last case was refused, so the record is still in its reset state.
    EXPECT_EQ(PendingDialog().m_startKind, 0);
    protagonist.m_pos = {100, 60};
    EXPECT_EQ(container.StartDialog(&protagonist), -1);
    EXPECT_EQ(PendingDialog().m_startKind, 15);
    EXPECT_EQ(PendingDialog().m_value, 5);
    EXPECT_EQ(PendingDialog().m_speakerName, 777u);
    EXPECT_TRUE(PendingDialog().m_dialog == CResourceName("DCHEST"));
    // Counts the successful starts: two from the table and the one just made.
    EXPECT_EQ(Global("DIALOG_WITH_DOORS"), 3);
    std::vector<CScriptAction> handed = Handed(protagonist.GetId());
    ASSERT_FALSE(handed.empty());
    // The queue still holds actions from the earlier talks, so the newest one is at the back.
    EXPECT_EQ(handed.back().m_id, 139);

    // Without speaker and dialogue there is nothing to say.
    container.m_dialogSpeakerName = static_cast<DWORD>(-1);
    container.m_dialog = CResourceName();
    EXPECT_EQ(container.StartDialog(&protagonist), -2);
}

TEST_F(ContainerInteractionTest, PointersFollowTheModeAndTheCursorNumber)
{
    CGameContainer& container = LoadContainer(Chest());
    struct Case {
        int16_t mode;
        uint8_t cursor;
        bool members;
        uint32_t flags;
        uint16_t trapped, detected;
        // With cursor 36, a detected trap gives 38 even when flag bit 1 is set; an undetected one
        // does not count, so that bit gives 26, and without it the pointer stays 36. The other
        // cursor numbers tried in mode 2 come out unchanged.
        int32_t pointer;
    } cases[] = {
        {0, 255, true, 0, 0, 0, 2},     {0, 255, false, 0, 0, 0, 0},   {2, 36, true, 1, 1, 1, 38},
        {2, 36, true, 1, 1, 0, 26},     {2, 36, true, 0, 1, 0, 36},    {2, 12, true, 1, 0, 0, 12},
        {2, 20, true, 0, 0, 0, 20},     {3, 255, true, 0, 0, 0, 16},   {2, 77, true, 0, 0, 0, 77},
        {9, 255, true, 0, 0, 0, 0},
    };
    CGameSprite& member = Creature({40, 40}, true);
    for (const Case& c : cases) {
        m_game->selectionGroup.Clear();
        if (c.members)
            m_game->selectionGroup.AddMember(&member);
        m_game->interactionMode = c.mode;
        m_game->targetKind = c.cursor;
        container.m_flags = c.flags;
        container.m_trapped = c.trapped;
        container.m_trapDetected = c.detected;
        // Starts from a value no case expects, so a call that sets no pointer cannot pass on the
        // previous case's result.
        m_app->m_pVtxCursor->m_nCurrentPointer = -1;
        container.SetCursor(0);
        // The cursor is widened to int because a uint8_t would be printed as a character.
        EXPECT_EQ(Pointer(), c.pointer) << c.mode << "/" << int(c.cursor);
    }
}

TEST_F(ContainerInteractionTest, AClickWalksTheLeaderUpAndOpensTheContainer)
{
    CGameContainer& container = LoadContainer(Chest());
    CGameSprite& leader = Creature({40, 40}, true, true);
    CGameSprite& other = Creature({60, 40}, true, true);
    // A real point is set first, so that the -1 afterwards proves the click cleared it.
    m_game->targetPoint = {5, 5};
    container.OnClicked({100, 60});
    EXPECT_EQ(m_game->targetPoint.x, -1);
    std::vector<CScriptAction> first = Handed(leader.GetId());
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].m_id, 112);
    EXPECT_EQ(first[0].m_int1, container.GetId());
    EXPECT_EQ(first[1].m_id, 23);
    EXPECT_EQ(first[1].m_point.x, 100);
    // The second creature may be handed actions, but only ones with id 0; an empty list passes
    // too.
    for (const CScriptAction& action : Handed(other.GetId()))
        EXPECT_EQ(action.m_id, 0);

    // Talking to it with the talk cursor, with and without a dialogue.
    m_app->m_cMessageQueue.RemoveAll();
    m_game->interactionMode = 2;
    m_game->targetKind = 18;
    container.OnClicked({100, 60});
    // No speaker or dialogue is set yet, so the click takes the one-sided path and the leader's
    // first action is 23 instead of 139.
    EXPECT_EQ(Global("DIALOG_ONE_SIDED"), 1);
    ASSERT_FALSE(Handed(leader.GetId()).empty());
    EXPECT_EQ(Handed(leader.GetId()).front().m_id, 23);
    m_app->m_cMessageQueue.RemoveAll();
    container.m_dialogSpeakerName = 12;
    container.m_dialog = CResourceName("DCHEST");
    container.OnClicked({100, 60});
    EXPECT_EQ(Global("DIALOG_WITH_DOORS"), 1);
    // A talk begun by a click is recorded with start kind 10, where the direct StartDialog call
    // above gave 15; the value 5 is the same.
    EXPECT_EQ(PendingDialog().m_startKind, 10);
    EXPECT_EQ(PendingDialog().m_value, 5);
    ASSERT_FALSE(Handed(leader.GetId()).empty());
    EXPECT_EQ(Handed(leader.GetId()).front().m_id, 139);

    // An unknown cursor number passes the click on.
    m_app->m_cMessageQueue.RemoveAll();
    m_game->targetKind = 99;
    container.OnClicked({100, 60});
    EXPECT_TRUE(Handed(leader.GetId()).empty());
}

TEST_F(ContainerInteractionTest, TheOutlineShowsUnderThePointerAndWhileTheHighlightRuns)
{
    CGameContainer& container = LoadContainer(Chest());
    PrepareDrawing();
    Creature({40, 40}, true, true);
    const POINT inside = {100, 60};

    m_pArea->hoverObjectId = container.GetId();
    container.Render(m_pArea, &m_mode, 0);
    EXPECT_TRUE(TintedWith(inside.x, inside.y, 0xFFFF00));
    EXPECT_EQ(PixelAt(60, 60), kWhite);

    // The canvas is made white again, otherwise the tint from the hover pass would remain and hide
    // whether this pass drew anything.
    m_mode.Fill(m_mode.ToPixel(kWhite));
    m_pArea->hoverObjectId = -1;
    container.Render(m_pArea, &m_mode, 0);
    EXPECT_EQ(PixelAt(inside.x, inside.y), kWhite);
    container.m_highlightTicks = 5;
    container.Render(m_pArea, &m_mode, 0);
    // The highlight alone draws the outline, in a different colour from the hover one.
    EXPECT_TRUE(TintedWith(inside.x, inside.y, 0x0000FF));

    m_mode.Fill(m_mode.ToPixel(kWhite));
    // Hover is set again and the test has not cleared the highlight, so the inactive flag has to
    // override both.
    container.m_flags = CGameContainer::FLAG_INACTIVE;
    m_pArea->hoverObjectId = container.GetId();
    container.Render(m_pArea, &m_mode, 0);
    EXPECT_EQ(PixelAt(inside.x, inside.y), kWhite);
    EXPECT_FALSE(container.IsOver(inside));
}

TEST_F(ContainerInteractionTest, TheHighlightGuardIsTheMessageLayersFlag)
{
    EXPECT_FALSE(IsHighlightEchoGuardUp());
    m_app->GetMessageLayer()->m_bApplyingHighlight = 1;
    EXPECT_TRUE(IsHighlightEchoGuardUp());
    // Lowered again so that nothing running after the check sees the guard up.
    m_app->GetMessageLayer()->m_bApplyingHighlight = 0;
}

} // namespace
