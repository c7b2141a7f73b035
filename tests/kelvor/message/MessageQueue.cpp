// The message queue's own list handling, and the multiplayer settings'
// permission sets after a reset.
#include "app/CKelvorDravek.h"
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "message/CMultiplayerSettings.h"
#include "object/CGameObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Records its run and its deletion in a shared log; a message may queue a
// follow-up when it runs.
struct LoggingMessage : CMessage {
    // Source and target are -1 because the queue tests need no object. The log is written to by
    // the destructor as well, so it must outlive the message.
    LoggingMessage(std::string* log, char name, CMessageQueue* queueOnRun = nullptr, char followUp = 0)
        : CMessage(-1, -1), m_log(log), m_name(name), m_queue(queueOnRun), m_followUp(followUp)
    {
    }
    // A run leaves the name and a deletion leaves a tilde, so "a~" means run and then deleted, and
    // a lone "~" means deleted without having run.
    ~LoggingMessage() override { *m_log += '~'; }
    void Run() override
    {
        *m_log += m_name;
        // The follow-up is given no queue of its own, so the chain ends after one step.
        if (m_queue != nullptr)
            m_queue->Queue(new LoggingMessage(m_log, m_followUp));
    }
    std::string* m_log;
    char m_name;
    CMessageQueue* m_queue;
    char m_followUp;
};

TEST(MessageQueue, RunsInPostingOrderAndRunsFollowUpsInTheSamePass)
{
    std::string log;
    CMessageQueue queue;
    EXPECT_EQ(queue.Queue(new LoggingMessage(&log, 'a', &queue, 'c')), 0);
    EXPECT_EQ(queue.Queue(new LoggingMessage(&log, 'b')), 0);
    EXPECT_EQ(log, "");

    // Running a posts c behind b while the pass is under way. The pass goes on until the list is
    // empty, and each message is deleted before the next one runs, hence a~, b~, c~.
    queue.RunMessages();
    EXPECT_EQ(log, "a~b~c~");
    EXPECT_TRUE(queue.m_list.IsEmpty());
}

TEST(MessageQueue, RunAtOnceRunsAndDeletesInsideQueue)
{
    std::string log;
    CMessageQueue queue;
    // With this flag Queue runs and deletes the message before it returns, so a caller may not
    // touch the pointer afterwards.
    queue.m_bRunAtOnce = 1;
    EXPECT_EQ(queue.Queue(new LoggingMessage(&log, 'a')), 0);
    EXPECT_EQ(log, "a~");
    EXPECT_TRUE(queue.m_list.IsEmpty());
}

TEST(MessageQueue, RemoveAllAndTheDestructorDeleteWithoutRunning)
{
    std::string log;
    {
        // The inner block ends the queue's life before the log's, so the destructor's deletions
        // can still be read below.
        CMessageQueue queue;
        queue.RemoveAll(); // empty: nothing happens
        queue.Queue(new LoggingMessage(&log, 'a'));
        queue.RemoveAll();
        EXPECT_EQ(log, "~");
        queue.RunMessages();
        EXPECT_EQ(log, "~");
        queue.Queue(new LoggingMessage(&log, 'b'));
        queue.Queue(new LoggingMessage(&log, 'c'));
    }
    // One tilde from RemoveAll and two from the destructor, for b and c; no letter, so none of the
    // three ran.
    EXPECT_EQ(log, "~~~");
}

TEST(GamePermission, ANewSetAllowsEverythingAndSettersChangeWhatTheySay)
{
    CGamePermission permissions;
    for (int32_t n = 0; n < CGamePermission::PERMISSION_COUNT; ++n)
        EXPECT_EQ(permissions.GetPermission(n), 1) << n;
    // One entry is cleared, then the whole set is read, so a setter that spills into a
    // neighbouring permission is caught.
    permissions.SetPermission(3, 0);
    for (int32_t n = 0; n < CGamePermission::PERMISSION_COUNT; ++n)
        EXPECT_EQ(permissions.GetPermission(n), n == 3 ? 0 : 1) << n;
    permissions.SetAllPermissions(0);
    for (int32_t n = 0; n < CGamePermission::PERMISSION_COUNT; ++n)
        EXPECT_EQ(permissions.GetPermission(n), 0) << n;
}

// A message of a given kind and target.
struct KindMessage : LoggingMessage {
    KindMessage(std::string* log, char name, int16_t kind, int32_t target) : LoggingMessage(log, name), m_kind(kind)
    {
        // The base constructor set the target to -1, so the wanted id is stored afterwards.
        m_targetId = target;
    }
    // AddMessage decides by this kind whether to queue, drop or refuse the message.
    int16_t GetCommType() override { return m_kind; }
    uint8_t GetMsgType() override { return 'C'; }
    uint8_t GetMsgSubType() override { return 'A'; }
    int16_t m_kind;
};

// A frame for the message layer and a registry with one live and one
// deleted object.
class AddMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pSaved = g_pObjectRegistry;
        // The global registry is pointed at the fixture's own and put back in TearDown, since this
        // one goes away with the fixture.
        g_pObjectRegistry = &m_registry;
        CGameObject* pObject = new CGameObject;
        m_registry.Add(&m_liveId, pObject, INFINITE);
        m_registry.Add(&m_deletedId, new CGameObject, INFINITE);
        CGameObject* pDeleted = nullptr;
        // Delete takes the object out and hands it back through the pointer, and the test frees
        // it. What remains is an id that was once valid but no longer names an object.
        m_registry.Delete(m_deletedId, 0, &pDeleted, INFINITE);
        delete pDeleted;
    }
    void TearDown() override { g_pObjectRegistry = m_pSaved; }

    CKelvorDravek m_app;
    CGameObjectRegistry m_registry{10, 10};
    CGameObjectRegistry* m_pSaved = nullptr;
    int32_t m_liveId = -1;
    int32_t m_deletedId = -1;
    CMessageQueue m_queue;
    std::string m_log;
};

TEST_F(AddMessageTest, OutsideASessionEachKindRunsOrIsDroppedAsItSays)
{
    struct Case {
        int16_t kind;
        int32_t target;
        // 0 does not mean that the message will run: kinds 3 and 5 also give 0 though they are
        // dropped. -1 stands for a refusal, as when kind 1 has no live target.
        int16_t result;
        const char* logAfterAdd;   // deletions of messages dropped at once
        const char* logAfterRun;
    };
    const int32_t nLive = m_liveId;
    // Kind 1 needs a live target: with -1 or the deleted id it is deleted at once and the log
    // reads "~". Kinds 3 and 5 are dropped even with a live target. In the dropped cases the
    // second log equals the first, as RunMessages finds nothing to run.
    const Case cases[] = {
        {1, nLive, 0, "", "a~"},
        {1, -1, -1, "~", "~"},
        {1, m_deletedId, -1, "~", "~"},
        {2, nLive, 0, "", "a~"},
        {2, -1, 0, "", "a~"},   // kind 2 runs here whatever its target
        {3, nLive, 0, "~", "~"},
        {4, nLive, 0, "", "a~"},
        {5, nLive, 0, "~", "~"},
    };
    for (const Case& c : cases) {
        m_log.clear();
        EXPECT_EQ(m_queue.AddMessage(new KindMessage(&m_log, 'a', c.kind, c.target), 0), c.result) << c.kind;
        EXPECT_EQ(m_log, c.logAfterAdd) << c.kind;
        m_queue.RunMessages();
        EXPECT_EQ(m_log, c.logAfterRun) << c.kind;
    }

    // An unknown kind stays the caller's.
    KindMessage cUnknown(&m_log, 'u', 6, nLive);
    EXPECT_EQ(m_queue.AddMessage(&cUnknown, 0), -1);
    EXPECT_TRUE(m_queue.m_list.IsEmpty());
}

TEST_F(AddMessageTest, TheQueueOnlyFlagQueuesKinds2To5AndRunAtOnceRunsThemInAddMessage)
{
    for (int16_t nKind = 2; nKind <= 5; ++nKind) {
        m_log.clear();
        // With the flag the answer is 1 instead of 0, and kinds 3 and 5, which are dropped without
        // it, are queued and run as well.
        EXPECT_EQ(m_queue.AddMessage(new KindMessage(&m_log, 'q', nKind, m_liveId), 1), 1) << nKind;
        EXPECT_EQ(m_log, "");
        m_queue.RunMessages();
        EXPECT_EQ(m_log, "q~") << nKind;
    }
    m_queue.m_bRunAtOnce = 1;
    // These are the kinds that run outside a session. With run-at-once on, the log is already "r~"
    // when AddMessage returns, with no RunMessages needed.
    for (int16_t nKind : {1, 2, 4}) {
        m_log.clear();
        EXPECT_EQ(m_queue.AddMessage(new KindMessage(&m_log, 'r', nKind, m_liveId), 0), 0) << nKind;
        EXPECT_EQ(m_log, "r~") << nKind;
    }
}

TEST_F(AddMessageTest, AnUntakenDialogueAnswerEndsTheConversationWhenItsTicksRunOut)
{
    CGameMessageLayer& cLayer = *m_app.GetMessageLayer();
    cLayer.m_bDialogRequestPending = 1;
    cLayer.m_bDialogReplyReady = 1;
    cLayer.m_nDialogReplyTicks = 1;
    // Each RunMessages takes one tick off, here from 1 to 0. The conversation ends on the pass
    // that finds the count already at 0, not on the one that brings it there.
    m_queue.RunMessages();
    EXPECT_EQ(cLayer.m_nDialogReplyTicks, 0);
    m_queue.RunMessages();   // outside a session the end changes nothing
    EXPECT_EQ(cLayer.m_nDialogReplyTicks, -1);

    // In a session the end clears the request and the answer.
    m_app.m_network.m_sessionActive = TRUE;
    // Starting from 0, the next pass is the one that ends the conversation. In a session the count
    // stays at 0, where the pass outside one took it to -1.
    cLayer.m_nDialogReplyTicks = 0;
    m_queue.RunMessages();
    EXPECT_EQ(cLayer.m_nDialogReplyTicks, 0);
    EXPECT_EQ(cLayer.m_bDialogRequestPending, 0);
    EXPECT_EQ(cLayer.m_bDialogReplyReady, 0);
    // Switched off again so that the fixture is torn down outside a session.
    m_app.m_network.m_sessionActive = FALSE;
}

TEST(MultiplayerSettings, TheResetGivesTheHostSlotEverythingAndOthersOnlyModifyCharacters)
{
    CMultiplayerSettings settings;
    // Values that differ from the expected ones, so that each check below shows the reset at work
    // and not a leftover from construction.
    settings.importCharacters = 3;
    settings.dialogueOwner = 9;
    settings.playerPermissions[3].SetAllPermissions(1);
    settings.InitializeSettings();

    for (int32_t n = 0; n < CGamePermission::PERMISSION_COUNT; ++n) {
        // Slot 3 was given every permission above, so the reset has to take rights away as well as
        // grant them. The default set ends up the same as slot 3.
        const uint8_t others = n == CGamePermission::MODIFY_CHARACTERS ? 1 : 0;
        EXPECT_EQ(settings.playerPermissions[0].GetPermission(n), 1) << n;
        EXPECT_EQ(settings.playerPermissions[3].GetPermission(n), others) << n;
        EXPECT_EQ(settings.defaultPermissions.GetPermission(n), others) << n;
    }
    EXPECT_EQ(settings.importCharacters, 7);
    EXPECT_EQ(settings.restrictStores, 1);
    EXPECT_EQ(settings.acceptNewPlayers, 1);
    EXPECT_EQ(settings.optionB, 0);
    EXPECT_EQ(settings.optionC, 1);
    EXPECT_EQ(settings.dialogueOwner, 0u);
    EXPECT_EQ(settings.characterController[0], 0u); // no session: nobody hosts
}

} // namespace
