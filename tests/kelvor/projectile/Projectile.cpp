// The projectile base: the launch point of any object, the facing toward a
// point, the factory's type range, the delivery of carried effects with the
// hit triggers, the end of a flight (parent notice, unregistering), the
// projectile's sound, the launch height and the attack roll.
#include "projectile/CProjectile.h"

#include "creature/ObjCreature.h"
#include "game/CItem.h"
#include "object/CGameDoor.h"
#include "object/CGameSound.h"
#include "object/CGameStatic.h"
#include "projectile/ZvGlobals.h"

#include "kelvor/object/ScriptObjectTest.h"

#include "crt/Crt.h"
#include "dsound/Mixer.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/SoundResourceWriter.h"
#include "fixtures/TwoDaWriter.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace projectilebasetest {

// The carried effects of these tests: a permanent glow acts and stays in a
// creature's list, so what arrived can be counted and told apart by param1.
CGameEffect* Glow(int32_t param1, uint8_t target = 2)
{
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_COLORGLOW_SOLID, param1, 0, CGameEffect::TIMING_PERMANENT, 0);
    record.target = target;
    return CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1});
}

std::vector<int32_t> Params(CEffectList& effects)
{
    std::vector<int32_t> params;
    for (POSITION pos = effects.GetHeadPosition(); pos != nullptr;)
        params.push_back(effects.GetNext(pos)->param1);
    return params;
}

// The bonus argument that makes the next die of the seeded generator give
// the roll wanted (die + 1 + bonus); the generator is seeded again.
int32_t BonusForRoll(int32_t roll, unsigned seed)
{
    crt::srand(seed);
    const int32_t die = crt::rand() % 20;
    crt::srand(seed);
    return roll - 1 - die;
}

// A scriptable object that notes each effect handed to it (param1, list
// kind, no-save flag) and drops it.
class EffectCatcher : public CGameAIBase {
public:
    void AddEffect(CGameEffect* effect, uint8_t listKind, uint8_t noSave) override
    {
        m_received.push_back(std::to_string(effect->param1) + "/" + std::to_string(listKind) + "/" +
                             std::to_string(noSave));
        delete effect;
    }
    std::vector<std::string> m_received;
};

// A parent that counts the arrivals of its children.
class CountingParent : public CProjectile {
public:
    void OnChildArrived() override { ++m_arrivals; }
    int m_arrivals = 0;
};

// Strength rows: 18 gives +2 to hit (column 0) and 7 damage (column 1, which
// the roll must not read). Dexterity rows: 16 gives +1 (column 1), column 0
// holds 9 which the roll must not read; row 3 gives -4; row 5 does not parse.
std::string StrengthTable()
{
    fixtures::TwoDaWriter table("0");
    table.Columns({"TO_HIT", "DAMAGE"});
    for (int row = 0; row <= 25; ++row)
        table.Row(std::to_string(row), row == 18 ? std::vector<std::string>{"+2", "7"}
                                                 : std::vector<std::string>{"0", "0"});
    return table.Text();
}

std::string DexterityTable()
{
    fixtures::TwoDaWriter table("0");
    table.Columns({"REACTION", "MISSILE"});
    for (int row = 0; row <= 25; ++row) {
        const char* missile = row == 16 ? "1" : row == 3 ? "-4" : row == 5 ? "x" : "0";
        table.Row(std::to_string(row), {"9", missile});
    }
    return table.Text();
}

std::string Wave()
{
    return fixtures::RiffWaveWriter()
        .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
        .AddChunk("data", std::string(2000, '\x11'))
        .Bytes();
}

} // namespace projectilebasetest

namespace {

using projectilebasetest::CountingParent;
using projectilebasetest::EffectCatcher;
using projectilebasetest::Glow;
using projectilebasetest::Params;

class ProjectileBaseTest : public ScriptObjectTest {
protected:
    std::vector<std::pair<std::string, std::string>> RuleFiles() override
    {
        return {{"STRMOD.2DA", projectilebasetest::StrengthTable()},
                {"DEXMOD.2DA", projectilebasetest::DexterityTable()},
                {"ARROW01.WAV", projectilebasetest::Wave()}};
    }
    void TearDown() override
    {
        if (m_mixerStarted) {
            m_app->m_audioMixer.ShutDown();
            platform::HoldAudioCallback(false);
        }
        ScriptObjectTest::TearDown();
    }

    CGameSprite& NewCreature(POINT point, const char* scriptName = "")
    {
        fixtures::CreatureWriter writer;
        writer.scriptName = scriptName;
        const std::string image = writer.Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()), static_cast<uint32_t>(image.size()));
        EXPECT_NE(pCreature, nullptr);
        pCreature->m_typeAI.m_allegiance = 2;
        pCreature->AddToArea(m_area.get(), point, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        return *pCreature;
    }
    // A registered projectile in the area, aimed from the source at the
    // target and carrying glows of the given params.
    CProjectile& NewProjectile(int32_t sourceId, int32_t targetId, std::initializer_list<int32_t> params)
    {
        CProjectile& projectile = Register(new CProjectile, CGameObject::TYPE_OBJECT, {10, 10});
        projectile.m_sourceId = sourceId;
        projectile.m_targetId = targetId;
        for (int32_t param : params)
            projectile.AddEffect(Glow(param));
        return projectile;
    }
    bool Registered(int32_t id)
    {
        CGameObject* pObject = nullptr;
        if (Registry().GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            return false;
        Registry().ReleaseShareFast(id);
        return true;
    }
    bool InArea(int32_t id)
    {
        for (CPtrList* pList : {&m_area->objectsFront, &m_area->objectsSorted, &m_area->objectsBack})
            for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
                if (static_cast<int32_t>(reinterpret_cast<intptr_t>(pList->GetNext(pos))) == id)
                    return true;
        return false;
    }
    std::vector<int16_t> QueuedTriggers()
    {
        std::vector<int16_t> ids;
        for (CMessageAddTrigger* pMessage : Queued<CMessageAddTrigger>())
            ids.push_back(pMessage->m_trigger.m_id);
        return ids;
    }
    // The mixer started with the test's area current and the listener near
    // the projectiles; its audio callback is held, so a started sound stays
    // in the playing list.
    void StartMixer()
    {
        platform::HoldAudioCallback(true);
        m_mixerStarted = true;
        m_app->m_audioMixer.StartUp(nullptr, 12, 21);
        ASSERT_TRUE(m_app->m_audioMixer.IsAvailable());
        m_app->m_audioMixer.SetListenPosition(400, 300, 0);
        m_app->m_audioMixer.SetCurrentArea(m_area.get());
    }
    size_t PlayingOnChannel(int32_t channel)
    {
        size_t count = 0;
        for (POSITION pos = m_app->m_audioMixer.m_playing.GetHeadPosition(); pos != nullptr;)
            count += static_cast<CSoundVoice*>(m_app->m_audioMixer.m_playing.GetNext(pos))->m_channel == channel;
        return count;
    }

    bool m_mixerStarted = false;
};

TEST_F(ProjectileBaseTest, ObjectPositionIsTheLaunchPointOfTrappedObjects)
{
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR, {50, 60});
    door.m_trapLaunchX = 0x1234;
    door.m_trapLaunchY = -1;     // 0xFFFF, read unsigned
    CGameSprite& creature = NewCreature({300, 240});
    POINT point = {0, 0};
    EXPECT_EQ(CProjectile::GetObjectPosition(door.GetId(), &point, 1), CGameObjectRegistry::kDone);
    EXPECT_EQ(point.x, 0x1234);
    EXPECT_EQ(point.y, 0xFFFF);
    EXPECT_EQ(CProjectile::GetObjectPosition(creature.GetId(), &point, 0), CGameObjectRegistry::kDone);
    EXPECT_EQ(point.x, 300);
    EXPECT_EQ(point.y, 240);
    // An id that names nothing leaves the point.
    EXPECT_NE(CProjectile::GetObjectPosition(0x7FFF1234, &point, 0), CGameObjectRegistry::kDone);
    EXPECT_EQ(point.x, 300);
    EXPECT_EQ(point.y, 240);
    EXPECT_EQ(SharesHeld(), 0);
}

// The edge point of a creature of extents 3 x 4 (v = sqrt(144 / 25) = 2) by
// facing; a creature whose animation has no extent keeps the steps that do
// not divide: only the +1 rows of the side facings move it.
TEST_F(ProjectileBaseTest, EdgePointFollowsTheFacing)
{
    CGameSprite& creature = NewCreature({300, 240});
    RECT* pExtent = creature.GetAnimation().GetEllipseRect();
    const struct {
        int16_t facing;
        POINT sized;
        POINT flat;
    } cases[] = {
        {0, {0, 2}, {0, 0}},   {1, {0, 2}, {0, 0}},   {2, {-4, 4}, {0, 0}},  {4, {-6, 1}, {0, 1}},
        {5, {-6, 1}, {0, 1}},  {6, {-4, -4}, {0, 0}}, {8, {0, -8}, {0, 0}},  {10, {4, -4}, {0, 0}},
        {12, {6, 1}, {0, 1}},  {14, {4, 4}, {0, 0}},  {15, {4, 4}, {0, 0}},
    };
    for (const auto& c : cases) {
        creature.m_direction = c.facing;
        for (const bool flat : {false, true}) {
            *pExtent = flat ? RECT{0, 0, 0, 0} : RECT{0, 0, 3, 4};
            POINT point = {0, 0};
            ASSERT_EQ(CProjectile::GetObjectPosition(creature.GetId(), &point, 1), CGameObjectRegistry::kDone);
            const POINT& expected = flat ? c.flat : c.sized;
            EXPECT_EQ(point.x, 300 + expected.x) << c.facing << (flat ? " flat" : "");
            EXPECT_EQ(point.y, 240 + expected.y) << c.facing << (flat ? " flat" : "");
        }
    }
    // Extents whose squares wrap to 16 bits give a negative quotient: no
    // diagonal step, and no failure.
    *pExtent = RECT{0, 0, 200, 200};
    creature.m_direction = 2;
    POINT point = {0, 0};
    ASSERT_EQ(CProjectile::GetObjectPosition(creature.GetId(), &point, 1), CGameObjectRegistry::kDone);
    EXPECT_EQ(point.x, 300);
    EXPECT_EQ(point.y, 240);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(ProjectileBaseTest, DirectionTowardAPoint)
{
    CProjectile projectile;
    struct Case {
        POINT from;
        POINT to;
        int16_t facing;
    };
    const Case cases[] = {
        {{100, 100}, {100, 200}, 0}, {{100, 100}, {100, 0}, 8},   {{100, 100}, {100, 100}, 8},
        {{100, 100}, {200, 100}, 12}, {{100, 100}, {0, 100}, 4},  {{100, 100}, {200, 200}, 14},
        {{100, 90}, {200, 15}, 10},  {{100, 90}, {0, 15}, 6},     {{100, 90}, {200, 165}, 14},
        {{100, 90}, {0, 165}, 2},    {{100, 100}, {101, 400}, 0}, {{100, 100}, {99, -200}, 8},
    };
    for (const Case& c : cases) {
        projectile.m_pos = c.from;
        EXPECT_EQ(projectile.GetDirection(c.to.x, c.to.y), c.facing) << c.to.x << "," << c.to.y;
    }
}

TEST_F(ProjectileBaseTest, FactoryKnowsTypesOneTo289)
{
    for (uint16_t type : {uint16_t{0}, uint16_t{290}, uint16_t{0xFFFF}})
        EXPECT_EQ(CProjectile::CreateProjectile(type, nullptr, 1, nullptr), nullptr) << type;
    for (uint16_t type : {uint16_t{1}, uint16_t{289}}) {
        std::unique_ptr<CProjectile> projectile(CProjectile::CreateProjectile(type, nullptr, 1, nullptr));
        ASSERT_NE(projectile, nullptr);
        EXPECT_EQ(projectile->GetProjectileIndex(), type - 1);
    }
}

TEST_F(ProjectileBaseTest, FiredProjectileHandsItsEffectsToAScriptableTarget)
{
    CGameSprite& target = NewCreature({300, 240});
    CProjectile* pApplying = CProjectile::CreateProjectile(1, nullptr, 1, nullptr);
    pApplying->m_applyEffectsFlag = 1;
    pApplying->AddEffect(Glow(0));
    pApplying->Fire(m_area.get(), -1, target.GetId(), 300, 240, 45, 0);
    EXPECT_EQ(target.m_effects.GetCount(), 1);
    // The instant projectile delivers whether or not the caster asked it
    // to; one whose target still has the start identity delivers nothing,
    // and the effects die with it.
    CProjectile* pUnasked = CProjectile::CreateProjectile(1, nullptr, 1, nullptr);
    pUnasked->AddEffect(Glow(0));
    pUnasked->Fire(m_area.get(), -1, target.GetId(), 300, 240, 45, 0);
    EXPECT_EQ(target.m_effects.GetCount(), 2);
    target.m_typeAI = CAIObjectType(127, 255, 255, 255, 255, 255, 255, target.GetId(), 255, 255);
    CProjectile* pRefused = CProjectile::CreateProjectile(1, nullptr, 1, nullptr);
    pRefused->m_applyEffectsFlag = 1;
    pRefused->AddEffect(Glow(0));
    pRefused->Fire(m_area.get(), -1, target.GetId(), 300, 240, 45, 0);
    EXPECT_EQ(target.m_effects.GetCount(), 2);
    EXPECT_EQ(SharesHeld(), 0);
}

// The base neither flies nor registers: firing changes nothing and the
// object is still its creator's, with its effects.
TEST_F(ProjectileBaseTest, BaseFireDoesNothing)
{
    CGameSprite& target = NewCreature({300, 240});
    CProjectile projectile;
    projectile.m_applyEffectsFlag = 1;
    projectile.AddEffect(Glow(0));
    EXPECT_TRUE(projectile.Fire(m_area.get(), target.GetId(), target.GetId(), 300, 240, 45, 0));
    EXPECT_EQ(projectile.m_effectList.GetCount(), 1);
    EXPECT_EQ(projectile.m_targetId, -1);
    EXPECT_EQ(projectile.m_area, nullptr);
    EXPECT_EQ(projectile.GetId(), -1);
    EXPECT_EQ(target.m_effects.GetCount(), 0);
}

// A fresh projectile: parent -1, no sounds, include everything, exclude only
// the all-255 selector, hit triggers on, the standard terrain table.
TEST_F(ProjectileBaseTest, ConstructionDefaults)
{
    CProjectile projectile;
    EXPECT_EQ(projectile.m_parentId, -1);
    EXPECT_TRUE(projectile.m_fireSound.IsEmpty());
    EXPECT_TRUE(projectile.m_arrivalSound.IsEmpty());
    EXPECT_TRUE(projectile.m_includeSelector == CProjectile::allZeroSelector);
    EXPECT_TRUE(projectile.m_excludeSelector == CProjectile::all255Selector);
    EXPECT_EQ(projectile.m_includeSelector.m_instanceId, -1);
    EXPECT_EQ(projectile.m_excludeSelector.m_allegiance, 255);
    EXPECT_EQ(projectile.m_matchUntypedFlag, 0);
    EXPECT_EQ(projectile.m_sendHitTriggersFlag, 1);
    EXPECT_EQ(projectile.m_mirrorFlag, 0);
    EXPECT_EQ(projectile.m_extraFlag, 0);
    EXPECT_EQ(projectile.m_driftingFlag, 0);
    EXPECT_EQ(projectile.m_sparkleTrailFlag, 0);
    EXPECT_EQ(projectile.m_launchFromHeightFlag, 0);
    EXPECT_EQ(projectile.GetObjectType(), CGameObject::TYPE_OBJECT);
    const uint8_t standard[CProjectile::TERRAIN_TABLE_SIZE] = {255, 5, 5, 5, 5, 5, 5, 5, 5, 5, 255, 5, 5, 255, 5, 5};
    for (int i = 0; i < CProjectile::TERRAIN_TABLE_SIZE; ++i)
        EXPECT_EQ(projectile.m_terrainTable[i], standard[i]) << i;
    POINT drift = {3, 0};
    projectile.SetDrift(drift, 2);
    EXPECT_EQ(projectile.m_driftingFlag, 1);
    drift = {0, 0};
    projectile.SetDrift(drift, 2);
    EXPECT_EQ(projectile.m_driftingFlag, 0);
}

// Targets that receive nothing lose the effects and hear of no hit; one
// that receives them is first told who hit it (32, then 2) and gets the
// effects in list order.
TEST_F(ProjectileBaseTest, DeliveryByTargetKindSelectorsAndProtection)
{
    CGameSprite& source = NewCreature({100, 100});
    CGameSound& ambient = Register(new CGameSound, CGameObject::TYPE_AMBIENT_SOUND);
    CGameStatic& still = Register(new CGameStatic, CGameObject::TYPE_STATIC_ANIMATION);
    CProjectile& other = Register(new CProjectile, CGameObject::TYPE_OBJECT);
    const CAIObjectType kStartIdentity(127, 255, 255, 255, 255, 255, 255, static_cast<int32_t>(0x80000000), 255, 255);

    enum Kind { Ambient, Still, Projectile, Creature, Scriptable };
    enum Setup { Plain, Protected, StartIdentity, StartIdentityMatchUntyped, Excluded, OtherSide, NoTriggers };
    const struct {
        const char* name;
        Kind kind;
        Setup setup;
        bool delivered;
    } cases[] = {
        {"ambient sound", Ambient, Plain, false},
        {"static animation", Still, Plain, false},
        {"projectile", Projectile, Plain, false},
        {"creature", Creature, Plain, true},
        {"protected creature", Creature, Protected, false},
        {"scriptable object", Scriptable, Plain, true},
        {"start identity", Scriptable, StartIdentity, false},
        {"start identity, match untyped", Scriptable, StartIdentityMatchUntyped, true},
        {"excluded", Scriptable, Excluded, false},
        {"other side", Scriptable, OtherSide, false},
        {"no hit triggers", Scriptable, NoTriggers, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& creature = NewCreature({300, 240});
        EffectCatcher& catcher = Register(new EffectCatcher, CGameObject::TYPE_AIBASE, {200, 200});
        catcher.m_typeAI = CAIObjectType(2, 0, 0, 0, 0, 0, 0, catcher.GetId(), 0, 0);
        CGameObject* const targets[] = {&ambient, &still, &other, &creature, &catcher};
        const int32_t targetId = targets[c.kind]->GetId();
        CProjectile& projectile = NewProjectile(source.GetId(), targetId, {1, 2, 3});
        projectile.m_projectileIndex = 41;
        switch (c.setup) {
        case Protected:
            // Protected from type 42 (index 41), though both selectors
            // would let the creature through.
            creature.GetDerivedStats().m_projectileImmunities.AddTail(reinterpret_cast<void*>(uintptr_t{41}));
            projectile.SetMatchUntyped(1);
            break;
        case StartIdentity:
            catcher.m_typeAI = kStartIdentity;
            break;
        case StartIdentityMatchUntyped:
            catcher.m_typeAI = kStartIdentity;
            projectile.SetMatchUntyped(1);
            break;
        case Excluded:
            projectile.SetExcludeSelector(CAIObjectType(2, 0, 0, 0, 0, 0, 0, -1, 0, 0));
            break;
        case OtherSide:
            projectile.SetIncludeSelector(CAIObjectType(255, 0, 0, 0, 0, 0, 0, -1, 0, 0));
            break;
        case NoTriggers:
            projectile.m_sendHitTriggersFlag = 0;
            break;
        default:
            break;
        }
        m_app->m_cMessageQueue.RemoveAll();
        EXPECT_EQ(projectile.DeliverEffects(), CGameObjectRegistry::kDone);
        EXPECT_TRUE(projectile.m_effectList.IsEmpty());
        if (c.kind == Creature)
            EXPECT_EQ(Params(creature.m_effects), (c.delivered ? std::vector<int32_t>{1, 2, 3} : std::vector<int32_t>{}));
        if (c.kind == Scriptable) {
            // Handed over in list order, to the effect list, with saves.
            const std::vector<std::string> expected = {"1/1/0", "2/1/0", "3/1/0"};
            EXPECT_EQ(catcher.m_received, c.delivered ? expected : std::vector<std::string>{});
        }
        const bool triggered = c.delivered && c.setup != NoTriggers;
        EXPECT_EQ(QueuedTriggers(), (triggered ? std::vector<int16_t>{32, 2} : std::vector<int16_t>{}));
        if (triggered)
            for (CMessageAddTrigger* pMessage : Queued<CMessageAddTrigger>()) {
                EXPECT_EQ(pMessage->m_targetId, targetId);
                EXPECT_EQ(pMessage->m_callerId, source.GetId());
            }
        projectile.RemoveAndDelete();
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// While a cut-scene runs the target still gets its effects but hears of no
// hit. A target that cannot be taken leaves the effects where they are.
TEST_F(ProjectileBaseTest, DeliveryDuringACutSceneAndToAMissingTarget)
{
    CGameSprite& source = NewCreature({100, 100});
    CGameSprite& target = NewCreature({300, 240});
    m_game->cutSceneMode = 1;
    CProjectile& projectile = NewProjectile(source.GetId(), target.GetId(), {1, 2});
    m_app->m_cMessageQueue.RemoveAll();
    EXPECT_EQ(projectile.DeliverEffects(), CGameObjectRegistry::kDone);
    m_game->cutSceneMode = 0;
    EXPECT_EQ(target.m_effects.GetCount(), 2);
    EXPECT_TRUE(QueuedTriggers().empty());

    projectile.AddEffect(Glow(5));
    projectile.m_targetId = 0x7FFF1234;
    EXPECT_NE(projectile.DeliverEffects(), CGameObjectRegistry::kDone);
    EXPECT_EQ(projectile.m_effectList.GetCount(), 1);
    projectile.RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}

// Copies of the effects whose target byte t has bit (t mod 32) in the mask,
// in list order; the given list keeps its own.
TEST_F(ProjectileBaseTest, EffectsByTargetMask)
{
    CEffectList effects;
    effects.AddTail(Glow(1, 1));
    effects.AddTail(Glow(2, 33));
    effects.AddTail(Glow(3, 2));
    effects.AddTail(Glow(4, 31));
    const struct {
        int32_t mask;
        std::vector<int32_t> params;
    } cases[] = {
        {0, {}},
        {0x2, {1, 2}},
        {0x4, {3}},
        {0x1, {}},
        {static_cast<int32_t>(0x80000000), {4}},
        {-1, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        CProjectile projectile;
        projectile.AddEffectsByTargetMask(effects, c.mask);
        EXPECT_EQ(Params(projectile.m_effectList), c.params) << c.mask;
    }
    EXPECT_EQ(effects.GetCount(), 4);
    CProjectile projectile;
    projectile.AddEffects(effects);
    EXPECT_EQ(Params(projectile.m_effectList), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_NE(projectile.m_effectList.GetHead(), effects.GetHead());
}

// The arrival: the parent hears of it, the target gets the effects, the
// projectile leaves the area and the registry and is gone. A parent whose
// id names nothing any more (stale or bad) is skipped, and the arrival goes
// on.
TEST_F(ProjectileBaseTest, ArrivalNotifiesTheParentAndDeliversEvenWhenTheParentIsGone)
{
    CGameSprite& source = NewCreature({100, 100});
    CountingParent& parent = Register(new CountingParent, CGameObject::TYPE_OBJECT);
    CProjectile& gone = Register(new CProjectile, CGameObject::TYPE_OBJECT);
    const int32_t staleId = gone.GetId();
    gone.RemoveAndDelete();
    ASSERT_FALSE(Registered(staleId));

    const struct {
        const char* name;
        int32_t parentId;
        int arrivals;
    } cases[] = {
        {"no parent", -1, 0},
        {"live parent", parent.GetId(), 1},
        {"stale parent", staleId, 1},
        {"bad parent", 0x7FFF1234, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& target = NewCreature({300, 240});
        CProjectile& projectile = NewProjectile(source.GetId(), target.GetId(), {7, 8});
        const int32_t id = projectile.GetId();
        projectile.SetParentId(c.parentId);
        projectile.OnArrival();
        m_area->RefreshObjectLists();
        EXPECT_FALSE(Registered(id));
        EXPECT_EQ(Params(target.m_effects), (std::vector<int32_t>{7, 8}));
        EXPECT_EQ(parent.m_arrivals, c.arrivals);
        EXPECT_FALSE(InArea(id));
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// Ending without arrival delivers nothing and tells no parent; a registry
// that refuses to let the projectile go (another thread reads it) leaves it
// out of its area but alive.
TEST_F(ProjectileBaseTest, RemoveAndDeleteDeliversNothing)
{
    CGameSprite& target = NewCreature({300, 240});
    CountingParent& parent = Register(new CountingParent, CGameObject::TYPE_OBJECT);
    CProjectile& projectile = NewProjectile(-1, target.GetId(), {1});
    projectile.SetParentId(parent.GetId());
    const int32_t id = projectile.GetId();
    projectile.RemoveAndDelete();
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(target.m_effects.GetCount(), 0);
    EXPECT_EQ(parent.m_arrivals, 0);

    CProjectile& held = NewProjectile(-1, target.GetId(), {1});
    CGameObject* pHeld = nullptr;
    ASSERT_EQ(Registry().GetShare(held.GetId(), CGameObjectRegistry::kDrawThread, &pHeld, INFINITE),
              CGameObjectRegistry::kDone);
    held.RemoveAndDelete();
    m_area->RefreshObjectLists();
    EXPECT_TRUE(Registered(held.GetId()));
    EXPECT_FALSE(InArea(held.GetId()));
    EXPECT_EQ(held.m_effectList.GetCount(), 1);
    Registry().ReleaseShare(held.GetId(), CGameObjectRegistry::kDrawThread, INFINITE);
    held.RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}

// The sound plays on channel 3 at the projectile's position in its area; an
// empty name only silences it, an unknown one leaves the sound empty, and a
// fire-and-forget sound outlives the projectile.
TEST_F(ProjectileBaseTest, SoundPlaysFromTheProjectile)
{
    StartMixer();
    auto* pProjectile = new CProjectile;
    pProjectile->m_area = m_area.get();
    pProjectile->m_pos = {420, 310};
    CSoundObject& sound = pProjectile->m_sound;

    pProjectile->PlaySound(CResourceName("ARROW01"), 0, 0);
    EXPECT_EQ(sound.GetResRef(), CResourceName("ARROW01"));
    EXPECT_EQ(sound.GetChannel(), 3);
    EXPECT_EQ(sound.GetArea(), m_area.get());
    EXPECT_TRUE(sound.IsPositional());
    EXPECT_EQ(sound.m_x, 420);
    EXPECT_EQ(sound.m_y, 310);
    EXPECT_EQ(sound.m_z, 0);
    EXPECT_FALSE(sound.IsLooping());
    EXPECT_FALSE(sound.IsFireAndForget());
    EXPECT_TRUE(sound.IsPlaying());

    pProjectile->PlaySound(CResourceName(), 1, 1);
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_EQ(sound.GetResRef(), CResourceName("ARROW01"));
    EXPECT_FALSE(sound.IsLooping());
    EXPECT_FALSE(sound.IsFireAndForget());

    pProjectile->PlaySound(CResourceName("NOSUCH"), 1, 0);
    EXPECT_TRUE(sound.GetResRef().IsEmpty());
    EXPECT_TRUE(sound.IsLooping());
    EXPECT_FALSE(sound.IsPlaying());
    sound.SetLooping(0);

    pProjectile->PlaySound(CResourceName("ARROW01"), 0, 1);
    EXPECT_TRUE(sound.IsFireAndForget());
    ASSERT_EQ(PlayingOnChannel(3), 1u);
    delete pProjectile;
    EXPECT_EQ(PlayingOnChannel(3), 1u);
}

TEST_F(ProjectileBaseTest, LaunchHeightBySource)
{
    CGameSprite& creature = NewCreature({300, 240});
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR);
    CProjectile projectile;
    EXPECT_EQ(projectile.GetLaunchHeight(&creature), 0);
    EXPECT_EQ(projectile.GetLaunchHeight(&door), 0);
    projectile.SetLaunchFromHeight(1);
    EXPECT_EQ(projectile.GetLaunchHeight(&door), 32);
    EXPECT_EQ(projectile.GetLaunchHeight(&creature), creature.GetAnimation().GetValueB());
}

// The needed value and the total of the roll (10 unless a case says
// otherwise): the attack value argument or the source's THAC0 less the
// target's armour class; the source's to-hit bonus (signed), 2 for a blessed
// source, the strength table's column 0 and the dexterity table's column 1;
// for a source that is no creature 13 less a 25th of the difficulty
// modifier; state 0x20 of the target always hits.
TEST_F(ProjectileBaseTest, RollToHitAddsTheSourcesBonuses)
{
    CGameSprite& source = NewCreature({100, 100});
    CGameSprite& target = NewCreature({300, 240});
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR);
    CComputedStats& s = source.GetDerivedStats();
    CComputedStats& t = target.GetDerivedStats();
    const struct {
        const char* name;
        bool creatureSource;
        int8_t attack;
        int8_t thac0;
        uint8_t hitBonus;
        uint32_t sourceState;
        int8_t strength;
        int8_t dexterity;
        int32_t difficulty;
        int16_t armour;
        uint32_t targetState;
        int32_t roll;
        int32_t hit;
    } cases[] = {
        {"attack value, equal", true, 15, 0, 0, 0, 10, 10, 0, 5, 0, 10, 1},
        {"attack value, one short", true, 15, 0, 0, 0, 10, 10, 0, 5, 0, 9, 0},
        {"own THAC0", true, -127, 18, 0, 0, 10, 10, 0, 5, 0, 13, 1},
        {"own THAC0, one short", true, -127, 18, 0, 0, 10, 10, 0, 5, 0, 12, 0},
        {"to-hit bonus", true, -127, 18, 3, 0, 10, 10, 0, 5, 0, 10, 1},
        {"negative to-hit bonus", true, 10, 18, 0xFF, 0, 10, 10, 0, 0, 0, 10, 0},
        {"blessed", true, 17, 18, 0, 0x2, 10, 10, 0, 5, 0, 10, 1},
        {"not blessed", true, 17, 18, 0, 0, 10, 10, 0, 5, 0, 10, 0},
        {"strength column 0", true, 17, 0, 0, 0, 18, 10, 0, 5, 0, 10, 1},
        {"strength column 0 only", true, 18, 0, 0, 0, 18, 10, 0, 5, 0, 10, 0},
        {"dexterity column 1", true, 16, 0, 0, 0, 10, 16, 0, 5, 0, 10, 1},
        {"dexterity column 1 only", true, 17, 0, 0, 0, 10, 16, 0, 5, 0, 10, 0},
        {"dexterity negative", true, 12, 0, 0, 0, 10, 3, 0, 5, 0, 10, 0},
        {"dexterity unreadable", true, 15, 0, 0, 0, 10, 5, 0, 5, 0, 10, 1},
        {"source no creature, easiest", false, -127, 0, 0, 0, 0, 0, -50, 5, 0, 10, 1},
        {"source no creature, easy", false, -127, 0, 0, 0, 0, 0, -25, 5, 0, 9, 1},
        {"source no creature, hardest", false, -127, 0, 0, 0, 0, 0, 100, 5, 0, 3, 0},
        {"source no creature, hardest hits", false, -127, 0, 0, 0, 0, 0, 100, 0, 0, 9, 1},
        {"source no creature, attack value", false, 12, 0, 0, 0, 0, 0, 100, 2, 0, 10, 1},
        {"always hit", true, 19, 0, 0, 0, 10, 10, 0, -10, 0x20, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.m_thac0 = c.thac0;
        s.m_missileThac0Bonus = c.hitBonus;
        s.m_stateFlags = c.sourceState;
        s.m_strength = c.strength;
        s.m_dexterity = c.dexterity;
        m_game->m_options.difficultyDamagePercent = c.difficulty;
        t.m_armorClass = c.armour;
        t.m_stateFlags = c.targetState;
        int32_t critical = 77;
        const int32_t bonus = projectilebasetest::BonusForRoll(c.roll, 5);
        CGameObject* pSource = c.creatureSource ? static_cast<CGameObject*>(&source) : &door;
        EXPECT_EQ(CProjectile::RollToHit(pSource, &target, &critical, bonus, c.attack), c.hit);
        EXPECT_EQ(critical, 77);
    }
}

// 20 (die and bonus argument) always hits and 1 always misses, whatever the
// source adds; 20 is critical unless the target is guarded from it; a dead
// target is hit without a critical whatever the roll. Other rolls leave the
// critical flag alone.
TEST_F(ProjectileBaseTest, RollToHitExtremesAndCriticals)
{
    CGameSprite& source = NewCreature({100, 100});
    CGameSprite& target = NewCreature({300, 240});
    CGameSprite& guard = NewCreature({300, 300}, COMPANION_SCRIPT_NAMES[5]);
    CComputedStats& s = source.GetDerivedStats();
    s.m_strength = 18;
    s.m_dexterity = 16;
    enum Target { Plain, Dead, NoCritical, Guard, GuardWithItem };
    const struct {
        const char* name;
        Target target;
        int8_t thac0;
        uint8_t hitBonus;
        int32_t roll;
        int32_t hit;
        int32_t critical;
    } cases[] = {
        {"20 against impossible odds", Plain, 127, 0x80, 20, 1, 1},
        {"1 against certain success", Plain, -100, 100, 1, 0, 0},
        {"19 against impossible odds", Plain, 127, 0x80, 19, 0, 77},
        {"2 against certain success", Plain, -100, 100, 2, 1, 77},
        {"20 with a big bonus argument", Plain, 127, 0, 20, 1, 1},
        {"dead target, roll 1", Dead, 127, 0x80, 1, 1, 0},
        {"dead target, roll 20", Dead, 127, 0x80, 20, 1, 0},
        {"no critical state", NoCritical, 127, 0x80, 20, 1, 0},
        {"the guarded companion without its item", Guard, 127, 0x80, 20, 1, 1},
        {"the guarded companion with its item", GuardWithItem, 127, 0x80, 20, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.m_thac0 = c.thac0;
        s.m_missileThac0Bonus = c.hitBonus;
        CGameSprite& victim = c.target == Guard || c.target == GuardWithItem ? guard : target;
        victim.GetDerivedStats().m_stateFlags = c.target == Dead         ? CComputedStats::STATE_DEAD
                                                : c.target == NoCritical ? 0x8000u
                                                                         : 0u;
        victim.GetDerivedStats().m_armorClass = 10;
        delete guard.m_equipment.m_items[7];
        guard.m_equipment.m_items[7] = c.target == GuardWithItem ? new CItem(CResourceName("RING01"), 1, 0, 0, 0, 0)
                                                                 : nullptr;
        int32_t critical = 77;
        const int32_t bonus = projectilebasetest::BonusForRoll(c.roll, 11);
        EXPECT_EQ(CProjectile::RollToHit(&source, &victim, &critical, bonus, -127), c.hit);
        EXPECT_EQ(critical, c.critical);
    }
}

// By id: either object missing is a miss with the flag untouched, and so is
// a target that is no creature; the roll still draws its die then.
TEST_F(ProjectileBaseTest, RollToHitById)
{
    CGameSprite& source = NewCreature({100, 100});
    CGameSprite& target = NewCreature({300, 240});
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR);
    source.GetDerivedStats().m_thac0 = -100;
    int32_t critical = 77;
    EXPECT_EQ(CProjectile::RollToHitById(0x7FFF1234, target.GetId(), &critical, 19, 10), 0);
    EXPECT_EQ(CProjectile::RollToHitById(source.GetId(), 0x7FFF1234, &critical, 19, 10), 0);
    EXPECT_EQ(critical, 77);

    crt::srand(3);
    EXPECT_EQ(CProjectile::RollToHitById(source.GetId(), door.GetId(), &critical, 100, -127), 0);
    EXPECT_EQ(critical, 77);
    const int next = crt::rand();
    crt::srand(3);
    crt::rand();
    EXPECT_EQ(crt::rand(), next);

    const int32_t bonus = projectilebasetest::BonusForRoll(20, 9);
    EXPECT_EQ(CProjectile::RollToHitById(source.GetId(), target.GetId(), &critical, bonus, -127), 1);
    EXPECT_EQ(critical, 1);
    EXPECT_EQ(SharesHeld(), 0);
}

} // namespace
