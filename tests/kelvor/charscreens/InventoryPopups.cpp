// The inventory's pop-up stack: opening and closing over one another, Done
// and Cancel of each pop-up, the message boxes with their options, the rest
// question of the shared rest button and the pop-ups' keys.
#include "kelvor/screen/InventoryRig.h"

#include "creature/CComputedStats.h"
#include "ui/controls/PushButtons.h"
#include "win32/Input.h"

#include <algorithm>
#include <string>
#include <vector>

namespace inventorypopupstest {

std::vector<std::string> g_sounds;

void RecordSound(const char* szSound)
{
    g_sounds.emplace_back(szSound);
}

// A backpack control and the creature slot it stands for.
constexpr uint32_t kBackpackControl = 24;
constexpr int32_t kBackpackSlot = 22;

// A talk-table text that carries a sound, and the sound.
constexpr DWORD kSpokenText = 58938;
constexpr const char* kSpokenSound = "INVRMK4";

} // namespace inventorypopupstest

class InventoryPopupsTest : public InventoryRigTest {
protected:
    void SetUp() override
    {
        InventoryRigTest::SetUp();
        if (HasFatalFailure())
            return;
        inventorypopupstest::g_sounds.clear();
        g_pfnInterfaceSoundListener.store(&inventorypopupstest::RecordSound);
    }
    void TearDown() override
    {
        g_pfnInterfaceSoundListener.store(nullptr);
        InventoryRigTest::TearDown();
    }

    int32_t Top()
    {
        CUILayoutPanel* pTop = Screen().GetTopPopup();
        return pTop == nullptr ? -1 : int32_t(pTop->m_nID);
    }
    int32_t StackSize() { return int32_t(Screen().m_popupStack.GetCount()); }
    // Shown and taking input; shown under another pop-up; not shown.
    bool IsActive(uint32_t panel) { return Panel(panel)->m_bEnabled != 0 && Panel(panel)->m_bActive != 0; }
    bool IsDrawnInactive(uint32_t panel)
    {
        return Panel(panel)->m_bActive == 0 && Panel(panel)->m_bInactiveRender != 0;
    }
    bool IsHidden(uint32_t panel) { return Panel(panel)->m_bEnabled == 0 && Panel(panel)->m_bInactiveRender == 0; }
    std::string ButtonText(uint32_t panel, uint32_t id)
    {
        auto* pButton = Control<CUIControlPushButton>(panel, id);
        return pButton == nullptr ? "<no button>" : NoBlanks(static_cast<LPCSTR>(pButton->GetText()));
    }
    bool ButtonEnabled(uint32_t panel, uint32_t id)
    {
        auto* pButton = Control<CUIControlPushButton>(panel, id);
        return pButton != nullptr && pButton->m_bEnabled != 0;
    }
    static std::string NoBlanks(std::string s)
    {
        s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n'; }), s.end());
        return s;
    }
    std::string MessageText(uint32_t panel) { return NoBlanks(AreaText(panel, 3)); }
    int SoundCount(const std::string& name)
    {
        return int(std::count(inventorypopupstest::g_sounds.begin(), inventorypopupstest::g_sounds.end(), name));
    }
    // Opens a message box as the screen's openers do.
    void OpenMessage(uint32_t panel, int32_t kind, DWORD text, std::vector<DWORD> options)
    {
        Screen().m_messageKind = kind;
        Screen().m_messageText = text;
        for (size_t i = 0; i < options.size(); ++i)
            Screen().SetOptionText(int32_t(i), options[i]);
        Screen().PushPopup(panel);
    }
    // A ring in the first backpack slot of member 0, described by the
    // information pop-up.
    void OpenInfoOnRing()
    {
        ItemDesc ring;
        ring.name = "RING01";
        ring.type = 10;
        PutItem(0, inventorypopupstest::kBackpackSlot, ring);
        Screen().m_popupSlot = inventorypopupstest::kBackpackControl;
        Screen().PushPopup(fixtures::kInvInfoPanel);
    }
};

// A message box opened over the information panel covers it; closing the
// box shows and activates the panel again (with the pop-up sound), and
// closing that empties the stack.
TEST_F(InventoryPopupsTest, MessageBoxOverTheInformationPanelGivesItBack)
{
    AddMember();
    Open(0);
    OpenInfoOnRing();
    ASSERT_EQ(Top(), 5);
    EXPECT_TRUE(IsActive(5));
    EXPECT_EQ(SoundCount("INT_03"), 1);

    OpenMessage(fixtures::kInvMessage1Panel, CVtxScreenInventory::MessageCopyResult, 4249, {28641});
    ASSERT_EQ(Top(), 7);
    EXPECT_EQ(StackSize(), 2);
    EXPECT_TRUE(IsActive(7));
    EXPECT_TRUE(IsDrawnInactive(5));
    EXPECT_EQ(MessageText(7), NoBlanks(Text(4249)));
    EXPECT_EQ(ButtonText(7, 0), NoBlanks(Text(28641)));
    EXPECT_EQ(SoundCount("INT_03"), 2);

    // Enter on a one-option box chooses its option.
    Screen().OnPopupConfirm();
    ASSERT_EQ(Top(), 5);
    EXPECT_TRUE(IsHidden(7));
    EXPECT_TRUE(IsActive(5));
    EXPECT_EQ(SoundCount("INT_03"), 3);
    EXPECT_EQ(Screen().m_popupSlot, int32_t(inventorypopupstest::kBackpackControl));

    Screen().OnPopupConfirm();
    EXPECT_EQ(Top(), -1);
    EXPECT_TRUE(IsHidden(5));
    EXPECT_EQ(Screen().m_popupSlot, -1);
}

// Cancel closes any pop-up and forgets the pop-up slot of panels 4 and 5.
TEST_F(InventoryPopupsTest, CancelClosesEveryKindOfPopup)
{
    AddMember();
    Open(0);
    struct Case {
        uint32_t panel;
        int32_t kind;
        std::vector<DWORD> options;
    };
    const Case cases[] = {
        {4, 0, {}},
        {5, 0, {}},
        {7, CVtxScreenInventory::MessageRestRefused, {28641}},
        {8, CVtxScreenInventory::MessageRest, {4242, 4196}},
        {9, CVtxScreenInventory::MessageIdentify, {4259, 4260, 4196}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        Screen().m_popupSlot = inventorypopupstest::kBackpackControl;
        if (c.panel >= 7)
            OpenMessage(c.panel, c.kind, 4241, c.options);
        else
            Screen().PushPopup(c.panel);
        ASSERT_EQ(Top(), int32_t(c.panel));
        Screen().OnPopupCancel();
        EXPECT_EQ(Top(), -1);
        EXPECT_TRUE(IsHidden(c.panel));
        if (c.panel <= 5)
            EXPECT_EQ(Screen().m_popupSlot, -1);
    }
}

// A pop-up button held down when Esc closes the pop-up, or when the screen
// is left, lets go with it: the capture ends and the button shows
// unpressed, so that the panels take presses again before the late release.
TEST_F(InventoryPopupsTest, ClosingOrLeavingLetsGoOfAHeldButton)
{
    AddMember();
    Open(0);
    auto* pDone = Control<CUIControlPushButton>(fixtures::kInvInfoPanel, 4);
    ASSERT_NE(pDone, nullptr);
    for (bool bLeave : {false, true}) {
        SCOPED_TRACE(bLeave ? "leave" : "Esc");
        OpenInfoOnRing();
        ASSERT_EQ(Top(), 5);
        Press(fixtures::kInvInfoPanel, 4);
        ASSERT_EQ(Screen().m_manager.GetCaptureControl(), pDone);
        ASSERT_EQ(Screen().m_manager.m_nCaptureKind, CUIManager::CaptureLeft);
        if (bLeave)
            Screen().OnDeactivate();
        else
            PressKey(VK_ESCAPE);
        EXPECT_EQ(Screen().m_manager.GetCaptureControl(), nullptr);
        EXPECT_EQ(pDone->m_bPressed, 0);
        if (!bLeave)
            EXPECT_EQ(Top(), -1);
        else
            Screen().OnPopupCancel();
        Release(fixtures::kInvInfoPanel, 4);
        EXPECT_EQ(Top(), -1);
    }
}

// Enter answers a one- or two-option box with option 0 and never the
// three-option identify question, which only Esc closes.
TEST_F(InventoryPopupsTest, EnterLeavesTheThreeOptionQuestionOpen)
{
    AddMember();
    Open(0);
    OpenMessage(fixtures::kInvMessage3Panel, CVtxScreenInventory::MessageIdentify, 4258, {4259, 4260, 4196});
    ASSERT_EQ(Top(), 9);
    EXPECT_EQ(ButtonText(9, 0), NoBlanks(Text(4259)));
    EXPECT_EQ(ButtonText(9, 1), NoBlanks(Text(4260)));
    EXPECT_EQ(ButtonText(9, 2), NoBlanks(Text(4196)));
    Screen().OnPopupConfirm();
    EXPECT_EQ(Top(), 9);
    Screen().OnPopupCancel();
    EXPECT_EQ(Top(), -1);
}

// Done of the split pop-up with no amount takes nothing and still closes.
TEST_F(InventoryPopupsTest, SplitDoneWithoutAmountOnlyCloses)
{
    AddMember();
    ItemDesc arrows;
    arrows.name = "ARROW01";
    arrows.type = 5;
    arrows.maxStack = 40;
    arrows.usage = {12, 0, 0};
    CItem* pStack = PutItem(0, inventorypopupstest::kBackpackSlot, arrows);
    Open(0);
    for (int32_t amount : {0, -1}) {
        Screen().m_popupSlot = inventorypopupstest::kBackpackControl;
        Screen().m_splitAmount = amount;
        Screen().PushPopup(fixtures::kInvSplitPanel);
        Screen().OnPopupConfirm();
        EXPECT_EQ(Top(), -1);
        EXPECT_EQ(Screen().m_popupSlot, -1);
        EXPECT_EQ(Screen().m_pCursorItem, nullptr);
        EXPECT_EQ(SlotItem(0, inventorypopupstest::kBackpackSlot), pStack);
        EXPECT_EQ(pStack->GetUsageCount(0), 12);
    }
    // The amount steps only while the pop-up slot shows an item.
    Screen().m_popupSlot = 30;
    Screen().m_splitAmount = 3;
    Screen().IncreaseSplitCount();
    Screen().DecreaseSplitCount();
    Screen().DecreaseSplitCount();
    EXPECT_EQ(Screen().m_splitAmount, 3);
}

// Done of panels 4 to 6 needs the member held exclusively: while it cannot
// be held, the pop-up stays open.
TEST_F(InventoryPopupsTest, DoneWaitsForTheMember)
{
    const int32_t id = AddMember();
    Open(0);
    Screen().m_popupSlot = inventorypopupstest::kBackpackControl;
    Screen().PushPopup(fixtures::kInvInfoPanel);
    // A stale id stands for a member that cannot be held.
    m_game->m_partyIds[0] = id + 0x10000;
    Screen().OnPopupConfirm();
    EXPECT_EQ(Top(), 5);
    m_game->m_partyIds[0] = id;
    Screen().OnPopupConfirm();
    EXPECT_EQ(Top(), -1);
}

// The rest button: the question with Rest and Cancel; Rest closes it and
// rests (game time passes), Cancel only closes it. Not offered while a
// pop-up is open.
TEST_F(InventoryPopupsTest, RestQuestionAndItsAnswers)
{
    AddMember();
    Open(0);
    DWORD reason = 0;
    ASSERT_TRUE(m_game->CanRest(reason, 0));
    for (int32_t answer : {1, 0}) {
        SCOPED_TRACE(answer);
        m_app->m_pCurrentScreen.store(m_screen);
        const uint32_t before = m_game->m_clock.m_gameTime;
        Screen().RequestRest();
        ASSERT_EQ(Top(), 8);
        EXPECT_EQ(Screen().m_messageKind, CVtxScreenInventory::MessageRest);
        EXPECT_EQ(MessageText(8), NoBlanks(Text(4241)));
        EXPECT_EQ(ButtonText(8, 0), NoBlanks(Text(4242)));
        EXPECT_EQ(ButtonText(8, 1), NoBlanks(Text(4196)));
        EXPECT_TRUE(ButtonEnabled(8, 0));
        EXPECT_TRUE(ButtonEnabled(8, 1));
        // A second press while the question is open changes nothing.
        Screen().RequestRest();
        EXPECT_EQ(StackSize(), 1);

        Screen().OnOption(answer);
        EXPECT_EQ(Top(), -1);
        if (answer == 0)
            EXPECT_GT(m_game->m_clock.m_gameTime - before, 30000u);
        else
            EXPECT_EQ(m_game->m_clock.m_gameTime, before);
    }
}

TEST_F(InventoryPopupsTest, RefusedRestShowsTheReason)
{
    Member dead;
    dead.hitPoints = 0;
    dead.raw = {{CGameSprite::OFS_STATE_FLAGS + 1, uint8_t(CComputedStats::STATE_DEAD >> 8)}};
    AddMember(dead);
    Open(0);
    DWORD reason = 0;
    ASSERT_FALSE(m_game->CanRest(reason, 0));
    const uint32_t before = m_game->m_clock.m_gameTime;
    Screen().RequestRest();
    ASSERT_EQ(Top(), 7);
    EXPECT_EQ(Screen().m_messageKind, CVtxScreenInventory::MessageRestRefused);
    EXPECT_EQ(Screen().m_messageText, reason);
    EXPECT_EQ(MessageText(7), NoBlanks(static_cast<LPCSTR>(CGameScreen::FetchString(reason))));
    EXPECT_EQ(ButtonText(7, 0), NoBlanks(Text(28641)));
    Screen().OnPopupConfirm();
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(m_game->m_clock.m_gameTime, before);
}

// Which options a message kind offers; a refused option does nothing, and
// without a member to hold none is offered.
TEST_F(InventoryPopupsTest, OptionsFollowTheMessageKind)
{
    AddMember();
    Open(0);
    struct Case {
        uint32_t panel;
        int32_t kind;
        std::vector<bool> enabled;
    };
    const Case cases[] = {
        {7, CVtxScreenInventory::MessageRestRefused, {true}},
        {7, CVtxScreenInventory::MessageCopyResult, {true}},
        {7, CVtxScreenInventory::MessageCopyRefused, {true}},
        {8, CVtxScreenInventory::MessageRest, {true, true}},
        {8, CVtxScreenInventory::MessageCopyResult, {true, false}},
        {9, CVtxScreenInventory::MessageRestRefused, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "panel " << c.panel << " kind " << c.kind);
        OpenMessage(c.panel, c.kind, 4241, {28641, 4196, 4196});
        for (size_t i = 0; i < c.enabled.size(); ++i)
            EXPECT_EQ(ButtonEnabled(c.panel, uint32_t(i)), c.enabled[i]) << "option " << i;
        for (size_t i = 0; i < c.enabled.size(); ++i) {
            if (c.enabled[i])
                continue;
            Screen().OnOption(int32_t(i));
            EXPECT_EQ(Top(), int32_t(c.panel)) << "option " << i;
        }
        Screen().OnPopupCancel();
        ASSERT_EQ(Top(), -1);
    }

    // A member that cannot be held: nothing is offered.
    const int32_t id = m_game->m_partyIds[0];
    m_game->m_partyIds[0] = id + 0x10000;
    OpenMessage(7, CVtxScreenInventory::MessageRestRefused, 4241, {28641});
    EXPECT_FALSE(ButtonEnabled(7, 0));
    Screen().OnOption(0);
    EXPECT_EQ(Top(), 7);
    m_game->m_partyIds[0] = id;
    Screen().OnOption(0);
    EXPECT_EQ(Top(), -1);
}

// A message whose string carries a sound speaks it as the box opens.
TEST_F(InventoryPopupsTest, MessageTextSpeaksItsSound)
{
    AddMember();
    Open(0);
    OpenMessage(7, CVtxScreenInventory::MessageCopyResult, inventorypopupstest::kSpokenText, {28641});
    EXPECT_EQ(SoundCount(inventorypopupstest::kSpokenSound), 1);
    EXPECT_EQ(MessageText(7), NoBlanks(Text(inventorypopupstest::kSpokenText)));
    // The old text goes when the box opens again.
    Screen().OnPopupConfirm();
    OpenMessage(7, CVtxScreenInventory::MessageCopyResult, 4249, {28641});
    EXPECT_EQ(MessageText(7), NoBlanks(Text(4249)));
    EXPECT_EQ(SoundCount(inventorypopupstest::kSpokenSound), 1);
}

// The pop-ups' keys: a key that names a control of the top pop-up clicks
// it (and answers true, so that the tick's other keys are dropped); other
// keys, and the information panel's keys for a mode it is not in, are not
// taken. With no pop-up open no key is taken.
TEST_F(InventoryPopupsTest, PopupKeysClickTheirControls)
{
    AddMember();
    Open(0);
    EXPECT_FALSE(Screen().OnPopupKey('D'));
    struct Case {
        uint32_t panel;
        BYTE key;
        int32_t abilitiesMode;
        int32_t actionMode;
        bool taken;
    };
    using S = CVtxScreenInventory;
    const Case cases[] = {
        {4, 'D', -1, -1, true},
        {4, 'C', -1, -1, true},
        {4, 'R', -1, -1, false},
        {5, 'D', -1, -1, true},
        {5, VK_LEFT, -1, -1, true},
        {5, VK_RIGHT, -1, -1, true},
        {5, VK_UP, -1, -1, true},
        {5, VK_DOWN, -1, -1, true},
        {5, VK_PRIOR, -1, -1, true},
        {5, VK_NEXT, -1, -1, true},
        {5, 'A', S::AbilitiesMode, -1, true},
        {5, 'A', S::IdentifyMode, -1, false},
        {5, 'I', S::IdentifyMode, -1, true},
        {5, 'I', S::AbilitiesMode, -1, false},
        {5, 'U', -1, S::UseMode, true},
        {5, 'U', -1, S::TalkAsUseMode, true},
        {5, 'U', -1, S::CopyMode, false},
        {5, 'C', -1, S::CopyMode, true},
        {5, 'C', -1, S::UseMode, false},
        {5, 'T', -1, S::TalkMode, true},
        {5, 'T', -1, S::TalkAsUseMode, false},
        {6, 'D', -1, -1, true},
        {6, 'C', -1, -1, true},
        {7, 'D', -1, -1, true},
        {7, 'C', -1, -1, false},
        {8, 'R', -1, -1, true},
        {8, 'C', -1, -1, true},
        {8, 'D', -1, -1, false},
        {9, 'C', -1, -1, true},
        {9, 'D', -1, -1, false},
        {9, 'R', -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "panel " << c.panel << " key " << int(c.key));
        // The key table alone: the panel is made the top without opening it.
        Screen().m_popupStack.AddTail(Panel(c.panel));
        Screen().m_abilitiesButtonMode = c.abilitiesMode;
        Screen().m_actionButtonMode = c.actionMode;
        // Options that only close their box, or are not offered.
        Screen().m_messageKind = CVtxScreenInventory::MessageRestRefused;
        EXPECT_EQ(Screen().OnPopupKey(c.key) != 0, c.taken);
        Screen().m_popupStack.RemoveAll();
    }
}

// ---- with the item moves and the pop-up controls ----

TEST_F(InventoryPopupsTest, SplitAmountStaysWithinTheStack)
{
    AddMember();
    ItemDesc arrows;
    arrows.name = "ARROW01";
    arrows.type = 5;
    arrows.maxStack = 40;
    arrows.usage = {3, 0, 0};
    PutItem(0, inventorypopupstest::kBackpackSlot, arrows);
    Open(0);
    Screen().m_popupSlot = inventorypopupstest::kBackpackControl;
    Screen().m_splitAmount = 1;
    Screen().PushPopup(fixtures::kInvSplitPanel);
    Screen().DecreaseSplitCount();
    EXPECT_EQ(Screen().m_splitAmount, 1);
    for (int n = 0; n < 4; ++n)
        Screen().IncreaseSplitCount();
    EXPECT_EQ(Screen().m_splitAmount, 3);
    Screen().DecreaseSplitCount();
    EXPECT_EQ(Screen().m_splitAmount, 2);
    // 'D' clicks Done: two come onto the cursor.
    EXPECT_TRUE(Screen().OnPopupKey('D'));
    EXPECT_EQ(Top(), -1);
    ASSERT_NE(Screen().m_pCursorItem, nullptr);
    EXPECT_EQ(Screen().m_pCursorItem->GetUsageCount(0), 2);
    EXPECT_EQ(SlotItem(0, inventorypopupstest::kBackpackSlot)->GetUsageCount(0), 1);
}

TEST_F(InventoryPopupsTest, MessageKeysAnswerTheBox)
{
    AddMember();
    Open(0);
    OpenMessage(8, CVtxScreenInventory::MessageRest, 4241, {4242, 4196});
    const uint32_t before = m_game->m_clock.m_gameTime;
    EXPECT_TRUE(Screen().OnPopupKey('C'));
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(m_game->m_clock.m_gameTime, before);
    OpenMessage(7, CVtxScreenInventory::MessageRestRefused, 4241, {28641});
    EXPECT_TRUE(Screen().OnPopupKey('D'));
    EXPECT_EQ(Top(), -1);
}
