// The message queue's own list handling, and the multiplayer settings'
// permission sets after a reset.
#include "message/CMessage.h"
#include "message/CMultiplayerSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Records its run and its deletion in a shared log; a message may queue a
// follow-up when it runs.
struct LoggingMessage : CMessage {
    LoggingMessage(std::string* log, char name, CMessageQueue* queueOnRun = nullptr, char followUp = 0)
        : CMessage(-1, -1), m_log(log), m_name(name), m_queue(queueOnRun), m_followUp(followUp)
    {
    }
    ~LoggingMessage() override { *m_log += '~'; }
    void Run() override
    {
        *m_log += m_name;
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

    queue.RunMessages();
    EXPECT_EQ(log, "a~b~c~");
    EXPECT_TRUE(queue.m_list.IsEmpty());
}

TEST(MessageQueue, RunAtOnceRunsAndDeletesInsideQueue)
{
    std::string log;
    CMessageQueue queue;
    queue.m_bRunAtOnce = 1;
    EXPECT_EQ(queue.Queue(new LoggingMessage(&log, 'a')), 0);
    EXPECT_EQ(log, "a~");
    EXPECT_TRUE(queue.m_list.IsEmpty());
}

TEST(MessageQueue, RemoveAllAndTheDestructorDeleteWithoutRunning)
{
    std::string log;
    {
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
    EXPECT_EQ(log, "~~~");
}

TEST(GamePermission, ANewSetAllowsEverythingAndSettersChangeWhatTheySay)
{
    CGamePermission permissions;
    for (int32_t n = 0; n < CGamePermission::PERMISSION_COUNT; ++n)
        EXPECT_EQ(permissions.GetPermission(n), 1) << n;
    permissions.SetPermission(3, 0);
    for (int32_t n = 0; n < CGamePermission::PERMISSION_COUNT; ++n)
        EXPECT_EQ(permissions.GetPermission(n), n == 3 ? 0 : 1) << n;
    permissions.SetAllPermissions(0);
    for (int32_t n = 0; n < CGamePermission::PERMISSION_COUNT; ++n)
        EXPECT_EQ(permissions.GetPermission(n), 0) << n;
}

TEST(MultiplayerSettings, TheResetGivesTheHostSlotEverythingAndOthersOnlyModifyCharacters)
{
    CMultiplayerSettings settings;
    settings.importCharacters = 3;
    settings.dialogueOwner = 9;
    settings.playerPermissions[3].SetAllPermissions(1);
    settings.InitializeSettings();

    for (int32_t n = 0; n < CGamePermission::PERMISSION_COUNT; ++n) {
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
