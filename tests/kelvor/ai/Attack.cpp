// The creature's attack: combat rounds played from the animation's timing
// tables, the action that attacks for one round, the roll to hit, the damage
// effect, the weapon's enchantment against a weapon immunity and the reach of
// creatures of the smallest size. The handlers are
// called directly; the runner's count of the round's ticks is done here.
#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/object/DoorTestSupport.h"

#include "ai/ObjCreatureAI.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "frame/Dravek.h"
#include "area/CPathSearch.h"
#include "game/CItem.h"

#include "fixtures/GameFormatWriter.h"
#include "fixtures/LookupBitmap.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace aitest;

using fixtures::LookupBitmap;
using Writer = fixtures::AbilityFileWriter;

constexpr int16_t kTriggerAttacked = 2;
constexpr int16_t kTriggerHit = 32;
constexpr int16_t kRoundTicks = 51;

// Table 2: attack 1 begins at tick 3 and strikes at 6, attack 2 begins at
// 15 and strikes at 18, attack 3 begins at 30 and strikes at 33.
const std::vector<LookupBitmap::TimingMark> kThreeStrikes = {
    {3, LookupBitmap::CodeFirstAttack}, {4, LookupBitmap::CodeSwing},
    {5, LookupBitmap::CodeWindUp},      {6, LookupBitmap::CodeStrike},
    {7, LookupBitmap::CodeRecover},     {15, LookupBitmap::CodeFirstAttack + 1},
    {18, LookupBitmap::CodeStrike},     {30, LookupBitmap::CodeFirstAttack + 2},
    {33, LookupBitmap::CodeStrike},
};
// Table 3: one attack, and the round is over at tick 20.
const std::vector<LookupBitmap::TimingMark> kShortRound = {
    {3, LookupBitmap::CodeFirstAttack},
    {6, LookupBitmap::CodeStrike},
    {20, LookupBitmap::CodeRoundOver},
};

Writer::ItemAbility Melee(int16_t toHit, uint16_t dieCount, uint16_t dieSides, int16_t bonus)
{
    Writer::ItemAbility a;
    a.type = 1;
    a.range = 1;
    a.thac0Bonus = toHit;
    a.diceCount = dieCount;
    a.diceSides = dieSides;
    a.damageBonus = bonus;
    a.damageType = 3;
    return a;
}

std::string ItemFile(const Writer::ItemAbility& ability, uint32_t enchantment = 0)
{
    Writer::ItemHeader header;
    header.itemType = 20;
    header.enchantment = enchantment;
    return Writer::Item().SetItemHeader(header).AddItemAbility(ability).Bytes();
}

class CreatureAttackTest : public DoorTest {
protected:
    // The timing tables and the weapons, written before the override folder
    // is indexed; then an open area where everything has been seen, so
    // that sight holds between any two creatures.
    void SetUp() override
    {
        for (int table = 1; table <= LookupBitmap::Tables; ++table) {
            LookupBitmap bitmap(table);
            if (table == 2)
                bitmap = LookupBitmap::AttackTiming(2, kThreeStrikes);
            else if (table == 3)
                bitmap = LookupBitmap::AttackTiming(3, kShortRound);
            m_dir.WriteFile("override/" + LookupBitmap::Name(table) + ".bmp", bitmap.Bytes());
        }
        m_dir.WriteFile("override/SUREHIT.itm", ItemFile(Melee(32767, 1, 4, 0)));
        m_dir.WriteFile("override/SUREHIT2.itm", ItemFile(Melee(32767, 1, 4, 0), 2));
        m_dir.WriteFile("override/SUREHIT3.itm", ItemFile(Melee(32767, 1, 4, 0), 3));
        m_dir.WriteFile("override/BLADE.itm", ItemFile(Melee(0, 0, 0, 5)));
        m_dir.WriteFile("override/STICK.itm", ItemFile(Melee(0, 0, 0, 0)));
        m_dir.WriteFile("override/CLUB.itm", ItemFile(Melee(0, 0, 0, 1)));
        m_dir.WriteFile("override/PEBBLE.itm", ItemFile(Melee(0, 1, 1, 0)));
        Writer::ItemAbility missile = Melee(0, 0, 0, 1);
        missile.type = 2;
        missile.range = 40;
        m_dir.WriteFile("override/DARTS.itm", ItemFile(missile));
        DoorTest::SetUp();
        m_pArea = &Load(fixtures::AreaFileWriter().Bytes());
        SeeWholeArea(*m_pArea);
    }

    static CScriptAction Action(int16_t id, int32_t int1)
    {
        CScriptAction action;
        action.m_id = id;
        action.m_int1 = int1;
        return action;
    }
    template <class M>
    std::vector<M*> Queued()
    {
        std::vector<M*> found;
        auto& list = m_app->m_cMessageQueue.m_list;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            if (M* pMessage = dynamic_cast<M*>(static_cast<CMessage*>(list.GetNext(pos))))
                found.push_back(pMessage);
        }
        return found;
    }

    void TearDown() override
    {
        // Path requests of walks toward targets are never served here: each
        // queued one is taken off its list and its creature let go of it.
        {
            CSingleLock lock(&m_game->searchLock, TRUE);
            for (auto* pList : {&m_game->priorityRequests, &m_game->normalRequests})
                while (!pList->IsEmpty()) {
                    CSearchRequest* pRequest = pList->RemoveHead();
                    CGameObject* pSource = nullptr;
                    if (m_game->m_objectRegistry.GetShareFast(pRequest->sourceId, &pSource) ==
                        CGameObjectRegistry::kDone) {
                        auto* pCreature = static_cast<CGameSprite*>(pSource);
                        if (pCreature->m_pathRequest == pRequest)
                            pCreature->m_pathRequest = nullptr;
                        m_game->m_objectRegistry.ReleaseShareFast(pRequest->sourceId);
                    }
                    delete pRequest;
                }
        }
        for (CGameSprite* pCreature : m_armed)
            for (CItem*& pItem : pCreature->m_equipment.m_items) {
                delete pItem;
                pItem = nullptr;
            }
        DoorTest::TearDown();
    }

    // The item in the creature's first weapon slot, selected.
    CItem* Arm(CGameSprite& creature, const char* item)
    {
        constexpr int32_t kSlot = CGameSpriteEquipment::SLOT_FIRST_WEAPON;
        delete creature.m_equipment.m_items[kSlot];
        creature.m_equipment.m_items[kSlot] = new CItem(CResourceName(item), 1, 1, 1, 0, 0);
        creature.m_equipment.m_selectedWeapon = kSlot;
        creature.m_equipment.m_selectedAbility = 0;
        m_armed.push_back(&creature);
        return creature.m_equipment.m_items[kSlot];
    }

    // An attacker and its target one cell apart.
    CGameSprite& Attacker(uint8_t attacks)
    {
        CGameSprite& self = NewCreature({60, 60});
        self.m_derivedStats.m_numberOfAttacks = attacks;
        Arm(self, "SUREHIT");
        return self;
    }
    CGameSprite& Target(POINT at = {76, 60})
    {
        return NewCreature(at);
    }

    // One tick of the current attack action, then the runner's count of
    // the round.
    static int16_t Tick(CGameSprite& self, CGameSprite& target)
    {
        const int16_t r = self.Attack(&target);
        ++self.m_actionTicks;
        if (self.m_attackStep > -2 && ++self.m_attackStep >= kRoundTicks)
            self.m_attackStep = -2;
        return r;
    }

    static void Begin(CGameSprite& self, const CGameSprite& target, int16_t id)
    {
        self.m_curAction = Action(id, 0);
        self.m_curAction.m_selector2 = Bound(target);
        self.m_actionTicks = 0;
        self.m_attackStep = -2;
    }

    // The triggers of one id queued for an object since the queue was last
    // emptied; empties it.
    int TakeTriggers(int16_t id, int32_t targetId)
    {
        int n = 0;
        for (CMessageAddTrigger* pMessage : Queued<CMessageAddTrigger>())
            if (pMessage->m_trigger.m_id == id && pMessage->m_targetId == targetId)
                ++n;
        m_app->m_cMessageQueue.RemoveAll();
        return n;
    }

    // The strikes of each tick of one round: (tick, triggers 2, triggers 32).
    struct Strike {
        int16_t tick;
        int attacked;
        int hits;
    };
    std::vector<Strike> PlayRound(CGameSprite& self, CGameSprite& target)
    {
        std::vector<Strike> strikes;
        for (int16_t tick = 0; tick < kRoundTicks; ++tick) {
            const int16_t nStep = self.m_attackStep;
            Tick(self, target);
            const int16_t nShown = nStep < 0 ? 0 : nStep;
            int attacked = 0, hits = 0;
            for (CMessageAddTrigger* pMessage : Queued<CMessageAddTrigger>()) {
                if (pMessage->m_targetId != target.GetId())
                    continue;
                attacked += pMessage->m_trigger.m_id == kTriggerAttacked;
                hits += pMessage->m_trigger.m_id == kTriggerHit;
            }
            m_app->m_cMessageQueue.RemoveAll();
            if (attacked != 0 || hits != 0)
                strikes.push_back({nShown, attacked, hits});
        }
        return strikes;
    }

    // A seed after which the next d20 of a roll to hit shows the value.
    static unsigned SeedForRoll(int32_t roll)
    {
        for (unsigned seed = 1;; ++seed) {
            crt::srand(seed);
            if (1 + GetRandomInRange(20, 0) == roll) {
                crt::srand(seed);
                return seed;
            }
        }
    }

    std::vector<CGameSprite*> m_armed;
};

// With two attacks a round, the strikes of attacks 1 and 2 fall on the
// ticks the table marks; the third strike tick of the table still tells the
// target it was attacked, but no blow falls. A round lasts 51 ticks.
TEST_F(CreatureAttackTest, TwoAttacksStrikeOnTheMarkedTicksOfTheRound)
{
    CGameSprite& self = Attacker(2);
    CGameSprite& target = Target();
    Begin(self, target, creatureai::kActionAttack);

    const std::vector<Strike> strikes = PlayRound(self, target);
    ASSERT_EQ(strikes.size(), 3u);
    EXPECT_EQ(strikes[0].tick, 6);
    EXPECT_EQ(strikes[0].hits, 1);
    EXPECT_EQ(strikes[1].tick, 18);
    EXPECT_EQ(strikes[1].hits, 1);
    EXPECT_EQ(strikes[2].tick, 33);
    EXPECT_EQ(strikes[2].hits, 0);
    for (const Strike& s : strikes)
        EXPECT_EQ(s.attacked, 1) << "tick " << s.tick;

    // The next round starts after 51 ticks and strikes on the same ticks.
    EXPECT_EQ(self.m_attackStep, -2);
    const std::vector<Strike> again = PlayRound(self, target);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].tick, 6);
    EXPECT_EQ(again[1].tick, 18);
}

// Two and a half attacks (count 7) strike twice in every round and a third
// time in only some of them.
TEST_F(CreatureAttackTest, HalfAttackStrikesInSomeRoundsOnly)
{
    CGameSprite& self = Attacker(7);
    CGameSprite& target = Target();
    Begin(self, target, creatureai::kActionAttack);
    crt::srand(7);

    int nWithThird = 0;
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        int hits = 0;
        for (const Strike& s : PlayRound(self, target))
            hits += s.hits;
        ASSERT_GE(hits, 2) << "round " << round;
        ASSERT_LE(hits, 3) << "round " << round;
        nWithThird += hits == 3;
    }
    EXPECT_GT(nWithThird, kRounds / 5);
    EXPECT_LT(nWithThird, kRounds * 4 / 5);
}

// Action 105 ends with -1 on the first tick after whose step no round is
// under way: the tick that would start the second round after a whole
// round, or the tick on which the table ends the round early.
TEST_F(CreatureAttackTest, OneRoundActionEndsWhenTheNextRoundStarts)
{
    struct Case {
        uint8_t attacks;
        int endingCall;
    };
    for (const Case c : {Case{2, 52}, Case{3, 21}}) {
        CGameSprite& self = Attacker(c.attacks);
        CGameSprite& target = Target();
        Begin(self, target, creatureai::kActionAttackOneRound);
        int nCall = 0;
        int16_t r = 0;
        while (nCall < 200 && r != CGameAIBase::ACTION_DONE) {
            r = Tick(self, target);
            ++nCall;
        }
        EXPECT_EQ(nCall, c.endingCall) << "attacks " << int(c.attacks);
        m_app->m_cMessageQueue.RemoveAll();
    }
}

// A natural 20 hits whatever is needed and is critical; a natural 1 misses
// whatever the bonuses; a roll of 10 hits exactly when 10 is needed.
TEST_F(CreatureAttackTest, NaturalTwentyAndNaturalOneDecideTheRoll)
{
    CGameSprite& self = NewCreature({60, 60});
    CItem* pBlade = Arm(self, "BLADE");
    CGameSprite& target = Target();
    struct Case {
        int32_t roll;
        int8_t thac0;
        int8_t luck;
        int16_t armour;
        BOOL hit;
        BOOL critical;
    };
    const Case cases[] = {
        {20, 127, 0, -100, TRUE, TRUE},  // far beyond reach
        {1, -128, 100, 100, FALSE, FALSE}, // cannot miss but for the die
        {10, 10, 0, 0, TRUE, FALSE},
        {10, 11, 0, 0, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        self.m_derivedStats.m_thac0 = c.thac0;
        self.m_derivedStats.m_luck = c.luck;
        target.m_derivedStats.m_armorClass = c.armour;
        SeedForRoll(c.roll);
        BOOL critical = 2;
        EXPECT_EQ(self.RollToHit(&target, pBlade, 0, critical), c.hit) << "roll " << c.roll;
        EXPECT_EQ(critical, c.critical) << "roll " << c.roll;
    }
}

// A missile from under 3 cells away has 8 less to hit; from 3 cells to 32
// nothing, from beyond 32 cells 2 less and beyond 64 cells 5 less.
TEST_F(CreatureAttackTest, MissileToHitFollowsTheDistance)
{
    CGameSprite& self = NewCreature({60, 60});
    CItem* pDarts = Arm(self, "DARTS");
    CGameSprite& target = Target();
    self.m_pos = {8, 6};
    struct Case {
        int32_t cells;
        int32_t penalty;
    };
    for (const Case c : {Case{1, 8}, Case{2, 8}, Case{3, 0}, Case{32, 0}, Case{33, 2}, Case{64, 2}, Case{65, 5}}) {
        target.m_pos = {8 + 16 * c.cells, 6};
        for (int32_t extra : {0, 1}) {
            // Roll 10 against a need of 10 - penalty (+ 1 to miss).
            self.m_derivedStats.m_thac0 = static_cast<int8_t>(10 - c.penalty + extra);
            SeedForRoll(10);
            BOOL critical = FALSE;
            EXPECT_EQ(self.RollToHit(&target, pDarts, 0, critical), extra == 0)
                << c.cells << " cells, need + " << extra;
        }
    }
}

// The damage of a hit: the weapon's dice and bonus, then the attacker's own
// bonus only when the weapon deals damage; a critical hit doubles it.
TEST_F(CreatureAttackTest, DamageEffectCountsTheOwnBonusOnlyForWeaponsThatDealDamage)
{
    CGameSprite& self = NewCreature({60, 60});
    self.m_derivedStats.m_damageBonus = 3;
    struct Case {
        const char* item;
        BOOL critical;
        int32_t damage;
    };
    const Case cases[] = {
        {"STICK", FALSE, 0}, // no dice, no bonus: nothing at all
        {"STICK", TRUE, 0},
        {"CLUB", FALSE, 1 + 3},
        {"PEBBLE", FALSE, 1 + 3},
        {"BLADE", FALSE, 5 + 3},
        {"BLADE", TRUE, 2 * (5 + 3)},
    };
    for (const Case& c : cases) {
        CItem* pItem = Arm(self, c.item);
        std::unique_ptr<CGameEffect> pEffect(self.CreateDamageEffect(pItem, nullptr, 0, c.critical, 0));
        ASSERT_NE(pEffect, nullptr);
        EXPECT_EQ(pEffect->opcode, 12);
        EXPECT_EQ(pEffect->param1, c.damage) << c.item << (c.critical ? " critical" : "");
        EXPECT_EQ(pEffect->param2, 0x1000000); // slashing
        EXPECT_EQ(pEffect->sourceId, self.GetId());
    }
}

// The weapon's enchantment comes from its item: against a creature immune to
// weapons of enchantment 2 or less, every blow of a plain or a +2 blade lands
// without damage, while a +3 blade deals its damage.
TEST_F(CreatureAttackTest, OnlyAWeaponAboveTheImmunitysEnchantmentDealsDamage)
{
    const struct {
        const char* item;
        bool damages;
    } cases[] = {{"SUREHIT", false}, {"SUREHIT2", false}, {"SUREHIT3", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        CGameSprite& self = Attacker(2);
        Arm(self, c.item);
        CGameSprite& target = Target();
        CGameEffectRecord record;
        InitEffectRecord(record, CGameEffect::OPCODE_IMMUNITY_TO_WEAPON, 2, 0, CGameEffect::TIMING_PERMANENT, 0);
        const POINT none = {-1, -1};
        target.AddEffect(CGameEffect::CreateEffect(record, none, -1, none), 1, 0);
        ASSERT_EQ(target.m_derivedStats.m_weaponImmunities.GetCount(), 1);
        m_app->m_cMessageQueue.RemoveAll();

        Begin(self, target, creatureai::kActionAttack);
        int hits = 0;
        int damage = 0;
        for (int16_t tick = 0; tick < kRoundTicks; ++tick) {
            Tick(self, target);
            for (CMessageAddTrigger* pMessage : Queued<CMessageAddTrigger>())
                hits += pMessage->m_targetId == target.GetId() && pMessage->m_trigger.m_id == kTriggerHit;
            for (CMessageAddEffect* pMessage : Queued<CMessageAddEffect>())
                damage += pMessage->m_targetId == target.GetId() && pMessage->m_pEffect->opcode == 12;
            m_app->m_cMessageQueue.RemoveAll();
        }
        EXPECT_EQ(hits, 2);
        EXPECT_EQ(damage, c.damages ? 2 : 0);
    }
}

// A creature with neither a weapon in its slot nor a fist weapon has nothing
// to fight with: the step fails at once.
TEST_F(CreatureAttackTest, StepWithoutAnyWeaponFails)
{
    CGameSprite& self = NewCreature({60, 60});
    self.m_derivedStats.m_numberOfAttacks = 2;
    for (CItem*& pItem : self.m_equipment.m_items) {
        delete pItem;
        pItem = nullptr;
    }
    self.m_equipment.m_selectedWeapon = CGameSpriteEquipment::SLOT_FIRST_WEAPON;
    CGameSprite& target = Target();
    self.m_attackStep = -1;
    EXPECT_EQ(self.AttackStep(&target), CGameAIBase::ACTION_ERROR);
}

// Two creatures of personal space 1 reach no further than their weapon: a
// target 6 cells away is walked to, not attacked.
TEST_F(CreatureAttackTest, SmallestCreaturesReachOnlyTheirWeaponsRange)
{
    CGameSprite& self = Attacker(2);
    CGameSprite& target = Target({60 + 16 * 6, 60});
    self.m_animation.SetSize(1, nullptr);
    target.m_animation.SetSize(1, nullptr);
    ASSERT_EQ(self.m_animation.GetPersonalSpace(), 1);
    Begin(self, target, creatureai::kActionAttack);
    Tick(self, target);
    EXPECT_EQ(self.m_attackStep, -2) << "no round started";

    // One cell away the same creatures fight.
    target.m_pos = {76, 60};
    Begin(self, target, creatureai::kActionAttack);
    Tick(self, target);
    EXPECT_EQ(self.m_attackStep, 1);
}

} // namespace
