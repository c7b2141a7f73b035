// The damage effect: amount, resistances and difficulty, modes, the wards
// that absorb, shield and return a hit, mirror images, the hit sound and
// visual, the floating number, the low-health cry and the death it hands
// over.
#include "kelvor/effect/EffectHarness.h"

#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "projectile/NewSpellEffects.h"

#include <string>

namespace {

// A hit that keeps the deaths it hands over for the test to read.
class RecordingDamage : public CGameEffectDamage {
public:
    using CGameEffectDamage::CGameEffectDamage;

    // The list owns each recorded death, so a reference into it is good only while the hit itself
    // lives.
    std::vector<std::unique_ptr<CGameEffect>> deaths;

protected:
    // Takes ownership of the death in place of the creature. The victim keeps the hit points the
    // hit left it and never receives the death, so a test can read both afterwards.
    void HandOverDeath(CGameSprite* /*target*/, CGameEffect* death) override { deaths.emplace_back(death); }
};

// Distances in the tests are measured from here: a creature at x 280 stands 80 pixels away, one at
// x 400 stands 200 away.
constexpr POINT kVictimAt = {200, 150};

} // namespace

// Builds victims with known hit points and hits whose deaths can be read, and filters the message
// queue by kind. The queue keeps what earlier steps put into it, so tests that count messages call
// ClearQueue just before the hit.
class DamageTest : public EffectHarness {
protected:
    // A neutral creature outside the party with its saved maximum and
    // current hit points.
    CGameSprite* Victim(int32_t maximum, int32_t hitPoints, POINT at = kVictimAt)
    {
        CGameSprite* pCreature = NewCreatureAt(at);
        // The maximum goes into the previous and the derived stats alike, so both agree without an
        // evaluation. The current hit points live in the base field instead, which is what a hit
        // lowers.
        pCreature->m_previousStats.m_maxHitPoints = static_cast<uint16_t>(maximum);
        pCreature->m_derivedStats.m_maxHitPoints = static_cast<uint16_t>(maximum);
        // The cast keeps the bit pattern of a negative value: -12 is stored as 0xFFF4, and
        // HitPoints reads it back as -12.
        SetBase16(pCreature, CGameSprite::OFS_HIT_POINTS, static_cast<uint16_t>(hitPoints));
        // Tests that need another side overwrite this after the call, such as 255 for the enemies
        // near the return ward.
        pCreature->GetAIType().m_allegiance = 128;
        return pCreature;
    }
    static int32_t HitPoints(CGameSprite* pCreature)
    {
        // The field is a raw 16-bit word. Without the signed cast a victim at -7 would read as
        // 65529.
        return static_cast<int16_t>(Base16(pCreature, CGameSprite::OFS_HIT_POINTS));
    }
    static std::unique_ptr<RecordingDamage> Hit(int32_t param1, int32_t param2)
    {
        // Constructs the recording class directly. Make goes through the factory and yields the
        // plain damage class, whose deaths go to the creature.
        return std::make_unique<RecordingDamage>(Record(CGameEffectDamage::OPCODE, param1, param2, 0, 0),
                                                 POINT{-1, -1}, -1, POINT{-1, -1});
    }
    // "EFFTEXT" with opcode 12's text reference. The game bound the table
    // before the file was there: it is unbound first so that it reads again.
    void InstallEffText(int32_t textRef)
    {
        InstallTables({{CGameEffectDamage::OPCODE, textRef}});
        Game().m_ruleTables.EFFTEXT.Load(CResourceName());
        Game().m_ruleTables.EFFTEXT.Load("EFFTEXT");
    }
    std::vector<CMessagePlaySound*> Magic02()
    {
        std::vector<CMessagePlaySound*> found;
        // Only sounds of this name are counted, so any other sound the same hit queues does not
        // disturb the result.
        for (CMessagePlaySound* pSound : QueuedOf<CMessagePlaySound>())
            if (pSound->m_name == CResourceName("MAGIC02"))
                found.push_back(pSound);
        return found;
    }
    std::vector<CMessagePlaySoundSetEntry*> SoundSetEntries(uint8_t entry)
    {
        std::vector<CMessagePlaySoundSetEntry*> found;
        for (CMessagePlaySoundSetEntry* pEntry : QueuedOf<CMessagePlaySoundSetEntry>())
            if (pEntry->m_entry == entry)
                found.push_back(pEntry);
        return found;
    }
};

// The copy keeps what describes the hit, such as the spell and param2, but starts as an effect not
// yet applied: the target 99 goes back to -1 and done goes back to 0.
TEST_F(DamageTest, TheFactoryBuildsTheDamageClassAndItsCopyKeepsTheSourceSpell)
{
    std::unique_ptr<CGameEffect> pEffect(Make(Record(12, 5, 0x80000)));
    auto* pDamage = dynamic_cast<CGameEffectDamage*>(pEffect.get());
    ASSERT_NE(pDamage, nullptr);
    EXPECT_EQ(pDamage->HasProperty(), 1);
    pDamage->sourceResource = CResourceName("SPWI803");
    pDamage->targetId = 99;
    pDamage->done = 1;
    std::unique_ptr<CGameEffect> pCopy(pDamage->Copy());
    ASSERT_NE(dynamic_cast<CGameEffectDamage*>(pCopy.get()), nullptr);
    EXPECT_EQ(pCopy->sourceResource, CResourceName("SPWI803"));
    EXPECT_EQ(pCopy->param2, 0x80000);
    EXPECT_EQ(pCopy->targetId, -1);
    EXPECT_EQ(pCopy->done, 0);
}

// Resistance applies to mode 0 only; a party member's hit is raised by the
// difficulty, and a small maximum keeps it one below the maximum.
TEST_F(DamageTest, ResistanceDifficultyAndModesChangeTheHitPoints)
{
    struct Case {
        const char* what;
        bool party;
        int32_t difficulty;
        int32_t maximum;
        int32_t hitPoints;
        // Two values in one: the high word is the damage kind (0x80000 is fire, 0 is crushing),
        // the low word the mode.
        int32_t param2;
        int8_t resistance;   // of the kind hit
        int32_t amount;
        int32_t expected;
    };
    // Row one: 20 less 25 % is 15, and 30 - 15 leaves 15. At +50 % the loss is 22.5, cut to 22,
    // which leaves 8. Mode 4 takes 25 % of 40, so 10. At +100 % the 6 would be 12, but the limit
    // of 8 - 1 makes it 7. At -50 % the 7 costs 4, so the odd half point goes against the victim.
    const Case cases[] = {
        {"fire 20 against 25 %", false, 0, 40, 30, 0x80000, 25, 20, 15},
        {"the same on a party member at +50 %", true, 50, 40, 30, 0x80000, 25, 20, 8},
        {"mode 4: 25 % of the maximum", false, 0, 40, 30, 4, 0, 25, 20},
        {"crushing 10 against 50 %", false, 0, 40, 30, 0, 50, 10, 25},
        {"crushing 10 against -50 %", false, 0, 40, 30, 0, -50, 10, 15},
        {"mode 1 sets, no resistance", false, 0, 40, 30, 1, 50, 10, 10},
        {"mode 1 at most the maximum", false, 0, 40, 30, 1, 0, 90, 40},
        {"mode 2: half of the current", false, 0, 40, 30, 2, 0, 50, 15},
        {"mode 3 changes nothing", false, 0, 40, 30, 3, 0, 20, 30},
        {"party at +100 % with maximum 8: 6 becomes 7", true, 100, 8, 8, 0, 0, 6, 1},
        {"party at -50 %: 7 becomes 4", true, -50, 40, 30, 0, 0, 7, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh creature, because a hit leaves changed hit points and a set
        // m_castInterrupted behind.
        CGameSprite* pVictim = Victim(c.maximum, c.hitPoints);
        if (c.party)
            MakePartyMember(pVictim);
        Game().m_options.difficultyDamagePercent = c.difficulty;
        // The resistance is put only under the kind that is hit, and into the previous stats,
        // where the hit looks it up. Modes 1 to 4 have a high word of 0 here and so count as
        // crushing.
        pVictim->m_previousStats.m_resistFire = c.param2 == 0x80000 ? c.resistance : 0;
        pVictim->m_previousStats.m_resistCrushing = (c.param2 & 0xFFFF0000) == 0 ? c.resistance : 0;
        auto pHit = Hit(c.amount, c.param2);
        EXPECT_EQ(pHit->ApplyEffect(pVictim), 1);
        // A hit is spent by a single application, even in mode 3, where it changes no hit points.
        EXPECT_EQ(pHit->done, 1);
        EXPECT_EQ(HitPoints(pVictim), c.expected);
        // The lowest result in the table is 1, so no case may hand over a death.
        EXPECT_TRUE(pHit->deaths.empty());
        // The cast is interrupted in every case, including mode 3, which costs nothing.
        EXPECT_EQ(pVictim->m_castInterrupted, 1);
    }
}

TEST_F(DamageTest, ASavedHitLandsAtHalfRoundedDown)
{
    CGameSprite* pVictim = Victim(40, 30);
    auto pHit = Hit(9, 0);
    // The target field doubles as the mark of a successful save; CheckSave sets it in normal use.
    // Here 9 / 2 gives 4, and 30 - 4 leaves 26.
    pHit->target = CGameEffectDamage::TARGET_SAVED;
    pHit->ApplyEffect(pVictim);
    EXPECT_EQ(HitPoints(pVictim), 26);
}

// A hit beyond the 16-bit range kills instead of wrapping around.
TEST_F(DamageTest, AHugeHitSaturatesTheHitPointsAndKills)
{
    CGameSprite* pVictim = Victim(40, 30);
    auto pHit = Hit(100000, 0);
    pHit->ApplyEffect(pVictim);
    // 30 - 100000 is -99970, which is held at the lowest 16-bit value. Cut to 16 bits instead, it
    // would read as 31102 and the victim would live on.
    EXPECT_EQ(HitPoints(pVictim), -32768);
    ASSERT_EQ(pHit->deaths.size(), 1u);
}

TEST_F(DamageTest, AKillingHitHandsOverDeathAndStateWordsTurnTheHitIntoDeath)
{
    struct Case {
        const char* what;
        uint32_t state;
        int32_t hitPoints;
        int32_t expectedHitPoints;
        int32_t expectedDeath;   // param2 of the death handed over, -1 none
    };
    // The state bit and the death's param2 are different codes: state 0x80 gives death 0x40, and
    // state 0x40 gives death 0x80. In those two rows the hit points stay at 5 although 12 would
    // kill. The last row starts at -12, already below the limit, so it neither loses more nor dies
    // again.
    const Case cases[] = {
        {"12 on 5 kills", 0, 5, -7, 4},
        {"petrified: no damage", 0x80, 5, 5, 0x40},
        {"state bit 0x40: no damage", 0x40, 5, 5, 0x80},
        {"already dead", 0x800, 5, 5, -1},
        {"at -10 nothing more", 0, -12, -12, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite* pVictim = Victim(40, c.hitPoints);
        // Only the base state word is set, and the test runs no evaluation before the hit.
        SetBase32(pVictim, CGameSprite::OFS_STATE_FLAGS, c.state);
        auto pHit = Hit(12, 0);
        pHit->source = {10, 20};
        EXPECT_EQ(pHit->ApplyEffect(pVictim), 1);
        EXPECT_EQ(pHit->done, 1);
        EXPECT_EQ(HitPoints(pVictim), c.expectedHitPoints);
        if (c.expectedDeath == -1) {
            EXPECT_TRUE(pHit->deaths.empty());
            // Without a death there is no first element to read below.
            continue;
        }
        ASSERT_EQ(pHit->deaths.size(), 1u);
        const CGameEffect& death = *pHit->deaths[0];
        EXPECT_NE(dynamic_cast<const CGameEffectDeath*>(&death), nullptr);
        EXPECT_EQ(death.param2, c.expectedDeath);
        // The death carries timing 0 and probability 100, so no chance roll can hold it back. It
        // takes the source position from the hit, and the source id stays -1 because this hit
        // names no source.
        EXPECT_EQ(death.timing, 0);
        EXPECT_EQ(death.probability, 100);
        EXPECT_EQ(death.source.x, 10);
        EXPECT_EQ(death.source.y, 20);
        EXPECT_EQ(death.sourceId, -1);
    }
}

// The death goes through the creature's own AddEffect, which takes it (and,
// with the clock running, leaves the creature flagged for re-evaluation); a
// hit that does not kill hands nothing over.
TEST_F(DamageTest, TheRealHandOverGoesThroughAddEffect)
{
    SetClockRunning(true);
    // The hit of 12 takes the first victim from 5 to -7 and the second from 50 to 38, so only the
    // first dies.
    for (const int32_t hitPoints : {5, 50}) {
        SCOPED_TRACE(hitPoints);
        CGameSprite* pVictim = Victim(100, hitPoints);
        // Cleared just before the hit, so that a flag set afterwards can only come from the hit.
        pVictim->m_effectsDirty = FALSE;
        // Made by the factory on purpose: the recording class would keep the death for itself and
        // AddEffect would never be called.
        std::unique_ptr<CGameEffect> pHit(Make(Record(12, 12, 0)));
        pHit->ApplyEffect(pVictim);
        EXPECT_EQ(pVictim->m_effectsDirty != FALSE, hitPoints == 5);
    }
}

// A saved throw marks the hit to land at half; with "NEG" it is avoided.
TEST_F(DamageTest, ASuccessfulSaveHalvesTheHitOrWithNegAvoidsIt)
{
    struct Case {
        const char* what;
        const char* resource;
        uint8_t roll;
        // What CheckSave returns: 1 lets the hit go on to ApplyEffect, 0 stops it entirely. A
        // plain save still answers 1, since half of the hit is yet to land.
        int32_t answer;
        uint8_t targetAfter;
        int32_t hitPointsAfter;   // after a crushing 9 on 30
    };
    // A roll of 20 against 10 saves: 9 is halved to 4 and 30 becomes 26. With "NEG" the answer is
    // 0 and the target field stays unmarked. A roll of 1 fails and the full 9 lands, leaving 21.
    const Case cases[] = {
        {"saved", "", 20, 1, CGameEffectDamage::TARGET_SAVED, 26},
        {"saved with NEG", "NEG", 20, 0, 0, 30},
        {"failed", "", 1, 1, 0, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite* pVictim = Victim(40, 30);
        // All five saves are 10 and the first five rolls are equal, so the outcome does not depend
        // on which of them saveType 1 selects.
        SetSaves(pVictim, 10, 10, 10, 10, 10);
        auto pHit = Hit(9, 0);
        pHit->saveType = 1;
        pHit->resource = CResourceName(c.resource);
        uint8_t rolls[6] = {c.roll, c.roll, c.roll, c.roll, c.roll, 99};
        EXPECT_EQ(pHit->CheckSave(pVictim, &rolls[0], &rolls[1], &rolls[2], &rolls[3], &rolls[4], &rolls[5]),
                  c.answer);
        EXPECT_EQ(pHit->target, c.targetAfter);
        // Follows the answer as a caller would; applying an avoided hit would take the hit points
        // anyway.
        if (c.answer != 0)
            pHit->ApplyEffect(pVictim);
        EXPECT_EQ(HitPoints(pVictim), c.hitPointsAfter);
    }
}

// The first pool is lowered by the hit, and what it cannot cover lands on the creature. The second
// pool is lowered too but holds nothing back.
TEST_F(DamageTest, TheWardPoolsAbsorbAndWearDown)
{
    struct Case {
        const char* what;
        int16_t pool;
        int16_t pool2;
        int32_t amount;
        int16_t poolAfter;
        int16_t pool2After;
        int32_t hitPointsAfter;
    };
    // 30 - 100 leaves the pool at -70, and those 70 land: 100 - 70 is 30. A pool of 200 covers the
    // whole 150, so nothing lands, yet it pays only 127 and keeps 73. The second pool goes from 10
    // to 6 while the full 4 still lands, leaving 96.
    const Case cases[] = {
        {"pool 30, hit 100", 30, 0, 100, -70, 0, 30},
        {"pool 20, hit 50", 20, 0, 50, -30, 0, 70},
        {"pool 200 wears by at most 127", 200, 0, 150, 73, 0, 100},
        {"the second pool only wears down", 0, 10, 4, 0, 6, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite* pVictim = Victim(150, 100);
        pVictim->m_wardGroup0 = static_cast<uint16_t>(c.pool);
        pVictim->m_wardGroup7 = static_cast<uint16_t>(c.pool2);
        Hit(c.amount, 0)->ApplyEffect(pVictim);
        // The pools are stored unsigned but can go below zero: -70 is held as 65466 and needs the
        // signed cast to compare.
        EXPECT_EQ(static_cast<int16_t>(pVictim->m_wardGroup0), c.poolAfter);
        EXPECT_EQ(static_cast<int16_t>(pVictim->m_wardGroup7), c.pool2After);
        EXPECT_EQ(HitPoints(pVictim), c.hitPointsAfter);
    }
}

TEST_F(DamageTest, AShieldWardShowsItsVisualOnTheSideOfTheHit)
{
    CGameSprite* pVictim = Victim(40, 30);
    pVictim->m_wardGroup1 = 1;
    Hit(5, 0)->ApplyEffect(pVictim);
    CSpellVisualCell* pShield = VisualInArea("S034DMG2");
    ASSERT_NE(pShield, nullptr);
    EXPECT_EQ(pShield->m_directionCount, 8);
    EXPECT_EQ(pShield->m_mirrorFlag, 1);
    // The hit records its direction on the victim, and the visual is turned by the same value, so
    // the two must agree after the hit.
    EXPECT_EQ(pShield->m_facing, pVictim->m_lastHitDirection);
    // This ward only shows itself. The full 5 still lands.
    EXPECT_EQ(HitPoints(pVictim), 25);
}

// With the return ward each enemy within 120 pixels gets the hit back as
// magic damage; the last charge takes the ward's glow with it.
TEST_F(DamageTest, TheReturnWardSendsTheHitToNearEnemiesAndLosesItsGlow)
{
    CGameSprite* pVictim = Victim(40, 30);
    CGameSprite* pNear = Victim(40, 30, {280, 150});
    CGameSprite* pFar = Victim(40, 30, {400, 150});
    // Only 50 pixels away, but it keeps the victim's allegiance of 128. The far enemy fails by
    // distance and this one by side, so each condition is tested alone.
    CGameSprite* pFriend = Victim(40, 30, {200, 200});
    pNear->GetAIType().m_allegiance = 255;
    pFar->GetAIType().m_allegiance = 255;
    pVictim->m_wardGroup3 = 1;
    // The two glow effects (0x30000C) surround one of another param2, so the removal has to go
    // through the whole list and must not stop at the first match or take the neighbour.
    pVictim->m_effects.AddTail(Make(Record(9, 0, 0x30000C)));
    pVictim->m_effects.AddTail(Make(Record(9, 0, 0x20000C)));
    pVictim->m_effects.AddTail(Make(Record(9, 0, 0x30000C)));
    // Refreshed after the creatures are placed and their allegiances set, so that the area's lists
    // match them when the hit looks for enemies.
    m_area->RefreshObjectLists();
    ClearQueue();

    auto pHit = Hit(8, 0);
    // The ward's holder is named as the target of the hit, and the messages and returned hits
    // below carry the same id.
    pHit->targetId = pVictim->m_id;
    pHit->ApplyEffect(pVictim);

    const std::vector<CMessageAddEffect*> sent = QueuedOf<CMessageAddEffect>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->m_targetId, pNear->m_id);
    EXPECT_EQ(sent[0]->m_callerId, pVictim->m_id);
    auto* pReturned = dynamic_cast<CGameEffectDamage*>(sent[0]->m_pEffect);
    ASSERT_NE(pReturned, nullptr);
    // The returned hit keeps the amount of 8, but its kind is replaced: the incoming one was
    // crushing. Its source is the ward's holder, not whoever struck first.
    EXPECT_EQ(pReturned->param1, 8);
    EXPECT_EQ(pReturned->param2, 0x400000);
    EXPECT_EQ(pReturned->timing, 1);
    EXPECT_EQ(pReturned->target, 2);
    EXPECT_EQ(pReturned->sourceId, pVictim->m_id);
    (void)pFriend;

    // The single charge is used up, so both glow effects go and only the 0x20000C one is left.
    EXPECT_EQ(pVictim->m_wardGroup3, 0);
    ASSERT_EQ(Elements(pVictim->m_effects).size(), 1u);
    EXPECT_EQ(Elements(pVictim->m_effects)[0]->param2, 0x20000C);
    ASSERT_EQ(Magic02().size(), 1u);
    EXPECT_EQ(Magic02()[0]->m_targetId, pVictim->m_id);
    EXPECT_NE(VisualInArea("S013SMSH"), nullptr);
    // Returning the hit does not absorb it: the holder still loses 8 of its 30.
    EXPECT_EQ(HitPoints(pVictim), 22);
}

// Mirror images take the hit: one image fewer, and the opcode-159 effects
// of both lists carry the count left.
TEST_F(DamageTest, AMirrorImageTakesTheHit)
{
    CGameSprite* pVictim = Victim(40, 30);
    pVictim->m_mirrorImageCount = 2;
    pVictim->m_effects.AddTail(Make(Record(159, 2)));
    pVictim->m_equippedEffects.AddTail(Make(Record(159, 2)));
    // Has the same param1 as the image effects but another opcode, to show that the update goes by
    // opcode.
    pVictim->m_effects.AddTail(Make(Record(20, 2)));
    ClearQueue();

    auto pHit = Hit(10, 0);
    uint8_t rolls[6] = {20, 20, 20, 20, 20, 99};
    // The image is spent during the save check. The answer 0 means that the hit never gets as far
    // as ApplyEffect.
    EXPECT_EQ(pHit->CheckSave(pVictim, &rolls[0], &rolls[1], &rolls[2], &rolls[3], &rolls[4], &rolls[5]), 0);
    // The new count, 2 - 1 = 1, goes out as a queued message of kind 3, while the effects in both
    // lists already carry it when CheckSave returns.
    const std::vector<CMessageSetVisualState*> states = QueuedOf<CMessageSetVisualState>();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0]->m_kind, 3);
    EXPECT_EQ(states[0]->m_value, 1);
    EXPECT_EQ(Elements(pVictim->m_effects)[0]->param1, 1);
    EXPECT_EQ(Elements(pVictim->m_equippedEffects)[0]->param1, 1);
    EXPECT_EQ(Elements(pVictim->m_effects)[1]->param1, 2);
}

// The hit sound by kind and the armour "resdata" gives the animation; a
// missing section or key plays nothing.
TEST_F(DamageTest, TheHitSoundFollowsKindAndArmour)
{
    CGameSprite* pVictim = Victim(40, 30);
    // The section is the number at the end of the animation id in these cases: 0xE005 reads
    // section "5". Section "6" exists without the armour key, and section "7" holds a value one
    // past the last valid armour, 10.
    Game().m_resourceData.SetValue("5", "armor", "2");
    Game().m_resourceData.SetValue("6", "walk", "1");
    Game().m_resourceData.SetValue("7", "armor", "11");
    struct Case {
        uint16_t animationId;
        int32_t kind;
        const char* expected;
    };
    // The kind gives the number and the armour the letter, counted from A: slashing on armour 2 is
    // "HIT_01C". Cold has no hit sound even where the armour is known.
    const Case cases[] = {
        {0xE005, CGameEffectDamage::KIND_SLASHING, "HIT_01C"},
        {0xE005, CGameEffectDamage::KIND_PIERCING, "HIT_02C"},
        {0xE005, CGameEffectDamage::KIND_CRUSHING, "HIT_03C"},
        {0xE005, CGameEffectDamage::KIND_MISSILE, "HIT_04C"},
        {0xE005, CGameEffectDamage::KIND_COLD, ""},
        {0xE006, CGameEffectDamage::KIND_SLASHING, ""},   // no "armor" key
        {0xE008, CGameEffectDamage::KIND_SLASHING, ""},   // no section
        {0xE007, CGameEffectDamage::KIND_SLASHING, ""},   // armour past 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        pVictim->GetAnimation().GetAnimationType()->m_animationId = c.animationId;
        // PlayHitSound returns the name it chose, so an empty name stands for silence.
        EXPECT_EQ(Hit(0, 0)->PlayHitSound(c.kind, pVictim), CResourceName(c.expected));
    }
    // The two ends of the armour range: 0 gives the letter A and 10 gives K.
    EXPECT_EQ(CGameEffectDamage::HitSoundName(CGameEffectDamage::KIND_CRUSHING, 0), CResourceName("HIT_03A"));
    EXPECT_EQ(CGameEffectDamage::HitSoundName(CGameEffectDamage::KIND_CRUSHING, 10), CResourceName("HIT_03K"));
}

TEST_F(DamageTest, TheHitVisualComesFromSpecialOrTheLoss)
{
    struct Case {
        int32_t special;
        int32_t lost;
        int16_t expected;
    };
    // A single bit in special gives 10 plus its position: 1 gives 10, 8 gives 13, 128 gives 17,
    // whatever the loss. The value 3 has two bits set and is not taken, so the loss decides: 0
    // gives 5, 1 to 5 give 6, and 6 or more give 7.
    const Case cases[] = {{1, 0, 10}, {8, 0, 13}, {8, 20, 13}, {128, 3, 17}, {3, 0, 5},
                          {0, 0, 5},  {0, 1, 6},  {0, 5, 6},   {0, 6, 7},    {0, 50, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(CGameEffectDamage::HitVisualKind(c.special, c.lost), c.expected)
            << "special " << c.special << ", lost " << c.lost;
}

// A crushing hit of 0 shows hit visual 5 and floats no number; one that
// costs hit points floats the loss text and the number over the creature.
TEST_F(DamageTest, TheHitVisualAndTheFloatingNumber)
{
    World().m_hitPointLossText.m_text = "Damage";
    CGameSprite* pVictim = Victim(40, 30);
    Hit(0, 0)->ApplyEffect(pVictim);
    EXPECT_EQ(pVictim->m_hitOverlayKind, 5);
    EXPECT_EQ(m_area->floatingTexts.GetCount(), 0);

    pVictim->GetAIType().m_allegiance = 2;
    auto pHit = Hit(7, 0);
    pHit->special = 8;
    pHit->ApplyEffect(pVictim);
    // Special 8 wins over the loss; the 7 points lost would have given visual 7.
    EXPECT_EQ(pVictim->m_hitOverlayKind, 13);
    ASSERT_EQ(m_area->floatingTexts.GetCount(), 1);
    CFloatMessage* pText = m_area->floatingTexts.GetHead();
    EXPECT_STREQ(static_cast<LPCSTR>(pText->m_text), "Damage 7");
    EXPECT_EQ(pText->m_colour, 0x0000FFu);
    EXPECT_EQ(pText->m_kind, 2);
    EXPECT_EQ(pText->m_objectId, pVictim->m_id);
}

// A party member falling below 30 % of its saved maximum cries and raises
// the low-health pause; a creature without a saved maximum never does.
TEST_F(DamageTest, FallingLowCriesAndPausesUnlessThereIsNoMaximum)
{
    // Bit 8 switches on the pause for low health. Without it the cry could come but the pause id
    // would not be set.
    Game().m_options.m_autoPauseState = 8;
    CGameSprite* pVictim = Victim(100, 50);
    MakePartyMember(pVictim);
    ClearQueue();
    // Takes the creature from 50 to 20, across the line of 30 that is 30 % of its maximum of 100.
    Hit(30, 0)->ApplyEffect(pVictim);
    EXPECT_EQ(HitPoints(pVictim), 20);
    const std::vector<CMessagePlaySoundSetEntry*> cries = SoundSetEntries(14);
    ASSERT_EQ(cries.size(), 1u);
    EXPECT_EQ(cries[0]->m_firstFlag, 1);
    EXPECT_EQ(cries[0]->m_secondFlag, 0);
    EXPECT_EQ(cries[0]->m_targetId, pVictim->m_id);
    EXPECT_EQ(World().m_autoPauseId, pVictim->m_id);

    // The same hit from the same 50, but with a maximum of 0. The remaining 20 are not cut down to
    // that maximum.
    CGameSprite* pNoMaximum = Victim(0, 50);
    ClearQueue();
    Hit(30, 0)->ApplyEffect(pNoMaximum);
    EXPECT_EQ(HitPoints(pNoMaximum), 20);
    EXPECT_TRUE(SoundSetEntries(14).empty());
}

// The source's spell and area raise the hit: in AR0900 some spells roll
// every die at its maximum (less the target's luck), SPWI803 gains a bonus
// by area; either queues "MAGIC02".
TEST_F(DamageTest, TheSourceSpellAndAreaBoostTheHit)
{
    struct Case {
        const char* area;
        const char* spell;
        int32_t maxRoll;
        int32_t bonus;
        int32_t doubled;
    };
    // The three AR09xx rows set the doubled mark whatever the spell, even for SPWI999, which gets
    // nothing else. SPWI803 gets its bonus by area, 1, 6 or 1, and none in AR0100. SPWI101 rolls
    // at its maximum in AR0900 but not in AR1001.
    const Case cases[] = {
        {"AR0900", "SPWI101", 1, 0, 1}, {"AR0900", "SPWI803", 0, 1, 1}, {"AR0901", "SPWI999", 0, 0, 1},
        {"AR1000", "SPWI803", 0, 6, 0}, {"AR1001", "SPWI101", 0, 0, 0}, {"AR1203", "SPWI803", 0, 1, 0},
        {"AR0100", "SPWI803", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.area) + " " + c.spell);
        m_area->resourceName = CResourceName(c.area);
        CGameSprite* pSource = Victim(40, 30, {100, 100});
        auto pHit = Hit(0, 0);
        // The area is found through the source creature, so a hit that names only the spell would
        // not be enough.
        pHit->sourceId = pSource->m_id;
        pHit->sourceResource = CResourceName(c.spell);
        pHit->BoostFromSourceSpell();
        EXPECT_EQ(pHit->boostMaxRoll, c.maxRoll);
        EXPECT_EQ(pHit->boostBonus, c.bonus);
        EXPECT_EQ(pHit->boostDoubled, c.doubled);
    }

    m_area->resourceName = CResourceName("AR0900");
    CGameSprite* pSource = Victim(40, 30, {100, 100});
    CGameSprite* pVictim = Victim(40, 30);
    // Luck lowers each die rather than the sum: two six-sided dice give 2 * (6 - 2) = 8, and 30 -
    // 8 leaves 22.
    pVictim->m_previousStats.m_luck = 2;
    ClearQueue();
    auto pHit = Hit(0, 0);
    pHit->sourceId = pSource->m_id;
    pHit->sourceResource = CResourceName("SPWI101");
    pHit->diceCount = 2;
    pHit->diceSides = 6;
    pHit->ApplyEffect(pVictim);
    // The hit began with an amount of 0. The rolled total is written back to param1, where later
    // readers of the hit find it.
    EXPECT_EQ(pHit->param1, 8);
    EXPECT_EQ(HitPoints(pVictim), 22);
    EXPECT_EQ(Magic02().size(), 1u);
}

// The victim learns who hit it and with what kind; an unknown source raises
// nothing.
TEST_F(DamageTest, StartingRaisesTheHitTriggersNamingTheSource)
{
    CGameSprite* pSource = Victim(40, 30, {100, 100});
    // Gives the source a type unlike the victim's, so that the selector check below can tell the
    // two apart.
    pSource->GetAIType().m_allegiance = 255;
    CGameSprite* pVictim = Victim(40, 30);
    ClearQueue();
    auto pHit = Hit(5, 0x80000);
    pHit->sourceId = pSource->m_id;
    pHit->OnActivate(pVictim);
    const std::vector<CMessageAddTrigger*> triggers = QueuedOf<CMessageAddTrigger>();
    ASSERT_EQ(triggers.size(), 2u);
    // Two triggers go out in a fixed order. The first carries the damage kind moved down to a
    // small number: 0x80000 >> 16 is 8. The second carries 0 there.
    EXPECT_EQ(triggers[0]->m_trigger.m_id, 32);
    EXPECT_EQ(triggers[0]->m_trigger.m_int1, 8);
    EXPECT_EQ(triggers[1]->m_trigger.m_id, 2);
    EXPECT_EQ(triggers[1]->m_trigger.m_int1, 0);
    for (CMessageAddTrigger* pTrigger : triggers) {
        EXPECT_TRUE(pTrigger->m_trigger.m_selector == pSource->GetAIType());
        EXPECT_EQ(pTrigger->m_callerId, pSource->m_id);
        EXPECT_EQ(pTrigger->m_targetId, pVictim->m_id);
    }

    ClearQueue();
    // No creature here has this id, so there is no type to put into a trigger and neither of the
    // two is queued.
    pHit->sourceId = 99999;
    pHit->OnActivate(pVictim);
    EXPECT_TRUE(QueuedOf<CMessageAddTrigger>().empty());
}

// The short text at the start needs bit 8 without bit 2; the detailed one
// with the amount needs bit 2. The name colour comes from the third colour
// byte, entry 0 for a byte past the table.
TEST_F(DamageTest, EffectTextsFollowTheTextLevelAndTheNameColour)
{
    InstallTexts({{500, "Damaged"}});
    InstallEffText(500);
    CGameSprite* pVictim = Victim(40, 30);
    SetBase8(pVictim, CGameSprite::OFS_COLORS + 2, 3);
    struct Case {
        int32_t level;
        size_t shortTexts;
        size_t detailedTexts;
    };
    // Level 10 is 8 + 2 and 62 contains both bits; in each the detailed text replaces the short
    // one, so a hit never shows both. Level 1 has neither bit and stays silent.
    const Case cases[] = {{8, 1, 0}, {10, 0, 1}, {62, 0, 1}, {2, 0, 1}, {1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Game().m_options.effectTextLevel = c.level;
        ClearQueue();
        auto pHit = Hit(7, 0);
        // Both steps run at every level, and the level alone decides which of them queues a text.
        pHit->OnActivateLate(pVictim);
        pHit->ShowDamageText(pVictim);
        const std::vector<CMessageDisplayText*> shortTexts = QueuedOf<CMessageDisplayText>();
        const std::vector<CMessageDisplayString*> detailed = QueuedOf<CMessageDisplayString>();
        ASSERT_EQ(shortTexts.size(), c.shortTexts);
        ASSERT_EQ(detailed.size(), c.detailedTexts);
        if (!shortTexts.empty()) {
            EXPECT_EQ(shortTexts[0]->m_textRef, 500u);
            EXPECT_EQ(shortTexts[0]->m_nameRef, static_cast<DWORD>(pVictim->GetNameStrref()));
            EXPECT_EQ(shortTexts[0]->m_nameColor, CGameEffect::nameColorTable[3]);
            EXPECT_EQ(shortTexts[0]->m_textColor, 0xBED7D7u);
            EXPECT_EQ(shortTexts[0]->m_marker, -1);
            EXPECT_EQ(shortTexts[0]->m_targetId, pVictim->m_id);
        }
        if (!detailed.empty()) {
            EXPECT_STREQ(static_cast<LPCSTR>(detailed[0]->m_text), "Damaged (7)");
            EXPECT_EQ(detailed[0]->m_nameColor, CGameEffect::nameColorTable[3]);
            EXPECT_EQ(detailed[0]->m_textColor, 0xBED7D7u);
        }
    }

    // The colour byte is free data of the creature, so a value past the table must fall back to
    // entry 0 instead of reading beyond its end.
    SetBase8(pVictim, CGameSprite::OFS_COLORS + 2, 200);
    Game().m_options.effectTextLevel = 8;
    ClearQueue();
    Hit(7, 0)->OnActivateLate(pVictim);
    ASSERT_EQ(QueuedOf<CMessageDisplayText>().size(), 1u);
    EXPECT_EQ(QueuedOf<CMessageDisplayText>()[0]->m_nameColor, CGameEffect::nameColorTable[0]);
}

// Levels 8 and 2 would queue the short and the detailed text. With a reference of -1 neither
// appears, and counting the whole queue rules out an empty message as well.
TEST_F(DamageTest, NoEffectTextWithoutATextReference)
{
    InstallEffText(-1);
    CGameSprite* pVictim = Victim(40, 30);
    for (int32_t level : {8, 2}) {
        Game().m_options.effectTextLevel = level;
        ClearQueue();
        auto pHit = Hit(7, 0);
        pHit->OnActivateLate(pVictim);
        pHit->ShowDamageText(pVictim);
        EXPECT_EQ(QueuedCount(), 0u) << level;
    }
}
