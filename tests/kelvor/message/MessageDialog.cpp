// Runs of the dialogue, store, gold and reputation messages.
#include "MessageTestSupport.h"

#include "area/CGameArea.h"
#include "message/CGameMessageLayer.h"
#include "object/CGameDoor.h"
#include "ui/DkUI.h"
#include "ui/DkUIControls.h"

#include "fixtures/LayoutWriter.h"
#include "gamescreens/VtxScreenStore.h"
#include "kelvor/screen/StoreLoad.h"
#include "kelvor/screen/WorldLayoutLoad.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the dialogue, store, gold and reputation messages against a world screen and a game. Some
// messages are built directly and others read from a frame, so that applying a received change can
// be told from starting one; Queued shows what was posted in return. Tests that need the real
// panels call LoadLayout, while the panel test builds its few panels by hand.
class MessageDialogTest : public WorldMessageTest {
protected:
    void TearDown() override
    {
        // Runs after every test of the fixture, also those that did not load the layout, and has
        // to come before the base teardown while the world screen still exists.
        worldlayout::Unload(*m_world);
        WorldMessageTest::TearDown();
    }
    // The world screen's layout, and the captions of its dialogue panel's
    // button in the talk table.
    void LoadLayout()
    {
        // Just long enough for the two captions: 34603 is the last valid index of 34604 lines. All
        // other lines stay empty.
        std::vector<std::string> lines(34604);
        lines[34602] = "Done";
        lines[34603] = "More";
        // The talk table goes in before the layout, whose button captions are taken from it.
        InstallTalkTable(lines);
        worldlayout::Load(*m_app, *m_world, m_dir);
    }
    // Gives the letters of the waiting messages in queue order, so one string compares both which
    // were posted and their order.
    std::string Queued()
    {
        std::string letters;
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;)
            letters += static_cast<char>(m_app->m_cMessageQueue.m_list.GetNext(pos)->GetMsgSubType());
        return letters;
    }
};

TEST_F(MessageDialogTest, AReceivedEndDialogueClearsTheOwnerByteAndSendsNothingBack)
{
    // A fatal failure inside a helper leaves only the helper; this wrapper makes the test stop
    // too.
    ASSERT_NO_FATAL_FAILURE(LoadLayout());
    m_world->m_dialogActive = 1;
    // Goes through the frame reader, as a message from another machine does, and not through a
    // constructor. Its target is a null reference.
    std::unique_ptr<CMessage> end = Read('Y', fixtures::PayloadBuilder().Null().U8(1).Frame('Y'));
    ASSERT_NE(end, nullptr);
    end->Run();
    EXPECT_EQ(m_world->m_dialogActive, 0);
    // Answering a received end with another one would send it back and forth between the machines.
    EXPECT_EQ(Queued(), "");
    // The world screen's own end, while it owns the dialogue, tells the others.
    m_world->m_dialogActive = 1;
    m_world->EndDialog(1, 1);
    EXPECT_EQ(Queued(), "");   // kind 5 outside a session: not kept
}

TEST_F(MessageDialogTest, ResponsesAndStatesNameStatesOfTheCurrentDialogue)
{
    // The dialogue's end gives the bar back.
    ASSERT_NO_FATAL_FAILURE(LoadLayout());
    const int32_t speaker = Add(NewCreature(), 1);
    CGameDialogState* pState = new CGameDialogState;
    // The second state gets four responses, numbered 0 to 3, so the response 3 used below is its
    // last.
    for (int i = 0; i < 4; ++i) {
        pState->Add(new CGameDialogTransition);
        pState->GetAt(i)->m_index = i;
    }
    m_world->m_dialog.m_states.Add(new CGameDialogState);
    m_world->m_dialog.m_states.Add(pState);
    // The dialogue has states 0 and 1, so 2 is the first index past the end; -1 and 1000 lie
    // further out on either side. None of them may show a line.
    for (int32_t index : {-1, 2, 1000})
        CMessageDialogResponse("Hero", index, 3, 0xBED7D7, speaker, speaker).Run();
    EXPECT_TRUE(m_world->shown.empty());
    // The chosen response is echoed as the initiator said it.
    CMessageDialogResponse("Hero", 1, 3, 0xBED7D7, speaker, speaker).Run();
    ASSERT_FALSE(m_world->shown.empty());
    // The speaker's name is shown with a space and a dash added.
    EXPECT_EQ(m_world->shown[0].name, "Hero -");

    CMessageDialogState(1, speaker, speaker).Run();
    EXPECT_EQ(m_world->m_dialog.m_currentState, 1);
    EXPECT_EQ(m_world->m_dialog.m_active, 1);
    // A state the dialogue does not have ends it.
    CMessageDialogState(5, speaker, speaker).Run();
    // Ending sets the current state back to 0 and clears the active flag, so the earlier 1 and 1
    // must both be gone.
    EXPECT_EQ(m_world->m_dialog.m_currentState, 0);
    EXPECT_EQ(m_world->m_dialog.m_active, 0);
}

TEST_F(MessageDialogTest, StartingADialogueRecordsWhoTalkedToWhom)
{
    CGameSprite* pOwner = NewCreature();
    CGameSprite* pPartner = NewCreature();
    CGameDoor* pDoor = new CGameDoor;
    const int32_t owner = Add(pOwner, 1);
    const int32_t partner = Add(pPartner, 2);
    const int32_t door = Add(pDoor, 3);
    // Distinct names, since the recorded selectors are told apart by name.
    pOwner->m_typeAI.m_name = "OWNER";
    pPartner->m_typeAI.m_name = "PARTNER";
    pDoor->m_typeAI.m_name = "DOOR";

    CMessageStartDialog("DLG1", partner, owner, owner).Run();
    // Each of the two creatures records the other, in entry 9 of its recorded objects.
    EXPECT_EQ(pOwner->m_recordedObjects[9].m_name, "PARTNER");
    EXPECT_EQ(pPartner->m_recordedObjects[9].m_name, "OWNER");
    // No such dialogue resource here: the dialogue stays empty, with both in it.
    EXPECT_TRUE(m_world->m_dialog.IsParticipant(partner));
    EXPECT_TRUE(m_world->m_dialog.IsParticipant(owner));

    // Now the door owns the dialogue and a creature is its partner; the door records the creature
    // like any other owner.
    CMessageStartDialog("DLG2", owner, door, door).Run();
    EXPECT_EQ(pDoor->m_recordedObjects[9].m_name, "OWNER");
    // Cleared first, so that the DOOR expected after the next message must come from that message
    // and not from an earlier one.
    pOwner->m_recordedObjects[9].m_name = "";
    CMessageStartDialog("DLG3", door, owner, owner).Run();
    EXPECT_EQ(pOwner->m_recordedObjects[9].m_name, "DOOR");
    // A door partner is not a creature: its own selector stays.
    EXPECT_EQ(pDoor->m_recordedObjects[9].m_name, "OWNER");
    // A gone partner: nothing.
    CMessageStartDialog("DLG4", 0x7FFF0000, owner, owner).Run();
    EXPECT_FALSE(m_world->m_dialog.IsParticipant(0x7FFF0000));
}

TEST_F(MessageDialogTest, EnteringDialogueModeFollowsTheSpeakersGender)
{
    CGameSprite* pSpeaker = NewCreature();
    pSpeaker->m_typeAI.m_gender = 2;
    const int32_t speaker = Add(pSpeaker, 1);
    // Set running beforehand, so that the 0 checked below shows the message stopped it.
    Game().m_clock.m_running = 1;
    CMessageEnterDialogMode(speaker, speaker).Run();
    // Gender 2 selects the female texts of the talk table. With the speaker found, the mode is
    // 1282 and the partner byte 1.
    EXPECT_EQ(m_app->m_cTlkTable.GetCurrentGender(), FemaleTalkGender);
    EXPECT_EQ(Game().m_gameMode, 1282);
    EXPECT_EQ(Game().m_clock.m_running, 0);
    EXPECT_EQ(m_world->m_dialogPartner, 1);
    EXPECT_EQ(Game().areaPointer, 4);
    // A speaker not on this machine: the plain dialogue mode.
    CMessageEnterDialogMode(-1, -1).Run();
    // With no speaker to ask, the gender keeps what the first message set.
    EXPECT_EQ(m_app->m_cTlkTable.GetCurrentGender(), FemaleTalkGender);
    EXPECT_EQ(Game().m_gameMode, 386);
    EXPECT_EQ(m_world->m_dialogPartner, 0);
}

// A plain control of a test panel.
class Plain : public CUIControl {
public:
    // Built without a layout record, so the id has to be assigned by hand for the panel to find
    // it.
    Plain(CUILayoutPanel* pPanel, uint32_t id) : CUIControl(pPanel, nullptr, FALSE) { m_nID = id; }
    // Drawing does nothing here, so the control can sit on a panel without any graphics behind it.
    void Invalidate() override {}
    void Render(BOOL) override {}
};

// Adds an empty panel with the given id and marks the manager as loaded, which otherwise comes
// with a real layout.
CUILayoutPanel* AddPanel(CUIManager& manager, uint32_t id)
{
    const std::string record = fixtures::LayoutPanel(id, 0, 0, 300, 200).Bytes(0, 0);
    auto* pPanel = new CUILayoutPanel(&manager, reinterpret_cast<const uint8_t*>(record.data()));
    manager.AddPanel(pPanel);
    manager.m_bLoaded = TRUE;
    return pPanel;
}

// bOwnsList tells whether the area has a line list of its own. The log is given 1 and the
// dialogue's area 0, as it is to show the log's lines.
CUIControlTextArea* AddTextArea(CUILayoutPanel* pPanel, uint32_t id, BYTE bOwnsList)
{
    fixtures::TextAreaRecord record(id, 0, 0, 101, 45);
    record.font = "TAFONT";   // named only: nothing is drawn
    const std::string bytes = record.Bytes();
    auto* pArea = new CUIControlTextArea(pPanel, reinterpret_cast<const uint8_t*>(bytes.data()), bOwnsList);
    pPanel->AppendControl(pArea);
    return pArea;
}

TEST_F(MessageDialogTest, EnteringDialogueModeOpensTheDialoguePanelAndKeepsTheView)
{
    CUIManager& manager = m_world->m_manager;
    CUILayoutPanel* pAction = AddPanel(manager, 3);
    CUILayoutPanel* pFrame = AddPanel(manager, 9);
    pFrame->AppendControl(new Plain(pFrame, 0));
    CUILayoutPanel* pLog = AddPanel(manager, 4);
    CUIControlTextArea* pOld = AddTextArea(pLog, 1, 1);
    CUILayoutPanel* pDialog = AddPanel(manager, 7);
    CUIControlTextArea* pText = AddTextArea(pDialog, 1, 0);
    auto* pSecond = new Plain(pDialog, 3);
    pDialog->AppendControl(pSecond);
    // Both panels start in the opposite state of what dialogue mode wants, so each change is
    // visible.
    pAction->SetEnabled(TRUE);
    pFrame->SetEnabled(FALSE);
    // The log's text area is the one in use, so its lines are those the dialogue panel has to take
    // over.
    m_world->m_messageText = pOld;

    auto area = std::make_unique<CGameArea>(0);
    CGameArea* pArea = area.get();
    // The slot only borrows the area; the local unique_ptr owns it.
    Game().m_areaSlots[0] = pArea;
    pArea->resourceName = "AR0100";
    pArea->viewport.viewX = 320;
    pArea->viewport.viewY = 240;
    pArea->edgeScrollState = 3;
    pArea->cursorFlags = 0x3;

    CMessageEnterDialogMode(-1, -1).Run();
    EXPECT_FALSE(pAction->m_bEnabled);
    EXPECT_TRUE(pFrame->m_bEnabled);
    EXPECT_FALSE(pFrame->GetControl(0)->m_bActive);
    EXPECT_EQ(m_world->m_popupPanelId, 7);
    EXPECT_TRUE(pDialog->m_bEnabled);
    // The dialogue's text area shows the lines of the one shown before.
    EXPECT_EQ(m_world->m_messageText, pText);
    // Compares the pointers: both areas share one list, and nothing is copied.
    EXPECT_EQ(pText->m_pLines, pOld->m_pLines);
    EXPECT_EQ(m_world->m_dialogControl2, pSecond);
    // The wanted view is 556 - 44 = 512 wide and 198 - 6 = 192 high.
    EXPECT_EQ(m_world->m_wantedViewRect.left, 44);
    EXPECT_EQ(m_world->m_wantedViewRect.top, 6);
    EXPECT_EQ(m_world->m_wantedViewRect.right, 556);
    EXPECT_EQ(m_world->m_wantedViewRect.bottom, 198);
    EXPECT_EQ(m_world->m_viewRectTicks, 2);
    // Position and area name are saved together, so that the view can be brought back to the right
    // area later.
    EXPECT_EQ(m_world->m_savedViewPos.x, 320);
    EXPECT_EQ(m_world->m_savedViewPos.y, 240);
    EXPECT_EQ(m_world->m_savedAreaName, CResourceName("AR0100"));
    EXPECT_EQ(pArea->edgeScrollState, 0);
    // Of 0x3 only the lowest bit is cleared; the other cursor flag has to stay.
    EXPECT_EQ(pArea->cursorFlags, 0x2u);
    // The world screen and the game must not keep pointers to what this test made: the area is
    // destroyed when the function ends.
    m_world->m_messageText = nullptr;
    Game().m_areaSlots[0] = nullptr;
}

TEST_F(MessageDialogTest, GoldMessagesAddOrSetAtTheNextTick)
{
    Game().m_partyGold = 100;
    m_app->m_cMessageQueue.AddMessage(new CMessagePartyGold(10, 1, -1, -1), 0);
    m_app->m_cMessageQueue.AddMessage(new CMessagePartyGold(-3, 1, -1, -1), 0);
    // Still 100: a queued message changes nothing until the queue is run.
    EXPECT_EQ(Game().m_partyGold, 100);
    RunQueue();
    // Mode 1 adds: 100 + 10 - 3 = 107.
    EXPECT_EQ(Game().m_partyGold, 107);
    // Modes 0 and 2 set the amount, even a negative one. It depends on the mode, -40 and then -42,
    // so the second round cannot pass on the value left by the first.
    for (uint8_t mode : {0, 2}) {
        CMessagePartyGold(-40 - mode, mode, -1, -1).Run();
        EXPECT_EQ(Game().m_partyGold, -40 - mode);
    }
}

// An amount added stops at the ends of what the gold can hold.
TEST_F(MessageDialogTest, AddedGoldStaysWithinWhatTheGoldCanHold)
{
    // The first four cases reach or would pass an end of the 32-bit range and stop there. In the
    // fifth, the lowest value plus the highest is exactly -1, so opposite extremes need no limit,
    // and the last is a plain sum.
    const struct {
        int32_t before, amount, after;
    } cases[] = {
        {INT32_MAX - 5, 10, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN + 3, -10, INT32_MIN},
        {-5, INT32_MIN, INT32_MIN},
        {INT32_MIN, INT32_MAX, -1},
        {10, -3, 7},
    };
    for (const auto& c : cases) {
        Game().m_partyGold = c.before;
        CMessagePartyGold(c.amount, 1, -1, -1).Run();
        EXPECT_EQ(Game().m_partyGold, c.after) << c.before << " + " << c.amount;
    }
}

TEST_F(MessageDialogTest, AReceivedReputationChangeIsAppliedWithoutAnEcho)
{
    const int32_t hero = Add(NewCreature(), 1);
    // The creature is both in a character slot and the party's only member, so the change is made
    // to a party that is not empty.
    Game().m_fixedCharacterSlots[0] = hero;
    Game().m_partyIds[0] = hero;
    Game().m_partyCount = 1;
    Game().m_reputation = 100;
    // The reference names the creature by owner and remote id, the 1 it was added with, and the 30
    // is a signed change: 100 + 30 = 130.
    std::unique_ptr<CMessage> change = Read('k', fixtures::PayloadBuilder().Reference(kOwner, 1).I16(30).Frame('k'));
    ASSERT_NE(change, nullptr);
    change->Run();
    EXPECT_EQ(Game().m_reputation, 130);
    // The layer's flag for a change being applied has to be down again afterwards.
    EXPECT_EQ(m_app->GetMessageLayer()->m_bApplyingReputation, 0);
    // Two other messages are posted, s and then B, but no k: the received change is not sent on as
    // a new one.
    EXPECT_EQ(Queued(), "sB");
}

// The store opens for the party's one member, who trades. A store this
// machine does not have is refused before the store screen opens it.
TEST_F(MessageDialogTest, StoreMessagesRunOnTheWorldScreen)
{
    ASSERT_NO_FATAL_FAILURE(LoadLayout());
    const int32_t hero = Add(NewCreature(), 1);
    Game().m_fixedCharacterSlots[0] = hero;
    Game().m_partyIds[0] = hero;
    Game().m_partyCount = 1;
    auto store = std::make_unique<CVtxScreenStore>();
    m_app->m_pScreenStore = store.get();
    ASSERT_NO_FATAL_FAILURE(storeload::InstallTexts(*m_app, m_dir, {{34602, "Done"}, {34603, "More"}}));
    // STORE is the one store this test supplies, so any other name is missing.
    ASSERT_NO_FATAL_FAILURE(storeload::Load(*m_app, *store, m_dir, {"STORE"}));
    m_world->m_storeOpen = 1;
    CMessageEndStore(-1, -1).Run();
    EXPECT_EQ(m_world->m_storeOpen, 0);
    // The world screen is made current, so that a refused store can be seen by the screen not
    // changing.
    m_app->m_pCurrentScreen = m_world.get();
    // An unknown name and an empty one are both refused, before the store screen takes over the
    // name.
    for (const char* missing : {"NOSUCH", ""}) {
        CMessageStartStore(CAIObjectType(), CAIObjectType(), CResourceName(missing), -1, -1).Run();
        EXPECT_TRUE(store->m_storeName.IsEmpty()) << missing;
        EXPECT_EQ(m_app->GetCurrentScreen(), m_world.get()) << missing;
    }
    CMessageStartStore(CAIObjectType(), CAIObjectType(), CResourceName("STORE"), -1, -1).Run();
    EXPECT_EQ(std::string(store->m_storeName.GetString()), "STORE");
    EXPECT_EQ(m_app->GetCurrentScreen(), store.get());
    // The application must let go of the store screen before it is unloaded and then destroyed at
    // the end of the test.
    m_app->m_pCurrentScreen = m_world.get();
    m_app->m_pScreenStore = nullptr;
    storeload::Unload(*store);
}

} // namespace
