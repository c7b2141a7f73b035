// The cell missiles as their constructors leave them, the magic missile's
// colour option, the chromatic orb's ground image, and the explosion that
// plays its cell once where it is placed and never delivers.
#include "kelvor/projectile/ProjectileHarness.h"

#include "creature/ObjCreature.h"
#include "video/DkVidImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cellmissiletest {

struct Range {
    int16_t range;
    int16_t row;
};

// What a constructor is expected to leave.
struct Expected {
    const char* name;
    const char* cell;             // the main image's resource
    std::function<CProjectileCell*()> make;
    std::vector<Range> ranges;    // every other range keeps no row
    int32_t litByArea;
    int32_t groundGlow;           // with the glow: 15 x 11 at level 128
    int32_t heightMapOffset;
    int32_t secondCell;
    int16_t directionCount;
    int16_t speed;
    int32_t visible;
    uint32_t drawFlags;
};

std::vector<Expected> Table()
{
    constexpr uint32_t kPlain = 0x20000;
    return {
        {"bolt", "BOLT", [] { return new CProjectileBolt; }, {}, 1, 0, 0, 0, 16, 30, 1, kPlain},
        {"dart", "DART", [] { return new CProjectileDart; }, {}, 1, 0, 0, 0, 16, 10, 1, kPlain},
        {"magic stone", "MAGICSTN", [] { return new CProjectileMagicStone; }, {{0, 27}}, 1, 0, 0, 0, 1, 30, 1,
         kPlain},
        {"axe", "AXE", [] { return new CProjectileAxe; }, {}, 1, 0, 0, 0, 16, 10, 1, kPlain},
        {"spear", "SPEAR", [] { return new CProjectileSpear; }, {}, 1, 0, 0, 0, 16, 10, 1, kPlain},
        {"dagger", "DAGGER", [] { return new CProjectileDagger; }, {{5, 27}, {4, 30}}, 1, 0, 0, 0, 16, 10, 1,
         kPlain},
        {"acid blob", "ACIDBLOB", [] { return new CProjectileAcidBlob; }, {{0, 73}}, 1, 0, 0, 0, 16, 10, 1, kPlain},
        {"arrow", "ARARROW", [] { return new CProjectileArrow; }, {{5, 27}, {4, 23}, {2, 46}}, 1, 0, 0, 0, 16, 30, 1,
         kPlain},
        // Its cell is the constructor's argument.
        {"translucent", "SE10FIZZ", [] { return new CProjectileTranslucentCell(CResourceName("SE10FIZZ")); },
         {{0, 67}}, 0, 1, 0, 0, 16, 30, 1, kPlain},
        {"hidden", "SPFIREBL", [] { return new CProjectileHiddenCell; }, {{0, 67}}, 0, 0, 0, 0, 16, 10, 0, kPlain},
        {"magic missile", "SPMAGMIS", [] { return new CProjectileMagicMissile(0); }, {}, 0, 1, 0, 0, 1, 20, 1,
         kPlain | 8},
        {"chromatic orb", "SPCHRORB", [] { return new CProjectileChromaticOrb; }, {}, 0, 0, 1, 1, 1, 15, 1, kPlain},
        {"explosion", "SPBOOM", [] { return new CProjectileBoom; }, {{0, 67}}, 0, 0, 0, 0, 1, 10, 1, kPlain},
    };
}

} // namespace cellmissiletest

class CellMissileTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        std::vector<std::pair<std::string, std::string>> files;
        // The missiles' own cells (an image without its resource has no name).
        for (const char* cell :
             {"BOLT", "DART", "MAGICSTN", "AXE", "SPEAR", "DAGGER", "ACIDBLOB", "ARARROW", "SPMAGMIS"})
            files.emplace_back(std::string(cell) + ".BAM", projectiletest::CellFile(1, 1));
        files.insert(files.end(), {{"BOOM1.BAM", projectiletest::CellFile(1, 1)},
                                   {"BOOM3.BAM", projectiletest::CellFile(1, 3)},
                                   {"SPCHRORB.BAM", projectiletest::CellFile(2, 4)}});
        return files;
    }
};

TEST_F(CellMissileTest, ConstructorsSetColoursFlagsDirectionsAndSpeed)
{
    for (const cellmissiletest::Expected& e : cellmissiletest::Table()) {
        SCOPED_TRACE(e.name);
        std::unique_ptr<CProjectileCell> missile(e.make());
        ASSERT_NE(missile->m_pMainCell, nullptr);
        EXPECT_EQ(missile->m_pMainCell->GetResourceName(), CResourceName(e.cell));
        EXPECT_EQ(missile->m_pMainCell->GetSequence(), 0);
        int16_t rows[CProjectileCell::RANGE_COUNT] = {-1, -1, -1, -1, -1, -1, -1};
        for (const cellmissiletest::Range& r : e.ranges)
            rows[r.range] = r.row;
        for (int i = 0; i < CProjectileCell::RANGE_COUNT; ++i)
            EXPECT_EQ(missile->m_rangeColours[i], rows[i]) << "range " << i;
        EXPECT_EQ(missile->m_litByArea, e.litByArea);
        EXPECT_EQ(missile->m_groundGlow, e.groundGlow);
        EXPECT_EQ(missile->m_glowHalfWidth, e.groundGlow ? 15 : 0);
        EXPECT_EQ(missile->m_glowHalfHeight, e.groundGlow ? 11 : 0);
        EXPECT_EQ(missile->m_glowLevel, e.groundGlow ? 128 : 0);
        EXPECT_EQ(missile->m_heightMapOffset, e.heightMapOffset);
        EXPECT_EQ(missile->m_secondCellFlag, e.secondCell);
        EXPECT_EQ(missile->m_directionCount, e.directionCount);
        EXPECT_EQ(missile->GetSpeed(), e.speed);
        EXPECT_EQ(missile->m_visible, e.visible);
        EXPECT_EQ(missile->GetDrawFlags(), e.drawFlags);
        EXPECT_TRUE(missile->m_fireSound.IsEmpty());
        EXPECT_EQ(missile->m_parentId, -1);
    }
}

// Option 1 recolours range 0 only; any option but 0 and 1 is a caller's
// error that stops the game.
TEST_F(CellMissileTest, MagicMissileColourOption)
{
    CProjectileMagicMissile plain(0);
    CProjectileMagicMissile tinted(1);
    for (int i = 0; i < CProjectileCell::RANGE_COUNT; ++i) {
        EXPECT_EQ(plain.m_rangeColours[i], -1) << i;
        EXPECT_EQ(tinted.m_rangeColours[i], i == 0 ? 33 : -1) << i;
    }
    EXPECT_EXIT(CProjectileMagicMissile(2), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(CProjectileMagicMissile(-1), ::testing::ExitedWithCode(3), "");
}

TEST_F(CellMissileTest, ChromaticOrbDrawsASecondImageOfItsCellOnTheGround)
{
    CProjectileChromaticOrb orb;
    ASSERT_NE(orb.m_pSecondCell, nullptr);
    EXPECT_EQ(orb.m_pSecondCell->GetResourceName(), CResourceName("SPCHRORB"));
    EXPECT_EQ(orb.m_pSecondCell->GetSequence(), 1);
    EXPECT_EQ(orb.m_pSecondCell->GetFrame(), 0);
}

// The explosion advances its cell once per update and leaves after the step
// that reaches the last frame: a one-frame cell at once, a three-frame cell
// at the second update, and a cell that cannot be read at once too. What it
// carries dies with it, never reaching the creature it names.
TEST_F(CellMissileTest, ExplosionPlaysItsCellOnceAndDeliversNothing)
{
    CGameSprite& creature = NewCreature({520, 400});
    struct Case {
        const char* cell;
        int updatesToLeave;
    } cases[] = {{"BOOM1", 1}, {"BOOM3", 2}, {"NOSUCH", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        auto* pBoom = new CProjectileBoom;
        delete pBoom->m_pMainCell;
        pBoom->m_pMainCell = new CCellImage(CResourceName(c.cell));
        pBoom->m_targetId = creature.GetId();
        pBoom->m_applyEffectsFlag = 1;
        // It would stay in the creature's list if it were ever handed over.
        pBoom->AddEffect(projectiletest::Glow());
        pBoom->PlaceAt(m_pArea, 500, 400);
        const int32_t id = pBoom->GetId();
        ASSERT_TRUE(Registered(id));
        EXPECT_EQ(pBoom->GetArea(), m_pArea);
        EXPECT_EQ(pBoom->m_pos.x, 500);
        EXPECT_EQ(pBoom->m_pos.y, 400);
        EXPECT_EQ(pBoom->m_height, 0);
        for (int i = 1; i < c.updatesToLeave; ++i) {
            pBoom->Update();
            ASSERT_TRUE(Registered(id)) << "update " << i;
            EXPECT_EQ(pBoom->m_pMainCell->GetFrame(), i);
            EXPECT_EQ(pBoom->m_pos.x, 500);
        }
        pBoom->Update();
        EXPECT_FALSE(Registered(id));
        EXPECT_EQ(creature.m_effects.GetCount(), 0);
    }
}

// The hidden missile flies, arrives and hands its effects over like any cell
// missile, drawn at every step of the way and never seen; a plain cell
// projectile of the same cell on the same path shows.
TEST_F(CellMissileTest, AHiddenCellFliesArrivesAndDeliversButIsNeverDrawn)
{
    struct Case {
        const char* name;
        std::function<CProjectileCell*()> make;
        bool drawn;
    };
    const Case cases[] = {
        {"hidden", [] { return new CProjectileHiddenCell; }, false},
        {"plain", [] { return new CProjectileCell(CResourceName("SPFIREBL")); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameObject& source = NewPlainObject({100, 100});
        CGameSprite& target = NewCreature({260, 100});
        UseImageMode(32);
        SeeAll({0, 0, 320, 240});
        const std::vector<DWORD> blank = ScreenPixels();
        CProjectileCell* pMissile = c.make();
        pMissile->AddEffect(projectiletest::Glow());
        ASSERT_TRUE(pMissile->Fire(m_pArea, source.GetId(), target.GetId(), 0, 0, 0, 0));
        pMissile->m_updateMask = 0;    // it updates on every tick
        m_pArea->RefreshObjectLists();
        const int32_t id = pMissile->GetId();
        int drawnUpdates = 0;
        int updates = 0;
        for (; updates < 40 && Registered(id); ++updates) {
            pMissile->Render(m_pArea, m_mode.get(), 0);
            if (ScreenPixels() != blank)
                ++drawnUpdates;
            UseImageMode(32);
            Tick();
        }
        EXPECT_FALSE(Registered(id));
        EXPECT_GT(updates, 10);
        EXPECT_EQ(target.m_effects.GetCount(), 1);
        if (c.drawn)
            EXPECT_GT(drawnUpdates, 0);
        else
            EXPECT_EQ(drawnUpdates, 0);
        target.RemoveFromArea();
        source.RemoveFromArea();
    }
}

// In flight the orb is drawn lifted by its height above its ground point,
// and the second image of its cell on the ground point itself; nothing
// between them.
TEST_F(CellMissileTest, AChromaticOrbInFlightDrawsItsOrbLiftedAndTheSecondImageOnTheGround)
{
    CGameObject& source = NewPlainObject({100, 100});
    CGameObject& target = NewPlainObject({300, 100});
    auto* pOrb = new CProjectileChromaticOrb;
    pOrb->SetLaunchFromHeight(1);
    ASSERT_TRUE(pOrb->Fire(m_pArea, source.GetId(), target.GetId(), 0, 0, 0, 0));
    pOrb->m_updateMask = 0;
    m_pArea->RefreshObjectLists();
    Tick(3);
    ASSERT_TRUE(Registered(pOrb->GetId()));
    const int32_t x = pOrb->m_pos.x;
    const int32_t lift = pOrb->m_height;
    ASSERT_GT(x, 110);
    ASSERT_GE(lift, 24);    // the 8 x 8 images lie apart
    const int32_t ground = pOrb->m_pos.y + m_pArea->GetHeightOffset(pOrb->m_pos, pOrb->m_listType);

    UseImageMode(32);
    SeeAll({0, 0, 320, 240});
    const DWORD background = ScreenPixel(0, 0);
    pOrb->Render(m_pArea, m_mode.get(), 0);
    auto inked = [&](int32_t y) { return ScreenPixel(x, y) != background; };
    EXPECT_TRUE(inked(ground));              // the second image
    EXPECT_TRUE(inked(ground - lift));       // the orb itself
    EXPECT_FALSE(inked(ground - lift / 2));
    EXPECT_FALSE(inked(ground - lift - 8));
    EXPECT_FALSE(inked(ground + 8));
    // Without the second image only the lifted orb is drawn.
    pOrb->m_secondCellFlag = 0;
    UseImageMode(32);
    pOrb->Render(m_pArea, m_mode.get(), 0);
    EXPECT_FALSE(inked(ground));
    EXPECT_TRUE(inked(ground - lift));
}
