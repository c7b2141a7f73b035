// One player's permission set.
#include "message/CMultiplayerSettings.h"

#include <gtest/gtest.h>

// Each permission starts as 1, so clearing number 3 must leave a single 0 in the whole set.
TEST(GamePermission, OnlyTheNamedPermissionChangesAndNumbersOutsideTheSetChangeNothing)
{
    CGamePermission cPermissions;
    cPermissions.SetPermission(3, 0);
    cPermissions.SetPermission(8, 0);    // a peer may send any number
    cPermissions.SetPermission(-1, 0);
    for (int32_t n = 0; n < CGamePermission::PERMISSION_COUNT; ++n)
        EXPECT_EQ(cPermissions.m_permissions[n], n == 3 ? 0 : 1) << n;
}

TEST(GamePermissionDeathTest, AskingForPermission8IsFatal)
{
    CGamePermission cPermissions;
    // Reading is stricter than writing: a bad number ends the process with code 3. The death test
    // runs this in a child process.
    EXPECT_EXIT(cPermissions.GetPermission(8), ::testing::ExitedWithCode(3),
                "CGamePermission::GetPermission:  Bad Permission requested.");
}
