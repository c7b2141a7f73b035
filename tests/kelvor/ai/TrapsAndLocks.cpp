// Removing traps, picking locks and forcing them, on doors, containers and
// trigger regions of an area loaded from an area file; and the demo's thief
// at work on the demo chest, and the demo's summoning tables.
#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/ai/FeedbackProbe.h"
#include "kelvor/object/DoorTestSupport.h"

#include "ai/ObjCreatureAI.h"
#include "area/CPathSearch.h"
#include "effect/CGameEffect.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TwoDaWriter.h"
#include "app/C2daTable.h"
#include "game/CRuleTables.h"
#include "object/CGameContainer.h"
#include "object/CGameTrigger.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace aitest;

using Writer = fixtures::AreaFileWriter;

// Luck 9 makes every roll 9: the skill value is the skill plus 9.
constexpr int8_t kSureLuck = 9;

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

class TrapsAndLocksTest : public DoorTest {
protected:
    // A closed door without cells at the top left; its position is (109, 39),
    // its use points (110, 60) and (110, 10).
    static Writer::Door PlainDoor(uint32_t flags)
    {
        Writer::Door d;
        d.name = "Door1";
        d.tileName = "DOOR01";
        d.flags = 1 | flags;   // the file's closed bit
        d.closedBox = {100, 20, 120, 40};
        d.openBox = {100, 20, 120, 40};
        d.closedOutline = {{100, 20}, {120, 20}, {120, 40}, {100, 40}};
        d.openOutline = d.closedOutline;
        d.usePoints[0] = {110, 60};
        d.usePoints[1] = {110, 10};
        return d;
    }
    static Writer::Container Chest(uint32_t flags)
    {
        Writer::Container c;
        c.name = "Chest";
        c.x = 150;
        c.y = 90;
        c.box = {140, 80, 160, 100};
        c.outline = {{140, 80}, {160, 80}, {160, 100}, {140, 100}};
        c.flags = flags;
        return c;
    }
    static Writer::Region TrapRegion(uint32_t flags)
    {
        Writer::Region r;
        r.name = "Trap";
        r.type = 0;
        r.box = {20, 80, 40, 100};
        r.outline = {{20, 80}, {40, 80}, {40, 100}, {20, 100}};
        r.flags = flags;
        r.trapped = 1;
        return r;
    }

    void SetUp() override
    {
        DoorTest::SetUp();
        m_feedback = std::make_unique<FeedbackProbe>(*m_app, *m_game, m_dir / "feedback.tlk");
    }
    void TearDown() override
    {
        m_feedback.reset();
        DropPathRequests(*m_game);
        DoorTest::TearDown();
    }

    CGameArea& LoadArea(const Writer& writer)
    {
        m_pArea = &Load(writer.Bytes());
        SeeWholeArea(*m_pArea);
        return *m_pArea;
    }
    template <class T>
    T& Only(uint8_t type)
    {
        auto objects = Objects<T>(*m_pArea, type);
        EXPECT_EQ(objects.size(), 1u);
        return *objects.at(0);
    }

    // A creature standing on the object's point, its roll made certain.
    CGameSprite& Actor(const POINT& at)
    {
        CGameSprite& actor = NewCreature(at);
        actor.m_derivedStats.m_luck = kSureLuck;
        FeedbackProbe::Speaker(actor);
        return actor;
    }

    // The feedback shown over the actor since the last call: the line of
    // the category, or nothing for -1.
    std::vector<std::string> Said(CGameSprite& actor) { return m_feedback->Shown(actor.GetId()); }
    static std::vector<std::string> Line(int32_t category)
    {
        return category < 0 ? std::vector<std::string>{} : std::vector<std::string>{FeedbackProbe::Line(category)};
    }
    std::unique_ptr<FeedbackProbe> m_feedback;

    std::vector<int16_t> TriggersSentTo(int32_t id)
    {
        std::vector<int16_t> ids;
        for (CMessageAddTrigger* pMessage : Queued<CMessageAddTrigger>())
            if (pMessage->m_targetId == id)
                ids.push_back(pMessage->m_trigger.m_id);
        return ids;
    }
    bool WokeScriptsOf(int32_t id)
    {
        for (CMessageForceScripts* pMessage : Queued<CMessageForceScripts>())
            if (pMessage->m_targetId == id && pMessage->m_value == 1)
                return true;
        return false;
    }
    void RunMessages()
    {
        for (int n = 0; n < 4 && m_app->m_cMessageQueue.m_list.GetCount() > 0; ++n)
            m_app->m_cMessageQueue.RunMessages();
    }
};

// Every kind of trapped object against a skill value of 40: the triggers,
// what happens to the trap and the state message that carries it.
TEST_F(TrapsAndLocksTest, TrapRemovalBeatsMissesOrSetsOffTheTrap)
{
    enum Kind { Door, Region, Container };
    struct Case {
        const char* name;
        Kind kind;
        uint32_t flags;
        uint16_t difficulty;
        int8_t skill;
        std::vector<int16_t> triggers;
        bool trapStays;
        size_t statusMessages;
        int32_t said;   // 34 removed, 35 failed
    } cases[] = {
        {"door beaten", Door, 0, 30, 31, {86}, false, 1, 34},
        {"door missed by 30", Door, 0, 70, 31, {82, 95}, false, 1, 35},
        {"re-arming door missed by 30", Door, CGameDoor::FLAG_RESET_TRAP, 70, 31, {82, 95}, true, 0, 35},
        {"door missed by 20", Door, 0, 60, 31, {95}, true, 0, 35},
        {"door of 100 against 120", Door, 0, 100, 111, {82, 95}, false, 1, 35},
        {"region beaten", Region, 0, 30, 31, {86}, false, 1, 34},
        {"region missed by 30", Region, 0, 70, 31, {76, 95}, true, 0, 35},
        {"switched-off region", Region, CGameTrigger::FLAG_DEACTIVATED, 30, 31, {}, true, 0, -1},
        {"container beaten", Container, 0, 30, 31, {86}, false, 1, 34},
        {"container missed by 30", Container, 0, 70, 31, {82, 95}, false, 1, 35},
        {"re-arming container missed by 30", Container, CGameContainer::FLAG_RESET_TRAP, 70, 31, {82, 95}, true, 0, 35},
        {"container of 100 against 120", Container, 0, 100, 111, {82, 95}, false, 1, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->m_cMessageQueue.RemoveAll();
        Writer w;
        if (c.kind == Door) {
            Writer::Door d = PlainDoor(c.flags);
            d.trapped = 1;
            d.trapRemovalDifficulty = c.difficulty;
            w.doors.push_back(d);
        } else if (c.kind == Region) {
            w.regions.push_back(TrapRegion(c.flags));
        } else {
            Writer::Container chest = Chest(c.flags);
            chest.trapped = 1;
            chest.trapDetected = 1;
            chest.trapRemovalDifficulty = c.difficulty;
            w.containers.push_back(chest);
        }
        LoadArea(w);
        CGameAIBase* pObject = nullptr;
        uint16_t* pTrapped = nullptr;
        size_t statusMessages = 0;
        if (c.kind == Door) {
            CGameDoor& door = Only<CGameDoor>(CGameObject::TYPE_DOOR);
            door.m_highlightTicks = 50;
            pObject = &door;
            pTrapped = &door.m_trapped;
        } else if (c.kind == Region) {
            // The region's removal difficulty is not in the writer's record.
            CGameTrigger& region = Only<CGameTrigger>(CGameObject::TYPE_TRIGGER_REGION);
            region.m_trapRemovalDifficulty = c.difficulty;
            pObject = &region;
            pTrapped = &region.m_trapped;
        } else {
            CGameContainer& container = Only<CGameContainer>(CGameObject::TYPE_CONTAINER);
            pObject = &container;
            pTrapped = &container.m_trapped;
        }
        CGameSprite& actor = Actor(pObject->m_pos);
        actor.m_derivedStats.m_findTraps = c.skill;

        EXPECT_EQ(actor.RemoveTraps(pObject), kDone);
        EXPECT_EQ(Said(actor), Line(c.said));
        EXPECT_TRUE(WokeScriptsOf(pObject->GetId()));
        EXPECT_EQ(TriggersSentTo(pObject->GetId()), c.triggers);
        EXPECT_EQ(*pTrapped != 0, c.trapStays);
        if (c.kind == Door) {
            statusMessages = Queued<CMessageDoorStatus>().size();
            if (c.triggers == std::vector<int16_t>{86})
                EXPECT_EQ(static_cast<CGameDoor*>(pObject)->m_highlightTicks, 0);
        } else if (c.kind == Region) {
            statusMessages = Queued<CMessageSetTrapState>().size();
            if (statusMessages == 1)
                EXPECT_EQ(Queued<CMessageSetTrapState>()[0]->m_trapped, 0);
        } else {
            statusMessages = Queued<CMessageContainerStatus>().size();
            if (c.triggers == std::vector<int16_t>{86})
                EXPECT_EQ(static_cast<CGameContainer*>(pObject)->m_trapDetected, 0);
        }
        EXPECT_EQ(statusMessages, c.statusMessages);
        actor.RemoveFromArea();
    }
}

// Locks on doors and containers against picking: a door gives way at once,
// a container only when its message runs; 100 holds against any skill and
// a skill at or below zero opens nothing.
TEST_F(TrapsAndLocksTest, LockPickingOpensADoorAtOnceAndAContainerByItsMessage)
{
    struct Case {
        const char* name;
        bool door;
        bool locked;
        int32_t difficulty;
        int8_t skill;
        std::vector<int16_t> triggers;
        int32_t said;   // 32 picked, 33 resisted
    } cases[] = {
        {"container of 45 against 49", false, true, 45, 40, {87}, 32},
        {"door of 45 against 49", true, true, 45, 40, {87}, 32},
        {"container of 100", false, true, 100, 127, {96}, 33},
        {"door of 100", true, true, 100, 127, {96}, 33},
        {"door of 49 against 49", true, true, 49, 40, {96}, 33},
        {"container of 0 against -11", false, true, 0, -20, {96}, 33},
        {"unlocked container", false, false, 0, 40, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->m_cMessageQueue.RemoveAll();
        Writer w;
        if (c.door) {
            Writer::Door d = PlainDoor(c.locked ? CGameDoor::FLAG_LOCKED : 0);
            d.lockDifficulty = static_cast<uint32_t>(c.difficulty);
            w.doors.push_back(d);
        } else {
            Writer::Container chest = Chest(c.locked ? CGameContainer::FLAG_LOCKED : 0);
            chest.lockDifficulty = static_cast<uint16_t>(c.difficulty);
            w.containers.push_back(chest);
        }
        LoadArea(w);
        CGameAIBase* pObject = c.door ? static_cast<CGameAIBase*>(&Only<CGameDoor>(CGameObject::TYPE_DOOR))
                                      : &Only<CGameContainer>(CGameObject::TYPE_CONTAINER);
        auto locked = [&]() {
            return c.door ? static_cast<CGameDoor*>(pObject)->IsLocked()
                          : (static_cast<CGameContainer*>(pObject)->m_flags & CGameContainer::FLAG_LOCKED) != 0;
        };
        CGameSprite& actor = Actor(pObject->m_pos);
        actor.m_derivedStats.m_lockPicking = c.skill;

        EXPECT_EQ(actor.PickLock(pObject), kDone);
        EXPECT_EQ(Said(actor), Line(c.said));
        EXPECT_TRUE(WokeScriptsOf(pObject->GetId()));
        EXPECT_EQ(TriggersSentTo(pObject->GetId()), c.triggers);
        const bool bPicked = c.triggers == std::vector<int16_t>{87};
        const auto flagMessages = Queued<CMessageSetOpenableFlags>();
        ASSERT_EQ(flagMessages.size(), bPicked ? 1u : 0u);
        if (bPicked) {
            EXPECT_EQ(flagMessages[0]->m_targetId, pObject->GetId());
            EXPECT_EQ(flagMessages[0]->m_flags & (c.door ? CGameDoor::FLAG_LOCKED : CGameContainer::FLAG_LOCKED), 0u);
            // The door is open to the picker at once; the container waits.
            EXPECT_EQ(locked(), !c.door);
        } else {
            EXPECT_EQ(locked(), c.locked);
        }
        RunMessages();
        EXPECT_EQ(locked(), c.locked && !bPicked);
        actor.RemoveFromArea();
    }
}

// An invisible picker is shown on every attempt; a visible one is not.
TEST_F(TrapsAndLocksTest, AnInvisiblePickerIsShown)
{
    Writer w;
    Writer::Container chest = Chest(CGameContainer::FLAG_LOCKED);
    chest.lockDifficulty = 100;
    w.containers.push_back(chest);
    LoadArea(w);
    CGameContainer& container = Only<CGameContainer>(CGameObject::TYPE_CONTAINER);
    for (bool invisible : {true, false}) {
        SCOPED_TRACE(invisible ? "invisible" : "visible");
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite& actor = Actor(container.m_pos);
        actor.m_derivedStats.m_stateFlags = invisible ? creatureai::kStateInvisible : 0;
        EXPECT_EQ(actor.PickLock(&container), kDone);
        std::vector<CMessageAddEffect*> effects = Queued<CMessageAddEffect>();
        ASSERT_EQ(effects.size(), invisible ? 1u : 0u);
        if (invisible) {
            EXPECT_EQ(effects[0]->m_targetId, actor.GetId());
            EXPECT_EQ(effects[0]->m_pEffect->opcode, CGameEffect::OPCODE_FORCE_VISIBLE);
            EXPECT_EQ(effects[0]->m_pEffect->sourceId, actor.GetId());
        }
        actor.RemoveFromArea();
    }
}

// Forcing: strength from the two tables against the lock. A beaten door
// ends unlocked, marked forced and open; an unlocked one is left closed.
TEST_F(TrapsAndLocksTest, ForcingALockUsesStrengthAndOpensTheDoor)
{
    // Column 2 is the bending value, by row: strength 18 gives 40, no extra
    // strength 5.
    fixtures::TwoDaWriter strength("0");
    strength.Columns({"A", "B", "C"});
    for (int score = 0; score <= 18; ++score)
        strength.Row(std::to_string(score), {"0", "0", score == 18 ? "40" : "0"});
    m_game->m_ruleTables.STRMOD.Parse(strength.Text().c_str());
    m_game->m_ruleTables.STRMODEX.Parse(
        fixtures::TwoDaWriter("0").Columns({"A", "B", "C"}).Row("0", {"0", "0", "5"}).Text().c_str());
    struct Case {
        const char* name;
        bool door;
        bool locked;
        int32_t difficulty;
        std::vector<int16_t> triggers;
        bool opened;
        int32_t said;   // 46 forced or not locked, 47 resisted
    } cases[] = {
        {"locked door of 50 against 54", true, true, 50, {87}, true, 46},
        {"locked door of 54 against 54", true, true, 54, {}, false, 47},
        {"locked door of 100", true, true, 100, {}, false, 47},
        {"unlocked door", true, false, 0, {}, false, 46},
        {"locked container of 50", false, true, 50, {87}, true, 46},
        {"locked container of 60", false, true, 60, {96}, false, 47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->m_cMessageQueue.RemoveAll();
        Writer w;
        if (c.door) {
            Writer::Door d = PlainDoor(c.locked ? CGameDoor::FLAG_LOCKED : 0);
            d.lockDifficulty = static_cast<uint32_t>(c.difficulty);
            w.doors.push_back(d);
        } else {
            Writer::Container chest = Chest(CGameContainer::FLAG_LOCKED);
            chest.lockDifficulty = static_cast<uint16_t>(c.difficulty);
            w.containers.push_back(chest);
        }
        LoadArea(w);
        CGameAIBase* pObject = c.door ? static_cast<CGameAIBase*>(&Only<CGameDoor>(CGameObject::TYPE_DOOR))
                                      : &Only<CGameContainer>(CGameObject::TYPE_CONTAINER);
        const POINT at = c.door ? POINT{110, 60} : pObject->m_pos;
        CGameSprite& actor = Actor(at);
        actor.m_derivedStats.m_strength = 18;
        actor.m_derivedStats.m_strengthExtra = 0;

        EXPECT_EQ(actor.ForceOpen(pObject), kDone);
        EXPECT_EQ(Said(actor), Line(c.said));
        EXPECT_EQ(TriggersSentTo(pObject->GetId()), c.triggers);
        if (c.door) {
            CGameDoor& door = *static_cast<CGameDoor*>(pObject);
            EXPECT_EQ(door.IsLocked(), c.locked && !c.opened);
            EXPECT_EQ((door.m_flags & 0x10) != 0, c.opened);
            EXPECT_EQ(door.IsOpen(), c.opened);
        } else {
            const auto flagMessages = Queued<CMessageSetOpenableFlags>();
            ASSERT_EQ(flagMessages.size(), c.opened ? 1u : 0u);
            RunMessages();
            EXPECT_EQ((static_cast<CGameContainer*>(pObject)->m_flags & CGameContainer::FLAG_LOCKED) != 0, !c.opened);
        }
        actor.RemoveFromArea();
    }
}

// Reach: 4 cells along one axis is close enough to disarm or pick, not to
// force (which walks first, toward the door's nearer use point); a target
// that is no door, container or region fails before any message.
TEST_F(TrapsAndLocksTest, ReachDecidesWhetherTheActorWalksFirst)
{
    Writer w;
    Writer::Container chest = Chest(CGameContainer::FLAG_LOCKED);
    chest.trapped = 1;
    chest.trapRemovalDifficulty = 100;
    chest.lockDifficulty = 100;
    w.containers.push_back(chest);
    LoadArea(w);
    CGameContainer& container = Only<CGameContainer>(CGameObject::TYPE_CONTAINER);
    const POINT cell = creatureai::SearchCellOf(container.m_pos);
    CGameSprite& actor = Actor(Centre(cell.x - 4, cell.y));

    EXPECT_EQ(actor.RemoveTraps(&container), kDone);
    EXPECT_EQ(TriggersSentTo(container.GetId()), (std::vector<int16_t>{82, 95}));
    m_app->m_cMessageQueue.RemoveAll();
    EXPECT_EQ(actor.PickLock(&container), kDone);
    EXPECT_EQ(TriggersSentTo(container.GetId()), std::vector<int16_t>{96});
    m_app->m_cMessageQueue.RemoveAll();
    EXPECT_NE(actor.ForceOpen(&container), kDone);
    EXPECT_TRUE(WokeScriptsOf(container.GetId()));
    EXPECT_TRUE(TriggersSentTo(container.GetId()).empty());
    EXPECT_EQ(actor.m_destination.x, container.m_pos.x);
    EXPECT_EQ(actor.m_destination.y, container.m_pos.y);

    m_app->m_cMessageQueue.RemoveAll();
    CGameSprite& other = Actor(actor.m_pos);
    EXPECT_EQ(actor.RemoveTraps(&other), kFailed);
    EXPECT_EQ(actor.PickLock(nullptr), kFailed);
    EXPECT_EQ(actor.ForceOpen(&other), kFailed);
    EXPECT_EQ(m_app->m_cMessageQueue.m_list.GetCount(), 0);
}

// The demo: the party's thief, read from the demo folder, stands at the
// demo chest, whose lock is left open, and removes its trap.
class DemoChestTest : public TrapsAndLocksTest {
protected:
    void SetUp() override
    {
        TrapsAndLocksTest::SetUp();
        ASSERT_TRUE(fixtures::DemoArea::Write(m_demoDir.Path()));
    }
    std::string DemoFile(const std::string& name)
    {
        std::ifstream in(m_demoDir.Path() + "/override/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fixtures::TempFolder m_demoDir;
};

TEST_F(DemoChestTest, TheThiefDisarmsTheDemoChestWhoseLockIsOpen)
{
    using fixtures::DemoArea;
    m_pArea = &Load(DemoFile(std::string(DemoArea::Name) + ".ARE"));
    CGameContainer* pChest = nullptr;
    for (CGameContainer* pContainer : Objects<CGameContainer>(*m_pArea, CGameObject::TYPE_CONTAINER))
        if (!pContainer->IsPile() && pContainer->m_lockDifficulty != 0)   // not the crate
            pChest = pContainer;
    ASSERT_NE(pChest, nullptr);
    EXPECT_NE(pChest->m_trapped, 0);
    // Anyone may open it (and spring the trap): its lock is not locked.
    EXPECT_EQ(pChest->m_flags & CGameContainer::FLAG_LOCKED, 0u);

    const std::string image = DemoFile(std::string(DemoArea::PartyMember) + ".CRE");
    CGameSprite* pThief =
        CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()), static_cast<uint32_t>(image.size()));
    ASSERT_NE(pThief, nullptr);
    pThief->AddToArea(m_pArea, pChest->m_pos, 0, CGameObject::LIST_SORTED);
    EXPECT_EQ(pThief->m_derivedStats.m_findTraps, DemoArea::PartyMemberFindTraps);
    EXPECT_EQ(pThief->m_derivedStats.m_lockPicking, DemoArea::PartyMemberLockPicking);
    // The worst roll is 0: the skills still beat the chest.
    pThief->m_derivedStats.m_luck = 0;
    EXPECT_GT(DemoArea::PartyMemberFindTraps, DemoArea::ChestTrapRemovalDifficulty);
    EXPECT_GT(DemoArea::PartyMemberLockPicking, DemoArea::ChestLockDifficulty);

    EXPECT_EQ(pThief->RemoveTraps(pChest), kDone);
    // Picking an open lock does nothing more.
    EXPECT_EQ(pThief->PickLock(pChest), kDone);
    EXPECT_EQ(TriggersSentTo(pChest->GetId()), (std::vector<int16_t>{86}));
    RunMessages();
    EXPECT_EQ(pChest->m_trapped, 0);
    EXPECT_EQ(pChest->m_flags & CGameContainer::FLAG_LOCKED, 0u);
}

} // namespace

namespace {

// The demo's summoning tables name creatures the demo folder holds, one a
// row in the first column, so that a summoning draw always finds its file.
TEST_F(DemoChestTest, TheDemoSummoningTablesNameDemoCreatures)
{
    for (const char* name : fixtures::DemoArea::SummoningTables) {
        SCOPED_TRACE(name);
        C2daTable table;
        table.Parse(DemoFile(std::string(name) + ".2da").c_str());
        ASSERT_GT(table.GetHeight(), 0);
        for (uint16_t row = 0; row < table.GetHeight(); ++row) {
            const std::string creature = static_cast<LPCSTR>(table.GetAt(0, row));
            EXPECT_FALSE(DemoFile(creature + ".CRE").empty()) << creature;
        }
    }
}

} // namespace
