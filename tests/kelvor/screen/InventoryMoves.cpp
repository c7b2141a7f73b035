// Inventory screen: what the slot controls stand for, which of them a member
// may use, moving items between the cursor and the slots, the ground, other
// members and the figure, and the one sound each move plays (the world
// screen's container panel plays the same sounds).
#include "game/CItem.h"
#include "projectile/ZvGlobals.h"
#include "screen/CGameScreen.h"
#include "screen/VtxScreenInventory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace inventorymovestest {

constexpr DWORD kNoText = 0xFFFFFFFF;

// ---- Constant tables, no game needed ----

struct LookCase {
    int32_t control;
    int32_t companion;
    const char* picture;   // empty: none
    DWORD tooltip;
};

TEST(InventoryMoves, EmptySlotLookFollowsControlAndCompanion)
{
    const LookCase cases[] = {
        {0, 0, "IVPIEYER", 32787}, {0, 1, "IVPIEARR", 32857}, {0, -1, "IVPIEARR", 32857},
        {1, 0, "IVPITATT", 32797}, {2, 3, "IVPIRING", 4269}, {3, 0, "IVPIHNDR", 32801},
        {4, 2, "IVPITATT", 32797}, {5, 4, "IVPILENS", 32795}, {5, 5, "IVSLOT", 32796},
        {5, 0, "IVPIEARL", 31580}, {5, -1, "IVPIEARL", 31580}, {6, 0, "IVPICHST", 32798},
        {7, 0, "IVPIRING", 4268}, {8, 0, "IVPIWRST", 32802}, {9, 7, "IVPITATT", 32797},
        {10, 4, "IVPIBOW", 4261}, {13, 4, "IVPIBOW", 4261}, {11, 6, "IVPITETH", 4261},
        {12, 0, "IVISWRD", 4261}, {14, 0, "IVQIITM", 4274}, {18, 6, "IVQIITM", 4274},
        {19, 0, "IVIARW", 4262}, {23, 0, "IVIARW", 4262}, {24, 0, "", 4275},
        {43, 0, "", 4275}, {47, 0, "", 4273}, {56, 0, "", 4273},
        {44, 0, "", kNoText}, {45, 0, "", kNoText}, {46, 0, "", kNoText},
        {57, 0, "", kNoText}, {-1, 0, "", kNoText},
    };
    for (const LookCase& c : cases) {
        CResourceName picture("JUNK");
        DWORD tooltip = 1;
        CVtxScreenInventory::GetEmptySlotLook(c.control, c.companion, picture, tooltip);
        EXPECT_EQ(std::string(picture.GetString()), std::string(c.picture))
            << "control " << c.control << " companion " << c.companion;
        EXPECT_EQ(tooltip, c.tooltip) << "control " << c.control << " companion " << c.companion;
    }
}

CInventoryItemSound Info(int32_t type, const char* own = "")
{
    CInventoryItemSound s;
    s.bPresent = true;
    s.sOwnSound = own;
    s.nItemType = type;
    return s;
}

TEST(InventoryMoves, ItemSoundsByTypeAndTheItemsOwn)
{
    const std::string companion = COMPANION_SCRIPT_NAMES[4];
    struct Case {
        int32_t type;
        std::string putDown;
        std::string pickUp;
    };
    const Case cases[] = {
        {0, "INT_12R1", "INT_12R"},   {1, "INT_12M1", "INT_12M"},   {2, "INT_12G1", "INT_12G"},
        {3, "INT_12R1", "INT_12R"},   {6, "INT_12A1", "INT_12A"},   {8, "Z_KEY2", "Z_KEY1"},
        {9, "Z_DRINK2", "Z_DRINK1"},  {10, "INT_12C1", "INT_12C"},  {38, "INT_12C1", "INT_12C"},
        {11, "INT_12Q1", "INT_12Q"},  {16, "Z_DAGGR2", "Z_DAGGR1"}, {17, "INT_12F1", "INT_12F"},
        {19, "Z_SWRD2", "Z_SWRD1"},   {20, "Z_SWRD2", "Z_SWRD1"},   {21, "Z_WEPN2", "Z_WEPN1"},
        {25, "INT_12B1", "INT_12B"},  {27, companion + "4", companion + "3"},
        {31, companion + "2", companion + "1"}, {32, "INT_12R1", "INT_12R"},
        {33, "Z_COIN2", "Z_COIN1"},   {34, "Z_GEM2B", "Z_GEM2A"},   {35, "Z_GEM1B", "Z_GEM1A"},
        {36, "INT_12L1", "INT_12L"},  {37, "Z_METAL8", "Z_METAL7"}, {39, "INT_12K1", "INT_12K"},
        {40, "Z_METAL4", "Z_METAL3"}, {41, "INT_12P1", "INT_12P"},  {42, "INT_12R1", "INT_12R"},
        {0xFFFF, "INT_12R1", "INT_12R"},
    };
    const CInventoryItemSound none;
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(CVtxScreenInventory::ChooseItemSound(Info(c.type), none)), c.putDown) << c.type;
        EXPECT_EQ(std::string(CVtxScreenInventory::ChooseItemSound(none, Info(c.type))), c.pickUp) << c.type;
    }
    // The item's own sound wins; a put-down item silences the picked-up one.
    EXPECT_EQ(std::string(CVtxScreenInventory::ChooseItemSound(Info(20, "MYDROP"), none)), "MYDROP");
    EXPECT_EQ(std::string(CVtxScreenInventory::ChooseItemSound(none, Info(20, "MYLIFT"))), "MYLIFT");
    EXPECT_EQ(std::string(CVtxScreenInventory::ChooseItemSound(Info(20), Info(34, "MYLIFT"))), "Z_SWRD2");
    EXPECT_EQ(std::string(CVtxScreenInventory::ChooseItemSound(none, none)), "");
    EXPECT_FALSE(CVtxScreenInventory::ReadItemSound(nullptr, TRUE).bPresent);
}

} // namespace inventorymovestest
