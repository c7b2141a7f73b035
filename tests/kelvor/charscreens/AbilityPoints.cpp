// The generation screen's ability rules: the starting values, one raise or
// lower step with its pool (strength's exceptional bands, wisdom's extra
// byte, the limits), the armour class and hit points the steps recompute,
// the descriptions, what acceptance writes and the values panel 0 shows; and
// a seeded run of random presses that must keep the points and the limits.
#include "kelvor/charscreens/CreateCharRig.h"

#include "app/TextFormat.h"
#include "animation/ObjAnimation.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "charscreens/VtxScreenCreateCharControls.h"
#include "ui/controls/Caption.h"
#include "ui/controls/TextArea.h"
#include "util/ByteOrder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace abilitypointstest {

// Put into the name and description outputs before a call, so that an output the call leaves alone
// still shows this value afterwards.
constexpr DWORD kNone = 0xFFFFFFFF;

// Adjust buttons of panel 0: raise (odd) and lower (even) per ability.
constexpr uint32_t kStrUp = 11, kStrDown = 12, kIntUp = 13, kIntDown = 14, kWisUp = 15, kWisDown = 16,
                   kDexUp = 17, kDexDown = 18, kConUp = 19, kConDown = 20, kChaUp = 21, kChaDown = 22;

// Creature-file offsets.
constexpr uint32_t kStr = 0x238, kStrEx = 0x239, kInt = 0x23A, kWis = 0x23B, kDex = 0x23C, kCon = 0x23D,
                   kCha = 0x23E;

// The tests write the creature's stored bytes through Base, press buttons through Step and read
// the outcome from the pool, the stored bytes or the captions. NewCharacter or IncreaseCharacter
// has to run first in a test, since both replace the limits, the pool and the mode.
class AbilityPointsTest : public CreateCharRigTest {
protected:
    // The rules need only panel 0 with its captions and help area.
    void SetUp() override
    {
        CreateCharRigTest::SetUp();
        // A fatal assertion inside the base SetUp returns from that function alone, so the failure
        // has to be looked up here before the panel is used.
        if (HasFatalFailure())
            return;
        // The interface is loaded just when the base set-up has left panel 0 absent.
        if (Panel(0) == nullptr)
            Screen().m_manager.fInit(&Screen(), CResourceName("GUICG"));
        ASSERT_NE(Panel(0), nullptr);
    }

    // A character from "CHARBASE" handed to the screen as a new game's
    // (mode 1) with the screen's starting values.
    CGameSprite* NewCharacter()
    {
        const std::string image = fixtures::CharBaseCreatureBytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()), static_cast<uint32_t>(image.size()));
        // The ASSERT macros need a function returning void, so this helper records the failure
        // with EXPECT and hands back null. Callers check the result with ASSERT_NE.
        EXPECT_NE(pCreature, nullptr);
        if (pCreature == nullptr)
            return nullptr;
        Screen().m_characterId = pCreature->GetId();
        Screen().m_characterSlot = 0;
        Screen().m_mode = 1;
        Screen().InitNewCharacter(pCreature);
        return pCreature;
    }
    // The same creature prepared as an ability increase (mode 5): the limits
    // run from the current values to 25 and the pool is its unspent points.
    CGameSprite* IncreaseCharacter(int32_t nPoints)
    {
        // This comes first because InitNewCharacter sets the pool to 21 and the limits to 9 and
        // 18. Run after the lines below, it would undo them.
        CGameSprite* pCreature = NewCharacter();
        if (pCreature == nullptr)
            return nullptr;
        CVtxScreenCreateChar& s = Screen();
        s.m_mode = 5;
        s.m_abilityPoints = nPoints;
        s.m_entryPoints = nPoints;
        // The order in which the screen's limit arrays are indexed: strength, dexterity,
        // constitution, intelligence, wisdom, charisma. It differs from the order of the
        // creature's bytes, so each limit has to be paired with its offset through this table.
        const uint32_t order[] = {kStr, kDex, kCon, kInt, kWis, kCha};
        for (int i = 0; i < CVtxScreenCreateChar::AbilityCount; ++i) {
            // The minimum is copied from the value stored now. A test that changes an ability
            // afterwards with SetAbility has to set the matching minimum itself, or lowering is
            // still measured against the old value.
            s.m_abilityMin[i] = Base(pCreature, order[i]);
            s.m_abilityMax[i] = 25;
        }
        s.m_exStrengthMin = Base(pCreature, kStrEx);
        return pCreature;
    }

    static uint8_t& Base(CGameSprite* pCreature, uint32_t nOffset)
    {
        // The offsets count from the start of the creature file, while m_baseStats begins at
        // BASE_STATS_OFFSET, hence the subtraction. An offset below that start would wrap round
        // and index far outside the array. The result is a reference, so the same helper reads and
        // writes.
        return pCreature->m_baseStats[nOffset - CGameSprite::BASE_STATS_OFFSET];
    }
    // Sets a stored ability and keeps the computed copy in step.
    static void SetAbility(CGameSprite* pCreature, uint32_t nOffset, uint8_t nValue) { Base(pCreature, nOffset) = nValue; }

    // Hands the button's id straight to the screen's handler, so no mouse event or button state is
    // involved.
    void Step(uint32_t nButton) { Screen().AdjustAbility(nButton, Panel(0)); }

    // A caption of panel 0 as the creature's values show it now.
    std::string Caption(uint32_t nId)
    {
        // The panel is refreshed before it is read, so a caption reflects bytes a test has just
        // written directly, without a step in between.
        if (CGameSprite* pCreature = Character())
            Screen().UpdateValues(Panel(0), pCreature);
        auto* pCaption = Control<CUIControlCaption>(0, nId);
        EXPECT_NE(pCaption, nullptr);
        // After the recorded failure an empty string is returned, so the test goes on without
        // using a null control.
        if (pCaption == nullptr)
            return {};
        CString s;
        pCaption->GetText(s);
        return static_cast<LPCSTR>(s);
    }
    std::string Strength() { return Caption(0x10000018); }
    int32_t Pool() { return Screen().m_abilityPoints; }

    // Everything in the help area, the strings joined by line feeds.
    std::string Help()
    {
        auto* pArea = Control<CUIControlTextArea>(0, fixtures::kCgHelpArea);
        EXPECT_NE(pArea, nullptr);
        std::string out;
        CString sLabel;
        CString sText;
        // GetString returning false ends the list. The null check in the condition makes a missing
        // area give an empty text instead of a crash.
        for (int32_t n = 0; pArea != nullptr && pArea->GetString(n, sLabel, sText); ++n) {
            if (n > 0)
                out += "\n";
            out += static_cast<LPCSTR>(sText);
        }
        return out;
    }
    // The help area's text starts with the talk-table text of the reference.
    bool HelpStartsWith(DWORD nRef)
    {
        const std::string title = static_cast<LPCSTR>(CGameScreen::FetchString(nRef));
        // An empty title would match the start of every text, so a reference without text counts
        // as a failure here.
        return !title.empty() && Help().compare(0, title.size(), title) == 0;
    }
    // Called before a press whose message is checked, so that text left by earlier presses cannot
    // satisfy the check.
    void ClearHelp()
    {
        if (auto* pArea = Control<CUIControlTextArea>(0, fixtures::kCgHelpArea))
            pArea->RemoveAll();
    }
};

// ---- Starting values ----

TEST_F(AbilityPointsTest, ANewCharacterStartsWith21PointsAndLimits9To18)
{
    CGameSprite* c = NewCharacter();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Pool(), 21);
    for (int i = 0; i < CVtxScreenCreateChar::AbilityCount; ++i) {
        EXPECT_EQ(Screen().m_abilityMin[i], 9) << i;
        EXPECT_EQ(Screen().m_abilityMax[i], 18) << i;
    }
    EXPECT_EQ(Screen().m_exStrengthMin, 0);
    // The stats are an array of single bytes holding little-endian numbers, so wider fields are
    // put together from the address of their first byte.
    EXPECT_EQ(platform::ReadLE32(&Base(c, CGameSprite::OFS_FLAGS)), 0x800u);
    EXPECT_EQ(platform::ReadLE16(&Base(c, CGameSprite::OFS_REPUTATION)), 100);
    EXPECT_EQ(Base(c, 0x83), 0);
    EXPECT_EQ(Base(c, CGameSprite::OFS_PROFICIENCY_POINTS), 0);
    EXPECT_EQ(Base(c, kStrEx), 0);
    // The abilities are the resource's.
    EXPECT_EQ(Base(c, kStr), 17);
    // Later tests count on these values: strength is one step below its maximum, wisdom one step
    // below 15, and dexterity already at its maximum of 18.
    EXPECT_EQ(Base(c, kWis), 14);
    EXPECT_EQ(Base(c, kDex), 18);
}

// ---- Strength and its exceptional bands ----

TEST_F(AbilityPointsTest, StrengthWalksTheExceptionalBandsUpAndBack)
{
    CGameSprite* c = NewCharacter();
    ASSERT_NE(c, nullptr);
    // One press for each entry, starting from 17. The first reaches plain 18 and the next five
    // climb the bands, each costing one point, so the pool runs from 20 down to 15.
    const std::vector<std::string> up = {"18", "18/30", "18/60", "18/90", "18/99", "18/00"};
    for (size_t i = 0; i < up.size(); ++i) {
        Step(kStrUp);
        EXPECT_EQ(Strength(), up[i]) << i;
        EXPECT_EQ(Pool(), 20 - static_cast<int32_t>(i)) << i;
    }
    // The top band is stored as 100 and shown as "00".
    EXPECT_EQ(Base(c, kStrEx), 100);

    // At the maximum of 18: the message, nothing spent.
    ClearHelp();
    Step(kStrUp);
    EXPECT_TRUE(HelpStartsWith(4194)) << Help();
    EXPECT_EQ(Strength(), "18/00");
    EXPECT_EQ(Pool(), 15);

    // The same path backwards, each press giving one point back. The pool runs from 16 to 21,
    // which is the full starting pool again once strength is 17.
    const std::vector<std::string> down = {"18/99", "18/90", "18/60", "18/30", "18", "17"};
    for (size_t i = 0; i < down.size(); ++i) {
        Step(kStrDown);
        EXPECT_EQ(Strength(), down[i]) << i;
        EXPECT_EQ(Pool(), 16 + static_cast<int32_t>(i)) << i;
    }
    EXPECT_EQ(Base(c, kStr), 17);
}

TEST_F(AbilityPointsTest, StrengthFrom16CrossesIntoTheBands)
{
    CGameSprite* c = NewCharacter();
    ASSERT_NE(c, nullptr);
    // From 16, two presses reach 18 and leave 21 - 2 = 19 points. Two more reach 18/60 and leave
    // 17, and one press down returns a point for 18.
    SetAbility(c, kStr, 16);
    Step(kStrUp);
    Step(kStrUp);
    EXPECT_EQ(Strength(), "18");
    EXPECT_EQ(Pool(), 19);
    Step(kStrUp);
    Step(kStrUp);
    EXPECT_EQ(Strength(), "18/60");
    EXPECT_EQ(Pool(), 17);
    Step(kStrDown);
    EXPECT_EQ(Strength(), "18/30");
    EXPECT_EQ(Pool(), 18);
}

TEST_F(AbilityPointsTest, AnIncreaseRaises18_00To19AndLowersItBack)
{
    CGameSprite* c = IncreaseCharacter(2);
    ASSERT_NE(c, nullptr);
    SetAbility(c, kStr, 18);
    Base(c, kStrEx) = 100;
    // IncreaseCharacter took its minimum from the fixture's strength of 17, so both floors are
    // moved to 18/00 to make that the value the increase began with.
    Screen().m_abilityMin[CVtxScreenCreateChar::AbilityStrength] = 18;
    Screen().m_exStrengthMin = 100;
    // The maximum is 25 in this mode, so the press that is refused for a new character at 18/00
    // goes on to 19 here, for one point.
    Step(kStrUp);
    EXPECT_EQ(Strength(), "19");
    EXPECT_EQ(Pool(), 1);
    // Coming down from 19 has to land on the top band and not on plain 18. Otherwise one refunded
    // point would stand for six steps.
    Step(kStrDown);
    EXPECT_EQ(Strength(), "18/00");
    EXPECT_EQ(Pool(), 2);
    // Already at the value the increase began with.
    ClearHelp();
    Step(kStrDown);
    EXPECT_TRUE(HelpStartsWith(4195)) << Help();
    EXPECT_EQ(Strength(), "18/00");
    EXPECT_EQ(Pool(), 2);
}

// Lowering never takes exceptional strength below the value an increase
// began with, even where the band below lies under it.
TEST_F(AbilityPointsTest, LoweringStopsAtTheExceptionalStrengthTheIncreaseBeganWith)
{
    CGameSprite* c = IncreaseCharacter(3);
    ASSERT_NE(c, nullptr);
    SetAbility(c, kStr, 18);
    // 50 lies between two bands. Raising goes to the next one, 60. Lowering from 60 would lead to
    // 30, which is under the start, so the value is held at 50 and the one point spent is
    // returned.
    Base(c, kStrEx) = 50;
    Screen().m_abilityMin[CVtxScreenCreateChar::AbilityStrength] = 18;
    Screen().m_exStrengthMin = 50;
    Step(kStrUp);
    EXPECT_EQ(Strength(), "18/60");
    EXPECT_EQ(Pool(), 2);
    Step(kStrDown);
    EXPECT_EQ(Strength(), "18/50");
    EXPECT_EQ(Pool(), 3);
    Step(kStrDown);
    EXPECT_TRUE(HelpStartsWith(4195)) << Help();
    EXPECT_EQ(Strength(), "18/50");
    EXPECT_EQ(Pool(), 3);
}

// ---- Limits and the empty pool ----

TEST_F(AbilityPointsTest, LoweringAtTheMinimumShowsTheMessageAndKeepsThePool)
{
    CGameSprite* c = NewCharacter();
    ASSERT_NE(c, nullptr);
    // A precondition: the fixture's intelligence has to sit exactly on the minimum of 9 for the
    // press below to be refused.
    ASSERT_EQ(Base(c, kInt), 9);
    Step(kIntDown);
    EXPECT_TRUE(HelpStartsWith(4195)) << Help();
    EXPECT_EQ(Base(c, kInt), 9);
    EXPECT_EQ(Pool(), 21);
}

// Charisma is 9 with a maximum of 18, so the empty pool is the one thing that stops this step. The
// maximum's message, 4194, must therefore not appear.
TEST_F(AbilityPointsTest, RaisingWithAnEmptyPoolChangesAndAnnouncesNothing)
{
    CGameSprite* c = NewCharacter();
    ASSERT_NE(c, nullptr);
    Screen().m_abilityPoints = 0;
    Step(kChaUp);
    EXPECT_EQ(Base(c, kCha), 9);
    EXPECT_EQ(Pool(), 0);
    // Only the ability's own help (the value before the step) is there.
    EXPECT_TRUE(HelpStartsWith(1903)) << Help();
    EXPECT_EQ(Help().find(static_cast<LPCSTR>(CGameScreen::FetchString(4194))), std::string::npos) << Help();
}

TEST_F(AbilityPointsTest, APressShowsTheHelpOfTheValueBeforeTheStep)
{
    CGameSprite* c = NewCharacter();
    ASSERT_NE(c, nullptr);
    Step(kStrUp); // 17 -> 18: the help describes 17 (33442 with 1 and 1)
    // The two numbers tell the values apart: 17 gives 1 and 1, while 18 uses the same text with 1
    // and 2. Help built after the step would fail this search.
    const std::string expected = static_cast<LPCSTR>(FormatTextWithNumbers(CGameScreen::FetchString(33442), 1, 1));
    EXPECT_NE(Help().find(expected), std::string::npos) << Help();
    EXPECT_TRUE(HelpStartsWith(18489)) << Help();
}

// ---- Wisdom's extra byte ----

TEST_F(AbilityPointsTest, WisdomStepsAcross15And18MoveTheLuckByte)
{
    CGameSprite* c = NewCharacter();
    ASSERT_NE(c, nullptr);
    // Kept so that the checks compare against the fixture's own value, whatever that is.
    const uint8_t luck = Base(c, CGameSprite::OFS_LUCK);
    // 14 -> 15 moves it, 15 -> 16 -> 17 do not, 17 -> 18 moves it again.
    const std::array<int, 4> expected = {1, 1, 1, 2};
    // The expected numbers are totals since the start, not the change of each step, so the third 1
    // means that 16 to 17 added nothing.
    for (size_t i = 0; i < expected.size(); ++i) {
        Step(kWisUp);
        EXPECT_EQ(Base(c, CGameSprite::OFS_LUCK), static_cast<uint8_t>(luck + expected[i])) << i;
    }
    EXPECT_EQ(Base(c, kWis), 18);
    // Four steps down cross 18 and 15 again. Both luck changes and all four points have to come
    // back, or repeated presses could gain luck for nothing.
    for (int i = 0; i < 4; ++i)
        Step(kWisDown);
    EXPECT_EQ(Base(c, kWis), 14);
    EXPECT_EQ(Base(c, CGameSprite::OFS_LUCK), luck);
    EXPECT_EQ(Pool(), 21);
}

TEST_F(AbilityPointsTest, WisdomFrom24To25MovesTheLuckByteInAnIncrease)
{
    CGameSprite* c = IncreaseCharacter(1);
    ASSERT_NE(c, nullptr);
    SetAbility(c, kWis, 24);
    // The floor is set to 24 so that the step back from 25 is just allowed.
    Screen().m_abilityMin[CVtxScreenCreateChar::AbilityWisdom] = 24;
    const uint8_t luck = Base(c, CGameSprite::OFS_LUCK);
    Step(kWisUp);
    EXPECT_EQ(Base(c, kWis), 25);
    EXPECT_EQ(Base(c, CGameSprite::OFS_LUCK), static_cast<uint8_t>(luck + 1));
    Step(kWisDown);
    EXPECT_EQ(Base(c, kWis), 24);
    EXPECT_EQ(Base(c, CGameSprite::OFS_LUCK), luck);
}

// ---- Armour class and hit points ----

struct DexCase {
    uint8_t start;
    uint32_t button;
    const char* armour; // stored 10 + the "DEXMOD" column 2 of the new value, within -10..10
};

// Each case is one press in an ability increase, because only the increase's maximum of 25 allows
// the step from 24 to 25.
class DexterityArmourTest : public AbilityPointsTest, public ::testing::WithParamInterface<DexCase> {};

TEST_P(DexterityArmourTest, ArmourClassFollowsDexterity)
{
    const DexCase& t = GetParam();
    CGameSprite* c = IncreaseCharacter(5);
    ASSERT_NE(c, nullptr);
    SetAbility(c, kDex, t.start);
    // Lets 4 go down to 3, and makes a press at 3 the refused one.
    Screen().m_abilityMin[CVtxScreenCreateChar::AbilityDexterity] = 3;
    Step(t.button);
    EXPECT_EQ(Caption(0x1000001E), t.armour);
}

// The caption is 10 plus the table's number, then cut to the range: 10 - 4 = 6 for 18, 10 + 25 =
// 35 held at 10 for 3, and 10 - 25 = -15 held at -10 for 25.
INSTANTIATE_TEST_SUITE_P(
    Values, DexterityArmourTest,
    ::testing::Values(DexCase{17, kDexUp, "6"},    // 18: -4
                      DexCase{18, kDexDown, "8"},  // 17: -2
                      DexCase{15, kDexUp, "9"},    // 16: -1
                      DexCase{4, kDexDown, "10"},  // 3: +25, held at 10
                      DexCase{24, kDexUp, "-10"},  // 25: -25, held at -10
                      DexCase{3, kDexDown, "10"})); // at the minimum: unchanged, still recomputed

TEST_F(AbilityPointsTest, ConstitutionSetsTheStartingHitPointsOfANewCharacter)
{
    CGameSprite* c = NewCharacter();
    ASSERT_NE(c, nullptr);
    Step(kConUp); // 9 -> 10: "HPInit" gives 12
    EXPECT_EQ(platform::ReadLE16(&Base(c, CGameSprite::OFS_MAX_HIT_POINTS)), 12);
    EXPECT_EQ(platform::ReadLE16(&Base(c, CGameSprite::OFS_HIT_POINTS)), 12);
    // For a new character the step writes three places that have to agree: the stored maximum, the
    // stored current hit points and the computed maximum, from which the caption is taken.
    EXPECT_EQ(c->m_derivedStats.m_maxHitPoints, 12);
    EXPECT_EQ(Caption(0x1000001F), "12");
}

TEST_F(AbilityPointsTest, ConstitutionInAnIncreaseRecomputesOnlyTheComputedMaximum)
{
    CGameSprite* c = IncreaseCharacter(1);
    ASSERT_NE(c, nullptr);
    // Stands for a constitution bonus already contained in the stored maximum. The recomputation
    // has to take it out before adding the table's bonus, or it would count twice.
    c->m_conHitPointBonus = 3;
    const uint16_t hp = platform::ReadLE16(&Base(c, CGameSprite::OFS_HIT_POINTS));
    const uint16_t maxHp = platform::ReadLE16(&Base(c, CGameSprite::OFS_MAX_HIT_POINTS));
    Step(kConUp);
    EXPECT_EQ(platform::ReadLE16(&Base(c, CGameSprite::OFS_HIT_POINTS)), hp);
    EXPECT_EQ(platform::ReadLE16(&Base(c, CGameSprite::OFS_MAX_HIT_POINTS)), maxHp);
    // The stored maximum less the bonus it already counts, plus the table's
    // bonus (0 in the fixture).
    EXPECT_EQ(c->m_derivedStats.m_maxHitPoints, maxHp - 3);

    // A bonus larger than the maximum gives 0, not a wrapped value.
    c->m_conHitPointBonus = maxHp + 5;
    // The earlier raise took constitution from 9 to 10, so this step down to the minimum of 9 is
    // allowed. The sum is maxHp - (maxHp + 5) = -5, which has to end as 0.
    Step(kConDown);
    EXPECT_EQ(c->m_derivedStats.m_maxHitPoints, 0);
}

// ---- Descriptions ----

struct InfoCase {
    uint32_t id;
    uint8_t value;
    // Goes into the exceptional strength byte. It matters to the strength cases and is 0 in the
    // others.
    uint8_t extra;
    DWORD name;
    DWORD description; // kNone: none given
    int32_t first;     // 7: left as the caller set it
    int32_t second;
};

class AbilityInfoTest : public AbilityPointsTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(AbilityInfoTest, DescribesTheBandOfTheStoredValue)
{
    const InfoCase& t = GetParam();
    CGameSprite* c = NewCharacter();
    ASSERT_NE(c, nullptr);
    // In the order of the control ids, which differs from the order of the limit arrays: here
    // intelligence and wisdom come before dexterity and constitution.
    const uint32_t offsets[] = {kStr, kInt, kWis, kDex, kCon, kCha};
    uint32_t nOffset = kStr;
    // Finds the ability a control id belongs to. For dexterity, i is 3, giving the ids 5, 17, 18
    // and 34. The cases use all four kinds of id, which must lead to the same description.
    for (uint32_t i = 0; i < 6; ++i) {
        // The label, raise, lower and record-screen ids of the ability.
        for (uint32_t id : {2 + i, 11 + 2 * i, 12 + 2 * i, 31 + i}) {
            if (id == t.id)
                nOffset = offsets[i];
        }
    }
    SetAbility(c, nOffset, t.value);
    Base(c, kStrEx) = t.extra;
    DWORD name = kNone;
    DWORD description = kNone;
    // Both numbers start at 7, so a 7 afterwards means the description did not set that number.
    int32_t first = 7;
    int32_t second = 7;
    // No screen and no places for the limits are passed: a description depends on the creature
    // alone.
    CVtxScreenCreateChar::GetAbilityInfo(t.id, nullptr, c, nullptr, nullptr, &name, &description, &first, &second,
                                         FALSE);
    EXPECT_EQ(name, t.name);
    EXPECT_EQ(description, t.description);
    EXPECT_EQ(first, t.first);
    EXPECT_EQ(second, t.second);
}

// The cases 50 and 51 stand on either side of a band edge: 18/50 gives text 33442 with 1 and 3,
// 18/51 gives 33443 with 2 and 3.
INSTANTIATE_TEST_SUITE_P(
    Bands, AbilityInfoTest,
    ::testing::Values(
        InfoCase{2, 18, 76, 18489, 33443, 2, 4},     // 18/76
        InfoCase{31, 18, 0, 18489, 33442, 1, 2},     // the record screen's id, 18 exactly
        InfoCase{12, 18, 50, 18489, 33442, 1, 3},
        InfoCase{11, 18, 51, 18489, 33443, 2, 3},
        InfoCase{2, 18, 100, 18489, 33443, 3, 6},
        InfoCase{2, 10, 0, 18489, 33079, 7, 7},      // a dash leaves both numbers
        InfoCase{2, 6, 0, 18489, 33956, 1, 7},       // a dash leaves the second
        InfoCase{2, 2, 0, 18489, 33954, 3, 1},       // 3 or less
        InfoCase{2, 25, 0, 18489, 33945, 7, 14},
        InfoCase{5, 26, 0, 18487, kNone, 7, 7},      // 26: no description
        InfoCase{17, 18, 0, 18487, 33459, 4, 7},
        InfoCase{34, 19, 0, 18487, 33938, 4, 7},
        InfoCase{6, 4, 0, 18491, 34254, 1, 7},
        InfoCase{20, 25, 0, 18491, 33933, 7, 7},
        InfoCase{3, 6, 0, 18488, 34256, 7, 7},
        InfoCase{32, 22, 0, 18488, 33943, 7, 7},
        InfoCase{15, 17, 0, 18490, 33455, 7, 7},
        InfoCase{7, 6, 0, 1903, 33464, 7, 7},
        InfoCase{36, 25, 0, 1903, 33930, 7, 7}));

TEST_F(AbilityPointsTest, TheComputedFlagReadsTheComputedAbilities)
{
    CGameSprite* c = NewCharacter();
    ASSERT_NE(c, nullptr);
    // Stored and computed strength are set far apart. The stored 10 would give text 33079 and no
    // numbers, so 33443 with 2 and 5 can come only from the computed 18/95.
    SetAbility(c, kStr, 10);
    c->m_derivedStats.m_strength = 18;
    c->m_derivedStats.m_strengthExtra = 95;
    DWORD name = kNone;
    DWORD description = kNone;
    int32_t first = 0;
    int32_t second = 0;
    CVtxScreenCreateChar::GetAbilityInfo(31, nullptr, c, nullptr, nullptr, &name, &description, &first, &second, TRUE);
    EXPECT_EQ(description, 33443u);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 5);
    // A negative computed value falls into the lowest band.
    c->m_derivedStats.m_dexterity = -4;
    CVtxScreenCreateChar::GetAbilityInfo(34, nullptr, c, nullptr, nullptr, &name, &description, &first, &second, TRUE);
    EXPECT_EQ(description, 34250u);
}

TEST_F(AbilityPointsTest, TheLabelsWithoutAnAbilityGiveOnlyTheirNames)
{
    CGameSprite* c = NewCharacter();
    ASSERT_NE(c, nullptr);
    // These three ids name a value without a raise or lower button, so there is no band to
    // describe and no limit to report.
    const std::pair<uint32_t, DWORD> labels[] = {{8, 18493}, {9, 18494}, {10, 18492}};
    for (const auto& label : labels) {
        DWORD name = kNone;
        DWORD description = kNone;
        int32_t first = 5;
        int32_t second = 5;
        // A screen and both places are passed, everything needed to write limits. That 1 and 2
        // survive shows that the label itself has none.
        uint8_t min = 1;
        uint8_t max = 2;
        CVtxScreenCreateChar::GetAbilityInfo(label.first, &Screen(), c, &min, &max, &name, &description, &first,
                                             &second, FALSE);
        EXPECT_EQ(name, label.second);
        EXPECT_EQ(description, kNone);
        EXPECT_EQ(first, 5);
        EXPECT_EQ(min, 1);
        EXPECT_EQ(max, 2);
    }
}

TEST_F(AbilityPointsTest, LimitsAreWrittenOnlyWithAScreenAndBothPlaces)
{
    CGameSprite* c = NewCharacter();
    ASSERT_NE(c, nullptr);
    // 7 and 20 differ from the starting limits 9 and 18 and from the 0 in the local variables, so
    // a write and its source can both be recognised.
    Screen().m_abilityMin[CVtxScreenCreateChar::AbilityDexterity] = 7;
    Screen().m_abilityMax[CVtxScreenCreateChar::AbilityDexterity] = 20;
    DWORD name = kNone;
    uint8_t min = 0;
    uint8_t max = 0;
    CVtxScreenCreateChar::GetAbilityInfo(18, nullptr, c, &min, &max, &name, nullptr, nullptr, nullptr, FALSE);
    EXPECT_EQ(min, 0);
    // With one place missing neither limit is written, so min has to stay 0 although its own place
    // is valid.
    CVtxScreenCreateChar::GetAbilityInfo(18, &Screen(), c, &min, nullptr, &name, nullptr, nullptr, nullptr, FALSE);
    EXPECT_EQ(min, 0);
    CVtxScreenCreateChar::GetAbilityInfo(18, &Screen(), c, &min, &max, &name, nullptr, nullptr, nullptr, FALSE);
    EXPECT_EQ(min, 7);
    EXPECT_EQ(max, 20);
}

TEST_F(AbilityPointsTest, HelpWithLimitsFillsTheTokensAndMarksTheControl)
{
    CGameSprite* c = NewCharacter();
    ASSERT_NE(c, nullptr);
    // Both marks start opposite to the expected result, so the call itself has to change them.
    Screen().m_controlHelpShown = 0;
    Screen().m_generalHelpShown = 1;
    EXPECT_TRUE(Screen().ShowAbilityHelp(5, TRUE)); // dexterity 18: 33459 with 4
    EXPECT_TRUE(HelpStartsWith(18487)) << Help();
    // The 4 is the first number of the description for dexterity 18, and 9 to 18 are the new
    // character's limits. The text therefore proves that number and limit tokens were both filled
    // in before it was fetched.
    EXPECT_NE(Help().find("armour 4 (9 to 18)"), std::string::npos) << Help();
    EXPECT_EQ(Screen().m_controlHelpShown, 1);
    EXPECT_EQ(Screen().m_generalHelpShown, 0);

    // The adjust button's help leaves the control mark alone.
    Screen().m_controlHelpShown = 0;
    EXPECT_TRUE(Screen().ShowAbilityHelp(kStrUp, FALSE));
    EXPECT_EQ(Screen().m_controlHelpShown, 0);
}

TEST_F(AbilityPointsTest, HelpWithLimitsFillsTheTokens)
{
    CGameSprite* c = NewCharacter();
    ASSERT_NE(c, nullptr);
    Screen().m_abilityMin[CVtxScreenCreateChar::AbilityDexterity] = 7;
    Screen().m_abilityMax[CVtxScreenCreateChar::AbilityDexterity] = 20;
    EXPECT_TRUE(Screen().ShowAbilityHelp(5, TRUE));
    CString sMin;
    CString sMax;
    // The limits are read back from the talk table's tokens, where the help text picks them up,
    // and are stored there as decimal text.
    ASSERT_TRUE(m_app->m_cTlkTable.m_tokens.Lookup("MINIMUM", sMin));
    ASSERT_TRUE(m_app->m_cTlkTable.m_tokens.Lookup("MAXIMUM", sMax));
    EXPECT_STREQ(static_cast<LPCSTR>(sMin), "7");
    EXPECT_STREQ(static_cast<LPCSTR>(sMax), "20");
    // An adjust button reaches the same ability and limits.
    EXPECT_TRUE(Screen().ShowAbilityHelp(kDexUp, FALSE));
    EXPECT_TRUE(m_app->m_cTlkTable.m_tokens.Lookup("MAXIMUM", sMax));
    EXPECT_STREQ(static_cast<LPCSTR>(sMax), "20");
}

// ---- Acceptance ----

TEST_F(AbilityPointsTest, AcceptingANewCharacterWritesReputationProficienciesAndThePartyGold)
{
    CGameSprite* c = NewCharacter();
    ASSERT_NE(c, nullptr);
    // A nonzero amount that differs from the character's 50, so that adding would show as 57.
    Game().SetPartyGold(7);
    Screen().m_abilityPoints = 0;
    Screen().FinishCharacter(c);
    // True neutral: 10 x the "repstart" VALUE of N_N (12).
    EXPECT_EQ(platform::ReadLE16(&Base(c, CGameSprite::OFS_REPUTATION)), 120);
    EXPECT_EQ(Base(c, CGameSprite::OFS_PROFICIENCY_POINTS), 3);
    EXPECT_EQ(c->GetGold(), 50u);
    // Set, not added: the party's gold is the character's.
    EXPECT_EQ(Game().GetPartyGold(), 50);
    EXPECT_EQ(c->m_unallocatedPoints, 0);
}

TEST_F(AbilityPointsTest, AcceptingAnIncreaseKeepsTheRestAndLeavesThePartyGold)
{
    CGameSprite* c = IncreaseCharacter(2);
    ASSERT_NE(c, nullptr);
    // Differs from the 3 a new character receives, so an overwrite would be noticed. Mode 5 has to
    // leave this count and the party's gold alone.
    Base(c, CGameSprite::OFS_PROFICIENCY_POINTS) = 1;
    Game().SetPartyGold(700);
    Screen().FinishCharacter(c);
    EXPECT_EQ(Base(c, CGameSprite::OFS_PROFICIENCY_POINTS), 1);
    EXPECT_EQ(Game().GetPartyGold(), 700);
    // The unspent part of the pool is handed back to the creature, so the two points are not lost
    // when the screen closes.
    EXPECT_EQ(c->m_unallocatedPoints, 2);
}

// One class with the main character mark and the fate of its priest and mage spells. A ready field
// is looked at only when the spell is kept.
struct SpellCase {
    uint8_t cls;
    BOOL mainCharacter;
    bool priestKept;  // still memorised afterwards
    bool priestReady; // and ready
    bool mageKept;
    bool mageReady;
};

class FinishSpellsTest : public AbilityPointsTest, public ::testing::WithParamInterface<SpellCase> {};

TEST_P(FinishSpellsTest, SpellsAreMadeReadyOrDroppedByClass)
{
    const SpellCase& t = GetParam();
    CGameSprite* c = NewCharacter();
    ASSERT_NE(c, nullptr);
    c->m_typeAI.m_class = t.cls;
    c->m_isCharacter = t.mainCharacter;
    // One spell of each kind goes into the lists, with the priest and mage spells at level index
    // 0, where the lookups below expect them.
    auto* pPriest = new CMemorizedSpell;
    pPriest->m_resRef = CResourceName("SPPR101");
    c->m_memorizedPriest[0].AddTail(pPriest);
    auto* pMage = new CMemorizedSpell;
    pMage->m_resRef = CResourceName("SPWI101");
    c->m_memorizedMage[0].AddTail(pMage);
    auto* pInnate = new CMemorizedSpell;
    pInnate->m_resRef = CResourceName("SPIN101");
    c->m_memorizedInnate.AddTail(pInnate);

    Screen().FinishCharacter(c);
    // The spells are looked up again because FinishCharacter may drop them, after which the
    // pointers made above must not be used. A null result means the list no longer has an entry.
    CMemorizedSpell* pPriestAfter = c->GetMemorizedPriestSpell(0, 0);
    EXPECT_EQ(pPriestAfter != nullptr, t.priestKept);
    if (pPriestAfter != nullptr)
        EXPECT_EQ((pPriestAfter->m_flags & CMemorizedSpell::FLAG_READY) != 0, t.priestReady);
    CMemorizedSpell* pMageAfter = c->GetMemorizedMageSpell(0, 0);
    EXPECT_EQ(pMageAfter != nullptr, t.mageKept);
    if (pMageAfter != nullptr)
        EXPECT_EQ((pMageAfter->m_flags & CMemorizedSpell::FLAG_READY) != 0, t.mageReady);
    CMemorizedSpell* pInnateAfter = c->GetMemorizedInnateAbility(0, 0);
    // Innate abilities do not depend on the class: each case has to keep this one and make it
    // ready.
    ASSERT_NE(pInnateAfter, nullptr);
    EXPECT_NE(pInnateAfter->m_flags & CMemorizedSpell::FLAG_READY, 0u);
}

// The mark changes the mage side only. A fighter or cleric who is the main character keeps mage
// spells without having them ready, while others of those classes lose them. Priest spells follow
// the class alone.
INSTANTIATE_TEST_SUITE_P(Classes, FinishSpellsTest,
                         ::testing::Values(SpellCase{1, FALSE, false, false, true, true},   // mage
                                           SpellCase{2, TRUE, false, false, true, false},   // fighter, main character
                                           SpellCase{2, FALSE, false, false, false, false}, // fighter
                                           SpellCase{3, TRUE, true, true, true, false},     // cleric, main character
                                           SpellCase{3, FALSE, true, true, false, false},   // cleric
                                           SpellCase{14, FALSE, true, true, true, true}));  // cleric-mage

// ---- Values of panel 0 ----

TEST_F(AbilityPointsTest, PanelZeroShowsTheCreaturesValues)
{
    CGameSprite* c = NewCharacter();
    ASSERT_NE(c, nullptr);
    // Values that no rule here would produce. Showing the panel must copy the computed numbers and
    // not work them out again, even though Caption refreshes it once more for each check.
    c->m_derivedStats.m_armorClass = -3;
    c->m_derivedStats.m_maxHitPoints = 44;
    Screen().UpdateValues(Panel(0), c);
    EXPECT_EQ(Caption(0x10000023), static_cast<LPCSTR>(CGameScreen::FetchString(19360)));
    EXPECT_EQ(Caption(0x10000020), "21");
    EXPECT_EQ(Caption(0x10000018), "17");
    EXPECT_EQ(Caption(0x1000001B), "18");
    EXPECT_EQ(Caption(0x1000001C), "9");
    EXPECT_EQ(Caption(0x10000019), "9");
    EXPECT_EQ(Caption(0x1000001A), "14");
    EXPECT_EQ(Caption(0x1000001D), "9");
    EXPECT_EQ(Caption(0x1000001E), "-3");
    EXPECT_EQ(Caption(0x1000001F), "44");
    EXPECT_EQ(Caption(0x10000021), fixtures::kCharBaseName);

    Screen().m_mode = 5;
    Base(c, kStr) = 18;
    // A single digit, to show that the exceptional part is padded to two places.
    Base(c, kStrEx) = 5;
    Screen().UpdateValues(Panel(0), c);
    EXPECT_EQ(Caption(0x10000023), static_cast<LPCSTR>(CGameScreen::FetchString(19356)));
    EXPECT_EQ(Caption(0x10000018), "18/05");
}

// The picture is "STP" and the three letters at 4 to 6 of the animation's
// current resource name; a dexterity or constitution step refreshes it.
TEST_F(AbilityPointsTest, ThePictureIsNamedAfterTheAnimation)
{
    CGameSprite* c = NewCharacter();
    ASSERT_NE(c, nullptr);
    auto* pPicture = Control<CUIControlButtonCharGenPicture>(0, fixtures::kCgPicture);
    ASSERT_NE(pPicture, nullptr);
    CString sName;
    c->m_animation.GetAnimationType()->GetPartResourceName(sName, 0);
    // Characters 4 to 6 are needed, so a shorter name would give a cut-off expectation below.
    ASSERT_GE(sName.GetLength(), 7) << static_cast<LPCSTR>(sName);
    const CString sExpected = CString("STP") + sName.Mid(4, 3);

    // Emptied before each press, so that a name found afterwards was set by that press.
    pPicture->m_picture = CResourceName();
    Step(kConUp);
    EXPECT_EQ(pPicture->m_picture.GetString(), sExpected);
    pPicture->m_picture = CResourceName();
    // Dexterity starts at its maximum of 18, so down is the direction that changes it.
    Step(kDexDown);
    EXPECT_EQ(pPicture->m_picture.GetString(), sExpected);
    // Other abilities leave it alone.
    pPicture->m_picture = CResourceName();
    Step(kIntUp);
    EXPECT_EQ(pPicture->m_picture.GetString(), CString());
}

// ---- Random presses ----

// Points a value stands for: one per ability point, strength 18 one more per
// exceptional band reached (30, 60, 90, 99, 100), and those five again above 18.
int32_t StrengthPoints(int32_t nStrength, int32_t nExtra)
{
    // Under 18 the exceptional byte has no effect on the points.
    if (nStrength < 18)
        return nStrength;
    // A step from 18/00, worth 23, to 19 costs one point, so 19 has to count as 24. The five bands
    // stay paid for above 18.
    if (nStrength > 18)
        return nStrength + 5;
    const int32_t bands[] = {30, 60, 90, 99, 100};
    // For example 18/50 has reached 30 alone and counts 19, 18/60 counts 20 and 18/00 counts 23.
    // The press from 50 to 60 is thus worth one point, like a full band.
    int32_t n = 18;
    for (int32_t b : bands)
        n += nExtra >= b ? 1 : 0;
    return n;
}

// Twelve entries, matching the remainder by 12 that picks from them. Adding a button means
// changing both.
constexpr uint32_t kButtons[] = {kStrUp, kStrDown, kIntUp, kIntDown, kWisUp, kWisDown,
                                 kDexUp, kDexDown, kConUp, kConDown, kChaUp, kChaDown};

// The points held in all six abilities. The fixture's new character has 17 + 9 + 14 + 18 + 9 + 9 =
// 76, which with the pool of 21 makes a total of 97.
int32_t Spent(CGameSprite* c)
{
    auto b = [c](uint32_t o) { return static_cast<int32_t>(c->m_baseStats[o - CGameSprite::BASE_STATS_OFFSET]); };
    return StrengthPoints(b(kStr), b(kStrEx)) + b(kInt) + b(kWis) + b(kDex) + b(kCon) + b(kCha);
}

// Needs to return void for its fatal assertions, which leave only this function. The caller
// therefore has to ask HasFatalFailure before it goes on.
void CheckLimits(CVtxScreenCreateChar& s, CGameSprite* c, int nPress)
{
    auto b = [c](uint32_t o) { return c->m_baseStats[o - CGameSprite::BASE_STATS_OFFSET]; };
    const uint32_t order[] = {kStr, kDex, kCon, kInt, kWis, kCha};
    for (int i = 0; i < CVtxScreenCreateChar::AbilityCount; ++i) {
        ASSERT_GE(b(order[i]), s.m_abilityMin[i]) << "ability " << i << " after press " << nPress;
        ASSERT_LE(b(order[i]), s.m_abilityMax[i]) << "ability " << i << " after press " << nPress;
    }
    ASSERT_LE(b(kStrEx), 100) << nPress;
    // The exceptional floor belongs to the minimum strength. With a start of 18/50, 18/30 is a
    // breach, while above 18 the byte is not compared with it.
    if (b(kStr) == s.m_abilityMin[0])
        ASSERT_GE(b(kStrEx), s.m_exStrengthMin) << nPress;
    ASSERT_GE(s.m_abilityPoints, 0) << nPress;
}

TEST_F(AbilityPointsTest, RandomPressesKeepThePointsAndTheLimits)
{
    // The first run uses a new character's limits, where strength ends at 18/00. The second uses
    // an increase up to 25, so strength can also pass 18 and meet a floor between two bands.
    for (int run = 0; run < 2; ++run) {
        CGameSprite* c = run == 0 ? NewCharacter() : IncreaseCharacter(12);
        ASSERT_NE(c, nullptr);
        if (run == 1) {
            // Begin the increase from 18/50 to reach every strength rule.
            Base(c, kStr) = 18;
            Base(c, kStrEx) = 50;
            Screen().m_abilityMin[CVtxScreenCreateChar::AbilityStrength] = 18;
            Screen().m_exStrengthMin = 50;
        }
        // Taken after the strength bytes are changed. Summed earlier, it would miss the points
        // that 18/50 stands for and the first press would fail.
        const int32_t nTotal = Pool() + Spent(c);
        // A fixed seed for each run makes a reported press number repeatable with the same
        // library.
        srand(6301 + run);
        for (int n = 0; n < 2000; ++n) {
            Step(kButtons[rand() % 12]);
            // Holds for refused presses too: whether a press moves a point or is turned down, pool
            // and abilities together keep their sum.
            ASSERT_EQ(Pool() + Spent(c), nTotal) << "run " << run << " press " << n;
            CheckLimits(Screen(), c, n);
            if (HasFatalFailure())
                return;
        }
    }
}

} // namespace abilitypointstest
