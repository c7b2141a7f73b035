// The creature's weapon choice and item actions: a launcher handing the
// choice to what it shoots, the fall-backs of a choice that cannot be used
// (and where they end), an ability the weapon lacks, the bound weapon,
// dropping one item or everything with the coins, giving an item, taking
// items from the party, and opening a container within reach.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "creature/CFloatMessage.h"
#include "effect/CGameEffect.h"
#include "game/CItem.h"
#include "message/CMessage.h"
#include "object/CGameContainer.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/GameFormatWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "kelvor/ai/CastingTest.h"
#include "kelvor/ai/FeedbackProbe.h"
#include "kelvor/screen/WorldLayoutLoad.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace creatureai;
using fixtures::AbilityFileWriter;
using Eq = CGameSpriteEquipment;

// An item of a type with one ability (type, launcher kind); with a marker,
// one equipping effect (while equipped) whose first parameter is the
// marker, so that what is equipped can be read off the creature.
struct ItemRecipe {
    uint16_t itemType = 34;
    uint8_t abilityType = 1;
    uint16_t launcherKind = 0;
    int32_t marker = 0;
    uint32_t flags = 0;
    uint16_t maxStack = 1;
};

std::string ItemFile(const ItemRecipe& recipe)
{
    AbilityFileWriter item = AbilityFileWriter::Item();
    AbilityFileWriter::ItemHeader header;
    header.itemType = recipe.itemType;
    header.flags = recipe.flags;
    header.maxStack = recipe.maxStack;
    item.SetItemHeader(header);
    if (recipe.marker != 0) {
        AbilityFileWriter::EffectRecord effect;
        effect.param1 = recipe.marker;
        effect.timing = CGameEffect::TIMING_WHILE_EQUIPPED;
        item.AddEffectRecord(effect).SetHeaderEffectCount(1);
    }
    AbilityFileWriter::ItemAbility ability;
    ability.type = recipe.abilityType;
    ability.launcherKind = recipe.launcherKind;
    item.AddItemAbility(ability);
    return item.Bytes();
}

constexpr uint32_t kDroppable = 0x4;
constexpr uint32_t kKept = 0x1;
constexpr uint32_t kBound = 0x10;

class WeaponAndItemsTest : public CastingTest {
protected:
    std::vector<std::pair<std::string, std::string>> GameFiles() override
    {
        return {
            // The fist may be dropped by its flags, and still never is.
            {"FIST.ITM", ItemFile({28, 1, 0, 99, kDroppable})},
            {"SWORD.ITM", ItemFile({20, 1, 0, 20, kDroppable})},
            {"CURSED.ITM", ItemFile({20, 1, 0, 21, kBound})},
            {"AXE.ITM", ItemFile({20, 1, 0, 22})},
            {"BOW.ITM", ItemFile({15, 4, 0, 15})},
            {"XBOW.ITM", ItemFile({27, 4, 0, 27})},
            {"ARROW.ITM", ItemFile({5, 2, 1, 5})},
            {"BOLT.ITM", ItemFile({31, 2, 2, 31})},
            {"BULLET.ITM", ItemFile({17, 2, 3, 17})},
            {"GEM.ITM", ItemFile({34, 1, 0, 0, kDroppable})},
            {"KEPT.ITM", ItemFile({34, 1, 0, 0, kDroppable | kKept})},
            {"STUCK.ITM", ItemFile({34, 1, 0, 0, 0})},
            {"KEY.ITM", ItemFile({34, 1, 0, 0, 0})},
            {"COPPER.ITM", ItemFile({0, 1, 0, 0, kDroppable, 65535})},
        };
    }

    static CItem* Give(CGameSprite& creature, int slot, const char* name, int16_t count = 1)
    {
        delete creature.m_equipment.m_items[slot];
        CItem* pItem = name != nullptr ? new CItem(CResourceName(name), count, 0, 0, 0, 0) : nullptr;
        creature.m_equipment.m_items[slot] = pItem;
        return pItem;
    }
    static std::string SlotName(CGameSprite& creature, int slot)
    {
        CItem* pItem = creature.m_equipment.m_items[slot];
        return pItem != nullptr ? std::string(static_cast<LPCSTR>(pItem->m_resRef.GetString())) : std::string();
    }
    // The slots holding an item of the name.
    static std::vector<int> SlotsOf(CGameSprite& creature, const char* name)
    {
        std::vector<int> slots;
        for (int slot = 0; slot < Eq::NUM_SLOTS; ++slot)
            if (SlotName(creature, slot) == name)
                slots.push_back(slot);
        return slots;
    }
    // Selects the slot and puts its weapon (and launcher) on, as a creature
    // holding it would have.
    static void Hold(CGameSprite& creature, int slot)
    {
        creature.m_equipment.m_selectedWeapon = static_cast<uint8_t>(slot);
        creature.m_equipment.m_selectedAbility = 0;
        creature.EquipAll(FALSE);
    }
    // The markers of the equipping effects the creature holds, in order.
    static std::vector<int32_t> Markers(CGameSprite& creature)
    {
        std::vector<int32_t> markers;
        for (POSITION pos = creature.m_equippedEffects.GetHeadPosition(); pos != nullptr;)
            markers.push_back(creature.m_equippedEffects.GetNext(pos)->param1);
        return markers;
    }

    void Join(CGameSprite& creature)
    {
        creature.m_inParty = 1;
        m_game->m_partyIds[m_game->m_partyCount++] = creature.GetId();
    }

    // An action run for one tick of the runner.
    static int16_t Run(CGameSprite& creature, CScriptAction action, const CGameObject* target = nullptr)
    {
        Start(creature, action, target);
        return Tick(creature);
    }
    static CScriptAction Named(int16_t id, const char* name, int32_t int1 = 0, int32_t int3 = 0)
    {
        CScriptAction action;
        action.m_id = id;
        action.m_string1 = name;
        action.m_int1 = int1;
        action.m_int3 = int3;
        return action;
    }

    // The messages run; then the items of the ground pile in the creature's
    // cell, as (name, first usage count).
    std::vector<std::pair<std::string, uint16_t>> PileAt(CGameSprite& creature)
    {
        m_app->m_cMessageQueue.RunMessages();
        std::vector<std::pair<std::string, uint16_t>> items;
        const int32_t nPile = m_area->FindGroundPile(creature.m_pos);
        CGameObject* pObject = nullptr;
        if (nPile == -1 || Registry().GetShareFast(nPile, &pObject) != CGameObjectRegistry::kDone)
            return items;
        auto* pContainer = static_cast<CGameContainer*>(pObject);
        for (int16_t n = 0; n < pContainer->GetItemCount(); ++n)
            if (CItem* pItem = pContainer->GetItem(n))
                items.emplace_back(static_cast<LPCSTR>(pItem->m_resRef.GetString()),
                                   static_cast<uint16_t>(pItem->GetUsageCount(0)));
        Registry().ReleaseShareFast(nPile);
        return items;
    }
    static std::vector<std::string> Names(const std::vector<std::pair<std::string, uint16_t>>& items)
    {
        std::vector<std::string> names;
        for (const auto& item : items)
            names.push_back(item.first);
        return names;
    }
};

using Items = std::vector<std::pair<int, const char*>>;

// ---- Weapon selection --------------------------------------------------------

// What a choice ends as: the slot selected (and shown) and what is equipped.
TEST_F(WeaponAndItemsTest, AChoiceTakesItsLauncherOrFallsBackToThePreviousWeaponOrTheFist)
{
    const struct {
        const char* what;
        Items items;
        int chosen;
        uint8_t revert;
        int selected;
        std::vector<int32_t> markers;
    } cases[] = {
        {"a bow shoots the first quiver item of its kind",
         {{43, "BOW"}, {11, "BULLET"}, {12, "ARROW"}, {13, "ARROW"}}, 43, 1, 12, {15, 5}},
        {"a bow with nothing to shoot goes back", {{43, "BOW"}, {11, "BULLET"}}, 43, 1, 44, {20}},
        {"a bow with nothing to shoot takes the fist", {{43, "BOW"}, {11, "BULLET"}}, 43, 0, 10, {99}},
        {"arrows without a bow go back", {{11, "ARROW"}}, 11, 1, 44, {20}},
        {"arrows without a bow take the fist", {{11, "ARROW"}}, 11, 0, 10, {99}},
        {"arrows with a bow", {{11, "ARROW"}, {45, "BOW"}}, 11, 1, 11, {15, 5}},
        {"bolts find the crossbow of the fist slot", {{10, "XBOW"}, {12, "BOLT"}}, 12, 0, 12, {27, 31}},
        {"a slot beyond the 47 goes back", {}, 200, 1, 44, {20}},
        {"an empty slot takes the fist", {}, 30, 0, 10, {99}},
    };
    for (const auto& c : cases) {
        CGameSprite& creature = NewCreature({100, 100});
        Give(creature, 44, "SWORD");
        for (const auto& [slot, name] : c.items)
            Give(creature, slot, name);
        Hold(creature, 44);
        creature.SelectWeaponAbility(static_cast<uint8_t>(c.chosen), 0, 1, c.revert);
        EXPECT_EQ(creature.m_equipment.m_selectedWeapon, c.selected) << c.what;
        EXPECT_EQ(creature.m_equipment.m_selectedAbility, 0) << c.what;
        EXPECT_EQ(creature.m_shownWeaponSlot, c.selected) << c.what;
        EXPECT_EQ(Markers(creature), c.markers) << c.what;
    }
}

// The new choice, the previous one, the fist, the previous one again: the
// last call has the fist as its old slot and revert clear, and ends there.
// Each call asks for the ready sequence, unless the creature is dead.
TEST_F(WeaponAndItemsTest, WhenNothingCanBeUsedTheAttemptsEndAfterFourCallsOnThePreviousChoice)
{
    for (bool dead : {false, true}) {
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite& creature = NewCreature({100, 100});
        Give(creature, Eq::SLOT_DEFAULT_WEAPON, nullptr);
        Give(creature, 12, "ARROW");
        Give(creature, 11, "BOLT");
        Hold(creature, 12);
        if (dead)
            creature.GetDerivedStats().m_stateFlags |= kStateDead;
        creature.SelectWeaponAbility(11, 0, 1, 1);
        EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 12);
        EXPECT_EQ(creature.m_equipment.m_selectedAbility, 0);
        EXPECT_TRUE(Markers(creature).empty());
        const auto sequences = Queued<CMessageSetSequence>();
        ASSERT_EQ(sequences.size(), dead ? 0u : 4u);
        for (CMessageSetSequence* pMessage : sequences)
            EXPECT_EQ(pMessage->m_sequence, 8);
    }
}

// Action 92 takes the low bytes of its numbers; a bound weapon in use then
// refuses the next change with event 12 and nothing else happens.
TEST_F(WeaponAndItemsTest, Action92SelectsUnlessTheWeaponInUseIsBound)
{
    FeedbackProbe feedback(*m_app, *m_game, m_dir / "feedback.tlk");
    CGameSprite& creature = NewCreature({100, 100});
    FeedbackProbe::Speaker(creature);
    Give(creature, 44, "SWORD");
    Give(creature, 45, "CURSED");
    Hold(creature, 44);
    CScriptAction select;
    select.m_id = kActionSelectWeapon;
    select.m_int1 = 0x100 | 45;
    select.m_int2 = 0x300;
    EXPECT_EQ(Run(creature, select), -1);
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 45);
    EXPECT_EQ(creature.m_equipment.m_selectedAbility, 0);
    EXPECT_EQ(Markers(creature), std::vector<int32_t>{21});

    m_app->m_cMessageQueue.RemoveAll();
    select.m_int1 = 44;
    select.m_int2 = 0;
    EXPECT_EQ(Run(creature, select), -1);
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 45);
    EXPECT_EQ(Markers(creature), std::vector<int32_t>{21});
    EXPECT_EQ(feedback.Shown(creature.GetId()), std::vector<std::string>{FeedbackProbe::Line(15)});
    EXPECT_TRUE(Queued<CMessageSetSequence>().empty());
}

// An ability the chosen weapon lacks is refused before it is stored: action
// 92 keeps the weapon in use (revert set), a choice without revert takes the
// fist. Under a lasting animation change with the clock standing, every
// unequip re-equips everything, which needs the selected ability.
TEST_F(WeaponAndItemsTest, AnAbilityTheWeaponLacksIsNeverSelected)
{
    CGameSprite& creature = NewCreature({100, 100});
    Give(creature, 44, "SWORD");
    Give(creature, 45, "AXE");
    Hold(creature, 44);
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_ANIMATION_CHANGE, 0x7100, 0, CGameEffect::TIMING_DURATION, 1000);
    const POINT none = {-1, -1};
    creature.AddEffect(CGameEffect::CreateEffect(record, none, -1, none), 1, 0);
    ASSERT_EQ(creature.m_effects.GetCount(), 1);
    m_game->m_clock.m_running = 0;

    CScriptAction select;
    select.m_id = kActionSelectWeapon;
    select.m_int1 = 45;
    select.m_int2 = 3;
    EXPECT_EQ(Run(creature, select), -1);
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 44);
    EXPECT_EQ(creature.m_equipment.m_selectedAbility, 0);
    EXPECT_EQ(Markers(creature), std::vector<int32_t>{20});
    creature.ApplyEffects();
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 44);

    creature.SelectWeaponAbility(45, 1, 1, 0);
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, Eq::SLOT_DEFAULT_WEAPON);
    EXPECT_EQ(creature.m_equipment.m_selectedAbility, 0);
    EXPECT_EQ(Markers(creature), std::vector<int32_t>{99});
}

// ---- Dropping ------------------------------------------------------------------

TEST_F(WeaponAndItemsTest, Action9DropsTheFirstDroppableItemOfItsNameOntoTheGroundPile)
{
    const struct {
        const char* name;
        int16_t result;
        std::vector<std::string> pile;
    } cases[] = {
        {"GEM", -1, {"GEM"}},
        {"STUCK", -1, {}},
        {"MISSING", -2, {}},
    };
    int32_t x = 0;
    for (const auto& c : cases) {
        // Each case drops into a pile of its own.
        x += 100;
        CGameSprite& creature = NewCreature({x, 100});
        Give(creature, 22, "STUCK");
        Give(creature, 23, "GEM");
        Give(creature, 24, "GEM");
        EXPECT_EQ(Run(creature, Named(kActionDropItem, c.name)), c.result) << c.name;
        EXPECT_EQ(Names(PileAt(creature)), c.pile) << c.name;
        EXPECT_EQ(SlotsOf(creature, "GEM"), (c.pile.empty() ? std::vector<int>{23, 24} : std::vector<int>{24}))
            << c.name;
        EXPECT_EQ(SlotsOf(creature, "STUCK"), std::vector<int>{22}) << c.name;
        EXPECT_EQ(SharesHeld(), 0) << c.name;
    }
}

TEST_F(WeaponAndItemsTest, TheFistSlotIsNeverDropped)
{
    CGameSprite& creature = NewCreature({100, 100});
    EXPECT_EQ(creature.DropItemSlot(Eq::SLOT_DEFAULT_WEAPON), -1);
    EXPECT_EQ(creature.DropItemSlot(-1), -2);
    EXPECT_EQ(SlotName(creature, Eq::SLOT_DEFAULT_WEAPON), "FIST");
    EXPECT_TRUE(PileAt(creature).empty());
}

// Everything droppable but the fist goes, and the fist is taken up again;
// a party member keeps its items of flag 0x1, and the only-kept flag drops
// nothing else. The protagonist and a creature in no area keep everything.
TEST_F(WeaponAndItemsTest, DroppingEverythingLeavesTheFistAndWhatTheCreatureKeeps)
{
    enum class Who { Outsider, Member, Protagonist, Nowhere };
    const struct {
        const char* what;
        Who who;
        uint8_t onlyKept;
        std::vector<std::string> pile;
        int selected;
    } cases[] = {
        {"outside the party", Who::Outsider, 0, {"GEM", "KEPT", "SWORD", "COPPER"}, 10},
        {"outside the party, only kept items", Who::Outsider, 1, {"KEPT", "COPPER"}, 10},
        {"a party member", Who::Member, 0, {"GEM", "SWORD", "COPPER"}, 10},
        {"the protagonist", Who::Protagonist, 0, {}, 44},
        {"in no area", Who::Nowhere, 0, {}, 44},
    };
    int32_t x = 0;
    for (const auto& c : cases) {
        x += 100;
        m_game->m_partyCount = 0;
        CGameSprite& protagonist = NewCreature({x, 20});
        Join(protagonist);
        CGameSprite& creature = c.who == Who::Protagonist ? protagonist : NewCreature({x, 100});
        if (c.who == Who::Member)
            Join(creature);
        Give(creature, 22, "GEM");
        Give(creature, 23, "KEPT");
        Give(creature, 24, "STUCK");
        Give(creature, 44, "SWORD");
        Hold(creature, 44);
        creature.SetGold(50);
        creature.m_quickWeapons[1].m_count = 3;
        creature.m_quickItems[4].m_count = 2;
        CGameArea* pArea = creature.m_pArea;
        if (c.who == Who::Nowhere)
            creature.m_pArea = nullptr;

        int16_t nResult = 0;
        if (c.onlyKept == 0)
            nResult = Run(creature, Named(kActionDropInventory, ""));
        else
            nResult = creature.DropInventory(c.onlyKept);
        EXPECT_EQ(nResult, -1) << c.what;
        creature.m_pArea = pArea;
        EXPECT_EQ(Names(PileAt(creature)), c.pile) << c.what;
        EXPECT_EQ(creature.m_equipment.m_selectedWeapon, c.selected) << c.what;
        EXPECT_EQ(SlotName(creature, Eq::SLOT_DEFAULT_WEAPON), "FIST") << c.what;
        EXPECT_EQ(SlotName(creature, 24), "STUCK") << c.what;
        const bool dropped = !c.pile.empty();
        EXPECT_EQ(creature.GetGold(), dropped ? 0u : 50u) << c.what;
        EXPECT_EQ(creature.m_quickWeapons[1].m_count, dropped ? 0 : 3) << c.what;
        EXPECT_EQ(creature.m_quickItems[4].m_count, dropped ? 0 : 2) << c.what;
        if (c.selected == 10)
            EXPECT_EQ(Markers(creature), std::vector<int32_t>{99}) << c.what;
        EXPECT_EQ(SharesHeld(), 0) << c.what;
    }
}

// One coin item holds at most 65535 coins; more make several.
TEST_F(WeaponAndItemsTest, TheCoinsGoOntoThePileInItemsOfAtMost65535)
{
    const struct {
        uint32_t gold;
        std::vector<uint16_t> counts;
    } cases[] = {
        {0, {}},
        {100, {100}},
        {40000, {40000}},
        {65535, {65535}},
        {70000, {65535, 4465}},
        {0x20000, {65535, 65535, 2}},
    };
    int32_t x = 0;
    for (const auto& c : cases) {
        x += 80;
        CGameSprite& creature = NewCreature({x, 100});
        creature.SetGold(c.gold);
        EXPECT_EQ(creature.DropInventory(0), -1) << c.gold;
        std::vector<uint16_t> counts;
        for (const auto& [name, count] : PileAt(creature)) {
            EXPECT_EQ(name, "COPPER");
            counts.push_back(count);
        }
        EXPECT_EQ(counts, c.counts) << c.gold;
        EXPECT_EQ(creature.GetGold(), 0u) << c.gold;
        EXPECT_EQ(creature.m_derivedStats.m_gold, 0u) << c.gold;
    }
}

// ---- Giving and taking -------------------------------------------------------------

// The item leaves the giver at once and reaches the first free inventory
// slot of the receiver when the message runs.
TEST_F(WeaponAndItemsTest, Action15HandsTheItemToTheTargetCreature)
{
    CGameSprite& giver = NewCreature({100, 100});
    CGameSprite& receiver = NewCreature({140, 100});
    Join(receiver);
    Give(giver, 30, "GEM");
    Give(receiver, 22, "STUCK");
    EXPECT_EQ(Run(giver, Named(kActionGiveItem, "GEM"), &receiver), -1);
    EXPECT_TRUE(SlotsOf(giver, "GEM").empty());
    m_app->m_cMessageQueue.RunMessages();
    EXPECT_EQ(SlotsOf(receiver, "GEM"), std::vector<int>{23});

    EXPECT_EQ(Run(giver, Named(kActionGiveItem, "STUCK"), &receiver), -2);
    Give(giver, 31, "GEM");
    CScriptAction toNobody = Named(kActionGiveItem, "GEM");
    toNobody.m_selector2 = CAIObjectType(0, 0, 0, 0, 0, 0, 0, 0x7FFF0000);
    EXPECT_EQ(Run(giver, toNobody), -2);
    EXPECT_EQ(SlotsOf(giver, "GEM"), std::vector<int>{31});
    EXPECT_EQ(SharesHeld(), 0);
}

// Only slots 17 to 36 are taken from; int1 bounds the items taken, int3
// turns the action off. -2 only when the last member tried was not there.
TEST_F(WeaponAndItemsTest, Action264TakesOnlyFromTheQuickItemAndInventorySlots)
{
    const struct {
        const char* what;
        int32_t int1;
        int32_t int3;
        bool secondGone;
        int16_t result;
        std::vector<int> first;
        std::vector<int> second;
    } cases[] = {
        {"everything it may", 10, 0, false, -1, {5}, {40}},
        {"one item", 1, 0, false, -1, {5}, {30, 40}},
        {"nothing for int1 0", 0, 0, false, -1, {5, 20}, {30, 40}},
        {"nothing for int3", 10, 1, false, -1, {5, 20}, {30, 40}},
        {"the last member is not there", 10, 0, true, -2, {5}, {30, 40}},
    };
    for (const auto& c : cases) {
        m_game->m_partyCount = 0;
        CGameSprite& taker = NewCreature({100, 100});
        CGameSprite& first = NewCreature({140, 100});
        CGameSprite& second = NewCreature({180, 100});
        Join(first);
        Join(second);
        Give(first, 5, "GEM");
        Give(first, 20, "GEM");
        Give(second, 30, "GEM");
        Give(second, 40, "GEM");
        Give(second, 36, "SWORD");
        if (c.secondGone)
            m_game->m_partyIds[1] = 0x7FFF0000;
        EXPECT_EQ(Run(taker, Named(kActionTakePartyItems, "GEM", c.int1, c.int3)), c.result) << c.what;
        m_app->m_cMessageQueue.RunMessages();
        EXPECT_EQ(SlotsOf(first, "GEM"), c.first) << c.what;
        EXPECT_EQ(SlotsOf(second, "GEM"), c.second) << c.what;
        EXPECT_EQ(SharesHeld(), 0) << c.what;
    }
    // With nobody to try the action is done.
    m_game->m_partyCount = 0;
    CGameSprite& taker = NewCreature({100, 100});
    EXPECT_EQ(Run(taker, Named(kActionTakePartyItems, "GEM", 10)), -1);
}

// ---- Containers ---------------------------------------------------------------------

class OpenContainerTest : public WeaponAndItemsTest {
protected:
    void SetUp() override
    {
        WeaponAndItemsTest::SetUp();
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts({{22031, "Locked"}});
        const std::string path = m_dir / "dialog.tlk";
        EXPECT_TRUE(tlk.WriteTo(path));
        EXPECT_TRUE(m_app->m_cTlkTable.AddFile(CString(path.c_str()), 0, MaleTalkGender, TRUE));
        worldlayout::Load(*m_app, m_dir);
    }
    void TearDown() override
    {
        worldlayout::Unload(*m_app->m_pScreenWorld);
        while (!m_area->floatingTexts.IsEmpty())
            delete m_area->floatingTexts.RemoveHead();
        WeaponAndItemsTest::TearDown();
    }

    // A selected party member and a container the offset away, with one
    // more action queued behind the opening.
    struct Scene {
        CGameSprite* opener;
        CGameContainer* chest;
        int triggers;
    };
    // The triggers raised on the chest since the scene was made.
    static int Raised(const Scene& scene) { return scene.chest->m_pendingTriggers.GetCount() - scene.triggers; }
    Scene NewScene(POINT offset = {0, 0})
    {
        m_game->m_partyCount = 0;
        CGameSprite& opener = NewCreature({200, 200});
        Join(opener);
        opener.m_selected = TRUE;
        CGameContainer& chest = Register(new CGameContainer, CGameObject::TYPE_CONTAINER, {200, 200});
        chest.m_pos = {200 + offset.x, 200 + offset.y};
        opener.AddAction(Named(kActionNone, ""));
        return {&opener, &chest, static_cast<int>(chest.m_pendingTriggers.GetCount())};
    }
    int16_t Open(const Scene& scene)
    {
        return Run(*scene.opener, Named(kActionOpenContainer, "", scene.chest->GetId()));
    }
    // The container whose panel the world screen shows, or -1.
    int32_t ShownContainer()
    {
        CZvVtxScreenWorld& world = *m_app->m_pScreenWorld;
        CUILayoutPanel* pPanel = world.m_manager.GetPanel(CZvVtxScreenWorld::PanelContainer);
        const bool bShown = world.m_popupPanelId == CZvVtxScreenWorld::PanelContainer && pPanel != nullptr &&
                            pPanel->m_bEnabled;
        return bShown ? m_game->m_containerId : -1;
    }
};

// A reach of 64 pixels, heights counting 4/3; a point far outside any area
// is out of reach (the squares no longer wrap).
TEST_F(OpenContainerTest, AContainerWithinReachOpensAndKeepsTheActionRunning)
{
    const struct {
        POINT offset;
        bool opens;
    } cases[] = {
        {{64, 0}, true},     {{65, 0}, false},     {{0, 48}, true},      {{0, -48}, true},
        {{0, 49}, false},    {{-45, 33}, true},    {{50000, 0}, false},  {{0, 40000}, false},
    };
    for (const auto& c : cases) {
        m_app->m_cMessageQueue.RemoveAll();
        m_app->m_pScreenWorld->ClosePopupPanel();
        const Scene scene = NewScene(c.offset);
        const std::string what = std::to_string(c.offset.x) + ", " + std::to_string(c.offset.y);
        EXPECT_EQ(Open(scene), c.opens ? 1 : -1) << what;
        const auto force = Queued<CMessageForceScripts>();
        ASSERT_EQ(force.size(), 1u) << what;
        EXPECT_EQ(force[0]->m_targetId, scene.chest->GetId());
        EXPECT_EQ(force[0]->m_value, 1);
        EXPECT_EQ(ShownContainer(), c.opens ? scene.chest->GetId() : -1) << what;
        EXPECT_EQ(scene.opener->m_actionQueue.IsEmpty(), c.opens) << what;
        EXPECT_EQ(Raised(scene), c.opens ? 1 : 0) << what;
        if (c.opens) {
            EXPECT_EQ(m_game->m_containerId, scene.chest->GetId());
            EXPECT_EQ(m_game->m_containerUserId, scene.opener->GetId());
            // While the panel is open the action stays.
            EXPECT_EQ(Tick(*scene.opener), 1);
            EXPECT_EQ(ShownContainer(), scene.chest->GetId()) << what;
        }
        EXPECT_EQ(SharesHeld(), 0) << what;
    }
}

TEST_F(OpenContainerTest, OnlyASelectedControllablePartyMemberOpens)
{
    const struct {
        const char* what;
        void (*change)(CGameSprite&, CVtxGame&);
    } cases[] = {
        {"not selected", [](CGameSprite& c, CVtxGame&) { c.m_selected = FALSE; }},
        {"dead", [](CGameSprite& c, CVtxGame&) { c.GetDerivedStats().m_stateFlags |= kStateDead; }},
        {"under another's control", [](CGameSprite& c, CVtxGame&) { c.m_typeAI.m_allegiance = 128; }},
        {"outside the party", [](CGameSprite&, CVtxGame& game) { game.m_partyCount = 0; }},
    };
    for (const auto& c : cases) {
        m_app->m_cMessageQueue.RemoveAll();
        const Scene scene = NewScene();
        c.change(*scene.opener, *m_game);
        EXPECT_EQ(Open(scene), -1) << c.what;
        EXPECT_TRUE(Queued<CMessageForceScripts>().empty()) << c.what;
        EXPECT_EQ(ShownContainer(), -1) << c.what;
    }
    const Scene scene = NewScene();
    EXPECT_EQ(Run(*scene.opener, Named(kActionOpenContainer, "", 0x7FFF0000)), -2);
    EXPECT_EQ(ShownContainer(), -1);
    EXPECT_EQ(SharesHeld(), 0);
}

// A locked container opens only when a party member carries its key; else
// the locked line floats over the opener, in the feedback's look.
TEST_F(OpenContainerTest, ALockedContainerNeedsItsKeyInTheParty)
{
    const struct {
        const char* key;
        bool carried;
        bool opens;
    } cases[] = {{"KEY", true, true}, {"KEY", false, false}, {"", true, false}};
    for (const auto& c : cases) {
        const Scene scene = NewScene({10, 0});
        CGameSprite& carrier = NewCreature({300, 300});
        Join(carrier);
        if (c.carried)
            Give(carrier, 25, "KEY");
        scene.chest->m_flags |= CGameContainer::FLAG_LOCKED;
        scene.chest->m_keyItem = CResourceName(c.key);
        EXPECT_EQ(Open(scene), c.opens ? 1 : -1) << c.key << c.carried;
        EXPECT_EQ(Raised(scene), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_TRUE(m_area->floatingTexts.IsEmpty());
            continue;
        }
        ASSERT_EQ(m_area->floatingTexts.GetCount(), 1);
        CFloatMessage* pText = m_area->floatingTexts.RemoveHead();
        EXPECT_EQ(std::string(static_cast<LPCSTR>(pText->m_text)), "Locked");
        EXPECT_EQ(pText->m_objectId, scene.opener->GetId());
        EXPECT_EQ(pText->m_colour, static_cast<COLORREF>(0xBED7D7));
        EXPECT_EQ(pText->m_flags, 7);
        EXPECT_EQ(std::string(static_cast<LPCSTR>(pText->m_pendingFontName)), "VSHRFONT");
        EXPECT_EQ(pText->m_expiryTime, m_game->m_clock.m_gameTime + 52);
        delete pText;
    }
}

// An invisible opener shows itself; in a cut scene nothing opens and the
// queue is cleared.
TEST_F(OpenContainerTest, AnInvisibleOpenerShowsItselfAndACutSceneRefuses)
{
    const Scene seen = NewScene();
    seen.opener->GetDerivedStats().m_stateFlags |= kStateInvisible;
    EXPECT_EQ(Open(seen), 1);
    EXPECT_EQ(QueuedEffects(), (std::vector<std::pair<uint16_t, int32_t>>{{136, seen.opener->GetId()}}));

    m_app->m_cMessageQueue.RemoveAll();
    m_game->m_gameMode = CVtxGame::kGameModeCutScene;
    const Scene scene = NewScene();
    EXPECT_EQ(Open(scene), -2);
    EXPECT_TRUE(scene.opener->m_actionQueue.IsEmpty());
    EXPECT_EQ(Raised(scene), 0);
    EXPECT_EQ(ShownContainer(), seen.chest->GetId());
    EXPECT_EQ(SharesHeld(), 0);
}

} // namespace
