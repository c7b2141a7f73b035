// Static animations: the raised depth point and the record written back,
// the synchronised and luminance groups the load forms, the active hours
// and the tint of the view's override colour.
#include "kelvor/area/AreaFileTest.h"

#include "dravek/TestDisplayMode.h"
#include "fixtures/CellAnimWriter.h"
#include "object/CGameStatic.h"
#include "backend/TestHooks.h"
#include "ui/Tvideo.h"

#include <atomic>
#include <thread>

namespace {

using fixtures::AreaFileWriter;

// A six-frame animation "ANIM" and a one-frame "DARK" with a palette of
// other brightness.
std::string Animation(uint32_t colour, int frames)
{
    fixtures::CellAnimWriter w;
    w.SetPalette({0x00FF00, colour, colour / 2});
    std::vector<uint16_t> cycle;
    for (int n = 0; n < frames; ++n)
        cycle.push_back(static_cast<uint16_t>(w.AddFrame(4, 4, 2, 2, std::vector<uint8_t>(16, 1 + n % 2), false)));
    w.AddCycle(cycle);
    return w.Bytes();
}

class StaticAnimationTest : public AreaFileTest {
protected:
    void SetUp() override
    {
        m_dir.WriteFile("override/ANIM.BAM", Animation(0xC0C0C0, 6));
        m_dir.WriteFile("override/DARK.BAM", Animation(0x202020, 1));
        AreaFileTest::SetUp();
    }
    static AreaFileWriter::Static Static(uint32_t flags, uint16_t group2 = 0, uint16_t group1 = 0,
                                         const char* animation = "ANIM")
    {
        AreaFileWriter::Static s;
        s.x = 50;
        s.y = 60;
        s.animation = animation;
        s.flags = flags;
        s.group1 = group1;
        s.group2 = group2;
        return s;
    }
    std::vector<CGameStatic*> LoadStatics(const std::vector<AreaFileWriter::Static>& statics)
    {
        AreaFileWriter w;
        w.statics = statics;
        CGameArea& area = Load(w.Bytes());
        m_pArea = &area;
        auto found = Objects<CGameStatic>(area, CGameObject::TYPE_STATIC_ANIMATION);
        // The sorted list orders by depth; the tests want the file's order.
        std::sort(found.begin(), found.end(), [](CGameStatic* a, CGameStatic* b) { return a->GetId() < b->GetId(); });
        return found;
    }
    // Whether the static takes a turn on a tick that matches its id.
    static bool Due(CGameStatic& s) { return s.IsUpdateDue(TRUE, static_cast<uint32_t>(s.GetId())) != FALSE; }

    CGameArea* m_pArea = nullptr;
};

TEST_F(StaticAnimationTest, StandsAtItsHeightAndIsWrittenBackAtItsGroundPoint)
{
    AreaFileWriter w;
    AreaFileWriter::Static s = Static(1);
    s.y = 300;
    s.height = 20;
    w.statics.push_back(s);
    CGameArea& area = Load(w.Bytes());
    auto statics = Objects<CGameStatic>(area, CGameObject::TYPE_STATIC_ANIMATION);
    ASSERT_EQ(statics.size(), 1u);
    EXPECT_EQ(statics[0]->GetPos().y, 320);
    EXPECT_EQ(statics[0]->GetPosZ(), 20);
    EXPECT_EQ(statics[0]->GetPos().y - statics[0]->GetPosZ(), 300);
    EXPECT_EQ(platform::ReadLE16(Save(area).data() + U32(Save(area), 176) + 34), 300u);
    DWORD strRef = 0;
    EXPECT_TRUE(statics[0]->CanSaveGame(strRef));
    EXPECT_EQ(strRef, static_cast<DWORD>(-1));
}

TEST_F(StaticAnimationTest, TheFlaggedMemberLeadsAndAdvancesTheOtherInStep)
{
    auto statics = LoadStatics({Static(0x2001, 5), Static(0x1001, 5)});
    ASSERT_EQ(statics.size(), 2u);
    CGameStatic& follower = *statics[0];
    CGameStatic& leader = *statics[1];
    EXPECT_FALSE(leader.m_driven);
    EXPECT_TRUE(follower.m_driven);
    ASSERT_EQ(leader.m_followers, std::vector<int32_t>{follower.GetId()});
    EXPECT_EQ(follower.m_pCell->GetFrame(), leader.m_pCell->GetFrame());
    EXPECT_TRUE(Due(leader));
    EXPECT_FALSE(Due(follower));
    for (int n = 0; n < 8; ++n) {
        const int16_t before = leader.m_pCell->GetFrame();
        leader.Update();
        EXPECT_EQ(leader.m_pCell->GetFrame(), before + 1);
        EXPECT_EQ(follower.m_pCell->GetFrame(), leader.m_pCell->GetFrame());
    }
    // A driven static's own update changes nothing.
    const int16_t frame = follower.m_pCell->GetFrame();
    follower.Update();
    EXPECT_EQ(follower.m_pCell->GetFrame(), frame);
}

TEST_F(StaticAnimationTest, GroupsByKeyAndALoneLeaderIsNotDriven)
{
    // Keys 1 and 2 are separate groups; key 3 has one flagged static.
    auto statics = LoadStatics({Static(0x2001, 1), Static(0x2001, 2), Static(0x2001, 1), Static(0x1001, 3)});
    ASSERT_EQ(statics.size(), 4u);
    // Without a flagged member the first member leads.
    EXPECT_FALSE(statics[0]->m_driven);
    EXPECT_EQ(statics[0]->m_followers, std::vector<int32_t>{statics[2]->GetId()});
    EXPECT_TRUE(statics[2]->m_driven);
    EXPECT_FALSE(statics[1]->m_driven);
    EXPECT_TRUE(statics[1]->m_followers.empty());
    EXPECT_FALSE(statics[3]->m_driven);
    EXPECT_TRUE(statics[3]->m_followers.empty());
    EXPECT_TRUE(Due(*statics[3]));
}

TEST_F(StaticAnimationTest, LuminanceGroupsShareTheRangeOfTheirFlaggedMembersOnly)
{
    // Key 1: both contribute; key 2: neither does (0x800 alone).
    auto statics = LoadStatics({Static(0x501, 0, 1, "ANIM"), Static(0x501, 0, 1, "DARK"),
                                Static(0x901, 0, 2, "ANIM"), Static(0x901, 0, 2, "DARK")});
    ASSERT_EQ(statics.size(), 4u);
    auto cell = [&](int n) { return static_cast<LuminanceCell*>(statics[n]->m_pCell); };
    EXPECT_EQ(cell(0)->m_brightest, cell(1)->m_brightest);
    EXPECT_EQ(cell(0)->m_darkest, cell(1)->m_darkest);
    EXPECT_NE(cell(2)->m_brightest, cell(3)->m_brightest);
    EXPECT_EQ(cell(0)->m_brightest, cell(2)->m_brightest);
    EXPECT_EQ(cell(1)->m_darkest, cell(3)->m_darkest);
}

TEST_F(StaticAnimationTest, OutsideItsHoursItTakesNoTurnAndResumesFromItsFrame)
{
    AreaFileWriter::Static s = Static(1);
    s.schedule = 1u << 3;   // 03:00 to 04:00
    auto statics = LoadStatics({s});
    ASSERT_EQ(statics.size(), 1u);
    CGameStatic& st = *statics[0];
    m_game->m_clock.m_gameTime = 108000 * 2 + 3 * 4500;
    EXPECT_TRUE(Due(st));
    st.Update();
    const int16_t frame = st.m_pCell->GetFrame();
    m_game->m_clock.m_gameTime += 4500;
    EXPECT_FALSE(Due(st));
    EXPECT_FALSE(st.IsUpdateDue(FALSE, static_cast<uint32_t>(st.GetId())));
    m_game->m_clock.m_gameTime += 108000 - 4500;
    EXPECT_TRUE(Due(st));
    EXPECT_EQ(st.m_pCell->GetFrame(), frame);
    // A static that is not enabled never takes a turn.
    EXPECT_FALSE(Due(*LoadStatics({Static(0)})[0]));
}

TEST_F(StaticAnimationTest, TheViewsOverrideColourTintsEveryStatic)
{
    auto statics = LoadStatics({Static(1)});
    ASSERT_EQ(statics.size(), 1u);
    m_pArea->visibility.ExploreAll();
    m_pArea->viewport.viewRect = {0, 0, 320, 240};
    m_pArea->viewport.lightingOverride = 0x3366AA;
    dravektest::ImageMode mode{32, 320, 240};
    statics[0]->Render(m_pArea, &mode, 0);
    EXPECT_EQ(statics[0]->m_pCell->m_imageState.GetTintColor(), 0x3366AAu);
}

// The drawing thread holds the static shared while the game thread takes it
// out of its area: the removal waits for the hold to end, then the static is
// unregistered and gone from the area's lists.
TEST_F(StaticAnimationTest, RemovalWaitsWhileTheDrawingThreadHoldsTheStatic)
{
    std::vector<CGameStatic*> statics = LoadStatics({Static(0x1)});
    ASSERT_EQ(statics.size(), 1u);
    CGameObjectRegistry& registry = m_game->m_objectRegistry;
    const int32_t id = statics[0]->GetId();
    CGameObject* pHeld = nullptr;
    ASSERT_EQ(registry.GetShare(id, CGameObjectRegistry::kDrawThread, &pHeld, INFINITE), CGameObjectRegistry::kDone);
    // The removal, refused while the object is held, sleeps before it tries
    // again: the drawing thread lets go once it has.
    std::atomic<bool> bRemovalWaited{false};
    testhooks::SetSleepHook([&](DWORD) { bRemovalWaited = true; });
    std::thread drawing([&] {
        while (!bRemovalWaited.load())
            std::this_thread::yield();
        registry.ReleaseShare(id, CGameObjectRegistry::kDrawThread, INFINITE);
    });
    statics[0]->RemoveFromArea();
    drawing.join();
    testhooks::SetSleepHook(nullptr);
    EXPECT_TRUE(bRemovalWaited.load());
    CGameObject* pObject = nullptr;
    EXPECT_NE(registry.GetShareFast(id, &pObject), CGameObjectRegistry::kDone);
    m_pArea->RefreshObjectLists();
    EXPECT_TRUE(Objects<CGameStatic>(*m_pArea, CGameObject::TYPE_STATIC_ANIMATION).empty());
}

} // namespace
