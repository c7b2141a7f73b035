// Picking a pocket: the refusals, the reach by the victim's size, the roll
// against the skill, which of the victim's slots may be taken and in which
// order they are searched, where the thief puts the item, and the coins.
#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/ai/FeedbackProbe.h"
#include "kelvor/object/DoorTestSupport.h"

#include "ai/ObjCreatureAI.h"
#include "app/KvUtil.h"
#include "crt/Crt.h"
#include "area/CPathSearch.h"
#include "effect/CGameEffect.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace aitest;

// Item resources: one that may be stolen (resource flag 0x4), one that may
// not.
constexpr const char* kLoot = "LOOT";
constexpr const char* kFixed = "FIXED";
constexpr int32_t kBackpack = CGameSpriteEquipment::SLOT_FIRST_INVENTORY;

// Walks are never served here: each queued path request is taken off its
// list, its creature let go of it, and deleted.
void DropPathRequests(CVtxGame& game)
{
    CSingleLock lock(&game.searchLock, TRUE);
    for (auto* pList : {&game.priorityRequests, &game.normalRequests})
        while (!pList->IsEmpty()) {
            CSearchRequest* pRequest = pList->RemoveHead();
            CGameObject* pSource = nullptr;
            if (game.m_objectRegistry.GetShareFast(pRequest->sourceId, &pSource) == CGameObjectRegistry::kDone) {
                auto* pCreature = static_cast<CGameSprite*>(pSource);
                if (pCreature->m_pathRequest == pRequest)
                    pCreature->m_pathRequest = nullptr;
                game.m_objectRegistry.ReleaseShareFast(pRequest->sourceId);
            }
            delete pRequest;
        }
}

class PickPocketsTest : public DoorTest {
protected:
    void SetUp() override
    {
        fixtures::AbilityFileWriter::ItemHeader loot;
        loot.flags = 0x4;
        m_dir.WriteFile(std::string("override/") + kLoot + ".ITM",
                        fixtures::AbilityFileWriter::Item().SetItemHeader(loot).Bytes());
        m_dir.WriteFile(std::string("override/") + kFixed + ".ITM",
                        fixtures::AbilityFileWriter::Item().SetItemHeader({}).Bytes());
        DoorTest::SetUp();
        m_pArea = &Load(fixtures::AreaFileWriter().Bytes());
        SeeWholeArea(*m_pArea);
        m_feedback = std::make_unique<FeedbackProbe>(*m_app, *m_game, m_dir / "feedback.tlk");
    }
    void TearDown() override
    {
        m_feedback.reset();
        m_game->m_partyCount = 0;
        DropPathRequests(*m_game);
        DoorTest::TearDown();
    }

    // A thief at cell (5, 5), a victim the given cells to its right.
    CGameSprite& Thief(int8_t skill, bool partyMember = false)
    {
        CGameSprite& thief = partyMember ? NewMember(Centre(5, 5), false) : NewCreature(Centre(5, 5));
        thief.m_derivedStats.m_pickPockets = skill;
        thief.m_typeAI.m_instanceId = thief.GetId();
        FeedbackProbe::Speaker(thief);
        return thief;
    }
    CGameSprite& Victim(int32_t cells, uint8_t personalSpace = 3)
    {
        CGameSprite& victim = NewCreature(Centre(5 + cells, 5));
        victim.m_typeAI = CAIObjectType(128, 1, 1, 2, 0, 1, 0, victim.GetId());
        victim.GetAnimation().m_animationType->m_personalSpace = personalSpace;
        victim.m_equipment.m_selectedWeapon = CGameSpriteEquipment::SLOT_DEFAULT_WEAPON;
        return victim;
    }
    static void Give(CGameSprite& creature, int32_t slot, const char* name = kLoot, uint32_t slotFlags = 0)
    {
        delete creature.m_equipment.m_items[slot];
        creature.m_equipment.m_items[slot] = new CItem(CResourceName(name), 1, 0, 0, 0, slotFlags);
    }

    // A seed after which the draws the handler makes pass the test.
    static unsigned SeedFor(const std::function<bool()>& draws)
    {
        for (unsigned seed = 1; seed < 100000; ++seed) {
            crt::srand(seed);
            if (draws())
                return seed;
        }
        ADD_FAILURE() << "no seed";
        return 1;
    }
    // The handler's draws on success: the roll (1..100), the start slot and
    // the coin draw.
    static unsigned SeedForTheft(int32_t roll, int32_t startSlot, bool coins)
    {
        return SeedFor([=] {
            return GetRandomInRange(100, 0) + 1 == roll && GetRandomInRange(47, 0) == startSlot &&
                   (GetRandomInRange(10, 0) == 0) == coins;
        });
    }

    std::vector<int16_t> TriggersSentTo(int32_t id)
    {
        std::vector<int16_t> ids;
        for (CMessageAddTrigger* pMessage : Queued<CMessageAddTrigger>())
            if (pMessage->m_targetId == id)
                ids.push_back(pMessage->m_trigger.m_id);
        return ids;
    }
    // The feedback shown over the thief since the last call, as the lines
    // of its categories.
    std::vector<std::string> Said(CGameSprite& thief) { return m_feedback->Shown(thief.GetId()); }
    static std::vector<std::string> Lines(std::initializer_list<int32_t> categories)
    {
        std::vector<std::string> lines;
        for (int32_t category : categories)
            lines.push_back(FeedbackProbe::Line(category));
        return lines;
    }

    std::unique_ptr<FeedbackProbe> m_feedback;

    std::vector<int16_t> SlotsTaken(int32_t victimId)
    {
        std::vector<int16_t> slots;
        for (CMessageDestroyItem* pMessage : Queued<CMessageDestroyItem>())
            if (pMessage->m_targetId == victimId)
                slots.push_back(pMessage->m_slot);
        return slots;
    }
};

// Refusals: no victim, the button disabled, a hostile victim (even out of
// reach: no walk is started). Each fails the action without a roll.
TEST_F(PickPocketsTest, RefusalsFailBeforeAnyWalkOrRoll)
{
    CGameSprite& thief = Thief(100);
    EXPECT_EQ(thief.PickPockets(nullptr), kFailed);

    CGameSprite& victim = Victim(1);
    Give(victim, kBackpack);
    thief.m_derivedStats.m_disabledButtons[1] = 1;
    EXPECT_EQ(thief.PickPockets(&victim), kFailed);
    thief.m_derivedStats.m_disabledButtons[1] = 0;

    CGameSprite& enemy = Victim(20);
    Give(enemy, kBackpack);
    enemy.m_typeAI = CAIObjectType(255, 1, 1, 2, 0, 1, 0, enemy.GetId());
    EXPECT_EQ(thief.PickPockets(&enemy), kFailed);
    EXPECT_EQ(Said(thief), Lines({49}));
    EXPECT_EQ(thief.m_destination.x, -1);
    EXPECT_EQ(thief.m_pathRequest, nullptr);
    EXPECT_EQ(m_app->m_cMessageQueue.m_list.GetCount(), 0);
}

// The roll must stay below the skill and a roll of 100 always fails: the
// victim is told (trigger 2 naming the thief) and the action still ends.
TEST_F(PickPocketsTest, TheRollAgainstTheSkillDecidesWhetherTheVictimNotices)
{
    struct Case {
        int8_t skill;
        int32_t roll;
        bool noticed;
    } cases[] = {{0, 1, true}, {50, 49, false}, {50, 50, true}, {127, 99, false}, {127, 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "skill " << int(c.skill) << " roll " << c.roll);
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite& thief = Thief(c.skill, true);
        CGameSprite& victim = Victim(1);
        Give(victim, kBackpack);
        crt::srand(SeedFor([&] { return GetRandomInRange(100, 0) + 1 == c.roll; }));
        EXPECT_EQ(thief.PickPockets(&victim), kDone);
        EXPECT_EQ(TriggersSentTo(victim.GetId()), c.noticed ? std::vector<int16_t>{2} : std::vector<int16_t>{});
        for (CMessageAddTrigger* pMessage : Queued<CMessageAddTrigger>())
            if (pMessage->m_targetId == victim.GetId())
                EXPECT_EQ(pMessage->m_trigger.m_selector.m_instanceId, thief.GetId());
        EXPECT_EQ(SlotsTaken(victim.GetId()).size(), c.noticed ? 0u : 1u);
        EXPECT_EQ(thief.m_equipment.m_items[kBackpack] != nullptr, !c.noticed);
        EXPECT_EQ(Said(thief), Lines({c.noticed ? 50 : 66}));
        thief.RemoveFromArea();
        victim.RemoveFromArea();
        m_game->m_partyCount = 0;
    }
}

// Reach: 2 cells for a victim of personal space 3, 3 cells for 4. Out of
// reach the thief walks and tries on a later tick.
TEST_F(PickPocketsTest, TheVictimsSizeSetsTheReach)
{
    struct Case {
        uint8_t personalSpace;
        int32_t cells;
        bool inReach;
    } cases[] = {{3, 2, true}, {3, 3, false}, {4, 3, true}, {4, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "space " << int(c.personalSpace) << " at " << c.cells);
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite& thief = Thief(0);
        CGameSprite& victim = Victim(c.cells, c.personalSpace);
        const int16_t nResult = thief.PickPockets(&victim);
        if (c.inReach) {
            EXPECT_EQ(nResult, kDone);
            EXPECT_EQ(TriggersSentTo(victim.GetId()), std::vector<int16_t>{2});
        } else {
            EXPECT_NE(nResult, kDone);
            EXPECT_NE(nResult, kFailed);
            EXPECT_TRUE(TriggersSentTo(victim.GetId()).empty());
        }
        thief.RemoveFromArea();
        victim.RemoveFromArea();
    }
}

// Worn items, the weapon in hand, items the slot or the resource bars are
// never taken: with nothing else the theft finds nothing, whatever the
// start slot.
TEST_F(PickPocketsTest, WornHeldAndBarredItemsAreNeverTaken)
{
    CGameSprite& thief = Thief(127, true);
    CGameSprite& victim = Victim(1);
    for (int32_t slot = 0; slot <= CGameSpriteEquipment::SLOT_DEFAULT_WEAPON; ++slot)
        Give(victim, slot);
    Give(victim, CGameSpriteEquipment::SLOT_FIRST_WEAPON);
    victim.m_equipment.m_selectedWeapon = CGameSpriteEquipment::SLOT_FIRST_WEAPON;
    Give(victim, kBackpack, kLoot, 0x2);
    Give(victim, kBackpack + 1, kFixed);
    const auto before = thief.m_equipment.m_items;
    for (int32_t start : {0, 11, 22, 43, 46}) {
        SCOPED_TRACE(start);
        m_app->m_cMessageQueue.RemoveAll();
        crt::srand(SeedForTheft(1, start, false));
        EXPECT_EQ(thief.PickPockets(&victim), kDone);
        EXPECT_TRUE(SlotsTaken(victim.GetId()).empty());
        EXPECT_EQ(Said(thief), Lines({51}));
        for (int32_t slot = 0; slot < CGameSpriteEquipment::NUM_SLOTS; ++slot)
            EXPECT_EQ(thief.m_equipment.m_items[slot], before[slot]) << slot;
    }
}

// The search starts at a random slot and goes up from an even one (46
// wraps to 0) and down from an odd one (0 wraps to 46). With loot in 12
// and 45 the direction shows in which is taken.
TEST_F(PickPocketsTest, TheSearchDirectionFollowsTheStartSlot)
{
    struct Case {
        int32_t start;
        int16_t taken;
    } cases[] = {{46, 12}, {11, 45}, {45, 45}, {12, 12}, {13, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite& thief = Thief(127, true);
        CGameSprite& victim = Victim(1);
        Give(victim, 12);
        Give(victim, 45);
        crt::srand(SeedForTheft(1, c.start, false));
        EXPECT_EQ(thief.PickPockets(&victim), kDone);
        EXPECT_EQ(SlotsTaken(victim.GetId()), std::vector<int16_t>{c.taken});
        // The thief holds its copy at once; the victim loses the item when
        // the message runs.
        ASSERT_NE(thief.m_equipment.m_items[kBackpack], nullptr);
        EXPECT_TRUE(thief.m_equipment.m_items[kBackpack]->m_resRef == CResourceName(kLoot));
        EXPECT_NE(victim.m_equipment.m_items[c.taken], nullptr);
        m_app->m_cMessageQueue.RunMessages();
        EXPECT_EQ(victim.m_equipment.m_items[c.taken], nullptr);
        thief.RemoveFromArea();
        victim.RemoveFromArea();
        m_game->m_partyCount = 0;
    }
}

// Where the thief puts the item: a party member only in its backpack
// (22..41), anyone else from the quick items to the override slot.
TEST_F(PickPocketsTest, TheThiefNeedsRoomInItsOwnRange)
{
    struct Case {
        const char* name;
        bool partyMember;
        int16_t result;
        int32_t slot;
    } cases[] = {{"party member with a full backpack", true, kFailed, -1},
                 {"outsider with a full backpack", false, kDone, CGameSpriteEquipment::SLOT_FIRST_QUICK_ITEM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite& thief = Thief(127, c.partyMember);
        for (int32_t slot = kBackpack; slot <= CGameSpriteEquipment::SLOT_LAST_INVENTORY; ++slot)
            Give(thief, slot, kFixed);
        CGameSprite& victim = Victim(1);
        Give(victim, 30);
        crt::srand(SeedForTheft(1, 30, false));
        EXPECT_EQ(thief.PickPockets(&victim), c.result);
        EXPECT_EQ(Said(thief), Lines({c.result == kFailed ? 52 : 66}));
        EXPECT_EQ(SlotsTaken(victim.GetId()).size(), c.slot >= 0 ? 1u : 0u);
        for (int32_t slot = CGameSpriteEquipment::SLOT_FIRST_QUICK_ITEM; slot < kBackpack; ++slot)
            EXPECT_EQ(thief.m_equipment.m_items[slot] != nullptr, slot == c.slot) << slot;
        thief.RemoveFromArea();
        victim.RemoveFromArea();
        m_game->m_partyCount = 0;
    }
}

// A thief outside the party that draws 0 of 10 gets the party 1 to 5
// coins instead of the item; a party member always takes the item.
TEST_F(PickPocketsTest, AnOutsiderMayTakeCoinsInstead)
{
    for (bool partyMember : {false, true}) {
        SCOPED_TRACE(partyMember ? "party member" : "outsider");
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite& thief = Thief(127, partyMember);
        CGameSprite& victim = Victim(1);
        Give(victim, 30);
        crt::srand(SeedForTheft(1, 30, true));
        EXPECT_EQ(thief.PickPockets(&victim), kDone);
        std::vector<CMessagePartyGold*> gold = Queued<CMessagePartyGold>();
        ASSERT_EQ(gold.size(), partyMember ? 0u : 1u);
        if (!partyMember) {
            EXPECT_GE(gold[0]->m_amount, 1);
            EXPECT_LE(gold[0]->m_amount, 5);
            EXPECT_EQ(gold[0]->m_mode, 1);
        }
        EXPECT_EQ(SlotsTaken(victim.GetId()).size(), partyMember ? 1u : 0u);
        EXPECT_EQ(Said(thief), Lines({66}));
        thief.RemoveFromArea();
        victim.RemoveFromArea();
        m_game->m_partyCount = 0;
    }
}

// An invisible thief in reach is shown on every attempt, noticed or not.
TEST_F(PickPocketsTest, AnInvisibleThiefIsShownOnEveryAttempt)
{
    for (int8_t skill : {0, 127}) {
        SCOPED_TRACE(int(skill));
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite& thief = Thief(skill, true);
        thief.m_derivedStats.m_stateFlags = creatureai::kStateInvisible;
        CGameSprite& victim = Victim(1);
        Give(victim, 30);
        crt::srand(SeedForTheft(1, 30, false));
        EXPECT_EQ(thief.PickPockets(&victim), kDone);
        std::vector<CMessageAddEffect*> effects = Queued<CMessageAddEffect>();
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0]->m_targetId, thief.GetId());
        EXPECT_EQ(effects[0]->m_pEffect->opcode, CGameEffect::OPCODE_FORCE_VISIBLE);
        EXPECT_EQ(effects[0]->m_pEffect->targetId, thief.GetId());
        thief.RemoveFromArea();
        victim.RemoveFromArea();
        m_game->m_partyCount = 0;
    }
}

} // namespace
