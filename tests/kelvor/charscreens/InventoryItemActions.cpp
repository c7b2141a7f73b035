// Identifying, copying, using and talking to items from the inventory's
// information pop-up, and the report after a copied spell.
#include "kelvor/screen/InventoryRig.h"

#include "game/CSelectionGroup.h"
#include "game/CVariableHash.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace inventoryitemactionstest {

using Inv = CVtxScreenInventory;
using AbilityDesc = fixtures::AbilityFileWriter::ItemAbility;
using EffectDesc = fixtures::AbilityFileWriter::EffectRecord;

// The listener is installed as a plain function address and has no fixture to write to, so the
// names it hears live in this function's static. It outlives each test, which is why SetUp empties
// it.
std::vector<std::string>& Sounds()
{
    static std::vector<std::string> sounds;
    return sounds;
}

void RecordSound(const char* szSound)
{
    // The name is copied into a std::string, so the record doesn't depend on how long the caller's
    // text lives.
    Sounds().push_back(szSound);
}

// Backpack control 24 holds creature slot 22, quick-item control 14 slot 17.
constexpr int32_t kBackpackControl = 24;
constexpr int32_t kBackpackSlot = 22;
// Reached through control 25, one past kBackpackControl: in this part of the backpack the control
// number is the slot number plus 2.
constexpr int32_t kSecondBackpackSlot = 23;
constexpr int32_t kGroundControl = 47;

// The tests need one class that can cast and copy mage spells and one that can't; these are the
// values put into Member::classId.
constexpr uint8_t kMage = 1;
constexpr uint8_t kFighter = 2;
// Usability bit that bars the rig's true-neutral members.
constexpr uint32_t kBarsNeutral = 0x20;
// The item flag whose presence gives the action button a use mode. Without it a potion stays
// disabled even when a test forces UseMode.
constexpr uint32_t kUsableHere = 0x800;

constexpr int16_t kActionItemDialog = 139;

// What the message box was last asked to show; set to none before a step.
constexpr int32_t kNoKind = -99;
// Also stands in the copy cases for "no refusal", so it must differ from every refusal text listed
// there.
constexpr DWORD kNoText = 0xFFFFFFFF;

// The charges argument is what this one scroll has left: with 2, the first reading leaves 1 and
// the second empties the slot. The ability's own charge number stays 1 in the item file whatever
// is passed.
inventoryrig::ItemDesc IdentifyScroll(int16_t charges, uint32_t usability = 0)
{
    inventoryrig::ItemDesc s;
    s.name = "SPWI105";
    s.type = 11;
    s.usability = usability;
    AbilityDesc use;
    use.type = 3;
    use.location = 3;
    use.charges = 1;
    use.chargeDepletion = 1; // the scroll vanishes with its last charge
    s.abilities = {use};
    s.usage = {charges, 0, 0};
    return s;
}

// Opening the pop-up identifies an item whose lore is not above the member's. A lore of 50 keeps
// that from happening for a member of lower lore, so the identifying seen in a test comes from the
// spell or the scroll.
inventoryrig::ItemDesc Unidentified(const std::string& name)
{
    inventoryrig::ItemDesc s;
    s.name = name;
    s.type = 10;
    s.lore = 50;
    s.instanceFlags = 0;
    return s;
}

} // namespace inventoryitemactionstest

using namespace inventoryitemactionstest;

// Adds to the rig a record of the interface sounds and the global variable that the talking tests
// read. A test usually builds a member and an item, calls Open, then Describe, and only then
// presses a button or calls an identify method, because those act on the slot that Describe
// selected.
class InventoryItemActionsTest : public InventoryRigTest {
protected:
    void SetUp() override
    {
        InventoryRigTest::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so this check is
        // what keeps the lines below from using a game that was not built.
        if (HasFatalFailure())
            return;
        Sounds().clear();
        g_pfnInterfaceSoundListener.store(&RecordSound);
        CGameVariable variable;
        variable.SetName("DIALOG_WITH_ITEMS");
        // Starting at 0 lets a test tell an untouched variable (0) from a started conversation (1)
        // and from a variable that is missing (-1 from Global).
        variable.m_intValue = 0;
        m_game->m_globalVariables.AddVariable(variable);
    }
    void TearDown() override
    {
        // Removed before the base tear-down, so nothing that happens while the rig is taken apart
        // is recorded.
        g_pfnInterfaceSoundListener.store(nullptr);
        InventoryRigTest::TearDown();
    }

    // The information pop-up, alone on the stack, describes a slot control
    // in an action mode.
    void Describe(int32_t control, int32_t mode = Inv::UseMode)
    {
        // A test may describe several controls in turn; emptying the stack first keeps the earlier
        // pop-ups from staying underneath the new one.
        while (Screen().GetTopPopup() != nullptr)
            Screen().PopPopup();
        // Set before the push because opening the pop-up prepares it for this slot, which includes
        // identifying the item on sight and choosing the button modes.
        Screen().m_popupSlot = control;
        Screen().PushPopup(Inv::PanelInfo);
        Screen().m_popupSlot = control;
        // Has to come after the push, since the preparation picks a mode from the item itself. A
        // potion without flag 0x800 would get CopyMode, and the test of a refused use could not
        // ask about UseMode.
        Screen().m_actionButtonMode = mode;
    }
    // Call it just before the step under test: the sounds go too, so opening the pop-up or
    // pressing the button earlier is not counted.
    void ForgetMessage()
    {
        Screen().m_messageKind = kNoKind;
        Screen().m_messageText = kNoText;
        Sounds().clear();
    }
    // One tick of the parts the copied-spell report needs: the queued
    // messages run, then the report's step of the update.
    void Update()
    {
        // The messages go first so that a spell taught by a queued effect is already known when
        // the check looks for it. A copy sets the countdown to 1: the first call teaches the spell
        // and reports nothing, the second makes the report.
        m_app->m_cMessageQueue.RunMessages();
        Screen().RunPendingSpellCheck();
    }
    static long SoundCount(const char* sound) { return std::count(Sounds().begin(), Sounds().end(), sound); }
    CGameSprite& Who(int16_t slot) { return *PartyMember(slot); }
    // The level is an index from 0, so a level 3 spell such as SPWI304 is looked up with 2.
    bool Knows(int16_t slot, const char* spell, int32_t level)
    {
        return Who(slot).FindKnownMageSpell(CResourceName(spell), level) != -1;
    }
    int32_t Global(const char* name)
    {
        CGameVariable* pVariable = m_game->m_globalVariables.FindVariable(name);
        // A missing variable gives -1 and not 0, so a misspelt name can't pass for an untouched
        // one.
        return pVariable != nullptr ? pVariable->m_intValue : -1;
    }
    // A mage of an intelligence knowing some mage spells.
    int32_t AddMage(uint8_t intelligence, std::vector<std::pair<std::string, uint16_t>> known = {})
    {
        Member m;
        m.classId = kMage;
        // Entry 2 of the abilities is the intelligence, which decides how high a spell level and
        // how many spells a level the mage may learn.
        m.abilities[2] = intelligence;
        m.knownMageSpells = std::move(known);
        return AddMember(m);
    }
};

// ---- Identifying ----

TEST_F(InventoryItemActionsTest, IdentifyOptionsFollowClassSpellAndScroll)
{
    WriteSpellFile("SPWI105", 1);
    struct Case {
        const char* what;
        uint8_t classId;
        bool memorised;
        int16_t scrollCharges; // 0: no scroll
        uint32_t scrollUsability;
        bool itemIdentified;
        bool bySpell, byScroll;
    };
    // The two rows with the spell ready differ only in class, so the class decides and not the
    // memorised spell alone. The last row has both means at hand and still gets neither, because
    // the item is already identified.
    const Case cases[] = {
        {"mage with the spell ready", kMage, true, 0, 0, false, true, false},
        {"fighter with the spell ready", kFighter, true, 0, 0, false, false, false},
        {"fighter with a scroll", kFighter, false, 2, 0, false, false, true},
        {"mage with spell and scroll, item known", kMage, true, 2, 0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With the count back at 0 the new member becomes party member 0 again; otherwise Open(0)
        // would go on showing the member of the first case.
        m_game->m_partyCount = 0;
        Member m;
        m.classId = c.classId;
        if (c.memorised)
            m.memorisedMageSpells = {{"SPWI105", 0}};
        const int32_t id = AddMember(m);
        ASSERT_NE(id, -1);
        inventoryrig::ItemDesc ring = Unidentified("RING01");
        if (c.itemIdentified)
            ring.instanceFlags = CItem::FlagIdentified;
        PutItem(0, kBackpackSlot, ring);
        if (c.scrollCharges > 0)
            PutItem(0, 30, IdentifyScroll(c.scrollCharges, c.scrollUsability));
        Open(0);
        Describe(kBackpackControl);
        EXPECT_EQ(Screen().IsIdentifyOptionEnabled(0), c.bySpell ? TRUE : FALSE);
        EXPECT_EQ(Screen().IsIdentifyOptionEnabled(1), c.byScroll ? TRUE : FALSE);
        EXPECT_TRUE(Screen().IsIdentifyOptionEnabled(2));
    }
}

TEST_F(InventoryItemActionsTest, AnIdentifyScrollTheMemberMayNotUseIsNotOffered)
{
    AddMember();
    PutItem(0, kBackpackSlot, Unidentified("RING01"));
    // Two charges are left, so the refusal can only come from the usability bit; a fighter with
    // the same scroll and no such bit is offered it in the table above.
    PutItem(0, 30, IdentifyScroll(2, kBarsNeutral));
    Open(0);
    Describe(kBackpackControl);
    EXPECT_FALSE(Screen().IsIdentifyOptionEnabled(1));
    EXPECT_TRUE(Screen().IsIdentifyOptionEnabled(2));
}

TEST_F(InventoryItemActionsTest, IdentifyBySpellSpendsOneMemorisedCopy)
{
    WriteSpellFile("SPWI105", 1);
    Member m;
    m.classId = kMage;
    m.memorisedMageSpells = {{"SPWI105", 0}};
    AddMember(m);
    CItem* pRing = PutItem(0, kBackpackSlot, Unidentified("RING01"));
    Open(0);
    Describe(kBackpackControl);
    // Makes sure the spell was there to begin with, or finding it gone after the identification
    // would prove nothing.
    ASSERT_TRUE(Who(0).HasMemorisedSpell(CResourceName("SPWI105")));

    Screen().IdentifyBySpell();

    EXPECT_NE(pRing->m_flags & CItem::FlagIdentified, 0u);
    EXPECT_FALSE(Who(0).HasMemorisedSpell(CResourceName("SPWI105")));
    // With the item known and the spell spent, only "never mind" is left.
    EXPECT_FALSE(Screen().IsIdentifyOptionEnabled(0));
    EXPECT_FALSE(Screen().IsIdentifyOptionEnabled(1));
}

// Two rings are read with one scroll of two charges. The first reading must leave the same object
// in slot 30 with a count of 1, the second must leave the slot empty.
TEST_F(InventoryItemActionsTest, IdentifyByScrollTakesOneChargeAndTheLastOneTakesTheScroll)
{
    AddMember();
    CItem* pScroll = PutItem(0, 30, IdentifyScroll(2));
    CItem* pFirst = PutItem(0, kBackpackSlot, Unidentified("RING01"));
    CItem* pSecond = PutItem(0, kSecondBackpackSlot, Unidentified("RING02"));
    Open(0);

    Describe(kBackpackControl);
    Screen().IdentifyByScroll();
    EXPECT_NE(pFirst->m_flags & CItem::FlagIdentified, 0u);
    ASSERT_EQ(SlotItem(0, 30), pScroll);
    EXPECT_EQ(pScroll->GetUsageCount(0), 1);

    // The pop-up slot decides which item is identified, so the second ring has to be described
    // before the scroll is read again.
    Describe(kBackpackControl + 1);
    Screen().IdentifyByScroll();
    EXPECT_NE(pSecond->m_flags & CItem::FlagIdentified, 0u);
    // From here on only the slot is examined and not pScroll, since a spent scroll may no longer
    // exist.
    EXPECT_EQ(SlotItem(0, 30), nullptr);
    EXPECT_FALSE(Screen().IsIdentifyOptionEnabled(1));
}

// Here the scroll is both the item to identify and the means of doing it. With a single charge,
// reading it removes the very item the pop-up describes, so the identifying has to be finished
// with that item before the charge is taken.
TEST_F(InventoryItemActionsTest, AScrollThatIdentifiesItselfIsNotReadAfterItIsSpent)
{
    AddMember();
    inventoryrig::ItemDesc scroll = IdentifyScroll(1);
    scroll.instanceFlags = 0;
    scroll.lore = 10;
    PutItem(0, kBackpackSlot, scroll);
    Open(0);
    Describe(kBackpackControl);
    ASSERT_TRUE(Screen().IsIdentifyOptionEnabled(1));

    Screen().IdentifyByScroll();

    EXPECT_EQ(SlotItem(0, kBackpackSlot), nullptr);
}

// ---- The action button ----

TEST_F(InventoryItemActionsTest, TheActionButtonIsEnabledOnlyForWhatTheModeCanDo)
{
    WriteSpellFile("SPWI304", 3);
    WriteSpellFile("SPWI305", 3, 0x4000); // barred to the rig's kit word
    WriteSpellFile("SPWI999", 10);
    AbilityDesc plain;
    plain.type = 3;
    plain.location = 3;
    // The variants are copies of the plain ability and change only what is being tested, so a
    // differing result in the table points to that change.
    AbilityDesc needsIdentify = plain;
    needsIdentify.identifyFlags = 1;
    AbilityDesc spent = plain;
    spent.charges = 1;
    // With this depletion value an empty item stays in its slot, so the button can be asked about
    // a potion with a count of 0. The same potion with a count of 1 is enabled.
    spent.chargeDepletion = 3;

    struct Case {
        const char* what;
        uint8_t classId;
        inventoryrig::ItemDesc item;
        int32_t mode;
        bool enabled;
    };
    // The lore of 10 matters only for instances without the identified flag: it keeps a less
    // learned member from recognising them as the pop-up opens.
    auto potion = [&](std::vector<AbilityDesc> abilities, uint32_t flags, uint32_t instance, int16_t count) {
        inventoryrig::ItemDesc s;
        s.name = "POTN01";
        s.type = 9;
        s.itemFlags = flags;
        s.abilities = std::move(abilities);
        s.instanceFlags = instance;
        s.lore = 10;
        s.usage = {count, 0, 0};
        return s;
    };
    auto talker = [&](const char* dialog, uint32_t instance) {
        inventoryrig::ItemDesc s;
        s.name = "SWORDTK";
        s.type = 20;
        s.dialog = dialog;
        s.dialogName = 777;
        s.lore = 10;
        s.instanceFlags = instance;
        return s;
    };
    inventoryrig::ItemDesc notCopy = inventoryrig::CopyableScroll("SCRL04", "SPWI304");
    // Overwrites the effect that would teach the spell. The item still has the build of a copyable
    // scroll, so the button must look at the effects and not only at the kind of item.
    notCopy.abilities[1].effects[0].opcode = CGameEffect::OPCODE_HEAL;
    const uint32_t kKnown = CItem::FlagIdentified;
    // Most rows sit beside a near twin: the unknown potion, for instance, is refused only when its
    // ability asks for identification, and the same scroll is enabled for a mage and disabled for
    // a fighter.
    const Case cases[] = {
        {"usable potion", kFighter, potion({plain}, kUsableHere, kKnown, 1), Inv::UseMode, true},
        {"potion not usable here", kFighter, potion({plain}, 0, kKnown, 1), Inv::UseMode, false},
        {"unknown potion that needs knowing", kFighter, potion({needsIdentify}, kUsableHere, 0, 1), Inv::UseMode,
         false},
        {"unknown potion that does not", kFighter, potion({plain}, kUsableHere, 0, 1), Inv::UseMode, true},
        {"spent potion kept", kFighter, potion({spent}, kUsableHere, kKnown, 0), Inv::UseMode, false},
        {"potion with a use left", kFighter, potion({spent}, kUsableHere, kKnown, 1), Inv::UseMode, true},
        {"copy by a mage", kMage, inventoryrig::CopyableScroll("SCRL01", "SPWI304"), Inv::CopyMode, true},
        {"copy by a fighter", kFighter, inventoryrig::CopyableScroll("SCRL01", "SPWI304"), Inv::CopyMode, false},
        {"copy of a barred spell", kMage, inventoryrig::CopyableScroll("SCRL02", "SPWI305"), Inv::CopyMode, false},
        {"copy of a level-10 spell", kMage, inventoryrig::CopyableScroll("SCRL03", "SPWI999"), Inv::CopyMode,
         false},
        {"scroll that teaches nothing", kMage, notCopy, Inv::CopyMode, false},
        {"talking item", kFighter, talker("DLGSWORD", kKnown), Inv::TalkMode, true},
        {"talking item as use", kFighter, talker("DLGSWORD", kKnown), Inv::TalkAsUseMode, true},
        {"silent item", kFighter, talker("", kKnown), Inv::TalkMode, false},
        {"unknown talking item", kFighter, talker("DLGSWORD", 0), Inv::TalkMode, false},
    };
    // Each case has an item file of its own: a resource, once loaded, keeps
    // the contents of its first file.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_game->m_partyCount = 0;
        Member m;
        m.classId = c.classId;
        AddMember(m);
        inventoryrig::ItemDesc item = c.item;
        item.name = "ITEM" + std::to_string(n++);
        PutItem(0, kBackpackSlot, item);
        Open(0);
        Describe(kBackpackControl, c.mode);
        EXPECT_EQ(Screen().IsActionButtonEnabled(), c.enabled ? TRUE : FALSE);
    }
}

TEST_F(InventoryItemActionsTest, TheActionButtonIsOffForEmptySlotsAndGroundItems)
{
    AddMember();
    inventoryrig::ItemDesc potion;
    potion.name = "POTN01";
    potion.type = 9;
    potion.itemFlags = kUsableHere;
    // The potion carries the use flag, so it is the place on the ground that keeps the button off
    // and not the item.
    AddGroundPile(0, {potion});
    Open(0);
    Describe(kBackpackControl);
    EXPECT_FALSE(Screen().IsActionButtonEnabled());
    Describe(kGroundControl);
    EXPECT_FALSE(Screen().IsActionButtonEnabled());
    // No slot control at all: the question must be answered without looking up an item.
    Describe(-1);
    EXPECT_FALSE(Screen().IsActionButtonEnabled());
}

TEST_F(InventoryItemActionsTest, TheActionButtonAfterTheItemLeftItsSlotClosesThePanel)
{
    AddMember();
    inventoryrig::ItemDesc potion;
    potion.name = "POTN01";
    potion.type = 9;
    potion.itemFlags = kUsableHere;
    PutItem(0, kBackpackSlot, potion);
    Open(0);
    Describe(kBackpackControl, Inv::UseMode);
    delete SlotItem(0, kBackpackSlot);
    // The slot owns nothing after the delete, so it must be cleared at once; the button's code
    // tells that the item has gone by the empty slot.
    SlotItem(0, kBackpackSlot) = nullptr;

    Screen().OnActionButton();

    EXPECT_EQ(Screen().GetTopPopup(), nullptr);
    EXPECT_EQ(MessageLine(), Text(4257));
}

// ---- Copying ----

TEST_F(InventoryItemActionsTest, ACopyIsRefusedByIntelligenceKnowledgeAndRoomAndKeepsTheCharge)
{
    WriteSpellFile("SPWI101", 1);
    WriteSpellFile("SPWI304", 3);
    WriteSpellFile("SPWI401", 4);
    // "INTMOD" at intelligence 13: level index limit 2, six spells a level;
    // at 4: limit 0, two spells a level.
    struct Case {
        const char* what;
        uint8_t intelligence;
        const char* spell;
        std::vector<std::pair<std::string, uint16_t>> known;
        DWORD refusal; // kNoText: copied
        int32_t levelIndex;
    };
    // At intelligence 13, SPWI401 has index 3, above the limit of 2, while SPWI304 has index 2 and
    // is still allowed. At intelligence 4, two known spells fill the first level, and with one
    // known there is room for SPWI101.
    const Case cases[] = {
        {"level 4 above the limit", 13, "SPWI401", {}, 50449, 3},
        {"level 3 at the limit", 13, "SPWI304", {}, kNoText, 2},
        {"already known", 13, "SPWI304", {{"SPWI304", 2}}, 50394, 2},
        {"level full", 4, "SPWI101", {{"SPWI102", 0}, {"SPWI103", 0}}, 50395, 0},
        {"one place left", 4, "SPWI101", {{"SPWI102", 0}}, kNoText, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_game->m_partyCount = 0;
        // Messages left by the case before would otherwise run against this case's member.
        m_app->m_cMessageQueue.RemoveAll();
        AddMage(c.intelligence, c.known);
        const std::string scroll = "SCRL" + std::to_string(n++);
        CItem* pScroll = PutItem(0, kBackpackSlot, inventoryrig::CopyableScroll(scroll, c.spell));
        Open(0);
        Describe(kBackpackControl, Inv::CopyMode);
        // The button is enabled in the refused cases too: these refusals come as a message after
        // the click, not as a disabled button.
        ASSERT_TRUE(Screen().IsActionButtonEnabled());
        ForgetMessage();
        // A fresh screen starts at 0 and an earlier copy leaves 1. Starting from -1 shows that a
        // refusal schedules no report.
        Screen().m_pendingSpellCountdown = -1;

        Screen().OnActionButton();

        if (c.refusal != kNoText) {
            EXPECT_EQ(Screen().m_messageKind, Inv::MessageCopyRefused);
            EXPECT_EQ(Screen().m_messageText, c.refusal);
            ASSERT_EQ(SlotItem(0, kBackpackSlot), pScroll);
            EXPECT_EQ(pScroll->GetUsageCount(0), 1);
            EXPECT_EQ(Screen().m_pendingSpellCountdown, -1);
            // Run after a refusal as well, to show that no teaching effect was queued behind the
            // message.
            m_app->m_cMessageQueue.RunMessages();
            // Skipped for rows that start with known spells, because in the "already known" row
            // the spell is there from the beginning.
            if (c.known.empty())
                EXPECT_FALSE(Knows(0, c.spell, c.levelIndex));
        } else {
            EXPECT_EQ(Screen().m_messageKind, kNoKind);
            // The single charge is spent: the scroll is gone.
            EXPECT_EQ(SlotItem(0, kBackpackSlot), nullptr);
            EXPECT_EQ(Screen().m_pendingSpellCountdown, 1);
            m_app->m_cMessageQueue.RunMessages();
            EXPECT_TRUE(Knows(0, c.spell, c.levelIndex));
        }
    }
}

TEST_F(InventoryItemActionsTest, TheSecondUpdateAfterACopyReportsTheLearntSpell)
{
    WriteSpellFile("SPWI304", 3);
    AddMage(13);
    PutItem(0, kBackpackSlot, inventoryrig::CopyableScroll("SCRL01", "SPWI304"));
    Open(0);
    Describe(kBackpackControl, Inv::CopyMode);
    Screen().OnActionButton();
    ForgetMessage();
    // The click has only queued the teaching effect; the spell arrives when the messages run.
    ASSERT_FALSE(Knows(0, "SPWI304", 2));

    Update();
    EXPECT_EQ(Screen().m_messageKind, kNoKind);
    EXPECT_TRUE(Knows(0, "SPWI304", 2)) << "the copy's effect runs with the tick's messages";

    Update();
    EXPECT_EQ(Screen().m_messageKind, Inv::MessageCopyResult);
    EXPECT_EQ(Screen().m_messageText, 4249u);
    // The report's own sound, besides the pop-up's opening sound.
    EXPECT_EQ(SoundCount("GAM_44"), 1);
    EXPECT_EQ(SoundCount("EFF_M10"), 0);

    // Clearing the record before a third update shows that the report is made once and the
    // countdown rests at -1.
    ForgetMessage();
    Update();
    EXPECT_EQ(Screen().m_messageKind, kNoKind);
    EXPECT_EQ(Screen().m_pendingSpellCountdown, -1);
}

TEST_F(InventoryItemActionsTest, ASpellTheEffectCannotTeachIsReportedAndTheChargeIsSpent)
{
    // The teaching effect finds the level in the spell's name; this one has
    // none, so the spell stays unknown.
    WriteSpellFile("ODDSPELL", 2);
    AddMage(13);
    inventoryrig::ItemDesc scroll = inventoryrig::CopyableScroll("SCRL01", "ODDSPELL");
    // Two charges, so that the scroll survives the copy and its count can be read; a single charge
    // would empty the slot.
    scroll.usage = {2, 0, 0};
    CItem* pScroll = PutItem(0, kBackpackSlot, scroll);
    Open(0);
    Describe(kBackpackControl, Inv::CopyMode);
    Screen().OnActionButton();
    ASSERT_EQ(SlotItem(0, kBackpackSlot), pScroll);
    EXPECT_EQ(pScroll->GetUsageCount(0), 1);
    ForgetMessage();

    Update();
    Update();

    EXPECT_FALSE(Knows(0, "ODDSPELL", 1));
    EXPECT_EQ(Screen().m_messageKind, Inv::MessageCopyResult);
    EXPECT_EQ(Screen().m_messageText, 4250u);
    EXPECT_EQ(SoundCount("EFF_M10"), 1);
    EXPECT_EQ(SoundCount("GAM_44"), 0);
}

// The countdown begins at 0 with no spell name, so the first update does reach the check. It must
// end silently, with neither the success nor the failure sound, and further updates must leave the
// countdown at -1.
TEST_F(InventoryItemActionsTest, TheFirstUpdateOfAGameChecksAnEmptyNameAndShowsNothing)
{
    AddMage(13);
    Open(0);
    ASSERT_EQ(Screen().m_pendingSpellCountdown, 0);
    ASSERT_TRUE(Screen().m_pendingSpell.IsEmpty());
    ForgetMessage();

    Update();

    EXPECT_EQ(Screen().m_messageKind, kNoKind);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(Screen().m_pendingSpellCountdown, -1);
    Update();
    EXPECT_EQ(Screen().m_pendingSpellCountdown, -1);
}

// ---- Using ----

TEST_F(InventoryItemActionsTest, UsingAnItemRunsItsUseInsideTheClickAndRestoresTheAction)
{
    // The potion's effect teaches a spell: its arrival shows that the
    // effect message ran at once.
    WriteSpellFile("SPWI203", 2);
    AddMember();
    inventoryrig::ItemDesc potion;
    potion.name = "POTN01";
    potion.type = 9;
    potion.itemFlags = kUsableHere;
    AbilityDesc drink;
    drink.type = 3;
    drink.location = 3;
    drink.target = 5;
    drink.charges = 2;
    EffectDesc learn;
    learn.opcode = CGameEffect::OPCODE_LEARN_SPELL;
    learn.target = 1;
    learn.timing = 1;
    learn.resource = "SPWI203";
    drink.effects = {learn};
    potion.abilities = {drink};
    // One of the two uses remains afterwards, so pPotion still points to an item in its slot and
    // its count can be checked.
    potion.usage = {2, 0, 0};
    CItem* pPotion = PutItem(0, kBackpackSlot, potion);
    Open(0);
    // Stands for whatever the member was doing. Its number and its parameter 7 are both compared
    // afterwards, so an action merely of the same kind would not pass.
    const CScriptAction waiting(1, 7);
    Who(0).SetCurrentAction(waiting);
    Describe(kBackpackControl, Inv::UseMode);
    ASSERT_TRUE(Screen().IsActionButtonEnabled());
    // Cleared here so that the 1 found at the end comes from the use and not from opening the
    // screen.
    Screen().m_refreshMainPanel = 0;

    Screen().OnActionButton();

    // The test never runs the queue itself, so the spell can be known only if the effect was
    // carried out within OnActionButton.
    EXPECT_TRUE(Knows(0, "SPWI203", 1));
    ASSERT_EQ(SlotItem(0, kBackpackSlot), pPotion);
    EXPECT_EQ(pPotion->GetUsageCount(0), 1);
    EXPECT_EQ(Who(0).m_curAction.m_id, waiting.m_id);
    EXPECT_EQ(Who(0).m_curAction.m_int1, waiting.m_int1);
    EXPECT_EQ(m_app->m_cMessageQueue.m_bRunAtOnce, 0);
    // The held-queue flag is masked out and may have either value; no other flag may be left
    // behind by the use.
    EXPECT_EQ(Who(0).m_flags & ~CGameAIBase::FLAG_QUEUE_HELD, 0u);
    EXPECT_EQ(Screen().m_refreshMainPanel, 1);
}

TEST_F(InventoryItemActionsTest, AUseThatNeverEndsIsGivenUpAndEverythingIsPutBack)
{
    // A member lying asleep runs no action but the instant ones: its use
    // never starts and never ends.
    Member sleeper;
    sleeper.raw = {{0x20, 0x01}};
    AddMember(sleeper);
    inventoryrig::ItemDesc potion;
    potion.name = "POTN01";
    potion.type = 9;
    potion.itemFlags = kUsableHere;
    AbilityDesc drink;
    drink.type = 3;
    drink.location = 3;
    drink.target = 5;
    drink.charges = 1;
    potion.abilities = {drink};
    potion.usage = {3, 0, 0};
    CItem* pPotion = PutItem(0, kBackpackSlot, potion);
    Open(0);
    // Confirms that the byte patched into the creature arrives as the state bit; without it the
    // potion would simply be drunk.
    ASSERT_NE(Who(0).m_derivedStats.m_stateFlags & 0x1, 0u);
    const CScriptAction waiting(1, 7);
    Who(0).SetCurrentAction(waiting);
    Describe(kBackpackControl, Inv::UseMode);

    // The call has to return by itself although the use makes no progress. The count then stays at
    // 3, and the waiting action and the queue's normal mode are back.
    Screen().OnActionButton();

    ASSERT_EQ(SlotItem(0, kBackpackSlot), pPotion);
    EXPECT_EQ(pPotion->GetUsageCount(0), 3) << "the use never happened";
    EXPECT_EQ(Who(0).m_curAction.m_id, waiting.m_id);
    EXPECT_EQ(m_app->m_cMessageQueue.m_bRunAtOnce, 0);
    EXPECT_EQ(Who(0).m_flags & ~CGameAIBase::FLAG_QUEUE_HELD, 0u);
    EXPECT_EQ(Screen().m_refreshMainPanel, 1);
}

// ---- Talking ----

TEST_F(InventoryItemActionsTest, TalkingToAnItemHandsTheConversationToTheWorldScreen)
{
    AddMember();
    Member second;
    // This byte and the position are set to distinctive values so that the record can be seen to
    // describe the item's holder, the second member, and not the first.
    second.talkByte = 0x2A;
    second.position = POINT{700, 520};
    const int32_t talkerId = AddMember(second);
    inventoryrig::ItemDesc sword;
    sword.name = "SWORDTK";
    sword.type = 20;
    sword.dialog = "DLGSWORD";
    sword.dialogName = 777;
    PutItem(1, kBackpackSlot, sword);
    Open(1);
    Describe(kBackpackControl, Inv::TalkMode);
    ASSERT_TRUE(Screen().IsActionButtonEnabled());
    // Emptied so that the conversation action looked for below can only come from this click.
    m_app->m_cMessageQueue.RemoveAll();

    Screen().OnActionButton();

    const CPendingDialogRecord& record = m_world->m_pendingDialog;
    EXPECT_EQ(record.m_dialog, CResourceName("DLGSWORD"));
    EXPECT_EQ(record.m_speakerName, 777u);
    EXPECT_EQ(record.m_objectId, talkerId);
    EXPECT_EQ(record.m_position.x, 700);
    EXPECT_EQ(record.m_position.y, 520);
    EXPECT_EQ(record.m_selector.m_instanceId, Who(1).GetAIType().m_instanceId);
    EXPECT_EQ(record.m_startKind, 0x2A);
    EXPECT_EQ(record.m_value, 10);
    EXPECT_EQ(Global("DIALOG_WITH_ITEMS"), 1);
    EXPECT_EQ(m_app->m_pCurrentScreen.load(), m_world);

    // The first party member is the one given the conversation.
    m_app->m_cMessageQueue.RunMessages();
    // The action may already be running or still be waiting, depending on how far the messages
    // got, so both the current action and the queue are searched.
    bool bFirstTalks = Who(0).m_curAction.m_id == kActionItemDialog;
    for (POSITION pos = Who(0).m_actionQueue.GetHeadPosition(); pos != nullptr;)
        bFirstTalks |= Who(0).m_actionQueue.GetNext(pos)->m_id == kActionItemDialog;
    EXPECT_TRUE(bFirstTalks);
}

TEST_F(InventoryItemActionsTest, TalkingWithTheFirstMemberInAnotherAreaOnlyClosesThePanel)
{
    AddMember();
    AddMember();
    inventoryrig::ItemDesc sword;
    sword.name = "SWORDTK";
    sword.type = 20;
    sword.dialog = "DLGSWORD";
    sword.dialogName = 777;
    PutItem(1, kBackpackSlot, sword);
    Open(1);
    Describe(kBackpackControl, Inv::TalkMode);
    ASSERT_TRUE(Screen().IsActionButtonEnabled());
    CGameArea* pOther = AddArea(1, "AR0200");
    CGameArea* pHome = Who(0).m_pArea;
    // Changed only after the button was found enabled, so the click itself is what meets the two
    // members in different areas.
    Who(0).m_pArea = pOther;
    m_app->m_cMessageQueue.RemoveAll();

    Screen().OnActionButton();

    // Put back before the checks, so the member is in the area where the rig placed him when the
    // test is taken down.
    Who(0).m_pArea = pHome;
    EXPECT_EQ(m_world->m_pendingDialog.m_objectId, -1);
    EXPECT_EQ(Global("DIALOG_WITH_ITEMS"), 0);
    EXPECT_EQ(m_app->m_pCurrentScreen.load(), m_screen);
    // The queue was emptied just before the click, so a count of 0 means that no conversation was
    // sent to anyone.
    EXPECT_EQ(m_app->m_cMessageQueue.m_list.GetCount(), 0);
}
