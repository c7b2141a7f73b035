// The work of the creature's modal states on its 51-tick phase: the party
// aura, the search for traps, hiding and turning, and the party members'
// search for secret doors, in an area loaded from an area file.
#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/object/DoorTestSupport.h"

#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "frame/Dravek.h"
#include "object/CGameContainer.h"
#include "object/CGameTrigger.h"

#include <string>
#include <vector>

namespace {

using namespace aitest;

using Writer = fixtures::AreaFileWriter;

class ModalStateTest : public DoorTest {
protected:
    // Runs the creature's phase: the k-th tick since the first on which its
    // phase falls.
    static void RunPhase(CGameSprite& creature, uint32_t k = 0)
    {
        creature.m_aiUpdateCounter = static_cast<uint32_t>(creature.GetId()) % 51 + 51 * k;
        creature.UpdateModalState();
    }

    // A closed door without cells (it blocks nothing), its box at the
    // left-top corner; its reference point is (109, 39).
    static Writer::Door PlainDoor(const char* tileName, uint32_t flags)
    {
        Writer::Door d;
        d.name = tileName;
        d.tileName = tileName;
        d.flags = 1 | flags;
        d.closedBox = {100, 20, 120, 40};
        d.openBox = {100, 20, 120, 40};
        d.closedOutline = {{100, 20}, {120, 20}, {120, 40}, {100, 40}};
        d.openOutline = d.closedOutline;
        return d;
    }
    static Writer::Region TrapRegion(uint32_t flags, uint16_t difficulty)
    {
        Writer::Region r;
        r.name = "Trap";
        r.type = 0;
        r.box = {20, 80, 40, 100};
        r.outline = {{20, 80}, {40, 80}, {40, 100}, {20, 100}};
        r.flags = flags;
        r.trapped = 1;
        r.trapDetectionDifficulty = difficulty;
        return r;
    }
    static Writer::Container TrapContainer(uint16_t difficulty)
    {
        Writer::Container c;
        c.name = "Chest";
        c.x = 150;
        c.y = 90;
        c.box = {140, 80, 160, 100};
        c.outline = {{140, 80}, {160, 80}, {160, 100}, {140, 100}};
        c.trapped = 1;
        c.trapDetectionDifficulty = difficulty;
        return c;
    }

    CGameArea& LoadArea(const Writer& writer)
    {
        m_pArea = &Load(writer.Bytes());
        SeeWholeArea(*m_pArea);
        return *m_pArea;
    }

    // The effects queued for an object, by opcode.
    std::vector<CGameEffect*> EffectsFor(int32_t id)
    {
        std::vector<CGameEffect*> effects;
        for (CMessageAddEffect* pMessage : Queued<CMessageAddEffect>())
            if (pMessage->m_targetId == id)
                effects.push_back(pMessage->m_pEffect);
        return effects;
    }
    std::vector<int16_t> TriggersSentTo(int32_t id)
    {
        std::vector<int16_t> ids;
        for (CMessageAddTrigger* pMessage : Queued<CMessageAddTrigger>())
            if (pMessage->m_targetId == id)
                ids.push_back(pMessage->m_trigger.m_id);
        return ids;
    }

    // Shares still counted for any object by any thread.
    int SharesHeld()
    {
        CGameObjectRegistry& registry = m_game->m_objectRegistry;
        int nHeld = 0;
        for (int i = 0; i <= registry.m_highestIndex; ++i)
            for (int t = 0; t < CGameObjectRegistry::kThreadCount; ++t)
                nHeld += registry.m_entries[i].m_shareCounts[t] + registry.m_entries[i].m_denyCounts[t];
        return nHeld;
    }

    // A seed after which the next turning roll (0..3) is 0.
    static unsigned SeedForTurningRollZero()
    {
        for (unsigned seed = 1;; ++seed) {
            crt::srand(seed);
            if (GetRandomInRange(4, 0) == 0)
                return seed;
        }
    }
};

// A party member notices a secret door; afterwards the door is highlighted
// again on each of the member's phases, and only then. A creature outside
// the party searches for none.
TEST_F(ModalStateTest, AFoundSecretDoorIsHighlightedOnEveryPhase)
{
    Writer w;
    w.doors.push_back(PlainDoor("DOOR01", CGameDoor::FLAG_SECRET));
    CGameArea& area = LoadArea(w);
    CGameDoor& door = *Objects<CGameDoor>(area, CGameObject::TYPE_DOOR).at(0);

    CGameSprite& stranger = NewCreature({60, 60});
    stranger.m_modalState = 2;
    RunPhase(stranger);
    EXPECT_EQ(door.m_flags & CGameDoor::FLAG_SECRET_FOUND, 0u);
    EXPECT_EQ(door.m_highlightTicks, 0);

    // Searching (modal state 2) the chance is 100.
    CGameSprite& member = NewMember({60, 60}, false);
    member.m_modalState = 2;
    RunPhase(member);
    EXPECT_NE(door.m_flags & CGameDoor::FLAG_SECRET_FOUND, 0u);
    EXPECT_EQ(door.m_highlightTicks, 204);
    ASSERT_EQ(Queued<CMessageDoorStatus>().size(), 1u);
    EXPECT_NE(Queued<CMessageDoorStatus>()[0]->m_flags & CGameDoor::FLAG_SECRET_FOUND, 0u);

    member.m_modalState = 0;
    door.m_highlightTicks = 0;
    member.m_aiUpdateCounter += 1;
    member.UpdateModalState();
    EXPECT_EQ(door.m_highlightTicks, 0);
    RunPhase(member, 1);
    EXPECT_EQ(door.m_highlightTicks, 204);
    EXPECT_EQ(Queued<CMessageDoorStatus>().size(), 1u);
}

// The trap search finds a trap that is armed, not yet found, within the
// searcher's skill and below 100, and (doors and regions) detectable; it
// marks it found, tells the object with trigger 84 and the other machines
// with the object's status message, and highlights it.
TEST_F(ModalStateTest, TheTrapSearchFindsWhatTheSkillReaches)
{
    constexpr uint32_t kDetectable = 0x8;
    constexpr uint32_t kDisarmed = 0x100;
    enum Kind { Door, Region, Container };
    struct Case {
        const char* name;
        Kind kind;
        uint32_t flags;
        uint16_t difficulty;
        int8_t skill;
        bool found;
    } cases[] = {
        {"door within skill", Door, kDetectable, 50, 50, true},
        {"door above skill", Door, kDetectable, 51, 50, false},
        {"door of difficulty 100", Door, kDetectable, 100, 127, false},
        {"door not detectable", Door, 0, 10, 50, false},
        {"region within skill", Region, kDetectable, 30, 50, true},
        {"disarmed region", Region, kDetectable | kDisarmed, 30, 50, false},
        {"container needs no flag", Container, 0, 30, 50, true},
        {"container of difficulty 100", Container, 0, 100, 127, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->m_cMessageQueue.RemoveAll();
        Writer w;
        if (c.kind == Door) {
            Writer::Door d = PlainDoor("DOOR01", c.flags);
            d.trapped = 1;
            d.trapDetectionDifficulty = c.difficulty;
            w.doors.push_back(d);
        } else if (c.kind == Region) {
            w.regions.push_back(TrapRegion(c.flags, c.difficulty));
        } else {
            w.containers.push_back(TrapContainer(c.difficulty));
        }
        CGameArea& area = LoadArea(w);
        CGameAIBase* pObject = nullptr;
        uint16_t* pDetected = nullptr;
        uint16_t* pHighlight = nullptr;
        size_t statusMessages = 0;
        if (c.kind == Door) {
            CGameDoor* pDoor = Objects<CGameDoor>(area, CGameObject::TYPE_DOOR).at(0);
            pObject = pDoor;
            pDetected = &pDoor->m_trapDetected;
            pHighlight = &pDoor->m_highlightTicks;
        } else if (c.kind == Region) {
            CGameTrigger* pRegion = Objects<CGameTrigger>(area, CGameObject::TYPE_TRIGGER_REGION).at(0);
            pObject = pRegion;
            pDetected = &pRegion->m_trapDetected;
            pHighlight = &pRegion->m_highlightTicks;
        } else {
            CGameContainer* pContainer = Objects<CGameContainer>(area, CGameObject::TYPE_CONTAINER).at(0);
            pObject = pContainer;
            pDetected = &pContainer->m_trapDetected;
            pHighlight = &pContainer->m_highlightTicks;
        }

        CGameSprite& searcher = NewMember({60, 60}, false);
        searcher.m_modalState = 2;
        searcher.m_derivedStats.m_findTraps = c.skill;
        RunPhase(searcher);

        EXPECT_EQ(*pDetected, c.found ? 1 : 0);
        EXPECT_EQ(*pHighlight, c.found ? 204 : 0);
        const std::vector<int16_t> triggers = TriggersSentTo(pObject->GetId());
        EXPECT_EQ(triggers, c.found ? std::vector<int16_t>{84} : std::vector<int16_t>{});
        if (c.kind == Door)
            statusMessages = Queued<CMessageDoorStatus>().size();
        else if (c.kind == Region)
            statusMessages = Queued<CMessageSetTrapState>().size();
        else
            statusMessages = Queued<CMessageContainerStatus>().size();
        EXPECT_EQ(statusMessages, c.found ? 1u : 0u);
        EXPECT_EQ(SharesHeld(), 0);
        m_game->m_partyCount = 0;
    }
}

// A trap found before is highlighted again on each phase of a searcher.
TEST_F(ModalStateTest, AKnownTrapIsHighlightedAgain)
{
    Writer w;
    Writer::Container chest = TrapContainer(100);
    chest.trapDetected = 1;
    w.containers.push_back(chest);
    CGameArea& area = LoadArea(w);
    CGameContainer& container = *Objects<CGameContainer>(area, CGameObject::TYPE_CONTAINER).at(0);
    CGameSprite& searcher = NewMember({60, 60}, false);
    searcher.m_modalState = 2;
    RunPhase(searcher);
    EXPECT_EQ(container.m_highlightTicks, 204);
    EXPECT_TRUE(Queued<CMessageAddTrigger>().empty());
}

// Hiding is checked on every sixth phase. An enemy in sight stops a creature
// that is not hidden yet, never one that is; a low stealth or the disabled
// ability fails. Failing leaves the modal state and waits 90 ticks; success
// gives an invisibility effect for 306 ticks.
TEST_F(ModalStateTest, AnEnemyInSightStopsOnlyACreatureNotYetHidden)
{
    struct Case {
        const char* name;
        int32_t hideRounds;   // before the phase
        int32_t hidden;
        bool enemy;
        int8_t stealth;
        uint32_t disabled;
        bool checked;
        bool hides;
    } cases[] = {
        {"hidden, enemy in sight", 5, 1, true, 127, 0, true, true},
        {"not hidden, enemy in sight", 5, 0, true, 127, 0, true, false},
        {"not hidden, no enemy", 5, 0, false, 127, 0, true, true},
        {"stealth below any roll", 5, 1, false, -1, 0, true, false},
        {"hiding disabled", 5, 1, false, 127, 1, true, false},
        {"not the sixth phase", 4, 0, true, 127, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->m_cMessageQueue.RemoveAll();
        LoadArea(Writer());
        CGameSprite& hider = NewMember({40, 60}, false);
        hider.m_modalState = 3;
        hider.m_hideRounds = c.hideRounds;
        hider.m_hiddenFlag = c.hidden;
        hider.m_derivedStats.m_stealth = c.stealth;
        hider.m_derivedStats.m_disabledButtons[0] = c.disabled;
        if (c.enemy) {
            CGameSprite& enemy = NewCreature({100, 60});
            enemy.m_typeAI.m_allegiance = 255;
        }
        m_game->m_clock.m_gameTime = 1000;
        RunPhase(hider);

        EXPECT_EQ(hider.m_hideRounds, c.hideRounds + 1);
        const std::vector<CGameEffect*> effects = EffectsFor(hider.GetId());
        if (!c.checked) {
            EXPECT_EQ(hider.m_modalState, 3);
            EXPECT_TRUE(effects.empty());
        } else if (c.hides) {
            EXPECT_EQ(hider.m_modalState, 3);
            EXPECT_EQ(hider.m_hiddenFlag, 1);
            ASSERT_EQ(effects.size(), 1u);
            EXPECT_EQ(effects[0]->opcode, 20);
            EXPECT_EQ(effects[0]->param1, 1);
            EXPECT_EQ(effects[0]->timing, CGameEffect::TIMING_RUNNING);
            EXPECT_EQ(effects[0]->duration, 1306u);
        } else {
            EXPECT_EQ(hider.m_modalState, 0);
            EXPECT_EQ(hider.m_hiddenFlag, 0);
            EXPECT_EQ(hider.m_hideRetryTicks, 90);
            EXPECT_EQ(m_game->m_actionButtons.m_highlightKind, CZvVtxButtonArray::NoKind);
            EXPECT_TRUE(effects.empty());
        }
        EXPECT_EQ(SharesHeld(), 0);
        m_game->m_partyCount = 0;
    }
}

// Turning with level T against an undead creature of level L and a roll of
// 0: from L + 5 the target is destroyed (charmed for 60 seconds, for the
// three evil alignments), from L it flees with effect 141, trigger 8 and
// action 184 for T x 51 ticks; below L nothing happens.
TEST_F(ModalStateTest, TurningMakesUndeadFleeOrDestroysThem)
{
    enum Outcome { Nothing, Flee, Destroy, Charm };
    struct Case {
        const char* name;
        int16_t turning;
        uint8_t alignment;
        Outcome outcome;
    } cases[] = {
        {"T = L + 4", 7, 0x11, Flee},
        {"T = L", 3, 0x11, Flee},
        {"T = L - 1", 2, 0x11, Nothing},
        {"T = L + 5", 8, 0x11, Destroy},
        {"T = L + 5, alignment 0x13", 8, 0x13, Charm},
        {"T = L + 5, alignment 0x23", 8, 0x23, Charm},
        {"T = L + 5, alignment 0x33", 8, 0x33, Charm},
    };
    const unsigned seed = SeedForTurningRollZero();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->m_cMessageQueue.RemoveAll();
        LoadArea(Writer());
        // Outside the party: no roll for secret doors comes first.
        CGameSprite& turner = NewCreature({40, 60});
        turner.m_typeAI.m_allegiance = 4;
        turner.m_modalState = 4;
        turner.m_derivedStats.m_turnUndeadLevel = c.turning;
        CGameSprite& undead = NewCreature({100, 60});
        undead.m_typeAI = CAIObjectType(255, 4, 1, 2, 0, 1, c.alignment, undead.GetId());
        undead.m_derivedStats.m_level1 = 3;
        crt::srand(seed);
        RunPhase(turner);

        const std::vector<CGameEffect*> effects = EffectsFor(undead.GetId());
        const std::vector<int16_t> triggers = TriggersSentTo(undead.GetId());
        const std::vector<CMessageInsertAction*> actions = Queued<CMessageInsertAction>();
        switch (c.outcome) {
        case Nothing:
            EXPECT_TRUE(effects.empty());
            EXPECT_TRUE(triggers.empty());
            EXPECT_TRUE(actions.empty());
            break;
        case Flee:
            ASSERT_EQ(effects.size(), 1u);
            EXPECT_EQ(effects[0]->opcode, 141);
            EXPECT_EQ(triggers, std::vector<int16_t>{8});
            ASSERT_EQ(actions.size(), 1u);
            EXPECT_EQ(actions[0]->m_targetId, undead.GetId());
            EXPECT_EQ(actions[0]->m_action.m_id, 184);
            EXPECT_EQ(actions[0]->m_action.m_int1, c.turning * 51);
            EXPECT_EQ(actions[0]->m_action.m_selector2.m_instanceId, turner.GetId());
            break;
        case Destroy:
            ASSERT_EQ(effects.size(), 1u);
            EXPECT_EQ(effects[0]->opcode, 13);
            EXPECT_EQ(effects[0]->param2, 8);
            EXPECT_EQ(effects[0]->sourceId, turner.GetId());
            EXPECT_TRUE(triggers.empty());
            EXPECT_TRUE(actions.empty());
            break;
        case Charm:
            ASSERT_EQ(effects.size(), 1u);
            EXPECT_EQ(effects[0]->opcode, 5);
            EXPECT_EQ(effects[0]->param2, 3);
            EXPECT_EQ(effects[0]->timing, CGameEffect::TIMING_DURATION);
            EXPECT_EQ(effects[0]->duration, 60u);
            break;
        }
        EXPECT_TRUE(EffectsFor(turner.GetId()).empty());
        EXPECT_EQ(SharesHeld(), 0);
    }
}

// The aura gives every party member the four effects until the end of the
// period.
TEST_F(ModalStateTest, TheAuraReachesEveryPartyMemberForOnePeriod)
{
    LoadArea(Writer());
    CGameSprite& leader = NewMember({40, 60}, false);
    CGameSprite& other = NewMember({100, 60}, false);
    leader.m_modalState = 1;
    m_game->m_clock.m_gameTime = 2000;
    RunPhase(leader);
    for (CGameSprite* pMember : {&leader, &other}) {
        std::vector<uint16_t> opcodes;
        for (CGameEffect* pEffect : EffectsFor(pMember->GetId())) {
            opcodes.push_back(pEffect->opcode);
            EXPECT_EQ(pEffect->timing, CGameEffect::TIMING_RUNNING);
            EXPECT_EQ(pEffect->duration, 2051u);
            EXPECT_EQ(pEffect->sourceId, leader.GetId());
        }
        EXPECT_EQ(opcodes, (std::vector<uint16_t>{142, 23, 161, 101}));
    }
}

} // namespace
