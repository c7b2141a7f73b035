// The creature statistic actions: hit points (and a door's strength), the
// stat change shown over the creature, proficiencies, counters and
// experience for one creature.
#include "object/CGameAIBase.h"

#include "effect/CGameEffect.h"
#include "message/CMessage.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"

#include "CreatureActionTest.h"
#include "kelvor/game/FeedbackShown.h"

namespace {

class CreatureStatActionsTest : public CreatureActionTest {};

TEST_F(CreatureStatActionsTest, StatChangeFloatsTheNameAndTheChange)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature("STRANGER");
    *Field(creature, CGameSprite::OFS_STRENGTH) = 12;
    struct Case {
        // Mode 0 floats a gain and mode 1 a loss. A zero amount floats nothing, and neither does
        // statistic 9.
        int32_t stat, mode, amount;
        const char* text;   // null: nothing floats
        DWORD colour;
    };
    // A lowered armour class is good news; any other loss is shown in red.
    const Case cases[] = {
        {2, 1, 1, "Armor Class -1", 0xFA00},
        {2, 0, 3, "Armor Class +3", 0xFA00},
        {36, 0, 2, "Strength +2", 0xFA00},
        {36, 1, 1, "Strength -1", 0xFF},
        {36, 0, 0, nullptr, 0},
        {9, 0, 4, nullptr, 0},
    };
    for (const Case& c : cases) {
        // Texts left from the case before would otherwise be counted with this one's.
        ClearFloating();
        EXPECT_EQ(RunAt(runner, Action3(217, c.stat, c.mode, c.amount), creature), -1);
        std::vector<const CFloatMessage*> shown;
        for (const CFloatMessage* pText : Floating())
            if (pText->m_colour != 0xBED7D7)   // the creature's own remark
                shown.push_back(pText);
        if (c.text == nullptr) {
            EXPECT_TRUE(shown.empty()) << c.stat;
            continue;
        }
        // An assertion and not an expectation, since the lines below read the first element.
        ASSERT_EQ(shown.size(), 1u) << c.text;
        EXPECT_EQ(shown[0]->m_text, c.text);
        EXPECT_EQ(shown[0]->m_colour, c.colour) << c.text;
        // The text belongs to the target creature, not to the runner that performs the action.
        EXPECT_EQ(shown[0]->m_objectId, creature.GetId());
        EXPECT_EQ(shown[0]->m_flags, 7);
        EXPECT_EQ(shown[0]->m_expiryTime, 1052u);
        EXPECT_EQ(shown[0]->m_pendingFontName, "VSHRFONT");
    }
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(CreatureStatActionsTest, HitPointsByModeAndAmount)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature();

    // Two six-sided dice plus 1.
    for (int i = 0; i < 30; ++i) {
        SetHitPoints(creature, 10, 100);
        // The amount packs a dice roll: bits 12 to 15 hold the number of dice, bits 4 to 11 the
        // sides and bits 0 to 3 the bonus. 0x2061 is therefore 2 dice of 6 sides plus 1, a roll of
        // 3 to 13, which takes 10 hit points to between 13 and 23. The loop repeats it because one
        // roll could fall inside the range by luck.
        EXPECT_EQ(RunAt(runner, Action3(259, 0, 0x2061), creature), -1);
        EXPECT_GE(HitPoints(creature), 13);
        EXPECT_LE(HitPoints(creature), 23);
    }
    struct Case {
        int32_t mode, amount, before, after;
    };
    // Mode 3 sets, mode 1 subtracts and the others add. Results are held between 1 and 32767: 10 -
    // 40 gives 1, and 30000 + 4000 gives 32767. The amount 0x10064 is 65636, with bits 12 to 15
    // clear, so it is a plain number; it is used whole, since cutting it to 16 bits would leave
    // 100. The creature's maximum of 100 does not limit the result.
    const Case cases[] = {
        {3, 0, 10, 1},         // held at 1
        {1, 4, 10, 6},
        {1, 40, 10, 1},
        {2, 7, 10, 17},        // any other mode adds
        {0, 4000, 30000, 32767},  // no dice code (bits 12 to 15 clear); held where the field can keep it
        {3, 0x10064, 5, 32767},
    };
    for (const Case& c : cases) {
        SetHitPoints(creature, c.before, 100);
        EXPECT_EQ(RunAt(runner, Action3(259, c.mode, c.amount), creature), -1);
        EXPECT_EQ(HitPoints(creature), c.after) << c.mode << " " << c.amount;
    }
    // -5 has bits 12 to 15 set: fifteen dice of 255 sides plus 11.
    SetHitPoints(creature, 10, 100);
    RunAt(runner, Action3(259, 0, -5), creature);
    // In 16 bits -5 is 0xFFFB: F dice, FF sides and a bonus of B. The lowest total has each die at
    // 1, which is 10 + 15 + 11 = 36, and the highest is 10 + 3825 + 11 = 3846.
    EXPECT_GE(HitPoints(creature), 10 + 15 + 11);
    EXPECT_LE(HitPoints(creature), 10 + 15 * 255 + 11);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(CreatureStatActionsTest, HitPointsOfDoorsAndOtherObjects)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR);
    door.SetStrength(20);
    EXPECT_EQ(RunAt(runner, Action3(259, 0, 5), door), -1);
    // A door's strength follows the same modes and limits as hit points. Each step starts from the
    // value the last one left: 20 + 5 is 25, then 65636 is held at 32767, and taking 65636 from
    // that falls below 1 and is held there.
    EXPECT_EQ(door.GetStrength(), 25);
    RunAt(runner, Action3(259, 3, 0x10064), door);
    EXPECT_EQ(door.GetStrength(), 32767);
    RunAt(runner, Action3(259, 1, 0x10064), door);
    EXPECT_EQ(door.GetStrength(), 1);

    CGameContainer& container = Register(new CGameContainer, CGameObject::TYPE_CONTAINER);
    // A target of the wrong kind answers -2, while a selector that matches nothing answers -1, so
    // the two cases must not be merged.
    EXPECT_EQ(RunAt(runner, Action3(259, 0, 5), container), -2);
    runner.m_curAction = Action3(259, 0, 5);
    runner.m_curAction.m_selector2 = CAIObjectType::NOTHING;
    EXPECT_EQ(runner.ExecuteAction(), -1);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(CreatureStatActionsTest, RestoringHitPoints)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature();
    SetHitPoints(creature, 3, 30);
    // The flag alone makes the creature count as dead here, since it still has 3 hit points.
    // Action 216 leaves such a creature as it is; action 305 restores it regardless.
    creature.GetDerivedStats().m_stateFlags = CComputedStats::STATE_DEAD;
    EXPECT_EQ(RunAt(runner, Action(216, 0), creature), -1);
    EXPECT_EQ(HitPoints(creature), 3);
    EXPECT_EQ(RunAt(runner, Action(305, 0), creature), -1);
    EXPECT_EQ(HitPoints(creature), 30);

    // Clearing the flag shows that it was what held action 216 back.
    creature.GetDerivedStats().m_stateFlags = 0;
    SetHitPoints(creature, 3, 30);
    RunAt(runner, Action(216, 0), creature);
    EXPECT_EQ(HitPoints(creature), 30);
    // A maximum beyond what the signed current value can hold.
    SetHitPoints(creature, 3, 40000);
    RunAt(runner, Action(216, 0), creature);
    // Stored unchecked in a signed 16-bit field, 40000 would read back as -25536, so the restored
    // value stops at 32767.
    EXPECT_EQ(HitPoints(creature), 32767);
}

TEST_F(CreatureStatActionsTest, Proficiencies)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature();
    // Points at the raw byte, because GetProficiency alone would not show what happens to the
    // other bits.
    uint8_t* pSlot2 = Field(creature, CGameSprite::OFS_PROFICIENCIES + 2);
    // Level 2 plus 7 is 9, of which the slot keeps three bits; the upper
    // five bits of the byte stay.
    *pSlot2 = 0xA2;
    EXPECT_EQ(RunAt(runner, Action3(265, 2, 7), creature), -1);
    // 0xA2 is 1010 0010 in binary, with level 2 in the low three bits. The sum 9 is 1001, of which
    // 001 is kept, and the upper bits add back 0xA0. The level wraps and does not stop at 7, so a
    // raise can leave it lower than before.
    EXPECT_EQ(*pSlot2, 0xA1);
    EXPECT_EQ(creature.GetProficiency(2), 1);
    // A slot outside 0..5 changes nothing.
    std::vector<uint8_t> before(creature.m_baseStats, creature.m_baseStats + CGameSprite::BASE_STATS_SIZE);
    // The whole block of base statistics is compared, so that a write just before or after the six
    // slots would be noticed.
    EXPECT_EQ(RunAt(runner, Action3(265, 6, 1), creature), -1);
    EXPECT_EQ(RunAt(runner, Action3(265, -1, 1), creature), -1);
    EXPECT_EQ(std::vector<uint8_t>(creature.m_baseStats, creature.m_baseStats + CGameSprite::BASE_STATS_SIZE),
              before);
}

TEST_F(CreatureStatActionsTest, UnspentProficiencyPoints)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& hero = NewCreature("HERO");
    hero.SetProficiencyPoints(1);
    // 1 - 3 would be negative and is held at 0. A loss also passes without any remark, neither
    // over the creature nor in the panel.
    EXPECT_EQ(RunAt(runner, Action(277, -3), hero), -1);
    EXPECT_EQ(hero.GetProficiencyPoints(), 0);
    EXPECT_TRUE(Floating().empty());
    EXPECT_TRUE(m_screen->lines.empty());

    // A gain is remarked on over the creature and in the panel.
    hero.SetProficiencyPoints(250);
    EXPECT_EQ(RunAt(runner, Action(277, 10), hero), -1);
    // 250 + 10 is 260, held at 255, the most a byte can keep.
    EXPECT_EQ(hero.GetProficiencyPoints(), 255);
    const auto texts = Floating();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->m_text, "I could learn more");
    EXPECT_EQ(texts[0]->m_colour, 0xBED7D7u);
    EXPECT_EQ(texts[0]->m_objectId, hero.GetId());
    ASSERT_EQ(m_screen->lines.size(), 1u);
    EXPECT_EQ(m_screen->lines[0].text, "I could learn more");
    EXPECT_EQ(m_screen->lines[0].textColor, 0xC8FFC8u);
}

TEST_F(CreatureStatActionsTest, Counters)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature();
    EXPECT_EQ(RunAt(runner, Action3(273, 3, 70000), creature), -1);
    // Action 273 sets the counter and keeps the low 16 bits: 70000 - 65536 is 4464.
    EXPECT_EQ(creature.GetCounter(3), static_cast<int16_t>(70000));
    EXPECT_EQ(RunAt(runner, Action3(273, 4, 32767), creature), -1);
    EXPECT_EQ(RunAt(runner, Action3(274, 4, 1), creature), -1);
    // Action 274 adds, and counters wrap where hit points and proficiency points are held at a
    // limit: 32767 + 1 becomes -32768, and taking 2 from that gives 32766.
    EXPECT_EQ(creature.GetCounter(4), -32768);
    EXPECT_EQ(RunAt(runner, Action3(274, 4, -2), creature), -1);
    EXPECT_EQ(creature.GetCounter(4), 32766);
    // No counter 10: nothing changes.
    EXPECT_EQ(RunAt(runner, Action3(273, 10, 5), creature), -1);
    EXPECT_EQ(RunAt(runner, Action3(274, 10, 5), creature), -1);
    // Goes through each counter, so that a write for index 10 landing in a valid one would show
    // up.
    for (int i = 0; i < CGameSprite::NUM_COUNTERS; ++i)
        EXPECT_EQ(creature.GetCounter(i), i == 3 ? static_cast<int16_t>(70000) : (i == 4 ? 32766 : 0)) << i;
}

TEST_F(CreatureStatActionsTest, ExperienceForOneCreature)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature();
    // Has to come before the action, which writes its feedback line while it runs.
    feedbacktest::ShowFeedbackOnWorld(*m_app);
    EXPECT_EQ(RunAt(runner, Action(306, 750), creature), -1);
    // The award is not applied directly: it waits in the queue as an effect that names the
    // creature as both caller and target, so the runner does not appear in it.
    const auto messages = Queued<CMessageAddEffect>();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->m_callerId, creature.GetId());
    EXPECT_EQ(messages[0]->m_targetId, creature.GetId());
    EXPECT_EQ(messages[0]->m_pEffect->opcode, 104);
    EXPECT_EQ(messages[0]->m_pEffect->param1, 750);
    // Only the low byte of the timing is compared.
    EXPECT_EQ(messages[0]->m_pEffect->timing & 0xFF, 1);
    // The experience line names the award.
    EXPECT_EQ(feedbacktest::PanelLines(*m_app), std::vector<std::string>{"750"});
    // The action now names the experience sound.
    EXPECT_EQ(runner.m_curAction.m_string1, "sptr_02");
    EXPECT_EQ(runner.m_curAction.m_id, 306);
}

TEST_F(CreatureStatActionsTest, WithoutACreatureNothingChanges)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR);
    struct Case {
        int16_t id;
        int16_t result;
    };
    // Only the two counter actions report -2 here; the others count as finished.
    const Case cases[] = {{216, -1}, {217, -1}, {265, -1}, {273, -2}, {274, -2},
                          {277, -1}, {305, -1}, {306, -1}};
    for (const Case& c : cases) {
        // Each id is tried twice, first on a door, which is found but is no creature, and then
        // with a selector that matches nothing. Both must give the same result.
        EXPECT_EQ(RunAt(runner, Action3(c.id, 1, 1, 1), door), c.result) << c.id;
        // Built afresh, so nothing the first run may have changed in the action carries over.
        runner.m_curAction = Action3(c.id, 1, 1, 1);
        runner.m_curAction.m_selector2 = CAIObjectType::NOTHING;
        EXPECT_EQ(runner.ExecuteAction(), c.result) << c.id;
    }
    EXPECT_TRUE(Queued<CMessage>().empty());
    EXPECT_TRUE(Floating().empty());
    EXPECT_EQ(SharesHeld(), 0);
}

} // namespace
