// The animation-type root: its footprint sizes, the lookup tables, the pick
// of a sequence sound and the direction offsets.
#include "animation/ObjAnimation.h"

#include "crt/Crt.h"

#include "fixtures/BitmapWriter.h"
#include "fixtures/LookupBitmap.h"
#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(AnimationType, SetSizeMakesTheSpaceOddAndScalesTheEllipseUnlessOneIsGiven)
{
    struct Case {
        uint8_t size;
        uint8_t space;
        RECT ellipse;
    };
    const Case cases[] = {
        {0, 3, {-16, -12, 16, 12}},   {1, 1, {0, 0, 0, 0}},         {2, 3, {-16, -12, 16, 12}},
        {3, 3, {-16, -12, 16, 12}},   {4, 5, {-32, -24, 32, 24}},   {7, 7, {-48, -36, 48, 36}},
        {254, 255, {-2032, -1524, 2032, 1524}}, {255, 255, {-2032, -1524, 2032, 1524}},
    };
    for (const Case& c : cases) {
        CGameAnimationType type;
        type.SetSize(c.size, nullptr);
        EXPECT_EQ(type.GetPersonalSpace(), c.space) << int(c.size);
        const RECT* r = type.GetEllipseRect();
        EXPECT_EQ(r->left, c.ellipse.left) << int(c.size);
        EXPECT_EQ(r->top, c.ellipse.top) << int(c.size);
        EXPECT_EQ(r->right, c.ellipse.right) << int(c.size);
        EXPECT_EQ(r->bottom, c.ellipse.bottom) << int(c.size);
    }

    // A given rectangle is copied whatever the size, after a size that had
    // changed the ellipse.
    CGameAnimationType type;
    type.SetSize(9, nullptr);
    const RECT given{-5, -7, 11, 13};
    type.SetSize(6, &given);
    EXPECT_EQ(type.GetPersonalSpace(), 7);
    const RECT* r = type.GetEllipseRect();
    EXPECT_EQ(r->left, -5);
    EXPECT_EQ(r->top, -7);
    EXPECT_EQ(r->right, 11);
    EXPECT_EQ(r->bottom, 13);
}

TEST(AnimationType, DirectionOffsetsArePairedTwoDirectionsToAPair)
{
    CGameAnimationType type;
    type.SetDirectionOffsets(1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7, 8, -8);
    for (int16_t d = 0; d < 16; ++d) {
        const CDirectionOffset offset = type.GetDirectionOffset(d);
        EXPECT_EQ(offset.x, d / 2 + 1) << d;
        EXPECT_EQ(offset.y, -(d / 2 + 1)) << d;
    }
}

// ---- Sequence sounds ---------------------------------------------------------------

// The pick's roll among two names: GetRandomInRange (2, 0) over the
// platform's rand.
int RollOfTwo()
{
    return (crt::rand() / 100) % 2;
}

// A seed whose first rolls among two names are exactly `rolls`.
unsigned SeedFor(const std::vector<int>& rolls)
{
    for (unsigned seed = 1; seed < 1000000; ++seed) {
        crt::srand(seed);
        bool match = true;
        for (int roll : rolls)
            match = match && RollOfTwo() == roll;
        if (match)
            return seed;
    }
    ADD_FAILURE() << "no seed gives the rolls";
    return 0;
}

TEST(AnimationType, PickingASoundAvoidsTheLastPickForThreeRepicksAtMost)
{
    const CResourceName names[] = {CResourceName("HIT_A"), CResourceName("HIT_B")};
    struct Case {
        const char* last;       // the previous pick
        std::vector<int> rolls; // the rolls the seed gives, in order
        const char* picked;
    };
    const Case cases[] = {
        // The first pick of all: "QUONFURU" was the last, so the first roll holds.
        {"QUONFURU", {0}, "HIT_A"},
        {"QUONFURU", {1}, "HIT_B"},
        // A roll of the other name holds at once.
        {"HIT_A", {1}, "HIT_B"},
        // The last pick is rolled again, up to three times.
        {"HIT_A", {0, 1}, "HIT_B"},
        {"HIT_A", {0, 0, 1}, "HIT_B"},
        {"HIT_A", {0, 0, 0, 1}, "HIT_B"},
        // A fourth hit of the last pick in a row stands.
        {"HIT_A", {0, 0, 0, 0, 1}, "HIT_A"},
        {"HIT_B", {1, 1, 1, 1, 0}, "HIT_B"},
    };
    for (const Case& c : cases) {
        CGameAnimationType type;
        type.SetSequenceSounds(names, 2);
        type.m_lastSequenceSound = CResourceName(c.last);
        crt::srand(SeedFor(c.rolls));
        const CResourceName picked = type.PickSequenceSound();
        EXPECT_TRUE(picked == c.picked) << c.last << " " << c.rolls.size() << " rolls: " << static_cast<LPCSTR>(picked.GetString());
        EXPECT_TRUE(type.m_lastSequenceSound == picked);
    }
}

TEST(AnimationType, OneNameIsAlwaysPickedAndNoNameGivesTheFirstSlot)
{
    CGameAnimationType type;
    // After construction the slots hold the empty-slot mark.
    EXPECT_TRUE(type.PickSequenceSound() == CGameAnimationType::EMPTY_NAME);

    const CResourceName one[] = {CResourceName("SWING1")};
    type.SetSequenceSounds(one, 1);
    crt::srand(7);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(type.PickSequenceSound() == "SWING1");

    // A count of 0 keeps the names but answers the first slot as it stands.
    type.SetSequenceSounds(nullptr, 0);
    EXPECT_EQ(type.m_sequenceSoundCount, 0);
    EXPECT_TRUE(type.PickSequenceSound() == "SWING1");
}

TEST(AnimationType, AtMostFourSequenceSoundsAreKept)
{
    const CResourceName names[] = {CResourceName("S1"), CResourceName("S2"), CResourceName("S3"),
                                   CResourceName("S4"), CResourceName("S5")};
    CGameAnimationType type;
    type.SetSequenceSounds(names, 5);
    EXPECT_EQ(type.m_sequenceSoundCount, 4);
    EXPECT_TRUE(type.m_sequenceSounds[3] == "S4");
    type.SetSequenceSounds(names, -2);
    EXPECT_EQ(type.m_sequenceSoundCount, 0);
}

// ---- Lookup tables ---------------------------------------------------------------------

class AnimationLookupTest : public OverrideFolderTest {
protected:
    CResource* LookupResource(const CGameAnimationType& type, int table)
    {
        return type.m_lookupBitmaps[table - 1].GetResource();
    }
};

TEST_F(AnimationLookupTest, TheTablesAreRequestedAtConstructionAndNotLoaded)
{
    InstallFiles("bmp", fixtures::LookupBitmap::AllTables());
    auto first = std::make_unique<CGameAnimationType>();
    for (int table = 1; table <= fixtures::LookupBitmap::Tables; ++table) {
        CResource* pResource = LookupResource(*first, table);
        ASSERT_NE(pResource, nullptr) << table;
        EXPECT_TRUE(first->m_lookupBitmaps[table - 1].GetResRef() == fixtures::LookupBitmap::Name(table).c_str());
        EXPECT_EQ(pResource->GetRequestCount(), 1) << table;
        EXPECT_EQ(pResource->GetDemandCount(), 0) << table;
        EXPECT_EQ(pResource->GetData(), nullptr) << table;
    }

    // Each type holds requests of its own and gives them back as it goes.
    auto second = std::make_unique<CGameAnimationType>();
    CResource* pTable3 = LookupResource(*second, 3);
    EXPECT_EQ(pTable3, LookupResource(*first, 3));
    EXPECT_EQ(pTable3->GetRequestCount(), 2);
    first.reset();
    EXPECT_EQ(pTable3->GetRequestCount(), 1);
}

TEST_F(AnimationLookupTest, ACellIsThePaletteIndexOfItsPixelInsideTheTables)
{
    std::vector<fixtures::LookupBitmap> tables;
    for (int table = 1; table <= fixtures::LookupBitmap::Tables; ++table)
        tables.emplace_back(table);
    // Chosen indices at the corners, one past the game's 0..15.
    tables[0].Set(0, 0, 9).Set(10, 51, 12).Set(0, 51, 200);
    tables[4].Set(10, 0, 3);
    std::vector<std::pair<std::string, std::string>> files;
    for (const fixtures::LookupBitmap& t : tables)
        files.emplace_back(fixtures::LookupBitmap::Name(t.Table()), t.Bytes());
    InstallFiles("bmp", files);

    CGameAnimationType type;
    EXPECT_EQ(type.GetRandomBaseValue(1, 0, 0), 9);
    EXPECT_EQ(type.GetRandomBaseValue(1, 10, 51), 12);
    EXPECT_EQ(type.GetRandomBaseValue(1, 0, 51), 200);
    EXPECT_EQ(type.GetRandomBaseValue(5, 10, 0), 3);
    int mismatches = 0;
    for (const fixtures::LookupBitmap& t : tables)
        for (int32_t row = 0; row < fixtures::LookupBitmap::Rows; ++row)
            for (int32_t column = 0; column < fixtures::LookupBitmap::Columns; ++column)
                if (type.GetRandomBaseValue(uint8_t(t.Table()), uint8_t(row), uint8_t(column)) !=
                    t.Get(row, column))
                    ++mismatches;
    EXPECT_EQ(mismatches, 0);
    // Nothing stays demanded.
    ASSERT_NE(LookupResource(type, 1), nullptr);
    EXPECT_EQ(LookupResource(type, 1)->GetDemandCount(), 0);

    // Outside the tables: an unknown table or a row past the bottom gives 0
    // before the column is looked at; a column past the edge gives 15.
    struct Case {
        uint8_t table, row, column, value;
    };
    const Case outside[] = {
        {6, 0, 0, 0},   {6, 5, 52, 0},  {255, 0, 0, 0}, {0, 0, 0, 0},     {1, 11, 0, 0},
        {1, 11, 52, 0}, {3, 255, 7, 0}, {1, 0, 52, 15}, {5, 10, 255, 15}, {2, 4, 52, 15},
    };
    for (const Case& c : outside)
        EXPECT_EQ(type.GetRandomBaseValue(c.table, c.row, c.column), c.value)
            << int(c.table) << " " << int(c.row) << " " << int(c.column);
}

TEST_F(AnimationLookupTest, MissingSmallOrTrueColourTablesAnswerZero)
{
    // Table 1 is 10 by 3 pixels of index 7, table 2 a 24-bit bitmap, the
    // others are missing.
    fixtures::BitmapWriter small(10, 3, 8);
    small.SetPalette(std::vector<uint32_t>(16, 0x808080));
    fixtures::BitmapWriter trueColour(52, 11, 24);
    for (int32_t y = 0; y < 11; ++y)
        for (int32_t x = 0; x < 52; ++x) {
            small.SetPixel(x, y, 7);
            trueColour.SetPixel(x, y, 0x070707);
        }
    InstallFiles("bmp", {{"RNDBASE1", small.Bytes()}, {"RNDBASE2", trueColour.Bytes()}});
    CGameAnimationType type;
    EXPECT_EQ(LookupResource(type, 4), nullptr);

    struct Case {
        uint8_t table, row, column, value;
    };
    const Case cases[] = {
        {1, 2, 9, 7},  // inside the small bitmap
        {1, 3, 0, 0},  // below it
        {1, 0, 10, 0}, // right of it
        {1, 10, 51, 0}, {2, 0, 0, 0}, {2, 10, 51, 0}, {4, 0, 0, 0}, {4, 10, 51, 0}, {4, 10, 52, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(type.GetRandomBaseValue(c.table, c.row, c.column)), int(c.value))
            << int(c.table) << " " << int(c.row) << " " << int(c.column);
}

} // namespace
