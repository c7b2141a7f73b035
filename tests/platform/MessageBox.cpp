// Message boxes without a display: queued answers, default buttons, the
// record of every box shown.
#include "win32/MessageBox.h"

#include "backend/Backend.h"
#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// Exercises MessageBoxA in headless mode, where a call returns at once with an answer instead of
// waiting for a click. A call first takes the oldest queued answer; with none queued it answers
// with the default button its style selects. Calls from every thread also go into one shared
// record of caption, text and style, which TakeShownBoxes hands over and clears. That is why SetUp
// insists on headless mode and empties the record before each test.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend::IsHeadless());
        testhooks::TakeShownBoxes();
    }
};

TEST_F(MessageBoxTest, QueuedAnswersComeFirstThenTheDefault)
{
    testhooks::QueueMessageBoxAnswer(IDNO);
    testhooks::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "Quit?", "Game", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Quit?", "Game", MB_YESNOCANCEL | MB_ICONQUESTION), IDCANCEL);
    // The two queued answers are used up, so the same call now falls back to Yes, the first button
    // of the style.
    EXPECT_EQ(MessageBoxA(nullptr, "Quit?", "Game", MB_YESNOCANCEL | MB_ICONQUESTION), IDYES);
}

TEST_F(MessageBoxTest, DefaultButtonFollowsTheStyle)
{
    // The default is found by counting buttons: MB_YESNO shows Yes then No, so MB_DEFBUTTON2
    // selects IDNO. Icon and topmost bits must not disturb the count.
    struct Case {
        UINT style;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST, IDNO},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_ICONERROR | MB_DEFBUTTON2, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON3, IDOK}, // no third button: the first
        {MB_OK | MB_DEFBUTTON2, IDOK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageBoxA(nullptr, "t", "c", c.style), c.answer) << "style 0x" << std::hex << c.style;
}

TEST_F(MessageBoxTest, EveryBoxIsRecordedOnce)
{
    MessageBoxA(nullptr, "An Assertion failed in x.cpp at line number 7", "Assertion",
                MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
    // Null strings are accepted and still recorded: the text becomes empty and the caption becomes
    // "Error".
    MessageBoxA(nullptr, nullptr, nullptr, MB_YESNO);
    std::vector<testhooks::ShownBox> boxes = testhooks::TakeShownBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Assertion");
    EXPECT_EQ(boxes[0].text, "An Assertion failed in x.cpp at line number 7");
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
    EXPECT_EQ(boxes[1].caption, "Error");
    EXPECT_EQ(boxes[1].text, "");
    EXPECT_EQ(boxes[1].style, MB_YESNO);
    EXPECT_TRUE(testhooks::TakeShownBoxes().empty());
}

TEST_F(MessageBoxTest, BoxesFromManyThreadsAreAllRecorded)
{
    constexpr int Threads = 4, Each = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([t] {
            std::string caption = "thread " + std::to_string(t);
            for (int i = 0; i < Each; ++i)
                MessageBoxA(nullptr, "x", caption.c_str(), MB_OK);
        });
    for (std::thread& t : threads)
        t.join();
    // Taken only after every join, so all 4 * 25 = 100 calls have finished.
    std::vector<testhooks::ShownBox> boxes = testhooks::TakeShownBoxes();
    ASSERT_EQ(boxes.size(), static_cast<size_t>(Threads * Each));
    int perThread[Threads] = {};
    // The caption's last character is the thread number, which works only while Threads stays at
    // 10 or below.
    for (const testhooks::ShownBox& b : boxes)
        ++perThread[b.caption.back() - '0'];
    for (int n : perThread)
        EXPECT_EQ(n, Each);
}
