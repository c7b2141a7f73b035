// Global memory blocks and clipboard text: the copy and paste of an edit
// field, checked handles, the clipboard's ownership of its blocks.
#include "win32/Clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <thread>

namespace {

// Copies the text with its terminating zero into a new movable block, so "second" takes 7 bytes.
// The block is unlocked again before it is returned, and it belongs to the caller until
// SetClipboardData accepts it. Returns null when the allocation fails.
HGLOBAL TextBlock(const char* text)
{
    size_t n = std::strlen(text) + 1;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, n);
    if (h != nullptr) {
        std::memcpy(GlobalLock(h), text, n);
        GlobalUnlock(h);
    }
    return h;
}

// Opens and closes the clipboard itself, so it must not be called while a test still holds it
// open; that gives "<not opened>". The text is copied out before the close because the block stays
// the clipboard's, which is also why it is not freed here.
std::string Paste()
{
    if (!OpenClipboard(nullptr))
        return "<not opened>";
    std::string text = "<none>";
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        const char* p = static_cast<const char*>(GlobalLock(h));
        // The block's size bounds the search for the zero: 4 bytes without one give 4 characters,
        // not a read past the end.
        if (p != nullptr)
            text.assign(p, strnlen(p, GlobalSize(h)));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
}

} // namespace

TEST(Clipboard, CopyAndPasteRoundTrip)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL block = TextBlock("Revazi Daviva");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
    // The block is the clipboard's now: the caller may not free it.
    EXPECT_EQ(GlobalFree(block), block);
    ASSERT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(2));
    EXPECT_EQ(Paste(), "Revazi Daviva");
    EXPECT_EQ(Paste(), "Revazi Daviva"); // pasting leaves the text there

    // A new copy replaces the text and releases the old block.
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    // A size of 0 is the answer for a handle that is no longer valid, so it shows that emptying
    // freed the block.
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    HGLOBAL second = TextBlock("second");
    EXPECT_EQ(SetClipboardData(CF_TEXT, second), second);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(Paste(), "second");
}

TEST(Clipboard, TextWithoutTerminatorStopsAtTheBlocksEnd)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(h), "abcd", 4); // no terminating zero
    GlobalUnlock(h);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), h);
    CloseClipboard();
    EXPECT_EQ(Paste(), "abcd");
}

TEST(Clipboard, RefusedDataStaysTheCallers)
{
    HGLOBAL h = TextBlock("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), nullptr); // not open
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(SetClipboardData(2, h), nullptr);       // not text
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    ASSERT_TRUE(CloseClipboard());
    // Null means the free worked, so none of the refusals above took the block over. Had one done
    // so, the handle itself would come back, as in the round trip test.
    EXPECT_EQ(GlobalFree(h), nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), nullptr); // freed
    ASSERT_TRUE(CloseClipboard());
}

TEST(Clipboard, OpenIsExclusive)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Starts as true so that the check below passes only if the thread ran and was refused.
    bool otherOpened = true;
    std::thread([&] { otherOpened = OpenClipboard(nullptr) != FALSE; }).join();
    EXPECT_FALSE(otherOpened);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);

    // Another thread may open it once it is closed, and only it may close it.
    std::promise<void> opened, tried;
    // The two promises fix the order: opened holds this thread until the other has tried to open
    // the clipboard, and tried keeps the other from closing it until the calls here have been
    // refused.
    bool closedByOpener = false;
    std::thread other([&] {
        // The promise is set on failure too, or the wait below would never end; closedByOpener
        // then stays false and fails the test.
        if (!OpenClipboard(nullptr))
            return opened.set_value();
        opened.set_value();
        tried.get_future().wait();
        closedByOpener = CloseClipboard() != FALSE;
    });
    opened.get_future().wait();
    EXPECT_FALSE(CloseClipboard());
    EXPECT_FALSE(OpenClipboard(nullptr));
    // Must come before the join, since the other thread waits for it before it closes the
    // clipboard and ends.
    tried.set_value();
    other.join();
    EXPECT_TRUE(closedByOpener);
    EXPECT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(CloseClipboard());
}

TEST(GlobalMemory, FreedBlocksAreRefused)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 16u);
    EXPECT_EQ(GlobalFree(h), nullptr);

    // Cleared first so that the error code checked next can only come from the failed lock.
    SetLastError(0);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalReAlloc(h, 32, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalFree(h), h); // a second free fails
    EXPECT_EQ(GlobalLock(reinterpret_cast<HGLOBAL>(0x1000)), nullptr);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);

    // A new block never takes a freed block's handle.
    HGLOBAL next = GlobalAlloc(GMEM_MOVEABLE, 16);
    EXPECT_NE(next, h);
    GlobalFree(next);
}

TEST(GlobalMemory, LocksAreCounted)
{
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, 1);
    void* a = GlobalLock(h);
    void* b = GlobalLock(h);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(GlobalUnlock(h)); // one lock left
    // Unlocking returns false both when the last lock goes and when none was held, and only the
    // last error tells the two apart. The 123 proves that the call itself sets the success code.
    SetLastError(123);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    GlobalFree(h);
}

TEST(GlobalMemory, ZeroedAndResizedKeepingContents)
{
    HGLOBAL h = GlobalAlloc(GHND, 8);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p[i], 0) << i;
    std::memcpy(p, "xy", 2);
    GlobalUnlock(h);

    // The handle survives the resize, but the data may move, so the pointer is fetched again
    // afterwards. Bytes 2 to 7 are zero from the first allocation and bytes 8 to 15 from the
    // zeroing flag here.
    ASSERT_EQ(GlobalReAlloc(h, 16, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalSize(h), 16u);
    p = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p, "xy", 2), 0);
    for (int i = 2; i < 16; ++i)
        EXPECT_EQ(p[i], 0) << i;
    GlobalUnlock(h);

    ASSERT_EQ(GlobalReAlloc(h, 1, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), 1u);
    EXPECT_EQ(static_cast<char*>(GlobalLock(h))[0], 'x');
    GlobalUnlock(h);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_T(1) << 40), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    GlobalFree(h);
}
