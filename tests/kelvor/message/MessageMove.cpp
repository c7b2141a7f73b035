// Creature movement, animation and state messages: their payloads, the
// refusals of malformed frames, and their runs on a creature.
#include "MessageTestSupport.h"

#include "area/CGameArea.h"
#include "util/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Creature messages are taken along three paths here: marshalled to bytes, parsed back from a
// frame, and run on a creature. The fixture stands that creature at (400, 300) in area AR0100 and
// registers it under a remote id, so a payload names it by owner and remote id while the parsed
// message holds the local id. The refusal tests cut or damage frames and expect a null message,
// and the run tests read the creature's own fields afterwards. Path and update messages carry the
// area name of their creature, so the area has to be hooked up before one is built.
constexpr int32_t kRemoteA = 0x00020002;

class MessageMoveTest : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        m_area = std::make_unique<CGameArea>(0);
        m_area->resourceName = CResourceName("AR0100");
        // As large as the search grid, so that a jump anywhere on it stays.
        m_area->viewport.worldWidth = 320 * 16;
        m_area->viewport.worldHeight = 320 * 12;
        Game().m_areaSlots[0] = m_area.get();
        m_creature = NewCreature();
        m_id = Add(m_creature, kRemoteA);
        m_creature->m_pArea = m_area.get();
        m_creature->m_pos = {400, 300};
    }
    void TearDown() override
    {
        // The creature and slot 0 hold raw pointers to the area that the fixture owns. Both are
        // cleared before the base teardown and the area is freed after it, so nothing torn down
        // there can reach a dead area through them.
        m_creature->m_pArea = nullptr;
        Game().m_areaSlots[0] = nullptr;
        MessageTest::TearDown();
        m_area.reset();
    }
    // Marshals the message and reads it back through a fresh one.
    std::unique_ptr<CMessage> RoundTrip(CMessage& message)
    {
        return Read(static_cast<char>(message.GetMsgSubType()), Frame(message, Payload(message)));
    }
    // Starts a payload with the 8-byte reference that opens the payloads here. It names the
    // creature by its remote id; reading turns that into m_id.
    fixtures::PayloadBuilder Target() { return fixtures::PayloadBuilder().Reference(kOwner, kRemoteA); }

    std::unique_ptr<CGameArea> m_area;
    CGameSprite* m_creature = nullptr;
    int32_t m_id = -1;
};

TEST_F(MessageMoveTest, PayloadsHaveTheirSizesAndReadBack)
{
    const int32_t path[3] = {5, 6, 102399};
    CMessageSetPath setPath(0, path, 3, 2, 410, 320, m_id, m_id);
    EXPECT_EQ(setPath.m_areaName, "AR0100");
    const std::string bytes = Payload(setPath);
    // The fixed 25 bytes are reference 8, name length 1, start cell 4, count 2, path index 2 and
    // destination 4 + 4. The name adds 6 and three cells of 4 bytes add 12, so 43 in all.
    ASSERT_EQ(bytes.size(), 25u + 6u + 12u);
    // The literal is split after \x06 because the A of AR0100 is a hex digit and would otherwise
    // be read as part of the escape.
    EXPECT_EQ(bytes.substr(8, 7), std::string("\x06" "AR0100", 7));
    std::unique_ptr<CMessage> read = RoundTrip(setPath);
    ASSERT_NE(read, nullptr);
    auto& readPath = static_cast<CMessageSetPath&>(*read);
    EXPECT_EQ(readPath.m_count, 3);
    EXPECT_EQ(readPath.m_path[2], 102399);
    EXPECT_EQ(readPath.m_pathIndex, 2);
    EXPECT_EQ(readPath.m_destY, 320);
    EXPECT_EQ(readPath.m_targetId, m_id);

    struct Case {
        std::function<CMessage*()> make;
        size_t size;
    };
    // Each size is the payload alone, with 8 of its bytes for the target reference. The frame adds
    // 3 bytes in front, so CMessageStopActions makes a frame of 11.
    const std::vector<Case> cases = {
        {[&] { return new CMessageStopActions(m_id, m_id); }, 8},
        {[&] { return new CMessageTurnTowards(POINT{7, 9}, m_id, m_id); }, 16},
        {[&] { return new CMessageSetSequence(9, m_id, m_id); }, 9},
        {[&] { return new CMessageSetAnnouncedAction(108, m_id, m_id); }, 10},
        {[&] { return new CMessageGroupSignal(m_id, m_id); }, 8},
        {[&] { return new CMessageFollowerSignal(m_id, m_id); }, 8},
        {[&] { return new CMessageSetVisualState(4, 1, m_id, m_id); }, 10},
        {[&] { return new CMessageApplyStateEffect(1, m_id, m_id); }, 9},
        {[&] { return new CMessageUpdateCreature(m_creature, m_id, m_id); }, 62 + 6},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CMessage> message(c.make());
        const std::string frame = Frame(*message, Payload(*message));
        EXPECT_EQ(frame.size(), c.size + 3) << message->GetMsgSubType();
        std::unique_ptr<CMessage> back = Read(static_cast<char>(message->GetMsgSubType()), frame);
        ASSERT_NE(back, nullptr) << message->GetMsgSubType();
        EXPECT_EQ(back->m_targetId, m_id);
        // Every proper prefix of the frame, from empty to one byte short, must be refused. A
        // reader that skips one length check shows up here with the subtype and the cut length.
        for (size_t n = 0; n < frame.size(); ++n)
            EXPECT_EQ(Read(static_cast<char>(message->GetMsgSubType()), frame.substr(0, n)), nullptr)
                << message->GetMsgSubType() << " " << n;
    }
    // A gone target gives size 0.
    CMessageSetSequence gone(3, -1, 0x7FFF0000);
    EXPECT_EQ(Payload(gone).size(), 0u);
}

// A turn towards a point anywhere in the 32-bit range faces the direction to
// it, run as the receiver reads it. Received from another machine, the same
// frame is refused unread, as are the subtypes that nothing builds: no
// machine sends their kinds.
TEST_F(MessageMoveTest, ATurnFacesPointsAnywhereInTheRangeAndIsNeverTakenFromThePeer)
{
    const auto run = [](const std::string& frame) {
        // The frame is handed over in a heap block of exactly its own length, with no terminator
        // behind the last byte.
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[frame.size()]);
        std::copy(frame.begin(), frame.end(), buffer.get());
        return CMessage::RunReceivedFrame(buffer.get(), static_cast<uint32_t>(frame.size()));
    };
    // The creature stands at (400, 300). Direction 0 looks towards larger y, 4 towards smaller x,
    // 8 towards smaller y, and 10 towards larger x and smaller y. For the third point the x
    // distance is INT32_MIN - 400, which does not fit in 32 bits, so the direction cannot come
    // from a plain 32-bit subtraction.
    const struct {
        int32_t x, y;
        int16_t direction;
    } points[] = {{400, 0x40000000, 0}, {400, -0x40000000, 8}, {INT32_MIN, 300, 4}, {INT32_MAX, INT32_MIN, 10}};
    for (const auto& p : points) {
        // 5 is none of the expected directions, so it shows both that the refused frame changed
        // nothing and that the later run really turned the creature.
        m_creature->m_desiredDirection = 5;
        const std::string frame = std::string("\xFF" "Cp") + Target().I32(p.x).I32(p.y).Bytes();
        EXPECT_FALSE(run(frame)) << p.x << "," << p.y;
        EXPECT_EQ(m_creature->m_desiredDirection, 5);
        std::unique_ptr<CMessage> turn = Read('p', frame);
        ASSERT_NE(turn, nullptr);
        turn->Run();
        EXPECT_EQ(m_creature->m_desiredDirection, p.direction) << p.x << "," << p.y;
    }

    // The last turn left the creature facing 10. Setting 5 again gives the final check a known
    // value to compare with.
    m_creature->SetDirection(5);
    for (char letter : {'E', 'H', 'I', 'J'}) {
        std::unique_ptr<CMessage> message(CMessage::CreateMessage(static_cast<uint8_t>(letter)));
        // The factory's message has no creature yet; it gets one so that its payload can name a
        // target and the frame is well formed. Read accepts it, which shows that RunReceivedFrame
        // refuses the subtype and not the bytes.
        message->m_targetId = m_id;
        const std::string frame = Frame(*message, Payload(*message));
        ASSERT_NE(Read(letter, frame), nullptr) << letter;
        EXPECT_FALSE(run(frame)) << letter;
    }
    EXPECT_EQ(m_creature->m_desiredDirection, 5);
}

TEST_F(MessageMoveTest, MalformedPathsAreRefused)
{
    // Count and cells are given separately so that they can disagree. The path index is fixed at 1
    // and the destination at (0, 0).
    const auto path = [&](int32_t start, int16_t count, std::vector<int32_t> cells) {
        fixtures::PayloadBuilder bytes = Target();
        bytes.ResourceName("AR0100").I32(start).I16(count).I16(1).I32(0).I32(0);
        for (int32_t cell : cells)
            bytes.I32(cell);
        return bytes.Frame('x');
    };
    // The search grid has 320 * 320 = 102400 cells, so valid cells run from 0 to 102399, for the
    // start as for each step. A count of 0 is a valid, empty path. The count may not be negative,
    // nor promise more cells than the frame holds, as 3 does with two cells.
    EXPECT_NE(Read('x', path(0, 2, {1, 2})), nullptr);
    EXPECT_NE(Read('x', path(102399, 0, {})), nullptr);
    EXPECT_EQ(Read('x', path(102400, 0, {})), nullptr);
    EXPECT_EQ(Read('x', path(-1, 0, {})), nullptr);
    EXPECT_EQ(Read('x', path(0, -1, {})), nullptr);
    EXPECT_EQ(Read('x', path(0, 3, {1, 2})), nullptr);
    EXPECT_EQ(Read('x', path(0, 2, {1, 102400})), nullptr);
    EXPECT_EQ(Read('x', path(0, 1, {-5})), nullptr);
    // The fields are in range here, but the reference names an id that was never registered, so
    // there is no target to give the path to.
    EXPECT_EQ(Read('x', fixtures::PayloadBuilder().Reference(kOwner, 0x0003FFFF).ResourceName("A").I32(0).I16(0)
                            .I16(0).I32(0).I32(0).Frame('x')),
              nullptr);
    // A state-id count that is negative or runs past the frame.
    CMessageUpdateCreature update(m_creature, m_id, m_id);
    std::string frame = Frame(update, Payload(update));
    const size_t countAt = 3 + 56 + 6;   // payload offset 56 + name length
    // The count is a signed 16-bit number, low byte first: FF FF reads as -1, and 100, 0 as 100
    // entries, far more than the few bytes left.
    frame[countAt] = '\xFF';
    frame[countAt + 1] = '\xFF';
    EXPECT_EQ(Read('6', frame), nullptr);
    frame[countAt] = 100;
    frame[countAt + 1] = 0;
    EXPECT_EQ(Read('6', frame), nullptr);
}

TEST_F(MessageMoveTest, SetPathJumpsToTheStartCellAndKeepsItsPathIndex)
{
    const int32_t path[2] = {10, 11};
    CMessageSetPath message(0, path, 2, 0, 0, 0, m_id, m_id);
    std::unique_ptr<CMessage> read = Read('x', Frame(message, Payload(message)));
    ASSERT_NE(read, nullptr);
    // An index of 2 equals the path length, one past the last cell. The run hands it to the
    // creature as it is.
    static_cast<CMessageSetPath&>(*read).m_pathIndex = 2;
    read->Run();
    // Cell 0 is column 0 of the row with the largest y, because cells count rows upwards from y
    // row 319. Its corner is x = 0 * 16 = 0 and y = 319 * 12 = 3828.
    EXPECT_EQ(m_creature->m_pos.x, 0);
    EXPECT_EQ(m_creature->m_pos.y, 3828);   // cell (0, 319)
    ASSERT_NE(m_creature->m_path, nullptr);
    EXPECT_EQ(m_creature->m_pathLength, 2);
    EXPECT_EQ(m_creature->m_path[1], 11);
    EXPECT_EQ(m_creature->m_pathIndex, 2);
    // The run passes the path array to the creature and empties the message's pointer, so the
    // array has one owner.
    EXPECT_EQ(static_cast<CMessageSetPath&>(*read).m_path, nullptr);

    // Already on the start cell: not moved.
    m_creature->m_pos = {20, 30};
    // 30 / 12 is row 2 and 20 / 16 is column 1, so the cell is 317 * 320 + 1 = 101441. A jump
    // would put the creature on the cell's corner, (16, 24); staying at (20, 30) shows that none
    // happened.
    const int32_t start = (319 - 30 / 12) * 320 + 20 / 16;
    CMessageSetPath still(start, path, 2, 1, 0, 0, m_id, m_id);
    still.Run();
    EXPECT_EQ(m_creature->m_pos.x, 20);
    EXPECT_EQ(m_creature->m_pos.y, 30);

    // Another area: nothing happens and the message keeps its path.
    CMessageSetPath elsewhere(0, path, 2, 1, 0, 0, m_id, m_id);
    // The constructor filled in the creature's own area; overwriting it makes the message one for
    // a different area.
    elsewhere.m_areaName = "AR0999";
    elsewhere.Run();
    EXPECT_EQ(m_creature->m_pos.x, 20);
    EXPECT_NE(elsewhere.m_path, nullptr);
}

TEST_F(MessageMoveTest, SequenceStopSignalsAndVisualStates)
{
    CMessageSetSequence sequence(9, m_id, m_id);
    sequence.Run();
    EXPECT_EQ(m_creature->m_sequence, 8);   // no selected weapon ability
    CMessageSetSequence other(36, m_id, m_id);
    other.Run();
    EXPECT_EQ(m_creature->m_sequence, 36);

    m_creature->m_destination = {5, 5};
    CMessageStopActions stop(m_id, m_id);
    stop.Run();
    EXPECT_EQ(m_creature->m_sequence, 8);
    EXPECT_EQ(m_creature->m_destination.x, -1);
    // Made with the creature, the message stops it at once: it stands
    // ready, as its run makes it stand.
    m_creature->SetSequence(36);
    m_creature->m_destination = {5, 5};
    // There is no Run here: the constructor that takes the creature itself already resets the
    // sequence and the destination.
    CMessageStopActions stopNow(m_creature, m_id, m_id);
    EXPECT_EQ(m_creature->m_sequence, 8);
    EXPECT_EQ(m_creature->m_destination.x, -1);

    CMessageGroupSignal signal(m_id, m_id);
    signal.Run();
    EXPECT_EQ(m_creature->m_arrivalSignal, 1);
    CMessageSetAnnouncedAction announced(137, m_id, m_id);
    announced.Run();
    EXPECT_EQ(m_creature->m_announcedActionId, 137);

    // Kinds to members: 0 blur, 2 shimmer, 3 mirror images, the others an
    // overlay each; 9 changes nothing.
    const struct {
        uint8_t kind;
        std::function<uint8_t()> value;
    } kinds[] = {
        {0, [&] { return m_creature->m_blurred; }},
        {1, [&] { return m_creature->m_stateOverlays[1].m_shown; }},
        {2, [&] { return m_creature->m_invisible; }},
        {3, [&] { return m_creature->m_mirrorImageCount; }},
        {4, [&] { return m_creature->m_stateOverlays[0].m_shown; }},
        {5, [&] { return m_creature->m_stateOverlays[2].m_shown; }},
        {6, [&] { return m_creature->m_stateOverlays[3].m_shown; }},
        {7, [&] { return m_creature->m_stateOverlays[5].m_shown; }},
        {8, [&] { return m_creature->m_stateOverlays[4].m_shown; }},
    };
    for (const auto& k : kinds) {
        CMessageSetVisualState state(k.kind, 3, m_id, m_id);
        state.Run();
        EXPECT_EQ(k.value(), 3) << int(k.kind);
    }
    // A kind past the last one must leave the nine values alone, so they are all still 3 and none
    // is 7.
    CMessageSetVisualState none(9, 7, m_id, m_id);
    none.Run();
    for (const auto& k : kinds)
        EXPECT_EQ(k.value(), 3) << int(k.kind);
    CMessageApplyStateEffect effect(1, m_id, m_id);
    effect.Run();   // applied through the opcode's own class, not the base
}

// Which 0 is stone to flesh, through its class: a stone creature gets its
// file's colours back, one hit point and, with creature flag 0x800, the
// shared dialogue; a creature of flesh is left alone.
TEST_F(MessageMoveTest, StateEffectZeroTurnsStoneToFlesh)
{
    const auto base = [&](uint32_t offset) {
        // The OFS_ constants count from the start of a larger record, while m_baseStats begins
        // BASE_STATS_OFFSET bytes into it, so that much is taken off.
        return m_creature->m_baseStats + (offset - CGameSprite::BASE_STATS_OFFSET);
    };
    // 0x80 marks stone. 0x8 is an unrelated state that has to survive the cure, so the run may
    // clear one bit but not the whole word.
    platform::WriteLE32(base(CGameSprite::OFS_STATE_FLAGS), 0x80 | 0x8);
    platform::WriteLE32(base(CGameSprite::OFS_FLAGS), 0x800);
    platform::WriteLE16(base(CGameSprite::OFS_HIT_POINTS), 0);
    m_creature->GetDerivedStats().m_stateFlags = 0x80;

    CMessageApplyStateEffect effect(0, m_id, m_id);
    effect.Run();
    EXPECT_EQ(platform::ReadLE32(base(CGameSprite::OFS_STATE_FLAGS)), 0x8u);
    EXPECT_EQ(m_creature->GetDerivedStats().m_stateFlags, 0u);
    EXPECT_EQ(platform::ReadLE16(base(CGameSprite::OFS_HIT_POINTS)), 1);
    EXPECT_TRUE(m_creature->m_colorEffectsChanged);
    EXPECT_EQ(m_creature->m_dialog, CResourceName("MULTIJ"));

    // The first run cleared the stone bit, so the same message now meets flesh: 5 hit points are
    // not set to 1 and the emptied dialogue is not filled again.
    platform::WriteLE16(base(CGameSprite::OFS_HIT_POINTS), 5);
    m_creature->m_dialog = CResourceName();
    effect.Run();
    EXPECT_EQ(platform::ReadLE16(base(CGameSprite::OFS_HIT_POINTS)), 5);
    EXPECT_TRUE(m_creature->m_dialog.IsEmpty());
}

TEST_F(MessageMoveTest, UpdateCreatureMatchesItsArea)
{
    // Built without a creature, the message is just a holder for an area name. NO_AREA matches an
    // area it does not name, but only in capitals; a real area name matches in either case.
    CMessageUpdateCreature update(nullptr, -1, -1);
    update.m_areaName = "NO_AREA";
    EXPECT_TRUE(update.IsForArea("AR0100"));
    update.m_areaName = "no_area";
    EXPECT_FALSE(update.IsForArea("AR0100"));
    update.m_areaName = "ar0100";
    EXPECT_TRUE(update.IsForArea("AR0100"));

    m_creature->m_sequence = 7;
    CMessageUpdateCreature sent(m_creature, m_id, m_id);
    std::unique_ptr<CMessage> read = Read('6', Frame(sent, Payload(sent)));
    ASSERT_NE(read, nullptr);
    auto& back = static_cast<CMessageUpdateCreature&>(*read);
    EXPECT_EQ(back.m_areaName, "AR0100");
    EXPECT_EQ(back.m_sequence, 7);
    EXPECT_EQ(back.m_posX, 400);
    EXPECT_EQ(back.m_speed, 0.0);
}

} // namespace
