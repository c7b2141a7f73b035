// The volleys: their construction, the pacing of the shots by the children's
// reports, the search for the next target, the ending with and without a
// parent, and the copies of the effects every child carries.
#include "kelvor/projectile/ProjectileHarness.h"

#include "area/CVisibility.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/CProjectile.h"

#include <gtest/gtest.h>

#include <vector>

namespace volleytest {

constexpr uint8_t kSkyboltSide = 31;
// The test's scene lies out of the searches' reach of the demo area's own
// objects; the side that EA 31 stands for takes in plain objects too.
const POINT kFirst = {1000, 760};
const POINT kSecond = {1040, 760};
const POINT kSourceAt = {200, 200};
// Beyond the demo area's sight range (14 cells of 32 pixels) of kFirst.
const POINT kFar = {480, 780};

// What a child saw when it was fired.
struct Shot {
    int32_t update;             // the volley updates run before it was fired
    int32_t targetId;
    int32_t sourceId;
    int32_t parentId;
    POINT at;
    int32_t height;
    int16_t extra;
    std::vector<uint16_t> opcodes;
    std::vector<const CGameEffect*> effects;
};

// A child that, like a strike, reports its arrival to its parent the moment
// it is fired, then logs the shot and is gone.
class ReportingChild : public CProjectile {
public:
    ReportingChild(std::vector<Shot>& log, const int32_t& updates) : m_log(log), m_updates(updates) {}

    bool Fire(CGameArea* /*area*/, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override
    {
        Shot shot{m_updates, targetId, sourceId, m_parentId, {x, y}, height, extra, {}, {}};
        for (POSITION pos = m_effectList.GetHeadPosition(); pos != nullptr;) {
            const CGameEffect* pEffect = m_effectList.GetNext(pos);
            shot.opcodes.push_back(pEffect->opcode);
            shot.effects.push_back(pEffect);
        }
        m_log.push_back(shot);
        if (m_parentId != -1) {
            CGameObject* pParent = nullptr;
            if (g_pObjectRegistry->GetDenyWait(m_parentId, CGameObjectRegistry::kGameThread, &pParent, INFINITE) ==
                CGameObjectRegistry::kDone) {
                static_cast<CProjectile*>(pParent)->OnChildArrived();
                g_pObjectRegistry->ReleaseDeny(m_parentId, CGameObjectRegistry::kGameThread);
            }
        }
        delete this;
        return false;
    }

private:
    std::vector<Shot>& m_log;
    const int32_t& m_updates;
};

// A child the registry refused: gone from inside its Fire without a report.
class RefusedChild : public CProjectile {
public:
    bool Fire(CGameArea* /*area*/, int32_t /*sourceId*/, int32_t /*targetId*/, int32_t /*x*/, int32_t /*y*/,
              int32_t /*height*/, int16_t /*extra*/) override
    {
        delete this;
        return false;
    }
};

// A registered object that counts the reports of its children.
class Parent : public CProjectile {
public:
    void OnChildArrived() override { ++m_reports; }
    int m_reports = 0;
};

CGameEffect* Damage()
{
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_DAMAGE, 0, 0, CGameEffect::TIMING_PERMANENT, 0);
    record.target = 2;
    return CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1});
}

} // namespace volleytest

class VolleyTest : public ProjectileTest {
protected:
    // Every shot is fired by a reporting child: the pending child the
    // volley made is swapped for one that holds its effects and parent.
    void Arm(CProjectileVolley& volley)
    {
        ASSERT_NE(volley.m_pPendingChild, nullptr);
        auto* pChild = new volleytest::ReportingChild(m_shots, m_updates);
        CProjectile* pMade = volley.m_pPendingChild;
        while (!pMade->m_effectList.IsEmpty())
            pChild->m_effectList.AddTail(pMade->m_effectList.RemoveHead());
        pChild->m_parentId = pMade->m_parentId;
        delete pMade;
        volley.m_pPendingChild = pChild;
    }
    // One update of the volley (it may end in it), the next shot armed.
    void Update(CProjectileVolley* volley, int32_t id)
    {
        ++m_updates;
        volley->Update();
        if (Registered(id))
            Arm(*volley);
    }
    // Updates until the volley has fired `shots` in all or is gone, at most
    // `limit` times.
    void UpdateUntil(CProjectileVolley* volley, int32_t id, size_t shots, int limit = 1000)
    {
        for (int i = 0; i < limit && m_shots.size() < shots && Registered(id); ++i)
            Update(volley, id);
    }
    CGameSprite& Side(POINT at) { return NewCreature(at, volleytest::kSkyboltSide); }
    volleytest::Parent& NewParent()
    {
        auto* pParent = new volleytest::Parent;
        EXPECT_EQ(Registry().Add(&pParent->m_id, pParent, INFINITE), CGameObjectRegistry::kDone);
        m_parents.push_back(pParent->m_id);
        return *pParent;
    }
    // A skybolt volley fired from a plain source at the target, its first
    // shot logged.
    CProjectileVolley* FireSkybolt(int16_t shots, const CGameObject& target, int32_t parentId = -1)
    {
        auto* pVolley = new CProjectileVolleySkybolt(shots, 0);
        pVolley->SetParentId(parentId);
        Arm(*pVolley);
        EXPECT_TRUE(pVolley->Fire(m_pArea, m_source, target.GetId(), target.m_pos.x, target.m_pos.y, 45, 7));
        Arm(*pVolley);
        return pVolley;
    }
    // The search looks for the next target only around one the party has
    // explored: every sight cell of the rectangle is marked seen and
    // explored.
    void Explore(const RECT& world)
    {
        for (LONG y = world.top; y < world.bottom; y += 32)
            for (LONG x = world.left; x < world.right; x += 32)
                if (uint8_t* pCell = m_pArea->visibility.CellAt(x / 32, y / 32))
                    *pCell |= CVisibility::ExploredBit | 1;
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        Explore({0, 0, 2000, 1200});
        m_source = NewPlainObject(volleytest::kSourceAt).GetId();
    }
    void TearDown() override
    {
        for (int32_t id : m_parents) {
            CGameObject* pParent = nullptr;
            if (Registry().Delete(id, CGameObjectRegistry::kGameThread, &pParent, INFINITE) ==
                CGameObjectRegistry::kDone)
                delete pParent;
        }
        ProjectileTest::TearDown();
    }

    std::vector<volleytest::Shot> m_shots;
    int32_t m_updates = 0;
    int32_t m_source = -1;
    std::vector<int32_t> m_parents;
};

TEST_F(VolleyTest, TheTwoKindsAreBuiltWithTheirChildTypeIntervalAndSelector)
{
    struct Case {
        CProjectileVolley* volley;
        uint16_t childIndex;
        int16_t interval;
        uint8_t ea;
    };
    const Case cases[] = {{new CProjectileVolleySkybolt(4, 99), 22, 300, 31},
                          {new CProjectileVolleyMagmiss(2, 99), 36, 30, 0}};
    for (const Case& c : cases) {
        CProjectileVolley& volley = *c.volley;
        EXPECT_EQ(volley.m_childTypeIndex, c.childIndex);
        EXPECT_EQ(volley.m_interval, c.interval);
        EXPECT_EQ(volley.m_keepSource, 1);
        EXPECT_EQ(volley.m_searchFlag, 1);
        EXPECT_EQ(volley.m_armed, 0);
        EXPECT_EQ(volley.m_parentId, -1);
        EXPECT_EQ(volley.m_includeSelector.m_allegiance, c.ea);
        EXPECT_EQ(volley.m_includeSelector.m_general, 0);
        EXPECT_EQ(volley.m_groundGlow, 1);
        EXPECT_EQ(volley.m_glowHalfWidth, 10);
        EXPECT_EQ(volley.m_glowHalfHeight, 7);
        EXPECT_EQ(volley.m_glowLevel, 128);
        EXPECT_EQ(volley.m_directionCount, 1);
        EXPECT_TRUE(volley.m_fireSound.IsEmpty());
        ASSERT_NE(volley.m_pPendingChild, nullptr);
        EXPECT_EQ(volley.m_pPendingChild->GetProjectileIndex(), c.childIndex);
        delete c.volley;    // with its pending child (the leak check sees it)
    }
}

// The strike reports its arrival as it is fired, so the countdown of 300
// starts with the shot, and the next shot leaves at the update after the
// 300 that each took 1 from it. The volley stays at the aimed point, and
// each later shot goes to the object nearest the previous target.
TEST_F(VolleyTest, SkyboltShotsLeave301UpdatesApartAtTheNearestTargets)
{
    CGameSprite& first = Side(volleytest::kFirst);
    CGameSprite& second = Side(volleytest::kSecond);
    NewCreature({1010, 760}, 2);    // nearer, of another side
    volleytest::Parent& parent = NewParent();
    CProjectileVolley* pVolley = FireSkybolt(3, first, parent.m_id);
    const int32_t id = pVolley->GetId();
    ASSERT_TRUE(Registered(id));
    EXPECT_EQ(pVolley->m_pos.x, volleytest::kFirst.x);
    EXPECT_EQ(pVolley->m_pos.y, volleytest::kFirst.y);
    EXPECT_EQ(pVolley->m_armed, 1);
    EXPECT_EQ(pVolley->m_countdown, 300);
    EXPECT_EQ(pVolley->m_shotsLeft, 2);

    UpdateUntil(pVolley, id, 3);
    ASSERT_EQ(m_shots.size(), 3u);
    const int32_t expectedTargets[] = {first.GetId(), second.GetId(), first.GetId()};
    for (size_t i = 0; i < m_shots.size(); ++i) {
        const volleytest::Shot& shot = m_shots[i];
        EXPECT_EQ(shot.update, static_cast<int32_t>(i) * 301) << i;
        EXPECT_EQ(shot.targetId, expectedTargets[i]) << i;
        EXPECT_EQ(shot.sourceId, m_source) << i;     // the source is kept
        EXPECT_EQ(shot.parentId, id) << i;
        EXPECT_EQ(shot.height, 45) << i;
        EXPECT_EQ(shot.extra, 7) << i;
    }
    EXPECT_EQ(m_shots[1].at.x, volleytest::kSecond.x);
    EXPECT_EQ(parent.m_reports, 0);

    // No shot left: the volley ends once the interval has passed, telling
    // its parent.
    for (int i = 0; i < 300; ++i)
        Update(pVolley, id);
    ASSERT_TRUE(Registered(id));
    Update(pVolley, id);
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(parent.m_reports, 1);
    EXPECT_EQ(m_shots.size(), 3u);
}

// Nothing of the side within sight of the last target: the shots left are
// dropped and the volley ends as after its last shot, telling its parent
// when it has one.
TEST_F(VolleyTest, NoTargetInSightDropsTheRemainingShots)
{
    for (bool withParent : {true, false}) {
        m_shots.clear();
        m_updates = 0;
        CGameSprite& first = Side(volleytest::kFirst);
        CGameSprite& far = Side(volleytest::kFar);
        volleytest::Parent& parent = NewParent();
        CProjectileVolley* pVolley = FireSkybolt(5, first, withParent ? parent.m_id : -1);
        const int32_t id = pVolley->GetId();
        UpdateUntil(pVolley, id, 2);
        EXPECT_FALSE(Registered(id)) << withParent;
        EXPECT_EQ(m_updates, 301) << withParent;
        ASSERT_EQ(m_shots.size(), 1u) << withParent;
        EXPECT_EQ(parent.m_reports, withParent ? 1 : 0);
        first.RemoveFromArea();
        far.RemoveFromArea();
    }
}

// A target that has died and left the registry ends the volley at once,
// without a word to its parent.
TEST_F(VolleyTest, AVanishedTargetRemovesTheVolleyWithoutNotifying)
{
    CGameSprite& first = Side(volleytest::kFirst);
    Side(volleytest::kSecond);
    volleytest::Parent& parent = NewParent();
    CProjectileVolley* pVolley = FireSkybolt(3, first, parent.m_id);
    const int32_t id = pVolley->GetId();
    first.RemoveFromArea();    // unregistered and deleted
    UpdateUntil(pVolley, id, 2);
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(m_updates, 301);
    EXPECT_EQ(m_shots.size(), 1u);
    EXPECT_EQ(parent.m_reports, 0);
}

// A parent that has left the registry never comes back: the volley ends
// without it instead of waiting for it on every update.
TEST_F(VolleyTest, AParentThatIsGoneDoesNotHoldTheEndingBack)
{
    CGameSprite& first = Side(volleytest::kFirst);
    volleytest::Parent& parent = NewParent();
    const int32_t parentId = parent.m_id;
    CGameObject* pGone = nullptr;
    ASSERT_EQ(Registry().Delete(parentId, CGameObjectRegistry::kGameThread, &pGone, INFINITE),
              CGameObjectRegistry::kDone);
    delete pGone;
    CProjectileVolley* pVolley = FireSkybolt(1, first, parentId);
    const int32_t id = pVolley->GetId();
    for (int i = 0; i < 301 && Registered(id); ++i)
        Update(pVolley, id);
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(m_updates, 301);
}

// A shot whose child could not be fired counts as arrived: the volley goes
// on pacing its shots and ends, telling its parent, instead of waiting for
// a report that never comes.
TEST_F(VolleyTest, AShotThatCouldNotBeFiredCountsAsArrived)
{
    CGameSprite& first = Side(volleytest::kFirst);
    Side(volleytest::kSecond);
    volleytest::Parent& parent = NewParent();
    auto* pVolley = new CProjectileVolleySkybolt(2, 0);
    pVolley->SetParentId(parent.m_id);
    const auto refuse = [](CProjectileVolley& volley) {
        delete volley.m_pPendingChild;
        volley.m_pPendingChild = new volleytest::RefusedChild;
    };
    refuse(*pVolley);
    ASSERT_TRUE(pVolley->Fire(m_pArea, m_source, first.GetId(), first.m_pos.x, first.m_pos.y, 45, 7));
    const int32_t id = pVolley->GetId();
    EXPECT_EQ(pVolley->m_armed, 1);
    EXPECT_EQ(pVolley->m_shotsLeft, 1);
    int updates = 0;
    for (; updates < 2000 && Registered(id); ++updates) {
        refuse(*pVolley);
        pVolley->Update();
    }
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(updates, 2 * 301);
    EXPECT_EQ(parent.m_reports, 1);
}

// Every child, the first and the later ones, carries its own copies of the
// volley's effects in their order; the volley keeps its list, and the
// pending child the factory made holds copies too.
TEST_F(VolleyTest, EveryChildCarriesCopiesOfTheEffects)
{
    CGameSprite& first = Side(volleytest::kFirst);
    Side(volleytest::kSecond);
    auto* pVolley = new CProjectileVolleySkybolt(3, 0);
    pVolley->AddEffect(projectiletest::Glow());
    pVolley->AddEffect(volleytest::Damage());
    const std::vector<const CGameEffect*> own = {pVolley->m_effectList.GetHead(), pVolley->m_effectList.GetTail()};
    Arm(*pVolley);
    ASSERT_TRUE(pVolley->Fire(m_pArea, m_source, first.GetId(), first.m_pos.x, first.m_pos.y, 45, 0));
    const int32_t id = pVolley->GetId();
    ASSERT_NE(pVolley->m_pPendingChild, nullptr);
    EXPECT_EQ(pVolley->m_pPendingChild->m_effectList.GetCount(), 2);
    Arm(*pVolley);
    UpdateUntil(pVolley, id, 3);
    ASSERT_EQ(m_shots.size(), 3u);
    const std::vector<uint16_t> opcodes = {CGameEffect::OPCODE_COLORGLOW_SOLID, CGameEffect::OPCODE_DAMAGE};
    for (size_t i = 0; i < m_shots.size(); ++i) {
        EXPECT_EQ(m_shots[i].opcodes, opcodes) << i;
        for (const CGameEffect* pEffect : m_shots[i].effects) {
            EXPECT_NE(pEffect, own[0]) << i;
            EXPECT_NE(pEffect, own[1]) << i;
        }
    }
    ASSERT_TRUE(Registered(id));
    EXPECT_EQ(pVolley->m_effectList.GetCount(), 2);
    EXPECT_EQ(pVolley->m_effectList.GetHead(), own[0]);
}

// Without keep source, a later child starts from the target before it; the
// interval counts as for the sky bolts.
TEST_F(VolleyTest, WithoutKeepSourceALaterChildStartsFromThePreviousTarget)
{
    CGameSprite& first = Side(volleytest::kFirst);
    CGameSprite& second = Side(volleytest::kSecond);
    CAIObjectType selector = CProjectile::allZeroSelector;
    selector.m_allegiance = volleytest::kSkyboltSide;
    auto* pVolley = new CProjectileVolley(22, CResourceName("MAGMISS"), 2, 5, 0, selector);
    Arm(*pVolley);
    ASSERT_TRUE(pVolley->Fire(m_pArea, m_source, first.GetId(), first.m_pos.x, first.m_pos.y, 45, 0));
    const int32_t id = pVolley->GetId();
    Arm(*pVolley);
    UpdateUntil(pVolley, id, 2);
    ASSERT_EQ(m_shots.size(), 2u);
    EXPECT_EQ(m_shots[1].update, 6);
    EXPECT_EQ(m_shots[0].sourceId, m_source);
    EXPECT_EQ(m_shots[1].sourceId, first.GetId());
    EXPECT_EQ(m_shots[1].targetId, second.GetId());
}
