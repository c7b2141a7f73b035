// The world screen's message tags and its visual-effect debug tool: sections
// of ".\test.txt" turned into visuals placed around a creature or carried by
// it, and the sections, cells and creatures that make nothing.
#include "kelvor/projectile/ProjectileHarness.h"
#include "win32/PathMap.h"

#include "fixtures/IniWriter.h"

#include "creature/ObjCreature.h"
#include "message/CMessage.h"
#include "projectile/NewSpellEffects.h"
#include "worldscreen/ZvVtxScreenWorldEffectTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

// All four messages share the communication type 5 and the message type 'C', so the subtype letter
// alone tells them apart. Each row pairs a message with the letter it must report.
TEST(WorldScreenMessages, SentToTheOthersWithTheirLetters)
{
    CAIObjectType none;
    struct Row {
        std::unique_ptr<CMessage> message;
        uint8_t subtype;
    };
    // Filled by push_back because a row holds a unique_ptr and can only be moved; a braced
    // initializer list would have to copy the rows.
    std::vector<Row> rows;
    rows.push_back({std::make_unique<CMessageEnterDialogMode>(1, 2), 'W'});
    rows.push_back({std::make_unique<CMessageStartStore>(none, none, CResourceName("STO0101"), 1, 2), 'X'});
    rows.push_back({std::make_unique<CMessageEndDialog>(1, 1, 2), 'Y'});
    rows.push_back({std::make_unique<CMessageEndStore>(1, 2), 'Z'});
    for (const Row& row : rows) {
        // The cast makes a failing row print its letter, such as W, instead of depending on how a
        // uint8_t is streamed.
        SCOPED_TRACE(static_cast<char>(row.subtype));
        EXPECT_EQ(row.message->GetCommType(), 5);
        EXPECT_EQ(row.message->GetMsgType(), 'C');
        EXPECT_EQ(row.message->GetMsgSubType(), row.subtype);
    }
}

namespace worldeffecttesttest {

const POINT kAt = {1040, 600};

} // namespace worldeffecttesttest

// Runs each test with the rig's temporary folder as the working directory, because the tool reads
// its sections from the relative path ".\test.txt". A test writes that file, runs the tool by
// section number, then looks for the result in the area or on the creature.
class WorldEffectTestTest : public ProjectileTest {
protected:
    // The sequence counts decide the facings the tests expect: 16 sequences give 16 facings
    // unmirrored, 9 give 16 with mirroring, 5 give 8 with mirroring.
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        // TEST1: four sequences of two frames; TEST2: sixteen of one;
        // TEST3: nine; TEST4: five. No cell for TEST5.
        return {{"TEST1.BAM", projectiletest::CellFile(4, 2)},
                {"TEST2.BAM", projectiletest::CellFile(16, 1)},
                {"TEST3.BAM", projectiletest::CellFile(9, 1)},
                {"TEST4.BAM", projectiletest::CellFile(5, 1)}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        // Saved before the change below; the working directory belongs to the whole process, so
        // TearDown must put it back for later tests.
        m_savedDir = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.Path());
        // Must follow the directory change, so that path lookups do not go on using a folder
        // remembered from before it.
        platform::ForgetCurrentFolder();
    }
    void TearDown() override
    {
        // Leaves the temporary folder before the base class tears down the rig.
        std::filesystem::current_path(m_savedDir);
        platform::ForgetCurrentFolder();
        ProjectileTest::TearDown();
    }
    void WriteTestFile(const fixtures::IniWriter& ini)
    {
        // Truncation makes every call replace the whole file, so sections from an earlier call are
        // gone; binary mode writes the line ends as the writer made them.
        std::ofstream file(std::filesystem::path(m_dir.Path()) / "test.txt", std::ios::binary | std::ios::trunc);
        file << ini.Text();
    }
    // Works on a copy of the writer and returns it, so a caller adding several sections must
    // assign the result back. Keys set on the result afterwards, such as "Sequence" or "Clip",
    // land in the section just added.
    static fixtures::IniWriter Section(fixtures::IniWriter ini, const std::string& name, const std::string& render,
                                       const std::string& location, const std::string& loop,
                                       const std::string& attachment)
    {
        return ini.Section(name)
            .Set("Render Type", render)
            .Set("Location", location)
            .Set("Loop", loop)
            .Set("Attachment", attachment);
    }
    // The visuals standing in the area; placed ones join its lists on the
    // area's next tick.
    std::vector<CSpellVisualCell*> Visuals()
    {
        Tick();
        std::vector<CSpellVisualCell*> found;
        for (CProjectile* pProjectile : Projectiles())
            if (auto* pVisual = dynamic_cast<CSpellVisualCell*>(pProjectile))
                found.push_back(pVisual);
        return found;
    }

    std::filesystem::path m_savedDir;
};

TEST_F(WorldEffectTestTest, BothSidesOfTheCreatureRepeating)
{
    CGameSprite& creature = NewCreature(worldeffecttesttest::kAt);
    creature.m_direction = 6;
    // Lower-case "s" and "y" must work like the capitals used elsewhere. Location "M" asks for two
    // visuals, one behind the creature and one in front.
    WriteTestFile(Section(fixtures::IniWriter(), "TEST1", "s", "M", "y", "U").Set("Sequence", 1));
    // Read before the run, since the end time checked below counts from the game time at which the
    // visual is made.
    const uint32_t now = m_game->m_clock.m_gameTime;

    ASSERT_EQ(RunVisualEffectTest(creature.m_id, 1), 2);

    const std::vector<CSpellVisualCell*> visuals = Visuals();
    ASSERT_EQ(visuals.size(), 2u);
    // Collected and sorted before comparing, so the test does not depend on which of the two
    // visuals is found first.
    std::vector<uint8_t> lists;
    std::vector<uint16_t> sequences;
    for (CSpellVisualCell* pVisual : visuals) {
        lists.push_back(pVisual->GetListType());
        sequences.push_back(pVisual->m_pMainCell->GetSequence());
        EXPECT_EQ(pVisual->playMode, 2);
        EXPECT_EQ(pVisual->endTime, now + 65535);
        EXPECT_EQ(pVisual->GetDrawFlags(), 1u); // "S" is the table's second code
        EXPECT_EQ(pVisual->m_directionCount, 1); // two sequences a visual: one facing
        EXPECT_EQ(pVisual->m_facing, 6);
        EXPECT_EQ(pVisual->m_pos.x, worldeffecttesttest::kAt.x);
        EXPECT_EQ(pVisual->m_pos.y, worldeffecttesttest::kAt.y);
    }
    std::sort(lists.begin(), lists.end());
    std::sort(sequences.begin(), sequences.end());
    EXPECT_EQ(lists, (std::vector<uint8_t>{CGameObject::LIST_BACK, CGameObject::LIST_FRONT}));
    // "Sequence" 1 with two visuals starts at sequence 2.
    EXPECT_EQ(sequences, (std::vector<uint16_t>{2, 3}));
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(WorldEffectTestTest, OneVisualTakesItsSideEndModeAndFacings)
{
    CGameSprite& creature = NewCreature(worldeffecttesttest::kAt);
    fixtures::IniWriter ini;
    ini = Section(ini, "TEST2", "T", "B", "N", "U").Set("Clip", "Y").Set("Translucency Value", 90);
    ini = Section(ini, "TEST3", "S", "F", "3", "U");
    ini = Section(ini, "TEST4", "S", "F", "Y", "U");
    // One file holds all three sections; the number given to each run picks its section.
    WriteTestFile(ini);
    const uint32_t now = m_game->m_clock.m_gameTime;

    ASSERT_EQ(RunVisualEffectTest(creature.m_id, 2), 1);
    ASSERT_EQ(RunVisualEffectTest(creature.m_id, 3), 1);
    ASSERT_EQ(RunVisualEffectTest(creature.m_id, 4), 1);
    std::vector<CSpellVisualCell*> visuals = Visuals();
    ASSERT_EQ(visuals.size(), 3u);
    // Most sequences first, which gives the fixed order 16, 9, 5 that the indexes below rely on.
    std::sort(visuals.begin(), visuals.end(), [](CSpellVisualCell* a, CSpellVisualCell* b) {
        return a->m_pMainCell->GetSequenceCount() > b->m_pMainCell->GetSequenceCount();
    });

    CSpellVisualCell& once = *visuals[0]; // TEST2, 16 sequences
    EXPECT_EQ(once.GetListType(), CGameObject::LIST_BACK);
    EXPECT_EQ(once.playMode, 1);
    EXPECT_EQ(once.endTime, 0u); // ends with its sequence, no end time
    EXPECT_EQ(visuals[0]->GetDrawFlags(), 2u);
    EXPECT_EQ(once.wallOcclusion, 1);
    EXPECT_EQ(once.m_directionCount, 16);
    EXPECT_EQ(once.m_mirrorFlag, 0);

    CSpellVisualCell& looped = *visuals[1]; // TEST3, 9 sequences
    EXPECT_EQ(looped.GetListType(), CGameObject::LIST_FRONT);
    // A digit for "Loop" gives mode 3 with that repeat count, beside mode 1 for "N" and mode 2 for
    // "Y". The counted loop still gets the far end time.
    EXPECT_EQ(looped.playMode, 3);
    EXPECT_EQ(looped.repeatCount, 3u);
    EXPECT_EQ(looped.endTime, now + 65535);
    EXPECT_EQ(looped.m_directionCount, 16);
    EXPECT_EQ(looped.m_mirrorFlag, 1);

    CSpellVisualCell& five = *visuals[2]; // TEST4, 5 sequences
    EXPECT_EQ(five.m_directionCount, 8);
    EXPECT_EQ(five.m_mirrorFlag, 1);
}

TEST_F(WorldEffectTestTest, CarriedByTheCreature)
{
    CGameSprite& creature = NewCreature(worldeffecttesttest::kAt);
    WriteTestFile(Section(fixtures::IniWriter(), "TEST1", "T", "M", "N", "A").Set("Clip", "Y"));
    const int32_t before = creature.m_attachedEffectCount;

    ASSERT_EQ(RunVisualEffectTest(creature.m_id, 1), 1);

    // Must hold before the next line, which uses the old count as the index of the newly appended
    // effect.
    ASSERT_EQ(creature.m_attachedEffectCount, before + 1);
    auto* pVisual = dynamic_cast<CSpellVisualCellOffset*>(creature.m_attachedEffects[before]);
    ASSERT_NE(pVisual, nullptr);
    EXPECT_EQ(pVisual->GetDrawFlags(), 2u);
    EXPECT_EQ(pVisual->playMode, 1);
    // Carried, location "M" makes a single visual with two layers, where a placed one makes two
    // visuals.
    EXPECT_EQ(pVisual->twoLayers, 1);
    EXPECT_EQ(pVisual->wallOcclusion, 1);
    EXPECT_TRUE(Visuals().empty()); // nothing stands in the area on its own
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(WorldEffectTestTest, SectionsThatMakeNothing)
{
    CGameSprite& creature = NewCreature(worldeffecttesttest::kAt);
    struct Row {
        const char* what;
        std::string render, location, attachment;
        // With "M" the first sequence is twice this value: 2 gives 4 and 5, past TEST1's last
        // sequence 3. With "F" it is used as it stands, so 4 is already too far.
        int sequence;
        int32_t number;
    };
    // TEST1 has four sequences; TEST5 has no cell animation.
    const std::vector<Row> rows = {
        {"render type B has no render code", "B", "M", "U", 0, 1},
        {"render type N has no render code", "N", "F", "U", 0, 1},
        {"an unknown render type", "X", "F", "U", 0, 1},
        {"an unknown attachment", "T", "F", "Q", 0, 1},
        {"a first sequence past the image", "T", "M", "U", 2, 1},
        {"a last sequence past the image", "T", "F", "U", 4, 1},
        {"a negative sequence", "T", "F", "U", -1, 1},
        {"a sequence that overflows when doubled", "T", "M", "U", 2147483647, 1},
        {"no cell animation of the section's name", "T", "F", "U", 0, 5},
        {"a test number of two digits", "T", "F", "U", 0, 10},
        {"a negative test number", "T", "F", "U", 0, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // For the numbers 10 and -1 a usable TEST1 section is written, so the file does not lack a
        // valid section when those numbers are refused.
        const std::string name = "TEST" + std::to_string(row.number < 0 || row.number > 9 ? 1 : row.number);
        WriteTestFile(Section(fixtures::IniWriter(), name, row.render, row.location, "Y", row.attachment)
                          .Set("Sequence", row.sequence));
        EXPECT_EQ(RunVisualEffectTest(creature.m_id, row.number), 0);
        EXPECT_TRUE(Visuals().empty());
        EXPECT_EQ(creature.m_attachedEffectCount, 0);
    }

    SCOPED_TRACE("a missing file, section or creature");
    std::filesystem::remove(std::filesystem::path(m_dir.Path()) / "test.txt");
    EXPECT_EQ(RunVisualEffectTest(creature.m_id, 1), 0);
    // A good section again, so the two calls below fail for one reason each: the first asks for
    // section 2, which is not in the file, the second names no existing creature.
    WriteTestFile(Section(fixtures::IniWriter(), "TEST1", "T", "F", "Y", "U"));
    EXPECT_EQ(RunVisualEffectTest(creature.m_id, 2), 0);
    EXPECT_EQ(RunVisualEffectTest(-1, 1), 0);
    EXPECT_TRUE(Visuals().empty());
    EXPECT_EQ(SharesHeld(), 0);
}
