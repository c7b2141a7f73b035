// Characters between machines: the full character ("O","A", "O","B") and
// character records ("O","C" and "O","D").

#include "LayerSessionRig.h"

#include "animation/zvanimation.h"
#include "area/CGameArea.h"
#include "fixtures/CreatureWriter.h"
#include "util/ByteOrder.h"

#include <gtest/gtest.h>

namespace {

using namespace layertest;

class CharacterTransferTest : public LayerSessionTest {
protected:
    // A creature in a character slot; answers its id.
    int32_t PutCharacter(int16_t slot)
    {
        const std::string bytes = fixtures::CreatureWriter().Bytes();
        CGameSprite* creature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        EXPECT_NE(creature, nullptr);
        if (creature == nullptr)
            return -1;
        EXPECT_TRUE(Game().SetCharacterSlot(slot, creature->m_id));
        return creature->m_id;
    }
    BOOL Receive(int slot, const std::string& frame)
    {
        auto message = Copy(frame);
        return Layer().ReceiveCharacterRecord(slot, message.get(), static_cast<DWORD>(frame.size()));
    }
    // This machine asks Cy for a slot's record without waiting; the answer
    // is then handed to Receive.
    void Demand(int16_t slot) { ASSERT_TRUE(Layer().DemandCharacterRecord(slot, 0, SlotOf("Cy"))); }
    // An "O","D" payload as a host writes it: the slot, present, a party
    // record written for transfer at a party position, the creature behind.
    static std::string RecordPayload(int16_t slot, uint16_t partyIndex = 0)
    {
        const std::string creature = fixtures::CreatureWriter().Bytes();
        fixtures::PayloadBuilder record;
        record.I16(slot).U8(1).U16(0x8000).U16(partyIndex).U32(363).U32(static_cast<uint32_t>(creature.size()));
        record.Raw(std::string(360 - 12, '\0')).Raw(creature);
        return record.Bytes();
    }
    static Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
    // The objects the registry holds.
    int Registered()
    {
        const CGameObjectRegistry& registry = Game().m_objectRegistry;
        int count = 0;
        for (int i = 0; i <= registry.m_highestIndex; ++i)
            count += registry.m_entries[i].m_check != -1 ? 1 : 0;
        return count;
    }
    std::vector<int32_t> CharacterSlots()
    {
        return std::vector<int32_t>(Game().m_fixedCharacterSlots,
                                    Game().m_fixedCharacterSlots + CVtxGame::kCharacterSlotCount);
    }
    static std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
};

TEST_F(CharacterTransferTest, OutsideASessionNothingIsSent)
{
    PutCharacter(2);
    EXPECT_FALSE(Layer().SendCharacterDemand(2, 0));
    EXPECT_FALSE(Layer().SendCharacter("Cy", 2, 1));
    const std::string demand = Head('O', 'A') + std::string("\x02\x00", 2);
    auto message = Copy(demand);
    EXPECT_FALSE(Layer().AnswerCharacterDemand(0, message.get(), static_cast<DWORD>(demand.size())));
    const std::string empty = Head('O', 'B') + std::string("\x02\x00\x00", 3);
    auto character = Copy(empty);
    EXPECT_FALSE(Layer().ReceiveCharacter(0, character.get(), static_cast<DWORD>(empty.size())));
    EXPECT_FALSE(Layer().DemandCharacterRecord(2, 1, 0));
    EXPECT_FALSE(Layer().SendCharacterRecord("Cy", 2, 1));
    EXPECT_FALSE(Receive(0, Head('O', 'D') + std::string("\x02\x00\x00", 3)));
    Layer().SendCharacterRecords(1, 0, 1);   // returns at once
    Layer().DemandCharacters(1, 0, 1);
    Layer().SendCharacters(1, 0, 1);
    EXPECT_EQ(m_app->m_progressStatus.m_progress, 0u);
}

TEST_F(CharacterTransferTest, TheHostAnswersARecordDemandAndTheRecordRebuildsTheCharacter)
{
    HostWith({"Cy"});
    const int32_t original = PutCharacter(2);
    Deliver("Cy", 'O', 'C', std::string("\x02\x00", 2));
    Deliver("Cy", 'O', 'C', std::string("\x04\x00", 2));   // an empty slot
    Layer().ServiceBlockingRequests();
    Layer().ServiceBlockingRequests();
    const auto sent = Sent("Cy", 'O', 'D');
    ASSERT_EQ(sent.size(), 2u);
    const std::string record = Str(sent[0]);
    ASSERT_EQ(record.size(), 3u + 3 + 360 + fixtures::CreatureWriter::MinimalSize);
    EXPECT_EQ(static_cast<uint8_t>(record[5]), 1);
    EXPECT_EQ(static_cast<uint8_t>(record[3 + 3 + 4]), 363 & 0xFF);   // the data's payload offset
    EXPECT_EQ(Str(sent[1]), Head('O', 'D') + std::string("\x04\x00\x00", 3));

    // The record fills the emptied slot with a new creature.
    ASSERT_TRUE(Game().ClearCharacterSlot(2));
    Demand(2);
    EXPECT_TRUE(Receive(SlotOf("Cy"), record));
    const int32_t rebuilt = Game().GetCharacterSlot(2);
    EXPECT_NE(rebuilt, -1);
    EXPECT_NE(rebuilt, original);
    EXPECT_EQ(Layer().m_bCreatingRemoteObject, 0);
}

TEST_F(CharacterTransferTest, ARecordOfAnEmptySlotEmptiesIt)
{
    HostWith({"Cy"});
    PutCharacter(3);
    Demand(3);
    EXPECT_TRUE(Receive(SlotOf("Cy"), Head('O', 'D') + std::string("\x03\x00\x00", 3)));
    EXPECT_EQ(Game().GetCharacterSlot(3), -1);
}

TEST_F(CharacterTransferTest, ARecordSayingMoreThanItHoldsIsRefused)
{
    HostWith({"Cy"});
    PutCharacter(1);
    Deliver("Cy", 'O', 'C', std::string("\x01\x00", 2));
    Layer().ServiceBlockingRequests();
    const auto sent = Sent("Cy", 'O', 'D');
    ASSERT_EQ(sent.size(), 1u);
    const std::string good = Str(sent[0]);
    ASSERT_TRUE(Game().ClearCharacterSlot(1));
    std::string badOffset = good;
    badOffset[3 + 3 + 4] = static_cast<char>(0x10);   // the data inside the record
    std::string badSize = good;
    badSize[3 + 3 + 8 + 2] = 1;                       // past the end
    std::string badSlot = good;
    badSlot[3] = 6;
    for (const std::string& frame : {good.substr(0, good.size() - 1), good.substr(0, 3 + 3 + 100),
                                     good.substr(0, 4), badOffset, badSize, badSlot}) {
        Demand(1);
        EXPECT_FALSE(Receive(SlotOf("Cy"), frame));
        EXPECT_EQ(Game().GetCharacterSlot(1), -1);
    }
    // A demand for a slot outside 0..5 is refused.
    const std::string demand = Head('O', 'C') + std::string("\x06\x00", 2);
    auto message = Copy(demand);
    EXPECT_FALSE(Layer().AnswerCharacterRecordDemand(SlotOf("Cy"), message.get(), static_cast<DWORD>(demand.size())));
}

// A client filling its slots takes the host's record only for the slot it
// asked for. The character it takes joins the party at its end, so that the
// party count stays the number of filled slots and the game can be saved.
TEST_F(CharacterTransferTest, AClientTakesOnlyTheRecordItDemandedAndTheCharacterJoinsTheParty)
{
    JoinHostedBy("Ho");
    const int registered = Registered();
    Answer("Ho", 'O', 'C', 'O', 'D', [](const Bytes&) { return ToBytes(RecordPayload(3)); });
    EXPECT_TRUE(Layer().DemandCharacterRecord(2, 1, 0));
    EXPECT_EQ(CharacterSlots(), (std::vector<int32_t>(6, -1)));
    EXPECT_EQ(Registered(), registered);

    Answer("Ho", 'O', 'C', 'O', 'D', [](const Bytes&) { return ToBytes(RecordPayload(2, 4)); });
    EXPECT_TRUE(Layer().DemandCharacterRecord(2, 1, 0));
    const int32_t id = Game().GetCharacterSlot(2);
    ASSERT_NE(id, -1);
    EXPECT_EQ(CharacterSlots(), (std::vector<int32_t>{-1, -1, id, -1, -1, -1}));
    EXPECT_EQ(Game().m_partyCount, 1);
    EXPECT_EQ(Game().GetCharacterIndex(id), 0);
    EXPECT_EQ(Layer().m_characterRecordsDemanded, 0);

    BYTE* pData = nullptr;
    DWORD nSize = 0;
    Game().WriteGameFile(pData, nSize, FALSE);
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(platform::ReadLE32(pData + 0x24), 1u);   // one party record
    delete[] pData;
}

// While a game is built (a saved game loaded in a session) the record makes
// its character a party member as it is read; the character keeps the slot
// it was sent for and never takes a second one.
TEST_F(CharacterTransferTest, WhileAGameIsBuiltTheCharacterKeepsTheSlotOfItsRecord)
{
    HostWith({"Cy"});
    Game().m_buildingFlag = 1;
    Demand(3);
    EXPECT_TRUE(Receive(SlotOf("Cy"), Head('O', 'D') + RecordPayload(3, 2)));
    Game().m_buildingFlag = 0;
    const int32_t id = Game().GetCharacterSlot(3);
    ASSERT_NE(id, -1);
    EXPECT_EQ(CharacterSlots(), (std::vector<int32_t>{-1, -1, -1, id, -1, -1}));
    EXPECT_EQ(Game().m_partyCount, 1);
    EXPECT_EQ(Game().m_partyIds[0], id);
}

// A record that is not taken builds no creature: one that no demand asked
// for, one for a slot that is taken here, one that answers a demand already
// answered, and one that cannot join a party that is full.
TEST_F(CharacterTransferTest, ARefusedRecordLeavesNoCreatureBehind)
{
    HostWith({"Cy"});
    const int32_t taken = PutCharacter(0);
    const std::string slot0 = Head('O', 'D') + RecordPayload(0);
    const std::string slot2 = Head('O', 'D') + RecordPayload(2);
    int registered = Registered();

    EXPECT_FALSE(Receive(SlotOf("Cy"), slot2));   // never demanded
    Demand(0);
    EXPECT_FALSE(Receive(SlotOf("Cy"), slot0));   // the slot is taken
    EXPECT_EQ(Game().GetCharacterSlot(0), taken);
    EXPECT_EQ(Registered(), registered);

    Demand(2);
    ASSERT_TRUE(Receive(SlotOf("Cy"), slot2));
    ASSERT_TRUE(Game().ClearCharacterSlot(2));   // its creature stays registered
    registered = Registered();
    EXPECT_FALSE(Receive(SlotOf("Cy"), slot2));   // the demand was answered
    EXPECT_EQ(Game().GetCharacterSlot(2), -1);
    EXPECT_EQ(Registered(), registered);

    Game().m_partyCount = CVtxGame::kCharacterSlotCount;   // no room, whatever the slots say
    Demand(2);
    EXPECT_FALSE(Receive(SlotOf("Cy"), slot2));
    Game().m_partyCount = 0;
    EXPECT_EQ(Game().GetCharacterSlot(2), -1);
    EXPECT_EQ(Registered(), registered);
    EXPECT_EQ(Layer().m_bCreatingRemoteObject, 0);
}

} // namespace

namespace {

// The full character: a slot's creature replaced in place.
class FullCharacterTest : public CharacterTransferTest {
protected:
    void SetUp() override
    {
        CharacterTransferTest::SetUp();
        m_area = std::make_unique<CGameArea>(0);
        m_area->resourceName = "AR0100";
        Game().m_areaSlots[0] = m_area.get();
    }
    void TearDown() override
    {
        Game().m_areaSlots[0] = nullptr;
        CharacterTransferTest::TearDown();   // the creatures leave the area on the way
        m_area.reset();
    }
    CGameSprite* Creature(int32_t id) { return Get<CGameSprite>(id); }
    // The "O","B" frame this machine sends for a slot, taken from the peer.
    std::string CharacterFrame(const std::string& peer, int16_t slot)
    {
        EXPECT_TRUE(Layer().SendCharacter(peer.c_str(), slot, 1));
        const auto sent = Sent(peer, 'O', 'B');
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? std::string() : Str(sent[0]);
    }
    BOOL ReceiveFull(const std::string& frame)
    {
        auto message = Copy(frame);
        return Layer().ReceiveCharacter(SlotOf("Cy"), message.get(), static_cast<DWORD>(frame.size()));
    }
    static constexpr size_t kCodes = 3 + 157;   // frame offset of the codes

    std::unique_ptr<CGameArea> m_area;
};

TEST_F(FullCharacterTest, ACharacterTravelsWithItsStatisticsAnimationCodesAndRecord)
{
    HostWith({"Cy"});
    const int32_t id = PutCharacter(1);
    CGameSprite* creature = Creature(id);
    creature->m_portraitIcons.AddTail(reinterpret_cast<void*>(uintptr_t(39)));
    creature->m_portraitIcons.AddTail(reinterpret_cast<void*>(uintptr_t(0x12345678)));
    const std::string frame = CharacterFrame("Cy", 1);
    ASSERT_EQ(frame.size(), 3u + 157 + 8 + 360 + fixtures::CreatureWriter::MinimalSize);
    EXPECT_EQ(frame.substr(3, 3), std::string("\x01\x00\x01", 3));
    // The animation id is the animation type's: the file's 0x6000 is a
    // clown, which keeps its character part's id, 0xE000.
    EXPECT_EQ(frame.substr(3 + 153, 2), std::string("\x00\xE0", 2));
    EXPECT_EQ(frame.substr(3 + 155, 2), std::string("\x02\x00", 2));      // two codes
    EXPECT_EQ(frame.substr(kCodes, 8), std::string("\x27\x00\x00\x00\x78\x56\x34\x12", 8));
    const size_t record = kCodes + 8;
    EXPECT_EQ(static_cast<uint8_t>(frame[record + 1]) & 0x80, 0x80);      // written for transfer
    EXPECT_EQ(static_cast<uint8_t>(frame[record + 4]) | static_cast<uint8_t>(frame[record + 5]) << 8, 157 + 8 + 360);

    // To every other player when no name is given; an empty slot says so.
    EXPECT_TRUE(Layer().SendCharacter(CString(), 4, 1));
    const auto all = Sent("Cy", 'O', 'B');
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(Str(all[0]), Head('O', 'B') + std::string("\x04\x00\x00", 3));
}

TEST_F(FullCharacterTest, AReceivedCharacterKeepsItsIdSelectionPlaceAndFacing)
{
    HostWith({"Cy"});
    const int32_t id = PutCharacter(1);
    std::string frame = CharacterFrame("Cy", 1);
    frame[3 + 153] = 0x01;   // another animation id: 0x6001
    frame[3 + 154] = 0x60;

    CGameSprite* old = Creature(id);
    old->AddToArea(m_area.get(), POINT{320, 240}, 0, CGameObject::LIST_SORTED);
    m_area->RefreshObjectLists();
    old->Select();
    old->SetDirection(5);
    old->m_controllingPlayer = 0x77;
    old->m_remoteId = 0x1234;
    const POSITION listed = old->m_listPosition;
    ASSERT_NE(listed, nullptr);

    ASSERT_TRUE(ReceiveFull(frame));
    EXPECT_EQ(Game().GetCharacterSlot(1), id);
    CGameSprite* now = Creature(id);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->m_id, id);
    EXPECT_EQ(now->m_pArea, m_area.get());
    EXPECT_EQ(now->m_listPosition, listed);
    EXPECT_EQ(now->m_pos.x, 320);
    EXPECT_EQ(now->m_pos.y, 240);
    EXPECT_EQ(now->m_direction, 5);
    EXPECT_TRUE(now->m_selected);
    EXPECT_EQ(now->m_controllingPlayer, 0x77);
    EXPECT_EQ(now->m_remoteId, 0x1234);
    ASSERT_NE(now->m_animation.m_animationType, nullptr);
    // Rebuilt as a clown, which keeps its character part's id.
    EXPECT_NE(dynamic_cast<CGameAnimationTypeClown*>(now->m_animation.m_animationType), nullptr);
    EXPECT_EQ(now->m_animation.m_animationType->m_animationId, 0xE001);
    EXPECT_EQ(Layer().m_bCreatingRemoteObject, 0);
    EXPECT_TRUE(Sent("Cy", 'N', 'E').empty());   // the replaced creature's removal is not announced
}

TEST_F(FullCharacterTest, TheReceivedCodesReplaceTheCodeList)
{
    HostWith({"Cy"});
    const int32_t id = PutCharacter(0);
    Creature(id)->m_portraitIcons.AddTail(reinterpret_cast<void*>(uintptr_t(7)));
    const std::string withCode = CharacterFrame("Cy", 0);
    ASSERT_TRUE(ReceiveFull(withCode));
    ASSERT_EQ(Creature(id)->m_portraitIcons.GetCount(), 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Creature(id)->m_portraitIcons.GetHead()), 7u);

    Creature(id)->m_portraitIcons.RemoveAll();
    const std::string none = CharacterFrame("Cy", 0);
    Creature(id)->m_portraitIcons.AddTail(reinterpret_cast<void*>(uintptr_t(9)));
    ASSERT_TRUE(ReceiveFull(none));
    EXPECT_EQ(Creature(id)->m_portraitIcons.GetCount(), 0);

    // Present 0 changes nothing.
    CGameSprite* before = Creature(id);
    EXPECT_TRUE(ReceiveFull(Head('O', 'B') + std::string("\x00\x00\x00", 3)));
    EXPECT_EQ(Creature(id), before);
}

TEST_F(FullCharacterTest, ACharacterSayingMoreThanItHoldsChangesNothing)
{
    HostWith({"Cy"});
    const int32_t id = PutCharacter(2);
    const std::string good = CharacterFrame("Cy", 2);
    CGameSprite* old = Creature(id);
    old->AddToArea(m_area.get(), POINT{100, 60}, 0, CGameObject::LIST_SORTED);
    m_area->RefreshObjectLists();
    old->Select();

    const size_t record = kCodes;   // no codes
    auto with = [&](size_t at, std::string bytes) {
        std::string frame = good;
        frame.replace(at, bytes.size(), bytes);
        return frame;
    };
    const std::vector<std::string> refused = {
        good.substr(0, 5),                                    // no present byte
        good.substr(0, kCodes - 1),                           // the fixed part cut
        good.substr(0, record + 359),                         // the record cut
        good.substr(0, good.size() - 1),                      // the creature data cut
        with(3, std::string("\x06\x00", 2)),                  // no such slot
        with(3, std::string("\xFF\xFF", 2)),
        with(3 + 155, std::string("\x01\x00", 2)),            // a code that is not there
        with(3 + 155, std::string("\xFF\xFF", 2)),
        with(record + 4, std::string("\x10\x00\x00\x00", 4)),  // data inside the record
        with(record + 8, std::string("\x00\x00\x01\x00", 4)),  // data past the end
        with(record + 4, std::string("\xFF\xFF\xFF\xFF", 4)),
    };
    for (const std::string& frame : refused) {
        EXPECT_FALSE(ReceiveFull(frame));
        EXPECT_EQ(Creature(id), old);
        EXPECT_EQ(old->m_pArea, m_area.get());
        EXPECT_TRUE(old->m_selected);
    }
    // A slot that is empty here has nothing to replace.
    EXPECT_FALSE(ReceiveFull(with(3, std::string("\x05\x00", 2))));
    EXPECT_EQ(Game().GetCharacterSlot(5), -1);
}

// When the new creature cannot be built the old one goes back to its place,
// selected as before.
TEST_F(FullCharacterTest, ACreatureThatCannotBeBuiltLeavesTheOldOneInPlace)
{
    HostWith({"Cy"});
    const int32_t id = PutCharacter(3);
    std::string frame = CharacterFrame("Cy", 3);
    frame.replace(frame.size() - fixtures::CreatureWriter::MinimalSize, 4, "XXXX");   // not a creature file
    CGameSprite* old = Creature(id);
    old->AddToArea(m_area.get(), POINT{48, 36}, 0, CGameObject::LIST_SORTED);
    m_area->RefreshObjectLists();
    const POSITION listed = old->m_listPosition;
    old->Select();

    EXPECT_FALSE(ReceiveFull(frame));
    EXPECT_EQ(Creature(id), old);
    EXPECT_EQ(old->m_pArea, m_area.get());
    EXPECT_EQ(old->m_listPosition, listed);
    EXPECT_EQ(old->m_pos.x, 48);
    EXPECT_TRUE(old->m_selected);
    EXPECT_EQ(Layer().m_bCreatingRemoteObject, 0);
}

TEST_F(FullCharacterTest, ADemandIsAnsweredWithTheCharacterOrItsAbsence)
{
    HostWith({"Cy"});
    PutCharacter(2);
    Deliver("Cy", 'O', 'A', std::string("\x02\x00", 2));
    Deliver("Cy", 'O', 'A', std::string("\x04\x00", 2));
    Layer().ServiceBlockingRequests();   // one of each kind per call
    ASSERT_EQ(Sent("Cy", 'O', 'B').size(), 1u);
    Layer().ServiceBlockingRequests();
    const auto second = Sent("Cy", 'O', 'B');
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(Str(second[0]), Head('O', 'B') + std::string("\x04\x00\x00", 3));

    // Slots outside 0..5 and messages of the wrong size are refused.
    for (const std::string& payload : {std::string("\x06\x00", 2), std::string("\x02", 1), std::string("\x02\x00\x00", 3)}) {
        const std::string demand = Head('O', 'A') + payload;
        auto message = Copy(demand);
        EXPECT_FALSE(Layer().AnswerCharacterDemand(SlotOf("Cy"), message.get(), static_cast<DWORD>(demand.size())));
    }
    EXPECT_TRUE(Sent("Cy", 'O', 'B').empty());
}

TEST_F(FullCharacterTest, DemandingCharactersAsksEachControllerButNotTheLocalPlayer)
{
    HostWith({"Cy"});
    const int32_t one = PutCharacter(1);
    PutCharacter(3);
    CMultiplayerSettings& settings = Game().m_multiplayerSettings;
    settings.characterController[1] = Id("Cy");
    settings.characterController[3] = Net().GetLocalPlayerId();
    // Cy answers with the character as this machine would send it.
    const std::string answer = CharacterFrame("Cy", 1).substr(3);
    Answer("Cy", 'O', 'A', 'O', 'B', [answer](const Bytes&) { return Bytes(answer.begin(), answer.end()); });
    CGameSprite* before = Creature(one);

    Layer().DemandCharacters(1, 0, 1);
    ASSERT_EQ(P("Cy").answered.size(), 1u);
    EXPECT_EQ(Str(P("Cy").answered[0]), Head('O', 'A') + std::string("\x01\x00", 2));
    EXPECT_EQ(Game().GetCharacterSlot(1), one);
    EXPECT_NE(Creature(one), before);   // replaced by the received one
    EXPECT_EQ(m_app->m_progressStatus.m_progress, 6u * 500000);
    EXPECT_EQ(m_app->m_progressStatus.m_waitByte, 0);

    // A slot the local player controls is not asked for.
    Layer().DemandCharacters(0, 3, 0);
    EXPECT_EQ(P("Cy").answered.size(), 1u);
}

// A client whose character's controller has gone asks the host instead.
TEST_F(FullCharacterTest, AClientAsksTheHostWhenTheControllerIsGone)
{
    JoinHostedBy("Ho");
    PutCharacter(2);
    Game().m_multiplayerSettings.characterController[2] = 0x4242;   // nobody in the session
    const std::string empty("\x02\x00\x00", 3);
    Answer("Ho", 'O', 'A', 'O', 'B', [empty](const Bytes&) { return Bytes(empty.begin(), empty.end()); });
    Layer().DemandCharacters(0, 2, 0);
    ASSERT_EQ(P("Ho").answered.size(), 1u);
    EXPECT_EQ(Str(P("Ho").answered[0]), Head('O', 'A') + std::string("\x02\x00", 2));
}

TEST_F(FullCharacterTest, SendingCharactersGoesToEveryOtherPlayer)
{
    HostWith({"Cy", "Di"});
    PutCharacter(0);
    PutCharacter(4);
    Layer().SendCharacters(1, 0, 1);
    for (const char* peer : {"Cy", "Di"}) {
        const auto sent = Sent(peer, 'O', 'B');
        ASSERT_EQ(sent.size(), 2u) << peer;
        EXPECT_EQ(sent[0][3], 0);
        EXPECT_EQ(sent[1][3], 4);
    }
    EXPECT_EQ(m_app->m_progressStatus.m_progress, 6u * 125000);
    EXPECT_EQ(m_app->m_progressStatus.m_waitByte, 0);
}

// A record never makes the receiver load the area it names.
TEST_F(FullCharacterTest, ARecordNamingAnAreaLoadsNoArea)
{
    HostWith({"Cy"});
    PutCharacter(1);
    Deliver("Cy", 'O', 'C', std::string("\x01\x00", 2));
    Layer().ServiceBlockingRequests();
    const auto sent = Sent("Cy", 'O', 'D');
    ASSERT_EQ(sent.size(), 1u);
    std::string record = Str(sent[0]);
    EXPECT_EQ(static_cast<uint8_t>(record[6 + 1]) & 0x80, 0x80);   // written for transfer
    record[6 + 1] = 0;                                           // claims an area
    record.replace(6 + 0x18, 8, std::string("AR0200\0\0", 8));
    ASSERT_TRUE(Game().ClearCharacterSlot(1));
    Demand(1);
    ASSERT_TRUE(Receive(SlotOf("Cy"), record));
    EXPECT_NE(Game().GetCharacterSlot(1), -1);
    EXPECT_EQ(Game().GetLoadedArea("AR0200"), nullptr);
    EXPECT_EQ(Game().m_areaSlots[1], nullptr);
}

} // namespace
