// The dialogue resource's reader: the header's mixed pair order, the states
// in trigger order, the transitions' texts, and the checks that keep every
// table and text inside the resource.
#include "game/CGameDialog.h"

#include "fixtures/DialogWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fixtures::DialogWriter;

const BYTE* Data(const std::string& bytes)
{
    return reinterpret_cast<const BYTE*>(bytes.data());
}

BOOL Read(CGameDialog& dialog, const std::string& bytes)
{
    return dialog.ReadTables(Data(bytes), static_cast<uint32_t>(bytes.size()));
}

std::vector<int32_t> OrderedIndexes(const CGameDialog& dialog)
{
    std::vector<int32_t> order;
    for (int i = 0; i < dialog.m_orderedStates.GetSize(); ++i)
        order.push_back(dialog.m_orderedStates.GetAt(i)->m_stateIndex);
    return order;
}

TEST(GameDialogReader, ReadsStatesTransitionsAndTheirTexts)
{
    DialogWriter w;
    const uint32_t greet = w.AddStateTrigger(" \t NumTimesTalkedTo(0) ");
    const uint32_t asks = w.AddTransitionTrigger("Global(\"X\",\"GLOBAL\",1)");
    const uint32_t act = w.AddAction("SetGlobal(\"X\",\"GLOBAL\",2)");
    DialogWriter::Transition reply;
    reply.flags = 0x01 | 0x02 | 0x04 | 0x100;   // an unknown bit is kept
    reply.text = 11;
    reply.journal = 99;                          // not read without 0x10
    reply.trigger = asks;
    reply.action = act;
    reply.nextDialog = "NEXTDLG";
    reply.nextState = 4;
    DialogWriter::Transition end;
    end.flags = 0x08 | 0x10;
    end.text = 12;                               // not read without 0x01
    end.journal = 7;
    w.AddState(10, greet, {reply, end});
    w.AddState(20, DialogWriter::NoIndex, {});

    CGameDialog dialog;
    ASSERT_TRUE(Read(dialog, w.Bytes()));
    ASSERT_EQ(dialog.m_states.GetSize(), 2);
    CGameDialogState* first = dialog.m_states.GetAt(0);
    EXPECT_EQ(first->m_text, 10u);
    EXPECT_EQ(first->m_triggerIndex, greet);
    EXPECT_STREQ(static_cast<LPCSTR>(first->m_triggerText), "NumTimesTalkedTo(0) ");
    ASSERT_EQ(first->GetSize(), 2);
    CGameDialogTransition* t0 = first->GetAt(0);
    EXPECT_EQ(t0->m_flags, 0x107u);
    EXPECT_EQ(t0->m_text, 11u);
    EXPECT_EQ(t0->m_journal, 0xFFFFFFFFu);
    EXPECT_STREQ(static_cast<LPCSTR>(t0->m_triggerText), "Global(\"X\",\"GLOBAL\",1)\n");
    EXPECT_STREQ(static_cast<LPCSTR>(t0->m_actionText), "SetGlobal(\"X\",\"GLOBAL\",2)\n");
    EXPECT_EQ(t0->m_nextDialog, CResourceName("NEXTDLG"));
    EXPECT_EQ(t0->m_nextState, 4);
    EXPECT_EQ(t0->m_number, 255);
    EXPECT_EQ(t0->m_index, 0);
    CGameDialogTransition* t1 = first->GetAt(1);
    EXPECT_EQ(t1->m_text, 0xFFFFFFFFu);
    EXPECT_EQ(t1->m_journal, 7u);
    EXPECT_TRUE(t1->m_triggerText.IsEmpty());
    EXPECT_EQ(t1->m_index, 1);
    EXPECT_EQ(dialog.m_states.GetAt(1)->GetSize(), 0);
    EXPECT_TRUE(dialog.m_states.GetAt(1)->m_triggerText.IsEmpty());
}

TEST(GameDialogReader, TransitionTriggerTextsByIndexAndLength)
{
    DialogWriter w;
    const uint32_t empty = w.AddTransitionTrigger("");
    const uint32_t one = w.AddTransitionTrigger("x");
    const uint32_t two = w.AddTransitionTrigger("ab");
    const uint32_t none = w.AddAction("");
    auto withTrigger = [](uint32_t index) {
        DialogWriter::Transition t;
        t.flags = 0x02;
        t.trigger = index;
        return t;
    };
    DialogWriter::Transition noAction;
    noAction.flags = 0x04;
    noAction.action = DialogWriter::NoIndex;
    DialogWriter::Transition emptyAction;
    emptyAction.flags = 0x04;
    emptyAction.action = none;
    w.AddState(1, DialogWriter::NoIndex,
               {withTrigger(DialogWriter::NoIndex), withTrigger(empty), withTrigger(one), withTrigger(two),
                withTrigger(57), noAction, emptyAction});
    CGameDialog dialog;
    ASSERT_TRUE(Read(dialog, w.Bytes()));
    CGameDialogState* s = dialog.m_states.GetAt(0);
    ASSERT_EQ(s->GetSize(), 7);
    const char* expected[] = {"False()\n", "True()\n", "True()\n", "ab\n", "False()\n"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(static_cast<LPCSTR>(s->GetAt(i)->m_triggerText), expected[i]) << i;
        EXPECT_EQ(s->GetAt(i)->m_triggerUncompiled, 1) << i;
    }
    EXPECT_TRUE(s->GetAt(5)->m_actionText.IsEmpty());
    EXPECT_STREQ(static_cast<LPCSTR>(s->GetAt(6)->m_actionText), "\n");
    EXPECT_EQ(s->GetAt(6)->m_actionUncompiled, 1);
}

TEST(GameDialogReader, StatesAreOrderedByTriggerIndexWithTiesInFileOrder)
{
    DialogWriter w;
    for (int i = 0; i < 3; ++i)
        w.AddStateTrigger("True()");
    w.AddState(0, 2, {});
    w.AddState(1, DialogWriter::NoIndex, {});
    w.AddState(2, 0, {});
    w.AddState(3, 2, {});
    w.AddState(4, 1, {});
    w.AddState(5, 0, {});
    CGameDialog dialog;
    ASSERT_TRUE(Read(dialog, w.Bytes()));
    EXPECT_EQ(OrderedIndexes(dialog), (std::vector<int32_t>{2, 5, 4, 0, 3, 1}));
}

TEST(GameDialogReader, TablesAndTextsOutsideTheResource)
{
    DialogWriter base;
    const uint32_t trigger = base.AddStateTrigger("See(Player1)");
    DialogWriter::Transition t;
    t.flags = 0x02 | 0x04;
    t.trigger = 0;
    t.action = 0;
    base.AddTransitionTrigger("True()");
    base.AddAction("Wait(1)");
    base.AddState(1, trigger, {t, t});

    struct Case {
        const char* what;
        uint32_t field, value;
    };
    // A state or transition table outside the data leaves the dialogue empty.
    for (const Case& c : {Case{"state count", 8, 0x10000000}, Case{"state offset", 12, 0xFFFFFFF0},
                          Case{"transition count", 16, 0xFFFFFFFF}, Case{"transition offset", 20, 0x7FFFFFFF}}) {
        CGameDialog dialog;
        EXPECT_FALSE(Read(dialog, DialogWriter(base).OverrideHeaderField(c.field, c.value).Bytes())) << c.what;
        EXPECT_EQ(dialog.m_states.GetSize(), 0) << c.what;
        EXPECT_EQ(dialog.m_orderedStates.GetSize(), 0) << c.what;
    }

    // A text table outside the data: its texts count as index -1.
    {
        CGameDialog dialog;
        ASSERT_TRUE(Read(dialog, DialogWriter(base).OverrideHeaderField(24, 0xFFFFFFF8).Bytes()));
        EXPECT_EQ(dialog.m_states.GetAt(0)->m_triggerIndex, 0xFFFFFFFFu);
        EXPECT_TRUE(dialog.m_states.GetAt(0)->m_triggerText.IsEmpty());
    }
    // A text that leaves the data: the trigger never holds, the action is
    // empty.
    {
        std::string bytes = base.Bytes();
        const uint32_t entry = base.TransitionTriggerTableOffset();
        platform::WriteLE32(reinterpret_cast<uint8_t*>(bytes.data()) + entry + 4, 0x7FFFFFFF);
        const uint32_t action = base.ActionTableOffset();
        platform::WriteLE32(reinterpret_cast<uint8_t*>(bytes.data()) + action, 0xFFFFFFFE);
        CGameDialog dialog;
        ASSERT_TRUE(Read(dialog, bytes));
        EXPECT_STREQ(static_cast<LPCSTR>(dialog.m_states.GetAt(0)->GetAt(0)->m_triggerText), "False()\n");
        EXPECT_TRUE(dialog.m_states.GetAt(0)->GetAt(0)->m_actionText.IsEmpty());
    }
    // A state's transitions past the transition table are dropped.
    {
        std::string bytes = base.Bytes();
        platform::WriteLE32(reinterpret_cast<uint8_t*>(bytes.data()) + base.StateTableOffset() + 4, 1);
        platform::WriteLE32(reinterpret_cast<uint8_t*>(bytes.data()) + base.StateTableOffset() + 8, 0xFFFFFFFF);
        CGameDialog dialog;
        ASSERT_TRUE(Read(dialog, bytes));
        EXPECT_EQ(dialog.m_states.GetAt(0)->GetSize(), 1);
    }
}

TEST(GameDialogReader, AResourceNoLargerThanItsHeaderIsFatal)
{
    const std::string header = DialogWriter().Bytes();
    ASSERT_EQ(header.size(), DialogWriter::HeaderSize);
    CGameDialog dialog;
    EXPECT_FALSE(Read(dialog, header));
    EXPECT_EXIT(dialog.Parse(Data(header), DialogWriter::HeaderSize, 1, 2), ::testing::ExitedWithCode(3),
                "dialogue without tables");
}

TEST(GameDialogReader, ParticipantsAreListedOnceAndEndForgetsThem)
{
    CGameDialog dialog;
    dialog.AddParticipant(5);
    dialog.AddParticipant(9);
    dialog.AddParticipant(5);
    EXPECT_EQ(dialog.m_participants.GetCount(), 2);
    EXPECT_TRUE(dialog.IsParticipant(9));
    dialog.m_active = 1;
    dialog.m_chosen = 3;
    dialog.EndDialog();
    EXPECT_EQ(dialog.m_active, 0);
    EXPECT_EQ(dialog.m_chosen, -1);
    EXPECT_FALSE(dialog.IsParticipant(5));
}

} // namespace
