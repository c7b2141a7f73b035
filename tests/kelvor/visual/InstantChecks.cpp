// The checking instant projectiles: the attack roll of types 263 and 288
// (a miss fizzles at the fired point, height 0; 263 never reaches general
// type 4), the target rule of type 289, and the taunt of type 204 (its line
// from the caster's list, the caster's gesture and speaking time, the target
// rule, the trigger messages). Each is gone after Fire on every path.
#include "visual/SpellVisualSequences.h"

#include "kelvor/visual/VisualHarness.h"

#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/WeightedStringListWriter.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "visual/SequenceData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace instantcheckstest {

const POINT kCaster = {900, 600};
const POINT kTarget = {1000, 650};
const POINT kFiredAt = {1040, 700};
constexpr uint8_t kEnemy = 200;
constexpr uint8_t kGeneral4 = 4;
constexpr uint16_t kTaunt = 204;
constexpr uint16_t kHitRollGeneral4 = 263;
constexpr uint16_t kHitRoll = 288;
constexpr uint16_t kMarkedTarget = 289;
// Casters whose lists hold one line each.
constexpr const char* kShortCaster = "ALDRIC";
constexpr const char* kLongCaster = "BRYNNE";
// Talk lines past the demo's: a two-second line and a 21-second one.
constexpr uint32_t kShortLine = 200;
constexpr uint32_t kLongLine = 201;

// A mono 16-bit sound at 22050 Hz lasting the milliseconds.
std::string ListOf(uint32_t line)
{
    return fixtures::WeightedStringListWriter().Add(static_cast<int32_t>(line), 1).Bytes();
}

std::string ListFile(const char* caster)
{
    return std::string(static_cast<LPCSTR>(sequencedata::TauntListName(caster).GetString())) + ".SRC";
}

std::string WaveOf(int milliseconds)
{
    return fixtures::RiffWaveWriter()
        .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
        .AddChunk("data", std::string(static_cast<size_t>(22050) * 2 * milliseconds / 1000, '\x11'))
        .Bytes();
}

} // namespace instantcheckstest

using namespace instantcheckstest;

class InstantChecksTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"SE10FIZZ.BAM", projectiletest::CellFile(1, 4)},
                {"TAUNTS.WAV", WaveOf(2000)},
                {"TAUNTL.WAV", WaveOf(21000)},
                {ListFile(kShortCaster), ListOf(kShortLine)},
                {ListFile(kLongCaster), ListOf(kLongLine)}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        m_game->m_gameInProgress = 1;
        m_caster = &NewCreature(kCaster, 2);
    }
    void TearDown() override
    {
        m_game->m_gameInProgress = 0;
        ProjectileTest::TearDown();
    }
    // Fires the type from the caster at the target (or at the id), carrying
    // one glow; Fire answers false: the projectile is gone.
    void FireAt(uint16_t type, int32_t targetId, POINT at = kFiredAt, int32_t notify = 1)
    {
        CProjectile* pProjectile = CProjectile::CreateProjectile(type, m_caster, 1, nullptr);
        ASSERT_NE(pProjectile, nullptr);
        pProjectile->AddEffect(projectiletest::Glow());
        pProjectile->m_sendHitTriggersFlag = notify;
        EXPECT_FALSE(pProjectile->Fire(m_pArea, m_caster->GetId(), targetId, at.x, at.y, 0, 0));
    }
    // The fizzles standing at the point and height.
    int FizzlesAt(POINT at, int32_t height)
    {
        int count = 0;
        for (CSpellVisualCell* pCell : visualtest::CellsNamed(Registry(), "SE10FIZZ"))
            count += pCell->m_pos.x == at.x && pCell->m_pos.y == at.y && pCell->m_height == height ? 1 : 0;
        return count;
    }
    size_t TriggersFor(int32_t id)
    {
        visualtest::Messages queued = visualtest::QueuedMessages(m_app->m_cMessageQueue);
        return queued.triggers[id].size();
    }
    // The caster takes the name whose list holds its line; a talk table
    // voices the lines.
    void GiveTaunts(const char* caster)
    {
        std::strncpy(m_caster->m_scriptName, caster, sizeof(m_caster->m_scriptName) - 1);
        using fixtures::DemoArea;
        using fixtures::TalkTableWriter;
        TalkTableWriter tlk;
        tlk.AddTexts({{DemoArea::GreetingStrRef, DemoArea::GreetingText},
                      {DemoArea::InfoStrRef, DemoArea::InfoText},
                      {DemoArea::TrapStrRef, DemoArea::TrapText},
                      {DemoArea::GoblinSounds[0].strRef, DemoArea::GoblinSounds[0].text},
                      {kShortLine - 1, ""}});
        EXPECT_EQ(tlk.AddEntry(TalkTableWriter::HasText | TalkTableWriter::HasSound, "TAUNTS", 0, 0, "Here!"),
                  kShortLine);
        EXPECT_EQ(tlk.AddEntry(TalkTableWriter::HasText | TalkTableWriter::HasSound, "TAUNTL", 0, 0, "Coward!"),
                  kLongLine);
        ASSERT_TRUE(tlk.WriteTo(m_dir / "taunts.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "taunts.tlk").c_str()), 0, MaleTalkGender, TRUE));
    }

    CGameSprite* m_caster = nullptr;
};

// Type 263 with no bonus: a natural 20 hits whatever the armour, a natural 1
// misses whatever it is; the miss fizzles at the fired point, height 0, not
// at the target.
TEST_F(InstantChecksTest, HitRollGeneral4NaturalTwentyHitsAndNaturalOneMisses)
{
    struct Case {
        const char* name;
        int roll;
        int16_t armour;
        bool hit;
    };
    const Case cases[] = {
        {"20 against the best armour", 20, -100, true},
        {"1 against the worst armour", 1, 100, false},
        {"10 against the best armour", 10, -100, false},
        {"10 against the worst armour", 10, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& target = NewCreature(kTarget, kEnemy);
        target.GetDerivedStats().m_armorClass = c.armour;
        const int fizzlesBefore = FizzlesAt(kFiredAt, 0);
        crt::srand(visualtest::SeedForRoll(c.roll));
        FireAt(kHitRollGeneral4, target.GetId());
        EXPECT_EQ(target.m_effects.GetCount(), c.hit ? 1 : 0);
        EXPECT_EQ(FizzlesAt(kFiredAt, 0) - fizzlesBefore, c.hit ? 0 : 1);
        EXPECT_EQ(FizzlesAt(target.m_pos, target.m_height), 0);
        target.RemoveFromArea();
        m_pArea->RefreshObjectLists();
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// Type 288 rolls with bonus 1; type 263 excludes general type 4, so that a
// hit on such a target delivers nothing (and shows no fizzle), where 288
// reaches it.
TEST_F(InstantChecksTest, HitRollReachesGeneralType4WhereGeneral4RollDoesNot)
{
    struct Case {
        const char* name;
        uint16_t type;
        int roll;
        int16_t armour;
        uint8_t general;
        int effects;
        int fizzles;
    };
    const Case cases[] = {
        {"288 hits", kHitRoll, 10, 100, 0, 1, 0},
        {"288 misses, fizzle at the point", kHitRoll, 10, -100, 0, 0, 1},
        {"288 hits general 4", kHitRoll, 10, 100, kGeneral4, 1, 0},
        {"263 hits general 4 but gives nothing", kHitRollGeneral4, 20, 100, kGeneral4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& target = NewCreature(kTarget, kEnemy);
        CAIObjectType selector = target.GetAIType();
        selector.m_general = c.general;
        target.SetSelectors(selector, TRUE, TRUE);
        target.GetDerivedStats().m_armorClass = c.armour;
        const int fizzlesBefore = FizzlesAt(kFiredAt, 0);
        crt::srand(visualtest::SeedForRoll(c.roll));
        FireAt(c.type, target.GetId());
        EXPECT_EQ(target.m_effects.GetCount(), c.effects);
        EXPECT_EQ(FizzlesAt(kFiredAt, 0) - fizzlesBefore, c.fizzles);
        target.RemoveFromArea();
        m_pArea->RefreshObjectLists();
    }
    // A target that is gone is missed: the fizzle at the point.
    const int fizzlesBefore = FizzlesAt(kFiredAt, 0);
    FireAt(kHitRoll, 0x7FFF0000);
    EXPECT_EQ(FizzlesAt(kFiredAt, 0) - fizzlesBefore, 1);
    EXPECT_EQ(SharesHeld(), 0);
}

// Type 289 reaches a live creature with the animation-kind mark or of
// general type 4; any other target fizzles where it stands; a target that
// is gone gets neither.
TEST_F(InstantChecksTest, MarkedTargetRule)
{
    struct Case {
        const char* name;
        BOOL marked;
        uint8_t general;
        bool dead;
        bool delivered;
    };
    const Case cases[] = {
        {"marked", TRUE, 0, false, true},
        {"general 4", FALSE, kGeneral4, false, true},
        {"neither", FALSE, 0, false, false},
        {"marked but dead", TRUE, 0, true, false},
        {"general 4 but dead", FALSE, kGeneral4, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& target = NewCreature(kTarget, kEnemy);
        target.m_height = 3;
        target.m_animationRunning = c.marked;
        CAIObjectType selector = target.GetAIType();
        selector.m_general = c.general;
        target.SetSelectors(selector, TRUE, TRUE);
        if (c.dead)
            visualtest::Kill(target);
        const int fizzlesBefore = FizzlesAt(kTarget, 3);
        FireAt(kMarkedTarget, target.GetId());
        EXPECT_EQ(target.m_effects.GetCount(), c.delivered ? 1 : 0);
        EXPECT_EQ(FizzlesAt(kTarget, 3) - fizzlesBefore, c.delivered ? 0 : 1);
        EXPECT_EQ(FizzlesAt(kFiredAt, 0), 0);
        target.RemoveFromArea();
        m_pArea->RefreshObjectLists();
    }
    CGameObject& plain = NewPlainObject({kTarget.x + 10, kTarget.y});
    FireAt(kMarkedTarget, plain.GetId());
    EXPECT_EQ(FizzlesAt(plain.m_pos, plain.m_height), 1);
    const int fizzles = Fizzles();
    FireAt(kMarkedTarget, 0x7FFF0000);
    EXPECT_EQ(Fizzles(), fizzles);
    EXPECT_EQ(SharesHeld(), 0);
}

// The taunted enemy: the caster takes a gesture (20..22) and speaks for the
// line's play time / 66 ticks (at most 300); the target gets the effects
// and the pair of triggers before and after them; the delivery itself adds
// a third pair while the notification flag is set.
TEST_F(InstantChecksTest, TauntedEnemyGetsTheEffectsAndTheTriggers)
{
    struct Case {
        const char* name;
        const char* caster;
        int32_t notify;
        int32_t talkTicks;
        size_t triggers;
    };
    const Case cases[] = {
        {"two-second line, notifying", kShortCaster, 1, 2000 / 66, 6},
        {"21-second line, not notifying", kLongCaster, 0, 300, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GiveTaunts(c.caster);
        CGameSprite& target = NewCreature(kTarget, kEnemy);
        m_caster->m_talkTicks = 0;
        FireAt(kTaunt, target.GetId(), kFiredAt, c.notify);
        EXPECT_EQ(target.m_effects.GetCount(), 1);
        EXPECT_EQ(TriggersFor(target.GetId()), c.triggers);
        EXPECT_EQ(m_caster->m_talkTicks, c.talkTicks);
        EXPECT_GE(m_caster->m_sequence, 20);
        EXPECT_LE(m_caster->m_sequence, 22);
        EXPECT_EQ(Fizzles(), 0);
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// Not taunted: a party member, a dead creature, one of general type 4 and
// one exempt from death each fizzle where they stand and get nothing; a
// caster that cannot speak fizzles at itself and nobody gets anything.
TEST_F(InstantChecksTest, TauntFizzlesOnWhatCannotBeProvoked)
{
    GiveTaunts(kShortCaster);
    struct Case {
        const char* name;
        void (*prepare)(CVtxGame&, CGameSprite&);
    };
    const Case cases[] = {
        {"party member", [](CVtxGame& game, CGameSprite& target) { visualtest::JoinParty(game, target); }},
        {"dead", [](CVtxGame&, CGameSprite& target) { visualtest::Kill(target); }},
        {"general 4",
         [](CVtxGame&, CGameSprite& target) {
             CAIObjectType selector = target.GetAIType();
             selector.m_general = kGeneral4;
             target.SetSelectors(selector, TRUE, TRUE);
         }},
        {"death exempt", [](CVtxGame&, CGameSprite& target) { target.m_deathExempt = TRUE; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& target = NewCreature(kTarget, kEnemy);
        c.prepare(*m_game, target);
        const int fizzlesBefore = FizzlesAt(target.m_pos, target.m_height);
        FireAt(kTaunt, target.GetId());
        EXPECT_EQ(target.m_effects.GetCount(), 0);
        EXPECT_EQ(TriggersFor(target.GetId()), 0u);
        EXPECT_EQ(FizzlesAt(target.m_pos, target.m_height) - fizzlesBefore, 1);
        target.RemoveFromArea();
        m_pArea->RefreshObjectLists();
    }
    m_game->m_partyCount = 0;

    CGameSprite& target = NewCreature(kTarget, kEnemy);
    m_caster->m_speechEnabled = 0;
    m_caster->m_height = 5;
    const int atTarget = FizzlesAt(target.m_pos, target.m_height);
    FireAt(kTaunt, target.GetId());
    EXPECT_EQ(target.m_effects.GetCount(), 0);
    EXPECT_EQ(TriggersFor(target.GetId()), 0u);
    EXPECT_EQ(FizzlesAt(kCaster, 5), 1);
    EXPECT_EQ(FizzlesAt(target.m_pos, target.m_height), atTarget);
    EXPECT_EQ(SharesHeld(), 0);
}
