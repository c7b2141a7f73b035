// The demo area's two animals, played without a window on the demo data:
// the wolf (monster animation type, drawn through its colour variant's
// palette) and the cat (ambient animation type) stand near the start; as
// the area runs, the cat's script walks it to random points; the drawn
// frames, and the picture the backend shows, hold both where they stand.
#include "kelvor/OverrideFolderTest.h"
#include "kelvor/area/DemoAreaTest.h"
#include "kelvor/area/SearchServer.h"
#include "kelvor/game/VtxGamePartyTestSupport.h"

#include "ai/ObjCreatureAI.h"
#include "animation/ObjAnimation.h"
#include "area/Vantorix.h"
#include "crt/Crt.h"
#include "creature/ObjCreature.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "backend/TestHooks.h"
#include "dravek/TestDisplayMode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using fixtures::DemoArea;

// The action is the creature's current one or waits in its queue.
bool Holds(CGameSprite& creature, int16_t id)
{
    if (creature.m_curAction.m_id == id)
        return true;
    for (POSITION pos = creature.m_actionQueue.GetHeadPosition(); pos != nullptr;)
        if (creature.m_actionQueue.GetNext(pos)->m_id == id)
            return true;
    return false;
}

constexpr int kWidth = 800, kHeight = 600;

class DemoAnimalsTest : public DemoAreaTest {
protected:
    void SetUp() override
    {
        DemoAreaTest::SetUp();
        if (HasFatalFailure())
            return;

        m_app->m_display.m_currentBitDepth = 32;
        m_app->m_display.SetCurrentDisplayMode(&m_mode);
        m_app->m_pScreenWorld->m_videoMode = &m_mode;
        m_pArea->viewport.displayMode = &m_mode;
        ASSERT_TRUE(m_pArea->viewport.InitViewport({0, 0, kWidth, kHeight}));
        // Everything is explored and in sight (the area's sight pass is not
        // run here), so that the creatures are drawn undimmed.
        for (int32_t y = 0; y < m_pArea->visibility.height; ++y)
            for (int32_t x = 0; x < m_pArea->visibility.width; ++x)
                *m_pArea->visibility.CellAt(x, y) = 0xFF;
        m_pArea->hoverObjectId = -1;

        // The area script floats its greeting from the talk table as the
        // area runs.
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts({{DemoArea::GreetingStrRef, DemoArea::GreetingText}});
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    }
    // A drawn frame: its pixels row by row, where the view stood, and how
    // far off the creatures may land in it.
    struct Shot {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        POINT view{0, 0};
        int slack = 0;
    };

    // Puts the view's top-left corner at (x, y); where it went.
    POINT MoveView(int32_t x, int32_t y)
    {
        EXPECT_TRUE(m_pArea->viewport.SetViewPosition(x, y, TRUE));
        int32_t viewX = 0, viewY = 0;
        m_pArea->viewport.GetViewPosition(viewX, viewY);
        return POINT{viewX, viewY};
    }

    // The area drawn into the in-memory mode from (x, y); its surface 0.
    Shot Draw(int32_t x, int32_t y)
    {
        Shot shot{kWidth, kHeight, std::vector<uint32_t>(size_t(kWidth) * kHeight), MoveView(x, y), 0};
        m_pArea->Render(&m_mode, 0);
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        EXPECT_EQ(m_mode.GetSurface(0)->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        for (int row = 0; row < kHeight; ++row)
            std::memcpy(&shot.pixels[size_t(row) * kWidth], static_cast<BYTE*>(desc.lpSurface) + row * desc.lPitch,
                        size_t(kWidth) * 4);
        m_mode.GetSurface(0)->Unlock(nullptr);
        return shot;
    }

    // The pixels of the colour, as the area's light at the point shows it,
    // in the frame's box around an area point: halfWidth to each side,
    // height above and 4 below, widened by the frame's slack. The light
    // scales each channel; the renderer's rounding may differ by one.
    int CountLit(const Shot& shot, POINT at, int halfWidth, int height, DWORD colour)
    {
        const COLORREF light = m_pArea->GetLightColor(at, 0);
        DWORD lit[3];
        for (int k = 0; k < 3; ++k)
            lit[k] = ((colour >> (8 * k)) & 0xFF) * ((light >> (8 * (2 - k))) & 0xFF) / 255;
        int count = 0;
        const int cx = at.x - shot.view.x, cy = at.y - shot.view.y;
        const int w = halfWidth + shot.slack;
        for (int y = std::max(0, cy - height - shot.slack); y <= std::min(shot.height - 1, cy + 4 + shot.slack); ++y)
            for (int x = std::max(0, cx - w); x <= std::min(shot.width - 1, cx + w); ++x) {
                const uint32_t pixel = shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)];
                bool same = true;
                for (int k = 0; k < 3; ++k)
                    same = same && std::abs(int((pixel >> (8 * k)) & 0xFF) - int(lit[k])) <= 1;
                count += same;
            }
        return count;
    }

    dravektest::ImageMode m_mode{32, kWidth, kHeight};
};

TEST_F(DemoAnimalsTest, TheCatWandersAsTheAreaRunsAndBothAnimalsAreDrawn)
{
    CGameSprite* pWolf = AreaCreature(DemoArea::Wolf);
    CGameSprite* pCat = AreaCreature(DemoArea::Cat);
    ASSERT_NE(pWolf, nullptr);
    ASSERT_NE(pCat, nullptr);
    EXPECT_EQ(pWolf->GetPos().x, DemoArea::WolfX);
    EXPECT_EQ(pWolf->GetPos().y, DemoArea::WolfY);
    EXPECT_EQ(pCat->GetPos().x, DemoArea::CatX);
    EXPECT_EQ(pCat->GetPos().y, DemoArea::CatY);
    for (CGameSprite* pCreature : {pWolf, pCat})
        pCreature->m_visibleCountdown = 10;
    // The animation ids name the monster and the ambient type.
    EXPECT_NE(dynamic_cast<CGameAnimationTypeMonster*>(pWolf->m_animation.GetAnimationType()), nullptr);
    EXPECT_NE(dynamic_cast<CGameAnimationTypeAmbient*>(pCat->m_animation.GetAnimationType()), nullptr);

    // Both in one view from the start. The wolf wears its variant's coat:
    // none of its sheets' own brown shows.
    Shot frame = Draw(200, 150);
    EXPECT_GT(CountLit(frame, pWolf->GetPos(), 32, 40, DemoArea::WolfColours[0]), 150);
    EXPECT_GT(CountLit(frame, pWolf->GetPos(), 32, 40, DemoArea::WolfColours[1]), 40);
    EXPECT_EQ(CountLit(frame, pWolf->GetPos(), 32, 40, DemoArea::WolfSheetBody), 0);
    EXPECT_GT(CountLit(frame, pCat->GetPos(), 18, 24, DemoArea::CatColours[0]), 30);
    EXPECT_GT(CountLit(frame, pCat->GetPos(), 18, 24, DemoArea::CatColours[1]), 15);

    // The area runs: the cat's script puts the random walk in its queue;
    // each run of it queues a step (a walk to a random point or a pause)
    // and itself again behind it. The draws are the game's own random
    // numbers, seeded here.
    crt::srand(1);
    m_game->m_clock.m_running = 1;
    std::vector<CPathNode*> nodes(CPathSearch::NodeTableSize);
    CPathSearch search(nodes.data());
    std::vector<uint8_t> snapshot(CPathSearch::NodeTableSize);
    const POINT start = pCat->GetPos();
    bool bWandering = false, bStepped = false;
    int ticks = 0;
    for (; ticks < 6000; ++ticks) {
        pathtest::ServeSearchRequests(*m_game, search, snapshot);
        m_app->m_cMessageQueue.RunMessages();
        ++m_app->m_tickCount;
        ++m_game->m_clock.m_gameTime;
        m_pArea->Update();
        bWandering = bWandering || Holds(*pCat, creatureai::kActionRandomWalk);
        bStepped = bStepped || (pCat->m_curAction.m_id == creatureai::kActionMoveToPoint &&
                                pCat->m_curAction.m_int1 == -2 && Holds(*pCat, creatureai::kActionRandomWalk));
        // Far enough that the boxes counted below do not meet.
        const POINT at = pCat->GetPos();
        if (std::abs(at.x - start.x) > 40 || std::abs(at.y - start.y) > 32)
            break;
    }
    ASSERT_LT(ticks, 6000) << "the cat stayed near (" << pCat->GetPos().x << ", " << pCat->GetPos().y << ")";
    EXPECT_TRUE(bWandering);
    EXPECT_TRUE(bStepped);
    EXPECT_EQ(pWolf->GetPos().x, DemoArea::WolfX);
    EXPECT_EQ(pWolf->GetPos().y, DemoArea::WolfY);

    // The next frame shows the cat where it went, and no longer where it
    // stood.
    const POINT at = pCat->GetPos();
    pCat->m_visibleCountdown = 10;
    frame = Draw(200, 150);
    auto catPixels = [&](POINT point) {
        return CountLit(frame, point, 18, 24, DemoArea::CatColours[0]) +
               CountLit(frame, point, 18, 24, DemoArea::CatColours[1]);
    };
    EXPECT_GT(catPixels(at), 30);
    EXPECT_EQ(catPixels(start), 0);
}

// The frame the program shows: the area drawn through the display mode of a
// window and presented. The backend's captured picture holds both animals,
// the wolf in its variant's coat. The picture is not pixel-exact with the
// surface (it may land a few pixels off), so the boxes are wider.
TEST_F(DemoAnimalsTest, TheShownFrameHoldsBothAnimals)
{
    CGameSprite* pWolf = AreaCreature(DemoArea::Wolf);
    CGameSprite* pCat = AreaCreature(DemoArea::Cat);
    ASSERT_NE(pWolf, nullptr);
    ASSERT_NE(pCat, nullptr);
    for (CGameSprite* pCreature : {pWolf, pCat})
        pCreature->m_visibleCountdown = 10;

    CDisplayMode* pMode = ShowInWindow(kWidth, kHeight);
    ASSERT_NE(pMode, nullptr);
    ASSERT_EQ(m_app->m_display.m_currentBitDepth, 32);

    const POINT view = MoveView(200, 150);
    m_pArea->Render(pMode, 0);
    ASSERT_TRUE(pMode->Present());
    testhooks::Frame captured = testhooks::CapturedFrame();
    ASSERT_GE(captured.width, kWidth);
    const Shot shown{captured.width, captured.height, std::move(captured.pixels), view, 12};
    EXPECT_GT(CountLit(shown, pWolf->GetPos(), 32, 40, DemoArea::WolfColours[0]), 150);
    EXPECT_EQ(CountLit(shown, pWolf->GetPos(), 32, 40, DemoArea::WolfSheetBody), 0);
    EXPECT_GT(CountLit(shown, pCat->GetPos(), 18, 24, DemoArea::CatColours[0]), 30);
    m_pArea->viewport.displayMode = &m_mode;
}

} // namespace
