// Remote objects between machines ("N"): announcements of new containers
// and creatures, control changes, control requests and grants, removal.

#include "LayerSessionRig.h"

#include "area/CGameArea.h"
#include "object/CGameContainer.h"

#include "fixtures/CreatureWriter.h"

#include <gtest/gtest.h>

namespace {

using namespace layertest;

// Each test plays one machine, as host or client, feeds it "N" frames through the handlers and
// looks at three things: the frames peers received, the pairs in the remote table and the objects
// in the registry. A pair is the owner's player id with the object's id on the owner's side; it
// names the same object on all machines, while the local id differs from one to the next.
class RemoteObjectTest : public LayerSessionTest {
protected:
    // Announcements name their area and creature by resource, so both have to be found here:
    // "AR0100" sits in the game's first area slot and "GOBLIN" can be loaded. Tests that expect a
    // refusal use names that are not set up, such as "AR0200" or "NOSUCH".
    void SetUp() override
    {
        LayerSessionTest::SetUp();
        InstallFiles("cre", {{"GOBLIN", fixtures::CreatureWriter().Bytes()}});
        m_area = std::make_unique<CGameArea>(0);
        m_area->resourceName = "AR0100";
        Game().m_areaSlots[0] = m_area.get();
    }
    // The order matters. The game's slot holds a plain pointer and is cleared first; the base
    // class then ends the objects, which still point to their area, and only after that may the
    // area itself go.
    void TearDown() override
    {
        Game().m_areaSlots[0] = nullptr;
        LayerSessionTest::TearDown();   // the objects leave the area on the way
        m_area.reset();
    }

    static std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
    // Eight bytes, four for the owner and four for the remote id. Cutting one byte off is
    // therefore enough to make a handler refuse it.
    static std::string Pair(uint32_t owner, int32_t remote)
    {
        return fixtures::PayloadBuilder().Reference(owner, remote).Bytes();
    }
    // "N","A": the pair, the type, the data length and the data.
    static std::string NewObject(uint32_t owner, int32_t remote, uint8_t type, const std::string& data)
    {
        // The length field is taken from the data, so the frame built here always adds up. The
        // head in front of the data is 4 + 4 + 1 + 4 = 13 bytes; tests that want a mismatch cut or
        // extend the finished string.
        fixtures::PayloadBuilder b;
        b.Reference(owner, remote).U8(type).U32(static_cast<uint32_t>(data.size())).Raw(data);
        return b.Bytes();
    }
    // A container's announced data: no outline, no items.
    static std::string ContainerData(const std::string& area = "AR0100")
    {
        // The zeroed record makes the item and outline counts zero, so nothing has to follow it.
        // With a six-letter area name the record starts at byte 1 + 6 + 2 + 2 = 11 of the data,
        // which the tests with bad counts rely on.
        std::string record(CGameContainer::RecordSize, '\0');
        record.replace(0, 6, "Chest1");
        fixtures::PayloadBuilder b;
        b.ResourceName(area).U16(0).U16(0).Raw(record);
        return b.Bytes();
    }
    // The default point lies on a cell corner already: 160 is 10 times 16 and 120 is 10 times 12.
    static std::string CreatureData(uint8_t allegiance, const std::string& area = "AR0100",
                                    const std::string& resource = "GOBLIN", uint32_t x = 160, uint32_t y = 120)
    {
        fixtures::PayloadBuilder b;
        b.ResourceName(resource).ResourceName(area).U32(x).U32(y).U8(allegiance);
        return b.Bytes();
    }
    // Takes the handler as a member pointer, so one helper serves all the "N" subtypes. The slot
    // stands for the sender, which many handlers check before they look at the payload.
    BOOL Receive(BOOL (CGameMessageLayer::*half)(int32_t, const BYTE*, DWORD), int slot, char subtype,
                 const std::string& payload)
    {
        const std::string frame = Head('N', subtype) + payload;
        auto message = Copy(frame);
        return (Layer().*half)(slot, message.get(), static_cast<DWORD>(frame.size()));
    }
    BOOL ReceiveNew(const std::string& from, const std::string& payload)
    {
        return Receive(&CGameMessageLayer::OnNewObject, SlotOf(from), 'A', payload);
    }
    // Turns a pair into the local id, or -1 when the table does not know the pair.
    int32_t Known(uint32_t owner, int32_t remote)
    {
        int32_t id = -1;
        return Remotes().Find(owner, remote, id) ? id : -1;
    }
    // A container of this machine's registry with the pair (owner, remote),
    // registered without an announcement of its own.
    int32_t Container(uint32_t owner, int32_t remote)
    {
        // The flag keeps the layer from announcing the object while it is being added. It has to
        // be cleared straight afterwards, or SendNewObject would go on refusing in the rest of the
        // test.
        Layer().m_bCreatingRemoteObject = 1;
        const int32_t id = Add(new CGameContainer, remote);
        Layer().m_bCreatingRemoteObject = 0;
        CGameObject* object = Get<CGameObject>(id);
        object->m_controllingPlayer = static_cast<int32_t>(owner);
        // Whatever pair the id had is dropped before the wanted one goes in, so the object can be
        // found under (owner, remote) alone. The controlling player above is set to the same owner
        // to keep object and table in step.
        Remotes().RemoveLocalId(id);
        Remotes().Add(owner, remote, id, 0);
        return id;
    }

    // Owned by the fixture; the game's area slot only borrows it.
    std::unique_ptr<CGameArea> m_area;
};

TEST_F(RemoteObjectTest, OutsideASessionNothingIsSentOrBuilt)
{
    const int32_t id = Add(new CGameContainer, 5);
    EXPECT_FALSE(Layer().SendNewObject(id, CGameObject::TYPE_CONTAINER, nullptr, 0));
    EXPECT_FALSE(Layer().RequestControl(id));
    EXPECT_FALSE(Layer().GiveControl(0x99, id));
    EXPECT_FALSE(Layer().AnnounceObjectRemoval(id));
    EXPECT_FALSE(Layer().RemoveObjectEverywhere(id));
    Layer().SendControlChanges();
    // This payload would build a container in a session, so the missing session is what stops it.
    // The same goes for the control request below, whose two pairs make up a full 16 bytes.
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnNewObject, 1, 'A', NewObject(7, 1, 17, ContainerData())));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnControlChanges, 0, 'B', std::string(4, '\0')));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnRequestControl, 1, 'C', Pair(kOwner, 5) + Pair(7, 9)));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnGiveControl, 0, 'D', Pair(kOwner, 5)));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnObjectRemoved, 0, 'E', Pair(kOwner, 5)));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnObjectRemovalRequest, 1, 'F', Pair(kOwner, 5)));
    EXPECT_EQ(Known(7, 1), -1);
    // Two of the calls above asked for this object's removal, one locally and one by message; it
    // must have survived both.
    EXPECT_NE(Get<CGameObject>(id), nullptr);
}

TEST_F(RemoteObjectTest, ANewObjectIsAnnouncedWithItsPairTypeAndData)
{
    HostWith({"Cy", "Di"});
    const int32_t id = Container(Net().GetLocalPlayerId(), 0x55);
    // The data is passed through unread, so three arbitrary letters will do. The frame should be
    // head, pair, type 0x11, length 3 and "abc".
    EXPECT_TRUE(Layer().SendNewObject(id, CGameObject::TYPE_CONTAINER, reinterpret_cast<const BYTE*>("abc"), 3));
    for (const char* peer : {"Cy", "Di"}) {
        const auto sent = Sent(peer, 'N', 'A');
        ASSERT_EQ(sent.size(), 1u) << peer;
        EXPECT_EQ(Str(sent[0]), Head('N', 'A') + NewObject(Net().GetLocalPlayerId(), 0x55, 0x11, "abc"));
    }
    // A copy being built here is not announced again.
    Layer().m_bCreatingRemoteObject = 1;
    EXPECT_FALSE(Layer().SendNewObject(id, CGameObject::TYPE_CONTAINER, nullptr, 0));
    Layer().m_bCreatingRemoteObject = 0;
    // The loop above already took the first frames away, so a frame found here could only come
    // from the refused call.
    EXPECT_TRUE(Sent("Cy", 'N', 'A').empty());
}

TEST_F(RemoteObjectTest, AnAnnouncedContainerIsBuiltOnceAndNotAnnouncedAgain)
{
    HostWith({"Cy", "Di"});
    // The owner in the pair is taken from the payload, and it becomes the controlling player of
    // the copy.
    ASSERT_TRUE(ReceiveNew("Cy", NewObject(0x700, 42, 17, ContainerData())));
    const int32_t id = Known(0x700, 42);
    ASSERT_NE(id, -1);
    CGameContainer* container = Get<CGameContainer>(id);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetObjectType(), CGameObject::TYPE_CONTAINER);
    EXPECT_EQ(container->m_pArea, m_area.get());
    EXPECT_EQ(container->m_controllingPlayer, 0x700);
    EXPECT_EQ(container->m_remoteId, 42);
    EXPECT_EQ(Layer().m_bCreatingRemoteObject, 0);
    // The host does not pass the announcement on to Di, and building the copy does not trigger one
    // of its own.
    EXPECT_TRUE(Sent("Di", 'N', 'A').empty());

    // A pair already known is not built twice.
    const int16_t highest = Registry().m_highestIndex;
    // The highest index in use is compared as well as the result: a second container that was
    // built and then not entered in the table would still move it.
    EXPECT_FALSE(ReceiveNew("Cy", NewObject(0x700, 42, 17, ContainerData())));
    EXPECT_EQ(Registry().m_highestIndex, highest);
    // Nor is this machine's own announcement taken.
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnNewObject, Net().GetLocalSlot(), 'A',
                         NewObject(0x700, 43, 17, ContainerData())));
    EXPECT_EQ(Known(0x700, 43), -1);
}

TEST_F(RemoteObjectTest, AnAnnouncementWithoutDataBuildsNothing)
{
    HostWith({"Cy"});
    const int16_t highest = Registry().m_highestIndex;
    // An empty data part is accepted, hence TRUE, but there is nothing to build from: neither the
    // table nor the registry changes.
    EXPECT_TRUE(ReceiveNew("Cy", NewObject(0x700, 42, 17, "")));
    EXPECT_EQ(Known(0x700, 42), -1);
    EXPECT_EQ(Registry().m_highestIndex, highest);
}

TEST_F(RemoteObjectTest, ACreatureCopyJoinsTheControlledCreaturesOnlyBelowAllegiance31)
{
    HostWith({"Cy"});
    // Both creatures differ only in remote id and allegiance. The one with 2 goes into the game's
    // list of controlled creatures; the one with 31 is built and placed in the area like it but
    // stays off that list.
    ASSERT_TRUE(ReceiveNew("Cy", NewObject(0x700, 1, 0x31, CreatureData(2))));
    ASSERT_TRUE(ReceiveNew("Cy", NewObject(0x700, 2, 0x31, CreatureData(31))));
    const int32_t ally = Known(0x700, 1);
    const int32_t other = Known(0x700, 2);
    ASSERT_NE(ally, -1);
    ASSERT_NE(other, -1);
    EXPECT_NE(Game().m_controlledCreatures.Find(ally), nullptr);
    EXPECT_EQ(Game().m_controlledCreatures.Find(other), nullptr);
    CGameSprite* creature = Get<CGameSprite>(other);
    ASSERT_NE(creature, nullptr);
    // The announced allegiance has to reach both the current and the base values, replacing
    // whatever the creature resource held.
    EXPECT_EQ(creature->m_typeAI.m_allegiance, 31);
    EXPECT_EQ(creature->m_baseTypeAI.m_allegiance, 31);
    EXPECT_EQ(creature->m_pArea, m_area.get());
    // Creatures stand on a grid of cells 16 wide and 12 high, so both coordinates must be whole
    // multiples.
    EXPECT_EQ(creature->m_pos.x % 16, 0);
    EXPECT_EQ(creature->m_pos.y % 12, 0);
    EXPECT_EQ(creature->m_controllingPlayer, 0x700);
}

// The point is signed: a far or negative one stays a position on its cell.
TEST_F(RemoteObjectTest, ACreatureAnnouncedFarAwayStandsOnTheCellOfItsPoint)
{
    HostWith({"Cy"});
    // Read as signed, 0xFFFFFFE0 is -32 and lies on a cell already. 0xF0000000 is -268435456,
    // which is not a multiple of 12; dividing truncates towards zero, so the expected y is
    // -22369621 * 12 = -268435452.
    ASSERT_TRUE(ReceiveNew("Cy", NewObject(0x700, 3, 0x31, CreatureData(2, "AR0100", "GOBLIN", 0xFFFFFFE0u, 0xF0000000u))));
    CGameSprite* creature = Get<CGameSprite>(Known(0x700, 3));
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->m_pos.x, -32);
    EXPECT_EQ(creature->m_pos.y, static_cast<int32_t>(0xF0000000u) / 12 * 12);
}

TEST_F(RemoteObjectTest, AnAnnouncementThatDoesNotAddUpBuildsNothing)
{
    HostWith({"Cy"});
    const std::string container = NewObject(0x700, 9, 17, ContainerData());
    const std::string creature = NewObject(0x700, 9, 0x31, CreatureData(2));
    std::string badOutline = ContainerData();
    // Skips the length byte, the six letters and two 16-bit fields to reach the record, then sets
    // a count at its byte 84. The item count below is found the same way at byte 68.
    badOutline[1 + 6 + 4 + 84] = 1;   // an outline vertex that did not come
    std::string badItems = ContainerData();
    badItems[1 + 6 + 4 + 68] = 1;     // an item that did not come
    // Nearly every entry starts from a payload that would be taken and spoils one thing in it: a
    // cut, a stray byte, a count without its data, a name that is too long or cannot be found, or
    // a type that is not announced this way.
    const std::vector<std::string> refused = {
        container.substr(0, 12),                              // shorter than the head
        container.substr(0, container.size() - 1),            // data shorter than its length
        container + "x",                                      // or longer
        NewObject(0x700, 9, 17, ContainerData().substr(0, 20)),
        NewObject(0x700, 9, 17, ContainerData() + "x"),
        NewObject(0x700, 9, 17, badOutline),
        NewObject(0x700, 9, 17, badItems),
        NewObject(0x700, 9, 17, ContainerData("AR0200")),     // an area not loaded here
        NewObject(0x700, 9, 17, ContainerData(std::string(138, 'A'))),
        NewObject(0x700, 9, 0x31, CreatureData(2).substr(0, 10)),
        NewObject(0x700, 9, 0x31, CreatureData(2) + "x"),
        NewObject(0x700, 9, 0x31, CreatureData(2, "AR0200")),
        NewObject(0x700, 9, 0x31, CreatureData(2, std::string(90, 'A'))),
        NewObject(0x700, 9, 0x31, CreatureData(2, "AR0100", std::string(73, 'G'))),
        NewObject(0x700, 9, 0x31, CreatureData(2, "AR0100", "NOSUCH")),
        NewObject(0x700, 9, 0x21, "door"),                    // neither container nor creature
    };
    const int16_t highest = Registry().m_highestIndex;
    for (const std::string& payload : refused) {
        EXPECT_FALSE(ReceiveNew("Cy", payload)) << Hex(payload.substr(0, 16));
        EXPECT_EQ(Known(0x700, 9), -1);
        // A refusal must also put the flag back. If it stayed set after a failed build, this
        // machine would stop announcing its own new objects.
        EXPECT_EQ(Layer().m_bCreatingRemoteObject, 0);
    }
    EXPECT_EQ(Registry().m_highestIndex, highest);
    // The same pair is accepted at last, which shows that the refused attempts left nothing behind
    // under it.
    EXPECT_TRUE(ReceiveNew("Cy", creature));
}

TEST_F(RemoteObjectTest, ControlChangesGoFromTheHostAndMalformedOnesAreRefused)
{
    HostWith({"Cy"});
    const int32_t id = Container(0x700, 3);
    // The host takes control itself: the change waits to be sent.
    EXPECT_TRUE(Layer().RequestControl(id));
    // RequestControl on the host changes the owner here at once and queues the change. Clients
    // hear of it only when SendControlChanges runs, which sends the queue and empties it.
    EXPECT_EQ(Remotes().m_pendingCount, 1);
    Layer().SendControlChanges();
    const auto sent = Sent("Cy", 'N', 'B');
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Remotes().m_pendingCount, 0);
    // Nothing pending: nothing sent.
    Layer().SendControlChanges();
    EXPECT_TRUE(Sent("Cy", 'N', 'B').empty());
    // An object this machine already owns needs no request.
    EXPECT_FALSE(Layer().RequestControl(id));
}

TEST_F(RemoteObjectTest, AClientTakesWellFormedControlChangesFromTheHostOnly)
{
    JoinHostedBy("Ho", {"Cy"});
    fixtures::PayloadBuilder good;
    // Two counted lists: one area, with its name, a 32-bit and a 16-bit value, then one change,
    // with the old pair (0x700, 5), the new pair (0x800, 6) and a closing byte. A change thus
    // takes 4 * 4 + 1 = 17 bytes.
    good.U16(1).ResourceName("AR0100").U32(0x700).U16(4).U16(1).U32(0x700).U32(5).U32(0x800).U32(6).U8(0);
    const int host = SlotOf("Ho");
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnControlChanges, host, 'B', good.Bytes()));
    // The very same bytes are refused when another client sends them.
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnControlChanges, SlotOf("Cy"), 'B', good.Bytes()));

    fixtures::PayloadBuilder manyAreas;
    manyAreas.U16(7);
    fixtures::PayloadBuilder longName;
    longName.U16(1).ResourceName("AR0100XYZ").U32(1).U16(1).U16(0);
    fixtures::PayloadBuilder manyChanges;
    // Announces two changes but brings the 17 bytes of one, so the count and the size disagree.
    // The long name above is nine letters in a payload that otherwise adds up.
    manyChanges.U16(0).U16(2).Raw(std::string(17, '\0'));
    const std::vector<std::string> refused = {
        "",
        std::string("\x00", 1),
        good.Bytes().substr(0, good.Size() - 1),
        good.Bytes() + "x",
        manyAreas.Bytes(),
        longName.Bytes(),
        manyChanges.Bytes(),
    };
    for (const std::string& payload : refused)
        EXPECT_FALSE(Receive(&CGameMessageLayer::OnControlChanges, host, 'B', payload)) << Hex(payload);
}

TEST_F(RemoteObjectTest, AClientAsksTheHostForControl)
{
    JoinHostedBy("Ho");
    const int32_t id = Container(0x700, 3);
    EXPECT_TRUE(Layer().RequestControl(id));
    const auto sent = Sent("Ho", 'N', 'C');
    ASSERT_EQ(sent.size(), 1u);
    fixtures::PayloadBuilder expected;
    // The request holds the object's present pair and the pair it is to have afterwards: this
    // client's player id and its own local id for the object. The host needs the second pair to
    // enter the new owner in its table.
    expected.Reference(0x700, 3).U32(Net().GetLocalPlayerId()).U32(static_cast<uint32_t>(id));
    EXPECT_EQ(Str(sent[0]), Head('N', 'C') + expected.Bytes());
    // Only the host takes requests.
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnRequestControl, SlotOf("Ho"), 'C', expected.Bytes()));
}

TEST_F(RemoteObjectTest, TheHostHandsControlToAPlayerButNotToTheOwner)
{
    HostWith({"Cy"});
    const int32_t id = Container(Id("Cy"), 3);
    // Cy controls this object already, so there is nothing to hand over and no grant goes out.
    EXPECT_FALSE(Layer().GiveControl(Id("Cy"), id));
    EXPECT_TRUE(Sent("Cy", 'N', 'D').empty());
    const int32_t other = Container(0x700, 4);
    // A grant is only an offer. The object keeps the pair (0x700, 4) until the client answers with
    // a control request, which is why the request below still names that pair.
    EXPECT_TRUE(Layer().GiveControl(Id("Cy"), other));
    const auto sent = Sent("Cy", 'N', 'D');
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Str(sent[0]), Head('N', 'D') + Pair(0x700, 4));
    EXPECT_FALSE(Layer().GiveControl(0x4242, other));   // nobody in the session

    // A request from a client is carried out on the host.
    fixtures::PayloadBuilder request;
    // 77 stands for the local id the object has on Cy's machine; it becomes the remote half of the
    // new pair.
    request.Reference(0x700, 4).U32(Id("Cy")).U32(77);
    // The host renames the object from (0x700, 4) to Cy's 77 and queues one change for the
    // clients. The refused requests after it must leave that count at 1.
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnRequestControl, SlotOf("Cy"), 'C', request.Bytes()));
    EXPECT_EQ(Remotes().m_pendingCount, 1);
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnRequestControl, SlotOf("Cy"), 'C', request.Bytes() + "x"));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnRequestControl, SlotOf("Cy"), 'C', request.Bytes().substr(0, 15)));

    // A pair that is not here, or a new pair that already names another
    // object, changes nothing.
    const int32_t third = Container(0x700, 5);
    fixtures::PayloadBuilder unknown;
    unknown.Reference(0x700, 6).U32(Id("Cy")).U32(78);
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnRequestControl, SlotOf("Cy"), 'C', unknown.Bytes()));
    fixtures::PayloadBuilder clash;
    // Cy's 77 was given to the other container a moment ago. Accepting it again would let one pair
    // name two objects, so the request is refused and the third container stays under its old
    // pair.
    clash.Reference(0x700, 5).U32(Id("Cy")).U32(77);
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnRequestControl, SlotOf("Cy"), 'C', clash.Bytes()));
    EXPECT_EQ(Remotes().m_pendingCount, 1);
    int32_t found = -1;
    EXPECT_TRUE(Remotes().Find(0x700, 5, found));
    EXPECT_EQ(found, third);
}

// A client takes control only for itself: a request that names another
// player as the new owner, or that comes from no player, changes nothing.
TEST_F(RemoteObjectTest, AControlRequestIsTakenOnlyFromThePlayerItNames)
{
    HostWith({"Cy", "Di"});
    const int32_t hero = Container(Id("Di"), 4);
    const int32_t chest = Container(Id("Di"), 5);
    // Builds a request from an old and a new pair, while the helper below sends it from a chosen
    // slot. Di is always the present owner and 77 always the new remote id, so the sender and the
    // player named are what the cases vary.
    const auto request = [](uint32_t owner, int32_t remote, uint32_t newOwner, uint32_t newRemote) {
        fixtures::PayloadBuilder b;
        b.Reference(owner, remote).U32(newOwner).U32(newRemote);
        return b.Bytes();
    };
    const uint32_t di = Id("Di");
    const auto ask = [&](int slot, uint32_t newOwner, int32_t remote = 4) {
        return Receive(&CGameMessageLayer::OnRequestControl, slot, 'C', request(di, remote, newOwner, 77));
    };
    // Cy may not move the object to Di, nor, in the next call, to the host. The third try comes
    // from a slot without a player and names owner 0, so an empty slot cannot pass as a match.
    EXPECT_FALSE(ask(SlotOf("Cy"), di));
    EXPECT_FALSE(ask(SlotOf("Cy"), Net().GetLocalPlayerId()));
    EXPECT_FALSE(ask(6, 0));
    EXPECT_EQ(Remotes().m_pendingCount, 0);
    EXPECT_EQ(Known(di, 4), hero);

    // Sender and new owner are now the same player. The request goes through although Di, the
    // present owner, is not asked.
    EXPECT_TRUE(ask(SlotOf("Cy"), Id("Cy")));
    EXPECT_EQ(Remotes().m_pendingCount, 1);
    EXPECT_EQ(Known(Id("Cy"), 77), hero);
    // The host may name anybody.
    EXPECT_TRUE(ask(Net().GetLocalSlot(), di, 5));
    EXPECT_EQ(Known(di, 77), chest);
}

TEST_F(RemoteObjectTest, AGrantMakesTheClientAskForControl)
{
    JoinHostedBy("Ho");
    Container(0x700, 3);
    // The client does not take control on the spot: it answers the grant with a normal control
    // request, and the host then makes the change for everybody.
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnGiveControl, SlotOf("Ho"), 'D', Pair(0x700, 3)));
    EXPECT_EQ(Sent("Ho", 'N', 'C').size(), 1u);
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnGiveControl, SlotOf("Ho"), 'D', Pair(0x700, 99)));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnGiveControl, SlotOf("Ho"), 'D', Pair(0x700, 3).substr(0, 7)));
    // The count above already took the answer to the first grant away, so this covers the two
    // refused ones: an unknown pair, and seven bytes of eight.
    EXPECT_TRUE(Sent("Ho", 'N', 'C').empty());
}

TEST_F(RemoteObjectTest, OnlyTheOwnerAnnouncesARemoval)
{
    HostWith({"Cy"});
    // Deleting an object on the host that a client owns sends nothing.
    const int32_t theirs = Container(Id("Cy"), 3);
    EXPECT_FALSE(Layer().AnnounceObjectRemoval(theirs));
    EXPECT_TRUE(Sent("Cy", 'N', 'E').empty());
    // The host's own object is removed on every machine.
    const int32_t mine = Container(Net().GetLocalPlayerId(), 4);
    // The host announces its own object with "E". The call only sends the notice and does not
    // delete anything itself.
    EXPECT_TRUE(Layer().AnnounceObjectRemoval(mine));
    const auto sent = Sent("Cy", 'N', 'E');
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Str(sent[0]), Head('N', 'E') + Pair(Net().GetLocalPlayerId(), 4));
    EXPECT_NE(Get<CGameObject>(mine), nullptr);   // the caller's own removal goes on
    // A removal ordered through the layer is not announced again.
    Layer().m_bRemovingObject = 1;
    // The flag marks a removal that the layer is already carrying out for all machines; without
    // this check the same object would be announced twice.
    EXPECT_FALSE(Layer().AnnounceObjectRemoval(mine));
    Layer().m_bRemovingObject = 0;
}

TEST_F(RemoteObjectTest, AClientAsksTheHostToRemoveItsObject)
{
    JoinHostedBy("Ho");
    const int32_t mine = Container(Net().GetLocalPlayerId(), 4);
    // The same call as on the host sends "F", a request, instead of the "E" notice, since removal
    // notices come from the host.
    EXPECT_TRUE(Layer().AnnounceObjectRemoval(mine));
    const auto sent = Sent("Ho", 'N', 'F');
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Str(sent[0]), Head('N', 'F') + Pair(Net().GetLocalPlayerId(), 4));
}

TEST_F(RemoteObjectTest, TheHostRemovesAnObjectOnlyAtItsOwnersRequest)
{
    HostWith({"Cy", "Di"});
    const int32_t id = Container(Id("Cy"), 3);
    // Di does not own it: ignored.
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnObjectRemovalRequest, SlotOf("Di"), 'F', Pair(Id("Cy"), 3)));
    EXPECT_NE(Get<CGameObject>(id), nullptr);
    EXPECT_TRUE(Sent("Cy", 'N', 'E').empty());
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnObjectRemovalRequest, SlotOf("Cy"), 'F', Pair(Id("Cy"), 99)));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnObjectRemovalRequest, SlotOf("Cy"), 'F', Pair(Id("Cy"), 3) + "x"));
    // Cy owns it: removed here and on every machine.
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnObjectRemovalRequest, SlotOf("Cy"), 'F', Pair(Id("Cy"), 3)));
    EXPECT_EQ(Get<CGameObject>(id), nullptr);
    // Cy, who asked, is told as well: its own copy goes when the host's notice arrives.
    for (const char* peer : {"Cy", "Di"})
        EXPECT_EQ(Sent(peer, 'N', 'E').size(), 1u) << peer;
    // The flag has to be back at 0 after the removal, or later removals on this machine would no
    // longer be announced.
    EXPECT_EQ(Layer().m_bRemovingObject, 0);
}

TEST_F(RemoteObjectTest, AClientRemovesWhatTheHostSaysAndNothingElse)
{
    JoinHostedBy("Ho", {"Cy"});
    const int32_t loose = Container(0x700, 3);
    const int32_t placed = Container(0x700, 4);
    // The second container is put into an area because its removal takes another path from that of
    // the loose one, which is in no area.
    Get<CGameObject>(placed)->AddToArea(m_area.get(), POINT{32, 24}, 0, CGameObject::LIST_BACK);
    m_area->RefreshObjectLists();

    EXPECT_FALSE(Receive(&CGameMessageLayer::OnObjectRemoved, SlotOf("Cy"), 'E', Pair(0x700, 3)));
    EXPECT_NE(Get<CGameObject>(loose), nullptr);
    // Dropping the first byte leaves seven, too few for a pair. The complete one follows and
    // removes the loose container.
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnObjectRemoved, SlotOf("Ho"), 'E', Pair(0x700, 3).substr(1)));
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnObjectRemoved, SlotOf("Ho"), 'E', Pair(0x700, 3)));
    EXPECT_EQ(Get<CGameObject>(loose), nullptr);
    // A container in an area leaves it, which ends it.
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnObjectRemoved, SlotOf("Ho"), 'E', Pair(0x700, 4)));
    EXPECT_EQ(Get<CGameObject>(placed), nullptr);
    // The pair went with the object, so a repeated notice finds nothing and is refused.
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnObjectRemoved, SlotOf("Ho"), 'E', Pair(0x700, 4)));
    EXPECT_TRUE(Sent("Ho", 'N', 'F').empty());   // a removal ordered by the host is not announced back
}

} // namespace
