/*
 * Checks the lifetime rules of kernel handles with an object that counts its live instances: it
 * dies with its last open handle, and a closed handle is refused even while a duplicate keeps the
 * object alive.
 */
#include "win32/Handles.h"

#include <gtest/gtest.h>

namespace {

struct Counted : platform::KernelObject {
    // Shared by all tests here, so each must close its handles or the next one starts with a wrong
    // count.
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};

TEST(Handles, CloseDeletesAndStaleHandleIsRefused)
{
    HANDLE h = platform::MakeHandle(new Counted);
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(CloseHandle(nullptr));
}

TEST(Handles, WaitOnAnObjectThatCannotBeWaitedOnFails)
{
    HANDLE h = platform::MakeHandle(new Counted);
    // The zero timeout keeps the call from blocking.
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    CloseHandle(h);
}

} // namespace

namespace {

TEST(Handles, DuplicateIsADistinctHandleToTheSameObject)
{
    HANDLE first = platform::MakeHandle(new Counted);
    HANDLE second = platform::DuplicateObjectHandle(first);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_EQ(Counted::alive, 1);
    // The closed handle stays refused although the object lives on.
    EXPECT_FALSE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_EQ(Counted::alive, 0);
}

} // namespace
