// The character animation's data, cells and facing: the section an id reads,
// the cells each stem builds (west, east, second instances), the sound lists,
// the weapon colour range, the starting idle pose, the cycle each facing
// shows, the mirrored frame rectangle, the rebuild in place against a
// drawing thread, run mode and the debug console's scales.
#include "CharacterAnimationTest.h"

#include "game/CVtxGame.h"
#include "ui/Tvideo.h"
#include "video/DkVidImage.h"

#include "win32/Win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using fixtures::AnimationData;
using fixtures::CellSheet;
using Character = CGameAnimationTypeZorvanthelCharacter;

// Sequence numbers, which index the cell arrays and the sound records alike. The walk sheets here
// have nine cycles, one for each facing from 0 to 8. The standing and stance sheets have five, one
// for each pair of facings.
constexpr int kWalk = 5;
constexpr int kStand = 20;
constexpr int kStance = 21;

// Reads the file as raw bytes. A file that cannot be opened gives an empty string, so a search in
// the result fails instead of throwing.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The section name is the decimal difference of the id and 0xE000, so 0xE032 reads section 50. The
// difference is signed: 0x5032 is 20530, and 20530 - 57344 gives -36814.
TEST_F(CharacterAnimationTest, TheSectionIsTheIdLessTheBaseAndMayBeNegative)
{
    AnimationData data;
    data.Animation(0xE032).Scales("2.5", "3.5");
    data.Animation(0x5032).Scales("4.5", "5.5");
    EXPECT_EQ(AnimationData::SectionOf(0x5032), "-36814");
    Install(data, {});
    auto protagonist = Make(0xE032);
    EXPECT_DOUBLE_EQ(protagonist->m_walkScale, 2.5);
    EXPECT_DOUBLE_EQ(protagonist->m_runScale, 3.5);
    // A new animation starts at walking pace, so both the current and the base scale equal the
    // walk scale and not the run scale.
    EXPECT_DOUBLE_EQ(protagonist->GetMoveScale(), 2.5);
    EXPECT_DOUBLE_EQ(protagonist->GetBaseMoveScale(), 2.5);
    auto other = Make(0x5032);
    EXPECT_DOUBLE_EQ(other->m_walkScale, 4.5);
    EXPECT_DOUBLE_EQ(other->m_runScale, 5.5);
    // A section that is not there keeps the defaults.
    auto missing = Make(0xE040);
    EXPECT_DOUBLE_EQ(missing->m_walkScale, 6.0);
    EXPECT_DOUBLE_EQ(missing->m_runScale, 8.0);
    // With no section there are no stems, hence no cells. The object can still be built and asked
    // for its scales, but it has no current cell.
    EXPECT_EQ(missing->GetCurrentCell(), nullptr);
}

// A cell's resource name is the stem plus B for the west image or E for the east one, compared
// here in upper case. The placeholder of eight X characters counts as no stem, while a stem whose
// resource is missing still gets a cell.
TEST_F(CharacterAnimationTest, EachStemBuildsItsCellsAndEastCellsOnlyWithoutSpriteMirror)
{
    AnimationData data;
    data.Animation(0xE032)
        .Stem(0, "atk")
        .Stem(kWalk, "WLK")
        .Stem(9, "XXXXXXXX")
        .Stem(kStand, "std")
        .Stem(24, "msc")
        .Stem(25, "gone");
    // One sheet serves for every name, since this test looks at the cells' names and identities
    // and not at their pixels.
    const std::string sheet = CellSheet(9, 1).Bytes();
    Install(data, {{"ATKB", sheet}, {"ATKE", sheet}, {"WLKB", sheet}, {"WLKE", sheet}, {"STDB", sheet},
                   {"STDE", sheet}, {"MSCB", sheet}, {"MSCE", sheet}});
    for (int32_t mirror : {1, 0}) {
        SCOPED_TRACE(mirror);
        // The setting has to be in place before Make, because construction decides whether the
        // east cells are built at all.
        g_bSpriteMirror.store(mirror);
        auto anim = Make(0xE032);
        // Base sequences get a second, separate instance 44 further on.
        for (int s : {0, kWalk, kStand}) {
            ASSERT_NE(anim->m_cells[s], nullptr) << s;
            // The two instances share a resource name but must be different objects, so that each
            // can keep its own cycle and frame.
            EXPECT_NE(anim->m_cells[s + 44], anim->m_cells[s]) << s;
            EXPECT_EQ(NameOf(anim->m_cells[s + 44]), NameOf(anim->m_cells[s])) << s;
        }
        EXPECT_EQ(NameOf(anim->m_cells[0]), "ATKB");
        EXPECT_EQ(NameOf(anim->m_cells[kWalk]), "WLKB");
        EXPECT_EQ(NameOf(anim->m_cells[24]), "MSCB");
        // A stem without a resource still has a cell, which draws nothing.
        EXPECT_NE(anim->m_cells[25], nullptr);
        EXPECT_EQ(anim->m_cells[9], nullptr);
        // 53 is 9 + 44: a sequence without a stem leaves its second slot empty as well.
        EXPECT_EQ(anim->m_cells[53], nullptr);
        EXPECT_EQ(anim->m_cells[1], nullptr);
        if (mirror) {
            for (CCellImage* pEast : anim->m_eastCells)
                EXPECT_EQ(pEast, nullptr);
        } else {
            EXPECT_EQ(NameOf(anim->m_eastCells[0]), "ATKE");
            EXPECT_EQ(NameOf(anim->m_eastCells[44]), "ATKE");
            EXPECT_NE(anim->m_eastCells[44], anim->m_eastCells[0]);
            EXPECT_EQ(NameOf(anim->m_eastCells[24]), "MSCE");
            EXPECT_EQ(anim->m_eastCells[9], nullptr);
        }
        // A plain id draws through plain cells.
        EXPECT_EQ(dynamic_cast<LuminanceCell*>(anim->m_cells[0]), nullptr);
    }
}

// Separators are space, comma, semicolon and tab. A token that begins with two slashes ends the
// list, so SNDC is dropped. At most four names are kept, so A5 is lost, and a name is cut to eight
// characters: LONGNAME12 becomes LONGNAME. Without a sound frame key the frame is 0.
TEST_F(CharacterAnimationTest, SoundListsSplitOnSeparatorsAndStopAtACommentToken)
{
    AnimationData data;
    data.Animation(0xE032)
        .Sounds(0, "SNDA SNDB //off SNDC")
        .SoundFrame(0, 3)
        .Sounds(1, "XXXXXXXX")
        .Sounds(2, "A1,A2;A3\tA4,A5")
        .Sounds(3, "LONGNAME12")
        .Sounds(24, "MSC1")
        .SoundFrame(24, 7);
    Install(data, {});
    auto anim = Make(0xE032);
    struct Case {
        int sequence;
        int32_t hasSound;
        std::vector<std::string> names;
        int32_t frame;
    };
    const Case cases[] = {
        {0, 1, {"SNDA", "SNDB"}, 3},
        {1, 0, {}, 0},
        {2, 1, {"A1", "A2", "A3", "A4"}, 0},
        {3, 1, {"LONGNAME"}, 0},
        {4, 0, {}, 0},
        {24, 1, {"MSC1"}, 7},
    };
    for (const Case& c : cases) {
        // A sequence below 24 is checked at its second slot too, which must carry the same sounds
        // and frame: the list of sequence 0 is also found at 44.
        for (int s : {c.sequence, c.sequence + 44}) {
            // Skips slots past the end of the record array, and the +44 slot of sequences from 24
            // up, which this test does not treat as a second instance.
            if (s >= Character::SEQUENCE_COUNT || (s >= 44 && c.sequence >= 24))
                continue;
            SCOPED_TRACE(s);
            const Character::CSequenceSoundRecord& record = anim->m_sequenceSoundRecords[s];
            EXPECT_EQ(record.m_hasSound, c.hasSound);
            EXPECT_EQ(record.m_soundFrame, c.frame);
            if (c.hasSound == 0)
                continue;
            // This stops the test on a wrong count, so the loop below compares only names the
            // record really holds.
            ASSERT_EQ(record.m_nameCount, static_cast<int32_t>(c.names.size()));
            for (size_t i = 0; i < c.names.size(); ++i)
                EXPECT_EQ(std::string(static_cast<LPCSTR>(record.m_names[i].GetString())), c.names[i]);
        }
    }
}

// Reading and setting follow different rules. A value from the data is kept as it stands, so 9
// stays 9, while the setter limits its argument to -1..6, so 9 becomes 6 and -7 becomes -1.
TEST_F(CharacterAnimationTest, TheWeaponRangeIsReadUnclampedAndSetClamped)
{
    AnimationData data;
    data.Animation(0xE032).WeaponRange(9);
    data.Animation(0xE034).WeaponRange(-1);
    Install(data, {});
    struct Read {
        uint16_t id;
        int32_t range;
    };
    // Without the key, ids whose low 12 bits are 2, 13 or 71 take range 0.
    const Read reads[] = {{0xE032, 9}, {0xE034, -1}, {0xE033, -1}, {0xE002, 0},
                          {0xE00D, 0}, {0xE047, 0},  {0x5002, 0},  {0xE003, -1}};
    // Each id gets a fresh object, because the range under test is the one read while the object
    // is built.
    for (const Read& r : reads)
        EXPECT_EQ(Make(r.id)->GetWeaponColorRange(), r.range) << std::hex << r.id;

    auto anim = Make(0xE033);
    const std::pair<int32_t, int32_t> sets[] = {{9, 6}, {6, 6}, {5, 5}, {0, 0}, {-1, -1}, {-7, -1}};
    for (const auto& [value, stored] : sets) {
        anim->SetWeaponColorRange(value);
        EXPECT_EQ(anim->GetWeaponColorRange(), stored) << value;
    }
}

// Construction tries the standing cell first and takes the stance only if that is absent. The
// first id has both stems and must stand; the second has the stance alone.
TEST_F(CharacterAnimationTest, StartsStandingOrInStanceWhenThereIsNoStandingCell)
{
    AnimationData data;
    data.Animation(0xE032).Stem(kStand, "std").Stem(kStance, "stc");
    data.Animation(0xE033).Stem(kStance, "stc");
    const std::string sheet = CellSheet(5, 1).Bytes();
    Install(data, {{"STDB", sheet}, {"STCB", sheet}});

    auto standing = Make(0xE032);
    EXPECT_EQ(standing->GetCurrentSequence(), kStand);
    EXPECT_EQ(standing->GetCurrentCell(), standing->m_cells[kStand]);
    EXPECT_EQ(standing->m_lastIdleWasStand, 1);
    EXPECT_EQ(standing->m_lastIdleWasStance, 0);

    auto stance = Make(0xE033);
    EXPECT_EQ(stance->GetCurrentSequence(), kStance);
    EXPECT_EQ(stance->GetCurrentCell(), stance->m_cells[kStance]);
    // Exactly one of the two idle marks is set, and it matches the pose that was chosen.
    EXPECT_EQ(stance->m_lastIdleWasStand, 0);
    EXPECT_EQ(stance->m_lastIdleWasStance, 1);
    // Starting in the stance pose is only a choice of image; it does not switch the combat stance
    // on.
    EXPECT_EQ(stance->IsInCombatStance(), 0);
    EXPECT_FALSE(stance->IsRebuilding());
}

TEST_F(CharacterAnimationTest, ConstructionReadsTheOtherKeysAndBit11PicksLuminanceCells)
{
    AnimationData data;
    // The walk list has two frames and the run list four. Each array has four slots, and the
    // unused ones must read -1, so 2, 5 becomes 2, 5, -1, -1.
    data.Animation(0xE032).Stem(kStand, "std").Bestiary(17).Footsteps({2, 5}, {1, 3, 4, 6});
    Install(data, {{"STDB", CellSheet(5, 1).Bytes()}});
    auto anim = Make(0xE032);
    EXPECT_EQ(anim->m_bestiaryIndex, 17);
    EXPECT_EQ(std::vector<int32_t>(anim->m_footstepWalkFrames, anim->m_footstepWalkFrames + 4),
              (std::vector<int32_t>{2, 5, -1, -1}));
    EXPECT_EQ(std::vector<int32_t>(anim->m_footstepRunFrames, anim->m_footstepRunFrames + 4),
              (std::vector<int32_t>{1, 3, 4, 6}));
    EXPECT_EQ(Make(0xE033)->m_bestiaryIndex, -1);

    // Bit 11 is cleared from the stored id before the section is named.
    auto glowing = Make(0xE832);
    EXPECT_EQ(glowing->m_animationId, 0xE032);
    EXPECT_EQ(glowing->m_bestiaryIndex, 17);
    EXPECT_NE(dynamic_cast<LuminanceCell*>(glowing->m_cells[kStand]), nullptr);
}

// Which image and cycle a facing shows, with the frame number kept.
TEST_F(CharacterAnimationTest, EachFacingShowsItsCycleOfTheWestOrEastImage)
{
    AnimationData data;
    data.Animation(0xE032).Stem(kWalk, "wlk").Stem(kStand, "std");
    // Each sheet has a tag of its own, 1 to 4. A frame's width depends on the cycle and its height
    // on the tag, so the measured size shows which image and which cycle were chosen.
    Install(data, {{"WLKB", CellSheet(9, 2, 1).Bytes()},
                   {"WLKE", CellSheet(9, 2, 2).Bytes()},
                   {"STDB", CellSheet(5, 2, 3).Bytes()},
                   {"STDE", CellSheet(5, 2, 4).Bytes()}});
    struct Case {
        int32_t mirror;
        int16_t sequence;
        int16_t direction;
        bool east;
        int cycle;
        BOOL mirrored;
    };
    // Facings 0 to 8 use the west image directly, halved for standing: 3 gives walk cycle 3 and
    // standing cycle 1. With mirroring, an eastern facing d uses 16 - d, so walking at 12 gives 4
    // and standing at 12 gives 4 / 2 = 2. Without it the east walk sheet starts at facing 9, so 12
    // gives 12 - 9 = 3.
    const Case cases[] = {
        {1, kWalk, 12, false, 4, TRUE},  {1, kStand, 12, false, 2, TRUE}, {1, kWalk, 3, false, 3, FALSE},
        {1, kStand, 3, false, 1, FALSE}, {1, kStand, 8, false, 4, FALSE}, {1, kWalk, 9, false, 7, TRUE},
        {1, kStand, 15, false, 0, TRUE}, {0, kStand, 9, true, 0, FALSE},  {0, kStand, 15, true, 2, FALSE},
        {0, kWalk, 9, true, 0, FALSE},   {0, kWalk, 15, true, 6, FALSE},  {0, kStand, 8, false, 4, FALSE},
        {0, kWalk, 12, true, 3, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mirror " << c.mirror << " sequence " << c.sequence << " direction "
                                          << c.direction);
        g_bSpriteMirror.store(c.mirror);
        auto anim = Make(0xE032);
        anim->m_currentSequence = c.sequence;
        // Frame 1 is set before the turn because 0 is where a cell would start anyway. Only a
        // nonzero frame shows that the turn carries it over, even from the west image to the east
        // one.
        anim->GetCurrentCell()->SetFrame(1);
        anim->SetDirection(c.direction);
        CCellImage* pExpected = c.east ? anim->m_eastCells[c.sequence] : anim->m_cells[c.sequence];
        ASSERT_NE(pExpected, nullptr);
        EXPECT_EQ(anim->GetCurrentCell(), pExpected);
        EXPECT_EQ(anim->GetCurrentCell()->GetSequence(), c.cycle);
        EXPECT_EQ(anim->GetCurrentFrame(), 1);
        EXPECT_EQ(anim->IsMirrored(), c.mirrored);
        EXPECT_EQ(anim->m_currentDirection, c.direction);
        // The frame bounds come from that cycle's frame 1.
        RECT rFrame{};
        POINT ptCentre{};
        anim->GetCurrentFrameBounds(rFrame, ptCentre, 0);
        // Walk sheets are tagged 1 and 2, standing sheets 3 and 4, the higher of each pair being
        // east. Walking east therefore expects 1 + 1 = 2.
        const int tag = (c.sequence == kWalk ? 1 : 3) + (c.east ? 1 : 0);
        EXPECT_EQ(rFrame.right, CellSheet::Width(c.cycle, 1));
        EXPECT_EQ(rFrame.bottom, CellSheet::Height(tag, 1));
        EXPECT_EQ(ptCentre.x, CellSheet::CentreX(c.cycle, 1));
        EXPECT_EQ(ptCentre.y, CellSheet::CentreY(tag, 1));
        SIZE size{};
        POINT stored{};
        // The size and centre reported here must agree with the bounds computed just above.
        EXPECT_TRUE(anim->GetFrameSizeAndCentre(size, stored));
        EXPECT_EQ(size.cx, rFrame.right);
        EXPECT_EQ(stored.y, ptCentre.y);
    }
}

TEST_F(CharacterAnimationTest, AFacingOfASequenceWithoutCellFallsBackToStanding)
{
    AnimationData data;
    data.Animation(0xE032).Stem(kStand, "std");
    Install(data, {{"STDB", CellSheet(5, 2, 3).Bytes()}, {"STDE", CellSheet(5, 2, 4).Bytes()}});
    for (int32_t mirror : {1, 0}) {
        SCOPED_TRACE(mirror);
        g_bSpriteMirror.store(mirror);
        auto anim = Make(0xE032, 2);
        // Sequence 0 has no stem in this data, so the turn below finds no cell for it and must
        // take the standing one.
        anim->m_currentSequence = 0;
        anim->SetDirection(12);
        EXPECT_EQ(anim->GetCurrentCell(), mirror ? anim->m_cells[kStand] : anim->m_eastCells[kStand]);
        // Nothing else changes: neither the direction nor the cycle.
        EXPECT_EQ(anim->m_currentDirection, 2);
        // The west cell still shows cycle 1 from facing 2 (2 / 2), not the 2 that facing 12 would
        // give. The east cell was never turned and is still at 0.
        EXPECT_EQ(anim->GetCurrentCell()->GetSequence(), mirror ? 1 : 0);
    }
}

TEST_F(CharacterAnimationTest, AMirroredFrameRectangleTakesTheCentreFromTheRight)
{
    Install(AnimationData().Animation(0xE032).Stem(kStand, "std"), {{"STDB", CellSheet(5, 1).Bytes()}});
    struct Case {
        int32_t mirror;
        uint16_t facing;
        LONG left;
    };
    // Position (100, 200), centre (10, 30), 40 x 50, 5 above the ground.
    const Case cases[] = {{1, 12, 100 + 10 - 40}, {1, 9, 70}, {1, 8, 90}, {1, 3, 90}, {0, 12, 90}};
    // Unmirrored, the left edge is 100 - 10 = 90. Mirrored, the centre lies 10 from the right
    // edge, so the left edge is 100 + 10 - 40 = 70. Facing 8 is the last unmirrored one and 9 the
    // first mirrored; with Sprite Mirror off, 12 is not mirrored either.
    for (const Case& c : cases) {
        g_bSpriteMirror.store(c.mirror);
        auto anim = Make(0xE032, c.facing);
        g_bSpriteMirror.store(c.mirror);
        RECT r{};
        anim->CalculateFrameRect(r, POINT{100, 200}, POINT{10, 30}, -5, 40, 50);
        EXPECT_EQ(r.left, c.left) << c.mirror << " " << c.facing;
        EXPECT_EQ(r.top, -5 + 200 - 30);
        EXPECT_EQ(r.right, r.left + 40);
        EXPECT_EQ(r.bottom, r.top + 50);
    }
}

// The tick thread rebuilds while the drawing side holds the drawing flag:
// the rebuild announces itself, leaves the old cells alone until the flag is
// clear, and ends with the new cells in place.
TEST_F(CharacterAnimationTest, SetNewAnimationWaitsForTheDrawAndSwapsTheCellsWhole)
{
    AnimationData data;
    data.Animation(0xE032).Stem(kStand, "std").Scales("2", "3");
    // The new section has no standing stem, so the rebuild must end in the stance. Its bestiary
    // index of 3 is there to show that a rebuild does not read that key.
    data.Animation(0xE033).Stem(kStance, "stc").Scales("4", "5").Bestiary(3);
    Install(data, {{"STDB", CellSheet(5, 2, 1).Bytes()}, {"STCB", CellSheet(5, 2, 2).Bytes()}});
    auto anim = Make(0xE032, 4);
    // The stance and a scale of 9 differ from what the rebuild must leave behind, so the checks at
    // the end can tell a reset from a value that was never touched.
    anim->SetCombatStance(1);
    anim->SetMoveScale(9.0);
    CCellImage* pOld = anim->GetCurrentCell();
    ASSERT_NE(pOld, nullptr);

    anim->m_drawingFlag.store(1);
    // Until the join, use only checks that let the test continue. An early return would destroy a
    // joinable std::thread, which ends the program, and would leave the drawing flag set.
    std::thread tick([&] { anim->SetNewAnimation(0xE033); });
    // Waiting for the announcement makes the checks below run while the rebuild is under way, not
    // before the thread has started.
    while (!anim->IsRebuilding())
        std::this_thread::yield();
    // The rebuild waits: the old cells are still whole and current.
    EXPECT_EQ(anim->m_animationId, 0xE032);
    EXPECT_EQ(anim->GetCurrentCell(), pOld);
    EXPECT_EQ(NameOf(pOld), "STDB");
    anim->m_drawingFlag.store(0);
    // The join comes before the remaining checks, as until then the other thread may still be
    // writing the cells they read.
    tick.join();

    EXPECT_FALSE(anim->IsRebuilding());
    EXPECT_EQ(anim->m_animationId, 0xE033);
    EXPECT_EQ(anim->GetCurrentSequence(), kStance);
    EXPECT_EQ(NameOf(anim->GetCurrentCell()), "STCB");
    EXPECT_EQ(anim->m_cells[kStand], nullptr);
    EXPECT_EQ(anim->m_lastIdleWasStance, 1);
    EXPECT_EQ(anim->IsInCombatStance(), 0);
    EXPECT_DOUBLE_EQ(anim->GetMoveScale(), 4.0);
    EXPECT_DOUBLE_EQ(anim->m_runScale, 5.0);
    // The direction is not set again: the new cell keeps its own cycle.
    EXPECT_EQ(anim->m_currentDirection, 4);
    // At facing 4 a five-cycle sheet would show cycle 4 / 2 = 2 after a turn. The 0 shows that no
    // turn was made.
    EXPECT_EQ(anim->GetCurrentCell()->GetSequence(), 0);
    // Keys read only at construction stay.
    EXPECT_EQ(anim->m_bestiaryIndex, -1);
}

// Switching run mode replaces both the current and the base scale, and switching back restores the
// walk scale from the data.
TEST_F(CharacterAnimationTest, RunModeSwitchesBetweenTheScales)
{
    Install(AnimationData().Animation(0xE032).Scales("2", "3"), {});
    auto anim = Make(0xE032);
    anim->SetRunMode(1, FALSE);
    EXPECT_TRUE(anim->IsRunning());
    EXPECT_DOUBLE_EQ(anim->GetMoveScale(), 3.0);
    EXPECT_DOUBLE_EQ(anim->GetBaseMoveScale(), 3.0);
    anim->SetRunMode(0, FALSE);
    EXPECT_FALSE(anim->IsRunning());
    EXPECT_DOUBLE_EQ(anim->GetMoveScale(), 2.0);
    EXPECT_DOUBLE_EQ(anim->GetBaseMoveScale(), 2.0);
}

// The console's scales go to resdata.ini in the program's folder (the
// working folder), not at the root, and into the loaded data when it has
// the section; the scales in force stay.
TEST_F(CharacterAnimationTest, ScalesFromTheConsoleAreWrittenBesideTheProgram)
{
    AnimationData data;
    data.Animation(0xE032).Scales("2", "3");
    Install(data, {});
    auto anim = Make(0xE032);
    anim->SetWalkScale("2.5");
    anim->SetRunScale("7");
    EXPECT_DOUBLE_EQ(anim->m_walkScale, 2.5);
    EXPECT_DOUBLE_EQ(anim->m_runScale, 7.0);
    // The setter stores the new walk scale, but the pace in use is still the 2 read at
    // construction.
    EXPECT_DOUBLE_EQ(anim->GetMoveScale(), 2.0);

    char szValue[32] = {};
    // The path needs its leading dot and backslash: the profile functions look for a bare file
    // name in the Windows folder. Section 50 is 0xE032 less 0xE000, and the empty default makes a
    // missing key fail the comparison.
    GetPrivateProfileStringA("50", "walkscale", "", szValue, sizeof(szValue), ".\\resdata.ini");
    EXPECT_STREQ(szValue, "2.5");
    GetPrivateProfileStringA("50", "runscale", "", szValue, sizeof(szValue), ".\\resdata.ini");
    EXPECT_STREQ(szValue, "7");
    EXPECT_NE(ReadText(m_dir / "resdata.ini").find("[50]"), std::string::npos);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(m_game->m_resourceData.GetValue("50", "walkscale")->m_value)), "2.5");

    // The 0x6000 class takes its section from its own base; a section the
    // loaded data lacks is written to the file only.
    auto clown = Make(0x6033);
    clown->SetWalkScale("1.5");
    GetPrivateProfileStringA("51", "walkscale", "", szValue, sizeof(szValue), ".\\resdata.ini");
    EXPECT_STREQ(szValue, "1.5");
    EXPECT_EQ(m_game->m_resourceData.FindSection("51"), nullptr);
}

// The variant builds the character of its id shifted by 0x91F4; the one
// that lands on 0x503A has the larger footprint.
TEST_F(CharacterAnimationTest, TheVariantShiftsItsIdAndWidensOneFootprint)
{
    Install(AnimationData().Animation(0x503A).Scales("3", "4"), {});
    // The sum wraps at 16 bits: 0xBE46 + 0x91F4 is 0x1503A, which is stored as 0x503A. Its scales
    // come from section -36806.
    CGameAnimationTypeCharacterVariant wide(0xBE46, m_colors, 0);
    EXPECT_EQ(wide.m_animationId, 0x503A);
    EXPECT_DOUBLE_EQ(wide.m_walkScale, 3.0);
    EXPECT_EQ(wide.GetPersonalSpace(), 5);
    EXPECT_EQ(wide.GetEllipseRect()->left, -32);
    EXPECT_EQ(wide.GetEllipseRect()->bottom, 24);
    CGameAnimationTypeCharacterVariant other(0xBE47, m_colors, 0);
    EXPECT_EQ(other.m_animationId, 0x503B);
    EXPECT_EQ(other.GetPersonalSpace(), 3);
    EXPECT_EQ(other.GetEllipseRect()->left, -16);
}

using CharacterAnimationDeathTest = CharacterAnimationTest;

// The DeathTest ending makes GoogleTest run this suite ahead of the ordinary ones. Each expected
// exit happens in a child process, so the parent can go on using its objects afterwards.
TEST_F(CharacterAnimationDeathTest, AStemOfEightCharactersAndAMissingCellAreAssertions)
{
    AnimationData data;
    // Eight characters are one too many: with the B or E suffix the name would have nine, and a
    // resource name holds eight.
    data.Animation(0xE032).Stem(kStand, "toolong8");
    Install(data, {});
    EXPECT_EXIT(Make(0xE032), ::testing::ExitedWithCode(3), "");
    // This id has no section, so construction succeeds without cells. Only the calls that need a
    // current cell, stepping a frame or asking for its bounds, end the process.
    auto empty = Make(0xE033);
    EXPECT_EQ(empty->GetCurrentCell(), nullptr);
    EXPECT_EXIT(empty->NextFrame(), ::testing::ExitedWithCode(3), "");
    RECT r{};
    POINT p{};
    EXPECT_EXIT(empty->GetCurrentFrameBounds(r, p, 0), ::testing::ExitedWithCode(3), "");
}

} // namespace
